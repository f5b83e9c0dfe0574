#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace plat {

// A queue of fixed size made at its construction, for handing messages from
// one thread to another where neither may wait: pushing and taking never
// lock, allocate or block. A push into a full queue drops the item and
// counts it, so a flood costs what it drops and nothing more. Any number of
// threads may push and take (each cell carries its own sequence number, so
// a pusher that stops halfway only makes the taker see an empty queue).
template <typename T, std::size_t Capacity>
class BoundedQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");
    static_assert(std::is_trivially_copyable_v<T>, "items are copied in and out");

public:
    BoundedQueue()
    {
        for (std::size_t i = 0; i < Capacity; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // False when the queue was full: the item is dropped and counted.
    bool push(const T& item)
    {
        std::size_t at = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[at & kMask];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto lead = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(at);
            if (lead == 0) {
                if (tail_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                    cell.item = item;
                    cell.sequence.store(at + 1, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                dropped_.fetch_add(1, std::memory_order_relaxed);
                return false;
            } else {
                at = tail_.load(std::memory_order_relaxed);
            }
        }
    }

    // False when nothing is there to take.
    bool pop(T& item)
    {
        std::size_t at = head_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[at & kMask];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto lead = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(at + 1);
            if (lead == 0) {
                if (head_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                    item = cell.item;
                    cell.sequence.store(at + Capacity, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                return false;
            } else {
                at = head_.load(std::memory_order_relaxed);
            }
        }
    }

    // True when the next pop() would find nothing: an item whose push has
    // ended is seen (its cell's sequence is read with acquire).
    bool empty() const
    {
        const std::size_t at = head_.load(std::memory_order_acquire);
        return cells_[at & kMask].sequence.load(std::memory_order_acquire) != at + 1;
    }

    // How many items were dropped since the last call.
    std::uint64_t takeDropped() { return dropped_.exchange(0, std::memory_order_relaxed); }

    static constexpr std::size_t capacity() { return Capacity; }

private:
    static constexpr std::size_t kMask = Capacity - 1;
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        T item{};
    };
    // Pushers and the taker each on a cache line of their own.
    alignas(64) std::array<Cell, Capacity> cells_{};
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace plat
