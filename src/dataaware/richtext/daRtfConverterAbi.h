#pragma once
// The calls between the rich text control and a text converter library. A converter is a shared
// library exporting these functions with C linkage; the control finds it through the registry
// (see the README). Strings and the transfer buffer come as global memory handles that the
// converter locks with GlobalLock and releases with GlobalUnlock, the calls its host program
// exports (platform/base/GlobalMemory.h). Strings are zero-terminated UTF-8. The conversion
// codes are 16-bit: 0 for success, the negative codes of the converter list's error table for
// failures.

#include "platform/base/GlobalMemory.h"

#include <cstdint>

extern "C" {
using FCE = std::int16_t;
// The transfer callback: Count bytes are in the buffer (import), or the converter asks for the
// next bytes (export, Count unused); Percent is how far the conversion has come.
using PFN_RTF = std::int32_t (*)(std::int32_t Count, std::int32_t Percent);

// Called once after loading: the host window and the host program's file name (UTF-16, zero
// terminated). Zero refuses the host.
using TInitConverter32 = std::int32_t (*)(std::uintptr_t Wnd, const char16_t* ModuleName);
using TUninitConverter = void (*)();
// 1 when the file is of the converter's format.
using TIsFormatCorrect32 = FCE (*)(HGLOBAL FileName, HGLOBAL Class);
// Reads the file and hands its rich text to Out, at most the buffer's size (16384 bytes) at a
// time. Storage is always null.
using TForeignToRtf32 = FCE (*)(HGLOBAL FileName, void* Storage, HGLOBAL Buffer, HGLOBAL Class,
                                HGLOBAL Subset, PFN_RTF Out);
// Asks In for the rich text, which answers the number of bytes it put in the buffer (0 at the
// end, negative for a failure), and writes the file.
using TRtfToForeign32 = FCE (*)(HGLOBAL FileName, void* Storage, HGLOBAL Buffer, HGLOBAL Class, PFN_RTF In);
using TRegisterApp = HGLOBAL (*)(std::uint32_t Flags, void* RegApp);
// The converter's own text for a code, at most Size bytes with the terminating zero; answers
// its length, 0 when it has none.
using TCchFetchLpszError = std::int32_t (*)(std::int32_t Code, char* Text, std::int32_t Size);
using TGetReadNames = void (*)(HGLOBAL Class, HGLOBAL Description, HGLOBAL Extensions);
using TGetWriteNames = void (*)(HGLOBAL Class, HGLOBAL Description, HGLOBAL Extensions);
using TFRegisterConverter = std::int32_t (*)(std::uintptr_t RootKey);
}
