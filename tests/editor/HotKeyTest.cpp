/*
 * Exercises the hot key control and the text it gives a key with modifiers. It covers the naming
 * function on its own, then a live TCodeHotKey on a shown form that is fed key messages, its
 * painted image, and keys pressed on synthetic keyboard layouts. The fixture builds a fresh form
 * with one focused control before each test and destroys the form afterwards. The control is made
 * with the form as its owner and is never deleted on its own, so resetting the form is what ends
 * it.
 */
#include "editor/HotKey.h"

#include "platform/base/Strings.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Keyboard.h"
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

#include <memory>

// Modifiers are named in the order Ctrl, Shift, Alt whatever the set holds, so {ssAlt, ssCtrl}
// gives "Ctrl+Alt+F5". A key of 0 leaves only the modifiers with a trailing plus, and no key and
// no modifier gives "(None)".
TEST(HotKey, TextOfKeyAndModifiers) {
    struct Case {
        Word Key;
        TShiftState Shift;
        const char16_t* Text;
    };
    const Case Cases[] = {
        {Word('A'), {}, u"A"},
        {Word('B'), {ssCtrl, ssShift}, u"Ctrl+Shift+B"},
        {VK_F5, {ssAlt, ssCtrl}, u"Ctrl+Alt+F5"},
        {0, {ssCtrl}, u"Ctrl+"},
        {0, {}, u"(None)"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(HotKeyText(C.Key, C.Shift), String(C.Text)) << U8(C.Text);
}

class HotKeyControl : public ::testing::Test {
protected:
    // The form is shown before SetFocus so the control is visible when it takes focus, and the key
    // messages in the tests below reach a focused control.
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 100);
        Edit = new TCodeHotKey(Form.get());
        Edit->SetParent(Form.get());
        Form->Show();
        Edit->SetFocus();
    }
    void TearDown() override { Form.reset(); }
    std::unique_ptr<TForm> Form;
    TCodeHotKey* Edit = nullptr;
};

TEST_F(HotKeyControl, RecordsKeysWithValidModifiers) {
    EXPECT_EQ(Edit->HotKey(), ShortCut(Word('A'), {ssAlt})) << "a plain key is not taken: Alt+A";
    EXPECT_EQ(Edit->Text(), u"Alt+A");
    struct Case {
        Word Key;
        TShiftState Shift;
        TShiftState Recorded;
        const char16_t* Shown;
    };
    // The control starts with InvalidKeys [hcNone,hcShift] and Modifiers [hkAlt], as the published
    // defaults list shows. So a plain A and a Shift-only C are both recorded with Alt in place of
    // their own modifiers, while Ctrl+Shift and Ctrl are kept as pressed.
    const Case Cases[] = {
        {Word('A'), {}, {ssAlt}, u"Alt+A"},
        {Word('B'), {ssCtrl, ssShift}, {ssCtrl, ssShift}, u"Ctrl+Shift+B"},
        {Word('C'), {ssShift}, {ssAlt}, u"Alt+C"},
        {VK_F2, {ssCtrl}, {ssCtrl}, u"Ctrl+F2"},
    };
    for (const Case& C : Cases) {
        KeyMessages(Edit, C.Key, C.Shift);
        EXPECT_EQ(Edit->HotKey(), ShortCut(C.Key, C.Recorded)) << U8(C.Shown);
        EXPECT_EQ(Edit->Text(), String(C.Shown));
    }
    // With no invalid combination left, a plain D is taken as it is.
    Edit->SetInvalidKeys({});
    KeyMessages(Edit, Word('D'));
    EXPECT_EQ(Edit->Text(), u"D");
    Edit->SetModifiers({hkCtrl});
    Edit->SetInvalidKeys({hcNone});
    EXPECT_EQ(Edit->Text(), u"Ctrl+D") << "the recorded key follows the new rule";
    // The control must ask for arrow and Tab keys in WM_GETDLGCODE, or a dialog would use them to
    // move focus instead of letting them be recorded.
    EXPECT_EQ(Edit->Perform(WM_GETDLGCODE) & (DLGC_WANTARROWS | DLGC_WANTTAB),
              LRESULT(DLGC_WANTARROWS | DLGC_WANTTAB));
}

// Ctrl alone records nothing, so HotKey stays 0, but it shows "Ctrl+", the same text HotKeyText
// gives key 0 with Ctrl. Releasing it shows "(None)" again.
TEST_F(HotKeyControl, ModifierAloneIsShownUntilReleased) {
    TestDriverDetail::THeldModifiers Held({ssCtrl});
    SendMessage(Edit->Handle(), WM_KEYDOWN, VK_CONTROL, 1);
    EXPECT_EQ(Edit->HotKey(), 0);
    EXPECT_EQ(Edit->Text(), u"Ctrl+");
    SendMessage(Edit->Handle(), WM_KEYUP, VK_CONTROL, 1);
    EXPECT_EQ(Edit->Text(), u"(None)");
}

// The grabbed picture is saved in the temporary folder for inspection. The ink is searched 2
// pixels inside the edge, so the sunken border itself is not counted as text.
TEST_F(HotKeyControl, PaintsItsTextInsideTheBorder) {
    TTempFolder Dir;
    Edit->SetHotKey(ShortCut(Word('B'), {ssCtrl, ssShift}));
    auto B = GrabControl(Edit);
    GrabToPng(B.get(), Dir, "hot-key.png");
    EXPECT_EQ(PixelOf(*B, 0, 0), TColor(ColorToRGB(clBtnShadow))) << "sunken edge";
    const TRect Ink = InkBox(B->Canvas(), Rect(2, 2, B->Width() - 2, B->Height() - 2));
    ASSERT_FALSE(Ink.IsEmpty());
    EXPECT_GE(Ink.Left, 3);
    // Half the width of "Ctrl+Shift" is a loose floor: it passes for the whole "Ctrl+Shift+B" but
    // fails when little or nothing is drawn.
    EXPECT_GT(Ink.Width(), B->Canvas()->TextWidth(u"Ctrl+Shift") / 2);
}

// On each layout a key is recorded by its own code with its modifiers and named by the character it
// types there: no two keys share a shortcut, and the digit row is recorded as its digits.
TEST_F(HotKeyControl, RecordsEachKeyAndNamesItByItsCharacterOnTheLayout) {
    // Place is the XKB name of a physical key, so one place differs by layout: AC10 records
    // VK_OEM_1 on de, ru and tr, yet each names it by a different character.
    struct TRow {
        const char* Layout;
        const char* Place;
        TShiftState Shift;
        Word Key;
        const char16_t* Shown;
    };
    const TRow Rows[] = {
        {"us", "AE12", {ssCtrl}, VK_OEM_PLUS, u"Ctrl+="},
        {"de", "AC10", {ssCtrl}, VK_OEM_1, u"Ctrl+\u00D6"},
        {"de", "AC11", {ssCtrl}, VK_OEM_7, u"Ctrl+\u00C4"},
        {"de", "AD12", {ssCtrl}, VK_OEM_6, u"Ctrl++"},
        {"de", "BKSL", {ssCtrl}, VK_OEM_5, u"Ctrl+#"},
        {"de", "AD06", {ssCtrl}, 'Z', u"Ctrl+Z"},
        {"de", "TLDE", {ssCtrl}, VK_OEM_3, u"Ctrl+^"},
        {"de", "AE12", {ssCtrl}, VK_OEM_PLUS, u"Ctrl+\u00B4"},
        {"fr", "AD11", {ssCtrl}, VK_OEM_4, u"Ctrl+^"},
        {"fr", "AE02", {ssCtrl}, '2', u"Ctrl+2"},
        {"fr", "AB07", {ssCtrl}, VK_OEM_8, u"Ctrl+,"},
        {"ru", "AC04", {ssCtrl}, 'F', u"Ctrl+F"},
        {"ru", "AC10", {ssCtrl}, VK_OEM_1, u"Ctrl+\u0416"},
        {"tr", "AC10", {ssCtrl}, VK_OEM_1, u"Ctrl+\u015E"},
    };
    // Runs on every way out of the test, including an ASSERT that leaves the loop early, so later
    // tests are not run on another layout.
    TScopeExit Restore([] { SetSynthKeyboardLayout(String(u"us")); });
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Layout) + " " + Row.Place);
        ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(Row.Layout)));
        SynthPlaceKey(Edit, Utf8ToString(Row.Place), Row.Shift);
        EXPECT_EQ(Edit->HotKey(), ShortCut(Row.Key, Row.Shift));
        EXPECT_EQ(U8(Edit->Text()), U8(Row.Shown));
        // The recorded shortcut is named the same way when it is set again.
        Edit->SetHotKey(Edit->HotKey());
        EXPECT_EQ(U8(Edit->Text()), U8(Row.Shown));
    }
}
