// The watch for the word processor's window that shows a temporary file, on an X server of the
// test's own with windows of other programs on it: the matching window is brought forward and
// moved out of sight, others are left alone, and the watch ends with the file or when stopped.
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/XProbeWindow.h"
#include "support/XTestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "platform/os/ForeignWindows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct TWatch {
    TXServer Server;
    std::unique_ptr<TDisplayVariable> Display;
    TComponent Owner{nullptr};
    TdaDBRichEdit* Rich = new TdaDBRichEdit(&Owner);
    const std::string File = (std::filesystem::current_path() / "_DA4711.tmp").string();

    TWatch() {
        if (Server.Display().empty()) return;
        Display = std::make_unique<TDisplayVariable>(Server.Display());
        std::ofstream(File) << "{\\rtf1 text}";
    }
    bool Ended() {
        return WaitUntil(
            [&] {
                ProcessMessages();
                return Rich->MSWordThread() && Rich->MSWordThread()->Finished();
            },
            10000);
    }
    static TRect Bounds(xcb_window_t W) {
        TRect R;
        EXPECT_TRUE(ForeignWindowBounds(W, R));
        return R;
    }
};

} // namespace

TEST(RichEditWordMonitor, TheWindowShowingTheFileIsBroughtForwardAndMovedOutOfSight) {
    TWatch W;
    ASSERT_FALSE(W.Server.Display().empty());
    // Another program's window with the same title, and one of the word processor for another
    // document, stay where they are.
    TXProbeWindow Editor(W.Server.Display(), "editor", "Editor", "_DA4711 - Editor");
    TXProbeWindow OtherDoc(W.Server.Display(), "processor", "OpusApp", "Letter - Processor");
    TXProbeWindow Match(W.Server.Display(), "processor", "OpusApp", "_DA4711 - Processor");
    EXPECT_EQ(ForeignWindowClassName(Match.Window()), u"OpusApp");
    W.Rich->StartMSWordMonitoring(Utf8ToString(W.File));
    ASSERT_TRUE(W.Ended());
    EXPECT_EQ(W.Rich->MSWordThread()->Moved, Match.Window());
    EXPECT_EQ(TWatch::Bounds(Match.Window()), TRect(-500, -500, -400, -400));
    EXPECT_EQ(TWatch::Bounds(Editor.Window()), TRect(10, 10, 210, 110));
    EXPECT_EQ(TWatch::Bounds(OtherDoc.Window()), TRect(10, 10, 210, 110));
}

TEST(RichEditWordMonitor, TheWatchEndsWhenTheFileGoesOrWhenStopped) {
    TWatch W;
    ASSERT_FALSE(W.Server.Display().empty());
    W.Rich->StartMSWordMonitoring(Utf8ToString(W.File));
    ProcessMessagesFor(700);
    ASSERT_FALSE(W.Rich->MSWordThread()->Finished()) << "no window yet: it goes on watching";
    std::filesystem::remove(W.File);
    ASSERT_TRUE(W.Ended());
    EXPECT_EQ(W.Rich->MSWordThread()->Moved, 0u);

    std::ofstream(W.File) << "{\\rtf1 text}";
    W.Rich->StartMSWordMonitoring(Utf8ToString(W.File));
    ProcessMessagesFor(200);
    ASSERT_FALSE(W.Rich->MSWordThread()->Finished());
    W.Rich->StopMSWordMonitoring();
    EXPECT_TRUE(W.Ended());

    // Patch[7] turns the watch off: nothing starts, and a running one is not stopped.
    W.Rich->Patch[7] = true;
    W.Rich->StartMSWordMonitoring(Utf8ToString(W.File));
    EXPECT_TRUE(W.Rich->MSWordThread()->Finished()) << "the one before, not a new one";
}
