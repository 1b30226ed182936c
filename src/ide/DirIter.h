#pragma once
// tDirIterator walks a folder, optionally with all its subfolders, and reports every folder and
// file it finds through events, with the path relative to the starting folder and the nesting
// level. The owner builds what it needs from the events; the iterator keeps no list.

#include "platform/base/Component.h"
#include "platform/base/Files.h"

#include <chrono>
#include <functional>
#include <vector>

using tFileFoundEvent =
    std::function<void(const String& Path, const String& FileName, const String& RelPath, int FileSize)>;
using tDirFoundEvent = std::function<void(const String& Path, const String& RelPath)>;
using tFileFoundExtEvent =
    std::function<void(const String& Path, const String& FileName, const String& RelPath, int FileSize,
                       int Level, TDateTime FileTimeStamp, bool& StopScanning)>;
using tDirFoundExtEvent =
    std::function<void(const String& Path, const String& RelPath, int Level, bool& StopScanning)>;

class tFolderReadAhead;

// A folder's entries (without "." and ".."), as a read-ahead has just listed them, and the search
// that listed them, still open: a file among them is read through it (ReadPlainFileIn).
using tFolderListedEvent = std::function<void(const String& Folder, const std::vector<TSearchRec>& Entries,
                                              const TSearchRec& Listing)>;

// Starts listing Folder and every folder below it on a thread of its own, for a walk of that
// folder without file details that is about to come (the sketch tree, filled as the main window first shows,
// while the program's windows are still being made): the walk then takes the listings instead of reading the
// folders itself. It serves the next walk of that folder only, one that starts within a few seconds; a walk
// of another folder, or another read-ahead, drops it. The thread runs at the lowest priority, on the time the
// program's other threads leave; a walk that catches up with it stops it and lists the rest itself. OnListed,
// if given, is called on that thread with each folder's listing before the walk can take it, so that whatever
// it does for a folder is done if the walk takes that folder's listing. Called on the main thread: the thread
// is stopped when the main thread ends.
void ReadFolderTreeAhead(const String& Folder, tFolderListedEvent OnListed = {});
// Waits until the pending read-ahead, if any, has ended: the next walk then takes from it every
// listing it made.
void WaitForFolderTreeReadAhead();
// How long after its start a read-ahead still serves a walk (5 s unless set; older, its folders
// may have changed meanwhile); answers the time it replaces. Tests that take a read-ahead set it
// longer, so that a loaded machine's slowness does not decide what they see.
std::chrono::milliseconds SetFolderReadAheadLifetime(std::chrono::milliseconds Lifetime);

class tDirIterator : public TComponent {
    DECLARE_CLASS(tDirIterator, TComponent)

public:
    explicit tDirIterator(TComponent* AOwner);

    const String& Path() const { return FPath; }
    void SetPath(const String& Value) { FPath = Value; }
    bool ScanSubdirs() const { return FScanSubdirs; }
    void SetScanSubdirs(bool Value) { FScanSubdirs = Value; }
    // Whether files are reported with their size and time (and count in FilesSize); without
    // them (0) a walk looks at no file, only at the folders' listings.
    bool FileDetails() const { return FFileDetails; }
    void SetFileDetails(bool Value) { FFileDetails = Value; }

    // Totals of the last run: sizes of all files reported, folders, files.
    double FilesSize() const { return FFilesSize; }
    Cardinal DirectoryCnt() const { return FDirectoryCnt; }
    Cardinal FileCount() const { return FFileCount; }

    // Walks Path and fires the events.
    void Run();
    // Whether the last Run took its listings from a read-ahead (every call of that read-ahead's
    // OnListed has returned by the end of Run).
    bool ListingsReadAhead() const { return FListingsReadAhead; }

    tFileFoundEvent OnFileFound;
    tDirFoundEvent OnDirFound;
    tFileFoundExtEvent OnFileFoundExt;
    tDirFoundExtEvent OnDirFoundExt;

private:
    static void Published(TPublisher<tDirIterator>& P);
    void ScanFolder(const String& Folder);

    String FPath;
    double FFilesSize = 0;
    Cardinal FDirectoryCnt = 0;
    Cardinal FFileCount = 0;
    bool FScanSubdirs = true;
    bool FFileDetails = true;
    int InitPathLength = 0;
    int DirLevel = -1;
    // The folders being listed, from the start down (device, inode): a link back to one of them
    // is reported but not entered, so a link loop cannot make the walk endless.
    std::vector<std::pair<UInt64, UInt64>> FOpenFolders;
    // The listings read ahead for this walk, if any.
    tFolderReadAhead* FReadAhead = nullptr;
    bool FListingsReadAhead = false;
};
