// The C and C++ highlighter and the sketch highlighter: the token streams of typical lines,
// the state carried between lines and the rescan it allows, and agreement with Debian's own
// Pygments C++ lexer over every example sketch Debian ships.

#include "CodeEditSupport.h"

#include "editor/HighlighterArduino.h"
#include "platform/base/Format.h"
#include "platform/base/Ini.h"
#include "platform/base/Registry.h"
#include "platform/base/Strings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

using namespace HighlighterCpp;

namespace {

// Indexed by GetTokenKind, so the order must match the highlighter's token kinds; the last name
// belongs to the sketch highlighter's extra kind.
const char* const KindNames[] = {"Asm",    "Comment", "Directive", "Identifier", "Key",     "Null",
                                 "Number", "Space",   "String",    "Symbol",     "Unknown", "Char",
                                 "Float",  "Hex",     "Octal",     "Arduino"};

// The tokens of one line as Kind[text], symbols as Symbol/sub-kind[text]; Range carries the
// state from the line before and takes the state at the line's end.
std::string Tokens(TCodeCppHighlighter& H, const String& Line, TCodeEditRange& Range) {
    // The carried state is installed before the line is set, so the first token is read in the
    // state an unclosed comment or string left.
    H.SetRange(Range);
    H.SetLine(Line, 0);
    std::string Out;
    // Tokens are joined by one blank, and each token's text sits in brackets so blanks inside a
    // token stay visible.
    for (; !H.GetEol(); H.Next()) {
        Out += Out.empty() ? "" : " ";
        Out += KindNames[H.GetTokenKind()];
        // A symbol adds its extended kind as a number, the same format Sym builds for the expected
        // strings.
        if (H.GetTokenKind() == HighlighterCpp::tkSymbol) Out += "/" + std::to_string(H.ExtendedTokenKind());
        Out += "[" + U8(H.GetToken()) + "]";
    }
    // The state after the last token is handed back for the next line.
    Range = H.GetRange();
    return Out;
}

std::string Tokens(TCodeCppHighlighter& H, const String& Line) {
    // A lone line starts from rsUnknown, the state with nothing open.
    TCodeEditRange Range = rsUnknown;
    return Tokens(H, Line, Range);
}

// Builds the same text Tokens writes for a symbol, from the extended kind and its text.
std::string Sym(TxtkTokenKind Kind, const char* Text) {
    return "Symbol/" + std::to_string(int(Kind)) + "[" + Text + "]";
}

} // namespace

// Notable rows: 019 is Unknown because 9 is no octal digit; 1e has an exponent without digits, so
// it splits into Unknown 1 and identifier e; 0x alone is Unknown. A # at line start opens a
// directive that stops before a // comment, while a # mid-line is Unknown. asm with a brace makes
// everything up to the closing brace Asm, the braces staying symbols; asm without one runs until
// the semicolon.
TEST(HighlighterCpp, TokenStreamsOfSingleLines) {
    TCodeCppHighlighter H;
    const struct {
        const char16_t* Line;
        std::string Want;
    } Cases[] = {
        {u"unsigned long x = 0x1F;", "Key[unsigned] Space[ ] Key[long] Space[ ] Identifier[x] Space[ ] " +
                                         Sym(xtkAssign, "=") + " Space[ ] Hex[0x1F] " +
                                         Sym(xtkSemiColon, ";")},
        {u"Int int", "Identifier[Int] Space[ ] Key[int]"},
        {u"012 019 1.5e-3", "Octal[012] Space[ ] Unknown[019] Space[ ] Float[1.5e-3]"},
        {u"1e 12abc", "Unknown[1] Identifier[e] Space[ ] Unknown[12] Identifier[abc]"},
        {u"0x ", "Unknown[0x] Space[ ]"},
        {u"10UL 0.5f 7", "Number[10UL] Space[ ] Float[0.5f] Space[ ] Number[7]"},
        {u"a.b", "Identifier[a] " + Sym(xtkPoint, ".") + " Identifier[b]"},
        {u"x = .5", "Identifier[x] Space[ ] " + Sym(xtkAssign, "=") + " Space[ ] Float[.5]"},
        {u"#define X 1 // one", "Directive[#define X 1 ] Comment[// one]"},
        {u"x # y", "Identifier[x] Space[ ] Unknown[#] Space[ ] Identifier[y]"},
        {u"c = '\\'' + \"a\\\"b\";", "Identifier[c] Space[ ] " + Sym(xtkAssign, "=") +
                                         " Space[ ] Char['\\''] Space[ ] " + Sym(xtkAdd, "+") +
                                         " Space[ ] String[\"a\\\"b\"] " + Sym(xtkSemiColon, ";")},
        {u"a->b <<= c >>= d ... e::f",
         "Identifier[a] " + Sym(xtkArrow, "->") + " Identifier[b] Space[ ] " +
             Sym(xtkShiftLeftAssign, "<<=") + " Space[ ] Identifier[c] Space[ ] " +
             Sym(xtkShiftRightAssign, ">>=") + " Space[ ] Identifier[d] Space[ ] " + Sym(xtkEllipse, "...") +
             " Space[ ] Identifier[e] " + Sym(xtkScopeResolution, "::") + " Identifier[f]"},
        {u"a@b", "Identifier[a] Unknown[@] Identifier[b]"},
        {u"asm { mov ax, 1 } x", "Key[asm] Space[ ] " + Sym(xtkBraceOpen, "{") +
                                     " Space[ ] Asm[mov] Space[ ] Asm[ax] Asm[,] Space[ ] Asm[1] Space[ ] " +
                                     Sym(xtkBraceClose, "}") + " Space[ ] Identifier[x]"},
        {u"asm mov ax; x",
         "Key[asm] Space[ ] Asm[mov] Space[ ] Asm[ax] " + Sym(xtkSemiColon, ";") + " Space[ ] Identifier[x]"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Tokens(H, C.Line), C.Want) << U8(C.Line);
}

// Each row feeds its lines in order through one Range: an unclosed comment, a string ending in a
// backslash, a directive ending in a backslash, a comment opened inside a directive, and an asm
// block. After the directive's comment closes, the rest of that line returns to directive.
TEST(HighlighterCpp, StatesCarryCommentsStringsAndDirectivesOverLines) {
    TCodeCppHighlighter H;
    const struct {
        std::vector<const char16_t*> Lines;
        std::vector<std::string> Want;
        std::vector<TRangeState> Ranges;
    } Cases[] = {
        {{u"/* a", u"b */ int"}, {"Comment[/* a]", "Comment[b */] Space[ ] Key[int]"}, {rsAnsiC, rsUnknown}},
        {{u"s = \"ab\\", u"cd\" x"},
         {"Identifier[s] Space[ ] " + Sym(xtkAssign, "=") + " Space[ ] String[\"ab\\]",
          "String[cd\"] Space[ ] Identifier[x]"},
         {rsMultiLineString, rsUnknown}},
        {{u"#define A \\", u"  1", u"x"},
         {"Directive[#define A \\]", "Directive[  1]", "Identifier[x]"},
         {rsMultiLineDirective, rsUnknown, rsUnknown}},
        {{u"#if A /* why", u"not */ && B", u"x"},
         {"Directive[#if A ] Comment[/* why]", "Comment[not */] Directive[ && B]", "Identifier[x]"},
         {rsDirectiveComment, rsUnknown, rsUnknown}},
        {{u"asm {", u"/* c */ mov", u"}"},
         {"Key[asm] Space[ ] " + Sym(xtkBraceOpen, "{"), "Comment[/* c */] Space[ ] Asm[mov]",
          Sym(xtkBraceClose, "}")},
         {rsAsmBlock, rsAsmBlock, rsUnknown}},
    };
    // Range starts at rsUnknown per row, so no row inherits state from the one before.
    for (const auto& C : Cases) {
        TCodeEditRange Range = rsUnknown;
        for (size_t I = 0; I < C.Lines.size(); ++I) {
            EXPECT_EQ(Tokens(H, C.Lines[I], Range), C.Want[I]) << U8(C.Lines[I]);
            EXPECT_EQ(Range, C.Ranges[I]) << U8(C.Lines[I]);
        }
    }
}

TEST(HighlighterCpp, KeywordsHaveSlotsOfTheirOwnAndTheAttributesTheirNames) {
    TCodeCppHighlighter H;
    // The three assembler words' slots, and every keyword found again by its own hash.
    const struct {
        const char16_t* Word;
        unsigned Slot;
    } Slots[] = {{u"__asm", 70}, {u"asm", 189}, {u"_asm", 191}};
    // HashKey(0) hashes the word at position 0 of the line just set; the slots are checked as
    // given.
    for (const auto& S : Slots) {
        H.SetLine(S.Word, 0);
        EXPECT_EQ(H.HashKey(0), S.Slot) << U8(S.Word);
    }
    // Each word must come out as a reserved word, so its hash finds its own entry.
    for (const char16_t* W : {u"__published", u"reinterpret_cast", u"wchar_t", u"while", u"do"})
        EXPECT_EQ(Tokens(H, W), "Key[" + U8(W) + "]");
    // Index 4 gives the space attribute; index 6 has no attribute in the C and C++ highlighter,
    // though the sketch highlighter fills it.
    EXPECT_EQ(H.GetDefaultAttribute(4), H.SpaceAttri());
    EXPECT_EQ(H.GetDefaultAttribute(6), nullptr);
    EXPECT_EQ(H.AttrCount(), 14);
    EXPECT_EQ(H.CommentAttri()->Style(), TFontStyles{fsItalic});
    EXPECT_EQ(H.KeyAttri()->Name(), u"ReservedWord");
    EXPECT_EQ(H.InvalidAttri()->FriendlyName(), u"Illegal Char");
    // The filter is not stored and user settings are offered, which the next test relies on.
    EXPECT_FALSE(H.IsFilterStored());
    EXPECT_TRUE(H.Capabilities().Contains(hcUserSettings));
    EXPECT_GE(GetPlaceableHighlighters().FindByName(u"CandCPlusPlus"), 0);
}

// Sets up three installed versions and their colours, then checks that UseUserSettings takes a
// version only when every entry it reads is present, and otherwise puts back any attribute it had
// already changed.
TEST(HighlighterCpp, TakesTheColoursOfAnInstalledVersionWholeOrNotAtAll) {
    const String Key = TCodeCppHighlighter::UserSettingsKey;
    // The entries of every attribute, in the order the import reads them.
    const std::vector<String> Entries = {
        u"Comment", u"Identifier", u"Illegal Char", u"Reserved word", u"Integer", u"Float",       u"Hex",
        u"Octal",   u"Whitespace", u"String",       u"Character",     u"Symbol",  u"Preprocessor"};
    {
        TRegistry Machine;
        Machine.SetRootKey(HKEY_LOCAL_MACHINE);
        // The machine keys make the versions known; OpenKey with true creates them.
        for (const char16_t* Version : {u"1.0", u"6.0", u"7.0"})
            ASSERT_TRUE(Machine.OpenKey(u"\\" + Key + u"\\" + Version, true));
    }
    {
        // The colours as the registry keeps them, written at once.
        TMemIniFile Registry(TRegistry::FileName());
        const String User = u"HKEY_CURRENT_USER\\" + Key;
        // 1.0: one key of values, blanks in the names as "_"; blue on the palette's black, bold.
        for (const String& E : Entries)
            Registry.WriteString(User + u"\\1.0\\Highlight", StringReplace(E, u" ", u"_", rfReplaceAll),
                                 u"sz:0,0,B,0,0,12,0");
        // Plain_text is the entry 1.0 uses for the assembler attribute, as the last check shows.
        Registry.WriteString(User + u"\\1.0\\Highlight", u"Plain_text", u"sz:0,0,,0,0,9,0");
        // 6.0: a key per entry, red on yellow, its assembler green; 7.0 has its assembler only.
        const auto WriteNew = [&](const String& Version, const String& Entry, int Fore) {
            const String Section = User + u"\\" + Version + u"\\Editor\\Highlight\\" + Entry;
            // Colours go in as eight hex digits after dword:, the background fixed at 0000000b and
            // each flag at 0.
            Registry.WriteString(Section, u"Foreground Color", Format(u"dword:%.8x", {Fore}));
            Registry.WriteString(Section, u"Background Color", u"dword:0000000b");
            for (const char16_t* Flag :
                 {u"Bold", u"Italic", u"Underline", u"Default Foreground", u"Default Background"})
                Registry.WriteString(Section, Flag, u"sz:0");
        };
        for (const String& E : Entries)
            WriteNew(u"6.0", E, 9);
        // 6.0 is completed by its assembler entry; 7.0 gets only the assembler and lacks every
        // other entry.
        WriteNew(u"6.0", u"Assembler", 2);
        WriteNew(u"7.0", u"Assembler", 2);
        // Every value reaches the registry's file before the highlighter reads it.
        Registry.UpdateFile();
    }
    TCodeArduHighlighter H;
    TStringList Versions;
    // The versions are listed in this order, so UseUserSettings takes 0 for 1.0, 1 for 6.0 and 2
    // for 7.0.
    H.EnumUserSettings(&Versions);
    ASSERT_EQ(Versions.Count(), 3);
    EXPECT_EQ(U8(Versions.Strings(0) + u" " + Versions.Strings(1) + u" " + Versions.Strings(2)),
              "1.0 6.0 7.0");

    // A text snapshot of every attribute's foreground, background and style, so whole states can
    // be compared.
    const auto Colours = [&] {
        std::string Out;
        for (int I = 0; I < H.AttrCount(); ++I)
            Out += U8(H.Attribute(I)->Name()) + "=" + std::to_string(H.Attribute(I)->Foreground()) + "/" +
                   std::to_string(H.Attribute(I)->Background()) + "/" +
                   std::to_string(H.Attribute(I)->IntegerStyle()) + " ";
        return Out;
    };
    const std::string Before = Colours();
    // Index 2 is 7.0, the version with only an assembler entry.
    EXPECT_FALSE(H.UseUserSettings(2)) << "a version without every colour";
    EXPECT_EQ(Colours(), Before) << "the assembler's colours, read before the missing one, are put back";
    // Indexes past the list or below zero are refused without touching the colours.
    EXPECT_FALSE(H.UseUserSettings(3));
    EXPECT_FALSE(H.UseUserSettings(-1));
    EXPECT_EQ(Colours(), Before);

    // Index 1 is 6.0, which has every entry, so all of them apply.
    ASSERT_TRUE(H.UseUserSettings(1));
    EXPECT_EQ(H.CommentAttri()->Foreground(), clRed);
    EXPECT_EQ(H.CommentAttri()->Background(), clYellow);
    EXPECT_EQ(H.SymbolAttri()->Foreground(), clRed);
    EXPECT_EQ(H.AsmAttri()->Foreground(), clGreen);
    EXPECT_EQ(H.ArduinoAttri()->Foreground(), clNone) << "the sketch words have no entry";

    // Index 0 is 1.0; its values overwrite what 6.0 set, the assembler among them.
    ASSERT_TRUE(H.UseUserSettings(0));
    EXPECT_EQ(H.DirecAttri()->Foreground(), clBlue);
    EXPECT_EQ(H.DirecAttri()->Background(), clBlack);
    EXPECT_EQ(H.DirecAttri()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(H.AsmAttri()->Foreground(), clRed) << "1.0 names it plain text";
}

TEST(HighlighterArduino, LibraryWordsAreWholeIdentifiers) {
    TCodeArduHighlighter H;
    const struct {
        const char16_t* Line;
        std::string Want;
    } Cases[] = {
        {u"Serial.println(x);", "Arduino[Serial] " + Sym(xtkPoint, ".") + " Arduino[println] " +
                                    Sym(xtkRoundOpen, "(") + " Identifier[x] " + Sym(xtkRoundClose, ")") +
                                    " " + Sym(xtkSemiColon, ";")},
        {u"y = map", "Identifier[y] Space[ ] " + Sym(xtkAssign, "=") + " Space[ ] Arduino[map]"},
        {u"Delay delay", "Identifier[Delay] Space[ ] Arduino[delay]"},
        {u"int8_t void", "Arduino[int8_t] Space[ ] Key[void]"},
        // A word that only begins with a listed one is no library word.
        {u"explicit minutes reader endless maxValue", "Key[explicit] Space[ ] Identifier[minutes] Space[ ] "
                                                      "Identifier[reader] Space[ ] Identifier[endless] "
                                                      "Space[ ] Identifier[maxValue]"},
        {u"atan2 Serial1 readBytes", "Arduino[atan2] Space[ ] Arduino[Serial1] Space[ ] Arduino[readBytes]"},
        {u"asm { delay }", "Key[asm] Space[ ] " + Sym(xtkBraceOpen, "{") + " Space[ ] Asm[delay] Space[ ] " +
                               Sym(xtkBraceClose, "}")},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Tokens(H, C.Line), C.Want) << U8(C.Line);

    // 108 built-in library words; the lines below replace them.
    EXPECT_EQ(H.ArduinoKeywords()->Count(), 108);
    EXPECT_EQ(H.GetDefaultAttribute(6), H.ArduinoAttri());
    EXPECT_EQ(H.GetFriendlyLanguageName(), u"ARDUINO");
    EXPECT_EQ(H.GetLanguageName(), u"CandCPlusPlus");
    // A stored word list replaces the built-in one.
    TStringList Words;
    Words.Add(u"blink");
    // With the list replaced, delay becomes a plain identifier and only blink is a library word.
    H.SetArduinoKeywords(&Words);
    EXPECT_EQ(Tokens(H, u"blink delay"), "Arduino[blink] Space[ ] Identifier[delay]");
}

namespace {

// Counts SetLine calls, the number of lines the control has the highlighter scan.
struct TCountingHighlighter : TCodeCppHighlighter {
    int Lines = 0;
    void SetLine(const String& Value, int LineNumber) override {
        ++Lines;
        TCodeCppHighlighter::SetLine(Value, LineNumber);
    }
};

// A control on a form, coloured by a counting highlighter.
struct HighlighterCppScan : ::testing::Test {
    // Declared before Form, so it is destroyed after the form and the control that uses it.
    TCountingHighlighter H;
    TForm Form{nullptr};
    TCodeEdit* Edit = new TCodeEdit(&Form);
    // The highlighter is attached before any text is loaded, so every load is scanned by it.
    void SetUp() override { Edit->SetHighlighter(&H); }
    // Count lines, line I given by Line(I), loaded as one text.
    void Load(int Count, const std::function<const char16_t*(int)>& Line) {
        String Text;
        for (int I = 0; I < Count; ++I)
            Text += String(I > 0 ? u"\r\n" : u"") + Line(I);
        Edit->SetText(Text);
    }
};

} // namespace

// An edit rescans the lines after it only until one ends in the state it had before; the
// control then paints the lines whose state changed.
TEST_F(HighlighterCppScan, AnEditRescansUntilALineEndsAsBefore) {
    // Two hundred identical lines that end in a line comment, so every line ends in rsUnknown.
    Load(200, [](int) { return u"int x; // line"; });
    EXPECT_EQ(Edit->Buffer()->LineRange(199), rsUnknown);

    H.Lines = 0;
    Edit->Lines()->SetString(10, u"int y;");
    EXPECT_EQ(H.Lines, 1); // the changed line alone, which ends as before

    H.Lines = 0;
    Edit->Lines()->SetString(10, u"int y; /* open");
    EXPECT_EQ(Edit->Buffer()->LineRange(199), rsAnsiC);
    EXPECT_EQ(H.Lines, 190);

    H.Lines = 0;
    Edit->Lines()->Insert(20, u"*/");
    EXPECT_EQ(Edit->Buffer()->LineRange(20), rsUnknown);
    EXPECT_EQ(Edit->Buffer()->LineRange(200), rsUnknown);
    EXPECT_EQ(H.Lines, 181);

    // The line that takes a deleted one's place is scanned, and ends as before.
    H.Lines = 0;
    Edit->Lines()->Delete(5);
    EXPECT_EQ(H.Lines, 1);
}

// A text loaded anew is scanned as far as a line's state is read, so that opening a long file
// scans only the lines shown; every state read is the one a scan of every line gives, after
// edits before, among and past the lines scanned.
TEST_F(HighlighterCppScan, ALoadedTextIsScannedAsFarAsAStateIsRead) {
    Load(300, [](int I) {
        return I == 100 ? u"int a; /* open" : I == 200 ? u"close */ int b;" : u"int x; // line";
    });
    // Loading scans nothing until a state is read.
    EXPECT_EQ(H.Lines, 0);
    EXPECT_EQ(Edit->Buffer()->LineRange(150), rsAnsiC);
    EXPECT_EQ(H.Lines, 151);
    // Past the lines scanned an edit scans nothing; among them, as far as the states change
    // (to the open comment at line 100) or as far as they are known (150, one line put in).
    H.Lines = 0;
    Edit->Lines()->SetString(250, u"int y; /* open");
    EXPECT_EQ(H.Lines, 0);
    Edit->Lines()->SetString(50, u"/* open");
    EXPECT_EQ(H.Lines, 51);
    H.Lines = 0;
    Edit->Lines()->Insert(120, u"*/");
    EXPECT_EQ(H.Lines, 32);
    Edit->Lines()->Delete(20);
    // A fresh highlighter scans every line from the reset state, giving the reference the
    // control's states must equal.
    auto FullScan = [&] {
        TCodeCppHighlighter Fresh;
        std::vector<TCodeEditRange> States;
        Fresh.ResetRange();
        for (int I = 0; I < Edit->Lines()->Count(); ++I) {
            Fresh.SetLine(Edit->Lines()->Strings(I), I);
            Fresh.NextToEol();
            States.push_back(Fresh.GetRange());
        }
        return States;
    };
    const std::vector<TCodeEditRange> Expected = FullScan();
    // One line inserted and one deleted keep the count at 300.
    ASSERT_EQ(Expected.size(), 300u);
    // Reading every seventh line from the end first asks for states far past the scanned part;
    // then every line is checked in order.
    for (int I = 299; I >= 0; I -= 7)
        EXPECT_EQ(Edit->Buffer()->LineRange(I), Expected[size_t(I)]) << I;
    for (int I = 0; I < 300; ++I)
        EXPECT_EQ(Edit->Buffer()->LineRange(I), Expected[size_t(I)]) << I;
}

// ---- Agreement with Pygments' C++ lexer -----------------------------------------------------

namespace {

// What a character is, in terms both lexers can be mapped to.
enum class TCat {
    // Both lexers' kinds are reduced to these; Error also takes any kind that has no mapping.
    Comment,
    Directive,
    Keyword,
    Name,
    Number,
    Float,
    Hex,
    Octal,
    Char,
    String,
    Symbol,
    Error,
    Asm
};
const char* const CatNames[] = {"comment", "directive", "keyword", "name",   "number", "float", "hex",
                                "octal",   "char",      "string",  "symbol", "error",  "asm"};

// Our kinds. The sketch library's words are names to Pygments, which knows no library.
TCat OurCategory(int Kind) {
    // Space, null and unknown kinds fall to Error; blanks are never compared, so a character we
    // call unknown meets Pygments' error tokens on equal terms.
    switch (Kind) {
    case tkComment:
        return TCat::Comment;
    case tkDirective:
        return TCat::Directive;
    case tkKey:
        return TCat::Keyword;
    case tkIdentifier:
    case HighlighterArduino::tkArduino:
        return TCat::Name;
    case tkNumber:
        return TCat::Number;
    case HighlighterCpp::tkFloat:
        return TCat::Float;
    case tkHex:
        return TCat::Hex;
    case tkOctal:
        return TCat::Octal;
    case HighlighterCpp::tkChar:
        return TCat::Char;
    case HighlighterCpp::tkString:
        return TCat::String;
    case tkSymbol:
        return TCat::Symbol;
    case tkAsm:
        return TCat::Asm;
    default:
        return TCat::Error;
    }
}

// Pygments' token types, by their longest matching prefix.
TCat PygmentsCategory(const std::string& Type) {
    // Searched in order and the first prefix wins, so each longer prefix is listed before the
    // shorter one it extends, as Token.Comment.Preproc before Token.Comment.
    static const std::pair<const char*, TCat> Map[] = {
        {"Token.Comment.Preproc", TCat::Directive},
        {"Token.Comment", TCat::Comment},
        {"Token.Keyword", TCat::Keyword},
        {"Token.Name", TCat::Name},
        {"Token.Literal.String.Char", TCat::Char},
        {"Token.Literal.String", TCat::String},
        {"Token.Literal.Number.Float", TCat::Float},
        {"Token.Literal.Number.Hex", TCat::Hex},
        {"Token.Literal.Number.Oct", TCat::Octal},
        {"Token.Literal.Number", TCat::Number},
        {"Token.Operator", TCat::Symbol},
        {"Token.Punctuation", TCat::Symbol},
        {"Token.Error", TCat::Error},
    };
    // rfind from position 0 is a starts-with test.
    for (const auto& [Prefix, Cat] : Map)
        if (Type.rfind(Prefix, 0) == 0) return Cat;
    // Any type not listed counts as Error.
    return TCat::Error;
}

// One stretch of characters on which the two disagree.
struct TDifference {
    // Our token and Pygments' token around the first disagreeing character, with the line, so a
    // rule or the report can see both.
    int OurKind;
    TCat Ours, Theirs;
    std::string OurToken, TheirToken, TheirType, Line;
};

struct TRule {
    const char* Why;
    // Returns true when the rule accounts for the difference.
    std::function<bool(const TDifference&)> Explains;
};

bool Among(const std::string& S, std::initializer_list<const char*> Words) {
    for (const char* W : Words)
        if (S == W) return true;
    return false;
}

// Prints an F line with each file name, then one line per token with its character offset, length
// and type; CRLF becomes LF first, as the test does with its own copy, so the offsets line up.
const std::string PygmentsScript = R"(import sys
from pygments.lexers.c_cpp import CppLexer
lexer = CppLexer()
for name in sys.argv[1:]:
    text = open(name, encoding='utf-8').read().replace('\r\n', '\n')
    print('F', name)
    for index, kind, value in lexer.get_tokens_unprocessed(text):
        print(index, len(value), kind)
)";

} // namespace

// Every difference must be explained by a rule. Rules are tried in order and the first match
// counts, so library words count under the first rule even where a later one would also fit.
TEST(HighlighterArduino, AgreesWithPygmentsOnEveryExampleSketch) {
    // Every difference between our kinds and Pygments' has a rule of the highlighter behind it.
    const std::vector<TRule> Rules = {
        {"the sketch library's words are their own kind, and come before reserved words and type names",
         [](const TDifference& D) { return D.OurKind == HighlighterArduino::tkArduino; }},
        {"only the 95 listed words are reserved; later standard words and type names are identifiers",
         [](const TDifference& D) { return D.Ours == TCat::Name && D.Theirs == TCat::Keyword; }},
        {"true and false are among the reserved words, not built-in names",
         [](const TDifference& D) {
             return D.Ours == TCat::Keyword && D.Theirs == TCat::Name && Among(D.OurToken, {"true", "false"});
         }},
        {"a sign is an operator of its own, never the start of a number",
         [](const TDifference& D) {
             return D.Ours == TCat::Symbol && D.Theirs == TCat::Number && Among(D.OurToken, {"-", "+"});
         }},
    };

    TTempFolder Folder;
    const std::string Script = Folder.Path() + "/lex.py";
    // The script is written into the temporary folder and run from there.
    std::ofstream(Script) << PygmentsScript;
    std::vector<std::string> Files;
    // Every .ino file under the examples folder, following linked folders; sorted so that files
    // are compared and reported in a fixed order.
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(
             "/usr/share/arduino/examples", std::filesystem::directory_options::follow_directory_symlink))
        if (Entry.path().extension() == ".ino") Files.push_back(Entry.path().string());
    std::sort(Files.begin(), Files.end());
    ASSERT_GE(Files.size(), 50u) << "Debian's example sketches are missing: run scripts/setup";

    // One Python run lexes every file, with the script and all paths as arguments.
    std::vector<std::string> Args{"python3", Script};
    Args.insert(Args.end(), Files.begin(), Files.end());
    const TChildRun Lexed = RunProgram(Args);
    // On failure the first 2000 characters of the output are shown.
    ASSERT_TRUE(Lexed.Succeeded) << Lexed.Output.substr(0, 2000);

    // Pygments' category of every character, file by file.
    std::map<std::string, std::vector<std::pair<TCat, std::string>>> Theirs;
    {
        std::istringstream In(Lexed.Output);
        std::string Word;
        std::vector<std::pair<TCat, std::string>>* Current = nullptr;
        // Each record is either F and a path, which picks that file's vector, or an offset, a
        // length and a type; type names hold no blanks, so reading word by word keeps the records
        // apart.
        while (In >> Word) {
            if (Word == "F") {
                In >> Word;
                Current = &Theirs[Word];
                continue;
            }
            int Length = 0;
            std::string Type;
            In >> Length >> Type;
            const size_t Index = std::stoul(Word);
            // The vector grows to cover the token, then each of its characters gets the category
            // and the raw type, which the widening below uses.
            if (Current->size() < Index + size_t(Length)) Current->resize(Index + size_t(Length));
            for (int I = 0; I < Length; ++I)
                (*Current)[Index + size_t(I)] = {PygmentsCategory(Type), Type};
        }
    }
    // Each file must have produced an F record.
    ASSERT_EQ(Theirs.size(), Files.size());

    TCodeArduHighlighter H;
    std::map<std::string, int> Explained;
    std::vector<std::string> Unexplained;
    size_t Compared = 0;
    for (const std::string& File : Files) {
        std::ifstream In(File, std::ios::binary);
        std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        String Text = Utf8ToString(Bytes);
        // Each CRLF loses its CR, the same change the script makes, so offsets match Pygments'.
        for (size_t P; (P = Text.find(u"\r\n")) != String::npos;)
            Text.erase(P, 1);
        const auto& Cats = Theirs[File];
        // The state is reset per file, so an open comment in one sketch does not run into the
        // next.
        H.ResetRange();
        size_t LineStart = 0;
        // The loop runs while LineStart is at most the size, so text after the last newline, even
        // when empty, is scanned as a line.
        for (int LineNo = 0; LineStart <= Text.size(); ++LineNo) {
            size_t LineEnd = Text.find(u'\n', LineStart);
            if (LineEnd == String::npos) LineEnd = Text.size();
            const String Line = Text.substr(LineStart, LineEnd - LineStart);
            H.SetLine(Line, LineNo);
            for (; !H.GetEol(); H.Next()) {
                const int Kind = H.GetTokenKind();
                const String Token = H.GetToken();
                // Compared where a token has ink; a stretch of disagreement counts once.
                bool InDifference = false;
                for (int I = 0; I < int(Token.size()); ++I) {
                    // Offset of this character in the whole text: the line's start plus the
                    // token's position in the line.
                    const size_t At = LineStart + size_t(H.GetTokenPos() + I);
                    // Blanks and control characters, and characters past Pygments' vector, are not
                    // compared.
                    if (Token[size_t(I)] <= u' ' || At >= Cats.size()) continue;
                    ++Compared;
                    const TCat Ours = OurCategory(Kind);
                    const auto& [Cat, Type] = Cats[At];
                    // Agreement ends the stretch, so the next differing character starts a new
                    // one.
                    if (Ours == Cat) {
                        InDifference = false;
                        continue;
                    }
                    if (InDifference) continue;
                    InDifference = true;
                    // Pygments' token around this character.
                    size_t B = At, E = At;
                    // Pygments' token is widened left and right over characters of the same raw
                    // type, within the line.
                    while (B > LineStart && Cats[B - 1].second == Type)
                        --B;
                    while (E + 1 < LineEnd && Cats[E + 1].second == Type)
                        ++E;
                    const TDifference D{Kind, Ours,    Cat, U8(Token), U8(Text.substr(B, E - B + 1)),
                                        Type, U8(Line)};
                    // The first rule that explains the difference is counted; any other difference
                    // goes to the report with both tokens and the line.
                    const auto Rule = std::find_if(Rules.begin(), Rules.end(),
                                                   [&](const TRule& R) { return R.Explains(D); });
                    if (Rule != Rules.end())
                        ++Explained[Rule->Why];
                    else
                        Unexplained.push_back(std::string(CatNames[int(Ours)]) + " '" + D.OurToken + "' vs " +
                                              D.TheirType + " '" + D.TheirToken + "' in: " + D.Line);
                }
            }
            // Skip the newline.
            LineStart = LineEnd + 1;
        }
    }
    // At least 50000 characters must have been compared, so an empty or failed lexing cannot pass.
    EXPECT_GT(Compared, 50000u);
    std::string Report;
    // The report lists at most 60 differences.
    for (size_t I = 0; I < std::min<size_t>(Unexplained.size(), 60); ++I)
        Report += Unexplained[I] + "\n";
    EXPECT_TRUE(Unexplained.empty()) << Unexplained.size() << " unexplained differences:\n" << Report;
    // Each rule is needed by these sketches.
    for (const TRule& R : Rules)
        EXPECT_GT(Explained[R.Why], 0) << R.Why;
}
