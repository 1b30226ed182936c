/*
 * Converts shortcuts between packed words, key and shift pairs, and text, and implements the tree
 * of menu items and the menus that own it. Each item keeps its sub-items in a vector and a pointer
 * back to its parent. Only a menu's root item carries the menu pointer, so every setter climbs to
 * the root through GetParentMenu, and the menu passes the change to OnChange and to each
 * registered view. A TMenuActionLink pushes an action's changes onto its item only while the
 * item's value still equals the action's. Shortcut lookup walks the tree depth first and clicks
 * the first matching item if it is enabled.
 */
#include "platform/gui/Menus.h"

#include "platform/base/Strings.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Keyboard.h"

#include <algorithm>

// ---- Shortcuts --------------------------------------------------------------------------------

namespace {

// Removes Front from the start of Text when Text starts with it (without regard to case).
bool TakeFront(String& Text, const String& Front) {
    // The size test makes a Text shorter than Front fail. For example, Text "Ctrl+S" with Front
    // "Ctrl+" returns true and leaves "S".
    if (Text.size() < Front.size() || !AnsiSameText(Text.substr(0, Front.size()), Front)) return false;
    Text.erase(0, Front.size());
    return true;
}

} // namespace

TShortCut ShortCut(Word Key, TShiftState Shift) {
    // Only the low byte holds the key. For example, 'S' (0x53) with Ctrl gives 0x4053.
    if (Key > 0xFF) return 0;
    TShortCut Result = Key;
    if (Shift.Contains(ssShift)) Result |= scShift;
    if (Shift.Contains(ssCtrl)) Result |= scCtrl;
    if (Shift.Contains(ssAlt)) Result |= scAlt;
    return Result;
}

void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift) {
    // Key keeps every bit except the three modifier bits. For example, 0xC053 gives Key 0x53 with
    // Ctrl and Alt.
    Key = ShortCut & ~(scShift | scCtrl | scAlt);
    Shift = TShiftState();
    if (ShortCut & scShift) Shift.Include(ssShift);
    if (ShortCut & scCtrl) Shift.Include(ssCtrl);
    if (ShortCut & scAlt) Shift.Include(ssAlt);
}

String ShortCutToText(TShortCut ShortCut) {
    // Only the low byte is named. If KeyName has no name for it, the whole text is empty,
    // modifiers included.
    const String Name = KeyName(Word(ShortCut & 0xFF));
    if (Name.empty()) return String();
    String Result;
    // Modifiers always come out in the order Shift, Ctrl, Alt, whatever order they were parsed in.
    if (ShortCut & scShift) Result += u"Shift+";
    if (ShortCut & scCtrl) Result += u"Ctrl+";
    if (ShortCut & scAlt) Result += u"Alt+";
    return Result + Name;
}

TShortCut TextToShortCut(const String& Text) {
    String Rest = Text;
    TShortCut Shift = 0;
    // Strips modifier prefixes in any order and ORs them together. For example, "Alt+Ctrl+S" gives
    // scAlt|scCtrl and leaves Rest as "S". A repeated modifier just sets the same bit again.
    while (true) {
        if (TakeFront(Rest, u"Shift+"))
            Shift |= scShift;
        else if ((Rest.size() > 1 && TakeFront(Rest, u"^")) || TakeFront(Rest, u"Ctrl+"))
            Shift |= scCtrl; // "^" alone is a key's name (a dead key's)
        else if (TakeFront(Rest, u"Alt+"))
            Shift |= scAlt;
        else
            break;
    }
    // Text made only of modifiers, such as "Ctrl+", has no key and gives 0.
    if (Rest.empty()) return 0;
    // Linear search of KeyName from 0x08 through 0xFF, compared without regard to case; the lowest
    // matching code wins. Codes below 0x08 are never found.
    for (int Key = 0x08; Key <= 0xFF; ++Key)
        if (AnsiSameText(Rest, KeyName(Word(Key)))) return TShortCut(Key | Shift);
    return 0;
}

// A single '&' is dropped and "&&" becomes one '&'. For example, "Save &As" gives "Save As",
// "A&&B" gives "A&B", and a trailing lone '&' vanishes.
String StripHotkey(const String& Text) {
    String Result;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == u'&') {
            if (I + 1 < Text.size() && Text[I + 1] == u'&') Result += u'&', ++I;
            continue;
        }
        Result += Text[I];
    }
    return Result;
}

// ---- The menu item's action link -------------------------------------------------------------

class TMenuActionLink : public TActionLink {
public:
    // FItem keeps the client as a TMenuItem so the overrides can read and set the item's
    // properties directly.
    explicit TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient), FItem(AClient) {}

    // Each Is…Linked override reads the action's current values through this cast.
    TCustomAction* Custom() const { return dynamic_cast<TCustomAction*>(FAction); }

    // Each Is…Linked override adds a condition to the base test: the item's value must still equal
    // the action's. An item whose property was set to differ from the action's stops following
    // that property.
    bool IsCaptionLinked() const override {
        return TActionLink::IsCaptionLinked() && FItem->Caption() == Custom()->Caption();
    }
    bool IsCheckedLinked() const override {
        return TActionLink::IsCheckedLinked() && FItem->Checked() == Custom()->Checked();
    }
    bool IsEnabledLinked() const override {
        return TActionLink::IsEnabledLinked() && FItem->Enabled() == Custom()->Enabled();
    }
    bool IsGroupIndexLinked() const override {
        return TActionLink::IsGroupIndexLinked() && FItem->GroupIndex() == Custom()->GroupIndex();
    }
    bool IsHelpContextLinked() const override {
        return TActionLink::IsHelpContextLinked() && FItem->HelpContext() == Custom()->HelpContext();
    }
    bool IsHintLinked() const override {
        return TActionLink::IsHintLinked() && FItem->Hint() == Custom()->Hint();
    }
    bool IsImageIndexLinked() const override {
        return TActionLink::IsImageIndexLinked() && FItem->ImageIndex() == Custom()->ImageIndex();
    }
    bool IsShortCutLinked() const override {
        return TActionLink::IsShortCutLinked() && FItem->ShortCut() == Custom()->ShortCut();
    }
    bool IsVisibleLinked() const override {
        return TActionLink::IsVisibleLinked() && FItem->Visible() == Custom()->Visible();
    }
    bool IsAutoCheckLinked() const override {
        return TActionLink::IsAutoCheckLinked() && FItem->AutoCheck() == Custom()->AutoCheck();
    }

    // Each setter forwards Value to the item only while the matching Is…Linked holds.
    void SetAutoCheck(bool Value) override {
        if (IsAutoCheckLinked()) FItem->SetAutoCheck(Value);
    }
    void SetCaption(const String& Value) override {
        if (IsCaptionLinked()) FItem->SetCaption(Value);
    }
    void SetChecked(bool Value) override {
        if (IsCheckedLinked()) FItem->SetChecked(Value);
    }
    void SetEnabled(bool Value) override {
        if (IsEnabledLinked()) FItem->SetEnabled(Value);
    }
    void SetGroupIndex(int Value) override {
        // The int is narrowed to Byte, so 257 becomes 1.
        if (IsGroupIndexLinked()) FItem->SetGroupIndex(Byte(Value));
    }
    void SetHelpContext(int Value) override {
        if (IsHelpContextLinked()) FItem->SetHelpContext(Value);
    }
    void SetHint(const String& Value) override {
        if (IsHintLinked()) FItem->SetHint(Value);
    }
    void SetImageIndex(int Value) override {
        if (IsImageIndexLinked()) FItem->SetImageIndex(Value);
    }
    void SetShortCut(TShortCut Value) override {
        if (IsShortCutLinked()) FItem->SetShortCut(Value);
    }
    void SetVisible(bool Value) override {
        if (IsVisibleLinked()) FItem->SetVisible(Value);
    }

private:
    // FItem is the client the link was made for; the link does not delete it.
    TMenuItem* FItem;
};

// ---- TMenuItem --------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Detaches from the parent first, then deletes the sub-items from the back.
TMenuItem::~TMenuItem() {
    if (FParent) FParent->Remove(this);
    while (!FItems.empty()) {
        TMenuItem* Item = FItems.back();
        // Clearing the child's parent first keeps the child's destructor from calling Remove on
        // this item while this loop owns the vector.
        Item->FParent = nullptr;
        FItems.pop_back();
        delete Item;
    }
    FActionLink.reset();
}

// Registers the streamed properties. Each Default matches the field's initializer in the header.
void TMenuItem::Published(TPublisher<TMenuItem>& P) {
    P.Property(u"Action", &TMenuItem::Action, &TMenuItem::SetAction);
    P.Property(u"AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(false);
    P.Property(u"Break", &TMenuItem::Break, &TMenuItem::SetBreak).Default(mbNone);
    P.Property(u"Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
    P.Property(u"Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
    P.Property(u"Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false);
    P.Property(u"Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
    P.Property(u"GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0);
    P.Property(u"HelpContext", &TMenuItem::HelpContext, &TMenuItem::SetHelpContext).Default(0);
    P.Property(u"Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
    P.Property(u"ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1);
    P.Property(u"RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false);
    P.Property(u"ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0);
    P.Property(u"Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
    P.Property(u"OnClick", &TMenuItem::OnClick);
}

void TMenuItem::SetBreak(TMenuBreak Value) {
    if (FBreak == Value) return;
    FBreak = Value;
    MenuChanged(true);
}

void TMenuItem::SetCaption(const String& Value) {
    if (FCaption == Value) return;
    // A rebuild is needed only when the caption turns into or out of the "-" separator. For
    // example, "Open" to "-" rebuilds, while "Open" to "Save" does not.
    const bool Rebuild = IsLine() != (Value == u"-");
    FCaption = Value;
    MenuChanged(Rebuild);
}

void TMenuItem::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    // Only checking enforces radio exclusivity; unchecking never touches siblings.
    if (Value && FRadioItem) TurnSiblingsOff();
    MenuChanged(false);
}

void TMenuItem::TurnSiblingsOff() {
    if (!FParent) return;
    // Iterates over a copy, so the loop stays valid even if something reached through MenuChanged
    // changes the parent's list. Only radio siblings with the same GroupIndex are unchecked.
    for (TMenuItem* Item : std::vector<TMenuItem*>(FParent->FItems))
        if (Item != this && Item->FRadioItem && Item->FGroupIndex == FGroupIndex) Item->SetChecked(false);
}

void TMenuItem::SetRadioItem(bool Value) {
    if (FRadioItem == Value) return;
    FRadioItem = Value;
    // An item that becomes a radio item while checked takes over its group at once.
    if (FChecked && FRadioItem) TurnSiblingsOff();
    MenuChanged(false);
}

void TMenuItem::SetGroupIndex(Byte Value) {
    if (FGroupIndex == Value) return;
    FGroupIndex = Value;
    // Joining another group while checked and radio unchecks that group's other radio items.
    if (FChecked && FRadioItem) TurnSiblingsOff();
    MenuChanged(false);
}

void TMenuItem::SetAutoCheck(bool Value) {
    if (FAutoCheck == Value) return;
    FAutoCheck = Value;
    MenuChanged(false);
}

void TMenuItem::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    MenuChanged(false);
}

void TMenuItem::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    MenuChanged(false);
}

void TMenuItem::SetDefault(bool Value) {
    if (FDefault == Value) return;
    FDefault = Value;
    MenuChanged(false);
}

void TMenuItem::SetShortCut(TShortCut Value) {
    if (FShortCut == Value) return;
    FShortCut = Value;
    MenuChanged(false);
}

void TMenuItem::SetImageIndex(int Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    MenuChanged(false);
}

void TMenuItem::SetHint(const String& Value) {
    if (FHint == Value) return;
    FHint = Value;
    MenuChanged(false);
}

// Unlike the other setters, this one has no equality test and sends no MenuChanged.
void TMenuItem::SetHelpContext(int Value) {
    FHelpContext = Value;
}

TBasicAction* TMenuItem::Action() const {
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TMenuItem::SetAction(TBasicAction* Value) {
    // While the item is still loading, CheckDefaults is true, so properties read from the stream
    // are not overwritten. Loaded repeats the copy once loading ends.
    LinkClientToAction(this, FActionLink, Value,
                       [this](TBasicAction* A) { ActionChange(A, ComponentState().Contains(csLoading)); });
}

// An action that is not a TCustomAction is ignored. With CheckDefaults, only properties still at
// their initial values are copied. For example, a loaded Caption "Open" stays, while an empty Hint
// takes the action's.
void TMenuItem::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A) return;
    if (!CheckDefaults || FCaption.empty()) SetCaption(A->Caption());
    if (!CheckDefaults || !FChecked) SetChecked(A->Checked());
    if (!CheckDefaults || FEnabled) SetEnabled(A->Enabled());
    if (!CheckDefaults || FHelpContext == 0) SetHelpContext(A->HelpContext());
    if (!CheckDefaults || FHint.empty()) SetHint(A->Hint());
    if (!CheckDefaults || FImageIndex == -1) SetImageIndex(A->ImageIndex());
    if (!CheckDefaults || FShortCut == 0) SetShortCut(A->ShortCut());
    if (!CheckDefaults || FVisible) SetVisible(A->Visible());
    if (!CheckDefaults || !FAutoCheck) SetAutoCheck(A->AutoCheck());
    // The action's int GroupIndex is narrowed to Byte.
    if (!CheckDefaults || FGroupIndex == 0) SetGroupIndex(Byte(A->GroupIndex()));
}

void TMenuItem::Loaded() {
    TComponent::Loaded();
    // Applies the action after streaming, keeping the values the item loaded for itself.
    if (TBasicAction* A = Action()) ActionChange(A, true);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // If the linked action is freed, the link is dropped.
    if (Operation == opRemove && AComponent == Action()) SetAction(nullptr);
}

TMenuItem* TMenuItem::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EMenuError(u"Menu index out of range");
    return FItems[Index];
}

int TMenuItem::MenuIndex() const {
    return FParent ? FParent->IndexOf(this) : -1;
}

void TMenuItem::SetMenuIndex(int Value) {
    if (!FParent) return;
    TMenuItem* P = FParent;
    const int Current = MenuIndex();
    // Value is clamped into the parent's range: 99 in a three-item parent gives 2, and -5 gives 0.
    // The index is erased before the insert. For example, moving A from 0 to 2 in [A,B,C] gives
    // [B,C,A].
    const int Target = std::clamp(Value, 0, P->Count() - 1);
    if (Current == Target) return;
    P->FItems.erase(P->FItems.begin() + Current);
    P->FItems.insert(P->FItems.begin() + Target, this);
    P->MenuChanged(true);
}

void TMenuItem::Add(TMenuItem* Item) {
    Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item) return;
    // The parent check comes before the index check, so an item already in a menu always raises
    // "inserted twice".
    if (Item->FParent) throw EMenuError(u"Menu inserted twice");
    if (Index < 0 || Index > Count()) throw EMenuError(u"Menu index out of range");
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    // A checked radio item arriving in a new parent unchecks the radio items of its group there.
    if (Item->FChecked && Item->FRadioItem) Item->TurnSiblingsOff();
    MenuChanged(true);
}

// Items raises for a bad Index before anything is erased. The caller then owns the detached item.
void TMenuItem::Delete(int Index) {
    TMenuItem* Item = Items(Index);
    FItems.erase(FItems.begin() + Index);
    Item->FParent = nullptr;
    MenuChanged(true);
}

void TMenuItem::Remove(TMenuItem* Item) {
    const int Index = IndexOf(Item);
    // An item of another parent is rejected here rather than erased at a wrong position.
    if (Index < 0) throw EMenuError(u"Sub-menu is not in menu");
    Delete(Index);
}

// The loop relies on each destructor calling Remove on its parent. Without that removal, the
// vector would never shrink.
void TMenuItem::Clear() {
    while (!FItems.empty())
        delete FItems.back(); // takes itself out
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    const auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

// Searches direct sub-items only, in order; the first match wins.
TMenuItem* TMenuItem::Find(const String& ACaption) const {
    const String Wanted = StripHotkey(ACaption);
    for (TMenuItem* Item : FItems)
        if (AnsiSameText(StripHotkey(Item->FCaption), Wanted)) return Item;
    return nullptr;
}

// Only a root item has FMenu set. An item in a tree not under a menu reaches a root whose FMenu is
// null.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* Item = this;
    while (Item->FParent)
        Item = Item->FParent;
    return Item->FMenu;
}

void TMenuItem::Click() {
    if (!FEnabled) return;
    // The item toggles Checked itself only when it has no link whose AutoCheck is linked.
    if (FAutoCheck && !(FActionLink && FActionLink->IsAutoCheckLinked())) SetChecked(!FChecked);
    // OnClick takes precedence; the action runs only if the item has no OnClick.
    if (OnClick)
        OnClick(this);
    else if (FActionLink)
        FActionLink->Execute(this);
}

void TMenuItem::InitiateAction() {
    if (FActionLink) FActionLink->Update();
}

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
    const TMenuItem* P = Parent();
    // TopLevel holds only for direct sub-items of a TMainMenu's root, that is, menu-bar entries.
    MeasureMenuItem(this, ACanvas, Width, Height, P && P->FMenu && dynamic_cast<TMainMenu*>(P->FMenu));
    if (OnMeasureItem) OnMeasureItem(this, ACanvas, Width, Height);
}

void TMenuItem::DrawItem(TCanvas* ACanvas, const TRect& ARect, bool Selected) {
    if (OnDrawItem) OnDrawItem(this, ACanvas, ARect, Selected);
}

void TMenuItem::AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel) {
    // Either handler replaces the default painting. DrawItem's Selected comes from odSelected.
    if (OnDrawItem || OnAdvancedDrawItem) {
        DrawItem(ACanvas, ARect, State.Contains(odSelected));
        if (OnAdvancedDrawItem) OnAdvancedDrawItem(this, ACanvas, ARect, State);
        return;
    }
    DrawMenuItem(this, ACanvas, ARect, State, TopLevel, DefaultMenuItemLook(this));
}

void TMenuItem::MenuChanged(bool Rebuild) {
    // No notifications are sent while the item is being destroyed.
    if (ComponentState().Contains(csDestroying)) return;
    // A loose item has no menu, so nothing is notified.
    if (TMenu* Menu = GetParentMenu()) Menu->MenuChanged(Menu, this, Rebuild);
}

// ---- TMenu ------------------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)),
      FImageChangeLink(std::make_unique<TChangeLink>()) {
    // Marking the root lets GetParentMenu find this menu from any item in the tree.
    FItems->FMenu = this;
    // An image-list change refreshes the views without a rebuild.
    FImageChangeLink->OnChange = [this](TObject*) { MenuChanged(this, nullptr, false); };
}

// Each view is told over a copy, since MenuDestroying may call RemoveView. The sub-items are
// deleted next, and the root goes with FItems.
TMenu::~TMenu() {
    for (TMenuView* View : std::vector<TMenuView*>(FViews))
        View->MenuDestroying();
    FViews.clear();
    FItems->Clear();
}

void TMenu::Published(TPublisher<TMenu>& P) {
    P.Property(u"Images", &TMenu::Images, &TMenu::SetImages);
    P.Property(u"OwnerDraw", &TMenu::OwnerDraw, &TMenu::SetOwnerDraw).Default(false);
}

// Moves the change-link registration and the free notification from the old list to the new one.
// Notification can then clear Images when the list is freed.
void TMenu::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages->RemoveFreeNotification(this);
    }
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        FImages->FreeNotification(this);
    }
    MenuChanged(this, nullptr, false);
}

void TMenu::SetOwnerDraw(bool Value) {
    if (FOwnerDraw == Value) return;
    FOwnerDraw = Value;
    MenuChanged(this, nullptr, true);
}

void TMenu::SetRightToLeft(bool Value) {
    if (FRightToLeft == Value) return;
    FRightToLeft = Value;
    MenuChanged(this, nullptr, true);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

void TMenu::MenuChanged(TObject* Sender, TMenuItem* Source, bool Rebuild) {
    // While the menu is being destroyed, neither OnChange nor the views hear of changes.
    if (ComponentState().Contains(csDestroying)) return;
    if (OnChange) OnChange(Sender, Source, Rebuild);
    // Iterates over a copy because a view may add or remove views while handling the change.
    for (TMenuView* View : std::vector<TMenuView*>(FViews))
        View->MenuChanged(Source, Rebuild);
}

void TMenu::AddView(TMenuView* View) {
    // Adding a view twice has no effect.
    if (std::find(FViews.begin(), FViews.end(), View) == FViews.end()) FViews.push_back(View);
}

void TMenu::RemoveView(TMenuView* View) {
    // Removes every entry of View; a view never added is ignored.
    std::erase(FViews, View);
}

namespace {

// Depth first: an item is checked before its sub-items, and its sub-items before its later
// siblings.
TMenuItem* FindShortCut(const TMenuItem* Parent, TShortCut Value) {
    for (int I = 0; I < Parent->Count(); ++I) {
        TMenuItem* Item = Parent->Items(I);
        if (Item->ShortCut() == Value) return Item;
        if (TMenuItem* Found = FindShortCut(Item, Value)) return Found;
    }
    return nullptr;
}

} // namespace

TMenuItem* TMenu::FindItem(TShortCut Value) const {
    // 0 is never searched, since every item without a shortcut has 0.
    return Value ? FindShortCut(FItems.get(), Value) : nullptr;
}

bool TMenu::IsShortCut(Word Key, TShiftState Shift) {
    // A key above 0xFF packs to 0, so it finds no item.
    TMenuItem* Item = FindItem(::ShortCut(Key, Shift));
    if (!Item) return false;
    // The action updates before Enabled is read, so its OnUpdate can disable the item and refuse
    // the key.
    Item->InitiateAction();
    if (!Item->Enabled()) return false;
    Item->Click();
    return true;
}
