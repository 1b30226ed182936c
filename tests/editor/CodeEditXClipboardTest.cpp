// The editor control on a real X server: a column block copied in one program pastes as a column
// block in another, its plain text reaches a program of another kind (xclip), and text put there
// by xclip pastes in the control's own mode. The test starts its own Xvfb and ends everything it
// started.

#include "CodeEditSupport.h"

#include "platform/gui/Clipboard.h"

#include "support/XTestSupport.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Escaped(const String& S) {
    std::string Out;
    for (char C : U8(S))
        Out += C == '\r' ? std::string("\\r") : C == '\n' ? std::string("\\n") : std::string(1, C);
    return Out;
}

bool RunningAsPeer() {
    const char* Platform = std::getenv("MORVANE_TEST_QPA_PLATFORM");
    return Platform && std::strcmp(Platform, "xcb") == 0;
}

} // namespace

// ---- The peers: this program again, on the X server ----------------------------------------------

using CodeEditXClipboardPeer = TCodeEditFixture;

// Copies a column block of three rows and keeps the clipboard until its input ends.
TEST_F(CodeEditXClipboardPeer, DISABLED_CopyAColumnBlock) {
    ASSERT_TRUE(RunningAsPeer());
    Edit->SetSelectionMode(smColumn);
    Edit->SetText(u"abcd\r\nefgh\r\nijkl");
    Edit->SetCaretAndSelection({4, 3}, {2, 1}, {4, 3});
    Edit->CopyToClipboard();
    std::cout << "\ncopied\n" << std::flush;
    ServeUntilInputEnds();
}

// Pastes into two lines of "1234" at (3, 1), in the mode its input names, and tells the text.
TEST_F(CodeEditXClipboardPeer, DISABLED_Paste) {
    ASSERT_TRUE(RunningAsPeer());
    std::string Mode;
    std::getline(std::cin, Mode);
    Edit->SetSelectionMode(Mode == "column" ? smColumn : smNormal);
    Edit->SetText(u"1234\r\n1234");
    Edit->SetCaretXY({3, 1});
    ASSERT_TRUE(WaitUntil([this] { return Edit->CanPaste(); }, 10000));
    Edit->PasteFromClipboard();
    std::cout << "\npasted " << Escaped(Edit->Text()) << "\n" << std::flush;
}

// ---- The test -----------------------------------------------------------------------------------

TEST(CodeEditXClipboard, BlocksAndTextTravelBetweenPrograms) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    const std::vector<std::pair<std::string, std::string>> PeerEnv{{"DISPLAY", Server.Display()},
                                                                   {"MORVANE_TEST_QPA_PLATFORM", "xcb"}};
    const std::vector<std::pair<std::string, std::string>> XEnv{{"DISPLAY", Server.Display()}};
    auto Peer = [&](const char* Test) {
        return std::make_unique<TChild>(
            std::vector<std::string>{"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                     std::string("--gtest_filter=CodeEditXClipboardPeer.DISABLED_") + Test},
            PeerEnv);
    };
    auto Xclip = [&](std::vector<std::string> Args) {
        Args.insert(Args.begin(), {"xclip", "-selection", "clipboard"});
        TChild X(Args, XEnv, true);
        X.CloseInput();
        std::string Out = X.ReadAll();
        X.Wait();
        return Out;
    };

    // One program copies a column block and keeps the clipboard.
    auto Copier = Peer("CopyAColumnBlock");
    ASSERT_EQ(Copier->ReadLineStartingWith("copied"), std::optional<std::string>(""));
    // Another kind of program reads its plain text, and our block beside it.
    EXPECT_EQ(Xclip({"-o"}), "bc\r\nfg\r\njk");
    const std::string Block =
        Xclip({"-t", "application/x-morvane-format.CodeEdit%20Control%20Block%20Type", "-o"});
    EXPECT_EQ(Block, std::string("\x02") + "bc\r\nfg\r\njk" + std::string(1, '\0'));
    // A second program of ours pastes it as a column block, though its own mode is normal.
    {
        auto Paster = Peer("Paste");
        Paster->Write("normal\n");
        EXPECT_EQ(Paster->ReadLineStartingWith("pasted ").value_or("(nothing)"),
                  "12bc34\\r\\n12fg34\\r\\n  jk");
        EXPECT_EQ(Paster->Wait(), 0);
    }
    Copier->CloseInput();
    EXPECT_EQ(Copier->Wait(), 0);

    // Text that xclip offers has no block of ours: it is pasted in the control's own mode.
    TChild Offer({"xclip", "-quiet", "-selection", "clipboard", "-i"}, XEnv, true);
    Offer.Write("from\nxclip");
    Offer.CloseInput();
    ASSERT_TRUE(WaitUntil([&] { return Xclip({"-o"}) == "from\nxclip"; }, 10000));
    {
        auto Paster = Peer("Paste");
        Paster->Write("column\n");
        EXPECT_EQ(Paster->ReadLineStartingWith("pasted ").value_or("(nothing)"), "12from34\\r\\n12xclip34");
        EXPECT_EQ(Paster->Wait(), 0);
    }
}
