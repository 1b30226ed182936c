#pragma once
// A file replaced whole, written as a stream: for writers whose output is too large to be made
// in memory first. Everything goes to a temporary file; Commit puts it in the target's place by
// WriteFileSafe's rule (a rename, or a copy in place where a rename would change the file). A
// stream destroyed without Commit, or one whose writing failed, removes its temporary file and
// leaves the target as it was.

#include "platform/base/Streams.h"

#include <memory>

class TSafeFileStream : public THandleStream {
public:
    // EFCreateError "Cannot create file "<name>". <WriteErrorReason>" when the writer refuses the
    // target (a missing folder, a file its user may not write, a folder or a device).
    explicit TSafeFileStream(const String& AFileName);
    ~TSafeFileStream() override;
    const String& FileName() const { return FFileName; }

    // Writes all of Buffer; a failure (a full disk) raises EFCreateError as above and ends the
    // stream, leaving the target untouched.
    Int64 Write(const void* Buffer, Int64 Count) override;
    // Puts the written file in the target's place; EFCreateError when that fails. Nothing can be
    // written afterwards.
    void Commit();

private:
    struct TState;
    String FFileName;
    std::unique_ptr<TState> FState;
};
