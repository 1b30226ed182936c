// The paragraph and tab dialogs, driven by scripted users: filled from the current paragraph,
// values typed and checked, and the result written back to the control.
#include "support/DecimalCommaLocale.h"
#include "support/GraphicsTestSupport.h"
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/edits/daDBCombo.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/base/Format.h"
#include "platform/gui/Clipboard.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// What the user does in the shown dialog, as a scripted answer to its modal run.
void Type(TEdit* Edit, const String& Text) {
    // Focus first, so the characters arrive as keyboard input would. Select-all makes the typed
    // text replace what the edit held, so typing "0" after a bad value leaves just "0".
    Edit->SetFocus();
    Edit->SelectAll();
    CharMessages(Edit, Text);
}

// Chooses an item as the user does: the keys move the choice and tell the combo box's events.
void Choose(TComboBox* Combo, int Index) {
    // Home puts the choice on item 0, and each Down moves it one item. For example, Index 4 is
    // Home and then four Downs. Going through keys lets the combo's own events run, and those
    // events refill WithinParagraphEdit in the tests below.
    Combo->SetFocus();
    KeyMessages(Combo, VK_HOME);
    for (int I = 0; I < Index; ++I)
        KeyMessages(Combo, VK_DOWN);
    // In this void helper an ASSERT failure only returns from Choose. The calling test goes on,
    // with the failure recorded.
    ASSERT_EQ(Combo->ItemIndex(), Index);
}

// The form owns the rich edit and is its parent. The text is two paragraphs, and the caret starts
// in the first, "void setup() {}", which the dialogs read and write.
struct Fixture {
    TForm Form{nullptr};
    TdaDBRichEdit* R;
    Fixture() {
        R = new TdaDBRichEdit(&Form);
        R->SetParent(&Form);
        R->SetText(u"void setup() {}\r\nvoid loop() {}");
        R->SetSelStart(0);
    }
};

} // namespace

TEST(RichParagraphDialog, ShowsTheParagraphAndOKWithoutChangeWritesTheSameIndents) {
    TTempFolder Folder;
    Fixture F;
    // The indents are given in twips: offset -360, right 180 and start 720. OK without a change
    // must read back these same three numbers after the round trip through the dialog's inch text.
    F.R->SetParaFormat({rpoLeftIndent, rpoFirstLineIndent, rpoRightIndent}, String(), false, -360, 180, 720,
                       0, nullptr, 0, 0, 0, 0);
    TQuestionScript Script;
    Script.Answer(User<TdaRichParagraphDialog>([&](TdaRichParagraphDialog* D) {
        EXPECT_EQ(U8(D->Caption()), "Paragraph");
        EXPECT_EQ(U8(D->LeftEdit->Text()), "0.25''");      // 360 twips
        EXPECT_EQ(U8(D->FirstLineEdit->Text()), "0.25''"); // 360 twips
        // At 1440 twips to the inch, 180 twips is 0.125''.
        EXPECT_EQ(U8(D->RightEdit->Text()), "0.125''");    // eighths of an inch
        EXPECT_EQ(U8(D->AlignmentCombo->Text()), "Left");
        EXPECT_EQ(D->AlignmentCombo->Items()->Count(), 3); // no Justify without its option
        EXPECT_EQ(D->LineSpacingComboBox->Items()->Count(), 6);
        EXPECT_EQ(U8(D->LineSpacingComboBox->Items()->Strings(1)), "1.5 Lines");
        EXPECT_EQ(D->LineSpacingComboBox->ItemIndex(), 0);
        EXPECT_EQ(U8(D->LeftEdit->Hint()), "Left Indentation");
        // This only saves a picture of the dialog into the temp folder; it checks nothing.
        GrabToPng(GrabControl(D).get(), Folder, "paragraph-dialog.png");
        D->OKBtn->Click();
    }));
    // The scripted OK closes the modal run this call starts, so the call returns true.
    EXPECT_TRUE(F.R->ExecuteParagraphDialog());
    int Offset, Right, Start;
    F.R->GetParaIndent(Offset, Right, Start);
    EXPECT_EQ(Offset, -360);
    EXPECT_EQ(Start, 720);
    EXPECT_EQ(Right, 180);
}

TEST(RichParagraphDialog, LineSpacingRulesAndTheirValues) {
    Fixture F;
    // The option adds Justify to the alignment combo, which the script sets by text further down.
    F.R->SetEditorOptions(F.R->EditorOptions() + TdaRichEditOptions{reoShowJustifyButton});
    TQuestionScript Script;
    Script.Answer(User<TdaRichParagraphDialog>([&](TdaRichParagraphDialog* D) {
        Choose(D->LineSpacingComboBox, 4); // Exactly: a sixth of an inch
        EXPECT_EQ(U8(D->WithinParagraphEdit->Text()), "0.16''");
        // Changing the units while the dialog is open makes the next rule's value show in
        // centimetres. Inches come back before typing, so the typed "0.1" is read as inches.
        F.R->SetMeasurementUnits(muCentimeters);
        Choose(D->LineSpacingComboBox, 3);
        EXPECT_EQ(U8(D->WithinParagraphEdit->Text()), "0.42 cm");
        F.R->SetMeasurementUnits(muInches);
        // Item 1 is "1.5 Lines", a rule with no value of its own, so the edit empties.
        Choose(D->LineSpacingComboBox, 1);
        EXPECT_EQ(U8(D->WithinParagraphEdit->Text()), "");
        // Typing a value while the rule has none makes it a multiple.
        Type(D->WithinParagraphEdit, u"1.5");
        EXPECT_EQ(D->LineSpacingComboBox->ItemIndex(), 5);
        // 0.1 inch is 0.1 × 1440 = 144 twips, the SpaceBefore checked below.
        Type(D->BeforeParagraphEdit, u"0.1");
        D->AlignmentCombo->SetText(u"Justify");
        D->OKBtn->Click();
    }));
    EXPECT_TRUE(F.R->ExecuteParagraphDialog());
    const TRtfParaFormat P = F.R->Paragraph()->Format();
    EXPECT_EQ(P.LineSpacingRule, rlsMultiple);
    // A multiple is stored in twentieths of a line, so 1.5 × 20 = 30.
    EXPECT_EQ(P.LineSpacing, 30);
    EXPECT_EQ(P.SpaceBefore, 144);
    EXPECT_TRUE(P.Justify);
}

// A value pasted while the rule has none makes it a multiple, as a typed one does.
TEST(RichParagraphDialog, APastedValueMakesTheLineSpacingAMultiple) {
    Fixture F;
    TQuestionScript Script;
    Script.Answer(User<TdaRichParagraphDialog>([&](TdaRichParagraphDialog* D) {
        Choose(D->LineSpacingComboBox, 2);
        Clipboard()->SetAsText(u"3");
        // WM_PASTE fills the edit without any key message. So the switch to a multiple here comes
        // from the edit's change, not from key handling.
        D->WithinParagraphEdit->Perform(WM_PASTE, 0, 0);
        EXPECT_EQ(D->LineSpacingComboBox->ItemIndex(), 5);
        EXPECT_EQ(U8(D->WithinParagraphEdit->Text()), "3");
        D->OKBtn->Click();
    }));
    EXPECT_TRUE(F.R->ExecuteParagraphDialog());
    const TRtfParaFormat P = F.R->Paragraph()->Format();
    EXPECT_EQ(P.LineSpacingRule, rlsMultiple);
    // 3 lines × 20 = 60.
    EXPECT_EQ(P.LineSpacing, 60);
}

TEST(RichParagraphDialog, AnInvalidValueTakesTheFocusAndKeepsTheDialogOpen) {
    Fixture F;
    TQuestionScript Script;
    Script.Answer(User<TdaRichParagraphDialog>([&](TdaRichParagraphDialog* D) {
        const std::pair<TEdit*, String> Bad[] = {
            {D->LeftEdit, u"abc"}, {D->RightEdit, u"23''"}, {D->AfterParagraphEdit, u"-"}};
        for (const auto& [Edit, Text] : Bad) {
            Type(Edit, Text);
            D->OKBtn->Click();
            // mrNone means the modal run goes on and the dialog stays open.
            EXPECT_EQ(D->ModalResult(), mrNone) << U8(Text);
            EXPECT_TRUE(Edit->Focused()) << U8(Text);
            // The bad value is put right before the next row. Otherwise the next OK would stop
            // again at this edit instead of the next one.
            Type(Edit, u"0");
        }
        // Cancel ends the run with false, and the paragraph keeps its zero offset.
        D->CancelBtn->Click();
    }));
    EXPECT_FALSE(F.R->ExecuteParagraphDialog());
    int Offset, Right, Start;
    F.R->GetParaIndent(Offset, Right, Start);
    EXPECT_EQ(Offset, 0);
}

TEST(RichParagraphDialog, VersionOneDisablesSpacingAndWritesNone) {
    Fixture F;
    // Spacing before and a line spacing are both set on the paragraph before it drops to version
    // 1.
    F.R->SetParaFormat({rpoSpaceBefore, rpoLineSpacing}, String(), false, 0, 0, 0, 0, nullptr, 240, 0, 0, 2);
    // The version is set after the format, so the dialog meets a paragraph that has spacing yet
    // must show none and write none.
    F.R->SetRichEditVersion(1);
    TQuestionScript Script;
    Script.Answer(User<TdaRichParagraphDialog>([&](TdaRichParagraphDialog* D) {
        EXPECT_FALSE(D->BeforeParagraphEdit->Enabled());
        EXPECT_FALSE(D->LineSpacingComboBox->Enabled());
        EXPECT_EQ(U8(D->BeforeParagraphEdit->Text()), "0");
        EXPECT_EQ(U8(D->WithinParagraphEdit->Text()), "");
        D->OKBtn->Click();
    }));
    EXPECT_TRUE(F.R->ExecuteParagraphDialog());
    const TRtfParaFormat P = F.R->Paragraph()->Format();
    EXPECT_EQ(P.SpaceBefore, 0);
    EXPECT_EQ(P.LineSpacing, 0);
    EXPECT_EQ(P.LineSpacingRule, rlsSingle);
}

TEST(RichTabDialog, SetsClearsAndWritesTheTabStops) {
    TTempFolder Folder;
    Fixture F;
    // 720 and 2880 twips are 0.5'' and 2''.
    const int Tabs[] = {720, 2880};
    F.R->SetParaFormat({rpoTabs}, String(), false, 0, 0, 0, 2, Tabs, 0, 0, 0, 0);
    auto Listed = [](TdaRichTabDialog* D) {
        std::vector<std::string> L;
        for (int I = 0; I < D->ListBox1->Items()->Count(); ++I)
            L.push_back(U8(D->ListBox1->Items()->Strings(I)));
        return L;
    };
    TQuestionScript Script;
    Script.Answer(User<TdaRichTabDialog>([&](TdaRichTabDialog* D) {
        EXPECT_EQ(U8(D->Caption()), "Tab");
        EXPECT_EQ(Listed(D), (std::vector<std::string>{"0.5''", "2''"}));
        Type(D->Edit1, u"1");
        // Without a default button, Enter in the edit adds the stop instead of closing the dialog.
        // The new stop is listed in order between the two others.
        EXPECT_FALSE(D->OKButton->Default()); // Enter in the edit sets
        KeyMessages(D->Edit1, VK_RETURN);
        EXPECT_EQ(Listed(D), (std::vector<std::string>{"0.5''", "1''", "2''"}));
        EXPECT_EQ(U8(D->Edit1->Text()), "");
        // Each refused value stays in the edit, and the list keeps its three stops.
        for (const char16_t* Kept : {u"2", u"-1", u"x", u"30"}) { // listed, negative, no number, too far
            Type(D->Edit1, Kept);
            D->Button1->Click();
            EXPECT_EQ(U8(D->Edit1->Text()), U8(Kept));
            EXPECT_EQ(Listed(D).size(), 3u);
        }
        // The first and last entries, 0.5'' and 2'', are selected, so Button2 leaves only 1''.
        D->ListBox1->SetSelected(0, true);
        D->ListBox1->SetSelected(2, true);
        D->Button2->Click();
        EXPECT_EQ(Listed(D), (std::vector<std::string>{"1''"}));
        Type(D->Edit1, u"x");
        D->OKButton->Click(); // refused: the edit holds no position
        EXPECT_EQ(D->ModalResult(), mrNone);
        EXPECT_TRUE(D->Edit1->Focused());
        Type(D->Edit1, u"1.5''");
        GrabToPng(GrabControl(D).get(), Folder, "tab-dialog.png");
        D->OKButton->Click(); // sets the typed one first
        EXPECT_EQ(D->ModalResult(), mrOk);
    }));
    EXPECT_TRUE(F.R->ExecuteTabDialog());
    // The stops are 1'' = 1440 twips and the typed 1.5'' = 2160 twips.
    EXPECT_EQ(F.R->Paragraph()->Format().Tabs, (std::vector<int>{1440, 2160}));

    Script.Answer(User<TdaRichTabDialog>([&](TdaRichTabDialog* D) {
        // The list is emptied, but Cancel follows. The paragraph keeps the two stops written by
        // the first run.
        D->Button4->Click();
        EXPECT_TRUE(Listed(D).empty());
        D->Button3->Click();
    }));
    // A cancelled tab dialog returns false and writes nothing.
    EXPECT_FALSE(F.R->ExecuteTabDialog());
    EXPECT_EQ(F.R->Paragraph()->Format().Tabs.size(), 2u);
}

// Under a locale that writes a decimal comma (as LANG=de_DE.UTF-8 sets the C library's), every
// number the program writes to read it back is written by its own conventions: OK without a
// change in the paragraph and tab dialogs keeps the paragraph as it was.
TEST(RichDialogsUnderADecimalComma, OKWithoutAChangeKeepsIndentsAndTabStops) {
    // Without such a locale the test stops here instead of passing without ever meeting a comma.
    TDecimalCommaLocale Comma;
    ASSERT_TRUE(Comma.Ready()) << "no locale with a decimal comma could be made";
    Fixture F;
    const int Tabs[] = {720, 2880};
    // These are the same indents as the first paragraph test, plus two tab stops, so both dialogs
    // make the round trip under the comma.
    F.R->SetParaFormat({rpoLeftIndent, rpoFirstLineIndent, rpoRightIndent, rpoTabs}, String(), false, -360,
                       180, 720, 2, Tabs, 0, 0, 0, 0);
    TQuestionScript Script;
    Script.Answer(User<TdaRichParagraphDialog>([&](TdaRichParagraphDialog* D) {
        // The edits show a decimal point even though the locale writes a comma.
        EXPECT_EQ(U8(D->LeftEdit->Text()), "0.25''");
        EXPECT_EQ(U8(D->RightEdit->Text()), "0.125''");
        D->OKBtn->Click();
    }));
    EXPECT_TRUE(F.R->ExecuteParagraphDialog());
    int Offset, Right, Start;
    F.R->GetParaIndent(Offset, Right, Start);
    EXPECT_EQ(Offset, -360);
    EXPECT_EQ(Start, 720);
    EXPECT_EQ(Right, 180);
    Script.Answer(User<TdaRichTabDialog>([&](TdaRichTabDialog* D) {
        ASSERT_EQ(D->ListBox1->Items()->Count(), 2);
        EXPECT_EQ(U8(D->ListBox1->Items()->Strings(0)), "0.5''");
        D->OKButton->Click();
    }));
    EXPECT_TRUE(F.R->ExecuteTabDialog());
    EXPECT_EQ(F.R->Paragraph()->Format().Tabs, (std::vector<int>{720, 2880}));
}

// Each road that writes a number the program reads back, under a decimal comma: what it writes
// reads back as the value. A new road is a new row.
TEST(RichDialogsUnderADecimalComma, EveryRoadReadsBackWhatItWrote) {
    TDecimalCommaLocale Comma;
    ASSERT_TRUE(Comma.Ready()) << "no locale with a decimal comma could be made";
    Fixture F;
    struct Road {
        const char* Name;
        std::function<String()> Write;
        std::function<double(const String&)> Read;
        double Value;
    };
    const auto Number = [](const String& S) { return StrToFloat(S); };
    const auto Twips = [&](const String& S) { return double(F.R->UnitStrToTwips(S)); };
    // The rows run in order, and the centimetre row changes the control's units for good. So every
    // row that uses the control's inch text must come before it.
    const Road Roads[] = {
        {"the rich edit's unit text, inches", [&] { return F.R->FormatUnitStr(1.5); }, Twips, 2160},
        {"the rich edit's rounded unit text", [&] { return F.R->RoundedFormatUnitStr(8, 0.25); }, Twips, 360},
        {"the rich edit's unit text, centimetres",
         [&] {
             // After this row the control measures in centimetres. The rows below it do not use
             // the control.
             F.R->SetMeasurementUnits(muCentimeters);
             return F.R->FormatUnitStr(1.5);
         },
         Twips, 851},
        {"fixed decimals", [] { return FloatToStrF(12.345, ffFixed, 15, 2); }, Number, 12.35},
        {"the shortest text", [] { return FloatToStr(0.1); }, Number, 0.1},
        {"Format's %f", [] { return Format(u"%.3f", {2.0625}); }, Number, 2.063},
        {"a format picture", [] { return FormatFloat(u"0.00", 7.125); }, Number, 7.13},
    };
    // Each row writes its text first and then reads it back with its own reader.
    for (const Road& R : Roads) {
        const String Written = R.Write();
        // The written text goes into the failure message, so a comma that slipped in shows up
        // there.
        EXPECT_DOUBLE_EQ(R.Read(Written), R.Value) << R.Name << ": " << U8(Written);
    }
}

namespace {
// Only visible items are kept, separators "-" included, in menu order. So the list mirrors what
// the options let the menu show.
std::vector<std::string> Shown(TPopupMenu* Menu) {
    std::vector<std::string> S;
    for (int I = 0; I < Menu->Items()->Count(); ++I)
        if (Menu->Items()->Items(I)->Visible()) S.push_back(U8(Menu->Items()->Items(I)->Caption()));
    return S;
}
} // namespace

TEST(RichEditContextMenu, OffersItsCommandsByTheOptionsAndTheyAct) {
    Fixture F;
    TPopupMenu* M = F.R->PopupMenu();
    ASSERT_EQ(M, F.R->DefaultPopupMenu);
    // OnPopup is what sets each item's visibility, enabled state and check mark. It is called
    // again after every change of options, selection or style before the menu is read.
    M->OnPopup(M);
    // Default options; no spell check handler.
    EXPECT_EQ(Shown(M), (std::vector<std::string>{"&Edit", "-", "Cu&t", "&Copy", "&Paste", "-", "&Font",
                                                  "&Bullet Style", "P&aragraph", "&Tabs", "-", "Fin&d",
                                                  "&Replace", "-", "Insert &Object..."}));
    EXPECT_FALSE(F.R->PopupCut->Enabled()); // nothing selected
    // With a handler assigned, the spell check option's item can appear, as the next list shows.
    F.R->OnSpellCheck = [](TObject*) {};
    F.R->SetPopupOptions({rpoPopupCopy, rpoPopupBold, rpoPopupItalic, rpoPopupMSWordSpellCheck});
    // Characters 5 to 9 of "void setup() {}" are "setup", the text Copy puts on the clipboard
    // below.
    F.R->SetSelStart(5);
    F.R->SetSelLength(5);
    M->OnPopup(M);
    EXPECT_EQ(Shown(M), (std::vector<std::string>{"&Copy", "-", "B&old", "&Italic", "-", "Check &Spelling"}));
    EXPECT_TRUE(F.R->PopupCopy->Enabled());
    EXPECT_FALSE(F.R->PopupBold->Checked());
    F.R->PopupBold->Click();
    EXPECT_TRUE(F.R->SelAttributes()->Style().Contains(fsBold));
    M->OnPopup(M);
    EXPECT_TRUE(F.R->PopupBold->Checked());
    F.R->PopupBold->Click();
    EXPECT_FALSE(F.R->SelAttributes()->Style().Contains(fsBold));
    // Copy puts the selection on the clipboard, which then offers something to paste.
    F.R->PopupCopy->Click();
    EXPECT_EQ(U8(Clipboard()->AsText()), "setup");
    EXPECT_TRUE(F.R->CanPaste());
    // Read-only: only the clipboard and Find stay.
    F.R->SetPopupOptions({rpoPopupCut, rpoPopupCopy, rpoPopupBold, rpoPopupFind});
    // Under read-only, Bold drops out of the menu. Cut still shows but is disabled.
    F.R->SetReadOnly(true);
    M->OnPopup(M);
    EXPECT_EQ(Shown(M), (std::vector<std::string>{"Cu&t", "&Copy", "-", "Fin&d"}));
    EXPECT_FALSE(F.R->PopupCut->Enabled());
    // Bullet Style toggles the bullet.
    F.R->SetReadOnly(false);
    F.R->PopupBullet->Click();
    EXPECT_EQ(F.R->Numbering(), renBullet);
    // CanPaste follows the clipboard: emptying it turns CanPaste off.
    Clipboard()->Clear();
    EXPECT_FALSE(F.R->CanPaste());
}

TEST(RichEditFontDialog, PresetFromTheSelectionAndAppliedOnOK) {
    Fixture F;
    F.R->SetSelStart(0);
    F.R->SetSelLength(4);
    // The font goes on the first four characters, "void", and the font dialog is preset from them.
    F.R->SetRichEditFontAttributes(u"DejaVu Sans Mono", 12, clRed, TFontStyles{fsItalic});
    EXPECT_EQ(U8(F.R->SelAttributes()->Name()), "DejaVu Sans Mono");
    TQuestionScript Script;
    // This answers the font question: it checks the preset, then returns the same font at size 16
    // and bold.
    Script.Answer([](const TQuestion& Q, TAnswer& A) {
        EXPECT_EQ(U8(Q.Font.Name), "DejaVu Sans Mono");
        EXPECT_EQ(Q.Font.Size, 12);
        EXPECT_TRUE(Q.Font.Italic);
        // Copying the asked font keeps the name, colour and italic, so only the size and bold
        // change.
        A.Font = Q.Font;
        A.Font.Size = 16;
        A.Font.Bold = true;
        A.Result = mrOk;
    });
    F.R->PopupFont->Click();
    // One click asks exactly one question, and it is the font dialog.
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Script.Asked()[0].Kind, qkFontDialog);
    EXPECT_EQ(F.R->SelAttributes()->Size(), 16);
    EXPECT_EQ(F.R->SelAttributes()->Color(), clRed); // the colour unchanged stays as it was
    EXPECT_TRUE(F.R->SelAttributes()->Style().Contains(fsBold));
    EXPECT_FALSE(F.R->EffectiveEditWidth()); // window width asked for
}
