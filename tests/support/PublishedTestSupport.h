#pragma once
// What a class publishes, walked through the type information: the class by name, then each
// name of its list in order, with the value a new instance holds. And a component's stored
// properties written as a form definition keeps them and read back into a new instance.

#include "platform/base/Collection.h"
#include "platform/base/Component.h"
#include "platform/base/Filer.h"
#include "platform/base/Lists.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "platform/base/TypeInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TPublishedName {
    const char16_t* Name;
    // The value a new instance holds, as text (see PublishedText); null: not compared.
    const char16_t* Value = nullptr;
};

// A name of the list that this platform has no place for, and why.
struct TUnpublishedName {
    const char16_t* Name;
    const char* Reason;
};

struct TPublishedList {
    TClass Class;
    // The nearest class of the control library: the names it publishes keep their places, in
    // front of the class's own (a name published again stays where it was first published).
    TClass Layer;
    std::vector<TPublishedName> Names;
    std::vector<TUnpublishedName> Absent;
};

// The object property a dotted path ("CalColors.TextColor") leads to, and the last name. A
// step "Items[1]" is an item of a collection; Grow adds the items up to it.
inline TObject* PublishedOwner(TObject* Instance, const String& Path, String& Name, bool Grow = false) {
    Name = Path;
    for (size_t Dot = Name.find(u'.'); Dot != String::npos && Instance; Dot = Name.find(u'.')) {
        String Step = Name.substr(0, Dot);
        Name = Name.substr(Dot + 1);
        const size_t Bracket = Step.find(u'[');
        if (Bracket == String::npos) {
            Instance = GetObjectProp(Instance, Step);
            continue;
        }
        const int Index = static_cast<int>(StrToInt64(Step.substr(Bracket + 1, Step.size() - Bracket - 2)));
        auto* Items = dynamic_cast<TCollection*>(GetObjectProp(Instance, Step.substr(0, Bracket)));
        while (Grow && Items && Items->Count() <= Index)
            Items->Add();
        Instance = Items && Index < Items->Count() ? Items->Items(Index) : nullptr;
    }
    return Instance;
}

// A property's value as text: value names for enumerations and sets, numbers for ordinals and
// floats, the lines joined by '|' for string lists, "assigned" for a set event.
inline String PublishedText(TObject* Instance, const String& Path) {
    String Name;
    TObject* Owner = PublishedOwner(Instance, Path, Name);
    const TPropInfo* P = Owner ? GetPropInfo(Owner, Name) : nullptr;
    if (!P) return u"<no " + Path + u">";
    switch (P->PropType->Kind) {
    case tkEnumeration:
        return GetEnumProp(Owner, P);
    case tkSet:
        return GetSetProp(Owner, P);
    case tkInteger:
    case tkChar:
    case tkWChar:
        return IntToStr(GetOrdProp(Owner, P));
    case tkInt64:
        return IntToStr(GetInt64Prop(Owner, P));
    case tkFloat:
        return FloatToStr(GetFloatProp(Owner, P));
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        return GetStrProp(Owner, P);
    case tkMethod:
        return GetMethodProp(Owner, P).Assigned() ? u"assigned" : u"";
    case tkClass: {
        TObject* O = GetObjectProp(Owner, P);
        auto* Lines = dynamic_cast<TStrings*>(O);
        if (!Lines) return O ? O->ClassName() : String(u"nil");
        String S;
        for (int I = 0; I < Lines->Count(); ++I)
            S += (I ? u"|" : u"") + Lines->Strings(I);
        return S;
    }
    default:
        return u"<kind>";
    }
}

inline void SetPublishedText(TObject* Instance, const String& Path, const String& Value) {
    String Name;
    TObject* Owner = PublishedOwner(Instance, Path, Name, true);
    const TPropInfo* P = Owner ? GetPropInfo(Owner, Name) : nullptr;
    ASSERT_NE(P, nullptr) << U8(Path);
    switch (P->PropType->Kind) {
    case tkEnumeration:
        return SetEnumProp(Owner, P, Value);
    case tkSet:
        return SetSetProp(Owner, P, Value);
    case tkInteger:
    case tkChar:
    case tkWChar:
        return SetOrdProp(Owner, P, StrToInt64(Value));
    case tkInt64:
        return SetInt64Prop(Owner, P, StrToInt64(Value));
    case tkFloat:
        return SetFloatProp(Owner, P, StrToFloat(Value));
    case tkClass: {
        auto* Lines = dynamic_cast<TStrings*>(GetObjectProp(Owner, P));
        ASSERT_NE(Lines, nullptr) << U8(Path) << " is no string list";
        TStringList New;
        for (size_t From = 0;;) {
            const size_t Bar = Value.find(u'|', From);
            New.Add(Value.substr(From, Bar == String::npos ? String::npos : Bar - From));
            if (Bar == String::npos) break;
            From = Bar + 1;
        }
        return Lines->Assign(&New);
    }
    default:
        return SetStrProp(Owner, P, Value);
    }
}

// The instance publishes every name of the list with its value; the names that are not the
// layer's follow one another in the list's order. A part of an object (a header, a column) is
// walked on the part its owner made.
inline void ExpectPublishedNames(const TPublishedList& L, TPersistent* Instance) {
    const std::vector<const TPropInfo*>& Props = GetPropList(L.Class);
    auto IndexOf = [](const std::vector<const TPropInfo*>& List, const String& Name) {
        for (size_t I = 0; I < List.size(); ++I)
            if (SameText(List[I]->Name, Name)) return static_cast<int>(I);
        return -1;
    };
    int Last = -1;
    String LastName;
    for (const TPublishedName& N : L.Names) {
        const int Index = IndexOf(Props, N.Name);
        if (Index < 0) {
            ADD_FAILURE() << U8(N.Name) << " is not published";
            continue;
        }
        if (IndexOf(GetPropList(L.Layer), N.Name) < 0) {
            EXPECT_GT(Index, Last) << U8(N.Name) << " comes after " << U8(LastName);
            Last = Index;
            LastName = N.Name;
        }
        const TPropInfo* P = Props[Index];
        if (N.Value) {
            EXPECT_EQ(PublishedText(Instance, N.Name), N.Value) << U8(N.Name);
        }
        const TTypeKind Kind = P->PropType->Kind;
        if (P->HasDefault() && P->OwnerClass != L.Layer && !L.Layer->InheritsFrom(P->OwnerClass) &&
            (Kind == tkEnumeration || Kind == tkSet || Kind == tkInteger)) {
            EXPECT_EQ(GetOrdProp(Instance, P), P->Default)
                << U8(N.Name) << "'s default is a new instance's value";
        }
    }
    for (const TUnpublishedName& N : L.Absent)
        EXPECT_FALSE(IsPublishedProp(L.Class, N.Name)) << U8(N.Name) << ": " << N.Reason;
}

// The class is registered and a new instance publishes every name of the list. A part of a
// component (a gutter, a font) is made alone, or given as Part when it needs an owner.
inline void ExpectPublishedList(const TPublishedList& L, TComponent* Owner, TObject* Part = nullptr) {
    const String ClassName = L.Class->ClassName();
    SCOPED_TRACE(U8(ClassName));
    const bool IsComponent = L.Class->InheritsFrom(TComponent::StaticClass());
    if (IsComponent) {
        EXPECT_EQ(GetClass(ClassName), L.Class) << "registered by name";
    }
    // A persistent class that is no component is made alone and freed at the end.
    std::unique_ptr<TObject> Loose(IsComponent || Part ? nullptr : L.Class->Create());
    TObject* Instance = Part ? Part : IsComponent ? L.Class->Create(Owner) : Loose.get();
    auto* Persistent = dynamic_cast<TPersistent*>(Instance);
    ASSERT_NE(Persistent, nullptr) << "a new instance";
    ExpectPublishedNames(L, Persistent);
}

// The stored properties as a form definition keeps them.
inline std::string WrittenProperties(TPersistent* Instance) {
    TBytesStream Out;
    {
        TWriter Writer(&Out);
        Writer.WriteProperties(Instance);
    }
    return std::string(Out.Bytes().begin(), Out.Bytes().begin() + Out.Size());
}

inline void ReadProperties(const std::string& Stored, TPersistent* Instance) {
    TBytesStream In(TBytes(Stored.begin(), Stored.end()));
    TReader Reader(&In);
    Reader.ReadProperties(Instance);
}

struct TStoredValue {
    const char16_t* Path;
    const char16_t* Value;
};

// A new instance given the values (none of them a default), written as a form definition and
// read into another new instance, holds the same values.
inline void ExpectStoredAndReadBack(TClass Class, TComponent* Owner,
                                    const std::vector<TStoredValue>& Values) {
    SCOPED_TRACE(U8(Class->ClassName()));
    TComponent* Written = Class->Create(Owner);
    TComponent* Fresh = Class->Create(Owner);
    for (const TStoredValue& V : Values) {
        EXPECT_NE(PublishedText(Fresh, V.Path), V.Value) << U8(V.Path) << " is a default already";
        SetPublishedText(Written, V.Path, V.Value);
    }
    const std::string Stored = WrittenProperties(Written);
    TComponent* Read = Class->Create(Owner);
    ReadProperties(Stored, Read);
    for (const TStoredValue& V : Values)
        EXPECT_EQ(PublishedText(Read, V.Path), V.Value) << U8(V.Path);
}

// ---- Declared defaults and whole round trips ---------------------------------------------------
//
// A form definition leaves out a value equal to the declared default (ordinals and sets) or to
// the writer's empty value (0 for floats, "" for texts, no lines, no items, no component, no
// handler). A new instance that starts elsewhere loses that value in a round trip.

// A value as a round trip compares it: a component by name, a handler by the method it calls,
// a collection by its number of items, anything else as PublishedText.
inline String RoundTripText(TObject* Instance, const String& Path) {
    String Name;
    TObject* Owner = PublishedOwner(Instance, Path, Name);
    const TPropInfo* P = Owner ? GetPropInfo(Owner, Name) : nullptr;
    if (P && P->PropType->Kind == tkMethod) {
        const TMethod M = GetMethodProp(Owner, P);
        if (M.Assigned() && M.Code()) return M.Code()->Name;
    }
    if (P && P->PropType->Kind == tkClass) {
        TObject* O = GetObjectProp(Owner, P);
        if (auto* C = dynamic_cast<TComponent*>(O)) return C->Name().empty() ? C->ClassName() : C->Name();
        if (auto* Items = dynamic_cast<TCollection*>(O)) return IntToStr(Items->Count()) + u" items";
    }
    return PublishedText(Instance, Path);
}

// Whether Instance's property at Path reads back as Value. A float property compares by value to
// the last few of its fifteen digits: one that a setter puts back together from parts (a date and
// a time of day) can come back an ulp away from the text it was given.
inline bool ReadsBackAs(TObject* Instance, const String& Path, const String& Value) {
    const String Text = RoundTripText(Instance, Path);
    if (Text == Value) return true;
    String Name;
    TObject* Owner = PublishedOwner(Instance, Path, Name);
    const TPropInfo* P = Owner ? GetPropInfo(Owner, Name) : nullptr;
    double A = 0, B = 0;
    if (!P || P->PropType->Kind != tkFloat || !TryStrToFloat(Text, A) || !TryStrToFloat(Value, B))
        return false;
    return std::abs(A - B) <= 1e-12 * std::max(1.0, std::abs(B));
}

// A property name that the walkers pass over, and why.
using TPassedOver = std::vector<TUnpublishedName>;

inline const char* PassedOverReason(const TPassedOver& List, const String& Path) {
    for (const TUnpublishedName& N : List)
        if (SameText(N.Name, Path)) return N.Reason;
    return nullptr;
}

// Each published property of an object and of its parts (persistent objects that are not
// components), under its dotted path; a part is walked once.
inline void
ForEachPublished(TObject* Instance, const String& Prefix,
                 const std::function<void(TObject* Owner, const TPropInfo* P, const String& Path)>& Visit,
                 std::vector<TObject*>& Seen) {
    if (!Instance || std::find(Seen.begin(), Seen.end(), Instance) != Seen.end() || Seen.size() > 64) return;
    Seen.push_back(Instance);
    for (const TPropInfo* P : GetPropList(Instance)) {
        const String Path = Prefix + P->Name;
        Visit(Instance, P, Path);
        if (P->PropType->Kind != tkClass || !P->Reader) continue;
        TObject* Part = GetObjectProp(Instance, P);
        if (dynamic_cast<TPersistent*>(Part) && !dynamic_cast<TComponent*>(Part) &&
            !dynamic_cast<TStrings*>(Part) && !dynamic_cast<TCollection*>(Part))
            ForEachPublished(Part, Path + u".", Visit, Seen);
    }
}

inline bool IsTextKind(TTypeKind Kind) {
    return Kind == tkString || Kind == tkLString || Kind == tkWString || Kind == tkUString;
}

// The value the writer leaves out, as RoundTripText gives it; null when it leaves nothing out.
inline std::optional<String> LeftOutText(const TPropInfo* P) {
    const TTypeInfo* T = P->PropType;
    switch (T->Kind) {
    case tkEnumeration:
        if (!P->HasDefault()) return std::nullopt;
        return T == TypeInfo<bool>() ? String(P->Default ? u"True" : u"False") : GetEnumName(T, P->Default);
    case tkSet: {
        if (!P->HasDefault()) return std::nullopt;
        TSetBits Bits;
        for (int I = 0; I < 64; ++I)
            Bits[I] = (P->Default >> I) & 1;
        return SetToString(T, Bits);
    }
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64:
        if (!P->HasDefault()) return std::nullopt;
        return IntToStr(P->Default);
    case tkFloat:
        if (P->DefaultFloat && std::isnan(*P->DefaultFloat)) return std::nullopt;
        return FloatToStr(P->DefaultFloat.value_or(0));
    case tkMethod:
        return std::nullopt; // a handler set in code is the class's own, not a value of a definition
    case tkClass:
        if (T->ClassType && T->ClassType->InheritsFrom(TComponent::StaticClass())) return String(u"nil");
        return std::nullopt; // lines and items: checked by what the instance holds
    default:
        if (IsTextKind(T->Kind)) return P->DefaultText.value_or(String());
        return std::nullopt;
    }
}

// Sets a property from the text RoundTripText gives (a component found in Root by name);
// false when the property refuses it.
inline bool TrySetText(TObject* Instance, const String& Path, const String& Value, TComponent* Root) {
    String Name;
    TObject* Owner = PublishedOwner(Instance, Path, Name);
    const TPropInfo* P = Owner ? GetPropInfo(Owner, Name) : nullptr;
    if (!P || (!P->Writer && P->PropType->Kind != tkClass)) return false;
    try {
        if (P->PropType->Kind == tkMethod) {
            SetMethodProp(Owner, P, Value.empty() ? TMethod() : BindMethod(Root, Value, P->PropType));
        } else if (P->PropType->Kind == tkClass &&
                   P->PropType->ClassType->InheritsFrom(TComponent::StaticClass())) {
            SetObjectProp(Owner, P, Value == u"nil" || !Root ? nullptr : Root->FindComponent(Value));
        } else if (auto* Items = P->PropType->Kind == tkClass
                                     ? dynamic_cast<TCollection*>(GetObjectProp(Owner, P))
                                     : nullptr) {
            if (Value != u"0 items") return false;
            Items->Clear();
        } else {
            SetPublishedText(Instance, Path, Value);
        }
    } catch (const Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    return ReadsBackAs(Instance, Path, Value);
}

// Whether a new instance given Value at Path keeps it through a form definition.
inline bool KeptThroughDefinition(TClass Class, TComponent* Owner, const String& Path, const String& Value) {
    // Without an owner: a class may name its instances.
    TComponent* Probe = Class->Create(nullptr);
    TComponent* Read = Class->Create(nullptr);
    TScopeExit Free([&] {
        delete Probe;
        delete Read;
    });
    if (!TrySetText(Probe, Path, Value, Owner)) return false;
    try {
        ReadProperties(WrittenProperties(Probe), Read);
    } catch (const Exception& E) {
        ADD_FAILURE() << U8(Path) << " set to " << U8(Value)
                      << ": its definition does not read back: " << U8(E.Message());
        return true; // reported
    }
    return RoundTripText(Read, Path) == Value;
}

// A new instance of the class holds, for each published property (and each property of its
// parts), the value a form definition leaves out: the declared default (for texts and floats
// without one, "" and 0; no lines, no items, no component). Where it starts elsewhere, that value must come
// back through a definition all the same (the class writes it itself); an empty value the property cannot
// hold at all is one no definition loses. Names of Passed are passed over with reasons.
inline void ExpectDeclaredDefaults(TClass Class, TComponent* Owner, const TPassedOver& Passed = {}) {
    SCOPED_TRACE(U8(Class->ClassName()));
    // Made under the root, as a definition makes it: some classes start by their owner's kind.
    TComponent* Fresh = Class->Create(Owner);
    std::vector<TObject*> Seen;
    ForEachPublished(
        Fresh, String(),
        [&](TObject* Holder, const TPropInfo* P, const String& Path) {
            if (PassedOverReason(Passed, Path) || !P->Reader || !IsStoredProp(Holder, P)) return;
            std::optional<String> Left = LeftOutText(P);
            if (P->PropType->Kind == tkClass) {
                TObject* O = GetObjectProp(Holder, P);
                if (dynamic_cast<TStrings*>(O)) Left = String();
                if (dynamic_cast<TCollection*>(O)) Left = String(u"0 items");
            }
            if (!Left) return;
            const String Start = RoundTripText(Fresh, Path);
            if (Start == *Left) return;
            const TTypeKind Kind = P->PropType->Kind;
            if (!P->Writer && Kind != tkClass)
                return; // read-only: no definition sets it (lines and items are filled in place)
            if (KeptThroughDefinition(Class, Owner, Path, *Left)) return;
            // A value the property refuses (or derives from others) is one no definition holds.
            TComponent* Probe = Class->Create(Owner);
            const bool Holds = TrySetText(Probe, Path, *Left, Owner);
            delete Probe;
            if (!Holds) return;
            ADD_FAILURE() << U8(Path) << " starts at " << U8(Start) << " but a definition leaves out "
                          << U8(Left->empty() ? String(u"(empty)") : *Left);
        },
        Seen);
    delete Fresh;
}

// Candidate values other than the current one, for a property of that type.
inline std::vector<String> OtherValues(const TPropInfo* P, const String& Current, TComponent* Root) {
    const TTypeInfo* T = P->PropType;
    std::vector<String> Values;
    switch (T->Kind) {
    case tkEnumeration:
        for (Int64 V = T->MinValue; V <= T->MaxValue; ++V)
            Values.push_back(T == TypeInfo<bool>() ? String(V ? u"True" : u"False") : GetEnumName(T, V));
        break;
    case tkSet: {
        const TTypeInfo* E = T->CompType;
        TSetBits Bits = StringToSet(T, Current, true);
        for (Int64 V = E->MinValue; V <= E->MaxValue && V < 64; ++V) {
            TSetBits Flipped = Bits;
            Flipped.flip(static_cast<size_t>(V));
            Values.push_back(SetToString(T, Flipped));
        }
        break;
    }
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64: {
        const Int64 N = StrToInt64(Current);
        for (Int64 D : {1, -1, 2, 7, 100})
            Values.push_back(IntToStr(N + D));
        for (Int64 V : {1, 2, 7})
            Values.push_back(IntToStr(V));
        break;
    }
    case tkFloat: {
        const double N = StrToFloat(Current);
        // A time of day keeps only a fraction of a day: one of +0.25 and -0.25 stays inside the
        // day whatever the hour the test runs at.
        for (double D : {1.5, 0.25, -0.25, -1.5, 10.0})
            Values.push_back(FloatToStr(N + D));
        break;
    }
    case tkMethod:
        if (Root)
            for (TClass C = Root->ClassType(); C; C = C->ClassParent())
                for (const auto& M : C->OwnMethods())
                    if (MethodFits(M.get(), T)) Values.push_back(M->Name);
        break;
    case tkClass:
        if (T->ClassType->InheritsFrom(TComponent::StaticClass())) {
            if (Root)
                for (int I = 0; I < Root->ComponentCount(); ++I)
                    if (Root->Components(I)->InheritsFrom(T->ClassType) &&
                        !Root->Components(I)->Name().empty())
                        Values.push_back(Root->Components(I)->Name());
        } else {
            Values.push_back(u"First line|Second line");
        }
        break;
    default:
        if (IsTextKind(T->Kind))
            for (const char16_t* S : {u"Text1", u"1", u"A"})
                Values.push_back(Current + S);
        break;
    }
    std::erase(Values, Current);
    return Values;
}

// A component for each published reference of the class that Root does not hold yet: a
// registered class that fits and can be made, owned and named by Root.
inline void ProvideReferences(TClass Class, TComponent* Root) {
    for (const TPropInfo* P : GetPropList(Class)) {
        const TTypeInfo* T = P->PropType;
        if (T->Kind != tkClass || !T->ClassType->InheritsFrom(TComponent::StaticClass()) || !P->Writer)
            continue;
        bool Held = false;
        for (int I = 0; I < Root->ComponentCount() && !Held; ++I)
            Held = Root->Components(I)->InheritsFrom(T->ClassType) && !Root->Components(I)->Name().empty();
        if (Held) continue;
        for (TClass C : RegisteredClasses()) {
            if (!C->InheritsFrom(T->ClassType)) continue;
            TComponent* Made = nullptr;
            try {
                Made = C->Create(Root);
            } catch (const Exception&) {
                continue;
            }
            Made->SetName(u"Referenced" + IntToStr(Root->ComponentCount()));
            break;
        }
    }
}

// Every stored property of a new instance (and of its parts) given another value, events bound
// to Root's published methods and references to components of Root (ProvideReferences makes
// missing ones), written as a form definition of Root and read into another new instance: the
// values are the same. A property that takes no other value, an event no method of Root fits
// and a reference no component fits fail, unless Passed names them with the reason.
inline void ExpectRoundTrip(TClass Class, TComponent* Root, const TPassedOver& Passed = {}) {
    SCOPED_TRACE(U8(Class->ClassName()));
    ProvideReferences(Class, Root);
    TComponent* Written = Class->Create(Root);
    TComponent* Fresh = Class->Create(Root);
    std::vector<String> Changed;
    std::vector<TObject*> Seen;
    ForEachPublished(
        Written, String(),
        [&](TObject* Holder, const TPropInfo* P, const String& Path) {
            if (PassedOverReason(Passed, Path) || !P->Reader || !IsStoredProp(Holder, P)) return;
            if (P->PropType->Kind == tkClass &&
                !P->PropType->ClassType->InheritsFrom(TComponent::StaticClass())) {
                TObject* Part = GetObjectProp(Holder, P);
                if (auto* Items = dynamic_cast<TCollection*>(Part)) {
                    Items->Add(); // an item of default values is kept as an item
                    Changed.push_back(Path);
                }
                if (!dynamic_cast<TStrings*>(Part)) return; // a part: its own properties are walked
            }
            if (!P->Writer) return;
            const String Current = RoundTripText(Written, Path);
            for (const String& V : OtherValues(P, Current, Root))
                if (TrySetText(Written, Path, V, Root) && IsStoredProp(Holder, P)) {
                    Changed.push_back(Path);
                    return;
                }
            TrySetText(Written, Path, Current, Root);
            ADD_FAILURE() << U8(Path) << " takes no other value that a definition keeps";
        },
        Seen);
    TBytesStream Out;
    {
        TWriter Writer(&Out);
        Writer.SetRoot(Root);
        Writer.WriteProperties(Written);
    }
    Out.SetPosition(0);
    TComponent* Read = Class->Create(Root);
    {
        TReader Reader(&Out);
        Reader.SetRoot(Root);
        Reader.ReadProperties(Read);
    }
    for (const String& Path : Changed) {
        const String Value = RoundTripText(Written, Path);
        if (ReadsBackAs(Fresh, Path, Value)) continue; // a later value put this one back
        EXPECT_TRUE(ReadsBackAs(Read, Path, Value))
            << U8(Path) << " after a round trip: " << U8(RoundTripText(Read, Path)) << " for " << U8(Value);
    }
}

// The registered classes that make components with an owner (for walking a whole test program).
inline std::vector<TClass> RegisteredComponentClasses() {
    std::vector<TClass> Classes;
    TComponent Owner(nullptr);
    for (TClass C : RegisteredClasses()) {
        if (!C->InheritsFrom(TComponent::StaticClass())) continue;
        try {
            delete C->Create(&Owner);
        } catch (const Exception&) {
            continue; // abstract, or made another way
        }
        Classes.push_back(C);
    }
    return Classes;
}

// ExpectDeclaredDefaults for each class (RegisteredComponentClasses() for a whole test program);
// Passed names "TClass.Path", or a whole class "TClass", with the reasons.
inline void ExpectDeclaredDefaultsOf(const std::vector<TClass>& Classes, const TPassedOver& Passed = {}) {
    TComponent Owner(nullptr);
    for (TClass C : Classes) {
        if (PassedOverReason(Passed, C->ClassName())) continue;
        const String Prefix = C->ClassName() + u".";
        TPassedOver Own;
        for (const TUnpublishedName& N : Passed)
            if (String(N.Name).starts_with(Prefix)) Own.push_back({N.Name + Prefix.size(), N.Reason});
        ExpectDeclaredDefaults(C, &Owner, Own);
    }
}
