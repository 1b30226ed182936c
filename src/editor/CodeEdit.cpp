// The editor control's structure: construction, the paint lock, property setters, the
// conversions between character indexes, buffer and display positions, and the notifications.

#include "editor/CodeEdit.h"
#include "platform/gui/ShellApi.h"

#include "editor/EditSearch.h"
#include "editor/Highlighter.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ScrollBars.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

// ---- Construction ---------------------------------------------------------------------------

TCustomCodeEdit::TCustomCodeEdit(TComponent* AOwner) : TCustomControl(AOwner) {
    // The lines build each line's display form with the editor's wide-glyph expansion. FOrigLines
    // owns the list, and the rest of the editor works through FLines.
    FOrigLines =
        std::make_unique<TCodeEditStringList>([this](const String& S) { return ExpandAtWideGlyphs(S); });
    FLines = FOrigLines.get();
    // OnChange ends a change of the lines: LinesChanged then settles caret, selection, scroll bars
    // and the area collected while the lines were changing.
    FLines->OnChange = [this](TObject* Sender) { LinesChanged(Sender); };
    FLines->OnChanging = [this](TObject* Sender) { LinesChanging(Sender); };
    FLines->OnCleared = [this](TObject* Sender) { ListCleared(Sender); };
    FLines->OnDeleted = [this](TObject*, int Index, int Count) { ListDeleted(Index, Count); };
    FLines->OnInserted = [this](TObject*, int Index, int Count) { ListInserted(Index, Count); };
    FLines->OnPutted = [this](TObject*, int Index, int Count) { ListPutted(Index, Count); };
    FLines->SetRangeScanner([this](int Index, TCodeEditRange Before, TCodeEditRange& After) {
        return ScanLineRange(Index, Before, After);
    });

    FFontDummy = std::make_unique<TFont>();
    FOrigUndoList = std::make_unique<TCodeEditUndoList>();
    FOrigRedoList = std::make_unique<TCodeEditUndoList>();
    FUndoList = FOrigUndoList.get();
    FRedoList = FOrigRedoList.get();
    // Both lists report new items to UndoItemAdded, which tells them apart by Sender.
    FUndoList->OnAddedUndo = [this](TObject* Sender) { UndoItemAdded(Sender); };
    FRedoList->OnAddedUndo = [this](TObject* Sender) { UndoItemAdded(Sender); };

    SetDoubleBuffered(false);
    FSelectedColor = std::make_unique<TCodeSelectedColor>();
    FSelectedColor->OnChange = [this](TObject*) { InvalidateSelection(); };
    FBookMarkOpt = std::make_unique<TCodeBookMarkOpt>(this);
    FBookMarkOpt->OnChange = [this](TObject*) { InvalidateGutter(); };
    FGutter = std::make_unique<TCodeGutter>();
    FGutter->OnChange = [this](TObject*) { RecomputeGutterWidth(); };
    // Starts at the gutter's own width; measuring the gutter against the font comes later.
    FGutterWidth = FGutter->Width();
    FWordWrapGlyph = std::make_unique<TCodeGlyph>(u"CodeEditWrapped", TColor(0x00FF00));
    // A new wrap glyph only shows in the gutter when lines wrap, and it is not painted while
    // loading.
    FWordWrapGlyph->OnChange = [this](TObject*) {
        if (WordWrap() && !ComponentState().Contains(csLoading)) InvalidateGutter();
    };
    TakeTextOffset();
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csNeedsBorderPaint, csDoubleClicks});
    SetBounds(Left(), Top(), 200, 150);
    SetCursor(crIBeam);
    SetColor(clWindow);

    FFontDummy->SetName(u"Courier New");
    FFontDummy->SetSize(10);
    FFontDummy->SetCharset(DEFAULT_CHARSET);
    // Nothing can be measured yet: the drawer is built when the pending measures are taken, with
    // the font asked for at that time.
    FPendingMeasures = pmDrawer;
    // The font is set before its OnChange is hooked, so this assignment does not run FontChanged;
    // the call at the end does the first measuring once every member exists.
    Font()->Assign(FFontDummy.get());
    Font()->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
    SetParentFont(false);
    SetParentColor(false);
    SetTabStop(true);

    FKbdHandler = std::make_unique<TCodeEditKbdHandler>();
    FMarkList = std::make_unique<TCodeEditMarkList>(this);
    FMarkList->OnChange = [this](TObject*) { InvalidateGutter(); };

    FKeyStrokes = std::make_unique<TCodeEditKeyStrokes>(this);
    FKeyStrokes->ResetDefaults();
    FScrollTimer = std::make_unique<TTimer>(nullptr);
    FScrollTimer->SetEnabled(false);
    // A disabled 100 ms timer: ScrollTimerTick runs only once something enables it, and a lost
    // capture or lost focus disables it again.
    FScrollTimer->SetInterval(100);
    FScrollTimer->OnTimer = [this](TObject* Sender) { ScrollTimerTick(Sender); };

    FontChanged(nullptr);
}

TCustomCodeEdit::~TCustomCodeEdit() {
    SetHighlighter(nullptr);
    ReleaseLinks();
    // Unhooked so that a font change during the base class's teardown does not reach FontChanged,
    // which uses members already destroyed by then.
    Font()->OnChange = nullptr;
    // The mark list, made with this editor, goes first while the rest of the editor still stands.
    FMarkList.reset();
}

void TCustomCodeEdit::CreateParams(TCreateParams& Params) {
    {
        // The text lives in the lines, not in the window: it is not built for a title.
        TFlagScope Untitled(FUntitledParams);
        TCustomControl::CreateParams(Params);
    }
    // The border and the scroll bars are window styles, so changing them needs a new window (see
    // SetBorderStyle and SetScrollBars).
    if (FBorderStyle == Controls::bsSingle) Params.Style |= WS_BORDER;
    Params.Style |= WS_CLIPCHILDREN;
    if (FScrollBars == StdCtrls::ssBoth || FScrollBars == StdCtrls::ssHorizontal) Params.Style |= WS_HSCROLL;
    if (FScrollBars == StdCtrls::ssBoth || FScrollBars == StdCtrls::ssVertical) Params.Style |= WS_VSCROLL;
}

void TCustomCodeEdit::CreateWnd() {
    // Measured runs first here, as it does before every measure taken at once in MeasureCharCell
    // and RecomputeGutterWidth.
    Measured();
    TCustomControl::CreateWnd();
    if (FOptions.Contains(eoDropFiles)) DragAcceptFiles(Handle(), true);
    // Window metrics need the handle; RecomputeWindowMetrics does nothing without one.
    RecomputeWindowMetrics(false);
    UpdateScrollBars();
}

void TCustomCodeEdit::Loaded() {
    TCustomControl::Loaded();
    // The gutter's settings made while loading did not size it: its numbers and marks need room.
    RecomputeGutterWidth();
    UpdateScrollBars();
}

void TCustomCodeEdit::ChangeScale(int M, int D) {
    TCustomControl::ChangeScale(M, D);
    TCodeGutter* G = FGutter.get();
    // The gutter font and the gutter's pixel sizes follow the control's scale by M/D, so at 144/96
    // a height of -16 becomes -24. The width scales only while the gutter shows.
    G->Font()->SetHeight(MulDiv(G->Font()->Height(), M, D));
    G->Font()->SetPixelsPerInch(ScreenPixelsPerInch);
    if (G->Visible()) G->SetWidth(MulDiv(G->Width(), M, D));
    G->SetLeftOffset(MulDiv(G->LeftOffset(), M, D));
    G->SetRightOffset(MulDiv(G->RightOffset(), M, D));
    // The marks stand in the room left of the numbers: their places scale with it.
    FBookMarkOpt->SetLeftMargin(MulDiv(FBookMarkOpt->LeftMargin(), M, D));
    FBookMarkOpt->SetXoffset(MulDiv(FBookMarkOpt->Xoffset(), M, D));
}

// ---- Paint lock and status ------------------------------------------------------------------

void TCustomCodeEdit::IncPaintLock() {
    ++FPaintLock;
}

void TCustomCodeEdit::DecPaintLock() {
    // Each DecPaintLock pairs with an IncPaintLock. The deferred work below runs only when the
    // outermost lock ends and a window exists; otherwise the changes and flags stay pending.
    ASSERT(FPaintLock > 0);
    --FPaintLock;
    if (FPaintLock != 0 || !HandleAllocated()) return;
    if (FStateFlags.Contains(sfScrollbarChanged)) UpdateScrollBars();
    // A caret past the window's right edge belongs at the end of its row.
    if (WordWrap() && (FStatusChanges.Contains(scCaretX) || FStatusChanges.Contains(scCaretY)) &&
        FCharsInWindow > 0) {
        const TDisplayCoord D = DisplayXY();
        // The caret's display column is past the last full cell: with 80 columns in the window,
        // that is column 82 or more.
        if (D.Column > FCharsInWindow + 1) {
            // A caret marked as standing at the end of its row keeps its place; only the mark is
            // spent.
            if (FCaretAtEOL) {
                FCaretAtEOL = false;
            } else if (FStatusChanges.Contains(scCaretY)) {
                // After a vertical move, the caret comes back to the buffer character under the
                // row's last column, and FLastCaretX takes the new display column.
                FCaretX = DisplayToBufferPos({FCharsInWindow + 1, D.Row}).Char;
                FStatusChanges.Include(scCaretX);
                FLastCaretX = DisplayX();
            }
            FStateFlags.Include(sfCaretChanged);
        }
    }
    // The caret is placed and the status told last, after the scroll bars have their new range.
    if (FStateFlags.Contains(sfCaretChanged)) UpdateCaret();
    if (!FStatusChanges.Empty()) FireStatusChange();
}

void TCustomCodeEdit::AddStatusChanges(TCodeStatusChanges Changes) {
    FStatusChanges += Changes;
    // Inside a paint lock the changes only collect; DecPaintLock tells them when the lock ends.
    if (FPaintLock == 0) FireStatusChange();
}

void TCustomCodeEdit::FireStatusChange() {
    // Unheard changes are kept for the owner that listens later.
    if (!OnStatusChange) return;
    // Emptied after the call: a change the handler causes is told with those still pending.
    OnStatusChange(this, FStatusChanges);
    FStatusChanges = {};
}

void TCustomCodeEdit::FireChange() {
    if (OnChange) OnChange(this);
}

void TCustomCodeEdit::FireClearBookmark(TCodeEditMark*& Mark) {
    if (OnClearBookmark) OnClearBookmark(this, Mark);
}

void TCustomCodeEdit::FirePlaceBookmark(TCodeEditMark*& Mark) {
    if (OnPlaceBookmark) OnPlaceBookmark(this, Mark);
}

void TCustomCodeEdit::FirePaint() {
    if (!OnPaint) return;
    Canvas()->SetFont(Font());
    Canvas()->Brush()->SetColor(Color());
    OnPaint(this, Canvas());
}

void TCustomCodeEdit::FirePaintTransientEx(TTransientType TransientType, bool Lock) {
    // Locked calls nest: each ttBefore counts up and only the first one paints, while each other
    // call counts down and only the one that reaches zero paints. With two nested pairs, the inner
    // ttAfter leaves 1 and paints nothing. An unlocked call paints only when no locked pair is
    // open.
    if (Lock) {
        if (TransientType == ttBefore) {
            if (FPaintTransientLock++ != 0) return;
        } else if (--FPaintTransientLock != 0) {
            return;
        }
    } else if (FPaintTransientLock != 0) {
        return;
    }
    if (!OnPaintTransient || !HandleAllocated()) return;
    Canvas()->SetFont(Font());
    Canvas()->Brush()->SetColor(Color());
    // The caret is hidden while the handler paints and is shown again even if the handler throws.
    HideCaretNow();
    TScopeExit ShowAgain([this] { ShowCaretNow(); });
    OnPaintTransient(this, Canvas(), TransientType);
}

bool TCustomCodeEdit::FireSpecialLineColors(int Line, TColor& FG, TColor& BG) {
    // False unless a handler claims the line; FG and BG come back as the handler left them.
    bool Special = false;
    if (OnSpecialLineColors) OnSpecialLineColors(this, Line, Special, FG, BG);
    return Special;
}

void TCustomCodeEdit::UndoItemAdded(TObject* Sender) {
    // Modified follows whether the undo list has left the place marked as unmodified in
    // SetModified.
    SetModified(!FUndoList->InitialState());
    auto* List = static_cast<TCodeEditUndoList*>(Sender);
    // A new undo item recorded outside a redo clears the redo list; a group break alone keeps it.
    if (List == FUndoList && !FUndoList->InsideRedo()) {
        const TCodeEditUndoItem* Item = FUndoList->PeekItem();
        if (Item && Item->ChangeReason() != crGroupBreak) FRedoList->Clear();
    }
    // While a block is open on the list, no change is told.
    if (List->BlockCount() == 0) FireChange();
}

void TCustomCodeEdit::LinesChanged(TObject*) {
    // The change of the lines is over: from here on, InvalidateOrCollect paints at once instead of
    // collecting.
    FStateFlags.Exclude(sfLinesChanging);
    // The scroll width only grows to fit the longest line; it never shrinks here.
    if (FOptions.Contains(eoAutoSizeMaxScrollWidth)) GrowMaxScrollWidthToText();
    if (FGutter->ShowLineNumbers() && FGutter->AutoSize()) RecomputeGutterWidth();
    // The lock makes the caret, scroll bar and status work below happen once, in DecPaintLock.
    IncPaintLock();
    TScopeExit Unlock([this] { DecPaintLock(); });
    // The caret keeps its column: a command records its changes at the caret, and a line just
    // stripped of its trailing blanks must not pull it in. Only a caret left below a shortened
    // text comes up onto its last line.
    if (FCaretY > std::max(FLines->Count(), 1)) PlaceCaret(CaretXY(), false);
    // With a window, every text change leaves the selection empty on the caret, in its mode.
    if (HandleAllocated()) {
        // A change through the lines leaves the selection's other rows as they were: they are
        // painted again without it.
        if (SelAvail()) InvalidateSelection();
        FBlockBegin = CaretXY();
        FBlockEnd = CaretXY();
    }
    // The flag asks DecPaintLock for the scroll bars. Without a window DecPaintLock does nothing,
    // so the next line updates them at once.
    FStateFlags.Include(sfScrollbarChanged);
    if (!HandleAllocated()) UpdateScrollBars();
    // The area collected while the lines were changing is painted now, as one rectangle.
    FlushCollectedArea();
    // The view does not stay below a shortened text.
    if (!FOptions.Contains(eoScrollPastEof)) SetTopLine(FTopLine);
}

void TCustomCodeEdit::GrowMaxScrollWidthToText() {
    const int Longest = FLines->LengthOfLongestLine();
    if (Longest > FMaxScrollWidth) FMaxScrollWidth = Longest;
}

// ---- Measuring ------------------------------------------------------------------------------

bool TCustomCodeEdit::MeasuresNow() const {
    // Measuring waits for a window unless FMeasureAtOnce is set. Until then, requests go into
    // FPendingMeasures for TakePendingMeasures.
    return FMeasureAtOnce || HandleAllocated();
}

void TCustomCodeEdit::MeasureCharCell() {
    if (MeasuresNow()) {
        Measured();
        MeasureCharCellNow(Font(), CellStyles(), FExtraLineSpacing);
        return;
    }
    // A gutter width still to be taken that counts its digits in the text's cell is taken in the
    // cell it was asked for in.
    if ((FPendingMeasures & pmGutter) && FGutterAsked->Visible() && FGutterAsked->ShowLineNumbers() &&
        !FGutterAsked->UseFontStyle())
        Measured();
    // A copy of the font, the styles and the spacing, so later changes to them do not alter the
    // measure already asked for; a later request overwrites this one.
    if (!FCellAsked) FCellAsked = std::make_unique<TFont>();
    FCellAsked->Assign(Font());
    FCellStylesAsked = CellStyles();
    FCellSpacingAsked = FExtraLineSpacing;
    FPendingMeasures |= pmCell;
}

std::vector<TFontStyles> TCustomCodeEdit::CellStyles() const {
    // The bold and italic combinations in use: the highlighter's attributes, else the font's.
    std::vector<TFontStyles> Used;
    // Only bold and italic change a glyph's cell, so other styles are masked off.
    const TFontStyles Shape{fsBold, fsItalic};
    if (FHighlighter && FHighlighter->AttrCount() > 0)
        for (int I = 0; I < FHighlighter->AttrCount(); ++I)
            Used.push_back(FHighlighter->Attribute(I)->Style() * Shape);
    else
        Used.push_back(Font()->Style() * Shape);
    std::vector<TFontStyles> Result;
    // The result keeps this fixed order without duplicates and is never empty, since every entry
    // in Used is one of these four. Its last entry is the style MeasureCharCellNow leaves the
    // drawer in.
    for (const TFontStyles& Style :
         {TFontStyles{}, TFontStyles{fsItalic}, TFontStyles{fsBold}, TFontStyles{fsBold, fsItalic}})
        if (std::find(Used.begin(), Used.end(), Style) != Used.end()) Result.push_back(Style);
    return Result;
}

void TCustomCodeEdit::TakePendingMeasures() {
    // The pending flags are cleared before any work. The drawer comes first, in bold, with the
    // font asked for the cell if one is pending, or else the current font.
    const unsigned Pending = std::exchange(FPendingMeasures, 0u);
    if (Pending & pmDrawer)
        FTextDrawer = std::make_unique<TheTextDrawer>(TFontStyles{fsBold},
                                                      Pending & pmCell ? FCellAsked.get() : Font());
    if (Pending & pmCell) MeasureCharCellNow(FCellAsked.get(), FCellStylesAsked, FCellSpacingAsked);
    if (Pending & pmGutter) {
        // The gutter's own font is measured in the style the drawer measured in when it was asked.
        const TFontStyles Style = FTextDrawer->BaseStyle();
        FTextDrawer->SetBaseStyle(FGutterStyleAsked);
        ApplyGutterWidth(FGutterAsked.get());
        FTextDrawer->SetBaseStyle(Style);
    }
}

void TCustomCodeEdit::MeasureCharCellNow(TFont* CellFont, const std::vector<TFontStyles>& Styles,
                                         int Spacing) {
    // The cell must hold the widest and highest style in use.
    FTextDrawer->SetBaseFont(CellFont);
    // Width and height are each the largest over the styles, at least 1, and the spacing goes on
    // the height. Plain 8 by 15 and bold 9 by 15 with spacing 2 give a cell 9 wide and 17 high.
    int Width = 0;
    int Height = 0;
    for (const TFontStyles& Style : Styles) {
        FTextDrawer->SetBaseStyle(Style);
        Width = std::max(Width, FTextDrawer->CharWidth());
        Height = std::max(Height, FTextDrawer->CharHeight());
    }
    FCharWidth = std::max(1, Width);
    FTextHeight = std::max(1, Height) + Spacing;
    TakeTextOffset();
    // Cached glyph widths were counted in the old cell width.
    FColumnCache.clear();
}

void TCustomCodeEdit::RecomputeGutterWidth() {
    // While loading nothing is sized; Loaded does it once all settings are in.
    if (ComponentState().Contains(csLoading)) return;
    if (FGutter->ShowLineNumbers() && FGutter->AutoSize()) FGutter->AutoSizeDigitCount(FLines->Count());
    if (MeasuresNow()) {
        Measured();
        ApplyGutterWidth(FGutter.get());
        return;
    }
    // The style the drawer measures in once the measures asked before this one are taken.
    FGutterStyleAsked = FPendingMeasures & pmCell     ? FCellStylesAsked.back()
                        : FPendingMeasures & pmDrawer ? TFontStyles{fsBold}
                                                      : FTextDrawer->BaseStyle();
    // A copy of the gutter, so it is measured as it was when asked.
    if (!FGutterAsked) FGutterAsked = std::make_unique<TCodeGutter>();
    FGutterAsked->Assign(FGutter.get());
    FPendingMeasures |= pmGutter;
}

void TCustomCodeEdit::ApplyGutterWidth(TCodeGutter* Gutter) {
    int CharW = FCharWidth;
    // A gutter with its own font and numbers measures its digits in that font; afterwards the
    // drawer goes back to the text font.
    if (Gutter->UseFontStyle() && Gutter->ShowLineNumbers()) {
        FTextDrawer->SetBaseFont(Gutter->Font());
        CharW = FTextDrawer->CharWidth();
        FTextDrawer->SetBaseFont(Font());
    }
    const int Width = Gutter->RealGutterWidth(CharW);
    // An unchanged width only repaints the gutter; a new one goes through SetGutterWidth.
    if (Width == FGutterWidth)
        InvalidateGutter();
    else
        SetGutterWidth(Width);
}

int TCustomCodeEdit::CharColumns(Char C) const {
    // Control characters, tab fillers and ASCII take one cell of a fixed-pitch font.
    if (C < 0x80 || C == CodeEditWideFiller || CharWidth() <= 0) return 1;
    // A lone surrogate half counts as one column; pairs are counted in UnitColumns.
    if (C >= 0xD800 && C <= 0xDFFF) return 1;
    auto It = FColumnCache.find(C);
    if (It != FColumnCache.end()) return It->second;
    const int W = TextDrawer()->TextWidth(String(1, C));
    // The glyph's pixel width rounds up to whole cells: 15 pixels in 8-pixel cells take (15 + 7) /
    // 8 = 2 columns, and never fewer than 1.
    const int Columns = std::clamp((W + CharWidth() - 1) / CharWidth(), 1, 0xFFFF);
    FColumnCache.emplace(C, Columns);
    return Columns;
}

int TCustomCodeEdit::UnitColumns(const String& S, size_t I) const {
    const Char C = S[I];
    if (C < 0x80) return 1;
    if (!SurrogatePairAt(S, I)) return CharColumns(C);
    // The drawer gives the pair's glyph its cells, and at least one for each half.
    if (CharWidth() <= 0) return 1;
    // The pair becomes its code point, at or above 0x10000, so it shares the cache with single
    // characters without a clash.
    const char32_t Code = 0x10000 + ((char32_t(C) - 0xD800) << 10) + (char32_t(S[I + 1]) - 0xDC00);
    auto It = FColumnCache.find(Code);
    if (It == FColumnCache.end()) {
        const int W = TextDrawer()->TextWidth(S.data() + I, 2);
        It = FColumnCache.emplace(Code, std::clamp((W + CharWidth() - 1) / CharWidth(), 2, 0xFFFF)).first;
    }
    // One less than the glyph's cells: the low half, counted on its own through CharColumns, adds
    // the last cell, so a 3-cell glyph counts 2 + 1.
    return It->second - 1;
}

TBufferCoord TCustomCodeEdit::OffPairMiddle(TBufferCoord P, bool Forward) const {
    // Left alone while an undo item is replayed, outside the text, or at the line's first
    // position.
    if (FReplayingItem || P.Line < 1 || P.Line > FLines->Count() || P.Char < 2) return P;
    // A view of the line, not a copy: the caret is placed at every step of a replace-all.
    const std::u16string_view S = FLines->LineView(P.Line - 1);
    const size_t I = static_cast<size_t>(P.Char - 2);
    if (I + 1 < S.size() && IsHighSurrogateChar(S[I]) && IsLowSurrogateChar(S[I + 1]))
        P.Char += Forward ? 1 : -1;
    return P;
}

String TCustomCodeEdit::ExpandAtWideGlyphs(const String& S) const {
    // Most lines hold no wide glyph: they are their own display form.
    if (std::all_of(S.begin(), S.end(), [](Char C) { return C < 0x80; })) return S;
    String Result;
    Result.reserve(S.size() * 2);
    for (size_t I = 0; I < S.size(); ++I) {
        // Each glyph wider than one column is preceded by one filler per extra column, so a
        // 2-column glyph becomes a filler then the glyph.
        const int N = UnitColumns(S, I);
        if (N > 1) Result.append(static_cast<size_t>(N - 1), CodeEditWideFiller);
        Result.push_back(S[I]);
    }
    return Result;
}

void TCustomCodeEdit::FontChanged(TObject*) {
    MeasureCharCell();
    FLines->FontChanged();
    RecomputeWindowMetrics(true);
    // With a window the metrics took the gutter's width again.
    if (FGutter->ShowLineNumbers() && !HandleAllocated()) RecomputeGutterWidth();
}

void TCustomCodeEdit::RecomputeWindowMetrics(bool FontChanged) {
    // There is nothing to compute without a window or a measured cell width.
    if (!HandleAllocated() || CharWidth() == 0) return;
    // Two pixels beside the gutter are not text: a 700-pixel client with a 40-pixel gutter and
    // 8-pixel cells holds (700 - 40 - 2) / 8 = 82 columns.
    FCharsInWindow = std::max(ClientWidth() - GutterWidth() - 2, 0) / CharWidth();
    // Only whole rows count as lines in the window.
    FLinesInWindow = LineHeight() > 0 ? ClientHeight() / LineHeight() : 0;
    if (FWordWrapPlugin) {
        // A new font can change the width of wide glyphs on an unchanged number of columns.
        if (FontChanged)
            FWordWrapPlugin->Reset();
        else
            FWordWrapPlugin->DisplayChanged();
        Invalidate();
    }
    // The numbers in the gutter take the new cell, or the style the new cell left the drawer in.
    if (FontChanged && FGutter->ShowLineNumbers()) RecomputeGutterWidth();
    UpdateScrollBars();
    if (FontChanged) {
        // The caret is made anew for the new cell, which settles the pending caret change.
        InitializeCaret();
        FStateFlags.Exclude(sfCaretChanged);
        Invalidate();
    }
    FStateFlags.Exclude(sfScrollbarChanged);
    // The left column and the top line are clamped again unless scrolling past the end is allowed.
    if (!FOptions.Contains(eoScrollPastEol)) SetLeftChar(FLeftChar);
    if (!FOptions.Contains(eoScrollPastEof)) SetTopLine(FTopLine);
}

// ---- Property setters -----------------------------------------------------------------------

void TCustomCodeEdit::SetFont(TFont* Value) {
    if (!Value) return;
    // The text is laid out in columns of one width: a font whose average width is not its widest
    // is asked for again with the fixed pitch.
    TCanvas Probe;
    Probe.SetFont(Value);
    TTextMetric Metric;
    // When the metrics cannot be read, the font is taken as given.
    if (Probe.GetTextMetrics(Metric) && Metric.tmAveCharWidth != Metric.tmMaxCharWidth) {
        // The substitute keeps the requested color, size, style and name, and asks for a fixed
        // pitch.
        FFontDummy->SetColor(Value->Color());
        FFontDummy->SetSize(Value->Size());
        FFontDummy->SetStyle(Value->Style());
        FFontDummy->SetName(Value->Name());
        FFontDummy->SetPitch(fpFixed);
        TCustomControl::SetFont(FFontDummy.get());
    } else {
        TCustomControl::SetFont(Value);
    }
    // The font's change (FontChanged) measures it, drops the lines' display lengths and takes the
    // gutter's width again.
}

void TCustomCodeEdit::SetLines(TStrings* Value) {
    FLines->Assign(Value);
}

String TCustomCodeEdit::LineText() const {
    // A caret below the last line has no text.
    if (FCaretY >= 1 && FCaretY <= FLines->Count()) return FLines->Strings(FCaretY - 1);
    return {};
}

void TCustomCodeEdit::SetLineText(const String& Value) {
    if (FCaretY < 1 || FCaretY > std::max(1, FLines->Count())) return;
    if (FCaretY > FLines->Count())
        FLines->Add(Value);
    else
        FLines->SetString(FCaretY - 1, Value);
}

void TCustomCodeEdit::SetModified(bool Value) {
    if (Value == FModified) return;
    FModified = Value;
    // Marking the text unmodified with grouped undo adds a group break, which keeps later edits
    // out of the group made before.
    if (!Value && FOptions.Contains(eoGroupUndo) && FUndoList->CanUndo()) FUndoList->AddGroupBreak();
    // The undo list marks its current place as the unmodified state that UndoItemAdded checks.
    FUndoList->SetInitialState(!Value);
    AddStatusChanges({scModified});
}

void TCustomCodeEdit::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    AddStatusChanges({scReadOnly});
}

void TCustomCodeEdit::SetMaxUndo(int Value) {
    // Negative limits are ignored; both lists take the same limit.
    if (Value < 0) return;
    FUndoList->SetMaxUndoActions(Value);
    FRedoList->SetMaxUndoActions(Value);
}

void TCustomCodeEdit::SetOptions(TCodeEditorOptions Value) {
    if (Value == FOptions) return;
    // The old options still apply here: the position is clamped under them before they change.
    if (!FOptions.Contains(eoScrollPastEol)) SetLeftChar(FLeftChar);
    if (!FOptions.Contains(eoScrollPastEof)) SetTopLine(FTopLine);
    const TCodeEditorOptions ScrollOptions{eoDisableScrollArrows, eoHideShowScrollbars, eoScrollPastEof,
                                           eoScrollPastEol};
    // The scroll bars are rebuilt only when an option that shapes them changes.
    const bool ScrollChanged = (FOptions * ScrollOptions) != (Value * ScrollOptions);
    const bool DropFilesChanged = FOptions.Contains(eoDropFiles) != Value.Contains(eoDropFiles);
    FOptions = Value;
    if (DropFilesChanged && HandleAllocated()) DragAcceptFiles(Handle(), FOptions.Contains(eoDropFiles));
    // The caret and the selection stay, clamped under the new rules.
    const TBufferCoord Begin = FBlockBegin;
    const TBufferCoord End = FBlockEnd;
    SetCaretInternal(CaretXY());
    if (FOptions.Contains(eoScrollPastEol)) {
        SetBlockBegin(Begin);
        SetBlockEnd(End);
    }
    if (FOptions.Contains(eoShowSpecialChars) != FShowSpecChar) {
        FShowSpecChar = FOptions.Contains(eoShowSpecialChars);
        Invalidate();
    }
    if (ScrollChanged) UpdateScrollBars();
}

void TCustomCodeEdit::SetTabWidth(int Value) {
    // Tab widths outside 1 to 256 are clamped to those bounds.
    Value = ClampInt(Value, 1, 256);
    if (Value == FTabWidth) return;
    FTabWidth = Value;
    FLines->SetTabWidth(Value);
    if (FWordWrapPlugin) {
        // Wrapped rows depend on tab expansion, so they are laid out again and the gutter is
        // repainted.
        FWordWrapPlugin->Reset();
        InvalidateGutter();
    }
    Invalidate();
    // The rows of wrapped lines and the longest line's width follow the tab stops.
    UpdateScrollBars();
}

void TCustomCodeEdit::SetInsertMode(bool Value) {
    if (Value == FInserting) return;
    FInserting = Value;
    // The caret shape follows the mode, except at design time.
    if (!ComponentState().Contains(csDesigning)) InitializeCaret();
    AddStatusChanges({scInsertMode});
}

void TCustomCodeEdit::SetInsertCaret(TCodeEditCaretType Value) {
    if (Value == FInsertCaret) return;
    FInsertCaret = Value;
    InitializeCaret();
}

void TCustomCodeEdit::SetOverwriteCaret(TCodeEditCaretType Value) {
    if (Value == FOverwriteCaret) return;
    FOverwriteCaret = Value;
    InitializeCaret();
}

void TCustomCodeEdit::SetAlwaysShowCaret(bool Value) {
    if (Value == FAlwaysShowCaret) return;
    FAlwaysShowCaret = Value;
    // With focus the caret already shows, and while destroying nothing is done. Only an unfocused
    // editor creates or destroys its caret here.
    if (ComponentState().Contains(csDestroying) || Focused()) return;
    if (Value) {
        InitializeCaret();
    } else if (HandleAllocated()) {
        HideCaretNow();
        DestroyCaret();
    }
}

void TCustomCodeEdit::SetActiveLineColor(TColor Value) {
    if (Value == FActiveLineColor) return;
    FActiveLineColor = Value;
    // Only the caret's line shows the active line color.
    InvalidateLine(FCaretY);
}

void TCustomCodeEdit::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    // The border is a window style set in CreateParams.
    RecreateWnd();
}

void TCustomCodeEdit::SetHideSelection(bool Value) {
    if (Value == FHideSelection) return;
    FHideSelection = Value;
    InvalidateSelection();
}

void TCustomCodeEdit::SetRightEdge(int Value) {
    if (Value == FRightEdge) return;
    FRightEdge = Value;
    Invalidate();
}

void TCustomCodeEdit::SetRightEdgeColor(TColor Value) {
    if (Value == FRightEdgeColor) return;
    FRightEdgeColor = Value;
    if (!HandleAllocated()) return;
    // Only a 2-pixel strip at the edge repaints: an offset of 45, edge 80 and 8-pixel cells give X
    // = 685 and a strip from 684 to 686.
    const int X = TextOffset() + FRightEdge * CharWidth();
    InvalidateArea(TRect{X - 1, 0, X + 1, ClientHeight()}, false);
}

void TCustomCodeEdit::SetExtraLineSpacing(int Value) {
    FExtraLineSpacing = Value;
    // There is no equality check: any value measures again through FontChanged, where the spacing
    // goes on the cell height.
    FontChanged(nullptr);
}

void TCustomCodeEdit::SetFontSmoothing(TCodeFontSmoothMethod Value) {
    if (Value == FFontSmoothing) return;
    FFontSmoothing = Value;
    // Indexed by the smoothing value, so these entries follow its order.
    static constexpr TFontQuality Qualities[] = {fqNonAntialiased, fqAntialiased, fqClearType};
    Font()->SetQuality(Qualities[Value]);
}

void TCustomCodeEdit::SetMaxScrollWidth(int Value) {
    Value = ClampInt(Value, 1, INT_MAX - 1);
    if (Value == FMaxScrollWidth) return;
    FMaxScrollWidth = Value;
    if (FOptions.Contains(eoScrollPastEol)) UpdateScrollBars();
}

void TCustomCodeEdit::SetScrollBars(TScrollStyle Value) {
    if (Value == FScrollBars) return;
    FScrollBars = Value;
    // Scroll bars are window styles, so an existing window is made again.
    if (HandleAllocated()) RecreateWnd();
    UpdateScrollBars();
    Invalidate();
}

void TCustomCodeEdit::SetWordWrap(bool Value) {
    if (Value == WordWrap()) return;
    Invalidate();
    // Caret visibility and the top line as a buffer line are taken before the layout changes, so
    // the same text stays on top afterwards.
    const bool ShowCaret = CaretInView();
    const int TopLine = RowToLine(FTopLine);
    if (Value) {
        FWordWrapPlugin = std::make_unique<TCodeWordWrapPlugin>(this);
        // Wrapped text has nothing to its left, so the view scrolls fully left.
        SetLeftChar(1);
    } else {
        FWordWrapPlugin.reset();
    }
    SetTopLine(LineToRow(TopLine));
    UpdateScrollBars();
    if (FOptions.Contains(eoScrollPastEol)) {
        // Copies: setting the first end moves the other.
        const TBufferCoord Begin = FBlockBegin;
        const TBufferCoord End = FBlockEnd;
        SetCaretAndSelection(CaretXY(), Begin, End);
    }
    if (ShowCaret) EnsureCursorPosVisible();
}

void TCustomCodeEdit::SetSelectionMode(TCodeSelectionMode Value) {
    if (Value == FSelectionMode) return;
    FSelectionMode = Value;
    SetActiveSelectionMode(Value);
}

void TCustomCodeEdit::SetActiveSelectionMode(TCodeSelectionMode Value) {
    if (Value == FActiveSelectionMode) return;
    // The old selection is painted away and the new one is painted.
    if (SelAvail()) InvalidateSelection();
    FActiveSelectionMode = Value;
    if (SelAvail()) InvalidateSelection();
    AddStatusChanges({scSelection});
}

// ---- Character indexes ----------------------------------------------------------------------

int TCustomCodeEdit::RowColToCharIndex(const TBufferCoord& RowCol) const {
    // Lines past the text count as the last line, and with no lines the index is just the
    // character offset. With lines "ab" and "cde", position {2, 2} gives 2 + 2 + 1 = 5, the index
    // of "d".
    const int L = std::min(RowCol.Line, FLines->Count());
    if (L < 1) return RowCol.Char - 1;
    // Every line break counts two characters, whatever the file's format.
    return FLines->LineCharIndex(L - 1) + 2 * (L - 1) + RowCol.Char - 1;
}

TBufferCoord TCustomCodeEdit::CharIndexToRowCol(int Index) const {
    const int Count = FLines->Count();
    // The first line whose text and break reach past Index; the starts grow with the line.
    int Lo = 0;
    int Hi = Count - 1;
    int Found = -1;
    while (Lo <= Hi) {
        const int M = Lo + (Hi - Lo) / 2;
        const int P = FLines->LineCharIndex(M) + 2 * M;
        if (P + FLines->LineCharLength(M) + 2 > Index) {
            Found = M;
            Hi = M - 1;
        } else {
            Lo = M + 1;
        }
    }
    // An index beyond the text's last break maps to the start of the line after the text.
    if (Found < 0) return {1, Count + 1};
    const int P = FLines->LineCharIndex(Found) + 2 * Found;
    return {Index - P + 1, Found + 1};
}

int TCustomCodeEdit::SelStart() const {
    return RowColToCharIndex(SelAvail() ? BlockBegin() : CaretXY());
}

void TCustomCodeEdit::SetSelStart(int Value) {
    HandleNeeded();
    const TBufferCoord P = CharIndexToRowCol(Value);
    // One lock around the caret and both block ends gives a single caret and status update when it
    // ends.
    IncPaintLock();
    TScopeExit Unlock([this] { DecPaintLock(); });
    SetCaretInternal(P);
    SetBlockBegin(CaretXY());
    SetBlockEnd(CaretXY());
}

int TCustomCodeEdit::SelEnd() const {
    return RowColToCharIndex(SelAvail() ? BlockEnd() : CaretXY());
}

void TCustomCodeEdit::SetSelEnd(int Value) {
    HandleNeeded();
    SetBlockEnd(CharIndexToRowCol(Value));
}

int TCustomCodeEdit::SelLength() const {
    if (!SelAvail()) return 0;
    return RowColToCharIndex(BlockEnd()) - RowColToCharIndex(BlockBegin());
}

void TCustomCodeEdit::SetSelLength(int Value) {
    const TBufferCoord Begin = BlockBegin();
    const int I = RowColToCharIndex(Begin) + Value;
    const int Count = FLines->Count();
    const TBufferCoord TextEnd =
        Count > 0 ? TBufferCoord{FLines->LineCharLength(Count - 1) + 1, Count} : TBufferCoord{1, 1};
    // A negative length selects backward: the caret goes to the earlier end, and the selection
    // runs from there to the old start.
    if (Value < 0 && I >= 0) {
        const TBufferCoord P = CharIndexToRowCol(I);
        SetCaretAndSelection(P, P, Begin);
        return;
    }
    // Reaching past the text's end, or before its start, selects up to the end.
    TBufferCoord E = I >= 0 ? CharIndexToRowCol(I) : TextEnd;
    // An index past the text's last break also selects to the end.
    if (E.Line > Count) E = TextEnd;
    SetCaretAndSelection(E, Begin, E);
}

// ---- Buffer and display positions -----------------------------------------------------------

int TCustomCodeEdit::ColumnsAt(const String& S, int I, int& Expanded) const {
    // Past the line's end a position is one column. A tab reaches the next tab stop of the line
    // as the buffer expands it, counted in its characters, before wide glyphs widen the display:
    // the columns the painting gives it.
    if (I < static_cast<int>(S.size()) && S[static_cast<size_t>(I)] == u'\t') {
        // With tab width 4 and 6 characters already expanded, the tab takes 4 - 6 % 4 = 2 columns
        // and the count moves to 8.
        const int N = FTabWidth - Expanded % FTabWidth;
        Expanded += N;
        return N;
    }
    // Expanded counts characters as the buffer expands them, one each except for tabs; the columns
    // returned can be more for wide glyphs.
    ++Expanded;
    return I < static_cast<int>(S.size()) ? UnitColumns(S, static_cast<size_t>(I)) : 1;
}

TDisplayCoord TCustomCodeEdit::BufferToDisplayPos(const TBufferCoord& P) const {
    TDisplayCoord Result{P.Char, P.Line};
    // Lines outside the text keep the character as their column.
    if (P.Line >= 1 && P.Line <= FLines->Count()) {
        const String& S = FLines->Strings(P.Line - 1);
        int W = 0;
        int Expanded = 0;
        // With tab width 4, position 3 on a line holding a tab then "ab" sums 4 + 1 columns and
        // gives column 6.
        for (int I = 0; I < P.Char - 1; ++I)
            W += ColumnsAt(S, I, Expanded);
        Result.Column = W + 1;
    }
    // A line past the text takes its rows after the wrapped text's, as LineToRow counts them.
    if (FWordWrapPlugin && Result.Column >= 1 && Result.Row >= 1)
        Result = FWordWrapPlugin->BufferToDisplayPos(Result);
    return Result;
}

TBufferCoord TCustomCodeEdit::DisplayToBufferPos(const TDisplayCoord& P) const {
    TDisplayCoord Pos = P;
    if (FWordWrapPlugin && P.Column >= 1 && P.Row >= 1) Pos = FWordWrapPlugin->DisplayToBufferPos(P);
    TBufferCoord Result{Pos.Column, Pos.Row};
    if (Pos.Row < 1 || Pos.Row > FLines->Count()) return Result;
    const String& S = FLines->Strings(Pos.Row - 1);
    int W = 0;
    int Expanded = 0;
    int I = 0;
    // Columns are summed until they reach P's column. On that same line, column 6 gives position 3
    // again, and any column inside the tab gives position 1, before the tab.
    while (W < Pos.Column) {
        W += ColumnsAt(S, I, Expanded);
        ++I;
    }
    Result.Char = std::max(I, 1);
    // A column on a pair's second half is the pair's, as a wide glyph's second cell is.
    return OffPairMiddle(Result);
}

int TCustomCodeEdit::DisplayLineCount() const {
    const int Count = FLines->Count();
    if (!FWordWrapPlugin || Count == 0) return Count;
    // A plug-in without a window's width covers no lines yet: one row per line meanwhile.
    return std::max(FWordWrapPlugin->RowCount(), FWordWrapPlugin->BufferToDisplayPos({1, Count}).Row);
}

int TCustomCodeEdit::LineToRow(int Line) const {
    // Without wrapping, rows and lines are the same.
    if (!FWordWrapPlugin || Line < 1) return Line;
    return FWordWrapPlugin->BufferToDisplayPos({1, Line}).Row;
}

int TCustomCodeEdit::RowToLine(int Row) const {
    if (!FWordWrapPlugin || Row < 1) return Row;
    return FWordWrapPlugin->DisplayToBufferPos({1, Row}).Row;
}

int TCustomCodeEdit::WrapRowLength(int Row) const {
    // Returns 0 for a row outside the wrapped layout, or when there is no wrapping.
    if (!FWordWrapPlugin || Row < 1 || Row > FWordWrapPlugin->RowCount()) return 0;
    return FWordWrapPlugin->GetRowLength(Row);
}

TBufferBlock TCustomCodeEdit::UnifiedSelection() const {
    return {std::min(FBlockBegin.Line, FBlockEnd.Line), std::min(FBlockBegin.Char, FBlockEnd.Char),
            std::max(FBlockBegin.Line, FBlockEnd.Line), std::max(FBlockBegin.Char, FBlockEnd.Char)};
}

// ---- Invalidation ---------------------------------------------------------------------------

void TCustomCodeEdit::InvalidateArea(const TRect& ARect, bool AErase) {
    if (HandleAllocated()) InvalidateRect(Handle(), &ARect, AErase);
}

void TCustomCodeEdit::InvalidateOrCollect(const TRect& ARect) {
    // Empty areas are dropped; outside a change of the lines, the area is painted at once.
    if (ARect.IsEmpty()) return;
    if (!FStateFlags.Contains(sfLinesChanging)) {
        InvalidateArea(ARect, false);
        return;
    }
    // One repaint when the change ends, however many lines it touched.
    if (FInvalidateRect.IsEmpty())
        FInvalidateRect = ARect;
    else
        FInvalidateRect = TRect{
            std::min(FInvalidateRect.Left, ARect.Left), std::min(FInvalidateRect.Top, ARect.Top),
            std::max(FInvalidateRect.Right, ARect.Right), std::max(FInvalidateRect.Bottom, ARect.Bottom)};
}

void TCustomCodeEdit::FlushCollectedArea() {
    // Cleared before painting, so nothing stays collected afterwards.
    const TRect Area = FInvalidateRect;
    FInvalidateRect = TRect{};
    if (!Area.IsEmpty()) InvalidateArea(Area, false);
}

void TCustomCodeEdit::InvalidateLines(int FirstLine, int LastLine) {
    if (!HandleAllocated() || !Visible() || LineHeight() <= 0) return;
    // -1 and -1 mean the whole text area to the right of the gutter.
    if (FirstLine == -1 && LastLine == -1) {
        InvalidateOrCollect(TRect{GutterWidth(), 0, ClientWidth(), ClientHeight()});
        return;
    }
    if (FirstLine > LastLine) std::swap(FirstLine, LastLine);
    if (FWordWrapPlugin) {
        // Lines become the rows they cover: from the first row of the first line to the row
        // before the next line.
        FirstLine = LineToRow(std::max(FirstLine, 1));
        // A last line at or past the text's end reaches to the bottom of the window.
        if (LastLine >= FLines->Count())
            LastLine = INT_MAX;
        else
            LastLine = LineToRow(std::max(LastLine, 1) + 1) - 1;
    }
    // Only the rows on screen are touched.
    const int Top = std::max(FirstLine, FTopLine);
    // FTopLine + FLinesInWindow counts the partly shown row under the last whole one.
    const int Bottom = std::min(LastLine, FTopLine + FLinesInWindow);
    if (Top > Bottom) return;
    InvalidateOrCollect(TRect{GutterWidth(), (Top - FTopLine) * LineHeight(), ClientWidth(),
                              (Bottom - FTopLine + 1) * LineHeight()});
}

void TCustomCodeEdit::InvalidateLine(int Line) {
    if (Line < 1 || Line > std::max(1, FLines->Count())) return;
    InvalidateLines(Line, Line);
}

void TCustomCodeEdit::InvalidateGutterLines(int FirstLine, int LastLine) {
    if (!HandleAllocated() || !Visible() || GutterWidth() <= 0 || LineHeight() <= 0) return;
    if (FirstLine == -1 && LastLine == -1) {
        InvalidateOrCollect(TRect{0, 0, GutterWidth(), ClientHeight()});
        return;
    }
    if (FirstLine > LastLine) std::swap(FirstLine, LastLine);
    if (FWordWrapPlugin) {
        FirstLine = LineToRow(FirstLine);
        // Here a line maps to its first row, and a last line past the text reaches to the bottom.
        LastLine = LastLine > FLines->Count() ? INT_MAX : LineToRow(LastLine);
    }
    const int Top = std::max(FirstLine, FTopLine);
    const int Bottom = std::min(LastLine, FTopLine + FLinesInWindow);
    if (Top > Bottom) return;
    InvalidateOrCollect(
        TRect{0, (Top - FTopLine) * LineHeight(), GutterWidth(), (Bottom - FTopLine + 1) * LineHeight()});
}

void TCustomCodeEdit::InvalidateGutterLine(int Line) {
    if (Line < 1 || Line > FLines->Count()) return;
    InvalidateGutterLines(Line, Line);
}

void TCustomCodeEdit::InvalidateGutter() {
    InvalidateGutterLines(-1, -1);
}

void TCustomCodeEdit::InvalidateSelection() {
    InvalidateLines(FBlockBegin.Line, FBlockEnd.Line);
}

// ---- Messages -------------------------------------------------------------------------------

void TCustomCodeEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_HSCROLL:
        // Scroll messages are unpacked into their typed handlers.
        return Crack(Message, this, &TCustomCodeEdit::WMHScroll);
    case WM_VSCROLL:
        return Crack(Message, this, &TCustomCodeEdit::WMVScroll);
    case WM_COPY:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_DROPFILES:
        // Clipboard, undo and file-drop messages all go to one handler.
        DispatchClipboardMessage(Message);
        return;
    case WM_IME_COMPOSITION:
        WMImeComposition(Message);
        return;
    case WM_IME_NOTIFY:
        WMImeNotify(Message);
        return;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETTEXT:
        DispatchTextMessage(Message);
        return;
    case WM_SYSCHAR:
        // Alt+Backspace is a command (undo): its character is dropped, not typed or previewed.
        if (Message.WParam == VK_BACK && (Message.LParam & KF_ALTDOWN_BIT) != 0) return;
        TCustomControl::Dispatch(Message);
        return;
    case WM_IME_CHAR:
        // The finished composition was typed as one string: its characters are not typed again.
        return;
    case WM_CAPTURECHANGED:
        // The capture went elsewhere: the button is no longer held for this control.
        if (FScrollTimer) FScrollTimer->SetEnabled(false);
        TCustomControl::Dispatch(Message);
        return;
    default:
        TCustomControl::Dispatch(Message);
    }
}

void TCustomCodeEdit::DispatchTextMessage(TMessage& Message) {
    // The window's text is the whole text: the messages read and replace the lines.
    switch (Message.Msg) {
    case WM_GETTEXT: {
        const String Whole = FLines->Text();
        // LParam carries a String to fill; without one, only the length is returned, counted in
        // the string's units.
        if (auto* Out = reinterpret_cast<String*>(Message.LParam)) *Out = Whole;
        Message.Result = static_cast<LRESULT>(Whole.size());
        break;
    }
    case WM_GETTEXTLENGTH:
        Message.Result = static_cast<LRESULT>(FLines->Text().size());
        break;
    default:
        // A replacement that fails leaves 0 and passes its error on.
        Message.Result = 0;
        // A null LParam changes nothing and still reports 1.
        if (auto* In = reinterpret_cast<const String*>(Message.LParam)) SetText(*In);
        Message.Result = 1;
        break;
    }
}

void TCustomCodeEdit::WMSize(TWMSize& Message) {
    TCustomControl::WMSize(Message);
    // The column and row counts follow the new client size.
    RecomputeWindowMetrics(false);
}

void TCustomCodeEdit::WMGetDlgCode(TWMGetDlgCode& Message) {
    // Returns and tabs are asked for only as WantReturns and WantTabs say.
    Message.Result = EditDialogCode(FWantReturns, FWantTabs);
}

void TCustomCodeEdit::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    // Painting covers every pixel.
    Message.Result = 1;
}

void TCustomCodeEdit::WMSetFocus(TWMSetFocus& Message) {
    TCustomControl::WMSetFocus(Message);
    // The command processor hears of the focus before the caret is made.
    CommandProcessor(ecGotFocus, Char(0), nullptr);
    InitializeCaret();
    // A hidden selection shows again with the focus.
    if (FHideSelection && SelAvail()) InvalidateSelection();
}

void TCustomCodeEdit::WMKillFocus(TWMKillFocus& Message) {
    TCustomControl::WMKillFocus(Message);
    CommandProcessor(ecLostFocus, Char(0), nullptr);
    // A drag scroll stops when the focus goes.
    if (FScrollTimer) FScrollTimer->SetEnabled(false);
    // The caret and a shown selection stay when AlwaysShowCaret is set or the focus is still here.
    if (FAlwaysShowCaret || Focused()) return;
    HideCaretNow();
    DestroyCaret();
    if (FHideSelection && SelAvail()) InvalidateSelection();
}

// ---- TCodeEdit ------------------------------------------------------------------------------

void TCodeEdit::Published(TPublisher<TCodeEdit>& P) {
    using C = TCodeEdit;
    // A property equal to its Default is left out when a form is saved.
    P.Property(u"ActiveLineColor", &C::ActiveLineColor, &C::SetActiveLineColor).Default(clNone);
    P.Property(u"BookMarkOptions", &C::BookMarkOptions, &C::SetBookMarkOptions);
    P.Property(u"BorderStyle", &C::BorderStyle, &C::SetBorderStyle).Default(Controls::bsSingle);
    // Published again with the values a new editor starts with.
    P.Property(u"Cursor", &C::Cursor, &C::SetCursor).Default(crIBeam);
    P.Property(u"ExtraLineSpacing", &C::ExtraLineSpacing, &C::SetExtraLineSpacing).Default(0);
    P.Property(u"FontSmoothing", &C::FontSmoothing, &C::SetFontSmoothing);
    P.Property(u"Gutter", &C::Gutter, &C::SetGutter);
    P.Property(u"HideSelection", &C::HideSelection, &C::SetHideSelection).Default(false);
    P.Property(u"Highlighter", &C::Highlighter, &C::SetHighlighter);
    P.Property(u"InsertCaret", &C::InsertCaret, &C::SetInsertCaret).Default(ctVerticalLine);
    P.Property(u"InsertMode", &C::InsertMode, &C::SetInsertMode).Default(true);
    // The bindings go to a form definition as their differences from the defaults (see
    // DefineProperties), never as the whole list.
    P.Property(u"Keystrokes", &C::Keystrokes, &C::SetKeystrokes).Stored(false);
    P.Property(u"Lines", &C::Lines, &C::SetLines);
    P.Property(u"MaxScrollWidth", &C::MaxScrollWidth, &C::SetMaxScrollWidth).Default(1024);
    P.Property(u"MaxUndo", &C::MaxUndo, &C::SetMaxUndo).Default(1024);
    P.Property(u"Options", &C::Options, &C::SetOptions)
        .Default(TCodeEditorOptions::FromInt(CodeEditDefaultOptionBits));
    P.Property(u"OverwriteCaret", &C::OverwriteCaret, &C::SetOverwriteCaret).Default(ctBlock);
    P.Property(u"ParentFont", &C::ParentFont, &C::SetParentFont).Default(false);
    P.Property(u"ReadOnly", &C::ReadOnly, &C::SetReadOnly).Default(false);
    P.Property(u"RightEdge", &C::RightEdge, &C::SetRightEdge).Default(80);
    P.Property(u"RightEdgeColor", &C::RightEdgeColor, &C::SetRightEdgeColor).Default(clSilver);
    P.Property(u"ScrollBars", &C::ScrollBars, &C::SetScrollBars).Default(StdCtrls::ssBoth);
    P.Property(u"ScrollHintColor", &C::ScrollHintColor, &C::SetScrollHintColor).Default(clInfoBk);
    P.Property(u"ScrollHintFormat", &C::ScrollHintFormat, &C::SetScrollHintFormat).Default(shfTopLineOnly);
    P.Property(u"SearchEngine", &C::SearchEngine, &C::SetSearchEngine);
    P.Property(u"SelectedColor", &C::SelectedColor, &C::SetSelectedColor);
    P.Property(u"SelectionMode", &C::SelectionMode, &C::SetSelectionMode).Default(smNormal);
    P.Property(u"TabStop", &C::TabStop, &C::SetTabStop).Default(true);
    P.Property(u"TabWidth", &C::TabWidth, &C::SetTabWidth).Default(8);
    P.Property(u"WantReturns", &C::WantReturns, &C::SetWantReturns).Default(true);
    P.Property(u"WantTabs", &C::WantTabs, &C::SetWantTabs).Default(false);
    P.Property(u"WordWrap", &C::WordWrap, &C::SetWordWrap).Default(false);
    P.Property(u"WordWrapGlyph", &C::WordWrapGlyph, &C::SetWordWrapGlyph);
    P.Property(u"PopupMenu", &C::PopupMenu, &C::SetPopupMenu);
    P.Property(u"OnChange", &C::OnChange);
    P.Property(u"OnStatusChange", &C::OnStatusChange);
    P.Property(u"OnPaint", &C::OnPaint);
    P.Property(u"OnPaintTransient", &C::OnPaintTransient);
    P.Property(u"OnSpecialLineColors", &C::OnSpecialLineColors);
    P.Property(u"OnGutterClick", &C::OnGutterClick);
    P.Property(u"OnGutterGetText", &C::OnGutterGetText);
    P.Property(u"OnGutterPaint", &C::OnGutterPaint);
    P.Property(u"OnPlaceBookmark", &C::OnPlaceBookmark);
    P.Property(u"OnClearBookmark", &C::OnClearBookmark);
    P.Property(u"OnProcessCommand", &C::OnProcessCommand);
    P.Property(u"OnProcessUserCommand", &C::OnProcessUserCommand);
    P.Property(u"OnCommandProcessed", &C::OnCommandProcessed);
    P.Property(u"OnMouseCursor", &C::OnMouseCursor);
    P.Property(u"OnDropFiles", &C::OnDropFiles);
    P.Property(u"OnReplaceText", &C::OnReplaceText);
    P.Property(u"OnContextHelp", &C::OnContextHelp);
    P.Property(u"OnScroll", &C::OnScroll);
    P.Property(u"OnStartDock", &C::OnStartDock);
    P.Property(u"OnEndDock", &C::OnEndDock);
}
