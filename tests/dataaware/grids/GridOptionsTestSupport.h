#pragma once
// A shown form with a published grid over a small table, in memory or in an SQLite file: ID,
// NAME, FLAG (a truth value), YN ("Y" or "N"), and optionally a calculated field "selected"
// ahead of them. Row I (from 1) holds ID I, NAME "name<I>", FLAG true and YN "Y" on odd rows.

#include "dataaware/grids/daDBGrid.h"

#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/grids/GridTestSupport.h"
#include "platform/data/SQLiteDataSet.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

inline TDataSet* MakeFlagsDataSet(TComponent* Owner, TDataSetKind Kind, int Count, bool SelectedField) {
    TDataSet* DS;
    if (Kind == dkMemory) {
        auto* M = new TMemDataSet(Owner);
        M->FieldDefs().Add(u"ID", ftInteger);
        M->FieldDefs().Add(u"NAME", ftString, 20);
        M->FieldDefs().Add(u"FLAG", ftBoolean);
        M->FieldDefs().Add(u"YN", ftString, 1);
        DS = M;
    } else {
        static int N = 0;
        const std::string File =
            (std::filesystem::current_path() / ("flags" + std::to_string(++N) + ".sqlite")).string();
        std::string Sql = "CREATE TABLE flags (ID INTEGER, NAME VARCHAR(20), FLAG BOOLEAN, YN VARCHAR(1)); ";
        EXPECT_EQ(std::system(("sqlite3 '" + File + "' \"" + Sql + "\"").c_str()), 0);
        auto* S = new TSQLiteDataSet(Owner);
        S->SetDatabaseName(Utf8ToString(File));
        S->SetTableName(u"flags");
        DS = S;
    }
    if (SelectedField) {
        auto* F = new TStringField(Owner);
        F->SetFieldName(u"selected");
        F->SetSize(1);
        F->SetFieldKind(fkCalculated);
        F->SetDataSet(DS);
    }
    DS->Open();
    for (int I = 1; I <= Count; ++I) {
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(I);
        DS->FieldByName(u"NAME")->SetAsString(u"name" + IntToStr(I));
        DS->FieldByName(u"FLAG")->SetAsBoolean(I % 2 == 1);
        DS->FieldByName(u"YN")->SetAsString(I % 2 ? u"Y" : u"N");
        DS->Post();
    }
    DS->First();
    return DS;
}

// What the SQLite table holds, read by sqlite3 itself; "" for a dataset in memory.
inline std::string SqliteCell(TDataSet* DS, const std::string& Sql) {
    auto* S = dynamic_cast<TSQLiteDataSet*>(DS);
    if (!S) return std::string();
    const TChildRun Run = RunProgram({"sqlite3", StringToUtf8(S->DatabaseName()), Sql});
    EXPECT_TRUE(Run.Succeeded) << Run.Output;
    std::string Out = Run.Output;
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r'))
        Out.pop_back();
    return Out;
}

struct TFlagsForm {
    TForm Form{nullptr};
    TDataSet* DS;
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    TFlagsForm(TDataSetKind Kind, int Count = 4, bool SelectedField = false, int Width = 440)
        : DS(MakeFlagsDataSet(&Form, Kind, Count, SelectedField)) {
        Form.SetBounds(0, 0, Width + 20, 300);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, Width, 200);
        Source->SetDataSet(DS);
        Form.Show();
        Grid->HandleNeeded();
    }
    void Bind() {
        Grid->SetDataSource(Source);
        Grid->SetFocus();
        ProcessMessages();
    }
    // The grid column showing a field.
    int ColOf(const String& Field) const {
        for (int C = Grid->IndicatorOffset(); C < Grid->ColCount(); ++C)
            if (Grid->Fields(C - Grid->IndicatorOffset()) &&
                SameText(Grid->Fields(C - Grid->IndicatorOffset())->FieldName(), Field))
                return C;
        ADD_FAILURE() << "no column for " << StringToUtf8(Field);
        return -1;
    }
    TPoint Center(int Col, int Row) const {
        const TRect R = Grid->CellRect(Col, Row);
        return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    // The record of a grid row (from the first data row 1) made current.
    void GoTo(int Id) {
        DS->Locate(u"ID", Variant(Id), {});
        ProcessMessages();
    }
};

// Visual styles on or off for the length of a test.
struct TVisualStyles {
    explicit TVisualStyles(bool On) : FOld(IsThemeActive()) { SetThemeActive(On); }
    ~TVisualStyles() { SetThemeActive(FOld); }
    TVisualStyles(const TVisualStyles&) = delete;
    TVisualStyles& operator=(const TVisualStyles&) = delete;
    bool FOld;
};
