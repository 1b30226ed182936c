/*
 * Stores application settings in an INI document, with paths mapped to a section and a key, and
 * keeps that document in step with a file on disk. Free functions escape line breaks and quote
 * blanks, so a value reads back exactly as written. The memory-file store works out the full file
 * name from FileName, Location and OnGetFileName; when one of these changes, it flushes to the old
 * file and reloads from the new one. The INI store resolves sections against DefaultSection and
 * keeps integers, floats and binary data as text. The file store reads and writes under an
 * optional per-file named mutex and, on flush, merges its own changes into whatever another writer
 * left on disk since the last read.
 */
#include "settings/KitAppIniStorage.h"

#include "settings/UtilBase64.h"
#include "settings/UtilConvert.h"
#include "settings/UtilFiles.h"
#include "settings/UtilSync.h"

#include "platform/base/Files.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settings store writes floats as the 10 bytes of the 80-bit extended type.
static_assert(std::numeric_limits<long double>::digits == 64, "long double is not the 80-bit extended type");
// Both float methods copy exactly this many bytes between the value and its hex text.
constexpr int ExtendedSize = 10;

// Starts the per-file mutex name and the timeout message, so every store on the same file asks for
// the same mutex.
const String SynchronizePrefix = u"TKitCustomAppStorage.Synchronize:";

// Item keys of a list: "Item" (any case) followed by a digit.
bool IsItemKey(const String& Key) {
    // Example: Item3 and item12 match; Item is too short and Items has no digit in fifth place.
    return Key.size() > 4 && StartsText(u"Item", Key) && Key[4] >= u'0' && Key[4] <= u'9';
}

} // namespace

// ---- Escaping and quoting ---------------------------------------------------------------------

String EscapeLineBreaks(const String& S) {
    String R;
    R.reserve(S.size());
    for (size_t I = 0; I < S.size(); ++I) {
        const Char C = S[I];
        // Backslashes are doubled, so text that already holds a backslash followed by n is not
        // read back as a line break.
        if (C == u'\\') {
            R += u"\\\\";
        } else if (C == u'\r' || C == u'\n') {
            R += u"\\n";
            // A CR LF pair becomes one escape, and so does a lone CR or LF; all three read back as
            // CR LF, so a file written with a lone LF reads back with CR LF.
            if (C == u'\r' && I + 1 < S.size() && S[I + 1] == u'\n') ++I;
        } else {
            R += C;
        }
    }
    return R;
}

String UnescapeLineBreaks(const String& S) {
    String R;
    R.reserve(S.size());
    for (size_t I = 0; I < S.size(); ++I) {
        // Only these two escapes are known; any other backslash, including one at the very end, is
        // kept as it stands.
        if (S[I] == u'\\' && I + 1 < S.size() && (S[I + 1] == u'\\' || S[I + 1] == u'n')) {
            R += S[I + 1] == u'\\' ? String(u"\\") : String(u"\r\n");
            ++I;
        } else {
            R += S[I];
        }
    }
    return R;
}

String QuoteBlanks(const String& S) {
    if (S.empty()) return S;
    // Whatever the reader trims at a value's ends: blanks and control characters.
    const bool Blanks = S.front() <= u' ' || S.back() <= u' ';
    // Text already wrapped in quotes is quoted once more, or reading would strip its real quotes:
    // "x" is written as ""x"" and reads back as "x".
    const bool Quotes = S.size() >= 2 && S.front() == u'"' && S.back() == u'"';
    return Blanks || Quotes ? u"\"" + S + u"\"" : S;
}

String UnquoteBlanks(const String& S) {
    // Strips exactly one pair; a single quote character is too short to count as a pair and stays.
    if (S.size() >= 2 && S.front() == u'"' && S.back() == u'"') return S.substr(1, S.size() - 2);
    return S;
}

// ---- The file-backed store --------------------------------------------------------------------

TKitCustomAppMemoryFileStorage::TKitCustomAppMemoryFileStorage(TComponent* AOwner)
    : TKitCustomAppStorage(AOwner) {}

bool TKitCustomAppMemoryFileStorage::MayFlushOrReload() const {
    // False while the component streams in or inside an update, so changing the file name or
    // location then only records the new name.
    return !ComponentState().Contains(csLoading) && !IsUpdating();
}

String TKitCustomAppMemoryFileStorage::ResolveCustomFileName(const String& AFileName) {
    String Name = AFileName;
    if (FOnGetFileName) FOnGetFileName(this, Name);
    return Name;
}

void TKitCustomAppMemoryFileStorage::UpdatePhysicalReadOnly() {
    // What the writer would not write; and a file that no one may write (no write bit) is
    // read-only also for a user whom the system would let write it (root).
    struct stat Info {};
    // False when the file does not exist, so a file not yet written is never read-only; 0222
    // covers the write bits of owner, group and others.
    FPhysicalReadOnly =
        FileExistsNotFolder(FFullFileName) &&
        (!FileMayBeWritten(FFullFileName) ||
         (::stat(StringToUtf8(FFullFileName).c_str(), &Info) == 0 && (Info.st_mode & 0222) == 0));
}

void TKitCustomAppMemoryFileStorage::UpdateFullFileName() {
    // No file name with a fixed location means no file; a custom location still asks
    // OnGetFileName, even with an empty name.
    if (FFileName.empty() && FLocation != flCustom) {
        FFullFileName.clear();
    } else {
        const String Translated = ActiveTranslateStringEngine()->TranslateString(FFileName);
        const String Name = ExtractFileName(Translated);
        switch (FLocation) {
        case flCustom:
            FFullFileName = ResolveCustomFileName(Translated);
            break;
        case flWindows:
            // There is no Windows folder here, so no file.
            FFullFileName =
                WindowsFolder().empty() ? String() : EnsureTrailingBackslash(WindowsFolder()) + Name;
            break;
        case flTemp:
            FFullFileName = EnsureTrailingBackslash(TempFolder()) + Name;
            break;
        case flExeFile:
            FFullFileName = EnsureTrailingBackslash(ProgramFolder()) + Name;
            break;
        case flUserFolder:
            FFullFileName = EnsureTrailingBackslash(UserAppDataFolder()) +
                            (IsAbsolutePath(Translated) ? Name : Translated);
            break;
        }
    }
    UpdatePhysicalReadOnly();
}

void TKitCustomAppMemoryFileStorage::WriteFileName(const String& Value) {
    // A name without an extension gets the default one, and both forms are compared, so setting
    // app while app.ini is current does nothing.
    const String Name =
        ExtractFileExt(Value).empty() ? AddDefaultExtension(Value, DefaultExtension()) : Value;
    if (Value == FFileName || Name == FFileName) return;
    // The current values go to the old file before the name changes, and the new file is read
    // after, so switching never writes one file's values into the other.
    if (MayFlushOrReload()) Flush();
    FFileName = Name;
    UpdateFullFileName();
    if (MayFlushOrReload()) Reload();
}

void TKitCustomAppMemoryFileStorage::WriteLocation(TFileLocation Value) {
    if (Value == FLocation) return;
    if (MayFlushOrReload()) Flush();
    FLocation = Value;
    UpdateFullFileName();
    if (MayFlushOrReload()) Reload();
}

void TKitCustomAppMemoryFileStorage::WriteOnGetFileName(const TKitAppStorageGetFileNameEvent& Value) {
    // An event cannot be compared, so each assignment flushes and reloads.
    if (MayFlushOrReload()) Flush();
    FOnGetFileName = Value;
    UpdateFullFileName();
    if (MayFlushOrReload()) Reload();
}

bool TKitCustomAppMemoryFileStorage::ReloadNeeded() const {
    if (IsUpdating()) return false;
    // The first access always loads; later ones reload only with AutoReload, and never inside an
    // update.
    return !FFileLoaded || AutoReload();
}

void TKitCustomAppMemoryFileStorage::Reload() {
    // Only marks the file as loaded and refreshes the read-only flag; the file store's override
    // does the reading.
    FFileLoaded = true;
    UpdatePhysicalReadOnly();
}

// ---- INI options ------------------------------------------------------------------------------

void TKitAppIniStorageOptions::Assign(TPersistent* Source) {
    // The INI options are copied only when the source is INI options too, and before the base
    // options.
    if (auto* S = dynamic_cast<TKitAppIniStorageOptions*>(Source)) {
        SetReplaceCRLF(S->ReplaceCRLF());
        SetPreserveLeadingTrailingBlanks(S->PreserveLeadingTrailingBlanks());
    }
    TKitAppStorageOptions::Assign(Source);
}

// ---- The INI mapping --------------------------------------------------------------------------

TKitCustomAppIniStorage::TKitCustomAppIniStorage(TComponent* AOwner)
    : TKitCustomAppMemoryFileStorage(AOwner) {}

TClass TKitCustomAppIniStorage::StorageOptionsClass() const {
    return TKitAppIniStorageOptions::StaticClass();
}

String TKitCustomAppIniStorage::ReadAsText() {
    return FIniFile.Text();
}

void TKitCustomAppIniStorage::WriteAsText(const String& Value) {
    FIniFile.SetText(Value);
    FlushIfNeeded();
}

String TKitCustomAppIniStorage::ResolveSection(const String& Section) const {
    String S = Section;
    // An empty or dot-led section hangs off DefaultSection: with DefaultSection Main, an empty
    // section gives Main and .Sub gives Main.Sub.
    if (S.empty() || S[0] == u'.') S = FDefaultSection + S;
    // Still empty or dot-led means no usable default section, and the access fails.
    if (S.empty() || S[0] == u'.')
        throw EKitAppStorageError(u"TKitAppIniFileStorage.ReadValue: Section undefined");
    return S;
}

void TKitCustomAppIniStorage::SplitIniPath(const String& Path, String& Section, String& Key) {
    SplitPath(Path, Section, Key);
}

String TKitCustomAppIniStorage::FolderSection(const String& Path) {
    const String Abs = AbsolutePath(Path);
    return Abs.empty() ? FDefaultSection : Abs;
}

bool TKitCustomAppIniStorage::IniValueExists(const String& Section, const String& Key) {
    ReloadIfNeeded();
    return FIniFile.ValueExists(ResolveSection(Section), Key);
}

String TKitCustomAppIniStorage::ReadValue(const String& Section, const String& Key) {
    ReloadIfNeeded();
    String Value = FIniFile.ReadString(ResolveSection(Section), Key, String());
    if (IniStorageOptions()->PreserveLeadingTrailingBlanks()) Value = UnquoteBlanks(Value);
    if (IniStorageOptions()->ReplaceCRLF()) Value = UnescapeLineBreaks(Value);
    return Value;
}

void TKitCustomAppIniStorage::WriteValue(const String& Section, const String& Key, const String& Value) {
    ReloadIfNeeded();
    // No line of a settings file holds a NUL: written, the file could not be read again.
    for (const String* Part : {&Section, &Key, &Value})
        if (Part->find(u'\0') != String::npos)
            throw EKitAppStorageError(u"The value \"" + Section + u"\\" + Key +
                                      u"\" holds the character U+0000, which a settings file cannot hold");
    String Text = Value;
    // Every value is escaped, so that every value reads back as it was written.
    if (IniStorageOptions()->ReplaceCRLF()) Text = EscapeLineBreaks(Text);
    // Quoting comes after escaping, and ReadValue undoes them in the opposite order, unquoting
    // first.
    if (IniStorageOptions()->PreserveLeadingTrailingBlanks()) Text = QuoteBlanks(Text);
    FIniFile.WriteString(ResolveSection(Section), Key, Text);
    FlushIfNeeded();
}

void TKitCustomAppIniStorage::DeleteIniValue(const String& Section, const String& Key) {
    ReloadIfNeeded();
    // Both empty would make ResolveSection throw, so the key lookup is skipped and the path is
    // taken as a folder at once.
    if (!Section.empty() || !FDefaultSection.empty()) {
        // An existing key is deleted and that ends it; otherwise the path names a folder.
        if (FIniFile.DeleteKey(ResolveSection(Section), Key)) {
            FlushIfNeeded();
            return;
        }
    }
    // A folder: its section and the sections below it, so that nothing of it stays behind.
    const String Folder = Section.empty() ? Key : Section + u"\\" + Key;
    const String Below = Folder + u"\\";
    if (FIniFile.EraseSections(
            [&](const String& Name) { return SameText(Name, Folder) || StartsText(Below, Name); }))
        FlushIfNeeded();
}

void TKitCustomAppIniStorage::ListFolders(const String& Path, TStrings* Strings, bool ReportListAsValue) {
    ReloadIfNeeded();
    const String Abs = AbsolutePath(Path);
    // Only sections under this prefix count, and each adds just its first part below it: for
    // AbsolutePath A, the section A\B\C lists B.
    const String Prefix = Abs.empty() ? String() : Abs + u"\\";
    TUpdateBracket Update(*Strings);
    for (const String& Section : FIniFile.SectionNames()) {
        if (!Prefix.empty() && !StartsText(Prefix, Section)) continue;
        // With lists reported as values, a section holding Count is a list, and ListValueNames
        // names it instead.
        if (ReportListAsValue && FIniFile.ValueExists(Section, u"Count")) continue;
        String Name = Section.substr(Prefix.size());
        const size_t Cut = Name.find(u'\\');
        if (Cut != String::npos) Name.resize(Cut);
        // At the root, the default section is not shown as a folder.
        if (Prefix.empty() && SameText(Name, FDefaultSection)) continue;
        // Strings is not cleared here; IndexOf skips duplicates, so a name shared by several
        // sections appears once.
        if (!Name.empty() && Strings->IndexOf(Name) < 0) Strings->Add(Name);
    }
}

void TKitCustomAppIniStorage::ListValueNames(const String& Path, TStrings* Strings, bool ReportListAsValue) {
    ReloadIfNeeded();
    const String Section = FolderSection(Path);
    TUpdateBracket Update(*Strings);
    Strings->Clear();
    for (const String& Key : FIniFile.SectionKeys(Section))
        Strings->Add(Key);
    // A list stored in the folder itself shows as one empty name in place of its Count and Item
    // keys.
    if (ReportListAsValue && FIniFile.ValueExists(Section, u"Count")) {
        for (int I = Strings->Count() - 1; I >= 0; --I)
            if (SameText(Strings->Strings(I), u"Count") || IsItemKey(Strings->Strings(I))) Strings->Delete(I);
        Strings->Add(String());
    }
    if (ReportListAsValue) {
        // The lists right below the folder: ListFolders leaves them out, so they are told here,
        // as values, or they would be listed nowhere.
        const String Prefix = Section.empty() ? String() : Section + u"\\";
        for (const String& Name : FIniFile.SectionNames()) {
            if (!StartsText(Prefix, Name) || !FIniFile.ValueExists(Name, u"Count")) continue;
            const String Child = Name.substr(Prefix.size());
            if (!Child.empty() && Child.find(u'\\') == String::npos && Strings->IndexOf(Child) < 0)
                Strings->Add(Child);
        }
    }
}

bool TKitCustomAppIniStorage::IsFolderAt(const String& Path, bool ListIsValue) {
    ReloadIfNeeded();
    const String Section = FolderSection(Path);
    // A folder without a section of its own still exists when some section lies below it.
    if (!FIniFile.SectionExists(Section)) {
        if (Section.empty()) return false;
        const String Prefix = Section + u"\\";
        for (const String& Name : FIniFile.SectionNames())
            if (StartsText(Prefix, Name)) return true;
        return false;
    }
    // A list section counts as a folder only when it holds keys other than Count and the Item
    // entries.
    if (ListIsValue && FIniFile.ValueExists(Section, u"Count")) {
        for (const String& Key : FIniFile.SectionKeys(Section))
            if (!SameText(Key, u"Count") && !IsItemKey(Key)) return true;
        return false;
    }
    return true;
}

bool TKitCustomAppIniStorage::PathExistsAt(const String& Path) {
    ReloadIfNeeded();
    return FIniFile.SectionExists(AbsolutePath(Path));
}

bool TKitCustomAppIniStorage::ValueStoredAt(const String& Path) {
    String Section, Key;
    SplitIniPath(Path, Section, Key);
    return IniValueExists(Section, Key);
}

void TKitCustomAppIniStorage::DeleteValueAt(const String& Path) {
    String Section, Key;
    SplitIniPath(Path, Section, Key);
    DeleteIniValue(Section, Key);
}

void TKitCustomAppIniStorage::DeleteSubTreeAt(const String& Path) {
    // Reloads only with AutoReload, and never inside an update.
    if (AutoReload() && !IsUpdating()) Reload();
    const String Abs = AbsolutePath(Path);
    const String Below = Abs + u"\\";
    const int Erased = FIniFile.EraseSections(
        [&](const String& Name) { return Abs.empty() || SameText(Name, Abs) || StartsText(Below, Name); });
    // When nothing was erased, nothing is written.
    if (Erased > 0) FlushIfNeeded();
}

int TKitCustomAppIniStorage::RawReadInteger(const String& Path, int Default) {
    String Section, Key;
    SplitIniPath(Path, Section, Key);
    if (!IniValueExists(Section, Key)) return Default;
    const String Text = ReadValue(Section, Key);
    // A value that exists but is empty reads as 0, not as Default.
    return Text.empty() ? 0 : StrToInt(Text);
}

void TKitCustomAppIniStorage::RawWriteInteger(const String& Path, int Value) {
    String Section, Key;
    SplitIniPath(Path, Section, Key);
    WriteValue(Section, Key, IntToStr(Value));
}

long double TKitCustomAppIniStorage::RawReadFloat(const String& Path, long double Default) {
    String Section, Key;
    SplitIniPath(Path, Section, Key);
    if (!IniValueExists(Section, Key)) return Default;
    Byte Bytes[sizeof(long double)] = {};
    // Hex text that yields fewer than ten bytes counts as unreadable and gives Default; the bytes
    // past the tenth stay zero.
    if (HexTextToBin(ReadValue(Section, Key), Bytes, ExtendedSize) < ExtendedSize) return Default;
    long double Value = 0;
    std::memcpy(&Value, Bytes, ExtendedSize);
    return Value;
}

void TKitCustomAppIniStorage::RawWriteFloat(const String& Path, long double Value) {
    String Section, Key;
    SplitIniPath(Path, Section, Key);
    Byte Bytes[sizeof(long double)] = {};
    std::memcpy(Bytes, &Value, ExtendedSize);
    WriteValue(Section, Key, BinToHexText(Bytes, ExtendedSize));
}

String TKitCustomAppIniStorage::RawReadString(const String& Path, const String& Default) {
    String Section, Key;
    SplitIniPath(Path, Section, Key);
    if (!IniValueExists(Section, Key)) return Default;
    return ReadValue(Section, Key);
}

void TKitCustomAppIniStorage::RawWriteString(const String& Path, const String& Value) {
    String Section, Key;
    SplitIniPath(Path, Section, Key);
    WriteValue(Section, Key, Value);
}

int TKitCustomAppIniStorage::RawReadBinary(const String& Path, void* Buffer, int Size) {
    String Section, Key;
    SplitIniPath(Path, Section, Key);
    if (!IniValueExists(Section, Key)) return 0;
    // A missing value gives 0 bytes; otherwise the count HexTextToBin returns.
    return HexTextToBin(ReadValue(Section, Key), Buffer, Size);
}

void TKitCustomAppIniStorage::RawWriteBinary(const String& Path, const void* Buffer, int Size) {
    String Section, Key;
    SplitIniPath(Path, Section, Key);
    WriteValue(Section, Key, BinToHexText(Buffer, Size));
}

// ---- The INI file store -----------------------------------------------------------------------

void TKitAppIniFileStorage::Published(TPublisher<TKitAppIniFileStorage>& P) {
    using S = TKitAppIniFileStorage;
    P.Property(u"AutoFlush", &S::AutoFlush, &S::SetAutoFlush).Default(false);
    P.Property(u"AutoReload", &S::AutoReload, &S::SetAutoReload).Default(false);
    P.Property(u"FileName", &S::FileName, &S::SetFileName);
    P.Property(u"FlushOnDestroy", &S::FlushOnDestroy, &S::SetFlushOnDestroy).Default(true);
    P.Property(u"Location", &S::Location, &S::SetLocation).Default(flExeFile);
    P.Property(u"DefaultSection", &S::DefaultSection, &S::SetDefaultSection);
    P.Property(u"SubStorages", &S::SubStorages, &S::SetSubStorages);
    P.Property(u"OnGetFileName", &S::OnGetFileName, &S::SetOnGetFileName);
    P.Property(u"SynchronizeFlushReload", &S::SynchronizeFlushReload, &S::SetSynchronizeFlushReload)
        .Default(false);
    P.Property(u"ReadOnly", &S::ReadOnly, &S::SetReadOnly).Default(false);
}

TKitAppIniFileStorage::TKitAppIniFileStorage(TComponent* AOwner) : TKitCustomAppIniStorage(AOwner) {}

TKitAppIniFileStorage::~TKitAppIniFileStorage() {
    FlushOnDestruction();
}

String TKitAppIniFileStorage::SynchronizeMutexName(const String& AFullFileName) {
    // The full file name goes in as UTF-8 and comes out through EncodeMutexNameBase64, so the same
    // file always gives the same mutex name.
    return SynchronizePrefix + Utf8ToString(EncodeMutexNameBase64(StringToUtf8(AFullFileName)));
}

template <class F> void TKitAppIniFileStorage::RunSynchronized(F Action) {
    // Without SynchronizeFlushReload, the action runs with no lock at all.
    if (!SynchronizeFlushReload()) {
        Action();
        return;
    }
    TUtilMutex Mutex(SynchronizeMutexName(FullFileName()), false);
    // Waits with no time limit; any result other than signaled fails the flush or reload.
    if (Mutex.WaitForever() != wrSignaled)
        throw Exception(Format(u"%s: Mutex Timeout", {SynchronizePrefix + FullFileName()}));
    // Releases the mutex even when the action throws.
    TScopeExit Release([&] { Mutex.Release(); });
    Action();
}

void TKitAppIniFileStorage::Flush() {
    // Nothing is written without a file name, for a read-only store, or at design time.
    if (FullFileName().empty() || ReadOnly() || ComponentState().Contains(csDesigning)) return;
    // Reported when it was read; the user hears of the file once.
    if (FUnreadable) return;
    try {
        const String Folder = ExtractFileDir(FullFileName());
        // Missing folders are created first; errno gives the system's reason when that fails.
        if (!Folder.empty() && !DirectoryExists(Folder) && !ForceDirectories(Folder))
            throw EFCreateError(u"Cannot create folder \"" + Folder + u"\". " +
                                Utf8ToString(std::strerror(errno)));
        RunSynchronized([this] {
            TFileStamp Now;
            // Merged into the file as it stands when another writer changed it meanwhile, or when
            // the values this store started from stand for the file read: then only what changed
            // since is written, and the rest of the file stays as it is.
            if (FOnDiskFile == FullFileName() && GetFileStamp(FullFileName(), Now) &&
                (!(Now == FOnDiskStamp) || FStartingValues)) {
                // Theirs is the file as it stands, and Base is what this store last read or
                // started from; the changes from Base to IniFile are applied onto Theirs.
                TKitIniDocument Theirs;
                bool Read = true;
                try {
                    Theirs.LoadFromFile(FullFileName());
                } catch (const Exception&) {
                    Read = false; // nothing there to keep
                }
                if (Read) {
                    TKitIniDocument Base;
                    // With FOnDiskRead set, the document's own text read is the base; otherwise it
                    // is the text saved earlier by TakeAsRead or WriteAsText.
                    Base.SetUtf8Text(FOnDiskRead ? AnsiString(IniFile().TextRead()) : FOnDisk);
                    Theirs.MergeChanges(Base, IniFile());
                    // The file as it stands now keeps its encoding: one read as UTF-8 would
                    // otherwise go back to the code page this store read earlier.
                    if (IniFile().Encoding() != FOnDiskEncoding) Theirs.SetEncoding(IniFile().Encoding());
                    // The merged document replaces this store's, so the save below writes both
                    // sets of changes.
                    IniFile() = std::move(Theirs);
                }
            }
            IniFile().SaveToFile(FullFileName()); // what it wrote is now its text read
            // Records the file, its encoding and its stamp, so the next flush can tell whether
            // anyone else has written since.
            RememberOnDisk();
        });
    } catch (const Exception& E) {
        // Where no handler hears it, the refusal is raised: settings not kept are never dropped.
        if (!OnError) throw;
        OnError(this, E.Message());
    }
}

void TKitAppIniFileStorage::RememberOnDisk() {
    FOnDiskRead = true;
    // The text just written is now the base, so the starting values no longer force a merge.
    FStartingValues = false;
    FOnDisk = AnsiString();
    FOnDiskFile = FullFileName();
    FOnDiskEncoding = IniFile().Encoding();
    // Stamped after the write; Reload replaces this stamp with one taken before its read.
    GetFileStamp(FOnDiskFile, FOnDiskStamp);
}

void TKitAppIniFileStorage::TakeAsRead() {
    // Saves the current content as the base of the next merge; FStartingValues forces that merge
    // even when the file's stamp has not changed.
    FOnDisk = IniFile().Utf8Text();
    FOnDiskRead = false;
    FStartingValues = true;
}

// The text set replaces the text read, which is what the file held until the store writes.
void TKitAppIniFileStorage::WriteAsText(const String& Value) {
    // Only the first replacement saves the text read; later ones keep that base, so the next flush
    // still merges against the file's content.
    if (FOnDiskRead) {
        FOnDisk = IniFile().TextRead();
        FOnDiskRead = false;
    }
    TKitCustomAppIniStorage::WriteAsText(Value);
}

void TKitAppIniFileStorage::Reload() {
    // Inside an update or at design time, the document stays as it is.
    if (IsUpdating() || ComponentState().Contains(csDesigning)) return;
    TKitCustomAppMemoryFileStorage::Reload();
    // Cleared before each attempt, so a file that becomes readable again can be flushed once more.
    FUnreadable = false;
    if (!FileExistsNotFolder(FullFileName())) {
        // A new file is written in the system code page, whatever the last one used.
        IniFile().Clear();
        IniFile().SetEncoding(nullptr);
        RememberOnDisk();
        return;
    }
    try {
        RunSynchronized([this] {
            // Stamped before it is read: a change made meanwhile is found at the next flush.
            TFileStamp Before;
            GetFileStamp(FullFileName(), Before);
            IniFile().LoadFromFile(FullFileName());
            RememberOnDisk();
            FOnDiskStamp = Before;
        });
    } catch (const Exception& E) {
        // Flush does nothing while this is set, so a file that could not be read is not written
        // over with an empty document.
        FUnreadable = true;
        // The document is emptied, and the error is raised again as a storage error that names the
        // file.
        IniFile().Clear();
        RememberOnDisk();
        throw EKitAppStorageError(u"The settings file \"" + FullFileName() + u"\" cannot be read: " +
                                  E.Message());
    }
}
