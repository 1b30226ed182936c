// The inspector bound to a dataset: one row per field, typed values go into the record and are
// posted, read-only fields and an empty dataset take no typing, the check-box row writes the
// field; with the in-memory dataset and with a table in an SQLite file.
#include "InspectorTestSupport.h"

#include "dataaware/edits/daDBNavigator.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/ActnList.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"

#include <cstdlib>
#include <filesystem>

namespace {

enum TKind { dkMemory, dkSQLite };

TDataSet* MakeDataSet(TComponent* Owner, TKind Kind, bool Empty = false) {
    if (Kind == dkMemory) {
        auto* DS = new TMemDataSet(Owner);
        DS->FieldDefs().Add(u"ID", ftInteger);
        DS->FieldDefs().Add(u"NAME", ftString, 20);
        DS->FieldDefs().Add(u"ACTIVE", ftString, 3);
        DS->Open();
        if (!Empty) {
            DS->Append();
            DS->FieldByName(u"ID")->SetAsInteger(1);
            DS->FieldByName(u"NAME")->SetAsString(u"one");
            DS->FieldByName(u"ACTIVE")->SetAsString(u"no");
            DS->Post();
            DS->First();
        }
        return DS;
    }
    static int Count = 0;
    const std::string File =
        (std::filesystem::current_path() / ("insp" + std::to_string(++Count) + ".sqlite")).string();
    const std::string Command = "sqlite3 '" + File +
                                "' \"CREATE TABLE t (ID INTEGER, NAME VARCHAR(20), ACTIVE VARCHAR(3));" +
                                (Empty ? "" : " INSERT INTO t VALUES (1, 'one', 'no');") + "\"";
    EXPECT_EQ(std::system(Command.c_str()), 0);
    auto* DS = new TSQLiteDataSet(Owner);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(u"t");
    DS->Open();
    return DS;
}

// The NAME column as the file holds it, read by the sqlite3 program.
std::string StoredNames(TDataSet* DS) {
    const std::string File = StringToUtf8(static_cast<TSQLiteDataSet*>(DS)->DatabaseName());
    FILE* P = popen(("sqlite3 '" + File + "' 'SELECT NAME FROM t'").c_str(), "r");
    std::string Out;
    char Buf[256];
    while (P && fgets(Buf, sizeof Buf, P))
        Out += Buf;
    if (P) pclose(P);
    return Out;
}

class InspectorBound : public testing::TestWithParam<TKind> {};

} // namespace

TEST_P(InspectorBound, TypedValuesGoIntoTheRecordAndArePosted) {
    TInspectorForm F(false);
    TDataSet* DS = MakeDataSet(&F.Form, GetParam());
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataSource(Source);
    ProcessMessages();
    // One row per field, captioned with its label.
    ASSERT_EQ(F.Insp->Items()->Count(), 3);
    EXPECT_EQ(F.Insp->RowCount(), 3);
    TdaInspectorItem* Name = F.Insp->GetItemByFieldName(u"name");
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Name->Caption(), u"NAME");
    EXPECT_EQ(Name->Field(), DS->FieldByName(u"NAME"));

    std::vector<String> Fields, Changes;
    F.Insp->OnFieldChanged = [&](TObject*, TField* Fld) { Fields.push_back(Fld->FieldName()); };
    F.Insp->OnItemChanged = [&](TObject*, TdaInspectorItem*, const String& V) { Changes.push_back(V); };
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Name);
    ProcessMessages();
    ASSERT_TRUE(F.Insp->InplaceEditor()->Focused());
    EXPECT_EQ(F.Insp->InplaceEditor()->Text(), u"one");
    // The current bound row's item holds the field's text, and then what is typed.
    EXPECT_EQ(Name->EditText(), u"one");
    F.Insp->InplaceEditor()->SelectAll();
    F.Type(u"two");
    EXPECT_EQ(DS->State(), dsEdit);
    F.Key(VK_DOWN);
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"two");
    EXPECT_EQ(Fields, std::vector<String>{u"NAME"});
    EXPECT_EQ(Changes, std::vector<String>{u"two"});
    DS->Post();
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"two");
    if (GetParam() == dkSQLite) {
        EXPECT_EQ(StoredNames(DS), "two\n");
    }

    // A check-box row writes line 0 or 1 into its field.
    TdaInspectorItem* Active = F.Insp->GetItemByFieldName(u"ACTIVE");
    Active->PickList()->Items()->Add(u"yes");
    Active->PickList()->Items()->Add(u"no");
    Active->PickList()->DisplayAsCheckbox = true;
    F.Insp->SetActiveItem(Active);
    F.Key(VK_SPACE);
    EXPECT_EQ(DS->FieldByName(u"ACTIVE")->AsString(), u"yes");
    EXPECT_EQ(Active->EditText(), u"yes");
    DS->Post();
    EXPECT_TRUE(Active->Checked());

    // A read-only field takes no typing.
    DS->FieldByName(u"ID")->SetReadOnly(true);
    TdaInspectorItem* Id = F.Insp->GetItemByFieldName(u"ID");
    F.Insp->SetActiveItem(Id);
    ProcessMessages();
    F.Type(u"9");
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 1);
}

// Focus that comes to the inspector from another control, before any move showed an editor,
// shows the current row's editor with its text selected, so that typing edits that row.
TEST_P(InspectorBound, TheFirstFocusShowsTheCurrentRowsEditor) {
    TInspectorForm F(false);
    TDataSet* DS = MakeDataSet(&F.Form, GetParam());
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataSource(Source);
    F.Other->SetFocus();
    ProcessMessages();
    F.Insp->SetFocus();
    ProcessMessages();
    TInplaceEdit* E = F.Insp->InplaceEditor();
    ASSERT_NE(E, nullptr);
    EXPECT_TRUE(E->Focused());
    EXPECT_EQ(E->Text(), u"1");
    EXPECT_EQ(E->SelLength(), 1);
    F.Type(u"7");
    F.Key(VK_DOWN);
    EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 7);
}

// An inspector focused while it had no rows shows the current row's editor when its rows come
// with the data source, so that typing edits that row.
TEST_P(InspectorBound, AFocusedInspectorShowsTheEditorWhenItsRowsArrive) {
    TInspectorForm F(false);
    TDataSet* DS = MakeDataSet(&F.Form, GetParam());
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetFocus();
    ProcessMessages();
    ASSERT_TRUE(F.Insp->Focused());
    F.Insp->SetDataSource(Source);
    ProcessMessages();
    TInplaceEdit* E = F.Insp->InplaceEditor();
    ASSERT_NE(E, nullptr);
    EXPECT_TRUE(E->Focused());
    EXPECT_EQ(E->Text(), u"1");
    F.Type(u"8");
    F.Key(VK_DOWN);
    EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 8);
}

TEST_P(InspectorBound, AnEmptyDataSetBlocksEditingUnlessInsertingIsAllowed) {
    TInspectorForm F(false);
    TDataSet* DS = MakeDataSet(&F.Form, GetParam(), true);
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataSource(Source);
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Insp->GetItemByFieldName(u"NAME"));
    ProcessMessages();
    EXPECT_FALSE(F.Insp->CanEditModify());
    F.Insp->SetOptions(F.Insp->Options() + TdaDataInspectorOptions{ovAllowInsert});
    EXPECT_TRUE(F.Insp->CanEditModify());
    EXPECT_EQ(DS->State(), dsInsert);
}

// On a browsing record every road that edits the in-place editor's text (the keys, the
// messages and the editor's own calls) puts the record into edit, and the edited text is
// posted when the row is left.
TEST_P(InspectorBound, EveryEditingRoadOnABrowsingRecordBeginsTheEditAndEdits) {
    struct TRoad {
        const char* Name;
        int SelStart, SelLength;
        std::function<void(TInspectorForm&)> Act;
        const char16_t* Expected;
    };
    auto Editor = [](TInspectorForm& F) { return static_cast<TCustomEdit*>(F.Insp->InplaceEditor()); };
    const TRoad Roads[] = {
        {"Delete", 1, 0, [](TInspectorForm& F) { F.Key(VK_DELETE); }, u"oe"},
        {"Backspace", 1, 0, [](TInspectorForm& F) { F.Key(VK_BACK); }, u"ne"},
        {"Shift+Insert", 1, 0, [](TInspectorForm& F) { F.Key(VK_INSERT, {ssShift}); }, u"oXne"},
        {"Ctrl+V", 1, 0, [](TInspectorForm& F) { F.Key('V', {ssCtrl}); }, u"oXne"},
        {"Ctrl+X", 1, 2, [](TInspectorForm& F) { F.Key('X', {ssCtrl}); }, u"o"},
        {"Shift+Delete", 1, 2, [](TInspectorForm& F) { F.Key(VK_DELETE, {ssShift}); }, u"o"},
        {"WM_CUT", 1, 2, [&](TInspectorForm& F) { Editor(F)->Perform(WM_CUT, 0, 0); }, u"o"},
        {"WM_PASTE", 1, 0, [&](TInspectorForm& F) { Editor(F)->Perform(WM_PASTE, 0, 0); }, u"oXne"},
        {"WM_CLEAR", 1, 2, [&](TInspectorForm& F) { Editor(F)->Perform(WM_CLEAR, 0, 0); }, u"o"},
        {"CutToClipboard", 1, 2, [&](TInspectorForm& F) { Editor(F)->CutToClipboard(); }, u"o"},
        {"PasteFromClipboard", 1, 0, [&](TInspectorForm& F) { Editor(F)->PasteFromClipboard(); }, u"oXne"},
        {"ClearSelection", 1, 2, [&](TInspectorForm& F) { Editor(F)->ClearSelection(); }, u"o"},
    };
    for (const TRoad& Road : Roads) {
        SCOPED_TRACE(Road.Name);
        TInspectorForm F(false);
        TDataSet* DS = MakeDataSet(&F.Form, GetParam());
        auto* Source = new TDataSource(&F.Form);
        Source->SetDataSet(DS);
        F.Insp->SetDataSource(Source);
        Clipboard()->SetAsText(u"X");
        F.Insp->SetFocus();
        F.Insp->SetActiveItem(F.Insp->GetItemByFieldName(u"NAME"));
        ProcessMessages();
        ASSERT_TRUE(F.Insp->InplaceEditor()->Focused());
        ASSERT_EQ(DS->State(), dsBrowse);
        TCustomEdit* E = Editor(F);
        E->SetSelStart(Road.SelStart);
        E->SetSelLength(Road.SelLength);
        Road.Act(F);
        EXPECT_EQ(E->Text(), Road.Expected);
        EXPECT_EQ(DS->State(), dsEdit);
        F.Key(VK_DOWN);
        EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), Road.Expected);
    }
}

// A value the program writes into the current row reloads the editor: a whole selected text stays
// wholly selected, a caret stays where it stood.
TEST_P(InspectorBound, AValueWrittenByTheProgramKeepsTheEditorsSelection) {
    TInspectorForm F(false);
    TDataSet* DS = MakeDataSet(&F.Form, GetParam());
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataSource(Source);
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Insp->GetItemByFieldName(u"NAME"));
    ProcessMessages();
    TInplaceEdit* E = F.Insp->InplaceEditor();
    ASSERT_NE(E, nullptr);
    E->SelectAll();
    DS->Edit();
    DS->FieldByName(u"NAME")->SetAsString(u"three");
    EXPECT_EQ(E->Text(), u"three");
    EXPECT_EQ(E->SelStart(), 0);
    EXPECT_EQ(E->SelLength(), 5);
    E->SetSelStart(2);
    E->SetSelLength(0);
    DS->FieldByName(u"NAME")->SetAsString(u"four");
    EXPECT_EQ(E->Text(), u"four");
    EXPECT_EQ(E->SelStart(), 2);
    EXPECT_EQ(E->SelLength(), 0);
}

// Checking a bound item through its API, while another row is current, obeys the same read-only
// rules as typing: a read-only inspector, item or field keeps its value and its record browsing.
TEST_P(InspectorBound, CheckedWrittenThroughTheItemObeysReadOnly) {
    struct TCase {
        const char* Name;
        std::function<void(TInspectorForm&, TdaInspectorItem*, TDataSet*)> Lock;
        const char16_t* Stored;
        TDataSetState State;
    };
    const TCase Cases[] = {
        {"writable", [](TInspectorForm&, TdaInspectorItem*, TDataSet*) {}, u"yes", dsEdit},
        {"inspector read-only",
         [](TInspectorForm& F, TdaInspectorItem*, TDataSet*) { F.Insp->ReadOnly = true; }, u"no", dsBrowse},
        {"item read-only", [](TInspectorForm&, TdaInspectorItem* It, TDataSet*) { It->ReadOnly = true; },
         u"no", dsBrowse},
        {"field read-only",
         [](TInspectorForm&, TdaInspectorItem*, TDataSet* DS) {
             DS->FieldByName(u"ACTIVE")->SetReadOnly(true);
         },
         u"no", dsBrowse},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TInspectorForm F(false);
        TDataSet* DS = MakeDataSet(&F.Form, GetParam());
        auto* Source = new TDataSource(&F.Form);
        Source->SetDataSet(DS);
        F.Insp->SetDataSource(Source);
        ProcessMessages();
        TdaInspectorItem* Active = F.Insp->GetItemByFieldName(u"ACTIVE");
        Active->PickList()->Items()->Add(u"yes");
        Active->PickList()->Items()->Add(u"no");
        Active->PickList()->DisplayAsCheckbox = true;
        C.Lock(F, Active, DS);
        F.Insp->SetActiveItem(F.Insp->GetItemByFieldName(u"NAME"));
        EXPECT_NO_THROW(Active->SetChecked(true));
        EXPECT_EQ(DS->FieldByName(u"ACTIVE")->AsString(), C.Stored);
        EXPECT_EQ(DS->State(), C.State);
    }
}

// A custom control of any class with a data field is bound to its row's field, made
// borderless and read-only as the row is: its properties are set by name.
TEST_P(InspectorBound, ACustomControlOfAnyClassIsBoundByItsPropertyNames) {
    TInspectorForm F(false);
    TDataSet* DS = MakeDataSet(&F.Form, GetParam());
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataSource(Source);
    ProcessMessages();
    TdaInspectorItem* Name = F.Insp->GetItemByFieldName(u"NAME");
    ASSERT_NE(Name, nullptr);
    auto* Rich = new TdaDBRichEdit(&F.Form);
    Rich->SetVisible(false);
    Name->SetCustomControl(Rich);
    Name->ReadOnly = true;
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Name);
    ProcessMessages();
    ASSERT_EQ(F.Insp->CurrentCustomEdit(), Rich);
    EXPECT_EQ(Rich->Parent(), F.Insp);
    EXPECT_EQ(Rich->DataSource(), Source);
    EXPECT_EQ(Rich->DataField(), u"NAME");
    EXPECT_EQ(Rich->BorderStyle(), Controls::bsNone);
    EXPECT_TRUE(Rich->ReadOnly());

    // The dataset goes: the row's control and the shared picker let its fields go, and the control
    // is bound again when its row is shown.
    F.Insp->DefaultDateTimePicker()->SetDataField(u"ID");
    DS->Close();
    EXPECT_EQ(Rich->DataSource(), nullptr);
    EXPECT_EQ(Rich->DataField(), u"");
    EXPECT_EQ(F.Insp->DefaultDateTimePicker()->DataField(), u"");
    DS->Open();
    F.Insp->Invalidate();
    GrabControl(F.Insp);
    EXPECT_EQ(Rich->DataSource(), Source);
    EXPECT_EQ(Rich->DataField(), u"NAME");
}

// A dataset action offered to the inspector works on its data source's dataset, and the inspector
// tells its data link to whoever asks for it.
TEST_P(InspectorBound, ADataSetActionReachesTheDataSourceAndTheLinkIsAnswered) {
    TInspectorForm F(false);
    TDataSet* DS = MakeDataSet(&F.Form, GetParam());
    DS->Append();
    DS->FieldByName(u"ID")->SetAsInteger(2);
    DS->Post();
    DS->First();
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataSource(Source);
    ProcessMessages();
    EXPECT_EQ(F.Insp->Perform(CM_GETDATALINK), reinterpret_cast<LRESULT>(F.Insp->DataLink()));

    struct TNextRecord : TAction {
        using TAction::TAction;
        bool HandlesTarget(TObject* Target) override { return dynamic_cast<TDataSource*>(Target) != nullptr; }
        void ExecuteTarget(TObject* Target) override { static_cast<TDataSource*>(Target)->DataSet()->Next(); }
        void UpdateTarget(TObject* Target) override {
            SetEnabled(!static_cast<TDataSource*>(Target)->DataSet()->Eof());
        }
    } Next(nullptr);
    EXPECT_TRUE(F.Insp->UpdateAction(&Next));
    EXPECT_TRUE(Next.Enabled());
    EXPECT_TRUE(F.Insp->ExecuteAction(&Next));
    EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 2);
    DS->Last();
    DS->Next();
    EXPECT_TRUE(F.Insp->UpdateAction(&Next));
    EXPECT_FALSE(Next.Enabled()) << "at the end";

    F.Insp->SetDataSource(nullptr);
    EXPECT_FALSE(F.Insp->ExecuteAction(&Next)) << "no data source, no target";
}

// The inspector holds the focus while the control it hosts has it: a record move with a pick-list
// row's combo focused keeps that row's combo, focused, showing the new record's value, whether
// the program moves or a navigator button is clicked, with one record shown or two side by side.
TEST_P(InspectorBound, ARecordMoveKeepsTheFocusedPickListRowsCombo) {
    enum TRoad { rdNextCalled, rdNavigatorClicked };
    for (const int Columns : {1, 2})
        for (const TRoad Road : {rdNextCalled, rdNavigatorClicked}) {
            SCOPED_TRACE(std::string(Road == rdNextCalled ? "Next called" : "navigator's Next clicked") +
                         ", " + std::to_string(Columns) + " data columns");
            TInspectorForm F(false);
            F.Insp->SetDataColumns(Columns);
            TDataSet* DS = MakeDataSet(&F.Form, GetParam());
            DS->Append();
            DS->FieldByName(u"ID")->SetAsInteger(2);
            DS->FieldByName(u"NAME")->SetAsString(u"two");
            DS->FieldByName(u"ACTIVE")->SetAsString(u"yes");
            DS->Post();
            DS->First();
            auto* Source = new TDataSource(&F.Form);
            Source->SetDataSet(DS);
            auto* Nav = new TdaDBNavigator(&F.Form);
            Nav->SetParent(&F.Form);
            Nav->SetBounds(100, F.Insp->Height() + 10, 1, 25);
            Nav->SetDataSource(Source);
            F.Insp->SetDataSource(Source);
            ProcessMessages();
            TdaInspectorItem* Active = F.Insp->GetItemByFieldName(u"ACTIVE");
            Active->PickList()->Items()->Add(u"yes");
            Active->PickList()->Items()->Add(u"no");
            F.Insp->SetFocus();
            F.Insp->SetActiveItem(Active);
            ProcessMessages();
            TdaInspectorComboBox* Combo = F.Insp->DefaultCombo();
            ASSERT_TRUE(Combo && Combo->Focused());
            ASSERT_EQ(Combo->Text(), u"no");
            if (Road == rdNextCalled) {
                DS->Next();
            } else {
                TdaNavButton* Next = nullptr;
                for (int I = 0; I < Nav->Buttons()->Count(); ++I)
                    if (Nav->Buttons()->Buttons(I)->Style() == nbsNext) Next = Nav->Buttons()->Buttons(I);
                ASSERT_NE(Next, nullptr);
                ClickMessages(Nav,
                              TPoint(Next->Left() + Next->Width() / 2, Next->Top() + Next->Height() / 2));
            }
            ProcessMessages();
            EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 2);
            EXPECT_EQ(F.Insp->ActiveItem(), Active);
            EXPECT_EQ(F.Insp->CurrentCustomEdit(), Combo);
            EXPECT_TRUE(Combo->Visible());
            EXPECT_TRUE(Combo->Focused());
            EXPECT_EQ(Combo->Text(), u"yes");
        }
}

INSTANTIATE_TEST_SUITE_P(DataSets, InspectorBound, testing::Values(dkMemory, dkSQLite), [](const auto& I) {
    return std::string(I.param == dkMemory ? "Memory" : "SQLite");
});

// Posting reads a date as the library's edits do (a month by its name, a two-digit year in the
// century window) and a number as its display format shows it (separators, parentheses for a
// negative value), where the field's own conversion refuses the text.
TEST(InspectorBoundPosting, DatesAndDisplayFormattedNumbersAreReadAsTheLibraryShowsThem) {
    TFormatSettings Old = FormatSettings;
    TScopeExit Restore([&] { FormatSettings = Old; });
    FormatSettings.ShortDateFormat = u"d/m/yyyy";
    FormatSettings.DateSeparator = u'/';
    FormatSettings.DecimalSeparator = u'.';
    FormatSettings.ThousandSeparator = u',';
    FormatSettings.ShortMonthNames[3] = u"Apr";

    TInspectorForm F(false);
    auto* DS = new TMemDataSet(&F.Form);
    DS->FieldDefs().Add(u"WHEN", ftDate);
    DS->FieldDefs().Add(u"PRICE", ftFloat);
    DS->FieldDefs().Add(u"COUNT", ftInteger);
    DS->FieldDefs().Add(u"TOTAL", ftLargeint);
    DS->Open();
    DS->FieldByName(u"PRICE")->SetDisplayFormat(u"#,##0.00;(#,##0.00)");
    DS->FieldByName(u"COUNT")->SetDisplayFormat(u"#,##0");
    DS->FieldByName(u"TOTAL")->SetDisplayFormat(u"#,##0");
    DS->Append();
    DS->FieldByName(u"PRICE")->SetAsFloat(1);
    DS->FieldByName(u"COUNT")->SetAsInteger(1);
    DS->FieldByName(u"TOTAL")->SetAsInteger(1);
    DS->Post();
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataSource(Source);
    F.Insp->GetItemByFieldName(u"WHEN")->Options = {}; // the text editor, not the picker
    ProcessMessages();
    F.Insp->SetFocus();

    struct TCase {
        const char16_t* Field;
        const char16_t* Typed;
        Variant Stored;
    };
    TDateTime April3;
    ASSERT_TRUE(TryEncodeDate(2049, 4, 3, April3));
    const TCase Cases[] = {
        {u"PRICE", u"1,234.50", 1234.5},
        {u"COUNT", u"2,001", 2001},
        // A large integer takes the integer road.
        {u"TOTAL", u"12,345,678,901", Variant(Int64(12345678901LL))},
        {u"PRICE", u"(12.25)", -12.25},
        {u"WHEN", u"3/apr/49", Variant::FromDateTime(April3)},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(StringToUtf8(String(C.Field) + u" " + C.Typed));
        TdaInspectorItem* It = F.Insp->GetItemByFieldName(C.Field);
        ASSERT_NE(It, nullptr);
        F.Insp->SetActiveItem(It);
        ProcessMessages();
        ASSERT_TRUE(F.Insp->InplaceEditor() && F.Insp->InplaceEditor()->Focused());
        F.Insp->InplaceEditor()->SelectAll();
        F.Type(u"1");
        ASSERT_EQ(DS->State(), dsEdit);
        F.Insp->InplaceEditor()->SetText(C.Typed);
        EXPECT_NO_THROW(F.Insp->FlushContents());
        EXPECT_EQ(DS->FieldByName(C.Field)->Value(), C.Stored);
        DS->Cancel();
    }
}

// The hint of a memo value is the memo's whole text, as its cell shows it, not the memo's
// "(MEMO)" display text.
TEST(InspectorBoundHints, AMemoValueTooLongForItsCellHasItsWholeTextInTheHint) {
    TInspectorForm F(false);
    auto* DS = new TMemDataSet(&F.Form);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"NOTES", ftMemo);
    DS->Open();
    const String Notes = u"the board resets when the serial monitor opens, so wait for it first";
    DS->Append();
    DS->FieldByName(u"ID")->SetAsInteger(1);
    DS->FieldByName(u"NOTES")->SetAsString(Notes);
    DS->Post();
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataSource(Source);
    F.Insp->SetOptions(F.Insp->Options() + TdaDataInspectorOptions{ovShowCellHints});
    F.Other->SetFocus();
    ProcessMessages();
    TdaInspectorItem* Item = F.Insp->GetItemByFieldName(u"NOTES");
    ASSERT_NE(Item, nullptr);
    MouseMessage(F.Insp, WM_MOUSEMOVE, F.CellCenter(1, F.Insp->GetRowByItem(Item)));
    ASSERT_NE(F.Insp->CellHintWindow(), nullptr);
    EXPECT_EQ(F.Insp->CellHintWindow()->Caption(), Notes);
}

// A binary blob's cell shows its marker as any text is shown, by the row's alignment; the two
// large-object types show their whole text as a memo does, whatever the row's alignment, and
// in their hint. The table layer makes no fields of those types itself, so the program makes them here.
TEST(InspectorBoundPainting, ABinaryBlobShowsItsMarkerAndLargeObjectsTheirWholeText) {
    struct TLargeObjectField : TMemoField {
        TLargeObjectField(TComponent* Owner, TFieldType Type) : TMemoField(Owner, Type) {}
    };
    TInspectorForm F(false, 284, 200);
    auto* DS = new TMemDataSet(&F.Form);
    auto Add = [&](TField* Fld, const char16_t* Name, TFieldType Stored, int Size = 0) {
        DS->FieldDefs().Add(Name, Stored, Size);
        Fld->SetFieldName(Name);
        Fld->SetSize(Size);
        Fld->SetDataSet(DS);
    };
    Add(new TStringField(&F.Form), u"MARK", ftString, 20);
    Add(new TBlobField(&F.Form), u"DATA", ftBlob);
    Add(new TMemoField(&F.Form), u"NOTES", ftMemo);
    Add(new TLargeObjectField(&F.Form, ftOraClob), u"CLOB", ftMemo);
    Add(new TLargeObjectField(&F.Form, ftOraBlob), u"LOB", ftMemo);
    DS->Open();
    const String Notes = u"the board resets when the serial monitor opens, so wait for it first";
    DS->Append();
    DS->FieldByName(u"MARK")->SetAsString(u"(BLOB)");
    static_cast<TBlobField*>(DS->FieldByName(u"DATA"))->SetAsBytes(TBytes{'x', 'y', 0x01, 'z', 'q', 'w'});
    DS->FieldByName(u"NOTES")->SetAsString(Notes);
    DS->FieldByName(u"CLOB")->SetAsString(Notes);
    DS->FieldByName(u"LOB")->SetAsString(Notes);
    DS->Post();
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataSource(Source);
    F.Other->SetFocus();
    ProcessMessages();
    for (const char16_t* Name : {u"MARK", u"DATA", u"NOTES", u"CLOB", u"LOB"})
        F.Insp->GetItemByFieldName(Name)->Alignment = taRightJustify;
    F.Insp->Invalidate();
    auto Pic = GrabControl(F.Insp);
    auto SameCell = [&](const char16_t* A, const char16_t* B) {
        const TRect Ra = F.Insp->CellRect(1, F.Insp->GetRowByItem(F.Insp->GetItemByFieldName(A)));
        const TRect Rb = F.Insp->CellRect(1, F.Insp->GetRowByItem(F.Insp->GetItemByFieldName(B)));
        if (Ra.Width() != Rb.Width() || Ra.Height() != Rb.Height() || Ra.Bottom > F.Insp->ClientHeight())
            return false;
        for (int Y = 1; Y < Ra.Height() - 1; ++Y)
            for (int X = 1; X < Ra.Width() - 1; ++X)
                if (PixelOf(*Pic, 2 + Ra.Left + X, 2 + Ra.Top + Y) !=
                    PixelOf(*Pic, 2 + Rb.Left + X, 2 + Rb.Top + Y))
                    return false;
        return true;
    };
    EXPECT_TRUE(SameCell(u"DATA", u"MARK"));
    EXPECT_FALSE(SameCell(u"NOTES", u"MARK"));
    EXPECT_TRUE(SameCell(u"CLOB", u"NOTES"));
    EXPECT_TRUE(SameCell(u"LOB", u"NOTES"));

    F.Insp->SetOptions(F.Insp->Options() + TdaDataInspectorOptions{ovShowCellHints});
    MouseMessage(F.Insp, WM_MOUSEMOVE,
                 F.CellCenter(1, F.Insp->GetRowByItem(F.Insp->GetItemByFieldName(u"CLOB"))));
    ASSERT_NE(F.Insp->CellHintWindow(), nullptr);
    EXPECT_EQ(F.Insp->CellHintWindow()->Caption(), Notes);
}
