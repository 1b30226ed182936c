/*
 * Tests reading file version records. It reads the record of a built program and of a loaded
 * library, tries the program file behind a window under a virtual X server, and reads byte buffers
 * built here. In those buffers every length field can be forged, and both the wide and the older
 * narrow layouts are covered. TBlock describes a block tree, Emit writes it out the way the reader
 * expects, and Attach hands the bytes to TUtilFileVersionInfo without a file. Failures are checked
 * by exception type and message.
 */
#include "settings/UtilVersionInfo.h"

#include "settings/UtilFiles.h"

#include "platform/base/Files.h"
#include "platform/base/VersionRecord.h"
#include "platform/gui/Forms.h"
#include "platform/os/ForeignWindows.h"
#include "support/TestSupport.h"
#include "support/XProbeWindow.h"
#include "support/XTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A block of the wide layout, built by hand so that tests can bend it.
struct TBlock {
    // Keys are written as 16-bit characters with a terminating zero.
    std::u16string Key;
    // 1 marks a text value, whose value length counts 16-bit characters. Any other value counts
    // bytes.
    Word Type = 1;
    std::string Value;    // the value's bytes
    int ValueLength = -1; // -1: from the value (characters for text)
    std::vector<TBlock> Children;
    int Length = -1; // -1: the real length
};

// Little endian, low byte first, as the reader takes every 16-bit field.
void Put16(std::string& B, Word V) {
    B += static_cast<char>(V & 0xFF);
    B += static_cast<char>(V >> 8);
}

// Blocks, keys and values each start on a 4-byte boundary, measured from the start of the buffer.
void Align(std::string& B) {
    while (B.size() % 4)
        B += '\0';
}

// A terminating zero is always added, so Text(u"Sample") gives 7 characters, that is 14 bytes.
std::string Text(std::u16string_view S) {
    std::string B;
    for (char16_t C : S)
        Put16(B, C);
    Put16(B, 0);
    return B;
}

void Emit(std::string& B, const TBlock& K) {
    // Padding comes before Start, so a block's length never includes the gap that aligns it.
    Align(B);
    const size_t Start = B.size();
    // The length is not known until the children are written, so a zero goes here and is patched
    // at the end.
    Put16(B, 0);
    Put16(B, static_cast<Word>(K.ValueLength >= 0 ? K.ValueLength
                               : K.Type == 1      ? K.Value.size() / 2
                                                  : K.Value.size()));
    Put16(B, K.Type);
    B += Text(K.Key);
    Align(B);
    B += K.Value;
    for (const TBlock& C : K.Children)
        Emit(B, C);
    // An explicit Length replaces the true size, so the damaged-block test can forge lengths while
    // the bytes themselves stay intact.
    const size_t Length = K.Length >= 0 ? static_cast<size_t>(K.Length) : B.size() - Start;
    B[Start] = static_cast<char>(Length & 0xFF);
    B[Start + 1] = static_cast<char>(Length >> 8);
}

std::string Fixed(Cardinal Flags = 0, Cardinal Mask = 0x3F) {
    // Thirteen 32-bit words, which is 52 bytes, the value length Record gives the root. Word 0 is
    // the signature that ReadsTheRecordOfABuiltProgram checks, word 6 the flag mask and word 7 the
    // flags.
    const Cardinal Words[13] = {0xFEEF04BD, 0x10000, 0x00010002, 0x00030004, 0x00010002, 0, Mask,
                                Flags,      0,       1,          0,          0,          0};
    // The words are copied in host byte order, which matches the reader's little endian fields on
    // the platforms this test targets.
    return std::string(reinterpret_cast<const char*>(Words), sizeof Words);
}

TBlock Entry(std::u16string Key, std::u16string_view Value) {
    return {std::move(Key), 1, Text(Value), -1, {}, -1};
}

TBlock Record(std::vector<TBlock> Tables, std::string FixedInfo = Fixed()) {
    // A value length of 0 makes the reader go straight from the key to the children, the tables.
    TBlock Strings{u"StringFileInfo", 1, "", 0, std::move(Tables), -1};
    std::string Translation;
    // The single translation 0x0409 with 0x04B0 is what VersionLanguageId shows as "040904B0".
    Put16(Translation, 0x0409);
    Put16(Translation, 0x04B0);
    TBlock Vars{u"VarFileInfo", 1, "", 0, {TBlock{u"Translation", 0, Translation, -1, {}, -1}}, -1};
    // The root is binary (type 0) and carries the fixed part as its value, followed by the string
    // tables and then the translation block.
    return TBlock{u"VS_VERSION_INFO", 0, std::move(FixedInfo), 52, {std::move(Strings), std::move(Vars)}, -1};
}

std::string Bytes(const TBlock& Root) {
    std::string B;
    Emit(B, Root);
    return B;
}

std::unique_ptr<TUtilFileVersionInfo> Attach(const std::string& B) {
    return TUtilFileVersionInfo::Attach(B.data(), static_cast<int>(B.size()));
}

} // namespace

TEST(VersionInfo, ReadsTheRecordOfABuiltProgram) {
    TUtilFileVersionInfo Program(u"" VERSIONED_PROGRAM);
    EXPECT_EQ(U8(Program.ProductName()), "VersionedProgram");
    // The build scripts pass the expected version in as a macro, and the record gives it one more
    // part, ".0".
    EXPECT_EQ(U8(Program.FileVersion()), MORVANE_VERSION ".0");
    EXPECT_EQ(U8(Program.BinFileVersion()), MORVANE_VERSION ".0");
    EXPECT_EQ(U8(Program.ProductVersion()), U8(Program.BinProductVersion()));
    EXPECT_EQ(U8(Program.FileDescription()), "A program with a record");
    EXPECT_EQ(Program.LanguageCount(), 1);
    EXPECT_EQ(U8(TUtilFileVersionInfo::VersionLanguageId(Program.Languages(0))), "040904B0");
    EXPECT_EQ(U8(TUtilFileVersionInfo::VersionLanguageName(Program.Languages(0))), "English (United States)");
    EXPECT_TRUE(Program.TranslationMatchesLanguages(true));
    EXPECT_EQ(Program.FileType(), 1u);
    EXPECT_TRUE(Program.FileFlags().Empty());
    TVSFixedFileInfo Fixed;
    // The fixed part can also be read alone. Its first word is checked against the signature
    // constant.
    EXPECT_TRUE(ReadFixedVersionInfo(u"" VERSIONED_PROGRAM, Fixed));
    EXPECT_EQ(Fixed.dwSignature, 0xFEEF04BDu);
}

TEST(VersionInfo, FilesWithoutARecord) {
    TTempFolder Temp;
    WriteBytes(Temp.Sys("text"), "not a program");
    // The test program itself and a text file both lack a record, and both give the same message.
    for (const String& File : {ProgramFile(), Temp / "text"})
        EXPECT_EQ(U8(ThrownMessage<EUtilFileVersionInfoError>([&] { TUtilFileVersionInfo Info(File); })),
                  "File contains no version information");
    // A missing file throws an operating system error from the constructor, while
    // ReadFixedVersionInfo reports it by returning false.
    EXPECT_THROW(TUtilFileVersionInfo(Temp / "missing"), EOSError);
    TVSFixedFileInfo Fixed;
    EXPECT_FALSE(ReadFixedVersionInfo(Temp / "missing", Fixed));
}

TEST(VersionInfo, TheRecordOfALoadedLibrary) {
    HMODULE Module = LoadLibrary(u"" VERSIONED_MODULE);
    ASSERT_NE(Module, 0u) << U8(LastLibraryError());
    EXPECT_EQ(U8(ModuleFileName(Module)), VERSIONED_MODULE);
    EXPECT_EQ(U8(TUtilFileVersionInfo::FromModule(Module)->ProductName()), "VersionedModule");
    // A library without a record is read as its file is.
    HMODULE Plain = LoadLibrary(u"libm.so.6");
    EXPECT_EQ(U8(ThrownMessage<EUtilFileVersionInfoError>([&] { TUtilFileVersionInfo::FromModule(Plain); })),
              "File contains no version information");
    // Releasing sets the caller's handle to zero, so a second release has nothing to free.
    ReleaseModuleHandle(Plain);
    EXPECT_EQ(Plain, 0u);
    ReleaseModuleHandle(Plain); // nothing to free

    // Released, the library is gone and its handle names no module.
    const HMODULE Released = Module;
    ReleaseModuleHandle(Module);
    EXPECT_EQ(Module, 0u);
    int NoModule = 0;
    // A released handle, zero and the address of a local variable are all refused with the same
    // message, which contains the handle's number.
    for (HMODULE Handle : {Released, HMODULE(0), reinterpret_cast<HMODULE>(&NoModule)})
        EXPECT_EQ(U8(ThrownMessage<EUtilError>([&] { TUtilFileVersionInfo::FromModule(Handle); })),
                  "The Module with handle " + std::to_string(Handle) + " is not valid");
    EXPECT_EQ(ModuleFileName(Released), u"");
}

TEST(VersionInfo, TheRecordOfTheProgramOfAWindow) {
    TXServer Server;
    // FromWindow needs an X display, so the test starts its own virtual server and points the
    // display variable at it.
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TDisplayVariable Display(Server.Display());
    TXProbeWindow Probe(Server.Display(), "probe", "ProbeFrame", "Probe");
    // The window is this test's: its program file, which carries no record, is read.
    EXPECT_EQ(U8(ThrownMessage<EUtilFileVersionInfoError>(
                  [&] { TUtilFileVersionInfo::FromWindow(Probe.Window()); })),
              "File contains no version information");
    // A form of this process leads to the same program file, and so to the same error.
    TForm Form(nullptr);
    EXPECT_EQ(U8(ThrownMessage<EUtilFileVersionInfoError>(
                  [&] { TUtilFileVersionInfo::FromWindow(Form.Handle()); })),
              "File contains no version information");

    EXPECT_EQ(U8(ThrownMessage<EUtilError>([&] { TUtilFileVersionInfo::FromWindow(0); })),
              "The window with handle 0 is not valid");
    // A window that is not there belongs to no process; nor does any without a display.
    EXPECT_EQ(U8(ThrownMessage<EUtilError>([&] { TUtilFileVersionInfo::FromWindow(0x7FFFFFF0); })),
              "The process with ID 0 is not valid");
    // With the display variable empty, even a real window gives process 0.
    TDisplayVariable None("");
    EXPECT_EQ(U8(ThrownMessage<EUtilError>([&] { TUtilFileVersionInfo::FromWindow(Probe.Window()); })),
              "The process with ID 0 is not valid");
}

TEST(VersionInfo, DamagedBlocksAreRefusedNotReadPast) {
    // One table with one entry, the smallest record the reader accepts. Later cases damage one
    // length at a time.
    const TBlock Good = Record({TBlock{u"040904B0", 1, "", 0, {Entry(u"ProductName", u"Sample")}, -1}});
    ASSERT_EQ(U8(Attach(Bytes(Good))->ProductName()), "Sample");
    const std::string Whole = Bytes(Good);

    auto WithRootLength = [&](int Length) {
        TBlock R = Good;
        R.Length = Length;
        return Bytes(R);
    };
    auto WithTableLength = [&](int Length) {
        TBlock R = Good;
        R.Children[0].Children[0].Length = Length;
        return Bytes(R);
    };
    auto WithEntryLength = [&](int Length) {
        TBlock R = Good;
        R.Children[0].Children[0].Children[0].Length = Length;
        return Bytes(R);
    };
    const std::string Cases[] = {
        WithRootLength(0),                                  // a length of 0 would never move on
        WithRootLength(4),                                  // shorter than its header
        WithRootLength(static_cast<int>(Whole.size()) + 8), // past the buffer
        WithTableLength(0),
        WithTableLength(5000),             // past its parent
        WithEntryLength(6),                // its key does not fit
        Whole.substr(0, Whole.size() / 2), // cut short
        std::string(),
        std::string(3, '\0'),
    };
    for (const std::string& B : Cases)
        EXPECT_EQ(U8(ThrownMessage<EUtilFileVersionInfoError>([&] { Attach(B); })),
                  "File contains no version information")
            << B.size();

    // Not a version record at all.
    TBlock Other = Good;
    Other.Key = u"SOMETHING_ELSE";
    EXPECT_THROW(Attach(Bytes(Other)), EUtilFileVersionInfoError);
    // Fifty-two zero bytes lack the signature word that Fixed puts first.
    TBlock NoSignature = Record({}, std::string(52, '\0'));
    EXPECT_THROW(Attach(Bytes(NoSignature)), EUtilFileVersionInfoError);
}

TEST(VersionInfo, TablesLanguagesAndValues) {
    std::string Binary;
    // Stored low byte first, so the reader gets the word 0x1234 back and shows it as "$1234".
    Put16(Binary, 0x1234);
    const TBlock R = Record(
        {
            TBlock{u"040904B0",
                   1,
                   "",
                   0,
                   {Entry(u"FileVersion", u"1, 2, 3, 4"), Entry(u"Custom", u"x"), Entry(u"Empty", u""),
                    TBlock{u"Bin", 0, Binary, -1, {}, -1}},
                   -1},
            TBlock{
                u"0x0407 0x04E4", 1, "", 0, {Entry(u"FileVersion", u"9.8")}, -1},   // "0x" and blanks dropped
            TBlock{u"12345", 1, "", 0, {Entry(u"FileVersion", u"never read")}, -1}, // ends the parsing
        },
        Fixed(0x0B, 0x09));
    auto Info = Attach(Bytes(R));
    EXPECT_EQ(Info->LanguageCount(), 2);
    EXPECT_EQ(Info->TranslationCount(), 0); // the odd table ended the parsing before them
    TBlock Two = R;
    Two.Children[0].Children.pop_back();
    // Without the odd table, parsing reaches the single translation, while two languages remain.
    auto Both = Attach(Bytes(Two));
    EXPECT_EQ(Both->LanguageCount(), 2);
    EXPECT_EQ(Both->TranslationCount(), 1);
    EXPECT_FALSE(Both->TranslationMatchesLanguages(true));
    EXPECT_TRUE(Both->TranslationMatchesLanguages(false));
    EXPECT_EQ(Info->ItemList()->Count(), 5);
    EXPECT_EQ(U8(Info->GetCustomFieldValue(u"Custom")), "x");
    // An entry whose text is empty is found and gives the empty string, not an error.
    EXPECT_EQ(U8(Info->GetCustomFieldValue(u"Empty")), "");
    EXPECT_EQ(U8(Info->GetCustomFieldValue(u"Bin")), "$1234");
    EXPECT_EQ(U8(ThrownMessage<EUtilFileVersionInfoError>([&] { Info->GetCustomFieldValue(u""); })),
              "No value was supplied");
    EXPECT_EQ(U8(ThrownMessage<EUtilFileVersionInfoError>([&] { Info->GetCustomFieldValue(u"None"); })),
              "The value None was not found.");
    // Flags within the mask only: debug (1) and private build (8); patched (4) is outside 0x09... and 2 too.
    EXPECT_EQ(Info->FileFlags(), (TFileFlags{ffDebug, ffPrivateBuild}));

    EXPECT_EQ(U8(Info->MajorOfFileVersion()), "1");
    EXPECT_EQ(U8(Info->MinorOfFileVersion()), "2");
    EXPECT_EQ(U8(Info->ReleaseOfFileVersion()), "3");
    EXPECT_EQ(U8(Info->BuildOfFileVersion()), "4");

    // The language index selects the table that the standard values are read from.
    Info->SetLanguageIndex(1);
    EXPECT_EQ(U8(Info->FileVersion()), "9.8");
    EXPECT_EQ(U8(TUtilFileVersionInfo::VersionLanguageId(Info->Languages(1))), "040704E4");
    EXPECT_EQ(U8(Info->MajorOfFileVersion()), "9");
    EXPECT_EQ(U8(Info->MinorOfFileVersion()), "8");
    EXPECT_EQ(U8(Info->ReleaseOfFileVersion()), "");
    // "9.8" has only two parts: release is empty, and build takes the last part, 8.
    EXPECT_EQ(U8(Info->BuildOfFileVersion()), "8");
    // Valid indexes run from 0 to one less than the language count, 2 here.
    EXPECT_THROW(Info->SetLanguageIndex(2), EUtilFileVersionInfoError);
    EXPECT_THROW(Info->SetLanguageIndex(-1), EUtilFileVersionInfoError);
}

TEST(VersionInfo, LanguageNames) {
    const std::vector<std::pair<Cardinal, std::string>> Cases = {
        {0x0409, "English (United States)"},
        {0x04E40407, "German (Germany)"}, // a translation: the language is the lower word
        {0x0C0C, "French (Canada)"},
        {0x7C07, "German"}, // a region not known: the language alone
        {0x0000, "Language Neutral"},
        {0x03FE, "Unknown language"},
    };
    for (const auto& [Id, Name] : Cases)
        EXPECT_EQ(U8(TUtilFileVersionInfo::VersionLanguageName(Id)), Name) << std::hex << Id;
}

TEST(VersionInfo, NarrowLayout) {
    // The older layout: length, value length, 8-bit key; no type word.
    auto Narrow = [](const std::string& Key, const std::string& Value, const std::string& Children) {
        // The header is four bytes: a 16-bit length, one byte of value length and a zero byte.
        // There is no type word, and the key uses 8-bit characters.
        std::string B(4, '\0');
        B += Key + '\0';
        Align(B);
        B += Value;
        Align(B);
        B += Children;
        B[0] = static_cast<char>(B.size() & 0xFF);
        B[1] = static_cast<char>(B.size() >> 8);
        // The value length counts bytes, 4 here for "Old" and its terminator, and fits one byte
        // for every value used here.
        B[2] = static_cast<char>(Value.size());
        return B;
    };
    const std::string Entry = Narrow("ProductName", std::string("Old\0", 4), "");
    const std::string Table = Narrow("040904E4", "", Entry);
    const std::string Root = Narrow("VS_VERSION_INFO", Fixed(), Narrow("StringFileInfo", "", Table));
    // The same attach call must tell the narrow layout from the wide one by itself.
    auto Info = Attach(Root);
    EXPECT_EQ(U8(Info->ProductName()), "Old");
}
