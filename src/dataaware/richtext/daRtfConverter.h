#pragma once
// Text converters: libraries that the registry lists under
// HKEY_LOCAL_MACHINE\Software\Microsoft\Shared Tools\Text Converters\Import (and \Export), one
// subkey per converter (its name the converter's format class) with the string values "Name",
// "Path" and "Extensions" (blank-separated). The list reads them; a converter loads one library
// and drives a conversion through the calls of daRtfConverterAbi.h.

#include "dataaware/richtext/daRtfConverterAbi.h"
#include "platform/base/Lists.h"
#include "platform/base/Modules.h"
#include "platform/base/Registry.h"

#include <memory>

class TdaCustomRichEdit;

// The size of the buffer every conversion passes its bytes through.
constexpr int RtfConverterBufferSize = 16384;
extern const String RtfConverterKey; // "\Software\Microsoft\Shared Tools\Text Converters\"

// The installed import or export converters, in five lists kept parallel by index: sorted
// display names, the names as read, library paths, format classes and file patterns.
class TdaRtfConverterList {
public:
    explicit TdaRtfConverterList(bool Import);
    // Appends the converters under Root\Path + "Import" (or "Export"); the display name gets
    // " - " AppName when one is given. A list without an "html" class gets the built-in entry.
    void GetConverterList(HKEY Root, const String& Path, bool Import, const String& AppName = String());

    std::unique_ptr<TStringList> Description, RawDescription, libpath, formatClass, Filters;
    // "Description (pattern)|pattern" of every entry, joined by "|", for a file dialog.
    String FilterList;
};

// One converter library, loaded and initialised for a window. Failures to load or initialise
// are told in a message box and leave it unloaded; its conversions then answer failure codes.
class TdaRTFConverter {
public:
    TdaRTFConverter(std::uintptr_t Wnd, const String& LibPath);
    ~TdaRTFConverter();
    TdaRTFConverter(const TdaRTFConverter&) = delete;
    TdaRTFConverter& operator=(const TdaRTFConverter&) = delete;

    bool Loaded() const { return FLibrary != 0; }
    // The file's content converted into the rich edit (only when the conversion succeeds).
    int ForeignToRTF(TdaCustomRichEdit* RichEdit, const String& FilePath, const String& FormatClass);
    // The rich edit's rich text converted into the file.
    int RTFToForeign(TdaCustomRichEdit* RichEdit, const String& FilePath, const String& FormatClass);
    bool IsKnownFormat(const String& FilePath);
    // The converter's own text for a code, else the text of the error table.
    String GetErrorMessage(int Code);
    // The text of the error table for a code.
    static String ErrorText(int Code);

    TInitConverter32 InitConverter32 = nullptr;
    TUninitConverter UninitConverter = nullptr;
    TIsFormatCorrect32 IsFormatCorrect32 = nullptr;
    TForeignToRtf32 ForeignToRtf32 = nullptr;
    TRtfToForeign32 RtfToForeign32 = nullptr;
    TRegisterApp RegisterApp = nullptr;
    TCchFetchLpszError CchFetchLpszError = nullptr;
    TGetReadNames GetReadNames = nullptr;
    TGetWriteNames GetWriteNames = nullptr;
    TFRegisterConverter RegisterConverter = nullptr;

private:
    HMODULE FLibrary = 0;
    void Unload();
};
