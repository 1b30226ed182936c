/*
 * Keeps text keys for the index itself: each key's text is appended to the buffer FText and
 * described by an entry, and the table's slots hold entry numbers, so the header's templated Find,
 * Add and Reserve compare and rehash keys through KeyAt and HashOf. Add pushes the entry only
 * after the probe finds no equal key, so a duplicate stores nothing.
 */
#include "platform/base/KeyIndex.h"

#include "platform/base/Exceptions.h"

#include <functional>
#include <limits>

uint64_t TKeyIndex::HashOf(StringView Key) {
    // The library's hash, mixed: the slot is chosen by the high bits and the tag is the low byte.
    uint64_t H = std::hash<StringView>{}(Key);
    H ^= H >> 33;
    H *= 0xff51afd7ed558ccdull;
    H ^= H >> 33;
    H *= 0xc4ceb9fe1a85ec53ull;
    return H ^ (H >> 33);
}

void TKeyIndex::CheckPosition(size_t Position) {
    // A slot stores a position plus one in 32 bits, with 0 marking a free slot, so the position
    // must stay below that maximum.
    if (Position >= std::numeric_limits<uint32_t>::max() - 1)
        throw EListError(u"Too many keys for the index");
}

bool TKeyIndex::Add(StringView Key, size_t Position) {
    constexpr size_t Limit = std::numeric_limits<uint32_t>::max() - 1;
    if (FText.size() + Key.size() > Limit || FEntries.size() >= Limit)
        throw EListError(u"Too many keys for the index");
    const size_t Entry = FEntries.size();
    const bool Added = Add(
        HashOf(Key), Entry, [&](size_t E) { return KeyAt(E) == Key; },
        [&](size_t E) { return HashOf(KeyAt(E)); });
    if (!Added) return false;
    FEntries.push_back(
        TEntry{static_cast<uint32_t>(FText.size()), static_cast<uint32_t>(Key.size()), Position});
    FText += Key;
    return true;
}

std::optional<size_t> TKeyIndex::Find(StringView Key) const {
    const std::optional<size_t> Entry = Find(HashOf(Key), [&](size_t E) { return KeyAt(E) == Key; });
    return Entry ? std::optional<size_t>(FEntries[*Entry].Position) : std::nullopt;
}

void TKeyIndex::Reserve(size_t Count) {
    Reserve(Count, [&](size_t E) { return HashOf(KeyAt(E)); });
    FEntries.reserve(Count);
}

void TKeyIndex::Clear() {
    FSlots = {};
    FTags = {};
    FCount = 0;
    FEntries.clear();
    FText.clear();
}
