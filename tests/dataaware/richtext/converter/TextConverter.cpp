// A text converter for the tests: plain text (UTF-8) to rich text and back. Built in several
// variants (see CMakeLists.txt) that lack entry points or fail on purpose. It keeps a log of
// the calls it got, which the tests read through its extra export TestConverterLog.

#include "dataaware/richtext/daRtfConverterAbi.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Grows by one "Name(args);" record per call. It lives as long as the library stays loaded, which
// is why the tests read it through offsets.
std::string Log;

// Reads a global block as a NUL-terminated string; a block that cannot be locked logs as "<no
// block>".
std::string StringOf(HGLOBAL Mem) {
    const char* P = static_cast<const char*>(GlobalLock(Mem));
    std::string S = P ? P : "<no block>";
    GlobalUnlock(Mem);
    return S;
}

// Appends the whole file to Bytes in 4096-byte chunks and returns false only when the file cannot
// be opened.
bool ReadFile(const std::string& Name, std::string& Bytes) {
    FILE* F = std::fopen(Name.c_str(), "rb");
    if (!F) return false;
    char Chunk[4096];
    size_t N;
    while ((N = std::fread(Chunk, 1, sizeof Chunk, F)) > 0)
        Bytes.append(Chunk, N);
    std::fclose(F);
    return true;
}

// One code point from UTF-8 at P (advanced past it).
unsigned NextCodePoint(const std::string& S, size_t& P) {
    // The lead byte gives the number of continuation bytes and its own payload bits; each
    // continuation byte adds six more bits. For example, D0 90 gives (0x10 << 6) | 0x10 = 0x410. A
    // sequence cut short stops at the end of the string.
    const unsigned char C = S[P++];
    int More = C >= 0xF0 ? 3 : C >= 0xE0 ? 2 : C >= 0xC0 ? 1 : 0;
    unsigned Cp = More == 3 ? C & 7 : More == 2 ? C & 15 : More == 1 ? C & 31 : C;
    while (More-- > 0 && P < S.size())
        Cp = (Cp << 6) | (static_cast<unsigned char>(S[P++]) & 63);
    return Cp;
}

std::string TextToRtf(const std::string& Text) {
    std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    size_t P = 0;
    while (P < Text.size()) {
        const unsigned Cp = NextCodePoint(Text, P);
        if (Cp == '\r') continue;
        if (Cp == '\n')
            Rtf += "\\par\n";
        else if (Cp == '\\' || Cp == '{' || Cp == '}')
            Rtf += std::string("\\") + char(Cp);
        else if (Cp > 127 && Cp < 0x10000)
            Rtf += "\\u" + std::to_string(Cp < 0x8000 ? int(Cp) : int(Cp) - 0x10000) + "?";
        else
            Rtf += char(Cp);
    }
    return Rtf + "}";
}

#ifndef WITHOUT_EXPORT
// Turns a code point into one to four UTF-8 bytes, the reverse of NextCodePoint.
void AppendUtf8(std::string& Out, unsigned Cp) {
    if (Cp < 0x80) {
        Out += char(Cp);
    } else if (Cp < 0x800) {
        Out += char(0xC0 | (Cp >> 6));
        Out += char(0x80 | (Cp & 63));
    } else if (Cp < 0x10000) {
        Out += char(0xE0 | (Cp >> 12));
        Out += char(0x80 | ((Cp >> 6) & 63));
        Out += char(0x80 | (Cp & 63));
    } else {
        Out += char(0xF0 | (Cp >> 18));
        Out += char(0x80 | ((Cp >> 12) & 63));
        Out += char(0x80 | ((Cp >> 6) & 63));
        Out += char(0x80 | (Cp & 63));
    }
}

// The text of rich text: paragraphs end with LF; tables and destinations are passed over.
std::string RtfToText(const std::string& Rtf) {
    std::string Out;
    // Depth counts open braces. SkipDepth is the depth of the font table, colour table or \* group
    // being skipped, or -1 when none is. Groups nested inside a skipped group are skipped too,
    // until its own closing brace.
    int Depth = 0, SkipDepth = -1;
    int SkipChars = 0;
    size_t P = 0;
    while (P < Rtf.size()) {
        const char C = Rtf[P++];
        if (C == '{') {
            ++Depth;
            if (SkipDepth < 0 && (Rtf.compare(P, 8, "\\fonttbl") == 0 ||
                                  Rtf.compare(P, 9, "\\colortbl") == 0 || Rtf.compare(P, 2, "\\*") == 0))
                SkipDepth = Depth;
            continue;
        }
        if (C == '}') {
            if (Depth == SkipDepth) SkipDepth = -1;
            --Depth;
            continue;
        }
        const bool Skip = SkipDepth >= 0;
        if (C == '\\') {
            if (P >= Rtf.size()) break;
            const char D = Rtf[P];
            if (D == '\\' || D == '{' || D == '}') {
                ++P;
                if (!Skip) Out += D;
                continue;
            }
            if (D == '\'') {
                // \'hh holds one byte as two hex digits, and that byte value is written as a code
                // point.
                const int Byte = std::stoi(Rtf.substr(P + 1, 2), nullptr, 16);
                P += 3;
                if (!Skip) AppendUtf8(Out, unsigned(Byte));
                continue;
            }
            std::string Word;
            while (P < Rtf.size() && std::isalpha(static_cast<unsigned char>(Rtf[P])))
                Word += Rtf[P++];
            std::string Number;
            while (P < Rtf.size() && (Rtf[P] == '-' || std::isdigit(static_cast<unsigned char>(Rtf[P]))))
                Number += Rtf[P++];
            // A space after a control word only ends the word, so it is consumed.
            if (P < Rtf.size() && Rtf[P] == ' ') ++P;
            if (Skip) continue;
            if (Word == "par")
                Out += '\n';
            else if (Word == "tab")
                Out += '\t';
            else if (Word == "u") {
                int N = std::stoi(Number);
                AppendUtf8(Out, unsigned(N < 0 ? N + 0x10000 : N));
                SkipChars = 1;
            }
            continue;
        }
        // Raw CR and LF in rich text are only layout and carry no text.
        if (C == '\r' || C == '\n' || Skip) continue;
        if (SkipChars > 0) {
            --SkipChars;
            continue;
        }
        Out += C;
    }
    return Out;
}
#endif

} // namespace

extern "C" {

// The pointer stays valid only until the next call is logged.
__attribute__((visibility("default"))) const char* TestConverterLog() {
    return Log.c_str();
}

#ifndef WITHOUT_INIT
// The module name arrives as UTF-16 and non-ASCII units are logged as '?'. The INIT_FAILS variant
// returns 0, which the host reports as a failed initialisation.
__attribute__((visibility("default"))) std::int32_t InitConverter32(std::uintptr_t, const char16_t* Module) {
    std::string Name;
    for (; Module && *Module; ++Module)
        Name += *Module < 128 ? char(*Module) : '?';
    Log += "Init(" + Name + ");";
#ifdef INIT_FAILS
    return 0;
#else
    return 1;
#endif
}
#endif

__attribute__((visibility("default"))) void UninitConverter() {
    Log += "Uninit;";
}

// Accepts any name longer than four characters that ends in ".txt".
__attribute__((visibility("default"))) FCE IsFormatCorrect32(HGLOBAL FileName, HGLOBAL Class) {
    const std::string Name = StringOf(FileName);
    Log += "IsFormatCorrect(" + StringOf(Class) + ");";
    return Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".txt") == 0 ? 1 : 0;
}

// Sends the document in pieces the size of the buffer block, each with its percentage done. With a
// 4096-byte block, a 10000-byte document goes as 4096, 4096 and 1808 bytes at 40, 81 and 100
// percent. A non-zero return from Out stops the conversion and is passed back. The function
// returns -1 when the file cannot be read and -8 when the block cannot be locked.
__attribute__((visibility("default"))) FCE ForeignToRtf32(HGLOBAL FileName, void*, HGLOBAL Buffer,
                                                          HGLOBAL Class, HGLOBAL Subset, PFN_RTF Out) {
    Log += "ForeignToRtf(" + StringOf(Class) + "," + StringOf(Subset) + ");";
    std::string Text;
    if (!ReadFile(StringOf(FileName), Text)) return -1;
    const std::string Rtf = TextToRtf(Text);
    const size_t Size = GlobalSize(Buffer);
    for (size_t P = 0; P < Rtf.size(); P += Size) {
        const size_t N = std::min(Size, Rtf.size() - P);
        char* B = static_cast<char*>(GlobalLock(Buffer));
        if (!B) return -8;
        std::memcpy(B, Rtf.data() + P, N);
        GlobalUnlock(Buffer);
        Log += "Out;";
        if (const std::int32_t R = Out(std::int32_t(N), int((P + N) * 100 / Rtf.size()))) return FCE(R);
    }
    return 0;
}

#ifndef WITHOUT_EXPORT
// Calls In until it returns 0, which ends the input, or a negative code, which is returned
// unchanged. Each positive count gives the number of bytes now in Buffer. The output file is
// opened only after all input has arrived, so a failed transfer creates no file.
__attribute__((visibility("default"))) FCE RtfToForeign32(HGLOBAL FileName, void*, HGLOBAL Buffer,
                                                          HGLOBAL Class, PFN_RTF In) {
    Log += "RtfToForeign(" + StringOf(Class) + ");";
    std::string Rtf;
    for (;;) {
        const std::int32_t N = In(0, 0);
        if (N < 0) return FCE(N);
        if (N == 0) break;
        Log += "In;";
        const char* B = static_cast<const char*>(GlobalLock(Buffer));
        Rtf.append(B, size_t(N));
        GlobalUnlock(Buffer);
    }
    FILE* F = std::fopen(StringOf(FileName).c_str(), "wb");
    if (!F) return -12;
    const std::string Text = RtfToText(Rtf);
    const bool Written = std::fwrite(Text.data(), 1, Text.size(), F) == Text.size();
    // A failed write or close both give -4.
    return std::fclose(F) == 0 && Written ? 0 : -4;
}
#endif

#ifdef WITH_ERROR_TEXT
// Writes its own text only for code -1 and returns its length. For any other code it returns 0.
__attribute__((visibility("default"))) std::int32_t CchFetchLpszError(std::int32_t Code, char* Text,
                                                                      std::int32_t Size) {
    if (Code != -1) return 0;
    std::snprintf(Text, size_t(Size), "The text converter cannot open that file");
    return std::int32_t(std::strlen(Text));
}
#endif
}
