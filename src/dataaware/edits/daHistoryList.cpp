/*
 * A string history kept in FList, loaded from and saved to either an INI section or a binary
 * registry value under HKEY_CURRENT_USER. Entries are merged into a caller's list, such as a combo
 * box's items. Load and Save take the storage from FStorageType and the location from GetFileName.
 * Without a section or a name, Load only merges and Save does nothing. The registry form goes
 * through SaveToStream and LoadFromStream as UTF-8 lines; the INI form writes one key per entry,
 * named by its index. A successful Load sets FLoaded, and the destructor then saves. MaxSize keeps
 * only the newest entries, those at the end of the list.
 */
#include "dataaware/edits/daHistoryList.h"

#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Encoding.h"
#include "platform/base/Files.h"
#include "platform/base/Ini.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Barrier.h"

#include <vector>

namespace {
// The library-wide file of grid layouts and history lists: the application's settings.
String daHistoryDefaultIniFileName() {
    // Empty when there are no global settings, which lets GetFileName fall through to its next
    // choice.
    return daGlobalIntl ? daGlobalIntl->IniFileName : String();
}
} // namespace

TdaHistoryList::TdaHistoryList() : FList(std::make_unique<TStringList>()) {}

TdaHistoryList::~TdaHistoryList() {
    // Entries added after the first load persist even when the combo box did not save them.
    // A destructor cannot raise; entries not kept are told as any failure is.
    if (FLoaded && !(Owner && Owner->ComponentState().Contains(csDesigning))) {
        // Save can throw from the registry or file calls; the handler reports the error instead of
        // letting it leave the destructor.
        try {
            Save();
        } catch (...) {
            HandleGuiException(nullptr);
        }
    }
}

void TdaHistoryList::Published(TPublisher<TdaHistoryList>& P) {
    P.Property(u"Section", &TdaHistoryList::Section, &TdaHistoryList::SetSection);
    P.Property(u"FileName", &TdaHistoryList::FileName, &TdaHistoryList::SetFileName);
    P.Property(u"MaxSize", &TdaHistoryList::MaxSize, &TdaHistoryList::SetMaxSize).Default(-1);
    P.Property(u"StorageType", &TdaHistoryList::StorageType, &TdaHistoryList::SetStorageType)
        .Default(stIniFile);
    P.Property(u"Enabled", &TdaHistoryList::Enabled, &TdaHistoryList::SetEnabled).Default(false);
    P.Property(u"MRUEnabled", &TdaHistoryList::MRUEnabled, &TdaHistoryList::SetMRUEnabled).Default(false);
    P.Property(u"MRUMaxSize", &TdaHistoryList::MRUMaxSize, &TdaHistoryList::SetMRUMaxSize).Default(2);
}

String TdaHistoryList::GetFileName() const {
    // Order of choice: this list's own FileName, then the library-wide name, then an INI file
    // named after the program.
    if (!FFileName.empty()) return FFileName;
    const String Global = daHistoryDefaultIniFileName();
    if (!Global.empty()) return Global;
    // Only an INI file falls back to one named after the program.
    if (FStorageType == stIniFile && Owner && !Owner->ComponentState().Contains(csDesigning)) {
        String Name;
        daFileNameNoExt(ProgramFile(), Name);
        // A program file without an extension is named as it stands, not ".ini".
        if (Name.empty()) Name = ExtractFileName(ProgramFile());
        // An empty result makes Load only merge and Save do nothing.
        return Name.empty() ? String() : Name + u".ini";
    }
    return {};
}

// Zero unless both the list and MRU are enabled; otherwise MRUMaxSize is clamped to the list size
// and to zero. Example: MRUMaxSize 2 with one entry gives 1, and MRUMaxSize -3 gives 0.
int TdaHistoryList::EffectiveMRUCount() const {
    if (!FEnabled || !FMRUEnabled) return 0;
    return std::max(0, std::min(FMRUMaxSize, FList->Count()));
}

// Only entries that SyncList's own IndexOf does not find are appended, at the end, so existing
// items keep their order and no entry is added twice.
void TdaHistoryList::MergeInto(TStrings* SyncList) const {
    if (!SyncList) return;
    for (int K = 0; K < FList->Count(); ++K)
        if (SyncList->IndexOf(FList->Strings(K)) < 0) SyncList->Add(FList->Strings(K));
}

void TdaHistoryList::Load(TStrings* SyncList) {
    const String Name = GetFileName();
    // FLoaded is set only after storage was actually read; if reading throws, it stays false and
    // the destructor will not save.
    if (!FSection.empty() && !Name.empty()) {
        if (FStorageType == stRegistry)
            LoadFromRegistry(SyncList, FSection, HKEY_CURRENT_USER, Name);
        else
            LoadFromIniFile(SyncList, FSection, Name);
        FLoaded = true;
        return;
    }
    MergeInto(SyncList);
}

void TdaHistoryList::Save() {
    const String Name = GetFileName();
    if (FSection.empty() || Name.empty()) return;
    if (FStorageType == stRegistry)
        SaveToRegistry(FSection, Name, HKEY_CURRENT_USER);
    else
        SaveToIniFile(FSection, Name);
}

// The string-list stream form: each entry as text in the system code page (UTF-8), ended by
// CR LF.
void TdaHistoryList::SaveToStream(TStream* Stream) {
    // This trims FList itself, not just the written copy, and deletes from the front. Example:
    // with MaxSize 3 and five entries, the first two are removed.
    if (FMaxSize > 0)
        while (FList->Count() > FMaxSize)
            FList->Delete(0);
    AnsiString Bytes;
    for (int K = 0; K < FList->Count(); ++K)
        Bytes += StringToUtf8(FList->Strings(K)) + "\r\n";
    // An empty list writes no bytes, so the registry value saved after it has zero length.
    if (!Bytes.empty()) Stream->WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
}

void TdaHistoryList::LoadFromStream(TStream* Stream) {
    // Only the bytes from the current position to the end are read.
    const Int64 Size = Stream->Size() - Stream->Position();
    AnsiString Bytes(static_cast<size_t>(std::max<Int64>(0, Size)), '\0');
    if (Size > 0) Stream->ReadBuffer(Bytes.data(), Size);
    // The whole text by the one rule of bytes with no encoding named, then its lines.
    const String Text = DecodeText(Bytes);
    FList->Clear();
    size_t Start = 0;
    // A lone CR, a lone LF and a CR LF pair each end one line. A final terminator adds no empty
    // entry, but a blank line does. Example: "a\r\nb\n\nc" gives a, b, an empty entry and c.
    while (Start < Text.size()) {
        size_t End = Text.find_first_of(u"\r\n", Start);
        if (End == String::npos) End = Text.size();
        FList->Add(Text.substr(Start, End - Start));
        if (End < Text.size() && Text[End] == u'\r' && End + 1 < Text.size() && Text[End + 1] == u'\n') ++End;
        Start = End + 1;
    }
}

void TdaHistoryList::SaveToRegistry(const String& ValueName, const String& Key, HKEY RootKey) {
    TRegistry Reg;
    Reg.SetRootKey(RootKey);
    // OpenKey with true creates a missing key; failure to open or create it throws before anything
    // is written.
    if (!Reg.OpenKey(Key, true)) throw ERegistryException(u"Failed to create key " + Key);
    // The key is closed on every exit, including an exception from writing.
    TScopeExit Close([&] { Reg.CloseKey(); });
    TMemoryStream Stream;
    SaveToStream(&Stream);
    Reg.WriteBinaryData(ValueName, Stream.Memory(), static_cast<int>(Stream.Size()));
}

void TdaHistoryList::LoadFromRegistry(TStrings* SyncList, const String& ValueName, HKEY RootKey,
                                      const String& Key) {
    TRegistry Reg;
    Reg.SetRootKey(RootKey);
    if (!Reg.OpenKey(Key, true)) throw ERegistryException(u"Failed to create key " + Key);
    TScopeExit Close([&] { Reg.CloseKey(); });
    const int Size = Reg.GetDataSize(ValueName);
    // A size of zero or less skips LoadFromStream, so FList is not cleared and its current entries
    // are still merged.
    if (Size > 0) {
        std::vector<Byte> Block(static_cast<size_t>(Size));
        Reg.ReadBinaryData(ValueName, Block.data(), Size);
        TPointerStream Stream(Block.data(), Size);
        LoadFromStream(&Stream);
    }
    MergeInto(SyncList);
}

void TdaHistoryList::SaveToIniFile(const String& ASection, const String& IniFileName) {
    TIniFile Ini(IniFileName);
    // The section is erased first, so entries removed from the list do not survive in the file.
    Ini.EraseSection(ASection);
    // Only the newest MaxSize entries are written, and FList is left untrimmed. Example: with ten
    // entries and MaxSize 4, First is 6 and the keys are "6" to "9", which keep their list
    // indices.
    const int First = FMaxSize > 0 ? std::max(0, FList->Count() - FMaxSize) : 0;
    for (int K = First; K < FList->Count(); ++K)
        Ini.WriteString(ASection, IntToStr(K), FList->Strings(K));
}

void TdaHistoryList::LoadFromIniFile(TStrings* SyncList, const String& ASection, const String& IniFileName) {
    TIniFile Ini(IniFileName);
    FList->Clear();
    // FList is replaced by the section's values, in the order ReadSectionKeys returns the keys.
    for (const String& Key : Ini.ReadSectionKeys(ASection))
        FList->Add(Ini.ReadString(ASection, Key, u""));
    MergeInto(SyncList);
}
