/*
 * Tests the synchronisation wrappers: named mutexes shared between processes, a critical section
 * created once by racing threads, and descriptors wrapped as objects that can be signalled and
 * waited on. The checks across processes run in a child, whose lambda returns 0 when it sees what
 * was expected.
 */
#include "settings/UtilSync.h"

#include "support/TestSupport.h"

#include <csignal>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace {

// The process id and a random number keep the names from different runs and tests apart, so a
// mutex is new unless a test makes it twice.
String FreshName() {
    return Utf8ToString("settings-test/" + std::to_string(::getpid()) + "/" + std::to_string(::rand()));
}

} // namespace

TEST(UtilSync, MutexesByName) {
    const String Name = FreshName();
    TUtilMutex First(Name, false);
    EXPECT_FALSE(First.Existed());
    EXPECT_EQ(U8(First.Name()), U8(Name));
    // A second mutex with the same name reports that it already existed, and so does Open. Opening
    // a missing name throws with the code ENOENT and a message that starts with the system text
    // and ends with the caller's.
    TUtilMutex Second(Name, false);
    EXPECT_TRUE(Second.Existed());
    EXPECT_TRUE(TUtilMutex::Open(Name)->Existed());
    try {
        TUtilMutex::Open(FreshName());
        FAIL() << "opened a mutex that does not exist";
    } catch (const EUtilMutexError& E) {
        EXPECT_EQ(E.LastError(), Cardinal(ENOENT));
        EXPECT_TRUE(EndsStr(u"\r\nFailed to open mutex", E.Message())) << U8(E.Message());
        EXPECT_TRUE(StartsStr(u"Win32 error: ", E.Message())) << U8(E.Message());
    }
}

TEST(UtilSync, AnOwnedMutexMakesOtherProcessesWait) {
    const String Name = FreshName();
    TUtilMutex Owner(Name, true);
    // The owner was made holding the mutex, so the child's 50 ms wait times out; after Release,
    // the child's unlimited wait succeeds.
    EXPECT_EQ(RunInChild([&] { return TUtilMutex(Name, false).WaitFor(50) == wrTimeout ? 0 : 1; }), 0);
    EXPECT_TRUE(Owner.Release());
    EXPECT_EQ(RunInChild([&] { return TUtilMutex(Name, false).WaitForever() == wrSignaled ? 0 : 1; }), 0);
}

TEST(UtilSync, CriticalSectionMadeOnceUnderARace) {
    std::atomic<TUtilCriticalSection*> Section{nullptr};
    int Inside = 0, MostInside = 0, Entered = 0;
    std::vector<std::thread> Threads;
    for (int T = 0; T < 8; ++T)
        Threads.emplace_back([&] {
            for (int I = 0; I < 200; ++I) {
                // CreateAndEnter makes the section only while the shared pointer is still null and
                // then enters it, so all 8 threads end up in one section. Inside and MostInside
                // are plain ints touched only inside it, and 8 threads times 200 rounds gives 1600
                // entries.
                TUtilCriticalSection::CreateAndEnter(Section);
                MostInside = std::max(MostInside, ++Inside);
                ++Entered;
                --Inside;
                Section.load()->Leave();
            }
        });
    for (auto& T : Threads)
        T.join();
    EXPECT_EQ(Entered, 1600);
    EXPECT_EQ(MostInside, 1);
    // The section belongs to the test, which deletes it after every thread has joined.
    delete Section.load();
}

TEST(UtilSync, DescriptorsWrappedSignalledAndWaitedOn) {
    auto First = TUtilDispatcherObject::Attach(eventfd(0, EFD_CLOEXEC));
    auto Second = TUtilDispatcherObject::Attach(eventfd(0, EFD_CLOEXEC));
    EXPECT_TRUE(First->Existed());
    EXPECT_EQ(First->Name(), u"");
    EXPECT_EQ(First->WaitFor(0), wrTimeout);
    // Signals the second and waits on the first, which nothing signals.
    EXPECT_EQ(First->SignalAndWait(*Second, 0), wrTimeout);
    EXPECT_EQ(Second->WaitFor(0), wrSignaled);
    // SignalAndWait signals its argument and waits on its own object, so the second object,
    // signalled just before, returns at once after it signals the first.
    EXPECT_EQ(Second->SignalAndWait(*First, INFINITE), wrSignaled);

    // A mutex is signalled by its release: another process can take it then.
    const String Name = FreshName();
    TUtilMutex Owner(Name, true);
    // The first object was signalled by the step above, so this call returns at once, and
    // signalling the owned mutex releases it. A second Release then fails, and a child can take
    // the mutex without waiting.
    EXPECT_EQ(First->SignalAndWait(Owner, 0), wrSignaled);
    EXPECT_FALSE(Owner.Release()) << "released already";
    EXPECT_EQ(RunInChild([&] { return TUtilMutex(Name, false).WaitFor(0) == wrSignaled ? 0 : 1; }), 0);

    // A process ends: its descriptor is signalled.
    const pid_t Child = fork();
    // The child sleeps until it gets a signal, so the process descriptor stays unsignalled until
    // kill; waitpid then reaps the child.
    if (Child == 0) {
        pause();
        _exit(0);
    }
    auto Process = TUtilDispatcherObject::Attach(static_cast<int>(syscall(SYS_pidfd_open, Child, 0)));
    EXPECT_EQ(Process->WaitFor(0), wrTimeout);
    kill(Child, SIGTERM);
    EXPECT_EQ(Process->WaitForever(), wrSignaled);
    waitpid(Child, nullptr, 0);

    // What cannot be waited on or signalled.
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    auto Reader = TUtilDispatcherObject::Attach(Pipe[0]);
    // A descriptor of -1 and the reading end of a pipe give wrError rather than a timeout.
    auto Nothing = TUtilDispatcherObject::Attach(-1);
    EXPECT_EQ(Nothing->WaitFor(0), wrError);
    EXPECT_EQ(First->SignalAndWait(*Nothing, 0), wrError);
    EXPECT_EQ(First->SignalAndWait(*Reader, 0), wrError) << "a reading end takes no signal";
    close(Pipe[1]);
}
