// Typing into a bound edit with an edit mask while the dataset browses: the first key puts the
// record in edit, every typed character reaches the text, and leaving stores what was typed.
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDBSpinEdit.h"
#include "EditTestSupport.h"

namespace {

class MaskedInput : public TBoundEditForm {
protected:
    // The form is shown after binding, so the edit gets its window with the field and mask already
    // set.
    template <class T> T* Bind(T* E, const String& FieldName) {
        E->SetParent(Form);
        E->SetBounds(10, 10, 200, 21);
        E->SetDataSource(Source);
        E->SetDataField(FieldName);
        Form->Show();
        return E;
    }
    // Types over the selected text of the focused edit, then leaves it.
    void TypeAndLeave(TdaDBCustomEdit* E, const String& Text) {
        E->SetFocus();
        // Selecting all makes the typed characters replace the field's current text.
        E->SelectAll();
        TypeChars(E, Text);
        // Moving the focus to Other is what leaves the edit and stores the typed text.
        Other->SetFocus();
        ProcessMessages();
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(DataSets, MaskedInput, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(MaskedInput, TypingIntoABrowsedRecordIsStored) {
    for (const TMaskedCase& C : MaskedCases) {
        // A spin edit takes only what a number may hold.
        for (const bool Spin : {false, Pos(u"L", C.Mask) == 0}) {
            SCOPED_TRACE(StringToUtf8(String(C.FieldName) + u" " + C.Mask + u" " + C.Typed) +
                         (Spin ? " spin" : ""));
            DS->FieldByName(C.FieldName)->SetEditMask(C.Mask);
            TdaDBCustomEdit* E =
                Spin ? static_cast<TdaDBCustomEdit*>(Bind(new TdaDBSpinEdit(Form), C.FieldName))
                     : Bind(new TdaDBEdit(Form), C.FieldName);
            // The record starts in browse, so the first typed key must be the one that puts it
            // into edit.
            ASSERT_EQ(DS->State(), dsBrowse);
            TReportedErrors Errors;
            TypeAndLeave(E, C.Typed);
            EXPECT_TRUE(Errors.Messages.empty())
                << (Errors.Messages.empty() ? "" : StringToUtf8(Errors.Messages[0]));
            EXPECT_TRUE(Other->Focused());
            ASSERT_EQ(DS->State(), dsEdit);
            EXPECT_EQ(DS->FieldByName(C.FieldName)->AsString(), C.Stored);
            DS->Post();
            DS->Close();
            DS->Open();
            // Closing and reopening reads the value back from the dataset's storage.
            EXPECT_EQ(DS->FieldByName(C.FieldName)->AsString(), C.Stored) << "read back from the store";
            DS->FieldByName(C.FieldName)->SetEditMask(C.Mask);
            // Each pass binds a fresh edit.
            delete E;
        }
    }
}

TEST_P(MaskedInput, BackspaceAndDeleteOnABrowsedRecordEditIt) {
    DS->FieldByName(u"NAME")->SetEditMask(u"999;0;_");
    DS->Edit();
    DS->FieldByName(u"NAME")->SetAsString(u"123");
    DS->Post();
    TdaDBEdit* E = Bind(new TdaDBEdit(Form), u"NAME");
    E->SetFocus();
    E->SetSelStart(3);
    E->SetSelLength(0);
    // The caret is after the last digit, so backspace removes the 3; delete at position 0 then
    // removes the 1, leaving "2".
    KeyMessages(E, VK_BACK);
    E->SetSelStart(0);
    E->SetSelLength(0);
    KeyMessages(E, VK_DELETE);
    Other->SetFocus();
    ProcessMessages();
    ASSERT_EQ(DS->State(), dsEdit);
    // Trim drops any padding the mask leaves around the remaining digit.
    EXPECT_EQ(Trim(DS->FieldByName(u"NAME")->AsString()), u"2");
}

TEST_P(MaskedInput, ARecordThatCannotBeEditedKeepsItsValue) {
    DS->FieldByName(u"NAME")->SetEditMask(u"000;0;_");
    TdaDBEdit* E = Bind(new TdaDBEdit(Form), u"NAME");
    E->SetReadOnly(true);
    TypeAndLeave(E, u"12");
    EXPECT_EQ(DS->State(), dsBrowse);
    // The typed "12" never reaches the field, which keeps its value "one".
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"one");
}
