#include "settings/KitIniDocument.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <typeinfo>

namespace {

// The document's open as it was when it read the file into a string that the read filled after
// the string had been zero-filled, kept to compare with: what a document opens must not change.
void LoadAsBefore(TKitIniDocument& Document, const String& FileName) {
    AnsiString Bytes;
    {
        TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
        Bytes = ReadAllAnsi(Stream);
    }
    TEncoding* Detected = nullptr;
    const TBytes Head(Bytes.begin(), Bytes.begin() + std::min<size_t>(Bytes.size(), 4));
    const size_t Mark = TEncoding::GetBufferEncoding(Head, Detected, TEncoding::Default());
    const bool Wide = Detected == TEncoding::Unicode() || Detected == TEncoding::BigEndianUnicode();
    if (!Wide && Bytes.find('\0') != AnsiString::npos)
        throw EFOpenError(u"The file holds binary data, not settings");
    // Bytes after a UTF-8 mark that are not UTF-8 read by the one rule of bytes with no encoding
    // named, as the document now reads them.
    const bool Stray = Detected == TEncoding::UTF8() && !IsValidUtf8(std::string_view(Bytes).substr(Mark));
    if (Detected == TEncoding::Default() && !IsValidUtf8(Bytes)) Detected = TEncoding::ANSI();
    if (Stray) {
        Bytes = EncodeText(DecodeText(Bytes));
    } else if (Detected == TEncoding::UTF8() || Detected == TEncoding::Default()) {
        Bytes.erase(0, Mark);
    } else {
        Bytes = StringToUtf8(
            Detected->GetString(reinterpret_cast<const Byte*>(Bytes.data()) + Mark, Bytes.size() - Mark));
    }
    Document.SetUtf8Text(std::move(Bytes));
    Document.SetEncoding(Detected == TEncoding::Default() ? nullptr : Detected);
}

// What a document shows of itself, or the error its open raised.
std::string Shown(const String& FileName, bool AsBefore) {
    TKitIniDocument Document;
    try {
        if (AsBefore)
            LoadAsBefore(Document, FileName);
        else
            Document.LoadFromFile(FileName);
    } catch (const Exception& E) {
        return std::string("raised ") + typeid(E).name() + ": " + StringToUtf8(E.Message());
    }
    std::string Out = "read " + std::string(Document.TextRead()) + "\nencoding ";
    const TEncoding* E = Document.Encoding();
    Out += E == nullptr                         ? "none"
           : E == TEncoding::UTF8()             ? "UTF-8"
           : E == TEncoding::Unicode()          ? "UTF-16LE"
           : E == TEncoding::BigEndianUnicode() ? "UTF-16BE"
           : E == TEncoding::ANSI()             ? "ANSI"
                                                : "other";
    Out += "\ntext " + Document.Utf8Text() + "\nsaved " + Document.SaveToBytes();
    for (const String& Section : Document.SectionNames())
        for (const String& Key : Document.SectionKeys(Section))
            Out += "\n" + StringToUtf8(Section) + "/" + StringToUtf8(Key) + "=" +
                   StringToUtf8(Document.ReadString(Section, Key, u"(none)"));
    return Out;
}

// Settings-like bytes: headers, keys, comments, blanks, both line ends, text beyond ASCII, and
// now and then bytes that are no UTF-8 or a NUL.
std::string RandomSettings(std::mt19937& Random, size_t Size) {
    static const char* const Pieces[] = {
        "[Main]", "[main ]", "[Other]", "Key", "key", "=", "value", " ",           "\t",
        ";note",  "\r\n",    "\n",      "\r",  "[",   "]", "x",     "caf\xC3\xA9", "\xE2\x82\xAC"};
    std::string Text;
    while (Text.size() < Size)
        Text += Pieces[std::uniform_int_distribution<size_t>(0, std::size(Pieces) - 1)(Random)];
    Text.resize(Size); // may cut a character
    auto Somewhere = [&] { return std::uniform_int_distribution<size_t>(0, Size - 1)(Random); };
    if (Size > 0 && std::uniform_int_distribution<int>(0, 5)(Random) == 0) Text[Somewhere()] = '\xFF';
    if (Size > 0 && std::uniform_int_distribution<int>(0, 15)(Random) == 0) Text[Somewhere()] = '\0';
    return Text;
}

} // namespace

// The document opens every file as it did when it read into a string filled first: the same
// text read, encoding, sections, keys and values, and the same errors, for files empty or not,
// with or without a byte-order mark, in UTF-8, the code page or UTF-16, of sizes about a page.
TEST(IniDocumentRead, OpensFilesAsTheStringReadDid) {
    std::mt19937 Random(94);
    TTempFolder Dir;
    const String Name = Dir.File("Morvane.sto");
    std::vector<size_t> Sizes = {0, 1, 2, 3, 4, 5, 4093, 4095, 4096, 4097, 16383, 16384, 16385, 81921};
    for (int I = 0; I < 40; ++I)
        Sizes.push_back(std::uniform_int_distribution<size_t>(0, 300000)(Random));
    const std::string Marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    for (const size_t Size : Sizes) {
        for (const std::string& Mark : Marks) {
            std::string Body = RandomSettings(Random, Size);
            if (Mark.size() == 2) {
                // UTF-16 of the text where it is UTF-8; odd bytes (a cut last unit) stay as they come.
                const TEncoding* Wide =
                    Mark[0] == '\xFF' ? TEncoding::Unicode() : TEncoding::BigEndianUnicode();
                if (IsValidUtf8(Body) && Size % 7 != 0) {
                    const TBytes Units = Wide->GetBytes(Utf8ToString(Body));
                    Body.assign(Units.begin(), Units.end());
                }
            }
            WriteBytes(Dir.Sys("Morvane.sto"), Mark + Body);
            EXPECT_EQ(Shown(Name, false), Shown(Name, true))
                << Size << " bytes after a mark of " << Mark.size();
        }
    }
    // A file that is not there, or a folder.
    EXPECT_EQ(Shown(Dir.File("none.sto"), false), Shown(Dir.File("none.sto"), true));
    EXPECT_EQ(Shown(Dir.File(""), false), Shown(Dir.File(""), true));
}
