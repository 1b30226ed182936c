#pragma once
// The clipboard: text, and blocks of bytes under formats registered by name. A named format
// travels on the system clipboard as a MIME type of our own that carries its name, so another
// instance of the programs reads it under its own number for that name.

#include "platform/base/Exceptions.h"
#include "platform/base/Persistent.h"
#include "platform/base/Types.h"

#include <memory>
#include <vector>

DECLARE_EXCEPTION(EClipboardException, Exception)

using TClipboardFormat = Word;

constexpr TClipboardFormat CF_TEXT = 1;
constexpr TClipboardFormat CF_BITMAP = 2;
constexpr TClipboardFormat CF_METAFILEPICT = 3;
constexpr TClipboardFormat CF_OEMTEXT = 7;
constexpr TClipboardFormat CF_DIB = 8;
constexpr TClipboardFormat CF_UNICODETEXT = 13;
constexpr TClipboardFormat CF_ENHMETAFILE = 14;
constexpr TClipboardFormat CF_HDROP = 15;
constexpr TClipboardFormat CF_LOCALE = 16;

// The number of a named format, 0xC000 or above, the same for every call with that name (names
// compare without regard to case); 0 for an empty name.
TClipboardFormat RegisterClipboardFormat(const String& Name);
// The name a registered format was first registered under; "" for predefined and unknown ones.
String GetClipboardFormatName(TClipboardFormat Format);
// The MIME type a format travels under on the system clipboard and in drags between programs:
// "text/plain" (UTF-8) for the text formats, "text/html" for "HTML Format" (its document,
// without the block's header), "text/rtf" for "Rich Text Format", "text/csv" for "CSV", and for
// every other registered format a type of our own that carries its name. "" for other
// predefined formats. The zero that ends a block of text ("CSV", "Rich Text Format", "Rich Text
// Format Without Objects", "HTML Format") is not part of its MIME data.
String MimeTypeOfFormat(TClipboardFormat Format);
// The format a MIME type stands for (CF_UNICODETEXT for text); 0 when none does.
TClipboardFormat FormatOfMimeType(const String& Mime);

// The block of CF_HDROP (local files, as drags carry them): a drop-files record of a 20-byte
// header and the names in UTF-16, each ending in a zero, with one more zero at the end; and the
// names of such a block (also of one with 8-bit names).
TBytes DropFilesBytes(const std::vector<String>& Files);
std::vector<String> DroppedFiles(const TBytes& Bytes);

class TClipboard : public TPersistent {
    DECLARE_CLASS(TClipboard, TPersistent)
public:
    TClipboard();
    ~TClipboard() override;

    // Open and Close nest. While the clipboard is open, the first thing put on it empties it
    // and later ones are added beside it; the system clipboard gets them all at the last Close.
    // Outside Open, each thing put on it replaces the whole contents.
    void Open();
    void Close();
    void Clear();

    // Text formats (CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT) all stand for the text; CF_HDROP for
    // local files; registered formats for their own data.
    bool HasFormat(TClipboardFormat Format) const;
    int FormatCount() const;
    TClipboardFormat Formats(int Index) const;

    // "" when the clipboard holds no text.
    String AsText() const;
    void SetAsText(const String& Value);

    // The bytes of a format: a registered format's block as it was put; CF_UNICODETEXT the text
    // in UTF-16 (little-endian) and CF_TEXT, CF_OEMTEXT in UTF-8 (the system's 8-bit text here), each with
    // its terminating zero. Empty when the format is not there.
    TBytes GetData(TClipboardFormat Format) const;
    // Puts the block under Format (registered or a text format); other predefined formats
    // raise EClipboardException.
    void SetData(TClipboardFormat Format, const TBytes& Data);

private:
    struct TState;
    std::unique_ptr<TState> FState;

    void Adding();
};

// The program's clipboard (raises EClipboardException "Cannot open clipboard" when there is no
// window system).
TClipboard* Clipboard();

// Data offered under clipboard formats: what the clipboard holds, or what a drag carries. A
// format's bytes are as TClipboard::GetData gives them.
class IDataObject {
public:
    virtual ~IDataObject();
    virtual bool HasFormat(TClipboardFormat Format) = 0;
    virtual std::vector<TClipboardFormat> Formats() = 0;
    // Empty when the format is not there.
    virtual TBytes GetData(TClipboardFormat Format) = 0;
};
using TDataObjectRef = std::shared_ptr<IDataObject>;

// A data object that its owner writes: it lists the formats it offers and produces a format's
// bytes only when a reader asks for them (RenderFormat). Data put with SetData is kept and
// handed out in place of a rendering; a format it did not offer is offered from then on.
class TDataObject : public IDataObject {
public:
    explicit TDataObject(std::vector<TClipboardFormat> AFormats = {});
    bool HasFormat(TClipboardFormat Format) override;
    std::vector<TClipboardFormat> Formats() override;
    // Empty when the format is not offered or its rendering failed.
    TBytes GetData(TClipboardFormat Format) override;
    void SetData(TClipboardFormat Format, const TBytes& Data);
    void SetFormats(std::vector<TClipboardFormat> AFormats) { FFormats = std::move(AFormats); }

protected:
    // The bytes of an offered format; empty (or an exception) when it cannot be made.
    virtual TBytes RenderFormat(TClipboardFormat Format);

private:
    std::vector<TClipboardFormat> FFormats;
    std::vector<std::pair<TClipboardFormat, TBytes>> FStored;
};

// What the system clipboard holds, read each time it is asked (raises EClipboardException
// without a window system).
TDataObjectRef OleGetClipboard();
// Puts the data object on the system clipboard: readers get each format rendered when they ask.
// The clipboard holds the object until something else replaces it.
void OleSetClipboard(TDataObjectRef Data);
// Whether the clipboard holds this object.
bool OleIsCurrentClipboard(const IDataObject* Data);
// Renders every format of the object on the clipboard now and puts the bytes there in its
// place, so that they outlive the object's owner.
void OleFlushClipboard();
