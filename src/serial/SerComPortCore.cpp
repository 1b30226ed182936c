#include "serial/SerComPortCore.h"

#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr Cardinal ThreadStartLimit = 3000; // ms for a new thread to report that it runs
constexpr Cardinal PurgeLimit = 2000;       // ms for the write thread to stop between writes
constexpr int PollInterval = 200;           // ms: waiting bytes are reported at least this often

TSerialLine LineOf(const TDCB& D) {
    TSerialLine L;
    L.BaudRate = D.BaudRate;
    L.ByteSize = D.ByteSize;
    L.Parity = D.Parity;
    L.StopBits = D.StopBits;
    L.ParityCheck = D.Flags & DCB_fParity;
    L.MarkErrors = D.Flags & DCB_fErrorChar;
    L.RtsCtsFlow = D.Flags & DCB_fOutxCtsFlow;
    L.XOnXOffOut = D.Flags & DCB_fOutX;
    L.XOnXOffIn = D.Flags & DCB_fInX;
    L.XonChar = static_cast<Byte>(D.XonChar);
    L.XoffChar = static_cast<Byte>(D.XoffChar);
    return L;
}

void ReadBack(const TSerialLine& L, TDCB& D) {
    D.DCBlength = 28;
    D.BaudRate = L.BaudRate;
    D.ByteSize = L.ByteSize;
    D.Parity = L.Parity;
    D.StopBits = L.StopBits;
    auto Bit = [&D](Cardinal Mask, bool On) { D.Flags = On ? D.Flags | Mask : D.Flags & ~Mask; };
    Bit(DCB_fBinary, true);
    Bit(DCB_fParity, L.ParityCheck);
    Bit(DCB_fOutxCtsFlow, L.RtsCtsFlow);
    Bit(DCB_fOutX, L.XOnXOffOut);
    Bit(DCB_fInX, L.XOnXOffIn);
    D.XonChar = static_cast<char>(L.XonChar);
    D.XoffChar = static_cast<char>(L.XoffChar);
}

} // namespace

Cardinal ComHoldFlags(Cardinal DCBFlags, int ModemLines, bool OutputWaiting) {
    if (!OutputWaiting) return 0;
    Cardinal Flags = 0;
    if ((DCBFlags & DCB_fOutxCtsFlow) && !(ModemLines & smlCTS)) Flags |= COMSTAT_fCtsHold;
    if ((DCBFlags & DCB_fOutxDsrFlow) && !(ModemLines & smlDSR)) Flags |= COMSTAT_fDsrHold;
    return Flags;
}

int TErrorMarkDecoder::Decode(Byte* Data, int Count, Byte ErrorChar) {
    int Out = 0;
    for (int In = 0; In < Count; ++In) {
        const Byte C = Data[In];
        if (FState == 0) {
            if (C == 0xFF)
                FState = 1;
            else
                Data[Out++] = C;
        } else if (FState == 1) {
            // 0xFF 0xFF is a 0xFF received; 0xFF 0x00 starts a mark.
            FState = C == 0 ? 2 : 0;
            if (C != 0) Data[Out++] = C;
        } else {
            FState = 0;
            Data[Out++] = ErrorChar;
        }
    }
    return Out;
}

// ---- Threads -----------------------------------------------------------------------------------

class TSerComPortEventThread : public TThread {
public:
    explicit TSerComPortEventThread(TSerComPortCore* Core)
        : TThread(true), FCore(Core), FOnPortEvent(Core->OnPortEvent) {}

    // No events after this; the thread ends as soon as it notices.
    void StopThread() {
        {
            std::lock_guard<std::mutex> Guard(FEventLock);
            FRaising = false;
        }
        Terminate();
        FWaker.Signal();
        WaitFor();
    }
    void OutFree() {
        FOutFree = true;
        FWaker.Signal();
    }
    // A reader made room in a full input queue.
    void Wake() { FWaker.Signal(); }

protected:
    void Execute() override {
        TSerialDevice& D = FCore->FDevice;
        // A device without modem lines or error counts (a pseudo-terminal) has none later
        // either: it is not asked again at every wake-up.
        int Lines = 0;
        const bool HasLines = D.GetModemLines(Lines);
        TSerialErrorCounts Counts;
        const bool HasCounts = D.GetErrorCounts(Counts);
        bool RxArmed = true;
        UInt64 ReadMark = 0; // bytes read when readiness stopped counting as news
        FCore->FGlobalSignalEvent.SetEvent();
        while (!Terminated()) {
            const Cardinal Mask = FCore->FEventMask;
            const bool Queueing = Mask & EV_RXCHAR;
            // Bytes that stay unread after their event are reported by the poll below, not
            // again and again by the device's readiness. What is read into the input queue is
            // news each time; a full queue waits until a reader makes room (it wakes us).
            if (Queueing)
                RxArmed = FCore->InQueueFree() > 0;
            else if (!RxArmed)
                RxArmed = D.InQueue() <= 0 || FCore->FBytesRead != ReadMark;
            const int Ready = D.Wait(RxArmed && Queueing, false, &FWaker, PollInterval);
            if (Terminated()) break;
            if (Ready & swWoken) {
                FWaker.Clear();
                if (FOutFree.exchange(false)) Raise(ceOutFree, 0);
                continue;
            }
            // What arrived goes into the input queue, also what a hung-up device still had.
            const bool Received = (Ready & swReadable) && FCore->ReadAhead() > 0;
            if ((Ready & swHangup) || FCore->FGone) {
                // The device went away: say so once, then only wait to be stopped.
                FCore->FGone = true;
                FCore->FLastError |= CE_IOE;
                Raise(ceLineEvent, EV_ERR | (Received ? Cardinal(EV_RXCHAR) : 0u));
                while (!Terminated()) {
                    FWaker.WaitFor(-1);
                    FWaker.Clear();
                    if (FOutFree.exchange(false)) Raise(ceOutFree, 0);
                }
                break;
            }
            Cardinal Events = 0;
            if (Received) Events |= EV_RXCHAR;
            int NowLines = 0;
            if (HasLines && D.GetModemLines(NowLines)) {
                const int Changed = NowLines ^ Lines;
                if (Changed & smlCTS) Events |= EV_CTS;
                if (Changed & smlDSR) Events |= EV_DSR;
                if (Changed & smlDCD) Events |= EV_RLSD;
                if (Changed & NowLines & smlRING) Events |= EV_RING;
                Lines = NowLines;
            }
            TSerialErrorCounts NowCounts;
            if (HasCounts && D.GetErrorCounts(NowCounts)) {
                Cardinal Errors = 0;
                if (NowCounts.Frame != Counts.Frame) Errors |= CE_FRAME;
                if (NowCounts.Overrun != Counts.Overrun) Errors |= CE_OVERRUN;
                if (NowCounts.Parity != Counts.Parity) Errors |= CE_RXPARITY;
                if (NowCounts.Break != Counts.Break) Errors |= CE_BREAK;
                if (NowCounts.BufferOverrun != Counts.BufferOverrun) Errors |= CE_RXOVER;
                if (Errors) {
                    FCore->FLastError |= Errors;
                    Events |= EV_ERR;
                }
                Counts = NowCounts;
            }
            Events &= Mask;
            if (Events) {
                const UInt64 Before = FCore->FBytesRead;
                Raise(ceLineEvent, Events);
                // Nobody took anything: stop treating the same bytes as news.
                if (!Queueing && (Events & EV_RXCHAR) && FCore->FBytesRead == Before && D.InQueue() > 0) {
                    RxArmed = false;
                    ReadMark = Before;
                }
            } else if (Ready == 0) {
                const int Waiting = FCore->InQueueUsed() + std::max(D.InQueue(), 0);
                if (Waiting > 0) Raise(ceNeedReadData, static_cast<Cardinal>(Waiting));
            }
        }
    }

private:
    TSerComPortCore* FCore;
    TSerComPortCoreEvent FOnPortEvent;
    std::mutex FEventLock;
    bool FRaising = true;
    TSerialWaker FWaker;
    std::atomic<bool> FOutFree{false};

    void Raise(TSerCoreEvent Kind, Cardinal Data) {
        try {
            Call(Kind, Data, nullptr);
        } catch (const EAbort&) {
        } catch (...) {
            std::exception_ptr Error = std::current_exception();
            try {
                Call(ceException, 0, Error);
            } catch (...) {
            }
        }
    }
    // The callback runs outside the lock; StopThread only keeps new calls from starting.
    void Call(TSerCoreEvent Kind, Cardinal Data, std::exception_ptr Error) {
        {
            std::lock_guard<std::mutex> Guard(FEventLock);
            if (!FRaising) return;
        }
        if (FOnPortEvent) {
            FOnPortEvent(FCore, Kind, Data, Error);
        } else if (Error) {
            // Nobody takes it: the application shows it in the GUI thread.
            TThread::Queue(nullptr, [Error] { std::rethrow_exception(Error); });
        }
    }
};

class TSerComPortWriteThread : public TThread {
public:
    TSerComPortWriteThread(TSerComPortCore* Core, int RingSize)
        : TThread(true), FCore(Core), FRing(RingSize) {}

    void StopThread() {
        Purge();
        Terminate();
        FWaker.Signal();
        WaitFor();
    }

    // Under the core's write section.
    bool Queue(const void* Data, int Size) {
        if (!FRing.Write(Data, Size)) return false;
        FWrite = true;
        FWaker.Signal();
        return true;
    }
    int Free() const { return FRing.BufFree(); }
    int Used() const { return FRing.BufUsed(); }

    bool Purge() {
        FPurging = true;
        FFlushDone.ResetEvent();
        FFlush = true;
        FWaker.Signal();
        const bool Stopped = FFlushDone.WaitFor(PurgeLimit) == wrSignaled;
        bool Result = false;
        if (Stopped) {
            std::lock_guard<std::recursive_mutex> Guard(FCore->FWriteSection);
            FWrite = false;
            FRing.Clear();
            Result = FCore->FDevice.Purge(false, true);
        }
        FPurging = false;
        FWaker.Signal();
        return Result;
    }

protected:
    void Execute() override {
        TSerialDevice& D = FCore->FDevice;
        FCore->FGlobalSignalEvent.SetEvent();
        while (!Terminated()) {
            if (FFlush.exchange(false)) {
                FFlushDone.SetEvent();
                continue;
            }
            if (!FWrite || FPurging) {
                // Only the waker: a hung-up device would be ready for ever.
                FWaker.WaitFor(-1);
                FWaker.Clear();
                continue;
            }
            if (FCore->DsrHolds()) {
                // The line tells no change of DSR: it is looked at again after a while.
                if (FWaker.WaitFor(PollInterval)) FWaker.Clear();
                continue;
            }
            const Byte* Block;
            int Length;
            {
                std::lock_guard<std::recursive_mutex> Guard(FCore->FWriteSection);
                Length = FRing.BufLinearUsed();
                Block = FRing.StartPtr();
                if (Length == 0) {
                    FWrite = false;
                    continue;
                }
            }
            // The block stays where it is while we write it: writers only append behind it,
            // and a purge waits until this write is over.
            const int Written = D.Write(Block, Length);
            if (Written > 0) {
                // What went out leaves the ring, however short the write: the rest follows, and
                // nothing is sent twice.
                bool Empty;
                {
                    std::lock_guard<std::recursive_mutex> Guard(FCore->FWriteSection);
                    FRing.Remove(Written);
                    Empty = FRing.BufUsed() == 0;
                    if (Empty) FWrite = false;
                }
                if (Empty) FCore->OutBuffFreed();
            } else if (Written == 0) {
                const int Ready = D.Wait(false, true, &FWaker, -1);
                if (Ready & swWoken) FWaker.Clear();
                if (Ready & swHangup) FWrite = false; // the data stays queued until the next write
            } else {
                FWrite = false; // the data stays queued until the next write
            }
        }
    }

private:
    TSerComPortCore* FCore;
    TSerCircularBuffer FRing;
    TSerialWaker FWaker;
    std::atomic<bool> FWrite{false};
    std::atomic<bool> FFlush{false};
    std::atomic<bool> FPurging{false};
    TEvent FFlushDone{false, false};
};

// ---- Core --------------------------------------------------------------------------------------

TSerComPortCore::TSerComPortCore() {
    FDCB.BaudRate = 9600;
    FDCB.ByteSize = 8;
    FDCB.Flags = DCB_fBinary;
    FDCB.XonChar = 17;
    FDCB.XoffChar = 19;
}

TSerComPortCore::~TSerComPortCore() {
    CloseComPort();
}

bool TSerComPortCore::OpenComPort(int ComNumber) {
    if (FIsOpen) return false;
    if (ComNumber <= 0) throw ESerComPortCoreError(Format(u"Invalid port number (COM%d)", {ComNumber}));
    FComNumber = ComNumber;
    const TSerialOpenResult Result = FDevice.Open(ComNumber);
    if (Result == sorOpened) {
        Open();
        return true;
    }
    // The device the number stands for goes with the message, and why it did not open: a user
    // who is not allowed to open it reads so.
    const int Error = errno;
    const String Device = SerialPortDeviceName(ComNumber);
    const String Where = Device.empty() ? String(u": no device is set for this number")
                                        : Format(u": %s (%s)", {Device, Utf8ToString(std::strerror(Error))});
    if (Result == sorAbsent)
        throw ESerComPortCoreError(Format(u"Invalid port number (COM%d)", {ComNumber}) + Where);
    throw ESerComPortCoreError(Format(u"Can't open device COM%d", {ComNumber}) + Where);
}

bool TSerComPortCore::OpenExternalHandle(int ExternalHandle) {
    if (FIsOpen) return false;
    FComNumber = 0;
    FDevice.Attach(ExternalHandle);
    Open();
    return true;
}

void TSerComPortCore::ApplyDCB() {
    if (!FDevice.SetLine(LineOf(FDCB))) {
        TSerialLine Current;
        if (FDevice.GetLine(Current)) ReadBack(Current, FDCB);
        throw ESerComPortCoreError(u"Error setting parameters from DCB");
    }
    FDsrFlow = FDCB.Flags & DCB_fOutxDsrFlow;
    FDsrSensitive = FDCB.Flags & DCB_fDsrSensitivity;
    FStripNull = FDCB.Flags & DCB_fNull;
    {
        std::lock_guard<std::mutex> Reading(FDeviceRead);
        FErrorChar = (FDCB.Flags & DCB_fErrorChar) && (FDCB.Flags & DCB_fParity);
        FErrorByte = static_cast<Byte>(FDCB.ErrorChar);
        FMarks.Reset();
    }
    // The modem lines follow the block where the device has them (a pseudo-terminal has none).
    FDevice.SetModemLines(smlDTR, FDCB.Flags & (DCB_DtrControlEnable | DCB_DtrControlHandshake));
    FDevice.SetModemLines(smlRTS, FDCB.Flags & (DCB_RtsControlEnable | DCB_RtsControlHandshake));
}

void TSerComPortCore::Open() {
    FEventThread = nullptr;
    FWriteThread = nullptr;
    // Whatever fails on the way (a setting, a thread) closes the device before the error goes on.
    TScopeExit CloseOnFailure([this] { Close(); });
    ApplyDCB();
    FLastError = 0;
    FGone = false;
    FGlobalSignalEvent.ResetEvent();
    if (!FDirectWrite) {
        FWriteThread = new TSerComPortWriteThread(this, FOutBuffSize);
        FWriteThread->Start();
        if (FGlobalSignalEvent.WaitFor(ThreadStartLimit) != wrSignaled)
            throw ESerComPortCoreError(u"Error creating threads");
        ApplyThreadPriority(FWriteThread->ThreadID(), FWriteThreadPriority);
    }
    FInQueue = std::make_unique<TSerCircularBuffer>(std::max(FInBuffSize, ReadAheadSize));
    FCanPerformCall = true;
    FEventThread = new TSerComPortEventThread(this);
    FEventThread->Start();
    if (FGlobalSignalEvent.WaitFor(ThreadStartLimit) != wrSignaled)
        throw ESerComPortCoreError(u"Error creating threads");
    ApplyThreadPriority(FEventThread->ThreadID(), FEventThreadPriority);
    FIsOpen = true;
    CloseOnFailure.Release();
}

void TSerComPortCore::CloseComPort() {
    if (!FIsOpen) return;
    Close();
    FIsOpen = false;
}

void TSerComPortCore::Close() {
    if (!FDevice.IsOpen()) return;
    // Calls from event handlers find the gate closed from here on. The lock is held around the
    // purge only: an event handler that reads while the threads are stopped must not wait for
    // this thread, which waits for the event thread.
    FCanPerformCall = false;
    {
        std::lock_guard<std::recursive_mutex> Guard(FCritSection);
        FDevice.Purge(true, true);
    }
    if (FWriteThread) {
        FWriteThread->StopThread();
        delete FWriteThread;
        FWriteThread = nullptr;
    }
    if (FEventThread) {
        FEventThread->StopThread();
        delete FEventThread;
        FEventThread = nullptr;
    }
    {
        // A direct write leaves within a round of its wait once calls are refused.
        std::lock_guard<std::recursive_mutex> Writing(FWriteSection);
        // A hold set through EscapeComm(SETXOFF) is this opening's: the device would keep it
        // for the next one, which could then send nothing.
        FDevice.HoldOutput(false);
    }
    FDevice.Close();
    std::lock_guard<std::recursive_mutex> Guard(FCritSection);
    FInQueue.reset();
}

int TSerComPortCore::ReadAhead() {
    // Until the device has no more or the queue is full: what keeps coming meanwhile goes with
    // the same event. The device is read without the lock, straight into the queue's free
    // part, which no reader touches: a reader never waits for a read of the device, nor for
    // this thread while the system holds it back. A purge meanwhile throws the bytes away, as
    // it would have in the device.
    int Done = 0;
    for (;;) {
        // Held from the read until its bytes are in the queue: a reader that finds it taken
        // does not read the device itself, or it would overtake them.
        std::lock_guard<std::mutex> Reading(FDeviceRead);
        Byte* At;
        int Room;
        UInt64 Purges;
        {
            std::lock_guard<std::recursive_mutex> Guard(FCritSection);
            Room = FInQueue->BufLinearFree();
            At = FInQueue->EndPtr();
            Purges = FInPurges;
        }
        if (Room <= 0) return Done;
        const int N = FDevice.Read(At, Room);
        if (N < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) FGone = true;
        if (N <= 0) return Done;
        const int Kept = KeepReceived(At, N);
        {
            std::lock_guard<std::recursive_mutex> Guard(FCritSection);
            if (Purges != FInPurges) continue;
            FInQueue->LinearPoke(Kept);
        }
        Done += Kept;
        // A short read emptied the device: asking again would only answer that it has nothing.
        if (N < Room) return Done;
    }
}

int TSerComPortCore::InQueueUsed() {
    std::lock_guard<std::recursive_mutex> Guard(FCritSection);
    return FInQueue ? FInQueue->BufUsed() : 0;
}

int TSerComPortCore::InQueueFree() {
    std::lock_guard<std::recursive_mutex> Guard(FCritSection);
    return FInQueue ? FInQueue->BufFree() : 0;
}

int TSerComPortCore::ReadData(void* Data, int Count) {
    if (!FCanPerformCall) return -1;
    std::lock_guard<std::recursive_mutex> Guard(FCritSection);
    // The queue holds the older bytes: it goes first. The device is read here only while the
    // event thread is not reading it, so that nothing overtakes.
    int Done = 0;
    const int Queued = FInQueue ? std::min(Count, FInQueue->BufUsed()) : 0;
    if (Queued > 0) {
        const bool WasFull = FInQueue->Full();
        FInQueue->Read(Data, Queued);
        Done = Queued;
        if (WasFull && FEventThread) FEventThread->Wake();
    }
    if (Done < Count) {
        std::unique_lock<std::mutex> Reading(FDeviceRead, std::try_to_lock);
        if (Reading) {
            const int N = FDevice.Read(static_cast<Byte*>(Data) + Done, Count - Done);
            if (N < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) FGone = true;
            if (N < 0 && Done == 0) return -1;
            if (N > 0) Done += KeepReceived(static_cast<Byte*>(Data) + Done, N);
        }
    }
    if (Done > 0) FBytesRead += static_cast<UInt64>(Done);
    return Done;
}

bool TSerComPortCore::WriteData(const void* Data, int Size) {
    // Bytes for a device that is gone would be taken and never sent.
    if (!FCanPerformCall || FGone || Size < 1) return false;
    std::lock_guard<std::recursive_mutex> Guard(FWriteSection);
    if (!FDirectWrite) return FWriteThread && FWriteThread->Queue(Data, Size);
    const Byte* P = static_cast<const Byte*>(Data);
    int Done = 0;
    while (Done < Size) {
        // Held by DSR as the write thread is: the line is looked at again after a while.
        if (DsrHolds()) {
            if (!FCanPerformCall || (FDevice.Wait(false, false, nullptr, PollInterval) & swHangup))
                return false;
            continue;
        }
        const int N = FDevice.Write(P + Done, Size - Done);
        if (N < 0) return false;
        Done += N;
        // In rounds, so that a held output does not keep the writer past the port's close.
        if (N == 0 && (!FCanPerformCall || (FDevice.Wait(false, true, nullptr, PollInterval) & swHangup)))
            return false;
    }
    OutBuffFreed();
    return true;
}

void TSerComPortCore::OutBuffFreed() {
    if (FEventThread) FEventThread->OutFree();
}

void TSerComPortCore::ComStatus(TComStat& Stat) {
    Stat = TComStat();
    if (!FCanPerformCall) return;
    const int In = InQueueCount();
    const int Out = FDevice.OutQueue();
    Stat.cbInQue = static_cast<Cardinal>(In);
    Stat.cbOutQue = Out > 0 ? static_cast<Cardinal>(Out) : 0;
    int Lines = 0;
    if (FDevice.GetModemLines(Lines))
        Stat.Flags = ComHoldFlags(FDCB.Flags, Lines, Out > 0 || OutBuffUsed() > 0);
}

bool TSerComPortCore::DsrHolds() {
    int Lines = 0;
    return FDsrFlow && FDevice.GetModemLines(Lines) &&
           (ComHoldFlags(DCB_fOutxDsrFlow, Lines, true) & COMSTAT_fDsrHold);
}

int TSerComPortCore::KeepReceived(Byte* Data, int Count) {
    int Lines = 0;
    if (FErrorChar) Count = FMarks.Decode(Data, Count, FErrorByte);
    if (FDsrSensitive && FDevice.GetModemLines(Lines) && !(Lines & smlDSR)) return 0;
    if (FStripNull) return static_cast<int>(std::remove(Data, Data + Count, Byte(0)) - Data);
    return Count;
}

void TSerComPortCore::SetEventThreadPriority(TThreadPriority Value) {
    FEventThreadPriority = Value;
    if (FCanPerformCall && FEventThread) ApplyThreadPriority(FEventThread->ThreadID(), Value);
}

void TSerComPortCore::SetWriteThreadPriority(TThreadPriority Value) {
    FWriteThreadPriority = Value;
    if (FCanPerformCall && FWriteThread) ApplyThreadPriority(FWriteThread->ThreadID(), Value);
}

int TSerComPortCore::InQueueCount() {
    if (!FCanPerformCall) return 0;
    std::lock_guard<std::recursive_mutex> Guard(FCritSection);
    const int Queued = FInQueue ? FInQueue->BufUsed() : 0;
    // While the event thread queues, what the device holds is on its way into the queue: the
    // device is not asked, so that a reader does not contend with that thread in the system.
    if (FEventMask & EV_RXCHAR) return Queued;
    return Queued + std::max(FDevice.InQueue(), 0);
}

Cardinal TSerComPortCore::ComError() {
    if (!FCanPerformCall) return 0;
    std::lock_guard<std::recursive_mutex> Guard(FCritSection);
    return FLastError.exchange(0);
}

Cardinal TSerComPortCore::ModemStatus() {
    int Lines = 0;
    if (!FCanPerformCall || !FDevice.GetModemLines(Lines)) return 0;
    Cardinal Status = 0;
    if (Lines & smlCTS) Status |= MS_CTS_ON;
    if (Lines & smlDSR) Status |= MS_DSR_ON;
    if (Lines & smlRING) Status |= MS_RING_ON;
    if (Lines & smlDCD) Status |= MS_RLSD_ON;
    return Status;
}

bool TSerComPortCore::EscapeComm(Cardinal Function) {
    if (!FCanPerformCall) return false;
    switch (Function) {
    case SETRTS:
        return FDevice.SetModemLines(smlRTS, true);
    case CLRRTS:
        return FDevice.SetModemLines(smlRTS, false);
    case SETDTR:
        return FDevice.SetModemLines(smlDTR, true);
    case CLRDTR:
        return FDevice.SetModemLines(smlDTR, false);
    case SETBREAK:
        return FDevice.SetBreak(true);
    case CLRBREAK:
        return FDevice.SetBreak(false);
    case SETXOFF:
        return FDevice.HoldOutput(true);
    case SETXON:
        return FDevice.HoldOutput(false);
    default:
        return false;
    }
}

bool TSerComPortCore::PurgeRX() {
    if (!FCanPerformCall) return false;
    std::lock_guard<std::recursive_mutex> Guard(FCritSection);
    if (FInQueue) {
        const bool WasFull = FInQueue->Full();
        FInQueue->Clear();
        ++FInPurges;
        if (WasFull && FEventThread) FEventThread->Wake();
    }
    return FDevice.Purge(true, false);
}

bool TSerComPortCore::PurgeTX() {
    if (!FCanPerformCall) return false;
    if (FDirectWrite || !FWriteThread) {
        std::lock_guard<std::recursive_mutex> Guard(FWriteSection);
        return FDevice.Purge(false, true);
    }
    return FWriteThread->Purge();
}

int TSerComPortCore::OutBuffFree() {
    if (!FCanPerformCall) return 0;
    std::lock_guard<std::recursive_mutex> Guard(FWriteSection);
    if (!FDirectWrite) return FWriteThread ? FWriteThread->Free() : 0;
    return FOutBuffSize - std::max(FDevice.OutQueue(), 0);
}

int TSerComPortCore::OutBuffUsed() {
    if (!FCanPerformCall) return 0;
    std::lock_guard<std::recursive_mutex> Guard(FWriteSection);
    if (!FDirectWrite) return FWriteThread ? FWriteThread->Used() : 0;
    return std::max(FDevice.OutQueue(), 0);
}

void TSerComPortCore::SetDCB(const TDCB& Value) {
    FDCB = Value;
    if (FCanPerformCall) ApplyDCB();
}

void TSerComPortCore::SetDirectWrite(bool Value) {
    if (Value == FDirectWrite) return;
    if (FIsOpen) throw ESerComPortCoreError(u"Can't perform this operation when port is open");
    FDirectWrite = Value;
}
