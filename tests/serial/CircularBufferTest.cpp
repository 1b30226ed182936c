// The byte ring: wrapping, refusals that leave it unchanged, direct writes into its free area, and
// random operations against a plain queue.

#include "serial/SerCircularBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>

namespace {

std::string ReadAll(TSerCircularBuffer& B) {
    std::string S(static_cast<std::size_t>(B.BufUsed()), '\0');
    if (!S.empty()) {
        EXPECT_TRUE(B.Read(S.data(), static_cast<int>(S.size())));
    }
    return S;
}

struct TState {
    int Used, Free, LinearUsed, LinearFree;
    bool Full;
};

void ExpectState(const TSerCircularBuffer& B, const TState& S) {
    EXPECT_EQ(B.BufUsed(), S.Used);
    EXPECT_EQ(B.BufFree(), S.Free);
    EXPECT_EQ(B.BufLinearUsed(), S.LinearUsed);
    EXPECT_EQ(B.BufLinearFree(), S.LinearFree);
    EXPECT_EQ(B.Full(), S.Full);
}

} // namespace

TEST(CircularBuffer, FillsToItsSizeAndRefusesOneMore) {
    TSerCircularBuffer B(8);
    ExpectState(B, {0, 8, 0, 8, false});
    ASSERT_TRUE(B.Write("01234567", 8));
    ExpectState(B, {8, 0, 8, 0, true});
    EXPECT_FALSE(B.Write("x", 1));
    EXPECT_EQ(ReadAll(B), "01234567");
    ExpectState(B, {0, 8, 0, 8, false}); // empty at the end: all of it is free in one piece
}

TEST(CircularBuffer, WrappedDataComesBackInWriteOrder) {
    TSerCircularBuffer B(8);
    char Four[4];
    ASSERT_TRUE(B.Write("abcdef", 6));
    ASSERT_TRUE(B.Read(Four, 4));
    EXPECT_EQ(std::string(Four, 4), "abcd");
    ASSERT_TRUE(B.Write("ghijk", 5));
    ExpectState(B, {7, 1, 4, 1, false});
    Byte C = 0;
    EXPECT_TRUE(B.PeekChar(5, C));
    EXPECT_EQ(C, 'i'); // past the wrap
    char Seven[7];
    ASSERT_TRUE(B.Peek(Seven, 7));
    EXPECT_EQ(std::string(Seven, 7), "efghijk");
    EXPECT_EQ(ReadAll(B), "efghijk");
}

TEST(CircularBuffer, RefusalsChangeNothing) {
    TSerCircularBuffer B(8);
    ASSERT_TRUE(B.Write("abc", 3));
    char Buf[16] = {};
    struct TCase {
        const char* What;
        bool Result;
    } Cases[] = {
        {"write 0", B.Write("x", 0)}, {"write -1", B.Write("x", -1)}, {"write 6", B.Write(Buf, 6)},
        {"peek 0", B.Peek(Buf, 0)},   {"peek -3", B.Peek(Buf, -3)},   {"peek 4", B.Peek(Buf, 4)},
        {"read 4", B.Read(Buf, 4)},   {"read -1", B.Read(Buf, -1)},   {"remove 4", B.Remove(4)},
        {"remove -1", B.Remove(-1)},  {"poke 0", B.LinearPoke(0)},    {"poke -2", B.LinearPoke(-2)},
        {"poke 6", B.LinearPoke(6)},
    };
    for (const TCase& C : Cases)
        EXPECT_FALSE(C.Result) << C.What;
    EXPECT_TRUE(B.Remove(0));
    Byte Value = 0xFF;
    for (int Index : {0, -1, 4}) {
        EXPECT_FALSE(B.PeekChar(Index, Value)) << Index;
        EXPECT_EQ(Value, 0) << Index;
    }
    EXPECT_EQ(ReadAll(B), "abc");
}

TEST(CircularBuffer, DirectWritesIntoTheFreeAreaAreKept) {
    TSerCircularBuffer B(8);
    ASSERT_TRUE(B.Write("abcdef", 6));
    ASSERT_TRUE(B.Remove(5));
    ASSERT_EQ(B.BufLinearFree(), 2); // up to the end of the storage
    std::memcpy(B.EndPtr(), "gh", 2);
    ASSERT_TRUE(B.LinearPoke(2));
    ASSERT_EQ(B.BufLinearFree(), 5);         // the rest lies before the oldest byte
    ASSERT_EQ(B.EndPtr(), *B.StartBufPtr()); // at the start of the storage
    std::memcpy(B.EndPtr(), "ijklm", 5);
    ASSERT_TRUE(B.LinearPoke(5));
    EXPECT_TRUE(B.Full());
    EXPECT_EQ(ReadAll(B), "fghijklm");
}

// Random writes, direct writes, peeks, reads, removals and clearings against a plain queue of
// bytes, on rings of several sizes: every answer, every refusal and the whole state after each.
TEST(CircularBuffer, RandomOperationsAgreeWithAPlainQueue) {
    for (unsigned Seed = 1; Seed <= 60; ++Seed) {
        std::mt19937 Random(Seed);
        auto Pick = [&](int N) { return int(Random() % unsigned(N)); };
        const int Size = 1 + Pick(40);
        TSerCircularBuffer B(Size);
        std::deque<Byte> Model;
        Byte Next = 0;
        for (int Step = 0; Step < 400; ++Step) {
            const std::string At = "seed " + std::to_string(Seed) + ", size " + std::to_string(Size) +
                                   ", step " + std::to_string(Step);
            const int Len = Pick(Size + 3) - 1;
            const bool Fits = Len >= 1 && Len <= Size - int(Model.size());
            const bool Held = Len >= 1 && Len <= int(Model.size());
            std::string Got(size_t(std::max(Len, 0)), '\0'), Expected(Got.size(), '\0');
            for (int I = 0; Held && I < Len; ++I)
                Expected[size_t(I)] = char(Model[size_t(I)]);
            switch (Pick(7)) {
            case 0: {
                std::string Bytes;
                for (int I = 0; I < Len; ++I)
                    Bytes += char(Next++);
                ASSERT_EQ(B.Write(Bytes.data(), Len), Fits) << At;
                if (Fits) Model.insert(Model.end(), Bytes.begin(), Bytes.end());
                break;
            }
            case 1: {
                // Straight into the free area, as far as it runs without wrapping.
                const int Linear = B.BufLinearFree();
                const bool Poked = Len >= 1 && Len <= Linear;
                for (int I = 0; Poked && I < Len; ++I)
                    B.EndPtr()[I] = Byte(Next + I);
                ASSERT_EQ(B.LinearPoke(Len), Poked) << At;
                for (int I = 0; Poked && I < Len; ++I)
                    Model.push_back(Byte(Next++));
                break;
            }
            case 2:
                ASSERT_EQ(B.Peek(Got.data(), Len), Held) << At;
                if (Held) {
                    ASSERT_EQ(Got, Expected) << At;
                }
                break;
            case 3:
                ASSERT_EQ(B.Read(Got.data(), Len), Held) << At;
                if (Held) {
                    ASSERT_EQ(Got, Expected) << At;
                    Model.erase(Model.begin(), Model.begin() + Len);
                }
                break;
            case 4: {
                const bool Removes = Len >= 0 && Len <= int(Model.size());
                ASSERT_EQ(B.Remove(Len), Removes) << At;
                if (Removes) Model.erase(Model.begin(), Model.begin() + Len);
                break;
            }
            case 5: {
                Byte Value = 1;
                const int Index = Pick(int(Model.size()) + 3) - 1;
                const bool There = Index >= 1 && Index <= int(Model.size());
                ASSERT_EQ(B.PeekChar(Index, Value), There) << At;
                ASSERT_EQ(Value, There ? Model[size_t(Index - 1)] : 0) << At;
                break;
            }
            default:
                if (Pick(8) == 0) {
                    B.Clear();
                    Model.clear();
                }
                break;
            }
            const int Used = int(Model.size());
            ASSERT_EQ(B.BufUsed(), Used) << At;
            ASSERT_EQ(B.BufFree(), Size - Used) << At;
            ASSERT_EQ(B.Full(), Used == Size) << At;
            // The oldest bytes lie from StartPtr; the linear parts together are the whole.
            ASSERT_LE(B.BufLinearUsed(), Used) << At;
            ASSERT_EQ(B.BufLinearUsed() == Used, B.StartPtr() + Used <= *B.StartBufPtr() + Size) << At;
            for (int I = 0; I < B.BufLinearUsed(); ++I)
                ASSERT_EQ(B.StartPtr()[I], Model[size_t(I)]) << At;
            ASSERT_LE(B.BufLinearFree(), Size - Used) << At;
            ASSERT_TRUE(B.BufLinearFree() == Size - Used ||
                        B.EndPtr() + B.BufLinearFree() == *B.StartBufPtr() + Size)
                << At;
        }
    }
}
