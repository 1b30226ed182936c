// The spin edit: limits, stepping numbers and the parts of dates and times, keys, the repeating
// halves of its button, and a bound field.
#include "dataaware/edits/daDBSpinEdit.h"
#include "EditTestSupport.h"
#include "dataaware/grids/MirrorTestSupport.h"
#include "platform/gui/SynthInput.h"

namespace {

// Builds a shown 300 by 120 form holding the spin edit and a plain edit, Other. The data type is
// set before Loaded is called, and the spin edit ends up focused, so a test makes it leave by
// moving the focus to Other.
struct TSpinForm {
    // Declared first, so it is constructed before the form and destroyed after it, covering the
    // whole life of the controls.
    TEditLocale Locale;
    TForm Form{nullptr};
    TdaDBSpinEdit* Spin = new TdaDBSpinEdit(&Form);
    TEdit* Other = new TEdit(&Form);
    explicit TSpinForm(TdaEditDataType Kind = daDefault) {
        Form.SetBounds(0, 0, 300, 120);
        Spin->SetParent(&Form);
        Spin->SetBounds(10, 10, 160, 22);
        Other->SetParent(&Form);
        Other->SetBounds(10, 60, 100, 21);
        Spin->SetUnboundDataType(Kind);
        Spin->Loaded();
        Form.Show();
        Spin->SetFocus();
    }
};

} // namespace

TEST(DBSpinEdit, LimitsApplyUnlessBothAreZero) {
    TSpinForm F;
    // With MinValue and MaxValue both still zero, a negative value is kept as set.
    F.Spin->SetValue(-5);
    EXPECT_EQ(F.Spin->Value(), -5) << "no limits";
    // Equal nonzero limits of 1 and 1 still count as limits, so each of -3, 1 and 7.5 reads back
    // as 1.
    F.Spin->SetMinValue(1);
    F.Spin->SetMaxValue(1);
    for (double V : {-3.0, 1.0, 7.5}) {
        F.Spin->SetValue(V);
        EXPECT_EQ(F.Spin->Value(), 1);
    }
    F.Spin->SetMinValue(0);
    F.Spin->SetMaxValue(10);
    // The text 12 is above MaxValue 10. The test checks it only after the focus has moved to
    // Other, and expects the clamped 10 by then.
    F.Spin->SetText(u"12");
    F.Other->SetFocus();
    EXPECT_EQ(F.Spin->Text(), u"10") << "leaving brings the value within the limits";
    F.Spin->SetText(u"");
    EXPECT_EQ(F.Spin->Value(), 0) << "an empty text reads MinValue";
}

TEST(DBSpinEdit, StepsNumbersWithKeysAndButtons) {
    TSpinForm F;
    // Starting from 0, two Up keys give 2.5 and then 5, and one Down gives back 2.5. The key steps
    // also mark the edit modified.
    F.Spin->SetIncrement(2.5);
    KeyMessages(F.Spin, VK_UP);
    KeyMessages(F.Spin, VK_UP);
    EXPECT_EQ(F.Spin->Text(), u"5");
    KeyMessages(F.Spin, VK_DOWN);
    EXPECT_EQ(F.Spin->Text(), u"2.5");
    EXPECT_TRUE(F.Spin->Modified());
    int After = 0;
    F.Spin->AfterUpClick = [&](TObject*) { ++After; };
    TdaSpinButton* B = F.Spin->Button();
    // A press and release at the horizontal middle, 2 pixels below the top, falls on the up half
    // of the button. It steps 2.5 to 5 and AfterUpClick runs once.
    ClickMessages(B, TPoint(B->Width() / 2, 2));
    EXPECT_EQ(F.Spin->Text(), u"5") << "a quick click steps once";
    EXPECT_EQ(After, 1);
}

TEST(DBSpinEdit, AHeldHalfRepeatsItsClick) {
    TSpinForm F;
    TdaSpinButton* B = F.Spin->Button();
    const TPoint Up(B->Width() / 2, 2);
    // Only the press is sent. The value can climb from 0 to 3 only through the half's repeat
    // timer, which WaitUntil polls for.
    MouseDownMessage(B, Up);
    ASSERT_TRUE(WaitUntil([&] { return F.Spin->Value() >= 3; }));
    EXPECT_EQ(B->UpButton()->RepeatTimer()->Interval(), 100u) << "after the first delay it repeats faster";
    // Held is read after the timer has run, so the release step is compared with whatever value
    // the repeats reached.
    const double Held = F.Spin->Value();
    MouseUpMessage(B, Up);
    EXPECT_EQ(F.Spin->Value(), Held + 1) << "the release inside clicks once more";
    EXPECT_FALSE(B->UpButton()->RepeatTimer()->Enabled());
}

TEST(DBSpinEdit, CharactersOfANumberEdit) {
    TSpinForm F;
    F.Spin->SelectAll();
    // The letters a and x are refused while the digits and the decimal point go in, leaving 1.5.
    TypeChars(F.Spin, u"1a.5x");
    EXPECT_EQ(F.Spin->Text(), u"1.5");
    // With the editor disabled, typing is refused, yet Up still steps by the default increment of
    // 1, from 1.5 to 2.5.
    F.Spin->SetEditorEnabled(false);
    TypeChars(F.Spin, u"7\b");
    EXPECT_EQ(F.Spin->Text(), u"1.5") << "digits and Backspace are refused";
    KeyMessages(F.Spin, VK_UP);
    EXPECT_EQ(F.Spin->Text(), u"2.5") << "the keys still step";
}

TEST(DBSpinEdit, StepsThePartOfADateOrTimeUnderTheCaret) {
    // Each case gives a data type, a starting text, a caret position counted from 0, the key, and
    // the text expected afterwards. Only the part of the value under the caret changes.
    struct TCase {
        TdaEditDataType Kind;
        const char16_t* Text;
        int Caret;
        Word Key;
        const char16_t* After;
    };
    // Caret 0 is in the month, so January 31 steps to February with the day held to 28. Caret 7 is
    // in the year of 2/29/2028, and 2029 has no February 29. Carets 3 and 2 are in the day, which
    // wraps 31 to 1 and 1 to 31 without touching the month. In the times, caret 9 is on AM; caret
    // 0 is on hour 12 AM, which steps down to 11 PM; caret 4 is on minute 59, which wraps to 00
    // and leaves the hour.
    const TCase Cases[] = {
        {daEdtDate, u"1/31/2026", 0, VK_UP, u"2/28/2026"},
        {daEdtDate, u"2/29/2028", 7, VK_UP, u"2/28/2029"},
        {daEdtDate, u"1/31/2026", 3, VK_UP, u"1/1/2026"},
        {daEdtDate, u"3/1/2026", 2, VK_DOWN, u"3/31/2026"},
        {daEdtTime, u"10:30:00 AM", 9, VK_UP, u"10:30:00 PM"},
        {daEdtTime, u"12:15:00 AM", 0, VK_DOWN, u"11:15:00 PM"},
        {daEdtTime, u"10:59:00 AM", 4, VK_UP, u"10:00:00 AM"},
    };
    for (const TCase& C : Cases) {
        // A fresh form per case, so neither the value nor the data type of one case carries into
        // the next.
        TSpinForm F(C.Kind);
        F.Spin->SetText(C.Text);
        F.Spin->SetSelStart(C.Caret);
        F.Spin->SetSelLength(0);
        KeyMessages(F.Spin, C.Key);
        EXPECT_EQ(F.Spin->Text(), C.After) << StringToUtf8(C.Text) << " caret " << C.Caret;
    }
}

TEST(DBSpinEdit, WholeDayInAnUnboundDateTimeEditShowsMidnight) {
    TSpinForm F(daEdtDateTime);
    EXPECT_EQ(F.Spin->Text(), u"") << "a new date edit starts empty";
    F.Spin->SetValue(EncodeDate(2026, 3, 7));
    EXPECT_EQ(F.Spin->Text(), u"3/7/2026 12:00:00 AM");
}

class DBSpinEditBound : public testing::TestWithParam<TDataSetKind> {};

// Each parameterized test runs once on an in-memory dataset and once on SQLite, named by KindName.
INSTANTIATE_TEST_SUITE_P(DataSets, DBSpinEditBound, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(DBSpinEditBound, StepsAndPostsAnIntegerField) {
    TSpinForm F;
    TDataSet* DS = MakeEditDataSet(&F.Form, GetParam());
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Spin->SetDataSource(Source);
    F.Spin->SetDataField(u"COUNT");
    // MaxValue 2 caps the three Up keys, so the text is expected to end at 2 whichever step
    // reaches the cap.
    F.Spin->SetMaxValue(2);
    F.Spin->SetFocus();
    for (int K = 0; K < 3; ++K)
        KeyMessages(F.Spin, VK_UP);
    EXPECT_EQ(F.Spin->Text(), u"2");
    // Leaving writes the stepped value into the field. Post then commits the record, returning the
    // dataset to browse state, which the read-only check below relies on.
    F.Other->SetFocus();
    EXPECT_EQ(DS->FieldByName(u"COUNT")->AsInteger(), 2);
    DS->Post();
    // A read-only link keeps the value.
    F.Spin->SetReadOnly(true);
    F.Spin->SetFocus();
    // While read-only, the Down key neither changes the text nor puts the dataset into edit state.
    KeyMessages(F.Spin, VK_DOWN);
    EXPECT_EQ(F.Spin->Text(), u"2");
    EXPECT_EQ(DS->State(), dsBrowse);
}

// A large integer steps as an integer does: every digit is kept, with no exponent, and the value
// posts; a display format shows every digit of it.
TEST_P(DBSpinEditBound, StepsAndPostsALargeIntegerFieldWithAllItsDigits) {
    // Each case pairs a display format with the text expected after one Up from 1000000000000000.
    // The empty format means none is set.
    const struct {
        const char16_t* DisplayFormat;
        const char16_t* Shown;
    } Cases[] = {{u"", u"1000000000000001"}, {u"#,##0", u"1,000,000,000,000,001"}};
    for (const auto& Case : Cases) {
        TSpinForm F;
        TDataSet* DS = MakeEditDataSet(&F.Form, GetParam());
        DS->Edit();
        DS->FieldByName(u"BIG")->SetAsString(u"1000000000000000");
        DS->Post();
        auto* Source = new TDataSource(&F.Form);
        Source->SetDataSet(DS);
        F.Spin->SetDataSource(Source);
        F.Spin->SetDataField(u"BIG");
        if (*Case.DisplayFormat) F.Spin->SetDisplayFormat(Case.DisplayFormat);
        F.Spin->SetFocus();
        KeyMessages(F.Spin, VK_UP);
        EXPECT_EQ(F.Spin->Text(), Case.Shown);
        // An empty result means the focus was allowed to move, so the stepped 1000000000000001 is
        // posted to BIG with none of its digits lost.
        EXPECT_EQ(FocusRefusedWith(F.Other), u"");
        EXPECT_EQ(DS->FieldByName(u"BIG")->AsString(), u"1000000000000001");
    }
}

TEST(DBSpinEdit, RightToLeftItsButtonStandsAtTheLeftHoweverTheDirectionArrived) {
    // The direction given by the edit itself or by its form, in both cases after the edit was
    // placed and shown: the window is made again and the button moves to the left edge.
    for (bool FromForm : {false, true}) {
        SCOPED_TRACE(FromForm ? "from the form" : "the edit's own");
        TSpinForm L, R;
        L.Spin->SetValue(1234);
        R.Spin->SetValue(1234);
        if (FromForm)
            R.Form.SetBiDiMode(bdRightToLeft);
        else
            R.Spin->SetBiDiMode(bdRightToLeft);
        L.Other->SetFocus();
        R.Other->SetFocus();
        ProcessMessages();
        ASSERT_TRUE(R.Spin->UseRightToLeftAlignment());
        // The right-to-left button is the reference one mirrored across the client width: its left
        // is W minus the reference's right, so a button that ended at W stands at 0.
        const TRect BL = L.Spin->Button()->BoundsRect(), BR = R.Spin->Button()->BoundsRect();
        const int W = R.Spin->ClientWidth();
        EXPECT_EQ(BR, TRect(W - BL.Right, BL.Top, W - BL.Left, BL.Bottom));
        EXPECT_EQ(BR.Left, 0);
        // The number is painted clear of the button, at the far side.
        const TClientShot Shot(R.Spin);
        // The area searched runs from one pixel past the button to one pixel short of the right
        // edge, skipping the outer pixel rows.
        const TRect Ink = InkIn(Shot, TRect(BR.Right + 1, 1, W - 1, Shot.Height - 1));
        ASSERT_FALSE(Ink.IsEmpty());
        EXPECT_GT(Ink.Left, W / 2);
        // At the height it has left to right.
        const TClientShot LS(L.Spin);
        const TRect LI = InkIn(LS, TRect(1, 1, BL.Left - 1, LS.Height - 1));
        EXPECT_EQ(Ink.Top, LI.Top);
        EXPECT_EQ(Ink.Bottom, LI.Bottom);
        // A click at the left edge's upper half steps up.
        R.Spin->SetFocus();
        ProcessMessages();
        // The point is the button's horizontal middle, 3 pixels below its top, so it lies in the
        // upper half. A step up turns 1234 into 1235.
        SynthSystemClick(R.Spin, TPoint(BR.Left + BR.Width() / 2, BR.Top + 3));
        ProcessMessages();
        EXPECT_EQ(R.Spin->Value(), 1235);
    }
}

TEST(DBSpinEdit, ItsButtonStandsInsideTheBorderItHas) {
    struct TCase {
        TBorderStyle Border;
        bool Ctl3D;
        TRect Expected; // in the edit's client area, for a 161 by 24 edit
    };
    // Both borderless cases expect the same rectangle whatever Ctl3D is; only with a single border
    // does Ctl3D move the button.
    for (const TCase& C : {TCase{Controls::bsNone, true, TRect(145, 1, 160, 23)},
                           TCase{Controls::bsNone, false, TRect(145, 1, 160, 23)},
                           TCase{Controls::bsSingle, true, TRect(142, 0, 157, 21)},
                           TCase{Controls::bsSingle, false, TRect(143, 1, 158, 21)}}) {
        SCOPED_TRACE(std::to_string(int(C.Border)) + (C.Ctl3D ? " 3-D" : ""));
        TSpinForm F;
        // AutoSize is turned off first so the edit keeps the 161 by 24 size the expected
        // rectangles are given for.
        F.Spin->SetAutoSize(false);
        F.Spin->SetBorderStyle(C.Border);
        F.Spin->SetCtl3D(C.Ctl3D);
        F.Spin->SetBounds(10, 10, 161, 24);
        ProcessMessages();
        EXPECT_EQ(F.Spin->Button()->BoundsRect(), C.Expected);
    }
}

TEST(DBSpinEdit, AHalfIsHotOnlyWhileThePointerIsOverIt) {
    TSpinForm F;
    TdaSpinButton* B = F.Spin->Button();
    TdaTimerSpeedButton* Up = B->UpButton();
    std::vector<UINT> Seen;
    // The up half's window procedure is wrapped to record each enter and leave notice, passing
    // every message on to the saved procedure.
    const TWndMethod Old = Up->WindowProc();
    Up->SetWindowProc([&, Old](TMessage& M) {
        if (M.Msg == CM_MOUSEENTER || M.Msg == CM_MOUSELEAVE) Seen.push_back(M.Msg);
        Old(M);
    });
    MouseMessage(B, WM_MOUSEMOVE, TPoint(B->Width() / 2, 2));
    EXPECT_TRUE(Up->MouseInControl);
    EXPECT_EQ(GetCaptureControl(), nullptr) << "the pointer's tracking tells it it is left";
    // Out of the button, down the form: the half is no longer hot.
    MouseMessage(B, WM_MOUSEMOVE, TPoint(B->Width() / 2, B->Height() + 40));
    EXPECT_FALSE(Up->MouseInControl);
    MouseMessage(&F.Form, WM_MOUSEMOVE, TPoint(200, 90));
    EXPECT_EQ(Seen, (std::vector<UINT>{CM_MOUSEENTER, CM_MOUSELEAVE}));
    // Left for another window without a move over the button: no longer hot either.
    MouseMessage(B, WM_MOUSEMOVE, TPoint(B->Width() / 2, 2));
    ASSERT_TRUE(Up->MouseInControl);
    MouseMessage(&F.Form, WM_MOUSEMOVE, TPoint(200, 90));
    EXPECT_FALSE(Up->MouseInControl);
    // The original procedure is put back before Seen, which the lambda refers to, goes out of
    // scope.
    Up->SetWindowProc(Old);
}

namespace {
// Reads the WS_CLIPCHILDREN bit from the control's window style.
bool ClipsChildren(TWinControl* C) {
    return (GetWindowLong(C->WindowHandle(), GWL_STYLE) & WS_CLIPCHILDREN) != 0;
}
} // namespace

TEST(DBSpinEdit, AFlatOrSeeThroughButtonIsNotClippedOutOfTheEdit) {
    TSpinForm F;
    ASSERT_TRUE(ClipsChildren(F.Spin));
    F.Spin->ButtonEffects()->SetFlat(true);
    EXPECT_FALSE(ClipsChildren(F.Spin));
    F.Spin->ButtonEffects()->SetFlat(false);
    EXPECT_TRUE(ClipsChildren(F.Spin));
    F.Spin->ButtonEffects()->SetTransparent(true);
    EXPECT_FALSE(ClipsChildren(F.Spin));
}

TEST(DBSpinEdit, LeavingTheEditMakesAFlatButtonsHalvesSeeThrough) {
    for (const bool Flat : {true, false}) {
        SCOPED_TRACE(Flat ? "flat" : "transparent");
        TSpinForm F;
        if (Flat)
            F.Spin->ButtonEffects()->SetFlat(true);
        else
            F.Spin->ButtonEffects()->SetTransparent(true);
        TdaTimerSpeedButton* Halves[] = {F.Spin->Button()->UpButton(), F.Spin->Button()->DownButton()};
        // The halves are made opaque and WS_CLIPCHILDREN is set by hand while the edit is focused,
        // so the checks after leaving show only what leaving itself does.
        for (TdaTimerSpeedButton* H : Halves)
            H->SetTransparent(false);
        const HWND Wnd = F.Spin->WindowHandle();
        SetWindowLong(Wnd, GWL_STYLE, GetWindowLong(Wnd, GWL_STYLE) | WS_CLIPCHILDREN);
        ASSERT_TRUE(F.Spin->Focused());
        F.Other->SetFocus();
        ProcessMessages();
        for (TdaTimerSpeedButton* H : Halves) {
            EXPECT_TRUE(H->Transparent());
            EXPECT_FALSE(H->ControlStyle().Contains(csOpaque));
        }
        EXPECT_FALSE(ClipsChildren(F.Spin));
    }
    // Plain effects leave the halves as they are.
    TSpinForm F;
    F.Spin->Button()->UpButton()->SetTransparent(false);
    F.Other->SetFocus();
    ProcessMessages();
    EXPECT_FALSE(F.Spin->Button()->UpButton()->Transparent());
    EXPECT_TRUE(ClipsChildren(F.Spin));
}

// The mouse leaving a flat button lets what lies under a see-through edit show again: its place
// in the parent (two pixels further in for an edit with a border), or, while the edit's own
// window is see-through, in the edit and the parents it lets show.
TEST(DBSpinEdit, TheMouseLeavingAFlatButtonRepaintsWhatLiesUnderASeeThroughEdit) {
    struct TCase {
        TBorderStyle Border;
        bool SeeThroughWindow;
    };
    for (const TCase& C :
         {TCase{Controls::bsNone, false}, TCase{Controls::bsSingle, false}, TCase{Controls::bsNone, true}}) {
        SCOPED_TRACE(std::to_string(int(C.Border)) + (C.SeeThroughWindow ? " see-through window" : ""));
        TSpinForm F;
        // An enabled, transparent frame with the focus elsewhere makes the edit see-through, which
        // is asserted before the helper runs. The helper's last two arguments say whether there is
        // a border and whether the edit's own window is see-through.
        F.Spin->Frame()->SetEnabled(true);
        F.Spin->Frame()->SetTransparent(true);
        F.Spin->SetBorderStyle(C.Border);
        F.Spin->ButtonEffects()->SetFlat(true);
        F.Other->SetFocus();
        ProcessMessages();
        ASSERT_TRUE(F.Spin->isTransparentEffective());
        ExpectTheButtonsPlaceRepaintedOnLeaving(F.Spin, F.Spin->Button(), C.Border != Controls::bsNone,
                                                C.SeeThroughWindow);
    }
}

// The spin button is an opaque framed window that holds no other controls; the edit's button and
// halves are painted in a grid's copies, and the edit's name never becomes its text.
TEST(DBSpinEdit, ItsPartsCarryTheStylesTheyAreMadeWith) {
    TSpinForm F;
    const TControlStyle Button = F.Spin->Button()->ControlStyle();
    EXPECT_TRUE(Button.Contains(csOpaque));
    EXPECT_FALSE(Button.Contains(csFramed)) << "the edit's button drops the frame again";
    EXPECT_FALSE(Button.Contains(csAcceptsControls));
    EXPECT_FALSE(Button.Contains(csSetCaption));
    EXPECT_TRUE(Button.Contains(csReplicatable));
    EXPECT_TRUE(F.Spin->Button()->UpButton()->ControlStyle().Contains(csReplicatable));
    EXPECT_TRUE(F.Spin->Button()->DownButton()->ControlStyle().Contains(csReplicatable));
    EXPECT_FALSE(F.Spin->ControlStyle().Contains(csSetCaption));
    // A spin button made alone, with no owner, keeps csFramed, unlike the edit's own button.
    TdaSpinButton Alone(nullptr);
    EXPECT_TRUE(Alone.ControlStyle().Contains(csFramed));
}
