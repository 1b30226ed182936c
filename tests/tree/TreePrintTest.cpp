// A printed tree: its whole content cut into pages, each an image as large as the printer's page,
// at the scale of the tree's font; read back with poppler.
#include "ScreenTestSupport.h"
#include "support/PdfTestSupport.h"

#include <cmath>
#include <sstream>

namespace {

struct TPrintFixture {
    TForm Form{nullptr};
    TLeanStringTree* Tree;
    TTextTable Table;
    TPrintFixture() : Tree(new TLeanStringTree(&Form)) {
        Form.SetBounds(0, 0, 400, 300);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 300, 200);
        Tree->Font()->SetName(u"Arial");
        Tree->Font()->SetSize(9);
        Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() - TLTAutoOptions{toAutoSort});
        Tree->HandleNeeded();
        Table.Bind(*Tree);
    }
    void AddNodes(int Count) {
        for (int I = 0; I < Count; ++I)
            Table.Add(*Tree, nullptr, {u"Sketch number " + IntToStr(I + 1)});
    }
    // The images of the PDF, one line each: page, width, height.
    static std::vector<std::string> Images(const std::string& Pdf) {
        const TChildRun Run = RunProgram({"pdfimages", "-list", Pdf});
        std::vector<std::string> Rows;
        std::istringstream In(Run.Output);
        std::string Line;
        for (int I = 0; std::getline(In, Line); ++I) {
            if (I < 2) continue; // the table's heading
            std::istringstream Fields(Line);
            std::string Page, Num, Type, W, H;
            Fields >> Page >> Num >> Type >> W >> H;
            Rows.push_back(Page + " " + W + "x" + H);
        }
        return Rows;
    }
};

} // namespace

TEST(TreePrint, CutsTheWholeContentIntoPrinterPages) {
    SCREEN_TEST();
    TTempFolder Folder;
    TTestPrinter Printer_;
    Printer_->SetFileName(Folder / "tree.pdf");
    TPrintFixture F;
    F.Tree->Print(nullptr, false); // nothing, no update left open
    EXPECT_EQ(F.Tree->UpdateCount(), 0u);

    // A few nodes fit on one page.
    F.AddNodes(5);
    F.Tree->Print(Printer(), true);
    EXPECT_EQ(F.Tree->UpdateCount(), 0u);
    TPdfInfo Info = PdfInfo(Folder.Sys("tree.pdf"));
    EXPECT_EQ(Info.Pages, 1);
    EXPECT_NE(Info.PageSize.find("(A4)"), std::string::npos) << Info.PageSize;

    // Enough nodes for several pages: one image per page, of one page of the picture.
    F.AddNodes(595);
    const int TreeHeight = F.Tree->GetTreeRect().Height();
    F.Tree->Print(Printer(), false);
    // The scale as the tree takes it: the same font on the printer (300 dpi) and the screen (96).
    const double Scale = 300.0 / 96.0;
    const int PageHeight = int(std::round(Printer()->PageHeight() / Scale));
    const int Expected = (TreeHeight - 1) / PageHeight + 1;
    Info = PdfInfo(Folder.Sys("tree.pdf"));
    EXPECT_NEAR(Info.Pages, Expected, 1) << "tree " << TreeHeight << " page " << PageHeight;
    const std::vector<std::string> Images = TPrintFixture::Images(Folder.Sys("tree.pdf"));
    ASSERT_EQ(int(Images.size()), Info.Pages);
    for (int P = 0; P < Info.Pages; ++P)
        EXPECT_EQ(Images[std::size_t(P)].substr(0, Images[std::size_t(P)].find(' ')), std::to_string(P + 1));
}

TEST(TreePrint, TheScaleIsTakenInTheTreesFontWhateverItsCanvasHeldLast) {
    SCREEN_TEST();
    TTempFolder Folder;
    TTestPrinter Printer_;
    Printer_->SetFileName(Folder / "tree.pdf");
    TPrintFixture F;
    F.AddNodes(600);
    // Growing the header to a large font measures that font on the tree's canvas.
    F.Tree->Header()->Font()->SetSize(28);
    const int TreeHeight = F.Tree->GetTreeRect().Height();
    F.Tree->Print(Printer(), false);
    const int PageHeight = int(std::round(Printer()->PageHeight() / (300.0 / 96.0)));
    EXPECT_NEAR(PdfInfo(Folder.Sys("tree.pdf")).Pages, (TreeHeight - 1) / PageHeight + 1, 1);
}
