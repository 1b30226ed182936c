// Image lists: adding strips and masks, drawing normal, selected, disabled, change links, and
// the drag image that follows the pointer.
#include "support/PictureCompare.h"
#include "support/GraphicsTestSupport.h"

#include "platform/gui/ImgList.h"

namespace {

// A strip of three 16 x 16 images on white: a red, a green and a black 8 x 8 square each.
std::unique_ptr<TBitmap> Strip() {
    auto B = NewCanvasBitmap(48, 16);
    const TColor Colors[3] = {clRed, clLime, clBlack};
    for (int I = 0; I < 3; ++I) {
        B->Canvas()->Brush()->SetColor(Colors[I]);
        B->Canvas()->FillRect(Bounds(I * 16 + 4, 4, 8, 8));
    }
    return B;
}

// A 16 x 16 picture on fuchsia: a red square and a black bar.
std::unique_ptr<TBitmap> Glyph() {
    auto B = NewCanvasBitmap(16, 16, clFuchsia);
    B->Canvas()->Brush()->SetColor(clRed);
    B->Canvas()->FillRect(Rect(3, 3, 12, 12));
    B->Canvas()->Brush()->SetColor(clBlack);
    B->Canvas()->FillRect(Rect(6, 1, 9, 15));
    return B;
}

// Image 0 of a list drawn and read every way, side by side on yellow.
std::unique_ptr<TBitmap> EveryReading(TCustomImageList& List) {
    auto Out = NewCanvasBitmap(16 * 11, 16, clYellow);
    TCanvas* C = Out->Canvas();
    List.Draw(C, 0, 0, 0, dsTransparent, itImage);
    List.Draw(C, 16, 0, 0, dsFocus, itImage);
    List.Draw(C, 32, 0, 0, dsSelected, itImage);
    List.Draw(C, 48, 0, 0, false);
    List.Draw(C, 64, 0, 0, dsNormal, itMask);
    List.DrawBlended(C, 80, 0, 0, clBlue);
    List.DrawOverlay(C, 96, 0, 0, 0, dsTransparent, itImage);
    TBitmap Plain, WithAlpha;
    TIcon Icon;
    EXPECT_TRUE(List.GetBitmap(0, &Plain));
    EXPECT_TRUE(List.GetImageBitmap(0, &WithAlpha));
    EXPECT_TRUE(List.GetIcon(0, &Icon));
    C->Draw(112, 0, &Plain);
    C->Draw(128, 0, &WithAlpha);
    C->Draw(144, 0, &Icon);
    List.SetBkColor(clGreen);
    List.Draw(C, 160, 0, 0, dsNormal, itImage);
    List.SetBkColor(clNone);
    return Out;
}

} // namespace

TEST(ImageList, AnImageAddedForLaterIsMadeAtItsFirstUseAsTheAddedOneIs) {
    for (const TColor MaskColor : {TColor(clFuchsia), TColor(clDefault), TColor(clNone)})
        for (const bool Masked : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mask colour " << MaskColor << (Masked ? "" : ", unmasked"));
            TImageList Now(nullptr), Later(nullptr);
            auto G = Glyph();
            ASSERT_EQ(MaskColor == clNone ? Now.Add(G.get(), nullptr) : Now.AddMasked(G.get(), MaskColor), 0);
            int Made = 0;
            EXPECT_EQ(Later.AddDeferred([&](TBitmap* Image) {
                ++Made;
                Image->Assign(Glyph().get());
                return MaskColor;
            }),
                      0);
            EXPECT_EQ(Later.Count(), 1);
            // Turned unmasked before it is made, it is made opaque as the added one was turned.
            if (!Masked) {
                Now.SetMasked(false);
                Later.SetMasked(false);
            }
            // A copy taken before the first use makes its own.
            TImageList Copy(nullptr);
            Copy.Assign(&Later);
            Now.Overlay(0, 0);
            Later.Overlay(0, 0);
            Copy.Overlay(0, 0);
            EXPECT_EQ(Made, 0);
            auto Expected = EveryReading(Now);
            auto Read = EveryReading(Later);
            EXPECT_EQ(Made, 1);
            EXPECT_TRUE(SamePicture(*Read, *Expected, "read"));
            auto Copied = EveryReading(Copy);
            EXPECT_EQ(Made, 2);
            EXPECT_TRUE(SamePicture(*Copied, *Expected, "copied"));
            // Another list takes the made image.
            TImageList Joined(nullptr);
            Joined.SetMasked(Masked);
            Joined.AddImages(&Later);
            Joined.Overlay(0, 0);
            auto JoinedRead = EveryReading(Joined);
            EXPECT_EQ(Made, 2);
            EXPECT_TRUE(SamePicture(*JoinedRead, *Expected, "joined"));
        }
}

TEST(ImageList, ImagesAddedForLaterKeepTheirPlacesThroughEdits) {
    TImageList List(nullptr);
    std::vector<TColor> Made;
    auto Square = [&](TColor Color) {
        return [&Made, Color](TBitmap* Image) {
            Made.push_back(Color);
            Image->Assign(NewCanvasBitmap(16, 16, Color).get());
            return clNone;
        };
    };
    auto Red = NewCanvasBitmap(16, 16, clRed);
    List.Add(Red.get(), nullptr);
    EXPECT_EQ(List.AddDeferred(Square(clLime)), 1);
    EXPECT_EQ(List.AddDeferred(Square(clBlue)), 2);
    EXPECT_EQ(List.AddDeferred(Square(clBlack)), 3);
    // A maker that fills nothing: a clear image.
    EXPECT_EQ(List.AddDeferred([](TBitmap*) { return clNone; }), 4);
    List.Move(2, 0); // blue, red, lime, black, clear
    List.Delete(3);  // blue, red, lime, clear: black is never made
    ASSERT_EQ(List.Count(), 4);
    auto Target = NewCanvasBitmap(64, 16, clYellow);
    for (int I = 0; I < 4; ++I)
        List.Draw(Target->Canvas(), I * 16, 0, I);
    ExpectPixels(Target->Canvas(), {{8, 8, clBlue}, {24, 8, clRed}, {40, 8, clLime}, {56, 8, clYellow}});
    EXPECT_EQ(Made, (std::vector<TColor>{clBlue, clLime}));
    // A new size clears them as it clears the others.
    List.SetSize(24, 24);
    EXPECT_EQ(List.Count(), 0);
}

TEST(ImageList, StripsSplitIntoImagesAndDrawWithTheirMask) {
    TImageList List(nullptr);
    EXPECT_EQ(List.Width(), 16);
    EXPECT_EQ(List.Height(), 16);
    auto S = Strip();
    EXPECT_EQ(List.AddMasked(S.get(), clWhite), 0);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(List.AddMasked(S.get(), clDefault), 3); // the bottom-left pixel: white
    EXPECT_EQ(List.Count(), 6);

    auto Target = NewCanvasBitmap(40, 20, clYellow);
    List.Draw(Target->Canvas(), 0, 0, 1);
    List.Draw(Target->Canvas(), 20, 0, 5);
    List.Draw(Target->Canvas(), 0, 0, 99); // outside the list: nothing
    ExpectPixels(Target->Canvas(), {{8, 8, clLime}, {1, 1, clYellow}, {28, 8, clBlack}, {21, 1, clYellow}});

    // Unmasked: the whole rectangle; with a background colour behind the transparent parts.
    List.Add(S.get(), nullptr);
    EXPECT_EQ(List.Count(), 9);
    List.Draw(Target->Canvas(), 0, 0, 6);
    ExpectPixels(Target->Canvas(), {{1, 1, clWhite}, {8, 8, clRed}}, "opaque image");
    List.SetBkColor(clBlue);
    List.Draw(Target->Canvas(), 0, 0, 1);
    ExpectPixels(Target->Canvas(), {{1, 1, clBlue}, {8, 8, clLime}}, "background colour");

    // A mask bitmap: white is transparent.
    auto Mask = NewCanvasBitmap(16, 16, clBlack);
    Mask->Canvas()->Brush()->SetColor(clWhite);
    Mask->Canvas()->FillRect(Rect(0, 0, 16, 8));
    TImageList Masked(nullptr);
    TBitmap Red(16, 16);
    Red.Canvas()->Brush()->SetColor(clRed);
    Red.Canvas()->FillRect(Rect(0, 0, 16, 16));
    Masked.Add(&Red, Mask.get());
    auto T2 = NewCanvasBitmap(16, 16, clYellow);
    Masked.Draw(T2->Canvas(), 0, 0, 0);
    ExpectPixels(T2->Canvas(), {{5, 2, clYellow}, {5, 12, clRed}}, "mask bitmap");
    Masked.Draw(T2->Canvas(), 0, 0, 0, dsNormal, itMask);
    ExpectPixels(T2->Canvas(), {{5, 2, clWhite}, {5, 12, clBlack}}, "drawn as mask");
}

TEST(ImageList, SelectedFocusedAndDisabledLooks) {
    TImageList List(nullptr);
    auto S = Strip();
    List.AddMasked(S.get(), clWhite);
    auto Target = NewCanvasBitmap(60, 20, clBtnFace);
    TCanvas* C = Target->Canvas();
    List.Draw(C, 0, 0, 0, dsSelected, itImage);
    List.Draw(C, 20, 0, 0, dsFocus, itImage);
    List.Draw(C, 40, 0, 2, false); // the black square, disabled
    const TColorRef Hl = ColorToRGB(clHighlight);
    const TColorRef Sel = ColorToRGB(C->Pixels(8, 8));
    EXPECT_NEAR(GetRValue(Sel), (255 + GetRValue(Hl)) / 2, 2);
    EXPECT_NEAR(GetGValue(Sel), (0 + GetGValue(Hl)) / 2, 2);
    EXPECT_NEAR(GetBValue(Sel), (0 + GetBValue(Hl)) / 2, 2);
    const TColorRef Foc = ColorToRGB(C->Pixels(28, 8));
    EXPECT_NEAR(GetRValue(Foc), (255 * 3 + GetRValue(Hl)) / 4, 2);
    // Disabled: the square in the shadow colour, its highlight one pixel down and right.
    ExpectPixels(C,
                 {{1, 1, clBtnFace},
                  {48, 8, clBtnShadow},
                  {44, 4, clBtnShadow},
                  {52, 12, clBtnHighlight},
                  {52, 5, clBtnHighlight},
                  {53, 13, clBtnFace},
                  {41, 1, clBtnFace}},
                 "looks");
}

TEST(ImageList, EditingAndChangeLinks) {
    int Notified = 0;
    TChangeLink* Dangling = nullptr;
    {
        TImageList List(nullptr);
        TChangeLink Link;
        Link.OnChange = [&](TObject* Sender) {
            EXPECT_EQ(Sender, &List);
            ++Notified;
        };
        List.RegisterChanges(&Link);
        EXPECT_EQ(Link.Sender(), &List);
        auto S = Strip();
        List.AddMasked(S.get(), clWhite); // 1
        List.Move(0, 2);                  // 2: green, black, red
        List.Delete(0);                   // 3: black, red
        EXPECT_EQ(List.Count(), 2);
        TBitmap Out;
        ASSERT_TRUE(List.GetBitmap(1, &Out));
        ExpectPixels(Out.Canvas(), {{8, 8, clRed}, {0, 0, clWhite}}, "GetBitmap");
        EXPECT_FALSE(List.GetBitmap(2, &Out));
        EXPECT_THROW(List.Delete(5), EInvalidOperation);
        List.BeginUpdate();
        List.Clear();
        List.AddMasked(S.get(), clWhite);
        List.EndUpdate(); // 4: one notification for the batch
        EXPECT_EQ(Notified, 4);
        List.SetWidth(8); // 5: a new size clears
        EXPECT_EQ(List.Count(), 0);
        auto* Heap = new TChangeLink;
        List.RegisterChanges(Heap);
        Dangling = Heap;
    } // the list goes first: its links forget it
    EXPECT_EQ(Dangling->Sender(), nullptr);
    delete Dangling;
    EXPECT_EQ(Notified, 5);
}

TEST(ImageList, LoadsAStripFileAndPublishesItsSettings) {
    TTempFolder Dir;
    auto S = Strip();
    TPngImage Png;
    Png.Assign(S.get());
    Png.SaveToFile(Dir / "strip.png");
    TImageList List(nullptr);
    EXPECT_TRUE(List.FileLoad(rtBitmap, Dir / "strip.png", clWhite));
    EXPECT_EQ(List.Count(), 3);
    EXPECT_FALSE(List.FileLoad(rtBitmap, Dir / "missing.png", clWhite));

    EXPECT_NE(GetPropInfo(TImageList::StaticClass(), u"DrawingStyle"), nullptr);
    SetEnumProp(&List, u"DrawingStyle", u"dsSelected");
    EXPECT_EQ(List.DrawingStyle(), dsSelected);
    EXPECT_EQ(GetClass(u"TImageList"), TImageList::StaticClass());
}

TEST(ImageList, OverlaysDrawOverTheirImageAndFollowEdits) {
    TImageList List(nullptr);
    // 0 red, 1 green, 2 black; 8 x 8 squares at (4, 4) on transparent white.
    auto S = Strip();
    List.AddMasked(S.get(), clWhite);
    // A 4 x 4 blue corner mark as image 3.
    auto Mark = NewCanvasBitmap(16, 16);
    Mark->Canvas()->Brush()->SetColor(clBlue);
    Mark->Canvas()->FillRect(Bounds(0, 0, 4, 4));
    List.AddMasked(Mark.get(), clWhite);

    EXPECT_TRUE(List.Overlay(3, 0));
    EXPECT_FALSE(List.Overlay(9, 1)) << "image outside the list";
    EXPECT_FALSE(List.Overlay(3, 15)) << "overlay number outside 0..14";
    EXPECT_FALSE(List.Overlay(3, -1));
    EXPECT_EQ(List.OverlayImage(0), 3);
    EXPECT_EQ(List.OverlayImage(1), -1);
    EXPECT_EQ(List.OverlayImage(15), -1);

    auto Target = NewCanvasBitmap(40, 20, clYellow);
    List.DrawOverlay(Target->Canvas(), 0, 0, 0, 0, dsTransparent, itImage);
    List.DrawOverlay(Target->Canvas(), 20, 0, 1, 1, dsTransparent, itImage); // overlay 1 unset
    ExpectPixels(Target->Canvas(),
                 {{8, 8, clRed}, {1, 1, clBlue}, {5, 5, clRed}, {28, 8, clLime}, {21, 1, clYellow}});

    // Blended half and half with a colour given for this drawing only.
    auto Blended = NewCanvasBitmap(20, 20, clYellow);
    List.DrawBlended(Blended->Canvas(), 0, 0, 0, clBlue);
    ExpectPixels(Blended->Canvas(), {{8, 8, TColor(RGB(127, 0, 127))}, {1, 1, clYellow}});
    EXPECT_EQ(List.BlendColor(), clNone);

    // The overlay follows its image through moves and deletions and goes with it.
    List.Move(3, 1);
    EXPECT_EQ(List.OverlayImage(0), 1);
    List.Delete(0);
    EXPECT_EQ(List.OverlayImage(0), 0);
    TImageList Copy(nullptr);
    Copy.Assign(&List);
    EXPECT_EQ(Copy.OverlayImage(0), 0);
    List.Delete(0);
    EXPECT_EQ(List.OverlayImage(0), -1);
    List.Overlay(0, 2);
    List.Clear();
    EXPECT_EQ(List.OverlayImage(2), -1);
}

TEST(ImageList, ADragImageShowsAtItsHotSpotOneListAtATime) {
    TDragImageList First(16, 16), Second(16, 16);
    EXPECT_FALSE(First.BeginDrag({100, 100})) << "an empty list has nothing to show";
    auto S = Strip();
    First.AddMasked(S.get(), clWhite);
    Second.AddMasked(S.get(), clWhite);
    EXPECT_FALSE(First.SetDragImage(3, 0, 0));
    ASSERT_TRUE(First.SetDragImage(1, 5, 6));
    EXPECT_EQ(First.DragIndex(), 1);
    EXPECT_EQ(First.GetHotSpot(), (TPoint{5, 6}));
    ASSERT_TRUE(First.BeginDrag({100, 100}));
    EXPECT_EQ(First.DragImageRect(), Bounds(95, 94, 16, 16));
    EXPECT_TRUE(First.DragMove({140, 120}));
    EXPECT_EQ(First.DragImageRect(), Bounds(135, 114, 16, 16));
    EXPECT_TRUE(First.HideDragImage());
    EXPECT_TRUE(IsRectEmpty(First.DragImageRect()));
    EXPECT_TRUE(First.ShowDragImage());
    EXPECT_FALSE(IsRectEmpty(First.DragImageRect()));
    // Another list that begins ends the first.
    ASSERT_TRUE(Second.BeginDrag({10, 10}));
    EXPECT_FALSE(First.Dragging());
    EXPECT_FALSE(First.DragMove({1, 1}));
    EXPECT_EQ(TDragImageList::ActiveDragImageList(), &Second);
    EXPECT_TRUE(Second.EndDrag());
    EXPECT_FALSE(Second.EndDrag());
    EXPECT_EQ(TDragImageList::ActiveDragImageList(), nullptr);
}
