// The page's geometry (printer information and margins) and its header and footer.
#include "editor/CodeEditPrint.h"
#include "editor/CodeEditTextHelpers.h"

#include "platform/base/DateTime.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Format.h"
#include "platform/base/Math.h"
#include "platform/base/StreamValues.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "platform/gui/Printers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// ---- Printer information ------------------------------------------------------------------------

void TCodeEditPrinterInfo::UpdatePrinter() {
    FIsUpdated = true;
    TPrinter* P = Printer();
    P->Refresh();
    // Without a printer, a fixed page at 300 pixels per inch stands in. Its gutters fit the same
    // relations computed below: 65 + 2358 + 58 = 2481 across and 50 + 3407 + 50 = 3507 down.
    if (!P->HasPrinter()) {
        FPhysicalWidth = 2481;
        FPhysicalHeight = 3507;
        FPrintableWidth = 2358;
        FPrintableHeight = 3407;
        FLeftGutter = 65;
        FRightGutter = 58;
        FTopGutter = 50;
        FBottomGutter = 50;
        FXPixPrInch = FYPixPrInch = 300;
        // 300 / 25.4 is about 11.81 pixels per millimetre on both axes.
        FXPixPrmm = FYPixPrmm = float(300 / 25.4);
        return;
    }
    FPhysicalWidth = P->DeviceCaps(PHYSICALWIDTH);
    FPhysicalHeight = P->DeviceCaps(PHYSICALHEIGHT);
    FPrintableWidth = P->PageWidth();
    FPrintableHeight = P->PageHeight();
    FLeftGutter = P->DeviceCaps(PHYSICALOFFSETX);
    FTopGutter = P->DeviceCaps(PHYSICALOFFSETY);
    // The right and bottom gutters are what remains of the physical size after the printable area
    // and the left or top offset. For example, a width of 2481 with printable 2358 and left offset
    // 65 leaves 58.
    FRightGutter = FPhysicalWidth - FPrintableWidth - FLeftGutter;
    FBottomGutter = FPhysicalHeight - FPrintableHeight - FTopGutter;
    FXPixPrInch = P->DeviceCaps(LOGPIXELSX);
    FYPixPrInch = P->DeviceCaps(LOGPIXELSY);
    FXPixPrmm = float(FXPixPrInch / 25.4);
    FYPixPrmm = float(FYPixPrInch / 25.4);
}

// Turns a distance in millimetres from the paper's left edge into pixels from the printable area's
// left edge, because the canvas origin sits at the gutter. At 11.81 px/mm with a left gutter of
// 65, 20 mm gives 236.2 - 65 = 171.2, rounded to 171. A distance inside the gutter comes out
// negative.
int TCodeEditPrinterInfo::PixFromLeft(double mmValue) {
    return int(Round(mmValue * XPixPrmm() - LeftGutter()));
}

// The result counts from the printable area's right edge. InitPage subtracts it from
// PrintableWidth to get an x position.
int TCodeEditPrinterInfo::PixFromRight(double mmValue) {
    return int(Round(mmValue * XPixPrmm() - RightGutter()));
}

int TCodeEditPrinterInfo::PixFromTop(double mmValue) {
    return int(Round(mmValue * YPixPrmm() - TopGutter()));
}

// Like PixFromRight, this counts from the printable area's bottom edge, and callers subtract it
// from PrintableHeight.
int TCodeEditPrinterInfo::PixFromBottom(double mmValue) {
    return int(Round(mmValue * YPixPrmm() - BottomGutter()));
}

// ---- Margins -----------------------------------------------------------------------------------

TCodeEditPrintMargins::TCodeEditPrintMargins() = default;

// The unit first: a store that sets the lengths after it reads them back in that unit.
void TCodeEditPrintMargins::Published(TPublisher<TCodeEditPrintMargins>& P) {
    using M = TCodeEditPrintMargins;
    // The lengths read back in the unit system, so no fixed value of theirs is a default: each one
    // is stored (a margin of 0 too, against the constructor's).
    constexpr double Stored = std::numeric_limits<double>::quiet_NaN();
    P.Property(u"UnitSystem", &M::UnitSystem, &M::SetUnitSystem).Default(usMM);
    // NaN compares unequal to every value, itself included, so no length ever matches this
    // default.
    P.Property(u"Left", &M::Left, &M::SetLeft).Default(Stored);
    P.Property(u"Right", &M::Right, &M::SetRight).Default(Stored);
    P.Property(u"Top", &M::Top, &M::SetTop).Default(Stored);
    P.Property(u"Bottom", &M::Bottom, &M::SetBottom).Default(Stored);
    P.Property(u"Header", &M::Header, &M::SetHeader).Default(Stored);
    P.Property(u"Footer", &M::Footer, &M::SetFooter).Default(Stored);
    P.Property(u"LeftHFTextIndent", &M::LeftHFTextIndent, &M::SetLeftHFTextIndent).Default(Stored);
    P.Property(u"RightHFTextIndent", &M::RightHFTextIndent, &M::SetRightHFTextIndent).Default(Stored);
    P.Property(u"HFInternalMargin", &M::HFInternalMargin, &M::SetHFInternalMargin).Default(Stored);
    P.Property(u"Gutter", &M::Gutter, &M::SetGutter).Default(Stored);
    P.Property(u"MirrorMargins", &M::MirrorMargins, &M::SetMirrorMargins).Default(false);
}

// Works in long double to limit rounding. Examples: 2 cm gives 20 mm, 1 inch gives 25.4 mm, and
// 500 thousandths of an inch give 12.7 mm. Millimetres and any other unit pass through unchanged.
double TCodeEditPrintMargins::ToMM(double Value) const {
    const long double V = Value;
    switch (FUnitSystem) {
    case usCM:
        return double(V * 10);
    case usInch:
        return double(V * 25.4L);
    case muThousandthsOfInches:
        return double(V * 25.4L / 1000);
    default:
        return Value;
    }
}

// This is the inverse of ToMM. For example, 12.7 mm gives 0.5 in the inch system or 500 in
// thousandths.
double TCodeEditPrintMargins::FromMM(double Value) const {
    const long double V = Value;
    switch (FUnitSystem) {
    case usCM:
        return double(V / 10);
    case usInch:
        return double(V / 25.4L);
    case muThousandthsOfInches:
        return double(V * 1000 / 25.4L);
    default:
        return Value;
    }
}

// The raw fields and the unit are copied together, with no conversion through ToMM or FromMM. A
// source that is not a margins object goes to the base class.
void TCodeEditPrintMargins::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TCodeEditPrintMargins*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    FLeft = S->FLeft;
    FRight = S->FRight;
    FTop = S->FTop;
    FBottom = S->FBottom;
    FHeader = S->FHeader;
    FFooter = S->FFooter;
    FLeftHFTextIndent = S->FLeftHFTextIndent;
    FRightHFTextIndent = S->FRightHFTextIndent;
    FHFInternalMargin = S->FHFInternalMargin;
    FGutter = S->FGutter;
    FMirrorMargins = S->FMirrorMargins;
    FUnitSystem = S->FUnitSystem;
}

// Fills the pixel fields for one page, passing the stored lengths to the PixFrom functions as
// millimetres. Odd pages, and every page when mirroring is off, put the gutter beside the left
// margin. Even mirrored pages swap the sides: with Left 20, Right 15 and Gutter 5, page 2 starts
// 15 mm from the left and ends 25 mm from the right.
void TCodeEditPrintMargins::InitPage(TCanvas* ACanvas, int PageNum, TCodeEditPrinterInfo* PrinterInfo,
                                     bool LineNumbers, bool LineNumbersInMargin, int MaxLineNum) {
    TCodeEditPrinterInfo& I = *PrinterInfo;
    if (!FMirrorMargins || PageNum % 2 == 1) {
        PLeft = I.PixFromLeft(FLeft + FGutter);
        PRight = I.PrintableWidth() - I.PixFromRight(FRight);
    } else {
        PLeft = I.PixFromLeft(FRight);
        PRight = I.PrintableWidth() - I.PixFromRight(FLeft + FGutter);
    }
    // When numbers are printed inside the text area, the text moves right by the width of the
    // widest label. For MaxLineNum 1234 that is the width of "1234: " in whatever font the canvas
    // holds now.
    if (LineNumbers && !LineNumbersInMargin) PLeft += ACanvas->TextWidth(IntToStr(MaxLineNum) + u": ");
    PTop = I.PixFromTop(FTop);
    PBottom = I.PrintableHeight() - I.PixFromBottom(FBottom);
    // The header line sits Header mm below the paper's top edge, and the footer line sits Footer
    // mm above the bottom edge, in the same coordinates as PTop and PBottom.
    PHeader = I.PixFromTop(FHeader);
    PFooter = I.PrintableHeight() - I.PixFromBottom(FFooter);
    // These are plain lengths rather than positions, so no gutter is subtracted.
    PHFInternalMargin = int(Round(I.YPixPrmm() * FHFInternalMargin));
    PGutter = int(Round(I.XPixPrmm() * FGutter));
    // The header and footer text indents are measured inward from PLeft and PRight. They therefore
    // follow mirroring and the line-number shift.
    PRightHFTextIndent = PRight - int(Round(I.XPixPrmm() * FRightHFTextIndent));
    PLeftHFTextIndent = PLeft + int(Round(I.XPixPrmm() * FLeftHFTextIndent));
}

// The record is one unit byte, ten doubles in a fixed order, and one mirror byte. LoadFromStream
// reads the same order.
void TCodeEditPrintMargins::SaveToStream(TStream* AStream) const {
    WriteByteValue(*AStream, Byte(FUnitSystem));
    for (double V : {FLeft, FRight, FTop, FBottom, FHeader, FFooter, FLeftHFTextIndent, FRightHFTextIndent,
                     FHFInternalMargin, FGutter})
        WriteDouble(*AStream, V);
    WriteByteValue(*AStream, FMirrorMargins ? 1 : 0);
}

void TCodeEditPrintMargins::LoadFromStream(TStream* AStream) {
    // Read whole before anything is taken: a short or damaged record leaves the margins alone.
    const Byte Unit = ReadByteValue(*AStream);
    // The count of ten must match the ten values SaveToStream writes. NaN and the infinities are
    // rejected here, before any field changes.
    double V[10];
    for (double& D : V) {
        D = ReadDouble(*AStream);
        if (!std::isfinite(D)) throw EReadError(u"Invalid margin in the stream: not a finite number");
    }
    const bool Mirror = ReadByteValue(*AStream) != 0;
    // An ordinal this program does not know would leave the unit undefined: millimetres.
    FUnitSystem = Unit <= Byte(muThousandthsOfInches) ? TUnitSystem(Unit) : usMM;
    // The order must match the value list in SaveToStream, or values land in the wrong margins.
    double* const Fields[] = {&FLeft,
                              &FRight,
                              &FTop,
                              &FBottom,
                              &FHeader,
                              &FFooter,
                              &FLeftHFTextIndent,
                              &FRightHFTextIndent,
                              &FHFInternalMargin,
                              &FGutter};
    for (int I = 0; I < 10; ++I)
        *Fields[I] = V[I];
    FMirrorMargins = Mirror;
}

// ---- Header and footer items -------------------------------------------------------------------

String IntToRoman(int Value) {
    // Pairs marked Once are appended at most one time per pass. For example, 1994 gives M (994
    // left), CM (94), XC (4) and IV, which makes "MCMXCIV". A zero or negative value gives an
    // empty string.
    static const struct {
        int Value;
        const char16_t* Text;
        bool Once;
    } Digits[] = {{1000, u"M", false}, {900, u"CM", true}, {500, u"D", false}, {400, u"CD", true},
                  {100, u"C", false},  {90, u"XC", true},  {50, u"L", false},  {40, u"XL", true},
                  {10, u"X", false},   {9, u"IX", true},   {5, u"V", false},   {4, u"IV", true},
                  {1, u"I", false}};
    String Result;
    for (const auto& D : Digits) {
        while (Value >= D.Value) {
            Result += D.Text;
            Value -= D.Value;
            if (D.Once) break;
        }
    }
    return Result;
}

String ExpandHeaderFooterMacros(const String& Text, int NumPages, int PageNum, bool Roman,
                                const String& Title, const String& ATime, const String& ADate) {
    // Text that is empty or holds only spaces and control characters expands to nothing, so it
    // draws no visible text.
    if (std::all_of(Text.begin(), Text.end(), [](Char C) { return C <= u' '; })) return String();
    auto Number = [&](int N) { return Roman ? IntToRoman(N) : IntToStr(N); };
    // The name passed in includes both dollar signs and is matched without regard to case. An
    // unknown name returns false and leaves Value untouched.
    auto Macro = [&](const String& Name, String& Value) {
        const String U = UpperCase(Name);
        if (U == u"$PAGENUM$")
            Value = Number(PageNum);
        else if (U == u"$PAGECOUNT$")
            Value = Number(NumPages);
        else if (U == u"$TITLE$")
            Value = Title;
        else if (U == u"$DATE$")
            Value = ADate;
        else if (U == u"$TIME$")
            Value = ATime;
        else if (U == u"$DATETIME$")
            Value = ADate + u" " + ATime;
        else if (U == u"$TIMEDATE$")
            Value = ATime + u" " + ADate;
        else
            return false;
        return true;
    };
    String Result;
    std::size_t I = 0;
    // Scans from one "$" to the next. For page 3 of 10, "Page $PAGENUM$ of $PAGECOUNT$" becomes
    // "Page 3 of 10". A "$" with no partner is copied with the rest of the text.
    while (I < Text.size()) {
        const std::size_t Start = Text.find(u'$', I);
        if (Start == String::npos) {
            Result.append(Text, I, String::npos);
            break;
        }
        Result.append(Text, I, Start - I);
        const std::size_t End = Text.find(u'$', Start + 1);
        if (End == String::npos) {
            Result.append(Text, Start, String::npos);
            break;
        }
        String Value;
        if (Macro(Text.substr(Start, End - Start + 1), Value)) {
            Result += Value;
            I = End + 1;
        } else {
            // Not a macro: up to the second "$", which may open one.
            Result.append(Text, Start, End - Start);
            I = End;
        }
    }
    return Result;
}

// Each item owns its own font, and THeaderFooter::Add fills it from a given font or the block's
// default.
THeaderFooterItem::THeaderFooterItem() : FFont(std::make_unique<TFont>()) {}

String THeaderFooterItem::GetText(int NumPages, int PageNum, bool Roman, const String& Title,
                                  const String& ATime, const String& ADate) const {
    return ExpandHeaderFooterMacros(FText, NumPages, PageNum, Roman, Title, ATime, ADate);
}

namespace {

// Splits at every slash, with no escape handling, and always returns at least one field. An empty
// string gives one empty field, and "a//b" gives three fields. Callers pass text fields through
// EscapeSlashes and UnescapeSlashes around this split.
std::vector<String> SplitSlash(const String& S) {
    std::vector<String> Fields(1);
    for (Char C : S) {
        if (C == u'/')
            Fields.emplace_back();
        else
            Fields.back() += C;
    }
    return Fields;
}

} // namespace

// Writes eleven slash-separated fields in this order: text, charset, colour, height, font name,
// pitch, pixels per inch, size, style bits, line number and alignment. SetAsString reads them back
// by position.
String THeaderFooterItem::AsString() const {
    const TFont& F = *FFont;
    return EscapeSlashes(FText) + u"/" + IntToStr(int(F.Charset())) + u"/" + IntToStr(int(F.Color())) + u"/" +
           IntToStr(F.Height()) + u"/" + EscapeSlashes(F.Name()) + u"/" + IntToStr(int(F.Pitch())) + u"/" +
           IntToStr(F.PixelsPerInch()) + u"/" + IntToStr(F.Size()) + u"/" + IntToStr(int(F.Style().ToInt())) +
           u"/" + IntToStr(FLineNumber) + u"/" + IntToStr(int(FAlignment));
}

// A short string is padded to eleven empty fields, which StrToIntDef reads as 0, and extra fields
// are ignored. Pitch and alignment are clamped to 0..2 and the style is masked to four bits.
// Pixels per inch is taken only when it is positive. Size is set after height.
void THeaderFooterItem::SetAsString(const String& Value) {
    std::vector<String> F = SplitSlash(Value);
    F.resize(std::max<std::size_t>(F.size(), 11));
    auto Num = [&](int I) { return StrToIntDef(F[std::size_t(I)], 0); };
    FText = UnescapeSlashes(F[0]);
    FFont->SetCharset(TFontCharset(Num(1)));
    FFont->SetColor(TColor(Num(2)));
    FFont->SetHeight(Num(3));
    FFont->SetName(UnescapeSlashes(F[4]));
    FFont->SetPitch(TFontPitch(std::clamp(Num(5), 0, 2)));
    if (Num(6) > 0) FFont->SetPixelsPerInch(Num(6));
    FFont->SetSize(Num(7));
    FFont->SetStyle(TFontStyles::FromInt(std::uint32_t(Num(8)) & 15));
    FLineNumber = Num(9);
    FAlignment = TAlignment(std::clamp(Num(10), 0, 2));
}

// ---- Binary records --------------------------------------------------------------------------

namespace {

// A font's attributes as the records carry them: character set, colour, height, name, pitch,
// size, style.
struct TFontRecord {
    TFontCharset Charset = DEFAULT_CHARSET;
    TColor Color = clBlack;
    int Height = 0;
    String Name;
    TFontPitch Pitch = fpDefault;
    int Size = 0;
    TFontStyles Style;

    // The record carries no pixels per inch, unlike AsString, so loading keeps the font's current
    // value.
    static TFontRecord Of(const TFont& F) {
        return {F.Charset(), F.Color(), F.Height(), F.Name(), F.Pitch(), F.Size(), F.Style()};
    }
    // The layout is a charset byte, int32 colour, int32 height, ANSI name, pitch byte, int32 size
    // and style byte. MinItemRecordSize counts these with an empty name.
    void Save(TStream& S) const {
        WriteByteValue(S, Charset);
        WriteInt32(S, Color);
        WriteInt32(S, Height);
        WriteAnsiText(S, Name);
        WriteByteValue(S, Byte(Pitch));
        WriteInt32(S, Size);
        WriteByteValue(S, Byte(Style.ToInt()));
    }
    void Load(TStream& S) {
        // Fills only this record. Callers apply it to a font after the whole stream has passed, so
        // a throw here leaves every font as it was.
        Charset = ReadByteValue(S);
        Color = ReadInt32(S);
        Height = ReadInt32(S);
        Name = ReadAnsiText(S);
        const Byte P = ReadByteValue(S);
        Size = ReadInt32(S);
        const Byte St = ReadByteValue(S);
        // Sizes no font has, and ordinals and bits no type has, mean the record is damaged.
        if (P > Byte(fpFixed) || St > 15 || std::abs(Height) > 32767 || std::abs(Size) > 32767)
            throw EReadError(u"Invalid font in the page header or footer stream");
        Pitch = TFontPitch(P);
        Style = TFontStyles::FromInt(St);
    }
    // In the records' order: the size set last wins over the height.
    void ApplyTo(TFont& F) const {
        F.SetCharset(Charset);
        F.SetColor(Color);
        F.SetHeight(Height);
        F.SetName(Name);
        F.SetPitch(Pitch);
        F.SetSize(Size);
        F.SetStyle(Style);
    }
};

// The smallest item record: empty text and font name.
constexpr Int64 MinItemRecordSize = 4 + 4 + 1 + 4 + 4 + 4 + 1 + 4 + 1 + 1;

// Holds one item exactly as read, so LoadFromStream can check all items before touching the block.
struct TItemRecord {
    String Text;
    int LineNumber = 1;
    TFontRecord Font;
    TAlignment Alignment = taLeftJustify;

    // Reads in the order THeaderFooterItem::SaveToStream writes: Unicode text, int32 line number,
    // font record, alignment byte. An alignment above taCenter is rejected.
    void Load(TStream& S) {
        Text = ReadUnicodeText(S);
        LineNumber = ReadInt32(S);
        Font.Load(S);
        const Byte A = ReadByteValue(S);
        if (A > Byte(taCenter)) throw EReadError(u"Invalid alignment in the page header or footer stream");
        Alignment = TAlignment(A);
    }
};

} // namespace

void THeaderFooterItem::SaveToStream(TStream* AStream) const {
    TStream& S = *AStream;
    WriteUnicodeText(S, FText);
    WriteInt32(S, FLineNumber);
    TFontRecord::Of(*FFont).Save(S);
    WriteByteValue(S, Byte(FAlignment));
}

// Loads into a temporary record first, so a damaged record throws before the item changes.
void THeaderFooterItem::LoadFromStream(TStream* AStream) {
    TItemRecord R;
    R.Load(*AStream);
    FText = R.Text;
    FLineNumber = R.LineNumber;
    R.Font.ApplyTo(*FFont);
    FAlignment = R.Alignment;
}

// ---- Header and footer blocks ------------------------------------------------------------------

THeaderFooter::THeaderFooter()
    : FDefaultFont(std::make_unique<TFont>()), FOldFont(std::make_unique<TFont>()),
      FOldPen(std::make_unique<TPen>()), FOldBrush(std::make_unique<TBrush>()) {
    // Items added without a font copy this one, and so start as black Arial at size 10.
    FDefaultFont->SetName(u"Arial");
    FDefaultFont->SetSize(10);
    FDefaultFont->SetColor(clBlack);
}

THeaderFooter::~THeaderFooter() = default;

void THeaderFooter::Published(TPublisher<THeaderFooter>& P) {
    using H = THeaderFooter;
    P.Property(u"FrameTypes", &H::FrameTypes, &H::SetFrameTypes).Default(TFrameTypes{ftLine});
    P.Property(u"ShadedColor", &H::ShadedColor, &H::SetShadedColor).As(ColorTypeInfo()).Default(clSilver);
    P.Property(u"LineColor", &H::LineColor, &H::SetLineColor).As(ColorTypeInfo()).Default(clBlack);
    P.Property(u"DefaultFont", &H::DefaultFont, &H::SetDefaultFont);
    P.Property(u"RomanNumbers", &H::RomanNumbers, &H::SetRomanNumbers).Default(false);
    P.Property(u"MirrorPosition", &H::MirrorPosition, &H::SetMirrorPosition).Default(false);
}

// The default font starts black, not in the window-text colour a font's definition leaves out:
// that colour is written here, so that it comes back.
void THeaderFooter::DefineProperties(TFiler* Filer) {
    // The last argument decides whether the extra property is written. It is written only when the
    // default font's colour is clWindowText.
    TPersistent::DefineProperties(Filer);
    Filer->DefineProperty(
        u"DefaultFont.Color", nullptr, [](TWriter* Writer) { Writer->WriteInteger(clWindowText); },
        FDefaultFont->Color() == clWindowText);
}

// Items are cleared and then re-added through Add. The copies therefore get indexes from 0 and new
// orders from this block's counter, while keeping the source's order. Line numbers, text, fonts
// and alignment carry over.
void THeaderFooter::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<THeaderFooter*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    Clear();
    FType = S->FType;
    FFrameTypes = S->FFrameTypes;
    FShadedColor = S->FShadedColor;
    FLineColor = S->FLineColor;
    for (const auto& Item : S->FItems)
        Add(Item->FText, Item->FFont.get(), Item->FLineNumber, Item->FAlignment);
    FDefaultFont->Assign(S->FDefaultFont.get());
    FRomanNumbers = S->FRomanNumbers;
    FMirrorPosition = S->FMirrorPosition;
}

// A null Font means the block's default font. FIndex is the position at the time of adding and is
// what Delete looks for. FOrder comes from a counter that only grows, which keeps insertion order
// for SortItems.
int THeaderFooter::Add(const String& Text, TFont* Font, int LineNumber, TAlignment Alignment) {
    auto Item = std::make_unique<THeaderFooterItem>();
    Item->FFont->Assign(Font ? Font : FDefaultFont.get());
    Item->FAlignment = Alignment;
    Item->FLineNumber = LineNumber;
    Item->FText = Text;
    Item->FIndex = int(FItems.size());
    Item->FOrder = FNextOrder++;
    FItems.push_back(std::move(Item));
    return FItems.back()->FIndex;
}

// Looks up the item by FIndex, not by position, and removes only the first match. An unknown index
// does nothing.
void THeaderFooter::Delete(int Index) {
    auto It = std::find_if(FItems.begin(), FItems.end(), [&](const auto& I) { return I->FIndex == Index; });
    if (It != FItems.end()) FItems.erase(It);
}

void THeaderFooter::Clear() {
    FItems.clear();
}

// Renumbers lines as 1, 2, 3 in the current item order, with each run of equal old numbers
// becoming one line. Old numbers 1,1,5,5,2 become 1,1,2,2,3. SortItems runs first in InitPrint, so
// equal numbers are adjacent. The line table is reset to zeros, one entry per line.
void THeaderFooter::FixLines() {
    int Current = 0, LastOld = 0;
    bool First = true;
    for (auto& Item : FItems) {
        const int Old = Item->FLineNumber;
        if (First || Old != LastOld) ++Current;
        First = false;
        LastOld = Old;
        Item->FLineNumber = Current;
    }
    FLineCount = Current;
    FLineInfo.assign(std::size_t(FLineCount), TLineInfo{});
}

// Orders items by line number and, within a line, by insertion order, so items on one line keep
// the order they were added in.
void THeaderFooter::SortItems() {
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto& A, const auto& B) {
        return A->FLineNumber != B->FLineNumber ? A->FLineNumber < B->FLineNumber : A->FOrder < B->FOrder;
    });
}

// The point size is read before the resolution changes and set again after, so each item keeps its
// size in points.
void THeaderFooter::SetPixPrInch(int Value) {
    for (auto& Item : FItems) {
        const int Size = Item->FFont->Size();
        Item->FFont->SetPixelsPerInch(Value);
        Item->FFont->SetSize(Size);
    }
}

// Paired with RestoreFontPenBrush in InitPrint and Print, so the canvas ends each call with the
// font, pen and brush it came with.
void THeaderFooter::SaveFontPenBrush(TCanvas* ACanvas) {
    FOldFont->Assign(ACanvas->Font());
    FOldPen->Assign(ACanvas->Pen());
    FOldBrush->Assign(ACanvas->Brush());
}

void THeaderFooter::RestoreFontPenBrush(TCanvas* ACanvas) {
    ACanvas->Font()->Assign(FOldFont.get());
    ACanvas->Pen()->Assign(FOldPen.get());
    ACanvas->Brush()->Assign(FOldBrush.get());
}

// Must run before Print. It also reads the margins' pixel fields, so InitPage must already have
// filled them. The date and time are taken once here, so every page shows the same ones.
void THeaderFooter::InitPrint(TCanvas* ACanvas, int NumPages, const String& Title,
                              TCodeEditPrintMargins* Margins) {
    SaveFontPenBrush(ACanvas);
    FDate = DateToStr(Now());
    FTime = TimeToStr(Now());
    FNumPages = NumPages;
    FMargins = Margins;
    FTitle = Title;
    SortItems();
    FixLines();
    if (FItems.empty()) {
        FFrameHeight = -1;
    } else {
        FFrameHeight = 0;
        int LineStart = 0, CurrentLine = 1;
        for (auto& Item : FItems) {
            if (Item->FLineNumber != CurrentLine) {
                CurrentLine = Item->FLineNumber;
                LineStart = FFrameHeight;
            }
            ACanvas->Font()->Assign(Item->FFont.get());
            TTextMetric M;
            ACanvas->GetTextMetrics(M);
            const int H = ACanvas->TextHeight(u"W");
            TLineInfo& L = FLineInfo[std::size_t(CurrentLine - 1)];
            L.LineHeight = std::max(L.LineHeight, H);
            // The line's largest ascent (height minus descent), which Print uses as the shared
            // baseline.
            L.MaxBaseDist = std::max(L.MaxBaseDist, M.tmHeight - M.tmDescent);
            FFrameHeight = std::max(FFrameHeight, LineStart + H);
        }
        FFrameHeight += 2 * FMargins->PHFInternalMargin;
    }
    RestoreFontPenBrush(ACanvas);
}

// With no frame types this draws nothing. A shaded frame without a box gets a clear pen, so it is
// filled but not outlined.
void THeaderFooter::DrawFrame(TCanvas* ACanvas) {
    if (FFrameTypes.Empty()) return;
    TCodeEditPrintMargins& M = *FMargins;
    ACanvas->Pen()->SetColor(FLineColor);
    ACanvas->Brush()->SetColor(FShadedColor);
    ACanvas->Brush()->SetStyle(FFrameTypes.Contains(ftShaded) ? bsSolid : bsClear);
    ACanvas->Pen()->SetStyle(FFrameTypes.Contains(ftBox) ? psSolid : psClear);
    if (FFrameTypes.Contains(ftBox) || FFrameTypes.Contains(ftShaded)) {
        // The header frame grows upward from the header line and the footer frame grows downward
        // from the footer line. Both are FFrameHeight tall and span PLeft to PRight.
        if (FType == hftHeader)
            ACanvas->Rectangle(M.PLeft, M.PHeader - FFrameHeight, M.PRight, M.PHeader);
        else
            ACanvas->Rectangle(M.PLeft, M.PFooter, M.PRight, M.PFooter + FFrameHeight);
    }
    if (FFrameTypes.Contains(ftLine)) {
        ACanvas->Pen()->SetStyle(psSolid);
        const int Y = FType == hftHeader ? M.PHeader : M.PFooter;
        ACanvas->MoveTo(M.PLeft, Y);
        ACanvas->LineTo(M.PRight, Y);
    }
}

void THeaderFooter::Print(TCanvas* ACanvas, int PageNum) {
    // A block with no items has FFrameHeight -1 from InitPrint and prints nothing.
    if (FFrameHeight <= 0) return;
    TCodeEditPrintMargins& M = *FMargins;
    SaveFontPenBrush(ACanvas);
    DrawFrame(ACanvas);
    ACanvas->Brush()->SetStyle(bsClear);
    // The first line starts at the frame's top plus the internal margin.
    int Y = (FType == hftHeader ? M.PHeader - FFrameHeight : M.PFooter) + M.PHFInternalMargin;
    int CurrentLine = 1;
    for (auto& Item : FItems) {
        ACanvas->Font()->Assign(Item->FFont.get());
        if (Item->FLineNumber != CurrentLine) {
            // Moving to a new line adds the height of the line just finished.
            Y += FLineInfo[std::size_t(CurrentLine - 1)].LineHeight;
            CurrentLine = Item->FLineNumber;
        }
        const String Text = Item->GetText(FNumPages, PageNum, FRomanNumbers, FTitle, FTime, FDate);
        TAlignment Align = Item->FAlignment;
        // On even pages with mirrored positions, left and right alignment swap and centred items
        // stay put.
        if (FMirrorPosition && PageNum % 2 == 0) {
            if (Align == taLeftJustify)
                Align = taRightJustify;
            else if (Align == taRightJustify)
                Align = taLeftJustify;
        }
        const int W = ACanvas->TextWidth(Text);
        // Left text starts at the left indent, right text ends at the right indent, and centred
        // text is placed midway. Indents of 100 and 900 with a width of 200 put a centred item at
        // 400.
        const int X = Align == taLeftJustify    ? M.PLeftHFTextIndent
                      : Align == taRightJustify ? M.PRightHFTextIndent - W
                                                : (M.PLeftHFTextIndent + M.PRightHFTextIndent - W) / 2;
        // The canvas places text by its cell's top: the baseline goes to the line's common one.
        TTextMetric Metric;
        ACanvas->GetTextMetrics(Metric);
        // With a line baseline of 40 and this font's ascent of 30, the text's top is drawn 10
        // pixels below Y.
        const int Ascent = Metric.tmHeight - Metric.tmDescent;
        ACanvas->TextOut(X, Y + FLineInfo[std::size_t(CurrentLine - 1)].MaxBaseDist - Ascent, Text);
    }
    RestoreFontPenBrush(ACanvas);
}

// Calls FixLines first, which renumbers the items' lines in place. Each item's own slash-separated
// string is escaped before the items are joined with slashes.
String THeaderFooter::AsString() {
    FixLines();
    String Result;
    for (std::size_t I = 0; I < FItems.size(); ++I) {
        if (I > 0) Result += u"/";
        Result += EscapeSlashes(FItems[I]->AsString());
    }
    return Result;
}

// An empty string leaves no items. Each field makes an item through Add with the default font,
// then overwrites it from the field.
void THeaderFooter::SetAsString(const String& Value) {
    Clear();
    if (Value.empty()) return;
    for (const String& Field : SplitSlash(Value)) {
        Add(String(), nullptr, 1, taLeftJustify);
        FItems.back()->SetAsString(UnescapeSlashes(Field));
    }
}

// The layout is a frame-bits byte, int32 shaded colour, int32 line colour, Roman byte, mirror
// byte, default-font record, int32 item count, then the items.
void THeaderFooter::SaveToStream(TStream* AStream) const {
    TStream& S = *AStream;
    WriteByteValue(S, Byte(FFrameTypes.ToInt()));
    WriteInt32(S, FShadedColor);
    WriteInt32(S, FLineColor);
    WriteByteValue(S, FRomanNumbers ? 1 : 0);
    WriteByteValue(S, FMirrorPosition ? 1 : 0);
    TFontRecord::Of(*FDefaultFont).Save(S);
    WriteInt32(S, std::int32_t(FItems.size()));
    for (const auto& Item : FItems)
        Item->SaveToStream(AStream);
}

void THeaderFooter::LoadFromStream(TStream* AStream) {
    // Everything is read and checked before the block changes.
    TStream& S = *AStream;
    const Byte Frames = ReadByteValue(S);
    // Only the three low bits hold frame types, so a byte above 7 means damage.
    if (Frames > 7) throw EReadError(u"Invalid frame types in the page header or footer stream");
    const TColor Shaded = ReadInt32(S);
    const TColor Line = ReadInt32(S);
    const bool Roman = ReadFlag(S, u"Roman numbers");
    const bool Mirror = ReadFlag(S, u"mirror position");
    TFontRecord Default;
    Default.Load(S);
    const std::int32_t Count = ReadInt32(S);
    // Every item record takes at least MinItemRecordSize, which is 28 bytes, so the count cannot
    // need more than the bytes left. With 100 bytes left, 3 items (84 bytes) pass and 4 (112
    // bytes) throw. The Int64 product keeps large counts from overflowing, and the check runs
    // before the vector is allocated.
    if (Count < 0 || Int64(Count) * MinItemRecordSize > S.Size() - S.Position())
        throw EReadError(Format(u"Invalid item count %d in the page header or footer stream", {Count}));
    std::vector<TItemRecord> Items(static_cast<std::size_t>(Count));
    for (TItemRecord& R : Items)
        R.Load(S);

    FFrameTypes = TFrameTypes::FromInt(Frames);
    FShadedColor = Shaded;
    FLineColor = Line;
    FRomanNumbers = Roman;
    FMirrorPosition = Mirror;
    Default.ApplyTo(*FDefaultFont);
    for (const TItemRecord& R : Items) {
        // Add gives each loaded item a fresh index and order. Its fields are then overwritten from
        // the record.
        Add(String(), nullptr, 1, taLeftJustify);
        THeaderFooterItem& Item = *FItems.back();
        Item.FText = R.Text;
        Item.FLineNumber = R.LineNumber;
        R.Font.ApplyTo(*Item.FFont);
        Item.FAlignment = R.Alignment;
    }
}
