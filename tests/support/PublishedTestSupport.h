#pragma once
// What a class publishes, walked through the type information: the class by name, then each
// name of its list in order, with the value a new instance holds. And a component's stored
// properties written as a form definition keeps them and read back into a new instance.

#include "platform/base/Component.h"
#include "platform/base/Filer.h"
#include "platform/base/Lists.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "platform/base/TypeInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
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

// The object property a dotted path ("CalColors.TextColor") leads to, and the last name.
inline TObject* PublishedOwner(TObject* Instance, const String& Path, String& Name) {
    Name = Path;
    for (size_t Dot = Name.find(u'.'); Dot != String::npos && Instance; Dot = Name.find(u'.')) {
        Instance = GetObjectProp(Instance, Name.substr(0, Dot));
        Name = Name.substr(Dot + 1);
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
    TObject* Owner = PublishedOwner(Instance, Path, Name);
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

// The class is registered and publishes every name of the list with its value in a new
// instance; the names that are not the layer's follow one another in the list's order.
inline void ExpectPublishedList(const TPublishedList& L, TComponent* Owner) {
    const String ClassName = L.Class->ClassName();
    SCOPED_TRACE(U8(ClassName));
    EXPECT_EQ(GetClass(ClassName), L.Class) << "registered by name";
    const std::vector<const TPropInfo*>& Props = GetPropList(L.Class);
    auto IndexOf = [](const std::vector<const TPropInfo*>& List, const String& Name) {
        for (size_t I = 0; I < List.size(); ++I)
            if (SameText(List[I]->Name, Name)) return static_cast<int>(I);
        return -1;
    };
    // A persistent class that is no component is made alone and freed at the end.
    const bool IsComponent = L.Class->InheritsFrom(TComponent::StaticClass());
    TObject* Instance = IsComponent ? L.Class->Create(Owner) : L.Class->Create();
    std::unique_ptr<TObject> Loose(IsComponent ? nullptr : Instance);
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
