/*
 * Holds path tests and edits, folder lookups, module-handle wrappers, and a few memory and
 * system-information helpers. Each routine stands alone; the only shared state is the set of
 * system figures that SystemInfo caches on its first call. Path checks work on PathDelim, so the
 * network-path test looks for two leading delimiters. NativeSystemInfo starts from the cached
 * figures and overwrites only the architecture, taking it from uname.
 */
#include "settings/UtilFiles.h"

#include "platform/base/CharTypes.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"

#include <cstring>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace {

bool IsAsciiLetter(Char C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

// A share name: up to the next delimiter or the end, none of the forbidden characters.
bool IsShareName(const String& Path, size_t Start) {
    // A share name stops at the first delimiter, and any of these characters before that delimiter
    // rejects the path.
    static const String Forbidden = u"\"'*+,/:;<=>?[]|";
    size_t I = Start;
    for (; I < Path.size() && Path[I] != PathDelim; ++I)
        if (Forbidden.find(Path[I]) != String::npos) return false;
    // An empty name is not a share: this covers a delimiter right at Start and Start at the end of
    // the path, so "//server/" fails.
    return I > Start;
}

} // namespace

String EnsureTrailingBackslash(const String& Path) {
    return IncludeTrailingPathDelimiter(Path);
}

String StripTrailingBackslash(const String& Path) {
    return ExcludeTrailingPathDelimiter(Path);
}

String AddDefaultExtension(const String& Path, const String& Extension) {
    if (Path.empty() || Extension.empty()) return Path;
    // With Extension "txt", Ext becomes ".txt". "notes" becomes "notes.txt", and "notes." has its
    // dot dropped and also becomes "notes.txt". "notes.TXT" is returned unchanged because SameText
    // ignores case.
    const String Ext = Extension[0] == u'.' ? Extension : u"." + Extension;
    if (SameText(ExtractFileExt(Path), Ext)) return Path;
    const String Base = Path.back() == u'.' ? Path.substr(0, Path.size() - 1) : Path;
    return Base + Ext;
}

bool IsUncPath(const String& Path) {
    if (Path.size() < 2 || Path[0] != PathDelim || Path[1] != PathDelim) return false;
    // The long form: //?/UNC/server...
    static const String LongForm = String(2, PathDelim) + u"?" + PathDelim + u"UNC";
    // In the long form only the segment after "//?/UNC/" is checked, using the share-name rules;
    // it must exist and follow a delimiter.
    if (StartsStr(LongForm, Path))
        return Path.size() > LongForm.size() && Path[LongForm.size()] == PathDelim &&
               IsShareName(Path, LongForm.size() + 1);
    size_t I = 2;
    const size_t ServerStart = I;
    while (I < Path.size() && Path[I] != PathDelim) {
        const Char C = Path[I];
        if (!IsAsciiLetter(C) && !(GetCharType(C) & C1_DIGIT) && C != u'-' && C != u'.' && C != u'_')
            return false;
        ++I;
    }
    // A path with no server characters, or with no delimiter after the server (as in "//host"), is
    // not a network path.
    if (I == ServerStart || I == Path.size()) return false;
    return IsShareName(Path, I + 1);
}

bool IsAbsolutePath(const String& Path) {
    if (Path.empty()) return false;
    // A network path also begins with PathDelim, so any path whose first character is the
    // delimiter counts as absolute.
    return IsUncPath(Path) || Path[0] == PathDelim;
}

bool FileExistsNotFolder(const String& Name) {
    return !Name.empty() && FileExists(Name);
}

String ModuleFileName(HMODULE Module) {
    return GetModuleFileName(Module);
}

void ReleaseModuleHandle(HMODULE& Handle) {
    if (!Handle) return;
    FreeLibrary(Handle);
    // Clearing the handle makes a second call return at once without calling FreeLibrary again.
    Handle = 0;
}

String WindowsFolder() {
    return String();
}

String TempFolder() {
    return StripTrailingBackslash(GetTempDir());
}

String UserAppDataFolder() {
    return GetAppDataDir();
}

String SpecialFolderPath(int FolderId) {
    // Only CSIDL_APPDATA maps to a folder; every other identifier gives "".
    return FolderId == CSIDL_APPDATA ? UserAppDataFolder() : String();
}

String GuidToText(const TGUID& Guid) {
    String Text = Format(u"{%.8x-%.4x-%.4x-%.2x%.2x-%.2x%.2x%.2x%.2x%.2x%.2x}",
                         {Guid.D1, Guid.D2, Guid.D3, Guid.D4[0], Guid.D4[1], Guid.D4[2], Guid.D4[3],
                          Guid.D4[4], Guid.D4[5], Guid.D4[6], Guid.D4[7]});
    // Format pads each field with zeros (D1 = 0x1A gives "0000001a"), and LowerCase then forces
    // lower case whatever case Format used.
    return LowerCase(Text);
}

void CopyChars(const String& Source, int SourceIndex, String& Dest, int Count, int DestIndex) {
    if (Count <= 0) return;
    const size_t From = static_cast<size_t>(SourceIndex), To = static_cast<size_t>(DestIndex);
    // N is clipped to what Source holds past From. Source "abc" with SourceIndex 1 and Count 5
    // copies only "bc". A From at or past the end copies nothing, though Dest may still grow to
    // DestIndex.
    const size_t N = std::min(static_cast<size_t>(Count), From < Source.size() ? Source.size() - From : 0);
    // Growing Dest pads it with default characters, which the copy then overwrites for the first N
    // of them.
    if (Dest.size() < To + N) Dest.resize(To + N);
    Source.copy(Dest.data() + To, N, From);
}

void ClearMemoryBlock(void* Buffer, int Size) {
    if (Size > 0) std::memset(Buffer, 0, static_cast<size_t>(Size));
}

int WindowsVersion() {
    return 0;
}

const TUtilSystemInfo& SystemInfo() {
    // The lambda runs once, on the first call, under C++'s thread-safe initialisation of
    // function-local statics; later calls return the same object.
    static const TUtilSystemInfo Info = [] {
        TUtilSystemInfo I;
        // hardware_concurrency may report 0 when the count cannot be determined, and that 0 is
        // stored as it is.
        I.ProcessorCount = static_cast<int>(std::thread::hardware_concurrency());
        I.PageSize = static_cast<int>(::sysconf(_SC_PAGESIZE));
        // No separate granularity is read; it is set equal to the page size.
        I.AllocationGranularity = I.PageSize;
        // The architecture is the one the program was compiled for, chosen by the compiler's
        // predefined macros.
        I.ProcessorArchitecture =
#if defined(__x86_64__)
            u"x86_64";
#elif defined(__aarch64__)
            u"aarch64";
#elif defined(__i386__)
            u"i686";
#elif defined(__arm__)
            u"armv7l";
#else
            u"";
#endif
        return I;
    }();
    return Info;
}

bool NativeSystemInfo(TUtilSystemInfo& Info) {
    // Info receives the cached figures first, so on failure it still holds SystemInfo.
    Info = SystemInfo();
    utsname Name;
    if (::uname(&Name) != 0) return false;
    // The machine field of uname names the running kernel's architecture, which can differ from
    // the compiled one.
    Info.ProcessorArchitecture = Utf8ToString(Name.machine);
    return true;
}
