#include "serial/SerDataDispatcher.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/gui/Barrier.h"
#include "serial/SerSafeSync.h"

#include <algorithm>
#include <condition_variable>

namespace {
constexpr Cardinal DeliveryTimeout = 2000;
// The slot call that runs the pending events' pass again in the GUI thread (a delivery's call
// carries a kind and a link's index in its low 16 bits).
constexpr UInt64 RenotifyParam = UInt64(1) << 32;

// One lock for every source-dispatcher link: links change seldom and holds are short.
struct TLinks {
    std::mutex Lock;
    std::condition_variable Released;
};

TLinks& Links() {
    static TLinks L;
    return L;
}

// The dispatchers whose holds this thread has: only a holder's waits for a delivery let a
// handler's destruction of that dispatcher go ahead.
thread_local std::vector<const TSerDispatcherLife*> HeldHere;

bool HeldByThisThread(const TSerDispatcherLife* Life) {
    return std::find(HeldHere.begin(), HeldHere.end(), Life) != HeldHere.end();
}
} // namespace

// Guarded by the links' lock; Alive changes only on the thread that destroys the dispatcher,
// which may also read it without the lock.
struct TSerDispatcherLife {
    std::atomic<bool> Alive{true};
    // The source's holds on the dispatcher, and those of them whose thread waits for a delivery
    // in the GUI thread (and touches the dispatcher only after it has seen it alive).
    int Holds = 0;
    int Parked = 0;
    // The dispatcher waits for holds to end or park.
    bool Waiting = false;
};

namespace {
void WakeWaiter() {
    Links().Released.notify_all();
    TThread::Queue(nullptr, [] {}); // wakes a GUI thread that serves its queue while it waits
}

// Runs one delivery in the GUI thread and tells whether the dispatcher still exists afterwards.
// A holding thread is parked meanwhile: its own delivery's handler may then destroy the
// dispatcher, whose destruction need not wait for a thread that waits for it.
bool Deliver(TSerDispatcherLife& Life, bool Holder, Cardinal SyncID, UInt64 Param, bool& Ran) {
    if (!Holder) {
        Ran = SerCallSyncSlot(SyncID, DeliveryTimeout, Param);
        return Life.Alive;
    }
    bool Wake;
    {
        std::lock_guard<std::mutex> Guard(Links().Lock);
        ++Life.Parked;
        Wake = Life.Waiting;
    }
    if (Wake) WakeWaiter();
    Ran = SerCallSyncSlot(SyncID, DeliveryTimeout, Param);
    std::lock_guard<std::mutex> Guard(Links().Lock);
    --Life.Parked;
    return Life.Alive;
}
} // namespace

TSerDataDispConnComponent::~TSerDataDispConnComponent() {
    if (FDispatcher) FDispatcher->SetDataProvider(nullptr);
}

TSerCustomDataDispatcher* TSerDataDispConnComponent::Dispatcher() const {
    std::lock_guard<std::mutex> Guard(Links().Lock);
    return FDispatcher;
}

TSerDataDispConnComponent::TDispatcherHold::TDispatcherHold(const TSerDataDispConnComponent& Source) {
    {
        std::lock_guard<std::mutex> Guard(Links().Lock);
        FHeld = Source.FDispatcher;
        if (!FHeld) return;
        FLife = FHeld->FLife;
        ++FLife->Holds;
    }
    HeldHere.push_back(FLife.get());
}

TSerDataDispConnComponent::TDispatcherHold::~TDispatcherHold() {
    if (!FLife) return;
    HeldHere.erase(std::find(HeldHere.begin(), HeldHere.end(), FLife.get()));
    bool Wake;
    {
        std::lock_guard<std::mutex> Guard(Links().Lock);
        --FLife->Holds;
        Wake = FLife->Waiting;
    }
    // The dispatcher may be gone from here on: only its life is touched.
    if (Wake) WakeWaiter();
}

void TSerDataDispConnComponent::Open() {
    if (FDispatcher) FDispatcher->ProviderOpened();
}

void TSerDataDispConnComponent::Close() {
    if (FDispatcher) FDispatcher->ProviderClosed();
}

TSerCustomDataDispatcher::TSerCustomDataDispatcher(TComponent* AOwner)
    : TComponent(AOwner), FLife(std::make_shared<TSerDispatcherLife>()) {
    if (!ComponentState().Contains(csDesigning))
        FSyncID = SerRegisterSyncSlot(TSerSyncMethod(this, &TSerCustomDataDispatcher::SyncMethod));
    // Built in code, a dispatcher that is not being loaded is ready at once.
    if (!ComponentState().Contains(csLoading)) Loaded();
}

TSerCustomDataDispatcher::~TSerCustomDataDispatcher() {
    {
        std::lock_guard<std::recursive_mutex> Guard(CritSect);
        FDispEvents = TSerDispEventKinds();
    }
    // No delivery starts any more, and one waiting for the GUI thread fails at once.
    if (FSyncEnabled) SerEnableSyncSlot(FSyncID, false);
    FSyncEnabled = false;
    SetDataProvider(nullptr);
    // Unlinked from inside one of its own deliveries, this dispatcher may still be held by the
    // source's thread, which waits for that very delivery: it goes once every holder has left or
    // waits for a delivery, and a holder that comes back finds it gone.
    WaitForHolds([this] {
        if (FLife->Holds != FLife->Parked) return false;
        FLife->Alive = false;
        return true;
    });
    if (!ComponentState().Contains(csDesigning)) {
        EndStreamWrite();
        SerUnregisterSyncSlot(FSyncID);
    }
}

void TSerCustomDataDispatcher::Loaded() {
    TComponent::Loaded();
    if (ComponentState().Contains(csDesigning)) return;
    if (!FDispatchBuffer) FDispatchBuffer = std::make_unique<TSerCircularBuffer>(FBufferSize);
    FSyncEnabled = SerEnableSyncSlot(FSyncID, true);
}

int TSerCustomDataDispatcher::BufFree() {
    std::lock_guard<std::recursive_mutex> Guard(CritSect);
    return FDispatchBuffer ? FDispatchBuffer->BufFree() : 0;
}

int TSerCustomDataDispatcher::BufUsed() {
    std::lock_guard<std::recursive_mutex> Guard(CritSect);
    return FDispatchBuffer ? FDispatchBuffer->BufUsed() : 0;
}

void TSerCustomDataDispatcher::SetDataProvider(TSerDataDispConnComponent* Provider) {
    if (Provider == FDataProvider) return;
    ProviderClosed();
    if (FDataProvider) Unlink(FDataProvider);
    if (Provider) {
        if (TSerCustomDataDispatcher* Other = Provider->Dispatcher(); Other && Other != this)
            Other->SetDataProvider(nullptr);
        std::lock_guard<std::mutex> Guard(Links().Lock);
        Provider->FDispatcher = this;
    }
    FDataProvider = Provider;
}

// Takes the link away and returns once the source's worker thread no longer uses this dispatcher.
void TSerCustomDataDispatcher::Unlink(TSerDataDispConnComponent* Provider) {
    TLinks& L = Links();
    {
        std::lock_guard<std::mutex> Guard(L.Lock);
        if (Provider->FDispatcher == this) Provider->FDispatcher = nullptr;
        // Called from this dispatcher's own handler, the worker is parked on that very call and
        // cannot let go before the handler returns.
        if (FDelivering > 0) return;
    }
    WaitForHolds([this] { return FLife->Holds == 0; });
}

// Returns once Released, asked under the links' lock, holds.
void TSerCustomDataDispatcher::WaitForHolds(const std::function<bool()>& Released) {
    TLinks& L = Links();
    {
        std::lock_guard<std::mutex> Guard(L.Lock);
        if (Released()) return;
        FLife->Waiting = true;
    }
    // Deliveries sent or about to be sent fail at once instead of running out their time-out.
    if (FSyncEnabled) SerEnableSyncSlot(FSyncID, false);
    TScopeExit Done([this, &L] {
        {
            std::lock_guard<std::mutex> Guard(L.Lock);
            FLife->Waiting = false;
        }
        if (FSyncEnabled) SerEnableSyncSlot(FSyncID, true);
    });
    if (GetCurrentThreadId() != MainThreadID()) {
        std::unique_lock<std::mutex> Guard(L.Lock);
        L.Released.wait(Guard, Released);
        return;
    }
    // The worker may be waiting for the GUI thread meanwhile: serve it, so that its call ends.
    for (;;) {
        {
            std::lock_guard<std::mutex> Guard(L.Lock);
            if (Released()) return;
        }
        GuiBarrier(nullptr, [] { CheckSynchronize(100); }); // no sender: this may be mid-destruction
    }
}

void TSerCustomDataDispatcher::ProviderOpened() {
    if (OnProviderOpen) OnProviderOpen(this);
}

void TSerCustomDataDispatcher::ProviderClosed() {
    FDataProviderActive = false;
    EndStreamWrite();
    if (OnProviderClose) OnProviderClose(this);
}

void TSerCustomDataDispatcher::Dispatcher_WriteTo(const void* Data, int Size) {
    if (Size <= 0) return;
    {
        std::lock_guard<std::recursive_mutex> Guard(CritSect);
        if (!FDispatchBuffer || !FDispatchBuffer->Write(Data, Size))
            throw ESerDispatcherError(u"Error writing to dispatcher buffer");
        FReceivedBytes += Size;
    }
    PostEvent(deData);
}

void TSerCustomDataDispatcher::PostEvent(TSerDispEventKind Kind) {
    {
        std::lock_guard<std::recursive_mutex> Guard(CritSect);
        FDispEvents.Include(Kind);
    }
    Notify();
}

void TSerCustomDataDispatcher::Notify() {
    if (FNotifying.exchange(true)) return; // the running pass picks the new event up
    // A handler may destroy this dispatcher: from then on nothing here touches it.
    const std::shared_ptr<TSerDispatcherLife> Life = FLife;
    const bool Holder = HeldByThisThread(Life.get());
    bool Alive = true;
    FLinkListChanged = false;
    FDataProviderActive = true;
    TSerDispEventKinds Events;
    {
        std::lock_guard<std::recursive_mutex> Guard(CritSect);
        Events = FDispEvents;
    }
    // The flag goes down on every way out, an abort included.
    TScopeExit Done([this, &Alive] {
        if (Alive) FNotifying = false;
    });
    while (Events != TSerDispEventKinds()) {
        TSerDispEventKinds Delivered;
        for (TSerDispEventKind Kind : {deData, deWriteBufFree, deClear}) {
            if (!Events.Contains(Kind)) continue;
            FMaxReadBytes = 0;
            for (int J = -1; J < static_cast<int>(FLinksList.size()); ++J) {
                if (J == -1) {
                    const bool Wanted = (Kind == deData && OnDataReceived) ||
                                        (Kind == deWriteBufFree && (OnWriteBufFree || FStreamWriting));
                    if (!Wanted) continue;
                }
                const UInt64 Param = UInt64(Kind) | (UInt64(J + 1) << 8);
                bool Ran = false;
                Alive = Deliver(*Life, Holder, FSyncID, Param, Ran);
                if (!Alive) return;
                if (!Ran) {
                    // A delivery that timed out was withdrawn before it ran, its event still
                    // pending: the GUI thread runs the pass again once it is free, or bytes
                    // that nothing follows would never be announced. A disabled slot takes
                    // nothing.
                    SerPostSyncSlot(FSyncID, RenotifyParam);
                    Abort();
                }
                if (!FDataProviderActive) return; // pending events stay pending
            }
            {
                std::lock_guard<std::recursive_mutex> Guard(CritSect);
                if (FMaxReadBytes > 0 && FDispatchBuffer) FDispatchBuffer->Remove(FMaxReadBytes);
            }
            Delivered.Include(Kind);
        }
        std::lock_guard<std::recursive_mutex> Guard(CritSect);
        for (TSerDispEventKind Kind : {deData, deWriteBufFree, deClear})
            if (Delivered.Contains(Kind)) FDispEvents.Exclude(Kind);
        Events = FDispEvents;
    }
    if (FLinkListChanged)
        FLinksList.erase(std::remove_if(FLinksList.begin(), FLinksList.end(),
                                        [](const TSerDispatcherLink& L) { return L.Sender == nullptr; }),
                         FLinksList.end());
    FLinkListChanged = false;
}

void TSerCustomDataDispatcher::SyncMethod(int, UInt64 Param) {
    if (ComponentState().Contains(csDestroying)) return;
    if (Param == RenotifyParam) {
        Notify();
        return;
    }
    // A handler may destroy this dispatcher, and its handlers with it: each runs from a copy, and
    // nothing is touched once it is gone.
    const std::shared_ptr<TSerDispatcherLife> Life = FLife;
    ++FDelivering;
    TScopeExit Delivered([this, &Life] {
        if (Life->Alive) --FDelivering;
    });
    const auto Kind = static_cast<TSerDispEventKind>(Param & 0xFF);
    const int Index = static_cast<int>(Param >> 8) - 1;
    if (Index == -1) {
        if (Kind == deData) {
            if (const TNotifyEvent Handler = OnDataReceived) Handler(this);
        } else if (Kind == deWriteBufFree) {
            if (FStreamWriting)
                WriteNextBlock();
            else if (const TNotifyEvent Handler = OnWriteBufFree)
                Handler(this);
        }
        return;
    }
    if (Index < static_cast<int>(FLinksList.size()) && FLinksList[static_cast<std::size_t>(Index)].OnNotify) {
        const TSerDispatcherLink L = FLinksList[static_cast<std::size_t>(Index)];
        L.OnNotify(L.Sender, Kind);
    }
}

void TSerCustomDataDispatcher::ReadData(void* Buf, int Size) {
    std::lock_guard<std::recursive_mutex> Guard(CritSect);
    bool Ok;
    // During a pass every reader sees the same bytes; the largest read decides what is consumed.
    if (FNotifying) {
        Ok = FDispatchBuffer && FDispatchBuffer->Peek(Buf, Size);
        if (Ok) FMaxReadBytes = std::max(FMaxReadBytes, Size);
    } else {
        Ok = FDispatchBuffer && FDispatchBuffer->Read(Buf, Size);
    }
    if (!Ok) throw ESerDispatcherError(u"Error reading from dispatcher buffer");
}

Byte TSerCustomDataDispatcher::ReadChar() {
    Byte C = 0;
    ReadData(&C, 1);
    return C;
}

AnsiString TSerCustomDataDispatcher::ReadString() {
    std::lock_guard<std::recursive_mutex> Guard(CritSect);
    AnsiString S(static_cast<std::size_t>(BufUsed()), '\0');
    if (!S.empty()) ReadData(S.data(), static_cast<int>(S.size()));
    return S;
}

void TSerCustomDataDispatcher::ClearBuffer() {
    if (FNotifying)
        throw ESerDispatcherError(u"Can't perform this operation when dispatcher is notifying links");
    std::lock_guard<std::recursive_mutex> Guard(CritSect);
    if (FDispatchBuffer) FDispatchBuffer->Clear();
    FReceivedBytes = 0;
    FSentBytes = 0;
}

void TSerCustomDataDispatcher::WriteToDevice(const void* Data, int Size) {
    if (FDataProvider)
        FDataProvider->WriteData(Data, Size);
    else if (OnWriteToDevice)
        OnWriteToDevice(this, Data, Size);
    std::lock_guard<std::recursive_mutex> Guard(CritSect);
    FSentBytes += Size;
}

void TSerCustomDataDispatcher::WriteData(const void* Data, int Size) {
    if (FStreamWriting) throw ESerDispatcherError(u"Write is not allowed when writing Stream is in progress");
    WriteToDevice(Data, Size);
}

void TSerCustomDataDispatcher::WriteString(const AnsiString& S) {
    if (!S.empty()) WriteData(S.data(), static_cast<int>(S.size()));
}

void TSerCustomDataDispatcher::WriteStream(TStream* Stream, bool FreeAtferWrite) {
    if (FStreamWriting) throw ESerDispatcherError(u"Write stream operation isn't completed yet");
    FStream = Stream;
    FStreamFreeAfterWrite = FreeAtferWrite;
    FStream->SetPosition(0);
    FStreamWriting = true;
    WriteNextBlock();
}

void TSerCustomDataDispatcher::WriteNextBlock() {
    // A failure on the way ends the stream write before it goes on, unless a handler that failed
    // had destroyed the dispatcher first.
    const std::shared_ptr<TSerDispatcherLife> Life = FLife;
    TScopeExit EndOnFailure([this, &Life] {
        if (Life->Alive) EndStreamWrite();
    });
    const Int64 Position = FStream->Position();
    const int N = static_cast<int>(std::min<Int64>(FStream->Size() - Position, FStreamBlockSize));
    if (N > 0) {
        std::vector<Byte> Block(static_cast<std::size_t>(N));
        FStream->ReadBuffer(Block.data(), N);
        WriteToDevice(Block.data(), N);
        if (const TSerWriteStreamBlockEvent Handler = OnWriteStreamBlock)
            Handler(this, Position, FStream->Size());
    } else {
        EndStreamWrite();
        if (const TNotifyEvent Handler = OnWriteStreamDone) Handler(this);
    }
    EndOnFailure.Release();
}

void TSerCustomDataDispatcher::EndStreamWrite() {
    if (!FStreamWriting) return;
    if (FStreamFreeAfterWrite) delete FStream;
    FStream = nullptr;
    FStreamWriting = false;
}

void TSerCustomDataDispatcher::AbortWriteStream() {
    EndStreamWrite();
    if (OnWriteStreamDone) OnWriteStreamDone(this);
}
