#pragma once
// The rows a query read, held compactly: each cell a kind and eight bytes, texts in UTF-16 one
// after another. A query of a million rows is held in tens of MiB rather than a value object and
// a text of its own for every cell, and its memory comes in large blocks that are filled in
// order (one fault for each large page, no block grown and copied).

#include "platform/base/Types.h"
#include "platform/base/Variant.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Frees a block of a store's cells or texts.
struct TQueryCellsBlockFree {
    bool Spare = true; // a block of one large page, kept for the next store
    void operator()(void* Block) const;
};

class TQueryCells {
public:
    enum TKind : std::uint8_t { qcNull, qcInteger, qcFloat, qcText };

    TQueryCells() = default;
    TQueryCells(TQueryCells&&) noexcept = default;
    TQueryCells& operator=(TQueryCells&&) noexcept = default;

    void Clear();
    std::size_t Count() const { return FCount; }

    void AddNull() { Add(qcNull, 0); }
    void AddInteger(Int64 Value) { Add(qcInteger, std::uint64_t(Value)); }
    void AddFloat(double Value);
    // A text given in UTF-8, held decoded as the value object would hold it.
    void AddUtf8(std::string_view Utf8);
    void AddText(std::u16string_view Text);

    TKind Kind(std::size_t Cell) const { return TKind(Block(Cell).Kinds[Cell % CellsPerBlock]); }
    Int64 Integer(std::size_t Cell) const { return Int64(Block(Cell).Slots[Cell % CellsPerBlock]); }
    double Float(std::size_t Cell) const;
    std::u16string_view Text(std::size_t Cell) const;
    // The cell as a value: null, a large integer, a float or a string.
    Variant Value(std::size_t Cell) const;

    // The bytes of the blocks that stores gave up and that wait for the next store to fill: a
    // large query closed and run again (a filter applied, then cleared) writes over pages it had
    // rather than pages the system clears anew. At most 128 MiB wait, and none once the program
    // has gone idle.
    static std::size_t SpareBytes();

private:
    struct TCellBlock;
    using TBlockFree = TQueryCellsBlockFree;
    // Cells per block: the block's kinds and slots fill one large page.
    static constexpr std::size_t CellsPerBlock = (std::size_t(2) << 20) / (sizeof(std::uint64_t) + 1);
    struct TCellBlock {
        std::uint64_t Slots[CellsPerBlock];
        std::uint8_t Kinds[CellsPerBlock];
    };
    // Texts: each a 32-bit length in two units, then its units; a slot holds the text block in its
    // upper 24 bits and the offset in its lower 40.
    struct TTextBlock {
        std::unique_ptr<char16_t, TBlockFree> Units;
        std::size_t Capacity = 0, Used = 0;
    };
    const TCellBlock& Block(std::size_t Cell) const { return *FBlocks[Cell / CellsPerBlock]; }
    void Add(TKind Kind, std::uint64_t Slot);
    // Room for Units more units in a text block; answers the slot they start at.
    std::uint64_t TextRoom(std::size_t Units, char16_t*& At);
    std::vector<std::unique_ptr<TCellBlock, TBlockFree>> FBlocks;
    std::vector<TTextBlock> FTexts;
    std::size_t FCount = 0;
};
