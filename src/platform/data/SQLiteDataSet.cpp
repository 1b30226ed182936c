#include "platform/data/SQLiteDataSet.h"

#include "platform/base/Format.h"
#include "platform/base/Idle.h"
#include "platform/base/Modules.h"
#include "platform/base/Pages.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/data/DBPrivate.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>
#include <map>
#include <new>

using namespace DBDetail;

namespace {

// The SQLite library is loaded when the first dataset opens a file, not with the program: most
// runs of the programs open none, and every library loaded with a program lengthens its start.
// clang-format off
#define MORVANE_SQLITE_CALLS(X) \
    X(bind_blob) \
    X(bind_double) \
    X(bind_int) \
    X(bind_int64) \
    X(bind_null) \
    X(bind_parameter_count) \
    X(bind_parameter_name) \
    X(bind_text) \
    X(changes) \
    X(close) \
    X(column_count) \
    X(column_database_name) \
    X(column_decltype) \
    X(column_int) \
    X(column_int64) \
    X(column_name) \
    X(column_origin_name) \
    X(column_table_name) \
    X(column_text) \
    X(column_type) \
    X(column_value) \
    X(create_function) \
    X(errmsg) \
    X(exec) \
    X(extended_errcode) \
    X(finalize) \
    X(free) \
    X(last_insert_rowid) \
    X(malloc64) \
    X(open_v2) \
    X(prepare_v2) \
    X(reset) \
    X(result_error_nomem) \
    X(result_null) \
    X(result_text) \
    X(step) \
    X(value_blob) \
    X(value_bytes) \
    X(value_double) \
    X(value_int64) \
    X(value_text) \
    X(value_type)
// clang-format on

struct TSQLiteCalls {
#define MORVANE_DECLARE_CALL(Name) decltype(&::sqlite3_##Name) Name = nullptr;
    MORVANE_SQLITE_CALLS(MORVANE_DECLARE_CALL)
#undef MORVANE_DECLARE_CALL
};

// The library's calls, bound at the first use; a library that cannot be loaded, or that lacks a
// call, fails the operation that needed it (and is tried again by the next one). The scans that
// read every cell take them once, not at each call.
const TSQLiteCalls& SQLite() {
    static const TSQLiteCalls Calls = [] {
        const HMODULE Library = LoadLibrary(u"libsqlite3.so.0");
        if (!Library) DatabaseError(u"The SQLite library cannot be loaded: " + LastLibraryError());
        TSQLiteCalls Bound;
#define MORVANE_BIND_CALL(Name)                                                                              \
    if (!BindProcAddress(Library, "sqlite3_" #Name, Bound.Name))                                             \
        DatabaseError(u"The SQLite library has no sqlite3_" #Name);
        MORVANE_SQLITE_CALLS(MORVANE_BIND_CALL)
#undef MORVANE_BIND_CALL
        return Bound;
    }();
    return Calls;
}

String Quoted(const String& Name) {
    return u"\"" + StringReplace(Name, u"\"", u"\"\"", rfReplaceAll) + u"\"";
}

TFieldType TypeOfColumn(const String& Declared, int& Size) {
    // SQLite reads a declared type's words without regard to A-Z case only.
    String T = AsciiUpperCase(Trim(Declared));
    Size = 0;
    size_t Open = T.find(u'(');
    String Base = Trim(T.substr(0, Open));
    if (Open != String::npos) Size = StrToIntDef(T.substr(Open + 1, T.find(u')') - Open - 1), 0);
    if (Base == u"INTEGER" || Base == u"INT" || Base == u"SMALLINT") return ftInteger;
    if (Base == u"BIGINT") return ftLargeint;
    if (Base == u"VARCHAR" || Base == u"CHAR" || Base == u"NVARCHAR") return ftString;
    if (Base == u"TEXT" || Base == u"MEMO" || Base == u"CLOB") return ftMemo;
    if (Base == u"NTEXT" || Base == u"NCLOB") return ftWideMemo;
    if (Base == u"REAL" || Base == u"FLOAT" || Base == u"DOUBLE") return ftFloat;
    if (Base == u"NUMERIC" || Base == u"DECIMAL") return ftBCD;
    if (Base == u"BOOLEAN") return ftBoolean;
    if (Base == u"DATE") return ftDate;
    if (Base == u"TIME") return ftTime;
    if (Base == u"DATETIME" || Base == u"TIMESTAMP") return ftDateTime;
    if (Base == u"BLOB") return ftBlob;
    if (Base == u"GRAPHIC" || Base == u"IMAGE") return ftGraphic;
    return ftString;
}

// The datasets of this thread whose forward statement holds a read lock now.
thread_local std::vector<TSQLiteDataSet*> Readers;

} // namespace

TSQLiteDataSet::TSQLiteDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TSQLiteDataSet::~TSQLiteDataSet() {
    if (Active()) Close();
    InternalClose();
}

void TSQLiteDataSet::Published(TPublisher<TSQLiteDataSet>& P) {
    P.Property(u"DatabaseName", &TSQLiteDataSet::DatabaseName, &TSQLiteDataSet::SetDatabaseName);
    P.Property(u"TableName", &TSQLiteDataSet::TableName, &TSQLiteDataSet::SetTableName);
    P.Property(u"SQL", &TSQLiteDataSet::SQL, &TSQLiteDataSet::SetSQL);
    P.Property(u"Params", &TSQLiteDataSet::Params);
}

void TSQLiteDataSet::SetSQL(const String& Value) {
    if (Active()) DatabaseError(u"Cannot perform this operation on an open dataset", this);
    FSQL = Value;
}

void TSQLiteDataSet::SetDatabaseName(const String& Value) {
    if (Active()) DatabaseError(u"Cannot perform this operation on an open dataset", this);
    FDatabaseName = Value;
}

void TSQLiteDataSet::SetTableName(const String& Value) {
    if (Active()) DatabaseError(u"Cannot perform this operation on an open dataset", this);
    FTableName = Value;
}

void TSQLiteDataSet::Fail(const String& What) {
    String Msg = FDb ? Utf8ToString(SQLite().errmsg(FDb)) : String(u"out of memory");
    int Code = FDb ? SQLite().extended_errcode(FDb) & 0xFF : SQLITE_NOMEM;
    if (Code == SQLITE_CONSTRAINT) Msg = u"Key violation: " + Msg;
    DatabaseError(Format(u"%s: %s", {What, Msg}), this);
}

sqlite3_stmt* TSQLiteDataSet::Prepare(const String& Sql) {
    sqlite3_stmt* S = nullptr;
    AnsiString U = StringToUtf8(Sql);
    if (SQLite().prepare_v2(FDb, U.c_str(), int(U.size()), &S, nullptr) != SQLITE_OK) Fail(FDatabaseName);
    return S;
}

void TSQLiteDataSet::Step(sqlite3_stmt* S) {
    int Rc = SQLite().step(S);
    SQLite().reset(S);
    if (Rc != SQLITE_DONE && Rc != SQLITE_ROW) Fail(FTableName);
}

void TSQLiteDataSet::InternalOpen() {
    if (FDatabaseName.empty()) DatabaseError(u"No database file given", this);
    if (FTableName.empty() && FSQL.empty()) DatabaseError(u"No table name given", this);
    auto Undo = TScopeExit([&] { InternalClose(); });
    // The file must exist: opening never creates one.
    // One connection per dataset, used by one thread at a time: no lock around every call.
    if (SQLite().open_v2(StringToUtf8(FDatabaseName).c_str(), &FDb,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        Fail(FDatabaseName);
    PrepareConnection();
    if (!FSQL.empty()) {
        RunQuery();
        FFreshRows = true;
        if (!ReadOnly()) {
            SetReadOnly(true);
            FQueryReadOnly = true;
        }
        Undo.Release();
        return;
    }
    sqlite3_stmt* Info = Prepare(u"PRAGMA table_info(" + Quoted(FTableName) + u")");
    FieldDefs().Clear();
    int Rc;
    while ((Rc = SQLite().step(Info)) == SQLITE_ROW) {
        String Name = Utf8ToString(reinterpret_cast<const char*>(SQLite().column_text(Info, 1)));
        const char* Decl = reinterpret_cast<const char*>(SQLite().column_text(Info, 2));
        int Size;
        TFieldType Type = TypeOfColumn(Decl ? Utf8ToString(Decl) : String(), Size);
        FieldDefs().Add(Name, Type, Size, SQLite().column_int(Info, 3) != 0, FTableName + u"." + Name);
    }
    SQLite().finalize(Info);
    if (Rc != SQLITE_DONE) Fail(FDatabaseName);
    if (FieldDefs().Count() == 0) DatabaseError(Format(u"Table '%s' not found", {FTableName}), this);
    FRead = Prepare(u"SELECT * FROM " + Quoted(FTableName) + u" WHERE rowid = ?");
    FCursor = Prepare(u"SELECT rowid, * FROM " + Quoted(FTableName) + u" WHERE rowid >= ? ORDER BY rowid");
    FExists = Prepare(u"SELECT 1 FROM " + Quoted(FTableName) + u" WHERE rowid = ?");
    Undo.Release();
}

namespace {

// UPPER with the same Unicode case rules as the in-memory filter; ASCII text, the usual case,
// takes a quick way.
void UnicodeUpper(sqlite3_context* Ctx, int, sqlite3_value** Args) {
    if (SQLite().value_type(Args[0]) == SQLITE_NULL) return SQLite().result_null(Ctx);
    const unsigned char* Text = SQLite().value_text(Args[0]);
    const int Bytes = SQLite().value_bytes(Args[0]);
    if (!Text) return SQLite().result_null(Ctx);
    // ASCII goes straight into the result's own block, which the library takes over (the block
    // of every row of a filtered scan).
    bool Ascii = true;
    for (int I = 0; I < Bytes && Ascii; ++I)
        Ascii = Text[I] < 0x80;
    if (Ascii) {
        char* Out = static_cast<char*>(SQLite().malloc64(sqlite3_uint64(Bytes) + 1));
        if (!Out) return SQLite().result_error_nomem(Ctx);
        for (int I = 0; I < Bytes; ++I) {
            const char C = char(Text[I]);
            Out[I] = C >= 'a' && C <= 'z' ? char(C - 32) : C;
        }
        Out[Bytes] = 0;
        return SQLite().result_text(Ctx, Out, Bytes, SQLite().free);
    }
    const std::string Out = StringToUtf8(
        AnsiUpperCase(Utf8ToString(std::string_view(reinterpret_cast<const char*>(Text), size_t(Bytes)))));
    SQLite().result_text(Ctx, Out.data(), int(Out.size()), SQLITE_TRANSIENT);
}

} // namespace

void TSQLiteDataSet::PrepareConnection() {
    // Filters and queries select what the in-memory dataset's filter selects: LIKE compares
    // letters exactly (UPPER on both sides ignores case), and UPPER knows every alphabet.
    SQLite().exec(FDb, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    // A table's records are read here and there again, so it keeps many pages; a query reads its
    // rows once, and a page cache filled for that only costs fresh memory.
    if (FSQL.empty()) SQLite().exec(FDb, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    for (const char* Name : {"upper", "UPPER"})
        SQLite().create_function(FDb, Name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, UnicodeUpper,
                                 nullptr, nullptr);
}

void TSQLiteDataSet::RunQuery() {
    const TSQLiteCalls& Sql = SQLite();
    sqlite3_stmt* S = Prepare(FSQL);
    auto Finalize = TScopeExit([&] { Sql.finalize(S); });
    for (int I = 1; I <= Sql.bind_parameter_count(S); ++I) {
        const char* Name = Sql.bind_parameter_name(S, I);
        if (!Name) DatabaseError(u"Parameters must be named (:name)", this);
        const TParam& P = FParams.ParamByName(Utf8ToString(Name + 1));
        Bind(S, I, P.Value, P.DataType == ftUnknown ? ftString : P.DataType);
    }
    const int Columns = Sql.column_count(S);
    if (Columns == 0) DatabaseError(u"The SQL text selects no columns", this);
    std::vector<TFieldType> Types(size_t(Columns), ftString);
    std::vector<int> Sizes(size_t(Columns), 0);
    for (int I = 0; I < Columns; ++I)
        if (const char* Decl = Sql.column_decltype(S, I))
            Types[size_t(I)] = TypeOfColumn(Utf8ToString(Decl), Sizes[size_t(I)]);
    // The definitions stay while the columns do (a rewritten filter's query that finds no rows
    // cannot tell a computed column's type again); another query's columns make them anew.
    bool SameColumns = FieldDefs().Count() == Columns;
    for (int I = 0; SameColumns && I < Columns; ++I)
        // Column names are told apart as SQLite tells them: A-Z folds, nothing else.
        SameColumns = AsciiSameText(FieldDefs()[I].Name, Utf8ToString(Sql.column_name(S, I)));
    TQueryCells Cells;
    int Rc;
    bool First = true;
    while ((Rc = Sql.step(S)) == SQLITE_ROW) {
        if (First && !SameColumns) {
            // Computed columns have no declared type: their first value tells.
            for (int I = 0; I < Columns; ++I)
                if (!Sql.column_decltype(S, I)) {
                    const int T = Sql.column_type(S, I);
                    Types[size_t(I)] = T == SQLITE_INTEGER ? ftLargeint
                                       : T == SQLITE_FLOAT ? ftFloat
                                       : T == SQLITE_BLOB  ? ftBlob
                                                           : ftMemo;
                }
        }
        First = false;
        for (int I = 0; I < Columns; ++I) {
            sqlite3_value* V = Sql.column_value(S, I); // asked once, as ReadCell does
            switch (Sql.value_type(V)) {
            case SQLITE_NULL:
                Cells.AddNull();
                break;
            case SQLITE_INTEGER:
                Cells.AddInteger(Int64(Sql.value_int64(V)));
                break;
            case SQLITE_FLOAT:
                Cells.AddFloat(Sql.value_double(V));
                break;
            case SQLITE_BLOB: {
                const Byte* P = static_cast<const Byte*>(Sql.value_blob(V));
                Cells.AddText(BytesToVariantText(TBytes(P, P + Sql.value_bytes(V))));
                break;
            }
            default: {
                // The text is asked for before its length, which is the length of the form last asked for.
                const auto* Utf8 = reinterpret_cast<const char*>(Sql.value_text(V));
                Cells.AddUtf8(std::string_view(Utf8, size_t(Sql.value_bytes(V))));
            }
            }
        }
    }
    if (Rc != SQLITE_DONE) Fail(FDatabaseName);
    if (!SameColumns) {
        FieldDefs().Clear();
        for (int I = 0; I < Columns; ++I) {
            // The library knows the table and column a result column reads; a computed one has none.
            const char* Table = Sql.column_table_name(S, I);
            const char* Column = Sql.column_origin_name(S, I);
            FieldDefs().Add(Utf8ToString(Sql.column_name(S, I)), Types[size_t(I)], Sizes[size_t(I)], false,
                            Table && Column ? Utf8ToString(Table) + u"." + Utf8ToString(Column) : String());
        }
    }
    FCells = std::move(Cells);
    FColumns = size_t(Columns);
    std::string Table;
    const std::vector<int> Identity = IdentityColumns(S);
    if (!Identity.empty()) {
        const char* Db = Sql.column_database_name(S, Identity[0]);
        const char* Tab = Sql.column_table_name(S, Identity[0]);
        Table = std::string(Db ? Db : "") + '.' + (Tab ? Tab : "");
        if (Identity.size() == 1) {
            const char* Column = Sql.column_origin_name(S, Identity[0]);
            Table += '|';
            Table += Column ? Column : "";
        }
    }
    NumberRows(Identity, Table);
}

namespace {

std::string LowerAscii(const char* Text) {
    std::string R = Text ? Text : "";
    for (char& C : R)
        if (C >= 'A' && C <= 'Z') C = char(C + 32);
    return R;
}

// splitmix64's finaliser: every bit of the input stirs every bit of the output.
uint64_t Mix(uint64_t X) {
    X ^= X >> 30;
    X *= 0xbf58476d1ce4e5b9ULL;
    X ^= X >> 27;
    X *= 0x94d049bb133111ebULL;
    return X ^ (X >> 31);
}

// H and one more cell (its kind first, so that 1 and "1" and 1.0 differ).
uint64_t HashCell(uint64_t H, const TQueryCells& Cells, size_t Cell) {
    uint64_t Bits = 0, Kind = 0;
    switch (Cells.Kind(Cell)) {
    case TQueryCells::qcNull:
        break;
    case TQueryCells::qcText:
        Bits = std::hash<std::u16string_view>{}(Cells.Text(Cell));
        Kind = 1;
        break;
    case TQueryCells::qcFloat:
        Bits = std::bit_cast<uint64_t>(Cells.Float(Cell));
        Kind = 2;
        break;
    case TQueryCells::qcInteger:
        Bits = uint64_t(Cells.Integer(Cell));
        Kind = 3;
    }
    return Mix(Mix(H + 0x9e3779b97f4a7c15ULL * (Kind + 1)) ^ Bits);
}

} // namespace

std::vector<int> TSQLiteDataSet::IdentityColumns(sqlite3_stmt* S) {
    // The result columns of each table, by the table's own column names.
    std::map<std::pair<std::string, std::string>, std::map<std::string, int>> Tables;
    for (int I = SQLite().column_count(S) - 1; I >= 0; --I) {
        const char *Db = SQLite().column_database_name(S, I), *Tab = SQLite().column_table_name(S, I),
                   *Col = SQLite().column_origin_name(S, I);
        if (Db && Tab && Col) Tables[{Db, Tab}][LowerAscii(Col)] = I;
    }
    auto Rows = [&](const std::string& Sql, const std::function<void(sqlite3_stmt*)>& Each) {
        sqlite3_stmt* P = nullptr;
        if (SQLite().prepare_v2(FDb, Sql.c_str(), int(Sql.size()), &P, nullptr) != SQLITE_OK) return;
        while (SQLite().step(P) == SQLITE_ROW)
            Each(P);
        SQLite().finalize(P);
    };
    auto Quote = [](const std::string& Name) { return StringToUtf8(Quoted(Utf8ToString(Name))); };
    for (const auto& [Table, Columns] : Tables) {
        const std::string Schema = Quote(Table.first) + '.';
        std::vector<std::vector<std::string>> Keys;
        if (Columns.count("rowid") || Columns.count("oid") || Columns.count("_rowid_"))
            Keys.push_back({Columns.count("rowid") ? "rowid" : Columns.count("oid") ? "oid" : "_rowid_"});
        std::vector<std::pair<int, std::string>> Primary;
        Rows("PRAGMA " + Schema + "table_info(" + Quote(Table.second) + ")", [&](sqlite3_stmt* P) {
            if (SQLite().column_int(P, 5) > 0)
                Primary.emplace_back(SQLite().column_int(P, 5),
                                     LowerAscii(reinterpret_cast<const char*>(SQLite().column_text(P, 1))));
        });
        std::sort(Primary.begin(), Primary.end());
        if (!Primary.empty()) {
            Keys.emplace_back();
            for (auto& [Seq, Name] : Primary)
                Keys.back().push_back(Name);
        }
        std::vector<std::string> Unique;
        Rows("PRAGMA " + Schema + "index_list(" + Quote(Table.second) + ")", [&](sqlite3_stmt* P) {
            // Unique, and over the whole table (not partial).
            if (SQLite().column_int(P, 2) && !(SQLite().column_count(P) > 4 && SQLite().column_int(P, 4)))
                Unique.push_back(reinterpret_cast<const char*>(SQLite().column_text(P, 1)));
        });
        for (const std::string& Index : Unique) {
            std::vector<std::string> Names;
            bool Plain = true;
            Rows("PRAGMA " + Schema + "index_info(" + Quote(Index) + ")", [&](sqlite3_stmt* P) {
                const char* Name = reinterpret_cast<const char*>(SQLite().column_text(P, 2));
                if (!Name) Plain = false; // an expression
                Names.push_back(LowerAscii(Name));
            });
            if (Plain && !Names.empty()) Keys.push_back(Names);
        }
        for (const auto& Key : Keys) {
            std::vector<int> Result;
            for (const std::string& Name : Key) {
                auto It = Columns.find(Name);
                if (It == Columns.end()) break;
                Result.push_back(It->second);
            }
            if (Result.size() == Key.size()) return Result;
        }
    }
    return {};
}

namespace {

// Sorts by the ids, then by the rows: four passes over sixteen bits of the id each, the rows
// kept in their order among equal ids (they come in ascending row order). A sort by comparison
// of a million pairs costs several times as much.
void SortByIds(std::vector<std::pair<Int64, size_t>>& Pairs) {
    const size_t N = Pairs.size();
    if (N < 4096) {
        std::sort(Pairs.begin(), Pairs.end());
        return;
    }
    std::vector<std::pair<Int64, size_t>> Other(N);
    auto Key = [](Int64 Id, int Shift) {
        // The sign bit turned, so that negative ids come first.
        return size_t(((uint64_t(Id) ^ (uint64_t(1) << 63)) >> Shift) & 0xFFFF);
    };
    std::vector<size_t> Count(65536);
    for (int Shift = 0; Shift < 64; Shift += 16) {
        std::fill(Count.begin(), Count.end(), 0);
        for (const auto& P : Pairs)
            ++Count[Key(P.first, Shift)];
        if (Count[Key(Pairs[0].first, Shift)] == N) continue; // every id has the same digit here
        size_t Sum = 0;
        for (size_t& C : Count)
            Sum += std::exchange(C, Sum);
        for (const auto& P : Pairs)
            Other[Count[Key(P.first, Shift)]++] = P;
        Pairs.swap(Other);
    }
}

} // namespace

void TSQLiteDataSet::NumberRows(const std::vector<int>& Identity, const std::string& Table) {
    // An id is made from the row itself, so a refresh gives a row the id it had without a
    // table of the ids handed out before.
    FRowsById.clear();
    FIdSlots.reset();
    FHashedIds = false;
    FLastRow = 0;
    if (Identity.size() == 1 && NumberByInteger(Identity[0], Table)) return;
    FIdSpace.clear();
    if (!Identity.empty() && NumberByHash(Identity, Table)) return;
    NumberByHash({}, Table);
}

bool TSQLiteDataSet::NumberByInteger(int Column, const std::string& Space) {
    const size_t N = RowCount();
    Int64 Low = std::numeric_limits<Int64>::max(), High = std::numeric_limits<Int64>::min();
    bool Ascending = true;
    for (size_t R = 0; R < N; ++R) {
        if (FCells.Kind(CellOf(R, size_t(Column))) != TQueryCells::qcInteger) return false;
        const Int64 X = FCells.Integer(CellOf(R, size_t(Column)));
        if (X <= High) Ascending = false;
        Low = std::min(Low, X);
        High = std::max(High, X);
    }
    std::vector<std::pair<Int64, size_t>> Order;
    if (!Ascending) {
        Order.reserve(N);
        for (size_t R = 0; R < N; ++R)
            Order.emplace_back(FCells.Integer(CellOf(R, size_t(Column))), R);
        SortByIds(Order);
        for (size_t I = 1; I < N; ++I)
            if (Order[I].first == Order[I - 1].first) return false; // a repeated key names no row
    }
    auto Fits = [&](Int64 Offset, Int64 Floor) {
        Int64 First, Last;
        return N == 0 ||
               (!__builtin_add_overflow(Low, Offset, &First) && First >= Floor &&
                !__builtin_add_overflow(High, Offset, &Last) && Last < std::numeric_limits<Int64>::max());
    };
    if (Space != FIdSpace || !Fits(FIdOffset, FIdFloor)) {
        // A new identity: its ids start above every id handed out before, with room below for
        // rows added later with smaller keys.
        constexpr Int64 Room = Int64(1) << 32;
        const Int64 Floor = FNextRowId;
        Int64 Offset;
        if (__builtin_add_overflow(Floor, Room, &Offset) ||
            __builtin_sub_overflow(Offset, N ? Low : 0, &Offset) || !Fits(Offset, Floor))
            return false;
        FIdSpace = Space;
        FIdOffset = Offset;
        FIdFloor = Floor;
    }
    SizeRowIds(N);
    for (size_t R = 0; R < N; ++R)
        FRowIds[R] = FCells.Integer(CellOf(R, size_t(Column))) + FIdOffset;
    if (N) FNextRowId = std::max(FNextRowId, High + FIdOffset + 1);
    for (auto& P : Order)
        P.first += FIdOffset;
    FRowsById = std::move(Order);
    return true;
}

bool TSQLiteDataSet::NumberByHash(const std::vector<int>& Identity, const std::string& Table) {
    const size_t N = RowCount();
    const bool Whole = Identity.empty();
    FHashSeed = std::hash<std::string_view>{}(Whole ? std::string_view("*") : Table);
    FHashColumns = Identity;
    SizeRowIds(N);
    for (size_t R = 0; R < N; ++R)
        FRowIds[R] = HashedIdOf(R);
    // Rows seldom repeat: then a row's id is its hash, and no list of rows by id is sorted.
    if (!AnyIdRepeats()) {
        FHashedIds = true;
        return true;
    }
    std::vector<std::pair<Int64, size_t>> Order(N);
    for (size_t R = 0; R < N; ++R)
        Order[R] = {FRowIds[R], R};
    SortByIds(Order);
    bool Turned = false;
    for (size_t I = 0, J; I < N; I = J) {
        for (J = I + 1; J < N && Order[J].first == Order[I].first; ++J) {
            if (!Whole) return false;
            // Equal rows are told apart by their turn among them.
            Order[J].first = Int64(Mix(uint64_t(Order[I].first) + (J - I)) >> 1);
            Turned = true;
        }
    }
    while (Turned) {
        std::sort(Order.begin(), Order.end());
        Turned = false;
        for (size_t I = 1; I < N; ++I)
            if (Order[I].first == Order[I - 1].first) {
                Order[I].first = FNextRowId++; // two hashes met: one row takes a number of its own
                Turned = true;
            }
    }
    FRowIds.resize(N);
    for (const auto& [Id, Row] : Order)
        FRowIds[Row] = Id;
    FRowsById = std::move(Order);
    return true;
}

void TSQLiteDataSet::TIdSlotsFree::operator()(TIdSlot* Slots) const {
    FreeLargePageBlock(Slots);
}

void TSQLiteDataSet::SizeRowIds(size_t N) {
    // Fresh memory for a million ids faults page by page when first written, which on a virtual
    // machine costs more than writing them.
    FRowIds.clear();
    FRowIds.reserve(N);
    PrepareForWriting(FRowIds.data(), N * sizeof(Int64));
    FRowIds.resize(N);
}

Int64 TSQLiteDataSet::HashedIdOf(size_t R) const {
    uint64_t H = FHashSeed;
    if (FHashColumns.empty())
        for (size_t C = 0; C < FColumns; ++C)
            H = HashCell(H, FCells, CellOf(R, C));
    else
        for (int C : FHashColumns)
            H = HashCell(H, FCells, CellOf(R, size_t(C)));
    return Int64(H >> 1);
}

bool TSQLiteDataSet::AnyIdRepeats() const {
    // A bit for each id's low bits: an id whose bit is set already may repeat one before it, and
    // only those few are compared with all.
    const size_t N = FRowIds.size();
    const size_t Bits = std::bit_ceil(std::max<size_t>(N * 16, 4096));
    std::vector<uint64_t> Seen(Bits / 64);
    std::vector<Int64> Maybe;
    for (const Int64 Id : FRowIds) {
        const size_t B = size_t(Id) & (Bits - 1);
        const uint64_t Bit = uint64_t(1) << (B % 64);
        if (Seen[B / 64] & Bit)
            Maybe.push_back(Id);
        else
            Seen[B / 64] |= Bit;
    }
    if (Maybe.empty()) return false;
    std::sort(Maybe.begin(), Maybe.end());
    Maybe.erase(std::unique(Maybe.begin(), Maybe.end()), Maybe.end());
    // Now the bits of those ids alone.
    std::fill(Seen.begin(), Seen.end(), 0);
    for (const Int64 Id : Maybe) {
        const size_t B = size_t(Id) & (Bits - 1);
        Seen[B / 64] |= uint64_t(1) << (B % 64);
    }
    std::vector<uint32_t> Times(Maybe.size());
    for (const Int64 Id : FRowIds) {
        const size_t B = size_t(Id) & (Bits - 1);
        if (!(Seen[B / 64] & (uint64_t(1) << (B % 64)))) continue;
        const auto It = std::lower_bound(Maybe.begin(), Maybe.end(), Id);
        if (It != Maybe.end() && *It == Id && ++Times[size_t(It - Maybe.begin())] > 1) return true;
    }
    return false;
}

void TSQLiteDataSet::IndexIds() const {
    const size_t N = RowCount();
    const size_t Count = std::bit_ceil(std::max<size_t>(2 * N, 16));
    FIdSlots.reset(static_cast<TIdSlot*>(AllocateLargePageBlock(Count * sizeof(TIdSlot))));
    if (!FIdSlots) throw std::bad_alloc();
    std::fill_n(FIdSlots.get(), Count, TIdSlot{0, 0});
    FIdMask = Count - 1;
    for (size_t R = 0; R < N; ++R) {
        const Int64 Id = HashedIdOf(R);
        for (size_t S = size_t(Id) & FIdMask;; S = (S + 1) & FIdMask)
            if (FIdSlots[S].Row == 0) {
                FIdSlots[S] = {Id, R + 1};
                break;
            }
    }
}

size_t TSQLiteDataSet::RowOfId(Int64 Id) const {
    if (FHashedIds) {
        const size_t N = RowCount();
        // Reading the records in turn asks for the row after the one found last, or that one again.
        for (const size_t R : {FLastRow + 1, FLastRow})
            if (R < N && HashedIdOf(R) == Id) return FLastRow = R;
        if (!FIdSlots) IndexIds();
        for (size_t S = size_t(Id) & FIdMask;; S = (S + 1) & FIdMask) {
            const TIdSlot& Slot = FIdSlots[S];
            if (Slot.Row == 0) return N;
            if (Slot.Id == Id) return FLastRow = size_t(Slot.Row - 1);
        }
    }
    if (FRowsById.empty()) {
        auto It = std::lower_bound(FRowIds.begin(), FRowIds.end(), Id);
        return It != FRowIds.end() && *It == Id ? size_t(It - FRowIds.begin()) : RowCount();
    }
    auto It = std::lower_bound(FRowsById.begin(), FRowsById.end(), std::pair<Int64, size_t>(Id, 0));
    return It != FRowsById.end() && It->first == Id ? It->second : RowCount();
}

namespace {

// The key list of a CREATE INDEX statement: the text inside the parentheses after ON table.
String KeyListOf(const String& Sql) {
    size_t On = AsciiUpperCase(Sql).find(u" ON ");
    size_t Open = Sql.find(u'(', On == String::npos ? 0 : On);
    if (Open == String::npos) return String();
    int Depth = 0;
    char16_t Quote = 0;
    for (size_t I = Open; I < Sql.size(); ++I) {
        const char16_t C = Sql[I];
        if (Quote) {
            if (C == Quote) Quote = 0;
        } else if (C == u'\'' || C == u'"' || C == u'`') {
            Quote = C;
        } else if (C == u'(') {
            ++Depth;
        } else if (C == u')' && --Depth == 0) {
            return Trim(Sql.substr(Open + 1, I - Open - 1));
        }
    }
    return String();
}

} // namespace

void TSQLiteDataSet::UpdateIndexDefs() {
    if (!FDb || FTableName.empty() || !FSQL.empty()) return;
    struct TListed {
        String Name;
        bool Unique, Primary;
    };
    std::vector<TListed> Listed;
    sqlite3_stmt* List = Prepare(u"PRAGMA index_list(" + Quoted(FTableName) + u")");
    while (SQLite().step(List) == SQLITE_ROW) {
        const char* Origin = reinterpret_cast<const char*>(SQLite().column_text(List, 3));
        Listed.push_back({Utf8ToString(reinterpret_cast<const char*>(SQLite().column_text(List, 1))),
                          SQLite().column_int(List, 2) != 0, Origin && std::string_view(Origin) == "pk"});
    }
    SQLite().finalize(List);
    // The list comes newest first; definitions follow the order the indexes were made in.
    std::reverse(Listed.begin(), Listed.end());
    TIndexDefs Made;
    for (const TListed& L : Listed) {
        TIndexOptions Options = (L.Unique ? ixUnique : 0) | (L.Primary ? ixPrimary : 0);
        String Fields;
        bool Expression = false, First = true;
        sqlite3_stmt* Info = Prepare(u"PRAGMA index_xinfo(" + Quoted(L.Name) + u")");
        while (SQLite().step(Info) == SQLITE_ROW) {
            if (!SQLite().column_int(Info, 5)) continue; // the row's own id, not a key column
            if (First) {
                const char* Collation = reinterpret_cast<const char*>(SQLite().column_text(Info, 4));
                if (SQLite().column_int(Info, 3)) Options |= ixDescending;
                if (Collation && AnsiSameText(Utf8ToString(Collation), u"NOCASE"))
                    Options |= ixCaseInsensitive;
                First = false;
            }
            if (SQLite().column_int(Info, 1) == -2) {
                Expression = true;
            } else if (const char* Column = reinterpret_cast<const char*>(SQLite().column_text(Info, 2))) {
                Fields += (Fields.empty() ? u"" : u";") + Utf8ToString(Column);
            }
        }
        SQLite().finalize(Info);
        String Key;
        if (Expression) {
            sqlite3_stmt* Sql = Prepare(u"SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?");
            const AnsiString Name = StringToUtf8(L.Name);
            SQLite().bind_text(Sql, 1, Name.c_str(), int(Name.size()), SQLITE_TRANSIENT);
            if (SQLite().step(Sql) == SQLITE_ROW && SQLite().column_text(Sql, 0))
                Key = KeyListOf(Utf8ToString(reinterpret_cast<const char*>(SQLite().column_text(Sql, 0))));
            SQLite().finalize(Sql);
            Fields.clear(); // the key is computed, not these columns' values
        }
        Made.Add(L.Name, Fields, Expression ? Options | ixExpression : Options, Key);
    }
    // The definitions given by hand stay, ahead of the file's; those read last time go.
    std::vector<TIndexDef> Kept;
    for (int I = 0; I < IndexDefs().Count(); ++I)
        if (std::none_of(FStoreIndexes.begin(), FStoreIndexes.end(),
                         [&](const String& N) { return AnsiSameText(N, IndexDefs()[I].Name); }))
            Kept.push_back(IndexDefs()[I]);
    IndexDefs().Clear();
    FStoreIndexes.clear();
    for (const TIndexDef& D : Kept)
        IndexDefs().Add(D.Name, D.Fields, D.Options, D.Expression);
    for (int I = 0; I < Made.Count(); ++I)
        if (!IndexDefs().Find(Made[I].Name)) {
            IndexDefs().Add(Made[I].Name, Made[I].Fields, Made[I].Options, Made[I].Expression);
            FStoreIndexes.push_back(Made[I].Name);
        }
}

void TSQLiteDataSet::InternalClose() {
    ReleaseCursor();
    // A dataset that never opened has nothing to release, and asks nothing of the library.
    const auto Finalize = [](sqlite3_stmt*& S) {
        if (S) SQLite().finalize(S);
        S = nullptr;
    };
    Finalize(FCursor);
    FCells.Clear();
    FColumns = 0;
    FRowIds.clear();
    FRowsById = {};
    FIdSlots.reset();
    FHashedIds = false;
    if (FQueryReadOnly) {
        SetReadOnly(false);
        FQueryReadOnly = false;
    }
    Finalize(FRead);
    Finalize(FExists);
    if (FDb) SQLite().close(FDb);
    FDb = nullptr;
}

std::vector<Int64> TSQLiteDataSet::InternalIds() {
    if (!FSQL.empty()) {
        // The rows read at the open serve its first view; a refresh runs the statement again.
        if (!FFreshRows) RunQuery();
        FFreshRows = false;
        // Only ids that ascend are looked up in the list itself; otherwise it goes to the view
        // whole rather than copied.
        if (FHashedIds || !FRowsById.empty()) return std::move(FRowIds);
        return FRowIds;
    }
    ReleaseCursor(); // the rows as the file holds them now, not as a read begun earlier saw them
    std::vector<Int64> Ids;
    // Rows seldom go, so the ids are mostly every number from the lowest to the highest: when
    // there are as many rows as numbers between them, they are those numbers, and the rows need
    // not be read for them (counting only walks the table's pages). One statement, so all three
    // figures see the same rows.
    if (sqlite3_stmt* Span = Prepare(u"SELECT count(*), min(rowid), max(rowid) FROM " + Quoted(FTableName))) {
        auto FinalizeSpan = TScopeExit([&] { SQLite().finalize(Span); });
        if (SQLite().step(Span) != SQLITE_ROW) Fail(FTableName);
        const Int64 Count = SQLite().column_int64(Span, 0);
        if (Count == 0) return Ids;
        const Int64 Low = SQLite().column_int64(Span, 1), High = SQLite().column_int64(Span, 2);
        Int64 Width;
        if (!__builtin_sub_overflow(High, Low, &Width) && Width == Count - 1) {
            Ids.resize(size_t(Count));
            for (Int64 I = 0; I < Count; ++I)
                Ids[size_t(I)] = Low + I;
            return Ids;
        }
        // One allocation instead of a vector grown (and copied) a doubling at a time.
        Ids.reserve(size_t(std::clamp<Int64>(Count, 0, 1 << 24)));
    }
    sqlite3_stmt* S = Prepare(u"SELECT rowid FROM " + Quoted(FTableName) + u" ORDER BY rowid");
    auto Finalize = TScopeExit([&] { SQLite().finalize(S); });
    int Rc;
    while ((Rc = SQLite().step(S)) == SQLITE_ROW)
        Ids.push_back(SQLite().column_int64(S, 0));
    if (Rc != SQLITE_DONE) Fail(FTableName);
    return Ids;
}

bool TSQLiteDataSet::InternalScan(std::vector<Variant>& Values, const std::function<void(Int64 Id)>& Each) {
    // A query's rows are read already; a table's are read once, rather than their ids first and
    // then each row by its id. A statement of its own: what Each does may read records too.
    if (!FSQL.empty()) return false;
    ReleaseCursor(); // the rows as the file holds them now, as InternalIds would give them
    sqlite3_stmt* S = Prepare(u"SELECT rowid, * FROM " + Quoted(FTableName) + u" ORDER BY rowid");
    auto Finalize = TScopeExit([&] { SQLite().finalize(S); });
    int Rc;
    while ((Rc = SQLite().step(S)) == SQLITE_ROW) {
        ReadColumns(S, 1, Values);
        Each(SQLite().column_int64(S, 0));
    }
    if (Rc != SQLITE_DONE) Fail(FTableName);
    return true;
}

void TSQLiteDataSet::InternalRead(Int64 Id, std::vector<Variant>& Values) {
    if (!FSQL.empty()) {
        const size_t At = RowOfId(Id);
        if (At == RowCount()) DatabaseError(u"Record not found", this);
        for (size_t I = 0; I < Values.size(); ++I) {
            if (I >= FColumns) {
                Values[I] = Variant::Null();
                continue;
            }
            const size_t Cell = CellOf(At, I);
            const TFieldType T = FieldDefs()[int(I)].DataType;
            if (FCells.Kind(Cell) == TQueryCells::qcText && T != ftDate && T != ftTime && T != ftDateTime &&
                T != ftBoolean) {
                // Decoded into the room the value's text of the record read before had.
                const std::u16string_view Text = FCells.Text(Cell);
                Values[I].ResetString().assign(Text.data(), Text.size());
                continue;
            }
            const Variant V = FCells.Value(Cell);
            Values[I] = (T == ftDate || T == ftTime || T == ftDateTime) && !V.IsClear()
                            ? Variant::FromDateTime(V.AsFloat())
                        : T == ftBoolean && !V.IsClear() ? Variant(V.AsInt64() != 0)
                                                         : V;
        }
        return;
    }
    const bool Scanning = Id == FLastRead + 1;
    FLastRead = Id;
    // A scan that starts below the forward statement's row goes on from there on the
    // statement: a step per record instead of a lookup each.
    if (FCursorOn && Id < FCursorRow && Scanning) ReleaseCursor();
    if (FCursorOn && Id < FCursorRow) {
        // Going back: a lookup by rowid, inside the read the forward statement keeps open.
        SQLite().bind_int64(FRead, 1, Id);
        auto Reset = TScopeExit([&] { SQLite().reset(FRead); });
        int Rc = SQLite().step(FRead);
        if (Rc == SQLITE_DONE) DatabaseError(u"Record not found", this);
        if (Rc != SQLITE_ROW) Fail(FTableName);
        ReadColumns(FRead, 0, Values);
        return;
    }
    if (!SeekCursor(Id)) DatabaseError(u"Record not found", this);
    ReadColumns(FCursor, 1, Values);
}

bool TSQLiteDataSet::SeekCursor(Int64 Id) {
    if (FCursorOn && FCursorRow == Id) return true;
    if (FCursorOn) {
        // The next record of a scan is the next row: a step or a few are cheaper than a new
        // read. Stepping past Id, or off the end, means the row is gone.
        for (int Steps = 0; Steps < 16; ++Steps) {
            const int Rc = SQLite().step(FCursor);
            if (Rc == SQLITE_DONE) {
                ReleaseCursor();
                return false;
            }
            if (Rc != SQLITE_ROW) {
                ReleaseCursor();
                Fail(FTableName);
            }
            FCursorRow = SQLite().column_int64(FCursor, 0);
            if (FCursorRow >= Id) return FCursorRow == Id;
        }
    }
    ReleaseCursor();
    SQLite().bind_int64(FCursor, 1, Id);
    const int Rc = SQLite().step(FCursor);
    if (Rc != SQLITE_ROW) {
        SQLite().reset(FCursor);
        if (Rc == SQLITE_DONE) return false;
        Fail(FTableName);
    }
    FCursorOn = true;
    FCursorRow = SQLite().column_int64(FCursor, 0);
    Readers.push_back(this);
    if (GetCurrentThreadId() == MainThreadID()) {
        // The main thread's reads end when the program goes idle, so no lock outlives the
        // user action that took it.
        static const TIdleHandlerId Hook = AddIdleHandler(&TSQLiteDataSet::ReleaseReaders);
        (void)Hook;
    }
    return FCursorRow == Id;
}

void TSQLiteDataSet::ReleaseCursor() {
    if (!FCursorOn) return;
    FCursorOn = false;
    SQLite().reset(FCursor);
    Readers.erase(std::remove(Readers.begin(), Readers.end(), this), Readers.end());
}

void TSQLiteDataSet::ReleaseReaders() {
    const std::vector<TSQLiteDataSet*> Holding = Readers;
    for (TSQLiteDataSet* DS : Holding)
        DS->ReleaseCursor();
}

namespace {

// Column C of S's row into Value as a field of Type holds it; in line, as a scan reads every cell.
[[gnu::always_inline]] inline void ReadCell(sqlite3_stmt* S, int C, TFieldType Type, Variant& Value) {
    const TSQLiteCalls& Sql = SQLite();
    // The cell's value itself, asked once: a connection without a mutex of its own may read it
    // directly, without a column call's checks for every question.
    sqlite3_value* V = Sql.column_value(S, C);
    switch (Sql.value_type(V)) {
    case SQLITE_NULL:
        Value = Variant::Null();
        break;
    case SQLITE_INTEGER:
        if (Type == ftBoolean)
            Value = Sql.value_int64(V) != 0;
        else if (Type == ftDate || Type == ftTime || Type == ftDateTime)
            Value = Variant::FromDateTime(double(Sql.value_int64(V)));
        else
            Value = Int64(Sql.value_int64(V));
        break;
    case SQLITE_FLOAT:
        if (Type == ftDate || Type == ftTime || Type == ftDateTime)
            Value = Variant::FromDateTime(Sql.value_double(V));
        else
            Value = Sql.value_double(V);
        break;
    case SQLITE_BLOB: {
        const Byte* P = static_cast<const Byte*>(Sql.value_blob(V));
        Value = BytesToVariantText(TBytes(P, P + Sql.value_bytes(V)));
        break;
    }
    default: {
        // Decoded straight into the value's own text, in the room the column's text of the
        // record before had (a scan reads every cell). The text is asked for before its
        // length, which is the length of the form last asked for.
        const auto* Utf8 = reinterpret_cast<const char*>(Sql.value_text(V));
        AppendUtf8(Value.ResetString(), std::string_view(Utf8, size_t(Sql.value_bytes(V))));
    }
    }
}

} // namespace

void TSQLiteDataSet::ReadColumns(sqlite3_stmt* S, int First, std::vector<Variant>& Values) {
    const int Columns = std::min(FieldDefs().Count(), int(Values.size()));
    for (size_t I = size_t(Columns); I < Values.size(); ++I)
        Values[I] = Variant::Null();
    for (int I = 0; I < Columns; ++I)
        ReadCell(S, I + First, FieldDefs()[I].DataType, Values[size_t(I)]);
}

size_t TSQLiteDataSet::InternalReadColumn(const std::vector<Int64>& Ids, size_t From, size_t Column,
                                          Variant& Value, const std::function<bool(size_t Index)>& Each) {
    const TSQLiteCalls& Sql = SQLite();
    if (!FSQL.empty() || Column >= size_t(FieldDefs().Count())) return From;
    // A statement of its own, forward by rowid as the forward statement reads, inside the same
    // read: only the one column is taken out of each row.
    const TFieldType Type = FieldDefs()[int(Column)].DataType;
    sqlite3_stmt* S = Prepare(u"SELECT rowid, " + Quoted(FieldDefs()[int(Column)].Name) + u" FROM " +
                              Quoted(FTableName) + u" WHERE rowid >= ? ORDER BY rowid");
    auto Finalize = TScopeExit([&] { Sql.finalize(S); });
    bool On = false;
    Int64 Row = 0;
    auto Step = [&] {
        const int Rc = Sql.step(S);
        if (Rc != SQLITE_ROW && Rc != SQLITE_DONE) Fail(FTableName);
        On = Rc == SQLITE_ROW;
        if (On) Row = Sql.column_int64(S, 0);
    };
    for (size_t I = From; I < Ids.size(); ++I) {
        const Int64 Id = Ids[I];
        // The next record is mostly the next row or a few on; otherwise the read starts again there.
        for (int Steps = 0; On && Row < Id && Steps < 16; ++Steps)
            Step();
        if (!On || Row != Id) {
            Sql.reset(S);
            Sql.bind_int64(S, 1, Id);
            Step();
            if (!On || Row != Id) return I;
        }
        ReadCell(S, 1, Type, Value);
        if (!Each(I)) return I;
    }
    return Ids.size();
}

void TSQLiteDataSet::Bind(sqlite3_stmt* S, int Index, const Variant& V, TFieldType Type) {
    if (V.IsClear()) {
        SQLite().bind_null(S, Index);
        return;
    }
    switch (Type) {
    case ftBlob:
    case ftGraphic: {
        TBytes B = VariantTextToBytes(V.AsString());
        SQLite().bind_blob(S, Index, B.data(), int(B.size()), SQLITE_TRANSIENT);
        return;
    }
    case ftInteger:
    case ftLargeint:
    case ftSmallint:
    case ftAutoInc:
        SQLite().bind_int64(S, Index, V.AsInt64());
        return;
    case ftBoolean:
        SQLite().bind_int(S, Index, V.AsBoolean() ? 1 : 0);
        return;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
        SQLite().bind_double(S, Index, V.AsFloat());
        return;
    default: {
        AnsiString U = StringToUtf8(V.AsString());
        SQLite().bind_text(S, Index, U.c_str(), int(U.size()), SQLITE_TRANSIENT);
    }
    }
}

Int64 TSQLiteDataSet::InternalInsert(const std::vector<Variant>& Values, Int64) {
    ReleaseReaders(); // a write waits for no read lock of ours, and commits at once
    String Names, Marks;
    for (int I = 0; I < FieldDefs().Count(); ++I) {
        Names += (I ? u"," : u"") + Quoted(FieldDefs()[I].Name);
        Marks += I ? u",?" : u"?";
    }
    sqlite3_stmt* S =
        Prepare(u"INSERT INTO " + Quoted(FTableName) + u" (" + Names + u") VALUES (" + Marks + u")");
    auto Finalize = TScopeExit([&] { SQLite().finalize(S); });
    for (int I = 0; I < FieldDefs().Count(); ++I)
        Bind(S, I + 1, Values[size_t(I)], FieldDefs()[I].DataType);
    Step(S);
    return SQLite().last_insert_rowid(FDb);
}

void TSQLiteDataSet::InternalUpdate(Int64 Id, const std::vector<Variant>& Values) {
    ReleaseReaders();
    String Sets;
    for (int I = 0; I < FieldDefs().Count(); ++I)
        Sets += (I ? u"," : u"") + Quoted(FieldDefs()[I].Name) + u"=?";
    sqlite3_stmt* S = Prepare(u"UPDATE " + Quoted(FTableName) + u" SET " + Sets + u" WHERE rowid=?");
    auto Finalize = TScopeExit([&] { SQLite().finalize(S); });
    for (int I = 0; I < FieldDefs().Count(); ++I)
        Bind(S, I + 1, Values[size_t(I)], FieldDefs()[I].DataType);
    SQLite().bind_int64(S, FieldDefs().Count() + 1, Id);
    Step(S);
    if (SQLite().changes(FDb) == 0) DatabaseError(u"Record not found", this);
}

void TSQLiteDataSet::InternalRemove(Int64 Id) {
    ReleaseReaders();
    sqlite3_stmt* S = Prepare(u"DELETE FROM " + Quoted(FTableName) + u" WHERE rowid=?");
    auto Finalize = TScopeExit([&] { SQLite().finalize(S); });
    SQLite().bind_int64(S, 1, Id);
    Step(S);
    if (SQLite().changes(FDb) == 0) DatabaseError(u"Record not found", this);
}

bool TSQLiteDataSet::InternalExists(Int64 Id) {
    if (!FSQL.empty()) return RowOfId(Id) < RowCount();
    ReleaseCursor(); // asked when the records are read again: as the file holds them now
    SQLite().bind_int64(FExists, 1, Id);
    auto Reset = TScopeExit([&] { SQLite().reset(FExists); });
    return SQLite().step(FExists) == SQLITE_ROW;
}
