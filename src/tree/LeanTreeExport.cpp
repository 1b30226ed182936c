// The string tree's renderings of its content: text, Unicode text, HTML, RTF, CSV files and
// the clipboard formats it registers.

#include "tree/LeanStringTree.h"

#include "platform/base/Encoding.h"
#include "platform/base/Format.h"
#include "platform/base/LocaleMeasure.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

// Converts the UTF-16 string to UTF-8 and appends those bytes, so every 8-bit rendering built with
// this buffer is UTF-8 text.
void TBufferedAnsiString::Add(const String& S) {
    Add(std::string_view(StringToUtf8(S)));
}

namespace {

// The system's 8-bit text is UTF-8 on this platform: every character of a node reaches the
// reader, as it does in a CSV file.
AnsiString Ansi(const String& S) {
    return StringToUtf8(S);
}

// The RTF document declares code page 1252 for what it does not write as Unicode escapes.
AnsiString Rtf1252(const String& S) {
    // Goes through the ANSI encoding rather than UTF-8, so that the font names written raw into
    // the RTF font table match the code page that the document header declares.
    const TBytes Bytes = TEncoding::ANSI()->GetBytes(S);
    return AnsiString(Bytes.begin(), Bytes.end());
}

// The levels of the nodes of a walk in tree order. Each is found from the nodes on the path to
// the one before, so that a walk over a deep tree does not climb to the root from every node.
class TWalkLevels {
public:
    // The root's own children are at level 0, and each step down adds one.
    explicit TWalkLevels(PLeanNode Root) : FRoot(Root) {}
    // Example with root R, child A and grandchild B: Of(A) leaves the path as [A] and returns 0.
    // Of(B) finds A on the path, keeps it and appends B to get [A,B], returning 1. Of(C), for C
    // another child of R, finds nothing on the path, so it clears the path to [C] and returns 0.
    Cardinal Of(PLeanNode Node) {
        FChain.clear();
        std::size_t Known = 0; // the path's nodes that stay: those above the chain
        // Climbs only until it meets a node already on the path or reaches the root, collecting
        // the unknown ancestors in FChain from nearest to farthest.
        for (PLeanNode Run = Node; Run != FRoot; Run = Run->Parent) {
            if (auto It = FOnPath.find(Run); It != FOnPath.end()) {
                Known = It->second + 1;
                break;
            }
            FChain.push_back(Run);
        }
        // Drops the path's nodes below the shared ancestor, together with their index entries, so
        // that FOnPath always indexes exactly the nodes in FPath.
        while (FPath.size() > Known) {
            FOnPath.erase(FPath.back());
            FPath.pop_back();
        }
        // Appends the newly met ancestors from the top down, so each node's index in FPath equals
        // its level.
        for (auto It = FChain.rbegin(); It != FChain.rend(); ++It) {
            FOnPath.emplace(*It, FPath.size());
            FPath.push_back(*It);
        }
        return static_cast<Cardinal>(FPath.size() - 1);
    }

private:
    // The walk's top; the climb stops here and never adds it to the path.
    PLeanNode FRoot;
    // FPath holds the current chain of ancestors from level 0 down to the last node asked about.
    // FChain is scratch space that each call reuses.
    std::vector<PLeanNode> FPath, FChain;
    // Maps each node on FPath to its index there, so a node can be found on the path without
    // scanning it.
    std::unordered_map<PLeanNode, std::size_t> FOnPath;
};

// The indentation an export writes for a node stops at this many levels: a node nested deeper
// keeps its text and its place, written at the deepest indentation, so that what an export
// writes per node is bounded and a deep chain's export grows with its length, not with the
// square of it. No tree a person reads is nested this deep.
constexpr Cardinal MaxExportIndent = 32;

// For example, level 40 is indented as level 32, and level 5 stays 5.
Cardinal ExportIndent(Cardinal Level) {
    return std::min(Level, MaxExportIndent);
}

AnsiString Dec(long long Value) {
    return std::to_string(Value);
}

// Text set into HTML as every export sets it: the markup characters as entities, so that a cell's
// text stays text, and no control character that would make the page ill-formed.
AnsiString HtmlText(const String& S) {
    return StringToUtf8(MarkupText(S));
}

AnsiString HtmlColor(TColor Color) {
    const TColorRef RGB = ColorToRGB(Color);
    // Eight bytes hold '#', six hex digits and the terminating NUL.
    char Buffer[8];
    std::snprintf(Buffer, sizeof Buffer, "#%.2X%.2X%.2X", GetRValue(RGB), GetGValue(RGB), GetBValue(RGB));
    return Buffer;
}

// Left is used for any alignment that is neither right nor centre.
const char* HtmlAlign(TAlignment A) {
    return A == taRightJustify ? " align=right" : A == taCenter ? " align=center" : " align=left";
}

// A font as a style sheet entry: named (".Name{...}") or inline (` style="{...}"`).
AnsiString HtmlFontStyle(TFont* Font, const AnsiString& Name) {
    // With a name, the result is a class rule such as ".header{...}". With an empty name, it is an
    // inline style attribute that is closed with a quote at the end.
    AnsiString S = Name.empty() ? AnsiString(" style=\"{") : "." + Name + "{";
    S += "font-family: '" + Ansi(Font->Name()) + "'; ";
    // A negative Size means the font is given by pixel height, so that case writes Height in px
    // and any other case writes Size in pt.
    if (Font->Size() < 0)
        S += "font-size: " + Dec(Font->Height()) + "px; ";
    else
        S += "font-size: " + Dec(Font->Size()) + "pt; ";
    S += AnsiString("font-style: ") + (Font->Style().Contains(fsItalic) ? "italic" : "normal") + "; ";
    S += AnsiString("font-weight: ") + (Font->Style().Contains(fsBold) ? "bold" : "normal") + "; ";
    S +=
        AnsiString("text-decoration: ") + (Font->Style().Contains(fsUnderline) ? "underline" : "none") + "; ";
    S += "color: " + HtmlColor(Font->Color()) + ";}";
    if (Name.empty()) S += "\"";
    return S;
}

// RTF output with the font and colour tables it builds on the way.
struct TRtfWriter {
    // The document body; the font and colour tables are written ahead of it once the body is
    // complete.
    TBufferedAnsiString Body;
    // Font names in order of first use; a name's position is its \f index. Lookups ignore case.
    std::vector<String> Fonts;
    // Colours in order of first use. Entry i is written as \cf(i+1), because the colour table
    // opens with an empty default entry.
    std::vector<TColorRef> Colors;
    // The font, colour and size last written. Because they persist across cells and rows, a
    // control word is emitted only when the value changes.
    int CurrentFont = -1;
    int CurrentColor = -1;
    int CurrentSize = -1;

    // Opens the font's underline, italic and bold, sets font, colour and size as needed, writes
    // the text, and closes the same styles.
    void Text(const String& S, TFont* Font) {
        // Empty text emits nothing at all, not even style words, and it leaves the current font,
        // colour and size unchanged.
        if (S.empty()) return;
        const TFontStyles Style = Font->Style();
        if (Style.Contains(fsUnderline)) Body.Add("\\ul");
        if (Style.Contains(fsItalic)) Body.Add("\\i");
        if (Style.Contains(fsBold)) Body.Add("\\b");
        // Linear search; a name that is not found is appended, so its index is the new last one.
        int FontIndex = -1;
        for (std::size_t I = 0; I < Fonts.size() && FontIndex < 0; ++I)
            if (AnsiSameText(Fonts[I], Font->Name())) FontIndex = static_cast<int>(I);
        if (FontIndex < 0) {
            Fonts.push_back(Font->Name());
            FontIndex = static_cast<int>(Fonts.size()) - 1;
        }
        if (FontIndex != CurrentFont) {
            CurrentFont = FontIndex;
            Body.Add("\\f" + Dec(FontIndex));
        }
        const TColorRef RGB = ColorToRGB(Font->Color());
        auto Found = std::find(Colors.begin(), Colors.end(), RGB);
        // When RGB is not found, Found is end(), so the index equals the old size, which is where
        // push_back puts the new colour.
        const int ColorIndex = static_cast<int>(Found - Colors.begin());
        if (Found == Colors.end()) Colors.push_back(RGB);
        if (ColorIndex != CurrentColor) {
            CurrentColor = ColorIndex;
            Body.Add("\\cf" + Dec(ColorIndex + 1));
        }
        if (Font->Size() != CurrentSize) {
            CurrentSize = Font->Size();
            // RTF measures font size in half points, so a 10-point font is written as \fs20.
            Body.Add("\\fs" + Dec(CurrentSize * 2));
        }
        // The space ends the last control word, so the first character of the text is not read as
        // part of it.
        Body.Add(" ");
        // CR LF, a lone LF and a lone CR each end a line, as in the other renderings.
        for (std::size_t I = 0; I < S.size(); ++I) {
            const Char C = S[I];
            if (C == u'\r' || C == u'\n') {
                Body.Add("{\\par}");
                // Skips the LF of a CR LF pair so the pair yields one paragraph break, not two.
                if (C == u'\r' && I + 1 < S.size() && S[I + 1] == u'\n') ++I;
            } else {
                Body.Add("\\u" + Dec(static_cast<std::int16_t>(C)) + "\\'3f");
            }
        }
        if (Style.Contains(fsUnderline)) Body.Add("\\ul0");
        if (Style.Contains(fsItalic)) Body.Add("\\i0");
        if (Style.Contains(fsBold)) Body.Add("\\b0");
    }
};

// Left alignment writes nothing, because the paragraph reset before each cell already leaves it
// left-aligned.
const char* RtfAlign(TAlignment A) {
    return A == taRightJustify ? "\\qr" : A == taCenter ? "\\qc" : "";
}

// A CSV cell: in double quotes, inner ones doubled.
String CsvCell(const String& S) {
    // Always quotes, even when the text holds no comma or quote; a"b becomes "a""b".
    return AnsiQuotedStr(S, u'"');
}

} // namespace

// ---- Walks and events ----------------------------------------------------------------------------

PLeanNode TCustomLeanStringTree::ExportFirst(TVSTTextSourceType Source) {
    // The walk starts with the first node of the chosen source. ExportNext must then be called
    // with the same Source so that it continues the same sequence.
    switch (Source) {
    case tstInitialized:
        return GetFirstInitialized();
    case tstSelected:
        return GetFirstSelected();
    case tstCutCopySet:
        return GetFirstCutCopy();
    case tstVisible:
        return GetFirstVisible(nullptr, true);
    case tstChecked:
        return GetFirstChecked(csCheckedNormal);
    default:
        return GetFirst();
    }
}

PLeanNode TCustomLeanStringTree::ExportNext(PLeanNode Node, TVSTTextSourceType Source) {
    switch (Source) {
    case tstInitialized:
        return GetNextInitialized(Node);
    case tstSelected:
        return GetNextSelected(Node);
    case tstCutCopySet:
        return GetNextCutCopy(Node);
    case tstVisible:
        return GetNextVisible(Node, true);
    case tstChecked:
        return GetNextChecked(Node, csCheckedNormal);
    default:
        return GetNext(Node);
    }
}

// Filters on check state only when the options ask for checked or unchecked nodes; any other mode
// keeps every node.
bool TCustomLeanStringTree::PassesExportMode(PLeanNode Node) const {
    switch (TreeOptions()->ExportMode()) {
    case emChecked:
        return Node->CheckState == csCheckedNormal;
    case emUnchecked:
        return Node->CheckState == csUncheckedNormal;
    default:
        return true;
    }
}

// Short-circuits, so the before-node event is never raised for a node that the export mode already
// excludes.
bool TCustomLeanStringTree::CanExportNode(TLTExportType ExportType, PLeanNode Node) {
    return PassesExportMode(Node) && DoBeforeNodeExport(ExportType, Node);
}

void TCustomLeanStringTree::DoBeforeTreeExport(TLTExportType ExportType) {
    if (OnBeforeTreeExport) OnBeforeTreeExport(this, ExportType);
}
void TCustomLeanStringTree::DoAfterTreeExport(TLTExportType ExportType) {
    if (OnAfterTreeExport) OnAfterTreeExport(this, ExportType);
}
void TCustomLeanStringTree::DoBeforeHeaderExport(TLTExportType ExportType) {
    if (OnBeforeHeaderExport) OnBeforeHeaderExport(this, ExportType);
}
void TCustomLeanStringTree::DoAfterHeaderExport(TLTExportType ExportType) {
    if (OnAfterHeaderExport) OnAfterHeaderExport(this, ExportType);
}
void TCustomLeanStringTree::DoBeforeColumnExport(TLTExportType ExportType, TLeanTreeColumn* Column) {
    if (OnBeforeColumnExport) OnBeforeColumnExport(this, ExportType, Column);
}
void TCustomLeanStringTree::DoColumnExport(TLTExportType ExportType, TLeanTreeColumn* Column) {
    if (OnColumnExport) OnColumnExport(this, ExportType, Column);
}
void TCustomLeanStringTree::DoAfterColumnExport(TLTExportType ExportType, TLeanTreeColumn* Column) {
    if (OnAfterColumnExport) OnAfterColumnExport(this, ExportType, Column);
}
bool TCustomLeanStringTree::DoBeforeNodeExport(TLTExportType ExportType, PLeanNode Node) {
    // With no handler the node is exported; with a handler, its answer decides.
    return !OnBeforeNodeExport || OnBeforeNodeExport(this, ExportType, Node);
}
void TCustomLeanStringTree::DoNodeExport(TLTExportType ExportType, PLeanNode Node) {
    if (OnNodeExport) OnNodeExport(this, ExportType, Node);
}
void TCustomLeanStringTree::DoAfterNodeExport(TLTExportType ExportType, PLeanNode Node) {
    if (OnAfterNodeExport) OnAfterNodeExport(this, ExportType, Node);
}

// ---- Text ------------------------------------------------------------------------------------------

namespace {

// The text renderings share their layout; the 8-bit one converts, quotes more and asks the
// events, the UTF-16 one writes every node of the walk.
template <class TBuffer, class TText, class TConvert, class TQuote>
void TextLayout(TCustomLeanStringTree* Tree, const TText& Separator, TBuffer& Buffer, TConvert Convert,
                TQuote Quote, const std::function<bool(PLeanNode)>& Exported,
                const std::function<void(PLeanNode)>& AfterNode,
                const std::function<PLeanNode(PLeanNode)>& Next, PLeanNode First) {
    // First pass: finds the deepest capped level among all walked nodes, including those the
    // Exported filter will skip later, so the padding width is fixed before anything is written.
    TWalkLevels Levels(Tree->RootNode());
    Cardinal MaxLevel = 0;
    for (PLeanNode Node = First; Node; Node = Next(Node))
        MaxLevel = std::max(MaxLevel, ExportIndent(Levels.Of(Node)));
    // MaxLevel copies of the separator. Each node's leading and trailing padding is cut from this
    // string.
    TText Indent;
    for (Cardinal I = 0; I < MaxLevel; ++I)
        Indent += Separator;
    TLTHeader* Header = Tree->Header();
    const bool UseColumns = Header->UseColumns();
    const std::vector<TLeanTreeColumn*> Columns =
        UseColumns ? Header->Columns()->GetVisibleColumns() : std::vector<TLeanTreeColumn*>{};
    if (UseColumns) {
        for (std::size_t I = 0; I < Columns.size(); ++I) {
            // Quoted as the cells are: a caption holding the separator would shift the columns.
            Buffer.Add(Quote(Convert(Columns[I]->Text())));
            if (I + 1 < Columns.size()) {
                // After the main column's caption, the full indent is added so that the header's
                // fields line up with rows whose main cell is padded out to MaxLevel.
                if (Columns[I]->Index() == Header->MainColumn()) Buffer.Add(Indent);
                Buffer.Add(Separator);
            }
        }
        Buffer.AddNewLine();
    }
    for (PLeanNode Node = First; Node; Node = Next(Node)) {
        if (!Exported(Node)) continue;
        const Cardinal Level = ExportIndent(Levels.Of(Node));
        // Level separators. For example, with a tab separator, MaxLevel 2 and Level 1, the indent
        // is one tab.
        const TText LevelIndent = Indent.substr(0, Level * Separator.size());
        if (!UseColumns) {
            Buffer.Add(LevelIndent);
            Buffer.Add(Convert(Tree->NodeText(Node, ColumnNone)));
            Buffer.AddNewLine();
            AfterNode(Node);
            continue;
        }
        for (std::size_t I = 0; I < Columns.size(); ++I) {
            // Column cells go through the same quoting as the captions.
            const TText Text = Quote(Convert(Tree->NodeText(Node, Columns[I]->Index())));
            if (Columns[I]->Index() == Header->MainColumn()) {
                Buffer.Add(LevelIndent);
                Buffer.Add(Text);
                // Pads after the main text with (MaxLevel - Level) separators. The main column
                // then always takes MaxLevel + 1 fields, so the columns after it stay aligned at
                // every depth.
                Buffer.Add(Indent.substr(0, (MaxLevel - Level) * Separator.size()));
            } else {
                Buffer.Add(Text);
            }
            if (I + 1 < Columns.size()) Buffer.Add(Separator);
        }
        AfterNode(Node);
        Buffer.AddNewLine();
    }
}

} // namespace

// Fires the before-node and after-node events, skips nodes that are refused, and quotes any cell
// that holds the separator or a double quote.
AnsiString TCustomLeanStringTree::ContentToText(TVSTTextSourceType Source, const AnsiString& Separator) {
    TBufferedAnsiString Buffer;
    TextLayout(
        this, Separator, Buffer, [](const String& S) { return Ansi(S); },
        [&Separator](const AnsiString& S) {
            // An empty separator is found in every string, so with one every cell is quoted. For
            // example, with a tab separator, a"b becomes "a""b".
            if (S.find(Separator) == AnsiString::npos && S.find('"') == AnsiString::npos) return S;
            AnsiString Q = "\"";
            for (char C : S)
                Q += C == '"' ? AnsiString("\"\"") : AnsiString(1, C);
            return Q + "\"";
        },
        [this](PLeanNode Node) { return CanExportNode(etText, Node); },
        [this](PLeanNode Node) { DoAfterNodeExport(etText, Node); },
        [this, Source](PLeanNode Node) { return ExportNext(Node, Source); }, ExportFirst(Source));
    return Buffer.AsString();
}

// Writes every node of the walk without consulting export mode or events, and quotes only cells
// that contain the separator, leaving inner quotes as they are.
String TCustomLeanStringTree::ContentToUnicode(TVSTTextSourceType Source, const String& Separator) {
    TWideBufferedString Buffer;
    TextLayout(
        this, Separator, Buffer, [](const String& S) { return S; },
        [&Separator](const String& S) { return S.find(Separator) == String::npos ? S : u"\"" + S + u"\""; },
        [](PLeanNode) { return true; }, [](PLeanNode) {},
        [this, Source](PLeanNode Node) { return ExportNext(Node, Source); }, ExportFirst(Source));
    return Buffer.AsString();
}

// ---- HTML ------------------------------------------------------------------------------------------

AnsiString TCustomLeanStringTree::ContentToHTML(TVSTTextSourceType Source, const String& Caption) {
    TBufferedAnsiString Buffer;
    // The scratch bitmap's canvas receives the per-cell font that PreparePaintText sets, so the
    // font can be compared and written out as a style.
    TBitmap Scratch(1, 1);
    TCanvas* Canvas = Scratch.Canvas();
    HookCanvasFontChange(Canvas);
    // Unhooks on every exit from the function, including an exception thrown while building the
    // page.
    TScopeExit Unhook([&] { UnhookCanvasFontChange(Canvas); });

    const AnsiString CellPadding =
        "padding-left:" + Dec(Margin()) + "px;padding-right:" + Dec(Margin()) + "px;";
    const AnsiString IndentWidth = Dec(Indent());
    // The leading space keeps the attributes apart from the table tag text they follow, for
    // example ` caption="Title"`.
    AnsiString TableAttributes = " ";
    if (!Caption.empty()) TableAttributes += "caption=\"" + HtmlText(Caption) + "\"";
    // The border attribute is one more than BorderWidth, so a width of 0 gives border="1".
    if (BorderStyle() != Controls::bsNone)
        TableAttributes += " border=\"" + Dec(BorderWidth() + 1) + "\" frame=box";

    Buffer.Add("<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    Buffer.Add("<style type=\"text/css\">");
    Buffer.AddNewLine();
    Buffer.Add(HtmlFontStyle(Font(), "default"));
    Buffer.AddNewLine();
    Buffer.Add(HtmlFontStyle(Header()->Font(), "header"));
    Buffer.AddNewLine();
    const TLTPaintOptions Paint = TreeOptions()->PaintOptions();
    const AnsiString LineKind = LineStyle() == lsSolid ? "solid;" : "dotted;";
    if (Paint.Contains(toShowHorzGridLines))
        Buffer.Add(".noborder{border-style:" + LineKind +
                   " border-bottom:1;border-left:0;border-right:0; border-top:0;");
    else
        Buffer.Add(".noborder{border-style:none;");
    Buffer.Add(CellPadding + "}");
    Buffer.AddNewLine();
    Buffer.Add(".normalborder {border-top:none; border-left:none; vertical-align:top;");
    Buffer.Add(Paint.Contains(toShowVertGridLines) ? "border-right:1 " + LineKind
                                                   : AnsiString("border-right:none;"));
    Buffer.Add(Paint.Contains(toShowHorzGridLines) ? "border-bottom:1 " + LineKind
                                                   : AnsiString("border-bottom:none;"));
    Buffer.Add(CellPadding + "}");
    Buffer.AddNewLine();
    Buffer.Add("</style>");
    Buffer.AddNewLine();
    Buffer.Add("<table class=\"default\" bgcolor=" + HtmlColor(Color()) + TableAttributes +
               " cellspacing=\"0\" cellpadding=" + Dec(Margin()) + ">");
    Buffer.AddNewLine();

    // Counts only nodes that pass the export mode, without the before-node event, so MaxLevel can
    // be larger than the deepest row actually written.
    TWalkLevels Levels(RootNode());
    Cardinal MaxLevel = 0;
    for (PLeanNode Node = ExportFirst(Source); Node; Node = ExportNext(Node, Source))
        if (PassesExportMode(Node)) MaxLevel = std::max(MaxLevel, ExportIndent(Levels.Of(Node)));

    const bool UseColumns = Header()->UseColumns();
    const TColumnIndex Main = Header()->MainColumn();
    std::vector<TLeanTreeColumn*> Columns;
    if (UseColumns) {
        Columns = Header()->Columns()->GetVisibleColumns();
        DoBeforeHeaderExport(etHTML);
        Buffer.Add("<tr class=\"header\" style=\"" + CellPadding + "\">");
        Buffer.AddNewLine();
        for (TLeanTreeColumn* Column : Columns) {
            DoBeforeColumnExport(etHTML, Column);
            Buffer.Add("<th height=\"" + Dec(Header()->Height()) + "px\"");
            TAlignment A = Column->EffectiveCaptionAlignment();
            if (Column->UseRightToLeftReading()) {
                Buffer.Add(" dir=\"rtl\"");
                A = Mirrored(A);
            }
            Buffer.Add(HtmlAlign(A));
            // The main column's header spans MaxLevel + 1 cells, because every row fills that many
            // cells with indent cells plus its main cell.
            if (Column->Index() == Main && MaxLevel > 0) Buffer.Add(" colspan=\"" + Dec(MaxLevel + 1) + "\"");
            Buffer.Add(" bgcolor=" + HtmlColor(clBtnFace));
            Buffer.Add(" width=\"" + Dec(Column->Width()) + "px\">");
            if (!Column->Text().empty()) Buffer.Add(HtmlText(Column->Text()));
            Buffer.Add("</th>");
            DoAfterColumnExport(etHTML, Column);
        }
        Buffer.Add("</tr>");
        Buffer.AddNewLine();
        DoAfterHeaderExport(etHTML);
    }

    for (PLeanNode Node = ExportFirst(Source); Node; Node = ExportNext(Node, Source)) {
        if (!CanExportNode(etHTML, Node)) continue;
        const Cardinal Level = ExportIndent(Levels.Of(Node));
        const AnsiString RowHeight = Dec(NodeHeight(Node));
        Buffer.Add(" <tr class=\"default\">");
        Buffer.AddNewLine();
        // Without columns each row has a single cell, whose text comes from ColumnNone.
        const std::size_t Cells = UseColumns ? Columns.size() : 1;
        for (std::size_t I = 0; I < Cells; ++I) {
            TLeanTreeColumn* Column = UseColumns ? Columns[I] : nullptr;
            const TColumnIndex Index = Column ? Column->Index() : ColumnNone;
            Canvas->Font()->Assign(Font());
            // Resets the flag before PreparePaintText, so a true value afterwards reflects a font
            // change made for this cell only.
            SetFontChanged(false);
            PreparePaintText(Node, Canvas, Index, ttNormal);
            const bool IsMain = !Column || Index == Main;
            const bool ParentColor = !Column || Column->Options().Contains(coParentColor);
            // Writes one indent cell per level ahead of the main cell. With the parent colour,
            // only the first indent cell carries the row height and border class.
            if (IsMain)
                for (Cardinal L = 0; L < Level; ++L) {
                    if (ParentColor)
                        Buffer.Add(L == 0 ? " <td height=\"" + RowHeight +
                                                "px\" class=\"normalborder\">&nbsp;</td>"
                                          : AnsiString(" <td>&nbsp;</td>"));
                    else
                        Buffer.Add("<td class=\"noborder\" width=\"" + IndentWidth + "\" height=\"" +
                                   RowHeight + "px\" bgcolor=" + HtmlColor(Column->Color()) + ">&nbsp;</td>");
                }
            // An inline font style is written only when the cell's font differs. Otherwise the
            // table's default class supplies the font.
            if (FontChanged())
                Buffer.Add(" <td class=\"normalborder\" " + HtmlFontStyle(Canvas->Font(), AnsiString()) +
                           " height=\"" + RowHeight + "px\"");
            else
                Buffer.Add(" <td class=\"normalborder\"  height=\"" + RowHeight + "px\"");
            TAlignment A = Column ? Column->Alignment() : Alignment();
            if (Column ? Column->UseRightToLeftReading() : UseRightToLeftReading()) {
                Buffer.Add(" dir=\"rtl\"");
                A = Mirrored(A);
            }
            Buffer.Add(HtmlAlign(A));
            // For example, with MaxLevel 2, a level-0 main cell spans 3 cells and a level-1 cell
            // spans 2 after its one indent cell. A level-2 cell needs no colspan, so every row
            // totals 3.
            if (IsMain && Level < MaxLevel) Buffer.Add(" colspan=\"" + Dec(MaxLevel - Level + 1) + "\"");
            // Column is never null here, because ParentColor is true whenever there is no column.
            if (!ParentColor) Buffer.Add(" bgcolor=" + HtmlColor(Column->Color()));
            Buffer.Add(">");
            const String Text = NodeText(Node, Index);
            if (!Text.empty()) Buffer.Add(HtmlText(Text));
            Buffer.Add("</td>");
        }
        DoAfterNodeExport(etHTML, Node);
        Buffer.Add(" </tr>");
        Buffer.AddNewLine();
    }
    Buffer.Add("</table>");
    return Buffer.AsString();
}

// ---- RTF -------------------------------------------------------------------------------------------

AnsiString TCustomLeanStringTree::ContentToRTF(TVSTTextSourceType Source) {
    TRtfWriter W;
    TBitmap Scratch(1, 1);
    TCanvas* Canvas = Scratch.Canvas();
    const bool UseColumns = Header()->UseColumns();
    const TColumnIndex Main = Header()->MainColumn();
    const std::vector<TLeanTreeColumn*> Columns =
        UseColumns ? Header()->Columns()->GetVisibleColumns() : std::vector<TLeanTreeColumn*>{};
    // RTF positions are in twips, 1440 per inch. At 96 pixels per inch, 100 pixels become 1500.
    const auto Twips = [](int Pixels) { return Dec(Round(Pixels * 1440.0 / ScreenPixelsPerInch)); };

    // Each row carries its definition: readers that do not carry one over still see the rows.
    AnsiString RowDefinition = "\\trowd\\trgaph70";
    // Each \cellx is a cell's right edge, so widths accumulate. For example, columns 100 and 50
    // pixels wide at 96 pixels per inch give \cellx1500\cellx2250.
    if (UseColumns) {
        int Right = 0;
        for (TLeanTreeColumn* Column : Columns) {
            Right += Column->Width();
            RowDefinition += "\\cellx" + Twips(Right);
        }
    } else {
        RowDefinition += "\\cellx" + Twips(ClientWidth());
    }
    W.Body.Add("\\uc1" + RowDefinition);
    bool FirstRow = true;
    if (UseColumns) {
        // The header row has used the definition written above, so every node row writes its own.
        FirstRow = false;
        DoBeforeHeaderExport(etRTF);
        W.Body.Add("\\pard\\intbl");
        for (TLeanTreeColumn* Column : Columns) {
            DoBeforeColumnExport(etRTF, Column);
            TAlignment A = Column->EffectiveCaptionAlignment();
            if (Column->UseRightToLeftReading()) A = Mirrored(A);
            // Unlike the node cells, the header cells state left alignment explicitly.
            W.Body.Add(A == taRightJustify ? "\\qr" : A == taCenter ? "\\qc" : "\\ql");
            W.Text(Column->Text(), Header()->Font());
            W.Body.Add("\\cell");
            DoAfterColumnExport(etRTF, Column);
        }
        W.Body.Add("\\row");
        DoAfterHeaderExport(etRTF);
    }

    // LevelPrefix is rebuilt only when the level differs from the previous main cell's level, so
    // consecutive siblings reuse it.
    int LastLevel = -1;
    AnsiString LevelPrefix;
    TWalkLevels Levels(RootNode());
    for (PLeanNode Node = ExportFirst(Source); Node; Node = ExportNext(Node, Source)) {
        if (!CanExportNode(etRTF, Node)) continue;
        const int Level = static_cast<int>(ExportIndent(Levels.Of(Node)));
        // Skipped only for the first row when there is no header, because the opening definition
        // already covers it.
        if (!FirstRow) W.Body.Add(RowDefinition);
        FirstRow = false;
        const std::size_t Cells = UseColumns ? Columns.size() : 1;
        for (std::size_t I = 0; I < Cells; ++I) {
            TLeanTreeColumn* Column = UseColumns ? Columns[I] : nullptr;
            const TColumnIndex Index = Column ? Column->Index() : ColumnNone;
            W.Body.Add("\\pard\\intbl");
            TAlignment A = Column ? Column->Alignment() : Alignment();
            if (Column ? Column->UseRightToLeftReading() : UseRightToLeftReading()) A = Mirrored(A);
            W.Body.Add(RtfAlign(A));
            Canvas->Font()->Assign(Font());
            PreparePaintText(Node, Canvas, Index, ttNormal);
            if (!Column || Index == Main) {
                if (Level != LastLevel) {
                    LastLevel = Level;
                    LevelPrefix.clear();
                    for (int L = 0; L < Level; ++L)
                        LevelPrefix += "\\tab";
                }
                // For example, level 2 writes "\tab\tab " before the text. The trailing space ends
                // the last control word.
                if (Level >= 1) W.Body.Add(LevelPrefix + " ");
            }
            // Uses the canvas font as PreparePaintText left it, so per-cell font changes reach the
            // RTF font and colour tables.
            W.Text(NodeText(Node, Index), Canvas->Font());
            W.Body.Add("\\cell");
        }
        W.Body.Add("\\row");
        W.Body.AddNewLine();
        DoAfterNodeExport(etRTF, Node);
    }
    // Closes the table with an ordinary paragraph after the last row.
    W.Body.Add("\\pard\\par");

    TBufferedAnsiString Doc;
    // The tables can only be written now: they list the fonts and colours that the body's cells
    // used, in their order of first use.
    Doc.Add("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl");
    for (std::size_t I = 0; I < W.Fonts.size(); ++I)
        Doc.Add("{\\f" + Dec(static_cast<long long>(I)) + " " + Rtf1252(W.Fonts[I]) + ";}");
    // The empty entry before the first semicolon is the default colour, which is why the body's
    // \cf indices start at 1.
    Doc.Add("}{\\colortbl;");
    for (TColorRef C : W.Colors)
        Doc.Add("\\red" + Dec(GetRValue(C)) + "\\green" + Dec(GetGValue(C)) + "\\blue" + Dec(GetBValue(C)) +
                ";");
    Doc.Add("}");
    Doc.Add(LocaleMeasuresInMetric() ? "\\paperw16840\\paperh11907" : "\\paperw15840\\paperh12240");
    Doc.Add("\\margl720\\margr720\\margt720\\margb720");
    Doc.Add(W.Body.AsString());
    Doc.Add("}");
    return Doc.AsString();
}

// ---- Custom, clipboard, CSV ------------------------------------------------------------------------

void TCustomLeanStringTree::ContentToCustom(TVSTTextSourceType Source) {
    // Drives only the events and writes nothing itself, leaving the output to the handlers.
    DoBeforeTreeExport(etCustom);
    // Unlike the HTML and RTF renderings, the header events are raised only when the header is
    // also visible.
    if (Header()->UseColumns() && Header()->Options().Contains(hoVisible)) {
        DoBeforeHeaderExport(etCustom);
        for (TLeanTreeColumn* Column : Header()->Columns()->GetVisibleColumns()) {
            DoBeforeColumnExport(etCustom, Column);
            DoColumnExport(etCustom, Column);
            DoAfterColumnExport(etCustom, Column);
        }
        DoAfterHeaderExport(etCustom);
    }
    for (PLeanNode Node = ExportFirst(Source); Node; Node = ExportNext(Node, Source)) {
        if (!PassesExportMode(Node)) continue;
        DoBeforeNodeExport(etCustom, Node);
        DoNodeExport(etCustom, Node);
        DoAfterNodeExport(etCustom, Node);
    }
    DoAfterTreeExport(etCustom);
}

namespace {

// Appends a NUL terminator. Empty text gives no bytes at all, with no terminator.
TBytes WithZero(const AnsiString& S) {
    if (S.empty()) return {};
    TBytes Bytes(S.begin(), S.end());
    Bytes.push_back(0);
    return Bytes;
}

// The clipboard's HTML: the fragment inside a page, with a description of byte offsets first.
AnsiString WrapHtmlFragment(const AnsiString& Fragment) {
    // The offsets point into this exact text, so any change to Head or Tail moves them; they are
    // computed from the strings' sizes.
    const AnsiString Head = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"
                            "<html><head><META http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
                            "</head><body><!--StartFragment-->";
    const AnsiString Tail = "<!--EndFragment--></body></html>";
    const auto Number = [](const char* Name, std::size_t Value) {
        char Buffer[40];
        // Each number is zero-padded to at least eight digits, so the description lines have a
        // fixed length.
        std::snprintf(Buffer, sizeof Buffer, "%s%.8zu\r\n", Name, Value);
        return AnsiString(Buffer);
    };
    // The lengths of the five description lines. "Version:1.0\r\n" is 13 characters. Each name
    // plus 8 digits plus CR LF gives StartHTML 10+10=20, EndHTML 8+10=18, StartFragment 14+10=24
    // and EndFragment 12+10=22.
    const std::size_t DescriptionLength = 13 + 20 + 18 + 24 + 22;
    // StartHTML is where Head begins, and StartFragment is just after Head's StartFragment marker.
    // For example, a 5-byte fragment ends 5 bytes later.
    const std::size_t StartFragment = DescriptionLength + Head.size();
    const std::size_t EndFragment = StartFragment + Fragment.size();
    return "Version:1.0\r\n" + Number("StartHTML:", DescriptionLength) +
           Number("EndHTML:", EndFragment + Tail.size()) + Number("StartFragment:", StartFragment) +
           Number("EndFragment:", EndFragment) + Head + Fragment + Tail;
}

} // namespace

TBytes TCustomLeanStringTree::ContentToClipboard(TClipboardFormat Format, TVSTTextSourceType Source) {
    // Plain text uses tab separators and is the UTF-8 rendering, filtered by the node events.
    if (Format == CF_TEXT) return WithZero(ContentToText(Source, '\t'));
    if (Format == CF_UNICODETEXT) {
        const String Text = ContentToUnicode(Source, u'\t');
        if (Text.empty()) return {};
        TBytes Bytes;
        // Room for two bytes per UTF-16 unit plus the two-byte terminator.
        Bytes.reserve(2 * (Text.size() + 1));
        for (Char C : Text) {
            // Writes each unit in little-endian order, low byte first.
            Bytes.push_back(static_cast<Byte>(C & 0xFF));
            Bytes.push_back(static_cast<Byte>(C >> 8));
        }
        Bytes.push_back(0);
        Bytes.push_back(0);
        return Bytes;
    }
    // A zero format returns nothing before the registered formats are compared, so it cannot match
    // one of them that holds zero.
    if (Format == 0) return {};
    // CSV on the clipboard uses the locale's list separator and the text rendering's quoting, not
    // the comma of SaveToCSVFile.
    if (Format == CsvFormat)
        return WithZero(ContentToText(Source, Ansi(String(1, FormatSettings.ListSeparator))));
    // Both RTF formats receive the same document.
    if (Format == RtfFormat || Format == RtfNoObjectsFormat) return WithZero(ContentToRTF(Source));
    if (Format == HtmlFormat) {
        const AnsiString Fragment = ContentToHTML(Source);
        return Fragment.empty() ? TBytes{} : WithZero(WrapHtmlFragment(Fragment));
    }
    return {};
}

bool TCustomLeanStringTree::SaveToCSVFile(const String& FileNameWithPath, bool IncludeHeading) {
    // An empty path is refused without touching any file.
    if (FileNameWithPath.empty()) return false;
    TLeanTreeColumns* Columns = Header()->Columns();
    // Uses every column in collection order, visible or not, unlike the clipboard renderings,
    // which use only visible columns.
    const int Count = Columns->Count();
    String Text;
    const auto EndLine = [&Text] { Text += u"\r\n"; };
    if (IncludeHeading) {
        for (int I = 0; I < Count; ++I) {
            if (I > 0) Text += u',';
            Text += CsvCell(Columns->Items(I)->Text());
        }
        EndLine();
    }
    // Follows one chain of siblings from GetFirstChild(nullptr) and never descends, so no child of
    // these nodes is written.
    for (PLeanNode Node = GetFirstChild(nullptr); Node; Node = GetNextSibling(Node)) {
        // Without columns the node's one text is its cell, so that no content is lost.
        for (int I = 0; I < std::max(Count, 1); ++I) {
            if (I > 0) Text += u',';
            String Cell = NodeText(Node, Count > 0 ? I : ColumnNone);
            // An empty cell is written as a quoted single space.
            Text += CsvCell(Cell.empty() ? String(u" ") : Cell);
        }
        EndLine();
    }
    // The system code page here is UTF-8, so every character of a cell reaches the file.
    const AnsiString Bytes = StringToUtf8(Text);
    TMemoryStream Stream;
    // With no heading and no nodes the text is empty, and the saved file is empty.
    if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
    Stream.SaveToFile(FileNameWithPath);
    // Returns true whenever a path is given; a failure inside SaveToFile is not turned into false
    // here.
    return true;
}
