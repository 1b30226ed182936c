/*
 * Tests a mutex named across processes. Each name maps to a lock file name, and opening reports
 * whether the name was already in use. A holder may acquire again and must release as often, and
 * other threads or processes wait until then or until the holding process ends. FreshName puts the
 * process id and a random number into each name, so runs and tests do not share a mutex.
 */
#include "platform/base/NamedMutex.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

// A name no other run has used.
String FreshName(const char* Tag) {
    // The pid keeps concurrent runs apart, and rand keeps tests within one run apart.
    return Utf8ToString(std::string("test/") + Tag + "/" + std::to_string(::getpid()) + "/" +
                        std::to_string(::rand()));
}

} // namespace

TEST(NamedMutex, LockFileNamesAreSafeAndDistinct) {
    struct {
        String Name;
        String File;
    } const Cases[] = {
        {u"Plain-Name_1.2", u"Plain-Name_1.2.lock"},
        {u"a/b", u"a%2Fb.lock"},
        {u"a_b", u"a_b.lock"},
        {u"100%", u"100%25.lock"},
        {u"..", u"%...lock"},
        {u"\u00E4 b", u"%C3%A4%20b.lock"},
    };
    // The expected names show that '/', '%' and non-ASCII text are escaped as %XX of their UTF-8
    // bytes, while letters, digits and "-_." stay as they are: "ä b" gives %C3%A4%20b.
    for (const auto& Case : Cases)
        EXPECT_EQ(U8(TNamedMutex::LockFileName(Case.Name)), U8(Case.File));
    // A 400-character name gives a file name under 200 characters, yet one more character still
    // gives a different file, so long names are shortened without colliding.
    const String Long(400, u'x');
    const String File = TNamedMutex::LockFileName(Long);
    EXPECT_LT(File.size(), 200u);
    EXPECT_NE(File, TNamedMutex::LockFileName(Long + u"y"));
}

TEST(NamedMutex, SecondOpenSeesThatTheNameExisted) {
    const String Name = FreshName("exists");
    TNamedMutex First(Name);
    EXPECT_FALSE(First.Existed());
    TNamedMutex Second(Name);
    EXPECT_TRUE(Second.Existed());
    TNamedMutex Opened(Name, TNamedMutex::omOpenExisting);
    EXPECT_TRUE(Opened.Existed());
    // With omOpenExisting, a name nobody created throws EOSError carrying ENOENT instead of
    // creating the mutex.
    try {
        TNamedMutex Missing(FreshName("missing"), TNamedMutex::omOpenExisting);
        FAIL() << "a missing name opened";
    } catch (const EOSError& E) {
        EXPECT_EQ(E.ErrorCode(), ENOENT);
    }
}

TEST(NamedMutex, OwnedByOneThreadWhichMayAcquireAgain) {
    TNamedMutex M(FreshName("threads"));
    ASSERT_TRUE(M.Acquire(0));
    ASSERT_TRUE(M.Acquire(0)); // again, by the owner
    // The value -1 stays only if the thread never stored its result; a 20 ms wait fails while this
    // thread holds the mutex twice.
    std::atomic<int> Other{-1};
    std::thread([&] {
        Other = M.Acquire(20);
        EXPECT_FALSE(M.Release()); // not the owner
    }).join();
    EXPECT_EQ(Other, 0);
    // Two acquisitions take two releases, and a third release finds nothing held.
    EXPECT_TRUE(M.Release());
    EXPECT_TRUE(M.Release());
    EXPECT_FALSE(M.Release()); // nothing left to release
    // Once the mutex is fully released, another thread gets it without waiting.
    std::thread([&] {
        Other = M.Acquire(0);
        M.Release();
    }).join();
    EXPECT_EQ(Other, 1);
}

TEST(NamedMutex, HeldAgainstOtherProcessesUntilReleasedOrTheHolderEnds) {
    const String Name = FreshName("processes");
    TNamedMutex M(Name);
    ASSERT_TRUE(M.Acquire(-1));
    // 0: the child could not get it while we hold it.
    EXPECT_EQ(RunInChild([&] {
                  TNamedMutex C(Name);
                  return C.Acquire(50) ? 1 : 0;
              }),
              0);
    ASSERT_TRUE(M.Release());
    // The child takes it and ends without releasing: the lock goes with the process.
    EXPECT_EQ(RunInChild([&] {
                  TNamedMutex C(Name);
                  return C.Acquire(1000) ? 0 : 1;
              }),
              0);
    // The child took the mutex and ended holding it, so this wait succeeds only because the hold
    // ended with that process.
    EXPECT_TRUE(M.Acquire(1000));
    M.Release();
}

TEST(NamedMutex, UnnamedMutexHasNoFile) {
    // An empty name gives two independent mutexes, so both succeed with a zero wait.
    TNamedMutex A(u""), B(u"");
    EXPECT_TRUE(A.Acquire(0));
    EXPECT_TRUE(B.Acquire(0)); // each unnamed mutex is its own
    EXPECT_TRUE(A.Release());
    EXPECT_TRUE(B.Release());
}
