/*
 * Reads a version-information record from a file, from a module's or window's program file, or
 * from a memory block, and parses it into the fixed record, per-language string tables, the
 * translation list and the file flags. TParser walks the record's nested blocks and checks each
 * length against the block's parent; any damage raises NoVersionInfo. Parse collects every table
 * entry as a "Key=Value" line in FItemList, tagged with its table's index. BuildItems copies the
 * lines of the selected language into FItems, which the well-known and custom value lookups read.
 * SetLanguageIndex selects another table and rebuilds FItems.
 */
#include "settings/UtilVersionInfo.h"

#include "settings/UtilStrings.h"

#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"
#include "platform/base/VersionRecord.h"
#include "platform/gui/Messages.h"
#include "platform/os/ForeignWindows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace {

// WellKnownKeyValue reads entry Key - 1, so this order must follow the key constants from
// vkComments to vkPrivateBuild.
const Char* const WellKnownKeys[] = {u"Comments",        u"CompanyName",      u"FileDescription",
                                     u"FileVersion",     u"InternalName",     u"LegalCopyright",
                                     u"LegalTradeMarks", u"OriginalFilename", u"ProductName",
                                     u"ProductVersion",  u"SpecialBuild",     u"PrivateBuild"};

// Every parse failure, from a missing record to a length that overruns its parent, raises this one
// error; ReadFixedVersionInfo turns it into false.
[[noreturn]] void NoVersionInfo() {
    throw EUtilFileVersionInfoError(u"File contains no version information");
}

// Rounds up to a multiple of 4, as blocks, values and children start on 4-byte boundaries: 5 gives
// 8, 8 stays 8.
size_t Align4(size_t N) {
    return (N + 3) & ~size_t(3);
}

// Stores a table index in the object slot of a string-list entry; FromObject reads it back,
// keeping only the low 32 bits.
TObject* AsObject(Cardinal V) {
    return reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(V));
}

Cardinal FromObject(TObject* O) {
    return static_cast<Cardinal>(reinterpret_cast<std::uintptr_t>(O));
}

// One block of the record: a header (length, value length, [type,] key), its value and its
// children. Every length is checked against the block's parent, so that a damaged record is
// refused instead of read past.
struct TBlock {
    size_t Start = 0;
    size_t End = 0; // Start + the block's length
    size_t ValueLength = 0;
    // True when the wide layout's type word is 1; the narrow layout has no type word and keeps the
    // default.
    bool Text = true;
    // Wide blocks have a type word and 16-bit key characters; narrow ones have one-byte keys.
    bool Wide = true;
    String Key;
    size_t ValueStart = 0;
    size_t ValueEnd = 0;      // the value's bytes, clipped to the block
    size_t ChildrenStart = 0; // after the value
};

class TParser {
public:
    explicit TParser(const AnsiString& Buffer) : B(Buffer) {}

    // Little-endian read with no bounds check of its own: callers keep At + 1 inside the block.
    Word Get16(size_t At) const {
        return static_cast<Word>(static_cast<Byte>(B[At]) | static_cast<Byte>(B[At + 1]) << 8);
    }
    // The low word comes first, so bytes 09 04 B0 04 give 0x04B00409.
    Cardinal Get32(size_t At) const { return Cardinal(Get16(At)) | Cardinal(Get16(At + 2)) << 16; }

    // The block at Start inside its parent, which ends at ParentEnd.
    TBlock Read(size_t Start, size_t ParentEnd) const {
        TBlock K;
        K.Start = Start;
        // Start must be 4-aligned, the parent must fit the buffer, and the 4-byte header must fit
        // the parent.
        if (Start % 4 != 0 || ParentEnd > B.size() || Start + 4 > ParentEnd) NoVersionInfo();
        const size_t Length = Get16(Start);
        K.ValueLength = Get16(Start + 2);
        // A zero length is refused because ForEachChild would otherwise find the same child at the
        // same offset forever.
        if (Length == 0 || Length > ParentEnd - Start) NoVersionInfo();
        K.End = Start + Length;
        size_t P = Start + 4;
        // The wide layout has a type word below 2 where the narrow one starts its key.
        K.Wide = K.End - P >= 2 && Get16(P) < 2;
        if (K.Wide) {
            K.Text = Get16(P) == 1;
            P += 2;
            for (;; P += 2) {
                if (P + 2 > K.End) NoVersionInfo(); // a key without its end: shorter than its header
                const Char C = Get16(P);
                if (C == 0) break;
                K.Key += C;
            }
            P += 2;
        } else {
            for (;; ++P) {
                if (P >= K.End) NoVersionInfo();
                const char C = B[P];
                if (C == 0) break;
                K.Key += static_cast<Char>(static_cast<Byte>(C));
            }
            ++P;
        }
        // The value starts after the key's padding, clipped to the block so that a damaged length
        // cannot reach past it.
        K.ValueStart = std::min(Align4(P), K.End);
        // A wide text value counts 16-bit characters, any other value bytes: "1.0" with its
        // terminator has ValueLength 4 and takes 8 bytes.
        const size_t Bytes = K.Wide && K.Text ? K.ValueLength * 2 : K.ValueLength;
        K.ValueEnd = std::min(K.ValueStart + Bytes, K.End);
        // Children begin after the value's padding, or at End when nothing is left.
        K.ChildrenStart = std::min(Align4(K.ValueStart + Bytes), K.End);
        return K;
    }

    // The children of Parent, in order.
    template <class F> void ForEachChild(const TBlock& Parent, F Visit) const {
        // Read throws for a child that overruns Parent, and a Visit that returns false stops the
        // walk early.
        size_t P = Parent.ChildrenStart;
        while (P < Parent.End) {
            const TBlock Child = Read(P, Parent.End);
            if (!Visit(Child)) return;
            // The next sibling starts at the padded end of this one.
            P = Align4(Child.End);
        }
    }

    String TextValue(const TBlock& K) const {
        String Text;
        if (K.Wide) {
            // Stops at the first zero character or at ValueEnd; an odd trailing byte is ignored.
            for (size_t P = K.ValueStart; P + 2 <= K.ValueEnd; P += 2) {
                const Char C = Get16(P);
                if (C == 0) break;
                Text += C;
            }
        } else {
            for (size_t P = K.ValueStart; P < K.ValueEnd && B[P] != 0; ++P)
                Text += static_cast<Char>(static_cast<Byte>(B[P]));
        }
        return Text;
    }

    String Value(const TBlock& K) const {
        const size_t Bytes = K.ValueEnd - K.ValueStart;
        if (K.ValueLength == 0) return String();
        if (K.Text) return TextValue(K);
        // A binary value of up to 4 unclipped bytes becomes "$" and two hex digits per byte,
        // little-endian: bytes 09 04 give $0409. Longer or clipped binary values are read as text
        // in the wide layout and are empty in the narrow one.
        if (K.ValueLength <= 4 && Bytes == K.ValueLength) {
            Cardinal V = 0;
            for (size_t I = 0; I < Bytes; ++I)
                V |= Cardinal(static_cast<Byte>(B[K.ValueStart + I])) << (8 * I);
            return Format(u"$%.*x", {static_cast<int>(2 * Bytes), V});
        }
        return K.Wide ? TextValue(K) : String();
    }

private:
    // Only a reference: the parser must not outlive the buffer, which is why Parse reads from the
    // FBuffer member.
    const AnsiString& B;
};

// A string table's key: eight hexadecimal digits once "0x" and anything else are dropped.
bool TableLanguage(const String& Key, Cardinal& Language) {
    // Non-hex characters are dropped, so "040904B0" and "0x0409-04b0" both give language 0x0409
    // and code page 0x04B0, packed as 0x04B00409, the same form as a Translation entry read by
    // Get32.
    String Digits = StringReplace(Key, u"0x", u"", rfReplaceAll | rfIgnoreCase);
    String Hex;
    for (Char C : Digits)
        if ((C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F')) Hex += C;
    if (Hex.size() != 8) return false;
    const Cardinal Lang = static_cast<Cardinal>(StrToInt(u"$" + Hex.substr(0, 4)));
    const Cardinal CodePage = static_cast<Cardinal>(StrToInt(u"$" + Hex.substr(4, 4)));
    Language = Lang | CodePage << 16;
    return true;
}

} // namespace

TUtilFileVersionInfo::TUtilFileVersionInfo(const String& FileName) {
    // A file without a record raises the same error as a damaged record.
    std::optional<AnsiString> Record = ReadVersionRecord(FileName);
    if (!Record) NoVersionInfo();
    Parse(*Record);
}

std::unique_ptr<TUtilFileVersionInfo> TUtilFileVersionInfo::FromModule(HMODULE Module) {
    // A null module, or one without a file name, raises EUtilError.
    const String File = Module ? GetModuleFileName(Module) : String();
    if (File.empty()) throw EUtilError(Format(u"The Module with handle %d is not valid", {Module}));
    return std::make_unique<TUtilFileVersionInfo>(File);
}

std::unique_ptr<TUtilFileVersionInfo> TUtilFileVersionInfo::FromWindow(std::uintptr_t Wnd) {
    if (!Wnd) throw EUtilError(Format(u"The window with handle %d is not valid", {Wnd}));
    // The process's file is read from /proc: no library is loaded for it, so none can be missing.
    int Pid = 0;
    // A window of this process reads this process's file; a handle that is neither this process's
    // window nor fits TForeignWindow leaves Pid at 0.
    if (IsWindow(Wnd))
        Pid = static_cast<int>(::getpid());
    else if (Wnd <= std::numeric_limits<TForeignWindow>::max())
        Pid = ForeignWindowProcess(static_cast<TForeignWindow>(Wnd));
    const String File = ProcessProgramFile(Pid);
    if (File.empty()) throw EUtilError(Format(u"The process with ID %d is not valid", {Pid}));
    return std::make_unique<TUtilFileVersionInfo>(File);
}

std::unique_ptr<TUtilFileVersionInfo> TUtilFileVersionInfo::Attach(const void* Data, int Size) {
    std::unique_ptr<TUtilFileVersionInfo> Info(new TUtilFileVersionInfo());
    // The bytes are copied; a negative Size counts as 0, and an empty buffer fails the root
    // block's header check and raises NoVersionInfo.
    Info->Parse(AnsiString(static_cast<const char*>(Data), static_cast<size_t>(std::max(Size, 0))));
    return Info;
}

void TUtilFileVersionInfo::Parse(const AnsiString& Buffer) {
    // The buffer is copied first so that the parser and every block offset refer to the member,
    // which stays alive with the object.
    FBuffer = Buffer;
    const TParser P(FBuffer);
    const TBlock Root = P.Read(0, FBuffer.size());
    // The root must be named VS_VERSION_INFO (case ignored) and hold exactly one fixed record, not
    // clipped by its block.
    if (!SameText(Root.Key, u"VS_VERSION_INFO") || Root.ValueLength != sizeof(TVSFixedFileInfo) ||
        Root.ValueEnd - Root.ValueStart != sizeof(TVSFixedFileInfo))
        NoVersionInfo();
    std::memcpy(&FFixedInfo, FBuffer.data() + Root.ValueStart, sizeof FFixedInfo);
    if (FFixedInfo.dwSignature != 0xFEEF04BD) NoVersionInfo();

    // An unknown root child or a table of another shape stops the walk over the remaining blocks;
    // what was collected before stays.
    bool Stop = false;
    P.ForEachChild(Root, [&](const TBlock& Child) {
        if (SameText(Child.Key, u"StringFileInfo")) {
            P.ForEachChild(Child, [&](const TBlock& Table) {
                Cardinal Language = 0;
                if (Table.ValueLength != 0 || !TableLanguage(Table.Key, Language)) {
                    Stop = true; // a table of another shape ends the parsing
                    return false;
                }
                // The table's position in FLanguages, stored with each of its entries so that
                // BuildItems can pick them out.
                const int Index = LanguageCount();
                FLanguages.push_back(Language);
                P.ForEachChild(Table, [&](const TBlock& Entry) {
                    FItemList.AddObject(Entry.Key + u"=" + P.Value(Entry),
                                        AsObject(static_cast<Cardinal>(Index)));
                    return true;
                });
                return true;
            });
        } else if (SameText(Child.Key, u"VarFileInfo")) {
            P.ForEachChild(Child, [&](const TBlock& Var) {
                // Each 4 bytes of a Translation value is one language and code page pair, the
                // language in the low word.
                if (SameText(Var.Key, u"Translation"))
                    for (size_t At = Var.ValueStart; At + 4 <= Var.ValueEnd; At += 4)
                        FTranslations.push_back(P.Get32(At));
                return true;
            });
        } else {
            Stop = true;
        }
        return !Stop;
    });

    // A flag counts only when it is both set and marked valid in the mask.
    const Cardinal Flags = FFixedInfo.dwFileFlags & FFixedInfo.dwFileFlagsMask;
    const std::pair<Cardinal, TFileFlag> Bits[] = {{0x01, ffDebug},        {0x10, ffInfoInferred},
                                                   {0x04, ffPatched},      {0x02, ffPreRelease},
                                                   {0x08, ffPrivateBuild}, {0x20, ffSpecialBuild}};
    for (const auto& [Bit, Flag] : Bits)
        if (Flags & Bit) FFileFlags.Include(Flag);
    BuildItems();
}

// FItems holds only the lines of the selected table, each tagged with that table's language value.
void TUtilFileVersionInfo::BuildItems() {
    FItems.Clear();
    for (int I = 0; I < FItemList.Count(); ++I)
        if (static_cast<int>(FromObject(FItemList.Objects(I))) == FLanguageIndex)
            FItems.AddObject(FItemList.Strings(I), AsObject(Languages(FLanguageIndex)));
}

void TUtilFileVersionInfo::SetLanguageIndex(int Value) {
    // An index outside 0 .. LanguageCount() - 1 raises; selecting the current index skips the
    // rebuild.
    if (Value < 0 || Value >= LanguageCount()) throw EUtilFileVersionInfoError(u"Illegal language index");
    if (Value == FLanguageIndex) return;
    FLanguageIndex = Value;
    BuildItems();
}

bool TUtilFileVersionInfo::TranslationMatchesLanguages(bool Exact) const {
    // Exact needs as many translations as tables, otherwise at least one translation is needed;
    // then every translation must name an existing table. With Exact, no tables and no
    // translations, the result is true.
    if (!(TranslationCount() == LanguageCount() || (!Exact && TranslationCount() > 0))) return false;
    for (Cardinal T : FTranslations)
        if (std::find(FLanguages.begin(), FLanguages.end(), T) == FLanguages.end()) return false;
    return true;
}

String TUtilFileVersionInfo::WellKnownKeyValue(int Key) const {
    // A key outside vkComments .. vkPrivateBuild gives an empty string; lookups search only the
    // selected language.
    if (Key < vkComments || Key > vkPrivateBuild) return String();
    return FItems.Values(WellKnownKeys[Key - 1]);
}

String TUtilFileVersionInfo::GetCustomFieldValue(const String& FieldName) const {
    if (FieldName.empty()) throw EUtilFileVersionInfoError(u"No value was supplied");
    // Only the selected language's lines are searched; an empty name and a missing one raise
    // different errors.
    const int I = FItems.IndexOfName(FieldName);
    if (I < 0) throw EUtilFileVersionInfoError(Format(u"The value %s was not found.", {FieldName}));
    return FItems.ValueFromIndex(I);
}

String TUtilFileVersionInfo::BinFileVersion() const {
    return Format(u"%u.%u.%u.%u", {FFixedInfo.dwFileVersionMS >> 16, FFixedInfo.dwFileVersionMS & 0xFFFF,
                                   FFixedInfo.dwFileVersionLS >> 16, FFixedInfo.dwFileVersionLS & 0xFFFF});
}

String TUtilFileVersionInfo::BinProductVersion() const {
    return Format(u"%u.%u.%u.%u",
                  {FFixedInfo.dwProductVersionMS >> 16, FFixedInfo.dwProductVersionMS & 0xFFFF,
                   FFixedInfo.dwProductVersionLS >> 16, FFixedInfo.dwProductVersionLS & 0xFFFF});
}

String TUtilFileVersionInfo::VersionPart(const String& Version, int Part) {
    // Commas count as dots. Part 3 is always the text after the last dot, so "1.2" gives "2";
    // parts 0 to 2 count dots from the start and give "" past the last one. "1, 2, 3, 4" with Part
    // 1 gives "2".
    const String Text = ReplaceCharAll(Version, u',', u'.');
    if (Part == 3) {
        const size_t Last = Text.rfind(u'.');
        return Last == String::npos ? String() : Trim(Text.substr(Last + 1));
    }
    size_t Start = 0;
    for (int I = 0; I < Part; ++I) {
        const size_t Dot = Text.find(u'.', Start);
        if (Dot == String::npos) return String();
        Start = Dot + 1;
    }
    const size_t End = Text.find(u'.', Start);
    return Trim(Text.substr(Start, End == String::npos ? String::npos : End - Start));
}

String TUtilFileVersionInfo::VersionLanguageId(Cardinal LangIdValue) {
    // The language word is written before the code-page word, four hex digits each, the reverse of
    // TableLanguage's packing: 0x04B00409 gives the digits 0409 then 04B0.
    return Format(u"%.4x%.4x", {LangIdValue & 0xFFFF, LangIdValue >> 16});
}

namespace {

// The identifiers version records carry: a primary language in the low 10 bits, a region above.
struct TLanguageName {
    Word Id;
    const char16_t* Name;
};

// Matched on the whole 16-bit identifier, region included.
const TLanguageName FullNames[] = {
    {0x0401, u"Arabic (Saudi Arabia)"},
    {0x0402, u"Bulgarian (Bulgaria)"},
    {0x0403, u"Catalan (Catalan)"},
    {0x0404, u"Chinese (Traditional, Taiwan)"},
    {0x0405, u"Czech (Czech Republic)"},
    {0x0406, u"Danish (Denmark)"},
    {0x0407, u"German (Germany)"},
    {0x0408, u"Greek (Greece)"},
    {0x0409, u"English (United States)"},
    {0x040A, u"Spanish (Spain, Traditional Sort)"},
    {0x040B, u"Finnish (Finland)"},
    {0x040C, u"French (France)"},
    {0x040D, u"Hebrew (Israel)"},
    {0x040E, u"Hungarian (Hungary)"},
    {0x040F, u"Icelandic (Iceland)"},
    {0x0410, u"Italian (Italy)"},
    {0x0411, u"Japanese (Japan)"},
    {0x0412, u"Korean (Korea)"},
    {0x0413, u"Dutch (Netherlands)"},
    {0x0414, u"Norwegian, Bokmål (Norway)"},
    {0x0415, u"Polish (Poland)"},
    {0x0416, u"Portuguese (Brazil)"},
    {0x0418, u"Romanian (Romania)"},
    {0x0419, u"Russian (Russia)"},
    {0x041A, u"Croatian (Croatia)"},
    {0x041B, u"Slovak (Slovakia)"},
    {0x041D, u"Swedish (Sweden)"},
    {0x041E, u"Thai (Thailand)"},
    {0x041F, u"Turkish (Turkey)"},
    {0x0422, u"Ukrainian (Ukraine)"},
    {0x0424, u"Slovenian (Slovenia)"},
    {0x0425, u"Estonian (Estonia)"},
    {0x0426, u"Latvian (Latvia)"},
    {0x0427, u"Lithuanian (Lithuania)"},
    {0x042A, u"Vietnamese (Vietnam)"},
    {0x0804, u"Chinese (Simplified, PRC)"},
    {0x0807, u"German (Switzerland)"},
    {0x0809, u"English (United Kingdom)"},
    {0x080A, u"Spanish (Mexico)"},
    {0x080C, u"French (Belgium)"},
    {0x0810, u"Italian (Switzerland)"},
    {0x0813, u"Dutch (Belgium)"},
    {0x0814, u"Norwegian, Nynorsk (Norway)"},
    {0x0816, u"Portuguese (Portugal)"},
    {0x0C07, u"German (Austria)"},
    {0x0C09, u"English (Australia)"},
    {0x0C0A, u"Spanish (Spain, International Sort)"},
    {0x0C0C, u"French (Canada)"},
    {0x1009, u"English (Canada)"},
    {0x100C, u"French (Switzerland)"},
    {0x1409, u"English (New Zealand)"},
    {0x1809, u"English (Ireland)"},
};

// Used only when FullNames has no entry, matched on the low 10 bits.
const TLanguageName PrimaryNames[] = {
    {0x01, u"Arabic"},   {0x02, u"Bulgarian"},  {0x03, u"Catalan"},    {0x04, u"Chinese"},
    {0x05, u"Czech"},    {0x06, u"Danish"},     {0x07, u"German"},     {0x08, u"Greek"},
    {0x09, u"English"},  {0x0A, u"Spanish"},    {0x0B, u"Finnish"},    {0x0C, u"French"},
    {0x0D, u"Hebrew"},   {0x0E, u"Hungarian"},  {0x0F, u"Icelandic"},  {0x10, u"Italian"},
    {0x11, u"Japanese"}, {0x12, u"Korean"},     {0x13, u"Dutch"},      {0x14, u"Norwegian"},
    {0x15, u"Polish"},   {0x16, u"Portuguese"}, {0x18, u"Romanian"},   {0x19, u"Russian"},
    {0x1A, u"Croatian"}, {0x1B, u"Slovak"},     {0x1D, u"Swedish"},    {0x1E, u"Thai"},
    {0x1F, u"Turkish"},  {0x22, u"Ukrainian"},  {0x24, u"Slovenian"},  {0x25, u"Estonian"},
    {0x26, u"Latvian"},  {0x27, u"Lithuanian"}, {0x2A, u"Vietnamese"},
};

} // namespace

String TUtilFileVersionInfo::VersionLanguageName(Cardinal LangId) {
    // The high word, the code page, is ignored. 0x0C09 finds "English (Australia)"; 0x2409 has no
    // full name and falls to primary 0x009, "English".
    const Word Id = Word(LangId & 0xFFFF);
    String Name = u"Unknown language";
    if (Id == 0) {
        Name = u"Language Neutral";
    } else if (const auto F = std::find_if(std::begin(FullNames), std::end(FullNames),
                                           [&](const TLanguageName& N) { return N.Id == Id; });
               F != std::end(FullNames)) {
        Name = F->Name;
    } else if (const auto P = std::find_if(std::begin(PrimaryNames), std::end(PrimaryNames),
                                           [&](const TLanguageName& N) { return N.Id == (Id & 0x3FF); });
               P != std::end(PrimaryNames)) {
        Name = P->Name;
    }
    // Names are cut to at most 260 characters.
    if (Name.size() > 260) Name.resize(260);
    return Name;
}

bool ReadFixedVersionInfo(const String& FileName, TVSFixedFileInfo& Record) {
    // Any Exception, from a missing file to a damaged record, gives false and leaves Record as it
    // was.
    try {
        TUtilFileVersionInfo Info(FileName);
        Record = Info.FixedInfo();
        return true;
    } catch (const Exception&) {
        return false;
    }
}
