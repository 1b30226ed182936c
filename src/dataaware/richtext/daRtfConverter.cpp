/*
 * Finds the installed text converters in the registry and runs one of them to import a file into
 * the rich edit or export the edit to a file. TdaRtfConverterList reads each converter's subkey
 * into five parallel lists, keeps them in step by inserting at the sorted description's index, and
 * builds a file-dialog filter from them. TdaRTFConverter loads a library and binds its entry
 * points. It passes file name and format class as UTF-8 strings in global memory, together with a
 * transfer buffer. The converter then calls ReceiveRtf or SendRtf, which move bytes between that
 * buffer and a memory stream held in file-level state for the length of the conversion. Import and
 * Export on the rich edit pick the converter by exact format class, run it, and turn a nonzero
 * result into an EdaRTFError that carries the converter's message.
 */
#include "dataaware/richtext/daRtfConverter.h"

#include "dataaware/richtext/daRichEdit.h"
#include "platform/base/Files.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Questions.h"

#include <algorithm>
#include <cstring>

const String RtfConverterKey = u"\\Software\\Microsoft\\Shared Tools\\Text Converters\\";

namespace {

// ---- The list ---------------------------------------------------------------------------------

String WithoutBars(String S) {
    // Every bar becomes a blank, so in an extension list it acts as one more separator: "txt|text"
    // turns into "*.txt;*.text".
    std::replace(S.begin(), S.end(), u'|', u' ');
    return S;
}

// "txt text" -> "*.txt;*.text": the extensions up to the first empty piece.
String PatternOf(const String& Extensions) {
    // The first piece is always kept, so Pieces.front() always exists. A double blank ends the
    // list early: "txt  rtf" yields only "*.txt".
    std::vector<String> Pieces;
    String Piece;
    size_t P = 0;
    for (;;) {
        const size_t Blank = Extensions.find(u' ', P);
        Piece = Extensions.substr(P, Blank == String::npos ? String::npos : Blank - P);
        if (Piece.empty() && !Pieces.empty()) break;
        Pieces.push_back(Piece);
        if (Piece.empty() || Blank == String::npos) break;
        P = Blank + 1;
    }
    String Result = u"*." + Pieces.front();
    for (size_t I = 1; I < Pieces.size(); ++I)
        Result += u";*." + Pieces[I];
    return Result;
}

// ---- The transfer state of the running conversion ---------------------------------------------

HGLOBAL TransferBuffer = nullptr;
// PFN_RTF carries no context, so the callbacks find the running conversion's buffer and stream
// here; TTransferScope sets and restores both.
TMemoryStream* TransferStream = nullptr;

// A string for the converter: UTF-8 with a terminating zero in a moveable block.
HGLOBAL GlobalString(const String& S) {
    // GMEM_MOVEABLE memory must be locked to reach its bytes. A failed allocation answers null,
    // which TGlobalBlocks::AllAllocated then reports.
    const AnsiString Bytes = StringToUtf8(S);
    HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE, Bytes.size() + 1);
    if (!Mem) return nullptr;
    auto* P = static_cast<char*>(GlobalLock(Mem));
    std::memcpy(P, Bytes.c_str(), Bytes.size() + 1);
    GlobalUnlock(Mem);
    return Mem;
}

// The blocks of one call, freed on every way out.
struct TGlobalBlocks {
    std::vector<HGLOBAL> Blocks;
    // Returns its argument so that allocating and registering a block is one expression. Null
    // blocks are recorded too, so AllAllocated sees them.
    HGLOBAL Add(HGLOBAL Mem) {
        Blocks.push_back(Mem);
        return Mem;
    }
    bool AllAllocated() const {
        return std::all_of(Blocks.begin(), Blocks.end(), [](HGLOBAL M) { return M != nullptr; });
    }
    // Runs on every return, including the early ones after a failed allocation, and frees only the
    // blocks that were allocated.
    ~TGlobalBlocks() {
        for (HGLOBAL M : Blocks)
            if (M) GlobalFree(M);
    }
};

// Import: the converter put Count bytes of rich text into the buffer.
std::int32_t ReceiveRtf(std::int32_t Count, std::int32_t) {
    // Answers -8, the table's "Out of memory", when the buffer cannot be locked; TScopeExit
    // unlocks on both later returns. The clamp turns a negative count into 0 and limits a count of
    // 20000 in a 16384-byte buffer to 16384.
    auto* P = static_cast<const char*>(GlobalLock(TransferBuffer));
    if (!P) return -8;
    TScopeExit Unlock([] { GlobalUnlock(TransferBuffer); });
    try {
        // A count past the buffer would read memory that is not the converter's output.
        const auto Size = static_cast<std::int32_t>(GlobalSize(TransferBuffer));
        Count = std::clamp<std::int32_t>(Count, 0, Size);
        TransferStream->WriteBuffer(P, Count);
        return 0;
    } catch (...) {
        // The bytes are lost: telling the converter all is well would drop them silently.
        return -8;
    }
}

// Export: the converter asks for the next bytes of rich text.
std::int32_t SendRtf(std::int32_t, std::int32_t) {
    // Answers the number of bytes read, which is 0 once the stream is exhausted; that 0 ends the
    // export. A 40000-byte document goes out as 16384, 16384 and 7232, then 0. A failed read
    // answers -4, "Error during write".
    auto* P = static_cast<char*>(GlobalLock(TransferBuffer));
    if (!P) return -8;
    TScopeExit Unlock([] { GlobalUnlock(TransferBuffer); });
    try {
        const Int64 Size = std::min<Int64>(GlobalSize(TransferBuffer), RtfConverterBufferSize);
        return static_cast<std::int32_t>(TransferStream->Read(P, Size));
    } catch (...) {
        return -4;
    }
}

// Conversions run one at a time; one started from inside another's callback gets its own state
// and gives the outer one back its own.
struct TTransferScope {
    // The member initialisers save the outer state before the constructor body replaces it, and
    // the destructor puts it back.
    HGLOBAL OldBuffer = TransferBuffer;
    TMemoryStream* OldStream = TransferStream;
    TTransferScope(HGLOBAL Buffer, TMemoryStream* Stream) {
        TransferBuffer = Buffer;
        TransferStream = Stream;
    }
    ~TTransferScope() {
        TransferBuffer = OldBuffer;
        TransferStream = OldStream;
    }
};

// GetProcAddress answers null for a missing export, so every bound pointer may be null and is
// checked before use.
template <class T> T Bind(HMODULE Library, const char* Name) {
    return reinterpret_cast<T>(GetProcAddress(Library, Name));
}

} // namespace

// ---- TdaRtfConverterList ----------------------------------------------------------------------

TdaRtfConverterList::TdaRtfConverterList(bool Import)
    : Description(std::make_unique<TStringList>()), RawDescription(std::make_unique<TStringList>()),
      libpath(std::make_unique<TStringList>()), formatClass(std::make_unique<TStringList>()),
      Filters(std::make_unique<TStringList>()) {
    Description->SetSorted(true);
    Description->SetDuplicates(dupAccept);
    GetConverterList(HKEY_LOCAL_MACHINE, RtfConverterKey, Import);
    // The filter follows the sorted order, one "Name (*.txt)|*.txt" pair per entry.
    for (int I = 0; I < Description->Count(); ++I) {
        if (I > 0) FilterList += u"|";
        FilterList += Description->Strings(I) + u" (" + Filters->Strings(I) + u")|" + Filters->Strings(I);
    }
}

void TdaRtfConverterList::GetConverterList(HKEY Root, const String& Path, bool Import,
                                           const String& AppName) {
    TRegistry Reg;
    Reg.SetRootKey(Root);
    const String Key = Path + (Import ? u"Import" : u"Export");
    // Without the key no converter is added, but the html check below still runs.
    if (Reg.OpenKeyReadOnly(Key)) {
        const std::vector<String> Classes = Reg.GetKeyNames();
        for (const String& Class : Classes) {
            TRegistry Entry;
            Entry.SetRootKey(Root);
            if (!Entry.OpenKeyReadOnly(Key + u"\\" + Class)) continue;
            // A value of another kind counts as missing.
            auto Read = [&Entry](const String& Name) {
                return Entry.GetDataType(Name) == rdString ? Entry.ReadString(Name) : String();
            };
            const String Name = Read(u"Name"), LibPath = Read(u"Path");
            // "|" separates the file dialog's filter pieces: one inside a name or an extension
            // would shift every later piece against its converter.
            const String Pattern = PatternOf(WithoutBars(Read(u"Extensions")));
            // An entry without a name or library path is skipped; a missing Extensions value only
            // leaves its pattern poor.
            if (Name.empty() || LibPath.empty()) continue;
            const String Shown = WithoutBars(Name);
            const int P = Description->Add(AppName.empty() ? Shown : Shown + u" - " + AppName);
            RawDescription->Insert(P, Name);
            libpath->Insert(P, LibPath);
            formatClass->Insert(P, Class);
            Filters->Insert(P, Pattern);
        }
    }
    // The check is case-insensitive and covers every entry already in the list. Only when none is
    // html is the built-in entry inserted at its sorted place.
    for (int I = 0; I < formatClass->Count(); ++I)
        if (SameText(formatClass->Strings(I), u"html")) return;
    const int P = Description->Add(u"HTML Document");
    RawDescription->Insert(P, u"HTML Document");
    libpath->Insert(P, u"c:\\windows\\system32\\html.iec");
    formatClass->Insert(P, u"html");
    Filters->Insert(P, u"*html;*.htm;*.htx");
}

// ---- TdaRTFConverter --------------------------------------------------------------------------

TdaRTFConverter::TdaRTFConverter(std::uintptr_t Wnd, const String& LibPath) {
    // On any failure the constructor shows a message and returns, leaving the object unloaded.
    FLibrary = LoadLibrary(LibPath);
    if (!FLibrary) {
        ShowMessage(u"Unable to load library " + LibPath);
        return;
    }
    InitConverter32 = Bind<TInitConverter32>(FLibrary, "InitConverter32");
    UninitConverter = Bind<TUninitConverter>(FLibrary, "UninitConverter");
    IsFormatCorrect32 = Bind<TIsFormatCorrect32>(FLibrary, "IsFormatCorrect32");
    ForeignToRtf32 = Bind<TForeignToRtf32>(FLibrary, "ForeignToRtf32");
    RtfToForeign32 = Bind<TRtfToForeign32>(FLibrary, "RtfToForeign32");
    RegisterApp = Bind<TRegisterApp>(FLibrary, "RegisterApp");
    CchFetchLpszError = Bind<TCchFetchLpszError>(FLibrary, "CchFetchLpszError");
    GetReadNames = Bind<TGetReadNames>(FLibrary, "GetReadNames");
    GetWriteNames = Bind<TGetWriteNames>(FLibrary, "GetWriteNames");
    RegisterConverter = Bind<TFRegisterConverter>(FLibrary, "FRegisterConverter");
    // Only these three entry points are required; the others may stay null.
    if (!InitConverter32 || !IsFormatCorrect32 || !ForeignToRtf32) {
        Unload();
        ShowMessage(u"Unable to initialize library (required entry points missing)");
        return;
    }
    const String Module = ProgramFile();
    // The converter gets the host window and the program's file name; an answer of zero means it
    // refused, and the library is unloaded again.
    if (InitConverter32(Wnd, Module.c_str()) == 0) {
        Unload();
        ShowMessage(u"Unable to initialize library (initialization failed)");
    }
}

TdaRTFConverter::~TdaRTFConverter() {
    Unload();
}

// Uninitialises before freeing and clears every pointer, so later calls take their "not loaded"
// answers (-14 or false). A second call does nothing more.
void TdaRTFConverter::Unload() {
    if (FLibrary) {
        if (UninitConverter) UninitConverter();
        FreeLibrary(FLibrary);
        FLibrary = 0;
    }
    InitConverter32 = nullptr;
    UninitConverter = nullptr;
    IsFormatCorrect32 = nullptr;
    ForeignToRtf32 = nullptr;
    RtfToForeign32 = nullptr;
    RegisterApp = nullptr;
    CchFetchLpszError = nullptr;
    GetReadNames = nullptr;
    GetWriteNames = nullptr;
    RegisterConverter = nullptr;
}

int TdaRTFConverter::ForeignToRTF(TdaCustomRichEdit* RichEdit, const String& FilePath,
                                  const String& FormatClass) {
    // A converter that did not load has nothing to convert with.
    if (!ForeignToRtf32) return -14;
    TMemoryStream Stream;
    int Result;
    {
        // The inner scope frees the blocks and restores the transfer state before the stream is
        // loaded into the edit. GHND memory starts zeroed.
        TGlobalBlocks Blocks;
        HGLOBAL File = Blocks.Add(GlobalString(FilePath));
        HGLOBAL Class = Blocks.Add(GlobalString(FormatClass));
        HGLOBAL Subset = Blocks.Add(GlobalString(String()));
        HGLOBAL Buffer = Blocks.Add(GlobalAlloc(GHND, RtfConverterBufferSize));
        if (!Blocks.AllAllocated()) return -8;
        TTransferScope Transfer(Buffer, &Stream);
        Result = ForeignToRtf32(File, nullptr, Buffer, Class, Subset, ReceiveRtf);
    }
    // A failed conversion leaves the document as it was rather than a part of the file.
    if (Result == 0) {
        // The stream is rewound so the edit reads the rich text from its start.
        Stream.SetPosition(0);
        RichEdit->Lines()->LoadFromStream(&Stream);
    }
    return Result;
}

int TdaRTFConverter::RTFToForeign(TdaCustomRichEdit* RichEdit, const String& FilePath,
                                  const String& FormatClass) {
    if (!RtfToForeign32) return -14;
    TMemoryStream Stream;
    try {
        // The whole document is written as rich text and rewound, so SendRtf hands it out from the
        // first byte.
        const AnsiString Rtf = RichEdit->StreamOut(true, false);
        Stream.WriteBuffer(Rtf.data(), Int64(Rtf.size()));
        Stream.SetPosition(0);
    } catch (...) {
        return -8;
    }
    TGlobalBlocks Blocks;
    HGLOBAL File = Blocks.Add(GlobalString(FilePath));
    HGLOBAL Class = Blocks.Add(GlobalString(FormatClass));
    HGLOBAL Buffer = Blocks.Add(GlobalAlloc(GHND, RtfConverterBufferSize));
    if (!Blocks.AllAllocated()) return -8;
    // Declared after the blocks, so it is destroyed first: the transfer state is restored before
    // the buffer is freed.
    TTransferScope Transfer(Buffer, &Stream);
    return RtfToForeign32(File, nullptr, Buffer, Class, SendRtf);
}

bool TdaRTFConverter::IsKnownFormat(const String& FilePath) {
    if (!IsFormatCorrect32) return false;
    TGlobalBlocks Blocks;
    HGLOBAL File = Blocks.Add(GlobalString(FilePath));
    HGLOBAL Class = Blocks.Add(GlobalString(String()));
    if (!Blocks.AllAllocated()) return false;
    // Only an answer of 1 counts; failure to load or allocate answers false.
    return IsFormatCorrect32(File, Class) == 1;
}

String TdaRTFConverter::ErrorText(int Code) {
    // Any code outside the table, such as -3, gets the general text.
    switch (Code) {
    case -1:
        return u"Could not open input file";
    case -2:
        return u"Error during read";
    case -4:
        return u"Error during write";
    case -5:
        return u"Invalid data in conversion file";
    case -8:
        return u"Out of memory";
    case -12:
        return u"Could not open output file";
    case -13:
        return u"Conversion cancelled by user";
    case -14:
        return u"Wrong file type for this converter";
    default:
        return u"Error importing or exporting";
    }
}

String TdaRTFConverter::GetErrorMessage(int Code) {
    if (CchFetchLpszError) {
        // The buffer starts zeroed, and the last byte is forced to zero in case the converter
        // filled all 256 bytes without a terminator.
        char Text[256] = {};
        // A converter without a text of its own for this code gets the table's.
        if (CchFetchLpszError(Code, Text, sizeof Text) != 0) {
            Text[sizeof Text - 1] = 0;
            return Utf8ToString(Text);
        }
    }
    return ErrorText(Code);
}

// ---- The rich edit's import and export ---------------------------------------------------------

namespace {
// The list is read afresh on each call. An unknown format returns silently without error.
template <class F> void Convert(TdaCustomRichEdit* Edit, bool Import, const String& Format, F Run) {
    int Result = 0;
    String Message;
    {
        TdaRtfConverterList List(Import);
        // The class must match exactly (the list's IndexOf ignores case).
        int Found = -1;
        for (int I = 0; I < List.formatClass->Count() && Found < 0; ++I)
            if (List.formatClass->Strings(I) == Format) Found = I;
        if (Found < 0) return;
        TdaRTFConverter Converter(Edit->Handle(), List.libpath->Strings(Found));
        Result = Run(Converter);
        // The message is fetched while the library is still loaded, since it may come from the
        // converter itself. The scope then unloads the library before the throw.
        if (Result != 0) Message = Converter.GetErrorMessage(Result);
    }
    if (Result != 0) throw EdaRTFError(Message, Result);
}
} // namespace

void TdaCustomRichEdit::Import(const String& Format, const String& FileName) {
    // Format only selects the library; the converter itself is given an empty format class.
    Convert(this, true, Format, [&](TdaRTFConverter& C) { return C.ForeignToRTF(this, FileName, String()); });
}

void TdaCustomRichEdit::Export(const String& Format, const String& FileName) {
    // Exports the whole document with the converter found for Format, again passing it an empty
    // format class.
    Convert(this, false, Format,
            [&](TdaRTFConverter& C) { return C.RTFToForeign(this, FileName, String()); });
}
