#pragma once
// Comparing pictures pixel for pixel: every picture check of the tests goes through here. A failure names the
// first differing pixel and the count, and saves the two pictures and their difference (the equal pixels
// faded, the differing ones red) as PNG files into $MORVANE_FAILED_PICTURES, which CTest's runs set to a
// folder beside its log (build/Testing/Pictures). A program run by hand without it saves nothing: its current
// folder is its temporary one, which goes when it ends.

#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace PictureCompareDetail {

inline std::string FailedPictureName(const std::string& What) {
    std::string Name;
    if (const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info())
        Name = std::string(Info->test_suite_name()) + "." + Info->name();
    if (!What.empty()) Name += "-" + What;
    for (char& C : Name)
        if (!std::isalnum(static_cast<unsigned char>(C)) && C != '.' && C != '-') C = '_';
    return Name;
}

inline void SavePng(TBitmap& Bitmap, const std::filesystem::path& File) {
    TPicture Picture;
    Picture.SetGraphic(&Bitmap);
    Picture.SaveToFile(Utf8ToString(File.string()));
}

} // namespace PictureCompareDetail

// Saves Shown, Expected and their difference; returns the folder they went to.
inline std::string SaveFailedPictures(TBitmap& Shown, TBitmap& Expected, const std::string& What) {
    namespace fs = std::filesystem;
    const char* Env = std::getenv("MORVANE_FAILED_PICTURES");
    if (!Env || !*Env) return "nothing (set MORVANE_FAILED_PICTURES to a folder to keep the pictures)";
    const fs::path Folder(Env);
    std::error_code Error;
    fs::create_directories(Folder, Error);
    const std::string Base = PictureCompareDetail::FailedPictureName(What);
    const int W = std::min(Shown.Width(), Expected.Width());
    const int H = std::min(Shown.Height(), Expected.Height());
    auto Difference = NewCanvasBitmap(W, H, clWhite);
    TCanvas* D = Difference->Canvas();
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const TColorRef A = ColorToRGB(Shown.Canvas()->Pixels(X, Y));
            if (A != ColorToRGB(Expected.Canvas()->Pixels(X, Y))) {
                D->SetPixels(X, Y, clRed);
            } else {
                // The equal pixel, faded to a quarter of its strength towards white.
                const int Grey = (GetRValue(A) + GetGValue(A) + GetBValue(A)) / 3;
                const int Faded = 255 - (255 - Grey) / 4;
                D->SetPixels(X, Y, TColor(RGB(Faded, Faded, Faded)));
            }
        }
    try {
        PictureCompareDetail::SavePng(Shown, Folder / (Base + "-shown.png"));
        PictureCompareDetail::SavePng(Expected, Folder / (Base + "-expected.png"));
        PictureCompareDetail::SavePng(*Difference, Folder / (Base + "-difference.png"));
    } catch (const std::exception& E) {
        return std::string("(the pictures could not be saved: ") + E.what() + ")";
    }
    return (Folder / (Base + "-*.png")).string();
}

// Whether two pictures are the same, pixel for pixel.
inline ::testing::AssertionResult SamePicture(TBitmap& Shown, TBitmap& Expected,
                                              const std::string& What = {}) {
    if (Shown.Width() != Expected.Width() || Shown.Height() != Expected.Height())
        return ::testing::AssertionFailure()
               << "the pictures differ in size: " << Shown.Width() << "x" << Shown.Height() << " against "
               << Expected.Width() << "x" << Expected.Height() << "; saved as "
               << SaveFailedPictures(Shown, Expected, What);
    int Count = 0;
    TPoint First{-1, -1};
    for (int Y = 0; Y < Shown.Height(); ++Y)
        for (int X = 0; X < Shown.Width(); ++X)
            if (Shown.Canvas()->Pixels(X, Y) != Expected.Canvas()->Pixels(X, Y) && Count++ == 0)
                First = {X, Y};
    if (Count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << Count << " pixels differ, the first at " << First.X << "," << First.Y << "; saved as "
           << SaveFailedPictures(Shown, Expected, What);
}

// Area of Picture as a picture of its own.
inline std::unique_ptr<TBitmap> PartOfPicture(TBitmap& Picture, const TRect& Area) {
    auto Part = NewCanvasBitmap(Area.Width(), Area.Height());
    Part->Canvas()->CopyRect(Rect(0, 0, Area.Width(), Area.Height()), Picture.Canvas(), Area);
    return Part;
}

// Picture flipped across its width: what a mirrored (right-to-left) picture is compared with.
inline std::unique_ptr<TBitmap> FlippedPicture(TBitmap& Picture) {
    const int W = Picture.Width(), H = Picture.Height();
    auto Flipped = NewCanvasBitmap(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Flipped->Canvas()->SetPixels(W - 1 - X, Y, Picture.Canvas()->Pixels(X, Y));
    return Flipped;
}

// Whether Area of two pictures is the same, pixel for pixel.
inline ::testing::AssertionResult SamePicture(TBitmap& Shown, TBitmap& Expected, const TRect& Area,
                                              const std::string& What = {}) {
    return SamePicture(*PartOfPicture(Shown, Area), *PartOfPicture(Expected, Area), What);
}

// Whether two pictures differ in at least Least pixels of Area: a change that must show.
inline ::testing::AssertionResult DifferentPictures(TBitmap& Shown, TBitmap& Expected, const TRect& Area,
                                                    int Least, const std::string& What = {}) {
    int Count = 0;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X)
            if (Shown.Canvas()->Pixels(X, Y) != Expected.Canvas()->Pixels(X, Y)) ++Count;
    if (Count >= Least) return ::testing::AssertionSuccess();
    auto A = PartOfPicture(Shown, Area), B = PartOfPicture(Expected, Area);
    return ::testing::AssertionFailure() << "only " << Count << " pixels differ, not " << Least
                                         << "; saved as " << SaveFailedPictures(*A, *B, What);
}

// Whether the control shows what a whole new paint of it gives: its pending parts are painted,
// its picture taken, then the whole window painted anew (its frame and scroll bars too, which a
// control's own Invalidate may leave be) and compared with it.
inline ::testing::AssertionResult SameAsAFullRepaint(TWinControl* Control, const std::string& What = {}) {
    ProcessMessages();
    auto Shown = GrabControl(Control);
    RedrawWindow(Control->Handle(), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    ProcessMessages();
    auto Fresh = GrabControl(Control);
    return SamePicture(*Shown, *Fresh, What);
}
