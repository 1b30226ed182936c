// An embedded object in the rich edit is one box of its own size, its icon with its name under
// it: it sets its line's height, the caret steps over it as one position, a click selects it,
// and the screen and the page layout both draw it.
#include "support/GraphicsTestSupport.h"
#include "support/GuiTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "platform/base/Streams.h"
#include "platform/gui/EmbeddedObjects.h"
#include "platform/gui/ObjectViews.h"
#include "platform/gui/RichEdit.h"

#include <gtest/gtest.h>

namespace {

TRtfObjectRef FileObject(const String& Name, const AnsiString& Data) {
    return TRtfObjectRef{std::make_shared<const TRtfObject>(StoreObject(TEmbeddedFile(Name, Data)))};
}

// A PNG picture of W x H pixels: green with a yellow band across its middle.
AnsiString Picture(int W, int H) {
    TPngImage Png;
    Png.SetSize(W, H);
    Png.Canvas()->Brush()->SetColor(clGreen);
    Png.Canvas()->FillRect(TRect(0, 0, W, H));
    Png.Canvas()->Brush()->SetColor(clYellow);
    Png.Canvas()->FillRect(TRect(0, H * 3 / 8, W, H * 5 / 8));
    TBytesStream S;
    Png.SaveToStream(&S);
    return AnsiString(reinterpret_cast<const char*>(S.Bytes().data()), S.Bytes().size());
}

TRtfObjectRef Shown(const TEmbeddedFile& File) {
    return TRtfObjectRef{std::make_shared<const TRtfObject>(StoreObject(File))};
}

// "before ", the object (or Stand when there is none) at position 7, " after", then two more
// paragraphs.
TRtfDocument Document(const TRtfObjectRef& Object, const String& Stand = u"x") {
    TRtfDocument D;
    TRtfCharFormat WithObject;
    WithObject.Object = Object;
    D.Paragraphs.front().Append(u"before ", TRtfCharFormat{});
    D.Paragraphs.front().Append(Object ? String(1, RtfObjectChar) : Stand, WithObject);
    D.Paragraphs.front().Append(u" after", TRtfCharFormat{});
    for (const char16_t* Text : {u"next", u"last"}) {
        D.Paragraphs.emplace_back();
        D.Paragraphs.back().Append(Text, TRtfCharFormat{});
    }
    return D;
}

constexpr int ObjectPos = 7;

// The client columns whose character at row Y is the one at Pos.
std::pair<int, int> ColumnsOf(TCustomRichEdit* R, int Pos, int Y) {
    int Left = -1, Right = -1;
    for (int X = 0; X < R->Width(); ++X)
        if (R->CharFromPos(X, Y) == Pos) {
            if (Left < 0) Left = X;
            Right = X + 1;
        }
    return {Left, Right};
}

// The first client row where the second paragraph's text lies.
int SecondLineTop(TCustomRichEdit* R) {
    for (int Y = 0; Y < R->Height(); ++Y)
        if (R->CharFromPos(4, Y) >= R->PositionOfLine(1)) return Y;
    return -1;
}

int CountPixels(TBitmap& B, const TRect& Area, const std::function<bool(TColorRef)>& Want) {
    int N = 0;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X)
            if (Want(RgbOf(B, X, Y))) ++N;
    return N;
}

bool Dark(TColorRef C) {
    return GetRValue(C) < 100 && GetGValue(C) < 100 && GetBValue(C) < 100;
}

struct TObjectBoxFixture : TFormFixture {
    TRtfObjectRef Object = FileObject(u"notes.txt", "first line\n");
    TRichEdit* R = nullptr;
    TSize Box;
    void SetUp() override {
        TFormFixture::SetUp();
        R = new TRichEdit(Form);
        R->SetParent(Form);
        R->SetBounds(0, 0, 380, 200);
        R->SetDocument(Document(Object));
        Box = ObjectViewOf(Object)->Size(ScreenPixelsPerInch);
    }
};

} // namespace

TEST_F(TObjectBoxFixture, TheBoxSizeSetsTheLineHeightAndTheObjectsWidth) {
    // An icon of 32 pixels with a line of text under it, wider than the name's text is not.
    EXPECT_GE(Box.cy, 32 + 10);
    EXPECT_GE(Box.cx, 32);
    EXPECT_LT(Box.cx, 200);
    const int Top = SecondLineTop(R);
    EXPECT_GE(Top, Box.cy) << "the first line holds the whole box";
    const auto [Left, Right] = ColumnsOf(R, ObjectPos, 1 + Box.cy / 2);
    ASSERT_GE(Left, 0);
    EXPECT_EQ(Right - Left, Box.cx);
    // The text after the box starts where it ends.
    EXPECT_EQ(R->CharFromPos(Right, 1 + Box.cy - 4), ObjectPos + 1);

    // The same text with a letter in its place has lines of text height.
    R->SetDocument(Document(TRtfObjectRef{}));
    EXPECT_LT(SecondLineTop(R), Box.cy / 2);
    // A longer name makes a wider box, up to a bound; the height stays.
    const TSize Long = ObjectViewOf(FileObject(String(60, u'n') + u".txt", "x"))->Size(ScreenPixelsPerInch);
    EXPECT_GT(Long.cx, Box.cx);
    EXPECT_LE(Long.cx, 130);
    EXPECT_EQ(Long.cy, Box.cy);
}

TEST_F(TObjectBoxFixture, TheCaretStepsOverTheObjectAsOnePositionAndAClickSelectsIt) {
    Form->Show();
    R->SetFocus();
    R->SetSelStart(ObjectPos);
    KeyMessages(R, VK_RIGHT);
    EXPECT_EQ(R->SelStart(), ObjectPos + 1);
    KeyMessages(R, VK_LEFT, TShiftState{ssShift});
    EXPECT_EQ(R->SelStart(), ObjectPos);
    EXPECT_EQ(R->SelText(), String(1, RtfObjectChar));
    KeyMessages(R, VK_LEFT);
    EXPECT_EQ(R->SelStart(), ObjectPos);
    EXPECT_EQ(R->SelLength(), 0);
    KeyMessages(R, VK_LEFT);
    KeyMessages(R, VK_RIGHT, TShiftState{ssShift});
    KeyMessages(R, VK_RIGHT, TShiftState{ssShift});
    EXPECT_EQ(U8(R->SelText()), " \xef\xbf\xbc");

    const auto [Left, Right] = ColumnsOf(R, ObjectPos, 1 + Box.cy / 2);
    ASSERT_GE(Left, 0);
    // A click anywhere on the box selects the object, its icon as its name.
    for (const TPoint P :
         {TPoint{Left + 2, 4}, TPoint{(Left + Right) / 2, Box.cy / 2}, TPoint{Right - 2, Box.cy - 3}}) {
        R->SetSelStart(0);
        ClickMessages(R, P);
        EXPECT_EQ(R->SelStart(), ObjectPos) << P.X << "," << P.Y;
        EXPECT_EQ(R->SelLength(), 1) << P.X << "," << P.Y;
    }
    // A click on the text before it places the caret; Shift+click on it extends the selection.
    ClickMessages(R, TPoint{3, Box.cy - 4});
    EXPECT_EQ(R->SelStart(), 0);
    EXPECT_EQ(R->SelLength(), 0);
    ClickMessages(R, TPoint{Right - 2, Box.cy / 2}, mbLeft, TShiftState{ssShift});
    EXPECT_EQ(R->SelStart(), 0);
    EXPECT_EQ(R->SelLength(), ObjectPos + 1);
}

TEST_F(TObjectBoxFixture, TheScreenShowsTheIconAndTheNameAndHighlightsASelectedObject) {
    TTempFolder Folder;
    R->SetBorderStyle(Controls::bsNone);
    Form->Show();
    ProcessMessages();
    const auto [Left, Right] = ColumnsOf(R, ObjectPos, 1 + Box.cy / 2);
    ASSERT_GE(Left, 0);
    const int Top = 1; // the text area's top
    const TRect IconBand(Left, Top + 2, Right, Top + 2 + 32);
    const TRect NameBand(Left, Top + 2 + 32 + 2, Right, Top + Box.cy);
    auto Picture = GrabControl(R);
    GrabToPng(Picture.get(), Folder, "richedit-object.png");
    const TRect Icon = InkBox(Picture->Canvas(), IconBand, clWindow);
    EXPECT_GE(Icon.Width(), 16) << "the icon is drawn";
    EXPECT_GE(Icon.Height(), 16);
    EXPECT_NEAR((Icon.Left + Icon.Right) / 2.0, (Left + Right) / 2.0, 4) << "centred over the name";
    EXPECT_GT(CountPixels(*Picture, NameBand, Dark), 40) << "the name is written under it";
    EXPECT_EQ(
        CountPixels(*Picture, NameBand, Dark),
        CountPixels(*Picture, TRect(NameBand.Left, NameBand.Top, NameBand.Right, NameBand.Bottom + 20), Dark))
        << "nothing of the name below the box";

    // The name stands on the baseline of the text beside it (neither has descenders).
    const TRect Before = InkBox(Picture->Canvas(), TRect(4, Top, Left, SecondLineTop(R)), clWindow);
    EXPECT_EQ(InkBox(Picture->Canvas(), NameBand, clWindow).Bottom, Before.Bottom);

    // Selected, the box shows in the selection's colours.
    R->SetFocus();
    R->SetSelStart(ObjectPos);
    R->SetSelLength(1);
    ProcessMessages();
    auto Selected = GrabControl(R);
    const TColorRef Highlight = ColorToRGB(clHighlight), HighlightText = ColorToRGB(clHighlightText);
    const int Area = (Right - Left) * Box.cy;
    EXPECT_GT(CountPixels(*Selected, TRect(Left, Top, Right, Top + Box.cy),
                          [&](TColorRef C) { return C == Highlight; }),
              Area / 4);
    EXPECT_GT(CountPixels(*Selected, NameBand, [&](TColorRef C) { return C == HighlightText; }), 20);
    EXPECT_EQ(CountPixels(*Picture, TRect(Left, Top, Right, Top + Box.cy),
                          [&](TColorRef C) { return C == Highlight; }),
              0);
}

TEST_F(TObjectBoxFixture, ThePageLayoutSizesAndDrawsTheObjectAtTheDevicesResolution) {
    constexpr int Dpi = 192;
    const TSize Big = ObjectViewOf(Object)->Size(Dpi);
    EXPECT_NEAR(Big.cx, 2 * Box.cx, Box.cx / 5); // text does not scale exactly
    EXPECT_NEAR(Big.cy, 2 * Box.cy, 4);
    // The object first on its line, so that its box lies in the page's corner.
    TRtfDocument D = Document(Object);
    D.Paragraphs.front().Runs.erase(D.Paragraphs.front().Runs.begin());
    R->SetDocument(D);
    TBitmap Page(1000, 400);
    TRichFormatRange Range;
    Range.Canvas = Page.Canvas();
    Range.PixelsPerInchX = Range.PixelsPerInchY = Dpi;
    // A page as high as the box holds only the object's line.
    Range.Rect = TRect(0, 0, 1440 * 5, Big.cy * 1440 / Dpi);
    EXPECT_EQ(R->FormatRange(Range, true), R->PositionOfLine(1));
    R->FreeFormatRange();
    const TRect Icon = InkBox(Page.Canvas(), TRect(0, 0, Big.cx, 4 + 64));
    EXPECT_GE(Icon.Width(), 32);
    EXPECT_GT(CountPixels(Page, TRect(0, 4 + 64 + 4, Big.cx, Big.cy), Dark), 80) << "the name, twice as big";
    // Text of the same lines fits on that page whole.
    R->SetDocument(Document(TRtfObjectRef{}));
    EXPECT_EQ(R->FormatRange(Range, false), R->GetTextLen());
    R->FreeFormatRange();
}

TEST_F(TObjectBoxFixture, APictureShownAsItsContentIsDrawnAtItsOwnSizeWithinABound) {
    TEmbeddedFile File(u"board.png", Picture(120, 80));
    const TSize AsIcon = ObjectViewOf(Shown(File))->Size(ScreenPixelsPerInch);
    EXPECT_EQ(AsIcon.cy, Box.cy) << "an icon with its name, as every file";
    File.SetAspect(DVASPECT_CONTENT);
    const TRtfObjectRef Content = Shown(File);
    const TSize S = ObjectViewOf(Content)->Size(ScreenPixelsPerInch);
    EXPECT_EQ(S.cx, 120);
    EXPECT_EQ(S.cy, 80);
    // A big picture is shrunk to the bound, keeping its proportions; bytes that are no picture
    // show as an icon.
    TEmbeddedFile Big(u"big.png", Picture(1000, 500));
    Big.SetAspect(DVASPECT_CONTENT);
    const TSize B = ObjectViewOf(Shown(Big))->Size(ScreenPixelsPerInch);
    EXPECT_EQ(B.cx, 320);
    EXPECT_EQ(B.cy, 160);
    TEmbeddedFile Text(u"notes.png", "no picture at all");
    Text.SetAspect(DVASPECT_CONTENT);
    EXPECT_EQ(ObjectViewOf(Shown(Text))->Size(ScreenPixelsPerInch).cy, Box.cy);

    // On the screen: the picture's own pixels in the box at the text's start.
    TRtfDocument D;
    TRtfCharFormat Format;
    Format.Object = Content;
    D.Paragraphs.front().Append(String(1, RtfObjectChar), Format);
    D.Paragraphs.front().Append(u" the board", TRtfCharFormat{});
    R->SetBorderStyle(Controls::bsNone);
    R->SetDocument(D);
    Form->Show();
    ProcessMessages();
    const auto [Left, Right] = ColumnsOf(R, 0, 40);
    EXPECT_EQ(Right - Left, 120);
    auto Grab = GrabControl(R);
    EXPECT_EQ(RgbOf(*Grab, Left + 5, 1 + 5), ColorToRGB(clGreen));
    EXPECT_EQ(RgbOf(*Grab, Left + 60, 1 + 40), ColorToRGB(clYellow));
    EXPECT_EQ(RgbOf(*Grab, Left + 115, 1 + 75), ColorToRGB(clGreen));
}
