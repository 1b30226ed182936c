// Libraries loaded at run time, and the global memory blocks handed to them.
#include "platform/base/GlobalMemory.h"
#include "platform/base/Modules.h"

#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>

// Loading by soname goes through the system's library search. Since cos(0.0) is exactly 1.0, the
// pointer is the real function.
TEST(Modules, ALibraryIsLoadedItsExportsFoundAndItIsFreed) {
    const HMODULE M = LoadLibrary(u"libm.so.6");
    ASSERT_NE(M, 0u) << U8(LastLibraryError());
    auto Cos = reinterpret_cast<double (*)(double)>(GetProcAddress(M, "cos"));
    ASSERT_NE(Cos, nullptr);
    EXPECT_EQ(Cos(0.0), 1.0);
    // A failed lookup leaves a non-empty LastLibraryError text. Freeing or searching handle 0
    // fails instead of acting on the program.
    EXPECT_EQ(GetProcAddress(M, "NoSuchExport"), nullptr);
    EXPECT_NE(LastLibraryError(), u"");
    EXPECT_TRUE(FreeLibrary(M));
    EXPECT_FALSE(FreeLibrary(0));
    EXPECT_EQ(GetProcAddress(0, "cos"), nullptr);
}

// A file that exists but is not ELF, a missing path, a Windows-style path and an empty name each
// return 0 and set an error text.
TEST(Modules, AMissingOrInvalidLibraryIsNotLoaded) {
    TTempFolder Folder;
    WriteFileBytes(Folder / "broken.so", TBytes{'n', 'o', 't', ' ', 'E', 'L', 'F'});
    for (const String& Name :
         {Folder / "missing.so", Folder / "broken.so", String(u"c:\\windows\\x.dll"), String()}) {
        EXPECT_EQ(LoadLibrary(Name), 0u) << U8(Name);
        EXPECT_NE(LastLibraryError(), u"") << U8(Name);
    }
}

TEST(Modules, ALoadedLibraryNamesItsFileAndAHandleOfNoLibraryNamesNone) {
    const HMODULE M = LoadLibrary(u"libm.so.6");
    ASSERT_NE(M, 0u) << U8(LastLibraryError());
    const String File = GetModuleFileName(M);
    // The answer is an absolute path that ends in the soname asked for, and it names a real file.
    EXPECT_TRUE(File.starts_with(u"/") && File.ends_with(u"/libm.so.6")) << U8(File);
    EXPECT_TRUE(FileExists(File)) << U8(File);
    FreeLibrary(M);
    // The program: 0, as the loader's handle of the program itself.
    EXPECT_EQ(GetModuleFileName(0), ProgramFile());
    // The handle dlopen gives for the program itself also maps to the program's file.
    void* Self = dlopen(nullptr, RTLD_NOW);
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(Self)), ProgramFile());
    dlclose(Self);
    // The address of a stack variable is not a handle of any library, so the answer is empty.
    int NoLibrary = 0;
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(&NoLibrary)), u"");
    EXPECT_EQ(GetModuleFileName(0x1234), u"");
}

TEST(GlobalMemory, BlocksAreLockedByHandleAndGoneWhenFreed) {
    // GHND asks for a block filled with zeros, which the count over all 16384 bytes checks.
    HGLOBAL Zeroed = GlobalAlloc(GHND, 16384);
    ASSERT_NE(Zeroed, nullptr);
    EXPECT_EQ(GlobalSize(Zeroed), 16384u);
    auto* P = static_cast<unsigned char*>(GlobalLock(Zeroed));
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(std::count(P, P + 16384, 0), 16384);
    std::memcpy(P, "kept", 5);
    EXPECT_EQ(GlobalLock(Zeroed), P) << "the block does not move while it lives";
    // Locks are counted: after two locks, the first unlock answers nonzero and the second answers
    // 0.
    EXPECT_NE(GlobalUnlock(Zeroed), 0) << "still locked once";
    EXPECT_EQ(GlobalUnlock(Zeroed), 0);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(Zeroed)), "kept");
    GlobalUnlock(Zeroed);

    // A block of size 0 still locks to a non-null pointer.
    HGLOBAL Empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    EXPECT_NE(GlobalLock(Empty), nullptr);
    EXPECT_EQ(GlobalSize(Empty), 0u);

    // A successful free answers null, while a failed free answers the handle itself.
    EXPECT_EQ(GlobalFree(Zeroed), nullptr);
    EXPECT_EQ(GlobalFree(Empty), nullptr);
    // A freed or made-up handle names no block.
    for (HGLOBAL Stale :
         {Zeroed, Empty, static_cast<HGLOBAL>(nullptr), reinterpret_cast<HGLOBAL>(0x1234567)}) {
        EXPECT_EQ(GlobalLock(Stale), nullptr);
        EXPECT_EQ(GlobalSize(Stale), 0u);
        EXPECT_EQ(GlobalUnlock(Stale), 0);
        if (Stale) {
            EXPECT_EQ(GlobalFree(Stale), Stale);
        }
    }
}

TEST(GlobalMemory, TheProgramExportsTheCallsToTheLibrariesItLoads) {
    // What a loaded library's reference to GlobalLock finds is the program's own call.
    void* Self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(Self, nullptr);
    for (const char* Name : {"GlobalAlloc", "GlobalLock", "GlobalUnlock", "GlobalFree", "GlobalSize"})
        EXPECT_NE(dlsym(Self, Name), nullptr) << Name;
    // A library that binds GlobalLock by name reaches this same address in the program.
    EXPECT_EQ(dlsym(Self, "GlobalLock"), reinterpret_cast<void*>(&GlobalLock));
    dlclose(Self);
}
