#pragma once
// A dataset over one table of an SQLite database file. The records are the table's rows, in
// rowid order; posts and deletes go straight to the file. Column types name the field kinds
// (INTEGER, BIGINT, VARCHAR(n), TEXT, REAL, NUMERIC, BOOLEAN, DATE, TIME, DATETIME, BLOB);
// dates are stored as day numbers. A file that is not a database, or a missing table, fails
// the open with EDatabaseError and leaves the file untouched.
//
// With SQL text the dataset is a query instead: the statement's rows (read again by Refresh),
// its ":name" parameters taken from Params, its columns typed by their declared types; a
// query's records cannot be changed. A query's bookmark names its row by the row's identity (the
// primary key or a unique key of the table its columns come from, when it selects all of that
// key; otherwise all of the row's values): after a refresh it finds that row again, wherever it
// now is, or nothing when the row is gone. Its SQL text is changed while it is closed and takes
// effect when it opens again.
//
// On every connection LIKE compares letters exactly and UPPER maps every alphabet, so that SQL
// text selects the records that the same text as a Filter selects.
//
// Reading goes forward through one open statement, so a scan costs one read of the file's
// lock and header, not one per record; other records (going back, jumps) are looked up by
// rowid. That statement holds a read lock, so it is let go whenever the program goes idle,
// before any dataset of this thread writes, and when the records are read again (Refresh).

#include "platform/data/DB.h"
#include "platform/data/QueryCells.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class TSQLiteDataSet : public TDataSet {
    DECLARE_CLASS(TSQLiteDataSet, TDataSet)
public:
    explicit TSQLiteDataSet(TComponent* AOwner);
    ~TSQLiteDataSet() override;
    const String& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const String& Value);
    const String& TableName() const { return FTableName; }
    void SetTableName(const String& Value);
    const String& SQL() const { return FSQL; }
    void SetSQL(const String& Value);
    TParams* Params() { return &FParams; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    std::vector<Int64> InternalIds() override;
    bool InternalScan(std::vector<Variant>& Values, const std::function<void(Int64 Id)>& Each) override;
    void InternalRead(Int64 Id, std::vector<Variant>& Values) override;
    size_t InternalReadColumn(const std::vector<Int64>& Ids, size_t From, size_t Column, Variant& Value,
                              const std::function<bool(size_t Index)>& Each) override;
    Int64 InternalInsert(const std::vector<Variant>& Values, Int64 BeforeId) override;
    void InternalUpdate(Int64 Id, const std::vector<Variant>& Values) override;
    void InternalRemove(Int64 Id) override;
    bool InternalExists(Int64 Id) override;
    // A table's indexes as the file holds them now, after those given by hand; a query, or a
    // closed table, keeps its list.
    void UpdateIndexDefs() override;

private:
    sqlite3_stmt* Prepare(const String& Sql);
    void Bind(sqlite3_stmt* S, int Index, const Variant& V, TFieldType Type);
    void Step(sqlite3_stmt* S);
    [[noreturn]] void Fail(const String& What);
    void ReadColumns(sqlite3_stmt* S, int First, std::vector<Variant>& Values);
    // Stands the forward statement on Id; false when the table has no such row.
    bool SeekCursor(Int64 Id);
    void ReleaseCursor();
    // Lets go of the read locks every dataset of this thread holds.
    static void ReleaseReaders();
    static void Published(TPublisher<TSQLiteDataSet>& P);
    void RunQuery();
    // The result columns that name a row (see above); empty when the whole row names it.
    std::vector<int> IdentityColumns(sqlite3_stmt* S);
    // Gives each row of FRows the id its identity had before, or a new one.
    void NumberRows(const std::vector<int>& Identity, const std::string& Table);
    // Ids made from a single integer identity column; false when its values do not allow it.
    bool NumberByInteger(int Column, const std::string& Space);
    // Ids made from a hash of the identity (or of the whole row and its turn among equal rows);
    // false when an identity repeats.
    bool NumberByHash(const std::vector<int>& Identity, const std::string& Table);
    // Whether two ids of FRowIds are equal.
    bool AnyIdRepeats() const;
    // The id NumberByHash gave row R (when FHashedIds).
    Int64 HashedIdOf(size_t R) const;
    // Puts the id of every row in FIdSlots.
    void IndexIds() const;
    // FRowIds of N ids, their pages ready for writing.
    void SizeRowIds(size_t N);
    // The row of a query's rows with the id, or RowCount().
    size_t RowOfId(Int64 Id) const;
    size_t RowCount() const { return FColumns ? FCells.Count() / FColumns : 0; }
    // The cell of a query's row R and column C in FCells.
    size_t CellOf(size_t R, size_t C) const { return R * FColumns + C; }
    void PrepareConnection();
    String FDatabaseName, FTableName, FSQL;
    std::vector<String> FStoreIndexes; // the index definitions read from the file last time
    TParams FParams;
    // A query's rows, one after another, each of FColumns cells.
    TQueryCells FCells;
    size_t FColumns = 0;
    std::vector<Int64> FRowIds; // the id of each of the rows
    // The rows by ascending id; empty when FRowIds ascend themselves or FIdSlots finds them.
    // Once the ids went to the view, FRowIds is kept only while it ascends.
    std::vector<std::pair<Int64, size_t>> FRowsById;
    // The rows by id, open addressing on the id's low bits, on large pages.
    struct TIdSlot {
        Int64 Id;
        std::uint64_t Row; // the row + 1; 0 when the slot is free
    };
    struct TIdSlotsFree {
        void operator()(TIdSlot* Slots) const;
    };
    mutable std::unique_ptr<TIdSlot[], TIdSlotsFree> FIdSlots;
    mutable size_t FIdMask = 0; // the slots' count - 1
    // Ids made from hashes, none repeated: each row's id is its hash, made again when asked for,
    // and FIdSlots is filled only when a row is asked for out of turn.
    bool FHashedIds = false;
    std::vector<int> FHashColumns; // the identity's columns; empty for the whole row
    std::uint64_t FHashSeed = 0;
    mutable size_t FLastRow = 0; // the row RowOfId found last
    // Integer identities: id = value + FIdOffset while the identity stays the column FIdSpace and
    // no value falls below FIdFloor (the ids handed out before this identity began).
    std::string FIdSpace;
    Int64 FIdOffset = 0, FIdFloor = 0;
    Int64 FNextRowId = 1;
    bool FQueryReadOnly = false, FFreshRows = false;
    sqlite3* FDb = nullptr;
    sqlite3_stmt *FRead = nullptr, *FExists = nullptr;
    sqlite3_stmt* FCursor = nullptr; // rowid and row, forward from a rowid
    bool FCursorOn = false;          // FCursor stands on the row FCursorRow
    Int64 FCursorRow = 0;
    Int64 FLastRead = 0; // the rowid read last, to tell a scan from a jump
};
