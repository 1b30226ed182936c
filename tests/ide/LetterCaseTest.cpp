// "Without regard to letter case": every road that compares a path, a section, a word, an
// extension, a name or a typed text so folds every letter alike, as the paths the settings stores
// resolve already do. Each row is one road; a road added later adds its row. The texts differ only
// where upper-casing and the fold part ways: the KelvinSign sign folds to "k" while it upper-cases to
// itself, "ς" lower-cases to itself while it folds as "Σ" does, and "ı" upper-cases to "I" while
// the fold keeps it apart.

#include "settings/KitAppIniStorage.h"
#include "settings/UtilFiles.h"

#include "dataaware/dialogs/daFilterDlg.h"
#include "dataaware/dialogs/daLocateDlg.h"
#include "dataaware/edits/daDBCombo.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "dataaware/inspector/daInspector.h"
#include "editor/AutoComplete.h"
#include "editor/CodeEditCommands.h"
#include "editor/CodeEditKeyCmdEditor.h"
#include "editor/EditSearch.h"
#include "editor/EditorParts.h"
#include "ide/Main.h"
#include "ide/MyObjects.h"
#include "ide/Options.h"
#include "platform/base/Files.h"
#include "platform/base/Ini.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Themes.h"

#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using TStorePtr = std::unique_ptr<TKitAppIniFileStorage>;

// A store that reads and writes File (a full path).
TStorePtr StoreOnFile(const String& File) {
    // The store is owned by no component, so the returned unique_ptr alone decides its lifetime;
    // flCustom together with SetFileName makes it read and write exactly the full path it was
    // given.
    auto Store = std::make_unique<TKitAppIniFileStorage>(nullptr);
    Store->SetLocation(flCustom);
    Store->SetFileName(File);
    return Store;
}

// The Kelvin sign is a single UTF-16 unit, so KelvinSign[0] below is the whole character; paired
// with plain letters, it lets a text match only through a full fold.
const String KelvinSign = u"\u212A";

// A table in memory with one text field, NAME, holding Names in order, on its first record.
TMemDataSet* NameTable(TComponent* Owner, std::initializer_list<const char16_t*> Names) {
    // Owner frees the table, so callers never delete it. For example, {"Alpha", "Kabel", "Iris"}
    // gives three posted records, and First() leaves the cursor on "Alpha".
    auto* DS = new TMemDataSet(Owner);
    DS->FieldDefs().Add(u"NAME", ftString, 30);
    DS->Open();
    for (const char16_t* Name : Names) {
        DS->Append();
        DS->FieldByName(u"NAME")->SetAsString(Name);
        DS->Post();
    }
    DS->First();
    return DS;
}

// The Kelvin sign typed into a drop-down list of "Apple" and "Kabel" (its typed text matched
// against the items when ShowMatchText, else its first letter): true when "Kabel" is chosen.
bool KelvinTypedIntoACombo(bool ShowMatchText) {
    // The form lives on the stack and owns the combo, so both go when this returns. Style, items
    // and match mode are all set before Loaded(). The form is shown and the combo focused so the
    // typed character reaches it.
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 320, 200);
    auto* Combo = new TdaDBComboBox(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 10, 150, 22);
    Combo->SetStyle(csDropDownList);
    Combo->SetShowMatchText(ShowMatchText);
    TStringList Items;
    Items.Add(u"Apple");
    Items.Add(u"Kabel");
    Combo->SetItems(&Items);
    Combo->Loaded();
    Form.Show();
    Combo->SetFocus();
    // "Apple" comes first in the list, and a comparison by upper-casing leaves the Kelvin sign as
    // itself, so the text stays off "Kabel" unless the typed character folds to k.
    CharMessages(Combo, KelvinSign);
    return Combo->Text() == u"Kabel";
}

// Name doubles as the test's name and as what PrintTo shows.
struct TLetterCaseRoad {
    const char* Name;
    // Runs the road with texts that differ only in the case of letters beyond A-Z (and a store of
    // a fresh file in Temp where it needs one); true when it took them as the one fold does.
    std::function<bool(const TTempFolder& Temp, TKitAppIniFileStorage& Store)> FoldsEveryLetter;
};

// A failure names its road.
void PrintTo(const TLetterCaseRoad& Road, std::ostream* Out) {
    *Out << Road.Name;
}

// A fresh fixture is built for each row. Temp is declared first because Program and Store are
// initialised from it, and members are initialised in declaration order.
class LetterCase : public ::testing::TestWithParam<TLetterCaseRoad> {
protected:
    TTempFolder Temp;
    // What the forms keep beside the program stays in the test's folder.
    TTestProgramFolder Program{Temp.Path()};
    // Roads that need no store ignore this one; the others write into settings.ini inside Temp.
    TStorePtr Store = StoreOnFile(Temp / "settings.ini");
};

// Each row runs as one test case named by its Name.
const TLetterCaseRoad LetterCaseRoads[] = {
    {"SubStorageDeletedByItsRoot",
     [](const TTempFolder& Temp, TKitAppIniFileStorage& Store) {
         // Other stays alive until this lambda returns, past both Add and Delete. The count falls
         // to 0 only if "über" finds the entry registered as "Über".
         TStorePtr Other = StoreOnFile(Temp / "other.ini");
         TKitAppSubStorages* Items = Store.SubStorages();
         Items->Add(u"Über", Other.get());
         // False asks for the named entry alone; the next row passes true to reach entries below
         // it.
         Items->Delete(u"über", false);
         return Items->Count() == 0;
     }},
    {"SubStorageDeletedWithItsSubPaths",
     [](const TTempFolder& Temp, TKitAppIniFileStorage& Store) {
         TStorePtr Other = StoreOnFile(Temp / "other.ini");
         TKitAppSubStorages* Items = Store.SubStorages();
         Items->Add(u"Über\\Ärger", Other.get());
         // With true, the entry "Über\\Ärger" sits under the path "über", so it is removed only if
         // the prefix matched across Ü and ü.
         Items->Delete(u"über", true);
         return Items->Count() == 0;
     }},
    {"TrueWord",
     [](const TTempFolder&, TKitAppIniFileStorage& Store) {
         // The stored "SÍ" differs from the listed "Sí" only in Í and í. The default is false, so
         // a true result can only come from the word matching.
         Store.StorageOptions()->SetBooleanStringTrueValues(u"Sí, Y");
         Store.WriteString(u"S\\B", u"SÍ");
         return Store.ReadBoolean(u"S\\B", false);
     }},
    {"FalseWord",
     [](const TTempFolder&, TKitAppIniFileStorage& Store) {
         // The default is true here, so false is returned only when "ño" is taken as the listed
         // "Ño".
         Store.StorageOptions()->SetBooleanStringFalseValues(u"Ño, N");
         Store.WriteString(u"S\\B", u"ño");
         return !Store.ReadBoolean(u"S\\B", true);
     }},
    {"DefaultExtension",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // A name that already ends in the extension comes back unchanged; a mismatch would append
         // "äxt" and fail the equality.
         return AddDefaultExtension(u"daten.ÄXT", u"äxt") == u"daten.ÄXT";
     }},
    {"IniSubTreeWithItsOwnSection",
     [](const TTempFolder&, TKitAppIniFileStorage& Store) {
         // The two values sit in "Über" and in the deeper "Über\\Sub", and the lower-case root
         // must reach both.
         Store.WriteInteger(u"Über\\A", 1);
         Store.WriteInteger(u"Über\\Sub\\B", 2);
         Store.DeleteSubTree(u"über");
         return !Store.ValueStored(u"Über\\A") && !Store.ValueStored(u"Über\\Sub\\B");
     }},
    {"IniFolderDeletedAsAValue",
     [](const TTempFolder&, TKitAppIniFileStorage& Store) {
         // "Äste" holds a value and a folder of its own; deleting it as a value must take away
         // both paths.
         Store.WriteInteger(u"X\\Äste\\H", 1);
         Store.WriteInteger(u"X\\Äste\\Tief\\I", 2);
         Store.DeleteValue(u"X\\äste");
         return !Store.PathExists(u"X\\Äste") && !Store.PathExists(u"X\\Äste\\Tief");
     }},
    {"IniFoldersListedOnceWhateverTheirCase",
     [](const TTempFolder&, TKitAppIniFileStorage& Store) {
         // The two spellings of one folder must merge into a single name when only folders
         // (aeoFolders) are listed at the root.
         Store.WriteInteger(u"Ölfeld\\A", 1);
         Store.WriteInteger(u"ÖLFELD\\Unten\\B", 2);
         TStringList Names;
         Store.GetStoredValues(u"", &Names, {aeoFolders});
         return Names.Count() == 1;
     }},
    {"LocateDialogSearch",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         TComponent Owner(nullptr);
         // The partial search leaves the cursor on "Kabel". First() puts it back before the exact
         // search, which must fail, because the fold keeps ı apart from i.
         TDataSet* DS = NameTable(&Owner, {u"Alpha", u"Kabel", u"Iris"});
         const bool Found =
             daLocateFieldValue(true, DS, u"NAME", false, false, mtPartialMatchAny, KelvinSign + u"ab");
         const bool OnIt = DS->FieldByName(u"NAME")->AsString() == u"Kabel";
         DS->First();
         return Found && OnIt && !daLocateFieldValue(true, DS, u"NAME", false, false, mtExactMatch, u"ıris");
     }},
    {"FilterDialogWords",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         TComponent Owner(nullptr);
         TDataSet* DS = NameTable(&Owner, {u"Alpha", u"Kabel", u"Iris"});
         auto* Source = new TDataSource(&Owner);
         Source->SetDataSet(DS);
         // Shown frees the previous criteria and clears the filter after counting, so each call
         // filters on its own criterion alone.
         auto* Filter = new TdaFilterDialog(&Owner);
         Filter->SetDataSource(Source);
         auto Shown = [&](TdaFilterMatchType Match, const String& Value) {
             TdaFilterDialog::FreeCriteria(Filter->FieldInfo.get());
             TdaFieldInfo* I = Filter->AddFieldInfo();
             I->FieldName = u"NAME";
             I->DisplayLabel = u"NAME";
             I->MatchType = Match;
             I->FilterValue = Value;
             Filter->ApplyFilter();
             int Count = 0;
             for (DS->First(); !DS->Eof(); DS->Next())
                 ++Count;
             Filter->ClearFilter();
             return Count;
         };
         // Only "Kabel" starts with the Kelvin sign plus "ab", giving 1; "ıris" matches no name
         // exactly, giving 0.
         return Shown(fdMatchStart, KelvinSign + u"ab") == 1 && Shown(fdMatchExact, u"ıris") == 0;
     }},
    {"LookupComboValue",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         TForm Form(nullptr);
         TDataSet* DS = NameTable(&Form, {u"Alpha", u"Kabel"});
         auto* Combo = new TdaDBLookupCombo(&Form);
         Combo->SetParent(&Form);
         // A match both returns true and moves the table's cursor, which the second check reads.
         Combo->SetLookupTable(DS);
         Combo->SetLookupField(u"NAME");
         return Combo->FindIndexedValue(KelvinSign + u"abel", u"NAME", false) &&
                DS->FieldByName(u"NAME")->AsString() == u"Kabel";
     }},
    {"ComboMatchTextTyped",
     [](const TTempFolder&, TKitAppIniFileStorage&) { return KelvinTypedIntoACombo(true); }},
    {"ComboFirstLetterTyped",
     [](const TTempFolder&, TKitAppIniFileStorage&) { return KelvinTypedIntoACombo(false); }},
    {"InspectorItemByCaption",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // The caption lookup must find the item through the Kelvin sign and upper case, while the
         // tag lookup must return null for "ıris".
         TComponent Owner(nullptr);
         auto* Inspector = new TdaDataInspector(&Owner);
         TdaInspectorItem* Item = Inspector->Items()->Add();
         Item->SetCaption(u"Kabel");
         Item->TagString = u"Iris";
         return Inspector->GetItemByCaption(KelvinSign + u"ABEL") == Item &&
                !Inspector->GetItemByTagString(u"ıris");
     }},
    {"DataSetFieldName",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         TComponent Owner(nullptr);
         // The field is named "KIND"; the Kelvin sign must stand for its K, and ı must not stand
         // for its I.
         auto* DS = new TMemDataSet(&Owner);
         DS->FieldDefs().Add(u"KIND", ftString, 10);
         DS->Open();
         return daDataSetHasField(DS, KelvinSign + u"ind") && !daDataSetHasField(DS, u"KıND");
     }},
    {"CodeCompletionKeyword",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         TForm Form(nullptr);
         auto* Edit = new TCodeEdit(&Form);
         Edit->SetParent(&Form);
         TCodeAutoComplete Complete(nullptr);
         // Each of the two entries is a bracketed head line followed by the text it expands to.
         Complete.AutoCompleteList()->SetText(u"[kelvin |]\nkelvin()\n[if |]\nif ()");
         Complete.SetEditor(Edit);
         auto Completed = [&](const String& Token) {
             Edit->SetText(Token);
             Edit->SetCaretXY({static_cast<int>(Token.size()) + 1, 1});
             Complete.Execute(Edit);
             return Edit->Lines()->Strings(0);
         };
         // Kelvin plus "elvin" must expand to "kelvin()", while "ıF" must stay as typed, not
         // become "if ()".
         return Completed(KelvinSign + u"elvin") == u"kelvin()" && Completed(u"ıF") == u"ıF";
     }},
    {"EditorCommandName",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // The identifier lookup must accept the Kelvin sign for k and reject ı for I, returning
         // ecNone.
         return FindCommandByIdent(u"ecBloc" + KelvinSign + u"Indent") == ecBlockIndent &&
                FindCommandByIdent(u"ecBlockındent") == ecNone;
     }},
    {"KeystrokeCommandTyped",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         TForm Form(nullptr);
         auto* Combo = new TComboBox(&Form);
         Combo->SetParent(&Form);
         Combo->Items()->Add(u"ecInsertLine");
         Combo->Items()->Add(u"ecBlockIndent");
         Combo->SetText(u"ecBloc");
         Combo->SetSelStart(6);
         // The key is passed by reference: a completed command consumes it, setting it to 0.
         // SelStart 6 is the end of "ecBloc".
         Char Key = KelvinSign[0];
         CompleteCommandKey(Combo, Key);
         return Key == 0 && Combo->Text() == u"ecBlockIndent";
     }},
    {"EditorFindWithoutCase",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         TForm Form(nullptr);
         auto* Edit = new TCodeEdit(&Form);
         Edit->SetParent(&Form);
         Edit->SetSearchEngine(new TCodeEditSearch(&Form));
         // Found puts the caret back at 1,1 before each search, so every pattern starts from the
         // top.
         Edit->SetText(u"Iris\r\nStraße Straße\r\nςοφία");
         auto Found = [&](const String& Pattern) {
             Edit->SetCaretXY({1, 1});
             return Edit->SearchReplace(Pattern, u"", {});
         };
         return Found(u"ſtr") == 1 && Found(u"ΣΟΦ") == 1 && Found(u"σοφ") == 1 && Found(u"ıris") == 0;
     }},
    {"EditorPictureName",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // The picture is looked up by name, and ı must not stand in for i.
         return LoadEditorPicture(u"CodeEditWrapped") != nullptr &&
                LoadEditorPicture(u"CodeEdıtWrapped") == nullptr;
     }},
    {"RichEditFindWithoutCase",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // In "Iris Kabel" the K sits at index 5 (I 0, r 1, i 2, s 3, space 4), which the Kelvin
         // search must return.
         TRichEdit R(nullptr);
         R.SetText(u"Iris Kabel");
         return R.FindText(KelvinSign + u"ab", 0, -1, {}, true) == 5 &&
                R.FindText(u"ıris", 0, -1, {}, true) == -1;
     }},
    {"WindowMessageName",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // Registered names that are equal under the fold must map to one message number; names
         // differing by ı must map to two.
         return RegisterWindowMessage(u"LetterCaseKelvin") ==
                    RegisterWindowMessage(u"LETTERCASE" + KelvinSign + u"ELVIN") &&
                RegisterWindowMessage(u"LetterCaseIris") != RegisterWindowMessage(u"LetterCaseıris");
     }},
    {"ThemeClassName",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // The theme state is put back afterwards so later tests see it unchanged. OpenThemeData
         // returns 0 for a class it does not know.
         const bool Was = IsThemeActive();
         SetThemeActive(true);
         const bool Known = OpenThemeData(0, u"tooltip") != 0, Apart = OpenThemeData(0, u"tooltıp") == 0;
         SetThemeActive(Was);
         return Known && Apart;
     }},
    {"SettingsDocumentNames",
     [](const TTempFolder& Temp, TKitAppIniFileStorage& Store) {
         // Flush writes the file so that Again reads the section names as stored, not as a cached
         // copy.
         Store.WriteInteger(u"Σοφία\\Wert", 7);
         Store.Flush();
         TStorePtr Again = StoreOnFile(Temp / "settings.ini");
         // "ΣΟΦΊΑ" and "ςοφία" must both find 7, while "Σοφıa" must fall back to the default 0.
         return Again->ReadInteger(u"ΣΟΦΊΑ\\wert", 0) == 7 && Again->ReadInteger(u"ςοφία\\wert", 0) == 7 &&
                Again->ReadInteger(u"Σοφıa\\wert", 0) == 0;
     }},
    {"LayerIniFileNames",
     [](const TTempFolder& Temp, TKitAppIniFileStorage&) {
         // The section written as Σ is read back as ς, and the key "Kelvin" as the Kelvin sign
         // plus "ELVIN".
         TMemIniFile Ini(Temp / "layer.ini");
         Ini.WriteString(u"Σ", u"Kelvin", u"1");
         return Ini.ReadString(u"ς", KelvinSign + u"ELVIN", u"") == u"1" &&
                Ini.ReadString(u"Σ", u"KELVıN", u"") == u"";
     }},
    {"FileFoundWithoutCase",
     [](const TTempFolder& Temp, TKitAppIniFileStorage&) {
         // The result must be the path exactly as the file is spelt on disk, not as it was asked
         // for.
         WriteBytes(Temp.Sys("Σk.txt"), "x");
         return FindFileNoCase(Temp.Dir(), u"ς" + KelvinSign + u".TXT") == Temp / "Σk.txt" &&
                FindFileNoCase(Temp.Dir(), u"Σk.TXı").empty();
     }},
    {"SketchConfigurationLine",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // ParseConfigLine fills Value only on a match, and it must reject a key with ı.
         String Value;
         return TfrmMain::ParseConfigLine(u"ARDUINOTYPE=uno", u"ArduinoType", Value) && Value == u"uno" &&
                !TfrmMain::ParseConfigLine(u"Arduınotype=uno", u"ArduinoType", Value);
     }},
    {"SketchLoopInAMarkedFile",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // HasLoop puts the same leading bytes before both texts, so only the spelling of "void"
         // differs between them.
         auto HasLoop = [](const std::string& Text) {
             const std::string Marked = "\xEF\xBB\xBF" + Text;
             return TfrmMain::SourceHasLoop(TBytes(Marked.begin(), Marked.end()));
         };
         // The second text differs from "void" in one letter given as raw bytes, so no loop may be
         // found in it.
         return HasLoop("VOID LOOP() {}") && !HasLoop("vo\xC4\xB1"
                                                      "d loop() {}");
     }},
    {"TreeNodeOfAnExtension",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         return tTreeClass::GetNodeTypeFromFileName(u"x.INO") == ntFileSrc &&
                tTreeClass::GetNodeTypeFromFileName(u"x.ıno") == ntUnknown;
     }},
    {"ViewerOfAnExtension",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // The list in section A is written with spaces and a lower-case key. The Kelvin sign plus
         // "MZ" must pick A's program; "ını" must match neither A's "ini" nor B's "h", giving an
         // empty result.
         TfrmOptions Options(nullptr);
         TStrings* Lines = Options.mmoArduinoHelpExternalPrograms->Lines();
         Lines->Clear();
         for (const char16_t* L :
              {u"[A]", u"ext = kmz, ini", u"Program=/usr/bin/viewer", u"WindowName=V", u"Parameters=-x",
               u"[B]", u"Ext=h", u"Program=/usr/bin/other", u"WindowName=W"})
             Lines->Add(L);
         String Window, Params;
         return Options.ExternalProgramForExtension(KelvinSign + u"MZ", Window, Params) ==
                    u"/usr/bin/viewer" &&
                Options.ExternalProgramForExtension(u"ını", Window, Params).empty();
     }},
    {"SketchTemplateFiles",
     [](const TTempFolder&, TKitAppIniFileStorage&) {
         // The fixture's program folder points into Temp. Of the three files, only the first two
         // end in the template extension under the fold.
         for (const String& Name : {u"Blink.news" + KelvinSign + u"etch", String(u"Serial.NEWSKETCH"),
                                    String(u"Other.newsketch.ıni")})
             WriteBytes(StringToUtf8(IncludeTrailingPathDelimiter(ProgramFolder()) + Name), "x");
         TfrmOptions Options(nullptr);
         // The options form fills its template list while it is built, so the count is read right
         // after construction.
         return Options.cbbProjectTemplate->Items()->Count() == 2;
     }},
};

// Each row's lambda runs with this test's fresh Temp and Store.
TEST_P(LetterCase, EveryLetterFoldsAlike) {
    EXPECT_TRUE(GetParam().FoldsEveryLetter(Temp, *Store));
}

// Each case is named by its row's Name, so names must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Roads, LetterCase, ::testing::ValuesIn(LetterCaseRoads),
                         [](const ::testing::TestParamInfo<TLetterCaseRoad>& Info) {
                             return Info.param.Name;
                         });

} // namespace
