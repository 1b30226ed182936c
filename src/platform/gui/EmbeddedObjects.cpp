/*
 * Gives every embedded object its aspect and its notification sinks, and makes up the embedded
 * file: reading it from disk, opening a copy with the desktop's program, and its byte format.
 * StoreObject has the object Save into a storage and wraps those bytes with its class name, extent
 * and caption. LoadObject picks the kind by that class name and hands the bytes to its Load, which
 * checks the mark and the name's length before it rebuilds the object. SetData tells the sinks in
 * order of their connection numbers.
 */
#include "platform/gui/EmbeddedObjects.h"

#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "platform/os/ShellOpen.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// Always 1440 by 780 twips (96 by 52 pixels), whatever the caption's length.
TSize TEmbeddedObject::Extent() const {
    // An icon of 32 pixels above a line of text, at 15 twips a pixel.
    return TSize{96 * 15, 52 * 15};
}

void TEmbeddedObject::SetAspect(int Value) {
    // On a bad value FAspect keeps what it had.
    if (Value != DVASPECT_CONTENT && Value != DVASPECT_ICON) throw EOleError(u"Invalid aspect");
    FAspect = Value;
}

int TEmbeddedObject::Advise(TObjectAdviseSink Sink) {
    // Numbers start at 1 and only grow, so Unadvise never frees a number for reuse.
    const int Connection = FNextConnection++;
    FSinks[Connection] = std::move(Sink);
    return Connection;
}

// A number not registered (or already removed) leaves the map as it was.
void TEmbeddedObject::Unadvise(int Connection) { FSinks.erase(Connection); }

void TEmbeddedObject::SendAdvice(TObjectAdvice Advice) {
    // A sink may unadvise while it is told.
    const auto Sinks = FSinks;
    for (const auto& [Connection, Sink] : Sinks)
        if (Sink) Sink(Advice);
}

// ---- The embedded file --------------------------------------------------------------------------

namespace {
// Stored as: the format's mark, the aspect, the name's length (4 bytes, little-endian), the name
// in UTF-8, then the file's bytes.
const AnsiString FileMark = "EMBEDDEDFILE1";
} // namespace

TEmbeddedFile::TEmbeddedFile(const String& Name, const AnsiString& Data) : FName(Name), FData(Data) {}

std::unique_ptr<TEmbeddedFile> TEmbeddedFile::FromFile(const String& FileName) {
    std::ifstream In(StringToUtf8(FileName), std::ios::binary);
    if (!In) throw EOleError(u"Cannot read " + FileName);
    // The whole stream, byte for byte; the extra parentheses keep the line from being read as a
    // function declaration.
    AnsiString Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // Reaching the end is expected; only bad() marks a failed read.
    if (In.bad()) throw EOleError(u"Cannot read " + FileName);
    // Only the bare name is kept, not its folder.
    return std::make_unique<TEmbeddedFile>(ExtractFileName(FileName), Data);
}

void TEmbeddedFile::SetData(const AnsiString& Data) {
    FData = Data;
    // Data change is told before save.
    SendAdvice(oaDataChange);
    SendAdvice(oaSave);
}

std::vector<TObjectVerb> TEmbeddedFile::Verbs() const { return {TObjectVerb{u"&Open", 0}}; }

void TEmbeddedFile::DoVerb(int Verb, HWND) {
    if (Verb != OLEIVERB_PRIMARY && Verb != OLEIVERB_SHOW && Verb != OLEIVERB_OPEN)
        throw EOleError(u"Invalid Verb");
    // Each open gets a folder of its own: the program may still hold an earlier copy, and the
    // copy keeps the file's own name, so that the desktop picks the program by it.
    std::string Folder = StringToUtf8(GetTempDir()) + "embedded-XXXXXX";
    // mkdtemp replaces the XXXXXX in place with a unique suffix, which is why the string's own
    // buffer is passed.
    if (!mkdtemp(Folder.data()))
        throw EOleError(u"Cannot make a folder for " + FName + u": " + Utf8ToString(std::strerror(errno)));
    String Name = ExtractFileName(FName);
    // A name that is empty, "." or ".." would name the folder itself or its parent, so the copy is
    // called "file".
    if (Name.empty() || Name == u"." || Name == u"..") Name = u"file";
    const String Copy = Utf8ToString(Folder) + u"/" + Name;
    if (!WriteFileSafe(Copy, FData)) throw EOleError(u"Cannot write " + Copy);
    if (!ShellOpen(Copy)) throw EOleError(u"Cannot open " + Copy + u": " + Utf8ToString(std::strerror(errno)));
    // Set only once the open succeeded; a failure keeps the earlier path.
    FOpenedCopy = Copy;
}

void TEmbeddedFile::Save(TObjectStorage& Storage) const {
    const AnsiString Name = StringToUtf8(FName);
    // Example: a name "a.txt" stores its length as the bytes 05 00 00 00.
    const auto Length = static_cast<std::uint32_t>(Name.size());
    AnsiString& B = Storage.Bytes;
    B = FileMark;
    // One byte: 1 for content or 4 for icon.
    B += static_cast<char>(Aspect());
    for (int I = 0; I < 4; ++I)
        B += static_cast<char>((Length >> (8 * I)) & 0xFF);
    B += Name;
    B += FData;
}

std::unique_ptr<TEmbeddedFile> TEmbeddedFile::Load(const TObjectStorage& Storage) {
    const AnsiString& B = Storage.Bytes;
    // Mark, one aspect byte and four length bytes: the 13-byte mark gives 18.
    const size_t Head = FileMark.size() + 1 + 4;
    if (B.size() < Head || B.compare(0, FileMark.size(), FileMark) != 0)
        throw EOleError(u"The object's data is no embedded file");
    std::uint32_t Length = 0;
    for (int I = 0; I < 4; ++I)
        Length |= std::uint32_t(static_cast<unsigned char>(B[FileMark.size() + 1 + I])) << (8 * I);
    // Checked against the bytes left after the head, so the name's substr stays inside; the rest,
    // possibly empty, is the file.
    if (Length > B.size() - Head) throw EOleError(u"The object's data is no embedded file");
    auto File = std::make_unique<TEmbeddedFile>(Utf8ToString(B.substr(Head, Length)), B.substr(Head + Length));
    // Any byte other than content falls back to icon, so SetAspect cannot throw here.
    const int Aspect = static_cast<unsigned char>(B[FileMark.size()]);
    File->SetAspect(Aspect == DVASPECT_CONTENT ? DVASPECT_CONTENT : DVASPECT_ICON);
    return File;
}

TRtfObject StoreObject(const TEmbeddedObject& Object) {
    TObjectStorage Storage;
    Object.Save(Storage);
    TRtfObject R;
    R.Class = Object.ClassName();
    R.Data = std::move(Storage.Bytes);
    R.Width = Object.Extent().cx;
    R.Height = Object.Extent().cy;
    R.Caption = Object.Caption();
    return R;
}

std::unique_ptr<TEmbeddedObject> LoadObject(const TRtfObject& Object) {
    // Only the class name EmbeddedFile is read back here; every other name raises EOleError.
    if (Object.Class == u"EmbeddedFile") return TEmbeddedFile::Load(TObjectStorage{Object.Data});
    throw EOleError(u"No object server for " + Object.Class);
}
