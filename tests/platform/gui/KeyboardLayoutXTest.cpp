// Key codes on a real X server whose layout setxkbmap sets: the layer reads the server's layout,
// and reads it again when it changes while the program runs.
#include "KeyboardLayoutTable.h"
#include "support/GuiTestSupport.h"
#include "support/TestDriver.h"
#include "support/XTestSupport.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/StdCtrls.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The peer's edit tells each key-down, character and key-up it gets, one a line.
class TTellingEdit : public TEdit {
public:
    using TEdit::TEdit;

protected:
    void WndProc(TMessage& M) override {
        const char* Kind = M.Msg == WM_KEYDOWN ? "down"
                           : M.Msg == WM_CHAR  ? "char"
                           : M.Msg == WM_KEYUP ? "up"
                                               : nullptr;
        if (Kind && !(M.Msg != WM_CHAR && (M.WParam == VK_SHIFT || M.WParam == VK_CONTROL)))
            std::cout << Kind << ' ' << M.WParam << std::endl;
        TEdit::WndProc(M);
    }
};

// Presses and releases keycodes through the server's test extension, as a keyboard would.
class TXKeyboard {
public:
    explicit TXKeyboard(const std::string& Display) : FConnection(xcb_connect(Display.c_str(), nullptr)) {}
    ~TXKeyboard() { xcb_disconnect(FConnection); }
    void PointAt(int X, int Y) {
        const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
        xcb_warp_pointer(FConnection, XCB_NONE, Screen->root, 0, 0, 0, 0, int16_t(X), int16_t(Y));
        xcb_flush(FConnection);
    }
    void Send(uint8_t Type, uint8_t Key) {
        xcb_test_fake_input(FConnection, Type, Key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(FConnection);
    }

private:
    xcb_connection_t* FConnection;
};

// evdev keycodes of the places used.
constexpr uint8_t ShiftKey = 50, AE06 = 15, AC10 = 47, AD01 = 24, ControlKey = 37;

// The lines the peer tells for one key, made by the test driver's key at a place on the
// offscreen platform.
class TDriverEdit : public TEdit {
public:
    using TEdit::TEdit;
    std::vector<std::string> Lines;

protected:
    void WndProc(TMessage& M) override {
        const char* Kind = M.Msg == WM_KEYDOWN ? "down"
                           : M.Msg == WM_CHAR  ? "char"
                           : M.Msg == WM_KEYUP ? "up"
                                               : nullptr;
        if (Kind && !(M.Msg != WM_CHAR && (M.WParam == VK_SHIFT || M.WParam == VK_CONTROL)))
            Lines.push_back(std::string(Kind) + ' ' + std::to_string(M.WParam));
        TEdit::WndProc(M);
    }
};

// The next lines the peer tells, Count of them.
std::vector<std::string> Told(TChild& Peer, size_t Count) {
    std::vector<std::string> Lines;
    while (Lines.size() < Count)
        if (std::optional<std::string> Line = Peer.ReadLine(20000))
            Lines.push_back(*Line);
        else
            break;
    return Lines;
}

} // namespace

// The peer: an edit that fills its form at the screen's corner, telling its keys until its input
// ends.
TEST(KeyboardLayoutXPeer, DISABLED_TellKeys) {
    if (!RunningAsXPeer()) GTEST_SKIP();
    TForm Form(nullptr);
    Form.SetPosition(poDesigned);
    Form.SetBounds(0, 0, 300, 200);
    auto* Edit = new TTellingEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetAlign(alClient);
    Form.Show();
    Edit->SetFocus();
    WaitUntil([&] { return Edit->Focused(); });
    std::cout << "ready" << std::endl;
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    WaitUntil(
        [] {
            char C;
            return read(0, &C, 1) == 0;
        },
        60000);
}

TEST(KeyboardLayoutX, CodesFollowTheServersLayoutAndItsChanges) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    SetServerLayout(Server.Display(), "de");
    TChild Peer({"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=KeyboardLayoutXPeer.*"},
                {{"DISPLAY", Server.Display()}, {"MORVANE_TEST_QPA_PLATFORM", "xcb"}});
    ASSERT_TRUE(Peer.ReadLineStartingWith("ready").has_value());
    TXKeyboard Keys(Server.Display());
    Keys.PointAt(150, 100);

    // German "ö": the key right of L.
    Keys.Send(XCB_KEY_PRESS, AC10);
    Keys.Send(XCB_KEY_RELEASE, AC10);
    EXPECT_EQ(Told(Peer, 3), (std::vector<std::string>{"down 186", "char 246", "up 186"}));
    // Shift+6 typing "&", Shift let go before the 6: both are the digit 6.
    Keys.Send(XCB_KEY_PRESS, ShiftKey);
    Keys.Send(XCB_KEY_PRESS, AE06);
    Keys.Send(XCB_KEY_RELEASE, ShiftKey);
    Keys.Send(XCB_KEY_RELEASE, AE06);
    EXPECT_EQ(Told(Peer, 3), (std::vector<std::string>{"down 54", "char 38", "up 54"}));
    // French now: the top row's first letter types "a" and is A.
    SetServerLayout(Server.Display(), "fr");
    Keys.Send(XCB_KEY_PRESS, AD01);
    Keys.Send(XCB_KEY_RELEASE, AD01);
    EXPECT_EQ(Told(Peer, 3), (std::vector<std::string>{"down 65", "char 97", "up 65"}));
    Peer.CloseInput();
    EXPECT_EQ(Peer.Wait(), 0);
}

// Every key of the layout table arrives from the test driver on the offscreen platform as it
// arrives from an X server's keyboard: the same key-down, characters and key-up.
TEST(KeyboardLayoutX, EveryKeyOfTheLayoutTableArrivesAsFromTheDriver) {
    TScopeExit Restore([] { SetSynthKeyboardLayout(String(u"us")); });
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    std::string Layout = LayoutTable::LayoutKeys[0].Layout;
    SetServerLayout(Server.Display(), Layout);
    ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(Layout.c_str())));
    TChild Peer({"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=KeyboardLayoutXPeer.*"},
                {{"DISPLAY", Server.Display()}, {"MORVANE_TEST_QPA_PLATFORM", "xcb"}});
    ASSERT_TRUE(Peer.ReadLineStartingWith("ready").has_value());
    TXKeyboard Keys(Server.Display());
    Keys.PointAt(150, 100);
    TForm Form(nullptr);
    auto* Edit = new TDriverEdit(&Form);
    Edit->SetParent(&Form);
    Form.Show();
    Edit->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Edit->Focused(); }));
    for (const LayoutTable::TLayoutKey& K : LayoutTable::LayoutKeys) {
        SCOPED_TRACE(std::string(K.Layout) + " " + K.Place + (K.Shift.Contains(ssCtrl) ? " Ctrl" : "") +
                     (K.Shift.Contains(ssShift) ? " Shift" : ""));
        if (K.Layout != Layout) {
            Layout = K.Layout;
            SetServerLayout(Server.Display(), Layout);
            ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(Layout.c_str())));
        }
        Edit->Lines.clear();
        SynthPlaceKey(Edit, Utf8ToString(K.Place), K.Shift);
        ProcessMessages();
        const int Keycode = PlaceKeycode(Utf8ToString(K.Place));
        ASSERT_GT(Keycode, 0);
        if (K.Shift.Contains(ssCtrl)) Keys.Send(XCB_KEY_PRESS, ControlKey);
        if (K.Shift.Contains(ssShift)) Keys.Send(XCB_KEY_PRESS, ShiftKey);
        Keys.Send(XCB_KEY_PRESS, uint8_t(Keycode));
        Keys.Send(XCB_KEY_RELEASE, uint8_t(Keycode));
        if (K.Shift.Contains(ssShift)) Keys.Send(XCB_KEY_RELEASE, ShiftKey);
        if (K.Shift.Contains(ssCtrl)) Keys.Send(XCB_KEY_RELEASE, ControlKey);
        EXPECT_EQ(Told(Peer, Edit->Lines.size()), Edit->Lines);
    }
    Peer.CloseInput();
    EXPECT_EQ(Peer.Wait(), 0);
}
