#include "tests/support/privatesoundserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

PrivateSoundServer::~PrivateSoundServer()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(2000);
    }
}

bool PrivateSoundServer::start()
{
    const QString program = QStandardPaths::findExecutable("pulseaudio");
    if (program.isEmpty()) {
        why_ = "pulseaudio is not installed";
        return false;
    }
    if (!dir_.isValid()) {
        why_ = "no temporary directory";
        return false;
    }
    const QString root = dir_.path();
    QDir(root).mkpath("home");
    QDir(root).mkpath("run");
    QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = root + "/native";

    QFile config(root + "/client.conf");
    if (!config.open(QIODevice::WriteOnly) || config.write("autospawn = no\n") < 0) {
        why_ = "cannot write the client configuration";
        return false;
    }
    config.close();
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    qputenv("PULSE_CLIENTCONFIG", (root + "/client.conf").toLocal8Bit());
    qputenv("PULSE_COOKIE", (root + "/cookie").toLocal8Bit());
    qunsetenv("PULSE_SINK");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("XDG_RUNTIME_DIR", root + "/run");
    env.insert("XDG_CONFIG_HOME", root + "/home/.config");
    env.remove("DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(root + "/pulseaudio.log");
    server_.start(program, {"-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1", "--use-pid-file=no",
                            "--disallow-exit=yes", "--log-target=stderr",
                            "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                            "-L", "module-null-sink sink_name=probesink rate=48000 channels=2",
                            "-L", "module-always-sink"});
    if (!server_.waitForStarted(5000)) {
        why_ = "pulseaudio did not start";
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(socket)) {
        if (deadline.hasExpired() || server_.state() == QProcess::NotRunning) {
            QFile log(root + "/pulseaudio.log");
            why_ = "pulseaudio did not open its socket";
            if (log.open(QIODevice::ReadOnly))
                why_ += ": " + QString::fromLocal8Bit(log.readAll().right(400));
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}
