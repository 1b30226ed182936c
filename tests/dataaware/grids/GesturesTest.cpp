// Touch gestures over the grid and the edit: fingers on a touch screen that the control asks no
// gesture of act as the mouse; asked for, a pan and a pinch come as OnGesture with their place,
// and a handled one changes nothing else.
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/grids/GridOptionsTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Two fingers from A and B, each moved by its own step five times, then lifted.
std::vector<std::vector<TPoint>> TwoFingers(TPoint A, TPoint StepA, TPoint B, TPoint StepB) {
    std::vector<std::vector<TPoint>> Steps;
    for (int I = 0; I <= 5; ++I)
        Steps.push_back({{A.X + I * StepA.X, A.Y + I * StepA.Y}, {B.X + I * StepB.X, B.Y + I * StepB.Y}});
    Steps.push_back(Steps.back());
    return Steps;
}

// The gestures a control heard, each as its name and place, its last event of each kind.
struct TGestureLog {
    std::vector<std::string> Ends;
    int Events = 0;
    void Note(const TGestureEventInfo& Info) {
        ++Events;
        if (!Info.Flags.Contains(gfEnd)) return;
        std::string S = Info.GestureID == igiPan ? "pan" : Info.GestureID == igiZoom ? "zoom" : "other";
        S += " at " + std::to_string(Info.Location.X) + "," + std::to_string(Info.Location.Y);
        if (Info.GestureID == igiZoom) S += Info.Scale > 1.5 ? " apart" : " close";
        Ends.push_back(S);
    }
};

} // namespace

TEST(Gestures, APanAndAPinchOverTheGridComeAsGesturesAndMoveNoRecord) {
    TFlagsForm F(dkMemory, 8);
    F.Bind();
    F.GoTo(1);
    const TPoint Cell = F.Center(F.Grid->IndicatorOffset(), 4);
    const auto Pan = TwoFingers(Cell, {0, 6}, {Cell.X + 30, Cell.Y}, {0, 6});
    const auto Pinch = TwoFingers({Cell.X - 20, Cell.Y}, {-4, 0}, {Cell.X + 20, Cell.Y}, {4, 0});

    // Asked for no gesture: the first finger presses like the mouse, and its record comes.
    SynthTouch(F.Grid, Pan);
    ProcessMessages();
    EXPECT_EQ(F.DS->RecNo(), 4);

    F.GoTo(1);
    const int Top = F.Grid->TopRow();
    TGestureLog Log;
    F.Grid->Touch()->SetInteractiveGestures({igPan, igZoom});
    F.Grid->OnGesture = [&](TObject* Sender, const TGestureEventInfo& Info, bool& Handled) {
        EXPECT_EQ(Sender, F.Grid);
        Log.Note(Info);
        Handled = true;
    };
    SynthTouch(F.Grid, Pan);
    SynthTouch(F.Grid, Pinch);
    ASSERT_TRUE(WaitUntil([&] { return Log.Ends.size() >= 2; }));
    const std::string At = std::to_string(Cell.X) + "," + std::to_string(Cell.Y + 30);
    EXPECT_EQ(Log.Ends, (std::vector<std::string>{"pan at " + At, "zoom at " + std::to_string(Cell.X) + "," +
                                                                      std::to_string(Cell.Y) + " apart"}));
    EXPECT_EQ(F.DS->RecNo(), 1) << "a handled gesture moves no record";
    EXPECT_EQ(F.Grid->TopRow(), Top);
    EXPECT_EQ(F.Grid->Row(), 1) << "the first record's row stays current";
}

TEST(Gestures, APanAndAPinchOverTheEditComeAsGesturesAndSelectNothing) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 400, 120);
    auto* Edit = new TdaDBEdit(&Form);
    Edit->SetParent(&Form);
    // Taller than its font: a fitted height would leave the fingers at its edge.
    Edit->SetAutoSize(false);
    Edit->SetBounds(10, 10, 300, 40);
    Edit->SetText(u"A pinch over this text selects none of it");
    Form.Show();
    Edit->SetFocus();
    Edit->SetSelStart(0);
    Edit->SetSelLength(0);
    ProcessMessages();
    const auto Pan = TwoFingers({20, 20}, {30, 0}, {40, 20}, {30, 0});
    const auto Pinch = TwoFingers({120, 20}, {-6, 0}, {160, 20}, {6, 0});

    // Asked for no gesture: the first finger drags like the mouse and selects.
    SynthTouch(Edit, Pan);
    ProcessMessages();
    EXPECT_GT(Edit->SelLength(), 0);

    Edit->SetSelStart(0);
    Edit->SetSelLength(0);
    TGestureLog Log;
    Edit->Touch()->SetInteractiveGestures({igPan, igZoom});
    Edit->OnGesture = [&](TObject*, const TGestureEventInfo& Info, bool& Handled) {
        Log.Note(Info);
        Handled = true;
    };
    int FormGestures = 0;
    Form.OnGesture = [&](TObject*, const TGestureEventInfo&, bool&) { ++FormGestures; };
    SynthTouch(Edit, Pan);
    SynthTouch(Edit, Pinch);
    ASSERT_TRUE(WaitUntil([&] { return Log.Ends.size() >= 2; }));
    EXPECT_EQ(Log.Ends, (std::vector<std::string>{"pan at 170,20", "zoom at 140,20 apart"}));
    EXPECT_EQ(Edit->SelStart(), 0) << "a handled gesture selects nothing";
    EXPECT_EQ(Edit->SelLength(), 0);
    EXPECT_EQ(Edit->Text(), u"A pinch over this text selects none of it");
    EXPECT_EQ(FormGestures, 0) << "nor goes on to the form";
}

// A pinch's scale is the fingers' distance against their distance where they pressed.
TEST(Gestures, APinchsScaleIsTheRatioOfTheFingersDistances) {
    TFlagsForm F(dkMemory, 8);
    F.Bind();
    const TPoint Cell = F.Center(F.Grid->IndicatorOffset(), 4);
    struct TCase {
        int Step; // each finger moves this far out per step, five steps, from 40 apart
        double Scale;
    };
    for (const TCase& C : {TCase{4, 2.0}, TCase{2, 1.5}, TCase{-2, 0.5}}) {
        SCOPED_TRACE(C.Step);
        double Last = 0;
        bool Ended = false;
        F.Grid->Touch()->SetInteractiveGestures({igZoom});
        F.Grid->OnGesture = [&](TObject*, const TGestureEventInfo& Info, bool& Handled) {
            if (Info.GestureID != igiZoom) return;
            Last = Info.Scale;
            Ended = Ended || Info.Flags.Contains(gfEnd);
            Handled = true;
        };
        SynthTouch(F.Grid,
                   TwoFingers({Cell.X - 20, Cell.Y}, {-C.Step, 0}, {Cell.X + 20, Cell.Y}, {C.Step, 0}));
        ASSERT_TRUE(WaitUntil([&] { return Ended; }));
        EXPECT_NEAR(Last, C.Scale, 0.01);
    }
}
