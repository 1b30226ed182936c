// A right-to-left inspector: its picture is the left-to-right one mirrored, and what the user
// points at, the editors over its cells, its hints and its handlers' rectangles are where the
// mirrored cells show.
#include "InspectorTestSupport.h"

#include "support/PictureCompare.h"
#include "platform/gui/ExtCtrls.h"

namespace {

// The inspector's client area as shown.
std::unique_ptr<TBitmap> ClientPicture(TdaDataInspector* I) {
    ProcessMessages();
    I->Invalidate();
    auto Pic = GrabControl(I);
    const TPoint C = I->ClientOrigin(), P = I->Parent()->ClientOrigin();
    const TPoint O{C.X - P.X - I->Left(), C.Y - P.Y - I->Top()};
    return PartOfPicture(*Pic, TRect(O.X, O.Y, O.X + I->ClientWidth(), O.Y + I->ClientHeight()));
}

// Rows without text (text keeps its reading direction when mirrored): a branch with a child, a
// check box and a plain row, with lines of every kind.
struct TTextlessForm : TInspectorForm {
    TdaInspectorItem *Branch, *Child, *Box, *Plain;
    TTextlessForm() : TInspectorForm(false) {
        Insp->SetCaptionWidth(90);
        Insp->SetOptions(Insp->Options() + TdaDataInspectorOptions{ovShowTreeLines, ovShowCellHints});
        Branch = Insp->Items()->Add();
        Child = Branch->Items()->Add();
        Box = Insp->Items()->Add();
        Box->PickList()->Items()->Add(u"on");
        Box->PickList()->Items()->Add(u"off");
        Box->PickList()->DisplayAsCheckbox = true;
        Box->SetEditText(u"on");
        Plain = Insp->Items()->Add();
        for (TdaInspectorItem* It : {Branch, Child, Box, Plain})
            It->DisableDefaultEditor = true;
        Branch->SetExpanded(true);
        Insp->ApplySettings();
        Other->SetFocus();
        ProcessMessages();
    }
};

} // namespace

TEST(InspectorRightToLeft, ThePictureIsTheLeftToRightOneMirrored) {
    TTextlessForm F;
    ASSERT_EQ(F.Insp->RowCount(), 4);
    auto Ltr = ClientPicture(F.Insp);
    F.Insp->SetBiDiMode(bdRightToLeft);
    auto Rtl = ClientPicture(F.Insp);
    EXPECT_TRUE(SamePicture(*Rtl, *FlippedPicture(*Ltr), "inspector-right-to-left"));
    // The caption column stands at the right: its row line is black there, not at the left.
    const int Y = F.Insp->CellRect(0, 1).Top - 1, W = F.Insp->ClientWidth();
    EXPECT_EQ(Rtl->Canvas()->Pixels(W - 1 - 20, Y), clBlack);
    EXPECT_EQ(Ltr->Canvas()->Pixels(20, Y), clBlack);
}

TEST(InspectorRightToLeft, PressesHitTheShownButtonAndCheckBoxAndHandlersGetTheShownCell) {
    TTextlessForm F;
    F.Insp->SetBiDiMode(bdRightToLeft);
    const int W = F.Insp->ClientWidth();
    std::vector<TRect> Drawn;
    F.Insp->OnDrawDataCell = [&](TObject*, TdaInspectorItem* It, bool, TRect R, bool&) {
        if (It == F.Plain) Drawn.push_back(R);
    };
    ClientPicture(F.Insp); // paints, which places the buttons
    const int PlainRow = F.Insp->GetRowByItem(F.Plain);
    ASSERT_FALSE(Drawn.empty());
    TRect Cell = MirroredRect(F.Insp->CellRect(1, PlainRow), W);
    Cell.Bottom -= 1;
    EXPECT_EQ(Drawn.back(), Cell);

    // The expand button shows at the mirrored place of its centre.
    const TPoint B = F.Branch->ButtonPoint;
    ClickMessages(F.Insp, TPoint{W - 1 - B.X, B.Y});
    ProcessMessages();
    EXPECT_FALSE(F.Branch->Expanded());
    // The check box of the current row, where it shows.
    F.Insp->SetActiveItem(F.Box);
    ProcessMessages();
    const TRect Box = MirroredRect(F.Insp->GetCheckBoxRect(F.Insp->CellRect(1, F.Insp->Row())), W);
    ClickMessages(F.Insp, TPoint{Box.Left + Box.Width() / 2, Box.Top + 5});
    ProcessMessages();
    EXPECT_EQ(F.Box->EditText(), u"off");
}

TEST(InspectorRightToLeft, TheCustomEditorAndTheHintStandOverTheShownCell) {
    TTextlessForm F;
    F.Insp->SetBiDiMode(bdRightToLeft);
    const int W = F.Insp->ClientWidth();
    auto* Panel = new TPanel(&F.Form);
    F.Plain->SetCustomControl(Panel);
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Plain);
    ProcessMessages();
    ASSERT_EQ(F.Insp->CurrentCustomEdit(), Panel);
    const TRect Cell = MirroredRect(F.Insp->CellRect(1, F.Insp->Row()), W);
    EXPECT_EQ(Panel->Left(), Cell.Left + 1);
    EXPECT_EQ(Panel->Left() + Panel->Width(), Cell.Right - 1);

    // A long value of another row: its hint starts over the cell's shown place.
    F.Box->PickList()->DisplayAsCheckbox = false;
    F.Box->PickList()->Items()->Clear();
    F.Box->SetEditText(u"a value much too long to fit into the narrow value column of the panel");
    const int Row = F.Insp->GetRowByItem(F.Box);
    const TRect Shown = MirroredRect(F.Insp->CellRect(1, Row), W);
    MouseMessage(F.Insp, WM_MOUSEMOVE,
                 TPoint{(Shown.Left + Shown.Right) / 2, (Shown.Top + Shown.Bottom) / 2});
    ASSERT_NE(F.Insp->CellHintWindow(), nullptr);
    const TRect Hint = F.Insp->CellHintWindow()->BoundsRect();
    const TPoint At = F.Insp->ClientToScreen(TPoint(Shown.Left, Shown.Top));
    EXPECT_LE(Hint.Left, At.X);
    EXPECT_GT(Hint.Right, At.X + Shown.Width() / 2);
}
