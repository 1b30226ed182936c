/*
 * Puts waitable descriptors and named mutexes behind one wait interface. TUtilDispatcherObject
 * waits by polling its descriptor for readability until a deadline, and signals by writing an
 * 8-byte count of one. TUtilMutex overrides both with TNamedMutex's Acquire and Release, so
 * waiting on a mutex means acquiring it. CreateAndEnter builds a shared critical section lazily,
 * using a compare-and-swap.
 */
#include "settings/UtilSync.h"

#include "platform/base/NamedMutex.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <unistd.h>

namespace {

int Milliseconds(Cardinal TimeOut) {
    // INFINITE maps to poll's -1, meaning no limit. Other values are clipped to INT32_MAX so the
    // cast to int cannot turn negative.
    return TimeOut == INFINITE ? -1 : static_cast<int>(std::min<Cardinal>(TimeOut, INT32_MAX));
}

} // namespace

TUtilDispatcherObject::~TUtilDispatcherObject() {
    if (FHandle >= 0) ::close(FHandle);
}

std::unique_ptr<TUtilDispatcherObject> TUtilDispatcherObject::Attach(int Handle) {
    std::unique_ptr<TUtilDispatcherObject> Object(new TUtilDispatcherObject);
    Object->FHandle = Handle;
    Object->FExisted = true;
    return Object;
}

TUtilWaitResult TUtilDispatcherObject::WaitFor(Cardinal TimeOut) {
    if (FHandle < 0) return wrError;
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so each restart after EINTR waits only for the time left rather
    // than the full TimeOut again.
    const auto Deadline = Clock::now() + std::chrono::milliseconds(Milliseconds(TimeOut));
    for (;;) {
        int Wait = -1;
        if (TimeOut != INFINITE)
            Wait = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count()));
        pollfd P{FHandle, POLLIN, 0};
        const int N = ::poll(&P, 1, Wait);
        // A signal that interrupts poll restarts it with the remaining time.
        if (N < 0 && errno == EINTR) continue;
        // A failed poll, an invalid descriptor or an error condition reports wrError rather than a
        // signal.
        if (N < 0 || (P.revents & (POLLNVAL | POLLERR))) return wrError;
        return N == 0 ? wrTimeout : wrSignaled;
    }
}

bool TUtilDispatcherObject::Signal() {
    const std::uint64_t One = 1;
    // Succeeds only when all 8 bytes are written; an unset handle (-1) fails without writing
    // anything.
    return FHandle >= 0 && ::write(FHandle, &One, sizeof One) == static_cast<ssize_t>(sizeof One);
}

TUtilWaitResult TUtilDispatcherObject::SignalAndWait(TUtilDispatcherObject& Other, Cardinal TimeOut, bool) {
    if (!Other.Signal()) return wrError;
    return WaitFor(TimeOut);
}

TUtilMutex::TUtilMutex(std::unique_ptr<TNamedMutex> AMutex) : FMutex(std::move(AMutex)) {
    FName = FMutex->Name();
    FExisted = FMutex->Existed();
}

TUtilMutex::TUtilMutex(const String& Name, bool InitialOwner) {
    try {
        FMutex = std::make_unique<TNamedMutex>(Name);
    } catch (const EOSError& E) {
        // The EOSError's code becomes the exception's last error, and so part of its message.
        throw EUtilMutexError(u"Failed to create mutex", static_cast<Cardinal>(E.ErrorCode()));
    }
    FName = Name;
    FExisted = FMutex->Existed();
    // With InitialOwner the constructor blocks until it holds the lock; -1 is the same no-limit
    // value that Milliseconds gives for INFINITE.
    if (InitialOwner) FMutex->Acquire(-1);
}

TUtilMutex::~TUtilMutex() = default;

std::unique_ptr<TUtilMutex> TUtilMutex::Open(const String& Name) {
    try {
        return std::unique_ptr<TUtilMutex>(
            new TUtilMutex(std::make_unique<TNamedMutex>(Name, TNamedMutex::omOpenExisting)));
    } catch (const EOSError& E) {
        throw EUtilMutexError(u"Failed to open mutex", static_cast<Cardinal>(E.ErrorCode()));
    }
}

bool TUtilMutex::Acquire(Cardinal TimeOut) {
    return FMutex->Acquire(Milliseconds(TimeOut));
}

bool TUtilMutex::Release() {
    return FMutex->Release();
}

TUtilWaitResult TUtilMutex::WaitFor(Cardinal TimeOut) {
    // A failed acquire is reported as a timeout, so a mutex wait never yields wrError here.
    return Acquire(TimeOut) ? wrSignaled : wrTimeout;
}

void TUtilCriticalSection::CreateAndEnter(std::atomic<TUtilCriticalSection*>& Section) {
    if (!Section.load()) {
        auto* New = new TUtilCriticalSection;
        TUtilCriticalSection* Expected = nullptr;
        // A thread that loses the race deletes its own section and uses the winner's, so only one
        // section is ever stored.
        if (!Section.compare_exchange_strong(Expected, New)) delete New;
    }
    // Loading again after the exchange picks up whichever section won the race.
    Section.load()->Enter();
}
