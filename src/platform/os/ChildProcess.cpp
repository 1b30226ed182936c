#include "platform/os/ChildProcess.h"

#include "platform/base/Strings.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

String ShellQuote(const String& Arg) {
    String Out = u"'";
    for (const Char C : Arg) {
        if (C == u'\'')
            Out += u"'\\''";
        else
            Out += C;
    }
    return Out + u"'";
}

TChildProcess::~TChildProcess() {
    if (!FReaped) Terminate();
    CloseHandle();
}

bool TChildProcess::StartCommandLine(const String& CommandLine, const String& CurrentDir) {
    return Start({u"/bin/sh", u"-c", CommandLine}, CurrentDir);
}

bool TChildProcess::Start(const std::vector<String>& Argv, const String& CurrentDir) {
    if (!FReaped || Argv.empty()) {
        errno = Argv.empty() ? EINVAL : EBUSY;
        return false;
    }
    std::vector<std::string> Args;
    for (const String& A : Argv)
        Args.push_back(StringToUtf8(A));
    std::vector<char*> Ptrs;
    for (std::string& A : Args)
        Ptrs.push_back(A.data());
    Ptrs.push_back(nullptr);
    const std::string Dir = StringToUtf8(CurrentDir);

    // Spawned rather than forked: a copy of a large program's address space costs tens of
    // milliseconds before the child can even start, and the spawn reports a failed start (a
    // missing program, a folder that cannot be entered) itself. The child starts with a clean
    // slate: a group of its own, no blocked or ignored signals from the GUI's threads, none of
    // our handles, nothing to read.
    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attr;
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attr);
    posix_spawn_file_actions_addclosefrom_np(&Actions, 3);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    if (!Dir.empty()) posix_spawn_file_actions_addchdir_np(&Actions, Dir.c_str());
    sigset_t None, Defaults;
    sigemptyset(&None);
    sigemptyset(&Defaults);
    for (const int Sig : {SIGPIPE, SIGINT, SIGTERM})
        sigaddset(&Defaults, Sig);
    posix_spawnattr_setsigmask(&Attr, &None);
    posix_spawnattr_setsigdefault(&Attr, &Defaults);
    posix_spawnattr_setpgroup(&Attr, 0);
    posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t Child = -1;
    const int Err = posix_spawnp(&Child, Ptrs[0], &Actions, &Attr, Ptrs.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attr);
    if (Err != 0) {
        errno = Err;
        return false;
    }
    FPid = Child;
    FReaped = false;
    FExitCode = -1;
    CloseHandle();
    FPidFd = static_cast<int>(syscall(SYS_pidfd_open, Child, 0));
    return true;
}

void TChildProcess::Detach() {
    CloseHandle();
    FPid = -1;
    FReaped = true;
}

void TChildProcess::CloseHandle() {
    if (FPidFd >= 0) close(FPidFd);
    FPidFd = -1;
}

bool TChildProcess::Reap(bool Block) {
    if (FReaped) return true;
    int Status = 0;
    pid_t R;
    do
        R = waitpid(FPid, &Status, Block ? 0 : WNOHANG);
    while (R < 0 && errno == EINTR);
    if (R == 0) return false;
    FReaped = true;
    CloseHandle();
    if (R < 0)
        FExitCode = 127;
    else if (WIFEXITED(Status))
        FExitCode = WEXITSTATUS(Status);
    else if (WIFSIGNALED(Status))
        FExitCode = 128 + WTERMSIG(Status);
    return true;
}

bool TChildProcess::Running() {
    return FPid > 0 && !Reap(false);
}

namespace {

// The processes of a group that have not ended (zombies nobody reaped do not count), read from
// /proc; nullopt when /proc cannot be read.
std::optional<std::vector<int>> LiveGroupMembers(int Group) {
    DIR* Proc = opendir("/proc");
    if (!Proc) return std::nullopt;
    std::vector<int> Members;
    while (dirent* E = readdir(Proc)) {
        if (E->d_name[0] < '1' || E->d_name[0] > '9') continue;
        std::ifstream Stat(std::string("/proc/") + E->d_name + "/stat");
        std::string Line;
        if (!std::getline(Stat, Line)) continue;
        // pid (name) state ppid pgrp ...; the name may hold blanks and parentheses.
        const std::size_t Close = Line.rfind(')');
        if (Close == std::string::npos) continue;
        std::istringstream Fields(Line.substr(Close + 1));
        char State = 0;
        long Parent = 0, Group2 = 0;
        if (!(Fields >> State >> Parent >> Group2)) continue;
        if (Group2 == Group && State != 'Z' && State != 'X') Members.push_back(std::atoi(E->d_name));
    }
    closedir(Proc);
    return Members;
}

} // namespace

bool TChildProcess::GroupRunning() {
    if (FPid <= 0) return false;
    if (!Reap(false)) return true;
    // An orphan goes to a parent that may never reap it: the group counts as ended once no
    // member is left but such zombies.
    const auto Members = LiveGroupMembers(FPid);
    if (!Members) return kill(-FPid, 0) == 0 || errno == EPERM;
    return !Members->empty();
}

std::vector<int> TChildProcess::GroupProcesses() {
    if (FPid <= 0) return {};
    Reap(false);
    return LiveGroupMembers(FPid).value_or(std::vector<int>{});
}

bool TChildProcess::WaitFor(int Timeout) {
    if (FPid <= 0) return false;
    if (Reap(false)) return true;
    if (Timeout < 0) return Reap(true);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout);
    for (;;) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        if (FPidFd >= 0) {
            // The handle becomes readable when the child ends.
            pollfd P{FPidFd, POLLIN, 0};
            const int N = poll(&P, 1, static_cast<int>(std::max<long long>(Left.count(), 0)));
            if (N < 0 && errno != EINTR) CloseHandle();
        } else {
            std::this_thread::sleep_for(std::min(Left, std::chrono::milliseconds(2)));
        }
        if (Reap(false)) return true;
        if (std::chrono::steady_clock::now() >= Deadline) return false;
    }
}

void TChildProcess::Terminate(int Grace) {
    if (FPid <= 0) return;
    // The group outlives its leader when the leader has ended first: end it all the same.
    kill(-FPid, SIGTERM);
    if (!FReaped) kill(FPid, SIGTERM);
    if (!WaitFor(Grace)) {
        kill(-FPid, SIGKILL);
        kill(FPid, SIGKILL);
        Reap(true);
    } else {
        kill(-FPid, SIGKILL);
    }
}
