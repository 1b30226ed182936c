// The exact texts of the HTML, XML spreadsheet and SYLK exports where the grid's layout shapes
// them: group headers, widths, row counts, truth values and the colour events.
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridExport.h"

#include "dataaware/grids/GridTestSupport.h"
#include "platform/base/Encoding.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Four integer columns A to D with their group names (the fifth part of a Selected line).
struct TLayoutForm {
    TTempFolder Temp;
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    explicit TLayoutForm(const String& Groups = u"    ", int Records = 2) {
        for (const char16_t* N : {u"A", u"B", u"C", u"D"})
            DS->FieldDefs().Add(N, ftInteger);
        DS->FieldDefs().Add(u"OK", ftBoolean);
        DS->Open();
        for (int I = 1; I <= Records; ++I) {
            DS->Append();
            for (const char16_t* N : {u"A", u"B", u"C", u"D"})
                DS->FieldByName(N)->SetAsInteger(I);
            DS->FieldByName(u"OK")->SetAsBoolean(I % 2 == 1);
            DS->Post();
        }
        DS->First();
        Form.SetBounds(0, 0, 600, 300);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 580, 260);
        Source->SetDataSet(DS);
        Grid->SetUseTFields(false);
        String Lines;
        for (int I = 0; I < 4; ++I) {
            const String N(1, Char(u'A' + I));
            Lines += N + u"\t4\t" + N + u"\tF" +
                     (Groups[size_t(I)] == u' ' ? String() : u"\t" + Groups.substr(size_t(I), 1)) + u"\n";
        }
        Grid->Selected()->SetText(Lines + u"OK\t5\tOK\tF\n");
        Grid->SetDataSource(Source);
        Form.Show();
        ProcessMessages();
    }
    void Refuse(std::initializer_list<const char16_t*> Names) {
        std::vector<String> Refused(Names.begin(), Names.end());
        Grid->OnExportField = [Refused](TdaDBGrid*, TField* F, bool& Accept) {
            Accept = std::find(Refused.begin(), Refused.end(), F->FieldName()) == Refused.end();
        };
    }
    String Export(TdaGridExportType Type, TdaExportSaveOptions Options = {esoShowHeader}) {
        TdaExportOptions* E = Grid->ExportOptions();
        E->SetExportType(Type);
        E->SetEncoding(daetUTF8);
        E->SetOptions(Options);
        E->SetFileName(Temp / "out");
        E->Save();
        const std::string Bytes = ReadBytes(Temp.Sys("out"));
        return TEncoding::UTF8()->GetString(reinterpret_cast<const Byte*>(Bytes.data()), Bytes.size());
    }
};

int Count(const String& Text, const String& Part) {
    int N = 0;
    for (size_t P = Text.find(Part); P != String::npos; P = Text.find(Part, P + 1))
        ++N;
    return N;
}

} // namespace

// A group header spans the exported columns of the grid's run of that group name; a refused
// column of no group between two runs of one name leaves two headers, as the grid shows them.
TEST(GridExportLayout, HtmlAndSylkGroupHeadersFollowTheGridsGroups) {
    struct Case {
        const char16_t* Groups;
        std::vector<const char16_t*> Refused;
        int RowSpans, ColSpan1, ColSpan2;
        bool EmptyLine1;
    } Cases[] = {
        {u"    ", {}, 4, 0, 0, true},
        {u"gg  ", {}, 2, 0, 1, false},
        {u"g g ", {u"B"}, 1, 2, 0, false},
        {u"gg  ", {u"A", u"B"}, 2, 0, 0, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(U8(C.Groups) + " refused " + std::to_string(C.Refused.size()));
        TLayoutForm F(C.Groups);
        F.Grid->OnExportField = [&](TdaDBGrid*, TField* Field, bool& Accept) {
            Accept = Field->FieldName() != u"OK";
            for (const char16_t* R : C.Refused)
                if (Field->FieldName() == R) Accept = false;
        };
        const String Html = F.Export(dagetHTML);
        EXPECT_EQ(Count(Html, u"RowSpan=\"2\">"), C.RowSpans) << U8(Html);
        EXPECT_EQ(Count(Html, u"ColSpan=\"1\">"), C.ColSpan1);
        EXPECT_EQ(Count(Html, u"ColSpan=\"2\">"), C.ColSpan2);
        EXPECT_EQ(Count(Html, u"<TR></TR>\r\n"), C.EmptyLine1 ? 1 : 0);
        const String Sylk = F.Export(dagetSYLK);
        EXPECT_EQ(Count(Sylk, u"C;K\"g\"\r\n"), C.ColSpan1 + C.ColSpan2) << U8(Sylk);
    }
}

TEST(GridExportLayout, HtmlWidthsScaleToTheOutputWidth) {
    TLayoutForm F;
    F.Refuse({u"B", u"C", u"D", u"OK"});
    ASSERT_EQ(Screen->PixelsPerInch(), 96);
    const int W = F.Grid->ColWidths(F.Grid->IndicatorOffset());
    ASSERT_GT(W, 20);
    auto Width = [](int N) { return u" WIDTH=\"" + IntToStr(N) + u"\" SCOPE=\"row\">"; };
    F.Grid->ExportOptions()->SetOutputWidthinTwips(0);
    const String Html = F.Export(dagetHTML);
    EXPECT_EQ(Count(Html, Width(W)), 2) << U8(Html);
    // One inch of output for a table of W + 5 pixels: for a 96-pixel column Trunc(96 x 1440 /
    // (101 / 96 x 1440)) = 91.
    F.Grid->ExportOptions()->SetOutputWidthinTwips(1440);
    EXPECT_EQ(Count(F.Export(dagetHTML), Width(int(W * 1440 / ((W + 5) / 96.0 * 1440)))), 2);
}

// Fitted to their text, the columns of an HTML table keep no width, except memos shown in the
// grid, plain and wide alike, which keep the grid's.
TEST(GridExportLayout, HtmlBestFitKeepsTheWidthOfEveryShownMemo) {
    TTempFolder Temp;
    TForm Form(nullptr);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"N", ftInteger);
    DS->FieldDefs().Add(u"PLAIN", ftMemo);
    DS->FieldDefs().Add(u"WIDE", ftWideMemo);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"N")->SetAsInteger(1);
    DS->FieldByName(u"PLAIN")->SetAsString(u"plain text");
    DS->FieldByName(u"WIDE")->SetAsString(u"wide text");
    DS->Post();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Form.SetBounds(0, 0, 600, 300);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 580, 260);
    Grid->SetMemoAttributes(Grid->MemoAttributes() + TdaMemoAttributes{mGridShow});
    Grid->SetDataSource(Source);
    Form.Show();
    ProcessMessages();
    Grid->SetColWidths(2, 100);
    Grid->SetColWidths(3, 140);
    ASSERT_NE(Grid->ColWidths(2), Grid->ColWidths(3));
    TdaExportOptions* E = Grid->ExportOptions();
    E->SetExportType(dagetHTML);
    E->SetEncoding(daetUTF8);
    E->SetOptions(TdaExportSaveOptions{esoBestColFit});
    E->SetFileName(Temp / "memo.html");
    E->Save();
    const std::string Bytes = ReadBytes(Temp.Sys("memo.html"));
    const String Html =
        TEncoding::UTF8()->GetString(reinterpret_cast<const Byte*>(Bytes.data()), Bytes.size());
    for (int Col : {2, 3}) {
        ASSERT_GT(Grid->ColWidths(Col), 20);
        EXPECT_EQ(Count(Html, u" WIDTH=\"" + IntToStr(Grid->ColWidths(Col)) + u"\" SCOPE=\"row\">"), 1)
            << Col << U8(Html);
    }
    EXPECT_EQ(Count(Html, u" WIDTH=\"0*\" SCOPE=\"row\">"), 1) << "the number";
}

// The title colour event is told of the title row's cells and of every record's cells.
TEST(GridExportLayout, XmlCountsItsRowsAndTellsTheTitleEventOfEveryCell) {
    TLayoutForm F(u"    ", 10);
    F.Refuse({u"C", u"D", u"OK"});
    int Calls = 0;
    F.Grid->OnCalcTitleAttributes = [&](TObject*, const String&, TFont*, TBrush*, TAlignment&) { ++Calls; };
    const String Xml = F.Export(dagetXML, {esoShowHeader, esoDynamicColors});
    EXPECT_NE(Xml.find(u"ss:ExpandedColumnCount=\"2\" ss:ExpandedRowCount=\"12\""), String::npos);
    EXPECT_EQ(Calls, 2 * (1 + 10));
    Calls = 0;
    F.Export(dagetXML);
    EXPECT_EQ(Calls, 0) << "only with dynamic colours";
}

// A bare TRUE or FALSE is a truth value to SYLK's readers; quoted, it is that text.
TEST(GridExportLayout, SylkTruthValuesAreBareUnlessValuesAreQuoted) {
    TLayoutForm F;
    F.Refuse({u"A", u"B", u"C", u"D"});
    const String Bare = F.Export(dagetSYLK);
    EXPECT_NE(Bare.find(u";Y2;X1\r\nC;KTRUE\r\n"), String::npos) << U8(Bare);
    EXPECT_NE(Bare.find(u";Y3;X1\r\nC;KFALSE\r\n"), String::npos);
    const String Quoted = F.Export(dagetSYLK, {esoShowHeader, esoDblQuoteFields});
    EXPECT_NE(Quoted.find(u";Y2;X1\r\nC;K\"TRUE\"\r\n"), String::npos) << U8(Quoted);
}

// Integers beyond 32 bits, as an SQLite table's integer columns hold them, export whole in every
// format.
TEST(GridExportLayout, IntegersBeyondThirtyTwoBitsExportInEveryFormat) {
    TTempFolder Temp;
    TForm Form(nullptr);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"BIG", ftLargeint);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"BIG")->SetValue(Variant(Int64(5000000000LL)));
    DS->Post();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Form.SetBounds(0, 0, 600, 300);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 580, 260);
    Grid->SetDataSource(Source);
    Form.Show();
    ProcessMessages();
    for (const TdaGridExportType Type : {dagetTxt, dagetHTML, dagetSYLK, dagetXML}) {
        TdaExportOptions* E = Grid->ExportOptions();
        E->SetExportType(Type);
        E->SetEncoding(daetUTF8);
        E->SetOptions({esoShowHeader});
        E->SetFileName(Temp / "out");
        E->Save();
        const std::string Out = ReadBytes(Temp.Sys("out"));
        EXPECT_NE(Out.find("5000000000"), std::string::npos) << int(Type) << "\n" << Out;
        if (Type == dagetSYLK) {
            EXPECT_NE(Out.find("C;K5000000000\r\n"), std::string::npos) << Out;
        }
    }
}
