// "Without regard to letter case" in the settings library: every road that compares a path, a
// section, a word or an extension so folds every letter alike, as the paths the stores resolve
// already do. Each row is one road; a road added later adds its row.

#include "StoreSupport.h"

#include "settings/UtilFiles.h"

#include <functional>

namespace {

struct TLetterCaseRoad {
    const char* Name;
    // Runs the road on a store of a fresh file in Temp, with texts that differ only in the case of
    // letters beyond A-Z; true when it took them as the same.
    std::function<bool(const TTempFolder& Temp, TKitAppIniFileStorage& Store)> FoldsEveryLetter;
};

class LetterCase : public TStoreTest, public ::testing::WithParamInterface<TLetterCaseRoad> {};

const TLetterCaseRoad Roads[] = {
    {"SubStorageDeletedByItsRoot",
     [](const TTempFolder& Temp, TKitAppIniFileStorage& Store) {
         TStorePtr Other = NewStore(Temp / "other.ini");
         TKitAppSubStorages* Items = Store.SubStorages();
         Items->Add(u"Über", Other.get());
         Items->Delete(u"über", false);
         return Items->Count() == 0;
     }},
    {"SubStorageDeletedWithItsSubPaths",
     [](const TTempFolder& Temp, TKitAppIniFileStorage& Store) {
         TStorePtr Other = NewStore(Temp / "other.ini");
         TKitAppSubStorages* Items = Store.SubStorages();
         Items->Add(u"Über\\Ärger", Other.get());
         Items->Delete(u"über", true);
         return Items->Count() == 0;
     }},
    {"TrueWord",
     [](const TTempFolder&, TKitAppIniFileStorage& Store) {
         Store.StorageOptions()->SetBooleanStringTrueValues(u"Sí, Y");
         Store.WriteString(u"S\\B", u"SÍ");
         return Store.ReadBoolean(u"S\\B", false);
     }},
    {"FalseWord",
     [](const TTempFolder&, TKitAppIniFileStorage& Store) {
         Store.StorageOptions()->SetBooleanStringFalseValues(u"Ño, N");
         Store.WriteString(u"S\\B", u"ño");
         return !Store.ReadBoolean(u"S\\B", true);
     }},
    {"DefaultExtension",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         return AddDefaultExtension(u"daten.ÄXT", u"äxt") == u"daten.ÄXT";
     }},
    {"IniSubTreeWithItsOwnSection",
     [](const TTempFolder&, TKitAppIniFileStorage& Store) {
         Store.WriteInteger(u"Über\\A", 1);
         Store.WriteInteger(u"Über\\Sub\\B", 2);
         Store.DeleteSubTree(u"über");
         return !Store.ValueStored(u"Über\\A") && !Store.ValueStored(u"Über\\Sub\\B");
     }},
    {"IniFolderDeletedAsAValue",
     [](const TTempFolder&, TKitAppIniFileStorage& Store) {
         Store.WriteInteger(u"X\\Äste\\H", 1);
         Store.WriteInteger(u"X\\Äste\\Tief\\I", 2);
         Store.DeleteValue(u"X\\äste");
         return !Store.PathExists(u"X\\Äste") && !Store.PathExists(u"X\\Äste\\Tief");
     }},
    {"IniFoldersListedOnceWhateverTheirCase",
     [](const TTempFolder&, TKitAppIniFileStorage& Store) {
         Store.WriteInteger(u"Ölfeld\\A", 1);
         Store.WriteInteger(u"ÖLFELD\\Unten\\B", 2);
         TStringList Names;
         Store.GetStoredValues(u"", &Names, {aeoFolders});
         return Names.Count() == 1;
     }},
};

TEST_P(LetterCase, EveryLetterFoldsAlike) {
    EXPECT_TRUE(GetParam().FoldsEveryLetter(Temp, *Store));
}

INSTANTIATE_TEST_SUITE_P(Roads, LetterCase, ::testing::ValuesIn(Roads),
                         [](const ::testing::TestParamInfo<TLetterCaseRoad>& Info) {
                             return Info.param.Name;
                         });

} // namespace
