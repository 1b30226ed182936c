// The published grid's in-cell controls: the controls its ControlType list names (combo boxes,
// lookup combos, other edits, rich edits) are prepared once, placed over the current cell while
// it paints, shown after the paint, fed keys and characters typed on the cell, and hidden when
// the cell is left. Rich-text cells show their blob's plain text through a hidden rich edit.

#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daStrUtils.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/richtext/daRichEdit.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/Messages.h"
#include "platform/gui/StdCtrls.h"

namespace {

String ControlTypeText(TdaFieldControlType T) {
    switch (T) {
    case fctCheckBox:
        return u"CheckBox";
    case fctBitmap:
        return u"Bitmap";
    case fctImageIndex:
        return u"ImageIndex";
    case fctURLLink:
        return u"URL-Link";
    case fctCustom:
    case fctLookupCombo:
    case fctComboBox:
        return u"CustomEdit";
    case fctRichEdit:
        return u"RichEdit";
    default:
        return {};
    }
}

String FirstToken(const String& Text) {
    const std::size_t P = Text.find(u';');
    return P == String::npos ? Text : Text.substr(0, P);
}

bool IsDateTimeField(TField* F) {
    const TFieldType T = F->DataType();
    return T == ftDate || T == ftTime || T == ftDateTime || T == ftTimeStamp;
}

// Accepts every change to protected text, so that a cell's protected ranges load too.
class TRichProtectClass {
public:
    void RichProtectChange(TObject*, int, int, bool& AllowChange) { AllowChange = true; }
};

bool IsRichTextContent(TField* F) {
    if (F->DataType() == ftWideMemo) return F->AsString().compare(0, 5, u"{\\rtf") == 0;
    auto Stream = F->DataSet()->CreateBlobStream(F, bmRead);
    char Head[5] = {' ', ' ', ' ', ' ', ' '};
    if (Stream) Stream->Read(Head, 5);
    return std::string(Head, 5) == "{\\rtf";
}

} // namespace

// ---- Preparing ----------------------------------------------------------------------------------

void TdaDBGrid::PrepareCellControl(TWinControl* C, const String& FieldName, bool SetFont) {
    C->SetVisible(false);
    C->SetParent(this);
    daSetDataSource(C, DataSource());
    daSetDataField(C, FieldName);
    daSetOrdPropByName(C, u"ctl3D", 0);
    if (SetFont) C->SetFont(Font());
    if (daIsKindOf(C, u"TdaDataInspector"))
        daSetOrdPropByName(C, u"ScrollBars", Int64(StdCtrls::ssNone));
    else
        daSetBorderStyle(C, false);
}

bool TdaDBGrid::CellControlMayShow(TWinControl* C) {
    return C && (ShouldShowCustomControls() || C->ClassName() == u"TdaExpandButton");
}

void TdaDBGrid::SetControlType(const String& AFieldName, TdaFieldControlType AComponentType,
                               const String& AParameters) {
    const String Type = ControlTypeText(AComponentType);
    if (AComponentType == fctCustom || AComponentType == fctLookupCombo || AComponentType == fctComboBox ||
        AComponentType == fctRichEdit)
        if (TWinControl* C = GetComponent(FirstToken(AParameters)); CellControlMayShow(C))
            PrepareCellControl(C, AFieldName, AComponentType != fctRichEdit);
    TObject* Target = this;
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (DS && daGetControlInfoInDataSet(this) && daGetControlType(DS)) Target = DS;
    // Removing a line that is not there writes nothing.
    String OldType, OldParams;
    daGetFieldControlType(Target, AFieldName, OldType, OldParams);
    if (Type.empty() && OldType.empty()) return;
    daSetFieldControlType(Target, AFieldName, Type, AParameters);
    if (DataLink()->Active()) LayoutChanged();
}

void TdaDBGrid::InitCellControls() {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (doneInitControls && !ComponentState().Contains(csDesigning)) return;
    // A grid made in code is never loaded: outside loading it is complete.
    if (!DS || ComponentState().Contains(csLoading) ||
        EditControlOptions().Contains(ecoDisableCustomControls))
        return;
    TStrings* List = ControlType();
    if (daGetControlInfoInDataSet(this))
        if (TStrings* Own = daGetControlType(DS)) List = Own;
    TStringList Parts;
    for (int I = 0; I < List->Count(); ++I) {
        daSplitToList(List->Strings(I), u';', &Parts);
        if (Parts.Count() < 3 || !daIsEmbeddedEditType(Parts.Strings(1))) continue;
        TWinControl* C = GetComponent(Parts.Strings(2));
        if (!C || DataSource()->ComponentState().Contains(csDesigning)) continue;
        PrepareCellControl(C, Parts.Strings(0), true);
    }
    doneInitControls = true;
}

void TdaDBGrid::RefreshDisplay() {
    doneInitControls = false;
    InitCellControls();
    LayoutChanged();
    TWinControl* C = nullptr;
    if (!IsCustomEditCell(Col(), Row(), C) || !CellControlMayShow(C)) FCurrentCustomEdit = nullptr;
}

void TdaDBGrid::ClearControls() {
    daDetachFieldControls(this);
    RefreshDisplay();
}

// ---- Which cells carry a control ------------------------------------------------------------------

bool TdaDBGrid::HasControlInCell(int ACol, int ARow) {
    if (ACol < IndicatorOffset() || ARow < TitleOffset()) return false;
    TField* F = Fields(ACol - IndicatorOffset());
    if (!F) return false;
    String Type, Params;
    GetControlInfo(F->FieldName(), Type, Params);
    if (Type == u"Bitmap" || Type == u"ImageIndex" || Type == u"CheckBox") return true;
    if (daIsEmbeddedEditType(Type))
        return !EditControlOptions().Contains(ecoDisableCustomControls) && GetComponent(FirstToken(Params));
    // Date and time cells are the picker's once the grid has one; until then the editor edits them.
    return IsDateTimeField(F) && FDateTimePicker && !EditControlOptions().Contains(ecoDisableDateTimePicker);
}

bool TdaDBGrid::IsRichEditCell(int ACol, int ARow, TWinControl*& CustomEdit) {
    CustomEdit = nullptr;
    if (ACol < IndicatorOffset() || ARow < TitleOffset()) return false;
    TField* F = Fields(ACol - IndicatorOffset());
    if (!F) return false;
    TStrings* List = ControlType();
    if (TDataSet* DS = F->DataSet(); DS && daGetControlInfoInDataSet(this))
        if (TStrings* Own = daGetControlType(DS)) List = Own;
    TStringList Parts;
    for (int I = 0; I < List->Count(); ++I) {
        daSplitToList(List->Strings(I), u';', &Parts);
        if (Parts.Count() < 2 || Parts.Strings(0) != F->FieldName() || Parts.Strings(1) != u"RichEdit")
            continue;
        if (Parts.Count() > 2 && !Parts.Strings(2).empty()) CustomEdit = GetComponent(Parts.Strings(2));
        return true;
    }
    return false;
}

bool TdaDBGrid::CanEditShow() const {
    if (!TdaCustomDBGrid::CanEditShow()) return false;
    auto* Self = const_cast<TdaDBGrid*>(this);
    if (Options().Contains(dgAlwaysShowEditor) && !HasFocusWithHosted() && InplaceEditor() &&
        !InplaceEditor()->Visible())
        return false;
    return !Self->HasControlInCell(Col(), Row()) && !IsMemoField(Col(), Row());
}

// ---- Placing, showing and hiding --------------------------------------------------------------------

void TdaDBGrid::PlaceCellControl(TWinControl* C, const TRect& Cell) {
    TRect R = Cell;
    if (TdaColumn* Column = ColumnOfDataCol(Col() - IndicatorOffset()); Column && Column->DisableSizing) {
        if (R.Width() < C->Width()) R.Right = R.Left + C->Width();
        if (R.Height() < C->Height()) R.Bottom = R.Top + C->Height();
        if (R.Bottom > ClientHeight()) {
            const int H = R.Height();
            R.Bottom = Cell.Bottom;
            R.Top = R.Bottom - H;
        }
    }
    // A right-to-left grid shows the cell mirrored: so is the control over it.
    R = ClientMirrored(R);
    if (C->BoundsRect() != R) C->SetBoundsRect(R);
}

void TdaDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    if (drawingCell) return;
    TFlagScope Drawing(drawingCell);
    TWinControl* C = nullptr;
    if (ACol == Col() && ARow == Row() && IsCustomEditCell(ACol, ARow, C) && CellControlMayShow(C)) {
        SetCurrentCustomEdit(C);
        MakeCustomControlVisible = true;
        const bool Highlight = (AState.Contains(gdSelected) ||
                                (DataLink()->ActiveRecord() == ARow - TitleOffset() + RowOffset() &&
                                 PaintOptions()->ActiveRecordColor() != clNone)) &&
                               (Options().Contains(dgAlwaysShowSelection) || HasFocusWithHosted());
        TCustomForm* Form = GetParentForm(this);
        if (AState.Contains(gdSelected) && !ComponentState().Contains(csDesigning)) {
            if (C->Parent() == this && Form && Form->ActiveControl() == C) {
                const TRect Cell = CellRect(ACol, ARow);
                if (Cell.Left != C->Left() || Cell.Right != C->Left() + C->Width()) PlaceCellControl(C, Cell);
            } else if (Highlight && Form && Form->ActiveControl() == this) {
                {
                    TActiveRecordScope Scope(*DataLink(), ARow - TitleOffset() + RowOffset());
                    const int DataCol = ACol - IndicatorOffset();
                    TField* F = Fields(DataCol);
                    const String Text = daIsKindOf(C, u"TdaDBCustomLookupCombo") && F
                                            ? F->AsString()
                                            : GetFieldValueWide(DataCol);
                    if (C->ClassName() != u"TCustomRichEdit" && C->ClassName() != u"TzrTreeCombo" &&
                        !daIsKindOf(C, u"TdaDBCustomLookupCombo"))
                        if (auto* E = dynamic_cast<TCustomEdit*>(C); E && E->Text() != Text) E->SetText(Text);
                }
                if (C->Parent() != this) {
                    C->SetParent(this);
                    daSetOrdPropByName(C, u"ctl3D", 0);
                    if (!daIsKindOf(C, u"TdaDataInspector")) daSetBorderStyle(C, false);
                }
                PlaceCellControl(C, CellRect(Col(), Row()));
                return;
            }
        }
    }
    TdaCustomDBGrid::DrawCell(ACol, ARow, ARect, AState);
}

void TdaDBGrid::ShowCellControl() {
    // A control left from a cell that has none any more goes.
    TWinControl* Cell = nullptr;
    if (FCurrentCustomEdit && (!IsCustomEditCell(Col(), Row(), Cell) || Cell != FCurrentCustomEdit) &&
        !FCurrentCustomEdit->Focused() && !FCurrentCustomEdit->ContainsControl(Screen->ActiveControl())) {
        if (FCurrentCustomEdit->Parent() == this) FCurrentCustomEdit->SetVisible(false);
        FCurrentCustomEdit = nullptr;
    }
    const bool GridFocused = HasFocusWithHosted();
    if (GridFocused && !SuppressShowEditor && !IsMemoField(Col(), Row()) &&
        Options().Contains(dgAlwaysShowEditor) && !HasControlInCell(Col(), Row())) {
        FCurrentCustomEdit = nullptr;
        if (InplaceEditor() && InplaceEditor()->Focused())
            RefreshFocusedEditor();
        else
            ShowEditorIfAllowed();
        return;
    }
    TWinControl* C = FCurrentCustomEdit;
    if (!C && InplaceEditor() && InplaceEditor()->Focused()) {
        RefreshFocusedEditor();
        return;
    }
    if (!C || !GridFocused) return;
    if (!C->Visible()) {
        if (!MakeCustomControlVisible) C->SetLeft(Width() + 10);
        C->SetVisible(true);
        if (auto* E = dynamic_cast<TCustomEdit*>(C)) E->SetModified(false);
    }
    if (MakeCustomControlVisible) {
        if (Options().Contains(dgAlwaysShowEditor)) {
            TCustomForm* Form = GetParentForm(this);
            TWinControl* Active = Screen->ActiveControl();
            if (daIsKindOf(C, u"TdaDataInspector")) {
                if (!Active || !C->ContainsControl(Active)) C->SetFocus();
            } else if (Form && Screen->ActiveForm() == Form && (!Active || ContainsControl(Active))) {
                if (C->CanFocus()) C->SetFocus();
            }
        }
        C->Invalidate();
    }
    HideEditor();
}

void TdaDBGrid::RefreshFocusedEditor() {
    // Text typed since the editor was filled waits there until the row is left: a repaint must
    // not put the field's old value over it.
    TInplaceEdit* E = InplaceEditor();
    if (E->Modified() || DataLink()->IsModified()) return;
    E->UpdateContents();
}

void TdaDBGrid::HideControls() {
    TWinControl* C = FCurrentCustomEdit;
    if (!C || !C->Visible() || C->Parent() != this) return;
    bool MovedAway = false;
    TWinControl* FocusWin = FindControl(GetFocus());
    TWinControl* Active = Screen->ActiveControl();
    if (C->Focused() || (FocusWin && FocusWin->Parent() == C) ||
        (Active && Active != C && C->ContainsControl(Active))) {
        C->SetLeft(ClientWidth() + 10);
        MovedAway = true;
        if (CanFocus()) SetFocus();
    }
    if (!HasFocusWithHosted() && MovedAway) Abort();
    C->SetVisible(false);
}

void TdaDBGrid::CMExit(TMessage& Message) {
    HideControls();
    HideEditor();
    TdaCustomDBGrid::CMExit(Message);
}

void TdaDBGrid::ForgetCellControl() {
    if (!FCurrentCustomEdit || !FCurrentCustomEdit->Visible()) return;
    FCurrentCustomEdit->SetVisible(false);
    FCurrentCustomEdit = nullptr;
}

void TdaDBGrid::FlushChanges() {
    TdaCustomDBGrid::FlushChanges();
    // The control writes its field when it is left; it is told so without losing the focus.
    if (FCurrentCustomEdit && FCurrentCustomEdit->Visible()) FCurrentCustomEdit->Perform(CM_EXIT, 0, 0);
}

void TdaDBGrid::HideControlOutOfView() {
    TWinControl* C = FCurrentCustomEdit;
    if (!C || !C->Visible()) return;
    const TRect Cell = CellRect(Col(), Row());
    if (Cell.IsEmpty()) {
        C->SetVisible(false);
    } else if (ClientMirrored(Cell) != C->BoundsRect()) {
        HideControls();
        Invalidate();
    }
}

void TdaDBGrid::HideControlOfGoneField() {
    TWinControl* C = FCurrentCustomEdit;
    TDataSet* DS = DataLink()->DataSet();
    if (!C || !C->Visible() || !DataLink()->Active() || !DS) return;
    String Name;
    daGetDataField(C, Name);
    if (Name.empty()) return;
    bool Shown;
    if (UseTFields()) {
        TField* F = DS->FindField(Name);
        Shown = F && F->Visible();
    } else {
        int Index;
        Shown = daFindSelectedField(Selected(), Name, Index);
    }
    if (!Shown) C->SetVisible(false);
}

void TdaDBGrid::ColEnter() {
    TdaCustomDBGrid::ColEnter();
    UpdateDateTimePicker();
}

void TdaDBGrid::GetControlInfo(const String& AFieldName, String& AControlType, String& AParameters) const {
    TdaCustomDBGrid::GetControlInfo(AFieldName, AControlType, AParameters);
    // A rich-text cell is drawn by the grid itself, not by a control of the form: it keeps its
    // type, so its text never shows as raw markup.
    if (EditControlOptions().Contains(ecoDisableCustomControls) && daIsEmbeddedEditType(AControlType) &&
        !SameText(AControlType, u"RichEdit"))
        AControlType.clear();
}

void TdaDBGrid::UpdateDateTimePicker() {
    if (ComponentState().Contains(csDesigning) || Options().Contains(dgRowSelect)) return;
    TWinControl* C = nullptr;
    if (IsCustomEditCell(Col(), Row(), C) && C != static_cast<TWinControl*>(FDateTimePicker) &&
        CellControlMayShow(C)) {
        BindColumnControl(C);
        return;
    }
    TField* F = GetActiveField();
    if (!F || !IsDateTimeField(F) || EditControlOptions().Contains(ecoDisableDateTimePicker)) return;
    if (!FDateTimePicker) CreateDateTimePicker();
    TdaColumn* Column = ColumnOfDataCol(Col() - IndicatorOffset());
    FDateTimePicker->SetReadOnly(F->ReadOnly() || (Column && Column->ReadOnly()));
    FDateTimePicker->SetVisible(false);
    BindColumnControl(FDateTimePicker);
    FDateTimePicker->HandleNeeded();
    FDateTimePicker->Perform(WM_SIZE, SIZE_RESTORED,
                             MAKELPARAM(FDateTimePicker->ClientWidth(), FDateTimePicker->ClientHeight()));
}

// The current column's control on the grid, bound to the grid's source and the column's field,
// flat and without a border of its own, over the current cell.
void TdaDBGrid::BindColumnControl(TWinControl* C) {
    if (C->Parent() != this) C->SetParent(this);
    if (daGetDataSource(C) != DataSource()) daSetDataSource(C, DataSource());
    String Name;
    daGetDataField(C, Name);
    if (TField* F = GetActiveField(); F && !daSameText(Name, F->FieldName()))
        daSetDataField(C, F->FieldName());
    daSetOrdPropByName(C, u"ctl3D", 0);
    if (daIsKindOf(C, u"TdaDataInspector"))
        daSetOrdPropByName(C, u"ScrollBars", Int64(StdCtrls::ssNone));
    else
        daSetBorderStyle(C, false);
    UpdateCustomEdit();
}

void TdaDBGrid::CreateDateTimePicker() {
    auto* Picker = new TdaDBDateTimePicker(this);
    Picker->SetVisible(false);
    Picker->SetParent(this);
    Picker->SetFont(Font());
    Picker->SetTabStop(false);
    FDateTimePicker = Picker;
    DoCreateDateTimePicker();
}

void TdaDBGrid::DoCreateDateTimePicker() {
    if (OnCreateDateTimePicker) OnCreateDateTimePicker(this, FDateTimePicker);
}

// ---- Rich-text cells ------------------------------------------------------------------------------

String TdaDBGrid::RichTextCellValue(TField* F) {
    if (!FTempRichEdit) {
        FTempRichEdit = new TdaDBRichEdit(this);
        FTempRichEdit->SetVisible(false);
        FTempRichEdit->SetParent(this);
        daSetBorderStyle(FTempRichEdit, false);
    }
    TRichProtectClass Protect;
    FTempRichEdit->OnProtectChange = [&Protect](TObject* Sender, int Start, int End, bool& Allow) {
        Protect.RichProtectChange(Sender, Start, End, Allow);
    };
    TScopeExit Unhook([&] { FTempRichEdit->OnProtectChange = nullptr; });
    if (IsRichTextContent(F)) {
        if (!LoadAllRTF())
            FTempRichEdit->LoadBlobStart(F, 2);
        else if (F->DataType() == ftWideMemo)
            FTempRichEdit->Lines()->SetText(F->AsString());
        else
            FTempRichEdit->CopyRichEditFromBlob(F);
    } else if (F->DataType() == ftWideMemo || F->DataType() == ftMemo) {
        FTempRichEdit->Lines()->SetText(F->AsString());
    } else {
        // A blob's bytes are its text, by the one rule.
        auto Stream = F->DataSet()->CreateBlobStream(F, bmRead);
        std::string Bytes;
        if (Stream) {
            Bytes.resize(size_t(Stream->Size()));
            if (!Bytes.empty()) Stream->Read(Bytes.data(), int(Bytes.size()));
        }
        FTempRichEdit->Lines()->SetText(DecodeText(Bytes));
    }
    return FTempRichEdit->Text();
}

// ---- Keys typed on a control cell -------------------------------------------------------------------

namespace {

// The cell's control takes the focus unless it or a control it hosts has it; what is typed on the
// cell goes where that focus is (the inspector's editor), as if typed there.
TWinControl* FocusCellControl(TWinControl* C) {
    if (!C->HostsFocusOf(GetFocus())) C->SetFocus();
    TWinControl* Focus = FindControl(GetFocus());
    return Focus && C->HostsFocusOf(GetFocus()) ? Focus : C;
}

} // namespace

bool TdaDBGrid::ForwardKeyToControl(Word& Key, TShiftState Shift) {
    if (!DataLink()->Active() || !CanEditGrid() || Options().Contains(dgRowSelect)) return false;
    TWinControl* C = nullptr;
    if (IsRichEditCell(Col(), Row(), C)) {
        if (Key != VK_F2 || !C) return false;
        SendKeyTo(C, WM_KEYDOWN, VK_F2);
        InvalidateCell(Col(), Row());
        Key = 0;
        return true;
    }
    if (!IsCustomEditCell(Col(), Row(), C) || !C->Visible() ||
        (!Shift.Empty() && Shift != TShiftState{ssShift}))
        return false;
    if (Key == VK_F2) {
        C->SetFocus();
        Key = 0;
        return true;
    }
    if (!daIsEditingKey(Key)) return false;
    // The control takes the key-down as if typed at it (the picker reads a digit there). Unless
    // it took the key, the key's characters follow, to the grid, which hands them on too.
    if (SendKeyTo(FocusCellControl(C), WM_KEYDOWN, Key) == KeyDownTaken) Key = 0;
    return true;
}

bool TdaDBGrid::ForwardCharToControl(Char& Ch) {
    if (Ch != 8 && Ch < 32) return false;
    if (!DataLink()->Active() || Row() < TitleOffset()) return false;
    const bool Memo = IsMemoField(Col(), Row());
    if (!Memo && !(CanEditGrid() && HasControlInCell(Col(), Row()))) return false;
    TWinControl* C = nullptr;
    // A control over the cell takes the character, a rich text's edit over a memo cell too. The
    // grid's key press sees it first, as it sees each later one typed in the control (the host's
    // step, which the character handed on skips there).
    if ((!Memo || CanEditGrid()) && IsCustomEditCell(Col(), Row(), C) && C->Visible()) {
        HostedKeyPress(C, Ch);
        if (Ch != 0) SendKeyTo(FocusCellControl(C), WM_CHAR, Ch);
        return true;
    }
    // Check boxes, pictures and memo cells take no typing.
    return Memo || HasControlInCell(Col(), Row());
}
