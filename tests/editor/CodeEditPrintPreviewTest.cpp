// The print preview shows the pages the printout has, lays the sheet out by its scale mode,
// pages with the scroll bar and Ctrl and the wheel, and zooms.
#include "editor/CodeEditPrintPreview.h"
#include "editor/ScrollHint.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ScrollBars.h"
#include "support/GraphicsTestSupport.h"
#include "support/PdfTestSupport.h"
#include "support/PublishedTestSupport.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

namespace {

class CodeEditPrintPreviewTest : public ::testing::Test {
protected:
    TTestPrinter Printer_;
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TCodeEditPrint Print{nullptr};
    TCodeEditPrintPreview* Preview = nullptr;

    void SetUp() override {
        Form->SetBounds(0, 0, 1000, 1300);
        Preview = new TCodeEditPrintPreview(Form.get());
        Preview->SetParent(Form.get());
        Preview->SetAlign(alClient);
        Form->Show();
        Preview->SetCodeEditPrint(&Print);
        TStringList Lines;
        for (int I = 1; I <= 150; ++I)
            Lines.Add(u"line " + IntToStr(I));
        Print.SetLines(&Lines);
        Print.Header()->SetFrameTypes({});
        Print.Footer()->SetFrameTypes({});
        Print.Header()->Add(u"Header text", nullptr, 1, taLeftJustify);
        Print.Footer()->Add(u"Page $PAGENUM$ of $PAGECOUNT$", nullptr, 1, taRightJustify);
    }
    void TearDown() override { Form.reset(); }

    // Bands of rows that hold dark pixels inside the sheet (its frame left out: the grab holds the
    // control's border too).
    int InkBands(TBitmap& Grab) {
        const TRect S = Preview->SheetRect();
        int Bands = 0;
        bool InBand = false;
        for (int Y = S.Top + 6; Y < S.Bottom - 6; ++Y) {
            bool Ink = false;
            for (int X = S.Left + 6; X < S.Right - 6 && !Ink; ++X) {
                const TColorRef C = RgbOf(Grab, X, Y);
                Ink = GetRValue(C) < 128 && GetGValue(C) < 128 && GetBValue(C) < 128;
            }
            if (Ink && !InBand) ++Bands;
            InBand = Ink;
        }
        return Bands;
    }
};

} // namespace

TEST_F(CodeEditPrintPreviewTest, ShowsTheSameRowsAsThePrintout) {
    TTempFolder Folder;
    Printer_->SetFileName(Folder / "out.pdf");
    Preview->UpdatePreview(); // 100 %
    const int Pages = Preview->PageCount();
    ASSERT_GE(Pages, 2);
    EXPECT_EQ(Preview->ScaleMode(), pscUserScaled);
    EXPECT_EQ(Preview->SheetRect().Width(), 794 * Print.PrinterInfo()->PhysicalWidth() / 2480);

    Print.Print();
    const std::vector<std::string> PdfPages = PdfPageTexts(Folder.Sys("out.pdf"));
    ASSERT_EQ(int(PdfPages.size()), Pages);
    for (int Page : {1, Pages}) {
        if (Page == Pages) Preview->LastPage();
        ProcessMessages();
        EXPECT_EQ(Preview->PageNumber(), Page);
        auto Grab = GrabControl(Preview);
        GrabToPng(Grab.get(), Folder, "preview-page" + std::to_string(Page) + ".png");
        EXPECT_EQ(InkBands(*Grab), int(TextRows(PdfPages[std::size_t(Page - 1)]).size())) << "page " << Page;
    }
}

TEST_F(CodeEditPrintPreviewTest, ScaleModesPagingAndWheel) {
    Preview->SetAlign(alNone);
    Preview->SetBounds(0, 0, 100, 100);
    Preview->UpdatePreview();
    Preview->SetScaleMode(pscWholePage); // hides the horizontal bar
    Preview->SetClientWidth(626);
    Preview->SetClientHeight(826);
    ProcessMessages();
    EXPECT_EQ(Preview->SheetRect(), Rect(29, 12, 29 + 566, 12 + 800));

    Preview->SetScalePercent(200);
    EXPECT_EQ(Preview->ScaleMode(), pscUserScaled);
    EXPECT_EQ(Preview->SheetRect().Width(), 1588);

    const int Pages = Preview->PageCount();
    std::vector<int> Seen;
    Preview->OnPreviewPage = [&](TObject*, int Page) { Seen.push_back(Page); };
    Preview->NextPage();
    Preview->LastPage();
    Preview->NextPage(); // not beyond the last
    Preview->FirstPage();
    Preview->PreviousPage(); // not before the first
    EXPECT_EQ(Seen, (std::vector<int>{2, Pages, Pages, 1, 1}));

    // Ctrl and the wheel page; half a notch waits for the other half.
    Seen.clear();
    SendMessage(Preview->Handle(), WM_MOUSEWHEEL, WPARAM(MK_CONTROL | (Word(std::int16_t(-60)) << 16)), 0);
    EXPECT_TRUE(Seen.empty());
    SendMessage(Preview->Handle(), WM_MOUSEWHEEL, WPARAM(MK_CONTROL | (Word(std::int16_t(-60)) << 16)), 0);
    EXPECT_EQ(Seen, std::vector<int>{2});

    // In whole-page mode the vertical bar pages.
    Preview->SetScaleMode(pscWholePage);
    Seen.clear();
    SendMessage(Preview->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(Preview->PageNumber(), Pages);
    SendMessage(Preview->Handle(), WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(Preview->PageNumber(), Pages - 1);
    TScrollInfo Info;
    Info.fMask = SIF_ALL;
    GetScrollInfo(Preview->Handle(), SB_VERT, Info);
    EXPECT_EQ(Info.nMax, Pages);
    EXPECT_EQ(Info.nPos, Pages - 1);
}

// Dragging the thumb in whole-page mode pages through the document and shows the page in a hint
// at the control's top-right corner; the hint goes when the button is let go.
TEST_F(CodeEditPrintPreviewTest, ThumbDragShowsThePageInAHint) {
    Form->SetBounds(0, 0, 600, 500); // on the screen whole: the hint is not pushed back onto it
    Preview->UpdatePreview();
    Preview->SetScaleMode(pscWholePage);
    ProcessMessages();
    const int Pages = Preview->PageCount();
    ASSERT_GE(Pages, 3);
    THintWindow* Hint = ScrollHintWindow();
    const int BarX = Preview->ClientWidth() + GetSystemMetrics(SM_CXVSCROLL) / 2;
    int Y = GetSystemMetrics(SM_CYVSCROLL) + 3; // on the thumb, just below the arrow
    SynthMouse(Preview, smDown, {BarX, Y});
    // Down in small steps until the drag reaches page 3.
    while (Preview->PageNumber() < 3 && Y < Preview->ClientHeight()) {
        Y += 2;
        SynthMouse(Preview, smMove, {BarX, Y});
    }
    ASSERT_EQ(Preview->PageNumber(), 3);
    EXPECT_TRUE(Hint->Visible());
    EXPECT_EQ(U8(Hint->Caption()), "Page: 3");
    const TPoint Corner = Preview->ClientToScreen({Preview->ClientWidth(), 0});
    EXPECT_EQ(Hint->BoundsRect().Right, Corner.X - 4);
    EXPECT_EQ(Hint->BoundsRect().Top, Corner.Y + 10);
    EXPECT_LE(Hint->Width(), 200);
    // The number is painted on the application's hint colour.
    TTempFolder Folder;
    auto Shot = GrabControl(Hint);
    GrabToPng(Shot.get(), Folder, "preview-page-hint.png");
    EXPECT_EQ(ColorToRGB(PixelOf(*Shot, Hint->Width() / 2, 1)), ColorToRGB(Application->HintColor()));
    EXPECT_FALSE(
        InkBox(Shot->Canvas(), Rect(1, 1, Hint->Width() - 1, Hint->Height() - 1), Application->HintColor())
            .IsEmpty());
    SynthMouse(Preview, smUp, {BarX, Y});
    EXPECT_FALSE(Hint->Visible());
    EXPECT_EQ(Preview->PageNumber(), 3);

    // Without the hint switched on, the drag pages alone.
    Preview->SetShowScrollHint(false);
    Preview->FirstPage();
    ProcessMessages();
    Y = GetSystemMetrics(SM_CYVSCROLL) + 3;
    SynthMouse(Preview, smDown, {BarX, Y});
    while (Preview->PageNumber() < 2 && Y < Preview->ClientHeight()) {
        Y += 2;
        SynthMouse(Preview, smMove, {BarX, Y});
    }
    EXPECT_EQ(Preview->PageNumber(), 2);
    EXPECT_FALSE(Hint->Visible());
    SynthMouse(Preview, smUp, {BarX, Y});
}

namespace {

// The grab holds the control's border: client point P is at P + the border in it.
TColor ClientPixel(TCodeEditPrintPreview* Preview, TBitmap& Grab, TPoint P) {
    const TPoint Client = Preview->ClientToScreen({0, 0});
    const TPoint Window = Preview->Parent()->ClientToScreen({Preview->Left(), Preview->Top()});
    return ColorToRGB(PixelOf(Grab, P.X + Client.X - Window.X, P.Y + Client.Y - Window.Y));
}

} // namespace

// The shadow runs down the sheet's right side and stops where the sheet's corner begins: the
// top pixel of each shadow line is the end point of its polyline, which is not painted.
TEST_F(CodeEditPrintPreviewTest, ShadowStopsBelowTheSheetsTopRightCorner) {
    Preview->UpdatePreview();
    ProcessMessages();
    const TRect S = Preview->SheetRect();
    auto Grab = GrabControl(Preview);
    const TColor Back = ColorToRGB(Preview->Color());
    for (int I = 1; I <= 2; ++I) {
        EXPECT_EQ(ClientPixel(Preview, *Grab, {S.Right + I, S.Top + I}), Back) << I;
        EXPECT_EQ(ClientPixel(Preview, *Grab, {S.Right + I, S.Top + I + 1}), ColorToRGB(clBlack)) << I;
        EXPECT_EQ(ClientPixel(Preview, *Grab, {S.Right + I, S.Bottom + I}), ColorToRGB(clBlack)) << I;
    }
}

// In a designer the preview shows its small placeholder sheet, also with a print object set,
// and a resize there lays nothing out.
TEST_F(CodeEditPrintPreviewTest, DesignTimeShowsThePlaceholderSheet) {
    Preview->UpdatePreview();
    ProcessMessages();
    const TRect S = Preview->SheetRect();
    ASSERT_GT(S.Left, 42); // the document's sheet lies clear of the placeholder
    Preview->SetComponentState(TComponentState{csDesigning});
    Preview->Invalidate();
    ProcessMessages();
    auto Grab = GrabControl(Preview);
    const TColor Back = ColorToRGB(Preview->Color());
    EXPECT_EQ(ClientPixel(Preview, *Grab, {20, 20}), ColorToRGB(clWhite));
    EXPECT_EQ(ClientPixel(Preview, *Grab, {12, 12}), ColorToRGB(clBlack));
    EXPECT_EQ(ClientPixel(Preview, *Grab, {(S.Left + S.Right) / 2, (S.Top + S.Bottom) / 2}), Back);

    Preview->SetAlign(alNone);
    Preview->SetBounds(0, 0, 400, 300);
    ProcessMessages();
    EXPECT_EQ(Preview->SheetRect(), S);
}

// The workspace colour is the preview's declared default: a form definition leaves it out and
// keeps any other colour.
TEST_F(CodeEditPrintPreviewTest, TheWorkspaceColourIsTheColoursDefault) {
    const TPropInfo* Color = GetPropInfo(Preview, u"Color");
    ASSERT_NE(Color, nullptr);
    ASSERT_TRUE(Color->HasDefault());
    EXPECT_EQ(TColor(Color->Default), clAppWorkSpace);

    TCodeEditPrintPreview Fresh(nullptr);
    const std::string Name = std::string(1, char(5)) + "Color"; // a property's name as written
    EXPECT_EQ(WrittenProperties(&Fresh).find(Name), std::string::npos);
    Fresh.SetColor(clRed);
    const std::string Written = WrittenProperties(&Fresh);
    EXPECT_NE(Written.find(Name), std::string::npos);
    TCodeEditPrintPreview Read(nullptr);
    ReadProperties(Written, &Read);
    EXPECT_EQ(Read.Color(), clRed);
}

// A preview given its print object and scale before it has a window lays the sheet out when the
// window comes, as a later layout does.
TEST_F(CodeEditPrintPreviewTest, ASheetSetUpBeforeTheWindowIsLaidOutWhenItComes) {
    TForm Other(nullptr);
    Other.SetBounds(0, 0, 700, 900);
    auto* Early = new TCodeEditPrintPreview(&Other);
    Early->SetParent(&Other);
    Early->SetAlign(alClient);
    Early->SetCodeEditPrint(&Print);
    for (TCodePreviewScale Mode : {pscPageWidth, pscWholePage}) {
        Early->SetScaleMode(Mode);
        ASSERT_FALSE(Early->HandleAllocated());
    }
    Other.Show();
    ProcessMessages();
    const TRect Sheet = Early->SheetRect();
    EXPECT_GT(Sheet.Width(), 0);
    EXPECT_GT(Sheet.Height(), 0);
    Early->UpdatePreview();
    EXPECT_EQ(Early->SheetRect(), Sheet);
}
