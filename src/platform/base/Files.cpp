#include "platform/base/Files.h"

#include "platform/base/DateTime.h"
#include "platform/base/Exceptions.h"
#include "platform/base/FilesPrivate.h"
#include "platform/base/SafeFileStream.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <vector>
#include <unistd.h>

namespace {

constexpr double UnixDateDelta = 25569.0; // 1970-01-01 as a date-time

String FromSys(std::string_view S) {
    return Utf8ToString(S);
}

size_t LastDelim(const String& S) {
    return S.rfind(PathDelim);
}

bool IsDotOrDotDot(const char* Name) {
    return Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0));
}

// Local date-time to POSIX seconds and nanoseconds: the inverse of UnixTimeToDateTime.
void DateTimeToUnix(TDateTime DT, std::time_t& Seconds, long& Nanoseconds) {
    double Total = (DT - UnixDateDelta) * 86400.0;
    double Whole = std::floor(Total);
    // The double carries about a microsecond at today's dates: round to that.
    long Micro = std::lround((Total - Whole) * 1e6);
    if (Micro >= 1000000) {
        Whole += 1;
        Micro -= 1000000;
    }
    std::time_t LocalSeconds = static_cast<std::time_t>(Whole);
    std::tm T{};
    gmtime_r(&LocalSeconds, &T);
    T.tm_isdst = -1; // let the zone rules decide, as for any local wall-clock time
    Seconds = std::mktime(&T);
    Nanoseconds = Micro * 1000;
}

// '*' any run, '?' one character; both texts already case-folded.
bool WildMatch(StringView Pattern, StringView Name) {
    size_t P = 0, N = 0, StarP = StringView::npos, StarN = 0;
    while (N < Name.size()) {
        if (P < Pattern.size() && (Pattern[P] == u'?' || Pattern[P] == Name[N])) {
            ++P;
            ++N;
        } else if (P < Pattern.size() && Pattern[P] == u'*') {
            StarP = P++;
            StarN = N;
        } else if (StarP != StringView::npos) {
            P = StarP + 1;
            N = ++StarN;
        } else {
            return false;
        }
    }
    while (P < Pattern.size() && Pattern[P] == u'*')
        ++P;
    return P == Pattern.size();
}

AnsiString RandomSuffix() {
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 Rng;
    thread_local pid_t SeededFor = 0;
    if (SeededFor != getpid()) { // a forked child must not repeat its parent's names
        SeededFor = getpid();
        Rng.seed(std::random_device{}() ^ (UInt64(SeededFor) << 32) ^ UInt64(std::time(nullptr)));
    }
    AnsiString S(8, 'x');
    for (char& C : S)
        C = Alphabet[Rng() % (sizeof(Alphabet) - 1)];
    return S;
}

bool WriteAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
        ssize_t N = ::write(Fd, Bytes.data(), Bytes.size());
        if (N < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        Bytes.remove_prefix(size_t(N));
    }
    return true;
}

} // namespace

// A folder's entries read straight from the system in blocks. Opening it asks nothing more of
// it: the C library's reader looks the open folder up once more to size its buffer, and a walk
// opens a folder for each sketch.
class TFolderEntries {
public:
    // Path is looked up in the folder open as DirFd (AT_FDCWD: the current folder).
    TFolderEntries(int DirFd, const char* Path)
        : FFd(::openat(DirFd, Path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC)),
          FOpenError(FFd < 0 ? errno : 0) {}
    ~TFolderEntries() {
        if (FFd >= 0) ::close(FFd);
    }
    TFolderEntries(const TFolderEntries&) = delete;
    TFolderEntries& operator=(const TFolderEntries&) = delete;
    int OpenError() const { return FOpenError; } // 0 once open
    int Fd() const { return FFd; }
    // The next entry; nullptr at the end (errno 0) or on a failure (errno says which).
    const dirent64* Next() {
        if (FAt >= FEnd) {
            // The block's last entry gives where a next read would go on: the largest offset there
            // is means the end, which the file systems that hash their folders keep for it, and the
            // listing ends without one more read to hear it. Any other offset leaves that read to tell.
            if (FEnd > 0 && FLastOffset == std::numeric_limits<decltype(FLastOffset)>::max()) {
                errno = 0;
                return nullptr;
            }
            if (!FBlock) FBlock = std::make_unique_for_overwrite<char[]>(BlockSize);
            ssize_t N;
            do
                N = getdents64(FFd, FBlock.get(), BlockSize);
            while (N < 0 && errno == EINTR);
            if (N <= 0) {
                if (N == 0) errno = 0;
                return nullptr;
            }
            FAt = 0;
            FEnd = size_t(N);
        }
        const auto* E = reinterpret_cast<const dirent64*>(FBlock.get() + FAt);
        FAt += E->d_reclen;
        FLastOffset = E->d_off;
        return E;
    }

private:
    static constexpr size_t BlockSize = 32 * 1024;
    const int FFd;
    const int FOpenError;
    std::unique_ptr<char[]> FBlock;
    size_t FAt = 0, FEnd = 0;
    decltype(dirent64::d_off) FLastOffset = 0; // of the entry last given
};

struct TFindState {
    TFindState(int DirFd, const char* Path) : Entries(DirFd, Path) {}
    TFolderEntries Entries;
    String Pattern; // case-folded name part
    String Stem;    // the pattern without a trailing ".*", which may match too
    bool HasStem = false;
    bool MatchesAll = false; // "*" or "*.*": no name needs matching
    int Attr = 0;
    // The listed folder's file system and who the process is, asked at the first entry that needs
    // them.
    bool DeviceKnown = false, MountKnown = false, ReadOnlyMount = false;
    dev_t Device = 0;
    uid_t User = 0;
    gid_t Group = 0;
    std::vector<gid_t> Groups;
};

AnsiString ToSysPath(const String& FileName) {
    return StringToUtf8(FileName);
}

String CaseKey(const String& S) {
    bool Ascii = true;
    for (Char C : S)
        if (C >= 0x80) {
            Ascii = false;
            break;
        }
    if (!Ascii) return FoldedText(S);
    // The one fold takes an ASCII letter to its upper case.
    String R(S);
    for (Char& C : R)
        if (C >= u'a' && C <= u'z') C = Char(C - 32);
    return R;
}

// --- Path names --------------------------------------------------------------------------

String ExtractFilePath(const String& FileName) {
    size_t I = LastDelim(FileName);
    return I == String::npos ? String() : FileName.substr(0, I + 1);
}

String ExtractFileDir(const String& FileName) {
    size_t I = LastDelim(FileName);
    if (I == String::npos) return String();
    if (I > 0 && FileName[I - 1] != PathDelim) return FileName.substr(0, I);
    return FileName.substr(0, I + 1);
}

String ExtractFileName(const String& FileName) {
    size_t I = LastDelim(FileName);
    return I == String::npos ? FileName : FileName.substr(I + 1);
}

String ExtractFileExt(const String& FileName) {
    size_t I = FileName.find_last_of(u"./");
    return I == String::npos || FileName[I] != u'.' ? String() : FileName.substr(I);
}

String ChangeFileExt(const String& FileName, const String& Extension) {
    size_t I = FileName.find_last_of(u"./");
    if (I == String::npos || FileName[I] != u'.') return FileName + Extension;
    return FileName.substr(0, I) + Extension;
}

String IncludeTrailingPathDelimiter(const String& S) {
    return !S.empty() && S.back() == PathDelim ? S : S + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& S) {
    return S.size() > 1 && S.back() == PathDelim ? S.substr(0, S.size() - 1) : S;
}

String ExpandFileName(const String& FileName) {
    if (FileName.empty()) return String();
    String Full = FileName[0] == PathDelim ? FileName : GetCurrentDir() + PathDelim + FileName;
    std::vector<StringView> Parts;
    StringView Rest(Full);
    while (!Rest.empty()) {
        size_t I = Rest.find(PathDelim);
        StringView Part = Rest.substr(0, I);
        Rest = I == StringView::npos ? StringView() : Rest.substr(I + 1);
        if (Part.empty() || Part == u".") continue;
        if (Part == u"..") {
            if (!Parts.empty()) Parts.pop_back();
            continue;
        }
        Parts.push_back(Part);
    }
    String R;
    for (StringView Part : Parts) {
        R += PathDelim;
        R += Part;
    }
    if (R.empty() || FileName.back() == PathDelim) R += PathDelim;
    return R;
}

String ExtractRelativePath(const String& BaseName, const String& DestName) {
    auto Split = [](const String& Folder) {
        std::vector<String> Parts;
        size_t Start = 0;
        while (Start < Folder.size()) {
            size_t I = Folder.find(PathDelim, Start);
            if (I == String::npos) I = Folder.size();
            if (I > Start) Parts.push_back(Folder.substr(Start, I - Start));
            Start = I + 1;
        }
        return Parts;
    };
    String Base = BaseName.empty() ? IncludeTrailingPathDelimiter(GetCurrentDir()) : ExpandFileName(BaseName);
    String Dest = ExpandFileName(DestName);
    std::vector<String> BaseParts = Split(ExtractFilePath(Base));
    std::vector<String> DestParts = Split(ExtractFilePath(Dest));
    size_t Common = 0;
    while (Common < BaseParts.size() && Common < DestParts.size() && BaseParts[Common] == DestParts[Common])
        ++Common;
    String R;
    for (size_t I = Common; I < BaseParts.size(); ++I)
        R += u"../";
    for (size_t I = Common; I < DestParts.size(); ++I)
        R += DestParts[I] + PathDelim;
    return R + ExtractFileName(Dest);
}

// --- Files and folders -------------------------------------------------------------------

bool FileExists(const String& FileName) {
    struct stat St;
    return stat(ToSysPath(FileName).c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const String& Directory) {
    struct stat St;
    return stat(ToSysPath(Directory).c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool SameFile(const String& A, const String& B) {
    struct stat StA, StB;
    if (A.empty() || B.empty()) return false;
    if (stat(ToSysPath(A).c_str(), &StA) != 0 || stat(ToSysPath(B).c_str(), &StB) != 0) return false;
    return StA.st_dev == StB.st_dev && StA.st_ino == StB.st_ino;
}

bool ForceDirectories(const String& Dir) {
    if (Dir.empty()) return false;
    String Path = ExcludeTrailingPathDelimiter(ExpandFileName(Dir));
    if (DirectoryExists(Path)) return true;
    String Parent = ExtractFileDir(Path);
    if (Parent != Path && !ForceDirectories(Parent)) return false;
    // Another process may create it at the same moment: that counts as success.
    return CreateDir(Path) || (errno == EEXIST && DirectoryExists(Path));
}

bool CreateDir(const String& Dir) {
    return mkdir(ToSysPath(Dir).c_str(), 0777) == 0;
}

bool RemoveDir(const String& Dir) {
    return rmdir(ToSysPath(Dir).c_str()) == 0;
}

bool DeleteFile(const String& FileName) {
    AnsiString Path = ToSysPath(FileName);
    struct stat St;
    if (lstat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return unlink(Path.c_str()) == 0;
}

bool RenameFile(const String& OldName, const String& NewName) {
    AnsiString From = ToSysPath(OldName), To = ToSysPath(NewName);
    if (renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace flag: check first, then rename.
    struct stat St;
    if (lstat(To.c_str(), &St) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(From.c_str(), To.c_str()) == 0;
}

bool FileAge(const String& FileName, TDateTime& FileDateTime) {
    struct stat St;
    if (stat(ToSysPath(FileName).c_str(), &St) != 0 || S_ISDIR(St.st_mode)) return false;
    FileDateTime = UnixTimeToDateTime(St.st_mtim.tv_sec, St.st_mtim.tv_nsec);
    return true;
}

int FileSetDate(const String& FileName, TDateTime Age) {
    struct timespec Times[2];
    Times[0].tv_sec = 0;
    Times[0].tv_nsec = UTIME_OMIT; // last access stays
    DateTimeToUnix(Age, Times[1].tv_sec, Times[1].tv_nsec);
    return utimensat(AT_FDCWD, ToSysPath(FileName).c_str(), Times, 0) == 0 ? 0 : errno;
}

Int64 FileSize(const String& FileName) {
    struct stat St;
    if (stat(ToSysPath(FileName).c_str(), &St) != 0 || S_ISDIR(St.st_mode)) return -1;
    return St.st_size;
}

bool GetFileStamp(const String& FileName, TFileStamp& Stamp) {
    struct stat St;
    if (stat(ToSysPath(FileName).c_str(), &St) != 0 || S_ISDIR(St.st_mode)) {
        Stamp = TFileStamp();
        return false;
    }
    Stamp = TFileStamp(St);
    return true;
}

String GetCurrentDir() {
    std::vector<char> Buf(4096);
    while (!getcwd(Buf.data(), Buf.size())) {
        if (errno != ERANGE) return String();
        Buf.resize(Buf.size() * 2);
    }
    return FromSys(Buf.data());
}

bool SetCurrentDir(const String& Dir) {
    return chdir(ToSysPath(Dir).c_str()) == 0;
}

// --- Folder listings ---------------------------------------------------------------------

namespace {

// The file system the listed folder lies on, asked once a search.
dev_t ListedDevice(TFindState& S) {
    if (!S.DeviceKnown) {
        struct stat Here;
        S.Device = fstat(S.Entries.Fd(), &Here) == 0 ? Here.st_dev : dev_t(-1);
        S.DeviceKnown = true;
    }
    return S.Device;
}

// Whether the process may write the entry, as access(W_OK) answers (access control lists aside): by its
// owner, group and mode on the listed folder's own file system; an entry on another (a link's target, a mount
// point) is asked of the system.
bool Writable(TFindState& S, int DirFd, const char* Name, const struct stat& St, bool Link) {
    auto Asked = [&] { return faccessat(DirFd, Name, W_OK, AT_EACCESS) == 0 || errno == ENOENT; };
    if (Link) return Asked();
    if (!S.MountKnown) {
        struct statvfs Mount;
        S.ReadOnlyMount = fstatvfs(DirFd, &Mount) == 0 && (Mount.f_flag & ST_RDONLY);
        S.User = geteuid();
        S.Group = getegid();
        S.Groups.resize(size_t(std::max(0, getgroups(0, nullptr))));
        S.Groups.resize(size_t(std::max(0, getgroups(int(S.Groups.size()), S.Groups.data()))));
        S.MountKnown = true;
    }
    const TFindState& Me = S;
    bool ByMode =
        Me.User == 0           ? true
        : St.st_uid == Me.User ? (St.st_mode & S_IWUSR) != 0
        : St.st_gid == Me.Group || std::find(Me.Groups.begin(), Me.Groups.end(), St.st_gid) != Me.Groups.end()
            ? (St.st_mode & S_IWGRP) != 0
            : (St.st_mode & S_IWOTH) != 0;
    if (!ByMode) return false;
    if (St.st_dev != ListedDevice(S)) return Asked(); // a mount point: another file system
    return !(S.ReadOnlyMount && (S_ISREG(St.st_mode) || S_ISDIR(St.st_mode)));
}

int FindMatchingFile(TSearchRec& F) {
    TFindState& S = *F.FindHandle;
    const int DirFd = S.Entries.Fd();
    for (;;) {
        const dirent64* E = S.Entries.Next();
        if (!E) return errno ? errno : ENOENT;
        // A folder the search does not want is known from the listing itself where the file
        // system tells the kind.
        if (E->d_type == DT_DIR && !(S.Attr & faDirectory)) continue;
        if ((S.Attr & faNoFileDetails) && IsDotOrDotDot(E->d_name)) continue;
        String Name = FromSys(E->d_name);
        if (!S.MatchesAll) {
            String Key = CaseKey(Name);
            if (!WildMatch(S.Pattern, Key) && !(S.HasStem && WildMatch(S.Stem, Key))) continue;
        }
        const bool Hidden = E->d_name[0] == '.' && !IsDotOrDotDot(E->d_name);
        if (E->d_type == DT_REG && (S.Attr & faNoFileDetails)) {
            F.Name = std::move(Name);
            F.Attr = faArchive | (Hidden ? faHidden : 0);
            F.Size = 0;
            F.Time = 0;
            F.Device = F.Inode = 0;
            return 0;
        }
        if (E->d_type == DT_DIR && (S.Attr & faNoFileDetails)) {
            // A folder the listing names as one: its identity is its number on the listed
            // folder's file system, as the listing gives it. For a mount point that is the number
            // of the folder it covers, the same each time the entry is listed, which is what a
            // walk's check against the folders it is inside needs.
            F.Name = std::move(Name);
            F.Attr = faDirectory | (Hidden ? faHidden : 0);
            F.Size = 0;
            F.Time = 0;
            F.Device = ListedDevice(S);
            F.Inode = E->d_ino;
            return 0;
        }
        struct stat St;
        if (fstatat(DirFd, E->d_name, &St, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since the listing was read
        int Attr = 0;
        if (S_ISLNK(St.st_mode)) {
            Attr |= faSymLink;
            struct stat Target;
            if (fstatat(DirFd, E->d_name, &Target, 0) == 0)
                St = Target; // a dangling link is listed as what it is
        }
        Attr |= S_ISDIR(St.st_mode) ? faDirectory : faArchive;
        if ((Attr & faDirectory) && !(S.Attr & faDirectory)) continue;
        if (Hidden) Attr |= faHidden;
        if (!Writable(S, DirFd, E->d_name, St, Attr & faSymLink)) Attr |= faReadOnly;
        F.Name = std::move(Name);
        F.Attr = Attr;
        F.Size = S_ISDIR(St.st_mode) ? 0 : St.st_size;
        F.Time = UnixTimeToDateTime(St.st_mtim.tv_sec, St.st_mtim.tv_nsec);
        F.Device = St.st_dev;
        F.Inode = St.st_ino;
        return 0;
    }
}

} // namespace

namespace {

// A search of the folder Folder names in the folder open as DirFd, for names matching Pattern.
int StartSearch(int DirFd, const char* Folder, const String& Pattern, int Attr, TSearchRec& F) {
    if (Pattern.empty()) return ENOENT;
    auto State = std::make_shared<TFindState>(DirFd, Folder);
    if (const int Error = State->Entries.OpenError()) return Error;
    State->Pattern = CaseKey(Pattern);
    // "name.*" also finds "name": the platform's listing treats a trailing ".*" that way, so
    // "*.*" lists every name.
    if (State->Pattern.ends_with(u".*")) {
        State->Stem = State->Pattern.substr(0, State->Pattern.size() - 2);
        State->HasStem = true;
    }
    State->MatchesAll = State->Pattern == u"*" || State->Pattern == u"*.*";
    State->Attr = Attr;
    F.ExcludeAttr = (Attr & faDirectory) ? 0 : faDirectory;
    F.FindHandle = std::move(State);
    int R = FindMatchingFile(F);
    if (R != 0) FindClose(F);
    return R;
}

} // namespace

int FindFirst(const String& Path, int Attr, TSearchRec& F) {
    FindClose(F);
    const String Folder = ExtractFilePath(Path);
    return StartSearch(AT_FDCWD, Folder.empty() ? "." : ToSysPath(Folder).c_str(), ExtractFileName(Path),
                       Attr, F);
}

int FindFirstIn(const TSearchRec& Parent, const String& Name, int Attr, TSearchRec& F) {
    if (!Parent.FindHandle) return EBADF;
    // The parent's search is held while the new one starts: F may be the parent's own record.
    const std::shared_ptr<TFindState> Held = Parent.FindHandle;
    FindClose(F);
    return StartSearch(Held->Entries.Fd(), ToSysPath(Name).c_str(), u"*.*", Attr, F);
}

int SearchFolderFd(const TSearchRec& F) {
    return F.FindHandle ? F.FindHandle->Entries.Fd() : -1;
}

int FindNext(TSearchRec& F) {
    if (!F.FindHandle) return EBADF;
    return FindMatchingFile(F);
}

void FindClose(TSearchRec& F) {
    F.FindHandle.reset();
}

// --- Places ------------------------------------------------------------------------------

namespace {

std::mutex ProgramFileLock;
String ProgramFileOverride;

} // namespace

namespace {

// The file a process's executable link names; "" when it cannot be read.
String ReadExecutableLink(const std::string& Link) {
    std::vector<char> Buf(1024);
    for (;;) {
        ssize_t N = readlink(Link.c_str(), Buf.data(), Buf.size());
        if (N < 0) return String();
        if (size_t(N) < Buf.size()) {
            std::string_view Path(Buf.data(), size_t(N));
            // The file was replaced while running: the kernel marks the old one.
            constexpr std::string_view Deleted = " (deleted)";
            if (Path.ends_with(Deleted) && access(std::string(Path).c_str(), F_OK) != 0)
                Path.remove_suffix(Deleted.size());
            return FromSys(Path);
        }
        Buf.resize(Buf.size() * 2);
    }
}

} // namespace

void SetProgramFileOverride(const String& FileName) {
    std::lock_guard Lock(ProgramFileLock);
    ProgramFileOverride = FileName;
}

String ProgramFile() {
    {
        std::lock_guard Lock(ProgramFileLock);
        if (!ProgramFileOverride.empty()) return ProgramFileOverride;
    }
    static const String Name = ReadExecutableLink("/proc/self/exe");
    return Name;
}

String ProcessProgramFile(int Pid) {
    if (Pid <= 0) return String();
    return ReadExecutableLink("/proc/" + std::to_string(Pid) + "/exe");
}

String ProgramFolder() {
    return ExtractFileDir(ProgramFile());
}

String GetTempDir() {
    const char* Dir = std::getenv("TMPDIR");
    return IncludeTrailingPathDelimiter(Dir && *Dir ? FromSys(Dir) : String(u"/tmp"));
}

String CreateTempFile(const String& Prefix, const String& Folder) {
    std::string Name =
        ToSysPath(IncludeTrailingPathDelimiter(Folder.empty() ? GetTempDir() : Folder) + Prefix) + "XXXXXX";
    const int Fd = mkstemp(Name.data());
    if (Fd < 0) return String();
    close(Fd);
    return FromSys(Name);
}

String GetAppDataDir() {
    const char* Config = std::getenv("XDG_CONFIG_HOME");
    if (Config && Config[0] == '/') // relative values are invalid and ignored
        return ExcludeTrailingPathDelimiter(FromSys(Config));
    const char* H = std::getenv("HOME");
    const String Home = H && *H ? FromSys(H) : GetPasswordFileHomeDir();
    return ExcludeTrailingPathDelimiter(Home) + u"/.config";
}

String GetPasswordFileHomeDir() {
    struct passwd Pw, *Result = nullptr;
    std::vector<char> Buf(16384);
    if (getpwuid_r(getuid(), &Pw, Buf.data(), Buf.size(), &Result) != 0 || !Result || !Pw.pw_dir)
        return String();
    return ExcludeTrailingPathDelimiter(FromSys(Pw.pw_dir));
}

String FindFileNoCase(const String& Folder, const String& Name) {
    if (Name.empty()) return String();
    String Prefix = Folder.empty() ? String() : IncludeTrailingPathDelimiter(Folder);
    struct stat St;
    if (lstat(ToSysPath(Prefix + Name).c_str(), &St) == 0) return Prefix + Name;
    DIR* Dir = opendir(Folder.empty() ? "." : ToSysPath(Folder).c_str());
    if (!Dir) return String();
    String Key = CaseKey(Name), Found;
    while (dirent* E = readdir(Dir)) {
        String Entry = FromSys(E->d_name);
        if (CaseKey(Entry) == Key) {
            Found = Prefix + Entry;
            break;
        }
    }
    closedir(Dir);
    return Found;
}

// --- Writing -----------------------------------------------------------------------------

namespace {

constexpr size_t SuffixLength = 8; // RandomSuffix's
// What ends the name of a copy of a file's old text kept beside it during a write in place.
constexpr std::string_view CopyEnding = ".old";

bool IsSuffixChar(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9');
}

bool SameFile(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// Whether no live writer holds the file at Path (its lock taken now, and it still the file of
// that name); Fd is the file opened for the question.
bool NobodyHolds(int Fd, const AnsiString& Path) {
    struct stat Held, Named;
    return fstat(Fd, &Held) == 0 && S_ISREG(Held.st_mode) && flock(Fd, LOCK_EX | LOCK_NB) == 0 &&
           lstat(Path.c_str(), &Named) == 0 && SameFile(Held, Named);
}

std::mutex LeftCopyLock;
TLeftCopyHandler LeftCopyHandler;
std::set<AnsiString> LeftCopiesTold;

void TellLeftCopy(const AnsiString& Target, const AnsiString& Copy) {
    TLeftCopyHandler Handler;
    {
        std::lock_guard Lock(LeftCopyLock);
        if (!LeftCopiesTold.insert(Copy).second) return; // once a run
        Handler = LeftCopyHandler;
    }
    if (Handler)
        Handler(FromSys(Target), FromSys(Copy));
    else
        std::fprintf(stderr, "%s: a write cut short left the file's old text in %s\n", Target.c_str(),
                     Copy.c_str());
}

// What earlier writes of the same target that were killed left beside it: their temporary files
// ("." name "." and a suffix of RandomSuffix's) go, as only the new text was in them; a copy of
// the target's old text (the same and CopyEnding) stays, for its text may be all that is left of
// the file, and is told. A live writer holds a lock on either from creation to its end, so only
// files nobody holds are taken; anything else in the folder is never touched.
void TidyBeside(const AnsiString& Target, const AnsiString& Folder, const AnsiString& Base,
                const AnsiString& Own) {
    DIR* Dir = opendir(Folder.empty() ? "." : Folder.c_str());
    if (!Dir) return;
    const AnsiString Prefix = "." + Base + ".";
    while (dirent* E = readdir(Dir)) {
        std::string_view Name(E->d_name);
        if (Name.substr(0, Prefix.size()) != Prefix) continue;
        const bool Copy = Name.ends_with(CopyEnding);
        if (Copy) Name.remove_suffix(CopyEnding.size());
        if (Name.size() != Prefix.size() + SuffixLength) continue;
        const std::string_view Suffix = Name.substr(Prefix.size());
        if (!std::all_of(Suffix.begin(), Suffix.end(), IsSuffixChar)) continue;
        const AnsiString Path = Folder + AnsiString(E->d_name);
        if (Path == Own) continue;
        const int Fd = open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0) {
            // Another user's copy, which this writer cannot hold: told all the same.
            if (Copy && errno == EACCES) TellLeftCopy(Target, Path);
            continue;
        }
        if (NobodyHolds(Fd, Path)) {
            if (Copy)
                TellLeftCopy(Target, Path);
            else
                unlink(Path.c_str());
        }
        close(Fd);
    }
    closedir(Dir);
}

// Which right a refusal of the writer lacked, for the message that tells it; kept with the
// error it came with, so that a later failure of something else is told without it.
struct TRefusal {
    int Error = 0;
    const char16_t* Right = nullptr;
};
thread_local TRefusal LastRefusal;

bool Refuse(int Error, const char16_t* Right) {
    LastRefusal = {Error, Error == EACCES || Error == EPERM ? Right : nullptr};
    errno = Error;
    return false;
}

const char16_t* const FileRight = u"no right to write the file";
const char16_t* const FolderRight = u"no right to add a file to its folder";

// Room for Size bytes from the start of the file Fd, reserved without changing the file: its
// size and time stay, so that a kill before the first byte leaves it as it was and a refusal
// leaves nothing to clean up. 0 or the errno value (ENOSPC for a disk too full).
int Reserve(int Fd, Int64 Size) {
    if (Size <= 0) return 0;
    // A reservation that keeps the size is not held to the file size limit, which a write is.
    struct rlimit Limit;
    if (getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY &&
        UInt64(Size) > Limit.rlim_cur)
        return EFBIG;
    struct stat Before;
    if (fstat(Fd, &Before) != 0) return errno;
    if (fallocate(Fd, FALLOC_FL_KEEP_SIZE, 0, Size) == 0) return 0;
    const int E = errno;
    if (E == EOPNOTSUPP || E == ENOSYS) {
        // A file system that reserves nothing ahead: its free room is asked instead.
        struct statvfs Fs;
        if (fstatvfs(Fd, &Fs) == 0 &&
            Int64(Fs.f_bavail) * Int64(Fs.f_frsize) + Int64(Before.st_blocks) * 512 < Size)
            return ENOSPC;
        return 0;
    }
    // What a refused reservation took lies past the file's end; most file systems give it back
    // themselves. Where some stays, the cut that frees it sets the file's time: its owner puts the
    // time back.
    struct stat After;
    if (fstat(Fd, &After) == 0 && After.st_blocks > Before.st_blocks && ftruncate(Fd, Before.st_size) == 0) {
        const struct timespec Times[2] = {{0, UTIME_OMIT}, Before.st_mtim};
        (void)!futimens(Fd, Times);
    }
    return E;
}

// Copies Source from its start to Fd.
bool CopyAll(int Source, int Fd) {
    char Buffer[65536];
    for (Int64 Done = 0;;) {
        const ssize_t N = pread(Source, Buffer, sizeof Buffer, Done);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) return false;
        if (N == 0) return true;
        if (!WriteAll(Fd, std::string_view(Buffer, size_t(N)))) return false;
        Done += N;
    }
}

void SyncFolder(const AnsiString& Folder) {
    const int DirFd = open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DirFd >= 0) {
        fsync(DirFd);
        close(DirFd);
    }
}

// Replacing a file whole, by one rule: exactly the files a direct write could write are
// written, and each keeps what it was. The new text goes to a temporary file beside the target,
// opened with the target's owner, mode and extended attributes (access lists, labels) and
// locked until it is renamed; the rename makes the file the old or the new one, never a mix.
// Where the rename would change the file (another owner than the writer's, a mode or an
// attribute the writer cannot give, a second name that would keep the old text) or the folder
// takes no new file, the text is copied over the target in place (PutInPlace): its room
// reserved first without changing it, and, where the folder takes a new file, a copy of the old
// text kept beside it until the new text is flushed, so that a kill part way leaves the old text
// whole there, found and told by the next write of the file (TidyBeside). Only in a folder that
// takes no new file can a kill or a power cut part way leave a mix: the one write that is not
// atomic. A target its writer may not write keeps its protection, as a direct write would find
// it, although its folder would allow a rename.
struct TSafeTemp {
    AnsiString Target, Folder, Base, Temp;
    int Fd = -1;       // the temporary file, read back for a copy in place
    int TargetFd = -1; // the target, open for writing when the text goes in place
    struct stat Old;
    bool HaveOld = false;

    // False with errno set; nothing is left behind then.
    bool Open(const String& FileName) {
        if (!Decide(FileName)) return false;
        TidyBeside(Target, Folder, Base, Temp);
        return true;
    }

    bool Decide(const String& FileName) {
        LastRefusal = {};
        Target = ToSysPath(FileName);
        if (Target.empty()) return Refuse(ENOENT, nullptr);
        // Through a link to the file it names, so that the link stays a link.
        if (char* Real = realpath(Target.c_str(), nullptr)) {
            Target = Real;
            std::free(Real);
        }
        HaveOld = stat(Target.c_str(), &Old) == 0;
        // A folder, device or pipe is never replaced by a file.
        if (HaveOld && !S_ISREG(Old.st_mode)) return Refuse(S_ISDIR(Old.st_mode) ? EISDIR : EINVAL, nullptr);
        if (HaveOld) {
            // Asked of the system itself, as a direct write would open it (mode, access lists, a
            // read-only mount, the caller's capabilities, which an access check may not weigh).
            TargetFd = open(Target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (TargetFd < 0) return Refuse(errno, FileRight);
        }
        size_t Slash = Target.rfind('/');
        Folder = Slash == AnsiString::npos ? AnsiString() : Target.substr(0, Slash + 1);
        Base = Slash == AnsiString::npos ? Target : Target.substr(Slash + 1);
        if (Base.size() > 200) Base.resize(200); // leave room for the suffix within the name length limit
        if (HaveOld && Old.st_nlink > 1) return true; // in place
        if (!MakeTemp(Folder, Base, false)) {
            const int E = errno;
            if (!HaveOld) return Refuse(E, FolderRight);
            return true; // in place
        }
        if (HaveOld) {
            // The owner first: a change of owner clears set-id bits that the mode then restores.
            (void)!fchown(Fd, Old.st_uid, Old.st_gid);
            (void)!fchmod(Fd, Old.st_mode & 07777);
            const bool Attributes = CopyAttributes();
            struct stat Made;
            if (fstat(Fd, &Made) != 0) return Fail();
            if (!Attributes || Made.st_uid != Old.st_uid || Made.st_gid != Old.st_gid ||
                (Made.st_mode & 07777) != (Old.st_mode & 07777)) {
                Drop();
                return true; // in place
            }
            close(TargetFd); // the rename replaces it
            TargetFd = -1;
        }
        return true;
    }

    // Gives the temporary file the target's extended attributes, and no other: false when one
    // cannot be given or taken (a label or an access list the writer may not set).
    bool CopyAttributes() {
        const std::vector<std::string> Theirs = AttributeNames(-1), Made = AttributeNames(Fd);
        if (Theirs.size() == 1 && Theirs[0] == "\n") return false; // unreadable
        for (const std::string& Name : Made)
            if (std::find(Theirs.begin(), Theirs.end(), Name) == Theirs.end() &&
                fremovexattr(Fd, Name.c_str()) != 0)
                return false;
        std::string Value;
        for (const std::string& Name : Theirs) {
            for (;;) {
                const ssize_t N = getxattr(Target.c_str(), Name.c_str(), Value.data(), Value.size());
                if (N >= 0 && size_t(N) <= Value.size()) {
                    Value.resize(size_t(N));
                    break;
                }
                if (N < 0 && errno != ERANGE) return false;
                const ssize_t Need = getxattr(Target.c_str(), Name.c_str(), nullptr, 0);
                if (Need < 0) return false;
                Value.resize(size_t(Need) + 1);
            }
            if (fsetxattr(Fd, Name.c_str(), Value.data(), Value.size(), 0) != 0) return false;
        }
        return true;
    }

    // The names of the extended attributes of the file Fd (of the target for -1); {"\n"} when they
    // cannot be read.
    std::vector<std::string> AttributeNames(int From) {
        std::string List;
        for (;;) {
            const ssize_t Need =
                From < 0 ? listxattr(Target.c_str(), nullptr, 0) : flistxattr(From, nullptr, 0);
            if (Need < 0)
                return errno == ENOTSUP ? std::vector<std::string>{} : std::vector<std::string>{"\n"};
            List.resize(size_t(Need));
            const ssize_t N = From < 0 ? listxattr(Target.c_str(), List.data(), List.size())
                                       : flistxattr(From, List.data(), List.size());
            if (N >= 0) {
                List.resize(size_t(N));
                break;
            }
            if (errno != ERANGE) return {"\n"};
        }
        std::vector<std::string> Names;
        for (size_t At = 0; At < List.size();) {
            const size_t End = List.find('\0', At);
            Names.push_back(List.substr(At, End == std::string::npos ? std::string::npos : End - At));
            At = End == std::string::npos ? List.size() : End + 1;
        }
        return Names;
    }

    bool InPlace() const { return TargetFd >= 0; }

    // Where a stream's text waits for its copy in place: a nameless file in the temporary folder.
    bool Spill() {
        const size_t Slash = Target.rfind('/');
        return MakeTemp(ToSysPath(GetTempDir()),
                        Target.substr(Slash == AnsiString::npos ? 0 : Slash + 1, 200), true);
    }

    // The temporary file: beside the target for a rename, else in the temporary folder, where it
    // only holds the text until it is copied in place.
    bool MakeTemp(const AnsiString& Dir, const AnsiString& Name, bool ForCopy) {
        for (int Try = 0; Try < 100 && Fd < 0; ++Try) {
            Temp = Dir + "." + Name + "." + RandomSuffix();
            // 0666 lets the umask decide, as for any new file.
            Fd = open(Temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, ForCopy ? 0600 : 0666);
            if (Fd < 0 && errno != EEXIST) break;
            if (Fd < 0) continue;
            if (ForCopy) {
                unlink(Temp.c_str()); // nobody else needs to see it
                Temp.clear();
                break;
            }
            if (!LockedAsMade(Fd, Temp)) {
                close(Fd);
                Fd = -1;
                errno = EEXIST;
            }
        }
        if (Fd >= 0) return true;
        Temp.clear(); // a name this writer never made, or another's
        return Dropped();
    }

    // Locked at once, and still ours: another process's clean-up may have taken the file for a
    // stale one in the moment before the lock. (Where the file system has no locks, no clean-up
    // can take it either.)
    static bool LockedAsMade(int Made, const AnsiString& Name) {
        struct stat Mine, Named;
        return flock(Made, LOCK_EX) != 0 ||
               (fstat(Made, &Mine) == 0 && lstat(Name.c_str(), &Named) == 0 && SameFile(Mine, Named));
    }

    // Removes and closes the temporary file (its lock held until its name is gone), keeping errno.
    void Drop() {
        const int E = errno;
        if (!Temp.empty()) unlink(Temp.c_str());
        Temp.clear();
        if (Fd >= 0) close(Fd);
        Fd = -1;
        errno = E;
    }

    bool Dropped() {
        Drop();
        return false;
    }

    // Drop, and the target closed too, keeping errno.
    void Close() {
        Drop();
        const int E = errno;
        if (TargetFd >= 0) close(TargetFd);
        TargetFd = -1;
        errno = E;
    }

    bool Fail() {
        Close();
        return false;
    }

    bool Finish(struct stat* Written) {
        if (TargetFd < 0) {
            if (fsync(Fd) != 0) return Fail();
            if (Written && fstat(Fd, Written) != 0) return Fail();
            // Renamed while still locked, so that no clean-up takes it for a stale one; the
            // flush has reported any error of writing, so a close after the rename loses nothing.
            if (rename(Temp.c_str(), Target.c_str()) == 0) return Renamed();
            // A target the folder lets no one replace (a sticky folder, a file mounted over)
            // still takes its text in place.
            if (!HaveOld || (TargetFd = open(Target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0)
                return Fail();
        }
        const off_t Size = lseek(Fd, 0, SEEK_END);
        return Size >= 0 && Put(
                                Size, [&](int To) { return CopyAll(Fd, To); }, Written);
    }

    // The text in place (the target open), with the status of the file written.
    bool Put(Int64 Size, const std::function<bool(int Fd)>& Text, struct stat* Written) {
        if (!PutInPlace(Size, Text)) return Fail();
        if (Written && fstat(TargetFd, Written) != 0) return Fail();
        Close();
        return true;
    }

    // Puts a text of Size bytes (written from the file's start by Text) over the target and cuts
    // it there. Nothing touches the target before its old text is kept beside it (where its
    // folder takes a new file; a disk too full for that copy refuses the write) and the new
    // text's room is reserved (a disk too full for it refuses too), so that a refusal leaves the
    // file as it was, its time included.
    bool PutInPlace(Int64 Size, const std::function<bool(int Fd)>& Text) {
        int Kept = -1;
        AnsiString KeptName;
        const auto Unkeep = [&] {
            const int E = errno;
            if (Kept >= 0) {
                unlink(KeptName.c_str()); // its lock held until its name is gone
                close(Kept);
            }
            errno = E;
        };
        if (!KeepOldText(Kept, KeptName)) return false;
        if (const int E = Reserve(TargetFd, Size)) {
            errno = E;
            Unkeep();
            return false;
        }
        const bool Ok = lseek(TargetFd, 0, SEEK_SET) == 0 && Text(TargetFd) &&
                        ftruncate(TargetFd, Size) == 0 && fsync(TargetFd) == 0;
        // A failure part way leaves the copy: the old text may be nowhere else now.
        if (Ok) {
            Unkeep();
        } else if (Kept >= 0) {
            const int E = errno;
            close(Kept);
            TellLeftCopy(Target, KeptName);
            errno = E;
        }
        return Ok;
    }

    // A flushed copy of the target's old text beside it, locked while the write lasts; none
    // (Kept -1) where the folder takes no new file or the writer may not read the target. False
    // with errno set, nothing left, when the copy cannot be made whole (a full disk). The copy is
    // made under a temporary file's name and takes its own name once whole, so that a kill while
    // it is made leaves only a stale temporary file.
    bool KeepOldText(int& Kept, AnsiString& KeptName) {
        const int Source = open(Target.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (Source < 0) return true;
        for (int Try = 0; Try < 100 && Kept < 0; ++Try) {
            KeptName = Folder + "." + Base + "." + RandomSuffix();
            Kept = open(KeptName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (Kept < 0 && errno != EEXIST) break;
            if (Kept >= 0 && !LockedAsMade(Kept, KeptName)) {
                close(Kept);
                Kept = -1;
            }
        }
        if (Kept < 0) {
            const int E = errno;
            close(Source);
            errno = E;
            // A disk too full for a new file is too full for the write; no right to add one
            // leaves the write in place alone.
            return !(E == ENOSPC || E == EDQUOT);
        }
        const AnsiString Whole = KeptName + AnsiString(CopyEnding);
        if (CopyAll(Source, Kept) && fsync(Kept) == 0 && rename(KeptName.c_str(), Whole.c_str()) == 0) {
            close(Source);
            KeptName = Whole;
            SyncFolder(Folder);
            return true;
        }
        const int E = errno;
        close(Source);
        unlink(KeptName.c_str());
        close(Kept);
        Kept = -1;
        errno = E;
        return false;
    }

    bool Renamed() {
        Temp.clear();
        close(Fd);
        Fd = -1;
        // Make the rename itself durable; a failure here leaves a complete file either way.
        SyncFolder(Folder);
        return true;
    }
};

} // namespace

void SetLeftCopyHandler(TLeftCopyHandler Handler) {
    std::lock_guard Lock(LeftCopyLock);
    LeftCopyHandler = std::move(Handler);
}

String WriteErrorReason() {
    const int E = errno;
    String Reason = FromSys(std::strerror(E));
    if (LastRefusal.Right && LastRefusal.Error == E) Reason += String(u": ") + LastRefusal.Right;
    return Reason;
}

void RaiseCreateError(const String& FileName) {
    throw EFCreateError(u"Cannot create file \"" + FileName + u"\". " + WriteErrorReason());
}

bool WriteFileSafeStat(const String& FileName, std::string_view Bytes, struct stat* Written) {
    TSafeTemp T;
    if (!T.Open(FileName)) return false;
    if (T.InPlace())
        return T.Put(
            Int64(Bytes.size()), [&](int Fd) { return WriteAll(Fd, Bytes); }, Written);
    if (!WriteAll(T.Fd, Bytes)) return T.Fail();
    return T.Finish(Written);
}

bool WriteFileSafe(const String& FileName, std::string_view Bytes) {
    return WriteFileSafeStat(FileName, Bytes, nullptr);
}

void SaveFileSafe(const String& FileName, std::string_view Bytes) {
    if (!WriteFileSafe(FileName, Bytes)) RaiseCreateError(FileName);
}

// Answered from the rights of the file, or of its folder for a new one, as the system weighs them
// for this process (mode, owner and groups, access lists, a read-only mount, an immutable or
// append-only file, the capabilities that pass over them), without opening or making anything:
// a folder watcher sees nothing. The writer takes every file its user may write (in place where
// the folder takes no new file or a rename would change it), so the file's right alone decides
// for an existing one.
bool FileMayBeWritten(const String& FileName) {
    LastRefusal = {};
    AnsiString Target = ToSysPath(FileName);
    if (Target.empty()) return Refuse(ENOENT, nullptr);
    if (char* Real = realpath(Target.c_str(), nullptr)) {
        Target = Real;
        std::free(Real);
    }
    struct statx Old;
    if (statx(AT_FDCWD, Target.c_str(), 0, STATX_TYPE, &Old) == 0) {
        if (!S_ISREG(Old.stx_mode)) return Refuse(S_ISDIR(Old.stx_mode) ? EISDIR : EINVAL, nullptr);
        if (faccessat(AT_FDCWD, Target.c_str(), W_OK, AT_EACCESS) != 0) return Refuse(errno, FileRight);
        // An append-only file takes no write from its start, which the access check does not weigh.
        if (Old.stx_attributes_mask & Old.stx_attributes & STATX_ATTR_APPEND) return Refuse(EPERM, FileRight);
        return true;
    }
    const size_t Slash = Target.rfind('/');
    const AnsiString Folder = Slash == AnsiString::npos ? AnsiString(".") : Target.substr(0, Slash + 1);
    if (faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return Refuse(errno, FolderRight);
    return true;
}

// ---- TSafeFileStream ----

struct TSafeFileStream::TState : TSafeTemp {
    // Written bytes whose way to the disk has not been started yet, and where they begin.
    Int64 Pending = 0, PendingStart = 0;
};

TSafeFileStream::TSafeFileStream(const String& AFileName)
    : THandleStream(-1), FFileName(AFileName), FState(std::make_unique<TState>()) {
    if (!FState->Open(AFileName) || (FState->InPlace() && !FState->Spill())) RaiseCreateError(AFileName);
    FHandle = FState->Fd;
}

TSafeFileStream::~TSafeFileStream() {
    FState->Close();
}

Int64 TSafeFileStream::Write(const void* Buffer, Int64 Count) {
    if (Count <= 0) return 0;
    if (FState->Fd < 0) throw EWriteError(u"Stream write error");
    if (!WriteAll(FState->Fd, std::string_view(static_cast<const char*>(Buffer), size_t(Count)))) {
        FState->Fail();
        FHandle = -1;
        RaiseCreateError(FFileName);
    }
#ifdef __linux__
    // A large file starts on its way to the disk while the rest is still being made, so that
    // the flush at Commit waits for little. Only a start: Commit still flushes it all.
    FState->Pending += Count;
    if (FState->Pending >= (Int64(1) << 20)) {
        sync_file_range(FState->Fd, FState->PendingStart, FState->Pending, SYNC_FILE_RANGE_WRITE);
        FState->PendingStart += FState->Pending;
        FState->Pending = 0;
    }
#endif
    return Count;
}

void TSafeFileStream::Commit() {
    if (FState->Fd < 0) throw EWriteError(u"Stream write error");
    FHandle = -1;
    if (!FState->Finish(nullptr)) RaiseCreateError(FFileName);
}

EFOpenError FileOpenError(const String& FileName, int Error) {
    return EFOpenError(u"Cannot open file \"" + FileName + u"\". " + Utf8ToString(std::strerror(Error)));
}

int ReadWholeFile(const AnsiString& Path, AnsiString& Bytes, struct stat* Read) {
    return ReadWholeFileAt(AT_FDCWD, Path.c_str(), Bytes, Read);
}

int ReadWholeFileAt(int DirFd, const char* Path, AnsiString& Bytes, struct stat* Read) {
    return ReadFileAt(DirFd, Path, Bytes, Read, 0, nullptr);
}

int ReadFileAt(int DirFd, const char* Path, AnsiString& Bytes, struct stat* Read, size_t FirstRead,
               const std::function<bool(std::string_view)>& Enough) {
    Bytes.clear();
    // Non-blocking so that a pipe at the path cannot hang the open.
    int Fd = openat(DirFd, Path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) return errno;
    const auto Fail = [&](int E) {
        close(Fd);
        Bytes.clear();
        return E;
    };
    // A beginning that answers the caller ends the read before the status is asked. What is no
    // regular file gives nothing that answers (a folder refuses the read), and is then refused by
    // its status as below.
    bool LastShort = false;
    if (FirstRead > 0 && Enough) {
        std::unique_ptr<char[]> Start = std::make_unique_for_overwrite<char[]>(FirstRead);
        ssize_t N;
        do
            N = ::read(Fd, Start.get(), FirstRead);
        while (N < 0 && errno == EINTR);
        Bytes.assign(Start.get(), N > 0 ? size_t(N) : 0);
        if (N > 0 && Enough(Bytes)) {
            close(Fd);
            if (Read) *Read = {};
            return 0;
        }
        LastShort = N >= 0 && size_t(N) < FirstRead;
    }
    struct stat St;
    if (fstat(Fd, &St) != 0) return Fail(errno);
    if (!S_ISREG(St.st_mode)) return Fail(S_ISDIR(St.st_mode) ? EISDIR : EINVAL);
    // Room for one byte more than the file held at its status: a read that stops short of the
    // room with at least that much has found the end (what the file grew by since would have come
    // with it), and no further call is needed to hear it. A file that gives no size (those the
    // system makes up as they are read) is read until a read finds nothing.
    const size_t Size = size_t(St.st_size);
    size_t Have = Bytes.size();
    if (!(Size > 0 && LastShort && Have >= Size)) {
        Bytes.resize(std::max(Size, Have) + 1);
        for (;;) {
            if (Have == Bytes.size()) Bytes.resize(Have + 4096); // the file may have grown since fstat
            const size_t Asked = Bytes.size() - Have;
            ssize_t N = ::read(Fd, Bytes.data() + Have, Asked);
            if (N < 0) {
                if (errno == EINTR) continue;
                return Fail(errno);
            }
            if (N == 0) break;
            Have += size_t(N);
            if (Size > 0 && size_t(N) < Asked && Have >= Size) break;
        }
    }
    Bytes.resize(Have);
    close(Fd);
    if (Read) *Read = St;
    return 0;
}
