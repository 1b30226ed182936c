// The rich text control prints into PDF files that poppler reads back: pages with their header,
// footer and numbers, a range of pages, the paper chosen; its print preview shows the same pages.
#include "support/GraphicsTestSupport.h"
#include "support/PdfTestSupport.h"
#include "support/QuestionTestSupport.h"
#include "support/RichTextTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/edits/daDBCombo.h"
#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/richtext/daRichPageSetup.h"
#include "dataaware/richtext/daRichPreview.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/base/Format.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

namespace {

std::string Trim(const std::string& S) {
    const std::size_t A = S.find_first_not_of(' ');
    return A == std::string::npos ? std::string() : S.substr(A);
}

// Header "Sketch notes" at the left, footer "Page N" in the middle.
void SetHeaderAndFooter(TdaDBRichEdit* R) {
    R->PrintHeader()->SetLeftText(u"Sketch notes");
    R->PrintHeader()->SetLineSeparator(true);
    R->OnPrintFooter = [](TObject*, const TRect&, int Page, String&, String& Center, String&, bool&) {
        Center = Format(u"Page %d", {Page});
    };
}

struct TRichPrintFixture : ::testing::Test {
    TTempFolder Folder;
    TTestPrinter P;
    TForm* Form = new TForm(nullptr);
    TdaDBRichEdit* R = new TdaDBRichEdit(Form);
    void SetUp() override { P->SetFileName(Folder / "rich.pdf"); }
    void TearDown() override { delete Form; }
    std::vector<std::string> Pages() { return PdfPageTexts(Folder.Sys("rich.pdf")); }
};

} // namespace

TEST_F(TRichPrintFixture, PrintsPagesWithHeaderFooterAndNumbersOnThePaperChosen) {
    FillNumberedLines(R, 100);
    SetHeaderAndFooter(R);
    P->SetPaperSize(1); // Letter
    R->Print(u"Notes");
    EXPECT_EQ(PdfInfo(Folder.Sys("rich.pdf")).PageSize.rfind("612 x 792", 0), 0u);
    const std::vector<std::string> Texts = Pages();
    ASSERT_GE(Texts.size(), 2u);
    EXPECT_EQ(R->TotalPages, static_cast<int>(Texts.size()));
    int Expected = 1;
    for (std::size_t I = 0; I < Texts.size(); ++I) {
        const std::vector<std::string> Rows = TextRows(Texts[I]);
        ASSERT_GE(Rows.size(), 3u);
        EXPECT_EQ(Trim(Rows.front()), "Sketch notes");
        EXPECT_EQ(Trim(Rows.back()), "Page " + std::to_string(I + 1));
        for (std::size_t K = 1; K + 1 < Rows.size(); ++K)
            EXPECT_EQ(Trim(Rows[K]), "Line " + std::to_string(Expected++));
    }
    EXPECT_EQ(Expected, 101);
}

TEST_F(TRichPrintFixture, APageRangePrintsOnlyThosePagesAndIsForgottenAfterwards) {
    FillNumberedLines(R, 250);
    SetHeaderAndFooter(R);
    R->Patch[8] = 2;
    R->Patch[9] = 3;
    R->Print(u"Notes");
    EXPECT_EQ(R->Patch[8].AsInteger(), 0);
    EXPECT_EQ(R->Patch[9].AsInteger(), 0);
    ASSERT_GE(R->TotalPages, 5);
    const std::vector<std::string> Texts = Pages();
    ASSERT_EQ(Texts.size(), 2u);
    EXPECT_EQ(Trim(TextRows(Texts[0]).back()), "Page 2");
    EXPECT_EQ(Trim(TextRows(Texts[1]).back()), "Page 3");
    // Page 2 goes on where page 1 ended.
    const int PerPage = static_cast<int>(TextRows(Texts[0]).size()) - 2;
    EXPECT_EQ(Trim(TextRows(Texts[0])[1]), "Line " + std::to_string(PerPage + 1));
}

TEST_F(TRichPrintFixture, AnEmptyTextPrintsOnePageAndAHandlerMaySuppressTheHeader) {
    SetHeaderAndFooter(R);
    R->OnPrintHeader = [](TObject*, const TRect& Rect, int, String&, String&, String&, bool& DoDefault) {
        EXPECT_LT(Rect.Top, Rect.Bottom);
        DoDefault = false;
    };
    R->Print(u"Empty");
    EXPECT_EQ(R->TotalPages, 1);
    const std::vector<std::string> Texts = Pages();
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_EQ(TextRows(Texts[0]).size(), 1u);
    EXPECT_EQ(Trim(TextRows(Texts[0])[0]), "Page 1");
}

TEST_F(TRichPrintFixture, ThePrinterRectangleLiesInsideTheMarginsAndThePrintableArea) {
    const int Dpi = P->DeviceCaps(LOGPIXELSX);
    const int OffX = P->DeviceCaps(PHYSICALOFFSETX) * 1440 / Dpi;
    const int OffY = P->DeviceCaps(PHYSICALOFFSETY) * 1440 / Dpi;
    TRect Rect = R->GetPrinterRect();
    EXPECT_NEAR(Rect.Left, 1440 - OffX, 1);
    EXPECT_NEAR(Rect.Top, 1440 - OffY, 1);
    EXPECT_NEAR(Rect.Right, P->DeviceCaps(PHYSICALWIDTH) * 1440 / Dpi - 1440 - OffX, 1);
    // Margins wider than the page clamp: the right edge never lies left of the left one.
    R->PrintMargins()->SetLeft(30);
    R->PrintMargins()->SetTop(40);
    Rect = R->GetPrinterRect();
    EXPECT_EQ(Rect.Right, Rect.Left);
    EXPECT_EQ(Rect.Bottom, Rect.Top);
    // Centimetres: 2.54 cm is an inch.
    R->SetMeasurementUnits(muCentimeters);
    R->PrintMargins()->SetLeft(2.537);
    EXPECT_NEAR(R->GetPrinterRect().Left, 1440 - OffX, 1);
}

TEST_F(TRichPrintFixture, ThePreviewShowsThePagesThePrinterPrints) {
    FillNumberedLines(R, 100);
    SetHeaderAndFooter(R);
    R->Print(u"Notes");
    const std::vector<std::string> Texts = Pages();

    auto* F = new TdaRtfPreviewForm(Form);
    F->SetBounds(0, 0, 500, 600);
    F->Setup(R);
    F->Show();
    ProcessMessages();
    ASSERT_EQ(F->NumPages, static_cast<int>(Texts.size()));
    EXPECT_EQ(static_cast<int>(F->daDBSpinEdit1->MaxValue()), F->NumPages);
    // Each page starts with the line its printed page starts with.
    for (int I = 0; I < F->NumPages; ++I) {
        const std::string First = Trim(TextRows(Texts[static_cast<std::size_t>(I)])[1]);
        const int Line = std::stoi(First.substr(5));
        EXPECT_EQ(F->Pages()[static_cast<std::size_t>(I)].First, R->PositionOfLine(Line - 1)) << I;
    }
    // The shown page is drawn: a sheet in the paint box with text on it.
    EXPECT_FALSE(F->Metafile()->Empty());
    auto Picture = GrabControl(F);
    GrabToPng(Picture.get(), Folder, "rich-preview.png");
    const TRect Sheet(F->PaintBox1->Left() + 4, F->ScrollBox1->Top() + F->PaintBox1->Top() + 4,
                      F->PaintBox1->Left() + F->PaintBox1->Width() - 4,
                      std::min(Picture->Height(), F->ScrollBox1->Top() + F->PaintBox1->Top() + 200));
    EXPECT_GT(InkBox(Picture->Canvas(), Sheet).Width(), 10);
    // Paging: the spin edit chooses the page shown.
    F->daDBSpinEdit1->SetValue(2);
    ProcessMessages();
    EXPECT_EQ(F->ShownFrom(), F->Pages()[1].First);
    // Fit Width fills the scroll box's width; 200% is two pages' worth of screen inches wide.
    const int FitWidth = F->PaintBox1->Width();
    EXPECT_GT(FitWidth, F->ScrollBox1->ClientWidth() - 60);
    F->zoomCombo->SetItemIndex(1);
    F->ZoomComboChange(F->zoomCombo);
    EXPECT_EQ(F->ZoomFactor(), 2.0);
    EXPECT_GT(F->PaintBox1->Width(), 2 * 96 * 8);
    F->zoomCombo->SetItemIndex(5);
    F->ZoomComboChange(F->zoomCombo);
    EXPECT_EQ(F->PaintBox1->Width(), FitWidth);
}

// The preview leaves out a header that its handler suppresses, as the printout does: it shows how
// the pages will print.
TEST_F(TRichPrintFixture, ThePreviewLeavesOutAHeaderItsHandlerSuppresses) {
    R->SetParent(Form);
    R->SetText(u"Blink");
    R->PrintHeader()->SetLeftText(u"Sketch notes");
    R->PrintHeader()->SetLineSeparator(true);
    const double PageInches = double(P->DeviceCaps(PHYSICALHEIGHT)) / P->DeviceCaps(LOGPIXELSY);
    for (bool Default : {true, false}) {
        R->OnPrintHeader = [Default](TObject*, const TRect&, int, String&, String&, String&,
                                     bool& DoDefault) { DoDefault = Default; };
        TdaRtfPreviewForm F(nullptr);
        F.Setup(R);
        TBitmap Sheet(400, 600);
        Sheet.Canvas()->Brush()->SetColor(clWhite);
        Sheet.Canvas()->FillRect(TRect(0, 0, 400, 600));
        Sheet.Canvas()->StretchDraw(TRect(0, 0, 400, 600), F.Metafile());
        // The header band: above the text, which starts an inch down.
        const TRect Band(0, 0, 400, static_cast<int>(600 * 0.9 / PageInches));
        EXPECT_EQ(InkBox(Sheet.Canvas(), Band).IsEmpty(), !Default) << Default;
    }
}

TEST_F(TRichPrintFixture, TheZoomComboShowsEachItemWholeBesideItsButtonAtTheRight) {
    FillNumberedLines(R, 10);
    auto* F = new TdaRtfPreviewForm(Form);
    F->SetBounds(0, 0, 711, 600);
    F->Setup(R);
    F->Show();
    ProcessMessages();
    TdaDBComboBox* Z = F->zoomCombo;
    TWinControl* Button = Z->Button()->Parent();
    EXPECT_EQ(Button->Left() + Button->Width(), Z->ClientWidth()) << "the button stands at the right";
    EXPECT_GT(Button->Left(), Z->ClientWidth() / 2);
    EXPECT_LE(Z->Left() + Z->Width(), F->ToolButton5->Left()) << "the close button comes after it";
    TBitmap Probe;
    Probe.Canvas()->Font()->Assign(Z->Font());
    const std::pair<const char16_t*, const char16_t*> Items[] = {
        {u"500%", u"500"}, {u"75%", u"75"}, {u"Fit Width", u"FitWidth"}, {u"Whole Page", u"WholePage"}};
    for (const auto& [Shown, Value] : Items) {
        Z->SetItemIndex(Z->Items()->IndexOf(String(Shown) + u"\t" + Value));
        ASSERT_EQ(Z->Text(), Shown);
        EXPECT_EQ(Z->Value(), Value);
        ProcessMessages();
        // The whole text is drawn, and none of it under the button.
        auto Picture = GrabControl(Z);
        const TRect Ink = InkBox(Picture->Canvas(), TRect(0, 3, Button->Left(), Z->Height() - 3), clWindow);
        EXPECT_LT(Ink.Right, Button->Left() - 1) << U8(Shown);
        EXPECT_NEAR(Ink.Width(), Probe.Canvas()->TextWidth(Shown), 3) << U8(Shown);
    }
    // Whole Page keeps the factor and fits the page into the box.
    const double Factor = F->ZoomFactor();
    F->ZoomComboChange(Z);
    EXPECT_EQ(F->ZoomFactor(), Factor);
    EXPECT_LE(F->PaintBox1->Height(), F->ScrollBox1->ClientHeight());
}

TEST_F(TRichPrintFixture, ThePreviewOfAnEmptyTextHasNoPage) {
    auto* F = new TdaRtfPreviewForm(Form);
    F->Setup(R);
    EXPECT_EQ(F->NumPages, 0);
    EXPECT_EQ(F->daDBSpinEdit1->MaxValue(), 0);
    EXPECT_TRUE(F->Metafile()->Empty());
}

// At the printer's width, a new paper size lays the text out again at once.
TEST_F(TRichPrintFixture, ANewPaperSizeAtThePrintersWidthLaysTheTextOutAgain) {
    Form->SetBounds(0, 0, 500, 300);
    R->SetParent(Form);
    R->SetBounds(0, 0, 400, 200);
    R->SetEditWidth(rewPrinterSize);
    R->SetPrintPageSize(1); // Letter
    Form->Show();
    ProcessMessages();
    const auto EditRight = [&] {
        TRect Rect;
        R->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Rect));
        return Rect.Right;
    };
    const int Letter = EditRight();
    R->SetPrintPageSize(8); // A3
    EXPECT_EQ(P->PaperSize(), 8);
    const int A3 = EditRight();
    EXPECT_GT(A3, Letter + 100);
    R->SetPrintPageSize(1);
    EXPECT_EQ(EditRight(), Letter);
}

TEST_F(TRichPrintFixture, PageSetupSetsMarginsAndThePaperThePrintoutUses) {
    R->SetMeasurementUnits(muCentimeters);
    FillNumberedLines(R, 5);
    TdaPageSetupDialog D(Form);
    D.RichEdit1 = R;
    {
        // Cancelled: nothing changes.
        TQuestionScript Script;
        Script.Answer(mrCancel);
        EXPECT_FALSE(D.Execute());
        EXPECT_EQ(R->PrintMargins()->Left(), 1.0);
        EXPECT_EQ(P->PaperSize(), 0);
    }
    {
        // While the text is laid out at the window's width the paper is the printer's.
        TQuestionScript Script;
        Script.Answer([](const TQuestion& Q, TAnswer& A) {
            auto* F = dynamic_cast<TdaPageSetupForm*>(Q.Form);
            ASSERT_NE(F, nullptr);
            EXPECT_FALSE(F->PaperCombo->Enabled());
            // Centred across the screen, a third of the way down.
            EXPECT_EQ(F->Left(), (Screen->Width() - F->Width()) / 2);
            EXPECT_EQ(F->Top(), (Screen->Height() - F->Height()) / 3);
            F->PaperCombo->SetItemIndex(5);
            A.Result = mrOk;
        });
        EXPECT_TRUE(D.Execute());
        EXPECT_EQ(R->PrintPageSize(), 1);
    }
    // At the printer's width the paper is chosen here.
    R->SetEditWidth(rewPrinterSize);
    TQuestionScript Script;
    Script.Answer([](const TQuestion& Q, TAnswer& A) {
        auto* F = dynamic_cast<TdaPageSetupForm*>(Q.Form);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(U8(F->LeftEdit->Text()), "1");
        EXPECT_TRUE(F->PaperCombo->Enabled());
        F->PaperCombo->SetItemIndex(5); // A5
        F->LeftEdit->SetText(u"2.5");
        F->TopEdit->SetText(u"not a number");
        A.Result = mrOk;
    });
    EXPECT_TRUE(D.Execute());
    EXPECT_EQ(R->PrintMargins()->Left(), 2.5);
    EXPECT_EQ(R->PrintMargins()->Top(), 1.0); // kept
    EXPECT_EQ(R->PrintPageSize(), 11);
    EXPECT_EQ(P->PaperSize(), 11);
    R->Print(u"A5");
    const std::string Size = PdfInfo(Folder.Sys("rich.pdf")).PageSize;
    EXPECT_NE(Size.find("(A5)"), std::string::npos) << Size;
    // The text starts 2.5 cm in from the sheet's left edge.
    const int Dpi = P->DeviceCaps(LOGPIXELSX);
    EXPECT_NEAR(R->GetPrinterRect().Left + P->DeviceCaps(PHYSICALOFFSETX) * 1440 / Dpi, 2.5 * 1440 / 2.537,
                2);
}
