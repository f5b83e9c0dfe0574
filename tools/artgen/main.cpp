// Writes the program's pictures. Usage: artgen <picture dir> [<demo dir>]
// The button pictures and the icon go to the first directory, the window's
// background tile fon.bmp to the second (the first when it is not given).
// With --icons <dir> it writes the desktop's icons instead: icon-N.png for
// each size a menu or a dock asks for, and icon.svg.
#include "tools/artgen/backdrop.h"
#include "tools/artgen/buttonart.h"
#include "tools/artgen/iconart.h"
#include "tools/artgen/keyart.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>

namespace {

bool save(const QImage& img, const QDir& dir, const char* name, const char* format)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (img.save(path, format))
        return true;
    std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
    return false;
}

int writeIcons(const QDir& dir)
{
    if (!dir.exists()) {
        std::fprintf(stderr, "artgen: the directory %s does not exist\n", qPrintable(dir.path()));
        return 2;
    }
    bool ok = true;
    for (int side : {16, 32, 48, 64, 128, 256}) {
        const QByteArray name = "icon-" + QByteArray::number(side) + ".png";
        ok = save(artgen::iconPicture(side), dir, name.constData(), "PNG") && ok;
    }
    QFile svg(dir.filePath(QStringLiteral("icon.svg")));
    const QByteArray text = artgen::iconSvg();
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(text) != text.size()) {
        std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(svg.fileName()));
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--icons")
        return writeIcons(QDir(QString::fromLocal8Bit(argv[2])));
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: artgen <picture dir> [<demo dir>]\n       artgen --icons <dir>\n");
        return 2;
    }
    const QDir pictures(QString::fromLocal8Bit(argv[1]));
    const QDir demo(QString::fromLocal8Bit(argv[argc - 1]));
    if (!pictures.exists() || !demo.exists()) {
        std::fprintf(stderr, "artgen: the directory does not exist\n");
        return 2;
    }
    bool ok = save(artgen::songPicture(), pictures, "song.png", "PNG");
    ok = save(artgen::stopPicture(), pictures, "stop.png", "PNG") && ok;
    ok = save(artgen::instrumentPicture(), pictures, "instrument.png", "PNG") && ok;
    ok = save(artgen::whiteKeyPicture(), pictures, "whitekey.png", "PNG") && ok;
    ok = save(artgen::blackKeyPicture(), pictures, "blackkey.png", "PNG") && ok;
    ok = save(artgen::iconPicture(), pictures, "icon.png", "PNG") && ok;
    ok = save(artgen::backgroundTile(), demo, "fon.bmp", "BMP") && ok;
    return ok ? 0 : 1;
}
