/*
 * Tests the file and system helpers on this platform: path delimiters and extensions, checks for
 * absolute and network paths, file and folder lookups, GUID text, character copies, native system
 * figures and the system error exception. Where the platform has its own function, such as for the
 * temporary and application data folders or uname, the expected value comes from it.
 */
#include "settings/UtilErrors.h"
#include "settings/UtilFiles.h"

#include "platform/base/Files.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <sys/utsname.h>
#include <gtest/gtest.h>

TEST(UtilFiles, TrailingDelimiters) {
    // The delimiter that is added and removed is "/", and an empty path becomes "/".
    EXPECT_EQ(U8(EnsureTrailingBackslash(u"/opt/tool")), "/opt/tool/");
    EXPECT_EQ(U8(EnsureTrailingBackslash(u"/opt/tool/")), "/opt/tool/");
    EXPECT_EQ(U8(EnsureTrailingBackslash(u"")), "/");
    EXPECT_EQ(U8(StripTrailingBackslash(u"/opt/tool/")), "/opt/tool");
    EXPECT_EQ(U8(StripTrailingBackslash(u"/opt/tool")), "/opt/tool");
    EXPECT_EQ(U8(StripTrailingBackslash(u"/")), "/"); // the root, not the current folder
}

TEST(UtilFiles, DefaultExtensions) {
    struct {
        const char16_t* Path;
        const char16_t* Ext;
        const char* Expected;
    } const Cases[] = {
        {u"name.", u"ini", "name.ini"},
        {u"name.INI", u".ini", "name.INI"},
        {u"name.txt", u"ini", "name.txt.ini"},
        {u"name", u"ini", "name.ini"},
        {u"", u"ini", ""},
        {u"name", u"", "name"},
        {u"/a.b/name", u"sto", "/a.b/name.sto"},
    };
    // An extension is added only when the name has none. A bare trailing dot takes the new one,
    // and an extension that matches without regard to case or the leading dot is kept. Any other
    // extension gets the new one appended after it, and a dot in a folder name does not count. An
    // empty path or an empty extension changes nothing.
    for (const auto& Case : Cases)
        EXPECT_EQ(U8(AddDefaultExtension(Case.Path, Case.Ext)), Case.Expected) << U8(Case.Path);
}

TEST(UtilFiles, AbsoluteAndNetworkPaths) {
    struct {
        const char16_t* Path;
        bool Absolute, Unc;
    } const Cases[] = {
        {u"/x", true, false},
        {u"x", false, false},
        {u"./x", false, false},
        {u"", false, false},
        {u"//server/share", true, true},
        {u"//server-1.a_b/share/x", true, true},
        {u"//ser ver/share", true, false},
        {u"//server/sh:are", true, false},
        {u"//server", true, false},
        {u"//?/UNC/server", true, true},
    };
    // Any path that starts with two slashes is absolute. It is a network path only with a server
    // name free of blanks and a share free of colons, or in the "?/UNC" form; a server name alone
    // is not one.
    for (const auto& Case : Cases) {
        EXPECT_EQ(IsAbsolutePath(Case.Path), Case.Absolute) << U8(Case.Path);
        EXPECT_EQ(IsUncPath(Case.Path), Case.Unc) << U8(Case.Path);
    }
}

TEST(UtilFiles, FilesAndFolders) {
    TTempFolder Temp;
    WriteBytes(Temp.Sys("f"), "x");
    EXPECT_TRUE(FileExistsNotFolder(Temp / "f"));
    EXPECT_FALSE(FileExistsNotFolder(Temp.Dir()));
    EXPECT_FALSE(FileExistsNotFolder(u""));
    // The temporary folder comes back without the trailing delimiter that GetTempDir gives. The
    // Windows folder and version have no value here and read as empty or 0, and so does a folder
    // id other than the application data one.
    EXPECT_EQ(U8(TempFolder() + u"/"), U8(GetTempDir()));
    EXPECT_EQ(U8(UserAppDataFolder()), U8(GetAppDataDir()));
    EXPECT_EQ(U8(SpecialFolderPath(CSIDL_APPDATA)), U8(GetAppDataDir()));
    EXPECT_EQ(U8(SpecialFolderPath(5)), "");
    EXPECT_EQ(U8(WindowsFolder()), "");
    EXPECT_EQ(WindowsVersion(), 0);
    EXPECT_GT(SystemInfo().ProcessorCount, 0);
    EXPECT_GT(SystemInfo().PageSize, 0);
}

TEST(UtilFiles, GuidsAndCharacterCopies) {
    const TGUID G{0x7DAD5220, 0x46EA, 0x11D5, {0xB0, 0xC0, 0x48, 0x54, 0xE8, 0x25, 0xF3, 0x45}};
    EXPECT_EQ(U8(GuidToText(G)), "{7dad5220-46ea-11d5-b0c0-4854e825f345}");
    String Dest = u"......";
    // Both indexes are 0-based, and the count comes between them: three characters from index 2 of
    // the source go to index 1. The second copy starts at index 5 and runs past the end, so Dest
    // grows from 6 to 7 characters.
    CopyChars(u"abcdef", 2, Dest, 3, 1);
    EXPECT_EQ(U8(Dest), ".cde..");
    CopyChars(u"xy", 0, Dest, 2, 5);
    EXPECT_EQ(U8(Dest), ".cde.xy");
    Byte Block[4] = {1, 2, 3, 4};
    ClearMemoryBlock(Block, 2);
    // A negative size clears nothing, so only the first two bytes are zero.
    ClearMemoryBlock(Block, -1);
    EXPECT_EQ(Block[1], 0);
    EXPECT_EQ(Block[2], 3);
}

TEST(UtilFiles, TheMachinesOwnFigures) {
    TUtilSystemInfo Native;
    ASSERT_TRUE(NativeSystemInfo(Native));
    utsname Name;
    ASSERT_EQ(uname(&Name), 0);
    // The architecture is the machine name that uname gives, and the native page size matches the
    // one from SystemInfo.
    EXPECT_EQ(U8(Native.ProcessorArchitecture), Name.machine);
    EXPECT_EQ(Native.PageSize, SystemInfo().PageSize);
    EXPECT_GT(Native.ProcessorCount, 0);
    EXPECT_NE(SystemInfo().ProcessorArchitecture, u"");
}

TEST(UtilFiles, SystemErrorsWithTheCallersFormattedText) {
    errno = ENOENT;
    // CreateFmt takes its code from errno, so errno is set just before the call. The message puts
    // the system text and code first, then a CRLF, then the caller's formatted text.
    const EUtilWin32Error E = EUtilWin32Error::CreateFmt(u"Cannot read %s (%d tries)", {String(u"a.ini"), 3});
    EXPECT_EQ(E.LastError(), Cardinal(ENOENT));
    EXPECT_EQ(U8(E.Message()), "Win32 error: No such file or directory (2)\r\nCannot read a.ini (3 tries)");
    EXPECT_EQ(U8(E.LastErrorMsg()), "No such file or directory");
}
