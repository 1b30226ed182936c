#include "platform/base/Idle.h"
#include "platform/base/Strings.h"
#include "platform/data/QueryCells.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The cells as the plain values they stand for: each cell a value object of its own.
struct TModel {
    std::vector<Variant> Values;
};

} // namespace

// Random cells of every kind, with texts of any length (some longer than a whole block of texts)
// and broken UTF-8, read back as the values they were given as, before and after the store is
// cleared and filled again.
TEST(QueryCells, HoldWhatTheyWereGivenOverRandomCells) {
    std::mt19937_64 Random(1215);
    const std::vector<std::string> Pieces = {
        "a",    "Z", "\xc3\xa4", "\xe2\x82\xac",      "\xf0\x9f\x98\x80", "\xff",
        "\xc3", " ", "",         std::string(1, '\0')};
    TQueryCells Cells;
    for (int Round = 0; Round < 2; ++Round) {
        TModel Model;
        Cells.Clear();
        const int Count = Round == 0 ? 700000 : 1000;
        for (int I = 0; I < Count; ++I) {
            switch (Random() % 5) {
            case 0:
                Cells.AddNull();
                Model.Values.push_back(Variant::Null());
                break;
            case 1: {
                const Int64 V = Int64(Random());
                Cells.AddInteger(V);
                Model.Values.emplace_back(V);
                break;
            }
            case 2: {
                const double V = double(Int64(Random() % 2000000) - 1000000) / 7.0;
                Cells.AddFloat(V);
                Model.Values.emplace_back(V);
                break;
            }
            case 3: {
                std::string Utf8;
                const size_t Length = Random() % 20000 == 0 ? 1200000 + Random() % 10 : Random() % 12;
                while (Utf8.size() < Length)
                    Utf8 += Pieces[Random() % Pieces.size()];
                Cells.AddUtf8(Utf8);
                Model.Values.emplace_back(Utf8ToString(Utf8));
                break;
            }
            default: {
                String Text;
                const size_t Length = Random() % 9;
                for (size_t K = 0; K < Length; ++K)
                    Text += char16_t(u'a' + Random() % 26);
                Cells.AddText(Text);
                Model.Values.emplace_back(Text);
            }
            }
        }
        ASSERT_EQ(Cells.Count(), Model.Values.size());
        for (size_t I = 0; I < Model.Values.size(); ++I)
            ASSERT_EQ(Cells.Value(I), Model.Values[I]) << "cell " << I;
    }
}

// A store's blocks wait for the next store when it is cleared, which then fills them without a
// trace of what they held; they go back once the program has gone idle.
TEST(QueryCells, BlocksGivenUpServeTheNextStoreUntilTheProgramGoesIdle) {
    RunIdleHandlers();
    ASSERT_EQ(TQueryCells::SpareBytes(), 0u);
    TQueryCells Cells;
    for (int I = 0; I < 600000; ++I)
        Cells.AddText(u"row " + IntToStr(I));
    Cells.Clear();
    const std::size_t Waiting = TQueryCells::SpareBytes();
    EXPECT_GE(Waiting, std::size_t(4) << 20); // cell and text blocks
    TQueryCells Next;
    Next.AddInteger(7);
    Next.AddText(u"x");
    EXPECT_EQ(TQueryCells::SpareBytes(), Waiting - (std::size_t(4) << 20));
    EXPECT_EQ(Next.Integer(0), 7);
    EXPECT_EQ(Next.Text(1), u"x");
    RunIdleHandlers();
    EXPECT_EQ(TQueryCells::SpareBytes(), 0u);
}
