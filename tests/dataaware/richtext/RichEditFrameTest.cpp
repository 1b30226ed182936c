// The rich text control's flat frame as the focus comes and goes: the non-focus colour while it
// has no focus, a see-through window with a transparent frame, and the gutter beside the
// scrolled text.
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

struct FrameForm {
    TForm Form{nullptr};
    TEdit* Other = new TEdit(&Form);
    TdaDBRichEdit* R = new TdaDBRichEdit(&Form);
    // The frame is set before the window is made, as a stored form sets it.
    explicit FrameForm(const std::function<void(TdaEditFrame&)>& SetFrame) {
        Form.SetBounds(0, 0, 420, 260);
        Form.SetColor(clRed);
        Other->SetParent(&Form);
        Other->SetBounds(10, 200, 120, 24);
        R->SetParent(&Form);
        R->SetBounds(10, 10, 300, 120);
        R->SetColor(clWindow);
        TdaEditFrame Frame(nullptr);
        SetFrame(Frame);
        R->SetFrame(&Frame);
        R->SetText(u"void setup() {}");
        Form.Show();
        Other->SetFocus();
        ProcessMessages();
    }
    // The colour on the screen at a point of the control without text.
    TColorRef Shown() {
        const std::unique_ptr<TBitmap> Shot = GrabControl(&Form);
        return RgbOf(*Shot, R->Left() + 250, R->Top() + 90);
    }
    bool SeeThrough() const { return GetWindowLong(R->WindowHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT; }
    void Enter() {
        R->SetFocus();
        ProcessMessages();
        ASSERT_TRUE(R->Focused());
    }
    void Leave() {
        Other->SetFocus();
        ProcessMessages();
        ASSERT_FALSE(R->Focused());
    }
};

} // namespace

TEST(RichEditFrame, WithoutTheFocusTheControlShowsTheFramesNonFocusColour) {
    FrameForm F([](TdaEditFrame& Frame) {
        Frame.SetEnabled(true);
        Frame.NonFocusColor = clYellow;
    });
    EXPECT_EQ(F.R->BorderStyle(), Controls::bsNone) << "the frame takes the border's place";
    // Made without the focus: the non-focus colour from the start.
    EXPECT_EQ(F.R->Color(), clYellow);
    EXPECT_EQ(F.R->LastColor, clWindow);
    EXPECT_EQ(F.Shown(), ColorToRGB(clYellow));
    F.Enter();
    EXPECT_EQ(F.R->Color(), clWindow);
    EXPECT_EQ(F.Shown(), ColorToRGB(clWindow));
    F.Leave();
    EXPECT_EQ(F.R->Color(), clYellow);
    EXPECT_EQ(F.Shown(), ColorToRGB(clYellow));
    // Told twice that it was left (a grid writes its cell control's field so), it still knows
    // its own colour.
    F.R->Perform(CM_EXIT, 0, 0);
    EXPECT_EQ(F.R->LastColor, clWindow);
    F.Enter();
    EXPECT_EQ(F.R->Color(), clWindow);
    // A window made again without the focus shows the non-focus colour and keeps the own one.
    F.Leave();
    F.R->Perform(CM_RECREATEWND, 0, 0);
    ProcessMessages();
    EXPECT_EQ(F.R->Color(), clYellow);
    F.Enter();
    EXPECT_EQ(F.R->Color(), clWindow);
    // A frame with another non-focus colour takes over at once; one without gives the control's
    // own colour back.
    F.Leave();
    TdaEditFrame Green(nullptr);
    Green.SetEnabled(true);
    Green.NonFocusColor = clLime;
    F.R->SetFrame(&Green);
    EXPECT_EQ(F.R->Color(), clLime);
    TdaEditFrame None(nullptr);
    None.SetEnabled(true);
    F.R->SetFrame(&None);
    ProcessMessages();
    EXPECT_EQ(F.R->Color(), clWindow);
    EXPECT_EQ(F.Shown(), ColorToRGB(clWindow));
}

// A controller gives the control its frame when it is set, as it does to its other edits.
TEST(RichEditFrame, AControllersFrameIsTheControlsOnceItIsSet) {
    FrameForm F([](TdaEditFrame&) {});
    auto* Controller = new TdaController(&F.Form);
    Controller->Frame()->SetEnabled(true);
    Controller->Frame()->NonFocusColor = clYellow;
    F.R->SetController(Controller);
    ProcessMessages();
    EXPECT_TRUE(F.R->Frame()->Enabled());
    EXPECT_EQ(F.R->Frame()->NonFocusColor, clYellow);
    EXPECT_EQ(Controller->ControlList()->IndexOf(static_cast<TObject*>(F.R)), 0);
    EXPECT_EQ(F.R->Color(), clYellow) << "no focus: the non-focus colour";
    F.R->SetController(nullptr);
}

TEST(RichEditFrame, NoColourChangesWithoutAFrameOrANonFocusColour) {
    const std::function<void(TdaEditFrame&)> Frames[] = {
        [](TdaEditFrame& Frame) { Frame.NonFocusColor = clYellow; },
        [](TdaEditFrame& Frame) { Frame.SetEnabled(true); },
    };
    for (const auto& SetFrame : Frames) {
        FrameForm F(SetFrame);
        EXPECT_EQ(F.R->Color(), clWindow);
        F.Enter();
        F.Leave();
        EXPECT_EQ(F.R->Color(), clWindow);
        EXPECT_EQ(F.R->LastColor, clNone);
        EXPECT_EQ(F.Shown(), ColorToRGB(clWindow));
    }
}

TEST(RichEditFrame, ATransparentFrameShowsTheParentUnderTheTextUntilTheControlIsFocused) {
    FrameForm F([](TdaEditFrame& Frame) {
        Frame.SetEnabled(true);
        Frame.SetTransparent(true);
        Frame.NonFocusColor = clYellow; // a see-through control takes no colour
    });
    EXPECT_TRUE(F.SeeThrough());
    EXPECT_FALSE(GetWindowLong(F.Form.WindowHandle(), GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_EQ(F.Shown(), ColorToRGB(clRed));
    EXPECT_EQ(F.R->Color(), clWindow);
    TRect Unfocused;
    F.R->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Unfocused));
    // Focused it is opaque, its text one pixel lower inside the frame.
    F.Enter();
    EXPECT_FALSE(F.SeeThrough());
    EXPECT_EQ(F.Shown(), ColorToRGB(clWindow));
    TRect Focused;
    F.R->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Focused));
    EXPECT_EQ(Focused.Top, Unfocused.Top + 1);
    F.Leave();
    EXPECT_TRUE(F.SeeThrough());
    EXPECT_EQ(F.Shown(), ColorToRGB(clRed));
    // The text still shows over the parent.
    const std::unique_ptr<TBitmap> Shot = GrabControl(&F.Form);
    const TRect Ink = InkBox(
        Shot->Canvas(), TRect(F.R->Left() + 4, F.R->Top() + 4, F.R->Left() + 200, F.R->Top() + 30), clRed);
    EXPECT_LT(Ink.Left, Ink.Right);
    // Switched off, the window is opaque again.
    TdaEditFrame Plain(nullptr);
    Plain.SetEnabled(true);
    F.R->SetFrame(&Plain);
    ProcessMessages();
    EXPECT_FALSE(F.SeeThrough());
    EXPECT_EQ(F.Shown(), ColorToRGB(clWindow));
}

TEST(RichEditFrame, TheGutterBesideAFocusedFramedControlStaysBlankWhileTheTextScrolls) {
    FrameForm F([](TdaEditFrame& Frame) { Frame.SetEnabled(true); });
    F.R->SetGutterWidth(30);
    String Text;
    for (int I = 1; I <= 40; ++I)
        Text += u"line " + IntToStr(I) + u"\r\n";
    F.R->SetText(Text);
    F.Enter();
    F.R->SetSelStart(0);
    for (int I = 0; I < 30; ++I)
        KeyMessages(F.R, VK_DOWN);
    ProcessMessages();
    TRect Loc;
    F.R->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Loc));
    ASSERT_GT(Loc.Left, 20);
    ASSERT_GT(F.R->CharFromPos(Loc.Left, Loc.Top), 0) << "the text scrolled";
    const std::unique_ptr<TBitmap> Shot = GrabControl(F.R);
    const int Bottom = F.R->ClientHeight() - 3;
    // Nothing but the control's colour between the frame and the text.
    EXPECT_TRUE(InkBox(Shot->Canvas(), TRect(3, 3, Loc.Left - 1, Bottom), clWindow).IsEmpty());
    // The text is there, right of it.
    const TRect Ink = InkBox(Shot->Canvas(), TRect(3, 3, F.R->ClientWidth() - 3, Bottom), clWindow);
    EXPECT_GE(Ink.Left, Loc.Left);
}

TEST(RichEditFocus, AutoSelectSelectsTheWholeTextOnEntryAndOnlyThen) {
    FrameForm F([](TdaEditFrame&) {});
    F.R->SetSelStart(3);
    F.Enter();
    EXPECT_EQ(F.R->SelLength(), 0) << "off by default";
    F.Leave();
    F.R->SetAutoSelect(true);
    F.R->SetSelStart(3);
    F.Enter();
    EXPECT_EQ(F.R->SelStart(), 0);
    EXPECT_EQ(F.R->SelLength(), static_cast<int>(F.R->Text().size()));
}

TEST(RichEditFrame, AWheelTurnOnASeeThroughControlGivesItTheFocusFirst) {
    FrameForm F([](TdaEditFrame& Frame) {
        Frame.SetEnabled(true);
        Frame.SetTransparent(true);
    });
    ASSERT_TRUE(F.SeeThrough());
    SynthWheel(F.R, TPoint(100, 60), -120);
    ProcessMessages();
    EXPECT_TRUE(F.R->Focused());
    EXPECT_FALSE(F.SeeThrough()) << "focused, it is opaque";
    // An opaque control is scrolled where it is, the focus stays.
    F.Leave();
    TdaEditFrame Plain(nullptr);
    Plain.SetEnabled(true);
    F.R->SetFrame(&Plain);
    SynthWheel(F.R, TPoint(100, 60), -120);
    ProcessMessages();
    EXPECT_FALSE(F.R->Focused());
}
