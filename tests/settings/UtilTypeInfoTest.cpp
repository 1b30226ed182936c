/*
 * Tests the layer that wraps runtime type records in typed objects: the wrapper chosen for each
 * kind, enumeration names, conversion between sets and text, ordinal reads and writes, class and
 * property queries, and the declaration and description text that wrappers write to a sink. The
 * records come from types declared here, or are built by hand through the registration helpers,
 * and are created once and kept for the whole run. Each test reads them through
 * MakeTypeInfoWrapper. Text output is checked by collecting it line by line in TSinkLines.
 */
#include "settings/UtilTypeInfo.h"

#include "settings/UtilConvert.h"

#include "platform/base/Format.h"
#include "platform/base/Lists.h"
#include "platform/base/Persistent.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

// Three values stored in one byte, so tcRed, tcGreen and tcBlue are ordinals 0, 1 and 2, and a
// TTestColors value has bits 0, 1 and 2.
DECLARE_ENUM(TTestColor, Byte, tcRed, tcGreen, tcBlue)
using TTestColors = TSet<TTestColor>;

namespace {

// Collects what a wrapper writes as whole lines. Write only buffers text, and a line is stored at
// WriteLine. Its indent of two spaces per level is taken when the line ends, not when its first
// text was written.
class TSinkLines : public IUtilTextSink {
public:
    std::vector<std::string> Lines;
    void Write(const String& Text) override { FPending += U8(Text); }
    void WriteLine(const String& Text) override {
        // The indent is added in front of the buffered text, so Indent or Outdent between Write
        // and WriteLine changes the whole line.
        Lines.push_back(std::string(FIndent * 2, ' ') + FPending + U8(Text));
        FPending.clear();
    }
    void Indent() override { ++FIndent; }
    // Outdent is not bounded below zero. Callers are expected to pair it with Indent.
    void Outdent() override { --FIndent; }

private:
    int FIndent = 0;
    std::string FPending;
};

// Made once and kept, as the records of real types are.
template <Int64 Min, Int64 Max> const TTypeInfo* IntegerSet() {
    // Built once for each Min and Max, so all calls with the same bounds return the same pointer,
    // as TypeInfo does for declared types.
    static const TTypeInfo* const Info =
        TypeInfoDetail::SetTypeInfo(TypeInfoDetail::OrdinalTypeInfo(tkInteger, u"TRange", otUByte, Min, Max));
    return Info;
}

// Brackets selects the form "[a, b]" over "a, b". Ranges joins runs of consecutive elements into
// "a .. b".
std::string Text(const TTypeInfo* SetType, const void* Value, bool Brackets = true, bool Ranges = false) {
    return U8(SetToText(SetType, Value, Brackets, Ranges));
}

class TShape : public TPersistent {
    DECLARE_CLASS(TShape, TPersistent)
public:
    int Width() const { return FWidth; }
    void SetWidth(int V) { FWidth = V; }

private:
    int FWidth = 0;
    static void Published(TPublisher<TShape>& P) {
        // The default of 0 lets the description omit or mark the value, and TBox's Color default
        // makes HasDefault true in ClassesAndTheirProperties.
        P.Property(u"Width", &TShape::Width, &TShape::SetWidth).Default(0);
    }
};

// Publishes one property of its own on top of TShape's Width. The wrapper lists its own properties
// first and then the parent's.
class TBox : public TShape {
    DECLARE_CLASS(TBox, TShape)
public:
    TTestColor Color() const { return FColor; }
    void SetColor(TTestColor V) { FColor = V; }

private:
    TTestColor FColor = tcRed;
    static void Published(TPublisher<TBox>& P) {
        P.Property(u"Color", &TBox::Color, &TBox::SetColor).Default(tcRed);
    }
};

// A read-only property, one stored by a function and one never stored; it names one interface.
class TGauge : public TPersistent {
    DECLARE_CLASS(TGauge, TPersistent)
public:
    // The value is fixed and there is no setter, so the property is published with a reader only.
    int Level() const { return 7; }
    const String& Label() const { return FLabel; }
    void SetLabel(const String& V) { FLabel = V; }
    // Passed to Stored, so the label is written only when it is not empty.
    bool IsLabelStored() const { return !FLabel.empty(); }
    int Scale() const { return FScale; }
    void SetScale(int V) { FScale = V; }

private:
    String FLabel;
    int FScale = 1;
    static void Published(TPublisher<TGauge>& P) {
        // No Stored call, yet the wrapper reports this property as stored = True.
        P.Property(u"Level", &TGauge::Level);
        P.Property(u"Label", &TGauge::Label, &TGauge::SetLabel).Stored(&TGauge::IsLabelStored);
        // Stored(false) gives a constant spec whose value is null, which the tests read back as
        // stored = False.
        P.Property(u"Scale", &TGauge::Scale, &TGauge::SetScale).Stored(false);
    }
};

const TTypeInfo* GaugeInterface() {
    // Function-local static, so the record is registered once however many times the test runs.
    // The fields are parent, flags, GUID, unit name and property count, in the order the
    // DescribedTypes records use.
    static const TTypeInfo* const Info = NewInterfaceTypeInfo(
        u"IGauge", {nullptr,
                    {ifHasGuid},
                    {0x7DAD5230, 0x46EA, 0x11D5, {0xB0, 0xC0, 0x48, 0x54, 0xE8, 0x25, 0xF3, 0x45}},
                    u"",
                    0});
    return Info;
}

} // namespace

// Each kind must map to its own wrapper class. char16_t shares the ordinal range wrapper with int.
// A string kind gets the plain wrapper, which is not ordinal. A null record gives a null wrapper,
// not an empty one.
TEST(UtilTypeInfo, WrapperPerKind) {
    EXPECT_TRUE(
        std::dynamic_pointer_cast<TUtilEnumerationTypeInfo>(MakeTypeInfoWrapper(TypeInfo<TTestColor>())));
    EXPECT_TRUE(std::dynamic_pointer_cast<TUtilOrdinalRangeTypeInfo>(MakeTypeInfoWrapper(TypeInfo<int>())));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<TUtilOrdinalRangeTypeInfo>(MakeTypeInfoWrapper(TypeInfo<char16_t>())));
    EXPECT_TRUE(std::dynamic_pointer_cast<TUtilSetTypeInfo>(MakeTypeInfoWrapper(TypeInfo<TTestColors>())));
    EXPECT_TRUE(std::dynamic_pointer_cast<TUtilFloatTypeInfo>(MakeTypeInfoWrapper(TypeInfo<double>())));
    EXPECT_TRUE(std::dynamic_pointer_cast<TUtilClassTypeInfo>(
        MakeTypeInfoWrapper(TBox::StaticClass()->ClassTypeInfo())));
    EXPECT_TRUE(std::dynamic_pointer_cast<TUtilInt64TypeInfo>(MakeTypeInfoWrapper(TypeInfo<Int64>())));
    const IUtilTypeInfo Plain = MakeTypeInfoWrapper(TypeInfo<String>());
    EXPECT_EQ(Plain->GetTypeKind(), tkUString);
    EXPECT_FALSE(std::dynamic_pointer_cast<TUtilOrdinalTypeInfo>(Plain));
    EXPECT_EQ(MakeTypeInfoWrapper(nullptr), nullptr);
}

TEST(UtilTypeInfo, EnumerationNames) {
    auto E = std::static_pointer_cast<TUtilEnumerationTypeInfo>(MakeTypeInfoWrapper(TypeInfo<TTestColor>()));
    // An enumeration is its own base type, so the wrapper returned is the one asked.
    EXPECT_EQ(E->GetBaseType(), E);
    EXPECT_EQ(U8(E->GetNames(2)), "tcBlue");
    // Lookup ignores letter case, and a name not in the list gives -1.
    EXPECT_EQ(E->IndexOfName(u"TCGREEN"), 1);
    EXPECT_EQ(E->IndexOfName(u"tcPurple"), -1);
    // A name that occurs twice (letter case aside) finds the higher value.
    static const TTypeInfo* const Dup = TypeInfoDetail::MakeEnumTypeInfo(u"TDup", "dA, dB, DA", 3, otUByte);
    // "da" matches values 0 and 2, and 2 is returned, so the search keeps the last match or runs
    // from the top.
    EXPECT_EQ(TUtilEnumerationTypeInfo(Dup).IndexOfName(u"da"), 2);
}

TEST(UtilTypeInfo, SetTexts) {
    const TTypeInfo* Colors = TypeInfo<TTestColors>();
    Byte V[1] = {0};
    // The empty set still gets its brackets, while the unbracketed form is the empty string.
    EXPECT_EQ(Text(Colors, V), "[]");
    EXPECT_EQ(Text(Colors, V, false), "");
    V[0] = 0b101;
    // 0b101 has bits 0 and 2, which are tcRed and tcBlue, in ordinal order.
    EXPECT_EQ(Text(Colors, V), "[tcRed, tcBlue]");

    struct {
        const char16_t* Text;
        Byte Expected;
    } const Cases[] = {
        {u"[]", 0},
        {u"", 0},
        {u"[tcGreen]", 0b010},
        {u"tcGreen, tcBlue", 0b110},
        {u"[ TCRED .. tcgreen , tcBlue ]", 0b111},
        {u"[tcBlue, tcGreenX", 0b110}, // no "]": the last character goes instead
        {u"[tcBlue .. tcRed]", 0},     // a falling range sets nothing
        {u"[, ,tcRed]", 0b001},
    };
    for (const auto& Case : Cases) {
        // Each buffer starts as 0xFF, so every case also proves that TextToSet clears all bits
        // before it sets the parsed ones.
        Byte Out[1] = {0xFF};
        TextToSet(Colors, Out, Case.Text);
        EXPECT_EQ(Out[0], Case.Expected) << U8(Case.Text);
    }
}

TEST(UtilTypeInfo, SetTextsWithRangesAndNumbers) {
    const TTypeInfo* Small = IntegerSet<0, 15>();
    // 0b101110 has bits 1, 2, 3 and 5, and the second byte stays empty because the range 0..15
    // needs two bytes.
    Byte V[2] = {0b101110, 0}; // 1, 2, 3, 5
    EXPECT_EQ(Text(Small, V, true, true), "[1 .. 3, 5]");
    // Without Ranges, every element is named even inside a run.
    EXPECT_EQ(Text(Small, V, true, false), "[1, 2, 3, 5]");
    TStringList Lines;
    // With the flag set, the list gets two entries, as many as the items of the ranged text "1 ..
    // 3" and "5".
    TUtilSetTypeInfo(Small).GetAsList(V, true, &Lines);
    EXPECT_EQ(Lines.Count(), 2);

    // A sub-range 4 .. 15 is stored from byte 0 with ordinal 4 at bit 4; both bytes are cleared.
    const TTypeInfo* Sub = IntegerSet<4, 15>();
    // Ordinals up to 15 take bits 0 through 15, so two bytes, even though bits 0 to 3 are never
    // used.
    EXPECT_EQ(SetStorageSize(Sub), 2);
    Byte S[3] = {0xFF, 0xFF, 0xEE};
    // 5 is bit 5 of byte 0, which gives 0x20. 12 and 13 are bits 4 and 5 of byte 1, which gives
    // 0x30. The third byte keeps its 0xEE, so nothing is written past the two bytes of storage.
    TextToSet(Sub, S, u"[5, 12 .. 13]");
    EXPECT_EQ(S[0], 0x20);
    EXPECT_EQ(S[1], 0x30);
    EXPECT_EQ(S[2], 0xEE);
    EXPECT_EQ(Text(Sub, S, true, true), "[5, 12 .. 13]");

    // A base of 256 elements.
    const TTypeInfo* All = IntegerSet<0, 255>();
    // 256 elements divided by 8 bits per byte gives 32 bytes.
    EXPECT_EQ(SetStorageSize(All), 32);
    Byte Big[32] = {};
    TextToSet(All, Big, u"[0, 200 .. 255]");
    EXPECT_EQ(Text(All, Big, true, true), "[0, 200 .. 255]");
    // Element 255 is the top bit of byte 31, the last bit the storage holds.
    EXPECT_TRUE(BitInBuffer(Big, 255));
}

TEST(UtilTypeInfo, BadSetTextsLeaveTheValueAlone) {
    const TTypeInfo* Sub = IntegerSet<4, 15>();
    // 0x10 is element 4, the set's lowest member, so an untouched buffer can be told from a
    // cleared one.
    Byte S[3] = {0x10, 0x00, 0xEE};
    // A number beyond the set would set a bit outside its bytes.
    for (const char16_t* Bad : {u"[5, 16]", u"[3]", u"[5, 300]", u"[5 .. 40]", u"[5, x]"}) {
        EXPECT_THROW(TextToSet(Sub, S, Bad), EConvertError) << U8(Bad);
        EXPECT_EQ(S[0], 0x10);
        EXPECT_EQ(S[1], 0x00);
        EXPECT_EQ(S[2], 0xEE);
    }
    Byte C[1] = {0b001};
    // An unknown enumeration name throws EUtilRTTIError, not EConvertError, and its message quotes
    // the name as written.
    EXPECT_EQ(U8(ThrownMessage<EUtilRTTIError>(
                  [&] { TextToSet(TypeInfo<TTestColors>(), C, u"[tcBlue, tcPink]"); })),
              "Unknown identifier 'tcPink'.");
    // tcBlue was parsed before tcPink failed, yet the value keeps its old bit, because nothing is
    // written until the whole text has parsed.
    EXPECT_EQ(C[0], 0b001);
}

TEST(UtilTypeInfo, OrdinalValueNames) {
    const Byte Blue = tcBlue, Beyond = 7;
    EXPECT_EQ(U8(OrdinalValueName(TypeInfo<TTestColor>(), &Blue)), "tcBlue");
    // Ordinal 7 is past tcBlue, so the result is a message that carries the ordinal instead of a
    // name.
    EXPECT_EQ(U8(OrdinalValueName(TypeInfo<TTestColor>(), &Beyond)), "Value out of range (ordinal=7).");
    const std::int16_t Negative = -2;
    // otSWord reads two bytes as signed, so -2 stays -2 rather than becoming 65534.
    EXPECT_EQ(ReadOrdinal(otSWord, &Negative), -2);
    std::uint32_t Out = 0xFFFFFFFF;
    WriteOrdinal(otUByte, 5, &Out);
    // otUByte writes a single byte, and the other three bytes of Out keep their 0xFF.
    EXPECT_EQ(Out, 0xFFFFFF05u);
}

TEST(UtilTypeInfo, ClassesAndTheirProperties) {
    auto Box = std::static_pointer_cast<TUtilClassTypeInfo>(
        MakeTypeInfoWrapper(TBox::StaticClass()->ClassTypeInfo()));
    EXPECT_EQ(Box->GetClassRef(), TBox::StaticClass());
    // GetPropertyCount counts only the class's own properties (Color), and GetTotalPropertyCount
    // adds the parent's (Width), which makes 2.
    EXPECT_EQ(Box->GetPropertyCount(), 1);
    EXPECT_EQ(Box->GetTotalPropertyCount(), 2);
    EXPECT_EQ(U8(Box->GetProperties(0)->GetName()), "Color");
    EXPECT_EQ(U8(Box->GetProperties(1)->GetName()), "Width"); // from the parent
    // Index 2 equals the total count, so the result is null, not an error.
    EXPECT_EQ(Box->GetProperties(2), nullptr);
    // Property lookup by name ignores letter case, and an unknown name gives null.
    EXPECT_EQ(U8(Box->GetPropNames(u"width")->GetName()), "Width");
    EXPECT_EQ(Box->GetPropNames(u"Height"), nullptr);
    EXPECT_EQ(U8(Box->GetParent()->GetName()), "TShape");
    EXPECT_TRUE(Box->GetProperties(0)->HasDefault());
    // The property type wrapper holds the same record as TypeInfo of the enumeration, not a copy.
    EXPECT_EQ(Box->GetProperties(0)->GetPropType()->GetTypeInfo(), TypeInfo<TTestColor>());
}

TEST(UtilTypeInfo, DescriptionsAndDeclarations) {
    TSinkLines Sink;
    MakeTypeInfoWrapper(TypeInfo<TTestColor>())->DeclareTo(Sink);
    MakeTypeInfoWrapper(TypeInfo<TTestColors>())->DeclareTo(Sink);
    MakeTypeInfoWrapper(TypeInfo<char16_t>())->DeclareTo(Sink);
    MakeTypeInfoWrapper(TypeInfo<double>())->DeclareTo(Sink);
    MakeTypeInfoWrapper(TBox::StaticClass()->ClassTypeInfo())->DeclareTo(Sink);
    MakeTypeInfoWrapper(TypeInfo<String>())->DeclareTo(Sink);
    const TUtilPropInfo Color(GetPropInfo(TBox::StaticClass(), u"Color"));
    // Reader and writer addresses differ from run to run, so the expected line is formatted from
    // the actual accessor pointers. The default of 0 is tcRed's ordinal.
    const std::string ColorLine =
        U8(Format(u"  property Color: TTestColor read [static method $%p] write [static method $%p] stored = "
                  u"True default 0;",
                  {Color.GetReader(), Color.GetWriter()}));
    // In order: one line per simple type. The class takes its header, a published section, one
    // line per own property and an end line; the parent's Width is not repeated. The string kind
    // gives only the unsupported comment.
    EXPECT_EQ(Sink.Lines, (std::vector<std::string>{"TTestColor = (tcRed, tcGreen, tcBlue); // otUByte",
                                                    "set of TTestColor = set of TTestColor; // otUByte",
                                                    "Char = #0..#65535; // otUWord", "Double = type Double;",
                                                    "TBox = class(TShape) // unit ", "published", ColorLine,
                                                    "end;", "// Declaration for 'string' not supported."}));
    TSinkLines Description;
    MakeTypeInfoWrapper(TypeInfo<TTestColors>())->DescribeTo(Description);
    ASSERT_GE(Description.Lines.size(), 6u);
    EXPECT_EQ(Description.Lines[0], "Name: set of TTestColor");
    EXPECT_EQ(Description.Lines[1], "Type kind: tkSet");
    EXPECT_EQ(Description.Lines[3], "Ordinal type: otUByte");
    // The base type's description follows this header, indented one level, and ends with its names
    // line.
    EXPECT_EQ(Description.Lines[4], "Based on: ");
    EXPECT_EQ(Description.Lines[5], "  Name: TTestColor");
    EXPECT_EQ(Description.Lines.back(), "  Names: (tcRed, tcGreen, tcBlue)");
}

TEST(UtilTypeInfo, ShortStringsTellTheirLength) {
    // Only tkString gets the string wrapper with a length. The other kinds below fall back to the
    // plain wrapper.
    const auto Short =
        std::dynamic_pointer_cast<TUtilStringTypeInfo>(MakeTypeInfoWrapper(StringKindTypeInfo(tkString)));
    ASSERT_TRUE(Short);
    EXPECT_EQ(Short->GetMaxLength(), 255);
    // The other string kinds have no length to tell.
    for (TTypeKind Kind : {tkLString, tkWString, tkUString})
        EXPECT_FALSE(
            std::dynamic_pointer_cast<TUtilStringTypeInfo>(MakeTypeInfoWrapper(StringKindTypeInfo(Kind))));
    TSinkLines Sink;
    // Declaration and description go to the same sink, so Lines[0] is the declaration and the
    // description starts at Lines[1].
    Short->DeclareTo(Sink);
    Short->DescribeTo(Sink);
    EXPECT_EQ(Sink.Lines[0], "ShortString = string[255];");
    EXPECT_EQ(Sink.Lines[1], "Name: ShortString");
    EXPECT_EQ(Sink.Lines[2], "Type kind: tkString");
    EXPECT_EQ(Sink.Lines.back(), "Max length: 255");
}

namespace {

// Method, interface and dynamic-array records as the layer registers them, made once.
struct TDescribedTypes {
    // Each record is built from a field list. Method types take a kind, parameters as flags, name
    // and type name, and a result type name.
    const TTypeInfo* Notify =
        NewMethodTypeInfo(u"TNotifyEvent", {mkProcedure, {{{}, u"Sender", u"TObject"}}, u""});
    const TTypeInfo* Format = NewMethodTypeInfo(u"TFormatEvent", {mkFunction,
                                                                  {{{pfConst}, u"Pattern", u"string"},
                                                                   {{pfVar}, u"Count", u"Integer"},
                                                                   {{pfOut}, u"Text", u"string"},
                                                                   {{pfConst, pfArray}, u"Args", u"TVarRec"},
                                                                   {{pfArray}, u"Widths", u"Integer"}},
                                                                  u"Boolean"});
    // A procedure with a result type stored, so the tests can show the result is dropped for
    // procedures.
    const TTypeInfo* Tick = NewMethodTypeInfo(u"TTickEvent", {mkProcedure, {}, u"Cardinal"});
    const TTypeInfo* Unknown = NewInterfaceTypeInfo(
        u"IUnknown", {nullptr, {ifHasGuid}, {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, u"System", 0});
    const TTypeInfo* Port = NewInterfaceTypeInfo(
        u"IPort", {Unknown,
                   {ifHasGuid},
                   {0x7DAD5230, 0x46EA, 0x11D5, {0xB0, 0xC0, 0x48, 0x54, 0xE8, 0x25, 0xF3, 0x45}},
                   u"Ports",
                   2});
    // No flags and no GUID, so neither the declaration nor the description prints a GUID line.
    const TTypeInfo* SerialPort = NewInterfaceTypeInfo(u"ISerialPort", {Port, {}, {}, u"Ports", 3});
    // ifDispInterface makes the declaration say dispinterface and omit the parent, though the
    // description still names IPort.
    const TTypeInfo* Script = NewInterfaceTypeInfo(u"IScript", {Port, {ifDispInterface}, {}, u"Scripts", 0});
    // A name that starts with a dot is treated as anonymous, so array and set declarations spell
    // the range out inline rather than by name.
    const TTypeInfo* Digit = TypeInfoDetail::OrdinalTypeInfo(tkInteger, u".1", otUByte, 0, 9);
    // The fields are element size, element type, whether elements need clean up, variant type and
    // unit name. 0x102 appears in the description as 258.
    const TTypeInfo* Names = NewDynArrayTypeInfo(u"TNames", {8, TypeInfo<String>(), true, 0x102, u"Lists"});
    const TTypeInfo* Digits = NewDynArrayTypeInfo(u"TDigits", {1, Digit, false, 17, u"Lists"});
    const TTypeInfo* Opaque = NewDynArrayTypeInfo(u"TOpaque", {16, nullptr, false, -1, u"Blobs"});
};

const TDescribedTypes& Described() {
    // Built on first use and never destroyed, so the records stay valid for every test that
    // follows, whatever the order of destruction at exit.
    static const TDescribedTypes* const Types = new TDescribedTypes;
    return *Types;
}

std::vector<std::string> Declaration(const TTypeInfo* Info) {
    TSinkLines Sink;
    MakeTypeInfoWrapper(Info)->DeclareTo(Sink);
    return Sink.Lines;
}

// The description without its first three lines (name, kind and the record's address).
std::vector<std::string> OwnDescription(const TTypeInfo* Info) {
    TSinkLines Sink;
    MakeTypeInfoWrapper(Info)->DescribeTo(Sink);
    EXPECT_EQ(Sink.Lines[0], "Name: " + U8(Info->Name));
    // The first line is checked against the record's own name before it is cut off with the other
    // two.
    return {Sink.Lines.begin() + 3, Sink.Lines.end()};
}

using TLines = std::vector<std::string>;

} // namespace

TEST(UtilTypeInfo, MethodInterfaceAndDynamicArrayDeclarations) {
    const TDescribedTypes& T = Described();
    const struct {
        const TTypeInfo* Info;
        TLines Expected;
    } Cases[] = {
        {T.Notify, {"TNotifyEvent = procedure(Sender: TObject) of object;"}},
        {T.Format,
         {"TFormatEvent = function(const Pattern: string; var Count: Integer; out Text: string; "
          "const Args: array of const; Widths: array of Integer): Boolean of object;"}},
        {T.Tick, {"TTickEvent = procedure of object;"}}, // a procedure has no result, whatever was stored
        {T.Unknown,
         {"IUnknown = interface // unit System", "  ['{00000000-0000-0000-C000-000000000046}']", "end;"}},
        {T.Port, {"IPort = interface // unit Ports", "  ['{7DAD5230-46EA-11D5-B0C0-4854E825F345}']", "end;"}},
        {T.SerialPort, {"ISerialPort = interface(IPort) // unit Ports", "end;"}},
        {T.Script, {"IScript = dispinterface // unit Scripts", "end;"}},
        {T.Names, {"TNames = array of string; // Unit Lists"}},
        {T.Digits, {"TDigits = array of 0..9; // Unit Lists"}},
        {T.Opaque, {"TOpaque = array of ???; // Unit Blobs"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(U8(C.Info->Name));
        EXPECT_EQ(Declaration(C.Info), C.Expected);
    }
}

TEST(UtilTypeInfo, MethodInterfaceAndDynamicArrayDescriptions) {
    const TDescribedTypes& T = Described();
    const struct {
        const TTypeInfo* Info;
        TLines Expected;
    } Cases[] = {
        {T.Notify,
         {"Method kind: mkProcedure", "Parameter count: 1", "  Name: Sender", "  Type: TObject",
          "  Flags: []"}},
        {T.Format,
         {"Method kind: mkFunction", "Parameter count: 5", "  Name: Pattern", "  Type: string",
          "  Flags: [pfConst]", "  Name: Count", "  Type: Integer", "  Flags: [pfVar]", "  Name: Text",
          "  Type: string", "  Flags: [pfOut]", "  Name: Args", "  Type: TVarRec",
          "  Flags: [pfConst, pfArray]", "  Name: Widths", "  Type: Integer", "  Flags: [pfArray]",
          "Return type: Boolean"}},
        {T.Unknown,
         {"GUID: {00000000-0000-0000-C000-000000000046}", "Flags: [ifHasGuid]", "Unit name: System",
          "Property count: 0"}},
        {T.Port,
         {"GUID: {7DAD5230-46EA-11D5-B0C0-4854E825F345}", "Flags: [ifHasGuid]", "Unit name: Ports",
          "Parent: IUnknown", "Property count: 2"}},
        {T.Script, {"Flags: [ifDispInterface]", "Unit name: Scripts", "Parent: IPort", "Property count: 0"}},
        {T.Names,
         {"Element size: 8", "Element type: string", "Elements need clean up: True", "Variant type: 258",
          "Unit name: Lists"}},
        {T.Digits,
         {"Element size: 1", "Element type: .1", "  Name: .1", "  Type kind: tkInteger",
          "  Type info: " + U8(Format(u"%p", {static_cast<const void*>(T.Digit)})), "  Ordinal type: otUByte",
          "  Min value: 0", "  Max value: 9", "Elements need clean up: False", "Variant type: 17",
          "Unit name: Lists"}},
        {T.Opaque,
         {"Element size: 16", "Element type: ???", "Elements need clean up: False", "Variant type: -1",
          "Unit name: Blobs"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(U8(C.Info->Name));
        EXPECT_EQ(OwnDescription(C.Info), C.Expected);
    }
}

TEST(UtilTypeInfo, MethodInterfaceAndDynamicArrayQueries) {
    const TDescribedTypes& T = Described();
    const auto Format = std::dynamic_pointer_cast<TUtilEventTypeInfo>(MakeTypeInfoWrapper(T.Format));
    ASSERT_TRUE(Format);
    EXPECT_EQ(Format->GetMethodKind(), mkFunction);
    EXPECT_EQ(Format->GetParameterCount(), 5);
    EXPECT_EQ(U8(Format->GetResultTypeName()), "Boolean");
    const IUtilEventParamInfo Count = Format->GetParameters(1);
    ASSERT_TRUE(Count);
    EXPECT_EQ(U8(Count->GetName()), "Count");
    EXPECT_EQ(U8(Count->GetTypeName()), "Integer");
    // Flags come back as a set, so pfVar alone must compare equal to the one-element set.
    EXPECT_EQ(Count->GetFlags(), TParamFlags{pfVar});
    EXPECT_EQ(Count->GetRecSize(), 3 + 5 + 7);
    // GetParam points into the record's own parameter array, not at a copy.
    EXPECT_EQ(Count->GetParam(), &GetMethodData(T.Format)->Params[1]);
    // Indexes outside 0..4 give an empty result instead of throwing.
    EXPECT_FALSE(Format->GetParameters(5));
    EXPECT_FALSE(Format->GetParameters(-1));
    const auto Tick = std::dynamic_pointer_cast<TUtilEventTypeInfo>(MakeTypeInfoWrapper(T.Tick));
    EXPECT_EQ(Tick->GetResultTypeName(), u"");

    // An event described from its C++ signature.
    const auto Key = std::dynamic_pointer_cast<TUtilEventTypeInfo>(
        MakeTypeInfoWrapper(DescribeEvent<void(TObject*, char16_t&)>({u"Sender", u"Key"})));
    ASSERT_TRUE(Key);
    // A non-const reference parameter becomes pfVar, and char16_t is named Char.
    EXPECT_EQ(Key->GetParameters(1)->GetFlags(), TParamFlags{pfVar});
    EXPECT_EQ(U8(Key->GetParameters(1)->GetTypeName()), "Char");

    const auto Serial = std::dynamic_pointer_cast<TUtilInterfaceTypeInfo>(MakeTypeInfoWrapper(T.SerialPort));
    ASSERT_TRUE(Serial);
    // The count is the interface's own, as stored, not added to its parent's.
    EXPECT_EQ(Serial->GetPropertyCount(), 3);
    EXPECT_EQ(U8(Serial->GetUnitName()), "Ports");
    EXPECT_FALSE(Serial->GetFlags().Contains(ifHasGuid));
    const IUtilInterfaceTypeInfo Port = Serial->GetParent();
    ASSERT_TRUE(Port);
    EXPECT_EQ(Port->GetGUID(), GetInterfaceData(T.Port)->Guid);
    ASSERT_TRUE(Port->GetParent());
    // The chain runs ISerialPort, IPort, IUnknown, and IUnknown's null parent ends it.
    EXPECT_FALSE(Port->GetParent()->GetParent());

    const auto Names = std::dynamic_pointer_cast<TUtilDynArrayTypeInfo>(MakeTypeInfoWrapper(T.Names));
    ASSERT_TRUE(Names);
    EXPECT_EQ(Names->GetElementSize(), 8);
    EXPECT_EQ(Names->GetElementType()->GetTypeInfo(), TypeInfo<String>());
    EXPECT_TRUE(Names->GetElementsNeedCleanup());
    // The variant type is returned as it was stored, 0x102.
    EXPECT_EQ(Names->GetVarType(), 0x102);
    const auto Opaque = std::dynamic_pointer_cast<TUtilDynArrayTypeInfo>(MakeTypeInfoWrapper(T.Opaque));
    EXPECT_FALSE(Opaque->GetElementType());

    // Records nobody described get the plain wrapper, which says it cannot declare them.
    const TTypeInfo* Bare = TypeInfo<std::function<void(int, double)>>();
    const IUtilTypeInfo Plain = MakeTypeInfoWrapper(Bare);
    EXPECT_FALSE(std::dynamic_pointer_cast<TUtilEventTypeInfo>(Plain));
    EXPECT_EQ(Declaration(Bare), TLines{"// Declaration for '" + U8(Bare->Name) + "' not supported."});
}

TEST(UtilTypeInfo, AnonymousSetBasesAreDeclaredInline) {
    static const TTypeInfo* const Base =
        TypeInfoDetail::MakeEnumTypeInfo(u".2", "anNorth, anSouth", 2, otUByte);
    static const TTypeInfo* const Set = TypeInfoDetail::SetTypeInfo(Base);
    // The base is anonymous, so its names are written in parentheses in place of its name, while
    // the set keeps the generated name on the left.
    EXPECT_EQ(Declaration(Set), TLines{"set of .2 = set of (anNorth, anSouth); // otUByte"});
}

TEST(UtilTypeInfo, PropertyAccessorsAndTheirRenderings) {
    const TTypeInfo* Gauge = TGauge::StaticClass()->ClassTypeInfo();
    // Attaching the interface before wrapping makes its GUID appear in the class declaration
    // header after the parent.
    SetClassInterfaces(Gauge, {{GaugeInterface()}});
    const auto Info = std::static_pointer_cast<TUtilClassTypeInfo>(MakeTypeInfoWrapper(Gauge));
    const IUtilPropInfo Level = Info->GetPropNames(u"Level");
    const IUtilPropInfo Label = Info->GetPropNames(u"Label");
    const IUtilPropInfo Scale = Info->GetPropNames(u"Scale");

    // The reader of every property is a method; the read-only one has no writer.
    EXPECT_EQ(Level->GetReaderType(), pskStaticMethod);
    EXPECT_EQ(Level->GetWriter(), nullptr);
    EXPECT_EQ(Level->GetWriterType(), pskNone);
    EXPECT_EQ(Label->GetStoredType(), pskStaticMethod);
    EXPECT_EQ(Scale->GetStoredType(), pskConstant);
    EXPECT_EQ(Scale->GetStoredValue(), nullptr); // stored = False
    // Level never called Stored, and its spec is constant 1, which the rendering shows as stored =
    // True.
    EXPECT_EQ(Level->GetStoredValue(), reinterpret_cast<const void*>(1));
    // A null spec counts as a constant, the same kind as stored = False.
    EXPECT_EQ(TUtilPropInfo::GetSpecKind(nullptr), pskConstant);
    // The value of a spec is the accessor's address taken as an integer.
    EXPECT_EQ(TUtilPropInfo::GetSpecValue(Label->GetReader()),
              reinterpret_cast<std::uintptr_t>(Label->GetReader()));
    EXPECT_FALSE(Level->HasIndex());
    EXPECT_EQ(Level->GetIndex(), TUtilPropInfo::NoIndex);
    EXPECT_FALSE(Level->HasDefault());
    // The name index follows the order of publication, so Scale, the third property published, has
    // 2.
    EXPECT_EQ(Level->GetNameIndex(), 0);
    EXPECT_EQ(Scale->GetNameIndex(), 2);
    TGauge G;
    // IsStored calls IsLabelStored on the given object, so the result follows the label: empty
    // gives false, "x" gives true.
    EXPECT_FALSE(Label->IsStored(&G));
    G.SetLabel(u"x");
    EXPECT_TRUE(Label->IsStored(&G));

    auto P = [](const void* Value) { return U8(Format(u"$%p", {Value})); };
    TSinkLines Declaration;
    Info->DeclareTo(Declaration);
    EXPECT_EQ(
        Declaration.Lines,
        (std::vector<std::string>{
            "TGauge = class(TPersistent, ['{7DAD5230-46EA-11D5-B0C0-4854E825F345}']) // unit ", "published",
            "  property Level: Integer read [static method " + P(Level->GetReader()) + "] stored = True;",
            "  property Label: string read [static method " + P(Label->GetReader()) +
                "] write [static method " + P(Label->GetWriter()) + "] stored = [static method " +
                P(Label->GetStoredProc()) + "];",
            "  property Scale: Integer read [static method " + P(Scale->GetReader()) +
                "] write [static method " + P(Scale->GetWriter()) + "] stored = False;",
            "end;"}));

    TSinkLines Description;
    Info->DescribeTo(Description);
    // Only the last 12 lines are stable. The lines before them include the record's address and
    // other header lines.
    const std::vector<std::string> Tail(Description.Lines.end() - 12, Description.Lines.end());
    EXPECT_EQ(Tail, (std::vector<std::string>{
                        "Property count: 3 (3)",
                        "  Level: Integer",
                        "    [read static method " + P(Level->GetReader()) + "]",
                        "    [stored=True]",
                        "  Label: string",
                        "    [read static method " + P(Label->GetReader()) + "]",
                        "    [write static method " + P(Label->GetWriter()) + "]",
                        "    [stored=static method " + P(Label->GetStoredProc()) + "]",
                        "  Scale: Integer",
                        "    [read static method " + P(Scale->GetReader()) + "]",
                        "    [write static method " + P(Scale->GetWriter()) + "]",
                        "    [stored=False]",
                    }));
}
