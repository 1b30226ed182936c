/*
 * Builds two dialogs in code. The page-setup dialog edits a TCodeEditPrint's margins, print
 * options and header/footer blocks. The print-preview dialog drives a TCodeEditPrintPreview
 * through toolbar actions, a zoom menu and mouse clicks. SetValues copies a print object into the
 * page-setup controls before the dialog is shown, and GetValues writes them back after the dialog
 * returns mrOk. While the dialog is open, the Editor field tracks which rich edit the
 * header/footer commands act on, and CharPos and OldStart carry the caret across a whole-line
 * formatting change. The preview dialog swaps in its own application hint handler while shown and
 * puts back the previous one when hidden.
 */
#include "editor/CodeEditPrintDialogs.h"

#include "platform/base/Strings.h"
#include "platform/gui/Placing.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Questions.h"

namespace {

// Positions of a rich edit count one for each paragraph break.
int LineStart(TRichEdit* Box, int Line) {
    int Pos = 0;
    for (int I = 0; I < Line && I < Box->Lines()->Count(); ++I)
        Pos += int(Box->Lines()->Strings(I).size()) + 1;
    return Pos;
}

int LineOfPos(TRichEdit* Box, int Pos) {
    int Start = 0;
    const int N = Box->Lines()->Count();
    for (int I = 0; I < N; ++I) {
        const int End = Start + int(Box->Lines()->Strings(I).size());
        if (Pos <= End) return I;
        Start = End + 1;
    }
    return std::max(0, N - 1);
}

// Selects a line's text without its break; for a line past the end it leaves an empty selection at
// the end position.
void SelectLine(TRichEdit* Box, int Line) {
    Box->SetSelStart(LineStart(Box, Line));
    Box->SetSelLength(Line < Box->Lines()->Count() ? int(Box->Lines()->Strings(Line).size()) : 0);
}

// Copies name, size, style and colour, so a TFont can seed the font dialog or record one line's
// formatting for ReadBox.
void FontFromAttributes(TFont* Font, TTextAttributes* A) {
    Font->SetName(A->Name());
    Font->SetSize(A->Size());
    Font->SetStyle(A->Style());
    Font->SetColor(A->Color());
}

// Fills the paint box with its own Color and outlines it; the chosen colour lives in the paint
// box's Color, which GetValues reads back.
void PaintSwatch(TPaintBox* Box) {
    TCanvas* C = Box->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Box->Color());
    const TRect R = Rect(0, 0, Box->Width(), Box->Height());
    C->FillRect(R);
    C->DrawFocusRect(R);
}

} // namespace

// ---- Page setup --------------------------------------------------------------------------------

TPageSetupDlg::TPageSetupDlg(TComponent* AOwner)
    : TForm(AOwner), FMargins(std::make_unique<TCodeEditPrintMargins>()) {
    // All controls are created inside this callback, and each field is set through a pointer kept
    // in the tables below.
    BuildForm([this] {
        SetName(u"PageSetupDlg");
        SetCaption(u"Page Setup");
        SetBorderStyle(Forms::bsDialog);
        SetPosition(poScreenCenter);
        SetClientWidth(632);
        SetClientHeight(397);
        // The page control takes the top 360 pixels and leaves a strip below it for OK and Cancel.
        PageControl1 = MakeControl<TPageControl>(this, this, u"PageControl1", 0, 0, 632, 360);
        Margins = new TTabSheet(this);
        Margins->SetName(u"Margins");
        Margins->SetCaption(u"Margins && Options");
        Margins->SetPageControl(PageControl1);
        HeaderFooter = new TTabSheet(this);
        HeaderFooter->SetName(u"HeaderFooter");
        HeaderFooter->SetCaption(u"Header && Footer");
        HeaderFooter->SetPageControl(PageControl1);

        // Margins and options.
        struct TRow {
            TEdit** Edit;
            const char16_t* Name;
            const char16_t* Label;
        };
        // Each row pairs a label with an edit and stores the edit in its field. The layout order
        // here is not the order used to read margins, because MarginEdits fixes that order field
        // by field.
        const TRow Rows[] = {{&EditLeft, u"EditLeft", u"Left:"},
                             {&EditRight, u"EditRight", u"Right:"},
                             {&EditTop, u"EditTop", u"Top:"},
                             {&EditBottom, u"EditBottom", u"Bottom:"},
                             {&EditGutter, u"EditGutter", u"Gutter"},
                             {&EditHeader, u"EditHeader", u"Header:"},
                             {&EditFooter, u"EditFooter", u"Footer:"},
                             {&EditHFInternalMargin, u"EditHFInternalMargin", u"HFInternalMargin:"},
                             {&EditLeftHFTextIndent, u"EditLeftHFTextIndent", u"LeftHFTextIndent:"},
                             {&EditRightHFTextIndent, u"EditRightHFTextIndent", u"RightHFTextIndent:"}};
        // Rows step 28 pixels from 12, so the ten rows end at 264.
        int Top = 12;
        for (const TRow& R : Rows) {
            auto* L = MakeControl<TLabel>(this, Margins, String(R.Name) + u"Label", 12, Top + 3, 110, 13);
            L->SetCaption(R.Label);
            *R.Edit = MakeControl<TEdit>(this, Margins, R.Name, 130, Top, 80, 21);
            Top += 28;
        }
        auto* UnitsLabel = MakeControl<TLabel>(this, Margins, u"UnitsLabel", 240, 15, 40, 13);
        UnitsLabel->SetCaption(u"Units:");
        // ReadMargins and ShowMargins turn the item index directly into TUnitSystem and back, so
        // this list's order is tied to that enumeration's order.
        CBUnits = MakeControl<TComboBox>(this, Margins, u"CBUnits", 290, 12, 170, 21);
        CBUnits->SetStyle(csDropDownList);
        for (const char16_t* U : {u"mm", u"cm", u"Inches", u"Thousandths Of Inches"})
            CBUnits->Items()->Add(U);
        CBUnits->SetItemIndex(0);
        CBUnits->OnChange = [this](TObject*) { UnitsChange(); };
        struct TCheck {
            TCheckBox** Box;
            const char16_t* Name;
            const char16_t* Caption;
        };
        const TCheck Checks[] = {
            {&CBMirrorMargins, u"CBMirrorMargins", u"Mirror margins"},
            {&CBLineNumbers, u"CBLineNumbers", u"Line numbers"},
            {&CBLineNumbersInMargin, u"CBLineNumbersInMargin", u"Print line numbers in margin"},
            {&CBHighlight, u"CBHighlight", u"Syntax print"},
            {&CBColors, u"CBColors", u"Use colors"},
            {&CBWrap, u"CBWrap", u"Wrap lines"}};
        // The check boxes start below the units combo and step 26 pixels.
        Top = 52;
        for (const TCheck& C : Checks) {
            *C.Box = MakeControl<TCheckBox>(this, Margins, C.Name, 240, Top, 220, 17);
            (*C.Box)->SetCaption(C.Caption);
            Top += 26;
        }

        // Header and footer.
        ActionList1 = new TActionList(this);
        ActionList1->SetName(u"ActionList1");
        auto* Bar = MakeControl<TToolBar>(this, HeaderFooter, u"ToolBar1", alTop);
        Bar->SetFlat(true);
        Bar->SetShowCaptions(true);
        Bar->SetList(true);
        struct TCmd {
            TAction** Action;
            const char16_t* Name;
            const char16_t* Caption;
            const char16_t* Hint;
        };
        // Null rows become toolbar separators and create no action.
        const TCmd Cmds[] = {{&PageNumCmd, u"PageNumCmd", u"#", u"Page number"},
                             {&PagesCmd, u"PagesCmd", u"##", u"Num. pages"},
                             {&TimeCmd, u"TimeCmd", u"Time", u"Time"},
                             {&DateCmd, u"DateCmd", u"Date", u"Date"},
                             {&TitleCmd, u"TitleCmd", u"Title", u"Title"},
                             {nullptr, nullptr, nullptr, nullptr},
                             {&FontCmd, u"FontCmd", u"Font", u"Font"},
                             {nullptr, nullptr, nullptr, nullptr},
                             {&BoldCmd, u"BoldCmd", u"B", u"Bold"},
                             {&ItalicCmd, u"ItalicCmd", u"I", u"Italic"},
                             {&UnderlineCmd, u"UnderlineCmd", u"U", u"Underline"}};
        for (const TCmd& C : Cmds) {
            auto* Button = new TToolButton(this);
            // A separator button gets no action or hint.
            if (!C.Action) {
                Button->SetStyle(tbsSeparator);
            } else {
                *C.Action = new TAction(this);
                (*C.Action)->SetName(C.Name);
                (*C.Action)->SetCaption(C.Caption);
                (*C.Action)->SetHint(C.Hint);
                (*C.Action)->SetActionList(ActionList1);
                Button->SetAction(*C.Action);
                Button->SetShowHint(true);
            }
            Button->SetParent(Bar);
        }
        // Each macro replaces the selection in the current Editor box.
        PageNumCmd->OnExecute = [this](TObject*) { InsertMacro(u"$PAGENUM$"); };
        PagesCmd->OnExecute = [this](TObject*) { InsertMacro(u"$PAGECOUNT$"); };
        TimeCmd->OnExecute = [this](TObject*) { InsertMacro(u"$TIME$"); };
        DateCmd->OnExecute = [this](TObject*) { InsertMacro(u"$DATE$"); };
        TitleCmd->OnExecute = [this](TObject*) { InsertMacro(u"$TITLE$"); };
        FontCmd->OnExecute = [this](TObject*) { ChooseFont(); };
        BoldCmd->OnExecute = [this](TObject*) { ToggleStyle(fsBold); };
        ItalicCmd->OnExecute = [this](TObject*) { ToggleStyle(fsItalic); };
        UnderlineCmd->OnExecute = [this](TObject*) { ToggleStyle(fsUnderline); };
        FontDialog1 = new TFontDialog(this);
        FontDialog1->SetName(u"FontDialog1");
        ColorDialog1 = new TColorDialog(this);
        ColorDialog1->SetName(u"ColorDialog1");

        // Builds one header or footer group. It holds three rich edits aligned left, centre and
        // right, a mirror check box, and an appearance group with three frame check boxes and two
        // colour swatches, each with its own button. It is called once for the header and once for
        // the footer, and it fills the caller's fields through the pointer arrays.
        auto Block = [this](const char16_t* Name, const char16_t* Caption, int GroupTop, TRichEdit** Boxes[3],
                            const char16_t* BoxNames[3], TCheckBox** Mirror, const char16_t* MirrorName,
                            TCheckBox** Checks[3], const char16_t* CheckNames[3],
                            const char16_t* CheckCaptions[3], TPaintBox** Swatches[2],
                            const char16_t* SwatchNames[2]) {
            auto* Group = MakeControl<TGroupBox>(this, HeaderFooter, Name, 6, GroupTop, 612, 148);
            Group->SetCaption(Caption);
            const TAlignment Aligns[3] = {taLeftJustify, taCenter, taRightJustify};
            const char16_t* Labels[3] = {u"Left", u"Center", u"Right"};
            for (int I = 0; I < 3; ++I) {
                auto* L =
                    MakeControl<TLabel>(this, Group, String(BoxNames[I]) + u"Label", 8 + I * 150, 16, 60, 13);
                L->SetCaption(Labels[I]);
                // The boxes sit 150 pixels apart. The paragraph alignment set below only shows how
                // the text will sit, because ReadBox passes the box's alignment explicitly.
                TRichEdit* Box = MakeControl<TRichEdit>(this, Group, BoxNames[I], 8 + I * 150, 32, 144, 80);
                Box->SetWordWrap(false);
                Box->SetScrollBars(StdCtrls::ssBoth);
                Box->Paragraph()->SetAlignment(Aligns[I]);
                // Entering a box makes it the target of the macro, font and style commands, then
                // re-enables them.
                Box->OnEnter = [this, Box](TObject*) {
                    Editor = Box;
                    UpdateActions();
                };
                // Only the current Editor's selection changes update CharPos.
                Box->OnSelectionChange = [this, Box](TObject*) {
                    if (Box == Editor) UpdateCharPos();
                };
                *Boxes[I] = Box;
            }
            *Mirror = MakeControl<TCheckBox>(this, Group, MirrorName, 8, 120, 140, 17);
            (*Mirror)->SetCaption(u"Mirror position");
            (*Mirror)->OnEnter = [this](TObject*) { UpdateActions(); };
            auto* Appearance =
                MakeControl<TGroupBox>(this, Group, String(Name) + u"Appearance", 458, 10, 148, 132);
            Appearance->SetCaption(u"Appearance");
            for (int I = 0; I < 3; ++I) {
                *Checks[I] = MakeControl<TCheckBox>(this, Appearance, CheckNames[I], 8, 18 + I * 20, 90, 17);
                (*Checks[I])->SetCaption(CheckCaptions[I]);
                (*Checks[I])->OnEnter = [this](TObject*) { UpdateActions(); };
            }
            const char16_t* ButtonCaptions[2] = {u"Line color", u"Shadow color"};
            for (int I = 0; I < 2; ++I) {
                TPaintBox* Swatch =
                    MakeControl<TPaintBox>(this, Appearance, SwatchNames[I], 8, 82 + I * 24, 20, 20);
                Swatch->OnPaint = [Swatch](TObject*) { PaintSwatch(Swatch); };
                *Swatches[I] = Swatch;
                auto* Button = MakeControl<TButton>(this, Appearance, String(SwatchNames[I]) + u"Button", 34,
                                                    80 + I * 24, 106, 23);
                Button->SetCaption(ButtonCaptions[I]);
                Button->OnEnter = [this](TObject*) { UpdateActions(); };
                // The colour dialog starts at the swatch's colour. Only an accepted choice changes
                // the swatch and repaints it; a cancel leaves it as it was.
                Button->OnClick = [this, Swatch](TObject*) {
                    ColorDialog1->SetColor(Swatch->Color());
                    if (ColorDialog1->Execute()) {
                        Swatch->SetColor(ColorDialog1->Color());
                        Swatch->Invalidate();
                    }
                };
            }
        };
        {
            // The header group sits below the toolbar at 30 and the footer group at 182; each is
            // 148 pixels tall.
            TRichEdit** Boxes[3] = {&REHeaderLeft, &REHeaderCenter, &REHeaderRight};
            const char16_t* BoxNames[3] = {u"REHeaderLeft", u"REHeaderCenter", u"REHeaderRight"};
            TCheckBox** Checks[3] = {&CBHeaderLine, &CBHeaderBox, &CBHeaderShadow};
            const char16_t* CheckNames[3] = {u"CBHeaderLine", u"CBHeaderBox", u"CBHeaderShadow"};
            const char16_t* CheckCaptions[3] = {u"Line under", u"Box", u"Shadow"};
            TPaintBox** Swatches[2] = {&PBHeaderLine, &PBHeaderShadow};
            const char16_t* SwatchNames[2] = {u"PBHeaderLine", u"PBHeaderShadow"};
            Block(u"GroupHeader", u"Header", 30, Boxes, BoxNames, &CBHeaderMirror, u"CBHeaderMirror", Checks,
                  CheckNames, CheckCaptions, Swatches, SwatchNames);
        }
        {
            TRichEdit** Boxes[3] = {&REFooterLeft, &REFooterCenter, &REFooterRight};
            const char16_t* BoxNames[3] = {u"REFooterLeft", u"REFooterCenter", u"REFooterRight"};
            TCheckBox** Checks[3] = {&CBFooterLine, &CBFooterBox, &CBFooterShadow};
            const char16_t* CheckNames[3] = {u"CBFooterLine", u"CBFooterBox", u"CBFooterShadow"};
            const char16_t* CheckCaptions[3] = {u"Line above", u"Box", u"Shadow"};
            TPaintBox** Swatches[2] = {&PBFooterLine, &PBFooterShadow};
            const char16_t* SwatchNames[2] = {u"PBFooterLine", u"PBFooterShadow"};
            Block(u"GroupFooter", u"Footer", 182, Boxes, BoxNames, &CBFooterMirror, u"CBFooterMirror", Checks,
                  CheckNames, CheckCaptions, Swatches, SwatchNames);
        }
        // Switching tabs can move focus away from a rich edit, so the commands are checked again.
        PageControl1->OnChange = [this](TObject*) { UpdateActions(); };

        OKBtn = MakeControl<TButton>(this, this, u"OKBtn", 460, 366, 75, 25);
        OKBtn->SetCaption(u"OK");
        // OK sets no fixed modal result: OKClick closes the dialog only when every margin parses.
        // Cancel closes with mrCancel directly.
        OKBtn->SetDefault(true);
        OKBtn->OnClick = [this](TObject*) { OKClick(); };
        CancelBtn = MakeControl<TButton>(this, this, u"CancelBtn", 545, 366, 75, 25);
        CancelBtn->SetCaption(u"Cancel");
        CancelBtn->SetCancel(true);
        CancelBtn->SetModalResult(mrCancel);
        // Each showing starts on the margins tab with the header-left box as Editor, so the
        // commands have a target. They stay disabled until that box actually has focus.
        OnShow = [this](TObject*) {
            Editor = REHeaderLeft;
            PageControl1->SetActivePage(Margins);
            UpdateActions();
            UpdateCharPos();
        };
    });
}

TPageSetupDlg::~TPageSetupDlg() = default;

// The index order here must match MarginRows, because ReadMargins and ShowMargins pair each edit
// with the row at the same index.
std::vector<TEdit*> TPageSetupDlg::MarginEdits() const {
    return {EditLeft,
            EditRight,
            EditTop,
            EditBottom,
            EditGutter,
            EditHeader,
            EditFooter,
            EditLeftHFTextIndent,
            EditRightHFTextIndent,
            EditHFInternalMargin};
}

void TPageSetupDlg::UpdateActions() {
    // The header/footer commands are enabled only while the current rich edit has focus.
    const bool On = Editor && Editor->Focused();
    for (TAction* A :
         {PageNumCmd, PagesCmd, TimeCmd, DateCmd, TitleCmd, FontCmd, BoldCmd, ItalicCmd, UnderlineCmd})
        A->SetEnabled(On);
}

// Turns the caret position into a line (Y) and a column (X). For lines "ab","cde" and SelStart 5:
// Y=1 and X=5-3=2.
void TPageSetupDlg::UpdateCharPos() {
    if (!Editor) return;
    CharPos.Y = LineOfPos(Editor, Editor->SelStart());
    CharPos.X = Editor->SelStart() - LineStart(Editor, CharPos.Y);
}

// Saves the caret in OldStart, then selects the caret's whole line. Font and style changes
// therefore cover whole lines, which matches ReadBox storing one font per line. RestoreCaret must
// follow to undo the selection.
void TPageSetupDlg::SelectCaretLine() {
    OldStart = Editor->SelStart();
    SelectLine(Editor, CharPos.Y);
}

// Puts the caret back where SelectCaretLine found it, with nothing selected.
void TPageSetupDlg::RestoreCaret() {
    Editor->SetSelStart(OldStart);
    Editor->SetSelLength(0);
}

void TPageSetupDlg::InsertMacro(const String& Macro) {
    if (!Editor) return;
    Editor->SetSelText(Macro);
}

// Reads the caret line's style, adds the style if it is missing or removes it if present, applies
// the result to the whole line, and then restores the caret.
void TPageSetupDlg::ToggleStyle(TFontStyle Style) {
    if (!Editor) return;
    UpdateCharPos();
    SelectCaretLine();
    TFontStyles S = Editor->SelAttributes()->Style();
    if (S.Contains(Style))
        S.Exclude(Style);
    else
        S.Include(Style);
    Editor->SelAttributes()->SetStyle(S);
    RestoreCaret();
}

// Seeds the font dialog with the caret line's attributes and applies the dialog's font only if
// accepted. The caret is restored either way.
void TPageSetupDlg::ChooseFont() {
    if (!Editor) return;
    UpdateCharPos();
    SelectCaretLine();
    FontFromAttributes(FontDialog1->Font(), Editor->SelAttributes());
    if (FontDialog1->Execute()) Editor->SelAttributes()->Assign(FontDialog1->Font());
    RestoreCaret();
}

namespace {
// One row per margin edit, in the order of MarginEdits().
struct TMarginRow {
    // Accessors that read or write one margin of a TCodeEditPrintMargins.
    double (*Get)(const TCodeEditPrintMargins&);
    void (*Set)(TCodeEditPrintMargins&, double);
};
// Expands a margin name into a getter calling Name() and a setter calling SetName(V).
#define MARGIN_ROW(Name)                                                                                     \
    TMarginRow {                                                                                             \
        [](const TCodeEditPrintMargins& M) { return M.Name(); },                                             \
            [](TCodeEditPrintMargins& M, double V) { M.Set##Name(V); }                                       \
    }
const TMarginRow MarginRows[] = {MARGIN_ROW(Left),
                                 MARGIN_ROW(Right),
                                 MARGIN_ROW(Top),
                                 MARGIN_ROW(Bottom),
                                 MARGIN_ROW(Gutter),
                                 MARGIN_ROW(Header),
                                 MARGIN_ROW(Footer),
                                 MARGIN_ROW(LeftHFTextIndent),
                                 MARGIN_ROW(RightHFTextIndent),
                                 MARGIN_ROW(HFInternalMargin)};
#undef MARGIN_ROW
} // namespace

// Unless called from UnitsChange, the unit is first taken from the combo, with an index of -1
// counted as 0. Each edit is trimmed and parsed. On the first bad value it stops: margins before
// that one are already written to AMargins, later ones keep their old values, mirror margins is
// still set, and the result is false.
bool TPageSetupDlg::ReadMargins(TCodeEditPrintMargins* AMargins, bool ShowError) {
    if (!FInternalCall) AMargins->SetUnitSystem(TUnitSystem(std::max(0, CBUnits->ItemIndex())));
    const std::vector<TEdit*> Edits = MarginEdits();
    bool Ok = true;
    for (std::size_t I = 0; I < Edits.size(); ++I) {
        double V = 0;
        if (!TryStrToFloat(Trim(Edits[I]->Text()), V)) {
            // With ShowError, the bad edit is brought into view on the margins tab and focused
            // when it can be.
            if (ShowError) {
                MessageDlg(u"Invalid number!", mtError, {mbOK}, 0);
                PageControl1->SetActivePage(Margins);
                if (Edits[I]->CanFocus()) Edits[I]->SetFocus();
            }
            Ok = false;
            break;
        }
        MarginRows[I].Set(*AMargins, V);
    }
    AMargins->SetMirrorMargins(CBMirrorMargins->Checked());
    return Ok;
}

// Writes the unit and each margin in general format with up to 15 significant digits, in
// MarginRows order.
void TPageSetupDlg::ShowMargins(TCodeEditPrintMargins* AMargins) {
    CBUnits->SetItemIndex(int(AMargins->UnitSystem()));
    const std::vector<TEdit*> Edits = MarginEdits();
    for (std::size_t I = 0; I < Edits.size(); ++I)
        Edits[I]->SetText(FloatToStrF(MarginRows[I].Get(*AMargins), ffGeneral, 15, 0));
    CBMirrorMargins->SetChecked(AMargins->MirrorMargins());
}

// First reads the edits into FMargins while it still holds the previous unit. FInternalCall stops
// ReadMargins from taking the new combo value too early. Only after that is the new unit set on
// FMargins, and the edits are refilled from whatever FMargins then reports. A bad edit stops the
// read silently, so that margin and later ones show FMargins' earlier values.
void TPageSetupDlg::UnitsChange() {
    FInternalCall = true;
    ReadMargins(FMargins.get(), false);
    FInternalCall = false;
    FMargins->SetUnitSystem(TUnitSystem(std::max(0, CBUnits->ItemIndex())));
    ShowMargins(FMargins.get());
}

// Checks the edits into a throwaway object so the caller's print object is left alone until
// GetValues.
void TPageSetupDlg::OKClick() {
    // The values are checked while the dialog can still take a correction.
    TCodeEditPrintMargins Scratch;
    if (!ReadMargins(&Scratch, true)) return;
    SetModalResult(mrOk);
}

void TPageSetupDlg::FillBox(THeaderFooter* Block, TRichEdit* Left, TRichEdit* Center, TRichEdit* Right) {
    // Sorted first: the boxes' items of one line (left, centre, right) must not each open a line
    // of their own when the dialog is filled again.
    Block->SortItems();
    // Each item goes to the box for its alignment, and any alignment other than left or right goes
    // to the centre box. The new line is selected to give it the item's font, then the caret is
    // collapsed at the line's start.
    Block->FixLines();
    for (int I = 0; I < Block->Count(); ++I) {
        THeaderFooterItem* Item = Block->Get(I);
        TRichEdit* Box = Item->Alignment() == taLeftJustify    ? Left
                         : Item->Alignment() == taRightJustify ? Right
                                                               : Center;
        // Add returns the new line's index, which is used to select that line.
        const int Line = Box->Lines()->Add(Item->Text());
        SelectLine(Box, Line);
        Box->SelAttributes()->Assign(Item->Font());
        Box->SetSelStart(LineStart(Box, Line));
        Box->SetSelLength(0);
    }
}

// Turns each line of the box, empty ones included, into one item with that line's font, a 1-based
// line number and the box's alignment.
void TPageSetupDlg::ReadBox(THeaderFooter* Block, TRichEdit* Box, TAlignment Alignment) {
    // One TFont is refilled for every line.
    TFont Font;
    for (int I = 0; I < Box->Lines()->Count(); ++I) {
        SelectLine(Box, I);
        FontFromAttributes(&Font, Box->SelAttributes());
        Block->Add(Box->Lines()->Strings(I), &Font, I + 1, Alignment);
    }
}

// The boxes are cleared first, because FillBox appends lines and would otherwise add them after
// the previous contents.
void TPageSetupDlg::SetValues(TCodeEditPrint* P) {
    for (TRichEdit* Box :
         {REHeaderLeft, REHeaderCenter, REHeaderRight, REFooterLeft, REFooterCenter, REFooterRight})
        Box->Clear();
    // The scratch copy takes the shown unit, so that a unit change reads the edits in it.
    FMargins->Assign(P->Margins());
    ShowMargins(P->Margins());
    CBLineNumbers->SetChecked(P->LineNumbers());
    CBLineNumbersInMargin->SetChecked(P->LineNumbersInMargin());
    CBHighlight->SetChecked(P->Highlight());
    CBColors->SetChecked(P->Colors());
    CBWrap->SetChecked(P->Wrap());
    // Default attributes give text typed into an empty box the block's default font.
    for (TRichEdit* Box : {REHeaderLeft, REHeaderCenter, REHeaderRight})
        Box->DefAttributes()->Assign(P->Header()->DefaultFont());
    for (TRichEdit* Box : {REFooterLeft, REFooterCenter, REFooterRight})
        Box->DefAttributes()->Assign(P->Footer()->DefaultFont());
    // Pairs each block with its controls so one loop serves both the header and the footer.
    struct {
        THeaderFooter* Block;
        TCheckBox *Line, *Box, *Shadow, *Mirror;
        TPaintBox *LineColor, *ShadowColor;
        TRichEdit *L, *C, *R;
    } const Blocks[] = {{P->Header(), CBHeaderLine, CBHeaderBox, CBHeaderShadow, CBHeaderMirror, PBHeaderLine,
                         PBHeaderShadow, REHeaderLeft, REHeaderCenter, REHeaderRight},
                        {P->Footer(), CBFooterLine, CBFooterBox, CBFooterShadow, CBFooterMirror, PBFooterLine,
                         PBFooterShadow, REFooterLeft, REFooterCenter, REFooterRight}};
    for (const auto& B : Blocks) {
        // Each frame type maps to its own check box, so any combination can be shown.
        B.Line->SetChecked(B.Block->FrameTypes().Contains(ftLine));
        B.Box->SetChecked(B.Block->FrameTypes().Contains(ftBox));
        B.Shadow->SetChecked(B.Block->FrameTypes().Contains(ftShaded));
        B.LineColor->SetColor(B.Block->LineColor());
        B.ShadowColor->SetColor(B.Block->ShadedColor());
        B.Mirror->SetChecked(B.Block->MirrorPosition());
        FillBox(B.Block, B.L, B.C, B.R);
    }
}

// Margins are read without a message; OKClick has already checked them when the dialog closed with
// OK. Each block is then cleared and rebuilt from its left, centre and right boxes, in that order.
void TPageSetupDlg::GetValues(TCodeEditPrint* P) {
    ReadMargins(P->Margins(), false);
    P->SetLineNumbers(CBLineNumbers->Checked());
    P->SetLineNumbersInMargin(CBLineNumbersInMargin->Checked());
    P->SetHighlight(CBHighlight->Checked());
    P->SetColors(CBColors->Checked());
    P->SetWrap(CBWrap->Checked());
    struct {
        THeaderFooter* Block;
        TCheckBox *Line, *Box, *Shadow, *Mirror;
        TPaintBox *LineColor, *ShadowColor;
        TRichEdit *L, *C, *R;
    } const Blocks[] = {{P->Header(), CBHeaderLine, CBHeaderBox, CBHeaderShadow, CBHeaderMirror, PBHeaderLine,
                         PBHeaderShadow, REHeaderLeft, REHeaderCenter, REHeaderRight},
                        {P->Footer(), CBFooterLine, CBFooterBox, CBFooterShadow, CBFooterMirror, PBFooterLine,
                         PBFooterShadow, REFooterLeft, REFooterCenter, REFooterRight}};
    for (const auto& B : Blocks) {
        // The frame set starts empty and takes only the checked kinds.
        TFrameTypes F;
        if (B.Line->Checked()) F.Include(ftLine);
        if (B.Box->Checked()) F.Include(ftBox);
        if (B.Shadow->Checked()) F.Include(ftShaded);
        B.Block->SetFrameTypes(F);
        B.Block->SetLineColor(B.LineColor->Color());
        B.Block->SetShadedColor(B.ShadowColor->Color());
        B.Block->SetMirrorPosition(B.Mirror->Checked());
        B.Block->Clear();
        ReadBox(B.Block, B.L, taLeftJustify);
        ReadBox(B.Block, B.C, taCenter);
        ReadBox(B.Block, B.R, taRightJustify);
    }
}

// ---- Print preview -----------------------------------------------------------------------------

TTestPrintPreviewDlg::TTestPrintPreviewDlg(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([this] {
        SetName(u"TestPrintPreviewDlg");
        SetCaption(u"Print Preview");
        SetPosition(poScreenCenter);
        SetWindowState(wsMaximized);
        // Key preview lets the form's OnKeyDown see Escape before the focused control does.
        SetKeyPreview(true);
        SetClientWidth(800);
        SetClientHeight(600);
        ActionList = new TActionList(this);
        ActionList->SetName(u"ActionList");
        struct TCmd {
            TAction** Action;
            const char16_t* Name;
            const char16_t* Hint;
            TShortCut Key;
        };
        // Hints are "short|long": the caption takes the short part and the status bar shows the
        // long part. Previous uses Alt+P, while Print uses Ctrl+P.
        const TCmd Cmds[] = {{&FirstCmd, u"FirstCmd", u"First|Go to first page", ShortCut(u'F', {ssAlt})},
                             {&PrevCmd, u"PrevCmd", u"Previous|Go to previous page", ShortCut(u'P', {ssAlt})},
                             {&NextCmd, u"NextCmd", u"Next|Go to next page", ShortCut(u'N', {ssAlt})},
                             {&LastCmd, u"LastCmd", u"Last|Go to last page", ShortCut(u'L', {ssAlt})},
                             {&ZoomCmd, u"ZoomCmd", u"Zoom|Zoom In/Out", ShortCut(u'Z', {ssAlt})},
                             {&PrintCmd, u"PrintCmd", u"Print|Print the document", ShortCut(u'P', {ssCtrl})},
                             {&CloseCmd, u"CloseCmd", u"Close|Close Print Preview", ShortCut(u'C', {ssAlt})}};
        for (const TCmd& C : Cmds) {
            *C.Action = new TAction(this);
            (*C.Action)->SetName(C.Name);
            (*C.Action)->SetCaption(GetShortHint(C.Hint));
            (*C.Action)->SetHint(C.Hint);
            (*C.Action)->SetShortCut(C.Key);
            (*C.Action)->SetActionList(ActionList);
        }
        PrintDialog = new TPrintDialog(this);
        PrintDialog->SetName(u"PrintDialog");
        PrintDialog->SetOptions({poPrintToFile, poPageNums});
        ZoomMenu = new TPopupMenu(this);
        ZoomMenu->SetName(u"ZoomMenu");
        // A tag of -1 means whole page, -2 means page width, 0 marks the "-" separator, and any
        // other tag is a percentage.
        const std::pair<const char16_t*, int> Zooms[] = {
            {u"Whole page", -1}, {u"Page width", -2}, {u"-", 0},      {u"25%", 25},
            {u"50%", 50},        {u"100%", 100},      {u"200%", 200}, {u"400%", 400}};
        for (auto [Caption, Tag] : Zooms) {
            auto* Item = new TMenuItem(this);
            Item->SetCaption(Caption);
            Item->SetTag(Tag);
            // The separator gets no handler. Tag is re-bound in the capture because C++17 cannot
            // capture a structured binding directly.
            if (Tag != 0) Item->OnClick = [this, Tag = Tag](TObject*) { ZoomTo(Tag); };
            ZoomMenu->Items()->Add(Item);
        }

        ToolBar1 = MakeControl<TToolBar>(this, this, u"ToolBar1", alTop);
        ToolBar1->SetAutoSize(true);
        ToolBar1->SetShowCaptions(true);
        ToolBar1->SetList(true);
        ToolBar1->SetButtonHeight(23);
        // A null action makes a separator, and a null field leaves the button unstored.
        auto Button = [this](TToolButton** Field, const char16_t* Name, TAction* Action) {
            auto* B = new TToolButton(this);
            if (Name) B->SetName(Name);
            if (Action)
                B->SetAction(Action);
            else
                B->SetStyle(tbsSeparator);
            B->SetShowHint(true);
            B->SetParent(ToolBar1);
            if (Field) *Field = B;
        };
        Button(&FirstBtn, u"FirstBtn", FirstCmd);
        Button(&PrevBtn, u"PrevBtn", PrevCmd);
        Button(&NextBtn, u"NextBtn", NextCmd);
        Button(&LastBtn, u"LastBtn", LastCmd);
        Button(nullptr, nullptr, nullptr);
        Button(&ZoomBtn, u"ZoomBtn", ZoomCmd);
        // The arrow opens the zoom menu, while clicking the button itself runs ZoomCmd, which
        // returns to whole page.
        ZoomBtn->SetStyle(tbsDropDown);
        ZoomBtn->SetDropdownMenu(ZoomMenu);
        Button(nullptr, nullptr, nullptr);
        Button(&PrintBtn, u"PrintBtn", PrintCmd);
        Button(nullptr, nullptr, nullptr);
        Button(&CloseBtn, u"CloseBtn", CloseCmd);

        StatusBar = MakeControl<TStatusBar>(this, this, u"StatusBar", alBottom);
        // Panel 0 shows hints and panel 1 the current page number.
        StatusBar->Panels()->Add()->SetWidth(400);
        StatusBar->Panels()->Add()->SetWidth(100);

        CodeEditPrintPreview =
            MakeControl<TCodeEditPrintPreview>(this, this, u"CodeEditPrintPreview", alClient);
        CodeEditPrintPreview->SetScaleMode(pscWholePage);
        CodeEditPrintPreview->SetScalePercent(100);
        CodeEditPrintPreview->OnPreviewPage = [this](TObject*, int Page) {
            StatusBar->Panels()->Items(1)->SetText(u" Page: " + IntToStr(Page));
        };
        CodeEditPrintPreview->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int, int) {
            PreviewMouseDown(Button);
        };

        FirstCmd->OnExecute = [this](TObject*) { CodeEditPrintPreview->FirstPage(); };
        PrevCmd->OnExecute = [this](TObject*) { CodeEditPrintPreview->PreviousPage(); };
        NextCmd->OnExecute = [this](TObject*) { CodeEditPrintPreview->NextPage(); };
        LastCmd->OnExecute = [this](TObject*) { CodeEditPrintPreview->LastPage(); };
        ZoomCmd->OnExecute = [this](TObject*) { CodeEditPrintPreview->SetScaleMode(pscWholePage); };
        PrintCmd->OnExecute = [this](TObject*) {
            TCodeEditPrint* Print = CodeEditPrintPreview->CodeEditPrint();
            // With no print object bound, or with a printer present, the preview prints itself.
            // The dialog path is reached only with a print object and no printer.
            if (!Print || Printer()->HasPrinter()) return CodeEditPrintPreview->Print();
            // Nowhere to print on: the print dialog offers the printers and a file.
            if (PrintThroughDialog(PrintDialog, Print)) CodeEditPrintPreview->UpdatePreview();
        };
        CloseCmd->OnExecute = [this](TObject*) { Close(); };
        OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
            if (Key == VK_ESCAPE) Close();
        };
        OnShow = [this](TObject*) { FormShow(); };
        // Restores the hint handler that FormShow replaced.
        OnHide = [this](TObject*) {
            // The application's hints go back to whoever had them.
            if (Application) Application->OnHint = FOldHint;
            FOldHint = nullptr;
        };
    });
}

// Saves the current hint handler and installs one that shows the hint in panel 0 and then passes
// it on to the saved handler. It then rebuilds the preview, opens the first page, and names the
// selected printer in the print hint, using printer 0 when no index is set.
void TTestPrintPreviewDlg::FormShow() {
    if (Application) {
        FOldHint = Application->OnHint;
        Application->OnHint = [this](TObject* Sender) {
            StatusBar->Panels()->Items(0)->SetText(u"  " + Application->Hint());
            if (FOldHint) FOldHint(Sender);
        };
    }
    CodeEditPrintPreview->UpdatePreview();
    CodeEditPrintPreview->FirstPage();
    TPrinter* P = Printer();
    if (P->Printers()->Count() > 0) {
        const int I = P->PrinterIndex();
        const String Name = P->Printers()->Strings(I >= 0 ? I : 0);
        PrintCmd->SetHint(u"Print (" + Name + u")|Print the document on " + Name);
    }
}

// Applies a zoom menu tag, with the tag meanings set in the constructor.
void TTestPrintPreviewDlg::ZoomTo(int Tag) {
    if (Tag == -1)
        CodeEditPrintPreview->SetScaleMode(pscWholePage);
    else if (Tag == -2)
        CodeEditPrintPreview->SetScaleMode(pscPageWidth);
    else
        CodeEditPrintPreview->SetScalePercent(Tag);
}

// A left click on a whole-page view jumps to 100%; otherwise it doubles the scale up to 400, so
// 300 becomes 400. Any other button halves the scale with integer division, down to 25: 75 becomes
// 37, and 30 becomes 25.
void TTestPrintPreviewDlg::PreviewMouseDown(TMouseButton Button) {
    TCodeEditPrintPreview* P = CodeEditPrintPreview;
    if (Button == mbLeft) {
        if (P->ScaleMode() == pscWholePage)
            P->SetScalePercent(100);
        else
            P->SetScalePercent(std::min(400, P->ScalePercent() * 2));
    } else {
        P->SetScalePercent(std::max(25, P->ScalePercent() / 2));
    }
}

// Returns false with nothing printed when the dialog is cancelled, and true after printing.
bool PrintThroughDialog(TPrintDialog* Dialog, TCodeEditPrint* Print) {
    Printer()->SetTitle(Print->JobTitle()); // the file the dialog offers is named after it
    Dialog->SetMinPage(1);
    // The upper page limit is at least 1, so a document with no pages still gives the dialog a
    // valid 1..1 range.
    Dialog->SetMaxPage(std::max(1, Print->PageCount()));
    if (!Dialog->Execute()) return false;
    // At least one copy is printed. A page-number range prints only FromPage to ToPage; any other
    // choice prints the whole document.
    Print->SetCopies(std::max(1, Dialog->Copies()));
    if (Dialog->PrintRange() == prPageNums)
        Print->PrintRange(Dialog->FromPage(), Dialog->ToPage());
    else
        Print->Print();
    return true;
}
