/*
 * Reads and changes ini files on disk through a parse cache keyed by expanded path and checked
 * against each file's stamp. Reads share the cached const document. Every write goes through
 * ModifyProfile: it takes the process-wide mutex, then a lock on the folder, reloads the file,
 * edits the parse or a copy, writes the file and caches the new parse. TIniFile calls these
 * private-profile functions on every access. TMemIniFile keeps its own document and touches the
 * disk only in its constructor and UpdateFile. TCustomIniFile builds its typed reads and writes on
 * ReadString and WriteString.
 */
#include "platform/base/Ini.h"

#include "platform/base/Lists.h"

#include "platform/base/CharTypes.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/FilesPrivate.h"
#include "platform/base/IniDocument.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace {

// --- The parse cache ---------------------------------------------------------------------

struct TCacheEntry {
    // A cached parse is used only while a fresh stat gives an equal stamp; any mismatch means the
    // file changed and it is parsed again.
    TFileStamp Stamp;
    std::shared_ptr<const TIniDocument> Document;
};

// When the cache is full, a new path clears every entry rather than evicting one: the 65th
// distinct path leaves one entry, its own.
constexpr size_t MaxCachedFiles = 64;

std::mutex CacheLock;
std::unordered_map<AnsiString, TCacheEntry> Cache; // by expanded path
std::mutex WriteLock;                              // one read-modify-write at a time within the process

// One shared, never-changed document stands for missing files and empty names; TakeForChange
// copies it because it is never the cached entry.
const std::shared_ptr<const TIniDocument>& EmptyDocument() {
    static const std::shared_ptr<const TIniDocument> Empty = std::make_shared<TIniDocument>();
    return Empty;
}

void Remember(const AnsiString& Path, const struct stat& St, std::shared_ptr<const TIniDocument> Doc) {
    std::lock_guard G(CacheLock);
    if (Cache.size() >= MaxCachedFiles && !Cache.count(Path)) Cache.clear();
    Cache.insert_or_assign(Path, TCacheEntry{TFileStamp(St), std::move(Doc)});
}

// The parsed file at Path: 0, ENOENT with an empty document for a missing file, or another
// errno value (with an empty document) for a file that cannot be read.
int LoadProfile(const AnsiString& Path, std::shared_ptr<const TIniDocument>& Doc) {
    // Set first so that every early return leaves Doc pointing at the empty document rather than
    // at a previous value.
    Doc = EmptyDocument();
    struct stat St;
    // A path running through a regular file (ENOTDIR) counts as a missing file, not as a read
    // error.
    if (stat(Path.c_str(), &St) != 0) return errno == ENOTDIR ? ENOENT : errno;
    {
        std::lock_guard G(CacheLock);
        auto It = Cache.find(Path);
        if (It != Cache.end() && It->second.Stamp == TFileStamp(St)) {
            Doc = It->second.Document;
            return 0;
        }
    }
    AnsiString Bytes;
    // On a read error the errno value is returned and Doc stays the empty document; nothing is
    // cached.
    if (int R = ReadWholeFile(Path, Bytes, &St)) return R;
    auto Parsed = std::make_shared<TIniDocument>();
    Parsed->Parse(Bytes);
    Remember(Path, St, Parsed);
    Doc = std::move(Parsed);
    return 0;
}

// The document to change for a write: the cached parse itself when nobody else holds it (it
// leaves the cache until the write succeeds), else a copy. Saves copying a large file's lines on
// each write.
std::shared_ptr<TIniDocument> TakeForChange(const AnsiString& Path, std::shared_ptr<const TIniDocument> Doc) {
    {
        std::lock_guard G(CacheLock);
        auto It = Cache.find(Path);
        // A count of two means only the cache and this call's by-value parameter hold the parse. A
        // reader still holding it raises the count to three or more, and then a copy is edited
        // instead.
        if (It != Cache.end() && It->second.Document == Doc && Doc.use_count() == 2) {
            Cache.erase(It);
            return std::const_pointer_cast<TIniDocument>(Doc); // made non-const by LoadProfile
        }
    }
    // Copies when the parse is shared, not cached (such as the empty document for a missing file),
    // or already replaced in the cache.
    return std::make_shared<TIniDocument>(*Doc);
}

AnsiString ProfilePath(const String& FileName) {
    return ToSysPath(ExpandFileName(FileName));
}

std::shared_ptr<const TIniDocument> ReadProfile(const String& FileName) {
    std::shared_ptr<const TIniDocument> Doc;
    if (!FileName.empty())
        LoadProfile(ProfilePath(FileName), Doc);
    else
        Doc = EmptyDocument();
    return Doc;
}

// Holds an exclusive lock on a folder while a file in it is read, changed and replaced, so
// that two processes changing the same file do not lose each other's change. Best effort: a
// folder that cannot be opened is not locked (the write then fails or goes on alone).
class TFolderLock {
public:
    explicit TFolderLock(const AnsiString& Path) {
        size_t Slash = Path.rfind('/');
        // The folder keeps its trailing slash: "/data/app.ini" locks "/data/", and "app.ini" locks
        // ".".
        AnsiString Folder = Slash == AnsiString::npos ? "." : Path.substr(0, Slash + 1);
        FFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // flock is retried only when a signal interrupts it; any other failure leaves the folder
        // unlocked.
        if (FFd >= 0)
            while (flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~TFolderLock() {
        if (FFd >= 0) close(FFd); // releases the lock
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    int FFd = -1;
};

// Change reports whether it altered the document. The result is false with errno set when the name
// is empty, the file cannot be read or the write fails.
bool ModifyProfile(const String& FileName, const std::function<bool(TIniDocument&)>& Change) {
    if (FileName.empty()) {
        errno = ENOENT;
        return false;
    }
    String Full = ExpandFileName(FileName);
    AnsiString Path = ToSysPath(Full);
    // The mutex serialises threads of this process and the folder lock serialises other processes;
    // the mutex is always taken first.
    std::lock_guard G(WriteLock);
    TFolderLock Lock(Path);
    std::shared_ptr<const TIniDocument> Current;
    // Loaded under both locks, so the change applies to the latest contents on disk, not to a
    // parse made before another writer finished.
    int R = LoadProfile(Path, Current);
    if (R != 0 && R != ENOENT) {
        errno = R; // never replace contents that could not be read
        return false;
    }
    std::shared_ptr<TIniDocument> Doc = TakeForChange(Path, std::move(Current));
    struct stat St;
    if (!Change(*Doc)) { // nothing to change: the file stays as it is, and so does its parse
        // TakeForChange may have taken the parse out of the cache, so it goes back under the
        // current stamp; a file that is still missing caches nothing.
        if (stat(Path.c_str(), &St) == 0) Remember(Path, St, std::move(Doc));
        return true;
    }
    // Remember uses the stat that WriteFileSafeStat fills in. On failure the edited parse is
    // dropped, and the next read parses the file again.
    if (!WriteFileSafeStat(Full, Doc->Serialize(), &St)) return false;
    Remember(Path, St, std::move(Doc));
    return true;
}

// Strips only a matching pair at both ends: "\"a b\"" gives a b, while a lone "\"" is returned
// unchanged.
String Unquoted(const String& S) {
    if (S.size() >= 2 && S.front() == u'"' && S.back() == u'"') return S.substr(1, S.size() - 2);
    return S;
}

// --- Numbers -----------------------------------------------------------------------------

// Numbers in files do not follow the user's separators: "." always.
const TFormatSettings& FileFormat() {
    static const TFormatSettings Settings;
    return Settings;
}

[[noreturn]] void RaiseWriteError(const String& FileName) {
    throw EIniFileException(u"Unable to write to " + FileName);
}

} // namespace

// --- The private-profile calls ------------------------------------------------------------

String GetPrivateProfileString(const String& Section, const String& Key, const String& Default,
                               const String& FileName) {
    auto Doc = ReadProfile(FileName);
    const std::optional<String> V = Doc->FindValue(Section, Key);
    // Values read through this call lose their surrounding quotes; TMemIniFile::ReadString returns
    // them as stored.
    return V ? Unquoted(*V) : Default;
}

// Parses an optional sign, an optional 0x prefix and then digits until the first non-digit: "0x1F"
// gives 31 and "-12abc" gives -12. A value with no leading digits gives 0; only a missing or empty
// value gives Default.
int GetPrivateProfileInt(const String& Section, const String& Key, int Default, const String& FileName) {
    String S = GetPrivateProfileString(Section, Key, String(), FileName);
    if (S.empty()) return Default;
    size_t I = 0;
    bool Negative = false;
    if (S[I] == u'+' || S[I] == u'-') Negative = S[I++] == u'-';
    unsigned Base = 10;
    if (I + 1 < S.size() && S[I] == u'0' && (S[I + 1] == u'x' || S[I + 1] == u'X')) {
        Base = 16;
        I += 2;
    }
    std::uint32_t Acc = 0; // wraps like the 32-bit result it becomes
    // In base 10 the letters a to f have values of 10 and up, so they end the number rather than
    // being read as digits.
    for (; I < S.size() && unsigned(HexDigitValue(S[I])) < Base; ++I) // (-1 is no digit)
        Acc = Acc * Base + unsigned(HexDigitValue(S[I]));
    // Negating in unsigned arithmetic keeps overflow defined: "4294967295" gives -1, and
    // "-2147483648" gives INT_MIN.
    return std::int32_t(Negative ? 0u - Acc : Acc);
}

bool WritePrivateProfileString(const String& Section, const std::optional<String>& Key,
                               const std::optional<String>& Value, const String& FileName) {
    // A missing Key erases the whole section and a missing Value deletes the key. Each document
    // call reports whether anything changed, so an unchanged file is not rewritten.
    return ModifyProfile(FileName, [&](TIniDocument& Doc) {
        if (!Key) return Doc.EraseSection(Section);
        if (!Value) return Doc.DeleteKey(Section, *Key);
        return Doc.WriteValue(Section, *Key, *Value);
    });
}

std::vector<String> GetPrivateProfileSection(const String& Section, const String& FileName) {
    return ReadProfile(FileName)->SectionLines(Section);
}

std::vector<String> GetPrivateProfileSectionNames(const String& FileName) {
    return ReadProfile(FileName)->SectionNames();
}

bool WritePrivateProfileSection(const String& Section, const std::vector<String>& Lines,
                                const String& FileName) {
    return ModifyProfile(FileName, [&](TIniDocument& Doc) {
        // Comparing the serialised text before and after tells whether the file needs writing; an
        // identical section leaves the file untouched.
        AnsiString Before = Doc.Serialize();
        Doc.WriteSection(Section, Lines);
        return Doc.Serialize() != Before;
    });
}

// --- TCustomIniFile ------------------------------------------------------------------------

int TCustomIniFile::ReadInteger(const String& Section, const String& Ident, int Default) const {
    int V;
    // Unlike GetPrivateProfileInt, the value is trimmed and must parse as a whole; anything else,
    // such as "12abc", gives Default.
    return TryStrToInt(Trim(ReadString(Section, Ident, String())), V) ? V : Default;
}

void TCustomIniFile::WriteInteger(const String& Section, const String& Ident, int Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const String& Section, const String& Ident, bool Default) const {
    // Any integer other than zero is true; a value that is not an integer gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
    WriteString(Section, Ident, Value ? u"1" : u"0");
}

double TCustomIniFile::ReadFloat(const String& Section, const String& Ident, double Default) const {
    double V;
    return TryStrToFloat(Trim(ReadString(Section, Ident, String())), V, FileFormat()) ? V : Default;
}

void TCustomIniFile::WriteFloat(const String& Section, const String& Ident, double Value) {
    WriteString(Section, Ident, FloatToStr(Value, FileFormat()));
}

bool TCustomIniFile::SectionExists(const String& Section) const {
    // This version counts a section only if it has at least one key; TIniFile and TMemIniFile ask
    // the document directly instead.
    return !ReadSectionKeys(Section).empty();
}

bool TCustomIniFile::ValueExists(const String& Section, const String& Ident) const {
    for (const String& K : ReadSectionKeys(Section))
        if (AnsiSameText(K, Ident)) return true;
    return false;
}

std::vector<String> TCustomIniFile::ReadSectionValues(const String& Section) const {
    std::vector<String> Lines;
    for (const String& K : ReadSectionKeys(Section))
        Lines.push_back(K + u'=' + ReadString(Section, K, String()));
    return Lines;
}

// --- TIniFile ------------------------------------------------------------------------------

String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
    return GetPrivateProfileString(Section, Ident, Default, FileName());
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    // A failed write surfaces as EIniFileException naming the file; errno from ModifyProfile is
    // not part of the message.
    if (!WritePrivateProfileString(Section, Ident, Value, FileName())) RaiseWriteError(FileName());
}

bool TIniFile::SectionExists(const String& Section) const {
    return ReadProfile(FileName())->SectionExists(Section);
}

bool TIniFile::ValueExists(const String& Section, const String& Ident) const {
    return ReadProfile(FileName())->KeyExists(Section, Ident);
}

std::vector<String> TIniFile::ReadSectionNames() const {
    return ReadProfile(FileName())->SectionNames();
}

std::vector<String> TIniFile::ReadSectionKeys(const String& Section) const {
    return ReadProfile(FileName())->SectionKeys(Section);
}

void TIniFile::EraseSection(const String& Section) {
    if (!WritePrivateProfileString(Section, std::nullopt, std::nullopt, FileName()))
        RaiseWriteError(FileName());
}

void TIniFile::DeleteKey(const String& Section, const String& Ident) {
    if (!WritePrivateProfileString(Section, Ident, std::nullopt, FileName())) RaiseWriteError(FileName());
}

// --- TMemIniFile ---------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const String& FileName)
    : TCustomIniFile(FileName), FDocument(std::make_unique<TIniDocument>()) {
    // With no file name the document stays in memory only, and UpdateFile then throws.
    if (FileName.empty()) return;
    AnsiString Bytes;
    // This read bypasses the parse cache, so the document is this object's own and its edits stay
    // private until UpdateFile.
    int R = ReadWholeFile(ProfilePath(FileName), Bytes, nullptr);
    // A missing file gives an empty document; any other read error throws.
    if (R != 0 && R != ENOENT) throw FileOpenError(FileName, R);
    FDocument->Parse(Bytes);
}

TMemIniFile::~TMemIniFile() = default;

bool TMemIniFile::CaseSensitive() const {
    return FDocument->CaseSensitive();
}
void TMemIniFile::SetCaseSensitive(bool Value) {
    FDocument->SetCaseSensitive(Value);
}

String TMemIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
    std::optional<String> V = FDocument->FindValue(Section, Ident);
    return V ? std::move(*V) : Default;
}

void TMemIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    FDocument->WriteValue(Section, Ident, Value);
}

bool TMemIniFile::SectionExists(const String& Section) const {
    return FDocument->SectionExists(Section);
}

bool TMemIniFile::ValueExists(const String& Section, const String& Ident) const {
    return FDocument->KeyExists(Section, Ident);
}

std::vector<String> TMemIniFile::ReadSectionNames() const {
    return FDocument->SectionNames();
}

std::vector<String> TMemIniFile::ReadSectionKeys(const String& Section) const {
    return FDocument->SectionKeys(Section);
}

void TMemIniFile::EraseSection(const String& Section) {
    FDocument->EraseSection(Section);
}

void TMemIniFile::DeleteKey(const String& Section, const String& Ident) {
    FDocument->DeleteKey(Section, Ident);
}

void TMemIniFile::UpdateFile() {
    // Writes the whole document, changed or not. The shared cache sees the new file through its
    // changed stamp.
    if (FileName().empty() || !WriteFileSafe(FileName(), FDocument->Serialize())) RaiseWriteError(FileName());
}

namespace {

void FillList(TStrings* Strings, const std::vector<String>& Lines) {
    TUpdateBracket Update(*Strings);
    // The list is cleared first, so its contents are replaced, not appended to.
    Strings->Clear();
    for (const String& L : Lines)
        Strings->Add(L);
}

} // namespace

void TCustomIniFile::ReadSections(TStrings* Strings) const {
    FillList(Strings, ReadSectionNames());
}

void TCustomIniFile::ReadSection(const String& Section, TStrings* Strings) const {
    FillList(Strings, ReadSectionKeys(Section));
}

void TCustomIniFile::ReadSectionValues(const String& Section, TStrings* Strings) const {
    FillList(Strings, ReadSectionValues(Section));
}
