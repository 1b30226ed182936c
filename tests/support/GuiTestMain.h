#pragma once
// The main of every test program with windows: the environment of TestMain.h, real windows on
// Qt's offscreen platform at a fixed 96 DPI, the application object, and a question that no
// test script answers fails the test instead of waiting for a click. A test that needs a real X
// server starts this program again in a child with MORVANE_TEST_QPA_PLATFORM set to "xcb" (and
// DISPLAY naming the server it started).

#include "support/QuestionTestSupport.h"
#include "support/TestMain.h"

#include "platform/gui/Forms.h"
#include "platform/gui/SynthInput.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Every test starts with no key and no mouse button held, whatever the one before it left down
// (a test's made-up key press carries its modifiers but no release of them).
class TReleaseHeldKeys : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (Word Key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON})
            SetKeyState(Key, false);
    }
};

// The offscreen platform's one screen: its own default size, or the one a test program asks for.
struct TTestScreen {
    int Width = 0, Height = 0;
};

template <class RegisterClasses>
int RunGuiTests(int argc, char** argv, RegisterClasses Register, TTestScreen Screen = {}) {
    TTestEnvironment Environment;
    const char* Platform = std::getenv("MORVANE_TEST_QPA_PLATFORM");
    std::string Offscreen = "offscreen";
    if (Screen.Width > 0 && Screen.Height > 0) {
        const std::string Config = std::filesystem::current_path() / "offscreen-screen.json";
        std::ofstream(Config)
            << "{\"screens\": [{\"name\": \"OffscreenScreen\", \"x\": 0, \"y\": 0, \"width\": "
            << Screen.Width << ", \"height\": " << Screen.Height
            << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
        Offscreen += ":configfile=" + Config;
    }
    setenv("QT_QPA_PLATFORM", Platform && *Platform ? Platform : Offscreen.c_str(), 1);
    setenv("QT_FONT_DPI", "96", 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("MORVANE_SCRIPTED_QUESTIONS", "1", 1);
    // The classic look, whatever style the developer's desktop picks for the toolkit.
    unsetenv("QT_STYLE_OVERRIDE");
    Application->Initialize();
    Register();
    FailTestsOnUnscriptedQuestions();
    ::testing::InitGoogleTest(&argc, argv);
    KeepShardsInThisProcess();
    ::testing::UnitTest::GetInstance()->listeners().Append(new TReleaseHeldKeys);
    const int Result = RUN_ALL_TESTS();
    DoneApplication();
    return Result;
}
