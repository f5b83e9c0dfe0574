// The MIDI keyboards' messages: the byte stream read, the notes routed to
// the sound and the window, and the queue between the threads.
#include "platform/midi/boundedqueue.h"
#include "platform/mididevices/keyboardrouting.h"
#include "platform/mididevices/midibytes.h"

#include <QTest>

#include <thread>
#include <vector>

using plat::KeyEvent;
using plat::ShortMessage;

// Makes the vector known to Qt's meta-type system, through which addColumn and QFETCH store and
// return a row's values.
Q_DECLARE_METATYPE(std::vector<std::uint8_t>)
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)

namespace {

// What the routing sent, each in one list, in order: sounds packed, keys as
// note | velocity << 8 | on << 16.
struct Recorder final : plat::KeyboardRouting::Out {
    void sound(ShortMessage message) override { sounds.push_back(message.packed()); }
    void key(KeyEvent event) override
    {
        keys.push_back(event.note | static_cast<std::uint32_t>(event.velocity) << 8
                       | static_cast<std::uint32_t>(event.on) << 16);
    }
    std::vector<std::uint32_t> sounds;
    std::vector<std::uint32_t> keys;
};

// Packs an expected key event the way Recorder does: note 60 with velocity 30 gives 0x11E3C, where
// the leading 1 is the on flag.
std::uint32_t keyOn(std::uint8_t note, std::uint8_t velocity) { return note | velocity << 8 | 1u << 16; }
// The velocity defaults to 0, which is what the window is told when a note ends without a real
// note off; the sound gets 64 in those cases.
std::uint32_t keyOff(std::uint8_t note, std::uint8_t velocity = 0) { return note | velocity << 8; }
// d2 stays 0 for messages with a single data byte, so program 5 on channel 0 is 0x05C0.
std::uint32_t packed(std::uint8_t status, std::uint8_t d1, std::uint8_t d2 = 0)
{
    return ShortMessage{status, d1, d2}.packed();
}

}  // namespace

// Exercises three pieces separately: MidiByteParser turns bytes into messages, KeyboardRouting
// turns messages into sounds and key events, and BoundedQueue carries items between threads. Each
// test builds its own object, so their order does not matter.
class MidiRoutingTest : public QObject {
    Q_OBJECT

private slots:
    void streamsAreReadIntoTheirMessages_data()
    {
        QTest::addColumn<std::vector<std::uint8_t>>("bytes");
        QTest::addColumn<std::vector<std::uint32_t>>("messages");
        QTest::newRow("note on and off") << std::vector<std::uint8_t>{0x90, 60, 100, 0x80, 60, 64}
                                         << std::vector{packed(0x90, 60, 100), packed(0x80, 60, 64)};
        // The status 0x91 stays in force after its first message, so each further pair of data
        // bytes is a message. The last pair, 60 and 0, is passed on as a note on of velocity 0;
        // turning it into a note off is left to the routing.
        QTest::newRow("running status") << std::vector<std::uint8_t>{0x91, 60, 100, 62, 90, 60, 0}
                                        << std::vector{packed(0x91, 60, 100), packed(0x91, 62, 90), packed(0x91, 60, 0)};
        // Real-time bytes (0xF8 and above) may stand between a status and its data. They must
        // neither end the message nor be taken for data.
        QTest::newRow("clock and sensing inside a message")
            << std::vector<std::uint8_t>{0xF8, 0x90, 0xFE, 60, 0xF8, 100, 0xFA, 0xFC}
            << std::vector{packed(0x90, 60, 100)};
        // The 62 and 90 after 0xF7 look like a note under running status, but the exclusive has
        // ended that status, so they are dropped until 0x90 comes again.
        QTest::newRow("system exclusive passed over, running status ended")
            << std::vector<std::uint8_t>{0x90, 60, 100, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 62, 90, 0x90, 64, 80}
            << std::vector{packed(0x90, 60, 100), packed(0x90, 64, 80)};
        // No 0xF7 arrives; the status byte 0xB0 ends the exclusive and at the same time starts its
        // own message.
        QTest::newRow("a system exclusive cut by a status") << std::vector<std::uint8_t>{0xF0, 1, 2, 3, 0xB0, 64, 127}
                                                           << std::vector{packed(0xB0, 64, 127)};
        QTest::newRow("data with no status") << std::vector<std::uint8_t>{60, 100, 62, 0x90, 60, 100}
                                             << std::vector{packed(0x90, 60, 100)};
        // The first note on has only one data byte when 0x80 arrives, so it is given up; 60 must
        // not be carried into the new message.
        QTest::newRow("a message cut short by another") << std::vector<std::uint8_t>{0x90, 60, 0x80, 61, 64}
                                                       << std::vector{packed(0x80, 61, 64)};
        // 0x10 and 0x20 belong to the song position. It also ends the running status, so 62 and 90
        // that follow make no note either.
        QTest::newRow("song position's data is not a note")
            << std::vector<std::uint8_t>{0x90, 60, 100, 0xF2, 0x10, 0x20, 62, 90}
            << std::vector{packed(0x90, 60, 100)};
        // The 7 completes a second program change under running status. A parser that always
        // waited for two data bytes would make one message out of 5 and 7.
        QTest::newRow("program change and pressure have one data byte")
            << std::vector<std::uint8_t>{0xC0, 5, 7, 0xD2, 40}
            << std::vector{packed(0xC0, 5), packed(0xC0, 7), packed(0xD2, 40)};
        QTest::newRow("a stray end of exclusive") << std::vector<std::uint8_t>{0xF7, 60, 0x90, 61, 1}
                                                 << std::vector{packed(0x90, 61, 1)};
    }
    void streamsAreReadIntoTheirMessages()
    {
        QFETCH(std::vector<std::uint8_t>, bytes);
        QFETCH(std::vector<std::uint32_t>, messages);
        plat::MidiByteParser parser;
        std::vector<std::uint32_t> got;
        for (const std::uint8_t byte : bytes) {
            // feed() returns a message only on the byte that completes one, and an empty result on
            // the others.
            if (const auto message = parser.feed(byte))
                got.push_back(message->packed());
        }
        QCOMPARE(got, messages);
    }

    void aFloodOfNoiseYieldsNothingAndLeavesTheParserWorking()
    {
        plat::MidiByteParser parser;
        int messages = 0;
        std::uint32_t state = 12345;
        for (int i = 0; i < 100000; ++i) {
            // A generator with a fixed seed, so each run sees the same bytes; the unsigned
            // arithmetic wraps by definition.
            state = state * 1103515245u + 12345u;
            // Only system bytes and data: nothing that starts a channel message.
            const auto byte = static_cast<std::uint8_t>((state >> 16) & 0xFF);
            if (byte >= 0x80 && byte < 0xF0)
                continue;
            if (parser.feed(byte))
                ++messages;
        }
        QCOMPARE(messages, 0);
        (void)parser.feed(0xF7);
        (void)parser.feed(0x90);
        (void)parser.feed(60);
        // The noise may stop inside an exclusive, which the 0xF7 closes. After that 0x90 and 60
        // are not enough, and this third byte must complete the note.
        const auto note = parser.feed(100);
        QVERIFY(note);
        QCOMPARE(note->packed(), packed(0x90, 60, 100));
    }

    // The keys' channel is the sixteenth: 0x9F, 0x8F, 0xBF.
    void notesAndPedalGoToTheKeysChannel_data()
    {
        QTest::addColumn<std::vector<std::uint32_t>>("in");  // packed, from one keyboard
        QTest::addColumn<bool>("sounding");
        QTest::addColumn<std::vector<std::uint32_t>>("sounds");
        QTest::addColumn<std::vector<std::uint32_t>>("keys");
        // Only the channel changes, 0x90 to 0x9F. The velocities 30 and 10 pass through, the
        // release's included.
        QTest::newRow("velocity kept, channel moved")
            << std::vector{packed(0x90, 60, 30), packed(0x80, 60, 10)} << true
            << std::vector{packed(0x9F, 60, 30), packed(0x8F, 60, 10)} << std::vector{keyOn(60, 30), keyOff(60, 10)};
        // The sound gets a true note off with the middle velocity 64, while the window's key event
        // keeps velocity 0.
        QTest::newRow("a note on of velocity 0 ends the note")
            << std::vector{packed(0x93, 70, 120), packed(0x93, 70, 0)} << true
            << std::vector{packed(0x9F, 70, 120), packed(0x8F, 70, 64)} << std::vector{keyOn(70, 120), keyOff(70)};
        QTest::newRow("notes off the screen's keyboard sound too")
            << std::vector{packed(0x90, 21, 90), packed(0x90, 108, 90)} << true
            << std::vector{packed(0x9F, 21, 90), packed(0x9F, 108, 90)} << std::vector{keyOn(21, 90), keyOn(108, 90)};
        // The pedal goes to the sound only and makes no key event. The empty list has to name its
        // element type, as there is nothing to deduce it from.
        QTest::newRow("the pedal") << std::vector{packed(0xB0, 64, 127), packed(0xB0, 64, 0)} << true
                                   << std::vector{packed(0xBF, 64, 127), packed(0xBF, 64, 0)}
                                   << std::vector<std::uint32_t>{};
        QTest::newRow("wheels, other controllers, programs dropped")
            << std::vector{packed(0xE0, 0, 100), packed(0xB0, 1, 64), packed(0xB0, 7, 0), packed(0xC0, 40),
                           packed(0xD0, 80), packed(0xA0, 60, 50)}
            << true << std::vector<std::uint32_t>{} << std::vector<std::uint32_t>{};
        // With sounding off the key is still reported, but the pedal leaves no trace in either
        // list.
        QTest::newRow("silent: reported only") << std::vector{packed(0x90, 60, 90), packed(0xB0, 64, 127)} << false
                                               << std::vector<std::uint32_t>{} << std::vector{keyOn(60, 90)};
        // Nothing is held, so there is nothing to end, and neither the sound nor the window hears
        // of it.
        QTest::newRow("a note off for a note never heard") << std::vector{packed(0x80, 60, 64)} << true
                                                           << std::vector<std::uint32_t>{}
                                                           << std::vector<std::uint32_t>{};
        // Controller 123 is not passed on as such. It is turned into a note off for each held
        // note, here 60 and then 64, followed by the pedal's release.
        QTest::newRow("the keyboard's all notes off")
            << std::vector{packed(0x90, 60, 90), packed(0x90, 64, 90), packed(0xB0, 64, 127), packed(0xB0, 123, 0)}
            << true
            << std::vector{packed(0x9F, 60, 90), packed(0x9F, 64, 90), packed(0xBF, 64, 127), packed(0x8F, 60, 64),
                           packed(0x8F, 64, 64), packed(0xBF, 64, 0)}
            << std::vector{keyOn(60, 90), keyOn(64, 90), keyOff(60), keyOff(64)};
    }
    void notesAndPedalGoToTheKeysChannel()
    {
        QFETCH(std::vector<std::uint32_t>, in);
        QFETCH(bool, sounding);
        QFETCH(std::vector<std::uint32_t>, sounds);
        QFETCH(std::vector<std::uint32_t>, keys);
        plat::KeyboardRouting routing;
        Recorder out;
        // The messages share one source number, since held notes and the pedal are remembered for
        // each keyboard; the value 7 itself means nothing.
        for (const std::uint32_t message : in)
            routing.message(7, ShortMessage::unpack(message), sounding, out);
        QCOMPARE(out.sounds, sounds);
        QCOMPARE(out.keys, keys);
    }

    // A song starts while a key is held and the pedal is down: the note and
    // the pedal still end when the keyboard lets go, nothing new sounds.
    void whatSoundedIsEndedAfterTheKeysFellSilent()
    {
        plat::KeyboardRouting routing;
        Recorder out;
        routing.message(1, ShortMessage::noteOn(0, 60, 90), true, out);
        routing.message(1, ShortMessage::make(ShortMessage::kControlChange, 0, 64, 127), true, out);
        // Note 62 starts while the keys are silent, so it appears among the keys but not among the
        // sounds, and its note off below is treated the same way.
        routing.message(1, ShortMessage::noteOn(0, 62, 90), false, out);
        routing.message(1, ShortMessage::noteOff(0, 60), false, out);
        routing.message(1, ShortMessage::noteOff(0, 62), false, out);
        routing.message(1, ShortMessage::make(ShortMessage::kControlChange, 0, 64, 0), false, out);
        // The pedal is already up for the sound, so this second release must add nothing to the
        // list.
        routing.message(1, ShortMessage::make(ShortMessage::kControlChange, 0, 64, 0), false, out);
        QCOMPARE(out.sounds, (std::vector{packed(0x9F, 60, 90), packed(0xBF, 64, 127), packed(0x8F, 60, 64),
                                          packed(0xBF, 64, 0)}));
        QCOMPARE(out.keys, (std::vector{keyOn(60, 90), keyOn(62, 90), keyOff(60, 64), keyOff(62, 64)}));
    }

    void aKeyboardThatGoesAwayLeavesNothingSounding()
    {
        plat::KeyboardRouting routing;
        Recorder out;
        routing.message(1, ShortMessage::noteOn(0, 60, 90), true, out);
        routing.message(2, ShortMessage::noteOn(0, 67, 90), true, out);
        routing.message(1, ShortMessage::make(ShortMessage::kControlChange, 0, 64, 100), true, out);
        out = {};
        // Only keyboard 1's note and pedal end; note 67 belongs to keyboard 2 and goes on.
        routing.gone(1, out);
        QCOMPARE(out.sounds, (std::vector{packed(0x8F, 60, 64), packed(0xBF, 64, 0)}));
        QCOMPARE(out.keys, (std::vector{keyOff(60)}));
        out = {};
        // A keyboard already gone has nothing left to end, so a repeated call is harmless.
        routing.gone(1, out);
        QVERIFY(out.sounds.empty());
        routing.allGone(out);
        // There is no pedal release this time, because keyboard 2 never pressed the pedal.
        QCOMPARE(out.sounds, (std::vector{packed(0x8F, 67, 64)}));
        QCOMPARE(out.keys, (std::vector{keyOff(67)}));
    }

    // More keyboards than places: the one heard from least recently gives
    // its place up, and its notes end first.
    void aKeyboardBeyondTheTableEndsTheOldestOnesNotes()
    {
        plat::KeyboardRouting routing;
        Recorder out;
        // Fills each place in the table with one held note, 40 for source 0, 41 for source 1 and
        // so on, which leaves source 0 as the one heard from least recently.
        for (std::uint32_t source = 0; source < plat::KeyboardRouting::kSources; ++source)
            routing.message(source, ShortMessage::noteOn(0, static_cast<std::uint8_t>(40 + source), 90), true, out);
        out = {};
        routing.message(999, ShortMessage::noteOn(0, 100, 90), true, out);
        // The order matters: note 40 ends before the newcomer's note 100 starts.
        QCOMPARE(out.sounds, (std::vector{packed(0x8F, 40, 64), packed(0x9F, 100, 90)}));
    }

    void aFullQueueDropsAndCounts()
    {
        plat::BoundedQueue<int, 8> queue;
        for (int i = 0; i < 8; ++i)
            QVERIFY(queue.push(i));
        // All 8 places can be used, and a push into a full queue fails at once, keeping the older
        // items and losing the new one.
        QVERIFY(!queue.push(8));
        QVERIFY(!queue.push(9));
        QCOMPARE(queue.takeDropped(), 2u);
        // Reading the count also resets it, so drops are not reported twice.
        QCOMPARE(queue.takeDropped(), 0u);
        int item = -1;
        QVERIFY(queue.pop(item));
        QCOMPARE(item, 0);
        QVERIFY(queue.push(10));
        std::vector<int> rest;
        while (queue.pop(item))
            rest.push_back(item);
        // 10 took the place freed by taking 0, yet it comes out last; 8 and 9 are gone for good.
        QCOMPARE(rest, (std::vector{1, 2, 3, 4, 5, 6, 7, 10}));
    }

    // What a stream about to pause looks at: whether an item waits.
    void emptyTellsWhetherAnItemWaits()
    {
        plat::BoundedQueue<int, 4> queue;
        QVERIFY(queue.empty());
        QVERIFY(queue.push(1));
        QVERIFY(!queue.empty());
        for (int i = 2; i <= 4; ++i)
            QVERIFY(queue.push(i));
        // A refused push must not disturb the four waiting items, which the loop below takes out
        // in order.
        QVERIFY(!queue.push(5));
        int item = 0;
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(!queue.empty());
            QVERIFY(queue.pop(item));
            QCOMPARE(item, i);
        }
        QVERIFY(queue.empty());
        QVERIFY(queue.push(6));  // the ring round once
        QVERIFY(!queue.empty());
        QVERIFY(queue.pop(item));
        QVERIFY(queue.empty());
    }

    // Two threads push while one takes: every item arrives once, each
    // pusher's in its order, or is counted as dropped.
    void itemsCrossThreadsWholeAndInOrder()
    {
        // Far smaller than the number of items pushed, so that the places are reused over and over
        // and the queue can run full.
        plat::BoundedQueue<std::uint32_t, 64> queue;
        constexpr std::uint32_t kEach = 200000;
        std::atomic<int> done{0};
        const auto pusher = [&](std::uint32_t tag) {
            // The pusher's tag sits in the top byte and its counter below: item 5 of pusher 1 is
            // 0x01000005. 200000 stays well under 2^24, so the counter cannot run into the tag.
            for (std::uint32_t i = 0; i < kEach; ++i)
                (void)queue.push(tag << 24 | i);
            ++done;
        };
        std::thread a(pusher, 1), b(pusher, 2);
        std::uint32_t last[3] = {0, 0, 0};
        bool seen[3] = {false, false, false};
        std::uint64_t taken = 0;
        std::uint32_t item = 0;
        bool ordered = true;
        for (;;) {
            // Must be read before the pop. If both pushers were done beforehand, an empty queue is
            // final; read afterwards, an item pushed between the failed pop and the check would be
            // left behind.
            const bool finished = done.load() == 2;
            if (!queue.pop(item)) {
                if (finished)
                    break;
                continue;
            }
            const std::uint32_t tag = item >> 24, n = item & 0xFFFFFF;
            // Compares with greater than, not with the next number, since dropped items leave
            // gaps. `seen` lets a pusher's first item through, as 0 is not greater than the
            // initial 0.
            ordered = ordered && (tag == 1 || tag == 2) && (!seen[tag] || n > last[tag]);
            seen[tag] = true;
            last[tag] = n;
            ++taken;
        }
        a.join();
        b.join();
        QVERIFY(ordered);
        // Each of the 400000 items was either taken or counted as dropped. Both pushers have been
        // joined by now, so the count can no longer grow.
        QCOMPARE(taken + queue.takeDropped(), 2u * kEach);
    }
};

// Runs the tests without creating an application object, so they cannot depend on a Qt event loop.
QTEST_APPLESS_MAIN(MidiRoutingTest)
#include "midirouting_test.moc"
