#pragma once
// Keys to positions, for documents that find a key among many thousands: one open-addressed table
// of positions with a byte of each key's hash beside it, so that a probe reads a key only when
// that byte matches (nearly always the key looked for) and a key costs no allocation of its own.
// The first position given for a key is the one kept.
//
// Two ways to use it, one for each index:
// - the caller keeps the keys (a document whose keys are places in its own text): it gives each
//   key's hash, a test of the key at a position, and the hash of the key at a position, which
//   growing asks for;
// - the index keeps them: text keys, held in one buffer in the order they came.

#include "platform/base/Types.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

class TKeyIndex {
public:
    // ---- Keys the caller keeps -----------------------------------------------------------------
    // Hash: the key's hash, well mixed (HashOf, or the caller's own). Match(Position): the key
    // at Position is the one looked for. HashAt(Position): the hash of the key at Position.
    template <class M> std::optional<size_t> Find(uint64_t Hash, M Match) const;
    // Adds Position unless a key Match accepts is there; whether it was added.
    template <class M, class H> bool Add(uint64_t Hash, size_t Position, M Match, H HashAt);
    // Room for Count keys without growing.
    template <class H> void Reserve(size_t Count, H HashAt);

    // ---- Keys the index keeps ------------------------------------------------------------------
    // Adds Key at Position unless the key is there already; whether it was added.
    bool Add(StringView Key, size_t Position);
    std::optional<size_t> Find(StringView Key) const;
    bool Contains(StringView Key) const { return Find(Key).has_value(); }
    void Reserve(size_t Count);

    void Clear();
    size_t Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }

    // A well-mixed hash of a text key, for callers that keep their keys too.
    static uint64_t HashOf(StringView Key);

private:
    size_t Home(uint64_t Hash) const {
        return size_t((static_cast<unsigned __int128>(Hash) * FSlots.size()) >> 64);
    }
    static uint8_t TagOf(uint64_t Hash) { return uint8_t(Hash); }
    static void CheckPosition(size_t Position);

    // A position plus one in each slot, 0 marking a free one; at most three quarters used.
    std::vector<uint32_t> FSlots;
    std::vector<uint8_t> FTags; // the low byte of each slot's key's hash
    size_t FCount = 0;

    // The keys the index keeps: each slot holds an entry's index.
    struct TEntry {
        uint32_t Start = 0; // the key's text in FText
        uint32_t Length = 0;
        size_t Position = 0;
    };
    StringView KeyAt(size_t Entry) const {
        return StringView(FText).substr(FEntries[Entry].Start, FEntries[Entry].Length);
    }
    std::vector<TEntry> FEntries;
    String FText;
};

template <class M> std::optional<size_t> TKeyIndex::Find(uint64_t Hash, M Match) const {
    if (FSlots.empty()) return std::nullopt;
    const size_t Size = FSlots.size();
    const uint8_t Tag = TagOf(Hash);
    for (size_t I = Home(Hash);; I = I + 1 == Size ? 0 : I + 1) {
        if (FSlots[I] == 0) return std::nullopt;
        if (FTags[I] == Tag && Match(size_t(FSlots[I] - 1))) return size_t(FSlots[I] - 1);
    }
}

template <class H> void TKeyIndex::Reserve(size_t Count, H HashAt) {
    // A few keys take a few slots: a document of many small sections holds an index for each.
    if (Count == 0) return;
    const size_t Size = std::max<size_t>(4, Count + Count / 3 + 1);
    if (Size <= FSlots.size()) return;
    std::vector<uint32_t> Old(Size, 0);
    Old.swap(FSlots);
    FTags.assign(Size, 0);
    for (uint32_t E : Old) {
        if (!E) continue;
        const uint64_t Hash = HashAt(size_t(E - 1));
        size_t I = Home(Hash);
        while (FSlots[I])
            I = I + 1 == Size ? 0 : I + 1;
        FSlots[I] = E;
        FTags[I] = TagOf(Hash);
    }
}

template <class M, class H> bool TKeyIndex::Add(uint64_t Hash, size_t Position, M Match, H HashAt) {
    CheckPosition(Position);
    if (4 * (FCount + 1) > 3 * FSlots.size()) Reserve(2 * (FCount + 1), HashAt);
    const size_t Size = FSlots.size();
    const uint8_t Tag = TagOf(Hash);
    size_t I = Home(Hash);
    for (; FSlots[I]; I = I + 1 == Size ? 0 : I + 1)
        if (FTags[I] == Tag && Match(size_t(FSlots[I] - 1))) return false;
    FSlots[I] = static_cast<uint32_t>(Position + 1);
    FTags[I] = Tag;
    ++FCount;
    return true;
}
