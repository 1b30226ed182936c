/*
 * Emulates a registry in one INI file under the program's folder in the application data
 * directory. Each key is a section named by the root's name and the backslash path, such as
 * "HKEY_CURRENT_USER\Software\App". Each value is text with a type prefix. Every operation loads
 * the whole file anew, and writes store it back, so a TRegistry keeps only the open path, the open
 * flag and the read-only flag. TRegIniFile maps INI sections onto keys under an absolute key named
 * by its file name, opening and closing a key around each call.
 */
#include "platform/base/Registry.h"

#include "platform/base/Files.h"
#include "platform/base/Ini.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// These prefixes tag a stored value's type. They are matched ignoring case, and the text after
// them is the data.
const String DwordPrefix = u"dword:";
const String StringPrefix = u"sz:";
const String BinaryPrefix = u"hex:";

// "0a,ff,10": two hexadecimal digits per byte, commas between them.
bool ParseHexBytes(const String& Text, std::vector<Byte>& Bytes) {
    // For example, "0a,ff" gives the bytes 10 and 255, and empty text gives no bytes and succeeds.
    // An odd count of digits, a non-hex character, or anything but a comma between pairs fails.
    Bytes.clear();
    auto Digit = [](Char C) -> int {
        if (C >= u'0' && C <= u'9') return C - u'0';
        if (C >= u'a' && C <= u'f') return C - u'a' + 10;
        if (C >= u'A' && C <= u'F') return C - u'A' + 10;
        return -1;
    };
    size_t P = 0;
    while (P < Text.size()) {
        if (P + 1 >= Text.size()) return false;
        const int Hi = Digit(Text[P]), Lo = Digit(Text[P + 1]);
        if (Hi < 0 || Lo < 0) return false;
        Bytes.push_back(static_cast<Byte>(Hi * 16 + Lo));
        P += 2;
        if (P < Text.size()) {
            if (Text[P] != u',') return false;
            ++P;
        }
    }
    return true;
}

String RootName(HKEY Root) {
    switch (Root) {
    case HKEY_CLASSES_ROOT:
        return u"HKEY_CLASSES_ROOT";
    case HKEY_LOCAL_MACHINE:
        return u"HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return u"HKEY_USERS";
    default:
        // Any root other than the three above, HKEY_CURRENT_USER included, maps to this section
        // prefix.
        return u"HKEY_CURRENT_USER";
    }
}

// Backslashes at both ends and doubled ones say nothing about the path.
String NormalPath(const String& Path) {
    // Separators at the start and repeated separators are dropped here, and trailing ones below.
    // For example, "\a\\b\" becomes "a\b".
    String Result;
    for (Char C : Path) {
        if (C == u'\\' && (Result.empty() || Result.back() == u'\\')) continue;
        Result += C;
    }
    while (!Result.empty() && Result.back() == u'\\')
        Result.pop_back();
    return Result;
}

} // namespace

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

String TRegistry::FileName() {
    return GetAppDataDir() + u"/" + ExtractFileName(ProgramFile()) + u"/registry.ini";
}

void TRegistry::SetRootKey(HKEY Value) {
    if (FRootKey == Value) return;
    // The open path was relative to the old root, so it is closed rather than carried over.
    CloseKey();
    FRootKey = Value;
}

String TRegistry::SectionOf(const String& Path) const {
    return Path.empty() ? RootName(FRootKey) : RootName(FRootKey) + u"\\" + Path;
}

String TRegistry::Resolve(const String& Key) const {
    // A leading backslash makes the key absolute; otherwise it is joined to the open key's path
    // when one is open.
    if (!Key.empty() && Key[0] == u'\\') return NormalPath(Key);
    if (!FOpen || FCurrentPath.empty()) return NormalPath(Key);
    return NormalPath(FCurrentPath + u"\\" + Key);
}

std::unique_ptr<TMemIniFile> TRegistry::Load() const {
    return std::make_unique<TMemIniFile>(FileName());
}

void TRegistry::Store(TMemIniFile& Ini) {
    ForceDirectories(ExtractFileDir(FileName()));
    Ini.UpdateFile();
}

bool TRegistry::KeyExists(const String& Key) {
    const String Path = Resolve(Key);
    // The empty path is the root itself, which always counts as existing.
    if (Path.empty()) return true;
    const String Section = SectionOf(Path);
    auto Ini = Load();
    // A key that holds only subkeys has no section of its own.
    for (const String& Name : Ini->ReadSectionNames())
        if (SameText(Name, Section) ||
            (Name.size() > Section.size() && Name[Section.size()] == u'\\' && StartsText(Section, Name)))
            return true;
    return false;
}

bool TRegistry::OpenKey(const String& Key, bool CanCreate) {
    const String Path = Resolve(Key);
    // The path is already resolved, and the leading backslash stops KeyExists from resolving it
    // against the open key a second time.
    if (!KeyExists(u"\\" + Path)) {
        if (!CanCreate) return false;
        auto Ini = Load();
        // An empty section marks the key.
        Ini->WriteString(SectionOf(Path), u"", u"");
        Ini->DeleteKey(SectionOf(Path), u"");
        Store(*Ini);
    }
    // Opening through this method always makes the key writable, even if it was opened read-only
    // before.
    FCurrentPath = Path;
    FOpen = true;
    FReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const String& Key) {
    const String Path = Resolve(Key);
    if (!KeyExists(u"\\" + Path)) return false;
    FCurrentPath = Path;
    FOpen = true;
    FReadOnly = true;
    return true;
}

void TRegistry::CloseKey() {
    FOpen = false;
    FReadOnly = false;
    FCurrentPath.clear();
}

bool TRegistry::DeleteKey(const String& Key) {
    const String Path = Resolve(Key);
    // The root cannot be deleted. Otherwise the key's own section and every section below it are
    // erased in one store.
    if (Path.empty() || !KeyExists(u"\\" + Path)) return false;
    const String Section = SectionOf(Path);
    auto Ini = Load();
    for (const String& Name : Ini->ReadSectionNames())
        if (SameText(Name, Section) ||
            (Name.size() > Section.size() && Name[Section.size()] == u'\\' && StartsText(Section, Name)))
            Ini->EraseSection(Name);
    Store(*Ini);
    return true;
}

String TRegistry::RawValue(const String& Name, bool& Found) {
    Found = false;
    // With no key open, nothing is found and an empty string is returned.
    if (!FOpen) return {};
    auto Ini = Load();
    const String Section = SectionOf(FCurrentPath);
    Found = Ini->ValueExists(Section, Name);
    return Found ? Ini->ReadString(Section, Name, u"") : String();
}

bool TRegistry::ValueExists(const String& Name) {
    bool Found;
    RawValue(Name, Found);
    return Found;
}

TRegDataType TRegistry::GetDataType(const String& Name) {
    bool Found;
    const String Raw = RawValue(Name, Found);
    if (!Found) return rdUnknown;
    if (StartsText(DwordPrefix, Raw)) return rdInteger;
    if (StartsText(StringPrefix, Raw)) return rdString;
    if (StartsText(BinaryPrefix, Raw)) return rdBinary;
    return rdUnknown;
}

int TRegistry::ReadInteger(const String& Name) {
    bool Found;
    const String Raw = RawValue(Name, Found);
    Int64 Value;
    // The digits after the prefix are parsed with a leading "$", and must fall in 0..0xFFFFFFFF.
    // The value is then reinterpreted as a signed 32-bit number, so "dword:ffffffff" reads as -1.
    if (!Found || !StartsText(DwordPrefix, Raw) ||
        !TryStrToInt64(u"$" + Raw.substr(DwordPrefix.size()), Value) || Value < 0 || Value > 0xFFFFFFFFll)
        throw ERegistryException(u"Invalid data type for '" + Name + u"'");
    return int(std::uint32_t(Value));
}

String TRegistry::ReadString(const String& Name) {
    bool Found;
    const String Raw = RawValue(Name, Found);
    // A missing value reads as an empty string without error; only a value of another type raises.
    if (!Found) return {};
    if (!StartsText(StringPrefix, Raw)) throw ERegistryException(u"Invalid data type for '" + Name + u"'");
    return Raw.substr(StringPrefix.size());
}

void TRegistry::WriteRaw(const String& Name, const String& Raw) {
    // Every write needs a key opened writable, whether by OpenKey or by the current path.
    if (!FOpen || FReadOnly) throw ERegistryException(u"Failed to set data for '" + Name + u"'");
    auto Ini = Load();
    Ini->WriteString(SectionOf(FCurrentPath), Name, Raw);
    Store(*Ini);
}

void TRegistry::WriteInteger(const String& Name, int Value) {
    // The value is stored as its unsigned 32-bit form in 8 hex digits; for example, -1 is written
    // as the digits of 0xFFFFFFFF.
    WriteRaw(Name, DwordPrefix + IntToHex(std::uint32_t(Value), 8));
}

void TRegistry::WriteString(const String& Name, const String& Value) {
    WriteRaw(Name, StringPrefix + Value);
}

int TRegistry::GetDataSize(const String& Name) {
    bool Found;
    const String Raw = RawValue(Name, Found);
    if (!Found) return -1;
    if (StartsText(DwordPrefix, Raw)) return 4;
    // The size is counted in UTF-16 units plus a terminator, two bytes each: "sz:abc" gives
    // (3+1)*2 = 8.
    if (StartsText(StringPrefix, Raw)) return static_cast<int>((Raw.size() - StringPrefix.size() + 1) * 2);
    std::vector<Byte> Bytes;
    if (StartsText(BinaryPrefix, Raw) && ParseHexBytes(Raw.substr(BinaryPrefix.size()), Bytes))
        return static_cast<int>(Bytes.size());
    return -1;
}

int TRegistry::ReadBinaryData(const String& Name, void* Buffer, int BufSize) {
    bool Found;
    const String Raw = RawValue(Name, Found);
    std::vector<Byte> Bytes;
    if (!Found || !StartsText(BinaryPrefix, Raw) || !ParseHexBytes(Raw.substr(BinaryPrefix.size()), Bytes))
        throw ERegistryException(u"Invalid data type for '" + Name + u"'");
    // At most BufSize bytes are copied, and the count copied is returned.
    const int N = std::min(BufSize, static_cast<int>(Bytes.size()));
    if (N > 0) std::memcpy(Buffer, Bytes.data(), static_cast<size_t>(N));
    return N;
}

void TRegistry::WriteBinaryData(const String& Name, const void* Buffer, int BufSize) {
    // Bytes are written as lowercase hex pairs separated by commas, which is the form
    // ParseHexBytes reads back. A BufSize of 0 gives "hex:", which reads back as zero bytes.
    static const char16_t Hex[] = u"0123456789abcdef";
    String Text = BinaryPrefix;
    const auto* B = static_cast<const Byte*>(Buffer);
    for (int K = 0; K < BufSize; ++K) {
        if (K > 0) Text += u',';
        Text += Hex[B[K] >> 4];
        Text += Hex[B[K] & 15];
    }
    WriteRaw(Name, Text);
}

bool TRegistry::DeleteValue(const String& Name) {
    // Returns false, without writing, when no key is open, the key is read-only, or the value is
    // absent.
    if (!FOpen || FReadOnly || !ValueExists(Name)) return false;
    auto Ini = Load();
    Ini->DeleteKey(SectionOf(FCurrentPath), Name);
    Store(*Ini);
    return true;
}

std::vector<String> TRegistry::GetValueNames() {
    if (!FOpen) return {};
    auto Ini = Load();
    return Ini->ReadSectionKeys(SectionOf(FCurrentPath));
}

std::vector<String> TRegistry::GetKeyNames() {
    std::vector<String> Names;
    if (!FOpen) return Names;
    const String Section = SectionOf(FCurrentPath);
    auto Ini = Load();
    for (const String& Name : Ini->ReadSectionNames()) {
        // Only sections strictly below the open key are considered.
        if (Name.size() <= Section.size() + 1 || Name[Section.size()] != u'\\' || !StartsText(Section, Name))
            continue;
        // A deeper key names its direct subkey by its first step.
        String Sub = Name.substr(Section.size() + 1);
        if (size_t Slash = Sub.find(u'\\'); Slash != String::npos) Sub.resize(Slash);
        // A name is kept once, ignoring case, in the order it first appears. For example, sections
        // "…\a\b\c" and "…\a\B" under "…\a" give just "b".
        if (std::none_of(Names.begin(), Names.end(), [&](const String& N) { return SameText(N, Sub); }))
            Names.push_back(Sub);
    }
    return Names;
}

// ---- TRegIniFile ----

TRegIniFile::TRegIniFile(const String& FileName)
    : TCustomIniFile(FileName), FReg(std::make_unique<TRegistry>()) {}

TRegIniFile::~TRegIniFile() = default;

String TRegIniFile::KeyOf(const String& Section) const {
    // The key is absolute, so it does not depend on any key that FReg has open.
    String Key = u"\\" + FileName();
    if (!Section.empty()) Key += u"\\" + Section;
    return Key;
}

String TRegIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
    // A missing section, a missing value or a value of another type all yield Default.
    if (!FReg->OpenKeyReadOnly(KeyOf(Section))) return Default;
    String Result = Default;
    if (FReg->GetDataType(Ident) == rdString) Result = FReg->ReadString(Ident);
    FReg->CloseKey();
    return Result;
}

void TRegIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    // A key that cannot be opened or created raises instead of silently dropping the write.
    if (!FReg->OpenKey(KeyOf(Section), true))
        throw ERegistryException(u"Failed to create key " + KeyOf(Section));
    FReg->WriteString(Ident, Value);
    FReg->CloseKey();
}

std::vector<String> TRegIniFile::ReadSectionNames() const {
    if (!FReg->OpenKeyReadOnly(KeyOf(String()))) return {};
    auto Names = FReg->GetKeyNames();
    FReg->CloseKey();
    return Names;
}

std::vector<String> TRegIniFile::ReadSectionKeys(const String& Section) const {
    if (!FReg->OpenKeyReadOnly(KeyOf(Section))) return {};
    auto Names = FReg->GetValueNames();
    FReg->CloseKey();
    return Names;
}

void TRegIniFile::EraseSection(const String& Section) {
    // The section's subkeys are erased with it.
    FReg->DeleteKey(KeyOf(Section));
}

void TRegIniFile::DeleteKey(const String& Section, const String& Ident) {
    // A missing section is left alone rather than created.
    if (!FReg->OpenKey(KeyOf(Section), false)) return;
    FReg->DeleteValue(Ident);
    FReg->CloseKey();
}
