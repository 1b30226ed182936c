#pragma once
// One table of parts in a real SQLite file (made by the sqlite3 program) and the same rows in
// memory: non-ASCII, empty and null texts, a quote and a percent sign, numbers, dates.

#include "support/TestSupport.h"

#include "platform/base/Strings.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

enum TDlgDataSetKind { dkMemoryTable, dkSQLiteTable, dkSQLiteQuery };

inline std::string DlgKindName(TDlgDataSetKind K) {
    return K == dkMemoryTable ? "Memory" : K == dkSQLiteTable ? "SQLiteTable" : "SQLiteQuery";
}

// Dates are stored as day numbers: julianday(d) - 2415018.5.
inline const char* PartsSql() {
    return "CREATE TABLE parts (ID INTEGER NOT NULL UNIQUE, NAME VARCHAR(30), QTY INTEGER, PRICE REAL, MADE "
           "DATE);"
           "INSERT INTO parts VALUES (1, 'Ärger Motor', 3, 4.5, julianday('2024-03-01') - 2415018.5);"
           "INSERT INTO parts VALUES (2, 'ärgerlich', 10, 1.25, julianday('2023-12-24') - 2415018.5);"
           "INSERT INTO parts VALUES (3, 'Straße 100%', 0, 3.0, NULL);"
           "INSERT INTO parts VALUES (4, 'bravo', NULL, 2.0, julianday('2024-03-01') - 2415018.5);"
           "INSERT INTO parts VALUES (5, '', 7, NULL, julianday('2022-01-15') - 2415018.5);"
           "INSERT INTO parts VALUES (6, NULL, 2, 5.0, julianday('2024-02-29') - 2415018.5);"
           "INSERT INTO parts VALUES (7, 'O''Brien', 1, 1.5, julianday('2024-03-02') - 2415018.5);"
           "INSERT INTO parts VALUES (8, 'Alpha_beta', 4, 4.5, julianday('2021-06-30') - 2415018.5);";
}

// Rows whose texts and numbers are odd for a filter: SQL's own characters, negative and large
// numbers, dates at the ends of centuries.
inline const char* OddPartsSql() {
    return "INSERT INTO parts VALUES (9, 'a''b; --c', -3, -0.5, julianday('2024-03-03') - 2415018.5);"
           "INSERT INTO parts VALUES (10, 'x%y_z\\w', 100, 1e10, julianday('1999-12-31') - 2415018.5);"
           "INSERT INTO parts VALUES (11, '\"q\" or [b] * ?', 5, 0.1, julianday('2000-02-29') - 2415018.5);"
           "INSERT INTO parts VALUES (12, 'OR', 6, 6.0, julianday('2024-03-02') - 2415018.5);";
}

// The sqlite3 program's answer: the IDs of the rows (one per line of its output).
inline std::vector<int> Sqlite3Ids(const std::string& File, const std::string& Sql) {
    const TChildRun Run = RunProgram({"sqlite3", File, "PRAGMA case_sensitive_like = ON;" + Sql});
    EXPECT_TRUE(Run.Succeeded) << Sql << "\n" << Run.Output;
    std::vector<int> Ids;
    std::istringstream In(Run.Output);
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty()) Ids.push_back(std::stoi(Line));
    return Ids;
}

struct TPartsData {
    std::string File;
    TDataSet* DS = nullptr;

    TPartsData(TDlgDataSetKind Kind, TComponent* Owner, const TTempFolder& Folder, bool OddRows = false)
        : TPartsData(Kind, Owner, Folder, std::string(PartsSql()) + (OddRows ? OddPartsSql() : ""), "parts") {
    }

    // Any table with an ID column, made by Sql.
    TPartsData(TDlgDataSetKind Kind, TComponent* Owner, const TTempFolder& Folder, const std::string& Sql,
               const std::string& Table) {
        File = Folder.Sys(Table + ".sqlite");
        const TChildRun Run = RunProgram({"sqlite3", File, Sql});
        if (!Run.Succeeded) throw std::runtime_error("sqlite3: " + Run.Output);
        auto* Lite = new TSQLiteDataSet(Owner);
        Lite->SetDatabaseName(Utf8ToString(File));
        if (Kind == dkSQLiteQuery)
            Lite->SetSQL(u"SELECT * FROM " + Utf8ToString(Table));
        else
            Lite->SetTableName(Utf8ToString(Table));
        Lite->Open();
        if (Kind != dkMemoryTable) {
            DS = Lite;
            return;
        }
        // The same rows, copied into memory with the same field kinds.
        auto* Mem = new TMemDataSet(Owner);
        for (int I = 0; I < Lite->FieldCount(); ++I) {
            TField* F = Lite->Fields()[I];
            Mem->FieldDefs().Add(F->FieldName(), F->DataType(), F->Size());
        }
        Mem->Open();
        for (Lite->First(); !Lite->Eof(); Lite->Next()) {
            Mem->Append();
            for (int I = 0; I < Lite->FieldCount(); ++I)
                Mem->Fields()[I]->SetValue(Lite->Fields()[I]->Value());
            Mem->Post();
        }
        Mem->First();
        delete Lite;
        DS = Mem;
    }

    std::vector<int> Ids() {
        std::vector<int> R;
        for (DS->First(); !DS->Eof(); DS->Next())
            R.push_back(DS->FieldByName(u"ID")->AsInteger());
        std::sort(R.begin(), R.end());
        return R;
    }
};
