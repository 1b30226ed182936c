/*
 * Ties actions, the client links that show them, and the action lists that hold them. A link adds
 * itself to its action's FClients, and a TCustomAction setter hands the new value to every
 * TActionLink before storing it and calling Change, which reaches OnChange, each link and the
 * owning list. Execute and Update on a contained action try a chain of handlers in turn: the list,
 * the application, the action's own event, then the active form. Each list sits in a mutex-guarded
 * registry from construction to destruction. The idle update and shortcut dispatch work on
 * snapshots of lists and actions and recheck liveness, because any handler they run may free a
 * list or an action.
 */
#include "platform/gui/ActnList.h"

#include "platform/base/Strings.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"

#include <algorithm>
#include <mutex>

// ---- Links ------------------------------------------------------------------------------------

TBasicActionLink::TBasicActionLink(TObject* AClient) : FClient(AClient) {}

// Leaving the action here takes this link out of the action's FClients, so the action never keeps
// a pointer to a destroyed link.
TBasicActionLink::~TBasicActionLink() {
    SetAction(nullptr);
}

void TBasicActionLink::SetAction(TBasicAction* Value) {
    // The early return for the same action keeps FClients free of duplicate entries for one link.
    if (FAction == Value) return;
    if (FAction) std::erase(FAction->FClients, this);
    FAction = Value;
    if (FAction) FAction->FClients.push_back(this);
}

// A keeps the action that ran, so the reset still reaches it if the handler points this link
// elsewhere; the scope guard clears ActionComponent even when Execute throws.
bool TBasicActionLink::Execute(TComponent* AComponent) {
    if (!FAction) return false;
    TBasicAction* A = FAction;
    A->SetActionComponent(AComponent);
    TScopeExit Reset([A] { A->SetActionComponent(nullptr); });
    return A->Execute();
}

// False both with no action and when the action's Update reports that nothing handled it.
bool TBasicActionLink::Update() {
    return FAction && FAction->Update();
}

void TBasicActionLink::Change() {
    if (OnChange) OnChange(FAction);
}

namespace {

bool IsCustom(const TBasicAction* A) {
    return dynamic_cast<const TCustomAction*>(A) != nullptr;
}

} // namespace

// With a shortcut set and a hint of "Save", the hint becomes "Save (Ctrl+S)". A shortcut of 0 or
// an empty hint leaves it unchanged. The hint is always shown.
bool TActionLink::DoShowHint(String& HintStr) {
    const auto* A = dynamic_cast<const TCustomAction*>(FAction);
    if (A && Application && Application->HintShortCuts() && A->ShortCut() != 0 && !HintStr.empty())
        HintStr += u" (" + ShortCutToText(A->ShortCut()) + u")";
    return true;
}

// Each of these ten base checks is true only for a TCustomAction; a null action casts to null and
// gives false.
bool TActionLink::IsCaptionLinked() const {
    return IsCustom(FAction);
}
bool TActionLink::IsCheckedLinked() const {
    return IsCustom(FAction);
}
bool TActionLink::IsEnabledLinked() const {
    return IsCustom(FAction);
}
bool TActionLink::IsGroupIndexLinked() const {
    return IsCustom(FAction);
}
bool TActionLink::IsHelpContextLinked() const {
    return IsCustom(FAction);
}
bool TActionLink::IsHintLinked() const {
    return IsCustom(FAction);
}
bool TActionLink::IsImageIndexLinked() const {
    return IsCustom(FAction);
}
bool TActionLink::IsShortCutLinked() const {
    return IsCustom(FAction);
}
bool TActionLink::IsVisibleLinked() const {
    return IsCustom(FAction);
}
bool TActionLink::IsAutoCheckLinked() const {
    return IsCustom(FAction);
}

// ---- A control's link ---------------------------------------------------------------------------

TControlActionLink::TControlActionLink(TControl* AClient) : TActionLink(AClient), FControl(AClient) {}

// Null when the action is no TCustomAction; the overrides below only call it after the inherited
// check has passed.
TCustomAction* TControlActionLink::Custom() const {
    return dynamic_cast<TCustomAction*>(FAction);
}
// The TCustomAction setters call the links before storing the new value, so this compares the
// control with the action's old caption. A control still showing "Open" follows a change to
// "Open..."; one changed to "Load" keeps its own caption.
bool TControlActionLink::IsCaptionLinked() const {
    return TActionLink::IsCaptionLinked() && FControl->Caption() == Custom()->Caption();
}
bool TControlActionLink::IsEnabledLinked() const {
    return TActionLink::IsEnabledLinked() && FControl->Enabled() == Custom()->Enabled();
}
bool TControlActionLink::IsHintLinked() const {
    return TActionLink::IsHintLinked() && FControl->Hint() == Custom()->Hint();
}
bool TControlActionLink::IsVisibleLinked() const {
    return TActionLink::IsVisibleLinked() && FControl->Visible() == Custom()->Visible();
}
// Each setter here passes the value on only while the property is still linked.
void TControlActionLink::SetCaption(const String& Value) {
    if (IsCaptionLinked()) FControl->SetCaption(Value);
}
void TControlActionLink::SetEnabled(bool Value) {
    if (IsEnabledLinked()) FControl->SetEnabled(Value);
}
void TControlActionLink::SetHint(const String& Value) {
    if (IsHintLinked()) FControl->SetHint(Value);
}
void TControlActionLink::SetVisible(bool Value) {
    if (IsVisibleLinked()) FControl->SetVisible(Value);
}

// With CheckDefaults, the caption and hint are taken only when empty, and Enabled and Visible only
// while still true. A control that was loaded disabled stays disabled. An action that is no
// TCustomAction changes nothing.
void ControlActionChange(TControl* Control, TBasicAction* Action, bool CheckDefaults) {
    auto* A = dynamic_cast<TCustomAction*>(Action);
    if (!A) return;
    if (!CheckDefaults || Control->Caption().empty()) Control->SetCaption(A->Caption());
    if (!CheckDefaults || Control->Enabled()) Control->SetEnabled(A->Enabled());
    if (!CheckDefaults || Control->Hint().empty()) Control->SetHint(A->Hint());
    if (!CheckDefaults || Control->Visible()) Control->SetVisible(A->Visible());
}

// ---- TBasicAction -----------------------------------------------------------------------------

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

// Each SetAction(nullptr) erases that link from FClients, so the loop shrinks the vector and ends.
TBasicAction::~TBasicAction() {
    // Clients learnt through their free notifications; any link left lets go here.
    while (!FClients.empty())
        FClients.back()->SetAction(nullptr);
}

bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

// The free notification lets Notification clear the pointer if the component is destroyed while
// the action runs.
void TBasicAction::SetActionComponent(TComponent* Value) {
    if (FActionComponent == Value) return;
    if (FActionComponent) FActionComponent->RemoveFreeNotification(this);
    FActionComponent = Value;
    if (FActionComponent) FActionComponent->FreeNotification(this);
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FActionComponent) FActionComponent = nullptr;
}

void TBasicAction::Change() {
    if (OnChange) OnChange(this);
    // Iterating over a copy keeps the loop valid when a link's handler changes this action's set
    // of clients.
    for (TBasicActionLink* Link : std::vector<TBasicActionLink*>(FClients))
        Link->Change();
}

// ---- TContainedAction -------------------------------------------------------------------------

TContainedAction::~TContainedAction() {
    // Leaving the list keeps its FActions free of a pointer to this action; the list's own
    // destructor relies on this to empty itself.
    if (FActionList) FActionList->RemoveAction(this);
}

namespace {

// Offers an action that nobody handled to the active form's focused control, then to the form.
template <class F> bool OfferToActiveForm(F Offer) {
    // False with no Screen or no active form.
    TCustomForm* Form = Screen ? Screen->ActiveCustomForm() : nullptr;
    if (!Form) return false;
    TWinControl* Focused = Form->ActiveControl();
    return (Focused && Offer(Focused)) || Offer(Form);
}

} // namespace

// Stops at the first handler that reports true. TBasicAction::Execute reports true whenever
// OnExecute is assigned, so the active form is offered the action only when OnExecute is empty.
bool TContainedAction::Execute() {
    return (FActionList && FActionList->ExecuteAction(this)) ||
           (Application && Application->ExecuteAction(this)) || TBasicAction::Execute() ||
           OfferToActiveForm([this](TControl* C) { return C->ExecuteAction(this); });
}

bool TContainedAction::Update() {
    return (FActionList && FActionList->UpdateAction(this)) ||
           (Application && Application->UpdateAction(this)) || TBasicAction::Update() ||
           OfferToActiveForm([this](TControl* C) { return C->UpdateAction(this); });
}

// FActionList is never assigned here. RemoveAction clears it and AddAction sets it, so passing
// null simply leaves the list.
void TContainedAction::SetActionList(TCustomActionList* Value) {
    if (FActionList == Value) return;
    if (FActionList) FActionList->RemoveAction(this);
    if (Value) Value->AddAction(this);
}

// A new category tells the list only; the clients' links are not told.
void TContainedAction::SetCategory(const String& Value) {
    if (FCategory == Value) return;
    FCategory = Value;
    if (FActionList) FActionList->Change();
}

// A linear search, so its cost grows with the size of the list.
int TContainedAction::Index() const {
    if (!FActionList) return -1;
    const auto& List = FActionList->FActions;
    return int(std::find(List.begin(), List.end(), this) - List.begin());
}

// Clamps to the list's range: with four actions, SetIndex(10) moves to 3 and SetIndex(-2) to 0.
// For [a,b,c,d], b.SetIndex(3) erases b to give [a,c,d], then inserts at 3 to give [a,c,d,b].
void TContainedAction::SetIndex(int Value) {
    const int Current = Index();
    if (Current < 0) return;
    auto& List = FActionList->FActions;
    const int Target = std::clamp(Value, 0, int(List.size()) - 1);
    if (Target == Current) return;
    List.erase(List.begin() + Current);
    List.insert(List.begin() + Target, this);
    FActionList->Change();
}

// Any state other than asNormal counts as suspended.
bool TContainedAction::Suspended() const {
    return FActionList && FActionList->State() != asNormal;
}

// The list is told after OnChange and the links.
void TContainedAction::Change() {
    TBasicAction::Change();
    if (FActionList) FActionList->Change();
}

// ---- TShortCutList ----------------------------------------------------------------------------

int TShortCutList::IndexOfShortCut(TShortCut ShortCut) const {
    // Zero means no shortcut and never matches. ShortCuts parses the line's text on each
    // comparison.
    if (ShortCut == 0) return -1;
    for (int I = 0; I < Count(); ++I)
        if (ShortCuts(I) == ShortCut) return I;
    return -1;
}

// ---- TCustomAction ----------------------------------------------------------------------------

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

TCustomAction::~TCustomAction() = default;

// Works on a copy of FClients, and skips links that are only TBasicActionLinks.
template <class F> void TCustomAction::ForEachLink(F Fn) {
    for (TBasicActionLink* Link : std::vector<TBasicActionLink*>(FClients))
        if (auto* L = dynamic_cast<TActionLink*>(Link)) Fn(L);
}

// Update runs first, so handlers may change Enabled before it is checked. AutoCheck always checks
// an unchecked action, but unchecks a checked one only when GroupIndex is 0. The toggle happens
// before the handlers run, so they see the new Checked. A disabled action runs nothing and returns
// false.
bool TCustomAction::Execute() {
    if (Suspended()) return false;
    Update();
    if (FEnabled && FAutoCheck && (!FChecked || FGroupIndex == 0)) SetChecked(!FChecked);
    return FEnabled && TContainedAction::Execute();
}

// This can only disable the action; nothing in Update enables it again.
bool TCustomAction::Update() {
    if (Suspended()) return false;
    const bool Handled = TContainedAction::Update();
    if (!Handled && FEnabled && FDisableIfNoHandler && !OnExecute) SetEnabled(false);
    return Handled;
}

// Each setter below follows the same order: the links first, then the field, then Change.
void TCustomAction::SetCaption(const String& Value) {
    if (FCaption == Value) return;
    ForEachLink([&](TActionLink* L) { L->SetCaption(Value); });
    FCaption = Value;
    Change();
}

// The early return on FChecking stops nested calls on this action while it is set. Checking an
// action of GroupIndex 3 unchecks every other TCustomAction of group 3 in the same list; a
// GroupIndex of 0 or below forms no group.
void TCustomAction::SetChecked(bool Value) {
    if (FChecking || FChecked == Value) return;
    TFlagScope Checking(FChecking);
    ForEachLink([&](TActionLink* L) { L->SetChecked(Value); });
    FChecked = Value;
    if (FChecked && FGroupIndex > 0 && ActionList())
        for (int I = 0; I < ActionList()->ActionCount(); ++I) {
            auto* Other = dynamic_cast<TCustomAction*>(ActionList()->Actions(I));
            if (Other && Other != this && Other->FGroupIndex == FGroupIndex) Other->SetChecked(false);
        }
    Change();
}

void TCustomAction::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    ForEachLink([&](TActionLink* L) { L->SetEnabled(Value); });
    FEnabled = Value;
    Change();
}

void TCustomAction::SetVisible(bool Value) {
    if (FVisible == Value) return;
    ForEachLink([&](TActionLink* L) { L->SetVisible(Value); });
    FVisible = Value;
    Change();
}

void TCustomAction::SetHint(const String& Value) {
    if (FHint == Value) return;
    ForEachLink([&](TActionLink* L) { L->SetHint(Value); });
    FHint = Value;
    Change();
}

void TCustomAction::SetImageIndex(int Value) {
    if (FImageIndex == Value) return;
    ForEachLink([&](TActionLink* L) { L->SetImageIndex(Value); });
    FImageIndex = Value;
    Change();
}

void TCustomAction::SetHelpContext(int Value) {
    if (FHelpContext == Value) return;
    ForEachLink([&](TActionLink* L) { L->SetHelpContext(Value); });
    FHelpContext = Value;
    Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
    if (FShortCut == Value) return;
    ForEachLink([&](TActionLink* L) { L->SetShortCut(Value); });
    FShortCut = Value;
    Change();
}

// Made on first use even through this const getter, so it never returns null.
TShortCutList* TCustomAction::SecondaryShortCuts() const {
    if (!FSecondaryShortCuts) FSecondaryShortCuts = std::make_unique<TShortCutList>();
    return FSecondaryShortCuts.get();
}

// A list is copied in through Assign; null empties an existing list without making one.
void TCustomAction::SetSecondaryShortCuts(TShortCutList* Value) {
    if (Value)
        SecondaryShortCuts()->Assign(Value);
    else if (FSecondaryShortCuts)
        FSecondaryShortCuts->Clear();
}

void TCustomAction::SetAutoCheck(bool Value) {
    if (FAutoCheck == Value) return;
    ForEachLink([&](TActionLink* L) { L->SetAutoCheck(Value); });
    FAutoCheck = Value;
    Change();
}

void TCustomAction::SetGroupIndex(int Value) {
    if (FGroupIndex == Value) return;
    ForEachLink([&](TActionLink* L) { L->SetGroupIndex(Value); });
    FGroupIndex = Value;
    Change();
}

// Zero never matches, even when ShortCut is 0.
bool TCustomAction::HasShortCut(TShortCut Value) const {
    if (Value == 0) return false;
    return FShortCut == Value || (FSecondaryShortCuts && FSecondaryShortCuts->IndexOfShortCut(Value) >= 0);
}

// The defaults given here match the field initializers of TCustomAction; SecondaryShortCuts is
// stored only when it holds lines.
void TAction::Published(TPublisher<TAction>& P) {
    P.Property(u"AutoCheck", &TAction::AutoCheck, &TAction::SetAutoCheck).Default(false);
    P.Property(u"Caption", &TAction::Caption, &TAction::SetCaption);
    P.Property(u"Category", &TAction::Category, &TAction::SetCategory);
    P.Property(u"Checked", &TAction::Checked, &TAction::SetChecked).Default(false);
    P.Property(u"DisableIfNoHandler", &TAction::DisableIfNoHandler, &TAction::SetDisableIfNoHandler)
        .Default(true);
    P.Property(u"Enabled", &TAction::Enabled, &TAction::SetEnabled).Default(true);
    P.Property(u"GroupIndex", &TAction::GroupIndex, &TAction::SetGroupIndex).Default(0);
    P.Property(u"HelpContext", &TAction::HelpContext, &TAction::SetHelpContext).Default(0);
    P.Property(u"Hint", &TAction::Hint, &TAction::SetHint);
    P.Property(u"ImageIndex", &TAction::ImageIndex, &TAction::SetImageIndex).Default(-1);
    P.Property(u"ShortCut", &TAction::ShortCut, &TAction::SetShortCut).Default(0);
    P.Property(u"SecondaryShortCuts", &TAction::SecondaryShortCuts, &TAction::SetSecondaryShortCuts)
        .Stored(&TAction::IsSecondaryShortCutsStored);
    P.Property(u"Visible", &TAction::Visible, &TAction::SetVisible).Default(true);
    P.Property(u"OnExecute", &TAction::OnExecute);
    P.Property(u"OnUpdate", &TAction::OnUpdate);
}

// ---- Action lists -----------------------------------------------------------------------------

namespace {

// The live action lists in the order they were made, for the idle-time update.
std::mutex ListLock;
// Guarded by ListLock; a list is in it from its constructor until its destructor starts.
std::vector<TCustomActionList*> LiveLists;

// Compares pointers only; it lets a caller find out whether a handler it just ran freed the list.
bool IsLive(TCustomActionList* List) {
    std::lock_guard<std::mutex> Guard(ListLock);
    return std::find(LiveLists.begin(), LiveLists.end(), List) != LiveLists.end();
}

} // namespace

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {
    std::lock_guard<std::mutex> Guard(ListLock);
    LiveLists.push_back(this);
}

// The list leaves the registry before its actions are deleted. Each action's destructor calls
// RemoveAction, which shrinks FActions until the loop ends.
TCustomActionList::~TCustomActionList() {
    {
        std::lock_guard<std::mutex> Guard(ListLock);
        std::erase(LiveLists, this);
    }
    while (!FActions.empty())
        delete FActions.back(); // takes itself out of the list
}

// Out-of-range indices, negative ones included, throw EListError instead of reading past the
// vector.
TContainedAction* TCustomActionList::Actions(int Index) const {
    if (Index < 0 || Index >= ActionCount())
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return FActions[Index];
}

// The free notification lets Notification clear FImages when the image list is destroyed.
void TCustomActionList::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    Change();
}

// asSuspendedEnabled enables every TCustomAction once, at the switch; leaving that state does not
// restore their earlier Enabled.
void TCustomActionList::SetState(TActionListState Value) {
    if (FState == Value) return;
    FState = Value;
    if (FState == asSuspendedEnabled)
        for (TContainedAction* A : std::vector<TContainedAction*>(FActions))
            if (auto* C = dynamic_cast<TCustomAction*>(A)) C->SetEnabled(true);
}

// Handled starts false, so a list without OnExecute never handles an action; UpdateAction below
// does the same with OnUpdate.
bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
    bool Handled = false;
    if (OnExecute) OnExecute(Action, Handled);
    return Handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
    bool Handled = false;
    if (OnUpdate) OnUpdate(Action, Handled);
    return Handled;
}

// A key that gives shortcut 0 matches nothing. A disabled action's Execute returns false, so the
// scan goes on to the next action in list order.
bool TCustomActionList::IsShortCut(Word Key, TShiftState Shift) {
    const TShortCut Wanted = ShortCut(Key, Shift);
    if (Wanted == 0) return false;
    for (TContainedAction* A : std::vector<TContainedAction*>(FActions)) {
        auto* C = dynamic_cast<TCustomAction*>(A);
        if (C && C->HasShortCut(Wanted) && C->HandleShortCut()) return true;
        if (!IsLive(this)) return false; // an action's handler freed the list
    }
    return false;
}

// Works on a snapshot; before each action it checks that the list is still alive and that the
// action is still in it.
void TCustomActionList::UpdateActions() {
    if (FState != asNormal) return;
    const std::vector<TContainedAction*> Actions = FActions;
    for (TContainedAction* A : Actions) {
        // An update may free actions, or the list itself.
        if (!IsLive(this)) return;
        if (std::find(FActions.begin(), FActions.end(), A) != FActions.end()) A->Update();
    }
}

// OnChange stays quiet while the list is being destroyed.
void TCustomActionList::Change() {
    if (OnChange && !ComponentState().Contains(csDestroying)) OnChange(this);
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

// Appends at the end and sets the action's back pointer.
void TCustomActionList::AddAction(TContainedAction* Action) {
    FActions.push_back(Action);
    Action->FActionList = this;
    Change();
}

// An action that is not in the list is ignored.
void TCustomActionList::RemoveAction(TContainedAction* Action) {
    const auto It = std::find(FActions.begin(), FActions.end(), Action);
    if (It == FActions.end()) return;
    FActions.erase(It);
    Action->FActionList = nullptr;
    Change();
}

void TActionList::Published(TPublisher<TActionList>& P) {
    P.Property(u"Images", &TActionList::Images, &TActionList::SetImages);
    P.Property(u"State", &TActionList::State, &TActionList::SetState).Default(asNormal);
    P.Property(u"OnChange", &TActionList::OnChange);
    P.Property(u"OnExecute", &TActionList::OnExecute);
    P.Property(u"OnUpdate", &TActionList::OnUpdate);
}

// ---- What the application calls ---------------------------------------------------------------

void IdleUpdateActions() {
    // The snapshot is taken under the lock and the lock is released before any update runs. An
    // update that makes or frees a list takes ListLock itself, and std::mutex is not recursive.
    std::vector<TCustomActionList*> Lists;
    {
        std::lock_guard<std::mutex> Guard(ListLock);
        Lists = LiveLists;
    }
    // A list freed by an earlier list's update is skipped.
    for (TCustomActionList* List : Lists)
        if (IsLive(List) && !List->ComponentState().Contains(csDestroying)) List->UpdateActions();
}

namespace {

// The action lists that the walk from Root below meets: owned by Root or by what it owns,
// through no other action list.
std::vector<TCustomActionList*> ListsWithin(TComponent* Root) {
    // A list owned by a frame owned by the form is found for Root = form. The walk up from a list
    // owned by another action list stops at that list.
    std::vector<TCustomActionList*> Found;
    std::lock_guard<std::mutex> Guard(ListLock);
    for (TCustomActionList* List : LiveLists)
        for (TComponent* Owner = List->Owner(); Owner; Owner = Owner->Owner()) {
            if (Owner == Root) {
                Found.push_back(List);
                break;
            }
            if (dynamic_cast<TCustomActionList*>(Owner)) break;
        }
    return Found;
}

// Depth first in component order. The components that an action list owns are not searched.
bool DispatchWithin(TComponent* Root, Word Key, TShiftState Shift) {
    for (int I = 0; I < Root->ComponentCount(); ++I) {
        TComponent* C = Root->Components(I);
        if (auto* List = dynamic_cast<TCustomActionList*>(C)) {
            if (List->IsShortCut(Key, Shift)) return true;
        } else if (C->ComponentCount() > 0 && DispatchWithin(C, Key, Shift)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool DispatchActionShortCut(TComponent* Root, Word Key, TShiftState Shift) {
    // A null root dispatches nothing.
    if (!Root) return false;
    // Every key pressed comes here: a form's components are walked, in their order, only when
    // more than one list could take the key.
    const std::vector<TCustomActionList*> Lists = ListsWithin(Root);
    if (Lists.empty()) return false;
    // With exactly one candidate, that list gets the key without a walk over the components.
    if (Lists.size() == 1) return Lists.front()->IsShortCut(Key, Shift);
    // With several candidates, the first list in component order that runs an action ends the
    // dispatch.
    return DispatchWithin(Root, Key, Shift);
}
