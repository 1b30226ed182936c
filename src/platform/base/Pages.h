#pragma once
// Memory pages: the heap a program's start fills, backed by large pages where the system hands
// them out on request, and a block readied for writing in one call rather than page by page.
// This unit is the one place that changes how the C library's allocator works: what asks for
// another behaviour of the heap asks here, and nothing sets the allocator's parameters for good
// (a parameter set once turns the allocator's own adjustment of its thresholds off for the rest
// of the process, and large blocks then come from the system and go back to it every time).

#include <cstddef>

// Makes the next Bytes of the heap (from a large-page boundary on) one stretch of large pages
// where the system offers them for the asking, before anything is stored there. A program's
// start fills some MiB of new heap, and each small page costs a fault of its own when first
// written (on a virtual machine a fault costs many microseconds); a large page is one fault for
// 512 small ones. Call it first thing in main, once; later calls do nothing. Where the system
// has no large pages (or under a sanitizer's allocator), the stretch keeps small pages. Either way
// allocations up to Bytes plus two large pages come from the heap from then on, as after the
// program had freed one block of that size; up to large-page size of address space (never
// touched) stays reserved in front of the stretch. Answers whether the stretch was asked for.
bool BackStartHeapWithLargePages(std::size_t Bytes);

// Has the C library's allocator serve blocks up to Bytes (at most its own limit for this, 32 MiB
// on a 64-bit system) from the heap, and keep up to twice that free at the heap's top, as it does
// by itself once it has given back a block that large: a spell of large blocks taken and freed
// again and again (a print job's page buffers) reuses the heap rather than taking pages from the
// system and giving them back each time. The allocator goes on adjusting both by itself; nothing
// is fixed. Does nothing where they are that high already. Answers whether the block was had.
bool LiftHeapThresholds(std::size_t Bytes);

// Gives what is free in the heap back to the system: the end of such a spell.
void GiveBackFreeHeap();

// Makes the pages of Bytes from Begin (rounded out to whole pages) ready to be written, in one
// call: each page's first write would otherwise stop for a fault of its own, and a block about to
// be written whole (a picture drawn from scratch) pays that for every page. Nothing is written;
// the contents stay as they are. Answers false where the system cannot (an older kernel, a span
// that is not all writable memory), which changes nothing but the speed of the first writes.
bool PrepareForWriting(void* Begin, std::size_t Bytes);

// A block of Bytes (rounded up to whole large pages) on large pages where the system hands them
// out on request: a store that fills many MiB at once (a query's rows) then pays one fault for
// each large page instead of one for each small one. Null when the memory cannot be had. Freed
// with FreeLargePageBlock.
void* AllocateLargePageBlock(std::size_t Bytes);
void FreeLargePageBlock(void* Block);
// The size of the blocks AllocateLargePageBlock rounds to.
constexpr std::size_t LargePageBlockSize = std::size_t(2) << 20;
