/*
 * Maps the program's numbered clipboard formats onto the MIME types of Qt's clipboard and back,
 * and offers an open/close clipboard object plus data-object adapters. Registered names get
 * numbers from 0xC000 out of one mutex-guarded list; text and file-list formats map to text/plain
 * and text/uri-list, three names to well-known MIME types, and any other name to a percent-encoded
 * private type. TClipboard gathers writes in a pending QMimeData between Open and the matching
 * outer Close, which hands it to the system clipboard; reads see the pending data or the clipboard
 * in ReadMode. TDataObjectMime shows an IDataObject to Qt and renders bytes only on request, while
 * DataObjectOfMime turns Qt's MIME data back into an IDataObject. The dropped-file helpers build
 * and parse the byte record that CF_HDROP carries.
 */
#include "platform/gui/Clipboard.h"
#include "platform/gui/qt/ClipboardQt.h"

#include "platform/base/Encoding.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Barrier.h"
#include "platform/gui/qt/QuestionsQt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Services;

// ---- Registered formats -----------------------------------------------------------------------

namespace {

// GetClipboardFormatName returns "" for any number below this; the first registered name gets
// 0xC000, the second 0xC001.
constexpr TClipboardFormat FirstRegisteredFormat = 0xC000;
// The percent-encoded format name follows this prefix, so MimeOfName and NameOfMimeType turn a
// name into a type and back.
const QString FormatMimePrefix = QStringLiteral("application/x-morvane-format.");

// Held by RegisterClipboardFormat and GetClipboardFormatName, the only places that touch
// FormatNames.
std::mutex FormatLock;
std::vector<String> FormatNames; // index + FirstRegisteredFormat is the number

// Percent-encoding keeps spaces and other characters out of the MIME type: "My Format" becomes the
// prefix plus "My%20Format".
QString OwnMimeType(const String& Name) {
    return FormatMimePrefix + QString::fromLatin1(QUrl::toPercentEncoding(ToQString(Name)));
}

// Registered format names that other programs know under a MIME type of their own.
struct TNamedMime {
    const char16_t* Name;
    const char* Mime;
};
constexpr TNamedMime NamedMimes[] = {
    {u"HTML Format", "text/html"},
    {u"Rich Text Format", "text/rtf"},
    {u"CSV", "text/csv"},
};
const QString TextMime = QStringLiteral("text/plain");
// Local files travel as their addresses.
const QString UriListMime = QStringLiteral("text/uri-list");

// Table names win over the private type, so "html format" in any letter case becomes text/html.
QString MimeOfName(const String& Name) {
    for (const TNamedMime& M : NamedMimes)
        if (AnsiSameText(Name, M.Name)) return QString::fromLatin1(M.Mime);
    return OwnMimeType(Name);
}

// The format name a MIME type carries: ours with the name, or one of the table's; "" otherwise.
String NameOfMimeType(const QString& Mime) {
    for (const TNamedMime& M : NamedMimes)
        if (Mime == QLatin1String(M.Mime)) return M.Name;
    if (!Mime.startsWith(FormatMimePrefix)) return String();
    // Strips the prefix and decodes the rest back into the name.
    return FromQString(QUrl::fromPercentEncoding(Mime.mid(FormatMimePrefix.size()).toLatin1()));
}

bool IsTextFormat(TClipboardFormat Format) {
    return Format == CF_TEXT || Format == CF_OEMTEXT || Format == CF_UNICODETEXT;
}

bool IsHtmlFormat(TClipboardFormat Format) {
    return AnsiSameText(GetClipboardFormatName(Format), u"HTML Format");
}

// Registered formats whose blocks are text ended by a zero, as the system's 8-bit text is; other
// programs read the text without it.
bool IsZeroEndedText(TClipboardFormat Format) {
    const String Name = GetClipboardFormatName(Format);
    for (const char16_t* Text :
         {u"CSV", u"Rich Text Format", u"Rich Text Format Without Objects", u"HTML Format"})
        if (AnsiSameText(Name, Text)) return true;
    return false;
}

// The system's 8-bit text (CF_TEXT, CF_OEMTEXT) is UTF-8 on this platform.
TBytes TextBytes(TClipboardFormat Format, const String& Text) {
    // Unicode text goes through TEncoding::Unicode(); the 8-bit formats go through UTF-8.
    if (Format == CF_UNICODETEXT) return TEncoding::Unicode()->GetBytes(Text);
    const AnsiString Utf8 = StringToUtf8(Text);
    return TBytes(Utf8.begin(), Utf8.end());
}

String TextOfBytes(TClipboardFormat Format, const TBytes& Bytes) {
    if (Format == CF_UNICODETEXT) return TEncoding::Unicode()->GetString(Bytes);
    return Utf8ToString(AnsiString(Bytes.begin(), Bytes.end()));
}

// The document of an "HTML Format" block: the part its header names (StartHTML to EndHTML);
// a block without that header is the document itself.
QByteArray HtmlDocument(const QByteArray& Block) {
    // Without the header there are no offsets to read, so the whole block counts as the document.
    if (!Block.startsWith("Version:")) return Block;
    // Reads the decimal number after Key up to the line's end, or -1 when the key is absent or not
    // a number; "StartHTML:0000000105\r\n" trims to "0000000105" and gives 105.
    auto Offset = [&](const char* Key) -> qsizetype {
        const qsizetype At = Block.indexOf(Key);
        if (At < 0) return -1;
        bool Ok = false;
        const qsizetype End = Block.indexOf('\n', At);
        const qsizetype Start = At + qsizetype(std::strlen(Key));
        const long long Value = Block.mid(Start, End < 0 ? -1 : End - Start).trimmed().toLongLong(&Ok);
        return Ok ? qsizetype(Value) : -1;
    };
    const qsizetype Start = Offset("StartHTML:");
    qsizetype End = Offset("EndHTML:");
    // A missing or out-of-range start gives the whole block; a bad end is clamped, so StartHTML
    // 105 with no EndHTML on a 300-byte block gives bytes 105 to 299.
    if (Start < 0 || Start > Block.size()) return Block;
    if (End < Start || End > Block.size()) End = Block.size();
    return Block.mid(Start, End - Start);
}

bool HasLocalFiles(const QMimeData* Data) {
    // Remote URLs alone do not count; one local file among them is enough.
    if (!Data || !Data->hasUrls()) return false;
    for (const QUrl& Url : Data->urls())
        if (Url.isLocalFile()) return true;
    return false;
}

// The MIME type on Data for a registered format, whatever the letter case of the name the other
// program used; "" when absent.
QString FindFormatMime(const QMimeData* Data, TClipboardFormat Format) {
    const String Name = GetClipboardFormatName(Format);
    // Text formats and unregistered numbers have no name, so they are never found here.
    if (!Data || Name.empty()) return QString();
    const QString Known = MimeOfName(Name);
    // The exact type is tried first; the scan then catches another program's "my format" for a
    // registered "My Format", since hasFormat compares case-sensitively.
    if (Data->hasFormat(Known)) return Known;
    for (const QString& Mime : Data->formats())
        if (AnsiSameText(NameOfMimeType(Mime), Name)) return Mime;
    return QString();
}

QClipboard* SystemClipboard() {
    // QGuiApplication::clipboard needs a GUI application, so a process without one gets an
    // exception instead.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw EClipboardException(u"Cannot open clipboard");
    return QGuiApplication::clipboard();
}

// Where the program's clipboard reads from: the primary selection only while a middle-button
// paste runs.
QClipboard::Mode ReadMode = QClipboard::Clipboard;

} // namespace

TClipboardFormat RegisterClipboardFormat(const String& Name) {
    // 0 is what every lookup here treats as no format.
    if (Name.empty()) return 0;
    std::lock_guard<std::mutex> Guard(FormatLock);
    // Matching ignores letter case, so "CSV" and "csv" share one number.
    for (std::size_t I = 0; I < FormatNames.size(); ++I)
        if (AnsiSameText(FormatNames[I], Name)) return TClipboardFormat(FirstRegisteredFormat + I);
    // Keeps numbers within 16 bits: 0x10000 - 0xC000 allows 16384 names, the last being 0xFFFF.
    if (FormatNames.size() >= 0x10000 - FirstRegisteredFormat)
        throw EClipboardException(u"Too many clipboard formats");
    FormatNames.push_back(Name);
    return TClipboardFormat(FirstRegisteredFormat + FormatNames.size() - 1);
}

String GetClipboardFormatName(TClipboardFormat Format) {
    std::lock_guard<std::mutex> Guard(FormatLock);
    // Numbers below the base or past the list's end have no name.
    if (Format < FirstRegisteredFormat || Format - FirstRegisteredFormat >= int(FormatNames.size()))
        return String();
    return FormatNames[Format - FirstRegisteredFormat];
}

bool SelectionPasteSupported() {
    return SystemClipboard()->supportsSelection();
}

void PasteFromSelection(const std::function<void()>& Paste) {
    // During Paste, every read through TState::Current, such as AsText or GetData, sees the
    // primary selection instead of the clipboard.
    TValueScope<QClipboard::Mode> Keep(ReadMode, QClipboard::Selection);
    Paste();
}

// ---- TClipboard -------------------------------------------------------------------------------

struct TClipboard::TState {
    // Depth of nested Open calls; only the outermost pair resets and publishes.
    int OpenCount = 0;
    // Whether this Open .. Close has already started a fresh Pending.
    bool Emptied = false;
    // What this Open .. Close puts on the clipboard, once the first thing emptied it.
    std::unique_ptr<QMimeData> Pending;

    const QMimeData* Current() const {
        // While writing, reads see the pending data, so SetAsText then AsText inside one Open ..
        // Close gives the new text.
        return Pending ? Pending.get() : SystemClipboard()->mimeData(ReadMode);
    }
};

TClipboard::TClipboard() : FState(std::make_unique<TState>()) {}

TClipboard::~TClipboard() = default;

void TClipboard::Open() {
    // Nested Opens only count, keeping what the outer one has pending.
    if (FState->OpenCount == 0) {
        SystemClipboard(); // fails early without a window system
        FState->Emptied = false;
        FState->Pending.reset();
    }
    ++FState->OpenCount;
}

void TClipboard::Close() {
    // A Close without an Open is ignored, so OpenCount never goes negative.
    if (FState->OpenCount == 0) return;
    // If nothing was written, the system clipboard is left as it was; otherwise release hands
    // ownership of the data to Qt.
    if (--FState->OpenCount == 0 && FState->Pending)
        SystemClipboard()->setMimeData(FState->Pending.release(), QClipboard::Clipboard);
}

void TClipboard::Clear() {
    Open();
    // An empty QMimeData published on Close leaves the clipboard with no formats.
    FState->Pending = std::make_unique<QMimeData>();
    Close();
}

// The first write in a bracket starts from empty data, dropping what was there; later writes add,
// so SetAsText then SetData in one bracket publish both.
void TClipboard::Adding() {
    if (!FState->Emptied) {
        FState->Pending = std::make_unique<QMimeData>();
        FState->Emptied = true;
    }
}

bool TClipboard::HasFormat(TClipboardFormat Format) const {
    return MimeHasFormat(FState->Current(), Format);
}

int TClipboard::FormatCount() const {
    return int(MimeFormats(FState->Current()).size());
}

// Each call builds the whole list afresh; an index outside 0 to FormatCount() - 1 gives 0.
TClipboardFormat TClipboard::Formats(int Index) const {
    const std::vector<TClipboardFormat> List = MimeFormats(FState->Current());
    return Index >= 0 && Index < int(List.size()) ? List[Index] : 0;
}

String TClipboard::AsText() const {
    const QMimeData* Data = FState->Current();
    return Data && Data->hasText() ? FromQString(Data->text()) : String();
}

void TClipboard::SetAsText(const String& Value) {
    // Outside any bracket the text is published at once; inside one it waits for the outer Close.
    Open();
    Adding();
    FState->Pending->setText(ToQString(Value));
    Close();
}

TBytes TClipboard::GetData(TClipboardFormat Format) const {
    return MimeGetData(FState->Current(), Format);
}

void TClipboard::SetData(TClipboardFormat Format, const TBytes& Data) {
    // Numbers that are neither registered names nor text formats are refused before the clipboard
    // is opened.
    if (GetClipboardFormatName(Format).empty() && !IsTextFormat(Format))
        throw EClipboardException(u"Unsupported clipboard format " + IntToStr(Format));
    Open();
    // Close runs even when MimeSetData throws, keeping OpenCount balanced.
    TScopeExit Closed([&] { Close(); });
    Adding();
    MimeSetData(FState->Pending.get(), Format, Data);
}

// ---- Formats on MIME data ------------------------------------------------------------------------

QString FormatMime(TClipboardFormat Format) {
    if (IsTextFormat(Format)) return TextMime;
    if (Format == CF_HDROP) return UriListMime;
    const String Name = GetClipboardFormatName(Format);
    // Unregistered numbers give an empty type, which callers treat as unsupported.
    return Name.empty() ? QString() : MimeOfName(Name);
}

String MimeTypeOfFormat(TClipboardFormat Format) {
    return FromQString(FormatMime(Format));
}

TClipboardFormat FormatOfMimeType(const String& Mime) {
    const QString Q = ToQString(Mime);
    // Also takes parameterised forms such as "text/plain;charset=utf-8" as Unicode text.
    if (Q == TextMime || Q.startsWith(TextMime + u';')) return CF_UNICODETEXT;
    const String Name = NameOfMimeType(Q);
    // Any private or table type met here gets registered; other types give 0.
    return Name.empty() ? 0 : RegisterClipboardFormat(Name);
}

bool MimeHasFormat(const QMimeData* Data, TClipboardFormat Format) {
    if (!Data) return false;
    // The three text formats all answer from Qt's one text.
    if (IsTextFormat(Format)) return Data->hasText();
    if (Format == CF_HDROP) return HasLocalFiles(Data);
    return !FindFormatMime(Data, Format).isEmpty();
}

std::vector<TClipboardFormat> MimeFormats(const QMimeData* Data) {
    std::vector<TClipboardFormat> List;
    if (!Data) return List;
    // Text is reported as all three formats, Unicode first.
    if (Data->hasText()) List.insert(List.end(), {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT});
    if (HasLocalFiles(Data)) List.push_back(CF_HDROP);
    for (const QString& Mime : Data->formats()) {
        const String Name = NameOfMimeType(Mime);
        if (Name.empty()) continue;
        const TClipboardFormat Format = RegisterClipboardFormat(Name);
        // Different MIME types can carry one name, such as two letter cases of a private type; the
        // number is listed once.
        if (std::find(List.begin(), List.end(), Format) == List.end()) List.push_back(Format);
    }
    return List;
}

TBytes MimeGetData(const QMimeData* Data, TClipboardFormat Format) {
    if (!Data) return TBytes();
    if (IsTextFormat(Format)) {
        if (!Data->hasText()) return TBytes();
        TBytes Bytes = TextBytes(Format, FromQString(Data->text()));
        // Adds the terminator, two zero bytes for Unicode and one for 8-bit: "Hi" as CF_TEXT gives
        // 'H', 'i', 0.
        Bytes.resize(Bytes.size() + (Format == CF_UNICODETEXT ? 2 : 1), 0);
        return Bytes;
    }
    if (Format == CF_HDROP) {
        std::vector<String> Files;
        if (Data->hasUrls())
            for (const QUrl& Url : Data->urls())
                if (Url.isLocalFile()) Files.push_back(FromQString(Url.toLocalFile()));
        // No local files gives no bytes rather than an empty record.
        return Files.empty() ? TBytes() : DropFilesBytes(Files);
    }
    const QString Mime = FindFormatMime(Data, Format);
    if (Mime.isEmpty()) return TBytes();
    const QByteArray Bytes = Data->data(Mime);
    // The bytes stay as the other program gave them, with no terminator added.
    return TBytes(Bytes.begin(), Bytes.end());
}

QStringList MimeTypesOfFormat(TClipboardFormat Format) {
    const QString Mime = FormatMime(Format);
    return Mime.isEmpty() ? QStringList() : QStringList{Mime};
}

QByteArray MimeBytesOfFormat(TClipboardFormat Format, const QString&, const TBytes& Bytes) {
    const QByteArray Raw(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size()));
    if (IsTextFormat(Format)) {
        String Text = TextOfBytes(Format, Bytes);
        const std::size_t End = Text.find(u'\0'); // the text ends at its terminator
        if (End != String::npos) Text.resize(End);
        // Whatever the text format, other programs get text/plain as UTF-8.
        return ToQString(Text).toUtf8();
    }
    if (Format == CF_HDROP) {
        QByteArray List;
        for (const String& File : DroppedFiles(Bytes))
            List += QUrl::fromLocalFile(ToQString(File)).toEncoded() + "\r\n";
        return List;
    }
    // Other programs get only the document, so StartHTML 105 and EndHTML 200 give 95 bytes.
    QByteArray Result = IsHtmlFormat(Format) ? HtmlDocument(Raw) : Raw;
    if (IsZeroEndedText(Format)) {
        const qsizetype End = Result.indexOf('\0'); // the text ends at its terminator
        if (End >= 0) Result.truncate(End);
    }
    return Result;
}

void MimeSetData(QMimeData* Data, TClipboardFormat Format, const TBytes& Bytes) {
    const QString Mime = FormatMime(Format);
    if (Mime.isEmpty()) throw EClipboardException(u"Unsupported clipboard format " + IntToStr(Format));
    // Stored as URLs, so Qt itself gives the uri-list.
    if (Format == CF_HDROP) {
        QList<QUrl> Urls;
        for (const String& File : DroppedFiles(Bytes))
            Urls.append(QUrl::fromLocalFile(ToQString(File)));
        Data->setUrls(Urls);
        return;
    }
    const QByteArray Converted = MimeBytesOfFormat(Format, Mime, Bytes);
    // Text goes through setText so Qt offers text/plain its own way.
    if (IsTextFormat(Format))
        Data->setText(QString::fromUtf8(Converted));
    else
        Data->setData(Mime, Converted);
}

TClipboard* Clipboard() {
    // Created once on the first call; C++ makes that first construction run once even across
    // threads.
    static TClipboard Instance;
    // Checked on every call, so the call throws without a GUI application even after the object
    // exists.
    SystemClipboard();
    return &Instance;
}

// ---- The clipboard as a data object ------------------------------------------------------------

IDataObject::~IDataObject() = default;

// ---- A data object its owner writes --------------------------------------------------------------

TDataObject::TDataObject(std::vector<TClipboardFormat> AFormats) : FFormats(std::move(AFormats)) {}

bool TDataObject::HasFormat(TClipboardFormat Format) {
    return std::find(FFormats.begin(), FFormats.end(), Format) != FFormats.end();
}

std::vector<TClipboardFormat> TDataObject::Formats() {
    return FFormats;
}

TBytes TDataObject::GetData(TClipboardFormat Format) {
    if (!HasFormat(Format)) return TBytes();
    // Stored bytes win over rendering.
    for (const auto& [F, Bytes] : FStored)
        if (F == Format) return Bytes;
    // A rendering that fails gives nothing, as a format that cannot be had.
    try {
        // A listed format that was never stored is produced by RenderFormat.
        return RenderFormat(Format);
    } catch (...) {
        return TBytes();
    }
}

void TDataObject::SetData(TClipboardFormat Format, const TBytes& Data) {
    // Setting a format also lists it, so HasFormat and Formats report it at once.
    if (!HasFormat(Format)) FFormats.push_back(Format);
    for (auto& [F, Bytes] : FStored)
        if (F == Format) {
            Bytes = Data;
            return;
        }
    FStored.emplace_back(Format, Data);
}

TBytes TDataObject::RenderFormat(TClipboardFormat) {
    // This one renders nothing, so a listed format without stored bytes gives no data.
    return TBytes();
}

// ---- Data objects on Qt's MIME data ----------------------------------------------------------------

TDataObjectMime::TDataObjectMime(TDataObjectRef AData) : FData(std::move(AData)) {}

TClipboardFormat TDataObjectMime::FormatFor(const QString& Mime) const {
    // 0 means the MIME type has no format on this object.
    if (!FData) return 0;
    const std::vector<TClipboardFormat> Offered = FData->Formats();
    if (Mime == TextMime) {
        // The Unicode rendering says the most; the others are the same text in fewer characters.
        for (TClipboardFormat Text : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT})
            if (std::find(Offered.begin(), Offered.end(), Text) != Offered.end()) return Text;
        return 0;
    }
    // The first listed format whose MIME type matches wins.
    for (TClipboardFormat Format : Offered)
        if (FormatMime(Format) == Mime) return Format;
    // A format the object answers without listing it.
    const String Name = NameOfMimeType(Mime);
    if (Name.empty()) return 0;
    const TClipboardFormat Format = RegisterClipboardFormat(Name);
    // The name gets registered even when the object turns out not to have it.
    return FData->HasFormat(Format) ? Format : 0;
}

QStringList TDataObjectMime::formats() const {
    QStringList List;
    if (!FData) return List;
    for (TClipboardFormat Format : FData->Formats())
        for (const QString& Mime : MimeTypesOfFormat(Format))
            if (!List.contains(Mime)) List.append(Mime);
    return List;
}

bool TDataObjectMime::hasFormat(const QString& Mime) const {
    return FormatFor(Mime) != 0;
}

QVariant TDataObjectMime::retrieveData(const QString& Mime, QMetaType Type) const {
    QVariant Result;
    // FormatFor, GetData and the conversion all run inside the callable handed to GuiBarrier.
    GuiBarrier(nullptr, [&] {
        const TClipboardFormat Format = FormatFor(Mime);
        if (Format == 0) return;
        const TBytes Bytes = FData->GetData(Format);
        // An empty rendering leaves a null QVariant, giving Qt no data for this type.
        if (Bytes.empty()) return;
        const QByteArray Converted = MimeBytesOfFormat(Format, Mime, Bytes);
        // A request for a string gets the bytes decoded as UTF-8; any other type gets the bytes
        // themselves.
        if (Type.id() == QMetaType::QString)
            Result = QString::fromUtf8(Converted);
        else
            Result = Converted;
    });
    return Result;
}

namespace {

// A reader of MIME data that the source gives anew at each call (the clipboard's current data,
// or a drag's).
class TMimeReader : public IDataObject {
public:
    explicit TMimeReader(std::function<const QMimeData*()> ASource) : FSource(std::move(ASource)) {}
    bool HasFormat(TClipboardFormat Format) override { return MimeHasFormat(FSource(), Format); }
    std::vector<TClipboardFormat> Formats() override { return MimeFormats(FSource()); }
    TBytes GetData(TClipboardFormat Format) override { return MimeGetData(FSource(), Format); }

private:
    // Called anew on each query, so the reader follows the data as it changes.
    std::function<const QMimeData*()> FSource;
};

} // namespace

TDataObjectRef DataObjectOfMime(std::function<const QMimeData*()> Source) {
    // For the program's own adapter, the original object comes back, skipping the round trip
    // through bytes and keeping OleIsCurrentClipboard's identity check true.
    if (auto* Ours = dynamic_cast<const TDataObjectMime*>(Source()); Ours && Ours->DataObject())
        return Ours->DataObject();
    return std::make_shared<TMimeReader>(std::move(Source));
}

TDataObjectRef OleGetClipboard() {
    Clipboard(); // fails without a window system
    // Always reads the clipboard, never the selection, whatever ReadMode is.
    return DataObjectOfMime([] { return SystemClipboard()->mimeData(QClipboard::Clipboard); });
}

void OleSetClipboard(TDataObjectRef Data) {
    QClipboard* C = SystemClipboard();
    // A null object clears the clipboard.
    if (!Data) {
        C->clear(QClipboard::Clipboard);
        return;
    }
    // Qt owns the adapter; formats are rendered only when another program asks.
    C->setMimeData(new TDataObjectMime(std::move(Data)), QClipboard::Clipboard);
}

bool OleIsCurrentClipboard(const IDataObject* Data) {
    // Gives false instead of throwing when no GUI application exists.
    if (!Data || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    auto* Ours = dynamic_cast<const TDataObjectMime*>(SystemClipboard()->mimeData(QClipboard::Clipboard));
    return Ours && Ours->DataObject().get() == Data;
}

void OleFlushClipboard() {
    QClipboard* C = SystemClipboard();
    auto* Ours = dynamic_cast<const TDataObjectMime*>(C->mimeData(QClipboard::Clipboard));
    if (!Ours || !Ours->DataObject()) return;
    // Renders every format now into plain data so the clipboard no longer depends on the object.
    auto Copy = std::make_unique<QMimeData>();
    for (TClipboardFormat Format : Ours->DataObject()->Formats()) {
        const TBytes Bytes = Ours->DataObject()->GetData(Format);
        // Formats that render nothing or have no MIME type are left out.
        if (Bytes.empty() || FormatMime(Format).isEmpty()) continue;
        MimeSetData(Copy.get(), Format, Bytes);
    }
    C->setMimeData(Copy.release(), QClipboard::Clipboard);
}

// ---- Dropped files ----------------------------------------------------------------------------------

TBytes DropFilesBytes(const std::vector<String>& Files) {
    // The record's header: the offset of the names (20), the drop point (0, 0), whether it is in
    // non-client coordinates (0), and whether the names are wide characters (1).
    TBytes Bytes(20, 0);
    // Low byte of the names' offset; the other three offset bytes stay zero.
    Bytes[0] = 20;
    // Sets the wide flag that DroppedFiles reads.
    Bytes[16] = 1;
    for (const String& File : Files) {
        for (Char C : File) {
            // Low byte first, then high: 'a' gives 0x61, 0.
            Bytes.push_back(static_cast<Byte>(C & 0xFF));
            Bytes.push_back(static_cast<Byte>(C >> 8));
        }
        // Each name ends in a zero character; the extra pair after the loop ends the list, so one
        // file "a" gives 20 + 2 + 2 + 2 = 26 bytes.
        Bytes.insert(Bytes.end(), {0, 0});
    }
    Bytes.insert(Bytes.end(), {0, 0});
    return Bytes;
}

std::vector<String> DroppedFiles(const TBytes& Bytes) {
    std::vector<String> Files;
    if (Bytes.size() < 20) return Files;
    std::uint32_t Offset = 0;
    // Builds the offset from bytes 0 to 3, low byte first: 20, 0, 0, 0 gives 20.
    for (int I = 3; I >= 0; --I)
        Offset = (Offset << 8) | Bytes[std::size_t(I)];
    // A non-zero flag means two bytes per character.
    const bool Wide = Bytes[16] != 0;
    String Name;
    // An offset at or past the end gives no names.
    for (std::size_t P = Offset; P < Bytes.size();) {
        Char C = Bytes[P];
        if (Wide) {
            // A lone last byte cannot form a character, so reading stops.
            if (P + 1 >= Bytes.size()) break;
            C = static_cast<Char>(Bytes[P] | (Bytes[P + 1] << 8));
        }
        P += Wide ? 2 : 1;
        // A name with no zero after it before the data ends is dropped.
        if (C != 0) {
            Name += C;
            continue;
        }
        if (Name.empty()) break; // the list ends in an empty name
        Files.push_back(std::move(Name));
        Name.clear();
    }
    return Files;
}
