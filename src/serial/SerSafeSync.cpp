/*
 * Lets worker threads have registered methods run on the GUI thread, through one hidden window and
 * a fixed table of slots kept in a lazily built module behind a single mutex. The first
 * registration creates the window and the table, and SERSYNC_DESTROY tears both down. Each call
 * gets a number from a counter shared by all slots. That number and its parameter go into the
 * slot's Pending map before the message or queued closure that will run the call is issued.
 * CallSlot removes the entry when it starts the call, so whichever side removes it first decides
 * whether the GUI thread runs it or the sender withdraws it.
 */
#include "serial/SerSafeSync.h"

#include "platform/base/Threads.h"
#include "platform/gui/Barrier.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace {

// An entry counts as free while Method is empty; unregistering writes a default-constructed value
// back.
struct TSerSyncSlot {
    bool Enabled = false;
    TSerSyncMethod Method;
    Cardinal Id = 0;
    // Calls sent and not yet taken up by the GUI thread: number -> parameter. The GUI thread
    // takes a call out when it starts it; a sender that finds its call still here after its
    // send has withdrawn it.
    std::map<UInt64, UInt64> Pending;
};

struct TSyncModule {
    std::mutex Lock;
    bool Initialized = false;
    HWND Window = 0;
    // Allocated at the first registration and released on teardown; Find treats a missing table as
    // no slots at all.
    std::unique_ptr<std::array<TSerSyncSlot, SerSyncSlotCount>> Slots;
    Cardinal LastId = 0;
    // One counter for every slot, so a call number is never reused across slots while the module
    // lives.
    UInt64 LastCall = 0;

    TSerSyncSlot* Find(Cardinal Id, int* Index = nullptr) {
        // Id 0 is never handed out, so it can never match a free entry, whose Id is 0.
        if (!Initialized || !Slots || Id == 0) return nullptr;
        for (int I = 0; I < SerSyncSlotCount; ++I)
            if ((*Slots)[static_cast<std::size_t>(I)].Id == Id) {
                // The reported index is 1-based: the entry at position 0 gives 1, the value the
                // method receives.
                if (Index) *Index = I + 1;
                return &(*Slots)[static_cast<std::size_t>(I)];
            }
        return nullptr;
    }
};

TSyncModule& Module() {
    static TSyncModule M;
    return M;
}

void TearDown() {
    TSyncModule& M = Module();
    HWND Wnd;
    {
        std::lock_guard<std::mutex> Guard(M.Lock);
        if (!M.Initialized) return;
        M.Initialized = false;
        Wnd = M.Window;
        M.Window = 0;
        M.Slots.reset();
    }
    DeallocateHWnd(Wnd);
}

void CallSlot(UInt64 Call, Cardinal Id) {
    TSyncModule& M = Module();
    TSerSyncMethod Method;
    int Index = 0;
    UInt64 Param = 0;
    {
        std::lock_guard<std::mutex> Guard(M.Lock);
        TSerSyncSlot* Slot = M.Find(Id, &Index);
        if (!Slot) return;
        auto It = Slot->Pending.find(Call);
        if (It == Slot->Pending.end()) return; // withdrawn by its sender
        Param = It->second;
        // Erased before the enabled check, so a call to a slot disabled meanwhile is consumed
        // without running. A sender still waiting then finds it gone and reports the slot's
        // current state.
        Slot->Pending.erase(It);
        if (!Slot->Enabled || !Slot->Method) return;
        Method = Slot->Method;
    }
    // Never under the table lock: the method may register, enable or call slots itself.
    GuiBarrier(nullptr, [&] { Method(Index, Param); });
}

void SyncWndProc(TMessage& Message) {
    switch (Message.Msg) {
    case SERSYNC_CALLPROC:
        if (Message.WParam) {
            auto Proc = reinterpret_cast<TSerSyncProc>(Message.WParam);
            GuiBarrier(nullptr, [&] { Proc(reinterpret_cast<void*>(Message.LParam)); });
        }
        break;
    case SERSYNC_CALLSLOT:
        CallSlot(static_cast<UInt64>(Message.WParam), static_cast<Cardinal>(Message.LParam));
        break;
    case SERSYNC_DESTROY:
        TearDown();
        break;
    default:
        return;
    }
    Message.Result = 0;
}

} // namespace

Cardinal SerRegisterSyncSlot(const TSerSyncMethod& Method) {
    TSyncModule& M = Module();
    std::lock_guard<std::mutex> Guard(M.Lock);
    if (!M.Initialized) {
        M.Window = AllocateHWnd(SyncWndProc);
        M.Slots = std::make_unique<std::array<TSerSyncSlot, SerSyncSlotCount>>();
        M.Initialized = M.Window != 0;
        if (!M.Initialized) return 0;
    }
    for (TSerSyncSlot& Slot : *M.Slots) {
        if (Slot.Method) continue;
        // When the counter wraps to 0 it advances once more, to 1, keeping 0 free as the failure
        // value.
        if (++M.LastId == 0) ++M.LastId;
        Slot.Enabled = false;
        Slot.Method = Method;
        Slot.Id = M.LastId;
        Slot.Pending.clear();
        return Slot.Id;
    }
    return 0;
}

bool SerUnregisterSyncSlot(Cardinal Id) {
    TSyncModule& M = Module();
    std::lock_guard<std::mutex> Guard(M.Lock);
    TSerSyncSlot* Slot = M.Find(Id);
    if (!Slot) return false;
    *Slot = TSerSyncSlot();
    return true;
}

bool SerEnableSyncSlot(Cardinal Id, bool Enabled) {
    TSyncModule& M = Module();
    std::lock_guard<std::mutex> Guard(M.Lock);
    TSerSyncSlot* Slot = M.Find(Id);
    if (!Slot || !Slot->Method) return false;
    Slot->Enabled = Enabled;
    return true;
}

bool SerCallSyncSlot(Cardinal Id, Cardinal Timeout, UInt64 Param) {
    TSyncModule& M = Module();
    HWND Wnd;
    UInt64 Call;
    TSerSyncSlot* Slot;
    {
        std::lock_guard<std::mutex> Guard(M.Lock);
        Slot = M.Find(Id);
        if (!Slot || !Slot->Method || !Slot->Enabled) return false;
        // For example, with LastCall at 41 this call is 42 and Pending holds {42: Param}. If the
        // time-out expires first, erase(42) below returns 1 and CallSlot later finds nothing to
        // run.
        Call = ++M.LastCall;
        Slot->Pending[Call] = Param;
        Wnd = M.Window;
    }
    SendMessageTimeout(Wnd, SERSYNC_CALLSLOT, static_cast<WPARAM>(Call), static_cast<LPARAM>(Id),
                       SMTO_BLOCK | SMTO_ABORTIFHUNG, Timeout);
    std::lock_guard<std::mutex> Guard(M.Lock);
    // The same table entry, still holding the same slot.
    TSerSyncSlot* Now = M.Find(Id);
    if (Now != Slot) return false;
    if (Now->Pending.erase(Call) != 0) return false; // timed out before it started: withdrawn
    // The entry is gone, so the method started; a slot disabled during the run still gives false.
    return Now->Method && Now->Enabled;
}

bool SerPostSyncSlot(Cardinal Id, UInt64 Param) {
    TSyncModule& M = Module();
    UInt64 Call;
    HWND Wnd;
    {
        std::lock_guard<std::mutex> Guard(M.Lock);
        TSerSyncSlot* Slot = M.Find(Id);
        if (!Slot || !Slot->Method || !Slot->Enabled) return false;
        Call = ++M.LastCall;
        Slot->Pending[Call] = Param;
        Wnd = M.Window;
    }
    if (GetCurrentThreadId() == MainThreadID()) {
        // After what the GUI thread has waiting, not within the caller.
        if (PostMessage(Wnd, SERSYNC_CALLSLOT, static_cast<WPARAM>(Call), static_cast<LPARAM>(Id)))
            return true;
        std::lock_guard<std::mutex> Guard(M.Lock);
        // The post failed, so the entry is withdrawn here. Find runs again because the slot may
        // have been freed while the lock was released.
        if (TSerSyncSlot* Slot = M.Find(Id)) Slot->Pending.erase(Call);
        return false;
    }
    // The queue that sent calls take: nothing overtakes.
    TThread::Queue(nullptr, [Call, Id] { CallSlot(Call, Id); });
    return true;
}

HWND SerSyncWindow() {
    TSyncModule& M = Module();
    std::lock_guard<std::mutex> Guard(M.Lock);
    // After teardown this returns 0 even though the table lookup paths also check Initialized.
    return M.Initialized ? M.Window : 0;
}
