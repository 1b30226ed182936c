#pragma once
// File helpers shared by the runtime library's own units, with POSIX types in view.

#include "platform/base/Exceptions.h"
#include "platform/base/Types.h"

#include <functional>
#include <string_view>
#include <sys/stat.h>

AnsiString ToSysPath(const String& FileName);

// WriteFileSafe that also reports the new file's status (size, times, inode) as written.
bool WriteFileSafeStat(const String& FileName, std::string_view Bytes, struct stat* Written);

// Reads a whole regular file (links followed) with the status of what was read.
// 0 or an errno value (ENOENT for a missing file, EISDIR for a folder).
int ReadWholeFile(const AnsiString& Path, AnsiString& Bytes, struct stat* Read);
// The same with a relative Path looked up in the folder open as DirFd (AT_FDCWD: the current one).
int ReadWholeFileAt(int DirFd, const char* Path, AnsiString& Bytes, struct stat* Read);
// The same, but first one read of up to FirstRead bytes: when Enough says that beginning answers
// what the caller reads the file for, Bytes is that beginning alone (Read then holds nothing) and
// neither the status nor the rest is read.
int ReadFileAt(int DirFd, const char* Path, AnsiString& Bytes, struct stat* Read, size_t FirstRead,
               const std::function<bool(std::string_view)>& Enough);
// The folder an open search lists, open as a file descriptor; -1 when the search is not open.
struct TSearchRec;
int SearchFolderFd(const TSearchRec& F);

// The error of a file that cannot be opened: "Cannot open file "<name>". <reason>".
EFOpenError FileOpenError(const String& FileName, int Error);

// The key under which names compare without regard to case (file names, INI sections and
// keys): the one fold (FoldedText), ASCII quickly.
String CaseKey(const String& S);
