// Made-up input: real toolkit key, mouse and wheel events reach a control as the messages the
// message loop would give it, and the test driver's messages are the same ones; a grabbed
// control shows its children's pixels.
#include "support/GuiTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "platform/base/Exceptions.h"
#include "platform/gui/Imm.h"
#include "platform/gui/ShellApi.h"

#include <sstream>

namespace {

// A message as a control's handler sees it, with the shift state it reads meanwhile.
std::string Describe(const TMessage& M) {
    // Hex message, wParam and lParam, then " s" and the shift state read while handling. A left
    // press with Shift at (5, 7) starts "201 5 70005 s".
    std::ostringstream S;
    S << std::hex << M.Msg << ' ' << M.WParam << ' ' << M.LParam << " s" << GetShiftState().ToInt();
    return S.str();
}

// Key messages and mouse messages except moves, so moves the synthesis causes do not pad the logs.
// The wheel message is in the mouse range and is kept.
bool IsInput(UINT Msg) {
    return (Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST) ||
           (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST && Msg != WM_MOUSEMOVE);
}

// The key, character and mouse-button messages that reach the edit while Action runs.
template <class F> std::vector<std::string> InputOf(TTestEdit* Edit, F Action) {
    // Every message is still passed to the old window procedure, so the edit behaves as usual
    // while its input is logged. The old procedure is put back after Action.
    std::vector<std::string> Log;
    const TWndMethod Old = Edit->WindowProc();
    Edit->SetWindowProc([&](TMessage& M) {
        if (IsInput(M.Msg)) Log.push_back(Describe(M));
        Old(M);
    });
    Action();
    Edit->SetWindowProc(Old);
    return Log;
}

// Typed is what the key types with that shift state, empty for keys that type nothing.
struct TKeyCase {
    Word Key;
    TShiftState Shift;
    const char16_t* Typed;
};

// The keys show both kinds: Ctrl+C types a control character, Alt+X types "x" as a system key, and
// Ctrl+1 types nothing.
const TKeyCase KeyCases[] = {
    {'A', {}, u"a"},        {'A', {ssShift}, u"A"},      {'C', {ssCtrl}, u"\x03"},
    {'7', {ssShift}, u"&"}, {VK_OEM_2, {ssShift}, u"?"}, {VK_NUMPAD5, {}, u"5"},
    {VK_RETURN, {}, u"\r"}, {VK_BACK, {}, u"\b"},        {VK_DOWN, {ssShift}, u""},
    {VK_F5, {ssCtrl}, u""}, {'X', {ssAlt}, u"x"},        {VK_F10, {}, u""},
    {VK_DELETE, {}, u""},   {'1', {ssCtrl}, u""},        {VK_SPACE, {ssShift}, u" "},
};

using SynthInput = TFormFixture;

} // namespace

TEST_F(SynthInput, KeysArriveAsTheMessagesOfTheMessageLoop) {
    auto* Edit = new TTestEdit(Form, Form);
    Form->Show();
    Edit->SetFocus();
    for (const TKeyCase& C : KeyCases) {
        const std::string Name = "key " + std::to_string(C.Key) + " shift " + std::to_string(C.Shift.ToInt());
        // The driver's own idea of the typed text must match the table before the messages are
        // compared.
        EXPECT_EQ(U8(KeyText(C.Key, C.Shift)), U8(String(C.Typed))) << Name;
        const auto Real = InputOf(Edit, [&] { SynthKey(Edit, C.Key, C.Shift); });
        // The toolkit event and the driver's messages must yield the same log, entry for entry.
        const auto Messages = InputOf(Edit, [&] { KeyMessages(Edit, C.Key, C.Shift); });
        EXPECT_EQ(Real, Messages) << Name;
        // Alt, or F10 alone, makes the press a system key-down.
        const bool Sys = C.Shift.Contains(ssAlt) || C.Key == VK_F10;
        // One key-down, one key-up and one character message per typed character. For example,
        // Shift+7 gives 3 entries and VK_DELETE gives 2.
        ASSERT_EQ(Real.size(), 2 + std::u16string_view(C.Typed).size()) << Name;
        std::ostringstream Down;
        Down << std::hex << (Sys ? WM_SYSKEYDOWN : WM_KEYDOWN) << ' ' << C.Key << ' ';
        // rfind at 0 is a prefix test: the first entry must begin with the down message and the
        // key code.
        EXPECT_EQ(Real.front().rfind(Down.str(), 0), 0u) << Name << ": " << Real.front();
        // The modifiers count while the key is handled, and not after it.
        EXPECT_NE(Real.front().find(" s" + std::to_string(C.Shift.ToInt())), std::string::npos)
            << Name << ": " << Real.front();
        EXPECT_EQ(GetShiftState().ToInt(), 0) << Name;
    }
    CharMessages(Edit, u"ü");
    // Characters outside the keyboard go through CharMessages, while a key code with no key makes
    // SynthKey throw.
    EXPECT_THROW(SynthKey(Edit, 0xFF), EInvalidOperation);
}

TEST_F(SynthInput, MouseArrivesAsTheMessagesOfTheMessageLoop) {
    auto* Edit = new TTestEdit(Form, Form);
    Edit->SetBounds(20, 30, 80, 40);
    Form->Show();
    const TPoint At{5, 7};
    struct TMouseCase {
        TMouseButton Button;
        TShiftState Shift;
    };
    for (const TMouseCase C : {TMouseCase{mbLeft, {}}, TMouseCase{mbRight, {ssShift}},
                               TMouseCase{mbMiddle, {ssCtrl}}, TMouseCase{mbLeft, {ssShift, ssCtrl}}}) {
        // A double click gives four input messages, both ways, and the modifiers are released
        // afterwards.
        const auto Real = InputOf(Edit, [&] { SynthDoubleClick(Edit, At, C.Button, C.Shift); });
        const auto Messages = InputOf(Edit, [&] { DoubleClickMessages(Edit, At, C.Button, C.Shift); });
        EXPECT_EQ(Real, Messages) << "button " << int(C.Button);
        ASSERT_EQ(Real.size(), 4u);
        EXPECT_EQ(GetShiftState().ToInt(), 0);
    }
    // A left press carries the button and Shift, at the client point.
    const auto Press = InputOf(Edit, [&] { SynthMouse(Edit, smDown, At, mbLeft, {ssShift}); });
    std::ostringstream Expected;
    Expected << std::hex << WM_LBUTTONDOWN << ' ' << (MK_LBUTTON | MK_SHIFT) << ' ' << MAKELPARAM(5, 7);
    ASSERT_EQ(Press.size(), 1u);
    EXPECT_EQ(Press[0].rfind(Expected.str(), 0), 0u) << Press[0];
    // The release keeps the left button from staying down for the wheel step.
    SynthMouse(Edit, smUp, At);

    // A delta of -240 goes in the wParam's high word with MK_CONTROL in its low word. Unlike the
    // button messages, the lParam holds the point in screen coordinates.
    const auto Real = InputOf(Edit, [&] { SynthWheel(Edit, At, -240, {ssCtrl}); });
    const auto Messages = InputOf(Edit, [&] { WheelMessage(Edit, At, -240, {ssCtrl}); });
    ASSERT_EQ(Real.size(), 1u);
    EXPECT_EQ(Real, Messages);
    const TPoint Screen = Edit->ClientToScreen(At);
    std::ostringstream Wheel;
    Wheel << std::hex << WM_MOUSEWHEEL << ' ' << MAKEWPARAM(MK_CONTROL, -240) << ' '
          << MAKELPARAM(Screen.X, Screen.Y);
    EXPECT_EQ(Real[0].rfind(Wheel.str(), 0), 0u) << Real[0];
}

// Inner covers x 10 to 29 and y 5 to 14 of Back, so (29, 14) is red and (30, 15) is blue again:
// the right and bottom edges are exclusive.
TEST_F(SynthInput, AGrabbedControlShowsItsChildren) {
    auto* Back = new TTestPanel(Form, Form);
    Back->SetBounds(0, 0, 60, 40);
    Back->SetColor(clBlue);
    auto* Inner = new TTestPanel(Form, Back);
    Inner->SetBounds(10, 5, 20, 10);
    Inner->SetColor(clRed);
    Form->Show();
    const auto Picture = GrabControl(Back);
    ASSERT_EQ(Picture->Width(), 60);
    EXPECT_EQ(PixelOf(*Picture, 0, 0), clBlue);
    EXPECT_EQ(PixelOf(*Picture, 10, 5), clRed);
    EXPECT_EQ(PixelOf(*Picture, 29, 14), clRed);
    EXPECT_EQ(PixelOf(*Picture, 30, 15), clBlue);
    EXPECT_EQ(PixelOf(*Picture, 59, 39), clBlue);
}

TEST_F(SynthInput, DroppedFilesReachAWindowThatTakesThem) {
    TTempFolder Folder;
    WriteBytes(Folder.Sys("a.txt"), "a");
    WriteBytes(Folder.Sys("b c.ino"), "b");
    auto* Target = new TTestPanel(Form, Form);
    Target->SetBounds(10, 10, 100, 60);
    Form->Show();
    std::vector<String> Names;
    TPoint At;
    const TWndMethod Old = Target->WindowProc();
    // The drop is taken here and not passed on. The count comes from index 0xFFFFFFFF, then each
    // name, then the point, and DragFinish releases the handle.
    Target->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_DROPFILES) {
            const HDROP Drop = M.WParam;
            for (UINT I = 0; I < DragQueryFile(Drop, 0xFFFFFFFF, nullptr, 0); ++I) {
                Char Buffer[261] = {};
                DragQueryFile(Drop, I, Buffer, 261);
                Names.push_back(Buffer);
            }
            DragQueryPoint(Drop, At);
            DragFinish(Drop);
            return;
        }
        Old(M);
    });
    const std::vector<String> Files{Folder / "a.txt", Folder / "b c.ino"};
    // Not taken until the window asks for dropped files.
    EXPECT_FALSE(SynthDropFiles(Target, {5, 6}, Files));
    DragAcceptFiles(Target->Handle(), true);
    EXPECT_TRUE(SynthDropFiles(Target, {5, 6}, Files));
    // The drop's message is handled before the names and the point are checked.
    ProcessMessages();
    EXPECT_EQ(Names, Files);
    EXPECT_EQ(At, (TPoint{5, 6}));
    Target->SetWindowProc(Old);
}

TEST_F(SynthInput, AComposedTextArrivesAsInputMethodMessagesAndIsTyped) {
    auto* Edit = new TTestEdit(Form, Form);
    Form->Show();
    Edit->SetFocus();
    std::vector<std::string> Log;
    const TWndMethod Old = Edit->WindowProc();
    Edit->SetWindowProc([&](TMessage& M) {
        if ((M.Msg >= WM_IME_STARTCOMPOSITION && M.Msg <= WM_IME_COMPOSITION) || M.Msg == WM_IME_CHAR ||
            M.Msg == WM_CHAR) {
            std::ostringstream S;
            S << std::hex << M.Msg << ' ' << M.WParam << ' ' << M.LParam;
            if (M.Msg == WM_IME_COMPOSITION) {
                // What the window reads while the message is handled.
                const HIMC Imc = ImmGetContext(Edit->Handle());
                // Each size is in bytes and the text is UTF-16, so the byte count is halved for
                // the character count. A negative result counts as empty.
                for (DWORD Index : {DWORD(GCS_COMPSTR), DWORD(GCS_RESULTSTR)}) {
                    const int Bytes = ImmGetCompositionStringW(Imc, Index, nullptr, 0);
                    String Text(size_t(std::max(Bytes, 0)) / 2, u' ');
                    EXPECT_EQ(ImmGetCompositionStringW(Imc, Index, Text.data(), DWORD(Bytes)), Bytes);
                    S << " [" << U8(Text) << "]";
                }
                ImmReleaseContext(Edit->Handle(), Imc);
            }
            Log.push_back(S.str());
        }
        Old(M);
    });
    // The first call leaves "ni" composing; the second has nothing composing and commits two
    // characters.
    SynthInputMethod(Edit, u"ni");
    SynthInputMethod(Edit, u"", u"\u4F60\u597D");
    Edit->SetWindowProc(Old);
    // Start; the composing string (flag 8) is "ni"; the result (flag 800) has its first character
    // in wParam. Then, for each character, an input method character and a plain character, and
    // finally the end of the composition.
    const std::vector<std::string> Expected{
        "10d 0 0",    "10f 0 8 [ni] []", "10f 4f60 800 [] [\u4F60\u597D]",
        "286 4f60 1", "102 4f60 1",      "286 597d 1",
        "102 597d 1", "10e 0 0",
    };
    EXPECT_EQ(Log, Expected);
    // Outside a composition there is nothing to read.
    EXPECT_EQ(ImmGetCompositionStringW(ImmGetContext(Edit->Handle()), GCS_RESULTSTR, nullptr, 0), 0);
    // A null context has no data to give.
    EXPECT_EQ(ImmGetCompositionStringW(0, GCS_RESULTSTR, nullptr, 0), IMM_ERROR_NODATA);
}

TEST_F(SynthInput, TheCursorOverAControlIsItsOwn) {
    auto* Edit = new TTestEdit(Form, Form);
    Edit->SetCursor(crHandPoint);
    auto* Other = new TTestEdit(Form, Form);
    Other->SetBounds(0, 40, 80, 20);
    Other->SetCursor(crCross);
    Form->Show();
    // Moving over each control sets the cursor to that control's own.
    SynthMouse(Edit, smMove, {5, 5});
    EXPECT_EQ(GetCursor(), HCURSOR(crHandPoint));
    SynthMouse(Other, smMove, {5, 5});
    EXPECT_EQ(GetCursor(), HCURSOR(crCross));
}

// The low byte is the key and the high byte the shift: 1 for Shift, 2 for Ctrl; -1 means no key
// types the character. So '&' is Shift with '7', and '\x12' is Ctrl with 'R'.
TEST(VkKeyScanTest, EachCharacterNamesTheKeyAndShiftThatTypeIt) {
    struct Case {
        Char C;
        int Result;
    } const Cases[] = {
        {u'a', 'A'},
        {u'A', 0x100 | 'A'},
        {u'7', '7'},
        {u'&', 0x100 | '7'},
        {u'+', 0x100 | VK_OEM_PLUS},
        {u'{', 0x100 | VK_OEM_4},
        {u'}', 0x100 | VK_OEM_6},
        {u' ', VK_SPACE},
        {u'\r', VK_RETURN},
        {u'*', 0x100 | '8'},
        {u'\x12', 0x200 | 'R'},
        {u'\u00e4', -1},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(VkKeyScan(C.C), C.Result) << int(C.C);
        // What the key types with that shift state is the character again.
        if (C.Result < 0) continue;
        // For '&', S is 1, so KeyText('7', Shift) must give "&" back.
        const int S = C.Result >> 8;
        TShiftState Shift;
        if (S & 1) Shift.Include(ssShift);
        if (S & 2) Shift.Include(ssCtrl);
        EXPECT_EQ(KeyText(Word(C.Result & 0xFF), Shift), String(1, C.C)) << int(C.C);
    }
}
