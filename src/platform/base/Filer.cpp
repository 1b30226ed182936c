/*
 * Stores an object's properties as a tagged binary stream and reads them back into existing
 * objects. TWriter puts one type byte before each value, writes integers and floats little-endian,
 * and writes names as a length byte followed by UTF-8. A property is written only when it differs
 * from its default, and a dotted path such as "Font.Size" reaches properties of a sub-object.
 * TReader mirrors the layout: it resolves each path, lets a property the object defines itself
 * claim its name first, and defers component references as fixups until the whole definition is
 * read. TFiler::DefineBinaryProperty frames an opaque blob behind a four-byte length.
 */
#include "platform/base/Filer.h"

#include "platform/base/Collection.h"
#include "platform/base/Component.h"
#include "platform/base/Encoding.h"
#include "platform/base/IntConsts.h"
#include "platform/base/Lists.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <cstring>

namespace {

// These kinds go through GetOrdProp and SetOrdProp; tkInt64 has a branch of its own because its
// values need the full 64 bits.
bool IsOrdinal(TTypeKind Kind) {
    return Kind == tkInteger || Kind == tkChar || Kind == tkEnumeration || Kind == tkWChar;
}

bool IsText(TTypeKind Kind) {
    return Kind == tkString || Kind == tkLString || Kind == tkWString || Kind == tkUString;
}

// bool is an enumeration too, so its type info is compared to pick it out; it is written as
// vaFalse or vaTrue instead of as an identifier name.
bool IsBoolean(const TTypeInfo* Type) {
    return Type->Kind == tkEnumeration && Type == TypeInfo<bool>();
}

// Only classes derived from TComponent count as references and are written by name; every other
// class property is written inline as a collection, a list of lines or a part.
bool IsReference(const TTypeInfo* Type) {
    return Type->Kind == tkClass && Type->ClassType &&
           Type->ClassType->InheritsFrom(TComponent::StaticClass());
}

// The name a definition of Root gives Value; empty when it can give none.
String ReferenceName(const TComponent* Root, const TComponent* Value) {
    // An unnamed component could not be found again, so it gets no reference. Example: Root Form1
    // owning Button1 gives "Button1"; a Table1 owned by a DataModule1 gives "DataModule1.Table1".
    if (Value->Name().empty()) return String();
    if (Value == Root || (Root && Value->Owner() == Root)) return Value->Name();
    const TComponent* Owner = Value->Owner();
    // A dotted reference needs a named owner; without one the property is not written.
    if (!Owner || Owner->Name().empty()) return String();
    return Owner->Name() + u"." + Value->Name();
}

// The component a reference names: the root or one of its components, or for "Owner.Name" a
// component of the root, of one of the root's owners, or of such an owner's components.
TComponent* FindReference(TComponent* Root, const String& Name) {
    // A scope matches by its own name (case-insensitively) before any of its components are
    // searched.
    auto Near = [](TComponent* Scope, const String& N) {
        return SameText(Scope->Name(), N) ? Scope : Scope->FindComponent(N);
    };
    const size_t Dot = Name.find(u'.');
    if (!Root) return nullptr;
    if (Dot == String::npos) return Near(Root, Name);
    const String OwnerName = Name.substr(0, Dot);
    TComponent* Owner = nullptr;
    // Walks from Root up through its owners; the first scope whose own name or one of whose
    // components matches the part before the dot becomes the owner. The part after the dot is then
    // searched only among that owner's components.
    for (TComponent* Scope = Root; Scope && !Owner; Scope = Scope->Owner())
        Owner = Near(Scope, OwnerName);
    return Owner ? Owner->FindComponent(Name.substr(Dot + 1)) : nullptr;
}

// A property as messages name it: the component's name first when it has one.
String ShownPath(TPersistent* Instance, const String& Path) {
    // Example: Path "Font.Size" on a component named Button1 becomes "Button1.Font.Size" in error
    // messages.
    const auto* C = dynamic_cast<TComponent*>(Instance);
    return C && !C->Name().empty() ? C->Name() + u"." + Path : Path;
}

} // namespace

// ---- Writer ---------------------------------------------------------------------------------

void TWriter::WriteBytes(const void* Data, int Count) {
    FStream->WriteBuffer(Data, Count);
}

void TWriter::WriteValue(TValueType Value) {
    const Byte B = Value;
    WriteBytes(&B, 1);
}

// A name is one length byte followed by UTF-8 bytes, so a name of more than 255 UTF-8 bytes cannot
// be stored and raises. WriteString uses this same layout for short ASCII strings.
void TWriter::WriteName(const String& Name) {
    const AnsiString Bytes = StringToUtf8(Name);
    if (Bytes.size() > 255) throw EWriteError(u"Name too long: " + Name);
    const Byte N = static_cast<Byte>(Bytes.size());
    WriteBytes(&N, 1);
    WriteBytes(Bytes.data(), N);
}

// Picks the narrowest tag that holds the value and writes the bytes little-endian. Example: -1
// becomes vaInt8 FF, 200 becomes vaInt16 C8 00, and 70000 becomes vaInt32.
void TWriter::WriteInteger(Int64 Value) {
    if (Value >= INT8_MIN && Value <= INT8_MAX) {
        WriteValue(vaInt8);
        const auto V = static_cast<std::int8_t>(Value);
        WriteBytes(&V, 1);
    } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
        WriteValue(vaInt16);
        const auto V = static_cast<std::int16_t>(Value);
        const Byte B[2] = {Byte(V & 0xFF), Byte((V >> 8) & 0xFF)};
        WriteBytes(B, 2);
    } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
        WriteValue(vaInt32);
        Byte B[4];
        for (int I = 0; I < 4; ++I)
            B[I] = Byte((UInt64(Value) >> (8 * I)) & 0xFF);
        WriteBytes(B, 4);
    } else {
        WriteValue(vaInt64);
        Byte B[8];
        for (int I = 0; I < 8; ++I)
            B[I] = Byte((UInt64(Value) >> (8 * I)) & 0xFF);
        WriteBytes(B, 8);
    }
}

void TWriter::WriteFloat(double Value) {
    WriteValue(vaDouble);
    UInt64 Bits;
    // memcpy copies the IEEE bits without aliasing the double, and the byte loop fixes
    // little-endian order on any host.
    std::memcpy(&Bits, &Value, 8);
    Byte B[8];
    for (int I = 0; I < 8; ++I)
        B[I] = Byte((Bits >> (8 * I)) & 0xFF);
    WriteBytes(B, 8);
}

// ASCII text of up to 255 characters uses the compact vaString form: each character is one UTF-8
// byte, so the length byte holds its count. Anything else becomes vaUTF8String with a four-byte
// little-endian count of UTF-8 bytes, not characters.
void TWriter::WriteString(const String& Value) {
    const bool Ascii = std::all_of(Value.begin(), Value.end(), [](Char C) { return C < 128; });
    if (Ascii && Value.size() <= 255) {
        WriteValue(vaString);
        WriteName(Value);
        return;
    }
    const AnsiString Bytes = StringToUtf8(Value);
    WriteValue(vaUTF8String);
    const auto N = static_cast<Cardinal>(Bytes.size());
    const Byte B[4] = {Byte(N & 0xFF), Byte((N >> 8) & 0xFF), Byte((N >> 16) & 0xFF), Byte(N >> 24)};
    WriteBytes(B, 4);
    WriteBytes(Bytes.data(), static_cast<int>(N));
}

void TWriter::WriteIdent(const String& Ident) {
    // The four words get one-byte tags of their own and are matched case-insensitively. ReadIdent
    // returns them in this spelling, so "true" is read back as "True".
    if (SameText(Ident, u"False"))
        WriteValue(vaFalse);
    else if (SameText(Ident, u"True"))
        WriteValue(vaTrue);
    else if (SameText(Ident, u"nil"))
        WriteValue(vaNil);
    else if (SameText(Ident, u"Null"))
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteName(Ident);
    }
}

void TFiler::DefineBinaryProperty(const String& Name, const std::function<void(TStream* Stream)>& ReadData,
                                  const std::function<void(TStream* Stream)>& WriteData, bool HasData) {
    // The value is vaBinary, a four-byte little-endian length, then the blob. ReadData receives a
    // TBytesStream over a copy, so it cannot read past the blob into the stream around it.
    DefineProperty(
        Name,
        [ReadData](TReader* Reader) {
            if (Reader->ReadValue() != vaBinary) throw EReadError(u"Invalid property value");
            TStream* Source = Reader->Stream();
            Byte Size[4] = {};
            Source->ReadBuffer(Size, 4);
            const Int64 N =
                Int64(Size[0]) | Int64(Size[1]) << 8 | Int64(Size[2]) << 16 | Int64(Size[3]) << 24;
            // The length is checked against the bytes left in the stream before anything is
            // allocated.
            if (N > Source->Size() - Source->Position()) throw EReadError(u"Stream read error");
            TBytes Bytes(static_cast<std::size_t>(N));
            if (N) Source->ReadBuffer(Bytes.data(), N);
            TBytesStream Value(Bytes);
            ReadData(&Value);
        },
        [WriteData](TWriter* Writer) {
            // WriteData writes to memory first because the blob's length has to be written before
            // the blob.
            TBytesStream Value;
            WriteData(&Value);
            const TBytes& Bytes = Value.Bytes();
            Writer->WriteValue(vaBinary);
            const auto N = static_cast<std::uint32_t>(Bytes.size());
            const Byte Size[4] = {Byte(N), Byte(N >> 8), Byte(N >> 16), Byte(N >> 24)};
            Writer->Stream()->WriteBuffer(Size, 4);
            if (N) Writer->Stream()->WriteBuffer(Bytes.data(), N);
        },
        HasData);
}

void TWriter::DefineProperty(const String& Name, const TReaderProc&, const TWriterProc& WriteData,
                             bool HasData) {
    // While WritePublishedAndDefined probes (FDefinedNames set), this call only collects names and
    // writes nothing.
    if (FDefinedNames) {
        // Only a defined property that writes something stands in for a published one: one that
        // writes only where the published one does not (an empty list) leaves it its place.
        if (HasData && WriteData) FDefinedNames->push_back(Name);
        return;
    }
    if (!HasData || !WriteData) return;
    // FPropPath prefixes the name when the property belongs to a part, as in "Font.".
    WriteName(FPropPath + Name);
    WriteData(this);
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo* Prop) {
    // A property without a reader cannot be read back, so it is skipped, and so is one that is not
    // stored. Each branch below also skips a value equal to its default, so only changes are
    // written.
    if (!Prop->Reader || !IsStoredProp(Instance, Prop)) return;
    const TTypeInfo* Type = Prop->PropType;
    const String Name = FPropPath + Prop->Name;
    if (IsOrdinal(Type->Kind)) {
        const Int64 Value = GetOrdProp(Instance, Prop);
        if (Prop->HasDefault() && Value == Prop->Default) return;
        WriteName(Name);
        if (IsBoolean(Type)) {
            WriteBoolean(Value != 0);
        } else if (Type->Kind == tkEnumeration) {
            WriteIdent(GetEnumName(Type, Value));
        } else {
            String Ident;
            // An integer type with a registered int-to-identifier function is written as the
            // identifier when that function accepts the value; otherwise it is written as a
            // number.
            const TIntToIdent ToIdent = Type->Kind == tkInteger ? FindIntToIdent(Type) : nullptr;
            if (ToIdent && ToIdent(static_cast<int>(Value), Ident))
                WriteIdent(Ident);
            else
                WriteInteger(Value);
        }
    } else if (Type->Kind == tkInt64) {
        const Int64 Value = GetInt64Prop(Instance, Prop);
        if (Prop->HasDefault() && Value == Prop->Default) return;
        WriteName(Name);
        WriteInteger(Value);
    } else if (Type->Kind == tkSet) {
        const Int64 Mask = GetOrdProp(Instance, Prop);
        if (Prop->HasDefault() && Mask == Prop->Default) return;
        WriteName(Name);
        WriteValue(vaSet);
        // Writes the element name of each set bit, and an empty name closes the set. Example: mask
        // 5 (bits 0 and 2) writes the names of elements 0 and 2, then an empty name.
        for (int I = 0; I < 64; ++I)
            if (Mask & (Int64(1) << I)) WriteName(GetEnumName(Type->CompType, I));
        WriteName(String());
    } else if (IsText(Type->Kind)) {
        const String Value = GetStrProp(Instance, Prop);
        // Text has a default only when DefaultText is given; otherwise empty text counts as the
        // default.
        if (Prop->DefaultText ? Value == *Prop->DefaultText : Value.empty()) return;
        WriteName(Name);
        WriteString(Value);
    } else if (Type->Kind == tkFloat) {
        const double Value = GetFloatProp(Instance, Prop);
        // A float without a declared default takes 0 as its default.
        if (Value == Prop->DefaultFloat.value_or(0)) return;
        WriteName(Name);
        WriteFloat(Value);
    } else if (Type->Kind == tkMethod) {
        // A handler is stored as the name of a method of the lookup root. With no such name there
        // is nothing to write.
        const String Method = MethodName(FLookupRoot, GetMethodProp(Instance, Prop));
        if (Method.empty()) return;
        WriteName(Name);
        WriteIdent(Method);
    } else if (IsReference(Type)) {
        auto* Value = dynamic_cast<TComponent*>(GetObjectProp(Instance, Prop));
        const String Ref = Value ? ReferenceName(FLookupRoot, Value) : String();
        if (Ref.empty()) return;
        WriteName(Name);
        WriteIdent(Ref);
    } else if (Type->Kind == tkClass) {
        TObject* Value = GetObjectProp(Instance, Prop);
        if (auto* Items = dynamic_cast<TCollection*>(Value)) {
            // An empty collection is what a fresh object has.
            if (Items->Count() == 0) return;
            WriteName(Name);
            WriteCollection(Items);
        } else if (auto* Lines = dynamic_cast<TStrings*>(Value)) {
            // A list of lines is its texts, as the value "Strings" of the part (none when empty).
            if (Lines->Count() == 0) return;
            // ReadProperty recognises the ".Strings" suffix on a TStrings part and refills the
            // list from the strings that follow.
            WriteName(Name + u".Strings");
            WriteListBegin();
            for (int I = 0; I < Lines->Count(); ++I)
                WriteString(Lines->Strings(I));
            WriteListEnd();
        } else if (auto* Sub = dynamic_cast<TPersistent*>(Value); Sub && !dynamic_cast<TComponent*>(Sub)) {
            // A part of the object (a font, a gutter): its properties under the part's name.
            const String Saved = FPropPath;
            FPropPath = Name + u".";
            WritePublishedAndDefined(Sub);
            FPropPath = Saved;
        }
    }
}

void TWriter::WriteProperties(TPersistent* Instance) {
    // Keeps an existing lookup root; otherwise uses FRoot, otherwise the instance itself when it
    // is a component. Method and reference names are resolved against this root, and the scope
    // restores the old root on exit.
    TValueScope<TComponent*> Root(FLookupRoot, FLookupRoot ? FLookupRoot
                                               : FRoot     ? FRoot
                                                           : dynamic_cast<TComponent*>(Instance));
    WritePublishedAndDefined(Instance);
    // The properties of one object are closed by a vaNull end marker.
    WriteListEnd();
}

void TWriter::WritePublishedAndDefined(TPersistent* Instance) {
    std::vector<String> Defined;
    {
        // First pass: with FDefinedNames set, DefineProperties only collects the names of defined
        // properties that will write data.
        TValueScope<std::vector<String>*> Probe(FDefinedNames, &Defined);
        Instance->DefineProperties(this);
    }
    for (const TPropInfo* P : GetPropList(Instance))
        if (std::find(Defined.begin(), Defined.end(), P->Name) == Defined.end()) WriteProperty(Instance, P);
    // Second pass: with FDefinedNames restored, the defined properties really write, after the
    // published ones.
    Instance->DefineProperties(this);
}

void TWriter::WriteComponent(TComponent* Root) {
    TValueScope<TComponent*> Scope(FLookupRoot, Root);
    // The root's own properties come first, then each named owned component as class name, name
    // and properties, and one end marker closes the whole definition. ReadComponent expects
    // exactly this order.
    Root->WriteState(this);
    for (int I = 0; I < Root->ComponentCount(); ++I) {
        TComponent* C = Root->Components(I);
        if (C->Name().empty()) continue; // nothing could find it again
        WriteName(C->ClassName());
        WriteName(C->Name());
        C->WriteState(this);
    }
    WriteListEnd();
}

void TWriter::WriteCollection(TCollection* Value) {
    WriteValue(vaCollection);
    // Each item is vaList followed by its properties, which WriteProperties closes with vaNull; a
    // final vaNull closes the collection.
    if (Value)
        for (int I = 0; I < Value->Count(); ++I) {
            WriteListBegin();
            const String Saved = FPropPath;
            // An item's property names are its own, so the parent's path prefix is cleared while
            // it is written.
            FPropPath.clear();
            WriteProperties(Value->Items(I));
            FPropPath = Saved;
        }
    WriteListEnd();
}

// ---- Reader ---------------------------------------------------------------------------------

Byte TReader::ReadByte() {
    Byte B = 0;
    FStream->ReadBuffer(&B, 1);
    return B;
}

TValueType TReader::NextValue() {
    // Only peeked: where a list goes on, the byte is a name's length, which may be any value.
    const Byte B = ReadByte();
    // Steps back over the peeked byte so the next read sees it again.
    FStream->Seek(-1, soFromCurrent);
    return static_cast<TValueType>(B);
}

TValueType TReader::ReadValue() {
    const Byte B = ReadByte();
    // Any byte above vaDouble, the highest tag accepted here, is rejected.
    if (B > vaDouble) InvalidValue();
    return static_cast<TValueType>(B);
}

void TReader::InvalidValue() {
    throw EReadError(u"Invalid property value");
}

void TReader::CheckValue(TValueType Want) {
    if (ReadValue() != Want) InvalidValue();
}

String TReader::ReadName() {
    // An empty name (length byte 0) is legal: it ends a set.
    const Byte N = ReadByte();
    AnsiString Bytes(N, '\0');
    if (N) FStream->ReadBuffer(Bytes.data(), N);
    return Utf8ToString(Bytes);
}

void TReader::ReadListBegin() {
    CheckValue(vaList);
}

void TReader::ReadListEnd() {
    // Lists are opened by vaList and closed by vaNull.
    CheckValue(vaNull);
}

Int64 TReader::ReadInteger() {
    const TValueType V = ReadValue();
    int Size = 0;
    switch (V) {
    case vaInt8:
        Size = 1;
        break;
    case vaInt16:
        Size = 2;
        break;
    case vaInt32:
        Size = 4;
        break;
    case vaInt64:
        Size = 8;
        break;
    default:
        // InvalidValue always throws, so the read below never runs with Size 0.
        InvalidValue();
    }
    Byte B[8];
    FStream->ReadBuffer(B, Size);
    UInt64 U = 0;
    for (int I = 0; I < Size; ++I)
        U |= UInt64(B[I]) << (8 * I);
    // Sign-extend from the stored width.
    if (Size < 8 && (U >> (8 * Size - 1)) & 1) U |= ~UInt64(0) << (8 * Size);
    return static_cast<Int64>(U);
}

bool TReader::ReadBoolean() {
    const TValueType V = ReadValue();
    if (V != vaFalse && V != vaTrue) InvalidValue();
    return V == vaTrue;
}

double TReader::ReadFloat() {
    const TValueType V = ReadValue();
    // Accepts vaDouble, vaSingle, or any integer form, so a whole number written as an integer,
    // such as 3 stored as vaInt8, reads back as 3.0.
    if (V == vaDouble) {
        Byte B[8];
        FStream->ReadBuffer(B, 8);
        UInt64 Bits = 0;
        for (int I = 0; I < 8; ++I)
            Bits |= UInt64(B[I]) << (8 * I);
        double D;
        std::memcpy(&D, &Bits, 8);
        return D;
    }
    if (V == vaSingle) {
        Byte B[4];
        FStream->ReadBuffer(B, 4);
        Cardinal Bits = 0;
        for (int I = 0; I < 4; ++I)
            Bits |= Cardinal(B[I]) << (8 * I);
        float F;
        std::memcpy(&F, &Bits, 4);
        return F;
    }
    // Steps back over the tag so ReadInteger can read it again and choose the width.
    FStream->Seek(-1, soFromCurrent);
    return static_cast<double>(ReadInteger());
}

String TReader::ReadString() {
    const TValueType V = ReadValue();
    if (V == vaString) {
        // An 8-bit string is in the system code page: read by the one rule of bytes with no
        // encoding named.
        const Byte N = ReadByte();
        AnsiString Text(N, '\0');
        if (N) FStream->ReadBuffer(Text.data(), N);
        return DecodeText(Text);
    }
    // vaLString bytes follow the same no-encoding rule as vaString; vaWString holds UTF-16 units.
    if (V != vaUTF8String && V != vaLString && V != vaWString) InvalidValue();
    Byte B[4];
    FStream->ReadBuffer(B, 4);
    const Cardinal N = Cardinal(B[0]) | Cardinal(B[1]) << 8 | Cardinal(B[2]) << 16 | Cardinal(B[3]) << 24;
    // A count beyond the bytes left is a damaged stream, not a reason to allocate.
    const Int64 Left = FStream->Size() - FStream->Position();
    // A vaWString count is in UTF-16 units, each two bytes.
    const Int64 Bytes = V == vaWString ? Int64(N) * 2 : Int64(N);
    if (Bytes > Left) throw EReadError(u"Stream read error");
    if (V == vaWString) {
        String S(N, u'\0');
        for (Cardinal I = 0; I < N; ++I) {
            Byte C[2];
            FStream->ReadBuffer(C, 2);
            // Each unit is stored little-endian.
            S[I] = Char(C[0] | C[1] << 8);
        }
        return S;
    }
    AnsiString Text(N, '\0');
    if (N) FStream->ReadBuffer(Text.data(), N);
    return V == vaUTF8String ? Utf8ToString(Text) : DecodeText(Text);
}

String TReader::ReadIdent() {
    // The four special tags return the spelling WriteIdent matches. The default case throws, so
    // control never falls out of the switch.
    switch (ReadValue()) {
    case vaIdent:
        return ReadName();
    case vaFalse:
        return u"False";
    case vaTrue:
        return u"True";
    case vaNil:
        return u"nil";
    case vaNull:
        return u"Null";
    default:
        InvalidValue();
    }
}

void TReader::SkipValue() {
    // Without recursion: a stream this reader did not write may nest lists as deep as its size
    // allows. Each open list keeps what comes next in it: values, items of a collection, or an
    // item's names and values.
    enum TOpen : Byte { oValues, oItems, oNamedValues };
    std::vector<TOpen> Open;
    // Each pass closes a finished list, opens the next collection item, or reads one value,
    // together with the property name that comes before each value inside an item.
    do {
        if (!Open.empty()) {
            if (EndOfList()) {
                ReadListEnd();
                Open.pop_back();
                continue;
            }
            // Inside a collection every item starts with vaList and holds name and value pairs.
            if (Open.back() == oItems) {
                ReadListBegin();
                Open.push_back(oNamedValues);
                continue;
            }
            if (Open.back() == oNamedValues) ReadName();
        }
        switch (NextValue()) {
        case vaNull:
        case vaFalse:
        case vaTrue:
        case vaNil:
            ReadValue();
            break;
        case vaList:
            ReadValue();
            Open.push_back(oValues);
            break;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            ReadInteger();
            break;
        case vaDouble:
        case vaSingle:
            ReadFloat();
            break;
        case vaString:
        case vaLString:
        case vaWString:
        case vaUTF8String:
            ReadString();
            break;
        case vaIdent:
            ReadIdent();
            break;
        case vaSet:
            ReadValue();
            // The element names of a set end at the first empty name.
            while (!ReadName().empty()) {
            }
            break;
        case vaCollection:
            ReadValue();
            Open.push_back(oItems);
            break;
        default:
            InvalidValue();
        }
    } while (!Open.empty());
}

void TReader::DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
    // Only the defined property whose name matches the one being read gets to read it. Clearing
    // FPropName tells ReadProperty that a defined property claimed the value, and stops a later
    // definition with the same name from reading again.
    if (!FPropName.empty() && ReadData && SameText(Name, FPropName)) {
        ReadData(this);
        FPropName.clear();
    }
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo* Prop) {
    const TTypeInfo* Type = Prop->PropType;
    // Mirrors WriteProperty: each kind reads the form that branch writes.
    if (IsOrdinal(Type->Kind)) {
        if (IsBoolean(Type)) {
            SetOrdProp(Instance, Prop, ReadBoolean() ? 1 : 0);
        } else if (Type->Kind == tkEnumeration) {
            const int V = GetEnumValue(Type, ReadIdent());
            if (V < 0) InvalidValue();
            SetOrdProp(Instance, Prop, V);
        } else if (NextValue() == vaIdent) {
            const TIdentToInt ToInt = Type->Kind == tkInteger ? FindIdentToInt(Type) : nullptr;
            int V = 0;
            if (!ToInt || !ToInt(ReadIdent(), V)) InvalidValue();
            SetOrdProp(Instance, Prop, V);
        } else {
            SetOrdProp(Instance, Prop, ReadInteger());
        }
    } else if (Type->Kind == tkInt64) {
        SetInt64Prop(Instance, Prop, ReadInteger());
    } else if (Type->Kind == tkSet) {
        CheckValue(vaSet);
        Int64 Mask = 0;
        for (String Name = ReadName(); !Name.empty(); Name = ReadName()) {
            const int V = GetEnumValue(Type->CompType, Name);
            // As the text of a set reads (StringToSet): a property that passes over names
            // outside its element type does so here too.
            if (V < 0 && Prop->SkipUnknownElements && Type->CompType->Kind == tkEnumeration) continue;
            // A set bit must fit the 64-bit mask.
            if (V < 0 || V >= 64) InvalidValue();
            Mask |= Int64(1) << V;
        }
        SetOrdProp(Instance, Prop, Mask);
    } else if (IsText(Type->Kind)) {
        SetStrProp(Instance, Prop, ReadString());
    } else if (Type->Kind == tkFloat) {
        SetFloatProp(Instance, Prop, ReadFloat());
    } else if (Type->Kind == tkMethod) {
        // vaNil clears the handler.
        if (NextValue() == vaNil) {
            ReadValue();
            SetMethodProp(Instance, Prop, TMethod());
            return;
        }
        const String Method = ReadIdent();
        // The named method must exist on the lookup root and fit the property's method type; each
        // failure raises with the property's path.
        const TypeInfoDetail::TMethodInfo* Code = FLookupRoot ? MethodAddress(FLookupRoot, Method) : nullptr;
        if (!Code) throw EReadError(u"Method " + Method + u" of " + FPath + u" does not exist");
        if (!MethodFits(Code, Type)) throw EReadError(u"Method " + Method + u" does not fit " + FPath);
        SetMethodProp(Instance, Prop, Type->BindMethod(FLookupRoot, Code));
    } else if (IsReference(Type)) {
        if (NextValue() == vaNil) {
            ReadValue();
            SetObjectProp(Instance, Prop, nullptr);
            return;
        }
        // A reference may name a component that appears later in the stream, so it is recorded
        // with its path and bound in ResolveFixups.
        FFixups.push_back({Instance, Prop, ReadIdent(), FPath});
    } else if (Type->Kind == tkClass) {
        auto* Items = dynamic_cast<TCollection*>(GetObjectProp(Instance, Prop));
        // The only class properties read here are collections, and they are filled in place.
        if (!Items) InvalidValue();
        CheckValue(vaCollection);
        Items->BeginUpdate();
        // The items in the stream replace the current ones. If reading fails, EndUpdate still runs
        // before the exception is rethrown, so the update count stays balanced.
        Items->Clear();
        try {
            ReadCollection(Items);
        } catch (...) {
            Items->EndUpdate();
            throw;
        }
        Items->EndUpdate();
    } else {
        InvalidValue();
    }
}

void TReader::ReadProperty(TPersistent* Instance) {
    const String Path = ReadName();
    FPath = ShownPath(Instance, Path);
    // "Part.Property" reaches the property of a part of the object.
    TPersistent* Target = Instance;
    String Name = Path;
    // Each segment before a dot must be a readable class property holding a TPersistent. Example:
    // "Font.Size" moves Target to the font object and leaves Name as "Size".
    for (size_t Dot = Name.find(u'.'); Dot != String::npos; Dot = Name.find(u'.')) {
        const TPropInfo* Part = GetPropInfo(Target, Name.substr(0, Dot));
        auto* Sub = Part && Part->PropType->Kind == tkClass && Part->Reader
                        ? dynamic_cast<TPersistent*>(GetObjectProp(Target, Part))
                        : nullptr;
        if (!Sub) throw EReadError(u"Property " + Path + u" does not exist");
        Target = Sub;
        Name = Name.substr(Dot + 1);
    }
    // Only a TStrings part, not the instance itself, takes the "Strings" value: its lines are
    // cleared and refilled from the list.
    if (auto* Lines = dynamic_cast<TStrings*>(Target);
        Lines && Target != Instance && SameText(Name, u"Strings")) {
        TUpdateBracket Update(*Lines);
        Lines->Clear();
        ReadListBegin();
        while (!EndOfList())
            Lines->Add(ReadString());
        ReadListEnd();
        return;
    }
    // A collection is filled in place: its property needs no writer.
    if (const TPropInfo* Prop = GetPropInfo(Target, Name);
        Prop && (Prop->Writer || (Prop->PropType->Kind == tkClass && Prop->Reader))) {
        // A property that the object also defines itself was written by that defined property: that
        // one reads it back, with its kind. Only a property with a rule of its own for being stored
        // can be such a one (the writer leaves it to the defined one).
        if (!Prop->StoredConst || Prop->StoredProc) {
            // Asks the object's defined properties first. If one claims the name, it reads the
            // value in the form it wrote.
            FPropName = Name;
            Target->DefineProperties(this);
            const bool Defined = FPropName.empty();
            FPropName.clear();
            if (Defined) return;
        }
        ReadPropValue(Target, Prop);
        return;
    }
    // A name without a published property must be claimed by a defined property, or the stream
    // names a property that is not there.
    FPropName = Name;
    Target->DefineProperties(this);
    if (!FPropName.empty()) {
        FPropName.clear();
        throw EReadError(u"Property " + Path + u" does not exist");
    }
}

void TReader::ReadProperties(TPersistent* Instance) {
    // Chooses the lookup root as WriteProperties does, and restores the old root and depth on
    // exit.
    TValueScope<TComponent*> Root(FLookupRoot, FLookupRoot ? FLookupRoot
                                               : FRoot     ? FRoot
                                                           : dynamic_cast<TComponent*>(Instance));
    TValueScope<int> Depth(FDepth, FDepth + 1);
    // Objects read inside objects (items of collections whose items hold collections) recurse; a
    // stream nested beyond any real form is refused before the stack runs out.
    if (FDepth > kMaxNesting) throw EReadError(u"Values are nested too deep");
    // References wait for the end of the whole definition; a failed read leaves none behind.
    TScopeExit Forget([this] {
        // Only the outermost call owns the pending fixups, and it drops them on every exit. After
        // a successful resolve the list is already empty.
        if (FDepth == 1) FFixups.clear();
    });
    while (!EndOfList())
        ReadProperty(Instance);
    ReadListEnd();
    // Nested calls for collection items leave their references for the outermost call. Under
    // ReadComponent the depth is already 1 here, so ReadProperties never resolves; ReadComponent
    // does it once, after all components have been read.
    if (FDepth == 1) ResolveFixups();
}

void TReader::ResolveFixups() {
    std::vector<TFixup> Fixups;
    // Swapping the list out first leaves FFixups empty even when a reference then fails.
    Fixups.swap(FFixups);
    for (const TFixup& F : Fixups) {
        TComponent* C = FindReference(FLookupRoot, F.Name);
        if (!C) throw EReadError(u"Component " + F.Name + u" of " + F.Path + u" does not exist");
        // The found component must be an instance of the property's class.
        if (!C->InheritsFrom(F.Prop->PropType->ClassType))
            throw EReadError(u"Component " + F.Name + u" does not fit " + F.Path);
        SetObjectProp(F.Instance, F.Prop, C);
    }
}

void TReader::ReadComponent(TComponent* Root) {
    TValueScope<TComponent*> Scope(FLookupRoot, Root);
    TValueScope<int> Depth(FDepth, FDepth + 1);
    std::vector<TComponent*> Loading;
    // Marks each component as loading and reading and remembers it, so every marked one can be
    // unmarked later.
    auto StartLoading = [&Loading](TComponent* C) {
        TComponentState State = C->ComponentState();
        C->SetComponentState(State.Include(csLoading).Include(csReading));
        Loading.push_back(C);
    };
    // On failure, pending references are dropped and both flags are cleared on every component
    // marked so far.
    TScopeExit Stop([&] {
        FFixups.clear();
        for (TComponent* C : Loading) {
            TComponentState State = C->ComponentState();
            C->SetComponentState(State.Exclude(csLoading).Exclude(csReading));
        }
    });
    StartLoading(Root);
    ReadProperties(Root);
    while (!EndOfList()) {
        const String ClassName = ReadName();
        const String Name = ReadName();
        // The reader never creates components: each name must already be a component of Root.
        TComponent* C = Root->FindComponent(Name);
        if (!C) throw EReadError(u"Component " + Name + u" does not exist");
        TClass Class = C->ClassType();
        // The stream's class name must be the component's class or one of its ancestors, compared
        // case-insensitively, so a stream naming a base class still fits a derived component.
        while (Class && !SameText(Class->ClassName(), ClassName))
            Class = Class->ClassParent();
        if (!Class) throw EReadError(u"Component " + Name + u" is no " + ClassName);
        StartLoading(C);
        ReadProperties(C);
    }
    ReadListEnd();
    ResolveFixups();
    // On success only csReading is removed here; csLoading stays set when Loaded runs.
    Stop.Release();
    for (TComponent* C : Loading) {
        TComponentState State = C->ComponentState();
        C->SetComponentState(State.Exclude(csReading));
    }
    // Loaded runs only after every component has left the reading state, in the order the
    // components were read.
    for (TComponent* C : Loading)
        C->Loaded();
}

void TReader::ReadCollection(TCollection* Value) {
    while (!EndOfList()) {
        // Each item is vaList followed by its properties; Add appends a fresh item, and
        // ReadProperties reads until that item's vaNull.
        ReadListBegin();
        TCollectionItem* Item = Value->Add();
        ReadProperties(Item);
    }
    ReadListEnd();
}
