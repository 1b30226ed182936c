// The port core on real pseudo-terminal pairs: opening errors, traffic through the write thread
// (short writes included), events from the event thread, purges and closing.

#include "serial/SerComPortCore.h"

#include "platform/base/Threads.h"

#include "support/PtyPair.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <atomic>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Events as the event thread reports them.
struct TEventLog {
    std::mutex Lock;
    std::vector<std::pair<TSerCoreEvent, Cardinal>> Events;
    void Attach(TSerComPortCore& Core) {
        Core.OnPortEvent = [this](TSerComPortCore*, TSerCoreEvent Kind, Cardinal Data, std::exception_ptr) {
            std::lock_guard<std::mutex> Guard(Lock);
            Events.emplace_back(Kind, Data);
        };
    }
    int Count(TSerCoreEvent Kind) {
        std::lock_guard<std::mutex> Guard(Lock);
        int N = 0;
        for (const auto& E : Events)
            N += E.first == Kind;
        return N;
    }
    bool Has(TSerCoreEvent Kind, Cardinal Bits) {
        std::lock_guard<std::mutex> Guard(Lock);
        for (const auto& E : Events)
            if (E.first == Kind && (E.second & Bits) == Bits) return true;
        return false;
    }
};

// A port on the near end of a pseudo-terminal pair, its events logged. The log outlives the port,
// whose event thread reports into it until it closes.
struct TLoggedPort {
    TTempFolder Temp;
    TPtyPair Pair{Temp.Sys("ports"), 1, 2};
    TEventLog Log;
    TSerComPortCore Core;
    TLoggedPort() { Log.Attach(Core); }
};

// Processor time of the whole process so far, in seconds.
double ProcessCpuSeconds() {
    struct rusage U;
    getrusage(RUSAGE_SELF, &U);
    return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) +
           double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}

std::string Message(const std::function<void()>& F) {
    try {
        F();
    } catch (const ESerComPortCoreError& E) {
        return StringToUtf8(E.Message());
    }
    return "no error";
}

// What the core gives its reader until Count bytes came or the wait ran out.
std::string ReadAtLeast(TSerComPortCore& Core, std::size_t Count) {
    std::string Got;
    WaitUntil([&] {
        char Buf[64];
        const int N = Core.ReadData(Buf, sizeof Buf);
        if (N > 0) Got.append(Buf, static_cast<std::size_t>(N));
        return Got.size() >= Count;
    });
    return Got;
}

} // namespace

TEST(ComPortCore, OpeningErrorsLeaveTheCoreClosed) {
    TTempFolder Temp;
    TPtyPair Pair(Temp.Sys("ports"), 12, 13);
    TSerComPortCore Core;
    struct TCase {
        int Com;
        std::string Message;
    } Cases[] = {{0, "Invalid port number (COM0)"},
                 {-4, "Invalid port number (COM-4)"},
                 // The device the number stands for, and why it did not open, follow.
                 {5, "Invalid port number (COM5): no device is set for this number"},
                 {12, "Can't open device COM12: " + std::filesystem::canonical(Pair.Link(12)).string() +
                          " (Device or resource busy)"}};
    TPortHolder Holder(Pair.Link(12));
    for (const TCase& C : Cases) {
        EXPECT_EQ(Message([&] { Core.OpenComPort(C.Com); }), C.Message);
        EXPECT_FALSE(Core.IsOpen()) << C.Com;
        EXPECT_EQ(Core.ReadData(nullptr, 1), -1);
        EXPECT_FALSE(Core.WriteData("x", 1));
    }
    // A setting the line cannot take closes the device again.
    TDCB D = Core.DCB();
    D.ByteSize = 4;
    Core.SetDCB(D);
    EXPECT_EQ(Message([&] { Core.OpenComPort(13); }), "Error setting parameters from DCB");
    EXPECT_FALSE(Core.IsOpen());
    D.ByteSize = 8;
    Core.SetDCB(D);
    EXPECT_TRUE(Core.OpenComPort(13)); // numbers above 9 open as any other
    EXPECT_FALSE(Core.OpenComPort(13));
    EXPECT_EQ(Message([&] { Core.SetDirectWrite(true); }), "Can't perform this operation when port is open");
}

TEST(ComPortCore, EverythingQueuedArrivesOnceInOrderAndOutFreeFollows) {
    TLoggedPort Port;
    auto& [Temp, Pair, Log, Core] = Port;
    ASSERT_TRUE(Core.OpenComPort(1));
    // Far more than the line holds at once: the device takes parts of blocks (short writes),
    // and the rest must follow without a byte lost or sent twice.
    std::string Sent;
    for (int I = 0; I < 200000; ++I)
        Sent += static_cast<char>('A' + (I * 7 + I / 26) % 26);
    std::string Got;
    std::size_t Queued = 0;
    while (Queued < Sent.size() || Got.size() < Sent.size()) {
        const int Chunk = static_cast<int>(std::min<std::size_t>(1000, Sent.size() - Queued));
        if (Chunk > 0 && Core.WriteData(Sent.data() + Queued, Chunk))
            Queued += static_cast<std::size_t>(Chunk);
        std::string Part = Pair.Receive(1, 5);
        // Everything queued and nothing arriving: the line gets a long last wait, and what
        // comes in that wait counts like any other part.
        if (Part.empty() && Queued == Sent.size()) {
            Part = Pair.Receive(1, 2000);
            if (Part.empty()) break;
        }
        Got += Part;
    }
    ASSERT_EQ(Got.size(), Sent.size());
    EXPECT_TRUE(Got == Sent);
    // The writer leaves the ring just after the device took the bytes, so the last block may
    // still count as used for a moment after it arrived.
    EXPECT_TRUE(WaitUntil([&] { return Core.OutBuffFree() == 4096; }));
    EXPECT_TRUE(WaitUntil([&] { return Log.Count(ceOutFree) > 0; }));
    // A write larger than the free ring space queues nothing.
    std::string TooMuch(4097, 'x');
    EXPECT_FALSE(Core.WriteData(TooMuch.data(), 4097));
    EXPECT_EQ(Core.OutBuffUsed(), 0);
}

TEST(ComPortCore, ReceivedBytesAreReportedAndRead) {
    TTempFolder Temp;
    TPtyPair Pair(Temp.Sys("ports"), 1, 2);
    // What the event thread writes into outlives the port.
    std::mutex Lock;
    std::string Received;
    TSerComPortCore Core;
    Core.OnPortEvent = [&](TSerComPortCore* Sender, TSerCoreEvent Kind, Cardinal Data, std::exception_ptr) {
        if (Kind == ceLineEvent && !(Data & EV_RXCHAR)) return;
        if (Kind != ceLineEvent && Kind != ceNeedReadData) return;
        char Buf[512];
        const int N = Sender->ReadData(Buf, sizeof Buf);
        std::lock_guard<std::mutex> Guard(Lock);
        if (N > 0) Received.append(Buf, static_cast<std::size_t>(N));
    };
    ASSERT_TRUE(Core.OpenComPort(1));
    Pair.Send("hello board");
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> Guard(Lock);
        return Received == "hello board";
    }));
}

TEST(ComPortCore, BytesNobodyReadsAreReportedByThePoll) {
    TLoggedPort Port;
    auto& [Temp, Pair, Log, Core] = Port;
    ASSERT_TRUE(Core.OpenComPort(1));
    Pair.Send("12345");
    EXPECT_TRUE(WaitUntil([&] { return Log.Has(ceLineEvent, EV_RXCHAR); }));
    EXPECT_TRUE(WaitUntil([&] { return Log.Has(ceNeedReadData, 5); }));
    TComStat Stat;
    Core.ComStatus(Stat);
    EXPECT_EQ(Stat.cbInQue, 5u);
    EXPECT_TRUE(Core.PurgeRX());
    Core.ComStatus(Stat);
    EXPECT_EQ(Stat.cbInQue, 0u);
}

TEST(ComPortCore, ClosingWithAStuckWriteEndsInTime) {
    TTempFolder Temp;
    TPtyPair Pair(Temp.Sys("ports"), 1, 2);
    TSerComPortCore Core;
    ASSERT_TRUE(Core.OpenComPort(1));
    // Nobody reads the far end: blocks are queued until the line is full and the write thread
    // waits for room, which shows as a queue that stays the same for a tenth of a second. (The
    // queue takes a block only when it has room, and the line holds far more than the queue.)
    std::string Block(4000, 'z');
    int Last = -1, Still = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            Core.WriteData(Block.data(), static_cast<int>(Block.size()));
            const int Used = Core.OutBuffUsed();
            Still = Used > 0 && Used == Last ? Still + 1 : 0;
            Last = Used;
            return Still >= 100;
        },
        30000));
    EXPECT_GT(Core.OutBuffUsed(), 0);
    // The write thread leaves its stuck write for the purge at once (false would mean that it
    // did not answer within the purge limit).
    EXPECT_TRUE(Core.PurgeTX());
    EXPECT_EQ(Core.OutBuffUsed(), 0);
    for (int I = 0; I < 100; ++I)
        Core.WriteData(Block.data(), static_cast<int>(Block.size()));
    Core.CloseComPort();
    EXPECT_FALSE(Core.IsOpen());
    EXPECT_TRUE(Core.OpenComPort(1)); // and it opens again
}

TEST(ComPortCore, APulledDeviceIsReportedOnceAsALineError) {
    TLoggedPort Port;
    auto& [Temp, Pair, Log, Core] = Port;
    ASSERT_TRUE(Core.OpenComPort(1));
    Pair.Kill();
    EXPECT_TRUE(WaitUntil([&] { return Log.Has(ceLineEvent, EV_ERR); }));
    EXPECT_EQ(Core.ComError(), Cardinal(CE_IOE));
    // Both threads then sleep until they are stopped: a hung-up device is ready for ever, and
    // a thread that kept polling it would burn a processor until the port closes.
    const double Before = ProcessCpuSeconds();
    Sleep(500);
    EXPECT_LT(ProcessCpuSeconds() - Before, 0.1);
    EXPECT_EQ(Log.Count(ceLineEvent), 1);
    Core.CloseComPort();
    EXPECT_THROW(Core.OpenComPort(1), ESerComPortCoreError);
    Pair.Start();
    EXPECT_TRUE(Core.OpenComPort(1));
}

TEST(ComPortCore, HoldFlagsFollowTheLinesTheFlowControlWatches) {
    const Cardinal Cts = DCB_fOutxCtsFlow, Dsr = DCB_fOutxDsrFlow;
    const struct {
        Cardinal Flags;
        int Lines;
        bool Waiting;
        Cardinal Hold;
    } Cases[] = {
        {Cts, 0, true, COMSTAT_fCtsHold},
        {Cts, smlCTS, true, 0},
        {Cts, 0, false, 0}, // nothing waits: nothing is held
        {Dsr, smlCTS, true, COMSTAT_fDsrHold},
        {Dsr, smlDSR, true, 0},
        {Cts | Dsr, 0, true, COMSTAT_fCtsHold | COMSTAT_fDsrHold},
        {Cts | Dsr, smlDSR, true, COMSTAT_fCtsHold},
        {0, 0, true, 0}, // no flow control: low lines hold nothing
        {DCB_fOutX | DCB_fInX, smlDCD, true, 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ComHoldFlags(C.Flags, C.Lines, C.Waiting), C.Hold) << C.Flags << " " << C.Lines;
}

TEST(ComPortCore, XoffHoldsTheOutputUntilXon) {
    TTempFolder Temp;
    TPtyPair Pair(Temp.Sys("ports"), 1, 2);
    TSerComPortCore Core;
    EXPECT_FALSE(Core.EscapeComm(SETXOFF)); // no port: no call
    ASSERT_TRUE(Core.OpenComPort(1));
    ASSERT_TRUE(Core.EscapeComm(SETXOFF));
    ASSERT_TRUE(Core.WriteData("held", 4));
    // The bytes stay queued while the output is held: nothing reaches the far end.
    EXPECT_EQ(Pair.Receive(1, 300), "");
    EXPECT_EQ(Core.OutBuffUsed(), 4);
    ASSERT_TRUE(Core.EscapeComm(SETXON));
    EXPECT_EQ(Pair.Receive(4), "held");
    EXPECT_FALSE(Core.EscapeComm(7)); // no such function
}

// A hold the program set is the port's while it is open: closing releases it, so that the port
// opened again sends, in either write mode (a pseudo-terminal keeps its stopped state while its
// other end stays open). A direct write held meanwhile ends with the close.
TEST(ComPortCore, AnXoffHoldEndsWithTheClose) {
    TTempFolder Temp;
    TPtyPair Pair(Temp.Sys("ports"), 1, 2);
    for (const bool Direct : {false, true}) {
        SCOPED_TRACE(Direct ? "direct write" : "write thread");
        TSerComPortCore Core;
        Core.SetDirectWrite(Direct);
        ASSERT_TRUE(Core.OpenComPort(1));
        ASSERT_TRUE(Core.EscapeComm(SETXOFF));
        if (!Direct) {
            ASSERT_TRUE(Core.WriteData("held", 4));
        }
        Core.CloseComPort();
        ASSERT_TRUE(Core.OpenComPort(1));
        // A direct write that waited for ever is given up by the test's own thread.
        std::atomic<bool> Written{false};
        std::unique_ptr<TThread> Writer(StartThread([&] { Written = Core.WriteData("sent", 4); }));
        const std::string Got = Pair.Receive(4);
        if (!WaitUntil([&] { return Written.load(); }, 5000)) Core.CloseComPort();
        Writer->WaitFor();
        EXPECT_TRUE(Written);
        EXPECT_EQ(Got, "sent");
        Core.CloseComPort();
        Pair.Receive(64, 100); // anything left over
    }
}

TEST(ComPortCore, NulBytesAreDroppedOnlyWhenTheBlockSaysSo) {
    TTempFolder Temp;
    TPtyPair Pair(Temp.Sys("ports"), 1, 2);
    const std::string Sent("a\0b\0\0c\0", 7);
    // Read by the event thread into its queue, and by the reader straight from the device.
    const struct {
        bool Strip;
        Cardinal Mask;
        std::string Expected;
    } Cases[] = {{true, EV_RXCHAR, "abc"}, {true, 0, "abc"}, {false, EV_RXCHAR, Sent}};
    for (const auto& C : Cases) {
        TSerComPortCore Core;
        TDCB D = Core.DCB();
        if (C.Strip) D.Flags |= DCB_fNull;
        Core.SetDCB(D);
        Core.SetEventMask(C.Mask);
        ASSERT_TRUE(Core.OpenComPort(1));
        Pair.Send(Sent);
        EXPECT_TRUE(ReadAtLeast(Core, C.Expected.size()) == C.Expected) << C.Strip << " " << C.Mask;
        Core.CloseComPort();
    }
}

TEST(ComPortCore, ThreadPrioritiesApplyAtOpenAndWhileOpen) {
    // The threads of this process by kernel id, with their niceness.
    const auto Tasks = [] {
        std::map<int, int> Result;
        for (const auto& E : std::filesystem::directory_iterator("/proc/self/task")) {
            const int Tid = std::stoi(E.path().filename().string());
            std::ifstream Stat(E.path() / "stat");
            std::string Line;
            std::getline(Stat, Line);
            // The fields after the name (which may hold spaces): state is 3rd, nice the 19th.
            std::istringstream Rest(Line.substr(Line.rfind(')') + 2));
            std::string Field;
            for (int I = 3; I <= 19 && Rest >> Field; ++I) {
            }
            Result[Tid] = std::stoi(Field);
        }
        return Result;
    };
    const auto NewNices = [&](const std::map<int, int>& Before) {
        std::multiset<int> Nices;
        for (const auto& [Tid, Nice] : Tasks())
            if (!Before.count(Tid)) Nices.insert(Nice);
        return Nices;
    };
    const int Base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    TTempFolder Temp;
    TPtyPair Pair(Temp.Sys("ports"), 1, 2);
    TSerComPortCore Core;
    Core.SetEventThreadPriority(tpLower);
    Core.SetWriteThreadPriority(tpLowest);
    const std::map<int, int> Before = Tasks();
    ASSERT_TRUE(Core.OpenComPort(1));
    EXPECT_EQ(NewNices(Before), (std::multiset<int>{std::min(Base + 5, 19), std::min(Base + 10, 19)}));
    Core.SetEventThreadPriority(tpIdle);
    EXPECT_EQ(NewNices(Before), (std::multiset<int>{19, std::min(Base + 10, 19)}));
    EXPECT_EQ(Core.EventThreadPriority(), tpIdle);
}

TEST(ComPortCore, MarkedBytesBecomeTheErrorCharacterAcrossReads) {
    const std::string Marked("a\xFF\x00q\xFF\xFF"
                             "b",
                             7);
    // Every cut of the marked text into two reads gives the same bytes.
    for (std::size_t Cut = 0; Cut <= Marked.size(); ++Cut) {
        TErrorMarkDecoder Decoder;
        std::string Data = Marked;
        Byte* P = reinterpret_cast<Byte*>(Data.data());
        const int First = Decoder.Decode(P, static_cast<int>(Cut), '?');
        std::string Got(Data, 0, static_cast<std::size_t>(First));
        const int Second = Decoder.Decode(P + Cut, static_cast<int>(Marked.size() - Cut), '?');
        Got.append(Data, Cut, static_cast<std::size_t>(Second));
        EXPECT_EQ(Got, "a?\xFF"
                       "b")
            << Cut;
    }
    // A pseudo-terminal shows no parity errors, but its line doubles a received 0xFF once errors
    // are marked: the core takes the doubling back out.
    TTempFolder Temp;
    TPtyPair Pair(Temp.Sys("ports"), 1, 2);
    TSerComPortCore Core;
    TDCB D = Core.DCB();
    D.Flags |= DCB_fParity | DCB_fErrorChar;
    D.ErrorChar = '?';
    Core.SetDCB(D);
    ASSERT_TRUE(Core.OpenComPort(1));
    const std::string Sent("x\xFFy\xFF", 4);
    Pair.Send(Sent);
    EXPECT_TRUE(ReadAtLeast(Core, Sent.size()) == Sent);
}

// A mask changed while the port is open holds from then on: bytes that arrive without EV_RXCHAR
// in it are left to the poll's report, and with it back they are a line event again.
TEST(ComPortCore, AnEventMaskChangedWhileOpenHoldsAtOnce) {
    TLoggedPort Port;
    auto& [Temp, Pair, Log, Core] = Port;
    ASSERT_TRUE(Core.OpenComPort(1));
    // A byte reported after the change ends the round of the thread that began before it.
    auto ChangeTo = [&](Cardinal Mask) {
        Core.SetEventMask(Mask);
        Pair.Send("x");
        EXPECT_TRUE(WaitUntil([&] { return Log.Count(ceLineEvent) + Log.Count(ceNeedReadData) > 0; }));
        EXPECT_TRUE(Core.PurgeRX());
        std::lock_guard<std::mutex> Guard(Log.Lock);
        Log.Events.clear();
    };
    ChangeTo(EV_ERR);
    Pair.Send("abc");
    EXPECT_TRUE(WaitUntil([&] { return Log.Has(ceNeedReadData, 3); }));
    EXPECT_EQ(Log.Count(ceLineEvent), 0);
    ChangeTo(EV_ERR | EV_RXCHAR);
    Pair.Send("def");
    EXPECT_TRUE(WaitUntil([&] { return Log.Has(ceLineEvent, EV_RXCHAR); }));
}
