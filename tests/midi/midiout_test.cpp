#include "midiout/midikeyboardoutput.h"
#include "midiout/midiout.h"
#include "platform/midi/midiapi.h"
#include "tests/support/keyboardreset.h"
#include "tests/support/recordingport.h"

#include <QTest>

#include <vector>

class MidiOutTest : public QObject {
    Q_OBJECT
private slots:
    void packing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("data1");
        QTest::addColumn<int>("data2");
        QTest::addColumn<uint>("expected");
        QTest::newRow("note on 53") << 0x90 << 15 << 53 << 90 << 0x005A359Fu;
        QTest::newRow("note off 53") << 0x80 << 15 << 53 << 90 << 0x005A358Fu;
        QTest::newRow("program 24, status as channel") << 0xCF << 0xCF << 24 << 0 << 0x000018CFu;
        QTest::newRow("program 200 keeps its top bit") << 0xCF << 0xCF << 200 << 0 << 0x0000C8CFu;
        QTest::newRow("key 1") << 0x90 << 15 << 41 << 90 << 0x005A299Fu;
        QTest::newRow("key 36 off") << 0x80 << 15 << 76 << 90 << 0x005A4C8Fu;
    }
    void packing()
    {
        QFETCH(int, status);
        QFETCH(int, channel);
        QFETCH(int, data1);
        QFETCH(int, data2);
        QFETCH(uint, expected);
        RecordingPort port;
        plat::MidiOutSystem system(port);
        MidiHandle h = 0;
        QCOMPARE(OpenMidiOut(system, &h, plat::kMidiMapper, 0, 0, 0), plat::MM_OK);
        QCOMPARE(SendMidiMessage(system, h, static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(channel),
                                 static_cast<std::uint8_t>(data1), static_cast<std::uint8_t>(data2)),
                 plat::MM_OK);
        QCOMPARE(port.sent.size(), std::size_t(1));
        QCOMPARE(port.sent[0], expected);
    }

    void releasedHandleRefusesAndHandlesAreNotReused()
    {
        RecordingPort port;
        plat::MidiOutSystem system(port);
        MidiHandle first = 0, second = 0;
        QCOMPARE(OpenMidiOut(system, &first, plat::kMidiMapper, 0, 0, 0), plat::MM_OK);
        QCOMPARE(system.midiOutClose(first), plat::MM_OK);
        QCOMPARE(OpenMidiOut(system, &second, plat::kMidiMapper, 0, 0, 0), plat::MM_OK);
        QVERIFY(second != first);
        QCOMPARE(SendMidiMessage(system, first, 0x90, 15, 60, 90), plat::MM_INVALID_HANDLE);
        QCOMPARE(system.midiOutClose(first), plat::MM_INVALID_HANDLE);
        QCOMPARE(SendMidiMessage(system, 0, 0x90, 15, 60, 90), plat::MM_INVALID_HANDLE);
        QVERIFY(port.sent.empty());
        QCOMPARE(system.openHandles(), std::size_t(1));
    }

    void releasingEndsTheNotesItStarted()
    {
        RecordingPort port;
        plat::MidiOutSystem system(port);
        MidiHandle h = 0;
        QCOMPARE(OpenMidiOut(system, &h, plat::kMidiMapper, 0, 0, 0), plat::MM_OK);
        SendMidiMessage(system, h, 0x90, 15, 53, 90);
        SendMidiMessage(system, h, 0x90, 15, 60, 90);
        SendMidiMessage(system, h, 0x80, 15, 60, 90);
        port.sent.clear();
        system.midiOutClose(h);
        // The held note 53 is ended; the already-ended 60 is not sent again.
        QCOMPARE(port.sent.size(), std::size_t(1));
        QCOMPARE(port.sent[0] & 0xFFFFu, 0x358Fu);
    }

    // Every take-back of the output puts the keyboard's channel back to its
    // defaults before anything else goes out; a failed open sends nothing.
    void keyboardOpenResetsItsChannelFirst()
    {
        RecordingPort port;
        plat::MidiOutSystem system(port);
        MidiKeyboardOutput keyboard(system);
        QVERIFY(keyboard.open().ok());
        keyboard.setProgram(24);
        QCOMPARE(port.sent.back(), 0x000018CFu);
        port.sent.pop_back();
        QCOMPARE(port.sent, keyboardChannelReset());

        keyboard.release();
        port.sent.clear();
        QVERIFY(keyboard.open().ok());
        keyboard.noteOn(53, 90);
        std::vector<std::uint32_t> expected = keyboardChannelReset();
        expected.push_back(0x005A359Fu);
        QCOMPARE(port.sent, expected);

        keyboard.release();
        port.sent.clear();
        port.openResult = plat::MM_NO_AUDIO;
        const plat::Status failed = keyboard.open();
        QVERIFY(!failed);
        QCOMPARE(failed.error().kind, plat::ErrorKind::NoAudio);
        QCOMPARE(failed.code(), plat::MM_NO_AUDIO);
        QVERIFY(port.sent.empty());
    }

    void failedOpenLeavesHandleAndReportsText()
    {
        RecordingPort port;
        port.openResult = plat::MM_NO_SOUNDFONT;
        plat::MidiOutSystem system(port);
        MidiHandle h = 1234;
        QCOMPARE(OpenMidiOut(system, &h, plat::kMidiMapper, 0, 0, 0), plat::MM_NO_SOUNDFONT);
        QCOMPARE(h, MidiHandle(1234));
        const std::string text = MidiErrorText(plat::MM_NO_SOUNDFONT);
        QVERIFY(text.find("fluid-soundfont-gm") != std::string::npos);
        QVERIFY(text.size() <= 254);
        // A later open tries again and can succeed.
        port.openResult = plat::MM_OK;
        QCOMPARE(OpenMidiOut(system, &h, plat::kMidiMapper, 0, 0, 0), plat::MM_OK);
    }

    void openArguments_data()
    {
        QTest::addColumn<uint>("device");
        QTest::addColumn<quintptr>("callback");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<uint>("expected");
        QTest::newRow("mapper") << 0xFFFFFFFFu << quintptr(0) << 0u << uint(plat::MM_OK);
        QTest::newRow("device 0") << 0u << quintptr(0) << 0u << uint(plat::MM_OK);
        QTest::newRow("device 1") << 1u << quintptr(0) << 0u << uint(plat::MM_BAD_DEVICE);
        QTest::newRow("callback") << 0xFFFFFFFFu << quintptr(0x1000) << 0u << uint(plat::MM_INVALID_PARAM);
        QTest::newRow("flags") << 0xFFFFFFFFu << quintptr(0) << 0x30000u << uint(plat::MM_INVALID_PARAM);
    }
    void openArguments()
    {
        QFETCH(uint, device);
        QFETCH(quintptr, callback);
        QFETCH(uint, flags);
        QFETCH(uint, expected);
        RecordingPort port;
        plat::MidiOutSystem system(port);
        MidiHandle h = 0;
        QCOMPARE(OpenMidiOut(system, &h, device, callback, 0, flags), expected);
    }

    void errorTextsFitTheBuffer_data()
    {
        QTest::addColumn<uint>("code");
        for (uint code : {0u, 2u, 5u, 11u, 64u, 65u, 66u, 9999u})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void errorTextsFitTheBuffer()
    {
        QFETCH(uint, code);
        const std::string text = MidiErrorText(code);
        QVERIFY(!text.empty());
        QVERIFY2(text.size() <= 254, text.c_str());
        char tiny[8];
        QCOMPARE(plat::midiOutGetErrorText(code, tiny, sizeof tiny), plat::MM_OK);
        QVERIFY(std::strlen(tiny) <= 7);
    }

    void shortMessageKinds_data()
    {
        QTest::addColumn<uint>("packed");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("note");
        QTest::newRow("note on") << 0x005A359Fu << true << false << 15 << 53;
        QTest::newRow("note on, velocity 0") << 0x0000359Fu << false << true << 15 << 53;
        QTest::newRow("note off") << 0x0040358Fu << false << true << 15 << 53;
        QTest::newRow("program") << 0x000018CFu << false << false << 15 << 24;
        QTest::newRow("controller on channel 0") << 0x007F07B0u << false << false << 0 << 7;
    }
    void shortMessageKinds()
    {
        QFETCH(uint, packed);
        QFETCH(bool, starts);
        QFETCH(bool, ends);
        QFETCH(int, channel);
        QFETCH(int, note);
        const plat::ShortMessage m = plat::ShortMessage::unpack(packed);
        QCOMPARE(m.packed(), std::uint32_t(packed));
        QCOMPARE(m.startsNote(), starts);
        QCOMPARE(m.endsNote(), ends);
        QCOMPARE(int(m.channel()), channel);
        QCOMPARE(int(m.note()), note);
    }
};

QTEST_APPLESS_MAIN(MidiOutTest)
#include "midiout_test.moc"
