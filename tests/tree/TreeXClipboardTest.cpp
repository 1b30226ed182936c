// A string tree's copy read by programs of other kinds on a real X server: the clipboard offers
// the nodes as plain text, HTML, RTF and CSV, rendered when the nodes were copied and handed to
// each reader that asks, as UTF-8 text without the zero that ends the blocks of the formats. The
// test starts its own Xvfb and ends everything it started.

#include "ScreenTestSupport.h"
#include "TreeTestSupport.h"

#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/XTestSupport.h"

#include "platform/base/Strings.h"
#include "tree/LeanStringTree.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <unistd.h>

namespace {

// Two columns; the first three of the four top-level nodes are selected.
void FillCopyTree(TTreeScreen& S) {
    for (const char16_t* Caption : {u"Name", u"Value"}) {
        auto* Column = S.Tree->Header()->Columns()->Add();
        Column->SetText(Caption);
        Column->SetWidth(96);
    }
    PLeanNode A = S.Add(nullptr, {u"Alpha & <Beta>", u"1"});
    PLeanNode B = S.Add(nullptr, {u"Gr\u00fc\u00dfe", u"\u03a9\u03bc\u03ad\u03b3\u03b1 \"q\""});
    PLeanNode C = S.Add(nullptr, {u"\u6f22\u5b57", u"a,b"});
    S.Add(nullptr, {u"not copied", u"3"});
    S.Tree->TreeOptions()->SetSelectionOptions(S.Tree->TreeOptions()->SelectionOptions() +
                                               TLTSelectionOptions{toMultiSelect});
    for (PLeanNode N : {A, B, C})
        S.Tree->SetNodeSelected(N, true);
}

} // namespace

using TreeXClipboardPeer = ::testing::Test;

// Copies three nodes of a string tree and keeps the clipboard until its input ends.
TEST(TreeXClipboardPeer, DISABLED_CopyNodes) {
    const char* Platform = std::getenv("MORVANE_TEST_QPA_PLATFORM");
    ASSERT_TRUE(Platform && std::strcmp(Platform, "xcb") == 0);
    TTreeScreen S;
    for (const char* F :
         {"Lean Tree Data", "HTML Format", "Rich Text Format", "CSV", "Unicode text", "Plain text"})
        S.Tree->ClipboardFormats()->Add(Utf8ToString(F));
    FillCopyTree(S);
    // The same nodes as the tree's CSV file has them.
    ASSERT_TRUE(S.Tree->SaveToCSVFile(Utf8ToString(std::getenv("MORVANE_TEST_CSV_FILE")), true));
    S.Tree->CopyToClipBoard();
    std::cout << "\ncopied\n" << std::flush;
    // The reader's dozen programs can take minutes on a loaded machine; its input ends when it is
    // done or gone.
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    WaitUntil(
        [] {
            char C;
            return read(0, &C, 1) == 0;
        },
        600000);
}

TEST(TreeXClipboard, OtherProgramsReadTheCopiedNodesInTheirFormats) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    const std::vector<std::pair<std::string, std::string>> XEnv{{"DISPLAY", Server.Display()}};
    TTempFolder Dir;
    const std::string File = Dir.Sys("nodes.csv");
    TChild Copier({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                   "--gtest_filter=TreeXClipboardPeer.DISABLED_CopyNodes"},
                  {{"DISPLAY", Server.Display()},
                   {"MORVANE_TEST_QPA_PLATFORM", "xcb"},
                   {TreeWindowsVariable, "1"},
                   {"MORVANE_TEST_CSV_FILE", File}});
    ASSERT_EQ(Copier.ReadLineStartingWith("copied"), std::optional<std::string>(""));
    auto Run = [&](std::vector<std::string> Args, const std::string& Input = std::string()) {
        TChild X(Args, XEnv, true);
        if (!Input.empty()) X.Write(Input);
        X.CloseInput();
        std::string Out = X.ReadAll();
        X.Wait();
        return Out;
    };
    auto Xclip = [&](const std::string& Type) {
        return Run({"xclip", "-selection", "clipboard", "-o", "-t", Type});
    };
    const std::string Targets = Xclip("TARGETS");
    for (const char* Type : {"text/plain", "text/html", "text/rtf", "text/csv", "UTF8_STRING"})
        EXPECT_NE(Targets.find(Type), std::string::npos) << Type << " in " << Targets;

    // Text of every kind arrives as valid UTF-8, without a zero at its end.
    for (const char* Type : {"UTF8_STRING", "text/plain", "text/csv", "text/rtf", "text/html"}) {
        const std::string Got = Xclip(Type);
        ASSERT_FALSE(Got.empty()) << Type;
        EXPECT_NE(Got.back(), '\0') << Type;
        EXPECT_EQ(
            Run({"python3", "-c", "import sys; sys.stdin.buffer.read().decode('utf-8'); print('ok')"}, Got),
            "ok\n")
            << Type;
    }
    const std::string Text = Xclip("UTF8_STRING");
    EXPECT_NE(Text.find("Alpha & <Beta>\t1\r\nGr\u00fc\u00dfe\t\u03a9\u03bc\u03ad\u03b3\u03b1 \"q\"\r\n"
                        "\u6f22\u5b57\ta,b"),
              std::string::npos)
        << Text;
    // The HTML table's cells, as a parser of another kind reads them.
    const std::string Cells = Run({"python3", "-c",
                                   "import sys, html.parser\n"
                                   "class P(html.parser.HTMLParser):\n"
                                   "  cell = None\n"
                                   "  def handle_starttag(self, t, a):\n"
                                   "    if t == 'td': self.cell = ''\n"
                                   "  def handle_endtag(self, t):\n"
                                   "    if t == 'td': print(self.cell.strip()); self.cell = None\n"
                                   "  def handle_data(self, d):\n"
                                   "    if self.cell is not None: self.cell += d\n"
                                   "P(convert_charrefs=True).feed(sys.stdin.read())\n"},
                                  Xclip("text/html"));
    EXPECT_NE(Cells.find("Alpha & <Beta>\n1\nGr\u00fc\u00dfe\n\u03a9\u03bc\u03ad\u03b3\u03b1 \"q\"\n"),
              std::string::npos)
        << Cells;
    EXPECT_EQ(Cells.find("not copied"), std::string::npos) << Cells;
    const std::string Rtf = Run({"pandoc", "-f", "rtf", "-t", "plain"}, Xclip("text/rtf"));
    EXPECT_NE(Rtf.find("Alpha & <Beta>"), std::string::npos) << Rtf;
    EXPECT_NE(Rtf.find("Gr\u00fc\u00dfe"), std::string::npos) << Rtf;
    EXPECT_EQ(Rtf.find("not copied"), std::string::npos) << Rtf;
    EXPECT_NE(Rtf.find("\u03a9\u03bc\u03ad\u03b3\u03b1"), std::string::npos) << Rtf;
    EXPECT_NE(Rtf.find("\u6f22\u5b57"), std::string::npos) << Rtf;

    // The CSV on the clipboard holds the cells that the tree's CSV file holds for those nodes.
    const char* Rows =
        "import csv, io, sys\n"
        "for row in csv.reader(io.StringIO(sys.stdin.buffer.read().decode('utf-8'), newline='')):\n"
        "  print(repr(row))\n";
    std::ifstream In(File, std::ios::binary);
    const std::string Saved((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    const std::string FileRows = Run({"python3", "-c", Rows}, Saved);
    const std::string ClipRows = Run({"python3", "-c", Rows}, Xclip("text/csv"));
    EXPECT_EQ(ClipRows, FileRows.substr(0, ClipRows.size())) << ClipRows << "\n" << FileRows;
    EXPECT_NE(ClipRows.find("['\u6f22\u5b57', 'a,b']"), std::string::npos) << ClipRows;

    Copier.CloseInput();
    EXPECT_EQ(Copier.Wait(), 0);
}
