// The editor options dialog: a detached copy of an editor's settings, edited and applied after OK
// or dropped after Cancel; key bindings edited on its Keystrokes page survive a restart through
// the editor's streamed properties.

#include "CodeEditSupport.h"

#include "editor/CodeEditKeyCmdEditor.h"
#include "editor/CodeEditOptionsDialog.h"

#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/gui/Questions.h"
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"

#include <functional>

namespace {

using TUser = std::function<void(TfmEditorOptionsDialog* D)>;

// Each test gets a dialog and an options container, both owned by the fixture's form.
class CodeEditOptions : public TCodeEditFixture {
protected:
    void SetUp() override {
        TCodeEditFixture::SetUp();
        Dialog = new TCodeEditOptionsDialog(Form.get());
        Container = new TCodeEditorOptionsContainer(Form.get());
    }
    // Runs the dialog for the container with a user who does Act in the shown form and then
    // presses OK (or Cancel).
    bool Run(const TUser& Act, bool Ok) {
        TQuestionScript Script;
        // The dialog is run modally, and the scripted answer stands in for the user. It receives
        // the dialog's form, shows it, lets Act work on its controls, and then gives the result
        // Execute sees.
        Script.Answer([&](const TQuestion& Q, TAnswer& A) {
            auto* D = dynamic_cast<TfmEditorOptionsDialog*>(Q.Form);
            ASSERT_NE(D, nullptr);
            D->Show();
            Act(D);
            if (Ok) {
                D->btnOk->Click();
                // After the OK button's click, the form's own ModalResult becomes the answer.
                // Whatever the OK handler decides is what Execute returns.
                A.Result = D->ModalResult();
            } else {
                A.Result = mrCancel;
            }
            D->Hide();
        });
        return Dialog->Execute(Container);
    }
    // Each row of the key list is given as its caption and its first sub-item, joined by "|".
    // These are the command and its shortcut text.
    std::vector<std::string> Rows(TfmEditorOptionsDialog* D) const {
        std::vector<std::string> R;
        for (int I = 0; I < D->KeyList->Items()->Count(); ++I) {
            TListItem* Item = D->KeyList->Items()->Item(I);
            R.push_back(U8(Item->Caption()) + "|" + U8(Item->SubItems()->Strings(0)));
        }
        return R;
    }
    // The row is found by the keystroke stored in its Data. The result is null when no row holds
    // the command.
    static TListItem* RowOf(TfmEditorOptionsDialog* D, TCodeEditorCommand Command) {
        for (int I = 0; I < D->KeyList->Items()->Count(); ++I) {
            TListItem* Item = D->KeyList->Items()->Item(I);
            if (static_cast<TCodeEditKeyStroke*>(Item->Data())->Command() == Command) return Item;
        }
        return nullptr;
    }
    // Each binding is given as its command text and both shortcuts as numbers, in list order. This
    // lets two keystroke lists be compared whole.
    static std::vector<std::string> Bindings(const TCodeEditKeyStrokes* Strokes) {
        std::vector<std::string> R;
        for (int I = 0; I < Strokes->Count(); ++I) {
            const TCodeEditKeyStroke* K = Strokes->Items(I);
            R.push_back(U8(CommandToText(K->Command())) + " " + std::to_string(K->ShortCut()) + " " +
                        std::to_string(K->ShortCut2()));
        }
        return R;
    }

    TCodeEditOptionsDialog* Dialog = nullptr;
    TCodeEditorOptionsContainer* Container = nullptr;
};

} // namespace

TEST_F(CodeEditOptions, TheContainerStartsWithItsOwnDefaultsAndCopiesAControlBothWays) {
    // These are the container's own defaults, checked before anything is assigned to it.
    EXPECT_EQ(Container->Options().ToInt(), 0x064C0833u);
    EXPECT_EQ(U8(Container->Font()->Name()), "Courier New");
    EXPECT_EQ(Container->Font()->Size(), 8);
    EXPECT_EQ(Container->RightEdge(), 80);
    EXPECT_EQ(Container->TabWidth(), 8);
    EXPECT_TRUE(Container->WantTabs());
    EXPECT_EQ(Container->OverwriteCaret(), ctBlock);
    EXPECT_GT(Container->Keystrokes()->Count(), 50);

    Edit->SetRightEdge(72);
    Edit->SetTabWidth(4);
    Edit->SetExtraLineSpacing(3);
    Edit->SetWantTabs(true);
    Edit->SetInsertCaret(ctHalfBlock);
    Edit->Gutter()->SetShowLineNumbers(true);
    // Taking away the ecDeleteLine binding makes the control's keys differ from the defaults. The
    // comparison below then proves that the keystrokes really are copied.
    Edit->Keystrokes()->Delete(Edit->Keystrokes()->FindCommand(ecDeleteLine));
    Container->Assign(Edit);
    EXPECT_EQ(Container->RightEdge(), 72);
    EXPECT_EQ(Container->Options(), Edit->Options());
    EXPECT_EQ(Bindings(Container->Keystrokes()), Bindings(Edit->Keystrokes()));

    // Applied back unchanged, the control keeps every setting.
    auto* Other = new TCodeEdit(Form.get());
    Other->SetParent(Form.get());
    // A fresh control gets the settings through AssignTo. Its properties are compared with the
    // source's, name by name, through their ordinal values.
    Container->AssignTo(Other);
    for (const char16_t* Name :
         {u"RightEdge", u"TabWidth", u"ExtraLineSpacing", u"WantTabs", u"InsertCaret", u"OverwriteCaret",
          u"MaxUndo", u"MaxScrollWidth", u"HideSelection", u"RightEdgeColor"})
        EXPECT_EQ(GetOrdProp(Other, Name), GetOrdProp(Edit, Name)) << U8(Name);
    EXPECT_EQ(Other->Options(), Edit->Options());
    EXPECT_TRUE(Other->Gutter()->ShowLineNumbers());
    EXPECT_EQ(Bindings(Other->Keystrokes()), Bindings(Edit->Keystrokes()));

    // Nothing else takes the settings.
    TStringList NotAnEditor;
    // AssignTo accepts only an editor control and throws EConvertError for anything else.
    EXPECT_THROW(Container->AssignTo(&NotAnEditor), EConvertError);
}

TEST_F(CodeEditOptions, ChangesReachTheContainerOnOkOnlyAndBadNumbersFallBack) {
    Edit->SetRightEdge(72);
    Container->Assign(Edit);
    // Without a container there is nothing to edit, and Execute returns false.
    EXPECT_FALSE(Dialog->Execute(nullptr));

    // Cancel: the container stays as it was, key bindings included.
    const auto KeysBefore = Bindings(Container->Keystrokes());
    EXPECT_FALSE(Run(
        [&](TfmEditorOptionsDialog* D) {
            EXPECT_EQ(U8(D->eRightEdge->Text()), "72");
            D->eRightEdge->SetText(u"100");
            D->ckGutterShowLineNumbers->SetChecked(true);
            // RemKeyClick takes a binding out of the dialog's own copy. After Cancel, the
            // container's bindings must be untouched.
            D->RemKeyClick();
        },
        false));
    EXPECT_EQ(Container->RightEdge(), 72);
    EXPECT_FALSE(Container->Gutter()->ShowLineNumbers());
    EXPECT_EQ(Bindings(Container->Keystrokes()), KeysBefore);

    // OK: what the user typed, with the defaults for numbers that are none.
    const struct {
        // Each case gives the texts typed into three edits and the values expected after OK. Text
        // that is not a number falls back to 80 for the edge, 0 for the spacing and 8 for the tab.
        // " 90 " with spaces is still read as 90.
        const char16_t *Edge, *Spacing, *Tab;
        int WantEdge, WantSpacing, WantTab;
    } Cases[] = {
        {u"100", u"2", u"4", 100, 2, 4},
        {u"abc", u"x", u"", 80, 0, 8},
        {u" 90 ", u"", u"3", 90, 0, 3},
    };
    for (const auto& C : Cases) {
        EXPECT_TRUE(Run(
            [&](TfmEditorOptionsDialog* D) {
                D->eRightEdge->SetText(C.Edge);
                D->eLineSpacing->SetText(C.Spacing);
                D->eTabWidth->SetText(C.Tab);
            },
            true));
        EXPECT_EQ(Container->RightEdge(), C.WantEdge) << U8(C.Edge);
        EXPECT_EQ(Container->ExtraLineSpacing(), C.WantSpacing) << U8(C.Spacing);
        EXPECT_EQ(Container->TabWidth(), C.WantTab) << U8(C.Tab);
    }

    // Options with a box follow it, the others keep their values; the carets go by list index.
    TCodeEditorOptions Start = Container->Options();
    // eoNoSelection is set directly on the container so that its survival can be checked.
    // eoAutoIndent is the option behind the first check box.
    Start.Include(eoNoSelection);
    Start.Include(eoAutoIndent);
    Container->SetOptions(Start);
    EXPECT_TRUE(Run(
        [&](TfmEditorOptionsDialog* D) {
            EXPECT_TRUE(D->OptionBoxes[0]->Checked()); // "Auto indent"
            EXPECT_EQ(U8(D->OptionBoxes[0]->Caption()), "Auto indent");
            D->OptionBoxes[0]->SetChecked(false);
            D->ckWantTabs->SetChecked(false);
            // The caret is chosen by list index, and index 3 gives ctBlock.
            D->cInsertCaret->SetItemIndex(3);
            D->ckGutterShowLineNumbers->SetChecked(true);
        },
        true));
    EXPECT_FALSE(Container->Options().Contains(eoAutoIndent));
    EXPECT_TRUE(Container->Options().Contains(eoNoSelection));
    EXPECT_FALSE(Container->WantTabs());
    EXPECT_EQ(Container->InsertCaret(), ctBlock);
    EXPECT_TRUE(Container->Gutter()->ShowLineNumbers());

    // Applied to the editor, it shows them.
    Container->AssignTo(Edit);
    // The values 90 and 3 come from the last case of the loop above.
    EXPECT_EQ(Edit->RightEdge(), 90);
    EXPECT_EQ(Edit->TabWidth(), 3);
    EXPECT_FALSE(Edit->Options().Contains(eoAutoIndent));
    EXPECT_EQ(Edit->InsertCaret(), ctBlock);
}

TEST_F(CodeEditOptions, KeyBindingsEditedInTheDialogSurviveARestart) {
    TTempFolder Folder;
    Container->Assign(Edit);
    const TShortCut CtrlAltD = ShortCut('D', {ssCtrl, ssAlt});
    const TShortCut CtrlQ = ShortCut('Q', {ssCtrl});
    EXPECT_TRUE(Run(
        [&](TfmEditorOptionsDialog* D) {
            // When the dialog opens, the first row is already selected.
            EXPECT_EQ(D->KeyList->ItemIndex(), 0) << "the first row is selected";
            // Change the keys of one binding, then move on: the change is kept.
            D->KeyList->SetSelected(RowOf(D, ecDeleteLine));
            EXPECT_EQ(U8(D->cKeyCommand->Text()), "ecDeleteLine");
            D->eKeyShort1->SetHotKey(CtrlAltD);
            // Selecting another row commits the shortcut just typed into the ecDeleteLine row, and
            // that row's sub-item then shows it.
            D->KeyList->SetSelected(D->KeyList->Items()->Item(0));
            EXPECT_EQ(U8(RowOf(D, ecDeleteLine)->SubItems()->Strings(0)), U8(ShortCutToText(CtrlAltD)));
            // A new binding.
            D->cKeyCommand->SetText(u"ecGotoMarker5");
            D->eKeyShort1->SetHotKey(CtrlQ);
            D->eKeyShort2->SetHotKey(ShortCut('5', {}));
            // AddKeyClick adds the command with both shortcuts and selects the new row. Its
            // sub-item shows the two shortcut texts joined by a space.
            D->AddKeyClick();
            EXPECT_EQ(U8(D->KeyList->Selected()->SubItems()->Strings(0)),
                      U8(ShortCutToText(CtrlQ) + u" " + ShortCutToText(ShortCut('5', {}))));
            // One binding less.
            D->KeyList->SetSelected(RowOf(D, ecPaste));
            // The first shortcut of the ecPaste row is read before that row is removed. Afterwards
            // no binding in the dialog's copy may hold it.
            const TShortCut Gone = D->eKeyShort1->HotKey();
            D->RemKeyClick();
            EXPECT_EQ(D->EditedKeystrokes()->FindShortcut(Gone), -1);
        },
        true));
    Container->AssignTo(Edit);
    TCodeEditKeyStrokes* Keys = Edit->Keystrokes();
    EXPECT_EQ(Keys->Count(), Container->Keystrokes()->Count());
    // A default control has as many bindings as this one, since one binding was added and one
    // removed.
    EXPECT_EQ(Keys->Count(), TCodeEdit(nullptr).Keystrokes()->Count()) << "one added, one removed";
    ASSERT_GE(Keys->FindCommand(ecDeleteLine), 0);
    EXPECT_EQ(Keys->Items(Keys->FindCommand(ecDeleteLine))->ShortCut(), CtrlAltD);
    EXPECT_GE(Keys->FindShortcut2(CtrlQ, ShortCut('5', {})), 0);

    // The editor's stream carries the changes into a fresh editor, as at the next start.
    {
        // Writer and Reader live in their own scopes, so the file is complete and closed before it
        // is read back.
        TFileStream Out(Folder / "editor.bin", fmCreate);
        TWriter Writer(&Out);
        Writer.WriteProperties(Edit);
    }
    auto* Restarted = new TCodeEdit(Form.get());
    Restarted->SetParent(Form.get());
    {
        TFileStream In(Folder / "editor.bin", fmOpenRead);
        TReader Reader(&In);
        Reader.ReadProperties(Restarted);
    }
    // The bindings are compared sorted, which checks that the same set came back whatever their
    // order in the list.
    auto Sorted = [](std::vector<std::string> V) {
        std::sort(V.begin(), V.end());
        return V;
    };
    EXPECT_EQ(Sorted(Bindings(Restarted->Keystrokes())), Sorted(Bindings(Keys)));
}

// Enter released in the command combo presses "&Update": the selected binding takes the chosen
// command, and the dialog stays open.
TEST_F(CodeEditOptions, EnterInTheCommandComboUpdatesTheBindingAndKeepsTheDialog) {
    Container->Assign(Edit);
    // Cancel ends this run. The checks are made on the open dialog, after Enter has been sent as a
    // real key message and handled.
    EXPECT_FALSE(Run(
        [&](TfmEditorOptionsDialog* D) {
            D->PageControl1->SetActivePage(D->Keystrokes);
            D->KeyList->SetSelected(RowOf(D, ecDeleteLine));
            D->cKeyCommand->SetFocus();
            D->cKeyCommand->SetText(u"ecGotoMarker5");
            SynthKey(D->cKeyCommand, VK_RETURN);
            ProcessMessages();
            EXPECT_EQ(D->ModalResult(), mrNone);
            EXPECT_TRUE(D->Visible());
            EXPECT_EQ(static_cast<TCodeEditKeyStroke*>(D->KeyList->Selected()->Data())->Command(),
                      ecGotoMarker5);
        },
        false));
}

TEST_F(CodeEditOptions, AKeyInUseIsRefusedAndLeavesNoHalfMadeBinding) {
    Container->Assign(Edit);
    const int Count = Container->Keystrokes()->Count();
    EXPECT_TRUE(Run(
        [&](TfmEditorOptionsDialog* D) {
            const int Rows = D->KeyList->Items()->Count();
            D->cKeyCommand->SetText(u"ecGotoMarker5");
            // Ctrl+C is already bound, so adding it again throws ECodeKeyError. Neither the rows
            // nor the edited keystrokes gain an entry.
            D->eKeyShort1->SetHotKey(ShortCut('C', {ssCtrl})); // ecCopy has it
            D->eKeyShort2->SetHotKey(0);
            EXPECT_THROW(D->AddKeyClick(), ECodeKeyError);
            EXPECT_EQ(D->KeyList->Items()->Count(), Rows);
            EXPECT_EQ(D->EditedKeystrokes()->Count(), Rows);
            // Put the fields back to the selected row so that OK has nothing to update.
            D->KeyList->SetSelected(D->KeyList->Items()->Item(0));
            D->KeyList->SetSelected(nullptr);
            D->cKeyCommand->SetText(u"");
        },
        true));
    // The refused key never reaches the container, so its count is unchanged after OK.
    EXPECT_EQ(Container->Keystrokes()->Count(), Count);
}

TEST_F(CodeEditOptions, UserCommandsAndExtendedNamesInTheKeyList) {
    // Three bindings are set up: a user command 1001, an extended command, and ecCut with no
    // shortcut, whose shortcut cell is therefore empty.
    Container->Keystrokes()->Clear();
    Container->Keystrokes()->AddKey(static_cast<TCodeEditorCommand>(1001), 'U', {ssCtrl});
    Container->Keystrokes()->AddKey(ecSelWordLeft, VK_LEFT, {ssCtrl, ssShift});
    Container->Keystrokes()->Add()->SetCommand(ecCut);
    std::vector<std::string> Shown;
    auto Look = [&](TfmEditorOptionsDialog* D) { Shown = Rows(D); };
    EXPECT_FALSE(Run(Look, false));
    // Without extended strings, a user command is shown as "User Command" and the others by their
    // identifiers.
    EXPECT_EQ(Shown,
              (std::vector<std::string>{"User Command|Ctrl+U", "ecSelWordLeft|Shift+Ctrl+Left", "ecCut|"}));

    Dialog->SetUseExtendedStrings(true);
    // The user-command callback gives the row caption for command 1001. Only the listed entry with
    // a non-null object reaches the command combo.
    Dialog->SetUserCommand(
        [](int Command, String& Description) { Description = u"Mine " + IntToStr(Command); });
    Dialog->SetAllUserCommands([](TStrings* Commands) {
        Commands->AddObject(u"Upload sketch", reinterpret_cast<TObject*>(std::intptr_t{1001}));
        Commands->AddObject(u"Not a command", nullptr);
    });
    int Completed = -1;
    String Text;
    EXPECT_FALSE(Run(
        [&](TfmEditorOptionsDialog* D) {
            Shown = Rows(D);
            TStrings* Items = D->cKeyCommand->Items();
            EXPECT_GE(Items->IndexOf(u"Upload sketch"), 0);
            EXPECT_LT(Items->IndexOf(u"Not a command"), 0);
            // Typing completes to the first entry that begins with the typed text.
            D->cKeyCommand->SetText(u"");
            // Typing "sel" is acted out one key at a time. CompleteCommandKey may take the key by
            // setting it to zero. Otherwise the key is inserted at the caret as the combo itself
            // would do.
            for (Char C : String(u"sel")) {
                Char Key = C;
                CompleteCommandKey(D->cKeyCommand, Key);
                if (Key) {
                    const int At = D->cKeyCommand->SelStart();
                    D->cKeyCommand->SetText(Copy(D->cKeyCommand->Text(), 1, At) + String(1, Key));
                    D->cKeyCommand->SetSelStart(At + 1);
                }
            }
            Text = D->cKeyCommand->Text();
            Completed = D->cKeyCommand->SelLength();
        },
        false));
    EXPECT_EQ(Shown[0], "Mine 1001|Ctrl+U");
    EXPECT_EQ(Shown[1], U8(CommandIdentToDisplayName(u"ecSelWordLeft")) + "|Shift+Ctrl+Left");
    // The completed text begins with the typed letters, in any case, and the completed remainder
    // stays selected.
    EXPECT_EQ(UpperCase(Copy(Text, 1, 3)), u"SEL");
    EXPECT_GT(Completed, 0) << U8(Text);
}

TEST_F(CodeEditOptions, ColourPopupAndGrabOfTheDialog) {
    // Tags outside the colour list give clNone, while valid tags give their colour.
    for (int Tag : {-1, 25, 99})
        EXPECT_EQ(TfmEditorOptionsDialog::PopupItemColor(Tag), clNone);
    EXPECT_EQ(TfmEditorOptionsDialog::PopupItemColor(5), clWindow);
    EXPECT_EQ(TfmEditorOptionsDialog::PopupItemColor(13), clHighlight);

    Container->Assign(Edit);
    EXPECT_TRUE(Run(
        [&](TfmEditorOptionsDialog* D) {
            // The menu has 26 items, each with its tag as its image index. Clicking an item after
            // PopupColors sets the colour of the panel that was popped up for.
            ASSERT_EQ(D->mnuColors->Items()->Count(), 26);
            EXPECT_EQ(U8(D->mnuColors->Items()->Items(0)->Caption()), "None");
            EXPECT_EQ(D->mnuColors->Items()->Items(6)->ImageIndex(), 5) << "the image index is the tag";
            D->PopupColors(cpRightEdge);
            EXPECT_EQ(D->pRightEdgeColor->BevelOuter(), bvRaised);
            D->mnuColors->Items()->Items(0)->Click();
            EXPECT_EQ(D->pRightEdgeColor->Color(), clNone);
            D->PopupColors(cpGutter);
            D->mnuColors->Items()->Items(16)->Click(); // "Button Face"
            EXPECT_EQ(D->pGutterColor->Color(), clBtnFace);

            TTempFolder Folder;
            // Each page is grabbed at the dialog's client width and saved as a PNG into the
            // temporary folder.
            for (TTabSheet* Page : {D->Display, D->Options, D->Keystrokes}) {
                D->PageControl1->SetActivePage(Page);
                ProcessMessages();
                auto Picture = GrabControl(D);
                EXPECT_EQ(Picture->Width(), D->ClientWidth());
                GrabToPng(Picture.get(), Folder, "editor-options-" + U8(Page->Caption()) + ".png");
            }
        },
        true));
    // The colours chosen reach the container only because OK ended the run.
    EXPECT_EQ(Container->RightEdgeColor(), clNone);
    EXPECT_EQ(Container->Gutter()->Color(), clBtnFace);
}
