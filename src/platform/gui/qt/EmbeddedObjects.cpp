/*
 * Lets a document hold an embedded file, a linked file or a picture, and turns each into an RTF
 * object (class name, bytes, extent, caption) and back. The base class keeps advise sinks under
 * increasing connection numbers and at most one file watch. Opening an embedded or linked file
 * hands a file to the desktop program, and the watch can report the program's saves as a data
 * change followed by a save advice. Save writes a mark, the aspect, a four-byte little-endian
 * length, the name and then the data; Load checks the mark and the length against the buffer
 * before splitting it.
 */
#include "platform/gui/EmbeddedObjects.h"

#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "platform/os/ShellOpen.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The bytes of a file; false when it cannot be read (gone, or being replaced).
bool ReadWholeFile(const String& FileName, AnsiString& Bytes) {
    // Opened in binary mode, so the bytes come back untranslated.
    std::ifstream In(StringToUtf8(FileName), std::ios::binary);
    if (!In) return false;
    Bytes.assign((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // Reaching the end sets eof and fail, so only badbit marks a failed read.
    return !In.bad();
}

QString ToQ(const String& S) {
    // String holds UTF-16 units (its literals are u""), so they pass straight to Qt.
    return QString::fromUtf16(S.data(), qsizetype(S.size()));
}

} // namespace

// The file and its folder are both watched: a program that saves by writing a new file and
// renaming it over the old one ends the file's own watch, but not the folder's.
struct TEmbeddedObject::TWatch {
    QFileSystemWatcher Watcher;
    String FileName;
    AnsiString Last;
    std::function<void(const AnsiString&)> Changed;

    // Called for events on both the file and its folder. Comparing with Last drops folder events
    // about other files and writes that leave the bytes as they were. A read that fails while the
    // file is being replaced is skipped, and the next event tries again.
    void Check() {
        const QString Path = ToQ(FileName);
        // After a save that writes a new file and renames it over the old one, the file's watch is
        // gone; the folder's event re-adds it once the new file exists.
        if (!Watcher.files().contains(Path) && QFileInfo::exists(Path)) Watcher.addPath(Path);
        AnsiString Now;
        if (!ReadWholeFile(FileName, Now) || Now == Last) return;
        Last = Now;
        Changed(Now);
    }
};

TEmbeddedObject::TEmbeddedObject() = default;
TEmbeddedObject::~TEmbeddedObject() = default;

void TEmbeddedObject::WatchFile(const String& FileName,
                                std::function<void(const AnsiString& Bytes)> Changed) {
    // The earlier watcher and its connections go first. Without a QCoreApplication the object is
    // left with no watch at all.
    FWatch.reset();
    if (!QCoreApplication::instance()) return;
    auto W = std::make_unique<TWatch>();
    W->FileName = FileName;
    W->Changed = std::move(Changed);
    // Sets the baseline, so the first event with unchanged bytes reports nothing; if the read
    // fails, Last stays empty.
    ReadWholeFile(FileName, W->Last);
    W->Watcher.addPath(ToQ(ExtractFileDir(FileName)));
    W->Watcher.addPath(ToQ(FileName));
    // The watcher lives inside TWatch, and Qt cuts its connections when it is destroyed, so the
    // lambdas never run after Raw is freed.
    TWatch* Raw = W.get();
    QObject::connect(&W->Watcher, &QFileSystemWatcher::fileChanged, [Raw] { Raw->Check(); });
    QObject::connect(&W->Watcher, &QFileSystemWatcher::directoryChanged, [Raw] { Raw->Check(); });
    FWatch = std::move(W);
}

void TEmbeddedObject::StopWatching() {
    FWatch.reset();
}

// 96 × 15 = 1440 by 52 × 15 = 780 twips.
TSize TEmbeddedObject::Extent() const {
    // An icon of 32 pixels above a line of text, at 15 twips a pixel.
    return TSize{96 * 15, 52 * 15};
}

void TEmbeddedObject::SetAspect(int Value) {
    // A rejected value throws and leaves FAspect unchanged.
    if (Value != DVASPECT_CONTENT && Value != DVASPECT_ICON) throw EOleError(u"Invalid aspect");
    FAspect = Value;
}

int TEmbeddedObject::Advise(TObjectAdviseSink Sink) {
    // Numbers only grow and are never reused, so removing one sink never lets another take over
    // its number.
    const int Connection = FNextConnection++;
    FSinks[Connection] = std::move(Sink);
    return Connection;
}

void TEmbeddedObject::Unadvise(int Connection) {
    FSinks.erase(Connection);
}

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
    AnsiString Data;
    if (!ReadWholeFile(FileName, Data)) throw EOleError(u"Cannot read " + FileName);
    return std::make_unique<TEmbeddedFile>(ExtractFileName(FileName), Data);
}

void TEmbeddedFile::SetData(const AnsiString& Data) {
    FData = Data;
    // The data change always comes before the save advice.
    SendAdvice(oaDataChange);
    SendAdvice(oaSave);
}

std::vector<TObjectVerb> TEmbeddedFile::Verbs() const {
    return {TObjectVerb{u"&Open", 0}};
}

void TEmbeddedFile::DoVerb(int Verb, HWND) {
    if (Verb != OLEIVERB_PRIMARY && Verb != OLEIVERB_SHOW && Verb != OLEIVERB_OPEN)
        throw EOleError(u"Invalid Verb");
    // Each open gets a folder of its own: the program may still hold an earlier copy, and the
    // copy keeps the file's own name, so that the desktop picks the program by it.
    std::string Folder = StringToUtf8(GetTempDir()) + "embedded-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why a writable std::string buffer is used.
    if (!mkdtemp(Folder.data()))
        throw EOleError(u"Cannot make a folder for " + FName + u": " + Utf8ToString(std::strerror(errno)));
    String Name = ExtractFileName(FName);
    // An empty name, "." or ".." would name the folder or its parent rather than a file inside it.
    if (Name.empty() || Name == u"." || Name == u"..") Name = u"file";
    const String Copy = Utf8ToString(Folder) + u"/" + Name;
    if (!WriteFileSafe(Copy, FData)) throw EOleError(u"Cannot write " + Copy);
    // What the program saves into the copy comes back into the object.
    WatchFile(Copy, [this](const AnsiString& Bytes) {
        // Bytes equal to the object's data cause no advice.
        if (Bytes != FData) SetData(Bytes);
    });
    if (!ShellOpen(Copy)) {
        // errno is kept before StopWatching can change it.
        const int Error = errno;
        StopWatching();
        throw EOleError(u"Cannot open " + Copy + u": " + Utf8ToString(std::strerror(Error)));
    }
    // Recorded only once the program has been started.
    FOpenedCopy = Copy;
}

void TEmbeddedFile::Save(TObjectStorage& Storage) const {
    const AnsiString Name = StringToUtf8(FName);
    const auto Length = static_cast<std::uint32_t>(Name.size());
    AnsiString& B = Storage.Bytes;
    // Each save overwrites Storage.Bytes rather than appending to it.
    B = FileMark;
    B += static_cast<char>(Aspect());
    for (int I = 0; I < 4; ++I)
        B += static_cast<char>((Length >> (8 * I)) & 0xFF);
    B += Name;
    B += FData;
}

std::unique_ptr<TEmbeddedFile> TEmbeddedFile::Load(const TObjectStorage& Storage) {
    const AnsiString& B = Storage.Bytes;
    // A 13-byte mark + 1 aspect byte + 4 length bytes = 18.
    const size_t Head = FileMark.size() + 1 + 4;
    if (B.size() < Head || B.compare(0, FileMark.size(), FileMark) != 0)
        throw EOleError(u"The object's data is no embedded file");
    std::uint32_t Length = 0;
    for (int I = 0; I < 4; ++I)
        Length |= std::uint32_t(static_cast<unsigned char>(B[FileMark.size() + 1 + I])) << (8 * I);
    // The subtraction cannot wrap because size ≥ Head was checked. A name running past the end is
    // rejected.
    if (Length > B.size() - Head) throw EOleError(u"The object's data is no embedded file");
    auto File =
        std::make_unique<TEmbeddedFile>(Utf8ToString(B.substr(Head, Length)), B.substr(Head + Length));
    const int Aspect = static_cast<unsigned char>(B[FileMark.size()]);
    // Any byte other than DVASPECT_CONTENT loads as an icon, so SetAspect cannot throw here.
    File->SetAspect(Aspect == DVASPECT_CONTENT ? DVASPECT_CONTENT : DVASPECT_ICON);
    return File;
}

// ---- A linked file --------------------------------------------------------------------------------

namespace {
// Stored as: the format's mark, the aspect, the update options, the source's length (4 bytes,
// little-endian), the source in UTF-8, then the bytes of the last update.
const AnsiString LinkMark = "LINKEDFILE1";

void PutLength(AnsiString& B, std::size_t Length) {
    for (int I = 0; I < 4; ++I)
        B += static_cast<char>((Length >> (8 * I)) & 0xFF);
}
} // namespace

TLinkedFile::TLinkedFile(const String& Source, const AnsiString& Data, int UpdateOptions)
    : FSource(Source), FData(Data), FUpdateOptions(UpdateOptions) {
    // Checks the option, so an invalid value makes the constructor throw.
    SetUpdateOptions(UpdateOptions);
}

std::unique_ptr<TLinkedFile> TLinkedFile::FromFile(const String& FileName) {
    AnsiString Data;
    if (!ReadWholeFile(FileName, Data)) throw EOleError(u"Cannot read " + FileName);
    return std::make_unique<TLinkedFile>(FileName, Data);
}

void TLinkedFile::SetUpdateOptions(int Value) {
    // A rejected value throws and leaves FUpdateOptions unchanged.
    if (Value != OLEUPDATE_ALWAYS && Value != OLEUPDATE_ONCALL) throw EOleError(u"Invalid update option");
    FUpdateOptions = Value;
}

void TLinkedFile::Update() {
    AnsiString Data;
    // On a failed read the old data and the sinks are left untouched.
    if (!ReadWholeFile(FSource, Data)) throw EOleError(u"Cannot read " + FSource);
    FData = Data;
    SendAdvice(oaDataChange);
    SendAdvice(oaSave);
}

String TLinkedFile::Caption() const {
    return ExtractFileName(FSource);
}

std::vector<TObjectVerb> TLinkedFile::Verbs() const {
    return {TObjectVerb{u"&Open", 0}};
}

void TLinkedFile::DoVerb(int Verb, HWND) {
    if (Verb != OLEIVERB_PRIMARY && Verb != OLEIVERB_SHOW && Verb != OLEIVERB_OPEN)
        throw EOleError(u"Invalid Verb");
    // Only OLEUPDATE_ALWAYS follows the program's edits; with OLEUPDATE_ONCALL the data changes
    // only through Update.
    const bool Follow = FUpdateOptions == OLEUPDATE_ALWAYS;
    if (Follow)
        WatchFile(FSource, [this](const AnsiString& Bytes) {
            // Unlike the embedded file, the new bytes go straight into FData here instead of
            // through SetData.
            if (Bytes == FData) return;
            FData = Bytes;
            SendAdvice(oaDataChange);
            SendAdvice(oaSave);
        });
    if (!ShellOpen(FSource)) {
        const int Error = errno;
        if (Follow) StopWatching();
        throw EOleError(u"Cannot open " + FSource + u": " + Utf8ToString(std::strerror(Error)));
    }
}

void TLinkedFile::Save(TObjectStorage& Storage) const {
    const AnsiString Source = StringToUtf8(FSource);
    AnsiString& B = Storage.Bytes;
    B = LinkMark;
    B += static_cast<char>(Aspect());
    B += static_cast<char>(FUpdateOptions);
    // Writes only the low four bytes of the length.
    PutLength(B, Source.size());
    B += Source;
    B += FData;
}

std::unique_ptr<TLinkedFile> TLinkedFile::Load(const TObjectStorage& Storage) {
    const AnsiString& B = Storage.Bytes;
    // An 11-byte mark + aspect + options + 4 length bytes = 17.
    const std::size_t Head = LinkMark.size() + 2 + 4;
    if (B.size() < Head || B.compare(0, LinkMark.size(), LinkMark) != 0)
        throw EOleError(u"The object's data is no linked file");
    std::uint32_t Length = 0;
    for (int I = 0; I < 4; ++I)
        Length |= std::uint32_t(static_cast<unsigned char>(B[LinkMark.size() + 2 + std::size_t(I)]))
                  << (8 * I);
    if (Length > B.size() - Head) throw EOleError(u"The object's data is no linked file");
    const int Options = static_cast<unsigned char>(B[LinkMark.size() + 1]);
    auto Link =
        std::make_unique<TLinkedFile>(Utf8ToString(B.substr(Head, Length)), B.substr(Head + Length),
                                      Options == OLEUPDATE_ONCALL ? OLEUPDATE_ONCALL : OLEUPDATE_ALWAYS);
    const int Aspect = static_cast<unsigned char>(B[LinkMark.size()]);
    Link->SetAspect(Aspect == DVASPECT_CONTENT ? DVASPECT_CONTENT : DVASPECT_ICON);
    return Link;
}

// ---- A picture ---------------------------------------------------------------------------------

TEmbeddedPicture::TEmbeddedPicture(const AnsiString& Data, TSize Extent) : FData(Data), FExtent(Extent) {
    // A picture is always shown by its content.
    SetAspect(DVASPECT_CONTENT);
}

void TEmbeddedPicture::DoVerb(int, HWND) {
    // A picture has no verb, so every verb throws.
    throw EOleError(u"Invalid Verb");
}

TRtfObject StoreObject(const TEmbeddedObject& Object) {
    TObjectStorage Storage;
    Object.Save(Storage);
    TRtfObject R;
    R.Class = Object.ClassName();
    R.Data = std::move(Storage.Bytes);
    // The RTF object takes its size in twips from Extent.
    R.Width = Object.Extent().cx;
    R.Height = Object.Extent().cy;
    R.Caption = Object.Caption();
    return R;
}

std::unique_ptr<TEmbeddedObject> LoadObject(const TRtfObject& Object) {
    // The loader is picked by the class name; any class not matched below throws.
    if (Object.Class == u"EmbeddedFile") return TEmbeddedFile::Load(TObjectStorage{Object.Data});
    if (Object.Class == u"LinkedFile") return TLinkedFile::Load(TObjectStorage{Object.Data});
    if (Object.Class == RtfPictureClass)
        return std::make_unique<TEmbeddedPicture>(Object.Data, TSize{Object.Width, Object.Height});
    throw EOleError(u"No object server for " + Object.Class);
}
