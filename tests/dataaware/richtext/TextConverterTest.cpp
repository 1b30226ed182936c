// Text converters: the list read from the registry, a converter library of the tests' own (plain
// text to and from rich text) loaded, driven and unloaded, and the messages of libraries that
// are missing, broken or fail.
#include "support/TestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "dataaware/richtext/daRtfConverter.h"
#include "platform/base/Registry.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Questions.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds the path of one test converter variant in the build's converter directory, so
// "text_converter" becomes "<dir>/text_converter.so"; each name used below must be a library built
// there.
String ConverterLibrary(const std::string& Name) {
    return Utf8ToString(std::string(MORVANE_TEST_CONVERTERS_DIR) + "/" + Name + ".so");
}

// Converters are listed under this key, with an Import and an Export subkey that each hold one
// subkey per format class; Clear deletes the whole tree.
const String ConvertersKey = u"\\Software\\Microsoft\\Shared Tools\\Text Converters";

// Writes one converter entry under Import or Export and the given class, using the
// HKEY_LOCAL_MACHINE root that TdaRtfConverterList reads.
void Register(bool Import, const String& Class, const String& Name, const String& Path,
              const String& Extensions = u"txt") {
    TRegistry R;
    R.SetRootKey(HKEY_LOCAL_MACHINE);
    // The second argument to OpenKey creates the key when it is absent. Because this is a void
    // helper, ASSERT_TRUE returns from the helper only, and the test itself goes on.
    ASSERT_TRUE(R.OpenKey(ConvertersKey + (Import ? u"\\Import\\" : u"\\Export\\") + Class, true));
    // An empty name or path writes no value at all, which is how the NoPath entry below gets an
    // entry without a Path.
    if (!Name.empty()) R.WriteString(u"Name", Name);
    if (!Path.empty()) R.WriteString(u"Path", Path);
    // Extensions are always written as one space-separated string, such as "txt text", which the
    // list turns into "*.txt;*.text".
    R.WriteString(u"Extensions", Extensions);
}

// Each test starts with no converter registered and leaves none.
class TextConverter : public ::testing::Test {
protected:
    // Clearing both before and after each test keeps entries left by another test, or by an
    // aborted run, out of the lists.
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        TRegistry R;
        R.SetRootKey(HKEY_LOCAL_MACHINE);
        R.DeleteKey(ConvertersKey);
    }
    // Holds each test's input and output files.
    TTempFolder Folder;
    // The converters get the window of a control on a form.
    TForm Form{nullptr};
    // Members are initialised in declaration order, so Form already exists when MakeEdit runs. The
    // edit is created with the form as its owner and is not deleted here.
    TdaDBRichEdit& R = MakeEdit(Form);
    static TdaDBRichEdit& MakeEdit(TForm& Form) {
        auto* Edit = new TdaDBRichEdit(&Form);
        Edit->SetParent(&Form);
        return *Edit;
    }
};

// Copies a string list into UTF-8 strings so that EXPECT_EQ can compare whole lists and print them
// when they differ.
std::vector<std::string> Strings(const TStringList& L) {
    std::vector<std::string> Out;
    for (int I = 0; I < L.Count(); ++I)
        Out.push_back(U8(L.Strings(I)));
    return Out;
}

// The calls the test converter got so far, through a handle of the test's own that keeps the
// library (and its log) loaded while converters come and go.
class TConverterLog {
public:
    // The log is a static string inside the library, so it grows across every converter that loads
    // it. FStart records its length at this point, which lets Calls return only the calls made
    // after this object was created.
    explicit TConverterLog(const String& Library) : FModule(LoadLibrary(Library)) {
        EXPECT_NE(FModule, 0u) << U8(LastLibraryError());
        // When the library lacks the export, FLog stays null and Text returns an empty string, so
        // Calls is empty.
        FLog = reinterpret_cast<const char* (*)()>(GetProcAddress(FModule, "TestConverterLog"));
        FStart = Text().size();
    }
    ~TConverterLog() { FreeLibrary(FModule); }
    std::string Calls() const { return Text().substr(FStart); }

private:
    std::string Text() const { return FLog ? FLog() : ""; }
    HMODULE FModule;
    const char* (*FLog)() = nullptr;
    size_t FStart = 0;
};

} // namespace

// Even with nothing registered, the import and the export lists each hold one built-in HTML entry.
// Each filter pair has the form "description (patterns)|patterns".
TEST_F(TextConverter, WithoutConvertersOnlyTheBuiltInHtmlEntryIsListed) {
    for (bool Import : {true, false}) {
        TdaRtfConverterList L(Import);
        EXPECT_EQ(Strings(*L.Description), std::vector<std::string>{"HTML Document"});
        EXPECT_EQ(Strings(*L.RawDescription), std::vector<std::string>{"HTML Document"});
        EXPECT_EQ(Strings(*L.formatClass), std::vector<std::string>{"html"});
        EXPECT_EQ(Strings(*L.libpath), std::vector<std::string>{"c:\\windows\\system32\\html.iec"});
        EXPECT_EQ(U8(L.FilterList), "HTML Document (*html;*.htm;*.htx)|*html;*.htm;*.htx");
    }
}

// The two import entries named "Text Files" are both kept. NoPath is left out because it has no
// Path value. The "HTML" class replaces the built-in entry. The export entry must not appear in
// the import list.
TEST_F(TextConverter, TheListIsSortedKeepsEqualNamesAndSkipsEntriesWithoutPath) {
    Register(true, u"Text", u"Text Files", u"/opt/conv/text.so", u"txt text");
    Register(true, u"Other", u"Text Files", u"/opt/conv/other.so", u"asc");
    Register(true, u"Alpha", u"Alpha Format", u"/opt/conv/alpha.so", u"alp");
    Register(true, u"NoPath", u"No Path", u"");
    Register(true, u"HTML", u"Web Page", u"/opt/conv/html.so", u"htm");
    Register(false, u"Text", u"Text Out", u"/opt/conv/text.so");

    TdaRtfConverterList L(true);
    EXPECT_EQ(Strings(*L.Description),
              (std::vector<std::string>{"Alpha Format", "Text Files", "Text Files", "Web Page"}))
        << "an \"html\" class of any case replaces the built-in entry";
    // The entry is found by its class rather than its position, because the test does not fix the
    // order of the two equal descriptions.
    const int Text = L.formatClass->IndexOf(u"Text");
    EXPECT_EQ(U8(L.Filters->Strings(Text)), "*.txt;*.text");
    EXPECT_EQ(U8(L.libpath->Strings(Text)), "/opt/conv/text.so");
    // The patterns of the two "Text Files" entries are read from Filters, so the check holds
    // whichever of the two comes first.
    EXPECT_EQ(U8(L.FilterList), "Alpha Format (*.alp)|*.alp|Text Files (" + U8(L.Filters->Strings(1)) + ")|" +
                                    U8(L.Filters->Strings(1)) + "|Text Files (" + U8(L.Filters->Strings(2)) +
                                    ")|" + U8(L.Filters->Strings(2)) + "|Web Page (*.htm)|*.htm");

    // The lists of a new object are emptied and then filled again by a direct call with false,
    // which reads the Export entries with an extra name. The shown Description gets " - " and that
    // name appended, while RawDescription keeps the converter's own name. The built-in HTML entry
    // is back because no export class replaces it.
    TdaRtfConverterList Named(true);
    Named.Description->Clear();
    Named.RawDescription->Clear();
    Named.libpath->Clear();
    Named.formatClass->Clear();
    Named.Filters->Clear();
    Named.GetConverterList(HKEY_LOCAL_MACHINE, RtfConverterKey, false, u"Morvane");
    EXPECT_EQ(Strings(*Named.Description), (std::vector<std::string>{"HTML Document", "Text Out - Morvane"}));
    EXPECT_EQ(Strings(*Named.RawDescription), (std::vector<std::string>{"HTML Document", "Text Out"}));
}

TEST_F(TextConverter, ARegisteredConverterImportsAFileAndExportsOne) {
    const String Library = ConverterLibrary("text_converter");
    Register(true, u"PlainText", u"Plain Text", Library);
    Register(false, u"PlainText", u"Plain Text", Library);
    TConverterLog Log(Library);

    // More than one transfer buffer of text, with characters that rich text escapes.
    std::string Text = "Caf\xc3\xa9 {braces} and back\\slash\n";
    // Grows the text past 40000 bytes so that it needs several buffer transfers; the log checks
    // below expect at least three Out and three In calls.
    while (Text.size() < 40000)
        Text += "A line of plain text to fill more than one buffer.\n";
    WriteFileBytes(Folder / "in.txt", TBytes(Text.begin(), Text.end()));

    R.Import(u"PlainText", Folder / "in.txt");
    EXPECT_EQ(U8(R.Lines()->Strings(0)), "Caf\xc3\xa9 {braces} and back\\slash");
    // Each LF in the source becomes one line of the control, so the line count equals the number
    // of '\n' characters.
    EXPECT_EQ(R.Lines()->Count(), std::count(Text.begin(), Text.end(), '\n'));
    const std::string Calls = Log.Calls();
    // Init, naming the program file, must be the only call logged before ForeignToRtf. The empty
    // arguments in "ForeignToRtf(,)" show that the class and subset blocks arrived empty.
    EXPECT_EQ(Calls.substr(0, Calls.find("ForeignToRtf")), "Init(" + U8(ProgramFile()) + ");");
    EXPECT_NE(Calls.find("ForeignToRtf(,);Out;Out;Out;"), std::string::npos) << Calls;
    // "Uninit;" is seven characters long, so this checks that the last logged call is the
    // uninitialisation.
    EXPECT_EQ(Calls.substr(Calls.size() - 7), "Uninit;");

    // Export must give back the input byte for byte, including the backslash, the braces and the
    // non-ASCII bytes that TextToRtf escaped.
    R.Export(u"PlainText", Folder / "out.txt");
    const TBytes Out = ReadFileBytes(Folder / "out.txt");
    EXPECT_EQ(std::string(Out.begin(), Out.end()), Text);
    EXPECT_NE(Log.Calls().find("RtfToForeign();In;In;In;"), std::string::npos) << Log.Calls();

    // IsKnownFormat asks the library's IsFormatCorrect32, which accepts only names that end in
    // ".txt".
    TdaRTFConverter C(R.Handle(), Library);
    EXPECT_TRUE(C.IsKnownFormat(Folder / "in.txt"));
    EXPECT_FALSE(C.IsKnownFormat(Folder / "in.doc"));

    // A class that no converter has does nothing.
    R.Import(u"plaintext", Folder / "in.txt");
}

// In each case, construction must show exactly one message (answered OK by the script) and leave
// the converter unloaded, with its function pointers null.
TEST_F(TextConverter, MissingAndBrokenLibrariesAreToldAndLeaveTheConverterUnloaded) {
    struct Case {
        String Library;
        std::string Message;
    };
    // The four cases are the built-in HTML path that does not exist here, a file that does not
    // exist, a library without InitConverter32, and one whose init returns 0.
    const Case Cases[] = {
        {u"c:\\windows\\system32\\html.iec", "Unable to load library c:\\windows\\system32\\html.iec"},
        {ConverterLibrary("no_such_converter"),
         "Unable to load library " + U8(ConverterLibrary("no_such_converter"))},
        {ConverterLibrary("text_converter_noinit"),
         "Unable to initialize library (required entry points missing)"},
        {ConverterLibrary("text_converter_initfails"),
         "Unable to initialize library (initialization failed)"},
    };
    for (const Case& C : Cases) {
        TQuestionScript Script;
        Script.Answer(IDOK);
        TdaRTFConverter Converter(R.Handle(), C.Library);
        EXPECT_FALSE(Converter.Loaded());
        EXPECT_EQ(Converter.ForeignToRtf32, nullptr);
        EXPECT_EQ(Converter.UninitConverter, nullptr);
        // ASSERT ends the test on a wrong count so that Last is never read from an empty list.
        ASSERT_EQ(Script.Asked().size(), 1u) << C.Message;
        EXPECT_EQ(U8(Script.Last().Text), C.Message);
    }
    // The library was unloaded through its own uninitialisation.
    TConverterLog Log(ConverterLibrary("text_converter_initfails"));
    {
        TQuestionScript Script;
        Script.Answer(IDOK);
        // The converter is destroyed at the end of this block. The log then shows that even a
        // library whose init failed got UninitConverter before it was unloaded.
        TdaRTFConverter Converter(R.Handle(), ConverterLibrary("text_converter_initfails"));
    }
    EXPECT_EQ(Log.Calls(), "Init(" + U8(ProgramFile()) + ");Uninit;");

    // The built-in HTML entry names a library that is not here.
    R.Lines()->SetText(u"kept");
    TQuestionScript Script;
    Script.Answer(IDOK);
    // An import through the built-in html entry must show the load message, throw EdaRTFError with
    // code -14 and leave the text unchanged.
    try {
        R.Import(u"html", Folder / "page.htm");
        ADD_FAILURE() << "no error";
    } catch (const EdaRTFError& E) {
        EXPECT_EQ(U8(Script.Last().Text), "Unable to load library c:\\windows\\system32\\html.iec");
        EXPECT_EQ(E.ErrorCode(), -14);
    }
    EXPECT_EQ(U8(R.Lines()->Text()), "kept\r\n");
}

// Plain gets its message from the code table. Worded gets it from the text that its library's
// CchFetchLpszError supplies. ImportOnly comes from a library built without RtfToForeign32, so an
// export through it fails with -14.
TEST_F(TextConverter, FailedConversionsRaiseTheirCodeWithTheConvertersTextOrTheTables) {
    Register(true, u"Plain", u"Plain", ConverterLibrary("text_converter"));
    Register(true, u"Worded", u"Worded", ConverterLibrary("text_converter_errtext"));
    Register(false, u"ImportOnly", u"Import only", ConverterLibrary("text_converter_importonly"));
    R.Lines()->SetText(u"kept");
    struct Case {
        bool Import;
        String Class;
        int Code;
        std::string Message;
    };
    // missing.txt is never created, so the converter's ReadFile fails and it returns -1.
    for (const Case& C : {Case{true, u"Plain", -1, "Could not open input file"},
                          Case{true, u"Worded", -1, "The text converter cannot open that file"},
                          Case{false, u"ImportOnly", -14, "Wrong file type for this converter"}}) {
        try {
            if (C.Import)
                R.Import(C.Class, Folder / "missing.txt");
            else
                R.Export(C.Class, Folder / "out.txt");
            ADD_FAILURE() << "no error for " << U8(C.Class);
        } catch (const EdaRTFError& E) {
            EXPECT_EQ(E.ErrorCode(), C.Code);
            EXPECT_EQ(U8(E.Message()), C.Message);
        }
    }
    EXPECT_EQ(U8(R.Lines()->Text()), "kept\r\n") << "a failed import keeps the document";
    // The import-only export must fail without creating the output file.
    EXPECT_FALSE(FileExists(Folder / "out.txt"));
}

// Codes with no text of their own, such as -3 and 1, get the general message.
TEST(TextConverterErrors, EveryCodeHasItsText) {
    const std::pair<int, const char*> Table[] = {{-1, "Could not open input file"},
                                                 {-2, "Error during read"},
                                                 {-4, "Error during write"},
                                                 {-5, "Invalid data in conversion file"},
                                                 {-8, "Out of memory"},
                                                 {-12, "Could not open output file"},
                                                 {-13, "Conversion cancelled by user"},
                                                 {-14, "Wrong file type for this converter"},
                                                 {-3, "Error importing or exporting"},
                                                 {1, "Error importing or exporting"}};
    for (const auto& [Code, Text] : Table)
        EXPECT_EQ(U8(TdaRTFConverter::ErrorText(Code)), Text) << Code;
}

// A bar inside a description or an extension must not add pieces to FilterList, because the pieces
// are matched to converters by position.
TEST_F(TextConverter, ABarInANameOrExtensionsCannotShiftTheFilterList) {
    // Splits at every bar and keeps the piece after the last one, so "a|b" gives {"a","b"} and
    // "a|" gives {"a",""}.
    auto PiecesOf = [](const String& List) {
        std::vector<std::string> Out;
        size_t P = 0;
        for (;;) {
            const size_t Bar = List.find(u'|', P);
            Out.push_back(U8(List.substr(P, Bar == String::npos ? String::npos : Bar - P)));
            if (Bar == String::npos) return Out;
            P = Bar + 1;
        }
    };
    auto CheckPairs = [&](const TdaRtfConverterList& L) {
        const std::vector<std::string> Pieces = PiecesOf(L.FilterList);
        // Exactly two pieces per converter shows that no bar from a name or an extension got into
        // the list.
        ASSERT_EQ(Pieces.size(), size_t(2 * L.Description->Count())) << U8(L.FilterList);
        for (int I = 0; I < L.Description->Count(); ++I) {
            // Filter index I + 1 names converter I: its description and its own pattern.
            EXPECT_EQ(Pieces[size_t(2 * I)].rfind(U8(L.Description->Strings(I)) + " (", 0), 0u) << I;
            EXPECT_EQ(Pieces[size_t(2 * I + 1)], U8(L.Filters->Strings(I))) << I;
        }
    };
    Register(true, u"Word", u"Word|6.0", u"/opt/conv/word6.so", u"doc do|");
    Register(true, u"Bars", u"|", u"/opt/conv/bars.so", u"a|b c");
    {
        TdaRtfConverterList L(true);
        CheckPairs(L);
        const int Word = L.formatClass->IndexOf(u"Word");
        EXPECT_EQ(U8(L.libpath->Strings(Word)), "/opt/conv/word6.so");
        // The bar is escaped only in the filter text; RawDescription keeps the name exactly as
        // registered.
        EXPECT_EQ(U8(L.RawDescription->Strings(Word)), "Word|6.0") << "the converter's own name is kept";
    }
    // Found by fuzzing: a damaged registry file whose names and extensions hold bars.
    Clear();
    // The registry file is written directly, so its directory is created first to give WriteBytes
    // somewhere to write.
    std::filesystem::create_directories(std::filesystem::path(U8(TRegistry::FileName())).parent_path());
    WriteBytes(U8(TRegistry::FileName()),
               ReadBytes(MORVANE_SOURCE_DIR "/tests/dataaware/richtext/data/converters-bar-in-name.ini"));
    TdaRtfConverterList Fuzzed(true);
    // Both entries from the damaged file must still be read and listed.
    EXPECT_GE(Fuzzed.Description->Count(), 2);
    CheckPairs(Fuzzed);
}
