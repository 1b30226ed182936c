#pragma once
// The filter dialog: per-field criteria (TdaFieldInfo) that restrict a dataset, either on the
// client (its record-filter event or its filter text) or by writing them into the WHERE clause
// of the dataset's SQL text and reopening it. The form that edits the criteria and the summary
// view are in daFilterForm.h.
//
// The grid's title menu fills FieldInfo itself and calls ApplyFilter; a navigator button calls
// Execute.

#include "dataaware/foundation/daCustomDialog.h"
#include "platform/base/Collection.h"
#include "platform/base/Lists.h"
#include "platform/base/Set.h"
#include "platform/base/Variant.h"
#include "platform/data/DB.h"
#include "platform/gui/Forms.h"

#include <memory>
#include <vector>

DECLARE_ENUM(TdaFilterMatchType, Byte, fdMatchStart, fdMatchAny, fdMatchExact, fdMatchEnd, fdMatchRange,
             fdMatchKeyword, fdMatchNone)
DECLARE_ENUM(TdaFilterDialogOption, Byte, fdShowCaseSensitive, fdShowOKCancel, fdShowViewSummary,
             fdShowFieldOrder, fdShowValueRangeTab, fdCaseSensitive, fdShowNonMatching, fdHidePartialAnywhere,
             fdDisableDateTimePicker, fdSizeable, fdTabsAtTop)
using TdaFilterDialogOptions = TSet<TdaFilterDialogOption>;
DECLARE_ENUM(TdaFilterDialogSort, Byte, fdSortByFieldName, fdSortByFieldNo)
DECLARE_ENUM(TdaFilterMethod, Byte, fdByFilter, fdByQueryModify, fdByQueryParams)
DECLARE_ENUM(TdaFilterDefaultMatchType, Byte, fdDefMatchStart, fdDefMatchAny, fdDefMatchExact)
DECLARE_ENUM(TdaFilterDefaultFilterBy, Byte, fdSmartFilter, fdFilterByRange, fdFilterByValue)
DECLARE_ENUM(TdaFieldsFetchMethod, Byte, fmUseTTable, fmUseSQL, fmUseTFields)
DECLARE_ENUM(TdaFilterOptimization, Byte, fdNone, fdUseAllIndexes, fdUseActiveIndex)
DECLARE_ENUM(TdaQueryFormatDateMode, Byte, qfdMonthDayYear, qfdDayMonthYear, qfdYearMonthDay)
DECLARE_ENUM(TdaDatasetFilterType, Byte, fdUseOnFilter, fdUseFilterProp, fdUseBothFilterTypes)
DECLARE_ENUM(TdaRoundingMethod, Byte, fdrmFixed, fdrmRelative)
DECLARE_ENUM(TdaOnFilterPropertyOption, Byte, fdClearWhenNoCriteria, fdClearWhenCloseDataSet)
using TdaOnFilterPropertyOptions = TSet<TdaOnFilterPropertyOption>;

class TdaFilterDialog;
class TdaFilterDlg;

// One criterion.
class TdaFieldInfo : public TObject {
    DECLARE_CLASS(TdaFieldInfo, TObject)
public:
    String FieldName;
    String DisplayLabel;
    TdaFilterMatchType MatchType = fdMatchStart;
    String FilterValue;
    String MinValue, MaxValue;
    bool CaseSensitive = false;
    bool NonMatching = false;
    int Tag = 0;
    String TagString;
};

// A field that can be searched.
class TdaDBFieldInfo : public TObject {
    DECLARE_CLASS(TdaDBFieldInfo, TObject)
public:
    String LogicalFieldName;
    String PhysicalFieldName;
    String TableName;
    TFieldType FieldType = ftUnknown;
    String DisplayLabel;
    int Size = 0;
};

class TdaFieldOperators : public TPersistent {
    DECLARE_CLASS(TdaFieldOperators, TPersistent)
public:
    const String& OrChar() const { return FOrChar; }
    void SetOrChar(const String& Value) { SetOperator(FOrChar, Value); }
    const String& AndChar() const { return FAndChar; }
    void SetAndChar(const String& Value) { SetOperator(FAndChar, Value); }
    const String& NullChar() const { return FNullChar; }
    void SetNullChar(const String& Value) { SetOperator(FNullChar, Value); }

private:
    void SetOperator(String& Target, const String& Value);
    String FOrChar = u"or", FAndChar = u"and", FNullChar = u"null";
    static void Published(TPublisher<TdaFieldOperators>& P);
};

class TdaFilterDialogRounding : public TPersistent {
    DECLARE_CLASS(TdaFilterDialogRounding, TPersistent)
public:
    double Epsilon = 0.0001;
    TdaRoundingMethod RoundingMethod = fdrmFixed;

private:
    static void Published(TPublisher<TdaFilterDialogRounding>& P);
};

class TdaFilterPropertyOptions : public TPersistent {
    DECLARE_CLASS(TdaFilterPropertyOptions, TPersistent)
public:
    TdaDatasetFilterType DatasetFilterType = fdUseOnFilter;
    bool UseLikeOperator = false;
    String LikeWildcardChar = u"%";
    bool LikeSupportsUpperKeyword = false;
    bool UseBracketsAroundFields = true;

private:
    static void Published(TPublisher<TdaFilterPropertyOptions>& P);
};

class TdaSQLTablesCollectionItem : public TCollectionItem {
    DECLARE_CLASS(TdaSQLTablesCollectionItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    String TableName, TableAliasName;
    String GetDisplayName() const override;

private:
    static void Published(TPublisher<TdaSQLTablesCollectionItem>& P);
};

class TdaSQLTablesCollection : public TCollection {
    DECLARE_CLASS(TdaSQLTablesCollection, TCollection)
public:
    explicit TdaSQLTablesCollection(TdaFilterDialog* AOwner);
    TdaSQLTablesCollectionItem* Items(int Index) const {
        return static_cast<TdaSQLTablesCollectionItem*>(TCollection::Items(Index));
    }
    TPersistent* GetOwner() const override;

private:
    TdaFilterDialog* FOwner;
};

// The hidden form that evaluates every record against the criteria (the record-filter event).
class TdaDummyForm : public TCustomForm {
    DECLARE_CLASS(TdaDummyForm, TCustomForm)
public:
    explicit TdaDummyForm(TComponent* AOwner);
    TParam* GetFilterField(const String& AFieldName);
    bool IsNullValue(const String& Token, const String& Value, const String& NullStr) const;
    bool CheckFilterField(int Index);
    void OnFilterEvent(TDataSet* ADataSet, bool& Accept);

    TComponent* DlgComponent = nullptr;
    bool MatchAny = false;
    TDataSet* DataSet = nullptr;

private:
    // A criterion's words as matching uses them, made again only when what they come from changes:
    // the filter asks for every record, and the words are the same for all of them.
    struct TPreparedWords {
        String Value, OrW, AndW, NullW;
        bool CaseSensitive = false, Made = false;
        int Operator = 0;
        std::vector<String> Words;  // trimmed
        std::vector<String> Wanted; // as compared: folded unless case-sensitive
        std::vector<bool> IsNull;   // the word that stands for an empty value
    };
    const TPreparedWords& PreparedWords(int Index);
    TParam FFilterParam;
    std::vector<TPreparedWords> FPrepared;
    TClass FReadingClass = nullptr;
    bool FOwnReading = false;
};

using TdaFilterDlgEvent = std::function<void(TdaFilterDlg* Dialog)>;
using TdaExecuteSQLEvent = std::function<void(TdaFilterDlg* Dialog, TDataSet* Query)>;
using TdaEncodeValueEvent =
    std::function<void(TFieldType AFieldType, const String& AFieldName, String& AUserValue)>;
using TdaEncodeDateTimeEvent = std::function<void(TDateTime ADateTime, TFieldType AFieldType,
                                                  const String& AFieldName, String& FormattedDateStr)>;
using TdaFilterSelectFieldEvent =
    std::function<void(TObject* Sender, const String& FieldName, String& PictureMask, TStrings* ComboList)>;
using TdaInitTempDataSetEvent =
    std::function<void(TObject* Sender, TDataSet* OrigDataSet, TDataSet* TempDataSet)>;
using TdaAcceptFilterRecordEvent =
    std::function<void(TObject* Sender, TDataSet* DataSet, bool& Accept, bool& DefaultFiltering)>;
using TdaDialogSummaryEvent = std::function<void(TObject* Sender, TList* AFieldInfo, bool& DoDefault)>;

class TdaFilterDialog : public TdaCustomDialog {
    DECLARE_CLASS(TdaFilterDialog, TdaCustomDialog)
public:
    explicit TdaFilterDialog(TComponent* AOwner);
    ~TdaFilterDialog() override;

    bool Execute() override;
    TDataSet* GetPrimaryDataSet() override;
    // Shows the form (unless ApplyFilter runs) and applies the criteria. With ExecuteQuery false
    // an SQL rewrite only builds the WHERE lines; ReturnWhereClause receives them.
    bool ExecuteDialog(bool ExecuteQuery, TStrings* ReturnWhereClause);
    // Applies FieldInfo as it stands, without the form.
    void ApplyFilter();
    // Frees the criteria; puts back the SQL text saved before the first rewrite. It does not
    // refilter or reopen the dataset.
    void ClearFilter();
    TdaFieldInfo* AddFieldInfo();
    TdaDBFieldInfo* GetDBInfoForField(const String& AFilterFieldName);
    void AddDependent(TComponent* C);
    void RemoveDependent(TComponent* C);

    // The field list (the fields that can be searched), as InitFields made it.
    int DBFieldCount() const { return int(FFieldList.size()); }
    TdaDBFieldInfo* DBField(int Index) const { return FFieldList[size_t(Index)].get(); }

    // The WHERE lines of the criteria (SQL rewrite); false after a warning (unknown field).
    bool BuildWhereLines(TStrings* Lines);
    // The dataset filter text lines; false after a warning.
    bool BuildFilterText(TStrings* Lines);
    // A value or bound as text of generated SQL or filter text (dates by QueryFormatDateMode).
    String DateTimeText(const String& Text, TFieldType Type, const String& FieldName, bool ForSQL);
    // Splits a value text into its words and says which operator joins them (0 none, 1 or, 2 and).
    void SplitWords(const String& Value, std::vector<String>& Words, int& Operator) const;

    virtual void DoDialogSummary(TList* AFieldInfo);
    virtual String GetSQLPropertyName();
    virtual void DoInitDialog();
    virtual void DataSetActiveChanged(bool Value);
    virtual void DoSelectField(const String& FieldName, String& PictureMask, TStrings* ComboList);
    virtual void DoInitTempDataSet(TDataSet* OrigDataSet, TDataSet* TempDataSet);
    virtual void DoAcceptFilterRecord(TDataSet* DataSet, bool& Accept, bool& DefaultFiltering);
    virtual void InitSQLFields();
    virtual void InitDataSetFields();
    virtual void ApplyWhereClause(TStrings* WhereLines);
    virtual TDataSet* GetSQLDataSet(TDataSet* DataSet);
    // Rebuilds the field list: from the SQL text's tables for an SQL rewrite, else from the
    // dataset's fields.
    virtual void InitFields();

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    TdaFilterMethod FilterMethod() const { return FFilterMethod; }
    void SetFilterMethod(TdaFilterMethod Value);
    int DlgHeight() const { return FDlgHeight; }
    void SetDlgHeight(int Value) {
        if (Value > 267) FDlgHeight = Value;
    }
    TStrings* SelectedFields() const { return FSelectedFields.get(); }
    void SetSelectedFields(TStrings* Value) { FSelectedFields->Assign(Value); }
    TdaFieldOperators* FieldOperators() const { return FFieldOperators.get(); }
    TdaFilterDialogRounding* Rounding() const { return FRounding.get(); }
    TdaFilterPropertyOptions* FilterPropertyOptions() const { return FFilterPropertyOptions.get(); }
    TdaSQLTablesCollection* SQLTables() const { return FSQLTables.get(); }
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value) { FCaption = Value; }
    // The SQL text saved before the first rewrite (empty until then).
    TStrings* SavedSQL() const { return FSavedSQL.get(); }

    TdaFilterDialogOptions Options{fdShowCaseSensitive, fdShowOKCancel, fdShowViewSummary, fdShowFieldOrder,
                                   fdShowValueRangeTab};
    TdaFilterDialogSort SortBy = fdSortByFieldNo;
    TdaFilterDefaultMatchType DefaultMatchType = fdDefMatchStart;
    TdaFilterDefaultFilterBy DefaultFilterBy = fdSmartFilter;
    String DefaultField;
    TdaFieldsFetchMethod FieldsFetchMethod = fmUseTTable;
    TdaOnFilterPropertyOptions OnFilterPropertyOptions{fdClearWhenNoCriteria, fdClearWhenCloseDataSet};
    TdaFilterOptimization FilterOptimization = fdNone;
    Char UpperRangePadChar = u'z';
    TdaQueryFormatDateMode QueryFormatDateMode = qfdMonthDayYear;
    String SQLUpperString;
    String SQLPropertyName;

    TdaFilterDlgEvent OnInitDialog;
    TdaExecuteSQLEvent OnExecuteSQL;
    TdaEncodeValueEvent OnEncodeValue;
    TdaEncodeDateTimeEvent OnEncodeDateTime;
    TdaFilterSelectFieldEvent OnSelectField;
    TdaInitTempDataSetEvent OnInitTempDataSet;
    TdaAcceptFilterRecordEvent OnAcceptFilterRecord;
    TdaDialogSummaryEvent OnDialogSummary;

    String MemoBuffer;
    TdaFilterDlg* Form = nullptr;
    std::unique_ptr<TList> FieldInfo; // of TdaFieldInfo, owned
    bool FieldsInDblQuotes = false;
    Variant Patch;
    std::unique_ptr<TStringList> SQLWhereClause;

    TdaFieldInfo* Criterion(int Index) const { return static_cast<TdaFieldInfo*>(FieldInfo->Items(Index)); }
    static void FreeCriteria(TList* List);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TdaDummyForm;
    friend class TdaFilterDataLink;
    bool PatchOn(int Index) const;
    // The SQL text of the dataset as lines (false when it has no such property).
    bool ReadSQL(TDataSet* DS, TStrings* Lines);
    void WriteSQL(TDataSet* DS, TStrings* Lines);
    bool ApplyByFilter();
    void ApplyByQuery(bool ExecuteQuery, TStrings* ReturnWhereClause);
    void DetachFilterEvent(TDataSet* DS);
    // The library table's index range for the first criterion an index serves.
    void ApplyTableRange(TDataSet* DS);
    bool SetTableRange(TDataSet* DS, TdaFieldInfo* C, const String& FieldName);
    String ColumnText(const TdaDBFieldInfo* Info) const;
    String QuotedWord(const String& Word, bool Sql) const;
    // The rules all roads share. A value criterion as one condition of the filter text (Sql
    // false) or of the SQL; empty when it has no word. OnEncodeValue hears EventName, and
    // OnEncodeDateTime DateName, the field's name on every road.
    String ValueCondition(TdaFieldInfo* C, TFieldType T, const String& Column, const String& EventName,
                          const String& DateName, bool Sql);
    // A range criterion's bounds as a road writes them (empty for an open side), the operators
    // before them, and whether they are quoted; false for a type that has no ranges.
    bool RangeBounds(TdaFieldInfo* C, TFieldType T, int Size, const String& EventName, const String& DateName,
                     bool Sql, String& Column, String& Min, String& Max, String& MaxOp, bool& Quoted);
    String UpperName() const { return SQLUpperString.empty() ? String(u"Upper") : SQLUpperString; }

    std::unique_ptr<TDataLink> FDataLink;
    TdaDummyForm* FDummyForm;
    std::vector<std::unique_ptr<TdaDBFieldInfo>> FFieldList;
    std::unique_ptr<TStringList> FSavedSQL;
    std::vector<TComponent*> FDependents;
    std::unique_ptr<TStringList> FSelectedFields;
    std::unique_ptr<TdaFieldOperators> FFieldOperators;
    std::unique_ptr<TdaFilterDialogRounding> FRounding;
    std::unique_ptr<TdaFilterPropertyOptions> FFilterPropertyOptions;
    std::unique_ptr<TdaSQLTablesCollection> FSQLTables;
    TdaFilterMethod FFilterMethod = fdByFilter;
    int FDlgHeight = 267;
    String FCaption;
    bool FShowDialog = true, FSkipClearing = false, FRangeApplied = false;

    static void Published(TPublisher<TdaFilterDialog>& P);
};

// The type groups the filter's rules name.
bool daFilterIsNumericType(TFieldType T); // whole and fractional numbers, boolean
bool daFilterIsDateType(TFieldType T);    // date, time, date-time, timestamp
bool daFilterIsStringType(TFieldType T);  // string, fixed-char, wide string
bool daFilterIsMemoType(TFieldType T);    // blob, memo and their kinds
// A value or bound holding control characters (NUL among them): no filter takes it.
bool daFilterHasControlChars(const String& S);
// Whether a word (trimmed) may stand as a value of a field of type T: numbers and dates must
// read as one; a Boolean takes its own texts, "True" and "False" in any case, and no number,
// which the roads would read three ways. Bounds of a range are checked only where the range
// compares (a Boolean's range keeps every record, whatever its bounds).
bool daFilterWordFitsType(TFieldType T, const String& Word, bool Bound);
