// The filter dialog component: criteria, the field list, applying by the dataset's filter or
// by rewriting its SQL text, and the record matching of the filter event.
#include "dataaware/dialogs/daFilterDlg.h"
#include "dataaware/dialogs/daLocateDlg.h"

#include "dataaware/dialogs/daFilterForm.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daDateUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/DateTime.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/base/TypeInfo.h"
#include "platform/gui/Questions.h"

#include <charconv>
#include <cmath>

// Boolean counts as numeric here, so Boolean criteria take the numeric branches elsewhere: an
// exact match writes 1 or 0, and the value check goes through daIsValidTextForType.
bool daFilterIsNumericType(TFieldType T) {
    switch (T) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}
// ftTime counts as a date type, so times are parsed and written through the same date-time paths,
// with ParseDateTimeText reading them as times only.
bool daFilterIsDateType(TFieldType T) {
    return T == ftDate || T == ftTime || T == ftDateTime || T == ftTimeStamp;
}
// Memo types are not string types; callers that treat memos as text test daFilterIsMemoType
// separately.
bool daFilterIsStringType(TFieldType T) {
    return T == ftString || T == ftFixedChar || T == ftWideString;
}
// Raw blob types count as memo types here; BuildFilterText still skips blobs that are not text
// memos.
bool daFilterIsMemoType(TFieldType T) {
    return T == ftBlob || T == ftMemo || T == ftFmtMemo || T == ftOraBlob || T == ftOraClob ||
           T == ftWideMemo;
}
// A code point below 0x20 or equal to 0x7F makes the text unfit. ValuesFitType uses this to reject
// a value that holds a tab or a line break before anything is applied.
bool daFilterHasControlChars(const String& S) {
    return std::any_of(S.begin(), S.end(), [](Char C) { return C < 0x20 || C == 0x7F; });
}

namespace {

// Boolean is left out, unlike daFilterIsNumericType, so Booleans get no whole-number range and no
// integer comparison.
bool IsWholeType(TFieldType T) {
    return T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc || T == ftLargeint;
}
// The types whose ranges are widened by the rounding epsilon and whose words are normalized
// through PointNumber.
bool IsFloatType(TFieldType T) {
    return T == ftFloat || T == ftCurrency || T == ftBCD || T == ftFMTBcd;
}

// Each apostrophe is written twice, so O'Neil becomes O''Neil, ready to sit between apostrophes in
// SQL or in the filter text.
String DoubledQuotes(const String& S) {
    String R;
    for (Char C : S) {
        R += C;
        if (C == u'\'') R += C;
    }
    return R;
}

// LIKE takes '%' and '_' as wildcards: a value's own are escaped so that they match themselves,
// as they do in the record matching.
bool EscapeLike(String& Word) {
    // '%', '_' and the backslash are each preceded by a backslash, so 50%_x becomes 50\%\_x and
    // the result is true. The backslash is escaped too, because it is the escape character itself.
    // A true result tells the caller to add escape '\'.
    String R;
    bool Any = false;
    for (Char C : Word) {
        if (C == u'%' || C == u'_' || C == u'\\') {
            R += u'\\';
            Any = true;
        }
        R += C;
    }
    Word = R;
    return Any;
}

// The shortest text that reads back as the same number, with a point.
String PointNumber(double V) {
    // std::to_chars with no format gives the shortest text that reads back as the same double. It
    // always uses '.' and never the locale separator, and it picks exponent form when that is
    // shorter (1e20 gives 1e+20).
    char Buf[64];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, V);
    return Utf8ToString(std::string_view(Buf, size_t(Res.ptr - Buf)));
}

// Datasets that keep dates as day numbers: their SQL compares dates as numbers.
bool StoresDayNumbers(TDataSet* DS) {
    // Decided by class name through daIsKindOf; a null dataset gives false, so dates are then
    // written as text.
    return DS && daIsKindOf(DS, u"TSQLiteDataSet");
}

// A time field is read as a time only. Any other type tries a full date-time first and falls back
// to a date alone. Surrounding blanks are ignored.
bool ParseDateTimeText(const String& Text, TFieldType Type, TDateTime& Value) {
    const String T = Trim(Text);
    if (Type == ftTime) return TryStrToTime(T, Value);
    if (TryStrToDateTime(T, Value)) return true;
    return TryStrToDate(T, Value);
}

// Puts the text between apostrophes with its own apostrophes doubled, so it's becomes 'it''s'.
String SqlText(const String& S) {
    return u"'" + DoubledQuotes(S) + u"'";
}

// The SQL of a date's text as the locale shows it (DateToStr, TimeToStr, DateTimeToStr), from
// a day number X: the parts of the short date and long time formats, one by one.
String SqlDateTimeText(const String& X, TFieldType T) {
    // Every part below is a strftime call on this expression, so the day number X is turned into a
    // calendar date inside the query.
    const String Day = u"(" + X + u" + 2415018.5)";
    // Lead keeps strftime's zero-padded digits. Without it the part is cast to an integer and back
    // to text, so '03' becomes '3', as a one-letter format part shows it.
    auto Part = [&](const char16_t* F, bool Lead) {
        const String P = u"strftime('" + String(F) + u"', " + Day + u")";
        return Lead ? P : u"cast(cast(" + P + u" as integer) as text)";
    };
    auto Expand = [&](const String& Format) {
        std::vector<String> Pieces;
        String Literal;
        auto Flush = [&] {
            if (!Literal.empty()) Pieces.push_back(SqlText(Literal));
            Literal.clear();
        };
        // The format is read in runs of the same letter, upper or lower case. For d/m/yyyy this
        // gives an unpadded day, the date separator, an unpadded month and a four-digit year,
        // joined with ||.
        for (size_t I = 0; I < Format.size();) {
            const Char C = Format[I];
            size_t N = 1;
            while (I + N < Format.size() && (Format[I + N] | 0x20) == (C | 0x20))
                ++N;
            const Char L = Char(C | 0x20);
            if (L == u'y') {
                Flush();
                // yy keeps the last two digits, so 2024 gives 24 by taking the year text from its
                // third character; three or more y letters give the full year.
                Pieces.push_back(N >= 3 ? Part(u"%Y", true) : u"substr(" + Part(u"%Y", true) + u", 3)");
            } else if (L == u'm' || L == u'd' || L == u'h' || L == u'n' || L == u's') {
                Flush();
                // m is always the month and n the minutes, as in the short date and long time
                // formats; h is written with %H.
                const char16_t* F = L == u'm'   ? u"%m"
                                    : L == u'd' ? u"%d"
                                    : L == u'h' ? u"%H"
                                    : L == u'n' ? u"%M"
                                                : u"%S";
                Pieces.push_back(Part(F, N >= 2));
                // A run of three or more of these letters uses only two of them; the rest of the
                // run is read again as a run of its own.
                N = std::min<size_t>(N, 2);
            } else if (C == u'/') {
                // '/' and ':' stand for the locale's separators, one per character, so two slashes
                // give two separators.
                Literal += FormatSettings.DateSeparator;
                N = 1;
            } else if (C == u':') {
                Literal += FormatSettings.TimeSeparator;
                N = 1;
            } else if (C == u'"' || C == u'\'') {
                // A quoted piece is copied without its quotes up to the matching quote; an
                // unclosed quote takes the rest of the format. The step N moves past the closing
                // quote.
                const size_t End = Format.find(C, I + 1);
                Literal += Format.substr(I + 1, End == String::npos ? String::npos : End - I - 1);
                N = End == String::npos ? Format.size() - I : End - I + 1;
            } else {
                // Any other character run is copied as written. Consecutive literals build up in
                // Literal and become one quoted SQL piece when Flush runs.
                Literal += Format.substr(I, N);
            }
            I += N;
        }
        Flush();
        String Out;
        for (const String& P : Pieces)
            Out += (Out.empty() ? u"" : u" || ") + P;
        // An empty format yields the SQL empty string rather than an empty expression.
        return Out.empty() ? String(u"''") : Out;
    };
    // Both formats are read from FormatSettings at each call, so the SQL follows the locale in
    // force when the condition is built.
    const String Date = Expand(FormatSettings.ShortDateFormat), Time = Expand(FormatSettings.LongTimeFormat);
    if (T == ftDate) return Date;
    if (T == ftTime) return Time;
    // As DateTimeToStr: the time only when it is not midnight.
    return u"(case when " + X + u" = cast(" + X + u" as integer) then " + Date + u" else " + Date +
           u" || ' ' || " + Time + u" end)";
}

// What starts/contains/ends with compares: the text the field shows.
String ShownText(const String& Col, TFieldType T, bool Sql) {
    // Without SQL the column is compared as it stands. Text and memo columns also need no
    // conversion in SQL.
    if (!Sql || daFilterIsStringType(T) || daFilterIsMemoType(T)) return Col; // the filter reader shows it so
    if (daFilterIsDateType(T)) return SqlDateTimeText(Col, T);
    // A Boolean shows its own texts, not the 1 or 0 it is stored as.
    if (T == ftBoolean)
        return u"(case when " + Col + u" is NULL then NULL when " + Col +
               u" <> 0 then 'True' else 'False' end)";
    // A number's text as the field gives it (the filter text and record matching read that one):
    // 15 digits as "%.15g" rounds them, with the exponent written "1E-5" and "1E15" and the
    // locale's decimal separator. printf reads a null as 0: a null value shows no text.
    if (IsFloatType(T)) {
        // SQLite's printf gives the same 15 significant digits. The replacements then rewrite the
        // exponent: applied innermost first, e+0 before e+, so 1e+05 becomes 1E5 and 1e+15 becomes
        // 1E15. The other order would leave 1E05.
        String Text = u"printf('%.15g', " + Col + u")";
        for (const char16_t* Exp : {u"'e+0', 'E'", u"'e+', 'E'", u"'e-0', 'E-'", u"'e-', 'E-'"})
            Text = u"replace(" + Text + u", " + Exp + u")";
        // The locale separator is put in last, so with ',' the text 1.5 reads 1,5, as the field
        // shows it.
        if (FormatSettings.DecimalSeparator != u'.')
            Text =
                u"replace(" + Text + u", '.', " + SqlText(String(1, FormatSettings.DecimalSeparator)) + u")";
        return u"(case when " + Col + u" is NULL then NULL else " + Text + u" end)";
    }
    // Whole numbers and any other type are compared on their plain text form.
    return u"cast(" + Col + u" as text)";
}

// A typed date-time as a field of type T compares it: a date field drops the time, as the filter
// text and the SQL write a date.
double DayOfDateField(TFieldType T, TDateTime X) {
    // For a date field, 45000.75 becomes 45000, so a typed time part never makes an exact date
    // match fail.
    return T == ftDate ? std::floor(double(X)) : double(X);
}

// Whether a text range's bounds take in the empty text, and so a null value: only a maximum.
bool RangeTakesEmptyText(TFieldType T, const String& Min, const String& Max) {
    // Example: a string range with no minimum and maximum M takes the empty text, which sorts
    // below M. Null counts as the empty text, so nulls are kept. A minimum, or a non-string type,
    // excludes them.
    return daFilterIsStringType(T) && Min.empty() && !Max.empty();
}

// A whole-day maximum of a date-time range: no time part written.
bool IsWholeDayMaximum(const String& Text) {
    // When the date and time separators are equal, the time separator cannot mark a time part, so
    // the decimal separator is looked for instead.
    const Char TimeSep = FormatSettings.TimeSeparator, DateSep = FormatSettings.DateSeparator;
    if (TimeSep != DateSep) return Text.find(TimeSep) == String::npos;
    return Text.find(FormatSettings.DecimalSeparator) == String::npos;
}

} // namespace

// A blank word always fits. A range bound on a Boolean fits whatever it says, because Boolean
// ranges are ignored when applied. An exact Boolean word must be true or false in any case. Dates
// must parse, numbers must pass daIsValidTextForType, and any other type takes any text.
bool daFilterWordFitsType(TFieldType T, const String& Word, bool Bound) {
    const String S = Trim(Word);
    if (S.empty()) return true;
    if (T == ftBoolean) return Bound || daSameText(S, u"true") || daSameText(S, u"false");
    if (daFilterIsDateType(T)) {
        TDateTime DT;
        return ParseDateTimeText(S, T, DT);
    }
    return !daFilterIsNumericType(T) || daIsValidTextForType(T, S);
}

// ---- Persistent parts ---------------------------------------------------------------------------

void TdaFieldOperators::SetOperator(String& Target, const String& Value) {
    // The early return compares the untrimmed value; trimming strips only spaces and tabs. The
    // warning follows the assignment, so a clash with another operator is still stored.
    if (Value == Target) return;
    String V = Value;
    daTrimLeadingChars(V, u" \t");
    daTrimTrailingChars(V, u" \t");
    Target = V;
    // The three operator words are compared case-insensitively, as SplitWords and ValuesFitType
    // match them.
    if (daSameText(FOrChar, FAndChar) || daSameText(FOrChar, FNullChar) || daSameText(FAndChar, FNullChar))
        MessageDlg(u"Operators do not have a unique value.", mtWarning, TMsgDlgButtons{mbOK}, 0);
}

void TdaFieldOperators::Published(TPublisher<TdaFieldOperators>& P) {
    // With these defaults, a value such as a or b is split on the word or, and the word null
    // stands for the empty value.
    P.Property(u"OrChar", &TdaFieldOperators::OrChar, &TdaFieldOperators::SetOrChar).Default(String(u"or"));
    P.Property(u"AndChar", &TdaFieldOperators::AndChar, &TdaFieldOperators::SetAndChar)
        .Default(String(u"and"));
    P.Property(u"NullChar", &TdaFieldOperators::NullChar, &TdaFieldOperators::SetNullChar)
        .Default(String(u"null"));
}

void TdaFilterDialogRounding::Published(TPublisher<TdaFilterDialogRounding>& P) {
    // Epsilon widens float ranges both in RangeBounds for the text and SQL and in CheckFilterField
    // for record matching, so all three keep the same records.
    P.Property(u"Epsilon", &TdaFilterDialogRounding::Epsilon).Default(0.0001);
    P.Property(u"RoundingMethod", &TdaFilterDialogRounding::RoundingMethod).Default(fdrmFixed);
}

void TdaFilterPropertyOptions::Published(TPublisher<TdaFilterPropertyOptions>& P) {
    // The default filters through the record event only; the filter property is used only when
    // DatasetFilterType asks for it.
    P.Property(u"DatasetFilterType", &TdaFilterPropertyOptions::DatasetFilterType).Default(fdUseOnFilter);
    P.Property(u"UseLikeOperator", &TdaFilterPropertyOptions::UseLikeOperator).Default(false);
    P.Property(u"LikeWildcardChar", &TdaFilterPropertyOptions::LikeWildcardChar).Default(String(u"%"));
    P.Property(u"LikeSupportsUpperKeyword", &TdaFilterPropertyOptions::LikeSupportsUpperKeyword)
        .Default(false);
    P.Property(u"UseBracketsAroundFields", &TdaFilterPropertyOptions::UseBracketsAroundFields).Default(true);
}

String TdaSQLTablesCollectionItem::GetDisplayName() const {
    // The alias is preferred to the table name; item 0 with alias c shows as 0 - c. An item with
    // neither shows <Unassigned> without its index.
    const String Name = !TableAliasName.empty() ? TableAliasName : TableName;
    return Name.empty() ? String(u"<Unassigned>") : IntToStr(Index()) + u" - " + Name;
}

void TdaSQLTablesCollectionItem::Published(TPublisher<TdaSQLTablesCollectionItem>& P) {
    P.Property(u"TableName", &TdaSQLTablesCollectionItem::TableName);
    P.Property(u"TableAliasName", &TdaSQLTablesCollectionItem::TableAliasName);
}

// The collection makes TdaSQLTablesCollectionItem items and reports the filter component as its
// owner through GetOwner.
TdaSQLTablesCollection::TdaSQLTablesCollection(TdaFilterDialog* AOwner)
    : TCollection(TCollectionItemClass::Of<TdaSQLTablesCollectionItem>()), FOwner(AOwner) {}

TPersistent* TdaSQLTablesCollection::GetOwner() const {
    return FOwner;
}

// Forwards the dataset's opening and closing to the component.
class TdaFilterDataLink : public TDataLink {
public:
    explicit TdaFilterDataLink(TdaFilterDialog* D) : FDialog(D) {}

protected:
    // Called on the data link's activity change; the new state decides in DataSetActiveChanged
    // whether the criteria are cleared.
    void ActiveChanged() override { FDialog->DataSetActiveChanged(Active()); }

private:
    TdaFilterDialog* FDialog;
};

// ---- The component ------------------------------------------------------------------------------

TdaFilterDialog::TdaFilterDialog(TComponent* AOwner)
    : TdaCustomDialog(AOwner), FieldInfo(new TList), SQLWhereClause(new TStringList),
      FDataLink(new TdaFilterDataLink(this)), FSavedSQL(new TStringList), FSelectedFields(new TStringList),
      FFieldOperators(new TdaFieldOperators), FRounding(new TdaFilterDialogRounding),
      FFilterPropertyOptions(new TdaFilterPropertyOptions), FSQLTables(new TdaSQLTablesCollection(this)) {
    // The hidden form carries the record filter event. DlgComponent points back here, and
    // OnFilterEvent casts it back to TdaFilterDialog to read the criteria.
    FDummyForm = new TdaDummyForm(this);
    FDummyForm->DlgComponent = this;
    // Reserved at the limit to which CheckFilterField cuts a memo's text before matching it.
    MemoBuffer.reserve(size_t(daGetFilterMemoSize()));
    // Five Boolean slots, all false, so every PatchOn test is off until the program sets a slot to
    // true.
    Patch = Variant(TVariantArray(5, Variant(false)));
}

TdaFilterDialog::~TdaFilterDialog() {
    // Only a dataset still present, with a filter event set while the hidden form exists, has its
    // event removed.
    if (TDataSet* DS = GetPrimaryDataSet()) {
        // The filter event belongs to this component's hidden form, which goes now.
        if (FDummyForm && DS->OnFilterRecord) DetachFilterEvent(DS);
    }
    // FieldInfo holds raw pointers that this component owns; they are deleted here before the list
    // itself goes.
    FreeCriteria(FieldInfo.get());
    FDataLink->SetDataSource(nullptr);
}

void TdaFilterDialog::FreeCriteria(TList* List) {
    // Deletes each criterion and empties the list. Callers that hand the criteria elsewhere, as
    // ExecuteDialog does from the dialog's list, clear the source list so each criterion is
    // deleted once.
    for (int I = 0; I < List->Count(); ++I)
        delete static_cast<TdaFieldInfo*>(List->Items(I));
    List->Clear();
}

bool TdaFilterDialog::PatchOn(int Index) const {
    // Anything but a Boolean true in range reads as off: a non-array Patch, an index past the end,
    // an unassigned slot or a non-Boolean slot.
    if (Patch.VarType() != varArray) return false;
    const auto& A = Patch.AsArray();
    return Index < int(A.size()) && !A[size_t(Index)].IsClear() && A[size_t(Index)].VarType() == varBoolean &&
           A[size_t(Index)].AsBoolean();
}

TDataSource* TdaFilterDialog::DataSource() const {
    return FDataLink->DataSource();
}

void TdaFilterDialog::SetDataSource(TDataSource* Value) {
    // A TTable source forces filtering by the dataset's filter. The free notification moves from
    // the old source to the new, so Notification can drop the link when the source is freed.
    if (Value && Value->DataSet() && daIsKindOf(Value->DataSet(), u"TTable")) FFilterMethod = fdByFilter;
    if (DataSource()) DataSource()->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TdaFilterDialog::Notification(TComponent* AComponent, TOperation Operation) {
    // Only removals matter here: the link, the hidden form pointer and the dependents list drop
    // what is going away.
    TdaCustomDialog::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == DataSource()) FDataLink->SetDataSource(nullptr);
    if (AComponent == FDummyForm) FDummyForm = nullptr;
    std::erase(FDependents, AComponent);
}

TDataSet* TdaFilterDialog::GetPrimaryDataSet() {
    return DataSource() ? DataSource()->DataSet() : nullptr;
}

String TdaFilterDialog::GetSQLPropertyName() {
    // An explicit SQLPropertyName wins. Client, ADO and simple datasets carry their text in
    // CommandText, and all others in SQL.
    if (!SQLPropertyName.empty()) return SQLPropertyName;
    TDataSet* DS = GetPrimaryDataSet();
    if (DS && (daIsKindOf(DS, u"TClientDataSet") || daIsKindOf(DS, u"TADODataSet") ||
               daIsKindOf(DS, u"TSimpleDataSet")))
        return u"CommandText";
    return u"SQL";
}

TDataSet* TdaFilterDialog::GetSQLDataSet(TDataSet* DataSet) {
    if (!DataSet) return nullptr;
    // A simple dataset's SQL lives on its inner dataset, reached through its published DataSet
    // property; no such property gives null.
    if (daIsKindOf(DataSet, u"TSimpleDataSet")) {
        const TPropInfo* Info = GetPropInfo(DataSet, u"DataSet");
        return Info ? dynamic_cast<TDataSet*>(GetObjectProp(DataSet, Info)) : nullptr;
    }
    return DataSet;
}

void TdaFilterDialog::SetFilterMethod(TdaFilterMethod Value) {
    // fdByQueryParams is ignored and the method stays unchanged.
    if (Value == fdByQueryParams) return; // named by the enumeration only
    TDataSet* DS = GetPrimaryDataSet();
    // The value is taken when there is no dataset yet, when it is fdByFilter, or when the dataset
    // can take SQL text. Otherwise the warning is shown and the method stays as it was.
    if (!DS || Value == fdByFilter || daIsKindOf(DS, u"TQuery") || GetPropInfo(DS, GetSQLPropertyName()) ||
        daIsKindOf(DS, u"TSimpleDataSet")) {
        FFilterMethod = Value;
        return;
    }
    MessageDlg(u"Invalid FilterMethod for Dataset. \rOnly fdByFilter is supported for this type of Dataset",
               mtWarning, TMsgDlgButtons{mbOK}, 0);
}

TdaFieldInfo* TdaFilterDialog::AddFieldInfo() {
    // The new criterion belongs to FieldInfo and is deleted by FreeCriteria.
    auto* F = new TdaFieldInfo;
    FieldInfo->Add(F);
    return F;
}

TdaDBFieldInfo* TdaFilterDialog::GetDBInfoForField(const String& AFilterFieldName) {
    // The first entry whose logical name matches case-insensitively; InitSQLFields relies on this
    // to keep logical names unique.
    for (auto& F : FFieldList)
        if (daSameText(F->LogicalFieldName, AFilterFieldName)) return F.get();
    return nullptr;
}

void TdaFilterDialog::AddDependent(TComponent* C) {
    // Null and already-listed components are ignored, so each dependent is listed once.
    if (C && std::find(FDependents.begin(), FDependents.end(), C) == FDependents.end()) {
        FDependents.push_back(C);
        // A dependent hears of this component's end through the free notification.
        FreeNotification(C);
    }
}

void TdaFilterDialog::RemoveDependent(TComponent* C) {
    if (std::find(FDependents.begin(), FDependents.end(), C) == FDependents.end()) return;
    std::erase(FDependents, C);
    RemoveFreeNotification(C);
}

void TdaFilterDialog::InitFields() {
    // Query rewriting needs each column's physical name and table; the other methods take the
    // dataset's own fields as they are.
    if (FFilterMethod == fdByQueryModify)
        InitSQLFields();
    else
        InitDataSetFields();
}

void TdaFilterDialog::InitDataSetFields() {
    // Cleared before the dataset check, so with no dataset the field list is left empty.
    FFieldList.clear();
    TDataSet* DS = GetPrimaryDataSet();
    if (!DS) return;
    for (int I = 0; I < DS->FieldCount(); ++I) {
        TField* F = DS->Fields()[I];
        auto E = std::make_unique<TdaDBFieldInfo>();
        E->LogicalFieldName = E->PhysicalFieldName = F->FieldName();
        E->FieldType = F->DataType();
        E->DisplayLabel = F->DisplayLabel();
        E->Size = F->Size();
        FFieldList.push_back(std::move(E));
    }
}

bool TdaFilterDialog::ReadSQL(TDataSet* DS, TStrings* Lines) {
    // Lines is emptied first, so a false result always leaves it empty.
    Lines->Clear();
    DS = GetSQLDataSet(DS);
    if (!DS) return false;
    const String Name = GetSQLPropertyName();
    const TPropInfo* Info = GetPropInfo(DS, Name);
    if (!Info) return false;
    // A class-typed property is copied whole when it is a TStrings; any other object leaves Lines
    // empty but still returns true.
    if (PropType(DS, Name) == tkClass) {
        if (auto* S = dynamic_cast<TStrings*>(GetObjectProp(DS, Info))) Lines->Assign(S);
        return true;
    }
    // A string property is one text; it is worked on line by line.
    String Text = GetStrProp(DS, Name);
    // Because the loop runs while Start <= size, a text ending in a line break gives a last empty
    // line and an empty text gives one empty line. For example a\r\nb gives a and b, and a\n gives
    // a and an empty line.
    size_t Start = 0;
    while (Start <= Text.size()) {
        size_t End = Text.find_first_of(u"\r\n", Start);
        if (End == String::npos) End = Text.size();
        Lines->Add(Text.substr(Start, End - Start));
        // CR LF counts as one break; a lone CR or LF each end a line.
        if (End < Text.size() && Text[End] == u'\r' && End + 1 < Text.size() && Text[End + 1] == u'\n') ++End;
        Start = End + 1;
    }
    return true;
}

void TdaFilterDialog::WriteSQL(TDataSet* DS, TStrings* Lines) {
    DS = GetSQLDataSet(DS);
    const String Name = GetSQLPropertyName();
    const TPropInfo* Info = DS ? GetPropInfo(DS, Name) : nullptr;
    if (!Info) return;
    if (PropType(DS, Name) == tkClass) {
        if (auto* S = dynamic_cast<TStrings*>(GetObjectProp(DS, Info))) S->Assign(Lines);
        return;
    }
    // Lines are joined by CR LF with no break after the last one, so ReadSQL gives back the same
    // lines.
    String Text;
    for (int I = 0; I < Lines->Count(); ++I) {
        if (I > 0) Text += u"\r\n";
        Text += Lines->Strings(I);
    }
    SetStrProp(DS, Name, Text);
}

namespace {

// "table.column" in its parts; a quoted part ("..." or [...]) keeps its dots and loses its quotes.
std::vector<String> SplitOrigin(const String& Origin) {
    // Example: dbo.[my.table].col gives dbo, my.table and col. A backtick or double quote closes
    // on the same character. An unclosed quote keeps the rest in the last part, and an empty
    // origin gives one empty part.
    std::vector<String> Parts(1);
    Char Closing = 0;
    for (Char C : Origin) {
        if (Closing) {
            if (C == Closing)
                Closing = 0;
            else
                Parts.back() += C;
        } else if (C == u'"' || C == u'[' || C == u'`') {
            Closing = C == u'[' ? u']' : C;
        } else if (C == u'.') {
            Parts.emplace_back();
        } else {
            Parts.back() += C;
        }
    }
    return Parts;
}

} // namespace

void TdaFilterDialog::InitSQLFields() {
    TDataSet* DS = GetPrimaryDataSet();
    if (!DS) return;
    FFieldList.clear();
    // fmUseTFields reads the open dataset's own fields and needs no temporary dataset.
    if (FieldsFetchMethod == fmUseTFields) {
        for (int I = 0; I < DS->FieldCount(); ++I) {
            TField* F = DS->Fields()[I];
            auto E = std::make_unique<TdaDBFieldInfo>();
            E->LogicalFieldName = E->PhysicalFieldName = F->FieldName();
            // The first SQLTables item, its alias preferred, qualifies every column unless the
            // field's origin names another table.
            if (FSQLTables->Count() > 0) {
                auto* T = FSQLTables->Items(0);
                E->TableName = T->TableAliasName.empty() ? T->TableName : T->TableAliasName;
            }
            // The field's origin, "table.column", names the column and its table in the SQL.
            if (!F->Origin().empty() && !PatchOn(2)) {
                const std::vector<String> Parts = SplitOrigin(F->Origin());
                E->PhysicalFieldName = Parts.back();
                E->TableName = Parts.size() > 1 ? Parts[Parts.size() - 2] : String();
            }
            // The definition knows the column's own type and size; a field made without one
            // speaks for itself.
            if (const int D = DS->FieldDefs().IndexOf(F->FieldName()); D >= 0) {
                E->FieldType = DS->FieldDefs()[D].DataType;
                E->Size = DS->FieldDefs()[D].Size;
            } else {
                E->FieldType = F->DataType();
                E->Size = F->Size();
            }
            E->DisplayLabel = F->DisplayLabel();
            FFieldList.push_back(std::move(E));
        }
        return;
    }
    // The tables after FROM (or the SQLTables items), each read through a temporary dataset
    // of the searched dataset's own class.
    TStringList Lines;
    ReadSQL(DS, &Lines);
    std::vector<std::pair<String, String>> Tables; // table, alias
    if (FSQLTables->Count() > 0) {
        // Items without a table name are skipped; a missing alias uses the table name.
        for (int I = 0; I < FSQLTables->Count(); ++I) {
            auto* T = FSQLTables->Items(I);
            if (!T->TableName.empty())
                Tables.emplace_back(T->TableName,
                                    T->TableAliasName.empty() ? T->TableName : T->TableAliasName);
        }
    } else {
        // All lines are upper-cased and joined with spaces, so table names and aliases read from
        // FROM come out upper-case.
        String Joined;
        for (int I = 0; I < Lines.Count(); ++I)
            Joined += UpperCase(Lines.Strings(I)) + u" ";
        int Pos = 1;
        String Tok;
        // Tokens are skipped up to FROM; a text without FROM leaves Tables empty.
        for (daNextSQLToken(Joined, Pos, Tok); !Tok.empty() && Tok != u"FROM";
             daNextSQLToken(Joined, Pos, Tok)) {
        }
        if (Tok == u"FROM") {
            for (;;) {
                daNextSQLToken(Joined, Pos, Tok);
                if (Tok.empty()) break;
                String Table = Tok, Alias = Tok;
                // A quoted name loses its quotes and takes the next token as its alias, unless
                // that token is absent, a comma, WHERE, ORDER or GROUP, which is put back.
                if (Tok.size() >= 2 && (Tok.front() == u'"' || Tok.front() == u'\'')) {
                    Table = Tok.substr(1, Tok.size() - 2);
                    int Save = Pos;
                    String Next;
                    daNextSQLToken(Joined, Pos, Next);
                    if (Next.empty() || Next == u"," || Next == u"WHERE" || Next == u"ORDER" ||
                        Next == u"GROUP") {
                        Pos = Save;
                        Alias = Table;
                    } else
                        Alias = Next;
                }
                Tables.emplace_back(Table, Alias);
                // The list goes on only while a comma follows the entry directly; any other token
                // is put back and ends the list.
                int Save = Pos;
                daNextSQLToken(Joined, Pos, Tok);
                if (Tok != u",") {
                    Pos = Save;
                    break;
                }
            }
        }
    }
    // A client dataset lists its fields itself, one line each: physical name; logical name;
    // table; display label; field type name; size.
    if (daIsKindOf(DS, u"TClientDataSet")) {
        const TPropInfo* Info = GetPropInfo(DS, u"FieldInfo");
        auto* List = Info && PropType(DS, u"FieldInfo") == tkClass
                         ? dynamic_cast<TStrings*>(GetObjectProp(DS, Info))
                         : nullptr;
        // Without a TStrings FieldInfo property, or with no table found, the field list stays
        // empty.
        if (!List || Tables.empty()) return;
        for (int L = 0; L < List->Count(); ++L) {
            std::vector<String> Items(1);
            for (Char C : List->Strings(L)) {
                if (C == u';')
                    Items.emplace_back();
                else
                    Items.back() += C;
            }
            // Parts are split on every semicolon; a line with fewer than six parts is skipped, and
            // extra parts are ignored.
            if (Items.size() < 6) continue; // not a field line
            auto E = std::make_unique<TdaDBFieldInfo>();
            E->PhysicalFieldName = Items[0];
            E->LogicalFieldName = Items[1];
            E->TableName = Items[2];
            E->DisplayLabel = Items[3];
            // An unknown type name gives ftUnknown, and a size that is not a number gives 0.
            if (!FieldTypeFromName(Trim(Items[4]), E->FieldType)) E->FieldType = ftUnknown;
            E->Size = StrToIntDef(Trim(Items[5]), 0);
            FFieldList.push_back(std::move(E));
        }
        return;
    }
    // A table of the database engine reads a table by its name; any other dataset a query of
    // the whole table, as a dataset of its own class.
    TClass TempClass = DS->ClassType();
    bool UseTable = false;
    // TTable is looked up in the class registry and used only for BDE datasets when the fetch
    // method asks for tables.
    if (FieldsFetchMethod == fmUseTTable && daIsKindOf(DS, u"TBDEDataSet"))
        if (TClass Table = GetClass(u"TTable"); Table && daClassInheritsFrom(Table, u"TDataSet")) {
            TempClass = Table;
            UseTable = true;
        }
    const bool Ado = daIsKindOf(DS, u"TCustomADODataSet"), Ib = daIsKindOf(DS, u"TIBCustomDataSet");
    for (auto& [Table, Alias] : Tables) {
        // A class whose instance is not a dataset ends the loop. Each temporary dataset is freed
        // at the end of its iteration.
        std::unique_ptr<TDataSet> Temp(dynamic_cast<TDataSet*>(TempClass->Create(nullptr)));
        if (!Temp) break;
        String Text;
        // The temporary dataset reaches the same database and session as the searched one.
        daGetDatabaseName(DS, Text);
        daSetDatabaseName(Temp.get(), Text);
        daGetSessionName(DS, Text);
        daSetSessionName(Temp.get(), Text);
        if (UseTable) {
            daSetTableName(Temp.get(), Table);
            daSetReadOnly(Temp.get(), true);
        } else {
            if (Ado) {
                daGetConnectionString(DS, Text);
                daSetConnectionString(Temp.get(), Text);
            }
            if (Ib) daSetDatabaseObject(Temp.get(), daGetDataBaseObject(DS));
            if (Ado || daIsKindOf(DS, u"TSimpleDataSet")) daSetConnection(Temp.get(), daGetConnection(DS));
            // ADO and InterBase temporaries fetch at most one record, since only their field list
            // is read.
            if (Ado || Ib) {
                daSetCursorLocation(Temp.get(), 0);
                daSetMaxRecords(Temp.get(), 1);
            }
            TStringList Select;
            // The table name comes from the upper-cased SQL text or from the SQLTables item as
            // written.
            Select.Add(u"Select * from " + Table);
            daSetStringsProp(Temp.get(), &Select, GetSQLPropertyName());
        }
        // The program's event may adjust the temporary dataset before it opens. An exception from
        // Open propagates out of InitSQLFields.
        DoInitTempDataSet(DS, Temp.get());
        Temp->Open();
        for (int I = 0; I < Temp->FieldCount(); ++I) {
            TField* F = Temp->Fields()[I];
            bool Seen = false;
            // A physical column already listed, compared case-insensitively, is kept from the
            // first table that had it.
            for (auto& E : FFieldList)
                if (daSameText(E->PhysicalFieldName, F->FieldName())) Seen = true;
            if (Seen) continue;
            auto E = std::make_unique<TdaDBFieldInfo>();
            E->PhysicalFieldName = F->FieldName();
            String Logical = F->FieldName();
            // The logical name grows by _1 until no entry holds it: ID, then ID_1, then ID_1_1.
            while (GetDBInfoForField(Logical))
                Logical += u"_1";
            E->LogicalFieldName = Logical;
            E->TableName = Alias;
            if (const int D = Temp->FieldDefs().IndexOf(F->FieldName()); D >= 0) {
                E->FieldType = Temp->FieldDefs()[D].DataType;
                E->Size = Temp->FieldDefs()[D].Size;
            } else {
                E->FieldType = F->DataType();
                E->Size = F->Size();
            }
            // The label is taken from the searched dataset's field of the same name, so labels the
            // program set show in the dialog.
            TField* Own = DS->FindField(F->FieldName());
            E->DisplayLabel = Own ? Own->DisplayLabel() : F->DisplayLabel();
            FFieldList.push_back(std::move(E));
        }
    }
}

void TdaFilterDialog::DoInitTempDataSet(TDataSet* OrigDataSet, TDataSet* TempDataSet) {
    // Each Do method calls its event only when one is assigned; otherwise it does nothing.
    if (OnInitTempDataSet) OnInitTempDataSet(this, OrigDataSet, TempDataSet);
}
void TdaFilterDialog::DoInitDialog() {
    if (OnInitDialog) OnInitDialog(Form);
}
void TdaFilterDialog::DoSelectField(const String& FieldName, String& PictureMask, TStrings* ComboList) {
    if (OnSelectField) OnSelectField(this, FieldName, PictureMask, ComboList);
}
void TdaFilterDialog::DoAcceptFilterRecord(TDataSet* DataSet, bool& Accept, bool& DefaultFiltering) {
    if (OnAcceptFilterRecord) OnAcceptFilterRecord(this, DataSet, Accept, DefaultFiltering);
}

void TdaFilterDialog::DoDialogSummary(TList* AFieldInfo) {
    bool DoDefault = false;
    if (OnDialogSummary) OnDialogSummary(this, AFieldInfo, DoDefault);
    // The built-in summary shows when no handler is set or when the handler sets DoDefault to
    // true.
    if (!OnDialogSummary || DoDefault) daShowFilterSummary(this, AFieldInfo);
}

void TdaFilterDialog::DataSetActiveChanged(bool Value) {
    // Opening never clears the criteria, and neither do the closes this component makes itself,
    // which set FSkipClearing. Only fdByFilter criteria are cleared, while query criteria stay
    // with their rewritten text.
    if (Value || FSkipClearing || !OnFilterPropertyOptions.Contains(fdClearWhenCloseDataSet)) return;
    // A dataset that keeps its own filtering switch has it turned off with the criteria.
    if (FieldInfo->Count() > 0 && FFilterMethod == fdByFilter &&
        daIsKindOf(GetPrimaryDataSet(), u"TBDEDataSet"))
        daSetOnFilterEnabled(GetPrimaryDataSet(), false);
    if (FFilterMethod == fdByFilter) ClearFilter();
}

void TdaFilterDialog::ClearFilter() {
    // Criteria are freed in every mode; the original SQL is written back only when a query was
    // rewritten.
    FreeCriteria(FieldInfo.get());
    if (FFilterMethod == fdByQueryModify && FSavedSQL->Count() > 0) {
        if (TDataSet* DS = GetPrimaryDataSet()) {
            TValueScope<bool> Skip(FSkipClearing, true);
            // The SQL text of an open query cannot change: it is closed, and opening it again
            // with its own text is the program's choice.
            if (DS->Active()) DS->Close();
            WriteSQL(DS, FSavedSQL.get());
        }
        // Emptied, so the next ApplyByQuery takes the dataset's current text as its original.
        FSavedSQL->Clear();
    }
}

// Splits a value into words and one operator: 0 none, 1 or, 2 and. Quoted tokens lose their quotes
// and never count as operators. With the default words, new york or paris gives new york and paris
// with operator 1.
void TdaFilterDialog::SplitWords(const String& Value, std::vector<String>& Words, int& Operator) const {
    Words.clear();
    Operator = 0;
    const String& OrW = FFieldOperators->OrChar();
    const String& AndW = FFieldOperators->AndChar();
    String Stops = u" ";
    // A one-character operator word is added to the stop characters handed to the reader.
    if (OrW.size() == 1) Stops += OrW;
    if (AndW.size() == 1) Stops += AndW;
    struct TTok {
        String Text;
        bool Quoted;
    };
    std::vector<TTok> Toks;
    int Pos = 1;
    while (Pos <= Length(Value)) {
        String T;
        daReadToken(Value, Pos, rtSkipBlanks | rtQuoted, T, Stops);
        if (T.empty()) break;
        const bool Quoted = T.front() == u'"';
        if (Quoted) {
            T.erase(0, 1);
            if (!T.empty() && T.back() == u'"') T.pop_back();
        }
        Toks.push_back({T, Quoted});
    }
    // Only the first unquoted operator word after the first token decides; any other operator word
    // stays in the text of a word.
    for (size_t I = 1; I < Toks.size() && Operator == 0; ++I) {
        if (Toks[I].Quoted) continue;
        if (!OrW.empty() && daSameText(Toks[I].Text, OrW))
            Operator = 1;
        else if (!AndW.empty() && daSameText(Toks[I].Text, AndW))
            Operator = 2;
    }
    const String& OpW = Operator == 1 ? OrW : AndW;
    String Word;
    bool Has = false;
    for (size_t I = 0; I < Toks.size(); ++I) {
        if (Operator != 0 && I > 0 && !Toks[I].Quoted && daSameText(Toks[I].Text, OpW)) {
            Words.push_back(Word);
            Word.clear();
            Has = false;
            continue;
        }
        if (Has) Word += u' ';
        Word += Toks[I].Text;
        Has = true;
    }
    // An empty value gives one empty word. A trailing operator adds no empty word: a or gives the
    // single word a.
    if (Has || Words.empty()) Words.push_back(Word);
}

String TdaFilterDialog::DateTimeText(const String& Text, TFieldType Type, const String& FieldName,
                                     bool ForSQL) {
    // A blank text gives an empty result; an unreadable one is returned as typed.
    if (Trim(Text).empty()) return String();
    TDateTime DT;
    if (!ParseDateTimeText(Text, Type, DT)) return Text; // checked before: not reached for user input
    String R;
    // For a dataset that keeps day numbers the SQL compares a number, the day alone for a date
    // field; the SQL dataset is checked, which is the inner dataset of a simple dataset.
    if (ForSQL && StoresDayNumbers(GetSQLDataSet(GetPrimaryDataSet())))
        R = PointNumber(Type == ftDate ? std::floor(double(DT)) : double(DT));
    else if (!ForSQL) // the filter text: in the form the dataset's filter reads back
        R = Type == ftDate ? DateToStr(DT) : Type == ftTime ? TimeToStr(DT) : DateTimeToStr(DT);
    else {
        // Parts are written without padding and ordered by QueryFormatDateMode. With
        // day-month-year, 7 March 2024 14:05:09 as a date-time gives 7/3/2024 14:5:9;
        // year-month-day gives 2024/3/7.
        Word Y, M, D, H, N, S, Ms;
        DecodeDate(DT, Y, M, D);
        DecodeTime(DT, H, N, S, Ms);
        const String Time = Format(u"%d:%d:%d", {int(H), int(N), int(S)});
        if (Type == ftTime)
            R = Time;
        else {
            int A = M, B = D, C = Y;
            if (QueryFormatDateMode == qfdDayMonthYear) A = D, B = M;
            if (QueryFormatDateMode == qfdYearMonthDay) A = Y, B = M, C = D;
            R = Format(u"%d/%d/%d", {A, B, C});
            if (Type != ftDate) R += u" " + Time;
        }
    }
    // The program may rewrite the final text; for SQL it receives the day number or the composed
    // date text.
    if (OnEncodeDateTime) OnEncodeDateTime(DT, Type, FieldName, R);
    return R;
}

String TdaFilterDialog::ColumnText(const TdaDBFieldInfo* Info) const {
    const String& Name = Info->PhysicalFieldName;
    // Double quotes go around the column when asked, or when its name holds a space or a hyphen. A
    // table name with a dot is quoted whole: table s.t and column my col give "s.t"."my col".
    const bool Quote =
        FieldsInDblQuotes || Name.find(u' ') != String::npos || Name.find(u'-') != String::npos;
    const String Q = Quote ? u"\"" : u"";
    if (Info->TableName.empty()) return Q + Name + Q;
    const String T =
        Info->TableName.find(u'.') != String::npos ? u"\"" + Info->TableName + u"\"" : Info->TableName;
    return T + u"." + Q + Name + Q;
}

// In the rewritten SQL a compared word that holds an apostrophe goes in double quotes, unless the
// application asks for its apostrophes doubled inside apostrophes (Patch[1]); the filter text
// always doubles them.
String TdaFilterDialog::QuotedWord(const String& Word, bool Sql) const {
    // AnsiQuotedStr wraps O'Neil in double quotes in the SQL, while the filter text writes
    // 'O''Neil'.
    if (Sql && !PatchOn(1) && Word.find(u'\'') != String::npos) return AnsiQuotedStr(Word, u'"');
    return SqlText(Word);
}

// ---- The rules of every road ----------------------------------------------------------------------
// Record matching, the filter text and the SQL keep the same records: a null value is the empty
// text, an empty value means "empty", words and bounds are trimmed, numbers and dates are
// matched by starts/contains/ends on the text the field shows and by equality on their value.

String TdaFilterDialog::ValueCondition(TdaFieldInfo* C, TFieldType T, const String& Col,
                                       const String& EventName, const String& DateName, bool Sql) {
    // Builds one parenthesized condition from the words of a start, contains, ends or exact
    // criterion, joined by and or or per the operator. The SQL always uses % as its wildcard,
    // while the filter text may use the configured one.
    std::vector<String> Words;
    int Op;
    SplitWords(C->FilterValue, Words, Op);
    const bool Text = !daFilterIsNumericType(T) && !daFilterIsDateType(T);
    const bool Fold = !C->CaseSensitive;
    const String Upper = Sql ? UpperName() : String(u"Upper");
    const TdaFilterPropertyOptions* O = FFilterPropertyOptions.get();
    const String Wild =
        !Sql && O->UseLikeOperator && !O->LikeWildcardChar.empty() ? O->LikeWildcardChar : String(u"%");
    String Cond;
    for (String W : Words) {
        W = Trim(W);
        // An empty word under start, contains or ends matches any text, the empty text included,
        // so it also takes nulls below.
        const bool EmptyMatches = C->MatchType != fdMatchExact && W.empty();
        String Part;
        // With the default null word, on text column Name this writes (Name is NULL or Name='');
        // other types test for null only.
        if (daSameText(W, FFieldOperators->NullChar()) || (C->MatchType == fdMatchExact && W.empty())) {
            // The empty value: no value at all, or an empty text.
            Part = Text ? u"(" + Col + u" is NULL or " + Col + u"='')" : Col + u" is NULL";
        } else {
            if (C->MatchType == fdMatchExact) {
                if (Text) {
                    // The word is upper-cased to meet the upper-cased column, matching
                    // CheckFilterField, which folds both sides.
                    if (Fold) W = AnsiUpperCase(W);
                    if (OnEncodeValue) OnEncodeValue(T, EventName, W);
                    const String Target = Fold ? Upper + u"(" + Col + u")" : Col;
                    // Only the filter text gives a trailing star this reading. Word ab_* on a
                    // folded column becomes Upper([Name]) like 'AB\_*' escape '\'.
                    if (!Sql && !W.empty() && W.back() == u'*') {
                        // The filter text reads "= 'x*'" as "starts with x"; a LIKE without
                        // wildcards compares the whole text, the star as itself.
                        const bool Escaped = EscapeLike(W);
                        Part = Target + u" like " + SqlText(W) + (Escaped ? u" escape '\\'" : u"");
                    } else
                        Part = Target + u"=" + QuotedWord(W, Sql);
                } else if (daFilterIsDateType(T)) {
                    if (OnEncodeValue) OnEncodeValue(T, EventName, W);
                    // The date goes between apostrophes in every case, after DateTimeText has
                    // written it for the SQL or for the filter text.
                    Part = Col + u"=" + SqlText(DateTimeText(W, T, DateName, Sql));
                } else {
                    // The number's value, as the filter reader and the SQL both read it.
                    Int64 I;
                    double D;
                    // True gives 1 and any other word gives 0. Floats are rewritten with a point
                    // (1,5 becomes 1.5), and integers lose leading zeros (007 becomes 7); a word
                    // that reads as neither stays as typed.
                    if (T == ftBoolean) // "True" or "False": the value check lets no other word by
                        W = daSameText(W, u"true") ? u"1" : u"0";
                    else if (IsFloatType(T) && TryStrToFloat(W, D))
                        W = PointNumber(D);
                    else if (TryStrToInt64(W, I))
                        W = IntToStr(I);
                    if (OnEncodeValue) OnEncodeValue(T, EventName, W);
                    Part = Col + u"=" + W;
                }
            } else {
                // Contains with 50% folds and escapes to 50\% and becomes %50\%%, so the percent
                // sign matches itself.
                if (Fold) W = AnsiUpperCase(W);
                const bool Escaped = EscapeLike(W);
                if (C->MatchType == fdMatchStart)
                    W += Wild;
                else if (C->MatchType == fdMatchAny)
                    W = Wild + W + Wild;
                else
                    W = Wild + W;
                if (OnEncodeValue) OnEncodeValue(T, EventName, W);
                // Start, contains and ends compare the text the field shows, through ShownText,
                // and not its stored value.
                const String Shown = ShownText(Col, T, Sql);
                Part = (Fold ? Upper + u"(" + Shown + u")" : Shown) + u" like " + QuotedWord(W, Sql) +
                       (Escaped ? u" escape '\\'" : u"");
            }
            // A null value is matched as the empty text is: a word that the empty text matches
            // (an empty start) takes it; any other leaves it out, also under "not" (where SQL's
            // unknown would drop it).
            if (EmptyMatches)
                Part = u"(" + Col + u" is NULL or " + Part + u")";
            else if (C->NonMatching)
                Part = u"(" + Col + u" is not NULL and " + Part + u")";
        }
        // Example: start words a or b on a folded text column give (Upper(Col) like 'A%' or
        // Upper(Col) like 'B%').
        if (!Cond.empty()) Cond += Op == 2 ? u" and " : u" or ";
        Cond += Part;
    }
    return Cond.empty() ? String() : u"(" + Cond + u")";
}

bool TdaFilterDialog::RangeBounds(TdaFieldInfo* C, TFieldType T, int Size, const String& EventName,
                                  const String& DateName, bool Sql, String& Col, String& Min, String& Max,
                                  String& MaxOp, bool& Quoted) {
    // Bounds are trimmed, then made into the column, operator and quoted literals. Types without
    // ranges return false, and the caller writes nothing for them.
    Min = Trim(C->MinValue);
    Max = Trim(C->MaxValue);
    MaxOp = u" <= ";
    Quoted = true;
    if (daFilterIsStringType(T)) {
        // Example: field size 5, maximum M and pad z give Mzzzz, so Mary falls within <=. The
        // padding comes before the upper-casing, as in CheckFilterField.
        if (UpperRangePadChar && !Max.empty() && int(Max.size()) < Size)
            Max += String(size_t(Size) - Max.size(), UpperRangePadChar);
        // Ranges compare as the record matching does: without case unless asked.
        if (!C->CaseSensitive) {
            Col = (Sql ? UpperName() : String(u"Upper")) + u"(" + Col + u")";
            Min = AnsiUpperCase(Min);
            Max = AnsiUpperCase(Max);
        }
    } else if (daFilterIsDateType(T)) {
        // Whether the maximum is a whole day is judged on the text as typed, before it is
        // converted.
        const bool WholeDay = (T == ftDateTime || T == ftTimeStamp) && !Max.empty() && IsWholeDayMaximum(Max);
        Min = DateTimeText(Min, T, DateName, Sql);
        if (WholeDay) {
            // A date-only maximum takes in its whole day, as the record matching does.
            TDateTime D;
            ParseDateTimeText(Max, ftDate, D);
            // Maximum 3/7/2024 becomes < the text of 3/8/2024, so all of 7 March is kept.
            Max = DateTimeText(DateToStr(std::floor(double(D)) + 1), ftDate, DateName, Sql);
            MaxOp = u" < ";
        } else
            Max = DateTimeText(Max, T, DateName, Sql);
    } else if (IsFloatType(T)) {
        // Widened by the epsilon, as the record matching compares.
        const double E = FRounding->Epsilon;
        double V;
        // Minimum 10 with epsilon 0.0001 gives 9.9999, and maximum 20 gives 20.0001.
        if (!Min.empty() && TryStrToFloat(Min, V)) Min = PointNumber(V - E);
        if (!Max.empty() && TryStrToFloat(Max, V)) Max = PointNumber(V + E);
        Quoted = false;
    } else if (daFilterIsNumericType(T) && T != ftBoolean) {
        Int64 V;
        // Integers are normalized (007 becomes 7); bounds that don't read as integers stay as
        // typed.
        if (!Min.empty() && TryStrToInt64(Min, V)) Min = IntToStr(V);
        if (!Max.empty() && TryStrToInt64(Max, V)) Max = IntToStr(V);
        Quoted = false;
    } else
        return false;
    // The program sees the bounds unquoted; the apostrophes are added only after it.
    if (OnEncodeValue) {
        if (!Min.empty()) OnEncodeValue(T, EventName, Min);
        if (!Max.empty()) OnEncodeValue(T, EventName, Max);
    }
    if (Quoted) {
        if (!Min.empty()) Min = SqlText(Min);
        if (!Max.empty()) Max = SqlText(Max);
    }
    return true;
}

// ---- SQL WHERE lines ------------------------------------------------------------------------------

bool TdaFilterDialog::BuildWhereLines(TStrings* Lines) {
    // Returns false, with a warning, when a criterion's field is not in the field list. A
    // criterion without a field name takes the name from SelectedFields lines name;label, the last
    // line matching the label winning, and keeps it.
    Lines->Clear();
    int Written = 0;
    for (int I = 0; I < FieldInfo->Count(); ++I) {
        TdaFieldInfo* C = Criterion(I);
        if (C->FieldName.empty()) {
            C->FieldName = C->DisplayLabel;
            for (int L = 0; L < FSelectedFields->Count(); ++L) {
                const String Line = FSelectedFields->Strings(L);
                const size_t Semi = Line.find(u';');
                if (Semi != String::npos && daSameText(Line.substr(Semi + 1), C->DisplayLabel))
                    C->FieldName = Line.substr(0, Semi);
            }
        }
        TdaDBFieldInfo* Info = GetDBInfoForField(C->FieldName);
        if (!Info) {
            MessageDlg(u"TdaFilterDialog: Field not found (" + C->FieldName + u")", mtWarning,
                       TMsgDlgButtons{mbOK}, 0);
            return false;
        }
        const TFieldType T = Info->FieldType;
        String Col = ColumnText(Info);
        // Keyword and no-match criteria are neither value nor range criteria, so they write
        // nothing.
        const bool Value = C->MatchType == fdMatchStart || C->MatchType == fdMatchAny ||
                           C->MatchType == fdMatchExact || C->MatchType == fdMatchEnd;
        if (Value) {
            const String Cond =
                ValueCondition(C, T, Col, Info->LogicalFieldName, Info->LogicalFieldName, true);
            if (Cond.empty()) continue;
            // Example: a plain criterion then a negated one give (A…), then   and not, then (B…).
            if (C->NonMatching)
                Lines->Add(Written ? u"  and not" : u"  not");
            else if (Written)
                Lines->Add(u" and");
            Lines->Add(Cond);
            ++Written;
        } else if (C->MatchType == fdMatchRange) {
            String Min, Max, MaxOp;
            bool Quoted;
            if (!RangeBounds(C, T, Info->Size, Info->PhysicalFieldName, Info->PhysicalFieldName, true, Col,
                             Min, Max, MaxOp, Quoted))
                continue;
            // A range without bounds writes nothing. The range ignores NonMatching here, as record
            // matching does.
            if (Min.empty() && Max.empty()) continue;
            if (Written) Lines->Add(u" and");
            // Minimum A and maximum MZZZZ give three lines: the >= bound, and, and the <= bound.
            if (!Min.empty()) Lines->Add(u"   " + Col + u" >= " + Min);
            if (RangeTakesEmptyText(T, Min, Max))
                Lines->Add(u"   (" + Col + u" is NULL or " + Col + MaxOp + Max + u")");
            else if (!Max.empty()) {
                if (!Min.empty()) Lines->Add(u" and");
                Lines->Add(u"   " + Col + MaxOp + Max);
            }
            ++Written;
        }
    }
    return true;
}

namespace {

// The keywords that end the part a condition goes into.
bool IsClauseKeyword(const String& T) {
    return T == u"WHERE" || T == u"GROUP" || T == u"HAVING" || T == u"UNION" || T == u"PLAN" ||
           T == u"ORDER" || T == u"FOR";
}
bool IsSetOperator(const String& T) {
    return T == u"UNION" || T == u"INTERSECT" || T == u"EXCEPT";
}

// Reader B: reader A with "(" and ")" always tokens of their own. Returns the token's start.
int NextClauseToken(const String& Sql, int& Pos, String& Token) {
    // Only spaces and tabs are skipped, so a line break reaches the library reader as text.
    while (Pos <= Length(Sql) && (Sql[Pos - 1] == u' ' || Sql[Pos - 1] == u'\t'))
        ++Pos;
    const int Start = Pos;
    // Parentheses are always tokens of their own, so a caller can count depth.
    if (Pos <= Length(Sql) && (Sql[Pos - 1] == u'(' || Sql[Pos - 1] == u')')) {
        Token = Sql.substr(size_t(Pos - 1), 1);
        ++Pos;
        return Start;
    }
    // Runs are read whole here (the library reader skips the character after a one-letter
    // run, which would swallow a parenthesis after a one-letter name).
    if (Pos <= Length(Sql)) {
        // Only upper-case letters form runs, so callers pass upper-cased text.
        auto InRun = [](Char C) {
            return (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'$' || C == u'.' ||
                   C == u'_' || C > 127;
        };
        if (InRun(Sql[Pos - 1])) {
            int I = Pos;
            while (I <= Length(Sql) && InRun(Sql[I - 1]))
                ++I;
            Token = Sql.substr(size_t(Pos - 1), size_t(I - Pos));
            Pos = I;
            return Start;
        }
    }
    daNextSQLToken(Sql, Pos, Token);
    // An empty token with text left means an unclosed quote.
    if (Token.empty() && Pos <= Length(Sql)) {
        // An unclosed quote: the rest of the text is that literal.
        Token = Sql.substr(size_t(Pos - 1));
        Pos = Length(Sql) + 1;
    }
    return Start;
}

} // namespace

void TdaFilterDialog::ApplyWhereClause(TStrings* WhereLines) {
    TDataSet* DS = GetSQLDataSet(GetPrimaryDataSet());
    // Nothing changes without a SQL property or without condition lines.
    if (!DS || !GetPropInfo(DS, GetSQLPropertyName()) || WhereLines->Count() == 0) return;
    TParams* Params = daGetParams(DS);
    TParams Saved;
    // Parameters are copied before the rewrite and put back after it, so values the program set
    // survive the new text.
    if (Params) Saved.Assign(Params);
    TStringList Lines;
    ReadSQL(DS, &Lines);
    // Line by line unless Patch slot 3 asks for the text mode below.
    if (!PatchOn(3)) {
        // Line by line: the first clause keyword decides where the condition goes.
        int KeyLine = -1, KeyStart = 0, AfterKey = 0;
        String Key;
        for (int L = 0; L < Lines.Count() && KeyLine < 0; ++L) {
            const String U = UpperCase(Lines.Strings(L));
            int Pos = 1;
            for (;;) {
                String Tok;
                const int Start = NextClauseToken(U, Pos, Tok);
                if (Tok.empty()) break;
                if (IsClauseKeyword(Tok)) {
                    KeyLine = L, KeyStart = Start, AfterKey = Pos, Key = Tok;
                    break;
                }
            }
        }
        // With no clause keyword at all, Where and the conditions are added at the end.
        if (KeyLine < 0) {
            Lines.Add(u"Where");
            Lines.AddStrings(WhereLines);
        } else if (Key != u"WHERE") {
            // The text before the keyword, less the character just before it, moves to a line of
            // its own. select * from t order by x becomes select * from t, Where, the conditions,
            // then order by x.
            String Before = Lines.Strings(KeyLine).substr(0, size_t(std::max(0, KeyStart - 2)));
            daTrimLeadingChars(Before, u" \t");
            int At = KeyLine;
            if (!Trim(Before).empty()) {
                Lines.SetString(KeyLine, Lines.Strings(KeyLine).substr(size_t(KeyStart - 1)));
                Lines.Insert(At++, Before);
            }
            Lines.Insert(At++, u"Where");
            for (int W = 0; W < WhereLines->Count(); ++W)
                Lines.Insert(At++, WhereLines->Strings(W));
        } else {
            // After WHERE: up to the next clause keyword, or the end of the text.
            int EndLine = Lines.Count() - 1, EndPos = Length(Lines.Strings(EndLine)) + 1;
            bool Found = false;
            for (int L = KeyLine; L < Lines.Count() && !Found; ++L) {
                const String U = UpperCase(Lines.Strings(L));
                int Pos = L == KeyLine ? AfterKey : 1;
                for (;;) {
                    String Tok;
                    const int Start = NextClauseToken(U, Pos, Tok);
                    if (Tok.empty()) break;
                    if (IsClauseKeyword(Tok)) {
                        EndLine = L, EndPos = Start, Found = true;
                        break;
                    }
                }
            }
            // The line is split at the next keyword: head, And, the conditions, then the rest.
            // where a=1 order by b becomes where a=1, And, the conditions, then order by b.
            const String Line = Lines.Strings(EndLine);
            const String Head = Line.substr(0, size_t(EndPos - 1)), Rest = Line.substr(size_t(EndPos - 1));
            int At = EndLine;
            // A keyword at the start of its line leaves an empty head, so that line is removed and
            // comes back whole as the rest.
            if (Trim(Head).empty())
                Lines.Delete(At);
            else
                Lines.SetString(At++, Head);
            Lines.Insert(At++, u"And");
            for (int W = 0; W < WhereLines->Count(); ++W)
                Lines.Insert(At++, WhereLines->Strings(W));
            if (!Rest.empty()) Lines.Insert(At++, Rest);
        }
    } else {
        // As one text, part by part between set operators, counting parentheses.
        String Text;
        for (int L = 0; L < Lines.Count(); ++L)
            Text += Lines.Strings(L) + u"\r\n";
        String Cond;
        for (int W = 0; W < WhereLines->Count(); ++W)
            Cond += WhereLines->Strings(W) + u"\r\n";
        int Pos = 1;
        // Each SELECT, including those after UNION, INTERSECT or EXCEPT, gets the condition. It
        // goes before the first GROUP, ORDER or set operator outside parentheses, or at the end of
        // the text.
        while (Pos <= Length(Text)) {
            // Upper-cased again each round, because every insertion moves the text after it.
            String Upper = UpperCase(Text), Tok;
            // Up to SELECT.
            while (true) {
                NextClauseToken(Upper, Pos, Tok);
                if (Tok.empty() || Tok == u"SELECT") break;
            }
            if (Tok.empty()) break;
            int Depth = 0, InsertAt = -1;
            bool HasWhere = false;
            for (;;) {
                const int Start = NextClauseToken(Upper, Pos, Tok);
                if (Tok.empty()) {
                    InsertAt = Length(Text) + 1;
                    break;
                }
                if (Tok == u"(")
                    ++Depth;
                else if (Tok == u")")
                    --Depth;
                else if (Depth == 0) {
                    if (Tok == u"WHERE")
                        HasWhere = true;
                    else if (Tok == u"GROUP" || Tok == u"ORDER" || IsSetOperator(Tok)) {
                        InsertAt = Start;
                        break;
                    }
                }
            }
            // AND when that part already has a WHERE outside parentheses, else WHERE.
            const String Insert = (HasWhere ? u"AND " : u"WHERE ") + Cond + u" ";
            Text.insert(size_t(InsertAt - 1), Insert);
            // The stop token was already read and now sits Insert's length further on, so the next
            // search starts just after it.
            Pos += Length(Insert);
            // The condition went at the end of the text, so no SELECT follows.
            if (InsertAt > Length(Text) - Length(Insert)) break;
        }
        Lines.Clear();
        // Split back on CR LF; the closing CR LF yields no empty last line.
        size_t Start = 0;
        while (Start < Text.size()) {
            size_t End = Text.find(u"\r\n", Start);
            if (End == String::npos) End = Text.size();
            Lines.Add(Text.substr(Start, End - Start));
            Start = End + 2;
        }
    }
    WriteSQL(DS, &Lines);
    if (Params) Params->Assign(&Saved);
}

// FSavedSQL keeps the text from before the first filter. Each later call first writes it back, so
// conditions never pile up. ExecuteQuery false only builds the where clause and leaves the text as
// it was.
void TdaFilterDialog::ApplyByQuery(bool ExecuteQuery, TStrings* ReturnWhereClause) {
    TDataSet* DS = GetPrimaryDataSet();
    TStringList Current;
    const bool HasSQL = ReadSQL(DS, &Current);
    const bool WasActive = DS->Active();
    TValueScope<bool> Skip(FSkipClearing, true);
    // Patch slot 4 keeps the dataset open until the saved text is written back.
    if (!PatchOn(4)) DS->Close();
    auto Reopen = [&] {
        if (WasActive && !DS->Active()) DS->Open();
    };
    // Without a SQL property nothing is rewritten; an open dataset is reopened.
    if (!HasSQL) {
        Reopen();
        return;
    }
    if (FSavedSQL->Count() > 0) {
        if (PatchOn(4)) DS->Close();
        WriteSQL(DS, FSavedSQL.get());
    } else
        FSavedSQL->Assign(&Current);
    TStringList Where;
    if (!BuildWhereLines(&Where)) {
        // Nothing applied: the text and the dataset as they were.
        if (DS->Active()) DS->Close();
        WriteSQL(DS, &Current);
        Reopen();
        return;
    }
    // SQLWhereClause keeps the last where lines built, whether or not they were run.
    if (ReturnWhereClause) ReturnWhereClause->Assign(&Where);
    SQLWhereClause->Assign(&Where);
    if (!ExecuteQuery) {
        WriteSQL(DS, &Current);
        Reopen();
        return;
    }
    if (DS->Active()) DS->Close();
    ApplyWhereClause(&Where);
    // The event sees the rewritten text before it runs; Form is the dialog, or null when none was
    // shown.
    if (OnExecuteSQL) OnExecuteSQL(Form, DS);
    try {
        DS->Open();
    } catch (const Exception&) {
        TStringList Tried;
        ReadSQL(DS, &Tried);
        String Msg = u"Unable to Execute SQL:\r";
        for (int L = 0; L < Tried.Count(); ++L)
            Msg += Tried.Strings(L) + u"\r";
        // The text that did not run is not left behind: the query goes back to what it was.
        WriteSQL(DS, &Current);
        // Saved text equal to the restored text means no filter was in force, so the next call
        // saves afresh.
        if (FSavedSQL->Count() > 0 && Current.Text() == FSavedSQL->Text()) FSavedSQL->Clear();
        Reopen();
        MessageDlg(Msg, mtWarning, TMsgDlgButtons{mbOK}, 0);
        // The database's own reason goes on to the caller, who shows it.
        throw;
    }
}

// ---- Client-side filtering ------------------------------------------------------------------------

void TdaFilterDialog::DetachFilterEvent(TDataSet* DS) {
    // A library dataset filters through its own event.
    if (!daSetOnFilter(DS, nullptr)) DS->SetOnFilterRecord(nullptr);
}

// Builds the dataset filter expression: each criterion becomes a condition, with and or not lines
// between them. A field missing from the dataset stops with a warning and false.
bool TdaFilterDialog::BuildFilterText(TStrings* Lines) {
    Lines->Clear();
    TDataSet* DS = GetPrimaryDataSet();
    TdaFilterPropertyOptions* O = FFilterPropertyOptions.get();
    int Written = 0;
    for (int I = 0; I < FieldInfo->Count(); ++I) {
        TdaFieldInfo* C = Criterion(I);
        if (C->FieldName.empty()) C->FieldName = C->DisplayLabel;
        TField* F = DS->FindField(C->FieldName);
        if (!F) {
            MessageDlg(u"Field Name not found in referenced tables. \r" + C->FieldName, mtWarning,
                       TMsgDlgButtons{mbOK}, 0);
            return false;
        }
        const TFieldType T = F->DataType();
        // A memo's text is compared as the record matching and the SQL compare it; raw bytes,
        // looked-up and calculated values have no place in the filter text.
        const bool MemoText = T == ftMemo || T == ftFmtMemo || T == ftWideMemo || T == ftOraClob;
        // Binary blobs, lookup fields and calculated fields are skipped silently, so their
        // criteria act only through the record event.
        if ((F->IsBlob() && !MemoText) || F->Lookup() || F->Calculated()) continue;
        String Col = O->UseBracketsAroundFields ? u"[" + F->FieldName() + u"]" : F->FieldName();
        String Cond;
        const bool Value = C->MatchType == fdMatchStart || C->MatchType == fdMatchAny ||
                           C->MatchType == fdMatchExact || C->MatchType == fdMatchEnd;
        if (Value) {
            Cond = ValueCondition(C, T, Col, Col, F->FieldName(), false);
        } else if (C->MatchType == fdMatchRange) {
            String Min, Max, MaxOp;
            bool Quoted;
            if (!RangeBounds(C, T, F->Size(), Col, F->FieldName(), false, Col, Min, Max, MaxOp, Quoted))
                continue;
            // An integer range 1 to 5 on Qty gives ([Qty] >= 1) and([Qty] <= 5).
            if (!Min.empty()) Cond = u"(" + Col + u" >= " + Min + u")";
            if (!Max.empty())
                Cond += (Cond.empty() ? u"" : u" and") + String(u"(") + Col + MaxOp + Max + u")";
            if (RangeTakesEmptyText(T, Min, Max)) Cond = u"(" + Col + u" is NULL or " + Cond + u")";
        }
        if (Cond.empty()) continue;
        // Only value criteria are negated; a range keeps its records, as in the SQL and record
        // matching.
        const bool Not = Value && C->NonMatching;
        if (Not)
            Lines->Add(Written ? u"  and not" : u"  not");
        else if (Written)
            Lines->Add(u" and");
        Lines->Add(Cond);
        ++Written;
    }
    return true;
}

void TdaFilterDialog::ApplyTableRange(TDataSet* DS) {
    // A detail table keeps its master's range and gets none from the criteria.
    if (daGetMasterSource(DS)) return;
    // The range this component set last is cancelled, under FSkipClearing like the component's
    // other dataset changes.
    if (FRangeApplied) {
        TValueScope<bool> Skip(FSkipClearing, true);
        daSetVariable(DS, u"FastCancelRange", Variant());
        FRangeApplied = false;
    }
    if (FilterOptimization == fdNone) return;
    Variant Count;
    if (FilterOptimization == fdUseActiveIndex) {
        daGetVariable(DS, u"INDEXFIELDCOUNT", Count);
        // The active index must have at least one field.
        if (Count.IsEmpty() || Count.AsInteger() <= 0) return;
    }
    // Negated and multi-word criteria are skipped. The first criterion that SetTableRange accepts
    // gets the only range, and the loop ends.
    for (int I = 0; I < FieldInfo->Count(); ++I) {
        TdaFieldInfo* C = Criterion(I);
        if (C->NonMatching) continue;
        std::vector<String> Words;
        int Operator = 0;
        if (C->MatchType != fdMatchRange) SplitWords(C->FilterValue, Words, Operator);
        if (Operator != 0) continue;
        String Name = C->FieldName;
        if (Name.empty()) daFieldNameOfLabel(DS, C->DisplayLabel, Name);
        if (FilterOptimization == fdUseActiveIndex) {
            Variant First;
            daGetVariable(DS, u"indexFieldName", First);
            // The criterion must be on the active index's first field, compared without case.
            if (First.IsEmpty() || !daSameText(First.AsString(), Name)) continue;
        } else {
            // An index on the field: value criteria ask with their own case rule first, ranges
            // case-insensitive first.
            const bool FirstCase = C->MatchType == fdMatchRange ? false : C->CaseSensitive;
            String Index;
            for (bool Case : {FirstCase, !FirstCase}) {
                Variant Found;
                daGetVariableWithParams2(DS, u"FieldsToIndexWithCase",
                                         TVariantArray{Variant(Name), Variant(Case)}, Found, TVariantArray{});
                if (!Found.IsEmpty() && Found.AsString() != u"?") {
                    Index = Found.AsString();
                    break;
                }
            }
            if (Index.empty()) continue;
            daSetIndexName(DS, Index);
        }
        if (SetTableRange(DS, C, Name)) {
            FRangeApplied = true;
            return;
        }
    }
}

bool TdaFilterDialog::SetTableRange(TDataSet* DS, TdaFieldInfo* C, const String& FieldName) {
    // The index's first field is preferred; otherwise the criterion's field. Without either, the
    // size is 0 and nothing is padded.
    TField* Key = dynamic_cast<TField*>(daGetVariableObject(DS, u"indexFields", 0));
    if (!Key) Key = DS->FindField(FieldName);
    const int Size = Key ? Key->Size() : 0;
    auto Padded = [&](String V) {
        if (UpperRangePadChar && int(V.size()) < Size)
            V += String(size_t(Size) - V.size(), UpperRangePadChar);
        return V;
    };
    auto SetRange = [&](const String& From, const String& To) {
        Variant Ignored;
        daGetVariableWithParams2(DS, u"SetRange", TVariantArray{Variant(From)}, Ignored,
                                 TVariantArray{Variant(To)});
    };
    const bool Text = Key && (Key->DataType() == ftString || Key->DataType() == ftFixedChar ||
                              Key->DataType() == ftWideString);
    switch (C->MatchType) {
    case fdMatchExact:
        // The value is used as typed, untrimmed, for both ends.
        SetRange(C->FilterValue, C->FilterValue);
        return true;
    case fdMatchStart:
        if (!Text) return false;
        // Only text keys take a start range: Sm with size 5 and pad z gives Sm to Smzzz.
        SetRange(C->FilterValue, Padded(C->FilterValue));
        return true;
    case fdMatchRange:
        if (!C->MinValue.empty() && !C->MaxValue.empty()) {
            SetRange(C->MinValue, Padded(C->MaxValue));
        } else if (!C->MinValue.empty()) {
            daSetVariable(DS, u"daSetRangeStart", C->MinValue);
        } else if (!C->MaxValue.empty()) {
            // A maximum alone opens both key buffers empty, writes the padded maximum into the end
            // key, then applies the range.
            daSetVariable(DS, u"SetRangeStart", Variant());
            daSetVariable(DS, u"SetRangeEnd", Variant());
            // The range's end is written into the key buffer that SetRangeEnd opened.
            if (Key && DS->State() == dsSetKey) Key->SetAsString(Padded(C->MaxValue));
            daSetVariable(DS, u"ApplyRange", Variant());
        } else {
            // A range without bounds sets nothing and lets the next criterion try.
            return false;
        }
        return true;
    default:
        return false;
    }
}

bool TdaFilterDialog::ApplyByFilter() {
    TDataSet* DS = GetPrimaryDataSet();
    const TdaDatasetFilterType Kind = FFilterPropertyOptions->DatasetFilterType;
    // The filter text is set with filtering off and then switched on. It is on when the text is
    // not blank, and always when the record event also filters.
    if (Kind == fdUseFilterProp || Kind == fdUseBothFilterTypes) {
        TStringList Lines;
        if (!BuildFilterText(&Lines)) return false;
        String Text;
        for (int I = 0; I < Lines.Count(); ++I)
            Text += u" " + Lines.Strings(I);
        const String OldText = DS->Filter();
        const bool OldFiltered = DS->Filtered();
        try {
            DS->SetFiltered(false);
            DS->SetFilter(Text);
            if (Kind == fdUseBothFilterTypes) DetachFilterEvent(DS);
            DS->SetFiltered(!Trim(Text).empty() || Kind == fdUseBothFilterTypes);
        } catch (const Exception&) {
            // The dataset keeps the filter it had.
            DS->SetFilter(OldText);
            DS->SetFiltered(OldFiltered);
            String Msg = u"Unable to Execute Filter:\r";
            for (int I = 0; I < Lines.Count(); ++I)
                Msg += Lines.Strings(I) + u"\r";
            MessageDlg(Msg, mtWarning, TMsgDlgButtons{mbOK}, 0);
            return false;
        }
        if (Kind == fdUseFilterProp) return true;
    }
    // Reached also by ExecuteDialog when there is no SQL text to rewrite, so the dataset is opened
    // if closed.
    if (!DS->Active()) DS->Open();
    DetachFilterEvent(DS);
    if (daIsKindOf(DS, u"TdaTable")) ApplyTableRange(DS);
    // With no criteria and the option set, no event is attached. Filtered stays on only when a
    // filter text remains and the text is in use.
    if (FieldInfo->Count() == 0 && OnFilterPropertyOptions.Contains(fdClearWhenNoCriteria)) {
        DS->SetFiltered(Kind != fdUseOnFilter && !Trim(DS->Filter()).empty());
        return true;
    }
    // The handler holds the hidden form as it is now and sends each record to its OnFilterEvent.
    TdaDummyForm* Fetch = FDummyForm;
    const TFilterRecordEvent Handler = [Fetch](TDataSet* D, bool& Accept) {
        Fetch->OnFilterEvent(D, Accept);
    };
    const bool OwnEvent = daSetOnFilter(DS, Handler);
    if (!OwnEvent) DS->SetOnFilterRecord(Handler);
    // A dataset filters anew when its filtering is switched off and on; a library dataset does
    // so itself when its event changes.
    if (!OwnEvent || daIsKindOf(DS, u"TClientDataSet")) {
        TValueScope<bool> Skip(FSkipClearing, true);
        DS->SetFiltered(false);
        DS->SetFiltered(true);
    }
    return true;
}

namespace {

// Whether every word of a value (or a bound) is valid for the field's type; the first bad one
// in Bad.
bool ValuesFitType(TdaFilterDialog* D, TdaFieldInfo* C, TFieldType T, String& Bad) {
    // Starts, contains and ends with compare the text a field shows: any text is a value there.
    const bool Typed = C->MatchType == fdMatchExact || C->MatchType == fdMatchRange;
    // Bounds are checked with Bound true, so any Boolean bound passes; start, contains and ends
    // accept any text without control characters.
    auto Fits = [&](const String& W) {
        return !daFilterHasControlChars(W) &&
               (!Typed || daFilterWordFitsType(T, W, C->MatchType == fdMatchRange));
    };
    if (C->MatchType == fdMatchRange) {
        // Both bounds must fit; an empty bound always fits.
        for (const String& B : {C->MinValue, C->MaxValue})
            if (!Fits(B)) {
                Bad = B;
                return false;
            }
        return true;
    }
    // Control characters are looked for in the whole value before it is split.
    if (daFilterHasControlChars(C->FilterValue)) {
        Bad = C->FilterValue;
        return false;
    }
    std::vector<String> Words;
    int Op;
    D->SplitWords(C->FilterValue, Words, Op);
    for (const String& W : Words)
        if (!daSameText(Trim(W), D->FieldOperators()->NullChar()) && !Fits(W)) {
            Bad = W;
            return false;
        }
    return true;
}

} // namespace

// Returns false with no dataset, for local filtering on a closed dataset, on an unfit value, or on
// EAbort. Other exceptions, such as a query that fails to open, go on to the caller. The scope
// guard restores the cursor and clears Form on every exit.
bool TdaFilterDialog::ExecuteDialog(bool ExecuteQuery, TStrings* ReturnWhereClause) {
    TDataSet* DS = GetPrimaryDataSet();
    if (!DS) return false;
    if (!DS->Active() && FFilterMethod == fdByFilter) {
        MessageDlg(u"Dataset must be active to perform local filtering (FilterMethod=fdByFilter).", mtError,
                   TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    if (FFieldOperators->OrChar() == FFieldOperators->AndChar())
        MessageDlg(u"And and Or Operators have the same value.", mtWarning, TMsgDlgButtons{mbOK}, 0);
    Form = nullptr;
    const TCursor OldCursor = Screen ? Screen->Cursor() : crDefault;
    if (Screen) Screen->SetCursor(crHourGlass);
    std::unique_ptr<TdaFilterDlg> Dlg;
    auto Restore = TScopeExit([&] {
        if (Screen) Screen->SetCursor(OldCursor);
        Form = nullptr;
    });
    bool Result = true, Apply = true;
    // With the dialog, its criteria replace this component's only after OK and when the filter
    // changed or the dataset is not filtered now. Without the dialog, the criteria already held
    // are applied to a refreshed field list.
    if (FShowDialog) {
        Dlg.reset(new TdaFilterDlg(Application, this));
        Form = Dlg.get();
        if (Options.Contains(fdSizeable)) Dlg->SetBorderStyle(Forms::bsSizeable);
        Dlg->SetCaption(FCaption);
        Dlg->RefreshFieldList(true);
        Result = Dlg->ShowModal() == mrOk;
        // A dataset with its own filtering switch says by that switch whether it is filtered now,
        // any other by its Filtered flag (also when its own filter text does the filtering).
        const bool Filtered =
            IsPublishedProp(DS, u"OnFilterOptions") ? (daGetOnFilterOptions(DS) & 1) != 0 : DS->Filtered();
        Apply = Result && (Dlg->FilterChanged || !Filtered);
        if (Apply) {
            // The pointers move to FieldInfo, and the dialog's list is emptied so they are deleted
            // only here.
            FreeCriteria(FieldInfo.get());
            for (int I = 0; I < Dlg->FieldInfo->Count(); ++I)
                FieldInfo->Add(Dlg->FieldInfo->Items(I));
            Dlg->FieldInfo->Clear();
        }
    } else
        InitFields();
    // OK with nothing to apply returns true and leaves the dataset as it is.
    if (!Apply) return Result;
    // Values are checked before anything is applied: a word that is not a number or a date of
    // its field names itself, and the dataset and its SQL stay as they were.
    for (int I = 0; I < FieldInfo->Count(); ++I) {
        TdaFieldInfo* C = Criterion(I);
        // The field type comes from the dataset field, else the field list, else ftUnknown, under
        // which any text fits.
        const String Name = C->FieldName.empty() ? C->DisplayLabel : C->FieldName;
        TField* F = DS->FindField(Name);
        TdaDBFieldInfo* Info = GetDBInfoForField(Name);
        const TFieldType T = F ? F->DataType() : Info ? Info->FieldType : ftUnknown;
        String Bad;
        if (!ValuesFitType(this, C, T, Bad)) {
            MessageDlg(Format(u"'%s' is not a valid value for the field %s.", {Trim(Bad), Name}), mtWarning,
                       TMsgDlgButtons{mbOK}, 0);
            return false;
        }
    }
    // A dataset that keeps its own filtering switch has it turned on.
    daSetOnFilterEnabled(DS, true);
    // A dataset without SQL text to rewrite is filtered on the client, whatever the method says.
    TDataSet* SqlDataSet = GetSQLDataSet(DS);
    // With ExecuteQuery false only the where clause is built, so this counts as having SQL text.
    const bool HasSQLText = daIsKindOf(DS, u"TQuery") || !ExecuteQuery ||
                            (SqlDataSet && GetPropInfo(SqlDataSet, GetSQLPropertyName()));
    try {
        // A query rewrite returns true once done; local filtering returns ApplyByFilter's own
        // result.
        if (FFilterMethod == fdByQueryModify && HasSQLText)
            ApplyByQuery(ExecuteQuery, ReturnWhereClause);
        else
            return ApplyByFilter();
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

bool TdaFilterDialog::Execute() {
    // Runs the query and returns no where clause.
    return ExecuteDialog(true, nullptr);
}

void TdaFilterDialog::ApplyFilter() {
    // The dialog is off only for this call, and the flag comes back afterwards; the criteria held
    // are applied as they stand.
    TValueScope<bool> NoForm(FShowDialog, false);
    InitFields();
    Execute();
}

void TdaFilterDialog::Published(TPublisher<TdaFilterDialog>& P) {
    using T = TdaFilterDialog;
    // DataSource and FilterMethod are registered with their setters, and the defaults are those
    // given with Default().
    P.Property(u"DataSource", &T::DataSource, &T::SetDataSource);
    P.Property(u"Options", &T::Options)
        .Default(TdaFilterDialogOptions{fdShowCaseSensitive, fdShowOKCancel, fdShowViewSummary,
                                        fdShowFieldOrder, fdShowValueRangeTab});
    P.Property(u"SortBy", &T::SortBy).Default(fdSortByFieldNo);
    P.Property(u"Caption", &T::Caption, &T::SetCaption);
    P.Property(u"FilterMethod", &T::FilterMethod, &T::SetFilterMethod).Default(fdByFilter);
    P.Property(u"DefaultMatchType", &T::DefaultMatchType).Default(fdDefMatchStart);
    P.Property(u"DefaultFilterBy", &T::DefaultFilterBy).Default(fdSmartFilter);
    P.Property(u"DefaultField", &T::DefaultField);
    P.Property(u"FieldsFetchMethod", &T::FieldsFetchMethod).Default(fmUseTTable);
    P.Property(u"FieldOperators", &T::FieldOperators);
    P.Property(u"Rounding", &T::Rounding);
    P.Property(u"FilterPropertyOptions", &T::FilterPropertyOptions);
    P.Property(u"OnFilterPropertyOptions", &T::OnFilterPropertyOptions)
        .Default(TdaOnFilterPropertyOptions{fdClearWhenNoCriteria, fdClearWhenCloseDataSet});
    P.Property(u"SelectedFields", &T::SelectedFields, &T::SetSelectedFields);
    P.Property(u"FilterOptimization", &T::FilterOptimization).Default(fdNone);
    P.Property(u"UpperRangePadChar", &T::UpperRangePadChar).Default(u'z');
    P.Property(u"DlgHeight", &T::DlgHeight, &T::SetDlgHeight).Default(267);
    P.Property(u"QueryFormatDateMode", &T::QueryFormatDateMode).Default(qfdMonthDayYear);
    P.Property(u"SQLTables", &T::SQLTables);
    P.Property(u"SQLUpperString", &T::SQLUpperString);
    P.Property(u"SQLPropertyName", &T::SQLPropertyName);
    P.Property(u"OnInitDialog", &T::OnInitDialog);
    P.Property(u"OnExecuteSQL", &T::OnExecuteSQL);
    P.Property(u"OnEncodeValue", &T::OnEncodeValue);
    P.Property(u"OnEncodeDateTime", &T::OnEncodeDateTime);
    P.Property(u"OnSelectField", &T::OnSelectField);
    P.Property(u"OnInitTempDataSet", &T::OnInitTempDataSet);
    P.Property(u"OnAcceptFilterRecord", &T::OnAcceptFilterRecord);
    P.Property(u"OnDialogSummary", &T::OnDialogSummary);
}

// ---- Record matching ------------------------------------------------------------------------------

TdaDummyForm::TdaDummyForm(TComponent* AOwner) : TCustomForm(AOwner) {}

bool TdaDummyForm::IsNullValue(const String& Token, const String& Value, const String& NullStr) const {
    // True only for an empty value together with the null word, compared without case.
    return Value.empty() && daSameText(Token, NullStr);
}

TParam* TdaDummyForm::GetFilterField(const String& AFieldName) {
    // A library dataset may give its own parameter. Otherwise the one FFilterParam is filled again
    // on each call, so the pointer returned holds the latest field only.
    if (TParam* Own = daCallFilterField(DataSet, AFieldName)) return Own;
    TField* F = DataSet->FindField(AFieldName);
    if (!F) throw EDatabaseError(Format(u"Field '%s' not found", {AFieldName}));
    FFilterParam.Name = AFieldName;
    FFilterParam.DataType = F->DataType() == ftTimeStamp ? ftDateTime : F->DataType();
    FFilterParam.Value = F->Value();
    return &FFilterParam;
}

void TdaDummyForm::OnFilterEvent(TDataSet* ADataSet, bool& Accept) {
    // Kept so that GetFilterField and CheckFilterField read the record being filtered.
    DataSet = ADataSet;
    auto* D = static_cast<TdaFilterDialog*>(DlgComponent);
    Accept = true;
    bool DefaultFiltering = true;
    // The program's handler can reject a record, or set DefaultFiltering false to have its own
    // Accept stand alone.
    D->DoAcceptFilterRecord(ADataSet, Accept, DefaultFiltering);
    if (!Accept || !DefaultFiltering) return;
    // Criteria combine with and: the first rejection ends the loop.
    for (int I = 0; I < D->FieldInfo->Count() && Accept; ++I) {
        TdaFieldInfo* C = D->Criterion(I);
        if (C->FieldName.empty()) C->FieldName = C->DisplayLabel;
        Accept = CheckFilterField(I);
        // A criterion that compares nothing (a keyword, no match) keeps every record, also with an
        // Or word or "not", as the filter text and the SQL write nothing for it.
        if (C->MatchType == fdMatchKeyword || C->MatchType == fdMatchNone)
            Accept = true;
        else if (C->NonMatching && C->MatchType != fdMatchRange)
            Accept = !Accept;
    }
}

// Per criterion index, the split, trimmed and folded words are cached. They are made again when
// the value, the case rule or any operator word changes. The reference stays valid until a call
// with a higher index grows the vector.
const TdaDummyForm::TPreparedWords& TdaDummyForm::PreparedWords(int Index) {
    auto* D = static_cast<TdaFilterDialog*>(DlgComponent);
    TdaFieldInfo* C = D->Criterion(Index);
    if (FPrepared.size() <= size_t(Index)) FPrepared.resize(size_t(Index) + 1);
    TPreparedWords& P = FPrepared[size_t(Index)];
    const TdaFieldOperators* O = D->FieldOperators();
    if (P.Made && P.Value == C->FilterValue && P.CaseSensitive == C->CaseSensitive && P.OrW == O->OrChar() &&
        P.AndW == O->AndChar() && P.NullW == O->NullChar())
        return P;
    P.Value = C->FilterValue;
    P.CaseSensitive = C->CaseSensitive;
    P.OrW = O->OrChar();
    P.AndW = O->AndChar();
    P.NullW = O->NullChar();
    D->SplitWords(P.Value, P.Words, P.Operator);
    P.Wanted.clear();
    P.IsNull.clear();
    for (String& W : P.Words) {
        W = Trim(W);
        // Wanted is folded unless the criterion is case-sensitive, so the search word is folded
        // once rather than for every record.
        P.Wanted.push_back(P.CaseSensitive ? W : FoldedText(W));
        P.IsNull.push_back(daSameText(W, P.NullW));
    }
    P.Made = true;
    return P;
}

// Matches one criterion against the current record. Verdict starts true for and or a single word
// and false for or: no word matching under or rejects, every word matching otherwise accepts.
bool TdaDummyForm::CheckFilterField(int Index) {
    auto* D = static_cast<TdaFilterDialog*>(DlgComponent);
    TdaFieldInfo* C = D->Criterion(Index);
    TField* F = DataSet->FindField(C->FieldName);
    if (!F) throw EDatabaseError(Format(u"Field '%s' not found", {C->FieldName}));
    const TFieldType T = F->DataType();
    static const TPreparedWords NoWords;
    const TPreparedWords& P = C->MatchType != fdMatchRange ? PreparedWords(Index) : NoWords;
    const int Op = P.Operator;
    bool Verdict = Op != 1;

    // A library dataset reads its values for the filter itself.
    if (FReadingClass != DataSet->ClassType()) {
        FReadingClass = DataSet->ClassType();
        FOwnReading = MethodAddress(DataSet, u"daFilterField") != nullptr;
    }
    const bool OwnReading = FOwnReading;
    String Value;
    StringView Text;
    bool Viewed = false;
    // A null field leaves the text empty, so null matches as the empty text. Dates use the
    // locale's texts, as the filter text writes them.
    if (!F->IsNull()) {
        if (T == ftDate)
            Value = DateToStr(F->AsDateTime());
        else if (T == ftTime)
            Value = TimeToStr(F->AsDateTime());
        else if (T == ftDateTime || T == ftTimeStamp)
            Value = DateTimeToStr(F->AsDateTime());
        else if (daFilterIsMemoType(T)) {
            // Rich text is matched on its plain text: the whole text is turned, then cut.
            D->MemoBuffer = daFieldPlainText(F);
            // With a limit of 1000, a memo of 5000 characters is matched on its first 1000 only.
            if (int(D->MemoBuffer.size()) > daGetFilterMemoSize())
                D->MemoBuffer.resize(size_t(daGetFilterMemoSize()));
            Value = D->MemoBuffer;
        } else if (OwnReading)
            Value = GetFilterField(C->FieldName)->AsString();
        else if (F->DisplayTextView(Text))
            Viewed = true; // a text field's text where it lies, rather than a copy for every record
        else
            Value = F->AsString();
    }
    if (!Viewed) Text = Value;
    const bool Fold = !C->CaseSensitive;

    if (C->MatchType == fdMatchRange) {
        const String Min = Trim(C->MinValue), Max = Trim(C->MaxValue);
        if (Min.empty() && Max.empty()) return true; // no bound: every value, none included
        // Only texts, numbers and dates have ranges: any other field (a Boolean, a memo) keeps
        // every record, null ones too.
        if (!daFilterIsStringType(T) && !IsWholeType(T) && !IsFloatType(T) && !daFilterIsDateType(T))
            return true;
        // A null text is the empty text; a null number or date lies in no bounded range.
        if (F->IsNull() && !daFilterIsStringType(T)) return false;
        // With Min set, a null text, which reads as empty, sorts below the minimum and is dropped.
        // With only a maximum it is kept, as RangeTakesEmptyText writes it.
        if (daFilterIsStringType(T)) {
            const String Folded = Fold ? AnsiUpperCase(String(Text)) : String(Text);
            String Lo = C->CaseSensitive ? Min : AnsiUpperCase(Min);
            String Hi = Max;
            if (D->UpperRangePadChar && !Hi.empty() && int(Hi.size()) < F->Size())
                Hi += String(size_t(F->Size()) - Hi.size(), D->UpperRangePadChar);
            if (!C->CaseSensitive) Hi = AnsiUpperCase(Hi);
            if (!Min.empty() && CompareStr(Folded, Lo) < 0) return false;
            if (!Max.empty() && CompareStr(Folded, Hi) > 0) return false;
            return true;
        }
        if (IsWholeType(T)) {
            const Int64 V = F->AsLargeInt();
            // The bounds passed the value check before filtering began, so they read as integers.
            if (!Min.empty() && V < StrToInt64(Min)) return false;
            if (!Max.empty() && V > StrToInt64(Max)) return false;
            return true;
        }
        if (IsFloatType(T)) {
            const double V = F->AsFloat(), E = D->Rounding()->Epsilon;
            // Minimum 10 keeps a value of 9.99995, since 10 is not above 9.99995 + 0.0001.
            if (!Min.empty() && StrToFloat(Min) > V + E) return false;
            if (!Max.empty() && StrToFloat(Max) < V - E) return false;
            return true;
        }
        if (daFilterIsDateType(T)) {
            const double V = F->AsDateTime();
            TDateTime Lo, Hi;
            // A bound that does not parse is ignored. A date field compares against the bound's
            // day alone.
            if (!Min.empty() && ParseDateTimeText(Min, T, Lo) && V < DayOfDateField(T, Lo)) return false;
            if (!Max.empty() && ParseDateTimeText(Max, T, Hi)) {
                Hi = DayOfDateField(T, Hi);
                // Maximum 3/7/2024 keeps 7 March at 18:00 and drops 8 March at 00:00.
                if ((T == ftDateTime || T == ftTimeStamp) && IsWholeDayMaximum(Max)) {
                    if (V >= std::floor(double(Hi)) + 1) return false;
                } else if (V > double(Hi))
                    return false;
            }
            return true;
        }
        return true;
    }
    // These match types compare nothing; OnFilterEvent keeps the record whatever is returned.
    if (C->MatchType == fdMatchKeyword || C->MatchType == fdMatchNone) return Verdict;

    for (size_t I = 0; I < P.Words.size(); ++I) {
        bool M;
        // The null word matches an empty text, whether the field is null or holds an empty text.
        if (P.IsNull[I])
            M = Text.empty();
        else {
            const String& Want = P.Wanted[I];
            switch (C->MatchType) {
            case fdMatchStart:
                M = daFoldedTextMatches(Text, Want, Fold, tmStart);
                break;
            case fdMatchAny:
                M = daFoldedTextMatches(Text, Want, Fold, tmAnywhere);
                break;
            case fdMatchEnd:
                M = daFoldedTextMatches(Text, Want, Fold, tmEnd);
                break;
            default: // exact
                // A whole-text match comes first; otherwise numbers, dates and Booleans compare by
                // value, so 007 matches the integer 7. Floats compare exactly here, without the
                // epsilon.
                if (daFoldedTextMatches(Text, Want, Fold, tmWhole))
                    M = true;
                else if (daFilterIsStringType(T) || daFilterIsMemoType(T) || F->IsNull() || Want.empty())
                    M = false;
                else if (IsWholeType(T)) {
                    Int64 X;
                    M = TryStrToInt64(Want, X) && X == F->AsLargeInt();
                } else if (IsFloatType(T)) {
                    double X;
                    M = TryStrToFloat(Want, X) && X == F->AsFloat();
                } else if (daFilterIsDateType(T)) {
                    TDateTime X;
                    M = ParseDateTimeText(Want, T, X) && DayOfDateField(T, X) == double(F->AsDateTime());
                } else if (T == ftBoolean) // "True" or "False", as the value check leaves it
                    M = daSameText(Want, u"TRUE") == F->AsBoolean();
                else
                    M = false;
            }
        }
        // Under or the first matching word accepts, and under and the first miss rejects.
        if (Op == 1 && M) return true;
        if (Op != 1 && !M) return false;
    }
    return Verdict;
}
