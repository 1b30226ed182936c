// The rich edit and its rich text reader and writer: documents read and written, the lines,
// editing by keys, the picture, and rich text exchanged with pandoc.
#include "support/GraphicsTestSupport.h"
#include "support/GuiTestSupport.h"
#include "support/PdfTestSupport.h"
#include "support/RichTextTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "platform/base/Streams.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/Rtf.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The bold text of a document, one entry per bold run.
std::vector<std::string> BoldRuns(const TRtfDocument& D) {
    std::vector<std::string> Out;
    for (const TRtfParagraph& P : D.Paragraphs)
        for (const TRtfRun& R : P.Runs)
            if (R.Format.Bold) Out.push_back(U8(R.Text));
    return Out;
}

std::vector<std::string> Paragraphs(const TRtfDocument& D) {
    std::vector<std::string> Out;
    for (const TRtfParagraph& P : D.Paragraphs)
        Out.push_back(U8(P.Text()));
    return Out;
}

// A rich edit with a bold title and two indented lines, as a help text has them.
void FillHelp(TCustomRichEdit* R) {
    R->SetSelText(u"Terminal help\r\nPress F1 to see this page.\r\nDouble-click to hide it.\r\nEnd");
    R->SetSelStart(0);
    R->SetSelLength(13);
    R->SelAttributes()->SetStyle(TFontStyles{fsBold});
    R->SelAttributes()->SetSize(12);
    // The selection from the second paragraph into the third indents both.
    R->SetSelStart(14);
    R->SetSelLength(30);
    R->Paragraph()->SetLeftIndent(30);
    R->SetSelStart(0);
}

} // namespace

TEST(RtfReader, ReadsTextAttributesAndParagraphs) {
    struct TCase {
        const char* Rtf;
        std::vector<std::string> Paragraphs;
        std::vector<std::string> Bold;
    };
    const TCase Cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}\f0\fs20 Hello {\b bold} world\par Second\par})",
         {"Hello bold world", "Second"},
         {"bold"}},
        // Group ends restore the attributes; \b0 switches off; escapes and special characters.
        {R"({\rtf1 A\b B{\b0 C}D\b0 E \{x\}\\ caf\'e9 \u8364? x\par})",
         {"ABCDE {x}\\ caf\xC3\xA9 \xE2\x82\xAC x"},
         {"B", "D"}},
        // \uc2 skips two characters after \u; \line and \tab stay in the paragraph.
        {R"({\rtf1\uc2 \u915 XY\line a\tab b\par})",
         {"\xCE\x93\x0B"
          "a\tb"},
         {}},
        // Destinations that show nothing: optional ones, generated bullet text, pictures.
        {R"({\rtf1{\*\generator X;}{\pntext\'B7\tab}{\*\unknown{\b hidden}}{\pict 0123}Text\par})",
         {"Text"},
         {}},
        // Text after the last \par is a paragraph; an empty one there is not.
        {R"({\rtf1 One\par\par Two})", {"One", "", "Two"}, {}},
        // A missing closing brace at the end keeps the text; bytes after the document are ignored.
        {R"({\rtf1 {\b Open)", {"Open"}, {"Open"}},
        {"{\\rtf1 Done\\par}\r\n\0", {"Done"}, {}},
    };
    for (const TCase& C : Cases) {
        const TRtfDocument D = ReadRtf(C.Rtf);
        EXPECT_EQ(Paragraphs(D), C.Paragraphs) << C.Rtf;
        EXPECT_EQ(BoldRuns(D), C.Bold) << C.Rtf;
    }
}

// The bytes of text (\'xx and bytes above 127) are read in the code page of the text's font:
// its character set or code page, else the document's (\ansicpg, \mac, \pc, \pca); a character
// of two bytes may have its second as a plain character. Text written as \u reads as it is.
TEST(RtfReader, BytesAreReadInTheCodePageOfTheFontOrTheDocument) {
    struct TCase {
        const char* Name;
        std::string Rtf;
        std::vector<std::string> Paragraphs;
        const char* Font; // the first run's font
    };
    const TCase Cases[] = {
        {"CyrillicTextAndFontName",
         R"({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fnil\fcharset204 \'d2\'e0\'f5\'ee\'ec\'e0;}})"
         R"(\f0 \'cf\'f0\'e8\'e2\'e5\'f2\par})",
         {"\u041f\u0440\u0438\u0432\u0435\u0442"},
         "\u0422\u0430\u0445\u043e\u043c\u0430"},
        {"TheDocumentsCodePage",
         R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fnil Arial;}}\f0 \'cf\'f0\par})",
         {"\u041f\u0440"},
         "Arial"},
        {"TheFontsCharacterSetOverTheDocuments",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset161 Greek;}}\f0 caf\'e9 \f1 \'e1\'e2\par})",
         {"caf\u00e9 \u03b1\u03b2"},
         "Arial"},
        {"TheDefaultFontBeforeAnyFontAndAfterPlain",
         R"({\rtf1\ansi\deff1{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset204 Cyr;}}\'cf\f0\'e9\plain\'cf\par})",
         {"\u041f\u00e9\u041f"},
         ""},
        {"AGroupsEndRestoresTheFont",
         R"({\rtf1\ansi{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset204 B;}}\f0{\f1\'cf}\'cf\par})",
         {"\u041f\u00cf"},
         "B"},
        {"AFontsCodePage", R"({\rtf1\ansi{\fonttbl{\f0\cpg1253 G;}}\f0\'e1\par})", {"\u03b1"}, "G"},
        {"TwoBytesEscapedOrWithAPlainSecond",
         R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset128 M;}}\f0\'83\'65\'83e\par})",
         {"\u30c6\u30c6"},
         "M"},
        {"AFirstByteAlone", R"({\rtf1\ansi\ansicpg932\'83\par x\par})", {"?", "x"}, ""},
        {"UnicodeUnaffected",
         R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 C;}}\f0\u1055?\'f0\par})",
         {"\u041f\u0440"},
         "C"},
        {"AnUnknownCodePageReadsAsWestern", R"({\rtf1\ansi\ansicpg99999 caf\'e9\par})", {"caf\u00e9"}, ""},
        {"MacCharacters", R"({\rtf1\mac caf\'8e\par})", {"caf\u00e9"}, ""},
        {"PlainBytesAbove127", "{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\\par}", {"\u041f\u0440"}, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TRtfDocument D = ReadRtf(C.Rtf);
        EXPECT_EQ(Paragraphs(D), C.Paragraphs);
        ASSERT_FALSE(D.Paragraphs.empty() || D.Paragraphs[0].Runs.empty());
        if (*C.Font) {
            EXPECT_EQ(U8(D.Paragraphs[0].Runs[0].Format.Name), C.Font);
        }
        // What the writer makes of it reads back the same.
        EXPECT_EQ(Paragraphs(ReadRtf(WriteRtf(D))), C.Paragraphs);
    }
}

TEST(RtfReader, ReadsFontsColoursSizesAndParagraphFormats) {
    const TRtfDocument D = ReadRtf(
        R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fmodern Courier New;}}{\colortbl ;\red255\green0\blue0;})"
        R"(\pard\qc\f1\fs28\cf1 Centre\par\pard\li600\fi-300\ri150{\*\pn\pnlvlblt{\pntxtb\'B7}}\f0\cf0 Item\par})");
    ASSERT_EQ(D.Paragraphs.size(), 2u);
    const TRtfParagraph& A = D.Paragraphs[0];
    EXPECT_EQ(A.Format.Alignment, taCenter);
    ASSERT_EQ(A.Runs.size(), 1u);
    EXPECT_EQ(U8(A.Runs[0].Format.Name), "Courier New");
    EXPECT_EQ(A.Runs[0].Format.Size, 14);
    EXPECT_EQ(A.Runs[0].Format.Color, clRed);
    const TRtfParagraph& B = D.Paragraphs[1];
    TRtfParaFormat Expected;
    Expected.LeftIndent = 600;
    Expected.FirstIndent = -300;
    Expected.RightIndent = 150;
    Expected.Numbering = rnBullet;
    EXPECT_EQ(B.Format, Expected);
    EXPECT_EQ(U8(B.Runs[0].Format.Name), "Arial");
    EXPECT_EQ(B.Runs[0].Format.Color, clDefault);
}

TEST(RtfReader, ParagraphPropertiesApplyInEveryOrderThatRichTextAllows) {
    // A numbering definition may come before the \pard of its paragraph, as other programs
    // write it; paragraph words may follow the text; a \pard after the paragraph's end clears.
    const TRtfDocument D = ReadRtf(
        R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fnil\fcharset2 Symbol;}})"
        R"({\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\pard\fi-360\li720 Bullet\par)"
        "\r\n"
        R"({\pntext\f0 3.\tab}{\*\pn\pnlvlbody\pnf0\pnindent0\pnstart3\pndec{\pntxta.}}\pard\li720\fi-360 Three\par)"
        R"({\*\pn\pnlvlbody\pnucrm{\pntxtb(}{\pntxta)}}{\pard\li360 Roman\par})"
        R"(\pard Plain\par)"
        R"(\pard Late\qc\li300\sa120\par})");
    ASSERT_EQ(Paragraphs(D), (std::vector<std::string>{"Bullet", "Three", "Roman", "Plain", "Late"}));
    TRtfParaFormat Bullet;
    Bullet.Numbering = rnBullet;
    Bullet.LeftIndent = 720;
    Bullet.FirstIndent = -360;
    TRtfParaFormat Three = Bullet;
    Three.Numbering = rnArabic;
    Three.NumberingStart = 3;
    Three.NumberingStyle = rnsPeriod;
    TRtfParaFormat Roman;
    Roman.Numbering = rnUpperRoman;
    Roman.NumberingStyle = rnsParentheses;
    Roman.LeftIndent = 360;
    TRtfParaFormat Late;
    Late.Alignment = taCenter;
    Late.LeftIndent = 300;
    Late.SpaceAfter = 120;
    EXPECT_EQ(D.Paragraphs[0].Format, Bullet);
    EXPECT_EQ(D.Paragraphs[1].Format, Three);
    EXPECT_EQ(D.Paragraphs[2].Format, Roman);
    EXPECT_EQ(D.Paragraphs[3].Format, TRtfParaFormat{});
    EXPECT_EQ(D.Paragraphs[4].Format, Late);
    EXPECT_EQ(U8(NumberingLabel(D.Paragraphs[1].Format, 3)), "3.");
    EXPECT_EQ(U8(NumberingLabel(D.Paragraphs[2].Format, 1)), "(I)");
}

TEST(RtfReader, RejectsWhatIsNotRichText) {
    for (const char* Bytes : {"", "plain text", "{\\rt", "\\rtf1 x"})
        EXPECT_THROW(ReadRtf(Bytes), ERtfError) << Bytes;
    EXPECT_TRUE(LooksLikeRtf("\r\n {\\rtf1}"));
    EXPECT_FALSE(LooksLikeRtf("{\\pard}"));
}

TEST(RtfReader, DamagedInputIsReadSafely) {
    // Too deep a nesting is refused; everything else reads to something bounded.
    EXPECT_THROW(ReadRtf("{\\rtf1 " + std::string(5000, '{') + "x"), ERtfError);
    const struct {
        std::string Rtf;
        std::string Text;
    } Cases[] = {
        {"{\\rtf1 a\\bin999999999 b}", "a"},
        {"{\\rtf1 a\\bin-5 b}", "ab"},
        {"{\\rtf1 \\u-4064?x\\u65535?}", "\xEF\x80\xA0x\xEF\xBF\xBF"},
        {"{\\rtf1 end\\'4\\'0d", "end"}, // control characters are no text
        {"{\\rtf1 end\\", "end"},
        {"{\\rtf1 \\uc99999\\u65 skipped}", "A"},
        {"{\\rtf1 }}}}} after", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(U8(ReadRtf(C.Rtf).Text()), C.Text) << C.Rtf;
    const TRtfDocument Huge = ReadRtf("{\\rtf1\\li2000000000\\fs2000000000 big\\par}");
    EXPECT_EQ(Huge.Paragraphs[0].Format.LeftIndent, 31680);
    EXPECT_EQ(Huge.Paragraphs[0].Runs[0].Format.Size, 1638);
}

TEST(RtfWriter, WhatItWritesReadsBackTheSame) {
    TRtfDocument D;
    D.Paragraphs.clear();
    TRtfCharFormat Plain, Bold, Red;
    Bold.Bold = true;
    Bold.Size = 12;
    Red.Color = clRed;
    Red.Name = u"Courier New";
    Red.Underline = true;
    TRtfParagraph Title;
    Title.Format.Alignment = taCenter;
    Title.Append(u"Title {with} \\ braces", Bold);
    TRtfParagraph Body;
    Body.Format.LeftIndent = 450;
    Body.Format.FirstIndent = -150;
    Body.Format.Numbering = rnBullet;
    Body.Append(u" leading blank, caf\u00e9 \u20ac\ttab", Plain);
    Body.Append(u"-12 red", Red);
    Body.Append(u"\vnext line", Plain);
    TRtfParagraph Empty;
    Empty.EndFormat = Bold;
    D.Paragraphs = {Title, Body, Empty};
    const AnsiString Rtf = WriteRtf(D);
    EXPECT_TRUE(
        std::all_of(Rtf.begin(), Rtf.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; }));
    const TRtfDocument Back = ReadRtf(Rtf);
    ASSERT_EQ(Back.Paragraphs.size(), 3u);
    for (std::size_t I = 0; I < 3; ++I) {
        EXPECT_EQ(Back.Paragraphs[I].Format, D.Paragraphs[I].Format) << I;
        EXPECT_EQ(Back.Paragraphs[I].Runs, D.Paragraphs[I].Runs) << I;
    }
    EXPECT_EQ(Back.Paragraphs[2].EndFormat, Bold);
}

// A font's name beyond ASCII goes into the font table as Unicode characters and comes back whole.
TEST(RichEditModel, AFontNameBeyondAsciiStreamsOutAndBackWhole) {
    TRichEdit R(nullptr);
    R.Lines()->Add(u"text");
    R.SelectAll();
    const String Name = u"\u041c\u043e\u0439 \u015erift";
    R.SelAttributes()->SetName(Name);
    const AnsiString Rtf = R.StreamOut(true, false);
    EXPECT_NE(Rtf.find("\\u1052?\\u1086?\\u1081? \\u350?rift;"), AnsiString::npos) << Rtf;
    TRichEdit Back(nullptr);
    Back.StreamIn(Rtf, true, false);
    Back.SelectAll();
    EXPECT_EQ(U8(Back.SelAttributes()->Name()), U8(Name));
    EXPECT_EQ(U8(Back.Text()), "text\r\n");
}

TEST(RtfWriter, SaveLoadSaveGivesTheSameBytes) {
    // A bulleted paragraph with no other paragraph words gained a blank at each round.
    for (const char* Name : {"bullet-paragraph-gains-blank.rtf", "bullet-in-damaged-font-table.rtf"}) {
        SCOPED_TRACE(Name);
        const std::string Original =
            ReadBytes(std::string(MORVANE_SOURCE_DIR "/tests/platform/gui/data/") + Name);
        const AnsiString First = WriteRtf(ReadRtf(Original));
        const AnsiString Second = WriteRtf(ReadRtf(First));
        EXPECT_EQ(Second, First);
        EXPECT_EQ(Paragraphs(ReadRtf(First)), Paragraphs(ReadRtf(Original)));
    }
    const TRtfDocument Bullet = ReadRtf(WriteRtf(
        ReadRtf(ReadBytes(MORVANE_SOURCE_DIR "/tests/platform/gui/data/bullet-paragraph-gains-blank.rtf"))));
    ASSERT_FALSE(Bullet.Paragraphs.empty());
    EXPECT_TRUE(Bullet.Paragraphs[0].Format.Bullet());
    EXPECT_EQ(U8(Bullet.Paragraphs[0].Text()), "item");
    // A bulleted paragraph whose text starts with a blank keeps exactly that one.
    TRtfDocument D;
    TRtfParagraph P;
    P.Format.Numbering = rnBullet;
    P.Append(u" one blank", TRtfCharFormat{});
    D.Paragraphs = {P};
    EXPECT_EQ(U8(ReadRtf(WriteRtf(D)).Paragraphs[0].Text()), " one blank");
}

TEST(RichEditModel, LinesAndSelectionWorkWithoutAWindow) {
    TRichEdit R(nullptr);
    R.Lines()->Add(u"first");
    R.Lines()->Add(u"second");
    EXPECT_EQ(R.Lines()->Count(), 2);
    EXPECT_EQ(U8(R.Text()), "first\r\nsecond\r\n");
    R.Lines()->Insert(1, u"middle");
    R.Lines()->SetString(0, u"FIRST");
    R.Lines()->Delete(2);
    EXPECT_EQ(U8(R.Lines()->Text()), "FIRST\r\nmiddle\r\n");
    // A paragraph break counts one position.
    R.SetSelStart(6);
    R.SetSelLength(3);
    EXPECT_EQ(U8(R.SelText()), "mid");
    R.SelAttributes()->SetStyle(TFontStyles{fsBold});
    R.SetSelText(u"MID");
    EXPECT_EQ(U8(R.Lines()->Strings(1)), "MIDdle");
    // Replacing bold text keeps it bold; the rest stays plain.
    EXPECT_EQ(BoldRuns(R.Document()), std::vector<std::string>{"MID"});
    EXPECT_EQ(R.SelStart(), 9);
    // Replacing plain text after bold text keeps it plain: the selection's format, not the
    // format of the character before it.
    R.SetSelLength(2);
    R.SetSelText(u"DL");
    EXPECT_EQ(U8(R.Lines()->Strings(1)), "MIDDLe");
    EXPECT_EQ(BoldRuns(R.Document()), std::vector<std::string>{"MID"});
    R.Clear();
    EXPECT_EQ(R.Lines()->Count(), 0);
    EXPECT_EQ(R.GetTextLen(), 0);
}

TEST(RichEditModel, StreamsKeepFormattingAndReadPlainText) {
    TTempFolder Folder;
    TRichEdit R(nullptr);
    FillHelp(&R);
    R.Lines()->SaveToFile(Folder / "help.rtf");
    EXPECT_EQ(ReadBytes(Folder.Sys("help.rtf")).rfind("{\\rtf1", 0), 0u);
    TRichEdit Back(nullptr);
    Back.Lines()->LoadFromFile(Folder / "help.rtf");
    EXPECT_EQ(Paragraphs(Back.Document()), Paragraphs(R.Document()));
    EXPECT_EQ(BoldRuns(Back.Document()), std::vector<std::string>{"Terminal help"});
    EXPECT_EQ(Back.Document().Paragraphs[1].Format.LeftIndent, 450);
    // Plain text: not rich text, or PlainText set, reads and writes the characters only.
    WriteBytes(Folder.Sys("plain.txt"), "{not rich\r\nsecond line\r\n");
    Back.Lines()->LoadFromFile(Folder / "plain.txt");
    EXPECT_EQ(Paragraphs(Back.Document()), (std::vector<std::string>{"{not rich", "second line"}));
    R.SetPlainText(true);
    R.Lines()->SaveToFile(Folder / "out.txt");
    EXPECT_EQ(ReadBytes(Folder.Sys("out.txt")),
              "Terminal help\r\nPress F1 to see this page.\r\nDouble-click to hide it.\r\nEnd");
}

TEST_F(TFormFixture, TheUserTypesFormatsAndSelectsText) {
    auto* R = new TRichEdit(Form);
    R->SetParent(Form);
    R->SetBounds(8, 8, 300, 200);
    int Changes = 0;
    R->OnChange = [&](TObject*) { ++Changes; };
    Form->Show();
    R->SetFocus();
    CharMessages(R, u"Hello");
    KeyMessages(R, VK_RETURN);
    R->SelAttributes()->SetStyle(TFontStyles{fsBold}); // what is typed next is bold
    CharMessages(R, u"World!");
    KeyMessages(R, VK_BACK);
    EXPECT_EQ(U8(R->Text()), "Hello\r\nWorld");
    EXPECT_EQ(BoldRuns(R->Document()), std::vector<std::string>{"World"});
    EXPECT_TRUE(R->Modified());
    EXPECT_GT(Changes, 10);
    // Shift+Home selects back to the line start; Left and Up move the caret.
    KeyMessages(R, VK_HOME, TShiftState{ssShift});
    EXPECT_EQ(U8(R->SelText()), "World");
    KeyMessages(R, VK_LEFT);
    KeyMessages(R, VK_UP);
    EXPECT_EQ(R->SelStart(), 0);
    EXPECT_EQ(R->SelLength(), 0);
    KeyMessages(R, VK_END, TShiftState{ssCtrl, ssShift});
    EXPECT_EQ(R->SelLength(), 11);
    // Read-only keeps the text.
    R->SetReadOnly(true);
    CharMessages(R, u"x");
    EXPECT_EQ(U8(R->Text()), "Hello\r\nWorld");
}

// The rich edit is an edit control: its dialog code says it has a selection, and EM_GETSEL tells
// the caret and the selection as an edit does.
TEST_F(TFormFixture, ARichEditTellsItsSelectionAsAnEditControlDoes) {
    auto* R = new TRichEdit(Form);
    R->SetParent(Form);
    R->SetBounds(8, 8, 300, 200);
    Form->Show();
    R->SetText(u"Hello world");
    EXPECT_NE(R->Perform(WM_GETDLGCODE) & DLGC_HASSETSEL, 0);
    R->SetSelStart(2);
    R->SetSelLength(5);
    int From = -1, To = -1;
    const LRESULT Packed =
        R->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&From), reinterpret_cast<LPARAM>(&To));
    EXPECT_EQ(From, 2);
    EXPECT_EQ(To, 7);
    EXPECT_EQ(Packed, MAKELPARAM(2, 7));
    // Its positions are those of its text, where each paragraph break is CR LF: the whole text
    // selected ends where the text does.
    R->SetText(u"One\r\nTwo\r\nThree");
    R->SelectAll();
    R->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&From), reinterpret_cast<LPARAM>(&To));
    EXPECT_EQ(From, 0);
    EXPECT_EQ(To, R->Perform(WM_GETTEXTLENGTH));
    R->SetSelStart(5); // the "w" of the second paragraph
    R->SetSelLength(0);
    R->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&From), reinterpret_cast<LPARAM>(&To));
    EXPECT_EQ(From, 6);
    EXPECT_EQ(To, 6);
}

TEST_F(TFormFixture, UndoAndRedoStepThroughTypingEditsAndFormats) {
    auto* R = new TRichEdit(Form);
    R->SetParent(Form);
    R->SetBounds(8, 8, 300, 200);
    R->SetText(u"loop");
    EXPECT_FALSE(R->CanUndo()); // a whole new text forgets the steps
    Form->Show();
    R->SetFocus();
    KeyMessages(R, VK_END);
    CharMessages(R, u"()"); // typing on is one step
    R->SelectAll();
    R->SelAttributes()->SetStyle(TFontStyles{fsBold});
    R->SetSelStart(0);
    R->SetSelText(u"void ");
    EXPECT_EQ(U8(R->Text()), "void loop()");
    ASSERT_TRUE(R->CanUndo());
    R->Undo();
    EXPECT_EQ(U8(R->Text()), "loop()");
    EXPECT_EQ(BoldRuns(R->Document()), std::vector<std::string>{"loop()"});
    KeyMessages(R, 'Z', TShiftState{ssCtrl});
    EXPECT_TRUE(BoldRuns(R->Document()).empty());
    R->Undo();
    EXPECT_EQ(U8(R->Text()), "loop");
    EXPECT_FALSE(R->CanUndo());
    ASSERT_TRUE(R->CanRedo());
    R->Redo();
    KeyMessages(R, 'Y', TShiftState{ssCtrl});
    EXPECT_EQ(BoldRuns(R->Document()), std::vector<std::string>{"loop()"});
    // A new change forgets what could be redone; read-only keeps the text.
    R->SetSelStart(0);
    R->SetSelText(u"x");
    EXPECT_FALSE(R->CanRedo());
    R->SetReadOnly(true);
    EXPECT_FALSE(R->CanUndo());
    R->Undo();
    EXPECT_EQ(U8(R->Text()), "xloop()");
}

TEST_F(TFormFixture, ARichEditShowsABoldTitleAndIndentedLines) {
    TTempFolder Folder;
    Form->SetBounds(10, 10, 360, 200);
    auto* R = new TRichEdit(Form);
    R->SetParent(Form);
    R->SetBounds(0, 0, 340, 160);
    R->SetBorderStyle(Controls::bsNone);
    FillHelp(R);
    Form->Show();
    ProcessMessages();
    auto Picture = GrabControl(R);
    GrabToPng(Picture.get(), Folder, "richedit-help.png");
    // The first ink of each text band: the title at the margin, the indented lines 30 pixels in.
    std::vector<std::pair<int, int>> Bands; // top, left-most ink
    const TColor Back = TColor(ColorToRGB(clWindow));
    int BandTop = -1, BandLeft = 1000;
    for (int Y = 0; Y < Picture->Height(); ++Y) {
        int Left = -1;
        for (int X = 0; X < Picture->Width() && Left < 0; ++X)
            if (PixelOf(*Picture, X, Y) != Back) Left = X;
        if (Left >= 0) {
            if (BandTop < 0) BandTop = Y;
            BandLeft = std::min(BandLeft, Left);
        } else if (BandTop >= 0) {
            Bands.push_back({BandTop, BandLeft});
            BandTop = -1;
            BandLeft = 1000;
        }
    }
    ASSERT_EQ(Bands.size(), 4u);
    EXPECT_LE(Bands[0].second, 4);
    EXPECT_GE(Bands[1].second, Bands[0].second + 28);
    EXPECT_GE(Bands[2].second, Bands[0].second + 28);
    EXPECT_LE(Bands[3].second, 4);
    // The bold 12-point title is taller than the 8-point lines below it.
    EXPECT_GT(Bands[1].first - Bands[0].first, Bands[2].first - Bands[1].first);
}

// ---- Rich text exchanged with pandoc ---------------------------------------------------------------

TEST(RichTextWithPandoc, PandocReadsOurTextBoldRunsAndParagraphs) {
    TTempFolder Folder;
    TRichEdit R(nullptr);
    FillHelp(&R);
    R.Lines()->SaveToFile(Folder / "help.rtf");
    const TChildRun Run = RunProgram({"pandoc", "-f", "rtf", "-t", "html", Folder.Sys("help.rtf")});
    ASSERT_TRUE(Run.Succeeded) << Run.Output;
    EXPECT_NE(Run.Output.find("<strong>Terminal help</strong>"), std::string::npos) << Run.Output;
    for (const char* Line :
         {"<p>Press F1 to see this page.</p>", "<p>Double-click to hide it.</p>", "<p>End</p>"})
        EXPECT_NE(Run.Output.find(Line), std::string::npos) << Line << "\n" << Run.Output;
    EXPECT_EQ(std::count(Run.Output.begin(), Run.Output.end(), '\n') >= 3, true);
    EXPECT_EQ(Run.Output.find("<strong>Press"), std::string::npos) << Run.Output;
}

TEST(RichTextWithPandoc, WeReadTheRichTextPandocWrites) {
    TTempFolder Folder;
    WriteBytes(Folder.Sys("in.md"), "Plain start **bold part** and caf\xC3\xA9 end.\n\n"
                                    "Second paragraph with *italic* text.\n\n"
                                    "**Third**\n");
    const TChildRun Run = RunProgram(
        {"pandoc", "-s", "-f", "markdown", "-t", "rtf", "-o", Folder.Sys("out.rtf"), Folder.Sys("in.md")});
    ASSERT_TRUE(Run.Succeeded) << Run.Output;
    TRichEdit R(nullptr);
    R.Lines()->LoadFromFile(Folder / "out.rtf");
    EXPECT_EQ(Paragraphs(R.Document()),
              (std::vector<std::string>{"Plain start bold part and caf\xC3\xA9 end.",
                                        "Second paragraph with italic text.", "Third"}));
    EXPECT_EQ(BoldRuns(R.Document()), (std::vector<std::string>{"bold part", "Third"}));
}

namespace {

// A document with every paragraph and character format the control keeps.
TRtfDocument AllFormats() {
    TRtfDocument D;
    D.Paragraphs.clear();
    auto Para = [&](std::initializer_list<TRtfRun> Runs, auto Change) {
        TRtfParagraph P;
        P.Runs = Runs;
        P.EndFormat = P.Runs.back().Format;
        Change(P.Format);
        D.Paragraphs.push_back(P);
    };
    TRtfCharFormat Plain;
    Plain.Name = u"Arial";
    Plain.Size = 10;
    TRtfCharFormat Title = Plain, It = Plain, Ul = Plain, Mono = Plain, Marked = Plain, Locked = Plain;
    Title.Bold = true;
    Title.Size = 14;
    Title.Color = clRed;
    It.Italic = true;
    Ul.Underline = true;
    Mono.Name = u"Courier New";
    Marked.BackColor = clYellow;
    Locked.Protected = true;
    Para({{u"Title", Title}}, [](TRtfParaFormat& F) { F.Alignment = taCenter; });
    Para({{u"it", It}, {u"ul", Ul}, {u"a\tb", Mono}}, [](TRtfParaFormat& F) {
        F.LeftIndent = 720;
        F.FirstIndent = -360;
        F.RightIndent = 360;
        F.SpaceBefore = 120;
        F.SpaceAfter = 240;
        F.LineSpacingRule = rls15;
        F.Tabs = {1440, 2880};
    });
    Para({{u"bullet", Plain}}, [](TRtfParaFormat& F) { F.Numbering = rnBullet; });
    Para({{u"first", Plain}}, [](TRtfParaFormat& F) { F.Numbering = rnArabic; });
    Para({{u"second", Marked}}, [](TRtfParaFormat& F) { F.Numbering = rnArabic; });
    Para({{u"roman", Locked}}, [](TRtfParaFormat& F) {
        F.Numbering = rnUpperRoman;
        F.NumberingStyle = rnsParentheses;
        F.NumberingStart = 4;
        F.Alignment = taRightJustify;
        F.LineSpacingRule = rlsExactly;
        F.LineSpacing = 300;
    });
    Para({{u"block", Plain}}, [](TRtfParaFormat& F) {
        F.Justify = true;
        F.LineSpacingRule = rlsMultiple;
        F.LineSpacing = 50;
    });
    return D;
}

} // namespace

TEST(RtfWriter, EveryParagraphAndCharacterFormatReadsBack) {
    const TRtfDocument D = AllFormats();
    const TRtfDocument Back = ReadRtf(WriteRtf(D));
    ASSERT_EQ(Back.Paragraphs.size(), D.Paragraphs.size());
    for (std::size_t I = 0; I < D.Paragraphs.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(Back.Paragraphs[I].Format, D.Paragraphs[I].Format);
        EXPECT_EQ(Back.Paragraphs[I].Runs, D.Paragraphs[I].Runs);
    }
    EXPECT_EQ(U8(NumberingLabel(D.Paragraphs[5].Format, 4)), "(IV)");
    EXPECT_EQ(U8(NumberingLabel(D.Paragraphs[3].Format, 2)), "2.");
}

TEST(RichTextWithPandoc, PandocKeepsTheTextStylesAndListLabelsOfEveryFormat) {
    TTempFolder Folder;
    WriteBytes(Folder.Sys("all.rtf"), WriteRtf(AllFormats()));
    const TChildRun Run = RunProgram({"pandoc", "-f", "rtf", "-t", "html", Folder.Sys("all.rtf")});
    ASSERT_TRUE(Run.Succeeded) << Run.Output;
    // Pandoc keeps bold, italic, underline and the list labels as text; it drops colours,
    // fonts, sizes, highlight, alignment, indents, tab stops, spacing and protection.
    for (const char* Part : {"<strong>Title</strong>", "<em>it</em>", "<u>ul</u>", "\xC2\xB7 bullet",
                             "1. first", "2. second", "(IV) roman", "block"})
        EXPECT_NE(Run.Output.find(Part), std::string::npos) << Part << "\n" << Run.Output;
}

TEST(RichTextWithPandoc, PandocsListsTabsAndSpacingLoadWithTheirFormats) {
    TTempFolder Folder;
    WriteBytes(Folder.Sys("in.md"), "Plain **bold** *it* [u]{.underline}\n\n- one\n- two\n\n1. a\n2. b\n");
    const TChildRun Run = RunProgram(
        {"pandoc", "-s", "-f", "markdown", "-t", "rtf", "-o", Folder.Sys("out.rtf"), Folder.Sys("in.md")});
    ASSERT_TRUE(Run.Succeeded) << Run.Output;
    TRichEdit R(nullptr);
    R.Lines()->LoadFromFile(Folder / "out.rtf");
    const TRtfDocument& D = R.Document();
    ASSERT_EQ(D.Paragraphs.size(), 5u);
    EXPECT_EQ(U8(D.Paragraphs[0].Text()), "Plain bold it u");
    EXPECT_EQ(U8(D.Paragraphs[1].Text()), "\xE2\x80\xA2\tone");
    EXPECT_EQ(U8(D.Paragraphs[4].Text()), "2.\tb");
    EXPECT_EQ(D.Paragraphs[0].Format.SpaceAfter, 180);
    const TRtfParaFormat& Item = D.Paragraphs[1].Format;
    EXPECT_EQ(Item.LeftIndent, 360);
    EXPECT_EQ(Item.FirstIndent, -360);
    EXPECT_EQ(Item.Tabs, std::vector<int>{360});
    EXPECT_EQ(BoldRuns(D), std::vector<std::string>{"bold"});
}

TEST(RichEditModel, FindsTextForwardBackwardByCaseAndWholeWord) {
    TRichEdit R(nullptr);
    R.SetText(u"Led led\r\nbled LED");
    struct TCase {
        int Start, Length;
        TSearchTypes Options;
        bool Down;
        int Found;
    };
    const TCase Cases[] = {
        {0, -1, {}, true, 0},                         // any case, first
        {1, -1, {}, true, 4},                         // from 1 on
        {0, -1, {stMatchCase}, true, 4},              // "led"
        {0, -1, {stMatchCase, stWholeWord}, true, 4}, //
        {5, -1, {stWholeWord}, true, 13},             // "bled" is no whole word
        {5, -1, {}, true, 9},                         // but it holds "led"
        {0, -1, {}, false, 13},                       // backward: the last
        {0, 12, {}, false, 9},                        // the last inside the range
        {0, 12, {stMatchCase}, false, 9},             // "led" inside "bled"
        {0, 3, {stMatchCase}, true, -1},              // "Led" is not "led"
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Start << "," << C.Length << "," << C.Down);
        EXPECT_EQ(R.FindText(u"led", C.Start, C.Length, C.Options, C.Down), C.Found);
    }
    EXPECT_EQ(U8(R.TextRange(4, 11)), "led\rble");
}

TEST(RichEditModel, ProtectedTextChangesOnlyWhenTheHandlerAllows) {
    TRichEdit R(nullptr);
    R.SetText(u"keep this safe");
    R.SetSelStart(5);
    R.SetSelLength(4);
    R.SelAttributes()->SetProtected(true);
    std::vector<std::pair<int, int>> Asked;
    bool Allow = false;
    R.OnProtectChange = [&](TObject*, int A, int B, bool& AllowChange) {
        Asked.emplace_back(A, B);
        AllowChange = Allow;
    };
    R.SetSelStart(3);
    R.SetSelLength(4);
    R.SetSelText(u"X");
    EXPECT_EQ(U8(R.Text()), "keep this safe");
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], std::make_pair(3, 7));
    // Outside the protected word nothing is asked.
    R.SetSelStart(0);
    R.SetSelLength(4);
    R.SetSelText(u"hold");
    EXPECT_EQ(U8(R.Text()), "hold this safe");
    EXPECT_EQ(Asked.size(), 1u);
    Allow = true;
    R.SetSelStart(5);
    R.SetSelLength(4);
    R.SetSelText(u"that");
    EXPECT_EQ(U8(R.Text()), "hold that safe");
}

TEST_F(TFormFixture, AClickOnADetectedLinkReportsItsRange) {
    auto* R = new TRichEdit(Form);
    R->SetParent(Form);
    R->SetBounds(0, 0, 400, 100);
    R->SetText(u"see https://example.org/x, then");
    R->SetAutoURLDetect(true);
    Form->Show();
    ProcessMessages();
    int Start = -1, Length = -1;
    ASSERT_TRUE(R->LinkAt(8, Start, Length));
    EXPECT_EQ(Start, 4);
    EXPECT_EQ(U8(R->TextRange(Start, Start + Length)), "https://example.org/x");
    EXPECT_FALSE(R->LinkAt(2, Start, Length));
    std::vector<TLinkAction> Actions;
    R->OnLink = [&](TObject*, TLinkAction A, TMouseButton B, int S, int L) {
        EXPECT_EQ(B, mbLeft);
        EXPECT_EQ(S, 4);
        EXPECT_EQ(L, 21);
        Actions.push_back(A);
    };
    // A point inside the link's text, found through the control's own character lookup.
    int X = -1;
    for (int Px = 0; Px < 400 && X < 0; ++Px)
        if (R->CharFromPos(Px, 8) == 10) X = Px;
    ASSERT_GE(X, 0);
    ClickMessages(R, TPoint(X, 8));
    EXPECT_EQ(Actions, (std::vector<TLinkAction>{laMouseDown, laMouseUp}));
    // Outside the link nothing is reported.
    ClickMessages(R, TPoint(2, 8));
    EXPECT_EQ(Actions.size(), 2u);
    // Shown as a link: blue pixels where the address is drawn.
    auto Picture = GrabControl(R);
    bool Blue = false;
    for (int Px = X; Px < X + 40 && !Blue; ++Px)
        for (int Py = 2; Py < 16 && !Blue; ++Py)
            Blue = RgbOf(*Picture, Px, Py) == 0xFF0000;
    EXPECT_TRUE(Blue);
}

// ---- Laying out pages ------------------------------------------------------------------------------

namespace {

// The first positions of the pages of a text laid out into Rect (twips) at Dpi, measuring only.
std::vector<int> PageStarts(TCustomRichEdit* R, const TRect& Rect, int Dpi) {
    std::vector<int> Starts;
    TRichFormatRange Range;
    Range.PixelsPerInchX = Range.PixelsPerInchY = Dpi;
    Range.Rect = Rect;
    int Pos = 0;
    while (Pos < R->GetTextLen()) {
        Starts.push_back(Pos);
        Range.From = Pos;
        const int Next = R->FormatRange(Range, false);
        if (Next <= Pos) break;
        Pos = Next;
    }
    R->FreeFormatRange();
    return Starts;
}

} // namespace

TEST_F(TFormFixture, FormatRangeBreaksTheTextIntoPagesOfWholeLines) {
    auto* R = new TRichEdit(Form);
    FillNumberedLines(R, 60);
    // Three inches of text height: twelve-point lines (about a sixth of an inch) give pages of
    // some fifteen lines, the same on a 96-dot screen and a 300-dot printer.
    const TRect Rect(1440, 1440, 1440 * 7, 1440 * 4);
    const std::vector<int> Screen = PageStarts(R, Rect, 96);
    const std::vector<int> Paper = PageStarts(R, Rect, 300);
    ASSERT_GE(Screen.size(), 3u);
    ASSERT_LE(Screen.size(), 6u);
    EXPECT_NEAR(static_cast<double>(Paper.size()), static_cast<double>(Screen.size()), 1.0);
    // Every page starts where a paragraph starts and pages follow each other without a gap.
    for (int Start : Paper) {
        bool AtParagraph = false;
        for (int P = 0; P < 60; ++P)
            AtParagraph = AtParagraph || R->PositionOfLine(P) == Start;
        EXPECT_TRUE(AtParagraph) << Start;
    }
    EXPECT_EQ(Paper.front(), 0);
    // Measuring changes nothing in the control.
    EXPECT_EQ(R->SelStart(), 0);
    EXPECT_EQ(R->Lines()->Count(), 60);
}

TEST_F(TFormFixture, FormatRangeAlwaysMakesProgressAndStopsAtTheRangesEnd) {
    auto* R = new TRichEdit(Form);
    TRichFormatRange Range;
    Range.Rect = TRect(0, 0, 1440 * 4, 1440 * 4);
    // An empty text lays out its one empty line and stays at 0.
    EXPECT_EQ(R->FormatRange(Range, false), 0);
    FillNumberedLines(R, 10);
    // A rectangle lower than a line still takes one line: no text is ever left behind.
    Range.Rect = TRect(0, 0, 1440 * 4, 10);
    EXPECT_EQ(R->FormatRange(Range, false), R->PositionOfLine(1));
    // A range that ends early ends the page there.
    Range.Rect = TRect(0, 0, 1440 * 4, 1440 * 10);
    Range.To = R->PositionOfLine(3);
    EXPECT_EQ(R->FormatRange(Range, false), R->PositionOfLine(3));
    Range.To = -1;
    EXPECT_EQ(R->FormatRange(Range, false), R->GetTextLen());
    // A long paragraph wraps to the page's width and breaks between its lines.
    R->Clear();
    String Long;
    for (int I = 0; I < 200; ++I)
        Long += u"word ";
    R->SetSelText(Long);
    Range.Rect = TRect(0, 0, 1440 * 2, 1440 / 2);
    const int Next = R->FormatRange(Range, false);
    EXPECT_GT(Next, 0);
    EXPECT_LT(Next, R->GetTextLen());
    EXPECT_EQ(Next % 5, 0); // after a whole word
}

TEST(RichEditPrinting, FormatRangeDrawsPagesOnAPrinter) {
    TTempFolder Folder;
    TTestPrinter P;
    P->SetFileName(Folder / "lines.pdf");
    TForm* Form = new TForm(nullptr);
    auto* R = new TRichEdit(Form);
    FillNumberedLines(R, 60);
    const int Dpi = P->DeviceCaps(LOGPIXELSX);
    TRichFormatRange Range;
    Range.PixelsPerInchX = Range.PixelsPerInchY = Dpi;
    Range.Rect = TRect(720, 720, 720 + 1440 * 6, 720 + 1440 * 4);
    P->BeginDoc();
    Range.Canvas = P->Canvas();
    std::vector<int> Starts;
    int Pos = 0;
    while (Pos < R->GetTextLen()) {
        if (!Starts.empty()) P->NewPage();
        Starts.push_back(Pos);
        Range.From = Pos;
        Pos = R->FormatRange(Range, true);
    }
    P->EndDoc();
    delete Form;
    const std::vector<std::string> Pages = PdfPageTexts(Folder.Sys("lines.pdf"));
    ASSERT_EQ(Pages.size(), Starts.size());
    // Each page holds the lines from its start on, in order, and all sixty are there once.
    int Expected = 1;
    for (const std::string& Page : Pages)
        for (const std::string& Row : TextRows(Page))
            EXPECT_EQ(Row.substr(Row.find_first_not_of(' ')), "Line " + std::to_string(Expected++));
    EXPECT_EQ(Expected, 61);
}

// Random replacements and changes of weight against a plain model of the characters and their
// bold mark: after each, the text, each character's weight, and a page's layout. The control keeps a
// laid-out page for the next call; it must answer as a control given the same document anew.
TEST(RichEditModel, RandomEditsAgreeWithAPlainModelAndKeepTheirLayoutTrue) {
    const std::vector<String> Pieces = {u"ab", u"c", u" ", u"\r\n", u"words words ", u"Wide WWW "};
    TBitmap Page(800, 600);
    for (unsigned Seed = 1; Seed <= 30; ++Seed) {
        std::mt19937 Random(Seed);
        auto Pick = [&](int N) { return int(Random() % unsigned(N)); };
        TRichEdit R(nullptr);
        std::u16string Text; // a paragraph break as CR, one position
        std::vector<bool> Bold;
        TRichFormatRange Range;
        Range.Canvas = Page.Canvas();
        for (int Step = 0; Step < 60; ++Step) {
            const std::string At = "seed " + std::to_string(Seed) + ", step " + std::to_string(Step);
            const int Length = int(Text.size());
            const int Start = Pick(Length + 1);
            const int Count = Pick(std::min(Length - Start, 12) + 1);
            const bool Heavy = Pick(2);
            R.SetSelStart(Start);
            R.SetSelLength(Count);
            ASSERT_EQ(R.SelStart(), Start) << At;
            ASSERT_EQ(R.SelLength(), Count) << At;
            R.SelAttributes()->SetStyle(Heavy ? TFontStyles{fsBold} : TFontStyles{});
            for (int I = Start; I < Start + Count; ++I)
                Bold[size_t(I)] = Heavy;
            if (Pick(3)) {
                // Replaced by text, which is then given the weight.
                String New;
                for (int K = Pick(4); K > 0; --K)
                    New += Pieces[size_t(Pick(int(Pieces.size())))];
                R.SetSelText(New);
                std::u16string Plain;
                for (size_t I = 0; I < New.size(); ++I)
                    if (!(New[I] == u'\n' && I > 0 && New[I - 1] == u'\r')) Plain += New[I];
                R.SetSelStart(Start);
                R.SetSelLength(int(Plain.size()));
                R.SelAttributes()->SetStyle(Heavy ? TFontStyles{fsBold} : TFontStyles{});
                Text.replace(size_t(Start), size_t(Count), Plain);
                Bold.erase(Bold.begin() + Start, Bold.begin() + Start + Count);
                Bold.insert(Bold.begin() + Start, Plain.size(), Heavy);
            }
            ASSERT_EQ(R.GetTextLen(), int(Text.size())) << At;
            ASSERT_EQ(U8(R.TextRange(0, R.GetTextLen())), U8(Text)) << At;
            std::string Weights, Expected;
            for (const TRtfParagraph& P : R.Document().Paragraphs)
                for (const TRtfRun& Run : P.Runs)
                    Weights += std::string(Run.Text.size(), Run.Format.Bold ? 'B' : '-');
            for (size_t I = 0; I < Text.size(); ++I)
                if (Text[I] != u'\r') Expected += Bold[I] ? 'B' : '-';
            ASSERT_EQ(Weights, Expected) << At;
            if (Pick(2)) {
                Range.Rect = TRect(0, 0, 1440 + Pick(4) * 360, 300 + Pick(6) * 240);
                Range.PageRect = Range.Rect;
                Range.From = Pick(int(Text.size()) + 1);
                TRichEdit Fresh(nullptr);
                Fresh.SetDocument(R.Document());
                ASSERT_EQ(R.FormatRange(Range, false), Fresh.FormatRange(Range, false)) << At;
            }
        }
        R.FreeFormatRange();
    }
}

// Ctrl+A, C, X, V, Z and Y act at their key-down and leave their control characters to the key
// press, whose handler sees each (and the text gets none of them): by the toolkit's keys.
TEST_F(TFormFixture, CtrlChordsActAndTheirCharactersReachTheKeyPress) {
    auto* R = new TRichEdit(Form);
    R->SetParent(Form);
    R->SetBounds(8, 8, 300, 200);
    R->SetText(u"abc");
    Form->Show();
    R->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return R->Focused(); }));
    std::vector<int> Seen;
    R->OnKeyPress = [&](TObject*, Char& Key) { Seen.push_back(int(Key)); };
    SynthKey(R, 'A', TShiftState{ssCtrl});
    EXPECT_EQ(R->SelLength(), 3);
    SynthKey(R, 'C', TShiftState{ssCtrl});
    SynthKey(R, 'X', TShiftState{ssCtrl});
    EXPECT_EQ(U8(R->Text()), "");
    SynthKey(R, 'V', TShiftState{ssCtrl});
    SynthKey(R, 'V', TShiftState{ssCtrl});
    EXPECT_EQ(U8(R->Text()), "abcabc");
    SynthKey(R, 'Z', TShiftState{ssCtrl});
    EXPECT_EQ(U8(R->Text()), "abc");
    SynthKey(R, 'Y', TShiftState{ssCtrl});
    EXPECT_EQ(U8(R->Text()), "abcabc");
    EXPECT_EQ(Seen, (std::vector<int>{1, 3, 24, 22, 22, 26, 25}));
}
