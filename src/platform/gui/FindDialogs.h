#pragma once
// The find and replace dialogs: components that show a window without waiting (the user finds
// and replaces while it stays open) and report through OnFind, OnReplace and OnClose. Find and
// Replace do what the window's buttons do, so that code and tests drive them alike.

#include "platform/base/Component.h"
#include "platform/gui/Forms.h"

#include <functional>
#include <memory>

DECLARE_ENUM(TFindOption, Byte, frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown,
             frMatchCase, frDisableMatchCase, frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll,
             frWholeWord, frShowHelp)
using TFindOptions = TSet<TFindOption>;

class TEdit;
class TCheckBox;
class TButton;

class TFindDialog : public TComponent {
    DECLARE_CLASS(TFindDialog, TComponent)
public:
    explicit TFindDialog(TComponent* AOwner);
    ~TFindDialog() override;

    const String& FindText() const { return FFindText; }
    void SetFindText(const String& Value);
    TFindOptions Options() const { return FOptions; }
    // Also sets the open window's check boxes.
    void SetOptions(const TFindOptions& Value);
    // Shows the window (made on first use) and returns at once.
    bool Execute();
    // Hides the window; OnClose.
    void CloseDialog();
    // The window while it exists (nullptr before the first Execute).
    TForm* Form() const { return FForm.get(); }

    // The buttons: the window's texts become FindText and Options, then the event.
    void Find();

    TNotifyEvent OnFind;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

protected:
    virtual bool IsReplace() const { return false; }
    void TakeWindow();
    void ShowOptions();
    std::unique_ptr<TForm> FForm;
    TEdit* FFindEdit = nullptr;
    TEdit* FReplaceEdit = nullptr;
    TCheckBox* FWholeWord = nullptr;
    TCheckBox* FMatchCase = nullptr;
    TCheckBox* FDown = nullptr;
    TFindOptions FOptions{frDown};

private:
    String FFindText;
    void Build();
    static void Published(TPublisher<TFindDialog>& P);
};

class TReplaceDialog : public TFindDialog {
    DECLARE_CLASS(TReplaceDialog, TFindDialog)
public:
    using TFindDialog::TFindDialog;
    const String& ReplaceText() const { return FReplaceText; }
    void SetReplaceText(const String& Value);
    // The Replace and Replace All buttons.
    void Replace(bool All);

    TNotifyEvent OnReplace;

protected:
    bool IsReplace() const override { return true; }

private:
    String FReplaceText;
};

void RegisterFindDialogClasses();
