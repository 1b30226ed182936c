// The visual style's elements: no theme while styles are off, the check box's states, the tree
// glyph, the edit text colours, clipping, and a picture of them to look at.
#include "support/GraphicsTestSupport.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Themes.h"

namespace {
// Sets the global visual-style switch for one scope: the constructor records the current setting
// before applying On, and the destructor puts the recorded setting back. This way a test leaves
// the switch as it found it, even when an assertion ends the test early.
struct TThemeOn {
    explicit TThemeOn(bool On) : FOld(IsThemeActive()) { SetThemeActive(On); }
    ~TThemeOn() { SetThemeActive(FOld); }
    // The setting read before the constructor changed it, restored on destruction.
    bool FOld;
};
} // namespace

// Visual styles come with a toolkit style the user picked, and not with the classic one, an
// unknown one, or none.
TEST(Themes, VisualStylesFollowTheToolkitStyleTheUserPicked) {
    // A null Choice means the variable is unset rather than set to an empty string; the two cases
    // are checked separately.
    const struct {
        const char* Choice; // null: none
        bool Themed;
    } Cases[] = {{nullptr, false}, {"", false},        {"Fusion", true},
                 {"fusion", true}, {"Windows", false}, {"no-such-style", false}};
    // Starts with styles off; on exit the switch returns to its setting before the test.
    TThemeOn Restore(false);
    for (const auto& C : Cases) {
        if (C.Choice)
            setenv("QT_STYLE_OVERRIDE", C.Choice, 1);
        else
            unsetenv("QT_STYLE_OVERRIDE");
        // Forces the opposite of the expected answer first, so each case proves
        // FollowToolkitStyleChoice switched the setting. For "Fusion", styles are turned off here
        // and must be on afterwards. For "Windows", they are turned on here and must be off.
        SetThemeActive(!C.Themed);
        FollowToolkitStyleChoice();
        // The lowercase "fusion" case expects styles on as well, so the style name must match
        // without regard to case.
        EXPECT_EQ(IsThemeActive(), C.Themed) << (C.Choice ? C.Choice : "(none)");
    }
    // Clears the override so later tests in the process do not inherit the last case's value.
    unsetenv("QT_STYLE_OVERRIDE");
}

TEST(Themes, ThereIsNoThemeWhileVisualStylesAreOff) {
    TThemeOn Off(false);
    // With styles off, even a known class yields handle 0. Every later call below then works on
    // that 0 handle and fails.
    EXPECT_EQ(OpenThemeData(0, u"BUTTON"), 0u);
    auto B = NewCanvasBitmap(20, 20);
    EXPECT_FALSE(DrawThemeBackground(0, B->Canvas(), BP_CHECKBOX, CBS_CHECKEDNORMAL, Rect(0, 0, 13, 13)));
    // An empty box means the failed draw left every pixel of the canvas untouched.
    EXPECT_EQ(InkBox(B->Canvas(), Rect(0, 0, 20, 20)), TRect{});
    EXPECT_FALSE(CloseThemeData(0));
}

TEST(Themes, ClassListsAreReadUpToTheFirstKnownClass) {
    TThemeOn On(true);
    const HTHEME Button = OpenThemeData(0, u"BUTTON");
    EXPECT_NE(Button, 0u);
    // The list is split at ';' and read left to right. "nosuch" is skipped and "button" matches
    // without regard to case, giving the same handle as "BUTTON".
    EXPECT_EQ(OpenThemeData(0, u"nosuch;button"), Button);
    EXPECT_EQ(OpenThemeData(0, u"nosuch"), 0u);
    // An empty list names no class, so it gives 0 just like an unknown one.
    EXPECT_EQ(OpenThemeData(0, u""), 0u);
    const HTHEME Tree = OpenThemeData(0, u"TreeView");
    EXPECT_NE(Tree, 0u);
    // Each class gets its own handle.
    EXPECT_NE(Tree, Button);
    // A part the class does not have draws nothing.
    auto B = NewCanvasBitmap(20, 20);
    // The tree class has no check box part, so the button part number draws nothing on it.
    EXPECT_FALSE(DrawThemeBackground(Tree, B->Canvas(), BP_CHECKBOX, CBS_CHECKEDNORMAL, Rect(0, 0, 13, 13)));
    // State 99 is outside the check box's states and is rejected the same way.
    EXPECT_FALSE(DrawThemeBackground(Button, B->Canvas(), BP_CHECKBOX, 99, Rect(0, 0, 13, 13)));
    EXPECT_EQ(InkBox(B->Canvas(), Rect(0, 0, 20, 20)), TRect{});
    EXPECT_TRUE(CloseThemeData(Button));
    EXPECT_TRUE(CloseThemeData(Tree));
}

TEST(Themes, CheckBoxStatesAsATable) {
    TThemeOn On(true);
    const HTHEME T = OpenThemeData(0, u"BUTTON");
    struct Row {
        int State;
        TColor Frame, Face;
        bool Tick;
    };
    // clang-format off
    const Row Rows[] = {
        {CBS_UNCHECKEDNORMAL,   0x707070, 0xFFFFFF, false},
        {CBS_UNCHECKEDHOT,      0xFF9933, 0xFFF3E5, false},
        {CBS_UNCHECKEDPRESSED,  0xCC6600, 0xF7E4CC, false},
        {CBS_UNCHECKEDDISABLED, 0xBCBCBC, 0xF4F4F4, false},
        {CBS_CHECKEDNORMAL,     0x707070, 0xFFFFFF, true},
        {CBS_CHECKEDHOT,        0xFF9933, 0xFFF3E5, true},
        {CBS_CHECKEDPRESSED,    0xCC6600, 0xF7E4CC, true},
        {CBS_CHECKEDDISABLED,   0xBCBCBC, 0xF4F4F4, true},
    };
    // clang-format on
    for (const Row& R : Rows) {
        // A 17 x 13 cell: the box is the 13-pixel square in its middle.
        auto B = NewCanvasBitmap(21, 17, clBtnFace);
        // The 17-wide, 13-high rectangle at (2, 2) holds a 13-pixel square centred horizontally.
        // Its left edge is 2 + (17 - 13) / 2 = 4, so the square spans x 4..16 and y 2..14.
        ASSERT_TRUE(DrawThemeBackground(T, B->Canvas(), BP_CHECKBOX, R.State, Rect(2, 2, 19, 15)));
        // Only the square changes pixels; the two spare columns on each side keep the background.
        EXPECT_EQ(InkBox(B->Canvas(), Rect(0, 0, 21, 17), clBtnFace), Rect(4, 2, 17, 15)) << R.State;
        // Opposite corners of the square carry the frame colour, and the pixels one step inward
        // carry the face.
        ExpectPixels(B->Canvas(), {{4, 2, R.Frame}, {16, 14, R.Frame}, {5, 3, R.Face}, {15, 13, R.Face}},
                     "state " + std::to_string(R.State));
        // The tick's lowest point lies left of the middle, near the bottom.
        const TColor Low = B->Canvas()->Pixels(5 + 11 * 2 / 5, 3 + 11 - 3);
        // The probe pixel works out to x = 5 + 22 / 5 = 9 (integer division) and y = 11, inside
        // the 11-pixel interior that starts at (5, 3). It differs from the face only when a tick
        // is drawn there.
        EXPECT_EQ(Low != TColor(ColorToRGB(R.Face)), R.Tick) << R.State;
        if (R.Tick) {
            // A disabled tick has its own colour; every other checked state shares one.
            EXPECT_EQ(ColorText(Low), ColorText(R.State == CBS_CHECKEDDISABLED ? 0xA0A0A0 : 0x202020));
        }
    }
}

TEST(Themes, MixedCheckBoxesHoldASquareAndPushButtonsAreFramedFaces) {
    TThemeOn On(true);
    const HTHEME T = OpenThemeData(0, u"BUTTON");
    // Frames and Faces are indexed by K in the order normal, hot, pressed, disabled, matching the
    // unchecked rows of the table above.
    const TColor Frames[] = {0x707070, 0xFF9933, 0xCC6600, 0xBCBCBC};
    const TColor Faces[] = {0xFFFFFF, 0xFFF3E5, 0xF7E4CC, 0xF4F4F4};
    // The mixed states and the push button states are taken as four consecutive values counted
    // from CBS_MIXEDNORMAL and PBS_NORMAL.
    for (int K = 0; K < 4; ++K) {
        const std::string Kind = "kind " + std::to_string(K);
        auto Box = NewCanvasBitmap(21, 17, clBtnFace);
        ASSERT_TRUE(
            DrawThemeBackground(T, Box->Canvas(), BP_CHECKBOX, CBS_MIXEDNORMAL + K, Rect(2, 2, 19, 15)));
        // The 13-pixel box at (4, 2) with a square three pixels in from its frame.
        ExpectPixels(Box->Canvas(),
                     {{4, 2, Frames[K]},
                      {5, 3, Faces[K]},
                      {6, 4, Faces[K]},
                      {7, 5, K == 3 ? 0xA0A0A0 : 0x202020},
                      {13, 11, K == 3 ? 0xA0A0A0 : 0x202020},
                      {14, 12, Faces[K]}},
                     Kind);
        // A push button uses the whole rectangle given to it, with no centring into a square.
        auto Button = NewCanvasBitmap(30, 20, clBtnFace);
        ASSERT_TRUE(
            DrawThemeBackground(T, Button->Canvas(), BP_PUSHBUTTON, PBS_NORMAL + K, Rect(2, 2, 28, 18)));
        // The frame lies on the rectangle's first and last pixels (2, 2) and (27, 17); the face
        // starts one pixel inside.
        ExpectPixels(Button->Canvas(),
                     {{2, 2, Frames[K]}, {27, 17, Frames[K]}, {3, 3, Faces[K]}, {26, 16, Faces[K]}}, Kind);
        // Nothing is drawn outside the rectangle, and no part of it is left unpainted.
        EXPECT_EQ(InkBox(Button->Canvas(), Rect(0, 0, 30, 20), clBtnFace), Rect(2, 2, 28, 18)) << Kind;
    }
    auto B = NewCanvasBitmap(20, 20);
    // Checked after the loop, these three draws are each expected to fail: an out-of-range check
    // box state, a mixed state asked of a radio button, and push button state 5.
    EXPECT_FALSE(DrawThemeBackground(T, B->Canvas(), BP_CHECKBOX, 13, Rect(0, 0, 13, 13)));
    EXPECT_FALSE(DrawThemeBackground(T, B->Canvas(), BP_RADIOBUTTON, CBS_MIXEDNORMAL, Rect(0, 0, 13, 13)));
    EXPECT_FALSE(DrawThemeBackground(T, B->Canvas(), BP_PUSHBUTTON, 5, Rect(0, 0, 13, 13)));
}

TEST(Themes, RadioButtonsAreRoundWithADotWhenChecked) {
    TThemeOn On(true);
    const HTHEME T = OpenThemeData(0, u"BUTTON");
    struct Row {
        int State;
        TColor Face, Dot;
    };
    const Row Rows[] = {{RBS_UNCHECKEDNORMAL, 0xFFFFFF, 0xFFFFFF},
                        {RBS_CHECKEDNORMAL, 0xFFFFFF, 0x202020},
                        {RBS_UNCHECKEDHOT, 0xFFF3E5, 0xFFF3E5},
                        {RBS_CHECKEDDISABLED, 0xF4F4F4, 0xA0A0A0}};
    for (const Row& R : Rows) {
        auto B = NewCanvasBitmap(17, 17, clBtnFace);
        ASSERT_TRUE(DrawThemeBackground(T, B->Canvas(), BP_RADIOBUTTON, R.State, Rect(2, 2, 15, 15)));
        // The corners stay outside the circle; the middle holds the dot; beside it the face.
        EXPECT_EQ(ColorText(B->Canvas()->Pixels(2, 2)), ColorText(ColorToRGB(clBtnFace))) << R.State;
        // The centre (8, 8) shows the dot colour. For unchecked rows, Dot equals Face, meaning no
        // dot is drawn.
        EXPECT_EQ(ColorText(B->Canvas()->Pixels(8, 8)), ColorText(R.Dot)) << R.State;
        // The pixel four columns left of centre lies between the dot and the edge, so it shows the
        // face.
        EXPECT_EQ(ColorText(B->Canvas()->Pixels(4, 8)), ColorText(R.Face)) << R.State;
    }
}

TEST(Themes, TreeGlyphsPointRightWhenClosedAndDownWhenOpened) {
    TThemeOn On(true);
    const HTHEME T = OpenThemeData(0, u"TREEVIEW");
    auto Closed = NewCanvasBitmap(20, 20), Opened = NewCanvasBitmap(20, 20);
    ASSERT_TRUE(DrawThemeBackground(T, Closed->Canvas(), TVP_GLYPH, GLPS_CLOSED, Rect(5, 5, 15, 15)));
    ASSERT_TRUE(DrawThemeBackground(T, Opened->Canvas(), TVP_GLYPH, GLPS_OPENED, Rect(5, 5, 15, 15)));
    // The closed glyph's ink is 5 wide by 9 high, pointing right. The opened glyph is the same
    // shape turned: 9 wide by 5 high, pointing down. Both sit inside the 10-pixel square at (5,
    // 5).
    EXPECT_EQ(InkBox(Closed->Canvas(), Rect(0, 0, 20, 20)), Rect(8, 6, 13, 15));
    EXPECT_EQ(InkBox(Opened->Canvas(), Rect(0, 0, 20, 20)), Rect(6, 8, 15, 13));
}

TEST(Themes, HotTreeGlyphsHaveTheShapeOfTheGlyphInTheHotColour) {
    TThemeOn On(true);
    const HTHEME T = OpenThemeData(0, u"TREEVIEW");
    for (int State : {HGLPS_CLOSED, HGLPS_OPENED}) {
        auto Plain = NewCanvasBitmap(20, 20), Hot = NewCanvasBitmap(20, 20);
        ASSERT_TRUE(DrawThemeBackground(T, Plain->Canvas(), TVP_GLYPH, State, Rect(5, 5, 15, 15)));
        ASSERT_TRUE(DrawThemeBackground(T, Hot->Canvas(), TVP_HOTGLYPH, State, Rect(5, 5, 15, 15)));
        // The hot part covers exactly the same pixels as the plain glyph; only its colour differs,
        // checked at the centre pixel.
        EXPECT_EQ(InkBox(Hot->Canvas(), Rect(0, 0, 20, 20)), InkBox(Plain->Canvas(), Rect(0, 0, 20, 20)));
        EXPECT_EQ(ColorText(Hot->Canvas()->Pixels(10, 10)), ColorText(0xFF9933)) << State;
    }
    // State 3 is rejected for the hot glyph.
    EXPECT_FALSE(
        DrawThemeBackground(T, NewCanvasBitmap(10, 10)->Canvas(), TVP_HOTGLYPH, 3, Rect(0, 0, 10, 10)));
}

TEST(Themes, PartSizesOfTheTreeGlyphs) {
    TThemeOn On(true);
    const HTHEME Tree = OpenThemeData(0, u"TREEVIEW"), Button = OpenThemeData(0, u"BUTTON");
    for (int Part : {TVP_GLYPH, TVP_HOTGLYPH}) {
        TSize Size;
        // Both glyph parts report a 9 x 9 size in the same state.
        ASSERT_TRUE(GetThemePartSize(Tree, nullptr, Part, GLPS_OPENED, nullptr, TS_TRUE, Size));
        EXPECT_EQ(Size, (TSize{9, 9}));
    }
    // Parts without a size of their own, and no theme, leave the answer alone.
    TSize Size{3, 4};
    // An unknown state, a class without the part, and a zero handle all return false. Size keeps
    // the {3, 4} it held before these calls.
    EXPECT_FALSE(GetThemePartSize(Tree, nullptr, TVP_GLYPH, 7, nullptr, TS_TRUE, Size));
    EXPECT_FALSE(GetThemePartSize(Button, nullptr, TVP_GLYPH, GLPS_CLOSED, nullptr, TS_TRUE, Size));
    EXPECT_FALSE(GetThemePartSize(0, nullptr, TVP_GLYPH, GLPS_CLOSED, nullptr, TS_TRUE, Size));
    EXPECT_EQ(Size, (TSize{3, 4}));
}

namespace {
// Counts WM_THEMECHANGED messages and passes every message on to the base procedure, so normal
// handling continues.
class TThemeListener : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int ThemeChanges = 0;
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_THEMECHANGED) ++ThemeChanges;
        TCustomControl::WndProc(Message);
    }
};
} // namespace

TEST(Themes, AWindowThemeTellsTheWindowThatItsThemeChanged) {
    TForm Form(nullptr);
    auto* Listener = new TThemeListener(&Form);
    Listener->SetParent(&Form);
    Form.Show();
    // Each successful SetWindowTheme delivers one WM_THEMECHANGED to the window, checked by the
    // count after each call.
    EXPECT_TRUE(SetWindowTheme(Listener->Handle(), u"explorer"));
    EXPECT_EQ(Listener->ThemeChanges, 1);
    // An empty theme name also succeeds and still sends the notification.
    EXPECT_TRUE(SetWindowTheme(Listener->Handle(), String()));
    EXPECT_EQ(Listener->ThemeChanges, 2);
    // Window 0 fails, and the listener's count is left unchanged.
    EXPECT_FALSE(SetWindowTheme(0, u"explorer"));
}

TEST(Themes, HeaderItemsInTheirThreeStates) {
    TThemeOn On(true);
    const HTHEME T = OpenThemeData(0, u"Header");
    ASSERT_NE(T, 0u);
    struct Row {
        int State;
        TColor Face, Bottom;
    };
    const Row Rows[] = {
        {HIS_NORMAL, 0xFAFAFA, 0xD5D5D5}, {HIS_HOT, 0xFFF3E5, 0xFF9933}, {HIS_PRESSED, 0xF7E4CC, 0xCC6600}};
    for (const Row& R : Rows) {
        auto B = NewCanvasBitmap(44, 24, clBtnFace);
        ASSERT_TRUE(DrawThemeBackground(T, B->Canvas(), HP_HEADERITEM, R.State, Rect(2, 2, 42, 22)));
        // The face fills the item, a divider closes its right side and a line its bottom;
        // nothing is drawn outside it.
        ExpectPixels(
            B->Canvas(),
            {{2, 2, R.Face}, {40, 20, R.Face}, {41, 2, 0xE0E0E0}, {10, 21, R.Bottom}, {1, 1, clBtnFace}},
            "state " + std::to_string(R.State));
        EXPECT_EQ(InkBox(B->Canvas(), Rect(0, 0, 44, 24), clBtnFace), Rect(2, 2, 42, 22));
    }
    // State 4 is past the three header states tested and draws nothing.
    EXPECT_FALSE(
        DrawThemeBackground(T, NewCanvasBitmap(10, 10)->Canvas(), HP_HEADERITEM, 4, Rect(0, 0, 10, 10)));
}

TEST(Themes, ComboDropDownButtonsInTheirFourStates) {
    TThemeOn On(true);
    const HTHEME T = OpenThemeData(0, u"ComboBox");
    ASSERT_NE(T, 0u);
    struct Row {
        int State;
        TColor Frame, Face, Arrow;
    };
    const Row Rows[] = {{CBXS_NORMAL, 0x707070, 0xFFFFFF, 0x202020},
                        {CBXS_HOT, 0xFF9933, 0xFFF3E5, 0x202020},
                        {CBXS_PRESSED, 0xCC6600, 0xF7E4CC, 0x202020},
                        {CBXS_DISABLED, 0xBCBCBC, 0xF4F4F4, 0xA0A0A0}};
    for (const Row& R : Rows) {
        // The box: a frame all round; the right-hand part: a divider on its left only; both with
        // the arrow's widest row two pixels above the centre (10, 10).
        auto Box = NewCanvasBitmap(24, 24, clBtnFace), Right = NewCanvasBitmap(24, 24, clBtnFace);
        ASSERT_TRUE(DrawThemeBackground(T, Box->Canvas(), CP_DROPDOWNBUTTON, R.State, Rect(2, 2, 18, 18)));
        ASSERT_TRUE(
            DrawThemeBackground(T, Right->Canvas(), CP_DROPDOWNBUTTONRIGHT, R.State, Rect(2, 2, 18, 18)));
        const std::string State = "state " + std::to_string(R.State);
        // The box spans 2..17, with its centre at (10, 10). The arrow's widest row is y = 8,
        // running from x 7 to 13, so (6, 8) just left of it is still face. (10, 11) lies on the
        // arrow below that row.
        ExpectPixels(Box->Canvas(),
                     {{2, 2, R.Frame},
                      {17, 17, R.Frame},
                      {3, 3, R.Face},
                      {7, 8, R.Arrow},
                      {13, 8, R.Arrow},
                      {10, 11, R.Arrow},
                      {6, 8, R.Face},
                      {1, 1, clBtnFace}},
                     State);
        // The right-hand part has a frame only in its left column, x = 2. The top edge (10, 2) and
        // the far corner (17, 17) show the face.
        ExpectPixels(Right->Canvas(),
                     {{2, 10, R.Frame}, {17, 17, R.Face}, {10, 2, R.Face}, {10, 11, R.Arrow}}, State);
    }
    EXPECT_FALSE(
        DrawThemeBackground(T, NewCanvasBitmap(10, 10)->Canvas(), CP_DROPDOWNBUTTON, 5, Rect(0, 0, 10, 10)));
    // Part 2 is not a drop-down button part and is rejected.
    EXPECT_FALSE(
        DrawThemeBackground(T, NewCanvasBitmap(10, 10)->Canvas(), 2, CBXS_NORMAL, Rect(0, 0, 10, 10)));
}

TEST(Themes, ToolButtonsAreFlatUntilHotOrPressed) {
    TThemeOn On(true);
    const HTHEME T = OpenThemeData(0, u"ToolBar");
    ASSERT_NE(T, 0u);
    struct Row {
        int State;
        TColor Frame, Face;
    };
    // Normal and disabled rows expect the background at both the frame and the face positions, so
    // those states leave the button flat.
    const Row Rows[] = {{TS_NORMAL, clBtnFace, clBtnFace},
                        {TS_HOT, 0xFF9933, 0xFFF3E5},
                        {TS_PRESSED, 0xCC6600, 0xF7E4CC},
                        {TS_DISABLED, clBtnFace, clBtnFace}};
    for (const Row& R : Rows) {
        auto B = NewCanvasBitmap(24, 24, clBtnFace);
        ASSERT_TRUE(DrawThemeBackground(T, B->Canvas(), TP_BUTTON, R.State, Rect(2, 2, 22, 22)));
        ExpectPixels(B->Canvas(), {{2, 2, R.Frame}, {21, 21, R.Frame}, {10, 10, R.Face}, {1, 1, clBtnFace}},
                     "state " + std::to_string(R.State));
    }
    // State 5 is past the four tool button states and is rejected.
    EXPECT_FALSE(DrawThemeBackground(T, NewCanvasBitmap(10, 10)->Canvas(), TP_BUTTON, 5, Rect(0, 0, 10, 10)));
}

TEST(Themes, DrawingStaysInsideTheClipRectangle) {
    TThemeOn On(true);
    const HTHEME T = OpenThemeData(0, u"BUTTON");
    auto B = NewCanvasBitmap(20, 20);
    const TRect Clip = Rect(0, 0, 7, 20);
    ASSERT_TRUE(
        DrawThemeBackground(T, B->Canvas(), BP_CHECKBOX, CBS_CHECKEDNORMAL, Rect(0, 0, 13, 13), &Clip));
    // The check box would cover 0..12 on both axes. The clip rectangle cuts it at x = 7, so the
    // ink stops at column 6, while its full height of 13 remains.
    EXPECT_EQ(InkBox(B->Canvas(), Rect(0, 0, 20, 20)), Rect(0, 0, 7, 13));
}

TEST(Themes, EditTextColours) {
    TThemeOn On(true);
    const HTHEME T = OpenThemeData(0, u"EDIT");
    // Starts at clNone so a failed call would leave a visible value behind.
    TColor C = clNone;
    ASSERT_TRUE(GetThemeColor(T, EP_EDITTEXT, ETS_DISABLED, TMT_TEXTCOLOR, C));
    EXPECT_EQ(C, TColor(0x6D6D6D));
    ASSERT_TRUE(GetThemeColor(T, EP_EDITTEXT, ETS_NORMAL, TMT_TEXTCOLOR, C));
    // Normal edit text follows the system's window text colour, compared after resolving it to
    // RGB.
    EXPECT_EQ(C, TColor(ColorToRGB(clWindowText)));
    // Property 1234 is unknown, so the call fails.
    EXPECT_FALSE(GetThemeColor(T, EP_EDITTEXT, ETS_NORMAL, 1234, C));
    // The button class has no edit text part, so the call fails.
    EXPECT_FALSE(GetThemeColor(OpenThemeData(0, u"BUTTON"), EP_EDITTEXT, ETS_NORMAL, TMT_TEXTCOLOR, C));
}

TEST(Themes, APictureOfTheElements) {
    TThemeOn On(true);
    const HTHEME Button = OpenThemeData(0, u"BUTTON"), Tree = OpenThemeData(0, u"TREEVIEW");
    // Ten 20-pixel cells side by side: eight check box states, then the closed and opened tree
    // glyphs.
    auto B = NewCanvasBitmap(8 * 20 + 2 * 20, 20, clBtnFace);
    // State S goes to cell S - 1, so the check box states are taken as consecutive values starting
    // at 1.
    for (int S = CBS_UNCHECKEDNORMAL; S <= CBS_CHECKEDDISABLED; ++S)
        DrawThemeBackground(Button, B->Canvas(), BP_CHECKBOX, S,
                            Rect((S - 1) * 20, 0, (S - 1) * 20 + 20, 20));
    DrawThemeBackground(Tree, B->Canvas(), TVP_GLYPH, GLPS_CLOSED, Rect(160, 0, 180, 20));
    DrawThemeBackground(Tree, B->Canvas(), TVP_GLYPH, GLPS_OPENED, Rect(180, 0, 200, 20));
    TTempFolder Folder;
    // Writes the canvas as a PNG so the elements can be inspected by eye.
    GrabToPng(B.get(), Folder, "theme_elements.png");
    // Confirms the two glyph cells on the right received ink over the background.
    EXPECT_NE(InkBox(B->Canvas(), Rect(160, 0, 200, 20), clBtnFace), TRect{});
}
