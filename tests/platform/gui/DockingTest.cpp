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

// The shown windows that are not forms of ours (a drag's picture), by their place on the screen.
std::vector<QRect> PictureWindows() {
    std::vector<QRect> Found;
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->isVisible() && !IsLayerWidget(W)) Found.push_back(W->geometry());
    return Found;
}

TEST_F(TDockFixture, AClickEscapeAndARefusedUndockLeaveTheControlWhereItWas) {
    SynthSystemClick(Client, {10, 10});
    ProcessMessages();
    EXPECT_TRUE(Log.empty()) << "a click starts no dock drag";
    EXPECT_EQ(Client->Parent(), Form);

    SynthSystemMouse(Client, smDown, {10, 10});
    SynthSystemMouse(Client, smMove, {200, 300});
    // A frame of the control's size shows where it would land.
    const TPoint Land = Client->ClientToScreen({190, 290});
    EXPECT_EQ(PictureWindows(), std::vector<QRect>{QRect(Land.X, Land.Y, 80, 60)});
    SynthKey(Client, VK_ESCAPE);
    EXPECT_TRUE(PictureWindows().empty());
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

namespace {

// A gesture as a log line: its name, its course, its place and its measure.
std::string GestureText(const char* Who, const TGestureEventInfo& Info) {
    const char* Names[] = {"?", "zoom", "pan", "rotate", "swipe", "hold"};
    std::string S = std::string(Who) + " " + Names[Info.GestureID] +
                    (Info.Flags.Contains(gfBegin) ? " begin" : "") +
                    (Info.Flags.Contains(gfEnd) ? " end" : "") + " at " + std::to_string(Info.Location.X) +
                    "," + std::to_string(Info.Location.Y);
    if (Info.GestureID == igiPan)
        S += " by " + std::to_string(Info.Offset.X) + "," + std::to_string(Info.Offset.Y);
    if (Info.GestureID == igiZoom)
        S += Info.Scale > 1.5 ? " apart" : Info.Scale < 0.7 ? " together" : " alike";
    return S;
}

// Two fingers from A and B, each moved by its own step five times.
std::vector<std::vector<TPoint>> TwoFingers(TPoint A, TPoint StepA, TPoint B, TPoint StepB) {
    std::vector<std::vector<TPoint>> Steps;
    for (int I = 0; I <= 5; ++I)
        Steps.push_back({{A.X + I * StepA.X, A.Y + I * StepA.Y}, {B.X + I * StepB.X, B.Y + I * StepB.Y}});
    Steps.push_back(Steps.back());
    return Steps;
}

} // namespace

TEST_F(TFormFixture, TheGesturesAControlAsksForComeAsOnGestureAndAHandledOneGoesNoFurther) {
    auto* Outer = new TTestPanel(Form, Form);
    Outer->SetBounds(0, 0, 300, 250);
    auto* Inner = new TTestPanel(Form, Outer);
    Inner->SetBounds(50, 50, 200, 150);
    Form->Show();
    std::vector<std::string> Log;
    Inner->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
        Log.push_back("mouse at " + std::to_string(X) + "," + std::to_string(Y));
    };
    const auto Pan = TwoFingers({20, 20}, {0, 10}, {60, 20}, {0, 10});
    const auto Pinch = TwoFingers({100, 50}, {-4, 0}, {140, 50}, {4, 0});

    // A control that asks for no gesture has a touch screen's fingers as the mouse.
    SynthTouch(Inner, Pan);
    ASSERT_TRUE(WaitUntil([&] { return !Log.empty(); }));
    EXPECT_EQ(Log.front(), "mouse at 20,20");

    // Asked for: the pan and the pinch come as gestures, and no mouse.
    Log.clear();
    bool InnerHandles = true;
    Inner->Touch()->SetInteractiveGestures({igPan, igZoom});
    Inner->OnGesture = [&](TObject*, const TGestureEventInfo& Info, bool& Handled) {
        Log.push_back(GestureText("inner", Info));
        Handled = InnerHandles;
    };
    Outer->OnGesture = [&](TObject*, const TGestureEventInfo& Info, bool& Handled) {
        Log.push_back(GestureText("outer", Info));
        Handled = true;
    };
    auto Ended = [&](const std::string& Start) {
        return std::find_if(Log.begin(), Log.end(), [&](const std::string& L) {
            return L.starts_with(Start) && L.find(" end ") != std::string::npos;
        });
    };
    SynthTouch(Inner, Pan);
    ASSERT_TRUE(WaitUntil([&] { return Ended("inner pan") != Log.end(); }));
    EXPECT_EQ(*Ended("inner pan"), "inner pan end at 20,70 by 0,50");
    EXPECT_TRUE(std::any_of(Log.begin(), Log.end(),
                            [](const std::string& L) { return L.starts_with("inner pan begin"); }));
    Log.clear();
    SynthTouch(Inner, Pinch);
    ASSERT_TRUE(WaitUntil([&] { return Ended("inner zoom") != Log.end(); }));
    EXPECT_EQ(*Ended("inner zoom"), "inner zoom end at 120,50 apart");
    for (const std::string& L : Log)
        EXPECT_TRUE(L.starts_with("inner ")) << L << ": a handled gesture goes no further";

    // Not handled: the parent hears of it at its own place.
    Log.clear();
    InnerHandles = false;
    SynthTouch(Inner, Pan);
    ASSERT_TRUE(WaitUntil([&] { return Ended("outer pan") != Log.end(); }));
    EXPECT_EQ(*Ended("outer pan"), "outer pan end at 70,120 by 0,50");

    // Asked for no more: the mouse again.
    Log.clear();
    Inner->Touch()->SetInteractiveGestures({});
    SynthTouch(Inner, Pan);
    ASSERT_TRUE(WaitUntil([&] { return !Log.empty(); }));
    EXPECT_EQ(Log.front(), "mouse at 20,20");
}
