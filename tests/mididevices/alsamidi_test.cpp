// MIDI keyboards on the ALSA sequencer, where the machine has one: a port
// of the test's own, typed as hardware, plays the keyboard's part.
#include "platform/mididevices/mididevices.h"

#include <alsa/asoundlib.h>

#include <QFile>
#include <QTest>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

class AlsaMidiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so the test below can take the sequencer
        // for granted.
        if (!QFile::exists("/dev/snd/seq"))
            QSKIP("this machine has no ALSA sequencer (/dev/snd/seq is missing: the snd-seq module is not "
                  "loaded, or a container does not pass the device through)");
    }

    void aHardwarePortIsConnectedAndHeard()
    {
        // Atomic, since the callback may count on another thread, and declared before the devices
        // so that it outlives them.
        std::atomic<int> played{0};
        plat::MidiDevicesOptions options;
        options.clientName = "zvtestpiano";
        options.useJack = false;
        options.playBuiltin = [&played](plat::ShortMessage m) {
            // The keyboard sends on channel 0, so a count here also shows that the note was moved
            // to kKeyboardChannel.
            if (m.startsNote() && m.channel() == plat::kKeyboardChannel && m.note() == 60)
                ++played;
            return true;
        };
        plat::MidiDevices devices(options);
        devices.start();
        QTRY_VERIFY_WITH_TIMEOUT(devices.alsaOpen(), 3000);

        // The keyboard: a port typed as hardware, made after the piano's.
        snd_seq_t* seq = nullptr;
        QCOMPARE(snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
        snd_seq_set_client_name(seq, "zvtestkeyboard");
        // The READ and SUBS_READ capabilities let another client subscribe to this port, and the
        // HARDWARE type marks it as a keyboard to connect to.
        const int port = snd_seq_create_simple_port(
            seq, "keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT);
        QVERIFY(port >= 0);
        plat::KeyEvent key;
        bool heard = false;
        // An event sent before the connection exists reaches nobody, so the note is repeated, for
        // about 3 seconds at most (100 times 30 ms).
        for (int tries = 0; tries < 100 && !heard; ++tries) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            snd_seq_ev_set_source(&event, static_cast<unsigned char>(port));
            // Addressed to whoever has subscribed, and delivered directly instead of through a
            // sequencer queue.
            snd_seq_ev_set_subs(&event);
            snd_seq_ev_set_direct(&event);
            snd_seq_ev_set_noteon(&event, 0, 60, 100);
            snd_seq_event_output_direct(seq, &event);
            std::this_thread::sleep_for(30ms);
            heard = devices.takeKey(key);
        }
        QVERIFY2(heard, "the hardware port was not connected to the piano");
        QCOMPARE(int(key.note), 60);
        // Not compared with 1, because several of the repeated notes may have been played.
        QVERIFY(played > 0);
        snd_seq_close(seq);
    }
};

QTEST_GUILESS_MAIN(AlsaMidiTest)
#include "alsamidi_test.moc"
