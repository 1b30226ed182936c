// An inspector inside a data grid, as the current cell's control and as the picture the grid
// paints of it in the other rows: the grid's background stands behind it unless it keeps its own
// colours, its lines are the grid's softer ones and stop where the grid's own lines are, and the
// picture takes the cell's text colour.
#include "InspectorTestSupport.h"

#include "dataaware/grids/GridTestSupport.h"
#include "dataaware/grids/daDBGrid.h"
#include "platform/data/MemDataSet.h"

namespace {

constexpr TColor GridGreen = static_cast<TColor>(0x80FF80);
constexpr TColor GridText = static_cast<TColor>(0xC00000);

struct TGridWithInspector {
    TForm Form{nullptr};
    TdaDBGrid* Grid = new TdaDBGrid(&Form);
    TdaDataInspector* Insp = new TdaDataInspector(&Form);

    TGridWithInspector() {
        Form.SetBounds(0, 0, 520, 300);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 500, 260);
        Grid->SetColor(GridGreen);
        Grid->Font()->SetColor(GridText);
        Insp->SetName(u"insp");
        Insp->SetBorderStyle(Controls::bsNone);
        Insp->SetCaptionColor(clNone);
        Insp->SetCaptionWidth(40);
        for (const char16_t* Caption : {u"Pin", u"Mode", u"Baud"}) {
            TdaInspectorItem* It = Insp->Items()->Add();
            It->SetCaption(Caption);
            It->SetEditText(u"WWW");
            It->WordWrap = false;
        }
    }

    // The inspector made the grid's editor of the NAME column, the grid shown on Source and
    // focused on that column, so that the inspector is shown in its cell.
    void EditTheNameCellIn(TDataSource* Source) {
        Insp->SetVisible(false);
        Insp->SetParent(Grid);
        Grid->ControlType()->Add(u"NAME;CustomEdit;insp;T");
        Form.Show();
        Grid->HandleNeeded();
        Grid->SetDataSource(Source);
        ProcessMessages();
        Grid->SetFocus();
        Grid->SetSelectedIndex(0);
        ProcessMessages();
    }
};

// The inspector's picture from its window, and the pixel at a client point of it.
struct TShot {
    TdaDataInspector* Insp;
    std::unique_ptr<TBitmap> Pic;
    explicit TShot(TdaDataInspector* I) : Insp(I) {
        I->Invalidate();
        Pic = GrabControl(I);
    }
    TColorRef At(int X, int Y) const { return ColorToRGB(Pic->Canvas()->Pixels(X, Y)); }
};

} // namespace

TEST(InspectorInGrid, InsideTheGridItShowsTheGridsBackgroundAndItsSofterLines) {
    TGridWithInspector G;
    G.Insp->SetParent(G.Grid);
    G.Insp->SetBounds(20, 20, 200, 120);
    G.Form.Show();
    ProcessMessages();
    const TRect Data = G.Insp->CellRect(1, 1), Last = G.Insp->CellRect(1, 2);
    ASSERT_FALSE(Data.IsEmpty());
    const int Mid = (Data.Top + Data.Bottom) / 2;
    TShot S(G.Insp);
    Keep(*S.Pic, "inspector-in-grid");
    // The grid's colour right of the value, in the caption column and under the rows.
    EXPECT_EQ(S.At(Data.Right - 10, Mid), ColorToRGB(GridGreen));
    EXPECT_EQ(S.At(4, Data.Bottom + 3), ColorToRGB(GridGreen)) << "caption column without a colour";
    EXPECT_EQ(S.At(Data.Left + 20, Last.Bottom + 10), ColorToRGB(GridGreen)) << "below the rows";
    // Row boundaries keep their lines, but the last row has no line of its own below it.
    EXPECT_EQ(S.At(Data.Left + 20, Data.Bottom - 1), ColorToRGB(clBlack));
    EXPECT_EQ(S.At(Data.Left + 20, Last.Bottom - 1), ColorToRGB(GridGreen));
    EXPECT_EQ(S.At(Data.Left + 20, Last.Bottom), ColorToRGB(GridGreen));
    // The column line is the shadow colour, and the right edge has no 3-D edge.
    EXPECT_EQ(S.At(Data.Left - 1, Mid), ColorToRGB(clBtnShadow));
    EXPECT_EQ(S.At(Data.Right - 1, Mid), ColorToRGB(GridGreen));

    // With its own colours the data area is the inspector's colour again.
    G.Insp->SetColor(clWhite);
    TdaDataInspectorOptions Options = G.Insp->Options();
    Options.Include(ovUseOwnBackgroundColors);
    G.Insp->SetOptions(Options);
    TShot Own(G.Insp);
    EXPECT_EQ(Own.At(Data.Right - 10, Mid), ColorToRGB(clWhite));
    EXPECT_EQ(Own.At(Data.Left + 20, Last.Bottom + 10), ColorToRGB(clWhite));
}

TEST(InspectorInGrid, StandingAloneItKeepsItsOwnColoursAndEdges) {
    TGridWithInspector G;
    G.Insp->SetParent(&G.Form);
    G.Insp->SetBounds(20, 20, 200, 120);
    G.Insp->SetColor(clWhite);
    G.Form.Show();
    ProcessMessages();
    const TRect Data = G.Insp->CellRect(1, 1), Last = G.Insp->CellRect(1, 2);
    const int Mid = (Data.Top + Data.Bottom) / 2;
    TShot S(G.Insp);
    Keep(*S.Pic, "inspector-alone");
    EXPECT_EQ(S.At(Data.Right - 10, Mid), ColorToRGB(clWhite));
    EXPECT_EQ(S.At(Data.Left + 20, Last.Bottom - 1), ColorToRGB(clBlack));
    EXPECT_EQ(S.At(Data.Left - 1, Mid), ColorToRGB(clBlack));
    EXPECT_EQ(S.At(Data.Right - 1, Mid), ColorToRGB(clBtnShadow));
}

TEST(InspectorInGrid, TheGridsPictureOfItTakesTheCellsColours) {
    TGridWithInspector G;
    auto* DS = new TMemDataSet(&G.Form);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->Open();
    for (const char16_t* Name : {u"a", u"b"}) {
        DS->Append();
        DS->FieldByName(u"NAME")->SetAsString(Name);
        DS->Post();
    }
    DS->First();
    DS->FieldByName(u"NAME")->SetDisplayWidth(30);
    auto* Source = new TDataSource(&G.Form);
    Source->SetDataSet(DS);
    G.Insp->SetVisible(false);
    G.Insp->SetParent(G.Grid);
    G.Insp->SetColor(clYellow);
    // Its own text colours, which the picture leaves for the cell's.
    G.Insp->Font()->SetColor(clRed);
    G.Insp->CaptionFont()->SetColor(clRed);
    G.Grid->ControlType()->Add(u"NAME;CustomEdit;insp;T");
    G.Form.Show();
    G.Grid->HandleNeeded();
    G.Grid->SetDataSource(Source);
    ProcessMessages();
    ASSERT_EQ(G.Grid->CacheColInfo()[1].CustomControl, G.Insp);
    G.Grid->Invalidate();
    auto Pic = GrabControl(G.Grid);
    Keep(*Pic, "inspector-grid-copy");
    // The second record's cell is the inspector's picture.
    TRect Cell = G.Grid->CellRect(1, 2);
    const TPoint C = G.Grid->ClientOrigin(), F = G.Form.ClientOrigin();
    OffsetRect(Cell, C.X - F.X - G.Grid->Left(), C.Y - F.Y - G.Grid->Top());
    int Text = 0, Own = 0, OwnText = 0;
    for (int Y = Cell.Top + 2; Y < Cell.Bottom - 2; ++Y)
        for (int X = Cell.Left + 2; X < Cell.Right - 2; ++X) {
            const TColorRef P = ColorToRGB(Pic->Canvas()->Pixels(X, Y));
            Text += P == ColorToRGB(GridText);
            Own += P == ColorToRGB(clYellow);
            OwnText += P == ColorToRGB(clRed);
        }
    EXPECT_GT(Text, 20) << "captions and values in the cell's text colour";
    EXPECT_EQ(Own, 0) << "the inspector's own colour stays out of the picture";
    EXPECT_EQ(OwnText, 0) << "and so do its own text colours";
}

// Inside a grid, Down on the inspector's last row goes on to the grid's next record and starts
// at the inspector's top; Up on its top row goes back a record and starts at its end.
TEST(InspectorInGrid, UpAndDownAtItsEdgesMoveTheGridsRecord) {
    TGridWithInspector G;
    auto* DS = new TMemDataSet(&G.Form);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->Open();
    for (const char16_t* Name : {u"a", u"b", u"c"}) {
        DS->Append();
        DS->FieldByName(u"NAME")->SetAsString(Name);
        DS->Post();
    }
    DS->First();
    auto* Source = new TDataSource(&G.Form);
    Source->SetDataSet(DS);
    G.EditTheNameCellIn(Source);
    ASSERT_TRUE(G.Insp->Visible());
    G.Insp->SetFocus();
    // No indicator row: the rows are the three items.
    const int First = 0, Last = G.Insp->RowCount() - 1;
    ASSERT_GT(Last, First);
    // The key goes to whatever holds the focus, as typing does.
    auto Key = [](Word K) {
        TWinControl* Target = FindControl(GetFocus());
        ASSERT_NE(Target, nullptr);
        KeyMessages(Target, K);
        ProcessMessages();
    };
    G.Insp->MoveToCell(1, First);
    Key(VK_DOWN);
    EXPECT_EQ(G.Insp->Row(), First + 1) << "inside its rows Down stays in the inspector";
    EXPECT_EQ(DS->RecNo(), 1);
    G.Insp->MoveToCell(1, Last);
    Key(VK_DOWN);
    EXPECT_EQ(DS->RecNo(), 2);
    EXPECT_EQ(G.Insp->Row(), First);
    // Back in the inspector, on its top row.
    G.Insp->SetFocus();
    G.Insp->MoveToCell(1, First);
    Key(VK_UP);
    EXPECT_EQ(DS->RecNo(), 1);
    EXPECT_EQ(G.Insp->Row(), Last);
}

// As the grid's editor of a cell, Left and Right with the value's whole text selected move the
// grid's cell; with the caret inside the text they stay with the text.
TEST(InspectorInGrid, LeftAndRightWithTheWholeTextSelectedMoveTheGridsCell) {
    TGridWithInspector G;
    auto* DS = new TMemDataSet(&G.Form);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->FieldDefs().Add(u"CODE", ftString, 20);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"NAME")->SetAsString(u"a");
    DS->Post();
    auto* Source = new TDataSource(&G.Form);
    Source->SetDataSet(DS);
    G.EditTheNameCellIn(Source);
    ASSERT_TRUE(G.Insp->Visible());
    G.Insp->SetFocus();
    G.Insp->MoveToCell(1, 0);
    ProcessMessages();
    auto* Edit = dynamic_cast<TCustomEdit*>(FindControl(GetFocus()));
    ASSERT_NE(Edit, nullptr) << "the value is edited in place";
    ASSERT_GT(Edit->GetTextLen(), 1);
    Edit->SetSelStart(1);
    Edit->SetSelLength(0);
    KeyMessages(Edit, VK_RIGHT);
    ProcessMessages();
    EXPECT_EQ(G.Grid->SelectedIndex(), 0) << "the caret inside the text keeps the key";
    Edit->SelectAll();
    KeyMessages(Edit, VK_RIGHT);
    ProcessMessages();
    EXPECT_EQ(G.Grid->SelectedIndex(), 1);
}
