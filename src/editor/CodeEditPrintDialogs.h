#pragma once
// The two forms in front of the print engine: the page setup dialog (margins, options, header
// and footer) and the print preview dialog.

#include "editor/CodeEditPrintPreview.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/StdCtrls.h"

class TPageSetupDlg : public TForm {
    DECLARE_CLASS(TPageSetupDlg, TForm)
public:
    explicit TPageSetupDlg(TComponent* AOwner);
    ~TPageSetupDlg() override;

    void SetValues(TCodeEditPrint* ACodeEditPrint);
    // Only after the dialog closed with OK: its values were checked then.
    void GetValues(TCodeEditPrint* ACodeEditPrint);

    TPageControl* PageControl1 = nullptr;
    TTabSheet* Margins = nullptr;
    TTabSheet* HeaderFooter = nullptr;
    TEdit *EditLeft = nullptr, *EditRight = nullptr, *EditTop = nullptr, *EditBottom = nullptr;
    TEdit *EditHeader = nullptr, *EditFooter = nullptr, *EditHFInternalMargin = nullptr;
    TEdit *EditLeftHFTextIndent = nullptr, *EditRightHFTextIndent = nullptr, *EditGutter = nullptr;
    TComboBox* CBUnits = nullptr;
    TCheckBox *CBMirrorMargins = nullptr, *CBLineNumbers = nullptr, *CBLineNumbersInMargin = nullptr;
    TCheckBox *CBHighlight = nullptr, *CBColors = nullptr, *CBWrap = nullptr;
    TRichEdit *REHeaderLeft = nullptr, *REHeaderCenter = nullptr, *REHeaderRight = nullptr;
    TRichEdit *REFooterLeft = nullptr, *REFooterCenter = nullptr, *REFooterRight = nullptr;
    TCheckBox *CBHeaderMirror = nullptr, *CBHeaderLine = nullptr, *CBHeaderBox = nullptr,
              *CBHeaderShadow = nullptr;
    TCheckBox *CBFooterMirror = nullptr, *CBFooterLine = nullptr, *CBFooterBox = nullptr,
              *CBFooterShadow = nullptr;
    TPaintBox *PBHeaderLine = nullptr, *PBHeaderShadow = nullptr, *PBFooterLine = nullptr,
              *PBFooterShadow = nullptr;
    TActionList* ActionList1 = nullptr;
    TAction *PageNumCmd = nullptr, *PagesCmd = nullptr, *TimeCmd = nullptr, *DateCmd = nullptr,
            *TitleCmd = nullptr;
    TAction *FontCmd = nullptr, *BoldCmd = nullptr, *ItalicCmd = nullptr, *UnderlineCmd = nullptr;
    TFontDialog* FontDialog1 = nullptr;
    TColorDialog* ColorDialog1 = nullptr;
    TButton *OKBtn = nullptr, *CancelBtn = nullptr;

private:
    TRichEdit* Editor = nullptr;
    TPoint CharPos;
    int OldStart = 0;
    std::unique_ptr<TCodeEditPrintMargins> FMargins;
    bool FInternalCall = false;

    std::vector<TEdit*> MarginEdits() const;
    bool ReadMargins(TCodeEditPrintMargins* AMargins, bool ShowError);
    void ShowMargins(TCodeEditPrintMargins* AMargins);
    void UnitsChange();
    void UpdateActions();
    void UpdateCharPos();
    void SelectCaretLine();
    void RestoreCaret();
    void InsertMacro(const String& Macro);
    void ToggleStyle(TFontStyle Style);
    void ChooseFont();
    void OKClick();
    void FillBox(THeaderFooter* Block, TRichEdit* Left, TRichEdit* Center, TRichEdit* Right);
    void ReadBox(THeaderFooter* Block, TRichEdit* Box, TAlignment Alignment);
};

class TTestPrintPreviewDlg : public TForm {
    DECLARE_CLASS(TTestPrintPreviewDlg, TForm)
public:
    explicit TTestPrintPreviewDlg(TComponent* AOwner);

    TToolBar* ToolBar1 = nullptr;
    TToolButton *FirstBtn = nullptr, *PrevBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr;
    TToolButton *ZoomBtn = nullptr, *PrintBtn = nullptr, *CloseBtn = nullptr;
    TStatusBar* StatusBar = nullptr;
    TCodeEditPrintPreview* CodeEditPrintPreview = nullptr;
    TActionList* ActionList = nullptr;
    TAction *FirstCmd = nullptr, *PrevCmd = nullptr, *NextCmd = nullptr, *LastCmd = nullptr;
    TAction *ZoomCmd = nullptr, *PrintCmd = nullptr, *CloseCmd = nullptr;
    TPopupMenu* ZoomMenu = nullptr;
    // Asked when there is no printer to print on, so that one, or a file, can be chosen.
    TPrintDialog* PrintDialog = nullptr;

    // What a zoom menu entry with this tag does.
    void ZoomTo(int Tag);

private:
    TNotifyEvent FOldHint;
    void FormShow();
    void PreviewMouseDown(TMouseButton Button);
};

// Asks Dialog how to print Print's document (pages, copies, a printer, or a file: offered beside
// the document) and prints it so; false when the dialog was cancelled.
bool PrintThroughDialog(TPrintDialog* Dialog, TCodeEditPrint* Print);
