// The field-bound masked edit on real datasets: showing and posting a field, picture masks while
// typing and on leaving, reading dates and numbers back, keys, paste and the Space-key entry.
#include "dataaware/edits/daDBEdit.h"
#include "EditTestSupport.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daIntl.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Grids.h"

namespace {

class DBEdit : public TBoundEditForm {
protected:
    // Parents the edit on Form, binds it to Source and FieldName, and only then shows the form so
    // the edit has a window and can take the focus. Tests that make several edits in one run
    // delete each one before making the next, so only one edit is bound at a time.
    TdaDBEdit* NewEdit(const String& FieldName) {
        auto* E = new TdaDBEdit(Form);
        E->SetParent(Form);
        E->SetBounds(10, 10, 200, 21);
        E->SetDataSource(Source);
        E->SetDataField(FieldName);
        Form->Show();
        return E;
    }
    // Types into the focused edit, then leaves it.
    void TypeAndLeave(TdaDBEdit* E, const String& Text) {
        // SelectAll makes the typed text replace the shown value rather than add to it. Moving the
        // focus to Other then runs the edit's leaving path, where the text is checked and written
        // to the field.
        E->SetFocus();
        E->SelectAll();
        TypeChars(E, Text);
        Other->SetFocus();
    }
};

} // namespace

// Each TEST_P below runs once per dataset kind, dkMemory and dkSQLite, and KindName turns the kind
// into the readable suffix of the test name.
INSTANTIATE_TEST_SUITE_P(DataSets, DBEdit, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(DBEdit, ShowsTheFieldAndPostsTheTypedTextOnLeaving) {
    TdaDBEdit* E = NewEdit(u"NAME");
    EXPECT_EQ(E->Text(), u"one");
    // The limit of 20 is taken from the field's size, not set on the edit.
    EXPECT_EQ(E->MaxLength(), 20) << "a text field's size limits the text";
    TypeAndLeave(E, u"two");
    EXPECT_TRUE(Other->Focused());
    // Leaving writes the text to the field but does not post, so the record is still in dsEdit.
    // Posting, closing and reopening below shows that the value was stored and that the edit shows
    // the reopened record.
    EXPECT_EQ(DS->State(), dsEdit);
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"two");
    DS->Post();
    DS->Close();
    DS->Open();
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"two");
    EXPECT_EQ(E->Text(), u"two") << "the edit follows the reopened dataset";
}

TEST_P(DBEdit, DatesFollowTheEditsCenturyWindow) {
    struct TCase {
        int Epoch;
        const char16_t* Text;
        int Year;
    };
    // Epoch 0 splits two-digit years at 50: 49 becomes 2049 and 50 becomes 1950. Epoch 1980 makes
    // the window 1980 to 2079, so 79 becomes 2079 and 80 stays 1980.
    for (const TCase& C : {TCase{0, u"1/2/49", 2049}, TCase{0, u"1/2/50", 1950}, TCase{1980, u"1/2/79", 2079},
                           TCase{1980, u"1/2/80", 1980}}) {
        TdaDBEdit* E = NewEdit(u"BORN");
        E->SetEpochYear(C.Epoch);
        TypeAndLeave(E, C.Text);
        EXPECT_EQ(DS->FieldByName(u"BORN")->AsDateTime(), EncodeDate(C.Year, 1, 2)) << StringToUtf8(C.Text);
        // Cancel drops the written date, so the next case starts again from the stored record.
        DS->Cancel();
        delete E;
    }
}

TEST_P(DBEdit, NumbersShownWithADisplayFormatReadBack) {
    struct TCase {
        const char16_t* FieldName;
        const char16_t* Format;
        const char16_t* Text;
        double Value;
    };
    for (const TCase& C :
         {TCase{u"PRICE", u"#,##0.00", u"1,234.50", 1234.5}, TCase{u"BIG", u"#,##0", u"1,234.60", 1235},
          TCase{u"COUNT", u"#,##0", u"12.6", 13}, TCase{u"COUNT", u"#,##0", u"12.5", 12}}) {
        TdaDBEdit* E = NewEdit(C.FieldName);
        E->SetDisplayFormat(C.Format);
        DS->Edit();
        E->SetFocus();
        // InitText places the text without typing it, and WriteModified(true) marks it as changed.
        // Leaving then writes it to the field, which is the value read back below.
        E->InitText(C.Text);
        E->WriteModified(true);
        Other->SetFocus();
        EXPECT_DOUBLE_EQ(DS->FieldByName(C.FieldName)->AsFloat(), C.Value) << StringToUtf8(C.Text);
        DS->Cancel();
        delete E;
    }
}

TEST_P(DBEdit, AnUnreadableDateOrNumberIsReportedAndKeepsTheFocus) {
    for (const char16_t* FieldName : {u"BORN", u"PRICE"}) {
        TdaDBEdit* E = NewEdit(FieldName);
        // The display format is set for both fields; for BORN it is only there so that both cases
        // run the same steps.
        E->SetDisplayFormat(u"#,##0.00");
        E->SetFocus();
        E->SelectAll();
        // A date the calendar lacks; a number the display format cannot read.
        TypeChars(E, String(FieldName) == u"BORN" ? u"2/30/2026" : u"-");
        // The move to Other must be refused with a message. Both typed texts fail the edit's own
        // reading: February has no 30th day, and "-" alone is no number under the format.
        EXPECT_FALSE(FocusRefusedWith(Other).empty()) << StringToUtf8(FieldName);
        // Lets the pending focus messages run before the checks, so the focus has settled back on
        // the edit.
        ProcessMessages();
        EXPECT_TRUE(E->Focused()) << "the user's text is not dropped";
        // After the refusal the whole text is selected, ready to be typed over.
        EXPECT_EQ(E->SelLength(), static_cast<int>(E->Text().size()));
        EXPECT_TRUE(E->Modified());
        // Nothing reached the field, so it is still null, but the edit still holds the typed text
        // as modified.
        EXPECT_TRUE(DS->FieldByName(FieldName)->IsNull());
        DS->Cancel();
        Other->SetFocus();
        delete E;
    }
}

// Numbers line up on the right and everything else on the left, by the field bound; a text the
// edit's own date or number reading cannot take meets the field's conversion and its message.
TEST_P(DBEdit, AlignmentComesFromTheFieldAndAnUnreadableTextMeetsTheFieldsConversion) {
    TdaDBEdit* E = NewEdit(u"NAME");
    // A single edit is rebound to each field with SetDataField; the alignment follows the field
    // each time it is bound.
    for (const auto& [FieldName, Align] :
         {std::pair{u"COUNT", taRightJustify}, std::pair{u"NAME", taLeftJustify},
          std::pair{u"PRICE", taRightJustify}, std::pair{u"BORN", taLeftJustify},
          std::pair{u"BIG", taRightJustify}}) {
        E->SetDataField(FieldName);
        EXPECT_EQ(E->PaintAlignment(), Align) << StringToUtf8(FieldName);
    }
    delete E;
    for (const auto& [FieldName, Typed] : {std::pair{u"BORN", u"2/30/2026"}, std::pair{u"PRICE", u"-"}}) {
        String FieldSays;
        // The field's own SetText is called first so that its conversion message is on hand; the
        // edit must later report exactly that text.
        try {
            DS->Edit();
            DS->FieldByName(FieldName)->SetText(Typed);
        } catch (const Exception& X) {
            FieldSays = X.Message();
        }
        DS->Cancel();
        // ASSERT stops the case if the field took the text, because comparing against an empty
        // message would prove nothing.
        ASSERT_FALSE(FieldSays.empty()) << StringToUtf8(FieldName);
        E = NewEdit(FieldName);
        E->SetDisplayFormat(u"#,##0.00");
        E->SetFocus();
        E->SelectAll();
        TypeChars(E, Typed);
        EXPECT_EQ(FocusRefusedWith(Other), FieldSays) << StringToUtf8(FieldName);
        DS->Cancel();
        Other->SetFocus();
        delete E;
    }
}

TEST_P(DBEdit, PictureMaskFillsLiteralsAndRefusesWrongCharacters) {
    TdaDBEdit* E = NewEdit(u"NAME");
    E->Picture()->SetPictureMask(u"###-####");
    E->SetFocus();
    E->SelectAll();
    // With ###-####, the dash is inserted by itself after the third digit, so typing 5551 gives
    // 555-1.
    TypeChars(E, u"5551");
    EXPECT_EQ(E->Text(), u"555-1") << "the literal is filled in";
    TypeChars(E, u"x");
    EXPECT_EQ(E->Text(), u"555-1") << "a character the mask refuses at the end is dropped";
    // Posting an incomplete value is refused with the validation message.
    {
        // The value is only five of the eight mask places, so leaving is refused with this message
        // and the field keeps "one".
        EXPECT_EQ(FocusRefusedWith(Other), u"Invalid input value.  Use escape key to abandon changes");
        ProcessMessages();
        EXPECT_TRUE(E->Focused());
        EXPECT_TRUE(DS->FieldByName(u"NAME")->AsString() == u"one");
    }
    // Position 5 is the end of "555-1"; typing 212 there completes all eight places, and then
    // leaving is allowed and writes the value.
    E->SetSelStart(5);
    TypeChars(E, u"212");
    EXPECT_EQ(E->Text(), u"555-1212");
    Other->SetFocus();
    EXPECT_TRUE(Other->Focused());
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"555-1212");
}

// An unbound edit with a mask and a plain edit to leave it for, by a program or by a click.
struct TRefusingEditForm {
    // Form is declared before E and Other, so it is built first and exists when they are created
    // with it as their owner.
    TForm Form{nullptr};
    TdaDBEdit* E = new TdaDBEdit(&Form);
    TEdit* Other = new TEdit(&Form);
    TRefusingEditForm() {
        E->SetParent(&Form);
        Other->SetParent(&Form);
        Other->SetTop(40);
        // Loaded is called by hand, as in each unbound test here, because the edit is built in
        // code rather than loaded from a form.
        E->Loaded();
    }
    // Types Text over the edit's text and leaves it, then lets the pending messages run.
    void TypeAndLeave(const String& Text, bool ByClick) {
        E->SetFocus();
        E->SelectAll();
        TypeChars(E, Text);
        // A synthesized system click and a call to SetFocus leave the edit by different paths; the
        // tests run both.
        if (ByClick)
            SynthSystemClick(Other, {5, 5});
        else
            Other->SetFocus();
        // Any focus restoring that was queued runs here, before the caller checks where the focus
        // is.
        ProcessMessages();
    }
};

TEST(DBEditUnbound, AnIncompletePictureKeepsTheFocusSilentlyUnlessAllowed) {
    TRefusingEditForm F;
    F.E->Picture()->SetPictureMask(u"###-####");
    F.Form.Show();
    for (bool ByClick : {false, true}) {
        SCOPED_TRACE(ByClick ? "by a click" : "by the program");
        // TReportedErrors collects any error messages shown while it lives, so the check below can
        // prove that none was shown.
        TReportedErrors Errors;
        // "12" fills only two of the mask's places. The edit takes the focus back and sets
        // DoExitPictureError, and the same happens whether it is left by the program or by a
        // click.
        F.TypeAndLeave(u"12", ByClick);
        EXPECT_TRUE(F.E->Focused());
        EXPECT_EQ(F.Form.ActiveControl(), F.E);
        EXPECT_TRUE(F.E->DoExitPictureError);
        EXPECT_EQ(F.E->SelLength(), 2) << "the text is selected";
        EXPECT_TRUE(Errors.Messages.empty()) << "no message for a picture on leaving";
    }
    // With AllowInvalidExit the same incomplete text may leave, and the flag is cleared.
    F.E->Picture()->SetAllowInvalidExit(true);
    F.TypeAndLeave(u"12", false);
    EXPECT_TRUE(F.Other->Focused());
    EXPECT_FALSE(F.E->DoExitPictureError);
}

TEST(DBEditUnbound, ARegexExitWhoseErrorTheApplicationSilencesKeepsTheFocusOnce) {
    TRefusingEditForm F;
    F.E->RegexMask()->SetMask(u"^[0-9]+$");
    F.E->RegexMask()->SetErrorMessage(u"digits only");
    int Calls = 0;
    // Setting DoDefault to false silences the error. The edit still keeps the focus, and the test
    // counts how often the handler runs for one attempt to leave.
    daGlobalIntl->OnValidationErrorUsingMask = [&](TObject*, TField*, String& Msg, bool& DoDefault) {
        EXPECT_EQ(Msg, u"digits only");
        // A road that refused again and again lets the error through after a while, so that it
        // ends (the error stops it) rather than overflowing the stack.
        DoDefault = ++Calls > 20;
    };
    // The global handler is cleared when the test ends, even after a failed ASSERT, so that later
    // tests do not run this lambda.
    TScopeExit Forget([] { daGlobalIntl->OnValidationErrorUsingMask = nullptr; });
    F.Form.Show();
    for (bool ByClick : {false, true}) {
        SCOPED_TRACE(ByClick ? "by a click" : "by the program");
        Calls = 0;
        F.TypeAndLeave(u"1a", ByClick);
        // A single attempt to leave asks the handler exactly once, whether by the program or by a
        // click.
        EXPECT_EQ(Calls, 1);
        EXPECT_TRUE(F.E->Focused());
        EXPECT_EQ(F.Form.ActiveControl(), F.E);
        EXPECT_EQ(F.E->Text(), u"1a");
        EXPECT_EQ(F.E->SelLength(), 2) << "the text is selected";
    }
}

TEST(DBEditUnbound, TheBorderIsAlwaysThreeDimensional) {
    TForm Form(nullptr);
    auto* E = new TdaDBEdit(&Form);
    EXPECT_TRUE(E->Is3DBorder());
    // Neither turning Ctl3D off nor removing the border changes Is3DBorder.
    E->SetCtl3D(false);
    E->SetBorderStyle(Controls::bsNone);
    EXPECT_TRUE(E->Is3DBorder());
}

TEST(DBEditBound, AnIncompletePictureIsHandedToTheDataSetsHandlerInsteadOfTheMessage) {
    TEditLocale Locale;
    TForm Form(nullptr);
    auto* DS = new TCheckedTable(&Form);
    DS->FieldDefs().Add(u"PHONE", ftString, 20);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"PHONE")->SetAsString(u"555-1212");
    DS->Post();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    std::vector<std::pair<TDataSet*, TField*>> Calls;
    // The handler records who called it and then refuses through Abort, which raises EAbort.
    DS->OnInvalidValue = [&](TDataSet* D, TField* F) {
        Calls.emplace_back(D, F);
        Abort(); // the handler refuses the value in its own way
    };
    auto* E = new TdaDBEdit(&Form);
    auto* Other = new TEdit(&Form);
    E->SetParent(&Form);
    Other->SetParent(&Form);
    Other->SetTop(40);
    E->SetDataSource(Source);
    E->SetDataField(u"PHONE");
    E->Picture()->SetPictureMask(u"###-####");
    Form.Show();
    E->SetFocus();
    E->SelectAll();
    TypeChars(E, u"5551");
    // With an OnInvalidValue handler set, the incomplete picture goes to the handler instead of
    // the message. The handler's EAbort leaves through SetFocus.
    EXPECT_THROW(Other->SetFocus(), EAbort) << "the handler's silent refusal reaches the program";
    ProcessMessages();
    // The handler ran exactly once, with this dataset and the PHONE field. The field keeps the
    // value it had before, and the focus stays in the edit.
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].first, DS);
    EXPECT_EQ(Calls[0].second, DS->FieldByName(u"PHONE"));
    EXPECT_TRUE(E->Focused());
    EXPECT_EQ(DS->FieldByName(u"PHONE")->AsString(), u"555-1212");
}

TEST_P(DBEdit, TheGlobalValidationHandlerIsToldTheFieldThatFailed) {
    TdaDBEdit* E = NewEdit(u"NAME");
    E->Picture()->SetPictureMask(u"###");
    std::vector<TField*> Fields;
    // The handler only records the field it is given and leaves the message and DoDefault as they
    // are.
    TValueScope<TdaPictureValidationError> Handler(
        daGlobalIntl->OnValidationErrorUsingMask,
        [&](TObject*, TField* F, String&, bool&) { Fields.push_back(F); });
    DS->Edit();
    // "ab" does not fit "###", so Post fails with EInvalidOperation, and the handler is told the
    // NAME field once.
    E->SetText(u"ab");
    EXPECT_THROW(DS->Post(), EInvalidOperation);
    ASSERT_EQ(Fields.size(), 1u);
    EXPECT_EQ(Fields[0], DS->FieldByName(u"NAME"));
    DS->Cancel();
}

TEST_P(DBEdit, PictureMaskWithAutoFillRetriesAfterABlank) {
    TdaDBEdit* E = NewEdit(u"NAME");
    // The bracketed second digit is optional. Typing 1 and then a: the a is no digit, so the
    // optional place is passed over, the dash is filled in, and the last place shows the letter as
    // A.
    E->Picture()->SetPictureMask(u"#[#]-&");
    E->SetFocus();
    E->SelectAll();
    TypeChars(E, u"1a");
    EXPECT_EQ(E->Text(), u"1-A") << "a blank became the literal before the refused letter";
    // With Patch[0] set, the same typing stops after the 1 and the letter is refused.
    E->Patch[0] = true;
    E->SelectAll();
    TypeChars(E, u"1a");
    EXPECT_EQ(E->Text(), u"1");
}

TEST_P(DBEdit, KeysOfTheFieldKind) {
    TdaDBEdit* E = NewEdit(u"COUNT");
    E->SetFocus();
    E->SelectAll();
    // Only the digits are kept on an integer field: the letter and the point are dropped.
    TypeChars(E, u"1a2.");
    EXPECT_EQ(E->Text(), u"12") << "an integer field takes digits only";
    // With Patch[4] set, the same field takes a letter.
    E->Patch[4] = true;
    TypeChars(E, u"a");
    EXPECT_EQ(E->Text(), u"12a");
    // Esc gives the field's value back.
    KeyMessages(E, VK_ESCAPE);
    EXPECT_EQ(E->Text(), u"");
    EXPECT_FALSE(E->Modified());
}

TEST_P(DBEdit, PastingIntoABorderlessEditTakesTheFirstLineAndLeavesTheClipboard) {
    TdaDBEdit* E = NewEdit(u"NAME");
    E->SetBorderStyle(Controls::bsNone);
    // A second, private clipboard format is put beside the text. The test can then show that the
    // paste reads only the first line of text and does not rewrite the clipboard.
    const TClipboardFormat Mine = RegisterClipboardFormat(u"Morvane test format");
    Clipboard()->Open();
    Clipboard()->SetAsText(u"first\r\nsecond");
    Clipboard()->SetData(Mine, TBytes{1, 2, 3});
    Clipboard()->Close();
    E->SetFocus();
    E->SelectAll();
    E->PasteFromClipboard();
    EXPECT_EQ(E->Text(), u"first");
    EXPECT_TRUE(E->Modified());
    // Both the two-line text and the private bytes are still on the clipboard after the paste.
    EXPECT_EQ(Clipboard()->AsText(), u"first\r\nsecond");
    EXPECT_EQ(Clipboard()->GetData(Mine), (TBytes{1, 2, 3})) << "the user's other formats stay";
    Other->SetFocus();
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"first");
}

// The verdict after a Delete key, a cut and a paste is the check of the text they leave.
TEST_P(DBEdit, DeleteCutAndPasteShowTheVerdictOfTheTextTheyLeave) {
    TdaDBEdit* E = NewEdit(u"NAME");
    E->RegexMask()->SetMask(u"^[0-9]+$");
    std::vector<bool> Verdicts;
    // OnCheckValue records one verdict for each change. Each action below must add exactly one
    // verdict, and it must be the verdict on the text that the action leaves.
    E->OnCheckValue = [&](TObject*, bool Valid) { Verdicts.push_back(Valid); };
    E->SetFocus();
    ProcessMessages();
    ASSERT_EQ(E->Text(), u"one");
    E->SetSelStart(0);
    // Delete at the start turns "one" into "ne", which is not all digits, so the verdict is false.
    SynthKey(E, VK_DELETE);
    ProcessMessages();
    EXPECT_EQ(E->Text(), u"ne");
    EXPECT_EQ(Verdicts, std::vector<bool>{false}) << "Delete";
    Verdicts.clear();
    E->SetSelStart(0);
    E->SetSelLength(1);
    // Cutting the first character leaves "e", which is still refused.
    E->CutToClipboard();
    EXPECT_EQ(E->Text(), u"e");
    EXPECT_EQ(Verdicts, std::vector<bool>{false}) << "cut";
    Verdicts.clear();
    Clipboard()->SetAsText(u"12");
    E->SetSelStart(0);
    E->SetSelLength(0);
    // Pasting "12" at the start gives "12e", so the verdict is still false.
    E->PasteFromClipboard();
    EXPECT_EQ(E->Text(), u"12e");
    EXPECT_EQ(Verdicts, std::vector<bool>{false}) << "paste";
    Verdicts.clear();
    E->SelectAll();
    // Pasting over the whole text leaves only "12", which matches the pattern, so the verdict is
    // true.
    E->PasteFromClipboard();
    EXPECT_EQ(E->Text(), u"12");
    EXPECT_EQ(Verdicts, std::vector<bool>{true}) << "a paste that leaves digits";
}

// Without a border the edit pastes the first line itself, and a window that cannot edit refuses it
// as the bordered edit's paste does.
TEST_P(DBEdit, APasteOnAClosedDataSetChangesNothingWithOrWithoutABorder) {
    TdaDBEdit* E = NewEdit(u"NAME");
    // The dataset is closed, so the edit shows nothing, and the paste must leave it that way.
    DS->Close();
    Clipboard()->SetAsText(u"pasted");
    for (const TBorderStyle Border : {Controls::bsSingle, Controls::bsNone}) {
        SCOPED_TRACE(int(Border));
        E->SetBorderStyle(Border);
        E->SetFocus();
        // WM_PASTE is sent directly so that the same message reaches the bordered paste and the
        // borderless one.
        E->Perform(WM_PASTE, 0, 0);
        EXPECT_EQ(E->Text(), u"");
    }
}

TEST_P(DBEdit, ReadOnlyBoundEditKeepsItsValue) {
    TdaDBEdit* E = NewEdit(u"BORN");
    E->SetReadOnly(true);
    // The clock is set so that a Space would have a date to append. The read-only edit still shows
    // nothing, and the record stays in dsBrowse.
    Locale.SetClock(EncodeDate(2026, 3, 7));
    E->SetFocus();
    TypeChars(E, u" 1");
    EXPECT_EQ(E->Text(), u"");
    EXPECT_EQ(DS->State(), dsBrowse);
}

// A read-only field takes no typing whether the record still browses or already edits another
// field, and typing does not put the record in edit; a writable field takes it and posts it.
TEST_P(DBEdit, AReadOnlyFieldTakesNoTypingAndLeavesTheRecordAlone) {
    struct TCase {
        bool FieldReadOnly, RecordInEdit;
        const char16_t* Shown;
    };
    for (const TCase& C :
         {TCase{true, false, u"one"}, TCase{true, true, u"one"}, TCase{false, false, u"onex"}}) {
        SCOPED_TRACE(std::to_string(C.FieldReadOnly) + std::to_string(C.RecordInEdit));
        // The flag is set again on each pass, so no case takes it over from the one before.
        DS->FieldByName(u"NAME")->SetReadOnly(C.FieldReadOnly);
        if (C.RecordInEdit) DS->Edit();
        TdaDBEdit* E = NewEdit(u"NAME");
        E->SetFocus();
        // Position 3 is the end of "one", so a typed x would be appended.
        E->SetSelStart(3);
        TypeChars(E, u"x");
        EXPECT_EQ(E->Text(), C.Shown);
        // Typing puts the record in edit only when the field is writable. In the read-only cases
        // the state stays whatever it was before.
        EXPECT_EQ(DS->State(), C.FieldReadOnly && !C.RecordInEdit ? dsBrowse : dsEdit);
        Other->SetFocus();
        ProcessMessages();
        // Posting when the record is in edit means the check reads the stored value in every case.
        if (DS->State() == dsEdit) DS->Post();
        EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), C.Shown);
        delete E;
    }
}

namespace {

struct TQuickCase {
    const char* Name;
    TdaEditDataType Kind;
    const char16_t* ShortDateFormat;
    Char DateSeparator;
    const char16_t* AMString;
    // The last step of a case repeats the one before: a Space after a complete value adds nothing.
    std::vector<const char16_t*> Steps; // the text after each Space
};

} // namespace

TEST(DBEditQuickEntry, SpaceAppendsTheNextPartFromTheClock) {
    const TQuickCase Cases[] = {
        {"date", daEdtDate, u"M/d/yyyy", u'/', u"AM", {u"3/", u"3/7/", u"3/7/2026", u"3/7/2026"}},
        {"day first", daEdtDate, u"dd.MM.yy", u'.', u"AM", {u"07.", u"07.03.", u"07.03.26"}},
        {"date-time",
         daEdtDateTime,
         u"M/d/yyyy",
         u'/',
         u"AM",
         {u"3/", u"3/7/", u"3/7/2026", u"3/7/2026 ", u"3/7/2026 2:", u"3/7/2026 2:05:", u"3/7/2026 2:05:09",
          u"3/7/2026 2:05:09 PM", u"3/7/2026 2:05:09 PM"}},
        {"time, 24 hours", daEdtTime, u"M/d/yyyy", u'/', u"", {u"14:", u"14:05:", u"14:05:09", u"14:05:09"}},
    };
    for (const TQuickCase& C : Cases) {
        // A TEditLocale is made for each case before the format settings below are changed, so
        // each case sets its own.
        TEditLocale Locale;
        FormatSettings.ShortDateFormat = C.ShortDateFormat;
        FormatSettings.DateSeparator = C.DateSeparator;
        FormatSettings.TimeAMString = C.AMString;
        Locale.SetClock(EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 0));
        TForm Form(nullptr);
        auto* E = new TdaDBEdit(&Form);
        E->SetParent(&Form);
        E->SetBounds(10, 10, 200, 21);
        E->SetUnboundDataType(C.Kind);
        E->Loaded();
        Form.Show();
        E->SetFocus();
        for (size_t K = 0; K < C.Steps.size(); ++K) {
            // Modified is cleared before every Space. The check after the loop then shows that
            // even the last Space, which adds nothing, marks the edit as modified.
            E->SetModified(false);
            TypeChars(E, u" ");
            EXPECT_EQ(E->Text(), C.Steps[K]) << C.Name << " step " << K + 1;
            // After each Space the caret is at the end of the text.
            EXPECT_EQ(E->SelStart(), static_cast<int>(E->Text().size())) << C.Name;
        }
        EXPECT_TRUE(E->Modified()) << C.Name;
    }
}

// A text field that holds dates or date-times takes the Space entry of its UnboundDataType.
TEST_P(DBEdit, ATextFieldTakesTheSpaceEntryOfItsKind) {
    struct TCase {
        TdaEditDataType Kind;
        const char16_t* Spaces;
        const char16_t* Shown;
    };
    Locale.SetClock(EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 0));
    TdaDBEdit* E = NewEdit(u"NAME");
    // A text field with a date kind gets "3/" from one Space. With the date-time kind, four Spaces
    // build the month, day, year and the space before the time.
    for (const TCase& C : {TCase{daEdtDate, u" ", u"3/"}, TCase{daEdtDateTime, u"    ", u"3/7/2026 "}}) {
        SCOPED_TRACE(int(C.Kind));
        E->SetUnboundDataType(C.Kind);
        E->SetFocus();
        E->SelectAll();
        // Delete empties the selected text first, so the Space entry starts from an empty edit.
        KeyMessages(E, VK_DELETE);
        ASSERT_EQ(E->Text(), u"");
        TypeChars(E, C.Spaces);
        EXPECT_EQ(E->Text(), C.Shown);
    }
}

TEST(DBEditQuickEntry, SpaceInsideTheTextIsTyped) {
    TEditLocale Locale;
    Locale.SetClock(EncodeDate(2026, 3, 7));
    TForm Form(nullptr);
    auto* E = new TdaDBEdit(&Form);
    E->SetParent(&Form);
    E->SetUnboundDataType(daEdtDate);
    E->Loaded();
    Form.Show();
    E->SetFocus();
    E->SetText(u"3/7");
    E->SetSelStart(1);
    // The caret is inside the text, not at its end, so the Space is typed as a character and
    // nothing comes from the clock.
    TypeChars(E, u" ");
    EXPECT_EQ(E->Text(), u"3 /7");
}

TEST(DBEditUnbound, EscapeRestoresTheTextItHadOnEntering) {
    TForm Form(nullptr);
    auto* E = new TdaDBEdit(&Form);
    auto* Other = new TEdit(&Form);
    E->SetParent(&Form);
    Other->SetParent(&Form);
    Other->SetTop(40);
    E->Loaded();
    E->SetText(u"start");
    Form.Show();
    E->SetFocus();
    E->SelectAll();
    TypeChars(E, u"changed");
    EXPECT_EQ(E->Text(), u"changed");
    KeyMessages(E, VK_ESCAPE);
    // Esc brings back the text the edit had when it took the focus. It selects that text, five
    // characters, and clears Modified.
    EXPECT_EQ(E->Text(), u"start");
    EXPECT_EQ(E->SelLength(), 5);
    EXPECT_FALSE(E->Modified());
}

TEST_P(DBEdit, TabAndEnterOfAnEditInsideAGridMoveThroughTheGrid) {
    auto* Grid = new TStringGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(10, 40, 300, 150);
    Grid->SetColCount(4);
    Grid->SetRowCount(4);
    // goTabs lets the grid use Tab to move between its columns.
    Grid->SetOptions(Grid->Options() + TGridOptions{goTabs});
    TdaDBEdit* E = NewEdit(u"NAME");
    E->SetParent(Grid);
    E->SetBounds(2, 2, 60, 18);
    // (key, the grid's column afterwards): each key goes to the grid, which moves on.
    for (const auto& [Key, Col] : {std::pair{VK_TAB, 2}, std::pair{VK_RETURN, 2}}) {
        E->SetFocus();
        ASSERT_TRUE(E->Focused());
        // The edit hands the key to the grid. The grid takes the focus and is in column 2 after
        // Tab, and Enter leaves it in that column.
        KeyMessages(E, Key);
        EXPECT_TRUE(Grid->Focused()) << "key " << Key;
        EXPECT_EQ(Grid->Col(), Col) << "key " << Key;
    }
    // Without goTabs, Tab leaves the grid alone.
    Grid->SetOptions(Grid->Options() - TGridOptions{goTabs});
    E->SetFocus();
    // With goTabs removed, Tab does not move the grid's column.
    KeyMessages(E, VK_TAB);
    EXPECT_EQ(Grid->Col(), 2);
}

// Inside any grid the navigation keys go to the grid, which takes the focus and moves; the grid
// is told of the keys the edit keeps (its OnKeyDown). Home, End, Left and Right stay in the edit
// unless the grid is a data grid that always shows its editor.
TEST_P(DBEdit, NavigationKeysOfAnEditInsideAGridGoToTheGrid) {
    auto* Grid = new TStringGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(10, 40, 300, 150);
    Grid->SetColCount(4);
    Grid->SetRowCount(6);
    std::vector<Word> Told;
    Grid->OnKeyDown = [&](TObject* Sender, Word& Key, TShiftState) {
        EXPECT_EQ(Sender, Grid);
        Told.push_back(Key);
    };
    TdaDBEdit* E = NewEdit(u"NAME");
    E->SetParent(Grid);
    E->SetBounds(2, 2, 60, 18);
    struct Case {
        Word Key;
        TShiftState Shift;
        bool Modify;
        // CaretAt -1 selects the whole text; any other value places the caret there before the
        // key.
        int CaretAt; // -1: the whole text selected
        bool ToGrid;
        int RowAfter;
    } Cases[] = {
        {VK_DOWN, {}, false, -1, true, 2},          {VK_NEXT, {}, false, 0, true, 5},
        {VK_DOWN, {ssAlt}, false, -1, false, 1},    {VK_ESCAPE, {}, false, 0, true, 1},
        {VK_ESCAPE, {}, true, 0, false, 1},         {VK_HOME, {}, false, 0, false, 1},
        {VK_HOME, {ssCtrl}, false, 0, false, 1},    {VK_LEFT, {}, false, 0, false, 1},
        {VK_DELETE, {ssCtrl}, false, 2, true, 1},   {VK_INSERT, {}, false, 2, true, 1},
        {VK_INSERT, {ssShift}, false, 2, false, 1}, {'A', {}, false, 2, false, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << "key " << C.Key << (C.Modify ? " modified" : ""));
        // Each case starts again on row 1, so RowAfter is counted from the same row.
        Grid->SetRow(1);
        E->SetFocus();
        ASSERT_TRUE(E->Focused());
        if (C.Modify) TypeChars(E, u"x");
        if (C.CaretAt < 0)
            E->SelectAll();
        else
            E->SetSelStart(C.CaretAt);
        Told.clear();
        KeyMessages(E, C.Key, C.Shift);
        EXPECT_EQ(Grid->Focused(), C.ToGrid);
        EXPECT_EQ(Grid->Row(), C.RowAfter);
        // A key the edit keeps is told to the grid; a handed one is the grid's own.
        if (!C.ToGrid) {
            EXPECT_EQ(Told, std::vector<Word>{C.Key});
        }
        // Esc undoes a typed x, so the next case starts from the field's text.
        if (E->Modified()) KeyMessages(E, VK_ESCAPE);
    }
    // F2 tells the grid and turns the whole-text selection into the caret.
    E->SetFocus();
    E->SelectAll();
    Told.clear();
    // F2 is told to the grid, and the edit keeps the focus. The whole-text selection becomes a
    // caret at the end.
    KeyMessages(E, VK_F2);
    EXPECT_EQ(Told, std::vector<Word>{VK_F2});
    EXPECT_TRUE(E->Focused());
    EXPECT_EQ(E->SelLength(), 0);
    EXPECT_EQ(E->SelStart(), E->GetTextLen());
}

namespace {
// A grid that takes Backspace for itself and keeps the characters it saw.
class TCharGrid : public TStringGrid {
public:
    using TStringGrid::TStringGrid;
    String Seen;

protected:
    // Every character is recorded in Seen. A Backspace is zeroed before the base KeyPress, so the
    // grid takes it and it never reaches the edit.
    void KeyPress(Char& Key) override {
        Seen += Key;
        if (Key == u'\b') Key = 0;
        TStringGrid::KeyPress(Key);
    }
};
} // namespace

// The grid sees every key typed in its edit first and may take it: every character goes through
// its key press (and so its OnKeyPress), and its own editor does not open for it.
TEST_P(DBEdit, AGridSeesEveryCharacterOfItsEditFirst) {
    auto* Grid = new TCharGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(10, 40, 300, 150);
    TGridOptions Options = Grid->Options();
    // goEditing allows the grid to open its own editor, so the test can show that typing in the
    // edit does not open it.
    Options.Include(goEditing);
    Grid->SetOptions(Options);
    String Told;
    Grid->OnKeyPress = [&](TObject* Sender, Char& Key) {
        EXPECT_EQ(Sender, Grid);
        Told += Key;
        // Zeroing the x in OnKeyPress makes the grid take that character, and it does not reach
        // the edit.
        if (Key == u'x') Key = 0;
    };
    TdaDBEdit* E = NewEdit(u"NAME");
    E->SetParent(Grid);
    E->SetBounds(2, 2, 60, 18);
    E->SetFocus();
    E->SetSelStart(E->GetTextLen());
    // The caret is at the end of "one". The a and the b reach the edit, while the x and the
    // Backspace are taken by the grid, giving "oneab".
    TypeChars(E, u"axb");
    KeyMessages(E, VK_BACK);
    EXPECT_EQ(Grid->Seen, u"axb\b");
    // Only the first three characters are checked. The Backspace is zeroed in KeyPress before the
    // OnKeyPress handler runs.
    EXPECT_EQ(Told.substr(0, 3), u"axb") << "its OnKeyPress saw the typed characters";
    EXPECT_EQ(E->Text(), u"oneab") << "the grid took the x and the Backspace";
    EXPECT_FALSE(Grid->EditorMode()) << "the grid's own editor stayed closed";
    EXPECT_TRUE(E->Focused());
}

TEST_P(DBEdit, AMultiLineEditOffersEnterAndEscToItsFormUnlessPatchThreeIsSet) {
    TdaDBEdit* E = NewEdit(u"NAME");
    E->SetWordWrap(true);
    auto* Ok = new TButton(Form);
    Ok->SetParent(Form);
    Ok->SetBounds(200, 150, 75, 25);
    // Ok is the default button and Cancel is the cancel button, so the form would click them for
    // Enter and Esc.
    Ok->SetDefault(true);
    auto* Cancel = new TButton(Form);
    Cancel->SetParent(Form);
    Cancel->SetBounds(200, 120, 75, 25);
    Cancel->SetCancel(true);
    std::vector<String> Clicks;
    Ok->OnClick = [&](TObject*) { Clicks.push_back(u"ok"); };
    Cancel->OnClick = [&](TObject*) { Clicks.push_back(u"cancel"); };
    E->SetFocus();
    KeyMessages(E, VK_RETURN);
    KeyMessages(E, VK_ESCAPE);
    // A word-wrapping edit hands Enter and Esc to its form, so the default and cancel buttons are
    // clicked, in that order.
    EXPECT_EQ(Clicks, (std::vector<String>{u"ok", u"cancel"}));
    Clicks.clear();
    // With Patch[3] set, the edit keeps Enter and Esc, and neither button is clicked.
    E->Patch[3] = true;
    KeyMessages(E, VK_RETURN);
    KeyMessages(E, VK_ESCAPE);
    EXPECT_TRUE(Clicks.empty()) << "the edit keeps them";
}
