/*
 * Checks the line list behind the editor, driving it only through its public methods. The checks
 * cover how text splits at line breaks and joins back, how files load and save byte for byte, and
 * which change events each edit raises. They also cover the per-line state, objects and cached
 * lengths that edits keep, and the pieces of loaded file text left intact. Helpers in the unnamed
 * namespace copy a buffer into a vector, join a vector into one bracketed string for readable
 * failures, and record the six notifications as one string. Several tests run random edits against
 * a plain vector model and compare every answer after each step.
 */
#include "editor/EditStringList.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace {

using Lines = std::vector<String>;

// Reads the lines by index from 0 to Count() - 1. The result is used to compare with expected
// vectors and to fill a second buffer with the same lines.
Lines LinesOf(const TCodeEditStringList& L) {
    Lines R;
    for (int I = 0; I < L.Count(); ++I)
        R.push_back(L.Strings(I));
    return R;
}

// Brackets every line so that empty lines stay visible. For example, {"a", ""} gives "[a][]" while
// {"a"} gives "[a]", so a trailing empty line can't hide in a failure message.
std::string Joined(const Lines& L) {
    std::string R;
    for (const String& S : L)
        R += "[" + U8(S) + "]";
    return R;
}

// Hears all six events of a buffer and writes them down in order.
struct TEventLog {
    std::string Log;
    // Overwrites all six handlers, so any handler set earlier is lost. A handler assigned after
    // construction replaces only that one entry, as the loading test does with OnChange to capture
    // the format as well.
    explicit TEventLog(TCodeEditStringList& L) {
        L.OnChanging = [this](TObject*) { Log += "Changing "; };
        L.OnChange = [this](TObject*) { Log += "Change "; };
        L.OnCleared = [this](TObject*) { Log += "Cleared "; };
        // Builds one handler per line event. Each captures its name, a string literal that lives
        // for the whole program, and logs "Name(Index,Count) ".
        auto Line = [this](const char* Name) {
            return [this, Name](TObject*, int Index, int Count) {
                Log += std::string(Name) + "(" + std::to_string(Index) + "," + std::to_string(Count) + ") ";
            };
        };
        L.OnDeleted = Line("Deleted");
        L.OnInserted = Line("Inserted");
        L.OnPutted = Line("Putted");
    }
    // Returns the log and empties it, so each expectation sees only the events since the previous
    // Take.
    std::string Take() {
        std::string R = Log;
        Log.clear();
        return R;
    }
};

// Clears before adding, so any earlier content is gone. The events this raises come before a
// TEventLog is attached in the tests below, so they never appear in a log.
void Fill(TCodeEditStringList& L, const Lines& Items) {
    L.Clear();
    for (const String& S : Items)
        L.Add(S);
}

} // namespace

// Taken together, the table shows the rules. Mixed break kinds give the CR LF format. A lone
// U+2028 among breaks of one other kind takes that kind. U+2028 directly before CR LF makes one
// break, not two. LF then CR makes two breaks. An empty text has no lines and the CR LF format.
TEST(EditStringList, TextSplitsAtEveryBreakAndDetectsTheFormat) {
    struct Case {
        String Text;
        Lines Expected;
        TCodeEditFileFormat Format;
    };
    // clang-format off
    const Case Cases[] = {
        {u"a\r\nb", {u"a", u"b"}, sffDos},
        {u"a\nb\n", {u"a", u"b", u""}, sffUnix},
        {u"a\rb", {u"a", u"b"}, sffMac},
        {u"a\u2028b", {u"a", u"b"}, sffUnicode},
        {u"a\n\rb", {u"a", u"", u"b"}, sffDos},
        {u"", {}, sffDos},
        {u"abc", {u"abc"}, sffDos},
        {u"\n", {u"", u""}, sffUnix},
        {u"a\u2028\r\nb", {u"a", u"b"}, sffDos},
        {u"a\r\nb\u2028c\r\nd", {u"a", u"b", u"c", u"d"}, sffDos},
        {u"a\nb\u2028c", {u"a", u"b", u"c"}, sffUnix},
        {u"a\rb\u2028c", {u"a", u"b", u"c"}, sffMac},
        {u"a\u2028b\u2028", {u"a", u"b", u""}, sffUnicode},
    };
    // clang-format on
    for (const auto& C : Cases) {
        TCodeEditStringList L;
        // Starts from a format other than the expected one, sffUnix for the CR case and sffMac for
        // the rest. This way, a SetText that left the format untouched would fail the format
        // check.
        L.SetFileFormat(sffMac == C.Format ? sffUnix : sffMac); // the old format must not linger
        L.SetText(C.Text);
        EXPECT_EQ(Joined(LinesOf(L)), Joined(C.Expected)) << U8(C.Text);
        EXPECT_EQ(L.FileFormat(), C.Format) << U8(C.Text);
        // The line break string must follow the detected format, not just the format value.
        EXPECT_EQ(L.LineBreak(), LineSeparatorOf(C.Format)) << U8(C.Text);
    }
}

// Breaks are looked for several units at a time: a break at any offset within a line, and lines
// of any length, come back whole from a real file and go back to it byte for byte.
TEST(EditStringList, LinesOfEveryLengthLoadAndSaveWithEachBreak) {
    // Makes 42 lines: lengths 0 to 20, each once plain and once ending in a non-ASCII character.
    // Every break therefore lands at a different offset of the multi-unit scan, and some lines
    // take more bytes than units.
    Lines Expected;
    for (int Length = 0; Length <= 20; ++Length)
        for (int I = 0; I < 2; ++I)
            Expected.push_back(String(size_t(Length), Char(u'a' + Length)) + (I ? u"\u00E9" : u""));
    TTempFolder Dir;
    for (TCodeEditFileFormat Format : {sffDos, sffUnix, sffMac, sffUnicode}) {
        String Text;
        for (const String& Line : Expected)
            Text += Line + LineSeparatorOf(Format);
        SaveTextFile(Dir.File("in.ino"), Text);
        TCodeEditStringList L;
        // With the append option a final break closes the last line, so the expected list has no
        // trailing empty line. Saving writes that final break back, which the byte comparison
        // relies on.
        L.SetAppendNewLineAtEOF(true);
        L.LoadFromFile(Dir.File("in.ino"));
        EXPECT_EQ(Joined(LinesOf(L)), Joined(Expected)) << int(Format);
        EXPECT_EQ(L.FileFormat(), Format);
        L.SaveToFile(Dir.File("out.ino"));
        // Compares raw bytes, so a changed format, a lost final break or a different encoding all
        // show up here.
        EXPECT_EQ(ReadBytes(Dir.Sys("out.ino")), ReadBytes(Dir.Sys("in.ino"))) << int(Format);
    }
}

// The end of an update bracket may run a handler that raises: its error reaches the caller, the
// change is kept, and the next change brackets as before.
TEST(EditStringList, AChangeHandlerThatRaisesReachesTheCaller) {
    TCodeEditStringList L;
    // The throwing handler runs when the Add's update bracket closes, after the line is already
    // stored.
    L.OnChange = [](TObject*) { throw Exception(u"handler failed"); };
    // The message check proves the exception passed through the list unchanged.
    EXPECT_EQ(U8(ThrownMessage<Exception>([&] { L.Add(u"a"); })), "handler failed");
    EXPECT_EQ(Joined(LinesOf(L)), "[a]");
    // Attaching the log replaces the throwing OnChange handler. The following events prove the
    // update count went back to zero: another leftover level would swallow the Change.
    TEventLog Events(L);
    L.Add(u"b");
    EXPECT_EQ(Events.Take(), "Changing Inserted(1,1) Change ");
}

// Joins with a separator between lines, not after each line. "a\nb\n" holds the lines a, b and "",
// so CR LF between them gives "a\r\nb\r\n" whatever the stored format.
TEST(EditStringList, TextGetterJoinsWithCrLfOutsideStreaming) {
    TCodeEditStringList L;
    L.SetText(u"a\nb\n");
    ASSERT_EQ(L.FileFormat(), sffUnix);
    EXPECT_EQ(L.Text(), u"a\r\nb\r\n");
    // An empty separator simply concatenates. An empty list yields an empty string, with no
    // separator at all.
    EXPECT_EQ(L.GetSeparatedText(u""), u"ab");
    EXPECT_EQ(L.GetSeparatedText(u"--"), u"a--b--");
    L.Clear();
    EXPECT_EQ(L.GetSeparatedText(u"--"), u"");
}

// Each fixture is a real file; it is loaded, checked, saved to another real file and compared.
TEST(EditStringList, FixturesLoadAndSaveAsExpected) {
    // Each row gives the bytes written to disk, the encoding to load with, the expected lines and
    // format, and the exact bytes the save must produce.
    struct Case {
        const char* Name;
        std::string Bytes;
        TEncoding* Encoding; // null: a byte-order mark, else strict UTF-8
        Lines Expected;
        TCodeEditFileFormat Format;
        std::string Saved; // the bytes written back
    };
    // clang-format off
    const Case Cases[] = {
        {"crlf", "one\r\ntwo\r\n", nullptr, {u"one", u"two", u""}, sffDos, "one\r\ntwo\r\n"},
        {"cr", "one\rtwo\r", nullptr, {u"one", u"two", u""}, sffMac, "one\rtwo\r"},
        {"lf", "one\ntwo\n", nullptr, {u"one", u"two", u""}, sffUnix, "one\ntwo\n"},
        // Mixed breaks take the CR LF format: every break is written as CR LF.
        {"mixed", "one\r\ntwo\nthree\rfour", nullptr, {u"one", u"two", u"three", u"four"}, sffDos,
         "one\r\ntwo\r\nthree\r\nfour"},
        {"bom", "\xEF\xBB\xBFvoid setup() {}\n", nullptr, {u"void setup() {}", u""}, sffUnix,
         "\xEF\xBB\xBFvoid setup() {}\n"},
        {"nofinal", "int x;\nint y;", nullptr, {u"int x;", u"int y;"}, sffUnix, "int x;\nint y;"},
        {"empty", "", nullptr, {}, sffDos, ""},
        {"utf8", "Stra\xC3\x9F" "e \xE2\x82\xAC\n", nullptr, {u"Stra\u00DFe \u20AC", u""}, sffUnix,
         "Stra\xC3\x9F" "e \xE2\x82\xAC\n"},
        // One U+2028 in a CR LF text ends a line there; the file stays CR LF throughout.
        {"ls-in-crlf", "a\r\nb\xE2\x80\xA8" "c\r\nd\r\n", nullptr, {u"a", u"b", u"c", u"d", u""}, sffDos,
         "a\r\nb\r\nc\r\nd\r\n"},
        {"ls-only", "a\xE2\x80\xA8" "b", nullptr, {u"a", u"b"}, sffUnicode, "a\xE2\x80\xA8" "b"},
        // Not UTF-8: read in the 8-bit code page on request, one byte per character, and back.
        {"latin1", "Gr\xFC\xDF" "e\r\n\x80\x81\r\n", TEncoding::ANSI(),
         {u"Gr\u00FC\u00DF" "e", u"\u20AC\u0081", u""}, sffDos, "Gr\xFC\xDF" "e\r\n\x80\x81\r\n"},
    };
    // clang-format on
    TTempFolder Dir;
    for (const auto& C : Cases) {
        const std::string In = Dir.Sys(std::string(C.Name) + ".ino");
        const std::string Out = Dir.Sys(std::string(C.Name) + ".saved.ino");
        WriteBytes(In, C.Bytes);
        TCodeEditStringList L;
        // Both paths are made from UTF-8 byte strings so that the list reads the same file the
        // helper wrote.
        L.LoadFromFile(Utf8ToString(In), C.Encoding);
        EXPECT_EQ(Joined(LinesOf(L)), Joined(C.Expected)) << C.Name;
        EXPECT_EQ(L.FileFormat(), C.Format) << C.Name;
        L.SaveToFile(Utf8ToString(Out));
        // Mixed breaks come back all as CR LF; all other rows return byte for byte, the byte-order
        // mark included when one was read.
        EXPECT_EQ(ReadBytes(Out), C.Saved) << C.Name;
    }
}

// Loading fails before the bracket opens, as the empty event log shows. The lines, the format and
// the event log all stay as they were.
TEST(EditStringList, InvalidUtf8RaisesAndLeavesTheBufferAsItWas) {
    TTempFolder Dir;
    WriteBytes(Dir.Sys("latin1.ino"), "Gr\xFC\xDF"
                                      "e\r\n");
    TCodeEditStringList L;
    L.SetText(u"kept\nlines");
    TEventLog Events(L);
    EXPECT_THROW(L.LoadFromFile(Dir / "latin1.ino", TEncoding::UTF8()), EEncodingError);
    EXPECT_EQ(Joined(LinesOf(L)), "[kept][lines]");
    // sffUnix here is the format SetText detected from "kept\nlines", not a format from the failed
    // file.
    EXPECT_EQ(L.FileFormat(), sffUnix);
    EXPECT_EQ(Events.Take(), "");
    // Saving afterwards still writes the buffer's own text in its own format.
    L.SaveToFile(Dir / "after.ino");
    // Without the append option, saving adds no break after the last line.
    EXPECT_EQ(ReadBytes(Dir.Sys("after.ino")), "kept\nlines");
}

// "x\ry\r" yields x, y and "", so the load reports Inserted(0,3) after Cleared, all in one
// bracket.
TEST(EditStringList, LoadingFiresOneBracketWithClearedAndInserted) {
    TTempFolder Dir;
    WriteBytes(Dir.Sys("a.ino"), "x\ry\r");
    TCodeEditStringList L;
    L.SetText(u"old");
    TEventLog Events(L);
    TCodeEditFileFormat FormatAtChange = sffUnicode;
    // Replaces only the log's OnChange, adding a record of the format as each bracket closes.
    L.OnChange = [&](TObject*) {
        Events.Log += "Change ";
        FormatAtChange = L.FileFormat();
    };
    L.LoadFromFile(Dir / "a.ino");
    EXPECT_EQ(Events.Take(), "Changing Cleared Inserted(0,3) Change ");
    // Loading sets the format before the bracket closes, so the handler already sees sffMac.
    EXPECT_EQ(FormatAtChange, sffMac);

    // Setting the text directly: the format follows after the bracket has closed.
    L.SetText(u"p\nq");
    EXPECT_EQ(Events.Take(), "Changing Cleared Inserted(0,2) Change ");
    EXPECT_EQ(FormatAtChange, sffMac);
    EXPECT_EQ(L.FileFormat(), sffUnix);

    // Clear on a filled list raises Cleared. SetText("") on an empty list opens and closes a
    // bracket with no line event: nothing is cleared or inserted.
    L.Clear();
    L.SetText(u"");
    EXPECT_EQ(Events.Take(), "Changing Cleared Change Changing Change ");
}

// Saving joins lines with the format's separator. Only with the append option does a separator
// follow the last line as well.
TEST(EditStringList, SavingJoinsWithTheFormatAndAppendsOnRequest) {
    TTempFolder Dir;
    TCodeEditStringList L;
    Fill(L, {u"a", u"b"});
    L.SetFileFormat(sffUnix);
    L.SaveToFile(Dir / "unix.ino");
    EXPECT_EQ(ReadBytes(Dir.Sys("unix.ino")), "a\nb");
    L.SetAppendNewLineAtEOF(true);
    L.SaveToFile(Dir / "append.ino");
    EXPECT_EQ(ReadBytes(Dir.Sys("append.ino")), "a\nb\n");
    // The U+2028 separator is written as its UTF-8 bytes, after every line once the append option
    // is on.
    L.SetFileFormat(sffUnicode);
    L.SaveToFile(Dir / "ls.ino");
    EXPECT_EQ(ReadBytes(Dir.Sys("ls.ino")), "a\xE2\x80\xA8"
                                            "b\xE2\x80\xA8");

    // With AppendNewLineAtEOF a final break ends the last line instead of starting an empty one,
    // so the file comes back as it was.
    L.LoadFromFile(Dir / "append.ino");
    EXPECT_EQ(Joined(LinesOf(L)), "[a][b]");
    L.SaveToFile(Dir / "again.ino");
    EXPECT_EQ(ReadBytes(Dir.Sys("again.ino")), "a\nb\n");
}

// Every example sketch of the Arduino package comes back byte for byte.
TEST(EditStringList, ArduinoExamplesSaveBackByteIdentical) {
    // The test fails rather than skips when the directory is missing.
    const std::filesystem::path Examples = "/usr/share/arduino/examples";
    ASSERT_TRUE(std::filesystem::is_directory(Examples)) << "the arduino package is not installed";
    const std::vector<std::string> SketchExtensions = {".ino", ".pde", ".c", ".cpp", ".h", ".txt"};
    TTempFolder Dir;
    int Files = 0;
    // Follows directory symlinks so that linked example folders are included.
    auto Options = std::filesystem::directory_options::follow_directory_symlink;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Examples, Options)) {
        if (!Entry.is_regular_file()) continue;
        const std::string Ext = Entry.path().extension();
        // Only source and text files are compared; anything else in the tree is skipped.
        if (std::find(SketchExtensions.begin(), SketchExtensions.end(), Ext) == SketchExtensions.end())
            continue;
        const std::string Original = ReadBytes(Entry.path());
        // The running count gives each copy its own name and is checked at the end to prove the
        // walk found files.
        const std::string Saved = Dir.Sys("copy" + std::to_string(Files++) + Ext);
        TCodeEditStringList L;
        L.LoadFromFile(Utf8ToString(Entry.path().string()));
        // None of the examples is expected to start with a byte-order mark, so none should ask for
        // one on save.
        EXPECT_FALSE(L.WriteBOM()) << Entry.path();
        L.SaveToFile(Utf8ToString(Saved));
        EXPECT_EQ(ReadBytes(Saved), Original) << Entry.path();
    }
    EXPECT_GT(Files, 0) << "no sketch found under " << Examples;
}

TEST(EditStringList, EachChangeFiresItsLineEventInsideOneBracket) {
    struct Case {
        const char* Name;
        std::function<void(TCodeEditStringList&)> Action;
        std::string Events;
        Lines After;
    };
    // Plain list used as the source of InsertStrings and AddStrings.
    TStringList Two;
    Two.Add(u"x");
    Two.Add(u"y");
    // clang-format off
    const Case Cases[] = {
        {"Add", [](auto& L) { L.Add(u"d"); }, "Changing Inserted(3,1) Change ", {u"a", u"b", u"c", u"d"}},
        {"Insert", [](auto& L) { L.Insert(1, u"n"); }, "Changing Inserted(1,1) Change ",
         {u"a", u"n", u"b", u"c"}},
        {"Insert at end", [](auto& L) { L.Insert(3, u"n"); }, "Changing Inserted(3,1) Change ",
         {u"a", u"b", u"c", u"n"}},
        {"Put", [](auto& L) { L.SetString(1, u"B"); }, "Changing Putted(1,1) Change ", {u"a", u"B", u"c"}},
        {"Put at Count", [](auto& L) { L.SetString(3, u"d"); }, "Changing Inserted(3,1) Change ",
         {u"a", u"b", u"c", u"d"}},
        {"Delete", [](auto& L) { L.Delete(0); }, "Changing Deleted(0,1) Change ", {u"b", u"c"}},
        {"DeleteLines middle", [](auto& L) { L.DeleteLines(1, 1); }, "Changing Deleted(1,1) Change ",
         {u"a", u"c"}},
        {"DeleteLines tail", [](auto& L) { L.DeleteLines(1, 2); }, "Changing Deleted(1,2) Change ", {u"a"}},
        {"DeleteLines beyond", [](auto& L) { L.DeleteLines(0, 8); }, "Changing Deleted(0,3) Change ", {}},
        {"DeleteLines none", [](auto& L) { L.DeleteLines(0, 0); }, "", {u"a", u"b", u"c"}},
        {"InsertLines", [](auto& L) { L.InsertLines(1, 2); }, "Changing Inserted(1,2) Change ",
         {u"a", u"", u"", u"b", u"c"}},
        {"InsertStrings", [&](auto& L) { L.InsertStrings(0, &Two); },
         "Changing Inserted(0,2) Putted(0,1) Putted(1,1) Change ", {u"x", u"y", u"a", u"b", u"c"}},
        {"InsertText", [](auto& L) { L.InsertText(3, u"p\r\nq\n"); },
         "Changing Inserted(3,2) Putted(3,1) Putted(4,1) Change ", {u"a", u"b", u"c", u"p", u"q"}},
        {"AddStrings", [&](auto& L) { L.AddStrings(&Two); }, "Changing Inserted(3,2) Change ",
         {u"a", u"b", u"c", u"x", u"y"}},
        {"Exchange", [](auto& L) { L.Exchange(0, 2); }, "Changing Putted(0,1) Putted(2,1) Change ",
         {u"c", u"b", u"a"}},
        {"Clear", [](auto& L) { L.Clear(); }, "Changing Cleared Change ", {}},
        {"LineRange", [](auto& L) { L.SetLineRange(0, 7); }, "Changing Change ", {u"a", u"b", u"c"}},
        {"Object", [](auto& L) { L.SetObject(0, &L); }, "Changing Change ", {u"a", u"b", u"c"}},
        {"Nested", [](auto& L) {
             // An outer bracket merges both edits into one Changing and one Change. Deleted(0,1)
             // comes after Inserted(3,1), in call order.
             L.BeginUpdate();
             L.Add(u"d");
             L.Delete(0);
             L.EndUpdate();
         },
         "Changing Inserted(3,1) Deleted(0,1) Change ", {u"b", u"c", u"d"}},
    };
    // clang-format on
    for (const auto& C : Cases) {
        TCodeEditStringList L;
        Fill(L, {u"a", u"b", u"c"});
        TEventLog Events(L);
        C.Action(L);
        EXPECT_EQ(Events.Take(), C.Events) << C.Name;
        EXPECT_EQ(Joined(LinesOf(L)), Joined(C.After)) << C.Name;
    }
    // Clear on an already empty list raises nothing, not even an empty bracket.
    TCodeEditStringList Empty;
    TEventLog Events(Empty);
    Empty.Clear();
    EXPECT_EQ(Events.Take(), "");
}

// Every bad index is checked before the bracket opens, so nothing is logged and the lines stay a,
// b, c. Count is a valid position for Insert and SetString, as the event test shows, so only Count
// + 1 fails for them.
TEST(EditStringList, BadIndexesRaiseAndChangeNothing) {
    struct Case {
        const char* Name;
        std::function<void(TCodeEditStringList&)> Action;
        const char16_t* Message;
    };
    // clang-format off
    const Case Cases[] = {
        {"Delete Count", [](auto& L) { L.Delete(3); }, u"Invalid stringlist index 3"},
        {"Delete -1", [](auto& L) { L.Delete(-1); }, u"Invalid stringlist index -1"},
        {"DeleteLines Count", [](auto& L) { L.DeleteLines(3, 1); }, u"Invalid stringlist index 3"},
        {"Put Count+1", [](auto& L) { L.SetString(4, u"x"); }, u"Invalid stringlist index 4"},
        {"Insert Count+1", [](auto& L) { L.Insert(4, u"x"); }, u"Invalid stringlist index 4"},
        {"InsertLines -1", [](auto& L) { L.InsertLines(-1, 2); }, u"Invalid stringlist index -1"},
        {"Object", [](auto& L) { L.SetObject(3, nullptr); }, u"Invalid stringlist index 3"},
        {"LineRange", [](auto& L) { L.SetLineRange(5, 1); }, u"Invalid stringlist index 5"},
        {"Exchange", [](auto& L) { L.Exchange(0, 9); }, u"Invalid stringlist index 9"},
    };
    // clang-format on
    for (const auto& C : Cases) {
        TCodeEditStringList L;
        Fill(L, {u"a", u"b", u"c"});
        TEventLog Events(L);
        // The message carries the offending index, which for Exchange is the bad one of the two.
        EXPECT_EQ(U8(ThrownMessage<ECodeEditStringList>([&] { C.Action(L); })), U8(C.Message)) << C.Name;
        EXPECT_EQ(Joined(LinesOf(L)), "[a][b][c]") << C.Name;
        EXPECT_EQ(Events.Take(), "") << C.Name;
    }
    TCodeEditStringList L;
    Fill(L, {u"a"});
    // Reads out of range don't raise; they return an empty string, a null object or range 0.
    EXPECT_EQ(L.Strings(-1), u"");
    EXPECT_EQ(L.Strings(1), u"");
    EXPECT_EQ(L.Objects(1), nullptr);
    EXPECT_EQ(L.LineRange(1), 0);
    // The list must still count as a TStrings so that code written for string lists accepts it.
    EXPECT_TRUE(L.InheritsFrom(TStrings::StaticClass()));
}

// Growth goes in steps of 16 up to 64, then by a quarter. The first Add gives 16. The 65th line
// grows 64 by 16 to 80.
TEST(EditStringList, CapacityGrowsInStepsAndRefusesToShrinkBelowCount) {
    TCodeEditStringList L;
    L.Add(u"a");
    EXPECT_EQ(L.Capacity(), 16);
    for (int I = 1; I < 64; ++I)
        L.Add(u"x");
    EXPECT_EQ(L.Capacity(), 64);
    L.Add(u"x");
    EXPECT_EQ(L.Capacity(), 80); // beyond 64 by a quarter
    // Shrinking below Count raises EListError and keeps all 65 lines.
    EXPECT_EQ(U8(ThrownMessage<EListError>([&] { L.SetCapacity(64); })),
              "Stringlist capacity cannot be smaller than count");
    EXPECT_EQ(L.Count(), 65);
    // A capacity equal to Count is allowed and set exactly.
    L.SetCapacity(65);
    EXPECT_EQ(L.Capacity(), 65);
    TStringList Three;
    for (int I = 0; I < 3; ++I)
        Three.Add(u"y");
    // Room for 68 is needed here, and AddStrings rounds that up to 80, a multiple of 16.
    L.AddStrings(&Three);
    EXPECT_EQ(L.Capacity(), 80); // 68 rounded up to a multiple of 16
    L.Clear();
    // Clear also frees the storage, so the capacity drops to 0.
    EXPECT_EQ(L.Capacity(), 0);
}

// The states worked out line by line (here: how many brackets are open at a line's end) follow an
// exchange: the exchanged lines keep no state that came from the lines above their old places.
TEST(EditStringList, LineStatesAreWorkedOutAgainFromTheFirstExchangedLine) {
    // Each line's end state is its start state plus the count of '(' minus the count of ')'. For
    // "(", "a", "((", ")", "b" the states are 1, 1, 3, 2 and 2, which is why index 4 gives 2
    // before the exchange.
    const auto Scan = [](const TCodeEditStringList& L) {
        // Captures the list by reference, so each scanner reads the buffer it was built for; Fresh
        // gets its own.
        return [&L](int I, TCodeEditRange Before, TCodeEditRange& After) {
            const String S = L.Strings(I);
            After = Before + std::count(S.begin(), S.end(), u'(') - std::count(S.begin(), S.end(), u')');
            return true;
        };
    };
    // Pairs cover a forward swap, a reversed one whose first index is the larger, and a swap of a
    // line with itself.
    const std::pair<int, int> Cases[] = {{0, 3}, {1, 4}, {4, 1}, {2, 2}};
    for (const auto& [A, B] : Cases) {
        SCOPED_TRACE(testing::Message() << "exchange " << A << " and " << B);
        TCodeEditStringList L;
        Fill(L, {u"(", u"a", u"((", u")", u"b"});
        L.SetRangeScanner(Scan(L));
        EXPECT_EQ(L.LineRange(4), 2);
        L.Exchange(A, B);
        // A new buffer with the same lines and no history gives the states the exchanged buffer
        // must match.
        TCodeEditStringList Fresh;
        Fill(Fresh, LinesOf(L));
        Fresh.SetRangeScanner(Scan(Fresh));
        for (int I = 0; I < L.Count(); ++I)
            EXPECT_EQ(L.LineRange(I), Fresh.LineRange(I)) << "line " << I;
    }
}

TEST(EditStringList, LinesKeepRangeObjectAndCachesWhereTheyBelong) {
    TCodeEditStringList L;
    Fill(L, {u"a", u"b"});
    // New lines start with an unknown range until set or scanned.
    EXPECT_EQ(L.LineRange(0), CodeEditRangeUnknown);
    L.SetLineRange(0, 5);
    L.SetObject(0, &L);
    L.SetString(0, u"changed");
    EXPECT_EQ(L.LineRange(0), 5); // a changed line keeps its range until it is scanned again
    EXPECT_EQ(L.Objects(0), &L);
    L.InsertLines(0, 1);
    // InsertLines shifts the existing range to the line's new index and gives the inserted line an
    // unknown range.
    EXPECT_EQ(L.LineRange(0), CodeEditRangeUnknown);
    EXPECT_EQ(L.LineRange(1), 5);
    // Exchange carries the range and the object along with the text.
    L.Exchange(1, 2);
    EXPECT_EQ(Joined(LinesOf(L)), "[][b][changed]");
    EXPECT_EQ(L.LineRange(2), 5);
    EXPECT_EQ(L.Objects(2), &L);
}

// A tab becomes enough tab units to reach the next multiple of the width, and a width below 2
// turns it into one space. For width 4, "a\tb" puts a in column 0 and three tabs in columns 1 to
// 3. For width 3, "ab\t" needs just one.
TEST(EditStringList, ExpandedLinesFollowTheTabWidth) {
    struct Case {
        int TabWidth;
        String Line;
        String Expanded;
    };
    // clang-format off
    const Case Cases[] = {
        {4, u"a\tb", u"a\t\t\tb"},
        {1, u"a\tb", u"a b"},
        {0, u"\t", u" "},
        {4, u"\t", u"\t\t\t\t"},
        {4, u"ab\t", u"ab\t\t"},
        {3, u"ab\t", u"ab\t"},
        {8, u"a\tb", u"a\t\t\t\t\t\t\tb"},
        {3, u"\t\tx", u"\t\t\t\t\t\tx"},
        {6, u"abcdef\tg", u"abcdef\t\t\t\t\t\tg"},
        {4, u"plain", u"plain"},
        {4, u"", u""},
    };
    // clang-format on
    for (const auto& C : Cases) {
        TCodeEditStringList L;
        L.SetTabWidth(C.TabWidth);
        L.Add(C.Line);
        EXPECT_EQ(U8(L.ExpandedLine(0)), U8(C.Expanded)) << C.TabWidth << " " << U8(C.Line);
        // The expanded length must equal the length of the expanded string.
        EXPECT_EQ(L.ExpandedLineLength(0), Length(C.Expanded)) << C.TabWidth << " " << U8(C.Line);
        // Measured before it is ever expanded, the same.
        TCodeEditStringList Measured;
        // A second buffer asks for the length before any expansion, so the length must not depend
        // on a cached expanded line.
        Measured.SetTabWidth(C.TabWidth);
        Measured.Add(C.Line);
        EXPECT_EQ(Measured.ExpandedLineLength(0), Length(C.Expanded)) << C.TabWidth << " " << U8(C.Line);
        EXPECT_EQ(U8(Measured.ExpandedLine(0)), U8(C.Expanded)) << C.TabWidth << " " << U8(C.Line);
    }
    TCodeEditStringList L;
    // The default tab width is 8. Reads past the end return an empty string or 0, and an empty
    // list has a longest line of 0.
    EXPECT_EQ(L.TabWidth(), 8);
    EXPECT_EQ(L.ExpandedLine(0), u"");
    EXPECT_EQ(L.ExpandedLineLength(-1), 0);
    EXPECT_EQ(L.LengthOfLongestLine(), 0);
}

// The longest line is recomputed at every step. At width 8, "\t\t" expands to 16. At width 4 it
// drops to 8, so "abcdefghij" at 10 wins. A 13-unit line takes over and then is deleted back to
// 10. Exchange leaves the lengths unchanged.
TEST(EditStringList, LongestLineIsWorkedOutAgainAfterEachChange) {
    TCodeEditStringList L;
    Fill(L, {u"\t\t", u"abcdefghij", u"x"});
    EXPECT_EQ(L.LengthOfLongestLine(), 16);
    L.SetTabWidth(4);
    EXPECT_EQ(L.LengthOfLongestLine(), 10);
    L.SetString(2, u"0123456789ABC");
    EXPECT_EQ(L.LengthOfLongestLine(), 13);
    L.Delete(2);
    EXPECT_EQ(L.LengthOfLongestLine(), 10);
    L.Exchange(0, 1);
    EXPECT_EQ(L.LengthOfLongestLine(), 10);
    L.Clear();
    L.Add(u"");
    EXPECT_EQ(L.LengthOfLongestLine(), 0);
}

// The display form of its owner counts for every line that is not plain ASCII.
TEST(EditStringList, TheLongestLineCountsWideGlyphsAsTheOwnerShowsThem) {
    // The list takes a function that gives a line's display form. Here each non-ASCII unit gets an
    // extra '~' before it, so it counts two columns.
    TCodeEditStringList L([](const String& S) {
        String Out;
        for (Char C : S) {
            if (C >= 0x80) Out += u'~';
            Out += C;
        }
        return Out;
    });
    Fill(L, {u"abcde", u"\x4E2D\x4E2D\x4E2D", u"\x7F\x01\x02x"});
    EXPECT_EQ(L.ExpandedLineLength(0), 5);
    // Three units of U+4E2D take two columns each: 6.
    EXPECT_EQ(L.ExpandedLineLength(1), 6);
    // Units below 0x80 get no prefix, so this line counts its 4 units.
    EXPECT_EQ(L.ExpandedLineLength(2), 4);
    EXPECT_EQ(L.LengthOfLongestLine(), 6);
    L.SetString(1, u"\x4E2Dx");
    // The changed line drops to 3 columns, so the longest becomes the 5-column first line.
    EXPECT_EQ(L.LengthOfLongestLine(), 5);
}

// Set one line at a time, the longest must follow growth and shrinkage alike. For example, putting
// "a" over the 11-unit longest line gives max(2, 1, 7) = 7, found among the other lines. "\t\t" at
// the default width of 8 gives 16.
TEST(EditStringList, ReplacingALineKeepsTheLongestLineRight) {
    TCodeEditStringList L;
    Fill(L, {u"abc", u"abcdefgh", u"abcde"});
    EXPECT_EQ(L.LengthOfLongestLine(), 8);
    const struct {
        int Index;
        const char16_t* Text;
        int Longest;
    } Cases[] = {
        {0, u"ab", 8},        {2, u"abcdefg", 8}, {1, u"abcdefghijk", 11}, {1, u"a", 7},
        {0, u"abcdefghi", 9}, {0, u"", 7},        {2, u"\t\t", 16},
    };
    for (const auto& C : Cases) {
        L.SetString(C.Index, C.Text);
        EXPECT_EQ(L.LengthOfLongestLine(), C.Longest) << C.Index << " " << U8(C.Text);
    }
}

TEST(EditStringList, WideGlyphFunctionWidensTheDisplayLength) {
    int Calls = 0;
    // Every character from U+3000 on takes two columns.
    TCodeEditStringList L([&](const String& S) {
        ++Calls;
        String R;
        for (Char C : S) {
            if (C >= 0x3000) R += u'\uE000';
            R += C;
        }
        return R;
    });
    Fill(L, {u"\u65E5\u672C\tx", u"abc"});
    L.SetTabWidth(4);
    // The tab is expanded first, at unwidened column 2, into two tabs, which gives 5 units.
    EXPECT_EQ(L.ExpandedLine(0), u"\u65E5\u672C\t\tx"); // tabs only: glyph widening is the painter's
    // The display function then widens the two glyphs by one column each: 5 + 2 = 7.
    EXPECT_EQ(L.ExpandedLineLength(0), 7);
    EXPECT_EQ(L.LengthOfLongestLine(), 7);
    const int Before = Calls;
    EXPECT_EQ(L.ExpandedLineLength(0), 7);
    EXPECT_EQ(L.LengthOfLongestLine(), 7);
    // Repeated asks are served from cache without calling the display function.
    EXPECT_EQ(Calls, Before); // cached
    // A font change drops the cached display lengths, so the next ask calls the function again.
    L.FontChanged();
    EXPECT_EQ(L.LengthOfLongestLine(), 7);
    EXPECT_GT(Calls, Before);
}

// A line's character index is the sum of the lengths of the lines before it, without breaks. For
// "ab", "cde", "f", index 2 is 2 + 3 = 5. An index equal to Count gives 0, as does the length of a
// missing line.
TEST(EditStringList, CharacterIndexesCountTheLinesBefore) {
    TCodeEditStringList L;
    Fill(L, {u"ab", u"cde", u"f"});
    EXPECT_EQ(L.LineCharIndex(0), 0);
    EXPECT_EQ(L.LineCharIndex(2), 5);
    EXPECT_EQ(L.LineCharIndex(3), 0);
    EXPECT_EQ(L.LineCharLength(1), 3);
    EXPECT_EQ(L.LineCharLength(3), 0);
    // Inside an open bracket a change must not leave the old offsets behind.
    L.BeginUpdate();
    EXPECT_EQ(L.LineCharIndex(2), 5);
    L.Insert(0, u"0123");
    EXPECT_EQ(L.LineCharIndex(3), 9);
    L.SetString(0, u"");
    EXPECT_EQ(L.LineCharIndex(3), 5);
    L.Delete(1);
    EXPECT_EQ(L.LineCharIndex(2), 3);
    L.EndUpdate();
    EXPECT_EQ(L.LineCharIndex(2), 3);
}

TEST(EditStringList, AssignCopiesLinesFromAnyStringList) {
    TStringList Source;
    Source.Add(u"one");
    Source.AddObject(u"two", &Source);
    TCodeEditStringList L;
    L.Add(u"old");
    // Assign drops the old line, copies texts and objects, and gives every copied line an unknown
    // range.
    L.Assign(&Source);
    EXPECT_EQ(Joined(LinesOf(L)), "[one][two]");
    EXPECT_EQ(L.Objects(1), &Source);
    EXPECT_EQ(L.LineRange(1), CodeEditRangeUnknown);
}

// Loaded lines share the file's text until changed: every kind of edit, a reload into the same
// buffer and emptying it line by line must keep each line's own text, as a plain list would.
TEST(EditStringList, LoadedLinesKeepTheirTextThroughEditsAndReloads) {
    TTempFolder Dir;
    // Seven lines load, the last one empty because the final break has no append option to close
    // it.
    SaveTextFile(Dir.File("in.ino"), u"void setup() {\n\tpinMode(13, OUTPUT);\n}\n\nx\nvoid loop() {}\n");
    TCodeEditStringList L;
    L.LoadFromFile(Dir.File("in.ino"));
    Lines Model = LinesOf(L);
    ASSERT_EQ(Model.size(), 7u);
    // Checks each line's text, length and character index against the model after a group of
    // edits.
    auto Check = [&](const char* Step) {
        EXPECT_EQ(Joined(LinesOf(L)), Joined(Model)) << Step;
        int Chars = 0;
        for (int I = 0; I < L.Count(); ++I) {
            EXPECT_EQ(L.LineCharLength(I), Length(Model[size_t(I)])) << Step;
            EXPECT_EQ(L.LineCharIndex(I), Chars) << Step;
            Chars += Length(Model[size_t(I)]);
        }
    };
    L.SetString(1, u"  pinMode(LED_BUILTIN, OUTPUT);");
    Model[1] = u"  pinMode(LED_BUILTIN, OUTPUT);";
    Check("put");
    L.Insert(2, u"  Serial.begin(9600);");
    Model.insert(Model.begin() + 2, u"  Serial.begin(9600);");
    // After the put and the insert there are eight lines. The exchange swaps the first and last
    // non-empty lines.
    L.Exchange(0, 6);
    std::swap(Model[0], Model[6]);
    Check("insert, exchange");
    L.Delete(4);
    Model.erase(Model.begin() + 4);
    // Deleting the empty line and then the first two lines leaves Serial.begin, "}", "x", "void
    // setup() {" and "", before index 0 is emptied.
    L.DeleteLines(0, 2);
    Model.erase(Model.begin(), Model.begin() + 2);
    L.SetString(0, u"");
    Model[0] = u"";
    Check("delete, empty");
    L.SaveToFile(Dir.File("out.ino"));
    // Five lines joined by LF, the last one empty, so the file ends with a break and the saved
    // format stays Unix.
    EXPECT_EQ(ReadBytes(Dir.Sys("out.ino")), "\n}\nx\nvoid setup() {\n");

    L.LoadFromFile(Dir.File("out.ino"));
    Model = {u"", u"}", u"x", u"void setup() {", u""};
    Check("reload");
    // Deletes from the front until one line is left, then adds one, so later lines keep their text
    // as earlier ones go.
    while (L.Count() > 1)
        L.Delete(0);
    L.Add(u"after");
    Model = {u"", u"after"};
    Check("emptied");
    L.SetText(u"ab"); // short enough to live inside the string it came in
    L.Add(u"cd");
    Model = {u"ab", u"cd"};
    Check("short text");
}

// The loaded text a byte a unit: ASCII as it is, every other unit a byte from 0x80 up, at the
// offsets of the piece it was asked for; a piece not of the loaded text has none. A changed line
// is no part of a loaded piece, but the lines after it still are, with their bytes.
TEST(EditStringList, LoadedTextHasABytePerUnit) {
    // The bytes mix CR LF, LF, an empty line, a four-byte sequence and a U+2028 separator, so the
    // run spans every kind of break.
    TTempFolder Dir;
    WriteBytes(Dir.Sys("in.txt"), "ab\r\n\xC3\x91\xC5\x91\n\n\xF0\x9F\x98\x80z\xE2\x80\xA8"
                                  "end");
    TCodeEditStringList L;
    L.LoadFromFile(Dir.File("in.txt"), TEncoding::UTF8());
    std::u16string_view Run;
    ASSERT_TRUE(L.LoadedRun(1, L.Count() - 1, Run));
    EXPECT_EQ(String(Run), String(u"\u00D1\u0151\n\n\U0001F600z\u2028end"));
    std::string_view Bytes;
    // One byte comes back for each UTF-16 unit, so a surrogate pair gives two bytes and the run's
    // length is kept.
    ASSERT_TRUE(L.LoadedRunBytes(Run, Bytes));
    EXPECT_EQ(Bytes, std::string_view("\xD1\xD1\n\n\xBD\x80z\xA8"
                                      "end"));
    EXPECT_EQ(L.LoadedBreakByte(), '\n');
    EXPECT_EQ(LoadedByteOf(u'\u2028'), '\xA8');
    const String Other = u"elsewhere";
    // A string that isn't a view of the loaded text gives no bytes.
    EXPECT_FALSE(L.LoadedRunBytes(Other, Bytes));
    const std::uint64_t Stamp = L.ChangeStamp();
    // Changing a line bumps the change stamp and removes that line from any loaded run. The run
    // from index 1 still holds, with its bytes.
    L.SetString(0, u"changed");
    EXPECT_NE(L.ChangeStamp(), Stamp);
    EXPECT_FALSE(L.LoadedRun(0, L.Count() - 1, Run));
    ASSERT_TRUE(L.LoadedRun(1, L.Count() - 1, Run));
    ASSERT_TRUE(L.LoadedRunBytes(Run, Bytes));
    EXPECT_EQ(Bytes.substr(0, 3), std::string_view("\xD1\xD1\n"));
    L.LoadFromFile(Dir.File("in.txt"), TEncoding::UTF8());
    ASSERT_TRUE(L.LoadedRun(0, L.Count() - 1, Run));
    // After a reload the whole text is one run again. An exchange moves lines out of their loaded
    // places, so no run covering indexes 0 or 1 is found.
    L.Exchange(0, 1);
    EXPECT_FALSE(L.LoadedRun(0, L.Count() - 1, Run));
    EXPECT_FALSE(L.LoadedRun(1, 2, Run));
}

// After each kind of edit, every piece LoadedRunLast names holds its lines where they lie, in
// order, inside the loaded text; and the loaded lines away from the edits stay in such pieces, so
// that a search of an edited file still scans them in one piece.
TEST(EditStringList, LoadedPiecesAroundEditsHoldTheirLines) {
    TTempFolder Dir;
    std::string Text;
    // 200 lines in which every ninth line, those with I % 9 == 4, is empty, so empty loaded lines
    // fall inside pieces.
    for (int I = 0; I < 200; ++I)
        Text += I % 9 == 4 ? "\n" : "line " + std::to_string(I) + "\n";
    WriteBytes(Dir.Sys("in.txt"), Text);
    TCodeEditStringList L;
    L.LoadFromFile(Dir.File("in.txt"));
    std::u16string_view Block;
    // Keeps the whole loaded text as Block so that each later view can be checked to lie inside
    // it.
    ASSERT_TRUE(L.LoadedRun(0, L.Count() - 1, Block));
    auto Check = [&](const char* Step) {
        const int Last = L.Count() - 1;
        for (int Line = 0; Line <= Last; ++Line) {
            // LoadedRunLast returns the last index K of a loaded piece starting at Line, or Line -
            // 1 when Line itself is in none. The bounds below hold it to that range.
            const int K = L.LoadedRunLast(Line, Last);
            ASSERT_GE(K, Line - 1) << Step;
            ASSERT_LE(K, Last) << Step;
            if (K < Line) continue;
            std::u16string_view Run;
            ASSERT_TRUE(L.LoadedRun(Line, K, Run)) << Step << ", line " << Line;
            const Char* Before = Run.data();
            for (int I = Line; I <= K; ++I) {
                const std::u16string_view Text = L.LineView(I);
                // Empty lines are skipped because their view need not point into the loaded text.
                if (Text.empty()) continue;
                ASSERT_GE(Text.data(), Before) << Step << ", line " << I;
                ASSERT_LE(Text.data() + Text.size(), Run.data() + Run.size()) << Step << ", line " << I;
                ASSERT_GE(Text.data(), Block.data()) << Step << ", line " << I;
                ASSERT_LE(Text.data() + Text.size(), Block.data() + Block.size()) << Step << ", line " << I;
                Before = Text.data() + Text.size();
            }
        }
    };
    struct TStep {
        const char* Name;
        std::function<void()> Edit;
        int From, To; // a loaded piece the edit leaves whole
    };
    const TStep Steps[] = {
        {"put", [&] { L.SetString(100, u"typed"); }, 0, 99},
        {"put beside", [&] { L.SetString(102, u"typed too"); }, 103, 199},
        {"insert", [&] { L.Insert(50, u"new"); }, 104, 200},
        {"empty lines", [&] { L.InsertLines(10, 3); }, 0, 49},
        {"delete across", [&] { L.DeleteLines(100, 10); }, 120, 193},
        {"delete before", [&] { L.DeleteLines(0, 5); }, 0, 40},
        {"exchange", [&] { L.Exchange(20, 30); }, 95, 188},
        {"add", [&] { L.Add(u"at the end"); }, 0, 19},
        {"move", [&] { L.Move(150, 140); }, 0, 19},
    };
    for (const TStep& Step : Steps) {
        Step.Edit();
        Check(Step.Name);
        // The piece from From must reach at least To, so the edit split only the lines it touched.
        // The three empty lines inserted at 10, for instance, still leave 0 to 49 one piece.
        EXPECT_GE(L.LoadedRunLast(Step.From, Step.To), Step.To) << Step.Name;
    }
    L.LoadFromFile(Dir.File("in.txt"));
    // A reload makes the whole buffer one piece again.
    EXPECT_EQ(L.LoadedRunLast(0, L.Count() - 1), L.Count() - 1);
}

// Objects and end states set on some lines stay with those lines through lines put in, taken out
// and swapped anywhere, before and past the last line that has one, as a plain model of the lines
// keeps them; lines that never had one have none.
TEST(EditStringList, ObjectsAndStatesFollowTheirLinesThroughRandomEdits) {
    // A fixed seed makes every run take the same 2000 steps.
    std::mt19937 Random(76);
    TCodeEditStringList L;
    // Owners only serves as a non-null object address; its content is never used.
    TStringList Owners; // its address stands for an object
    L.SetText(u"a\r\nb\r\nc\r\nd\r\ne\r\nf");
    struct TModel {
        TObject* Object;
        TCodeEditRange Range;
    };
    // The six model entries match the lines "a" to "f" from SetText, none with an object or a
    // known range.
    std::vector<TModel> Model(6, {nullptr, CodeEditRangeUnknown});
    for (int Step = 0; Step < 2000; ++Step) {
        const int Count = L.Count();
        // At ranges over 0 to Count for insertions; In ranges over existing lines only, and is 0
        // when there are none.
        const int At = int(Random() % unsigned(Count + 1));
        const int In = Count > 0 ? int(Random() % unsigned(Count)) : 0;
        switch (Random() % 6) {
        case 0:
            if (Count > 0) {
                // Sets null on about a third of the steps, so objects are also cleared, not just
                // set. The model takes its value back from the list, which also checks that the
                // object was stored.
                L.SetObject(In, Random() % 3 ? &Owners : nullptr);
                Model[size_t(In)].Object = L.Objects(In);
            }
            break;
        case 1:
            if (Count > 0) {
                const TCodeEditRange Range = TCodeEditRange(Random() % 5);
                L.SetLineRange(In, Range);
                Model[size_t(In)].Range = Range;
            }
            break;
        case 2:
            L.Insert(At, u"x");
            Model.insert(Model.begin() + At, {nullptr, CodeEditRangeUnknown});
            break;
        case 3:
            L.InsertLines(At, 3);
            Model.insert(Model.begin() + At, 3, {nullptr, CodeEditRangeUnknown});
            break;
        case 4:
            // Deletes only while two or more lines exist and clips N to the lines from In onwards,
            // so the list never empties.
            if (Count > 1) {
                const int N = std::min(int(Random() % 3) + 1, Count - In);
                L.DeleteLines(In, N);
                Model.erase(Model.begin() + In, Model.begin() + In + N);
            }
            break;
        default:
            if (Count > 0) {
                const int Other = int(Random() % unsigned(Count));
                L.Exchange(In, Other);
                std::swap(Model[size_t(In)], Model[size_t(Other)]);
            }
            break;
        }
        ASSERT_EQ(L.Count(), int(Model.size()));
        for (int I = 0; I < L.Count(); ++I) {
            ASSERT_EQ(L.Objects(I), Model[size_t(I)].Object) << "step " << Step << ", line " << I;
            // Read without a scanner: the state stored, whatever the lines before hold.
            ASSERT_EQ(L.LineRange(I), Model[size_t(I)].Range) << "step " << Step << ", line " << I;
        }
    }
    // Insertions outnumber deletions, so the list must have grown well past its first six lines.
    EXPECT_GT(L.Count(), 20);
}

// The buffer's shortcuts (lines of a loaded file read where the file's text lies, the longest
// line kept known through a change of one line, the character indexes and display lengths worked
// out when asked, lines that show as they stand) against a plain list of the lines: random loads,
// changes of lines, insertions, deletions, swaps and tab widths, every answer after each step and
// the file saved at the end of each round.
TEST(EditStringList, RandomEditsAnswerAsAPlainListOfLines) {
    // The pieces include a tab, a non-ASCII unit and a wide glyph, so lines exercise tab expansion
    // and multi-byte saving.
    const std::vector<String> Pieces = {u"a", u"\t", u"xyz", u"\u00E9", u"\u4E2D", u" ", u"long line "};
    TTempFolder Dir;
    for (unsigned Seed = 1; Seed <= 60; ++Seed) {
        std::mt19937 Random(Seed);
        auto Pick = [&](int N) { return N > 0 ? int(Random() % unsigned(N)) : 0; };
        auto RandomLine = [&] {
            String Line;
            // Two times in three a line gets 0 to 4 pieces, otherwise 0 to 19, so short, empty and
            // long lines all occur.
            for (int K = Pick(3) ? Pick(5) : Pick(20); K > 0; --K)
                Line += Pieces[size_t(Pick(int(Pieces.size())))];
            return Line;
        };
        // The plain model: the lines and the tab width.
        Lines Model;
        int TabWidth = 8;
        // The model's tab rule counts columns as units already written. The list here has no
        // display function, so wide glyphs count one column on both sides.
        auto Expanded = [&](const String& Line) {
            String Out;
            for (Char C : Line) {
                if (C != u'\t')
                    Out += C;
                else if (TabWidth < 2)
                    Out += u' ';
                else
                    Out.append(size_t(TabWidth - int(Out.size()) % TabWidth), u'\t');
            }
            return Out;
        };
        TCodeEditStringList L;
        L.SetAppendNewLineAtEOF(true);
        const TCodeEditFileFormat Format = TCodeEditFileFormat(Pick(3)); // DOS, Unix or Mac
        auto Load = [&] {
            Model.clear();
            String Text;
            // Every one of the 1 to 40 lines is followed by a separator. With the append option
            // the final break closes the last line, so the list loads exactly the model's lines.
            for (int I = Pick(40) + 1; I > 0; --I) {
                Model.push_back(RandomLine());
                Text += Model.back() + LineSeparatorOf(Format);
            }
            SaveTextFile(Dir.File("in.ino"), Text);
            L.LoadFromFile(Dir.File("in.ino"));
        };
        Load();
        for (int Step = 0; Step < 150; ++Step) {
            const int Count = int(Model.size());
            const int At = Pick(Count + 1), In = Pick(Count);
            std::string What;
            switch (Pick(12)) {
            case 0:
                What = "load";
                // Only a quarter of these steps reload, so edits build up on the loaded text
                // between reloads.
                if (Pick(4) == 0) Load();
                break;
            case 1:
            case 2:
                What = "change";
                if (Count == 0) break;
                // A quarter of the changes write an empty or a 60-unit line, which shrinks or
                // grows the longest line sharply.
                Model[size_t(In)] = Pick(4) ? RandomLine() : String(Pick(2) ? 0 : 60, u'w');
                L.SetString(In, Model[size_t(In)]);
                break;
            case 3:
                What = "insert";
                Model.insert(Model.begin() + At, RandomLine());
                L.Insert(At, Model[size_t(At)]);
                break;
            case 4:
                What = "delete";
                if (Count == 0) break;
                Model.erase(Model.begin() + In);
                L.Delete(In);
                break;
            case 5: {
                What = "delete lines";
                if (Count == 0) break;
                // N runs from 1 to at most 4 and never past the last line.
                const int N = 1 + Pick(std::min(4, Count - In));
                Model.erase(Model.begin() + In, Model.begin() + In + N);
                L.DeleteLines(In, N);
                break;
            }
            case 6: {
                What = "insert lines";
                const int N = 1 + Pick(3);
                Model.insert(Model.begin() + At, size_t(N), String());
                L.InsertLines(At, N);
                break;
            }
            case 7: {
                What = "exchange";
                if (Count == 0) break;
                const int Other = Pick(Count);
                std::swap(Model[size_t(In)], Model[size_t(Other)]);
                L.Exchange(In, Other);
                break;
            }
            case 8: {
                What = "insert text";
                const String A = RandomLine(), B = RandomLine();
                // A break at the text's end starts no line of its own.
                Model.insert(Model.begin() + At, {A, B});
                // An empty B leaves the text ending in CR LF, which adds only A, so the model
                // drops its second entry.
                if (B.empty()) Model.erase(Model.begin() + At + 1);
                L.InsertText(At, A + u"\r\n" + B);
                break;
            }
            case 9:
                What = "tab width";
                TabWidth = 1 + Pick(9);
                L.SetTabWidth(TabWidth);
                break;
            case 10:
                What = "add";
                Model.push_back(RandomLine());
                L.Add(Model.back());
                break;
            default:
                What = "ask";
                break;
            }
            const std::string Where =
                "seed " + std::to_string(Seed) + ", step " + std::to_string(Step) + ": " + What;
            ASSERT_EQ(L.Count(), int(Model.size())) << Where;
            // Asked in a random order, so that no answer is only right because another came first.
            std::vector<int> Order(Model.size());
            std::iota(Order.begin(), Order.end(), 0);
            std::shuffle(Order.begin(), Order.end(), Random);
            int Longest = 0;
            for (const String& Line : Model)
                Longest = std::max(Longest, int(Expanded(Line).size()));
            // The longest line is asked before the per-line reads only half the time, so it can't
            // rely on their caching.
            if (Pick(2)) {
                ASSERT_EQ(L.LengthOfLongestLine(), Longest) << Where;
            }
            for (int I : Order) {
                const String& Line = Model[size_t(I)];
                ASSERT_EQ(U8(L.Strings(I)), U8(Line)) << Where << ", line " << I;
                ASSERT_EQ(U8(String(L.LineView(I))), U8(Line)) << Where << ", line " << I;
                ASSERT_EQ(L.LineCharLength(I), int(Line.size())) << Where << ", line " << I;
                int Before = 0;
                for (int K = 0; K < I; ++K)
                    Before += int(Model[size_t(K)].size());
                ASSERT_EQ(L.LineCharIndex(I), Before) << Where << ", line " << I;
                ASSERT_EQ(L.ExpandedLineLength(I), int(Expanded(Line).size())) << Where << ", line " << I;
                ASSERT_EQ(L.ExpandedLine(I), Expanded(Line)) << Where << ", line " << I;
            }
            ASSERT_EQ(L.LengthOfLongestLine(), Longest) << Where;
            // A piece of loaded lines holds each of them, in order.
            const int First = Pick(Count + 1), Last = First + Pick(5);
            std::u16string_view Piece;
            if (Last < L.Count() && L.LoadedRun(First, Last, Piece)) {
                const Char* Past = Piece.data();
                for (int K = First; K <= Last; ++K) {
                    const std::u16string_view Line = L.LineView(K);
                    if (Line.empty()) continue;
                    ASSERT_TRUE(Line.data() >= Past &&
                                Line.data() + Line.size() <= Piece.data() + Piece.size())
                        << Where << ", lines " << First << " to " << Last << ", line " << K;
                    Past = Line.data() + Line.size();
                }
            }
        }
        String Saved;
        for (const String& Line : Model)
            Saved += Line + LineSeparatorOf(Format);
        L.SaveToFile(Dir.File("out.ino"));
        // The saved file must equal the model joined with the format's separator after every line,
        // written as UTF-8.
        EXPECT_EQ(ReadBytes(Dir.Sys("out.ino")), StringToUtf8(Saved)) << "seed " << Seed;
    }
}
