#pragma once
// Memory pages: the heap a program's start fills, backed by large pages where the system hands
// them out on request, and a block readied for writing in one call rather than page by page.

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

// Makes the pages of Bytes from Begin (rounded out to whole pages) ready to be written, in one
// call: each page's first write would otherwise stop for a fault of its own, and a block about to
// be written whole (a picture drawn from scratch) pays that for every page. Nothing is written;
// the contents stay as they are. Answers false where the system cannot (an older kernel, a span
// that is not all writable memory), which changes nothing but the speed of the first writes.
bool PrepareForWriting(void* Begin, std::size_t Bytes);
