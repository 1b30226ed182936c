/*
 * Holds query cells compactly. Each cell is an eight-byte slot plus a kind byte, appended in order
 * into blocks of one large page. Texts are stored as a 32-bit length in two UTF-16 units followed
 * by their units, packed into text blocks. A text cell's slot records which text block the text is
 * in and where it starts. Blocks that a store frees go onto a shared spare list under SpareLock,
 * where TakeBlock can reuse them. On the main thread, an idle handler frees whatever is still
 * waiting on that list. AddText and AddUtf8 first reserve room with TextRoom, then write the text,
 * then advance Used, and only then call Add.
 */
#include "platform/data/QueryCells.h"

#include "platform/base/Idle.h"
#include "platform/base/Pages.h"
#include "platform/base/Threads.h"
#include "platform/base/Utf8Private.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <new>

namespace {

// A text slot packs the text block index into bits 40 and up and the unit offset into the low 40
// bits. For example, block 2 at offset 100 gives (2 << 40) | 100.
constexpr int OffsetBits = 40;
constexpr std::uint64_t OffsetMask = (std::uint64_t(1) << OffsetBits) - 1;
// A text block holds this many units unless one text needs more.
constexpr std::size_t TextBlockUnits = LargePageBlockSize / sizeof(char16_t);

// Once this many blocks are waiting, any further freed block goes straight back to the system.
constexpr std::size_t SpareLimit = 64; // blocks

std::mutex SpareLock;
// Under SpareLock; what still waits at the program's end is freed then.
struct TSpares : std::vector<void*> {
    ~TSpares() {
        for (void* Block : *this)
            FreeLargePageBlock(Block);
    }
} Spares;

void ReleaseSpares() {
    std::vector<void*> Given;
    {
        std::lock_guard<std::mutex> Lock(SpareLock);
        // The list is emptied under the lock, but its blocks are freed outside it. This keeps
        // other threads from waiting while blocks are freed.
        Given.swap(static_cast<std::vector<void*>&>(Spares));
    }
    for (void* Block : Given)
        FreeLargePageBlock(Block);
}

// A block of one large page, one waiting if there is one.
void* TakeBlock() {
    {
        std::lock_guard<std::mutex> Lock(SpareLock);
        if (!Spares.empty()) {
            void* Block = Spares.back();
            Spares.pop_back();
            return Block;
        }
    }
    return AllocateLargePageBlock(LargePageBlockSize);
}

} // namespace

void TQueryCellsBlockFree::operator()(void* Block) const {
    // Only one-page blocks are kept as spares. A larger text block is freed at once.
    if (Spare) {
        std::unique_lock<std::mutex> Lock(SpareLock);
        if (Spares.size() < SpareLimit) {
            Spares.push_back(Block);
            Lock.unlock();
            // What waits goes back to the system between two user actions.
            if (GetCurrentThreadId() == MainThreadID()) {
                // Being a static local, the handler is registered only once, the first time the
                // main thread keeps a spare block.
                static const TIdleHandlerId Hook = AddIdleHandler(&ReleaseSpares);
                (void)Hook;
            }
            return;
        }
    }
    FreeLargePageBlock(Block);
}

std::size_t TQueryCells::SpareBytes() {
    std::lock_guard<std::mutex> Lock(SpareLock);
    return Spares.size() * LargePageBlockSize;
}

void TQueryCells::Clear() {
    FBlocks.clear();
    FTexts.clear();
    FCount = 0;
}

void TQueryCells::Add(TKind Kind, std::uint64_t Slot) {
    const std::size_t At = FCount % CellsPerBlock;
    // At == 0 marks the first cell of a new block. After Clear, FBlocks is empty, so cell 0 takes
    // a new block again.
    if (At == 0 && FCount / CellsPerBlock == FBlocks.size()) {
        static_assert(sizeof(TCellBlock) <= LargePageBlockSize);
        void* Memory = TakeBlock();
        if (!Memory) throw std::bad_alloc();
        FBlocks.emplace_back(static_cast<TCellBlock*>(Memory));
    }
    TCellBlock& B = *FBlocks[FCount / CellsPerBlock];
    B.Slots[At] = Slot;
    B.Kinds[At] = Kind;
    ++FCount;
}

void TQueryCells::AddFloat(double Value) {
    Add(qcFloat, std::bit_cast<std::uint64_t>(Value));
}

double TQueryCells::Float(std::size_t Cell) const {
    return std::bit_cast<double>(Block(Cell).Slots[Cell % CellsPerBlock]);
}

std::uint64_t TQueryCells::TextRoom(std::size_t Units, char16_t*& At) {
    // The two extra units hold the length, low half first.
    const std::size_t Needed = Units + 2;
    if (FTexts.empty() || FTexts.back().Capacity - FTexts.back().Used < Needed) {
        TTextBlock T;
        T.Capacity = std::max(TextBlockUnits, Needed);
        const bool OnePage = T.Capacity == TextBlockUnits;
        // Only a block of exactly one page comes from TakeBlock. Only such a block is marked to
        // return there when freed.
        void* Memory = OnePage ? TakeBlock() : AllocateLargePageBlock(T.Capacity * sizeof(char16_t));
        if (!Memory) throw std::bad_alloc();
        T.Units = std::unique_ptr<char16_t, TBlockFree>(static_cast<char16_t*>(Memory), TBlockFree{OnePage});
        FTexts.push_back(std::move(T));
    }
    TTextBlock& T = FTexts.back();
    At = T.Units.get() + T.Used;
    return (std::uint64_t(FTexts.size() - 1) << OffsetBits) | std::uint64_t(T.Used);
}

void TQueryCells::AddUtf8(std::string_view Utf8) {
    // Room for one unit per byte, the most UTF-8 can give; the block keeps what was written.
    char16_t* At;
    const std::uint64_t Slot = TextRoom(Utf8.size(), At);
    Char* Dst = At + 2;
    const auto* P = reinterpret_cast<const unsigned char*>(Utf8.data());
    const auto* End = P + Utf8.size();
    // A position short of End is treated as a byte that could not be decoded. It is skipped and
    // replaced.
    while ((P = Utf8Detail::DecodeRun(P, End, Dst)) < End) {
        *Dst++ = 0xFFFD; // one replacement character per refused byte, as a text decoded elsewhere
        ++P;
    }
    const auto Length = std::uint32_t(Dst - (At + 2));
    At[0] = char16_t(Length & 0xFFFF);
    At[1] = char16_t(Length >> 16);
    // TextRoom reserved Utf8.size() + 2 units, but Used grows only by what was actually written.
    FTexts.back().Used += Length + 2;
    Add(qcText, Slot);
}

void TQueryCells::AddText(std::u16string_view Text) {
    char16_t* At;
    const std::uint64_t Slot = TextRoom(Text.size(), At);
    const auto Length = std::uint32_t(Text.size());
    At[0] = char16_t(Length & 0xFFFF);
    At[1] = char16_t(Length >> 16);
    std::copy(Text.begin(), Text.end(), At + 2);
    FTexts.back().Used += Length + 2;
    Add(qcText, Slot);
}

std::u16string_view TQueryCells::Text(std::size_t Cell) const {
    const std::uint64_t Slot = Block(Cell).Slots[Cell % CellsPerBlock];
    // The upper bits of the slot select the text block, and the masked low bits give the offset of
    // its length units.
    const char16_t* At = FTexts[Slot >> OffsetBits].Units.get() + (Slot & OffsetMask);
    const std::uint32_t Length = std::uint32_t(At[0]) | (std::uint32_t(At[1]) << 16);
    return std::u16string_view(At + 2, Length);
}

Variant TQueryCells::Value(std::size_t Cell) const {
    switch (Kind(Cell)) {
    case qcInteger:
        return Variant(Integer(Cell));
    case qcFloat:
        return Variant(Float(Cell));
    case qcText:
        return Variant(String(Text(Cell)));
    default:
        return Variant::Null();
    }
}
