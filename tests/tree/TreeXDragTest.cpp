// Nodes dragged with the real mouse on a real X server: from a tree in one program to a tree in
// another, where the target rebuilds them from the tree's own format while the picture of the
// nodes follows the pointer; and inside one tree, down to its lower edge, which scrolls it. The
// tests start their own Xvfb and end everything they started.

#include "ScreenTestSupport.h"
#include "TreeTestSupport.h"

#include "support/ToolkitProbes.h"
#include "support/TestDriver.h"
#include "support/XTestSupport.h"

#include "platform/base/Streams.h"
#include "platform/base/Strings.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace {

bool RunningOnX() {
    const char* Platform = std::getenv("MORVANE_TEST_QPA_PLATFORM");
    return Platform && std::strcmp(Platform, "xcb") == 0;
}

// A form at Left with a string tree of the given top-level texts that carries them in its own
// format.
struct TXTree : TTreeScreen {
    explicit TXTree(int Left, std::vector<String> Texts) {
        Form.SetBounds(Left, 0, 300, 240);
        Tree->ClipboardFormats()->Add(u"Lean Tree Data");
        Tree->OnSaveNode = [this](TBaseLeanTree*, PLeanNode Node, TStream* Stream) {
            const String& Text = Table.Texts[Node].at(0);
            const int Length = int(Text.size());
            Stream->WriteBuffer(&Length, 4);
            Stream->WriteBuffer(Text.data(), 2 * Length);
        };
        Tree->OnLoadNode = [this](TBaseLeanTree*, PLeanNode Node, TStream* Stream) {
            int Length = 0;
            Stream->ReadBuffer(&Length, 4);
            String Text(std::size_t(std::clamp(Length, 0, 1000)), u' ');
            Stream->ReadBuffer(Text.data(), 2 * int(Text.size()));
            Table.Texts[Node] = {Text};
        };
        for (const String& Text : Texts)
            Add(nullptr, {Text});
        Form.Show();
    }
    std::string Shape() {
        std::string S;
        for (PLeanNode Run = Tree->GetFirst(); Run; Run = Run->NextSibling)
            S += (S.empty() ? "" : ",") + U8(Table.Texts[Run].at(0));
        return S;
    }
    void AcceptEveryDrag() {
        Tree->OnDragOver = [](TBaseLeanTree*, TObject*, TShiftState, TDragState, TPoint, TDropMode, int&,
                              bool& Accept) { Accept = true; };
    }
    // Drops the nodes after the row under the pointer and tells the tree's rows then.
    void DropAfterTheRow(const std::function<void()>& Before = {}) {
        Tree->OnDragDrop = [this, Before](TBaseLeanTree* Sender, TObject*, IDataObject* Data,
                                          const std::vector<TClipboardFormat>&, TShiftState, TPoint,
                                          int& Effect, TDropMode) {
            if (Before) Before();
            Sender->ProcessDrop(Data, Sender->DropTargetNode(), Effect, amInsertAfter);
            std::cout << "\ndropped " << Shape() << "\n" << std::flush;
        };
    }
};

// "ready" once the form is the active window on the screen. Without a window manager a form
// that is shown takes the focus when the server gets round to it; a press on the other
// program's window before then would see the focus taken away again, which ends a drag that
// has not yet started.
void SayReady(TXTree& T) {
    WaitUntil([&] { return ActiveOnTheScreen(T.Form); }, 20000);
    std::cout << "\nready\n" << std::flush;
}

void StartPeer(TXTree& T) {
    T.Tree->SetDragMode(dmAutomatic);
    T.Tree->TreeOptions()->SetMiscOptions(T.Tree->TreeOptions()->MiscOptions() +
                                          TLTMiscOptions{toFullRowDrag});
    T.Tree->OnEndDrag = [&T](TObject*, TObject*, int, int) {
        std::cout << "\nended " << T.Tree->LastDragEffect() << " " << T.Shape() << "\n" << std::flush;
    };
    SayReady(T);
}

// How many pixels of the screen's rectangle are not white, read by a client of its own.
int NonWhitePixels(const std::string& Display, int X, int Y, int W, int H) {
    xcb_connection_t* C = xcb_connect(Display.c_str(), nullptr);
    if (xcb_connection_has_error(C)) {
        xcb_disconnect(C);
        return -1;
    }
    const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
    int Count = -1;
    xcb_get_image_reply_t* Reply = xcb_get_image_reply(
        C, xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, Screen->root, X, Y, W, H, ~0u), nullptr);
    if (Reply && xcb_get_image_data_length(Reply) >= 4 * W * H) {
        const auto* Pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(Reply));
        Count = 0;
        for (int I = 0; I < W * H; ++I)
            if ((Pixels[I] & 0xFFFFFF) != 0xFFFFFF) ++Count;
    }
    std::free(Reply);
    xcb_disconnect(C);
    return Count;
}

std::vector<std::pair<std::string, std::string>> PeerEnvironment(const TXServer& Server) {
    return {{"DISPLAY", Server.Display()}, {"MORVANE_TEST_QPA_PLATFORM", "xcb"}, {TreeWindowsVariable, "1"}};
}

std::unique_ptr<TChild> StartThisProgram(const TXServer& Server, const std::string& Test) {
    return std::make_unique<TChild>(std::vector<std::string>{"/proc/self/exe",
                                                             "--gtest_also_run_disabled_tests",
                                                             "--gtest_filter=" + Test},
                                    PeerEnvironment(Server));
}

} // namespace

TEST(TreeXDragPeer, DISABLED_Source) {
    ASSERT_TRUE(RunningOnX());
    TXTree T(0, {u"one", u"two", u"three"});
    StartPeer(T);
    ServeUntilInputEnds();
}

TEST(TreeXDragPeer, DISABLED_Target) {
    ASSERT_TRUE(RunningOnX());
    TXTree T(400, {u"ten", u"eleven"});
    T.AcceptEveryDrag();
    T.DropAfterTheRow();
    SayReady(T);
    ServeUntilInputEnds();
}

// One tree of 40 rows, 11 of them shown, that takes its own nodes.
TEST(TreeXDragPeer, DISABLED_Mover) {
    ASSERT_TRUE(RunningOnX());
    std::vector<String> Texts;
    for (int I = 0; I < 40; ++I)
        Texts.push_back(u"n" + IntToStr(I));
    TXTree T(0, Texts);
    T.Tree->TreeOptions()->SetAutoOptions(T.Tree->TreeOptions()->AutoOptions() +
                                          TLTAutoOptions{toAutoScroll});
    T.AcceptEveryDrag();
    T.DropAfterTheRow([&T] { std::cout << "\nscrolled " << -T.Tree->OffsetY() << "\n" << std::flush; });
    StartPeer(T);
    ServeUntilInputEnds();
}

// A tree with a header whose nodes go with the library's own drag, beside a tree that takes
// them: the pictures that the tree draws itself (a dragged node, a dragged column) show on the
// screen of whoever runs it.
TEST(TreeXDragPeer, DISABLED_Pictures) {
    ASSERT_TRUE(RunningOnX());
    TXTree Source(0, {u"Alpha", u"Beta", u"Gamma", u"Delta"});
    TXTree Target(400, {u"ten", u"eleven"});
    for (const char16_t* Caption : {u"Name", u"Size", u"Kind"}) {
        auto* Column = Source.Tree->Header()->Columns()->Add();
        Column->SetText(Caption);
        Column->SetWidth(90);
    }
    Source.Tree->Header()->SetOptions(Source.Tree->Header()->Options() +
                                      TLTHeaderOptions{hoVisible, hoDrag, hoRestrictDrag});
    for (TXTree* T : {&Source, &Target}) {
        T->Tree->SetDragType(dtVCL);
        T->Tree->SetDragMode(dmAutomatic);
        T->AcceptEveryDrag();
    }
    Target.Tree->OnDragDrop = [&](TBaseLeanTree*, TObject*, IDataObject*,
                                  const std::vector<TClipboardFormat>&, TShiftState, TPoint, int&,
                                  TDropMode) { std::cout << "\ndropped\n"
                                                         << std::flush; };
    std::cout << "\nready\n" << std::flush;
    ServeUntilInputEnds();
}

TEST(TreeXDrag, NodesDraggedWithTheMouseShowTheirPictureAndLandInTheOtherProgramsTree) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    // One after the other, so that the target's window has taken the focus before the source
    // shows, and nothing takes it from the source once the press has given it the focus.
    auto Target = StartThisProgram(Server, "TreeXDragPeer.DISABLED_Target");
    ASSERT_EQ(Target->ReadLineStartingWith("ready"), std::optional<std::string>(""));
    auto Source = StartThisProgram(Server, "TreeXDragPeer.DISABLED_Source");
    ASSERT_EQ(Source->ReadLineStartingWith("ready"), std::optional<std::string>(""));
    const TXMouse Mouse{Server.Display()};
    // Below the target's rows, where its empty white client shows.
    const int RestX = 550, RestY = 150;
    const auto AroundRest = [&] { return NonWhitePixels(Server.Display(), RestX - 30, RestY - 6, 100, 12); };
    // Each peer paints its empty client once its window is mapped, a moment after "ready"; the
    // press must find the source's rows on the screen.
    const auto BelowSourceRows = [&] { return NonWhitePixels(Server.Display(), 20, 144, 100, 12); };
    WaitUntil([&] { return AroundRest() == 0 && BelowSourceRows() == 0; }, 30000);
    ASSERT_EQ(AroundRest(), 0);
    ASSERT_EQ(BelowSourceRows(), 0);
    // Row "two" of the source, across to rest over the target, and up to row "ten".
    Mouse({"mousemove", "--sync", "30", "27"});
    Mouse({"mousedown", "1"});
    Mouse.Glide(30, 27, RestX, RestY);
    // The picture of row "two" follows the pointer: its row, held at the pointer, shows there.
    EXPECT_TRUE(WaitUntil([&] { return AroundRest() > 100; }, 10000)) << AroundRest();
    Mouse.Glide(RestX, RestY, 430, 9);
    // The toolkit's drag sends no new position while the target's answer to the last one is on its
    // way, and does not send it later: under load the glide's last steps can go unsent. A hand
    // settling on a row moves a little; so does this one, once the answers have come.
    Mouse({"sleep", "0.3", "mousemove", "--sync", "431", "9", "sleep", "0.3", "mousemove", "--sync", "430",
           "9", "sleep", "0.3", "mouseup", "1"});
    EXPECT_EQ(Target->ReadLineStartingWith("dropped ").value_or("(nothing)"), "ten,two,eleven");
    // Copied, as a drop from another program is by default; the source's drag ends after it.
    EXPECT_EQ(Source->ReadLineStartingWith("ended ").value_or("(nothing)"), "1 one,two,three");
    EXPECT_TRUE(WaitUntil([&] { return AroundRest() == 0; }, 10000));
    Source->CloseInput();
    Target->CloseInput();
    EXPECT_EQ(Source->Wait(), 0);
    EXPECT_EQ(Target->Wait(), 0);
}

TEST(TreeXDrag, NodeDraggedToTheLowerEdgeScrollsTheTreeAndMovesThere) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    auto Mover = StartThisProgram(Server, "TreeXDragPeer.DISABLED_Mover");
    ASSERT_EQ(Mover->ReadLineStartingWith("ready"), std::optional<std::string>(""));
    const TXMouse Mouse{Server.Display()};
    // Row "n1", then down to the tree's last visible pixels, resting there while it scrolls.
    Mouse({"mousemove", "--sync", "30", "27"});
    Mouse({"mousedown", "1"});
    Mouse.Glide(30, 27, 40, 196);
    Mouse({"sleep", "3", "mouseup", "1"});
    const std::string Scrolled = Mover->ReadLineStartingWith("scrolled ").value_or("0");
    EXPECT_GT(std::atoi(Scrolled.c_str()), 0);
    const std::string Dropped = Mover->ReadLineStartingWith("dropped ").value_or("(nothing)");
    // "n1" has left its place for one below the rows shown before the scroll.
    std::vector<std::string> Rows;
    for (std::size_t Start = 0, End; Start <= Dropped.size(); Start = End + 1) {
        End = std::min(Dropped.find(',', Start), Dropped.size());
        Rows.push_back(Dropped.substr(Start, End - Start));
    }
    ASSERT_EQ(Rows.size(), 40u) << Dropped;
    EXPECT_EQ(Rows[0], "n0") << Dropped;
    EXPECT_EQ(Rows[1], "n2") << Dropped;
    EXPECT_GT(std::find(Rows.begin(), Rows.end(), "n1") - Rows.begin(), 11) << Dropped;
    EXPECT_NE(Mover->ReadLineStartingWith("ended "), std::nullopt);
    Mover->CloseInput();
    EXPECT_EQ(Mover->Wait(), 0);
}

TEST(TreeXDrag, EscapeOrBothButtonsEndADragWithoutADrop) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    auto Mover = StartThisProgram(Server, "TreeXDragPeer.DISABLED_Mover");
    ASSERT_EQ(Mover->ReadLineStartingWith("ready"), std::optional<std::string>(""));
    const TXMouse Mouse{Server.Display()};
    const auto Cancelled = [&](const std::vector<std::string>& Cancel,
                               const std::vector<std::string>& After) {
        Mouse({"mousemove", "--sync", "30", "27"});
        Mouse({"mousedown", "1"});
        Mouse.Glide(30, 27, 40, 120);
        Mouse(Cancel);
        // The drag has ended with no effect before the buttons go up.
        const std::string Ended = Mover->ReadLineStartingWith("ended ").value_or("(nothing)");
        Mouse(After);
        return Ended.substr(0, 2);
    };
    // Row "n1" dragged down the tree, then Escape; then again, and the right button pressed too.
    EXPECT_EQ(Cancelled({"key", "Escape"}, {"mouseup", "1"}), "0 ");
    EXPECT_EQ(Cancelled({"mousedown", "3"}, {"mouseup", "3", "mouseup", "1"}), "0 ");
    // A drag of row "n3" that goes on lands; it is the first drop of all.
    Mouse({"mousemove", "--sync", "30", "63"});
    Mouse({"mousedown", "1"});
    Mouse.Glide(30, 63, 40, 120);
    Mouse({"sleep", "0.3", "mouseup", "1"});
    const std::string Dropped = Mover->ReadLineStartingWith("dropped ").value_or("(nothing)");
    EXPECT_EQ(Dropped.substr(0, 12), "n0,n1,n2,n4,") << Dropped;
    Mover->CloseInput();
    EXPECT_EQ(Mover->Wait(), 0);
}
