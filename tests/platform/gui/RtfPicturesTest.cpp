// Pictures in rich text: PNG and JPEG kept, a device-independent bitmap kept as PNG, the form for
// newer readers read and the older one passed over, kinds that cannot be shown dropped; written
// back as PNG pictures. And the file list that drops of files carry.
#include "platform/base/Streams.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/EmbeddedObjects.h"
#include "platform/gui/Rtf.h"

#include "support/ProcessMemory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string Hex(const TBytes& Bytes) {
    static const char Digits[] = "0123456789abcdef";
    std::string S;
    for (Byte B : Bytes) {
        S += Digits[B >> 4];
        S += Digits[B & 15];
    }
    return S;
}

// A 3 x 2 picture, saved as Graphic saves it.
template <class TGraphicKind> TBytes Picture() {
    TGraphicKind P;
    P.SetSize(3, 2);
    P.Canvas()->Brush()->SetColor(clLime);
    P.Canvas()->FillRect(TRect(0, 0, 3, 2));
    TBytesStream S;
    P.SaveToStream(&S);
    return S.Bytes();
}

// The pictures of a document, in order.
std::vector<TRtfObject> PicturesOf(const TRtfDocument& Doc) {
    std::vector<TRtfObject> Found;
    for (const TRtfParagraph& P : Doc.Paragraphs)
        for (const TRtfRun& R : P.Runs)
            if (R.Format.Object && R.Format.Object->Class == RtfPictureClass)
                Found.push_back(*R.Format.Object.Object);
    return Found;
}

} // namespace

TEST(RtfPictures, ShownKindsAreKeptAndWrittenBackAsPictures) {
    const TBytes Png = Picture<TPngImage>(), Bmp = Picture<TBitmap>();
    const TBytes Dib(Bmp.begin() + 14, Bmp.end());
    const std::string Rtf = "{\\rtf1 a{\\pict\\pngblip\\picwgoal450\\pichgoal300 " + Hex(Png) +
                            "}b{\\pict\\dibitmap0 " + Hex(Dib) + "}c{\\*\\shppict{\\pict\\pngblip " +
                            Hex(Png) +
                            "}}{\\nonshppict{\\pict\\wmetafile8 0100}}d{\\pict\\emfblip 0100}e\\par}";
    const TRtfDocument Doc = ReadRtf(Rtf);
    EXPECT_EQ(U8(Doc.Text()), "a\xef\xbf\xbc"
                              "b\xef\xbf\xbc"
                              "c\xef\xbf\xbc"
                              "de");
    const std::vector<TRtfObject> Found = PicturesOf(Doc);
    ASSERT_EQ(Found.size(), 3u);
    EXPECT_EQ(Found[0].Data, std::string(Png.begin(), Png.end()));
    EXPECT_EQ(Found[0].Width, 450);
    EXPECT_EQ(Found[0].Height, 300);
    // The bitmap became PNG, 3 x 2 pixels shown at 96 per inch.
    EXPECT_EQ(Found[1].Data.compare(0, 4, "\x89PNG"), 0);
    EXPECT_EQ(Found[1].Width, 45);
    EXPECT_EQ(Found[1].Height, 30);
    TBitmap Back;
    TBytesStream In(TBytes(Found[1].Data.begin(), Found[1].Data.end()));
    Back.LoadFromStream(&In);
    EXPECT_EQ(Back.Width(), 3);
    EXPECT_EQ(ColorToRGB(Back.Canvas()->Pixels(2, 1)), ColorToRGB(clLime));

    // Written back: PNG pictures with their sizes, read again the same.
    const AnsiString Written = WriteRtf(Doc);
    EXPECT_NE(Written.find("{\\pict\\pngblip\\picw3\\pich2\\picwgoal450\\pichgoal300"), std::string::npos)
        << Written;
    EXPECT_EQ(Written.find("dibitmap"), std::string::npos);
    const std::vector<TRtfObject> Again = PicturesOf(ReadRtf(Written));
    ASSERT_EQ(Again.size(), 3u);
    EXPECT_EQ(Again[1], Found[1]);
    // As an object it is a picture without verbs.
    const auto Object = LoadObject(Found[0]);
    EXPECT_EQ(Object->FullUserType(), u"Picture");
    EXPECT_TRUE(Object->Verbs().empty());
    EXPECT_THROW(Object->DoVerb(0, 0), EOleError);
    const TRtfObject Stored = StoreObject(*Object);
    EXPECT_EQ(Stored.Class, Found[0].Class);
    EXPECT_EQ(Stored.Data, Found[0].Data);
    EXPECT_EQ(Stored.Width, 450);
    EXPECT_EQ(Stored.Height, 300);
}

// A size in a picture's header or control words far beyond any screen is shown at the largest
// size, worked out without overflow.
TEST(RtfPictures, ASizeBeyondAnyScreenIsShownAtTheLargest) {
    struct TCase {
        std::uint32_t HeaderWidth;
        const char* Words;
        int Width;
    };
    const TCase Cases[] = {
        {1919904778u, "", 31680},
        {0x7FFFFFFFu, "", 31680},
        {0xFFFFFFFFu, "", 31680},
        {1919904778u, "\\picscalex1000", 31680},
        {3u, "\\picw2147483647\\pich2", 31680},
        {3u, "\\picw-5", 45}, // no size of its own: the header's
        {3u, "", 45},
    };
    for (const TCase& C : Cases) {
        TBytes Png = Picture<TPngImage>();
        for (int I = 0; I < 4; ++I)
            Png[16 + I] = static_cast<Byte>(C.HeaderWidth >> (24 - 8 * I));
        const std::vector<TRtfObject> Found =
            PicturesOf(ReadRtf("{\\rtf1{\\pict\\pngblip" + std::string(C.Words) + " " + Hex(Png) + "}}"));
        ASSERT_EQ(Found.size(), 1u) << C.HeaderWidth << C.Words;
        EXPECT_EQ(Found[0].Width, C.Width) << C.HeaderWidth << C.Words;
        EXPECT_EQ(Found[0].Height, 30) << C.HeaderWidth << C.Words;
    }
}

TEST(DroppedFiles, TheFileListOfADropGoesBothWays) {
    const std::vector<String> Files = {u"/tmp/a b/Ärger.ino", u"/tmp/x"};
    const TBytes Block = DropFilesBytes(Files);
    EXPECT_EQ(Block[0], 20);
    EXPECT_EQ(DroppedFiles(Block), Files);
    // A list of 8-bit names, and damaged blocks.
    TBytes Narrow(20, 0);
    Narrow[0] = 20;
    for (char C : std::string("/one\0/two\0\0", 11))
        Narrow.push_back(static_cast<Byte>(C));
    EXPECT_EQ(DroppedFiles(Narrow), (std::vector<String>{u"/one", u"/two"}));
    EXPECT_TRUE(DroppedFiles(TBytes(10, 0)).empty());
    TBytes Cut = Block;
    Cut.resize(Block.size() - 7);
    EXPECT_EQ(DroppedFiles(Cut), std::vector<String>{u"/tmp/a b/Ärger.ino"});
}
// A bitmap's header that claims millions of pixels over the few bytes the picture holds: the
// reader drops the picture at once, without making a picture of the claimed size first; one whose
// bytes hold what it claims is read.
TEST(RtfPictures, AHeaderClaimingMoreThanItsBytesHoldIsDropped) {
    auto Dib = [](std::uint32_t Width, std::int32_t Height, int Bits, int Compression,
                  std::size_t PixelBytes) {
        TBytes D(40 + PixelBytes, 0);
        auto Put = [&](int At, std::uint32_t V) {
            for (int I = 0; I < 4; ++I)
                D[std::size_t(At + I)] = Byte(V >> (8 * I));
        };
        Put(0, 40);
        Put(4, Width);
        Put(8, std::uint32_t(Height));
        D[12] = 1;
        D[14] = Byte(Bits);
        Put(16, std::uint32_t(Compression));
        return D;
    };
    const struct {
        const char* Name;
        TBytes Bytes;
        std::size_t Pictures;
    } Cases[] = {
        {"16.5 million pixels wide, 24 bits", Dib(16500000, 2, 24, 0, 16), 0},
        {"16.5 million pixels wide, top down", Dib(16500000, -2, 16, 0, 16), 0},
        {"16.5 million rows", Dib(1, 16500000, 32, 0, 16), 0},
        {"run lengths over millions of pixels", Dib(16500000, 2, 8, 1, 16), 0},
        {"a kind of compression no bitmap has", Dib(2, 2, 24, 9, 16), 0},
        {"two rows of two pixels, as claimed", Dib(2, 2, 24, 0, 16), 1},
    };
    for (const auto& C : Cases) {
        // The resident high-water mark from here on: a picture of the claimed size would be
        // hundreds of megabytes.
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const long Before = ProcessStatusKiB("VmRSS:");
        const std::vector<TRtfObject> Found =
            PicturesOf(ReadRtf("{\\rtf1{\\pict\\dibitmap0 " + Hex(C.Bytes) + "}}"));
        EXPECT_EQ(Found.size(), C.Pictures) << C.Name;
        EXPECT_LT(ProcessStatusKiB("VmHWM:") - Before, 32 * 1024) << C.Name;
    }
}
