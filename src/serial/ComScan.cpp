/*
 * Probes each COM number from 1 to SerLastComNumber by opening and at once closing one probe port,
 * and turns the numbers it finds into list entries and back. A number whose open succeeds is
 * reported as free. A number whose open fails with a "Can't open device" message is reported as
 * busy. Any other failure leaves the number out. The progress window and the port picker both
 * build on this: the picker marks busy entries with a leading '-', and SelectedComPortNr and
 * IndexOfComPort skip those entries. Both forms start the scan from their OnCreate handlers.
 */
#include "serial/ComScan.h"

#include "platform/base/Format.h"
#include "platform/base/Strings.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"

// Before may be empty and is then skipped, but Found is called unconditionally, so it must be set.
// The probe is left holding the last number tried.
void ScanComPorts(TSerComPort* Probe, const std::function<void(int ComNumber)>& Before,
                  const std::function<void(int ComNumber, bool Busy)>& Found) {
    for (int N = 1; N <= SerLastComNumber; ++N) {
        if (Before) Before(N);
        Probe->SetComNumber(static_cast<Word>(N));
        try {
            Probe->Open();
            Probe->Close();
            Found(N, false);
        } catch (const Exception& E) {
            // Pos counts from 1, so any result above 0 means the text was found. Every other
            // exception drops the number without a report.
            if (Pos(u"Can't open device", E.Message()) > 0) Found(N, true);
        }
    }
}

// For example, format "COM %d" with number 3 gives "COM 3" when the device name is empty;
// otherwise the name follows in parentheses after two spaces.
String ComPortEntry(const String& EntryFormat, int ComNumber) {
    const String Device = SerialPortDeviceName(ComNumber);
    const String Entry = Format(EntryFormat, {ComNumber});
    return Device.empty() ? Entry : Entry + u"  (" + Device + u")";
}

// Reads the first run of digits after "COM " and any spaces that follow it. For example, "- COM 12
// [open]" finds "COM " at position 3, starts at position 7 and returns 12. It returns 0 when "COM
// " or the digits are missing.
int ComNumberOfEntry(const String& Entry) {
    const int At = Pos(u"COM ", Entry);
    if (At == 0) return 0;
    int I = At + 4, N = 0;
    bool Any = false;
    while (I <= Length(Entry) && Entry[static_cast<std::size_t>(I - 1)] == u' ')
        ++I;
    // Digits are taken only while N is below 100000, so N never goes past 999999 and cannot
    // overflow.
    while (I <= Length(Entry) && Entry[static_cast<std::size_t>(I - 1)] >= u'0' &&
           Entry[static_cast<std::size_t>(I - 1)] <= u'9' && N < 100000) {
        N = N * 10 + (Entry[static_cast<std::size_t>(I - 1)] - u'0');
        Any = true;
        ++I;
    }
    return Any ? N : 0;
}

// Returns the first entry holding ComNumber, or -1 when none does. Busy picker entries, which
// start with '-', are never matched.
int IndexOfComPort(TStrings* Items, int ComNumber) {
    for (int I = 0; I < Items->Count(); ++I) {
        const String Entry = Items->Strings(I);
        if (!Entry.empty() && Entry[0] != u'-' && ComNumberOfEntry(Entry) == ComNumber) return I;
    }
    return -1;
}

// ---- Scan bar ----------------------------------------------------------------------------------

TfrmComScanBar::TfrmComScanBar(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([this] {
        SetName(u"frmComScanBar");
        SetCaption(u"scanning ports ...");
        SetBorderStyle(Forms::bsSingle);
        SetColor(static_cast<TColor>(0x80FFFF));
        SetPosition(poOwnerFormCenter);
        SetClientWidth(260);
        SetClientHeight(40);
        pbPorts = new TProgressBar(this);
        pbPorts->SetName(u"pbPorts");
        pbPorts->SetParent(this);
        pbPorts->SetBounds(8, 10, 244, 20);
        // The range runs over the same numbers as the scan loop, so the number passed to
        // SetProgress is the position itself.
        pbPorts->SetMin(1);
        pbPorts->SetMax(SerLastComNumber);
        pbPorts->SetPosition(1);
    });
}

void TfrmComScanBar::SetProgress(int Progress) {
    pbPorts->SetPosition(Progress);
    // The repaint makes each step show while the scan keeps running inside the same call.
    pbPorts->Repaint();
}

// ---- Port picker -------------------------------------------------------------------------------

TfrmSelectComport::TfrmSelectComport(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([this] {
        SetName(u"frmSelectComport");
        SetCaption(u"Select COM port");
        SetBorderStyle(Forms::bsToolWindow);
        SetBorderIcons(TBorderIcons{});
        // With key preview, the form receives Escape before the list does, so Escape cancels from
        // anywhere.
        SetKeyPreview(true);
        SetPosition(poOwnerFormCenter);
        SetClientWidth(128);
        SetClientHeight(192);
        lstComPorts = new TListBox(this);
        lstComPorts->SetName(u"lstComPorts");
        lstComPorts->SetParent(this);
        lstComPorts->SetAlign(alClient);
        lstComPorts->SetColor(clYellow);
        lstComPorts->OnDblClick = [this](TObject*) {
            // A double click on empty space has no selection and does not close the window.
            if (lstComPorts->ItemIndex() >= 0) SetModalResult(mrOk);
        };
        comTest = new TSerComPort(this);
        comTest->SetName(u"comTest");
        OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
            if (Key == VK_ESCAPE) SetModalResult(mrCancel);
        };
        OnCreate = [this](TObject*) { ScanPorts(); };
    });
}

void TfrmSelectComport::ScanPorts() {
    lstComPorts->Items()->Clear();
    ScanComPorts(comTest, nullptr, [this](int N, bool Busy) {
        // The "- " prefix is what SelectedComPortNr and IndexOfComPort use to skip a busy port.
        lstComPorts->Items()->Add(ComPortEntry(Busy ? u"- COM %d [open]" : u"COM %d", N));
    });
    // As wide as the longest entry needs, with the device beside each number, and as its
    // caption needs in the window manager's title bar.
    int Widest = std::max(128, CaptionFitWidth());
    // A 1x1 bitmap whose canvas uses the list's font measures each entry. The 12 pixels cover the
    // list's margins, and the width is capped at 480.
    TBitmap Measure(1, 1);
    Measure.Canvas()->Font()->Assign(lstComPorts->Font());
    for (int I = 0; I < lstComPorts->Items()->Count(); ++I)
        Widest = std::max(Widest, Measure.Canvas()->TextWidth(lstComPorts->Items()->Strings(I)) + 12);
    SetClientWidth(std::min(Widest, 480));
}

int TfrmSelectComport::SelectedComPortNr() const {
    const int Index = lstComPorts->ItemIndex();
    if (Index < 0) return 0;
    const String Entry = lstComPorts->Items()->Strings(Index);
    // A busy entry reads as no choice, the same as no selection: 0.
    if (Entry.empty() || Entry[0] == u'-') return 0;
    return ComNumberOfEntry(Entry);
}
