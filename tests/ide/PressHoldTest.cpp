// A press's hold on the mouse ends with the press: after a question that a control's press or
// double-click handler asks, the next click elsewhere arrives, whatever the control (the controls
// of Morvane's forms, each with a handler that asks).

#include "dataaware/dialogs/daDialogs.h"
#include "dataaware/dialogs/daLookupDlg.h"
#include "dataaware/dialogs/daRecordView.h"
#include "dataaware/edits/daDBCombo.h"
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDBNavigator.h"
#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/foundation/daComboButton.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daSpeedButton.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "dataaware/grids/daGridTitleMenu.h"
#include "dataaware/grids/daSelectColumns.h"
#include "dataaware/grids/daTreeView.h"
#include "dataaware/inspector/daInspector.h"
#include "dataaware/richtext/daRichRuler.h"
#include "dataaware/richtext/daRichText.h"
#include "editor/CodeEdit.h"
#include "editor/Editor.h"
#include "serial/Osciloscope.h"
#include "serial/SerComPort.h"
#include "settings/Settings.h"
#include "tree/LeanStringTree.h"
#include "tree/LeanTreeEditor.h"
#include "tree/LeanTreeHint.h"
#include "tree/Tree.h"

#include "platform/base/ScopeGuard.h"
#include "platform/data/DB.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/CheckLst.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Mask.h"
#include "platform/gui/PressEnd.h"
#include "platform/gui/Questions.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/ScrollBox.h"
#include "platform/gui/Spin.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TreeView.h"

#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

struct TPressCase {
    const char* Name;
    // Makes the control on the form and tells where it is pressed.
    std::function<TWinControl*(TForm&, TPoint&)> Make;
    // The press's handler that asks, when it is not OnMouseDown: the inspector's sizing press
    // runs none of its mouse events, only the focus's.
    bool AsksOnEnter = false;
};

const TPressCase PressCases[] = {
    {"list box",
     [](TForm& F, TPoint& At) {
         auto* L = new TListBox(&F);
         L->SetParent(&F);
         L->SetBounds(10, 10, 150, 80);
         L->Items()->Add(u"first");
         L->Items()->Add(u"second");
         At = {20, 5};
         return L;
     }},
    {"tab row",
     [](TForm& F, TPoint& At) {
         auto* P = new TPageControl(&F);
         P->SetParent(&F);
         P->SetBounds(10, 10, 200, 80);
         for (const char16_t* Caption : {u"one", u"two"}) {
             auto* S = new TTabSheet(&F);
             S->SetPageControl(P);
             S->SetCaption(Caption);
         }
         const TRect R = P->TabRect(1);
         At = {R.Left + 5, R.Top + 5};
         // As Morvane's tab row: a press that is not a double click waits to drag its tab.
         P->OnMouseDown = [P](TObject*, TMouseButton, TShiftState, int, int) { P->BeginDrag(false); };
         return P;
     }},
    {"tree",
     [](TForm& F, TPoint& At) {
         auto* T = new TLeanStringTree(&F);
         T->SetParent(&F);
         T->SetBounds(10, 10, 150, 80);
         T->SetRootNodeCount(3);
         At = {30, 5};
         return T;
     }},
    {"grid",
     [](TForm& F, TPoint& At) {
         auto* G = new TStringGrid(&F);
         G->SetParent(&F);
         G->SetBounds(10, 10, 200, 100);
         G->SetOptions(G->Options() + TGridOptions{goColSizing});
         At = {G->ColWidths(0) - 1, G->RowHeights(0) / 2};
         return G;
     }},
    {"editor",
     [](TForm& F, TPoint& At) {
         auto* E = new TCodeEdit(&F);
         E->SetParent(&F);
         E->SetBounds(10, 10, 200, 100);
         E->Lines()->Add(u"void setup() {}");
         At = {E->GutterWidth() + 10, 5};
         return E;
     }},
    {"inspector",
     [](TForm& F, TPoint& At) {
         auto* I = new TdaDataInspector(&F);
         I->SetParent(&F);
         I->SetBounds(10, 10, 200, 100);
         I->Items()->Add()->SetCaption(u"CPU");
         I->Items()->Add()->SetCaption(u"Baud rate");
         I->HandleNeeded();
         I->ApplySettings();
         // On the border of the caption column, where a press sizes the column.
         At = {I->CellRect(0, 0).Right, I->CellRect(0, 0).Top + 3};
         return I;
     },
     true},
    {"lookup combo",
     [](TForm& F, TPoint& At) {
         auto* C = new TdaDBLookupCombo(&F);
         C->SetParent(&F);
         C->SetBounds(10, 10, 150, 22);
         At = {10, 10};
         return C;
     }},
    {"picker",
     [](TForm& F, TPoint& At) {
         auto* P = new TdaDBDateTimePicker(&F);
         P->SetParent(&F);
         P->SetBounds(10, 10, 150, 22);
         At = {10, 10};
         return P;
     }},
    {"spin edit",
     [](TForm& F, TPoint& At) {
         auto* S = new TdaDBSpinEdit(&F);
         S->SetParent(&F);
         S->SetBounds(10, 10, 150, 22);
         At = {10, 10};
         return S;
     }},
};

} // namespace

TEST(PressHold, TheNextClickElsewhereArrivesAfterAQuestionFromAPressOrDoubleClick) {
    for (const TPressCase& C : PressCases)
        for (const bool Double : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (Double ? ", double click" : ", press"));
            TForm Form(nullptr);
            Form.SetBounds(0, 0, 300, 260);
            TPoint At;
            TWinControl* Control = C.Make(Form, At);
            auto* Elsewhere = new TEdit(&Form);
            Elsewhere->SetParent(&Form);
            Elsewhere->SetBounds(10, 200, 150, 22);
            Elsewhere->SetText(u"elsewhere");
            int Arrived = 0;
            Elsewhere->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Arrived; };
            Form.Show();
            ProcessMessages();
            // The handler asks; the question's run takes the press's release.
            const auto Ask = [] { ApplicationMessageBox(u"Go on?", u"Question", MB_OKCANCEL); };
            const TMouseEvent Before = Control->OnMouseDown;
            if (Double)
                Control->OnDblClick = [&](TObject*) { Ask(); };
            else if (C.AsksOnEnter)
                Control->OnEnter = [&](TObject*) { Ask(); };
            else
                Control->OnMouseDown = [&](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
                    Ask();
                    if (Before) Before(S, B, Sh, X, Y);
                };
            Elsewhere->SetFocus();
            ProcessMessages();
            TQuestionScript Script;
            Script.SetHandler([](const TQuestion&, TAnswer& A) { A.Result = IDOK; });
            PressIntoQuestion(Control, At, Double);
            EXPECT_FALSE(Script.Asked().empty());
            EXPECT_EQ(GetCapture(), HWND(0));

            SynthClick(Elsewhere, TPoint{20, 10});
            ProcessMessages();
            EXPECT_EQ(Arrived, 1);
            EXPECT_FALSE(Control->Dragging());
        }
}

namespace {

// A source over a table in memory of integer fields (the first, the records' number from 1) with
// Count records, on the first.
TDataSource* IdSource(TForm& F, std::initializer_list<const char16_t*> Fields, int Count) {
    auto* DS = new TMemDataSet(&F);
    for (const char16_t* Name : Fields)
        DS->FieldDefs().Add(Name, ftInteger);
    DS->Open();
    for (int Id = 1; Id <= Count; ++Id) {
        DS->Append();
        DS->Fields()[0]->SetAsInteger(Id);
        DS->Post();
    }
    DS->First();
    auto* Source = new TDataSource(&F);
    Source->SetDataSet(DS);
    return Source;
}

// The Next button of a navigator over twenty records, on the first.
TControl* MakeNavigatorButton(TForm& F, TPoint& At) {
    TDataSource* Source = IdSource(F, {u"ID"}, 20);
    auto* Nav = new TdaDBNavigator(&F);
    Nav->SetParent(&F);
    Nav->SetBounds(10, 10, 1, 25);
    Nav->SetDataSource(Source);
    F.Show(); // the first painting makes the buttons
    ProcessMessages();
    for (int I = 0; I < Nav->Buttons()->Count(); ++I)
        if (TdaNavButton* B = Nav->Buttons()->Buttons(I); B->Style() == nbsNext) {
            At = {B->Width() / 2, B->Height() / 2};
            return B;
        }
    return nullptr;
}

// Whether a navigator button repeats its move.
int NavigatorRepeats(TControl* C) {
    return static_cast<TdaNavButton*>(C)->RepeatTimer() ? 1 : 0;
}

// The up half of a spin edit's button.
TControl* MakeSpinEditHalf(TForm& F, TPoint& At) {
    auto* S = new TdaDBSpinEdit(&F);
    S->SetParent(&F);
    S->SetBounds(10, 10, 160, 22);
    S->Loaded();
    TdaTimerSpeedButton* Up = S->Button()->UpButton();
    At = {Up->Width() / 2, Up->Height() / 2};
    return Up;
}

// A control whose press shows or does something only while the pointer is over it.
struct TDragOffCase {
    const char* Name;
    // Makes the control on the form and tells where it is pressed (in the control's coordinates).
    std::function<TControl*(TForm&, TPoint& At)> Make;
    // What the control shows or does now: pushed look, hot look or a running repeat.
    std::function<int(TControl*)> Shows;
};

const TDragOffCase DragOffCases[] = {
    {"DataSpeedButton",
     [](TForm& F, TPoint& At) -> TControl* {
         auto* B = new TdaSpeedButton(&F);
         B->SetParent(&F);
         B->SetBounds(10, 10, 60, 30);
         B->SetNumGlyphs(4);
         B->SetImageIndex(0);
         At = {5, 5};
         return B;
     },
     // Its picture: up, pressed or hot.
     [](TControl* C) { return static_cast<TdaSpeedButton*>(C)->ShownImageIndex(); }},
    {"NavigatorButton", MakeNavigatorButton,
     // Its repeat: a held button moves on by itself.
     NavigatorRepeats},
    {"SpinEditHalf", MakeSpinEditHalf,
     // Its hot look.
     [](TControl* C) { return static_cast<TdaTimerSpeedButton*>(C)->MouseInControl ? 1 : 0; }},
};

class DraggedOff : public ::testing::TestWithParam<TDragOffCase> {};

} // namespace

// A press dragged off its control and back, the button held: off it the control shows and does
// what it does with the pointer elsewhere (no pushed or hot look, no repeat), back on it the
// press shows again; real mouse events, the pressed control holding the mouse throughout.
TEST_P(DraggedOff, WhatAPressShowsFollowsThePointer) {
    const TDragOffCase& C = GetParam();
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 400, 200);
    TPoint At;
    TControl* Control = C.Make(Form, At);
    ASSERT_NE(Control, nullptr);
    Form.Show();
    ProcessMessages();
    const TPoint On = Form.ScreenToClient(Control->ClientToScreen(At)), Off{300, 150};
    TScopeExit Up([&] { SynthSystemMouse(&Form, smUp, Off); });
    SynthSystemMouse(&Form, smMove, Off);
    const int Elsewhere = C.Shows(Control);
    SynthSystemMouse(&Form, smMove, On);
    SynthSystemMouse(&Form, smDown, On);
    ProcessMessages();
    const int Held = C.Shows(Control);
    ASSERT_NE(Held, Elsewhere);
    SynthSystemMouse(&Form, smMove, Off);
    ProcessMessages();
    EXPECT_EQ(C.Shows(Control), Elsewhere) << "dragged off";
    SynthSystemMouse(&Form, smMove, On);
    ProcessMessages();
    EXPECT_EQ(C.Shows(Control), Held) << "back";
    SynthSystemMouse(&Form, smMove, Off);
    ProcessMessages();
    EXPECT_EQ(C.Shows(Control), Elsewhere) << "off again";
}

INSTANTIATE_TEST_SUITE_P(Controls, DraggedOff, ::testing::ValuesIn(DragOffCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

namespace {

// The handler that asks the question.
enum class TAsker {
    Press,       // OnMouseDown of a single press
    DoubleClick, // OnDblClick
    DoublePress, // OnMouseDown of the double click's press, for a control with no double-click event
    Enter,       // OnEnter: the inspector's sizing press runs none of its mouse events
};

// A control whose press keeps a state of its own, pressed where that state begins.
struct TOwnPressCase {
    const char* Name;
    TAsker Asks;
    // Makes the control on the form; At is where it is pressed, To where the pointer moves then,
    // both in the control's own coordinates.
    std::function<TControl*(TForm&, TPoint& At, TPoint& To)> Make;
    // What the move would change if the press still went on: it is read before and after.
    std::function<int(TControl*)> Follows;
    // For a button: whether it still shows pushed or repeats, which a move off it no longer reaches.
    std::function<bool(TControl*)> Pushed = nullptr;
};

// TButton keeps its pushed look to itself.
struct TProbeButton : TButton {
    using TButton::TButton;
    using TButtonControl::Pushed;
};

TControl* MakeRich(TForm& F, TPoint& At, TPoint& To) {
    auto* R = new TRichEdit(&F);
    R->SetParent(&F);
    R->SetBounds(10, 10, 250, 80);
    R->SetText(u"Blink the LED every second");
    At = {5, 5};
    To = {200, 10};
    return R;
}

int RichSelection(TControl* C) {
    return static_cast<TRichEdit*>(C)->SelLength();
}

// A button of class T; To lies off it.
template <class T> TControl* MakeButton(TForm& F, TPoint& At, TPoint& To) {
    auto* B = new T(&F);
    B->SetParent(&F);
    B->SetBounds(10, 10, 80, 30);
    At = {5, 5};
    To = {150, 10}; // off the button: a press still tracked shows it up again
    return B;
}

int SpeedButtonState(TControl* C) {
    return int(static_cast<TSpeedButton*>(C)->State());
}

bool SpeedButtonPushed(TControl* C) {
    return static_cast<TSpeedButton*>(C)->State() == bsDown;
}

// The record a navigator button's data set is on.
int NavigatorRecord(TControl* C) {
    return static_cast<TdaDBNavigator*>(C->Parent())->DataSource()->DataSet()->RecNo();
}

// Whether a spin edit's half repeats its step.
int SpinHalfRepeats(TControl* C) {
    TTimer* T = static_cast<TdaTimerSpeedButton*>(C)->RepeatTimer();
    return T && T->Enabled() ? 1 : 0;
}

const TOwnPressCase OwnPressCases[] = {
    {"RichEditPress", TAsker::Press, MakeRich, RichSelection},
    {"RichEditDoubleClick", TAsker::DoubleClick, MakeRich, RichSelection},
    {"SpeedButtonPress", TAsker::Press, MakeButton<TSpeedButton>, SpeedButtonState, SpeedButtonPushed},
    {"SpeedButtonDoubleClick", TAsker::DoublePress, MakeButton<TSpeedButton>, SpeedButtonState,
     SpeedButtonPushed},
    {"ComboButtonPress", TAsker::Press, MakeButton<TdaComboButton>,
     [](TControl* C) { return int(static_cast<TdaComboButton*>(C)->State()); },
     [](TControl* C) { return static_cast<TdaComboButton*>(C)->State() == bsDown; }},
    {"ButtonPress", TAsker::Press, MakeButton<TProbeButton>,
     [](TControl* C) { return int(static_cast<TProbeButton*>(C)->Pushed()); },
     [](TControl* C) { return static_cast<TProbeButton*>(C)->Pushed(); }},
    {"TrackBarThumbPress", TAsker::Press,
     [](TForm& F, TPoint& At, TPoint& To) -> TControl* {
         auto* T = new TTrackBar(&F);
         T->SetParent(&F);
         T->SetBounds(10, 10, 200, 40);
         T->SetMax(10);
         const TRect R = T->ThumbRect();
         At = {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
         To = {At.X + 100, At.Y};
         return T;
     },
     [](TControl* C) { return static_cast<TTrackBar*>(C)->Position(); }},
    {"GridColumnSizingPress", TAsker::Press,
     [](TForm& F, TPoint& At, TPoint& To) -> TControl* {
         auto* G = new TStringGrid(&F);
         G->SetParent(&F);
         G->SetBounds(10, 10, 200, 100);
         G->SetOptions(G->Options() + TGridOptions{goColSizing});
         At = {G->ColWidths(0) - 1, G->RowHeights(0) / 2};
         To = {At.X + 40, At.Y};
         return G;
     },
     [](TControl* C) { return static_cast<TStringGrid*>(C)->ColWidths(0); }},
    {"InspectorColumnSizingPress", TAsker::Enter,
     [](TForm& F, TPoint& At, TPoint& To) -> TControl* {
         auto* I = new TdaDataInspector(&F);
         I->SetParent(&F);
         I->SetBounds(10, 10, 200, 100);
         I->Items()->Add()->SetCaption(u"CPU");
         I->HandleNeeded();
         I->ApplySettings();
         At = {I->CellRect(0, 0).Right, I->CellRect(0, 0).Top + 3};
         To = {At.X + 40, At.Y};
         return I;
     },
     [](TControl* C) { return static_cast<TdaDataInspector*>(C)->ColWidths(0); }},
    {"RulerMarkerPress", TAsker::Press,
     [](TForm& F, TPoint& At, TPoint& To) -> TControl* {
         auto* M = new TdaTrackIcon(&F);
         M->SetParent(&F);
         M->SetBounds(20, 10, 10, 10);
         At = {5, 5};
         To = {8, 5}; // on the marker: a move off it reaches it only under a capture
         return M;
     },
     [](TControl* C) { return C->Left(); }},
    {"NavigatorButtonPress", TAsker::Press,
     [](TForm& F, TPoint& At, TPoint& To) {
         TControl* B = MakeNavigatorButton(F, At);
         To = {At.X, At.Y + 60}; // off the button
         return B;
     },
     NavigatorRecord, [](TControl* C) { return NavigatorRepeats(C) != 0; }},
    {"SpinEditHalfPress", TAsker::Press,
     [](TForm& F, TPoint& At, TPoint& To) {
         TControl* Up = MakeSpinEditHalf(F, At);
         To = {At.X, At.Y + 60};
         return Up;
     },
     [](TControl* C) { return int(static_cast<TdaTimerSpeedButton*>(C)->State()); },
     [](TControl* C) { return SpinHalfRepeats(C) != 0; }},
};

class PressEnded : public ::testing::TestWithParam<TOwnPressCase> {};

} // namespace

// A question that a press or a double click asks ends every state the press began, the control's
// own too: afterwards a move with no button down selects, sizes, drags and pushes nothing, and
// the press clicks nothing.
TEST_P(PressEnded, ByAQuestionEndsTheControlsOwnPressState) {
    const TOwnPressCase& C = GetParam();
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 300, 200);
    TPoint At, To;
    TControl* Control = C.Make(Form, At, To);
    auto* Elsewhere = new TEdit(&Form); // holds the focus before the press
    Elsewhere->SetParent(&Form);
    Elsewhere->SetBounds(10, 160, 150, 22);
    int Clicks = 0;
    Control->OnClick = [&](TObject*) { ++Clicks; };
    Form.Show();
    ProcessMessages();
    Elsewhere->SetFocus();
    ProcessMessages();
    const auto Ask = [] { ApplicationMessageBox(u"Go on?", u"Question", MB_OKCANCEL); };
    switch (C.Asks) {
    case TAsker::Press:
        Control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { Ask(); };
        break;
    case TAsker::DoubleClick:
        Control->OnDblClick = [&](TObject*) { Ask(); };
        break;
    case TAsker::DoublePress:
        Control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState Shift, int, int) {
            if (Shift.Contains(ssDouble)) Ask();
        };
        break;
    case TAsker::Enter:
        static_cast<TWinControl*>(Control)->OnEnter = [&](TObject*) { Ask(); };
        break;
    }
    const bool Double = C.Asks == TAsker::DoubleClick || C.Asks == TAsker::DoublePress;
    TQuestionScript Script;
    Script.SetHandler([](const TQuestion&, TAnswer& A) { A.Result = IDOK; });
    // A control without a window of its own is pressed through its parent's.
    auto* Window = dynamic_cast<TWinControl*>(Control);
    const TPoint Offset = Window ? TPoint{0, 0} : TPoint{Control->Left(), Control->Top()};
    if (!Window) Window = Control->Parent();
    PressIntoQuestion(Window, {At.X + Offset.X, At.Y + Offset.Y}, Double);
    ASSERT_FALSE(Script.Asked().empty());
    const int Clicked = Clicks;
    const int Before = C.Follows(Control);

    SynthMouse(Window, smMove, {To.X + Offset.X, To.Y + Offset.Y}); // no button down
    ProcessMessages();
    EXPECT_EQ(C.Follows(Control), Before);
    if (C.Pushed) {
        EXPECT_FALSE(C.Pushed(Control));
    }
    EXPECT_FALSE(Control->ControlState().Contains(csLButtonDown));
    // The double click's first click is a click; the press the question took clicks nothing.
    EXPECT_EQ(Clicks, Double ? Clicked : 0);
    Form.Hide();
}

INSTANTIATE_TEST_SUITE_P(Forms, PressEnded, ::testing::ValuesIn(OwnPressCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

namespace {

// Where a control is pressed: its own window, or its parent's for one without a window (Offset:
// the control's place in that window).
TWinControl* WindowOf(TControl* C, TPoint& Offset) {
    if (auto* W = dynamic_cast<TWinControl*>(C)) {
        Offset = {0, 0};
        return W;
    }
    Offset = {C->Left(), C->Top()};
    return C->Parent();
}

TPoint operator+(const TPoint& A, const TPoint& B) {
    return {A.X + B.X, A.Y + B.Y};
}

// A road of a press's own state: a control of Class pressed at At, where its press arms the
// state, the question asked from the handler that the press runs there; a move and the next
// click fall at Next. Points are in the control's client coordinates (negative Y: the tree's
// header, on its frame).
struct TPressRoad {
    const char* Name;
    TClass Class;
    std::function<TControl*(TForm&, TPoint& At, TPoint& Next)> Make;
    // Installs Question in the handler the press runs (null: OnMouseDown).
    std::function<void(TControl*, std::function<void()> Question)> Ask = nullptr;
    // Whether the control still shows the press (a pushed look, box or column, a pending track).
    std::function<bool(TControl*)> Pressed = nullptr;
    // What the move and the next click leave, read against what they leave on a fresh control.
    std::function<int(TControl*)> After = nullptr;
    TShiftState Shift = {};
    // Whether the press arms a state of its own (false: a class made another way, whose press
    // keeps none, is pressed here all the same).
    bool KeepsState = true;
};

// A point of C's client area where Hits answers true, searched row by row; the middle if none.
TPoint FindPoint(TControl* C, const std::function<bool(int X, int Y)>& Hits) {
    for (int Y = 1; Y < C->Height(); Y += 2)
        for (int X = 1; X < C->Width(); X += 2)
            if (Hits(X, Y)) return {X, Y};
    ADD_FAILURE() << "no point of the road's state";
    return {C->Width() / 2, C->Height() / 2};
}

// A data grid over a table of three integer fields and five records.
TdaDBGrid* MakeDataGrid(TForm& F) {
    TDataSource* Source = IdSource(F, {u"ID", u"Pins", u"Baud"}, 5);
    auto* G = new TdaDBGrid(&F);
    G->SetParent(&F);
    G->SetBounds(10, 10, 360, 150);
    G->SetDataSource(Source);
    return G;
}

// A data grid whose titles are buttons, each click counted in its tag; At and Next are the middle
// of a title. ColumnsMove: the press on a title also arms a column drag.
TdaDBGrid* MakeTitleButtonGrid(TForm& F, TPoint& At, TPoint& Next, bool ColumnsMove) {
    TdaDBGrid* G = MakeDataGrid(F);
    G->SetTitleButtons(true);
    if (!ColumnsMove) G->SetOptions(G->Options() - TdaDBGridOptions{dgColumnResize});
    F.Show();
    ProcessMessages();
    const TRect R = G->CellRect(2, 0);
    At = Next = {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    G->OnTitleButtonClick = [G](TObject*, const String&) { G->SetTag(G->Tag() + 1); };
    return G;
}

// A string tree of three checkable nodes under a header of three 60-pixel columns.
TLeanStringTree* MakeTree(TForm& F) {
    auto* T = new TLeanStringTree(&F);
    T->SetParent(&F);
    T->SetBounds(10, 10, 300, 150);
    TLTHeader* H = T->Header();
    for (int I = 0; I < 3; ++I)
        H->Columns()->Add()->SetWidth(60);
    H->SetOptions(H->Options() + TLTHeaderOptions{hoVisible, hoColumnResize, hoHeightResize});
    auto* O = T->TreeOptions();
    O->SetMiscOptions(O->MiscOptions() + TLTMiscOptions{toCheckSupport});
    O->SetSelectionOptions(O->SelectionOptions() + TLTSelectionOptions{toMultiSelect});
    T->OnInitNode = [](TBaseLeanTree*, PLeanNode, PLeanNode Node, TLeanNodeInitStates&) {
        Node->CheckType = ctCheckBox;
    };
    T->SetRootNodeCount(3);
    T->HandleNeeded();
    return T;
}

TLeanStringTree* Tree(TControl* C) {
    return static_cast<TLeanStringTree*>(C);
}

PLeanNode NodeAt(TControl* C, int Index) {
    PLeanNode N = Tree(C)->GetFirst();
    while (Index-- > 0)
        N = Tree(C)->GetNext(N);
    return N;
}

// The middle of a node's check box and of its label.
TPoint BoxOf(TControl* C, int Index) {
    const TRect R = Tree(C)->GetDisplayRect(NodeAt(C, Index), 0, false);
    return {static_cast<int>(Tree(C)->Indent()) + Tree(C)->Margin() + 3, (R.Top + R.Bottom) / 2};
}
TPoint LabelOf(TControl* C, int Index) {
    const TRect R = Tree(C)->GetDisplayRect(NodeAt(C, Index), 0, true);
    return {R.Left + 3, (R.Top + R.Bottom) / 2};
}

bool IsPressedCheck(TCheckState S) {
    return S == csUncheckedPressed || S == csCheckedPressed || S == csMixedPressed;
}

// The tree's header clicks on a column, counted in its tag.
void CountHeaderClicks(TLeanStringTree* T) {
    T->OnHeaderClick = [T](TLTHeader*, const TLTHeaderHitInfo& Hit) {
        if (Hit.HitPosition.Contains(hhiOnColumn)) T->SetTag(T->Tag() + 1);
    };
}

// A control of Class alone on the form, pressed in its middle.
TControl* MakeAlone(TClass Class, TForm& F, TPoint& At, TPoint& Next) {
    auto* C = static_cast<TControl*>(Class->Create(&F));
    C->SetParent(&F);
    C->SetBounds(20, 20, 160, 60);
    F.Show();
    ProcessMessages();
    At = Next = {C->Width() / 2, C->Height() / 2};
    return C;
}

// The road of a class whose press arms its state wherever it falls: alone, pressed in its middle.
TPressRoad Alone(const char* Name, TClass Class, std::function<bool(TControl*)> Pressed = nullptr) {
    return {Name, Class,
            [Class](TForm& F, TPoint& At, TPoint& Next) { return MakeAlone(Class, F, At, Next); }, nullptr,
            std::move(Pressed)};
}

// A control of class T, filled by Fill, pressed at the point Where gives.
template <class T>
std::function<TControl*(TForm&, TPoint&, TPoint&)> Filled(std::function<void(T*)> Fill,
                                                          std::function<TPoint(T*)> Where) {
    return [Fill, Where](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
        auto* C = new T(&F);
        C->SetParent(&F);
        C->SetBounds(20, 20, 200, 120);
        Fill(C);
        F.Show();
        ProcessMessages();
        At = Next = Where(C);
        return C;
    };
}

// A list of three lines, pressed on the second.
template <class T> TPressRoad ListRoad(const char* Name) {
    return {
        Name,
        T::StaticClass(),
        Filled<T>(
            [](T* L) { L->Items()->Add(u"first"), L->Items()->Add(u"second"), L->Items()->Add(u"third"); },
            [](T* L) {
                const TRect R = L->ItemRect(1);
                return TPoint{R.Left + 30, (R.Top + R.Bottom) / 2};
            }),
        nullptr,
        nullptr,
        [](TControl* C) { return static_cast<T*>(C)->ItemIndex(); }};
}

// A grid of five by five cells, pressed on a cell among the others.
template <class T> TPressRoad GridRoad(const char* Name) {
    return {Name,
            T::StaticClass(),
            Filled<T>(
                [](T* G) {
                    G->SetOptions(G->Options() + TGridOptions{goRangeSelect, goColSizing});
                },
                [](T* G) {
                    const TRect R = G->CellRect(1, 2);
                    return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
                }),
            nullptr,
            nullptr,
            [](TControl* C) { return static_cast<T*>(C)->Col() * 10 + static_cast<T*>(C)->Row(); }};
}

bool SpeedButtonDown(TControl* C) {
    return static_cast<TSpeedButton*>(C)->State() == bsDown;
}

// The roads, built on first use (after every library registered its classes: a class that only
// a .cpp file knows is found by its name).
const std::vector<TPressRoad>& PressRoads() {
    static const std::vector<TPressRoad> Roads = {
        // The buttons' pushed look.
        Alone("Pushed", TButtonControl::StaticClass()),
        Alone("Pushed", TButton::StaticClass()),
        Alone("Pushed", TBitBtn::StaticClass()),
        Alone("Pushed", TCustomCheckBox::StaticClass()),
        Alone("Pushed", TCheckBox::StaticClass()),
        Alone("Pushed", TRadioButton::StaticClass()),
        Alone("Pushed", FindClass(u"TGroupButton")), // a radio group's button
        Alone("Pushed", TdaDBCheckBox::StaticClass()),
        Alone("Pushed", TToolButton::StaticClass()),
        Alone("Tracked", TSpeedButton::StaticClass(), SpeedButtonDown),
        Alone("Tracked", TdaIButton::StaticClass(), SpeedButtonDown),
        Alone("Tracked", TdaComboButton::StaticClass()),
        Alone("Tracked", TdaSpinControlButton::StaticClass()),
        Alone("Tracked", TdaComboDlgButton::StaticClass()),
        Alone("Tracked", TdaDateComboButton::StaticClass()),
        // The selections that follow the pointer.
        Alone("Selecting", TCustomRichEdit::StaticClass()),
        Alone("Selecting", TRichEdit::StaticClass()),
        Alone("Selecting", TdaCustomRichEdit::StaticClass()),
        Alone("Selecting", TdaDBRichEdit::StaticClass()),
        Alone("Selecting", TCustomCodeEdit::StaticClass()),
        Alone("Selecting", TCodeEdit::StaticClass()),
        Alone("Selecting", TSpinEdit::StaticClass()),
        ListRoad<TCustomListBox>("Selecting"),
        ListRoad<TListBox>("Selecting"),
        ListRoad<TCheckListBox>("Selecting"),
        GridRoad<TDrawGrid>("Selecting"),
        GridRoad<TStringGrid>("Selecting"),
        {"Selecting", TdaDBLookupList::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             TdaDBGrid* Grid = MakeDataGrid(F); // its table is the list's
             Grid->SetVisible(false);
             auto* L = new TdaDBLookupList(&F);
             L->SetParent(&F);
             L->SetBounds(20, 20, 150, 100);
             L->SetLookupTable(Grid->DataSource()->DataSet());
             L->SetLookupField(u"ID");
             L->Selected()->Add(u"ID");
             F.Show();
             ProcessMessages();
             const TRect R = L->CellRect(0, 2);
             At = Next = {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
             return L;
         }},
        {"Selecting", TdaMonthCalendar::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             auto* M = new TdaMonthCalendar(&F);
             M->SetParent(&F);
             M->SetBounds(20, 20, 220, 170);
             M->SetOptions(M->Options() + TdaMonthOptions{mdoMultiSelect});
             F.Show();
             ProcessMessages();
             At = Next = FindPoint(M, [M](int X, int Y) { return M->HitTest(X, Y).Hit == dchDate; });
             return M;
         }},
        {"Rows", TListView::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             auto* V = new TListView(&F);
             V->SetParent(&F);
             V->SetBounds(20, 20, 200, 120);
             for (const char16_t* Caption : {u"first", u"second", u"third"})
                 V->Items()->Add()->SetCaption(Caption);
             F.Show();
             ProcessMessages();
             // Its rows are a list of their own inside it, pressed on the second row.
             TControl* Rows = V->Controls(0);
             At = Next = {20, Rows->Height() > 40 ? 25 : Rows->Height() / 2};
             return Rows;
         }},
        // The thumbs, markers and repeats.
        Alone("Thumb", TTrackBar::StaticClass()),
        Alone("Thumb", TScrollBar::StaticClass()),
        Alone("Marker", TdaTrackIcon::StaticClass()),
        {"Repeat", TdaNavButton::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) {
             TControl* B = MakeNavigatorButton(F, At);
             Next = At;
             return B;
         },
         nullptr, nullptr, NavigatorRecord},
        {"Repeat", TdaTimerSpeedButton::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) {
             TControl* Up = MakeSpinEditHalf(F, At);
             Next = At;
             return Up;
         },
         nullptr, [](TControl* C) { return SpinHalfRepeats(C) != 0; }},
        {"Sizing", TdaDataInspector::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             auto* I = new TdaDataInspector(&F);
             I->SetParent(&F);
             I->SetBounds(20, 20, 200, 100);
             I->Items()->Add()->SetCaption(u"CPU");
             I->HandleNeeded();
             I->ApplySettings();
             F.Show();
             ProcessMessages();
             // On the border of the caption column; the next click on the caption.
             At = {I->CellRect(0, 0).Right, I->CellRect(0, 0).Top + 3};
             Next = {At.X - 20, At.Y};
             return I;
         },
         nullptr, nullptr, [](TControl* C) { return static_cast<TdaDataInspector*>(C)->ColWidths(0); }},
        {"Drag", TSplitter::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             auto* P = new TPanel(&F);
             P->SetParent(&F);
             P->SetAlign(alLeft);
             P->SetWidth(100);
             auto* S = new TSplitter(&F);
             S->SetParent(&F);
             S->SetLeft(120);
             S->SetAlign(alLeft);
             F.Show();
             ProcessMessages();
             At = Next = {S->Width() / 2, 40};
             return S;
         },
         nullptr, nullptr, [](TControl* C) { return static_cast<TSplitter*>(C)->Left(); }},
        // The tree view's press on the selected label, whose release edits it.
        {"LabelEdit", TTreeView::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             auto* T = new TTreeView(&F);
             T->SetParent(&F);
             T->SetBounds(20, 20, 200, 120);
             T->SetTreeStyleBits(TVS_EDITLABELS, true);
             const HTREEITEM One = T->InsertItem(TVI_ROOT, TVI_LAST, u"one", 0);
             const HTREEITEM Two = T->InsertItem(TVI_ROOT, TVI_LAST, u"two", 0);
             F.Show();
             ProcessMessages();
             T->SelectItem(One);
             TRect R;
             T->GetItemRect(One, R, true);
             At = {R.Left + 3, (R.Top + R.Bottom) / 2};
             T->GetItemRect(Two, R, true);
             Next = {R.Left + 3, (R.Top + R.Bottom) / 2};
             return T;
         },
         nullptr, [](TControl* C) { return static_cast<TTreeView*>(C)->EditingItem() != nullptr; }},
        // The string tree's own presses, its check box, toggle and header.
        Alone("Press", TBaseLeanTree::StaticClass()),
        Alone("Press", TCustomLeanStringTree::StaticClass()),
        // Made by its own constructor: a picture that takes no press of its own.
        {"Press",
         tScope::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             auto* S =
                 new tScope(&F, &F, alNone, 20, 20, 180, 80, clBlack, 10, 1, 0, 100, 0, 100, 10, nullptr);
             F.Show();
             ProcessMessages();
             At = Next = {S->Width() / 2, S->Height() / 2};
             return S;
         },
         nullptr,
         nullptr,
         nullptr,
         {},
         false},
        {"Press",
         TLTEdit::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             auto* E = new TLTEdit();
             F.InsertComponent(E);
             E->SetParent(&F);
             E->SetBounds(20, 20, 160, 22);
             F.Show();
             ProcessMessages();
             At = Next = {20, 10};
             return E;
         },
         nullptr,
         nullptr,
         nullptr,
         {},
         false},
        {"Press",
         TdaPopupGrid::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             auto* G = new TdaPopupGrid(&F, new TdaDBLookupCombo(&F));
             G->SetParent(&F);
             G->SetBounds(20, 20, 160, 80);
             F.Show();
             ProcessMessages();
             At = Next = {80, 40};
             return G;
         },
         nullptr,
         nullptr,
         nullptr,
         {},
         false},
        Alone("Halves", TdaSpinButton::StaticClass()),
        {"FixedColumnSizing", TdaDBGrid::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             TdaDBGrid* G = MakeDataGrid(F);
             G->SetFixedCols(1);
             G->SetOptions(G->Options() + TdaDBGridOptions{dgColumnResize, dgFixedResizable});
             F.Show();
             ProcessMessages();
             At = {G->CellRect(1, 0).Right + 1, 5};
             Next = {At.X + 60, 60}; // a move, then a click among the records
             return G;
         },
         nullptr, nullptr, [](TControl* C) { return static_cast<TdaDBGrid*>(C)->ColWidths(1); }},
        {"TitleButton", TdaDBGrid::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             // The columns do not move: the press is the title's alone, with no column drag armed.
             return MakeTitleButtonGrid(F, At, Next, false);
         },
         nullptr, [](TControl* C) { return static_cast<TdaDBGrid*>(C)->TitleClickColumn() >= 0; },
         // The next click on the title clicks it once.
         [](TControl* C) { return static_cast<int>(C->Tag()); }},
        {"TitleDrag", TdaDBGrid::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             return MakeTitleButtonGrid(F, At, Next, true);
         },
         nullptr, [](TControl* C) { return static_cast<TdaDBGrid*>(C)->TitleClickColumn() >= 0; },
         [](TControl* C) { return static_cast<int>(C->Tag()); }},
        {"CheckBox", TLeanStringTree::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             TLeanStringTree* T = MakeTree(F);
             F.Show();
             ProcessMessages();
             At = BoxOf(T, 0);
             Next = BoxOf(T, 1);
             return T;
         },
         [](TControl* C, std::function<void()> Q) {
             Tree(C)->OnChecking = [Q](TBaseLeanTree*, PLeanNode, TCheckState&, bool&) { Q(); };
         },
         [](TControl* C) { return IsPressedCheck(NodeAt(C, 0)->CheckState); },
         // The next click on another box checks it.
         [](TControl* C) { return int(NodeAt(C, 1)->CheckState == csCheckedNormal); }},
        {"CtrlToggleWithADragArmed", TLeanStringTree::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             TLeanStringTree* T = MakeTree(F);
             T->SetDragMode(dmAutomatic);
             F.Show();
             ProcessMessages();
             At = Next = LabelOf(T, 1);
             return T;
         },
         nullptr, nullptr,
         // The next plain click selects its node, and its release toggles nothing.
         [](TControl* C) { return int(Tree(C)->NodeSelected(NodeAt(C, 1))); }, TShiftState{ssCtrl}},
        {"HeaderColumn", TLeanStringTree::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             TLeanStringTree* T = MakeTree(F);
             F.Show();
             ProcessMessages();
             At = Next = {30, -T->Header()->Height() / 2};
             CountHeaderClicks(T);
             return T;
         },
         [](TControl* C, std::function<void()> Q) {
             Tree(C)->OnHeaderMouseDown = [Q](TLTHeader*, TMouseButton, TShiftState, int, int) { Q(); };
         },
         [](TControl* C) { return Tree(C)->Header()->Columns()->DownIndex() != ColumnNone; },
         // The next click on the column clicks it once.
         [](TControl* C) { return static_cast<int>(C->Tag()); }},
        {"HeaderColumnWidthTrack", TLeanStringTree::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             TLeanStringTree* T = MakeTree(F);
             F.Show();
             ProcessMessages();
             At = {60, -T->Header()->Height() / 2};
             Next = {170, 60};
             return T;
         },
         [](TControl* C, std::function<void()> Q) {
             Tree(C)->OnBeforeColumnWidthTracking = [Q](TLTHeader*, TColumnIndex, TShiftState) { Q(); };
         },
         [](TControl* C) { return Tree(C)->Header()->MouseStateActive(); },
         [](TControl* C) { return Tree(C)->Header()->Columns()->Items(0)->Width(); }},
        {"HeaderHeightTrack", TLeanStringTree::StaticClass(),
         [](TForm& F, TPoint& At, TPoint& Next) -> TControl* {
             TLeanStringTree* T = MakeTree(F);
             F.Show();
             ProcessMessages();
             At = {100, -1};
             Next = {100, 30};
             return T;
         },
         [](TControl* C, std::function<void()> Q) {
             Tree(C)->OnBeforeHeaderHeightTracking = [Q](TLTHeader*, TShiftState) { Q(); };
         },
         [](TControl* C) { return Tree(C)->Header()->MouseStateActive(); },
         [](TControl* C) { return Tree(C)->Header()->Height(); }},
    };
    return Roads;
}

// Every control class made by name (after every library registers its classes), and those made
// only inside another control (a ruler's markers, a spin edit's halves, ...): the classes whose
// presses the table must cover.
std::vector<TClass> ControlClasses() {
    RegisterDataAwareFoundationClasses();
    RegisterDataAwareEditClasses();
    RegisterDataAwareGridClasses();
    RegisterDataAwareLookupClasses();
    RegisterDataAwareRichTextClasses();
    RegisterInspectorClasses();
    RegisterTreeClasses();
    RegisterEditorClasses();
    RegisterSerialClasses();
    RegisterSettingsClasses();
    RegisterDataAwareDialogClasses();
    std::vector<TClass> Classes;
    const auto Add = [&](TClass C) {
        if (C->InheritsFrom(TControl::StaticClass()) && !C->InheritsFrom(TCustomForm::StaticClass()) &&
            std::find(Classes.begin(), Classes.end(), C) == Classes.end())
            Classes.push_back(C);
    };
    for (TClass C : RegisteredClasses())
        Add(C);
    // Classes not made by name (found by their class records under src/); a control class that
    // only a .cpp file knows is pressed through the control that holds it (the list view's rows,
    // the tree view's edit box), and an abstract one through its descendants (the grid's).
    for (TClass C : {
             TBtnWinControl::StaticClass(),
             TCustomListView::StaticClass(),
             TCustomMaskEdit::StaticClass(),
             TCustomTreeView::StaticClass(),
             TDrawGrid::StaticClass(),
             TInplaceEdit::StaticClass(),
             TLTEdit::StaticClass(),
             TLeanTreeHintWindow::StaticClass(),
             TListView::StaticClass(),
             TMaskEdit::StaticClass(),
             TScrollBox::StaticClass(),
             TStringGrid::StaticClass(),
             TTreeView::StaticClass(),
             TdaComboDlgButton::StaticClass(),
             TdaCustomDBGrid::StaticClass(),
             TdaCustomMaskEdit::StaticClass(),
             TdaCustomTransparentPanel::StaticClass(),
             TdaCustomTreeView::StaticClass(),
             TdaDBCheckBox::StaticClass(),
             TdaDBCustomCombo::StaticClass(),
             TdaDBCustomComboBox::StaticClass(),
             TdaDBCustomDateTimePicker::StaticClass(),
             TdaDBCustomEdit::StaticClass(),
             TdaDBCustomLookupCombo::StaticClass(),
             TdaDBEditMemo::StaticClass(),
             TdaDBLookupComboDlg::StaticClass(),
             TdaDataInspectorEdit::StaticClass(),
             TdaDateBtnWinControl::StaticClass(),
             TdaDateComboButton::StaticClass(),
             TdaGridHintWindow::StaticClass(),
             TdaGridSearchEditor::StaticClass(),
             TdaIButton::StaticClass(),
             TdaInplaceEdit::StaticClass(),
             TdaInspectorComboBox::StaticClass(),
             TdaInspectorHintWindow::StaticClass(),
             TdaLabel::StaticClass(),
             TdaPopupCalendar::StaticClass(),
             TdaPopupGrid::StaticClass(),
             TdaPopupListbox::StaticClass(),
             TdaRulerPanel::StaticClass(),
             TdaSelectColumnsTreeView::StaticClass(),
             TdaSpinButton::StaticClass(),
             TdaSpinControlButton::StaticClass(),
             TdaTempKeyCombo::StaticClass(),
             TdaTimerSpeedButton::StaticClass(),
             TdaTrackIcon::StaticClass(),
             TdaTreeHintWindow::StaticClass(),
         })
        Add(C);
    std::sort(Classes.begin(), Classes.end(),
              [](TClass A, TClass B) { return A->ClassName() < B->ClassName(); });
    return Classes;
}

// The question is asked from the road's handler, or from the focus's arrival inside the press.
enum class TAskFrom { Road, Enter };

// A control of the road on a form, beside an edit that holds the focus before the press; its
// clicks are counted.
struct TRoadForm {
    TForm Form{nullptr};
    TControl* Control = nullptr;
    TWinControl* Window = nullptr;
    TPoint At, Next, Offset;
    int Clicks = 0;

    explicit TRoadForm(const TPressRoad& R) {
        Form.SetBounds(0, 0, 400, 260);
        auto* Elsewhere = new TEdit(&Form);
        Elsewhere->SetParent(&Form);
        Elsewhere->SetBounds(10, 220, 150, 22);
        Control = R.Make(Form, At, Next);
        Window = WindowOf(Control, Offset);
        const TNotifyEvent Before = Control->OnClick;
        Control->OnClick = [this, Before](TObject* S) {
            ++Clicks;
            if (Before) Before(S);
        };
        Form.Show();
        ProcessMessages();
        Elsewhere->SetFocus();
        ProcessMessages();
    }
    // A move with no button down to Next, and a click there.
    void MoveAndClick() {
        Clicks = 0;
        SynthMouse(Window, smMove, Next + Offset);
        SynthClick(Window, Next + Offset);
        ProcessMessages();
    }
};

class ArmedPress : public ::testing::TestWithParam<TClass> {};

} // namespace

// Every control class's press, asked a question from inside it, ends what it began: nothing shows
// pressed, nothing holds the mouse, and a move and the next click act as on a fresh control
// (nothing sized, checked, toggled or clicked by the press the question took). A class whose
// press keeps a state of its own has its roads in the table; one without a road is pressed in its
// middle, and fails when that press armed a state of its own.
TEST_P(ArmedPress, AQuestionInsideThePressEndsItsOwnState) {
    const TClass Class = GetParam();
    std::vector<TPressRoad> Roads;
    for (const TPressRoad& R : PressRoads())
        if (R.Class == Class) Roads.push_back(R);
    const bool Alone = Roads.empty();
    if (Alone) {
        try {
            delete Class->Create(nullptr);
        } catch (const EInvalidOperation&) {
            FAIL() << StringToUtf8(Class->ClassName()) << " is not made by name: it needs a road of its own";
        }
        Roads.push_back({"alone", Class, [Class](TForm& F, TPoint& At, TPoint& Next) {
                             return MakeAlone(Class, F, At, Next);
                         }});
    }
    for (const TPressRoad& R : Roads)
        for (const TAskFrom From : {TAskFrom::Road, TAskFrom::Enter}) {
            SCOPED_TRACE(std::string(R.Name) + (From == TAskFrom::Road ? ", its press" : ", its focus"));
            int FirstClicks = 0, FirstAfter = 0;
            {
                TRoadForm Fresh(R);
                Fresh.MoveAndClick();
                FirstClicks = Fresh.Clicks;
                FirstAfter = R.After ? R.After(Fresh.Control) : 0;
                Fresh.Form.Hide();
            }
            TRoadForm Pressed(R);
            auto* Focusable = dynamic_cast<TWinControl*>(Pressed.Control);
            if (From == TAskFrom::Enter && (!Focusable || !Focusable->CanFocus())) continue;
            bool Asking = true;
            const std::function<void()> Question = [&] {
                if (std::exchange(Asking, false)) ApplicationMessageBox(u"Go on?", u"Question", MB_OKCANCEL);
            };
            if (From == TAskFrom::Enter)
                Focusable->OnEnter = [Question](TObject*) { Question(); };
            else if (R.Ask)
                R.Ask(Pressed.Control, Question);
            else
                Pressed.Control->OnMouseDown = [Question](TObject*, TMouseButton, TShiftState, int, int) {
                    Question();
                };
            TQuestionScript Script;
            Script.SetHandler([](const TQuestion&, TAnswer& A) { A.Result = IDOK; });
            TPressEndRecord Armed;
            {
                TScopeExit LetGo([] { SetKeyState(VK_LBUTTON, false); });
                SynthMouse(Pressed.Window, smDown, Pressed.At + Pressed.Offset, mbLeft, R.Shift);
            }
            ProcessMessages();
            if (Alone && !Armed.Classes().empty()) {
                ADD_FAILURE() << StringToUtf8(Class->ClassName())
                              << "'s press keeps a state of its own (armed by "
                              << StringToUtf8(Armed.Classes().front()->ClassName()) << ") and has no road";
            }
            if (Script.Asked().empty()) continue; // this press runs no such handler
            EXPECT_EQ(Script.Asked().size(), 1u);
            if (R.KeepsState && !Alone && From == TAskFrom::Road) {
                EXPECT_FALSE(Armed.Classes().empty()) << "the press reaches no state of its own";
            }
            if (R.Pressed) {
                EXPECT_FALSE(R.Pressed(Pressed.Control));
            }
            EXPECT_FALSE(Pressed.Control->ControlState().Contains(csLButtonDown));
            EXPECT_EQ(GetCapture(), HWND(0));
            EXPECT_EQ(GetCaptureControl(), nullptr);
            // The button held through the question goes up where it was pressed: that release
            // belongs to no press, and does nothing.
            const int ClicksBefore = Pressed.Clicks, AfterBefore = R.After ? R.After(Pressed.Control) : 0;
            SynthMouse(Pressed.Window, smUp, Pressed.At + Pressed.Offset, mbLeft, R.Shift);
            ProcessMessages();
            if (R.Pressed) {
                EXPECT_FALSE(R.Pressed(Pressed.Control)) << "after the release";
            }
            EXPECT_EQ(Pressed.Clicks, ClicksBefore) << "the release clicked";
            if (R.After) {
                EXPECT_EQ(R.After(Pressed.Control), AfterBefore) << "the release acted";
            }
            Pressed.MoveAndClick();
            if (R.Pressed) {
                EXPECT_FALSE(R.Pressed(Pressed.Control));
            }
            EXPECT_EQ(Pressed.Clicks, FirstClicks);
            if (R.After) {
                EXPECT_EQ(R.After(Pressed.Control), FirstAfter);
            }
            Pressed.Form.Hide();
        }
}

INSTANTIATE_TEST_SUITE_P(Classes, ArmedPress, ::testing::ValuesIn(ControlClasses()),
                         [](const auto& Info) { return StringToUtf8(Info.param->ClassName()); });
