#include "platform/base/KeyIndex.h"

#include "platform/base/Strings.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

TEST(KeyIndex, FirstPositionOfAKeyIsKept) {
    TKeyIndex Index;
    EXPECT_FALSE(Index.Find(u"a"));
    EXPECT_TRUE(Index.Add(u"a", 3));
    EXPECT_FALSE(Index.Add(u"a", 9)); // a duplicate keeps the first
    EXPECT_TRUE(Index.Add(u"", 4));   // the empty key is a key like any other
    EXPECT_TRUE(Index.Add(u"A", 5));  // keys compare exactly; callers fold them first
    struct Case {
        const Char* Key;
        std::optional<size_t> Position;
    } Cases[] = {{u"a", 3}, {u"", 4}, {u"A", 5}, {u"b", std::nullopt}, {u"aa", std::nullopt}};
    for (const Case& C : Cases)
        EXPECT_EQ(Index.Find(C.Key), C.Position) << StringToUtf8(C.Key);
    EXPECT_EQ(Index.Count(), 3u);
    Index.Clear();
    EXPECT_TRUE(Index.Empty());
    EXPECT_FALSE(Index.Find(u"a"));
    EXPECT_TRUE(Index.Add(u"a", 1));
    EXPECT_EQ(Index.Find(u"a"), 1u);
}

// Growing (with and without room reserved first) keeps every key; checked against a map.
TEST(KeyIndex, ManyKeysSurviveGrowing) {
    for (size_t Reserved : {size_t(0), size_t(100), size_t(50000)}) {
        TKeyIndex Index;
        Index.Reserve(Reserved);
        std::map<String, size_t> Expected;
        for (size_t I = 0; I < 20000; ++I) {
            const String Key = u"key" + IntToStr(static_cast<int>(I * 7919 % 15000)); // duplicates too
            const bool New = Expected.emplace(Key, I).second;
            EXPECT_EQ(Index.Add(Key, I), New) << StringToUtf8(Key);
        }
        EXPECT_EQ(Index.Count(), Expected.size());
        for (const auto& [Key, Position] : Expected)
            ASSERT_EQ(Index.Find(Key), Position) << StringToUtf8(Key);
        EXPECT_FALSE(Index.Find(u"key15000"));
    }
}

// Random additions, finds, reservations and clearings against a plain map, with the index keeping
// the keys and with the caller keeping them (as a document keeps them in its text), the latter
// also with hashes that all collide, so that every probe walks.
TEST(KeyIndex, RandomOperationsAgreeWithAMap) {
    enum TMode { mdHeld, mdCallers, mdColliding };
    for (const TMode Mode : {mdHeld, mdCallers, mdColliding}) {
        std::mt19937 R(94);
        TKeyIndex Index;
        std::map<String, size_t> Expected;
        std::vector<String> Keys; // the caller's keys, by position
        auto HashOf = [&](const String& Key) {
            return Mode == mdColliding ? uint64_t(7) : TKeyIndex::HashOf(Key);
        };
        auto HashAt = [&](size_t P) { return HashOf(Keys[P]); };
        auto Find = [&](const String& Key) -> std::optional<size_t> {
            if (Mode == mdHeld) return Index.Find(Key);
            return Index.Find(HashOf(Key), [&](size_t P) { return Keys[P] == Key; });
        };
        const int Ops = Mode == mdColliding ? 3000 : 30000;
        for (int Op = 0; Op < Ops; ++Op) {
            const unsigned Kind = R() % 100;
            const String Key = (R() % 2 ? u"k" : u"K") + IntToStr(int(R() % 2000)) + String(R() % 3, u'é');
            if (Kind < 60) {
                const size_t Position = Keys.size();
                Keys.push_back(Key);
                const bool New = Expected.emplace(Key, Position).second;
                const bool Added = Mode == mdHeld ? Index.Add(Key, Position)
                                                  : Index.Add(
                                                        HashOf(Key), Position,
                                                        [&](size_t P) { return Keys[P] == Key; }, HashAt);
                ASSERT_EQ(Added, New) << Mode << " " << Op;
            } else if (Kind < 97) {
                const auto It = Expected.find(Key);
                ASSERT_EQ(Find(Key), It == Expected.end() ? std::nullopt : std::optional<size_t>(It->second))
                    << Mode << " " << Op;
            } else if (Kind < 99) {
                const size_t Count = R() % 5000;
                if (Mode == mdHeld)
                    Index.Reserve(Count);
                else
                    Index.Reserve(Count, HashAt);
            } else {
                Index.Clear();
                Expected.clear();
            }
            ASSERT_EQ(Index.Count(), Expected.size()) << Mode << " " << Op;
        }
        for (const auto& [Key, Position] : Expected)
            ASSERT_EQ(Find(Key), Position) << Mode;
    }
}
