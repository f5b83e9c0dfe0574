#pragma once

#include "platform/realtime/bell.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plat {

// A note of a playing song starting or ending, as the song player sent it to
// the synthesizer.
struct NoteEvent {
    std::uint32_t song = 0;  // which start of a song it belongs to
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
    bool on = false;
};

// Hands note events from the audio thread, where the song player runs, to
// the window's thread, and the song's end after them. Pushing never blocks,
// locks or allocates: when the reader has fallen that far behind, a note
// event is dropped and the loss is marked instead; the end is never
// dropped, and rings the bell, so the window hears it without asking.
// One thread pushes at a time (the render) and one thread takes.
class NoteEventQueue {
public:
    static constexpr std::size_t kCapacity = 1024;

    bool push(const NoteEvent& event)
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) % kCapacity;
        if (next == head_.load(std::memory_order_acquire)) {
            lost_.store(true, std::memory_order_relaxed);
            return false;
        }
        ring_[tail] = event;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    // Calls f for every queued event, oldest first.
    template <typename F>
    void drain(F&& f)
    {
        std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        while (head != tail) {
            f(ring_[head]);
            head = (head + 1) % kCapacity;
        }
        head_.store(head, std::memory_order_release);
    }

    // True once after events were dropped.
    bool takeLoss() { return lost_.exchange(false, std::memory_order_relaxed); }

    // Rung at every end pushed from now on; set before any song plays.
    void ringOnEnd(rt::Bell* bell) { bell_.store(bell, std::memory_order_release); }
    // The start `song` played its last event.
    void pushEnd(std::uint32_t song)
    {
        ended_.store(song, std::memory_order_release);
        if (rt::Bell* bell = bell_.load(std::memory_order_acquire))
            bell->ring();
    }
    // The start that ended last since the previous call; 0 when none did.
    std::uint32_t takeEnd() { return ended_.exchange(0, std::memory_order_acq_rel); }

private:
    std::array<NoteEvent, kCapacity> ring_{};
    std::atomic<std::size_t> head_{0};  // next to take
    std::atomic<std::size_t> tail_{0};  // next to fill
    std::atomic<bool> lost_{false};
    std::atomic<std::uint32_t> ended_{0};
    std::atomic<rt::Bell*> bell_{nullptr};
};

}  // namespace plat
