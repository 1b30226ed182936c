// Printing the editor's text: margins and units, header and footer macros, wrapping, and whole
// printouts into PDF files read back with poppler, page by page.
#include "editor/CodeEditPrint.h"
#include "editor/HighlighterArduino.h"
#include "platform/base/Math.h"
#include "platform/base/Streams.h"
#include "support/PdfTestSupport.h"
#include "support/StdRegex.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Reads the file and strips a trailing carriage return from each line, so that files with CRLF
// endings compare equal to the text read back from the PDF. A missing file gives an empty vector,
// which the ASSERT_GT on the line count then reports.
std::vector<std::string> FileLines(const std::string& Path) {
    std::ifstream In(Path);
    std::vector<std::string> Lines;
    for (std::string L; std::getline(In, L);) {
        if (!L.empty() && L.back() == '\r') L.pop_back();
        Lines.push_back(L);
    }
    return Lines;
}

// Drops only spaces and tabs. Wrapped rows are split at blanks, so two texts compared this way
// agree however their blanks were regrouped.
std::string WithoutBlanks(std::string S) {
    S.erase(std::remove_if(S.begin(), S.end(), [](char C) { return C == ' ' || C == '\t'; }), S.end());
    return S;
}

void SetLines(TCodeEditPrint& P, const std::vector<std::string>& Lines) {
    TStringList L;
    for (const std::string& S : Lines)
        L.Add(Utf8ToString(S));
    P.SetLines(&L);
}

// The printout read back: per page the header row, the text lines (wrapped rows joined to their
// numbered line) and the footer row.
struct TPrintedPage {
    std::string Header, Footer;
    std::vector<std::pair<int, std::string>> Lines; // number, text
};

// The first row of each page is taken as the header and the last as the footer. A middle row
// matching "digits: text" starts a new numbered line, and any other row is appended with one space
// to the line before it. For example, the rows "Blink.ino", "12: int x =", "foo;", "Page 1 of 3"
// give header "Blink.ino", footer "Page 1 of 3" and the line (12, "int x = foo;").
std::vector<TPrintedPage> ReadNumberedPrintout(const std::string& Pdf) {
    std::vector<TPrintedPage> Pages;
    // Static, so the pattern is compiled once for all pages. The blank after the colon is
    // optional, so a bare "7:" still matches, with empty text.
    static const std::regex Numbered(R"(^(\d+): ?(.*)$)");
    for (const std::string& Text : PdfPageTexts(Pdf)) {
        std::vector<std::string> Rows = TextRows(Text);
        TPrintedPage Page;
        // A page with fewer than two rows has no header and footer pair to split off. It is kept
        // empty so that the number of pages still matches the PDF's page count.
        if (Rows.size() < 2) {
            Pages.push_back(Page);
            continue;
        }
        Page.Header = Squeezed(Rows.front());
        Page.Footer = Squeezed(Rows.back());
        // Rows that come before any numbered row get number 0. The tests' ASSERT_EQ on the
        // expected number then flags them.
        for (std::size_t I = 1; I + 1 < Rows.size(); ++I) {
            const std::string Row = Squeezed(Rows[I]);
            std::smatch M;
            if (std::regex_match(Row, M, Numbered))
                Page.Lines.push_back({std::stoi(M[1]), M[2]});
            else if (!Page.Lines.empty())
                Page.Lines.back().second += " " + Row;
            else
                Page.Lines.push_back({0, Row});
        }
        Pages.push_back(Page);
    }
    return Pages;
}

// Sends printer output to out.pdf in a temporary folder. It turns line numbers on, so every
// printed line carries the "N: " prefix that ReadNumberedPrintout relies on.
class CodeEditPrintPdf : public ::testing::Test {
protected:
    TTempFolder Folder;
    TTestPrinter Printer_;
    TCodeEditPrint Print{nullptr};

    void SetUp() override {
        Printer_->SetFileName(Folder / "out.pdf");
        Print.SetLineNumbers(true);
        Print.SetTitle(u"Blink.ino");
        Print.Header()->Add(u"$TITLE$", nullptr, 1, taLeftJustify);
        Print.Footer()->Add(u"Page $PAGENUM$ of $PAGECOUNT$", nullptr, 1, taCenter);
    }
    std::string Pdf() const { return Folder.Sys("out.pdf"); }
};

} // namespace

// One inch is 25.4 mm, 2.54 cm and 1000 thousandths of an inch. The last comparison is EXPECT_NEAR
// because that conversion may not be exact in floating point.
TEST(CodeEditPrintMargins, UnitsMirroringAndStream) {
    TCodeEditPrintMargins M;
    M.SetUnitSystem(usInch);
    M.SetLeft(1);
    M.SetUnitSystem(usMM);
    EXPECT_DOUBLE_EQ(M.Left(), 25.4);
    M.SetUnitSystem(usCM);
    EXPECT_DOUBLE_EQ(M.Left(), 2.54);
    M.SetUnitSystem(muThousandthsOfInches);
    EXPECT_NEAR(M.Left(), 1000, 1e-9);

    // A4 at 300 dpi without a printer: 25 mm from the left edge lie 230 pixels into the area.
    TTestPrinter P;
    ASSERT_FALSE(P->HasPrinter()) << "this test wants a machine without printers";
    TCodeEditPrinterInfo Info;
    EXPECT_EQ(Info.PixFromLeft(25), 230);
    EXPECT_EQ(Info.PhysicalWidth(), 2481);

    // The defaults are a left margin of 25 mm and a right margin of 15 mm. With mirroring, the 5
    // mm gutter goes on the left of odd pages (25 + 5 = 30). Even pages swap the sides, giving 15
    // on the left and 30 on the right.
    TCodeEditPrintMargins Mirror;
    Mirror.SetMirrorMargins(true);
    Mirror.SetGutter(5);
    TBitmap Canvas(1, 1);
    Mirror.InitPage(Canvas.Canvas(), 1, &Info, false, false, 0);
    EXPECT_EQ(Mirror.PLeft, Info.PixFromLeft(30));
    EXPECT_EQ(Mirror.PRight, Info.PrintableWidth() - Info.PixFromRight(15));
    Mirror.InitPage(Canvas.Canvas(), 2, &Info, false, false, 0);
    EXPECT_EQ(Mirror.PLeft, Info.PixFromLeft(15));
    EXPECT_EQ(Mirror.PRight, Info.PrintableWidth() - Info.PixFromRight(30));
    // Line numbers outside the margin widen it by "120: ", and the header indent moves along.
    Mirror.InitPage(Canvas.Canvas(), 1, &Info, true, false, 120);
    EXPECT_EQ(Mirror.PLeft, Info.PixFromLeft(30) + Canvas.Canvas()->TextWidth(u"120: "));
    // The header and footer text starts 2 mm inside the left edge; the millimetres are converted
    // with the printer's horizontal resolution.
    EXPECT_EQ(Mirror.PLeftHFTextIndent, Mirror.PLeft + int(Round(Info.XPixPrmm() * 2)));

    // The margin length is set in millimetres and saved in thousandths of an inch. Reading it back
    // in millimetres must give the same value to the last digit, so the stream has to store
    // lengths without rounding them to the current unit.
    TMemoryStream S;
    M.SetUnitSystem(usMM);
    M.SetHFInternalMargin(0.123456789);
    M.SetUnitSystem(muThousandthsOfInches);
    M.SaveToStream(&S);
    EXPECT_EQ(S.Size(), 82);
    S.SetPosition(0);
    TCodeEditPrintMargins Back;
    Back.LoadFromStream(&S);
    EXPECT_EQ(Back.UnitSystem(), muThousandthsOfInches);
    Back.SetUnitSystem(usMM);
    EXPECT_DOUBLE_EQ(Back.Left(), 25.4);
    EXPECT_DOUBLE_EQ(Back.HFInternalMargin(), 0.123456789);
}

// The macro names match in any case. A dollar sign that does not open a known macro, such as "$5"
// or a trailing "100$", stays as it is. An unknown macro stays as written, and text made only of
// blanks expands to an empty string.
TEST(HeaderFooter, MacrosRomanNumbersAndTextForm) {
    struct {
        const char16_t* Text;
        bool Roman;
        const char16_t* Expected;
    } const Cases[] = {
        {u"Page $PAGENUM$ of $PAGECOUNT$", false, u"Page 3 of 12"},
        {u"Page $PAGENUM$ of $PAGECOUNT$", true, u"Page III of XII"},
        {u"$pagenum$", false, u"3"},
        {u"Cost: $5 $PAGENUM$", false, u"Cost: $5 3"},
        {u"100$", false, u"100$"},
        {u"$NOSUCH$", false, u"$NOSUCH$"},
        {u"$TITLE$ $DATETIME$ $TIMEDATE$", false, u"T D H H D"},
        {u"   ", false, u""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(U8(ExpandHeaderFooterMacros(C.Text, 12, 3, C.Roman, u"T", u"H", u"D")), U8(C.Expected))
            << U8(C.Text);
    EXPECT_EQ(U8(IntToRoman(1994)), "MCMXCIV");
    // Values above 3999 repeat M, and zero gives an empty string.
    EXPECT_EQ(U8(IntToRoman(4000)), "MMMM");
    EXPECT_EQ(U8(IntToRoman(0)), "");

    THeaderFooterItem Item;
    // Fields are separated by slashes, so a slash inside the text is written escaped. Here the
    // escaped dot comes back as "/", giving "A/B".
    Item.SetAsString(u"A\\.B/0/0/-13/Arial/0/96/10/1/1/2");
    EXPECT_EQ(U8(Item.Text()), "A/B");
    EXPECT_TRUE(Item.Font()->Style().Contains(fsBold));
    EXPECT_EQ(Item.Font()->Size(), 10);
    EXPECT_EQ(Item.LineNumber(), 1);
    EXPECT_EQ(Item.Alignment(), taCenter);

    // Lines 2 and 5 become lines 1 and 2; a block copies over with its text form.
    THeader H;
    H.Add(u"a/b", nullptr, 2, taLeftJustify);
    H.Add(u"c", nullptr, 5, taRightJustify);
    H.FixLines();
    EXPECT_EQ(H.Get(0)->LineNumber(), 1);
    EXPECT_EQ(H.Get(1)->LineNumber(), 2);
    THeader Copy;
    // The copy keeps "a/b", so the text form escapes the slash inside an item's text.
    Copy.SetAsString(H.AsString());
    ASSERT_EQ(Copy.Count(), 2);
    EXPECT_EQ(U8(Copy.Get(0)->Text()), "a/b");
    EXPECT_EQ(Copy.Get(1)->Alignment(), taRightJustify);
}

// "aaaa bbbb cccc" with width 10 breaks at 10, right after "bbbb ". A line with no break character
// at all returns false and no positions. A line that has one elsewhere cuts its unbreakable rows
// at the width (5, 10) and then breaks after the blank (13, 18).
TEST(FindWrapPositions, BreaksAfterBlanksAndCutsRowsWithoutOne) {
    struct {
        const char16_t* Line;
        int MaxCol;
        bool Found;
        std::vector<int> Positions;
    } const Cases[] = {
        {u"short", 10, true, {}},
        {u"aaaa bbbb cccc", 10, true, {10}},
        {u"aaaa bbbb cccc dddd", 5, true, {5, 10, 15}},
        {u"aaaaaaaaaaaa", 5, false, {}},                      // no break character: the caller cuts
        {u"aaaaaaaaaaaa bbbbbbbb", 5, true, {5, 10, 13, 18}}, // rows without a break: cut at the width
    };
    for (const auto& C : Cases) {
        std::vector<int> P;
        // The break characters are space, hyphen, tab and comma.
        EXPECT_EQ(FindWrapPositions(C.Line, u" -\t,", C.MaxCol, P), C.Found) << U8(C.Line);
        EXPECT_EQ(P, C.Positions) << U8(C.Line);
    }
}

// Reads an example sketch from the system's Arduino install, so that install must be present. The
// 20-point font is there to force the text over several pages.
TEST_F(CodeEditPrintPdf, PrintsAnArduinoExampleWithHeaderFooterAndLineNumbers) {
    const std::string Example =
        "/usr/share/arduino/examples/02.Digital/BlinkWithoutDelay/BlinkWithoutDelay.ino";
    const std::vector<std::string> Source = FileLines(Example);
    ASSERT_GT(Source.size(), 30u);
    // Several pages: a large font.
    TCodeArduHighlighter Highlighter(nullptr);
    Print.SetHighlighter(&Highlighter);
    Print.SetColors(true);
    Print.Font()->SetSize(20);
    SetLines(Print, Source);
    Print.Print();

    const int Pages = Print.PageCount();
    ASSERT_GE(Pages, 2);
    const TPdfInfo Info = PdfInfo(Pdf());
    EXPECT_EQ(Info.Pages, Pages);
    EXPECT_NE(Info.PageSize.find("(A4)"), std::string::npos) << Info.PageSize;
    const std::vector<TPrintedPage> Printed = ReadNumberedPrintout(Pdf());
    ASSERT_EQ(int(Printed.size()), Pages);
    // Next is the source line expected next; every printed number must equal it in turn.
    int Next = 1;
    for (int P = 0; P < Pages; ++P) {
        EXPECT_EQ(Printed[std::size_t(P)].Header, "Blink.ino");
        EXPECT_EQ(Printed[std::size_t(P)].Footer,
                  "Page " + std::to_string(P + 1) + " of " + std::to_string(Pages));
        for (const auto& [Number, Text] : Printed[std::size_t(P)].Lines) {
            // Empty source lines print only their number.
            while (Next < Number && Squeezed(Source[std::size_t(Next - 1)]).empty())
                ++Next;
            ASSERT_EQ(Number, Next) << "page " << P + 1;
            // Rows wrap after blanks, hyphens and commas, or are cut: compare without blanks.
            EXPECT_EQ(WithoutBlanks(Text), WithoutBlanks(Source[std::size_t(Number - 1)]))
                << "line " << Number;
            ++Next;
        }
    }
    // Blank lines at the end of the source are skipped the same way before checking that every
    // line was printed.
    while (Next <= int(Source.size()) && Squeezed(Source[std::size_t(Next - 1)]).empty())
        ++Next;
    EXPECT_EQ(Next, int(Source.size()) + 1) << "every line printed";
}

TEST_F(CodeEditPrintPdf, WrapsLongLinesAndLosesNoLineAtPageBreaks) {
    std::vector<std::string> Source;
    for (int I = 1; I <= 2000; ++I) {
        std::string L = "  value_" + std::to_string(I) + " = compute(" + std::to_string(I) + ");";
        if (I % 7 == 0)
            for (int W = 0; W < 25; ++W)
                L += " word" + std::to_string(W);
        if (I % 50 == 0) L = "\t" + std::string(150, 'x'); // no break at all: cut at the width
        Source.push_back(L);
    }
    SetLines(Print, Source);
    Print.Print();
    const int Pages = Print.PageCount();
    EXPECT_EQ(PdfInfo(Pdf()).Pages, Pages);
    const std::vector<TPrintedPage> Printed = ReadNumberedPrintout(Pdf());
    ASSERT_EQ(int(Printed.size()), Pages);
    int Next = 1;
    for (int P = 0; P < Pages; ++P) {
        EXPECT_EQ(Printed[std::size_t(P)].Footer,
                  "Page " + std::to_string(P + 1) + " of " + std::to_string(Pages));
        for (const auto& [Number, Text] : Printed[std::size_t(P)].Lines) {
            ASSERT_EQ(Number, Next) << "page " << P + 1;
            std::string Expected = Squeezed(Source[std::size_t(Number - 1)]);
            if (Number % 50 == 0) {
                // The tab is expected as 8 spaces before squeezing. The rows the cut produced are
                // joined with spaces, and those spaces are removed before the comparison.
                Expected = Squeezed(std::string(8, ' ') + std::string(150, 'x'));
                std::string Joined = Text;
                Joined.erase(std::remove(Joined.begin(), Joined.end(), ' '), Joined.end());
                EXPECT_EQ(Joined, Expected) << "line " << Number;
            } else {
                // Every other line must come back exactly once its wrapped rows are rejoined with
                // single spaces, since wraps fall only at blanks.
                EXPECT_EQ(Text, Expected) << "line " << Number;
            }
            ++Next;
        }
    }
    EXPECT_EQ(Next, 2001);
}

// Even an empty text prints one page carrying the header and the footer.
TEST_F(CodeEditPrintPdf, EmptyTextPrintsOnePageAndBadPagesPrintNothing) {
    SetLines(Print, {});
    Print.Print();
    EXPECT_EQ(PdfInfo(Pdf()).Pages, 1);
    const std::vector<TPrintedPage> Printed = ReadNumberedPrintout(Pdf());
    ASSERT_EQ(Printed.size(), 1u);
    EXPECT_EQ(Printed[0].Header, "Blink.ino");
    EXPECT_EQ(Printed[0].Footer, "Page 1 of 1");

    // Margins that leave no room: a clear error and the old printout stays.
    const std::string Before = ReadBytes(Pdf());
    SetLines(Print, {"text"});
    // A left margin of 150 mm plus a right margin of 100 mm is wider than an A4 sheet (210 mm).
    // The print must throw EPrinter and leave the earlier PDF byte for byte.
    Print.Margins()->SetLeft(150);
    Print.Margins()->SetRight(100);
    EXPECT_THROW(Print.Print(), EPrinter);
    EXPECT_EQ(ReadBytes(Pdf()), Before);
    // Restores the default margins so that the abort case below can lay out its pages.
    Print.Margins()->SetLeft(25);
    Print.Margins()->SetRight(15);

    // Aborted from the status event: nothing written, no end reported.
    std::vector<TCodePrintStatus> Seen;
    // Aborts at the first new page. Only psBegin and psNewPage are reported, with no end status.
    // The file was removed beforehand, so its absence shows that nothing was written.
    Print.OnPrintStatus = [&](TObject*, TCodePrintStatus S, int, bool& Abort) {
        Seen.push_back(S);
        Abort = S == psNewPage;
    };
    std::filesystem::remove(Pdf());
    Print.Print();
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
    EXPECT_EQ(Seen, (std::vector<TCodePrintStatus>{psBegin, psNewPage}));
    EXPECT_FALSE(Printer()->Printing());
}

TEST_F(CodeEditPrintPdf, PrintRangeWithCopies) {
    std::vector<std::string> Source;
    for (int I = 1; I <= 200; ++I)
        Source.push_back("line " + std::to_string(I));
    SetLines(Print, Source);
    Print.SetCopies(2);
    // Two copies of pages 2 to 3 print four pages in the order 2, 3, 2, 3. The footer's page count
    // is still the whole document's count, N.
    Print.PrintRange(2, 3);
    const std::vector<TPrintedPage> Printed = ReadNumberedPrintout(Pdf());
    ASSERT_EQ(Printed.size(), 4u);
    const int N = Print.PageCount();
    for (int I = 0; I < 4; ++I)
        EXPECT_EQ(Printed[std::size_t(I)].Footer,
                  "Page " + std::to_string(I % 2 == 0 ? 2 : 3) + " of " + std::to_string(N));
}

namespace {

// Records the lines a highlighter is given with their display form.
class TRecordingHighlighter : public TCodeArduHighlighter {
public:
    using TCodeArduHighlighter::TCodeArduHighlighter;
    std::vector<std::pair<String, String>> Given;
    // Records each call and then forwards it, so the page is still highlighted as usual.
    void SetLineExpandedAtWideGlyphs(const String& Line, const String& ExpandedLine,
                                     int LineNumber) override {
        Given.emplace_back(Line, ExpandedLine);
        TCodeArduHighlighter::SetLineExpandedAtWideGlyphs(Line, ExpandedLine, LineNumber);
    }
};

} // namespace

// A highlighted page gives the highlighter each drawn line with its display form: the line's
// characters, each after the fillers of the cells it takes beyond its first.
TEST(CodeEditPrintHighlight, TheHighlighterIsGivenEachLineAsThePageShowsIt) {
    TCodeEditPrint Print(nullptr);
    TRecordingHighlighter Highlighter(nullptr);
    Print.SetHighlighter(&Highlighter);
    TStringList Lines;
    Lines.Add(u"int a = 1; // plain");
    Lines.Add(u"x = \u4E2D\u6587;");
    Print.SetLines(&Lines);
    TBitmap Page(800, 1000);
    // The pages are laid out before page 1 is drawn.
    Print.UpdatePages(Page.Canvas());
    Print.PrintToCanvas(Page.Canvas(), 1);
    // Each of the two lines is handed over exactly once.
    ASSERT_EQ(Highlighter.Given.size(), 2u);
    EXPECT_EQ(U8(Highlighter.Given[0].first), U8(Lines.Strings(0)));
    EXPECT_EQ(U8(Highlighter.Given[0].second), U8(Lines.Strings(0))); // one cell each
    const String& Wide = Highlighter.Given[1].second;
    String Unfilled;
    // Each filler character 0xE000 marks an extra cell taken by a wide glyph. Once the fillers are
    // removed, the display form must equal the source line, and the ASCII start "x = " keeps its
    // place unchanged.
    for (Char C : Wide)
        if (C != 0xE000) Unfilled += C;
    EXPECT_EQ(U8(Unfilled), U8(Lines.Strings(1)));
    EXPECT_EQ(Wide.substr(0, 4), u"x = ");
}
