/*
 * Edits a TDCB through a modal dialog. SetDCB keeps the whole record and shows its rate, data
 * bits, parity, stop bits and flow control. GetDCB starts again from that kept copy and overwrites
 * only those fields, so every other field passes through unchanged. The parity and stop-bit combo
 * indexes equal the field values, and the data-bits index is ByteSize minus 4.
 * ExecuteCommConfigDialog shows the form again until the typed rate is valid or the user cancels.
 */
#include "serial/CommConfigDialog.h"

#include "platform/base/Strings.h"
#include "platform/gui/Questions.h"
#include "serial/SerBaudRates.h"

#include <memory>

namespace {

const char16_t* const ParityNames[] = {u"None", u"Odd", u"Even", u"Mark", u"Space"};
const char16_t* const StopBitNames[] = {u"1", u"1.5", u"2"};
const char16_t* const FlowNames[] = {u"None", u"Xon / Xoff", u"Hardware (RTS/CTS)", u"DTR/DSR"};
// Each entry lines up with FlowNames by index: entry 0 sets no bits, and each other entry is the
// set of flags that selects that flow mode.
constexpr Cardinal FlowBits[] = {0, DCB_fOutX | DCB_fInX, DCB_fOutxCtsFlow | DCB_RtsControlHandshake,
                                 DCB_fOutxDsrFlow | DCB_DtrControlHandshake};
// The union of every flow mode's flags, cleared before the chosen mode's flags are set.
constexpr Cardinal AllFlowBits = FlowBits[1] | FlowBits[2] | FlowBits[3];

} // namespace

TfrmCommConfig::TfrmCommConfig(TComponent* AOwner, const String& PortCaption) : TForm(AOwner) {
    BuildForm([&] {
        SetName(u"frmCommConfig");
        SetCaption(PortCaption + u" properties");
        SetBorderStyle(Forms::bsDialog);
        SetBorderIcons(TBorderIcons{});
        SetPosition(poMainFormCenter);
        SetClientWidth(280);
        SetClientHeight(196);
        int Top = 12;
        // Rows share Top, so each call places its label and combo 30 pixels below the one before.
        // The buttons go under the last row.
        auto Row = [&](const String& Name, const String& Caption, bool Editable) {
            auto* L = new TLabel(this);
            L->SetParent(this);
            L->SetBounds(12, Top + 3, 110, 15);
            L->SetCaption(Caption);
            auto* C = new TComboBox(this);
            C->SetName(Name);
            C->SetParent(this);
            C->SetStyle(Editable ? csDropDown : csDropDownList);
            C->SetBounds(128, Top, 140, 23);
            Top += 30;
            return C;
        };
        // The rate combo is editable, so any rate can be typed; its list only offers common ones.
        cbBaudRate = Row(u"cbBaudRate", u"Bits per second:", true);
        for (const String& R : SerBaudRateTexts(blPortDialog))
            cbBaudRate->Items()->Add(R);
        cbDataBits = Row(u"cbDataBits", u"Data bits:", false);
        for (int Bits = 4; Bits <= 8; ++Bits)
            cbDataBits->Items()->Add(IntToStr(Bits));
        cbParity = Row(u"cbParity", u"Parity:", false);
        for (const char16_t* P : ParityNames)
            cbParity->Items()->Add(P);
        cbStopBits = Row(u"cbStopBits", u"Stop bits:", false);
        for (const char16_t* S : StopBitNames)
            cbStopBits->Items()->Add(S);
        cbFlowControl = Row(u"cbFlowControl", u"Flow control:", false);
        for (const char16_t* F : FlowNames)
            cbFlowControl->Items()->Add(F);
        btnOK = new TBitBtn(this);
        btnOK->SetName(u"btnOK");
        btnOK->SetParent(this);
        btnOK->SetKind(bkOK);
        btnOK->SetBounds(96, Top + 4, 84, 25);
        btnCancel = new TBitBtn(this);
        btnCancel->SetName(u"btnCancel");
        btnCancel->SetParent(this);
        btnCancel->SetKind(bkCancel);
        btnCancel->SetBounds(186, Top + 4, 84, 25);
    });
}

void TfrmCommConfig::SetDCB(const TDCB& Value) {
    FDCB = Value;
    cbBaudRate->SetText(IntToStr(static_cast<Int64>(Value.BaudRate)));
    // A byte size outside 4..8 shows as 8 (index 4). A parity above 4 shows as None. A stop-bit
    // value above 2 shows the first entry.
    cbDataBits->SetItemIndex(Value.ByteSize >= 4 && Value.ByteSize <= 8 ? Value.ByteSize - 4 : 4);
    cbParity->SetItemIndex(Value.Parity <= 4 ? Value.Parity : 0);
    cbStopBits->SetItemIndex(Value.StopBits <= 2 ? Value.StopBits : 0);
    int Flow = 0;
    // The modes are tried from 3 down to 1, and the first whose flags are all set wins. For
    // example, only fOutX without fInX matches none of them and shows None.
    for (int F : {3, 2, 1})
        if ((Value.Flags & FlowBits[F]) == FlowBits[F]) {
            Flow = F;
            break;
        }
    cbFlowControl->SetItemIndex(Flow);
}

bool TfrmCommConfig::GetDCB(TDCB& Value) const {
    // Text that is not a whole number becomes 0 and is rejected with the negative rates. Above
    // 0x7FFFFFFF is rejected as well.
    const Int64 Rate = StrToInt64Def(Trim(cbBaudRate->Text()), 0);
    if (Rate <= 0 || Rate > 0x7FFFFFFF) {
        // On failure the output is reset to the kept record, which leaves the caller's DCB as
        // SetDCB received it.
        Value = FDCB;
        return false;
    }
    Value = FDCB;
    Value.BaudRate = static_cast<Cardinal>(Rate);
    Value.ByteSize = static_cast<Byte>(std::max(cbDataBits->ItemIndex(), 0) + 4);
    Value.Parity = static_cast<Byte>(std::max(cbParity->ItemIndex(), 0));
    Value.StopBits = static_cast<Byte>(std::max(cbStopBits->ItemIndex(), 0));
    // The lines that a handshake took over go back to plain "on" when it is given up.
    const Cardinal OldFlow = Value.Flags & AllFlowBits;
    Value.Flags &= ~AllFlowBits;
    if (OldFlow & DCB_RtsControlHandshake) Value.Flags |= DCB_RtsControlEnable;
    if (OldFlow & DCB_DtrControlHandshake) Value.Flags |= DCB_DtrControlEnable;
    const int Flow = std::max(cbFlowControl->ItemIndex(), 0);
    Value.Flags |= FlowBits[Flow];
    // For hardware or DTR/DSR flow, the enable restored above is taken back, so that line carries
    // only the handshake flags of the chosen mode.
    if (Flow == 2) Value.Flags &= ~DCB_RtsControlEnable;
    if (Flow == 3) Value.Flags &= ~DCB_DtrControlEnable;
    return true;
}

bool ExecuteCommConfigDialog(const String& PortCaption, TDCB& DCB) {
    std::unique_ptr<TfrmCommConfig> Form(new TfrmCommConfig(nullptr, PortCaption));
    Form->SetDCB(DCB);
    for (;;) {
        // Each failed check shows the form again with the user's entries still in it. Cancel
        // returns false at any round.
        if (Form->ShowModal() != mrOk) return false;
        if (Form->GetDCB(DCB)) return true;
        MessageDlg(u"The baud rate must be a positive whole number.", mtError, TMsgDlgButtons{mbOK}, 0);
    }
}
