#include "platform/base/DateTime.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Ini.h"
#include "platform/base/SafeFileStream.h"
#include "platform/base/Lists.h"
#include "platform/base/ScopeGuard.h"

#include "support/FileRights.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <random>
#include <set>
#include <csignal>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <sys/stat.h>

namespace {

struct TNameCase {
    const char16_t* Name;
    const char16_t* Path;
    const char16_t* Dir;
    const char16_t* FileName;
    const char16_t* Ext;
};

const TNameCase NameCases[] = {
    {u"/home/u/a.b.c", u"/home/u/", u"/home/u", u"a.b.c", u".c"},
    {u"/home/u/.bashrc", u"/home/u/", u"/home/u", u".bashrc", u".bashrc"},
    {u"/home/u/dir/", u"/home/u/dir/", u"/home/u/dir", u"", u""},
    {u"a.dir/README", u"a.dir/", u"a.dir", u"README", u""},
    {u"archive.tar.gz", u"", u"", u"archive.tar.gz", u".gz"},
    {u"name.", u"", u"", u"name.", u"."},
    {u"/a", u"/", u"/", u"a", u""},
    {u"/", u"/", u"/", u"", u""},
    {u"a//b", u"a//", u"a//", u"b", u""},
    {u"", u"", u"", u"", u""},
};

TEST(Paths, SplitNames) {
    for (const auto& C : NameCases) {
        SCOPED_TRACE(U8(C.Name));
        EXPECT_EQ(U8(ExtractFilePath(C.Name)), U8(C.Path));
        EXPECT_EQ(U8(ExtractFileDir(C.Name)), U8(C.Dir));
        EXPECT_EQ(U8(ExtractFileName(C.Name)), U8(C.FileName));
        EXPECT_EQ(U8(ExtractFileExt(C.Name)), U8(C.Ext));
    }
}

TEST(Paths, ChangeExtensionAndTrailingDelimiters) {
    const std::tuple<const char16_t*, const char16_t*, const char16_t*> Ext[] = {
        {u"/p/Morvane", u".sto", u"/p/Morvane.sto"},
        {u"/p/sketch.ino", u".cpp", u"/p/sketch.cpp"},
        {u"a.dir/file", u".x", u"a.dir/file.x"},
        {u"a.b.c", u"", u"a.b"},
        {u".bashrc", u".bak", u".bak"},
        {u"", u".ini", u".ini"},
    };
    for (auto [Name, NewExt, Want] : Ext)
        EXPECT_EQ(U8(ChangeFileExt(Name, NewExt)), U8(Want)) << U8(Name);

    const std::tuple<const char16_t*, const char16_t*, const char16_t*> Delims[] = {
        {u"", u"/", u""},     {u"/", u"/", u"/"},      {u"a", u"a/", u"a"},
        {u"a/", u"a/", u"a"}, {u"a//", u"a//", u"a/"},
    };
    for (auto [S, Included, Excluded] : Delims) {
        EXPECT_EQ(U8(IncludeTrailingPathDelimiter(S)), U8(Included)) << U8(S);
        EXPECT_EQ(U8(ExcludeTrailingPathDelimiter(S)), U8(Excluded)) << U8(S);
    }
}

TEST(Paths, ExpandAndRelative) {
    TTempFolder T;
    String Old = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(T.Dir()));
    String Here = GetCurrentDir();
    const std::pair<String, String> Expand[] = {
        {u"x", Here + u"/x"}, {u"./x/../y/", Here + u"/y/"}, {u"/a//b/./c/..", u"/a/b"}, {u"/../..", u"/"},
        {u"", u""},
    };
    for (const auto& [In, Want] : Expand)
        EXPECT_EQ(U8(ExpandFileName(In)), U8(Want)) << U8(In);
    EXPECT_EQ(U8(ExtractRelativePath(u"base.txt", Here + u"/sub/d.txt")), "sub/d.txt");
    ASSERT_TRUE(SetCurrentDir(Old));

    const std::tuple<const char16_t*, const char16_t*, const char16_t*> Rel[] = {
        {u"/a/b/base.txt", u"/a/c/d.txt", u"../c/d.txt"},
        {u"/a/b/", u"/a/b/c/d.txt", u"c/d.txt"},
        {u"/a/b/x", u"/a/b/y", u"y"},
        {u"/a/b/x", u"/z", u"../../z"},
        {u"/A/b/x", u"/a/b/y", u"../../a/b/y"}, // Linux names differ by case
    };
    for (auto [Base, Dest, Want] : Rel)
        EXPECT_EQ(U8(ExtractRelativePath(Base, Dest)), U8(Want)) << U8(Base) << " -> " << U8(Dest);
}

TEST(Files, FoldersFilesAndRenames) {
    TTempFolder T;
    EXPECT_TRUE(ForceDirectories(T / "a/b/c/"));
    EXPECT_TRUE(DirectoryExists(T / "a/b/c"));
    EXPECT_FALSE(FileExists(T / "a/b/c"));
    EXPECT_TRUE(ForceDirectories(T / "a/b")); // already there
    EXPECT_FALSE(ForceDirectories(u""));
    EXPECT_FALSE(CreateDir(T / "a"));

    WriteBytes(T.Sys("a/f.txt"), "12345");
    EXPECT_TRUE(FileExists(T / "a/f.txt"));
    EXPECT_FALSE(DirectoryExists(T / "a/f.txt"));
    EXPECT_EQ(FileSize(T / "a/f.txt"), 5);
    EXPECT_EQ(FileSize(T / "a"), -1);
    EXPECT_EQ(FileSize(T / "missing"), -1);
    EXPECT_FALSE(ForceDirectories(T / "a/f.txt/sub")); // a file is in the way

    // Renaming never replaces an existing file.
    WriteBytes(T.Sys("a/g.txt"), "other");
    EXPECT_FALSE(RenameFile(T / "a/f.txt", T / "a/g.txt"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadBytes(T.Sys("a/g.txt")), "other");
    EXPECT_TRUE(RenameFile(T / "a/f.txt", T / "a/h.txt"));
    EXPECT_EQ(ReadBytes(T.Sys("a/h.txt")), "12345");
    EXPECT_FALSE(FileExists(T / "a/f.txt"));

    EXPECT_FALSE(DeleteFile(T / "a/b")); // folders are not files
    EXPECT_FALSE(RemoveDir(T / "a/b"));  // not empty
    EXPECT_TRUE(RemoveDir(T / "a/b/c"));
    EXPECT_TRUE(DeleteFile(T / "a/h.txt"));
    EXPECT_FALSE(DeleteFile(T / "a/h.txt"));
}

TEST(Files, LinksAreFollowedButDeletedThemselves) {
    TTempFolder T;
    WriteBytes(T.Sys("target"), "abc");
    ASSERT_EQ(symlink("target", T.Sys("link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", T.Sys("dangling").c_str()), 0);
    ASSERT_EQ(symlink(T.Path().c_str(), T.Sys("folderlink").c_str()), 0);
    EXPECT_TRUE(FileExists(T / "link"));
    EXPECT_EQ(FileSize(T / "link"), 3);
    EXPECT_FALSE(FileExists(T / "dangling"));
    EXPECT_TRUE(DirectoryExists(T / "folderlink"));
    EXPECT_TRUE(DeleteFile(T / "link"));
    EXPECT_TRUE(FileExists(T / "target"));
    EXPECT_TRUE(DeleteFile(T / "dangling"));
}

TEST(Files, SameFileFollowsLinksAndSpellings) {
    TTempFolder T;
    std::filesystem::create_directories(T.Sys("a"));
    WriteBytes(T.Sys("a/f"), "x");
    WriteBytes(T.Sys("a/g"), "x");
    ASSERT_EQ(symlink("a", T.Sys("l").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", T.Sys("dangling").c_str()), 0);
    EXPECT_TRUE(SameFile(T / "a/f", T / "a/./f"));
    EXPECT_TRUE(SameFile(T / "a/f", T / "l/f"));
    EXPECT_TRUE(SameFile(T / "a", T / "l/"));
    // Equal contents are not the same file; a missing one matches nothing, not even itself.
    EXPECT_FALSE(SameFile(T / "a/f", T / "a/g"));
    EXPECT_FALSE(SameFile(T / "none", T / "none"));
    EXPECT_FALSE(SameFile(T / "dangling", T / "dangling"));
    EXPECT_FALSE(SameFile(u"", T / "a/f"));
}

TEST(Files, AgeRoundTripsThroughSetDate) {
    TTempFolder T;
    WriteBytes(T.Sys("f"), "x");
    TDateTime Age = 0;
    ASSERT_TRUE(FileAge(T / "f", Age));
    struct stat St;
    stat(T.Sys("f").c_str(), &St);
    EXPECT_DOUBLE_EQ(Age, UnixTimeToDateTime(St.st_mtim.tv_sec, St.st_mtim.tv_nsec));

    // 2021-07-14 13:45:30.25 local: in summer time where the zone has one.
    const TDateTime Wanted = 44391.0 + (13 * 3600 + 45 * 60 + 30.25) / 86400.0;
    EXPECT_EQ(FileSetDate(T / "f", Wanted), 0);
    ASSERT_TRUE(FileAge(T / "f", Age));
    EXPECT_NEAR(Age, Wanted, 1e-3 / 86400);
    EXPECT_EQ(FileSetDate(T / "missing", Wanted), ENOENT);
    EXPECT_FALSE(FileAge(T / "missing", Age));
    EXPECT_FALSE(FileAge(T.Dir(), Age)); // folders have no file age
}

// A stamp tells a file rewritten or replaced from the one seen before, without reading it.
TEST(Files, StampsTellAnotherStateOfAFile) {
    TTempFolder T;
    TFileStamp Missing, Seen, Again;
    EXPECT_FALSE(GetFileStamp(T / "f", Missing));
    EXPECT_TRUE(Missing == TFileStamp());
    EXPECT_FALSE(GetFileStamp(T.Dir(), Missing)); // a folder is no file
    WriteBytes(T.Sys("f"), "one");
    ASSERT_TRUE(GetFileStamp(T / "f", Seen));
    ASSERT_TRUE(GetFileStamp(T / "f", Again));
    EXPECT_TRUE(Seen == Again);
    // The same size and time, but another file put in its place.
    WriteBytes(T.Sys("g"), "two");
    struct stat St;
    ASSERT_EQ(stat(T.Sys("f").c_str(), &St), 0);
    const struct timespec Times[2] = {St.st_atim, St.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, T.Sys("g").c_str(), Times, 0), 0);
    ASSERT_EQ(rename(T.Sys("g").c_str(), T.Sys("f").c_str()), 0);
    ASSERT_TRUE(GetFileStamp(T / "f", Again));
    EXPECT_FALSE(Seen == Again);
    // Written in place with other content.
    Seen = Again;
    WriteBytes(T.Sys("f"), "three");
    ASSERT_TRUE(GetFileStamp(T / "f", Again));
    EXPECT_FALSE(Seen == Again);
}

// --- Folder listings ---------------------------------------------------------------------

class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(T.Sys("Sketch.INO"), "abc");
        WriteBytes(T.Sys("notes.txt"), "");
        WriteBytes(T.Sys("README"), "");
        WriteBytes(T.Sys(".hidden"), "");
        WriteBytes(T.Sys("a.b.c"), "");
        mkdir(T.Sys("sub").c_str(), 0777);
        mkdir(T.Sys(".git").c_str(), 0777);
        symlink("sub", T.Sys("toSub").c_str());
        symlink("nowhere", T.Sys("dangling").c_str());
        // Sparse, so the 5 GiB cost nothing.
        int Fd = open(T.Sys("big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_EQ(ftruncate(Fd, 5LL << 30), 0);
        close(Fd);
    }

    // Names found, in the order found, and the records by name.
    std::vector<std::string> Find(const String& Pattern, int Attr, int* Result = nullptr) {
        std::vector<std::string> Names;
        Recs.clear();
        TSearchRec F;
        int R = FindFirst(T / "" + Pattern, Attr, F);
        if (Result) *Result = R;
        for (int Rc = R; Rc == 0; Rc = FindNext(F)) {
            Names.push_back(U8(F.Name));
            Recs[U8(F.Name)] = F;
        }
        FindClose(F);
        return Names;
    }

    static std::set<std::string> Set(const std::vector<std::string>& V) { return {V.begin(), V.end()}; }

    TTempFolder T;
    std::map<std::string, TSearchRec> Recs;
};

TEST_F(FindTest, PatternsMatchCaseBlindWithDosRules) {
    using S = std::set<std::string>;
    const S All = {".",     "..",  "Sketch.INO", "notes.txt", "README",   ".hidden",
                   "a.b.c", "sub", ".git",       "toSub",     "dangling", "big.bin"};
    const std::tuple<const char16_t*, int, S> Cases[] = {
        {u"*", faAnyFile, All},
        {u"*.*", faAnyFile, All}, // names without a dot too
        {u"*.ino", faAnyFile, {"Sketch.INO"}},
        {u"SKETCH.*", faAnyFile, {"Sketch.INO"}},
        {u"readme.*", faAnyFile, {"README"}}, // "name.*" finds "name"
        {u"?????.txt", faAnyFile, {"notes.txt"}},
        {u"*.b*", faAnyFile, {"a.b.c", "big.bin"}},
        {u".*", faAnyFile, {".", "..", ".hidden", ".git"}},
        {u"sub", faAnyFile, {"sub"}},
        // Without faDirectory only files are listed: hidden ones and dangling links included.
        {u"*", 0, {"Sketch.INO", "notes.txt", "README", ".hidden", "a.b.c", "dangling", "big.bin"}},
        {u"*", faDirectory, All},
    };
    for (const auto& [Pattern, Attr, Want] : Cases)
        EXPECT_EQ(Set(Find(Pattern, Attr)), Want) << U8(Pattern) << " attr " << Attr;
}

TEST_F(FindTest, ListingOrderIsTheFileSystems) {
    std::vector<std::string> Raw;
    DIR* D = opendir(T.Path().c_str());
    while (dirent* E = readdir(D))
        Raw.push_back(E->d_name);
    closedir(D);
    EXPECT_EQ(Find(u"*", faAnyFile), Raw);
}

TEST_F(FindTest, AttributesSizesTimesAndIdentity) {
    Find(u"*", faAnyFile);
    const std::pair<const char*, int> Attrs[] = {
        {"Sketch.INO", faArchive},
        {".hidden", faArchive | faHidden},
        {"sub", faDirectory},
        {".git", faDirectory | faHidden},
        {".", faDirectory},
        {"..", faDirectory},
        {"toSub", faDirectory | faSymLink},
        {"dangling", faArchive | faSymLink},
    };
    for (auto [Name, Attr] : Attrs)
        EXPECT_EQ(Recs[Name].Attr, Attr) << Name;
    EXPECT_EQ(Recs["big.bin"].Size, 5LL << 30);
    EXPECT_EQ(Recs["Sketch.INO"].Size, 3);
    EXPECT_EQ(Recs["sub"].Size, 0);
    TDateTime Age;
    ASSERT_TRUE(FileAge(T / "Sketch.INO", Age));
    EXPECT_DOUBLE_EQ(Recs["Sketch.INO"].Time, Age);
    EXPECT_EQ(Recs["toSub"].Inode, Recs["sub"].Inode); // a walk can see where a link leads
    EXPECT_EQ(Recs["toSub"].Device, Recs["sub"].Device);
    EXPECT_NE(Recs["sub"].Inode, Recs[".git"].Inode);
}

// A walk's listing: plain files by name and kind alone, "." and ".." left out, folders and links
// as ever (a walk needs to know where a link leads).
TEST_F(FindTest, AWalksListingLooksAtNoPlainFile) {
    Find(u"*", faAnyFile | faNoFileDetails);
    std::set<std::string> Names;
    for (const auto& [Name, Rec] : Recs)
        Names.insert(Name);
    EXPECT_EQ(Names, (std::set<std::string>{"Sketch.INO", "notes.txt", "README", ".hidden", "a.b.c", "sub",
                                            ".git", "toSub", "dangling", "big.bin"}));
    EXPECT_EQ(Recs[".hidden"].Attr, faArchive | faHidden);
    EXPECT_EQ(Recs["big.bin"].Attr, faArchive);
    // Where the file system names the kind in its listing, the file's size is not looked at.
    bool Named = false;
    DIR* D = opendir(T.Path().c_str());
    while (dirent* E = readdir(D))
        if (std::string(E->d_name) == "big.bin") Named = E->d_type == DT_REG;
    closedir(D);
    EXPECT_EQ(Recs["big.bin"].Size, Named ? 0 : 5LL << 30);
    EXPECT_EQ(Recs[".git"].Attr, faDirectory | faHidden);
    EXPECT_EQ(Recs["toSub"].Attr, faDirectory | faSymLink);
    EXPECT_EQ(Recs["toSub"].Inode, Recs["sub"].Inode);
    EXPECT_EQ(Recs["toSub"].Device, Recs["sub"].Device);
    // A folder's identity comes from the listing, and is the one the system gives the folder.
    struct stat Sub;
    ASSERT_EQ(stat(T.Sys("sub").c_str(), &Sub), 0);
    EXPECT_EQ(Recs["sub"].Inode, UInt64(Sub.st_ino));
    EXPECT_EQ(Recs["sub"].Device, UInt64(Sub.st_dev));
    EXPECT_EQ(Recs["sub"].Time, 0);
}

// A folder whose listing takes the system several blocks to hand over is listed whole, each
// entry once, with or without the files' details.
TEST_F(FindTest, AFolderOfManyEntriesIsListedWhole) {
    std::set<std::string> Made = {"Sketch.INO", "notes.txt", "README", ".hidden",  "a.b.c",
                                  "sub",        ".git",      "toSub",  "dangling", "big.bin"};
    for (int I = 0; I < 3000; ++I) {
        const std::string Name =
            "a-rather-long-sketch-name-to-fill-the-listing-" + std::to_string(I) + ".ino";
        WriteBytes(T.Sys(Name), "");
        Made.insert(Name);
    }
    for (int Attr : {faAnyFile | faNoFileDetails, faAnyFile}) {
        std::vector<std::string> Names = Find(u"*", Attr);
        std::erase_if(Names, [](const std::string& N) { return N == "." || N == ".."; });
        EXPECT_EQ(Names.size(), Made.size()) << Attr;
        EXPECT_EQ(Set(Names), Made) << Attr;
    }
}

// A listing ends where the C library's own reading of the folder ends, whatever the folder went
// through: empty, one block or many, names of every length, entries deleted (all of them, too) and
// added again, so that the folder's blocks hold holes.
TEST(FolderListing, HoldsWhatTheSystemsOwnListingHolds) {
    std::mt19937 Random(5);
    const auto ByTheSystem = [](const std::string& Folder) {
        std::vector<std::string> Names;
        DIR* D = opendir(Folder.c_str());
        while (const dirent* E = D ? readdir(D) : nullptr)
            if (std::string(E->d_name) != "." && std::string(E->d_name) != "..") Names.push_back(E->d_name);
        if (D) closedir(D);
        return Names;
    };
    for (const int Count : {0, 1, 2, 40, 300, 1500, 3000, 700}) {
        SCOPED_TRACE(Count);
        TTempFolder T;
        std::vector<std::string> Made;
        for (int I = 0; I < Count; ++I) {
            Made.push_back(std::string(1 + Random() % 60, char('a' + Random() % 26)) + std::to_string(I));
            if (Random() % 10 == 0)
                mkdir(T.Sys(Made.back()).c_str(), 0777);
            else
                WriteBytes(T.Sys(Made.back()), "");
        }
        // A third go, or all of them; some come back.
        const bool All = Count == 700;
        std::vector<std::string> Gone;
        for (const std::string& Name : Made)
            if (All || Random() % 3 == 0) {
                std::filesystem::remove(T.Sys(Name));
                Gone.push_back(Name);
            }
        for (int I = 0; I < Count / 10 && !Gone.empty(); ++I)
            WriteBytes(T.Sys(Gone[Random() % Gone.size()]), "");
        for (int Attr : {faAnyFile | faNoFileDetails, faAnyFile}) {
            std::vector<std::string> Listed;
            TSearchRec F;
            for (int R = FindFirst(T / "*", Attr, F); R == 0; R = FindNext(F))
                if (U8(F.Name) != "." && U8(F.Name) != "..") Listed.push_back(U8(F.Name));
            FindClose(F);
            std::vector<std::string> Expected = ByTheSystem(T.Path());
            std::sort(Listed.begin(), Listed.end());
            std::sort(Expected.begin(), Expected.end());
            EXPECT_EQ(Listed, Expected) << Attr;
        }
    }
}

TEST_F(FindTest, ReadOnlyMeansWeMayNotWrite) {
    WriteBytes(T.Sys("locked"), "");
    chmod(T.Sys("locked").c_str(), 0444);
    chmod(T.Path().c_str(), 0755);
    // Root may write anything, so the check runs as an unprivileged user in a child.
    int Code = RunInChild([&] {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
        std::set<std::string> ReadOnly;
        for (const auto& Name : Find(u"*", 0))
            if (Recs[Name].Attr & faReadOnly) ReadOnly.insert(Name);
        return ReadOnly == std::set<std::string>{"locked",  "Sketch.INO", "notes.txt", "README",
                                                 ".hidden", "a.b.c",      "big.bin"}
                   ? 0
                   : 1;
    });
    EXPECT_EQ(Code, 0);
    Find(u"*", 0);
    EXPECT_EQ(Recs["Sketch.INO"].Attr & faReadOnly, getuid() == 0 ? 0 : faReadOnly);
}

TEST_F(FindTest, FailuresAndEndOfListing) {
    int R = -1;
    EXPECT_TRUE(Find(u"nothing*", faAnyFile, &R).empty());
    EXPECT_EQ(R, ENOENT);
    EXPECT_TRUE(Find(u"Sub", 0, &R).empty()); // a folder, not asked for
    EXPECT_EQ(R, ENOENT);

    TSearchRec F;
    EXPECT_EQ(FindFirst(T / "missing/*", faAnyFile, F), ENOENT);
    EXPECT_FALSE(F.FindHandle);
    EXPECT_EQ(FindNext(F), EBADF);
    EXPECT_EQ(FindFirst(T / "", faAnyFile, F), ENOENT); // no name part
    ASSERT_EQ(FindFirst(T / "notes.TXT", faAnyFile, F), 0);
    EXPECT_EQ(U8(F.Name), "notes.txt");
    EXPECT_EQ(FindNext(F), ENOENT);
    EXPECT_EQ(FindNext(F), ENOENT);
    FindClose(F);
    EXPECT_EQ(FindNext(F), EBADF);
}

// A folder inside an open search is listed by its name alone, as FindFirst lists it by its whole
// path, and the open search goes on unchanged.
TEST_F(FindTest, AFolderInsideAnOpenSearchIsListedByItsName) {
    WriteBytes(T.Sys("sub/Sketch.ino"), "");
    WriteBytes(T.Sys("sub/helper.h"), "");
    mkdir(T.Sys("sub/data").c_str(), 0777);
    for (int Attr : {faAnyFile | faNoFileDetails, faAnyFile, 0}) {
        SCOPED_TRACE(Attr);
        const std::vector<std::string> Whole = Find(u"sub/*.*", Attr);
        TSearchRec Parent;
        ASSERT_EQ(FindFirst(T / "*", faAnyFile, Parent), 0);
        const std::string First = U8(Parent.Name);
        TSearchRec Child;
        std::vector<std::string> Named;
        for (int R = FindFirstIn(Parent, u"sub", Attr, Child); R == 0; R = FindNext(Child))
            Named.push_back(U8(Child.Name));
        FindClose(Child);
        EXPECT_EQ(Named, Whole);
        // The parent's listing goes on past its first entry and ends as a listing of the folder does.
        std::vector<std::string> Rest{First};
        for (int R = FindNext(Parent); R == 0; R = FindNext(Parent))
            Rest.push_back(U8(Parent.Name));
        EXPECT_EQ(Set(Rest), Set(Find(u"*", faAnyFile)));
        FindClose(Parent);
    }
    TSearchRec Parent, Child;
    ASSERT_EQ(FindFirst(T / "*", faAnyFile, Parent), 0);
    EXPECT_EQ(FindFirstIn(Parent, u"missing", faAnyFile, Child), ENOENT);
    EXPECT_FALSE(Child.FindHandle);
    EXPECT_EQ(FindFirstIn(Parent, u"notes.txt", faAnyFile, Child), ENOTDIR);
    // The record of the parent's own search may take the new one.
    ASSERT_EQ(FindFirstIn(Parent, u"sub", faAnyFile | faNoFileDetails, Parent), 0);
    std::set<std::string> Names{U8(Parent.Name)};
    while (FindNext(Parent) == 0)
        Names.insert(U8(Parent.Name));
    EXPECT_EQ(Names, (std::set<std::string>{"Sketch.ino", "helper.h", "data"}));
    FindClose(Parent);
    EXPECT_EQ(FindFirstIn(Parent, u"sub", faAnyFile, Child), EBADF);
}

// --- Places ------------------------------------------------------------------------------

TEST(Places, ProgramFileIsThisTestProgram) {
    // The test main gives the program a folder of its own: without it, the real file shows.
    const String Given = ProgramFile();
    SetProgramFileOverride(u"");
    TScopeExit Restore([&] { SetProgramFileOverride(Given); });
    String Exe = ProgramFile();
    EXPECT_EQ(U8(ExtractFileName(Exe)), "test_platform_base");
    EXPECT_EQ(Exe[0], u'/');
    EXPECT_EQ(access(StringToUtf8(Exe).c_str(), X_OK), 0);
    EXPECT_EQ(U8(ProgramFolder() + u"/test_platform_base"), U8(Exe));
    EXPECT_EQ(U8(ExtractFileName(ProgramFolder())), "tests");
}

TEST(Places, AProcessNamesItsProgramFileWhileItRuns) {
    EXPECT_EQ(U8(ExtractFileName(ProcessProgramFile(getpid()))), "test_platform_base");
    const pid_t Child = fork();
    if (Child == 0) _exit(0);
    ASSERT_GT(Child, 0);
    waitpid(Child, nullptr, 0);
    // Gone, or never there.
    for (int Pid : {int(Child), 0, -1})
        EXPECT_EQ(ProcessProgramFile(Pid), u"") << Pid;
}

TEST(Places, TheProgramFileCanBeRedirected) {
    const String Given = ProgramFile();
    TTempFolder T;
    {
        const TTestProgramFolder Program(T.Path());
        EXPECT_EQ(U8(ProgramFolder()), T.Sys("bin"));
        EXPECT_EQ(U8(ProgramFile()), T.Sys("bin/test_platform_base"));
        // The redirected file is this program still, for readers of its contents.
        struct stat Redirected, Real;
        ASSERT_EQ(stat(T.Sys("bin/test_platform_base").c_str(), &Redirected), 0);
        ASSERT_EQ(stat("/proc/self/exe", &Real), 0);
        EXPECT_EQ(Redirected.st_ino, Real.st_ino);
    }
    EXPECT_EQ(U8(ProgramFile()), U8(Given));
    SetProgramFileOverride(u"/opt/ünï/Morvane");
    EXPECT_EQ(U8(ProgramFolder()), "/opt/ünï");
    SetProgramFileOverride(Given);
}

class EnvTest : public ::testing::Test {
protected:
    void Set(const char* Name, const char* Value) {
        if (!Saved.count(Name)) {
            const char* Old = getenv(Name);
            Saved[Name] = Old ? std::optional<std::string>(Old) : std::nullopt;
        }
        if (Value)
            setenv(Name, Value, 1);
        else
            unsetenv(Name);
    }
    void TearDown() override {
        for (auto& [Name, Value] : Saved)
            Value ? (void)setenv(Name.c_str(), Value->c_str(), 1) : (void)unsetenv(Name.c_str());
    }
    std::map<std::string, std::optional<std::string>> Saved;
};

TEST_F(EnvTest, TempAndAppDataFolders) {
    Set("TMPDIR", nullptr);
    EXPECT_EQ(U8(GetTempDir()), "/tmp/");
    Set("TMPDIR", "");
    EXPECT_EQ(U8(GetTempDir()), "/tmp/");
    Set("TMPDIR", "/var/tmp/x");
    EXPECT_EQ(U8(GetTempDir()), "/var/tmp/x/");

    Set("HOME", "/home/ünï");
    Set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(U8(GetAppDataDir()), "/home/ünï/.config");
    Set("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(U8(GetAppDataDir()), "/home/ünï/.config");
    Set("XDG_CONFIG_HOME", "/cfg/");
    EXPECT_EQ(U8(GetAppDataDir()), "/cfg");
}

// The password file's home stands whatever $HOME says, and serves when $HOME is not set.
TEST_F(EnvTest, ThePasswordFilesHomeIgnoresHome) {
    struct passwd* Pw = getpwuid(getuid());
    ASSERT_NE(Pw, nullptr);
    const std::string Entry = Pw->pw_dir;
    const std::string Expected =
        Entry.size() > 1 && Entry.back() == '/' ? Entry.substr(0, Entry.size() - 1) : Entry;
    Set("HOME", "/home/elsewhere");
    EXPECT_EQ(U8(GetPasswordFileHomeDir()), Expected);
    Set("XDG_CONFIG_HOME", nullptr);
    Set("HOME", nullptr);
    EXPECT_EQ(U8(GetAppDataDir()), (Expected == "/" ? "" : Expected) + "/.config");
}

TEST(Places, FindFileNoCasePrefersTheExactName) {
    TTempFolder T;
    WriteBytes(T.Sys("board.TXT"), "");
    WriteBytes(T.Sys("Board.txt"), "");
    WriteBytes(T.Sys("Überall.ino"), "");
    EXPECT_EQ(U8(FindFileNoCase(T.Dir(), u"board.TXT")), T.Sys("board.TXT"));
    EXPECT_EQ(U8(FindFileNoCase(T.Dir() + u"/", u"Board.txt")), T.Sys("Board.txt"));
    EXPECT_EQ(U8(FindFileNoCase(T.Dir(), u"überall.INO")), T.Sys("Überall.ino"));
    EXPECT_EQ(U8(FindFileNoCase(T.Dir(), u"missing")), "");
    EXPECT_EQ(U8(FindFileNoCase(T / "nofolder", u"x")), "");

    // Neither spelling exact: the first of the listing.
    std::string First;
    DIR* D = opendir(T.Path().c_str());
    while (dirent* E = readdir(D))
        if (First.empty() && strcasecmp(E->d_name, "board.txt") == 0) First = E->d_name;
    closedir(D);
    EXPECT_EQ(U8(FindFileNoCase(T.Dir(), u"BOARD.txt")), T.Sys(First));

    String Old = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(T.Dir()));
    EXPECT_EQ(U8(FindFileNoCase(u"", u"ÜBERALL.INO")), "Überall.ino");
    ASSERT_TRUE(SetCurrentDir(Old));
}

// --- Safe writer ---------------------------------------------------------------------------

TEST(SafeWrite, ReplacesWholeFileKeepingModeAndLinks) {
    TTempFolder T;
    EXPECT_TRUE(WriteFileSafe(T / "new.ini", "a=1\n"));
    EXPECT_EQ(ReadBytes(T.Sys("new.ini")), "a=1\n");

    chmod(T.Sys("new.ini").c_str(), 0640);
    EXPECT_TRUE(WriteFileSafe(T / "new.ini", "b=2\n"));
    EXPECT_EQ(ReadBytes(T.Sys("new.ini")), "b=2\n");
    struct stat St;
    stat(T.Sys("new.ini").c_str(), &St);
    EXPECT_EQ(St.st_mode & 07777, 0640u);

    ASSERT_EQ(symlink("new.ini", T.Sys("link.ini").c_str()), 0);
    EXPECT_TRUE(WriteFileSafe(T / "link.ini", "c=3\n"));
    lstat(T.Sys("link.ini").c_str(), &St);
    EXPECT_TRUE(S_ISLNK(St.st_mode));
    EXPECT_EQ(ReadBytes(T.Sys("new.ini")), "c=3\n");
    EXPECT_EQ(ListFolder(T.Path()), (std::vector<std::string>{"link.ini", "new.ini"})); // no leftovers
}

TEST(SafeWrite, FailureLeavesTargetAndNoTemporaryFile) {
    TTempFolder T;
    WriteBytes(T.Sys("settings.ini"), "old=1\n");
    // A file size limit stops writes for root too.
    int Code = RunInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit Limit = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &Limit);
        bool Ok = WriteFileSafe(T / "settings.ini", std::string(4096, 'x'));
        return !Ok && errno == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(Code, 0);
    EXPECT_EQ(ReadBytes(T.Sys("settings.ini")), "old=1\n");
    EXPECT_EQ(ListFolder(T.Path()), std::vector<std::string>{"settings.ini"});

    errno = 0;
    EXPECT_FALSE(WriteFileSafe(T / "missing/settings.ini", "x"));
    EXPECT_EQ(errno, ENOENT);
    mkdir(T.Sys("folder").c_str(), 0777);
    EXPECT_FALSE(WriteFileSafe(T / "folder", "x"));
    EXPECT_TRUE(DirectoryExists(T / "folder"));
    ASSERT_EQ(symlink("/dev/null", T.Sys("null.ini").c_str()), 0);
    EXPECT_FALSE(WriteFileSafe(T / "null.ini", "x")); // never replaces a device
    EXPECT_EQ(errno, EINVAL);
}

// The rename needs only the folder's right; every road that replaces a file whole still keeps
// a file its writer may not write, as a direct write would, and names it with the reason.
TEST(SafeWrite, AFileItsWriterMayNotWriteIsRefusedOnEveryRoad) {
    if (!InChildWithoutFileOverride()) return;
    TTempFolder T;
    const String File = T / "Morvane.prj";
    WriteBytes(T.Sys("Morvane.prj"), "ArduinoType=uno\n");
    ASSERT_EQ(chmod(T.Sys("Morvane.prj").c_str(), 0444), 0);
    const String Reason = u"Cannot create file \"" + File + u"\". " + Utf8ToString(std::strerror(EACCES)) +
                          u": no right to write the file";
    // The roads that report by exception raise; the others answer false.
    const std::pair<const char*, std::function<void()>> Roads[] = {
        {"WriteFileSafe",
         [&] {
             errno = 0;
             EXPECT_FALSE(WriteFileSafe(File, "x"));
             EXPECT_EQ(errno, EACCES);
         }},
        {"SaveFileSafe", [&] { SaveFileSafe(File, "x"); }},
        {"TSafeFileStream",
         [&] {
             TSafeFileStream S(File);
             S.WriteBuffer("x", 1);
             S.Commit();
         }},
        {"TStrings::SaveToFile",
         [&] {
             TStringList L;
             L.Add(u"x");
             L.SaveToFile(File);
         }},
        {"TMemIniFile::UpdateFile",
         [&] {
             TMemIniFile Ini(File);
             Ini.WriteString(u"S", u"K", u"x");
             Ini.UpdateFile();
         }},
        {"WritePrivateProfileString",
         [&] { EXPECT_FALSE(WritePrivateProfileString(u"S", u"K", u"x", File)); }},
    };
    for (const auto& [Name, Road] : Roads) {
        const bool Answers = std::string_view(Name).find("Write") == 0;
        try {
            Road();
            EXPECT_TRUE(Answers) << Name << " reported nothing";
        } catch (const EFCreateError& E) {
            EXPECT_EQ(E.Message(), Reason) << Name;
        } catch (const EIniFileException& E) {
            EXPECT_EQ(E.Message(), u"Unable to write to " + File) << Name;
        }
        EXPECT_EQ(ReadBytes(T.Sys("Morvane.prj")), "ArduinoType=uno\n") << Name;
        struct stat St;
        ASSERT_EQ(stat(T.Sys("Morvane.prj").c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 07777, 0444u) << Name;
        EXPECT_EQ(ListFolder(T.Path()), std::vector<std::string>{"Morvane.prj"}) << Name;
    }
    // Its owner gives the right back: the same roads write it.
    ASSERT_EQ(chmod(T.Sys("Morvane.prj").c_str(), 0644), 0);
    SaveFileSafe(File, "y");
    EXPECT_EQ(ReadBytes(T.Sys("Morvane.prj")), "y");
}

namespace {

// Another user, and a group that user and the writer share.
constexpr uid_t Writer = 65534, OtherUser = 4322;
constexpr gid_t WriterGroup = 65534, SharedGroup = 4321;

// Runs Body as Writer, a member of SharedGroup, without root's rights over files; its temporary
// files go to Spill. Gives Body's exit code.
template <class F> int AsAnotherUser(const std::string& Spill, F Body) {
    return RunInChild([&] {
        const gid_t Groups[] = {SharedGroup};
        if (setgroups(1, Groups) != 0 || setgid(WriterGroup) != 0 || setuid(Writer) != 0) return 98;
        setenv("TMPDIR", Spill.c_str(), 1);
        return Body();
    });
}

} // namespace

// One rule for every file: exactly what a direct write could write is written, keeping its owner,
// mode and every name; a refusal names the missing right. Both writers, as another user, over
// each kind of file in a folder that takes new files and in one that does not.
TEST(SafeWrite, WritesWhatADirectWriteCouldKeepingOwnerModeAndLinks) {
    enum TKind { Own, GroupOfOther, HardLinked, ReadOnly, Missing };
    struct TCase {
        TKind Kind;
        bool FolderTakesFiles;
        int Error; // 0: written
        const char* Right;
    } const Cases[] = {
        {Own, true, 0, nullptr},
        {Own, false, 0, nullptr},
        {GroupOfOther, true, 0, nullptr},
        {GroupOfOther, false, 0, nullptr},
        {HardLinked, true, 0, nullptr},
        {HardLinked, false, 0, nullptr},
        {ReadOnly, true, EACCES, "no right to write the file"},
        {ReadOnly, false, EACCES, "no right to write the file"},
        {Missing, true, 0, nullptr},
        {Missing, false, EACCES, "no right to add a file to its folder"},
    };
    const std::string Old = "old text, longer than the new one\n", New = "new text\n";
    for (const bool Stream : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << C.Kind << (C.FolderTakesFiles ? ", open" : ", closed")
                         << (Stream ? ", stream" : ""));
            TTempFolder T;
            ASSERT_EQ(chmod(T.Path().c_str(), 0755), 0);
            mkdir(T.Sys("spill").c_str(), 0777);
            ASSERT_EQ(chmod(T.Sys("spill").c_str(), 01777), 0);
            mkdir(T.Sys("sketches").c_str(), 0777);
            const std::string Path = T.Sys("sketches/Morvane.prj"), Second = T.Sys("sketches/second.prj");
            std::vector<std::string> Names = {"Morvane.prj"};
            if (C.Kind != Missing) {
                WriteBytes(Path, Old);
                const bool Others = C.Kind == GroupOfOther;
                ASSERT_EQ(
                    chown(Path.c_str(), Others ? OtherUser : Writer, Others ? SharedGroup : WriterGroup), 0);
                ASSERT_EQ(chmod(Path.c_str(), C.Kind == ReadOnly ? 0444 : Others ? 0664 : 0644), 0);
            }
            if (C.Kind == HardLinked) {
                ASSERT_EQ(link(Path.c_str(), Second.c_str()), 0);
                Names.push_back("second.prj");
            }
            ASSERT_EQ(chmod(T.Sys("sketches").c_str(), C.FolderTakesFiles ? 0777 : 0555), 0);
            struct stat Before {};
            stat(Path.c_str(), &Before);
            const int Code = AsAnotherUser(T.Sys("spill"), [&] {
                const bool May = FileMayBeWritten(Utf8ToString(Path));
                const int Asked = May ? 0 : errno;
                try {
                    if (Stream) {
                        TSafeFileStream S(Utf8ToString(Path));
                        S.WriteBuffer(New.data(), Int64(New.size()));
                        S.Commit();
                    } else {
                        SaveFileSafe(Utf8ToString(Path), New);
                    }
                } catch (const EFCreateError& E) {
                    const std::string Expected = "Cannot create file \"" + Path + "\". " +
                                                 std::strerror(Asked) +
                                                 (C.Right ? std::string(": ") + C.Right : "");
                    return U8(E.Message()) == Expected && !May ? Asked : 97;
                }
                return May ? 0 : 96;
            });
            EXPECT_EQ(Code, C.Error);
            std::sort(Names.begin(), Names.end());
            if (C.Kind == Missing && C.Error) Names.clear();
            EXPECT_EQ(ListFolder(T.Sys("sketches")), Names); // no temporary file stays
            EXPECT_EQ(ListFolder(T.Sys("spill")), std::vector<std::string>{});
            if (C.Kind == Missing) {
                if (!C.Error) {
                    EXPECT_EQ(ReadBytes(Path), New);
                }
                continue;
            }
            EXPECT_EQ(ReadBytes(Path), C.Error ? Old : New);
            if (C.Kind == HardLinked) {
                EXPECT_EQ(ReadBytes(Second), New);
            }
            struct stat After {};
            ASSERT_EQ(stat(Path.c_str(), &After), 0);
            EXPECT_EQ(After.st_uid, Before.st_uid);
            EXPECT_EQ(After.st_gid, Before.st_gid);
            EXPECT_EQ(After.st_mode, Before.st_mode);
            EXPECT_EQ(After.st_nlink, Before.st_nlink);
        }
}

// A copy in place reserves the new text's room before it writes: a disk that cannot hold it
// leaves the old file whole, with its old size.
TEST(SafeWrite, AFullDiskLeavesTheOldFileWhenTheTextGoesInPlace) {
    TTempFolder T;
    ASSERT_EQ(chmod(T.Path().c_str(), 0755), 0);
    mkdir(T.Sys("spill").c_str(), 0777);
    ASSERT_EQ(chmod(T.Sys("spill").c_str(), 01777), 0);
    mkdir(T.Sys("sketches").c_str(), 0777);
    const std::string Path = T.Sys("sketches/sketch.ino"), Old = "void setup() {}\n";
    WriteBytes(Path, Old);
    ASSERT_EQ(chown(Path.c_str(), Writer, WriterGroup), 0);
    ASSERT_EQ(chmod(T.Sys("sketches").c_str(), 0555), 0);
    const int Code = AsAnotherUser(T.Sys("spill"), [&] {
        signal(SIGXFSZ, SIG_IGN);
        const std::string New(3000, 'x');
        struct rlimit Small = {2048, 2048};
        setrlimit(RLIMIT_FSIZE, &Small);
        const bool Ok = WriteFileSafe(Utf8ToString(Path), New);
        return !Ok && errno == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(Code, 0);
    EXPECT_EQ(ReadBytes(Path), Old);
}

TEST(SafeWrite, AKillAtAnyMomentOfASaveLeavesTheOldOrTheNewFile) {
    TTempFolder T;
    const String File = T / "sketch.ino";
    // Large enough that a kill mostly lands in the middle of writing.
    TStringList A, B;
    for (int I = 0; I < 60000; ++I) {
        A.Add(u"// the old text of line " + IntToStr(I));
        B.Add(u"// the new text, of another length, of line " + IntToStr(I));
    }
    A.SaveToFile(File);
    const std::string Old = ReadBytes(T.Sys("sketch.ino"));
    B.SaveToFile(File);
    const std::string New = ReadBytes(T.Sys("sketch.ino"));
    chmod(T.Sys("sketch.ino").c_str(), 0640);
    for (int Try = 0; Try < 40; ++Try) {
        SCOPED_TRACE(Try);
        pid_t Pid = ForkAlone();
        if (Pid == 0) {
            for (;;) {
                A.SaveToFile(File);
                B.SaveToFile(File);
            }
        }
        ASSERT_GT(Pid, 0);
        // Kills spread over the first saves and the moments between them.
        usleep(useconds_t(1000 + (Try * 7919) % 60000));
        kill(Pid, SIGKILL);
        int Status = 0;
        waitpid(Pid, &Status, 0);
        const std::string Now = ReadBytes(T.Sys("sketch.ino"));
        ASSERT_TRUE(Now == Old || Now == New) << "a file of " << Now.size() << " bytes";
        struct stat St;
        stat(T.Sys("sketch.ino").c_str(), &St);
        EXPECT_EQ(St.st_mode & 07777, 0640u);
    }
}

namespace {

// A child process that saves File and stops itself at the first call of the system call Nr
// whose first argument is at least MinArg (a file of its own, not a standard stream), before
// that call runs: the parent then finds it stopped at that step of the save.
pid_t SaveStoppedAt(long Nr, unsigned MinArg, const String& File, const std::string& Bytes) {
    const pid_t Pid = ForkAlone();
    if (Pid != 0) return Pid;
    struct sigaction Stop {};
    Stop.sa_handler = [](int) {
        raise(SIGSTOP);
        for (;;)
            pause();
    };
    sigaction(SIGSYS, &Stop, nullptr);
    sock_filter Filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(Nr), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, MinArg, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog Program{static_cast<unsigned short>(std::size(Filter)), Filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Program) != 0)
        _exit(2);
    WriteFileSafe(File, Bytes);
    _exit(1); // the step was never reached
}

// Waits until the child has stopped itself; false when it ended instead.
bool Stopped(pid_t Pid) {
    int Status = 0;
    return waitpid(Pid, &Status, WUNTRACED) == Pid && WIFSTOPPED(Status);
}

void Kill9(pid_t Pid) {
    kill(Pid, SIGKILL);
    int Status = 0;
    waitpid(Pid, &Status, 0);
}

} // namespace

TEST(SafeWrite, AKillAtEachStepLeavesTheOldFileAndTheNextSaveRemovesTheStaleTemporaryFile) {
    TTempFolder T;
    const String File = T / "Blink.ino";
    const std::string Old = "void setup() {}\n", New(1 << 20, 'n');
    struct Step {
        const char* Name;
        long Call;
        unsigned MinArg;
        bool LeavesTemporary;
    };
    const Step Steps[] = {
        {"create (before its lock)", SYS_flock, 3, true},
        {"write", SYS_write, 3, true},
        {"close (the flush before it)", SYS_fsync, 3, true},
        {"rename", SYS_rename, 0, true},
    };
    // Names like the writer's that are not its temporary files of this target stay.
    const std::vector<std::string> Others = {".Blink.ino.short", ".Blink.ino.ABCDEFG!", ".Other.ino.ABCDEFGH",
                                             "Blink.ino.ABCDEFGH"};
    for (const std::string& Name : Others)
        WriteBytes(T.Sys(Name), "keep");
    std::vector<std::string> Expected = Others;
    Expected.push_back("Blink.ino");
    std::sort(Expected.begin(), Expected.end());
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Name);
        WriteBytes(T.Sys("Blink.ino"), Old);
        const pid_t Pid = SaveStoppedAt(S.Call, S.MinArg, File, New);
        ASSERT_TRUE(Stopped(Pid));
        Kill9(Pid);
        EXPECT_EQ(ReadBytes(T.Sys("Blink.ino")), Old);
        EXPECT_EQ(ListFolder(T.Path()).size(), Expected.size() + (S.LeavesTemporary ? 1 : 0));
        // The restarted program saves again: its own stale file goes, nothing else.
        ASSERT_TRUE(WriteFileSafe(File, New));
        EXPECT_EQ(ReadBytes(T.Sys("Blink.ino")), New);
        EXPECT_EQ(ListFolder(T.Path()), Expected);
    }
}

TEST(SafeWrite, ASaveInProgressInAnotherProcessKeepsItsTemporaryFile) {
    TTempFolder T;
    const String File = T / "Morvane.opt";
    WriteBytes(T.Sys("Morvane.opt"), "[old]\n");
    const pid_t Pid = SaveStoppedAt(SYS_fsync, 3, File, "[theirs]\n");
    ASSERT_TRUE(Stopped(Pid));
    ASSERT_EQ(ListFolder(T.Path()).size(), 2u);
    // This process saves while the other is between its write and its rename.
    ASSERT_TRUE(WriteFileSafe(File, "[ours]\n"));
    EXPECT_EQ(ReadBytes(T.Sys("Morvane.opt")), "[ours]\n");
    const std::vector<std::string> During = ListFolder(T.Path());
    ASSERT_EQ(During.size(), 2u) << "the other writer's file is held";
    EXPECT_EQ(ReadBytes(T.Sys(During[0])), "[theirs]\n");
    Kill9(Pid);
    ASSERT_TRUE(WriteFileSafe(File, "[ours again]\n"));
    EXPECT_EQ(ListFolder(T.Path()), std::vector<std::string>{"Morvane.opt"});
}

TEST(SafeWrite, AFullFileSystemKeepsTheOldFileAndTheErrorNamesFileAndReason) {
    TTempFolder T;
    TSmallFileSystem Small(T.Sys("small"), 256 * 1024);
    if (!Small.Mounted()) GTEST_SKIP() << Small.Reason();
    const std::string Path = T.Sys("small/sketch.ino");
    WriteBytes(Path, "void setup() {}\n");
    FillFileSystem(T.Sys("small"));
    TStringList Lines;
    for (int I = 0; I < 2000; ++I)
        Lines.Add(u"// a line that needs more room than there is");
    try {
        Lines.SaveToFile(Utf8ToString(Path));
        FAIL() << "saved on a full file system";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(U8(E.Message()), "Cannot create file \"" + Path + "\". " + std::strerror(ENOSPC));
    }
    EXPECT_EQ(ReadBytes(Path), "void setup() {}\n");
    EXPECT_EQ(ListFolder(T.Sys("small")), (std::vector<std::string>{"filler", "sketch.ino"}));
}

TEST(SafeFileStream, CommitReplacesTheFileAndAbandoningLeavesIt) {
    TTempFolder T;
    WriteBytes(T.Sys("rows.txt"), "old\n");
    chmod(T.Sys("rows.txt").c_str(), 0640);
    {
        TSafeFileStream S(T / "rows.txt");
        for (int I = 0; I < 1000; ++I)
            S.WriteBuffer("0123456789", 10);
        // Until the commit the target is the old file.
        EXPECT_EQ(ReadBytes(T.Sys("rows.txt")), "old\n");
        S.Commit();
        EXPECT_THROW(S.WriteBuffer("x", 1), EWriteError);
    }
    const std::string New = ReadBytes(T.Sys("rows.txt"));
    EXPECT_EQ(New.size(), 10000u);
    EXPECT_EQ(New.substr(0, 12), "012345678901");
    struct stat St;
    stat(T.Sys("rows.txt").c_str(), &St);
    EXPECT_EQ(St.st_mode & 07777, 0640u);
    {
        TSafeFileStream S(T / "rows.txt");
        S.WriteBuffer("half", 4); // an export that raised half way
    }
    EXPECT_EQ(ReadBytes(T.Sys("rows.txt")), New);
    EXPECT_EQ(ListFolder(T.Path()), std::vector<std::string>{"rows.txt"});
}

TEST(SafeFileStream, ALargeFileWrittenInPiecesIsCommittedWhole) {
    TTempFolder T;
    std::string Expected;
    {
        TSafeFileStream S(T / "big.bin");
        std::string Piece(65536, '\0');
        for (int I = 0; I < 50; ++I) { // past the points where writing to the disk starts early
            for (size_t K = 0; K < Piece.size(); ++K)
                Piece[K] = char('a' + (I + int(K)) % 26);
            S.WriteBuffer(Piece.data(), Int64(Piece.size()));
            Expected += Piece;
        }
        S.WriteBuffer("end", 3);
        Expected += "end";
        S.Commit();
    }
    EXPECT_TRUE(ReadBytes(T.Sys("big.bin")) == Expected);
    EXPECT_EQ(ListFolder(T.Path()), std::vector<std::string>{"big.bin"});
}

TEST(SafeFileStream, FailuresRaiseWithFileAndReasonAndKeepTheOldFile) {
    TTempFolder T;
    const String Missing = T / "missing/rows.txt";
    try {
        TSafeFileStream S(Missing);
        FAIL() << "opened in a missing folder";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(),
                  u"Cannot create file \"" + Missing + u"\". " + Utf8ToString(std::strerror(ENOENT)));
    }
    mkdir(T.Sys("folder").c_str(), 0777);
    EXPECT_THROW(TSafeFileStream(T / "folder"), EFCreateError);

    WriteBytes(T.Sys("rows.txt"), "old\n");
    // A file size limit stops writes for root too.
    int Code = RunInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit Limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &Limit);
        try {
            TSafeFileStream S(T / "rows.txt");
            const std::string Chunk(1000, 'x');
            for (int I = 0; I < 10; ++I)
                S.WriteBuffer(Chunk.data(), Int64(Chunk.size()));
            S.Commit();
        } catch (const EFCreateError& E) {
            return E.Message().find(Utf8ToString(std::strerror(EFBIG))) != String::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(Code, 0);
    EXPECT_EQ(ReadBytes(T.Sys("rows.txt")), "old\n");
    EXPECT_EQ(ListFolder(T.Path()), (std::vector<std::string>{"folder", "rows.txt"}));
}

// --- The writer in place ----------------------------------------------------------------------

namespace {

// What the writer tells of copies of old text it finds left, as (file, copy) pairs.
struct TLeftCopies {
    std::vector<std::pair<std::string, std::string>> Told;
    TLeftCopies() {
        SetLeftCopyHandler([this](const String& File, const String& Copy) {
            Told.emplace_back(StringToUtf8(File), StringToUtf8(Copy));
        });
    }
    ~TLeftCopies() { SetLeftCopyHandler(nullptr); }
};

// The names in Folder that end as a kept copy of old text does.
std::vector<std::string> CopiesIn(const std::string& Folder) {
    std::vector<std::string> Copies;
    for (const std::string& Name : ListFolder(Folder))
        if (Name.ends_with(".old")) Copies.push_back(Name);
    return Copies;
}

// A file's own flags (as root), by the system's numbers for them: the headers that name them
// clash with the mount calls'.
constexpr unsigned long GetFlags = _IOR('f', 1, long), SetFlags = _IOW('f', 2, long);
constexpr int FS_IMMUTABLE_FL = 0x10, FS_APPEND_FL = 0x20;

void SetFileFlag(const std::string& Path, int Flag) {
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    int Flags = 0;
    EXPECT_EQ(ioctl(Fd, GetFlags, &Flags), 0);
    Flags |= Flag;
    EXPECT_EQ(ioctl(Fd, SetFlags, &Flags), 0) << "the file system keeps no such flag";
    close(Fd);
}

void ClearFileFlags(const std::string& Path) {
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    int Flags = 0;
    if (Fd >= 0 && ioctl(Fd, GetFlags, &Flags) == 0 && (Flags & (FS_IMMUTABLE_FL | FS_APPEND_FL))) {
        Flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
        ioctl(Fd, SetFlags, &Flags);
    }
    if (Fd >= 0) close(Fd);
}

} // namespace

// A file with a second name is written in place. A kill at each step of that write leaves the
// file old, or, once its first byte may have been written, its old text whole in a copy beside
// it; the next write keeps that copy and tells it, once.
TEST(SafeWrite, AKillDuringAWriteInPlaceLeavesTheOldTextWholeBesideItAndTheNextWriteTellsIt) {
    TTempFolder T;
    const String File = T / "Blink.ino";
    const std::string Old(300000, 'o'), New = "void setup() {}\n";
    struct Step {
        const char* Name;
        long Call;
        bool Copy; // the old text is left in a copy
    };
    const Step Steps[] = {
        {"copying the old text (its flush)", SYS_fsync, false},
        {"reserving the room", SYS_fallocate, true},
        {"cutting the new text's end", SYS_ftruncate, true},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Name);
        TLeftCopies Left;
        WriteBytes(T.Sys("Blink.ino"), Old);
        ASSERT_EQ(link(T.Sys("Blink.ino").c_str(), T.Sys("second.ino").c_str()), 0);
        const pid_t Pid = SaveStoppedAt(S.Call, 3, File, New);
        ASSERT_TRUE(Stopped(Pid));
        Kill9(Pid);
        const std::string Now = ReadBytes(T.Sys("Blink.ino"));
        const std::vector<std::string> Copies = CopiesIn(T.Path());
        if (S.Copy) {
            ASSERT_EQ(Copies.size(), 1u);
            EXPECT_TRUE(ReadBytes(T.Sys(Copies[0])) == Old);
        } else {
            EXPECT_EQ(Copies, std::vector<std::string>{});
            EXPECT_TRUE(Now == Old);
        }
        // The restarted program writes the file again: the copy stays and is told.
        ASSERT_TRUE(WriteFileSafe(File, New));
        ASSERT_TRUE(WriteFileSafe(File, New));
        EXPECT_EQ(ReadBytes(T.Sys("Blink.ino")), New);
        EXPECT_EQ(ReadBytes(T.Sys("second.ino")), New);
        std::vector<std::string> Expected = {"Blink.ino", "second.ino"};
        if (S.Copy) {
            Expected.push_back(Copies[0]);
            ASSERT_EQ(Left.Told.size(), 1u);
            EXPECT_EQ(Left.Told[0].first, T.Sys("Blink.ino"));
            EXPECT_EQ(Left.Told[0].second, T.Sys(Copies[0]));
        } else {
            EXPECT_TRUE(Left.Told.empty());
        }
        std::sort(Expected.begin(), Expected.end());
        EXPECT_EQ(ListFolder(T.Path()), Expected); // a stale temporary file went
        for (const std::string& Name : ListFolder(T.Path()))
            unlink(T.Sys(Name).c_str());
    }
}

// Kills at random moments of writes in place: the file is the old or the new text, or the text
// it had before the write cut short lies whole beside it.
TEST(SafeWrite, AKillAtAnyMomentOfAWriteInPlaceLeavesEitherTextWhole) {
    TTempFolder T;
    const String File = T / "export.txt";
    std::string A, B;
    for (int I = 0; I < 100000; ++I) {
        A += "the old row " + std::to_string(I) + "\n";
        B += "a new row, of another length, " + std::to_string(I) + "\n";
    }
    WriteBytes(T.Sys("export.txt"), A);
    ASSERT_EQ(link(T.Sys("export.txt").c_str(), T.Sys("second.txt").c_str()), 0);
    std::mt19937 Random(20261217);
    int Mixed = 0;
    for (int Try = 0; Try < 30; ++Try) {
        SCOPED_TRACE(Try);
        const pid_t Pid = ForkAlone();
        if (Pid == 0) {
            for (;;) {
                WriteFileSafe(File, B);
                WriteFileSafe(File, A);
            }
        }
        ASSERT_GT(Pid, 0);
        usleep(useconds_t(1000 + Random() % 80000));
        Kill9(Pid);
        const std::string Now = ReadBytes(T.Sys("export.txt"));
        const std::vector<std::string> Copies = CopiesIn(T.Path());
        if (Now != A && Now != B) {
            ++Mixed;
            ASSERT_EQ(Copies.size(), 1u) << "a mix of " << Now.size() << " bytes and no copy";
            const std::string Kept = ReadBytes(T.Sys(Copies[0]));
            EXPECT_TRUE(Kept == A || Kept == B) << "a copy of " << Kept.size() << " bytes";
        }
        for (const std::string& Name : Copies)
            unlink(T.Sys(Name).c_str());
        ASSERT_TRUE(WriteFileSafe(File, A));
    }
    RecordProperty("Mixed", Mixed);
}

// A write refused for a full disk leaves the file as it was, its time included: on the road
// that keeps a copy (the copy finds no room) and on the one that only reserves the room.
TEST(SafeWrite, AWriteInPlaceRefusedForAFullDiskLeavesTheFileAndItsTime) {
    TTempFolder T;
    ASSERT_EQ(chmod(T.Path().c_str(), 0755), 0);
    mkdir(T.Sys("spill").c_str(), 0777);
    ASSERT_EQ(chmod(T.Sys("spill").c_str(), 01777), 0);
    TSmallFileSystem Small(T.Sys("small"), 256 * 1024);
    ASSERT_TRUE(Small.Mounted()) << Small.Reason();
    ASSERT_EQ(mkdir(T.Sys("small/closed").c_str(), 0755), 0);
    const std::string Old = "void setup() {}\n";
    const std::string Linked = T.Sys("small/sketch.ino"), Closed = T.Sys("small/closed/sketch.ino");
    WriteBytes(Linked, Old);
    ASSERT_EQ(link(Linked.c_str(), T.Sys("small/second.ino").c_str()), 0);
    WriteBytes(Closed, Old);
    ASSERT_EQ(chown(Closed.c_str(), Writer, WriterGroup), 0);
    ASSERT_EQ(chmod(T.Sys("small/closed").c_str(), 0555), 0);
    const struct timespec Then[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const std::string& Path : {Linked, Closed})
        ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), Then, 0), 0);
    FillFileSystem(T.Sys("small"));
    const std::string New(64 * 1024, 'n');
    const auto Refused = [&](const std::string& Path) {
        return !WriteFileSafe(Utf8ToString(Path), New) && errno == ENOSPC ? 0 : 1;
    };
    EXPECT_EQ(Refused(Linked), 0) << "a copy kept";
    EXPECT_EQ(AsAnotherUser(T.Sys("spill"), [&] { return Refused(Closed); }), 0)
        << "a folder that takes no file";
    for (const std::string& Path : {Linked, Closed}) {
        SCOPED_TRACE(Path);
        EXPECT_EQ(ReadBytes(Path), Old);
        struct stat St;
        ASSERT_EQ(stat(Path.c_str(), &St), 0);
        EXPECT_EQ(St.st_mtim.tv_sec, Then[1].tv_sec);
        EXPECT_EQ(St.st_mtim.tv_nsec, 0);
    }
    EXPECT_EQ(ListFolder(T.Sys("small")),
              (std::vector<std::string>{"closed", "filler", "second.ino", "sketch.ino"}));
    EXPECT_EQ(ListFolder(T.Sys("small/closed")), std::vector<std::string>{"sketch.ino"});
}

// Whether a file may be written is answered from rights alone: a watcher of its folder sees
// nothing while the question is asked, and the write that follows does what the answer said.
// As another user, over each kind of file and folder.
TEST(SafeWrite, WhetherAFileMayBeWrittenIsAnsweredWithoutTouchingItAsTheWriteThenDoes) {
    TTempFolder T;
    ASSERT_EQ(chmod(T.Path().c_str(), 0755), 0);
    mkdir(T.Sys("spill").c_str(), 0777);
    ASSERT_EQ(chmod(T.Sys("spill").c_str(), 01777), 0);
    TSmallFileSystem Mounted(T.Sys("mounted"), 64 * 1024);
    ASSERT_TRUE(Mounted.Mounted()) << Mounted.Reason();
    WriteBytes(T.Sys("mounted/sketch.ino"), "old\n");
    ASSERT_EQ(chown(T.Sys("mounted/sketch.ino").c_str(), Writer, WriterGroup), 0);
    ASSERT_EQ(mount(nullptr, T.Sys("mounted").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    enum TFolder { Open, Closed };
    struct TCase {
        const char* Name;
        TFolder Folder;
        std::function<void(const std::string& Path)> Make; // as root
        bool May;
    } const Cases[] = {
        {"own file", Open,
         [](const std::string& P) { WriteBytes(P, "old\n"), chown(P.c_str(), Writer, WriterGroup); }, true},
        {"own file, closed folder", Closed,
         [](const std::string& P) { WriteBytes(P, "old\n"), chown(P.c_str(), Writer, WriterGroup); }, true},
        {"another user's file, group may write", Open,
         [](const std::string& P) {
             WriteBytes(P, "old\n");
             chown(P.c_str(), OtherUser, SharedGroup);
             chmod(P.c_str(), 0664);
         },
         true},
        {"another user's file", Open,
         [](const std::string& P) { WriteBytes(P, "old\n"), chown(P.c_str(), OtherUser, OtherUser); }, false},
        {"read-only own file", Open,
         [](const std::string& P) {
             WriteBytes(P, "old\n");
             chown(P.c_str(), Writer, WriterGroup);
             chmod(P.c_str(), 0444);
         },
         false},
        {"second name", Closed,
         [](const std::string& P) {
             WriteBytes(P, "old\n");
             chown(P.c_str(), Writer, WriterGroup);
             link(P.c_str(), (P + ".second").c_str());
         },
         true},
        {"link to own file", Open,
         [](const std::string& P) {
             WriteBytes(P + ".target", "old\n");
             chown((P + ".target").c_str(), Writer, WriterGroup);
             symlink((P + ".target").c_str(), P.c_str());
         },
         true},
        {"link to another user's file", Open,
         [](const std::string& P) {
             WriteBytes(P + ".target", "old\n");
             symlink((P + ".target").c_str(), P.c_str());
         },
         false},
        {"new file", Open, [](const std::string&) {}, true},
        {"new file, closed folder", Closed, [](const std::string&) {}, false},
        {"new file, missing folder", Open, [](const std::string&) {}, false},
        {"immutable own file", Open,
         [](const std::string& P) {
             WriteBytes(P, "old\n");
             chown(P.c_str(), Writer, WriterGroup);
             SetFileFlag(P, FS_IMMUTABLE_FL);
         },
         false},
        {"append-only own file", Open,
         [](const std::string& P) {
             WriteBytes(P, "old\n");
             chown(P.c_str(), Writer, WriterGroup);
             SetFileFlag(P, FS_APPEND_FL);
         },
         false},
        {"own file on a read-only mount", Open, nullptr, false},
    };
    int Number = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Folder = T.Sys("case" + std::to_string(++Number));
        std::string Path = Folder + "/sketch.ino";
        if (!C.Make) {
            Folder = T.Sys("mounted");
            Path = Folder + "/sketch.ino";
        } else {
            ASSERT_EQ(mkdir(Folder.c_str(), 0777), 0);
            if (std::string_view(C.Name).ends_with("missing folder")) Path = Folder + "/missing/sketch.ino";
            C.Make(Path);
            ASSERT_EQ(chmod(Folder.c_str(), C.Folder == Closed ? 0555 : 0777), 0);
        }
        const std::vector<std::string> Before = ListFolder(Folder);
        const int Code = AsAnotherUser(T.Sys("spill"), [&] {
            const int Watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (Watch < 0 || inotify_add_watch(Watch, Folder.c_str(), IN_ALL_EVENTS) < 0) return 90;
            const bool May = FileMayBeWritten(Utf8ToString(Path));
            char Events[4096];
            if (read(Watch, Events, sizeof Events) > 0) return 91; // the question touched the folder
            const bool Wrote = WriteFileSafe(Utf8ToString(Path), "new\n");
            return (May ? 1 : 0) + (Wrote ? 2 : 0);
        });
        EXPECT_EQ(Code, C.May ? 3 : 0) << "1: may, 2: written, 91: the folder saw the question";
        if (C.Make) {
            ClearFileFlags(Path);
            chmod(Folder.c_str(), 0777);
        }
        if (!C.May) {
            EXPECT_EQ(ListFolder(Folder), Before);
        }
    }
}

// A file's extended attributes (its own, an access list, a label) stay through a write: given to
// the new file on the rename road, or the file is written in place where one cannot be given.
TEST(SafeWrite, AFileKeepsItsExtendedAttributes) {
    TTempFolder T;
    ASSERT_EQ(chmod(T.Path().c_str(), 0755), 0);
    mkdir(T.Sys("spill").c_str(), 0777);
    ASSERT_EQ(chmod(T.Sys("spill").c_str(), 01777), 0);
    mkdir(T.Sys("sketches").c_str(), 0777);
    ASSERT_EQ(chmod(T.Sys("sketches").c_str(), 0777), 0);
    const std::string Path = T.Sys("sketches/sketch.ino");
    // An access list granting OtherUser reading and writing: owner rw, that user rw, group r,
    // mask rw, others r.
    const auto Acl = [] {
        struct Entry {
            uint16_t Tag, Perm;
            uint32_t Id;
        };
        const uint32_t Version = 2;
        const Entry Entries[] = {
            {0x01, 6, ~0u}, {0x02, 6, OtherUser}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
        std::string Bytes(reinterpret_cast<const char*>(&Version), 4);
        Bytes.append(reinterpret_cast<const char*>(Entries), sizeof Entries);
        return Bytes;
    }();
    const struct {
        const char* Name;
        std::string Value;
    } Cases[] = {
        {"user.origin", "a board's notes"},
        {"system.posix_acl_access", Acl},
        {"security.morvane-test", "label"}, // the writer may not set one
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteBytes(Path, "old text\n");
        ASSERT_EQ(chown(Path.c_str(), Writer, WriterGroup), 0);
        ASSERT_EQ(setxattr(Path.c_str(), C.Name, C.Value.data(), C.Value.size(), 0), 0)
            << "the temporary folder's file system takes no " << C.Name
            << " attribute: " << std::strerror(errno);
        const int Code = AsAnotherUser(
            T.Sys("spill"), [&] { return WriteFileSafe(Utf8ToString(Path), "new text\n") ? 0 : 1; });
        EXPECT_EQ(Code, 0);
        EXPECT_EQ(ReadBytes(Path), "new text\n");
        std::string Now(4096, '\0');
        const ssize_t N = getxattr(Path.c_str(), C.Name, Now.data(), Now.size());
        ASSERT_GE(N, 0) << "the attribute went: " << std::strerror(errno);
        Now.resize(size_t(N));
        EXPECT_TRUE(Now == C.Value);
        EXPECT_EQ(ListFolder(T.Sys("sketches")), std::vector<std::string>{"sketch.ino"});
        unlink(Path.c_str());
    }
}

} // namespace
