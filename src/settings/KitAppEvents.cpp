/*
 * Lets many components share the application's and the screen's single-handler events, and mirrors
 * the application's hint, mouse-drag and reading-order settings. Each TKitAppEvents registers
 * itself in the process-wide TKitAppEventList when built and leaves it when destroyed. While at
 * least one run-time component is present, the list replaces the application's and the screen's
 * handlers with closures, and it restores the saved ones when it lets go. Each closure walks the
 * components through Dispatch, newest first, and stops at a component that is not Chained, that
 * calls CancelDispatch, or that sets the event's Handled flag. Setters keep a copy of each setting
 * in the component and, at run time, also write it to the application or the mouse, so Loaded can
 * push the streamed values once more.
 */
#include "settings/KitAppEvents.h"

#include "platform/gui/Barrier.h"

#include <algorithm>
#include <memory>

// ---- TKitAppEvents ----------------------------------------------------------------------------

TKitAppEvents::TKitAppEvents(TComponent* AOwner) : TKitComponent(AOwner) {
    // At run time the component also watches the application's window for the minimised-icon paint
    // and the settings-change message; the destructor unhooks under the same condition, so the two
    // calls stay paired.
    if (!Designing() && Application) Application->HookMainWindow(WindowHook());
    // Registration happens in design mode too; only the list decides whether it takes over the
    // application's events.
    TKitAppEventList::Instance()->AddEvents(this);
}

TKitAppEvents::~TKitAppEvents() {
    if (!Designing() && Application) Application->UnhookMainWindow(WindowHook());
    // Instance(false) keeps the destructor from making a new list when the static list is already
    // gone at program end; a missing list is simply skipped.
    if (TKitAppEventList* List = TKitAppEventList::Instance(false)) List->RemoveEvents(this);
}

// Each mirrored getter has this shape: the stored field while designing or when there is no
// application, otherwise the application's live value, so a change made elsewhere in the program
// shows here.
TColor TKitAppEvents::HintColor() const {
    return Designing() || !Application ? FHintColor : Application->HintColor();
}

void TKitAppEvents::SetHintColor(TColor Value) {
    // The field is written even at run time, so Loaded and the design-time getter see the last
    // value set.
    FHintColor = Value;
    if (!Designing() && Application) Application->SetHintColor(Value);
}

int TKitAppEvents::HintPause() const {
    return Designing() || !Application ? FHintPause : Application->HintPause();
}

void TKitAppEvents::SetHintPause(int Value) {
    FHintPause = Value;
    if (!Designing() && Application) Application->SetHintPause(Value);
}

int TKitAppEvents::HintShortPause() const {
    return Designing() || !Application ? FHintShortPause : Application->HintShortPause();
}

void TKitAppEvents::SetHintShortPause(int Value) {
    FHintShortPause = Value;
    if (!Designing() && Application) Application->SetHintShortPause(Value);
}

int TKitAppEvents::HintHidePause() const {
    return Designing() || !Application ? FHintHidePause : Application->HintHidePause();
}

void TKitAppEvents::SetHintHidePause(int Value) {
    FHintHidePause = Value;
    if (!Designing() && Application) Application->SetHintHidePause(Value);
}

bool TKitAppEvents::ShowHint() const {
    return Designing() || !Application ? FShowHint : Application->ShowHint();
}

void TKitAppEvents::SetShowHint(bool Value) {
    FShowHint = Value;
    if (!Designing() && Application) Application->SetShowHint(Value);
}

bool TKitAppEvents::ShowMainForm() const {
    return Designing() || !Application ? FShowMainForm : Application->ShowMainForm();
}

void TKitAppEvents::SetShowMainForm(bool Value) {
    FShowMainForm = Value;
    if (!Designing() && Application) Application->SetShowMainForm(Value);
}

bool TKitAppEvents::HintShortCuts() const {
    return Designing() || !Application ? FHintShortCuts : Application->HintShortCuts();
}

void TKitAppEvents::SetHintShortCuts(bool Value) {
    FHintShortCuts = Value;
    if (!Designing() && Application) Application->SetHintShortCuts(Value);
}

bool TKitAppEvents::UpdateFormatSettings() const {
    return Designing() || !Application ? FUpdateFormatSettings : Application->UpdateFormatSettings();
}

void TKitAppEvents::SetUpdateFormatSettings(bool Value) {
    FUpdateFormatSettings = Value;
    if (!Designing() && Application) Application->SetUpdateFormatSettings(Value);
}

bool TKitAppEvents::UpdateMetricSettings() const {
    return Designing() || !Application ? FUpdateMetricSettings : Application->UpdateMetricSettings();
}

void TKitAppEvents::SetUpdateMetricSettings(bool Value) {
    FUpdateMetricSettings = Value;
    if (!Designing() && Application) Application->SetUpdateMetricSettings(Value);
}

bool TKitAppEvents::MouseDragImmediate() const {
    // Unlike the application settings, the mouse settings are read from and written to Mouse
    // whenever the component is not being designed.
    return Designing() ? FMouseDragImmediate : Mouse->DragImmediate();
}

void TKitAppEvents::SetMouseDragImmediate(bool Value) {
    FMouseDragImmediate = Value;
    if (!Designing()) Mouse->SetDragImmediate(Value);
}

int TKitAppEvents::MouseDragThreshold() const {
    return Designing() ? FMouseDragThreshold : Mouse->DragThreshold();
}

void TKitAppEvents::SetMouseDragThreshold(int Value) {
    FMouseDragThreshold = Value;
    if (!Designing()) Mouse->SetDragThreshold(Value);
}

TBiDiMode TKitAppEvents::BiDiMode() const {
    return Designing() || !Application ? FBiDiMode : Application->BiDiMode();
}

void TKitAppEvents::SetBiDiMode(TBiDiMode Value) {
    FBiDiMode = Value;
    if (!Designing() && Application) Application->SetBiDiMode(Value);
}

void TKitAppEvents::Loaded() {
    // Pushes the stored fields once more, after the base class has run, so the application holds
    // the streamed values; at design time nothing is touched.
    TKitComponent::Loaded();
    if (Designing()) return;
    Mouse->SetDragImmediate(FMouseDragImmediate);
    Mouse->SetDragThreshold(FMouseDragThreshold);
    // The mouse settings are written even without an application; the hint, form and reading-order
    // settings need one.
    if (!Application) return;
    Application->SetHintColor(FHintColor);
    Application->SetHintPause(FHintPause);
    Application->SetShowHint(FShowHint);
    Application->SetHintShortPause(FHintShortPause);
    Application->SetHintHidePause(FHintHidePause);
    Application->SetShowMainForm(FShowMainForm);
    Application->SetHintShortCuts(FHintShortCuts);
    Application->SetUpdateFormatSettings(FUpdateFormatSettings);
    Application->SetUpdateMetricSettings(FUpdateMetricSettings);
    Application->SetBiDiMode(FBiDiMode);
}

void TKitAppEvents::PaintMinimizedIcon() {
    // The application's window here is a message window without a surface of its own: there
    // is nothing to erase, and the handler paints where it chooses.
    if (OnPaintIcon) OnPaintIcon(this);
}

bool TKitAppEvents::ApplicationWindowHook(TMessage& Msg) {
    // Every other WM_PAINT falls through, and so does this one when no handler, no application or
    // no minimised window is present; then the application's normal handling runs.
    if (Msg.Msg == WM_PAINT && OnPaintIcon && Application && IsIconic(Application->Handle())) {
        PaintMinimizedIcon();
        return true;
    }
    if (Msg.Msg == WM_WININICHANGE) {
        // The handler runs through GuiBarrier with this component, and the message is still not
        // taken, so the application goes on to handle it as well.
        GuiBarrier(this, [this] { FireSettingsChanged(); });
    }
    return false;
}

void TKitAppEvents::FireSettingsChanged() {
    if (OnSettingsChanged) OnSettingsChanged(this);
}

void TKitAppEvents::Published(TPublisher<TKitAppEvents>& P) {
    using C = TKitAppEvents;
    // Each Default equals the matching field initializer in the class, so changing one without the
    // other makes them disagree; BiDiKeyboard and NonBiDiKeyboard declare no default.
    P.Property(u"Chained", &C::Chained, &C::SetChained).Default(true);
    P.Property(u"HintColor", &C::HintColor, &C::SetHintColor).Default(clInfoBk);
    P.Property(u"HintPause", &C::HintPause, &C::SetHintPause).Default(500);
    P.Property(u"ShowHint", &C::ShowHint, &C::SetShowHint).Default(true);
    P.Property(u"UpdateFormatSettings", &C::UpdateFormatSettings, &C::SetUpdateFormatSettings).Default(true);
    P.Property(u"HintShortPause", &C::HintShortPause, &C::SetHintShortPause).Default(50);
    P.Property(u"HintHidePause", &C::HintHidePause, &C::SetHintHidePause).Default(2500);
    P.Property(u"ShowMainForm", &C::ShowMainForm, &C::SetShowMainForm).Default(true);
    P.Property(u"HintShortCuts", &C::HintShortCuts, &C::SetHintShortCuts).Default(true);
    P.Property(u"UpdateMetricSettings", &C::UpdateMetricSettings, &C::SetUpdateMetricSettings).Default(true);
    P.Property(u"BiDiMode", &C::BiDiMode, &C::SetBiDiMode).Default(bdLeftToRight);
    P.Property(u"BiDiKeyboard", &C::BiDiKeyboard, &C::SetBiDiKeyboard);
    P.Property(u"NonBiDiKeyboard", &C::NonBiDiKeyboard, &C::SetNonBiDiKeyboard);
    P.Property(u"MouseDragImmediate", &C::MouseDragImmediate, &C::SetMouseDragImmediate).Default(true);
    P.Property(u"MouseDragThreshold", &C::MouseDragThreshold, &C::SetMouseDragThreshold).Default(5);
    P.Property(u"OnActionExecute", &C::OnActionExecute);
    P.Property(u"OnActionUpdate", &C::OnActionUpdate);
    P.Property(u"OnShortCut", &C::OnShortCut);
    P.Property(u"OnActivate", &C::OnActivate);
    P.Property(u"OnDeactivate", &C::OnDeactivate);
    P.Property(u"OnException", &C::OnException);
    P.Property(u"OnIdle", &C::OnIdle);
    P.Property(u"OnHelp", &C::OnHelp);
    P.Property(u"OnHint", &C::OnHint);
    P.Property(u"OnMinimize", &C::OnMinimize);
    P.Property(u"OnPaintIcon", &C::OnPaintIcon);
    P.Property(u"OnRestore", &C::OnRestore);
    P.Property(u"OnShowHint", &C::OnShowHint);
    P.Property(u"OnModalBegin", &C::OnModalBegin);
    P.Property(u"OnModalEnd", &C::OnModalEnd);
    P.Property(u"OnMessage", &C::OnMessage);
    P.Property(u"OnSettingsChanged", &C::OnSettingsChanged);
    P.Property(u"OnActiveControlChange", &C::OnActiveControlChange);
    P.Property(u"OnActiveFormChange", &C::OnActiveFormChange);
}

// ---- TKitAppEventList -------------------------------------------------------------------------

struct TKitAppEventList::TSavedApplicationEvents {
    // The fields are in the same order as the brace list in TakeOver, which fills them by
    // position. Several fields share a type, so reordering one side without the other would
    // silently swap handlers instead of failing to compile.
    TActionEvent OnActionExecute, OnActionUpdate;
    TShortCutEvent OnShortCut;
    TNotifyEvent OnActivate, OnDeactivate, OnHint, OnMinimize, OnRestore, OnModalBegin, OnModalEnd;
    TExceptionEvent OnException;
    TIdleEvent OnIdle;
    THelpEvent OnHelp;
    TMessageEvent OnMessage;
    TShowHintEvent OnShowHint;
};

namespace {

// A function-local static, so the list exists only after the first Instance(true) and is freed at
// static destruction, which runs its destructor and so LetGo.
std::unique_ptr<TKitAppEventList>& ListInstance() {
    static std::unique_ptr<TKitAppEventList> List;
    return List;
}

// The Ended predicate for events that carry no Handled flag: their chain ends only by Chained or
// CancelDispatch.
bool Never() {
    return false;
}

} // namespace

TKitAppEventList::TKitAppEventList() : TComponent(nullptr) {}

TKitAppEventList::~TKitAppEventList() {
    LetGo();
}

// With Create false this only looks, and returns null when no list was made or it is already gone.
TKitAppEventList* TKitAppEventList::Instance(bool Create) {
    auto& List = ListInstance();
    if (!List && Create) List.reset(new TKitAppEventList());
    return List.get();
}

void TKitAppEventList::AddEvents(TKitAppEvents* AppEvents) {
    // Null and already listed components are ignored, so adding one twice keeps a single entry and
    // a single dispatch.
    if (!AppEvents || std::find(FAppEvents.begin(), FAppEvents.end(), AppEvents) != FAppEvents.end()) return;
    FAppEvents.push_back(AppEvents);
    // Takes over only when the list goes from empty to one run-time component; newer components
    // just join the chain that is already hooked.
    if (!AppEvents->Designing() && FAppEvents.size() == 1) TakeOver();
}

void TKitAppEventList::RemoveEvents(TKitAppEvents* AppEvents) {
    auto It = std::find(FAppEvents.begin(), FAppEvents.end(), AppEvents);
    if (It == FAppEvents.end()) return;
    FAppEvents.erase(It);
    // Lets go only when the last component leaves and that one is not being designed; the list's
    // destructor calls LetGo whatever is left.
    if (!AppEvents->Designing() && FAppEvents.empty()) LetGo();
}

template <class H, class F> bool TKitAppEventList::Dispatch(H Handler, F Ended) {
    // Newest first. A component freed by a handler is skipped; one made by a handler waits for
    // the next event.
    const std::vector<TKitAppEvents*> Snapshot(FAppEvents.rbegin(), FAppEvents.rend());
    for (TKitAppEvents* E : Snapshot) {
        if (std::find(FAppEvents.begin(), FAppEvents.end(), E) == FAppEvents.end()) continue;
        // Cleared before each handler, so a CancelDispatch from an earlier event or from another
        // component never carries over.
        E->FCancelDispatch = false;
        Handler(E);
        // A handler that frees its own component ends the chain here, before that component's
        // flags are read.
        if (std::find(FAppEvents.begin(), FAppEvents.end(), E) == FAppEvents.end()) return false;
        // Checked after the handler ran, even when this component has no handler for the event. So
        // a component with Chained false stops every event at itself: with three components and
        // the newest unchained, only the newest sees anything.
        if (!E->FChained || E->FCancelDispatch || Ended()) return false;
    }
    return true;
}

void TKitAppEventList::TakeOver() {
    // FHooked stops a second take-over, which would otherwise save the list's own closures as the
    // originals.
    if (FHooked || !Application) return;
    TApplication* A = Application;
    // The originals are kept only for LetGo; none of the application closures below calls them.
    FSaved = std::make_unique<TSavedApplicationEvents>(TSavedApplicationEvents{
        A->OnActionExecute, A->OnActionUpdate, A->OnShortCut, A->OnActivate, A->OnDeactivate, A->OnHint,
        A->OnMinimize, A->OnRestore, A->OnModalBegin, A->OnModalEnd, A->OnException, A->OnIdle, A->OnHelp,
        A->OnMessage, A->OnShowHint});

    // Builds one closure per notify event from a member pointer, so each assignment below
    // dispatches to the matching field of every component.
    auto Notify = [this](TNotifyEvent TKitAppEvents::*Event) {
        return [this, Event](TObject* Sender) {
            Dispatch(
                [&](TKitAppEvents* E) {
                    if (E->*Event) (E->*Event)(Sender);
                },
                Never);
        };
    };
    A->OnActivate = Notify(&TKitAppEvents::OnActivate);
    A->OnDeactivate = Notify(&TKitAppEvents::OnDeactivate);
    A->OnHint = Notify(&TKitAppEvents::OnHint);
    A->OnMinimize = Notify(&TKitAppEvents::OnMinimize);
    A->OnRestore = Notify(&TKitAppEvents::OnRestore);
    A->OnModalBegin = Notify(&TKitAppEvents::OnModalBegin);
    A->OnModalEnd = Notify(&TKitAppEvents::OnModalEnd);

    // Action events stop at the first component whose handler sets Handled.
    auto Action = [this](TActionEvent TKitAppEvents::*Event) {
        return [this, Event](TBasicAction* Act, bool& Handled) {
            Dispatch(
                [&](TKitAppEvents* E) {
                    if (E->*Event) (E->*Event)(Act, Handled);
                },
                [&] { return Handled; });
        };
    };
    A->OnActionExecute = Action(&TKitAppEvents::OnActionExecute);
    A->OnActionUpdate = Action(&TKitAppEvents::OnActionUpdate);
    A->OnShortCut = [this](TWMKey& Msg, bool& Handled) {
        Dispatch(
            [&](TKitAppEvents* E) {
                if (E->OnShortCut) E->OnShortCut(Msg, Handled);
            },
            [&] { return Handled; });
    };
    // The same holds for messages: once one handler sets Handled, older components do not see the
    // message.
    A->OnMessage = [this](TMsg& Msg, bool& Handled) {
        Dispatch(
            [&](TKitAppEvents* E) {
                if (E->OnMessage) E->OnMessage(Msg, Handled);
            },
            [&] { return Handled; });
    };
    // Idle and show-hint carry flags too, but their chains ignore them and run until Chained or
    // CancelDispatch stops them; each handler sees the value the previous one left.
    A->OnIdle = [this](TObject* Sender, bool& Done) {
        Dispatch(
            [&](TKitAppEvents* E) {
                if (E->OnIdle) E->OnIdle(Sender, Done);
            },
            Never);
    };
    A->OnShowHint = [this](String& HintStr, bool& CanShow, THintInfo& HintInfo) {
        Dispatch(
            [&](TKitAppEvents* E) {
                if (E->OnShowHint) E->OnShowHint(HintStr, CanShow, HintInfo);
            },
            Never);
    };
    // Each component with a handler overwrites Result, so the application gets the answer of the
    // last handler reached, which is the oldest one in the chain.
    A->OnHelp = [this](Word Command, std::intptr_t Data, bool& CallHelp) {
        bool Result = false;
        Dispatch(
            [&](TKitAppEvents* E) {
                if (E->OnHelp) Result = E->OnHelp(Command, Data, CallHelp);
            },
            Never);
        return Result;
    };
    A->OnException = [this](TObject* Sender, Exception* Error) {
        bool Handled = false;
        Dispatch(
            [&](TKitAppEvents* E) {
                if (!E->OnException) return;
                // Counted as handled as soon as any component has a handler, whatever that handler
                // does.
                Handled = true;
                E->OnException(Sender, Error);
            },
            Never);
        // With no handler anywhere, the application shows the error itself; EAbort stays silent.
        if (!Handled && !dynamic_cast<EAbort*>(Error) && Application) Application->ShowException(Error);
    };

    if (Screen) {
        // The screen's previous handlers are kept on the list itself and, unlike the
        // application's, still run: after every component, and only when no component ended the
        // chain.
        FOnActiveControlChange = Screen->OnActiveControlChange;
        FOnActiveFormChange = Screen->OnActiveFormChange;
        auto ScreenEvent = [this](TNotifyEvent TKitAppEvents::*Event, TNotifyEvent TKitAppEventList::*Saved) {
            return [this, Event, Saved](TObject* Sender) {
                const bool RanToEnd = Dispatch(
                    [&](TKitAppEvents* E) {
                        if (E->*Event) (E->*Event)(Sender);
                    },
                    Never);
                if (RanToEnd && this->*Saved) (this->*Saved)(Sender);
            };
        };
        Screen->OnActiveControlChange =
            ScreenEvent(&TKitAppEvents::OnActiveControlChange, &TKitAppEventList::FOnActiveControlChange);
        Screen->OnActiveFormChange =
            ScreenEvent(&TKitAppEvents::OnActiveFormChange, &TKitAppEventList::FOnActiveFormChange);
    }
    // Set last, once every handler is in place.
    FHooked = true;
}

void TKitAppEventList::LetGo() {
    // Nothing was taken over, so nothing is restored; a second call is a no-op as well.
    if (!FHooked) return;
    FHooked = false;
    // With no application left, the saved handlers are dropped instead of restored.
    if (Application && FSaved) {
        TApplication* A = Application;
        const TSavedApplicationEvents& S = *FSaved;
        A->OnActionExecute = S.OnActionExecute;
        A->OnActionUpdate = S.OnActionUpdate;
        A->OnShortCut = S.OnShortCut;
        A->OnActivate = S.OnActivate;
        A->OnDeactivate = S.OnDeactivate;
        A->OnHint = S.OnHint;
        A->OnMinimize = S.OnMinimize;
        A->OnRestore = S.OnRestore;
        A->OnModalBegin = S.OnModalBegin;
        A->OnModalEnd = S.OnModalEnd;
        A->OnException = S.OnException;
        A->OnIdle = S.OnIdle;
        A->OnHelp = S.OnHelp;
        A->OnMessage = S.OnMessage;
        A->OnShowHint = S.OnShowHint;
    }
    FSaved.reset();
    // The screen's own handlers come back: dropping them would silently cut off whoever set
    // them before the first component came.
    if (Screen) {
        Screen->OnActiveControlChange = FOnActiveControlChange;
        Screen->OnActiveFormChange = FOnActiveFormChange;
    }
    // Cleared so that a later TakeOver starts from the screen's handlers of that time.
    FOnActiveControlChange = nullptr;
    FOnActiveFormChange = nullptr;
}
