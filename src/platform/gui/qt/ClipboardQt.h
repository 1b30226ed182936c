#pragma once
// Internal to the GUI layer: clipboard formats on Qt's MIME data, shared by the clipboard, data
// objects and drag and drop, so that every road reads and writes a format the same way.

#include "platform/gui/Clipboard.h"

#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The MIME type a format travels under (see MimeTypeOfFormat); "" for formats that have none.
QString FormatMime(TClipboardFormat Format);
// Whether Data offers the format, its formats in the order Formats() lists them, and its bytes.
bool MimeHasFormat(const QMimeData* Data, TClipboardFormat Format);
std::vector<TClipboardFormat> MimeFormats(const QMimeData* Data);
TBytes MimeGetData(const QMimeData* Data, TClipboardFormat Format);
// Puts the bytes of a format (text or registered) on Data; EClipboardException for others.
void MimeSetData(QMimeData* Data, TClipboardFormat Format, const TBytes& Bytes);
// The MIME types under which the bytes of a format are offered, and the bytes of one of them
// made from the format's own bytes.
QStringList MimeTypesOfFormat(TClipboardFormat Format);
QByteArray MimeBytesOfFormat(TClipboardFormat Format, const QString& Mime, const TBytes& Bytes);

// Whether the window system has a primary selection (the text last selected anywhere) that a
// middle-button click pastes. While Paste runs, the program's clipboard reads that selection in
// place of the clipboard (what is put on it still goes to the clipboard), so that the paste
// takes the same road (WM_PASTE) as any other.
bool SelectionPasteSupported();
void PasteFromSelection(const std::function<void()>& Paste);

// A data object on the system clipboard or in a drag: it lists the object's formats as MIME
// types and asks the object for a format's bytes only when a reader retrieves them.
class TDataObjectMime : public QMimeData {
public:
    explicit TDataObjectMime(TDataObjectRef AData);
    const TDataObjectRef& DataObject() const { return FData; }
    QStringList formats() const override;
    bool hasFormat(const QString& Mime) const override;

protected:
    QVariant retrieveData(const QString& Mime, QMetaType Type) const override;

private:
    TDataObjectRef FData;
    TClipboardFormat FormatFor(const QString& Mime) const;
};

// The data object of MIME data that Source gives: the object behind one of ours, else a reader
// that asks Source again at every call.
TDataObjectRef DataObjectOfMime(std::function<const QMimeData*()> Source);
