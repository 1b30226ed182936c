// DrawText: lines, word breaks, tabs, mnemonic prefixes, ellipses, alignment, DT_CALCRECT.
#include "platform/gui/qt/GraphicsQt.h"

#include <QChar>

namespace {

// One line to draw: its characters, their advances, and the character under the mnemonic
// underline (-1 for none).
struct TTextLine {
    String Text;
    // One advance per UTF-16 unit of Text; the second unit of a surrogate pair gets 0, so sums and
    // indexes by unit stay aligned.
    std::vector<int> Advances;
    int Prefix = -1;
    int Width() const {
        int W = 0;
        for (int A : Advances)
            W += A;
        return W;
    }
};

class TLayout {
public:
    // The tab width is at least 1, so X % TabWidth can never divide by zero, even with a zero tab
    // count or zero average width.
    TLayout(TFontEngine& AEngine, int ATabWidth, bool AExpandTabs)
        : E(AEngine), TabWidth(std::max(1, ATabWidth)), ExpandTabs(AExpandTabs) {}

    // Advances of Text from its line start: a tab reaches the next tab stop.
    std::vector<int> Advances(const String& Text) {
        std::vector<int> A(Text.size(), 0);
        int X = 0;
        for (size_t I = 0; I < Text.size(); ++I) {
            char32_t C = Text[I];
            size_t First = I;
            if (QChar::isHighSurrogate(C) && I + 1 < Text.size() && QChar::isLowSurrogate(Text[I + 1])) {
                C = QChar::surrogateToUcs4(Text[I], Text[I + 1]);
                ++I;
            }
            // A tab reaches the next stop: with TabWidth 64 and X 100 it takes 64 - 36 = 28 and
            // lands on 128. Without ExpandTabs a tab is measured as the engine's glyph.
            int Adv = (C == U'\t' && ExpandTabs) ? TabWidth - X % TabWidth : E.Glyph(C).Advance;
            A[First] = Adv;
            X += Adv;
        }
        return A;
    }

    int Width(const String& Text) {
        int W = 0;
        for (int A : Advances(Text))
            W += A;
        return W;
    }

    TTextLine Line(const String& Text, int Prefix) {
        TTextLine L;
        L.Text = Text;
        L.Prefix = Prefix;
        L.Advances = Advances(Text);
        return L;
    }

private:
    TFontEngine& E;
    int TabWidth;
    bool ExpandTabs;
};

// Takes the mnemonic '&' out: "&&" is one '&', "&x" underlines x.
String StripPrefix(const String& Text, int& Prefix) {
    String Out;
    Prefix = -1;
    // "Save && E&xit" becomes "Save & Exit" with Prefix 8, the 'x'. Only the first mnemonic is
    // kept.
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == u'&' && I + 1 < Text.size()) {
            ++I;
            if (Text[I] != u'&' && Prefix < 0) Prefix = int(Out.size());
        } else if (Text[I] == u'&') {
            continue; // a lone '&' at the end shows nothing
        }
        Out += Text[I];
    }
    return Out;
}

const String Ellipsis = u"...";

// Cuts Line to MaxWidth with "..." at the end (at a word boundary when asked).
void EndEllipsis(TLayout& Layout, TTextLine& Line, int MaxWidth, bool AtWord) {
    if (Line.Width() <= MaxWidth) return;
    const int Dots = Layout.Width(Ellipsis);
    size_t Keep = Line.Text.size();
    int W = Line.Width();
    // Drops units from the end until the kept text plus the dots fits. If nothing fits, Keep
    // reaches 0 and the line is just "...".
    while (Keep > 0 && W + Dots > MaxWidth) {
        --Keep;
        W -= Line.Advances[Keep];
    }
    if (AtWord) {
        // For a word ellipsis the cut moves back to the last space before Keep, when there is one.
        size_t Space = Line.Text.rfind(u' ', Keep);
        if (Space != String::npos && Space < Keep) Keep = Space;
    }
    while (Keep > 0 && Line.Text[Keep - 1] == u' ')
        --Keep;
    // Never leaves half of a surrogate pair before the dots.
    if (Keep > 0 && QChar::isHighSurrogate(Line.Text[Keep - 1])) --Keep;
    // A mnemonic that was cut off loses its underline.
    if (Line.Prefix >= int(Keep)) Line.Prefix = -1;
    Line = Layout.Line(Line.Text.substr(0, Keep) + Ellipsis, Line.Prefix);
}

// Replaces the middle of a path by "...", keeping its last part (after '/' or '\').
void PathEllipsis(TLayout& Layout, TTextLine& Line, int MaxWidth) {
    if (Line.Width() <= MaxWidth) return;
    const size_t Cut = Line.Text.find_last_of(u"/\\");
    // With no separator, or one only at the very start, there is no head to shorten, so the end is
    // cut instead.
    if (Cut == String::npos || Cut == 0) {
        EndEllipsis(Layout, Line, MaxWidth, false);
        return;
    }
    const String Tail = Line.Text.substr(Cut);
    String Head = Line.Text.substr(0, Cut);
    // The head shrinks one unit at a time and the whole result is measured again each time. For
    // example, "C:\dir\sub\file.txt" can become "C:\di...\file.txt"; the tail keeps its separator.
    while (!Head.empty() && Layout.Width(Head + Ellipsis + Tail) > MaxWidth)
        Head.pop_back();
    if (!Head.empty() && QChar::isHighSurrogate(Head.back())) Head.pop_back();
    TTextLine Result = Layout.Line(Head + Ellipsis + Tail, -1);
    // When even an empty head is too wide, the result is cut at its end.
    if (Result.Width() > MaxWidth) EndEllipsis(Layout, Result, MaxWidth, false);
    Line = Result;
}

// Breaks a paragraph into lines no wider than MaxWidth at blanks; a word wider than that
// stays whole on its own line.
void BreakWords(TLayout& Layout, const String& Text, int Prefix, int MaxWidth,
                std::vector<TTextLine>& Lines) {
    // Measured once over the whole paragraph, so tab stops stay relative to the paragraph start
    // and not to each line's start.
    const std::vector<int> Adv = Layout.Advances(Text);
    size_t Start = 0;
    const size_t N = Text.size();
    do {
        int W = 0;
        size_t I = Start, LastBreak = String::npos;
        while (I < N) {
            if (Text[I] == u' ' && I > Start) LastBreak = I;
            // The first character of a line is always taken, so every pass makes progress even
            // when one character is wider than MaxWidth.
            if (W + Adv[I] > MaxWidth && I > Start) break;
            W += Adv[I];
            ++I;
        }
        size_t End = I;
        if (I < N) {
            if (Text[I] == u' ')
                End = I;
            else if (LastBreak != String::npos)
                End = LastBreak;
            else
                while (End < N && Text[End] != u' ') // the word does not fit: keep it whole
                    ++End;
        }
        size_t LineEnd = End;
        // Trailing blanks are trimmed from every line but the last (End == N). The do-while gives
        // an empty paragraph one empty line.
        while (LineEnd > Start && Text[LineEnd - 1] == u' ' && End < N)
            --LineEnd;
        // The mnemonic index is moved to the line that holds it; every other line gets -1.
        const int P = Prefix >= int(Start) && Prefix < int(LineEnd) ? Prefix - int(Start) : -1;
        Lines.push_back(Layout.Line(Text.substr(Start, LineEnd - Start), P));
        Start = End;
        while (Start < N && Text[Start] == u' ')
            ++Start;
    } while (Start < N);
}

} // namespace

int DrawText(TCanvas* Canvas, const String& Text, TRect& Rect, Cardinal Format) {
    // A null canvas draws nothing and returns height 0.
    if (!Canvas) return 0;
    TFontEngine& E = *Canvas->Font()->Engine();
    // The engine's lock is held through both measuring and drawing, and it is recursive because
    // the canvas calls below may take it again.
    std::lock_guard<std::recursive_mutex> Guard(E.Lock);
    const TTextMetric& M = E.Metric;
    int TabChars = 8;
    if (Format & DT_TABSTOP) {
        // With DT_TABSTOP the tab size in characters sits in bits 8 to 15, so 0x0400 means 4.
        // Those bits are then cleared so they are not read as other flags.
        TabChars = int((Format >> 8) & 0xFF);
        Format &= ~Cardinal(0xFF00);
    }
    const int LineHeight = M.tmHeight + ((Format & DT_EXTERNALLEADING) ? M.tmExternalLeading : 0);
    constexpr Cardinal Laid =
        DT_CALCRECT | DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_EXPANDTABS | DT_PREFIXONLY;
    // Tabs to expand that the text does not have change nothing.
    const bool NoTabs = !(Format & DT_EXPANDTABS) || Text.find(u'\t') == String::npos;
    // The fast path needs one line with no prefixes, no ellipsis, no size calculation and no tabs
    // to expand. The result is then measured and drawn in a single call.
    if ((Format & DT_SINGLELINE) && (Format & DT_NOPREFIX) && !(Format & (Laid & ~DT_EXPANDTABS)) && NoTabs &&
        !Text.empty()) {
        // One line as it is (a cell's text, drawn for every row): placed and drawn without a
        // layout, the advances the engine keeps for each character being the ones it would make.
        const int W = E.TextWidth(Text.data(), int(Text.size()));
        int Y = Rect.Top;
        if (Format & DT_VCENTER)
            Y = Rect.Top + (Rect.Height() - LineHeight) / 2;
        else if (Format & DT_BOTTOM)
            Y = Rect.Bottom - LineHeight;
        int X = Rect.Left;
        if (Format & DT_CENTER)
            X = Rect.Left + (Rect.Width() - W) / 2;
        else if (Format & DT_RIGHT)
            X = Rect.Right - W;
        const bool Clip = !(Format & DT_NOCLIP);
        ExtTextOutOfWidth(Canvas, X, Y, Clip ? ETO_CLIPPED : 0, Clip ? &Rect : nullptr, Text.data(),
                          int(Text.size()), W);
        // With DT_VCENTER or DT_BOTTOM the height returned includes the offset from the top: a
        // 10-pixel line centred in a 30-pixel rectangle returns 20.
        return (Format & (DT_VCENTER | DT_BOTTOM)) ? Y - Rect.Top + LineHeight : LineHeight;
    }
    // Tab stops in pixels: the tab count times the font's average character width.
    TLayout Layout(E, TabChars * M.tmAveCharWidth, Format & DT_EXPANDTABS);
    const int MaxWidth = Rect.Right - Rect.Left;

    // Paragraphs, then lines.
    std::vector<TTextLine> Lines;
    auto AddParagraph = [&](const String& Para) {
        int Prefix = -1;
        const String Shown = (Format & DT_NOPREFIX) ? Para : StripPrefix(Para, Prefix);
        if ((Format & DT_WORDBREAK) && !(Format & DT_SINGLELINE))
            BreakWords(Layout, Shown, Prefix, MaxWidth, Lines);
        else
            Lines.push_back(Layout.Line(Shown, Prefix));
    };
    // Empty text makes no lines: DT_CALCRECT gives a zero width and height, and nothing is drawn.
    if (Text.empty()) {
        // Nothing to show takes no room.
    } else if (Format & DT_SINGLELINE) {
        AddParagraph(Text);
    } else {
        size_t Start = 0;
        // CR, LF and CR LF each end a paragraph: "a\r\nb\n" gives "a" and "b", and "\n" alone
        // gives one empty line.
        for (size_t I = 0; I <= Text.size(); ++I) {
            if (I == Text.size() || Text[I] == u'\r' || Text[I] == u'\n') {
                // A final line break adds no empty line.
                if (I < Text.size() || Start < I || Lines.empty())
                    AddParagraph(Text.substr(Start, I - Start));
                if (I < Text.size() && Text[I] == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
                Start = I + 1;
            }
        }
    }
    // Ellipses apply per line, after wrapping. The path ellipsis wins over the others, and the
    // word form is used only when DT_END_ELLIPSIS is not also set.
    for (TTextLine& L : Lines) {
        if (Format & DT_PATH_ELLIPSIS)
            PathEllipsis(Layout, L, MaxWidth);
        else if (Format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
            EndEllipsis(Layout, L, MaxWidth, (Format & DT_WORD_ELLIPSIS) && !(Format & DT_END_ELLIPSIS));
    }

    const int Total = int(Lines.size()) * LineHeight;
    // Only Right and Bottom move, and nothing is drawn.
    if (Format & DT_CALCRECT) {
        int Widest = 0;
        for (const TTextLine& L : Lines)
            Widest = std::max(Widest, L.Width());
        Rect.Right = Rect.Left + Widest;
        Rect.Bottom = Rect.Top + Total;
        return Total;
    }

    int Y = Rect.Top;
    // Vertical placement applies only to single-line text; several lines always start at the top.
    if (Format & DT_SINGLELINE) {
        if (Format & DT_VCENTER)
            Y = Rect.Top + (Rect.Height() - Total) / 2;
        else if (Format & DT_BOTTOM)
            Y = Rect.Bottom - Total;
    }
    const int Result =
        (Format & (DT_VCENTER | DT_BOTTOM)) && (Format & DT_SINGLELINE) ? Y - Rect.Top + Total : Total;
    const bool Clip = !(Format & DT_NOCLIP);
    const bool Underline = !(Format & (DT_NOPREFIX | DT_HIDEPREFIX));
    for (TTextLine& L : Lines) {
        const int W = L.Width();
        int X = Rect.Left;
        if (Format & DT_CENTER)
            X = Rect.Left + (MaxWidth - W) / 2;
        else if (Format & DT_RIGHT)
            X = Rect.Right - W;
        // Tabs are drawn as spaces, while the kept advances still carry their expanded widths.
        if (!(Format & DT_PREFIXONLY)) {
            String Shown = L.Text;
            for (Char& C : Shown)
                if (C == u'\t' && (Format & DT_EXPANDTABS)) C = u' ';
            Canvas->ExtTextOut(X, Y, Clip ? ETO_CLIPPED : 0, Clip ? &Rect : nullptr, Shown,
                               L.Advances.data());
        }
        // The underline lies at the baseline plus the font's underline offset. It starts at the
        // sum of the advances before the mnemonic character and is as wide as that character's
        // advance.
        if (Underline && L.Prefix >= 0 && L.Prefix < int(L.Text.size())) {
            int PX = X;
            for (int I = 0; I < L.Prefix; ++I)
                PX += L.Advances[I];
            QPainter& P = *CanvasPainter(Canvas);
            P.save();
            if (Clip)
                P.setClipRect(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), Qt::IntersectClip);
            P.setCompositionMode(QPainter::CompositionMode_SourceOver);
            {
                // On a mirrored canvas the line reads as always: the mark stays under its character.
                const TUnmirroredInside Reading(P, Canvas->Mirrored(), X, W);
                P.fillRect(QRect(PX, Y + E.Ascent + E.UnderlinePos, L.Advances[L.Prefix], E.LineWidth),
                           QtColor(Canvas->Font()->Color()));
            }
            P.restore();
        }
        Y += LineHeight;
    }
    return Result;
}
