// Where the data grid draws a frame: straight onto its window's picture, or on its own off-screen
// bitmap that is then copied over. The switches that choose (AlternatePaintBuffering, a
// right-to-left layout, the library's paint style, painting a copy), the canvas handlers see while
// the grid paints, and the same picture either way. Over datasets in memory and in SQLite.
#include "dataaware/foundation/daIntl.h"
#include "dataaware/grids/GridOptionsTestSupport.h"
#include "support/PictureCompare.h"

namespace {

class GridPaintBuffering : public ::testing::TestWithParam<TDataSetKind> {};

// The library's paint style for the scope of a test.
struct TPaintStyleScope {
    TdaGridPaintStyle Old = daGlobalIntl->GridPaintStyle();
    explicit TPaintStyleScope(TdaGridPaintStyle Style) { daGlobalIntl->SetGridPaintStyle(Style); }
    ~TPaintStyleScope() { daGlobalIntl->SetGridPaintStyle(Old); }
};

void SetPaintCopy(TdaDBGrid* Grid, bool Copy) {
    TControlState State = Grid->ControlState();
    if (Copy)
        State.Include(csPaintCopy);
    else
        State.Exclude(csPaintCopy);
    Grid->SetControlState(State);
}

TCanvas* WindowCanvas(TdaDBGrid* Grid) {
    return static_cast<TCustomControl*>(Grid)->Canvas();
}

// The grid repainted whole and grabbed.
std::unique_ptr<TBitmap> Repainted(TdaDBGrid* Grid) {
    Grid->Invalidate();
    ProcessMessages();
    return GrabControl(Grid);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, GridPaintBuffering, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(GridPaintBuffering, PaintsDirectlyFollowsItsSwitchesAndCanvasFollowsIt) {
    TFlagsForm F(GetParam());
    F.Bind();
    EXPECT_FALSE(F.Grid->AlternatePaintBuffering);
    struct Case {
        bool Alternate, RightToLeft;
        TdaGridPaintStyle Style;
        bool Copy, Direct;
    };
    const Case Cases[] = {
        {false, false, gpsBitmapCanvas, false, false},
        {true, false, gpsBitmapCanvas, false, true},
        {false, true, gpsBitmapCanvas, false, true},
        {false, false, gpsDynamicDeviceContext, false, true},
        {true, true, gpsDynamicDeviceContext, false, true},
        {true, false, gpsBitmapCanvas, true, false},
        {false, true, gpsBitmapCanvas, true, false},
        {false, false, gpsDynamicDeviceContext, true, false},
        {false, false, gpsBitmapCanvas, true, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << "alternate " << C.Alternate << ", right-to-left " << C.RightToLeft
                                        << ", style " << int(C.Style) << ", copy " << C.Copy);
        TPaintStyleScope Style(C.Style);
        F.Grid->AlternatePaintBuffering = C.Alternate;
        F.Grid->SetBiDiMode(C.RightToLeft ? bdRightToLeft : bdLeftToRight);
        SetPaintCopy(F.Grid, C.Copy);
        EXPECT_EQ(F.Grid->PaintsDirectly(), C.Direct);
        if (C.Direct)
            EXPECT_EQ(F.Grid->Canvas(), WindowCanvas(F.Grid));
        else
            EXPECT_NE(F.Grid->Canvas(), WindowCanvas(F.Grid));
        SetPaintCopy(F.Grid, false);
    }
}

TEST_P(GridPaintBuffering, BothRoadsShowTheSamePicture) {
    // Plain, and with the footer (the bitmap then covers the whole control) and alternating rows.
    // Each road paints a grid of its own from its first showing.
    for (const bool Dressed : {false, true}) {
        SCOPED_TRACE(Dressed ? "footer and alternating rows" : "plain");
        enum TRoad { Direct, Buffered, Copy };
        std::unique_ptr<TBitmap> Shots[3];
        for (const TRoad Road : {Direct, Buffered, Copy}) {
            TPaintStyleScope Style(Road == Buffered ? gpsBitmapCanvas : gpsDynamicDeviceContext);
            TFlagsForm F(GetParam());
            if (Dressed) {
                F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgShowFooter});
                F.Grid->PaintOptions()->SetAlternatingRowColor(clAqua);
            }
            // The canvas a handler draws on while the grid paints.
            TCanvas* Seen = nullptr;
            F.Grid->OnBeforePaint = [&](TObject*) { Seen = F.Grid->Canvas(); };
            // The grid painting a copy of itself always goes through its bitmap.
            SetPaintCopy(F.Grid, Road == Copy);
            F.Bind();
            Shots[Road] = Repainted(F.Grid);
            ASSERT_NE(Seen, nullptr);
            EXPECT_EQ(Seen == WindowCanvas(F.Grid), Road == Direct);
            if (Road == Buffered) {
                // Only a part asked for: the rest of the window keeps its picture.
                F.Grid->InvalidateCell(F.ColOf(u"NAME"), 2);
                ProcessMessages();
                const std::unique_ptr<TBitmap> Part = GrabControl(F.Grid);
                EXPECT_TRUE(SamePicture(*Part, *Shots[Direct], "part"));
            }
            SetPaintCopy(F.Grid, false);
        }
        EXPECT_TRUE(SamePicture(*Shots[Buffered], *Shots[Direct], "buffered"));
        EXPECT_TRUE(SamePicture(*Shots[Copy], *Shots[Direct], "copy"));
    }
}
