// The grid's paint options and picture cells: alternating rows, a background picture under the
// data cells, a blob's bitmap in each fit, and an image of the image list by the field's value.
// Probed by pixels; the grabs are kept for a person to look at (MORVANE_GRAB_DIR).
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/grids/daGridExport.h"

#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/grids/GridTestSupport.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/base/Streams.h"
#include "platform/gui/ImgList.h"
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"
#include "support/ThreadTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A bitmap of one colour with a black band across its top quarter.
std::unique_ptr<TBitmap> Swatch(int W, int H, TColor C) {
    // The band covers rows 0 to H/4 - 1; for the 40 by 40 swatches that is the top 10 rows, and
    // the remaining 30 keep colour C.
    auto B = NewCanvasBitmap(W, H, C);
    B->Canvas()->Brush()->SetColor(clBlack);
    B->Canvas()->FillRect(TRect(0, 0, W, H / 4));
    return B;
}

// Every component is created with the form as owner. Members are initialized in declaration order,
// so Form exists before its address is passed to the others.
struct TPictureForm {
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);
    TImageList* Images = new TImageList(&Form);

    // Big: a large integer field BIG as the fourth column, holding 5000000000 in the first record
    // and the image index 2 in the second.
    explicit TPictureForm(bool Big = false) {
        // The field definitions go in before Open. BIG exists only when Big is set, and then it is
        // data column 3, which Cell(3, 1) relies on.
        DS->FieldDefs().Add(u"NAME", ftString, 10);
        DS->FieldDefs().Add(u"PIC", ftBlob);
        DS->FieldDefs().Add(u"IMG", ftInteger);
        if (Big) DS->FieldDefs().Add(u"BIG", ftLargeint);
        DS->Open();
        // The image list is filled in this order, so index 0 is red, 1 lime, 2 blue and 3 yellow.
        // Each record's IMG value therefore names the image of the same colour as its picture.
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
            // The blob stream is released before Post, so the bitmap's saved bytes are fully
            // written when the record is posted.
            auto Blob = DS->CreateBlobStream(DS->FieldByName(u"PIC"), bmWrite);
            Blob->WriteBuffer(S.Memory(), S.Size());
            Blob.reset();
            if (I != 4) DS->FieldByName(u"IMG")->SetAsInteger(I % 4); // row 5 has no image
            // Only the first two records get BIG: 5000000000, which needs more than 32 bits and
            // lies beyond the four images, then 2. The other four records leave it null.
            if (Big && I < 2) DS->FieldByName(u"BIG")->SetValue(Variant(Int64(I == 0 ? 5000000000LL : 2)));
            DS->Post();
        }
        // First makes record one current, so data row 0 is the highlighted row in every grab.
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
    // Grab invalidates the grid and pumps messages first, so the grab shows a paint made after
    // every option change.
    std::unique_ptr<TBitmap> Grab(const char* Name) {
        Grid->Invalidate();
        ProcessMessages();
        auto B = GrabControl(Grid);
        Keep(*B, Name);
        return B;
    }
    // Cell maps data coordinates to grid ones by adding the indicator column and title row. For
    // example, Cell(0, 2) is the first data column of the third visible record.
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
        // Both sides go through ColorText so a failure prints readable colours. Rows 1 and 3
        // expect aqua and row 2 expects white.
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
    // The search resumes at P + 1 so the same marker is not found again. Six matches are expected,
    // so the marker counts data rows only.
    for (size_t P = Html.find("<TR VALIGN"); P != std::string::npos; P = Html.find("<TR VALIGN", P + 1)) {
        ++Rows;
        // If no closing tag follows, find returns npos and substr clamps the length to the end of
        // the text.
        const std::string Row = Html.substr(P, Html.find("</TR>", P) - P);
        const bool Aqua = Row.find("BGCOLOR=#00ffff") != std::string::npos;
        // Records are counted from 1, so records 2, 4 and 6 are tinted, which matches the grid's
        // odd data rows 1, 3 and 5.
        EXPECT_EQ(Aqua, Rows % 2 == 0) << "record " << Rows;
        Tinted += Aqua;
    }
    EXPECT_EQ(Rows, 6u);
    EXPECT_EQ(Tinted, 3u);
}

// The background is an 8 by 8 fuchsia tile. No alternating colour is set, so without the picture
// the sampled cell would keep the plain background.
TEST(GridPictures, ABackgroundPictureShowsUnderTheDataCells) {
    TPictureForm F;
    auto Back = NewCanvasBitmap(8, 8, clFuchsia);
    TPicture P;
    P.SetGraphic(Back.get());
    F.Grid->PaintOptions()->SetBackgroundBitmap(&P);
    F.Grid->PaintOptions()->SetBackgroundOptions(TdaBackgroundOptions{coFillDataCells});
    auto B = F.Grab("grid-background");
    // Data row 2 is neither the current row nor an alternating one, so only the background picture
    // can tint it.
    const TRect R = F.Cell(0, 2);
    EXPECT_EQ(ColorText(B->Canvas()->Pixels(R.Right - 4, R.Top + 3)), ColorText(ColorToRGB(clFuchsia)));
}

// Drawn tells whether any ink is expected. FillsCellWidth tells whether the black band reaches the
// cell's right edge.
TEST(GridPictures, BitmapCellsDrawTheBlobInEachFit) {
    struct Case {
        const char16_t* Fit;
        bool Drawn;
        bool FillsCellWidth;
    };
    // The last case names a fit outside the other four, and the grid is expected to draw nothing
    // for it.
    const Case Cases[] = {{u"Original Size", true, false},
                          {u"Stretch To Fit", true, true},
                          {u"Fit Height", true, false},
                          {u"Fit Width", true, true},
                          {u"Sideways", false, false}};
    for (const Case& C : Cases) {
        TPictureForm F;
        // The control type string reads field;kind;fit;copy mode. The grid is redrawn and its
        // layout rebuilt so the new cell kind takes effect before the grab.
        F.Grid->ControlType()->Add(u"PIC;Bitmap;" + String(C.Fit) + u";Source Copy");
        F.Grid->RedrawGrid();
        F.Grid->LayoutChanged();
        auto B = F.Grab(("grid-bitmap-" + U8(C.Fit)).c_str());
        // row 2 holds the blue picture with its black top band
        const TRect R = F.Cell(1, 2);
        // The box is inset by 2 pixels on each side to keep grid lines out. An empty ink box means
        // only background lies inside.
        const TRect Ink = InkBox(B->Canvas(), TRect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2));
        if (!C.Drawn) {
            EXPECT_TRUE(Ink.IsEmpty()) << U8(C.Fit);
            continue;
        }
        // a 40-pixel square cut to the cell's width shows only its black top quarter
        const TColor Bottom = C.Fit == String(u"Fit Width") ? clBlack : clBlue;
        EXPECT_EQ(ColorText(B->Canvas()->Pixels(R.Left + 3, R.Bottom - 3)), ColorText(ColorToRGB(Bottom)))
            << U8(C.Fit);
        EXPECT_EQ(ColorText(B->Canvas()->Pixels(R.Left + 3, R.Top + 3)), ColorText(ColorToRGB(clBlack)))
            << U8(C.Fit);
        // Original Size and Fit Height keep the picture narrower than the cell, so the top right
        // corner shows no band.
        const bool Wide = B->Canvas()->Pixels(R.Right - 3, R.Top + 3) == TColor(ColorToRGB(clBlack));
        EXPECT_EQ(Wide, C.FillsCellWidth) << U8(C.Fit);
    }
}

// The dataset is a plain memory table with none of the lookup protocol. The calculated SHOWN field
// takes its bytes from PIC in OnCalcFields.
TEST(GridPictures, ACalculatedPictureOfADatasetWithoutLookupTablesIsItsOwnValue) {
    TForm Form(nullptr);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"PIC", ftBlob);
    // The calculated field is attached before Open so it is among the dataset's fields once the
    // dataset opens.
    auto* Calc = new TBlobField(&Form);
    Calc->SetFieldName(u"SHOWN");
    Calc->SetFieldKind(fkCalculated);
    Calc->SetDataSet(DS);
    DS->OnCalcFields = [&](TObject*) { Calc->SetValue(DS->FieldByName(u"PIC")->Value()); };
    DS->Open();
    DS->Append();
    auto Pic = NewCanvasBitmap(24, 24, clBlue);
    TMemoryStream S;
    Pic->SaveToStream(&S);
    auto Blob = DS->CreateBlobStream(DS->FieldByName(u"PIC"), bmWrite);
    Blob->WriteBuffer(S.Memory(), S.Size());
    Blob.reset();
    DS->Post();
    // Hiding PIC makes SHOWN the first visible data column, which is the cell that
    // CellRect(IndicatorOffset, TitleOffset) picks out.
    DS->FieldByName(u"PIC")->SetVisible(false);
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Grid->ControlType()->Add(u"SHOWN;Bitmap;Stretch To Fit;Source Copy");
    Form.SetBounds(0, 0, 320, 200);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 300, 180);
    Grid->SetDataSource(Source);
    Form.Show();
    ProcessMessages();
    auto B = GrabControl(Grid);
    const TRect R = Grid->CellRect(Grid->IndicatorOffset(), Grid->TitleOffset());
    // Stretch To Fit scales the plain blue 24 by 24 bitmap over the whole cell, so its centre is
    // blue.
    EXPECT_EQ(ColorText(B->Canvas()->Pixels((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2)),
              ColorText(ColorToRGB(clBlue)));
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
    EXPECT_TRUE(
        InkBox(B->Canvas(), TRect(None.Left + 2, None.Top + 2, None.Right - 2, None.Bottom - 2)).IsEmpty())
        << "a null value shows only the background";
}

// A large integer field picks its image as an integer field does; a value beyond the list, however
// large, shows none and paints without an error.
TEST(GridPictures, ALargeIntegerFieldPicksItsImageToo) {
    // The catcher collects exceptions raised while painting. The message streamed after
    // EXPECT_TRUE is evaluated only on failure, so front() is called only when Messages is not
    // empty.
    TExceptionCatcher Catcher;
    TPictureForm F(true);
    F.Grid->ControlType()->Add(u"BIG;ImageIndex;Shrink To Fit");
    F.Grid->RedrawGrid();
    F.Grid->LayoutChanged();
    auto B = F.Grab("grid-large-image");
    EXPECT_TRUE(Catcher.Messages.empty()) << U8(Catcher.Messages.front());
    // This is data column 3 (BIG) of the second record, whose value 2 names the blue image. The
    // first record's 5000000000 must paint nothing and raise nothing.
    const TRect R = F.Cell(3, 1);
    EXPECT_EQ(ColorText(B->Canvas()->Pixels((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2)),
              ColorText(ColorToRGB(clBlue)));
}

// A large integer picks its image as a plain one does; a value beyond the list shows none.
TEST(GridPictures, ALargeIntegerBeyondTheListShowsNoImage) {
    TForm Form(nullptr);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"IMG", ftLargeint);
    DS->Open();
    // The value 1 names the lime image. 5000000000 lies far beyond the two images in the list.
    for (Int64 V : {Int64(1), Int64(5000000000)}) {
        DS->Append();
        DS->FieldByName(u"IMG")->SetValue(Variant(V));
        DS->Post();
    }
    DS->First();
    TImageList Images(&Form);
    Images.SetSize(16, 16);
    for (TColor C : {clRed, clLime}) {
        auto B = NewCanvasBitmap(16, 16, C);
        Images.Add(B.get(), nullptr);
    }
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Form.SetBounds(0, 0, 420, 260);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 400, 240);
    Grid->SetImageList(&Images);
    Grid->ControlType()->Add(u"IMG;ImageIndex;Shrink To Fit");
    Source->SetDataSet(DS);
    Grid->SetDataSource(Source);
    Form.Show();
    // The error list is set up just before the forced repaint, whose reports it then checks.
    TReportedErrors Errors;
    Grid->Invalidate();
    ProcessMessages();
    auto B = GrabControl(Grid);
    EXPECT_TRUE(Errors.Messages.empty());
    // Fixed coordinates stand in for the offsets here: column 1 is IMG and rows 1 and 2 are the
    // two records.
    const TRect One = Grid->CellRect(1, 1), Far = Grid->CellRect(1, 2);
    EXPECT_EQ(ColorText(B->Canvas()->Pixels((One.Left + One.Right) / 2, (One.Top + One.Bottom) / 2)),
              ColorText(ColorToRGB(clLime)));
    EXPECT_TRUE(
        InkBox(B->Canvas(), TRect(Far.Left + 2, Far.Top + 2, Far.Right - 2, Far.Bottom - 2)).IsEmpty());
}

// Every floating-point field picks its image by its rounded value, currency and BCD fields too.
TEST(GridPictures, EveryFloatingPointFieldPicksItsImage) {
    // Each type gets its own form, dataset and grid. SCOPED_TRACE labels any failure with the
    // type's number.
    for (const TFieldType Type : {ftFloat, ftCurrency, ftBCD}) {
        SCOPED_TRACE(int(Type));
        TForm Form(nullptr);
        auto* DS = new TMemDataSet(&Form);
        DS->FieldDefs().Add(u"IMG", Type);
        DS->Open();
        DS->Append();
        // The value 1 should pick image 1, which is lime, whatever the field's type.
        DS->FieldByName(u"IMG")->SetAsFloat(1);
        DS->Post();
        TImageList Images(&Form);
        Images.SetSize(16, 16);
        for (TColor C : {clRed, clLime}) {
            auto B = NewCanvasBitmap(16, 16, C);
            Images.Add(B.get(), nullptr);
        }
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        auto* Grid = new TdaDBGrid(&Form);
        Form.SetBounds(0, 0, 420, 260);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 400, 240);
        Grid->SetImageList(&Images);
        Grid->ControlType()->Add(u"IMG;ImageIndex;Shrink To Fit");
        Grid->SetDataSource(Source);
        Form.Show();
        ProcessMessages();
        auto B = GrabControl(Grid);
        const TRect One = Grid->CellRect(1, 1);
        EXPECT_EQ(ColorText(B->Canvas()->Pixels((One.Left + One.Right) / 2, (One.Top + One.Bottom) / 2)),
                  ColorText(ColorToRGB(clLime)));
    }
}

// ---- Pictures of another table: lookup and calculated fields ----------------------------------

namespace {

// A table of the library's own kind as the grid meets it by name: lookup definitions for its
// calculated fields, the lookup tables that serve them, and a key search.
template <class Base> class TLibraryTableOf : public Base {
public:
    using Base::Base;
    // LookupFields holds lines of the form calc field;database;table;result field;N, and
    // LookupLinks holds lines of the form key field;lookup key, as Wire fills them. Both are
    // published by name in PublishProtocol.
    std::unique_ptr<TStringList> LookupFields = std::make_unique<TStringList>();
    std::unique_ptr<TStringList> LookupLinks = std::make_unique<TStringList>();
    TList Tables;
    String CalcLookupLinks;

    // Only CalcLookupLinks is answered. Any other name leaves Value as the caller passed it.
    void GetVariable(const String& Name, Variant& Value) {
        if (Name == u"CalcLookupLinks") Value = CalcLookupLinks;
    }
    // Only LookupTables is answered, with the list of serving tables; any other name gets nullptr.
    TObject* GetVariableObject(const String& Name, const Variant&) {
        return Name == u"LookupTables" ? &Tables : nullptr;
    }
    // daFindKey locates the record whose ID equals the first key read as an integer, and Value
    // becomes Locate's result. A key that does not parse becomes -1, which matches no picture ID
    // in these tests.
    void GetVariableWithParams2(const String& Name, const TVariantArray& Keys, Variant& Value,
                                const TVariantArray&) {
        if (Name == u"daFindKey" && !Keys.empty())
            Value = this->Locate(u"ID", Variant(StrToIntDef(Keys[0].AsString(), -1)), {});
    }

protected:
    // PublishProtocol is a template over the derived class, so each TdaTable registers the same
    // two properties and three methods. The property getters hand out the raw lists the
    // unique_ptrs keep.
    template <class T> static void PublishProtocol(TPublisher<T>& P) {
        P.Property(u"LookupFields",
                   [](T* Table) { return static_cast<TStringList*>(Table->LookupFields.get()); });
        P.Property(u"LookupLinks",
                   [](T* Table) { return static_cast<TStringList*>(Table->LookupLinks.get()); });
        P.Method(u"GetVariable", &T::GetVariable);
        P.Method(u"GetVariableObject", &T::GetVariableObject);
        P.Method(u"GetVariableWithParams2", &T::GetVariableWithParams2);
    }
};

namespace mem {
// The two TdaTable classes carry the same protocol over different datasets. The namespaces keep
// their identical names apart in C++.
class TdaTable : public TLibraryTableOf<TMemDataSet> {
    DECLARE_CLASS(TdaTable, TLibraryTableOf<TMemDataSet>)
public:
    using TLibraryTableOf<TMemDataSet>::TLibraryTableOf;

private:
    static void Published(TPublisher<TdaTable>& P) { PublishProtocol(P); }
};
} // namespace mem

namespace lite {
class TdaTable : public TLibraryTableOf<TSQLiteDataSet> {
    DECLARE_CLASS(TdaTable, TLibraryTableOf<TSQLiteDataSet>)
public:
    using TLibraryTableOf<TSQLiteDataSet>::TLibraryTableOf;

private:
    static void Published(TPublisher<TdaTable>& P) { PublishProtocol(P); }
};
} // namespace lite

// The suite runs once per dataset kind given to INSTANTIATE_TEST_SUITE_P.
class GridLookupPictures : public ::testing::TestWithParam<TDataSetKind> {};

// Pictures (ID 1 red, 2 lime, 3 blue) and orders that name one by PICID; each order shows its
// picture through a lookup field LPIC and through a calculated field CPIC served by the library's
// lookup table.
struct TLookupPictureForm {
    // Temp is declared first, so it is destroyed last and its SQLite file outlives the tables that
    // the form owns.
    TTempFolder Temp;
    TForm Form{nullptr};
    // Pictures and Orders are set in the constructor and owned by Form.
    TDataSet* Pictures;
    TDataSet* Orders;
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    // A table of the kind; in SQLite, created in the test's own file first.
    template <class T> T* Table(const char* Name, const char* Create) {
        // With if constexpr, the SQLite branch is compiled only for SQLite table types. Memory
        // tables ignore Name and Create.
        auto* Table = new T(&Form);
        if constexpr (std::is_base_of_v<TSQLiteDataSet, T>) {
            const std::string File = StringToUtf8(Temp / "tables.sqlite");
            // Both tables are created in the same tables.sqlite file through the sqlite3 program.
            // EXPECT records a failure but lets setup go on.
            EXPECT_TRUE(RunProgram({"sqlite3", File, Create}).Succeeded);
            Table->SetDatabaseName(Utf8ToString(File));
            Table->SetTableName(Utf8ToString(Name));
        }
        return Table;
    }

    explicit TLookupPictureForm(TDataSetKind Kind) {
        auto Make = [&](const char* Name, const char* Create) -> TDataSet* {
            if (Kind == dkSQLite) return Table<lite::TdaTable>(Name, Create);
            return Table<mem::TdaTable>(Name, Create);
        };
        Pictures = Make("pics", "CREATE TABLE pics (ID INTEGER, PIC BLOB);");
        Orders = Make("orders", "CREATE TABLE orders (ID INTEGER, NAME VARCHAR(10), PICID INTEGER);");
        // Memory tables get their columns here, while SQLite tables take them from the CREATE
        // statements.
        if (Kind == dkMemory) {
            Pictures->FieldDefs().Add(u"ID", ftInteger);
            Pictures->FieldDefs().Add(u"PIC", ftBlob);
            Orders->FieldDefs().Add(u"ID", ftInteger);
            Orders->FieldDefs().Add(u"NAME", ftString, 10);
            Orders->FieldDefs().Add(u"PICID", ftInteger);
        }
        Pictures->Open();
        const TColor Colors[] = {clRed, clLime, clBlue};
        for (int I = 0; I < 3; ++I) {
            Pictures->Append();
            Pictures->FieldByName(u"ID")->SetAsInteger(I + 1);
            auto Pic = NewCanvasBitmap(24, 24, Colors[I]);
            TMemoryStream S;
            Pic->SaveToStream(&S);
            auto Blob = Pictures->CreateBlobStream(Pictures->FieldByName(u"PIC"), bmWrite);
            Blob->WriteBuffer(S.Memory(), S.Size());
            Blob.reset();
            Pictures->Post();
        }
        Pictures->First();
        // The fields after the stored ones: made before the table opens.
        auto* Lookup = new TBlobField(&Form);
        Lookup->SetFieldName(u"LPIC");
        Lookup->SetFieldKind(fkLookup);
        Lookup->SetLookupDataSet(Pictures);
        Lookup->KeyFields = u"PICID";
        Lookup->LookupKeyFields = u"ID";
        Lookup->LookupResultField = u"PIC";
        Lookup->SetDataSet(Orders);
        // CPIC stores nothing itself. Its picture is meant to come through the lookup definitions
        // that SetUpLookup gives the orders table.
        auto* Calc = new TStringField(&Form);
        Calc->SetFieldName(u"CPIC");
        Calc->SetSize(1);
        Calc->SetFieldKind(fkCalculated);
        Calc->SetDataSet(Orders);
        String Database, Name;
        daGetDatabaseName(Pictures, Database);
        daGetTableName(Pictures, Name);
        // The lookup is wired after both extra fields exist and before Orders opens.
        SetUpLookup(Kind, Database, Name);
        Orders->Open();
        // Keys 3, 1, 2 and 99 should show blue, red, lime and nothing, which is the order of Want
        // in the test.
        const int Keys[] = {3, 1, 2, 99};
        for (int I = 0; I < 4; ++I) {
            Orders->Append();
            Orders->FieldByName(u"ID")->SetAsInteger(I + 1);
            Orders->FieldByName(u"NAME")->SetAsString(u"order" + IntToStr(I + 1));
            Orders->FieldByName(u"PICID")->SetAsInteger(Keys[I]);
            Orders->Post();
        }
        Orders->First();
        // Hiding ID and PICID leaves NAME, LPIC and CPIC as the visible columns.
        Orders->FieldByName(u"ID")->SetVisible(false);
        Orders->FieldByName(u"PICID")->SetVisible(false);
        Grid->ControlType()->Add(u"LPIC;Bitmap;Stretch To Fit;Source Copy");
        Grid->ControlType()->Add(u"CPIC;Bitmap;Stretch To Fit;Source Copy");
        Form.SetBounds(0, 0, 420, 260);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 400, 240);
        Source->SetDataSet(Orders);
        Grid->SetDataSource(Source);
        Form.Show();
        ProcessMessages();
    }
    void SetUpLookup(TDataSetKind Kind, const String& Database, const String& Name) {
        // Wire is a generic lambda so both namespaces' tables share it. It gives Orders the
        // definition and link, lists Pictures as its lookup table, and gives Pictures the same
        // link.
        auto Wire = [&](auto* Master, auto* Served) {
            Master->LookupFields->Add(u"CPIC;" + Database + u";" + Name + u";PIC;N");
            Master->LookupLinks->Add(u"PICID;ID");
            Master->Tables.Add(Served);
            Served->CalcLookupLinks = u"PICID;ID";
        };
        // These static_casts match the types Make created for the same Kind.
        if (Kind == dkSQLite)
            Wire(static_cast<lite::TdaTable*>(Orders), static_cast<lite::TdaTable*>(Pictures));
        else
            Wire(static_cast<mem::TdaTable*>(Orders), static_cast<mem::TdaTable*>(Pictures));
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, GridLookupPictures, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(GridLookupPictures, LookupAndCalculatedFieldsShowThePictureOfTheRecordTheyName) {
    TLookupPictureForm F(GetParam());
    F.Grid->Invalidate();
    ProcessMessages();
    auto B = GrabControl(F.Grid);
    Keep(*B, ("grid-lookup-pictures-" + KindName(GetParam())).c_str());
    const TColor Want[] = {clBlue, clRed, clLime};
    for (const char16_t* Field : {u"LPIC", u"CPIC"}) {
        int Col = -1;
        // Every column is scanned and the last match wins. Col stays -1 when no column shows the
        // field, and the ASSERT then stops the test.
        for (int C = F.Grid->IndicatorOffset(); C < F.Grid->ColCount(); ++C)
            if (F.Grid->Fields(C - F.Grid->IndicatorOffset())->FieldName() == Field) Col = C;
        ASSERT_GE(Col, 0) << U8(Field);
        for (int Row = 0; Row < 4; ++Row) {
            const TRect R = F.Grid->CellRect(Col, Row + F.Grid->TitleOffset());
            // The cell's centre is sampled, which Stretch To Fit fills with the whole picture.
            const TColor At = B->Canvas()->Pixels((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
            // Rows 0 to 2 expect their named colour. Row 3, key 99, must show none of the three.
            if (Row < 3) {
                EXPECT_EQ(ColorText(At), ColorText(ColorToRGB(Want[Row]))) << U8(Field) << " row " << Row;
            } else {
                for (TColor C : Want)
                    EXPECT_NE(ColorText(At), ColorText(ColorToRGB(C)))
                        << U8(Field) << ": no picture has key 99";
            }
        }
    }
}
