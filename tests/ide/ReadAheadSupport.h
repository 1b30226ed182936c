#pragma once
// A read-ahead serves only a walk that starts soon after it: on a loaded machine a test may take
// longer than that between the two. While this lives, a read-ahead serves for ten minutes.

#include "ide/DirIter.h"

#include <chrono>

class TReadAheadServesLong {
public:
    TReadAheadServesLong() : FOld(SetFolderReadAheadLifetime(std::chrono::minutes(10))) {}
    ~TReadAheadServesLong() { SetFolderReadAheadLifetime(FOld); }
    TReadAheadServesLong(const TReadAheadServesLong&) = delete;
    TReadAheadServesLong& operator=(const TReadAheadServesLong&) = delete;

private:
    std::chrono::milliseconds FOld;
};
