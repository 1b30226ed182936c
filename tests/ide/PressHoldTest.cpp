// A press's hold on the mouse ends with the press: after a question that a control's press or
// double-click handler asks, the next click elsewhere arrives, whatever the control (the controls
// of Morvane's forms, each with a handler that asks).

#include "dataaware/edits/daDBNavigator.h"
#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/foundation/daComboButton.h"
#include "dataaware/foundation/daSpeedButton.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "dataaware/inspector/daInspector.h"
#include "dataaware/richtext/daRichRuler.h"
#include "editor/CodeEdit.h"
#include "tree/LeanStringTree.h"

#include "platform/base/ScopeGuard.h"
#include "platform/data/DB.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Questions.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/StdCtrls.h"

#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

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

// The Next button of a navigator over twenty records, on the first.
TControl* MakeNavigatorButton(TForm& F, TPoint& At) {
    auto* DS = new TMemDataSet(&F);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->Open();
    for (int Id = 1; Id <= 20; ++Id) {
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(Id);
        DS->Post();
    }
    DS->First();
    auto* Source = new TDataSource(&F);
    Source->SetDataSet(DS);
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

// A press whose state is armed where it begins, the question asked from the handler the press
// runs there (Ask installs it); the next click is a plain one at Next.
struct TArmedPressCase {
    const char* Name;
    // Makes the control on the form; At is where it is pressed, Next where the next click falls,
    // both in the control's client coordinates (negative Y: the tree's header).
    std::function<TWinControl*(TForm&, TPoint& At, TPoint& Next)> Make;
    // Installs the handler that calls Question inside the press.
    std::function<void(TWinControl*, std::function<void()> Question)> Ask;
    // Whether the control still shows the press (a pushed title, box or column, a pending track).
    std::function<bool(TWinControl*)> Pressed;
    // What the next click leaves: read after it, against Expected.
    std::function<int(TWinControl*)> After;
    int Expected;
    TShiftState Shift = {};
};

// A data grid over a table of three integer fields and five records.
TdaDBGrid* MakeDataGrid(TForm& F) {
    auto* DS = new TMemDataSet(&F);
    for (const char16_t* Name : {u"ID", u"Pins", u"Baud"})
        DS->FieldDefs().Add(Name, ftInteger);
    DS->Open();
    for (int Id = 1; Id <= 5; ++Id) {
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(Id);
        DS->Post();
    }
    DS->First();
    auto* Source = new TDataSource(&F);
    Source->SetDataSet(DS);
    auto* G = new TdaDBGrid(&F);
    G->SetParent(&F);
    G->SetBounds(10, 10, 360, 150);
    G->SetDataSource(Source);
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

TLeanStringTree* Tree(TWinControl* C) {
    return static_cast<TLeanStringTree*>(C);
}

PLeanNode NodeAt(TWinControl* C, int Index) {
    PLeanNode N = Tree(C)->GetFirst();
    while (Index-- > 0)
        N = Tree(C)->GetNext(N);
    return N;
}

// The middle of a node's check box and of its label.
TPoint BoxOf(TWinControl* C, int Index) {
    const TRect R = Tree(C)->GetDisplayRect(NodeAt(C, Index), 0, false);
    return {static_cast<int>(Tree(C)->Indent()) + Tree(C)->Margin() + 3, (R.Top + R.Bottom) / 2};
}
TPoint LabelOf(TWinControl* C, int Index) {
    const TRect R = Tree(C)->GetDisplayRect(NodeAt(C, Index), 0, true);
    return {R.Left + 3, (R.Top + R.Bottom) / 2};
}

bool IsPressedCheck(TCheckState S) {
    return S == csUncheckedPressed || S == csCheckedPressed || S == csMixedPressed;
}

const TArmedPressCase ArmedPressCases[] = {
    {"DataGridFixedColumnSizing",
     [](TForm& F, TPoint& At, TPoint& Next) -> TWinControl* {
         TdaDBGrid* G = MakeDataGrid(F);
         G->SetFixedCols(1);
         G->SetOptions(G->Options() + TdaDBGridOptions{dgColumnResize, dgFixedResizable});
         F.Show();
         ProcessMessages();
         At = {G->CellRect(1, 0).Right + 1, 5};
         Next = {At.X + 60, 60}; // a move, then a click among the records
         return G;
     },
     [](TWinControl* C, std::function<void()> Q) {
         C->OnMouseDown = [Q](TObject*, TMouseButton, TShiftState, int, int) { Q(); };
     },
     nullptr, [](TWinControl* C) { return static_cast<TdaDBGrid*>(C)->ColWidths(1); }, -1},
    {"DataGridTitleButton",
     [](TForm& F, TPoint& At, TPoint& Next) -> TWinControl* {
         TdaDBGrid* G = MakeDataGrid(F);
         G->SetTitleButtons(true);
         F.Show();
         ProcessMessages();
         const TRect R = G->CellRect(2, 0);
         At = Next = {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
         G->OnTitleButtonClick = [G](TObject*, const String&) { G->SetTag(G->Tag() + 1); };
         return G;
     },
     [](TWinControl* C, std::function<void()> Q) {
         C->OnMouseDown = [Q](TObject*, TMouseButton, TShiftState, int, int) { Q(); };
     },
     [](TWinControl* C) { return static_cast<TdaDBGrid*>(C)->TitleClickColumn() >= 0; },
     // The next click on the title clicks it once.
     [](TWinControl* C) { return static_cast<int>(C->Tag()); }, 1},
    {"StringTreeCheckBox",
     [](TForm& F, TPoint& At, TPoint& Next) -> TWinControl* {
         TLeanStringTree* T = MakeTree(F);
         F.Show();
         ProcessMessages();
         At = BoxOf(T, 0);
         Next = BoxOf(T, 1);
         return T;
     },
     [](TWinControl* C, std::function<void()> Q) {
         Tree(C)->OnChecking = [Q](TBaseLeanTree*, PLeanNode, TCheckState&, bool&) { Q(); };
     },
     [](TWinControl* C) { return IsPressedCheck(NodeAt(C, 0)->CheckState); },
     // The next click on another box checks it.
     [](TWinControl* C) { return int(NodeAt(C, 1)->CheckState == csCheckedNormal); }, 1},
    {"StringTreeCtrlToggleWithADragArmed",
     [](TForm& F, TPoint& At, TPoint& Next) -> TWinControl* {
         TLeanStringTree* T = MakeTree(F);
         T->SetDragMode(dmAutomatic);
         F.Show();
         ProcessMessages();
         At = Next = LabelOf(T, 1);
         return T;
     },
     [](TWinControl* C, std::function<void()> Q) {
         C->OnMouseDown = [Q](TObject*, TMouseButton, TShiftState, int, int) { Q(); };
     },
     nullptr,
     // The next plain click selects its node, and its release toggles nothing.
     [](TWinControl* C) { return int(Tree(C)->NodeSelected(NodeAt(C, 1))); }, 1, TShiftState{ssCtrl}},
    {"HeaderColumn",
     [](TForm& F, TPoint& At, TPoint& Next) -> TWinControl* {
         TLeanStringTree* T = MakeTree(F);
         F.Show();
         ProcessMessages();
         At = Next = {30, -T->Header()->Height() / 2};
         T->OnHeaderClick = [T](TLTHeader*, const TLTHeaderHitInfo&) { T->SetTag(T->Tag() + 1); };
         return T;
     },
     [](TWinControl* C, std::function<void()> Q) {
         Tree(C)->OnHeaderMouseDown = [Q](TLTHeader*, TMouseButton, TShiftState, int, int) { Q(); };
     },
     [](TWinControl* C) { return Tree(C)->Header()->Columns()->DownIndex() != ColumnNone; },
     // The next click on the column clicks it once.
     [](TWinControl* C) { return static_cast<int>(C->Tag()); }, 1},
    {"HeaderColumnWidthTrack",
     [](TForm& F, TPoint& At, TPoint& Next) -> TWinControl* {
         TLeanStringTree* T = MakeTree(F);
         F.Show();
         ProcessMessages();
         At = {60, -T->Header()->Height() / 2};
         Next = {170, 60};
         return T;
     },
     [](TWinControl* C, std::function<void()> Q) {
         Tree(C)->OnBeforeColumnWidthTracking = [Q](TLTHeader*, TColumnIndex, TShiftState) { Q(); };
     },
     [](TWinControl* C) { return Tree(C)->Header()->MouseStateActive(); },
     [](TWinControl* C) { return Tree(C)->Header()->Columns()->Items(0)->Width(); }, 60},
    {"HeaderHeightTrack",
     [](TForm& F, TPoint& At, TPoint& Next) -> TWinControl* {
         TLeanStringTree* T = MakeTree(F);
         F.Show();
         ProcessMessages();
         At = {100, -1};
         Next = {100, 30};
         return T;
     },
     [](TWinControl* C, std::function<void()> Q) {
         Tree(C)->OnBeforeHeaderHeightTracking = [Q](TLTHeader*, TShiftState) { Q(); };
     },
     [](TWinControl* C) { return Tree(C)->Header()->MouseStateActive(); },
     [](TWinControl* C) { return Tree(C)->Header()->Height(); }, -1},
};

class ArmedPress : public ::testing::TestWithParam<TArmedPressCase> {};

} // namespace

// A question asked inside a press ends the state the press armed, whichever control and handler:
// nothing shows pressed, nothing holds the mouse, and a move and the next click act as the first
// ones (nothing sized, checked, toggled or clicked by the press the question took).
TEST_P(ArmedPress, AQuestionInsideThePressEndsItsOwnState) {
    const TArmedPressCase& C = GetParam();
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 400, 220);
    TPoint At, Next;
    TWinControl* Control = C.Make(Form, At, Next);
    const int Untouched = C.After(Control);
    bool Asking = true;
    C.Ask(Control, [&] {
        if (std::exchange(Asking, false)) ApplicationMessageBox(u"Go on?", u"Question", MB_OKCANCEL);
    });
    TQuestionScript Script;
    Script.SetHandler([](const TQuestion&, TAnswer& A) { A.Result = IDOK; });
    {
        TScopeExit LetGo([] { SetKeyState(VK_LBUTTON, false); });
        SynthMouse(Control, smDown, At, mbLeft, C.Shift);
    }
    ProcessMessages();
    ASSERT_EQ(Script.Asked().size(), 1u);
    if (C.Pressed) {
        EXPECT_FALSE(C.Pressed(Control));
    }
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_EQ(GetCaptureControl(), nullptr);
    SynthMouse(Control, smMove, Next); // no button down
    SynthClick(Control, Next);
    ProcessMessages();
    if (C.Pressed) {
        EXPECT_FALSE(C.Pressed(Control));
    }
    EXPECT_EQ(C.After(Control), C.Expected < 0 ? Untouched : C.Expected);
    Form.Hide();
}

INSTANTIATE_TEST_SUITE_P(Forms, ArmedPress, ::testing::ValuesIn(ArmedPressCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });
