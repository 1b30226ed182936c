/*
 * Keeps one chain of hooks per hooked window and runs them around that window's own procedure. A
 * chain replaces a control's WindowProc, or subclasses a bare handle, when its first hook arrives,
 * and gives it back when both of its lists are empty. ChainWindowProc pushes one level on FStack
 * per dispatch, so nested messages and hooks added or removed mid-dispatch keep their places.
 * TKitWndProcHook finds or makes chains and hears when controls go, and TKitWindowHook registers
 * its two events through the shared manager while active. A chain whose window is destroyed is
 * handed to TKitReleaser, which deletes it later from a posted message.
 */
#include "settings/KitWndHook.h"

#include "platform/base/Filer.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Barrier.h"
#include "platform/gui/Forms.h"

#include <algorithm>

// ---- TKitHookInfos ----------------------------------------------------------------------------

TKitHookInfos::TKitHookInfos(TControl* AControl) : FControl(AControl) {}

TKitHookInfos::TKitHookInfos(HWND AHandle) : FHandle(AHandle) {}

// Detach comes first: the manager's destructor deletes its last chain until its list is empty,
// which only ends because each chain erases itself there. The nodes of both lists are freed last;
// parked nodes in FRemoved go with their vector.
TKitHookInfos::~TKitHookInfos() {
    Detach();
    UnhookControl();
    for (THookNode* Head : FFirst) {
        while (Head) {
            THookNode* Next = Head->Next;
            delete Head;
            Head = Next;
        }
    }
}

void TKitHookInfos::Detach() {
    if (!FController) return;
    std::erase(FController->FHookInfos, this);
    FController = nullptr;
}

void TKitHookInfos::Add(TKitHookOrder Order, const TKitControlHook& Hook) {
    auto* Node = new THookNode{Hook, nullptr};
    if (FLast[Order])
        FLast[Order]->Next = Node;
    else
        FFirst[Order] = Node;
    FLast[Order] = Node;
    // A dispatch that has run out of hooks of this order still runs the new one.
    for (auto& Level : FStack)
        if (!Level[Order]) Level[Order] = Node;
    // When HookControl finds no window for the handle, FHooked stays false and the next Add tries
    // again.
    if (!FHooked) HookControl();
}

void TKitHookInfos::Delete(TKitHookOrder Order, const TKitControlHook& Hook) {
    THookNode* Prev = nullptr;
    THookNode* Node = FFirst[Order];
    while (Node && !(Node->Hook == Hook)) {
        Prev = Node;
        Node = Node->Next;
    }
    if (!Node) return;
    (Prev ? Prev->Next : FFirst[Order]) = Node->Next;
    // Removing the tail makes Prev the tail, which is null once the list is empty.
    if (FLast[Order] == Node) FLast[Order] = Prev;
    // Every dispatch level that would run this node next moves on to its successor, so a running
    // dispatch never reaches a freed node.
    for (auto& Level : FStack)
        if (Level[Order] == Node) Level[Order] = Node->Next;
    // With no dispatch running the node is freed at once; otherwise it is parked until the
    // outermost dispatch ends, when ChainWindowProc clears FRemoved.
    if (FStack.empty())
        delete Node;
    else
        FRemoved.emplace_back(Node);
    // The chain object stays listed with the manager even after the window is let go.
    if (!FFirst[hoBeforeMsg] && !FFirst[hoAfterMsg]) UnhookControl();
}

// The window procedure is not given back: FHooked and FOldWndProc are cleared, so the destructor's
// UnhookControl does nothing. Deletion is deferred because this can run from inside the chain's
// own ChainWindowProc.
void TKitHookInfos::ControlDestroyed() {
    if (FControlDestroyed) return;
    FControlDestroyed = true;
    FHooked = false;
    FOldWndProc = nullptr;
    Detach();
    TKitReleaser::Instance()->Release(this);
}

void TKitHookInfos::HookControl() {
    if (FHooked || FControlDestroyed) return;
    // A handle chain looks its control up again on every call, so a handle that belongs to a
    // control of ours is hooked through that control's WindowProc.
    TControl* Target = FControl ? FControl : FindControl(FHandle);
    if (Target) {
        FOldWndProc = Target->WindowProc();
        Target->SetWindowProc([this](TMessage& Msg) { ChainWindowProc(Msg); });
    } else {
        FOldWndProc = SubclassWindow(FHandle, [this](TMessage& Msg) { ChainWindowProc(Msg); });
        if (!FOldWndProc) return; // no window of that handle
    }
    FHooked = true;
}

void TKitHookInfos::UnhookControl() {
    if (!FHooked || FControlDestroyed) return;
    FHooked = false;
    TControl* Target = FControl ? FControl : FindControl(FHandle);
    if (Target)
        Target->SetWindowProc(FOldWndProc);
    else
        SubclassWindow(FHandle, FOldWndProc);
    FOldWndProc = nullptr;
}

// Works only on the innermost level, the one the current ChainWindowProc pushed.
bool TKitHookInfos::RunHooks(TKitHookOrder Order, TMessage& Msg) {
    const size_t Level = FStack.size() - 1;
    while (THookNode* Node = FStack[Level][Order]) {
        // Moving on before the call lets the hook remove itself or the next one.
        FStack[Level][Order] = Node->Next;
        // A destroyed window also ends the run and reports true, so ChainWindowProc calls neither
        // the old procedure nor the after hooks.
        if (Node->Hook(Msg) || FControlDestroyed) return true;
    }
    return false;
}

void TKitHookInfos::ChainWindowProc(TMessage& Msg) {
    // A hook that handles the message and sets no Result answers 0.
    Msg.Result = 0;
    // The after slot starts null and is filled only after the window's procedure has run.
    FStack.push_back({FFirst[hoBeforeMsg], nullptr});
    // This runs on every return path. Parked nodes are freed only when the outermost level pops. A
    // handle chain learns of its window's end only from WM_DESTROY; control chains hear it through
    // Notification.
    TScopeExit Pop([&] {
        FStack.pop_back();
        if (FStack.empty()) FRemoved.clear();
        if (!FControl && Msg.Msg == WM_DESTROY) ControlDestroyed();
    });
    if (RunHooks(hoBeforeMsg, Msg)) return;
    if (FOldWndProc) {
        // A copy: a hook run by the window's own procedure may let the window go.
        const TWndMethod Old = FOldWndProc;
        Old(Msg);
    }
    if (FControlDestroyed) return;
    // The after list is started from its current head, so after hooks added during the earlier
    // steps run too.
    FStack.back()[hoAfterMsg] = FFirst[hoAfterMsg];
    RunHooks(hoAfterMsg, Msg);
}

// ---- TKitWndProcHook --------------------------------------------------------------------------

TKitWndProcHook::TKitWndProcHook(TComponent* AOwner) : TComponent(AOwner) {}

TKitWndProcHook::~TKitWndProcHook() {
    while (!FHookInfos.empty())
        delete FHookInfos.back(); // detaches itself
}

TKitHookInfos* TKitWndProcHook::FindChain(TControl* AControl) const {
    for (TKitHookInfos* I : FHookInfos)
        if (I->FControl == AControl) return I;
    return nullptr;
}

// Only handle chains match, so a control chain is never found by handle.
TKitHookInfos* TKitWndProcHook::FindChain(HWND AHandle) const {
    for (TKitHookInfos* I : FHookInfos)
        if (!I->FControl && I->FHandle == AHandle) return I;
    return nullptr;
}

void TKitWndProcHook::Attach(TKitHookInfos* Infos) {
    Infos->FController = this;
    FHookInfos.push_back(Infos);
    // Until any chain has been made, UnRegisterWndProc answers false at once.
    FListCreated = true;
}

bool TKitWndProcHook::RegisterWndProc(TControl* AControl, const TKitControlHook& Hook, TKitHookOrder Order) {
    if (!AControl || AControl->ComponentState().Contains(csDestroying) || !Hook) return false;
    TKitHookInfos* Infos = FindChain(AControl);
    if (!Infos) {
        Infos = new TKitHookInfos(AControl);
        Attach(Infos);
        // This lets Notification tell the chain when the control is removed. Handle chains get no
        // such notice.
        AControl->FreeNotification(this);
    }
    Infos->Add(Order, Hook);
    return true;
}

bool TKitWndProcHook::RegisterWndProc(HWND AHandle, const TKitControlHook& Hook, TKitHookOrder Order) {
    if (!Hook) return false;
    TKitHookInfos* Infos = FindChain(AHandle);
    if (!Infos) {
        Infos = new TKitHookInfos(AHandle);
        Attach(Infos);
    }
    Infos->Add(Order, Hook);
    return true;
}

bool TKitWndProcHook::UnRegisterWndProc(TControl* AControl, const TKitControlHook& Hook,
                                        TKitHookOrder Order) {
    if (!Hook || !FListCreated || !AControl) return false;
    TKitHookInfos* Infos = FindChain(AControl);
    if (Infos) Infos->Delete(Order, Hook);
    return Infos != nullptr;
}

bool TKitWndProcHook::UnRegisterWndProc(HWND AHandle, const TKitControlHook& Hook, TKitHookOrder Order) {
    if (!Hook || !FListCreated) return false;
    TKitHookInfos* Infos = FindChain(AHandle);
    if (Infos) Infos->Delete(Order, Hook);
    return Infos != nullptr;
}

void TKitWndProcHook::ControlGoing(TControl* AControl) {
    if (TKitHookInfos* Infos = FindChain(AControl)) Infos->ControlDestroyed();
}

void TKitWndProcHook::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Only controls have chains, so other components are ignored.
    if (auto* C = dynamic_cast<TControl*>(AComponent)) ControlGoing(C);
}

TKitWndProcHook* SharedHookManager() {
    // A function-local static: made on the first call, and destroyed at program end, when its
    // destructor frees every chain.
    static std::unique_ptr<TKitWndProcHook> Manager(new TKitWndProcHook(nullptr));
    return Manager.get();
}

// ---- TKitWindowHook ---------------------------------------------------------------------------

TKitWindowHook::TKitWindowHook(TComponent* AOwner) : TKitComponent(AOwner) {}

void TKitWindowHook::Published(TPublisher<TKitWindowHook>& P) {
    using C = TKitWindowHook;
    P.Property(u"Active", &C::Active, &C::SetActive).Default(true);
    // The control is written by name only when it is not the owner form; the owner form goes as
    // "IsForm" in DefineProperties.
    P.Property(u"Control", &C::Control, &C::SetControl).Stored([](C* H) {
        return H->Control() && !H->IsFormControl();
    });
    P.Property(u"BeforeMessage", &C::BeforeMessage, &C::SetBeforeMessage);
    P.Property(u"AfterMessage", &C::AfterMessage, &C::SetAfterMessage);
}

bool TKitWindowHook::IsFormControl() const {
    return FControl && FControl == Owner() && dynamic_cast<TCustomForm*>(Owner());
}

void TKitWindowHook::DefineProperties(TFiler* Filer) {
    TKitComponent::DefineProperties(Filer);
    // An inherited definition repeats it only where the ancestor's hook differs.
    auto* Ancestor = dynamic_cast<TKitWindowHook*>(Filer->Ancestor());
    // Written only when this hook targets its owner form and the ancestor's hook does not, so an
    // inherited form does not repeat it.
    const bool HasData = IsFormControl() && !(Ancestor && Ancestor->IsFormControl());
    Filer->DefineProperty(
        u"IsForm",
        [this](TReader* Reader) {
            if (Reader->ReadBoolean())
                if (auto* Form = dynamic_cast<TCustomForm*>(Owner())) SetControl(Form);
        },
        [](TWriter* Writer) { Writer->WriteBoolean(true); }, HasData);
}

TKitWindowHook::~TKitWindowHook() {
    // Unregistering has to happen while FControl is still set, since SetActive needs the control
    // to find its chain.
    SetActive(false);
    SetControl(nullptr);
}

void TKitWindowHook::SetActive(bool Value) {
    if (FActive == Value) return;
    // At design time, or without a control, only the flag changes. Only assigned events are
    // registered. Unregistering both is harmless, because Delete ignores a hook that is not
    // listed.
    if (!Designing() && FControl) {
        TKitWndProcHook* M = SharedHookManager();
        if (Value) {
            if (FAfterMessage) M->RegisterWndProc(FControl, AfterHook(), hoAfterMsg);
            if (FBeforeMessage) M->RegisterWndProc(FControl, BeforeHook(), hoBeforeMsg);
        } else {
            M->UnRegisterWndProc(FControl, AfterHook(), hoAfterMsg);
            M->UnRegisterWndProc(FControl, BeforeHook(), hoBeforeMsg);
        }
    }
    FActive = Value;
}

void TKitWindowHook::SetControl(TControl* Value) {
    if (FControl == Value) return;
    const bool WasActive = FActive;
    // The hooks leave the old control's chain before FControl changes, then are registered on the
    // new control at the end.
    SetActive(false);
    if (FControl) FControl->RemoveFreeNotification(this);
    FControl = nullptr;
    // A control on its way out is not taken, and the hook stays inactive: the next control is
    // hooked only when Active is set again.
    if (Value && Value->ComponentState().Contains(csDestroying)) return;
    if (Value) {
        FControl = Value;
        Value->FreeNotification(this);
    }
    SetActive(WasActive);
}

void TKitWindowHook::SetBeforeMessage(const TKitHookMessageEvent& Value) {
    if (FActive && !Designing() && FControl) {
        // Registration changes only when an event becomes assigned or unassigned. Replacing one
        // assigned event with another keeps the hook, since the hook calls through FBeforeMessage.
        if (Value && !FBeforeMessage)
            SharedHookManager()->RegisterWndProc(FControl, BeforeHook(), hoBeforeMsg);
        else if (!Value && FBeforeMessage)
            SharedHookManager()->UnRegisterWndProc(FControl, BeforeHook(), hoBeforeMsg);
    }
    FBeforeMessage = Value;
}

void TKitWindowHook::SetAfterMessage(const TKitHookMessageEvent& Value) {
    if (FActive && !Designing() && FControl) {
        if (Value && !FAfterMessage)
            SharedHookManager()->RegisterWndProc(FControl, AfterHook(), hoAfterMsg);
        else if (!Value && FAfterMessage)
            SharedHookManager()->UnRegisterWndProc(FControl, AfterHook(), hoAfterMsg);
    }
    FAfterMessage = Value;
}

bool TKitWindowHook::HandleBeforeMessage(TMessage& Msg) {
    bool Handled = false;
    if (FBeforeMessage) FBeforeMessage(this, Msg, Handled);
    return Handled;
}

bool TKitWindowHook::HandleAfterMessage(TMessage& Msg) {
    bool Handled = false;
    if (FAfterMessage) FAfterMessage(this, Msg, Handled);
    return Handled;
}

void TKitWindowHook::Notification(TComponent* AComponent, TOperation Operation) {
    TKitComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Acts when the removed component is the control or the owner, or on any removal when the hook
    // has no owner.
    if (AComponent == FControl || AComponent == Owner() || !Owner()) {
        if (AComponent == FControl) {
            // Designing: nothing was hooked.
            if (!Designing() && AComponent->ComponentState().Contains(csDestroying)) {
                // Going: it may be past its control part already (an owner form is, when its
                // own components hear of it), so its chain only forgets it.
                SharedHookManager()->ControlGoing(FControl);
            } else if (!Designing()) {
                // Taken from its owner but alive: its window procedure is given back.
                SharedHookManager()->UnRegisterWndProc(FControl, AfterHook(), hoAfterMsg);
                SharedHookManager()->UnRegisterWndProc(FControl, BeforeHook(), hoBeforeMsg);
            }
            // Cleared directly rather than through SetControl, so nothing more is asked of a
            // control that is going.
            FControl = nullptr;
        } else {
            // The owner is going: SetControl unregisters the hooks and drops the free
            // notification.
            SetControl(nullptr);
        }
    }
}

// ---- TKitReleaser -----------------------------------------------------------------------------

// The window is made at once, so that the window registry outlives this process-wide object.
TKitReleaser::TKitReleaser() : FHandle(AllocateHWnd([this](TMessage& Msg) { WndProc(Msg); })) {}

TKitReleaser::~TKitReleaser() {
    // Iterates over a copy, so the deletions cannot disturb the loop.
    for (TObject* O : std::vector<TObject*>(FReleasing))
        delete O;
    FReleasing.clear();
    if (FHandle) DeallocateHWnd(FHandle);
}

TKitReleaser* TKitReleaser::Instance() {
    static std::unique_ptr<TKitReleaser> Releaser(new TKitReleaser());
    return Releaser.get();
}

void TKitReleaser::Release(TObject* AObject) {
    // A null object and one already waiting post nothing, so each object is deleted at most once.
    if (!AObject || std::find(FReleasing.begin(), FReleasing.end(), AObject) != FReleasing.end()) return;
    FReleasing.push_back(AObject);
    // The posted message carries the object's pointer in WParam.
    PostMessage(FHandle, CM_RELEASE, reinterpret_cast<WPARAM>(AObject));
}

void TKitReleaser::WndProc(TMessage& Msg) {
    if (Msg.Msg != CM_RELEASE) return;
    GuiBarrier(this, [&] {
        auto* O = reinterpret_cast<TObject*>(Msg.WParam);
        // The pointer is deleted only while it is still listed, so an object already freed by the
        // destructor is never deleted twice.
        auto It = std::find(FReleasing.begin(), FReleasing.end(), O);
        if (It == FReleasing.end()) return;
        FReleasing.erase(It);
        delete O;
    });
}
