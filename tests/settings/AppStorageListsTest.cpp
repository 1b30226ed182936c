// Lists, collections and objects with their published properties in the settings store.

#include "StoreSupport.h"

#include "platform/base/Collection.h"
#include "platform/base/DateTime.h"

#include <functional>

namespace {

// Enumeration with three values and a set over it; the store writes a set as a subfolder holding
// one boolean key per member, listed in declaration order.
DECLARE_ENUM(TListColor, Byte, lcRed, lcGreen, lcBlue)
using TListColors = TSet<TListColor>;

// Persistent with three published properties. Name has no default, while Size and Bold declare
// defaults that the store can leave out when it is asked not to write default values.
class TFontInfo : public TPersistent {
    DECLARE_CLASS(TFontInfo, TPersistent)
public:
    String Name = u"Sans";
    int Size = 8;
    bool Bold = false;

private:
    // The order of registration here is the order of the keys in the stored section: Name, Size,
    // Bold.
    static void Published(TPublisher<TFontInfo>& P) {
        P.Property(u"Name", &TFontInfo::Name);
        P.Property(u"Size", &TFontInfo::Size).Default(8);
        P.Property(u"Bold", &TFontInfo::Bold).Default(false);
    }
};

// Collection item whose Font is an object property without a setter, so it is written as a "Font"
// subfolder below the item's own folder and read back into the existing member.
class TColumn : public TCollectionItem {
    DECLARE_CLASS(TColumn, TCollectionItem)
public:
    // The owning collection creates these items itself, through the item class it was given, both
    // on Add and when a collection is read.
    explicit TColumn(TCollection* C) : TCollectionItem(C) {}
    String Title;
    int Width = 64;
    // Returns the embedded member, so the store fills this object in place and never replaces it.
    TFontInfo* Font() { return &FFont; }

private:
    TFontInfo FFont;
    static void Published(TPublisher<TColumn>& P) {
        P.Property(u"Title", &TColumn::Title);
        // Width keeps its default key and value here; it is still written unless storing default
        // values is switched off.
        P.Property(u"Width", &TColumn::Width).Default(64);
        P.Property(u"Font", &TColumn::Font);
    }
};

// Persistent that publishes one property of each kind the tests cover: text, boolean, floating
// point, date, 64-bit integer, enumeration, set, event, string list, collection, nested object and
// a read-only value.
class TLayout : public TPersistent {
    DECLARE_CLASS(TLayout, TPersistent)
public:
    String Caption;
    bool Visible = true;
    double Ratio = 0;
    // Published with date type info, so it is stored as date text rather than as a plain number.
    TDateTime Saved = 0;
    Int64 Big = 0;
    TListColor Color = lcRed;
    TListColors Colors;
    // Never set by the tests, so it shows whether an empty string gets a key: "Empty=" with
    // default values stored, and no key without them.
    String Empty;
    // Published, yet no key for it appears in any expected section.
    TNotifyEvent OnChange;
    TStringList* Lines() { return &FLines; }
    // Copies the contents with Assign. Reading the property through this setter therefore replaces
    // whatever the list held before, for example a "stale" line.
    void SetLines(TStringList* Value) { FLines.Assign(Value); }
    TCollection* Columns() { return &FColumns; }
    TFontInfo* Font() { return &FFont; }
    // Published without a setter. It is written as "ItemCount=3" but can never be read back.
    int ItemCount() const { return 3; } // read-only

private:
    TStringList FLines;
    // Bound to TColumn, so each item the collection makes is a TColumn with its own Font.
    TCollection FColumns{TCollectionItemClass::Of<TColumn>()};
    TFontInfo FFont;
    // Scalar properties land as keys in this order in the "Layout" section. The set, Lines,
    // Columns and Font go to subfolders named after the property instead.
    static void Published(TPublisher<TLayout>& P) {
        P.Property(u"Caption", &TLayout::Caption);
        P.Property(u"Visible", &TLayout::Visible).Default(true);
        P.Property(u"Ratio", &TLayout::Ratio);
        P.Property(u"Saved", &TLayout::Saved).As(DateTimeTypeInfo());
        P.Property(u"Big", &TLayout::Big);
        P.Property(u"Color", &TLayout::Color).Default(lcRed);
        P.Property(u"Colors", &TLayout::Colors).Default(TListColors{});
        P.Property(u"Empty", &TLayout::Empty);
        P.Property(u"OnChange", &TLayout::OnChange);
        P.Property(u"Lines", &TLayout::Lines, &TLayout::SetLines);
        P.Property(u"Columns", &TLayout::Columns);
        P.Property(u"Font", &TLayout::Font);
        P.Property(u"ItemCount", &TLayout::ItemCount);
    }
};

// Made by class name when an object list is read without an item creator.
class TListEntry : public TPersistent {
    DECLARE_CLASS(TListEntry, TPersistent)
public:
    int Value = 0;

private:
    // Value defaults to 0, which is also what an entry created for an empty slot of a list ends up
    // holding.
    static void Published(TPublisher<TListEntry>& P) { P.Property(u"Value", &TListEntry::Value).Default(0); }
};

// Stores itself, and its published properties too.
class TSelfStoring : public TPersistent, public IAppStorageHandler, public IAppStoragePublishedProps {
    DECLARE_CLASS(TSelfStoring, TPersistent)
public:
    int Value = 0;
    String Own;
    // Called by the store for this object, with BasePath set to the object's folder. The published
    // Value is still stored as well, after "Own", as the expected section shows.
    void ReadFromStorage(TKitCustomAppStorage* Storage, const String& BasePath) override {
        Own = Storage->ReadString(BasePath + u"\\Own");
    }
    void WriteToStorage(TKitCustomAppStorage* Storage, const String& BasePath) override {
        Storage->WriteString(BasePath + u"\\Own", Own);
    }

private:
    static void Published(TPublisher<TSelfStoring>& P) {
        P.Property(u"Value", &TSelfStoring::Value).Default(0);
    }
};

// Property engine that claims every TFontInfo property and stores it as one "Name,Size" value at
// the property's path instead of a subfolder. Bold is neither written nor read by it.
class TFontEngine : public TKitAppStoragePropertyBaseEngine {
public:
    // A non-null cast result converts to true, so any object that is a TFontInfo, or derives from
    // it, is handled by this engine.
    bool Supports(TObject*, TObject* AProperty) override { return dynamic_cast<TFontInfo*>(AProperty); }
    void WriteProperty(TKitCustomAppStorage* S, const String& Path, TObject*, TObject* P, bool) override {
        auto* F = static_cast<TFontInfo*>(P);
        S->WriteString(Path, F->Name + u"," + IntToStr(F->Size));
    }
    void ReadProperty(TKitCustomAppStorage* S, const String& Path, TObject*, TObject* P, bool,
                      bool) override {
        const String Contents = S->ReadString(Path);
        auto* F = static_cast<TFontInfo*>(P);
        // Name is the text before the first comma and Size is the number after it. "Mono,12" gives
        // Name "Mono" and Size 12.
        F->Name = Contents.substr(0, Contents.find(u','));
        F->Size = StrToInt(Contents.substr(Contents.find(u',') + 1));
    }
};

// Each test gets a fresh temporary folder holding "lists.ini", with a store opened on it.
class AppStorageLists : public ::testing::Test {
protected:
    TTempFolder Temp;
    String File = Temp / "lists.ini";
    TStorePtr Store = NewStore(File);

    // Flushing first puts every pending write into the file, so the second store reads what was
    // written, not a cache. The original Store stays open, and tests keep writing through it after
    // a reopen.
    TStorePtr Reopen() {
        Store->Flush();
        return NewStore(File);
    }
    // Returns the non-empty lines of the named section in the file as last flushed, in file order.
    // A section that is missing gives an empty vector, which tests use to check that a folder was
    // not written at all.
    std::vector<std::string> Section(const std::string& Name) {
        std::vector<std::string> Lines;
        bool In = false;
        for (const std::string& L : FileLines(File)) {
            // Each header line switches collection on or off, so only lines below a matching
            // header are gathered.
            if (!L.empty() && L[0] == '[')
                In = L == "[" + Name + "]";
            else if (In && !L.empty())
                Lines.push_back(L);
        }
        return Lines;
    }
};

// Converts list entries to UTF-8 so they can be compared with EXPECT_EQ and printed on failure.
std::vector<std::string> Lines(const TStrings& L) {
    std::vector<std::string> R;
    for (int I = 0; I < L.Count(); ++I)
        R.push_back(U8(L.Strings(I)));
    return R;
}

void Fill(TStrings& L, int N) {
    L.Clear();
    for (int I = 0; I < N; ++I)
        L.Add(u"line " + IntToStr(I));
}

} // namespace

TEST_F(AppStorageLists, ShorterStringListsLeaveNoOldItems) {
    // Runs once for each item name format, clearing the whole store between the two rounds.
    for (bool OldNames : {true, false}) {
        Store->DeleteSubTree(u"");
        Store->StorageOptions()->SetUseOldItemNameFormat(OldNames);
        auto Name = [&](int I) {
            // Old format gives "Item3", the new one "Item[3]".
            return OldNames ? "Item" + std::to_string(I) : "Item[" + std::to_string(I) + "]";
        };
        TStringList L;
        Fill(L, 8);
        Store->WriteStringList(u"List", &L);
        Fill(L, 5);
        Store->WriteStringList(u"List", &L);
        Store->Flush();
        // Each insertion goes before the last element, so "Count=5" stays at the end. After the
        // loop the vector holds Item0 through Item4, then Count=5.
        std::vector<std::string> Expected = {"Count=5"};
        for (int I = 0; I < 5; ++I)
            Expected.insert(Expected.end() - 1, Name(I) + "=line " + std::to_string(I));
        EXPECT_EQ(Section("List"), Expected) << OldNames;

        TStringList Read;
        // The pre-existing "old" entry must not survive a read called with true: afterwards the
        // list equals the five lines written.
        Read.Add(u"old");
        TStorePtr Again = Reopen();
        // The reading store needs the same name format as the writer, or it would look for keys
        // under the other name.
        Again->StorageOptions()->SetUseOldItemNameFormat(OldNames);
        EXPECT_EQ(Again->ReadStringList(u"List", &Read, true), 5);
        EXPECT_EQ(Lines(Read), Lines(L));
        L.Clear();
        // Writing an empty list over five items leaves only "Count=0" in the section.
        Store->WriteStringList(u"List", &L);
        Store->Flush();
        EXPECT_EQ(Section("List"), std::vector<std::string>{"Count=0"});
    }
}

TEST_F(AppStorageLists, ASingleValueIsReadAsLines) {
    Store->SetDefaultSection(u"General");
    // A plain value rather than a folder. Its line breaks split it into list entries when it is
    // read as a list.
    Store->WriteString(u"Notes", u"one\r\ntwo\r\nthree");
    TStringList L;
    EXPECT_EQ(Store->ReadStringList(u"Notes", &L), 3);
    EXPECT_EQ(Lines(L), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(AppStorageLists, TheSingleStringFormReplacesTheFolderForm) {
    Store->SetDefaultSection(u"General");
    // With ReplaceCRLF on, line breaks are stored escaped, so the whole list fits on one ini line.
    // Each line, including the last, ends with an escaped break.
    Store->IniStorageOptions()->SetReplaceCRLF(true);
    TStringList L;
    Fill(L, 3);
    Store->WriteStringList(u"List", &L);
    Store->StorageOptions()->SetStoreStringListAsSingleString(true);
    Store->WriteStringList(u"List", &L);
    Store->Flush();
    // Writing the single-string form removed the earlier folder form entirely.
    EXPECT_TRUE(Section("List").empty());
    EXPECT_EQ(Section("General"), std::vector<std::string>{"List=line 0\\nline 1\\nline 2\\n"});
    TStorePtr Again = Reopen();
    Again->SetDefaultSection(u"General");
    // The reopened store needs the same option to turn the escapes back into line breaks.
    Again->IniStorageOptions()->SetReplaceCRLF(true);
    TStringList Read;
    EXPECT_EQ(Again->ReadStringList(u"List", &Read), 3);
    EXPECT_EQ(Lines(Read), Lines(L));

    // And back: the folder form takes the single value away.
    Store->StorageOptions()->SetStoreStringListAsSingleString(false);
    Store->WriteStringList(u"List", &L);
    Store->Flush();
    EXPECT_FALSE(HasLine(File, "[General]")); // emptied: not written at all
    // Three items plus Count.
    EXPECT_EQ(Section("List").size(), 4u);
}

TEST_F(AppStorageLists, WideStringListsAlwaysNumberTheirItems) {
    // Even with the new name format on, wide lists are written with "ItemN" keys.
    Store->StorageOptions()->SetUseOldItemNameFormat(false);
    TStringList L;
    L.Add(u"\u00E4");
    L.Add(u"b");
    Store->WriteWideStringList(u"Wide", &L);
    Store->Flush();
    EXPECT_EQ(Section("Wide"), (std::vector<std::string>{"Item0=\u00E4", "Item1=b", "Count=2"}));
    TStringList Read;
    EXPECT_EQ(Reopen()->ReadWideStringList(u"Wide", &Read), 2);
    EXPECT_EQ(Lines(Read), Lines(L));
    Read.Add(u"kept");
    // Nothing is stored under "Missing", so the list keeps its two read lines plus "kept", and the
    // call returns that count of 3.
    EXPECT_EQ(Store->ReadWideStringList(u"Missing", &Read), 3); // nothing stored: unchanged
}

TEST_F(AppStorageLists, ObjectListsWithAGap) {
    TObjectList List;
    for (int I = 0; I < 4; ++I) {
        // Index 2 is left empty, giving entries with Values 10, 11 and 13 around a null.
        auto* E = I == 2 ? nullptr : new TListEntry;
        if (E) E->Value = 10 + I;
        List.Add(E);
    }
    Store->WriteObjectList(u"Objects", &List);
    Store->Flush();
    // Each object goes to its own "ItemN" subfolder. The null is marked by an empty "Item2=" value
    // in the list section, next to Count.
    EXPECT_EQ(Section("Objects"), (std::vector<std::string>{"Item2=", "Count=4"}));
    EXPECT_EQ(Section("Objects\\Item1"), std::vector<std::string>{"Value=11"});
    EXPECT_TRUE(Section("Objects\\Item2").empty());

    TObjectList Read;
    std::vector<int> Created;
    TStorePtr Again = Reopen();
    // The creator is called once for every index below the count, gap included, with that item's
    // path. The gap thus becomes a fresh TListEntry whose Value stays 0.
    EXPECT_EQ(
        Again->ReadObjectList(u"Objects", &Read,
                              [&](TKitCustomAppStorage*, const String& Path, int Index) -> TPersistent* {
                                  EXPECT_EQ(U8(Path), "Objects\\Item" + std::to_string(Index));
                                  Created.push_back(Index);
                                  return new TListEntry;
                              }),
        4);
    EXPECT_EQ(Created, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(Read.Count(), 4);
    EXPECT_EQ(static_cast<TListEntry*>(Read[3])->Value, 13);
    EXPECT_EQ(static_cast<TListEntry*>(Read[2])->Value, 0);

    // Not stored: the list stays as it is.
    EXPECT_EQ(Again->ReadObjectList(u"None", &Read), 4);
}

TEST_F(AppStorageLists, ObjectsMadeByTheirStoredClassName) {
    // Registration makes the class findable by the name stored in "Classname".
    RegisterClass(TListEntry::StaticClass());
    Store->WriteInteger(u"ByName\\Count", 2);
    Store->WriteString(u"ByName\\Item0\\Classname", u"TListEntry");
    Store->WriteInteger(u"ByName\\Item0\\Value", 5);
    // Lower-case spelling of the same class: the lookup accepts it, as the dynamic_cast check on
    // the second entry shows.
    Store->WriteString(u"ByName\\Item1\\Classname", u"tlistentry");
    TObjectList List;
    EXPECT_EQ(Store->ReadObjectList(u"ByName", &List), 2);
    EXPECT_EQ(static_cast<TListEntry*>(List[0])->Value, 5);
    EXPECT_NE(dynamic_cast<TListEntry*>(List[1]), nullptr);

    // An empty class name, and then an unknown one, each make the read throw.
    Store->WriteString(u"ByName\\Item1\\Classname", u"");
    EXPECT_THROW(Store->ReadObjectList(u"ByName", &List), EKitAppStorageError);
    Store->WriteString(u"ByName\\Item1\\Classname", u"TNoSuchClass");
    EXPECT_THROW(Store->ReadObjectList(u"ByName", &List), EKitAppStorageError);
}

TEST_F(AppStorageLists, StringListsWithObjects) {
    TStringList L(true);
    auto* A = new TListEntry;
    A->Value = 7;
    L.AddObject(u"first", A);
    // The null object is still written as an item, and the read reports both names.
    L.AddObject(u"second", nullptr);
    Store->WriteStringObjectList(u"Pairs", &L);
    Store->Flush();
    // Each pair gets an "ItemN" folder with the string under "Itemname" and the object in an
    // "Object" subfolder below it.
    EXPECT_EQ(Section("Pairs\\Item0"), std::vector<std::string>{"Itemname=first"});
    EXPECT_EQ(Section("Pairs\\Item0\\Object"), std::vector<std::string>{"Value=7"});
    TStringList Read(true);
    EXPECT_EQ(Reopen()->ReadStringObjectList(
                  u"Pairs", &Read, [](TKitCustomAppStorage*, const String&, int) { return new TListEntry; }),
              2);
    EXPECT_EQ(Lines(Read), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(static_cast<TListEntry*>(Read.Objects(0))->Value, 7);
}

TEST_F(AppStorageLists, ObjectsWithTheirPublishedProperties) {
    TLayout Out;
    Out.Caption = u"Main";
    Out.Visible = false;
    Out.Ratio = 0.75;
    Out.Saved = EncodeDate(2024, 3, 5) + EncodeTime(6, 7, 8, 0);
    Out.Big = 9000000000;
    Out.Color = lcBlue;
    Out.Colors = {lcGreen, lcBlue};
    Out.Lines()->Add(u"x");
    Out.Lines()->Add(u"y");
    Out.Font()->Name = u"Mono";
    for (int I = 0; I < 2; ++I) {
        auto* C = static_cast<TColumn*>(Out.Columns()->Add());
        C->Title = u"Col" + IntToStr(I);
        C->Font()->Size = 10 + I;
    }
    Store->WritePersistent(u"Layout", &Out);
    Store->Flush();
    // Keys come in published order. The event, the set and the object properties have no key in
    // this section.
    EXPECT_EQ(Section("Layout"),
              (std::vector<std::string>{"Caption=Main", "Visible=FALSE", "Ratio=00000000000000C0FE3F",
                                        "Saved=5.3.2024 6:07:08", "Big=9000000000", "Color=lcBlue",
                                        "Empty=", "ItemCount=3"}));
    EXPECT_EQ(Section("Layout\\Colors"),
              (std::vector<std::string>{"lcRed=FALSE", "lcGreen=TRUE", "lcBlue=TRUE"}));
    EXPECT_EQ(Section("Layout\\Lines"), (std::vector<std::string>{"Item0=x", "Item1=y", "Count=2"}));
    // Width is written at its default because default values are stored unless switched off.
    EXPECT_EQ(Section("Layout\\Columns\\Item1"), (std::vector<std::string>{"Title=Col1", "Width=64"}));
    // Only Size was changed, so Name and Bold keep their defaults, and they are written anyway.
    EXPECT_EQ(Section("Layout\\Columns\\Item1\\Font"),
              (std::vector<std::string>{"Name=Sans", "Size=11", "Bold=FALSE"}));

    TLayout In;
    // The stale line must be gone after the read, since Lines is read through SetLines.
    In.Lines()->Add(u"stale");
    Reopen()->ReadPersistent(u"Layout", &In);
    EXPECT_EQ(U8(In.Caption), "Main");
    EXPECT_FALSE(In.Visible);
    EXPECT_EQ(In.Ratio, 0.75);
    EXPECT_EQ(In.Saved, Out.Saved);
    EXPECT_EQ(In.Big, 9000000000);
    EXPECT_EQ(In.Color, lcBlue);
    EXPECT_EQ(In.Colors, Out.Colors);
    EXPECT_EQ(Lines(*In.Lines()), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(U8(In.Font()->Name), "Mono");
    ASSERT_EQ(In.Columns()->Count(), 2);
    EXPECT_EQ(U8(static_cast<TColumn*>(In.Columns()->Items(1))->Title), "Col1");
    EXPECT_EQ(static_cast<TColumn*>(In.Columns()->Items(1))->Font()->Size, 11);

    // Without recursion only the string list among the objects is stored.
    Store->DeleteSubTree(u"Layout");
    // The third argument turns recursion into object properties off.
    Store->WritePersistent(u"Layout", &Out, false);
    Store->Flush();
    EXPECT_FALSE(Section("Layout\\Lines").empty());
    EXPECT_TRUE(Section("Layout\\Font").empty());
    EXPECT_TRUE(Section("Layout\\Columns").empty());

    // A stored enumeration number beyond its type is refused, not stored into the property.
    Store->WriteString(u"Layout\\Color", u"7");
    // Reads a single property by name. The conversion error leaves the property at its earlier
    // value.
    EXPECT_THROW(Store->ReadProperty(u"Layout\\Color", &In, u"Color", true, true), EConvertError);
    EXPECT_EQ(In.Color, lcBlue);

    // A stored 64-bit number that is not one.
    Store->WriteString(u"Layout\\Big", u"many");
    EXPECT_THROW(Store->ReadProperty(u"Layout\\Big", &In, u"Big", true, true), EConvertError);
}

// Shrinking a collection from three items to one must remove the dropped items' folders, including
// their nested Font folders.
TEST_F(AppStorageLists, ShorterCollectionsLeaveNothingOfTheirOldItems) {
    TLayout L;
    for (int I = 0; I < 3; ++I)
        L.Columns()->Add();
    Store->WriteCollection(u"Cols", L.Columns());
    Store->Flush();
    // Confirms the nested folder existed before the shrink, so its absence afterwards means
    // something.
    EXPECT_FALSE(Section("Cols\\Item2\\Font").empty());
    L.Columns()->Delete(2);
    L.Columns()->Delete(1);
    Store->WriteCollection(u"Cols", L.Columns());
    Store->Flush();
    EXPECT_EQ(Section("Cols"), std::vector<std::string>{"Count=1"});
    for (const char* S : {"Cols\\Item1", "Cols\\Item1\\Font", "Cols\\Item2", "Cols\\Item2\\Font"})
        EXPECT_FALSE(HasLine(File, "[" + std::string(S) + "]")) << S;
    TLayout Read;
    EXPECT_EQ(Store->ReadCollection(u"Cols", Read.Columns()), 1);
    EXPECT_EQ(Read.Columns()->Count(), 1);
}

TEST_F(AppStorageLists, DefaultsAreLeftOutWhenAsked) {
    TLayout L; // Visible at its default, Empty empty, Color at its default
    L.Caption = u"set";
    Store->StorageOptions()->SetStoreDefaultValues(false);
    Store->WritePersistent(u"Layout", &L);
    Store->Flush();
    // Ratio 0, Saved 0 and Big 0 are left out as well, and so is every property without a writer
    // (ItemCount, and the objects Font and Columns); Lines has one.
    EXPECT_EQ(Section("Layout"), std::vector<std::string>{"Caption=set"});
    // Lines has a writer, so it is stored even when empty, as "Count=0".
    EXPECT_EQ(Section("Layout\\Lines"), std::vector<std::string>{"Count=0"});
    EXPECT_TRUE(Section("Layout\\Font").empty());
}

TEST_F(AppStorageLists, NamesTranslatedAndPropertiesIgnored) {
    // Renames Caption to Title in the stored keys. The same callback runs on the read, where it
    // must map the same way to find the value.
    Store->OnTranslatePropertyName = [](TKitCustomAppStorage*, TPersistent*, String& Name, bool Reading) {
        EXPECT_FALSE(Reading); // the same name both ways
        if (Name == u"Caption") Name = u"Title";
    };
    TFontInfo Font;
    TLayout L;
    L.Caption = u"translated";
    TStringList Ignore;
    // "visible" in lower case still suppresses Visible: with default values stored, its
    // "Visible=TRUE" key would otherwise appear.
    for (const char16_t* N : {u"Lines", u"Columns", u"Font", u"Colors", u"visible"})
        Ignore.Add(N);
    Store->WritePersistent(u"L", &L, true, &Ignore);
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "Title=translated"));
    EXPECT_FALSE(HasLine(File, "Visible=TRUE"));
    EXPECT_TRUE(Section("L\\Font").empty());
    TLayout Read;
    // No ignore list is given here; Caption is found under "Title" through the same callback.
    Store->ReadPersistent(u"L", &Read);
    EXPECT_EQ(U8(Read.Caption), "translated");
}

TEST_F(AppStorageLists, ObjectsThatStoreThemselves) {
    TSelfStoring S;
    S.Value = 3;
    S.Own = u"by itself";
    Store->WritePersistent(u"Self", &S);
    Store->Flush();
    // The handler's own key comes first, then the published Value.
    EXPECT_EQ(Section("Self"), (std::vector<std::string>{"Own=by itself", "Value=3"}));
    TSelfStoring Read;
    Store->ReadPersistent(u"Self", &Read);
    EXPECT_EQ(U8(Read.Own), "by itself");
    EXPECT_EQ(Read.Value, 3);
}

TEST_F(AppStorageLists, RegisteredEnginesStoreTheirClasses) {
    TKitAppStoragePropertyEngineList* Engines = RegisteredAppStoragePropertyEngineList();
    ASSERT_NE(Engines, nullptr);
    // Registered in the process-wide engine list, so it affects every store until it is
    // unregistered.
    Engines->RegisterEngine<TFontEngine>();
    TLayout L;
    L.Font()->Name = u"Mono";
    L.Font()->Size = 12;
    Store->WritePersistent(u"E", &L);
    TLayout Read;
    Store->ReadPersistent(u"E", &Read);
    // Unregistered before the flush. The value is already in the store, so the file still shows
    // the engine's one-line form.
    Engines->UnregisterEngine<TFontEngine>();
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "Font=Mono,12"));
    // No Font folder was written: the engine replaced the nested-object form.
    EXPECT_TRUE(Section("E\\Font").empty());
    EXPECT_EQ(U8(Read.Font()->Name), "Mono");
    EXPECT_EQ(Read.Font()->Size, 12);
    // The list is empty again after unregistering, which keeps other tests free of this engine.
    EXPECT_EQ(Engines->Count(), 0);
}

TEST_F(AppStorageLists, NothingIsWrittenToAReadOnlyStore) {
    TStringList L;
    Fill(L, 2);
    Store->SetReadOnly(true);
    // The write returns without throwing and leaves nothing behind.
    Store->WriteStringList(u"List", &L);
    Store->SetReadOnly(false);
    EXPECT_FALSE(Store->ListStored(u"List"));
    // Nor through a sub-storage that is read-only.
    TStorePtr Other = NewStore(Temp / "other.ini");
    Other->SetReadOnly(true);
    // Paths starting with "Sub" are routed to Other, so "Sub\\List" lands as "List" in the
    // read-only store.
    Store->SubStorages()->Add(u"Sub", Other.get());
    Store->WriteStringList(u"Sub\\List", &L);
    Other->SetReadOnly(false);
    EXPECT_FALSE(Other->ListStored(u"List"));
}

// Every counted-list reader over a count that claims more, less or other than the items the file
// holds: the list is the items held below the count, read at once.
TEST_F(AppStorageLists, AListIsAsLongAsWhatTheFileHolds) {
    RegisterClass(TListEntry::StaticClass());
    // Each reader yields the list's size only when the count it returns matches that size, and -1
    // otherwise, so one expected number checks both.
    struct TListReader {
        const char* Name;
        std::function<int(TKitCustomAppStorage&)> Read;
    };
    const std::vector<TListReader> Readers = {
        {"string list",
         [](TKitCustomAppStorage& S) {
             TStringList L;
             return S.ReadStringList(u"L", &L) == L.Count() ? L.Count() : -1;
         }},
        {"wide string list",
         [](TKitCustomAppStorage& S) {
             TStringList L;
             return S.ReadWideStringList(u"L", &L) == L.Count() ? L.Count() : -1;
         }},
        {"object list",
         [](TKitCustomAppStorage& S) {
             TObjectList L;
             return S.ReadObjectList(u"L", &L) == L.Count() ? L.Count() : -1;
         }},
        {"string list with objects",
         [](TKitCustomAppStorage& S) {
             TStringList L(true);
             return S.ReadStringObjectList(u"L", &L) == L.Count() ? L.Count() : -1;
         }},
        {"collection",
         [](TKitCustomAppStorage& S) {
             TLayout L;
             return S.ReadCollection(u"L", L.Columns()) == L.Columns()->Count() ? L.Columns()->Count() : -1;
         }},
    };
    struct TCase {
        const char* Count;
        std::vector<int> Items; // the indexes stored
        int Expected;
    };
    const std::vector<TCase> Cases = {
        {"2", {0, 1}, 2},
        {"2000000000", {0, 1}, 2},
        {"2147483647", {0, 1}, 2},
        {"2000000000", {0, 1999999999}, 2}, // an index far out costs no more than one near
        {"1", {0, 1}, 1},                   // items beyond the count are not the list's
        {"0", {0, 1}, 0},
        // A count no writer wrote keeps the items held: negative, empty, no number, too large.
        {"-7", {0, 1}, 2},
        {"-2147483648", {0, 1}, 2},
        {"many", {0, 1}, 2},
        {"", {0, 1}, 2},
        {"99999999999", {0, 1}, 2},
        {"12abc", {0, 1}, 2},
        {"3", {0, 2}, 2}, // a gap written by no writer is no item
    };
    for (const TCase& C : Cases)
        for (const TListReader& R : Readers) {
            Store->DeleteSubTree(u"");
            // Written as a raw string so that counts no writer would produce can be stored.
            Store->WriteString(u"L\\Count", Utf8ToString(C.Count));
            // Each index gets a key for every reader kind, so one file serves all five: a value
            // for string lists, Classname for object lists, Itemname and Object\\Classname for
            // string-object lists, and Title for collections.
            for (const int I : C.Items) {
                const String Item = u"L\\Item" + IntToStr(I);
                Store->WriteString(Item, u"text");
                Store->WriteString(Item + u"\\Classname", u"TListEntry");
                Store->WriteString(Item + u"\\Itemname", u"name");
                Store->WriteString(Item + u"\\Object\\Classname", u"TListEntry");
                Store->WriteString(Item + u"\\Title", u"title");
            }
            // Reading through a fresh store makes the answer depend on the file alone.
            TStorePtr Again = Reopen();
            EXPECT_EQ(R.Read(*Again), C.Expected) << R.Name << ", Count=" << C.Count;
        }
}

// Writing over a list whose count is damaged removes what was there, at once.
TEST_F(AppStorageLists, WritingOverADamagedCountLeavesOnlyTheNewList) {
    // Three damaged counts: far too large, negative and not a number.
    for (const char* Count : {"2000000000", "-3", "many"}) {
        Store->DeleteSubTree(u"");
        Store->WriteString(u"L\\Count", Utf8ToString(Count));
        // An item at a far index must be removed as well, not just the ones near zero.
        for (const int I : {0, 1, 2, 1999999999})
            Store->WriteString(u"L\\Item" + IntToStr(I), u"old");
        TStringList L;
        Fill(L, 2);
        Store->WriteStringList(u"L", &L);
        Store->Flush();
        // Count comes first because its key was already in the section before the items were
        // written.
        EXPECT_EQ(Section("L"), (std::vector<std::string>{"Count=2", "Item0=line 0", "Item1=line 1"}))
            << Count;
    }
}

// An object list whose gap is filled later, then shortened: the gap's mark and the object's
// folder both go, and a string list written where objects were keeps its items.
TEST_F(AppStorageLists, AGapFilledLaterLeavesNothingBehind) {
    TObjectList List;
    // First write: Item0 holds an object and Item1 is a gap mark.
    List.Add(new TListEntry);
    List.Add(nullptr);
    Store->WriteObjectList(u"O", &List);
    List.Delete(1);
    auto* E = new TListEntry;
    E->Value = 5;
    List.Add(E);
    // The second write fills the gap with an object whose Value is 5, so Item1 turns from a mark
    // into a folder.
    Store->WriteObjectList(u"O", &List);
    TObjectList Read;
    EXPECT_EQ(Store->ReadObjectList(u"O", &Read,
                                    [](TKitCustomAppStorage*, const String&, int) { return new TListEntry; }),
              2);
    EXPECT_EQ(static_cast<TListEntry*>(Read[1])->Value, 5);
    TStringList Lines;
    Fill(Lines, 2);
    // A string list written where objects were stores its own values. Reading it back must give
    // those, not the leftover object folders.
    Store->WriteStringList(u"O", &Lines);
    TStringList Back;
    EXPECT_EQ(Store->ReadStringList(u"O", &Back), 2);
    EXPECT_EQ(U8(Back.Strings(1)), "line 1");
    Lines.Clear();
    // Emptying the list must leave only "Count=0" and no Item1 folder.
    Store->WriteStringList(u"O", &Lines);
    Store->Flush();
    EXPECT_EQ(Section("O"), std::vector<std::string>{"Count=0"});
    EXPECT_TRUE(Section("O\\Item1").empty());
}

// A caller's own item events keep the items where they like ("Entry<i>" here): the list protocol
// visits every index below the count, in order, and reports a shrink once, whatever the store holds.
TEST_F(AppStorageLists, ACallersOwnItemEventsSeeEveryIndexInOrder) {
    TStringList L;
    // Items are kept under "EntryN" keys instead of the store's own item names.
    auto Entry = [](const String& Path, int Index) { return Path + u"\\Entry" + IntToStr(Index); };
    const TKitAppStorageListItemEvent Write = [&](TKitCustomAppStorage* S, const String& Path, TObject*,
                                                  int Index, const String&) {
        S->WriteString(Entry(Path, Index), L.Strings(Index));
    };
    std::vector<std::pair<int, int>> Deletes;
    // Gets the inclusive range of indexes that fell outside the new count and removes their
    // entries.
    const TKitAppStorageListDeleteEvent Delete = [&](TKitCustomAppStorage* S, const String& Path, TObject*,
                                                     int First, int Last, const String&) {
        Deletes.emplace_back(First, Last);
        for (int I = First; I <= Last; ++I)
            S->DeleteValue(Entry(Path, I));
    };
    Fill(L, 2);
    Store->WriteList(u"L", &L, L.Count(), Write, Delete);
    Store->Flush();
    // WriteList writes Count itself, after the items written by the event.
    EXPECT_EQ(Section("L"), (std::vector<std::string>{"Entry0=line 0", "Entry1=line 1", "Count=2"}));
    // No shrink on the first write, since nothing was stored before.
    EXPECT_TRUE(Deletes.empty());

    std::vector<int> Visited;
    const TKitAppStorageListItemEvent Read = [&](TKitCustomAppStorage*, const String&, TObject*, int Index,
                                                 const String&) { Visited.push_back(Index); };
    // Grows the stored list by hand, so the read must follow the stored count and not the list's
    // own size.
    Store->WriteString(u"L\\Entry2", u"line 2");
    Store->WriteInteger(u"L\\Count", 3);
    EXPECT_EQ(Store->ReadList(u"L", &L, Read), 3);
    EXPECT_EQ(Visited, (std::vector<int>{0, 1, 2}));

    Fill(L, 5);
    Store->WriteList(u"L", &L, 5, Write, Delete);
    Fill(L, 2);
    Store->WriteList(u"L", &L, 2, Write, Delete);
    // Shrinking from 5 to 2 reports one range covering indexes 2 to 4.
    EXPECT_EQ(Deletes, (std::vector<std::pair<int, int>>{{2, 4}}));
    Store->Flush();
    EXPECT_EQ(Section("L"), (std::vector<std::string>{"Entry0=line 0", "Entry1=line 1", "Count=2"}));
    // A count that is no number is none.
    Visited.clear();
    Store->WriteString(u"L\\Count", u"many");
    // The count is not a number, so the list is empty and no item is visited.
    EXPECT_EQ(Store->ReadList(u"L", &L, Read), 0);
    EXPECT_TRUE(Visited.empty());
}

// With encryption on, the count (an integer, never encrypted) still limits and shrinks the list.
TEST_F(AppStorageLists, AListsCountIsReadAsWrittenWithEncryptionOn) {
    // Identity callbacks: values pass through encryption unchanged, so only the handling of the
    // count is tested.
    auto Same = [](String&) {};
    Store->OnEncryptPropertyValue = Same;
    Store->OnDecryptPropertyValue = Same;
    Store->EnablePropertyValueCrypt();
    TStringList L;
    Fill(L, 3);
    const TKitAppStorageListItemEvent Write = [&](TKitCustomAppStorage* S, const String& Path, TObject*,
                                                  int Index, const String&) {
        S->WriteString(Path + u"\\Entry" + IntToStr(Index), L.Strings(Index));
    };
    std::vector<std::pair<int, int>> Deletes;
    const TKitAppStorageListDeleteEvent Delete = [&](TKitCustomAppStorage*, const String&, TObject*,
                                                     int First, int Last,
                                                     const String&) { Deletes.emplace_back(First, Last); };
    Store->WriteList(u"L", &L, 3, Write, Delete);
    std::vector<int> Visited;
    const TKitAppStorageListItemEvent Read = [&](TKitCustomAppStorage*, const String&, TObject*, int Index,
                                                 const String&) { Visited.push_back(Index); };
    EXPECT_EQ(Store->ReadList(u"L", &L, Read), 3);
    EXPECT_EQ(Visited, (std::vector<int>{0, 1, 2}));
    Store->WriteList(u"L", &L, 1, Write, Delete);
    // With encryption on, shrinking from 3 to 1 still reports one range covering indexes 1 and 2.
    EXPECT_EQ(Deletes, (std::vector<std::pair<int, int>>{{1, 2}}));
}
