// A metafile records drawing in a reference device's units and plays it back stretched.
#include "platform/base/Streams.h"
#include "platform/gui/Metafile.h"
#include "support/GraphicsTestSupport.h"

TEST(Metafile, RecordsInPrinterUnitsAndPlaysBackStretched) {
    TMetafile M;
    EXPECT_TRUE(M.Empty());
    M.SetSize(3000, 3000); // a 10-inch square at 300 dots per inch
    {
        TMetafileCanvas C(&M, 300);
        C.Brush()->SetColor(clRed);
        C.FillRect(TRect(0, 0, 1500, 1500));
        C.Brush()->SetStyle(bsClear);
        C.Font()->SetName(u"Arial");
        C.Font()->SetSize(24); // 100 printer pixels high
        C.TextOut(1600, 2000, u"Hello");
    }
    EXPECT_FALSE(M.Empty());
    EXPECT_EQ(M.Width(), 3000);
    // Played back at a tenth: the red quarter and the text where they belong.
    auto B = NewCanvasBitmap(300, 300);
    B->Canvas()->StretchDraw(TRect(0, 0, 300, 300), &M);
    ExpectPixels(B->Canvas(), {{10, 10, clRed}, {140, 140, clRed}, {160, 160, clWhite}, {10, 250, clWhite}});
    const TRect Ink = InkBox(B->Canvas(), TRect(155, 155, 300, 300));
    EXPECT_GE(Ink.Left, 158);
    EXPECT_LE(Ink.Left, 165);
    EXPECT_GE(Ink.Top, 198);
    EXPECT_LE(Ink.Bottom, 215);
    // Saved and loaded, it plays back the same.
    TMemoryStream S;
    M.SaveToStream(&S);
    S.SetPosition(0);
    TMetafile Copy;
    Copy.LoadFromStream(&S);
    auto B2 = NewCanvasBitmap(300, 300);
    B2->Canvas()->StretchDraw(TRect(0, 0, 300, 300), &Copy);
    ExpectPixels(B2->Canvas(), {{10, 10, clRed}, {160, 160, clWhite}});
    EXPECT_EQ(InkBox(B2->Canvas(), TRect(155, 155, 300, 300)), Ink);
    // Damaged bytes are refused and the picture stays as it was.
    TMemoryStream Bad;
    Bad.WriteBuffer("\x10\0\0\0\x10\0\0\0garbage", 15);
    Bad.SetPosition(0);
    EXPECT_THROW(Copy.LoadFromStream(&Bad), EInvalidGraphic);
    EXPECT_FALSE(Copy.Empty());
    M.Clear();
    EXPECT_TRUE(M.Empty());
}
