// A middle-button click on a real X server, where it pastes the primary selection: the edit and
// the memo paste it through WM_PASTE, as any other paste, so a program that handles WM_PASTE
// (or a read-only edit) rules it. The test starts its own Xvfb and ends everything it started.
#include "support/GuiTestSupport.h"
#include "support/TestDriver.h"
#include "support/XTestSupport.h"

#include "platform/gui/Clipboard.h"
#include "platform/gui/StdCtrls.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// A middle-button click at a point of the screen, through the server's test extension.
void MiddleClick(int X, int Y) {
    xcb_connection_t* C = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
    xcb_warp_pointer(C, XCB_NONE, Screen->root, 0, 0, 0, 0, int16_t(X), int16_t(Y));
    xcb_test_fake_input(C, XCB_BUTTON_PRESS, 2, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(C, XCB_BUTTON_RELEASE, 2, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr)); // the server took them
    xcb_disconnect(C);
}

} // namespace

// The peer: with "picked" as the primary selection and "copied" on the clipboard, clicks the
// middle button into an edit, a read-only edit and a memo whose program takes WM_PASTE for
// itself, and tells what each got.
TEST(EditsXPastePeer, DISABLED_MiddleClicks) {
    if (!RunningAsXPeer()) GTEST_SKIP();
    TChild Picked({"xclip", "-quiet", "-selection", "primary", "-i"}, {}, true);
    Picked.Write("picked");
    Picked.CloseInput();
    Clipboard()->SetAsText(u"copied");
    ASSERT_TRUE(WaitUntil(
        [] { return QGuiApplication::clipboard()->text(QClipboard::Selection) == "picked"; }, 20000));

    TForm Form(nullptr);
    Form.SetPosition(poDesigned);
    Form.SetBounds(0, 0, 300, 240);
    auto* Edit = new TEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(0, 0, 300, 30);
    Edit->SetText(u"ab");
    auto* Locked = new TEdit(&Form);
    Locked->SetParent(&Form);
    Locked->SetBounds(0, 40, 300, 30);
    Locked->SetText(u"ab");
    Locked->SetReadOnly(true);
    auto* Memo = new TMemo(&Form);
    Memo->SetParent(&Form);
    Memo->SetBounds(0, 80, 300, 150);
    Memo->SetText(u"ab");
    String MemoPasted = u"(none)";
    TWndMethod MemoProc = Memo->WindowProc();
    Memo->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_PASTE) {
            MemoPasted = Clipboard()->AsText();
            return; // the program sends it elsewhere
        }
        MemoProc(M);
    });
    int EditPastes = 0;
    TWndMethod EditProc = Edit->WindowProc();
    Edit->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_PASTE) ++EditPastes;
        EditProc(M);
    });
    Form.Show();
    ASSERT_TRUE(WaitUntil([&] { return Form.Showing() && Edit->HandleAllocated(); }, 20000));
    Pump();

    // After the two letters of each: the paste lands at the click.
    const TPoint EditAt = Edit->ClientToScreen({Edit->ClientWidth() - 20, Edit->ClientHeight() / 2});
    MiddleClick(EditAt.X, EditAt.Y);
    WaitUntil([&] { return EditPastes > 0 && Edit->Text() != u"ab"; }, 10000);
    std::cout << "edit " << StringToUtf8(Edit->Text()) << " pastes " << EditPastes << std::endl;

    const TPoint LockedAt = Locked->ClientToScreen({Locked->ClientWidth() - 20, Locked->ClientHeight() / 2});
    MiddleClick(LockedAt.X, LockedAt.Y);
    ProcessMessagesFor(300);
    std::cout << "locked " << StringToUtf8(Locked->Text()) << std::endl;

    const TPoint MemoAt = Memo->ClientToScreen({Memo->ClientWidth() - 20, 8});
    MiddleClick(MemoAt.X, MemoAt.Y);
    WaitUntil([&] { return MemoPasted != u"(none)"; }, 10000);
    ProcessMessagesFor(300);
    std::cout << "memo " << StringToUtf8(Memo->Text()) << " sent " << StringToUtf8(MemoPasted) << std::endl;
    // What the program reads afterwards is the clipboard again.
    std::cout << "clipboard " << StringToUtf8(Clipboard()->AsText()) << std::endl;
}

TEST(EditsXPaste, AMiddleClickPastesThePrimarySelectionThroughWmPaste) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TChild Peer({"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=EditsXPastePeer.*"},
                {{"DISPLAY", Server.Display()}, {"MORVANE_TEST_QPA_PLATFORM", "xcb"}});
    EXPECT_EQ(Peer.ReadLineStartingWith("edit ").value_or("(nothing)"), "abpicked pastes 1");
    EXPECT_EQ(Peer.ReadLineStartingWith("locked ").value_or("(nothing)"), "ab");
    // The program took the paste: the memo shows nothing it did not send.
    EXPECT_EQ(Peer.ReadLineStartingWith("memo ").value_or("(nothing)"), "ab sent picked");
    EXPECT_EQ(Peer.ReadLineStartingWith("clipboard ").value_or("(nothing)"), "copied");
    EXPECT_EQ(Peer.Wait(), 0);
}
