#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Pages.h"
#include "platform/base/StreamValues.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Shows a caller's block, as a stream over foreign memory does.
class TBlockStream : public TMemoryStream {
public:
    TBlockStream(void* Block, Int64 Size) { SetPointer(Block, Size); }
};

} // namespace

TEST(FileStream, CreateWriteReopenReadAndSeek) {
    TTempFolder Dir;
    const String Name = Dir.File("data.bin");
    {
        TFileStream F(Name, fmCreate);
        F.WriteBuffer("0123456789", 10);
        EXPECT_EQ(F.Size(), 10);
        EXPECT_EQ(F.Position(), 10);
        EXPECT_EQ(F.FileName(), Name);
    }
    TFileStream F(Name, fmOpenRead);
    char Buf[4] = {};
    EXPECT_EQ(F.Seek(-3, soFromEnd), 7);
    EXPECT_EQ(F.Read(Buf, 4), 3); // short at the end
    EXPECT_EQ(std::string(Buf, 3), "789");
    F.SetPosition(2);
    EXPECT_EQ(F.Seek(2, soFromCurrent), 4);
    F.ReadBuffer(Buf, 2);
    EXPECT_EQ(std::string(Buf, 2), "45");
    EXPECT_EQ(ThrownMessage<EReadError>([&] { F.ReadBuffer(Buf, 5); }), u"Stream read error");
    // A stream opened for reading cannot be written to.
    EXPECT_EQ(ThrownMessage<EWriteError>([&] { F.WriteBuffer("x", 1); }), u"Stream write error");
}

TEST(FileStream, OpenModes) {
    TTempFolder Dir;
    const String Name = Dir.File("modes.txt");
    WriteFileBytes(Name, BytesOf("abcdef"));
    {
        TFileStream F(Name, fmOpenWrite); // keeps the contents, writes over them
        F.WriteBuffer("XY", 2);
        char C;
        EXPECT_EQ(F.Read(&C, 1), 0);
    }
    EXPECT_EQ(ReadFileBytes(Name), BytesOf("XYcdef"));
    {
        TFileStream F(Name, fmOpenReadWrite);
        F.Seek(0, soFromEnd);
        F.WriteBuffer("!", 1);
        F.SetSize(4);
        EXPECT_EQ(F.Position(), 4);
        F.SetPosition(0);
        char Buf[4];
        F.ReadBuffer(Buf, 4);
        EXPECT_EQ(std::string(Buf, 4), "XYcd");
    }
    EXPECT_EQ(ReadFileBytes(Name), BytesOf("XYcd"));
    {
        TFileStream F(Name, fmCreate); // empties an existing file
        EXPECT_EQ(F.Size(), 0);
    }
    EXPECT_TRUE(ReadFileBytes(Name).empty());
}

TEST(FileStream, OpenAndCreateErrorsNameFileAndReason) {
    TTempFolder Dir;
    const String Missing = Dir.File("missing.txt");
    const String InMissingFolder = Dir.File("no/such.txt");
    const String Folder = Utf8ToString(Dir.Path());
    EXPECT_EQ(ThrownMessage<EFOpenError>([&] { TFileStream F(Missing, fmOpenRead); }),
              u"Cannot open file \"" + Missing + u"\". No such file or directory");
    EXPECT_EQ(ThrownMessage<EFCreateError>([&] { TFileStream F(InMissingFolder, fmCreate); }),
              u"Cannot create file \"" + InMissingFolder + u"\". No such file or directory");
    EXPECT_EQ(ThrownMessage<EFOpenError>([&] { TFileStream F(Folder, fmOpenRead); }),
              u"Cannot open file \"" + Folder + u"\". Is a directory");
    // Both are stream errors.
    EXPECT_THROW(TFileStream(Missing, fmOpenReadWrite), EStreamError);
}

TEST(FileStream, ExclusiveShareKeepsOtherOpensOut) {
    TTempFolder Dir;
    const String Name = Dir.File("locked.txt");
    WriteFileBytes(Name, BytesOf("keep"));
    {
        auto First = std::make_unique<TFileStream>(Name, fmOpenReadWrite | fmShareExclusive);
        EXPECT_THROW(TFileStream(Name, fmOpenRead | fmShareExclusive), EFOpenError);
        EXPECT_THROW(TFileStream(Name, fmOpenRead | fmShareDenyNone), EFOpenError);
        // A create that cannot get the file must not empty it.
        EXPECT_THROW(TFileStream(Name, fmCreate | fmShareExclusive), EFCreateError);
        EXPECT_EQ(ReadFileBytes(Name), BytesOf("keep"));

        // Another process is kept out too.
        pid_t Child = ForkAlone();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            int Code = 0;
            try {
                TFileStream F(Name, fmOpenRead | fmShareExclusive);
            } catch (const EFOpenError&) {
                Code = 7;
            }
            _exit(Code);
        }
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        EXPECT_TRUE(WIFEXITED(Status));
        EXPECT_EQ(WEXITSTATUS(Status), 7);
    }
    // Once it is closed the file opens again; shared opens get along with each other.
    TFileStream A(Name, fmOpenRead | fmShareDenyWrite);
    TFileStream B(Name, fmOpenRead | fmShareDenyNone);
    EXPECT_THROW(TFileStream(Name, fmOpenReadWrite | fmShareExclusive), EFOpenError);
}

TEST(ReadPlainFile, ReadsTheWholeFileWithoutAShareLock) {
    TTempFolder Dir;
    TBytes Large(150 * 1024);
    for (std::size_t I = 0; I < Large.size(); ++I)
        Large[I] = Byte(I * 7 + I / 1000);
    const String Big = Dir.File("big.bin"), Empty = Dir.File("empty.txt"), Held = Dir.File("held.ino");
    WriteFileBytes(Big, Large);
    WriteFileBytes(Empty, {});
    WriteFileBytes(Held, BytesOf("void loop() {}"));
    EXPECT_EQ(ReadPlainFile(Big), Large); // past the block it reads at a time
    EXPECT_TRUE(ReadPlainFile(Empty).empty());
    // A file another stream holds for itself: a stream that honours share modes is refused, the
    // plain read is not.
    TFileStream Holder(Held, fmOpenReadWrite | fmShareExclusive);
    EXPECT_THROW(TFileStream(Held, fmOpenRead | fmShareDenyWrite), EFOpenError);
    EXPECT_EQ(ReadPlainFile(Held), BytesOf("void loop() {}"));
}

// Whatever the size, the bytes are the file's: a read that stops short of the room left ends the
// reading only once the size the file had at its opening has come; a file the system makes up as it
// is read (its size says 0) is read to its end.
TEST(ReadPlainFile, ReadsEverySizeWholeAsAPlainStreamDoes) {
    TTempFolder Dir;
    std::mt19937 Random(7);
    std::vector<std::size_t> Sizes{0, 1, 4095, 4096, 4097, 65536, 65537};
    for (int I = 0; I < 12; ++I)
        Sizes.push_back(Random() % (300 * 1024));
    for (std::size_t Size : Sizes) {
        SCOPED_TRACE(Size);
        TBytes Bytes(Size);
        for (Byte& B : Bytes)
            B = Byte(Random());
        const String Name = Dir.File("f" + std::to_string(Size) + ".bin");
        WriteFileBytes(Name, Bytes);
        EXPECT_EQ(ReadPlainFile(Name), Bytes);
    }
    std::ifstream Made("/proc/self/cmdline", std::ios::binary);
    const std::string Plain((std::istreambuf_iterator<char>(Made)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(Plain.empty());
    const TBytes Read = ReadPlainFile(u"/proc/self/cmdline");
    EXPECT_EQ(std::string(Read.begin(), Read.end()), Plain);
}

TEST(ReadPlainFile, FailsAsAFileStreamFailsToOpen) {
    TTempFolder Dir;
    const String Missing = Dir.File("missing.ino");
    const String Folder = Utf8ToString(Dir.Path());
    for (const String& Name : {Missing, Folder}) {
        SCOPED_TRACE(U8(Name));
        const String Expected = ThrownMessage<EFOpenError>([&] { TFileStream F(Name, fmOpenRead); });
        EXPECT_FALSE(Expected.empty());
        EXPECT_EQ(ThrownMessage<EFOpenError>([&] { ReadPlainFile(Name); }), Expected);
    }
}

// A file inside the folder of an open search reads as ReadPlainFile reads it by its whole path, and
// fails with the same message, naming the whole path.
TEST(ReadPlainFile, AFileInsideAnOpenSearchReadsByItsName) {
    TTempFolder Dir;
    const TBytes Bytes = BytesOf("void setup() {}\nvoid loop() {}\n");
    WriteFileBytes(Dir.File("Sketch.ino"), Bytes);
    ASSERT_EQ(mkdir((Dir.Path() + "/data").c_str(), 0777), 0);
    TSearchRec Folder;
    ASSERT_EQ(FindFirst(Utf8ToString(Dir.Path()) + u"/*", faAnyFile, Folder), 0);
    EXPECT_EQ(ReadPlainFileIn(Folder, u"Sketch.ino", Dir.File("Sketch.ino")), Bytes);
    for (const String& Name : {String(u"missing.ino"), String(u"data")}) {
        SCOPED_TRACE(U8(Name));
        const String Whole = Utf8ToString(Dir.Path()) + u"/" + Name;
        EXPECT_EQ(ThrownMessage<EFOpenError>([&] { ReadPlainFileIn(Folder, Name, Whole); }),
                  ThrownMessage<EFOpenError>([&] { ReadPlainFile(Whole); }));
    }
    FindClose(Folder);
    EXPECT_FALSE(ThrownMessage<EFOpenError>([&] {
                     ReadPlainFileIn(Folder, u"Sketch.ino", Dir.File("Sketch.ino"));
                 }).empty());
}

// A caller that can tell from a file's start what it reads it for gets that start alone when it
// answers, and otherwise the whole file as ReadPlainFileIn reads it; what is no regular file fails
// as there, and a device that never ends is not read on.
TEST(ReadPlainFile, AStartThatAnswersIsAllThatIsRead) {
    TTempFolder Dir;
    constexpr std::size_t First = 1024;
    std::mt19937 Random(11);
    TSearchRec Folder;
    const auto Read = [&](const String& Name, const std::function<bool(const TBytes&)>& Enough) {
        return ReadPlainFileStartIn(Folder, Name, Utf8ToString(Dir.Path()) + u"/" + Name, First, Enough);
    };
    const std::vector<std::size_t> Sizes{0, 1, First - 1, First, First + 1, 5 * First + 3};
    for (std::size_t Size : Sizes) {
        TBytes Bytes(Size);
        for (Byte& B : Bytes)
            B = Byte('a' + Random() % 26);
        WriteFileBytes(Dir.File("f" + std::to_string(Size)), Bytes);
    }
    ASSERT_EQ(FindFirst(Utf8ToString(Dir.Path()) + u"/*", faAnyFile, Folder), 0);
    for (std::size_t Size : Sizes) {
        SCOPED_TRACE(Size);
        const String Name = u"f" + Utf8ToString(std::to_string(Size));
        const TBytes Whole = ReadPlainFile(Utf8ToString(Dir.Path()) + u"/" + Name);
        ASSERT_EQ(Whole.size(), Size);
        const TBytes Start(Whole.begin(), Whole.begin() + std::ptrdiff_t(std::min(Size, First)));
        std::vector<std::size_t> Asked;
        EXPECT_EQ(Read(Name,
                       [&](const TBytes& B) {
                           Asked.push_back(B.size());
                           return false;
                       }),
                  Whole);
        // Asked once, about the first block, and only when there was one.
        EXPECT_EQ(Asked, Size == 0 ? std::vector<std::size_t>{} : std::vector<std::size_t>{Start.size()});
        EXPECT_EQ(Read(Name, [&](const TBytes& B) { return B == Start; }), Size == 0 ? Whole : Start);
    }
    ASSERT_EQ(mkdir((Dir.Path() + "/data").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo((Dir.Path() + "/pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (Dir.Path() + "/zero").c_str()), 0);
    FindClose(Folder);
    ASSERT_EQ(FindFirst(Utf8ToString(Dir.Path()) + u"/*", faAnyFile, Folder), 0);
    for (const String& Name : {String(u"missing"), String(u"data"), String(u"pipe"), String(u"zero")}) {
        SCOPED_TRACE(U8(Name));
        const String Whole = Utf8ToString(Dir.Path()) + u"/" + Name;
        EXPECT_EQ(ThrownMessage<EFOpenError>([&] { Read(Name, [](const TBytes&) { return false; }); }),
                  ThrownMessage<EFOpenError>([&] { ReadPlainFile(Whole); }));
    }
    FindClose(Folder);
}

TEST(HandleStream, ReadBufferWaitsForEveryByteOfAPipe) {
    int Fds[2];
    ASSERT_EQ(pipe(Fds), 0);
    std::thread Writer([&] {
        THandleStream Out(Fds[1]);
        for (int I = 0; I < 5; ++I) {
            Out.WriteBuffer("ab", 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        close(Fds[1]);
    });
    THandleStream In(Fds[0]);
    char Buf[10];
    In.ReadBuffer(Buf, 10);
    EXPECT_EQ(std::string(Buf, 10), "ababababab");
    EXPECT_THROW(In.ReadBuffer(Buf, 1), EReadError); // the writer has gone
    Writer.join();
    close(Fds[0]);
}

// A file is read from its position to its end in one piece; a pipe, which has no size, to its end
// in as many pieces as its writer sends.
TEST(ReadAllBytes, ReadsFilesFromThePositionAndPipesToTheirEnd) {
    std::string Content(300 * 1024, 'x');
    for (size_t I = 0; I < Content.size(); I += 997)
        Content[I] = char('a' + I % 26);
    TTempFolder Dir;
    const String Name = Utf8ToString(Dir.Sys("big.bin"));
    WriteBytes(Dir.Sys("big.bin"), Content);
    {
        TFileStream File(Name, fmOpenRead);
        File.SetPosition(1000);
        EXPECT_EQ(File.Size(), Int64(Content.size())); // the size leaves the position alone
        EXPECT_EQ(File.Position(), 1000);
        const TBytes Rest = ReadAllBytes(File);
        EXPECT_EQ(std::string(Rest.begin(), Rest.end()), Content.substr(1000));
        EXPECT_TRUE(ReadAllBytes(File).empty());
    }
    WriteBytes(Dir.Sys("empty"), "");
    {
        TFileStream Empty(Utf8ToString(Dir.Sys("empty")), fmOpenRead);
        EXPECT_TRUE(ReadAllBytes(Empty).empty());
    }
    // Small files, and lengths about the pieces the reading takes.
    for (const size_t Length : {size_t(34), size_t(16383), size_t(16384), size_t(16385), size_t(81937)}) {
        WriteBytes(Dir.Sys("part"), Content.substr(0, Length));
        TFileStream Part(Utf8ToString(Dir.Sys("part")), fmOpenRead);
        const TBytes All = ReadAllBytes(Part);
        EXPECT_EQ(std::string(All.begin(), All.end()), Content.substr(0, Length)) << Length;
    }
    int Fds[2];
    ASSERT_EQ(pipe(Fds), 0);
    std::thread Writer([&] {
        THandleStream Out(Fds[1]);
        for (size_t I = 0; I < Content.size(); I += 50000) {
            Out.WriteBuffer(Content.data() + I, Int64(std::min<size_t>(50000, Content.size() - I)));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        close(Fds[1]);
    });
    THandleStream In(Fds[0]);
    const TBytes All = ReadAllBytes(In);
    Writer.join();
    close(Fds[0]);
    EXPECT_EQ(std::string(All.begin(), All.end()), Content);
}

// A file that grows or shrinks after it was opened is read as it is when it is read: the size
// seen at the opening only spares the last call where the file still has it. A file of the
// system's own that says it holds nothing is read to its end all the same.
TEST(ReadAllBytes, ReadsWhatTheFileHoldsWhenReadNotWhenOpened) {
    TTempFolder Dir;
    const String Name = Utf8ToString(Dir.Sys("sketch.ino"));
    const std::string Small = "void setup() {}\nvoid loop() {}\n";
    const std::string Bigger = Small + std::string(20000, 'y');
    struct {
        std::string AtOpen, Then;
    } Cases[] = {{Small, Small},  {Small, Small + "// more\n"},
                 {Small, "x"},    {Small, ""},
                 {Small, Bigger}, {Bigger, Small},
                 {"", Small}};
    for (const auto& C : Cases) {
        WriteBytes(Dir.Sys("sketch.ino"), C.AtOpen);
        TFileStream File(Name, fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(File.SizeAtOpen(), Int64(C.AtOpen.size()));
        // Rewritten in place, as another program would, while the stream is open.
        int Fd = open(Dir.Sys("sketch.ino").c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(Fd, 0);
        ASSERT_EQ(write(Fd, C.Then.data(), C.Then.size()), ssize_t(C.Then.size()));
        close(Fd);
        const TBytes All = ReadAllBytes(File);
        EXPECT_EQ(std::string(All.begin(), All.end()), C.Then)
            << C.AtOpen.size() << " then " << C.Then.size();
        EXPECT_EQ(File.SizeAtOpen(), -1); // read since
    }
    TFileStream Status(u"/proc/self/status", fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(Status.SizeAtOpen(), 0);
    const TBytes Text = ReadAllBytes(Status);
    const std::string S(Text.begin(), Text.end());
    EXPECT_NE(S.find("Name:"), std::string::npos);
    EXPECT_EQ(S.back(), '\n');
}

TEST(MemoryStream, GrowsSeeksAndResizes) {
    TMemoryStream M;
    M.WriteBuffer("hello", 5);
    EXPECT_EQ(M.Size(), 5);
    EXPECT_EQ(std::memcmp(M.Memory(), "hello", 5), 0);
    // Writing beyond the end fills the gap with zeros.
    M.Seek(2, soFromEnd);
    M.WriteBuffer("!", 1);
    EXPECT_EQ(M.Size(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(M.Memory()), 8), std::string("hello\0\0!", 8));
    EXPECT_EQ(M.Seek(-1, soFromBeginning), -1); // refused; the position stays
    EXPECT_EQ(M.Position(), 8);
    M.SetSize(3);
    EXPECT_EQ(M.Position(), 3);
    char C;
    EXPECT_EQ(M.Read(&C, 1), 0);
    M.SetCapacity(100);
    EXPECT_GE(M.Capacity(), 100);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(M.Memory()), 3), "hel");
    M.Clear();
    EXPECT_EQ(M.Size(), 0);
    EXPECT_EQ(M.Position(), 0);
}

TEST(MemoryStream, FilesAndOtherStreams) {
    TTempFolder Dir;
    const String Name = Dir.File("m.bin");
    TMemoryStream M;
    M.WriteBuffer("abcdef", 6);
    M.SaveToFile(Name);
    EXPECT_EQ(ReadFileBytes(Name), BytesOf("abcdef"));

    TMemoryStream Loaded;
    Loaded.WriteBuffer("old contents", 12);
    Loaded.LoadFromFile(Name);
    EXPECT_EQ(Loaded.Size(), 6);
    EXPECT_EQ(Loaded.Position(), 0);

    // LoadFromStream and CopyFrom(…, 0) take the whole source, wherever its position was.
    M.SetPosition(4);
    TMemoryStream Copy;
    Copy.LoadFromStream(&M);
    EXPECT_EQ(Copy.Size(), 6);
    M.SetPosition(5);
    TMemoryStream Target;
    EXPECT_EQ(Target.CopyFrom(&M, 0), 6);
    // A count copies from the current position.
    M.SetPosition(1);
    EXPECT_EQ(Target.CopyFrom(&M, 3), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Target.Memory()), size_t(Target.Size())), "abcdefbcd");
    EXPECT_THROW(Target.CopyFrom(&M, 10), EReadError);
    EXPECT_THROW(Loaded.LoadFromFile(Dir.File("missing")), EFOpenError);
}

TEST(MemoryStream, ForeignBlockIsCopiedBeforeAWrite) {
    char Block[] = "abc";
    TBlockStream S(Block, 3);
    char Buf[3];
    S.ReadBuffer(Buf, 3);
    EXPECT_EQ(std::string(Buf, 3), "abc");
    EXPECT_EQ(S.Memory(), reinterpret_cast<Byte*>(Block));
    S.SetPosition(1);
    S.WriteBuffer("X", 1);
    EXPECT_STREQ(Block, "abc"); // the caller's block is untouched
    EXPECT_EQ(std::string(reinterpret_cast<char*>(S.Memory()), 3), "aXc");
}

TEST(BytesAndStringStreams, BytesAndDataString) {
    TBytesStream B(TBytes{1, 2, 3});
    EXPECT_EQ(B.Size(), 3);
    B.Seek(0, soFromEnd);
    B.WriteBuffer("\x04", 1);
    EXPECT_EQ(B.Bytes(), (TBytes{1, 2, 3, 4}));

    TStringStream Utf8(u"\u00E4b");
    EXPECT_EQ(Utf8.Encoding(), TEncoding::Default());
    EXPECT_EQ(Utf8.Bytes(), (TBytes{0xC3, 0xA4, 'b'}));
    Utf8.Seek(0, soFromEnd);
    Utf8.WriteBuffer("\xE2\x82\xAC", 3);
    EXPECT_EQ(Utf8.DataString(), u"\u00E4b\u20AC");

    TStringStream Wide(u"a", TEncoding::Unicode());
    EXPECT_EQ(Wide.Bytes(), (TBytes{'a', 0}));
    TStringStream Ansi(TBytes{0x80, 'x'}, TEncoding::ANSI());
    EXPECT_EQ(Ansi.DataString(), u"\u20ACx");
    TStringStream Bad(TBytes{0xC3});
    EXPECT_THROW(Bad.DataString(), EEncodingError);
}

// Binary records: little-endian values and counted texts, and counts that the data cannot hold
// refused before anything is allocated.
TEST(StreamValues, LittleEndianValuesTextsAndShortData) {
    TBytesStream S;
    WriteInt32(S, -2);
    WriteDouble(S, 0.1);
    WriteUnicodeText(S, u"a\u00e9\U0001F600");
    WriteAnsiText(S, u"Caf\u00e9");
    WriteByteValue(S, 1);
    const TBytes& B = S.Bytes();
    ASSERT_EQ(S.Size(), 4 + 8 + 4 + 8 + 4 + 5 + 1);
    EXPECT_EQ(TBytes(B.begin(), B.begin() + 4), (TBytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(B[4 + 7], 0x3F); // the double's sign and exponent byte last
    EXPECT_EQ(B[12], 4);       // four UTF-16 units: the emoji takes two
    EXPECT_EQ(B[24], 5);       // the system code page's bytes: UTF-8
    EXPECT_EQ(B[24 + 4 + 3], 0xC3);
    EXPECT_EQ(B[24 + 4 + 4], 0xA9);
    S.SetPosition(0);
    EXPECT_EQ(ReadInt32(S), -2);
    EXPECT_EQ(ReadDouble(S), 0.1);
    EXPECT_EQ(ReadUnicodeText(S), u"a\u00e9\U0001F600");
    EXPECT_EQ(ReadAnsiText(S), u"Caf\u00e9");
    EXPECT_TRUE(ReadFlag(S, u"flag"));
    EXPECT_THROW(ReadByteValue(S), EReadError);

    struct {
        TBytes Data;
        const char* What;
    } const Bad[] = {
        {{0x05, 0, 0, 0, 'a', 0}, "a text longer than the data"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "a text of negative length"},
        {{0xFF, 0xFF, 0xFF, 0x7F}, "a count no memory could hold"},
        {{0x01, 0x02}, "an integer cut short"},
    };
    for (const auto& C : Bad) {
        TBytesStream In(C.Data);
        EXPECT_THROW(ReadUnicodeText(In), EReadError) << C.What;
    }
    TBytesStream Flag(TBytes{2});
    EXPECT_THROW(ReadFlag(Flag, u"flag"), EReadError);
}

// A block read whole holds what a string read whole holds, from files read from their start or
// from a place in them, pipes and memory, at sizes about the pages and the pieces of the reading.
TEST(ReadAllBlock, HoldsWhatAStringReadWholeHolds) {
    std::mt19937 Random(20261215);
    std::vector<size_t> Sizes = {0,     1,     3,     4095,  4096,          4097,          16383,
                                 16384, 16385, 20480, 65536, 16384 + 65536, 16384 + 65537, 1 << 20};
    for (int I = 0; I < 12; ++I)
        Sizes.push_back(std::uniform_int_distribution<size_t>(0, 3 << 20)(Random));
    TTempFolder Dir;
    const String Name = Dir.File("data.bin");
    for (const size_t Size : Sizes) {
        std::string Content(Size, '\0');
        for (char& C : Content)
            C = char(std::uniform_int_distribution<int>(0, 255)(Random));
        if (Size >= 3) Content.replace(0, 3, "\xEF\xBB\xBF"); // a byte-order mark stays a byte like others
        WriteBytes(Dir.Sys("data.bin"), Content);
        for (const size_t From : {size_t(0), Size / 3}) {
            TFileStream A(Name, fmOpenRead | fmShareDenyNone), B(Name, fmOpenRead | fmShareDenyNone);
            if (From > 0) {
                A.SetPosition(Int64(From));
                B.SetPosition(Int64(From));
            }
            const TReadBlock Block = ReadAllBlock(A);
            EXPECT_EQ(Block.View(), ReadAllAnsi(B)) << Size << " from " << From;
            EXPECT_EQ(Block.Size(), Size - From);
            EXPECT_EQ(ReadAllBlock(A).Size(), 0u); // at the end
        }
        TBytesStream Memory(TBytes(Content.begin(), Content.end()));
        EXPECT_EQ(ReadAllBlock(Memory).View(), Content) << Size;
        int Fds[2];
        ASSERT_EQ(pipe(Fds), 0);
        std::thread Writer([&] {
            THandleStream Out(Fds[1]);
            for (size_t At = 0; At < Content.size(); At += 70000)
                Out.WriteBuffer(Content.data() + At, Int64(std::min<size_t>(70000, Content.size() - At)));
            close(Fds[1]);
        });
        THandleStream In(Fds[0]);
        const TReadBlock Piped = ReadAllBlock(In);
        Writer.join();
        close(Fds[0]);
        EXPECT_EQ(Piped.View(), Content) << Size;
    }
    // A copy is a block of its own; a block moved from is empty; what is left out of the front
    // stays out of its copies.
    TBytesStream Memory(TBytes{'a', 'b', 'c', 'd'});
    TReadBlock Block = ReadAllBlock(Memory);
    Block.DropFront(1);
    TReadBlock Copy = Block;
    Block.DropFront(9);
    EXPECT_EQ(Block.View(), "");
    EXPECT_EQ(Copy.View(), "bcd");
    TReadBlock Moved = std::move(Copy);
    EXPECT_EQ(Copy.Size(), 0u);
    EXPECT_EQ(Moved.View(), "bcd");
    EXPECT_NE(Moved.Data(), Block.Data());
}

// The large read of a block lands in pages nothing has touched yet: a block filled before the
// read would have every page faulted in and written once for nothing. (A block this large comes
// from pages of its own, which are not in memory until written, once the heap has given back
// what it held free.)
TEST(ReadAllBlock, ReadsIntoPagesNotFilledBefore) {
    constexpr size_t Size = size_t(48) << 20;
    const size_t Page = size_t(sysconf(_SC_PAGESIZE));
    // Counts, at the read of the rest, the pages of the buffer that are in memory already.
    class TWatchedStream : public TBytesStream {
    public:
        using TBytesStream::TBytesStream;
        size_t Pages = 0, InMemory = 0;
        Int64 Read(void* Buffer, Int64 Count) override {
            if (Count > Int64(1) << 20 && Pages == 0) {
                const size_t PageSize = size_t(sysconf(_SC_PAGESIZE));
                // Whole pages only, and past the first large page, where the copy of the first
                // piece read may have written.
                const auto At = reinterpret_cast<uintptr_t>(Buffer);
                const uintptr_t Begin = (At + (size_t(2) << 20) + PageSize - 1) & ~(PageSize - 1);
                const uintptr_t End = (At + size_t(Count)) & ~(PageSize - 1);
                std::vector<unsigned char> Resident((End - Begin) / PageSize);
                if (mincore(reinterpret_cast<void*>(Begin), End - Begin, Resident.data()) == 0) {
                    Pages = Resident.size();
                    for (const unsigned char R : Resident)
                        InMemory += R & 1;
                }
            }
            return TBytesStream::Read(Buffer, Count);
        }
    };
    TBytes Content(Size);
    for (size_t I = 0; I < Size; I += Page)
        Content[I] = Byte(I / Page);
    TWatchedStream Stream(Content);
    // What earlier tests freed goes back to the system, so that no page of theirs is reused.
    GiveBackFreeHeap();
    const TReadBlock Block = ReadAllBlock(Stream);
    ASSERT_GT(Stream.Pages, 0u);
    EXPECT_EQ(Stream.InMemory, 0u) << "of " << Stream.Pages << " pages";
    ASSERT_EQ(Block.Size(), Size);
    EXPECT_EQ(std::memcmp(Block.Data(), Content.data(), Size), 0);
}
