// The editor control's key translation and command pipeline: keys become commands through the
// bindings (two-key sequences included), and every command runs through one processor that
// lets the owner and the registered hooks see, change or cancel it.

#include "editor/CodeEdit.h"

#include "platform/base/Filer.h"

#include <algorithm>
#include <memory>

// ---- Key translation ------------------------------------------------------------------------

TCodeEditorCommand TCustomCodeEdit::KeyToCommand(Word Code, TShiftState Shift, void*&) {
    // One pass over the bindings: the first two-key binding that the last key and this one
    // complete, else the first single-key binding of this key.
    TCodeEditorCommand Result = ecNone;
    // Single keeps the first single-key match; later single-key matches are ignored, but a
    // completed two-key binding anywhere wins and ends the loop. With bindings A then (B, A) and B
    // as the last key, A first gives its command, then (B, A) replaces it.
    bool Single = false;
    for (int I = 0, N = FKeyStrokes->Count(); I < N; ++I) {
        const TCodeEditKeyStroke* K = FKeyStrokes->Items(I);
        // A binding with Key2 of 0 is a single-key one.
        if (K->Key2() == 0) {
            if (!Single && K->Key() == Code && K->Shift() == Shift) {
                Single = true;
                Result = K->Command();
            }
        } else if (K->Key2() == Code && K->Shift2() == Shift && K->Key() == FLastKey &&
                   K->Shift() == FLastShiftState) {
            Result = K->Command();
            break;
        }
    }
    // An unbound key in the range of ordinary keys may be the first key of a sequence; keys
    // such as Return, Tab or the modifiers never wait.
    if (Result == ecNone && Code >= 30 && Code <= 145) {
        // Remembered only when unbound: a key with a binding of its own can never start a
        // sequence, and after a completed sequence the memory is cleared.
        FLastKey = Code;
        FLastShiftState = Shift;
    } else {
        FLastKey = 0;
        FLastShiftState = {};
    }
    return Result;
}

// ---- The pipeline ---------------------------------------------------------------------------

void TCustomCodeEdit::CommandProcessor(TCodeEditorCommand Command, Char AChar, void* Data) {
    // The owner's event may change Command and AChar by reference; a command that becomes ecNone
    // is neither hooked nor executed, yet OnCommandProcessed is still fired, with ecNone.
    FireProcessCommand(Command, AChar, Data);
    if (Command != ecNone) NotifyCommandHooks(false, Command, AChar, Data);
    // User commands belong to the application: the control never executes them itself.
    if (Command != ecNone && Command < ecUserFirst) ExecuteCommand(Command, AChar, Data);
    // A hook that marks the command handled after processing leaves OnCommandProcessed to receive
    // ecNone.
    if (Command != ecNone) NotifyCommandHooks(true, Command, AChar, Data);
    FireCommandProcessed(Command, AChar, Data);
}

// Commands from ecUserFirst up go to OnProcessUserCommand, all others to OnProcessCommand.
void TCustomCodeEdit::FireProcessCommand(TCodeEditorCommand& Command, Char& AChar, void* Data) {
    if (Command < ecUserFirst) {
        if (OnProcessCommand) OnProcessCommand(this, Command, AChar, Data);
    } else if (OnProcessUserCommand) {
        OnProcessUserCommand(this, Command, AChar, Data);
    }
}

void TCustomCodeEdit::FireCommandProcessed(TCodeEditorCommand Command, Char AChar, void* Data) {
    // The handler gets copies: what it changes goes nowhere.
    if (OnCommandProcessed) OnCommandProcessed(this, Command, AChar, Data);
}

void TCustomCodeEdit::NotifyCommandHooks(bool AfterProcessing, TCodeEditorCommand& Command, Char& AChar,
                                         void* Data) {
    // The list exists only after a first registration.
    if (!FHookedCommandHandlers) return;
    bool Handled = false;
    // Every hook is asked, each seeing what the earlier ones left; a hook may unregister itself.
    const std::vector<THookedCommandHandlerEntry> Entries = *FHookedCommandHandlers;
    for (const THookedCommandHandlerEntry& Entry : Entries)
        Entry.FEvent(this, AfterProcessing, Handled, Command, AChar, Data, Entry.FData);
    if (Handled) Command = ecNone;
}

void TCustomCodeEdit::RegisterCommandHandler(const THookedCommandEvent& AHandlerProc, void* AHandlerData) {
    // An empty handler is ignored, and the list is created on the first registration.
    if (!AHandlerProc) return;
    if (!FHookedCommandHandlers)
        FHookedCommandHandlers = std::make_unique<std::vector<THookedCommandHandlerEntry>>();
    auto& List = *FHookedCommandHandlers;
    // A handler equal to one already registered is not added again, even with other data.
    for (auto It = List.rbegin(); It != List.rend(); ++It)
        if (It->FEvent == AHandlerProc) return;
    List.push_back({AHandlerProc, AHandlerData});
}

void TCustomCodeEdit::UnregisterCommandHandler(const THookedCommandEvent& AHandlerProc) {
    if (!AHandlerProc || !FHookedCommandHandlers) return;
    auto& List = *FHookedCommandHandlers;
    for (auto It = List.rbegin(); It != List.rend(); ++It)
        if (It->FEvent == AHandlerProc) {
            // std::next(It).base() gives the forward iterator to the element It points at.
            List.erase(std::next(It).base());
            return;
        }
}

// ---- Bindings -------------------------------------------------------------------------------

void TCustomCodeEdit::AddKey(TCodeEditorCommand Command, Word Key1, TShiftState SS1, Word Key2,
                             TShiftState SS2) {
    // Bindings are appended without a check for duplicates; a Key2 of 0 makes a single-key
    // binding.
    TCodeEditKeyStroke* Key = FKeyStrokes->Add();
    Key->SetCommand(Command);
    Key->SetKey(Key1);
    Key->SetShift(SS1);
    Key->SetKey2(Key2);
    Key->SetShift2(SS2);
}

void TCustomCodeEdit::SetKeystrokes(TCodeEditKeyStrokes* Value) {
    // A null value clears every binding; otherwise the bindings are copied from Value.
    if (!Value)
        FKeyStrokes->Clear();
    else
        FKeyStrokes->Assign(Value);
}

void TCustomCodeEdit::SetDefaultKeystrokes() {
    FKeyStrokes->ResetDefaults();
}

// ---- Streamed bindings ------------------------------------------------------------------------

namespace {

// A binding of the same keys and command is in Strokes.
int FindMatch(const TCodeEditKeyStrokes* Strokes, const TCodeEditKeyStroke* Stroke) {
    // Returns the index that FindShortcut2 gives for both shortcuts when that binding also has the
    // same command, else -1.
    const int I = Strokes->FindShortcut2(Stroke->ShortCut(), Stroke->ShortCut2());
    return I >= 0 && Strokes->Items(I)->Command() == Stroke->Command() ? I : -1;
}

bool SameBindings(const TCodeEditKeyStrokes* A, const TCodeEditKeyStrokes* B) {
    // The comparison is by position, so the same bindings in another order count as different.
    if (A->Count() != B->Count()) return false;
    for (int I = 0; I < A->Count(); ++I) {
        const TCodeEditKeyStroke* X = A->Items(I);
        const TCodeEditKeyStroke* Y = B->Items(I);
        if (X->Command() != Y->Command() || X->ShortCut() != Y->ShortCut() ||
            X->ShortCut2() != Y->ShortCut2())
            return false;
    }
    return true;
}

// The bindings of a collection value in the stream; anything else there is passed over.
std::unique_ptr<TCodeEditKeyStrokes> ReadBindings(TReader* Reader) {
    // Any value other than a collection is skipped and gives nullptr, so the caller changes
    // nothing.
    if (Reader->NextValue() != vaCollection) {
        Reader->SkipValue();
        return nullptr;
    }
    // ReadValue consumes the collection marker before ReadCollection reads the items.
    Reader->ReadValue();
    auto Strokes = std::make_unique<TCodeEditKeyStrokes>(nullptr);
    Reader->ReadCollection(Strokes.get());
    return Strokes;
}

} // namespace

void TCustomCodeEdit::DefineProperties(TFiler* Filer) {
    TCustomControl::DefineProperties(Filer);
    // The defaults: the ancestor's bindings when the control is written against one, else the
    // bindings of a fresh control.
    std::unique_ptr<TCodeEditKeyStrokes> Fresh;
    const TCodeEditKeyStrokes* Defaults = nullptr;
    if (auto* Ancestor = dynamic_cast<TCustomCodeEdit*>(Filer->Ancestor())) {
        Defaults = Ancestor->Keystrokes();
    } else {
        Fresh = std::make_unique<TCodeEditKeyStrokes>(nullptr);
        Fresh->ResetDefaults();
        Defaults = Fresh.get();
    }
    // Only the difference from the defaults is written, and only when the bindings differ: with
    // defaults Ctrl+C copy and Ctrl+V paste and a current Ctrl+V bound to another command,
    // RemovedKeystrokes holds Ctrl+V paste and AddedKeystrokes the new Ctrl+V binding.
    const bool Differ = !SameBindings(FKeyStrokes.get(), Defaults);
    Filer->DefineProperty(
        u"RemovedKeystrokes",
        [this](TReader* Reader) {
            // Each streamed removal deletes its match from the current bindings; removals without
            // a match are ignored.
            if (auto Removed = ReadBindings(Reader))
                for (int I = 0; I < Removed->Count(); ++I)
                    if (const int Match = FindMatch(FKeyStrokes.get(), Removed->Items(I)); Match >= 0)
                        FKeyStrokes->Delete(Match);
        },
        [this, Defaults](TWriter* Writer) {
            TCodeEditKeyStrokes Removed(nullptr);
            Removed.Assign(const_cast<TCodeEditKeyStrokes*>(Defaults));
            // Going backwards keeps the indexes still to be visited valid when one is deleted.
            for (int I = Removed.Count() - 1; I >= 0; --I)
                if (FindMatch(FKeyStrokes.get(), Removed.Items(I)) >= 0) Removed.Delete(I);
            Writer->WriteCollection(&Removed);
        },
        Differ);
    Filer->DefineProperty(
        u"AddedKeystrokes",
        [this](TReader* Reader) {
            // Added bindings go after those already there.
            if (auto Added = ReadBindings(Reader))
                for (int I = 0; I < Added->Count(); ++I)
                    FKeyStrokes->Add()->Assign(Added->Items(I));
        },
        [this, Defaults](TWriter* Writer) {
            TCodeEditKeyStrokes Added(nullptr);
            for (int I = 0; I < FKeyStrokes->Count(); ++I)
                if (FindMatch(Defaults, FKeyStrokes->Items(I)) < 0)
                    Added.Add()->Assign(FKeyStrokes->Items(I));
            Writer->WriteCollection(&Added);
        },
        Differ);
}

// ---- Handler chains -------------------------------------------------------------------------

void TCustomCodeEdit::AddKeyDownHandler(const TKeyEventHandler& aHandler) {
    // These forwarders fill the keyboard handler's chains; the mouse cursor chain is the one
    // UpdateMouseCursor runs.
    FKbdHandler->AddKeyDownHandler(aHandler);
}
void TCustomCodeEdit::RemoveKeyDownHandler(const TKeyEventHandler& aHandler) {
    FKbdHandler->RemoveKeyDownHandler(aHandler);
}
void TCustomCodeEdit::AddKeyUpHandler(const TKeyEventHandler& aHandler) {
    FKbdHandler->AddKeyUpHandler(aHandler);
}
void TCustomCodeEdit::RemoveKeyUpHandler(const TKeyEventHandler& aHandler) {
    FKbdHandler->RemoveKeyUpHandler(aHandler);
}
void TCustomCodeEdit::AddKeyPressHandler(const TKeyPressWEventHandler& aHandler) {
    FKbdHandler->AddKeyPressHandler(aHandler);
}
void TCustomCodeEdit::RemoveKeyPressHandler(const TKeyPressWEventHandler& aHandler) {
    FKbdHandler->RemoveKeyPressHandler(aHandler);
}
void TCustomCodeEdit::AddMouseDownHandler(const TMouseEventHandler& aHandler) {
    FKbdHandler->AddMouseDownHandler(aHandler);
}
void TCustomCodeEdit::RemoveMouseDownHandler(const TMouseEventHandler& aHandler) {
    FKbdHandler->RemoveMouseDownHandler(aHandler);
}
void TCustomCodeEdit::AddMouseUpHandler(const TMouseEventHandler& aHandler) {
    FKbdHandler->AddMouseUpHandler(aHandler);
}
void TCustomCodeEdit::RemoveMouseUpHandler(const TMouseEventHandler& aHandler) {
    FKbdHandler->RemoveMouseUpHandler(aHandler);
}
void TCustomCodeEdit::AddMouseCursorHandler(const TMouseCursorEvent& aHandler) {
    FKbdHandler->AddMouseCursorHandler(aHandler);
}
void TCustomCodeEdit::RemoveMouseCursorHandler(const TMouseCursorEvent& aHandler) {
    FKbdHandler->RemoveMouseCursorHandler(aHandler);
}

// ---- Focus controls -------------------------------------------------------------------------

void TCustomCodeEdit::AddFocusControl(TWinControl* aControl) {
    // The same control can be added twice; RemoveFocusControl then removes only the first
    // occurrence.
    FFocusList.push_back(aControl);
}

void TCustomCodeEdit::RemoveFocusControl(TWinControl* aControl) {
    auto It = std::find(FFocusList.begin(), FFocusList.end(), aControl);
    if (It != FFocusList.end()) FFocusList.erase(It);
}

void TCustomCodeEdit::SetFocus() {
    if (FFocusList.empty()) {
        TCustomControl::SetFocus();
        return;
    }
    // Focus goes to the most recently added control instead of the editor; when that control
    // cannot take focus, nothing is focused.
    TWinControl* Last = FFocusList.back();
    if (Last->CanFocus()) Last->SetFocus();
}
