#pragma once
// A grid's records written out: delimited or fixed-width text in one of six encodings, an HTML
// table, an XML spreadsheet workbook or a SYLK file, into a file, a stream or the clipboard.

#include "platform/base/Persistent.h"
#include "platform/base/Set.h"
#include "platform/base/Types.h"

class TdaDBGrid;
class TStream;

DECLARE_ENUM(TdaGridExportType, Byte, dagetTxt, dagetHTML, dagetSYLK, dagetXML)
DECLARE_ENUM(TdaGridExportEnocodingType, Byte, daetDefault, daetASCII, daetBigEndianUnicode, daetUTF7,
             daetUTF8, daetUnicode)
DECLARE_ENUM(TdaExportSaveOption, Byte, esoShowHeader, esoShowFooter, esoDynamicColors, esoShowTitle,
             esoDblQuoteFields, esoSaveSelectedOnly, esoAddControls, esoBestColFit, esoShowRecordNo,
             esoEmbedURL, esoShowAlternating, esoTransparentGrid, esoClipboard)
using TdaExportSaveOptions = TSet<TdaExportSaveOption>;

namespace daGridTexts {
inline const String NoRecordsSelected = u"No Records Selected";
} // namespace daGridTexts

class TdaExportOptions : public TPersistent {
    DECLARE_CLASS(TdaExportOptions, TPersistent)
public:
    explicit TdaExportOptions(TdaDBGrid* AOwner = nullptr);

    const String& Delimiter() const { return FDelimiter; }
    void SetDelimiter(const String& Value) { FDelimiter = Value; }
    TdaGridExportType ExportType() const { return FExportType; }
    void SetExportType(TdaGridExportType Value) { FExportType = Value; }
    const String& FileName() const { return FFileName; }
    void SetFileName(const String& Value) { FFileName = Value; }
    int HTMLBorderWidth() const { return FHTMLBorderWidth; }
    void SetHTMLBorderWidth(int Value) { FHTMLBorderWidth = Value; }
    TdaExportSaveOptions Options() const { return FOptions; }
    void SetOptions(TdaExportSaveOptions Value) { FOptions = Value; }
    int OutputWidthinTwips() const { return FOutputWidthinTwips; }
    void SetOutputWidthinTwips(int Value) { FOutputWidthinTwips = Value; }
    const String& TitleName() const { return FTitleName; }
    void SetTitleName(const String& Value) { FTitleName = Value; }
    TdaGridExportEnocodingType Encoding() const { return FEncoding; }
    void SetEncoding(TdaGridExportEnocodingType Value) { FEncoding = Value; }
    bool UseOldClipboardSaving = false;
    bool UseA1SYLKReference = false;

    // The file written: FileName, else the program's name with ".txt".
    String EffectiveFileName() const;
    // With esoDblQuoteFields the value in double quotes, inner quotes doubled.
    virtual String QuoteValue(const String& Value) const;
    // Exports to the effective file (replaced whole, through a temporary file beside it) or to
    // the clipboard, and puts the grid back on its record and row.
    virtual void Save();
    // Runs the export into Stream (null only for the clipboard).
    void ExportToStream(TStream* Stream);
    void Assign(TPersistent* Source) override;

    TdaDBGrid* Owner = nullptr;

private:
    String FFileName;
    TdaGridExportType FExportType = dagetTxt;
    String FDelimiter = u",";
    TdaExportSaveOptions FOptions{esoShowHeader, esoShowTitle, esoDblQuoteFields, esoShowAlternating};
    String FTitleName;
    int FOutputWidthinTwips = 0;
    int FHTMLBorderWidth = 1;
    TdaGridExportEnocodingType FEncoding = daetUnicode;
    static void Published(TPublisher<TdaExportOptions>& P);
};

// Bytes of a text in one of the export encodings, with its byte-order mark first.
TBytes daExportEncode(const String& Text, TdaGridExportEnocodingType Encoding);
