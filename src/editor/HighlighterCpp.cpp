// The C and C++ highlighter. Keywords are found through a table of 343 hash slots, each holding
// at most one keyword; every token routine leaves Run after its token, and the state at the
// end of a line (a TRangeState) lets the next line start inside a comment, a string, a
// continued directive or an assembler block.

#include "editor/HighlighterCpp.h"

#include "platform/base/Registry.h"
#include "platform/base/Strings.h"

#include <array>
#include <cassert>
#include <memory>

using namespace HighlighterCpp;
// tkChar, tkFloat, tkString and tkUnknown are also names of the type information's kinds:
// they are written with the namespace.

namespace {

// HashOf and HashKey both reduce modulo this value; a size at which two keywords share a slot
// trips the assert in KeyIndices.
constexpr int KeyTableSize = 343;

// Matched exactly, since FCaseSensitive is set. Each word's index here is what KeyIndices stores
// and what IsAsmKeyword reads back.
const char16_t* const KeyWords[] = {
    u"__asm",
    u"__automated",
    u"__cdecl",
    u"__classid",
    u"__closure",
    u"__declspec",
    u"__dispid",
    u"__except",
    u"__export",
    u"__fastcall",
    u"__finally",
    u"__import",
    u"__int16",
    u"__int32",
    u"__int64",
    u"__int8",
    u"__pascal",
    u"__property",
    u"__published",
    u"__rtti",
    u"__stdcall",
    u"__thread",
    u"__try",
    u"_asm",
    u"_cdecl",
    u"_export",
    u"_fastcall",
    u"_import",
    u"_pascal",
    u"_stdcall",
    u"asm",
    u"auto",
    u"bool",
    u"break",
    u"case",
    u"catch",
    u"cdecl",
    u"char",
    u"class",
    u"const",
    u"const_cast",
    u"continue",
    u"default",
    u"delete",
    u"do",
    u"double",
    u"dynamic_cast",
    u"else",
    u"enum",
    u"explicit",
    u"extern",
    u"false",
    u"float",
    u"for",
    u"friend",
    u"goto",
    u"if",
    u"inline",
    u"int",
    u"interface",
    u"long",
    u"mutable",
    u"namespace",
    u"new",
    u"operator",
    u"pascal",
    u"private",
    u"protected",
    u"public",
    u"register",
    u"reinterpret_cast",
    u"return",
    u"short",
    u"signed",
    u"sizeof",
    u"static",
    u"static_cast",
    u"struct",
    u"switch",
    u"template",
    u"this",
    u"throw",
    u"true",
    u"try",
    u"typedef",
    u"typeid",
    u"typename",
    u"union",
    u"unsigned",
    u"using",
    u"virtual",
    u"void",
    u"volatile",
    u"wchar_t",
    u"while",
};
constexpr int KeyWordCount = static_cast<int>(std::size(KeyWords));
// Fails the build when a keyword is added or removed without updating this count.
static_assert(KeyWordCount == 95);

// Only ASCII letters, digits and underscore count, so any other character ends an identifier and
// reaches Next's tkUnknown branch on its own.
bool IsIdentCharacter(Char C) {
    return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || C == u'_' || (C >= u'a' && C <= u'z');
}
bool IsIdentStart(Char C) {
    return (C >= u'A' && C <= u'Z') || C == u'_' || (C >= u'a' && C <= u'z');
}
bool IsDigit(Char C) {
    return C >= u'0' && C <= u'9';
}
bool IsHexDigit(Char C) {
    return IsDigit(C) || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f');
}
bool IsSign(Char C) {
    return C == u'+' || C == u'-';
}

// Must compute exactly what HashKey computes, or a keyword would never be found. For "do": 100·44
// = 4400, then 4400·179 + 111·44 = 792484, and 792484 mod 343 = 154. Unsigned overflow on long
// words wraps the same way in both functions.
unsigned HashOf(const char16_t* Word) {
    unsigned H = 0;
    for (; *Word && IsIdentCharacter(*Word); ++Word)
        H = H * 179u + unsigned(*Word) * 44u;
    return H % KeyTableSize;
}

// Slot h: the index of the one keyword whose hash is h, or -1.
const std::array<int, KeyTableSize>& KeyIndices() {
    // Built once, on the first call, by a function-local static; each slot gets the index of the
    // keyword hashing to it, or -1 if none does.
    static const std::array<int, KeyTableSize> Table = [] {
        std::array<int, KeyTableSize> T;
        T.fill(-1);
        for (int I = 0; I < KeyWordCount; ++I) {
            const unsigned H = HashOf(KeyWords[I]);
            assert(T[H] == -1 && "two keywords share a slot");
            T[H] = I;
        }
        return T;
    }();
    return Table;
}

// The three spellings that open an assembler range in IdentKind.
bool IsAsmKeyword(int Index) {
    const String W = KeyWords[Index];
    return W == u"__asm" || W == u"asm" || W == u"_asm";
}

// Registers the class while static variables are initialised; the constructor's (void)Registered
// refers to this variable.
const bool Registered = (RegisterPlaceableHighlighter(TCodeCppHighlighter::StaticClass()), true);

} // namespace

// A description and a pattern list separated by "|", passed to SetDefaultFilter.
const String TCodeCppHighlighter::FilterText =
    u"C/C++ Files "
    u"(*.c;*.cpp;*.cc;*.h;*.hpp;*.hh;*.cxx;*.hxx;*.cu)|*.c;*.cpp;*.cc;*.h;*.hpp;*.hh;*.cxx;*.hxx;*.cu";

TCodeCppHighlighter::TCodeCppHighlighter(TComponent* AOwner) : TCodeCustomHighlighter(AOwner) {
    (void)Registered;
    FCaseSensitive = true;
    // Creates an attribute, sets its font style (plain unless one is given) and hands it to
    // AddAttribute; the returned pointer is kept in the matching field.
    auto Add = [this](const char16_t* Name, const char16_t* Friendly, TFontStyles Style = {}) {
        auto* A = new TCodeHighlighterAttributes(Name, Friendly);
        A->SetStyle(Style);
        AddAttribute(A);
        return A;
    };
    FAsmAttri = Add(u"Assembler", u"Assembler");
    FCommentAttri = Add(u"Comment", u"Comment", {fsItalic});
    FIdentifierAttri = Add(u"Identifier", u"Identifier");
    FInvalidAttri = Add(u"IllegalChar", u"Illegal Char");
    FKeyAttri = Add(u"ReservedWord", u"Reserved Word", {fsBold});
    FNumberAttri = Add(u"Number", u"Number");
    FCharAttri = Add(u"Character", u"Character");
    FFloatAttri = Add(u"Float", u"Float");
    FHexAttri = Add(u"Hexadecimal", u"Hexadecimal");
    FOctalAttri = Add(u"Octal", u"Octal");
    FSpaceAttri = Add(u"Space", u"Space");
    FStringAttri = Add(u"String", u"String");
    FSymbolAttri = Add(u"Symbol", u"Symbol");
    FDirecAttri = Add(u"Preprocessor", u"Preprocessor");
    SetAttributesOnChange([this](TObject* Sender) { DefHighlightChange(Sender); });
    // Builds the keyword table when the first highlighter is created rather than during the first
    // scan.
    KeyIndices();
    SetDefaultFilter(FilterText);
}

// Each published setter copies the given attribute into the existing one through Assign, so the
// objects created in the constructor are never replaced.
void TCodeCppHighlighter::Published(TPublisher<TCodeCppHighlighter>& P) {
    using H = TCodeCppHighlighter;
    auto Attr = [&P](const char16_t* Name, TCodeHighlighterAttributes* (H::*Get)() const) {
        P.Property(Name, Get, [Get](H* X, TCodeHighlighterAttributes* V) { (X->*Get)()->Assign(V); });
    };
    Attr(u"AsmAttri", &H::AsmAttri);
    Attr(u"CommentAttri", &H::CommentAttri);
    Attr(u"DirecAttri", &H::DirecAttri);
    Attr(u"IdentifierAttri", &H::IdentifierAttri);
    Attr(u"InvalidAttri", &H::InvalidAttri);
    Attr(u"KeyAttri", &H::KeyAttri);
    Attr(u"NumberAttri", &H::NumberAttri);
    Attr(u"FloatAttri", &H::FloatAttri);
    Attr(u"HexAttri", &H::HexAttri);
    Attr(u"OctalAttri", &H::OctalAttri);
    Attr(u"SpaceAttri", &H::SpaceAttri);
    Attr(u"StringAttri", &H::StringAttri);
    Attr(u"CharAttri", &H::CharAttri);
    Attr(u"SymbolAttri", &H::SymbolAttri);
}

// Only indices 0 to 5 are handled here; any other index gives nullptr, and TCodeArduHighlighter
// adds index 6.
TCodeHighlighterAttributes* TCodeCppHighlighter::GetDefaultAttribute(int Index) const {
    switch (Index) {
    case 0:
        return FCommentAttri;
    case 1:
        return FIdentifierAttri;
    case 2:
        return FKeyAttri;
    case 3:
        return FStringAttri;
    case 4:
        return FSpaceAttri;
    case 5:
        return FSymbolAttri;
    default:
        return nullptr;
    }
}

// Adding hcUserSettings to the base capabilities offers EnumUserSettings and UseUserSettings.
TCodeHighlighterCapabilities TCodeCppHighlighter::GetCapabilities() const {
    TCodeHighlighterCapabilities C = TCodeCustomHighlighter::GetCapabilities();
    C.Include(hcUserSettings);
    return C;
}

const String TCodeCppHighlighter::UserSettingsKey = u"Software\\CppEnvironment";

// Settings is cleared first, so a missing or unreadable key leaves an empty list; otherwise the
// list holds the subkey names under UserSettingsKey in HKEY_LOCAL_MACHINE, which UseUserSettings
// treats as versions.
void TCodeCppHighlighter::EnumUserSettings(TStrings* Settings) {
    Settings->Clear();
    TRegistry Reg;
    Reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!Reg.OpenKeyReadOnly(UserSettingsKey)) return;
    for (const String& Version : Reg.GetKeyNames())
        Settings->Add(Version);
}

// SettingIndex indexes the list from EnumUserSettings, and an index out of range returns false
// with nothing changed. Colours are read from HKEY_CURRENT_USER. For a version starting with "1",
// such as "1.0", the key is UserSettingsKey\1.0\Highlight and entries use "_" for spaces, as in
// "Reserved_word"; otherwise it is ...\<version>\Editor\Highlight with the names as written.
bool TCodeCppHighlighter::UseUserSettings(int SettingIndex) {
    TStringList Versions;
    EnumUserSettings(&Versions);
    if (SettingIndex < 0 || SettingIndex >= Versions.Count()) return false;
    const String Version = Versions.Strings(SettingIndex);
    // The first versions kept every entry as a value of one key, with "_" for the blanks.
    const bool OldLayout = StartsStr(u"1", Version);
    const String Key =
        UserSettingsKey + u"\\" + Version + (OldLayout ? u"\\Highlight" : u"\\Editor\\Highlight");
    // FAsmAttri reads "Plain text" under the old layout; every other attribute uses the same entry
    // name in both layouts, before spaces are replaced.
    const struct {
        TCodeHighlighterAttributes* Attri;
        const char16_t* Entry;
    } Imports[] = {
        {FAsmAttri, OldLayout ? u"Plain text" : u"Assembler"},
        {FCommentAttri, u"Comment"},
        {FIdentifierAttri, u"Identifier"},
        {FInvalidAttri, u"Illegal Char"},
        {FKeyAttri, u"Reserved word"},
        {FNumberAttri, u"Integer"},
        {FFloatAttri, u"Float"},
        {FHexAttri, u"Hex"},
        {FOctalAttri, u"Octal"},
        {FSpaceAttri, u"Whitespace"},
        {FStringAttri, u"String"},
        {FCharAttri, u"Character"},
        {FSymbolAttri, u"Symbol"},
        {FDirecAttri, u"Preprocessor"},
    };
    // Every attribute of the highlighter (a derived one's too) is kept, so that a version whose
    // colours are not all there changes none.
    std::vector<std::unique_ptr<TCodeHighlighterAttributes>> Kept;
    // Copies the colour and style of every attribute, by index, before anything is imported, so
    // they can be put back.
    for (int I = 0; I < AttrCount(); ++I) {
        Kept.push_back(std::make_unique<TCodeHighlighterAttributes>(Attribute(I)->Name()));
        Kept.back()->AssignColorAndStyle(Attribute(I));
    }
    // One entry that fails to load, or an exception while loading, stops the import and marks it
    // failed; attributes loaded before that point have already changed.
    bool Imported = true;
    try {
        for (const auto& Import : Imports) {
            const String Entry =
                OldLayout ? StringReplace(Import.Entry, u" ", u"_", rfReplaceAll) : String(Import.Entry);
            if (!Import.Attri->LoadFromExternalRegistry(HKEY_CURRENT_USER, Key, Entry, OldLayout)) {
                Imported = false;
                break;
            }
        }
    } catch (const Exception&) {
        Imported = false;
    }
    // On failure every attribute, including those already loaded, gets its copy back, so a partial
    // import changes nothing.
    if (!Imported)
        for (int I = 0; I < AttrCount(); ++I)
            Attribute(I)->AssignColorAndStyle(Kept[size_t(I)].get());
    return Imported;
}

// Holds one sample of each token kind, with CRLF line ends. The "@" shows the illegal-character
// colour, and the asm block shows the assembler colour.
String TCodeCppHighlighter::SampleSource() const {
    return u"// Syntax highlighting\r\n"
           u"void __fastcall TForm1::Button1Click(TObject *Sender)\r\n"
           u"{\r\n"
           u"  int number = 123;\r\n"
           u"  char c = 'x';\r\n"
           u"  char* s = \"string\";\r\n"
           u"  int hex = 0x7F;\r\n"
           u"  int oct = 017;\r\n"
           u"  float f = 1.5e-3;\r\n"
           u"  number = number + hex @ oct;\r\n"
           u"  /* a block\r\n"
           u"     comment */\r\n"
           u"  f = f * 2;\r\n"
           u"}\r\n"
           u"\r\n"
           u"#ifdef USE_ASM\r\n"
           u"  asm\r\n"
           u"  {\r\n"
           u"    ASM MOV AX, 0x1234\r\n"
           u"  }\r\n"
           u"#endif";
}

// Scans KeyWords linearly and case-sensitively; unlike IdentKind, it needs no hash table or
// current line.
bool TCodeCppHighlighter::IsKeyword(const String& AKeyword) const {
    for (const char16_t* K : KeyWords)
        if (AKeyword == K) return true;
    return false;
}

// Hashes the identifier characters from Pos with the HashOf formula, and records where the
// identifier starts (FToIdent) and its length (FStringLen). IdentProc and any IdentKind override
// depend on these two fields; for "int x" at Pos 0, FStringLen becomes 3.
unsigned TCodeCppHighlighter::HashKey(int Pos) {
    unsigned H = 0;
    FToIdent = Pos;
    while (Pos < FLineLen && IsIdentCharacter(FLine[Pos])) {
        H = H * 179u + unsigned(FLine[Pos]) * 44u;
        ++Pos;
    }
    FStringLen = Pos - FToIdent;
    return H % KeyTableSize;
}

// A slot holds at most one keyword, so one comparison decides, and an identifier that only hashes
// to a keyword's slot fails IsCurrentToken. An asm keyword starts rsAsm and sets FAsmStart, so
// GetTokenID still reports the keyword itself as tkKey.
int TCodeCppHighlighter::IdentKind() {
    const int Index = KeyIndices()[HashKey(Run)];
    if (Index < 0 || !IsCurrentToken(KeyWords[Index])) return tkIdentifier;
    if (IsAsmKeyword(Index)) {
        FRange = rsAsm;
        FAsmStart = true;
    }
    return tkKey;
}

// Inside an assembler range, every token except comments, blanks and line ends is reported as
// tkAsm. The exception is the one token that opened the range, marked by FAsmStart.
int TCodeCppHighlighter::GetTokenID() const {
    if ((FRange == rsAsm || FRange == rsAsmBlock) && !FAsmStart && FTokenID != tkComment &&
        FTokenID != tkNull && FTokenID != tkSpace)
        return tkAsm;
    return FTokenID;
}

// Kinds without a case go to ExtraAttribute, which a derived highlighter overrides to colour its
// own token kinds.
TCodeHighlighterAttributes* TCodeCppHighlighter::GetTokenAttribute() const {
    const int Kind = GetTokenID();
    switch (Kind) {
    case tkAsm:
        return FAsmAttri;
    case tkComment:
        return FCommentAttri;
    case tkDirective:
        return FDirecAttri;
    case tkIdentifier:
        return FIdentifierAttri;
    case tkKey:
        return FKeyAttri;
    case tkNumber:
        return FNumberAttri;
    case tkSpace:
        return FSpaceAttri;
    case HighlighterCpp::tkString:
        return FStringAttri;
    case tkSymbol:
        return FSymbolAttri;
    case HighlighterCpp::tkUnknown:
        return FInvalidAttri;
    case HighlighterCpp::tkChar:
        return FCharAttri;
    case HighlighterCpp::tkFloat:
        return FFloatAttri;
    case tkHex:
        return FHexAttri;
    case tkOctal:
        return FOctalAttri;
    case tkNull:
        return nullptr;
    default:
        return ExtraAttribute(Kind);
    }
}

// FExtTokenID keeps which operator was found, while FTokenID records only that the token is a
// symbol.
void TCodeCppHighlighter::Symbol(TxtkTokenKind Kind, int Length) {
    FTokenID = tkSymbol;
    FExtTokenID = Kind;
    Run += Length;
}

// Characters with codes up to 32 count as blank, so "  #define" starts a directive while the '#'
// in "x #" becomes tkUnknown.
bool TCodeCppHighlighter::IsFirstNonBlank(int Pos) const {
    for (int I = 0; I < Pos; ++I)
        if (FLine[I] > 32) return false;
    return true;
}

// A block comment from Run, or its continuation on a later line: up to the line end (the
// range kept) or through the first "*/".
void TCodeCppHighlighter::AnsiCProc() {
    // At the line end the range is left as it is, so the next line resumes inside the comment; Run
    // moves past the end to finish the line.
    if (Run >= FLineLen) {
        FTokenID = tkNull;
        ++Run;
        return;
    }
    FTokenID = tkComment;
    while (Run < FLineLen) {
        if (FLine[Run] == u'*' && At(Run + 1) == u'/') {
            Run += 2;
            // Closing the comment restores the range it was opened in, so a comment inside an
            // assembler statement or block leaves the assembler state intact.
            switch (FRange) {
            case rsAnsiCAsm:
                FRange = rsAsm;
                break;
            case rsAnsiCAsmBlock:
                FRange = rsAsmBlock;
                break;
            case rsDirectiveComment:
                // A directive goes on after a comment in its middle.
                FRange = Run >= FLineLen ? rsUnknown : rsMultiLineDirective;
                break;
            default:
                FRange = rsUnknown;
                break;
            }
            return;
        }
        ++Run;
    }
}

// A string or character literal from Run (at its opening quote unless Continued). A backslash
// escapes the quote and itself; a string whose line ends in a backslash goes on.
void TCodeCppHighlighter::StringProc(Char Quote, bool Continued) {
    // A continuation clears the range at once, and only a final backslash on this line sets it
    // again.
    if (Continued) {
        if (Run >= FLineLen) {
            FTokenID = tkNull;
            ++Run;
            return;
        }
        FRange = rsUnknown;
    } else {
        ++Run;
    }
    FTokenID = Quote == u'"' ? HighlighterCpp::tkString : HighlighterCpp::tkChar;
    while (Run < FLineLen) {
        const Char C = FLine[Run];
        if (C == u'\\') {
            const Char After = At(Run + 1);
            if (After == Quote || After == u'\\') {
                Run += 2;
                continue;
            }
            // Only double-quoted strings go on after a final backslash. A character literal, or a
            // string reaching the line end without its quote, ends there without setting a range.
            if (Run == FLineLen - 1 && Quote == u'"') {
                ++Run;
                FRange = rsMultiLineString;
                return;
            }
        } else if (C == Quote) {
            ++Run;
            return;
        }
        ++Run;
    }
}

// A preprocessor line from Run, or its continuation: to the line end, stopping before a
// comment, and going on to the next line after a final backslash.
void TCodeCppHighlighter::DirectiveProc(bool Continued) {
    // Uses the same continuation rule as StringProc: the range is cleared first and set again only
    // by a final backslash.
    if (Continued) {
        if (Run >= FLineLen) {
            FTokenID = tkNull;
            ++Run;
            return;
        }
        FRange = rsUnknown;
    } else {
        ++Run;
    }
    FTokenID = tkDirective;
    while (Run < FLineLen) {
        const Char C = FLine[Run];
        if (C == u'/' && At(Run + 1) == u'/') {
            FRange = rsUnknown;
            return;
        }
        if (C == u'/' && At(Run + 1) == u'*') {
            FRange = rsDirectiveComment;
            return;
        }
        // A backslash counts only as the very last character of the line; one followed by trailing
        // blanks does not continue the directive.
        if (C == u'\\' && Run == FLineLen - 1) {
            ++Run;
            FRange = rsMultiLineDirective;
            return;
        }
        ++Run;
    }
}

// A number whose first character S is at Start (Start is -1 for a point at the line start,
// where S counts as character 0); the scan begins after S.
void TCodeCppHighlighter::NumberProc(int Start) {
    // Ch maps index -1 to 0, so a number that starts with a point at the line start reads S as 0
    // instead of reading outside the line.
    auto Ch = [this](int I) { return I < 0 ? Char(0) : At(I); };
    // Tells whether A or B appears in [From, Before); it is used to reject a second exponent or
    // suffix letter.
    auto Earlier = [&](int From, int Before, Char A, Char B) {
        for (int I = std::max(From, 0); I < Before; ++I)
            if (FLine[I] == A || FLine[I] == B) return true;
        return false;
    };
    // Covers every character that may belong to a number; the switch below decides, and any
    // character outside this set ends the scan the same way Ended does.
    auto InNumber = [](Char C) {
        return C == u'+' || C == u'-' || C == u'.' || IsDigit(C) || (C >= u'A' && C <= u'F') ||
               (C >= u'a' && C <= u'f') || C == u'L' || C == u'l' || C == u'U' || C == u'u' || C == u'X' ||
               C == u'x';
    };
    FTokenID = tkNumber;
    // For ".5" at the line start, Start is -1 and Run is 0; the point makes tkFloat, the 5 is
    // read, and the token ends at Run 2.
    Run = Start + 1;
    const Char S = Ch(Start);
    while (Run < FLineLen && InNumber(FLine[Run])) {
        const Char C = FLine[Run];
        const Char Prev = Ch(Run - 1);
        const Char After = At(Run + 1);
        const bool Hex = FTokenID == tkHex;
        const bool Float = FTokenID == HighlighterCpp::tkFloat;
        switch (C) {
        case u'+':
        case u'-':
            // A sign belongs to the number only right after the exponent letter of a float. "1e+5"
            // is read whole, "1+2" stops before the '+', and "1e+x" becomes tkUnknown with the
            // sign included.
            if (Float && (Prev == u'E' || Prev == u'e')) {
                if (!IsDigit(After) && !IsSign(After)) {
                    ++Run;
                    FTokenID = HighlighterCpp::tkUnknown;
                    return;
                }
                break;
            }
            goto Ended;
        case u'.':
            // A second point stops the number before the first point, so "1..2" leaves "1" as a
            // number; a point inside a hex number makes it tkUnknown.
            if (After == u'.') goto Ended;
            if (Hex) {
                FTokenID = HighlighterCpp::tkUnknown;
                return;
            }
            FTokenID = HighlighterCpp::tkFloat;
            break;
        case u'0':
        case u'1':
        case u'2':
        case u'3':
        case u'4':
        case u'5':
        case u'6':
        case u'7':
            // A leading 0 followed by 0 to 7 makes the number octal, so "017" is tkOctal. "019"
            // and "08" become tkUnknown through the next case, while in "0.9" the float check lets
            // the 9 stand.
            if (Run == Start + 1 && S == u'0') FTokenID = tkOctal;
            break;
        case u'8':
        case u'9':
            if (S == u'0' && !Hex && !Float) FTokenID = HighlighterCpp::tkUnknown;
            break;
        // These letters belong only to hex numbers; elsewhere the scan ends, and Ended then makes
        // "12ab" tkUnknown.
        case u'A':
        case u'B':
        case u'C':
        case u'D':
        case u'a':
        case u'b':
        case u'c':
        case u'd':
            if (!Hex) goto Ended;
            break;
        // An exponent needs a digit before it and a digit or sign after it, and a second one is
        // rejected: "1e5" is tkFloat, "1e5e2" is tkUnknown.
        case u'E':
        case u'e':
            if (Hex) break;
            if (!IsDigit(Prev)) goto Ended;
            if (Earlier(Start, Run, u'E', u'e')) {
                FTokenID = HighlighterCpp::tkUnknown;
                return;
            }
            if (!IsDigit(After) && !IsSign(After)) goto Ended;
            FTokenID = HighlighterCpp::tkFloat;
            break;
        // Outside hex, an f suffix makes the number a float and may appear only once. In "1.5lf"
        // the scan stops at the f, which Ended then marks tkUnknown.
        case u'F':
        case u'f':
            if (Hex) break;
            if (Earlier(Start, Run, u'F', u'f')) {
                FTokenID = HighlighterCpp::tkUnknown;
                return;
            }
            if (Float && (Prev == u'L' || Prev == u'l')) goto Ended;
            FTokenID = HighlighterCpp::tkFloat;
            break;
        case u'L':
        case u'l':
            // The search stops one short of the previous character, so "1LL" is accepted while
            // "1LLL" is tkUnknown.
            if (Earlier(Start, Run - 1, u'L', u'l')) {
                FTokenID = HighlighterCpp::tkUnknown;
                return;
            }
            if (Float && (Prev == u'F' || Prev == u'f')) goto Ended;
            break;
        // An unsigned suffix ends a float and may appear only once.
        case u'U':
        case u'u':
            if (Float) goto Ended;
            if (Earlier(Start, Run, u'U', u'u')) {
                FTokenID = HighlighterCpp::tkUnknown;
                return;
            }
            break;
        case u'X':
        case u'x':
            // Only the character right after a leading 0 starts hex, and only before a hex digit,
            // so "0x1F" is tkHex. "0x" followed by a non-identifier character becomes tkUnknown
            // with the x included.
            if (Run == Start + 1 && S == u'0' && IsHexDigit(After)) {
                FTokenID = tkHex;
                break;
            }
            if (!IsIdentCharacter(After) && (Ch(Start + 1) == u'X' || Ch(Start + 1) == u'x')) {
                ++Run;
                FTokenID = HighlighterCpp::tkUnknown;
                return;
            }
            goto Ended;
        default:
            goto Ended;
        }
        ++Run;
    }
Ended:
    // Letters right after a number make it a broken one; they form the next token.
    if (Run < FLineLen && IsIdentStart(FLine[Run])) FTokenID = HighlighterCpp::tkUnknown;
}

// Run is placed from the FToIdent and FStringLen that IdentKind's HashKey call leaves behind. Any
// IdentKind override must therefore call HashKey first, as TCodeArduHighlighter's does.
void TCodeCppHighlighter::IdentProc() {
    FTokenID = IdentKind();
    Run = FToIdent + FStringLen;
    while (Run < FLineLen && IsIdentCharacter(FLine[Run]))
        ++Run;
}

void TCodeCppHighlighter::Next() {
    // FAsmStart lasts for one token only; clearing it here means only the token that set it
    // escapes tkAsm.
    FAsmStart = false;
    FTokenPos = Run;
    // A range left by the previous line or token sends the scan straight into the matching
    // continuation routine before any character is examined.
    switch (FRange) {
    case rsAnsiC:
    case rsAnsiCAsm:
    case rsAnsiCAsmBlock:
    case rsDirectiveComment:
        AnsiCProc();
        break;
    case rsMultiLineString:
        StringProc(u'"', true);
        break;
    case rsMultiLineDirective:
        DirectiveProc(true);
        break;
    default: {
        const Char C = Run < FLineLen ? FLine[Run] : Char(0);
        const Char C1 = At(Run + 1);
        const Char C2 = At(Run + 2);
        // An empty line, or the end of one, yields tkNull with Run moved past the end.
        if (Run >= FLineLen) {
            FTokenID = tkNull;
            ++Run;
            break;
        }
        switch (C) {
        case 10:
            FTokenID = tkSpace;
            ++Run;
            break;
        case 13:
            FTokenID = tkSpace;
            Run += C2 == 10 ? 2 : 1;
            break;
        case u'!':
            C1 == u'=' ? Symbol(xtkNotEqual, 2) : Symbol(xtkLogComplement, 1);
            break;
        case u'"':
            StringProc(u'"', false);
            break;
        case u'#':
            // A '#' is a directive only as the first non-blank character of the line.
            if (IsFirstNonBlank(Run)) {
                DirectiveProc(false);
            } else {
                FTokenID = HighlighterCpp::tkUnknown;
                ++Run;
            }
            break;
        case u'%':
            C1 == u'=' ? Symbol(xtkModAssign, 2) : Symbol(xtkMod, 1);
            break;
        case u'&':
            if (C1 == u'&')
                Symbol(xtkLogAnd, 2);
            else if (C1 == u'=')
                Symbol(xtkAndAssign, 2);
            else
                Symbol(xtkAnd, 1);
            break;
        case u'\'':
            StringProc(u'\'', false);
            break;
        case u'(':
            Symbol(xtkRoundOpen, 1);
            break;
        case u')':
            Symbol(xtkRoundClose, 1);
            break;
        case u'*':
            C1 == u'=' ? Symbol(xtkMultiplyAssign, 2) : Symbol(xtkStar, 1);
            break;
        case u'+':
            if (C1 == u'+')
                Symbol(xtkIncrement, 2);
            else if (C1 == u'=')
                Symbol(xtkAddAssign, 2);
            else
                Symbol(xtkAdd, 1);
            break;
        case u',':
            Symbol(xtkComma, 1);
            break;
        case u'-':
            if (C1 == u'-')
                Symbol(xtkDecrement, 2);
            else if (C1 == u'=')
                Symbol(xtkSubtractAssign, 2);
            else if (C1 == u'>')
                Symbol(xtkArrow, 2);
            else
                Symbol(xtkSubtract, 1);
            break;
        case u'.':
            // Three points make an ellipsis, and a point before a digit starts a float through
            // NumberProc(Run - 1).
            if (C1 == u'.' && C2 == u'.')
                Symbol(xtkEllipse, 3);
            else if (IsDigit(C1))
                NumberProc(Run - 1);
            else
                Symbol(xtkPoint, 1);
            break;
        case u'/':
            if (C1 == u'*') {
                FRange = FRange == rsAsm ? rsAnsiCAsm : FRange == rsAsmBlock ? rsAnsiCAsmBlock : rsAnsiC;
                Run += 2;
                AnsiCProc();
                if (FTokenID == tkNull) { // "/*" at the line end: still a comment token
                    FTokenID = tkComment;
                    --Run;
                }
            } else if (C1 == u'/') {
                FTokenID = tkComment;
                Run = FLineLen;
            } else if (C1 == u'=') {
                Symbol(xtkDivideAssign, 2);
            } else {
                Symbol(xtkDivide, 1);
            }
            break;
        case u':':
            C1 == u':' ? Symbol(xtkScopeResolution, 2) : Symbol(xtkColon, 1);
            break;
        case u';':
            Symbol(xtkSemiColon, 1);
            // A semicolon ends an assembler statement written without braces, as in "asm mov ax,
            // 1;"; inside a braced block it does not.
            if (FRange == rsAsm) FRange = rsUnknown;
            break;
        case u'<':
            if (C1 == u'<' && C2 == u'=')
                Symbol(xtkShiftLeftAssign, 3);
            else if (C1 == u'<')
                Symbol(xtkShiftLeft, 2);
            else if (C1 == u'=')
                Symbol(xtkLessThanEqual, 2);
            else
                Symbol(xtkLessThan, 1);
            break;
        case u'=':
            C1 == u'=' ? Symbol(xtkLogEqual, 2) : Symbol(xtkAssign, 1);
            break;
        case u'>':
            if (C1 == u'=')
                Symbol(xtkGreaterThanEqual, 2);
            else if (C1 == u'>' && C2 == u'=')
                Symbol(xtkShiftRightAssign, 3);
            else if (C1 == u'>')
                Symbol(xtkShiftRight, 2);
            else
                Symbol(xtkGreaterThan, 1);
            break;
        case u'?':
            Symbol(xtkQuestion, 1);
            break;
        case u'[':
            Symbol(xtkSquareOpen, 1);
            break;
        case u']':
            Symbol(xtkSquareClose, 1);
            break;
        case u'^':
            C1 == u'=' ? Symbol(xtkXorAssign, 2) : Symbol(xtkXor, 1);
            break;
        case u'{':
            Symbol(xtkBraceOpen, 1);
            // A brace right after an asm keyword opens a block, and FAsmStart keeps the brace
            // itself a symbol.
            if (FRange == rsAsm) {
                FRange = rsAsmBlock;
                FAsmStart = true;
            }
            break;
        case u'|':
            if (C1 == u'=')
                Symbol(xtkIncOrAssign, 2);
            else if (C1 == u'|')
                Symbol(xtkLogOr, 2);
            else
                Symbol(xtkIncOr, 1);
            break;
        case u'}':
            Symbol(xtkBraceClose, 1);
            // The first '}' met inside an assembler block ends the block range.
            if (FRange == rsAsmBlock) FRange = rsUnknown;
            break;
        case u'~':
            Symbol(xtkBitComplement, 1);
            break;
        default:
            // Codes 1 to 32 form a single blank token, taken as a run.
            if (C >= 1 && C <= 32) {
                FTokenID = tkSpace;
                while (Run < FLineLen && FLine[Run] >= 1 && FLine[Run] <= 32)
                    ++Run;
            } else if (IsDigit(C)) {
                NumberProc(Run);
            } else if (IsIdentStart(C)) {
                IdentProc();
            } else {
                // Any other character, including non-ASCII ones, becomes a one-character
                // tkUnknown.
                FTokenID = HighlighterCpp::tkUnknown;
                ++Run;
            }
            break;
        }
        break;
    }
    }
    TCodeCustomHighlighter::Next();
}
