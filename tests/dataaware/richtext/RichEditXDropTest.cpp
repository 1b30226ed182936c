// Text and a file dragged with the real mouse on a real X server from another program onto the
// rich text control, which takes the text where it is dropped and the file as an embedded object.
// The test starts its own Xvfb and ends everything it started.
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/XTestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/base/Encoding.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

const char* DropFileVariable = "MORVANE_TEST_DROP_FILE";

std::unique_ptr<TChild> StartPeer(const TXServer& Server, const std::string& Test,
                                  const std::string& File = "") {
    std::vector<std::pair<std::string, std::string>> Env = {{"DISPLAY", Server.Display()},
                                                            {"MORVANE_TEST_QPA_PLATFORM", "xcb"}};
    if (!File.empty()) Env.emplace_back(DropFileVariable, File);
    return std::make_unique<TChild>(std::vector<std::string>{"/proc/self/exe",
                                                             "--gtest_also_run_disabled_tests",
                                                             "--gtest_filter=" + Test},
                                    Env);
}

} // namespace

// A panel that drags text, or the file its variable names, when the mouse goes down on it.
TEST(RichEditXDropPeer, DISABLED_Source) {
    ASSERT_TRUE(RunningAsXPeer());
    TForm Form(nullptr);
    Form.SetCaption(u"Drag source");
    Form.SetBounds(0, 0, 300, 200);
    auto* Panel = new TPanel(&Form);
    Panel->SetParent(&Form);
    Panel->SetAlign(alClient);
    const char* File = std::getenv(DropFileVariable);
    Panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        auto Data = std::make_shared<TDataObject>();
        if (File)
            Data->SetData(CF_HDROP, DropFilesBytes({Utf8ToString(File)}));
        else
            Data->SetData(CF_UNICODETEXT, TEncoding::Unicode()->GetBytes(String(u" dragged words\0", 15)));
        int Effect = DROPEFFECT_NONE;
        DoDragDrop(Data, DROPEFFECT_COPY | DROPEFFECT_MOVE, Effect, Panel);
        std::cout << "\nended " << Effect << "\n" << std::flush;
    };
    Form.Show();
    std::cout << "\nready\n" << std::flush;
    ServeUntilInputEnds();
}

// The control, telling its text and its objects after each change.
TEST(RichEditXDropPeer, DISABLED_Target) {
    ASSERT_TRUE(RunningAsXPeer());
    TForm Form(nullptr);
    Form.SetCaption(u"Drop target");
    Form.SetBounds(400, 0, 300, 200);
    auto* R = new TdaDBRichEdit(&Form);
    R->SetParent(&Form);
    R->SetAlign(alClient);
    R->SetText(u"start");
    R->OnChange = [R](TObject*) {
        std::string Objects;
        for (const TRtfParagraph& P : R->Document().Paragraphs)
            for (const TRtfRun& Run : P.Runs)
                if (Run.Format.Object) {
                    const auto Object = LoadObject(*Run.Format.Object.Object);
                    if (const auto* F = dynamic_cast<const TEmbeddedFile*>(Object.get()))
                        Objects += " [" + U8(F->Name()) + ": " + F->Data() + "]";
                }
        std::cout << "\nnow " << U8(R->Text()) << Objects << "\n" << std::flush;
    };
    Form.Show();
    std::cout << "\nready\n" << std::flush;
    ServeUntilInputEnds();
}

TEST(RichEditXDrop, TextAndAFileDraggedFromAnotherProgramLandInTheControl) {
    TTempFolder Folder;
    WriteBytes(Folder.Sys("blink.ino"), "void loop() {}");
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    const TXMouse Mouse{Server.Display()};
    struct TCase {
        std::string File, Expected;
    };
    for (const TCase& C :
         std::vector<TCase>{{"", "start dragged words"},
                            {Folder.Sys("blink.ino"), "start\xef\xbf\xbc [blink.ino: void loop() {}]"}}) {
        SCOPED_TRACE(C.Expected);
        auto Target = StartPeer(Server, "RichEditXDropPeer.DISABLED_Target");
        auto Source = StartPeer(Server, "RichEditXDropPeer.DISABLED_Source", C.File);
        ASSERT_EQ(Source->ReadLineStartingWith("ready"), std::optional<std::string>(""));
        ASSERT_EQ(Target->ReadLineStartingWith("ready"), std::optional<std::string>(""));
        // Both windows are on the screen before the mouse goes down.
        Mouse({"search", "--sync", "--onlyvisible", "--name", "Drag source"});
        Mouse({"search", "--sync", "--onlyvisible", "--name", "Drop target"});
        Mouse({"mousemove", "--sync", "150", "100"});
        Mouse({"mousedown", "1"});
        Mouse.Glide(150, 100, 550, 120);
        Mouse({"sleep", "0.3", "mouseup", "1"});
        EXPECT_EQ(Target->ReadLineStartingWith("now ").value_or("(nothing)"), C.Expected);
        // A drop from another program here is a move, as the source allowed.
        EXPECT_EQ(Source->ReadLineStartingWith("ended ").value_or("(nothing)"), "2");
        Source->CloseInput();
        Target->CloseInput();
        EXPECT_EQ(Source->Wait(), 0);
        EXPECT_EQ(Target->Wait(), 0);
    }
}
