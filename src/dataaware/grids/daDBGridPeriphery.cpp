// The published grid's periphery: layout kept between runs, export hooks, memo cells and the
// display text that cells and exports share.

#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daStrUtils.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridExport.h"
#include "dataaware/grids/daGridIniAttributes.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Messages.h"

#include <typeinfo>

void TdaDBGrid::SetIniAttributes(TdaIniAttributes* Value) {
    FIniAttributes->Assign(Value);
}

void TdaDBGrid::SetExportOptions(TdaExportOptions* Value) {
    FExportOptions->Assign(Value);
}

void TdaDBGrid::SaveToIniFile() {
    FIniAttributes->SaveToIniFile();
}

void TdaDBGrid::LoadFromIniFile() {
    FIniAttributes->LoadFromIniFile();
}

void TdaDBGrid::CreateWnd() {
    TdaCustomDBGrid::CreateWnd();
    InitCellControls();
    // A grid made in code without loading names its form here, for its default section.
    if (FIniAttributes->FormName().empty())
        if (TCustomForm* F = GetParentForm(this)) FIniAttributes->SetFormName(F->Name());
    // The saved layout comes in once, with the first window.
    if (FDirtyIni && FIniAttributes->Enabled()) FIniAttributes->LoadFromIniFile();
    FDirtyIni = false;
}

void TdaDBGrid::DoExportField(TField* AField, bool& Accept) {
    if (OnExportField) OnExportField(this, AField, Accept);
}

void TdaDBGrid::DoExportSYLKFormat(TField* AField, String& SYLKFormat) {
    if (OnExportSYLKFormat) OnExportSYLKFormat(this, AField, SYLKFormat);
}

namespace {

bool IsMemoKind(TFieldType T) {
    return T == ftMemo || T == ftOraClob || T == ftWideMemo;
}

} // namespace

TdaDBCustomEdit* TdaDBGrid::MappingEdit(int DataCol) const {
    const size_t Col = size_t(DataCol + IndicatorOffset());
    return Col < CacheColInfo().size() ? dynamic_cast<TdaDBCustomEdit*>(CacheColInfo()[Col].CustomControl)
                                       : nullptr;
}

String TdaDBGrid::GetFieldValue(int DataCol) {
    FieldMappedText = false;
    TField* F = Fields(DataCol);
    if (!F) return {};
    TWinControl* Rich = nullptr;
    if (F->IsBlob() && IsRichEditCell(DataCol + IndicatorOffset(), TitleOffset(), Rich))
        return RichTextCellValue(F);
    if (IsMemoKind(F->DataType())) {
        TDataSet* DS = F->DataSet();
        if (DS && DS->Bof() && DS->Eof() && DS->State() != dsInsert) return {};
        if (!FMemoAttributes.Contains(mGridShow)) return u"(Memo)";
        // Reading a memo for display never fails the painting.
        try {
            return daFieldPlainText(F); // a memo holding rich text shows its plain text
        } catch (const Exception&) {
            return u"(Memo)";
        }
    }
    String Type, Params;
    GetControlInfo(F->FieldName(), Type, Params);
    if (Type == u"URL-Link") {
        String Display, URL;
        GetURLLink(F->DisplayText(), Display, URL);
        return Display;
    }
    // A cell's edit may show another text than the field's (a combo's display part of a mapped
    // list).
    if (TdaDBCustomEdit* Edit = MappingEdit(DataCol)) {
        String Mapped;
        if (Edit->GetFieldMapText(F->AsString(), Mapped)) {
            FieldMappedText = true;
            return Mapped;
        }
    }
    return F->DisplayText();
}

bool TdaDBGrid::CellShowsDisplayText(int DataCol) {
    if (typeid(*this) != typeid(TdaDBGrid)) return false; // a descendant may show its own text
    TField* F = Fields(DataCol);
    if (!F || F->IsBlob() || IsMemoKind(F->DataType())) return false;
    String Type, Params;
    GetControlInfo(F->FieldName(), Type, Params);
    return Type != u"URL-Link" && !MappingEdit(DataCol);
}

void TdaDBGrid::OpenMemoDialog() {
    if (FMemoAttributes.Contains(mDisableDialog)) return;
    TField* F = GetActiveField();
    if (!F) return;
    auto* Dialog = new TdaMemoDialog(this);
    TScopeExit Free([&] {
        delete Dialog;
        InvalidateCell(Col(), Row());
        SetEditorMode(false);
    });
    Dialog->SetDataSource(DataSource());
    Dialog->SetDataField(F->FieldName());
    TdaMemoAttributes A = FMemoAttributes;
    // A read-only column takes no edit here either, as it takes no typing.
    TdaColumn* Column = ColumnByName(F->FieldName());
    if (!CanEditGrid() || F->ReadOnly() || (Column && Column->ReadOnly())) A.Include(mViewOnly);
    Dialog->SetMemoAttributes(A);
    Dialog->SetCaption(daShownLabel(F->DisplayLabel()));
    Dialog->SetFont(Font());
    Dialog->SetDlgLeft(-1);
    if (OnMemoOpen) OnMemoOpen(this, Dialog);
    const bool OK = Dialog->Execute();
    if (OnMemoClose) OnMemoClose(this, !OK);
}

// A character typed at the grid on a cell whose control edits it goes on to that control, after
// the form's preview and the grid's key press have seen it here: the control's preview and host
// do not see it again.
void TdaDBGrid::KeyPress(Char& Key) {
    if (ForwardCharToControl(Key)) {
        Key = 0;
        return;
    }
    TdaCustomDBGrid::KeyPress(Key);
}

// One that a control the grid hosts hands over is that control's already.
void TdaDBGrid::HostedKeyPress(TWinControl* /*Control*/, Char& Key) {
    TValueScope<bool> Hosted(FHostedChar, true);
    TdaCustomDBGrid::KeyPress(Key);
}

void TdaDBGrid::Dispatch(TMessage& Message) {
    TdaCustomDBGrid::Dispatch(Message);
    // The column model is applied anew to the changed look.
    if (Message.Msg == CM_CTL3DCHANGED && HandleAllocated()) RedrawGrid();
    if (Message.Msg == WM_PAINT) ShowCellControl();
    TWinControl* Rich = nullptr;
    if (Message.Msg == WM_LBUTTONDBLCLK && DataLink()->Active() && IsRichEditCell(Col(), Row(), Rich) &&
        Rich) {
        SendKeyTo(Rich, WM_KEYDOWN, VK_F2);
        InvalidateCell(Col(), Row());
    }
    // A double click on a memo cell opens the memo dialog.
    if (Message.Msg == WM_LBUTTONDBLCLK && DataLink()->Active() && Row() >= TitleOffset() &&
        IsMemoField(Col(), Row()))
        OpenMemoDialog();
}
