#pragma once
// Data the benchmarks read: a folder of their own under the temporary folder, and an SQLite table
// of numbered items made once per run.

#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include <stdlib.h>

// The system's temporary folder ($TMPDIR, else /tmp).
inline std::string BenchTempDir() {
    const char* Tmp = std::getenv("TMPDIR");
    return Tmp && *Tmp ? Tmp : "/tmp";
}

// A new folder "morvane-<Name>-XXXXXX" in the temporary folder.
inline std::string BenchMakeFolder(const std::string& Name) {
    std::string Pattern = BenchTempDir() + "/morvane-" + Name + "-XXXXXX";
    if (!mkdtemp(Pattern.data())) std::abort();
    return Pattern;
}

// Table (ID INTEGER, NAME VARCHAR(20)[, CITY VARCHAR(16)], PRICE REAL) with rows 1..Rows:
// NAME "name<ID>", CITY "Oslo" for odd IDs and "Bergen" for even ones, PRICE ID * PriceStep.
inline void WriteItemsTable(const std::string& File, const char* Table, int Rows, bool WithCity,
                            double PriceStep) {
    sqlite3* Db;
    sqlite3_open(File.c_str(), &Db);
    const std::string Create = std::string("CREATE TABLE ") + Table + " (ID INTEGER, NAME VARCHAR(20), " +
                               (WithCity ? "CITY VARCHAR(16), " : "") + "PRICE REAL); BEGIN;";
    sqlite3_exec(Db, Create.c_str(), nullptr, nullptr, nullptr);
    const std::string Insert =
        std::string("INSERT INTO ") + Table + (WithCity ? " VALUES (?, ?, ?, ?)" : " VALUES (?, ?, ?)");
    sqlite3_stmt* S;
    sqlite3_prepare_v2(Db, Insert.c_str(), -1, &S, nullptr);
    for (int I = 1; I <= Rows; ++I) {
        const std::string Name = "name" + std::to_string(I);
        int Column = 1;
        sqlite3_bind_int(S, Column++, I);
        sqlite3_bind_text(S, Column++, Name.c_str(), -1, SQLITE_TRANSIENT);
        if (WithCity) sqlite3_bind_text(S, Column++, I % 2 ? "Oslo" : "Bergen", -1, SQLITE_STATIC);
        sqlite3_bind_double(S, Column, I * PriceStep);
        sqlite3_step(S);
        sqlite3_reset(S);
    }
    sqlite3_finalize(S);
    sqlite3_exec(Db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(Db);
}
