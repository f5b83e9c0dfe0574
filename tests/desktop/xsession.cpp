#include "tests/desktop/xsession.h"
#include "tests/desktop/xprobe.h"

#include <QProcessEnvironment>

#include <sys/prctl.h>

#include <csignal>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace desktoptest {

namespace {

constexpr int kStartLimitMs = 15000;
constexpr int kStopLimitMs = 5000;

QProcessEnvironment environmentFor(const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

bool hasWindowManager(const QString& displayName)
{
    const DisplayPtr display = connect(displayName);
    if (!display)
        return false;
    const Atom check = XInternAtom(display.get(), "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    if (data)
        XFree(data);
    return status == Success && type == XA_WINDOW && count == 1;
}

QStringList xvfbArguments(const QStringList& extraArguments)
{
    // -displayfd: the server takes the first free display number and writes
    // it once it accepts connections, which no guess of ours could do
    // without racing other servers on this machine.
    return QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                       QStringLiteral("-screen"),    QStringLiteral("0"),
                       QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp"),        QStringLiteral("-noreset")} +
           extraArguments;
}

}  // namespace

Child::Child(const QString& program, const QStringList& arguments, const QString& display)
    : process_(std::make_unique<QProcess>())
{
    process_->setProcessEnvironment(environmentFor(display));
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // A test that dies (a sanitizer report, Xlib's exit on an X error) must
    // not leave its servers running.
    process_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_->start(program, arguments);
    process_->waitForStarted(kStartLimitMs);
}

Child::~Child()
{
    stop();
}

bool Child::isRunning() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

void Child::stop()
{
    if (!isRunning())
        return;
    process_->terminate();
    if (!process_->waitForFinished(kStopLimitMs)) {
        process_->kill();
        process_->waitForFinished(kStopLimitMs);
    }
}

XvfbServer::XvfbServer(const QStringList& extraArguments)
    : server_(QStringLiteral("Xvfb"), xvfbArguments(extraArguments), {})
{
    QProcess& process = server_.process();
    while (server_.isRunning() && !process.canReadLine())
        process.waitForReadyRead(kStartLimitMs);
    const QByteArray line = process.readLine().trimmed();
    bool ok = false;
    const int number = line.toInt(&ok);
    if (!ok) {
        error_ = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return;
    }
    displayName_ = QStringLiteral(":%1").arg(number);
    if (!connect(displayName_))
        error_ = QStringLiteral("Xvfb on %1 does not accept connections").arg(displayName_);
}

void XvfbServer::crash()
{
    server_.process().kill();
    server_.process().waitForFinished(kStopLimitMs);
}

Openbox::Openbox(const QString& display)
    : wm_(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, display)
{
    // Openbox claims the screen before its event loop runs, and drops the
    // requests that came in between; it is ready once it answers one.
    const bool claimed = waitUntil([&] { return !wm_.isRunning() || hasWindowManager(display); }) && wm_.isRunning();
    const DisplayPtr connection = connect(display);
    if (!claimed || !connection || !settle(connection.get()))
        error_ = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(wm_.process().readAllStandardError());
}

bool runTool(const QString& display, const QString& program, const QStringList& arguments)
{
    Child tool(program, arguments, display);
    QProcess& process = tool.process();
    return process.waitForFinished(kStartLimitMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

}  // namespace desktoptest
