// The printer prints pages into PDF files that poppler reads back, refuses what it cannot do
// with clear errors and leaves no half-written file; scaled canvases and bitmap stretching put
// their pixels where the mapping says.
#include "platform/gui/Printers.h"
#include "support/GraphicsTestSupport.h"
#include "support/PdfTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void PrintPages(TPrinter* P, const std::vector<String>& Texts) {
    P->BeginDoc();
    for (std::size_t I = 0; I < Texts.size(); ++I) {
        if (I > 0) P->NewPage();
        P->Canvas()->Font()->SetName(u"Courier New");
        P->Canvas()->Font()->SetSize(12);
        P->Canvas()->TextOut(100, 100, Texts[I]);
    }
    P->EndDoc();
}

} // namespace

TEST(Printer, PrintsPagesIntoAPdfFile) {
    TTempFolder Folder;
    TTestPrinter P;
    P->SetFileName(Folder / "out.pdf");
    P->SetTitle(u"Printer test");
    EXPECT_EQ(P->DeviceCaps(LOGPIXELSX), 300);
    EXPECT_NEAR(P->DeviceCaps(PHYSICALWIDTH), 2480, 2); // A4: 210 mm at 300 dpi
    EXPECT_NEAR(P->DeviceCaps(PHYSICALHEIGHT), 3508, 2);
    EXPECT_GT(P->DeviceCaps(PHYSICALOFFSETX), 0);
    EXPECT_EQ(P->PageWidth() + P->DeviceCaps(PHYSICALOFFSETX) < P->DeviceCaps(PHYSICALWIDTH), true);
    PrintPages(P.operator->(), {u"First page text", u"Second page: \u00e4\u00f6\u00fc"});
    EXPECT_FALSE(P->Printing());

    const TPdfInfo Info = PdfInfo(Folder.Sys("out.pdf"));
    EXPECT_EQ(Info.Pages, 2);
    EXPECT_NE(Info.PageSize.find("(A4)"), std::string::npos) << Info.PageSize;
    const std::vector<std::string> Pages = PdfPageTexts(Folder.Sys("out.pdf"));
    ASSERT_EQ(Pages.size(), 2u);
    EXPECT_EQ(TextRows(Pages[0]), std::vector<std::string>{"First page text"});
    EXPECT_EQ(TextRows(Pages[1]), std::vector<std::string>{"Second page: \xc3\xa4\xc3\xb6\xc3\xbc"});
    // Nothing else is left in the folder (no temporary file beside the printout).
    EXPECT_EQ(ListFolder(Folder.Path()), std::vector<std::string>{"out.pdf"});
}

TEST(Printer, LandscapeTurnsTheSheet) {
    TTempFolder Folder;
    TTestPrinter P;
    P->SetFileName(Folder / "wide.pdf");
    P->SetOrientation(poLandscape);
    EXPECT_NEAR(P->DeviceCaps(PHYSICALWIDTH), 3508, 2);
    PrintPages(P.operator->(), {u"wide"});
    const std::string Size = PdfInfo(Folder.Sys("wide.pdf")).PageSize;
    EXPECT_EQ(Size.rfind("842 x 595", 0), 0u) << Size;
}

TEST(Printer, RefusesWhatItCannotPrintAndKeepsOldFiles) {
    TTempFolder Folder;
    TTestPrinter P;
    // A folder that does not exist: a clear error before anything is drawn.
    P->SetFileName(Folder / "missing/out.pdf");
    try {
        P->BeginDoc();
        FAIL() << "no error";
    } catch (const EPrinter& E) {
        EXPECT_NE(U8(E.Message()).find("missing/out.pdf"), std::string::npos) << U8(E.Message());
    }
    EXPECT_FALSE(P->Printing());

    // An aborted job leaves the old file as it was, and ending it afterwards does nothing.
    WriteBytes(Folder.Sys("old.pdf"), "old contents");
    P->SetFileName(Folder / "old.pdf");
    P->BeginDoc();
    P->Canvas()->TextOut(10, 10, u"never printed");
    EXPECT_THROW(P->BeginDoc(), EInvalidOperation);
    P->Abort();
    EXPECT_TRUE(P->Aborted());
    EXPECT_NO_THROW(P->EndDoc());
    EXPECT_EQ(ReadBytes(Folder.Sys("old.pdf")), "old contents");
    EXPECT_EQ(ListFolder(Folder.Path()), std::vector<std::string>{"old.pdf"});

    // Outside a job there is no page to draw on.
    EXPECT_THROW(P->NewPage(), EInvalidOperation);
    EXPECT_THROW(P->Canvas()->TextOut(0, 0, u"x"), EInvalidOperation);

    // Without a file the pages need a printer of the queue.
    P->SetFileName(u"");
    if (P->Printers()->Count() == 0) {
        EXPECT_FALSE(P->HasPrinter());
        EXPECT_THROW(P->BeginDoc(), EPrinter);
    } else {
        EXPECT_TRUE(P->HasPrinter());
    }
    EXPECT_THROW(P->SetPrinterIndex(P->Printers()->Count()), EPrinter);
}

TEST(ScaledCanvas, MapsLogicalUnitsOntoTheTarget) {
    auto Target = NewCanvasBitmap(100, 80, clWhite);
    {
        // 1000 x 800 logical units on 100 x 80 pixels, logical (0, 0) at pixel (10, 5), drawing
        // only inside logical (0, 0) - (500, 400).
        TScaledCanvas C(Target->Canvas(), {1000, 800}, {100, 80}, {10, 5}, Rect(0, 0, 500, 400));
        C.Brush()->SetColor(clRed);
        C.FillRect(Rect(100, 100, 300, 200)); // pixels (20, 15) - (40, 25)
        C.Brush()->SetColor(clBlue);
        C.FillRect(Rect(400, 300, 900, 700)); // clipped at logical (500, 400): pixels (50, 35) - (60, 45)
        EXPECT_EQ(C.Pixels(0, 0), CLR_INVALID);
    }
    ExpectPixels(Target->Canvas(), {{20, 15, clRed}});
    ExpectPixels(Target->Canvas(), {{39, 24, clRed}});
    ExpectPixels(Target->Canvas(), {{41, 24, clWhite}});
    ExpectPixels(Target->Canvas(), {{19, 15, clWhite}});
    ExpectPixels(Target->Canvas(), {{52, 38, clBlue}});
    ExpectPixels(Target->Canvas(), {{61, 38, clWhite}});
    ExpectPixels(Target->Canvas(), {{52, 46, clWhite}});
    // The target draws again as before.
    Target->Canvas()->Brush()->SetColor(clLime);
    Target->Canvas()->FillRect(Rect(0, 0, 2, 2));
    ExpectPixels(Target->Canvas(), {{1, 1, clLime}});
}

TEST(StretchDrawDIB, StretchesTheWholeBitmap) {
    auto Source = NewCanvasBitmap(2, 1, clRed);
    Source->Canvas()->SetPixels(1, 0, clBlue);
    auto Target = NewCanvasBitmap(40, 20, clWhite);
    StretchDrawDIB(Target->Canvas(), Rect(0, 0, 40, 20), Source.get());
    ExpectPixels(Target->Canvas(), {{5, 10, clRed}});
    ExpectPixels(Target->Canvas(), {{35, 10, clBlue}});
    StretchDrawDIB(Target->Canvas(), Rect(0, 0, 0, 0), Source.get()); // nothing to draw into
}

TEST(Printer, PrintsOnThePaperSizeChosen) {
    TTempFolder Folder;
    TTestPrinter P;
    P->SetFileName(Folder / "letter.pdf");
    EXPECT_EQ(P->PaperSize(), 0);
    P->SetPaperSize(1); // Letter: 8.5 by 11 inches
    EXPECT_EQ(P->DeviceCaps(PHYSICALWIDTH), 2550);
    EXPECT_EQ(P->DeviceCaps(PHYSICALHEIGHT), 3300);
    PrintPages(P.operator->(), {u"letter"});
    EXPECT_EQ(PdfInfo(Folder.Sys("letter.pdf")).PageSize.rfind("612 x 792", 0), 0u);
    // A code without a paper behind it is refused and changes nothing.
    EXPECT_THROW(P->SetPaperSize(4711), EPrinter);
    EXPECT_EQ(P->PaperSize(), 1);
}

namespace {

// Set in a child run of the test below: the loop runs alone, or after a print job.
constexpr const char* LoopAloneVariable = "MORVANE_LARGE_BLOCKS_ALONE";
constexpr const char* LoopAfterAJobVariable = "MORVANE_LARGE_BLOCKS_AFTER_A_PRINT_JOB";

// Of Rounds rounds of a block of 16 MiB taken, written page by page and freed (after one round
// that settles the heap), how many took their pages from the system and gave them back: the block
// mapped on its own, outside the heap, or the heap given back to the system as it was freed. Each
// such round's pages are faulted in again, page by page.
int CostlyRoundsOfLargeBlocks(int Rounds) {
    constexpr std::size_t Bytes = std::size_t(16) << 20;
    int Costly = 0;
    for (int I = 0; I <= Rounds; ++I) {
        auto* volatile Block = static_cast<char*>(std::malloc(Bytes));
        if (!Block) return -1;
        for (std::size_t At = 0; At < Bytes; At += 4096)
            Block[At] = char(At);
        const auto* const HeapEnd = static_cast<const char*>(sbrk(0));
        const bool OnItsOwn = Block >= HeapEnd;
        std::free(Block);
        const bool GivenBack = static_cast<const char*>(sbrk(0)) < HeapEnd;
        if (I > 0 && (OnItsOwn || GivenBack)) ++Costly;
    }
    return Costly;
}

} // namespace

// A print job changes nothing for good in how the process's heap serves large blocks: a loop over
// blocks of 16 MiB takes pages from the system no more often after a job than in a process that
// printed nothing. Each runs in a fresh process of its own, whose heap no other test has been
// through.
TEST(Printer, APrintJobLeavesLargeBlocksAsFastAsItFoundThem) {
    constexpr int Rounds = 8;
    const bool AfterAJob = std::getenv(LoopAfterAJobVariable) != nullptr;
    if (AfterAJob || std::getenv(LoopAloneVariable)) {
        if (AfterAJob) {
            TTempFolder Folder;
            TTestPrinter P;
            P->SetFileName(Folder / "out.pdf");
            PrintPages(P.operator->(), {u"First page", u"Second page"});
            ASSERT_EQ(PdfInfo(Folder.Sys("out.pdf")).Pages, 2);
        }
        std::printf("costly rounds: %d\n", CostlyRoundsOfLargeBlocks(Rounds));
        return;
    }
    auto Costly = [](const char* Variable) {
        const TChildRun Child =
            RunThisProgramAgain(Variable, "Printer.APrintJobLeavesLargeBlocksAsFastAsItFoundThem");
        EXPECT_TRUE(Child.Succeeded) << Child.Output;
        const std::size_t At = Child.Output.find("costly rounds: ");
        if (At == std::string::npos) {
            ADD_FAILURE() << Child.Output;
            return -1;
        }
        return std::stoi(Child.Output.substr(At + 15));
    };
    const int Alone = Costly(LoopAloneVariable), After = Costly(LoopAfterAJobVariable);
    EXPECT_GE(Alone, 0);
    EXPECT_LE(After, Alone + 1) << "of " << Rounds << " rounds; " << Alone
                                << " in a process that printed nothing";
}
