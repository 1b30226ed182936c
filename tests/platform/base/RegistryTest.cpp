/*
 * Checks TRegistry and TRegIniFile against a registry kept in a per-user file named registry.ini.
 * Keys are made, opened by absolute or relative path, compared without case and deleted with their
 * subkeys. Values keep their kind, and a read of the wrong kind throws ERegistryException.
 * TRegIniFile maps each section to a subkey and each entry to a string value. Writers live in
 * inner blocks, so a new object must see their values after they are destroyed.
 */
#include "platform/base/Registry.h"

#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// The name must start with the application data folder plus a slash, so the file sits somewhere
// below that folder.
TEST(Registry, FileLivesInTheUsersApplicationData) {
    EXPECT_TRUE(StartsText(GetAppDataDir() + u"/", TRegistry::FileName()));
    EXPECT_TRUE(EndsText(u"/registry.ini", TRegistry::FileName()));
}

TEST(Registry, KeysAreMadeOpenedAndDeleted) {
    TRegistry R;
    // Both opens fail while the key is absent; only OpenKey with create set makes it.
    EXPECT_FALSE(R.OpenKeyReadOnly(u"Software\\Other\\Colors"));
    EXPECT_FALSE(R.OpenKey(u"Software\\Other\\Colors", false));
    // Leading and trailing backslashes are dropped, which is why CurrentPath reads without them.
    ASSERT_TRUE(R.OpenKey(u"\\Software\\Other\\Colors\\", true));
    EXPECT_EQ(R.CurrentPath(), u"Software\\Other\\Colors");
    // A key holding only subkeys exists too; relative keys go below the open one.
    EXPECT_TRUE(R.KeyExists(u"\\Software\\Other"));
    // With Colors open, the relative name is appended below it.
    ASSERT_TRUE(R.OpenKey(u"Comment", true));
    EXPECT_EQ(R.CurrentPath(), u"Software\\Other\\Colors\\Comment");
    R.CloseKey();
    // After CloseKey, a lower-case path still finds the mixed-case key.
    EXPECT_TRUE(R.OpenKeyReadOnly(u"software\\other\\colors\\comment")) << "names compare without case";

    TRegistry Machine;
    // Machine's root is HKEY_LOCAL_MACHINE, while R keeps its default root, so the key R made is
    // not seen here.
    Machine.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(Machine.KeyExists(u"Software\\Other")) << "each root has its own keys";

    // Deleting Software\Other also removes the nested Colors\Comment; a second delete finds
    // nothing and returns false.
    EXPECT_TRUE(R.DeleteKey(u"\\Software\\Other"));
    EXPECT_FALSE(R.KeyExists(u"\\Software\\Other\\Colors\\Comment"));
    EXPECT_FALSE(R.DeleteKey(u"\\Software\\Other"));
}

TEST(Registry, ValuesKeepTheirKind) {
    {
        TRegistry W;
        ASSERT_TRUE(W.OpenKey(u"Software\\Test", true));
        W.WriteInteger(u"Foreground", 12);
        W.WriteInteger(u"Negative", -1);
        W.WriteString(u"Name", u"clRed, 1 ä");
        // "42" is written as a string, so it stays rdString and ReadInteger on it throws.
        W.WriteString(u"Number", u"42");
    }
    TRegistry R;
    ASSERT_TRUE(R.OpenKeyReadOnly(u"Software\\Test"));
    struct Case {
        const char16_t* Name;
        TRegDataType Kind;
    };
    // A missing name reports rdUnknown rather than throwing.
    for (const Case& C : {Case{u"Foreground", rdInteger}, Case{u"Negative", rdInteger},
                          Case{u"Name", rdString}, Case{u"Number", rdString}, Case{u"Missing", rdUnknown}})
        EXPECT_EQ(R.GetDataType(C.Name), C.Kind) << U8(C.Name);
    EXPECT_EQ(R.ReadInteger(u"Foreground"), 12);
    EXPECT_EQ(R.ReadInteger(u"Negative"), -1);
    EXPECT_EQ(R.ReadString(u"Name"), u"clRed, 1 ä");
    // A missing string reads as empty, yet a missing integer throws.
    EXPECT_EQ(R.ReadString(u"Missing"), u"");
    EXPECT_FALSE(R.ValueExists(u"Missing"));
    try {
        R.ReadInteger(u"Number");
        FAIL() << "a string is no integer";
    } catch (const ERegistryException& E) {
        EXPECT_EQ(E.Message(), u"Invalid data type for 'Number'");
    }
    EXPECT_THROW(R.ReadInteger(u"Missing"), ERegistryException);
    EXPECT_THROW(R.ReadString(u"Foreground"), ERegistryException);
    try {
        // R was opened read-only, so the write throws and Foreground keeps 12.
        R.WriteInteger(u"Foreground", 1);
        FAIL() << "the key is open for reading only";
    } catch (const ERegistryException& E) {
        EXPECT_EQ(E.Message(), u"Failed to set data for 'Foreground'");
    }
    EXPECT_EQ(R.ReadInteger(u"Foreground"), 12);
}

TEST(Registry, BinaryValuesKeepTheirBytes) {
    TRegistry R;
    ASSERT_TRUE(R.OpenKey(u"Software\\Binary", true));
    const Byte Data[] = {0x00, 0x0d, 0x0a, 0xff, 0x41};
    R.WriteBinaryData(u"Block", Data, 5);
    EXPECT_EQ(R.GetDataType(u"Block"), rdBinary);
    EXPECT_EQ(R.GetDataSize(u"Block"), 5);
    Byte Back[8] = {};
    // The call returns the stored count, 5, not the buffer size; a 2-byte buffer gets 2 bytes
    // without an error.
    EXPECT_EQ(R.ReadBinaryData(u"Block", Back, 8), 5);
    EXPECT_EQ(std::vector<Byte>(Back, Back + 5), std::vector<Byte>(Data, Data + 5));
    EXPECT_EQ(R.ReadBinaryData(u"Block", Back, 2), 2) << "a small buffer takes what fits";

    // A zero-length write stores an empty value of size 0, unlike a missing value, which reports
    // -1.
    R.WriteBinaryData(u"Empty", Data, 0);
    EXPECT_EQ(R.GetDataSize(u"Empty"), 0);
    EXPECT_EQ(R.GetDataSize(u"Missing"), -1);
    R.WriteInteger(u"Number", 7);
    // An integer occupies 4 bytes, and reading it as binary throws.
    EXPECT_EQ(R.GetDataSize(u"Number"), 4);
    EXPECT_THROW(R.ReadBinaryData(u"Number", Back, 8), ERegistryException);
    EXPECT_THROW(R.ReadBinaryData(u"Missing", Back, 8), ERegistryException);
}

TEST(RegIniFile, SectionsAreSubkeysAndEntriesStringValues) {
    {
        TRegIniFile Ini(u"Software\\Layouts");
        EXPECT_EQ(Ini.ReadString(u"FormGrid", u"Name", u"none"), u"none") << "nothing there yet";
        Ini.WriteString(u"FormGrid", u"Name", u"20;;Customer name;;F");
        Ini.WriteString(u"FormGrid", u"City", u"12;;City;;T;;Where");
        Ini.WriteString(u"OtherGrid", u"ID", u"5;;#;;F");
        // An empty section name puts the entry on the Software\Layouts key itself.
        Ini.WriteString(u"", u"Top", u"at the key itself");
    }
    TRegIniFile Ini(u"software\\layouts");
    EXPECT_EQ(Ini.ReadString(u"formgrid", u"NAME", u""), u"20;;Customer name;;F")
        << "names compare without case";
    // Keys and section names come back in the order they were written.
    EXPECT_EQ(Ini.ReadSectionKeys(u"FormGrid"), (std::vector<String>{u"Name", u"City"}));
    EXPECT_EQ(Ini.ReadSectionNames(), (std::vector<String>{u"FormGrid", u"OtherGrid"}));
    EXPECT_EQ(Ini.ReadString(u"", u"Top", u""), u"at the key itself");
    std::vector<String> Lines = Ini.ReadSectionValues(u"FormGrid");
    EXPECT_EQ(Lines, (std::vector<String>{u"Name=20;;Customer name;;F", u"City=12;;City;;T;;Where"}));

    // The registry itself holds them as typed values of a key per section
    TRegistry R;
    ASSERT_TRUE(R.OpenKeyReadOnly(u"\\Software\\Layouts\\FormGrid"));
    EXPECT_EQ(R.GetDataType(u"City"), rdString);
    R.CloseKey();

    // DeleteKey removes one entry; EraseSection then removes the whole subkey, which R confirms.
    Ini.DeleteKey(u"FormGrid", u"Name");
    EXPECT_EQ(Ini.ReadSectionKeys(u"FormGrid"), (std::vector<String>{u"City"}));
    Ini.EraseSection(u"FormGrid");
    EXPECT_FALSE(Ini.SectionExists(u"FormGrid"));
    EXPECT_EQ(Ini.ReadString(u"OtherGrid", u"ID", u""), u"5;;#;;F") << "the other section stays";
    EXPECT_FALSE(R.KeyExists(u"\\Software\\Layouts\\FormGrid"));
}

TEST(RegIniFile, AValueOfAnotherKindReadsAsTheDefault) {
    TRegistry R;
    ASSERT_TRUE(R.OpenKey(u"\\Software\\Mixed\\S", true));
    R.WriteInteger(u"Count", 3);
    R.CloseKey();
    TRegIniFile Ini(u"Software\\Mixed");
    // An integer value, or a section that does not exist, yields the default instead of an
    // exception.
    EXPECT_EQ(Ini.ReadString(u"S", u"Count", u"dflt"), u"dflt");
    EXPECT_EQ(Ini.ReadString(u"Missing", u"Count", u"dflt"), u"dflt");
}
