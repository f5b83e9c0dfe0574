// The floor for the piano's start: a Qt Widgets program that shows one
// empty, frameless window full screen and nothing else, started beside the
// piano by bench/startup.sh. It ends by itself after a few seconds.
// usage: barewindow [SECONDS]   (default 5)
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.showFullScreen();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    QTimer::singleShot(static_cast<int>(seconds * 1000.0), &app, &QApplication::quit);
    return QApplication::exec();
}
