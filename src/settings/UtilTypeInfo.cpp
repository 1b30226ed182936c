/*
 * Wraps raw run-time type information in objects that can describe it as text and declare it in
 * Pascal style. MakeTypeInfoWrapper picks the wrapper class from the type's kind. Each wrapper's
 * DescribeTo writes labelled lines to an IUtilTextSink, and its DeclareTo writes a declaration.
 * Anonymous types, whose names start with ".", are declared inline through a collecting sink. The
 * set wrapper and the free functions at the end convert set values between packed storage bytes,
 * bit sets and comma-separated text; the ordinal helpers read and write integers of the width a
 * TOrdType names.
 */
#include "settings/UtilTypeInfo.h"

#include "settings/UtilConvert.h"
#include "settings/UtilFiles.h"

#include "platform/base/Format.h"
#include "platform/base/Lists.h"
#include "platform/base/Object.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <cstring>

namespace {

// GUIDs are shown in upper case in descriptions and declarations, although GuidToText produces
// lower case.
String GuidText(const TGUID& Guid) {
    return UpperCase(GuidToText(Guid));
}

String KindName(TTypeKind Kind) {
    return GetEnumName(TypeInfo<TTypeKind>(), Kind);
}

String OrdTypeName(TOrdType OrdType) {
    return GetEnumName(TypeInfo<TOrdType>(), OrdType);
}

const TTypeInfo* BaseOf(const TTypeInfo* T) {
    // A type without a base type is its own base, so a caller can compare the result with T to
    // tell a base enumeration from a subrange.
    return T->BaseType ? T->BaseType : T;
}

// The set's element range and the bit of its lowest element in the storage form.
struct TSetLayout {
    Int64 Min = 0;
    Int64 Max = -1;
    int FirstBit = 0; // b0 = Min mod 8
    // The number of storage bytes, running from the byte that holds Min to the byte that holds
    // Max.
    int Bytes = 0;

    explicit TSetLayout(const TTypeInfo* SetType) {
        ASSERT(SetType && SetType->Kind == tkSet && SetType->CompType);
        Min = SetType->CompType->MinValue;
        Max = SetType->CompType->MaxValue;
        ASSERT(Min >= 0 && Max <= 255 && Min <= Max);
        // Storage starts at the byte that holds Min, so FirstBit is Min's offset within that byte.
        // For Min 10 and Max 20, FirstBit is 2 and Bytes is 20/8 - 10/8 + 1 = 2.
        FirstBit = static_cast<int>(Min % 8);
        Bytes = static_cast<int>(Max / 8 - Min / 8 + 1);
    }
    // In that example element 15 is bit 2 + 5 = 7 of the buffer, the last bit of its first byte.
    int BitOf(Int64 Ordinal) const { return FirstBit + static_cast<int>(Ordinal - Min); }
};

String ElementName(const TTypeInfo* Comp, Int64 Ordinal) {
    // Enumeration elements appear by name, and elements of any other type by number.
    return Comp->Kind == tkEnumeration ? GetEnumName(Comp, Ordinal) : IntToStr(Ordinal);
}

// Collects what a declaration writes, for the inline declaration of an anonymous type.
class TTextCollector : public IUtilTextSink {
public:
    String Text;
    // WriteLine adds no line break, so a nested declaration comes back as one piece that can be
    // embedded in another line.
    void Write(const String& S) override { Text += S; }
    void WriteLine(const String& S) override { Text += S; }
    // Indentation is ignored for the same reason.
    void Indent() override {}
    void Outdent() override {}
};

String InlineDeclaration(const TTypeInfo* T) {
    TTextCollector Collector;
    // An anonymous type's DeclareTo writes only its body through DeclareAs, and that body is what
    // the collector captures.
    MakeTypeInfoWrapper(T)->DeclareTo(Collector);
    return Collector.Text;
}

// The names of the members of a flag set, "[pfVar, pfConst]".
template <class E> String FlagsText(const TSet<E>& Flags) {
    String Text;
    // Checks every possible member up to the set's capacity and names those present, in ordinal
    // order.
    for (int I = 0; I < TSet<E>::Capacity; ++I)
        if (Flags.Contains(static_cast<E>(I)))
            Text += (Text.empty() ? u"" : u", ") + GetEnumName(TypeInfo<E>(), I);
    return u"[" + Text + u"]";
}

String CharLiteral(Int64 V) {
    // Printable ASCII appears quoted, and everything else as #code: 65 gives 'A', and 10 gives
    // #10.
    return V >= 32 && V <= 126 ? u"'" + String(1, static_cast<Char>(V)) + u"'" : u"#" + IntToStr(V);
}

} // namespace

// ---- The factory ------------------------------------------------------------------------------

IUtilTypeInfo MakeTypeInfoWrapper(const TTypeInfo* ATypeInfo) {
    // A null type gives a null wrapper.
    if (!ATypeInfo) return nullptr;
    switch (ATypeInfo->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
        // Integer and character types share the range wrapper, whose DeclareTo tells them apart by
        // kind.
        return std::make_shared<TUtilOrdinalRangeTypeInfo>(ATypeInfo);
    case tkEnumeration:
        return std::make_shared<TUtilEnumerationTypeInfo>(ATypeInfo);
    case tkSet:
        return std::make_shared<TUtilSetTypeInfo>(ATypeInfo);
    case tkFloat:
        return std::make_shared<TUtilFloatTypeInfo>(ATypeInfo);
    case tkString:
        return std::make_shared<TUtilStringTypeInfo>(ATypeInfo);
    case tkClass:
        return std::make_shared<TUtilClassTypeInfo>(ATypeInfo);
    case tkInt64:
        return std::make_shared<TUtilInt64TypeInfo>(ATypeInfo);
    case tkMethod:
        // Method, interface and dynamic-array types need their extra data; without it they fall
        // through to the plain wrapper.
        if (const TMethodData* Data = GetMethodData(ATypeInfo))
            return std::make_shared<TUtilEventTypeInfo>(ATypeInfo, Data);
        break;
    case tkInterface:
        if (const TInterfaceData* Data = GetInterfaceData(ATypeInfo))
            return std::make_shared<TUtilInterfaceTypeInfo>(ATypeInfo, Data);
        break;
    case tkDynArray:
        if (const TDynArrayData* Data = GetDynArrayData(ATypeInfo))
            return std::make_shared<TUtilDynArrayTypeInfo>(ATypeInfo, Data);
        break;
    default:
        break;
    }
    // Every other kind gets the plain wrapper, whose DeclareTo writes a "not supported" comment.
    return std::make_shared<TUtilTypeInfo>(ATypeInfo);
}

// ---- Plain, ordinal and range wrappers --------------------------------------------------------

void TUtilTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    Sink.WriteLine(u"Name: " + GetName());
    Sink.WriteLine(u"Type kind: " + KindName(GetTypeKind()));
    Sink.WriteLine(Format(u"Type info: %p", {static_cast<const void*>(FTypeInfo)}));
}

bool TUtilTypeInfo::IsAnonymous() const {
    // Anonymous types carry a name that starts with "."; they are declared inline, not by name.
    return StartsStr(u".", GetName());
}

void TUtilTypeInfo::DeclareAs(IUtilTextSink& Sink, const String& Body, const String& Trailer) {
    // An anonymous type writes only its body, with no name, trailer or line end, so the enclosing
    // declaration can embed it. A named type writes the full line "Name = Body Trailer".
    if (IsAnonymous())
        Sink.Write(Body);
    else
        Sink.WriteLine(GetName() + u" = " + Body + Trailer);
}

void TUtilTypeInfo::DeclareTo(IUtilTextSink& Sink) {
    Sink.WriteLine(Format(u"// Declaration for '%s' not supported.", {GetName()}));
}

void TUtilOrdinalTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilTypeInfo::DescribeTo(Sink);
    Sink.WriteLine(u"Ordinal type: " + OrdTypeName(GetOrdinalType()));
}

void TUtilOrdinalRangeTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilOrdinalTypeInfo::DescribeTo(Sink);
    Sink.WriteLine(u"Min value: " + IntToStr(GetMinValue()));
    Sink.WriteLine(u"Max value: " + IntToStr(GetMaxValue()));
}

void TUtilOrdinalRangeTypeInfo::DeclareTo(IUtilTextSink& Sink) {
    const bool IsChar = GetTypeKind() == tkChar || GetTypeKind() == tkWChar;
    auto End = [IsChar](Int64 V) { return IsChar ? CharLiteral(V) : IntToStr(V); };
    // A byte range 0..255 of kind tkInteger declares as "Name = 0..255; // otUByte". A character
    // range writes its ends as literals, such as '0'..'9'.
    DeclareAs(Sink, End(GetMinValue()) + u".." + End(GetMaxValue()),
              u"; // " + OrdTypeName(GetOrdinalType()));
}

// ---- Enumerations ----------------------------------------------------------------------------

IUtilEnumerationTypeInfo TUtilEnumerationTypeInfo::GetBaseType() {
    // A base enumeration returns itself through shared_from_this, while a subrange gets a new
    // wrapper over its base.
    if (BaseOf(FTypeInfo) == FTypeInfo)
        return std::static_pointer_cast<TUtilEnumerationTypeInfo>(shared_from_this());
    return std::make_shared<TUtilEnumerationTypeInfo>(BaseOf(FTypeInfo));
}

String TUtilEnumerationTypeInfo::GetNames(int I) const {
    const auto& Names = BaseOf(FTypeInfo)->NameList;
    return I >= 0 && I < static_cast<int>(Names.size()) ? Names[static_cast<size_t>(I)] : String();
}

int TUtilEnumerationTypeInfo::IndexOfName(const String& Name) const {
    const TTypeInfo* Base = BaseOf(FTypeInfo);
    // Searches only this type's own range, from the top down, and converts the name's position
    // back into an ordinal. A name outside a subrange's bounds gives -1, and when two names fold
    // alike the higher ordinal wins.
    for (Int64 V = GetMaxValue(); V >= GetMinValue(); --V)
        // Names of an enumeration (and of a set over it) are identifiers: A-Z folds, nothing else.
        if (AsciiSameText(GetNames(static_cast<int>(V - Base->MinValue)), Name)) return static_cast<int>(V);
    return -1;
}

void TUtilEnumerationTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilOrdinalRangeTypeInfo::DescribeTo(Sink);
    Sink.WriteLine(u"Unit name: " + GetUnitName());
    String Names;
    // GetEnumName is asked only over this type's own range, so a subrange lists only its own
    // names.
    for (Int64 V = GetMinValue(); V <= GetMaxValue(); ++V)
        Names += (Names.empty() ? u"" : u", ") + GetEnumName(FTypeInfo, V);
    Sink.WriteLine(u"Names: (" + Names + u")");
}

void TUtilEnumerationTypeInfo::DeclareTo(IUtilTextSink& Sink) {
    String Body;
    // A base enumeration lists all its names in parentheses, while a subrange is declared by its
    // first and last names joined by " .. ".
    if (BaseOf(FTypeInfo) == FTypeInfo) {
        for (Int64 V = GetMinValue(); V <= GetMaxValue(); ++V)
            Body += (Body.empty() ? u"" : u", ") + GetEnumName(FTypeInfo, V);
        Body = u"(" + Body + u")";
    } else {
        Body = GetEnumName(FTypeInfo, GetMinValue()) + u" .. " + GetEnumName(FTypeInfo, GetMaxValue());
    }
    DeclareAs(Sink, Body, u"; // " + OrdTypeName(GetOrdinalType()));
}

// ---- Sets ------------------------------------------------------------------------------------

IUtilOrdinalTypeInfo TUtilSetTypeInfo::GetBaseType() const {
    // The element type is wrapped by the factory and viewed as an ordinal wrapper.
    return std::static_pointer_cast<TUtilOrdinalTypeInfo>(MakeTypeInfoWrapper(FTypeInfo->CompType));
}

void TUtilSetTypeInfo::GetAsList(const void* Value, bool WantRanges, TStrings* Strings) const {
    const TSetLayout L(FTypeInfo);
    const TTypeInfo* Comp = FTypeInfo->CompType;
    TUpdateBracket Update(*Strings);
    Int64 V = L.Min;
    while (V <= L.Max) {
        if (!BitInBuffer(Value, L.BitOf(V))) {
            ++V;
            continue;
        }
        const Int64 First = V;
        // Extends the run while the next element is also present, so each run of set bits is
        // handled exactly once.
        while (V + 1 <= L.Max && BitInBuffer(Value, L.BitOf(V + 1)))
            ++V;
        const Int64 Last = V++;
        // For elements 1, 2, 3 and 5, ranges give "1 .. 3" and "5", and no ranges gives four
        // lines. A run of one element is always a single name.
        if (WantRanges && First != Last)
            Strings->Add(ElementName(Comp, First) + u" .. " + ElementName(Comp, Last));
        else
            for (Int64 E = First; E <= Last; ++E)
                Strings->Add(ElementName(Comp, E));
    }
}

void TUtilSetTypeInfo::SetAsList(void* Value, TStrings* Strings) const {
    const TSetLayout L(FTypeInfo);
    const TTypeInfo* Comp = FTypeInfo->CompType;
    const auto Enum =
        Comp->Kind == tkEnumeration ? std::make_shared<TUtilEnumerationTypeInfo>(Comp) : nullptr;
    auto Ordinal = [&](const String& End) -> Int64 {
        if (Enum) {
            // IndexOfName folds only A-Z, so a name matches regardless of ASCII case. Unknown
            // names raise EUtilRTTIError.
            const int V = Enum->IndexOfName(End);
            if (V < 0) throw EUtilRTTIError(Format(u"Unknown identifier '%s'.", {End}));
            return V;
        }
        const Int64 V = StrToInt64(End);
        // Numbers are checked against the set's range. Names need no check, because IndexOfName
        // only finds names inside the range.
        if (V < L.Min || V > L.Max)
            throw EConvertError(Format(u"'%s' is outside the range %d .. %d", {End, L.Min, L.Max}));
        return V;
    };
    // Every line is read before the value changes, so that a bad line leaves it whole.
    std::vector<std::pair<Int64, Int64>> Ranges;
    // Every non-blank line is either one element or a "low .. high" range, and an unknown name or
    // out-of-range number raises before anything changes.
    for (int I = 0; I < Strings->Count(); ++I) {
        const String Line = Trim(Strings->Strings(I));
        if (Line.empty()) continue;
        // Pos is 1-based and gives 0 when there is no "..". In "2 .. 5" Dots is 3, so Low is "2"
        // and High is "5".
        const int Dots = Pos(u"..", Line);
        const String Low = Dots > 0 ? Trim(Copy(Line, 1, Dots - 1)) : Line;
        const String High = Dots > 0 ? Trim(Copy(Line, Dots + 2, Length(Line))) : Line;
        const Int64 Lo = Ordinal(Low);
        // A single element is stored as a range of one.
        Ranges.emplace_back(Lo, Dots > 0 ? Ordinal(High) : Lo);
    }
    // Clears exactly Bytes bytes and then sets each range's bits; an empty list leaves an empty
    // set, and a range given high to low, such as "5 .. 2", sets nothing.
    std::memset(Value, 0, static_cast<size_t>(L.Bytes));
    for (const auto& [Lo, Hi] : Ranges)
        for (Int64 V = Lo; V <= Hi; ++V)
            SetBitInBuffer(Value, L.BitOf(V));
}

void TUtilSetTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilOrdinalTypeInfo::DescribeTo(Sink);
    Sink.WriteLine(u"Based on: ");
    Sink.Indent();
    // The element type is described recursively, indented under "Based on:".
    GetBaseType()->DescribeTo(Sink);
    Sink.Outdent();
}

void TUtilSetTypeInfo::DeclareTo(IUtilTextSink& Sink) {
    const TTypeInfo* Comp = FTypeInfo->CompType;
    const String Base = Comp->Kind != tkEnumeration   ? String(u"???")
                        : StartsStr(u".", Comp->Name) ? InlineDeclaration(Comp)
                                                      : Comp->Name;
    DeclareAs(Sink, u"set of " + Base, u"; // " + OrdTypeName(GetOrdinalType()));
}

// ---- Floats, 64-bit integers -----------------------------------------------------------------

void TUtilFloatTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilTypeInfo::DescribeTo(Sink);
    Sink.WriteLine(u"Float type: " + GetEnumName(TypeInfo<TFloatType>(), GetFloatType()));
}

void TUtilFloatTypeInfo::DeclareTo(IUtilTextSink& Sink) {
    // Drops the first two characters of the float type's enumeration name to form the declared
    // type name.
    DeclareAs(Sink, u"type " + GetEnumName(TypeInfo<TFloatType>(), GetFloatType()).substr(2), u";");
}

void TUtilStringTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilTypeInfo::DescribeTo(Sink);
    Sink.WriteLine(u"Max length: " + IntToStr(GetMaxLength()));
}

void TUtilStringTypeInfo::DeclareTo(IUtilTextSink& Sink) {
    DeclareAs(Sink, u"string[" + IntToStr(GetMaxLength()) + u"]", u";");
}

void TUtilInt64TypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilTypeInfo::DescribeTo(Sink);
    Sink.WriteLine(u"Min value: " + IntToStr(GetMinValue()));
    Sink.WriteLine(u"Max value: " + IntToStr(GetMaxValue()));
}

void TUtilInt64TypeInfo::DeclareTo(IUtilTextSink& Sink) {
    // Written with spaced dots, "Min .. Max", unlike the ordinal ranges' "Min..Max".
    DeclareAs(Sink, IntToStr(GetMinValue()) + u" .. " + IntToStr(GetMaxValue()), u";");
}

// ---- Classes and properties ------------------------------------------------------------------

namespace {

// GetPropList also returns inherited properties, so only those whose OwnerClass is C are kept, in
// list order.
std::vector<const TPropInfo*> OwnProps(TClass C) {
    std::vector<const TPropInfo*> Own;
    for (const TPropInfo* P : GetPropList(C))
        if (P->OwnerClass == C) Own.push_back(P);
    return Own;
}

} // namespace

IUtilClassTypeInfo TUtilClassTypeInfo::GetParent() const {
    TClass Parent = GetClassRef()->ClassParent();
    // A class without a parent gives a null wrapper.
    return Parent ? std::make_shared<TUtilClassTypeInfo>(Parent->ClassTypeInfo()) : nullptr;
}

int TUtilClassTypeInfo::GetTotalPropertyCount() const {
    return static_cast<int>(GetPropList(GetClassRef()).size());
}

int TUtilClassTypeInfo::GetPropertyCount() const {
    return static_cast<int>(OwnProps(GetClassRef()).size());
}

IUtilPropInfo TUtilClassTypeInfo::GetProperties(int I) const {
    const auto Own = OwnProps(GetClassRef());
    // Indices past this class's own properties continue into the parent's. With 2 own properties,
    // index 3 becomes the parent's index 1, and a negative index gives null.
    if (I >= 0 && I < static_cast<int>(Own.size()))
        return std::make_shared<TUtilPropInfo>(Own[static_cast<size_t>(I)]);
    const IUtilClassTypeInfo Parent = GetParent();
    return Parent && I >= 0 ? Parent->GetProperties(I - static_cast<int>(Own.size())) : nullptr;
}

IUtilPropInfo TUtilClassTypeInfo::GetPropNames(const String& Name) const {
    // Looks the name up on this class with the library's GetPropInfo, giving null when it is not
    // found.
    const TPropInfo* P = ::GetPropInfo(GetClassRef(), Name);
    return P ? std::make_shared<TUtilPropInfo>(P) : nullptr;
}

namespace {

// "static method", "virtual method" or "field": how an accessor is reached.
String SpecKindText(TUtilPropSpecKind Kind) {
    switch (Kind) {
    case pskVirtualMethod:
        return u"virtual method";
    case pskField:
        return u"field";
    default:
        // "static method" is also the text for every other kind, constants included.
        return u"static method";
    }
}

} // namespace

void TUtilClassTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilTypeInfo::DescribeTo(Sink);
    TClass Parent = GetClassRef()->ClassParent();
    Sink.WriteLine(u"Class name: " + GetClassRef()->ClassName());
    Sink.WriteLine(u"Parent: " + (Parent ? Parent->ClassName() : String()));
    Sink.WriteLine(u"Unit name: " + GetUnitName());
    // Writes the own count first, then the total including inherited properties in parentheses,
    // for example "Property count: 2 (7)".
    Sink.WriteLine(u"Property count: " + IntToStr(GetPropertyCount()) + u" (" +
                   IntToStr(GetTotalPropertyCount()) + u")");
    Sink.Indent();
    // Lists only this class's own properties, each with its type and with its specifiers indented
    // below it.
    for (const TPropInfo* Info : OwnProps(GetClassRef())) {
        const TUtilPropInfo P(Info);
        Sink.WriteLine(P.GetName() + u": " + Info->PropType->Name);
        Sink.Indent();
        if (P.HasIndex()) Sink.WriteLine(Format(u"[%s %d]", {String(u"index"), P.GetIndex()}));
        if (P.HasDefault()) Sink.WriteLine(Format(u"[%s %d]", {String(u"default"), P.GetDefault()}));
        if (P.GetReaderType() != pskNone)
            Sink.WriteLine(Format(u"[%s %s $%p]",
                                  {String(u"read"), SpecKindText(P.GetReaderType()), P.GetReaderValue()}));
        if (P.GetWriterType() != pskNone)
            Sink.WriteLine(Format(u"[%s %s $%p]",
                                  {String(u"write"), SpecKindText(P.GetWriterType()), P.GetWriterValue()}));
        // A constant stored specifier prints True or False, and any other kind prints its kind and
        // address.
        if (P.GetStoredType() == pskConstant)
            Sink.WriteLine(
                Format(u"[%s=%s]", {String(u"stored"), String(P.GetStoredValue() ? u"True" : u"False")}));
        else
            Sink.WriteLine(Format(u"[%s=%s $%p]",
                                  {String(u"stored"), SpecKindText(P.GetStoredType()), P.GetStoredValue()}));
        Sink.Outdent();
    }
    Sink.Outdent();
}

void TUtilClassTypeInfo::DeclareTo(IUtilTextSink& Sink) {
    TClass Parent = GetClassRef()->ClassParent();
    String Interfaces;
    // Only implemented interfaces that carry a GUID are listed, each as ", ['GUID']" after the
    // parent's name.
    if (const TClassInterfaces* Data = GetClassInterfaces(FTypeInfo))
        for (const TTypeInfo* I : Data->Interfaces)
            if (const TInterfaceData* D = GetInterfaceData(I); D && D->Flags.Contains(ifHasGuid))
                Interfaces += u", ['" + GuidText(D->Guid) + u"']";
    // A class without a parent, or directly under TObject, is declared without a heritage list, so
    // its interfaces are left out as well.
    if (Parent && Parent != TObject::StaticClass())
        Sink.WriteLine(GetName() + u" = class(" + Parent->ClassName() + Interfaces + u") // unit " +
                       GetUnitName());
    else
        Sink.WriteLine(GetName() + u" = class // unit " + GetUnitName());
    const auto Own = OwnProps(GetClassRef());
    // The published section appears only when the class declares properties of its own.
    if (!Own.empty()) {
        Sink.WriteLine(u"published");
        Sink.Indent();
        for (const TPropInfo* Info : Own) {
            const TUtilPropInfo P(Info);
            String Line = u"property " + P.GetName() + u": " + Info->PropType->Name;
            if (P.HasIndex()) Line += Format(u" index %d", {P.GetIndex()});
            if (P.GetReaderType() != pskNone)
                Line += Format(u" read [%s $%p]", {SpecKindText(P.GetReaderType()), P.GetReaderValue()});
            if (P.GetWriterType() != pskNone)
                Line += Format(u" write [%s $%p]", {SpecKindText(P.GetWriterType()), P.GetWriterValue()});
            if (P.GetStoredType() == pskConstant)
                Line += P.GetStoredValue() ? u" stored = True" : u" stored = False";
            else
                Line += Format(u" stored = [%s $%p]", {SpecKindText(P.GetStoredType()), P.GetStoredValue()});
            // The specifiers follow in this order: index, read, write, stored, default.
            if (P.HasDefault()) Line += u" default " + IntToStr(P.GetDefault());
            Sink.WriteLine(Line + u";");
        }
        Sink.Outdent();
    }
    Sink.WriteLine(u"end;");
}

// ---- Method types and their parameters -------------------------------------------------------

IUtilEventParamInfo TUtilEventTypeInfo::GetParameters(int I) const {
    // An index outside 0 .. count-1 gives null.
    if (I < 0 || I >= GetParameterCount()) return nullptr;
    return std::make_shared<TUtilEventParamInfo>(&FData->Params[static_cast<size_t>(I)]);
}

String TUtilEventTypeInfo::GetResultTypeName() const {
    // Procedures have no result, so this is "" unless the method is a function.
    return GetMethodKind() == mkFunction ? FData->ResultTypeName : String();
}

void TUtilEventTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilTypeInfo::DescribeTo(Sink);
    Sink.WriteLine(u"Method kind: " + GetEnumName(TypeInfo<TMethodKind>(), GetMethodKind()));
    Sink.WriteLine(u"Parameter count: " + IntToStr(GetParameterCount()));
    Sink.Indent();
    // Each parameter takes three lines: its name, its type, and its flags in the form "[pfVar,
    // pfConst]".
    for (const TParamData& P : FData->Params) {
        Sink.WriteLine(u"Name: " + P.Name);
        Sink.WriteLine(u"Type: " + P.TypeName);
        Sink.WriteLine(u"Flags: " + FlagsText(P.Flags));
    }
    Sink.Outdent();
    if (GetMethodKind() == mkFunction) Sink.WriteLine(u"Return type: " + GetResultTypeName());
}

void TUtilEventTypeInfo::DeclareTo(IUtilTextSink& Sink) {
    String Body = GetMethodKind() == mkFunction ? u"function" : u"procedure";
    String Params;
    for (const TParamData& P : FData->Params) {
        // Only one modifier is written: var takes precedence over const, and const over out.
        String Param = P.Flags.Contains(pfVar)     ? u"var "
                       : P.Flags.Contains(pfConst) ? u"const "
                       : P.Flags.Contains(pfOut)   ? u"out "
                                                   : u"";
        Param += P.Name + u": ";
        if (P.Flags.Contains(pfArray))
            Param += u"array of " + (P.TypeName == u"TVarRec" ? String(u"const") : P.TypeName);
        else
            Param += P.TypeName;
        Params += (Params.empty() ? u"" : u"; ") + Param;
    }
    if (!Params.empty()) Body += u"(" + Params + u")";
    if (GetMethodKind() == mkFunction) Body += u": " + GetResultTypeName();
    // A procedure with one const parameter S of type string declares as "procedure(const S:
    // string) of object"; without parameters the parentheses are left out.
    DeclareAs(Sink, Body + u" of object", u";");
}

int TUtilEventParamInfo::GetRecSize() const {
    // Adds 3 to the UTF-8 byte lengths of the name and type name: "Sender" with "TObject" gives 3
    // + 6 + 7 = 16.
    return 3 + static_cast<int>(StringToUtf8(GetName()).size() + StringToUtf8(GetTypeName()).size());
}

// ---- Interfaces and dynamic arrays -----------------------------------------------------------

IUtilInterfaceTypeInfo TUtilInterfaceTypeInfo::GetParent() const {
    // dynamic_pointer_cast gives null when there is no parent or when its wrapper is not an
    // interface wrapper.
    return std::dynamic_pointer_cast<TUtilInterfaceTypeInfo>(MakeTypeInfoWrapper(FData->Parent));
}

void TUtilInterfaceTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilTypeInfo::DescribeTo(Sink);
    if (GetFlags().Contains(ifHasGuid)) Sink.WriteLine(u"GUID: " + GuidText(GetGUID()));
    Sink.WriteLine(u"Flags: " + FlagsText(GetFlags()));
    Sink.WriteLine(u"Unit name: " + GetUnitName());
    if (FData->Parent) Sink.WriteLine(u"Parent: " + FData->Parent->Name);
    Sink.WriteLine(u"Property count: " + IntToStr(GetPropertyCount()));
}

void TUtilInterfaceTypeInfo::DeclareTo(IUtilTextSink& Sink) {
    // ifDispInterface decides both the keyword and whether a parent may be named.
    const bool Dispatch = GetFlags().Contains(ifDispInterface);
    String Head = GetName() + (Dispatch ? u" = dispinterface" : u" = interface");
    // The parent is named only for a plain interface whose parent is not IUnknown, compared
    // without regard to case.
    if (FData->Parent && !Dispatch && !SameText(FData->Parent->Name, u"IUnknown"))
        Head += u"(" + FData->Parent->Name + u")";
    Sink.WriteLine(Head + u" // unit " + GetUnitName());
    if (GetFlags().Contains(ifHasGuid)) {
        Sink.Indent();
        Sink.WriteLine(u"['" + GuidText(GetGUID()) + u"']");
        Sink.Outdent();
    }
    // Only the header and the GUID are written; members are not declared.
    Sink.WriteLine(u"end;");
}

void TUtilDynArrayTypeInfo::DescribeTo(IUtilTextSink& Sink) {
    TUtilTypeInfo::DescribeTo(Sink);
    Sink.WriteLine(u"Element size: " + IntToStr(GetElementSize()));
    const TTypeInfo* Element = FData->ElementType;
    Sink.WriteLine(u"Element type: " + (Element ? Element->Name : String(u"???")));
    // Anonymous element types are described in full and indented, because they have no usable
    // name.
    if (Element && StartsStr(u".", Element->Name)) {
        Sink.Indent();
        GetElementType()->DescribeTo(Sink);
        Sink.Outdent();
    }
    Sink.WriteLine(String(u"Elements need clean up: ") + (GetElementsNeedCleanup() ? u"True" : u"False"));
    Sink.WriteLine(u"Variant type: " + IntToStr(GetVarType()));
    Sink.WriteLine(u"Unit name: " + GetUnitName());
}

void TUtilDynArrayTypeInfo::DeclareTo(IUtilTextSink& Sink) {
    const TTypeInfo* Element = FData->ElementType;
    const String Of = !Element                         ? String(u"???")
                      : StartsStr(u".", Element->Name) ? InlineDeclaration(Element)
                                                       : Element->Name;
    DeclareAs(Sink, u"array of " + Of, u"; // Unit " + GetUnitName());
}

bool TUtilPropInfo::IsStored(TObject* Instance) const {
    return IsStoredProp(Instance, FPropInfo);
}

int TUtilPropInfo::GetNameIndex() const {
    int Index = 0;
    // The position counts every property in the owner class's full list, inherited ones included;
    // -1 when it is not found.
    for (const TPropInfo* P : GetPropList(FPropInfo->OwnerClass)) {
        if (P == FPropInfo) return Index;
        ++Index;
    }
    return -1;
}

TUtilPropSpecKind TUtilPropInfo::GetSpecKind(const void* Value) {
    const auto Raw = reinterpret_cast<std::uintptr_t>(Value);
    // Pointer values 0 and 1 stand for the constants False and True, as GetStoredProc encodes
    // them; anything else counts as a static method.
    return Raw == 0 || Raw == 1 ? pskConstant : pskStaticMethod;
}

std::uintptr_t TUtilPropInfo::GetSpecValue(const void* Value) {
    return reinterpret_cast<std::uintptr_t>(Value);
}

const void* TUtilPropInfo::GetStoredProc() const {
    // With a stored procedure this returns the address of the field holding it, which is not 0 or
    // 1, so GetSpecKind reads it as a method.
    if (FPropInfo->StoredProc) return &FPropInfo->StoredProc;
    return reinterpret_cast<const void*>(std::uintptr_t(FPropInfo->StoredConst ? 1 : 0));
}

// ---- Set texts and ordinals ------------------------------------------------------------------

int SetStorageSize(const TTypeInfo* SetType) {
    // A set over 10..20 needs 2 bytes, as worked out in TSetLayout.
    return TSetLayout(SetType).Bytes;
}

void SetBitsToStorage(const TTypeInfo* SetType, const TSetBits& Bits, void* Value) {
    const TSetLayout L(SetType);
    std::memset(Value, 0, static_cast<size_t>(L.Bytes));
    // Bits is indexed by ordinal value and the storage by bit offset from Min's byte; bits of Bits
    // outside Min..Max are ignored.
    for (Int64 V = L.Min; V <= L.Max; ++V)
        if (Bits[static_cast<size_t>(V)]) SetBitInBuffer(Value, L.BitOf(V));
}

TSetBits StorageToSetBits(const TTypeInfo* SetType, const void* Value) {
    const TSetLayout L(SetType);
    TSetBits Bits;
    // Works in the reverse direction, so storing and then reading back gives the same elements
    // within Min..Max.
    for (Int64 V = L.Min; V <= L.Max; ++V)
        if (BitInBuffer(Value, L.BitOf(V))) Bits.set(static_cast<size_t>(V));
    return Bits;
}

String SetToText(const TTypeInfo* SetType, const void* Value, bool WantBrackets, bool WantRanges) {
    TStringList Lines;
    // The text is built from the same lines that GetAsList produces for a string list.
    TUtilSetTypeInfo(SetType).GetAsList(Value, WantRanges, &Lines);
    String Text;
    for (int I = 0; I < Lines.Count(); ++I)
        Text += (I ? u", " : u"") + Lines.Strings(I);
    // Elements 1, 2, 3 and 5, with brackets and ranges, give "[1 .. 3, 5]".
    return WantBrackets ? u"[" + Text + u"]" : Text;
}

void TextToSet(const TTypeInfo* SetType, void* Value, const String& Text) {
    TStringList Pieces;
    size_t Start = 0;
    for (;;) {
        // Splits at every comma and keeps empty pieces; SetAsList skips the blank ones after
        // trimming.
        const size_t Comma = Text.find(u',', Start);
        Pieces.Add(Text.substr(Start, Comma == String::npos ? String::npos : Comma - Start));
        if (Comma == String::npos) break;
        Start = Comma + 1;
    }
    // Only when the first piece starts with "[" is it stripped, and then the last piece loses its
    // last character as the closing bracket: "[a, b]" gives "a" and " b". An empty last piece
    // stays empty.
    if (StartsStr(u"[", Pieces.Strings(0))) {
        Pieces.SetString(0, Pieces.Strings(0).substr(1));
        const String Last = Pieces.Strings(Pieces.Count() - 1);
        Pieces.SetString(Pieces.Count() - 1, Last.substr(0, Last.empty() ? 0 : Last.size() - 1));
    }
    TUtilSetTypeInfo(SetType).SetAsList(Value, &Pieces);
}

int OrdinalSize(TOrdType OrdType) {
    switch (OrdType) {
    case otSByte:
    case otUByte:
        return 1;
    case otSWord:
    case otUWord:
        return 2;
    case otSLong:
    case otULong:
        return 4;
    default:
        // Every other ordinal type is treated as 8 bytes wide.
        return 8;
    }
}

Int64 ReadOrdinal(TOrdType OrdType, const void* Value) {
    // Each width is sign- or zero-extended according to its type: the byte 0xFF reads as -1 for
    // otSByte and as 255 for otUByte.
    switch (OrdType) {
    case otSByte:
        return *static_cast<const std::int8_t*>(Value);
    case otUByte:
        return *static_cast<const std::uint8_t*>(Value);
    case otSWord:
        return *static_cast<const std::int16_t*>(Value);
    case otUWord:
        return *static_cast<const std::uint16_t*>(Value);
    case otSLong:
        return *static_cast<const std::int32_t*>(Value);
    case otULong:
        return *static_cast<const std::uint32_t*>(Value);
    default:
        return *static_cast<const Int64*>(Value);
    }
}

void WriteOrdinal(TOrdType OrdType, Int64 Ordinal, void* Value) {
    // Stores only the low bytes of Ordinal, chosen by width alone, so -1 as otSByte and 255 as
    // otUByte both store 0xFF.
    switch (OrdinalSize(OrdType)) {
    case 1:
        *static_cast<std::uint8_t*>(Value) = static_cast<std::uint8_t>(Ordinal);
        break;
    case 2:
        *static_cast<std::uint16_t*>(Value) = static_cast<std::uint16_t>(Ordinal);
        break;
    case 4:
        *static_cast<std::uint32_t*>(Value) = static_cast<std::uint32_t>(Ordinal);
        break;
    default:
        *static_cast<Int64*>(Value) = Ordinal;
    }
}

String OrdinalValueName(const TTypeInfo* ATypeInfo, const void* Value) {
    const Int64 V = ReadOrdinal(ATypeInfo->OrdType, Value);
    // A name is looked up only inside the type's range, and an empty name also falls through to
    // the out-of-range text.
    if (V >= ATypeInfo->MinValue && V <= ATypeInfo->MaxValue) {
        const String Name = GetEnumName(ATypeInfo, V);
        if (!Name.empty()) return Name;
    }
    // An ordinal 9 outside the range gives "Value out of range (ordinal=9).".
    return Format(u"Value out of range (%s).", {u"ordinal=" + IntToStr(V)});
}
