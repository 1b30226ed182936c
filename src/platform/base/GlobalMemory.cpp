#include "platform/base/GlobalMemory.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct TBlock {
    std::unique_ptr<unsigned char[]> Data;
    std::size_t Size = 0;
    int Locks = 0;
};

// Handles are numbers of our own, never addresses: a stale or made-up handle finds no block
// instead of reaching memory that is gone.
struct TTable {
    std::mutex Lock;
    std::unordered_map<std::uintptr_t, TBlock> Blocks;
    std::uintptr_t Next = 0x1000;
};

TTable& Table() {
    static TTable* T = new TTable; // outlives every static that frees blocks at exit
    return *T;
}

std::uintptr_t Key(HGLOBAL Mem) {
    return reinterpret_cast<std::uintptr_t>(Mem);
}

} // namespace

extern "C" {

HGLOBAL GlobalAlloc(unsigned Flags, std::size_t Bytes) {
    TBlock Block;
    // A block of no bytes still has an address to lock.
    Block.Data.reset(new (std::nothrow) unsigned char[Bytes ? Bytes : 1]);
    if (!Block.Data) return nullptr;
    Block.Size = Bytes;
    if (Flags & GMEM_ZEROINIT)
        for (std::size_t I = 0; I < Bytes; ++I)
            Block.Data[I] = 0;
    TTable& T = Table();
    std::lock_guard<std::mutex> Guard(T.Lock);
    const std::uintptr_t Handle = T.Next;
    T.Next += 8;
    T.Blocks.emplace(Handle, std::move(Block));
    return reinterpret_cast<HGLOBAL>(Handle);
}

void* GlobalLock(HGLOBAL Mem) {
    TTable& T = Table();
    std::lock_guard<std::mutex> Guard(T.Lock);
    auto It = T.Blocks.find(Key(Mem));
    if (It == T.Blocks.end()) return nullptr;
    ++It->second.Locks;
    return It->second.Data.get();
}

int GlobalUnlock(HGLOBAL Mem) {
    TTable& T = Table();
    std::lock_guard<std::mutex> Guard(T.Lock);
    auto It = T.Blocks.find(Key(Mem));
    if (It == T.Blocks.end() || It->second.Locks == 0) return 0;
    return --It->second.Locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL Mem) {
    TTable& T = Table();
    std::lock_guard<std::mutex> Guard(T.Lock);
    return T.Blocks.erase(Key(Mem)) ? nullptr : Mem;
}

std::size_t GlobalSize(HGLOBAL Mem) {
    TTable& T = Table();
    std::lock_guard<std::mutex> Guard(T.Lock);
    auto It = T.Blocks.find(Key(Mem));
    return It == T.Blocks.end() ? 0 : It->second.Size;
}

} // extern "C"
