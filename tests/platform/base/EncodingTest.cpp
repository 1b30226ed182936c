/*
 * Checks the text encodings against fixed byte tables and against iconv as an independent
 * converter: strict UTF-8, UTF-16 in both byte orders, the ANSI table, ASCII, UTF-7 and Windows
 * code pages looked up by number. Each test turns text into bytes with GetBytes and back with
 * GetString, and expects EEncodingError wherever a case is refused. GetBufferEncoding,
 * LoadTextFile and SaveTextFile are then checked on how they find a byte-order mark, when they
 * fall back to another encoding and when they write a mark.
 */
#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Strings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>

namespace {

// Every strict UTF-8 decoding failure must carry exactly this message; the invalid-sequence test
// compares against it, so a change of wording must be made here too.
const String NoMappingMessage =
    u"No mapping for the Unicode character exists in the target multi-byte code page.";

// UTF-8 without a byte-order mark, made the way the IDE makes its own.
class TUTF8NoBOM : public TUTF8Encoding {
public:
    // Only the preamble changes; GetBytes and GetString stay those of TUTF8Encoding, which the
    // standard-instances test relies on.
    TBytes GetPreamble() const override { return {}; }
};

} // namespace

TEST(Encoding, Utf8RoundTripsBoundaryCharacters) {
    // A text and its exact UTF-8 bytes; the bytes are a std::string so they can be written as
    // escapes and passed to IsValidUtf8.
    struct Case {
        String Text;
        std::string Bytes;
    };
    // Each row sits on an edge: U+007F is the last one-byte character and U+0080 the first
    // two-byte one, U+07FF and U+0800 switch from two to three bytes, U+D7FF and U+E000 lie just
    // below and above the surrogates, U+FFFF and U+10000 switch from three to four bytes, and
    // U+10FFFF is the highest code point.
    const Case Cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u007F", "\x7F"},
        {u"\u0080", "\xC2\x80"},
        {u"\u00E4", "\xC3\xA4"},
        {u"\u07FF", "\xDF\xBF"},
        {u"\u0800", "\xE0\xA0\x80"},
        {u"\uD7FF", "\xED\x9F\xBF"},
        {u"\uE000", "\xEE\x80\x80"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        {u"\U00010000", "\xF0\x90\x80\x80"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    };
    // Each case is checked in both directions and by the validator, so an encoder and decoder that
    // agree with each other but not with the table still fail.
    for (const auto& C : Cases) {
        EXPECT_EQ(TEncoding::UTF8()->GetBytes(C.Text), BytesOf(C.Bytes)) << C.Bytes;
        EXPECT_EQ(TEncoding::UTF8()->GetString(BytesOf(C.Bytes)), C.Text) << C.Bytes;
        EXPECT_TRUE(IsValidUtf8(C.Bytes)) << C.Bytes;
    }
}

TEST(Encoding, Utf8RejectsInvalidSequences) {
    // Each sequence breaks a different rule: a stray continuation, an overlong form, an encoded
    // surrogate, a value above U+10FFFF, a byte that never occurs, a sequence cut short by the
    // end, or a continuation replaced by another byte.
    const char* Cases[] = {
        "\x80",             // continuation byte with no lead
        "a\xBF",            // the same after ASCII
        "\xC0\xAF",         // overlong '/'
        "\xC1\xBF",         // overlong
        "\xE0\x80\xAF",     // overlong three-byte
        "\xE0\x9F\xBF",     // overlong three-byte, highest
        "\xF0\x8F\xBF\xBF", // overlong four-byte
        "\xED\xA0\x80",     // high surrogate D800
        "\xED\xBF\xBF",     // low surrogate DFFF
        "\xF4\x90\x80\x80", // U+110000
        "\xF5\x80\x80\x80", // lead byte beyond U+10FFFF
        "\xFF",             // never valid
        "\xFE",             // never valid
        "\xC3",             // truncated at the end
        "\xE2\x82",         // truncated three-byte
        "\xF0\x9F\x98",     // truncated four-byte
        "\xC3\x28",         // continuation replaced by ASCII
        "\xE2\x28\xA1",     // bad second byte
        "\xF0\x9F\x28\x80", // bad third byte
    };
    for (const char* Bytes : Cases) {
        EXPECT_FALSE(IsValidUtf8(Bytes)) << testing::PrintToString(BytesOf(Bytes));
        // GetString must throw rather than return text with replacements; if it returns at all,
        // the case is reported as accepted.
        try {
            TEncoding::UTF8()->GetString(BytesOf(Bytes));
            ADD_FAILURE() << "accepted: " << testing::PrintToString(BytesOf(Bytes));
        } catch (const EEncodingError& E) {
            EXPECT_EQ(E.Message(), NoMappingMessage);
        }
    }
}

TEST(Encoding, Utf8RefusesToEncodeLoneSurrogates) {
    // A high surrogate alone, a low one alone, a high one at the very end after 'a', and a low one
    // followed by a high one, which is a pair in the wrong order.
    const String Cases[] = {String(1, Char(0xD800)), String(1, Char(0xDC00)), u"a" + String(1, Char(0xDBFF)),
                            String(1, Char(0xDC00)) + String(1, Char(0xD800))};
    for (const String& S : Cases)
        EXPECT_THROW(TEncoding::UTF8()->GetBytes(S), EEncodingError);
}

// Runs of ASCII go through in blocks; every other character, a bad byte and a lone surrogate must
// be found at any offset from a block's start, a four-byte sequence across a block's end included.
TEST(Encoding, Utf8AgreesWithIconvWhereverAsciiRunsEnd) {
    // The String's char16_t units are handed to iconv as raw bytes labelled UTF-16LE.
    iconv_t Cd = iconv_open("UTF-8", "UTF-16LE");
    ASSERT_NE(Cd, iconv_t(-1));
    auto IconvUtf8 = [&](const String& Text) {
        // Four output bytes per UTF-16 unit are enough: a unit alone gives at most three bytes,
        // and a surrogate pair gives four for its two units.
        std::string In(reinterpret_cast<const char*>(Text.data()), Text.size() * 2),
            Out(Text.size() * 4, '\0');
        char* InP = In.data();
        char* OutP = Out.data();
        size_t InLeft = In.size(), OutLeft = Out.size();
        EXPECT_NE(iconv(Cd, &InP, &InLeft, &OutP, &OutLeft), size_t(-1));
        // iconv counts OutLeft down as it writes, so the bytes written are the buffer size minus
        // what is left.
        Out.resize(Out.size() - OutLeft);
        return Out;
    };
    // A two-byte, a three-byte and a four-byte character, and a mix of them, each placed right
    // after the ASCII run.
    const String Others[] = {u"\u00E9", u"\u07FF", u"\u20AC", u"\U0001F600", u"\u00E9\U0001F600\u4E2D"};
    for (int Run = 0; Run <= 40; ++Run)
        for (const String& Other : Others) {
            // With Run from 0 to 40 the other character starts at every offset up to 40; the
            // trailing 'b's, Run % 7 of them (3 for Run 10), vary how much ASCII follows it.
            const String Text = String(size_t(Run), u'a') + Other + String(size_t(Run % 7), u'b');
            const std::string Expected = IconvUtf8(Text);
            const TBytes Bytes = TEncoding::UTF8()->GetBytes(Text);
            ASSERT_EQ(std::string(Bytes.begin(), Bytes.end()), Expected) << Run;
            // StringToUtf8 and Utf8ToString are the lenient pair; on valid text they must give the
            // same bytes and text as the strict TEncoding conversion.
            EXPECT_EQ(StringToUtf8(Text), Expected) << Run;
            EXPECT_EQ(TEncoding::UTF8()->GetString(Bytes), Text) << Run;
            EXPECT_EQ(Utf8ToString(Expected), Text) << Run;
        }
    iconv_close(Cd);
    for (int Run = 0; Run <= 40; ++Run) {
        const std::string Ascii(size_t(Run), 'a');
        // Strict: the whole text is refused; lenient: one replacement character per refused byte.
        EXPECT_THROW(TEncoding::UTF8()->GetString(BytesOf(Ascii + "\xE2\x82" + Ascii)), EEncodingError)
            << Run;
        // For Run 2 the input "aa" E2 82 "aa" reads as "aa", two U+FFFD and "aa".
        EXPECT_EQ(Utf8ToString(Ascii + "\xE2\x82" + Ascii),
                  Utf8ToString(Ascii) + u"\uFFFD\uFFFD" + Utf8ToString(Ascii));
        const String Lone = Utf8ToString(Ascii) + String(1, Char(0xDC00)) + Utf8ToString(Ascii);
        EXPECT_THROW(TEncoding::UTF8()->GetBytes(Lone), EEncodingError) << Run;
        // The lenient writer puts EF BF BD, the UTF-8 form of U+FFFD, where the lone low surrogate
        // stood, while the strict GetBytes throws on the same text.
        EXPECT_EQ(StringToUtf8(Lone), Ascii + "\xEF\xBF\xBD" + Ascii) << Run;
    }
}

TEST(Encoding, Utf16InBothByteOrders) {
    // U+1F600 lies beyond 16 bits, so it appears as the surrogate pair D83D DE00 in both byte
    // arrays, each unit byte-swapped between LE and BE.
    const String Text = u"A\u00E4\u20AC\U0001F600";
    const TBytes LE = {0x41, 0x00, 0xE4, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE};
    const TBytes BE = {0x00, 0x41, 0x00, 0xE4, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00};
    EXPECT_EQ(TEncoding::Unicode()->GetBytes(Text), LE);
    EXPECT_EQ(TEncoding::BigEndianUnicode()->GetBytes(Text), BE);
    EXPECT_EQ(TEncoding::Unicode()->GetString(LE), Text);
    EXPECT_EQ(TEncoding::BigEndianUnicode()->GetString(BE), Text);
    EXPECT_EQ(TEncoding::Unicode()->GetPreamble(), (TBytes{0xFF, 0xFE}));
    EXPECT_EQ(TEncoding::BigEndianUnicode()->GetPreamble(), (TBytes{0xFE, 0xFF}));
    // Three bytes are one and a half UTF-16 units; the odd trailing byte makes the decode fail.
    EXPECT_THROW(TEncoding::Unicode()->GetString(TBytes{0x41, 0x00, 0x42}), EEncodingError);
}

TEST(Encoding, AnsiRoundTripsEveryByte) {
    // The 256 byte values in order, so Text[B] is the character read for byte B.
    TBytes All(256);
    for (int I = 0; I < 256; ++I)
        All[I] = Byte(I);
    String Text = TEncoding::ANSI()->GetString(All);
    // Each byte must map to exactly one character; a byte dropped or expanded would change the
    // size.
    ASSERT_EQ(Text.size(), 256u);
    EXPECT_EQ(TEncoding::ANSI()->GetBytes(Text), All);
    // The five bytes the code page leaves open keep their own number.
    for (Byte B : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(Text[B], Char(B));
    EXPECT_TRUE(TEncoding::ANSI()->GetPreamble().empty());
}

TEST(Encoding, AnsiAgreesWithTheSystemCodePageTable) {
    // glibc's converter is an independent source for the defined bytes.
    iconv_t Cd = iconv_open("UTF-16LE", "CP1252");
    ASSERT_NE(Cd, iconv_t(-1));
    int Compared = 0;
    for (int B = 0; B < 256; ++B) {
        char In = char(B);
        char Out[8];
        char* InP = &In;
        char* OutP = Out;
        size_t InLeft = 1, OutLeft = sizeof Out;
        if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == size_t(-1))
            continue; // one of the five undefined bytes
        // Each defined byte must convert to exactly one UTF-16 unit, two bytes of output.
        ASSERT_EQ(OutLeft, sizeof Out - 2);
        // The little-endian pair is rebuilt into a Char, low byte first.
        Char Expected = Char(Byte(Out[0]) | (Byte(Out[1]) << 8));
        EXPECT_EQ(TEncoding::ANSI()->GetString(TBytes{Byte(B)}), String(1, Expected)) << "byte " << B;
        ++Compared;
    }
    iconv_close(Cd);
    // Exactly the five undefined bytes are skipped, so 251 comparisons must have run.
    EXPECT_EQ(Compared, 256 - 5);
}

TEST(Encoding, AnsiWritesQuestionMarksForCharactersOutsideTheTable) {
    // The euro sign and ä are in the table, as 0x80 and 0xE4; U+0100, U+1F600 and U+4E2D are not
    // and each become one '?'. The emoji is two UTF-16 units yet yields a single '?', so six
    // characters give six bytes.
    EXPECT_EQ(TEncoding::ANSI()->GetBytes(u"\u20AC\u00E4\u0100x\U0001F600\u4E2D"),
              (TBytes{0x80, 0xE4, '?', 'x', '?', '?'}));
}

TEST(Encoding, GetBufferEncodingFindsByteOrderMarks) {
    // A buffer, the encoding its mark should select, and the mark's length in bytes, which
    // GetBufferEncoding returns.
    struct Case {
        TBytes Buffer;
        TEncoding* Expected;
        size_t Length;
    };
    const Case Cases[] = {
        {{0xEF, 0xBB, 0xBF, 'a'}, TEncoding::UTF8(), 3},
        {{0xFF, 0xFE, 'a', 0}, TEncoding::Unicode(), 2},
        {{0xFE, 0xFF, 0, 'a'}, TEncoding::BigEndianUnicode(), 2},
        {{0xEF, 0xBB}, TEncoding::ANSI(), 0}, // a mark cut short is no mark
        {{'a', 'b'}, TEncoding::ANSI(), 0},
        {{}, TEncoding::ANSI(), 0},
    };
    for (const auto& C : Cases) {
        // Starting from nullptr lets GetBufferEncoding choose; with no mark found it sets the
        // default passed in, here ANSI, and returns 0.
        TEncoding* Found = nullptr;
        EXPECT_EQ(TEncoding::GetBufferEncoding(C.Buffer, Found, TEncoding::ANSI()), C.Length);
        EXPECT_EQ(Found, C.Expected);
    }
    // A given encoding stays; only its own mark counts.
    TEncoding* Given = TEncoding::Unicode();
    // Given is already UTF-16 LE, so the UTF-8 mark is not taken and 0 is returned; the FF FE mark
    // of that encoding is found and its two bytes counted.
    EXPECT_EQ(TEncoding::GetBufferEncoding({0xEF, 0xBB, 0xBF}, Given), 0u);
    EXPECT_EQ(Given, TEncoding::Unicode());
    EXPECT_EQ(TEncoding::GetBufferEncoding({0xFF, 0xFE}, Given), 2u);
}

TEST(Encoding, StandardInstancesAndDerivedEncodings) {
    // IsStandardEncoding is true for the shared instances these accessors return.
    for (TEncoding* E : {TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode(),
                         TEncoding::Default(), TEncoding::ANSI()})
        EXPECT_TRUE(TEncoding::IsStandardEncoding(E));
    TUTF8NoBOM NoBOM;
    // An object of a derived class is not one of those instances, and neither is nullptr.
    EXPECT_FALSE(TEncoding::IsStandardEncoding(&NoBOM));
    EXPECT_FALSE(TEncoding::IsStandardEncoding(nullptr));

    EXPECT_EQ(TEncoding::UTF8()->GetPreamble(), (TBytes{0xEF, 0xBB, 0xBF}));
    EXPECT_TRUE(TEncoding::Default()->GetPreamble().empty());
    EXPECT_TRUE(NoBOM.GetPreamble().empty());
    // Overriding the preamble keeps the strict UTF-8 conversion.
    EXPECT_EQ(NoBOM.GetBytes(u"\u00E4"), (TBytes{0xC3, 0xA4}));
    EXPECT_THROW(NoBOM.GetString(TBytes{0xC3}), EEncodingError);
    // Default has no preamble but decodes UTF-8: C3 A4 becomes ä.
    EXPECT_EQ(TEncoding::Default()->GetString(TBytes{0xC3, 0xA4}), u"\u00E4");
}

TEST(Encoding, LoadTextFileDetectsTheEncoding) {
    TTempFolder Dir;
    struct Case {
        TBytes Bytes;
        String Text;
        TEncoding* Detected;
    };
    // Each file's bytes, the text LoadTextFile must return and the encoding it must report;
    // without a mark the bytes are read as Default, and an empty file gives empty text and
    // Default.
    const Case Cases[] = {
        {{0xEF, 0xBB, 0xBF, 0xC3, 0xA4, '\n'}, u"\u00E4\n", TEncoding::UTF8()},
        {{0xC3, 0xA4, '\n'}, u"\u00E4\n", TEncoding::Default()},
        {{0xFF, 0xFE, 0xE4, 0x00}, u"\u00E4", TEncoding::Unicode()},
        {{0xFE, 0xFF, 0x00, 0xE4}, u"\u00E4", TEncoding::BigEndianUnicode()},
        {{}, u"", TEncoding::Default()},
    };
    const String Name = Dir.File("t.txt");
    for (const auto& C : Cases) {
        WriteFileBytes(Name, C.Bytes);
        TEncoding* Detected = nullptr;
        EXPECT_EQ(LoadTextFile(Name, Detected), C.Text);
        EXPECT_EQ(Detected, C.Detected);
        // Writing back with the mark of the encoding found gives the same file.
        SaveTextFile(Name, C.Text, Detected, true);
        // Default's preamble is empty, so asking for a mark adds nothing to the files that had
        // none, and the bytes match again.
        EXPECT_EQ(ReadFileBytes(Name), C.Bytes);
    }
}

TEST(Encoding, LoadTextFileFallsBackOnlyWhenAsked) {
    TTempFolder Dir;
    const String Name = Dir.File("latin.txt");
    // The bytes 0xFC and a trailing 0x80 make this invalid UTF-8; in the ANSI table they are ü and
    // the euro sign.
    WriteFileBytes(Name, {'M', 0xFC, 'n', 'z', 0x80});
    TEncoding* Detected = nullptr;
    // Without a fallback the decoding error reaches the caller.
    EXPECT_THROW(LoadTextFile(Name, Detected), EEncodingError);
    // With the ANSI fallback the bytes are read by that table and Detected reports the fallback.
    EXPECT_EQ(LoadTextFile(Name, Detected, TEncoding::ANSI()), u"M\u00FCnz\u20AC");
    EXPECT_EQ(Detected, TEncoding::ANSI());
    // Valid UTF-8 does not fall back.
    WriteFileBytes(Name, {0xC3, 0xBC});
    EXPECT_EQ(LoadTextFile(Name, Detected, TEncoding::ANSI()), u"\u00FC");
    EXPECT_EQ(Detected, TEncoding::Default());
    // A missing file fails on opening, with EFOpenError rather than an encoding error.
    EXPECT_THROW(LoadTextFile(Dir.File("missing.txt"), Detected), EFOpenError);
}

TEST(Encoding, SaveTextFileWritesNoMarkUnlessAsked) {
    TTempFolder Dir;
    const String Name = Dir.File("out.txt");
    // With no encoding given the text is written as UTF-8 without a mark.
    SaveTextFile(Name, u"\u00E4");
    EXPECT_EQ(ReadFileBytes(Name), (TBytes{0xC3, 0xA4}));
    SaveTextFile(Name, u"\u00E4", TEncoding::UTF8());
    EXPECT_EQ(ReadFileBytes(Name), (TBytes{0xC3, 0xA4}));
    // Only the explicit true adds the three-byte UTF-8 mark.
    SaveTextFile(Name, u"\u00E4", TEncoding::UTF8(), true);
    EXPECT_EQ(ReadFileBytes(Name), (TBytes{0xEF, 0xBB, 0xBF, 0xC3, 0xA4}));
    // Text that cannot be encoded leaves the file as it was.
    EXPECT_THROW(SaveTextFile(Name, String(1, Char(0xD800))), EEncodingError);
    EXPECT_EQ(ReadFileBytes(Name), (TBytes{0xEF, 0xBB, 0xBF, 0xC3, 0xA4}));
}

namespace {

// What iconv makes of UTF-16 text in another encoding, as bytes.
std::string IconvFromUtf16(const String& Text, const char* To) {
    iconv_t Cd = iconv_open(To, "UTF-16LE");
    EXPECT_NE(Cd, iconv_t(-1));
    std::string In(reinterpret_cast<const char*>(Text.data()), Text.size() * 2),
        Out(Text.size() * 8 + 16, '\0');
    char* InP = In.data();
    char* OutP = Out.data();
    size_t InLeft = In.size(), OutLeft = Out.size();
    EXPECT_NE(iconv(Cd, &InP, &InLeft, &OutP, &OutLeft), size_t(-1));
    iconv(Cd, nullptr, nullptr, &OutP, &OutLeft); // closes an open shifted run
    iconv_close(Cd);
    Out.resize(Out.size() - OutLeft);
    return Out;
}

std::string AsText(const TBytes& B) {
    // Copies the bytes into a std::string so gtest compares and prints them as text.
    return std::string(B.begin(), B.end());
}

} // namespace

TEST(Encoding, AsciiKeepsSevenBitsAndMarksTheRest) {
    TEncoding* E = TEncoding::ASCII();
    EXPECT_TRUE(E->GetPreamble().empty());
    // Tab, tilde and 0x7F are below 0x80 and kept; ä and the euro sign become one '?' each.
    EXPECT_EQ(AsText(E->GetBytes(u"Abc \t~\x7F\u00E4\u20AC")), std::string("Abc \t~\x7F??"));
    const Byte Raw[] = {'h', 'i', 0x80, 0xFF, '!'};
    // The bytes 0x80 and 0xFF each read as '?'; the second is spelled \x3F in the literal.
    EXPECT_EQ(E->GetString(Raw, sizeof Raw), u"hi?\x3F!");
    EXPECT_TRUE(TEncoding::IsStandardEncoding(E));
}

TEST(Encoding, Utf7RoundTripsAndIconvReadsWhatItWrites) {
    TEncoding* E = TEncoding::UTF7();
    EXPECT_TRUE(E->GetPreamble().empty());
    EXPECT_TRUE(TEncoding::IsStandardEncoding(E));
    // The cases include '+' and '-', which open and close a shifted run in UTF-7, non-ASCII
    // characters alone and in runs, an emoji as a surrogate pair, CR LF, and ASCII punctuation.
    const String Cases[] = {
        u"",
        u"Hi Mom -\u263A-!",
        u"A\u2262\u0391.",
        u"1 + 1 = 2",
        u"\u65E5\u672C\u8A9E",
        u"\"quoted\";semi;colon\r\nnext line",
        u"\u00E4\u00F6\u00FC\u00DF-x",
        u"\U0001F600 at the end \u00E9",
        u"~\\{}[]",
    };
    for (const String& S : Cases) {
        TBytes Bytes = E->GetBytes(S);
        // UTF-7 output is seven-bit: every byte must be below 0x80.
        for (Byte B : Bytes)
            EXPECT_LT(B, 0x80);
        EXPECT_EQ(E->GetString(Bytes), S);
        // iconv, a decoder of its own, reads our bytes back to the same text
        iconv_t Cd = iconv_open("UTF-16LE", "UTF-7");
        ASSERT_NE(Cd, iconv_t(-1));
        std::string In = AsText(Bytes), Out(S.size() * 2 + 16, '\0');
        char* InP = In.data();
        char* OutP = Out.data();
        size_t InLeft = In.size(), OutLeft = Out.size();
        EXPECT_NE(iconv(Cd, &InP, &InLeft, &OutP, &OutLeft), size_t(-1)) << AsText(Bytes);
        iconv_close(Cd);
        Out.resize(Out.size() - OutLeft);
        // iconv's output is UTF-16LE; half its byte count is the number of units compared with S.
        EXPECT_EQ(String(reinterpret_cast<const Char*>(Out.data()), Out.size() / 2), S) << AsText(Bytes);
        // and we read what iconv writes
        TBytes Theirs;
        for (char C : IconvFromUtf16(S, "UTF-7"))
            Theirs.push_back(Byte(C));
        EXPECT_EQ(E->GetString(Theirs), S);
    }
    // A '+' in the text is written as "+-", so it does not open a shifted run.
    EXPECT_EQ(AsText(E->GetBytes(u"1+1")), "1+-1");
}

TEST(Encoding, Utf7RefusesBytesItCannotHold) {
    // A byte above 0x7F cannot occur in UTF-7, and the other two are shifted runs the decoder does
    // not accept; each must throw rather than decode with replacements.
    for (const char* Bad : {"ab\x80", "+AGF-", "+AB-"}) {
        TBytes B(Bad, Bad + std::strlen(Bad));
        EXPECT_THROW(TEncoding::UTF7()->GetString(B), EEncodingError) << Bad;
    }
}

// Every byte of a single-byte Windows code page reads as the system's converter reads it, and
// writes back to itself; a code page of two-byte characters reads its pairs and refuses a first
// byte alone; the shared instances are standard and outlive every caller.
TEST(Encoding, WindowsCodePagesAgreeWithIconv) {
    // For each of these single-byte pages only the bytes 0x80 to 0xFF are compared with iconv.
    for (int Page : {1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 874, 437, 850, 866}) {
        SCOPED_TRACE(Page);
        TEncoding* E = TEncoding::CodePage(Page);
        ASSERT_NE(E, nullptr);
        EXPECT_TRUE(TEncoding::IsStandardEncoding(E));
        // A second lookup returns the same pointer, so the instance is shared.
        EXPECT_EQ(TEncoding::CodePage(Page), E);
        iconv_t Cd = iconv_open("UTF-16LE", ("CP" + std::to_string(Page)).c_str());
        ASSERT_NE(Cd, iconv_t(-1));
        for (int B = 0x80; B < 0x100; ++B) {
            char In = char(B);
            char16_t Out[4] = {};
            char* InP = &In;
            char* OutP = reinterpret_cast<char*>(Out);
            size_t InLeft = 1, OutLeft = sizeof(Out);
            // A converter that waits for a combining mark gives the character when flushed.
            const bool Converted = iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) != size_t(-1) &&
                                   iconv(Cd, nullptr, nullptr, &OutP, &OutLeft) != size_t(-1);
            // Resets the converter's state, so a character pending from one byte cannot leak into
            // the next.
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
            if (!Converted || OutLeft != sizeof(Out) - 2) continue; // a byte the code page leaves undefined
            const String Text = E->GetString(TBytes{Byte(B)});
            EXPECT_EQ(Text, String(1, Char(Out[0]))) << B;
            // Writing the character back must give the one byte, so each defined byte round-trips.
            EXPECT_EQ(E->GetBytes(Text), TBytes{Byte(B)}) << B;
        }
        iconv_close(Cd);
    }
    EXPECT_EQ(TEncoding::CodePage(1251)->GetString(BytesOf("\xcf\xf0\xe8\xe2\xe5\xf2")),
              u"\u041f\u0440\u0438\u0432\u0435\u0442");
    // Unlike ANSI, which writes '?', this code page throws on a character outside its table.
    EXPECT_THROW(TEncoding::CodePage(1251)->GetBytes(u"\u4e2d"), EEncodingError);
    TEncoding* Japanese = TEncoding::CodePage(932);
    ASSERT_NE(Japanese, nullptr);
    // Code page 932 reads 83 65 as one character, while 'a' stays a single byte.
    EXPECT_EQ(Japanese->GetString(BytesOf("a\x83\x65")), u"a\u30c6");
    EXPECT_EQ(Japanese->GetBytes(u"a\u30c6"), BytesOf("a\x83\x65"));
    // A first byte with nothing after it is refused.
    EXPECT_THROW(Japanese->GetString(BytesOf("\x83")), EEncodingError);
    // 1252 returns the ANSI instance itself and 65001 the UTF8 one; an unknown number or 0 gives
    // nullptr.
    EXPECT_EQ(TEncoding::CodePage(1252), TEncoding::ANSI());
    EXPECT_EQ(TEncoding::CodePage(65001), TEncoding::UTF8());
    EXPECT_EQ(TEncoding::CodePage(99999), nullptr);
    EXPECT_EQ(TEncoding::CodePage(0), nullptr);
}
