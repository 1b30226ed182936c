// Key strings sent to another program's window on an X server of the test's own: the window
// records the key events it receives, as the user's own keys would reach it.

#include "ide/SndKey32.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Questions.h"

#include "support/TestSupport.h"
#include "support/XProbeWindow.h"
#include "support/XTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace {

struct SndKey32Test : ::testing::Test {
    static inline std::unique_ptr<TXServer> Server;
    std::unique_ptr<TDisplayVariable> Display;
    std::unique_ptr<TXProbeWindow> Probe;
    std::map<int, std::string> KeyNames;
    TQuestionScript Script;
    std::vector<std::string> Messages;

    static void SetUpTestSuite() { Server = std::make_unique<TXServer>(); }
    static void TearDownTestSuite() { Server.reset(); }
    void SetUp() override {
        ASSERT_FALSE(Server->Display().empty()) << "Xvfb did not start";
        Display = std::make_unique<TDisplayVariable>(Server->Display());
        Probe = std::make_unique<TXProbeWindow>(Server->Display(), "probe", "ProbeFrame", "Probe");
        ASSERT_TRUE(ActivateWindow(Probe->Window()));
        for (auto [Vk, Name] : std::initializer_list<std::pair<Word, const char*>>{{VK_SHIFT, "Shift"},
                                                                                   {VK_CONTROL, "Ctrl"},
                                                                                   {VK_MENU, "Alt"},
                                                                                   {VK_RETURN, "Enter"},
                                                                                   {VK_TAB, "Tab"},
                                                                                   {VK_BACK, "Back"},
                                                                                   {219, "["},
                                                                                   {221, "]"},
                                                                                   {'A', "A"},
                                                                                   {'B', "B"},
                                                                                   {'C', "C"},
                                                                                   {'R', "R"},
                                                                                   {'X', "X"},
                                                                                   {'7', "7"},
                                                                                   {VK_F5, "F5"},
                                                                                   {VK_DELETE, "Del"}})
            KeyNames[ForeignKeyCode(Vk)] = Name;
        Script.SetHandler([this](const TQuestion& Q, TAnswer& A) {
            Messages.push_back(StringToUtf8(Q.Caption + u": " + Q.Text));
            A.Result = IDOK;
        });
    }
    void TearDown() override {
        Probe.reset();
        Display.reset();
    }
    // The keys the window received: "+R" a press, "-R" a release.
    std::string Received(size_t Count) {
        EXPECT_TRUE(Probe->WaitFor([&] { return Probe->Keys.size() >= Count; }));
        std::string Text;
        for (const auto& K : Probe->Keys) {
            if (!Text.empty()) Text += ' ';
            const auto Name = KeyNames.find(K.Code);
            Text += (K.Down ? "+" : "-") + (Name == KeyNames.end() ? std::to_string(K.Code) : Name->second);
        }
        Probe->Keys.clear();
        return Text;
    }
    struct TCase {
        const char16_t* Keys;
        const char* Received;
    };
    // Each key string is sent and the window receives its keys.
    template <size_t N> void ExpectReceived(const TCase (&Cases)[N]) {
        for (const TCase& C : Cases) {
            EXPECT_TRUE(SendKeyString(C.Keys, true, Probe->Window())) << StringToUtf8(C.Keys);
            const std::string Expected = C.Received;
            EXPECT_EQ(Received(size_t(std::count(Expected.begin(), Expected.end(), ' ') + 1)), Expected)
                << StringToUtf8(C.Keys);
        }
        EXPECT_TRUE(Messages.empty());
    }
};

} // namespace

TEST_F(SndKey32Test, KeyStringsBecomeTheKeysTheyName) {
    const TCase Cases[] = {
        {u"^r", "+Ctrl +R -R -Ctrl"},
        {u"+(abc)", "+Shift +A -A +B -B +C -C -Shift"},
        {u"+abc", "+Shift +A -A -Shift +B -B +C -C"},
        {u"A&", "+Shift +A -A -Shift +Shift +7 -7 -Shift"},
        {u"{TAB 3}", "+Tab -Tab +Tab -Tab +Tab -Tab"},
        {u"{tab}{BACKSPACE}{Del}", "+Tab -Tab +Back -Back +Del -Del"},
        {u"%{F5}~", "+Alt +F5 -F5 -Alt +Enter -Enter"},
        {u"{{}{}}", "+Shift +[ -[ -Shift +Shift +] -] -Shift"},
        {u"{x 2}{X}", "+X -X +X -X +Shift +X -X -Shift"},
    };
    ExpectReceived(Cases);
}

// On a German server each character goes as the key that types it there, with the Shift or the
// third level's key it needs; a character the layout lacks is refused.
TEST_F(SndKey32Test, CharactersGoAsTheKeysThatTypeThemOnTheServersLayout) {
    SetServerLayout(Server->Display(), "de");
    TScopeExit Back([] { SetServerLayout(Server->Display(), "us"); });
    // The German keys by their key codes.
    KeyNames = {{50, "Shift"}, {37, "Ctrl"}, {92, "AltGr"}, {108, "AltGr"}, {15, "6"}, {16, "7"}, {17, "8"},
                {19, "0"},     {38, "A"},    {56, "B"},     {54, "C"},      {29, "Z"}, {52, "Y"}, {48, "Ae"}};
    const TCase Cases[] = {
        {u"a=b/c{(}&",
         "+A -A +Shift +0 -0 -Shift +B -B +Shift +7 -7 -Shift +C -C +Shift +8 -8 -Shift +Shift +6 -6 -Shift"},
        {u"zy\u00e4", "+Z -Z +Y -Y +Ae -Ae"},
        {u"^z", "+Ctrl +Z -Z -Ctrl"},
        {u"{{}{}}", "+AltGr +7 -7 -AltGr +AltGr +0 -0 -AltGr"},
    };
    ExpectReceived(Cases);
    EXPECT_TRUE(SendKeyString(u"\u0436z", true, Probe->Window()));
    EXPECT_EQ(Messages, std::vector<std::string>{"SendKeys: Invalid KeyName"});
    EXPECT_EQ(Received(2), "+Z -Z");
}

TEST_F(SndKey32Test, BadKeyStringsAreToldAndTheRestIsSent) {
    EXPECT_FALSE(SendKeyString(u"", true, Probe->Window()));
    EXPECT_TRUE(Messages.empty());

    EXPECT_FALSE(SendKeyString(u"x{F5", true, Probe->Window()));
    EXPECT_EQ(Messages, std::vector<std::string>{"SendKeys: No Close"});
    EXPECT_EQ(Received(2), "+X -X");

    Messages.clear();
    EXPECT_TRUE(SendKeyString(u"{NOPE}{TAB x}x\u00e4r", true, Probe->Window()));
    EXPECT_EQ(Messages, (std::vector<std::string>{"SendKeys: Invalid Key Name", "SendKeys: Invalid Key Name",
                                                  "SendKeys: Invalid KeyName"}));
    EXPECT_EQ(Received(4), "+X -X +R -R");
}

TEST_F(SndKey32Test, KeyNamesIgnoreCaseAndUnknownNamesHaveNoKey) {
    struct Case {
        const char16_t* Name;
        Word Vk;
    } const Cases[] = {
        {u"BACKSPACE", 8}, {u"bksp", 8},    {u"Break", 3},     {u"F1", 112}, {u"f16", 127},
        {u"F9", 120},      {u"PRTSC", 42},  {u"NumLock", 144}, {u"UP", 38},  {u"SCROLLLOCK", 145},
        {u"ESC", 27},      {u"Escape", 27}, {u"F17", 0},       {u"", 0},     {u"TABS", 0}};
    for (const Case& C : Cases)
        EXPECT_EQ(KeyNameToVirtualKey(C.Name), C.Vk) << StringToUtf8(C.Name);
}

// The keys go to the window they are meant for alone: with the focus in another window nothing is
// sent to either, and nothing stays held down on the display.
TEST_F(SndKey32Test, NothingIsSentWhereTheFocusIsNotInTheTarget) {
    TXProbeWindow Other(Server->Display(), "other", "OtherFrame", "Other");
    ASSERT_TRUE(ActivateWindow(Other.Window()));
    EXPECT_FALSE(SendKeyString(u"^r", true, Probe->Window()));
    EXPECT_FALSE(SendKeyString(u"+(abc)", true, Probe->Window()));
    // What reached either window by now.
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    const auto Later = [&] { return std::chrono::steady_clock::now() > Until; };
    Other.WaitFor(Later);
    Probe->WaitFor(Later);
    EXPECT_TRUE(Other.Keys.empty());
    EXPECT_TRUE(Probe->Keys.empty());
    // Inside the target's own window the focus counts as the target's.
    ASSERT_TRUE(ActivateWindow(Probe->Window()));
    EXPECT_TRUE(SendKeyString(u"^r", true, Probe->Window()));
    EXPECT_EQ(Received(4), "+Ctrl +R -R -Ctrl");
    EXPECT_TRUE(Messages.empty());
}
