#include "app/commandline.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <unistd.h>
#include <vector>

Q_DECLARE_METATYPE(cli::Action)

namespace {

// Runs the parser on "zvonkushka" followed by the given arguments.
cli::Outcome parseArgs(const QStringList& args)
{
    std::vector<std::string> storage{"zvonkushka"};
    for (const QString& a : args)
        storage.push_back(a.toStdString());
    std::vector<std::string_view> views(storage.begin(), storage.end());
    return cli::parse(views);
}

// The arguments the outcome leaves for QApplication, by value.
QStringList qtArguments(const QStringList& args, const cli::Outcome& outcome)
{
    const QStringList all = QStringList{"zvonkushka"} + args;
    QStringList kept;
    for (int i : outcome.qtArguments)
        kept.append(all.value(i, QStringLiteral("<out of range>")));
    return kept;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<cli::Action>("action");
        QTest::addColumn<QString>("dataDir");  // null: no --data
        QTest::addColumn<QStringList>("forQt");
        QTest::addColumn<bool>("displayChosen");
        QTest::addColumn<QString>("error");  // a part of the message, for Refuse

        using A = cli::Action;
        const QString none;
        const QStringList justName{"zvonkushka"};
        QTest::newRow("no arguments") << QStringList{} << A::Run << none << justName << false << none;
        QTest::newRow("--data DIR") << QStringList{"--data", "/srv/piano"} << A::Run << "/srv/piano" << justName
                                    << false << none;
        QTest::newRow("--data=DIR") << QStringList{"--data=/srv/piano"} << A::Run << "/srv/piano" << justName
                                    << false << none;
        QTest::newRow("folder with spaces and Cyrillic")
            << QStringList{"--data", "/srv/школа/пианино 2"} << A::Run << "/srv/школа/пианино 2" << justName << false
            << none;
        QTest::newRow("the last --data counts") << QStringList{"--data", "a", "--data=b"} << A::Run << "b"
                                                << justName << false << none;
        QTest::newRow("the value after --data is taken as it is")
            << QStringList{"--data", "--help"} << A::Run << "--help" << justName << false << none;
        QTest::newRow("--data without a value") << QStringList{"--data"} << A::Refuse << none << justName << false
                                                << "--data needs a value";
        QTest::newRow("--data with an empty value") << QStringList{"--data="} << A::Refuse << none << justName
                                                    << false << "needs a folder";
        QTest::newRow("--help") << QStringList{"--help"} << A::ShowHelp << none << justName << false << none;
        QTest::newRow("-h") << QStringList{"-h"} << A::ShowHelp << none << justName << false << none;
        QTest::newRow("--help stops at once") << QStringList{"--help", "--bogus"} << A::ShowHelp << none
                                              << justName << false << none;
        QTest::newRow("an error before --help counts") << QStringList{"--bogus", "--help"} << A::Refuse << none
                                                       << justName << false << "\"--bogus\"";
        QTest::newRow("--version") << QStringList{"--version"} << A::ShowVersion << none << justName << false
                                   << none;
        QTest::newRow("--version takes no value") << QStringList{"--version=2"} << A::Refuse << none << justName
                                                  << false << "--version takes no value";
        QTest::newRow("unknown long option") << QStringList{"--fullscreen", "2"} << A::Refuse << none << justName
                                             << false << "unknown option \"--fullscreen\"";
        QTest::newRow("unknown short option") << QStringList{"-x"} << A::Refuse << none << justName << false
                                              << "unknown option \"-x\"";
        QTest::newRow("ours need two dashes") << QStringList{"-data", "/srv"} << A::Refuse << none << justName
                                              << false << "unknown option \"-data\"";
        QTest::newRow("a file name") << QStringList{"song.mid"} << A::Refuse << none << justName << false
                                     << "unexpected argument \"song.mid\"";
        QTest::newRow("a lone dash") << QStringList{"-"} << A::Refuse << none << justName << false
                                     << "unexpected argument \"-\"";
        QTest::newRow("a lone double dash") << QStringList{"--"} << A::Refuse << none << justName << false
                                            << "unknown option \"--\"";
        QTest::newRow("-platform NAME")
            << QStringList{"-platform", "offscreen"} << A::Run << none
            << QStringList{"zvonkushka", "-platform", "offscreen"} << true << none;
        QTest::newRow("--platform NAME, as Qt also takes it")
            << QStringList{"--platform", "offscreen"} << A::Run << none
            << QStringList{"zvonkushka", "--platform", "offscreen"} << true << none;
        QTest::newRow("Qt's and ours mixed, order kept")
            << QStringList{"-display", ":1", "--data", "/srv/piano", "-style", "fusion", "-reverse"} << A::Run
            << "/srv/piano" << QStringList{"zvonkushka", "-display", ":1", "-style", "fusion", "-reverse"} << true
            << none;
        QTest::newRow("-style=NAME") << QStringList{"-style=fusion"} << A::Run << none
                                     << QStringList{"zvonkushka", "-style=fusion"} << false << none;
        QTest::newRow("a Qt value that looks like our option")
            << QStringList{"-title", "--data"} << A::Run << none << QStringList{"zvonkushka", "-title", "--data"}
            << false << none;
        QTest::newRow("Qt's option without its value") << QStringList{"-platform"} << A::Refuse << none
                                                       << justName << false << "-platform needs a value";
        QTest::newRow("-platform=NAME, which Qt would ignore")
            << QStringList{"-platform=xcb"} << A::Refuse << none << justName << false
            << "takes its value as the next argument";
    }

    void parses()
    {
        QFETCH(QStringList, args);
        QFETCH(cli::Action, action);
        QFETCH(QString, dataDir);
        QFETCH(QStringList, forQt);
        QFETCH(bool, displayChosen);
        QFETCH(QString, error);

        const cli::Outcome outcome = parseArgs(args);
        QCOMPARE(outcome.action, action);
        if (action == cli::Action::Refuse) {
            const std::string english = outcome.error.english();
            QVERIFY2(QString::fromStdString(english).contains(error), english.c_str());
            QVERIFY2(english.find('\n') == std::string::npos, "the message is one line");
            return;
        }
        QVERIFY(outcome.error.empty());
        if (dataDir.isNull())
            QVERIFY(!outcome.settings.dataDir);
        else
            QCOMPARE(QString::fromStdString(outcome.settings.dataDir.value_or("<none>")), dataDir);
        if (action == cli::Action::Run) {
            QCOMPARE(qtArguments(args, outcome), forQt);
            QCOMPARE(outcome.displayChosen, displayChosen);
        }
    }

    void plainKeysTurnsTheLightsOff_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("lightKeys");
        QTest::newRow("no options") << QStringList{} << true;
        QTest::newRow("--plain-keys") << QStringList{"--plain-keys"} << false;
        QTest::newRow("with --data") << QStringList{"--data", "/srv", "--plain-keys"} << false;
    }
    void plainKeysTurnsTheLightsOff()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, lightKeys);
        const cli::Outcome outcome = parseArgs(args);
        QCOMPARE(outcome.action, cli::Action::Run);
        QCOMPARE(outcome.settings.lightKeys, lightKeys);
        QCOMPARE(parseArgs({"--plain-keys=yes"}).action, cli::Action::Refuse);
    }

    void allowScreenLockLetsTheDesktopLock_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("allow");
        QTest::newRow("no options: held off") << QStringList{} << int(cli::Action::Run) << false;
        QTest::newRow("--allow-screen-lock") << QStringList{"--allow-screen-lock"} << int(cli::Action::Run) << true;
        QTest::newRow("among others") << QStringList{"--zoom", "fit", "--allow-screen-lock", "--plain-keys"}
                                      << int(cli::Action::Run) << true;
        QTest::newRow("takes no value") << QStringList{"--allow-screen-lock=yes"} << int(cli::Action::Refuse) << false;
        QTest::newRow("shortened") << QStringList{"--allow-screen"} << int(cli::Action::Refuse) << false;
    }
    void allowScreenLockLetsTheDesktopLock()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(bool, allow);
        const cli::Outcome outcome = parseArgs(args);
        QCOMPARE(int(outcome.action), action);
        QCOMPARE(outcome.settings.allowScreenLock, allow);
    }

    void verboseAsksForTheDebugLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("verbose");
        QTest::newRow("no options") << QStringList{} << int(cli::Action::Run) << false;
        QTest::newRow("--verbose") << QStringList{"--verbose"} << int(cli::Action::Run) << true;
        QTest::newRow("among others") << QStringList{"--plain-keys", "--verbose", "--data", "/srv"}
                                      << int(cli::Action::Run) << true;
        QTest::newRow("takes no value") << QStringList{"--verbose=yes"} << int(cli::Action::Refuse) << false;
        QTest::newRow("no short form") << QStringList{"-v"} << int(cli::Action::Refuse) << false;
    }
    void verboseAsksForTheDebugLines()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(bool, verbose);
        const cli::Outcome outcome = parseArgs(args);
        QCOMPARE(int(outcome.action), action);
        QCOMPARE(outcome.settings.verbose, verbose);
    }

    void songModes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("mode");
        QTest::newRow("no option: listen") << QStringList{} << true << int(SongMode::Listen);
        QTest::newRow("listen") << QStringList{"--songs", "listen"} << true << int(SongMode::Listen);
        QTest::newRow("follow") << QStringList{"--songs", "follow"} << true << int(SongMode::Follow);
        QTest::newRow("=magic") << QStringList{"--songs=magic"} << true << int(SongMode::Magic);
        QTest::newRow("with others") << QStringList{"--plain-keys", "--songs", "follow", "--zoom", "2"} << true
                                     << int(SongMode::Follow);
        QTest::newRow("last one counts") << QStringList{"--songs", "magic", "--songs", "follow"} << true
                                         << int(SongMode::Follow);
        QTest::newRow("FOLLOW") << QStringList{"--songs", "FOLLOW"} << false << 0;
        QTest::newRow("unknown word") << QStringList{"--songs", "karaoke"} << false << 0;
        QTest::newRow("empty") << QStringList{"--songs="} << false << 0;
        QTest::newRow("missing") << QStringList{"--songs"} << false << 0;
    }
    void songModes()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, accepted);
        QFETCH(int, mode);
        const cli::Outcome outcome = parseArgs(args);
        if (!accepted) {
            QCOMPARE(outcome.action, cli::Action::Refuse);
            QVERIFY2(outcome.error.english().find("--songs") != std::string::npos, outcome.error.english().c_str());
            return;
        }
        QCOMPARE(outcome.action, cli::Action::Run);
        QCOMPARE(int(outcome.settings.songMode), mode);
    }

    void lookAndVolume_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("names");
        QTest::addColumn<bool>("colours");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<int>("volume");
        const int none = int(KeyNames::None), letters = int(KeyNames::Letters), solfege = int(KeyNames::Solfege);
        QTest::newRow("defaults") << QStringList{} << true << none << false << false << 100;
        QTest::newRow("letters") << QStringList{"--key-names", "letters"} << true << letters << false << false << 100;
        QTest::newRow("=solfege") << QStringList{"--key-names=solfege"} << true << solfege << false << false << 100;
        QTest::newRow("none after solfege") << QStringList{"--key-names", "solfege", "--key-names", "none"} << true
                                            << none << false << false << 100;
        QTest::newRow("all of them")
            << QStringList{"--key-colours", "--pictures", "--key-names", "letters", "--volume", "50"} << true
            << letters << true << true << 50;
        QTest::newRow("volume 1") << QStringList{"--volume=1"} << true << none << false << false << 1;
        QTest::newRow("volume 100") << QStringList{"--volume", "100"} << true << none << false << false << 100;
        QTest::newRow("volume 007") << QStringList{"--volume", "007"} << true << none << false << false << 7;
        QTest::newRow("unknown names") << QStringList{"--key-names", "numbers"} << false << none << false << false
                                       << 100;
        QTest::newRow("SOLFEGE") << QStringList{"--key-names", "SOLFEGE"} << false << none << false << false << 100;
        QTest::newRow("names missing") << QStringList{"--key-names"} << false << none << false << false << 100;
        QTest::newRow("colours take no value") << QStringList{"--key-colours=yes"} << false << none << false
                                               << false << 100;
        QTest::newRow("pictures take no value") << QStringList{"--pictures=no"} << false << none << false << false
                                                << 100;
        for (const char* bad : {"0", "101", "1000", "-5", "50%", "5.5", "", "half", "99999999999999999999"})
            QTest::addRow("volume \"%s\"", bad) << QStringList{QStringLiteral("--volume=") + bad} << false << none
                                                << false << false << 100;
        QTest::newRow("volume missing") << QStringList{"--volume"} << false << none << false << false << 100;
    }
    void lookAndVolume()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, accepted);
        const cli::Outcome outcome = parseArgs(args);
        QCOMPARE(outcome.action, accepted ? cli::Action::Run : cli::Action::Refuse);
        if (!accepted) {
            // The message names the option it is about.
            const std::string option = args.first().split('=').first().toStdString();
            QVERIFY2(outcome.error.english().find(option) != std::string::npos, outcome.error.english().c_str());
            return;
        }
        QTEST(int(outcome.settings.look.keyNames), "names");
        QTEST(outcome.settings.look.keyColours, "colours");
        QTEST(outcome.settings.look.pictures, "pictures");
        QTEST(outcome.settings.volumePercent, "volume");
    }

    void midiDevices_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("midiIn");
        QTest::addColumn<QString>("midiOut");
        QTest::newRow("no option: keyboards heard, the built-in synthesizer") << QStringList{} << true << true << "";
        QTest::newRow("--midi-in none") << QStringList{"--midi-in", "none"} << true << false << "";
        QTest::newRow("--midi-in=all") << QStringList{"--midi-in=all"} << true << true << "";
        QTest::newRow("last one counts") << QStringList{"--midi-in", "none", "--midi-in", "all"} << true << true << "";
        QTest::newRow("--midi-in off") << QStringList{"--midi-in", "off"} << false << true << "";
        QTest::newRow("--midi-in missing") << QStringList{"--midi-in"} << false << true << "";
        QTest::newRow("an ALSA port") << QStringList{"--midi-out", "128:0"} << true << true << "128:0";
        QTest::newRow("a JACK port, with spaces")
            << QStringList{"--midi-out=Digital Piano:midi_in 1", "--midi-in", "none"} << true << false
            << "Digital Piano:midi_in 1";
        QTest::newRow("--midi-out empty") << QStringList{"--midi-out="} << false << true << "";
        QTest::newRow("--midi-out missing") << QStringList{"--midi-out"} << false << true << "";
    }
    void midiDevices()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, accepted);
        QFETCH(bool, midiIn);
        QFETCH(QString, midiOut);
        const cli::Outcome outcome = parseArgs(args);
        if (!accepted) {
            QCOMPARE(outcome.action, cli::Action::Refuse);
            QVERIFY2(outcome.error.english().find("--midi-") != std::string::npos, outcome.error.english().c_str());
            return;
        }
        QCOMPARE(outcome.action, cli::Action::Run);
        QCOMPARE(outcome.settings.midiIn, midiIn);
        QCOMPARE(QString::fromStdString(outcome.settings.midiOut), midiOut);
    }

    void tempoValues_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("tempo");  // 0: refused
        QTest::newRow("default") << QStringList{} << 100;
        QTest::newRow("25, the slowest") << QStringList{"--tempo", "25"} << 25;
        QTest::newRow("200, the fastest") << QStringList{"--tempo=200"} << 200;
        QTest::newRow("075") << QStringList{"--tempo", "075"} << 75;
        for (const char* bad : {"24", "201", "0", "-50", "50%", "1.5", "", "slow", "99999999999"})
            QTest::addRow("tempo \"%s\"", bad) << QStringList{QStringLiteral("--tempo=") + bad} << 0;
        QTest::newRow("tempo missing") << QStringList{"--tempo"} << 0;
    }
    void tempoValues()
    {
        QFETCH(QStringList, args);
        QFETCH(int, tempo);
        const cli::Outcome outcome = parseArgs(args);
        QCOMPARE(outcome.action, tempo ? cli::Action::Run : cli::Action::Refuse);
        if (tempo)
            QCOMPARE(outcome.settings.tempoPercent, tempo);
        else
            QVERIFY2(outcome.error.english().find("--tempo") != std::string::npos, outcome.error.english().c_str());
    }

    void check_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("--check") << QStringList{"--check"} << true << false << QStringList{};
        QTest::newRow("with --data and --json") << QStringList{"--json", "--data", "/srv/piano", "--check"} << true
                                                << true << QStringList{};
        QTest::newRow("songs before and after it") << QStringList{"a.mid", "--check", "/srv/b.mid"} << true << false
                                                   << QStringList{"a.mid", "/srv/b.mid"};
        QTest::newRow("--json alone") << QStringList{"--json"} << false << false << QStringList{};
        QTest::newRow("songs without --check") << QStringList{"a.mid", "--data", "x"} << false << false
                                               << QStringList{};
        QTest::newRow("--check only as --data's value") << QStringList{"--data", "--check", "a.mid"} << false
                                                        << false << QStringList{};
        QTest::newRow("--check takes no value") << QStringList{"--check=1.mid"} << false << false << QStringList{};
        QTest::newRow("--help still wins") << QStringList{"--check", "--help"} << true << false << QStringList{};
    }
    void check()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, accepted);
        const cli::Outcome outcome = parseArgs(args);
        if (!accepted) {
            QCOMPARE(outcome.action, cli::Action::Refuse);
            return;
        }
        if (args.contains("--help")) {
            QCOMPARE(outcome.action, cli::Action::ShowHelp);
            return;
        }
        QCOMPARE(outcome.action, cli::Action::Check);
        QTEST(outcome.settings.json, "json");
        QStringList files;
        for (const std::string& f : outcome.settings.checkFiles)
            files << QString::fromStdString(f);
        QTEST(files, "files");
    }

    void zoomValues_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<double>("factor");
        QTest::newRow("fit") << QStringList{"--zoom", "fit"} << true << true << 1.0;
        QTest::newRow("2") << QStringList{"--zoom", "2"} << true << false << 2.0;
        QTest::newRow("=1.25") << QStringList{"--zoom=1.25"} << true << false << 1.25;
        QTest::newRow("1") << QStringList{"--zoom", "1"} << true << false << 1.0;
        QTest::newRow("4.0") << QStringList{"--zoom", "4.0"} << true << false << 4.0;
        QTest::newRow("2.50") << QStringList{"--zoom", "2.50"} << true << false << 2.5;
        QTest::newRow("not a step") << QStringList{"--zoom", "1.3"} << false << false << 0.0;
        QTest::newRow("below 1") << QStringList{"--zoom", "0.75"} << false << false << 0.0;
        QTest::newRow("above 4") << QStringList{"--zoom", "4.25"} << false << false << 0.0;
        QTest::newRow("negative") << QStringList{"--zoom", "-2"} << false << false << 0.0;
        QTest::newRow("comma") << QStringList{"--zoom", "1,5"} << false << false << 0.0;
        QTest::newRow("word") << QStringList{"--zoom", "big"} << false << false << 0.0;
        QTest::newRow("FIT") << QStringList{"--zoom", "FIT"} << false << false << 0.0;
        QTest::newRow("empty") << QStringList{"--zoom="} << false << false << 0.0;
        QTest::newRow("missing") << QStringList{"--zoom"} << false << false << 0.0;
        QTest::newRow("huge") << QStringList{"--zoom", "100000000000000000002"} << false << false << 0.0;
    }
    void zoomValues()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, accepted);
        QFETCH(bool, fit);
        QFETCH(double, factor);
        const cli::Outcome outcome = parseArgs(args);
        if (!accepted) {
            QCOMPARE(outcome.action, cli::Action::Refuse);
            QVERIFY2(outcome.error.english().find("--zoom") != std::string::npos, outcome.error.english().c_str());
            return;
        }
        QCOMPARE(outcome.action, cli::Action::Run);
        QVERIFY(outcome.settings.zoom.has_value());
        QCOMPARE(outcome.settings.zoom->fit, fit);
        if (!fit)
            QCOMPARE(outcome.settings.zoom->factor, factor);
        QVERIFY(!parseArgs({}).settings.zoom.has_value());
    }

    void fitZoomForScreens_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("expected");
        QTest::newRow("1920x1080") << 1920 << 1080 << 2.25;
        QTest::newRow("1024x768") << 1024 << 768 << 1.25;
        QTest::newRow("800x600: never below 1") << 800 << 600 << 1.0;
        QTest::newRow("3840x2160") << 3840 << 2160 << 4.0;
        QTest::newRow("2560x1440") << 2560 << 1440 << 3.25;
        QTest::newRow("tall 1080x1920: width decides") << 1080 << 1920 << 1.25;
        QTest::newRow("wide 3440x1080: height decides") << 3440 << 1080 << 2.5;
    }
    void fitZoomForScreens()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, expected);
        QCOMPARE(cli::fitZoom(width, height, 697, 345), expected);
    }

    // A zoom larger than fit's for the screen is brought down to fit's, so
    // the panel and the controls at the top right stay on the screen; one
    // that fits, or any on a screen not known, is kept.
    void zoomForScreens_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<double>("asked");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("4 on 1024x768") << false << 4.0 << 1024 << 768 << 1.25 << true;
        QTest::newRow("2 on 1024x768") << false << 2.0 << 1024 << 768 << 1.25 << true;
        QTest::newRow("1.5 on 1024x768") << false << 1.5 << 1024 << 768 << 1.25 << true;
        QTest::newRow("1.25 on 1024x768: fits") << false << 1.25 << 1024 << 768 << 1.25 << false;
        QTest::newRow("1 on 1024x768") << false << 1.0 << 1024 << 768 << 1.0 << false;
        QTest::newRow("2 on 1920x1080: fits") << false << 2.0 << 1920 << 1080 << 2.0 << false;
        QTest::newRow("3 on 1920x1080") << false << 3.0 << 1920 << 1080 << 2.25 << true;
        QTest::newRow("4 on 3840x2160: fits") << false << 4.0 << 3840 << 2160 << 4.0 << false;
        QTest::newRow("2 on 640x480: down to 1") << false << 2.0 << 640 << 480 << 1.0 << true;
        QTest::newRow("4 on a screen not known") << false << 4.0 << 0 << 0 << 4.0 << false;
        QTest::newRow("fit on 1920x1080") << true << 1.0 << 1920 << 1080 << 2.25 << false;
        QTest::newRow("fit on a screen not known") << true << 1.0 << 0 << 0 << 1.0 << false;
    }
    void zoomForScreens()
    {
        QFETCH(bool, fit);
        QFETCH(double, asked);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, expected);
        QFETCH(bool, reduced);
        const cli::ZoomChoice choice = cli::zoomForScreen(cli::Settings::Zoom{fit, asked}, width, height, 697, 345);
        QCOMPARE(choice.factor, expected);
        QCOMPARE(choice.reduced, reduced);
    }

    // Where Qt is told to draw is known before Qt starts, so an X display
    // that cannot be opened is reported by the program itself.
    void qtPlatformAndDisplayAreKept()
    {
        const cli::Outcome outcome = parseArgs({"-platform", "offscreen", "-display", ":7", "--zoom", "2"});
        QCOMPARE(outcome.action, cli::Action::Run);
        QCOMPARE(outcome.platformName, std::string("offscreen"));
        QCOMPARE(outcome.displayName, std::string(":7"));
        QVERIFY(outcome.displayChosen);
        const cli::Outcome none = parseArgs({"--zoom", "2"});
        QVERIFY(none.platformName.empty() && none.displayName.empty());
    }

    void emptyArgumentList()
    {
        const cli::Outcome outcome = cli::parse(std::vector<std::string_view>{});
        QCOMPARE(outcome.action, cli::Action::Run);
        QVERIFY(outcome.qtArguments.empty());
    }

    void argvWithNullEntry()
    {
        // A program may be started with an argv holding null pointers;
        // they read as empty arguments, which are refused, not followed.
        const char* argv[] = {"zvonkushka", nullptr};
        const cli::Outcome outcome = cli::parse(2, argv);
        QCOMPARE(outcome.action, cli::Action::Refuse);
    }

    // Every option the help lists is one the parser accepts.
    void helpListsTheOptionsItAccepts()
    {
        const QString help = cli::helpText("/usr/bin/zvonkushka", i18n::Translation(i18n::Language::English));
        QVERIFY(help.startsWith(QStringLiteral("Usage: zvonkushka ")));
        const qsizetype options = help.indexOf(QStringLiteral("\nOptions:\n"));
        const qsizetype after = help.indexOf(QStringLiteral("\n\n"), options + 1);
        QVERIFY(options > 0 && after > options);
        const QString section = help.mid(options, after - options);
        static const QRegularExpression line(QStringLiteral(R"(^  (?:-(\w), )?\s*--([a-z-]+)(?: ([A-Z]+))?\s{2,}\S)"),
                                             QRegularExpression::MultilineOption);
        int listed = 0;
        for (auto it = line.globalMatch(section); it.hasNext(); ++listed) {
            const auto m = it.next();
            QStringList args{"--" + m.captured(2)};
            // A value of the kind the option takes.
            if (m.hasCaptured(3))
                args << (m.captured(2) == QLatin1String("zoom")        ? QStringLiteral("fit")
                         : m.captured(2) == QLatin1String("songs")     ? QStringLiteral("follow")
                         : m.captured(2) == QLatin1String("key-names") ? QStringLiteral("solfege")
                         : m.captured(2) == QLatin1String("volume")    ? QStringLiteral("50")
                         : m.captured(2) == QLatin1String("midi-in")   ? QStringLiteral("none")
                         : m.captured(2) == QLatin1String("tempo")     ? QStringLiteral("50")
                                                                       : QStringLiteral("value"));
            // --json is only an addition to --check.
            if (m.captured(2) == QLatin1String("json"))
                args << QStringLiteral("--check");
            QVERIFY2(parseArgs(args).action != cli::Action::Refuse, qPrintable(args.join(' ')));
            if (m.hasCaptured(1))
                QCOMPARE(parseArgs({"-" + m.captured(1)}).action, parseArgs({"--" + m.captured(2)}).action);
        }
        // Each option line of the section matched.
        QCOMPARE(listed, section.count(QStringLiteral("\n  ")));
        QVERIFY(listed >= 3);
    }

    void helpNamesDataFilesAndExitStatuses()
    {
        const QString help = cli::helpText("zvonkushka", i18n::Translation(i18n::Language::English));
        for (const char* name : {"instr.ini", "help.tx", "fon.bmp", "1.mid..6.mid", "-platform", "Exit status"})
            QVERIFY2(help.contains(QLatin1String(name)), name);
        for (int status : {cli::kExitClosed, cli::kExitNoDisplay, cli::kExitUsage})
            QVERIFY(help.contains(QStringLiteral("\n  %1  ").arg(status)));
        for (const QString& l : help.split('\n'))
            QVERIFY2(l.size() <= 80, qPrintable(l));
    }

    // In Russian the help has the same shape: every option listed with a
    // translated line, within 80 columns, the names and values untouched.
    void helpInRussian()
    {
        const i18n::Translation russian(i18n::Language::Russian);
        const i18n::Translation english(i18n::Language::English);
        const QString help = cli::helpText("zvonkushka", russian);
        const QString original = cli::helpText("zvonkushka", english);
        QVERIFY2(help.startsWith(QStringLiteral("Запуск: zvonkushka [--data DIR]")), qPrintable(help.left(80)));
        const QStringList lines = help.split('\n');
        const QStringList originalLines = original.split('\n');
        QCOMPARE(lines.size(), originalLines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines[i].size() <= 80, qPrintable(lines[i]));
            // An option's line keeps its names and its column, and says
            // something other than the English.
            if (originalLines[i].startsWith(QLatin1String("  -")) || originalLines[i].startsWith(QLatin1String("      --"))) {
                QCOMPARE(lines[i].left(20), originalLines[i].left(20));
                QVERIFY2(lines[i] != originalLines[i], qPrintable(lines[i]));
            }
        }
        for (const char* word : {"instr.ini", "help.tx", "fon.bmp", "1.mid..6.mid", "-platform", "Код завершения"})
            QVERIFY2(help.contains(QString::fromUtf8(word)), word);
    }

    void errorsInRussian_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("russian");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "неизвестный параметр \"--bogus\"; см. --help";
        QTest::newRow("a value with %2 in it") << QStringList{"--zoom", "%2"}
                                                << "--zoom принимает fit или множитель от 1 до 4 с шагом 0.25 "
                                                   "(1, 1.25, 1.5 ... 4), а не \"%2\"";
        QTest::newRow("missing value") << QStringList{"--data"} << "параметру --data нужно значение: --data DIR";
    }
    void errorsInRussian()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, russian);
        const cli::Outcome outcome = parseArgs(args);
        QCOMPARE(outcome.action, cli::Action::Refuse);
        QCOMPARE(outcome.error.text(i18n::Translation(i18n::Language::Russian)), russian);
        QCOMPARE(outcome.error.text(i18n::Translation(i18n::Language::English)),
                 QString::fromStdString(outcome.error.english()));
    }

    void versionIsTheProjectVersion()
    {
        QCOMPARE(QString::fromStdString(cli::versionText()), QStringLiteral("zvonkushka " ZV_EXPECTED_VERSION));
    }

    void init()
    {
        startDir_ = QDir::currentPath();
    }
    void cleanup()
    {
        QVERIFY(QDir::setCurrent(startDir_));
    }

    void entersDataDir_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");  // empty: the folder is entered
        QTest::newRow("a folder") << "folder" << QString();
        QTest::newRow("a missing folder") << "missing" << "No such file or directory";
        QTest::newRow("a file") << "file" << "Not a directory";
        QTest::newRow("a folder that cannot be entered") << "locked" << "Permission denied";
    }

    void entersDataDir()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("data ") + kind);
        if (kind == QLatin1String("folder") || kind == QLatin1String("locked"))
            QVERIFY(QDir().mkdir(path));
        if (kind == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (kind == QLatin1String("locked")) {
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
            if (::access(path.toLocal8Bit().constData(), X_OK) == 0) {
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("this user (root) enters any folder; the package test runs this case as another user");
            }
        }

        const auto result = cli::enterDataDir(path.toStdString());
        if (kind == QLatin1String("locked"))
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (error.isEmpty()) {
            QVERIFY2(!result, result.value_or(cli::Message()).english().c_str());
            QCOMPARE(QDir::current().canonicalPath(), QDir(path).canonicalPath());
        } else {
            QVERIFY(result);
            const QString message = QString::fromStdString(result->english());
            QVERIFY2(message.contains(error), qPrintable(message));
            QVERIFY2(message.contains("\"" + path + "\""), qPrintable(message));
            QCOMPARE(QDir::currentPath(), startDir_);
        }
    }

    // The folder's path as written, never resolved: a folder removed and
    // made again there, or a link pointed elsewhere, is the one read.
    void dataFolderPaths_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no --data: the start folder") << false << "" << "/home/kid" << "/home/kid";
        QTest::newRow("absolute") << true << "/srv/piano" << "/home/kid" << "/srv/piano";
        QTest::newRow("absolute, through ..") << true << "/srv/link/../piano" << "/home/kid" << "/srv/link/../piano";
        QTest::newRow("relative") << true << "piano" << "/home/kid" << "/home/kid/piano";
        QTest::newRow("relative, up") << true << "../piano/" << "/home/kid" << "/home/kid/../piano/";
        QTest::newRow("relative from /") << true << "srv/piano" << "/" << "/srv/piano";
        QTest::newRow("relative, start not known") << true << "piano" << "" << "";
        QTest::newRow("no --data, start not known") << false << "" << "" << "";
    }
    void dataFolderPaths()
    {
        QFETCH(bool, given);
        QFETCH(QString, data);
        QFETCH(QString, start);
        QFETCH(QString, expected);
        const std::optional<std::string> dir = given ? std::optional(data.toStdString()) : std::nullopt;
        QCOMPARE(QString::fromStdString(cli::dataFolderPath(dir, start.toStdString())), expected);
    }

private:
    QString startDir_;
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
