/*
 * Converts between UTF-16 strings and bytes in UTF-8, UTF-16 of either byte order, Windows-1252,
 * ASCII, UTF-7 and other Windows code pages, and loads and saves whole text files. The encodings
 * here are shared instances handed out by TEncoding class functions, so callers compare encodings
 * by pointer. Other code pages are made on first request and cached under a lock. The strict
 * converters throw EEncodingError, while DecodeText never fails: it takes UTF-8 or UTF-16 from a
 * byte-order mark, plain UTF-8 when every byte is valid, and Windows-1252 otherwise. LoadTextFile
 * chooses between that rule and mark detection with a fallback.
 */
#include "platform/base/Encoding.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "platform/base/Utf8Private.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

// The error raised by the UTF-7, UTF-8 and UTF-16 conversions when text or bytes cannot be
// converted.
[[noreturn]] void NoMapping() {
    throw EEncodingError(u"No mapping for the Unicode character exists in the target multi-byte code page.");
}

// UTF-8 without a preamble: the system code page for INI files and logs.
class TDefaultEncoding : public TUTF8Encoding {
public:
    // With no preamble, GetBufferEncoding never skips a mark for it, and SaveTextFile writes none
    // even when asked to.
    TBytes GetPreamble() const override { return {}; }
};

// Windows-1252, bytes 0x80..0x9F; every other byte is the character with the same number.
// The five bytes the code page leaves undefined keep their own number, so nothing is lost.
constexpr std::array<Char, 32> Cp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                             0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only bytes 0x80..0x9F go through the table; every other byte widens to the unit of the same
// value, so each byte yields exactly one unit.
Char AnsiToChar(Byte B) {
    return (B >= 0x80 && B <= 0x9F) ? Cp1252High[B - 0x80] : Char(B);
}

const std::unordered_map<Char, Byte>& CharToAnsi() {
    // Built once, on first use, from all 256 bytes; emplace keeps the first byte entered for a
    // character, so the lowest byte wins if two bytes map alike.
    static const std::unordered_map<Char, Byte> Map = [] {
        std::unordered_map<Char, Byte> M;
        for (int B = 0; B < 256; ++B)
            M.emplace(AnsiToChar(Byte(B)), Byte(B));
        return M;
    }();
    return Map;
}

// An empty prefix never matches, so an encoding without a preamble is never detected from a buffer
// and never has bytes skipped.
bool StartsWith(const TBytes& Buffer, const TBytes& Prefix) {
    return !Prefix.empty() && Buffer.size() >= Prefix.size() &&
           std::equal(Prefix.begin(), Prefix.end(), Buffer.begin());
}

} // namespace

// ---- TEncoding ----

TEncoding* TEncoding::UTF8() {
    // Function-local statics are built once, on the first call, and keep their address, so
    // encodings can be compared by pointer as IsStandardEncoding and LoadTextFile do.
    static TUTF8Encoding Instance;
    return &Instance;
}

TEncoding* TEncoding::Unicode() {
    static TUnicodeEncoding Instance;
    return &Instance;
}

TEncoding* TEncoding::BigEndianUnicode() {
    static TBigEndianUnicodeEncoding Instance;
    return &Instance;
}

TEncoding* TEncoding::Default() {
    static TDefaultEncoding Instance;
    return &Instance;
}

TEncoding* TEncoding::ANSI() {
    static TANSIEncoding Instance;
    return &Instance;
}

namespace {

// A code page through the toolkit's converters, which know the Windows code pages by name.
class TCodePageEncoding : public TEncoding {
public:
    // A code page of one byte per character reads by a table, made once.
    explicit TCodePageEncoding(QByteArray AName) : FName(std::move(AName)) {
        std::array<Char, 256> Table{};
        for (int B = 0; B < 256; ++B) {
            // A fresh stateless decoder for each byte, so no state left by an earlier byte changes
            // how this one reads.
            QStringDecoder Decoder(FName.constData(), QStringDecoder::Flag::Stateless);
            const char Byte = static_cast<char>(B);
            const QString One = Decoder(QByteArrayView(&Byte, 1));
            // A byte that fails alone, or gives other than one unit, marks a multi-byte code page:
            // FSingleBytes stays empty and every conversion goes through the converters.
            if (Decoder.hasError() || One.size() != 1) return;
            Table[std::size_t(B)] = Char(One[0].unicode());
        }
        // The toolkit's table of the first PC code page reads 0xE6 as the Greek mu, where the
        // system that defined it reads the micro sign.
        if (FName == "windows-437" || FName == "cp437") Table[0xE6] = u'\u00B5';
        FSingleBytes = Table;
        for (int B = 255; B >= 0; --B)
            FByteOf[Table[std::size_t(B)]] = Byte(B);
    }

    TBytes GetBytes(const String& S) const override {
        // Table path: one byte per unit; a unit the table never produced throws rather than
        // becoming a substitute byte.
        if (FSingleBytes) {
            TBytes Out(S.size());
            for (size_t I = 0; I < S.size(); ++I) {
                const auto It = FByteOf.find(S[I]);
                if (It == FByteOf.end())
                    throw EEncodingError(u"The text holds a character the code page cannot carry");
                Out[I] = It->second;
            }
            return Out;
        }
        // Multi-byte path: any error the converter reports becomes an EEncodingError instead of
        // returned bytes.
        QStringEncoder Encoder(FName.constData(), QStringEncoder::Flag::Stateless);
        const QByteArray Out = Encoder(QStringView(S.data(), qsizetype(S.size())));
        if (Encoder.hasError())
            throw EEncodingError(u"The text holds a character the code page cannot carry");
        return TBytes(Out.begin(), Out.end());
    }
    String GetString(const Byte* Bytes, size_t ByteCount) const override {
        if (FSingleBytes) {
            // Every byte has an entry in the table, so this path cannot fail.
            String Out(ByteCount, u'\0');
            for (size_t I = 0; I < ByteCount; ++I)
                Out[I] = (*FSingleBytes)[Bytes[I]];
            return Out;
        }
        QStringDecoder Decoder(FName.constData(), QStringDecoder::Flag::Stateless);
        const QString Out = Decoder(QByteArrayView(Bytes, qsizetype(ByteCount)));
        if (Decoder.hasError()) throw EEncodingError(u"The bytes are no text of the code page");
        return String(reinterpret_cast<const Char*>(Out.utf16()), size_t(Out.size()));
    }
    using TEncoding::GetString;
    TBytes GetPreamble() const override { return {}; }

private:
    QByteArray FName;
    // Set only when all 256 bytes decode alone to single units; empty means a multi-byte code
    // page.
    std::optional<std::array<Char, 256>> FSingleBytes;
    std::unordered_map<Char, Byte> FByteOf; // the table read backwards, the lowest byte first
};

struct TCodePages {
    std::mutex Lock;
    std::map<int, std::unique_ptr<TCodePageEncoding>> Known; // null: no converter
};

TCodePages& CodePages() {
    static TCodePages Pages;
    return Pages;
}

} // namespace

TEncoding* TEncoding::CodePage(int Number) {
    // These two numbers return the built-in ANSI and UTF-8 instances, so they compare equal by
    // pointer to those.
    if (Number == 1252) return ANSI();
    if (Number == 65001) return UTF8();
    if (Number <= 0) return nullptr;
    TCodePages& Pages = CodePages();
    std::lock_guard Hold(Pages.Lock);
    // A new entry starts null; if none of the names below is known to the toolkit it stays null,
    // and later calls for that number return null at once without asking again.
    auto [It, New] = Pages.Known.try_emplace(Number);
    if (New) {
        const std::string N = std::to_string(Number);
        // Names are tried in order and the first one the toolkit knows wins; the empty fourth
        // name, used for every number but 10000, is skipped.
        for (const std::string& Name :
             {"windows-" + N, "cp" + N, "IBM" + N, std::string(Number == 10000 ? "macintosh" : "")})
            if (!Name.empty() && QStringDecoder(Name.c_str()).isValid()) {
                It->second = std::make_unique<TCodePageEncoding>(QByteArray::fromStdString(Name));
                break;
            }
    }
    // Entries are never erased, so the returned pointer stays valid after the lock is released.
    return It->second.get();
}

// Besides the built-in instances, any code page encoding made by CodePage counts as standard; an
// entry whose lookup failed is null and never matches the non-null argument.
bool TEncoding::IsStandardEncoding(const TEncoding* Encoding) {
    if (!Encoding) return false;
    if (Encoding == UTF8() || Encoding == Unicode() || Encoding == BigEndianUnicode() ||
        Encoding == Default() || Encoding == ANSI() || Encoding == ASCII() || Encoding == UTF7())
        return true;
    TCodePages& Pages = CodePages();
    std::lock_guard Hold(Pages.Lock);
    return std::any_of(Pages.Known.begin(), Pages.Known.end(),
                       [&](const auto& Page) { return Page.second.get() == Encoding; });
}

TEncoding* TEncoding::ASCII() {
    static TASCIIEncoding Instance;
    return &Instance;
}

TEncoding* TEncoding::UTF7() {
    static TUTF7Encoding Instance;
    return &Instance;
}

// ---- TASCIIEncoding ----

TBytes TASCIIEncoding::GetBytes(const String& S) const {
    // One byte per unit: a unit of 0x80 or above, including each half of a surrogate pair, becomes
    // '?'.
    TBytes Out(S.size());
    for (size_t I = 0; I < S.size(); ++I)
        Out[I] = S[I] < 0x80 ? Byte(S[I]) : Byte('?');
    return Out;
}

String TASCIIEncoding::GetString(const Byte* Bytes, size_t ByteCount) const {
    // Starts as all '?' and overwrites only the ASCII bytes, so each byte above 0x7F reads as '?'.
    String Out(ByteCount, u'?');
    for (size_t I = 0; I < ByteCount; ++I)
        if (Bytes[I] < 0x80) Out[I] = Char(Bytes[I]);
    return Out;
}

// ---- TUTF7Encoding ----

namespace {

constexpr char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Letters, digits and the listed punctuation and whitespace stand as themselves; the C != 0 test
// is needed because strchr also finds the string's terminating null.
bool Utf7Direct(Char C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') ||
           (C < 0x80 && std::strchr("'(),-./:? \t\r\n", char(C)) != nullptr && C != 0);
}

int Base64Value(Byte B) {
    if (B >= 'A' && B <= 'Z') return B - 'A';
    if (B >= 'a' && B <= 'z') return B - 'a' + 26;
    if (B >= '0' && B <= '9') return B - '0' + 52;
    if (B == '+') return 62;
    if (B == '/') return 63;
    return -1;
}

} // namespace

TBytes TUTF7Encoding::GetBytes(const String& S) const {
    TBytes Out;
    Out.reserve(S.size());
    size_t I = 0;
    while (I < S.size()) {
        Char C = S[I];
        if (Utf7Direct(C)) {
            Out.push_back(Byte(C));
            ++I;
        } else if (C == u'+') {
            Out.push_back('+');
            Out.push_back('-');
            ++I;
        } else {
            // One shifted run over every following character that cannot stand as it is.
            Out.push_back('+');
            // Bits collects 16 bits per unit and gives them out six at a time from the top; NBits
            // counts the bits not yet written. Example: U+00E9 gives 'A' and 'O' and leaves four
            // bits, which padded with zeros give 'k', so the run reads "+AOk".
            unsigned Bits = 0;
            int NBits = 0;
            // The run also ends at '+', which then goes out as "+-" through the branch above.
            while (I < S.size() && !Utf7Direct(S[I]) && S[I] != u'+') {
                Bits = (Bits << 16) | S[I++];
                NBits += 16;
                while (NBits >= 6) {
                    NBits -= 6;
                    Out.push_back(Byte(Base64Chars[(Bits >> NBits) & 63]));
                }
            }
            if (NBits > 0) Out.push_back(Byte(Base64Chars[(Bits << (6 - NBits)) & 63]));
            // The closing '-' is needed when the next byte could be read as Base64 (or is '-').
            if (I >= S.size() || Base64Value(Byte(S[I])) >= 0 || S[I] == u'-') Out.push_back('-');
        }
    }
    return Out;
}

String TUTF7Encoding::GetString(const Byte* Bytes, size_t ByteCount) const {
    String Out;
    Out.reserve(ByteCount);
    size_t I = 0;
    auto Bad = [] { NoMapping(); };
    while (I < ByteCount) {
        Byte B = Bytes[I];
        // A byte above 0x7F is never valid UTF-7: inside a run it stops the run, and the next turn
        // of the loop rejects it here.
        if (B >= 0x80) Bad();
        if (B != '+') {
            Out.push_back(Char(B));
            ++I;
            continue;
        }
        ++I;
        // "+-" stands for a literal '+'.
        if (I < ByteCount && Bytes[I] == '-') {
            Out.push_back(u'+');
            ++I;
            continue;
        }
        unsigned Bits = 0;
        int NBits = 0;
        while (I < ByteCount) {
            int V = Base64Value(Bytes[I]);
            if (V < 0) break;
            // Keeping 24 bits is enough: fewer than 16 bits are pending before a sextet is added,
            // so at most 21 are ever held.
            Bits = ((Bits << 6) | unsigned(V)) & 0xFFFFFF;
            NBits += 6;
            ++I;
            if (NBits >= 16) {
                NBits -= 16;
                Out.push_back(Char((Bits >> NBits) & 0xFFFF));
            }
        }
        // A run must end with fewer than six leftover bits, all zero; a whole unused Base64
        // character or nonzero padding is rejected. In "+AOk" two bits of 'k' are left over and
        // both are zero, so it passes.
        if (NBits >= 6 || (Bits & ((1u << NBits) - 1)) != 0) Bad();
        if (I < ByteCount && Bytes[I] == '-') ++I; // the run's end mark is not text
    }
    return Out;
}

size_t TEncoding::GetBufferEncoding(const TBytes& Buffer, TEncoding*& Encoding, TEncoding* DefaultEncoding) {
    // With an encoding given, only its own preamble is checked, and its length is returned as the
    // count of bytes to skip; the encoding is kept.
    if (Encoding) {
        TBytes Preamble = Encoding->GetPreamble();
        return StartsWith(Buffer, Preamble) ? Preamble.size() : 0;
    }
    // Without one, the UTF-8 mark and both UTF-16 marks are tried; no mark gives DefaultEncoding
    // and nothing to skip.
    for (TEncoding* Candidate : {UTF8(), Unicode(), BigEndianUnicode()}) {
        TBytes Preamble = Candidate->GetPreamble();
        if (StartsWith(Buffer, Preamble)) {
            Encoding = Candidate;
            return Preamble.size();
        }
    }
    Encoding = DefaultEncoding;
    return 0;
}

// ---- TUTF8Encoding ----

TBytes TUTF8Encoding::GetBytes(const String& S) const {
    // Utf8Length sizes the buffer exactly, so nothing is trimmed afterwards; a text that EncodeRun
    // refuses raises EEncodingError.
    TBytes Out(Utf8Detail::Utf8Length(S));
    if (!Utf8Detail::EncodeRun(S, Out.data(), true)) NoMapping();
    return Out;
}

String TUTF8Encoding::GetString(const Byte* Bytes, size_t ByteCount) const {
    // Room for one unit per byte, the most UTF-8 can give; trimmed to what was written, and
    // given back when text beyond ASCII left much of it unused.
    String Out(ByteCount, u'\0');
    Char* Dst = Out.data();
    // DecodeRun stops at the first byte it cannot decode and advances Dst past what it wrote;
    // stopping short of the end means the bytes are not valid UTF-8.
    if (Utf8Detail::DecodeRun(Bytes, Bytes + ByteCount, Dst) != Bytes + ByteCount) NoMapping();
    Out.resize(size_t(Dst - Out.data()));
    // Example: 400 bytes decoding to 250 units leave 150 of the 400 unused; 250 is below 300, so
    // the buffer is given back.
    if (Out.size() < ByteCount / 4 * 3) Out.shrink_to_fit();
    return Out;
}

bool IsValidUtf8(std::string_view Bytes) {
    auto P = reinterpret_cast<const unsigned char*>(Bytes.data());
    const auto End = P + Bytes.size();
    char32_t Cp;
    while (P < End) {
        // ASCII bytes are stepped over without calling Decode; Decode gives the length of a valid
        // sequence, and a result of 0 ends the check as invalid.
        if (*P < 0x80) {
            ++P;
            continue;
        }
        const int N = Utf8Detail::Decode(P, End, Cp);
        if (N == 0) return false;
        P += N;
    }
    return true;
}

TBytes TUTF8Encoding::GetPreamble() const {
    return {0xEF, 0xBB, 0xBF};
}

// ---- TUnicodeEncoding ----

TBytes TUnicodeEncoding::GetBytes(const String& S) const {
    // Two bytes per unit, the low byte first unless BigEndian() says otherwise; 'A' gives 41 00 or
    // 00 41. Surrogates pass through unit by unit.
    TBytes Out(S.size() * 2);
    const bool BE = BigEndian();
    for (size_t I = 0; I < S.size(); ++I) {
        Out[2 * I + (BE ? 1 : 0)] = Byte(S[I] & 0xFF);
        Out[2 * I + (BE ? 0 : 1)] = Byte(S[I] >> 8);
    }
    return Out;
}

String TUnicodeEncoding::GetString(const Byte* Bytes, size_t ByteCount) const {
    // An odd byte count cannot form whole units and raises EEncodingError, unlike DecodeText,
    // which keeps the last byte.
    if (ByteCount % 2) NoMapping();
    String Out(ByteCount / 2, u'\0');
    const bool BE = BigEndian();
    for (size_t I = 0; I < Out.size(); ++I) {
        Byte First = Bytes[2 * I], Second = Bytes[2 * I + 1];
        Out[I] = BE ? Char((First << 8) | Second) : Char((Second << 8) | First);
    }
    return Out;
}

TBytes TUnicodeEncoding::GetPreamble() const {
    return {0xFF, 0xFE};
}

TBytes TBigEndianUnicodeEncoding::GetPreamble() const {
    return {0xFE, 0xFF};
}

// ---- TANSIEncoding ----

TBytes TANSIEncoding::GetBytes(const String& S) const {
    const auto& Map = CharToAnsi();
    TBytes Out;
    Out.reserve(S.size());
    for (size_t I = 0; I < S.size(); ++I) {
        // ASCII and the upper half of Latin-1 are their own bytes: no table search for them.
        if (S[I] < 0x80 || (S[I] >= 0xA0 && S[I] <= 0xFF)) {
            Out.push_back(Byte(S[I]));
            continue;
        }
        // Other units are looked up in the reverse table of every byte's character; a unit not
        // found there becomes '?'.
        auto It = Map.find(S[I]);
        if (It != Map.end()) {
            Out.push_back(It->second);
        } else {
            Out.push_back('?');
            // One character outside the BMP is one '?', not two.
            if (Utf8Detail::IsHighSurrogate(S[I]) && I + 1 < S.size() && Utf8Detail::IsLowSurrogate(S[I + 1]))
                ++I;
        }
    }
    return Out;
}

String TANSIEncoding::GetString(const Byte* Bytes, size_t ByteCount) const {
    // Every byte gives one unit through AnsiToChar, so this never fails.
    String Out(ByteCount, u'\0');
    for (size_t I = 0; I < ByteCount; ++I)
        Out[I] = AnsiToChar(Bytes[I]);
    return Out;
}

// ---- the one rule for bytes with no encoding named ----

String DecodeText(const Byte* Bytes, size_t Count, TEncoding** Found, size_t* MarkLength) {
    // Found and MarkLength are optional outputs; Say fills whichever is given with the chosen
    // encoding and the length of its mark.
    const Byte* P = Bytes;
    const Byte* const End = Bytes + Count;
    auto Say = [&](TEncoding* E, size_t Mark) {
        if (Found) *Found = E;
        if (MarkLength) *MarkLength = Mark;
    };
    auto Marked = [&](std::initializer_list<Byte> Mark) {
        return Count >= Mark.size() && std::equal(Mark.begin(), Mark.end(), Bytes);
    };
    // After a UTF-8 mark, decoding never fails: each byte that DecodeRun refuses is taken as one
    // Windows-1252 character, and decoding goes on after it.
    if (Marked({0xEF, 0xBB, 0xBF})) {
        Say(TEncoding::UTF8(), 3);
        P += 3;
        // Room for one unit per byte, the most UTF-8 (or a refused byte) gives.
        String Out(size_t(End - P), u'\0');
        Char* Dst = Out.data();
        while ((P = Utf8Detail::DecodeRun(P, End, Dst)) < End)
            *Dst++ = AnsiToChar(*P++);
        Out.resize(size_t(Dst - Out.data()));
        return Out;
    }
    const bool Little = Marked({0xFF, 0xFE});
    if (Little || Marked({0xFE, 0xFF})) {
        Say(Little ? TEncoding::Unicode() : TEncoding::BigEndianUnicode(), 2);
        P += 2;
        // Units is rounded down; a leftover odd byte is kept below as one Windows-1252 character.
        const size_t Units = size_t(End - P) / 2;
        String Out(Units, u'\0');
        for (size_t I = 0; I < Units; ++I, P += 2)
            Out[I] = Little ? Char(P[0] | P[1] << 8) : Char(P[0] << 8 | P[1]);
        if (P < End) Out.push_back(AnsiToChar(*P)); // the last of an odd number of bytes
        return Out;
    }
    String Out(Count, u'\0');
    Char* Dst = Out.data();
    // Without a mark, the whole buffer must be valid UTF-8 to be read as such; one bad byte
    // anywhere sends all of it, from the first byte, through Windows-1252, and Out, already Count
    // units long, is simply overwritten.
    if (Utf8Detail::DecodeRun(P, End, Dst) == End) {
        Say(TEncoding::Default(), 0);
        Out.resize(size_t(Dst - Out.data()));
        return Out;
    }
    Say(TEncoding::ANSI(), 0);
    for (size_t I = 0; I < Count; ++I)
        Out[I] = AnsiToChar(Bytes[I]);
    return Out;
}

AnsiString EncodeText(StringView Text) {
    return StringToUtf8(Text);
}

TBytes EncodeTextBytes(StringView Text) {
    const AnsiString Bytes = StringToUtf8(Text);
    return TBytes(Bytes.begin(), Bytes.end());
}

AnsiString EncodeTextWithin(StringView Text, size_t MaxBytes) {
    AnsiString Bytes = StringToUtf8(Text);
    if (Bytes.size() <= MaxBytes) return Bytes;
    // While the byte at the cut is a UTF-8 continuation byte, the cut moves back. Example: "é" is
    // C3 A9; with MaxBytes 1 the byte at index 1 is A9, so the cut goes back to 0 and the result
    // is empty.
    size_t Cut = MaxBytes;
    while (Cut > 0 && (Byte(Bytes[Cut]) & 0xC0) == 0x80) // not inside a character
        --Cut;
    Bytes.resize(Cut);
    return Bytes;
}

// ---- whole text files ----

String LoadTextFile(const String& FileName, TEncoding*& Detected, TEncoding* Fallback) {
    TBytes Bytes;
    {
        // The stream lives only in this block, so the file is closed before decoding starts, even
        // when decoding throws.
        TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
        Bytes = ReadAllBytes(Stream);
    }
    // With ANSI as fallback the DecodeText rule applies, and bad bytes never throw; Detected may
    // come back as UTF-8, either UTF-16, Default or ANSI.
    if (Fallback == TEncoding::ANSI()) return DecodeText(Bytes.data(), Bytes.size(), &Detected);
    TEncoding* Encoding = nullptr;
    size_t Skip = TEncoding::GetBufferEncoding(Bytes, Encoding, TEncoding::Default());
    // A byte-order mark, or the absence of any fallback, decides alone: that decoder is strict,
    // and its errors reach the caller.
    if (Encoding != TEncoding::Default() || !Fallback) {
        Detected = Encoding;
        return Encoding->GetString(Bytes.data() + Skip, Bytes.size() - Skip);
    }
    // No mark and a fallback: the whole buffer is tried as UTF-8 without a preamble (Skip is 0
    // here). If that fails, it is read with Fallback, after skipping Fallback's own preamble if
    // the bytes begin with it.
    try {
        String Text = Encoding->GetString(Bytes);
        Detected = Encoding;
        return Text;
    } catch (const EEncodingError&) {
        Detected = Fallback;
        size_t FallbackSkip = TEncoding::GetBufferEncoding(Bytes, Fallback);
        return Fallback->GetString(Bytes.data() + FallbackSkip, Bytes.size() - FallbackSkip);
    }
}

void SaveTextFile(const String& FileName, const String& Text, TEncoding* Encoding, bool WriteBOM) {
    // A null encoding means UTF-8 without a preamble, so WriteBOM then adds nothing.
    if (!Encoding) Encoding = TEncoding::Default();
    TBytes Bytes = WriteBOM ? Encoding->GetPreamble() : TBytes();
    TBytes Body = Encoding->GetBytes(Text);
    Bytes.insert(Bytes.end(), Body.begin(), Body.end());
    SaveFileSafe(FileName, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}
