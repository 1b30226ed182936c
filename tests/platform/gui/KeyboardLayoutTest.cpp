// Key codes and typed characters on the keyboard layouts of the system's keyboard descriptions,
// with the key events made as the X server sends them: a typing key's code follows its place and
// the layout, never Shift; its release has its press's code; Ctrl without Alt types what the one
// table of Ctrl's characters says.
#include "KeyboardLayoutTable.h"
#include "support/GuiTestSupport.h"
#include "support/TestDriver.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/Menus.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::literals;
using LayoutTable::LayoutKeys;
using LayoutTable::TLayoutKey;

// An edit that keeps the road of its keys: each key-down's and key-up's code, and each character.
class TRoadEdit : public TEdit {
public:
    using TEdit::TEdit;
    std::vector<Word> Downs, Ups;
    String Chars;

protected:
    void WndProc(TMessage& M) override {
        if (M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN) Downs.push_back(Word(M.WParam));
        if (M.Msg == WM_KEYUP || M.Msg == WM_SYSKEYUP) Ups.push_back(Word(M.WParam));
        if (M.Msg == WM_CHAR || M.Msg == WM_SYSCHAR) Chars += Char(M.WParam);
        TEdit::WndProc(M);
    }
};

// A road edit that fills a form on show and has the focus.
TRoadEdit* FocusedRoadEdit(TForm& Form) {
    auto* Edit = new TRoadEdit(&Form);
    Edit->SetParent(&Form);
    Form.Show();
    Edit->SetFocus();
    return Edit;
}

class LayoutKey : public ::testing::TestWithParam<TLayoutKey> {
protected:
    void SetUp() override { ASSERT_TRUE(SetSynthKeyboardLayout(String(u"us"))); }
    void TearDown() override { SetSynthKeyboardLayout(String(u"us")); }
};

std::string RowName(const TLayoutKey& K) {
    std::string Name = std::string(K.Layout) + "_";
    if (K.Shift.Contains(ssCtrl)) Name += "Ctrl";
    if (K.Shift.Contains(ssShift)) Name += "Shift";
    return Name + K.Place;
}

} // namespace

TEST_P(LayoutKey, HasItsPlacesCodeAndTypesItsCharacter) {
    const TLayoutKey& K = GetParam();
    ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(K.Layout)));
    TForm Form(nullptr);
    auto* Edit = FocusedRoadEdit(Form);
    ASSERT_TRUE(Edit->Focused());

    SynthPlaceKey(Edit, Utf8ToString(K.Place), K.Shift);

    const std::vector<Word> Code{K.Code};
    EXPECT_EQ(Edit->Downs, Code);
    EXPECT_EQ(Edit->Ups, Code);
    EXPECT_EQ(Edit->Chars, String(K.Typed));
    // The character is the key's own on the layout, whatever the key-down's code, and with Ctrl
    // the table's.
    if (K.Shift.Contains(ssCtrl))
        EXPECT_EQ(CtrlChar(K.Code, K.Shift).value_or(u'?'), K.Typed.empty() ? u'?' : K.Typed[0]);
    else if (K.Typed.size() == 1 && K.Typed[0] >= 0x20) {
        EXPECT_EQ(KeyChar(K.Code, K.Shift), K.Typed[0]);
    }
    EXPECT_GE(GetKeyState(K.Code), 0);
    Form.Hide();
}

INSTANTIATE_TEST_SUITE_P(Keyboard, LayoutKey, ::testing::ValuesIn(LayoutKeys),
                         [](const auto& Info) { return RowName(Info.param); });

// Every typing key of a layout has a code of its own; the digit row is '1'..'9', '0'.
TEST(KeyboardLayout, EveryKeyHasACodeOfItsOwn) {
    const char* Rows[] = {"TLDE", "AE01", "AE02", "AE03", "AE04", "AE05", "AE06", "AE07", "AE08", "AE09",
                          "AE10", "AE11", "AE12", "AD01", "AD02", "AD03", "AD04", "AD05", "AD06", "AD07",
                          "AD08", "AD09", "AD10", "AD11", "AD12", "AC01", "AC02", "AC03", "AC04", "AC05",
                          "AC06", "AC07", "AC08", "AC09", "AC10", "AC11", "BKSL", "AB01", "AB02", "AB03",
                          "AB04", "AB05", "AB06", "AB07", "AB08", "AB09", "AB10", "LSGT"};
    TScopeExit Restore([] { SetSynthKeyboardLayout(String(u"us")); });
    for (const char* Layout : {"us", "de", "fr", "ru", "tr"}) {
        SCOPED_TRACE(Layout);
        ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(Layout)));
        TForm Form(nullptr);
        auto* Edit = FocusedRoadEdit(Form);
        for (const char* Place : Rows)
            SynthPlaceKey(Edit, Utf8ToString(Place));
        ASSERT_EQ(Edit->Downs.size(), std::size(Rows));
        EXPECT_EQ(std::set<Word>(Edit->Downs.begin(), Edit->Downs.end()).size(), std::size(Rows));
        EXPECT_EQ(Edit->Downs, Edit->Ups);
        for (int I = 0; I < 10; ++I)
            EXPECT_EQ(Edit->Downs[size_t(1 + I)], Word(I == 9 ? '0' : '1' + I));
        for (Word Code : Edit->Downs)
            EXPECT_NE(Code, Word(VK_PACKET));
        Form.Hide();
    }
}

// German Shift+6 pressed, Shift let go first, then 6: the release is the press's key.
TEST(KeyboardLayout, AReleaseHasItsPresssCode) {
    TScopeExit Restore([] { SetSynthKeyboardLayout(String(u"us")); });
    ASSERT_TRUE(SetSynthKeyboardLayout(String(u"de")));
    TForm Form(nullptr);
    auto* Edit = FocusedRoadEdit(Form);
    SynthPlaceKeyDown(Edit, String(u"AE06"), {ssShift});
    EXPECT_LT(GetKeyState('6'), 0);
    SetKeyState(VK_SHIFT, false);
    SynthPlaceKeyUp(Edit, String(u"AE06"));
    EXPECT_EQ(Edit->Downs, std::vector<Word>{'6'});
    EXPECT_EQ(Edit->Ups, std::vector<Word>{'6'});
    EXPECT_EQ(Edit->Chars, String(u"&"));
    EXPECT_GE(GetKeyState('6'), 0);
    EXPECT_GE(GetKeyState('7'), 0);
    Form.Hide();
}

namespace {

// A key's name in shortcuts on a layout: punctuation, the layout's own keys and its dead keys.
struct TLayoutKeyName {
    const char* Layout;
    const char* Place;
    const char16_t* Name;
};

const TLayoutKeyName LayoutKeyNames[] = {
    {"us", "AC10", u";"},      {"us", "AE12", u"="},      {"us", "AB08", u","},
    {"us", "AD11", u"["},      {"us", "BKSL", u"\\"},     {"us", "TLDE", u"`"},
    {"us", "AC11", u"'"},      {"us", "AB10", u"/"},      {"de", "AB08", u","},
    {"de", "AB10", u"-"},      {"de", "AD12", u"+"},      {"de", "BKSL", u"#"},
    {"de", "LSGT", u"<"},      {"de", "AC10", u"\u00D6"}, {"de", "AC11", u"\u00C4"},
    {"de", "AD11", u"\u00DC"}, {"de", "AE11", u"\u00DF"}, {"de", "TLDE", u"^"},
    {"de", "AE12", u"\u00B4"}, {"fr", "AB07", u","},      {"fr", "AB08", u";"},
    {"fr", "AB09", u":"},      {"fr", "AB10", u"!"},      {"fr", "AE11", u")"},
    {"fr", "BKSL", u"*"},      {"fr", "AC11", u"\u00D9"}, {"fr", "TLDE", u"\u00B2"},
    {"fr", "AD11", u"^"},      {"ru", "AB10", u"."},      {"ru", "AE11", u"-"},
    {"ru", "AC10", u"\u0416"}, {"ru", "AD11", u"\u0425"}, {"ru", "AB08", u"\u0411"},
    {"ru", "TLDE", u"\u0401"},
};

class LayoutKeyName : public ::testing::TestWithParam<TLayoutKeyName> {
protected:
    void TearDown() override { SetSynthKeyboardLayout(String(u"us")); }
};

} // namespace

// Ctrl with the key at a place: its shortcut is named by what the key types on the layout, and the
// name reads back as that shortcut, in either case.
TEST_P(LayoutKeyName, NamesTheKeyByWhatItTypesAndReadsTheNameBack) {
    const TLayoutKeyName& K = GetParam();
    ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(K.Layout)));
    TForm Form(nullptr);
    auto* Edit = FocusedRoadEdit(Form);
    SynthPlaceKey(Edit, Utf8ToString(K.Place), {ssCtrl});
    ASSERT_EQ(Edit->Downs.size(), 1u);
    const TShortCut Key = ShortCut(Edit->Downs[0], {ssCtrl});

    EXPECT_EQ(StringToUtf8(ShortCutToText(Key)), StringToUtf8(u"Ctrl+" + String(K.Name)));
    EXPECT_EQ(TextToShortCut(u"Ctrl+" + String(K.Name)), Key);
    EXPECT_EQ(TextToShortCut(u"ctrl+" + AnsiLowerCase(K.Name)), Key);
    Form.Hide();
}

INSTANTIATE_TEST_SUITE_P(Keyboard, LayoutKeyName, ::testing::ValuesIn(LayoutKeyNames), [](const auto& Info) {
    return std::string(Info.param.Layout) + "_" + Info.param.Place;
});
