#pragma once
// Every shown row of a tree in display order (its node and top), with a table from pixel bands
// to rows, so that the row at a position is found in a step or two instead of a walk. The worker
// thread fills it beside the position cache; the GUI thread reads it only while the tree uses
// the cache.

#include "tree/LeanTreeTypes.h"

#include <algorithm>
#include <cstddef>
#include <vector>

class TLeanRowIndex {
public:
    std::size_t Size() const { return FTops.size(); }
    PLeanNode Node(std::size_t Row) const { return FNodes[Row]; }
    Cardinal Top(std::size_t Row) const { return FTops[Row]; }
    Cardinal Bottom() const { return FBottom; }

    // Keeps the first Rows rows; the band table is rebuilt by Finish.
    void Truncate(std::size_t Rows) {
        FTops.resize(std::min(Rows, FTops.size()));
        FNodes.resize(FTops.size());
        FBands.clear();
        FBottom = 0;
    }
    void Reserve(std::size_t Rows) {
        FTops.reserve(Rows);
        FNodes.reserve(Rows);
    }
    void Append(PLeanNode Node, Cardinal Top) {
        FTops.push_back(Top);
        FNodes.push_back(Node);
    }
    // Closes the rows at the total height and builds the bands: about one band per row, each
    // holding the row that covers the band's first pixel.
    void Finish(Cardinal Bottom) {
        FBottom = Bottom;
        FBands.clear();
        if (FTops.empty() || Bottom == 0) return;
        const Cardinal Average = std::max<Cardinal>(1, Bottom / static_cast<Cardinal>(FTops.size()));
        FShift = 0;
        while ((Cardinal(2) << FShift) <= Average)
            ++FShift;
        const std::size_t Count = ((static_cast<std::size_t>(Bottom) - 1) >> FShift) + 2;
        FBands.resize(Count);
        std::size_t Row = 0;
        for (std::size_t Band = 0; Band < Count; ++Band) {
            const std::size_t Pixel = Band << FShift;
            while (Row + 1 < FTops.size() && FTops[Row + 1] <= Pixel)
                ++Row;
            FBands[Band] = static_cast<Cardinal>(Row);
        }
    }
    void Release() { *this = TLeanRowIndex(); }

    // The row whose pixels hold Position (rows of no height hold none), or -1 below the last.
    std::ptrdiff_t RowAt(Cardinal Position) const {
        if (Position >= FBottom) return -1; // also when there are no bands
        const std::size_t Band = Position >> FShift;
        // The answer lies between the rows at this band's first pixel and the next band's:
        // mostly one or two rows, stepped through; a long run (tiny rows) is searched.
        std::size_t Row = FBands[Band];
        const std::size_t Last = FBands[Band + 1];
        if (Last - Row > 8)
            return std::upper_bound(FTops.data() + Row + 1, FTops.data() + Last + 1, Position) -
                   FTops.data() - 1;
        while (Row < Last && FTops[Row + 1] <= Position)
            ++Row;
        return static_cast<std::ptrdiff_t>(Row);
    }

    // The last row not after Node in display order (by Compare, as the tree orders nodes), or
    // -1 when every row is after it.
    template <class C> std::ptrdiff_t RowNotAfter(PLeanNode Node, C&& Compare) const {
        std::ptrdiff_t Low = 0, High = static_cast<std::ptrdiff_t>(FNodes.size()) - 1, Found = -1;
        while (Low <= High) {
            const std::ptrdiff_t Middle = (Low + High) / 2;
            if (Compare(FNodes[Middle], Node) <= 0) {
                Found = Middle;
                Low = Middle + 1;
            } else {
                High = Middle - 1;
            }
        }
        return Found;
    }

private:
    std::vector<Cardinal> FTops;
    std::vector<PLeanNode> FNodes;
    std::vector<Cardinal> FBands;
    unsigned FShift = 0;
    Cardinal FBottom = 0;
};
