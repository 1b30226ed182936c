/*
 * Implements field and index definitions, the field classes that convert values for each data
 * type, and the field list a dataset keeps. A field holds no value itself. Reads go through
 * ValueRef to the dataset's FieldValueRef. Writes go through SetValue, which turns a clear value
 * into null, passes anything else through the virtual Coerce, and hands the result to the
 * dataset's SetFieldValue. The field classes override Coerce, FormatText, ParseText and
 * DefaultWidth where their type needs it. A conversion that fails surfaces as EDatabaseError
 * naming the field.
 */
#include "platform/data/DB.h"
#include "platform/data/DBPrivate.h"

#include "platform/base/DateTime.h"
#include "platform/base/Encoding.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace DBDetail;

// ---- field type names ---------------------------------------------------------------------

namespace {
// The names are indexed by TFieldType value. The static_assert catches a wrong count but not a
// wrong order, so the order must follow the enum by hand.
const char16_t* const FieldTypeNames[] = {
    u"ftUnknown",    u"ftString",     u"ftSmallint",      u"ftInteger",     u"ftWord",      u"ftBoolean",
    u"ftFloat",      u"ftCurrency",   u"ftBCD",           u"ftDate",        u"ftTime",      u"ftDateTime",
    u"ftBytes",      u"ftVarBytes",   u"ftAutoInc",       u"ftBlob",        u"ftMemo",      u"ftGraphic",
    u"ftFmtMemo",    u"ftParadoxOle", u"ftDBaseOle",      u"ftTypedBinary", u"ftCursor",    u"ftFixedChar",
    u"ftWideString", u"ftLargeint",   u"ftADT",           u"ftArray",       u"ftReference", u"ftDataSet",
    u"ftOraBlob",    u"ftOraClob",    u"ftVariant",       u"ftInterface",   u"ftIDispatch", u"ftGuid",
    u"ftTimeStamp",  u"ftFMTBcd",     u"ftFixedWideChar", u"ftWideMemo"};
static_assert(std::size(FieldTypeNames) == ftWideMemo + 1, "a name for every field type");
} // namespace

String FieldTypeName(TFieldType Type) {
    // A value outside the enum gives empty text instead of throwing.
    return Type >= ftUnknown && Type <= ftWideMemo ? String(FieldTypeNames[Type]) : String();
}

bool FieldTypeFromName(const String& Name, TFieldType& Type) {
    // The match is case-blind, so "ftinteger" finds ftInteger; the first matching index wins.
    for (int I = 0; I <= ftWideMemo; ++I)
        if (SameText(Name, FieldTypeNames[I])) {
            Type = static_cast<TFieldType>(I);
            return true;
        }
    return false;
}

// ---- definitions --------------------------------------------------------------------------

void TFieldDefs::Add(const String& Name, TFieldType DataType, int Size, bool Required, const String& Origin) {
    // Blank and whitespace-only names are refused, and IndexOf compares case-blind, so "ID" and
    // "id" count as duplicates.
    if (Trim(Name).empty()) DatabaseError(u"Field name missing");
    if (IndexOf(Name) >= 0) DatabaseError(Format(u"Duplicate field name '%s'", {Name}));
    // Origin is not a constructor argument, so it is set on the new element after emplace_back.
    FItems.emplace_back(Name, DataType, Size, Required).Origin = Origin;
}
const TFieldDef& TFieldDefs::operator[](int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return FItems[size_t(Index)];
}
int TFieldDefs::IndexOf(const String& Name) const {
    for (int I = 0; I < Count(); ++I)
        if (AnsiSameText(FItems[size_t(I)].Name, Name)) return I;
    return -1;
}

void TIndexDefs::Add(const String& Name, const String& Fields, TIndexOptions Options,
                     const String& Expression) {
    // Duplicate names are found case-blind through Find. A nonempty Expression adds ixExpression
    // to the options given.
    if (Find(Name)) DatabaseError(Format(u"Duplicate index name '%s'", {Name}));
    FItems.push_back(
        TIndexDef{Name, Fields, Expression.empty() ? Options : Options | ixExpression, Expression});
}
void TIndexDefs::Update() {
    // Does nothing when no dataset is attached.
    if (FDataSet) FDataSet->UpdateIndexDefs();
}
const TIndexDef& TIndexDefs::operator[](int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return FItems[size_t(Index)];
}
const TIndexDef* TIndexDefs::Find(const String& Name) const {
    for (const TIndexDef& D : FItems)
        if (AnsiSameText(D.Name, Name)) return &D;
    return nullptr;
}

// ---- fields -------------------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TComponent(AOwner), FDataType(ftUnknown) {}
TField::TField(TComponent* AOwner, TFieldType AType) : TComponent(AOwner), FDataType(AType) {}
// Removes the field from both the dataset's field list and its default-field list, so neither
// keeps a pointer to the destroyed field.
TField::~TField() {
    if (FDataSet) {
        auto& L = FDataSet->FFields.FList;
        L.erase(std::remove(L.begin(), L.end(), this), L.end());
        auto& D = FDataSet->FDefaultFields;
        D.erase(std::remove(D.begin(), D.end(), this), D.end());
    }
}

// Leaving a dataset requires browse mode and a closed dataset. Joining one requires it to be
// closed and to have no field of the same name. The field is taken out of the old list before the
// new dataset is checked.
void TField::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDataSet) {
        FDataSet->CheckBrowseMode();
        if (FDataSet->Active()) DatabaseError(u"Cannot perform this operation on an open dataset", FDataSet);
        auto& L = FDataSet->FFields.FList;
        L.erase(std::remove(L.begin(), L.end(), this), L.end());
    }
    if (Value) {
        if (Value->Active()) DatabaseError(u"Cannot perform this operation on an open dataset", Value);
        if (Value->FindField(FFieldName))
            DatabaseError(Format(u"Duplicate field name '%s'", {FFieldName}), Value);
        Value->FFields.FList.push_back(this);
    }
    FDataSet = Value;
}

int TField::Index() const {
    return FDataSet ? FDataSet->FFields.IndexOf(this) : -1;
}

void TField::SetIndex(int Value) {
    if (!FDataSet) return;
    auto& L = FDataSet->FFields.FList;
    // The target is clamped into 0..count-1, so 99 in a list of three moves the field last and -5
    // moves it first. Old comes from Index and must be a position in this list.
    Value = std::clamp(Value, 0, int(L.size()) - 1);
    int Old = Index();
    if (Old == Value) return;
    L.erase(L.begin() + Old);
    L.insert(L.begin() + Value, this);
    // A layout-change event tells views that the column order has changed.
    FDataSet->DataEvent(deLayoutChange);
}

void TField::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    if (FDataSet) FDataSet->DataEvent(deLayoutChange);
}

int TField::DisplayWidth() const {
    // A negative FDisplayWidth means no width was set, and the per-type DefaultWidth applies: 11
    // for TIntegerField, for example.
    return FDisplayWidth >= 0 ? FDisplayWidth : DefaultWidth();
}

Variant TField::Value() const {
    return ValueRef();
}

// Every field without a dataset reads the same static null.
const Variant& TField::ValueRef() const {
    static const Variant Null = Variant::Null();
    return FDataSet ? FDataSet->FieldValueRef(this) : Null;
}

bool TField::DisplayTextView(StringView& Text) const {
    // Returns false when the text must be built by GetText: an OnGetText handler may change it, or
    // ShowsTextAsHeld says the held text is not shown as it is.
    if (OnGetText || !ShowsTextAsHeld()) return false;
    const Variant& V = ValueRef();
    if (const String* S = V.HeldString()) {
        // The view points into the held string, so it holds only while the value is neither
        // changed nor gone.
        Text = *S;
        return true;
    }
    if (!V.IsClear()) return false; // a number held by a text field is formatted
    // A clear value gives an empty view and true.
    Text = {};
    return true;
}

void TField::SetValue(const Variant& V) {
    if (!FDataSet) DatabaseError(Format(u"Field '%s' has no dataset", {DisplayName()}));
    // Empty and null are both stored as null. Anything else goes through Coerce, which may throw
    // before the dataset is touched.
    Variant Stored = V.IsClear() ? Variant::Null() : Coerce(V);
    FDataSet->SetFieldValue(this, Stored);
}

int TField::AsInteger() const {
    const Variant& V = ValueRef();
    // A clear value reads as zero or false in these getters, where the Variant accessors would
    // throw on empty or null.
    return V.IsClear() ? 0 : V.AsInteger();
}
Int64 TField::AsLargeInt() const {
    const Variant& V = ValueRef();
    return V.IsClear() ? 0 : V.AsInt64();
}
double TField::AsFloat() const {
    const Variant& V = ValueRef();
    return V.IsClear() ? 0 : V.AsFloat();
}
bool TField::AsBoolean() const {
    const Variant& V = ValueRef();
    return V.IsClear() ? false : V.AsBoolean();
}
TDateTime TField::AsDateTime() const {
    const Variant& V = ValueRef();
    return V.IsClear() ? 0 : V.AsDateTime();
}

String TField::AsString() const {
    return ValueText(ValueRef());
}

// The float kinds use FloatToStr whatever the field class; every other kind uses FormatText with
// Display false, so AsString never applies a display format.
String TField::ValueText(const Variant& V) const {
    if (V.IsClear()) return String();
    switch (FDataType) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return FloatToStr(V.AsFloat());
    default:
        return FormatText(V, false);
    }
}

void TField::SetAsString(const String& V) {
    // Empty text is stored as null, not as empty text.
    SetValue(V.empty() ? Variant::Null() : ParseText(V));
}

String TField::GetText(bool Display) const {
    const Variant& V = ValueRef();
    String Text = V.IsClear() ? String() : FormatText(V, Display);
    // The handler receives the text already formatted and may replace it. The handler takes a
    // non-const field, hence the const_cast.
    if (OnGetText) OnGetText(const_cast<TField*>(this), Text, Display);
    return Text;
}

void TField::SetText(const String& Value) {
    // A handler replaces parsing completely, and SetValue is not called for it.
    if (OnSetText) {
        OnSetText(this, Value);
        return;
    }
    SetValue(Value.empty() ? Variant::Null() : ParseText(Value));
}

bool TField::IsValidChar(Char C) const {
    // Signs count as digits, so this test only screens single characters: "1-2" passes here and
    // fails in ParseText.
    const bool Digit = (C >= u'0' && C <= u'9') || C == u'+' || C == u'-';
    switch (FDataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
        return Digit;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        // The decimal separator comes from FormatSettings, so the accepted character follows the
        // current locale settings.
        return Digit || C == FormatSettings.DecimalSeparator || C == u'E' || C == u'e';
    default:
        return true;
    }
}

void TField::CheckRequired() const {
    // Only data fields are checked; other field kinds may stay null even when Required.
    if (FRequired && FFieldKind == fkData && IsNull())
        DatabaseError(Format(u"Field '%s' must have a value", {DisplayName()}));
}

void TField::BadValue(const String& Text) const {
    DatabaseError(Format(u"'%s' is not a valid value for field '%s'", {Text, DisplayName()}));
}

// The base class stores values unchanged, and it formats and parses them through their text forms.
Variant TField::Coerce(const Variant& V) const {
    return V;
}
String TField::FormatText(const Variant& V, bool) const {
    return V.AsString();
}
Variant TField::ParseText(const String& Text) const {
    return Text;
}

// Turns the EVariantError that Convert may throw into EDatabaseError naming the field. Arrays
// appear as "(array)" because they have no text form.
template <class F> static Variant Converted(const TField* Field, const Variant& V, F Convert) {
    try {
        return Convert();
    } catch (const EVariantError&) {
        throw EDatabaseError(Format(u"'%s' is not a valid value for field '%s'",
                                    {V.IsArray() ? String(u"(array)") : V.AsString(), Field->DisplayName()}));
    }
}

Variant TStringField::Coerce(const Variant& V) const {
    String S = Converted(this, V, [&] { return Variant(V.AsString()); }).AsString();
    // With Size 5, "abcdefg" is stored as "abcde"; a Size of zero or less sets no limit.
    if (Size() > 0 && int(S.size()) > Size()) S.resize(size_t(Size()));
    return S;
}
String TStringField::FormatText(const Variant& V, bool) const {
    return V.AsString();
}
Variant TStringField::ParseText(const String& Text) const {
    return Text;
}
int TStringField::DefaultWidth() const {
    return Size() > 0 ? Size() : 20;
}

Variant TIntegerField::Coerce(const Variant& V) const {
    Variant R = Converted(this, V, [&] { return Variant(V.AsInt64()); });
    Int64 I = R.AsInt64();
    // ftSmallint allows -32768 to 32767, and every other data type in this class allows the int
    // range. For example, 40000 into a ftSmallint field raises the range error.
    Int64 Lo = DataType() == ftSmallint ? -32768 : INT32_MIN,
          Hi = DataType() == ftSmallint ? 32767 : INT32_MAX;
    if (I < Lo || I > Hi)
        DatabaseError(Format(u"%s is not a valid value for field '%s'. The allowed range is %s to %s",
                             {IntToStr(I), DisplayName(), IntToStr(Lo), IntToStr(Hi)}));
    return R;
}
String TIntegerField::FormatText(const Variant& V, bool) const {
    return IntToStr(V.AsInt64());
}
Variant TIntegerField::ParseText(const String& Text) const {
    Int64 I;
    if (!TryStrToInt64(Trim(Text), I)) BadValue(Text);
    // Parsed text goes through Coerce, so typed text gets the same range check as assigned values.
    return Coerce(I);
}
int TIntegerField::DefaultWidth() const {
    return 11;
}

Variant TLargeintField::Coerce(const Variant& V) const {
    return Converted(this, V, [&] { return Variant(V.AsInt64()); });
}
String TLargeintField::FormatText(const Variant& V, bool) const {
    return IntToStr(V.AsInt64());
}
Variant TLargeintField::ParseText(const String& Text) const {
    Int64 I;
    if (!TryStrToInt64(Trim(Text), I)) BadValue(Text);
    return I;
}
int TLargeintField::DefaultWidth() const {
    return 15;
}

Variant TFloatField::Coerce(const Variant& V) const {
    Variant R = Converted(this, V, [&] { return Variant(V.AsFloat()); });
    // NaN and infinities are refused, and the message shows the value's text as it was given.
    if (!std::isfinite(R.AsFloat())) BadValue(V.AsString());
    return R;
}
String TFloatField::FormatText(const Variant& V, bool Display) const {
    double D = V.AsFloat();
    // A display format is a number picture ("#,##0.00"), not a Format directive.
    if (Display && !DisplayFormat().empty()) return FormatFloat(DisplayFormat(), D);
    // With Display, currency fields use the currency format; otherwise they use fixed two
    // decimals, so 3.5 gives "3.50".
    if (DataType() == ftCurrency) return FloatToStrF(D, Display ? ffCurrency : ffFixed, 15, 2);
    return FloatToStr(D);
}
Variant TFloatField::ParseText(const String& Text) const {
    double D;
    if (!TryStrToFloat(Trim(Text), D)) BadValue(Text);
    return Coerce(D);
}
int TFloatField::DefaultWidth() const {
    return 10;
}

Variant TBCDField::Coerce(const Variant& V) const {
    double D = TFloatField::Coerce(V).AsFloat();
    // Rounds to four decimal places, so 1.23456 becomes 1.2346; the result is still a double.
    return std::round(D * 10000.0) / 10000.0;
}

Variant TBooleanField::Coerce(const Variant& V) const {
    return Converted(this, V, [&] { return Variant(V.AsBoolean()); });
}
String TBooleanField::FormatText(const Variant& V, bool) const {
    return V.AsBoolean() ? u"True" : u"False";
}
Variant TBooleanField::ParseText(const String& Text) const {
    String T = Trim(Text);
    // Matching is case-blind for True/T/Yes and False/F/No, while "1" and "0" must match exactly
    // after trimming. Any other text goes to BadValue.
    if (SameText(T, u"True") || SameText(T, u"T") || SameText(T, u"Yes") || T == u"1") return true;
    if (SameText(T, u"False") || SameText(T, u"F") || SameText(T, u"No") || T == u"0") return false;
    BadValue(Text);
}
int TBooleanField::DefaultWidth() const {
    return 5;
}

Variant TDateTimeField::Coerce(const Variant& V) const {
    TDateTime D = Converted(this, V, [&] { return Variant(V.AsDateTime()); }).AsFloat();
    // Non-finite values and day counts outside the fixed bounds are refused.
    if (!std::isfinite(D) || D < -693593 || D > 2958466) BadValue(V.AsString());
    // ftDate drops the time of day, so 45000.75 becomes 45000. ftTime keeps only the fraction,
    // with fabs making it positive, so -1.25 gives 0.25.
    if (DataType() == ftDate) D = std::trunc(D);
    if (DataType() == ftTime) D = std::fabs(D - std::trunc(D));
    return Variant::FromDateTime(D);
}
String TDateTimeField::FormatText(const Variant& V, bool Display) const {
    TDateTime D = V.AsDateTime();
    if (Display && !DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), D);
    switch (DataType()) {
    case ftDate:
        return DateToStr(D);
    case ftTime:
        return TimeToStr(D);
    default:
        return DateTimeToStr(D);
    }
}
Variant TDateTimeField::ParseText(const String& Text) const {
    TDateTime D;
    bool Ok = DataType() == ftDate   ? TryStrToDate(Text, D)
              : DataType() == ftTime ? TryStrToTime(Text, D)
                                     : TryStrToDateTime(Text, D);
    if (!Ok) BadValue(Text);
    // The parsed value goes through Coerce, so it gets the same bounds check and truncation as
    // assigned values.
    return Coerce(Variant::FromDateTime(D));
}
int TDateTimeField::DefaultWidth() const {
    return 18;
}

Variant TBlobField::Coerce(const Variant& V) const {
    return Converted(this, V, [&] { return Variant(V.AsString()); });
}
String TBlobField::FormatText(const Variant&, bool) const {
    // Binary data is never shown as text, only as a placeholder.
    return DataType() == ftGraphic ? u"(GRAPHIC)" : u"(BLOB)";
}
TBytes TBlobField::AsBytes() const {
    Variant V = Value();
    if (V.IsClear()) return {};
    // Memo kinds use EncodeTextBytes. A wide memo gives its UTF-16 units raw, two bytes each in
    // memory order. Other blobs go through VariantTextToBytes, and SetAsBytes reverses each of
    // these.
    if (DataType() == ftMemo || DataType() == ftFmtMemo) return EncodeTextBytes(V.AsString());
    if (DataType() == ftWideMemo) {
        String S = V.AsString();
        const Byte* P = reinterpret_cast<const Byte*>(S.data());
        return TBytes(P, P + S.size() * 2);
    }
    return VariantTextToBytes(V.AsString());
}
void TBlobField::SetAsBytes(const TBytes& Value) {
    if (DataType() == ftMemo || DataType() == ftFmtMemo)
        SetValue(DecodeText(Value));
    else if (DataType() == ftWideMemo)
        SetValue(String(reinterpret_cast<const Char*>(Value.data()), Value.size() / 2));
    else
        SetValue(BytesToVariantText(Value));
}
void TBlobField::LoadFromStream(TStream* Stream) {
    // Reads everything from the stream's current position to its end.
    TBytes B(size_t(Stream->Size() - Stream->Position()));
    if (!B.empty()) Stream->ReadBuffer(B.data(), Int64(B.size()));
    SetAsBytes(B);
}
void TBlobField::SaveToStream(TStream* Stream) const {
    TBytes B = AsBytes();
    if (!B.empty()) Stream->WriteBuffer(B.data(), Int64(B.size()));
}
String TMemoField::FormatText(const Variant& V, bool Display) const {
    // Shows a placeholder for display and the raw text otherwise.
    return Display ? String(u"(MEMO)") : V.AsString();
}

TField* CreateFieldOfType(TComponent* AOwner, TFieldType DataType) {
    // ftWord shares TSmallintField with ftSmallint. Every type not listed, including ftString and
    // ftFixedChar, gets a TStringField.
    switch (DataType) {
    case ftWideString:
    case ftFixedWideChar:
        return new TWideStringField(AOwner);
    case ftSmallint:
    case ftWord:
        return new TSmallintField(AOwner);
    case ftInteger:
        return new TIntegerField(AOwner);
    case ftAutoInc:
        return new TAutoIncField(AOwner);
    case ftLargeint:
        return new TLargeintField(AOwner);
    case ftFloat:
        return new TFloatField(AOwner);
    case ftCurrency:
        return new TCurrencyField(AOwner);
    case ftBCD:
    case ftFMTBcd:
        return new TBCDField(AOwner);
    case ftBoolean:
        return new TBooleanField(AOwner);
    case ftDate:
        return new TDateField(AOwner);
    case ftTime:
        return new TTimeField(AOwner);
    case ftDateTime:
    case ftTimeStamp:
        return new TDateTimeField(AOwner);
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary:
        return new TBlobField(AOwner);
    case ftMemo:
    case ftFmtMemo:
        return new TMemoField(AOwner);
    case ftWideMemo:
        return new TWideMemoField(AOwner);
    case ftGraphic:
        return new TGraphicField(AOwner);
    default:
        return new TStringField(AOwner);
    }
}

TField* TFields::operator[](int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return FList[size_t(Index)];
}
TField* TFields::FindField(const String& Name) const {
    // The first case-blind match wins.
    for (TField* F : FList)
        if (AnsiSameText(F->FieldName(), Name)) return F;
    return nullptr;
}
TField* TFields::FieldByName(const String& Name) const {
    if (TField* F = FindField(Name)) return F;
    // Raises a not-found error naming the dataset instead of returning null.
    DatabaseError(Format(u"Field '%s' not found", {Name}), FDataSet);
}
int TFields::IndexOf(const TField* Field) const {
    auto It = std::find(FList.begin(), FList.end(), Field);
    // Gives -1 when the field is not in the list.
    return It == FList.end() ? -1 : int(It - FList.begin());
}
