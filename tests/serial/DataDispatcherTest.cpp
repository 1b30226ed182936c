// The data dispatcher: received bytes handed to its owner and links in the GUI thread, shared
// reads during one pass, clear requests, and streams written in blocks.

#include "serial/SerDataDispatcher.h"

#include "serial/SerComPort.h"

#include "support/PtyPair.h"
#include "support/ThreadTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A source that records what the dispatcher sends it.
class TRecordingSource : public TSerDataDispConnComponent {
public:
    explicit TRecordingSource(TComponent* AOwner) : TSerDataDispConnComponent(AOwner) {}
    void WriteData(const void* Data, int Size) override {
        if (Refuse) throw Exception(u"device gone");
        Written.append(static_cast<const char*>(Data), Size);
    }
    void Open() override { TSerDataDispConnComponent::Open(); }
    void Close() override { TSerDataDispConnComponent::Close(); }
    std::string Written;
    bool Refuse = false;
};

// Hands bytes to the dispatcher from another thread, as a port's event thread does.
void ReceiveFromWorker(TSerCustomDataDispatcher& D, const std::string& Bytes) {
    std::unique_ptr<TWorker> W(
        new TWorker([&] { D.Dispatcher_WriteTo(Bytes.data(), static_cast<int>(Bytes.size())); }));
    W->WaitFor();
}

class TTrackedStream : public TMemoryStream {
public:
    explicit TTrackedStream(bool& AFreed) : FFreed(AFreed) {}
    ~TTrackedStream() override { FFreed = true; }

private:
    bool& FFreed;
};

} // namespace

TEST(DataDispatcher, ReadersOfOnePassShareTheBytesAndTheLargestReadIsConsumed) {
    TSerCustomDataDispatcher D(nullptr);
    std::vector<std::string> Reads;
    bool OnGui = true;
    auto Reader = [&](int Count) {
        return [&, Count](TObject*, TSerDispEventKind Kind) {
            OnGui = OnGui && GetCurrentThreadId() == MainThreadID();
            if (Kind != deData) return;
            std::string S(static_cast<std::size_t>(Count), '\0');
            D.ReadData(S.data(), Count);
            Reads.push_back(S);
        };
    };
    D.LinksList().push_back({&D, Reader(3)});
    D.LinksList().push_back({&D, Reader(5)});
    ReceiveFromWorker(D, "abcdefgh");
    EXPECT_EQ(Reads, (std::vector<std::string>{"abc", "abcde"}));
    EXPECT_TRUE(OnGui);
    EXPECT_EQ(D.BufUsed(), 3);
    EXPECT_EQ(D.ReceivedBytes(), 8);
    EXPECT_EQ(D.ReadString(), "fgh");
    // A read of more than is stored is an error; the ring keeps what it has.
    char Buf[4];
    D.LinksList().clear();
    ReceiveFromWorker(D, "xy");
    EXPECT_THROW(D.ReadData(Buf, 3), ESerDispatcherError);
    EXPECT_EQ(D.BufUsed(), 2);
    // A clear request with no owner event and no links delivers nothing.
    D.Clear();
    EXPECT_EQ(D.BufUsed(), 2);
    D.ClearBuffer();
    EXPECT_EQ(D.BufUsed(), 0);
    EXPECT_EQ(D.ReceivedBytes(), 0);
}

TEST(DataDispatcher, AFullRingIsReportedNotDropped) {
    TSerCustomDataDispatcher D(nullptr);
    std::string Big(16384, 'q');
    D.Dispatcher_WriteTo(Big.data(), static_cast<int>(Big.size()));
    try {
        D.Dispatcher_WriteTo("r", 1);
        FAIL() << "no error";
    } catch (const ESerDispatcherError& E) {
        EXPECT_EQ(E.Message(), u"Error writing to dispatcher buffer");
    }
    EXPECT_EQ(D.ReceivedBytes(), 16384);
}

TEST(DataDispatcher, AProviderThatClosesDuringANotificationEndsThePass) {
    TSerCustomDataDispatcher D(nullptr);
    TRecordingSource Source(nullptr);
    D.SetDataProvider(&Source);
    EXPECT_EQ(Source.Dispatcher(), &D);
    int Opened = 0, Closed = 0, Second = 0;
    D.OnProviderOpen = [&](TObject*) { ++Opened; };
    D.OnProviderClose = [&](TObject*) { ++Closed; };
    D.LinksList().push_back({&D, [&](TObject*, TSerDispEventKind) { D.ProviderClosed(); }});
    D.LinksList().push_back({&D, [&](TObject*, TSerDispEventKind) { ++Second; }});
    ReceiveFromWorker(D, "12");
    EXPECT_EQ(Closed, 1);
    EXPECT_EQ(Second, 0);      // the pass ended at once
    EXPECT_EQ(D.BufUsed(), 2); // nothing consumed
    // The next pass starts from the events still pending.
    D.LinksList().erase(D.LinksList().begin());
    ReceiveFromWorker(D, "3");
    EXPECT_EQ(Second, 1);
    EXPECT_EQ(Opened, 0);
}

TEST(DataDispatcher, StreamsGoToTheProviderInBlocks) {
    TSerCustomDataDispatcher D(nullptr);
    TRecordingSource Source(nullptr);
    D.SetDataProvider(&Source);
    D.SetStreamBlockSize(4);
    std::vector<Int64> Blocks;
    int Done = 0;
    D.OnWriteStreamBlock = [&](TObject*, Int64 Position, Int64) { Blocks.push_back(Position); };
    D.OnWriteStreamDone = [&](TObject*) { ++Done; };
    bool Freed = false;
    auto* S = new TTrackedStream(Freed);
    S->Write("0123456789", 10);
    D.WriteStream(S, true);
    EXPECT_TRUE(D.StreamWriting());
    EXPECT_THROW(D.WriteString("x"), ESerDispatcherError);
    EXPECT_THROW(D.WriteStream(S, false), ESerDispatcherError);
    // Each free transmit room brings the next block.
    for (int I = 0; I < 3; ++I)
        D.Dispatcher_WriteBufFree();
    EXPECT_EQ(Source.Written, "0123456789");
    EXPECT_EQ(Blocks, (std::vector<Int64>{0, 4, 8}));
    EXPECT_EQ(Done, 1);
    EXPECT_TRUE(Freed);
    EXPECT_FALSE(D.StreamWriting());
    EXPECT_EQ(D.SentBytes(), 10);
    // An empty stream is done at once.
    bool EmptyFreed = false;
    D.WriteStream(new TTrackedStream(EmptyFreed), true);
    EXPECT_EQ(Done, 2);
    EXPECT_TRUE(EmptyFreed);
    D.WriteString("ok");
    EXPECT_EQ(Source.Written, "0123456789ok");
    // A block the provider refuses ends the stream write, frees the stream and goes on to the
    // caller; the next write is allowed.
    bool FailedFreed = false;
    auto* F = new TTrackedStream(FailedFreed);
    F->Write("abc", 3);
    Source.Refuse = true;
    EXPECT_THROW(D.WriteStream(F, true), Exception);
    EXPECT_FALSE(D.StreamWriting());
    EXPECT_TRUE(FailedFreed);
    Source.Refuse = false;
    D.WriteString("!");
    EXPECT_EQ(Source.Written, "0123456789ok!");
}

class DataDispatcherOnALine : public ::testing::Test {
protected:
    TTempFolder Temp;
    TPtyPair Pair{Temp.Sys("ports"), 3, 4};
};

TEST_F(DataDispatcherOnALine, AHandlerThatDestroysItsDispatcherLeavesThePortFeedingTheNextOne) {
    // Who ends the dispatcher from inside one of its deliveries, and at which one: its own data
    // event (freeing the component that owns it) or a link's notification (deleting it), on a
    // short message or amid a burst that the port's event thread goes on feeding.
    enum TBy { byOwnEvent, byLink };
    struct TCase {
        TBy By;
        std::size_t Size;
        int AtDelivery;
    } Cases[] = {{byOwnEvent, 5, 1}, {byLink, 5, 1}, {byOwnEvent, 65536, 3}, {byLink, 65536, 3}};
    TExceptionCatcher Catcher;
    auto Port = std::make_unique<TSerComPort>(nullptr);
    Port->SetComNumber(3);
    Port->SetActive(true);
    TComponent Listener(nullptr);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "by " << (C.By == byOwnEvent ? "its own event" : "a link") << ", "
                                        << C.Size << " bytes");
        // What comes before the dispatcher goes, then a tail that comes once the next one is linked.
        std::string Sent;
        for (std::size_t I = 0; I < C.Size; ++I)
            Sent += static_cast<char>('a' + I % 23);
        Sent += "<next>";
        auto* Owner = new TComponent(nullptr);
        auto* D = new TSerCustomDataDispatcher(Owner);
        D->SetDataProvider(Port.get());
        std::string Got;
        int Deliveries = 0, AfterGone = 0;
        bool Gone = false;
        auto Deliver = [&, D] {
            if (Gone) {
                ++AfterGone;
                return;
            }
            Got += D->ReadString();
            if (++Deliveries < C.AtDelivery) return;
            if (C.By == byOwnEvent)
                delete Owner;
            else
                delete D;
            Gone = true;
        };
        if (C.By == byOwnEvent)
            D->OnDataReceived = [&](TObject*) { Deliver(); };
        else
            D->LinksList().push_back({&Listener, [&](TObject*, TSerDispEventKind Kind) {
                                          if (Kind == deData) Deliver();
                                      }});
        // Nothing may reach the dispatcher once it is gone, neither a later link nor a later pass.
        D->LinksList().push_back({&Listener, [&](TObject*, TSerDispEventKind) { AfterGone += Gone; }});
        // The bytes go out in blocks while the line takes them; a failed case stops them.
        std::atomic<bool> Stop{false}, Linked{false};
        std::thread Writer([&] {
            for (std::size_t Done = 0; Done < Sent.size() && !Stop;) {
                if (Done == C.Size && !Linked) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                const std::size_t End = Done < C.Size ? C.Size : Sent.size();
                const ssize_t N =
                    write(Pair.FarHandle(), Sent.data() + Done, std::min<std::size_t>(512, End - Done));
                if (N > 0) {
                    Done += static_cast<std::size_t>(N);
                } else {
                    struct pollfd P = {Pair.FarHandle(), POLLOUT, 0};
                    poll(&P, 1, 50);
                }
            }
        });
        const bool Destroyed = WaitUntil([&] { return Gone; }, 20000);
        // The same port goes on with a new dispatcher and hands it the rest, nothing lost.
        TSerCustomDataDispatcher Next(nullptr);
        std::string NextGot;
        Next.OnDataReceived = [&](TObject*) { NextGot += Next.ReadString(); };
        if (Destroyed) {
            EXPECT_EQ(Port->Dispatcher(), nullptr);
            Next.SetDataProvider(Port.get());
            Linked = true;
        }
        const bool Arrived = WaitUntil([&] { return Got.size() + NextGot.size() >= Sent.size(); }, 20000);
        Stop = true;
        Writer.join();
        ASSERT_TRUE(Destroyed);
        ASSERT_TRUE(Arrived);
        EXPECT_TRUE(Got + NextGot == Sent) << Got.size() << " + " << NextGot.size();
        EXPECT_TRUE(NextGot.ends_with("<next>"));
        EXPECT_EQ(AfterGone, 0);
        EXPECT_TRUE(Port->Active());
        if (C.By == byLink) delete Owner;
    }
    EXPECT_TRUE(Catcher.Messages.empty())
        << StringToUtf8(Catcher.Messages.empty() ? u"" : Catcher.Messages[0]);
}

// Bytes that arrive while the GUI thread is busy for longer than a delivery may wait are
// announced all the same once it is free, with nothing arriving after them.
TEST_F(DataDispatcherOnALine, BytesThatArriveWhileTheGuiThreadStallsAreAnnouncedAfterwards) {
    TExceptionCatcher Catcher;
    TSerComPort Port(nullptr);
    Port.SetComNumber(3);
    Port.SetActive(true);
    TSerCustomDataDispatcher D(nullptr);
    D.SetDataProvider(&Port);
    std::string Got;
    D.OnDataReceived = [&](TObject*) { Got += D.ReadString(); };
    ASSERT_EQ(write(Pair.FarHandle(), "abc", 3), 3);
    // Well past the 2,000 ms a delivery waits for the GUI thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(5000));
    EXPECT_TRUE(WaitUntil([&] { return Got == "abc"; }, 20000)) << Got;
    EXPECT_EQ(D.BufUsed(), 0);
    EXPECT_TRUE(Catcher.Messages.empty())
        << StringToUtf8(Catcher.Messages.empty() ? u"" : Catcher.Messages[0]);
}
