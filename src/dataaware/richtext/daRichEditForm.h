#pragma once
// The editor window of the rich text control: a copy of the control's text edited with a menu, a
// tool bar, a format bar, a ruler and a status bar. TdaCustomRichEdit::Execute builds and runs it
// and takes the copy back on OK.

#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"

class TdaCustomRichEdit;
class TdaDBComboBox;
class TdaRulerPanel;

class TdaRichEditForm : public TForm {
    DECLARE_CLASS(TdaRichEditForm, TForm)
public:
    explicit TdaRichEditForm(TComponent* AOwner);
    ~TdaRichEditForm() override;

    TBevel *ToolBarBevel, *FormatBarBevel, *RulerBevel;
    TStatusBar* StatusBar;
    TPanel* Toolbar;
    TSpeedButton *NewButton, *LoadButton1, *SaveAsButton, *PrintButton, *PrintPreviewButton, *FindButton,
        *SpellButton, *CutButton, *CopyButton, *PasteButton, *UndoButton, *RedoButton;
    TBevel *Bevel5, *Bevel1, *ToolbarBevel1, *Bevel2, *UserButtonBevel;
    TPanel* FormatBar;
    TdaDBComboBox *FontNameCombo, *FontSizeCombo;
    TSpeedButton *BoldButton, *ItalicButton, *UnderlineButton, *ColorButton, *LeftButton, *CenterButton,
        *RightButton, *JustifyButton, *BulletButton, *NumberingButton, *HighlightButton;
    TBevel *Bevel3, *Bevel4;

    TMainMenu* MainMenu1;
    TMenuItem *File1, *Load1, *SaveAs1, *SaveExit1, *FileSep1, *PrintPreview1, *Print1, *PageSetup1,
        *FileSep2, *Exit1;
    TMenuItem *Edit1, *Undo1, *Redo1, *EditSep1, *Cut1, *Copy1, *Paste1, *Clear1, *SelectAll1, *EditSep2,
        *Find1, *FindNext1, *Replace1;
    TMenuItem *View1, *Toolbar1, *FormatBar1, *StatusBar1, *Ruler1, *OptionsSep, *Options1;
    TMenuItem *Insert1, *DateandTime1, *InsertObject1;
    TMenuItem *Format1, *Font1, *BulletStyle1, *Paragraph1, *Tabs1;
    TMenuItem *Help1, *Tools1, *Spelling1;
    // The colour list under the colour button; each item's Tag is its colour.
    TPopupMenu* PopupMenu1;
    TMenuItem* AutomaticColor;
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;
    TPrintDialog* PrintDialog1;
    TImageList* ImageList1;

    // Set by Execute: the calling control, the copy edited here, the ruler above it.
    TdaCustomRichEdit* OrigRichEdit = nullptr;
    TdaCustomRichEdit* RichEdit1 = nullptr;
    TdaRulerPanel* RulerPanel = nullptr;
    // The pressed style button's state before the click.
    bool tempDown = false;
    TNotifyEvent OrigOnHint;
    TWinControl* OldParent1 = nullptr;
    TWinControl* OldParent2 = nullptr;

    void FormShow(TObject* Sender);
    // Stacks the bars, the ruler, the copy and the status bar in the window.
    void FormResize(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    // The buttons and menu items follow the selection, the paragraph and the clipboard.
    void UpdateButtons();

    void NewClick(TObject* Sender);
    void LoadClick(TObject* Sender);
    void SaveAsClick(TObject* Sender);
    void SaveExitClick(TObject* Sender);
    void PrintClick(TObject* Sender);
    void PrintPreviewClick(TObject* Sender);
    void PageSetupClick(TObject* Sender);
    void ExitClick(TObject* Sender);
    void BarClick(TObject* Sender); // Toolbar1, FormatBar1, StatusBar1, Ruler1
    void StyleClick(TObject* Sender);
    void AlignClick(TObject* Sender);
    void BulletClick(TObject* Sender);
    void NumberingClick(TObject* Sender);
    void HighlightClick(TObject* Sender);
    void ColorButtonClick(TObject* Sender);
    void ColorItemClick(TObject* Sender);
    // A face chosen from the list: applied when it differs from the selection's.
    void FontNameChosen();
    void FontSizeChosen();

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;

private:
    bool FUpdating = false;
    bool FShown = false;
    void ApplyOptions();
    void LayoutToolbar();
    void PlaceUserButtons();
    void SetTexts();
    void UpdateLockPanels();
    void ColorMeasure(TObject* Sender, TCanvas* C, int& Width, int& Height);
    void ColorDraw(TObject* Sender, TCanvas* C, const TRect& R, TOwnerDrawState State);
    // Fires a menu hook of the calling control; False when it took the command over.
    bool DoDefault(const std::function<void(TdaRichEditForm*, TdaCustomRichEdit*, bool&)>& Hook);
};
