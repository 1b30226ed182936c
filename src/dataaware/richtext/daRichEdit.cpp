// The library's rich text control.
#include "dataaware/richtext/daRichEdit.h"

#include "dataaware/edits/daEditsShared.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daIntl.h"
#include "platform/base/Filer.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Questions.h"

#include <cstring>
#include <new>

// ---- TdaRichMemoryStream --------------------------------------------------------------------------

Int64 TdaRichMemoryStream::Write(const void* Buffer, Int64 Count) {
    if (Count <= 0) return 0;
    const Int64 Needed = Position() + Count;
    if (Needed > Capacity()) {
        try {
            SetCapacity((Needed + GrowthStep - 1) / GrowthStep * GrowthStep);
        } catch (const std::bad_alloc&) {
            throw EStreamError(u"Out of memory while expanding memory stream");
        }
    }
    return TMemoryStream::Write(Buffer, Count);
}

// ---- TdaRichEditStrings ---------------------------------------------------------------------------

int TdaRichEditStrings::GetCount() const {
    return RichEdit->BaseLines()->Count();
}

String TdaRichEditStrings::Get(int Index) const {
    // A line break inside a paragraph ends the line there, as the window's lines do.
    String S = RichEdit->BaseLines()->Strings(Index);
    if (!S.empty() && S.back() == u'\r') S.pop_back();
    return S;
}

void TdaRichEditStrings::Put(int Index, const String& S) {
    if (Index < 0 || Index >= static_cast<int>(RichEdit->Document().Paragraphs.size())) return;
    RichEdit->BaseLines()->SetString(Index, S);
}

void TdaRichEditStrings::Insert(int Index, const String& S) {
    if (Index < 0) return;
    const auto& Paragraphs = RichEdit->Document().Paragraphs;
    const int Lines = static_cast<int>(Paragraphs.size()); // the empty last paragraph is a line here
    if (Index < Lines) {
        RichEdit->SetSelStart(RichEdit->PositionOfLine(Index));
        RichEdit->SetSelText(S + u"\r\n");
        return;
    }
    // Past the end: after line Index - 1, and only when that line exists and holds text.
    if (Index - 1 >= Lines || Paragraphs[static_cast<std::size_t>(Index - 1)].Runs.empty()) return;
    RichEdit->SetSelStart(RichEdit->GetTextLen());
    RichEdit->SetSelText(u"\r\n" + S);
}

void TdaRichEditStrings::Delete(int Index) {
    RichEdit->BaseLines()->Delete(Index);
}

void TdaRichEditStrings::Clear() {
    RichEdit->Clear();
}

void TdaRichEditStrings::AddStrings(const TStrings* Strings) {
    // The selection-change event stays quiet while the lines come in.
    TNotifyEvent Saved = RichEdit->OnSelectionChange;
    RichEdit->OnSelectionChange = nullptr;
    TScopeExit Restore([&] { RichEdit->OnSelectionChange = Saved; });
    TStrings::AddStrings(Strings);
}

void TdaRichEditStrings::SetTextStr(const String& Value) {
    // No change notifications while the text is assigned; one at the end.
    TNotifyEvent Saved = RichEdit->OnChange;
    RichEdit->OnChange = nullptr;
    {
        TScopeExit Restore([&] { RichEdit->OnChange = Saved; });
        RichEdit->BaseLines()->SetText(Value);
    }
    if (Saved) Saved(RichEdit);
}

void TdaRichEditStrings::SetUpdateState(bool Updating) {
    if (Updating)
        RichEdit->BaseLines()->BeginUpdate();
    else
        RichEdit->BaseLines()->EndUpdate();
}

void TdaRichEditStrings::LoadFromFile(const String& FileName, TEncoding* Encoding) {
    if (RichEdit->Patch.size() > 12 && RichEdit->Patch[12].AsBoolean())
        return RichEdit->BaseLines()->LoadFromFile(FileName, Encoding);
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream, Encoding);
}

void TdaRichEditStrings::LoadFromStream(TStream* Stream, TEncoding* Encoding) {
    if (RichEdit->Patch.size() > 12 && RichEdit->Patch[12].AsBoolean())
        return RichEdit->BaseLines()->LoadFromStream(Stream, Encoding);
    RichEdit->StreamIn(Stream, false, 0);
}

void TdaRichEditStrings::SaveToFile(const String& FileName, TEncoding* Encoding) {
    RichEdit->BaseLines()->SaveToFile(FileName, Encoding);
}

void TdaRichEditStrings::SaveToStream(TStream* Stream, TEncoding* Encoding) {
    RichEdit->BaseLines()->SaveToStream(Stream, Encoding);
}

// ---- TdaCustomRichEdit ----------------------------------------------------------------------------

TdaCustomRichEdit::TdaCustomRichEdit(TComponent* AOwner)
    : TCustomRichEdit(AOwner), FLines(std::make_unique<TdaRichEditStrings>(this)),
      FEditorPosition(std::make_unique<TdaFormPosition>()), FFrame(std::make_unique<TdaEditFrame>(this)) {
    if (Application) FPrintJobName = Application->Title();
    CreateDialogs();
    if (Screen) ScreenPixelsPerInch = Screen->PixelsPerInch();
    FFontFormat = DefaultFormat();
}

TdaCustomRichEdit::~TdaCustomRichEdit() = default;

void TdaCustomRichEdit::SetRichEditVersion(int Value) {
    if (FRichEditVersion == Value) return;
    FRichEditVersion = Value;
    // The content lives in the control, not in the window: re-creating keeps it.
    if (HandleAllocated()) RecreateWnd();
}

// ---- Window, formatting rectangle, font ------------------------------------------------------------

void TdaCustomRichEdit::SetGutterWidth(int Value) {
    FGutterWidth = Value;
    SetEditRect();
}

void TdaCustomRichEdit::SetEditWidth(TdaRichEditWidth Value) {
    FEditWidth = Value;
    SetEditRect();
}

void TdaCustomRichEdit::SetFrame(TdaEditFrame* Value) {
    const TColor OldNonFocus = FFrame->NonFocusColor;
    FFrame->Assign(Value);
    // The new frame decides afresh what shows without the focus: the own colour comes back first
    // (a window made again during the assignment may have taken the old frame's colour).
    if (LastColor != clNone && (Color() == OldNonFocus || Color() == FFrame->NonFocusColor))
        SetColor(LastColor);
    LastColor = clNone;
    if (HandleAllocated()) ShowNonFocusColor();
    SetEditRect();
    if (HandleAllocated()) Invalidate();
}

void TdaCustomRichEdit::ShowNonFocusColor() {
    if (!IsTransparent() && !ControlState().Contains(csPaintCopy) && FFrame->Enabled() && !Focused() &&
        FFrame->NonFocusColor != clNone && !ComponentState().Contains(csDesigning)) {
        // A window made again while the non-focus colour shows keeps the colour from before it.
        if (LastColor == clNone) LastColor = Color();
        SetColor(FFrame->NonFocusColor);
    }
}

double TdaCustomRichEdit::PrintLineInches() const {
    TPrinter* P = Printer();
    const int ResX = std::max(1, P->DeviceCaps(LOGPIXELSX));
    double Margins = PrintMargins()->Left() + PrintMargins()->Right();
    if (MeasurementUnits() == muCentimeters) Margins /= 2.537;
    return static_cast<double>(P->DeviceCaps(PHYSICALWIDTH)) / ResX - Margins;
}

void TdaCustomRichEdit::SetEditRect() {
    if (!HandleAllocated()) return;
    const bool OldSkip = SkipChange;
    SkipChange = true;
    TScopeExit Restore([&] { SkipChange = OldSkip; });
    TRect Loc;
    if (EffectiveEditWidth()) {
        // As wide as the printed text will be: the page less its side margins, on the screen.
        TPrinter* P = Printer();
        const int PageHeight = P->DeviceCaps(PHYSICALHEIGHT);
        const int ResY = std::max(1, P->DeviceCaps(LOGPIXELSY));
        Loc.Left = FGutterWidth;
        Loc.Top = 0;
        Loc.Right = static_cast<int>(PrintLineInches() * ScreenPixelsPerInch) + FGutterWidth + 4;
        Loc.Bottom = static_cast<int>(static_cast<Int64>(PageHeight) * ScreenPixelsPerInch / ResY);
        // Margins wider than the page leave at least the gutter's column.
        Loc.Right = std::max(Loc.Right, Loc.Left + 1);
    } else {
        Loc = TRect(0, 0, ClientWidth() - 2, Height());
        const bool Borderless = BorderStyle() == Controls::bsNone;
        if (Borderless && daParentIsInspector(this)) {
            Loc.Top = 0;
            Loc.Left = FGutterWidth - 2;
        } else if (Borderless && daParentIsGrid(this)) {
            Loc.Top = 1;
            Loc.Left = FGutterWidth - 1;
        } else if (FFrame->Enabled()) {
            FFrame->GetEditRectForFrame(Loc);
            Loc.Left += FGutterWidth - 2;
            if (GetWindowLong(WindowHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT) --Loc.Top;
            Loc.Bottom -= 2;
        } else {
            Loc.Top = 2;
            Loc.Left = FGutterWidth - 2;
            Loc.Bottom -= 2;
        }
    }
    Perform(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&Loc));
}

bool TdaCustomRichEdit::IsTransparent() const {
    return FFrame->Transparent() && FFrame->IsFrameEffective() && !ControlState().Contains(csPaintCopy);
}

void TdaCustomRichEdit::CreateParams(TCreateParams& Params) {
    TCustomRichEdit::CreateParams(Params);
    if (IsTransparent()) Params.ExStyle |= WS_EX_TRANSPARENT;
}

void TdaCustomRichEdit::CreateWnd() {
    {
        const bool OldSkip = SkipChange;
        SkipChange = true;
        TScopeExit Restore([&] { SkipChange = OldSkip; });
        TCustomRichEdit::CreateWnd();
    }
    // The parent paints under a see-through window only when it does not clip it away.
    if (IsTransparent() && Parent()) daClearClipChildren(Parent());
    SetEditRect();
    ShowNonFocusColor();
    RegisterDropTarget();
}

void TdaCustomRichEdit::SetTransparentStyle(bool On) {
    if (!HandleAllocated()) return;
    const HWND Wnd = WindowHandle();
    const LONG_PTR Ex = GetWindowLong(Wnd, GWL_EXSTYLE);
    const LONG_PTR New = On ? Ex | WS_EX_TRANSPARENT : Ex & ~LONG_PTR(WS_EX_TRANSPARENT);
    if (New != Ex) SetWindowLong(Wnd, GWL_EXSTYLE, New);
}

void TdaCustomRichEdit::FrameEnter() {
    if (IsTransparent()) {
        // Focused, the control is opaque: the text is edited on its own background.
        SetTransparentStyle(false);
        SetEditRect();
        Invalidate();
    }
    if (FFrame->Enabled() && !IsTransparent() && !ControlState().Contains(csPaintCopy) &&
        FFrame->NonFocusColor != clNone && LastColor != clNone && !ComponentState().Contains(csDesigning))
        SetColor(LastColor);
    if (FFrame->Enabled()) {
        Invalidate();
        if (IsTransparent()) daInvalidateTransparentControl(this, false);
    }
}

void TdaCustomRichEdit::FrameExit() {
    // Only the colour from before the swap is kept: a second leave (a grid flushing its cell
    // control) must not take the non-focus colour for the control's own.
    if (!IsTransparent() && !ControlState().Contains(csPaintCopy) && FFrame->Enabled() &&
        FFrame->NonFocusColor != clNone && Color() != FFrame->NonFocusColor) {
        LastColor = Color();
        SetColor(FFrame->NonFocusColor);
    }
    if (IsTransparent()) {
        SetTransparentStyle(true);
        SetEditRect();
        FFrame->RefreshTransparentText(false, true, true);
    }
    if (FFrame->Enabled()) Invalidate();
}

void TdaCustomRichEdit::SelectionChange() {
    if (HandleAllocated() && Focused() && FFrame->Enabled()) {
        TRect Loc;
        Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Loc));
        const int Lines = BaseLines()->Count();
        const int First = CharFromPos(Loc.Left, Loc.Top);
        if (Lines != OldLineCount || First != OldCharPos) {
            OldLineCount = Lines;
            OldCharPos = First;
            if (Loc.Left > 2) {
                const TRect Strip(2, 0, Loc.Left, ClientHeight());
                InvalidateRect(WindowHandle(), &Strip, false);
            }
        }
    }
    TCustomRichEdit::SelectionChange();
}

void TdaCustomRichEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomRichEdit::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FUserSpeedButton1) FUserSpeedButton1 = nullptr;
    if (AComponent == FUserSpeedButton2) FUserSpeedButton2 = nullptr;
    // An object item freed with the program's menu.
    std::erase(OleMenuItemList, AComponent);
}

namespace {
// The editor window shows the button on its tool bar; until then it stays hidden.
void SetUserButton(TdaCustomRichEdit* Self, TSpeedButton*& Field, TSpeedButton* Value) {
    if (Field == Value) return;
    if (Field) Field->RemoveFreeNotification(Self);
    Field = Value;
    if (Value) {
        Value->FreeNotification(Self);
        Value->SetVisible(false);
    }
}
} // namespace

void TdaCustomRichEdit::SetUserSpeedButton1(TSpeedButton* Value) {
    SetUserButton(this, FUserSpeedButton1, Value);
}

void TdaCustomRichEdit::SetUserSpeedButton2(TSpeedButton* Value) {
    SetUserButton(this, FUserSpeedButton2, Value);
}

void TdaCustomRichEdit::CopyRichEditTo(TCustomRichEdit* Target) {
    if (!Target) return;
    const bool OldSkip = SkipChange;
    SkipChange = true;
    TScopeExit Restore([&] { SkipChange = OldSkip; });
    if (FRichEditCopyMethod == recmByTempFile) {
        const String Temp = CreateTempFile(u"_DA");
        if (!Temp.empty()) {
            TScopeExit Remove([&] { DeleteFile(Temp); });
            BaseLines()->SaveToFile(Temp);
            Target->Lines()->LoadFromFile(Temp);
            return;
        }
        ShowMessage(u"Fail to create temporary file.");
    }
    const AnsiString Rtf = StreamOut(true, false);
    const int OldMax = Target->MaxLength();
    if (OldMax > 0) Target->SetMaxLength(OldMax + 1);
    TScopeExit RestoreMax([&] { Target->SetMaxLength(OldMax); });
    Target->StreamIn(Rtf, true, false);
}

void TdaCustomRichEdit::Loaded() {
    TCustomRichEdit::Loaded();
    TCustomForm* Form = GetParentForm(this);
    if (!(Form && Form->ComponentState().Contains(csDesigning)) && !Visible() && HandleAllocated())
        ShowWindow(Handle(), SW_HIDE);
    if (DefaultPopupMenu) TakePopupMenuCaptions();
}

void TdaCustomRichEdit::WMSize(TWMSize& Message) {
    TCustomRichEdit::WMSize(Message);
    if (!EffectiveEditWidth()) SetEditRect();
}

void TdaCustomRichEdit::CMShowingChanged(TMessage& Message) {
    TCustomRichEdit::CMShowingChanged(Message);
    if (daShownWithoutRoom(this, Parent()) && !(Patch.size() > 2 && Patch[2].AsBoolean())) RequestAlign();
}

void TdaCustomRichEdit::CMFontChanged(TMessage& Message) {
    // Not the rich edit's own handling, which would give the whole text the font: only what
    // changed in the font changes in the text, so that its other formats stay.
    TCustomControl::CMFontChanged(Message);
    if (InFontChange) return;
    InFontChange = true;
    const bool OldSkip = SkipChange;
    SkipChange = true;
    TScopeExit Restore([&] {
        SkipChange = OldSkip;
        InFontChange = false;
    });
    const TRtfCharFormat New = DefaultFormat(), Old = FFontFormat;
    FFontFormat = New;
    const bool Style = New.Bold != Old.Bold || New.Italic != Old.Italic || New.Underline != Old.Underline ||
                       New.StrikeOut != Old.StrikeOut;
    if (New.Name != Old.Name || New.Size != Old.Size || Style)
        DefAttributes()->ChangeFormat([&](TRtfCharFormat& F) {
            if (New.Name != Old.Name) F.Name = New.Name;
            if (New.Size != Old.Size) F.Size = New.Size;
            if (New.Bold != Old.Bold) F.Bold = New.Bold;
            if (New.Italic != Old.Italic) F.Italic = New.Italic;
            if (New.Underline != Old.Underline) F.Underline = New.Underline;
            if (New.StrikeOut != Old.StrikeOut) F.StrikeOut = New.StrikeOut;
        });
    // Text in the default colour follows the font's colour by itself.
    if (HandleAllocated()) Invalidate();
}

void TdaCustomRichEdit::Paint() {
    TCustomRichEdit::Paint();
    if (FFrame->IsFrameEffective()) daDrawEditFrameEdges(this, FFrame.get(), Canvas(), Focused());
}

void TdaCustomRichEdit::WndProc(TMessage& Message) {
    TranslateGridClick(Message);
    switch (Message.Msg) {
    case WM_RBUTTONUP:
        if (!InRightClick) {
            // A left click where the right button came up: a right click on an object selects
            // it (so that its menu items show), elsewhere the selection stays.
            InRightClick = true;
            TScopeExit Done([&] { InRightClick = false; });
            const int OldStart = SelStart(), OldLength = SelLength();
            Perform(WM_LBUTTONDOWN, MK_LBUTTON, Message.LParam);
            Perform(WM_LBUTTONUP, 0, Message.LParam);
            if (SelLength() == 0) {
                SetSelStart(OldStart);
                SetSelLength(OldLength);
            }
        }
        break;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        // A see-through control scrolled takes the focus first, and with it its own look.
        if (IsTransparent() && CanFocus() && !Focused()) SetFocus();
        break;
    default:
        break;
    }
    // A see-through window's background is what lies under it: nothing is erased.
    if (Message.Msg == WM_ERASEBKGND && HandleAllocated() &&
        (GetWindowLong(WindowHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT)) {
        Message.Result = 1;
        return;
    }
    TCustomRichEdit::WndProc(Message);
}

namespace {
// The data grid the control sits in, when it does.
TCustomGrid* ParentDataGrid(const TControl* Control) {
    TCustomGrid* Grid = HostGridOf(Control);
    return daIsKindOf(Grid, u"TdaDBGrid") ? Grid : nullptr;
}

bool GridTakesKeysOf(const TControl* Control) {
    return ParentDataGrid(Control) && !Control->ComponentState().Contains(csDesigning);
}
} // namespace

bool TdaCustomRichEdit::HostSeesKey(Word Key, TShiftState Shift) {
    return GridTakesKeysOf(this) && HostMovesWithKey(Key) &&
           (Key == VK_TAB || !(WantReturns() && !Shift.Contains(ssCtrl)));
}

void TdaCustomRichEdit::KeyPress(Char& Key) {
    if (Key == VK_TAB && ParentDataGrid(this)) {
        Key = 0;
        return;
    }
    TCustomRichEdit::KeyPress(Key);
}

void TdaCustomRichEdit::TranslateGridClick(TMessage& Message) {
    // Inside a grid the first click of a double-click went to the grid, which handed it on
    // (ClickTime): a second press soon after is the double-click.
    if (Message.Msg == WM_LBUTTONDOWN && ClickTime != 0 && daIsKindOf(HostGridOf(this), u"TdaDBGrid") &&
        GetTickCount() - static_cast<Cardinal>(ClickTime) <= GetDoubleClickTime()) {
        Message.Msg = WM_LBUTTONDBLCLK;
        ClickTime = 0;
    }
    // The toolkit may have made the double-click itself (the press came to this window): the
    // handed-on click is used up, so a third press is no second double-click.
    if (Message.Msg == WM_LBUTTONDBLCLK) ClickTime = 0;
}

void TdaCustomRichEdit::ReadRichEditVersion(int Value) {
    SetRichEditVersion(Value);
}

int TdaCustomRichEdit::WriteRichEditVersion() {
    FRichEditVersion = 2;
    return 2;
}

void TdaCustomRichEdit::ReadState(const std::function<void()>& ReadProperties) {
    FRichEditVersion = 1; // a definition without the value is of the first version
    NewDataFormat = false;
    if (Field()) {
        ReadProperties();
        return;
    }
    const TCursor OldCursor = Screen ? Screen->Cursor() : crDefault;
    if (Screen) Screen->SetCursor(crHourGlass);
    TScopeExit RestoreCursor([&] {
        if (Screen) Screen->SetCursor(OldCursor);
    });
    SetPlainText(true);
    ReadProperties();
    if (!NewDataFormat) {
        // The older form: rich text markup held in plain lines becomes formatting now.
        TdaRichMemoryStream Stream;
        BaseLines()->SaveToStream(&Stream);
        SetPlainText(false);
        Stream.SetPosition(0);
        FLines->LoadFromStream(&Stream);
    }
    SetPlainText(false);
}

void TdaCustomRichEdit::DefineProperties(TFiler* Filer) {
    TCustomRichEdit::DefineProperties(Filer);
    Filer->DefineProperty(
        u"RichEditVersion",
        [this](TReader* Reader) { ReadRichEditVersion(static_cast<int>(Reader->ReadInteger())); },
        [this](TWriter* Writer) { Writer->WriteInteger(WriteRichEditVersion()); }, true);
    // A binary value: what WriteData writes (the count and the rich text).
    Filer->DefineBinaryProperty(
        u"Data", [this](TStream* Stream) { ReadData(Stream); },
        [this](TStream* Stream) { WriteData(Stream); }, StoresData());
}

void TdaCustomRichEdit::ReadData(TStream* Stream) {
    SetPlainText(false);
    NewDataFormat = true;
    std::int32_t N = 0;
    Stream->ReadBuffer(&N, sizeof(N));
    if (N <= 0 || Field()) {
        if (N > 0) Stream->Seek(N, soFromCurrent); // a bound control ignores stored bytes
        return;
    }
    // A count beyond the bytes there is a damaged definition: nothing of it is shown.
    if (N > Stream->Size() - Stream->Position()) {
        Clear();
        throw EReadError(u"Stream read error");
    }
    TdaRichMemoryStream Data;
    Data.CopyFrom(Stream, N);
    Data.SetPosition(0);
    if (Patch.size() > 12 && Patch[12].AsBoolean() && !ComponentState().Contains(csDesigning))
        BaseLines()->LoadFromStream(&Data);
    else
        FLines->LoadFromStream(&Data);
}

void TdaCustomRichEdit::WriteData(TStream* Stream) {
    TdaRichMemoryStream Data;
    BaseLines()->SaveToStream(&Data);
    const std::int32_t N = static_cast<std::int32_t>(Data.Size());
    Stream->WriteBuffer(&N, sizeof(N));
    if (N > 0) Stream->WriteBuffer(Data.Memory(), N);
}

void TdaCustomRichEdit::StreamIn(TStream* Stream, bool SelectionOnly, int /*Packets*/) {
    const Int64 Start = Stream->Position();
    const TBytes Bytes = ReadAllBytes(*Stream);
    const AnsiString S(Bytes.begin(), Bytes.end());
    const bool Rtf = !PlainText();
    try {
        TCustomRichEdit::StreamIn(S, Rtf, SelectionOnly);
        return;
    } catch (const Exception&) {
        if (!Rtf || SelectionOnly) throw;
    }
    // Refused as rich text: the same bytes as plain text.
    Stream->SetPosition(Start);
    try {
        TCustomRichEdit::StreamIn(S, false, false);
    } catch (const Exception&) {
        throw EOutOfResources(u"Failed to Load Stream");
    }
}

String TdaCustomRichEdit::GetRTFText() const {
    const AnsiString S = StreamOut(true, false);
    return String(S.begin(), S.end());
}

void TdaCustomRichEdit::SetRtfText(const String& Value) {
    AnsiString S;
    S.reserve(Value.size());
    for (Char C : Value)
        S += static_cast<char>(C < 0x100 ? C : u'?');
    TCustomRichEdit::StreamIn(S, true, true);
}

void TdaCustomRichEdit::GetRTFSelection(TStream* Stream) const {
    const AnsiString S = StreamOut(true, true);
    Stream->WriteBuffer(S.data(), static_cast<Int64>(S.size()));
}

void TdaCustomRichEdit::PutRTFSelection(TStream* Stream) {
    Stream->SetPosition(0);
    const TBytes Bytes = ReadAllBytes(*Stream);
    TCustomRichEdit::StreamIn(AnsiString(Bytes.begin(), Bytes.end()), true, true);
}

void TdaCustomRichEdit::Published(TPublisher<TdaCustomRichEdit>& P) {
    // Not stored here: the stored "Data" holds the text in its own form and decides it.
    P.Property(u"PlainText", &TCustomRichEdit::PlainText, &TCustomRichEdit::SetPlainText)
        .Default(false)
        .Stored(false);
    P.Property(u"MSVersion", &TdaCustomRichEdit::MSVersion, &TdaCustomRichEdit::SetMSVersion).Default(3);
    P.Property(u"AutoURLDetect", &TdaCustomRichEdit::AutoURLDetect, &TdaCustomRichEdit::SetAutoURLDetect)
        .Default(false);
    P.Property(u"AutoSelect", &TdaCustomRichEdit::AutoSelect, &TdaCustomRichEdit::SetAutoSelect)
        .Default(false);
    P.Property(u"EditorCaption", &TdaCustomRichEdit::EditorCaption, &TdaCustomRichEdit::SetEditorCaption)
        .Default(String(u"Edit Rich Text"));
    P.Property(u"EditorOptions", &TdaCustomRichEdit::EditorOptions, &TdaCustomRichEdit::SetEditorOptions)
        .Default(TdaRichEditOptions::FromInt(65532));
    P.Property(u"EditorPosition", &TdaCustomRichEdit::EditorPosition, &TdaCustomRichEdit::SetEditorPosition);
    P.Property(u"EditWidth", &TdaCustomRichEdit::EditWidth, &TdaCustomRichEdit::SetEditWidth)
        .Default(rewWindowSize);
    P.Property(u"Frame", &TdaCustomRichEdit::Frame, &TdaCustomRichEdit::SetFrame);
    P.Property(u"GutterWidth", &TdaCustomRichEdit::GutterWidth, &TdaCustomRichEdit::SetGutterWidth)
        .Default(3);
    P.Property(u"HighlightColor", &TdaCustomRichEdit::HighlightColor, &TdaCustomRichEdit::SetHighlightColor);
    P.Property(u"MeasurementUnits", &TdaCustomRichEdit::MeasurementUnits,
               &TdaCustomRichEdit::SetMeasurementUnits)
        .Default(muInches);
    P.Property(u"OleOptions", &TdaCustomRichEdit::OleOptions, &TdaCustomRichEdit::SetOleOptions)
        .Default(TdaRichEditOleOptions{reoAdjustPopupMenu});
    P.Property(u"PopupOptions", &TdaCustomRichEdit::PopupOptions, &TdaCustomRichEdit::SetPopupOptions)
        .Default(TdaRichEditPopupOptions::FromInt(32655));
    P.Property(u"PrintFooter", &TdaCustomRichEdit::PrintFooter, &TdaCustomRichEdit::SetPrintFooter);
    P.Property(u"PrintHeader", &TdaCustomRichEdit::PrintHeader, &TdaCustomRichEdit::SetPrintHeader);
    P.Property(u"PrintJobName", &TdaCustomRichEdit::PrintJobName, &TdaCustomRichEdit::SetPrintJobName);
    P.Property(u"PrintMargins", &TdaCustomRichEdit::PrintMargins, &TdaCustomRichEdit::SetPrintMargins);
    P.Property(u"PrintPageSize", &TdaCustomRichEdit::PrintPageSize, &TdaCustomRichEdit::SetPrintPageSize)
        .Default(1);
    P.Property(u"PrintPreviewCaption", &TdaCustomRichEdit::PrintPreviewCaption,
               &TdaCustomRichEdit::SetPrintPreviewCaption);
    P.Property(u"Title", &TdaCustomRichEdit::Title, &TdaCustomRichEdit::SetTitle);
    P.Property(u"UserSpeedButton1", &TdaCustomRichEdit::UserSpeedButton1,
               &TdaCustomRichEdit::SetUserSpeedButton1);
    P.Property(u"UserSpeedButton2", &TdaCustomRichEdit::UserSpeedButton2,
               &TdaCustomRichEdit::SetUserSpeedButton2);
    P.Property(u"WantNavigationKeys", &TdaCustomRichEdit::WantNavigationKeys,
               &TdaCustomRichEdit::SetWantNavigationKeys)
        .Default(false);
    P.Property(u"OnURLOpen", &TdaCustomRichEdit::OnURLOpen);
    P.Property(u"OnInitDialog", &TdaCustomRichEdit::OnInitDialog);
    P.Property(u"OnCloseDialog", &TdaCustomRichEdit::OnCloseDialog);
    P.Property(u"OnCreateDialog", &TdaCustomRichEdit::OnCreateDialog);
    P.Property(u"OnMenuLoadClick", &TdaCustomRichEdit::OnMenuLoadClick);
    P.Property(u"OnMenuPrintClick", &TdaCustomRichEdit::OnMenuPrintClick);
    P.Property(u"OnMenuSaveAsClick", &TdaCustomRichEdit::OnMenuSaveAsClick);
    P.Property(u"OnMenuSaveAndExitClick", &TdaCustomRichEdit::OnMenuSaveAndExitClick);
    P.Property(u"OnSpellCheck", &TdaCustomRichEdit::OnSpellCheck);
    P.Property(u"OnPrintHeader", &TdaCustomRichEdit::OnPrintHeader);
    P.Property(u"OnPrintFooter", &TdaCustomRichEdit::OnPrintFooter);
    // Public: a program may set it by name, a definition never holds it.
    P.Property(u"RichEditCopyMethod", &TdaCustomRichEdit::RichEditCopyMethod,
               &TdaCustomRichEdit::SetRichEditCopyMethod)
        .Stored(false);
}

// ---- TdaDBRichEdit --------------------------------------------------------------------------------

TdaDBRichEdit::TdaDBRichEdit(TComponent* AOwner)
    : TdaCustomRichEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    SetMSVersion(3);
    SetControlStyle(ControlStyle().Include(csReplicatable));
    FDataLink->OnDataChange = [this] { DataChange(); };
    FDataLink->OnEditingChange = [this] { EditingChange(); };
    FDataLink->OnUpdateData = [this] { UpdateFieldData(); };
    Patch = {false, false, false, false, false, 0, false, false, 0, 0, false, false, false};
    FNumberingStyle = rnsPeriod;
}

TdaDBRichEdit::~TdaDBRichEdit() {
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    daSetController(FController, nullptr, this);
}

// ---- Binding ----------------------------------------------------------------------------------------

bool TdaDBRichEdit::InGrid() const {
    TCustomGrid* Grid = HostGridOf(this);
    return Grid && daClassInheritsFrom(Grid->ClassType(), u"TdaDBGrid");
}

void TdaDBRichEdit::SetDataSource(TDataSource* Value) {
    if (TDataSource* Old = FDataLink->DataSource()) Old->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TdaDBRichEdit::SetDataField(const String& Value) {
    if (!Value.empty() && Value != FDataLink->FieldName()) {
        // Read-only until the link reports editing.
        TCustomRichEdit::SetReadOnly(true);
        BoundMode = true;
    }
    FDataLink->SetFieldName(Value);
    if (Value.empty()) {
        BoundMode = false;
        TCustomRichEdit::SetReadOnly(GetReadOnly());
    }
}

bool TdaDBRichEdit::ReadOnly() const {
    return DataField().empty() ? TCustomRichEdit::ReadOnly() : FDataLink->ReadOnly();
}

void TdaDBRichEdit::SetReadOnly(bool Value) {
    if (DataField().empty()) TCustomRichEdit::SetReadOnly(Value);
    FDataLink->SetReadOnly(Value);
}

void TdaDBRichEdit::SetAutoDisplay(bool Value) {
    if (FAutoDisplay == Value) return;
    FAutoDisplay = Value;
    if (Value && Field()) LoadMemo();
}

void TdaDBRichEdit::SetController(TComponent* Value) {
    daSetController(FController, Value, this);
    // The controller's frame is the control's from now on, as the controller gives it to all.
    if (auto* C = dynamic_cast<TdaController*>(FController)) SetFrame(C->Frame());
    if (HandleAllocated()) RecreateWnd();
}

void TdaDBRichEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TdaCustomRichEdit::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
    if (AComponent == FController) FController = nullptr;
}

bool TdaDBRichEdit::GetReadOnly() const {
    if (DataField().empty()) return TCustomRichEdit::ReadOnly();
    if (FDataLink->ReadOnly()) return true;
    TField* F = Field();
    if (ComponentState().Contains(csDesigning) || !F || !F->DataSet()) return false;
    return F->DataSet()->CanModify() ? F->ReadOnly() : true;
}

namespace {

// A wide memo holds text, not bytes: what the lines saved (plain text or rich text, both UTF-8)
// goes in as the text it is, and comes out as that text's UTF-8, as the lines read it.
void SetWideMemoText(TBlobField* Field, TStream& Saved) {
    const TBytes Bytes = ReadAllBytes(Saved);
    Field->SetAsString(
        Utf8ToString(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size())));
}

TBytes BytesToLoad(TBlobField* Field) {
    if (Field->BlobType() != ftWideMemo) return Field->AsBytes();
    const AnsiString U = StringToUtf8(Field->AsString());
    return TBytes(U.begin(), U.end());
}

} // namespace

TBytes TdaDBRichEdit::FieldBytes() const {
    TField* F = Field();
    if (!F) return {};
    if (auto* B = dynamic_cast<TBlobField*>(F)) return B->AsBytes();
    const AnsiString U = StringToUtf8(F->AsString());
    return TBytes(U.begin(), U.end());
}

void TdaDBRichEdit::BeginFieldEdit() {
    TField* F = Field();
    if (F && !FDataLink->Editing()) {
        if (F->IsBlob()) {
            FDataSave = FieldBytes();
            FHaveDataSave = true;
        }
        TScopeExit Forget([&] {
            FDataSave.clear();
            FHaveDataSave = false;
        });
        if (DataSource() && DataSource()->State() == dsBrowse && DataSource()->AutoEdit) FDataLink->Edit();
    }
    if (InGrid() && !GetReadOnly() && FDataLink->Editing()) FDataLink->Modified();
}

void TdaDBRichEdit::DataChange() {
    FLoadRefused = false;
    TField* F = Field();
    if (!F) {
        FMemoLoaded = false;
        SkipChange = true;
        TScopeExit Restore([&] { SkipChange = false; });
        SetText(ComponentState().Contains(csDesigning) ? Name() : String());
        return;
    }
    if (!F->IsBlob()) {
        FMemoLoaded = false;
        {
            SkipChange = true;
            TScopeExit Restore([&] { SkipChange = false; });
            SetText(FFocused && FDataLink->CanModify() ? F->Text() : F->DisplayText());
            SetModified(false);
        }
        FMemoLoaded = true;
        return;
    }
    if (FAutoDisplay || (FDataLink->Editing() && FMemoLoaded)) {
        // Entering edit mode re-reads the record: the content stays when the field did not change.
        if (!FHaveDataSave || FDataSave != FieldBytes()) {
            FMemoLoaded = false;
            if (Visible()) LoadMemo();
        }
        return;
    }
    FMemoLoaded = false;
    SkipChange = true;
    TScopeExit Restore([&] { SkipChange = false; });
    SetText(Format(u"(%s)", {F->DisplayLabel()}));
}

void TdaDBRichEdit::EditingChange() {
    if (Field()) TCustomRichEdit::SetReadOnly(!(FDataLink->Editing() && FMemoLoaded));
}

namespace {
// Larger field contents are refused with a message instead of filling the memory with a model of
// them; the field keeps them untouched.
constexpr std::size_t MaxFieldBytes = 16 * 1024 * 1024;

void CheckFieldSize(std::size_t Size) {
    if (Size > MaxFieldBytes)
        throw EOutOfResources(Format(u"The field holds %d MB, more than the %d MB the control shows",
                                     {static_cast<int>(Size >> 20), static_cast<int>(MaxFieldBytes >> 20)}));
}
} // namespace

void TdaDBRichEdit::LoadFromBytes(const TBytes& Bytes) {
    CheckFieldSize(Bytes.size());
    TdaRichMemoryStream Stream;
    if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
    Stream.SetPosition(0);
    BaseLines()->Clear();
    if (Patch.size() > 12 && Patch[12].AsBoolean())
        BaseLines()->LoadFromStream(&Stream);
    else
        Lines()->LoadFromStream(&Stream);
}

void TdaDBRichEdit::LoadMemo() {
    TField* F = Field();
    if (!F || FMemoLoaded || !F->IsBlob()) return;
    const bool OldSkip = SkipChange;
    SkipChange = true;
    // Loading replaces protected text too.
    TRichEditProtectChange SavedProtect = OnProtectChange;
    OnProtectChange = [](TObject*, int, int, bool& Allow) { Allow = true; };
    FMemoLoaded = true;
    {
        TScopeExit Restore([&] {
            OnProtectChange = SavedProtect;
            SkipChange = OldSkip;
        });
        try {
            auto* B = static_cast<TBlobField*>(F);
            if (B->BlobType() == ftWideMemo) {
                const AnsiString U = StringToUtf8(F->AsString());
                LoadFromBytes(TBytes(U.begin(), U.end()));
            } else {
                CopyRichEditFromBlob(F);
            }
            if (FieldBytes().empty() && !ControlState().Contains(csPaintCopy)) {
                // An empty field starts plain: left aligned, no numbering, the font's colour.
                Paragraph()->ChangeFormat([](TRtfParaFormat& P) {
                    P.Numbering = rnNone;
                    P.Alignment = taLeftJustify;
                    P.Justify = false;
                });
                DefAttributes()->SetColor(Font()->Color());
            }
        } catch (const EOutOfResources& E) {
            BaseLines()->SetText(Format(u"(%s)", {E.Message()}));
            // The message is no content: nothing typed over it may reach the field, and painting
            // does not try again.
            FMemoLoaded = false;
            FLoadRefused = true;
        }
    }
    EditingChange();
    SetModified(false);
}

void TdaDBRichEdit::CopyRichEditFromBlob(TField* AField) {
    auto* B = dynamic_cast<TBlobField*>(AField);
    if (!B) return;
    const bool OldSkip = SkipChange;
    SkipChange = true;
    const int OldMax = MaxLength();
    if (OldMax > 0) SetMaxLength(OldMax + 1);
    TScopeExit Restore([&] {
        SetMaxLength(OldMax);
        SkipChange = OldSkip;
    });
    LoadFromBytes(BytesToLoad(B));
}

void TdaDBRichEdit::CopyRichEdittoBlob(TField* AField) {
    auto* B = dynamic_cast<TBlobField*>(AField);
    if (!B) return;
    // A long document takes a while to write.
    const TCursor OldCursor = Screen ? Screen->Cursor() : crDefault;
    if (Screen) Screen->SetCursor(crHourGlass);
    TScopeExit Restore([&] {
        if (Screen) Screen->SetCursor(OldCursor);
    });
    TdaRichMemoryStream Stream;
    BaseLines()->SaveToStream(&Stream);
    Stream.SetPosition(0);
    if (B->BlobType() == ftWideMemo)
        SetWideMemoText(B, Stream);
    else
        B->LoadFromStream(&Stream);
}

void TdaDBRichEdit::LoadBlobStart(TField* AField, int NumPackets) {
    if (!AField || !AField->DataSet()) return;
    std::unique_ptr<TStream> Blob = AField->DataSet()->CreateBlobStream(AField, bmRead);
    if (auto* B = dynamic_cast<TBlobField*>(AField); B && B->BlobType() == ftWideMemo) {
        // Its stream holds the text's UTF-16 units; the lines read UTF-8.
        const TBytes Text = BytesToLoad(B);
        auto Utf8 = std::make_unique<TdaRichMemoryStream>();
        if (!Text.empty()) Utf8->WriteBuffer(Text.data(), static_cast<Int64>(Text.size()));
        Utf8->SetPosition(0);
        Blob = std::move(Utf8);
    }
    const bool OldSkip = SkipChange;
    SkipChange = true;
    TScopeExit Restore([&] { SkipChange = OldSkip; });
    FMemoLoaded = false;
    try {
        CheckFieldSize(static_cast<std::size_t>(Blob->Size()));
    } catch (const EOutOfResources& E) {
        BaseLines()->SetText(Format(u"(%s)", {E.Message()}));
        return;
    }
    if (PlainText()) {
        StreamIn(Blob.get(), false, NumPackets);
    } else {
        // Read as plain text first, then that text again as rich text: markup becomes formatting,
        // anything else stays the text it was.
        TdaRichMemoryStream Saved;
        {
            SetPlainText(true);
            TScopeExit Rich([&] { SetPlainText(false); });
            StreamIn(Blob.get(), false, NumPackets);
            BaseLines()->SaveToStream(&Saved);
        }
        BaseLines()->Clear();
        Saved.SetPosition(0);
        const TBytes Bytes = ReadAllBytes(Saved);
        const AnsiString S(Bytes.begin(), Bytes.end());
        try {
            TCustomRichEdit::StreamIn(S, LooksLikeRtf(S), true);
        } catch (const ERtfError&) {
            TCustomRichEdit::StreamIn(S, false, true);
        }
    }
    FMemoLoaded = false;
}

void TdaDBRichEdit::CopyRichEditTo(TCustomRichEdit* Target) {
    if (!Target) return;
    const TCursor OldCursor = Screen ? Screen->Cursor() : crDefault;
    if (Screen) Screen->SetCursor(crHourGlass);
    const bool OldSkip = SkipChange;
    SkipChange = true;
    TScopeExit Restore([&] {
        SkipChange = OldSkip;
        if (Screen) Screen->SetCursor(OldCursor);
    });
    if (Field() && !FMemoLoaded) {
        if (auto* T = dynamic_cast<TdaDBRichEdit*>(Target)) {
            T->CopyRichEditFromBlob(Field());
            return;
        }
        LoadMemo();
    }
    TdaCustomRichEdit::CopyRichEditTo(Target);
}

void TdaDBRichEdit::AppendRichEditFrom(TCustomRichEdit* Source) {
    if (!Source) return;
    const AnsiString Rtf = Source->StreamOut(true, false);
    SetSelStart(GetTextLen());
    TCustomRichEdit::StreamIn(Rtf, true, true);
}

void TdaDBRichEdit::UpdateFieldData() {
    TField* F = Field();
    if (!F || !Modified() || !FMemoLoaded) return;
    if (auto* B = dynamic_cast<TBlobField*>(F)) {
        TdaRichMemoryStream Stream;
        BaseLines()->SaveToStream(&Stream);
        Stream.SetPosition(0);
        if (B->BlobType() == ftWideMemo)
            SetWideMemoText(B, Stream);
        else
            B->LoadFromStream(&Stream);
        return;
    }
    F->SetAsString(Text());
}

void TdaDBRichEdit::Change() {
    if (ComponentState().Contains(csDestroying)) return;
    if (IsTransparent() && !Focused() && HandleAllocated()) {
        // What lies under the old text shows again before the new text is drawn.
        Frame()->RefreshTransparentText(false, true);
        if (!daIsParentTransparent(this) && Parent()) Parent()->Update();
    }
    // Any change that is not a load is an edit of the field, whatever made it (typing, the menu,
    // the program): on a browsing record it begins the edit, and it counts as modified so that the
    // record takes it when it is written.
    if (Field() && FMemoLoaded && !SkipChange && !InParentChanging && !GetReadOnly()) {
        BeginFieldEdit();
        FDataLink->Modified();
        SetModified(true);
    }
    TdaCustomRichEdit::Change();
}

void TdaDBRichEdit::SetParent(TWinControl* AParent) {
    InParentChanging = true;
    {
        TScopeExit Restore([&] { InParentChanging = false; });
        TdaCustomRichEdit::SetParent(AParent);
    }
    // Shown again from the field in its new place.
    if (Field()) FMemoLoaded = false;
}

bool TdaDBRichEdit::ExecuteAction(TBasicAction* Action) {
    return TdaCustomRichEdit::ExecuteAction(Action) || daDataLinkExecuteAction(*FDataLink, Action);
}

bool TdaDBRichEdit::UpdateAction(TBasicAction* Action) {
    return TdaCustomRichEdit::UpdateAction(Action) || daDataLinkUpdateAction(*FDataLink, Action);
}

void TdaDBRichEdit::Paint() {
    TdaCustomRichEdit::Paint();
    // Over the current cell of a grid that has the focus, the control marks the cell as the grid
    // would: a highlight frame with the focus rectangle on it.
    if (daIsKindOf(FocusedHostGridOf(this), u"TdaDBGrid") && !ControlState().Contains(csPaintCopy))
        daDrawHighlightFocusRect(Canvas(), ClientRect());
}

// ---- Keys and messages ------------------------------------------------------------------------------

bool TdaDBRichEdit::HostSeesKey(Word Key, TShiftState Shift) {
    switch (Key) {
    case VK_ESCAPE:
        return GridTakesKeysOf(this) && !Modified();
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        return GridTakesKeysOf(this) && !WantNavigationKeys() && !Shift.Contains(ssAlt);
    case VK_HOME:
    case VK_END:
        return GridTakesKeysOf(this) && Shift.Contains(ssCtrl);
    default:
        return TdaCustomRichEdit::HostSeesKey(Key, Shift);
    }
}

void TdaDBRichEdit::KeyBeforeEditing(Word& Key, TShiftState Shift) {
    const bool Ctrl = Shift.Contains(ssCtrl), ShiftKey = Shift.Contains(ssShift);
    if (Key == VK_F2 && PopupOptions().Contains(rpoPopupEdit)) {
        Key = 0;
        Execute();
        return;
    }
    const bool PasteKey = (ShiftKey && Key == VK_INSERT) || (Ctrl && Key == 'V');
    if (PasteKey && !CanPasteFromClipboard()) {
        Key = 0;
        return;
    }
    if (Field() && FMemoLoaded) {
        if (Key == VK_DELETE || Key == VK_BACK || PasteKey || (Ctrl && Key == 'X')) BeginFieldEdit();
        if (Key == VK_RETURN) {
            if (WantReturns()) {
                BeginFieldEdit();
            } else {
                SetSelStart(0);
                SetSelLength(0);
                Key = 0;
                return;
            }
        }
    }
}

void TdaDBRichEdit::KeyPress(Char& Key) {
    if (Key == VK_TAB && !WantTabs()) {
        Key = 0;
        return;
    }
    // The handlers see the key first: what they change or discard is what the field checks.
    TdaCustomRichEdit::KeyPress(Key);
    if (Key == 0 || !Field()) return;
    if (!FMemoLoaded) {
        if (Key == VK_RETURN) LoadMemo();
        Key = 0;
        return;
    }
    if (Key >= 32 && !Field()->IsValidChar(Key)) {
        MessageBeep();
        Key = 0;
        return;
    }
    if ((Key >= 8 && Key <= 10) || Key == 13 || Key == 22 || Key == 24 || Key >= 32) BeginFieldEdit();
    if (Key == VK_ESCAPE) FDataLink->Reset();
}

void TdaDBRichEdit::WndProc(TMessage& Message) {
    TranslateGridClick(Message);
    switch (Message.Msg) {
    case CM_GETDATALINK:
        Message.Result = reinterpret_cast<LRESULT>(FDataLink.get());
        return;
    case WM_CUT:
    case WM_PASTE:
        if (Field()) BeginFieldEdit();
        break;
    case WM_COPY:
        CopyToClipboard();
        return;
    case CM_ENTER:
        FFocused = true;
        if (Field() && !Field()->IsBlob()) FDataLink->Reset();
        TdaCustomRichEdit::WndProc(Message);
        FrameEnter();
        if (AutoSelect()) SelectAll();
        return;
    case CM_EXIT:
        if (Field() && Modified() && !FDataLink->Editing()) {
            // The record was cancelled under the typed text (a program's Cancel hides a grid's
            // cell controls before their links hear of it): there is nothing to write it to, and
            // the control shows the record again.
            SetModified(false);
            FDataLink->Reset();
        } else if (Field()) {
            TScopeExit Refocus([&] { SetFocus(); });
            FDataLink->UpdateRecord();
            Refocus.Release();
        }
        FFocused = false;
        if (Field() && !Field()->IsBlob()) FDataLink->Reset();
        TdaCustomRichEdit::WndProc(Message);
        FrameExit();
        return;
    case WM_LBUTTONDBLCLK:
        if (Field() && !FMemoLoaded) {
            LoadMemo();
            return;
        }
        break;
    case WM_PAINT:
        if (Field() && !FMemoLoaded && !FLoadRefused && Field()->IsBlob() && FAutoDisplay) LoadMemo();
        break;
    default:
        break;
    }
    TdaCustomRichEdit::WndProc(Message);
}

void TdaDBRichEdit::Published(TPublisher<TdaDBRichEdit>& P) {
    // A tab stop from the constructor on, so that a form keeps a cleared one.
    P.Property(u"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(true);
    P.Property(u"Controller", &TdaDBRichEdit::Controller, &TdaDBRichEdit::SetController);
    P.Property(u"DataField", &TdaDBRichEdit::DataField, &TdaDBRichEdit::SetDataField);
    P.Property(u"DataSource", &TdaDBRichEdit::DataSource, &TdaDBRichEdit::SetDataSource);
    P.Property(u"AutoDisplay", &TdaDBRichEdit::AutoDisplay, &TdaDBRichEdit::SetAutoDisplay).Default(true);
    P.Property(u"ReadOnly", &TdaDBRichEdit::ReadOnly, &TdaDBRichEdit::SetReadOnly).Default(false);
}
