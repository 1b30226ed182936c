#pragma once
// What this process holds in memory, as the kernel counts it, for tests and benchmarks that
// show that memory stays bounded.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <malloc.h>
#include <string>

// Kilobytes of a line of /proc/self/status: "VmRSS:" (resident now), "VmHWM:" (resident at
// most); -1 where the line is missing.
inline long ProcessStatusKiB(const char* Key) {
    std::ifstream Status("/proc/self/status");
    for (std::string Line; std::getline(Status, Line);)
        if (Line.rfind(Key, 0) == 0) return std::atol(Line.c_str() + std::strlen(Key));
    return -1;
}

inline long ResidentKiB() {
    return ProcessStatusKiB("VmRSS:");
}

// Bytes of the heap in use, after the allocator has given back what it can: what the process's own
// data holds, without the allocator's spare room.
inline std::size_t HeapInUse() {
    malloc_trim(0);
    const struct mallinfo2 M = mallinfo2();
    return M.uordblks + M.hblkhd;
}

// Whether the address sanitizer's runtime runs this process (the sanitized build). The tests' own
// code is compiled alike in both builds, so this is asked of the process, not of the compiler: its
// allocator keeps freed blocks in a quarantine and pads every block, so resident memory says nothing
// there about what the code under test keeps.
inline bool AddressSanitizerRuns() {
    return dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
}
