// Docking: a control dragged with DragKind dock floats in a tool window of its own where no site
// takes it and becomes the child of a site that does; ManualFloat and ManualDock do the same from
// code. Touch: the gestures a control asks for come from a touch screen's points as OnGesture.
#include "support/GuiTestSupport.h"
#include "support/TestDriver.h"

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <QPointer>

#include <string>
#include <vector>

namespace {

std::string NameOf(TObject* O) {
    auto* C = dynamic_cast<TComponent*>(O);
    return !O ? "none" : C && !C->Name().empty() ? StringToUtf8(C->Name()) : StringToUtf8(O->ClassName());
}

// A form with a control that docks, and a second form with a site that refuses it and one that
// takes it.
struct TDockFixture : TFormFixture {
    TForm* Sites = nullptr;
    TTestPanel* Client = nullptr;
    TTestPanel* Refuser = nullptr;
    TTestPanel* Taker = nullptr;
    std::vector<std::string> Log;

    void SetUp() override {
        TFormFixture::SetUp();
        Form->SetName(u"Home");
        Client = new TTestPanel(Form, Form);
        Client->SetName(u"Client");
        Client->SetBounds(20, 20, 80, 60);
        Client->SetDragKind(dkDock);
        Client->SetDragMode(dmAutomatic);
        Client->OnStartDock = [this](TObject*, TDragDockObject*& Object) {
            Log.push_back(std::string("start ") + (Object ? "given" : "made"));
        };
        Client->OnEndDock = [this](TObject*, TObject* Target, int X, int Y) {
            Log.push_back("end " + NameOf(Target) + " " + std::to_string(X) + "," + std::to_string(Y));
        };
        Sites = new TForm(nullptr);
        Sites->SetBounds(450, 10, 300, 200);
        Refuser = new TTestPanel(Sites, Sites);
        Refuser->SetName(u"Refuser");
        Refuser->SetBounds(0, 0, 150, 200);
        Refuser->SetDockSite(true);
        Refuser->OnDockOver = [this](TObject*, TDragDockObject* Source, int, int, TDragState, bool& Accept) {
            if (Log.empty() || Log.back() != "refused") Log.push_back("refused");
            Accept = Source->Control() != Client;
        };
        Taker = new TTestPanel(Sites, Sites);
        Taker->SetName(u"Taker");
        Taker->SetBounds(150, 0, 150, 200);
        Taker->SetDockSite(true);
        Taker->OnDockDrop = [this](TObject*, TDragDockObject* Source, int X, int Y) {
            Log.push_back("dropped " + NameOf(Source->Control()) + " " + std::to_string(X) + "," +
                          std::to_string(Y) + (Client->Parent() == Taker ? " inside" : " outside"));
        };
        Form->Show();
        Sites->Show();
    }
    void TearDown() override {
        delete Sites;
        TFormFixture::TearDown();
    }

    // A press on the client, moves to a screen point and the release there, as the window system
    // hands them over.
    void DragTo(const TPoint& Screen) {
        SynthSystemMouse(Client, smDown, {10, 10});
        SynthSystemMouse(Client, smMove, {30, 30});
        SynthSystemMouse(Client, smMove, Client->ScreenToClient(Screen));
        SynthSystemMouse(Client, smUp, Client->ScreenToClient(Screen));
    }
};

} // namespace

TEST_F(TDockFixture, ADockDragFloatsTheControlWhereNoSiteTakesItAndDocksItWhereOneDoes) {
    // Out of its form to where no window is: it floats there, held where the pointer held it.
    DragTo({300, 450});
    ASSERT_TRUE(WaitUntil([&] { return Client->Floating(); }));
    EXPECT_EQ(Log, (std::vector<std::string>{"start made", "end none 0,0"}));
    auto* Float = dynamic_cast<TFloatingDockForm*>(Client->Parent());
    ASSERT_NE(Float, nullptr);
    EXPECT_TRUE(Float->Showing());
    EXPECT_EQ(Float->BorderStyle(), Forms::bsSizeToolWin);
    EXPECT_EQ(Client->ClientToScreen({0, 0}), (TPoint{290, 440}));
    EXPECT_EQ(Client->BoundsRect(), Rect(0, 0, 80, 60));
    EXPECT_EQ(Client->HostDockSite(), Float);
    EXPECT_FALSE(Form->ContainsControl(Client));

    // Over a site that refuses it: not docked there; it floats where it was let go.
    Log.clear();
    QPointer<QWidget> FloatWindow = WindowOf(Float);
    DragTo(Refuser->ClientToScreen({40, 50}));
    ASSERT_TRUE(WaitUntil([&] { return Log.size() >= 3; }));
    EXPECT_EQ(Log, (std::vector<std::string>{"start made", "refused", "end none 0,0"}));
    EXPECT_EQ(Client->Parent(), Float) << "the window it floats in moves";
    EXPECT_EQ(Client->ClientToScreen({0, 0}), Refuser->ClientToScreen({30, 40}));
    EXPECT_EQ(Refuser->ControlCount(), 0);

    // Onto a site that takes it: its child, and the window it floated in goes. (The drag starts
    // where the refusing site lies under the window it floats in.)
    Log.clear();
    DragTo(Taker->ClientToScreen({60, 70}));
    std::erase(Log, "refused");
    ASSERT_TRUE(WaitUntil([&] { return Log.size() >= 3; }));
    EXPECT_EQ(Log,
              (std::vector<std::string>{"start made", "dropped Client 60,70 inside", "end Taker 60,70"}));
    EXPECT_EQ(Client->Parent(), Taker);
    EXPECT_EQ(Client->HostDockSite(), Taker);
    EXPECT_FALSE(Client->Floating());
    EXPECT_EQ(Client->BoundsRect(), Rect(50, 60, 130, 120));
    EXPECT_EQ(Taker->DockClientCount(), 1);
    EXPECT_EQ(Taker->DockClients(0), Client);
    EXPECT_TRUE(Client->Showing());
    EXPECT_TRUE(WaitUntil([&] { return FloatWindow.isNull(); })) << "the empty tool window is freed";
}

TEST_F(TDockFixture, EscapeAndARefusedUndockLeaveTheControlWhereItWas) {
    SynthSystemMouse(Client, smDown, {10, 10});
    SynthSystemMouse(Client, smMove, {200, 300});
    SynthKey(Client, VK_ESCAPE);
    EXPECT_FALSE(Client->Dragging());
    EXPECT_EQ(Log, (std::vector<std::string>{"start made", "end none 0,0"}));
    ProcessMessages();
    EXPECT_EQ(Client->Parent(), Form);
    SynthSystemMouse(Client, smUp, {200, 300});

    // Docked in a site that keeps it: neither a drag nor code takes it out.
    ASSERT_TRUE(Client->ManualDock(Taker));
    Taker->OnUnDock = [&](TObject*, TControl* Leaving, TWinControl* NewTarget, bool& Allow) {
        Log.push_back("undock " + NameOf(Leaving) + " to " + NameOf(NewTarget));
        Allow = false;
    };
    Log.clear();
    DragTo({300, 450});
    ASSERT_TRUE(WaitUntil([&] { return Log.size() >= 3; }));
    EXPECT_EQ(Log, (std::vector<std::string>{"start made", "undock Client to none", "end none 0,0"}));
    EXPECT_EQ(Client->Parent(), Taker);
    EXPECT_FALSE(Client->ManualFloat(Bounds(100, 100, 80, 60)));
    EXPECT_FALSE(Client->ManualDock(Form));
    EXPECT_EQ(Client->Parent(), Taker);
}

TEST_F(TDockFixture, ManualFloatAndManualDockDoTheSameFromCode) {
    std::vector<std::string> Undocks;
    Taker->OnUnDock = [&](TObject*, TControl* Leaving, TWinControl* NewTarget, bool& Allow) {
        Undocks.push_back(NameOf(Leaving) + " to " + NameOf(NewTarget));
        Allow = true;
    };
    ASSERT_TRUE(Client->ManualFloat(Bounds(200, 400, 120, 90)));
    auto* Float = dynamic_cast<TFloatingDockForm*>(Client->Parent());
    ASSERT_NE(Float, nullptr);
    EXPECT_TRUE(Float->Showing());
    EXPECT_EQ(Client->ClientToScreen({0, 0}), (TPoint{200, 400}));
    EXPECT_EQ(Client->BoundsRect(), Rect(0, 0, 120, 90)) << "it fills its window";
    // Floating already: the window moves.
    ASSERT_TRUE(Client->ManualFloat(Bounds(250, 420, 120, 90)));
    EXPECT_EQ(Client->Parent(), Float);
    EXPECT_EQ(Client->ClientToScreen({0, 0}), (TPoint{250, 420}));

    QPointer<QWidget> FloatWindow = WindowOf(Float);
    ASSERT_TRUE(Client->ManualDock(Taker, alBottom));
    EXPECT_EQ(Log, (std::vector<std::string>{"dropped Client 0,0 inside"}));
    EXPECT_EQ(Client->Parent(), Taker);
    EXPECT_EQ(Client->Align(), alBottom);
    EXPECT_EQ(Client->BoundsRect(), Rect(0, 110, 150, 200));
    EXPECT_TRUE(WaitUntil([&] { return FloatWindow.isNull(); }));

    // Out of the site to float, and back, the site told each time it lets go.
    ASSERT_TRUE(Client->ManualDock(nullptr));
    EXPECT_TRUE(Client->Floating());
    ASSERT_TRUE(Client->ManualDock(Taker));
    EXPECT_TRUE(Client->ManualDock(Refuser)) << "code docks where a drag would be refused";
    EXPECT_EQ(Client->Parent(), Refuser);
    EXPECT_EQ(Undocks, (std::vector<std::string>{"Client to none", "Client to Refuser"}));
}

TEST_F(TDockFixture, AControlFreedWhileItFloatsTakesItsWindowWithIt) {
    ASSERT_TRUE(Client->ManualFloat(Bounds(200, 400, 80, 60)));
    QPointer<QWidget> FloatWindow = WindowOf(Client->Parent());
    delete Client;
    Client = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return FloatWindow.isNull(); }));
}

TEST_F(TDockFixture, AnOrdinaryDragStillDropsOnTargets) {
    Client->SetDragKind(dkDrag);
    std::vector<std::string> Drops;
    Taker->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = true; };
    Taker->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
        Drops.push_back(NameOf(Source) + " " + std::to_string(X) + "," + std::to_string(Y));
    };
    DragTo(Taker->ClientToScreen({60, 70}));
    EXPECT_EQ(Drops, std::vector<std::string>{"Client 60,70"});
    EXPECT_EQ(Client->Parent(), Form);
    EXPECT_TRUE(Log.empty()) << "no dock events";
}
