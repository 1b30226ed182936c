// The page setup dialog shows and takes a print object's margins, options, header and footer
// (the next printout follows it); the preview dialog zooms and pages.
#include "editor/CodeEditPrintDialogs.h"
#include "support/PdfTestSupport.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

TEST(PageSetupDlg, ChangesTheNextPrintout) {
    TTempFolder Folder;
    TTestPrinter Printer_;
    // The printout is written to this PDF file, which is read back after Print() to check the
    // rendered rows.
    Printer_->SetFileName(Folder / "out.pdf");
    TCodeEditPrint Print(nullptr);
    TStringList Lines;
    for (int I = 1; I <= 10; ++I)
        Lines.Add(u"text " + IntToStr(I));
    Print.SetLines(&Lines);
    TFont Bold;
    Bold.SetName(u"Arial");
    Bold.SetSize(10);
    Bold.SetStyle({fsBold});
    Print.Header()->Add(u"first", nullptr, 1, taLeftJustify);
    Print.Header()->Add(u"second", &Bold, 2, taLeftJustify);

    TPageSetupDlg Dlg(nullptr);
    Dlg.SetValues(&Print);
    EXPECT_EQ(U8(Dlg.EditLeft->Text()), "25");
    EXPECT_EQ(Dlg.REHeaderLeft->Lines()->Count(), 2);

    // Units: 25.4 mm shows as 1 inch and back.
    Dlg.EditLeft->SetText(u"25.4");
    // The change handler is called directly after setting the index, and it converts the margin
    // text into the newly chosen unit.
    Dlg.CBUnits->SetItemIndex(2);
    Dlg.CBUnits->OnChange(Dlg.CBUnits);
    EXPECT_EQ(U8(Dlg.EditLeft->Text()), "1");
    Dlg.CBUnits->SetItemIndex(0);
    Dlg.CBUnits->OnChange(Dlg.CBUnits);
    EXPECT_EQ(U8(Dlg.EditLeft->Text()), "25.4");

    // A word in a margin keeps the dialog open with the error.
    {
        // The script answers the error message box with mrOk and records its text for the check
        // below.
        TQuestionScript Script;
        Script.Answer(mrOk);
        Dlg.EditTop->SetText(u"abc");
        Dlg.OKBtn->Click();
        EXPECT_EQ(U8(Script.Last().Text), "Invalid number!");
        // mrNone means the OK click did not close the dialog.
        EXPECT_EQ(Dlg.ModalResult(), mrNone);
    }
    Dlg.EditTop->SetText(u"25");
    Dlg.OKBtn->Click();
    EXPECT_EQ(Dlg.ModalResult(), mrOk);

    // The header's centre box and line numbers, taken over by the print object.
    Dlg.CBLineNumbers->SetChecked(true);
    Dlg.REHeaderCenter->Lines()->Add(u"Title: $TITLE$");
    // The count of 3 below is the two left items from SetValues plus the new centre line, with the
    // centre item last.
    Dlg.GetValues(&Print);
    EXPECT_TRUE(Print.LineNumbers());
    ASSERT_EQ(Print.Header()->Count(), 3);
    EXPECT_TRUE(Print.Header()->Get(1)->Font()->Style().Contains(fsBold));
    EXPECT_EQ(Print.Header()->Get(1)->LineNumber(), 2);
    EXPECT_EQ(Print.Header()->Get(2)->Alignment(), taCenter);
    // The left margin keeps the 25.4 from the unit round trip, not the 25 it started with.
    EXPECT_DOUBLE_EQ(Print.Margins()->Left(), 25.4);

    // The same dialog shows the same lines with the same fonts.
    TPageSetupDlg Again(nullptr);
    Again.SetValues(&Print);
    // Offset 8 falls inside "second", since "first" plus its line break takes 6 or 7 characters,
    // so the selection reads the bold font.
    Again.REHeaderLeft->SetSelStart(8);
    EXPECT_TRUE(Again.REHeaderLeft->SelAttributes()->Style().Contains(fsBold));

    Print.SetTitle(u"Sketch.ino");
    Print.Print();
    const std::vector<std::string> Pages = PdfPageTexts(Folder.Sys("out.pdf"));
    ASSERT_EQ(Pages.size(), 1u);
    const std::vector<std::string> Rows = TextRows(Pages[0]);
    ASSERT_GE(Rows.size(), 3u);
    EXPECT_EQ(Squeezed(Rows[0]), "first Title: Sketch.ino");
    EXPECT_EQ(Squeezed(Rows[1]), "second");
    // The "1: " prefix comes from the line numbers turned on in the dialog.
    EXPECT_EQ(Squeezed(Rows[2]), "1: text 1");
}

TEST(TestPrintPreviewDlg, ZoomsAndPages) {
    TTestPrinter Printer_;
    TCodeEditPrint Print(nullptr);
    TStringList Lines;
    for (int I = 1; I <= 200; ++I)
        Lines.Add(u"text " + IntToStr(I));
    Print.SetLines(&Lines);
    TTestPrintPreviewDlg Dlg(nullptr);
    Dlg.CodeEditPrintPreview->SetCodeEditPrint(&Print);
    Dlg.Show();
    // Pending messages are processed so the shown preview settles before its page and status text
    // are read.
    ProcessMessages();
    TCodeEditPrintPreview* P = Dlg.CodeEditPrintPreview;
    EXPECT_EQ(P->PageNumber(), 1);
    EXPECT_EQ(U8(Dlg.StatusBar->Panels()->Items(1)->Text()), " Page: 1");
    EXPECT_EQ(U8(Dlg.PrintCmd->Hint()), "Print|Print the document");
    Dlg.LastCmd->Execute();
    EXPECT_EQ(P->PageNumber(), P->PageCount());
    Dlg.ZoomTo(-1);
    EXPECT_EQ(P->ScaleMode(), pscWholePage);
    // A left click in whole-page mode switches to user scaling at 100%.
    MouseDownMessage(P, {50, 50});
    EXPECT_EQ(P->ScalePercent(), 100);
    EXPECT_EQ(P->ScaleMode(), pscUserScaled);
    Dlg.ZoomTo(30);
    // A right click at 30% drops to 25%, and the left click at 300% below rises to 400%.
    MouseDownMessage(P, {50, 50}, mbRight);
    EXPECT_EQ(P->ScalePercent(), 25);
    Dlg.ZoomTo(300);
    MouseDownMessage(P, {50, 50});
    EXPECT_EQ(P->ScalePercent(), 400);
    Dlg.Hide();
}
