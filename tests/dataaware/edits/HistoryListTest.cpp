// History lists in INI files and in the registry, size limits, the MRU count, saving on the way out.
#include "dataaware/edits/daHistoryList.h"

#include "dataaware/foundation/IntlTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/Ini.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<String> Lines(TStrings* S) {
    std::vector<String> V;
    for (int K = 0; K < S->Count(); ++K)
        V.push_back(S->Strings(K));
    return V;
}

// Clears the list first, so the given entries replace whatever it held, and adds them in the order
// given.
void Fill(TdaHistoryList& H, std::initializer_list<const char16_t*> Entries) {
    H.List()->Clear();
    for (const char16_t* E : Entries)
        H.List()->Add(E);
}

} // namespace

// With a limit of three, an INI save writes only the last three of five entries, each under its
// index in the full list: keys 2, 3 and 4 hold c, d and e.
TEST(HistoryList, IniSectionKeepsTheNewestEntriesUnderTheirIndexes) {
    TTempFolder Tmp;
    const String File = Tmp / "hist.ini";
    TdaHistoryList H;
    H.SetSection(u"Colors");
    H.SetFileName(File);
    H.SetMaxSize(3);
    Fill(H, {u"a", u"b", u"c", u"d", u"e"});
    H.Save();
    TIniFile Ini(File);
    EXPECT_EQ(Ini.ReadSectionKeys(u"Colors"), (std::vector<String>{u"2", u"3", u"4"}));
    EXPECT_EQ(Ini.ReadString(u"Colors", u"2", u""), u"c");
    EXPECT_EQ(H.List()->Count(), 5) << "an INI save does not cut the list";

    TdaHistoryList Back;
    Back.SetSection(u"Colors");
    Back.SetFileName(File);
    TStringList Sync;
    Sync.Add(u"d");
    Sync.Add(u"x");
    // The loaded list becomes c, d, e; of those, the lines d and x lacked only c and e, so those
    // two are appended and d is not added again.
    Back.Load(&Sync);
    EXPECT_TRUE(Back.IsLoaded());
    EXPECT_EQ(Lines(Back.List()), (std::vector<String>{u"c", u"d", u"e"}));
    EXPECT_EQ(Lines(&Sync), (std::vector<String>{u"d", u"x", u"c", u"e"}))
        << "only what the lines lack is added";

    // A missing section empties the list.
    Back.SetSection(u"Nothing");
    Back.Load(nullptr);
    EXPECT_EQ(Back.List()->Count(), 0);
}

// Unlike an INI save, a registry save cuts the list in memory to its newest three entries before
// writing them.
TEST(HistoryList, RegistryValueHoldsLinesAndCutsTheList) {
    TdaHistoryList H;
    H.SetStorageType(stRegistry);
    H.SetSection(u"Recent");
    H.SetFileName(u"Software\\Morvane\\Tests\\History");
    H.SetMaxSize(3);
    Fill(H, {u"a", u"b", u"c", u"d", u"\u00e9t\u00e9"});
    H.Save();
    EXPECT_EQ(Lines(H.List()), (std::vector<String>{u"c", u"d", u"\u00e9t\u00e9"}));

    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(u"Software\\Morvane\\Tests\\History"));
    EXPECT_EQ(Reg.GetDataType(u"Recent"), rdBinary);
    // Sizes the buffer from the value's reported size so the whole binary value is read in one
    // call; it holds UTF-8 text with CR LF after every line.
    std::string Bytes(static_cast<size_t>(Reg.GetDataSize(u"Recent")), '\0');
    Reg.ReadBinaryData(u"Recent", Bytes.data(), static_cast<int>(Bytes.size()));
    EXPECT_EQ(Bytes, "c\r\nd\r\n\xc3\xa9t\xc3\xa9\r\n");

    TdaHistoryList Back;
    Back.SetStorageType(stRegistry);
    Back.SetSection(u"Recent");
    Back.SetFileName(u"Software\\Morvane\\Tests\\History");
    // Gives the list an entry first, so the check below shows that a load replaces it.
    Fill(Back, {u"old"});
    Back.Load(nullptr);
    EXPECT_EQ(Lines(Back.List()), (std::vector<String>{u"c", u"d", u"\u00e9t\u00e9"}));

    // A missing value leaves the list as it was.
    Back.SetSection(u"Missing");
    // The list keeps its three entries, whereas a missing INI section empties it.
    Back.Load(nullptr);
    EXPECT_EQ(Back.List()->Count(), 3);
}

TEST(HistoryList, FileNameRuleAndWhereNothingIsStored) {
    TTempFolder Tmp;
    TComponent Owner(nullptr);
    TdaHistoryList H;
    H.SetSection(u"S");
    Fill(H, {u"one"});
    // No owner, no names: nothing to read, the entries are merged into the lines.
    EXPECT_EQ(H.GetFileName(), u"");
    TStringList Sync;
    H.Load(&Sync);
    EXPECT_FALSE(H.IsLoaded());
    EXPECT_EQ(Lines(&Sync), (std::vector<String>{u"one"}));

    // With an owner and no file name, an INI history uses the program file's name up to its first
    // dot, without the folder, plus ".ini".
    H.Owner = &Owner;
    SetProgramFileOverride(Tmp / "Tool.Portable.exe");
    EXPECT_EQ(H.GetFileName(), u"Tool.ini");
    SetProgramFileOverride(Tmp / "morvane");
    EXPECT_EQ(H.GetFileName(), u"morvane.ini") << "a program file without an extension";
    H.SetStorageType(stRegistry);
    EXPECT_EQ(H.GetFileName(), u"") << "the registry has no fallback to the program's name";
    // Clears the override so later tests see the real program file.
    SetProgramFileOverride(u"");

    // Without a section nothing is read, only merged.
    TdaHistoryList NoSection;
    NoSection.SetFileName(Tmp / "x.ini");
    Fill(NoSection, {u"p", u"q"});
    TStringList Sync2;
    NoSection.Load(&Sync2);
    EXPECT_EQ(Lines(&Sync2), (std::vector<String>{u"p", u"q"}));
}

// Three entries give no recent ones while the history is disabled, two with the default MRU size,
// and all three once that size is five.
TEST(HistoryList, MruCountAndSavingOnTheWayOut) {
    TTempFolder Tmp;
    TdaHistoryList H;
    Fill(H, {u"a", u"b", u"c"});
    H.SetMRUEnabled(true);
    EXPECT_EQ(H.EffectiveMRUCount(), 0) << "only an enabled history has recent entries";
    H.SetEnabled(true);
    EXPECT_EQ(H.EffectiveMRUCount(), 2);
    H.SetMRUMaxSize(5);
    EXPECT_EQ(H.EffectiveMRUCount(), 3);

    const String File = Tmp / "exit.ini";
    {
        // Loaded is destroyed before Owner, and with no explicit Save the entry added after
        // loading still reaches the file.
        TComponent Owner(nullptr);
        TdaHistoryList Loaded;
        Loaded.Owner = &Owner;
        Loaded.SetSection(u"S");
        Loaded.SetFileName(File);
        Loaded.Load(nullptr);
        Loaded.List()->Add(u"late");
    }
    TIniFile Ini(File);
    EXPECT_EQ(Ini.ReadString(u"S", u"0", u""), u"late");
}

// A settings file name set on the library's global intl object becomes the file of an owned
// history for both storage kinds, unless the list has a name of its own.
TEST(HistoryList, TheApplicationsSettingsFileComesBeforeTheProgramsName) {
    TTempFolder Tmp;
    TGlobalIntlScope Restore;
    TComponent Owner(nullptr);
    const String File = Tmp / "library.ini";
    daGlobalIntl->IniFileName = File;
    for (const TdaStorageType Storage : {stIniFile, stRegistry}) {
        TdaHistoryList H;
        H.Owner = &Owner;
        H.SetStorageType(Storage);
        EXPECT_EQ(H.GetFileName(), File);
        H.SetFileName(Tmp / "own.ini");
        EXPECT_EQ(H.GetFileName(), Tmp / "own.ini") << "the list's own name first";
    }
    TdaHistoryList H;
    H.Owner = &Owner;
    H.SetSection(u"Find");
    Fill(H, {u"alpha", u"beta"});
    // Saving with no file name of its own writes to the global settings file.
    H.Save();
    TIniFile Ini(File);
    EXPECT_EQ(Ini.ReadString(u"Find", u"1", u""), u"beta");
    // Clears the global name so it does not reach later tests.
    daGlobalIntl->IniFileName = u"";
}
