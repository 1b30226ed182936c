#include "platform/base/Pages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

// The C library's allocator only: a sanitizer's allocator keeps its blocks elsewhere.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define MORVANE_C_LIBRARY_HEAP 1
#include <malloc.h>
namespace {
// The largest block whose freeing lifts the size the allocator serves from the heap.
constexpr std::size_t MostLifted = (std::size_t(4) << 20) * sizeof(long);
} // namespace
#endif

#if defined(MORVANE_C_LIBRARY_HEAP) && defined(MADV_HUGEPAGE)
#define MORVANE_HEAP_IN_LARGE_PAGES 1
namespace {

constexpr std::uintptr_t LargePage = std::uintptr_t(2) << 20;

// The block in front of the stretch, kept so that the stretch is where the heap goes on.
// (volatile: nothing reads it, and a block that is never read may otherwise not be asked for at
// all, leaving the heap to go on in small pages up to the stretch.)
void* volatile Lead = nullptr;

} // namespace
#endif

bool BackStartHeapWithLargePages(std::size_t Bytes) {
#if defined(MORVANE_HEAP_IN_LARGE_PAGES)
    static std::atomic<bool> Done{false};
    if (Bytes == 0 || Bytes + 2 * LargePage > MostLifted || Done.exchange(true)) return false;
    // So that the next block grows the heap in one step.
    if (!LiftHeapThresholds(Bytes + 2 * LargePage)) return false;
    // The heap grows by the block (nothing is written inside it), and the large pages are asked
    // for on the whole large pages it spans before anything is stored there.
    char* const Block = static_cast<char*>(std::malloc(Bytes + LargePage));
    if (!Block) return false;
    const std::uintptr_t At = reinterpret_cast<std::uintptr_t>(Block);
    // Where the allocator still maps a block of its own, the heap is not where it grows.
    if (At + Bytes > reinterpret_cast<std::uintptr_t>(sbrk(0))) {
        std::free(Block);
        return false;
    }
    const std::uintptr_t Start = (At + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t End = (At + Bytes + LargePage) & ~(LargePage - 1);
    const bool Asked =
        End > Start && madvise(reinterpret_cast<void*>(Start), End - Start, MADV_HUGEPAGE) == 0;
    // The block's front up to the boundary stays taken as a lead, so that the next allocation
    // starts there, on the first large page, rather than on small pages in front of it; the rest
    // is the heap's free end again. Shrunk in place: a lead asked for anew after a free could be
    // served from a free block elsewhere in the heap and leave the front free. A block of N bytes
    // spans N and its size field, rounded up to 16 bytes (At and Start are both so aligned): the
    // lead then ends where the next block's memory begins at Start. The lead's own pages are
    // never written but for its header.
    if (Asked && Start - At > 64)
        Lead = std::realloc(Block, Start - At - sizeof(std::size_t));
    else
        std::free(Block);
    return Asked;
#else
    (void)Bytes;
    return false;
#endif
}

bool LiftHeapThresholds(std::size_t Bytes) {
#if defined(MORVANE_C_LIBRARY_HEAP)
    // A mapping's own header and page rounding stay inside the limit.
    Bytes = std::min(Bytes, MostLifted - 2 * std::size_t(sysconf(_SC_PAGESIZE)));
    // A block this large comes from a mapping of its own (unless the allocator serves it from the
    // heap already); freeing it lifts the size up to which the allocator serves blocks from the
    // heap to the block's size, and what it keeps free at the top to twice that. (volatile: a
    // block freed unused may otherwise never be asked for.)
    void* volatile Lift = std::malloc(Bytes);
    if (!Lift) return false;
    std::free(Lift);
    return true;
#else
    (void)Bytes;
    return false;
#endif
}

void GiveBackFreeHeap() {
#if defined(MORVANE_C_LIBRARY_HEAP)
    malloc_trim(0);
#endif
}

bool PrepareForWriting(void* Begin, std::size_t Bytes) {
#if defined(MADV_POPULATE_WRITE)
    if (!Begin || Bytes == 0) return false;
    const auto Page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto At = reinterpret_cast<std::uintptr_t>(Begin);
    const std::uintptr_t Low = At & ~(Page - 1);
    return madvise(reinterpret_cast<void*>(Low), At + Bytes - Low, MADV_POPULATE_WRITE) == 0;
#else
    (void)Begin;
    (void)Bytes;
    return false;
#endif
}

void* AllocateLargePageBlock(std::size_t Bytes) {
    const std::size_t Rounded =
        (std::max<std::size_t>(Bytes, 1) + LargePageBlockSize - 1) & ~(LargePageBlockSize - 1);
    void* Block = std::aligned_alloc(LargePageBlockSize, Rounded);
#if defined(MADV_HUGEPAGE)
    // Asked before anything is written there; a system without large pages keeps small ones.
    if (Block) madvise(Block, Rounded, MADV_HUGEPAGE);
#endif
    return Block;
}

void FreeLargePageBlock(void* Block) {
    std::free(Block);
}
