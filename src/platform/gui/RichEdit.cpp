// The rich edit: its document, editing, layout and painting.
#include "platform/gui/PressEnd.h"
#include "platform/gui/RichEdit.h"

#include "platform/base/Encoding.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/base/Streams.h"
#include "platform/gui/Binding.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Messages.h"
#include "platform/gui/ObjectViews.h"

#include <algorithm>
#include <vector>

namespace {

// Paragraph indents and tab stops are kept in twips, and the paragraph attributes convert them at
// 15 twips to a pixel: setting a left indent of 30 stores 450, and reading 29 stored twips gives
// 1, since the division truncates.
constexpr int TwipsPerPixel = 15;
// Given in screen pixels; LayoutParagraph and DrawLine scale it by Dpi / ScreenPixelsPerInch, so a
// printer page keeps the same gap in inches that the screen shows.
constexpr int BulletWidth = 15; // pixels between a bullet and its text
// The fallback grid for a tab when the paragraph has no tab stop beyond it, in screen pixels and
// scaled to the device like BulletWidth.
constexpr int TabWidth = 48;    // pixels between tab stops

// The runs of a paragraph between two offsets.
std::vector<TRtfRun> CutRuns(const TRtfParagraph& P, int From, int To) {
    // Each run's span [At, At + Len) is intersected with [From, To), and only a non-empty overlap
    // is kept, with that run's format. With runs "ab" (bold) and "cde" (plain), From 1 and To 3
    // give "b" bold and "c" plain. From >= To gives no runs.
    std::vector<TRtfRun> Out;
    int At = 0;
    for (const TRtfRun& R : P.Runs) {
        const int Len = static_cast<int>(R.Text.size());
        const int A = std::max(From, At), B = std::min(To, At + Len);
        if (A < B)
            Out.push_back(
                {R.Text.substr(static_cast<std::size_t>(A - At), static_cast<std::size_t>(B - A)), R.Format});
        At += Len;
    }
    return Out;
}

// The style set is rebuilt from the four flags, so no style left from an earlier format survives;
// a colour of clDefault takes DefaultColor, which callers pass as the control font's colour.
void ApplyFont(TFont& F, const TRtfCharFormat& Fmt, TColor DefaultColor) {
    F.SetName(Fmt.Name);
    F.SetSize(Fmt.Size);
    TFontStyles S;
    if (Fmt.Bold) S.Include(fsBold);
    if (Fmt.Italic) S.Include(fsItalic);
    if (Fmt.Underline) S.Include(fsUnderline);
    if (Fmt.StrikeOut) S.Include(fsStrikeOut);
    F.SetStyle(S);
    F.SetColor(Fmt.Color == clDefault ? DefaultColor : Fmt.Color);
}

// Measures text in a format on a device of Dpi dots per inch: with the GUI application through
// the font's engine, without it by a fixed cell (layout is only needed to paint and to find
// points).
class TMeasure {
public:
    // The font is told the device's resolution first, so the engine's widths and metrics come back
    // in that device's pixels and not the screen's.
    explicit TMeasure(int Dpi = ScreenPixelsPerInch) : FDpi(Dpi) { FFont.SetPixelsPerInch(Dpi); }
    // An early return when the font-deciding fields match the current format: runs that differ
    // only in colour, underline or strike-out reuse the measures already in place.
    void Use(const TRtfCharFormat& Fmt) {
        if (FHave && SameFont(Fmt, FFormat)) return;
        FFormat = Fmt;
        FHave = true;
        // Runs of a few formats alternate (plain, bold, italic): each format's engine is looked up
        // once, not at every change of run.
        for (const TKnown& K : FKnown)
            if (SameFont(Fmt, K.Format)) {
                FEngine = K.Engine;
                FHeight = K.Height;
                FAscent = K.Ascent;
                return;
            }
        // A format not seen before. The colour given here does not matter, because only widths and
        // metrics are read from the font.
        ApplyFont(FFont, Fmt, clBlack);
        // Without a GUI application there is no engine, and the fixed-cell measures below are used
        // for both height and width.
        FEngine = GuiApplicationExists() ? FFont.Engine() : nullptr;
        if (FEngine) {
            const TTextMetric& M = FontEngineMetric(FEngine);
            FHeight = M.tmHeight;
            FAscent = M.tmAscent;
        } else {
            // The fallback cell is the point size in device pixels plus four screen pixels, and at
            // least eight. With Dpi equal to ScreenPixelsPerInch and both 96, a 10-point format
            // gets max(8, 13 + 4) = 17 pixels, with an ascent of 17 * 4 / 5 = 13.
            FHeight = std::max(8 * FDpi / ScreenPixelsPerInch,
                               Fmt.Size * FDpi / 72 + 4 * FDpi / ScreenPixelsPerInch);
            FAscent = FHeight * 4 / 5;
        }
        // The cache holds at most 32 formats. A document with more formats than that measures the
        // extra ones afresh each time a run changes to them.
        if (FKnown.size() < 32) FKnown.push_back({Fmt, FEngine, FHeight, FAscent});
    }
    // An empty string measures 0 without calling the engine. The fallback gives every character
    // half the point size in device pixels: a 10-point format at 96 dpi gives 13 / 2 = 6 pixels,
    // so "abc" measures 18.
    int Width(const String& S) {
        if (S.empty()) return 0;
        return FEngine ? FontEngineTextWidth(FEngine, S.data(), static_cast<int>(S.size()))
                       : static_cast<int>(S.size()) *
                             std::max(4 * FDpi / ScreenPixelsPerInch, FFormat.Size * FDpi / 72 / 2);
    }
    int Height() const { return FHeight; }
    int Ascent() const { return FAscent; }

private:
    // What decides the measures: the face, size and weight and slant.
    static bool SameFont(const TRtfCharFormat& A, const TRtfCharFormat& B) {
        // Both the early return in Use and the cache lookup compare only these four fields, so two
        // formats that differ only in colour or underline share one engine and one set of metrics.
        return A.Size == B.Size && A.Bold == B.Bold && A.Italic == B.Italic && A.Name == B.Name;
    }
    struct TKnown {
        TRtfCharFormat Format;
        TFontEngine* Engine; // the engines live as long as the program
        int Height, Ascent;
    };

    int FDpi;
    TFont FFont;
    TRtfCharFormat FFormat;
    std::vector<TKnown> FKnown; // a few formats a document uses
    // False until the first Use, so that the first call never returns early on the
    // default-constructed FFormat.
    bool FHave = false;
    TFontEngine* FEngine = nullptr;
    // The height and ascent reported before any format has been used.
    int FHeight = 13;
    int FAscent = 10;
};

// Only space, tab and vertical tab separate words, so punctuation and digits stay within a word.
// Both line breaking in LayoutParagraph and Ctrl+Backspace in DeleteTyped rely on this.
bool IsWordChar(Char C) {
    return C != u' ' && C != u'\t' && C != u'\v';
}

// An embedded object stands in the text as one RtfObjectChar whose format carries it: it is laid
// out, hit and drawn as one box of its view's size, standing on the line's baseline (reaching
// below it by the view's descent).
bool IsObjectText(const String& Text, const TRtfCharFormat& Format) {
    // The object character counts as an object only when it stands alone in its text and its
    // format carries an object. Layout cuts each object character into a piece of its own, so that
    // this test holds for it.
    return Format.Object && Text.size() == 1 && Text[0] == RtfObjectChar;
}

TSize ObjectBox(const TRtfCharFormat& Format, int Dpi) {
    return ObjectViewOf(Format.Object)->Size(Dpi);
}

// The box's bottom lies the view's descent below the baseline, and its top lies the box's height
// above that bottom, so a box with no descent stands on the baseline.
void DrawObjectBox(TCanvas* C, const TRtfCharFormat& Format, int X, int Baseline, int Dpi, bool Selected) {
    const auto View = ObjectViewOf(Format.Object);
    const TSize S = View->Size(Dpi);
    const int Bottom = Baseline + View->Descent(Dpi);
    View->Draw(C, TRect(X, Bottom - S.cy, X + S.cx, Bottom), Dpi, Selected);
}

// A letter, digit or underscore: what a whole-word search does not allow beside a match.
bool IsIdentChar(Char C) {
    // Apart from ASCII letters, digits and underscore, every character from 0xC0 up to below
    // 0x2000 counts, except 0xD7 and 0xF7. A whole-word match fails when such a character touches
    // either of its ends.
    return C == u'_' || (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') ||
           (C >= 0xC0 && C != 0xD7 && C != 0xF7 && C < 0x2000);
}

// The addresses in a paragraph's text: [start, end) offsets.
std::vector<std::pair<int, int>> FindLinks(const String& T) {
    static const char16_t* const Starts[] = {u"http://", u"https://", u"ftp://", u"file://",
                                             u"mailto:", u"news:",    u"www."};
    std::vector<std::pair<int, int>> Out;
    const int N = static_cast<int>(T.size());
    auto Lower = [](Char C) { return C >= u'A' && C <= u'Z' ? static_cast<Char>(C + 32) : C; };
    // Spaces, control characters, angle brackets, double quotes, vertical tabs and 0xA0 end an
    // address; apart from '(', these are also the only characters an address may follow.
    auto Ends = [](Char C) {
        return C <= u' ' || C == u'<' || C == u'>' || C == u'"' || C == u'\v' || C == 0xA0;
    };
    for (int I = 0; I < N;) {
        if (I > 0 && !Ends(T[static_cast<std::size_t>(I) - 1]) &&
            T[static_cast<std::size_t>(I) - 1] != u'(') {
            ++I;
            continue;
        }
        int Len = 0;
        for (const char16_t* S : Starts) {
            int K = 0;
            while (S[K] && I + K < N && Lower(T[static_cast<std::size_t>(I + K)]) == S[K])
                ++K;
            if (!S[K]) {
                Len = K;
                break;
            }
        }
        // No prefix matched here: the scan moves on by one character.
        if (Len == 0) {
            ++I;
            continue;
        }
        int E = I + Len;
        // The address runs up to the next ending character or the end of the text.
        while (E < N && !Ends(T[static_cast<std::size_t>(E)]))
            ++E;
        // Closing punctuation belongs to the sentence, not to the address.
        while (E > I + Len && std::u16string_view(u".,;:!?)'").find(T[static_cast<std::size_t>(E) - 1]) !=
                                  std::u16string_view::npos)
            --E;
        if (E > I + Len) Out.emplace_back(I, E);
        // The scan resumes after the address; taking the maximum with I + 1 ensures that it always
        // moves forward.
        I = std::max(E, I + 1);
    }
    return Out;
}

// Applied only to the pieces laid out for painting; the document's own run formats keep their
// colours.
constexpr TColor LinkColor = clBlue;

} // namespace

// ---- TTextAttributes ------------------------------------------------------------------------------

TRtfCharFormat TTextAttributes::Get() const {
    // Attributes with no control behind them read as a default-constructed format.
    if (!FRichEdit) return {};
    if (FType == atDefaultText) return FRichEdit->DefaultFormat();
    // With nothing selected, the typing format that a Set stored earlier wins over the text's own
    // format. Any selection change or edit drops it.
    if (FRichEdit->SelLength() == 0 && FRichEdit->FHasInsertFormat) return FRichEdit->FInsertFormat;
    // FormatAt gives the format of the character before a position, so SelStart + 1 reads the
    // first selected character. A bare caret reads the character before it, which is the format
    // that typing continues.
    return FRichEdit->FormatAt(FRichEdit->SelLength() > 0 ? FRichEdit->SelStart() + 1
                                                          : FRichEdit->SelStart());
}

template <class F> void TTextAttributes::Set(F Change) {
    if (!FRichEdit) return;
    TCustomRichEdit& R = *FRichEdit;
    // Default attributes stand for the control's font. The font takes the change, and then every
    // character does, through FormatRange, which saves an undo step and may be vetoed by protected
    // text.
    if (FType == atDefaultText) {
        // The control's font is the default format; every character takes the change.
        TRtfCharFormat D = R.DefaultFormat();
        Change(D);
        TFont* Font = R.Font();
        // A default format with colour clDefault keeps the font's current colour instead of
        // changing it.
        ApplyFont(*Font, D, D.Color == clDefault ? Font->Color() : D.Color);
        R.FormatRange(0, R.GetTextLen(), Change);
        return;
    }
    // With nothing selected no text changes: the change goes into the typing format, and the next
    // InsertTyped or SetSelText uses it.
    if (R.SelLength() == 0) {
        TRtfCharFormat I = Get();
        Change(I);
        R.FInsertFormat = I;
        R.FHasInsertFormat = true;
        return;
    }
    R.FormatRange(R.SelStart(), R.SelStart() + R.SelLength(), Change);
}

String TTextAttributes::Name() const {
    return Get().Name;
}
void TTextAttributes::SetName(const String& Value) {
    Set([&](TRtfCharFormat& F) { F.Name = Value; });
}
int TTextAttributes::Size() const {
    return Get().Size;
}
void TTextAttributes::SetSize(int Value) {
    // Sizes below one point are raised to one.
    Set([&](TRtfCharFormat& F) { F.Size = std::max(1, Value); });
}
TFontStyles TTextAttributes::Style() const {
    const TRtfCharFormat F = Get();
    TFontStyles S;
    if (F.Bold) S.Include(fsBold);
    if (F.Italic) S.Include(fsItalic);
    if (F.Underline) S.Include(fsUnderline);
    if (F.StrikeOut) S.Include(fsStrikeOut);
    return S;
}
void TTextAttributes::SetStyle(const TFontStyles& Value) {
    Set([&](TRtfCharFormat& F) {
        F.Bold = Value.Contains(fsBold);
        F.Italic = Value.Contains(fsItalic);
        F.Underline = Value.Contains(fsUnderline);
        F.StrikeOut = Value.Contains(fsStrikeOut);
    });
}
TColor TTextAttributes::Color() const {
    const TColor C = Get().Color;
    // clDefault is the format's way of following the font, so it is reported as the font's actual
    // colour.
    return C == clDefault && FRichEdit ? FRichEdit->Font()->Color() : C;
}
void TTextAttributes::SetColor(TColor Value) {
    Set([&](TRtfCharFormat& F) { F.Color = Value; });
}

void TTextAttributes::ChangeFormat(const std::function<void(TRtfCharFormat&)>& Change) {
    Set(Change);
}
TColor TTextAttributes::BackColor() const {
    return Get().BackColor;
}
void TTextAttributes::SetBackColor(TColor Value) {
    Set([&](TRtfCharFormat& F) { F.BackColor = Value; });
}
bool TTextAttributes::Protected() const {
    return Get().Protected;
}
void TTextAttributes::SetProtected(bool Value) {
    Set([&](TRtfCharFormat& F) { F.Protected = Value; });
}

// A font gives all seven fields, its colour included, so the changed text stops following the
// control font. Other attributes copy their whole format, so its back colour, protection and
// object come along too.
void TTextAttributes::Assign(TPersistent* Source) {
    if (auto* F = dynamic_cast<TFont*>(Source)) {
        Set([&](TRtfCharFormat& Fmt) {
            Fmt.Name = F->Name();
            Fmt.Size = F->Size();
            Fmt.Bold = F->Style().Contains(fsBold);
            Fmt.Italic = F->Style().Contains(fsItalic);
            Fmt.Underline = F->Style().Contains(fsUnderline);
            Fmt.StrikeOut = F->Style().Contains(fsStrikeOut);
            Fmt.Color = F->Color();
        });
        return;
    }
    if (auto* A = dynamic_cast<TTextAttributes*>(Source)) {
        const TRtfCharFormat From = A->Get();
        Set([&](TRtfCharFormat& Fmt) { Fmt = From; });
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TParaAttributes ------------------------------------------------------------------------------

TRtfParaFormat TParaAttributes::Get() const {
    // The paragraph that holds the selection's start answers for the whole selection.
    if (!FRichEdit) return {};
    int Para, Offset;
    FRichEdit->Locate(FRichEdit->SelStart(), Para, Offset);
    return FRichEdit->FDoc.Paragraphs[static_cast<std::size_t>(Para)].Format;
}

// Every paragraph from the one holding the selection's start to the one holding its end is
// changed, as one undo step. Protection is not consulted here, unlike in the character formatting.
template <class F> void TParaAttributes::Set(F Change) {
    if (!FRichEdit) return;
    TCustomRichEdit& R = *FRichEdit;
    int First, Last, Offset;
    R.Locate(R.SelStart(), First, Offset);
    R.Locate(R.SelStart() + R.SelLength(), Last, Offset);
    R.SaveUndo();
    for (int I = First; I <= Last; ++I)
        Change(R.FDoc.Paragraphs[static_cast<std::size_t>(I)].Format);
    R.InvalidateLayout();
    R.Change();
}

TAlignment TParaAttributes::Alignment() const {
    return Get().Alignment;
}
void TParaAttributes::SetAlignment(TAlignment Value) {
    Set([&](TRtfParaFormat& F) { F.Alignment = Value; });
}
int TParaAttributes::FirstIndent() const {
    // Twips to pixels, truncated.
    return Get().FirstIndent / TwipsPerPixel;
}
void TParaAttributes::SetFirstIndent(int Value) {
    Set([&](TRtfParaFormat& F) { F.FirstIndent = Value * TwipsPerPixel; });
}
int TParaAttributes::LeftIndent() const {
    return Get().LeftIndent / TwipsPerPixel;
}
void TParaAttributes::SetLeftIndent(int Value) {
    Set([&](TRtfParaFormat& F) { F.LeftIndent = Value * TwipsPerPixel; });
}
int TParaAttributes::RightIndent() const {
    return Get().RightIndent / TwipsPerPixel;
}
void TParaAttributes::SetRightIndent(int Value) {
    Set([&](TRtfParaFormat& F) { F.RightIndent = Value * TwipsPerPixel; });
}
TNumberingStyle TParaAttributes::Numbering() const {
    // Only bullets are told apart: any other numbering reads as nsNone, and setting anything but
    // nsBullet clears the numbering.
    return Get().Bullet() ? nsBullet : nsNone;
}
void TParaAttributes::SetNumbering(TNumberingStyle Value) {
    Set([&](TRtfParaFormat& F) { F.Numbering = Value == nsBullet ? rnBullet : rnNone; });
}
void TParaAttributes::ChangeFormat(const std::function<void(TRtfParaFormat&)>& Change) {
    Set(Change);
}
int TParaAttributes::Tab(int Index) const {
    const TRtfParaFormat F = Get();
    // An index with no tab stop gives 0.
    return Index >= 0 && Index < static_cast<int>(F.Tabs.size())
               ? F.Tabs[static_cast<std::size_t>(Index)] / TwipsPerPixel
               : 0;
}

void TParaAttributes::Assign(TPersistent* Source) {
    if (auto* A = dynamic_cast<TParaAttributes*>(Source)) {
        const TRtfParaFormat From = A->Get();
        Set([&](TRtfParaFormat& F) { F = From; });
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TRichEditStrings -----------------------------------------------------------------------------

int TRichEditStrings::GetCount() const {
    // A trailing paragraph with no runs is the ending of the last line and does not count as a
    // line: paragraphs "a" and "" count as one line. This relies on the document always holding at
    // least one paragraph, which SetDocument ensures.
    const auto& P = FRichEdit->FDoc.Paragraphs;
    const int N = static_cast<int>(P.size());
    return P.back().Runs.empty() ? N - 1 : N;
}

String TRichEditStrings::Get(int Index) const {
    const auto& P = FRichEdit->FDoc.Paragraphs;
    // Unlike GetCount, this accepts the index of the uncounted empty last paragraph, which reads
    // as "".
    if (Index < 0 || Index >= static_cast<int>(P.size())) return {};
    return P[static_cast<std::size_t>(Index)].Text();
}

void TRichEditStrings::Put(int Index, const String& S) {
    const auto& P = FRichEdit->FDoc.Paragraphs;
    if (Index < 0 || Index >= static_cast<int>(P.size())) return;
    // The paragraph's text is replaced in place, and its format and its breaks are kept. The new
    // text takes the format of the paragraph's first character; as this is not a user edit, the
    // modified flag is not set.
    const int Start = FRichEdit->PositionOf(Index, 0);
    const int End = Start + P[static_cast<std::size_t>(Index)].Length();
    TRtfDocument D = PlainToDocument(S, FRichEdit->FormatAt(Start));
    FRichEdit->ReplaceRange(Start, End, D, false);
}

void TRichEditStrings::Insert(int Index, const String& S) {
    if (Index < 0) return;
    TCustomRichEdit& R = *FRichEdit;
    const int N = static_cast<int>(R.FDoc.Paragraphs.size());
    if (Index < GetCount()) {
        // Before the paragraph: the new text and a paragraph break at its start.
        const int Start = R.PositionOf(Index, 0);
        // The text plus a break makes two paragraphs. ReplaceRange gives the first one the
        // target's paragraph format and joins the empty second one with the old paragraph's text,
        // which is pushed down by one line.
        TRtfDocument D = PlainToDocument(S + u"\r\n", R.FormatAt(Start));
        for (TRtfParagraph& P : D.Paragraphs)
            P.Format = R.FDoc.Paragraphs[static_cast<std::size_t>(Index)].Format;
        R.ReplaceRange(Start, Start, D, false);
    } else {
        // At the end: into the empty last paragraph, followed by a break.
        const int End = R.GetTextLen();
        TRtfDocument D = PlainToDocument(S + u"\r\n", R.FormatAt(End));
        // When the last paragraph holds text, a break goes first, so that the new line does not
        // join it. Inserting "b" after the single line "a" leaves the paragraphs "a", "b" and "".
        if (!R.FDoc.Paragraphs.back().Runs.empty() || N == 0)
            D = PlainToDocument(u"\r\n" + S + u"\r\n", R.FormatAt(End));
        R.ReplaceRange(End, End, D, false);
    }
}

void TRichEditStrings::Delete(int Index) {
    TCustomRichEdit& R = *FRichEdit;
    const int N = static_cast<int>(R.FDoc.Paragraphs.size());
    if (Index < 0 || Index >= N) return;
    const int Start = R.PositionOf(Index, 0);
    // The range runs from the paragraph's start to the start of the next paragraph, so its
    // trailing break is removed too.
    int End = Index + 1 < N ? R.PositionOf(Index + 1, 0) : R.GetTextLen();
    int From = Start;
    // The last paragraph takes the break before it along.
    if (Index + 1 >= N && Index > 0) From = Start - 1;
    R.ReplaceRange(From, End, TRtfDocument{}, false);
}

void TRichEditStrings::Clear() {
    FRichEdit->Clear();
}

// Every line is followed by CR LF, so a list of N lines gives N line ends, and an empty list gives
// "".
String TRichEditStrings::GetTextStr() const {
    String S;
    const int N = GetCount();
    for (int I = 0; I < N; ++I)
        S += Get(I) + u"\r\n";
    return S;
}

void TRichEditStrings::SetTextStr(const String& Value) {
    // The whole document is replaced in the default format; as SetDocument does, this clears undo
    // and the modified flag.
    FRichEdit->SetDocument(PlainToDocument(Value, FRichEdit->DefaultFormat()));
}

void TRichEditStrings::SetUpdateState(bool Updating) {
    // A nesting counter. InvalidateLayout does not repaint while it is above zero, and the layout
    // is marked stale once, when the outermost update ends.
    FRichEdit->FUpdating += Updating ? 1 : -1;
    if (!Updating && FRichEdit->FUpdating == 0) FRichEdit->InvalidateLayout();
}

void TRichEditStrings::LoadFromStream(TStream* Stream, TEncoding* Encoding) {
    const TBytes Bytes = ReadAllBytes(*Stream);
    const AnsiString S(Bytes.begin(), Bytes.end());
    // Bytes are read as RTF only when the control is not plain text and they look like RTF; all
    // other bytes go through the plain-text decoding in StreamIn.
    FRichEdit->StreamIn(S, !FRichEdit->PlainText() && LooksLikeRtf(S), false, Encoding);
}

void TRichEditStrings::SaveToStream(TStream* Stream, TEncoding* Encoding) {
    const AnsiString S = FRichEdit->StreamOut(!FRichEdit->PlainText(), false, Encoding);
    Stream->WriteBuffer(S.data(), static_cast<Int64>(S.size()));
}

// ---- TCustomRichEdit: the document ----------------------------------------------------------------

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TCustomControl(AOwner), FLines(std::make_unique<TRichEditStrings>(this)),
      FSelAttributes(std::make_unique<TTextAttributes>(this, atSelected)),
      FDefAttributes(std::make_unique<TTextAttributes>(this, atDefaultText)),
      FParagraph(std::make_unique<TParaAttributes>(this)) {
    // A new control is 185 by 89 pixels, takes the tab key's focus and has the window colour.
    SetBounds(Left(), Top(), 185, 89);
    SetTabStop(true);
    SetColor(clWindow);
    // The only paragraph of the empty document has no runs, so its end format is what typing into
    // the empty control starts with.
    FDoc.Paragraphs.front().EndFormat = DefaultFormat();
}

TCustomRichEdit::~TCustomRichEdit() = default;

// The colour is left as clDefault, so text in this format is drawn in whatever colour the font has
// at paint time.
TRtfCharFormat TCustomRichEdit::DefaultFormat() const {
    TRtfCharFormat F;
    const TFont* Font = const_cast<TCustomRichEdit*>(this)->Font();
    F.Name = Font->Name();
    F.Size = Font->Size();
    F.Bold = Font->Style().Contains(fsBold);
    F.Italic = Font->Style().Contains(fsItalic);
    F.Underline = Font->Style().Contains(fsUnderline);
    F.StrikeOut = Font->Style().Contains(fsStrikeOut);
    F.Color = clDefault;
    return F;
}

// One position per paragraph break: paragraphs "ab" and "c" have 2 + 1 + 1 = 4 positions.
int TCustomRichEdit::GetTextLen() const {
    int N = static_cast<int>(FDoc.Paragraphs.size()) - 1;
    for (const TRtfParagraph& P : FDoc.Paragraphs)
        N += P.Length();
    return N;
}

// A position equal to a paragraph's length lies at that paragraph's end, before its break. For
// "ab" and "c": 2 gives (0, 2), 3 gives (1, 0) and 4 gives (1, 1). Positions out of range are
// first clamped into the text.
void TCustomRichEdit::Locate(int Pos, int& Para, int& Offset) const {
    Pos = std::clamp(Pos, 0, GetTextLen());
    const int N = static_cast<int>(FDoc.Paragraphs.size());
    for (int I = 0; I < N; ++I) {
        const int L = FDoc.Paragraphs[static_cast<std::size_t>(I)].Length();
        if (Pos <= L || I == N - 1) {
            Para = I;
            Offset = std::min(Pos, L);
            return;
        }
        Pos -= L + 1;
    }
    // Reached only when there are no paragraphs.
    Para = Offset = 0;
}

// The inverse of Locate, except that Offset is not checked against the paragraph's length.
int TCustomRichEdit::PositionOf(int Para, int Offset) const {
    int Pos = 0;
    for (int I = 0; I < Para && I < static_cast<int>(FDoc.Paragraphs.size()); ++I)
        Pos += FDoc.Paragraphs[static_cast<std::size_t>(I)].Length() + 1;
    return Pos + Offset;
}

TRtfCharFormat TCustomRichEdit::FormatAt(int Pos) const {
    int Para, Offset;
    Locate(Pos, Para, Offset);
    const TRtfParagraph& P = FDoc.Paragraphs[static_cast<std::size_t>(Para)];
    // An empty paragraph has only its end format.
    if (P.Runs.empty()) return P.EndFormat;
    // The character before the position, or the first one at a paragraph's start.
    int At = 0;
    for (const TRtfRun& R : P.Runs) {
        const int Len = static_cast<int>(R.Text.size());
        // Offset 0 takes the first run; any other offset takes the run holding the character
        // before it. With runs "ab" (bold) and "c" (plain), offset 2 is bold and offset 3 plain.
        if (Offset == 0 || Offset <= At + Len) return R.Format;
        At += Len;
    }
    return P.Runs.back().Format;
}

TRtfDocument TCustomRichEdit::Slice(int From, int To) const {
    int Pa, Oa, Pb, Ob;
    Locate(From, Pa, Oa);
    Locate(To, Pb, Ob);
    TRtfDocument D;
    // Cleared, so that the slice holds exactly the paragraphs from the one holding From to the one
    // holding To, and none that the default document starts with.
    D.Paragraphs.clear();
    for (int I = Pa; I <= Pb; ++I) {
        const TRtfParagraph& Src = FDoc.Paragraphs[static_cast<std::size_t>(I)];
        TRtfParagraph P;
        P.Format = Src.Format;
        P.Runs = CutRuns(Src, I == Pa ? Oa : 0, I == Pb ? Ob : Src.Length());
        // A cut paragraph with text ends in the format of its last run, and an empty one keeps its
        // source's end format.
        P.EndFormat = P.Runs.empty() ? Src.EndFormat : P.Runs.back().Format;
        D.Paragraphs.push_back(std::move(P));
    }
    return D;
}

bool TCustomRichEdit::MayChange(int From, int To) {
    if (From > To) std::swap(From, To);
    bool Touches = false;
    if (From == To) {
        // Typing inside a protected stretch (protected on both sides) changes it.
        Touches = From > 0 && From < GetTextLen() && FormatAt(From).Protected && FormatAt(From + 1).Protected;
    } else {
        int Pa, Oa, Pb, Ob;
        Locate(From, Pa, Oa);
        Locate(To, Pb, Ob);
        for (int I = Pa; I <= Pb && !Touches; ++I) {
            const TRtfParagraph& P = FDoc.Paragraphs[static_cast<std::size_t>(I)];
            const int A = I == Pa ? Oa : 0, B = I == Pb ? Ob : P.Length();
            int At = 0;
            for (const TRtfRun& R : P.Runs) {
                const int Len = static_cast<int>(R.Text.size());
                // A range touches protected text when any protected run overlaps it by at least
                // one character.
                if (R.Format.Protected && std::max(A, At) < std::min(B, At + Len)) {
                    Touches = true;
                    break;
                }
                At += Len;
            }
        }
    }
    // A change touching protection is allowed only when OnProtectChange sets Allow; without a
    // handler it is refused.
    return !Touches || ProtectChange(From, To);
}

bool TCustomRichEdit::ProtectChange(int StartPos, int EndPos) {
    bool Allow = false;
    if (OnProtectChange) OnProtectChange(this, StartPos, EndPos, Allow);
    return Allow;
}

// The one path for text edits. Head is the text before From in the first paragraph and Tail the
// text after To in the last one. The inserted paragraphs are spliced between them, and the
// paragraphs that the range covered are replaced by the result.
void TCustomRichEdit::ReplaceRange(int From, int To, const TRtfDocument& Ins, bool User) {
    if (From > To) std::swap(From, To);
    // A refused change leaves everything as it was, with no undo step saved.
    if (!MayChange(From, To)) return;
    SaveUndo();
    int Pa, Oa, Pb, Ob;
    Locate(From, Pa, Oa);
    Locate(To, Pb, Ob);
    const TRtfParagraph& A = FDoc.Paragraphs[static_cast<std::size_t>(Pa)];
    const TRtfParagraph& B = FDoc.Paragraphs[static_cast<std::size_t>(Pb)];
    std::vector<TRtfRun> Head = CutRuns(A, 0, Oa);
    std::vector<TRtfRun> Tail = CutRuns(B, Ob, B.Length());
    // Copies are taken because A and B are references into the paragraphs that are erased below.
    const TRtfCharFormat EndA = A.EndFormat, EndB = B.EndFormat;
    const TRtfParaFormat FormatA = A.Format, FormatB = B.Format;

    std::vector<TRtfParagraph> New;
    const std::size_t K = Ins.Paragraphs.size();
    int Inserted = 0;
    for (std::size_t I = 0; I < K; ++I) {
        TRtfParagraph P = Ins.Paragraphs[I];
        // Positions inserted: the text plus one break between each two inserted paragraphs. "x"
        // and "yz" give 1 + 1 + 2 = 4, and the caret ends at From + 4.
        Inserted += P.Length() + (I + 1 < K ? 1 : 0);
        if (I == 0) {
            std::vector<TRtfRun> Runs = Head;
            Runs.insert(Runs.end(), P.Runs.begin(), P.Runs.end());
            P.Runs = std::move(Runs);
            // The first paragraph keeps the paragraph format of the paragraph the range started
            // in.
            P.Format = FormatA;
            // An empty first paragraph ends like the range's end when it is also the last
            // paragraph and nothing follows, otherwise like the start paragraph.
            if (P.Runs.empty()) P.EndFormat = K == 1 && Tail.empty() ? EndB : EndA;
        }
        if (I + 1 == K) {
            P.Runs.insert(P.Runs.end(), Tail.begin(), Tail.end());
            // With more than one paragraph inserted, the last one carries on the paragraph format
            // of the paragraph the range ended in.
            if (K > 1) P.Format = FormatB;
            if (P.Runs.empty() && K > 1) P.EndFormat = Ins.Paragraphs[I].Runs.empty() ? EndB : P.EndFormat;
        }
        P.Normalize();
        New.push_back(std::move(P));
    }
    // Inserting no paragraphs joins Head and Tail into one paragraph: a plain deletion.
    if (New.empty()) {
        TRtfParagraph P;
        P.Format = FormatA;
        P.Runs = Head;
        P.Runs.insert(P.Runs.end(), Tail.begin(), Tail.end());
        P.EndFormat = EndA;
        P.Normalize();
        New.push_back(std::move(P));
    }
    auto& Ps = FDoc.Paragraphs;
    Ps.erase(Ps.begin() + Pa, Ps.begin() + Pb + 1);
    Ps.insert(Ps.begin() + Pa, New.begin(), New.end());
    // Only edits from the user mark the text modified; other callers leave the flag as it was.
    if (User) FModified = true;
    FHasInsertFormat = false;
    // The selection collapses to a caret after the inserted text, and the typing format is dropped
    // because the caret has moved.
    FAnchor = FCaret = From + Inserted;
    InvalidateLayout();
    // OnChange fires before OnSelectionChange, so a handler of the latter already sees the new
    // text.
    Change();
    SelectionChange();
}

// Each paragraph's runs are rebuilt as three parts: before, inside and after the range, and only
// the inside part is changed. An empty range skips the protection check and changes only the end
// format of the paragraph it lies in, which is how an empty document takes a new default font.
template <class F> void TCustomRichEdit::FormatRange(int From, int To, F ChangeFormat) {
    if (From > To) std::swap(From, To);
    if (From < To && !MayChange(From, To)) return;
    SaveUndo();
    int Pa, Oa, Pb, Ob;
    Locate(From, Pa, Oa);
    Locate(To, Pb, Ob);
    for (int I = Pa; I <= Pb; ++I) {
        TRtfParagraph& P = FDoc.Paragraphs[static_cast<std::size_t>(I)];
        const int A = I == Pa ? Oa : 0, B = I == Pb ? Ob : P.Length();
        std::vector<TRtfRun> Runs = CutRuns(P, 0, A);
        for (TRtfRun R : CutRuns(P, A, B)) {
            ChangeFormat(R.Format);
            Runs.push_back(std::move(R));
        }
        for (TRtfRun& R : CutRuns(P, B, P.Length()))
            Runs.push_back(std::move(R));
        P.Runs = std::move(Runs);
        // The end format changes when the paragraph is empty or the range reaches its end, so that
        // typing after the newly formatted text continues in the new format.
        if (P.Runs.empty() || B == P.Length()) ChangeFormat(P.EndFormat);
        const TRtfCharFormat End = P.EndFormat;
        P.Normalize();
        // An empty paragraph keeps the end format just set, whatever Normalize made of it.
        if (P.Runs.empty()) P.EndFormat = End;
    }
    InvalidateLayout();
    Change();
}

void TCustomRichEdit::SaveUndo() {
    // While typing is merged into the previous undo step, nothing is saved, and the step taken
    // before the first keystroke still restores the text as it was.
    if (FMergeUndo) return;
    // Any other saved step ends a run of typing and empties the redo list.
    FTypedEnd = -1;
    FRedo.clear();
    FUndo.push_back({FDoc, FAnchor, FCaret});
    // The steps are whole copies: keep their text within bounds (the newest always stays).
    constexpr std::size_t MaxSteps = 100;
    constexpr Int64 MaxPositions = 16 * 1024 * 1024;
    Int64 Total = 0;
    std::size_t Keep = 0;
    // Steps are counted from the newest; the count stops after 100 steps or once the positions
    // held pass 16M. With steps of 10M positions each, the newest adds 10M and is kept; the next
    // brings the total to 20M and stops the count, so only the newest step stays.
    for (auto It = FUndo.rbegin(); It != FUndo.rend() && Keep < MaxSteps; ++It, ++Keep) {
        for (const TRtfParagraph& P : It->Doc.Paragraphs)
            Total += P.Length() + 1;
        if (Total > MaxPositions && Keep > 0) break;
    }
    FUndo.erase(FUndo.begin(), FUndo.end() - static_cast<std::ptrdiff_t>(Keep));
}

void TCustomRichEdit::RestoreUndo(std::vector<TUndoStep>& From, std::vector<TUndoStep>& To) {
    // A read-only control neither undoes nor redoes, and an empty list changes nothing.
    if (From.empty() || FReadOnly) return;
    // The current state goes onto the opposite list, so undoing and redoing alternate between the
    // two lists without copying.
    To.push_back({std::move(FDoc), FAnchor, FCaret});
    TUndoStep Step = std::move(From.back());
    From.pop_back();
    FDoc = std::move(Step.Doc);
    const int Len = GetTextLen();
    // Clamped into the restored text.
    FAnchor = std::clamp(Step.Anchor, 0, Len);
    FCaret = std::clamp(Step.Caret, 0, Len);
    FHasInsertFormat = false;
    FTypedEnd = -1;
    // The text counts as modified after an undo or redo, even when it returns to the text as
    // loaded.
    FModified = true;
    InvalidateLayout();
    Change();
    SelectionChange();
}

void TCustomRichEdit::Undo() {
    RestoreUndo(FUndo, FRedo);
}

void TCustomRichEdit::Redo() {
    RestoreUndo(FRedo, FUndo);
}

void TCustomRichEdit::SetDocument(const TRtfDocument& Doc) {
    FDoc = Doc;
    // An empty document gets one paragraph in the default format, because every other method
    // expects at least one paragraph.
    if (FDoc.Paragraphs.empty()) FDoc.Paragraphs.push_back(TRtfParagraph{{}, {}, DefaultFormat()});
    for (TRtfParagraph& P : FDoc.Paragraphs)
        P.Normalize();
    // A new document starts unmodified, scrolled to the top, with the caret at the start, and with
    // no undo or redo.
    FAnchor = FCaret = 0;
    FHasInsertFormat = false;
    FTopY = 0;
    FModified = false;
    FUndo.clear();
    FRedo.clear();
    FTypedEnd = -1;
    InvalidateLayout();
    Change();
    SelectionChange();
}

void TCustomRichEdit::StreamIn(const AnsiString& Bytes, bool Rtf, bool Selection, TEncoding* Encoding) {
    TRtfDocument D;
    if (Rtf) {
        // RTF is read with a base format: the format at the selection's start when pasting into
        // the text, otherwise the control's default format.
        D = ReadRtf(Bytes, Selection ? FormatAt(SelStart()) : DefaultFormat());
    } else {
        // A byte-order mark chooses the encoding, as it does for a plain text list; with no
        // encoding named the one rule reads the bytes, and no bytes are refused.
        String S;
        if (!Encoding) {
            S = DecodeText(Bytes);
        } else {
            const TBytes B(Bytes.begin(), Bytes.end());
            TEncoding* Found = nullptr;
            const size_t Skip = TEncoding::GetBufferEncoding(B, Found, Encoding);
            // With a byte-order mark, DecodeText reads the bytes. Otherwise the encoding that
            // GetBufferEncoding found decodes all of them.
            S = Skip > 0 ? DecodeText(Bytes) : Found->GetString(B.data(), B.size());
        }
        // A trailing line break ends the last line; it opens no paragraph of its own.
        if (S.size() >= 2 && S.compare(S.size() - 2, 2, u"\r\n") == 0)
            S.resize(S.size() - 2);
        else if (!S.empty() && (S.back() == u'\n' || S.back() == u'\r'))
            S.pop_back();
        D = PlainToDocument(S, Selection ? FormatAt(SelStart()) : DefaultFormat());
    }
    if (Selection) {
        if (Rtf) {
            // The document's last paragraph mark stays with the text it is pasted into.
            if (D.Paragraphs.size() > 1 && D.Paragraphs.back().Runs.empty()) D.Paragraphs.pop_back();
        }
        // A selection is replaced as a non-user edit; reading a whole document resets undo and the
        // modified flag through SetDocument.
        ReplaceRange(SelStart(), SelStart() + SelLength(), D, false);
    } else {
        SetDocument(D);
    }
}

AnsiString TCustomRichEdit::StreamOut(bool Rtf, bool Selection, TEncoding* Encoding) const {
    const TRtfDocument D = Selection ? Slice(SelStart(), SelStart() + SelLength()) : FDoc;
    if (Rtf) return WriteRtf(D);
    // With no encoding named, EncodeText writes the plain text.
    if (!Encoding) return EncodeText(D.Text());
    const TBytes B = Encoding->GetBytes(D.Text());
    return AnsiString(B.begin(), B.end());
}

String TCustomRichEdit::GetText() const {
    return FDoc.Text();
}

void TCustomRichEdit::SetTextValue(const String& Value) {
    SetDocument(PlainToDocument(Value, DefaultFormat()));
}

void TCustomRichEdit::Clear() {
    // SetDocument gives the empty document its one default paragraph.
    SetDocument(TRtfDocument{});
}

// ---- Search and links -----------------------------------------------------------------------------

String TCustomRichEdit::TextRange(int From, int To) const {
    if (From > To) std::swap(From, To);
    int Pa, Oa, Pb, Ob;
    Locate(From, Pa, Oa);
    Locate(To, Pb, Ob);
    String S;
    for (int I = Pa; I <= Pb; ++I) {
        const TRtfParagraph& P = FDoc.Paragraphs[static_cast<std::size_t>(I)];
        const int A = I == Pa ? Oa : 0, B = I == Pb ? Ob : P.Length();
        for (const TRtfRun& R : CutRuns(P, A, B))
            S += R.Text;
        if (I < Pb) S += u'\r';
    }
    return S;
}

int TCustomRichEdit::FindText(const String& Text, int StartPos, int Length, TSearchTypes Options,
                              bool Down) const {
    const int Total = GetTextLen();
    // Returns -1 for an empty needle, a start outside the text, or a range shorter than the
    // needle. A negative Length searches up to the text's end.
    if (Text.empty() || StartPos < 0 || StartPos > Total) return -1;
    const int End = Length < 0 ? Total : std::min(Total, StartPos + Length);
    if (End - StartPos < static_cast<int>(Text.size())) return -1;
    String Hay = TextRange(StartPos, End);
    String Needle = Text;
    if (!Options.Contains(stMatchCase)) {
        // The folded copies keep the text's length: a position in them is one in the text.
        Hay = FoldedText(Hay);
        Needle = FoldedText(Needle);
    }
    // Whole-word matching rejects a match that has an identifier character directly before or
    // after it in the document.
    auto WholeWord = [&](std::size_t At) {
        const std::size_t E = At + Needle.size();
        // The characters beside the match are looked up in the document, outside the range too.
        const int A = StartPos + static_cast<int>(At), B = StartPos + static_cast<int>(E);
        const String Before = A > 0 ? TextRange(A - 1, A) : String();
        const String After = B < Total ? TextRange(B, B + 1) : String();
        return (Before.empty() || !IsIdentChar(Before[0])) && (After.empty() || !IsIdentChar(After[0]));
    };
    if (Down) {
        // Each next search starts one character after the last match, so overlapping matches are
        // tried too: "aa" is found at 0, then at 1 in "aaa".
        for (std::size_t At = Hay.find(Needle); At != String::npos; At = Hay.find(Needle, At + 1))
            if (!Options.Contains(stWholeWord) || WholeWord(At)) return StartPos + static_cast<int>(At);
    } else {
        // Backwards, each next search looks for a match starting before the last one, and stops
        // after a match at 0.
        for (std::size_t At = Hay.rfind(Needle); At != String::npos;
             At = At ? Hay.rfind(Needle, At - 1) : String::npos)
            if (!Options.Contains(stWholeWord) || WholeWord(At)) return StartPos + static_cast<int>(At);
    }
    return -1;
}

void TCustomRichEdit::SetAutoURLDetect(bool Value) {
    // Detection changes both the pieces and their colours, so the layout is rebuilt.
    if (FAutoURLDetect == Value) return;
    FAutoURLDetect = Value;
    InvalidateLayout();
}

bool TCustomRichEdit::LinkAt(int Pos, int& Start, int& Length) const {
    // Without detection there are no links. A position at a paragraph's end lies in no link,
    // because links are found per paragraph and end before its break.
    if (!FAutoURLDetect || Pos < 0 || Pos >= GetTextLen()) return false;
    int Para, Offset;
    Locate(Pos, Para, Offset);
    for (const auto& [A, B] : FindLinks(FDoc.Paragraphs[static_cast<std::size_t>(Para)].Text()))
        if (Offset >= A && Offset < B) {
            Start = PositionOf(Para, A);
            Length = B - A;
            return true;
        }
    return false;
}

// Gives the character under the point, or -1 where there is none: above, below or beside the
// line's pieces. This is unlike PosFromPoint, which always gives the nearest caret position.
int TCustomRichEdit::CharFromPos(int X, int Y) {
    EnsureLayout();
    if (FLayout.empty()) return -1;
    const TRect A = TextArea();
    // The point in layout coordinates: shifted by the text area's top and the scroll offset.
    const int DocY = Y - A.Top + FTopY;
    for (const TLine& L : FLayout) {
        if (DocY < L.Top || DocY >= L.Top + L.Height) continue;
        TMeasure M;
        for (const TPiece& Pc : L.Pieces) {
            const int PX = L.Left + Pc.X;
            if (X < PX || X >= PX + Pc.Width) continue;
            // An object's box is one character wherever it is hit.
            if (IsObjectText(Pc.Text, Pc.Format)) return PositionOf(L.Para, Pc.Start);
            M.Use(Pc.Format);
            // The character whose cell holds X.
            for (std::size_t K = 1; K <= Pc.Text.size(); ++K)
                if (X < PX + M.Width(Pc.Text.substr(0, K)))
                    return PositionOf(L.Para, Pc.Start + static_cast<int>(K) - 1);
        }
        // The point's line holds no piece under X.
        return -1;
    }
    return -1;
}

void TCustomRichEdit::LinkNotify(TLinkAction Action, TMouseButton Button, int Start, int Length) {
    if (OnLink) OnLink(this, Action, Button, Start, Length);
}

// ---- Clipboard ------------------------------------------------------------------------------------

namespace {
TClipboardFormat RtfFormat() {
    // Registered once per process and kept in a function-local static.
    static const TClipboardFormat F = RegisterClipboardFormat(u"Rich Text Format");
    return F;
}
} // namespace

void TCustomRichEdit::CopyToClipboard() const {
    // Nothing is copied without a selection, and the clipboard keeps its old content.
    if (SelLength() == 0) return;
    const AnsiString Rtf = StreamOut(true, true);
    Clipboard()->Open();
    // The clipboard is closed when leaving, even when setting its data throws.
    TScopeExit Close([] { Clipboard()->Close(); });
    Clipboard()->Clear();
    // Both plain text and RTF are offered, so a program that does not read the rich format still
    // gets the text.
    Clipboard()->SetAsText(SelText());
    Clipboard()->SetData(RtfFormat(), TBytes(Rtf.begin(), Rtf.end()));
}

// Cut and paste go as messages, as an edit's do: a control above sees them on their way (a bound
// one puts its record in edit first).
void TCustomRichEdit::CutToClipboard() {
    Perform(WM_CUT);
}

void TCustomRichEdit::WMCut() {
    // Cutting copies first, then deletes the selection as a user edit through DeleteTyped.
    if (FReadOnly || SelLength() == 0) return;
    CopyToClipboard();
    DeleteTyped(true, false);
}

bool TCustomRichEdit::CanPasteFromClipboard() const {
    // Either text format or the rich format allows a paste.
    return Clipboard()->HasFormat(CF_TEXT) || Clipboard()->HasFormat(CF_UNICODETEXT) ||
           Clipboard()->HasFormat(RtfFormat());
}

void TCustomRichEdit::PasteFromClipboard() {
    Perform(WM_PASTE);
}

void TCustomRichEdit::WMPaste() {
    if (FReadOnly) return;
    // The rich format is preferred. When its bytes do not look like RTF or cannot be read, the
    // clipboard's plain text is pasted instead.
    if (Clipboard()->HasFormat(RtfFormat())) {
        const TBytes B = Clipboard()->GetData(RtfFormat());
        const AnsiString Rtf(B.begin(), B.end());
        if (LooksLikeRtf(Rtf)) {
            try {
                TRtfDocument D = ReadRtf(Rtf, FormatAt(SelStart()));
                // As in StreamIn, the trailing empty paragraph of the pasted document is dropped.
                if (D.Paragraphs.size() > 1 && D.Paragraphs.back().Runs.empty()) D.Paragraphs.pop_back();
                ReplaceRange(SelStart(), SelStart() + SelLength(), D, true);
                ScrollCaretIntoView();
                return;
            } catch (const ERtfError&) {
                // unreadable rich text: the plain text below
            }
        }
    }
    // Plain text goes the way of typing, so read-only, MaxLength and the typing format apply to
    // it.
    InsertTyped(Clipboard()->AsText());
}

// ---- Selection ------------------------------------------------------------------------------------

void TCustomRichEdit::SetSelection(int Anchor, int Caret) {
    const int N = GetTextLen();
    // Both ends are clamped into the text. Setting the same selection again does nothing and fires
    // no event.
    Anchor = std::clamp(Anchor, 0, N);
    Caret = std::clamp(Caret, 0, N);
    if (Anchor == FAnchor && Caret == FCaret) return;
    FAnchor = Anchor;
    FCaret = Caret;
    FHasInsertFormat = false;
    if (HandleAllocated()) Invalidate();
    SelectionChange();
}

void TCustomRichEdit::SetSelStart(int Value) {
    SetSelection(Value, Value);
}

void TCustomRichEdit::SetSelLength(int Value) {
    const int S = SelStart();
    // A negative length selects nothing; the caret goes to the selection's end and the anchor
    // stays at its start.
    SetSelection(S, S + std::max(0, Value));
}

void TCustomRichEdit::SelectAll() {
    SetSelection(0, GetTextLen());
}

String TCustomRichEdit::SelText() const {
    return Slice(SelStart(), SelStart() + SelLength()).Text();
}

void TCustomRichEdit::SetSelText(const String& Value) {
    const int Start = SelStart();
    int Para, Offset;
    // Only the paragraph holding the selection's start is located; its paragraph format goes to
    // every inserted paragraph.
    Locate(Start, Para, Offset);
    // The selection's format is its first character's; with nothing selected, the typing format.
    const TRtfCharFormat Format =
        FHasInsertFormat ? FInsertFormat : FormatAt(SelLength() > 0 ? Start + 1 : Start);
    TRtfDocument D = PlainToDocument(Value, Format);
    for (TRtfParagraph& P : D.Paragraphs)
        P.Format = FDoc.Paragraphs[static_cast<std::size_t>(Para)].Format;
    // Not a user edit: the modified flag is left as it was.
    ReplaceRange(Start, Start + SelLength(), D, false);
}

void TCustomRichEdit::Change() {
    // Repaints only once a window exists; OnChange fires either way.
    if (HandleAllocated()) Invalidate();
    if (OnChange) OnChange(this);
}

void TCustomRichEdit::SelectionChange() {
    if (OnSelectionChange) OnSelectionChange(this);
}

// ---- Properties -----------------------------------------------------------------------------------

void TCustomRichEdit::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    InvalidateLayout();
}

void TCustomRichEdit::SetHideSelection(bool Value) {
    FHideSelection = Value;
    if (HandleAllocated()) Invalidate();
}

void TCustomRichEdit::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border comes from the window's extended style, which CreateParams reads when the window
    // is made, so the window is recreated.
    RecreateWnd();
}

void TCustomRichEdit::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == Controls::bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomRichEdit::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    // Text without a format of its own (an empty document) follows the font.
    if (GetTextLen() == 0) FDoc.Paragraphs.front().EndFormat = DefaultFormat();
    InvalidateLayout();
}

// ---- Layout -------------------------------------------------------------------------------------

void TCustomRichEdit::InvalidateLayout() {
    // The page cache is dropped too, because it holds lines laid out from the document. While an
    // update is running, no repaint is asked for.
    FLayoutValid = false;
    FreeFormatRange();
    if (HandleAllocated() && FUpdating == 0) Invalidate();
}

void TCustomRichEdit::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case EM_SETRECT:
    case EM_SETRECTNP: {
        // LParam points to the new formatting rectangle; a null pointer clears it as an empty
        // rectangle does.
        const auto* R = reinterpret_cast<const TRect*>(Message.LParam);
        FFormatRect = R ? *R : TRect(); // an empty one brings back the default area
        InvalidateLayout();
        return;
    }
    case EM_GETRECT:
        if (Message.LParam)
            *reinterpret_cast<TRect*>(Message.LParam) = FFormatRect.IsEmpty() ? TextArea() : FFormatRect;
        return;
    case EM_GETSEL: {
        // Positions in the text WM_GETTEXT gives, as an edit's are: there a paragraph break is
        // CR LF, two characters where the control's own positions count it once.
        auto InText = [this](int Pos) {
            // Each paragraph before the position adds one character, so that breaks count as CR
            // LF: position 3 of "ab" and "c" lies in paragraph 1 and gives 4, where 'c' stands in
            // "ab\r\nc".
            int Para, Offset;
            Locate(Pos, Para, Offset);
            return Pos + Para;
        };
        const int A = InText(SelStart()), B = InText(SelStart() + SelLength());
        if (Message.WParam) *reinterpret_cast<int*>(Message.WParam) = A;
        if (Message.LParam) *reinterpret_cast<int*>(Message.LParam) = B;
        // The packed result holds two 16-bit values, so -1 stands for positions that do not fit;
        // the out parameters are filled either way.
        Message.Result = (A > 0xFFFF || B > 0xFFFF) ? -1 : MAKELPARAM(A, B);
        return;
    }
    case WM_CHAR:
        // A character is typed only after every KeyPress of the control's classes let it through.
        TypeChar(static_cast<Char>(Message.WParam));
        return;
    case WM_CUT:
        WMCut();
        return;
    case WM_PASTE:
        WMPaste();
        return;
    default:
        TCustomControl::DefaultHandler(Message);
    }
}

TRect TCustomRichEdit::TextArea() const {
    TRect R = GetClientRect();
    if (!FFormatRect.IsEmpty()) {
        // Wider than the window wraps at its width; scrolling keeps to what the window shows.
        const int Bottom = std::min(FFormatRect.Bottom, R.Bottom);
        R = FFormatRect;
        R.Bottom = std::max(R.Top, Bottom);
        return R;
    }
    // Without a formatting rectangle, the text keeps 2 pixels from the left and right edges and 1
    // from the top.
    R.Left += 2;
    R.Top += 1;
    R.Right -= 2;
    return R;
}

void TCustomRichEdit::EnsureLayout() {
    if (FLayoutValid) return;
    FLayout.clear();
    const TRect Area = TextArea();
    // At least one pixel wide, so a control with no width still lays out, one piece per line.
    const int AreaWidth = std::max(1, Area.Right - Area.Left);
    int Y = 0;
    int Number = 0;
    for (int PI = 0; PI < static_cast<int>(FDoc.Paragraphs.size()); ++PI) {
        Number = NextNumber(PI, Number);
        // Paragraphs are laid out one below another at screen resolution, with the numbering
        // counted on from paragraph to paragraph.
        Y = LayoutParagraph(PI, Number, Area.Left, AreaWidth, Y, ScreenPixelsPerInch, FWordWrap, FLayout);
    }
    FLayoutValid = true;
}

int TCustomRichEdit::NextNumber(int Para, int Previous) const {
    // Numbered paragraphs count on from a neighbour of the same kind.
    const TRtfParagraph& P = FDoc.Paragraphs[static_cast<std::size_t>(Para)];
    // The first paragraph, or one whose numbering differs from the paragraph before it, starts at
    // its own NumberingStart. Three bullet paragraphs after a plain one get NumberingStart, then
    // +1 and +2.
    return Para > 0 &&
                   P.Format.Numbering == FDoc.Paragraphs[static_cast<std::size_t>(Para) - 1].Format.Numbering
               ? Previous + 1
               : P.Format.NumberingStart;
}

// Appends the paragraph's lines to Out, with tops counted from Y, and returns Y after the
// paragraph and its space after. The screen layout and the page layout share it; Wrap is off on
// screen when word wrap is off.
int TCustomRichEdit::LayoutParagraph(int PI, int Number, int AreaLeft, int AreaWidth, int Y, int Dpi,
                                     bool Wrap, std::vector<TLine>& Out) const {
    TMeasure M(Dpi);
    // 1440 twips make an inch, so 720 twips at 96 dpi give 48 pixels.
    const auto Px = [Dpi](int Twips) { return Twips * Dpi / 1440; };
    const int BulletPx = BulletWidth * Dpi / ScreenPixelsPerInch;
    const int TabPx = TabWidth * Dpi / ScreenPixelsPerInch;
    const TRect Area(AreaLeft, 0, AreaLeft + AreaWidth, 0);
    {
        const TRtfParagraph& P = FDoc.Paragraphs[static_cast<std::size_t>(PI)];
        const int LeftPx = Px(P.Format.LeftIndent);
        const int FirstPx = Px(P.Format.FirstIndent);
        const int RightPx = Px(P.Format.RightIndent);
        const String Label = NumberingLabel(P.Format, Number);
        int Bullet = 0;
        if (!Label.empty()) {
            M.Use(P.Runs.empty() ? P.EndFormat : P.Runs.front().Format);
            // A bullet takes the fixed width. A numbered label takes its own width plus 6 screen
            // pixels, scaled to the device, and at least the bullet width.
            Bullet = P.Format.Bullet() ? BulletPx
                                       : std::max(BulletPx, M.Width(Label) + 6 * Dpi / ScreenPixelsPerInch);
        }
        Y += Px(P.Format.SpaceBefore);
        // The runs, cut where a detected link begins or ends; links show as links.
        std::vector<TRtfRun> Runs;
        if (FAutoURLDetect) {
            const auto Links = FindLinks(P.Text());
            int At = 0;
            for (const TRtfRun& R : P.Runs) {
                const int Len = static_cast<int>(R.Text.size());
                // Each run is cut at every link boundary lying inside it, so that each part lies
                // wholly inside or outside a link.
                std::vector<int> Cuts{At, At + Len};
                for (const auto& [A, B] : Links)
                    for (int C : {A, B})
                        if (C > At && C < At + Len) Cuts.push_back(C);
                std::sort(Cuts.begin(), Cuts.end());
                for (std::size_t K = 0; K + 1 < Cuts.size(); ++K) {
                    TRtfRun Part{R.Text.substr(static_cast<std::size_t>(Cuts[K] - At),
                                               static_cast<std::size_t>(Cuts[K + 1] - Cuts[K])),
                                 R.Format};
                    for (const auto& [A, B] : Links)
                        if (Cuts[K] >= A && Cuts[K] < B) {
                            Part.Format.Underline = true;
                            Part.Format.Color = LinkColor;
                        }
                    Runs.push_back(std::move(Part));
                }
                At += Len;
            }
        }
        // The pieces of the paragraph: words with their trailing blanks, tabs and breaks alone.
        std::vector<TPiece> Words;
        int Offset = 0;
        for (const TRtfRun& R : FAutoURLDetect ? Runs : P.Runs) {
            std::size_t I = 0;
            while (I < R.Text.size()) {
                std::size_t J = I;
                const bool Object = static_cast<bool>(R.Format.Object);
                if (R.Text[I] == u'\t' || R.Text[I] == u'\v' || (Object && R.Text[I] == RtfObjectChar)) {
                    J = I + 1;
                } else {
                    while (J < R.Text.size() && IsWordChar(R.Text[J]) &&
                           !(Object && R.Text[J] == RtfObjectChar))
                        ++J;
                    while (J < R.Text.size() && R.Text[J] == u' ')
                        ++J;
                }
                Words.push_back({Offset + static_cast<int>(I), R.Text.substr(I, J - I), 0, 0, R.Format});
                I = J;
            }
            Offset += static_cast<int>(R.Text.size());
        }
        // The first line begins at offset 0 at the paragraph's Y and carries the numbering label;
        // the later lines carry none.
        TLine Line{PI, 0, 0, Y, 0, 0, 0, true, {}, Label};
        // Lines start after the left indent and the label's room; only the first line adds the
        // first-line indent.
        auto LineStart = [&](bool First) { return LeftPx + Bullet + (First ? FirstPx : 0); };
        // The width left for text, never below 8 pixels, so that a deep indent still leaves room
        // for a character.
        auto Avail = [&](bool First) { return std::max(8, AreaWidth - RightPx - LineStart(First)); };
        int X = 0;
        // Closes the line at paragraph offset End: it sizes the line, aligns it, appends it, and
        // starts the next line at End.
        auto Finish = [&](int End) {
            Line.End = End;
            int Height = 0, Ascent = 0;
            // An empty line takes its height from the format at its start, or from the end format
            // of an empty paragraph.
            if (Line.Pieces.empty()) {
                M.Use(P.Runs.empty() ? P.EndFormat : FormatAt(PositionOf(PI, Line.Start)));
                Height = M.Height();
                Ascent = M.Ascent();
            }
            for (const TPiece& Pc : Line.Pieces) {
                M.Use(Pc.Format);
                Ascent = std::max(Ascent, M.Ascent());
                // Height holds the deepest descent here, and the ascent is added after the loop.
                // Pieces with an ascent of 10 and a height of 13, and with 16 and 20, give an
                // ascent of 16, a descent of 4 and a height of 20.
                Height = std::max(Height, M.Height() - M.Ascent());
                // The line grows to hold an object's box above and below the baseline.
                if (IsObjectText(Pc.Text, Pc.Format)) {
                    const int Below = ObjectViewOf(Pc.Format.Object)->Descent(Dpi);
                    Ascent = std::max(Ascent, ObjectBox(Pc.Format, Dpi).cy - Below);
                    Height = std::max(Height, Below);
                }
            }
            if (!Line.Pieces.empty()) Height += Ascent;
            // Line spacing: the extra room goes above the text.
            int Spaced = Height;
            switch (P.Format.LineSpacingRule) {
            case rls15:
                Spaced = Height * 3 / 2;
                break;
            case rlsDouble:
                Spaced = Height * 2;
                break;
            case rlsAtLeast:
                Spaced = std::max(Height, Px(P.Format.LineSpacing));
                break;
            case rlsExactly:
                Spaced = std::max(1, Px(P.Format.LineSpacing));
                break;
            case rlsMultiple:
                // LineSpacing counts in twentieths of the line's height: 30 on a 20-pixel line
                // gives 20 * 30 / 20 = 30.
                Spaced = std::max(1, Height * P.Format.LineSpacing / 20);
                break;
            default:
                break;
            }
            // The extra room goes into the ascent, so the text sits at the bottom of a spaced
            // line. A line made smaller by an exact spacing keeps its ascent.
            Ascent += std::max(0, Spaced - Height);
            Height = Spaced;
            Line.Height = Height;
            Line.Ascent = Ascent;
            int Width = 0;
            // A vertical tab takes no width in the line.
            for (const TPiece& Pc : Line.Pieces)
                if (Pc.Text != u"\v") Width = std::max(Width, Pc.X + Pc.Width);
            // Blanks at a line's end do not count for its alignment.
            if (!Line.Pieces.empty()) {
                const TPiece& Last = Line.Pieces.back();
                String T = Last.Text;
                int Trail = 0;
                while (!T.empty() && T.back() == u' ') {
                    T.pop_back();
                    ++Trail;
                }
                // Trailing blanks of the last piece are measured away, so that a centred or
                // right-aligned line is placed by its visible text.
                if (Trail > 0) {
                    M.Use(Last.Format);
                    Width = Last.X + M.Width(T);
                }
            }
            Line.Left = Area.Left + LineStart(Line.First);
            const int Free = Avail(Line.First) - Width;
            // Only centred and right-aligned lines move; any other alignment starts at the line
            // start. A line wider than the room stays at the line start.
            if (P.Format.Alignment == taCenter) Line.Left += std::max(0, Free / 2);
            if (P.Format.Alignment == taRightJustify) Line.Left += std::max(0, Free);
            Y += Height;
            Out.push_back(std::move(Line));
            // The next line continues at End, is not a first line, and carries no label.
            Line = TLine{PI, End, End, Y, 0, 0, 0, false, {}, {}};
            X = 0;
        };
        for (TPiece& W : Words) {
            M.Use(W.Format);
            if (W.Text == u"\t") {
                W.X = X;
                // The next tab stop of the paragraph (measured from the margin), else the grid.
                const int FromMargin = LineStart(Line.First) + X;
                W.Width = TabPx - X % TabPx;
                for (int T : P.Format.Tabs)
                    if (Px(T) > FromMargin) {
                        W.Width = Px(T) - FromMargin;
                        break;
                    }
                X += W.Width;
                Line.Pieces.push_back(W);
                continue;
            }
            if (W.Text == u"\v") {
                W.X = X;
                Line.Pieces.push_back(W);
                // A vertical tab ends the line within the paragraph. Its piece stays on the line
                // it ends, so its position can be hit, and the next line starts after it.
                Finish(W.Start + 1);
                continue;
            }
            if (IsObjectText(W.Text, W.Format)) {
                W.Width = ObjectBox(W.Format, Dpi).cx;
                // An object that does not fit wraps to a new line, unless it is the first piece of
                // its line.
                if (Wrap && !Line.Pieces.empty() && X + W.Width > Avail(Line.First)) Finish(W.Start);
                W.X = X;
                X += W.Width;
                Line.Pieces.push_back(W);
                continue;
            }
            String Visible = W.Text;
            while (!Visible.empty() && Visible.back() == u' ')
                Visible.pop_back();
            int Width = M.Width(W.Text);
            const int VisibleWidth = M.Width(Visible);
            // Wrapping is decided on the width without trailing blanks, so blanks may reach past
            // the right edge instead of moving a word.
            if (Wrap && !Line.Pieces.empty() && X + VisibleWidth > Avail(Line.First)) Finish(W.Start);
            // A word alone on a line and too wide is cut into parts that each hold as many
            // characters as fit, and at least one. Each part but the last finishes its line.
            if (Wrap && Line.Pieces.empty() && VisibleWidth > Avail(Line.First)) {
                // A word wider than the line is broken between its characters.
                std::size_t From = 0;
                while (From < W.Text.size()) {
                    std::size_t To = From + 1;
                    while (To < W.Text.size() &&
                           M.Width(W.Text.substr(From, To - From + 1)) <= Avail(Line.First))
                        ++To;
                    TPiece Part{W.Start + static_cast<int>(From), W.Text.substr(From, To - From), X, 0,
                                W.Format};
                    Part.Width = M.Width(Part.Text);
                    X += Part.Width;
                    Line.Pieces.push_back(Part);
                    From = To;
                    if (From < W.Text.size()) Finish(W.Start + static_cast<int>(From));
                }
                continue;
            }
            W.X = X;
            W.Width = Width;
            X += Width;
            // Pieces of one format on a line are drawn as one.
            if (!Line.Pieces.empty() && Line.Pieces.back().Format == W.Format &&
                Line.Pieces.back().Text != u"\t" && !IsObjectText(Line.Pieces.back().Text, W.Format) &&
                Line.Pieces.back().Start + static_cast<int>(Line.Pieces.back().Text.size()) == W.Start) {
                TPiece& Prev = Line.Pieces.back();
                Prev.Text += W.Text;
                Prev.Width = M.Width(Prev.Text);
                X = Prev.X + Prev.Width;
            } else {
                Line.Pieces.push_back(W);
            }
        }
        // Every paragraph yields at least one line, even an empty one, which gives its position a
        // height.
        Finish(P.Length());
        Y += Px(P.Format.SpaceAfter);
    }
    return Y;
}

// Takes the last line of the position's paragraph that starts at or before its offset, so a
// position at a wrap point lies on the later line. Needs a valid layout and gives 0 when no line
// matches.
int TCustomRichEdit::LineOfPos(int Pos) const {
    int Para, Offset;
    Locate(Pos, Para, Offset);
    int Found = 0;
    for (int I = 0; I < static_cast<int>(FLayout.size()); ++I) {
        const TLine& L = FLayout[static_cast<std::size_t>(I)];
        if (L.Para == Para && L.Start <= Offset) Found = I;
        if (L.Para > Para) break;
    }
    return Found;
}

TPoint TCustomRichEdit::CaretPoint() {
    EnsureLayout();
    if (FLayout.empty()) return {TextArea().Left, TextArea().Top};
    const TLine& L = FLayout[static_cast<std::size_t>(LineOfPos(FCaret))];
    int Para, Offset;
    Locate(FCaret, Para, Offset);
    TMeasure M;
    int X = 0;
    for (const TPiece& Pc : L.Pieces) {
        const int End = Pc.Start + static_cast<int>(Pc.Text.size());
        // Pieces that end at or before the caret move X past them; the caret then lies in the
        // first piece it does not pass.
        if (Offset >= End) {
            X = Pc.X + Pc.Width;
            continue;
        }
        if (Offset > Pc.Start) {
            M.Use(Pc.Format);
            X = Pc.X + (Pc.Text == u"\t"
                            ? Pc.Width
                            : M.Width(Pc.Text.substr(0, static_cast<std::size_t>(Offset - Pc.Start))));
        } else {
            X = Pc.X;
        }
        break;
    }
    // The caret's top left, in client coordinates, at the top of its line.
    return {L.Left + X, TextArea().Top + L.Top - FTopY};
}

int TCustomRichEdit::PosFromPoint(int X, int Y) {
    EnsureLayout();
    if (FLayout.empty()) return 0;
    Y = Y - TextArea().Top + FTopY;
    std::size_t Li = 0;
    // The line whose band holds Y. A point below the last line takes the last line, and a point
    // above the first line takes the first one.
    while (Li + 1 < FLayout.size() && Y >= FLayout[Li].Top + FLayout[Li].Height)
        ++Li;
    const TLine& L = FLayout[Li];
    const int Rel = X - L.Left;
    TMeasure M;
    int Offset = L.End;
    // A line that ends in a break or wraps keeps the caret before its end.
    const bool Wrapped = Li + 1 < FLayout.size() && FLayout[Li + 1].Para == L.Para;
    // Beyond a wrapped line's pieces, the caret stays before the line's last position, which
    // belongs to the next line.
    if (Wrapped) Offset = std::max(L.Start, L.End - 1);
    if (Rel <= 0) {
        Offset = L.Start;
    } else {
        for (const TPiece& Pc : L.Pieces) {
            if (Rel >= Pc.X + Pc.Width) continue;
            M.Use(Pc.Format);
            // A tab and an object are one cell each: the caret goes to the nearer side.
            const bool Cell = Pc.Text == u"\t" || IsObjectText(Pc.Text, Pc.Format);
            int Best = Pc.Start;
            for (std::size_t K = 1; K <= Pc.Text.size(); ++K) {
                const int W = Cell ? Pc.Width : M.Width(Pc.Text.substr(0, K));
                const int Prev = K == 1 || Cell ? 0 : M.Width(Pc.Text.substr(0, K - 1));
                // The caret goes to the nearer side of the character: with widths of 10 and 20 for
                // "a" and "ab", a point 4 pixels into the piece gives the piece's start, and a
                // point 8 pixels in gives the position after "a".
                if (Rel < Pc.X + (Prev + W) / 2) break;
                Best = Pc.Start + static_cast<int>(K);
            }
            Offset = Best;
            break;
        }
    }
    return PositionOf(L.Para, Offset);
}

void TCustomRichEdit::ScrollCaretIntoView() {
    EnsureLayout();
    if (FLayout.empty()) return;
    const TLine& L = FLayout[static_cast<std::size_t>(LineOfPos(FCaret))];
    const TRect Area = TextArea();
    const int Height = Area.Bottom - Area.Top;
    // Scrolls only as far as needed to bring the caret's whole line into view, and never above the
    // top. The caller repaints.
    if (L.Top < FTopY)
        FTopY = L.Top;
    else if (L.Top + L.Height > FTopY + Height)
        FTopY = L.Top + L.Height - Height;
    FTopY = std::max(0, FTopY);
}

// ---- Painting -----------------------------------------------------------------------------------

void TCustomRichEdit::Paint() {
    EnsureLayout();
    TCanvas* C = Canvas();
    const TRect Client = GetClientRect();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    // A see-through window shows its parent wherever it has no text.
    if (!(GetWindowLong(WindowHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT)) C->FillRect(Client);
    const TRect Area = TextArea();
    const bool ShowSel = SelLength() > 0 && (Focused() || !FHideSelection);
    // The selection is shown while the control has focus, or always when HideSelection is off.
    const int SelA = SelStart(), SelB = SelStart() + SelLength();
    TFont F;
    for (const TLine& L : FLayout) {
        const int Top = Area.Top + L.Top - FTopY;
        // Lines above the client area are skipped; the first line below it ends the loop, since
        // lines are in order of height.
        if (Top + L.Height < Client.Top) continue;
        if (Top >= Client.Bottom) break;
        DrawLine(C, L, 0, Top, ScreenPixelsPerInch);
        if (!ShowSel) continue;
        const int ParaPos = PositionOf(L.Para, 0);
        for (const TPiece& Pc : L.Pieces) {
            if (Pc.Text == u"\t" || Pc.Text == u"\v") continue;
            const int PieceA = ParaPos + Pc.Start, PieceB = PieceA + static_cast<int>(Pc.Text.size());
            const int A = std::max(SelA, PieceA), B = std::min(SelB, PieceB);
            if (A >= B) continue;
            if (IsObjectText(Pc.Text, Pc.Format)) {
                // A selected object is drawn again over itself, with its highlight.
                DrawObjectBox(C, Pc.Format, L.Left + Pc.X, Top + L.Ascent, ScreenPixelsPerInch, true);
                continue;
            }
            ApplyFont(F, Pc.Format, Font()->Color());
            C->Font()->Assign(&F);
            TTextMetric M;
            // Text is set on the line's baseline, using the font's ascent when the canvas can give
            // its metrics and the line's ascent otherwise.
            const int Asc = C->GetTextMetrics(M) ? M.tmAscent : L.Ascent;
            const int X = L.Left + Pc.X, Y = Top + L.Ascent - Asc;
            const String Before = Pc.Text.substr(0, static_cast<std::size_t>(A - PieceA));
            const String Part =
                Pc.Text.substr(static_cast<std::size_t>(A - PieceA), static_cast<std::size_t>(B - A));
            // The selected part starts after the width of the piece's text before it, and is drawn
            // again in the highlight colours over the plain text.
            const int SX = X + C->TextWidth(Before);
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(clHighlight);
            C->FillRect(TRect(SX, Top, SX + C->TextWidth(Part), Top + L.Height));
            C->Font()->SetColor(clHighlightText);
            C->Brush()->SetStyle(bsClear);
            C->TextOut(SX, Y, Part);
        }
    }
    if (Focused() && SelLength() == 0) {
        const TPoint P = CaretPoint();
        // A caret line as tall as the caret's line, drawn from its top.
        const TLine& L = FLayout[static_cast<std::size_t>(LineOfPos(FCaret))];
        C->Pen()->SetColor(clWindowText);
        C->MoveTo(P.X, P.Y);
        C->LineTo(P.X, P.Y + L.Height);
    }
}

// DX shifts the whole line sideways and Top is the line's top in device pixels. Dpi scales the
// fonts and object boxes, so the page layout at printer resolution draws through the same code.
void TCustomRichEdit::DrawLine(TCanvas* C, const TLine& L, int DX, int Top, int Dpi) const {
    TFont F;
    F.SetPixelsPerInch(Dpi);
    const TRtfParagraph& P = FDoc.Paragraphs[static_cast<std::size_t>(L.Para)];
    if (L.First && !L.Label.empty()) {
        const TRtfCharFormat BF = P.Runs.empty() ? P.EndFormat : P.Runs.front().Format;
        ApplyFont(F, BF, Font()->Color());
        C->Font()->Assign(&F);
        C->Brush()->SetStyle(bsClear);
        TTextMetric M;
        const int Asc = C->GetTextMetrics(M) ? M.tmAscent : L.Ascent;
        const int W = P.Format.Bullet() ? BulletWidth * Dpi / ScreenPixelsPerInch
                                        : C->TextWidth(L.Label) + 6 * Dpi / ScreenPixelsPerInch;
        // The label is drawn in the room that layout left before the line's start, at the width
        // layout reserved.
        C->TextOut(DX + L.Left - W, Top + L.Ascent - Asc, L.Label);
    }
    for (const TPiece& Pc : L.Pieces) {
        if (Pc.Text == u"\t" || Pc.Text == u"\v") continue;
        if (IsObjectText(Pc.Text, Pc.Format)) {
            DrawObjectBox(C, Pc.Format, DX + L.Left + Pc.X, Top + L.Ascent, Dpi, false);
            continue;
        }
        ApplyFont(F, Pc.Format, Font()->Color());
        C->Font()->Assign(&F);
        TTextMetric M;
        const int Asc = C->GetTextMetrics(M) ? M.tmAscent : L.Ascent;
        const int X = DX + L.Left + Pc.X, Y = Top + L.Ascent - Asc;
        // A back colour of clNone leaves the background as it is.
        if (Pc.Format.BackColor != clNone) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Pc.Format.BackColor);
            C->FillRect(TRect(X, Top, X + Pc.Width, Top + L.Height));
        }
        C->Brush()->SetStyle(bsClear);
        C->TextOut(X, Y, Pc.Text);
    }
}

// ---- Formatting for a page ----------------------------------------------------------------------

const std::vector<TCustomRichEdit::TLine>& TCustomRichEdit::PageLines(int Para, int Left, int Width,
                                                                      int Dpi) const {
    TPageCache& K = FPageCache;
    // One paragraph's lines are cached per place, width and resolution. The returned reference
    // holds until the next call or until FreeFormatRange.
    if (K.Para == Para && K.Left == Left && K.Width == Width && K.Dpi == Dpi) return K.Lines;
    // Counting on from the cached paragraph spares a walk from the start on every page.
    int From = 0, Number = 0;
    // A request for a later paragraph counts its number on from the cached one; an earlier
    // paragraph counts from the document's start.
    if (K.Para >= 0 && K.Para <= Para) {
        From = K.Para + 1;
        Number = K.Number;
    }
    for (int PI = From; PI <= Para; ++PI)
        Number = NextNumber(PI, Number);
    K.Lines.clear();
    // Pages always wrap, and the layout starts at 0. After is the paragraph's height with its
    // spacing.
    K.After = LayoutParagraph(Para, Number, Left, Width, 0, Dpi, true, K.Lines);
    K.Para = Para;
    K.Number = Number;
    K.Left = Left;
    K.Width = Width;
    K.Dpi = Dpi;
    return K.Lines;
}

// Lays out, and with Render draws, the text from Range.From onto one page, and returns the
// position where the next page starts. Range.Rect is in twips, so at 300 dpi a left edge of 1440
// lies at pixel 300.
int TCustomRichEdit::FormatRange(const TRichFormatRange& Range, bool Render) {
    const int Len = GetTextLen();
    // A negative To, or one beyond the text, means the text's end.
    const int End = Range.To < 0 || Range.To > Len ? Len : std::max(0, Range.To);
    const int From = std::clamp(Range.From, 0, Len);
    // An empty range returns at once, except in an empty document, which still gets laid out as
    // one page.
    if (From >= End && Len > 0) return From;
    const int DpiX = Range.PixelsPerInchX > 0 ? Range.PixelsPerInchX : ScreenPixelsPerInch;
    const int DpiY = Range.PixelsPerInchY > 0 ? Range.PixelsPerInchY : DpiX;
    const int Left = Range.Rect.Left * DpiX / 1440, Right = Range.Rect.Right * DpiX / 1440;
    const int Top = Range.Rect.Top * DpiY / 1440, Bottom = Range.Rect.Bottom * DpiY / 1440;
    const int Width = std::max(1, Right - Left), Height = Bottom - Top;
    TCanvas* C = Render ? Range.Canvas : nullptr;
    // Text is drawn in the device's pixels whatever the canvas's fonts were set up for.
    const int OldPpi = C ? C->Font()->PixelsPerInch() : 0;
    // The canvas's font resolution is set back to what it was when leaving, even after an
    // exception.
    TScopeExit RestorePpi([&] {
        if (C) C->Font()->SetPixelsPerInch(OldPpi);
    });
    if (C) C->Font()->SetPixelsPerInch(DpiY);
    int Para, Offset;
    Locate(From, Para, Offset);
    int Y = 0;
    bool Any = false;
    for (int PI = Para; PI < static_cast<int>(FDoc.Paragraphs.size()); ++PI) {
        const std::vector<TLine>& Lines = PageLines(PI, Left, Width, DpiY);
        const int After = FPageCache.After;
        std::size_t First = 0;
        // Lines that end at or before the offset lie on earlier pages; the first line drawn is the
        // one that holds From.
        if (PI == Para)
            while (First + 1 < Lines.size() && Lines[First].End <= Offset)
                ++First;
        // The paragraph's lines from the first one on this page, which may start mid-paragraph.
        const int Base = Y - (First > 0 ? Lines[First].Top : 0);
        for (std::size_t I = First; I < Lines.size(); ++I) {
            const TLine& L = Lines[I];
            const int Pos = PositionOf(PI, L.Start);
            if (Any && Pos >= End) return End;
            // A line taller than the page still goes on a page of its own: no text is lost.
            if (Any && Base + L.Top + L.Height > Height) return Pos;
            if (C) DrawLine(C, L, 0, Top + Base + L.Top, DpiY);
            Any = true;
        }
        // The next paragraph starts below this one, with its spacing after.
        Y = Base + After;
    }
    return End;
}

void TCustomRichEdit::FreeFormatRange() const {
    // Gives up the cached page lines, so that the next page layout reads the document afresh.
    FPageCache = TPageCache();
}

// ---- Input --------------------------------------------------------------------------------------

void TCustomRichEdit::WMGetDlgCode(TWMGetDlgCode& Message) {
    // An edit control: it has a caret and a selection that EM_GETSEL tells.
    Message.Result = EditDialogCode(FWantReturns, FWantTabs);
}

void TCustomRichEdit::WMSize(TWMSize& Message) {
    TCustomControl::WMSize(Message);
    // A new size changes the width that the text wraps at.
    InvalidateLayout();
}

void TCustomRichEdit::DoEnter() {
    TCustomControl::DoEnter();
    // Focus decides whether the caret and, with HideSelection, the selection show, so both
    // entering and leaving repaint.
    Invalidate();
}

void TCustomRichEdit::DoExit() {
    TCustomControl::DoExit();
    Invalidate();
}

void TCustomRichEdit::InsertTyped(const String& S) {
    if (FReadOnly) return;
    String T = S;
    if (FMaxLength > 0) {
        // The room is the maximum less the text that stays: with a maximum of 10, a length of 8
        // and 2 selected, 4 characters fit. Input with no room is dropped whole, and longer input
        // is cut.
        const int Room = FMaxLength - (GetTextLen() - SelLength());
        if (Room <= 0) return;
        if (static_cast<int>(T.size()) > Room) T.resize(static_cast<std::size_t>(Room));
    }
    const int Start = SelStart();
    int Para, Offset;
    Locate(Start, Para, Offset);
    // Typed text takes the typing format when one is pending, and otherwise the format of the
    // character before the caret.
    TRtfDocument D = PlainToDocument(T, FHasInsertFormat ? FInsertFormat : FormatAt(Start));
    for (TRtfParagraph& P : D.Paragraphs)
        P.Format = FDoc.Paragraphs[static_cast<std::size_t>(Para)].Format;
    // Typing that continues right where the last typing ended, with nothing selected, joins the
    // undo step that is already there. One Undo then takes back the whole run of typing.
    FMergeUndo = FTypedEnd == Start && SelLength() == 0 && !FUndo.empty();
    ReplaceRange(Start, Start + SelLength(), D, true);
    FMergeUndo = false;
    // Set after ReplaceRange, whose SaveUndo ends the run of typing, so that the next keystroke
    // can continue this one.
    FTypedEnd = FCaret;
    ScrollCaretIntoView();
}

void TCustomRichEdit::DeleteTyped(bool Forward, bool Word) {
    if (FReadOnly) return;
    if (SelLength() > 0) {
        // A selection is deleted whole, whatever the direction.
        ReplaceRange(SelStart(), SelStart() + SelLength(), TRtfDocument{{}}, true);
        return;
    }
    int From = FCaret, To = FCaret;
    if (Forward) {
        // Forward deletion removes one position; at a paragraph's end that position is the break,
        // so the next paragraph joins this one.
        To = std::min(GetTextLen(), FCaret + 1);
    } else {
        From = std::max(0, FCaret - 1);
        if (Word) {
            // Back over blanks, then over the word before them.
            const TRtfDocument D = Slice(0, FCaret);
            const String T = D.Paragraphs.back().Text();
            int K = static_cast<int>(T.size());
            while (K > 0 && T[static_cast<std::size_t>(K) - 1] == u' ')
                --K;
            while (K > 0 && IsWordChar(T[static_cast<std::size_t>(K) - 1]))
                --K;
            // At a paragraph's start nothing is skipped, and the one position before, the break,
            // is deleted.
            if (K < static_cast<int>(T.size())) From = FCaret - (static_cast<int>(T.size()) - K);
        }
    }
    if (From == To) return;
    TRtfDocument Empty;
    // An insertion of one empty paragraph: the range is deleted and its head and tail are joined.
    Empty.Paragraphs.front().Runs.clear();
    ReplaceRange(From, To, Empty, true);
    ScrollCaretIntoView();
}

void TCustomRichEdit::KeyDown(Word& Key, TShiftState Shift) {
    // Handlers of the control's classes and KeyBeforeEditing each get the key first; any of them
    // consumes it by setting Key to 0.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0) return;
    KeyBeforeEditing(Key, Shift);
    if (Key == 0) return;
    const bool Ext = Shift.Contains(ssShift);
    const bool Ctrl = Shift.Contains(ssCtrl);
    auto MoveTo = [&](int Pos) {
        // With Shift the anchor stays where it is and the selection grows; otherwise the selection
        // collapses at Pos.
        SetSelection(Ext ? FAnchor : Pos, Pos);
        ScrollCaretIntoView();
        Invalidate();
    };
    // Keeps the caret's x and aims at the middle of the target line, so PosFromPoint picks that
    // line. The first and last lines clamp the move.
    auto Vertical = [&](int Lines) {
        EnsureLayout();
        if (FLayout.empty()) return;
        const TPoint P = CaretPoint();
        const int Li = std::clamp(LineOfPos(FCaret) + Lines, 0, static_cast<int>(FLayout.size()) - 1);
        const TLine& L = FLayout[static_cast<std::size_t>(Li)];
        MoveTo(PosFromPoint(P.X, TextArea().Top + L.Top - FTopY + L.Height / 2));
    };
    switch (Key) {
    case VK_LEFT:
        // Without Shift, an arrow key on a selection collapses it to its nearer end instead of
        // moving.
        MoveTo(!Ext && SelLength() > 0 ? SelStart() : FCaret - 1);
        break;
    case VK_RIGHT:
        MoveTo(!Ext && SelLength() > 0 ? SelStart() + SelLength() : FCaret + 1);
        break;
    case VK_UP:
        Vertical(-1);
        break;
    case VK_DOWN:
        Vertical(1);
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        EnsureLayout();
        const TRect A = TextArea();
        int Lines = 1;
        if (!FLayout.empty())
            Lines = std::max(1, (A.Bottom - A.Top) / std::max(1, FLayout.front().Height) - 1);
        Vertical(Key == VK_PRIOR ? -Lines : Lines);
        break;
    }
    case VK_HOME:
        if (Ctrl) {
            MoveTo(0);
        } else {
            EnsureLayout();
            const TLine& L = FLayout[static_cast<std::size_t>(LineOfPos(FCaret))];
            // Home goes to the start of the caret's line on screen, not to the paragraph's start.
            MoveTo(PositionOf(L.Para, L.Start));
        }
        break;
    case VK_END:
        if (Ctrl) {
            MoveTo(GetTextLen());
        } else {
            EnsureLayout();
            const int Li = LineOfPos(FCaret);
            const TLine& L = FLayout[static_cast<std::size_t>(Li)];
            const bool Wrapped = Li + 1 < static_cast<int>(FLayout.size()) &&
                                 FLayout[static_cast<std::size_t>(Li) + 1].Para == L.Para;
            // End stops before the position that starts the next line of a wrapped paragraph.
            MoveTo(PositionOf(L.Para, Wrapped ? std::max(L.Start, L.End - 1) : L.End));
        }
        break;
    case VK_DELETE:
        if (Ext) {
            // Shift+Delete cuts.
            CutToClipboard();
        } else {
            DeleteTyped(true, false);
        }
        break;
    case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes.
        if (Ctrl) CopyToClipboard();
        if (Ext) PasteFromClipboard();
        break;
    default:
        if (Ctrl && Key == 'C') {
            CopyToClipboard();
        } else if (Ctrl && Key == 'X') {
            CutToClipboard();
        } else if (Ctrl && Key == 'V') {
            PasteFromClipboard();
        } else if (Ctrl && Key == 'A') {
            SelectAll();
        } else if (Ctrl && Key == 'Z') {
            Undo();
        } else if (Ctrl && Key == 'Y') {
            Redo();
        } else {
            return;
        }
        // The chord's control character still comes to the key press (and its handlers), which
        // types none.
        LeaveKeyCharacters(Key);
        return;
    }
    // The navigation and editing keys are consumed here.
    Key = 0;
}

void TCustomRichEdit::TypeChar(Char Key) {
    switch (Key) {
    case 0:
        return;
    // Backspace deletes one position back, a break included.
    case VK_BACK:
        DeleteTyped(false, false);
        break;
    case 127: // Ctrl+Backspace
        DeleteTyped(false, true);
        break;
    case VK_RETURN:
    case 0x0A: // Ctrl+Enter
        // Return and Ctrl+Enter insert a break only when the control wants returns; otherwise the
        // character is ignored.
        if (!FWantReturns) return;
        InsertTyped(u"\r\n");
        break;
    case VK_TAB:
        if (!FWantTabs) return;
        InsertTyped(u"\t");
        break;
    default:
        // Other control characters type nothing.
        if (Key < 32) return; // Ctrl+letter chords are handled as keys
        InsertTyped(String(1, Key));
        break;
    }
}

void TCustomRichEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // Links are told about presses of every button. FLinkDown remembers where a left press on a
    // link began.
    if (FAutoURLDetect) {
        int Start, Len;
        const int Ch = CharFromPos(X, Y);
        if (Ch >= 0 && LinkAt(Ch, Start, Len)) {
            if (Button == mbLeft) FLinkDown = Start;
            LinkNotify(laMouseDown, Button, Start, Len);
        }
    }
    // Only the left button moves the caret or selects.
    if (Button != mbLeft) return;
    if (CanFocus() && !Focused()) SetFocus();
    const int Pos = PosFromPoint(X, Y);
    const int Object = ObjectFromPos(X, Y);
    // A click on an object selects the object. With Shift, the selection grows from its anchor
    // instead.
    if (Object >= 0 && !Shift.Contains(ssShift))
        SetSelection(Object, Object + 1); // a click on an object selects it whole
    else
        SetSelection(Shift.Contains(ssShift) ? FAnchor : Pos, Pos);
    FSelecting = true;
    // Ended otherwise than by its release, the selection follows the pointer no more.
    ArmPressEnd(this, [this] { FSelecting = false; });
    Invalidate();
}

int TCustomRichEdit::ObjectFromPos(int X, int Y) {
    const int Pos = CharFromPos(X, Y);
    if (Pos < 0) return -1;
    int Para, Offset;
    Locate(Pos, Para, Offset);
    // The character under the point is checked for an object; without one there, -1.
    for (const TRtfRun& R : CutRuns(FDoc.Paragraphs[static_cast<std::size_t>(Para)], Offset, Offset + 1))
        if (IsObjectText(R.Text, R.Format)) return Pos;
    return -1;
}

void TCustomRichEdit::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FSelecting) return;
    // Moving on the object that a click selected keeps it selected.
    if (SelLength() == 1 && ObjectFromPos(X, Y) == SelStart()) return;
    SetSelection(FAnchor, PosFromPoint(X, Y));
}

void TCustomRichEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The drag ends before the inherited handling runs, so events fired from the release see no
    // drag in progress.
    FSelecting = false;
    if (FAutoURLDetect) {
        int Start, Len;
        const int Ch = CharFromPos(X, Y);
        if (Ch >= 0 && LinkAt(Ch, Start, Len)) LinkNotify(laMouseUp, Button, Start, Len);
        // A left release always forgets the link press, whether or not it landed on a link.
        if (Button == mbLeft) FLinkDown = -1;
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomRichEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    EnsureLayout();
    const TRect A = TextArea();
    const int Total = FLayout.empty() ? 0 : FLayout.back().Top + FLayout.back().Height;
    const int Step = FLayout.empty() ? 16 : FLayout.front().Height * 3;
    // Each wheel notch of 120 scrolls three lines of the first line's height, and the result is
    // clamped between the top and the last screenful. A delta of -240 with 17-pixel lines scrolls
    // 102 pixels down; a delta below 120 scrolls nothing.
    FTopY = std::clamp(FTopY - WheelDelta / 120 * Step, 0, std::max(0, Total - (A.Bottom - A.Top)));
    Invalidate();
    return true;
}

// ---- Registration ---------------------------------------------------------------------------------

void TCustomRichEdit::Published(TPublisher<TCustomRichEdit>& P) {
    // The properties that the control publishes, with the default value given for each.
    P.Property(u"TabStop", &TCustomRichEdit::TabStop, &TCustomRichEdit::SetTabStop).Default(true);
    P.Property(u"Lines", &TCustomRichEdit::Lines, &TCustomRichEdit::SetLines);
    P.Property(u"PlainText", &TCustomRichEdit::PlainText, &TCustomRichEdit::SetPlainText).Default(false);
    P.Property(u"ReadOnly", &TCustomRichEdit::ReadOnly, &TCustomRichEdit::SetReadOnly).Default(false);
    P.Property(u"WordWrap", &TCustomRichEdit::WordWrap, &TCustomRichEdit::SetWordWrap).Default(true);
    P.Property(u"HideSelection", &TCustomRichEdit::HideSelection, &TCustomRichEdit::SetHideSelection)
        .Default(true);
    P.Property(u"WantTabs", &TCustomRichEdit::WantTabs, &TCustomRichEdit::SetWantTabs).Default(false);
    P.Property(u"WantReturns", &TCustomRichEdit::WantReturns, &TCustomRichEdit::SetWantReturns).Default(true);
    P.Property(u"ScrollBars", &TCustomRichEdit::ScrollBars, &TCustomRichEdit::SetScrollBars)
        .Default(StdCtrls::ssNone);
    P.Property(u"MaxLength", &TCustomRichEdit::MaxLength, &TCustomRichEdit::SetMaxLength).Default(0);
    P.Property(u"BorderStyle", &TCustomRichEdit::BorderStyle, &TCustomRichEdit::SetBorderStyle)
        .Default(Controls::bsSingle);
}

void RegisterRichEditClasses() {
    // Makes each rich edit class known to the class registry.
    for (TClass C :
         {TTextAttributes::StaticClass(), TParaAttributes::StaticClass(), TRichEditStrings::StaticClass(),
          TCustomRichEdit::StaticClass(), TRichEdit::StaticClass()})
        RegisterClass(C);
}
