// Picture masks of a bound inspector: with PictureMaskFromDataSet the in-place editor takes the
// field's mask from the dataset's PictureMasks list, checks the field's text as it takes the
// focus, refuses characters the mask does not allow and keeps the user in the row while the text
// is incomplete.
#include "InspectorTestSupport.h"

#include "platform/base/TypeInfo.h"
#include "platform/data/MemDataSet.h"
#include "support/ThreadTestSupport.h"

namespace {

// A dataset that keeps picture masks per field, as the library's own datasets do.
class TMaskKeepingTable : public TMemDataSet {
    DECLARE_CLASS(TMaskKeepingTable, TMemDataSet)
public:
    explicit TMaskKeepingTable(TComponent* AOwner) : TMemDataSet(AOwner) {}
    TStringList Masks;
    TStringList* PictureMasks() { return &Masks; }

private:
    static void Published(TPublisher<TMaskKeepingTable>& P) {
        P.Property(u"PictureMasks", &TMaskKeepingTable::PictureMasks);
    }
};

struct TMaskedInspector {
    std::vector<bool> Checks;
    TInspectorForm F{false};
    TMaskKeepingTable* Table = new TMaskKeepingTable(&F.Form);
    TDataSource* Source = new TDataSource(&F.Form);

    explicit TMaskedInspector(bool FromDataSet) {
        Table->FieldDefs().Add(u"NAME", ftString, 20);
        Table->FieldDefs().Add(u"CODE", ftString, 10);
        Table->Open();
        Table->Append();
        Table->FieldByName(u"NAME")->SetAsString(u"one");
        Table->FieldByName(u"CODE")->SetAsString(u"12");
        Table->Post();
        Table->Masks.Add(u"CODE\t##-##\tT\tT");
        Source->SetDataSet(Table);
        F.Insp->PictureMaskFromDataSet = FromDataSet;
        F.Insp->SetDataSource(Source);
        F.Insp->OnCheckValue = [this](TObject*, bool Pass) { Checks.push_back(Pass); };
        ProcessMessages();
    }
    TdaDataInspectorEdit* Editor() { return static_cast<TdaDataInspectorEdit*>(F.Insp->InplaceEditor()); }
    // Puts the focus into the CODE row's editor with its whole text selected.
    TdaInspectorItem* EnterCode() {
        TdaInspectorItem* Code = F.Insp->GetItemByFieldName(u"CODE");
        F.Insp->SetActiveItem(F.Insp->GetItemByFieldName(u"NAME"));
        F.Insp->SetFocus();
        ProcessMessages();
        F.Key(VK_DOWN);
        EXPECT_EQ(F.Insp->ActiveItem(), Code);
        EXPECT_TRUE(Editor()->Focused());
        Editor()->SelectAll();
        return Code;
    }
};

} // namespace

TEST(InspectorMask, TheDatasetsMaskChecksTypingAndKeepsAnIncompleteValueInItsRow) {
    TMaskedInspector M(true);
    TExceptionCatcher Errors;
    // The item's own settings give way to the dataset's: its mask and its leave to exit.
    TdaInspectorItem* Code = M.F.Insp->GetItemByFieldName(u"CODE");
    Code->Picture()->SetPictureMask(u"&&&");
    Code->Picture()->SetAllowInvalidExit(true);
    M.EnterCode();
    EXPECT_EQ(M.Editor()->Picture()->PictureMask(), u"##-##");
    EXPECT_FALSE(M.Editor()->Picture()->AllowInvalidExit());
    // The stored "12" is checked as the editor takes the focus: incomplete.
    ASSERT_FALSE(M.Checks.empty());
    EXPECT_FALSE(M.Checks.back());

    // A letter is refused; digits are taken and the literal is filled in.
    M.F.Type(u"3x4");
    EXPECT_EQ(M.Editor()->Text(), u"34-");
    // Leaving with an incomplete value: the error, the row kept, the field untouched.
    M.F.Key(VK_UP);
    EXPECT_EQ(Errors.Messages,
              std::vector<String>{u"Invalid input value.  Use escape key to abandon changes"});
    EXPECT_EQ(M.F.Insp->ActiveItem(), Code);
    EXPECT_EQ(M.Table->FieldByName(u"CODE")->AsString(), u"12");

    // Completed, the value goes into the record and the cursor moves on.
    M.F.Type(u"56");
    EXPECT_EQ(M.Editor()->Text(), u"34-56");
    M.F.Key(VK_UP);
    EXPECT_EQ(Errors.Messages.size(), 1u);
    EXPECT_EQ(M.Table->FieldByName(u"CODE")->AsString(), u"34-56");
    EXPECT_EQ(M.F.Insp->ActiveItem(), M.F.Insp->GetItemByFieldName(u"NAME"));
}

// Moving to the masked row while the editor keeps the focus checks that row's stored text, as
// the editor's taking the focus does.
TEST(InspectorMask, MovingIntoTheMaskedRowWithTheEditorFocusedChecksItsText) {
    TMaskedInspector M(true);
    TdaInspectorItem* Name = M.F.Insp->GetItemByFieldName(u"NAME");
    TdaInspectorItem* Code = M.F.Insp->GetItemByFieldName(u"CODE");
    M.F.Insp->SetFocus();
    M.F.Insp->SetActiveItem(Code);
    M.F.Insp->SetActiveItem(Name);
    ProcessMessages();
    ASSERT_TRUE(M.Editor() && M.Editor()->Focused());
    M.Checks.clear();
    M.F.Key(VK_DOWN);
    ASSERT_EQ(M.F.Insp->ActiveItem(), Code);
    ASSERT_TRUE(M.Editor()->Focused());
    ASSERT_FALSE(M.Checks.empty());
    EXPECT_FALSE(M.Checks.back()); // "12" is incomplete for ##-##
}

TEST(InspectorMask, WithoutTheSwitchTheItemsOwnPictureApplies) {
    TMaskedInspector M(false);
    TExceptionCatcher Errors;
    M.F.Insp->GetItemByFieldName(u"CODE")->Picture()->SetAllowInvalidExit(true);
    M.EnterCode();
    EXPECT_EQ(M.Editor()->Picture()->PictureMask(), u"");
    EXPECT_TRUE(M.Checks.empty()) << "nothing checked on entry";
    M.F.Type(u"3x");
    M.F.Key(VK_UP);
    EXPECT_TRUE(Errors.Messages.empty());
    EXPECT_EQ(M.Table->FieldByName(u"CODE")->AsString(), u"3x");
}

TEST(InspectorMask, ADoubleClickOnAnUnboundRowWithAnIncompleteMaskedTextChangesNothing) {
    TInspectorForm F(false);
    F.Insp->Items()->Add()->SetCaption(u"Name");
    TdaInspectorItem* Parent = F.Insp->Items()->Add();
    Parent->SetCaption(u"Date");
    Parent->Picture()->SetPictureMask(u"##-##");
    Parent->Items()->Add()->SetCaption(u"Day");
    Parent->SetExpanded(true);
    F.Insp->ApplySettings();
    ProcessMessages();
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Parent);
    ProcessMessages();
    auto* E = static_cast<TdaDataInspectorEdit*>(F.Insp->InplaceEditor());
    ASSERT_TRUE(E && E->Shown() && E->HavePictureMask());
    F.Type(u"1");
    ASSERT_FALSE(E->IsValidPictureValue(E->Text()));
    // Its caption cell: a double click there would fold the item away.
    DoubleClickMessages(F.Insp, F.CellCenter(0, F.Insp->Row()));
    EXPECT_TRUE(Parent->Expanded());
    EXPECT_EQ(F.Insp->ActiveItem(), Parent);
    // A complete text lets the same double click through.
    F.Type(u"234");
    ASSERT_TRUE(E->IsValidPictureValue(E->Text()));
    DoubleClickMessages(F.Insp, F.CellCenter(0, F.Insp->Row()));
    EXPECT_FALSE(Parent->Expanded());
}

// Backspace checks the text it leaves, as a typed character checks the text it makes.
TEST(InspectorMask, BackspaceInAMaskedEditorChecksTheTextLeft) {
    TInspectorForm F(false);
    F.Insp->Items()->Add()->SetCaption(u"Name");
    TdaInspectorItem* It = F.Insp->Items()->Add();
    It->SetCaption(u"Count");
    // Two digits and an optional third.
    It->Picture()->SetPictureMask(u"##[#]");
    std::vector<bool> Checks;
    F.Insp->OnCheckValue = [&](TObject*, bool Pass) { Checks.push_back(Pass); };
    F.Insp->ApplySettings();
    ProcessMessages();
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(It);
    ProcessMessages();
    F.Type(u"123");
    auto* E = static_cast<TdaDataInspectorEdit*>(F.Insp->InplaceEditor());
    ASSERT_TRUE(E && E->Focused());
    EXPECT_EQ(E->Text(), u"123");
    EXPECT_EQ(Checks, (std::vector<bool>{false, true, true}));
    F.Key(VK_BACK);
    EXPECT_EQ(E->Text(), u"12");
    EXPECT_EQ(Checks, (std::vector<bool>{false, true, true, true}));
    F.Key(VK_BACK);
    EXPECT_EQ(E->Text(), u"1");
    EXPECT_EQ(Checks, (std::vector<bool>{false, true, true, true, false}));
}

// A character is checked where it is typed, over the selection: in the middle of the text as at
// its end, every character above 31 (U+00FF too); a refused one at the end is dropped, in the
// middle it is left to the editor, and only an accepted one is reported to OnCheckValue.
TEST(InspectorMask, ATypedCharacterIsCheckedWhereverTheCaretIs) {
    struct TCase {
        const char* Name;
        const char16_t* Mask;
        bool AutoFill;
        const char16_t* Start;
        int SelStart, SelLength;
        const char16_t* Typed;
        const char16_t* Text;
        int Caret;
        std::vector<bool> Checks;
    };
    const TCase Cases[] = {
        {"MiddleCompletes", u"###", false, u"13", 1, 0, u"2", u"123", 2, {true}},
        {"MiddleIncomplete", u"####", false, u"13", 1, 0, u"2", u"123", 2, {false}},
        {"SelectionReplaced", u"###", false, u"139", 0, 1, u"2", u"239", 1, {true}},
        {"AllReplaced", u"###", false, u"123", 0, 3, u"4", u"4", 1, {false}},
        {"LastOfLatinOneRefusedAtTheEnd", u"###", false, u"12", 2, 0, u"\u00FF", u"12", 2, {}},
        {"LetterRefusedAtTheEnd", u"###", false, u"12", 2, 0, u"x", u"12", 2, {}},
        {"RefusedInTheMiddleLeftToTheEditor", u"###", false, u"13", 1, 0, u"x", u"1x3", 2, {}},
        {"AutoFillPutsTheLiteralBefore", u"##-##", true, u"12", 2, 0, u"3", u"12-3", 4, {false}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TInspectorForm F(false);
        F.Insp->Items()->Add()->SetCaption(u"Name");
        TdaInspectorItem* It = F.Insp->Items()->Add();
        It->SetCaption(u"Code");
        It->Picture()->SetPictureMask(C.Mask);
        It->Picture()->SetAutoFill(C.AutoFill);
        It->SetEditText(C.Start);
        std::vector<bool> Checks;
        F.Insp->OnCheckValue = [&](TObject*, bool Pass) { Checks.push_back(Pass); };
        F.Insp->ApplySettings();
        ProcessMessages();
        F.Insp->SetFocus();
        F.Insp->SetActiveItem(It);
        ProcessMessages();
        auto* E = static_cast<TdaDataInspectorEdit*>(F.Insp->InplaceEditor());
        ASSERT_TRUE(E && E->Focused());
        ASSERT_EQ(E->Text(), C.Start);
        E->SetSelStart(C.SelStart);
        E->SetSelLength(C.SelLength);
        Checks.clear();
        F.Type(C.Typed);
        EXPECT_EQ(E->Text(), C.Text);
        EXPECT_EQ(E->SelStart(), C.Caret);
        EXPECT_EQ(Checks, C.Checks);
    }
}
