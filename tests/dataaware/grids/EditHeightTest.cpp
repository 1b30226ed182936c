// The library's edits fit their height to their font (AutoSize, on from their constructors): the
// text height with the room of the border, or of none, and the frame's adjustment while the frame
// is on; when the font is set before the window is made and when it changes later. Inside a grid,
// which places its editors, an edit without a border keeps the height it is given.
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/edits/daIncSearch.h"
#include "dataaware/foundation/daEditFrame.h"
#include "dataaware/grids/daDBLookupCombo.h"

#include "dataaware/edits/EditTestSupport.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Grids.h"
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

namespace {

struct TEditKind {
    const char* Name;
    TCustomEdit* (*Make)(TComponent* Owner);
    // Its window's making fits a borderless one inside a grid too.
    bool FitsInGrids;
};

const TEditKind Kinds[] = {
    {"masked edit", [](TComponent* O) -> TCustomEdit* { return new TdaDBEdit(O); }, false},
    {"incremental search edit", [](TComponent* O) -> TCustomEdit* { return new TdaIncrementalSearch(O); },
     true},
    {"lookup combo", [](TComponent* O) -> TCustomEdit* { return new TdaDBLookupCombo(O); }, false},
    {"date-time picker", [](TComponent* O) -> TCustomEdit* { return new TdaDBDateTimePicker(O); }, false},
};

// When the 20-point font comes: before the bounds (then only the window's making can fit it),
// after them and before the window is made, or while the edit is shown.
enum class TFontWhen { BeforeBounds, AfterBounds, WhileShown };

struct TEditHeightCase {
    const char* Name;
    bool Border;
    bool Frame; // enabled, with an adjustment of 3 (the frame takes the border away)
    bool InGrid;
    TFontWhen When;
};

const TEditHeightCase Cases[] = {
    {"bordered, font set before it is shown", true, false, false, TFontWhen::AfterBounds},
    {"bordered, font changed while shown", true, false, false, TFontWhen::WhileShown},
    {"borderless, height given after the font", false, false, false, TFontWhen::BeforeBounds},
    {"borderless, font changed while shown", false, false, false, TFontWhen::WhileShown},
    {"framed, height given after the font", false, true, false, TFontWhen::BeforeBounds},
    {"framed, font changed while shown", false, true, false, TFontWhen::WhileShown},
    {"borderless in a grid, height given after the font", false, false, true, TFontWhen::BeforeBounds},
    {"borderless in a grid, font changed while shown", false, false, true, TFontWhen::WhileShown},
    {"bordered in a grid, font changed while shown", true, false, true, TFontWhen::WhileShown},
};

int TextHeightOf(TFont* Font) {
    auto B = NewCanvasBitmap(1, 1);
    B->Canvas()->Font()->Assign(Font);
    return B->Canvas()->TextHeight(u"Wg");
}

} // namespace

TEST(EditHeight, EachEditFitsItsFontByItsBorderFrameAndPlace) {
    TEditLocale Locale;
    for (const TEditKind& K : Kinds)
        for (const TEditHeightCase& C : Cases) {
            SCOPED_TRACE(std::string(K.Name) + ", " + C.Name);
            TForm Form(nullptr);
            Form.SetBounds(0, 0, 400, 300);
            // A plain panel, against which the edit's border or frame shows, and a grid.
            auto* Panel = new TPanel(&Form);
            Panel->SetParent(&Form);
            Panel->SetBevelOuter(bvNone);
            Panel->SetBounds(0, 0, 400, 140);
            auto* Grid = new TStringGrid(&Form);
            Grid->SetParent(&Form);
            Grid->SetBounds(0, 150, 400, 140);
            TCustomEdit* Edit = K.Make(&Form);
            ASSERT_TRUE(Edit->AutoSize());
            Edit->SetParent(C.InGrid ? static_cast<TWinControl*>(Grid) : Panel);
            if (!C.Border) Edit->SetBorderStyle(Controls::bsNone);
            if (C.Frame) {
                TdaEditFrame* Frame = TdaEditFrame::Get(Edit);
                ASSERT_NE(Frame, nullptr);
                Frame->SetAutoSizeHeightAdjust(3);
                Frame->SetEnabled(true);
                ASSERT_EQ(Edit->BorderStyle(), Controls::bsNone);
            }
            if (C.When == TFontWhen::BeforeBounds) Edit->Font()->SetSize(20);
            Edit->SetBounds(10, 10, 150, 21); // the height a form gives it
            if (C.When == TFontWhen::AfterBounds) Edit->Font()->SetSize(20);
            Form.Show();
            ProcessMessages();
            if (C.When == TFontWhen::WhileShown) {
                Edit->Font()->SetSize(20);
                ProcessMessages();
            }
            const int Fit = TextHeightOf(Edit->Font()) + (C.Border ? 8 : 6) + (C.Frame ? 3 : 0);
            const int Expected = C.InGrid && !C.Border && !K.FitsInGrids ? 21 : Fit;
            EXPECT_EQ(Edit->Height(), Expected);
            // Where a border or frame is drawn, its last row is the edit's last.
            if (!C.InGrid) {
                EXPECT_EQ(DrawnBottom(Edit), Edit->Top() + Edit->Height() - 1);
            }
        }
}

TEST(EditHeight, ABorderlessEditWithATwentyPointFontIsThirtyNinePixelsHigh) {
    TForm Form(nullptr);
    auto* Edit = new TdaDBEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBorderStyle(Controls::bsNone);
    Edit->Font()->SetSize(20);
    EXPECT_EQ(Edit->Height(), 39);
}

TEST(EditHeight, AHeightSetInCodeGivesWayWhenTheWindowIsMade) {
    TEditLocale Locale;
    for (const TEditKind& K : Kinds)
        for (const bool Ctl3D : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (Ctl3D ? ", 3-D" : ", flat"));
            TForm Form(nullptr);
            Form.SetBounds(0, 0, 400, 300);
            TCustomEdit* Edit = K.Make(&Form);
            Edit->SetParent(&Form);
            Edit->SetCtl3D(Ctl3D);
            Edit->SetBounds(10, 10, 150, 5);
            ASSERT_FALSE(Edit->HandleAllocated());
            Form.Show();
            ProcessMessages();
            EXPECT_EQ(Edit->Height(), TextHeightOf(Edit->Font()) + (Ctl3D ? 8 : 6));
        }
}
