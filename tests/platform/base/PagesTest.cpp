#include "platform/base/Pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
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

// The "THPeligible" figure of the mapping that holds Address, -1 when none says.
int LargePagesEligible(const void* Address) {
    const auto A = reinterpret_cast<std::uintptr_t>(Address);
    std::ifstream In("/proc/self/smaps");
    std::string Line;
    bool Inside = false;
    while (std::getline(In, Line)) {
        std::uintptr_t Low = 0, High = 0;
        char Dash = 0;
        std::istringstream Head(Line);
        if (Head >> std::hex >> Low >> Dash >> High && Dash == '-') {
            Inside = A >= Low && A < High;
            continue;
        }
        if (Inside && Line.rfind("THPeligible:", 0) == 0) return std::atoi(Line.c_str() + 12);
    }
    return -1;
}

// Runs Check in a child process of its own (the call changes how the process's allocator works)
// and answers its exit status.
template <class F> int InChild(F Check) {
    const pid_t Child = fork();
    if (Child == 0) _exit(Check());
    int Status = 0;
    waitpid(Child, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 100;
}

} // namespace

TEST(Pages, TheNextBlocksLieInOneStretchAskedForLargePagesAndHoldWhatIsStored) {
    const std::string Mode = LargePageMode();
    const int Result = InChild([&] {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's allocator keeps its blocks outside the heap: nothing is asked for.
        const bool Expected = false;
#else
        const bool Expected = !Mode.empty();
#endif
        if (BackStartHeapWithLargePages(std::size_t(8) << 20) != Expected) return 1;
        if (!Expected) return 0;
        // What the start stores next: many small blocks, each written whole and read back.
        constexpr int Count = 20000;
        static unsigned char* Blocks[Count];
        for (int I = 0; I < Count; ++I) {
            Blocks[I] = static_cast<unsigned char*>(std::malloc(100 + I % 50));
            std::memset(Blocks[I], I & 0xFF, 100);
        }
        for (int I = 0; I < Count; ++I)
            if (Blocks[I][0] != (I & 0xFF) || Blocks[I][99] != (I & 0xFF)) return 2;
        // Once the blocks freed before are used up, the heap goes on in the stretch, which the
        // kernel serves with large pages unless told never to.
        if (LargePagesEligible(Blocks[Count - 1]) != (Mode == "never" ? 0 : 1)) return 3;
        // Once only.
        if (BackStartHeapWithLargePages(std::size_t(8) << 20)) return 5;
        for (unsigned char* B : Blocks)
            std::free(B);
        return 0;
    });
    EXPECT_EQ(Result, 0) << "large-page mode: " << Mode;
}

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
