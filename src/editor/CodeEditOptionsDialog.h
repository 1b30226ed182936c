#pragma once
// The editor options dialog: a user edits the settings of an editor control on a detached copy,
// a TCodeEditorOptionsContainer filled from the control, and applies the copy back after OK.

#include "editor/CodeEdit.h"
#include "editor/CodeEditKeyCmds.h"
#include "editor/EditorParts.h"
#include "editor/HotKey.h"

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

#include <array>
#include <functional>
#include <memory>

// Every user-facing setting of an editor control, held apart from any control.
class TCodeEditorOptionsContainer : public TComponent {
    DECLARE_CLASS(TCodeEditorOptionsContainer, TComponent)
public:
    explicit TCodeEditorOptionsContainer(TComponent* AOwner);
    ~TCodeEditorOptionsContainer() override;

    // From an editor control: its settings; any other source as the base class takes it.
    void Assign(TPersistent* Source) override;

    TCodeEditorOptions Options() const { return FOptions; }
    void SetOptions(TCodeEditorOptions Value) { FOptions = Value; }
    // The owned parts: setting one copies the given object into it.
    TCodeBookMarkOpt* BookMarkOptions() const { return FBookMarkOptions.get(); }
    void SetBookMarkOptions(TCodeBookMarkOpt* Value) { FBookMarkOptions->Assign(Value); }
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TCodeGutter* Gutter() const { return FGutter.get(); }
    void SetGutter(TCodeGutter* Value) { FGutter->Assign(Value); }
    TCodeSelectedColor* SelectedColor() const { return FSelectedColor.get(); }
    void SetSelectedColor(TCodeSelectedColor* Value) { FSelectedColor->Assign(Value); }
    TCodeEditKeyStrokes* Keystrokes() const { return FKeystrokes.get(); }
    void SetKeystrokes(TCodeEditKeyStrokes* Value) { FKeystrokes->Assign(Value); }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    int ExtraLineSpacing() const { return FExtraLineSpacing; }
    void SetExtraLineSpacing(int Value) { FExtraLineSpacing = Value; }
    int RightEdge() const { return FRightEdge; }
    void SetRightEdge(int Value) { FRightEdge = Value; }
    TColor RightEdgeColor() const { return FRightEdgeColor; }
    void SetRightEdgeColor(TColor Value) { FRightEdgeColor = Value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    TCodeEditCaretType InsertCaret() const { return FInsertCaret; }
    void SetInsertCaret(TCodeEditCaretType Value) { FInsertCaret = Value; }
    TCodeEditCaretType OverwriteCaret() const { return FOverwriteCaret; }
    void SetOverwriteCaret(TCodeEditCaretType Value) { FOverwriteCaret = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value) { FHideSelection = Value; }
    int MaxScrollWidth() const { return FMaxScrollWidth; }
    void SetMaxScrollWidth(int Value) { FMaxScrollWidth = Value; }
    int MaxUndo() const { return FMaxUndo; }
    void SetMaxUndo(int Value) { FMaxUndo = Value; }
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value) { FTabWidth = Value; }

    // To an editor control, each value through the control's own setter; any other target as
    // the base class does (a conversion error).
    void AssignTo(TPersistent* Dest) override;

private:
    TCodeEditorOptions FOptions;
    std::unique_ptr<TCodeBookMarkOpt> FBookMarkOptions;
    TColor FColor = clWindow;
    std::unique_ptr<TFont> FFont;
    int FExtraLineSpacing = 0;
    std::unique_ptr<TCodeGutter> FGutter;
    int FRightEdge = 80;
    TColor FRightEdgeColor = clSilver;
    bool FWantTabs = true;
    TCodeEditCaretType FInsertCaret = ctVerticalLine;
    TCodeEditCaretType FOverwriteCaret = ctBlock;
    bool FHideSelection = false;
    int FMaxScrollWidth = 1024;
    int FMaxUndo = 1024;
    std::unique_ptr<TCodeSelectedColor> FSelectedColor;
    int FTabWidth = 8;
    std::unique_ptr<TCodeEditKeyStrokes> FKeystrokes;

    static void Published(TPublisher<TCodeEditorOptionsContainer>& P);

protected:
    void DefineProperties(TFiler* Filer) override;
};

// The description of an application's own command (values from ecUserFirst on).
using TCodeEditorOptionsUserCommand = std::function<void(int AUserCommand, String& ADescription)>;
// Fills ACommands with the application's commands, each with its value as the entry's object.
using TCodeEditorOptionsAllUserCommands = std::function<void(TStrings* ACommands)>;

DECLARE_ENUM(TColorPopup, Byte, cpGutter, cpRightEdge)

class TfmEditorOptionsDialog : public TForm {
    DECLARE_CLASS(TfmEditorOptionsDialog, TForm)
public:
    explicit TfmEditorOptionsDialog(TComponent* AOwner);

    // Loads the form from Container, runs it, and on OK stores it back; true after OK.
    bool Execute(TCodeEditorOptionsContainer* Container);
    // The form from the container, and back.
    void GetData();
    void PutData();

    TPageControl* PageControl1 = nullptr;
    TTabSheet* Display = nullptr;
    TTabSheet* Options = nullptr;
    TTabSheet* Keystrokes = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

    // Display
    TGroupBox* gbRightEdge = nullptr;
    TEdit* eRightEdge = nullptr;
    TPanel* pRightEdgeColor = nullptr;
    TButton* btnRightEdge = nullptr;
    TGroupBox* gbGutter = nullptr;
    TCheckBox* ckGutterAutosize = nullptr;
    TCheckBox* ckGutterShowLineNumbers = nullptr;
    TCheckBox* ckGutterShowLeaderZeros = nullptr;
    TCheckBox* ckGutterStartAtZero = nullptr;
    TCheckBox* ckGutterVisible = nullptr;
    TCheckBox* cbGutterFont = nullptr;
    TButton* btnGutterFont = nullptr;
    TPanel* pGutterColor = nullptr;
    TButton* btnGutterColor = nullptr;
    TLabel* lblGutterFont = nullptr;
    TGroupBox* gbBookmarks = nullptr;
    TCheckBox* ckBookmarkKeys = nullptr;
    TCheckBox* ckBookmarkVisible = nullptr;
    TGroupBox* gbEditorFont = nullptr;
    TButton* btnFont = nullptr;
    TLabel* labFont = nullptr;
    TGroupBox* gbLineSpacing = nullptr;
    TEdit* eLineSpacing = nullptr;
    TEdit* eTabWidth = nullptr;

    // Options: one check box per option of the table, in its order; "Want tabs" stands for the
    // WantTabs property.
    TGroupBox* gbOptions = nullptr;
    std::vector<TCheckBox*> OptionBoxes;
    TCheckBox* ckWantTabs = nullptr;
    TGroupBox* gbCaret = nullptr;
    TComboBox* cInsertCaret = nullptr;
    TComboBox* cOverwriteCaret = nullptr;

    // Keystrokes
    TListView* KeyList = nullptr;
    TGroupBox* gbKeystrokes = nullptr;
    TComboBox* cKeyCommand = nullptr;
    TCodeHotKey* eKeyShort1 = nullptr;
    TCodeHotKey* eKeyShort2 = nullptr;
    TButton* btnAddKey = nullptr;
    TButton* btnRemKey = nullptr;
    TButton* btnUpdateKey = nullptr;

    TPopupMenu* mnuColors = nullptr;
    TImageList* ImageList1 = nullptr;
    TColorDialog* ColorDialog = nullptr;
    TFontDialog* FontDialog = nullptr;

    TCodeEditorOptionsUserCommand GetUserCommand;
    TCodeEditorOptionsAllUserCommands GetAllUserCommands;
    bool ExtendedString() const { return FExtended; }
    void SetExtendedString(bool Value) { FExtended = Value; }

    // The bindings the Keystrokes page edits: the form's own copy, given to the container on OK.
    TCodeEditKeyStrokes* EditedKeystrokes() const { return FKeystrokes.get(); }
    // The colour a pop-up item stands for: its system colour, none for "None" and beyond.
    static TColor PopupItemColor(int Tag);

    void AddKeyClick();
    void RemKeyClick();
    // OnBehalfOfAdd: pressed by "&Add" for the row it has just made.
    void UpdateKeyClick(bool OnBehalfOfAdd = false);
    void OkClick();
    // Opens the colour pop-up for a panel below its bottom-left corner.
    void PopupColors(TColorPopup From);
    void ColorItemClick(TMenuItem* Item);
    void ColorPanelClick(TPanel* Panel);
    void FontClick(TLabel* FontLabel);

protected:
    void DoShow() override;

private:
    TCodeEditorOptionsContainer* FCodeEdit = nullptr;
    TColorPopup FPoppedFrom = cpGutter;
    TListItem* OldSelected = nullptr;
    bool InChanging = false;
    bool FExtended = false;
    std::unique_ptr<TCodeEditKeyStrokes> FKeystrokes;

    void BuildDisplayPage();
    void BuildOptionsPage();
    void BuildKeystrokesPage();
    void BuildColorMenu();
    void FillKeyList();
    String CommandText(TCodeEditorCommand Command) const;
    static String KeysText(const TCodeEditKeyStroke* Stroke);
    void ShowRow(TListItem* Item);
    void KeyListSelectItem(TListItem* Item, bool Selected);
    // The fields into the binding of OldSelected (a key in use raises ECodeKeyError).
    void UpdateStroke();
    void ShowFont(TLabel* FontLabel, TFont* Font);
};

// The component an owner places: it runs the form for a container.
class TCodeEditOptionsDialog : public TComponent {
    DECLARE_CLASS(TCodeEditOptionsDialog, TComponent)
public:
    explicit TCodeEditOptionsDialog(TComponent* AOwner);
    ~TCodeEditOptionsDialog() override;

    // False without a container; true when the form was closed with OK.
    bool Execute(TCodeEditorOptionsContainer* EditOptions);

    // The form, made when first asked for: a dialog that every editor tab carries and that is
    // seldom opened costs nothing until it is.
    TfmEditorOptionsDialog* Form();
    TCodeEditorOptionsUserCommand GetUserCommand() const { return FGetUserCommand; }
    void SetUserCommand(const TCodeEditorOptionsUserCommand& Value);
    TCodeEditorOptionsAllUserCommands GetAllUserCommands() const { return FGetAllUserCommands; }
    void SetAllUserCommands(const TCodeEditorOptionsAllUserCommands& Value);
    // Commands by their display names instead of their identifiers.
    bool UseExtendedStrings() const { return FUseExtendedStrings; }
    void SetUseExtendedStrings(bool Value);

private:
    std::unique_ptr<TfmEditorOptionsDialog> FForm;
    TCodeEditorOptionsUserCommand FGetUserCommand;
    TCodeEditorOptionsAllUserCommands FGetAllUserCommands;
    bool FUseExtendedStrings = false;

    static void Published(TPublisher<TCodeEditOptionsDialog>& P);
};
