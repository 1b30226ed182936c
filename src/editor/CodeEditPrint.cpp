// The print engine: lays the text out on pages (wrapped rows on a grid of character cells) and
// draws pages with line numbers, highlighting, header and footer, on a printer or any canvas.
#include "editor/CodeEditPrint.h"

#include "editor/CodeEdit.h"
#include "editor/CodeEditTextHelpers.h"
#include "editor/Highlighter.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/StreamValues.h"
#include "platform/gui/Printers.h"

#include <algorithm>

namespace {

const String BreakChars1 = u" -\t,";
const String BreakChars2 = u";).";

// Only characters below U+0100 are looked up in the set, so no character at or above U+0100 ever
// counts as a break.
bool IsBreakChar(Char C, const String& BreakChars) {
    return C < 0x100 && BreakChars.find(C) != String::npos;
}

} // namespace

// Walks the line once and keeps, as Candidate, the position just after the last break character in
// the current row. When a row overflows, it ends there, or at exactly MaxCol characters when the
// row has no break character. For example, "ab cd ef" with MaxCol 3 gives positions 3 and 6, which
// makes the rows "ab ", "cd " and "ef".
bool FindWrapPositions(const String& Line, const String& BreakChars, int MaxCol,
                       std::vector<int>& Positions) {
    Positions.clear();
    const int Length = int(Line.size());
    // A line that fits needs no positions, and that counts as success.
    if (Length <= MaxCol) return true;
    // False tells WrapPositions to try the next break set, so a line is never cut by this set when
    // none of its characters belong to it.
    if (MaxCol < 1 ||
        std::none_of(Line.begin(), Line.end(), [&](Char C) { return IsBreakChar(C, BreakChars); }))
        return false;
    // Candidate 0 means no break character has been seen in the current row yet. PreviousEnd is
    // where the current row began.
    int Candidate = 0, PreviousEnd = 0;
    for (int P = 1; P <= Length; ++P) {
        if (P - PreviousEnd > MaxCol) {
            // The row is full. A row without a break character is cut at its width: let run on,
            // it would pass the right margin and lose its end.
            PreviousEnd = Candidate != 0 ? Candidate : PreviousEnd + MaxCol;
            Positions.push_back(PreviousEnd);
            Candidate = 0;
            // The remainder fits on one row, so no further position is needed.
            if (Length - PreviousEnd <= MaxCol) break;
            continue; // the character that filled the row is not taken as a break
        }
        // A break character stays at the end of its row: the row ends after it, at P.
        if (IsBreakChar(Line[std::size_t(P - 1)], BreakChars)) Candidate = P;
    }
    return true;
}

// Each part is owned here and replaced only by copying into it (Assign), so the pointers handed
// out by the getters stay valid for the object's lifetime.
TCodeEditPrint::TCodeEditPrint(TComponent* AOwner)
    : TComponent(AOwner), FFooter(std::make_unique<TFooter>()), FHeader(std::make_unique<THeader>()),
      FLines(std::make_unique<TStringList>()), FMargins(std::make_unique<TCodeEditPrintMargins>()),
      FFont(std::make_unique<TFont>()), FPrinterInfo(std::make_unique<TCodeEditPrinterInfo>()) {
    FFont->SetName(u"Courier New");
    FFont->SetSize(10);
}

TCodeEditPrint::~TCodeEditPrint() = default;

void TCodeEditPrint::Published(TPublisher<TCodeEditPrint>& P) {
    using C = TCodeEditPrint;
    P.Property(u"Copies", &C::Copies, &C::SetCopies).Default(1);
    P.Property(u"Header", &C::Header, &C::SetHeader);
    P.Property(u"Footer", &C::Footer, &C::SetFooter);
    P.Property(u"Margins", &C::Margins, &C::SetMargins);
    P.Property(u"Lines", &C::Lines, &C::SetLines);
    P.Property(u"Font", &C::Font, &C::SetFont);
    P.Property(u"Title", &C::Title, &C::SetTitle);
    P.Property(u"DocTitle", &C::DocTitle, &C::SetDocTitle);
    P.Property(u"Wrap", &C::Wrap, &C::SetWrap).Default(true);
    P.Property(u"Highlight", &C::Highlight, &C::SetHighlight).Default(true);
    P.Property(u"SelectedOnly", &C::SelectedOnly, &C::SetSelectedOnly).Default(false);
    P.Property(u"Colors", &C::Colors, &C::SetColors).Default(false);
    P.Property(u"LineNumbers", &C::LineNumbers, &C::SetLineNumbers).Default(false);
    P.Property(u"LineOffset", &C::LineOffset, &C::SetLineOffset).Default(0);
    P.Property(u"PageOffset", &C::PageOffset, &C::SetPageOffset).Default(0);
    P.Property(u"OnPrintLine", &C::OnPrintLine);
    P.Property(u"OnPrintStatus", &C::OnPrintStatus);
    P.Property(u"Highlighter", &C::Highlighter, &C::SetHighlighter);
    P.Property(u"LineNumbersInMargin", &C::LineNumbersInMargin, &C::SetLineNumbersInMargin).Default(false);
    P.Property(u"TabWidth", &C::TabWidth, &C::SetTabWidth).Default(8);
    P.Property(u"Color", &C::Color, &C::SetColor).As(ColorTypeInfo()).Default(clWhite);
}

// Forgets a highlighter that is being destroyed so that no later layout or drawing reaches it. Its
// ranges and the page count are then out of date.
void TCodeEditPrint::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == reinterpret_cast<TComponent*>(FHighlighter)) {
        FHighlighter = nullptr;
        FRangesOK = false;
        FPagesCounted = false;
    }
}

void TCodeEditPrint::SetFont(TFont* Value) {
    FFont->Assign(Value);
    FPagesCounted = false;
}

// Moves the free-notification registration from the old highlighter to the new one, so that
// Notification can clear the pointer. The ranges computed with the old highlighter no longer hold.
void TCodeEditPrint::SetHighlighter(TCodeCustomHighlighter* Value) {
    if (FHighlighter) FHighlighter->RemoveFreeNotification(this);
    FHighlighter = Value;
    if (FHighlighter) FHighlighter->FreeNotification(this);
    FRangesOK = false;
    FPagesCounted = false;
}

// Tabs are expanded with the current FTabWidth, so the tab width must be set before the lines;
// SetCodeEdit keeps that order. A null Value leaves the list empty. Any tab that survives
// expansion becomes a space, so each character takes at least one cell.
void TCodeEditPrint::SetLines(TStrings* Value) {
    const TExpandTabsWithFlagFunc Expand = TabExpanderWithFlagFor(FTabWidth);
    FLines->Clear();
    const int N = Value ? Value->Count() : 0;
    for (int I = 0; I < N; ++I) {
        bool HasTabs = false;
        String S = Expand(Value->Strings(I), FTabWidth, HasTabs);
        if (HasTabs) std::replace(S.begin(), S.end(), u'\t', u' ');
        FLines->Add(S);
    }
    FRangesOK = false;
    FPagesCounted = false;
}

void TCodeEditPrint::SetCodeEdit(TCustomCodeEdit* Value) {
    // Value is dereferenced without a check, so it must not be null.
    SetHighlighter(Value->Highlighter());
    SetFont(Value->Font());
    // Set before SetLines, which expands tabs at this width.
    FTabWidth = Value->TabWidth();
    SetLines(Value->Lines());
    FSelAvail = Value->SelAvail();
    FBlockBegin = Value->BlockBegin();
    FBlockEnd = Value->BlockEnd();
    FSelMode = Value->SelectionMode();
}

// Abort is cleared before the handler runs, so only the handler can set it. While a printer job is
// open, setting it also cancels that job.
void TCodeEditPrint::NotifyPrintStatus(TCodePrintStatus Status, int PageNumber, bool& Abort) {
    Abort = false;
    if (OnPrintStatus) OnPrintStatus(this, Status, PageNumber, Abort);
    if (Abort && FPrinting) Printer()->Abort();
}

void TCodeEditPrint::NotifyPrintLine(int LineNumber, int PageNumber) {
    if (OnPrintLine) OnPrintLine(this, LineNumber, PageNumber);
}

// ---- Settings stream ------------------------------------------------------------------------------

void TCodeEditPrint::SaveToStream(TStream* AStream) const {
    // Header, footer, margins, the two titles, four flag bytes, then two 32-bit integers.
    // LoadFromStream reads the same fields in the same order.
    TStream& S = *AStream;
    FHeader->SaveToStream(AStream);
    FFooter->SaveToStream(AStream);
    FMargins->SaveToStream(AStream);
    WriteUnicodeText(S, FTitle);
    WriteUnicodeText(S, FDocTitle);
    for (bool B : {FWrap, FHighlight, FColors, FLineNumbers})
        WriteByteValue(S, B ? 1 : 0);
    WriteInt32(S, FLineOffset);
    WriteInt32(S, FPageOffset);
}

void TCodeEditPrint::LoadFromStream(TStream* AStream) {
    // Into copies first: a stream that breaks off half way leaves every setting as it was.
    TStream& S = *AStream;
    // The header copy starts from the current header, so the loaded items come on top of those
    // already present.
    THeader Header;
    Header.Assign(FHeader.get());
    Header.LoadFromStream(AStream);
    TFooter Footer;
    Footer.Assign(FFooter.get());
    Footer.LoadFromStream(AStream);
    // The margins copy starts from defaults: the stream supplies every margin value.
    TCodeEditPrintMargins Margins;
    Margins.LoadFromStream(AStream);
    const String Title = ReadUnicodeText(S);
    const String DocTitle = ReadUnicodeText(S);
    const bool Wrap = ReadFlag(S, u"Wrap");
    const bool Highlight = ReadFlag(S, u"Highlight");
    const bool Colors = ReadFlag(S, u"Colors");
    const bool LineNumbers = ReadFlag(S, u"LineNumbers");
    const int LineOffset = ReadInt32(S);
    const int PageOffset = ReadInt32(S);

    // Reached only when every read above has succeeded. From here on, the loaded values are
    // committed.
    FHeader->Assign(&Header);
    FFooter->Assign(&Footer);
    FMargins->Assign(&Margins);
    FTitle = Title;
    FDocTitle = DocTitle;
    FWrap = Wrap;
    FHighlight = Highlight;
    FColors = Colors;
    FLineNumbers = LineNumbers;
    FLineOffset = LineOffset;
    FPageOffset = PageOffset;
}

// ---- Layout -------------------------------------------------------------------------------------

int TCodeEditPrint::Cells(Char C) {
    // A character's width is rounded up to whole cells of FCharWidth, with at least one cell. For
    // example, with FCharWidth 10, a glyph 25 pixels wide takes (25 + 9) / 10 = 3 cells. When the
    // ABC widths cannot be read, one cell's width is assumed. The style bits select the cache.
    const int Style = int(FCanvas->Font()->Style().ToInt() & 15);
    // Sixteen tables, one per combination of the four low style bits, each created on first use.
    if (FCellCache.size() < 16) FCellCache.assign(16, {});
    std::vector<int>& Cache = FCellCache[std::size_t(Style)];
    if (C < 0x100 && !Cache.empty() && Cache[C] >= 0) return Cache[C];
    TABC ABC;
    int Width = FCharWidth;
    if (FCanvas->GetCharABCWidths(C, C, &ABC)) Width = ABC.abcA + int(ABC.abcB) + ABC.abcC;
    const int N = std::max(1, (Width + FCharWidth - 1) / FCharWidth);
    // Characters at or above U+0100 are not cached and are measured on every call.
    if (C < 0x100) {
        if (Cache.empty()) Cache.assign(0x100, -1);
        Cache[C] = N;
    }
    return N;
}

// Also binds the engine to ACanvas. Every later Cells and drawing call measures on it until
// another canvas is set.
void TCodeEditPrint::UpdatePages(TCanvas* ACanvas) {
    FCanvas = ACanvas;
    FPrinterInfo->UpdatePrinter();
    PrepareLayout();
}

void TCodeEditPrint::PrepareLayout() {
    FFontColor = FFont->Color();
    TFont* CanvasFont = FCanvas->Font();
    // On a screen or preview canvas, the font is sized at the printer's vertical resolution, so
    // the layout counts the same columns and rows as the printed page.
    if (!FPrinting) {
        // Point sizes measured in the printer's pixels, on whatever canvas lays out.
        const int Ppi = FPrinterInfo->YPixPrInch();
        const int Size = FFont->Size();
        FFont->SetPixelsPerInch(Ppi);
        FFont->SetSize(Size);
        FHeader->SetPixPrInch(Ppi);
        FFooter->SetPixPrInch(Ppi);
        CanvasFont->SetPixelsPerInch(Ppi);
    }
    CanvasFont->Assign(FFont.get());
    // The cached cell counts belong to the previous canvas and font.
    FCellCache.clear();
    // The metrics are taken with all four styles set, and the font's own style is restored right
    // after.
    CanvasFont->SetStyle({fsBold, fsItalic, fsUnderline, fsStrikeOut});
    TTextMetric M;
    FCanvas->GetTextMetrics(M);
    // A font of no size would make cells and rows of no size: one pixel at least.
    FCharWidth = std::max(1, M.tmAveCharWidth);
    FLineHeight = std::max(1, M.tmHeight + M.tmExternalLeading);
    CanvasFont->SetStyle(FFont->Style());
    // Page 1's margins are computed here because Paginate reads PLeft, PRight, PTop and PBottom.
    // The largest line number that can be printed goes along with the line-number switches.
    FMargins->InitPage(FCanvas, 1, FPrinterInfo.get(), FLineNumbers, FLineNumbersInMargin,
                       FLines->Count() + FLineOffset);
    // Header and footer are initialised after pagination because they take the page count.
    Paginate();
    FHeader->InitPrint(FCanvas, FPageCount, FTitle, FMargins.get());
    FFooter->InitPrint(FCanvas, FPageCount, FTitle, FMargins.get());
    // Chooses between highlighted and plain drawing for every line of this layout.
    FCodeOK = FHighlight && FHighlighter && FLines->Count() > 0;
}

// Runs the highlighter once over the whole text. FRanges[I] holds its state after line I-1, so any
// line can be highlighted on its own, starting from its own range. This repeats only after the
// lines or the highlighter change.
void TCodeEditPrint::RefreshRanges() {
    if (FRangesOK || !FHighlighter || FLines->Count() == 0) return;
    const int N = FLines->Count();
    FRanges.assign(std::size_t(N), 0);
    FHighlighter->ResetRange();
    FRanges[0] = FHighlighter->GetRange();
    for (int I = 1; I < N; ++I) {
        FHighlighter->SetLine(FLines->Strings(I - 1), I - 1);
        FHighlighter->NextToEol();
        FRanges[std::size_t(I)] = FHighlighter->GetRange();
    }
    FRangesOK = true;
}

String TCodeEditPrint::LineSlice(int Index) const {
    const String& Line = FLines->Strings(Index);
    if (!FSelectedOnly || FSelMode == smLine) return Line;
    const int Line1 = Index + 1;
    auto From = [&](int Col, int Count) {
        if (Col < 1) Col = 1;
        if (Col > int(Line.size())) return String();
        // A negative Count takes the rest of the line.
        return Line.substr(std::size_t(Col - 1), Count < 0 ? String::npos : std::size_t(Count));
    };
    // In column mode, each line gives the same column span.
    if (FSelMode == smColumn) return From(FBlockBegin.Char, std::max(0, FBlockEnd.Char - FBlockBegin.Char));
    if (Line1 == FBlockBegin.Line && Line1 == FBlockEnd.Line)
        return From(FBlockBegin.Char, std::max(0, FBlockEnd.Char - FBlockBegin.Char));
    if (Line1 == FBlockBegin.Line) return From(FBlockBegin.Char, -1);
    // The block's last line keeps its characters before BlockEnd.Char.
    if (Line1 == FBlockEnd.Line) return From(1, FBlockEnd.Char - 1);
    return Line;
}

// Positions are character indices into Text. There are none when wrapping is off, no column fits,
// or the text has no more characters than columns. Otherwise the cells are summed and compared
// against both the pixel and the column limits. The first break set is tried, then the second,
// then hard cuts.
void TCodeEditPrint::WrapPositions(const String& Text, std::vector<int>& Positions) {
    Positions.clear();
    if (!FWrap || FMaxCol < 1 || int(Text.size()) <= FMaxCol) return;
    int CellsUsed = 0;
    for (Char C : Text)
        CellsUsed += Cells(C);
    if (CellsUsed * FCharWidth <= FMaxWidth && CellsUsed <= FMaxCol) return;
    if (FindWrapPositions(Text, BreakChars1, FMaxCol, Positions)) return;
    if (FindWrapPositions(Text, BreakChars2, FMaxCol, Positions)) return;
    // Hard cuts every FMaxCol characters. For example, 25 characters with 10 columns are cut at 10
    // and 20.
    for (int P = FMaxCol; P < int(Text.size()); P += FMaxCol)
        Positions.push_back(P);
}

void TCodeEditPrint::Paginate() {
    RefreshRanges();
    FPages.clear();
    TCodeEditPrintMargins& M = *FMargins;
    // FMaxCol counts the widths of "W" that fit, less one pixel. For example, a width of 1000 with
    // W 24 gives 999 / 24 = 41 columns. FMaxWidth is then trimmed to 41 × 24 = 984.
    FMaxWidth = M.PRight - M.PLeft;
    const int W = FCanvas->TextWidth(u"W");
    FMaxCol = W > 0 && FMaxWidth > 0 ? (FMaxWidth - 1) / W : 0;
    FMaxWidth = FMaxCol * W;
    FPageCount = 1;
    FPages.push_back(0);
    int Y = M.PTop;
    int First = 0, Last = FLines->Count() - 1;
    // When printing only the selection, page 1 starts at the selection's first line. The block's
    // 1-based lines become 0-based indices here.
    if (FSelectedOnly && FSelAvail) {
        First = std::max(0, FBlockBegin.Line - 1);
        Last = std::min(Last, FBlockEnd.Line - 1);
        FPages[0] = First;
    }
    std::vector<int> Positions;
    for (int I = First; I <= Last; ++I) {
        WrapPositions(LineSlice(I), Positions);
        // Each source line takes one row per wrap position plus one.
        const int Height = FLineHeight * int(Positions.size() + 1);
        // A line goes onto the next page when its rows do not all fit above the bottom margin
        // (a wrapped line would otherwise run on into the footer); only a line that alone is
        // taller than a page runs past the margin.
        if (Y + Height > M.PBottom && Y > M.PTop) {
            FPages.push_back(I);
            ++FPageCount;
            Y = M.PTop;
        }
        Y += Height;
    }
    // PageCount returns the cached count until a setting clears this flag.
    FPagesCounted = true;
}

int TCodeEditPrint::PageCount() {
    // Without a current layout, the text is laid out on a 1×1 bitmap's canvas at the printer's
    // resolution. The canvas is restored afterwards, but the cell, row and page sizes stay those
    // of that layout.
    if (FPagesCounted) return FPageCount;
    // A screen canvas to lay out on.
    TBitmap Screen(1, 1);
    TCanvas* Saved = FCanvas;
    UpdatePages(Screen.Canvas());
    FCanvas = Saved;
    return FPageCount;
}

// ---- Drawing ------------------------------------------------------------------------------------

void TCodeEditPrint::DrawPiece(int X, int Y, const String& Text) {
    // Each character is placed at its cell count × FCharWidth through the ExtTextOut distance
    // array, so characters stay on the grid whatever the font's own advances are. Characters that
    // would pass FMaxWidth are dropped. For example, with FCharWidth 10 and FMaxWidth 984, at most
    // 98 one-cell characters are drawn.
    const int N = int(Text.size());
    if (N == 0) return;
    FETODist.resize(std::size_t(N));
    int Width = 0, Count = 0;
    for (int I = 0; I < N; ++I) {
        const Char C = Text[std::size_t(I)];
        int Advance = 0;
        // A low surrogate (U+DC00 to U+DFFF) at the start of the text is measured as a character
        // of its own.
        if (C >= 0xDC00 && C <= 0xDFFF && I > 0)
            Advance = 0; // second half of a pair: its first half advanced
        else
            Advance = FCharWidth * Cells(C);
        if (Width + Advance > FMaxWidth) break; // shortened to the row's width
        Width += Advance;
        FETODist[std::size_t(I)] = Advance;
        Count = I + 1;
    }
    // FETODist is a buffer that is reused between calls and grows to the longest piece.
    if (Count > 0) FCanvas->ExtTextOut(X, Y, 0, nullptr, Text.data(), Count, FETODist.data());
}

// Each wrap position ends one row at the left margin and moves FYPos down a row. The last row does
// not move FYPos: DrawLine sets it afterwards.
void TCodeEditPrint::DrawPlain(const String& Text, const std::vector<int>& Positions) {
    int Start = 0;
    for (int P : Positions) {
        DrawPiece(FMargins->PLeft, FYPos, Text.substr(std::size_t(Start), std::size_t(P - Start)));
        Start = P;
        FYPos += FLineHeight;
    }
    if (Start < int(Text.size())) DrawPiece(FMargins->PLeft, FYPos, Text.substr(std::size_t(Start)));
}

void TCodeEditPrint::DrawHighlighted(const String& Text, int Index, const std::vector<int>& Positions) {
    TFont Saved;
    Saved.Assign(FCanvas->Font());
    TCodeCustomHighlighter& H = *FHighlighter;
    // Starts from the state that RefreshRanges recorded for this line, so the ranges must be up to
    // date; Paginate refreshes them.
    H.SetRange(FRanges[std::size_t(Index)]);
    // The highlighter sees the line as the page shows it: every character after one filler for
    // each cell it takes beyond the first (the second half of a pair takes none of its own).
    FExpandedLine.clear();
    FExpandedLine.reserve(Text.size() * 2);
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const Char C = Text[I];
        if (!(C >= 0xDC00 && C <= 0xDFFF && I > 0))
            FExpandedLine.append(std::size_t(Cells(C) - 1), CodeEditWideFiller);
        FExpandedLine += C;
    }
    H.SetLineExpandedAtWideGlyphs(Text, FExpandedLine, Index);
    // Row is the index of the next wrap position. RowStart is the first character of the current
    // row, and RowTop is its y position.
    std::size_t Row = 0;
    int RowStart = 0, RowTop = FYPos;
    int RowCellsTo = 0, RowCellsAt = 0; // cells from the row's start up to character RowCellsAt
    // Tokens arrive in increasing order, so the count carries on from the last character measured.
    // An earlier index starts the count over from the row's start.
    auto CellsFromRowStart = [&](int CharIndex) {
        if (CharIndex < RowCellsAt) {
            RowCellsTo = 0;
            RowCellsAt = RowStart;
        }
        for (; RowCellsAt < CharIndex; ++RowCellsAt)
            RowCellsTo += Cells(Text[std::size_t(RowCellsAt)]);
        return RowCellsTo;
    };
    // Neighbouring pieces of one look on one row go out as one run: far fewer drawing calls.
    struct {
        String Text;
        int X = 0, Y = 0, EndX = 0;
        TFontStyles Style;
        TColor Fore = clBlack, Back = clWhite;
    } Run;
    auto Flush = [&] {
        if (Run.Text.empty()) return;
        FCanvas->Font()->SetStyle(Run.Style);
        FCanvas->Font()->SetColor(Run.Fore);
        FCanvas->Brush()->SetColor(Run.Back);
        DrawPiece(Run.X, Run.Y, Run.Text);
        Run.Text.clear();
    };
    TFontStyles Style;
    TColor Fore = FFontColor, Back = FDefaultBG;
    // A piece joins the open run only when it lies on the same row, starts where the run ends, and
    // has the same style and colours. Otherwise the run is drawn first.
    auto Piece = [&](int X, int Y, const String& Text) {
        if (!Run.Text.empty() &&
            (Y != Run.Y || X != Run.EndX || Style != Run.Style || Fore != Run.Fore || Back != Run.Back))
            Flush();
        if (Run.Text.empty()) {
            Run.X = X;
            Run.Y = Y;
            Run.EndX = X;
            Run.Style = Style;
            Run.Fore = Fore;
            Run.Back = Back;
        }
        FCanvas->Font()->SetStyle(Style); // cells are measured in the piece's own style
        for (Char C : Text)
            Run.EndX += FCharWidth * Cells(C);
        Run.Text += Text;
    };
    // A row break moves down one row height and restarts the cell count at the new row's first
    // character.
    auto NextRow = [&] {
        RowStart = Positions[Row];
        ++Row;
        RowTop += FLineHeight;
        RowCellsTo = 0;
        RowCellsAt = RowStart;
    };
    while (!H.GetEol()) {
        String Token = H.GetToken();
        int Start = H.GetTokenPos();
        TCodeHighlighterAttributes* Attr = H.GetTokenAttribute();
        // Colours come from the attribute only when Colors is on and the attribute names a colour.
        // A token without an attribute takes the font's own style.
        Fore = FFontColor;
        Back = FDefaultBG;
        if (Attr) {
            Style = Attr->Style();
            if (FColors) {
                if (Attr->Foreground() != clNone) Fore = Attr->Foreground();
                if (Attr->Background() != clNone) Back = Attr->Background();
            }
        } else {
            Style = FFont->Style();
        }
        // Rows that begin at or before this token's start.
        while (Row < Positions.size() && Start >= Positions[Row])
            NextRow();
        // Pieces that end rows inside the token.
        while (Row < Positions.size() && Start + int(Token.size()) > Positions[Row]) {
            // For example, a token starting at 38 with 6 characters and a row end at 40 gives Cut
            // 2: two characters finish this row, and the other four continue on the next.
            const int Cut = Positions[Row] - Start;
            Piece(FMargins->PLeft + FCharWidth * CellsFromRowStart(Start), RowTop,
                  Token.substr(0, std::size_t(Cut)));
            Token.erase(0, std::size_t(Cut));
            Start += Cut;
            NextRow();
        }
        if (!Token.empty()) Piece(FMargins->PLeft + FCharWidth * CellsFromRowStart(Start), RowTop, Token);
        H.Next();
    }
    // Draws the run still open after the last token.
    Flush();
    FYPos = RowTop;
    // Puts back the font that was on the canvas before this line, undoing the per-run styles and
    // colours.
    FCanvas->Font()->Assign(&Saved);
}

void TCodeEditPrint::DrawLine(const String& Text, int Index) {
    // The number is plain black, right-aligned so that it ends at the left margin, and is offset
    // by LineOffset. FLineNumber is set by DrawPage.
    if (FLineNumbers) {
        TFont Saved;
        Saved.Assign(FCanvas->Font());
        FCanvas->Font()->SetStyle({});
        FCanvas->Font()->SetColor(clBlack);
        FCanvas->Brush()->SetColor(FDefaultBG);
        const String Number = IntToStr(FLineNumber + FLineOffset) + u": ";
        FCanvas->TextOut(FMargins->PLeft - FCanvas->TextWidth(Number), FYPos, Number);
        FCanvas->Font()->Assign(&Saved);
    }
    std::vector<int> Positions;
    WrapPositions(Text, Positions);
    const int Top = FYPos;
    if (FCodeOK) {
        DrawHighlighted(Text, Index, Positions);
    } else {
        FCanvas->Font()->SetColor(FFontColor);
        FCanvas->Brush()->SetColor(FDefaultBG);
        DrawPlain(Text, Positions);
    }
    // FYPos always moves by the line's row count whichever path drew it. For example, two wrap
    // positions move it by three rows.
    FYPos = Top + FLineHeight * int(Positions.size() + 1);
}

void TCodeEditPrint::DrawPage(int PageNumber) {
    // There is no layout before UpdatePages or PageCount, so any page number is rejected then.
    if (PageNumber < 1 || PageNumber > int(FPages.size()))
        throw EListError(Format(u"List index out of bounds (%d)", {PageNumber - 1}));
    NotifyPrintStatus(psNewPage, PageNumber, FAbort);
    // An abort from the handler stops the page before anything is drawn.
    if (FAbort) return;
    FCanvas->Font()->Assign(FFont.get());
    // Margins are recomputed for every page number.
    FMargins->InitPage(FCanvas, PageNumber, FPrinterInfo.get(), FLineNumbers, FLineNumbersInMargin,
                       FLines->Count() + FLineOffset);
    TCodeEditPrintMargins& M = *FMargins;
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(FDefaultBG);
    // Fills the text area with the background colour before the header is drawn.
    FCanvas->FillRect(Rect(M.PLeft, M.PTop, M.PRight, M.PBottom));
    // The header may change the canvas font, so the text font is put back afterwards.
    FHeader->Print(FCanvas, PageNumber + FPageOffset);
    FCanvas->Font()->Assign(FFont.get());
    FYPos = M.PTop;
    const int First = FPages[std::size_t(PageNumber - 1)];
    // A page ends before the next page's first line. The last page ends at the selection's last
    // line when printing a selection, otherwise at the text's last line.
    const int Last = PageNumber < int(FPages.size()) ? FPages[std::size_t(PageNumber)] - 1
                     : FSelectedOnly && FSelAvail    ? std::min(FLines->Count(), FBlockEnd.Line) - 1
                                                     : FLines->Count() - 1;
    for (int I = First; I <= Last; ++I) {
        FLineNumber = I + 1;
        // Lines outside the block are skipped but still keep their line numbers.
        if (FSelectedOnly && (I + 1 < FBlockBegin.Line || I + 1 > FBlockEnd.Line)) continue;
        DrawLine(LineSlice(I), I);
        NotifyPrintLine(I + 1, PageNumber);
    }
    FFooter->Print(FCanvas, PageNumber + FPageOffset);
}

// Draws with the layout already made by UpdatePages or PageCount. No new layout is made on
// ACanvas.
void TCodeEditPrint::PrintToCanvas(TCanvas* ACanvas, int PageNumber) {
    FAbort = false;
    FPrinting = false;
    FCanvas = ACanvas;
    DrawPage(PageNumber);
}

void TCodeEditPrint::PrintRange(int StartPage, int EndPage) {
    // Printing only the selection with no selection prints nothing and opens no job.
    if (FSelectedOnly && !FSelAvail) return;
    TPrinter* P = Printer();
    FPrinting = true;
    FAbort = false;
    TScopeExit Done([&] {
        FPrinting = false;
        if (P->Printing()) P->Abort(); // a failure half-way prints nothing
    });
    P->SetTitle(JobTitle());
    P->BeginDoc();
    NotifyPrintStatus(psBegin, StartPage, FAbort);
    if (!FAbort) {
        // The layout is redone on the printer's canvas after the job has opened.
        UpdatePages(P->Canvas());
        const TCodeEditPrintMargins& M = *FMargins;
        // The page needs at least one column and one row. Otherwise the job is cancelled by the
        // guard.
        if (FMaxCol < 1 || M.PBottom - M.PTop < FLineHeight)
            throw EPrinter(u"The page is too small for its margins: no line of text fits on it");
        // A negative EndPage, or one past the last page, becomes the last page. StartPage is
        // raised to at least 1.
        if (EndPage < 0 || EndPage > FPageCount) EndPage = FPageCount;
        StartPage = std::max(1, StartPage);
        // Each copy repeats the whole range. A new sheet follows every page except the very last
        // one.
        for (int Copy = 1; Copy <= FCopies && !FAbort; ++Copy) {
            for (int Page = StartPage; Page <= EndPage && !FAbort; ++Page) {
                DrawPage(Page);
                if (!FAbort && (Page < EndPage || Copy < FCopies)) P->NewPage();
            }
        }
        if (!FAbort) NotifyPrintStatus(psEnd, EndPage, FAbort);
    }
    P->EndDoc();
}
