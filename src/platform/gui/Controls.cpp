/*
 * Provides the base of the control hierarchy: TControl keeps bounds, size limits, anchors,
 * colours, fonts, mouse and drag handling for every control, and TWinControl adds a native window,
 * a child list, alignment, focus and the routing of keys to a hosting control. Every message goes
 * through Perform to the replaceable window procedure, which by default is WndProc, then Dispatch
 * to a typed handler, and finally DefaultHandler. A windowed control's WndProc hands mouse
 * messages to the graphic child under the pointer or holding the capture, in that child's own
 * coordinates. File-wide state ties the pieces together: the pointer's control, the capture
 * holder, one TDragManager that turns mouse moves into drag and dock steps, and the key-routing
 * records that let a key-up follow its key-down to the same host. SetBounds always runs
 * constraints, then CanResize, then constraints again before any WM_MOVE or WM_SIZE is performed
 * and the parent realigns.
 */
#include "platform/gui/Controls.h"

#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Binding.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/Imm.h"
#include "platform/gui/MessagesPrivate.h"
#include "platform/gui/ScrollBarsPrivate.h"

#include <algorithm>

namespace {

// The control the pointer is over (graphic controls too) and the one holding the capture.
TControl* GMouseControl = nullptr;
// May name a graphic control; the system capture then sits on its windowed parent, and
// GetCaptureControl drops this value once that parent no longer holds the capture.
TControl* GCaptureControl = nullptr;

// Gives the control itself when it has a window, else its parent, which is null for a graphic
// control not yet placed; callers cast the result to TWinControl.
TControl* WinParentOrSelf(TControl* C) {
    return dynamic_cast<TWinControl*>(C) ? C : C->Parent();
}

} // namespace

// ---- Drag manager ---------------------------------------------------------------------------------

namespace {
// The program's one mouse settings object; drags read their threshold and immediate-start setting
// from it through Mouse.
TMouse GMouse;
} // namespace
TMouse* const Mouse = &GMouse;

// Holds the state of the one drag or dock operation of the program. Begin arms it on a press,
// MoveTo starts it once the pointer passes the threshold and then tracks targets, and Finish or
// FinishDock ends it. Active is true while Source is set. Object is deleted by the manager only
// when OwnsObject says it made it.
struct TDragManager {
    TControl* Source = nullptr;
    TDragObject* Object = nullptr;
    bool OwnsObject = false;
    bool Started = false;
    // Replaced on every Begin; the value here only matters before the first drag.
    int Threshold = 5;
    // The pointer's screen position when Begin ran; MoveTo measures the threshold from here.
    TPoint StartPos; // screen
    TControl* Target = nullptr;
    // The current target's last answer to its enter or move message; a drop happens only when it
    // is true.
    bool Accepted = false;
    // A dock drag: where the pointer holds the control (its client coordinates).
    bool Docking = false;
    // Keeps the control under the pointer at the same spot. Example: grabbed at (10, 4) and the
    // pointer at screen (300, 200), MoveTo places the dock frame's corner at (290, 196).
    TPoint GrabOffset;
    // A dock drag let go: the control docks or floats once the mouse event that ended the drag is
    // done, as its window is made anew in its new parent.
    struct TPendingDock {
        TControl* Control = nullptr;
        TDragDockObject* Object = nullptr;
        bool OwnsObject = false;
        // Null means the control floats instead of docking.
        TWinControl* Site = nullptr;
        TPoint Drop; // screen
    } Pending;
    // Where a dock drag would put the control: a frame of its size under the pointer, there only
    // while the drag runs (no window outlives the application).
    std::unique_ptr<TDragPictureWindow> Outline;
    std::unique_ptr<TBitmap> OutlinePicture;

    // Shows the dock frame at R. A frame of the same size is only moved; any other size rebuilds
    // the picture, so a drag that never changes size draws it once. Without a widget application
    // nothing is shown.
    void ShowOutline(const TRect& R) {
        if (!WidgetApplicationExists()) return;
        // Outline and OutlinePicture are made and reset together here and in HideOutline, so the
        // picture exists whenever the window does.
        if (Outline && OutlinePicture->Width() == R.Width() && OutlinePicture->Height() == R.Height()) {
            Outline->MoveTo(R.TopLeft());
            return;
        }
        OutlinePicture = std::make_unique<TBitmap>();
        OutlinePicture->SetPixelFormat(pf32bit);
        OutlinePicture->SetAlphaFormat(afDefined);
        OutlinePicture->SetSize(R.Width(), R.Height());
        constexpr int Edge = 3;
        for (int Y = 0; Y < R.Height(); ++Y) {
            auto* Row = static_cast<std::uint32_t*>(OutlinePicture->ScanLine(Y));
            for (int X = 0; X < R.Width(); ++X) {
                // A pixel is frame when it lies within Edge of any side. Example: for a width of
                // 100, columns 0 to 2 and 97 to 99 are frame, and so are the matching rows.
                const bool Frame = X < Edge || Y < Edge || X >= R.Width() - Edge || Y >= R.Height() - Edge;
                // Frame pixels get one fixed value; every pixel inside gets zero.
                Row[X] = Frame ? 0xFF404040u : 0x00000000u;
            }
        }
        // The window is made once per drag and shown again with each new picture.
        if (!Outline) Outline = std::make_unique<TDragPictureWindow>();
        Outline->Show(OutlinePicture.get(), R.TopLeft(), true);
    }
    // Destroys both the window and its picture, so no window outlives the drag; Forget and
    // FinishDock call it.
    void HideOutline() {
        Outline.reset();
        OutlinePicture.reset();
    }

    // A function-local static: made on first use and shared by every control for the whole run.
    static TDragManager& Get() {
        static TDragManager M;
        return M;
    }
    bool Active() const { return Source != nullptr; }

    // The record lives on this stack frame and is valid only during Perform. The answer is the
    // target's Result, which CMDrag sets to 1 for accept and 0 for refusal.
    LRESULT SendDrag(TControl* To, TDragMessage Msg, const TPoint& Screen) {
        TDragRec Rec{Screen, Object, To};
        return To->Perform(CM_DRAG, static_cast<WPARAM>(Msg), reinterpret_cast<LPARAM>(&Rec));
    }

    // Arms a drag from Source. A second call while a drag is active does nothing, so a nested
    // BeginDrag cannot replace the running one.
    void Begin(TControl* ASource, bool Immediate, int AThreshold) {
        if (Active()) return;
        // A drag that waits for the press to move ends with the press (SetCapture's rule).
        if (!Immediate && PressHoldEnded()) return;
        Source = ASource;
        // A negative threshold means the mouse settings' own: Begin(C, false, -1) uses
        // Mouse->DragThreshold().
        Threshold = AThreshold < 0 ? Mouse->DragThreshold() : AThreshold;
        GetCursorPos(StartPos);
        Docking = ASource->DragKind() == dkDock;
        // Taken once at the press, in the source's client coordinates; a dock drag keeps this grab
        // point while the control moves.
        GrabOffset = ASource->ScreenToClient(StartPos);
        Started = false;
        Target = nullptr;
        Accepted = false;
        // The source takes the capture so moves reach it even when the pointer leaves it.
        SetCaptureControl(Source);
        // A drag that is not immediate starts in the first MoveTo that passes the threshold.
        if (Immediate) Start();
    }

    // Started is set first, so the MoveTo at its end tracks the target instead of testing the
    // threshold again.
    void Start() {
        Started = true;
        if (Docking) {
            TDragDockObject* Custom = nullptr;
            // The start handler may supply its own object and may also end the drag, which clears
            // Source; Active is checked again before anything is kept.
            Source->DoStartDock(Custom);
            if (!Active()) return;
            // An object from the handler stays the handler's; the default one is the manager's and
            // is deleted when the dock ends or the source is forgotten.
            Object = Custom ? Custom : new TDragDockObject(Source);
            OwnsObject = !Custom;
            TPoint P;
            GetCursorPos(P);
            // The first target and cursor are worked out at once, without waiting for the next
            // move.
            MoveTo(P);
            return;
        }
        TDragObject* Custom = nullptr;
        Source->DoStartDrag(Custom);
        if (!Active()) return;
        // A custom object is never deleted here; the default control object is, in Finish or
        // Forget.
        if (Custom) {
            Object = Custom;
            OwnsObject = false;
        } else {
            Object = new TDragControlObject(Source);
            OwnsObject = true;
        }
        TPoint P;
        GetCursorPos(P);
        // Finds the first target at once, as the dock branch does.
        MoveTo(P);
    }

    // The window under the pointer says which of its controls the drag is over.
    TControl* FindTarget(const TPoint& Screen) {
        // Only a window this program knows answers; over a foreign window or the desktop the drag
        // has no target.
        TWinControl* W = FindControl(WindowFromPoint(Screen));
        if (!W) return nullptr;
        TDragRec Rec{Screen, Object, W};
        // CMDrag answers dmFindTarget with the graphic child ControlAtPos finds at the point, or
        // with the window itself, passed back as the message result.
        auto* Found =
            reinterpret_cast<TControl*>(W->Perform(CM_DRAG, dmFindTarget, reinterpret_cast<LPARAM>(&Rec)));
        // The window's handlers may have ended the drag during Perform; then no target is kept.
        return Active() ? Found : nullptr;
    }

    // The dock site under the pointer: the window there or the nearest of its parents that is a
    // site, neither the control dragged nor inside it.
    TWinControl* FindDockSite(const TPoint& Screen) {
        auto* Own = dynamic_cast<TWinControl*>(Source);
        // Walking outward from the window under the pointer, the first window that is a dock site
        // and is neither the source nor inside it wins, so a control cannot dock into itself or
        // its own children.
        for (TWinControl* W = FindControl(WindowFromPoint(Screen)); W; W = W->Parent())
            if (W->DockSite() && W != Source && !(Own && Own->ContainsControl(W))) return W;
        return nullptr;
    }

    // Called for each pointer move while a drag is armed or running. It starts the drag once past
    // the threshold, keeps the drag object's position and dock frame current, sends leave, enter
    // and move to targets, and sets the cursor and drag image.
    void MoveTo(const TPoint& Screen) {
        if (!Started) {
            // Both axes must stay under the threshold for the move to be ignored. Example with a
            // threshold of 5 from (100, 100): (104, 104) does nothing, (105, 100) starts the drag.
            if (std::abs(Screen.X - StartPos.X) < Threshold && std::abs(Screen.Y - StartPos.Y) < Threshold)
                return;
            // Start ends with its own MoveTo, so returning here avoids tracking the same point
            // twice.
            Start();
            return;
        }
        Object->FDragPos = Screen;
        if (Docking) {
            auto* Dock = static_cast<TDragDockObject*>(Object);
            // The frame keeps the source's size with the grab point under the pointer, as
            // GrabOffset records.
            Dock->FDockRect =
                Bounds(Screen.X - GrabOffset.X, Screen.Y - GrabOffset.Y, Source->Width(), Source->Height());
        }
        // A dock drag looks only for dock sites; an ordinary drag asks the window under the
        // pointer for its control.
        TControl* NewTarget = Docking ? FindDockSite(Screen) : FindTarget(Screen);
        if (!Active()) return;
        // A change of target sends leave to the old and enter to the new, whose answer sets
        // Accepted. Example: moving from A to B, A hears dmDragLeave and B dmDragEnter; with no
        // new target Accepted becomes false.
        if (NewTarget != Target) {
            if (Target) SendDrag(Target, dmDragLeave, Screen);
            Target = NewTarget;
            Accepted = Target && SendDrag(Target, dmDragEnter, Screen) != 0;
        } else if (Target) {
            // Same target as before: only a move is sent, and its answer replaces the last one.
            Accepted = SendDrag(Target, dmDragMove, Screen) != 0;
        }
        // A target's handler may end the drag during its message, so nothing below may run on the
        // cleared state.
        if (!Active()) return;
        if (Docking) {
            auto* Dock = static_cast<TDragDockObject*>(Object);
            // In a dock drag Target always comes from FindDockSite, so it is a TWinControl; a
            // refused site counts as none and the control would float.
            Dock->FDragTarget = Accepted ? static_cast<TWinControl*>(Target) : nullptr;
            Dock->FFloating = !Dock->FDragTarget;
            // A source of zero width or height gives an empty frame and no outline.
            if (!Dock->FDockRect.IsEmpty()) ShowOutline(Dock->FDockRect);
        }
        // The target's client coordinates go to GetDragCursor; with no target the screen point is
        // passed as it is.
        const TPoint Local = Target ? Target->ScreenToClient(Screen) : Screen;
        ::SetCursor(Object->GetDragCursor(Accepted, Local.X, Local.Y));
        // The drag image follows the pointer; a target that does not display drag images
        // hides it while the pointer is over it.
        if (TDragImageList* Images = TDragImageList::ActiveDragImageList()) {
            Images->DragMove(Screen);
            if (!Target || Target->ControlStyle().Contains(csDisplayDragImage))
                Images->ShowDragImage();
            else
                Images->HideDragImage();
        }
    }

    // Ends the drag with a drop (Drop true) or a cancel. Everything needed is copied out and the
    // manager is cleared before any handler runs, so a handler that calls EndDrag or BeginDrag
    // finds no active drag. Called when not active it does nothing.
    void Finish(bool Drop) {
        if (!Active()) return;
        TControl* S = Source;
        TPoint P;
        GetCursorPos(P);
        TControl* T = Target;
        // A drop needs a started drag, a target, and that target's last answer to have been an
        // accept; a release before the threshold is a cancel.
        const bool Dropping = Drop && Started && T && Accepted;
        TDragObject* O = Object;
        bool Owns = OwnsObject;
        // Any drag image ends before the handlers run.
        if (TDragImageList* Images = TDragImageList::ActiveDragImageList()) Images->EndDrag();
        Source = nullptr;
        Object = nullptr;
        Target = nullptr;
        // The capture is released only if the source still holds it; a handler may have given it
        // to someone else.
        if (GetCaptureControl() == S) SetCaptureControl(nullptr);
        // A started dock drag ends in FinishDock, which owns the object's deletion; a dock drag
        // never started falls through to the cancel below.
        if (Docking && Started) {
            FinishDock(S, static_cast<TDragDockObject*>(O), Owns, Drop, T, P);
            ::SetCursor(crDefault);
            return;
        }
        if (Started) {
            if (O) {
                // Set before the messages so the target's and source's handlers can read how the
                // drag ended.
                O->FCancelling = !Dropping;
                O->FDropped = Dropping;
            }
            // A target that does not get the drop still hears the leave, so it can drop whatever
            // it shows while dragged over.
            if (T && !Dropping) {
                TDragRec Rec{P, O, T};
                T->Perform(CM_DRAG, dmDragLeave, reinterpret_cast<LPARAM>(&Rec));
            }
            if (Dropping) {
                TDragRec Rec{P, O, T};
                T->Perform(CM_DRAG, dmDragDrop, reinterpret_cast<LPARAM>(&Rec));
            }
            // Only a drop reports a position, in the target's client coordinates; a cancel reports
            // (0, 0).
            const TPoint Local = Dropping ? T->ScreenToClient(P) : TPoint{0, 0};
            // A cancel calls DragCanceled before the end-drag event; both get a null target.
            if (!Dropping) S->DragCanceled();
            S->DoEndDrag(Dropping ? static_cast<TObject*>(T) : nullptr, Local.X, Local.Y);
        } else {
            S->DragCanceled();
        }
        // Only the manager's own object is deleted; one from OnStartDrag stays with its maker.
        if (Owns) delete O;
        ::SetCursor(crDefault);
    }

    // A dock drag let go: over a site that takes the control it docks there, elsewhere it floats
    // (Escape leaves it where it was). The move waits for the mouse event to end.
    void FinishDock(TControl* S, TDragDockObject* O, bool Owns, bool Drop, TControl* T, const TPoint& P) {
        HideOutline();
        // Escape cancels; a release with or without an accepting site is not a cancel, since the
        // control then floats.
        O->FCancelling = !Drop;
        if (T) {
            TDragRec Rec{P, O, T};
            // The site hears a leave unless it is about to take the control.
            if (!Drop || !Accepted) T->Perform(CM_DRAG, dmDragLeave, reinterpret_cast<LPARAM>(&Rec));
        }
        // On a cancel the control stays where it was, the end-dock event has a null target, and
        // the object is deleted if it is the manager's.
        if (!Drop) {
            S->DragCanceled();
            S->DoEndDock(nullptr, 0, 0);
            if (Owns) delete O;
            return;
        }
        // A dock from an earlier release that has not completed yet is discarded, and its own
        // object deleted, before the new one is kept.
        DropPending();
        // An accepting site is kept as the place to dock; otherwise Site is null and the control
        // floats.
        Pending = {S, O, Owns, Accepted ? static_cast<TWinControl*>(T) : nullptr, P};
        // When the call cannot be queued the dock completes at once, inside the mouse event.
        if (!QueueToolkitCall([] { TDragManager::Get().CompleteDock(); })) CompleteDock();
    }

    // Runs the kept dock: DockTo for a site, ManualFloat otherwise, then the end-dock event.
    void CompleteDock() {
        // Pending is copied and cleared first, so a second call, or one made while docking, finds
        // nothing to do.
        TPendingDock D = Pending;
        Pending = {};
        if (!D.Control) return;
        // The object is freed on every way out, including an exception from DockTo or ManualFloat.
        TScopeExit Free([&] {
            if (D.OwnsObject) delete D.Object;
        });
        TControl* S = D.Control;
        // The frame the last move left in the object decides where the control lands.
        const TRect R = D.Object->DockRect();
        bool Done;
        if (D.Site) {
            Done = S->DockTo(D.Site, R.TopLeft(), alNone, D.Object, D.Drop);
        } else {
            Done = S->ManualFloat(R);
        }
        // Only a dock into a site counts as dropped; floating leaves the flag false.
        D.Object->FDropped = Done && D.Site;
        // A refused undock or dock leaves the control where it was and cancels.
        if (!Done) S->DragCanceled();
        const TPoint Local = D.Site && Done ? D.Site->ScreenToClient(D.Drop) : TPoint{0, 0};
        // The end-dock event gets the site and the drop point in the site's client coordinates
        // only when the dock happened, else a null target at (0, 0).
        S->DoEndDock(D.Site && Done ? D.Site : nullptr, Local.X, Local.Y);
    }

    // Discards the kept dock, deleting its object only when the manager made it.
    void DropPending() {
        if (Pending.OwnsObject) delete Pending.Object;
        Pending = {};
    }

    // Called from TControl's destructor so the manager never holds a pointer to a destroyed
    // control. A pending dock is dropped when the control is either the docked one or its site; a
    // dying target is simply forgotten; a dying source ends the drag with no messages.
    void Forget(TControl* C) {
        if (Pending.Control == C || Pending.Site == C) DropPending();
        if (Source == C) HideOutline();
        if (Target == C) Target = nullptr;
        if (Source == C) {
            if (OwnsObject) delete Object;
            Source = nullptr;
            Object = nullptr;
        }
    }
};

// Entry points for the event translation (ControlsQt.cpp).
bool DragInProgress() {
    return TDragManager::Get().Active();
}
void DragMouseMove(const TPoint& Screen) {
    TDragManager::Get().MoveTo(Screen);
}
void DragMouseUp() {
    // A release of the button is a drop when the target accepts; Finish decides.
    TDragManager::Get().Finish(true);
}
void DragCancel() {
    // Ends the drag as a cancel: nothing drops and the source hears DragCanceled.
    TDragManager::Get().Finish(false);
}

// Moves the pointer's control and tells the old one it was left and the new one it was entered,
// each with itself in LParam, which CMMouseEnter and CMMouseLeave pass on up the parents.
void SetMouseControl(TControl* Control) {
    if (GMouseControl == Control) return;
    TControl* Old = GMouseControl;
    // Set before the leave is sent, so the old control's handler already sees the new value.
    GMouseControl = Control;
    if (Old) Old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(Old));
    // The leave handler may have moved the pointer's control again; the enter is sent only if the
    // new one still holds.
    if (Control && GMouseControl == Control)
        Control->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(Control));
}

TControl* GetMouseControl() {
    return GMouseControl;
}

// Gives the control holding the capture. The stored one stands only while its window, or its
// parent's for a graphic control, exists and holds the system capture; otherwise it is cleared and
// the control owning the captured window is given, or null.
TControl* GetCaptureControl() {
    if (GCaptureControl) {
        TControl* W = WinParentOrSelf(GCaptureControl);
        auto* Win = static_cast<TWinControl*>(W);
        if (!Win || !Win->HandleAllocated() || GetCapture() != Win->WindowHandle()) GCaptureControl = nullptr;
    }
    // Falls back to the system capture, which may belong to no control of this program and then
    // gives null.
    if (!GCaptureControl) return FindControl(GetCapture());
    return GCaptureControl;
}

// Null releases the capture everywhere. A graphic control takes the capture through its parent's
// window, so its parent's WndProc can hand it every mouse message.
void SetCaptureControl(TControl* Control) {
    if (!Control) {
        GCaptureControl = nullptr;
        ReleaseCapture();
        return;
    }
    auto* W = static_cast<TWinControl*>(WinParentOrSelf(Control));
    // A graphic control with no parent cannot capture; the call changes nothing.
    if (!W) return;
    GCaptureControl = Control;
    // Without a window the control is only recorded, and GetCaptureControl drops it on the next
    // call because the handle is missing.
    if (W->HandleAllocated()) SetCapture(W->WindowHandle());
}

// ---- TSizeConstraints -----------------------------------------------------------------------------

void TSizeConstraints::Assign(TPersistent* Source) {
    // Copies the four fields directly, so no limit lifts another on the way, and signals one
    // change instead of four.
    if (auto* S = dynamic_cast<TSizeConstraints*>(Source)) {
        FMinWidth = S->FMinWidth;
        FMaxWidth = S->FMaxWidth;
        FMinHeight = S->FMinHeight;
        FMaxHeight = S->FMaxHeight;
        Change();
        return;
    }
    // Any other source goes to the base class's Assign.
    TPersistent::Assign(Source);
}

namespace {
// Stores a size limit; a negative value becomes 0, and 0 means no limit at all.
void SetLimit(int& Field, int Value, int& Other, bool OtherIsMax) {
    if (Value < 0) Value = 0;
    Field = Value;
    // A minimum above the maximum lifts the maximum, and the other way round.
    if (Value > 0 && Other > 0) {
        if (OtherIsMax && Other < Value) Other = Value;
        if (!OtherIsMax && Other > Value) Other = Value;
    }
}
} // namespace

void TSizeConstraints::SetMinWidth(int Value) {
    // The same value is compared before clamping, so SetMinWidth(-5) on a limit of 0 still stores
    // 0 and signals a change.
    if (Value == FMinWidth) return;
    SetLimit(FMinWidth, Value, FMaxWidth, true);
    Change();
}
void TSizeConstraints::SetMaxWidth(int Value) {
    if (Value == FMaxWidth) return;
    SetLimit(FMaxWidth, Value, FMinWidth, false);
    Change();
}
void TSizeConstraints::SetMinHeight(int Value) {
    if (Value == FMinHeight) return;
    SetLimit(FMinHeight, Value, FMaxHeight, true);
    Change();
}
void TSizeConstraints::SetMaxHeight(int Value) {
    if (Value == FMaxHeight) return;
    SetLimit(FMaxHeight, Value, FMinHeight, false);
    Change();
}

// TControl sets OnChange to DoConstraintsChange, so a new limit is applied to the control's size
// at once.
void TSizeConstraints::Change() {
    if (OnChange) OnChange(this);
}

TPersistent* TSizeConstraints::GetOwner() const {
    return FControl;
}

// Each limit defaults to 0, so only set limits are stored.
void TSizeConstraints::Published(TPublisher<TSizeConstraints>& P) {
    P.Property(u"MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0);
    P.Property(u"MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0);
    P.Property(u"MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0);
    P.Property(u"MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
}

// ---- Drag objects -----------------------------------------------------------------------------

TCursor TDragObject::GetDragCursor(bool Accepted, int, int) {
    // The base object shows the drag cursor on an accepting target and the no-drop cursor
    // elsewhere.
    return Accepted ? crDrag : crNoDrop;
}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int, int) {
    // Over an accepting target the source control's own DragCursor shows; with no control, the
    // standard drag cursor.
    return Accepted ? (FControl ? FControl->DragCursor() : crDrag) : crNoDrop;
}

TObject* TDragControlObject::DragSource() {
    return FControl;
}

// A dock drag always keeps the normal cursor; the outline frame shows where the control would go.
TCursor TDragDockObject::GetDragCursor(bool, int, int) {
    return crDefault;
}

// ---- TTouchManager --------------------------------------------------------------------------------

void TTouchManager::Assign(TPersistent* Source) {
    // Goes through the setter so the owner hears of the change.
    if (auto* S = dynamic_cast<TTouchManager*>(Source)) {
        SetInteractiveGestures(S->FInteractiveGestures);
        return;
    }
    TPersistent::Assign(Source);
}

void TTouchManager::SetInteractiveGestures(TInteractiveGestures Value) {
    if (FInteractiveGestures == Value) return;
    FInteractiveGestures = Value;
    // For a windowed owner, TouchChanged updates the gestures its window listens for.
    if (FControl) FControl->TouchChanged();
}

TPersistent* TTouchManager::GetOwner() const {
    return FControl;
}

void TTouchManager::Published(TPublisher<TTouchManager>& P) {
    P.Property(u"InteractiveGestures", &TTouchManager::InteractiveGestures,
               &TTouchManager::SetInteractiveGestures)
        .Default(TInteractiveGestures());
}

// ---- TControl ---------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FConstraints(std::make_unique<TSizeConstraints>(this)),
      FFont(std::make_unique<TFont>()), FTouch(std::make_unique<TTouchManager>(this)) {
    // The default window procedure; SetWindowProc can replace it and restores this one when given
    // an empty function.
    FWindowProc = [this](TMessage& M) { WndProc(M); };
    // A font change from any code clears ParentFont and tells the control (FontChanged); a limit
    // change applies to the bounds (DoConstraintsChange).
    FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
    FConstraints->OnChange = [this](TObject* Sender) { DoConstraintsChange(Sender); };
}

// Every file-wide reference to this control is cleared before it leaves its parent: armed presses,
// the drag manager, the pointer and capture globals, and any hint shown.
TControl::~TControl() {
    ForgetArmedPresses(this);
    TDragManager::Get().Forget(this);
    if (GMouseControl == this) GMouseControl = nullptr;
    if (GCaptureControl == this) GCaptureControl = nullptr;
    if (Application) Application->CancelHint();
    // The parent removes it from its lists last, after the globals no longer name it.
    if (FParent) FParent->RemoveControl(this);
}

// The parent-following setters skip their updates while loading, so the parent's colour, font and
// reading order are taken here once streaming is done, then the anchor rules are measured and the
// parent realigns.
void TControl::Loaded() {
    TComponent::Loaded();
    if (FParent) {
        if (FParentColor) Perform(CM_PARENTCOLORCHANGED);
        if (FParentFont) Perform(CM_PARENTFONTCHANGED);
        if (FParentBiDiMode) Perform(CM_PARENTBIDIMODECHANGED);
        UpdateAnchorRules();
        RequestAlign();
    }
}

// -- Bounds --

bool TControl::CanResize(int& NewWidth, int& NewHeight) {
    // OnCanResize may change the proposed size or set Result to false, which keeps the old size.
    bool Result = true;
    if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, Result);
    return Result;
}

bool TControl::CanAutoSize(int&, int&) {
    return true;
}

// ConstrainedResize may change the limits first. The maximum is applied before the minimum, so the
// minimum wins if they still cross. Example: limits 50 to 200 turn a width of 30 into 50 and 250
// into 200; a limit of 0 is ignored.
void TControl::CheckNewSize(int& NewWidth, int& NewHeight) {
    int MinW = FConstraints->MinWidth(), MinH = FConstraints->MinHeight();
    int MaxW = FConstraints->MaxWidth(), MaxH = FConstraints->MaxHeight();
    ConstrainedResize(MinW, MinH, MaxW, MaxH);
    if (MaxW > 0 && NewWidth > MaxW) NewWidth = MaxW;
    if (MinW > 0 && NewWidth < MinW) NewWidth = MinW;
    if (MaxH > 0 && NewHeight > MaxH) NewHeight = MaxH;
    if (MinH > 0 && NewHeight < MinH) NewHeight = MinH;
}

// Negative sizes become 0. A new size passes the constraints, then CanResize, then the constraints
// again, since the handler may leave the limits. Example with MaxWidth 200: a width of 300 becomes
// 200; if OnCanResize sets 250, the second check brings it back to 200. A veto keeps the old size,
// but a new position still applies.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (AWidth < 0) AWidth = 0;
    if (AHeight < 0) AHeight = 0;
    if (AWidth != FWidth || AHeight != FHeight) {
        int W = AWidth, H = AHeight;
        CheckNewSize(W, H);
        if (W != FWidth || H != FHeight) {
            int W2 = W, H2 = H;
            if (CanResize(W2, H2)) {
                CheckNewSize(W2, H2);
                W = W2;
                H = H2;
            } else {
                W = FWidth;
                H = FHeight;
            }
        }
        AWidth = W;
        AHeight = H;
    }
    const bool Moved = ALeft != FLeft || ATop != FTop;
    const bool Sized = AWidth != FWidth || AHeight != FHeight;
    // Nothing changed: no repaint, no messages and no realign.
    if (!Moved && !Sized) return;
    // A window's own SetBounds decides what its new size paints again (its class style).
    const bool WindowSized = Sized && dynamic_cast<TWinControl*>(this);
    // The old area is invalidated before the fields change and the new one after, so a moved or
    // resized graphic control leaves no trace behind.
    if (FParent && Sized && !WindowSized) Invalidate(); // the old area of a graphic control
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    if (FParent && !WindowSized) Invalidate();
    // While the parent's aligner moves the control FAnchorMove is set, so the rules measured from
    // the user's layout are kept rather than taken from the aligned place.
    if (!FAnchorMove) UpdateAnchorRules();
    // WM_MOVE carries the new left and top packed in LParam.
    if (Moved) Perform(WM_MOVE, 0, MAKELPARAM(FLeft, FTop));
    if (Sized) {
        const TRect C = ClientRect();
        // WM_SIZE carries the client size, not the outer one.
        Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(C.Width(), C.Height()));
    }
    // The parent aligns again with this control first among those of its alignment.
    RequestAlign();
}

void TControl::SetClientWidth(int Value) {
    // Keeps the non-client width as it is. Example: a width of 120 with a client width of 100 and
    // SetClientWidth(200) gives a width of 220.
    SetWidth(Value + (FWidth - ClientWidth()));
}

void TControl::SetClientHeight(int Value) {
    SetHeight(Value + (FHeight - ClientHeight()));
}

TRect TControl::GetClientRect() const {
    return Rect(0, 0, FWidth, FHeight);
}

TPoint TControl::ClientOrigin() const {
    // A control without a parent takes its own left and top as its client origin.
    if (!FParent) return {FLeft, FTop};
    // With a parent, its left and top are added to the parent's client origin, so the sum walks up
    // the whole chain.
    const TPoint P = FParent->ClientOrigin();
    return {P.X + FLeft, P.Y + FTop};
}

TPoint TControl::ClientToScreen(const TPoint& Point) const {
    const TPoint O = ClientOrigin();
    return {Point.X + O.X, Point.Y + O.Y};
}

TPoint TControl::ScreenToClient(const TPoint& Point) const {
    const TPoint O = ClientOrigin();
    return {Point.X - O.X, Point.Y - O.Y};
}

TPoint TControl::ClientToParent(const TPoint& Point, TWinControl* AParent) const {
    if (!AParent) AParent = FParent;
    // Throws EInvalidOperation when neither a parent is given nor one is set.
    if (!AParent) throw EInvalidOperation(u"Control '" + Name() + u"' has no parent window");
    // The conversion goes through the screen, so AParent may be any window, not only the direct
    // parent.
    return AParent->ScreenToClient(ClientToScreen(Point));
}

TPoint TControl::ParentToClient(const TPoint& Point, TWinControl* AParent) const {
    if (!AParent) AParent = FParent;
    if (!AParent) throw EInvalidOperation(u"Control '" + Name() + u"' has no parent window");
    return ScreenToClient(AParent->ClientToScreen(Point));
}

// -- Layout --

namespace {

// The anchors an alignment gives a control (alNone and alCustom keep the control's own).
TAnchors AnchorsOfAlign(TAlign Value) {
    switch (Value) {
    case alTop:
        return {akLeft, akTop, akRight};
    case alBottom:
        return {akLeft, akRight, akBottom};
    case alLeft:
        return {akLeft, akTop, akBottom};
    case alRight:
        return {akRight, akTop, akBottom};
    case alClient:
        return {akLeft, akTop, akRight, akBottom};
    default:
        // alNone, alCustom and any other value get the default left and top anchors.
        return {akLeft, akTop};
    }
}

bool IsOwnAlign(TAlign Value) {
    return Value == alNone || Value == alCustom;
}

} // namespace

void TControl::SetAlign(TAlign Value) {
    if (FAlign == Value) return;
    const TAlign Old = FAlign;
    FAlign = Value;
    // Anchors are reset unless the control moves between the two alignments that keep their own.
    // Example: alNone to alCustom keeps the user's anchors, alTop to alNone resets them to left
    // and top.
    if (!IsOwnAlign(Value) || !IsOwnAlign(Old)) FAnchors = AnchorsOfAlign(Value);
    RequestAlign();
}

void TControl::SetAnchors(const TAnchors& Value) {
    if (FAnchors == Value) return;
    FAnchors = Value;
    // While loading, Loaded measures the rules once the whole form is read.
    if (!ComponentState().Contains(csLoading)) UpdateAnchorRules();
}

// Records what DoPosition needs to keep the anchored distances when the parent's client area
// changes size: one rule per axis, and the parent's client size at that moment.
void TControl::UpdateAnchorRules() {
    if (FAnchorMove || ComponentState().Contains(csLoading)) return;
    // Left and top only: the control never moves with its parent, and a zero original size tells
    // DoPosition to leave it.
    if (FAnchors == TAnchors{akLeft, akTop}) {
        FOriginalParentSize = {};
        return;
    }
    // Left and right anchors keep the width, so the total margin can be derived later; right alone
    // keeps the left edge, measured back from the parent's right; neither keeps the centre, which
    // then moves in proportion. Example: left 150 and width 100 give a centre of 200.
    if (FAnchors.Contains(akRight))
        FAnchorRules.X = FAnchors.Contains(akLeft) ? FWidth : FLeft;
    else
        FAnchorRules.X = FLeft + FWidth / 2;
    if (FAnchors.Contains(akBottom))
        FAnchorRules.Y = FAnchors.Contains(akTop) ? FHeight : FTop;
    else
        FAnchorRules.Y = FTop + FHeight / 2;
    // Without a parent the original size is not measured anew.
    if (FParent) {
        const TRect R = FParent->ClientRect();
        FOriginalParentSize = {R.Width(), R.Height()};
    }
}

// Scales the limits, bounds and own font by M/D with MulDiv. Example of the order below, scaling
// by 2 with MinWidth 100 and MaxWidth 150: the maximum becomes 300 first and the minimum 200
// after; the other way round, the minimum of 200 would lift the maximum to 200 and that would then
// double to 400.
void TControl::ChangeScale(int M, int D) {
    const auto S = [M, D](int Value) { return MulDiv(Value, M, D); };
    // The limit that moves away from the other goes first, so that neither is pushed.
    TSizeConstraints* K = FConstraints.get();
    const auto Minima = [&] {
        K->SetMinWidth(S(K->MinWidth()));
        K->SetMinHeight(S(K->MinHeight()));
    };
    const auto Maxima = [&] {
        K->SetMaxWidth(S(K->MaxWidth()));
        K->SetMaxHeight(S(K->MaxHeight()));
    };
    if (M > D) {
        Maxima();
        Minima();
    } else {
        Minima();
        Maxima();
    }
    // A control without a parent keeps its place; only its size scales.
    SetBounds(FParent ? S(FLeft) : FLeft, FParent ? S(FTop) : FTop, S(FWidth), S(FHeight));
    if (!FParentFont) {
        // Only a font of its own scales; a control following its parent's font gets the scaled
        // font from the parent.
        FFont->SetHeight(S(FFont->Height()));
        FFont->SetPixelsPerInch(ScreenPixelsPerInch);
    }
}

void TControl::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    // Turning auto-size on fits the control at once; turning it off leaves the size as it is.
    if (Value) AdjustSize();
}

// Asks CanAutoSize for the fitting size and applies it through SetBounds, so constraints and
// OnCanResize still hold. The base CanAutoSize keeps the size; nothing happens while loading.
void TControl::AdjustSize() {
    if (!FAutoSize || ComponentState().Contains(csLoading)) return;
    int W = FWidth, H = FHeight;
    if (CanAutoSize(W, H)) SetBounds(FLeft, FTop, W, H);
}

void TControl::RequestAlign() {
    // The parent's DoAlign places this control ahead of the others of its alignment, so its new
    // place wins.
    if (FParent) FParent->AlignControl(this);
}

void TControl::DoConstraintsChange(TObject*) {
    // Re-applies the current bounds so changed limits take effect at once.
    SetBounds(FLeft, FTop, FWidth, FHeight);
}

// -- Look --

void TControl::SetVisible(bool Value) {
    // VisibleChanging runs before the field changes, so it sees the old state.
    if (FVisible == Value) return;
    VisibleChanging();
    FVisible = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
    RequestAlign();
}

void TControl::Show() {
    // Parents are shown first, up to the top, so a control shown this way is actually on screen.
    if (FParent) FParent->Show();
    SetVisible(true);
}

void TControl::Hide() {
    SetVisible(false);
}

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    // An explicit colour ends following the parent's.
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value) {
    if (FParentColor == Value) return;
    FParentColor = Value;
    // Turning it on takes the parent's colour at once unless loading; turning it off keeps the
    // colour the control has.
    if (FParent && Value && !ComponentState().Contains(csLoading)) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::FontChanged(TObject*) {
    // CMParentFontChanged sets FFontChanging while copying the parent's font, so only a change
    // made from elsewhere ends following the parent.
    if (!FFontChanging) FParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool Value) {
    if (FParentFont == Value) return;
    FParentFont = Value;
    if (FParent && Value && !ComponentState().Contains(csLoading)) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetText(const String& Value) {
    // Compared with GetText, which a descendant may derive; an unchanged text sends no
    // CM_TEXTCHANGED.
    if (GetText() == Value) return;
    SetTextValue(Value);
    Perform(CM_TEXTCHANGED);
}

void TControl::SetTextValue(const String& Value) {
    FText = Value;
}

void TControl::SetShowHint(bool Value) {
    // Setting the same value still goes on when the control follows its parent, so any explicit
    // set ends the following.
    if (FShowHint == Value && !FParentShowHint) return;
    FShowHint = Value;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool Value) {
    if (FParentShowHint == Value) return;
    FParentShowHint = Value;
    if (FParent && Value) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode Value) {
    // Cleared even when the mode does not change: any explicit set ends following the parent.
    FParentBiDiMode = false;
    if (FBiDiMode == Value) return;
    FBiDiMode = Value;
    Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool Value) {
    if (FParentBiDiMode == Value) return;
    FParentBiDiMode = Value;
    // No parent is needed here: CMParentBiDiModeChanged lets a top-level form follow the
    // application instead.
    if (Value && !ComponentState().Contains(csLoading)) Perform(CM_PARENTBIDIMODECHANGED);
}

TAlignment TControl::UseRightToLeftAlignmentFor(TAlignment Value) const {
    if (!UseRightToLeftAlignment()) return Value;
    // In right-to-left use left and right swap and centred stays. Example: taLeftJustify becomes
    // taRightJustify.
    return Value == taLeftJustify ? taRightJustify : Value == taRightJustify ? taLeftJustify : Value;
}

TRect TControl::ClientMirrored(const TRect& R) const {
    if (!UseRightToLeftAlignment()) return R;
    // Mirrors R across the client width only in right-to-left use.
    return MirroredRect(R, ClientWidth());
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (FPopupMenu == Value) return;
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    // The free notification lets Notification clear FPopupMenu when the menu is destroyed first.
    if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED);
}

// -- Parent and z-order --

void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent) return;
    // Throws EInvalidOperation when asked to be its own parent.
    if (AParent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
    // The new parent hears of the child first and may refuse it by raising.
    if (AParent) AParent->Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(this), 1);
    // The old parent lets go before the new one takes it; InsertControl may still throw on a
    // cycle.
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

// Moves the control within its parent's list: a position below 0 or past the end after removal
// puts it last, the topmost place. Example: in a list of three, position 5 puts it at the end. The
// list changes; no native window is restacked here.
void TControl::SetZOrderPosition(int Position) {
    if (!FParent) return;
    auto& List = FParent->FControls;
    auto It = std::find(List.begin(), List.end(), this);
    if (It == List.end()) return;
    List.erase(It);
    if (Position < 0 || Position >= int(List.size()))
        List.push_back(this);
    else
        List.insert(List.begin() + Position, this);
    Invalidate();
    FParent->Realign();
}

// The list's end is the top: ControlAtPos and WndProc hit-test from the back, so the last control
// gets the pointer first. A windowed control also restacks its native window.
void TControl::SetZOrder(bool TopMost) {
    if (!FParent) return;
    auto& List = FParent->FControls;
    auto It = std::find(List.begin(), List.end(), this);
    if (It == List.end()) return;
    List.erase(It);
    if (TopMost)
        List.push_back(this);
    else
        List.insert(List.begin(), this);
    if (auto* W = dynamic_cast<TWinControl*>(this); W && W->WindowPrivate())
        RestackWindow(W->WindowPrivate(), TopMost);
    Invalidate();
    FParent->Realign();
}

void TControl::BringToFront() {
    SetZOrder(true);
}

void TControl::SendToBack() {
    SetZOrder(false);
}

// -- Painting --

HWND TControl::GetHandleForPaint() {
    // Creates the parent's window if needed through Handle; a control with no parent gives 0.
    return FParent ? FParent->Handle() : 0;
}

// A graphic control repaints through its parent's window, over its bounds in the parent's client
// coordinates; the background is erased unless the control is opaque. Hidden or unplaced controls
// are skipped.
void TControl::Invalidate() {
    if (!FParent || !FParent->HandleAllocated() || !FVisible) return;
    const TRect R = BoundsRect();
    InvalidateRect(FParent->WindowHandle(), &R, !FControlStyle.Contains(csOpaque));
}

void TControl::Update() {
    // Paints the parent's pending area at once, which includes this control.
    if (FParent) FParent->Update();
}

void TControl::Repaint() {
    // Hidden or unplaced controls are skipped, like Invalidate.
    if (!FParent || !FParent->HandleAllocated() || !FVisible) return;
    Invalidate();
    FParent->Update();
}

// -- Messages --

void TControl::SetWindowProc(TWndMethod Value) {
    // An empty function puts back the default, so a chain of replacements can always be undone.
    if (Value)
        FWindowProc = std::move(Value);
    else
        FWindowProc = [this](TMessage& M) { WndProc(M); };
}

bool TControl::ExecuteAction(TBasicAction* Action) {
    // An action that does not handle this control is left for others to try, and the answer is
    // false.
    if (!Action->HandlesTarget(this)) return false;
    Action->ExecuteTarget(this);
    return true;
}

bool TControl::UpdateAction(TBasicAction* Action) {
    if (!Action->HandlesTarget(this)) return false;
    Action->UpdateTarget(this);
    return true;
}

namespace {
void NoteKeyDownArrived(TControl* Control, const TMessage& Message);
} // namespace

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // Result starts at 0, so a message no handler answers returns 0.
    TMessage M{Msg, WParam, LParam, 0};
    return Perform(M);
}

LRESULT TControl::Perform(TMessage& Message) {
    // Key-downs are noted before the window procedure, so a replaced procedure cannot skip the
    // note.
    NoteKeyDownArrived(this, Message);
    FWindowProc(Message);
    return Message.Result;
}

void TControl::WndProc(TMessage& Message) {
    // A control that takes no double click gets a quick second press as a press, whichever window
    // the double click came through (its own, or its parent's for a control without a window).
    if ((Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK ||
         Message.Msg == WM_MBUTTONDBLCLK) &&
        !FControlStyle.Contains(csDoubleClicks))
        Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    const UINT Msg = Message.Msg;
    // The wheel is not pointer-position mouse input here; it goes to Dispatch untouched.
    if (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST && Msg != WM_MOUSEWHEEL && Msg != WM_MOUSEHWHEEL) {
        // An automatic drag takes the press: none of the press handlers below runs, so such a
        // control gets no OnMouseDown or pending click for it.
        if ((Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK) && FDragMode == dmAutomatic && !Dragging()) {
            // A click on a control that docks leaves it where it is: its drag waits for a move.
            BeginDrag(Mouse->DragImmediate() && FDragKind == dkDrag, Mouse->DragThreshold());
            return;
        }
        // Every move reaches the application's hint handling before the control's handlers.
        if (Msg == WM_MOUSEMOVE && Application) Application->HintMouseMessage(this, Message);
        // Whether the left button went down on this control and is not up yet (buttons draw
        // their pushed look and repeat by it).
        if (Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK)
            BeginLeftPress();
        else if (Msg == WM_LBUTTONUP)
            FControlState.Exclude(csLButtonDown);
    }
    Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        // Crack unpacks the raw message into the handler's typed form and writes the result back.
        return Crack(Message, this, &TControl::WMLButtonDown);
    case WM_RBUTTONDOWN:
        return Crack(Message, this, &TControl::WMRButtonDown);
    case WM_MBUTTONDOWN:
        return Crack(Message, this, &TControl::WMMButtonDown);
    case WM_LBUTTONDBLCLK:
        return Crack(Message, this, &TControl::WMLButtonDblClk);
    case WM_RBUTTONDBLCLK:
        return Crack(Message, this, &TControl::WMRButtonDblClk);
    case WM_MBUTTONDBLCLK:
        return Crack(Message, this, &TControl::WMMButtonDblClk);
    case WM_LBUTTONUP:
        return Crack(Message, this, &TControl::WMLButtonUp);
    case WM_RBUTTONUP:
        return Crack(Message, this, &TControl::WMRButtonUp);
    case WM_MBUTTONUP:
        return Crack(Message, this, &TControl::WMMButtonUp);
    case WM_MOUSEMOVE:
        return Crack(Message, this, &TControl::WMMouseMove);
    case WM_MOUSEWHEEL:
        return Crack(Message, this, &TControl::WMMouseWheel);
    case WM_CONTEXTMENU:
        return Crack(Message, this, &TControl::WMContextMenu);
    case WM_SIZE:
        return Crack(Message, this, &TControl::WMSize);
    case WM_MOVE:
        return Crack(Message, this, &TControl::WMMove);
    case WM_CANCELMODE:
        Crack(Message, this, &TControl::WMCancelMode);
        // Whatever the control's handler ends itself, what its press armed ends here.
        return EndArmedPresses(this);
    case CM_MOUSEWHEEL:
        return CMMouseWheel(Message);
    case CM_ENABLEDCHANGED:
        return CMEnabledChanged(Message);
    case CM_VISIBLECHANGED:
        return CMVisibleChanged(Message);
    case CM_COLORCHANGED:
        return CMColorChanged(Message);
    case CM_FONTCHANGED:
        return CMFontChanged(Message);
    case CM_TEXTCHANGED:
        return CMTextChanged(Message);
    case CM_PARENTCOLORCHANGED:
        return CMParentColorChanged(Message);
    case CM_PARENTFONTCHANGED:
        return CMParentFontChanged(Message);
    case CM_PARENTSHOWHINTCHANGED:
        return CMParentShowHintChanged(Message);
    case CM_BIDIMODECHANGED:
        return CMBiDiModeChanged(Message);
    case CM_PARENTBIDIMODECHANGED:
        return CMParentBiDiModeChanged(Message);
    case CM_MOUSEENTER:
        return CMMouseEnter(Message);
    case CM_MOUSELEAVE:
        return CMMouseLeave(Message);
    case CM_HITTEST:
        return CMHitTest(Message);
    case CM_HINTSHOW:
        return Crack(Message, this, &TControl::CMHintShow);
    case CM_HINTSHOWPAUSE:
        return Crack(Message, this, &TControl::CMHintShowPause);
    case CM_DRAG:
        return CMDrag(Message);
    case CM_CURSORCHANGED:
        return CMCursorChanged(Message);
    case CM_GESTURE:
        return CMGesture(Message);
    default:
        // Messages with no handler of their own reach DefaultHandler.
        DefaultHandler(Message);
    }
}

// Answers the text messages with String objects passed by pointer instead of character buffers.
void TControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETTEXT: {
        // LParam: a String* to fill; the answer is its length.
        // The text is made once: a control's may be a whole document.
        String Text = GetText();
        Message.Result = static_cast<LRESULT>(Text.size());
        if (auto* Out = reinterpret_cast<String*>(Message.LParam)) *Out = std::move(Text);
        break;
    }
    case WM_GETTEXTLENGTH:
        // Builds the text only to measure it.
        Message.Result = static_cast<LRESULT>(GetText().size());
        break;
    case WM_SETTEXT:
        // Sets the text without CM_TEXTCHANGED, since it goes through SetTextValue, and answers 1
        // even with no String given.
        if (auto* In = reinterpret_cast<const String*>(Message.LParam)) SetTextValue(*In);
        Message.Result = 1;
        break;
    default:
        break;
    }
}

// -- Mouse --

void TControl::DoMouseDown(TWMMouse& Message, TMouseButton Button, TShiftState Shift) {
    // csNoStdEvents keeps the standard events from firing; the shift state joins the message's key
    // flags with the extra state given, such as ssDouble.
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseDown(Button, KeysToShiftState(Message.Keys()) + Shift, Message.XPos(), Message.YPos());
}

void TControl::DoMouseUp(TWMMouse& Message, TMouseButton Button) {
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseUp(Button, KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

void TControl::WMLButtonDown(TWMMouse& Message) {
    // csCaptureMouse keeps the moves and the release coming to this control outside its bounds;
    // csClickEvents pends a click for the release.
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents)) PendClick();
    DoMouseDown(Message, mbLeft, {});
}

void TControl::WMRButtonDown(TWMMouse& Message) {
    DoMouseDown(Message, mbRight, {});
}

void TControl::WMMButtonDown(TWMMouse& Message) {
    DoMouseDown(Message, mbMiddle, {});
}

void TControl::WMLButtonDblClk(TWMMouse& Message) {
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    // A double click fires DblClick; the second press pends no click.
    if (FControlStyle.Contains(csClickEvents)) DblClick();
    DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMRButtonDblClk(TWMMouse& Message) {
    DoMouseDown(Message, mbRight, {ssDouble});
}

void TControl::WMMButtonDblClk(TWMMouse& Message) {
    DoMouseDown(Message, mbMiddle, {ssDouble});
}

void TControl::WMLButtonUp(TWMMouse& Message) {
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    // Only a release after a pended click can click, and only inside the client area. Example:
    // press a button, slide off it and let go: no Click.
    if (FControlState.Contains(csClicked)) {
        FControlState.Exclude(csClicked);
        if (PtInRect(ClientRect(), Message.Pos())) Click();
    }
    DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonUp(TWMMouse& Message) {
    DoMouseUp(Message, mbRight);
    // As the system does: a right click asks for the context menu.
    if (Message.Result == 0) {
        const TPoint P = ClientToScreen(Message.Pos());
        // WParam carries no window, and the point is in screen coordinates, as WMContextMenu
        // expects.
        Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(static_cast<void*>(nullptr)), PointToLParam(P));
    }
}

void TControl::WMMButtonUp(TWMMouse& Message) {
    DoMouseUp(Message, mbMiddle);
}

void TControl::WMMouseMove(TWMMouse& Message) {
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseMove(KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

void TControl::WMMouseWheel(TWMMouseWheel& Message) {
    // The wheel goes on as CM_MOUSEWHEEL, whose answer becomes this message's.
    Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

// Offers the wheel to this control, then to each parent in turn until one takes it; the answer is
// 1 when any did.
void TControl::CMMouseWheel(TMessage& Message) {
    TWMMouseWheel M(Message);
    Message.Result = 0;
    if (DoMouseWheel(KeysToShiftState(M.Keys()), M.WheelDelta(), M.Pos()))
        Message.Result = 1;
    else if (FParent)
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

// OnMouseWheel gets the raw delta first. Otherwise deltas add up and each full WHEEL_DELTA fires
// one down or up event. Example: two moves of 60 fire one up event on the second; -240 fires down
// twice unless the first is handled. What is left after a handled notch stays for the next turn.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool Handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
    if (Handled) return true;
    FWheelAccumulator += WheelDelta;
    while (!Handled && std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
        const bool Down = FWheelAccumulator < 0;
        FWheelAccumulator += Down ? WHEEL_DELTA : -WHEEL_DELTA;
        Handled = Down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    }
    return Handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    bool Handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, Handled);
    return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    bool Handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, Handled);
    return Handled;
}

namespace {
// A function-local static; until SetPopupMenuHandler fills it no popup menu opens, and the request
// goes on to the parent.
std::function<void(TPopupMenu*, TControl*, const TPoint&)>& PopupMenuHandler() {
    static std::function<void(TPopupMenu*, TControl*, const TPoint&)> H;
    return H;
}
} // namespace

void SetPopupMenuHandler(
    std::function<void(TPopupMenu* Menu, TControl* Control, const TPoint& Screen)> Handler) {
    PopupMenuHandler() = std::move(Handler);
}

void TControl::WMContextMenu(TWMContextMenu& Message) {
    // Already answered, for example by a child: nothing more to do.
    if (Message.Result != 0) return;
    TPoint Pos = Message.Pos();
    TPoint Local = Pos;
    // A position of (-1, -1) means a request from the keyboard: the control gets (-1, -1) and the
    // menu opens at the control's top-left corner.
    if (Pos.X == -1 && Pos.Y == -1) {
        Local = {-1, -1};
        Pos = ClientToScreen({0, 0});
    } else {
        Local = ScreenToClient(Pos);
    }
    bool Handled = false;
    DoContextPopup(Local, Handled);
    // Answered as taken while the handler and menu run.
    Message.Result = 1;
    if (Handled) return;
    // The menu opens only when the control has one set to AutoPopup; GetPopupMenu may give a
    // different menu in a descendant.
    if (TPopupMenu* Menu = FPopupMenu && FPopupMenu->AutoPopup() ? GetPopupMenu() : nullptr;
        Menu && PopupMenuHandler()) {
        PopupMenuHandler()(Menu, this, Pos);
        return;
    }
    // Not taken here: the parent may have a menu for it.
    Message.Result = 0;
    if (FParent) Message.Result = FParent->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
}

TPopupMenu* TControl::GetPopupMenu() {
    return FPopupMenu;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
    if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::WMSize(TWMSize&) {
    // No OnResize while loading; the size read from the stream is not a resize.
    if (!ComponentState().Contains(csLoading)) Resize();
}

void TControl::WMMove(TWMMove&) {}

void TControl::WMCancelMode(TWMCancelMode&) {
    // The press's own state (BeginLeftPress) ends by the press, after this handler.
    if (MouseCapture()) SetMouseCapture(false);
}

// Marks the left button as down on this control. The callback armed here clears the pending click
// and, only if the control still shows as pressed, the pressed state with a repaint.
void TControl::BeginLeftPress() {
    FControlState.Include(csLButtonDown);
    ArmLayerPressEnd(this, [this] {
        FControlState.Exclude(csClicked);
        if (FControlState.Contains(csLButtonDown)) {
            FControlState.Exclude(csLButtonDown);
            Invalidate();
        }
    });
}

void TControl::PendClick() {
    // WMLButtonUp turns this state into a Click if the release is inside the client area.
    FControlState.Include(csClicked);
    // Pended after a question inside the press ended it, the click ends with the press's handling.
    ArmLayerPressEnd(this, [this] { FControlState.Exclude(csClicked); });
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::MouseCapture() const {
    // Revalidates the capture on each call, so a capture lost to the system reads false.
    return GetCaptureControl() == this;
}

void TControl::SetMouseCapture(bool Value) {
    if (MouseCapture() == Value) return;
    // Releasing sets the capture to nobody, not back to a former holder.
    SetCaptureControl(Value ? this : nullptr);
}

// -- Component messages --

void TControl::CMEnabledChanged(TMessage&) {
    Invalidate();
}

// Erases the control's area whether opaque or not, and even when now hidden, unlike Invalidate,
// which skips hidden controls.
void TControl::CMVisibleChanged(TMessage&) {
    if (FParent) {
        const TRect R = BoundsRect();
        if (FParent->HandleAllocated()) InvalidateRect(FParent->WindowHandle(), &R, true);
    }
}

void TControl::CMColorChanged(TMessage&) {
    Invalidate();
}

void TControl::CMFontChanged(TMessage&) {
    Invalidate();
}

void TControl::CMTextChanged(TMessage&) {
    Invalidate();
}

void TControl::CMParentColorChanged(TMessage& Message) {
    if (!FParentColor || !FParent) return;
    // WParam non-zero: the colour is in LParam (a parent telling its children).
    const TColor C = Message.WParam ? static_cast<TColor>(Message.LParam) : FParent->Color();
    if (FColor != C) {
        // The field is set directly rather than through SetColor, so the control keeps following
        // its parent; CM_COLORCHANGED is sent only for a real change.
        FColor = C;
        Perform(CM_COLORCHANGED);
    }
    // Kept true after the change message, whatever its handlers did.
    FParentColor = true;
}

void TControl::CMParentFontChanged(TMessage&) {
    if (!FParentFont || !FParent) return;
    // Assign fires the font's OnChange, which calls FontChanged; the flag keeps that from ending
    // ParentFont, and CM_FONTCHANGED is still performed.
    FFontChanging = true;
    FFont->Assign(FParent->Font());
    FFontChanging = false;
    FParentFont = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
    if (FParentShowHint && FParent) {
        // The parent's value is copied into the field and the change message sent; the control
        // keeps following.
        FShowHint = FParent->ShowHint();
        Perform(CM_SHOWHINTCHANGED);
        FParentShowHint = true;
    }
}

void TControl::CMBiDiModeChanged(TMessage&) {
    Invalidate();
}

// Takes the parent's reading order, or the application's for a form with no parent; any other
// control without a parent keeps its own.
void TControl::CMParentBiDiModeChanged(TMessage&) {
    if (!FParentBiDiMode) return;
    TBiDiMode Mode;
    if (FParent)
        Mode = FParent->BiDiMode();
    else if (Application && dynamic_cast<TCustomForm*>(this))
        Mode = Application->BiDiMode(); // a top-level form follows the program
    else
        return;
    if (FBiDiMode != Mode) {
        FBiDiMode = Mode;
        Perform(CM_BIDIMODECHANGED);
    }
    FParentBiDiMode = true;
}

void TControl::CMMouseEnter(TMessage& Message) {
    // The entered control travels in LParam, so every parent up the chain learns which control the
    // pointer came to.
    if (FParent) FParent->Perform(CM_MOUSEENTER, 0, Message.LParam);
}

void TControl::CMMouseLeave(TMessage& Message) {
    if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, Message.LParam);
}

void TControl::CMHitTest(TMessage& Message) {
    // The whole bounds count as a hit; ControlAtPos picks a control only when this answer is
    // non-zero.
    Message.Result = HTCLIENT;
}

void TControl::CMHintShow(TCMHintShow&) {}

void TControl::CMHintShowPause(TCMHintShowPause&) {}

void TControl::CMCursorChanged(TMessage&) {
    // Only the control under the pointer changes the cursor at once; others show theirs when the
    // pointer comes.
    if (GMouseControl == this) ::SetCursor(FCursor);
}

// Answers the drag manager's messages. The record's screen point becomes this control's client
// point; enter, leave and move ask for acceptance, dmDragDrop delivers, and dmFindTarget names the
// control at the point.
void TControl::CMDrag(TMessage& Message) {
    auto* Rec = reinterpret_cast<TDragRec*>(Message.LParam);
    if (!Rec) return;
    const TPoint P = ScreenToClient(Rec->Pos);
    const auto Kind = static_cast<TDragMessage>(Message.WParam);
    const bool Over = Kind == dmDragEnter || Kind == dmDragLeave || Kind == dmDragMove;
    // dmDragDrop and dmFindTarget also get dsDragMove here; it is not used for them.
    const TDragState State = Kind == dmDragEnter   ? dsDragEnter
                             : Kind == dmDragLeave ? dsDragLeave
                                                   : dsDragMove;
    // Starts true, so a dock site with no OnDockOver accepts; DragOver resets it for ordinary
    // drags.
    bool Accept = true;
    // A dock drag goes to the site's own handlers.
    if (auto* Dock = dynamic_cast<TDragDockObject*>(Rec->Source)) {
        auto* Site = dynamic_cast<TWinControl*>(this);
        // A graphic control cannot be a dock site; it leaves Result at 0.
        if (!Site) return;
        if (Over) {
            Site->DockOver(Dock, P.X, P.Y, State, Accept);
            Message.Result = Accept ? 1 : 0;
        } else if (Kind == dmDragDrop) {
            Site->DockDrop(Dock, P.X, P.Y);
        }
        return;
    }
    // Handlers get the object's source, for a control object the dragged control, not the drag
    // object.
    TObject* Source = Rec->Source ? Rec->Source->DragSource() : nullptr;
    if (Over) {
        DragOver(Source, P.X, P.Y, State, Accept);
        Message.Result = Accept ? 1 : 0;
    } else if (Kind == dmDragDrop) {
        DragDrop(Source, P.X, P.Y);
    } else if (Kind == dmFindTarget) {
        // The graphic child under the point, skipping disabled ones, answers for a window; without
        // one the window itself does.
        TControl* Found = this;
        if (auto* W = dynamic_cast<TWinControl*>(this))
            if (TControl* C = W->ControlAtPos(P, false)) Found = C;
        Message.Result = reinterpret_cast<LRESULT>(Found);
    }
}

// -- Dragging --

void TControl::BeginDrag(bool Immediate, int Threshold) {
    TDragManager::Get().Begin(this, Immediate, Threshold);
}

void TControl::EndDrag(bool Drop) {
    // Only the control that is the drag's source can end it.
    if (Dragging()) TDragManager::Get().Finish(Drop);
}

bool TControl::Dragging() const {
    return TDragManager::Get().Source == this;
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // Without an OnDragOver handler a control refuses every drag; with one, the handler starts
    // from true and may change it.
    Accept = static_cast<bool>(OnDragOver);
    if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
    if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void TControl::DoStartDock(TDragDockObject*& DragObject) {
    if (OnStartDock) OnStartDock(this, DragObject);
}

void TControl::DoEndDock(TObject* Target, int X, int Y) {
    if (OnEndDock) OnEndDock(this, Target, X, Y);
}

// -- Docking --

TWinControl* TControl::HostDockSite() const {
    // A parent counts as host when it is a dock site or a floating dock form.
    if (FParent && (FParent->DockSite() || dynamic_cast<TFloatingDockForm*>(FParent))) return FParent;
    return nullptr;
}

bool TControl::Floating() const {
    return dynamic_cast<TFloatingDockForm*>(FParent) != nullptr;
}

bool TControl::DockTo(TWinControl* Site, const TPoint& ScreenPos, TAlign Side, TDragDockObject* Object,
                      const TPoint& DropPos) {
    TWinControl* Old = FParent;
    // Only a move to another parent asks the old host; a refusal returns false with nothing
    // changed.
    if (Old != Site)
        if (TWinControl* Host = HostDockSite(); Host && !Host->DoUnDock(Site, this)) return false;
    // Converted before SetParent, against the site's client origin.
    const TPoint P = Site->ScreenToClient(ScreenPos);
    SetParent(Site);
    SetBounds(P.X, P.Y, FWidth, FHeight);
    // alNone keeps the control's alignment as it is.
    if (Side != alNone) SetAlign(Side);
    TDragRec Rec{DropPos, Object, Site};
    // The site hears the drop through CMDrag, which calls its DockDrop with the dock object.
    Site->Perform(CM_DRAG, dmDragDrop, reinterpret_cast<LPARAM>(&Rec));
    return true;
}

bool TControl::ManualDock(TWinControl* NewDockSite, TAlign ControlSide) {
    // A null site floats the control where it is.
    if (!NewDockSite) return ManualFloat(TRect());
    // A temporary object on this stack frame, used only during DockTo.
    TDragDockObject Object(this);
    const TPoint At = NewDockSite->ClientToScreen(TPoint{0, 0});
    // The frame sits at the site's client origin with the control's size.
    Object.SetDockRect(Bounds(At.X, At.Y, FWidth, FHeight));
    return DockTo(NewDockSite, At, ControlSide, &Object, At);
}

// Floats the control in a TFloatingDockForm whose client area matches ScreenPos. An empty
// rectangle floats it where it is, at its size; a control already floating only moves.
bool TControl::ManualFloat(const TRect& ScreenPos) {
    const TPoint Here = FParent ? ClientToScreen(TPoint{0, 0}) : TPoint{FLeft, FTop};
    const TRect R = ScreenPos.IsEmpty() ? Bounds(Here.X, Here.Y, FWidth, FHeight) : ScreenPos;
    // A window's Left and Top are its frame's corner: the client area lies inside the frame.
    auto Place = [&R](TFloatingDockForm* Float) {
        const TPoint Client = Float->ClientToScreen(TPoint{0, 0});
        // Example: a form at left 100 whose client area starts at screen x 108 is moved to left
        // 292 to put its client at 300.
        Float->SetBounds(R.Left - (Client.X - Float->Left()), R.Top - (Client.Y - Float->Top()),
                         Float->Width(), Float->Height());
        Float->SetClientWidth(R.Width());
        Float->SetClientHeight(R.Height());
    };
    if (auto* Float = dynamic_cast<TFloatingDockForm*>(FParent)) {
        Place(Float);
        return true;
    }
    // The old host may refuse letting go; then nothing changes and the answer is false.
    if (TWinControl* Host = HostDockSite(); Host && !Host->DoUnDock(nullptr, this)) return false;
    // The float form gets the control's owner as its owner.
    auto* Float = new TFloatingDockForm(Owner());
    Float->SetCaption(Caption());
    // Placed before the control moves in, so the control never shows at the form's default place.
    Place(Float);
    SetParent(Float);
    Float->Realign();
    Float->Show();
    // Shown, it knows its frame.
    Place(Float);
    return true;
}

// -- Gestures --

void TControl::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
    if (OnGesture) OnGesture(this, EventInfo, Handled);
}

// Offers a gesture to this control, then to its parents one by one until one handles it; the
// answer is 1 when any did.
void TControl::CMGesture(TMessage& Message) {
    const auto* Info = reinterpret_cast<const TGestureEventInfo*>(Message.LParam);
    if (!Info) return;
    bool Handled = false;
    DoGesture(*Info, Handled);
    // One not handled here goes on to the parent, at its place there.
    if (!Handled && FParent) {
        TGestureEventInfo Up = *Info;
        // Through the screen, so the point stays under the finger. Example: a control at (10, 20)
        // in its parent turns a location (5, 5) into (15, 25), given no frame in between.
        Up.Location = FParent->ScreenToClient(ClientToScreen(Info->Location));
        Handled = FParent->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&Up)) != 0;
    }
    Message.Result = Handled ? 1 : 0;
}

void TControl::Published(TPublisher<TControl>& P) {
    // Position and size have no default, so they are always stored.
    P.Property(u"Left", &TControl::Left, &TControl::SetLeft);
    P.Property(u"Top", &TControl::Top, &TControl::SetTop);
    P.Property(u"Width", &TControl::Width, &TControl::SetWidth);
    P.Property(u"Height", &TControl::Height, &TControl::SetHeight);
    P.Property(u"Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
    // Stored where they are not those the alignment gives (a control aligned at the start has
    // other anchors than one of no alignment).
    P.Property(u"Anchors", &TControl::Anchors, &TControl::SetAnchors).Stored([](TControl* C) {
        return C->Anchors() != AnchorsOfAlign(C->Align());
    });
    P.Property(u"Constraints", &TControl::Constraints, &TControl::SetConstraints);
    P.Property(u"Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
    P.Property(u"Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
    P.Property(u"Color", &TControl::Color, &TControl::SetColor).As(ColorTypeInfo()).Stored([](TControl* C) {
        // The colour, font and ShowHint are stored only when not taken from the parent.
        return !C->ParentColor();
    });
    P.Property(u"ParentColor", &TControl::ParentColor, &TControl::SetParentColor);
    P.Property(u"Font", &TControl::Font, &TControl::SetFont).Stored([](TControl* C) {
        return !C->ParentFont();
    });
    P.Property(u"ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
    P.Property(u"Caption", &TControl::Caption, &TControl::SetCaption);
    P.Property(u"Hint", &TControl::Hint, &TControl::SetHint);
    P.Property(u"HelpKeyword", &TControl::HelpKeyword, &TControl::SetHelpKeyword);
    P.Property(u"HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0);
    P.Property(u"ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored([](TControl* C) {
        return !C->ParentShowHint();
    });
    P.Property(u"ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
    P.Property(u"Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault);
    P.Property(u"DragCursor", &TControl::DragCursor, &TControl::SetDragCursor).Default(crDrag);
    P.Property(u"DragMode", &TControl::DragMode, &TControl::SetDragMode).Default(dmManual);
    P.Property(u"OnClick", &TControl::OnClick);
    P.Property(u"OnDblClick", &TControl::OnDblClick);
    P.Property(u"OnMouseDown", &TControl::OnMouseDown);
    P.Property(u"OnMouseMove", &TControl::OnMouseMove);
    P.Property(u"OnMouseUp", &TControl::OnMouseUp);
    P.Property(u"OnMouseWheel", &TControl::OnMouseWheel);
    P.Property(u"OnMouseWheelDown", &TControl::OnMouseWheelDown);
    P.Property(u"OnMouseWheelUp", &TControl::OnMouseWheelUp);
    P.Property(u"OnResize", &TControl::OnResize);
    P.Property(u"OnCanResize", &TControl::OnCanResize);
    P.Property(u"OnContextPopup", &TControl::OnContextPopup);
    P.Property(u"OnDragOver", &TControl::OnDragOver);
    P.Property(u"OnDragDrop", &TControl::OnDragDrop);
    P.Property(u"OnStartDrag", &TControl::OnStartDrag);
    P.Property(u"OnEndDrag", &TControl::OnEndDrag);
}

// ---- TWinControl ------------------------------------------------------------------------------

HWND TWinControl::Handle() {
    // Creates the window on first use, with its parents' windows first.
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded() {
    if (FHandle) return;
    // The parent's window comes first because CreateParams needs it as the owner; making it may
    // already make this child's window as a shown child, which the check below allows for.
    if (FParent) FParent->HandleNeeded();
    if (!FHandle) CreateHandle();
}

void TWinControl::CreateParams(TCreateParams& Params) {
    // Starts from empty parameters so nothing from an earlier call leaks in.
    Params = {};
    // StyleParams sets FUntitledParams, so asking only for styles never builds the text.
    if (!FUntitledParams) Params.Caption = GetText();
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (FParent) Params.WndParent = FParent->WindowHandle();
    if (FVisible) Params.Style |= WS_VISIBLE;
    if (!FEnabled) Params.Style |= WS_DISABLED;
    if (FTabStop) Params.Style |= WS_TABSTOP;
    if (UseRightToLeftReading()) Params.ExStyle |= WS_EX_RTLREADING;
    if (UseRightToLeftScrollBar()) Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // The window class is named after the control's class.
    Params.WinClassName = ClassName();
}

void TWinControl::StyleParams(TCreateParams& Params) const {
    auto* Self = const_cast<TWinControl*>(this);
    // The flag holds only for this call, so CreateParams skips the caption.
    TFlagScope Untitled(Self->FUntitledParams);
    Self->CreateParams(Params);
}

// A window with no parent of its own: a form, a hint window, or a pop-up (WS_POPUP with no
// WndParent) such as a drop-down, which lives on the desktop.
#define MORVANE_IS_TOP_LEVEL_WINDOW()                                                                        \
    [this] {                                                                                                 \
        if (FParent) return false;                                                                           \
        if (dynamic_cast<TCustomForm*>(this) || dynamic_cast<THintWindow*>(this)) return true;               \
        TCreateParams Params;                                                                                \
        StyleParams(Params);                                                                                 \
        return (Params.Style & WS_POPUP) != 0 && Params.WndParent == 0;                                      \
    }()

// Throws EInvalidOperation with no application object, or for a control with no parent that is
// neither top-level nor framed.
void TWinControl::CreateHandle() {
    if (FHandle) return;
    if (!ApplicationExists())
        throw EInvalidOperation(u"Control '" + Name() + u"' needs the application object for its window");
    if (!FParent && !MORVANE_IS_TOP_LEVEL_WINDOW() && !FControlStyle.Contains(csFramed))
        throw EInvalidOperation(u"Control '" + Name() + u"' has no parent window");
    CreateWnd();
}

void TWinControl::CreateWnd() {
    TCreateParams Params;
    CreateParams(Params);
    {
        // FCreatingHandle is set only while the native window is made.
        TFlagScope Creating(FCreatingHandle);
        CreateWindowHandle(Params);
    }
    // WM_CREATE follows once the window exists.
    Perform(WM_CREATE);
    // The shown children's windows come with the parent's; a hidden child gets its window when it
    // first shows (UpdateShowing) or when something asks for it (HandleNeeded): pages not on
    // top and panels kept for later cost nothing until then.
    for (TControl* C : std::vector<TControl*>(FControls))
        if (auto* W = dynamic_cast<TWinControl*>(C); W && W->FVisible) W->CreateHandle();
    // Works out which windows now show, this one and its children.
    UpdateShowing();
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // Children's windows go before their parent's.
    for (TControl* C : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(C)) W->DestroyHandle();
    DestroyWnd();
}

void TWinControl::RecreateWnd() {
    // Cleared even with no window, so the next measure sees the new styles.
    FMarginsKnown = false;
    if (!FHandle) return;
    // csRecreating marks the control while its window is destroyed for remaking.
    FControlState.Include(csRecreating);
    const bool HadFocus = Focused();
    DestroyHandle();
    FControlState.Exclude(csRecreating);
    HandleNeeded();
    // The focus comes back only if the control had it and can still take it.
    if (HadFocus && CanFocus()) ::SetFocus(FHandle);
}

void TWinControl::CMRecreateWnd(TMessage&) {
    RecreateWnd();
}

// -- Showing --

void TWinControl::UpdateShowing() {
    const bool TopLevel = MORVANE_IS_TOP_LEVEL_WINDOW();
    const bool Should = FVisible && (FParent ? FParent->FShowing : TopLevel);
    // A control with no window gets one here when it can (CreateWnd calls back into this method);
    // a child whose parent has no window yet waits.
    if (Should && !FHandle) {
        // A top-level window, or a child of a window that exists, gets its window when it
        // becomes visible.
        if (TopLevel || FParent->FHandle) CreateHandle();
        return;
    }
    auto UpdateChildren = [this] {
        for (TControl* C : std::vector<TControl*>(FControls))
            if (auto* W = dynamic_cast<TWinControl*>(C)) W->UpdateShowing();
    };
    // No change here, but children may still lag, so they are brought along.
    if (FShowing == Should) {
        UpdateChildren();
        return;
    }
    // Children show before their parent (a form activates with its controls showing) and
    // hide after it.
    FShowing = Should;
    if (Should) UpdateChildren();
    // A handler that throws restores the old showing state.
    TScopeExit Undo([&] { FShowing = !Should; });
    Perform(CM_SHOWINGCHANGED);
    Undo.Release();
    if (!Should) UpdateChildren();
}

void TWinControl::CMVisibleChanged(TMessage& Message) {
    TControl::CMVisibleChanged(Message);
    // A control hidden while focused gives the focus away before its window hides.
    if (!FVisible && Focused()) {
        // A hosted control gives the focus straight back to its host, which never loses it.
        if (TWinControl* Host = KeyHost(); Host && Host->CanFocus())
            Host->SetFocus();
        else if (TCustomForm* Form = GetParentForm(this))
            Form->DefocusControl(this, false);
    }
    // Only when a window exists, or could now be made for this control, is showing worked out
    // again.
    if (FHandle || (FParent && FParent->FHandle) || (!FParent && FVisible && MORVANE_IS_TOP_LEVEL_WINDOW()))
        UpdateShowing();
}

#undef MORVANE_IS_TOP_LEVEL_WINDOW

void TWinControl::CMEnabledChanged(TMessage& Message) {
    // A disabled control gives up the focus through its form.
    if (!FEnabled && FParent && Focused()) {
        if (TCustomForm* Form = GetParentForm(this)) Form->DefocusControl(this, false);
    }
    // The native window is enabled or disabled with the control.
    if (FWindow) EnableWindowWidget(FWindow.get(), FEnabled);
    TControl::CMEnabledChanged(Message);
    // The window's scroll bars draw enabled or disabled with it.
    if (FHandle) InvalidateScrollBars(FHandle);
}

// -- Children --

TControl* TWinControl::Controls(int Index) const {
    // Throws EListError for an index out of range.
    if (Index < 0 || Index >= ControlCount())
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return FControls[static_cast<std::size_t>(Index)];
}

// Adds to the lists only; a windowed child joins the tab order at its end, so tab order follows
// insertion until set. No message is sent here.
void TWinControl::Insert(TControl* AControl) {
    FControls.push_back(AControl);
    if (auto* W = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(W);
    AControl->FParent = this;
}

void TWinControl::Remove(TControl* AControl) {
    // Removes every entry of the control from both lists.
    std::erase(FControls, AControl);
    if (auto* W = dynamic_cast<TWinControl*>(AControl)) std::erase(FTabList, W);
    AControl->FParent = nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
    // Nothing happens for null or a control already here.
    if (!AControl || AControl->FParent == this) return;
    // Throws EInvalidOperation when the new child contains this control, which would make a cycle.
    if (auto* W = dynamic_cast<TWinControl*>(AControl); W && W->ContainsControl(this))
        throw EInvalidOperation(u"A control cannot be the parent of one of its parents");
    Insert(AControl);
    // While loading, the child's Loaded does these updates once streaming is done.
    if (!AControl->ComponentState().Contains(csLoading)) {
        if (AControl->ParentColor()) AControl->Perform(CM_PARENTCOLORCHANGED);
        if (AControl->ParentFont()) AControl->Perform(CM_PARENTFONTCHANGED);
        if (AControl->ParentShowHint()) AControl->Perform(CM_PARENTSHOWHINTCHANGED);
        if (AControl->ParentBiDiMode()) AControl->Perform(CM_PARENTBIDIMODECHANGED);
        if (auto* W = dynamic_cast<TWinControl*>(AControl); W && W->ParentCtl3D())
            W->Perform(CM_PARENTCTL3DCHANGED);
        AControl->UpdateAnchorRules();
    }
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
    if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
        if (FHandle) {
            // A windowed child is moved by making its window again under this one's; a hidden
            // child's window waits until it shows.
            if (W->FHandle) W->DestroyHandle(); // moves to the new parent's window
            if (W->FVisible) W->CreateHandle();
        }
    } else {
        AControl->Invalidate();
    }
    AControl->RequestAlign();
}

// Takes a child out: a windowed child first gives up the focus and loses its window, a graphic one
// repaints its area away, and the pointer's control is cleared when it was the child or inside it.
// A parent being destroyed sends no notices and does not realign.
void TWinControl::RemoveControl(TControl* AControl) {
    if (!AControl || AControl->FParent != this) return;
    if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
        if (TCustomForm* Form = GetParentForm(this)) Form->DefocusControl(W, true);
        W->DestroyHandle();
    } else {
        AControl->Invalidate();
    }
    if (GMouseControl &&
        (GMouseControl == AControl || (dynamic_cast<TWinControl*>(AControl) &&
                                       static_cast<TWinControl*>(AControl)->ContainsControl(GMouseControl))))
        GMouseControl = nullptr;
    Remove(AControl);
    if (!ComponentState().Contains(csDestroying)) {
        Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
        Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
        Realign();
    }
}

void TWinControl::SetChildOrder(TComponent* Child, int Order) {
    auto* C = dynamic_cast<TControl*>(Child);
    // Only direct children are reordered.
    if (C && C->Parent() == this) C->SetZOrderPosition(Order);
}

void TWinControl::CMControlChange(TCMControlChange&) {}

bool TWinControl::ContainsControl(TControl* Control) const {
    // The control itself counts as contained.
    for (TControl* C = Control; C; C = C->Parent())
        if (C == this) return true;
    return false;
}

// Finds the topmost visible child whose bounds hold Pos, in this control's client coordinates,
// walking from the end of the list (the top). Windowed children count only when asked for,
// disabled ones only with AllowDisabled, and each candidate must answer CM_HITTEST at its own
// client point.
TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) const {
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
        TControl* C = *It;
        const bool IsWin = dynamic_cast<TWinControl*>(C) != nullptr;
        if (IsWin && !AllowWinControls) continue;
        if (!C->Visible() || (!C->Enabled() && !AllowDisabled)) continue;
        if (!PtInRect(C->BoundsRect(), Pos)) continue;
        // Example: a child at (20, 10) tested at (25, 15) gets (5, 5).
        const TPoint Local{Pos.X - C->Left(), Pos.Y - C->Top()};
        if (C->Perform(CM_HITTEST, 0, PointToLParam(Local)) != 0) return C;
    }
    return nullptr;
}

int TWinControl::DockClientCount() const {
    int N = 0;
    for (TControl* C : FControls)
        if (C->HostDockSite() == this) ++N;
    return N;
}

TControl* TWinControl::DockClients(int Index) const {
    // N counts down past each docked client. Example: Index 1 gives the second docked client; past
    // the last one it throws EListError.
    int N = Index;
    for (TControl* C : FControls)
        if (C->HostDockSite() == this && N-- == 0) return C;
    throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
}

void TWinControl::DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept) {
    if (OnDockOver) OnDockOver(this, Source, X, Y, State, Accept);
}

void TWinControl::DockDrop(TDragDockObject* Source, int X, int Y) {
    if (OnDockDrop) OnDockDrop(this, Source, X, Y);
}

// OnUnDock may set Allow to false to keep the client.
bool TWinControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
    bool Allow = true;
    if (OnUnDock) OnUnDock(this, Client, NewTarget, Allow);
    return Allow;
}

void TWinControl::TouchChanged() {
    if (FWindow) UpdateWindowGestures(this);
}

TControl* TWinControl::FindChildControl(const String& ControlName) const {
    // Direct children only; names compare without regard to case.
    for (TControl* C : FControls)
        if (SameText(C->Name(), ControlName)) return C;
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
    // In the class library's order: the controls without a window of their own first (a label
    // before the field it names), then the windowed ones, each kind in z-order.
    const std::vector<TControl*> All(FControls);
    for (const bool Windowed : {false, true})
        for (TControl* C : All) {
            if ((dynamic_cast<TWinControl*>(C) != nullptr) != Windowed) continue;
            C->Perform(Message);
            // The first child to answer non-zero ends the broadcast.
            if (Message.Result != 0) return;
        }
}

// -- Layout --

void TWinControl::DisableAlign() {
    // Each call must be matched by EnableAlign; alignment waits while the count is above zero.
    ++FAlignLevel;
}

void TWinControl::EnableAlign() {
    // Realigns only when the last level is released and an alignment was asked for meanwhile.
    if (--FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() {
    AlignControl(nullptr);
}

void TWinControl::AlignControl(TControl* AControl) {
    if (ComponentState().Contains(csDestroying)) return;
    // While disabled or loading, the request is only noted, for EnableAlign or Loaded.
    if (FAlignLevel > 0 || ComponentState().Contains(csLoading)) {
        FControlState.Include(csAlignmentNeeded);
        return;
    }
    // Children repositioned below call RequestAlign back into this method, and with the level
    // raised those calls only note the need.
    DisableAlign();
    // The need is met (or failed for good): EnableAlign does not align again.
    TScopeExit Done([this] {
        FControlState.Exclude(csAlignmentNeeded);
        EnableAlign();
    });
    // AlignControls shrinks R as each aligned control takes its strip.
    TRect R = GetClientRect();
    AlignControls(AControl, R);
}

void TWinControl::AdjustClientRect(TRect& Rect) {
    (void)Rect;
}

namespace {

// Orders controls within one alignment by where they stand now. Example for alBottom: a control
// whose bottom edge is lower goes first, so it is placed against the parent's bottom.
bool InsertBefore(TControl* C1, TControl* C2, TAlign AAlign) {
    switch (AAlign) {
    case alTop:
        return C1->Top() < C2->Top();
    case alBottom:
        return C1->Top() + C1->Height() >= C2->Top() + C2->Height();
    case alLeft:
        return C1->Left() < C2->Left();
    case alRight:
        return C1->Left() + C1->Width() >= C2->Left() + C2->Width();
    default:
        return false;
    }
}

} // namespace

// Groups are placed in a fixed order, so top and bottom strips span the full width, left and right
// fill between them, and alClient takes what is left.
void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    AdjustClientRect(Rect);
    FControlState.Include(csAligning);
    for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone})
        DoAlign(AControl, A, Rect);
    FControlState.Exclude(csAligning);
    // A shown control then fits itself to its children when it auto-sizes.
    if (Showing()) AdjustSize();
}

void TWinControl::DoAlign(TControl* AControl, TAlign AAlign, TRect& Rect) {
    std::vector<TControl*> List;
    auto Wanted = [&](TControl* C) {
        if (C->Align() != AAlign || !C->Visible()) return false;
        // An unaligned control is touched only when its anchors are not just left and top.
        if (AAlign == alNone) return C->Anchors() != TAnchors{akLeft, akTop};
        return true;
    };
    // The control that asked goes first, so its new place wins over its siblings.
    if (AControl && AControl->Parent() == this && Wanted(AControl)) List.push_back(AControl);
    for (TControl* C : FControls) {
        if (C == AControl || !Wanted(C)) continue;
        std::size_t J = 0;
        // Each control goes before the first one it should precede. Ties: equal tops for alTop
        // keep list order, equal bottoms for alBottom reverse it.
        while (J < List.size() && !InsertBefore(C, List[J], AAlign))
            ++J;
        List.insert(List.begin() + static_cast<std::ptrdiff_t>(J), C);
    }
    for (TControl* C : List)
        DoPosition(C, AAlign, Rect);
}

// Places one control in the space Rect has left and takes its strip. Example: with Rect (0, 0,
// 400, 300), an alTop control of height 30 gets (0, 0, 400, 30) and Rect's top becomes 30; then an
// alBottom one of height 20 gets top 280 and Rect's bottom becomes 280. alClient takes the rest.
void TWinControl::DoPosition(TControl* Control, TAlign AAlign, TRect& Rect) {
    int NewLeft = Rect.Left, NewTop = Rect.Top;
    int NewWidth = Rect.Width(), NewHeight = Rect.Height();
    if (AAlign == alLeft || AAlign == alRight) NewWidth = Control->Width();
    if (AAlign == alTop || AAlign == alBottom) NewHeight = Control->Height();
    switch (AAlign) {
    case alTop:
        Rect.Top += NewHeight;
        break;
    case alBottom:
        Rect.Bottom -= NewHeight;
        NewTop = Rect.Bottom;
        break;
    case alLeft:
        Rect.Left += NewWidth;
        break;
    case alRight:
        Rect.Right -= NewWidth;
        NewLeft = Rect.Right;
        break;
    case alCustom:
        NewLeft = Control->Left();
        NewTop = Control->Top();
        NewWidth = Control->Width();
        NewHeight = Control->Height();
        // The descendant's hook may move the control anywhere; Rect is not reduced.
        CustomAlignPosition(Control, NewLeft, NewTop, NewWidth, NewHeight, Rect);
        break;
    case alNone: {
        // Anchors: kept distances to the anchored edges of the parent's client area.
        NewLeft = Control->Left();
        NewTop = Control->Top();
        NewWidth = Control->Width();
        NewHeight = Control->Height();
        const TPoint Orig = Control->FOriginalParentSize;
        const TPoint Rules = Control->FAnchorRules;
        const TRect Client = GetClientRect();
        const TAnchors A = Control->Anchors();
        // A zero original width means no rule for this axis, such as default anchors or no parent
        // when the rules were measured.
        if (Orig.X != 0) {
            if (A.Contains(akRight)) {
                if (A.Contains(akLeft))
                    NewWidth = Client.Width() - (Orig.X - Rules.X);
                else
                    NewLeft = Client.Width() - (Orig.X - Rules.X);
            } else if (!A.Contains(akLeft)) {
                // Neither side: the centre moves in proportion. Example: centre 200 in 400 becomes
                // 300 in 600, so a control 100 wide gets left 250.
                NewLeft = MulDiv(Rules.X, Client.Width(), Orig.X) - NewWidth / 2;
            }
        }
        if (Orig.Y != 0) {
            if (A.Contains(akBottom)) {
                if (A.Contains(akTop))
                    NewHeight = Client.Height() - (Orig.Y - Rules.Y);
                else
                    NewTop = Client.Height() - (Orig.Y - Rules.Y);
            } else if (!A.Contains(akTop)) {
                NewTop = MulDiv(Rules.Y, Client.Height(), Orig.Y) - NewHeight / 2;
            }
        }
        break;
    }
    default:
        break;
    }
    {
        // With FAnchorMove set, SetBounds keeps the anchor rules instead of measuring them from
        // the aligned place.
        TFlagScope AnchorMove(Control->FAnchorMove);
        Control->SetBounds(NewLeft, NewTop, NewWidth, NewHeight);
    }
    // A control that did not take the size offered (constraints) gives the rest back.
    if (Control->Width() != NewWidth || Control->Height() != NewHeight) {
        switch (AAlign) {
        case alTop:
            // Example: an alTop control offered 30 but limited to 20 gives 10 back to Rect's top.
            Rect.Top -= NewHeight - Control->Height();
            break;
        case alBottom:
            Rect.Bottom += NewHeight - Control->Height();
            break;
        case alLeft:
            Rect.Left -= NewWidth - Control->Width();
            break;
        case alRight:
            Rect.Right += NewWidth - Control->Width();
            break;
        default:
            break;
        }
    }
}

// The size that just holds the visible children: their farthest right and bottom edges plus the
// non-client size. Example: width 200 with a client width of 196 and children reaching 150 gives
// 154. Without children, or with all hidden, the size is unchanged.
bool TWinControl::CanAutoSize(int& NewWidth, int& NewHeight) {
    if (FControls.empty()) return true;
    TRect Extent{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (TControl* C : FControls) {
        if (!C->Visible()) continue;
        Extent.Left = std::min(Extent.Left, C->Left());
        Extent.Top = std::min(Extent.Top, C->Top());
        Extent.Right = std::max(Extent.Right, C->Left() + C->Width());
        Extent.Bottom = std::max(Extent.Bottom, C->Top() + C->Height());
    }
    // Still at its start value: no visible child was found.
    if (Extent.Left == INT32_MAX) return true;
    const TRect Client = GetClientRect();
    NewWidth = FWidth - Client.Width() + Extent.Right;
    NewHeight = FHeight - Client.Height() + Extent.Bottom;
    return true;
}

void TWinControl::SetBorderWidth(int Value) {
    // A negative width becomes 0.
    if (Value < 0) Value = 0;
    if (FBorderWidth == Value) return;
    FBorderWidth = Value;
    NonClientChanged();
}

void TWinControl::SetBevelEdges(TBevelEdges Value) {
    if (FBevelEdges == Value) return;
    FBevelEdges = Value;
    // Edges, cuts and width matter only while a bevel kind is set.
    if (FBevelKind != bkNone) NonClientChanged();
}

void TWinControl::SetBevelInner(TBevelCut Value) {
    if (FBevelInner == Value) return;
    FBevelInner = Value;
    if (FBevelKind != bkNone) NonClientChanged();
}

void TWinControl::SetBevelOuter(TBevelCut Value) {
    if (FBevelOuter == Value) return;
    FBevelOuter = Value;
    if (FBevelKind != bkNone) NonClientChanged();
}

void TWinControl::SetBevelKind(TBevelKind Value) {
    if (FBevelKind == Value) return;
    FBevelKind = Value;
    NonClientChanged();
}

void TWinControl::SetBevelWidth(int Value) {
    // The width never goes below 1.
    if (Value < 1) Value = 1;
    if (FBevelWidth == Value) return;
    FBevelWidth = Value;
    if (FBevelKind != bkNone) NonClientChanged();
}

// Each cut that is not bvNone adds BevelWidth on every edge listed. Example: both cuts with a
// width of 2 give 4 on each listed edge; with no bevel kind, all 0.
TRect TWinControl::BevelMargins() const {
    if (FBevelKind == bkNone) return {};
    int Size = 0;
    if (FBevelInner != bvNone) Size += FBevelWidth;
    if (FBevelOuter != bvNone) Size += FBevelWidth;
    return {FBevelEdges.Contains(beLeft) ? Size : 0, FBevelEdges.Contains(beTop) ? Size : 0,
            FBevelEdges.Contains(beRight) ? Size : 0, FBevelEdges.Contains(beBottom) ? Size : 0};
}

// Draws the bevel around Rect, then moves Rect inside it by BevelMargins, whether or not anything
// was drawn.
void TWinControl::DrawBevel(TCanvas* Canvas, TRect& Rect) const {
    if (FBevelKind == bkNone) return;
    auto Ring = [](TBevelCut Cut, Cardinal Sunken, Cardinal Raised) -> Cardinal {
        return Cut == bvLowered ? Sunken : Cut == bvRaised ? Raised : 0;
    };
    const Cardinal Edge = Ring(FBevelInner, BDR_SUNKENINNER, BDR_RAISEDINNER) |
                          Ring(FBevelOuter, BDR_SUNKENOUTER, BDR_RAISEDOUTER);
    Cardinal Flags = 0;
    if (FBevelEdges.Contains(beLeft)) Flags |= BF_LEFT;
    if (FBevelEdges.Contains(beTop)) Flags |= BF_TOP;
    if (FBevelEdges.Contains(beRight)) Flags |= BF_RIGHT;
    if (FBevelEdges.Contains(beBottom)) Flags |= BF_BOTTOM;
    if (FBevelKind == bkSoft) Flags |= BF_SOFT;
    if (FBevelKind == bkFlat) Flags |= BF_FLAT;
    if (!FCtl3D) Flags |= BF_MONO;
    // Draws only when some cut and some edge are set; it draws on a copy, so only the margins move
    // Rect.
    if (Edge != 0 && (Flags & BF_RECT) != 0) {
        TRect R = Rect;
        DrawEdge(Canvas, R, Edge, Flags);
    }
    const TRect M = BevelMargins();
    Rect = {Rect.Left + M.Left, Rect.Top + M.Top, Rect.Right - M.Right, Rect.Bottom - M.Bottom};
}

void TWinControl::SetCtl3D(bool Value) {
    if (FCtl3D == Value) return;
    FCtl3D = Value;
    // An explicit value ends following the parent.
    FParentCtl3D = false;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetImeMode(TImeMode Value) {
    if (FImeMode == Value) return;
    FImeMode = Value;
    // The window's input method is turned off only for imDisable.
    if (FWindow) EnableWindowInputMethod(FWindow.get(), Value != imDisable);
}

void TWinControl::SetParentCtl3D(bool Value) {
    if (FParentCtl3D == Value) return;
    FParentCtl3D = Value;
    // Turning it on takes the parent's value at once unless loading.
    if (FParent && Value && !ComponentState().Contains(csLoading)) Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage&) {
    // The look of the frame depends on it, and so may its size (a descendant's border).
    NonClientChanged();
    TMessage M{CM_PARENTCTL3DCHANGED, 0, 0, 0};
    Broadcast(M);
}

void TWinControl::CMParentCtl3DChanged(TMessage&) {
    if (!FParentCtl3D || !FParent) return;
    if (FCtl3D != FParent->Ctl3D()) {
        // Set directly, so the control keeps following its parent; the change message follows only
        // a real change.
        FCtl3D = FParent->Ctl3D();
        Perform(CM_CTL3DCHANGED);
    }
    FParentCtl3D = true;
}

// The frame changed: the cached margins are dropped, the window gets the new ones and repaints
// whole, child windows are placed again and the children realign.
void TWinControl::NonClientChanged() {
    FMarginsKnown = false;
    if (FWindow) {
        SetWindowMargins(FWindow.get(), Margins());
        InvalidateWindow(FWindow.get(), true);
    }
    PlaceChildWindows();
    Realign();
}

const TRect& TWinControl::Margins() const {
    // Measured once: ClientRect is asked for on every layout step.
    if (!FMarginsKnown) {
        FMargins = NonClientMargins();
        FMarginsKnown = true;
    }
    return FMargins;
}

namespace {

// The frame a window's styles ask for: a client edge is the sunken border of the 3-D look; with
// Ctl3D off it is a flat single line.
void ApplyCtl3D(TCreateParams& Params, bool Ctl3D) {
    if (Ctl3D || !(Params.ExStyle & WS_EX_CLIENTEDGE)) return;
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    Params.Style |= WS_BORDER;
}

} // namespace

// Works out the frame from the styles the window would have: 2 for a client edge or 1 for a
// border, plus BorderWidth, the bevel, and the window's scroll bars. Example: a client edge,
// BorderWidth 3 and a bevel of 2 give 7 on each side; a vertical bar 16 wide adds 16 on the right.
TRect TWinControl::NonClientMargins() const {
    TCreateParams Params;
    StyleParams(Params);
    ApplyCtl3D(Params, FCtl3D);
    int M = FBorderWidth;
    if (Params.ExStyle & WS_EX_CLIENTEDGE)
        M += 2;
    else if (Params.Style & WS_BORDER)
        M += 1;
    // From the outside in: the border, the bevel, BorderWidth, then the window's scroll bars.
    const TRect Bevel = BevelMargins();
    const TPoint Bars = WindowScrollBarSpace(this, Params.Style);
    // The vertical bar at the left in right-to-left layouts.
    const int Left = (Params.ExStyle & WS_EX_LEFTSCROLLBAR) ? Bars.X : 0;
    return {M + Bevel.Left + Left, M + Bevel.Top, M + Bevel.Right + Bars.X - Left, M + Bevel.Bottom + Bars.Y};
}

TRect TWinControl::GetClientRect() const {
    // An existing window reports its own margins; without one they are worked out from the styles.
    const TRect& M = FWindow ? WindowMargins(FWindow.get()) : Margins();
    // Never negative: a control smaller than its frame has an empty client area.
    return Rect(0, 0, std::max(0, FWidth - M.Left - M.Right), std::max(0, FHeight - M.Top - M.Bottom));
}

void TWinControl::WMSize(TWMSize& Message) {
    // The children are placed before OnResize runs, so the handler sees the new layout.
    Realign();
    TControl::WMSize(Message);
}

void TWinControl::ScaleBy(int M, int D) {
    // Scaling by 1, or by a zero or negative factor, does nothing.
    if (M == D || M <= 0 || D <= 0) return;
    DisableAlign();
    // Alignment waits for the whole tree to scale, then runs once as the level drops.
    TScopeExit Aligned([this] { EnableAlign(); });
    ChangeScale(M, D);
}

void TWinControl::ChangeScale(int M, int D) {
    DisableAlign();
    TScopeExit Aligned([this] { EnableAlign(); });
    // Children scale before the control itself.
    for (TControl* C : FControls)
        C->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
}

void TWinControl::SetParent(TWinControl* AParent) {
    // A control taken off the host it was placed on (a grid's cell) leaves that host; one placed
    // on a parent that hosts what is placed on it, without another host, is hosted by it.
    TWinControl* const Old = FParent;
    TControl::SetParent(AParent);
    if (FKeyHost && FKeyHost == Old && FParent != Old) FKeyHost = nullptr;
    if (!FKeyHost && FParent && FParent->HostsWhatIsPlacedOnIt()) FKeyHost = FParent;
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // An alignment asked for while loading runs now.
    if (FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::BeforeDestruction() {
    TControl::BeforeDestruction();
    // The window goes before the destructors run.
    GuiBarrier(this, [this] { DestroyHandle(); });
}

// -- Focus --

int TWinControl::TabOrder() const {
    // The place in the parent's tab list; -1 without a parent.
    if (!FParent) return -1;
    auto& L = FParent->FTabList;
    auto It = std::find(L.begin(), L.end(), this);
    return It == L.end() ? -1 : static_cast<int>(It - L.begin());
}

void TWinControl::SetTabOrder(int Value) {
    if (!FParent) return;
    auto& L = FParent->FTabList;
    const int Cur = TabOrder();
    if (Cur < 0) return;
    const int Count = static_cast<int>(L.size());
    // Out of range goes last. Example: with four controls, 9 gives 3.
    if (Value < 0 || Value >= Count) Value = Count - 1;
    if (Value == Cur) return;
    L.erase(L.begin() + Cur);
    L.insert(L.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value) {
    if (FTabStop == Value) return;
    FTabStop = Value;
    Perform(CM_TABSTOPCHANGED);
}

// Focusable when inside a form and every control up to that form is visible and enabled; a window
// is not needed.
bool TWinControl::CanFocus() const {
    TCustomForm* Form = GetParentForm(const_cast<TWinControl*>(this));
    if (!Form) return false;
    for (const TWinControl* C = this; C; C = C->Parent()) {
        if (!C->Visible() || !C->Enabled()) return false;
        if (C == Form) break;
    }
    return true;
}

void TWinControl::SetFocus() {
    // Without a form the request goes to ValidParentForm.
    if (TCustomForm* Form = GetParentForm(this))
        Form->FocusControl(this);
    else
        ValidParentForm(this);
}

bool TWinControl::Focused() const {
    // Requires an existing window that the system reports as focused.
    return FHandle && GetFocus() == FHandle;
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
    // Depth first: each control, then its own descendants, before its next sibling.
    for (TWinControl* C : FTabList) {
        List.push_back(C);
        C->GetTabOrderList(List);
    }
}

// Searches the whole tab-order list from CurControl's place, wrapping round. A control not in the
// list starts from the end going forward or from the start going back, so the first step lands on
// the first or last control. Example: five controls, forward with none current: the first tried is
// index 0. One full turn, or reaching CurControl, ends with null.
TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
    std::vector<TWinControl*> List;
    GetTabOrderList(List);
    if (List.empty()) return nullptr;
    const int Count = static_cast<int>(List.size());
    int Start = static_cast<int>(std::find(List.begin(), List.end(), CurControl) - List.begin());
    if (Start == Count) Start = GoForward ? Count - 1 : 0;
    int I = Start;
    for (int Step = 0; Step < Count; ++Step) {
        I = GoForward ? (I + 1) % Count : (I + Count - 1) % Count;
        TWinControl* C = List[static_cast<std::size_t>(I)];
        if (C == CurControl) break;
        // CheckParent limits the choice to direct children.
        if (C->CanFocus() && (!CheckTabStop || C->TabStop()) && (!CheckParent || C->Parent() == this))
            return C;
    }
    return nullptr;
}

void TWinControl::SelectFirst() {
    TCustomForm* Form = GetParentForm(this);
    if (!Form) return;
    // The first focusable tab stop at any depth becomes the form's active control.
    if (TWinControl* C = FindNextControl(nullptr, true, true, false)) Form->SetActiveControl(C);
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // Without tab-stop checking only direct children are chosen.
    if (TWinControl* C = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) C->SetFocus();
}

void TWinControl::WMSetFocus(TWMSetFocus& Message) {
    // The form learns the new focused control before the default handling.
    if (TCustomForm* Form = GetParentForm(this)) Form->SetFocusedControl(this);
    DefaultHandler(Message);
}

void TWinControl::WMKillFocus(TWMKillFocus& Message) {
    DefaultHandler(Message);
}

LRESULT EditDialogCode(bool WantReturns, bool WantTabs) {
    // An edit's dialog code: characters, arrows and selection always; Enter, Escape and the rest
    // with WantReturns, Tab with WantTabs.
    return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | (WantReturns ? DLGC_WANTALLKEYS : 0) |
           (WantTabs ? DLGC_WANTTAB : 0);
}

// True for this control's own window, or for any window whose control, or one of its parents, has
// this control as its key host; a null window gives false.
bool TWinControl::HostsFocusOf(HWND Wnd) const {
    if (!Wnd) return false;
    if (Wnd == FHandle) return true;
    for (const TWinControl* C = FindControl(Wnd); C; C = C->Parent())
        if (C->KeyHost() == this) return true;
    return false;
}

bool TWinControl::HasFocusWithHosted() const {
    return HostsFocusOf(GetFocus());
}

// The focus leaving a hosted control (or a control inside one) for a window its host does not
// host leaves the host too: the host hears its kill focus, and from there its own host.
void TWinControl::LeaveHostFor(HWND To) {
    TWinControl* Host = nullptr;
    // The nearest key host up from this control.
    for (TWinControl* C = this; C && !Host; C = C->Parent())
        Host = C->KeyHost();
    // A host whose window is missing, or that also hosts the new focus, does not hear it.
    if (Host && Host->HandleAllocated() && !Host->HostsFocusOf(To))
        Host->Perform(WM_KILLFOCUS, reinterpret_cast<WPARAM>(To), 0);
}

void TWinControl::CMEnter(TMessage&) {
    DoEnter();
}

void TWinControl::CMExit(TMessage&) {
    DoExit();
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::CMFocusChanged(TCMFocusChanged& Message) {
    // Every child hears the focus change; the answer is always 0.
    Broadcast(Message);
    Message.Result = 0;
}

// -- Keys --

namespace {
// The control that the key message being sent by SendKeyTo is for, until its key handling takes it.
TWinControl* KeyHandedTo = nullptr;

// Set by a key-down step that acted on the key and left its characters to come.
bool KeyCharactersLeft = false;
// The control whose last key-down its host kept: the characters of that press are the host's.
const TWinControl* CharsGoToHostOf = nullptr;

// Runs one key-down step; true when it left the key's characters to come (LeaveKeyCharacters).
// The outer step's answer is kept across it.
template <class TStep> bool StepLeavesCharacters(TStep&& Step) {
    // Runs one step with a cleared flag and reports whether that step set it. The outer step's
    // value is put back even if the step throws. Example: an outer step that already left its
    // characters keeps true while this step answers false.
    bool Left = false;
    {
        const bool Outer = std::exchange(KeyCharactersLeft, false);
        TScopeExit Restore([&Left, Outer] { Left = std::exchange(KeyCharactersLeft, Outer); });
        Step();
    }
    return Left;
}

// A one-time check: the first key handler of the control handed to takes it, so later keys are not
// treated as handed on.
bool TakeKeyHandedOn(TWinControl* Control) {
    if (KeyHandedTo != Control) return false;
    KeyHandedTo = nullptr;
    return true;
}

// The key-downs of hosted controls whose keys are still down: the host each went to, if any.
// A key-up goes where its key-down went, though the control's table may answer otherwise by then
// (the key moved the caret to the text's edge, or the record under the text).
struct TKeyDownWay {
    // The key, the control whose key-down it was, and the host that got it, or null when no host
    // did.
    Word Key;
    const TWinControl* Control;
    const TWinControl* Host;
};
// At most one entry per key, since NoteKeyDown forgets any earlier one.
std::vector<TKeyDownWay> KeyDownWays;

void ForgetKeyDown(Word Key) {
    std::erase_if(KeyDownWays, [Key](const TKeyDownWay& W) { return W.Key == Key; });
}

void NoteKeyDown(Word Key, const TWinControl* Control, const TWinControl* Host) {
    ForgetKeyDown(Key);
    KeyDownWays.push_back({Key, Control, Host});
}

// A key-down that reaches a hosted control counts as the control's own until its table hands it
// over: one that the control's handling takes before the table (an open list's key) is kept. A
// press that reaches another control ends what was noted of the key.
void NoteKeyDownArrived(TControl* Control, const TMessage& Message) {
    // Runs for every message through Perform; only key-downs are noted.
    if (Message.Msg != WM_KEYDOWN && Message.Msg != WM_SYSKEYDOWN) return;
    const Word Key = Word(Message.WParam);
    if (auto* W = dynamic_cast<TWinControl*>(Control); W && W->KeyHost())
        NoteKeyDown(Key, W, nullptr);
    else
        ForgetKeyDown(Key);
}
} // namespace

void TWinControl::ForgetKeyDowns() const {
    // Drops every entry naming this control as the control or the host.
    std::erase_if(KeyDownWays, [this](const TKeyDownWay& W) { return W.Control == this || W.Host == this; });
}

// A hosted control's keys go to its host after the form's preview and before the control's
// own handling: one road for a grid's cell editor and cell controls and a tree's label edit.
bool TWinControl::DoKeyDown(TWMKey& Message) {
    // A key taken here types nothing: the road asks the key-down's answer before the characters.
    const auto Taken = [&Message] {
        // KeyDownTaken is what SendKeyRoad checks to send no characters.
        Message.Result = KeyDownTaken;
        return true;
    };
    // A key handed on by a host or a form has been through the preview and the host already.
    const bool HandedOn = TakeKeyHandedOn(this);
    // A fresh key ends any earlier press's claim that its characters belong to the host.
    if (!HandedOn) CharsGoToHostOf = nullptr;
    TCustomForm* Form = GetParentForm(this);
    // The preview's answer stands: the key taken, or its characters left to come.
    if (!HandedOn && Form && Form != this && Form->KeyPreview() && Form->DoKeyDown(Message)) return true;
    Word Key = Message.CharCode();
    const TShiftState Shift = KeyDataToShiftState(Message.KeyData());
    // The host's table says whether it sees this key with this shift state.
    const bool HostHeard = !HandedOn && KeyHost() && HostSeesKey(Key, Shift);
    if (!HandedOn && KeyHost()) {
        // The code is kept because the host may change Key.
        const Word Code = Key;
        bool HostTook = false;
        const bool KeptOnly =
            StepLeavesCharacters([&] { HostTook = HostHeard && HandKeyDownToHost(Key, Shift); });
        Message.SetCharCode(Key);
        // Noted after the host's handling, which may have sent the key on to another control.
        NoteKeyDown(Code, this, HostHeard ? KeyHost() : nullptr);
        // A key the host only kept from this control still types, for the host alone.
        if (HostTook && KeptOnly) CharsGoToHostOf = this;
        // A kept key returns true without Taken's result, so its characters still come.
        if (HostTook) return KeptOnly ? true : Taken();
    }
    if (!FControlStyle.Contains(csNoStdEvents)) {
        // A key the host heard and left comes to the control's own handling as one handed on.
        const bool Outer = std::exchange(FHandlingHandedKey, HandedOn || HostHeard);
        TScopeExit Done([this, Outer] { FHandlingHandedKey = Outer; });
        const bool CharactersLeft = StepLeavesCharacters([&] { KeyDown(Key, Shift); });
        Message.SetCharCode(Key);
        // The control zeroed the key: its characters come only if it left them, otherwise the
        // key-down is taken.
        if (Key == 0) return CharactersLeft ? true : Taken();
    }
    // Not handled here: WMKeyDown and WMSysKeyDown pass it to DefaultHandler.
    return false;
}

bool TWinControl::DoKeyPress(TWMKey& Message) {
    const bool HandedOn = TakeKeyHandedOn(this);
    TCustomForm* Form = GetParentForm(this);
    if (!HandedOn && Form && Form != this && Form->KeyPreview() && Form->DoKeyPress(Message)) return true;
    Char Ch = static_cast<Char>(Message.CharCode());
    if (!HandedOn && KeyHost() && CharsGoToHostOf == this) {
        // The host kept this press's key-down from the control: its characters are not typed here.
        HandKeyPressToHost(Ch);
        Message.SetCharCode(Ch);
        return true;
    }
    // A character the host's table asks for goes to the host first; if the host does not zero it,
    // the control handles it too.
    if (!HandedOn && KeyHost() && HostSeesChar(Ch)) {
        const bool Taken = HandKeyPressToHost(Ch);
        Message.SetCharCode(Ch);
        if (Taken) return true;
    }
    if (!FControlStyle.Contains(csNoStdEvents)) {
        KeyPress(Ch);
        Message.SetCharCode(Ch);
        // A handler that zeroes the character consumes it.
        if (Ch == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TWMKey& Message) {
    const bool HandedOn = TakeKeyHandedOn(this);
    if (!HandedOn) CharsGoToHostOf = nullptr;
    TCustomForm* Form = GetParentForm(this);
    if (!HandedOn && Form && Form != this && Form->KeyPreview() && Form->DoKeyUp(Message)) return true;
    Word Key = Message.CharCode();
    const TShiftState Shift = KeyDataToShiftState(Message.KeyData());
    bool ToHost = false;
    if (!HandedOn && KeyHost()) {
        // The way its key-down went, if noted.
        const auto Way = std::find_if(KeyDownWays.begin(), KeyDownWays.end(),
                                      [Key](const TKeyDownWay& W) { return W.Key == Key; });
        // A key-down that another control handed to this one's host (the host moved the focus
        // here) goes up to that host too; one that another control kept asks the table.
        if (Way != KeyDownWays.end() && (Way->Control == this || Way->Host == KeyHost()))
            ToHost = Way->Host != nullptr;
        else
            ToHost = HostSeesKey(Key, Shift);
        // Forgotten once decided, so the next press of the key starts afresh.
        ForgetKeyDown(Key);
    }
    if (ToHost) {
        const bool Taken = HandKeyUpToHost(Key, Shift);
        Message.SetCharCode(Key);
        if (Taken) return true;
    }
    // The control's own OnKeyUp runs unless the host took the key or events are off.
    if (!FControlStyle.Contains(csNoStdEvents)) {
        KeyUp(Key, Shift);
        Message.SetCharCode(Key);
        if (Key == 0) return true;
    }
    return false;
}

bool TWinControl::HandKeyDownToHost(Word& Key, TShiftState Shift) {
    // True when the host zeroed the key; a key already zero counts as taken and the host is not
    // called.
    if (TWinControl* Host = KeyHost(); Host && Key != 0) Host->HostedKeyDown(this, Key, Shift);
    return Key == 0;
}

bool TWinControl::HandKeyPressToHost(Char& Key) {
    if (TWinControl* Host = KeyHost(); Host && Key != 0) Host->HostedKeyPress(this, Key);
    return Key == 0;
}

bool TWinControl::HandKeyUpToHost(Word& Key, TShiftState Shift) {
    if (TWinControl* Host = KeyHost(); Host && Key != 0) Host->HostedKeyUp(this, Key, Shift);
    return Key == 0;
}

// Marks Control as handed the key for this send, so its handling skips the form preview and the
// host. The outer mark is put back afterwards, so nested sends work.
LRESULT TWinControl::SendKeyTo(TWinControl* Control, UINT Msg, WPARAM Key, LPARAM KeyData) {
    if (!Control) return 0;
    TWinControl* const Outer = std::exchange(KeyHandedTo, Control);
    TScopeExit Done([Outer] { KeyHandedTo = Outer; });
    return Control->Perform(Msg, Key, KeyData);
}

void TWinControl::LeaveKeyCharacters(Word& Key) {
    // The key-down step stops here, but its characters are still typed; StepLeavesCharacters reads
    // the flag.
    Key = 0;
    KeyCharactersLeft = true;
}

void TWinControl::HostedKeyDown(TWinControl* /*Control*/, Word& Key, TShiftState Shift) {
    // By default a host hears hosted keys as its own OnKeyDown, with itself as sender; the hosted
    // control is not passed on.
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::HostedKeyPress(TWinControl* /*Control*/, Char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::HostedKeyUp(TWinControl* /*Control*/, Word& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyPress(Char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::WMKeyDown(TWMKeyDown& Message) {
    // Unhandled keys get the default handling.
    if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysKeyDown(TWMKeyDown& Message) {
    if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TWMKeyUp& Message) {
    if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysKeyUp(TWMKeyUp& Message) {
    if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMChar(TWMChar& Message) {
    if (!DoKeyPress(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysChar(TWMChar& Message) {
    if (!DoKeyPress(Message)) DefaultHandler(Message);
}

void TWinControl::WMGetDlgCode(TWMGetDlgCode& Message) {
    // The base control wants no special keys, so CNKeyDown offers Tab, arrows, Enter and Escape to
    // the form.
    Message.Result = 0;
}

bool TWinControl::IsMenuKey(TWMKey& Message) {
    // The form's own shortcuts come before the application's.
    if (TCustomForm* Form = GetParentForm(this); Form && Form->IsShortCut(Message)) return true;
    return Application && Application->IsShortCut(Message, GetParentForm(this));
}

void TWinControl::CNKeyDown(TWMKeyDown& Message) {
    // Result 1 marks the key as taken here; it drops to 0 at the end when nothing took it.
    Message.Result = 1;
    if (IsMenuKey(Message)) return;
    // A parent may claim the key through CM_CHILDKEY.
    if (Perform(CM_CHILDKEY, Message.CharCode(), reinterpret_cast<LPARAM>(this)) != 0) return;
    int Mask = 0;
    switch (Message.CharCode()) {
    case VK_TAB:
        Mask = DLGC_WANTTAB;
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        Mask = DLGC_WANTARROWS;
        break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
        Mask = DLGC_WANTALLKEYS;
        break;
    default:
        break;
    }
    // A key the host moves on with, which the control hands it, is the host's, not the form's.
    const bool ToHost = HostMovesWithKey(Message.CharCode()) &&
                        HostSeesKey(Message.CharCode(), KeyDataToShiftState(Message.KeyData()));
    // A dialog key goes to the form only when the control wants it neither by CM_WANTSPECIALKEY
    // nor by its dialog code. Example: Tab in a control without DLGC_WANTTAB gives the form
    // CM_DIALOGKEY, which moves the focus.
    if (Mask != 0 && !ToHost && Perform(CM_WANTSPECIALKEY, Message.CharCode(), Message.LParam) == 0 &&
        (Perform(WM_GETDLGCODE) & Mask) == 0) {
        if (TCustomForm* Form = GetParentForm(this);
            Form && Form->Perform(CM_DIALOGKEY, Message.CharCode(), Message.LParam) != 0)
            return;
    }
    Message.Result = 0;
}

void TWinControl::CNKeyUp(TWMKeyUp& Message) {
    // Key-ups are never taken at this stage.
    Message.Result = 0;
}

void TWinControl::CNChar(TWMChar& Message) {
    Message.Result = 1;
    // A control that does not want characters lets the form try them as accelerators first.
    if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0) {
        if (TCustomForm* Form = GetParentForm(this);
            Form && Form->Perform(CM_DIALOGCHAR, Message.CharCode(), Message.LParam) != 0)
            return;
    }
    Message.Result = 0;
}

void TWinControl::CNSysChar(TWMChar& Message) {
    // Alt with a character is the form's accelerator wherever the focus is, even in a control that
    // takes characters, unless the control claims it for itself.
    Message.Result = 1;
    if (Perform(CM_WANTSPECIALKEY, Message.CharCode(), Message.LParam) == 0) {
        if (TCustomForm* Form = GetParentForm(this);
            Form && Form->Perform(CM_DIALOGCHAR, Message.CharCode(), Message.LParam) != 0)
            return;
    }
    Message.Result = 0;
}

void TWinControl::CMChildKey(TCMChildKey& Message) {
    // Passes the key up; any parent answering non-zero takes it.
    if (FParent) Message.Result = FParent->Perform(CM_CHILDKEY, Message.WParam, Message.LParam);
}

void TWinControl::CMDialogKey(TCMDialogKey& Message) {
    // Children hear the dialog key until one answers non-zero.
    Broadcast(Message);
}

void TWinControl::CMDialogChar(TCMDialogChar& Message) {
    // A form's letter that several of its controls share only moves the focus among them.
    if (dynamic_cast<TCustomForm*>(this) && FocusNextSharingAccel(this, Message.CharCode())) {
        Message.Result = 1;
        return;
    }
    Broadcast(Message);
}

// -- Cursor, hit test, context menu --

void TWinControl::WMSetCursor(TWMSetCursor& Message) {
    Message.Result = 0;
    if (Message.HitTest() != HTCLIENT) return;
    // A screen-wide cursor overrides every control's.
    TCursor C = Screen ? Screen->Cursor() : crDefault;
    if (C == crDefault) {
        TPoint P;
        GetCursorPos(P);
        // A graphic child under the pointer shows its own cursor.
        TControl* Over = ControlAtPos(ScreenToClient(P), false);
        C = Over ? Over->Cursor() : Cursor();
        if (Dragging()) C = DragCursor();
    }
    // A top-level control, or one with a cursor of its own, decides; a default cursor shows the
    // arrow.
    if (C != crDefault || !FParent) {
        ::SetCursor(C == crDefault ? crArrow : C);
        Message.Result = 1;
        return;
    }
    // The parent chooses for a control that keeps the default.
    Message.Result = FParent->Perform(WM_SETCURSOR, Message.WParam, Message.LParam);
    if (Message.Result == 0) {
        ::SetCursor(crArrow);
        Message.Result = 1;
    }
}

// The client area is HTCLIENT; elsewhere the window's scroll bars are tested in window coordinates
// (the client point plus the margins); the rest of the frame is border.
void TWinControl::WMNCHitTest(TWMNCHitTest& Message) {
    const TPoint P = ScreenToClient(Message.Pos());
    if (PtInRect(GetClientRect(), P)) {
        Message.Result = HTCLIENT;
        return;
    }
    const TRect& M = Margins();
    const int Bar = FWindow ? WindowScrollBarHitTest(this, {P.X + M.Left, P.Y + M.Top}) : HTNOWHERE;
    Message.Result = Bar != HTNOWHERE ? Bar : HTBORDER;
}

void TWinControl::WMContextMenu(TWMContextMenu& Message) {
    TControl::WMContextMenu(Message);
}

void TWinControl::CMCursorChanged(TMessage& Message) {
    TControl::CMCursorChanged(Message);
}

void TWinControl::CMShowHintChanged(TMessage&) {
    // Children that follow the parent's hint setting take the new one.
    TMessage M{CM_PARENTSHOWHINTCHANGED, 0, 0, 0};
    Broadcast(M);
}

void TWinControl::CMBiDiModeChanged(TMessage& Message) {
    TControl::CMBiDiModeChanged(Message);
    // The reading order is part of the window's styles, so a window is made again; otherwise only
    // the cached margins are dropped.
    if (HandleAllocated() && !ComponentState().Contains(csLoading) &&
        !ComponentState().Contains(csDestroying))
        RecreateWnd();
    else
        FMarginsKnown = false; // the side of the vertical scroll bar
    TMessage M{CM_PARENTBIDIMODECHANGED, 0, 0, 0};
    // Children following the parent's reading order take the new one.
    Broadcast(M);
}

void TWinControl::CMColorChanged(TMessage& Message) {
    TControl::CMColorChanged(Message);
    // The window repaints with the new background.
    if (FWindow) InvalidateWindow(FWindow.get(), true);
    // Children that follow the parent's colour take it, one level at a time.
    TMessage M{CM_PARENTCOLORCHANGED, 1, static_cast<LPARAM>(Color()), 0};
    Broadcast(M);
}

void TWinControl::CMFontChanged(TMessage& Message) {
    TControl::CMFontChanged(Message);
    TMessage M{CM_PARENTFONTCHANGED, 0, 0, 0};
    // Children that follow the parent's font take it.
    Broadcast(M);
}

void TWinControl::SetParentBackground(bool Value) {
    if (ParentBackground() == Value) return;
    if (Value)
        FControlStyle.Include(csParentBackground);
    else
        FControlStyle.Exclude(csParentBackground);
    // The background is painted differently, so the control repaints.
    Invalidate();
}

void TWinControl::SetTextValue(const String& Value) {
    TControl::SetTextValue(Value);
    // An existing window shows the text as its title.
    if (FWindow) SetWindowTitle(FWindow.get(), Value);
}

// -- Painting --

void TWinControl::Invalidate() {
    // Repaints the whole native window; a control with no window does nothing.
    if (FWindow) InvalidateWindow(FWindow.get(), !FControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
    // Paints the pending area now, if a window exists.
    if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::PaintHandler(TWMPaint& Message) {
    // The window's own painting comes first, then the graphic children over it.
    PaintWindow(Message.DC());
    PaintControls(Message.DC(), nullptr);
}

void TWinControl::WMPaint(TWMPaint& Message) {
    PaintHandler(Message);
}

// Answers 1 even with no window. The erase canvas is made on first use and kept; the parent's
// colour fills when the background is the parent's.
void TWinControl::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    Message.Result = 1;
    if (!FWindow) return;
    if (!FEraseCanvas) {
        FEraseCanvas = std::make_unique<TControlCanvas>();
        FEraseCanvas->SetControl(this);
    }
    TColor C = Color();
    if (ParentBackground() && FParent) C = FParent->Color();
    FEraseCanvas->Brush()->SetColor(C);
    FEraseCanvas->Brush()->SetStyle(bsSolid);
    FEraseCanvas->FillRect(FEraseCanvas->ClipRect());
    // The canvas lets go of its device context after each erase.
    FEraseCanvas->FreeHandle();
}

void TWinControl::WMNCPaint(TMessage&) {
    if (!FWindow) return;
    const TRect M = WindowMargins(FWindow.get());
    // No frame, nothing to paint.
    if (M.Left == 0 && M.Top == 0 && M.Right == 0 && M.Bottom == 0) return;
    TCreateParams Params;
    StyleParams(Params);
    ApplyCtl3D(Params, FCtl3D);
    // The frame painter may leave the rest undone.
    if (!PaintWindowFrame(this, Params)) return;
    TRect R = Bounds(0, 0, FWidth, FHeight);
    if (FBevelKind != bkNone) {
        // The bevel lies inside the border.
        const int Border = (Params.ExStyle & WS_EX_CLIENTEDGE) ? 2 : (Params.Style & WS_BORDER) ? 1 : 0;
        InflateRect(R, -Border, -Border);
        TWindowCanvas Canvas;
        Canvas.SetControl(this);
        DrawBevel(&Canvas, R);
        Canvas.FreeHandle();
    }
    // The window's scroll bars inside the frame (their own painter on the picture).
    PaintWindowScrollBars(this);
}

// -- The key road --

bool SendKeyRoad(TWinControl* Target, UINT Msg, Word VirtualKey, int KeyData) {
    if (!Target) return false;
    const HWND Wnd = Target->WindowHandle();
    if (CallKeyboardHooks(VirtualKey, KeyData)) return false;
    if (!IsWindow(Wnd)) return false;
    TMsg M{Wnd, Msg, VirtualKey, KeyData, 0, {}};
    if (Application && Application->IsKeyMsg(Target, M)) return false;
    if (!IsWindow(Wnd)) return false;
    const LRESULT Answer = SendMessage(Wnd, Msg, VirtualKey, KeyData);
    const bool KeyDown = Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN;
    // Example: a key-down answered KeyDownTaken gives false, and SendPressRoad sends no
    // characters.
    return IsWindow(Wnd) && !(KeyDown && Answer == KeyDownTaken);
}

// Sends each character on its own, skipping those the application takes as key messages; stops
// once the window is gone and reports whether it still exists.
bool SendCharsRoad(TWinControl* Target, const String& Text, int KeyData, bool Sys) {
    if (!Target) return false;
    const HWND Wnd = Target->WindowHandle();
    const UINT Msg = Sys ? WM_SYSCHAR : WM_CHAR;
    for (Char Ch : Text) {
        if (!IsWindow(Wnd)) return false;
        TMsg M{Wnd, Msg, Ch, KeyData, 0, {}};
        if (Application && Application->IsKeyMsg(FindControl(Wnd), M)) continue;
        if (IsWindow(Wnd)) SendMessage(Wnd, Msg, Ch, KeyData);
    }
    return IsWindow(Wnd);
}

bool SendPressRoad(TWinControl* Target, Word VirtualKey, int KeyData, bool Sys, const String& Text) {
    // Characters are sent only when the key-down lets them through.
    return SendKeyRoad(Target, Sys ? WM_SYSKEYDOWN : WM_KEYDOWN, VirtualKey, KeyData) &&
           SendCharsRoad(Target, Text, KeyData, Sys);
}

// -- Message plumbing --

namespace {
// The control under the pointer for a move that reaches Window at Client. The mouse control
// follows it under a capture too: the holder gets the moves wherever the pointer is, so a
// control left hears CM_MOUSELEAVE and the one under the pointer CM_MOUSEENTER, button held or not.
TControl* ControlUnderPointer(TWinControl* Window, TPoint Client) {
    TWinControl* W = Window;
    // Without a capture the move came to the window under the pointer.
    if (Window->HandleAllocated() && GetCapture() == Window->Handle()) {
        const TPoint Screen = Window->ClientToScreen(Client);
        // The pointer is inside the holder: the deepest showing windowed child under it is found.
        if (PtInRect(Window->ClientRect(), Client)) {
            // The holder's own windows over the point.
            while (auto* Child =
                       dynamic_cast<TWinControl*>(W->ControlAtPos(W->ScreenToClient(Screen), false, true))) {
                if (!Child->Showing() || !Child->HandleAllocated()) break;
                W = Child;
            }
        } else if (!(W = FindControl(WindowFromPoint(Screen)))) {
            return nullptr;
        }
        Client = W->ScreenToClient(Screen);
    }
    // The graphic child at the point, or the window itself.
    TControl* C = W->ControlAtPos(Client, false);
    return C ? C : W;
}
} // namespace

// Sends mouse messages to the graphic child concerned, updates the pointer's control on moves,
// ends graphic children's presses on WM_CANCELMODE, and swallows keys during a drag; everything
// else goes to TControl::WndProc.
void TWinControl::WndProc(TMessage& Message) {
    const UINT Msg = Message.Msg;
    if (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST && Msg != WM_MOUSEWHEEL && Msg != WM_MOUSEHWHEEL) {
        // A graphic child under the pointer (or holding the capture) takes the message.
        TControl* Target = nullptr;
        // A graphic child of this window holding the capture gets every mouse message while this
        // window holds the system capture.
        if (GCaptureControl && GCaptureControl->Parent() == this && FHandle && GetCapture() == FHandle &&
            !dynamic_cast<TWinControl*>(GCaptureControl))
            Target = GCaptureControl;
        else if (!GCaptureControl || GCaptureControl == this || GetCapture() != FHandle)
            Target = ControlAtPos(TWMMouse(Message).Pos(), false);
        // Updated on every move, before the message goes anywhere.
        if (Msg == WM_MOUSEMOVE) SetMouseControl(ControlUnderPointer(this, TWMMouse(Message).Pos()));
        if (Target) {
            const TPoint P = TWMMouse(Message).Pos();
            // Example: a child at (20, 10) gets a press at (25, 15) as (5, 5).
            Message.Result =
                Target->Perform(Msg, Message.WParam, MAKELPARAM(P.X - Target->Left(), P.Y - Target->Top()));
            // The window's own handlers never see a message a graphic child took.
            return;
        }
    }
    if (Msg == WM_CANCELMODE)
        // The controls without a window of their own end theirs too: once the run is over, the
        // one the press went down on no longer shows it (its handler may have begun more).
        for (TControl* C : std::vector<TControl*>(FControls))
            if (!dynamic_cast<TWinControl*>(C)) C->Perform(WM_CANCELMODE, 0, 0);
    // Keys never reach the control during its own drag; Escape cancels it.
    if (Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST && Dragging()) {
        if (Msg == WM_KEYDOWN && Message.WParam == VK_ESCAPE) EndDrag(false);
        return;
    }
    TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        return Crack(Message, this, &TWinControl::WMPaint);
    case WM_ERASEBKGND:
        return Crack(Message, this, &TWinControl::WMEraseBkgnd);
    case WM_NCPAINT:
        return WMNCPaint(Message);
    case WM_SETREDRAW:
        // Turns the native window's redrawing on or off.
        if (FWindow) SetWindowRedraw(FWindow.get(), Message.WParam != 0);
        return;
    case WM_SETFOCUS:
        return Crack(Message, this, &TWinControl::WMSetFocus);
    case WM_KILLFOCUS:
        Crack(Message, this, &TWinControl::WMKillFocus);
        // The focus left the control and what it hosts: its press's own state ends (the pending
        // click and pushed look are the release's still).
        if (!HostsFocusOf(reinterpret_cast<HWND>(Message.WParam))) EndArmedPresses(this, true);
        // The host, if any, hears the focus leave when the new focus is outside it.
        return LeaveHostFor(reinterpret_cast<HWND>(Message.WParam));
    case WM_KEYDOWN:
        return Crack(Message, this, &TWinControl::WMKeyDown);
    case WM_SYSKEYDOWN:
        return Crack(Message, this, &TWinControl::WMSysKeyDown);
    case WM_KEYUP:
        return Crack(Message, this, &TWinControl::WMKeyUp);
    case WM_SYSKEYUP:
        return Crack(Message, this, &TWinControl::WMSysKeyUp);
    case WM_CHAR:
        return Crack(Message, this, &TWinControl::WMChar);
    case WM_SYSCHAR:
        return Crack(Message, this, &TWinControl::WMSysChar);
    case WM_GETDLGCODE:
        return Crack(Message, this, &TWinControl::WMGetDlgCode);
    case WM_SETCURSOR:
        return Crack(Message, this, &TWinControl::WMSetCursor);
    case WM_NCHITTEST:
        return Crack(Message, this, &TWinControl::WMNCHitTest);
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
        return Crack(Message, this, &TWinControl::CNKeyDown);
    case CN_KEYUP:
        return Crack(Message, this, &TWinControl::CNKeyUp);
    case CN_CHAR:
        return Crack(Message, this, &TWinControl::CNChar);
    case CN_SYSCHAR:
        return Crack(Message, this, &TWinControl::CNSysChar);
    case CM_ENTER:
        return CMEnter(Message);
    case CM_EXIT:
        return CMExit(Message);
    case CM_DIALOGKEY:
        return Crack(Message, this, &TWinControl::CMDialogKey);
    case CM_DIALOGCHAR:
        return Crack(Message, this, &TWinControl::CMDialogChar);
    case CM_CHILDKEY:
        return Crack(Message, this, &TWinControl::CMChildKey);
    case CM_FOCUSCHANGED:
        return Crack(Message, this, &TWinControl::CMFocusChanged);
    case CM_SHOWINGCHANGED:
        return CMShowingChanged(Message);
    case CM_SHOWHINTCHANGED:
        return CMShowHintChanged(Message);
    case CM_RECREATEWND:
        return CMRecreateWnd(Message);
    case CM_CTL3DCHANGED:
        return CMCtl3DChanged(Message);
    case CM_PARENTCTL3DCHANGED:
        return CMParentCtl3DChanged(Message);
    case CM_CONTROLCHANGE:
        return Crack(Message, this, &TWinControl::CMControlChange);
    case WM_SYSCOLORCHANGE:
        // The system's colours changed: every control of the window hears of it.
        Perform(CM_SYSCOLORCHANGE, 0, 0);
        return TControl::Dispatch(Message);
    case CM_SYSCOLORCHANGE:
        // Every child hears of the new system colours.
        return Broadcast(Message);
    default:
        TControl::Dispatch(Message);
    }
}

void TWinControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_MOUSEWHEEL:
        // Not taken: the parent window gets the wheel.
        if (FParent) Message.Result = FParent->Perform(WM_MOUSEWHEEL, Message.WParam, Message.LParam);
        break;
    case WM_NCHITTEST:
        Message.Result = HTCLIENT;
        break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // The window's scroll bars follow the mouse from here to the button's release.
        if (Message.WParam == HTVSCROLL || Message.WParam == HTHSCROLL)
            StartWindowScrollBarTracking(this, static_cast<int>(Message.WParam),
                                         {GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        break;
    case WM_CLOSE:
        break;
    case WM_IME_COMPOSITION:
        // A finished composition arrives as characters.
        if (Message.LParam & GCS_RESULTSTR) SendInputMethodResultAsCharacters(Handle());
        break;
    case WM_IME_CHAR:
        // An input method's character is sent as an ordinary WM_CHAR, whose answer stands.
        Message.Result = SendMessage(Handle(), WM_CHAR, Message.WParam, Message.LParam);
        break;
    case WM_SYSCHAR:
        // Alt with a character that no control took, not even as a form's accelerator
        // (CN_SYSCHAR), is the menu key of the top-level form: its main menu opens the item whose
        // caption underlines that letter (INPUT.md, section 3).
        if (TCustomForm* Form = GetParentForm(this))
            Message.Result = Form->Perform(WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(Message.WParam));
        break;
    case WM_NEXTDLGCTL:
        // The form moves the focus: a control hands the request up to it.
        if (FParent) Message.Result = FParent->Perform(Message.Msg, Message.WParam, Message.LParam);
        break;
    default:
        TControl::DefaultHandler(Message);
    }
}

void TWinControl::Published(TPublisher<TWinControl>& P) {
    // TabOrder has no default and is always stored.
    P.Property(u"TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder);
    P.Property(u"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
    P.Property(u"BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth).Default(0);
    P.Property(u"BevelEdges", &TWinControl::BevelEdges, &TWinControl::SetBevelEdges)
        .Default(TBevelEdges{beLeft, beTop, beRight, beBottom});
    P.Property(u"BevelInner", &TWinControl::BevelInner, &TWinControl::SetBevelInner).Default(bvRaised);
    P.Property(u"BevelOuter", &TWinControl::BevelOuter, &TWinControl::SetBevelOuter).Default(bvLowered);
    P.Property(u"BevelKind", &TWinControl::BevelKind, &TWinControl::SetBevelKind).Default(bkNone);
    P.Property(u"BevelWidth", &TWinControl::BevelWidth, &TWinControl::SetBevelWidth).Default(1);
    P.Property(u"Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D).Stored([](TWinControl* C) {
        return !C->ParentCtl3D();
    });
    P.Property(u"ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D).Default(true);
    P.Property(u"ImeMode", &TWinControl::ImeMode, &TWinControl::SetImeMode).Default(imDontCare);
    P.Property(u"ImeName", &TWinControl::ImeName, &TWinControl::SetImeName);
    P.Property(u"DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered)
        .Default(false);
    P.Property(u"ParentBackground", &TWinControl::ParentBackground, &TWinControl::SetParentBackground);
    P.Property(u"OnEnter", &TWinControl::OnEnter);
    P.Property(u"OnExit", &TWinControl::OnExit);
    P.Property(u"OnKeyDown", &TWinControl::OnKeyDown);
    P.Property(u"OnKeyPress", &TWinControl::OnKeyPress);
    P.Property(u"OnKeyUp", &TWinControl::OnKeyUp);
}

// ---- TControlCanvas ---------------------------------------------------------------------------

TControlCanvas::~TControlCanvas() {
    // The canvas lets go of its device context before it goes.
    FreeHandle();
}

void TControlCanvas::SetControl(TControl* AControl) {
    if (FControl == AControl) return;
    // A context bound to the old control is let go before the switch.
    FreeHandle();
    FControl = AControl;
}

// ---- TGraphicControl, TCustomControl ----------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
    // The canvas draws on this control.
    FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() {
    FCanvas->FreeHandle();
}

TCanvas* TGraphicControl::Canvas() const {
    return FCanvas.get();
}

void TGraphicControl::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_PAINT) return Crack(Message, this, &TGraphicControl::WMPaint);
    TControl::Dispatch(Message);
}

void TGraphicControl::WMPaint(TWMPaint&) {
    FCanvas->FreeHandle(); // bind afresh with the paint cycle's clip
    // The lock is held for the whole paint and released on every way out, including a throw from
    // Paint.
    FCanvas->Lock();
    TScopeExit Release([this] {
        FCanvas->Unlock();
        FCanvas->FreeHandle();
    });
    // The canvas starts each paint with the control's font and colour.
    FCanvas->Font()->Assign(Font());
    FCanvas->Brush()->SetColor(Color());
    Paint();
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() {
    FCanvas->FreeHandle();
}

TCanvas* TCustomControl::Canvas() const {
    return FCanvas.get();
}

// The device context is not used here; the canvas binds itself.
void TCustomControl::PaintWindow(HDC) {
    FCanvas->FreeHandle();
    FCanvas->Lock();
    TScopeExit Release([this] {
        FCanvas->Unlock();
        FCanvas->FreeHandle();
    });
    FCanvas->Font()->Assign(Font());
    FCanvas->Brush()->SetColor(Color());
    Paint();
}

// ---- Helpers ----------------------------------------------------------------------------------

TControl* FindVCLWindow(const TPoint& Pos) {
    // Only windowed controls are found; a graphic child is not looked for.
    return FindControl(WindowFromPoint(Pos));
}

TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
    TWinControl* W = FindControl(WindowFromPoint(Pos));
    if (!W) return nullptr;
    // A graphic child under the point wins over the window; AllowDisabled includes disabled
    // children.
    if (TControl* C = W->ControlAtPos(W->ScreenToClient(Pos), AllowDisabled)) return C;
    return W;
}

// The part before the first bar; a hint with no bar is returned whole. Example: "Save|Save the
// file" gives "Save".
String GetShortHint(const String& Hint) {
    const int I = Pos(u"|", Hint);
    return I == 0 ? Hint : Copy(Hint, 1, I - 1);
}

// The part after the first bar; with no bar, the whole hint. Example: "Save|Save the file" gives
// "Save the file".
String GetLongHint(const String& Hint) {
    const int I = Pos(u"|", Hint);
    return I == 0 ? Hint : Copy(Hint, I + 1, Length(Hint));
}

// Registers the classes so streamed forms can create them by name.
void RegisterControlsClasses() {
    RegisterClass(TControl::StaticClass());
    RegisterClass(TWinControl::StaticClass());
    RegisterClass(TGraphicControl::StaticClass());
    RegisterClass(TCustomControl::StaticClass());
    RegisterClass(TSizeConstraints::StaticClass());
    RegisterClass(TControlCanvas::StaticClass());
}
