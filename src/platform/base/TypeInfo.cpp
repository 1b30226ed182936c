/*
 * Builds type records and reads and writes published properties through them. The TypeInfoDetail
 * factories make every record through NewTypeRecord, which owns them for the whole run.
 * Enumeration names are split from a comma-separated list, and a set record takes the smallest
 * ordinal type that holds one bit per element. Each property accessor comes as a pair: the name
 * form finds the property with Require and calls the record form, which checks the object's class
 * and the property's kind before calling Reader or Writer with the matching TPropValue
 * alternative. Enumeration and set text goes through GetEnumName, GetEnumValue, SetToString and
 * StringToSet, and event handlers are bound and named through MethodAddress.
 */
#include "platform/base/TypeInfo.h"
#include "platform/base/TypeDetails.h"

#include "platform/base/Object.h"
#include "platform/base/Strings.h"

#include <cxxabi.h>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

namespace {

[[noreturn]] void NoSuchProperty(const String& Name) {
    throw EPropertyError(u"Property " + Name + u" does not exist");
}

[[noreturn]] void WrongKind(const TPropInfo* Prop) {
    throw EPropertyConvertError(u"Invalid property type: " + Prop->PropType->Name);
}

[[noreturn]] void InvalidElement(const String& Name) {
    throw EPropertyConvertError(u"Invalid property element: " + Name);
}

// Used by every name form. A null object raises EInvalidPointer rather than a missing-property
// error, and an unknown name raises EPropertyError.
const TPropInfo* Require(const TObject* Instance, const String& PropName) {
    if (!Instance) throw EInvalidPointer(u"Invalid pointer operation");
    const TPropInfo* Prop = GetPropInfo(Instance, PropName);
    if (!Prop) NoSuchProperty(PropName);
    return Prop;
}

// A property record of another class would make the reader cast the object wrongly.
void Check(const TObject* Instance, const TPropInfo* Prop) {
    if (!Instance || !Prop) throw EInvalidPointer(u"Invalid pointer operation");
    // A property found by name on the object's own class always passes; this matters for a record
    // passed in directly.
    if (!Instance->InheritsFrom(Prop->OwnerClass)) NoSuchProperty(Prop->Name);
}

TPropValue Read(TObject* Instance, const TPropInfo* Prop) {
    Check(Instance, Prop);
    // Read and Write are the only callers of Reader and Writer, always after Check. A property
    // with no Reader is write-only.
    if (!Prop->Reader) throw EPropertyError(u"Property " + Prop->Name + u" is write-only");
    return Prop->Reader(Instance);
}

void Write(TObject* Instance, const TPropInfo* Prop, const TPropValue& Value) {
    Check(Instance, Prop);
    if (!Prop->Writer) throw EPropertyError(u"Property " + Prop->Name + u" is read-only");
    Prop->Writer(Instance, Value);
}

// Passes when the property type's kind is any of Kinds; otherwise raises EPropertyConvertError
// naming the type.
void Expect(const TPropInfo* Prop, std::initializer_list<TTypeKind> Kinds) {
    for (TTypeKind K : Kinds)
        if (Prop->PropType->Kind == K) return;
    WrongKind(Prop);
}

int SetElementCount(const TTypeInfo* SetType) {
    // The element count from the component's range, e.g. a component of 0..5 gives 6; CompType
    // must be set.
    return static_cast<int>(SetType->CompType->MaxValue - SetType->CompType->MinValue + 1);
}

// Sets of up to 64 elements also read and write as their mask.
bool IsOrdinal(const TTypeInfo* Type) {
    switch (Type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkInt64:
        return true;
    case tkSet:
        // A 70-element set is not ordinal, so GetOrdProp and SetOrdProp reject it while GetSetProp
        // still reads it as text.
        return SetElementCount(Type) <= 64;
    default:
        return false;
    }
}

// Widens each byte to one UTF-16 unit, which is right only for ASCII text such as value-name lists
// and type names.
String Ascii(const char* S) {
    return String(S, S + std::char_traits<char>::length(S));
}

} // namespace

namespace TypeInfoDetail {

// Every record the factory makes, owned here for the whole run: a caller that does not keep
// its record (a test, a second call for the same type) leaks nothing. The list itself is never
// freed, so that no record goes away while static objects that hold one are still being torn
// down.
TTypeInfo* NewTypeRecord(TTypeKind Kind, String Name) {
    static std::mutex Lock;
    // A deque of unique_ptr never moves the records themselves, so every pointer handed out stays
    // valid as more are added.
    static auto* const Records = new std::deque<std::unique_ptr<TTypeInfo>>;
    auto Info = std::make_unique<TTypeInfo>();
    Info->Kind = Kind;
    Info->Name = std::move(Name);
    // The record is filled before the lock is taken, so the lock guards only the append.
    std::lock_guard Guard(Lock);
    return Records->emplace_back(std::move(Info)).get();
}

// The records live as long as the program: the code makes every one once, behind a
// function-local static, and hands it out by pointer.
const TTypeInfo* MakeEnumTypeInfo(const char16_t* Name, const char* ValueNames, int Count, TOrdType OrdType) {
    TTypeInfo* Info = NewTypeRecord(tkEnumeration, Name);
    Info->OrdType = OrdType;
    String All = Ascii(ValueNames);
    size_t Start = 0;
    // Runs while Start <= size so that the piece after the last comma is seen. For "a, b," the
    // pieces are "a", " b" (trimmed to "b") and "", and the empty one is dropped. Start then
    // becomes 6 and ends the loop.
    while (Start <= All.size()) {
        size_t Comma = All.find(u',', Start);
        if (Comma == String::npos) Comma = All.size();
        String Item = Trim(All.substr(Start, Comma - Start));
        if (!Item.empty()) Info->NameList.push_back(Item);
        Start = Comma + 1;
    }
    // The caller's Count must match the number of names found.
    ASSERT(static_cast<int>(Info->NameList.size()) == Count);
    Info->MinValue = 0;
    Info->MaxValue = Count - 1;
    // BaseType pointing at itself lets GetEnumName and GetEnumValue index NameList by Value -
    // MinValue on this same record.
    Info->BaseType = Info;
    return Info;
}

const TTypeInfo* BooleanTypeInfo() {
    static const TTypeInfo* const Info = [] {
        TTypeInfo* I = NewTypeRecord(tkEnumeration, u"Boolean");
        I->OrdType = otUByte;
        I->MaxValue = 1;
        // Ordinal 0 reads as False and 1 as True; one unsigned byte holds it.
        I->NameList = {u"False", u"True"};
        I->BaseType = I;
        return I;
    }();
    return Info;
}

const TTypeInfo* OrdinalTypeInfo(TTypeKind Kind, const char16_t* Name, TOrdType OrdType, Int64 Min,
                                 Int64 Max) {
    TTypeInfo* Info = NewTypeRecord(Kind, Name);
    Info->OrdType = OrdType;
    Info->MinValue = Min;
    Info->MaxValue = Max;
    return Info;
}

const TTypeInfo* FloatTypeInfo(const char16_t* Name, TFloatType FloatType) {
    TTypeInfo* Info = NewTypeRecord(tkFloat, Name);
    Info->FloatType = FloatType;
    return Info;
}

const TTypeInfo* StringTypeInfo() {
    static const TTypeInfo* const Info = NewTypeRecord(tkUString, u"string");
    return Info;
}

const TTypeInfo* SetTypeInfo(const TTypeInfo* CompType) {
    TTypeInfo* Info = NewTypeRecord(tkSet, u"set of " + CompType->Name);
    Info->CompType = CompType;
    const Int64 Count = CompType->MaxValue - CompType->MinValue + 1;
    // One bit per element: a 6-element component gives otUByte, 12 gives otUWord, 20 gives otULong
    // and 40 gives otUQWord.
    Info->OrdType = Count <= 8 ? otUByte : Count <= 16 ? otUWord : Count <= 32 ? otULong : otUQWord;
    return Info;
}

const TTypeInfo* MethodTypeInfo(const std::type_info& Type, const std::type_info& CodeType,
                                TMethod (*Bind)(TObject*, const TMethodInfo*)) {
    int Status = 0;
    // __cxa_demangle returns a malloc'd buffer, or null with a nonzero Status; on failure the
    // mangled name is used. free of null does nothing.
    char* Demangled = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status);
    TTypeInfo* Info = NewTypeRecord(tkMethod, Ascii(Status == 0 && Demangled ? Demangled : Type.name()));
    std::free(Demangled);
    // MethodType is compared with a TMethod's Type in SetMethodProp, and MethodCodeType with a
    // method's Code type in MethodFits.
    Info->MethodType = &Type;
    Info->MethodCodeType = &CodeType;
    Info->BindMethod = Bind;
    return Info;
}

TPropInfo& AddProperty(TPublishTarget& Target, const String& Name, const TTypeInfo* Type) {
    // Names are compared without regard to case, so "Caption" and "caption" count as the same
    // property.
    for (const auto& P : Target.Props)
        ASSERT_MSG(!SameText(P->Name, Name), u"Property " + Name + u" published twice");
    auto Prop = std::make_unique<TPropInfo>();
    Prop->Name = Name;
    Prop->PropType = Type;
    Prop->OwnerClass = Target.Class;
    Target.Props.push_back(std::move(Prop));
    // The reference stays good as Props grows, because the vector moves only the owning pointers,
    // not the records.
    return *Target.Props.back();
}

void CheckTypeOverride(const TTypeInfo* Current, const TTypeInfo* Override) {
    auto IsText = [](const TTypeInfo* T) {
        return T &&
               (T->Kind == tkString || T->Kind == tkLString || T->Kind == tkWString || T->Kind == tkUString);
    };
    // Any two text kinds may replace one another. Otherwise the override must exist and be of
    // Current's kind, and Current itself must not be null.
    if (IsText(Current) && IsText(Override)) return;
    ASSERT_MSG(Override && Override->Kind == Current->Kind,
               u"Type record of another kind than " + Current->Name);
}

} // namespace TypeInfoDetail

const TTypeInfo* StringKindTypeInfo(TTypeKind Kind) {
    using namespace TypeInfoDetail;
    // All three records are made on the first call. tkUString shares the single record of
    // StringTypeInfo.
    static const TTypeInfo* const Short = NewTypeRecord(tkString, u"ShortString");
    static const TTypeInfo* const Ansi = NewTypeRecord(tkLString, u"AnsiString");
    static const TTypeInfo* const Wide = NewTypeRecord(tkWString, u"WideString");
    switch (Kind) {
    case tkString:
        return Short;
    case tkLString:
        return Ansi;
    case tkWString:
        return Wide;
    default:
        ASSERT_MSG(Kind == tkUString, u"Not a string kind");
        return StringTypeInfo();
    }
}

const TTypeInfo* DateTimeTypeInfo() {
    // TDateTime gets its own float record of double, distinct from any other double record.
    static const TTypeInfo* const Info = TypeInfoDetail::FloatTypeInfo(u"TDateTime", ftDouble);
    return Info;
}

String GetEnumName(const TTypeInfo* Info, Int64 Value) {
    // A null record gives empty text, and a record that is not an enumeration gives the decimal
    // value.
    if (!Info) return String();
    if (Info->Kind != tkEnumeration) return IntToStr(Value);
    const TTypeInfo* Base = Info->BaseType ? Info->BaseType : Info;
    // Checks both this record's range and the base's name list. For a subrange 2..4 over a base
    // 0..5 named a..f, Value 3 gives NameList[3], "d", and Value 5 gives empty text.
    if (Value < Info->MinValue || Value > Info->MaxValue ||
        Value - Base->MinValue >= Int64(Base->NameList.size()))
        return String();
    return Base->NameList[static_cast<size_t>(Value - Base->MinValue)];
}

int GetEnumValue(const TTypeInfo* Info, const String& Name) {
    if (!Info) return -1;
    if (Info->Kind != tkEnumeration) {
        // For a record that is not an enumeration, accepts an optional minus and at most 10
        // digits, then checks the int range. "-2147483648" fits, while "2147483648" and "12a" give
        // -1.
        String S = Trim(Name);
        bool Negative = !S.empty() && S[0] == u'-';
        if (Negative) S.erase(0, 1);
        if (S.empty() || S.size() > 10) return -1;
        Int64 V = 0;
        for (Char C : S) {
            if (C < u'0' || C > u'9') return -1;
            V = V * 10 + (C - u'0');
        }
        V = Negative ? -V : V;
        return V < INT32_MIN || V > INT32_MAX ? -1 : static_cast<int>(V);
    }
    const TTypeInfo* Base = Info->BaseType ? Info->BaseType : Info;
    // Searches only this record's range, without regard to case; the first match wins, and none
    // gives -1.
    for (Int64 V = Info->MinValue; V <= Info->MaxValue; ++V)
        if (SameText(Base->NameList[static_cast<size_t>(V - Base->MinValue)], Name))
            return static_cast<int>(V);
    return -1;
}

String SetToString(const TTypeInfo* SetType, const TSetBits& Value, bool Brackets) {
    ASSERT(SetType && SetType->Kind == tkSet);
    const TTypeInfo* Comp = SetType->CompType;
    String Result;
    for (Int64 V = Comp->MinValue; V <= Comp->MaxValue; ++V) {
        // Bit V of Value stands for element value V itself, not V - MinValue.
        if (!Value[static_cast<size_t>(V)]) continue;
        if (!Result.empty()) Result += u',';
        // Names are joined by commas with no spaces; bits 0 and 2 of a component a, b, c give
        // "[a,c]" with Brackets.
        Result += GetEnumName(Comp, V);
    }
    return Brackets ? u"[" + Result + u"]" : Result;
}

TSetBits StringToSet(const TTypeInfo* SetType, const String& Text, bool SkipUnknown) {
    ASSERT(SetType && SetType->Kind == tkSet);
    String S = Trim(Text);
    // Brackets are optional, but an opening one needs a closing one: "[a" raises, and so does a
    // lone "[".
    if (!S.empty() && S.front() == u'[') {
        if (S.back() != u']') InvalidElement(S);
        S = S.substr(1, S.size() - 2);
    }
    TSetBits Result;
    size_t Start = 0;
    while (Start <= S.size()) {
        size_t Comma = S.find(u',', Start);
        if (Comma == String::npos) Comma = S.size();
        String Item = Trim(S.substr(Start, Comma - Start));
        Start = Comma + 1;
        if (Item.empty()) continue;
        int V = GetEnumValue(SetType->CompType, Item);
        // Unknown names are skipped only when SkipUnknown is set and the component is an
        // enumeration, so "[a, zz]" then gives {a}. Any item of a component that is not an
        // enumeration raises.
        if (V < 0 && SkipUnknown && SetType->CompType->Kind == tkEnumeration) continue;
        if (V < 0 || SetType->CompType->Kind != tkEnumeration) InvalidElement(Item);
        Result.set(static_cast<size_t>(V));
    }
    return Result;
}

const std::vector<const TPropInfo*>& GetPropList(TClass AClass) {
    ASSERT(AClass);
    return AClass->PropList();
}

const std::vector<const TPropInfo*>& GetPropList(const TObject* Instance) {
    ASSERT(Instance);
    return Instance->ClassType()->PropList();
}

const TPropInfo* GetPropInfo(TClass AClass, std::u16string_view PropName) {
    // A null class gives null rather than raising; the name forms below turn that into an error or
    // false.
    return AClass ? AClass->FindProp(PropName) : nullptr;
}

const TPropInfo* GetPropInfo(const TObject* Instance, std::u16string_view PropName) {
    return Instance ? GetPropInfo(Instance->ClassType(), PropName) : nullptr;
}

bool IsPublishedProp(TClass AClass, const String& PropName) {
    return GetPropInfo(AClass, PropName) != nullptr;
}

bool IsPublishedProp(const TObject* Instance, const String& PropName) {
    return GetPropInfo(Instance, PropName) != nullptr;
}

TTypeKind PropType(TClass AClass, const String& PropName) {
    const TPropInfo* Prop = GetPropInfo(AClass, PropName);
    if (!Prop) NoSuchProperty(PropName);
    return Prop->PropType->Kind;
}

TTypeKind PropType(const TObject* Instance, const String& PropName) {
    return Require(Instance, PropName)->PropType->Kind;
}

bool IsStoredProp(TObject* Instance, const String& PropName) {
    return IsStoredProp(Instance, Require(Instance, PropName));
}

bool IsStoredProp(TObject* Instance, const TPropInfo* PropInfo) {
    Check(Instance, PropInfo);
    // A StoredProc, when present, decides over StoredConst.
    return PropInfo->StoredProc ? PropInfo->StoredProc(Instance) : PropInfo->StoredConst;
}

// ---- Ordinals ---------------------------------------------------------------------------------

Int64 GetOrdProp(TObject* Instance, const String& PropName) {
    return GetOrdProp(Instance, Require(Instance, PropName));
}

Int64 GetOrdProp(TObject* Instance, const TPropInfo* PropInfo) {
    Check(Instance, PropInfo);
    if (!IsOrdinal(PropInfo->PropType)) WrongKind(PropInfo);
    TPropValue V = Read(Instance, PropInfo);
    // A set is returned as its mask, bit n for element n; IsOrdinal has already limited it to 64
    // elements.
    if (PropInfo->PropType->Kind == tkSet) return static_cast<Int64>(std::get<TSetBits>(V).to_ullong());
    return std::get<Int64>(V);
}

void SetOrdProp(TObject* Instance, const String& PropName, Int64 Value) {
    SetOrdProp(Instance, Require(Instance, PropName), Value);
}

void SetOrdProp(TObject* Instance, const TPropInfo* PropInfo, Int64 Value) {
    Check(Instance, PropInfo);
    const TTypeInfo* Type = PropInfo->PropType;
    if (!IsOrdinal(Type)) WrongKind(PropInfo);
    if (Type->Kind == tkSet) {
        const int Count = SetElementCount(Type);
        const UInt64 Mask = static_cast<UInt64>(Value);
        // Count 64 skips the shift, since shifting by 64 is undefined. With Count 6, Value 0x40
        // leaves 1 after the shift and raises.
        if (Count < 64 && (Mask >> Count) != 0)
            throw EPropertyConvertError(u"Invalid property value " + IntToStr(Value) + u" for " +
                                        PropInfo->Name);
        Write(Instance, PropInfo, TSetBits(Mask));
        return;
    }
    // For the Boolean record (MaxValue 1), a Value of 2 raises before Writer is called.
    if (Value < Type->MinValue || Value > Type->MaxValue)
        throw EPropertyConvertError(u"Invalid property value " + IntToStr(Value) + u" for " + PropInfo->Name);
    Write(Instance, PropInfo, Value);
}

Int64 GetInt64Prop(TObject* Instance, const String& PropName) {
    return GetInt64Prop(Instance, Require(Instance, PropName));
}

Int64 GetInt64Prop(TObject* Instance, const TPropInfo* PropInfo) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkInt64, tkInteger});
    return std::get<Int64>(Read(Instance, PropInfo));
}

void SetInt64Prop(TObject* Instance, const String& PropName, Int64 Value) {
    SetInt64Prop(Instance, Require(Instance, PropName), Value);
}

void SetInt64Prop(TObject* Instance, const TPropInfo* PropInfo, Int64 Value) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkInt64, tkInteger});
    // Goes through SetOrdProp so that the value is range-checked against the record.
    SetOrdProp(Instance, PropInfo, Value);
}

// ---- Enumerations and sets ------------------------------------------------------------------

String GetEnumProp(TObject* Instance, const String& PropName) {
    return GetEnumProp(Instance, Require(Instance, PropName));
}

String GetEnumProp(TObject* Instance, const TPropInfo* PropInfo) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkEnumeration});
    return GetEnumName(PropInfo->PropType, std::get<Int64>(Read(Instance, PropInfo)));
}

void SetEnumProp(TObject* Instance, const String& PropName, const String& Value) {
    SetEnumProp(Instance, Require(Instance, PropName), Value);
}

void SetEnumProp(TObject* Instance, const TPropInfo* PropInfo, const String& Value) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkEnumeration});
    // GetEnumValue returns only values in the record's range, so a name outside a subrange also
    // gives -1 here. The error then quotes the untrimmed text.
    const int Ordinal = GetEnumValue(PropInfo->PropType, Trim(Value));
    if (Ordinal < 0) InvalidElement(Value);
    Write(Instance, PropInfo, Int64(Ordinal));
}

String GetSetProp(TObject* Instance, const String& PropName, bool Brackets) {
    return GetSetProp(Instance, Require(Instance, PropName), Brackets);
}

String GetSetProp(TObject* Instance, const TPropInfo* PropInfo, bool Brackets) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkSet});
    return SetToString(PropInfo->PropType, std::get<TSetBits>(Read(Instance, PropInfo)), Brackets);
}

void SetSetProp(TObject* Instance, const String& PropName, const String& Value) {
    SetSetProp(Instance, Require(Instance, PropName), Value);
}

void SetSetProp(TObject* Instance, const TPropInfo* PropInfo, const String& Value) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkSet});
    // Whether unknown names are skipped is set per property.
    Write(Instance, PropInfo, StringToSet(PropInfo->PropType, Value, PropInfo->SkipUnknownElements));
}

// ---- Strings, floats, objects, events ----------------------------------------------------------

String GetStrProp(TObject* Instance, const String& PropName) {
    return GetStrProp(Instance, Require(Instance, PropName));
}

String GetStrProp(TObject* Instance, const TPropInfo* PropInfo) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkString, tkLString, tkWString, tkUString});
    return std::get<String>(Read(Instance, PropInfo));
}

void SetStrProp(TObject* Instance, const String& PropName, const String& Value) {
    SetStrProp(Instance, Require(Instance, PropName), Value);
}

void SetStrProp(TObject* Instance, const TPropInfo* PropInfo, const String& Value) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkString, tkLString, tkWString, tkUString});
    Write(Instance, PropInfo, Value);
}

double GetFloatProp(TObject* Instance, const String& PropName) {
    return GetFloatProp(Instance, Require(Instance, PropName));
}

double GetFloatProp(TObject* Instance, const TPropInfo* PropInfo) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkFloat});
    return std::get<double>(Read(Instance, PropInfo));
}

void SetFloatProp(TObject* Instance, const String& PropName, double Value) {
    SetFloatProp(Instance, Require(Instance, PropName), Value);
}

void SetFloatProp(TObject* Instance, const TPropInfo* PropInfo, double Value) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkFloat});
    Write(Instance, PropInfo, Value);
}

TObject* GetObjectProp(TObject* Instance, const String& PropName) {
    return GetObjectProp(Instance, Require(Instance, PropName));
}

TObject* GetObjectProp(TObject* Instance, const TPropInfo* PropInfo) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkClass});
    return std::get<TObject*>(Read(Instance, PropInfo));
}

void SetObjectProp(TObject* Instance, const String& PropName, TObject* Value) {
    SetObjectProp(Instance, Require(Instance, PropName), Value);
}

void SetObjectProp(TObject* Instance, const TPropInfo* PropInfo, TObject* Value) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkClass});
    // Null clears the property; any other object must inherit the property's class type.
    if (Value && !Value->InheritsFrom(PropInfo->PropType->ClassType))
        throw EPropertyConvertError(u"Invalid property value: a " + Value->ClassName() + u" is not a " +
                                    PropInfo->PropType->Name);
    Write(Instance, PropInfo, Value);
}

TMethod GetMethodProp(TObject* Instance, const String& PropName) {
    return GetMethodProp(Instance, Require(Instance, PropName));
}

TMethod GetMethodProp(TObject* Instance, const TPropInfo* PropInfo) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkMethod});
    return std::get<TMethod>(Read(Instance, PropInfo));
}

void SetMethodProp(TObject* Instance, const String& PropName, const TMethod& Value) {
    SetMethodProp(Instance, Require(Instance, PropName), Value);
}

void SetMethodProp(TObject* Instance, const TPropInfo* PropInfo, const TMethod& Value) {
    Check(Instance, PropInfo);
    Expect(PropInfo, {tkMethod});
    // An unassigned TMethod clears the handler without a type check. An assigned one must carry
    // the record's exact std::type_info.
    if (Value.Assigned() && Value.Type() != *PropInfo->PropType->MethodType) WrongKind(PropInfo);
    Write(Instance, PropInfo, Value);
}

bool MethodFits(const TypeInfoDetail::TMethodInfo* Method, const TTypeInfo* EventType) {
    // A method fits only when the type of its Code equals the event record's MethodCodeType; a
    // record lacking one never fits.
    return Method && EventType && EventType->Kind == tkMethod && EventType->MethodCodeType &&
           Method->Code.type() == *EventType->MethodCodeType;
}

TMethod BindMethod(TObject* Self, const String& Name, const TTypeInfo* EventType) {
    // A null Self counts as no method found.
    const TypeInfoDetail::TMethodInfo* Method = Self ? MethodAddress(Self, Name) : nullptr;
    if (!Method) throw EPropertyError(u"Method " + Name + u" does not exist");
    if (!MethodFits(Method, EventType))
        throw EPropertyError(u"Method " + Method->Name + u" does not fit the event's parameters");
    // The event record's own BindMethod builds the TMethod from the object and the method's data.
    return EventType->BindMethod(Self, Method);
}

String MethodName(const TObject* Self, const TMethod& Handler) {
    // Gives empty text for a null object, an unassigned handler, a handler bound to another
    // object, or one with no code data.
    if (!Self || !Handler.Assigned() || Handler.Data() != Self || !Handler.Code()) return String();
    // Only a method the object's class still finds under that name is written by it.
    return MethodAddress(Self, Handler.Code()->Name) == Handler.Code() ? Handler.Code()->Name : String();
}
