// A user's text files read as the system's code page: the templates (the Templates tab, what its
// double-click inserts, the completions of Ctrl+Space), the new-sketch text and a file opened
// plainly or after the question, each written in UTF-8 with and without a byte-order mark and in
// the old code page, read as written; what they bring into a sketch is saved as UTF-8.

#include "EditorFixture.h"

#include "editor/AutoComplete.h"

namespace {

const std::string Greeting = "Gr\xc3\xbc\xc3\x9f"
                             "e";

// Text whose only non-ASCII word is the greeting, as each way of writing a file gives it.
struct TWritten {
    const char* Name;
    std::string (*Bytes)(const std::string& Utf8);
};

std::string Replace(std::string S, const std::string& Word) {
    for (size_t At = S.find(Greeting); At != std::string::npos; At = S.find(Greeting, At + Word.size()))
        S.replace(At, Greeting.size(), Word);
    return S;
}

const TWritten Writings[] = {
    {"UTF-8", [](const std::string& S) { return S; }},
    {"UTF-8 with its mark", [](const std::string& S) { return "\xef\xbb\xbf" + S; }},
    {"Windows-1252",
     [](const std::string& S) {
         return Replace(S, "Gr\xfc\xdf"
                           "e");
     }},
};

struct UserTextFilesTest : TEditorFixture {};

} // namespace

TEST_F(UserTextFilesTest, TemplatesNewSketchAndPlainFilesReadAsWritten) {
    const std::string Templates = "[gr|" + Greeting + "]\nSerial.print(\"" + Greeting + "|\");\n";
    const std::string Said = "Serial.print(\"" + Greeting + "\");";
    for (const TWritten& W : Writings) {
        SCOPED_TRACE(W.Name);
        Stop();
        WriteBeside(".templates", W.Bytes(Templates));
        WriteBeside(".NewSketch", W.Bytes("// " + Greeting + "\n"));
        Start();
        TQuestionScript Script;
        Script.SetHandler([](const TQuestion&, TAnswer& A) { A.Result = IDOK; });
        Main->Show();
        Main->LoadTemplates();
        ProcessMessages();

        // The Templates tab lists it and shows its body.
        ASSERT_EQ(Main->lstTemplates->Items()->Count(), 1);
        EXPECT_EQ(U8(Main->lstTemplates->Items()->Strings(0)), Greeting + "   <gr>");

        // A double click inserts it, and the sketch is saved in UTF-8.
        const String File = Sketch(std::string("s/") + W.Name + ".ino", "end\n");
        TfrmEditor* Editor = Open(File);
        ProcessMessages();
        Editor->codeedt->SetCaretXY({1, 1});
        const TRect Item = Main->lstTemplates->ItemRect(0);
        SynthDoubleClick(Main->lstTemplates, TPoint{Item.Left + 4, (Item.Top + Item.Bottom) / 2});
        ProcessMessages();
        ASSERT_GE(EditorLines(Editor).size(), 2u);
        EXPECT_EQ(EditorLines(Editor)[0], Said);
        Editor->SaveFile();
        EXPECT_EQ(ReadBytes(StringToUtf8(File)), Said + "\nend\n");

        // Ctrl+Space completes from the same file.
        Editor->codeedt->SetCaretXY({1, 2});
        Editor->codeedt->SetFocus();
        CharMessages(Editor->codeedt, u"gr");
        SynthKey(Editor->codeedt, VK_SPACE, {ssCtrl});
        ProcessMessages();
        EXPECT_EQ(EditorLines(Editor)[1], Said + "end");

        // The new-sketch text; a file opened plainly, and one opened as UTF-8 (the old code page
        // after the question).
        EXPECT_EQ(EditorLines(Main->OpenFileInTab(u"", ntFileSrc, tkSketches, false)),
                  (std::vector<std::string>{"// " + Greeting, ""}));
        const String Plain = Sketch(std::string("p/") + W.Name + ".txt", W.Bytes(Greeting + "\n"));
        EXPECT_EQ(EditorLines(Main->OpenFileInTab(Plain, ntUnknown, tkNonSpecific, true)),
                  (std::vector<std::string>{Greeting, ""}));
        const String Sketched = Sketch(std::string("q/") + W.Name + ".ino", W.Bytes(Greeting + "\n"));
        EXPECT_EQ(EditorLines(Open(Sketched)), (std::vector<std::string>{Greeting, ""}));
    }
}

// A byte-order mark whose following bytes are not its encoding (a UTF-8 mark before Windows-1252
// text, 8 bytes; a UTF-16 mark before an odd number of bytes, 5 bytes): the templates, a sketch
// opened and the tree's look for a loop read the bytes after the mark that are not its encoding
// as Windows-1252, and no error box comes.
TEST_F(UserTextFilesTest, AMarkThatDoesNotMatchItsBytesReadsByTheOneRule) {
    const std::string Utf8Mark = "\xef\xbb\xbf", Wrong = "Gr\xfc\xdf"
                                                         "e";
    Stop();
    WriteBeside(".templates", Utf8Mark + "[gr|" + Wrong + "]\nSerial.print(\"" + Wrong + "|\");\n");
    Start();
    TQuestionScript Script;
    Script.SetHandler([](const TQuestion&, TAnswer& A) { A.Result = IDOK; });
    Main->Show();
    Main->LoadTemplates();
    ProcessMessages();
    ASSERT_EQ(Main->lstTemplates->Items()->Count(), 1);
    EXPECT_EQ(U8(Main->lstTemplates->Items()->Strings(0)), Greeting + "   <gr>");

    const String Eight = Sketch("m/m.ino", Utf8Mark + Wrong);
    TfrmEditor* Editor = Open(Eight);
    EXPECT_EQ(EditorLines(Editor), (std::vector<std::string>{Greeting}));
    EXPECT_FALSE(Editor->codeedt->ReadOnly());
    const String Five = Sketch("o/o.ino", std::string("\xff\xfe"
                                                      "A\0\xfc",
                                                      5));
    Editor = Open(Five);
    EXPECT_EQ(EditorLines(Editor), (std::vector<std::string>{"A\xc3\xbc"}));
    EXPECT_FALSE(Editor->codeedt->ReadOnly());
    EXPECT_TRUE(Script.Asked().empty()) << U8(Script.Asked().front().Text);

    // The tree's look for a loop, which its click waits for.
    const std::string Looped = Utf8Mark + "void loop() {} // " + Wrong + "\n";
    EXPECT_TRUE(TfrmMain::SourceHasLoop(TBytes(Looped.begin(), Looped.end())));
    const std::string Wide = std::string("\xff\xfe", 2) + std::string("v\0o\0i\0d\0 \0l\0o\0o\0p\0\xfc", 19);
    EXPECT_TRUE(TfrmMain::SourceHasLoop(TBytes(Wide.begin(), Wide.end())));
}
