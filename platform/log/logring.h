#pragma once

#include "platform/log/log.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace plat::log {

// Lines kept for a thread that must not write them itself (the render: the
// sink formats, allocates and writes to standard error), until another
// thread writes them. A fixed number of slots, each with room for one value
// of a fixed size, filled and emptied without a lock or an allocation; a
// line that finds every slot taken is dropped and counted, never waited
// for. Any number of threads may keep lines and take them (a bounded queue
// with a turn number in each slot), in the order they were kept.
template <std::size_t Slots, std::size_t ValueBytes>
class LineRing {
    static_assert(Slots >= 2 && (Slots & (Slots - 1)) == 0, "a power of two, so that turns wrap cleanly");

public:
    LineRing()
    {
        for (std::size_t i = 0; i < Slots; ++i)
            slots_[i].turn.store(i, std::memory_order_relaxed);
    }
    LineRing(const LineRing&) = delete;
    LineRing& operator=(const LineRing&) = delete;

    // Keeps a line; `text` and `context` must live for good (marked
    // literals), `value` is copied, cut to the slot's room at a character's
    // start. False when the line was dropped.
    bool push(Area area, Level level, const char* context, const char* text, std::string_view value) noexcept
    {
        return pushLine(area, level, context, text, value, true);
    }
    bool push(Area area, Level level, const char* context, const char* text) noexcept
    {
        return pushLine(area, level, context, text, {}, false);
    }

    // Hands each kept line to `write`, oldest first; the number handed.
    // Lines kept meanwhile may be handed too.
    template <typename Write>
    std::size_t drain(Write&& write)
    {
        std::size_t handed = 0;
        Entry entry;
        while (pop(entry)) {
            const std::string_view value(entry.value.data(), entry.valueSize);
            write(Line{entry.area, entry.level, entry.context, entry.text,
                       std::span<const std::string_view>(&value, entry.hasValue ? 1 : 0)});
            ++handed;
        }
        return handed;
    }

    // Lines dropped since the last call.
    std::size_t takeDropped() noexcept { return dropped_.exchange(0, std::memory_order_relaxed); }

private:
    struct Entry {
        Area area = Area::Sound;
        Level level = Level::Debug;
        const char* context = nullptr;
        const char* text = nullptr;
        bool hasValue = false;
        std::size_t valueSize = 0;
        std::array<char, ValueBytes> value{};
    };
    struct Slot {
        // Equal to the push's position when free for it, one more when
        // filled for the pop at that position.
        std::atomic<std::size_t> turn{0};
        Entry entry;
    };

    static std::size_t cutAt(std::string_view value)
    {
        if (value.size() <= ValueBytes)
            return value.size();
        std::size_t n = ValueBytes;
        // Back to the start of a UTF-8 character.
        while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80)
            --n;
        return n;
    }

    bool pushLine(Area area, Level level, const char* context, const char* text, std::string_view value,
                  bool hasValue) noexcept
    {
        std::size_t pos = tail_.load(std::memory_order_relaxed);
        Slot* slot = nullptr;
        for (;;) {
            slot = &slots_[pos & (Slots - 1)];
            const std::size_t turn = slot->turn.load(std::memory_order_acquire);
            const auto diff = static_cast<std::intptr_t>(turn) - static_cast<std::intptr_t>(pos);
            if (diff == 0) {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    break;
            } else if (diff < 0) {
                dropped_.fetch_add(1, std::memory_order_relaxed);
                return false;
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
        Entry& e = slot->entry;
        e.area = area;
        e.level = level;
        e.context = context;
        e.text = text;
        e.hasValue = hasValue;
        e.valueSize = cutAt(value);
        if (e.valueSize > 0)
            std::memcpy(e.value.data(), value.data(), e.valueSize);
        slot->turn.store(pos + 1, std::memory_order_release);
        return true;
    }

    bool pop(Entry& out)
    {
        std::size_t pos = head_.load(std::memory_order_relaxed);
        Slot* slot = nullptr;
        for (;;) {
            slot = &slots_[pos & (Slots - 1)];
            const std::size_t turn = slot->turn.load(std::memory_order_acquire);
            const auto diff = static_cast<std::intptr_t>(turn) - static_cast<std::intptr_t>(pos + 1);
            if (diff == 0) {
                if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    break;
            } else if (diff < 0) {
                return false;
            } else {
                pos = head_.load(std::memory_order_relaxed);
            }
        }
        // Copied out before the slot is freed, so that writing the line
        // holds no slot up.
        out = slot->entry;
        slot->turn.store(pos + Slots, std::memory_order_release);
        return true;
    }

    std::array<Slot, Slots> slots_{};
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> dropped_{0};
};

}  // namespace plat::log
