// The scroll box: its bar shows while the content is larger than the client, and working it
// moves the children, within the range.
#include "StdCtrlsTestSupport.h"

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ScrollBox.h"
#include "platform/gui/ScrollBars.h"

TEST(ScrollBox, BarMovesChildrenWithinTheRange) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 300, 300);
    auto* Box = new TScrollBox(&Form);
    Box->SetParent(&Form);
    Box->SetBorderStyle(Controls::bsNone);
    Box->SetBounds(0, 0, 200, 100);
    auto* Child = new TPanel(&Form);
    Child->SetParent(Box);
    Child->SetBounds(10, 250, 50, 20);
    Form.Show();
    Pump();
    TControlScrollBar* V = Box->VertScrollBar();
    V->SetIncrement(30);
    V->SetRange(300);
    EXPECT_TRUE(V->IsScrollBarVisible());
    struct TCase {
        int Code;
        int Position;
    };
    const int MaxPos = 300 - Box->ClientHeight();
    for (const TCase& C : {TCase{SB_LINEDOWN, 30}, TCase{SB_LINEDOWN, 60}, TCase{SB_LINEUP, 30},
                           TCase{SB_BOTTOM, MaxPos}, TCase{SB_LINEDOWN, MaxPos}, TCase{SB_TOP, 0}}) {
        Box->Perform(WM_VSCROLL, MAKEWPARAM(C.Code, 0), 0);
        EXPECT_EQ(V->Position(), C.Position) << C.Code;
        EXPECT_EQ(Child->Top(), 250 - C.Position) << C.Code;
        EXPECT_EQ(GetScrollPos(Box->WindowHandle(), SB_VERT), C.Position) << C.Code;
    }
    Box->ScrollInView(Child);
    EXPECT_GE(Child->Top(), 0);
    EXPECT_LE(Child->Top() + Child->Height(), Box->ClientHeight());
    // Content that fits: no bar, nothing to scroll.
    V->SetRange(50);
    EXPECT_FALSE(V->IsScrollBarVisible());
    EXPECT_EQ(V->Position(), 0);
    EXPECT_EQ(Child->Top(), 250);
}
