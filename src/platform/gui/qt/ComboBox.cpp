// The combo box: its edit part (a native line edit), its list (a list box below the edit or in
// a drop-down window), the keys and clicks that choose, and owner-drawn items.
#include "platform/gui/StdCtrls.h"

#include "platform/base/Math.h"
#include "platform/base/Strings.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/MessagesPrivate.h"
#include "platform/gui/qt/StdCtrlsQt.h"

#include <QApplication>

using enum StdCtrls::TEditCharCase;

// The list of a combo box: in the drop-down window, or below the edit (csSimple).
class TComboList : public TCustomListBox {
    DECLARE_CLASS(TComboList, TCustomListBox)
public:
    // The list never takes the focus from the combo box on a click, and it hot-tracks from the
    // start because InDropDown's initializer has already set it to true when this body runs.
    explicit TComboList(TComponent* AOwner) : TCustomListBox(AOwner) {
        FFocusOnClick = false;
        // A dropped-down list follows the mouse.
        FHotTrack = InDropDown;
        SetTabStop(false);
    }
    // The combo box this list serves. While it is null, DrawItem falls back to the list box's own
    // drawing, MeasureItem leaves Height as passed, and clicks choose nothing.
    TCustomComboBox* Combo = nullptr;
    // True while the list lives in the popup and false when csSimple places it below the edit. It
    // decides the border, hot tracking, and which event chooses: SelectionChanged for csSimple,
    // the button release in the drop-down.
    bool InDropDown = true;
    // An unchanged value returns early. Otherwise NonClientChanged is needed because CreateParams
    // picks the border from InDropDown.
    void SetInDropDown(bool Value) {
        if (InDropDown == Value) return;
        InDropDown = Value;
        FHotTrack = Value;
        NonClientChanged();
    }

protected:
    // In the drop-down, the sunken client edge is replaced by a thin border, since the popup
    // window draws no frame of its own.
    void CreateParams(TCreateParams& Params) override {
        TCustomListBox::CreateParams(Params);
        if (InDropDown) {
            Params.ExStyle &= ~WS_EX_CLIENTEDGE;
            Params.Style |= WS_BORDER;
        }
    }
    // Only the owner-draw styles (csOwnerDrawFixed and the ones after it in the enum) go to the
    // combo box. The list's own canvas drops its handle before DrawListItem binds the combo box's
    // canvas to this list.
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override {
        if (Combo && Combo->Style() >= csOwnerDrawFixed) {
            // The combo box's OnDrawItem draws on the combo box's canvas, bound to this list.
            static_cast<TControlCanvas*>(Canvas())->FreeHandle();
            Combo->DrawListItem(this, Index, Rect, State);
            return;
        }
        TCustomListBox::DrawItem(Index, Rect, State);
    }
    void MeasureItem(int Index, int& Height) override {
        if (Combo) Combo->MeasureItem(Index, Height);
    }
    // Only csSimple chooses on every selection change. In the drop-down, moving the selection with
    // the keys or the hovering mouse only previews, and the choice waits for a button release or
    // Return.
    void SelectionChanged() override {
        if (Combo && !InDropDown) Combo->ListClicked(ItemIndex());
    }
    // ItemAtPos returns a negative index when the pointer is not over an item, so a release on
    // empty space leaves the list open and chooses nothing.
    void WMLButtonUp(TWMMouse& Message) override {
        TCustomListBox::WMLButtonUp(Message);
        if (!Combo || !InDropDown) return;
        const int I = ItemAtPos(Message.Pos(), true);
        if (I >= 0) Combo->ListClicked(I);
    }

private:
    // The list of a combo box never takes the focus by Tab.
    static void Published(TPublisher<TComboList>& P) {
        // The default is false to match the SetTabStop(false) in the constructor.
        P.Property(u"TabStop", &TComboList::TabStop, &TComboList::SetTabStop).Default(false);
    }
};

// The window the list drops down in: on top, never active.
class TComboPopup : public THintWindow {
    DECLARE_CLASS(TComboPopup, THintWindow)
public:
    // Paint draws nothing, because the list fills the popup with alClient and its window colour
    // shows behind it.
    explicit TComboPopup(TComponent* AOwner) : THintWindow(AOwner) { SetColor(clWindow); }

protected:
    void Paint() override {}
};

namespace {

// True when W is Root or lies anywhere inside it. A null on either side gives false.
bool WidgetInside(QWidget* W, QWidget* Root) {
    return W && Root && (W == Root || Root->isAncestorOf(W));
}

// Closes a dropped-down list when the mouse is pressed anywhere else, or the program goes to
// the background.
class TComboCloser : public QObject {
public:
    // Holds plain pointers. The combo box's destructor deletes a closer that belongs to it, so the
    // filter never runs after its combo box is gone.
    explicit TComboCloser(TCustomComboBox* ACombo, TWinControl* APopup) : FCombo(ACombo), FPopup(APopup) {}
    TCustomComboBox* Combo() const { return FCombo; }

protected:
    // The filter is installed on the whole application. A press inside the combo box's window or
    // the popup's window keeps the list open, and returning false lets every event still reach its
    // target, including the click that closes.
    bool eventFilter(QObject* Object, QEvent* Event) override {
        const QEvent::Type T = Event->type();
        bool Close = T == QEvent::ApplicationDeactivate;
        if (T == QEvent::MouseButtonPress || T == QEvent::MouseButtonDblClick) {
            auto* W = qobject_cast<QWidget*>(Object);
            Close = W && !WidgetInside(W, WindowOf(FCombo)) && !WidgetInside(W, WindowOf(FPopup));
        }
        if (Close) GuiBarrier(FCombo, [this] { FCombo->SetDroppedDown(false); });
        return false;
    }

private:
    TCustomComboBox* FCombo;
    TWinControl* FPopup;
};

// At most one closer exists at a time, because SetDroppedDown installs one only when GCloser is
// empty. QPointer turns null when the object it points to is deleted.
QPointer<TComboCloser> GCloser;

} // namespace

// ---- TCustomComboBox ------------------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TCustomControl(AOwner), FCore(std::make_unique<TEditCore>(this, false)) {
    // The list has no owner; the combo box deletes it in its destructor. It stays hidden until
    // LayoutParts (csSimple) or SetDroppedDown shows it.
    FList = new TComboList(nullptr);
    FList->Combo = this;
    FList->SetVisible(false);
    // Text set by code (FSettingText) or while the native edit is created (FCreating) fires
    // nothing. Typed text selects the item equal to it, or none: with items "Red" and "Green",
    // typing "Green" selects 1 and "Gre" gives -1.
    FCore->OnChange = [this] {
        if (FSettingText || FCreating) return;
        // The item of the text typed is the item chosen.
        FList->SetItemIndex(FList->Items()->IndexOf(FCore->Text()));
        if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
        // CNCommand turns this into Change, and so into OnChange.
        Perform(CN_COMMAND, MAKEWPARAM(0, CBN_EDITCHANGE), static_cast<LPARAM>(WindowHandle()));
    };
    // Click is raised from CBN_SELCHANGE in CNCommand rather than by mouse clicks on the control.
    FControlStyle.Exclude(csClickEvents);
    SetTabStop(true);
    // For every style except csSimple, the height 21 is replaced in SetBounds by one derived from
    // the item height.
    SetBounds(0, 0, 145, 21);
}

// The closer is removed first so the application filter cannot call into this object. The list is
// unparented before it is deleted, and the popup, its former parent, is deleted after it.
TCustomComboBox::~TCustomComboBox() {
    if (GCloser && GCloser->Combo() == this) {
        qApp->removeEventFilter(GCloser);
        delete GCloser.data();
    }
    DestroyHandle();
    FList->SetParent(nullptr);
    delete FList;
    FList = nullptr;
    delete FPopup;
    FPopup = nullptr;
}

void TCustomComboBox::Published(TPublisher<TCustomComboBox>& P) {
    P.Property(u"TabStop", &TCustomComboBox::TabStop, &TCustomComboBox::SetTabStop)
        .Default(true); // a new one takes the focus by Tab
    P.Property(u"CharCase", &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase).Default(ecNormal);
    P.Property(u"DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount)
        .Default(8);
    // Has no default, because its value comes from the font unless the style is owner-draw.
    P.Property(u"ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight);
    P.Property(u"ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex).Default(-1);
    P.Property(u"Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems);
    P.Property(u"MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength).Default(0);
    P.Property(u"Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted).Default(false);
    P.Property(u"Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle).Default(csDropDown);
    P.Property(u"Text", &TCustomComboBox::Text, &TCustomComboBox::SetText);
    P.Property(u"OnChange", &TCustomComboBox::OnChange);
    P.Property(u"OnSelect", &TCustomComboBox::OnSelect);
    P.Property(u"OnDropDown", &TCustomComboBox::OnDropDown);
    P.Property(u"OnCloseUp", &TCustomComboBox::OnCloseUp);
    P.Property(u"OnDrawItem", &TCustomComboBox::OnDrawItem);
    P.Property(u"OnMeasureItem", &TCustomComboBox::OnMeasureItem);
}

// -- Properties --

TStrings* TCustomComboBox::Items() const {
    // The items live only in the list; the combo box keeps no copy of its own.
    return FList->Items();
}

void TCustomComboBox::SetItems(TStrings* Value) {
    FList->Items()->Assign(Value);
}

int TCustomComboBox::ItemIndex() const {
    // While the list is open, its selection moves with the keys and the mouse, so the chosen index
    // is FDropIndex. For example, open at 2 and press Down twice: the list shows 4, but this still
    // returns 2 until Return.
    return DroppedDown() ? FDropIndex : FList->ItemIndex();
}

void TCustomComboBox::SetItemIndex(int Value) {
    // Any out-of-range value means none. With 5 items, 7 becomes -1. Keeping FDropIndex in step
    // stops CloseList from restoring a stale index.
    if (Value < -1 || Value >= FList->Count()) Value = -1;
    if (DroppedDown()) FDropIndex = Value;
    FList->SetItemIndex(Value);
    ShowItemText();
}

bool TCustomComboBox::Sorted() const {
    return FList->Sorted();
}

void TCustomComboBox::SetSorted(bool Value) {
    FList->SetSorted(Value);
}

int TCustomComboBox::MaxLength() const {
    return FCore->MaxLength;
}

void TCustomComboBox::SetMaxLength(int Value) {
    // Negative lengths are stored as 0.
    FCore->MaxLength = std::max(0, Value);
}

TEditCharCase TCustomComboBox::CharCase() const {
    return FCore->CharCase;
}

// The text already typed is re-cased under FSettingText, so the change raises no OnChange.
void TCustomComboBox::SetCharCase(TEditCharCase Value) {
    if (FCore->CharCase == Value) return;
    FCore->CharCase = Value;
    if (HasEdit()) {
        TFlagScope SettingText(FSettingText);
        FCore->Store->SetText(FCore->ConvertCase(FCore->Text()));
    }
}

// Owner-draw styles use the stored FItemHeight; the other styles derive the height from the font.
int TCustomComboBox::ComputedItemHeight() const {
    return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable ? FItemHeight
                                                                       : FontLineHeight(Font(), 13);
}

int TCustomComboBox::ItemHeight() const {
    return ComputedItemHeight();
}

// Scales the stored height by M/D. For example, 16 with M=3 and D=2 gives MulDiv(16,3,2)=24.
void TCustomComboBox::ChangeScale(int M, int D) {
    TCustomControl::ChangeScale(M, D);
    SetItemHeight(MulDiv(FItemHeight, M, D));
}

// Zero, negative and unchanged heights are ignored. SetBounds runs again because the box's fixed
// height follows the item height.
void TCustomComboBox::SetItemHeight(int Value) {
    if (Value <= 0 || FItemHeight == Value) return;
    FItemHeight = Value;
    ApplyStyleToList();
    SetBounds(Left(), Top(), Width(), Height());
    Invalidate();
}

int TCustomComboBox::EditHeight() const {
    // For example, an item height of 16 gives an edit of 20, and SetBounds then makes a non-simple
    // box 24 high.
    return ComputedItemHeight() + 4;
}

void TCustomComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // The box is as high as its text (and its border) asks.
    if (FStyle != csSimple) AHeight = EditHeight() + 4;
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomComboBox::ApplyStyleToList() {
    FList->SetStyle(FStyle == csOwnerDrawFixed      ? lbOwnerDrawFixed
                    : FStyle == csOwnerDrawVariable ? lbOwnerDrawVariable
                                                    : lbStandard);
    FList->SetItemHeight(FItemHeight);
}

// The list is closed before anything changes. The text is read under the old style (the edit's
// text, or the chosen item's text) and put back into the new edit. Only csSimple keeps the list as
// a child of the box.
void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (FStyle == Value) return;
    SetDroppedDown(false);
    const String Old = GetText();
    FStyle = Value;
    ApplyStyleToList();
    FList->SetInDropDown(Value != csSimple);
    if (Value != csSimple) FList->SetParent(nullptr);
    if (HasEdit()) {
        TFlagScope SettingText(FSettingText);
        FCore->SetText(Old);
    }
    // csSimple needs room for the list below the edit, so the box grows to at least
    // EditHeight()+40.
    SetBounds(Left(), Top(), Width(), Value == csSimple ? std::max(Height(), EditHeight() + 40) : Height());
    // The window is recreated because CreateParams and whether a native edit exists both depend on
    // the style.
    RecreateWnd();
    LayoutParts();
    Invalidate();
}

// -- Text --

String TCustomComboBox::GetText() const {
    // Without an edit, the text is the chosen item's text, and empty when nothing is chosen.
    if (HasEdit()) return FCore->Text();
    const int I = ItemIndex();
    return I >= 0 ? FList->Items()->Strings(I) : String();
}

void TCustomComboBox::SetTextValue(const String& Value) {
    // Without an edit, the text can only choose the item equal to it, or none.
    if (!HasEdit()) {
        SetItemIndex(FList->Items()->IndexOf(Value));
        return;
    }
    {
        TFlagScope SettingText(FSettingText);
        FCore->SetText(Value);
    }
    // The index is matched against the text the core holds once the value is set.
    FList->SetItemIndex(FList->Items()->IndexOf(FCore->Text()));
}

// The edit shows the chosen item's text, or is emptied for -1. While the box is focused, that text
// is selected whole.
void TCustomComboBox::ShowItemText() {
    if (HasEdit()) {
        const int I = FList->ItemIndex();
        {
            TFlagScope SettingText(FSettingText);
            FCore->SetText(I >= 0 ? FList->Items()->Strings(I) : String());
        }
        if (FFocused) FCore->Store->SetSel(0, -1);
    }
    Invalidate();
}

int TCustomComboBox::SelStart() const {
    int A = 0, B = 0;
    // The selection is read through CB_GETEDITSEL, which DefaultHandler answers through the core's
    // EM_GETSEL. Without an edit, both ends are 0. const_cast is needed because Perform is not
    // const.
    const_cast<TCustomComboBox*>(this)->Perform(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&A),
                                                reinterpret_cast<LPARAM>(&B));
    return A;
}

void TCustomComboBox::SetSelStart(int Value) {
    Perform(CB_SETEDITSEL, 0, MAKELPARAM(Value, Value));
}

int TCustomComboBox::SelLength() const {
    int A = 0, B = 0;
    const_cast<TCustomComboBox*>(this)->Perform(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&A),
                                                reinterpret_cast<LPARAM>(&B));
    return B - A;
}

void TCustomComboBox::SetSelLength(int Value) {
    const int A = SelStart();
    // A negative length becomes 0, giving an empty selection at the start.
    Perform(CB_SETEDITSEL, 0, MAKELPARAM(A, A + std::max(0, Value)));
}

String TCustomComboBox::SelText() const {
    const int A = SelStart(), L = SelLength();
    // The selected text is cut from GetText using the start and length read above.
    return GetText().substr(static_cast<std::size_t>(A), static_cast<std::size_t>(L));
}

void TCustomComboBox::SetSelText(const String& Value) {
    if (!HasEdit()) return;
    // The core reads the replacement string through the address passed in LParam, so Value must
    // outlive this call, which it does.
    TMessage M{EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(&Value), 0};
    FCore->HandleMessage(M);
}

void TCustomComboBox::SelectAll() {
    // CB_SETEDITSEL reads the high word as a signed 16-bit value, so 0xFFFF becomes -1, meaning
    // the end of the text.
    Perform(CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
}

void TCustomComboBox::Clear() {
    // The list is closed first so no open popup is left showing items that have been cleared.
    SetDroppedDown(false);
    FList->Items()->Clear();
    SetText(String());
    if (HasEdit()) {
        TFlagScope SettingText(FSettingText);
        FCore->SetText(String());
    }
    Invalidate();
}

// -- Dispatchers --

void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

// Without an OnSelect handler, a choice raises OnChange instead.
void TCustomComboBox::Select() {
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

// An owner-draw style with a handler hands all drawing to OnDrawItem. Otherwise the rect is filled
// with the brush the caller set, an index of -1 or out of range leaves only that fill, and the
// text is drawn 2 pixels in with a clear brush so it keeps the fill behind it.
void TCustomComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if ((FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) && OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    TCanvas* C = Canvas();
    C->FillRect(Rect);
    if (Index < 0 || Index >= FList->Count()) return;
    TRect R = Rect;
    R.Left += 2;
    C->Brush()->SetStyle(bsClear);
    DrawText(C, FList->Items()->Strings(Index), R, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
    // Without a handler, Height stays as the list passed it.
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// The combo box's canvas draws on the list only for the length of this call. The scope guard binds
// it back to the combo box even if drawing throws. The colours are set up here so OnDrawItem
// receives a canvas already prepared for the item's state.
void TCustomComboBox::DrawListItem(TComboList* List, int Index, const TRect& Rect, TOwnerDrawState State) {
    auto* C = static_cast<TControlCanvas*>(Canvas());
    C->SetControl(List);
    TScopeExit Back([&] { C->SetControl(this); });
    C->Font()->Assign(Font());
    C->Brush()->SetStyle(bsSolid);
    if (State.Contains(odSelected)) {
        C->Brush()->SetColor(clHighlight);
        C->Font()->SetColor(clHighlightText);
    } else {
        C->Brush()->SetColor(Color());
    }
    DrawItem(Index, Rect, State);
}

// -- Choosing --

void TCustomComboBox::UserSelect(int Index) {
    // A choice made by the user: it sets the index, shows the text, then sends CBN_SELCHANGE,
    // which raises Click and Select.
    FList->SetItemIndex(Index);
    ShowItemText();
    Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), static_cast<LPARAM>(WindowHandle()));
}

void TCustomComboBox::ListClicked(int Index) {
    // In csSimple the list already holds the new selection, since this is called from
    // SelectionChanged, so only the text and the notification remain.
    if (FStyle == csSimple) {
        ShowItemText();
        Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), static_cast<LPARAM>(WindowHandle()));
        return;
    }
    FList->SetItemIndex(Index);
    // CloseList compares this against FDropIndex and selects only when the index differs.
    CloseList(true);
}

bool TCustomComboBox::DroppedDown() const {
    // The list counts as open only while the popup exists and is visible.
    return FPopup && FPopup->Visible();
}

void TCustomComboBox::SetDroppedDown(bool Value) {
    if (FStyle == csSimple || DroppedDown() == Value) return;
    if (!Value) {
        CloseList(false);
        return;
    }
    // CBN_DROPDOWN goes out before the popup is measured, so OnDropDown can still fill the items.
    // The handle and visibility are checked again after it because the handler may have hidden or
    // destroyed the box.
    if (!HandleAllocated() || !Showing()) return;
    Perform(CN_COMMAND, MAKEWPARAM(0, CBN_DROPDOWN), static_cast<LPARAM>(WindowHandle()));
    if (!HandleAllocated() || !Showing()) return;
    // The index chosen before opening. ItemIndex reports it while the list is open, and CloseList
    // restores or replaces it.
    FDropIndex = FList->ItemIndex();
    if (!FPopup) FPopup = new TComboPopup(nullptr);
    FList->SetInDropDown(true);
    FList->SetParentFont(false);
    FList->SetFont(Font());
    FList->SetColor(Color());
    FList->SetParent(FPopup);
    FList->SetAlign(alClient);
    FList->SetVisible(true);
    // As many rows as DropDownCount allows, below the box (above it when the screen ends).
    const int Rows = std::clamp(FList->Count(), 1, FDropDownCount);
    int ListHeight = 2;
    for (int I = 0; I < Rows; ++I)
        ListHeight += FList->Count() > 0 ? FList->ItemRect(I).Height() : ComputedItemHeight();
    if (FStyle == csOwnerDrawVariable) ListHeight = std::max(ListHeight, 2 + ComputedItemHeight());
    // Subtracting the margins turns the client origin into the window's outer top-left corner, so
    // the popup lines up with the box's frame.
    const TRect& M = WindowPrivate()->Margins;
    const TPoint Origin = ClientToScreen({-M.Left, -M.Top});
    int Y = Origin.Y + Height();
    // The list flips above the box only when it would pass the screen's bottom and there is room
    // above.
    if (Screen && Y + ListHeight > Screen->Height() && Origin.Y - ListHeight >= 0) Y = Origin.Y - ListHeight;
    // As wide as the box, and wider where an item's text needs it (never past the screen): a
    // list shows its entries whole.
    int ListWidth = Width();
    if (FStyle < csOwnerDrawFixed) {
        TCanvas* C = Canvas();
        C->Font()->Assign(Font());
        int Widest = 0;
        for (int I = 0; I < FList->Count(); ++I)
            Widest = std::max(Widest, C->TextWidth(FList->Items()->Strings(I)));
        const int Bar = FList->Count() > FDropDownCount ? GetSystemMetrics(SM_CXVSCROLL) : 0;
        // For example, a box 145 wide, a widest text of 200, and 10 items against 8 rows with a
        // 17-pixel bar give max(145, 200+4+2+17)=223. The cap keeps the list within the screen's
        // right edge but never narrower than the box.
        ListWidth = std::max(ListWidth, Widest + 2 * 2 + 2 + Bar);
        if (Screen) ListWidth = std::min(ListWidth, std::max(Width(), Screen->Width() - Origin.X));
    }
    FPopup->SetBounds(Origin.X, Y, ListWidth, ListHeight);
    // The index is set after the bounds so MakeVisible scrolls against the final height.
    FList->SetItemIndex(FDropIndex);
    FList->SetTopIndex(0);
    if (FDropIndex >= 0) FList->MakeVisible(FDropIndex);
    FPopup->SetVisible(true);
    FButtonDown = true;
    Invalidate();
    if (!GCloser && qApp) {
        GCloser = new TComboCloser(this, FPopup);
        qApp->installEventFilter(GCloser);
    }
}

// Accept is true for Return and a click on an item, and false for Escape, losing focus and closing
// from outside.
void TCustomComboBox::CloseList(bool Accept) {
    if (!DroppedDown()) return;
    // Read before the list is reset to Before.
    const int Chosen = FList->ItemIndex();
    const int Before = FDropIndex;
    FPopup->SetVisible(false);
    if (GCloser) {
        qApp->removeEventFilter(GCloser);
        // deleteLater is used because this can run from inside the closer's own eventFilter,
        // through SetDroppedDown(false).
        GCloser->deleteLater();
        GCloser = nullptr;
    }
    FButtonDown = false;
    FList->SetItemIndex(Before);
    Invalidate();
    // UserSelect runs only for an accepted, different item, so OnSelect fires once per real
    // change. CBN_CLOSEUP is sent either way.
    if (Accept && Chosen >= 0 && Chosen != Before) UserSelect(Chosen);
    Perform(CN_COMMAND, MAKEWPARAM(0, CBN_CLOSEUP), static_cast<LPARAM>(WindowHandle()));
}

// -- Window --

TRect TCustomComboBox::ButtonRect() const {
    // csSimple has no button, so the rect is empty. The other styles put it at the right edge, as
    // wide as a vertical scroll bar.
    if (FStyle == csSimple) return {};
    const int BW = GetSystemMetrics(SM_CXVSCROLL);
    return Rect(ClientWidth() - BW, 0, ClientWidth(), ClientHeight());
}

TRect TCustomComboBox::EditRect() const {
    // csSimple keeps the edit in the top strip, EditHeight high and inset by 2. The other styles
    // run it from the left edge to the button.
    if (FStyle == csSimple) return Rect(2, 2, ClientWidth() - 2, EditHeight() - 2);
    return Rect(2, 1, ButtonRect().Left - 1, ClientHeight() - 1);
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // csSimple gets no client edge; Paint draws a sunken frame around its edit strip instead.
    if (FStyle != csSimple) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomComboBox::CreateWindowHandle(const TCreateParams& Params) {
    TCustomControl::CreateWindowHandle(Params);
    // FCreating keeps the native edit's creation from raising OnChange. Only styles that have an
    // edit get a native one.
    TFlagScope Creating(FCreating);
    if (HasEdit()) FCore->CreateNative(WindowOf(this));
    UpdateNative();
}

void TCustomComboBox::DestroyWnd() {
    // The list is closed without accepting before the native edit goes away.
    CloseList(false);
    FCore->DestroyNative();
    TCustomControl::DestroyWnd();
}

void TCustomComboBox::Loaded() {
    TCustomControl::Loaded();
    // Properties may be loaded in any order, so the list's style, item height and box height are
    // applied again once all are in.
    ApplyStyleToList();
    SetBounds(Left(), Top(), Width(), Height());
}

void TCustomComboBox::LayoutParts() {
    FCore->SetArea(EditRect());
    if (FStyle == csSimple) {
        FList->SetInDropDown(false);
        FList->SetParentFont(false);
        FList->SetFont(Font());
        FList->SetColor(Color());
        FList->SetParent(this);
        FList->SetAlign(alNone);
        // The list fills the client area below the edit. On a box shorter than the edit, its
        // height becomes 0.
        FList->SetBounds(0, EditHeight(), ClientWidth(), std::max(0, ClientHeight() - EditHeight()));
        FList->SetVisible(true);
    }
}

void TCustomComboBox::UpdateNative() {
    LayoutParts();
    FCore->ApplyLook(Font(), Color(), Enabled());
}

void TCustomComboBox::Paint() {
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    // csSimple fills only the edit strip; the list covers the rest.
    C->FillRect(FStyle == csSimple ? Rect(0, 0, Client.Right, EditHeight()) : Client);
    if (FStyle == csSimple) {
        TRect Frame = Rect(0, 0, Client.Right, EditHeight());
        DrawEdge(C, Frame, EDGE_SUNKEN, BF_RECT);
    }
    // Without an edit, the chosen item is drawn in the face through DrawItem with odComboBoxEdit.
    // It is highlighted only when the box is focused and the list is closed.
    if (!HasEdit()) {
        TRect Face = Rect(1, 1, ButtonRect().Left - 1, Client.Bottom - 1);
        TOwnerDrawState State{odComboBoxEdit};
        const bool Shown = FFocused && !DroppedDown();
        if (Shown) State += TOwnerDrawState{odSelected, odFocused};
        if (!Enabled()) State.Include(odDisabled);
        C->Font()->Assign(Font());
        C->Brush()->SetStyle(bsSolid);
        if (Shown) {
            C->Brush()->SetColor(clHighlight);
            C->Font()->SetColor(clHighlightText);
        } else {
            C->Brush()->SetColor(Color());
        }
        if (!Enabled()) C->Font()->SetColor(clGrayText);
        DrawItem(ItemIndex(), Face, State);
        if (Shown) C->DrawFocusRect(Face);
    }
    if (FStyle != csSimple) {
        TRect B = ButtonRect();
        // The button is drawn pushed while the list is open (FButtonDown).
        DrawFrameControl(C, B, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | (FButtonDown ? DFCS_PUSHED | DFCS_FLAT : 0) |
                             (!Enabled() ? DFCS_INACTIVE : 0));
    }
}

// -- Messages --

void TCustomComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    // Mouse messages go to the native edit's core first and then through normal dispatch, which
    // reaches WMLButtonDown and the other handlers.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        if (HasEdit()) FCore->Mouse(Message);
        TCustomControl::Dispatch(Message);
        return;
    case CN_COMMAND:
        return Crack(Message, this, &TCustomComboBox::CNCommand);
    default:
        TCustomControl::Dispatch(Message);
    }
}

void TCustomComboBox::CNCommand(TWMCommand& Message) {
    switch (Message.NotifyCode()) {
    // Every choice, whether by key, wheel, letter or list, reaches the events through here.
    case CBN_SELCHANGE:
        Click();
        Select();
        break;
    case CBN_EDITCHANGE:
        Change();
        break;
    case CBN_DROPDOWN:
        DropDown();
        break;
    case CBN_CLOSEUP:
        CloseUp();
        break;
    default:
        break;
    }
}

void TCustomComboBox::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_KEYDOWN:
        if (HasEdit()) FCore->KeyDown(Message);
        return;
    case WM_CHAR:
        if (HasEdit()) FCore->CharTyped(Message);
        return;
    case CB_GETCURSEL:
        // The CB_ messages are answered from the list and the core, so Perform gives the same
        // results as the property methods.
        Message.Result = ItemIndex();
        return;
    case CB_SETCURSEL:
        // The index comes from WParam. The result is the index after range checking, so 7 out of 5
        // items answers -1.
        SetItemIndex(static_cast<int>(static_cast<LPARAM>(Message.WParam)));
        Message.Result = ItemIndex();
        return;
    case CB_GETCOUNT:
        Message.Result = FList->Count();
        return;
    case CB_SHOWDROPDOWN:
        SetDroppedDown(Message.WParam != 0);
        Message.Result = 1;
        return;
    case CB_GETDROPPEDSTATE:
        Message.Result = DroppedDown() ? 1 : 0;
        return;
    case CB_LIMITTEXT:
        SetMaxLength(static_cast<int>(Message.WParam));
        Message.Result = 1;
        return;
    case CB_GETEDITSEL: {
        if (!HasEdit()) {
            // WParam and LParam carry pointers to the start and end. Each non-null one is written.
            if (Message.WParam) *reinterpret_cast<int*>(Message.WParam) = 0;
            if (Message.LParam) *reinterpret_cast<int*>(Message.LParam) = 0;
            Message.Result = 0;
            return;
        }
        TMessage M{EM_GETSEL, Message.WParam, Message.LParam, 0};
        FCore->HandleMessage(M);
        Message.Result = M.Result;
        return;
    }
    case CB_SETEDITSEL: {
        if (!HasEdit()) return;
        // Both words are read as signed 16-bit values, so 0xFFFF comes out as -1 and any negative
        // end means the end of the text.
        const int A = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(Message.LParam)));
        int B = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(Message.LParam)));
        if (B == 0xFFFF || B < 0) B = -1;
        FCore->Store->SetSel(A, B);
        Message.Result = 1;
        return;
    }
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_GETTEXTLENGTH:
        // Clipboard, undo and length go to the core. Without an edit, only WM_GETTEXTLENGTH gets
        // an answer, the length of the chosen item's text, and the others do nothing.
        if (HasEdit() && FCore->HandleMessage(Message)) return;
        if (Message.Msg == WM_GETTEXTLENGTH) {
            Message.Result = static_cast<LRESULT>(GetText().size());
            return;
        }
        return;
    default:
        TCustomControl::DefaultHandler(Message);
    }
}

void TCustomComboBox::WMGetDlgCode(TWMGetDlgCode& Message) {
    // The box asks for all keys only while the list is open, so that Return and Escape reach the
    // list rather than the dialog.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (DroppedDown() ? DLGC_WANTALLKEYS : 0);
}

void TCustomComboBox::WMSize(TWMSize& Message) {
    TCustomControl::WMSize(Message);
    LayoutParts();
    Invalidate();
}

void TCustomComboBox::WMKeyDown(TWMKeyDown& Message) {
    // F4 toggles the list. While the list is open, moves only change the list's preview, Return
    // accepts and Escape cancels. While it is closed, moves choose at once.
    if (DoKeyDown(Message)) return;
    const Word Key = Message.CharCode();
    const int Count = FList->Count();
    if (Key == VK_F4) {
        SetDroppedDown(!DroppedDown());
        return;
    }
    if (DroppedDown()) {
        const int Cur = FList->ItemIndex();
        // A page is one row less than DropDownCount, and at least 1. DropDownCount 8 gives 7.
        const int Page = std::max(1, FDropDownCount - 1);
        // -2 means no move, because -1 is already a real index meaning none.
        int Target = -2;
        switch (Key) {
        case VK_UP:
            Target = Cur - 1;
            break;
        case VK_DOWN:
            Target = Cur + 1;
            break;
        case VK_PRIOR:
            Target = Cur - Page;
            break;
        case VK_NEXT:
            Target = Cur + Page;
            break;
        case VK_HOME:
            Target = 0;
            break;
        case VK_END:
            Target = Count - 1;
            break;
        case VK_RETURN:
            CloseList(true);
            return;
        case VK_ESCAPE:
            CloseList(false);
            return;
        default:
            break;
        }
        if (Target != -2) {
            if (Count > 0) FList->SetItemIndex(std::clamp(Target, 0, Count - 1));
            return;
        }
    } else if (Count > 0) {
        const int Cur = ItemIndex();
        int Target = -2;
        switch (Key) {
        case VK_UP:
            // From no choice, Up and Down both go to the first item.
            Target = Cur < 0 ? 0 : Cur - 1;
            break;
        case VK_DOWN:
            Target = Cur < 0 ? 0 : Cur + 1;
            break;
        case VK_PRIOR:
            Target = Cur - std::max(1, FDropDownCount - 1);
            break;
        case VK_NEXT:
            Target = Cur + std::max(1, FDropDownCount - 1);
            break;
        case VK_HOME:
            // With an edit, Home and End are left for the caret.
            if (!HasEdit()) Target = 0;
            break;
        case VK_END:
            if (!HasEdit()) Target = Count - 1;
            break;
        default:
            break;
        }
        if (Target != -2) {
            Target = std::clamp(Target, 0, Count - 1);
            if (Target != Cur) UserSelect(Target);
            return;
        }
    }
    // Keys not used here reach DefaultHandler, which gives them to the native edit.
    DefaultHandler(Message);
}

void TCustomComboBox::WMSysKeyDown(TWMKeyDown& Message) {
    // Alt+Down and Alt+Up toggle the list for every style except csSimple.
    if ((Message.CharCode() == VK_DOWN || Message.CharCode() == VK_UP) && FStyle != csSimple) {
        if (DoKeyDown(Message)) return;
        SetDroppedDown(!DroppedDown());
        return;
    }
    TCustomControl::WMSysKeyDown(Message);
}

void TCustomComboBox::WMChar(TWMChar& Message) {
    if (DoKeyPress(Message)) return;
    // With an edit, characters are typed into it.
    if (HasEdit()) return DefaultHandler(Message);
    const Char Ch = static_cast<Char>(Message.CharCode());
    const int Count = FList->Count();
    // Control characters and an empty list do nothing.
    if (Ch < 32 || Count == 0) return;
    // A letter chooses the next item that starts with it.
    const int Start = ItemIndex() + 1;
    for (int K = 0; K < Count; ++K) {
        const int I = (Start + K) % Count;
        if (StartsText(String(1, Ch), FList->Items()->Strings(I))) {
            if (DroppedDown())
                FList->SetItemIndex(I);
            else if (I != ItemIndex())
                UserSelect(I);
            return;
        }
    }
}

void TCustomComboBox::WMLButtonDown(TWMMouse& Message) {
    // The box takes the focus before the click is handled.
    if (CanFocus() && !Focused()) SetFocus();
    const bool OnButton = PtInRect(ButtonRect(), Message.Pos());
    // With an edit, only the button opens the list. Without one, the whole face does.
    if (FStyle != csSimple && (OnButton || !HasEdit())) SetDroppedDown(!DroppedDown());
    TCustomControl::WMLButtonDown(Message);
}

void TCustomComboBox::WMSetFocus(TWMSetFocus& Message) {
    TCustomControl::WMSetFocus(Message);
    FFocused = true;
    FCore->FocusChanged(true);
    Invalidate();
}

void TCustomComboBox::WMKillFocus(TWMKillFocus& Message) {
    TCustomControl::WMKillFocus(Message);
    FFocused = false;
    // Losing the focus closes the list without accepting.
    CloseList(false);
    FCore->FocusChanged(false);
    Invalidate();
}

void TCustomComboBox::CMEnter(TMessage& Message) {
    // Entering the box selects its whole text.
    if (HasEdit()) FCore->Store->SetSel(0, -1);
    TCustomControl::CMEnter(Message);
}

void TCustomComboBox::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    FList->SetFont(Font());
    // SetBounds runs again because the height follows the font.
    SetBounds(Left(), Top(), Width(), Height());
    UpdateNative();
}

void TCustomComboBox::CMColorChanged(TMessage& Message) {
    TCustomControl::CMColorChanged(Message);
    FList->SetColor(Color());
    FCore->ApplyLook(Font(), Color(), Enabled());
}

void TCustomComboBox::CMEnabledChanged(TMessage& Message) {
    TCustomControl::CMEnabledChanged(Message);
    FCore->ApplyLook(Font(), Color(), Enabled());
    // Only csSimple's list is a child of the box that can be seen, so only it follows the enabled
    // state.
    if (FStyle == csSimple) FList->SetEnabled(Enabled());
}

bool TCustomComboBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    // WHEEL_DELTA is 120 per notch, so 240 gives 2 steps. A partial turn of 60 gives 0 and is not
    // handled.
    const int Steps = WheelDelta / WHEEL_DELTA;
    if (Steps == 0 || FList->Count() == 0) return false;
    if (DroppedDown()) {
        // While the list is open, the wheel scrolls it and chooses nothing.
        FList->SetTopIndex(FList->TopIndex() - Steps);
        return true;
    }
    // A positive delta moves to an earlier item: from index 5, one notch up chooses 4. The result
    // is clamped to the list's ends.
    const int Target = std::clamp(ItemIndex() - Steps, 0, FList->Count() - 1);
    if (Target != ItemIndex()) UserSelect(Target);
    return true;
}

void RegisterComboBoxParts() {
    RegisterClass(TComboList::StaticClass());
    RegisterClass(TComboPopup::StaticClass());
}
