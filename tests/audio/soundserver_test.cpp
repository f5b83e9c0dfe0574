#include "platform/pulse/soundserver.h"

#include <QTest>

namespace {

using Env = QMap<QString, QString>;

plat::EnvironmentLookup lookup(const Env& env)
{
    return [env](const std::string& name) -> std::optional<std::string> {
        const QString key = QString::fromStdString(name);
        if (!env.contains(key))
            return std::nullopt;
        return env.value(key).toStdString();
    };
}

plat::PathExists existing(const QStringList& paths)
{
    return [paths](const std::string& path) { return paths.contains(QString::fromStdString(path)); };
}

}  // namespace

class SoundServerTest : public QObject {
    Q_OBJECT
private slots:
    void socketPath_data()
    {
        QTest::addColumn<Env>("env");
        QTest::addColumn<QString>("path");
        QTest::newRow("unix: entry") << Env{{"PULSE_SERVER", "unix:/tmp/s/native"}} << "/tmp/s/native";
        QTest::newRow("plain path") << Env{{"PULSE_SERVER", "/var/run/pulse/native"}} << "/var/run/pulse/native";
        QTest::newRow("first local entry of a list")
            << Env{{"PULSE_SERVER", "tcp:box:4713  unix:/a/native unix:/b/native"}} << "/a/native";
        QTest::newRow("entry for one machine") << Env{{"PULSE_SERVER", "{0a1b}unix:/run/p/native"}} << "/run/p/native";
        QTest::newRow("network only") << Env{{"PULSE_SERVER", "tcp:10.0.0.1"}, {"XDG_RUNTIME_DIR", "/run/user/7"}} << "";
        QTest::newRow("broken machine prefix") << Env{{"PULSE_SERVER", "{0a1bunix:/x"}} << "";
        QTest::newRow("runtime path") << Env{{"PULSE_RUNTIME_PATH", "/r"}, {"XDG_RUNTIME_DIR", "/x"}} << "/r/native";
        QTest::newRow("desktop session") << Env{{"XDG_RUNTIME_DIR", "/run/user/1000"}} << "/run/user/1000/pulse/native";
        QTest::newRow("empty PULSE_SERVER is unset")
            << Env{{"PULSE_SERVER", ""}, {"XDG_RUNTIME_DIR", "/run/user/5"}} << "/run/user/5/pulse/native";
        QTest::newRow("nothing to go by") << Env{} << "";
    }
    void socketPath()
    {
        QFETCH(Env, env);
        QFETCH(QString, path);
        QCOMPARE(QString::fromStdString(plat::pulseSocketPath(lookup(env))), path);
    }

    void serverExpected_data()
    {
        QTest::addColumn<Env>("env");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("expected");
        const Env desktop{{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"PATH", "/usr/local/bin:/usr/bin:/bin"}};
        QTest::newRow("configured server, nothing installed") << Env{{"PULSE_SERVER", "tcp:box"}} << QStringList{} << true;
        QTest::newRow("socket already there") << desktop << QStringList{"/run/user/1000/pulse/native"} << true;
        QTest::newRow("PipeWire's PulseAudio service") << desktop << QStringList{"/usr/bin/pipewire-pulse"} << true;
        QTest::newRow("PulseAudio") << desktop << QStringList{"/usr/bin/pulseaudio"} << true;
        QTest::newRow("no PATH: the usual places") << Env{} << QStringList{"/usr/bin/pulseaudio"} << true;
        QTest::newRow("PipeWire without its PulseAudio service") << desktop << QStringList{"/usr/bin/pipewire"} << false;
        QTest::newRow("server outside PATH") << desktop << QStringList{"/opt/pa/bin/pulseaudio"} << false;
        QTest::newRow("bare machine") << desktop << QStringList{} << false;
    }
    void serverExpected()
    {
        QFETCH(Env, env);
        QFETCH(QStringList, paths);
        QFETCH(bool, expected);
        QCOMPARE(plat::soundServerExpected(lookup(env), existing(paths)), expected);
    }
};

QTEST_APPLESS_MAIN(SoundServerTest)
#include "soundserver_test.moc"
