#pragma once
// Global memory blocks: memory handed across a library boundary by handle. A handle names a
// block until it is freed; locking gives the block's address. The calls have C linkage and
// every program exports them, so that a library loaded at run time (a text converter) locks and
// reads the blocks its host hands it with the same calls.

#include <cstddef>

using HGLOBAL = void*;

constexpr unsigned GMEM_FIXED = 0x0000;
constexpr unsigned GMEM_MOVEABLE = 0x0002;
constexpr unsigned GMEM_ZEROINIT = 0x0040;
constexpr unsigned GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

extern "C" {
// A new block of Bytes bytes (zero-filled with GMEM_ZEROINIT); null when there is no memory.
HGLOBAL GlobalAlloc(unsigned Flags, std::size_t Bytes);
// The block's address, and one more lock on it; null for a handle that names no block.
void* GlobalLock(HGLOBAL Mem);
// One lock less; nonzero while the block stays locked.
int GlobalUnlock(HGLOBAL Mem);
// Frees the block: null on success, the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL Mem);
// The block's size in bytes; 0 for a handle that names no block.
std::size_t GlobalSize(HGLOBAL Mem);
}
