// Picture cells: a blob field's bitmap ("Bitmap": fit; raster operation) and an image of the
// grid's image list chosen by the field's value ("ImageIndex").

#include "dataaware/edits/DBImage.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/grids/daDBGrid.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "platform/gui/ImgList.h"

#include <cmath>
#include <cstring>

namespace {

// Maps the second "Bitmap" parameter to a canvas copy mode by exact, case-sensitive name; an empty
// or unknown name gives cmSrcCopy.
TCopyMode RasterOperation(const String& Name) {
    struct Op {
        const char16_t* Name;
        TCopyMode Mode;
    };
    static const Op Ops[] = {{u"Source Copy", cmSrcCopy},
                             {u"Source Paint", cmSrcPaint},
                             {u"Source And", cmSrcAnd},
                             {u"Source Invert", cmSrcInvert},
                             {u"Source Erase", cmSrcErase},
                             {u"Not Source Copy", cmNotSrcCopy},
                             {u"Not Source Erase", cmNotSrcErase},
                             {u"Merge Paint", cmMergePaint}};
    for (const Op& O : Ops)
        if (Name == O.Name) return O.Mode;
    return cmSrcCopy;
}

// Semicolons become tabs so that daSplitTabs can split them: "Fit Height;Source And" gives two
// parts, the fit and then the raster operation.
std::vector<String> SemicolonParts(const String& S) {
    return daSplitTabs(StringReplace(S, u";", u"\t", {rfReplaceAll}));
}

// The field whose blob a picture cell shows: a lookup field's result in its lookup dataset, put
// on the record of the key; a calculated field's in the library's lookup table (a dataset without
// lookup tables shows the field's own value); the field itself otherwise. Nothing when the lookup
// finds no record.
TField* PictureField(TField* Field) {
    // A calculated field is only redirected when its dataset has lookup tables; daFindLookupValue
    // fills Result, and a failed search leaves the cell without a picture.
    if (Field->FieldKind() == fkCalculated && daGetLookupTables(Field->DataSet())) {
        String Key;
        TField* Result = nullptr;
        return daFindLookupValue(Field, Key, Result) ? Result : nullptr;
    }
    if (Field->FieldKind() != fkLookup) return Field;
    // Only the first name of a semicolon list is used: "CustNo;Branch" gives "CustNo", so a lookup
    // on several keys is matched on its first key alone.
    auto First = [](const String& Names) {
        const std::vector<String> Parts = SemicolonParts(Names);
        return Parts.empty() ? String() : Parts.front();
    };
    TDataSet* Lookup = Field->LookupDataSet();
    TField* Key = Field->DataSet() ? Field->DataSet()->FindField(First(Field->KeyFields)) : nullptr;
    // A lookup dataset that is missing or closed, or a key field that cannot be found, shows
    // nothing rather than another record's picture.
    if (!Lookup || !Lookup->Active() || !Key) return nullptr;
    const String LookupKey = First(Field->LookupKeyFields);
    if (Lookup->State() == dsBrowse) {
        if (!daLocateUnlessCurrent(Lookup, Key->AsString(), LookupKey, true, false)) return nullptr;
    } else {
        // A record being edited there is not posted for a picture: only that record can show.
        TField* Here = Lookup->FindField(LookupKey);
        if (!Here || Here->AsString() != Key->AsString()) return nullptr;
    }
    return Lookup->FindField(Field->LookupResultField);
}

} // namespace

// Paints the background first, then the bitmap as the fit parameter asks, then the frame or row
// lines; it always returns true, so the cell counts as drawn.
bool TdaCustomDBGrid::DrawBitmapCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState,
                                     const String& Params) {
    TCanvas* C = GridCanvas();
    const int DataRow = ARow - FTitleOffset, DataCol = ACol - FIndicatorOffset;
    // The scope makes the painted row the link's active record, so Fields and the lookup read that
    // row and not the current one.
    TActiveRecordScope Scope(*FDataLink, DataRow + FRowOffset);
    TField* Field = FDataLink->Fields(DataCol);
    FCalcCellRow = DataRow;
    FCalcCellCol = DataCol;
    const bool Highlighted = IsCellHighlighted(DataCol, DataRow, AState, String());
    C->Brush()->SetColor(CellBackColor(ACol));
    if (Highlighted) C->Brush()->SetColor(GetHighlightColor());
    DoCalcCellColorsDetect(Field, AState, C->Brush(), C->Font(), Highlighted);
    // A highlighted cell, or one whose brush a colour handler changed, is filled flat; any other
    // cell gets the row's blend bitmap.
    if (DrawCellInfo.DefaultDrawBackground) {
        if (Highlighted || ChangedBrushColor)
            C->FillRect(ARect);
        else
            FillWithBlendBitmap(ARect, DataRow, clNone);
    }
    const std::vector<String> P = SemicolonParts(Params);
    const String Fit = P.size() > 0 ? P[0] : String();
    TBitmap Bitmap;
    TDataSet* DS = FDataLink->DataSet();
    // The record being inserted, in the active slot, is painted without a picture; calculated and
    // lookup fields are still looked up.
    const bool Inserting = Field->FieldKind() == fkData && DS->State() == dsInsert &&
                           DataRow + FRowOffset == FDataLink->ActiveRecord();
    TField* Picture = nullptr;
    if (DrawCellInfo.DefaultDrawContents && !Inserting) {
        // A failing lookup paints only the cell's colours.
        try {
            Picture = PictureField(Field);
        } catch (const Exception&) {
        }
    }
    if (Picture && daReadBlobPicture(Picture, Bitmap)) {
        const TCopyMode OldMode = C->CopyMode();
        // The previous copy mode comes back when the scope ends, even if a copy below throws.
        TScopeExit Restore([&] { C->SetCopyMode(OldMode); });
        C->SetCopyMode(RasterOperation(P.size() > 1 ? P[1] : String()));
        // One-pixel offsets keep the picture clear of the column line and the row line when those
        // lines are drawn.
        const int L = FOptions.Contains(dgColLines) ? 1 : 0, R = FOptions.Contains(dgRowLines) ? 1 : 0;
        const int W = ARect.Width(), H = ARect.Height(), BW = Bitmap.Width(), BH = Bitmap.Height();
        if (Fit == u"Original Size") {
            // Clipped, not scaled: a 100x40 bitmap in a 60x20 cell copies its top-left 59x19
            // pixels.
            const int SW = std::min(BW, W - 1), SH = std::min(BH, H - 1);
            C->CopyRect(TRect(ARect.Left + L, ARect.Top + R, ARect.Left + L + SW, ARect.Top + R + SH),
                        Bitmap.Canvas(), TRect(0, 0, SW, SH));
        } else if (Fit == u"Stretch To Fit") {
            // Scaled to the whole cell, ignoring its aspect ratio.
            C->CopyRect(ARect, Bitmap.Canvas(), TRect(0, 0, BW, BH));
        } else if (Fit == u"Fit Height") {
            // The width keeps the aspect ratio at the cell's height: BW=200, BH=100, H=20 gives
            // Wanted=40; in a 30-pixel-wide cell SrcW=30*200/40=150 and DrawW=30, so the right
            // quarter is cut off instead of squeezed.
            const int Wanted = BW * H / BH;
            int SrcW = BW, DrawW = Wanted;
            if (W < Wanted) {
                SrcW = W * BW / Wanted;
                DrawW = W;
            }
            // Pictures of two pixels or less in either direction are skipped.
            if (DrawW > 2 && H > 2)
                C->CopyRect(TRect(ARect.Left + L, ARect.Top, ARect.Left + L + DrawW, ARect.Top + H - R),
                            Bitmap.Canvas(), TRect(0, 0, SrcW, BH));
        } else if (Fit == u"Fit Width") {
            // The same rule turned on its side: W=50, BW=100, BH=80 gives Wanted=40; in a
            // 30-pixel-high cell SrcH=80*30/40=60 and DrawH=30, so the bottom is cut off.
            const int Wanted = W * BH / BW;
            int SrcH = BH, DrawH = Wanted;
            if (H < Wanted) {
                SrcH = BH * H / Wanted;
                DrawH = H;
            }
            if (W > 2 && DrawH > 2)
                C->CopyRect(TRect(ARect.Left + L, ARect.Top, ARect.Left + L + W, ARect.Top + DrawH - R),
                            Bitmap.Canvas(), TRect(0, 0, BW, SrcH));
        }
    }
    // A highlighted cell gets a highlight frame in place of its row lines; any fit name not
    // matched above leaves only the background.
    if (Highlighted) {
        C->Brush()->SetColor(clHighlight);
        C->FrameRect(ARect);
    } else {
        DrawCellRowLines(ACol, ARow, ARect);
    }
    return true;
}

// The field's numeric value picks the image list entry to paint, centred in the cell; it always
// returns true.
bool TdaCustomDBGrid::DrawImageIndexCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState,
                                         const String& Params) {
    TCanvas* C = GridCanvas();
    const int DataRow = ARow - FTitleOffset, DataCol = ACol - FIndicatorOffset;
    TActiveRecordScope Scope(*FDataLink, DataRow + FRowOffset);
    TField* Field = FDataLink->Fields(DataCol);
    FCalcCellRow = DataRow;
    FCalcCellCol = DataCol;
    const bool Highlighted = IsCellHighlighted(DataCol, DataRow, AState, String());
    C->Brush()->SetColor(CellBackColor(ACol));
    if (Highlighted) C->Brush()->SetColor(GetHighlightColor());
    DoCalcCellColorsDetect(Field, AState, C->Brush(), C->Font(), Highlighted);
    // Parity of the data row against AlternatingEven: with AlternatingEven false, row 1 is odd and
    // therefore alternating.
    const bool Alternating = !Highlighted && !ChangedBrushColor &&
                             FPaintOptions->AlternatingRowColor() != clNone &&
                             ((DataRow & 1) != 0) != AlternatingEven;
    if (DrawCellInfo.DefaultDrawBackground) {
        if (Highlighted || ChangedBrushColor)
            C->FillRect(ARect);
        else
            FillWithBlendBitmap(ARect, DataRow, clNone);
    }
    const TFieldType T = Field->DataType();
    // Currency and BCD fields are floating-point fields too.
    const bool Float = dynamic_cast<TFloatField*>(Field) != nullptr;
    const bool Numeric =
        T == ftInteger || T == ftSmallint || T == ftWord || T == ftLargeint || T == ftAutoInc || Float;
    // Nothing is drawn without an image list, for non-numeric or null fields, or when default
    // content drawing is off.
    if (FImageList && Numeric && DrawCellInfo.DefaultDrawContents && !Field->IsNull()) {
        // Read whole: a large integer beyond 32 bits is no image, not an error in the paint.
        const Int64 Whole = Float ? std::llround(Field->AsFloat()) : Field->AsLargeInt();
        const int Index = Whole >= 0 && Whole < FImageList->Count() ? int(Whole) : -1;
        const int LW = FImageList->Width(), LH = FImageList->Height();
        if (Index >= 0 && LW > 0 && LH > 0) {
            // The image is composed off-screen on the row's colour, so the list's transparent
            // areas show that colour.
            TBitmap Image(LW, LH);
            Image.Canvas()->Brush()->SetColor(Alternating ? FPaintOptions->AlternatingRowColor()
                                                          : C->Brush()->Color());
            Image.Canvas()->FillRect(TRect(0, 0, LW, LH));
            // The image is centred but never starts left of or above the cell: with Left=10,
            // Right=30 and LW=16, Left becomes 12.
            const int Left = std::max(ARect.Left, (ARect.Left + ARect.Right - LW) / 2);
            const int Top = std::max(ARect.Top, (ARect.Top + ARect.Bottom - LH) / 2);
            // A list that draws see-through lets the cell's own background show around the image.
            if (FImageList->DrawingStyle() == dsTransparent)
                Image.Canvas()->CopyRect(TRect(0, 0, LW, LH), C, TRect(Left, Top, Left + LW, Top + LH));
            FImageList->Draw(Image.Canvas(), 0, 0, Index);
            // "Shrink To Fit" clips the image to the cell less two pixels without scaling it.
            if (SemicolonParts(Params).empty() ? false : SemicolonParts(Params)[0] == u"Shrink To Fit") {
                const int W = std::min(LW, ARect.Width() - 2), H = std::min(LH, ARect.Height() - 2);
                C->CopyRect(TRect(Left, Top, Left + W, Top + H), Image.Canvas(), TRect(0, 0, W, H));
            } else {
                // Here only the destination is clipped while the whole LW x LH source is copied,
                // so a cell smaller than the image scales it down.
                const int W = std::min(LW, ARect.Width()), H = std::min(LH, ARect.Height());
                C->CopyRect(TRect(Left, Top, Left + W, Top + H), Image.Canvas(), TRect(0, 0, LW, LH));
            }
        }
    }
    // Image cells draw row lines even when highlighted; no highlight frame is drawn.
    DrawCellRowLines(ACol, ARow, ARect);
    return true;
}
