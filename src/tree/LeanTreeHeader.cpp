/*
 * Keeps the tree header's column model: single columns with their limits, options and stream
 * records, the collection that maps display positions to column indices, percentage limits for the
 * fixed area, and the header that sizes, repaints, sorts and resizes the columns. A column setter
 * clamps and stores its value and reports the change through Changed; where the layout moves, it
 * reruns the collection's LayOutColumns. LayOutColumns derives each column's FPosition and FLeft
 * from FPositionToIndex, so those three must agree. BeginUpdate/EndUpdate hold back layout unless
 * it is forced, and while the tree loads the collection only marks FNeedPositionsFix. Stream loads
 * read and check a whole record before applying any of it, and on EReadError they rewind the
 * stream to the record's start and rethrow.
 */
#include "tree/LeanTreeHeader.h"

#include "platform/gui/Menus.h"
#include "platform/base/Format.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "platform/gui/ImgList.h"
#include "tree/BaseLeanTree.h"

#include <algorithm>
#include <utility>
#include <climits>
#include <cmath>

namespace {

// The options every new column starts with. coFixed is not among them, so a new column scrolls
// with the view. coUseCaptionAlignment is not among them either, so a new column's caption follows
// its cell alignment.
constexpr TLTColumnOptions DefaultColumnOptions{coAllowClick,     coDraggable,   coEnabled,
                                                coParentBidiMode, coParentColor, coResizable,
                                                coShowDropMark,   coVisible,     coAllowFocus};

// ---- Reading and writing the little-endian records ------------------------------------------------

void WriteInt(TStream* Stream, std::int32_t Value) {
    // Writes the value's 4 bytes as they lie in memory. ReadInt reads them back the same way, so a
    // record is read with the layout it was written in.
    Stream->WriteBuffer(&Value, sizeof Value);
}

// The length prefix counts characters, not bytes. For example, "ab" writes 2 and then 2 *
// sizeof(Char) bytes of text. ReadText reads back length * 2 bytes.
void WriteText(TStream* Stream, const String& Text) {
    WriteInt(Stream, static_cast<std::int32_t>(Text.size()));
    if (!Text.empty()) Stream->WriteBuffer(Text.data(), static_cast<Int64>(Text.size() * sizeof(Char)));
}

// Used to reject a length or count before anything is allocated for it.
Int64 BytesLeft(TStream* Stream) {
    return Stream->Size() - Stream->Position();
}

// Every damage check ends here. The LoadFromStream wrappers catch the EReadError, put the stream
// back at the record's start and rethrow, so a caller never sees a half-read record position.
[[noreturn]] void StreamDamaged() {
    throw EReadError(u"Stream read error");
}

// The raw value, unchecked; each caller that needs a range checks it itself.
std::int32_t ReadInt(TStream* Stream) {
    std::int32_t Value = 0;
    Stream->ReadBuffer(&Value, sizeof Value);
    return Value;
}

// An ordinal of an enumeration with Count values.
int ReadOrdinal(TStream* Stream, int Count) {
    // Accepts 0 to Count - 1. For example, with Count 4 the values 0..3 pass, while 4 or -1 throw.
    const std::int32_t Value = ReadInt(Stream);
    if (Value < 0 || Value >= Count) StreamDamaged();
    return Value;
}

// A length-prefixed text; a length the stream cannot hold is damage, not an allocation.
String ReadText(TStream* Stream) {
    const std::int32_t Length = ReadInt(Stream);
    // Each character takes 2 bytes. For example, a length of 10 needs 20 bytes: with 15 bytes left
    // this is damage, so a bogus huge length never reaches the String allocation.
    if (Length < 0 || static_cast<Int64>(Length) * 2 > BytesLeft(Stream)) StreamDamaged();
    String Text(static_cast<std::size_t>(Length), u'\0');
    if (Length > 0) Stream->ReadBuffer(Text.data(), static_cast<Int64>(Length) * 2);
    return Text;
}

// The smallest column record: two empty text lengths and ten values.
constexpr Int64 MinColumnRecord = 12 * 4;

// Widths a stream may give: each far wider than any screen, and all columns' together still far
// from the end of an int, where the header sums them into lefts and limits.
constexpr std::int32_t MaxStreamWidth = 1000000;
// Comes to roughly 536 million, so even the summed largest limits of all columns leave plenty of
// room below INT_MAX when the header adds widths into lefts and percentage limits.
constexpr Int64 MaxStreamWidthSum = INT_MAX / 4;

// Width, MinWidth, MaxWidth and the default width all pass through here, so none of them can be
// negative or above MaxStreamWidth.
std::int32_t ReadWidth(TStream* Stream) {
    const std::int32_t Value = ReadInt(Stream);
    if (Value < 0 || Value > MaxStreamWidth) StreamDamaged();
    return Value;
}

// A column record as read, applied only when the whole header record was sound.
struct TColumnRecord {
    String Text, Hint;
    // These defaults are overwritten for every field a record always carries; they only matter for
    // a record that is built but never read.
    int Width = 50, MinWidth = 10, MaxWidth = 10000;
    TLeanTreeColumnStyle Style = vsText;
    int ImageIndex = -1;
    TLTHeaderColumnLayout Layout = LeanTreeHeader::blGlyphLeft;
    int Margin = 4, Spacing = 3;
    TBiDiMode BiDiMode = bdLeftToRight;
    TLTColumnOptions Options;
    // Each Has flag marks a field that the record's version actually carried. ApplyColumnRecord
    // sets only the flagged ones, so a column keeps its own tag, alignment, colour or caption
    // alignment when an older record lacks them.
    bool HasTag = false, HasAlignment = false, HasColor = false, HasCaptionAlignment = false;
    int Tag = 0;
    TAlignment Alignment = taLeftJustify;
    TColor Color = clWindow;
    TAlignment CaptionAlignment = taLeftJustify;
};

// Version 3 and later take all bits. Version 2 keeps the low 8 bits. Anything older, including the
// -1 of a record without a version marker, keeps bits 0..3 and moves bits 4..6 up by one. For
// example, old bits 0x13 become 0x23.
TLTColumnOptions ConvertOptions(std::uint32_t Bits, int Version) {
    if (Version >= 3) return TLTColumnOptions::FromInt(Bits);
    if (Version == 2) return TLTColumnOptions::FromInt(Bits & 0xFF);
    // Older streams knew no coParentColor: bits 4..6 move up by one.
    const std::uint32_t Converted = (Bits & 0xF) | ((Bits & 0x70) << 1);
    // Bit 7 of an old record was masked off by 0x70, so nothing is shifted past the low byte.
    return TLTColumnOptions::FromInt(Converted & 0xFF);
}

// The field order must match TLeanTreeColumn::SaveToStream exactly. Each width passes ReadWidth,
// and each enumeration passes ReadOrdinal with its count of values. Tag and alignment exist from
// version 1, colour from version 2, and the caption alignment from version 6.
TColumnRecord ReadColumnRecord(TStream* Stream, int Version) {
    TColumnRecord R;
    R.Text = ReadText(Stream);
    R.Hint = ReadText(Stream);
    R.Width = ReadWidth(Stream);
    R.MinWidth = ReadWidth(Stream);
    R.MaxWidth = ReadWidth(Stream);
    R.Style = static_cast<TLeanTreeColumnStyle>(ReadOrdinal(Stream, 2));
    R.ImageIndex = ReadInt(Stream);
    R.Layout = static_cast<TLTHeaderColumnLayout>(ReadOrdinal(Stream, 4));
    R.Margin = ReadInt(Stream);
    R.Spacing = ReadInt(Stream);
    R.BiDiMode = static_cast<TBiDiMode>(ReadOrdinal(Stream, 4));
    R.Options = ConvertOptions(static_cast<std::uint32_t>(ReadInt(Stream)), Version);
    if (Version > 0) {
        R.HasTag = R.HasAlignment = true;
        R.Tag = ReadInt(Stream);
        R.Alignment = static_cast<TAlignment>(ReadOrdinal(Stream, 3));
    }
    if (Version > 1) {
        R.HasColor = true;
        R.Color = ReadInt(Stream);
    }
    // SaveToStream writes the caption alignment only when coUseCaptionAlignment is set. The
    // already converted options therefore decide whether these 4 bytes are part of the record.
    if (Version > 5 && R.Options.Contains(coUseCaptionAlignment)) {
        R.HasCaptionAlignment = true;
        R.CaptionAlignment = static_cast<TAlignment>(ReadOrdinal(Stream, 3));
    }
    return R;
}

// Sets the fields through the column's setters, so each one takes its usual clamping, change
// report and repaint.
void ApplyColumnRecord(TLeanTreeColumn* Column, const TColumnRecord& R) {
    Column->SetText(R.Text);
    Column->SetHint(R.Hint);
    // The limits first, so that the width is clamped to the stored ones.
    Column->SetMaxWidth(std::max(R.MaxWidth, 0));
    Column->SetMinWidth(R.MinWidth);
    Column->SetMaxWidth(R.MaxWidth);
    Column->SetWidth(R.Width);
    Column->SetStyle(R.Style);
    Column->SetImageIndex(R.ImageIndex);
    Column->SetLayout(R.Layout);
    Column->SetMargin(R.Margin);
    Column->SetSpacing(R.Spacing);
    Column->SetBiDiMode(R.BiDiMode);
    // Options come after SetBiDiMode, which drops coParentBidiMode. A stored coParentBidiMode is
    // therefore set again here, and SetOptions then takes the tree's reading order over the stored
    // one.
    Column->SetOptions(R.Options);
    if (R.HasTag) Column->SetTag(R.Tag);
    if (R.HasAlignment) Column->SetAlignment(R.Alignment);
    if (R.HasColor) Column->SetColor(R.Color);
    if (R.HasCaptionAlignment) Column->SetCaptionAlignment(R.CaptionAlignment);
}

// The collection record: columns, the position map (a permutation), the default width.
struct TColumnsRecord {
    // Filled in index order, so Columns[i] becomes column i.
    std::vector<TColumnRecord> Columns;
    // Map[p] is the index of the column shown at position p. ReadColumnsRecord lets only a
    // permutation of 0..Count-1 through.
    std::vector<TColumnIndex> Map;
    bool HasDefaultWidth = false;
    int DefaultWidth = 50;
};

// Reads the count, every column record, the position map (present only with at least one column)
// and, from version 5, the default width. This is the same order TLeanTreeColumns::SaveToStream
// writes.
TColumnsRecord ReadColumnsRecord(TStream* Stream, int Version) {
    TColumnsRecord R;
    const std::int32_t Count = ReadInt(Stream);
    // Each column needs its record and its map entry: a count the stream cannot hold is damage.
    if (Count < 0 || static_cast<Int64>(Count) * (MinColumnRecord + 4) > BytesLeft(Stream)) StreamDamaged();
    R.Columns.reserve(static_cast<std::size_t>(Count));
    Int64 WidthSum = 0;
    for (int I = 0; I < Count; ++I) {
        R.Columns.push_back(ReadColumnRecord(Stream, Version));
        const TColumnRecord& C = R.Columns.back();
        // The largest of a column's three widths counts, so a record with a small width but a huge
        // maximum still adds to the running sum.
        WidthSum += std::max({C.Width, C.MinWidth, C.MaxWidth});
        if (WidthSum > MaxStreamWidthSum) StreamDamaged();
    }
    if (Count > 0) {
        // After the records, the map needs 4 bytes per column.
        if (static_cast<Int64>(Count) * 4 > BytesLeft(Stream)) StreamDamaged();
        std::vector<bool> Seen(static_cast<std::size_t>(Count), false);
        for (int I = 0; I < Count; ++I) {
            const std::int32_t Index = ReadInt(Stream);
            // An index that is out of range or already seen is damage. For example, with 3 columns
            // the map 0, 2, 2 is rejected. Count distinct values in 0..Count-1 make a permutation.
            if (Index < 0 || Index >= Count || Seen[static_cast<std::size_t>(Index)]) StreamDamaged();
            Seen[static_cast<std::size_t>(Index)] = true;
            R.Map.push_back(Index);
        }
    }
    // Records before version 5 carry no default width; the collection keeps its own.
    if (Version > 4) {
        R.HasDefaultWidth = true;
        R.DefaultWidth = ReadWidth(Stream);
    }
    return R;
}

} // namespace

// ==== TLeanTreeColumn ============================================================================

TLeanTreeColumn::TLeanTreeColumn(TCollection* Collection) : TCollectionItem(Collection) {
    // The collection already holds this column when the body runs, so the fields below are set
    // after the column joined.
    FOptions = DefaultColumnOptions;
    if (TLeanTreeColumns* Columns = Owner()) {
        // The width and the last width both start at the collection's default width, so
        // RestoreLastWidth on a new column does not change it.
        FWidth = FLastWidth = Columns->FDefaultWidth;
        // The last position, since the collection's count already includes this column.
        FPosition = static_cast<TColumnPosition>(Columns->Count() - 1);
        // A new column follows the tree in colour and reading order.
        if (TBaseLeanTree* T = Tree()) {
            FColor = T->Color();
            FBiDiMode = T->BiDiMode();
        }
        // The column joined before its fields were set: the layout runs again now.
        Columns->FitPositionMap();
        // Update(nullptr) repaints the whole header and tree, not only this column.
        Columns->Update(nullptr);
    }
}

TLeanTreeColumn::~TLeanTreeColumn() {
    // Index fixing runs only for a single removal. Clear and the collection's destructor set
    // FClearing and reset indices wholesale, so each column skips its own fixing there.
    TLeanTreeColumns* Columns = Owner();
    if (!Columns || Columns->FClearing) return;
    const TColumnIndex Index = this->Index();
    if (TBaseLeanTree* T = Tree()) T->CancelCellEdit();
    // Drops this column's map entry and lowers every higher index by one.
    Columns->RemapPositionIndexes(Index, ColumnNone);
    // Deleting index 2, for example: a stored 2 becomes ColumnNone, 4 becomes 3, and 1 stays.
    auto Adjust = [Index](TColumnIndex& Value) {
        if (Value == Index)
            Value = ColumnNone;
        else if (Value > Index)
            --Value;
    };
    Adjust(Columns->FHoverIndex);
    Adjust(Columns->FDownIndex);
    Adjust(Columns->FTrackIndex);
    Adjust(Columns->FClickIndex);
    TLTHeader* H = Columns->FHeader;
    Adjust(H->FAutoSizeIndex);
    Adjust(H->FSortColumn);
    const bool WasMain = H->FMainColumn == Index;
    Adjust(H->FMainColumn);
    // The first remaining column takes over as main column.
    if (WasMain) H->FMainColumn = Columns->Count() > 1 ? 0 : ColumnNone;
}

TLeanTreeColumns* TLeanTreeColumn::Owner() const {
    // Assumes the collection is a TLeanTreeColumns; that is the only collection class this file
    // creates.
    return static_cast<TLeanTreeColumns*>(Collection());
}

TBaseLeanTree* TLeanTreeColumn::Tree() const {
    TLeanTreeColumns* Columns = Owner();
    // Null while the column has no collection, the collection has no header, or the header has no
    // tree. Callers check for null before using it.
    return Columns && Columns->FHeader ? Columns->FHeader->Treeview() : nullptr;
}

void TLeanTreeColumn::Assign(TPersistent* Source) {
    // Any other source goes to the base class Assign.
    auto* Other = dynamic_cast<TLeanTreeColumn*>(Source);
    if (!Other) return TCollectionItem::Assign(Source);
    const TLTColumnOptions Options = Other->FOptions;
    // Options are cleared first and set again last. SetOptions then sees each of the source's
    // options as newly set and reapplies their effects. For example, coParentColor takes the
    // tree's colour over the copied one, and coAutoSpring resets the spring rest.
    FOptions = {};
    SetBiDiMode(Other->FBiDiMode);
    SetImageIndex(Other->FImageIndex);
    SetLayout(Other->FLayout);
    SetMargin(Other->FMargin);
    // Raises the maximum first so SetMinWidth is not clamped by the old maximum. For example, with
    // this column at min 10 and max 50, and a source at min 80 and max 200: max becomes 200, min
    // becomes 80, and max becomes 200. Without this step the minimum would stop at 50.
    SetMaxWidth(std::max(Other->FMaxWidth, FMinWidth));
    SetMinWidth(Other->FMinWidth);
    SetMaxWidth(Other->FMaxWidth);
    SetPosition(Other->FPosition);
    SetSpacing(Other->FSpacing);
    SetStyle(Other->FStyle);
    SetText(Other->FText);
    SetHint(Other->FHint);
    SetWidth(Other->FWidth);
    SetAlignment(Other->FAlignment);
    // Written directly, because SetCaptionAlignment would switch coUseCaptionAlignment on. Whether
    // the caption alignment is used comes with the options at the end.
    FCaptionAlignment = Other->FCaptionAlignment;
    SetColor(Other->FColor);
    SetTag(Other->FTag);
    SetOptions(Options);
}

bool TLeanTreeColumn::Equals(const TLeanTreeColumn& O) const {
    // Compares the stored properties, including position and options. Layout and runtime state
    // such as FLeft, FLastWidth, the spring rest and the check-box fields are not compared.
    return FBiDiMode == O.FBiDiMode && FImageIndex == O.FImageIndex && FLayout == O.FLayout &&
           FMargin == O.FMargin && FMaxWidth == O.FMaxWidth && FMinWidth == O.FMinWidth &&
           FPosition == O.FPosition && FSpacing == O.FSpacing && FStyle == O.FStyle && FText == O.FText &&
           FHint == O.FHint && FWidth == O.FWidth && FAlignment == O.FAlignment &&
           FCaptionAlignment == O.FCaptionAlignment && FColor == O.FColor && FTag == O.FTag &&
           FOptions == O.FOptions;
}

String TLeanTreeColumn::GetDisplayName() const {
    // Any character above 0xFF gives "Column n" instead. For example, a Latin text is returned as
    // it is, while a text with a CJK character at index 2 becomes "Column 2".
    for (Char C : FText)
        if (C > 0xFF) return Format(u"Column %d", {Index()});
    return FText;
}

void TLeanTreeColumn::ReportChange(bool AllColumns) {
    Changed(AllColumns);
}

int TLeanTreeColumn::Left() const {
    TBaseLeanTree* T = Tree();
    // Fixed columns do not scroll. Others move left by the view's horizontal offset; for example,
    // FLeft 300 with offset 120 gives 180.
    if (FOptions.Contains(coFixed) || !T) return FLeft;
    return FLeft - T->EffectiveOffsetX();
}

TRect TLeanTreeColumn::GetRect() const {
    TBaseLeanTree* T = Tree();
    // Uses the layout left without scrolling, placed inside the tree's header rectangle. Without a
    // tree it starts from an empty rectangle.
    TRect Result = T ? T->HeaderRect() : TRect{};
    Result.Left += FLeft;
    Result.Right = Result.Left + FWidth;
    return Result;
}

void TLeanTreeColumn::SetText(const String& Value) {
    if (FText == Value) return;
    FText = Value;
    // Dropped so that no caption made from the old text outlives it.
    FCaptionText.clear();
    ReportChange(false);
}

void TLeanTreeColumn::SetWidth(int Value) {
    TLeanTreeColumns* Columns = Owner();
    TLTHeader* H = Columns ? Columns->FHeader : nullptr;
    TBaseLeanTree* T = Tree();
    // Under hsScaling no limit is applied here. ResizeColumns and ApplyFixedAreaConstraints run
    // under it and may already have lowered a minimum on purpose.
    if (!H || !H->FStates.Contains(hsScaling)) {
        if (IsFixed() && Columns && H) {
            // For a fixed column, the bounds come from all fixed columns together. Upper lets this
            // column grow by the room left below the summed maxima, and Lower lets it shrink to
            // the summed minima. Each bound is further limited by the column's own limits.
            int MaxSum = 0, MinSum = 0, FixedWidth = 0;
            for (int I = 0; I < Columns->Count(); ++I) {
                TLeanTreeColumn* C = Columns->Items(I);
                if (!C->IsFixed()) continue;
                MaxSum += C->FMaxWidth;
                MinSum += C->FMinWidth;
                FixedWidth += C->FWidth;
            }
            const int Client = T ? T->ClientWidth() : 0;
            const TLTFixedAreaConstraints* FC = H->FixedAreaConstraints();
            // A percentage limit overrides a contradicting sum. MinSum never exceeds the maximum
            // percent's pixels, and MaxSum never stays below the minimum percent's pixels.
            if (FC->MaxWidthPercent() > 0) MinSum = std::min(MinSum, Client * FC->MaxWidthPercent() / 100);
            if (FC->MinWidthPercent() > 0) MaxSum = std::max(MaxSum, Client * FC->MinWidthPercent() / 100);
            const int Upper = std::min(MaxSum - FixedWidth + FWidth, FMaxWidth);
            const int Lower = std::max(MinSum - FixedWidth + FWidth, FMinWidth);
            Value = std::min(Upper, std::max(Lower, Value));
            // The fixed area after the change is FixedWidth - FWidth + Value. For example, with a
            // client of 1000, a 30 percent maximum (300) and fixed columns totalling 250, of which
            // this one is 100, a requested 200 becomes 300 - 250 + 100 = 150.
            if (FC->MinWidthPercent() > 0)
                Value = std::max(Value, Client * FC->MinWidthPercent() / 100 - FixedWidth + FWidth);
            if (FC->MaxWidthPercent() > 0)
                Value = std::min(Value, Client * FC->MaxWidthPercent() / 100 - FixedWidth + FWidth);
        } else {
            // The upper bound is raised to the minimum when needed, because std::clamp requires
            // its low bound not to exceed its high one.
            Value = std::clamp(Value, FMinWidth, std::max(FMinWidth, FMaxWidth));
        }
    }
    if (Value == FWidth) return;
    // Kept for RestoreLastWidth. Every real width change overwrites it, so two restores in a row
    // toggle between two widths.
    FLastWidth = FWidth;
    // The odd-pixel rotation of ResizeColumns survives only its own resizes, which run under
    // hsResizing. Any other width change clears this column's bonus pixel.
    if (!H || !H->FStates.Contains(hsResizing)) FBonusPixel = false;
    const bool AutoSized = H && H->FOptions.Contains(hoAutoResize) && Index() == H->FAutoSizeIndex;
    FWidth = Value;
    if (!Columns) return;
    // The auto-size column is not laid out here; FitAutoSizeColumn below lays out after fitting,
    // when it runs.
    if (!AutoSized) Columns->LayOutColumns(false);
    // Resize events and auto fitting wait while the tree loads or the collection is in an update.
    if (T && !T->ComponentState().Contains(csLoading) && Columns->UpdateCount() == 0) {
        if (H->FOptions.Contains(hoAutoResize)) Columns->FitAutoSizeColumn(Index(), false);
        T->DoColumnResize(Index());
    }
}

void TLeanTreeColumn::SetMinWidth(int Value) {
    // Clamped to 0..FMaxWidth; for example, with max 100 a requested 150 gives 100. The current
    // width is then re-clamped.
    FMinWidth = std::clamp(Value, 0, FMaxWidth);
    SetWidth(FWidth);
}

void TLeanTreeColumn::SetMaxWidth(int Value) {
    // Never below the minimum; for example, with min 40 a requested 20 gives 40.
    FMaxWidth = std::max(Value, FMinWidth);
    SetWidth(FWidth);
}

void TLeanTreeColumn::SetPosition(TColumnPosition Value) {
    TLeanTreeColumns* Columns = Owner();
    TBaseLeanTree* T = Tree();
    // While the tree loads, or without a collection, the position is only stored. The map is not
    // touched, and RebuildPositionsFromColumns can later build the map from these stored
    // positions.
    if (!Columns || (T && T->ComponentState().Contains(csLoading))) {
        FPosition = Value;
        return;
    }
    const auto Last = static_cast<TColumnPosition>(std::max(Columns->Count() - 1, 0));
    // A position past the end means the last one.
    Value = std::min(Value, Last);
    if (Value != FPosition) {
        Columns->FitPositionMap();
        if (T) T->CancelCellEdit();
        // The map is fitted first so this column's index is sure to be in it. MovePositionEntry
        // then lays out, which rewrites FPosition.
        Columns->MovePositionEntry(Index(), Value);
        ReportChange(true);
    }
    // A column takes the fixed state of its neighbour, so that fixed columns stay together.
    const auto& Map = Columns->FPositionToIndex;
    // This runs even when the position did not change. A fixed column looks at its left neighbour
    // and any other column at its right one. For example, a non-fixed column moved right in front
    // of a fixed column becomes fixed. FOptions changes directly, so no change report or
    // fixed-area constraint follows.
    TColumnIndex Neighbour = ColumnNone;
    if (IsFixed() && FPosition > 0)
        Neighbour = Map[FPosition - 1];
    else if (FPosition + 1 < Map.size())
        Neighbour = Map[FPosition + 1];
    if (Neighbour >= 0 && Neighbour != Index()) {
        if (Columns->Items(Neighbour)->IsFixed())
            FOptions.Include(coFixed);
        else
            FOptions.Exclude(coFixed);
    } else if (Neighbour == ColumnNone && Columns->Count() > 1) {
        FOptions.Exclude(coFixed);
    }
}

void TLeanTreeColumn::SetStyle(TLeanTreeColumnStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    ReportChange(false);
}

void TLeanTreeColumn::SetImageIndex(int Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    ReportChange(false);
}

void TLeanTreeColumn::SetBiDiMode(TBiDiMode Value) {
    if (FBiDiMode == Value) return;
    FBiDiMode = Value;
    // An explicit reading order stops following the tree's.
    FOptions.Exclude(coParentBidiMode);
    ReportChange(false);
    if (TBaseLeanTree* T = Tree()) T->Invalidate();
}

void TLeanTreeColumn::SetLayout(TLTHeaderColumnLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    ReportChange(false);
}

void TLeanTreeColumn::SetMargin(int Value) {
    // A negative margin means the default of 4.
    if (Value < 0) Value = 4;
    if (FMargin == Value) return;
    FMargin = Value;
    ReportChange(false);
}

void TLeanTreeColumn::SetSpacing(int Value) {
    if (FSpacing == Value) return;
    FSpacing = Value;
    ReportChange(false);
}

void TLeanTreeColumn::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    ReportChange(false);
    if (TBaseLeanTree* T = Tree()) T->Invalidate();
}

void TLeanTreeColumn::SetCaptionAlignment(TAlignment Value) {
    // This setter has no equality check, and it always switches coUseCaptionAlignment on. Only the
    // header column is repainted, not the tree.
    FCaptionAlignment = Value;
    FOptions.Include(coUseCaptionAlignment);
    if (Owner() && Owner()->FHeader) Owner()->FHeader->Invalidate(this);
}

TAlignment TLeanTreeColumn::EffectiveCaptionAlignment() const {
    // Without coUseCaptionAlignment, the caption follows the cells' alignment.
    return FOptions.Contains(coUseCaptionAlignment) ? FCaptionAlignment : FAlignment;
}

void TLeanTreeColumn::SetColor(TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    // An explicit colour stops following the tree's.
    FOptions.Exclude(coParentColor);
    ReportChange(false);
    if (TBaseLeanTree* T = Tree()) T->Invalidate();
}

void TLeanTreeColumn::SetCheckBox(bool Value) {
    if (FCheckBox == Value) return;
    FCheckBox = Value;
    ReportChange(false);
}

void TLeanTreeColumn::SetCheckType(TCheckType Value) {
    if (FCheckType == Value) return;
    FCheckType = Value;
    ReportChange(false);
}

void TLeanTreeColumn::SetCheckState(TCheckState Value) {
    if (FCheckState == Value) return;
    FCheckState = Value;
    ReportChange(false);
}

void TLeanTreeColumn::SetOptions(TLTColumnOptions Value) {
    const TLTColumnOptions Old = FOptions;
    if (Old == Value) return;
    FOptions = Value;
    // Set holds the options just switched on and Cleared the ones just switched off; only those
    // trigger the effects below.
    const TLTColumnOptions Set = Value - Old, Cleared = Old - Value;
    TBaseLeanTree* T = Tree();
    // Switching coParentColor on takes the tree's colour at once, if there is a tree.
    if (Set.Contains(coParentColor) && T) FColor = T->Color();
    // Without a tree, following the parent means left to right.
    if (Set.Contains(coParentBidiMode)) FBiDiMode = T ? T->BiDiMode() : bdLeftToRight;
    // A column that becomes a spring starts without leftover fractions.
    if (Set.Contains(coAutoSpring)) FSpringRest = 0;
    const bool FixedChanged = Set.Contains(coFixed) || Cleared.Contains(coFixed);
    const bool VisibleChanged = Set.Contains(coVisible) || Cleared.Contains(coVisible);
    ReportChange(true);
    // Only a visible column's fixed state changes the fixed area, so only then are its percentage
    // limits applied again.
    if (FixedChanged && FOptions.Contains(coVisible) && Owner() && Owner()->FHeader)
        Owner()->FHeader->ApplyFixedAreaConstraints();
    // Repaints and scroll-bar updates need a window, and wait while the tree loads or updates.
    if (T && !T->ComponentState().Contains(csLoading) && T->UpdateCount() == 0 && T->HandleAllocated()) {
        if (VisibleChanged || Set.Contains(coParentColor)) T->Invalidate();
        if (VisibleChanged) T->UpdateHorizontalScrollBar(false);
    }
}

void TLeanTreeColumn::RestoreLastWidth() {
    // Goes through AnimatedResize and so through SetWidth, which stores the current width as the
    // last one. For example, after 80 to 120, a restore gives 80 and a second restore gives 120.
    if (Owner()) Owner()->AnimatedResize(Index(), FLastWidth);
}

void TLeanTreeColumn::ParentColorChanged() {
    TBaseLeanTree* T = Tree();
    // Only a column that follows the tree's colour takes the new one, and only if it differs.
    if (!T || !FOptions.Contains(coParentColor) || FColor == T->Color()) return;
    FColor = T->Color();
    ReportChange(false);
}

void TLeanTreeColumn::ParentBiDiModeChanged() {
    TBaseLeanTree* T = Tree();
    const TBiDiMode Mode = T ? T->BiDiMode() : bdLeftToRight;
    // Only a column that follows the tree's reading order takes the new one, and only if it
    // differs.
    if (!FOptions.Contains(coParentBidiMode) || FBiDiMode == Mode) return;
    FBiDiMode = Mode;
    ReportChange(false);
}

// Writes tag, alignment and colour in every case, so this record matches the layout
// ReadColumnRecord expects for version 2 and later. The header writes version 6.
void TLeanTreeColumn::SaveToStream(TStream* Stream) const {
    WriteText(Stream, FText);
    WriteText(Stream, FHint);
    WriteInt(Stream, FWidth);
    WriteInt(Stream, FMinWidth);
    WriteInt(Stream, FMaxWidth);
    WriteInt(Stream, FStyle);
    WriteInt(Stream, FImageIndex);
    WriteInt(Stream, FLayout);
    WriteInt(Stream, FMargin);
    WriteInt(Stream, FSpacing);
    WriteInt(Stream, FBiDiMode);
    // Options are written with all bits. ConvertOptions keeps them all for version 3 and later.
    WriteInt(Stream, static_cast<std::int32_t>(FOptions.ToInt()));
    WriteInt(Stream, FTag);
    WriteInt(Stream, FAlignment);
    WriteInt(Stream, FColor);
    // Written only with coUseCaptionAlignment set, the same condition the reader uses.
    if (FOptions.Contains(coUseCaptionAlignment)) WriteInt(Stream, FCaptionAlignment);
}

void TLeanTreeColumn::LoadFromStream(TStream* Stream, int Version) {
    const Int64 Start = Stream->Position();
    try {
        // The record is read whole before ApplyColumnRecord runs, so a damaged record leaves the
        // column unchanged.
        ApplyColumnRecord(this, ReadColumnRecord(Stream, Version));
    } catch (EReadError&) {
        // Puts the stream back at the record's start before rethrowing.
        Stream->SetPosition(Start);
        throw;
    }
}

// ==== TLeanTreeColumns ===========================================================================

TLeanTreeColumns::TLeanTreeColumns(TLTHeader* AOwner)
    : TCollection(AOwner && AOwner->Treeview() ? AOwner->Treeview()->ChooseColumnClass()
                                               : TCollectionItemClass::Of<TLeanTreeColumn>()),
      FHeader(AOwner) {}

TLeanTreeColumns::~TLeanTreeColumns() {
    // The columns go while this collection is whole.
    FClearing = true;
    // From the last column down, so no remaining column's index shifts while the others are
    // deleted. FClearing makes each column's destructor skip its index fixing.
    BeginUpdate();
    while (Count() > 0)
        delete TCollection::Items(Count() - 1);
}

TPersistent* TLeanTreeColumns::GetOwner() const {
    return FHeader;
}

void TLeanTreeColumns::Clear() {
    // ClearingScope keeps FClearing set while the columns go, so each column's destructor skips
    // its own index fixing; all indices are reset here at once.
    TFlagScope ClearingScope(FClearing);
    FHoverIndex = FDownIndex = FTrackIndex = FClickIndex = ColumnNone;
    FCheckBoxHit = false;
    // While the header loads its record, main, sort and auto-size indices survive the clear.
    // ReadHeaderRecord clears under hsLoading and sets them again afterwards.
    if (FHeader && !FHeader->FStates.Contains(hsLoading)) {
        FHeader->FAutoSizeIndex = ColumnNone;
        FHeader->FMainColumn = ColumnNone;
        FHeader->FSortColumn = ColumnNone;
    }
    TBaseLeanTree* T = FHeader ? FHeader->Treeview() : nullptr;
    // While the tree loads, its focused column is kept.
    if (T && !T->ComponentState().Contains(csLoading)) T->FFocusedColumn = ColumnNone;
    FPositionToIndex.clear();
    TCollection::Clear();
}

void TLeanTreeColumns::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TLeanTreeColumns*>(Source);
    // Assigning a collection to itself would clear the source before copying from it, so that case
    // returns.
    if (!Other) return TCollection::Assign(Source);
    if (Other == this) return;
    BeginUpdate();
    {
        // The update is ended even if a column's Assign throws.
        TScopeExit End([this] { EndUpdate(); });
        Clear();
        for (int I = 0; I < Other->Count(); ++I)
            Add()->Assign(Other->Items(I));
        // The copied columns arrive in index order; the source's map then restores its display
        // order as it was.
        FPositionToIndex = Other->FPositionToIndex;
        FNeedPositionsFix = false;
    }
    // Forced, because the layout was held back while the update was open.
    LayOutColumns(true);
}

bool TLeanTreeColumns::Equals(const TLeanTreeColumns& Other) const {
    // Compares column by column in index order. The position map is compared only through each
    // column's FPosition.
    if (Count() != Other.Count()) return false;
    for (int I = 0; I < Count(); ++I)
        if (!Items(I)->Equals(*Other.Items(I))) return false;
    return true;
}

void TLeanTreeColumns::SetDownIndex(TColumnIndex Value) {
    if (Value == FDownIndex) return;
    // Any change of the pressed column repaints the whole header.
    FDownIndex = Value;
    if (FHeader) FHeader->Invalidate();
}

void TLeanTreeColumns::SetHoverIndex(TColumnIndex Value) {
    if (Value == FHoverIndex) return;
    // Any change of the hovered column repaints the whole header.
    FHoverIndex = Value;
    if (FHeader) FHeader->Invalidate();
}

void TLeanTreeColumns::Update(TCollectionItem* Item) {
    // A column reports its arrival again once its fields are set.
    if (Count() > 0 && !dynamic_cast<TLeanTreeColumn*>(TCollection::Items(Count() - 1))) return;
    FitPositionMap();
    TBaseLeanTree* T = FHeader ? FHeader->Treeview() : nullptr;
    const bool TreeLoading = T && T->ComponentState().Contains(csLoading);
    // While the tree loads, the layout waits. FNeedPositionsFix stops LayOutColumns until
    // RebuildPositionsFromColumns clears it.
    if (TreeLoading)
        FNeedPositionsFix = true;
    else
        LayOutColumns(false);
    // Once columns exist, the first one becomes main if none is.
    if (FHeader && Count() > 0 && FHeader->FMainColumn < 0) FHeader->FMainColumn = 0;
    if (!FHeader || TreeLoading || FHeader->FStates.Contains(hsLoading)) return;
    if (FHeader->FOptions.Contains(hoAutoResize)) FitAutoSizeColumn(ColumnNone, false);
    // A single column repaints only its part of the header. A change of all columns also updates
    // the scroll bar and repaints header and tree.
    if (Item) {
        FHeader->Invalidate(static_cast<TLeanTreeColumn*>(Item));
    } else if (T && T->HandleAllocated()) {
        T->UpdateHorizontalScrollBar(false);
        FHeader->Invalidate();
        T->Invalidate();
    }
}

void TLeanTreeColumns::Notify(TCollectionItem* Item, TCollectionNotification Action) {
    // For any action but an addition, a column that goes stops being the tree's focused column.
    if (Action == cnAdded) return;
    TBaseLeanTree* T = FHeader ? FHeader->Treeview() : nullptr;
    if (T && !T->ComponentState().Contains(csLoading) && Item->Index() == T->FFocusedColumn)
        T->FFocusedColumn = ColumnNone;
}

void TLeanTreeColumns::FitPositionMap() {
    const auto N = static_cast<std::size_t>(Count());
    // New columns are appended at the end positions in index order; for example, the map 1, 0 with
    // 4 columns becomes 1, 0, 2, 3.
    if (FPositionToIndex.size() < N) {
        for (std::size_t P = FPositionToIndex.size(); P < N; ++P)
            FPositionToIndex.push_back(static_cast<TColumnIndex>(P));
    } else if (FPositionToIndex.size() > N) {
        FPositionToIndex.resize(N);
        bool Again = true;
        while (Again) {
            Again = false;
            for (TColumnIndex& Entry : FPositionToIndex)
                if (Entry >= static_cast<TColumnIndex>(N)) {
                    --Entry;
                    Again = true;
                }
        }
    }
}

void TLeanTreeColumns::LayOutColumns(bool Force) {
    // Held back while positions await a rebuild, and during an update unless forced.
    if (FNeedPositionsFix || (UpdateCount() > 0 && !Force)) return;
    int RunningLeft = 0;
    // Walks the display order and gives each column its position and a running left. A hidden
    // column gets a left but adds no width; for example, widths 100 (visible), 50 (hidden) and 80
    // give lefts 0, 100 and 100.
    for (std::size_t P = 0; P < FPositionToIndex.size(); ++P) {
        const TColumnIndex Index = FPositionToIndex[P];
        if (Index < 0 || Index >= Count()) continue;
        auto* Column = dynamic_cast<TLeanTreeColumn*>(TCollection::Items(Index));
        // Skips a column whose base part is still being built.
        if (!Column) continue;
        Column->FPosition = static_cast<TColumnPosition>(P);
        Column->FLeft = RunningLeft;
        if (Column->FOptions.Contains(coVisible)) RunningLeft += Column->FWidth;
    }
}

void TLeanTreeColumns::RebuildPositionsFromColumns() {
    FPositionToIndex.assign(static_cast<std::size_t>(Count()), ColumnNone);
    std::vector<bool> Taken(FPositionToIndex.size(), false);
    std::vector<TColumnIndex> Unplaced;
    // The first column to claim a position gets it. Positions out of range and collisions are
    // placed later.
    for (int I = 0; I < Count(); ++I) {
        const TColumnPosition P = Items(I)->FPosition;
        if (P < Taken.size() && !Taken[P]) {
            FPositionToIndex[P] = I;
            Taken[P] = true;
        } else {
            Unplaced.push_back(I);
        }
    }
    // Columns whose stored positions collide take the free places in index order.
    std::size_t Next = 0;
    for (TColumnIndex I : Unplaced) {
        while (Taken[Next])
            ++Next;
        FPositionToIndex[Next] = I;
        Taken[Next] = true;
    }
    FNeedPositionsFix = false;
    LayOutColumns(true);
}

void TLeanTreeColumns::MovePositionEntry(TColumnIndex Column, TColumnPosition Position) {
    const auto It = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), Column);
    // An unknown column or a position past the end leaves the map as it is.
    if (It == FPositionToIndex.end() || Position >= FPositionToIndex.size()) return;
    // Removing before inserting means Position counts among the remaining entries. For example,
    // the map 0, 1, 2, 3 with column 3 moved to 1 becomes 0, 3, 1, 2.
    FPositionToIndex.erase(It);
    FPositionToIndex.insert(FPositionToIndex.begin() + Position, Column);
    LayOutColumns(true);
}

void TLeanTreeColumns::RemapPositionIndexes(TColumnIndex OldIndex, TColumnIndex NewIndex) {
    // A removed index leaves the map, and every higher index drops by one; for example, 2, 0, 3, 1
    // without index 2 becomes 0, 2, 1.
    if (NewIndex == ColumnNone) {
        const auto It = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), OldIndex);
        if (It != FPositionToIndex.end()) FPositionToIndex.erase(It);
        for (TColumnIndex& Entry : FPositionToIndex)
            if (Entry > OldIndex) --Entry;
        return;
    }
    // A column moved from index OldIndex to NewIndex: the indices between them shift by one
    // towards OldIndex. For example, moving 0 to 2 turns the map 0, 1, 2 into 2, 0, 1.
    for (TColumnIndex& Entry : FPositionToIndex) {
        if (Entry == OldIndex)
            Entry = NewIndex;
        else if (OldIndex < NewIndex && Entry > OldIndex && Entry <= NewIndex)
            --Entry;
        else if (OldIndex > NewIndex && Entry >= NewIndex && Entry < OldIndex)
            ++Entry;
    }
}

void TLeanTreeColumns::ResetPositionOrder(bool RTL) {
    const int N = Count();
    FPositionToIndex.resize(static_cast<std::size_t>(N));
    // Right to left reverses the order; for example, 3 columns give 2, 1, 0.
    for (int P = 0; P < N; ++P)
        FPositionToIndex[static_cast<std::size_t>(P)] = RTL ? N - 1 - P : P;
    LayOutColumns(true);
}

TColumnIndex TLeanTreeColumns::ColumnFromPosition(TPoint P, bool Relative) const {
    int Left, Right;
    return ColumnAndEdgesAt(P, Left, Right, Relative);
}

TColumnIndex TLeanTreeColumns::ColumnAndEdgesAt(TPoint P, int& Left, int& Right, bool Relative) const {
    Left = Right = 0;
    TBaseLeanTree* T = FHeader ? FHeader->Treeview() : nullptr;
    int Start = 0;
    // A point of the window: past the fixed columns the view's scrolling counts. Right to left
    // narrow columns are shown shifted to the window's right edge, also for a point of the tree.
    if (T) {
        // Start moves by the scroll offset only for a point right of the fixed width. For example,
        // with fixed width 100 and offset 40, a point at x 150 starts the sum at -40, plus the
        // right-to-left offset.
        if (Relative && P.X >= GetVisibleFixedWidth()) Start = -T->EffectiveOffsetX();
        Start += T->RightToLeftOffset();
    }
    return ColumnAndEdgesFrom(P, Start, Left, Right);
}

TColumnIndex TLeanTreeColumns::ColumnAndEdgesFrom(TPoint P, int Start, int& Left, int& Right) const {
    Left = Right = 0;
    TBaseLeanTree* T = FHeader ? FHeader->Treeview() : nullptr;
    // A point left of or above the tree, or below its height, lies in no column.
    if (P.X < 0 || P.Y < 0 || (T && P.Y > T->Height())) return ColumnNotFound;
    int Sum = Start;
    for (TColumnIndex Index : FPositionToIndex) {
        const TLeanTreeColumn* C = Items(Index);
        if (!C->FOptions.Contains(coVisible)) continue;
        // Intervals are half open. For example, with widths 100 and 80 from Start 0, x 100 belongs
        // to the second column, with edges 100 and 180.
        if (P.X >= Sum && P.X < Sum + C->FWidth) {
            Left = Sum;
            Right = Sum + C->FWidth;
            return Index;
        }
        Sum += C->FWidth;
    }
    return ColumnNotFound;
}

TColumnIndex TLeanTreeColumns::ColumnFromPosition(TColumnPosition PositionIndex) const {
    // A position past the end gives ColumnNone.
    return PositionIndex < FPositionToIndex.size() ? FPositionToIndex[PositionIndex] : ColumnNone;
}

void TLeanTreeColumns::GetColumnBounds(TColumnIndex Column, int& Left, int& Right) const {
    // A negative column stands for the whole client width.
    if (Column < 0) {
        TBaseLeanTree* T = FHeader ? FHeader->Treeview() : nullptr;
        Left = 0;
        Right = T ? T->ClientWidth() : 0;
        return;
    }
    const TLeanTreeColumn* C = Items(Column);
    TBaseLeanTree* T = FHeader ? FHeader->Treeview() : nullptr;
    // The scrolled left of Left(), shifted for right-to-left display.
    Left = C->Left() + (T ? T->RightToLeftOffset() : 0);
    Right = Left + C->FWidth;
}

TColumnIndex TLeanTreeColumns::GetFirstVisibleColumn(bool ConsiderAllowFocus) const {
    for (TColumnIndex Index : FPositionToIndex) {
        const TLTColumnOptions O = Items(Index)->FOptions;
        // Scans in display order; with ConsiderAllowFocus, a column must also allow focus. Gives
        // ColumnNotFound when no column qualifies.
        if (O.Contains(coVisible) && (!ConsiderAllowFocus || O.Contains(coAllowFocus))) return Index;
    }
    return ColumnNotFound;
}

TColumnIndex TLeanTreeColumns::GetLastVisibleColumn(bool ConsiderAllowFocus) const {
    for (auto It = FPositionToIndex.rbegin(); It != FPositionToIndex.rend(); ++It) {
        const TLTColumnOptions O = Items(*It)->FOptions;
        // The same test as GetFirstVisibleColumn, scanning from the right end of the display
        // order.
        if (O.Contains(coVisible) && (!ConsiderAllowFocus || O.Contains(coAllowFocus))) return *It;
    }
    return ColumnNotFound;
}

TColumnIndex TLeanTreeColumns::GetNextVisibleColumn(TColumnIndex Column, bool ConsiderAllowFocus) const {
    if (!IsValidColumn(Column)) return ColumnNotFound;
    // Starts right after the column's position in the display order, not after its index.
    for (TColumnPosition P = Items(Column)->FPosition + 1; P < FPositionToIndex.size(); ++P) {
        const TLTColumnOptions O = Items(FPositionToIndex[P])->FOptions;
        if (O.Contains(coVisible) && (!ConsiderAllowFocus || O.Contains(coAllowFocus)))
            return FPositionToIndex[P];
    }
    return ColumnNotFound;
}

TColumnIndex TLeanTreeColumns::GetPreviousVisibleColumn(TColumnIndex Column, bool ConsiderAllowFocus) const {
    if (!IsValidColumn(Column)) return ColumnNotFound;
    // Counts down from the position just before the column's. At position 0 the loop does not run.
    for (TColumnPosition P = Items(Column)->FPosition; P-- > 0;) {
        const TLTColumnOptions O = Items(FPositionToIndex[P])->FOptions;
        if (O.Contains(coVisible) && (!ConsiderAllowFocus || O.Contains(coAllowFocus)))
            return FPositionToIndex[P];
    }
    return ColumnNotFound;
}

TColumnIndex TLeanTreeColumns::GetFirstColumn() const {
    // The column at position 0, or ColumnNotFound without columns.
    return FPositionToIndex.empty() ? ColumnNotFound : FPositionToIndex[0];
}

TColumnIndex TLeanTreeColumns::GetNextColumn(TColumnIndex Column) const {
    if (!IsValidColumn(Column)) return ColumnNotFound;
    // Neighbours follow the display order, through the column's FPosition.
    const TColumnPosition P = Items(Column)->FPosition + 1;
    return P < FPositionToIndex.size() ? FPositionToIndex[P] : ColumnNotFound;
}

TColumnIndex TLeanTreeColumns::GetPreviousColumn(TColumnIndex Column) const {
    if (!IsValidColumn(Column)) return ColumnNotFound;
    const TColumnPosition P = Items(Column)->FPosition;
    // At position 0 there is no previous column.
    return P > 0 ? FPositionToIndex[P - 1] : ColumnNotFound;
}

std::vector<TLeanTreeColumn*> TLeanTreeColumns::GetVisibleColumns() const {
    std::vector<TLeanTreeColumn*> Result;
    // The result is in display order, not index order.
    for (TColumnIndex Index : FPositionToIndex)
        if (Items(Index)->FOptions.Contains(coVisible)) Result.push_back(Items(Index));
    return Result;
}

int TLeanTreeColumns::GetVisibleFixedWidth() const {
    int Sum = 0;
    // Counts each column for which IsFixed holds, in index order.
    for (int I = 0; I < Count(); ++I)
        if (Items(I)->IsFixed()) Sum += Items(I)->FWidth;
    return Sum;
}

int TLeanTreeColumns::GetScrollWidth() const {
    // The average width of the visible columns that are not fixed, rounded. For example, 100 and
    // 70 give 85. Without any, it is the tree's indent, or 18 without a tree.
    int Sum = 0, N = 0;
    for (int I = 0; I < Count(); ++I) {
        const TLeanTreeColumn* C = Items(I);
        if (C->FOptions.Contains(coVisible) && !C->FOptions.Contains(coFixed)) {
            Sum += C->FWidth;
            ++N;
        }
    }
    if (N == 0) {
        TBaseLeanTree* T = FHeader ? FHeader->Treeview() : nullptr;
        return T ? static_cast<int>(T->Indent()) : 18;
    }
    return static_cast<int>(Round(static_cast<double>(Sum) / N));
}

int TLeanTreeColumns::TotalWidth() const {
    const TColumnIndex Last = GetLastVisibleColumn();
    if (Last < 0) return 0;
    // The right edge of the last visible column in display order, taken from its layout left.
    return Items(Last)->FLeft + Items(Last)->FWidth;
}

// The first parameter is not used. The auto-size column comes from the header alone.
void TLeanTreeColumns::FitAutoSizeColumn(TColumnIndex, bool Force) {
    if (Count() == 0 || !FHeader) return;
    TColumnIndex Index = FHeader->FAutoSizeIndex;
    // Without a valid auto-size index, the last column by index is sized.
    if (!IsValidColumn(Index)) Index = Count() - 1;
    TLeanTreeColumn* C = Items(Index);
    TBaseLeanTree* T = FHeader->Treeview();
    // The client width once the window exists, the control's whole width before that.
    int NewWidth = T ? (T->HandleAllocated() ? T->ClientWidth() : T->Width()) : 0;
    for (int I = 0; I < Count(); ++I)
        if (I != Index && Items(I)->FOptions.Contains(coVisible)) NewWidth -= Items(I)->FWidth;
    // The minimum wins over a smaller maximum. For example, a client of 500 with other visible
    // columns of 120 and 180 gives 200, within the column's limits.
    NewWidth = std::max(std::min(NewWidth, C->FMaxWidth), C->FMinWidth);
    if (NewWidth == C->FWidth && !Force) return;
    C->FLastWidth = C->FWidth;
    // Written directly rather than through SetWidth, whose own auto-resize step would call back
    // into this method.
    C->FWidth = NewWidth;
    LayOutColumns(false);
    if (T) T->DoColumnResize(Index);
}

void TLeanTreeColumns::AnimatedResize(TColumnIndex Column, int NewWidth) {
    if (!IsValidColumn(Column)) return;
    TLeanTreeColumn* C = Items(Column);
    // Clamped as SetWidth clamps a column that is not fixed, with the upper bound raised to the
    // minimum when needed.
    NewWidth = std::clamp(NewWidth, C->FMinWidth, std::max(C->FMinWidth, C->FMaxWidth));
    if (NewWidth == C->FWidth) return;
    TBaseLeanTree* T = FHeader ? FHeader->Treeview() : nullptr;
    const bool Animated = T && T->HandleAllocated() &&
                          !FHeader->Options().Contains(hoDisableAnimatedResize) &&
                          !C->FOptions.Contains(coDisableAnimatedResize);
    if (Animated) {
        // The area right of the column slides step by step; the clock of the tree's timer
        // service paces the steps.
        TLTTimerService& Clock = T->Timers();
        // Integer division over 32 steps. For example, a change of +100 scrolls 3 pixels a step,
        // 96 in all, and SetWidth at the end sets the exact width. A change under 32 pixels
        // scrolls nothing and only waits.
        const int Step = (NewWidth - C->FWidth) / 32;
        const int Right = C->FLeft + C->FWidth + T->OffsetX();
        TRect Area{Right, 0, T->ClientWidth(), T->ClientHeight()};
        const HWND Window = T->WindowHandle();
        for (int I = 0; I < 32; ++I) {
            // The strip uncovered is invalidated and painted in the tree's colour.
            if (Step != 0 && !Area.IsEmpty()) ScrollWindowEx(Window, Step, 0, &Area, &Area, SW_INVALIDATE);
            if (FHeader->Options().Contains(hoVisible)) T->InvalidateHeader();
            // Each of the 32 steps waits for the clock to move on by one unit.
            Clock.WaitUntil(Clock.Now() + 1);
        }
    }
    // The real width change and its notifications come only after the animation.
    C->SetWidth(NewWidth);
}

void TLeanTreeColumns::SaveToStream(TStream* Stream) const {
    WriteInt(Stream, Count());
    for (int I = 0; I < Count(); ++I)
        Items(I)->SaveToStream(Stream);
    // The map is written only when columns exist, matching the reader, which reads a map only for
    // a count above zero.
    for (TColumnIndex Index : FPositionToIndex)
        if (Count() > 0) WriteInt(Stream, Index);
    WriteInt(Stream, FDefaultWidth);
}

void TLeanTreeColumns::LoadFromStream(TStream* Stream, int Version) {
    const Int64 Start = Stream->Position();
    TColumnsRecord R;
    try {
        // Read whole first, so a damaged record leaves the columns as they were.
        R = ReadColumnsRecord(Stream, Version);
    } catch (EReadError&) {
        Stream->SetPosition(Start);
        throw;
    }
    BeginUpdate();
    {
        TScopeExit End([this] { EndUpdate(); });
        Clear();
        for (const TColumnRecord& C : R.Columns)
            ApplyColumnRecord(Add(), C);
        FPositionToIndex = R.Map;
        // Positions are taken straight from the map, which the reader checked to be a permutation.
        for (std::size_t P = 0; P < R.Map.size(); ++P)
            Items(R.Map[P])->FPosition = static_cast<TColumnPosition>(P);
        if (R.HasDefaultWidth) FDefaultWidth = R.DefaultWidth;
        FNeedPositionsFix = false;
    }
    // Forced after the update ends, because layout was held back during it.
    LayOutColumns(true);
}

// ==== TLTFixedAreaConstraints ====================================================================

void TLTFixedAreaConstraints::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TLTFixedAreaConstraints*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    // Copies the raw values without the setters' cross checks, then reports one change.
    FMaxHeightPercent = Other->FMaxHeightPercent;
    FMaxWidthPercent = Other->FMaxWidthPercent;
    FMinHeightPercent = Other->FMinHeightPercent;
    FMinWidthPercent = Other->FMinWidthPercent;
    Change();
}

void TLTFixedAreaConstraints::Change() {
    // The header's handler applies the limits at once, or marks them for when the tree has a
    // window.
    if (OnChange) OnChange(this);
}

void TLTFixedAreaConstraints::SetMaxHeightPercent(int Value) {
    Value = std::clamp(Value, 0, 100);
    if (Value == FMaxHeightPercent) return;
    // Zero means no maximum. A real maximum below the minimum drags the minimum down; for example,
    // with min 40, setting max 30 gives min 30.
    if (Value > 0 && Value < FMinHeightPercent) FMinHeightPercent = static_cast<Byte>(Value);
    FMaxHeightPercent = static_cast<Byte>(Value);
    Change();
}

void TLTFixedAreaConstraints::SetMaxWidthPercent(int Value) {
    Value = std::clamp(Value, 0, 100);
    if (Value == FMaxWidthPercent) return;
    // The same rule for widths: a real maximum below the minimum lowers the minimum to it.
    if (Value > 0 && Value < FMinWidthPercent) FMinWidthPercent = static_cast<Byte>(Value);
    FMaxWidthPercent = static_cast<Byte>(Value);
    Change();
}

void TLTFixedAreaConstraints::SetMinHeightPercent(int Value) {
    Value = std::clamp(Value, 0, 100);
    if (Value == FMinHeightPercent) return;
    // A minimum above a real maximum pushes the maximum up to it; a zero maximum stays unlimited.
    if (FMaxHeightPercent > 0 && Value > FMaxHeightPercent) FMaxHeightPercent = static_cast<Byte>(Value);
    FMinHeightPercent = static_cast<Byte>(Value);
    Change();
}

void TLTFixedAreaConstraints::SetMinWidthPercent(int Value) {
    Value = std::clamp(Value, 0, 100);
    if (Value == FMinWidthPercent) return;
    // The same rule for widths: a minimum above a real maximum pushes the maximum up to it.
    if (FMaxWidthPercent > 0 && Value > FMaxWidthPercent) FMaxWidthPercent = static_cast<Byte>(Value);
    FMinWidthPercent = static_cast<Byte>(Value);
    Change();
}

// ==== TLTHeader ==================================================================================

TLTHeader::TLTHeader(TBaseLeanTree* AOwner)
    : FOwner(AOwner), FFont(std::make_unique<TFont>()),
      FFixedAreaConstraints(std::make_unique<TLTFixedAreaConstraints>(this)),
      FImageChangeLink(std::make_unique<TChangeLink>()) {
    FFont->OnChange = [this](TObject*) { HeaderFontChanged(); };
    FFixedAreaConstraints->OnChange = [this](TObject*) {
        // Without a window, client sizes are unknown, so TreeWindowCreated applies the limits
        // later through hsNeedScaling.
        if (TreeHasWindow())
            ApplyFixedAreaConstraints();
        else
            FStates.Include(hsNeedScaling);
    };
    // Any change in the header's image list repaints the header.
    FImageChangeLink->OnChange = [this](TObject*) { Invalidate(); };
    // A dragged column shows darkened and see-through, without a fade.
    FDragImage = std::make_unique<TLTDragImage>(AOwner);
    FDragImage->SetFade(false);
    FDragImage->SetPostBlendBias(0);
    FDragImage->SetPreBlendBias(-50);
    FDragImage->SetTransparency(140);
}

TLeanTreeColumnsClass TLTHeader::ColumnsClassFor() {
    // The factory MakeColumns calls; returning another factory puts another column collection in
    // place.
    return [](TLTHeader* Owner) { return new TLeanTreeColumns(Owner); };
}

TLeanTreeColumns* TLTHeader::MakeColumns() const {
    // Made after construction, so that a descendant's choice is asked.
    auto* Self = const_cast<TLTHeader*>(this);
    // Replaces any earlier collection, deleting it with its columns.
    FColumns.reset(Self->ColumnsClassFor()(Self));
    return FColumns.get();
}

TLTHeader::~TLTHeader() {
    if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
    // The header's columns must not fix indices through a header that is going, so they all skip
    // it.
    if (FColumns) FColumns->FClearing = true;
}

TPersistent* TLTHeader::GetOwner() const {
    return FOwner;
}

bool TLTHeader::TreeLoading() const {
    return FOwner && FOwner->ComponentState().Contains(csLoading);
}

bool TLTHeader::TreeHasWindow() const {
    return FOwner && FOwner->HandleAllocated();
}

void TLTHeader::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TLTHeader*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    // Goes through the setters, so each value is clamped and repainted as if set by hand. The
    // fixed-area limits are applied once more at the end.
    SetAutoSizeIndex(Other->FAutoSizeIndex);
    SetBackground(Other->FBackground);
    SetColumns(Other->Columns());
    SetFont(Other->FFont.get());
    FFixedAreaConstraints->Assign(Other->FFixedAreaConstraints.get());
    SetHeight(Other->FHeight);
    SetImages(Other->FImages);
    SetMainColumn(Other->FMainColumn);
    SetOptions(Other->FOptions);
    SetParentFont(Other->FParentFont);
    // Through the setter, so that this tree hears when the menu goes.
    SetPopupMenu(Other->FPopupMenu);
    SetSortColumn(Other->FSortColumn);
    SetSortDirection(Other->FSortDirection);
    SetStyle(Other->FStyle);
    ApplyFixedAreaConstraints();
}

bool TLTHeader::ColumnVisible(TColumnIndex Column) const {
    // False for an invalid index, as well as for a hidden column.
    return IsValidColumn(Column) && Columns()->Items(Column)->Options().Contains(coVisible);
}

bool TLTHeader::AllowFocus(TColumnIndex Column) const {
    return IsValidColumn(Column) && Columns()->Items(Column)->Options().Contains(coAllowFocus);
}

bool TLTHeader::ColumnBounds(TColumnIndex Column, int& Left, int& Right) const {
    Left = Right = 0;
    // An invalid column gives false with both edges 0.
    if (!IsValidColumn(Column)) return false;
    Columns()->GetColumnBounds(Column, Left, Right);
    return true;
}

void TLTHeader::SetHeight(int Value) {
    // Without a window the height is stored unchecked. hsNeedScaling has ApplyFixedAreaConstraints
    // check it against the limits once the window exists.
    if (!TreeHasWindow()) {
        if (Value != FHeight) {
            FHeight = Value;
            if (FOwner && FOptions.Contains(hoVisible)) FOwner->HeaderLayoutChanged();
        }
        FStates.Include(hsNeedScaling);
        return;
    }
    // The percentages refer to the client height plus the header, when the header is shown.
    const int T = FOwner->ClientHeight() + (FOptions.Contains(hoVisible) ? FHeight : 0);
    const TLTFixedAreaConstraints* C = FFixedAreaConstraints.get();
    int Lower = FMinHeight, Upper = FMaxHeight;
    // For example, with a client height of 380 and a visible header of 20, T is 400. A 10 percent
    // maximum allows 40, so a requested 60 becomes 40.
    if (C->MaxHeightPercent() > 0) Lower = std::min(Lower, T * C->MaxHeightPercent() / 100);
    if (C->MinHeightPercent() > 0) Upper = std::max(Upper, T * C->MinHeightPercent() / 100);
    Value = std::min(Upper, std::max(Lower, Value));
    if (C->MinHeightPercent() > 0) Value = std::max(Value, T * C->MinHeightPercent() / 100);
    if (C->MaxHeightPercent() > 0) Value = std::min(Value, T * C->MaxHeightPercent() / 100);
    if (Value == FHeight) return;
    FHeight = Value;
    // Under hsScaling the frame is refreshed by ApplyFixedAreaConstraints, and only when the
    // height really moved.
    if (!TreeLoading() && !FStates.Contains(hsScaling)) RefreshNonClientArea();
    FOwner->Invalidate();
}

void TLTHeader::SetDefaultHeight(int Value) {
    Value = std::clamp(Value, FMinHeight, std::max(FMinHeight, FMaxHeight));
    // A header still at its default height follows the new default. For example, at height 20 with
    // default 20, setting 24 gives height 24, while a header at 30 stays at 30.
    if (FHeight == FDefaultHeight) SetHeight(Value);
    FDefaultHeight = Value;
}

void TLTHeader::SetMinHeight(int Value) {
    // Clamped to 0..FMaxHeight; the current height is then checked against it.
    FMinHeight = std::clamp(Value, 0, FMaxHeight);
    SetHeight(FHeight);
}

void TLTHeader::SetMaxHeight(int Value) {
    // Never below the minimum; the current height is then checked against it.
    FMaxHeight = std::max(Value, FMinHeight);
    SetHeight(FHeight);
}

void TLTHeader::SetFont(TFont* Value) {
    FFont->Assign(Value);
    // An explicit font stops following the tree's font.
    FParentFont = false;
}

void TLTHeader::SetParentFont(bool Value) {
    if (FParentFont == Value) return;
    FParentFont = Value;
    // Switching it on copies the tree's font at once. Switching it off keeps the font as it is.
    if (Value && FOwner) FFont->Assign(FOwner->Font());
}

void TLTHeader::ScaleHeader(int M, int D) {
    if (!FParentFont) {
        // Only a font of its own is scaled; a parent font is the tree's to scale. For example, M
        // 144 and D 96 turn height 20 into 30.
        FFont->SetHeight(MulDiv(FFont->Height(), M, D));
        FFont->SetPixelsPerInch(ScreenPixelsPerInch);
    }
    SetHeight(MulDiv(FHeight, M, D));
}

void TLTHeader::TreeWindowCreated() {
    // What waited for the window: the limits set before it came, the auto-size column's fit to
    // its client, and a grown font.
    if (FStates.Contains(hsNeedScaling)) ApplyFixedAreaConstraints();
    if (FOptions.Contains(hoAutoResize)) Columns()->FitAutoSizeColumn(ColumnNotFound, false);
    // Spring columns share the changes from the first window's width on.
    if (FLastWidth == 0 && FOwner) FLastWidth = FOwner->ClientWidth();
    // Runs a font change once that came before the window existed, and clears the pending flag.
    if (std::exchange(FFontGrowPending, false)) HeaderFontChanged();
}

void TLTHeader::HeaderFontChanged() {
    // The text is measured on the tree's canvas, which needs its window.
    FFontGrowPending = !TreeHasWindow();
    // Only with toAutoChangeScale, and only once the window exists to measure on.
    if (FOwner && FOwner->TreeOptions()->AutoOptions().Contains(toAutoChangeScale) && !FFontGrowPending) {
        TCanvas* C = FOwner->Canvas();
        C->Font()->Assign(FFont.get());
        int Spacing = 0;
        for (int I = 0; I < Columns()->Count(); ++I)
            Spacing = std::max(Spacing, Columns()->Items(I)->Spacing());
        // The text height plus one and a half times the largest column spacing. For example, text
        // height 16 with spacing 3 gives 16 + 3 + 1 = 20. The header grows to fit but never
        // shrinks here.
        const int Needed = C->TextHeight(u"Q") + Spacing + Spacing / 2;
        if (Needed > FHeight) SetHeight(Needed);
    }
    Invalidate();
}

void TLTHeader::SetOptions(TLTHeaderOptions Value) {
    const TLTHeaderOptions Old = FOptions;
    if (Old == Value) return;
    FOptions = Value;
    // Switching hoAutoResize either way fits the auto-size column again.
    const bool AutoResizeChanged = Old.Contains(hoAutoResize) != Value.Contains(hoAutoResize);
    if (AutoResizeChanged && Columns()->Count() > 0) {
        Columns()->FitAutoSizeColumn(ColumnNone, false);
        if (TreeHasWindow()) {
            FOwner->UpdateHorizontalScrollBar(false);
            if (Value.Contains(hoAutoResize)) FOwner->Invalidate();
        }
    }
    // Showing or hiding the header changes the tree's frame layout.
    if (Old.Contains(hoVisible) != Value.Contains(hoVisible) && FOwner) FOwner->HeaderLayoutChanged();
    if (TreeLoading() || !TreeHasWindow()) return;
    Invalidate();
    FOwner->Invalidate();
}

void TLTHeader::SetStyle(TLTHeaderStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    if (!TreeLoading()) Invalidate();
}

void TLTHeader::SetBackground(TColor Value) {
    if (FBackground == Value) return;
    FBackground = Value;
    Invalidate();
}

void TLTHeader::SetAutoSizeIndex(TColumnIndex Value) {
    if (FAutoSizeIndex == Value) return;
    FAutoSizeIndex = Value;
    // Refits only while hoAutoResize is on.
    if (FOptions.Contains(hoAutoResize)) Columns()->FitAutoSizeColumn(ColumnNone, false);
}

void TLTHeader::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    TCustomImageList* Old = std::exchange(FImages, Value);
    // Image changes are heard from the new list only.
    if (Old) Old->UnRegisterChanges(FImageChangeLink.get());
    if (FImages) FImages->RegisterChanges(FImageChangeLink.get());
    // The tree hears when the list goes, and drops it.
    if (FOwner) {
        // The tree stops tracking the old list, and asks to hear when the new one is freed.
        FOwner->ForgetLinked(Old);
        if (FImages) FImages->FreeNotification(FOwner);
    }
    if (!TreeLoading()) Invalidate();
}

void TLTHeader::SetPopupMenu(TPopupMenu* Value) {
    if (FPopupMenu == Value) return;
    TPopupMenu* Old = std::exchange(FPopupMenu, Value);
    if (FOwner) {
        // The tree stops tracking the old menu, and asks to hear when the new one is freed.
        FOwner->ForgetLinked(Old);
        if (FPopupMenu) FPopupMenu->FreeNotification(FOwner);
    }
}

void TLTHeader::SetMainColumn(TColumnIndex Value) {
    // While the tree loads, the value is stored unchecked, because the columns may not all be
    // there yet.
    if (TreeLoading()) {
        FMainColumn = Value;
        return;
    }
    // Clamped to the existing columns; for example, with 3 columns 7 gives 2 and -1 gives 0.
    // Without columns it is ColumnNone.
    Value = Columns()->Count() == 0 ? ColumnNone : std::clamp(Value, 0, Columns()->Count() - 1);
    if (Value == FMainColumn) return;
    FMainColumn = Value;
    if (FOwner) {
        FOwner->MainColumnSwitched();
        // Without toExtendedFocus, the focus follows the main column.
        if (!FOwner->TreeOptions()->SelectionOptions().Contains(toExtendedFocus))
            FOwner->FFocusedColumn = Value;
        FOwner->Invalidate();
    }
}

void TLTHeader::ClampMainColumn() {
    // Without columns both steps run, and the result is -1.
    if (FMainColumn < 0) FMainColumn = 0;
    if (FMainColumn > Columns()->Count() - 1) FMainColumn = Columns()->Count() - 1;
}

void TLTHeader::SetSortColumn(TColumnIndex Value) {
    if (TreeLoading())
        FSortColumn = Value;
    else
        ApplySortColumn(Value);
}

void TLTHeader::ApplySortColumn(TColumnIndex Value) {
    // Clamped to the existing columns; for example, with 3 columns 5 gives 2. A change repaints
    // the header and may sort.
    Value = std::clamp<TColumnIndex>(Value, ColumnNone, Columns()->Count() - 1);
    if (Value == FSortColumn) return;
    FSortColumn = Value;
    Invalidate();
    ResortTree();
}

void TLTHeader::SetSortDirection(TSortDirection Value) {
    if (Value == FSortDirection) return;
    FSortDirection = Value;
    Invalidate();
    ResortTree();
}

void TLTHeader::ResortTree() {
    // No sorting while the tree is in an update.
    if (!FOwner || FOwner->UpdateCount() > 0) return;
    // Sorts only with toAutoSort or hoHeaderClickAutoSort.
    if (FOwner->TreeOptions()->AutoOptions().Contains(toAutoSort) || FOptions.Contains(hoHeaderClickAutoSort))
        FOwner->SortTree(FSortColumn, FSortDirection, true);
}

void TLTHeader::RefreshNonClientArea() {
    if (FOwner) FOwner->HeaderLayoutChanged();
}

void TLTHeader::Invalidate(TLeanTreeColumn* Column, bool ExpandToBorder) {
    // Nothing to repaint while the header is hidden or the tree has no window.
    if (!FOwner || !FOptions.Contains(hoVisible) || !FOwner->HandleAllocated()) return;
    // The header is a strip of the tree's frame: without a column the window repaints it whole.
    if (!Column) return FOwner->InvalidateHeader();
    const TRect Header = FOwner->HeaderRect(); // window coordinates
    // The column where it is shown over the client area (scrolled unless fixed, and shifted
    // right to left), in window coordinates.
    const TRect Client = FOwner->NonClientMargins();
    int Left = 0, Right = 0;
    // Horizontal edges relative to the client area, as GetColumnBounds gives them.
    Columns()->GetColumnBounds(Column->Index(), Left, Right);
    TRect R{Client.Left + Left, Header.Top, Client.Left + Right, Header.Bottom};
    // A resized column moves the ones after it: up to the border they lie towards, or the whole
    // width when every resize repaints the header whole.
    if (ExpandToBorder) {
        if (FOptions.Contains(hoFullRepaintOnResize)) {
            R.Left = Header.Left;
            R.Right = Header.Right;
        } else if (FOwner->UseRightToLeftAlignment()) {
            R.Left = Header.Left;
        } else {
            R.Right = Header.Right;
        }
    }
    // RedrawWindow takes client coordinates; the header lies above the client area.
    OffsetRect(R, -Client.Left, -Client.Top);
    RedrawWindow(FOwner->WindowHandle(), &R, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN);
}

int TLTHeader::ResizeColumns(int ChangeBy, TColumnIndex RangeStartCol, TColumnIndex RangeEndCol,
                             TLTColumnOptions Options) {
    // Returns the width actually applied, which the columns' limits can make smaller than
    // ChangeBy.
    if (ChangeBy == 0) return 0;
    const int N = Columns()->Count();
    RangeStartCol = std::clamp(RangeStartCol, 0, std::max(N - 1, 0));
    RangeEndCol = std::clamp(RangeEndCol < 0 ? N - 1 : RangeEndCol, 0, std::max(N - 1, 0));
    if (N == 0 || RangeStartCol > RangeEndCol) return 0;
    const bool Growing = ChangeBy > 0;
    const int Sign = Growing ? 1 : -1;
    // Odd pixels are handed out from the range start when growing, and from the range end when
    // shrinking.
    const TColumnIndex StartCol = Growing ? RangeStartCol : RangeEndCol;
    int Rest = std::abs(ChangeBy);

    std::vector<int> Widths(static_cast<std::size_t>(N)), Limits(static_cast<std::size_t>(N));
    std::vector<bool> Takes(static_cast<std::size_t>(N), false);
    for (int I = RangeStartCol; I <= RangeEndCol; ++I) {
        const TLeanTreeColumn* C = Columns()->Items(I);
        const auto U = static_cast<std::size_t>(I);
        Widths[U] = C->Width();
        Limits[U] = Growing ? C->MaxWidth() : C->MinWidth();
        // Only columns whose options include all of Options take part; the others keep their
        // width.
        Takes[U] = Options <= C->Options();
    }
    std::vector<bool> EverTook(static_cast<std::size_t>(N), false);
    // Each round shares the rest evenly among the columns with room left. It ends when nothing is
    // left, no column can move, or a round changes nothing.
    while (Rest >= 1) {
        const int RestBefore = Rest;
        int Room = 0, Count = 0;
        std::vector<bool> Active(static_cast<std::size_t>(N), false);
        for (;;) {
            Room = Count = 0;
            std::size_t Widest = SIZE_MAX;
            for (int I = RangeStartCol; I <= RangeEndCol; ++I) {
                const auto U = static_cast<std::size_t>(I);
                Active[U] = Takes[U] && (Growing ? Widths[U] < Limits[U] : Widths[U] > Limits[U]);
                if (!Active[U]) continue;
                Room += Growing ? Limits[U] - Widths[U] : Widths[U] - Limits[U];
                ++Count;
                if (Widest == SIZE_MAX || Widths[U] > Widths[Widest]) Widest = U;
            }
            // While scaling down, the widest column's minimum gives way a tenth at a time.
            if (FStates.Contains(hsScaling) && !Growing && Room < std::abs(ChangeBy) && Widest != SIZE_MAX &&
                Limits[Widest] > 10) {
                Limits[Widest] -= Limits[Widest] / 10;
                continue;
            }
            break;
        }
        if (Count == 0) break;
        // Taken before Rest is capped by Room. For example, growing by 10 over 3 columns with
        // ample room gives a share of 3 each, and 1 pixel is left over.
        const int Remainder = Rest % Count;
        Rest = std::min(Rest, Room);
        const int Share = Rest / Count;
        for (int I = RangeStartCol; I <= RangeEndCol; ++I) {
            const auto U = static_cast<std::size_t>(I);
            if (!Active[U]) continue;
            EverTook[U] = true;
            const int Allowed = Growing ? Limits[U] - Widths[U] : Widths[U] - Limits[U];
            const int Change = std::min(Share, Allowed);
            Widths[U] += Sign * Change;
            Rest -= Change;
        }
        // Odd pixels go one at a time to the columns that did not get one last time.
        int Odd = std::min(Remainder, Rest);
        int I = StartCol, Flips = 0;
        while (Odd > 0 && Flips < 2) {
            const auto U = static_cast<std::size_t>(I);
            TLeanTreeColumn* C = Columns()->Items(I);
            const bool HasRoom = Growing ? Widths[U] < Limits[U] : Widths[U] > Limits[U];
            if (Active[U] && HasRoom && C->FBonusPixel != Growing) {
                Widths[U] += Sign;
                C->FBonusPixel = Growing;
                --Odd;
                --Rest;
            }
            I += Sign;
            if (I < RangeStartCol || I > RangeEndCol) {
                for (int J = RangeStartCol; J <= RangeEndCol; ++J)
                    if (Active[static_cast<std::size_t>(J)])
                        Columns()->Items(J)->FBonusPixel = !Columns()->Items(J)->FBonusPixel;
                I = StartCol;
                ++Flips;
            }
        }
        // A round without progress ends the loop.
        if (Rest == RestBefore) break;
    }
    int Applied = 0;
    FStates.Include(hsResizing);
    // hsResizing keeps SetWidth from clearing the bonus-pixel flags set above. It is dropped again
    // even if a setter throws.
    TScopeExit Leave([this] { FStates.Exclude(hsResizing); });
    for (int I = RangeStartCol; I <= RangeEndCol; ++I) {
        const auto U = static_cast<std::size_t>(I);
        // Columns that never took part are not touched.
        if (!EverTook[U]) continue;
        TLeanTreeColumn* C = Columns()->Items(I);
        Applied += Widths[U] - C->Width();
        C->SetWidth(Widths[U]);
    }
    return Applied;
}

void TLTHeader::AutoFitColumns(bool Animated, TSmartAutoFitType SmartAutoFitType, int RangeStartCol,
                               int RangeEndCol) {
    const int N = Columns()->Count();
    if (RangeStartCol < 0) RangeStartCol = 0;
    if (RangeEndCol < 0 || RangeEndCol >= N) RangeEndCol = N - 1;
    if (N == 0 || RangeStartCol > RangeEndCol || !FOwner) return;
    FOwner->StartOperation(okAutoFitColumns);
    TScopeExit End([this] { FOwner->EndOperation(okAutoFitColumns); });
    if (FOwner->OnBeforeAutoFitColumns) FOwner->OnBeforeAutoFitColumns(this, SmartAutoFitType);
    // The range counts display positions, not indices.
    for (int P = RangeStartCol; P <= RangeEndCol; ++P) {
        const TColumnIndex Index = Columns()->ColumnFromPosition(static_cast<TColumnPosition>(P));
        if (!Columns()->IsValidColumn(Index)) continue;
        TLeanTreeColumn* C = Columns()->Items(Index);
        if (!C->Options().Contains(coVisible) || !C->Options().Contains(coResizable)) continue;
        bool Allowed = true;
        TSmartAutoFitType FitType = SmartAutoFitType;
        // The event may refuse a column or change its fit type. A cancelled operation skips the
        // rest.
        if (FOwner->OnBeforeAutoFitColumn) FOwner->OnBeforeAutoFitColumn(this, Index, FitType, Allowed);
        if (!Allowed || FOwner->OperationCanceled()) continue;
        const bool Smart = FitType == smaAllColumns ||
                           (FitType == smaUseColumnOption && C->Options().Contains(coSmartResize));
        // The width comes from the tree's measurement, in its smart form when chosen.
        const int NewWidth = FOwner->GetMaxColumnWidth(Index, Smart);
        if (Animated)
            Columns()->AnimatedResize(Index, NewWidth);
        else
            C->SetWidth(NewWidth);
        if (FOwner->OnAfterAutoFitColumn) FOwner->OnAfterAutoFitColumn(this, Index);
    }
    if (FOwner->OnAfterAutoFitColumns) FOwner->OnAfterAutoFitColumns(this);
}

void TLTHeader::RestoreColumns() {
    // Walks the display order from right to left, restoring each visible resizable column.
    for (auto It = Columns()->FPositionToIndex.rbegin(); It != Columns()->FPositionToIndex.rend(); ++It) {
        TLeanTreeColumn* C = Columns()->Items(*It);
        if (C->Options().Contains(coVisible) && C->Options().Contains(coResizable)) C->RestoreLastWidth();
    }
}

void TLTHeader::ShareSpringWidth() {
    const int HeaderWidth = FOwner ? FOwner->ClientWidth() : 0;
    if (FOptions.Contains(hoAutoSpring) && FLastWidth > 0) {
        // D is the client width's change since the last call; it is shared evenly among the
        // visible spring columns.
        const int D = HeaderWidth - FLastWidth;
        std::vector<TLeanTreeColumn*> Springs;
        for (int I = 0; I < Columns()->Count(); ++I) {
            TLeanTreeColumn* C = Columns()->Items(I);
            if (C->Options().Contains(coVisible) && C->Options().Contains(coAutoSpring)) Springs.push_back(C);
        }
        if (D != 0 && !Springs.empty()) {
            const float Share = static_cast<float>(std::abs(D)) / static_cast<float>(Springs.size());
            float Left = static_cast<float>(std::abs(D));
            for (TLeanTreeColumn* C : Springs) {
                C->FSpringRest += Share;
                // Fractions collect in FSpringRest until they make a whole pixel. For example, +5
                // over two springs gives 2.5 each: 2 pixels now with 0.5 kept, and after a second
                // +5 each gets 3.
                if (C->FSpringRest >= 1) {
                    const int Whole = static_cast<int>(std::trunc(C->FSpringRest));
                    C->FSpringRest -= static_cast<float>(Whole);
                    C->SetWidth(C->Width() + (D > 0 ? Whole : -Whole));
                }
                Left -= Share;
                if (Left < 0) break;
            }
        }
    }
    // Stored even when nothing is shared, so the next call counts only the change from now on.
    FLastWidth = HeaderWidth;
}

void TLTHeader::ApplyFixedAreaConstraints() {
    if (!FOwner || FOwner->ComponentState().Contains(csDestroying)) return;
    // Applied once the window is there and the values are all read.
    if (!TreeHasWindow() || TreeLoading() || FStates.Contains(hsLoading)) {
        FStates.Include(hsNeedScaling);
        return;
    }
    FStates.Include(hsScaling);
    TScopeExit Leave([this] {
        FStates.Exclude(hsScaling);
        FStates.Exclude(hsNeedScaling);
    });
    const int Before = FHeight;
    // Runs the height through its limits again under hsScaling.
    SetHeight(FHeight);
    // The height was applied under hsScaling, which leaves the frame as it was: the client area
    // takes what the header gave up or took (a resize that keeps the height repaints no more).
    if (FHeight != Before) RefreshNonClientArea();
    const TLTFixedAreaConstraints* C = FFixedAreaConstraints.get();
    if (C->MaxWidthPercent() > 0 || C->MinWidthPercent() > 0) {
        for (int I = 0; I < Columns()->Count(); ++I) {
            TLeanTreeColumn* Col = Columns()->Items(I);
            // Fixed columns below their minimum are raised to it first, directly, without
            // notifications.
            if (Col->IsFixed() && Col->FWidth < Col->FMinWidth) Col->FWidth = Col->FMinWidth;
        }
        const int F = Columns()->GetVisibleFixedWidth();
        const int Client = FOwner->ClientWidth();
        const int Max = Client * C->MaxWidthPercent() / 100, Min = Client * C->MinWidthPercent() / 100;
        // The fixed area is brought into its percentage range. For example, a client of 800 with a
        // 25 percent maximum allows 200, so fixed columns totalling 260 are shrunk by 60.
        if (C->MaxWidthPercent() > 0 && Max < F)
            ResizeColumns(Max - F, 0, Columns()->Count() - 1, {coVisible, coFixed});
        else if (C->MinWidthPercent() > 0 && F < Min)
            ResizeColumns(Min - F, 0, Columns()->Count() - 1, {coVisible, coFixed});
        // Forced, since the widths above were changed without laying out.
        Columns()->LayOutColumns(true);
    }
}

// ---- The header record ----------------------------------------------------------------------------

void TLTHeader::SaveToStream(TStream* Stream) const {
    // -1 marks a record with a version number; a count of columns is never negative.
    WriteInt(Stream, -1);
    WriteInt(Stream, 6);
    Columns()->SaveToStream(Stream);
    WriteInt(Stream, FAutoSizeIndex);
    WriteInt(Stream, FBackground);
    WriteInt(Stream, FHeight);
    WriteInt(Stream, static_cast<std::int32_t>(FOptions.ToInt()));
    WriteInt(Stream, FStyle);
    WriteInt(Stream, FFont->Color());
    WriteInt(Stream, FFont->Height());
    // The font name goes as UTF-8 bytes, with its byte count as prefix.
    const AnsiString Name = StringToUtf8(FFont->Name());
    WriteInt(Stream, static_cast<std::int32_t>(Name.size()));
    if (!Name.empty()) Stream->WriteBuffer(Name.data(), static_cast<Int64>(Name.size()));
    WriteInt(Stream, FFont->Pitch());
    WriteInt(Stream, static_cast<std::int32_t>(FFont->Style().ToInt()));
    WriteInt(Stream, FMainColumn);
    WriteInt(Stream, FSortColumn);
    WriteInt(Stream, FSortDirection);
    WriteInt(Stream, FParentFont ? 1 : 0);
    WriteInt(Stream, FMaxHeight);
    WriteInt(Stream, FMinHeight);
    WriteInt(Stream, FDefaultHeight);
    WriteInt(Stream, FFixedAreaConstraints->FMaxHeightPercent);
    WriteInt(Stream, FFixedAreaConstraints->FMaxWidthPercent);
    WriteInt(Stream, FFixedAreaConstraints->FMinHeightPercent);
    WriteInt(Stream, FFixedAreaConstraints->FMinWidthPercent);
}

void TLTHeader::LoadFromStream(TStream* Stream) {
    const Int64 Start = Stream->Position();
    try {
        ReadHeaderRecord(Stream);
    } catch (EReadError&) {
        Stream->SetPosition(Start);
        throw;
    }
}

void TLTHeader::ReadHeaderRecord(TStream* Stream) {
    // Everything is read and checked first; the header changes only when the record is whole.
    int Version = -1;
    // A value of -1 or below means a version follows. Otherwise the value is already the column
    // count, so the stream steps back and the version stays -1, the oldest layout.
    const std::int32_t First = ReadInt(Stream);
    if (First <= -1)
        Version = ReadInt(Stream);
    else
        Stream->Seek(-4, soFromCurrent);
    const TColumnsRecord Columns = ReadColumnsRecord(Stream, Version);
    const TColumnIndex AutoSizeIndex = ReadInt(Stream);
    const TColor Background = ReadInt(Stream);
    const int Height = ReadInt(Stream);
    const auto Options = TLTHeaderOptions::FromInt(static_cast<std::uint32_t>(ReadInt(Stream)));
    const auto Style = static_cast<TLTHeaderStyle>(ReadOrdinal(Stream, 3));
    const TColor FontColor = ReadInt(Stream);
    const int FontHeight = ReadInt(Stream);
    const std::int32_t NameLength = ReadInt(Stream);
    // The name is one byte per character, so its length may not exceed the bytes left.
    if (NameLength < 0 || NameLength > BytesLeft(Stream)) StreamDamaged();
    std::string Name(static_cast<std::size_t>(NameLength), '\0');
    if (NameLength > 0) Stream->ReadBuffer(Name.data(), NameLength);
    const auto Pitch = static_cast<TFontPitch>(ReadOrdinal(Stream, 3));
    const auto FontStyle = TFontStyles::FromInt(static_cast<std::uint32_t>(ReadInt(Stream)));
    // Fields an older version lacks keep the header's current values.
    TColumnIndex MainColumn = FMainColumn, SortColumn = FSortColumn;
    TSortDirection SortDirection = FSortDirection;
    if (Version > 0) {
        MainColumn = ReadInt(Stream);
        SortColumn = ReadInt(Stream);
        SortDirection = static_cast<TSortDirection>(ReadOrdinal(Stream, 2));
    }
    bool ParentFont = FParentFont;
    int Limits[3] = {FMaxHeight, FMinHeight, FDefaultHeight};
    int Percents[4] = {FFixedAreaConstraints->FMaxHeightPercent, FFixedAreaConstraints->FMaxWidthPercent,
                       FFixedAreaConstraints->FMinHeightPercent, FFixedAreaConstraints->FMinWidthPercent};
    if (Version > 4) {
        ParentFont = ReadInt(Stream) != 0;
        for (int& L : Limits)
            L = ReadInt(Stream);
        for (int& P : Percents) {
            P = ReadInt(Stream);
            // Percentages outside 0..100 are damage; the setters' range would never store them.
            if (P < 0 || P > 100) StreamDamaged();
        }
    }

    // hsLoading keeps Clear from dropping the main, sort and auto-size indices.
    FStates.Include(hsLoading);
    const TLTHeaderOptions OldOptions = FOptions;
    // Options are emptied while the columns are rebuilt. Without hoVisible, Invalidate does
    // nothing, and no option reacts to the passing states.
    FOptions = {};
    // Runs also if a setter below throws: the loading state ends, and the tree hears of a resize
    // of all columns.
    TScopeExit Finish([this] {
        FStates.Exclude(hsLoading);
        if (FOwner) FOwner->DoColumnResize(ColumnNone);
    });
    this->Columns()->BeginUpdate();
    {
        TScopeExit End([this] { this->Columns()->EndUpdate(); });
        this->Columns()->Clear();
        for (const TColumnRecord& C : Columns.Columns)
            ApplyColumnRecord(this->Columns()->Add(), C);
        this->Columns()->FPositionToIndex = Columns.Map;
        for (std::size_t P = 0; P < Columns.Map.size(); ++P)
            this->Columns()->Items(Columns.Map[P])->FPosition = static_cast<TColumnPosition>(P);
        if (Columns.HasDefaultWidth) this->Columns()->FDefaultWidth = Columns.DefaultWidth;
        this->Columns()->FNeedPositionsFix = false;
    }
    this->Columns()->LayOutColumns(true);
    FMaxHeight = Limits[0];
    FMinHeight = Limits[1];
    FDefaultHeight = Limits[2];
    FFixedAreaConstraints->FMaxHeightPercent = static_cast<Byte>(Percents[0]);
    FFixedAreaConstraints->FMaxWidthPercent = static_cast<Byte>(Percents[1]);
    FFixedAreaConstraints->FMinHeightPercent = static_cast<Byte>(Percents[2]);
    FFixedAreaConstraints->FMinWidthPercent = static_cast<Byte>(Percents[3]);
    FAutoSizeIndex = AutoSizeIndex;
    SetBackground(Background);
    SetHeight(Height);
    // The old options come back first, so SetOptions reacts only to what really changed, such as
    // hoAutoResize or hoVisible.
    FOptions = OldOptions;
    SetOptions(Options);
    SetStyle(Style);
    FFont->SetColor(FontColor);
    FFont->SetHeight(FontHeight);
    FFont->SetName(Utf8ToString(Name));
    FFont->SetPitch(Pitch);
    FFont->SetStyle(FontStyle);
    if (Version > 0) {
        // Cleared first, so SetMainColumn sees a change and tells the tree even when the stored
        // value equals the old one.
        FMainColumn = ColumnNone;
        SetMainColumn(MainColumn);
        SetSortColumn(SortColumn);
        SetSortDirection(SortDirection);
    } else {
        // An old record keeps them, but only as far as its columns reach: an index of a column
        // that went would be written and then read back as another one.
        SetMainColumn(FMainColumn);
        SetSortColumn(FSortColumn);
    }
    // Only records from version 5 carry the parent-font flag.
    if (Version > 4) SetParentFont(ParentFont);
}
