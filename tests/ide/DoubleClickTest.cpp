// A double click is the left button's: on every control that takes double clicks, a right or
// middle button pressed twice in quick succession makes two presses of that button and no double
// click (the controls of Morvane's forms).

#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "dataaware/inspector/daInspector.h"
#include "editor/CodeEdit.h"
#include "tree/LeanStringTree.h"

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TreeView.h"

#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each case pairs the label used in the failure trace with a factory that builds the control and
// writes the click point into its second argument.
struct TDoubleClickCase {
    const char* Name;
    // Makes the control on the form and tells where it is double-clicked.
    std::function<TWinControl*(TForm&, TPoint&)> Make;
};

// Makes a control owned and parented by the form at 10,10 with the given size, so it is destroyed
// along with the form at the end of each iteration.
template <class T> T* Placed(TForm& F, int Width, int Height) {
    auto* C = new T(&F);
    C->SetParent(&F);
    C->SetBounds(10, 10, Width, Height);
    return C;
}

const TDoubleClickCase Cases[] = {
    {"list box",
     [](TForm& F, TPoint& At) {
         auto* L = Placed<TListBox>(F, 150, 80);
         L->Items()->Add(u"first");
         L->Items()->Add(u"second");
         At = {20, 5};
         return L;
     }},
    {"edit",
     [](TForm& F, TPoint& At) {
         auto* E = Placed<TEdit>(F, 150, 22);
         E->SetText(u"some text");
         At = {10, 8};
         return E;
     }},
    {"memo",
     [](TForm& F, TPoint& At) {
         auto* M = Placed<TMemo>(F, 150, 80);
         M->Lines()->Add(u"some text");
         At = {10, 8};
         return M;
     }},
    {"tab row",
     [](TForm& F, TPoint& At) {
         // The click goes to the second tab, 5 pixels inside its rectangle.
         auto* P = Placed<TPageControl>(F, 200, 80);
         for (const char16_t* Caption : {u"one", u"two"}) {
             auto* S = new TTabSheet(&F);
             S->SetPageControl(P);
             S->SetCaption(Caption);
         }
         const TRect R = P->TabRect(1);
         At = {R.Left + 5, R.Top + 5};
         return P;
     }},
    {"tree view",
     [](TForm& F, TPoint& At) {
         auto* T = Placed<TTreeView>(F, 150, 80);
         T->InsertItem(TVI_ROOT, TVI_LAST, u"first", 1);
         T->InsertItem(TVI_ROOT, TVI_LAST, u"second", 2);
         At = {30, 5};
         return T;
     }},
    {"string tree",
     [](TForm& F, TPoint& At) {
         auto* T = Placed<TLeanStringTree>(F, 150, 80);
         T->SetRootNodeCount(3);
         At = {30, 5};
         return T;
     }},
    {"grid",
     [](TForm& F, TPoint& At) {
         auto* G = Placed<TStringGrid>(F, 200, 100);
         // Past the fixed first column and row, so the click lands in the first ordinary cell:
         // with a 64-pixel column and a 24-pixel row, At is {74, 29}.
         At = {G->ColWidths(0) + 10, G->RowHeights(0) + 5};
         return G;
     }},
    {"data grid",
     [](TForm& F, TPoint& At) {
         auto* G = Placed<TdaDBGrid>(F, 200, 100);
         At = {60, 40};
         return G;
     }},
    {"editor",
     [](TForm& F, TPoint& At) {
         auto* E = Placed<TCodeEdit>(F, 200, 100);
         E->Lines()->Add(u"void setup() {}");
         // Past the gutter, so the click falls on the text and not on the line numbers.
         At = {E->GutterWidth() + 10, 5};
         return E;
     }},
    {"inspector",
     [](TForm& F, TPoint& At) {
         auto* I = Placed<TdaDataInspector>(F, 200, 100);
         I->Items()->Add()->SetCaption(u"CPU");
         I->Items()->Add()->SetCaption(u"Baud rate");
         I->HandleNeeded();
         I->ApplySettings();
         const TRect R = I->CellRect(0, 1);
         At = {R.Left + 20, R.Top + 3};
         return I;
     }},
    {"lookup combo",
     [](TForm& F, TPoint& At) {
         // These last three controls hold no content, so a point 10 pixels in from their corner is
         // enough.
         At = {10, 10};
         return Placed<TdaDBLookupCombo>(F, 150, 22);
     }},
    {"picker",
     [](TForm& F, TPoint& At) {
         At = {10, 10};
         return Placed<TdaDBDateTimePicker>(F, 150, 22);
     }},
    {"spin edit",
     [](TForm& F, TPoint& At) {
         At = {10, 10};
         return Placed<TdaDBSpinEdit>(F, 150, 22);
     }},
};

} // namespace

// Every case is tried with all three buttons, so 13 cases give 39 runs.
TEST(DoubleClicks, AreTheLeftButtonsAndAnotherButtonsSecondPressIsAPress) {
    for (const TDoubleClickCase& C : Cases)
        for (const TMouseButton Button : {mbLeft, mbRight, mbMiddle}) {
            SCOPED_TRACE(std::string(C.Name) + (Button == mbLeft    ? ", left"
                                                : Button == mbRight ? ", right"
                                                                    : ", middle"));
            // A fresh form for each run keeps the handlers and state of one run from reaching the
            // next.
            TForm Form(nullptr);
            Form.SetBounds(0, 0, 300, 200);
            TPoint At;
            TWinControl* Control = C.Make(Form, At);
            Form.Show();
            // Lets the shown form handle its pending messages before the style is checked and the
            // clicks are sent.
            ProcessMessages();
            // A control without this style could not show the left button's double click, so the
            // case would prove nothing.
            ASSERT_TRUE(Control->ControlStyle().Contains(csDoubleClicks));
            int DoubleClicks = 0, Presses = 0;
            Control->OnDblClick = [&](TObject*) { ++DoubleClicks; };
            // The control's own mouse-down handler is kept and still called, so counting presses
            // leaves its behaviour unchanged; only presses of the button under test are counted.
            const TMouseEvent Before = Control->OnMouseDown;
            Control->OnMouseDown = [&](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
                if (B == Button) ++Presses;
                if (Before) Before(S, B, Sh, X, Y);
            };

            SynthDoubleClick(Control, At, Button);
            // Delivers the synthesized messages before the counters are read.
            ProcessMessages();

            if (Button == mbLeft) {
                EXPECT_EQ(DoubleClicks, 1);
            } else {
                EXPECT_EQ(DoubleClicks, 0);
                EXPECT_EQ(Presses, 2);
            }
            // After either kind of clicking, no window may still hold the mouse capture.
            EXPECT_EQ(GetCapture(), HWND(0));
        }
}
