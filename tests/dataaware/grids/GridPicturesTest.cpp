// The grid's paint options and picture cells: alternating rows, a background picture under the
// data cells, a blob's bitmap in each fit, and an image of the image list by the field's value.
// Probed by pixels; the grabs are kept for a person to look at (MORVANE_GRAB_DIR).
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridExport.h"

#include "dataaware/grids/GridTestSupport.h"
#include "platform/base/Streams.h"
#include "platform/gui/ImgList.h"
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A bitmap of one colour with a black band across its top quarter.
std::unique_ptr<TBitmap> Swatch(int W, int H, TColor C) {
    auto B = NewCanvasBitmap(W, H, C);
    B->Canvas()->Brush()->SetColor(clBlack);
    B->Canvas()->FillRect(TRect(0, 0, W, H / 4));
    return B;
}

struct TPictureForm {
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);
    TImageList* Images = new TImageList(&Form);

    TPictureForm() {
        DS->FieldDefs().Add(u"NAME", ftString, 10);
        DS->FieldDefs().Add(u"PIC", ftBlob);
        DS->FieldDefs().Add(u"IMG", ftInteger);
        DS->Open();
        const TColor Colors[] = {clRed, clLime, clBlue, clYellow};
        Images->SetSize(16, 16);
        for (TColor C : Colors) {
            auto B = NewCanvasBitmap(16, 16, C);
            Images->Add(B.get(), nullptr);
        }
        for (int I = 0; I < 6; ++I) {
            DS->Append();
            DS->FieldByName(u"NAME")->SetAsString(u"row" + IntToStr(I + 1));
            auto Pic = Swatch(40, 40, Colors[I % 4]);
            TMemoryStream S;
            Pic->SaveToStream(&S);
            auto Blob = DS->CreateBlobStream(DS->FieldByName(u"PIC"), bmWrite);
            Blob->WriteBuffer(S.Memory(), S.Size());
            Blob.reset();
            if (I != 4) DS->FieldByName(u"IMG")->SetAsInteger(I % 4); // row 5 has no image
            DS->Post();
        }
        DS->First();
        Form.SetBounds(0, 0, 420, 260);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 400, 240);
        Grid->SetImageList(Images);
        Source->SetDataSet(DS);
        Grid->SetDataSource(Source);
        Form.Show();
        ProcessMessages();
    }
    std::unique_ptr<TBitmap> Grab(const char* Name) {
        Grid->Invalidate();
        ProcessMessages();
        auto B = GrabControl(Grid);
        Keep(*B, Name);
        return B;
    }
    TRect Cell(int DataCol, int DataRow) const {
        return Grid->CellRect(DataCol + Grid->IndicatorOffset(), DataRow + Grid->TitleOffset());
    }
};

} // namespace

TEST(GridPictures, AlternatingRowsTakeTheirColourAndTheExportReadsIt) {
    TPictureForm F;
    F.Grid->PaintOptions()->SetAlternatingRowColor(clAqua);
    auto B = F.Grab("grid-alternating");
    for (int Row = 0; Row < 4; ++Row) {
        const TRect R = F.Cell(0, Row);
        // the current row is highlighted; the others alternate from the second on
        if (Row == 0) continue;
        EXPECT_EQ(ColorText(B->Canvas()->Pixels(R.Right - 4, R.Top + 3)),
                  ColorText(ColorToRGB(Row % 2 ? clAqua : clWhite)))
            << "row " << Row;
    }
    // The HTML export gives even records the same colour
    TTempFolder Temp;
    F.Grid->ExportOptions()->SetExportType(dagetHTML);
    F.Grid->ExportOptions()->SetEncoding(daetUTF8);
    F.Grid->ExportOptions()->SetFileName(Temp / "rows.html");
    F.Grid->ExportOptions()->Save();
    const std::string Html = ReadBytes(Temp.Sys("rows.html"));
    size_t Rows = 0, Tinted = 0;
    for (size_t P = Html.find("<TR VALIGN"); P != std::string::npos; P = Html.find("<TR VALIGN", P + 1)) {
        ++Rows;
        const std::string Row = Html.substr(P, Html.find("</TR>", P) - P);
        const bool Aqua = Row.find("BGCOLOR=#00ffff") != std::string::npos;
        EXPECT_EQ(Aqua, Rows % 2 == 0) << "record " << Rows;
        Tinted += Aqua;
    }
    EXPECT_EQ(Rows, 6u);
    EXPECT_EQ(Tinted, 3u);
}

TEST(GridPictures, ABackgroundPictureShowsUnderTheDataCells) {
    TPictureForm F;
    auto Back = NewCanvasBitmap(8, 8, clFuchsia);
    TPicture P;
    P.SetGraphic(Back.get());
    F.Grid->PaintOptions()->SetBackgroundBitmap(&P);
    F.Grid->PaintOptions()->SetBackgroundOptions(TdaBackgroundOptions{coFillDataCells});
    auto B = F.Grab("grid-background");
    const TRect R = F.Cell(0, 2);
    EXPECT_EQ(ColorText(B->Canvas()->Pixels(R.Right - 4, R.Top + 3)), ColorText(ColorToRGB(clFuchsia)));
}

TEST(GridPictures, BitmapCellsDrawTheBlobInEachFit) {
    struct Case {
        const char16_t* Fit;
        bool Drawn;
        bool FillsCellWidth;
    };
    const Case Cases[] = {{u"Original Size", true, false},
                          {u"Stretch To Fit", true, true},
                          {u"Fit Height", true, false},
                          {u"Fit Width", true, true},
                          {u"Sideways", false, false}};
    for (const Case& C : Cases) {
        TPictureForm F;
        F.Grid->ControlType()->Add(u"PIC;Bitmap;" + String(C.Fit) + u";Source Copy");
        F.Grid->RedrawGrid();
        F.Grid->LayoutChanged();
        auto B = F.Grab(("grid-bitmap-" + U8(C.Fit)).c_str());
        // row 2 holds the blue picture with its black top band
        const TRect R = F.Cell(1, 2);
        const TRect Ink = InkBox(B->Canvas(), TRect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2));
        if (!C.Drawn) {
            EXPECT_TRUE(Ink.IsEmpty()) << U8(C.Fit);
            continue;
        }
        // a 40-pixel square cut to the cell's width shows only its black top quarter
        const TColor Bottom = C.Fit == String(u"Fit Width") ? clBlack : clBlue;
        EXPECT_EQ(ColorText(B->Canvas()->Pixels(R.Left + 3, R.Bottom - 3)), ColorText(ColorToRGB(Bottom))) << U8(C.Fit);
        EXPECT_EQ(ColorText(B->Canvas()->Pixels(R.Left + 3, R.Top + 3)), ColorText(ColorToRGB(clBlack))) << U8(C.Fit);
        const bool Wide = B->Canvas()->Pixels(R.Right - 3, R.Top + 3) == TColor(ColorToRGB(clBlack));
        EXPECT_EQ(Wide, C.FillsCellWidth) << U8(C.Fit);
    }
}

TEST(GridPictures, ImageCellsShowTheListsImageByTheFieldsValue) {
    TPictureForm F;
    F.Grid->ControlType()->Add(u"IMG;ImageIndex;Shrink To Fit");
    F.Grid->RedrawGrid();
    F.Grid->LayoutChanged();
    auto B = F.Grab("grid-image");
    const TColor Want[] = {clRed, clLime, clBlue, clYellow};
    for (int Row = 1; Row < 4; ++Row) {
        const TRect R = F.Cell(2, Row);
        const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        EXPECT_EQ(ColorText(B->Canvas()->Pixels(X, Y)), ColorText(ColorToRGB(Want[Row]))) << "row " << Row;
    }
    const TRect None = F.Cell(2, 4);
    EXPECT_TRUE(InkBox(B->Canvas(), TRect(None.Left + 2, None.Top + 2, None.Right - 2, None.Bottom - 2)).IsEmpty())
        << "a null value shows only the background";
}
