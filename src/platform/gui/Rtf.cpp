// The rich text reader and writer.
#include "platform/gui/Rtf.h"

#include "platform/base/Encoding.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

// ---- The model ------------------------------------------------------------------------------------

String TRtfParagraph::Text() const {
    // Joins the runs' text in order; a paragraph holds no break character of its own, so the
    // result has none.
    String S;
    for (const TRtfRun& R : Runs)
        S += R.Text;
    return S;
}

int TRtfParagraph::Length() const {
    // Counts the String units of all runs; an embedded object stands as one RtfObjectChar, so it
    // counts one.
    int N = 0;
    for (const TRtfRun& R : Runs)
        N += static_cast<int>(R.Text.size());
    return N;
}

void TRtfParagraph::Append(const String& Text, const TRtfCharFormat& Format) {
    // Empty text changes nothing, not even EndFormat, so Append never makes an empty run.
    if (Text.empty()) return;
    // Text in the format of the last run joins it: appending "ab" and then "c" in one format gives
    // the single run "abc".
    if (!Runs.empty() && Runs.back().Format == Format)
        Runs.back().Text += Text;
    else
        Runs.push_back({Text, Format});
    EndFormat = Format;
}

void TRtfParagraph::Normalize() {
    // Rebuilds the run list, dropping empty runs and merging neighbours of equal format: bold "a",
    // plain "", bold "b" become one bold run "ab".
    std::vector<TRtfRun> Out;
    for (TRtfRun& R : Runs) {
        if (R.Text.empty()) continue;
        if (!Out.empty() && Out.back().Format == R.Format)
            Out.back().Text += R.Text;
        else
            Out.push_back(std::move(R));
    }
    Runs = std::move(Out);
    // With no runs left, EndFormat keeps its earlier value.
    if (!Runs.empty()) EndFormat = Runs.back().Format;
}

String TRtfDocument::Text() const {
    String S;
    for (std::size_t I = 0; I < Paragraphs.size(); ++I) {
        // CR LF goes only between paragraphs: "a" and "b" give "a\r\nb", and a single empty
        // paragraph gives "".
        if (I > 0) S += u"\r\n";
        S += Paragraphs[I].Text();
    }
    return S;
}

TRtfDocument PlainToDocument(const String& Text, const TRtfCharFormat& Default) {
    TRtfDocument Doc;
    // The first paragraph, and each one a break starts, ends in Default, so text typed into an
    // empty one takes that format.
    Doc.Paragraphs.front().EndFormat = Default;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const Char C = Text[I];
        if (C == u'\r' || C == u'\n') {
            // CR LF, a lone CR and a lone LF each end one paragraph: "a\r\n\rb" gives "a", "" and
            // "b", and a trailing break leaves an empty last paragraph.
            if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
            TRtfParagraph P;
            P.EndFormat = Default;
            Doc.Paragraphs.push_back(P);
        } else {
            // Characters are added one at a time, but Append merges them into one run because they
            // all share Default.
            Doc.Paragraphs.back().Append(String(1, C), Default);
        }
    }
    return Doc;
}

namespace {

String Roman(int N) {
    static const std::pair<int, const char16_t*> Parts[] = {
        {1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"}, {50, u"l"},
        {40, u"xl"},  {10, u"x"},   {9, u"ix"},  {5, u"v"},    {4, u"iv"},  {1, u"i"}};
    String S;
    // Greedy conversion: each value is taken as often as it still fits, and the two-letter pairs
    // give the subtractive forms. 1994 gives m, cm, xc, iv, which makes "mcmxciv"; zero or a
    // negative number gives "".
    for (const auto& [V, T] : Parts)
        for (; N >= V; N -= V)
            S += T;
    return S;
}

String Letters(int N) {
    // 1 a, 26 z, 27 aa, ...
    String S;
    // Base 26 with no zero digit, built from the last letter. 28 gives (27 % 26) = "b", then N =
    // 27 / 26 = 1 gives "a", so the result is "ab"; 0 or less gives "".
    for (; N > 0; N = (N - 1) / 26)
        S.insert(S.begin(), static_cast<Char>(u'a' + (N - 1) % 26));
    return S;
}

} // namespace

String NumberingLabel(const TRtfParaFormat& Format, int N) {
    String S;
    switch (Format.Numbering) {
    case rnNone:
        return S;
    // A bullet returns here, so the punctuation style below never decorates it.
    case rnBullet:
        return u"\u2022";
    case rnArabic:
    case rnSequence:
        S = IntToStr(N);
        break;
    case rnLowerLetter:
        S = Letters(N);
        break;
    case rnUpperLetter:
        S = UpperCase(Letters(N));
        break;
    case rnLowerRoman:
        S = Roman(N);
        break;
    case rnUpperRoman:
        S = UpperCase(Roman(N));
        break;
    }
    // Only these bits of the style choose the punctuation: upper Roman 4 with rnsPeriod gives
    // "IV.", and lower letters 2 with rnsParentheses give "(b)".
    switch (Format.NumberingStyle & 0x300) {
    case rnsParenthesis:
        return S + u")";
    case rnsParentheses:
        return u"(" + S + u")";
    case rnsPeriod:
        return S + u".";
    default:
        return S;
    }
}

// ---- Reading --------------------------------------------------------------------------------------

namespace {

// What the text of a group goes to.
enum TDest {
    dText,
    // Everything in the group is ignored until it closes; groups opened inside it copy this
    // destination.
    dSkip,
    dFontTable,
    dColorTable,
    // Inside a \pn definition; its control words set the numbering of the owning paragraph format.
    dBulletText,
    // The \pntxtb and \pntxta text, which only picks the punctuation around the number.
    dNumberBefore,
    dNumberAfter,
    dObject,
    dObjClass,
    dObjData,
    dObjResult,
    dPict
};

// The kinds of picture data a picture group may hold; the others are passed over.
enum TPictKind { pkNone, pkPng, pkJpeg, pkDib };

// A device-independent bitmap (header, colour table, pixels) as PNG; "" when it is none.
// Whether the pixels after a bitmap's header and colours can make the picture its header says it
// is: a header may claim millions of pixels over a few bytes, and a picture of that size would
// be made (and filled) before the missing rows were noticed. Plain rows need all their bytes; a
// run-length row may skip (a delta of at most 255 columns and rows per four bytes), so its
// pixels are bounded by the bytes there are, not by the rows alone.
bool DibDataHoldsItsSize(const AnsiString& Dib, std::uint32_t HeaderSize, std::uint32_t PixelsAt) {
    // Little-endian field readers; the offsets asked for lie within the header, whose size
    // PngOfDib has checked against Dib's length.
    auto U16 = [&](std::size_t At) {
        return std::uint32_t(static_cast<unsigned char>(Dib[At]) | static_cast<unsigned char>(Dib[At + 1])
                                                                       << 8);
    };
    auto I32 = [&](std::size_t At) { return static_cast<std::int32_t>(U16(At) | U16(At + 2) << 16); };
    long long Width, Height, Bits, Compression = 0;
    // Headers under 40 bytes have 16-bit width, height and bit count and no compression field, so
    // Compression stays 0. A negative height counts by its size.
    if (HeaderSize < 40) {
        Width = U16(4);
        Height = U16(6);
        Bits = U16(10);
    } else {
        Width = std::llabs(I32(4));
        Height = std::llabs(I32(8));
        Bits = U16(14);
        Compression = I32(16);
    }
    // The bytes from the pixel offset to the end; an offset past the end leaves none.
    const long long Held = PixelsAt <= Dib.size() ? static_cast<long long>(Dib.size() - PixelsAt) : 0;
    if (Width == 0 || Height == 0 || Bits == 0 || Bits > 32) return false;
    switch (Compression) {
    case 0: // plain rows
    case 3: // plain rows with colour masks
        // Rows are padded to 32 bits. Ten pixels of 24 bits need (240 + 31) / 32 = 8 words, which
        // is 32 bytes, so five rows need 160 bytes.
        return ((Width * Bits + 31) / 32) * 4 * Height <= Held;
    case 1: // run lengths of bytes
    case 2: // run lengths of nibbles
        // With 100 bytes held, the limit is 104 * 16256 = 1,690,624 pixels.
        return Width * Height <= (Held + 4) * (255 * 255 / 4);
    default:
        return false;
    }
}

AnsiString PngOfDib(const AnsiString& Dib) {
    if (Dib.size() < 16) return {};
    auto U32 = [&](std::size_t At) {
        std::uint32_t V = 0;
        for (int I = 3; I >= 0; --I)
            V = (V << 8) | static_cast<unsigned char>(Dib[At + std::size_t(I)]);
        return V;
    };
    const std::uint32_t HeaderSize = U32(0);
    // The header size must be at least 12 bytes and must fit in the data.
    if (HeaderSize < 12 || HeaderSize > Dib.size()) return {};
    std::uint32_t Colors = 0;
    // Only headers of 40 bytes or more carry a colour count and a compression field; for smaller
    // ones no colour table is counted.
    if (HeaderSize >= 40 && Dib.size() >= 40) {
        const unsigned Bits =
            static_cast<unsigned char>(Dib[14]) | (static_cast<unsigned char>(Dib[15]) << 8);
        Colors = U32(32);
        // A count of 0 means the full table when there are 8 bits or fewer: 8 bits give 256
        // entries, 4 bits give 16.
        if (Colors == 0 && Bits <= 8) Colors = 1u << Bits;
        if (Colors > 256) return {};
        // Compression 3 with a 40-byte header is followed by three 4-byte masks, which the offset
        // must pass as if they were colours.
        if (U32(16) == 3 && HeaderSize == 40) Colors += 3; // the three colour masks
    }
    // The pixel offset a BMP file header names: 14 bytes of file header, then the header, then 4
    // bytes per colour. An 8-bit bitmap with 256 colours gives 14 + 40 + 1024 = 1078. The check
    // below gets the offset less those 14 bytes.
    const std::uint32_t Offset = 14 + HeaderSize + 4 * Colors;
    if (!DibDataHoldsItsSize(Dib, HeaderSize, Offset - 14)) return {};
    const std::uint32_t FileSize = static_cast<std::uint32_t>(14 + Dib.size());
    // Puts a file header before the data: "BM", the file size, four zero bytes and the pixel
    // offset, each 32-bit value little-endian.
    TBytes Bmp{'B', 'M'};
    for (std::uint32_t V : {FileSize, 0u, Offset})
        for (int I = 0; I < 4; ++I)
            Bmp.push_back(static_cast<Byte>((V >> (8 * I)) & 0xFF));
    Bmp.insert(Bmp.end(), Dib.begin(), Dib.end());
    // An exception while the image is loaded or saved, or an empty image, gives "", which
    // EndPicture takes as no picture.
    try {
        TBytesStream In(Bmp);
        TPngImage Png;
        Png.LoadFromStream(&In);
        if (Png.Empty()) return {};
        TBytesStream Out;
        Png.SaveToStream(&Out);
        const TBytes& B = Out.Bytes();
        return AnsiString(B.begin(), B.end());
    } catch (const Exception&) {
        return {};
    }
}

// The state a group inherits: '{' pushes a copy of the enclosing state and '}' pops it, so any
// attribute set inside a group ends with that group.
struct TGroupState {
    TRtfCharFormat Char;
    TRtfParaFormat Para;
    TDest Dest = dText;
    int SkipAfterUnicode = 1; // \ucN
    int FontNumber = -1;      // the font being defined in the font table
    int Font = -1;            // the text's font (\f), -1 the document's default font (\deff)
    // The raw \sl value is kept because \slmult may come before or after it; ApplySpacing
    // recomputes the rule from both.
    int RawSpacing = 0;       // \sl, and whether \slmult made it a multiple of single lines
    bool SpacingMultiple = false;
};

// Reads in a single pass. Braces push and pop group states, and control words go through
// ControlSymbol to Word. Text goes through Byte8 or Emit to EmitChar, which routes it by the
// group's destination. Text gathers in Pending until the format changes, a group closes or the
// paragraph ends, and then joins Current.
class TRtfReader {
public:
    TRtfReader(const AnsiString& ABytes, const TRtfCharFormat& ADefault) : B(ABytes), Default(ADefault) {}

    TRtfDocument Read() {
        std::size_t Start = 0;
        while (Start < B.size() &&
               (B[Start] == ' ' || B[Start] == '\r' || B[Start] == '\n' || B[Start] == '\t'))
            ++Start;
        // The same test as LooksLikeRtf: blanks and line breaks may come before "{\rtf".
        if (B.compare(Start, 5, "{\\rtf") != 0) throw ERtfError(u"The stream holds no rich text");
        P = Start;
        Doc.Paragraphs.clear();
        Current.EndFormat = Default;
        // The document group's state is pushed here, starting in Default, so the first '{' pushes
        // nothing; Opened tracks that.
        Stack.push_back(TGroupState{});
        Stack.back().Char = Default;
        bool Opened = false;
        while (P < B.size()) {
            const char C = B[P];
            if (C == '{') {
                ++P;
                // A read nested deeper than 4096 groups fails with ERtfError.
                if (Stack.size() > 4096) throw ERtfError(u"Rich text groups are nested too deep");
                if (Opened) Stack.push_back(Stack.back());
                Opened = true;
                // A \* counts only for the word right after it, so a new brace clears it.
                PendingStar = false;
            } else if (C == '}') {
                ++P;
                FlushText();
                // Closing the outermost group ends the read; bytes after it are never looked at.
                if (Stack.size() <= 1) break; // the document's own group is closed
                LeaveGroup();
            } else if (C == '\\') {
                ControlSymbol();
            } else if (C == '\r' || C == '\n') {
                // Bare line breaks only lay out the file; they are not text.
                ++P;
            } else {
                ++P;
                if (SkipCount > 0) {
                    --SkipCount;
                    continue;
                }
                Byte8(static_cast<unsigned char>(C));
            }
        }
        // The text of a group still open at the end is flushed as well.
        FlushText();
        // Text after the last \par is a paragraph of its own only when it holds something.
        if (!Current.Runs.empty()) EndParagraph();
        // Input with no text and no \par still gives one empty paragraph, in the outermost
        // character format and the last paragraph format seen.
        if (Doc.Paragraphs.empty()) {
            TRtfParagraph Empty;
            Empty.EndFormat = Stack.front().Char;
            Empty.Format = LastPara;
            Doc.Paragraphs.push_back(Empty);
        }
        return std::move(Doc);
    }

private:
    // The reader reads the caller's bytes in place; ReadRtf creates the reader and reads within
    // one call while those bytes exist.
    const AnsiString& B;
    TRtfCharFormat Default;
    std::size_t P = 0;
    std::vector<TGroupState> Stack;
    TRtfDocument Doc;
    TRtfParagraph Current;
    TRtfParaFormat LastPara;
    String Pending; // text not yet added to Current, in Pending's format
    TRtfCharFormat PendingFormat;
    std::map<int, String> Fonts;
    // The code page of the bytes of text (\'xx and bytes above 127): the font's character set
    // or code page, else the document's.
    std::map<int, int> FontCodePages;
    // Stays the document's code page until \ansicpg or a character set word names another.
    int DocCodePage = 1252;
    int DefaultFont = -1;
    int Lead = -1;              // the first byte of a character of two, waiting for its second
    std::vector<TColor> Colors; // index 0 is the automatic colour
    bool ColorStarted = false;
    int Red = 0, Green = 0, Blue = 0;
    String FontName;
    int SkipCount = 0; // characters still to pass over after a \u
    bool PendingStar = false;
    std::size_t PnOwner = 0; // the group whose paragraph a numbering definition describes
    // The paragraph's numbering was defined: a \pard that follows (which the grammar allows)
    // resets everything but it.
    bool PnInParagraph = false;
    // The embedded object being read: the depth of its group (0: none), its class and data.
    std::size_t ObjectDepth = 0;
    TRtfObject Object;
    AnsiString ObjectHex;
    // The picture being read: the depth of its group (0: none), its kind, sizes and data.
    std::size_t PictDepth = 0;
    TPictKind PictKind = pkNone;
    int PictW = 0, PictH = 0, PictGoalW = 0, PictGoalH = 0, PictScaleX = 100, PictScaleY = 100;
    AnsiString PictHex;

    // Index 0 (the automatic colour) and indexes past the table give None.
    TColor ColorOf(int Index, TColor None) const {
        return Index > 0 && Index < static_cast<int>(Colors.size()) ? Colors[static_cast<std::size_t>(Index)]
                                                                    : None;
    }

    static void ApplySpacing(TGroupState& G) {
        TRtfParaFormat& F = G.Para;
        const int N = G.RawSpacing;
        F.LineSpacing = 0;
        // Spacing of 0, or one line (240) as a multiple, is single; 360 and 480 as multiples are
        // 1.5 and double spacing.
        if (N == 0 || (G.SpacingMultiple && N == 240)) {
            F.LineSpacingRule = rlsSingle;
        } else if (G.SpacingMultiple && N == 360) {
            F.LineSpacingRule = rls15;
        } else if (G.SpacingMultiple && N == 480) {
            F.LineSpacingRule = rlsDouble;
        } else if (G.SpacingMultiple) {
            F.LineSpacingRule = rlsMultiple;
            // Other multiples keep N / 12. \sl300\slmult1 gives 300 * 20 / 240 = 25, which
            // WriteRtf writes back as 25 * 12 = 300. The value is never below 1.
            F.LineSpacing = std::max(1, std::abs(N) * 20 / 240);
        } else {
            // Without \slmult, a positive value is a minimum line height and a negative one an
            // exact height, in twips: \sl-300 gives rlsExactly with 300.
            F.LineSpacingRule = N > 0 ? rlsAtLeast : rlsExactly;
            F.LineSpacing = std::abs(N);
        }
    }

    TGroupState& S() { return Stack.back(); }

    void LeaveGroup() {
        // Each depth is the stack size recorded when its destination word came, so the group that
        // held \object or \pict ends it here, before the pop.
        if (ObjectDepth != 0 && Stack.size() == ObjectDepth) EndObject();
        if (PictDepth != 0 && Stack.size() == PictDepth) EndPicture();
        // A font defined in its own group within the font table ends when that group closes, even
        // without a ';'.
        if (S().Dest == dFontTable && S().FontNumber >= 0 && Stack.size() >= 2 &&
            Stack[Stack.size() - 2].Dest == dFontTable)
            EndFont();
        Stack.pop_back();
    }

    void EndFont() {
        String Name = FontName;
        while (!Name.empty() && (Name.back() == u';' || Name.back() == u' '))
            Name.pop_back();
        // A font with no number, or with a name that is empty after trimming, is not recorded.
        if (S().FontNumber >= 0 && !Name.empty()) Fonts[S().FontNumber] = Name;
        FontName.clear();
        S().FontNumber = -1;
    }

    // The object stands at one position, in the format in force around it.
    void EndObject() {
        ObjectDepth = 0;
        // Hex digits are decoded two at a time, and an odd last digit is dropped.
        for (std::size_t I = 0; I + 1 < ObjectHex.size(); I += 2)
            Object.Data += static_cast<char>(std::stoi(ObjectHex.substr(I, 2), nullptr, 16));
        ObjectHex.clear();
        while (!Object.Class.empty() && Object.Class.back() == u' ')
            Object.Class.pop_back();
        // Text before the object is flushed in its own format first. The object's single character
        // then becomes a run of its own, in the group's character format with the object attached.
        FlushText();
        PendingFormat = S().Char;
        PendingFormat.Object.Object = std::make_shared<const TRtfObject>(std::move(Object));
        Object = TRtfObject{};
        Pending = String(1, RtfObjectChar);
        FlushText();
    }

    // A picture of a kind that can be shown stands at one position as an object of the picture
    // class; other kinds are dropped.
    void EndPicture() {
        PictDepth = 0;
        AnsiString Data;
        for (std::size_t I = 0; I + 1 < PictHex.size(); I += 2)
            Data += static_cast<char>(std::stoi(PictHex.substr(I, 2), nullptr, 16));
        PictHex.clear();
        // A DIB is converted to PNG; when PngOfDib refuses it, the data is empty and no picture is
        // made.
        if (PictKind == pkDib) Data = PngOfDib(Data);
        if (PictKind == pkNone || Data.empty()) return;
        TRtfObject Picture;
        Picture.Class = RtfPictureClass;
        Picture.Data = std::move(Data);
        // The size shown: the goal in twips, else the pixels at 96 dots per inch, scaled. Worked
        // out in 64 bits: a header's size may be anything up to 2^32 - 1 pixels.
        long long PixelsW = PictW, PixelsH = PictH;
        // Without \picw, a PNG's pixel size is read from its header: big-endian 32-bit width and
        // height at bytes 16 and 20.
        if (Picture.Data.size() >= 24 && Picture.Data.compare(0, 4, "\x89PNG") == 0 && PictW <= 0) {
            auto Be = [&](std::size_t At) {
                long long V = 0;
                for (std::size_t I = 0; I < 4; ++I)
                    V = (V << 8) | static_cast<unsigned char>(Picture.Data[At + I]);
                return V;
            };
            PixelsW = Be(16);
            PixelsH = Be(20);
        }
        // A pixel is 15 twips at 96 dots per inch (1440 / 96). 200 pixels with no goal and
        // \picscalex50 give 200 * 15 = 3000, then 3000 * 50 / 100 = 1500 twips. Both sizes are
        // capped at 31680.
        const long long W = PictGoalW > 0 ? PictGoalW : std::max(0LL, PixelsW) * 15;
        const long long H = PictGoalH > 0 ? PictGoalH : std::max(0LL, PixelsH) * 15;
        Picture.Width = static_cast<int>(std::min<long long>(31680, W * std::max(1, PictScaleX) / 100));
        Picture.Height = static_cast<int>(std::min<long long>(31680, H * std::max(1, PictScaleY) / 100));
        FlushText();
        PendingFormat = S().Char;
        PendingFormat.Object.Object = std::make_shared<const TRtfObject>(std::move(Picture));
        Pending = String(1, RtfObjectChar);
        FlushText();
    }

    // The Windows code page of a font character set, 0 for the document's.
    static int CharsetCodePage(int Charset) {
        // Maps font character sets to code pages; a character set not in the table gives 0.
        static const std::map<int, int> Pages = {{0, 1252},   {77, 10000}, {128, 932},  {129, 949},
                                                 {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
                                                 {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
                                                 {204, 1251}, {222, 874},  {238, 1250}, {255, 437}};
        const auto It = Pages.find(Charset);
        return It == Pages.end() ? 0 : It->second;
    }

    int CodePage() const {
        const TGroupState& G = Stack.back();
        // Inside the font table the font being defined decides, so its name decodes in its own
        // code page. In text the group's \f decides, else \deff.
        const int Font = G.Dest == dFontTable ? G.FontNumber : G.Font >= 0 ? G.Font : DefaultFont;
        const auto It = FontCodePages.find(Font);
        // A font with no code page, or code page 0, falls back to the document's code page.
        return It != FontCodePages.end() && It->second > 0 ? It->second : DocCodePage;
    }

    // The characters of Count bytes in the text's code page; False when they make none.
    bool Decode(const Byte* Bytes, std::size_t Count) {
        const TEncoding* E = TEncoding::CodePage(CodePage());
        if (!E) E = TEncoding::ANSI(); // a code page the system does not know
        String D;
        try {
            D = E->GetString(Bytes, Count);
        } catch (const EEncodingError&) {
            return false;
        }
        // A decoding failure and an empty result both return False; Byte8 then keeps the byte as
        // the first of a pair.
        if (D.empty()) return false;
        for (Char Ch : D)
            EmitChar(Ch);
        return true;
    }

    void Byte8(unsigned char C) {
        // A waiting first byte is tried together with this one. When the pair makes no character,
        // '?' marks the lost one and this byte is then read on its own.
        if (Lead >= 0) {
            const Byte Pair[2] = {static_cast<Byte>(Lead), C};
            Lead = -1;
            if (Decode(Pair, 2)) return;
            EmitChar(u'?');
        }
        if (C < 0x20 && C != '\t') return; // control characters are no text
        if (C < 0x80) return EmitChar(C);
        // A byte above 127 that decodes alone is emitted; one that does not waits for a second
        // byte.
        if (!Decode(&C, 1)) Lead = C;
    }

    // A first byte that nothing completed stands for a character the text lost.
    void EndLead() {
        if (Lead < 0) return;
        Lead = -1;
        EmitChar(u'?');
    }

    void Emit(Char Ch) {
        EndLead();
        EmitChar(Ch);
    }

    void EmitChar(Char Ch) {
        // Routes one character by the current group's destination; destinations not listed drop
        // it.
        switch (S().Dest) {
        case dText:
            if (Ch < 0x20 && Ch != u'\t' && Ch != u'\v') return; // breaks come from \par and \line only
            // A change of format flushes what is pending, so Pending always holds text in a single
            // format.
            if (!Pending.empty() && !(PendingFormat == S().Char)) FlushText();
            if (Pending.empty()) PendingFormat = S().Char;
            Pending += Ch;
            break;
        case dFontTable:
            if (Ch == u';') {
                EndFont();
            } else {
                FontName += Ch;
            }
            break;
        case dNumberBefore:
            // '(' before the number sets the parentheses style on the owning paragraph format.
            if (Ch == u'(' && PnOwner < Stack.size()) Stack[PnOwner].Para.NumberingStyle = rnsParentheses;
            break;
        case dNumberAfter:
            if (PnOwner < Stack.size()) {
                int& Style = Stack[PnOwner].Para.NumberingStyle;
                if (Ch == u'.') Style = rnsPeriod;
                // ')' after the number gives one closing parenthesis, unless a '(' before it has
                // already chosen both.
                if (Ch == u')' && Style != rnsParentheses) Style = rnsParenthesis;
            }
            break;
        case dObjClass:
            // The class name and the caption stop growing at 256 units.
            if (Object.Class.size() < 256) Object.Class += Ch;
            break;
        case dObjResult:
            if (Object.Caption.size() < 256 && Ch >= 0x20) Object.Caption += Ch;
            break;
        case dObjData:
            // Only hex digits count, so blanks and line breaks inside the data are passed over.
            if (Ch < 0x80 && std::isxdigit(static_cast<int>(Ch))) ObjectHex += static_cast<char>(Ch);
            break;
        case dPict:
            if (Ch < 0x80 && std::isxdigit(static_cast<int>(Ch))) PictHex += static_cast<char>(Ch);
            break;
        case dColorTable:
            if (Ch == u';') {
                // Each ';' ends one entry. An entry with no \red, \green or \blue is the automatic
                // colour, clDefault. Otherwise red goes in the low byte, then green, then blue.
                Colors.push_back(ColorStarted ? TColor(Red | (Green << 8) | (Blue << 16)) : clDefault);
                ColorStarted = false;
                Red = Green = Blue = 0;
            }
            break;
        default:
            break;
        }
    }

    void FlushText() {
        // A waiting first byte becomes '?' before the pending text joins the paragraph, so it
        // keeps its place in the text.
        EndLead();
        if (Pending.empty()) return;
        Current.Append(Pending, PendingFormat);
        Pending.clear();
    }

    void EndParagraph() {
        FlushText();
        // A paragraph takes the paragraph format in force when its \par comes, not the one in
        // force when it started.
        Current.Format = S().Para;
        LastPara = S().Para;
        // A paragraph with no text ends in the current character format, so an empty line keeps
        // its font.
        if (Current.Runs.empty()) Current.EndFormat = S().Char;
        Doc.Paragraphs.push_back(std::move(Current));
        PnInParagraph = false;
        Current = TRtfParagraph{};
        Current.EndFormat = S().Char;
    }

    void ControlSymbol() {
        ++P; // the backslash
        if (P >= B.size()) return;
        const char C = B[P];
        // A non-letter after the backslash is a control symbol of one character.
        if (!std::isalpha(static_cast<unsigned char>(C))) {
            ++P;
            switch (C) {
            case '\\':
            case '{':
            case '}':
                Text(static_cast<Char>(C));
                break;
            case '~':
                Text(0x00A0);
                break;
            case '_':
                Text(0x2011);
                break;
            case '*':
                PendingStar = true;
                break;
            case '\'': {
                int V = 0;
                // Reads at most two hex digits, and fewer when a non-digit follows.
                for (int I = 0; I < 2 && P < B.size() && std::isxdigit(static_cast<unsigned char>(B[P]));
                     ++I, ++P)
                    V = V * 16 + (std::isdigit(static_cast<unsigned char>(B[P]))
                                      ? B[P] - '0'
                                      : (std::tolower(B[P]) - 'a' + 10));
                if (SkipCount > 0) {
                    --SkipCount;
                    break;
                }
                Byte8(static_cast<unsigned char>(V));
                break;
            }
            // A backslash before a line break ends the paragraph, just as \par does.
            case '\r':
            case '\n':
                Word(u"par", false, 0);
                break;
            default:
                break; // \- (optional hyphen) and others show nothing
            }
            return;
        }
        std::size_t Start = P;
        while (P < B.size() && std::isalpha(static_cast<unsigned char>(B[P])))
            ++P;
        const std::string Name = B.substr(Start, P - Start);
        bool HasParam = false;
        long Param = 0;
        auto Digit = [&](std::size_t I) {
            return I < B.size() && std::isdigit(static_cast<unsigned char>(B[I]));
        };
        // A parameter is a run of digits with an optional leading minus: "\li-360" gives -360.
        if (Digit(P) || (P < B.size() && B[P] == '-' && Digit(P + 1))) {
            const std::size_t NumStart = P;
            if (B[P] == '-') ++P;
            // Only the first 11 characters are converted; any further digits are passed over
            // below.
            while (P < B.size() && std::isdigit(static_cast<unsigned char>(B[P])) && P - NumStart < 11)
                ++P;
            Param = std::strtol(B.substr(NumStart, P - NumStart).c_str(), nullptr, 10);
            HasParam = true;
            while (P < B.size() && std::isdigit(static_cast<unsigned char>(B[P])))
                ++P;
        }
        if (P < B.size() && B[P] == ' ') ++P; // the delimiting blank belongs to the word
        if (Name == "bin") {
            // Binary data: passed over unseen.
            P = std::min(B.size(), P + static_cast<std::size_t>(std::max(0L, Param)));
            return;
        }
        if (SkipCount > 0 && Name != "u") {
            --SkipCount;
            return;
        }
        Word(String(Name.begin(), Name.end()), HasParam, static_cast<int>(Param));
    }

    void Text(Char Ch) {
        // A symbol character also counts as one fallback character.
        if (SkipCount > 0) {
            --SkipCount;
            return;
        }
        Emit(Ch);
    }

    void Destination(TDest D) {
        // Text gathered so far joins the paragraph before the new destination takes over.
        FlushText();
        S().Dest = D;
    }

    void Word(const String& W, bool HasParam, int Param) {
        // A \* counts for this word only, whatever it is.
        const bool Star = PendingStar;
        PendingStar = false;
        TGroupState& G = S();
        // A toggle turns on when it has no parameter or a nonzero one: "\b" and "\b1" turn bold
        // on, "\b0" turns it off.
        const bool On = !HasParam || Param != 0;
        // Destinations.
        if (W == u"fonttbl") return Destination(dFontTable);
        if (W == u"colortbl") return Destination(dColorTable);
        if (W == u"pn") {
            // \pn stands in its own group, so the paragraph it describes belongs to the enclosing
            // group, one below the top of the stack.
            PnOwner = Stack.size() >= 2 ? Stack.size() - 2 : 0;
            PnInParagraph = true;
            // The definition describes the numbering whole: nothing of an earlier one stays.
            TRtfParaFormat& F = Stack[PnOwner].Para;
            const TRtfParaFormat Fresh;
            F.Numbering = Fresh.Numbering;
            F.NumberingStyle = Fresh.NumberingStyle;
            F.NumberingStart = Fresh.NumberingStart;
            return Destination(dBulletText);
        }
        if (G.Dest == dBulletText && W == u"pntxtb") return Destination(dNumberBefore);
        if (G.Dest == dBulletText && W == u"pntxta") return Destination(dNumberAfter);
        // Embedded objects: their class and data are kept, and the text of their result (what
        // readers without the object show) as its caption; the object is shown from its data.
        if (W == u"object") {
            // An object inside an object is skipped whole; only the outermost one is kept.
            if (ObjectDepth != 0) return Destination(dSkip); // an object inside an object
            // LeaveGroup ends the object when the group at this stack size closes.
            ObjectDepth = Stack.size();
            Object = TRtfObject{};
            ObjectHex.clear();
            return Destination(dObject);
        }
        if (G.Dest == dObject) {
            if (W == u"objclass") return Destination(dObjClass);
            if (W == u"objdata") return Destination(dObjData);
            if (W == u"objw" && HasParam) Object.Width = std::max(0, Param);
            if (W == u"objh" && HasParam) Object.Height = std::max(0, Param);
            if (W == u"result") return Destination(dObjResult);
            // Other words in the object group are ignored, but a starred unknown destination there
            // is skipped.
            if (W == u"objw" || W == u"objh" || !Star) return;
            return Destination(dSkip);
        }
        // Pictures: those that can be shown are kept; the group that offers a picture to newer
        // readers is read as text, the one with its older form for other readers is passed over.
        if (W == u"pict" && ObjectDepth == 0 && PictDepth == 0 && G.Dest == dText) {
            // Marks the group the same way objects are marked. A \pict inside an object or another
            // destination reaches the skip list below.
            PictDepth = Stack.size();
            PictKind = pkNone;
            PictW = PictH = PictGoalW = PictGoalH = 0;
            PictScaleX = PictScaleY = 100;
            PictHex.clear();
            return Destination(dPict);
        }
        if (G.Dest == dPict) {
            // The last kind word decides what EndPicture keeps; the kinds listed below, which
            // cannot be shown, set none.
            if (W == u"pngblip") PictKind = pkPng;
            if (W == u"jpegblip") PictKind = pkJpeg;
            if (W == u"dibitmap") PictKind = pkDib;
            if (W == u"wbitmap" || W == u"wmetafile" || W == u"emfblip" || W == u"macpict" ||
                W == u"pmmetafile")
                PictKind = pkNone;
            if (W == u"picw") PictW = Param;
            if (W == u"pich") PictH = Param;
            if (W == u"picwgoal") PictGoalW = std::max(0, Param);
            if (W == u"pichgoal") PictGoalH = std::max(0, Param);
            if (W == u"picscalex" && HasParam) PictScaleX = std::clamp(Param, 1, 1000);
            if (W == u"picscaley" && HasParam) PictScaleY = std::clamp(Param, 1, 1000);
            // A starred group inside the picture is passed over; other words there are ignored.
            if (Star) return Destination(dSkip);
            return;
        }
        if (W == u"shppict" && G.Dest == dText) return;
        // Groups whose content is not text of the document are passed over.
        if (W == u"stylesheet" || W == u"info" || W == u"pict" || W == u"header" || W == u"footer" ||
            W == u"headerl" || W == u"headerr" || W == u"headerf" || W == u"footerl" || W == u"footerr" ||
            W == u"footerf" || W == u"footnote" || W == u"object" || W == u"listtable" ||
            W == u"listoverridetable" || W == u"revtbl" || W == u"rsidtbl" || W == u"fldinst" ||
            W == u"pntext" || W == u"listtext" || W == u"themedata" || W == u"colorschememapping" ||
            W == u"latentstyles" || W == u"datastore" || W == u"nonshppict" || W == u"generator" ||
            W == u"xmlnstbl" || W == u"mmathPr" || W == u"filetbl" || W == u"private")
            return Destination(dSkip);
        if (Star && G.Dest != dSkip) return Destination(dSkip); // an unknown optional destination
        // An object's result takes characters only: Unicode ones come as \u, like the text's.
        if (G.Dest == dSkip || (G.Dest == dObjResult && W != u"u" && W != u"uc")) return;
        if (G.Dest == dFontTable) {
            // A \f starts the next font; a name not yet ended by ';' is first stored under the
            // previous number.
            if (W == u"f") {
                if (!FontName.empty() && G.FontNumber >= 0) EndFont();
                G.FontNumber = Param;
            }
            // \fcharset and \cpg both set the font's code page, and the later of the two wins.
            if (W == u"fcharset" && G.FontNumber >= 0) FontCodePages[G.FontNumber] = CharsetCodePage(Param);
            if (W == u"cpg" && G.FontNumber >= 0) FontCodePages[G.FontNumber] = std::max(0, Param);
            // A name's characters beyond ASCII come as \u, as the text's do.
            if (W != u"u" && W != u"uc") return;
        }
        if (G.Dest == dColorTable) {
            // Once any component has been named, the entry is a real colour, even if it is black.
            ColorStarted = ColorStarted || W == u"red" || W == u"green" || W == u"blue";
            if (W == u"red") Red = std::clamp(Param, 0, 255);
            if (W == u"green") Green = std::clamp(Param, 0, 255);
            if (W == u"blue") Blue = std::clamp(Param, 0, 255);
            return;
        }
        if (G.Dest == dBulletText) {
            // The numbering describes the paragraph of the group around the definition.
            TRtfParaFormat& F = Stack[std::min(PnOwner, Stack.size() - 1)].Para;
            static const std::map<String, TRtfNumbering> Kinds = {
                {u"pnlvlblt", rnBullet},     {u"pndec", rnArabic},      {u"pnlcltr", rnLowerLetter},
                {u"pnucltr", rnUpperLetter}, {u"pnlcrm", rnLowerRoman}, {u"pnucrm", rnUpperRoman}};
            // A bullet wins: once set, it is not replaced by a numbering kind, whatever order the
            // words come in.
            if (auto It = Kinds.find(W); It != Kinds.end()) {
                if (F.Numbering != rnBullet) F.Numbering = It->second;
                if (It->second == rnBullet) F.Numbering = rnBullet;
            } else if ((W == u"pnlvlbody" || W == u"pnlvlcont") && F.Numbering == rnNone) {
                F.Numbering = rnArabic;
            } else if (W == u"pnstart" && HasParam) {
                F.NumberingStart = std::clamp(Param, 0, 32767);
            }
            return;
        }
        if (G.Dest == dNumberBefore || G.Dest == dNumberAfter) return;
        // Characters.
        if (W == u"par") return EndParagraph();
        // A line break within the paragraph is kept as '\v', which Escape writes back as \line.
        if (W == u"line") return Text(u'\v');
        if (W == u"tab") return Text(u'\t');
        if (W == u"u") {
            const Char Ch = static_cast<Char>(Param < 0 ? Param + 65536 : Param);
            Emit(Ch);
            SkipCount = G.SkipAfterUnicode;
            return;
        }
        if (W == u"uc") {
            G.SkipAfterUnicode = std::max(0, Param);
            return;
        }
        static const std::map<String, Char> Specials = {
            {u"emdash", 0x2014},    {u"endash", 0x2013},  {u"bullet", 0x2022},
            {u"lquote", 0x2018},    {u"rquote", 0x2019},  {u"ldblquote", 0x201C},
            {u"rdblquote", 0x201D}, {u"emspace", 0x2003}, {u"enspace", 0x2002}};
        if (auto It = Specials.find(W); It != Specials.end()) return Text(It->second);
        // Character attributes.
        if (W == u"b") return SetChar([&](TRtfCharFormat& F) { F.Bold = On; });
        if (W == u"i") return SetChar([&](TRtfCharFormat& F) { F.Italic = On; });
        if (W == u"ul") return SetChar([&](TRtfCharFormat& F) { F.Underline = On; });
        if (W == u"ulnone") return SetChar([&](TRtfCharFormat& F) { F.Underline = false; });
        if (W == u"strike") return SetChar([&](TRtfCharFormat& F) { F.StrikeOut = On; });
        if (W == u"fs")
            return SetChar([&](TRtfCharFormat& F) {
                // \fs is in half-points: \fs24 gives 12 points and \fs25 rounds up to 13. No
                // parameter, or one that is not positive, gives 12, and sizes stop at 1638.
                F.Size = HasParam && Param > 0 ? std::min((Param + 1) / 2, 1638) : 12;
            });
        // A font number not in the table still sets the group's font, which decoding uses, but it
        // leaves the name as it is.
        if (W == u"f") {
            G.Font = Param;
            const auto It = Fonts.find(Param);
            if (It != Fonts.end()) SetChar([&](TRtfCharFormat& F) { F.Name = It->second; });
            return;
        }
        if (W == u"cf") {
            return SetChar([&](TRtfCharFormat& F) {
                // \cf0, or an index past the table, gives Default's colour.
                F.Color = Param > 0 && Param < static_cast<int>(Colors.size())
                              ? Colors[static_cast<std::size_t>(Param)]
                              : Default.Color;
            });
        }
        if (W == u"highlight" || W == u"chcbpat")
            return SetChar([&](TRtfCharFormat& F) { F.BackColor = ColorOf(Param, clNone); });
        if (W == u"protect") return SetChar([&](TRtfCharFormat& F) { F.Protected = On; });
        // Resets the character format to the reader's default and the font to the document's
        // default font.
        if (W == u"plain") {
            G.Font = -1;
            return SetChar([&](TRtfCharFormat& F) { F = Default; });
        }
        // The document's code page and default font.
        if (W == u"ansicpg" && HasParam && Param > 0) {
            DocCodePage = Param;
            return;
        }
        static const std::map<String, int> CharacterSets = {
            {u"ansi", 1252}, {u"mac", 10000}, {u"pc", 437}, {u"pca", 850}};
        if (auto It = CharacterSets.find(W); It != CharacterSets.end()) {
            DocCodePage = It->second;
            return;
        }
        if (W == u"deff" && HasParam) {
            DefaultFont = Param;
            return;
        }
        // Paragraph attributes.
        if (W == u"pard") {
            // A \pard that follows this paragraph's \pn keeps that numbering; the raw spacing
            // values are reset as well.
            TRtfParaFormat Reset;
            if (PnInParagraph) {
                Reset.Numbering = G.Para.Numbering;
                Reset.NumberingStyle = G.Para.NumberingStyle;
                Reset.NumberingStart = G.Para.NumberingStart;
            }
            G.Para = Reset;
            G.RawSpacing = 0;
            G.SpacingMultiple = false;
            return;
        }
        // \ql and \qj both align left; \qj also justifies.
        if (W == u"ql" || W == u"qj") {
            G.Para.Alignment = taLeftJustify;
            G.Para.Justify = W == u"qj";
            return;
        }
        if (W == u"qc") {
            G.Para.Alignment = taCenter;
            G.Para.Justify = false;
            return;
        }
        if (W == u"qr") {
            G.Para.Alignment = taRightJustify;
            G.Para.Justify = false;
            return;
        }
        // Indents beyond 22 inches are damage, not layout.
        Param = std::clamp(Param, -31680, 31680);
        // The clamp just above holds for every word from here on, tabs and spacing included:
        // \li99999 becomes 31680.
        if (W == u"li") {
            G.Para.LeftIndent = Param;
            return;
        }
        if (W == u"fi") {
            G.Para.FirstIndent = Param;
            return;
        }
        if (W == u"ri") {
            G.Para.RightIndent = Param;
            return;
        }
        // A list reference on a paragraph with no numbering gives it a bullet.
        if (W == u"ls" && Param > 0) {
            if (G.Para.Numbering == rnNone) G.Para.Numbering = rnBullet;
            return;
        }
        // Tab stops stay sorted and unique: \tx720\tx360\tx720 gives 360 and 720. Stops past
        // MaxTabs are ignored.
        if (W == u"tx" && HasParam && Param >= 0) {
            auto& T = G.Para.Tabs;
            const auto At = std::lower_bound(T.begin(), T.end(), Param);
            if ((At == T.end() || *At != Param) && T.size() < TRtfParaFormat::MaxTabs) T.insert(At, Param);
            return;
        }
        if (W == u"sb") {
            G.Para.SpaceBefore = std::max(0, Param);
            return;
        }
        if (W == u"sa") {
            G.Para.SpaceAfter = std::max(0, Param);
            return;
        }
        // \sl and \slmult each recompute the rule from both values, so their order does not
        // matter.
        if (W == u"sl") {
            G.RawSpacing = Param;
            return ApplySpacing(G);
        }
        if (W == u"slmult") {
            G.SpacingMultiple = On;
            return ApplySpacing(G);
        }
    }

    // Changes the current group's copy only; the enclosing group's format comes back at '}'.
    template <class F> void SetChar(F Fn) { Fn(S().Char); }
};

} // namespace

bool LooksLikeRtf(const AnsiString& Bytes) {
    std::size_t Start = 0;
    while (Start < Bytes.size() &&
           (Bytes[Start] == ' ' || Bytes[Start] == '\r' || Bytes[Start] == '\n' || Bytes[Start] == '\t'))
        ++Start;
    return Bytes.compare(Start, 5, "{\\rtf") == 0;
}

// Throws ERtfError when the bytes do not start as rich text.
TRtfDocument ReadRtf(const AnsiString& Bytes, const TRtfCharFormat& Default) {
    return TRtfReader(Bytes, Default).Read();
}

// ---- Writing --------------------------------------------------------------------------------------

namespace {

void Escape(AnsiString& Out, const String& Text) {
    for (Char C : Text) {
        // Backslash and braces are escaped; tab and '\v' become control words with their
        // delimiting blank.
        if (C == u'\\' || C == u'{' || C == u'}') {
            Out += '\\';
            Out += static_cast<char>(C);
        } else if (C == u'\t') {
            Out += "\\tab ";
        } else if (C == u'\v') {
            Out += "\\line ";
        } else if (C < 0x20) {
            // other control characters have no place in the text
        } else if (C < 0x80) {
            Out += static_cast<char>(C);
        } else {
            Out +=
                "\\u" + std::to_string(C > 32767 ? static_cast<int>(C) - 65536 : static_cast<int>(C)) + "?";
        }
    }
}

void WriteHex(AnsiString& Out, const AnsiString& Data) {
    static const char Hex[] = "0123456789abcdef";
    for (std::size_t I = 0; I < Data.size(); ++I) {
        const auto B = static_cast<unsigned char>(Data[I]);
        Out += Hex[B >> 4];
        Out += Hex[B & 15];
        // Breaks the line after every 64 bytes (128 digits); the reader passes over breaks inside
        // data.
        if (I % 64 == 63) Out += "\r\n";
    }
}

// A picture in its own kind (PNG or JPEG) with its size in pixels when known and its size
// shown in twips.
void WritePicture(AnsiString& Out, const TRtfObject& Picture) {
    const AnsiString& D = Picture.Data;
    // Data that does not start with the PNG signature is written as JPEG.
    const bool Png = D.compare(0, 4, "\x89PNG") == 0;
    Out += Png ? "{\\pict\\pngblip" : "{\\pict\\jpegblip";
    // The pixel size is taken from the PNG header, where EndPicture reads it too; a shorter PNG
    // gets no \picw or \pich.
    if (Png && D.size() >= 24) {
        auto Be = [&](std::size_t At) {
            long V = 0;
            for (std::size_t I = 0; I < 4; ++I)
                V = (V << 8) | static_cast<unsigned char>(D[At + I]);
            return V;
        };
        Out += "\\picw" + std::to_string(Be(16)) + "\\pich" + std::to_string(Be(20));
    }
    // The size shown, in twips, which the reader prefers to the pixel size.
    Out +=
        "\\picwgoal" + std::to_string(Picture.Width) + "\\pichgoal" + std::to_string(Picture.Height) + "\r\n";
    WriteHex(Out, D);
    Out += "}";
}

// The object's class and its data in hexadecimal, and its caption as the result that readers
// without the object show.
void WriteObject(AnsiString& Out, const TRtfObject& Object) {
    // Pictures go out as \pict groups, the form EndPicture reads them back from.
    if (Object.Class == RtfPictureClass) return WritePicture(Out, Object);
    Out += "{\\object\\objemb\\objw" + std::to_string(Object.Width) + "\\objh" +
           std::to_string(Object.Height) + "{\\*\\objclass ";
    Escape(Out, Object.Class);
    Out += "}{\\*\\objdata\r\n";
    WriteHex(Out, Object.Data);
    // The caption is written as the result, which the reader reads back into Caption.
    Out += "}{\\result ";
    Escape(Out, Object.Caption);
    Out += "}}";
}

} // namespace

// Works in two passes. The first numbers every font and colour the document uses, so the tables
// come before the body. The second writes each paragraph's format and then its runs, writing only
// the character attributes that differ from the last ones written.
AnsiString WriteRtf(const TRtfDocument& Doc) {
    std::vector<String> Fonts;
    std::vector<TColor> Colors; // RGB values, index 0 of the table is the automatic colour
    // Fonts are numbered in order of first use, from 0; the header's \deff0 names the first one.
    auto FontIndex = [&](const String& Name) {
        auto It = std::find(Fonts.begin(), Fonts.end(), Name);
        if (It != Fonts.end()) return static_cast<int>(It - Fonts.begin());
        Fonts.push_back(Name);
        return static_cast<int>(Fonts.size()) - 1;
    };
    auto ColorIndex = [&](TColor C) {
        // No colour, the automatic colour and the window text colour all write index 0. The reader
        // turns \cf0 back into Default's colour and \highlight0 into none.
        if (C == clDefault || C == clNone || C == clWindowText) return 0;
        // Colours are compared by RGB value, so colours that give the same RGB share one entry.
        const TColor Rgb = static_cast<TColor>(ColorToRGB(C));
        auto It = std::find(Colors.begin(), Colors.end(), Rgb);
        if (It != Colors.end()) return static_cast<int>(It - Colors.begin()) + 1;
        Colors.push_back(Rgb);
        return static_cast<int>(Colors.size());
    };
    // Tables first: walk the document once to number fonts and colours.
    for (const TRtfParagraph& P : Doc.Paragraphs) {
        // End formats count too, so the font and colour of an empty paragraph are in the tables.
        FontIndex(P.EndFormat.Name);
        ColorIndex(P.EndFormat.Color);
        for (const TRtfRun& R : P.Runs) {
            FontIndex(R.Format.Name);
            ColorIndex(R.Format.Color);
            if (R.Format.BackColor != clNone) ColorIndex(R.Format.BackColor);
        }
    }
    AnsiString Out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
    for (std::size_t I = 0; I < Fonts.size(); ++I) {
        Out += "{\\f" + std::to_string(I) + "\\fnil ";
        Escape(Out, Fonts[I]);
        Out += ";}";
    }
    Out += "}\r\n";
    if (!Colors.empty()) {
        // The empty first entry is the automatic colour at index 0; the other entries follow in
        // ColorIndex's order.
        Out += "{\\colortbl ;";
        for (TColor C : Colors)
            Out += "\\red" + std::to_string(C & 0xFF) + "\\green" + std::to_string((C >> 8) & 0xFF) +
                   "\\blue" + std::to_string((C >> 16) & 0xFF) + ";";
        Out += "}\r\n";
    }
    Out += "\\viewkind4\\uc1";
    // The character attributes in force, so that a run writes only what changes.
    TRtfCharFormat Cur;
    // Nothing is known before the first run, so the first SetFormat writes every attribute.
    bool Known = false;
    auto SetFormat = [&](const TRtfCharFormat& F) {
        AnsiString W;
        if (!Known || F.Name != Cur.Name) W += "\\f" + std::to_string(FontIndex(F.Name));
        if (!Known || F.Size != Cur.Size) W += "\\fs" + std::to_string(F.Size * 2);
        if (!Known || F.Color != Cur.Color) W += "\\cf" + std::to_string(ColorIndex(F.Color));
        if (!Known || F.Bold != Cur.Bold) W += F.Bold ? "\\b" : "\\b0";
        if (!Known || F.Italic != Cur.Italic) W += F.Italic ? "\\i" : "\\i0";
        if (!Known || F.Underline != Cur.Underline) W += F.Underline ? "\\ul" : "\\ulnone";
        if (!Known || F.StrikeOut != Cur.StrikeOut) W += F.StrikeOut ? "\\strike" : "\\strike0";
        if (!Known || F.BackColor != Cur.BackColor)
            W += "\\highlight" + std::to_string(F.BackColor == clNone ? 0 : ColorIndex(F.BackColor));
        if (!Known || F.Protected != Cur.Protected) W += F.Protected ? "\\protect" : "\\protect0";
        if (!W.empty()) Out += W + " ";
        Cur = F;
        Known = true;
    };
    // Numbers continue while consecutive paragraphs share a numbering kind, and a change of kind
    // restarts at NumberingStart. Three Arabic paragraphs from 1 are numbered 1, 2, 3; a bullet
    // paragraph between the second and third makes the third 1 again.
    TRtfNumbering LastKind = rnNone;
    int Number = 0;
    for (const TRtfParagraph& P : Doc.Paragraphs) {
        const TRtfParaFormat& PF = P.Format;
        Number = PF.Numbering == LastKind ? Number + 1 : PF.NumberingStart;
        LastKind = PF.Numbering;
        Out += "\\pard";
        // The \pntext group carries the visible label for readers that do not number paragraphs;
        // the starred \pn describes the numbering for readers that do.
        if (PF.Bullet()) {
            Out += "{\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'B7}}";
        } else if (PF.Numbering != rnNone) {
            // Indexed by the numbering kind's value.
            static const char* const Kinds[] = {"",          "",         "\\pndec",  "\\pnlcltr",
                                                "\\pnucltr", "\\pnlcrm", "\\pnucrm", "\\pndec"};
            Out += "{\\pntext ";
            // The label shown at this paragraph's number, e.g. "2." for the second Arabic
            // paragraph in the period style.
            Escape(Out, NumberingLabel(PF, Number));
            Out += "\\tab}{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart" + std::to_string(PF.NumberingStart) +
                   Kinds[PF.Numbering];
            // Reads the same bits as NumberingLabel and writes them as text before and after the
            // number, which the reader's EmitChar turns back into a style.
            switch (PF.NumberingStyle & 0x300) {
            case rnsParenthesis:
                Out += "{\\pntxta )}";
                break;
            case rnsParentheses:
                Out += "{\\pntxtb (}{\\pntxta )}";
                break;
            case rnsPeriod:
                Out += "{\\pntxta .}";
                break;
            default:
                break;
            }
            Out += "}";
        }
        // Left alignment writes nothing, because \pard has already reset it.
        if (PF.Justify) Out += "\\qj";
        if (P.Format.Alignment == taCenter) Out += "\\qc";
        if (P.Format.Alignment == taRightJustify) Out += "\\qr";
        if (P.Format.LeftIndent) Out += "\\li" + std::to_string(P.Format.LeftIndent);
        if (P.Format.FirstIndent) Out += "\\fi" + std::to_string(P.Format.FirstIndent);
        if (P.Format.RightIndent) Out += "\\ri" + std::to_string(P.Format.RightIndent);
        if (PF.SpaceBefore) Out += "\\sb" + std::to_string(PF.SpaceBefore);
        if (PF.SpaceAfter) Out += "\\sa" + std::to_string(PF.SpaceAfter);
        // Single spacing writes nothing; each other rule writes the \sl and \slmult values that
        // ApplySpacing maps back to it.
        switch (PF.LineSpacingRule) {
        case rlsSingle:
            break;
        case rls15:
            Out += "\\sl360\\slmult1";
            break;
        case rlsDouble:
            Out += "\\sl480\\slmult1";
            break;
        case rlsAtLeast:
            Out += "\\sl" + std::to_string(PF.LineSpacing) + "\\slmult0";
            break;
        case rlsExactly:
            Out += "\\sl-" + std::to_string(PF.LineSpacing) + "\\slmult0";
            break;
        case rlsMultiple:
            // The reverse of the reader's N * 20 / 240: a LineSpacing of 25 is written as 300.
            Out += "\\sl" + std::to_string(PF.LineSpacing * 12) + "\\slmult1";
            break;
        }
        for (int T : PF.Tabs)
            Out += "\\tx" + std::to_string(T);
        // A run of control words ends in its delimiter, so that any text may follow; after a
        // group's brace a blank would be text, and each load would gain it.
        if (Out.back() != '}') Out += ' ';
        // An empty paragraph still writes its end format, so it reloads in the same font.
        if (P.Runs.empty()) SetFormat(P.EndFormat);
        for (const TRtfRun& R : P.Runs) {
            SetFormat(R.Format);
            // Runs without an object are escaped whole; a run that carries an object is split at
            // each object character.
            if (!R.Format.Object) {
                Escape(Out, R.Text);
                continue;
            }
            String Text;
            for (Char C : R.Text) {
                if (C != RtfObjectChar) {
                    Text += C;
                    continue;
                }
                Escape(Out, Text);
                Text.clear();
                // Each object character writes the run's object, and the text around it is escaped
                // in order.
                WriteObject(Out, *R.Format.Object.Object);
            }
            Escape(Out, Text);
        }
        // Every paragraph, the last one included, ends in \par. The reader makes a paragraph of
        // trailing text only when that text is not empty, so reading back gives one paragraph per
        // \par.
        Out += "\\par\r\n";
    }
    Out += "}\r\n";
    return Out;
}
