#include "ide/DirIter.h"
#include "ide/Trees.h"
#include "ReadAheadSupport.h"

#include "platform/base/DateTime.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/gui/Forms.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TEvent {
    std::string Kind; // "dir" or "file"
    std::string Path, Name, RelPath;
    int Size = 0;
    int Level = 0;
    TDateTime Time = 0;
    bool operator==(const TEvent& O) const {
        return Kind == O.Kind && Path == O.Path && Name == O.Name && RelPath == O.RelPath && Level == O.Level;
    }
};

// Records every event; the plain events and the extended ones must agree.
class TRecorder {
public:
    explicit TRecorder(tDirIterator& It) {
        It.OnDirFound = [this](const String& Path, const String& RelPath) {
            Plain.push_back({"dir", U8(Path), "", U8(RelPath)});
        };
        It.OnFileFound = [this](const String& Path, const String& Name, const String& RelPath, int Size) {
            Plain.push_back({"file", U8(Path), U8(Name), U8(RelPath), Size});
        };
        It.OnDirFoundExt = [this](const String& Path, const String& RelPath, int Level, bool& Stop) {
            Events.push_back({"dir", U8(Path), "", U8(RelPath), 0, Level});
            Stop = StopAt == U8(Path);
        };
        It.OnFileFoundExt = [this](const String& Path, const String& Name, const String& RelPath, int Size,
                                   int Level, TDateTime Time, bool& Stop) {
            Events.push_back({"file", U8(Path), U8(Name), U8(RelPath), Size, Level, Time});
            Stop = StopAt == U8(Path) + "/" + U8(Name);
        };
    }
    const TEvent* Find(const std::string& Kind, const std::string& Name) const {
        for (const auto& E : Events)
            if (E.Kind == Kind && (Kind == "file" ? E.Name : E.Path.substr(E.Path.rfind('/') + 1)) == Name)
                return &E;
        return nullptr;
    }
    size_t IndexOf(const TEvent* E) const { return static_cast<size_t>(E - Events.data()); }

    std::vector<TEvent> Events, Plain;
    std::string StopAt;
};

class DirIterTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(T.Sys("a.txt"), "12345");
        std::filesystem::create_directory(T.Sys("B"));
        WriteBytes(T.Sys("B/b.txt"), "xyz");
    }
    TReadAheadServesLong Serving;
    TTempFolder T;
    tDirIterator It{nullptr};
    TRecorder Rec{It};
};

} // namespace

TEST_F(DirIterTest, ReportsFilesAndFoldersWithRelativePathsAndLevels) {
    It.SetPath(T.Dir());
    It.Run();
    ASSERT_EQ(Rec.Events.size(), 3u);
    const TEvent* A = Rec.Find("file", "a.txt");
    const TEvent* B = Rec.Find("dir", "B");
    const TEvent* Bb = Rec.Find("file", "b.txt");
    ASSERT_TRUE(A && B && Bb);
    EXPECT_EQ(*A, (TEvent{"file", T.Path(), "a.txt", "", 5, 0}));
    EXPECT_EQ(*B, (TEvent{"dir", T.Sys("B"), "", "/B", 0, 0}));
    EXPECT_EQ(*Bb, (TEvent{"file", T.Sys("B"), "b.txt", "/B", 3, 1}));
    EXPECT_EQ(Bb->Size, 3);
    EXPECT_EQ(Rec.IndexOf(Bb), Rec.IndexOf(B) + 1); // a folder's contents follow the folder itself
    TDateTime Age;
    ASSERT_TRUE(FileAge(T.File("B/b.txt"), Age));
    EXPECT_DOUBLE_EQ(Bb->Time, Age);

    EXPECT_EQ(It.FileCount(), 2u);
    EXPECT_EQ(It.DirectoryCnt(), 1u);
    EXPECT_EQ(It.FilesSize(), 8.0);
    // The plain events come in the same order as the extended ones.
    ASSERT_EQ(Rec.Plain.size(), 3u);
    for (size_t I = 0; I < 3; ++I)
        EXPECT_EQ(Rec.Plain[I].RelPath, Rec.Events[I].RelPath);
}

TEST_F(DirIterTest, TrailingDelimiterGivesTheSameRelativePaths) {
    It.SetPath(T.Dir());
    It.Run();
    auto Without = Rec.Events;
    Rec.Events.clear();
    It.SetPath(T.Dir() + u"/");
    It.Run();
    EXPECT_EQ(Rec.Events, Without);
    EXPECT_EQ(It.Path(), T.Dir());
}

TEST_F(DirIterTest, WithoutSubfoldersOnlyTheStartingFolderIsListed) {
    It.SetScanSubdirs(false);
    It.SetPath(T.Dir());
    It.Run();
    EXPECT_EQ(Rec.Events.size(), 2u);
    EXPECT_TRUE(Rec.Find("dir", "B"));
    EXPECT_FALSE(Rec.Find("file", "b.txt"));
    EXPECT_EQ(It.FileCount(), 1u);
    EXPECT_EQ(It.DirectoryCnt(), 1u);
}

TEST_F(DirIterTest, StopScanningEndsOnlyTheFolderWhereItWasSet) {
    // B holds several files; stopping at B's first entry ends B's listing, the walk goes on
    // with the starting folder's remaining entries.
    WriteBytes(T.Sys("B/c.txt"), "");
    WriteBytes(T.Sys("B/d.txt"), "");
    WriteBytes(T.Sys("z.txt"), "");
    It.SetPath(T.Dir());
    It.Run(); // to learn the listing order
    std::vector<std::string> InB;
    for (const auto& E : Rec.Events)
        if (E.Kind == "file" && E.Level == 1) InB.push_back(E.Name);
    ASSERT_EQ(InB.size(), 3u);

    Rec.Events.clear();
    Rec.StopAt = T.Sys("B/" + InB[0]);
    It.Run();
    EXPECT_TRUE(Rec.Find("file", InB[0]));
    EXPECT_FALSE(Rec.Find("file", InB[1]));
    EXPECT_FALSE(Rec.Find("file", InB[2]));
    EXPECT_TRUE(Rec.Find("file", "a.txt"));
    EXPECT_TRUE(Rec.Find("file", "z.txt"));

    // Stopping at a folder's own event skips descending into it.
    Rec.Events.clear();
    Rec.StopAt = T.Sys("B");
    It.Run();
    EXPECT_FALSE(Rec.Find("file", InB[0]));
}

TEST_F(DirIterTest, HiddenEntriesLinkLoopsAndLargeFiles) {
    WriteBytes(T.Sys(".hidden"), "");
    std::filesystem::create_directory_symlink(T.Path(), T.Sys("B/loop"));
    {
        // 4 GiB + 7 bytes, sparse: the events see the low 32 bits, the total all of it.
        std::ofstream Big(T.Sys("big.bin"), std::ios::binary);
    }
    std::filesystem::resize_file(T.Sys("big.bin"), (1ull << 32) + 7);
    It.SetPath(T.Dir());
    It.Run();
    EXPECT_TRUE(Rec.Find("file", ".hidden"));
    const TEvent* Loop = Rec.Find("dir", "loop");
    ASSERT_TRUE(Loop);
    EXPECT_EQ(Loop->RelPath, "/B/loop");
    EXPECT_EQ(Rec.Find("file", "big.bin")->Size, 7);
    EXPECT_EQ(It.FilesSize(), double((1ull << 32) + 7 + 5 + 3));
    EXPECT_EQ(It.FileCount(), 4u); // the link back up was reported, not entered
}

TEST_F(DirIterTest, AWalkOfAFolderReadAheadReportsWhatItsFoldersHold) {
    // Enough folders for the walk to catch up with the thread that reads them ahead.
    for (int I = 0; I < 40; ++I) {
        const std::string Sub = T.Sys("S" + std::to_string(I));
        std::filesystem::create_directories(Sub + "/inner");
        WriteBytes(Sub + "/S.ino", std::string(size_t(I), 'x'));
        WriteBytes(Sub + "/inner/h.h", "");
    }
    // A chain of folders deeper than the read-ahead holds open: the deepest are listed by path.
    std::string Deep = T.Sys("Deep");
    for (int I = 0; I < 40; ++I)
        Deep += "/d";
    std::filesystem::create_directories(Deep);
    WriteBytes(Deep + "/bottom.ino", "");
    std::filesystem::create_directory_symlink(T.Path(), T.Sys("B/loop"));
    const auto Everything = [this] {
        std::vector<std::string> All;
        for (const TEvent& E : Rec.Events)
            All.push_back(E.Kind + " " + E.Path + " " + E.Name + " " + E.RelPath + " " +
                          std::to_string(E.Size) + " " + std::to_string(E.Level) + " " +
                          std::to_string(E.Time));
        return All;
    };
    // Listings read ahead serve walks without file details, as the trees make them.
    It.SetFileDetails(false);
    It.SetPath(T.Dir());
    It.Run();
    const std::vector<std::string> Live = Everything();
    ASSERT_TRUE(Rec.Find("file", "bottom.ino"));
    const Cardinal Files = It.FileCount(), Folders = It.DirectoryCnt();

    // Taken while the thread still lists (the walk catches up and lists the rest itself), and
    // once it has listed everything.
    for (const bool Finished : {false, true}) {
        ReadFolderTreeAhead(T.Dir() + u"/");
        if (Finished) WaitForFolderTreeReadAhead();
        Rec.Events.clear();
        It.Run();
        EXPECT_TRUE(It.ListingsReadAhead());
        EXPECT_EQ(Everything(), Live) << Finished;
        EXPECT_EQ(It.FileCount(), Files);
        EXPECT_EQ(It.DirectoryCnt(), Folders);
    }

    // A listing of one other folder meanwhile (the templates beside the program, at the start)
    // leaves it to the walk it serves; a walk of another tree drops it.
    for (const bool OtherIsATree : {false, true}) {
        ReadFolderTreeAhead(T.Dir() + u"/");
        tDirIterator Lister(nullptr);
        Lister.SetScanSubdirs(OtherIsATree);
        Lister.SetFileDetails(false);
        Lister.SetPath(T.Dir() + u"/S3");
        Lister.Run();
        EXPECT_FALSE(Lister.ListingsReadAhead());
        Rec.Events.clear();
        It.Run();
        EXPECT_EQ(It.ListingsReadAhead(), !OtherIsATree) << OtherIsATree;
        EXPECT_EQ(Everything(), Live) << OtherIsATree;
    }

    // It served that walk only: the next one reads the folders again.
    WriteBytes(T.Sys("S7/new.txt"), "");
    Rec.Events.clear();
    It.Run();
    EXPECT_TRUE(Rec.Find("file", "new.txt"));
    EXPECT_EQ(It.FileCount(), Files + 1);

    // One older than its time leaves the walk to read for itself: its folders may have changed
    // meanwhile, as one has here.
    {
        ReadFolderTreeAhead(T.Dir() + u"/");
        WaitForFolderTreeReadAhead();
        std::filesystem::remove(T.Sys("S7/new.txt"));
        const auto Old = SetFolderReadAheadLifetime(std::chrono::milliseconds(0));
        Rec.Events.clear();
        It.Run();
        SetFolderReadAheadLifetime(Old);
        EXPECT_FALSE(It.ListingsReadAhead());
        EXPECT_EQ(Everything(), Live);
        WriteBytes(T.Sys("S7/new.txt"), "");
    }

    // One of another folder, or of none, leaves the walk to read for itself.
    for (const String& Other : {T.Dir() + u"/S3", T.Dir() + u"/none", String()}) {
        ReadFolderTreeAhead(Other);
        std::filesystem::remove(T.Sys("S7/new.txt"));
        Rec.Events.clear();
        It.Run();
        EXPECT_FALSE(It.ListingsReadAhead());
        EXPECT_EQ(Everything(), Live) << U8(Other);
        WriteBytes(T.Sys("S7/new.txt"), "");
    }
}

// Random trees (empty folders, hidden and non-ASCII names, chains deeper than the read-ahead holds
// open, links back up and dangling ones, files gone before they are read): the read-ahead, which
// opens each folder and file by its name in the folder it holds open, finds what a walk and a read
// by the whole path find.
TEST_F(DirIterTest, AReadAheadByNameFindsWhatTheWholePathsFind) {
    It.SetFileDetails(false);
    for (unsigned Seed = 1; Seed <= 12; ++Seed) {
        SCOPED_TRACE(Seed);
        std::mt19937 Random(Seed);
        const std::string Root = T.Sys("R" + std::to_string(Seed));
        std::vector<std::string> Folders{Root}, Gone;
        std::filesystem::create_directory(Root);
        for (int I = 0; I < 60; ++I) {
            const std::string& Parent = Folders[Random() % Folders.size()];
            static const char* const Names[] = {"s", ".hidden", "Grün", "a b", "x.ino", "y.h"};
            const std::string Name = std::string(Names[Random() % 6]) + std::to_string(I);
            switch (Random() % 5) {
            case 0: // a chain of folders, sometimes deeper than what stays open
            {
                std::string Deep = Parent + "/" + Name;
                for (int Level = int(Random() % 40); Level >= 0; --Level)
                    Deep += "/d";
                std::filesystem::create_directories(Deep);
                Folders.push_back(Deep);
                break;
            }
            case 1:
                std::filesystem::create_directory(Parent + "/" + Name);
                Folders.push_back(Parent + "/" + Name);
                break;
            case 2: // a link back up, or to nothing
                std::filesystem::create_directory_symlink(Random() % 2 ? Root : Parent + "/none",
                                                          Parent + "/" + Name);
                break;
            default:
                WriteBytes(Parent + "/" + Name, std::string(Random() % 3000, 'v'));
                if (Random() % 8 == 0) Gone.push_back(Parent + "/" + Name);
                break;
            }
        }
        It.SetPath(Utf8ToString(Root));
        Rec.Events.clear();
        It.Run();
        const std::vector<TEvent> Live = Rec.Events;
        // Files that go between the listing and the read fail alike both ways.
        int Read = 0, Failed = 0;
        ReadFolderTreeAhead(
            Utf8ToString(Root),
            [&](const String& Folder, const std::vector<TSearchRec>& Entries, const TSearchRec& Listing) {
                for (const TSearchRec& E : Entries) {
                    if (E.Attr & faDirectory) continue;
                    const String Whole = Folder + u"/" + E.Name;
                    if (std::find(Gone.begin(), Gone.end(), U8(Whole)) != Gone.end())
                        std::filesystem::remove(U8(Whole));
                    String ByName, ByPath;
                    TBytes NameBytes, PathBytes;
                    try {
                        NameBytes = ReadPlainFileIn(Listing, E.Name, Whole);
                    } catch (const EFOpenError& Error) {
                        ByName = Error.Message();
                    }
                    try {
                        PathBytes = ReadPlainFile(Whole);
                    } catch (const EFOpenError& Error) {
                        ByPath = Error.Message();
                    }
                    EXPECT_EQ(NameBytes, PathBytes) << U8(Whole);
                    EXPECT_EQ(ByName, ByPath) << U8(Whole);
                    ++(ByName.empty() ? Read : Failed);
                }
            });
        WaitForFolderTreeReadAhead();
        EXPECT_GE(Failed, int(Gone.size())); // the dangling links fail too
        EXPECT_GT(Read, 0);
        for (const std::string& File : Gone)
            WriteBytes(File, "");
        Rec.Events.clear();
        It.Run();
        EXPECT_TRUE(It.ListingsReadAhead());
        EXPECT_EQ(Rec.Events, Live);
    }
}

TEST_F(DirIterTest, RelativePathsAreCutAt255Characters) {
    std::string Deep = T.Sys("B");
    for (int I = 0; I < 6; ++I) {
        Deep += "/" + std::string(50, char('c' + I));
        std::filesystem::create_directory(Deep);
    }
    WriteBytes(Deep + "/f.txt", "");
    It.SetPath(T.Dir());
    It.Run();
    const TEvent* F = Rec.Find("file", "f.txt");
    ASSERT_TRUE(F);
    EXPECT_EQ(F->RelPath.size(), 255u);
    EXPECT_EQ(F->RelPath, Deep.substr(T.Path().size(), 255));
}

TEST_F(DirIterTest, MissingFolderReportsNothing) {
    It.SetPath(T.Dir() + u"/none");
    It.Run();
    EXPECT_TRUE(Rec.Events.empty());
    EXPECT_EQ(It.FileCount(), 0u);
}

TEST(DirIterator, IsAComponentWithPublishedSettings) {
    TComponent Owner(nullptr);
    auto* It = new tDirIterator(&Owner);
    EXPECT_EQ(Owner.ComponentCount(), 1);
    EXPECT_TRUE(It->ScanSubdirs());
    SetStrProp(It, u"Path", u"/tmp");
    EXPECT_EQ(It->Path(), u"/tmp");
    EXPECT_EQ(GetEnumProp(It, u"ScanSubdirs"), u"True");
}

TEST_F(DirIterTest, TheHourglassShowsWhileTheWalkRuns) {
    TCursor During = crDefault;
    It.OnFileFound = [&](const String&, const String&, const String&, int) { During = Screen->Cursor(); };
    It.SetPath(T.Dir());
    It.Run();
    EXPECT_EQ(During, crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // An event that raises ends the walk with the default cursor back.
    It.OnFileFound = [](const String&, const String&, const String&, int) { throw EAbort(u"stop"); };
    EXPECT_THROW(It.Run(), EAbort);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

// A program that ends while its read-ahead still lists the folders and reads the sketches ends
// cleanly all the same.
TEST(DirIterator, DISABLED_EndWhileReadingAhead) {
    ReadSketchbookAhead(Utf8ToString(std::getenv("MORVANE_TEST_FOLDER")));
    std::exit(0);
}

TEST_F(DirIterTest, AProgramThatEndsWhileItsFoldersAreReadAheadEndsCleanly) {
    for (int I = 0; I < 200; ++I) {
        std::filesystem::create_directories(T.Sys("S" + std::to_string(I) + "/a/b/c"));
        WriteBytes(T.Sys("S" + std::to_string(I) + "/S.ino"), "void loop() {}\n");
    }
    const std::vector<std::string> Args = {"test_ide",
                                           "--gtest_filter=DirIterator.DISABLED_EndWhileReadingAhead",
                                           "--gtest_also_run_disabled_tests"};
    const std::vector<char*> Argv = ExecArguments(Args);
    const TExecEnvironment Env(TEnvSettings{{"MORVANE_TEST_FOLDER", T.Path()}});
    for (int Round = 0; Round < 3; ++Round) {
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            execve("/proc/self/exe", Argv.data(), Env.Envp());
            _exit(127);
        }
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
        EXPECT_EQ(WEXITSTATUS(Status), 0);
    }
}
