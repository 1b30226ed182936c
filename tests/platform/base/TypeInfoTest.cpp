/*
 * Exercises runtime class and property metadata for classes declared with DECLARE_CLASS, which
 * publish properties and methods from a static Published function that fills a TPublisher. Free
 * functions then look these up by case-insensitive name. The tests follow the path from the class
 * record (name, parent, InheritsFrom) through the registry that finds and creates classes by name.
 * They continue to the property list, where inherited properties come first, and on to typed
 * getters and setters. These check each property's kind and value range and raise EPropertyError
 * or EPropertyConvertError with a message naming the problem.
 */
#include "platform/base/Variant.h"
#include "platform/base/Component.h"
#include "support/TestSupport.h"
#include "platform/base/Object.h"
#include "platform/base/Strings.h"
#include "platform/base/TypeInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Byte-sized enumeration with ordinals 0..2, so its set type tShades treats shLight and shDark as
// bits 0 and 2 (ordinal 5) and rejects 8. tExtensions mixes name casing (ExH, ExDll) to show that
// lookups ignore case.
DECLARE_ENUM(tShade, Byte, shLight, shMedium, shDark)
DECLARE_ENUM(tExtensions, Byte, exIno, exPde, exC, exCpp, ExH, ExDll, exTxt, exDoc, exHTM, exHTML, exPdf,
             exHex, exPrj)
using tShades = TSet<tShade>;

// Each published property's default equals its field initializer; Caption instead uses a stored
// predicate, so it counts as stored only when non-empty.
class TShape : public TPersistent {
    DECLARE_CLASS(TShape, TPersistent)
public:
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    tShade Shade() const { return FShade; }
    void SetShade(tShade Value) { FShade = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value) { FCaption = Value; }
    bool IsCaptionStored() const { return !FCaption.empty(); }

private:
    int FWidth = 10;
    tShade FShade = shMedium;
    bool FVisible = true;
    String FCaption;

    // The order of the Property calls is the order GetPropList reports; Default values are read
    // back through TPropInfo::Default and HasDefault.
    static void Published(TPublisher<TShape>& P) {
        P.Property(u"Width", &TShape::Width, &TShape::SetWidth).Default(10);
        P.Property(u"Shade", &TShape::Shade, &TShape::SetShade).Default(shMedium);
        P.Property(u"Visible", &TShape::Visible, &TShape::SetVisible).Default(true);
        P.Property(u"Caption", &TShape::Caption, &TShape::SetCaption).Stored(&TShape::IsCaptionStored);
    }
};

// Covers one property of each remaining kind, plus a read-only property (Count, with no setter)
// and an event field published directly.
class TLabelShape : public TShape {
    DECLARE_CLASS(TLabelShape, TShape)
public:
    tShades Shades() const { return FShades; }
    void SetShades(tShades Value) { FShades = Value; }
    double Ratio() const { return FRatio; }
    void SetRatio(double Value) { FRatio = Value; }
    TDateTime Created() const { return FCreated; }
    void SetCreated(TDateTime Value) { FCreated = Value; }
    Int64 Big() const { return FBig; }
    void SetBig(Int64 Value) { FBig = Value; }
    Char Letter() const { return FLetter; }
    void SetLetter(Char Value) { FLetter = Value; }
    Byte Small() const { return FSmall; }
    void SetSmall(Byte Value) { FSmall = Value; }
    TShape* Buddy() const { return FBuddy; }
    void SetBuddy(TShape* Value) { FBuddy = Value; }
    int Count() const { return 3; }
    TNotifyEvent OnChange;

private:
    tShades FShades{shLight};
    double FRatio = 0;
    TDateTime FCreated = 0;
    Int64 FBig = 0;
    Char FLetter = u'a';
    Byte FSmall = 0;
    TShape* FBuddy = nullptr;

    static void Published(TPublisher<TLabelShape>& P) {
        P.Property(u"Shades", &TLabelShape::Shades, &TLabelShape::SetShades).Default(tShades{shLight});
        // Republishing replaces the default (20 here, 10 in TShape) but keeps Width in its
        // inherited first place in the list.
        P.Property(u"Width", &TLabelShape::Width, &TLabelShape::SetWidth).Default(20); // published again
        P.Property(u"Ratio", &TLabelShape::Ratio, &TLabelShape::SetRatio);
        // As overrides the type record, so the property reports the name TDateTime while its kind
        // stays tkFloat.
        P.Property(u"Created", &TLabelShape::Created, &TLabelShape::SetCreated).As(DateTimeTypeInfo());
        P.Property(u"Big", &TLabelShape::Big, &TLabelShape::SetBig);
        P.Property(u"Letter", &TLabelShape::Letter, &TLabelShape::SetLetter);
        // Stored(false) makes IsStoredProp report false whatever the value.
        P.Property(u"Small", &TLabelShape::Small, &TLabelShape::SetSmall).Stored(false);
        P.Property(u"Buddy", &TLabelShape::Buddy, &TLabelShape::SetBuddy);
        // No setter, so Writer is empty and SetOrdProp raises a read-only error.
        P.Property(u"Count", &TLabelShape::Count);
        P.Property(u"OnChange", &TLabelShape::OnChange);
    }
};

// Publishes nothing and has no default constructor: not creatable by name.
class TFixedShape : public TShape {
    DECLARE_CLASS(TFixedShape, TShape)
public:
    explicit TFixedShape(int) {}
};

// Reuses TComponent's owner constructor, so the registry can create it with an owner.
class TPart : public TComponent {
    DECLARE_CLASS(TPart, TComponent)
public:
    using TComponent::TComponent;
};

// A second class that calls itself TShape.
namespace other {
// Same class name in another namespace; registering it after the first TShape fails.
class TShape : public TPersistent {
    DECLARE_CLASS(TShape, TPersistent)
};
} // namespace other

// Reduces a property list to its names so that whole lists compare in one EXPECT_EQ.
std::vector<String> Names(const std::vector<const TPropInfo*>& List) {
    std::vector<String> R;
    for (const TPropInfo* P : List)
        R.push_back(P->Name);
    return R;
}

} // namespace

TEST(ClassInfo, NamesParentsAndInheritance) {
    TLabelShape L;
    TShape* AsShape = &L;
    // Through a base pointer, ClassName and ClassType still report the dynamic class.
    EXPECT_EQ(AsShape->ClassName(), u"TLabelShape");
    EXPECT_EQ(AsShape->ClassType(), TLabelShape::StaticClass());
    EXPECT_EQ(L.ClassParent(), TShape::StaticClass());
    EXPECT_EQ(TShape::StaticClass()->ClassParent()->ClassName(), u"TPersistent");
    EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
    EXPECT_TRUE(L.InheritsFrom(TShape::StaticClass()));
    EXPECT_TRUE(L.InheritsFrom(TObject::StaticClass()));
    EXPECT_TRUE(L.InheritsFrom(TLabelShape::StaticClass()));
    EXPECT_FALSE(TShape::StaticClass()->InheritsFrom(TLabelShape::StaticClass()));
    EXPECT_FALSE(L.InheritsFrom(TComponent::StaticClass()));
    EXPECT_EQ(TypeInfo<TShape*>()->Kind, tkClass);
    EXPECT_EQ(TypeInfo<TShape*>()->ClassType, TShape::StaticClass());
}

TEST(ClassRegistry, FindsCaseBlindAndCreatesByName) {
    // Registering the same class record again changes nothing; only a different class under an
    // existing name is rejected, as other::TShape shows below.
    RegisterPlatformBaseClasses();
    RegisterPlatformBaseClasses(); // again: nothing changes
    RegisterClass(TLabelShape::StaticClass());
    RegisterClass(TLabelShape::StaticClass());
    RegisterClass(TPart::StaticClass());
    RegisterClass(TFixedShape::StaticClass());

    // Lookups ignore case; for an unknown name FindClass throws EClassNotFound while GetClass
    // returns null.
    EXPECT_EQ(FindClass(u"tlabelshape"), TLabelShape::StaticClass());
    EXPECT_EQ(GetClass(u"TCOMPONENT"), TComponent::StaticClass());
    EXPECT_EQ(GetClass(u"TNoSuchThing"), nullptr);
    EXPECT_EQ(ThrownMessage<EClassNotFound>([] { FindClass(u"TNoSuchThing"); }),
              u"Class TNoSuchThing not found");
    RegisterClass(TShape::StaticClass());
    EXPECT_EQ(ThrownMessage<EFilerError>([] { RegisterClass(other::TShape::StaticClass()); }),
              u"A class named TShape already exists");

    // The registry lists each class once, by name, for walks over all of them.
    const std::vector<TClass> All = RegisteredClasses();
    EXPECT_EQ(std::count(All.begin(), All.end(), TLabelShape::StaticClass()), 1);
    EXPECT_EQ(std::count(All.begin(), All.end(), TComponent::StaticClass()), 1);
    EXPECT_EQ(std::count(All.begin(), All.end(), other::TShape::StaticClass()), 0);
    // The list is sorted by upper-cased class name, matching the case-blind lookup.
    EXPECT_TRUE(std::is_sorted(All.begin(), All.end(), [](TClass A, TClass B) {
        return UpperCase(A->ClassName()) < UpperCase(B->ClassName());
    }));

    std::unique_ptr<TObject> Made(FindClass(u"TLabelShape")->Create());
    EXPECT_EQ(Made->ClassName(), u"TLabelShape");

    TComponent Owner(nullptr);
    // Creating with an owner attaches the new component to that owner, so Owner and ComponentCount
    // reflect it.
    TComponent* Part = FindClass(u"tpart")->Create(&Owner);
    EXPECT_EQ(Part->ClassType(), TPart::StaticClass());
    EXPECT_EQ(Part->Owner(), &Owner);
    EXPECT_EQ(Owner.ComponentCount(), 1);
    std::unique_ptr<TObject> Loose(TPart::StaticClass()->Create()); // a component without owner
    EXPECT_EQ(static_cast<TComponent*>(Loose.get())->Owner(), nullptr);

    // Creation fails with EInvalidOperation when the class has no default constructor, and also
    // when an owner is passed for a class that is not a component.
    EXPECT_THROW(FindClass(u"TFixedShape")->Create(), EInvalidOperation);
    EXPECT_THROW(TLabelShape::StaticClass()->Create(&Owner), EInvalidOperation);
}

TEST(PropertyList, InheritedFirstAndRepublishedKeepsItsPlace) {
    EXPECT_EQ(Names(GetPropList(TShape::StaticClass())),
              (std::vector<String>{u"Width", u"Shade", u"Visible", u"Caption"}));
    TLabelShape L;
    EXPECT_EQ(Names(GetPropList(&L)), (std::vector<String>{u"Width", u"Shade", u"Visible", u"Caption",
                                                           u"Shades", u"Ratio", u"Created", u"Big", u"Letter",
                                                           u"Small", u"Buddy", u"Count", u"OnChange"}));
    EXPECT_EQ(Names(GetPropList(TComponent::StaticClass())), (std::vector<String>{u"Name", u"Tag"}));
    // Lookup ignores case, and the derived class sees its republished default of 20 while TShape
    // keeps 10.
    EXPECT_EQ(GetPropInfo(&L, u"WIDTH")->Default, 20);
    EXPECT_EQ(GetPropInfo(TShape::StaticClass(), u"width")->Default, 10);
    EXPECT_TRUE(IsPublishedProp(&L, u"onchange"));
    EXPECT_FALSE(IsPublishedProp(TShape::StaticClass(), u"Ratio"));
    EXPECT_EQ(GetPropInfo(&L, u"Nope"), nullptr);
}

TEST(PropertyList, KindsAndTypeRecords) {
    struct Case {
        const char16_t* Name;
        TTypeKind Kind;
        const char16_t* TypeName;
    };
    // Booleans are reported as enumerations and Byte as an integer kind; OnChange's type name is
    // not checked.
    const Case Cases[] = {
        {u"Width", tkInteger, u"Integer"},       {u"Shade", tkEnumeration, u"tShade"},
        {u"Visible", tkEnumeration, u"Boolean"}, {u"Caption", tkUString, u"string"},
        {u"Shades", tkSet, u"set of tShade"},    {u"Ratio", tkFloat, u"Double"},
        {u"Created", tkFloat, u"TDateTime"},     {u"Big", tkInt64, u"Int64"},
        {u"Letter", tkWChar, u"Char"},           {u"Small", tkInteger, u"Byte"},
        {u"Buddy", tkClass, u"TShape"},          {u"OnChange", tkMethod, nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Name));
        EXPECT_EQ(PropType(TLabelShape::StaticClass(), C.Name), C.Kind);
        if (C.TypeName) {
            EXPECT_EQ(GetPropInfo(TLabelShape::StaticClass(), C.Name)->PropType->Name, C.TypeName);
        }
    }
    const TTypeInfo* Small = GetPropInfo(TLabelShape::StaticClass(), u"Small")->PropType;
    // Byte's record carries the unsigned-byte ordinal type with range 0..255, consistent with the
    // rejection of 256 tested below.
    EXPECT_EQ(Small->OrdType, otUByte);
    EXPECT_EQ(Small->MaxValue, 255);
    EXPECT_EQ(TypeInfo<tShades>()->CompType, TypeInfo<tShade>());
    EXPECT_EQ(TypeInfo<int>()->MinValue, INT32_MIN);
}

TEST(PropertyAccess, ReadsAndWritesEveryKindByName) {
    TLabelShape L;
    TShape Other;

    // Ordinal writes accept a boolean as 0 or 1 and an enum by position; enum names are matched
    // case-blind, and the getters return the declared spelling such as False.
    SetOrdProp(&L, u"width", 42);
    EXPECT_EQ(L.Width(), 42);
    EXPECT_EQ(GetOrdProp(&L, u"Width"), 42);
    SetOrdProp(&L, u"Visible", 0);
    EXPECT_FALSE(L.Visible());
    EXPECT_EQ(GetEnumProp(&L, u"Visible"), u"False");
    SetEnumProp(&L, u"Visible", u"true");
    EXPECT_TRUE(L.Visible());
    SetEnumProp(&L, u"Shade", u"SHDARK");
    EXPECT_EQ(L.Shade(), shDark);
    EXPECT_EQ(GetOrdProp(&L, u"Shade"), 2);

    // Set text may list names in any order, and output follows declaration order. As an ordinal
    // the set is a bitmask by position: shLight (bit 0) plus shDark (bit 2) gives 1 + 4 = 5, and
    // writing 2 selects shMedium alone.
    SetSetProp(&L, u"Shades", u"[shDark, shLight]");
    EXPECT_EQ(L.Shades(), (tShades{shLight, shDark}));
    EXPECT_EQ(GetSetProp(&L, u"Shades"), u"[shLight,shDark]");
    // Passing false drops the brackets.
    EXPECT_EQ(GetSetProp(&L, u"Shades", false), u"shLight,shDark");
    EXPECT_EQ(GetOrdProp(&L, u"Shades"), 5);
    SetOrdProp(&L, u"Shades", 2);
    EXPECT_EQ(L.Shades(), tShades{shMedium});
    SetSetProp(&L, u"Shades", u"[]");
    EXPECT_TRUE(L.Shades().Empty());

    SetStrProp(&L, u"Caption", u"Größe");
    EXPECT_EQ(GetStrProp(&L, u"Caption"), u"Größe");
    SetFloatProp(&L, u"Ratio", 0.25);
    EXPECT_EQ(GetFloatProp(&L, u"Ratio"), 0.25);
    SetFloatProp(&L, u"Created", 45000.5);
    EXPECT_EQ(L.Created(), 45000.5);
    SetInt64Prop(&L, u"Big", INT64_C(1) << 40);
    EXPECT_EQ(GetInt64Prop(&L, u"Big"), INT64_C(1) << 40);
    // Char is an ordinal, so a UTF-16 code unit goes through SetOrdProp.
    SetOrdProp(&L, u"Letter", u'Z');
    EXPECT_EQ(L.Letter(), u'Z');

    SetObjectProp(&L, u"Buddy", &Other);
    EXPECT_EQ(L.Buddy(), &Other);
    EXPECT_EQ(GetObjectProp(&L, u"Buddy"), &Other);
    // Null clears the object reference.
    SetObjectProp(&L, u"Buddy", nullptr);
    EXPECT_EQ(L.Buddy(), nullptr);

    int Calls = 0;
    // The event is wrapped in a TMethod; the lambda counts only calls whose Sender is L.
    SetMethodProp(&L, u"OnChange", TMethod(TNotifyEvent([&](TObject* Sender) { Calls += Sender == &L; })));
    ASSERT_TRUE(L.OnChange);
    L.OnChange(&L);
    EXPECT_EQ(Calls, 1);
    TMethod Held = GetMethodProp(&L, u"OnChange");
    EXPECT_TRUE(Held.Assigned());
    // As<TNotifyEvent> recovers the callable from the held TMethod.
    Held.As<TNotifyEvent>()(&L);
    EXPECT_EQ(Calls, 2);
    // An empty TMethod clears the event field.
    SetMethodProp(&L, u"OnChange", TMethod());
    EXPECT_FALSE(L.OnChange);
    EXPECT_FALSE(GetMethodProp(&L, u"OnChange").Assigned());

    // A read-only property can still be read.
    EXPECT_EQ(GetOrdProp(&L, u"Count"), 3);
}

TEST(PropertyAccess, DefaultsAndStoredFlags) {
    TLabelShape L;
    struct Case {
        const char16_t* Name;
        bool HasDefault;
        Int64 Default;
        bool Stored;
    };
    // Shades' default of 1 is the ordinal of {shLight}, bit 0; Caption has no default and reports
    // not stored while it is empty.
    const Case Cases[] = {
        {u"Width", true, 20, true},  {u"Shade", true, shMedium, true}, {u"Visible", true, 1, true},
        {u"Shades", true, 1, true},  {u"Caption", false, 0, false},    {u"Ratio", false, 0, true},
        {u"Small", false, 0, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Name));
        const TPropInfo* P = GetPropInfo(&L, C.Name);
        EXPECT_EQ(P->HasDefault(), C.HasDefault);
        if (C.HasDefault) {
            EXPECT_EQ(P->Default, C.Default);
        }
        EXPECT_EQ(IsStoredProp(&L, C.Name), C.Stored);
    }
    L.SetCaption(u"x");
    EXPECT_TRUE(IsStoredProp(&L, u"Caption")); // the predicate decides
    EXPECT_TRUE(GetPropInfo(&L, u"Width")->Writer);
    EXPECT_FALSE(GetPropInfo(&L, u"Count")->Writer);

    TComponent C(nullptr);
    // A component's Name reports not stored here, and Tag is an Int64 property with default 0.
    EXPECT_FALSE(IsStoredProp(&C, u"Name"));
    EXPECT_EQ(GetPropInfo(&C, u"Tag")->Default, 0);
    EXPECT_EQ(PropType(&C, u"Tag"), tkInt64);
    SetInt64Prop(&C, u"Tag", -7);
    EXPECT_EQ(C.Tag(), -7);
    SetStrProp(&C, u"Name", u"btnOk");
    EXPECT_EQ(C.Name(), u"btnOk");
}

TEST(PropertyAccess, ErrorsNameTheProblem) {
    TLabelShape L;
    TComponent NotAShape(nullptr);
    struct Case {
        std::function<void()> Action;
        const char16_t* Message;
    };
    // Wrong names and a read-only write raise EPropertyError. A TPropInfo taken from TLabelShape
    // and used on an unrelated TComponent is reported as not existing.
    const Case PropertyErrors[] = {
        {[&] { GetOrdProp(&L, u"Height"); }, u"Property Height does not exist"},
        {[&] { SetStrProp(&L, u"Nope", u"x"); }, u"Property Nope does not exist"},
        {[&] { PropType(TShape::StaticClass(), u"Ratio"); }, u"Property Ratio does not exist"},
        {[&] { SetOrdProp(&L, u"Count", 4); }, u"Property Count is read-only"},
        {[&] { GetOrdProp(&NotAShape, GetPropInfo(&L, u"Width")); }, u"Property Width does not exist"},
    };
    for (const Case& C : PropertyErrors)
        EXPECT_EQ(ThrownMessage<EPropertyError>(C.Action), C.Message);

    // Kind mismatches name the property's type, and unknown enum or set names name the element, as
    // does an unclosed bracket. Out-of-range ordinals name both the value and the property, and a
    // wrong class or callable signature is described.
    const Case ConvertErrors[] = {
        {[&] { GetStrProp(&L, u"Width"); }, u"Invalid property type: Integer"},
        {[&] { SetFloatProp(&L, u"Caption", 1); }, u"Invalid property type: string"},
        {[&] { GetEnumProp(&L, u"Width"); }, u"Invalid property type: Integer"},
        {[&] { GetOrdProp(&L, u"Ratio"); }, u"Invalid property type: Double"},
        {[&] { SetEnumProp(&L, u"Shade", u"shPurple"); }, u"Invalid property element: shPurple"},
        {[&] { SetSetProp(&L, u"Shades", u"[shLight,shPurple]"); }, u"Invalid property element: shPurple"},
        {[&] { SetSetProp(&L, u"Shades", u"[shLight"); }, u"Invalid property element: [shLight"},
        {[&] { SetOrdProp(&L, u"Shade", 3); }, u"Invalid property value 3 for Shade"},
        {[&] { SetOrdProp(&L, u"Small", 256); }, u"Invalid property value 256 for Small"},
        {[&] { SetOrdProp(&L, u"Shades", 8); }, u"Invalid property value 8 for Shades"},
        {[&] { SetObjectProp(&L, u"Buddy", &NotAShape); },
         u"Invalid property value: a TComponent is not a TShape"},
        {[&] { SetMethodProp(&L, u"OnChange", TMethod(std::function<void()>([] {}))); },
         u"Invalid property type: std::function<void (TObject*)>"},
    };
    for (const Case& C : ConvertErrors)
        EXPECT_EQ(ThrownMessage<EPropertyConvertError>(C.Action), C.Message);
    // The failed writes above left these fields at their initial values.
    EXPECT_EQ(L.Shade(), shMedium);
    EXPECT_EQ(L.Shades(), tShades{shLight});
}

TEST(EnumTypeInfo, NamesAndValuesOnTheirOwn) {
    const TTypeInfo* Ext = TypeInfo<tExtensions>();
    EXPECT_EQ(Ext->Kind, tkEnumeration);
    EXPECT_EQ(Ext->Name, u"tExtensions");
    EXPECT_EQ(Ext->OrdType, otUByte);
    EXPECT_EQ(Ext->MinValue, 0);
    // Thirteen names give MaxValue 12, so ordinal 13 has no name and GetEnumName returns an empty
    // string.
    EXPECT_EQ(Ext->MaxValue, 12);
    EXPECT_EQ(Ext->NameList.front(), u"exIno");
    EXPECT_EQ(GetEnumName(Ext, exPde), u"exPde");
    EXPECT_EQ(GetEnumName(Ext, exPrj), u"exPrj");
    EXPECT_EQ(GetEnumName(Ext, 13), u"");
    EXPECT_EQ(GetEnumValue(Ext, u"EXHTML"), exHTML);
    // ExH is found from exh because matching ignores case; an unknown name yields -1.
    EXPECT_EQ(GetEnumValue(Ext, u"exh"), ExH);
    EXPECT_EQ(GetEnumValue(Ext, u"exXls"), -1);
    EXPECT_EQ(GetEnumName(TypeInfo<bool>(), 1), u"True");
    EXPECT_EQ(GetEnumValue(TypeInfo<bool>(), u"false"), 0);
    EXPECT_EQ(GetEnumName(TypeInfo<TTypeKind>(), tkUString), u"tkUString");
    // For a non-enumeration type such as int, the name is the decimal text of the value and parses
    // back the same way.
    EXPECT_EQ(GetEnumName(TypeInfo<int>(), -5), u"-5");
    EXPECT_EQ(GetEnumValue(TypeInfo<int>(), u"-5"), -5);

    const TTypeInfo* Shades = TypeInfo<tShades>();
    // Spaces around names are trimmed.
    TSetBits Bits = StringToSet(Shades, u" shDark , shLight ");
    EXPECT_EQ(SetToString(Shades, Bits), u"[shLight,shDark]");
    EXPECT_EQ(SetToString(Shades, TSetBits()), u"[]");
    EXPECT_EQ(SetToString(Shades, TSetBits(), false), u"");
    // Names it does not know are passed over only when asked.
    EXPECT_EQ(SetToString(Shades, StringToSet(Shades, u"[shPurple, shDark]", true)), u"[shDark]");
    // Without the third argument an unknown name throws; with it, unknown names are skipped, but a
    // missing closing bracket still throws.
    EXPECT_THROW(StringToSet(Shades, u"[shPurple, shDark]"), EPropertyConvertError);
    EXPECT_THROW(StringToSet(Shades, u"[shDark", true), EPropertyConvertError);
}

namespace {

// Publishes plain fields directly, without accessors, forcing them to the short and wide string
// kinds, plus two methods for MethodCode lookups.
class TProbe : public TComponent {
    DECLARE_CLASS(TProbe, TComponent)
public:
    using TComponent::TComponent;
    String Short, Wide;
    int Calls = 0;
    void GetVariable(const String& Name, Variant& Value) {
        ++Calls;
        // Only the name Answer yields a value; any other name leaves Value empty.
        Value = Name == u"Answer" ? Variant(42) : Variant();
    }
    TObject* Self() { return this; }

private:
    static void Published(TPublisher<TProbe>& P) {
        P.Property(u"Short", &TProbe::Short).As(StringKindTypeInfo(tkString));
        P.Property(u"Wide", &TProbe::Wide).As(StringKindTypeInfo(tkWString));
        P.Method(u"GetVariable", &TProbe::GetVariable);
        P.Method(u"Self", &TProbe::Self);
    }
};

// Publishes nothing of its own, so lookups on it must climb to TProbe.
class TProbeChild : public TProbe {
    DECLARE_CLASS(TProbeChild, TProbe)
public:
    using TProbe::TProbe;
};

} // namespace

TEST(PropertyAccess, StringKindsReadAndWriteAsText) {
    TProbe P(nullptr);
    // Both kinds are read and written through the same string accessors.
    EXPECT_EQ(PropType(&P, u"Short"), tkString);
    EXPECT_EQ(PropType(&P, u"wide"), tkWString);
    SetStrProp(&P, u"Short", u"s");
    SetStrProp(&P, u"Wide", u"w");
    EXPECT_EQ(GetStrProp(&P, u"Short"), u"s");
    EXPECT_EQ(P.Wide, u"w");
}

TEST(PublishedMethods, FoundByNameThroughAncestorsAndCalledWithTheirSignature) {
    TProbeChild P(nullptr);
    // MethodCode finds the method case-blind through the ancestor and returns a callable taking
    // the object as its first argument. It is empty when the name is absent, the signature
    // differs, or the object is null.
    auto Get = MethodCode<void(TObject*, const String&, Variant&)>(&P, u"getvariable");
    ASSERT_TRUE(Get);
    Variant V;
    Get(&P, u"Answer", V);
    EXPECT_EQ(V.AsInteger(), 42);
    EXPECT_EQ(P.Calls, 1);
    EXPECT_EQ(MethodCode<TObject*(TObject*)>(&P, u"Self")(&P), &P);
    // Absent, of another signature, or asked of nothing: no code.
    EXPECT_FALSE((MethodCode<void(TObject*)>(&P, u"Missing")));
    EXPECT_FALSE((MethodCode<void(TObject*, int)>(&P, u"GetVariable")));
    EXPECT_FALSE((MethodCode<void(TObject*)>(nullptr, u"GetVariable")));
    // TComponent itself does not publish the method, which only TProbe adds.
    EXPECT_EQ(MethodAddress(TComponent::StaticClass(), u"GetVariable"), nullptr);
}
