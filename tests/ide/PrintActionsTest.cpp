// Morvane's print actions on the active sketch: Print through the print dialog into a PDF file,
// the page setup that the next printout follows, and the preview of the same pages.

#include "EditorFixture.h"

#include "platform/gui/ActnList.h"
#include "support/PdfTestSupport.h"

namespace {

struct PrintActionsTest : TEditorFixture {
    TTestPrinter Printer_;
    std::unique_ptr<TPageSetupDlg> Setup;
    std::unique_ptr<TTestPrintPreviewDlg> Preview;
    void SetUp() override {
        TEditorFixture::SetUp();
        Start();
        Setup = std::make_unique<TPageSetupDlg>(nullptr);
        Preview = std::make_unique<TTestPrintPreviewDlg>(nullptr);
        PageSetupDlg = Setup.get();
        TestPrintPreviewDlg = Preview.get();
        Main->Show();
        ProcessMessages();
    }
    void TearDown() override {
        PageSetupDlg = nullptr;
        TestPrintPreviewDlg = nullptr;
        Preview.reset();
        Setup.reset();
        TEditorFixture::TearDown();
    }
};

} // namespace

TEST_F(PrintActionsTest, PrintsTheActiveSketchAsThePageSetupSays) {
    TTempFolder Out;
    Printer_->SetFileName(Out / "sketch.pdf");
    const String File =
        Sketch("Blink/Blink.ino", "void setup() {\n  pinMode(13, OUTPUT);\n}\n\nvoid loop() {\n}\n");
    ASSERT_NE(Open(File), nullptr);

    // Page setup: line numbers and a footer with the title, confirmed with OK.
    {
        TQuestionScript Script;
        Script.Answer([&](const TQuestion& Q, TAnswer& A) {
            ASSERT_EQ(Q.Form, PageSetupDlg);
            PageSetupDlg->CBLineNumbers->SetChecked(true);
            PageSetupDlg->REFooterRight->Lines()->Add(u"$TITLE$ page $PAGENUM$");
            A.Result = mrOk;
        });
        Main->Action(u"actPrinterPage")->Execute();
    }
    // Print: the print dialog is confirmed.
    {
        TQuestionScript Script;
        Script.Answer(mrOk);
        Main->Action(u"actPrint")->Execute();
        EXPECT_EQ(Script.Last().Kind, qkPrintDialog);
    }
    const std::vector<std::string> Pages = PdfPageTexts(Out.Sys("sketch.pdf"));
    ASSERT_EQ(Pages.size(), 1u);
    const std::vector<std::string> Rows = TextRows(Pages[0]);
    ASSERT_EQ(Rows.size(), 8u) << Pages[0]; // seven lines (the last one empty) and the footer
    EXPECT_EQ(Squeezed(Rows[0]), "1: void setup() {");
    EXPECT_EQ(Squeezed(Rows[1]), "2: pinMode(13, OUTPUT);");
    EXPECT_EQ(Squeezed(Rows[3]), "4:");
    EXPECT_EQ(Squeezed(Rows[6]), "7:");
    EXPECT_EQ(Squeezed(Rows[7]), U8(File) + " page 1");

    // A cancelled print dialog prints nothing.
    std::filesystem::remove(Out.Sys("sketch.pdf"));
    {
        TQuestionScript Script;
        Script.Answer(mrCancel);
        Main->Action(u"actPrint")->Execute();
    }
    EXPECT_FALSE(std::filesystem::exists(Out.Sys("sketch.pdf")));

    // The preview shows the sketch's page.
    {
        TQuestionScript Script;
        Script.Answer([&](const TQuestion& Q, TAnswer& A) {
            ASSERT_EQ(Q.Form, TestPrintPreviewDlg);
            EXPECT_EQ(TestPrintPreviewDlg->CodeEditPrintPreview->CodeEditPrint(), Main->CodeEditPrint);
            A.Result = mrCancel;
        });
        Main->Action(u"actPrintPreview")->Execute();
    }
    EXPECT_EQ(Main->CodeEditPrint->PageCount(), 1);
}

TEST_F(PrintActionsTest, PrintsIntoThePdfOfferedBesideTheSketch) {
    const String File = Sketch("Blink/Blink.ino", "void setup() {\n}\n\nvoid loop() {\n}\n");
    ASSERT_NE(Open(File), nullptr);
    const String Offered = ChangeFileExt(File, u".pdf");
    for (int Run = 1; Run <= 2; ++Run) {
        TQuestionScript Script;
        Script.Answer([&](const TQuestion& Q, TAnswer& A) {
            ASSERT_EQ(Q.Kind, qkPrintDialog);
            EXPECT_EQ(Q.FileName, Offered); // the second time: the file chosen the first
            A.Print.PrintToFile = true;     // "Print to File (PDF)" under the name offered
        });
        Main->Action(u"actPrint")->Execute();
        EXPECT_EQ(Script.PendingAnswers(), 0);
        EXPECT_EQ(Printer_->FileName(), Offered);
        const TPdfInfo Info = PdfInfo(StringToUtf8(Offered));
        EXPECT_EQ(Info.Pages, 1) << "run " << Run;
        const std::vector<std::string> Pages = PdfPageTexts(StringToUtf8(Offered));
        ASSERT_EQ(Pages.size(), 1u);
        EXPECT_EQ(Squeezed(TextRows(Pages[0]).at(0)), "void setup() {");
        std::filesystem::remove(StringToUtf8(Offered));
    }
}

TEST_F(PrintActionsTest, ThePreviewsPrintButtonWithoutAPrinterAsksThePrintDialog) {
    ASSERT_FALSE(Printer_->HasPrinter()) << "this test wants a machine without printers";
    const String File = Sketch("Blink/Blink.ino", "void setup() {\n}\n\nvoid loop() {\n}\n");
    ASSERT_NE(Open(File), nullptr);
    const String Offered = ChangeFileExt(File, u".pdf");
    TQuestionScript Script;
    Script
        .Answer([&](const TQuestion& Q, TAnswer& A) {
            ASSERT_EQ(Q.Form, TestPrintPreviewDlg);
            // Cancelled: nothing is printed and nothing else is asked.
            TestPrintPreviewDlg->PrintBtn->Click();
            EXPECT_EQ(Script.Asked().back().Kind, qkPrintDialog);
            EXPECT_FALSE(std::filesystem::exists(StringToUtf8(Offered)));
            // Confirmed with the file offered: the sketch's pages go there.
            TestPrintPreviewDlg->PrintBtn->Click();
            A.Result = mrCancel;
        })
        .Answer(mrCancel)
        .Answer([&](const TQuestion& Q, TAnswer& A) {
            ASSERT_EQ(Q.Kind, qkPrintDialog);
            EXPECT_EQ(Q.FileName, Offered);
            EXPECT_EQ(Q.Print.MaxPage, 1);
            A.Print.PrintToFile = true;
        });
    Main->Action(u"actPrintPreview")->Execute();
    EXPECT_EQ(Script.PendingAnswers(), 0);
    ASSERT_EQ(Script.Asked().size(), 3u);
    const std::vector<std::string> Pages = PdfPageTexts(StringToUtf8(Offered));
    ASSERT_EQ(Pages.size(), 1u);
    EXPECT_EQ(Squeezed(TextRows(Pages[0]).at(0)), "void setup() {");
}
