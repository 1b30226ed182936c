#pragma once
// Text encodings: converting String (UTF-16) to and from bytes, byte-order marks, and reading
// and writing whole text files.
//
// The standard encodings are shared static instances that live for the whole program; callers
// never delete them. An encoding of one's own (a class derived from TUTF8Encoding, say) belongs
// to whoever made it, and must outlive every list or stream that was handed a pointer to it.

#include "platform/base/Object.h"
#include "platform/base/Types.h"

class TEncoding : public TObject {
public:
    // Text -> bytes; raises EEncodingError for a character the encoding cannot carry at all.
    virtual TBytes GetBytes(const String& S) const = 0;
    // Bytes -> text; raises EEncodingError for a byte sequence that is not valid here.
    virtual String GetString(const Byte* Bytes, size_t ByteCount) const = 0;
    String GetString(const TBytes& Bytes) const { return GetString(Bytes.data(), Bytes.size()); }
    // The byte-order mark written before text in this encoding (empty when there is none).
    virtual TBytes GetPreamble() const = 0;

    static TEncoding* UTF8();             // UTF-8, preamble EF BB BF
    static TEncoding* Unicode();          // UTF-16 little-endian, preamble FF FE
    static TEncoding* BigEndianUnicode(); // UTF-16 big-endian, preamble FE FF
    static TEncoding* Default();          // the system code page for INI files and logs: UTF-8, no preamble
    static TEncoding* ANSI();  // Windows-1252 by our own table, one byte per character, no preamble
    static TEncoding* ASCII(); // 7-bit ASCII, no preamble
    static TEncoding* UTF7();  // UTF-7, no preamble
    // A Windows code page by its number (1250 to 1258, 874, 932, 936, 949, 950, 437, 850, 866,
    // 10000 and whatever else the system's converters know), no preamble: a shared instance, or
    // null when there is no converter for it; 1252 is ANSI() and 65001 UTF8(). A byte sequence
    // that is no character there (a lead byte without its second byte, say) and a character it
    // cannot carry raise EEncodingError.
    static TEncoding* CodePage(int Number);

    // Finds the encoding of Buffer. With Encoding null on entry: a UTF-8, UTF-16 LE or UTF-16 BE
    // byte-order mark selects that encoding, otherwise DefaultEncoding is chosen. With Encoding
    // given: it is kept, and only its own preamble is looked for. Returns the length of the
    // preamble found at the start of Buffer (0 when none).
    static size_t GetBufferEncoding(const TBytes& Buffer, TEncoding*& Encoding,
                                    TEncoding* DefaultEncoding = Default());
    // True for the shared instances above, code pages included.
    static bool IsStandardEncoding(const TEncoding* Encoding);
};

// Strict UTF-8: an overlong form, a surrogate, a value beyond U+10FFFF, a stray or missing
// continuation byte all raise EEncodingError, and so does a lone surrogate in the text to encode.
// Derive from it and override GetPreamble for UTF-8 without a byte-order mark.
class TUTF8Encoding : public TEncoding {
public:
    TBytes GetBytes(const String& S) const override;
    String GetString(const Byte* Bytes, size_t ByteCount) const override;
    using TEncoding::GetString;
    TBytes GetPreamble() const override;
};

// The bytes are well-formed UTF-8 as TUTF8Encoding reads it; nothing is decoded.
bool IsValidUtf8(std::string_view Bytes);

// UTF-16; text units pass through unchanged, an odd number of bytes raises EEncodingError.
class TUnicodeEncoding : public TEncoding {
public:
    TBytes GetBytes(const String& S) const override;
    String GetString(const Byte* Bytes, size_t ByteCount) const override;
    using TEncoding::GetString;
    TBytes GetPreamble() const override;

protected:
    virtual bool BigEndian() const { return false; }
};

class TBigEndianUnicodeEncoding : public TUnicodeEncoding {
public:
    TBytes GetPreamble() const override;

protected:
    bool BigEndian() const override { return true; }
};

// Windows-1252 from a fixed 256-entry table. Every byte maps to one character (the five bytes
// the code page leaves undefined map to U+0081, U+008D, U+008F, U+0090, U+009D), so any byte
// sequence survives decoding and encoding unchanged. A character outside the table becomes '?'.
class TANSIEncoding : public TEncoding {
public:
    TBytes GetBytes(const String& S) const override;
    String GetString(const Byte* Bytes, size_t ByteCount) const override;
    using TEncoding::GetString;
    TBytes GetPreamble() const override { return {}; }
};

// 7-bit ASCII: a character above U+007F becomes '?', and so does a byte above 0x7F on reading.
class TASCIIEncoding : public TEncoding {
public:
    TBytes GetBytes(const String& S) const override;
    String GetString(const Byte* Bytes, size_t ByteCount) const override;
    using TEncoding::GetString;
    TBytes GetPreamble() const override { return {}; }
};

// UTF-7: letters, digits, the characters '(),-./:? and space, tab, CR and LF stand as they are;
// '+' is written "+-"; everything else goes as modified Base64 of its UTF-16 units between '+'
// and '-'. Reading takes either form; a byte above 0x7F, or a Base64 run with bits left over that
// are not zero, raises EEncodingError.
class TUTF7Encoding : public TEncoding {
public:
    TBytes GetBytes(const String& S) const override;
    String GetString(const Byte* Bytes, size_t ByteCount) const override;
    using TEncoding::GetString;
    TBytes GetPreamble() const override { return {}; }
};

// ---- Bytes that become text with no encoding named: the one rule (BEHAVIOURS.md) ----
//
// Reading: a byte-order mark decides (UTF-8, UTF-16 LE, UTF-16 BE); a byte after the mark that
// is no part of a character of its encoding (a stray byte in UTF-8, the last of an odd number in
// UTF-16) is read as its Windows-1252 character. Without a mark the bytes are UTF-8, and bytes
// that are not UTF-8 are read as Windows-1252 throughout. Nothing raises: any bytes are some
// text. Found, when given, tells how they were read: the mark's encoding, TEncoding::Default()
// for UTF-8 without a mark, TEncoding::ANSI() for Windows-1252; MarkLength the mark's bytes.
String DecodeText(const Byte* Bytes, size_t Count, TEncoding** Found = nullptr, size_t* MarkLength = nullptr);
inline String DecodeText(const TBytes& Bytes, TEncoding** Found = nullptr) {
    return DecodeText(Bytes.data(), Bytes.size(), Found);
}
inline String DecodeText(std::string_view Bytes, TEncoding** Found = nullptr) {
    return DecodeText(reinterpret_cast<const Byte*>(Bytes.data()), Bytes.size(), Found);
}
// Writing: UTF-8 without a mark, the system code page (a lone surrogate, which UTF-8 cannot
// carry, becomes U+FFFD).
AnsiString EncodeText(StringView Text);
TBytes EncodeTextBytes(StringView Text);
// The same cut to at most MaxBytes at a character's end, for a field of a fixed size.
AnsiString EncodeTextWithin(StringView Text, size_t MaxBytes);

// Reads a whole file as text. With Fallback TEncoding::ANSI(): the one rule above (Detected as
// DecodeText's Found). Otherwise a byte-order mark selects its encoding and the rest must be
// valid in it, and the bytes without a mark must be valid UTF-8 (Detected = TEncoding::Default())
// or, when Fallback is given, are decoded with Fallback (Detected = Fallback); bytes that are not
// valid raise EEncodingError. Open errors raise EFOpenError, naming the file.
String LoadTextFile(const String& FileName, TEncoding*& Detected, TEncoding* Fallback = nullptr);

// Writes Text to FileName in Encoding, preceded by the encoding's byte-order mark only when
// WriteBOM. The text is encoded before the file is touched, so an encoding error leaves an
// existing file as it was. Writing back what LoadTextFile read: SaveTextFile(Name, Text, Detected, true).
void SaveTextFile(const String& FileName, const String& Text, TEncoding* Encoding = TEncoding::Default(),
                  bool WriteBOM = false);
