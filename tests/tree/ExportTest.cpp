// The string tree's renderings of its content as other programs read them: the HTML through
// Python's HTML parser, the RTF through pandoc, the CSV file through Python's csv module; the
// text layouts, the clipboard blocks and the export events.

#include "ScreenTestSupport.h"

#include "support/TestSupport.h"

#include "platform/gui/Rtf.h"

#include <fstream>

namespace {

// Three columns, two levels, texts with the characters that renderings must take care of.
struct TExportFixture {
    TLeanStringTree Tree{nullptr};
    TTextTable Table;
    PLeanNode Top1, Child, Top2;
    explicit TExportFixture(bool Columns = true) {
        if (Columns)
            for (const char16_t* Caption : {u"Name", u"Value, unit", u"Note \"n\""}) {
                auto* Column = Tree.Header()->Columns()->Add();
                Column->SetText(Caption);
                Column->SetWidth(96);
            }
        Tree.TreeOptions()->SetAutoOptions(Tree.TreeOptions()->AutoOptions() - TLTAutoOptions{toAutoSort});
        Top1 = Table.Add(Tree, nullptr, {u"Blink", u"1,5", u"say \"hi\""});
        Child = Table.Add(Tree, Top1, {u"Fade\u03a9", u"2", u"line1\nline2"});
        Top2 = Table.Add(Tree, nullptr, {u"Serial <b>&", u"3", u""});
        Table.Bind(Tree);
        Tree.FullExpand();
    }
};

using TRows = std::vector<std::vector<std::string>>;

std::string JsonString(const std::string& S) {
    std::string Out = "\"";
    for (unsigned char C : S) {
        if (C == '"' || C == '\\')
            Out += std::string("\\") + char(C);
        else if (C < 0x20) {
            char Buffer[8];
            std::snprintf(Buffer, sizeof Buffer, "\\u%04x", C);
            Out += Buffer;
        } else
            Out += char(C);
    }
    return Out + "\"";
}

std::string Json(const TRows& Rows) {
    std::string Out = "[";
    for (const auto& Row : Rows) {
        Out += Out.size() > 1 ? ",[" : "[";
        for (std::size_t I = 0; I < Row.size(); ++I)
            Out += (I ? "," : "") + JsonString(Row[I]);
        Out += "]";
    }
    return Out + "]";
}

// What a real reader makes of a file: rows of cells, compared in Python with the expected ones.
constexpr const char* Reader = R"PY(
import csv, json, re, subprocess, sys
from html.parser import HTMLParser
kind, path, expected = sys.argv[1], sys.argv[2], json.loads(open(sys.argv[3], encoding='utf-8').read())
rows = []
if kind == 'html':
    class P(HTMLParser):
        cell = None
        def handle_starttag(self, tag, attrs):
            if tag == 'tr': rows.append([])
            if tag in ('td', 'th'): self.cell = ''
        def handle_endtag(self, tag):
            if tag in ('td', 'th'):
                if self.cell != '\xa0': rows[-1].append(self.cell)
                self.cell = None
        def handle_data(self, data):
            if self.cell is not None: self.cell += data
    P(convert_charrefs=True).feed(open(path, encoding='utf-8').read())
elif kind == 'csv':
    rows = [r for r in csv.reader(open(path, newline='', encoding='utf-8'))]
else:
    text = subprocess.run(['pandoc', '-f', 'rtf', '-t', 'plain', '--columns=1000', path],
                          capture_output=True, text=True, check=True).stdout
    # A grid table: rows between lines of '+---+', cells between '|', a cell's lines joined.
    for line in text.splitlines():
        line = line.strip()
        if line.startswith('+'):
            block = None
            continue
        if not line.startswith('|'): continue
        parts = [p.strip() for p in line.strip('|').split('|')]
        if block is None:
            block = [[] for _ in parts]
            rows.append(block)
        for i, p in enumerate(parts):
            if p: block[i].append(p)
    rows = [['\n'.join(c) for c in r] for r in rows]
# A control character that XML allows in no form makes a page ill-formed for a stricter reader.
if kind == 'html' and re.search('[\x00-\x08\x0b\x0c\x0e-\x1f]', open(path, encoding='utf-8').read()):
    print('CONTROL CHARACTER')
print('SAME' if rows == expected else 'DIFFERENT\n' + json.dumps(rows) + '\n' + json.dumps(expected))
)PY";

std::string ReadBack(const char* Kind, const std::string& Contents, const TRows& Expected,
                     bool AsFile = true) {
    TTempFolder Folder;
    const std::string Data = Folder.Path() + "/data", Want = Folder.Path() + "/expected.json",
                      Script = Folder.Path() + "/reader.py";
    if (AsFile) WriteBytes(Data, Contents);
    WriteBytes(Want, Json(Expected));
    WriteBytes(Script, Reader);
    const TChildRun Run = RunProgram({"python3", Script, Kind, AsFile ? Data : Contents, Want});
    EXPECT_TRUE(Run.Succeeded);
    return Run.Output;
}

// The rows every table rendering shows: the captions, then the nodes in pre-order.
const TRows AllRows = {{"Name", "Value, unit", "Note \"n\""},
                       {"Blink", "1,5", "say \"hi\""},
                       {"Fade\u03a9", "2", "line1\nline2"},
                       {"Serial <b>&", "3", ""}};

} // namespace

TEST(ContentExport, TextLaysOutLevelsSeparatorsAndQuotes) {
    TExportFixture Plain(false);
    // The system's 8-bit text is UTF-8 here.
    EXPECT_EQ(Plain.Tree.ContentToText(tstAll, '\t'), "Blink\r\n\tFade\u03a9\r\nSerial <b>&\r\n");
    EXPECT_EQ(Plain.Tree.ContentToUnicode(tstAll, u'\t'), u"Blink\r\n\tFade\u03a9\r\nSerial <b>&\r\n");

    TExportFixture F;
    EXPECT_EQ(F.Tree.ContentToText(tstAll, ","), "Name,,\"Value, unit\",\"Note \"\"n\"\"\"\r\n"
                                                 "Blink,,\"1,5\",\"say \"\"hi\"\"\"\r\n"
                                                 ",Fade\u03a9,2,line1\nline2\r\n"
                                                 "Serial <b>&,,3,\r\n");
    // The Unicode text quotes only what holds the separator, and keeps inner quotes single.
    EXPECT_EQ(F.Tree.ContentToUnicode(tstAll, u","), u"Name,,\"Value, unit\",Note \"n\"\r\n"
                                                     u"Blink,,\"1,5\",say \"hi\"\r\n"
                                                     u",Fade\u03a9,2,line1\nline2\r\n"
                                                     u"Serial <b>&,,3,\r\n");
    // Only the walk's nodes, and its deepest level sets the indentation.
    F.Tree.SetNodeSelected(F.Top2, true);
    EXPECT_EQ(F.Tree.ContentToText(tstSelected, "\t"),
              "Name\tValue, unit\t\"Note \"\"n\"\"\"\r\nSerial <b>&\t3\t\r\n");

    // All columns hidden: an empty caption line and an empty line per node.
    for (int I = 0; I < 3; ++I)
        F.Tree.Header()->Columns()->Items(I)->SetOptions(F.Tree.Header()->Columns()->Items(I)->Options() -
                                                         TLTColumnOptions{coVisible});
    EXPECT_EQ(F.Tree.ContentToText(tstAll, "\t"), "\r\n\r\n\r\n\r\n");
    EXPECT_EQ(F.Tree.ContentToUnicode(tstAll, u"\t"), u"\r\n\r\n\r\n\r\n");
}

TEST(ContentExport, ExportModeAndNodeEventsChooseTheNodes) {
    TExportFixture F(false);
    F.Tree.TreeOptions()->SetExportMode(emChecked);
    F.Top1->CheckState = csCheckedNormal;
    F.Child->CheckState = csCheckedPressed;
    F.Top2->CheckState = csCheckedNormal;
    // A pressed box is not checked for the export, but the Unicode text writes every node.
    EXPECT_EQ(F.Tree.ContentToText(tstAll, '\t'), "Blink\r\nSerial <b>&\r\n");
    EXPECT_EQ(F.Tree.ContentToUnicode(tstAll, u'\t'), u"Blink\r\n\tFade\u03a9\r\nSerial <b>&\r\n");

    std::vector<std::string> Seen;
    F.Tree.OnBeforeNodeExport = [&](TBaseLeanTree*, TLTExportType Type, PLeanNode Node) {
        Seen.push_back("before " + std::to_string(Type) + " " + U8(F.Tree.NodeText(Node)));
        return Node != F.Top2;
    };
    F.Tree.OnAfterNodeExport = [&](TBaseLeanTree*, TLTExportType Type, PLeanNode Node) {
        Seen.push_back("after " + std::to_string(Type) + " " + U8(F.Tree.NodeText(Node)));
        return true;
    };
    EXPECT_EQ(F.Tree.ContentToText(tstAll, '\t'), "Blink\r\n");
    EXPECT_EQ(Seen, (std::vector<std::string>{"before 2 Blink", "after 2 Blink", "before 2 Serial <b>&"}));

    // The custom export only fires the events, for the nodes the mode passes.
    Seen.clear();
    F.Tree.OnBeforeTreeExport = [&](TBaseLeanTree*, TLTExportType Type) {
        Seen.push_back("tree " + std::to_string(Type));
    };
    F.Tree.OnNodeExport = [&](TBaseLeanTree*, TLTExportType, PLeanNode Node) {
        Seen.push_back("node " + U8(F.Tree.NodeText(Node)));
        return true;
    };
    F.Tree.ContentToCustom(tstAll);
    EXPECT_EQ(Seen,
              (std::vector<std::string>{"tree 5", "before 5 Blink", "node Blink", "after 5 Blink",
                                        "before 5 Serial <b>&", "node Serial <b>&", "after 5 Serial <b>&"}));
}

// Cells holding control characters: the page leaves them out as the grid's exports do, so
// that a reader sees the text around them; tab and line feed stay.
TEST(ContentExport, HtmlLeavesControlCharactersOut) {
    TLeanStringTree Tree{nullptr};
    TTextTable Table;
    auto* Column = Tree.Header()->Columns()->Add();
    Column->SetText(u"Bell\u0007");
    Table.Add(Tree, nullptr, {String(u"nul\0here", 8)});
    Table.Add(Tree, nullptr, {u"esc\u001B[0m\u0001\u001Fend"});
    Table.Add(Tree, nullptr, {u"tab\tline\nbreak"});
    Table.Bind(Tree);
    EXPECT_EQ(ReadBack("html", Tree.ContentToHTML(tstAll),
                       {{"Bell"}, {"nulhere"}, {"esc[0mend"}, {"tab\tline\nbreak"}}),
              "SAME\n");
}

TEST(ContentExport, HeaderCellsAlignAsTheHeaderDrawsTheirCaptions) {
    struct TCase {
        bool UseCaptionAlignment;
        const char* Html;
        const char* Rtf;
    };
    // The column's text is right-aligned, its caption alignment centred: the caption follows the
    // column unless the column says otherwise.
    for (const TCase& C : {TCase{false, "align=right", "\\qr"}, TCase{true, "align=center", "\\qc"}}) {
        SCOPED_TRACE(C.UseCaptionAlignment);
        TLeanStringTree Tree{nullptr};
        TTextTable Table;
        auto* Column = Tree.Header()->Columns()->Add();
        Column->SetText(u"Size");
        Column->SetAlignment(taRightJustify);
        Column->SetCaptionAlignment(taCenter); // which turns the option on
        if (!C.UseCaptionAlignment)
            Column->SetOptions(Column->Options() - TLTColumnOptions{coUseCaptionAlignment});
        Table.Add(Tree, nullptr, {u"12"});
        Table.Bind(Tree);
        const AnsiString Html = Tree.ContentToHTML(tstAll);
        const auto Th = Html.find("<th");
        ASSERT_NE(Th, AnsiString::npos);
        EXPECT_NE(Html.substr(Th, Html.find('>', Th) - Th).find(C.Html), AnsiString::npos) << Html;
        const AnsiString Rtf = Tree.ContentToRTF(tstAll);
        const auto Intbl = Rtf.find("\\pard\\intbl");
        ASSERT_NE(Intbl, AnsiString::npos);
        EXPECT_EQ(Rtf.compare(Intbl + 11, 3, C.Rtf), 0) << Rtf.substr(Intbl, 40);
    }
}

TEST(ContentExport, HtmlReadByAnHtmlParserGivesTheRowsAndCells) {
    TExportFixture F;
    const AnsiString Html = F.Tree.ContentToHTML(tstAll, u"Sketches");
    EXPECT_EQ(Html.rfind("<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", 0), 0u);
    EXPECT_NE(Html.find("caption=\"Sketches\""), AnsiString::npos);
    EXPECT_EQ(ReadBack("html", Html, AllRows), "SAME\n");

    // The clipboard's HTML: byte offsets that point at the page and the fragment.
    const TBytes Block = F.Tree.ContentToClipboard(HtmlFormat, tstAll);
    ASSERT_FALSE(Block.empty());
    EXPECT_EQ(Block.back(), 0);
    const std::string Text(Block.begin(), Block.end() - 1);
    const auto Number = [&](const std::string& Name) {
        const auto At = Text.find(Name + ":");
        return At == std::string::npos ? -1 : std::stoi(Text.substr(At + Name.size() + 1, 8));
    };
    EXPECT_EQ(Number("StartHTML"), 97);
    EXPECT_EQ(Number("StartFragment"), 269);
    EXPECT_EQ(Text.substr(97, 9), "<!DOCTYPE");
    EXPECT_EQ(Text.substr(269, Number("EndFragment") - 269), F.Tree.ContentToHTML(tstAll));
    EXPECT_EQ(Number("EndHTML"), static_cast<int>(Text.size()));
    EXPECT_EQ(ReadBack("html", Text.substr(97), AllRows), "SAME\n");
}

TEST(ContentExport, RtfReadByPandocGivesTheCells) {
    TExportFixture F;
    const AnsiString Rtf = F.Tree.ContentToRTF(tstAll);
    EXPECT_EQ(Rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0 ", 0), 0u);
    // A line feed is a paragraph inside the cell; every other character its code unit.
    EXPECT_NE(Rtf.find("\\u108\\'3f\\u105\\'3f\\u110\\'3f\\u101\\'3f\\u49\\'3f{\\par}\\u108\\'3f"),
              AnsiString::npos);
    EXPECT_EQ(ReadBack("rtf", Rtf, AllRows), "SAME\n");

    TExportFixture Plain(false);
    Plain.Table.Texts[Plain.Top1] = {u"a\r\nb\u8000"};
    const AnsiString One = Plain.Tree.ContentToRTF(tstAll);
    EXPECT_NE(One.find(" \\u97\\'3f{\\par}\\u98\\'3f\\u-32768\\'3f\\cell"), AnsiString::npos);
    EXPECT_NE(One.find("\\pard\\intbl\\tab  \\u70\\'3f"), AnsiString::npos); // the child's level
    const auto Clip = Plain.Tree.ContentToClipboard(RtfFormat, tstAll);
    EXPECT_EQ(std::string(Clip.begin(), Clip.end()), One + std::string(1, '\0'));
}

// Every way of ending a line in a cell text ends a paragraph of the cell, read back by the
// system's own RTF reader: CR LF once, a lone LF and a lone CR each.
TEST(ContentExport, RtfEndsALineAtEveryKindOfLineBreak) {
    struct TCase {
        const char16_t* Text;
        std::vector<String> Lines;
    };
    const TCase Cases[] = {
        {u"line2\nline3", {u"line2", u"line3"}},
        {u"line2\rline3", {u"line2", u"line3"}},
        {u"line2\r\nline3", {u"line2", u"line3"}},
        {u"a\rb\nc\r\nd\n\re\r\rf", {u"a", u"b", u"c", u"d", u"", u"e", u"", u"f"}},
        {u"end\r", {u"end", u""}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(U8(Case.Text));
        TLeanStringTree Tree{nullptr};
        TTextTable Table;
        Table.Add(Tree, nullptr, {Case.Text});
        Table.Bind(Tree);
        const TRtfDocument Doc = ReadRtf(Tree.ContentToRTF(tstAll));
        std::vector<String> Lines;
        for (const TRtfParagraph& P : Doc.Paragraphs)
            Lines.push_back(P.Text());
        // The row's end closes the last paragraph: the reader may keep an empty one after it.
        if (Lines.size() > Case.Lines.size() && Lines.back().empty()) Lines.pop_back();
        EXPECT_EQ(Lines, Case.Lines);
    }
}

TEST(ContentExport, CsvFileReadByPythonGivesTheTopLevelCells) {
    TTempFolder Folder;
    const String Name = Folder.Dir() + u"/nodes.csv";
    TExportFixture F;
    EXPECT_FALSE(F.Tree.SaveToCSVFile(u"", true));
    ASSERT_TRUE(F.Tree.SaveToCSVFile(Name, true));
    // Top-level nodes only; an empty cell holds one blank.
    EXPECT_EQ(ReadBack("csv", U8(Name), {AllRows[0], AllRows[1], {"Serial <b>&", "3", " "}}, false),
              "SAME\n");
    const std::string Bytes = ReadBytes(U8(Name));
    const std::string Heading = "\"Name\",\"Value, unit\",\"Note \"\"n\"\"\"\r\n";
    EXPECT_EQ(Bytes.substr(0, Heading.size()), Heading);
    // A line break reaches the file inside its quotes.
    F.Table.Texts[F.Top2] = {u"Fade\u03a9", u"a\r\nb", u"x"};
    ASSERT_TRUE(F.Tree.SaveToCSVFile(Name, false));
    EXPECT_EQ(ReadBack("csv", U8(Name), {AllRows[1], {"Fade\u03a9", "a\r\nb", "x"}}, false), "SAME\n");

    // Without columns each node's one text is its cell.
    TExportFixture Plain(false);
    ASSERT_TRUE(Plain.Tree.SaveToCSVFile(Name, false));
    EXPECT_EQ(ReadBack("csv", U8(Name), {{"Blink"}, {"Serial <b>&"}}, false), "SAME\n");
    // A folder that is not there: an error, no file.
    EXPECT_THROW(Plain.Tree.SaveToCSVFile(Folder.Dir() + u"/none/x.csv", true), Exception);
}

TEST(ContentExport, ClipboardFormatsAndTheirBlocks) {
    TExportFixture F(false);
    const TBytes Text = F.Tree.ContentToClipboard(CF_TEXT, tstAll);
    EXPECT_EQ(std::string(Text.begin(), Text.end()),
              std::string("Blink\r\n\tFade\u03a9\r\nSerial <b>&\r\n\0", 30));
    const TBytes Unicode = F.Tree.ContentToClipboard(CF_UNICODETEXT, tstAll);
    const String Wide = F.Tree.ContentToUnicode(tstAll, u'\t');
    ASSERT_EQ(Unicode.size(), 2 * (Wide.size() + 1));
    EXPECT_EQ(Unicode[2 * 8 + 2 * 4], 0xa9); // the Omega, low byte first
    EXPECT_EQ(Unicode[2 * 8 + 2 * 4 + 1], 0x03);
    const TBytes Csv = F.Tree.ContentToClipboard(CsvFormat, tstAll);
    EXPECT_EQ(std::string(Csv.begin(), Csv.end()), F.Tree.ContentToText(tstAll, ',') + std::string(1, '\0'));
    // What the string tree does not render, and an empty rendering, give no block.
    EXPECT_TRUE(F.Tree.ContentToClipboard(CF_BITMAP, tstAll).empty());
    EXPECT_TRUE(F.Tree.ContentToClipboard(TreeDataFormat, tstAll).empty());
    EXPECT_TRUE(F.Tree.ContentToClipboard(CF_TEXT, tstSelected).empty());
}

// A copy renders every format the tree offers when it is made: a reader that asks later gets the
// nodes as they were copied, though the tree changed their texts since, and the tree is asked for
// no text then.
TEST(ContentExport, ACopyRendersEveryFormatWhenItIsMade) {
    SCREEN_TEST(); // the system clipboard
    TExportFixture F(false);
    for (const char16_t* Name : {u"HTML Format", u"CSV", u"Unicode text"})
        F.Tree.ClipboardFormats()->Add(Name);
    F.Tree.SetNodeSelected(F.Top2, true);
    F.Tree.CopyToClipBoard();
    F.Table.Texts[F.Top2] = {u"Changed"};
    int Asked = 0;
    auto Text = F.Tree.OnGetText;
    F.Tree.OnGetText = [&](TBaseLeanTree* Sender, PLeanNode Node, TColumnIndex Column, TVSTTextType Type,
                           String& S) {
        ++Asked;
        Text(Sender, Node, Column, Type, S);
    };
    auto Read = [](TClipboardFormat Format) {
        const TBytes Data = Clipboard()->GetData(Format);
        return std::string(Data.begin(), Data.end());
    };
    EXPECT_EQ(Clipboard()->AsText(), u"Serial <b>&\r\n");
    EXPECT_NE(Read(HtmlFormat).find("Serial &lt;b&gt;&amp;"), std::string::npos);
    EXPECT_EQ(Read(CsvFormat).find("Changed"), std::string::npos);
    EXPECT_NE(Read(CsvFormat).find("Serial <b>&"), std::string::npos);
    EXPECT_EQ(Asked, 0);
}
