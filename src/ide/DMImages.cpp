/*
 * Draws the program's menu, tree, gutter and tab images in code and puts them into the data
 * module's image lists. TGlyphPainter holds one square bitmap filled with fuchsia, the see-through
 * colour, and draws shapes placed on a 16-unit grid that it scales to the bitmap's size. One paint
 * function per list chooses the shapes for each index. Fill adds a deferred entry per index: when
 * the image is made, a mapped desktop theme icon is loaded if it can be, and otherwise the glyph
 * is painted. PaintDataModuleImages fills all four lists.
 */
#include "ide/DMImages.h"

#include "ide/Main.h"
#include "ide/Trees.h"

#include "platform/gui/Graphics.h"

#include <memory>

namespace {

// The colour that stays see-through in every image.
constexpr TColor Clear = clFuchsia;
// TColor values here are written as 0xBBGGRR, with blue in the high byte: 0xB73700 has blue B7,
// green 37 and red 00.
constexpr TColor Ink = 0x202020;
constexpr TColor PaperColor = clWhite;
constexpr TColor FolderYellow = 0x40C8F0;
constexpr TColor SketchGreen = 0x40A040;
constexpr TColor SourceBlue = 0xB73700;

enum TArrowDir { adLeft, adRight, adUp, adDown };

// Draws on a 16-unit grid scaled to the image size, so one design serves 16 and 24 pixels.
class TGlyphPainter {
public:
    // The bitmap is square, ASize on each side, and is filled wholly with the see-through colour,
    // so only what is drawn afterwards shows.
    explicit TGlyphPainter(int ASize) : FBitmap(std::make_unique<TBitmap>(ASize, ASize)), S(ASize) {
        C = FBitmap->Canvas();
        C->Brush()->SetColor(Clear);
        C->FillRect(TRect{0, 0, S, S});
        C->Pen()->SetColor(Ink);
    }
    // The bitmap belongs to the painter and goes with it, so a caller must copy the picture out
    // while the painter still exists.
    TBitmap* Bitmap() const { return FBitmap.get(); }
    TCanvas* Canvas() const { return C; }
    // Converts grid units to pixels, rounding down. At 24 pixels, P(10) = 240 / 16 = 15 and P(3) =
    // 72 / 16 = 4. At 16 pixels the conversion leaves every value unchanged.
    int P(int V) const { return V * S / 16; }
    // Widths are in pixels, not grid units, so from 24 pixels up each line is one pixel thicker:
    // Stroke(Ink, 2) gives 3 pixels at 24 and 2 at 16.
    void Stroke(TColor Color, int Width = 1) {
        C->Pen()->SetColor(Color);
        C->Pen()->SetWidth(S >= 24 ? Width + 1 : Width);
    }
    // The style is set back to solid on every call because the padlock drawing switches the brush
    // to clear.
    void Fill(TColor Color) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Color);
    }

    // A page with its top right corner cut off 4 units wide and 4 deep, outlined in Ink and filled
    // with Color.
    void Page(int X, int Y, int W, int H, TColor Color = PaperColor) {
        Stroke(Ink);
        Fill(Color);
        C->Polygon({{P(X), P(Y)},
                    {P(X + W - 4), P(Y)},
                    {P(X + W), P(Y + 4)},
                    {P(X + W), P(Y + H)},
                    {P(X), P(Y + H)}});
    }
    void Lines(int X, int Y, int W, int Count, TColor Color) {
        Stroke(Color);
        for (int I = 0; I < Count; ++I) {
            C->MoveTo(P(X), P(Y + 2 * I));
            C->LineTo(P(X + W), P(Y + 2 * I));
        }
    }
    // A folder with a tab at its top left: the tab runs 5 units, then slopes down 2 units over 1,
    // and the body spans Y + 2 to Y + H.
    void Folder(int X, int Y, int W, int H, TColor Color) {
        Stroke(Ink);
        Fill(Color);
        C->Polygon({{P(X), P(Y)},
                    {P(X + 5), P(Y)},
                    {P(X + 6), P(Y + 2)},
                    {P(X + W), P(Y + 2)},
                    {P(X + W), P(Y + H)},
                    {P(X), P(Y + H)}});
    }
    // The handle runs diagonally out from the lens's bounding corner at (X + R, Y + R) to X + 2R +
    // 2 and is drawn 2 wide. The pen goes back to width 1 for the lens outline.
    void Magnifier(int X, int Y, int R) {
        Stroke(Ink, 2);
        C->MoveTo(P(X + R), P(Y + R));
        C->LineTo(P(X + 2 * R + 2), P(Y + 2 * R + 2));
        Stroke(Ink);
        Fill(0xFFF0C0);
        C->Ellipse(P(X - R), P(Y - R), P(X + R) + 1, P(Y + R) + 1);
    }
    // The head is a filled triangle 3 units long and 6 units across, and the shaft stops where the
    // head starts. Example: adRight at (2, 8) with Len 12 draws the shaft from x 2 to 11 and the
    // head from 11 to 14, spanning y 5 to 11.
    void Arrow(int X, int Y, TArrowDir Dir, int Len, TColor Color) {
        Stroke(Color, 2);
        Fill(Color);
        const int H = 3;
        switch (Dir) {
        case adRight:
            C->MoveTo(P(X), P(Y));
            C->LineTo(P(X + Len - H), P(Y));
            C->Polygon({{P(X + Len - H), P(Y - H)}, {P(X + Len), P(Y)}, {P(X + Len - H), P(Y + H)}});
            break;
        case adLeft:
            C->MoveTo(P(X + Len), P(Y));
            C->LineTo(P(X + H), P(Y));
            C->Polygon({{P(X + H), P(Y - H)}, {P(X), P(Y)}, {P(X + H), P(Y + H)}});
            break;
        case adDown:
            C->MoveTo(P(X), P(Y));
            C->LineTo(P(X), P(Y + Len - H));
            C->Polygon({{P(X - H), P(Y + Len - H)}, {P(X), P(Y + Len)}, {P(X + H), P(Y + Len - H)}});
            break;
        case adUp:
            C->MoveTo(P(X), P(Y + Len));
            C->LineTo(P(X), P(Y + H));
            C->Polygon({{P(X - H), P(Y + H)}, {P(X), P(Y)}, {P(X + H), P(Y + H)}});
            break;
        }
    }
    // A small square with a plus (or minus) in it.
    void SignBox(int X, int Y, bool Plus) {
        Stroke(Ink);
        Fill(PaperColor);
        C->Rectangle(P(X), P(Y), P(X + 7) + 1, P(Y + 7) + 1);
        // S / 32 adds half a grid unit, rounded down, so that the bars sit in the middle of the
        // 7-unit box. This adds 0 pixels at 16 and at 24, and 1 pixel at 32.
        C->MoveTo(P(X + 2), P(Y + 3) + S / 32);
        C->LineTo(P(X + 6), P(Y + 3) + S / 32);
        if (Plus) {
            C->MoveTo(P(X + 3) + S / 32, P(Y + 2));
            C->LineTo(P(X + 3) + S / 32, P(Y + 6));
        }
    }
    // A negative font height sets the character height, here Height grid units. The brush is made
    // clear so the text keeps what lies under it, then made solid again for the shapes that
    // follow.
    void Letter(const String& Text, int X, int Y, int Height, TColor Color) {
        C->Brush()->SetStyle(bsClear);
        C->Font()->SetName(u"Arial");
        C->Font()->SetStyle({fsBold});
        C->Font()->SetHeight(-P(Height));
        C->Font()->SetColor(Color);
        C->TextOut(P(X), P(Y), Text);
        C->Brush()->SetStyle(bsSolid);
    }
    // Drawn back to front: the body in Color, then a white part at the top and a silver part at
    // the bottom lying over it.
    void Disk(TColor Color) {
        Stroke(Ink);
        Fill(Color);
        C->Rectangle(P(2), P(2), P(14) + 1, P(14) + 1);
        Fill(PaperColor);
        C->Rectangle(P(4), P(2), P(12) + 1, P(7) + 1);
        Fill(clSilver);
        C->Rectangle(P(5), P(10), P(11) + 1, P(14) + 1);
    }
    void Printer() {
        Stroke(Ink);
        Fill(PaperColor);
        C->Rectangle(P(4), P(1), P(12) + 1, P(7) + 1);
        Fill(clSilver);
        C->Rectangle(P(1), P(6), P(15) + 1, P(12) + 1);
        Fill(PaperColor);
        C->Rectangle(P(4), P(10), P(12) + 1, P(15) + 1);
    }
    // A dark screen with two short lines in the colour Line, and a grey stand below it.
    void Screen(TColor Line) {
        Stroke(Ink);
        Fill(0x302020);
        C->Rectangle(P(1), P(2), P(15) + 1, P(12) + 1);
        Stroke(Line);
        C->MoveTo(P(3), P(5));
        C->LineTo(P(9), P(5));
        C->MoveTo(P(3), P(8));
        C->LineTo(P(7), P(8));
        Stroke(Ink);
        Fill(clGray);
        C->Rectangle(P(5), P(13), P(11) + 1, P(15) + 1);
    }
    void Check(TColor Color) {
        // Width 3, which becomes 4 from 24 pixels up, keeps the tick bold at small sizes.
        Stroke(Color, 3);
        C->Polyline({{P(2), P(8)}, {P(6), P(12)}, {P(14), P(3)}});
    }
    void Cross(TColor Color) {
        Stroke(Color, 3);
        C->MoveTo(P(3), P(3));
        C->LineTo(P(13), P(13));
        C->MoveTo(P(13), P(3));
        C->LineTo(P(3), P(13));
    }
    void Disc(int X, int Y, int R, TColor Color) {
        Stroke(Ink);
        Fill(Color);
        C->Ellipse(P(X - R), P(Y - R), P(X + R) + 1, P(Y + R) + 1);
    }

private:
    std::unique_ptr<TBitmap> FBitmap;
    // Canvas of FBitmap, set in the constructor; it is valid only as long as FBitmap exists.
    TCanvas* C = nullptr;
    // Pixel size of the square bitmap; every grid conversion scales by it.
    int S;
};

// mgNone and mgCount draw nothing and leave their image wholly see-through. Fill never asks for
// mgCount, because its loop stops below it.
void PaintMenuGlyph(TGlyphPainter& G, TMenuGlyph Glyph) {
    switch (Glyph) {
    case mgNone:
    case mgCount:
        break;
    case mgNewProject:
        G.Page(2, 1, 10, 14);
        G.Letter(u"+", 9, 6, 11, SketchGreen);
        break;
    case mgOpenRecent:
        G.Folder(1, 4, 13, 10, FolderYellow);
        // A paper-coloured disc behind the arrow keeps the arrow visible against the yellow
        // folder.
        G.Disc(12, 5, 3, PaperColor);
        G.Arrow(12, 5, adUp, 2, Ink);
        break;
    case mgSave:
        G.Disk(0x804000);
        break;
    case mgFind:
        G.Magnifier(6, 6, 4);
        break;
    case mgReplace:
        G.Magnifier(5, 5, 3);
        G.Arrow(6, 13, adRight, 9, 0x0060C0);
        break;
    case mgFindNext:
        G.Magnifier(5, 5, 3);
        G.Arrow(8, 4, adDown, 10, SketchGreen);
        break;
    case mgFindPrev:
        G.Magnifier(5, 5, 3);
        G.Arrow(13, 3, adUp, 10, SketchGreen);
        break;
    case mgPrintPreview:
        G.Page(1, 1, 10, 14);
        G.Magnifier(9, 9, 3);
        break;
    case mgPrint:
        G.Printer();
        break;
    case mgOptions:
        G.Disc(8, 8, 6, clSilver);
        G.Disc(8, 8, 2, PaperColor);
        break;
    case mgBoardDocs:
        G.Page(2, 1, 11, 14, 0xE0F0FF);
        G.Letter(u"B", 4, 4, 9, 0x804000);
        break;
    case mgCompile:
        G.Check(SketchGreen);
        break;
    case mgUpload:
        G.Arrow(2, 8, adRight, 12, 0x0060C0);
        break;
    case mgTerminalSketch:
        G.Screen(0x40FF40);
        break;
    case mgTerminal:
        G.Screen(0x40FFFF);
        break;
    case mgExit:
        G.Cross(clRed);
        break;
    case mgOpenFile:
        G.Folder(1, 4, 14, 10, FolderYellow);
        break;
    case mgCopyProject:
        G.Page(1, 1, 9, 11);
        G.Page(6, 4, 9, 11, 0xFFF0E0);
        break;
    case mgArduinoIde:
        G.Disc(5, 8, 4, 0x979700);
        G.Disc(11, 8, 4, 0x979700);
        break;
    case mgPrinterSetup:
        G.Printer();
        G.Disc(13, 13, 3, clSilver);
        break;
    case mgPageSetup:
        G.Page(3, 1, 10, 14);
        G.Lines(5, 5, 5, 4, clGray);
        break;
    case mgSortByName:
        G.Letter(u"A", 1, 0, 8, Ink);
        G.Letter(u"Z", 1, 8, 8, Ink);
        G.Arrow(12, 1, adDown, 14, SourceBlue);
        break;
    case mgUnsort:
        G.Lines(2, 3, 8, 5, Ink);
        G.Arrow(13, 14, adUp, 12, SourceBlue);
        break;
    case mgErrorLog:
        G.Page(2, 1, 11, 14);
        G.Lines(4, 5, 6, 4, clRed);
        break;
    case mgNormalLog:
        G.Page(2, 1, 11, 14);
        G.Lines(4, 5, 6, 4, Ink);
        break;
    case mgExpandAll:
        G.SignBox(1, 1, true);
        G.SignBox(7, 8, true);
        break;
    case mgContractAll:
        G.SignBox(1, 1, false);
        G.SignBox(7, 8, false);
        break;
    case mgExpandNode:
        G.SignBox(4, 4, true);
        break;
    case mgCollapseNode:
        G.SignBox(4, 4, false);
        break;
    case mgGotoDefine:
        G.Letter(u"#D", 1, 3, 10, SourceBlue);
        break;
    case mgGotoInclude:
        G.Letter(u"#I", 2, 3, 10, SourceBlue);
        break;
    case mgGotoSetup:
        G.Arrow(2, 2, adDown, 12, Ink);
        G.Letter(u"S", 7, 3, 10, SketchGreen);
        break;
    case mgGotoLoop:
        G.Arrow(2, 2, adDown, 12, Ink);
        G.Letter(u"L", 7, 3, 10, SketchGreen);
        break;
    case mgClose:
        G.Page(2, 1, 11, 14);
        G.Cross(clRed);
        break;
    case mgTest:
        G.Letter(u"T", 4, 2, 12, clPurple);
        break;
    case mgHelp:
        G.Disc(8, 8, 7, 0xE0A040);
        G.Letter(u"?", 5, 2, 11, PaperColor);
        break;
    case mgAbout:
        G.Disc(8, 8, 7, SourceBlue);
        G.Letter(u"i", 6, 2, 11, PaperColor);
        break;
    case mgPaneCollapse:
        G.Arrow(2, 8, adLeft, 12, Ink);
        break;
    case mgPaneExpand:
        G.Arrow(2, 8, adRight, 12, Ink);
        break;
    case mgProjectConfig:
        G.Page(1, 1, 11, 14);
        G.Disc(11, 11, 4, clSilver);
        break;
    case mgReference:
        G.Disc(8, 8, 7, 0xF0C080);
        G.Lines(2, 6, 12, 3, SourceBlue);
        break;
    case mgTemplateSave:
        G.Disk(SketchGreen);
        break;
    case mgFunctionList:
        G.Letter(u"f()", 0, 3, 10, SourceBlue);
        break;
    case mgProjectLoad:
        G.Folder(1, 4, 14, 10, SketchGreen);
        break;
    }
}

// The tree images at the indexes the trees use for their node types; the rest a small dot.
void PaintTreeGlyph(TGlyphPainter& G, int Index) {
    switch (Index) {
    case tiFocusedColumn: // the focused node's marker
        G.Arrow(2, 8, adRight, 12, SourceBlue);
        break;
    case tiDll: // a library file
        G.Disc(8, 8, 6, clSilver);
        // Filling the centre with the see-through colour makes a hole through the silver disc.
        G.Disc(8, 8, 2, Clear);
        break;
    case tiLibrariesRoot: // a top folder of the libraries
        G.Folder(1, 3, 14, 11, 0xC08040);
        break;
    case tiExamplesRoot: // a top folder of the examples
        G.Folder(1, 3, 14, 11, 0x40A0F0);
        break;
    case tiSource: // a source file
        G.Page(2, 1, 11, 14);
        G.Lines(4, 5, 6, 4, SourceBlue);
        break;
    case tiDocument: // a document
        G.Page(2, 1, 11, 14, 0xFFF0E0);
        G.Lines(4, 5, 6, 4, clNavy);
        break;
    case tiHeader: // a header
        G.Page(2, 1, 11, 14);
        G.Letter(u"h", 5, 3, 10, clPurple);
        break;
    case tiSourceWithoutLoop: // a sketch's first source without a loop
        G.Page(2, 1, 11, 14, clSilver);
        G.Lines(4, 5, 6, 4, SourceBlue);
        break;
    case tiFolder: // a folder
        G.Folder(1, 3, 14, 11, FolderYellow);
        break;
    case tiSketchFolder: // a sketch folder
        G.Folder(1, 3, 14, 11, SketchGreen);
        break;
    case tiProjectConfig: // a project configuration
        G.Page(2, 1, 11, 14, 0xE8E8E8);
        G.Disc(11, 11, 3, clGray);
        break;
    // The plain numbers sit beside the named ti constants in one switch, so a named constant that
    // equals any of them would be a duplicate case and fail to compile.
    case 36: // the function list: a function head
        G.Letter(u"f()", 0, 3, 10, 0x0000E1);
        break;
    case 57: // the setup head
        G.Disc(8, 8, 7, clRed);
        G.Letter(u"S", 4, 2, 11, PaperColor);
        break;
    case 58: // the loop head
        G.Disc(8, 8, 7, clRed);
        G.Letter(u"L", 5, 2, 11, PaperColor);
        break;
    case 59: // another declaration
        G.Disc(8, 8, 4, 0xC5018E);
        break;
    case 60: // a define or a constant
        G.Letter(u"#", 3, 1, 12, 0x228800);
        break;
    case 61: // a variable
        G.Letter(u"v", 4, 0, 12, 0x928301);
        break;
    default:
        G.Disc(8, 8, 2, clGray);
        break;
    }
}

// A gutter mark: an arrow pointing at the line, with a bar above or below it for the marks
// that stand for the top or the bottom of a block.
void PaintMark(TGlyphPainter& G, TColor Color, int Bar) {
    // Only the sign of Bar counts: a negative value puts the bar at the top (y 2), a positive one
    // at the bottom (y 14), and zero draws the arrow alone.
    G.Arrow(1, 8, adRight, 14, Color);
    if (Bar == 0) return;
    G.Stroke(Color, 2);
    const int Y = Bar < 0 ? 2 : 14;
    G.Canvas()->MoveTo(G.P(2), G.P(Y));
    G.Canvas()->LineTo(G.P(15), G.P(Y));
}

void PaintBookmarkGlyph(TGlyphPainter& G, int Index) {
    // Ten numbered bookmarks take the indexes bgBookmark0 to bgBookmark0 + 9, and the digit drawn
    // is the offset, so bgBookmark0 + 3 shows '3'. The ribbon has a notch cut up from its bottom
    // edge to y 11.
    if (Index >= bgBookmark0 && Index <= bgBookmark0 + 9) {
        G.Stroke(Ink);
        G.Fill(0x30A0FF);
        G.Canvas()->Polygon(
            {{G.P(3), G.P(1)}, {G.P(13), G.P(1)}, {G.P(13), G.P(15)}, {G.P(8), G.P(11)}, {G.P(3), G.P(15)}});
        G.Letter(String(1, char16_t(u'0' + Index - bgBookmark0)), 5, 1, 10, Ink);
        return;
    }
    // Several gutter images reuse menu glyphs, painted at this list's size.
    switch (Index) {
    case bgGotoSetup:
        PaintMenuGlyph(G, mgGotoSetup);
        break;
    case bgGotoLoop:
        PaintMenuGlyph(G, mgGotoLoop);
        break;
    case bgGotoDefines:
        PaintMenuGlyph(G, mgGotoDefine);
        break;
    case bgGotoIncludes:
        PaintMenuGlyph(G, mgGotoInclude);
        break;
    case bgRedLine:
        PaintMark(G, clRed, 0);
        break;
    case bgBookmarkList:
        G.Page(1, 1, 11, 14);
        G.Lines(3, 5, 6, 4, Ink);
        G.Stroke(Ink);
        G.Fill(0x30A0FF);
        // A smaller ribbon over the page's lower right, with the same notched shape as the
        // numbered bookmarks.
        G.Canvas()->Polygon({{G.P(10), G.P(6)},
                             {G.P(15), G.P(6)},
                             {G.P(15), G.P(15)},
                             {G.P(12), G.P(12)},
                             {G.P(10), G.P(15)}});
        break;
    case bgReadOnly: // a padlock
        G.Stroke(Ink, 2);
        G.Fill(PaperColor);
        // The arch is drawn with a clear brush so that only its outline shows. The body drawn
        // next, from y 7, covers the arch's lower ends.
        G.Canvas()->Brush()->SetStyle(bsClear);
        G.Canvas()->RoundRect(G.P(4), G.P(1), G.P(12) + 1, G.P(11), G.P(6), G.P(6));
        G.Stroke(Ink);
        G.Fill(0x00B0E0);
        G.Canvas()->Rectangle(G.P(2), G.P(7), G.P(14) + 1, G.P(15) + 1);
        break;
    case bgHotkeys: // a key cap
        G.Stroke(Ink);
        G.Fill(0xE8E8E8);
        G.Canvas()->RoundRect(G.P(1), G.P(2), G.P(15) + 1, G.P(14) + 1, G.P(4), G.P(4));
        G.Letter(u"F", 5, 3, 10, Ink);
        break;
    case bgErrorMark: // a white cross on a red disc
        G.Stroke(0x0000C0);
        G.Fill(clRed);
        G.Canvas()->Ellipse(G.P(1), G.P(1), G.P(15) + 1, G.P(15) + 1);
        G.Stroke(PaperColor, 2);
        G.Canvas()->MoveTo(G.P(5), G.P(5));
        G.Canvas()->LineTo(G.P(11), G.P(11));
        G.Canvas()->MoveTo(G.P(11), G.P(5));
        G.Canvas()->LineTo(G.P(5), G.P(11));
        break;
    case bgGreenLine:
        PaintMark(G, SketchGreen, 0);
        break;
    case bgGreenTopLine:
        PaintMark(G, SketchGreen, -1);
        break;
    case bgGreenBottomLine:
        PaintMark(G, SketchGreen, 1);
        break;
    case bgFuchsiaLine:
        // Not clFuchsia itself: that is the see-through colour.
        PaintMark(G, 0xC000C0, 0);
        break;
    default: // an index nothing names stays empty
        break;
    }
}

// Any index past 5, and any negative index, gets the terminal screen.
void PaintTabGlyph(TGlyphPainter& G, int Tab) {
    switch (Tab) {
    case 0: // sketches
        G.Folder(1, 3, 14, 11, SketchGreen);
        break;
    case 1: // examples
        G.Folder(1, 3, 14, 11, 0x40A0F0);
        break;
    case 2: // libraries
        G.Folder(1, 3, 14, 11, 0xC08040);
        break;
    case 3: // recent files
        G.Disc(8, 8, 7, PaperColor);
        G.Arrow(8, 8, adUp, 6, Ink);
        break;
    case 4: // templates
        G.Page(2, 1, 11, 14, 0xE0FFE0);
        G.Lines(4, 5, 6, 4, SketchGreen);
        break;
    case 5: // functions
        G.Letter(u"f", 5, 1, 12, SourceBlue);
        break;
    default: // terminals
        G.Screen(0x40FF40);
        break;
    }
}

// The desktop's icons for the standard commands; the rest are our own glyphs.
const char16_t* MenuThemeIcon(int Glyph) {
    // These names follow the desktop's icon naming. Any other index returns nullptr, which sends
    // Fill straight to the painted glyph.
    switch (Glyph) {
    case mgNewProject:
        return u"document-new";
    case mgOpenRecent:
        return u"document-open-recent";
    case mgSave:
        return u"document-save";
    case mgFind:
        return u"edit-find";
    case mgReplace:
        return u"edit-find-replace";
    case mgPrintPreview:
        return u"document-print-preview";
    case mgPrint:
        return u"document-print";
    case mgOptions:
        return u"preferences-system";
    case mgExit:
        return u"application-exit";
    case mgOpenFile:
        return u"document-open";
    case mgPageSetup:
        return u"document-page-setup";
    case mgHelp:
        return u"help-browser";
    case mgAbout:
        return u"help-about";
    case mgPaneCollapse:
        return u"go-previous";
    case mgPaneExpand:
        return u"go-next";
    default:
        return nullptr;
    }
}

const char16_t* BookmarkThemeIcon(int Glyph) {
    // Only the padlock and the key cap may come from the theme; every other gutter image is
    // painted.
    switch (Glyph) {
    case bgReadOnly:
        return u"changes-prevent";
    case bgHotkeys:
        return u"preferences-desktop-keyboard-shortcuts";
    default:
        return nullptr;
    }
}

// Each image is made when first shown: the desktop's icon where it has one, else our glyph.
template <class F>
void Fill(TImageList* List, int Count, F Paint, const char16_t* (*ThemeIcon)(int) = nullptr) {
    // One deferred entry is added per index, in index order.
    for (int I = 0; I < Count; ++I) {
        const char16_t* Name = ThemeIcon ? ThemeIcon(I) : nullptr;
        // The size is read now and captured, so each image is made at the list's width as it is
        // when Fill runs.
        const int Size = List->Width();
        // The lambda captures by value because Name, I, Size and Paint are needed after Fill has
        // returned, when the entry is made.
        List->AddDeferred([=](TBitmap* Image) {
            // The returned colour names the see-through colour: clNone for a theme icon, and Clear
            // for a painted glyph, whose background is that colour.
            if (Name && LoadThemeIcon(Image, Name, Size)) return clNone;
            TGlyphPainter G(Size);
            Paint(G, I);
            // Assign is called while G and its bitmap still exist; both go when the lambda
            // returns.
            Image->Assign(G.Bitmap());
            return Clear;
        });
    }
}

} // namespace

void PaintDataModuleImages(TfrmDM* DM) {
    // The toolbars show the menu's icons in the main window's first picture: the desktop's are
    // looked up and read beside from now on.
    std::vector<String> Names;
    // Names are gathered only for the menu list, so the bookmark list's two theme icons are not
    // loaded ahead.
    for (int I = 0; I < mgCount; ++I)
        if (const char16_t* Name = MenuThemeIcon(I)) Names.emplace_back(Name);
    // Loaded at the menu list's width, the same size that Fill later passes to LoadThemeIcon.
    LoadThemeIconsAhead(Names, DM->imglstMenu->Width());
    Fill(
        DM->imglstMenu, mgCount, [](TGlyphPainter& G, int I) { PaintMenuGlyph(G, TMenuGlyph(I)); },
        MenuThemeIcon);
    // Tree and tab images have no theme lookup and are always painted.
    Fill(DM->imglstTree, TreeImageCount, PaintTreeGlyph);
    Fill(DM->imglstBookmarks, BookmarkImageCount, PaintBookmarkGlyph, BookmarkThemeIcon);
    Fill(DM->imglst1, TabImageCount, PaintTabGlyph);
}
