#pragma once
// Files, paths and folder listings with the class library's names and semantics, on POSIX.
// Paths are UTF-16 here and UTF-8 on disk; '/' is the only delimiter (there are no drives).

#include "platform/base/Types.h"

#include <functional>
#include <memory>
#include <string_view>

#include <sys/stat.h>

constexpr Char PathDelim = u'/';

// --- Path names (pure text, no file system access unless stated) ---------------------------

// Up to and including the last '/'; empty when there is none.
String ExtractFilePath(const String& FileName);
// The same without the trailing '/', except where that '/' is the root or follows another one
// ("/a" gives "/").
String ExtractFileDir(const String& FileName);
// After the last '/'.
String ExtractFileName(const String& FileName);
// From the last '.' of the name part, the dot included; empty without one. ".bashrc" is all
// extension, as on the platform the programs come from.
String ExtractFileExt(const String& FileName);
// Replaces the extension (as ExtractFileExt finds it) or appends Extension when there is none.
String ChangeFileExt(const String& FileName, const String& Extension);
// "" gives "/", as the class library does.
String IncludeTrailingPathDelimiter(const String& S);
// Removes one trailing '/'; the root "/" stays "/" (it would turn into the current folder).
String ExcludeTrailingPathDelimiter(const String& S);
// Absolute against the current folder, "." and ".." resolved and doubled '/' collapsed, links
// not followed; a trailing '/' is kept. "" gives "".
String ExpandFileName(const String& FileName);
// DestName relative to the folder of BaseName (BaseName names a file: a folder needs its
// trailing '/'): "../c/d.txt". Both are expanded first; names compare case-sensitively.
String ExtractRelativePath(const String& BaseName, const String& DestName);

// --- Files and folders --------------------------------------------------------------------

// Exists and is not a folder (links followed: a dangling link does not exist).
bool FileExists(const String& FileName);
// Exists and is a folder (links followed).
bool DirectoryExists(const String& Directory);
// Both name one existing file or folder (links followed): two spellings of a path, or a link and
// its target, are the same file; a missing one is no file at all.
bool SameFile(const String& A, const String& B);
// Creates every missing level; true when the folder exists afterwards. "" gives false.
bool ForceDirectories(const String& Dir);
bool CreateDir(const String& Dir);
bool RemoveDir(const String& Dir);       // an empty folder only
bool DeleteFile(const String& FileName); // not a folder; a link itself, not its target
// Fails, replacing nothing, when NewName exists (as the platform's move does).
bool RenameFile(const String& OldName, const String& NewName);
// Last-write time of a file (not a folder) as local date-time; false when there is none.
bool FileAge(const String& FileName, TDateTime& FileDateTime);
// Sets the last-write time (local date-time); 0 or the errno value.
int FileSetDate(const String& FileName, TDateTime Age);
// Size in bytes of a file (not a folder); -1 when there is none.
Int64 FileSize(const String& FileName);
// What tells one state of a file from another without reading it: its identity, size and time
// of change (a file replaced by a rename is another file).
struct TFileStamp {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    struct timespec Modified = {};

    TFileStamp() = default;
    explicit TFileStamp(const struct stat& St)
        : Device(St.st_dev), Inode(St.st_ino), Size(St.st_size), Modified(St.st_mtim) {}
    bool operator==(const TFileStamp& O) const {
        return Device == O.Device && Inode == O.Inode && Size == O.Size &&
               Modified.tv_sec == O.Modified.tv_sec && Modified.tv_nsec == O.Modified.tv_nsec;
    }
};
// The stamp of a file (links followed); false, with an empty stamp, when there is none.
bool GetFileStamp(const String& FileName, TFileStamp& Stamp);
String GetCurrentDir(); // without trailing '/'
bool SetCurrentDir(const String& Dir);

// --- Folder listings ----------------------------------------------------------------------

// Attribute bits keep their Windows values: code and stored data test them.
constexpr int faReadOnly = 0x01; // we may not write it
constexpr int faHidden = 0x02;   // the name starts with '.' ("." and ".." excepted)
constexpr int faSysFile = 0x04;  // never set here
constexpr int faVolumeID = 0x08; // never set here
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;  // set on every entry that is not a folder
constexpr int faNormal = 0x80;   // never set (faArchive always is)
constexpr int faSymLink = 0x400; // the entry is a link; the other bits describe its target
constexpr int faAnyFile = 0x1FF;
// Asked of FindFirst beside the others, for a walk: a plain file the listing itself names as one
// comes without its size, time, identity and read-only mark (all 0), and a folder it names as one
// without its time and read-only mark and with the identity the listing gives it (the listed
// folder's file system, the entry's number), neither costing a look at the entry; "." and ".."
// are left out.
constexpr int faNoFileDetails = 0x10000;

struct TFindState;

struct TSearchRec {
    TDateTime Time = 0; // last write, local
    Int64 Size = 0;     // 0 for folders
    int Attr = 0;
    String Name;
    int ExcludeAttr = 0; // the folder bit when the search does not want folders
    // Identity of the entry (of a link's target) so that a walk can tell a folder it is
    // already inside, whatever path leads there.
    UInt64 Device = 0;
    UInt64 Inode = 0;
    std::shared_ptr<TFindState> FindHandle; // released by FindClose or with the record
};

// Lists the folder part of Path (the current folder when there is none) for entries whose
// name matches the name part: '*' any run, '?' one character, case-blind; a trailing ".*"
// also matches names without a dot, so "*.*" matches every name. Entries come in the file
// system's order, "." and ".." included when the pattern matches them. Folders are reported
// only when Attr holds faDirectory; every other entry, hidden ones too, always is.
// Returns 0 and fills F, or an errno value: ENOENT (2, the same number as the platform's
// "file not found") when nothing (more) matches, also for a missing folder; EACCES, ENOTDIR...
// for a folder that cannot be listed. A failed FindFirst closes the search itself.
int FindFirst(const String& Path, int Attr, TSearchRec& F);
// Lists the folder Name inside the folder that the open search Parent lists, as FindFirst lists
// "<that folder>/Name/*.*": the system looks Name up in the folder it holds open rather than
// each folder of the whole path again (a walk lists a folder for each sketch). Parent's search
// goes on unchanged; EBADF when it is not open.
int FindFirstIn(const TSearchRec& Parent, const String& Name, int Attr, TSearchRec& F);
int FindNext(TSearchRec& F); // EBADF without an open search
void FindClose(TSearchRec& F);

// --- Places -------------------------------------------------------------------------------

String ProgramFile();   // the running executable, from /proc/self/exe
String ProgramFolder(); // its folder, without trailing '/'
// The executable of process Pid, from /proc/<pid>/exe; "" when it cannot be read (no such
// process, or one of another user).
String ProcessProgramFile(int Pid);
// Runs the code with another program file, so that what the programs keep beside themselves
// goes to a folder of the caller's choice (tests keep it inside their temporary folder). An
// empty name returns to the running executable.
void SetProgramFileOverride(const String& FileName);
String GetTempDir(); // $TMPDIR or /tmp, with trailing '/'
// A new empty file of a name no other file has, "<Prefix>" and six more characters in Folder
// (the temporary folder when empty), made readable and writable for the user alone; "" with
// errno set when none can be made.
String CreateTempFile(const String& Prefix, const String& Folder = String());
String GetAppDataDir(); // $XDG_CONFIG_HOME or ~/.config, without trailing '/'
// The home folder of the user's entry in the password file, whatever $HOME says (the one Java
// takes); without trailing '/', empty when there is no entry.
String GetPasswordFileHomeDir();

// The entry Name in Folder, found as the platform the programs come from finds it: the exact
// name first, else the first entry (listing order) whose name matches without regard to case.
// Returns Folder + '/' + the entry's real name (just the name for an empty Folder), or "".
String FindFileNoCase(const String& Folder, const String& Name);

// --- Writing --------------------------------------------------------------------------------

// The one writer of whole files. Exactly the files a direct write could write are written (a
// missing one where its folder takes a new file); a refusal (EACCES, EROFS) leaves the file as it
// was, and tells which right was missing (WriteErrorReason). The new text replaces the file by a
// rename of a flushed temporary file beside it where the result keeps the file's owner, mode,
// links and extended attributes (access lists, labels), so that the file is the old or the new
// one, never a mix; else (another user's file, a second name, an attribute the writer cannot
// give, a folder that takes no new file) it is copied over the file in place, its room reserved
// first without changing the file, so that a full disk leaves the old file, its time included.
// In place, a copy of the old text stays beside the file (".<name>.<8 letters>.old") until the
// new text is flushed: a kill part way leaves the old text there, and the next write of the file
// keeps that copy and tells it (SetLeftCopyHandler). In a folder that takes no new file no copy
// can be kept: that write alone can leave a mix when it is cut short. A link is written through.
// False with errno set on failure; no temporary file stays.
bool WriteFileSafe(const String& FileName, std::string_view Bytes);
// The same for writers that report by exception: EFCreateError "Cannot create file "<name>".
// <WriteErrorReason>", the old file left as it was.
void SaveFileSafe(const String& FileName, std::string_view Bytes);
// Whether the writer above would take FileName, for a save that has a question for its user
// first: the writer's own answer from the rights of the file (of its folder for a new one), with
// nothing opened, made or written; false with errno set otherwise.
bool FileMayBeWritten(const String& FileName);
// Who hears of a copy of a file's old text that a write in place cut short left beside it (the
// file, the copy), once a run for each copy; without one, a line on the standard error.
using TLeftCopyHandler = std::function<void(const String& FileName, const String& Copy)>;
void SetLeftCopyHandler(TLeftCopyHandler Handler);
// errno's reason, and the right that was missing when the writer refused with it.
String WriteErrorReason();
// Raises the failure of a write to FileName in the one form the saves above use, with
// WriteErrorReason.
[[noreturn]] void RaiseCreateError(const String& FileName);
