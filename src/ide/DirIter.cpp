#include "ide/DirIter.h"

#include "platform/base/Files.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/base/ThreadPriority.h"
#include "platform/base/Threads.h"
#include "platform/gui/Forms.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <sys/stat.h>

namespace {

using TFolderId = std::pair<UInt64, UInt64>; // device, inode

// Where a walk starts: the folder without a trailing delimiter.
String WalkRoot(String Folder) {
    if (!Folder.empty() && Folder.back() == PathDelim) Folder.pop_back();
    return Folder;
}

// The identities of the folders a walk of Root is inside at its start: Root's own.
std::vector<TFolderId> RootPath(const String& Root) {
    struct stat St {};
    if (::stat(StringToUtf8(Root.empty() ? String(1, PathDelim) : Root).c_str(), &St) != 0) return {};
    return {TFolderId(St.st_dev, St.st_ino)};
}

// The entries of a search that FindFirst or FindFirstIn started (First is what it answered), as
// FindNext reports them, without the search; the search itself stays open in SR.
std::vector<TSearchRec> ListingOf(int First, TSearchRec& SR) {
    std::vector<TSearchRec> Entries;
    for (bool Found = First == 0; Found; Found = FindNext(SR) == 0) {
        Entries.push_back(SR);
        Entries.back().FindHandle.reset();
    }
    return Entries;
}

// One listing of a folder: every entry as FindFirst/FindNext report it, without the search.
std::vector<TSearchRec> ListFolder(const String& Folder, bool FileDetails) {
    TSearchRec SR;
    std::vector<TSearchRec> Entries = ListingOf(
        FindFirst(Folder + PathDelim + u"*.*", faAnyFile | (FileDetails ? 0 : faNoFileDetails), SR), SR);
    FindClose(SR);
    return Entries;
}

// Whether a walk enters the entry: a folder (not "." or "..") that is not already on its path, so
// that a link back up cannot make it endless.
bool Enters(const TSearchRec& SR, const std::vector<TFolderId>& Path) {
    return (SR.Attr & faDirectory) && SR.Name != u"." && SR.Name != u".." &&
           std::find(Path.begin(), Path.end(), TFolderId(SR.Device, SR.Inode)) == Path.end();
}

} // namespace

namespace {

std::atomic<std::int64_t> ReadAheadLifetimeMs{5000};

std::chrono::milliseconds ReadAheadLifetime() {
    return std::chrono::milliseconds(ReadAheadLifetimeMs.load());
}

} // namespace

// Lists a folder tree depth first on a thread of its own, by the walk's own rules; the walk takes
// each folder's listing as it comes to it, and lists one not yet listed itself.
class tFolderReadAhead {
public:
    tFolderReadAhead(const String& Root, tFolderListedEvent OnListed)
        : FRoot(WalkRoot(Root)), FStarted(std::chrono::steady_clock::now()), FOnListed(std::move(OnListed)) {
        FThread = StartThread([this] {
            // Work done early for a walk to come never takes a core from the threads that make
            // the windows; a priority the system refuses leaves it at theirs.
            ApplyThreadPriority(GetCurrentThreadId(), tpIdle);
            // A listing that fails ends the reading ahead: the walk reads that folder itself and
            // meets the failure there.
            try {
                std::vector<TFolderId> Path = RootPath(FRoot);
                ListTree(FRoot, nullptr, Path);
            } catch (...) {
            }
            std::lock_guard<std::mutex> Guard(FLock);
            FDone = true;
            FDoneChanged.notify_all();
        });
    }
    ~tFolderReadAhead() {
        FStopping = true;
        FThread.reset();
    }
    tFolderReadAhead(const tFolderReadAhead&) = delete;
    tFolderReadAhead& operator=(const tFolderReadAhead&) = delete;

    // Whether it may serve a walk of Root that starts now.
    bool Serves(const String& Root) const {
        return Root == FRoot && std::chrono::steady_clock::now() - FStarted < ReadAheadLifetime();
    }

    // Folder's entries as the thread listed them; read now when the thread has not listed it.
    // A walk that has caught up with the thread does not wait for it, since the thread runs only
    // on time left over: it stops the thread and reads the rest itself.
    std::vector<TSearchRec> Take(const String& Folder) {
        std::unique_lock<std::mutex> Guard(FLock);
        const auto It = FListings.find(Folder);
        if (It == FListings.end()) {
            FStopping = true;
            Guard.unlock();
            return ListFolder(Folder, false);
        }
        std::vector<TSearchRec> Entries = std::move(It->second);
        FListings.erase(It);
        return Entries;
    }

    void WaitUntilDone() {
        std::unique_lock<std::mutex> Guard(FLock);
        FDoneChanged.wait(Guard, [this] { return FDone; });
    }

private:
    // Folder is listed through its parent's search, which stays open meanwhile (none for the
    // root): each folder is then looked up by its own name in the folder already open, and so
    // is each file OnListed reads, rather than by the whole path again. Below some depth a
    // folder is listed by its path, so that a deep tree holds no more than that many folders open.
    void ListTree(const String& Folder, const TSearchRec* Parent, std::vector<TFolderId>& Path) {
        if (FStopping) return;
        constexpr std::size_t MostHeldOpen = 32;
        constexpr int Attr = faAnyFile | faNoFileDetails;
        TSearchRec Listing;
        const int First = Parent && Path.size() <= MostHeldOpen
                              ? FindFirstIn(*Parent, ExtractFileName(Folder), Attr, Listing)
                              : FindFirst(Folder + PathDelim + u"*.*", Attr, Listing);
        std::vector<TSearchRec> Entries = ListingOf(First, Listing);
        std::vector<std::pair<String, TFolderId>> Next;
        for (const TSearchRec& E : Entries)
            if (Enters(E, Path)) Next.emplace_back(Folder + PathDelim + E.Name, TFolderId(E.Device, E.Inode));
        if (FOnListed) FOnListed(Folder, Entries, Listing);
        {
            std::lock_guard<std::mutex> Guard(FLock);
            FListings[Folder] = std::move(Entries);
        }
        for (const auto& [Sub, Id] : Next) {
            Path.push_back(Id);
            ListTree(Sub, &Listing, Path);
            Path.pop_back();
        }
    }

    const String FRoot;
    const std::chrono::steady_clock::time_point FStarted;
    const tFolderListedEvent FOnListed;
    std::mutex FLock;
    std::condition_variable FDoneChanged;
    std::unordered_map<String, std::vector<TSearchRec>> FListings; // listed and not yet taken
    bool FDone = false;
    std::atomic<bool> FStopping{false};
    std::unique_ptr<TThread> FThread;
};

namespace {

std::mutex ReadAheadLock;
std::unique_ptr<tFolderReadAhead> PendingReadAhead;

// The read-ahead for a walk of Root starting now, if there is one; another walk of a tree drops
// any other. A listing of one folder (the templates beside the program, read while the options
// are made at the start) leaves a read-ahead of another tree to the walk it serves.
std::unique_ptr<tFolderReadAhead> TakeReadAhead(const String& Root, bool WholeTree) {
    std::unique_ptr<tFolderReadAhead> Ahead;
    {
        std::lock_guard<std::mutex> Guard(ReadAheadLock);
        if (!WholeTree && PendingReadAhead && !PendingReadAhead->Serves(Root)) return nullptr;
        Ahead = std::move(PendingReadAhead);
    }
    if (Ahead && !Ahead->Serves(Root)) Ahead.reset();
    return Ahead;
}

// The hourglass while a walk runs; the default cursor again afterwards, however it ends.
class TBusyCursor {
public:
    TBusyCursor() { Screen->SetCursor(crHourGlass); }
    ~TBusyCursor() { Screen->SetCursor(crDefault); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

void ReadFolderTreeAhead(const String& Folder, tFolderListedEvent OnListed) {
    // A program that ends while the thread still runs stops and joins it at the end of the thread
    // that started it, while everything the thread and its OnListed use still exists.
    static std::once_flag AtExit;
    std::call_once(AtExit, [] {
        AtThreadExit([] {
            std::lock_guard<std::mutex> Guard(ReadAheadLock);
            PendingReadAhead.reset();
        });
    });
    auto Ahead = Folder.empty() ? nullptr : std::make_unique<tFolderReadAhead>(Folder, std::move(OnListed));
    std::lock_guard<std::mutex> Guard(ReadAheadLock);
    PendingReadAhead = std::move(Ahead);
}

std::chrono::milliseconds SetFolderReadAheadLifetime(std::chrono::milliseconds Lifetime) {
    return std::chrono::milliseconds(ReadAheadLifetimeMs.exchange(Lifetime.count()));
}

void WaitForFolderTreeReadAhead() {
    std::lock_guard<std::mutex> Guard(ReadAheadLock);
    if (PendingReadAhead) PendingReadAhead->WaitUntilDone();
}

tDirIterator::tDirIterator(TComponent* AOwner) : TComponent(AOwner) {}

void tDirIterator::Published(TPublisher<tDirIterator>& P) {
    P.Property(u"Path", &tDirIterator::Path, &tDirIterator::SetPath);
    P.Property(u"OnFileFound", &tDirIterator::OnFileFound);
    P.Property(u"OnDirFound", &tDirIterator::OnDirFound);
    P.Property(u"OnFileFoundExt", &tDirIterator::OnFileFoundExt);
    P.Property(u"OnDirFoundExt", &tDirIterator::OnDirFoundExt);
    P.Property(u"ScanSubdirs", &tDirIterator::ScanSubdirs, &tDirIterator::SetScanSubdirs).Default(true);
    P.Property(u"FileDetails", &tDirIterator::FileDetails, &tDirIterator::SetFileDetails).Default(true);
}

void tDirIterator::Run() {
    FFilesSize = 0;
    FDirectoryCnt = 0;
    FFileCount = 0;
    DirLevel = -1;
    FPath = WalkRoot(FPath);
    InitPathLength = Length(FPath);

    TBusyCursor Busy;
    FOpenFolders = RootPath(FPath);
    // The listings read ahead hold no file details.
    std::unique_ptr<tFolderReadAhead> Ahead = TakeReadAhead(FPath, FScanSubdirs);
    if (FFileDetails) Ahead.reset();
    FReadAhead = Ahead.get();
    FListingsReadAhead = FReadAhead != nullptr;
    TScopeExit Reset([this] {
        DirLevel = -1;
        FReadAhead = nullptr;
    });
    ScanFolder(FPath);
}

void tDirIterator::ScanFolder(const String& Folder) {
    const std::vector<TSearchRec> Entries =
        FReadAhead ? FReadAhead->Take(Folder) : ListFolder(Folder, FFileDetails);
    ++DirLevel;
    bool StopScanning = false;
    for (auto Entry = Entries.begin(); Entry != Entries.end() && !StopScanning; ++Entry) {
        const TSearchRec& SR = *Entry;
        if (SR.Name != u"." && SR.Name != u"..") {
            if (SR.Attr & faDirectory) {
                String Full = Folder + PathDelim + SR.Name;
                String RelPath = Copy(Full, InitPathLength + 1, 255);
                if (OnDirFound) OnDirFound(Full, RelPath);
                if (OnDirFoundExt) OnDirFoundExt(Full, RelPath, DirLevel, StopScanning);
                ++FDirectoryCnt;
                if (FScanSubdirs && !StopScanning && Enters(SR, FOpenFolders)) {
                    FOpenFolders.emplace_back(SR.Device, SR.Inode);
                    ScanFolder(Full);
                    FOpenFolders.pop_back();
                }
            } else {
                String RelPath = Copy(Folder, InitPathLength + 1, 255);
                // The events get the low 32 bits of the size; the total keeps all of it.
                int Size32 = static_cast<int>(static_cast<std::uint32_t>(SR.Size));
                FFilesSize += static_cast<double>(SR.Size);
                if (OnFileFound) OnFileFound(Folder, SR.Name, RelPath, Size32);
                ++FFileCount;
                if (OnFileFoundExt)
                    OnFileFoundExt(Folder, SR.Name, RelPath, Size32, DirLevel, SR.Time, StopScanning);
            }
        }
    }
    --DirLevel;
}
