#include "platform/base/Pages.h"
#include "support/ProcessMemory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The kernel's large-page mode: "always", "madvise" or "never" ("" where it has none).
std::string LargePageMode() {
    std::ifstream In("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string Line;
    std::getline(In, Line);
    const auto Open = Line.find('['), Close = Line.find(']');
    return Open == std::string::npos || Close == std::string::npos ? std::string()
                                                                   : Line.substr(Open + 1, Close - Open - 1);
}

// The mappings of the process that were asked to be backed by large pages ("hg" among their
// flags, whatever the kernel's mode), as [low, high) address pairs.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> LargePageMappings() {
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> Found;
    std::ifstream In("/proc/self/smaps");
    std::string Line;
    std::uintptr_t Low = 0, High = 0;
    while (std::getline(In, Line)) {
        std::uintptr_t L = 0, H = 0;
        char Dash = 0;
        std::istringstream Head(Line);
        if (Head >> std::hex >> L >> Dash >> H && Dash == '-') {
            Low = L;
            High = H;
        } else if (Line.rfind("VmFlags:", 0) == 0 && (Line + " ").find(" hg ") != std::string::npos) {
            Found.emplace_back(Low, High);
        }
    }
    return Found;
}

// Runs Check in a child process of its own (the call changes how the process's allocator works)
// and answers its exit status.
template <class F> int InChild(F Check) {
    const pid_t Child = ForkAlone();
    if (Child == 0) _exit(Check());
    int Status = 0;
    waitpid(Child, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 100;
}

} // namespace

// Where the heap stands before the call: fresh, or with a large free block lower down (as a
// program that ran a while leaves it), which must not take the lead in front of the stretch.
class HeapBefore : public ::testing::TestWithParam<bool> {};

TEST_P(HeapBefore, TheHeapGoesOnInAStretchAskedForLargePagesAndHoldsWhatIsStored) {
    const std::string Mode = LargePageMode();
    const bool FreeBlockBelow = GetParam();
    const int Result = InChild([&] {
        if (FreeBlockBelow) {
            // Served from the heap, kept from the heap's free end by the block after it. (Set
            // by hand, the thresholds no longer move with the blocks freed: the free end is kept
            // as the call's own lift would keep it.)
            mallopt(M_MMAP_THRESHOLD, 32 << 20);
            mallopt(M_TRIM_THRESHOLD, 64 << 20);
            void* volatile Large = std::malloc(std::size_t(5) << 20);
            void* volatile After = std::malloc(100);
            std::free(Large);
            (void)After;
        }
        // The sanitizer's allocator keeps its blocks outside the heap: nothing is asked for.
        const bool Expected = !AddressSanitizerRuns() && !Mode.empty();
        const auto HeapEndBefore = reinterpret_cast<std::uintptr_t>(sbrk(0));
        if (BackStartHeapWithLargePages(std::size_t(8) << 20) != Expected) return 1;
        if (!Expected) return 0;
        // The stretch: a part of the heap, large pages asked for.
        const auto HeapEnd = reinterpret_cast<std::uintptr_t>(sbrk(0));
        std::uintptr_t Low = 0, High = 0;
        for (const auto& [L, H] : LargePageMappings())
            if (H <= HeapEnd && H - L >= (std::uintptr_t(2) << 20)) std::tie(Low, High) = std::tie(L, H);
        if (High == 0) return 3;
        // What the start stores next: small blocks, each written whole. Blocks freed before the
        // call are used first; then the heap goes on in the stretch.
        constexpr int Most = 400000;
        static unsigned char* Blocks[Most];
        int Count = 0;
        bool InStretch = false;
        while (!InStretch && Count < Most) {
            unsigned char* B = static_cast<unsigned char*>(std::malloc(100 + Count % 50));
            std::memset(B, Count & 0xFF, 100);
            Blocks[Count++] = B;
            const auto At = reinterpret_cast<std::uintptr_t>(B);
            InStretch = At >= Low && At < High;
            // The heap's new part in front of the stretch stays untouched: no block is stored
            // there (in small pages) before the stretch is reached.
            if (At >= HeapEndBefore && At < Low) return 6;
        }
        if (!InStretch) return 4;
        for (int I = 0; I < Count; ++I)
            if (Blocks[I][0] != (I & 0xFF) || Blocks[I][99] != (I & 0xFF)) return 2;
        // Once only.
        if (BackStartHeapWithLargePages(std::size_t(8) << 20)) return 5;
        for (int I = 0; I < Count; ++I)
            std::free(Blocks[I]);
        return 0;
    });
    EXPECT_EQ(Result, 0) << "large-page mode: " << Mode;
}

INSTANTIATE_TEST_SUITE_P(Pages, HeapBefore, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "WithAFreeBlockBelow" : "Fresh"; });

TEST(Pages, AStretchTooLargeToComeFromTheHeapIsNotAskedFor) {
    EXPECT_EQ(InChild([] {
                  if (BackStartHeapWithLargePages(std::size_t(64) << 20)) return 1;
                  void* Block = std::malloc(1000);
                  const int Result = Block ? 0 : 2;
                  std::free(Block);
                  return Result;
              }),
              0);
}

namespace {

// How many of the Count pages from Begin are in memory.
int PagesIn(const void* Begin, int Count) {
    std::vector<unsigned char> In(std::size_t(Count), 0);
    if (mincore(const_cast<void*>(Begin), std::size_t(Count) * 4096, In.data()) != 0) return -1;
    int N = 0;
    for (unsigned char B : In)
        N += B & 1;
    return N;
}

} // namespace

TEST(Pages, ABlockReadiedForWritingIsInMemoryWithWhatItHeld) {
    ASSERT_EQ(sysconf(_SC_PAGESIZE), 4096);
    // Private memory and shared memory (as the toolkit's shown picture lies in).
    for (const int Flags : {MAP_PRIVATE | MAP_ANONYMOUS, MAP_SHARED | MAP_ANONYMOUS}) {
        char* Block = static_cast<char*>(mmap(nullptr, 64 * 4096, PROT_READ | PROT_WRITE, Flags, -1, 0));
        ASSERT_NE(Block, MAP_FAILED);
        std::memcpy(Block + 4096, "kept", 5);
        EXPECT_EQ(PagesIn(Block, 64), 1);
        // A span that starts and ends inside pages: those pages are readied whole.
        if (PrepareForWriting(Block + 100, 40 * 4096)) {
            EXPECT_EQ(PagesIn(Block, 41), 41);
            EXPECT_EQ(PagesIn(Block + 41 * 4096, 23), 0);
        }
        EXPECT_STREQ(Block + 4096, "kept");
        Block[40 * 4096 + 5] = 'x'; // writable as before
        munmap(Block, 64 * 4096);
    }
}

TEST(Pages, WhatCannotBeReadiedIsRefusedAndLeftAsItWas) {
    EXPECT_FALSE(PrepareForWriting(nullptr, 4096));
    char* Block = static_cast<char*>(mmap(nullptr, 4 * 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(Block, MAP_FAILED);
    EXPECT_FALSE(PrepareForWriting(Block, 4 * 4096)); // not writable
    EXPECT_FALSE(PrepareForWriting(Block, 0));
    EXPECT_EQ(Block[0], 0);
    munmap(Block, 4 * 4096);
}
