#include "platform/base/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's scheduling attributes of a thread, as its first published form lays them out.
struct TSchedAttr {
    std::uint32_t size;
    std::uint32_t sched_policy;
    std::uint64_t sched_flags;
    std::int32_t sched_nice;
    std::uint32_t sched_priority;
    std::uint64_t sched_runtime;
    std::uint64_t sched_deadline;
    std::uint64_t sched_period;
};

// How long a thread of the lowest priority runs in one turn where the kernel lets a thread choose
// (the shortest it allows). A kernel that lets a running thread finish its turn before one that
// wakes takes the core would otherwise leave the threads that make the windows waiting for the
// whole of a default turn, several milliseconds, behind work that can wait.
constexpr UInt64 IdleTurn = 100'000; // nanoseconds

// Gives an ordinary thread its length of turn (0: the kernel's own), keeping its niceness. A kernel
// without turns of a thread's choosing ignores the length.
void SetTurn(pid_t Thread, int Nice, UInt64 Turn) {
    TSchedAttr Attr{};
    if (syscall(SYS_sched_getattr, Thread, &Attr, sizeof Attr, 0) != 0 || Attr.sched_policy != SCHED_OTHER)
        return;
    if (Turn == 0 && Attr.sched_runtime != IdleTurn) return; // never given a short turn
    Attr.size = sizeof Attr;
    Attr.sched_flags = 0;
    Attr.sched_nice = Nice;
    Attr.sched_runtime = Turn;
    syscall(SYS_sched_setattr, Thread, &Attr, 0);
}

} // namespace

bool ApplyThreadPriority(Cardinal Thread, TThreadPriority Priority) {
    // Steps of niceness from tpIdle to tpTimeCritical.
    static constexpr int Offsets[] = {19, 10, 5, 0, -5, -10, -20};
    const int Index = static_cast<int>(Priority);
    if (Thread == 0 || Index < 0 || Index >= static_cast<int>(std::size(Offsets))) return false;
    errno = 0;
    const int Base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (Base == -1 && errno != 0) return false;
    const int Nice = std::clamp(Base + Offsets[Index], -20, 19);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(Thread), Nice) != 0) return false;
    SetTurn(static_cast<pid_t>(Thread), Nice, Priority == tpIdle ? IdleTurn : 0);
    return true;
}
