/*
 * Checks TScopeExit, TFlagScope, TValueScope and TUpdateBracket. Each runs its cleanup when its
 * scope ends, whether normally or by exception. A cleanup that throws is swallowed while another
 * exception unwinds, and propagates otherwise.
 */
#include "platform/base/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Records update nesting in Depth; with RaiseOnEnd set, EndUpdate throws only after it decrements,
// so Depth is back to 0 either way.
struct TBracketed {
    int Depth = 0;
    int Ends = 0;
    bool RaiseOnEnd = false;
    void BeginUpdate() { ++Depth; }
    void EndUpdate() {
        --Depth;
        ++Ends;
        if (RaiseOnEnd) throw std::runtime_error("end");
    }
};

} // namespace

TEST(ScopeGuard, RunsOnNormalExitAndOnException) {
    int Runs = 0;
    {
        TScopeExit Guard([&] { ++Runs; });
    }
    EXPECT_EQ(Runs, 1);
    try {
        TScopeExit Guard([&] { ++Runs; });
        throw std::runtime_error("first");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Runs, 2);
}

TEST(ScopeGuard, ReleasedGuardDoesNothing) {
    int Runs = 0;
    {
        TScopeExit Guard([&] { ++Runs; });
        Guard.Release();
    }
    EXPECT_EQ(Runs, 0);
}

// The cleanup throws "second" while "first" unwinds; catching "first" shows the second was
// swallowed, since a throw escaping a destructor during unwinding would end the program.
TEST(ScopeGuard, CleanupErrorDuringUnwindKeepsTheFirstException) {
    std::string Caught;
    try {
        TScopeExit Guard([] { throw std::runtime_error("second"); });
        throw std::runtime_error("first");
    } catch (const std::runtime_error& E) {
        Caught = E.what();
    }
    EXPECT_EQ(Caught, "first");
}

// With no exception in flight, the cleanup's own throw leaves the block.
TEST(ScopeGuard, CleanupErrorOnNormalExitPropagates) {
    EXPECT_THROW({ TScopeExit Guard([] { throw std::runtime_error("cleanup"); }); }, std::runtime_error);
}

TEST(ScopeGuard, FlagAndValueScopesRestore) {
    bool Flag = false;
    std::string State = "idle";
    try {
        // Inside the scope Flag is true and State is "reading"; after the throw both have their
        // old values back.
        TFlagScope Busy(Flag);
        TValueScope Keep(State, std::string("reading"));
        EXPECT_TRUE(Flag);
        EXPECT_EQ(State, "reading");
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(Flag);
    EXPECT_EQ(State, "idle");
}

TEST(ScopeGuard, UpdateBracketPairsBeginAndEnd) {
    TBracketed Object;
    {
        TUpdateBracket Outer(Object);
        TUpdateBracket Inner(Object);
        EXPECT_EQ(Object.Depth, 2);
    }
    EXPECT_EQ(Object.Depth, 0);
    Object.RaiseOnEnd = true;
    try {
        // EndUpdate throws while logic_error unwinds; the caught exception is still logic_error
        // and Depth is 0.
        TUpdateBracket Bracket(Object);
        throw std::logic_error("work failed");
    } catch (const std::logic_error& E) {
        EXPECT_STREQ(E.what(), "work failed");
    }
    EXPECT_EQ(Object.Depth, 0);
    EXPECT_THROW({ TUpdateBracket Bracket(Object); }, std::runtime_error);
}
