// The editor window of the rich text control: it edits a copy of the text that OK puts back into
// the control or its blob field (in-memory and SQLite), asks before edits are thrown away, saves
// and loads real files, formats through its bars, and shows only what the options allow.
#include "support/GraphicsTestSupport.h"
#include "support/PdfTestSupport.h"
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "RichDocTables.h"

#include "dataaware/edits/daDBCombo.h"
#include "dataaware/richtext/daRichRuler.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

namespace {

// The starting document has two paragraphs in Arial at font size fs20, which RTF counts in
// half-points, so 10 points. Read back as text, the paragraphs are joined by a CR LF pair, as the
// tests' expected strings show.
const std::string DocRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\f0\\fs20 Blink the "
                           "LED\\par\r\nevery second\\par\r\n}";

// Clicks a speed button of a bar as the mouse does.
void Press(TSpeedButton* B) {
    // Left and Top are relative to the button's parent, so this point is the button's centre in
    // the parent's coordinates. The click messages go to the parent at that point, not to the
    // button itself.
    const TPoint At(B->Left() + B->Width() / 2, B->Top() + B->Height() / 2);
    ClickMessages(B->Parent(), At);
    // Runs the posted messages so that the button's effect has taken place before the caller
    // checks it.
    ProcessMessages();
}

// The modal loop's closing step: the window closes only when its close query allows it.
bool Closes(TdaRichEditForm* F) {
    // The tests call the close query directly instead of running the modal loop. True means the
    // window would close; false means it would stay open.
    return F->CloseQuery();
}

// Menu items are not controls, so they are checked first. Any other component is cast to TControl
// without a check, so every name listed in OptionsHideTheirItems must be a menu item or a control.
bool IsShown(TComponent* C) {
    if (auto* I = dynamic_cast<TMenuItem*>(C)) return I->Visible();
    return static_cast<TControl*>(C)->Visible();
}

// Each test gets a new form that owns the control, so deleting the form in TearDown also frees the
// control. The control holds DocRtf, is unmodified and is shown before the test body runs.
struct TEditorWindow : ::testing::Test {
    TTempFolder Folder;
    TForm* Form = new TForm(nullptr);
    TdaDBRichEdit* R = nullptr;
    void SetUp() override {
        Form->SetBounds(10, 10, 400, 300);
        R = new TdaDBRichEdit(Form);
        R->SetParent(Form);
        R->SetBounds(10, 10, 300, 200);
        // The qualified call picks the base class's StreamIn even if TdaDBRichEdit has its own.
        // Clearing Modified afterwards keeps the load from counting as an edit, so an unedited
        // editor copy starts unmodified.
        R->TCustomRichEdit::StreamIn(DocRtf, true, false);
        R->SetModified(false);
        Form->Show();
        ProcessMessages();
    }
    void TearDown() override { delete Form; }
};

} // namespace

// The script's first answer is the editor window's modal show. User runs the lambda on the live
// window and does all the editing there; Execute returns only after the window has closed.
TEST_F(TEditorWindow, FormatBarButtonsFormatTheCopyAndOKPutsItBack) {
    TQuestionScript Script;
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        EXPECT_EQ(U8(F->Caption()), "Edit Rich Text");
        EXPECT_EQ(F->ClientWidth(), 594);
        EXPECT_EQ(F->ClientHeight(), 439);
        ASSERT_NE(F->RichEdit1, nullptr);
        // While the window is open, the control points at the window and at its editing copy. Both
        // links go back to null once Execute returns, as checked after the call.
        EXPECT_EQ(R->DialogRichEdit, F->RichEdit1);
        EXPECT_EQ(R->RichEditForm, F);
        EXPECT_EQ(F->RichEdit1->ClassType(), R->ClassType());
        EXPECT_EQ(U8(F->RichEdit1->Text()), "Blink the LED\r\nevery second");
        EXPECT_FALSE(F->RichEdit1->Modified());
        for (TControl* C :
             std::initializer_list<TControl*>{F->Toolbar, F->FormatBar, F->RulerPanel, F->StatusBar})
            EXPECT_TRUE(C->Visible()) << U8(C->Name());
        // Stacked from the top: the bars, the ruler, the text, the status bar at the bottom.
        EXPECT_LT(F->Toolbar->Top(), F->FormatBar->Top());
        EXPECT_LT(F->FormatBar->Top(), F->RulerPanel->Top());
        // The text sits directly under the ruler, with no gap between them.
        EXPECT_EQ(F->RichEdit1->Top(), F->RulerPanel->Top() + F->RulerPanel->Height());
        EXPECT_EQ(F->StatusBar->Top() + F->StatusBar->Height(), F->ClientHeight());
        EXPECT_EQ(F->RichEdit1->Width(), F->ClientWidth());

        F->RichEdit1->SetSelStart(0);
        // Selects "Blink", the first five characters, which the bold, centre, bullet and highlight
        // buttons then act on.
        F->RichEdit1->SetSelLength(5);
        Press(F->BoldButton);
        EXPECT_TRUE(F->RichEdit1->SelAttributes()->Style().Contains(fsBold));
        EXPECT_TRUE(F->BoldButton->Down());
        Press(F->CenterButton);
        EXPECT_EQ(F->RichEdit1->Paragraph()->Alignment(), taCenter);
        EXPECT_TRUE(F->CenterButton->Down());
        Press(F->BulletButton);
        EXPECT_EQ(F->RichEdit1->Numbering(), renBullet);
        EXPECT_TRUE(F->BulletButton->Down());
        Press(F->HighlightButton);
        // The highlight becomes the selection's background colour, taken from the copy's
        // HighlightColor.
        EXPECT_EQ(F->RichEdit1->SelAttributes()->BackColor(), F->RichEdit1->HighlightColor());
        EXPECT_TRUE(F->HighlightButton->Down());
        // Highlighting leaves the caret behind the text.
        EXPECT_EQ(F->RichEdit1->SelLength(), 0);
        F->RichEdit1->SetSelStart(0);
        F->RichEdit1->SetSelLength(5);
        // After the highlight the selection is collapsed. Selecting the same five characters again
        // shows the button down, so the button reflects the selection's background rather than the
        // last press.
        EXPECT_TRUE(F->HighlightButton->Down());
        // Ctrl+B takes the bold off again.
        KeyMessages(F->RichEdit1, 'B', TShiftState{ssCtrl});
        EXPECT_FALSE(F->RichEdit1->SelAttributes()->Style().Contains(fsBold));
        // A second Ctrl+B puts the bold back; the key toggles the style each time.
        KeyMessages(F->RichEdit1, 'B', TShiftState{ssCtrl});
        EXPECT_TRUE(F->RichEdit1->SelAttributes()->Style().Contains(fsBold));
        // A colour of the list.
        TMenuItem* Red = F->PopupMenu1->Items()->Find(u"Red");
        ASSERT_NE(Red, nullptr);
        // The item's Tag holds the colour the item applies, as the check after the click shows.
        EXPECT_EQ(Red->Tag(), 255);
        Red->Click();
        EXPECT_EQ(F->RichEdit1->SelAttributes()->Color(), TColor(255));
        EXPECT_TRUE(F->RichEdit1->Modified());
        auto Picture = GrabControl(F);
        // Saves a picture of the formatted window to the test folder, for looking at by hand.
        GrabToPng(Picture.get(), Folder, "rich-editor-window.png");
        // Save and Exit gives the modal result mrOk, and the close query then allows the window to
        // close without asking.
        F->SaveExit1->Click();
        EXPECT_EQ(F->ModalResult(), mrOk);
        EXPECT_TRUE(Closes(F));
    }));
    // True means the copy was written back. The text is unchanged because only its formatting was
    // edited, yet the control is still marked modified.
    EXPECT_TRUE(R->Execute());
    EXPECT_EQ(R->RichEditForm, nullptr);
    EXPECT_EQ(R->DialogRichEdit, nullptr);
    EXPECT_TRUE(R->Modified());
    EXPECT_EQ(U8(R->Text()), "Blink the LED\r\nevery second");
    R->SetSelStart(0);
    R->SetSelLength(5);
    EXPECT_TRUE(R->SelAttributes()->Style().Contains(fsBold));
    EXPECT_EQ(R->SelAttributes()->Color(), TColor(255));
    EXPECT_EQ(R->Paragraph()->Alignment(), taCenter);
    EXPECT_EQ(R->Numbering(), renBullet);
    // The second paragraph kept its format.
    R->SetSelStart(R->PositionOfLine(1));
    EXPECT_EQ(R->Numbering(), renNone);
}

// For each answer to the save question, the case gives whether the window closes and whether the
// edited copy reaches the control. Yes closes and writes; No closes and discards; Cancel keeps the
// window open.
TEST_F(TEditorWindow, ClosingAnEditedCopyAsks) {
    struct TCase {
        int Answer;
        bool Closes;
        bool Written;
    };
    for (const TCase& Case :
         {TCase{mrYes, true, true}, TCase{mrNo, true, false}, TCase{mrCancel, false, false}}) {
        SCOPED_TRACE(Case.Answer);
        TQuestionScript Script;
        Script
            .Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
                // Puts the caret after the last character, so the typed text is appended.
                F->RichEdit1->SetSelStart(F->RichEdit1->GetTextLen());
                CharMessages(F->RichEdit1, u" twice");
                // Exit followed by the close query brings up the save question, which the script
                // answers with Case.Answer.
                F->Exit1->Click();
                EXPECT_EQ(Closes(F), Case.Closes);
                if (!Case.Closes) {
                    EXPECT_EQ(F->ModalResult(), mrNone);
                    // After Cancel the window is still open. Clearing Modified lets the second
                    // close query pass without asking again, so the modal loop can end and the
                    // script sees only two questions.
                    F->SetModalResult(mrCancel); // the window stays; Exit unedited closes
                    F->RichEdit1->SetModified(false);
                    EXPECT_TRUE(Closes(F));
                }
            }))
            .Answer(Case.Answer);
        EXPECT_EQ(R->Execute(), Case.Written);
        // The questions are recorded in order: entry 0 is the window's modal show and entry 1 is
        // the save question.
        ASSERT_GE(Script.Asked().size(), 2u);
        const TQuestion& Q = Script.Asked()[1];
        EXPECT_EQ(U8(Q.Text), "Changes have been made!  Do you wish to save your changes?");
        EXPECT_EQ(Q.DlgButtons, mbYesNoCancel);
        EXPECT_EQ(U8(R->Text()),
                  Case.Written ? "Blink the LED\r\nevery second twice" : "Blink the LED\r\nevery second");
        // Restores the original document, because a Yes answer wrote " twice" into the control.
        R->TCustomRichEdit::StreamIn(DocRtf, true, false);
    }
}

// With reoNoConfirmation set, the close box counts as OK. The typed text is written back, and the
// window is the only question asked.
TEST_F(TEditorWindow, NoConfirmationCloseBoxWritesBack) {
    TdaRichEditOptions O = R->EditorOptions();
    O.Include(reoNoConfirmation);
    R->SetEditorOptions(O);
    TQuestionScript Script;
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        F->RichEdit1->SetSelStart(0);
        CharMessages(F->RichEdit1, u"Do ");
        F->Close(); // the close box
        EXPECT_FALSE(F->Visible());
        EXPECT_EQ(F->ModalResult(), mrOk);
    }));
    EXPECT_TRUE(R->Execute());
    EXPECT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(U8(R->Text()), "Do Blink the LED\r\nevery second");
}

// A read-only control opens its editor without bars or editing menus. Its copy is read-only and
// fills the whole client area, and Escape closes the window with mrCancel, so Execute returns
// false.
TEST_F(TEditorWindow, AReadOnlyCallerGetsNoBarsAndEscapeCloses) {
    R->SetReadOnly(true);
    TQuestionScript Script;
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        for (TControl* C :
             std::initializer_list<TControl*>{F->Toolbar, F->FormatBar, F->RulerPanel, F->StatusBar})
            EXPECT_FALSE(C->Visible()) << U8(C->Name());
        EXPECT_FALSE(F->View1->Visible());
        EXPECT_FALSE(F->Format1->Visible());
        EXPECT_FALSE(F->SaveExit1->Visible());
        EXPECT_TRUE(F->RichEdit1->ReadOnly());
        // The text fills the window.
        EXPECT_EQ(F->RichEdit1->Top(), 0);
        EXPECT_EQ(F->RichEdit1->Height(), F->ClientHeight());
        KeyMessages(F->RichEdit1, VK_ESCAPE);
        EXPECT_FALSE(F->Visible());
        EXPECT_EQ(F->ModalResult(), mrCancel);
    }));
    EXPECT_FALSE(R->Execute());
    EXPECT_EQ(Script.Asked().size(), 1u);
}

// Without reoCloseOnEscape, Escape takes back the last typing and leaves the window open. The test
// then ends the modal loop itself with mrCancel.
TEST_F(TEditorWindow, EscapeUndoesOrClosesAsTheOptionsSay) {
    TdaRichEditOptions O = R->EditorOptions();
    O.Exclude(reoCloseOnEscape);
    R->SetEditorOptions(O);
    TQuestionScript Script;
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        F->RichEdit1->SetSelStart(0);
        CharMessages(F->RichEdit1, u"x");
        EXPECT_EQ(U8(F->RichEdit1->Lines()->Strings(0)), "xBlink the LED");
        KeyMessages(F->RichEdit1, VK_ESCAPE);
        EXPECT_TRUE(F->Visible());
        EXPECT_EQ(U8(F->RichEdit1->Lines()->Strings(0)), "Blink the LED");
        F->SetModalResult(mrCancel);
    }));
    EXPECT_FALSE(R->Execute());
}

// Escape in an open font list closes the list, and neither closes the window nor takes back an
// edit; with the list closed it does what the options say.
TEST_F(TEditorWindow, EscapeInAnOpenFontListClosesOnlyTheList) {
    TQuestionScript Script;
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        F->RichEdit1->SetSelStart(0);
        CharMessages(F->RichEdit1, u"x");
        // The same steps run for both lists. Each time, Escape must only close the open list,
        // leave the modal result at mrNone and keep the typed x.
        for (TdaDBComboBox* Combo : {F->FontNameCombo, F->FontSizeCombo}) {
            Combo->SetFocus();
            Combo->SetDroppedDown(true);
            KeyMessages(Combo, VK_ESCAPE);
            EXPECT_FALSE(Combo->DroppedDown()) << U8(Combo->Name());
            EXPECT_EQ(F->ModalResult(), mrNone) << U8(Combo->Name());
            EXPECT_EQ(U8(F->RichEdit1->Lines()->Strings(0)), "xBlink the LED") << U8(Combo->Name());
        }
        // With the list closed, Escape reaches the window, which closes with mrCancel.
        KeyMessages(F->FontSizeCombo, VK_ESCAPE);
        EXPECT_EQ(F->ModalResult(), mrCancel); // the window's own Escape
    }));
    // The copy was edited (the typed x), so closing asks the save question. Answering No makes two
    // questions in all: the window and this one.
    Script.Answer(mrNo);
    R->Execute();
    EXPECT_EQ(Script.Asked().size(), 2u);
}

// Two separate edits are made, x then y, and a single Ctrl+Z must remove only the y.
TEST_F(TEditorWindow, CtrlZUndoesOneStepPerPress) {
    TQuestionScript Script;
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        F->RichEdit1->SetSelStart(0);
        CharMessages(F->RichEdit1, u"x");
        F->RichEdit1->SetSelStart(5);
        CharMessages(F->RichEdit1, u"y");
        ASSERT_EQ(U8(F->RichEdit1->Lines()->Strings(0)), "xBlinyk the LED");
        // The press runs the Undo item's shortcut; its release undoes nothing more, or one press
        // would take back two steps.
        KeyMessages(F->RichEdit1, 'Z', TShiftState{ssCtrl});
        EXPECT_EQ(U8(F->RichEdit1->Lines()->Strings(0)), "xBlink the LED");
        F->SetModalResult(mrCancel);
    }));
    R->Execute();
}

// A zero width means no stored position, so the window is centred on the screen's work area.
// Otherwise the stored bounds are used exactly: Left 30, Top 40, Width 700 and Height 500 give
// TRect(30, 40, 730, 540), because right is left plus width and bottom is top plus height.
TEST_F(TEditorWindow, ThePositionPlacesTheWindowOrCentresIt) {
    struct TCase {
        int Left, Top, Width, Height;
    };
    for (const TCase& Case : {TCase{0, 0, 0, 0}, TCase{30, 40, 700, 500}}) {
        R->EditorPosition()->Left = Case.Left;
        R->EditorPosition()->Top = Case.Top;
        R->EditorPosition()->Width = Case.Width;
        R->EditorPosition()->Height = Case.Height;
        TQuestionScript Script;
        Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
            if (Case.Width == 0) {
                const TRect Work = Screen->WorkAreaRect();
                // For example, a work area 1000 wide starting at 0 and a window 600 wide give a
                // left edge of (1000 - 600) / 2 = 200.
                EXPECT_EQ(F->Left(), Work.Left + (Work.Width() - F->Width()) / 2);
                EXPECT_EQ(F->Top(), Work.Top + (Work.Height() - F->Height()) / 2);
            } else {
                EXPECT_EQ(F->BoundsRect(), TRect(30, 40, 730, 540));
                // Laid out for the new size.
                EXPECT_EQ(F->RichEdit1->Width(), F->ClientWidth());
                EXPECT_EQ(F->StatusBar->Top() + F->StatusBar->Height(), F->ClientHeight());
            }
            F->SetModalResult(mrCancel);
        }));
        R->Execute();
    }
}

TEST_F(TEditorWindow, ChoosingTheSameFaceChangesNothing) {
    // The test needs two different faces at list positions 0 and 1. This guard checks that the
    // screen offers at least two fonts.
    ASSERT_GE(Screen->Fonts()->Count(), 2);
    TQuestionScript Script;
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        TdaDBComboBox* Combo = F->FontNameCombo;
        const String Same = Combo->Items()->Strings(0), Other = Combo->Items()->Strings(1);
        F->RichEdit1->SelectAll();
        F->RichEdit1->SelAttributes()->SetName(Same);
        // UpdateButtons brings the bars in line with the selection, so the face list shows the
        // face just set.
        F->UpdateButtons();
        EXPECT_EQ(U8(Combo->Text()), U8(Same));
        F->RichEdit1->SetModified(false);
        const String Before = F->RichEdit1->GetRTFText();
        const bool CouldUndo = F->RichEdit1->CanUndo();
        // Choose acts as the user does: it opens the list, selects the face and closes the list
        // with that choice.
        auto Choose = [&](const String& Face) {
            Combo->SetDroppedDown(true);
            Combo->Listbox()->SetItemIndex(Combo->Listbox()->Items()->IndexOf(Face));
            Combo->CloseUp(true);
        };
        Choose(Same);
        EXPECT_EQ(F->RichEdit1->GetRTFText(), Before);
        EXPECT_FALSE(F->RichEdit1->Modified());
        // Choosing the face already in use leaves the RTF, the modified flag and the undo state as
        // they were, so no formatting step was applied.
        EXPECT_EQ(F->RichEdit1->CanUndo(), CouldUndo);
        Choose(Other);
        EXPECT_EQ(U8(F->RichEdit1->SelAttributes()->Name()), U8(Other));
        EXPECT_TRUE(F->RichEdit1->Modified());
        EXPECT_NE(Combo->Font()->Color(), TColor(clRed));
        // A face this machine lacks shows its name in red.
        F->RichEdit1->SelAttributes()->SetName(u"No Such Face Here");
        F->UpdateButtons();
        EXPECT_EQ(U8(Combo->Text()), "No Such Face Here");
        EXPECT_EQ(Combo->Font()->Color(), TColor(clRed));
        F->SetModalResult(mrCancel);
        // Clearing Modified lets the window close without the save question, so the script needs
        // no further answer.
        F->RichEdit1->SetModified(false);
    }));
    EXPECT_FALSE(R->Execute());
}

TEST_F(TEditorWindow, SaveAsAndLoadGoThroughRealFiles) {
    R->SetEditorOptions(R->EditorOptions() + TdaRichEditOptions{reoShowLoad, reoShowSaveAs});
    const String Rtf = Folder / "doc.rtf", Txt = Folder / "doc.txt", In = Folder / "in.txt";
    WriteBytes(Folder.Sys("in.txt"), "Loaded line\r\nsecond");
    TQuestionScript Script;
    // SaveAs builds an answer for one save dialog. It checks the dialog's filter and default
    // extension, then returns the given name with a 1-based filter index: 1 picks the RTF filter
    // and 2 the text filter, in the order of the filter string.
    auto SaveAs = [](const String& Name, int Filter) {
        return [Name, Filter](const TQuestion& Q, TAnswer& A) {
            EXPECT_EQ(Q.Kind, qkSaveDialog);
            EXPECT_EQ(U8(Q.Filter), "Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT");
            EXPECT_EQ(U8(Q.DefaultExt), "rtf");
            A.Result = mrOk;
            A.FileName = Name;
            A.Files = {Name};
            A.FilterIndex = Filter;
        };
    };
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        EXPECT_TRUE(F->SaveAsButton->Visible());
        EXPECT_TRUE(F->LoadButton1->Visible());
        F->SaveAs1->Click();
        // rfind with start position 0 only matches at the very beginning, so this checks that the
        // file begins with the RTF header.
        EXPECT_EQ(ReadBytes(Folder.Sys("doc.rtf")).rfind("{\\rtf", 0), 0u);
        // Over an existing file only after a Yes.
        const std::string Saved = ReadBytes(Folder.Sys("doc.rtf"));
        F->RichEdit1->SetSelStart(0);
        CharMessages(F->RichEdit1, u"Changed ");
        // The file already exists, so this save asks before overwriting. The No answer leaves the
        // file byte for byte as it was.
        Press(F->SaveAsButton);
        EXPECT_EQ(ReadBytes(Folder.Sys("doc.rtf")), Saved);
        F->SaveAs1->Click();
        EXPECT_NE(ReadBytes(Folder.Sys("doc.rtf")).find("Changed"), std::string::npos);
        // The text filter writes plain text.
        F->SaveAs1->Click();
        EXPECT_EQ(ReadBytes(Folder.Sys("doc.txt")), "Changed Blink the LED\r\nevery second");
        // Saving through the text filter does not switch the editor itself to plain text.
        EXPECT_FALSE(F->RichEdit1->PlainText());
        F->Load1->Click();
        EXPECT_EQ(U8(F->RichEdit1->Text()), "Loaded line\r\nsecond");
        F->SetModalResult(mrCancel);
        F->RichEdit1->SetModified(false);
    }));
    Script.Answer(SaveAs(Rtf, 1))
        .Answer(SaveAs(Rtf, 1))
        .Answer(mrNo)
        .Answer(SaveAs(Rtf, 1))
        .Answer(mrYes)
        .Answer(SaveAs(Txt, 2))
        .Answer(mrOk, In);
    EXPECT_FALSE(R->Execute());
    // The eight questions, in order: the window, the first save dialog, the second save dialog,
    // its overwrite question (No), the third save dialog, its overwrite question (Yes), the text
    // save dialog and the open dialog. That puts the first overwrite question at entry 3.
    ASSERT_EQ(Script.Asked().size(), 8u);
    EXPECT_EQ(U8(Script.Asked()[3].Text), "OK to overwrite " + Folder.Sys("doc.rtf"));
    EXPECT_EQ(Script.Asked()[3].DlgButtons, mbYesNoCancel);
    EXPECT_EQ(Script.Asked()[7].Kind, qkOpenDialog);
}

TEST_F(TEditorWindow, OptionsHideTheirItems) {
    struct TCase {
        const char* Name;
        std::function<void(TdaDBRichEdit*)> Set;
        std::vector<std::pair<const char16_t*, bool>> Shown;
    };
    // Without builds a setter that removes the listed options from whatever options the control
    // holds at that moment.
    auto Without = [](std::initializer_list<TdaRichEditOption> Off) {
        TdaRichEditOptions Gone;
        for (TdaRichEditOption X : Off)
            Gone.Include(X);
        return [Gone](TdaDBRichEdit* E) { E->SetEditorOptions(E->EditorOptions() - Gone); };
    };
    const TCase Cases[] = {
        {"defaults",
         [](TdaDBRichEdit*) {},
         {{u"Load1", false},
          {u"LoadButton1", false},
          {u"SaveAs1", false},
          {u"SaveAsButton", false},
          {u"JustifyButton", false},
          {u"Print1", true},
          {u"PrintButton", true},
          {u"SaveExit1", true},
          {u"Tools1", false},
          {u"SpellButton", false},
          {u"Insert1", true},
          {u"FileSep1", true}}},
        {"no printing",
         Without({reoShowPrint, reoShowPrintPreview, reoShowPageSetup}),
         {{u"Print1", false},
          {u"PrintButton", false},
          {u"PrintPreview1", false},
          {u"PrintPreviewButton", false},
          {u"PageSetup1", false},
          {u"FileSep2", false},
          {u"FindButton", true}}},
        {"no save and exit", Without({reoShowSaveExit}), {{u"SaveExit1", false}, {u"FileSep1", false}}},
        {"no objects", Without({reoShowInsertObject}), {{u"Insert1", false}, {u"InsertObject1", false}}},
        {"spell checking and justify",
         [](TdaDBRichEdit* E) {
             // This case assigns a spell check handler and adds the justify option. Together they
             // make the Tools menu, the Spelling item and both buttons visible.
             E->OnSpellCheck = [](TObject*) {};
             E->SetEditorOptions(E->EditorOptions() + TdaRichEditOptions{reoShowJustifyButton});
         },
         {{u"Tools1", true}, {u"Spelling1", true}, {u"SpellButton", true}, {u"JustifyButton", true}}},
        {"no bars",
         Without({reoShowToolBar, reoShowFormatBar, reoShowStatusBar, reoShowRuler}),
         {{u"Toolbar", false}, {u"FormatBar", false}, {u"StatusBar", false}, {u"RulerPanel", false}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case's changes are undone after its run: the options are restored and the spell
        // check handler is cleared, so no case affects the next.
        const TdaRichEditOptions Saved = R->EditorOptions();
        Case.Set(R);
        TQuestionScript Script;
        Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
            for (const auto& [Name, Shown] : Case.Shown) {
                // Each component is looked up by name on the window. A missing name stops the case
                // instead of passing it unchecked.
                TComponent* C = F->FindComponent(Name);
                ASSERT_NE(C, nullptr) << U8(Name);
                EXPECT_EQ(IsShown(C), Shown) << U8(Name);
            }
            // The tool bar closes its gaps: Find follows New when printing is hidden.
            if (!F->PrintButton->Visible() && !F->PrintPreviewButton->Visible()) {
                // Find lies less than three button widths to the right of New's left edge. So the
                // hidden print buttons leave no gap where they would have been.
                EXPECT_LT(F->FindButton->Left(), F->NewButton->Left() + 3 * F->NewButton->Width());
            }
            F->SetModalResult(mrCancel);
        }));
        R->Execute();
        R->SetEditorOptions(Saved);
        R->OnSpellCheck = nullptr;
    }
}

// The user button is parked on the form. Assigning it to the control hides it. The window moves it
// onto its toolbar after Redo while open, and gives it back hidden to the form when the window
// goes.
TEST_F(TEditorWindow, NewPrintHooksAndUserButtons) {
    TTestPrinter P;
    P->SetFileName(Folder / "window.pdf");
    auto* User1 = new TSpeedButton(Form);
    User1->SetParent(Form);
    User1->SetBounds(300, 250, 23, 22);
    User1->SetVisible(true);
    R->SetUserSpeedButton1(User1);
    EXPECT_FALSE(User1->Visible()); // until the window shows it
    int Hooked = 0;
    R->OnMenuSaveAndExitClick = [&](TdaRichEditForm*, TdaCustomRichEdit*, bool& DoDefault) {
        ++Hooked;
        // Setting DoDefault to false stops Save and Exit from doing anything else, so the modal
        // result stays mrNone.
        DoDefault = false;
    };
    bool HintsOurs = false;
    // The window takes over the application's hints while it is open. HintsOurs shows that this
    // handler gets hints again once the window has closed.
    Application->OnHint = [&](TObject*) { HintsOurs = true; };
    TQuestionScript Script;
    // The answers, in order: the window, OK to the print dialog, Cancel then OK to the two
    // clear-text questions, and No to the save question that closing the cleared, modified copy
    // raises.
    Script
        .Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
            EXPECT_EQ(User1->Parent(), F->Toolbar);
            EXPECT_TRUE(User1->Visible());
            EXPECT_EQ(User1->Top(), F->UndoButton->Top());
            EXPECT_GT(User1->Left(), F->RedoButton->Left());
            EXPECT_TRUE(F->UserButtonBevel->Visible());
            // The window's hints go into the status bar.
            Application->SetHint(u"Bold | Makes the selection bold");
            EXPECT_EQ(U8(F->StatusBar->Panels()->Items(0)->Text()), "Bold | Makes the selection bold");
            // The print dialog is answered with OK, so the document is printed to window.pdf
            // through the test printer.
            Press(F->PrintButton);
            // The hook took Save and Exit over.
            F->SaveExit1->Click();
            EXPECT_EQ(Hooked, 1);
            EXPECT_EQ(F->ModalResult(), mrNone);
            // New asks; Cancel keeps the text, OK clears it.
            Press(F->NewButton);
            EXPECT_EQ(U8(F->RichEdit1->Text()), "Blink the LED\r\nevery second");
            // The first New was answered Cancel and kept the text. This second one is answered OK
            // and clears the copy, which counts as an edit.
            Press(F->NewButton);
            EXPECT_EQ(F->RichEdit1->GetTextLen(), 0);
            EXPECT_TRUE(F->RichEdit1->Modified());
            F->SetModalResult(mrCancel);
            // The copy is modified, so closing asks the save question; the No answer leaves the
            // control's text as it was.
            F->Close();
            EXPECT_EQ(User1->Parent(), Form);
            EXPECT_FALSE(User1->Visible());
            HintsOurs = false;
            Application->SetHint(u"After");
            EXPECT_TRUE(HintsOurs);
        }))
        .Answer(mrOk) // print
        .Answer(mrCancel)
        .Answer(mrOk)
        .Answer(mrNo); // closing: the cleared text is thrown away
    EXPECT_FALSE(R->Execute());
    EXPECT_EQ(U8(R->Text()), "Blink the LED\r\nevery second");
    Application->OnHint = nullptr;
    ASSERT_GE(Script.Asked().size(), 4u);
    // Entry 1 is the print dialog, asked with Collate set. Entry 2 is the first clear-text
    // question, with OK and Cancel buttons.
    EXPECT_EQ(Script.Asked()[1].Kind, qkPrintDialog);
    EXPECT_TRUE(Script.Asked()[1].Print.Collate);
    EXPECT_EQ(U8(Script.Asked()[2].Text), "Clear entire text?");
    EXPECT_EQ(Script.Asked()[2].DlgButtons, mbOKCancel);
    const std::vector<std::string> Pages = PdfPageTexts(Folder.Sys("window.pdf"));
    // The short document fits on one printed page, which holds its first line.
    ASSERT_EQ(Pages.size(), 1u);
    EXPECT_NE(Pages[0].find("Blink the LED"), std::string::npos);
    // A window freed without its closing step gives the button back all the same.
    TQuestionScript Again;
    Again.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        EXPECT_EQ(User1->Parent(), F->Toolbar);
        F->SetModalResult(mrCancel);
    }));
    R->Execute();
    EXPECT_EQ(User1->Parent(), Form);
    EXPECT_FALSE(User1->Visible());
}

TEST_F(TEditorWindow, TheContextMenuAndF2OpenIt) {
    int Opened = 0;
    auto Count = [&](TdaRichEditForm* F) {
        ++Opened;
        F->SetModalResult(mrCancel);
    };
    {
        TQuestionScript Script;
        Script.Answer(User<TdaRichEditForm>(Count)).Answer(User<TdaRichEditForm>(Count));
        // Calling the popup handler directly prepares the menu items, which makes the Edit item
        // visible without a right click.
        R->DefaultPopupMenuPopup(R->DefaultPopupMenu);
        ASSERT_TRUE(R->PopupEdit->Visible());
        R->PopupEdit->Click();
        R->SetFocus();
        // With the Edit command on, F2 opens the editor too. Each opening runs Count, so both ways
        // have opened the window once the key is handled.
        KeyMessages(R, VK_F2);
        EXPECT_EQ(Opened, 2);
    }
    // Without the Edit command F2 is an ordinary key.
    R->SetPopupOptions(R->PopupOptions() - TdaRichEditPopupOptions{rpoPopupEdit});
    TQuestionScript Quiet;
    KeyMessages(R, VK_F2);
    EXPECT_TRUE(Quiet.Asked().empty());
    EXPECT_EQ(Opened, 2);
}

// ---- Bound to a blob field ----------------------------------------------------------------------

namespace {

class RichEditorBound : public TBoundRichEditTest {
protected:
    // Each dataset kind starts from a record whose field holds DocRtf, the value the test compares
    // against after the cancelled edit.
    void SetUp() override { Open(DocRtf); }
};

} // namespace

TEST_P(RichEditorBound, OKPostsTheEditIntoTheBlobAndCancelLeavesTheRecord) {
    // Cancelled (Exit, then No): the record stays as it was.
    {
        TQuestionScript Script;
        Script
            .Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
                EXPECT_EQ(U8(F->RichEdit1->Text()), "Blink the LED\r\nevery second");
                F->RichEdit1->SetSelStart(0);
                CharMessages(F->RichEdit1, u"Never ");
                F->Exit1->Click();
                EXPECT_TRUE(Closes(F));
            }))
            .Answer(mrNo);
        EXPECT_FALSE(R->Execute());
        // Cancelling leaves the dataset in browse state and the stored value unchanged, so no edit
        // was started on the record.
        EXPECT_EQ(DS->State(), dsBrowse);
        EXPECT_EQ(Stored(), DocRtf);
    }
    TQuestionScript Script;
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        F->RichEdit1->SetSelStart(0);
        CharMessages(F->RichEdit1, u"Now ");
        F->RichEdit1->SetSelStart(0);
        F->RichEdit1->SetSelLength(3);
        Press(F->BoldButton);
        F->SaveExit1->Click();
    }));
    EXPECT_TRUE(R->Execute());
    // OK leaves the dataset in edit state with the new value. Posting is left to the caller.
    ASSERT_EQ(DS->State(), dsEdit);
    DS->Post();
    // Read back from the dataset afresh.
    DS->Close();
    DS->Open();
    const std::string Back = Stored();
    // The stored value must begin with the RTF header, so the field gets rich text, not plain
    // text.
    EXPECT_EQ(Back.rfind("{\\rtf", 0), 0u) << Back;
    TdaDBRichEdit Reader(Form);
    Reader.SetParent(Form);
    Reader.TCustomRichEdit::StreamIn(Back, true, false);
    EXPECT_EQ(U8(Reader.Text()), "Now Blink the LED\r\nevery second");
    Reader.SetSelStart(0);
    Reader.SetSelLength(3);
    EXPECT_TRUE(Reader.SelAttributes()->Style().Contains(fsBold));
    Reader.SetSelStart(5);
    // Position 5 lies past the three bold characters "Now", so the bold there did not spread to
    // the rest of the text.
    EXPECT_FALSE(Reader.SelAttributes()->Style().Contains(fsBold));
}

// Runs the bound tests once for each dataset kind; each test name ends in the kind's Name.
INSTANTIATE_TEST_SUITE_P(DataSets, RichEditorBound,
                         ::testing::Values(TDataSetKind{"Memory", MakeMem},
                                           TDataSetKind{"SQLite", MakeSQLite}),
                         [](const auto& Info) { return Info.param.Name; });

// Here the field is a wide memo rather than a blob, so the RTF is stored as a string. The
// non-ASCII characters typed in the editor must come back when that string is read in again.
TEST(RichEditorWideMemo, OKPutsTheRichTextIntoTheField) {
    TComponent Owner(nullptr);
    auto* DS = new TMemDataSet(&Owner);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"NOTES", ftWideMemo);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"ID")->SetAsInteger(1);
    // DocRtf holds UTF-8 bytes, so it is converted to a String before it goes into the wide memo
    // field.
    DS->FieldByName(u"NOTES")->SetAsString(Utf8ToString(DocRtf));
    DS->Post();
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    auto* Form = new TForm(&Owner);
    Form->SetBounds(0, 0, 400, 300);
    auto* R = new TdaDBRichEdit(Form);
    R->SetParent(Form);
    R->SetBounds(10, 10, 300, 200);
    R->SetDataSource(Source);
    R->SetDataField(u"NOTES");
    Form->Show();
    ProcessMessages();
    TQuestionScript Script;
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        F->RichEdit1->SetSelStart(F->RichEdit1->GetTextLen());
        // Appends two accented characters, which must survive the trip through the RTF written
        // into the field.
        CharMessages(F->RichEdit1, u" \u00e9t\u00e9");
        F->SaveExit1->Click();
    }));
    EXPECT_TRUE(R->Execute());
    DS->Post();
    const String Stored = DS->FieldByName(u"NOTES")->AsString();
    EXPECT_EQ(U8(Stored).rfind("{\\rtf", 0), 0u) << U8(Stored);
    TdaDBRichEdit Reader(Form);
    Reader.SetParent(Form);
    // The field's String is turned back into UTF-8 bytes before it is streamed into the reader,
    // the same form DocRtf has.
    Reader.TCustomRichEdit::StreamIn(StringToUtf8(Stored), true, false);
    EXPECT_EQ(U8(Reader.Text()), "Blink the LED\r\nevery second \u00e9t\u00e9");
}
