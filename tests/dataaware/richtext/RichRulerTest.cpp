// The ruler above the rich text control: its markers follow the paragraph at the caret and,
// dragged, set its indents.
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/richtext/daRichRuler.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Printers.h"

#include <gtest/gtest.h>

namespace {

struct TRulerFixture : ::testing::Test {
    TForm* Form = new TForm(nullptr);
    TdaDBRichEdit* R = nullptr;
    TdaRulerPanel* Ruler = nullptr;
    void SetUp() override {
        Form->SetBounds(10, 10, 620, 300);
        Ruler = new TdaRulerPanel(Form);
        Ruler->SetParent(Form);
        Ruler->SetAlign(alTop);
        R = new TdaDBRichEdit(Form);
        R->SetParent(Form);
        R->SetAlign(alClient);
        R->SetText(u"A first paragraph\r\nA second one");
        Ruler->Setup(R);
        Form->Show();
        ProcessMessages();
    }
    void TearDown() override { delete Form; }
    // Drags a marker by DX pixels with the left button.
    void Drag(TdaTrackIcon* M, int DX) {
        const TPoint At(M->Left() + M->Width() / 2, M->Top() + M->Height() / 2);
        MouseDownMessage(Ruler, At);
        MouseMessage(Ruler, WM_MOUSEMOVE, TPoint(At.X + DX, At.Y), TShiftState{ssLeft});
        MouseUpMessage(Ruler, TPoint(At.X + DX, At.Y));
        ProcessMessages();
    }
    std::tuple<int, int, int> Indents() {
        int L, Rt, F;
        R->GetParaIndent(L, Rt, F);
        return {L, Rt, F};
    }
};

} // namespace

TEST_F(TRulerFixture, DraggingTheMarkersSetsTheParagraphsIndents) {
    R->SetSelStart(0);
    // Half an inch for the lines after the first: a hanging indent.
    Drag(Ruler->LeftDragButton, 48);
    EXPECT_EQ(Indents(), std::make_tuple(720, 0, 0));
    // The first line a quarter inch in (snapped to the eighth below 27 pixels).
    Drag(Ruler->FirstLineDragButton, 27);
    EXPECT_EQ(std::get<2>(Indents()), 360);
    // The right marker an inch in from the right, snapped to the eighths counted from the left.
    Drag(Ruler->RightDragButton, -96);
    EXPECT_GE(std::get<1>(Indents()), 1440);
    EXPECT_LT(std::get<1>(Indents()), 1440 + 180);
    // The second paragraph kept its indents; the markers follow the caret there.
    R->SetSelStart(R->PositionOfLine(1));
    EXPECT_EQ(Indents(), std::make_tuple(0, 0, 0));
    Ruler->UpdateDragIcons();
    EXPECT_EQ(Ruler->FirstLineDragButton->Left(), Ruler->FirstLineDragButton->MinValue);
}

TEST_F(TRulerFixture, AMarkerStopsBeforeTheRightOneAndAClickChangesNothing) {
    R->SetSelStart(0);
    int Fired = 0;
    const TNotifyEvent Old = Ruler->LeftDragButton->OnEndDrag;
    Ruler->LeftDragButton->OnEndDrag = [&](TObject* S) {
        ++Fired;
        Old(S);
    };
    Drag(Ruler->LeftDragButton, 0);
    EXPECT_EQ(Fired, 0);
    EXPECT_EQ(Indents(), std::make_tuple(0, 0, 0));
    Drag(Ruler->LeftDragButton, 2000);
    EXPECT_EQ(Fired, 1);
    EXPECT_LE(Ruler->LeftDragButton->Left(), Ruler->RightDragButton->Left() - 48);
    EXPECT_GT(std::get<0>(Indents()), 0);
}

TEST_F(TRulerFixture, TheRulerShowsItsUnitsAndTicks) {
    TTempFolder Folder;
    auto Inches = GrabControl(Ruler);
    GrabToPng(Inches.get(), Folder, "rich-ruler-inches.png");
    // Inches: eight parts to the inch, the middle tick longer than the others.
    const int Y8 = Ruler->RulerRect.Top + 9, Y7 = Ruler->RulerRect.Top + 7;
    TCanvas* C = Inches->Canvas();
    const int X0 = Ruler->RulerRect.Left;
    EXPECT_EQ(C->Pixels(X0 + 12, Y8), TColor(clBlack)); // an eighth of an inch
    EXPECT_EQ(C->Pixels(X0 + 48, Y7), TColor(clBlack)); // the half inch, longer
    EXPECT_NE(C->Pixels(X0 + 12, Y7), TColor(clBlack)); // a short tick
    R->SetMeasurementUnits(muCentimeters);
    Ruler->Invalidate();
    ProcessMessages();
    auto Cm = GrabControl(Ruler);
    GrabToPng(Cm.get(), Folder, "rich-ruler-cm.png");
    // Centimetres: four parts, the middle one at half a centimetre.
    EXPECT_EQ(Cm->Canvas()->Pixels(X0 + static_cast<int>(0.5 * 96 / 2.537), Y7), TColor(clBlack));
    EXPECT_EQ(Cm->Canvas()->Pixels(X0 + static_cast<int>(0.25 * 96 / 2.537), Y8), TColor(clBlack));
}

namespace {

// The same ruler on a screen of 144 DPI.
struct TRulerAt144 : TRulerFixture {
    void SetUp() override {
        SetScreenPixelsPerInch(144);
        TRulerFixture::SetUp();
    }
    void TearDown() override {
        TRulerFixture::TearDown();
        SetScreenPixelsPerInch(96);
    }
};

} // namespace

TEST_F(TRulerAt144, AnInchIsTheScreensInch) {
    EXPECT_EQ(R->ScreenPixelsPerInch, 144);
    R->SetSelStart(0);
    // Half an inch is 72 pixels here.
    Drag(Ruler->LeftDragButton, 72);
    EXPECT_EQ(Indents(), std::make_tuple(720, 0, 0));
}

TEST(RichRuler, AtThePrintersWidthTheRulerIsAsWideAsThePrintedLine) {
    TTempFolder Folder;
    // Pages into a file: A4 (8.27 inches wide).
    TPrinter* Old = SetPrinter(new TPrinter);
    std::unique_ptr<TPrinter> Restore(Old);
    TScopeExit Back([&] { delete SetPrinter(Restore.release()); });
    Printer()->SetFileName(Folder.File("page.pdf"));

    TForm Form(nullptr);
    Form.SetBounds(10, 10, 900, 300);
    auto* R = new TdaDBRichEdit(&Form);
    R->SetParent(&Form);
    R->SetBounds(0, 40, 900, 200);
    R->SetEditWidth(rewPrinterSize);
    ASSERT_TRUE(R->EffectiveEditWidth());
    auto* Ruler = new TdaRulerPanel(&Form);
    Ruler->SetParent(&Form);
    Ruler->SetBounds(0, 0, 900, 27);
    Ruler->Setup(R);
    Form.Show();
    ProcessMessages();
    // 8.27 inches less two one-inch margins at 96 pixels per inch, and the strip's 12.
    EXPECT_EQ(Ruler->Width(), 601 + 12);
    EXPECT_EQ(Ruler->RightDragButton->MaxValue, Ruler->Width() - 6 - Ruler->RightDragButton->Width() / 2);
    // Its ticks run to the line's end (6.27 inches): an eighth after 6 inches is there.
    auto Pic = GrabControl(Ruler);
    const int Y8 = Ruler->RulerRect.Top + 9;
    EXPECT_EQ(Pic->Canvas()->Pixels(Ruler->RulerRect.Left + 6 * 96 + 12, Y8), TColor(clBlack));
    // Wider margins narrow it.
    R->PrintMargins()->SetLeft(2);
    Ruler->UpdateSize(R);
    EXPECT_EQ(Ruler->Width(), 505 + 12);
}
