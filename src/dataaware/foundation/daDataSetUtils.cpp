/*
 * Helpers that data-aware controls use on datasets they reach as TObject or TDataSet: field and
 * text checks, copying a field's value into a raw parameter buffer, choosing and switching
 * indexes, incremental search and locate, and calculated lookup fields. Dataset settings such as
 * IsSQLBased, NarrowSearch or indexName are read and written through daGetVariable and
 * daSetVariable, so one path serves several dataset classes. SQL-based tables that sync by range
 * are moved by setting ranges, and other datasets by Locate or an index name. Slow repositioning
 * runs inside TBusyDataSet, and the lookup functions share the InLookup flag that blocks nested
 * calculated lookups.
 */
#include "dataaware/foundation/daDataSetUtils.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDateUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Encoding.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Questions.h"
#include "platform/gui/Forms.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The splitting itself is daSplitToList's; this only copies the list's strings into a vector in
// their order.
std::vector<String> Split(const String& Text, Char Delimiter) {
    TStringList L;
    daSplitToList(Text, Delimiter, &L);
    std::vector<String> Parts;
    for (int I = 0; I < L.Count(); ++I)
        Parts.push_back(L.Strings(I));
    return Parts;
}

// Between goes only between parts, so {"A","B"} with ";" gives "A;B", one part gives itself and no
// parts give an empty string.
String Join(const std::vector<String>& Parts, const String& Between) {
    String R;
    for (std::size_t I = 0; I < Parts.size(); ++I)
        R += (I ? Between : String()) + Parts[I];
    return R;
}

// The hourglass and disabled controls for the length of a scope; both come back on every way
// out, so that a failing dataset call leaves neither the cursor nor the bound controls stuck.
class TBusyDataSet {
public:
    // The cursor in use is saved so the destructor can put it back; without a Screen object the
    // cursor is left alone and only the controls are disabled.
    explicit TBusyDataSet(TDataSet* DataSet)
        : FDataSet(DataSet), FCursor(Screen ? Screen->Cursor() : crDefault) {
        if (Screen) Screen->SetCursor(crHourGlass);
        FDataSet->DisableControls();
    }
    // Undoes the constructor's two steps, enabling the controls before restoring the cursor.
    ~TBusyDataSet() {
        FDataSet->EnableControls();
        if (Screen) Screen->SetCursor(FCursor);
    }
    // Copying is deleted so each DisableControls is matched by exactly one EnableControls.
    TBusyDataSet(const TBusyDataSet&) = delete;
    TBusyDataSet& operator=(const TBusyDataSet&) = delete;

private:
    TDataSet* FDataSet;
    TCursor FCursor;
};

// A large integer is checked, compared and searched as the narrower integers are.
bool IsIntegerType(TFieldType T) {
    return T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc || T == ftLargeint;
}
// The two BCD types count as floats here; daFindIncremental leaves them out of its numeric
// equality check.
bool IsFloatType(TFieldType T) {
    return T == ftFloat || T == ftCurrency || T == ftBCD || T == ftFMTBcd;
}

// The test is by class name through daIsKindOf; TdaTable gets its own test below, used where
// library tables take a different route.
bool IsTable(TObject* DataSet) {
    return daIsKindOf(DataSet, u"TTable");
}
bool IsLibraryTable(TObject* DataSet) {
    return daIsKindOf(DataSet, u"TdaTable");
}

// An unset (clear) variable counts as false; any other value is converted with AsBoolean.
bool VariableTrue(TObject* DataSet, const String& Name) {
    Variant V;
    daGetVariable(DataSet, Name, V);
    return !V.IsClear() && V.AsBoolean();
}

} // namespace

// ---- Fields and values ------------------------------------------------------------------------

bool daDataSetHasField(TObject* DataSet, const String& Name) {
    // An object that is not a TDataSet has no fields; names are compared without regard to case.
    auto* DS = dynamic_cast<TDataSet*>(DataSet);
    if (!DS) return false;
    for (int I = 0; I < DS->FieldCount(); ++I)
        if (SameText(DS->Fields()[I]->FieldName(), Name)) return true;
    return false;
}

bool daIsDataSetAssigned(TObject* DataSet) {
    return DataSet != nullptr;
}

// A null field is neither calculated nor lookup.
bool daIsCalcOrLookupField(TField* Field) {
    return Field && (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup);
}

// Only these four types count as binary, so memo and string types are non-binary.
bool daIsNonBinaryFieldType(TFieldType Type) {
    return !(Type == ftBytes || Type == ftVarBytes || Type == ftBlob || Type == ftGraphic);
}

// Each '~' becomes a space, so "Last~Name" is shown as "Last Name".
String daShownLabel(const String& Label) {
    String Shown;
    daReplaceChar(Label, u'~', u' ', Shown);
    return Shown;
}

// FieldName is cleared first, so a null dataset or no match leaves it empty. Both labels pass
// through daShownLabel, so "Last~Name" finds a field whose display label is "Last Name"; the first
// match in field order wins.
void daFieldNameOfLabel(TDataSet* DataSet, const String& Label, String& FieldName) {
    FieldName.clear();
    if (!DataSet) return;
    const String Wanted = daShownLabel(Label);
    for (int I = 0; I < DataSet->FieldCount(); ++I) {
        TField* F = DataSet->Fields()[I];
        if (daSameText(daShownLabel(F->DisplayLabel()), Wanted)) {
            FieldName = F->FieldName();
            return;
        }
    }
}

// A null list or no match gives -1; otherwise the first case-insensitive match's index.
int daIndexOfText(TStrings* Strings, const String& Text) {
    for (int I = 0; Strings && I < Strings->Count(); ++I)
        if (daSameText(Strings->Strings(I), Text)) return I;
    return -1;
}

int daCompareBookmarks(TDataSet* DataSet, const TBookmark& A, const TBookmark& B) {
    return DataSet->CompareBookmarks(A, B);
}

// Text is checked only for numeric and date or time types; any other type accepts any text. A
// date-time field also accepts a date without a time.
bool daIsValidTextForType(TFieldType Type, const String& Text) {
    if (IsIntegerType(Type)) return daIsValidInteger(Text);
    if (IsFloatType(Type)) return daIsValidFloat(Text);
    if (Type == ftDate) return daIsValidDate(Text);
    if (Type == ftTime) return daIsValidTime(Text);
    if (Type == ftDateTime || Type == ftTimeStamp) return daIsValidDateTime(Text) || daIsValidDate(Text);
    return true;
}

bool daIsValidFieldText(TField* Field, const String& Text) {
    return Field && daIsValidTextForType(Field->DataType(), Text);
}

// Empty text is rejected for numeric, date and time fields but allowed for string fields, so ""
// for an ftInteger field gives false while "" for ftString gives true.
bool daIsValidFieldValue(TField* Field, const String& Text) {
    if (!Field) return false;
    const TFieldType T = Field->DataType();
    const bool NeedsValue = IsIntegerType(T) || IsFloatType(T) || T == ftDate || T == ftTime ||
                            T == ftDateTime || T == ftTimeStamp;
    if (Text.empty() && NeedsValue) return false;
    return daIsValidFieldText(Field, Text);
}

// Unlike the daIsValid checks, this one converts the text and lets the conversion raise on bad
// input. Text is taken by value so trimming it leaves the caller's string alone; blank text
// passes.
void daCheckTextForType(TFieldType Type, String Text) {
    Text = TrimRight(Text);
    if (Text.empty()) return;
    if (Type == ftLargeint)
        StrToInt64(Text);
    else if (IsIntegerType(Type))
        StrToInt(Text);
    else if (IsFloatType(Type))
        StrToFloat(Text);
    else if (Type == ftDate)
        StrToDate(Text);
    else if (Type == ftTime)
        StrToTime(Text);
    else if (Type == ftDateTime || Type == ftTimeStamp) {
        // Text that is not a full date-time must then parse as a date, or StrToDate raises.
        if (!daIsValidDateTime(Text)) StrToDate(Text);
    }
}

// Packs a decimal amount into TdaBcd: sign in bit 0x80 of SignSpecialPlaces, decimal places in its
// low six bits, digits as nibbles, two per Fraction byte with the even nibble in the high half.
// Example: -12.5 with Precision 4 and Decimals 2 gives 1250; nibbles 3..0 get 0,5,2,1, so
// Fraction[1]=0x50, Fraction[0]=0x12 and SignSpecialPlaces=0x82.
TdaBcd daCurrencyToBcd(double Value, int Precision, int Decimals) {
    TdaBcd B;
    B.Precision = Byte(Precision);
    B.SignSpecialPlaces = Byte((Value < 0 ? 0x80 : 0) | (Decimals & 0x3F));
    // The amount as a whole number of 1/10^Decimals, its digits right-aligned in the nibbles.
    long double Scaled = std::fabs((long double)Value);
    for (int I = 0; I < Decimals; ++I)
        Scaled *= 10;
    // Rounding to the nearest whole unit after scaling absorbs binary fractions such as 12.4999999
    // that stand for 12.5.
    unsigned long long Digits = (unsigned long long)std::llround(Scaled);
    // Digits fill from the last nibble backward and stop when they run out or the nibbles do, so
    // digits beyond Precision are dropped. Each write masks the other half of the byte so the
    // neighbouring digit is kept.
    for (int Nibble = Precision - 1; Nibble >= 0 && Digits; --Nibble) {
        const Byte D = Byte(Digits % 10);
        Digits /= 10;
        Byte& Cell = B.Fraction[Nibble / 2];
        Cell = (Nibble % 2) ? Byte((Cell & 0xF0) | D) : Byte((Cell & 0x0F) | (D << 4));
    }
    return B;
}

// Writes the field's value into Buffer in a fixed binary form per type and sets Param's type and
// value. Returns false for a null field or buffer, an unsupported type, or a value larger than
// BufferSize. A null field writes zeros; Param.Value becomes Null, except for text, where it
// becomes an empty string.
bool daFieldToParamData(TField* Field, TParam& Param, void* Buffer, std::size_t BufferSize) {
    if (!Field || !Buffer) return false;
    auto* Out = static_cast<Byte*>(Buffer);
    // Copies only when the whole value fits, so a short buffer makes the function return false and
    // is left unwritten.
    auto Fixed = [&](const void* Data, std::size_t Size) {
        if (Size > BufferSize) return false;
        std::memcpy(Out, Data, Size);
        return true;
    };
    const TFieldType T = Field->DataType();
    const bool Null = Field->IsNull();
    switch (T) {
    case ftString:
    case ftMemo: {
        // One byte is always kept for the terminating zero: with BufferSize 10 at most 9 text
        // bytes are written. Param.Value is decoded from the cut bytes, so it matches what the
        // buffer holds; this case returns directly, skipping the shared Param assignment below.
        if (BufferSize == 0) return false;
        // 8-bit text in the system code page (UTF-8), cut at a character's end.
        const AnsiString Text =
            Null ? AnsiString()
                 : EncodeTextWithin(Field->AsString(), std::min(daMaxParamText, BufferSize - 1));
        const std::size_t N = Text.size();
        if (N) std::memcpy(Out, Text.data(), N);
        Out[N] = 0;
        Param.DataType = T;
        Param.Value = Null ? String() : DecodeText(Text);
        return true;
    }
    case ftSmallint:
    case ftWord: {
        // ftWord is stored in the same 16 bits as ftSmallint.
        const std::int16_t V = std::int16_t(Null ? 0 : Field->AsInteger());
        if (!Fixed(&V, sizeof V)) return false;
        break;
    }
    case ftInteger:
    case ftAutoInc: {
        const std::int32_t V = Null ? 0 : Field->AsInteger();
        if (!Fixed(&V, sizeof V)) return false;
        break;
    }
    case ftLargeint: {
        const std::int64_t V = Null ? 0 : Field->AsLargeInt();
        if (!Fixed(&V, sizeof V)) return false;
        break;
    }
    case ftBoolean: {
        // True is written with all 16 bits set, false as zero.
        const std::uint16_t V = !Null && Field->AsBoolean() ? 0xFFFF : 0;
        if (!Fixed(&V, sizeof V)) return false;
        break;
    }
    case ftFloat:
    case ftCurrency: {
        const double V = Null ? 0 : Field->AsFloat();
        if (!Fixed(&V, sizeof V)) return false;
        break;
    }
    case ftBCD:
    case ftFMTBcd: {
        // The amount is rounded to four decimals first, e.g. 2.71828 becomes 2.7183, then packed
        // with 32 digits and 4 decimal places.
        const double Amount = std::round((Null ? 0 : Field->AsFloat()) * 10000) / 10000;
        const TdaBcd B = daCurrencyToBcd(Amount, 32, 4);
        if (!Fixed(&B, sizeof B)) return false;
        break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
        const TDateTime D = Null ? 0 : Field->AsDateTime();
        // The time stamp: days since 1 January of year 1 (counted from 1) and milliseconds.
        const std::int32_t Date = std::int32_t(std::floor(D)) + 693594;
        // The remainder keeps Time below one day when rounding reaches 86400000; Date is not
        // advanced in that case.
        const std::int32_t Time = std::int32_t(std::llround((D - std::floor(D)) * 86400000.0)) % 86400000;
        if (T == ftDate) {
            if (!Fixed(&Date, sizeof Date)) return false;
        } else if (T == ftTime) {
            if (!Fixed(&Time, sizeof Time)) return false;
        } else {
            // For D = 1.5 this is 693595 * 86400000 + 43200000 milliseconds.
            const double Ms = double(Date) * 86400000.0 + Time;
            if (!Fixed(&Ms, sizeof Ms)) return false;
        }
        break;
    }
    default:
        return false;
    }
    // Reached only by the fixed-size types after their bytes were copied.
    Param.DataType = T;
    Param.Value = Null ? Variant::Null() : Field->Value();
    return true;
}

// ---- Indexes ----------------------------------------------------------------------------------

namespace {

// Null when daGetIndexDefs fails or gives something other than TIndexDefs.
TIndexDefs* IndexDefsOf(TDataSet* DataSet) {
    TObject* Defs = nullptr;
    if (!daGetIndexDefs(DataSet, Defs)) return nullptr;
    return dynamic_cast<TIndexDefs*>(Defs);
}

// Fields of a definition begin with the names: equal, or followed by ';'.
bool FieldsBeginWith(const String& Fields, const String& Names) {
    // The folded copies keep the texts' lengths.
    const String F = FoldedText(Fields), N = FoldedText(Names);
    // Example: Fields "Name;City" with Names "NAME" gives true, while "NameX" fails at 'X'. When
    // Names is longer than Fields the compare fails first, so F is never indexed past its end.
    return F.compare(0, N.size(), N) == 0 && (F.size() == N.size() || F[N.size()] == u';');
}

} // namespace

// With IndexFieldNames set, the first ascending definition whose field list starts with those
// names is taken; this is a plain text-prefix test. Otherwise the definition named by IndexName is
// looked up case-insensitively. With neither set, there is no active definition.
bool daGetActiveIndexDef(TDataSet* DataSet, TIndexDef& Definition) {
    TIndexDefs* Defs = IndexDefsOf(DataSet);
    if (!Defs) return false;
    String Names;
    daGetIndexFieldNames(DataSet, Names);
    if (!Names.empty()) {
        for (int I = 0; I < Defs->Count(); ++I) {
            const TIndexDef& D = (*Defs)[I];
            if (StartsText(Names, D.Fields) && !(D.Options & ixDescending)) {
                Definition = D;
                return true;
            }
        }
        return false;
    }
    String Name;
    daGetIndexName(DataSet, Name);
    if (Name.empty()) return false;
    for (int I = 0; I < Defs->Count(); ++I)
        if (SameText((*Defs)[I].Name, Name)) {
            Definition = (*Defs)[I];
            return true;
        }
    return false;
}

// The names are separated by ';', so "Name;City" counts 2; no active definition or an empty list
// counts 0.
int daGetIndexFieldCount(TDataSet* DataSet) {
    TIndexDef D;
    if (!daGetActiveIndexDef(DataSet, D) || D.Fields.empty()) return 0;
    return int(Split(D.Fields, u';').size());
}

// Position counts from zero; out of range gives null, as does a name the dataset has no field for.
TField* daGetIndexField(TDataSet* DataSet, int Position) {
    TIndexDef D;
    if (!daGetActiveIndexDef(DataSet, D)) return nullptr;
    const std::vector<String> Names = Split(D.Fields, u';');
    if (Position < 0 || Position >= int(Names.size())) return nullptr;
    return DataSet->FindField(Names[Position]);
}

// IndexFieldNames wins when set; otherwise the active definition's first field, or empty when
// there is none.
void daGetFirstIndexField(TDataSet* DataSet, String& Name) {
    String Names;
    daGetIndexFieldNames(DataSet, Names);
    if (!Names.empty()) {
        Name = Split(Names, u';')[0];
        return;
    }
    TIndexDef D;
    Name = daGetActiveIndexDef(DataSet, D) ? Split(D.Fields, u';')[0] : String();
}

// With IndexFieldNames set, the index counts as case-sensitive when any definition starting with
// those names lacks ixCaseInsensitive; otherwise the named index decides, and an unknown name
// gives false.
bool daIsIndexCaseSensitive(TDataSet* DataSet) {
    TIndexDefs* Defs = IndexDefsOf(DataSet);
    if (!Defs || Defs->Count() == 0) return false;
    String Names, Name;
    daGetIndexFieldNames(DataSet, Names);
    if (!Names.empty()) {
        for (int I = 0; I < Defs->Count(); ++I)
            if (StartsText(Names, (*Defs)[I].Fields) && !((*Defs)[I].Options & ixCaseInsensitive))
                return true;
        return false;
    }
    daGetIndexName(DataSet, Name);
    const TIndexDef* D = Defs->Find(Name);
    return D && !(D->Options & ixCaseInsensitive);
}

// Ordering by IndexFieldNames always counts as ascending.
bool daIsIndexDescending(TDataSet* DataSet) {
    String Names, Name;
    daGetIndexFieldNames(DataSet, Names);
    if (!Names.empty()) return false;
    TIndexDefs* Defs = IndexDefsOf(DataSet);
    daGetIndexName(DataSet, Name);
    const TIndexDef* D = Defs ? Defs->Find(Name) : nullptr;
    return D && (D->Options & ixDescending);
}

// Pass 0 wants the exact field list (any case) and pass 1 a list that begins with it, so "Name"
// with definitions "City;Name" and "Name;City" finds nothing in pass 0 and "Name;City" in pass 1.
// The pointer refers into the dataset's definitions.
const TIndexDef* daFindIndexDefForFields(TDataSet* DataSet, const String& FieldNames,
                                         bool RequireCaseInsensitive, bool Ascending) {
    TIndexDefs* Defs = IndexDefsOf(DataSet);
    if (!Defs) return nullptr;
    for (int Pass = 0; Pass < 2; ++Pass)
        for (int I = 0; I < Defs->Count(); ++I) {
            const TIndexDef& D = (*Defs)[I];
            const bool FieldsMatch =
                Pass == 0 ? SameText(D.Fields, FieldNames) : FieldsBeginWith(D.Fields, FieldNames);
            if (!FieldsMatch) continue;
            // An index over computed values does not order by the fields' own values.
            if (D.Options & ixExpression) continue;
            if (bool(D.Options & ixDescending) == Ascending) continue;
            if (RequireCaseInsensitive && !(D.Options & ixCaseInsensitive)) continue;
            return &D;
        }
    return nullptr;
}

// With no exact list in either pass, the current index stays as it is.
void daSetIndexForFields(TDataSet* DataSet, const String& FieldNames) {
    TIndexDefs* Defs = IndexDefsOf(DataSet);
    if (!Defs) return;
    // An index made in the store since the definitions were read counts too.
    Defs->Update();
    // Exact field lists only: a case-sensitive match of the names first, then any case.
    for (int Pass = 0; Pass < 2; ++Pass)
        for (int I = 0; I < Defs->Count(); ++I) {
            const TIndexDef& D = (*Defs)[I];
            if (Pass == 0 ? D.Fields == FieldNames : SameText(D.Fields, FieldNames)) {
                daSetIndexName(DataSet, D.Name);
                return;
            }
        }
}

// Unknown and blob fields are ignored. Descending prefers a case-insensitive descending index,
// then any descending one, and otherwise, when allowed, adds one named "z2u" plus the field name,
// e.g. "z2uName". Ascending does nothing when IndexFieldNames already equals the field, then
// prefers a matching index, then sets IndexFieldNames.
void daSortByField(TDataSet* DataSet, const String& FieldName, bool Descending, bool MayCreateIndex) {
    if (!DataSet) return;
    TField* Field = DataSet->FindField(FieldName);
    if (!Field || Field->IsBlob()) return;
    if (Descending) {
        const TIndexDef* D = daFindIndexDefForFields(DataSet, FieldName, true, false);
        if (!D) D = daFindIndexDefForFields(DataSet, FieldName, false, false);
        if (D) {
            daSetIndexName(DataSet, D->Name);
        } else if (MayCreateIndex) {
            if (TIndexDefs* Defs = IndexDefsOf(DataSet)) {
                const String Name = u"z2u" + FieldName;
                Defs->Add(Name, FieldName, ixDescending | ixCaseInsensitive);
                daSetIndexName(DataSet, Name);
            }
        }
        return;
    }
    String Names;
    daGetIndexFieldNames(DataSet, Names);
    if (Names == FieldName) return;
    const TIndexDef* D = daFindIndexDefForFields(DataSet, FieldName, true, true);
    if (!D) D = daFindIndexDefForFields(DataSet, FieldName, false, true);
    if (D)
        daSetIndexName(DataSet, D->Name);
    else
        daSetIndexFieldNames(DataSet, FieldName);
}

// Only TTable kinds are switched. A non-library table always syncs by range; a library table only
// when SyncSQLByRange is true.
void daSelectIndexDef(TDataSet* DataSet, const TIndexDef& Definition) {
    if (!IsTable(DataSet)) return;
    String Current;
    daGetIndexName(DataSet, Current);
    const bool SyncByRange = !IsLibraryTable(DataSet) || VariableTrue(DataSet, u"SyncSQLByRange");
    if (VariableTrue(DataSet, u"IsSQLBased") && SyncByRange && Current != Definition.Name) {
        // The new index's field values are read before Close, so the range after reopening starts
        // at the values the current record had.
        TBusyDataSet Busy(DataSet);
        std::vector<Variant> Values;
        for (const String& Name : Split(Definition.Fields, u';'))
            if (TField* F = DataSet->FindField(Name)) Values.push_back(F->Value());
        DataSet->Close();
        daSetVariable(DataSet, u"indexName", Definition.Name);
        DataSet->Open();
        // Range editing is entered before the index fields are written, and ApplyRange comes after
        // them.
        daSetVariable(DataSet, u"SetRangeStart", Variant());
        for (std::size_t I = 0; I < Values.size(); ++I)
            if (auto* F = dynamic_cast<TField*>(daGetVariableObject(DataSet, u"indexFields", int(I))))
                F->SetValue(Values[I]);
        daSetVariable(DataSet, u"ApplyRange", Variant());
        return;
    }
    daSetIndexName(DataSet, Definition.Name);
}

// ---- Searching --------------------------------------------------------------------------------

bool daFindIncremental(TDataSet* DataSet, const String& Text, int IndexFieldPosition) {
    // Searches the active index field at IndexFieldPosition for Text as the user types and reports
    // whether the current record then matches. Anything that is not a TTable kind returns false
    // without moving.
    if (!IsTable(DataSet)) return false;
    const bool Library = IsLibraryTable(DataSet);
    const bool NarrowSearch = Library && VariableTrue(DataSet, u"NarrowSearch");
    const bool SyncByRange = Library && VariableTrue(DataSet, u"SyncSQLByRange");
    TIndexDef Active;
    // Without an active index there is no field to search, so the user is warned and nothing
    // moves.
    if (!daGetActiveIndexDef(DataSet, Active) || Active.Fields.empty()) {
        MessageDlg(u"Table " + DataSet->Name() + u": Table index not found", mtWarning, TMsgDlgButtons{mbOK},
                   0);
        return false;
    }
    const std::vector<String> IndexNames = Split(Active.Fields, u';');
    if (IndexFieldPosition < 0 || IndexFieldPosition >= int(IndexNames.size())) return false;
    TField* Field = DataSet->FindField(IndexNames[IndexFieldPosition]);
    if (!Field) return false;
    // Text that does not fit the field's type ends the search before the dataset is touched.
    if (!daIsValidTextForType(Field->DataType(), Text)) return false;

    // Narrow search turns the typed text into a range. For non-empty string text the upper bound
    // is padded to the field size, e.g. "Sm" with Size 5 and pad 'z' gives "Smzzz"; a descending
    // index swaps the bounds. Empty text cancels the range, and other types set only its start.
    if (NarrowSearch) {
        TBusyDataSet Busy(DataSet);
        if ((Field->DataType() == ftString || Field->DataType() == ftWideString) && !Text.empty()) {
            Variant UpperChar;
            daGetVariable(DataSet, u"NarrowSearchUpperChar", UpperChar);
            const String Pad = UpperChar.IsClear() ? String(u"z") : UpperChar.AsString();
            String Bound = Text;
            while (int(Bound.size()) < Field->Size() && !Pad.empty())
                Bound += Pad[0];
            const TVariantArray From{daIsIndexDescending(DataSet) ? Variant(Bound) : Variant(Text)};
            const TVariantArray To{daIsIndexDescending(DataSet) ? Variant(Text) : Variant(Bound)};
            Variant Ignored;
            daGetVariableWithParams2(DataSet, u"SetRange", From, Ignored, To);
        } else if (Text.empty()) {
            daSetVariable(DataSet, u"FastCancelRange", Variant());
        } else {
            daSetVariable(DataSet, u"daSetRangeStart", Text);
        }
    } else if (VariableTrue(DataSet, u"IsSQLBased") && SyncByRange && !daGetMasterSource(DataSet)) {
        TBusyDataSet Busy(DataSet);
        if (Text.empty()) {
            daSetVariable(DataSet, u"FastCancelRange", Variant());
        } else {
            TVariantArray Values;
            for (int I = 0; I < IndexFieldPosition && I < 3; ++I)
                if (TField* F = DataSet->FindField(IndexNames[I])) Values.push_back(F->Value());
            Values.push_back(Text);
            daSetVariable(DataSet, u"daSetRangeStart", Values);
        }
    } else {
        // Locate matches a prefix, ignoring case unless the index is case-sensitive. Empty text
        // goes to the first record. A later position locates on the preceding fields' current
        // values plus Text, with the names joined by ';'. A null preceding field returns false
        // without moving.
        TLocateOptions Options = loPartialKey;
        if (!daIsIndexCaseSensitive(DataSet)) Options |= loCaseInsensitive;
        if (Text.empty()) {
            DataSet->First();
        } else if (IndexFieldPosition == 0) {
            DataSet->Locate(Field->FieldName(), Text, Options);
        } else {
            TVariantArray Values;
            std::vector<String> Names;
            for (int I = 0; I < IndexFieldPosition; ++I) {
                TField* F = DataSet->FindField(IndexNames[I]);
                if (!F || F->IsNull()) return false;
                Values.push_back(F->Value());
                Names.push_back(F->FieldName());
            }
            Values.push_back(Text);
            Names.push_back(Field->FieldName());
            DataSet->Locate(Join(Names, u";"), Values, Options);
        }
    }

    // Plain floats are compared as numbers, so "2.50" matches 2.5, and empty text matches only an
    // empty field. Integers must show the same text, and other types must start with Text ignoring
    // case, so "sm" matches "Smith".
    if (IsFloatType(Field->DataType()) && Field->DataType() != ftBCD && Field->DataType() != ftFMTBcd) {
        if (Text.empty()) return Field->AsString().empty();
        double Value = 0;
        return TryStrToFloat(Text, Value) && !Field->IsNull() && Value == Field->AsFloat();
    }
    if (IsIntegerType(Field->DataType())) return Field->AsString() == Text;
    return StartsText(Text, Field->AsString());
}

// Returns true at once, without moving, when the current record already equals Text in full (case
// as asked). Memo fields are scanned from the first record and stay on the first match; with none,
// the cursor goes back to where it was. Other fields use Locate from the first record.
bool daLocateUnlessCurrent(TDataSet* DataSet, const String& Text, const String& FieldName, bool CaseSensitive,
                           bool Partial) {
    TField* Field = DataSet ? DataSet->FindField(FieldName) : nullptr;
    if (!Field) return false;
    const TFieldType T = Field->DataType();
    const bool Memo = T == ftMemo || T == ftWideMemo || T == ftFmtMemo;
    // In partial mode a value at least as long as Text is compared by its head, so Text "ab"
    // matches "abc"; a shorter value must equal Text in full.
    auto Matches = [&] {
        // A memo is compared by its text, rich text by its plain text.
        const String Current = Memo ? daFieldPlainText(Field) : Field->AsString();
        if (!Partial || Current.size() < Text.size())
            return CaseSensitive ? Current == Text : daSameText(Current, Text);
        const String Head = Current.substr(0, Text.size());
        return CaseSensitive ? Head == Text : daSameText(Head, Text);
    };
    const String Current = Memo ? daFieldPlainText(Field) : Field->AsString();
    if (CaseSensitive ? Current == Text : daSameText(Current, Text)) return true;
    if (Memo) {
        // The dataset's own locate sees only the stored text: the records are scanned.
        const TBookmark Here = DataSet->GetBookmark();
        DataSet->DisableControls();
        // Controls are enabled again on every way out, including a return from inside the scan.
        TScopeExit Enable([&] { DataSet->EnableControls(); });
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            if (Matches()) return true;
        // An empty or no longer valid bookmark leaves the cursor after the last record.
        if (!Here.IsEmpty() && DataSet->BookmarkValid(Here)) DataSet->GotoBookmark(Here);
        return false;
    }
    // From the first record: exact, or matching at the beginning.
    TLocateOptions Options = 0;
    if (!CaseSensitive) Options |= loCaseInsensitive;
    if (Partial) Options |= loPartialKey;
    return DataSet->Locate(FieldName, Text, Options);
}

// ---- Calculated lookup fields -----------------------------------------------------------------

namespace {

// Set while a calculated lookup is being positioned, so that a lookup table's own calculated
// fields start no nested lookup.
bool InLookup = false;

// Null when daGetLookupTables gives nothing or something other than a TList.
TList* LookupTablesOf(TDataSet* DataSet) {
    return dynamic_cast<TList*>(daGetLookupTables(DataSet));
}

// A missing master or field gives an empty string rather than a failure.
String MasterText(TDataSet* Master, const String& Name) {
    TField* F = Master ? Master->FindField(Name) : nullptr;
    return F ? F->AsString() : String();
}

// Parts alternate master field and lookup field; only the master names at even positions make
// keys, in order, so {"CustNo","Id","Branch","Br"} gives [ValueOf("CustNo"), ValueOf("Branch")].
// Between 2 and 12 parts, an even count, means one to six keys; anything else fails without
// searching.
bool FindKeyOfPairs(TDataSet* Table, const std::vector<String>& Parts,
                    const std::function<Variant(const String& Master)>& ValueOf) {
    if (Parts.size() < 2 || Parts.size() > 12 || Parts.size() % 2) return false;
    TVariantArray Keys;
    for (std::size_t I = 0; I < Parts.size(); I += 2)
        Keys.push_back(ValueOf(Parts[I]));
    return daCallFindKey(Table, Keys);
}

std::vector<String> PartsOf(TStrings* List) {
    std::vector<String> Parts;
    for (int I = 0; List && I < List->Count(); ++I)
        Parts.push_back(List->Strings(I));
    return Parts;
}

} // namespace

// Outputs are cleared first, so every failure leaves them empty or null. The table must have the
// same database and table name as the calculated field's entry and the same links ignoring case.
// The key is the master value of the first link's field, searched as a single key. A matching
// table without the result field returns false at once.
bool daFindLookupValue(TField* CalcField, String& KeyText, TField*& ResultField) {
    KeyText.clear();
    ResultField = nullptr;
    if (!CalcField) return false;
    TList* Tables = LookupTablesOf(CalcField->DataSet());
    if (!Tables) return false;
    String Database, TableName, Links, Result;
    daParseLookupFieldsEntry(CalcField, Database, TableName, Links, Result);
    for (int I = 0; I < Tables->Count(); ++I) {
        auto* Table = static_cast<TDataSet*>(Tables->Items(I));
        String D, T;
        daGetDatabaseName(Table, D);
        daGetTableName(Table, T);
        Variant TableLinks;
        daGetVariable(Table, u"CalcLookupLinks", TableLinks);
        if (D != Database || T != TableName || !daSameText(TableLinks.AsString(), Links)) continue;
        ResultField = Table->FindField(Result);
        if (!ResultField) return false;
        const std::vector<String> LinkParts = Split(Links, u';');
        KeyText = MasterText(CalcField->DataSet(), LinkParts.empty() ? String() : LinkParts[0]);
        return daCallFindKey(Table, TVariantArray{KeyText});
    }
    return false;
}

// A lookup table that reports zero index fields is searched by record on the first pair only; an
// unset count goes to FindKey.
bool daFindByLinkPairs(TDataSet* LookupTable, TDataSet* Master, TStrings* LinkParts) {
    const std::vector<String> Parts = PartsOf(LinkParts);
    Variant Count;
    daGetVariable(LookupTable, u"IndexFieldCount", Count);
    if (!Count.IsClear() && Count.AsInteger() == 0) {
        if (Parts.size() < 2) return false;
        return daCallFindRecord(LookupTable, MasterText(Master, Parts[0]), Parts[1], false, false);
    }
    return FindKeyOfPairs(LookupTable, Parts,
                          [&](const String& M) { return Variant(MasterText(Master, M)); });
}

// Library tables are searched by key with every pair's parameter value, a missing parameter giving
// an empty string. Other tables are located on the first pair only, exactly and case-sensitively;
// a null master value is passed as its raw value, not as text.
bool daLocateLookupRecord(TDataSet* Master, TDataSet* LookupTable, TStrings* LinkParts,
                          const TdaParamSource& ParamSource) {
    const std::vector<String> Parts = PartsOf(LinkParts);
    if (!LookupTable || Parts.size() < 2) return false;
    if (IsLibraryTable(LookupTable))
        return FindKeyOfPairs(LookupTable, Parts, [&](const String& M) {
            TParam* P = ParamSource ? ParamSource(M) : nullptr;
            return Variant(P ? P->AsString() : String());
        });
    Variant Key;
    TField* MasterField = Master ? Master->FindField(Parts[0]) : nullptr;
    if (ParamSource) {
        TParam* P = ParamSource(Parts[0]);
        if (!P) return false;
        Key = MasterField && MasterField->IsNull() ? P->Value : Variant(P->AsString());
    } else {
        if (!MasterField) return false;
        Key = MasterField->IsNull() ? MasterField->Value() : Variant(MasterField->AsString());
    }
    return LookupTable->Locate(Parts[1], Key, 0);
}

// For a calculated field the first entry of at least four ';'-separated parts whose first part is
// the field name decides; its links line has the same index. The result field is the fourth part,
// read from the first table that matches. InLookup is set for the whole search and makes nested
// calls return null.
TField* daGetLookupResultField(TDataSet* DataSet, TField* Field, const TdaParamSource& ParamSource) {
    if (!DataSet || !Field) return nullptr;
    if (Field->FieldKind() == fkCalculated) {
        if (InLookup) return nullptr;
        TList* Tables = LookupTablesOf(DataSet);
        TStrings* Lookups = daGetLookupFields(DataSet);
        TStrings* Links = daGetLookupLinks(DataSet);
        if (!Tables || !Lookups) return nullptr;
        TFlagScope Busy(InLookup);
        for (int L = 0; L < Lookups->Count(); ++L) {
            TStringList Parts;
            daSplitToList(Lookups->Strings(L), u';', &Parts);
            if (Parts.Count() < 4 || !daSameText(Parts.Strings(0), Field->FieldName())) continue;
            const String LinkLine = Links && L < Links->Count() ? Links->Strings(L) : String();
            for (int I = 0; I < Tables->Count(); ++I) {
                auto* Table = static_cast<TDataSet*>(Tables->Items(I));
                Variant TableLinks;
                daGetVariable(Table, u"CalcLookupLinks", TableLinks);
                if (!daTableMatchesLookupEntry(Table, &Parts) || !daSameText(TableLinks.AsString(), LinkLine))
                    continue;
                TStringList LinkParts;
                daSplitToList(LinkLine, u';', &LinkParts);
                if (!daLocateLookupRecord(DataSet, Table, &LinkParts, ParamSource)) return nullptr;
                return Table->FindField(Parts.Strings(3));
            }
            return nullptr;
        }
        return nullptr;
    }
    if (Field->FieldKind() != fkLookup || !Field->LookupDataSet()) return nullptr;
    // Key names are paired in order until either list ends or a name is empty, so "A;B" with "X;Y"
    // gives A,X,B,Y.
    TStringList Pairs;
    const std::vector<String> Keys = Split(Field->KeyFields, u';');
    const std::vector<String> LookupKeys = Split(Field->LookupKeyFields, u';');
    for (std::size_t I = 0; I < Keys.size() && I < LookupKeys.size(); ++I) {
        if (Keys[I].empty() || LookupKeys[I].empty()) break;
        Pairs.Add(Keys[I]);
        Pairs.Add(LookupKeys[I]);
    }
    if (!daLocateLookupRecord(DataSet, Field->LookupDataSet(), &Pairs, ParamSource)) return nullptr;
    return Field->LookupDataSet()->FindField(Field->LookupResultField);
}

// Stale entries are removed first. Table names are compared after daFileNameNoExt, falling back to
// the full name when that is empty. An entry of fewer than 6 parts only sets the index named in
// part 4 when it differs.
bool daSyncLookupTable(TDataSet* DataSet, TDataSet* LookupTable, const String& FieldName, String& LinkField) {
    LinkField.clear();
    TStrings* Lookups = daGetLookupFields(DataSet);
    TStrings* Links = daGetLookupLinks(DataSet);
    daRemoveStaleFieldEntries(DataSet, Lookups, Links, daGetControlType(DataSet));
    if (!Lookups || !LookupTable) return false;
    String TableName, Wanted;
    daGetTableName(LookupTable, TableName);
    daFileNameNoExt(TableName, Wanted);
    if (Wanted.empty()) Wanted = TableName;
    for (int L = 0; L < Lookups->Count(); ++L) {
        const std::vector<String> Parts = Split(Lookups->Strings(L), u';');
        if (Parts.size() < 3 || !SameText(Parts[0], FieldName)) continue;
        String LineTable;
        daFileNameNoExt(Parts[2], LineTable);
        if (LineTable.empty()) LineTable = Parts[2];
        if (!SameText(LineTable, Wanted)) continue;
        if (Parts.size() < 6) {
            Variant Index;
            daGetVariable(LookupTable, u"indexName", Index);
            if (Parts.size() > 4 && Index.AsString() != Parts[4])
                daSetVariable(LookupTable, u"indexName", Parts[4]);
        } else {
            // IgnoreMasterLink stays true only while the index is chosen; the scope exit resets it
            // even when that call raises.
            daSetVariable(LookupTable, u"IgnoreMasterLink", true);
            TScopeExit Restore([&] { daSetVariable(LookupTable, u"IgnoreMasterLink", false); });
            // Parts 5 up to, but not including, the last part, so 7 parts give only part 5 and 6
            // parts give none.
            const std::vector<String> IndexFields(Parts.begin() + 5, Parts.end() - 1);
            daSetToIndexContainingField(LookupTable, Join(IndexFields, u";"));
        }
        const String LinkLine = Links && L < Links->Count() ? Links->Strings(L) : String();
        TStringList LinkParts;
        daSplitToList(LinkLine, u';', &LinkParts);
        // Any master link field the dataset lacks hides the calculated field and gives false
        // before any search.
        for (int I = 0; I < LinkParts.Count(); I += 2)
            if (!DataSet->FindField(LinkParts.Strings(I))) {
                if (TField* Calc = DataSet->FindField(FieldName)) Calc->SetVisible(false);
                return false;
            }
        // LinkField is the first master link field, or empty when the links line is empty.
        LinkField = LinkParts.Count() ? LinkParts.Strings(0) : String();
        return daFindByLinkPairs(LookupTable, DataSet, &LinkParts);
    }
    return false;
}
