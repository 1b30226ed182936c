// The store's path model, typed values, options, sub-storages, read-only stores, encryption and
// version checks, on real INI files.

#include "StoreSupport.h"

#include "settings/UtilTypeInfo.h"

#include "platform/base/DateTime.h"
#include "platform/base/IntConsts.h"

#include <cmath>
#include <sys/stat.h>

namespace {

// Three members with Byte storage, so the ordinals are 0 to 2; the enumeration cases below treat 3
// and above as out of range.
DECLARE_ENUM(TStoreColor, Byte, scRed, scGreen, scBlue)
using TStoreColors = TSet<TStoreColor>;

using AppStorage = TStoreTest;

} // namespace

TEST(AppStoragePaths, ConcatPaths) {
    // Each case lists the segments to join and the joined path expected; "..." climbs two levels,
    // so a\b\c with "..." gives a, and a leading backslash on a later segment starts again from
    // the top.
    struct {
        std::vector<String> In;
        const char* Out;
    } const Cases[] = {
        {{u"a\\b", u"..\\c"}, "a\\c"},
        {{u"a", u"\\b"}, "b"},
        {{u"x\\", u".\\y\\"}, "x\\y"},
        {{u"a\\b\\c", u"..."}, "a"},
        {{u"a", u"..", u".."}, ""},
        {{u"ab\\c", u".."}, "ab"},
        {{u"a\\b", u".."}, "a"},
        {{u"\\\\a\\\\\\b\\"}, "a\\b"},
        {{u"\\a", u"b"}, "a\\b"}, // the first element is never a restart
        {{u"a", u"\\b", u"c"}, "b\\c"},
        {{u"C:", u"Tools\\x"}, "C:\\Tools\\x"},
        {{u"/home/me/bin", u"Key"}, "/home/me/bin\\Key"}, // a file path is one opaque segment
        {{}, ""},
    };
    // The result is converted to UTF-8 so it can be compared with the narrow literal.
    for (const auto& Case : Cases)
        EXPECT_EQ(U8(TKitCustomAppStorage::ConcatPaths(Case.In)), Case.Out);
}

TEST_F(AppStorage, RelativeAndAbsolutePaths) {
    // Repeated and trailing separators are dropped, so the stored path is plain "Forms".
    Store->SetPath(u"Forms\\\\");
    EXPECT_EQ(U8(Store->Path()), "Forms");
    // A relative key goes below the current path, here into section Forms\Main.
    Store->WriteInteger(u"Main\\Left", 10);
    // A leading backslash ignores the current path, so this lands in section Main.
    Store->WriteInteger(u"\\Main\\Left", 20);
    // ".." drops Main and "." is skipped, leaving Forms\Other\Top.
    Store->WriteInteger(u"Main\\..\\Other\\.\\Top", 30);
    Store->Flush();
    // Sections appear in the order they were first written, each followed by a blank line.
    EXPECT_EQ(FileLines(File), (std::vector<std::string>{"[Forms\\Main]", "Left=10", "", "[Main]", "Left=20",
                                                         "", "[Forms\\Other]", "Top=30", ""}));
    EXPECT_EQ(Store->ReadInteger(u"Main\\Left"), 10);
    EXPECT_EQ(Store->ReadInteger(u"\\Forms\\Main\\LEFT"), 10); // keys and sections ignore case
    // The root is put in front of every section, absolute paths included.
    Store->SetRoot(u"Root");
    Store->WriteInteger(u"Main\\Left", 40);
    EXPECT_TRUE(Store->PathExists(u"Main"));
    EXPECT_FALSE(Store->PathExists(u"\\Main")); // below the root: Root\Main
    Store->Flush();
    // The earlier relative write now lands under the root as well.
    EXPECT_TRUE(HasLine(File, "[Root\\Forms\\Main]"));
    // A root is kept normalised like every other path.
    Store->SetRoot(u"\\Top\\\\");
    EXPECT_EQ(U8(Store->Root()), "Top");
    Store->WriteInteger(u"Main\\Left", 50);
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "[Top\\Forms\\Main]"));
}

TEST_F(AppStorage, TypedValuesReadBackFromTheFile) {
    const Byte Bytes[] = {0x0A, 0xFF, 0x00};
    const TDateTime When = EncodeDate(2024, 3, 5) + EncodeTime(13, 45, 7, 0);
    Store->WriteInteger(u"V\\Int", -12);
    Store->WriteFloat(u"V\\Float", 1.0L / 3);
    Store->WriteString(u"V\\Text", u"Grüße = \"quoted\"");
    Store->WriteWideString(u"V\\Wide", u"\u65E5\u672C");
    Store->WriteBinary(u"V\\Bin", Bytes, 3);
    Store->WriteDateTime(u"V\\When", When);
    Store->WriteBoolean(u"V\\Yes", true);
    Store->WriteEnumeration(u"V\\Color", scBlue);
    Store->WriteSet(u"V\\Colors", TStoreColors{scRed, scBlue});

    // Reopen reads a fresh store from the file, so every value must survive its text form.
    TStorePtr Again = Reopen();
    EXPECT_EQ(Again->ReadInteger(u"V\\Int"), -12);
    EXPECT_EQ(Again->ReadFloat(u"V\\Float"), 1.0L / 3); // all 80 bits
    EXPECT_EQ(U8(Again->ReadString(u"V\\Text")), "Grüße = \"quoted\"");
    EXPECT_EQ(U8(Again->ReadWideString(u"V\\Wide")), "\u65E5\u672C");
    Byte Out[8] = {};
    // ReadBinary returns the number of bytes stored, 3, even though the buffer holds 8.
    EXPECT_EQ(Again->ReadBinary(u"V\\Bin", Out, 8), 3);
    EXPECT_EQ(std::vector<Byte>(Out, Out + 3), std::vector<Byte>(Bytes, Bytes + 3));
    EXPECT_EQ(Again->ReadDateTime(u"V\\When"), When);
    EXPECT_TRUE(Again->ReadBoolean(u"V\\Yes"));
    EXPECT_EQ(Again->ReadEnumeration(u"V\\Color", scRed), scBlue);
    EXPECT_EQ(Again->ReadSet(u"V\\Colors", TStoreColors{}), (TStoreColors{scRed, scBlue}));

    EXPECT_TRUE(HasLine(File, "Int=-12"));
    // The default date form writes day and month without leading zeros.
    EXPECT_TRUE(HasLine(File, "When=5.3.2024 13:45:07"));
    EXPECT_TRUE(HasLine(File, "Yes=TRUE"));
    EXPECT_TRUE(HasLine(File, "Color=scBlue"));
    // Binary data is written as two uppercase hex digits per byte.
    EXPECT_TRUE(HasLine(File, "Bin=0AFF00"));
    // A set is a folder of booleans unless SetAsString.
    EXPECT_TRUE(HasLine(File, "[V\\Colors]"));
    // Every element of the type gets a key, so scGreen, which is not in the set, is stored as
    // FALSE.
    EXPECT_TRUE(HasLine(File, "scGreen=FALSE"));
}

TEST_F(AppStorage, OptionsChooseTheStoredForm) {
    TKitCustomAppStorageOptions* O = Store->StorageOptions();
    // Each stored form is flipped from the form the previous test saw.
    O->SetDateTimeAsString(false);
    O->SetFloatAsString(true);
    O->SetBooleanAsString(false);
    O->SetEnumerationAsString(false);
    O->SetSetAsString(true);
    Store->WriteDateTime(u"V\\When", 1.5);
    Store->WriteFloat(u"V\\Float", 0.25);
    Store->WriteBoolean(u"V\\Yes", true);
    Store->WriteEnumeration(u"V\\Color", scGreen);
    Store->WriteSet(u"V\\Colors", TStoreColors{scRed, scBlue});
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "Float=0.25"));
    // With BooleanAsString off, true is written as the number 1.
    EXPECT_TRUE(HasLine(File, "Yes=1"));
    // scGreen has ordinal 1, so that number is what the file holds.
    EXPECT_TRUE(HasLine(File, "Color=1"));
    // The string form of a set lists member names in brackets.
    EXPECT_TRUE(HasLine(File, "Colors=[scRed, scBlue]"));
    // Each form reads back under the other options too.
    TStorePtr Again = Reopen();
    // The date written as the number 1.5 still reads back.
    EXPECT_EQ(Again->ReadDateTime(u"V\\When"), 1.5);
    EXPECT_EQ(Again->ReadFloat(u"V\\Float"), 0.25L);
    EXPECT_TRUE(Again->ReadBoolean(u"V\\Yes"));
    EXPECT_EQ(Again->ReadEnumeration(u"V\\Color", scRed), scGreen);
    EXPECT_EQ(Again->ReadSet(u"V\\Colors", TStoreColors{}), (TStoreColors{scRed, scBlue}));

    // The word lists: BooleanAsString stays on only with a first word in each.
    O->SetBooleanAsString(true);
    EXPECT_TRUE(O->BooleanAsString());
    // The first word of " , yes" is blank, which turns BooleanAsString off.
    O->SetBooleanStringTrueValues(u" , yes");
    EXPECT_FALSE(O->BooleanAsString());
    O->SetBooleanStringTrueValues(u"On");
    // A valid first word alone does not turn it back on; it must be set again.
    O->SetBooleanAsString(true);
    EXPECT_TRUE(O->BooleanAsString());

    // Assign copies the options from O; the copy's ReplaceCRLF is then changed on its own.
    TKitAppIniStorageOptions Copy;
    Copy.Assign(O);
    Copy.SetReplaceCRLF(true);
    TStorePtr Other = NewStore(Temp / "other.ini");
    // Other then reports both the changed ReplaceCRLF and the EnumerationAsString copied from O.
    Other->SetStorageOptions(&Copy);
    EXPECT_TRUE(Other->IniStorageOptions()->ReplaceCRLF());
    EXPECT_FALSE(Other->StorageOptions()->EnumerationAsString());
    EXPECT_FALSE(Copy.EnumerationAsString());
    EXPECT_EQ(U8(Copy.BooleanStringTrueValues()), "On");
    // Assign takes only an options object; a store as the source throws EConvertError.
    EXPECT_THROW(Copy.Assign(Store.get()), EConvertError);
}

TEST_F(AppStorage, MissingValuesGiveTheDefault) {
    Store->WriteString(u"V\\Present", u"x");
    EXPECT_EQ(Store->ReadInteger(u"V\\Missing", 42), 42);
    EXPECT_EQ(U8(Store->ReadString(u"Nowhere\\Missing", u"dflt")), "dflt");
    EXPECT_EQ(Store->ReadEnumeration(u"V\\Missing", scGreen), scGreen);
    EXPECT_EQ(Store->ReadDateTime(u"V\\Missing", 7.25), 7.25);
    Byte Out[2] = {9, 9};
    // A missing binary value reads as 0 bytes.
    EXPECT_EQ(Store->ReadBinary(u"V\\Missing", Out, 2), 0);
    // Without DefaultIfValueNotExists the backend answers, with the default as well.
    Store->StorageOptions()->SetDefaultIfValueNotExists(false);
    EXPECT_EQ(Store->ReadInteger(u"V\\Missing", 42), 42);
    EXPECT_EQ(Store->ReadEnumeration(u"V\\Missing", scGreen), scGreen);
    EXPECT_TRUE(Store->ReadBoolean(u"V\\Missing", true));
}

TEST_F(AppStorage, BooleansFromStoredTexts) {
    // The list words are trimmed and compared without case, as the cases show: "yes", "YES", "y"
    // and "True" all read true.
    Store->StorageOptions()->SetBooleanStringTrueValues(u"TRUE ,  Yes,Y");
    struct {
        const char* Stored;
        bool Value;
    } const Cases[] = {{"yes", true}, {"YES", true}, {"y", true},  {"True", true}, {"n", false},
                       {"No", false}, {"1", true},   {"0", false}, {"-5", true}};
    for (const auto& Case : Cases) {
        Store->WriteString(u"B\\V", Utf8ToString(Case.Stored));
        // The default is the opposite of the expected value, so a silent fallback to the default
        // would fail the check.
        EXPECT_EQ(Store->ReadBoolean(u"B\\V", !Case.Value), Case.Value) << Case.Stored;
    }
    Store->WriteString(u"B\\V", u"maybe");
    // Text that is neither a listed word nor a number throws rather than giving the default.
    EXPECT_THROW(Store->ReadBoolean(u"B\\V", true), EConvertError);
    Store->StorageOptions()->SetDefaultIfReadConvertError(true);
    // With DefaultIfReadConvertError on, the same text gives the default, true.
    EXPECT_TRUE(Store->ReadBoolean(u"B\\V", true));
}

TEST_F(AppStorage, EnumerationsFromStoredTexts) {
    struct {
        const char* Stored;
        int Value; // -2: a conversion error
    } const Cases[] = {
        {"scBlue", scBlue}, {"SCGREEN", scGreen}, {"2", scBlue},
        {"0", scRed},       {"-1", scGreen}, // the "no value" number gives the default
        {"3", -2},                           // beyond the type: it would not fit its storage
        {"255", -2},        {"-7", -2},           {"scPurple", -2},
    };
    for (const auto& Case : Cases) {
        Store->WriteString(u"E\\V", Utf8ToString(Case.Stored));
        // Each bad case must throw first and then give the default under
        // DefaultIfReadConvertError; the option is turned off again so the next case still sees
        // the throw.
        if (Case.Value == -2) {
            EXPECT_THROW(Store->ReadEnumeration(u"E\\V", scGreen), EConvertError) << Case.Stored;
            Store->StorageOptions()->SetDefaultIfReadConvertError(true);
            EXPECT_EQ(Store->ReadEnumeration(u"E\\V", scGreen), scGreen) << Case.Stored;
            Store->StorageOptions()->SetDefaultIfReadConvertError(false);
        } else {
            EXPECT_EQ(Store->ReadEnumeration(u"E\\V", scGreen), Case.Value) << Case.Stored;
        }
    }
    // By address, with the type's own size.
    Byte Default = scGreen, Value = 0xEE;
    Store->WriteString(u"E\\V", u"scRed");
    // The read by address writes through the type info, so the target has the enum's size.
    Store->ReadEnumeration(u"E\\V", TypeInfo<TStoreColor>(), &Default, &Value);
    EXPECT_EQ(Value, scRed);
    // Integers are checked against their type as well.
    Store->WriteInteger(u"E\\Small", 300);
    // 300 does not fit std::uint8_t, so the read throws instead of truncating.
    EXPECT_THROW(Store->ReadEnumeration<std::uint8_t>(u"E\\Small", 1), EConvertError);
    // 4000000000 is above INT32_MAX and still round-trips as a Cardinal.
    Store->WriteOrdinalValue(u"E\\Big", TypeInfo<Cardinal>(), 4000000000);
    EXPECT_EQ(Store->ReadOrdinalValue(u"E\\Big", TypeInfo<Cardinal>(), 0), 4000000000);
    // A String type is not ordinal; that is a storage error, not a conversion error.
    EXPECT_THROW(Store->ReadOrdinalValue(u"E\\V", TypeInfo<String>(), 0), EKitAppStorageError);
}

TEST_F(AppStorage, IntegersWithIdentifiers) {
    // A signed 32-bit integer type whose full range is allowed.
    static const TTypeInfo* const ColorRef =
        TypeInfoDetail::OrdinalTypeInfo(tkInteger, u"TTestColorRef", otSLong, INT32_MIN, INT32_MAX);
    // The two callbacks map a name to a number and back; here only clRed and 0xFF are known.
    RegisterIntegerConsts(
        ColorRef,
        [](const String& Ident, int& Int) {
            if (!SameText(Ident, u"clRed")) return false;
            Int = 0xFF;
            return true;
        },
        [](int Int, String& Ident) {
            if (Int != 0xFF) return false;
            Ident = u"clRed";
            return true;
        });
    // 0xFF has a name and is written as clRed; 17 has none and is written as a number.
    Store->WriteOrdinalValue(u"C\\Known", ColorRef, 0xFF);
    Store->WriteOrdinalValue(u"C\\Other", ColorRef, 17);
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "Known=clRed"));
    EXPECT_TRUE(HasLine(File, "Other=17"));
    EXPECT_EQ(Store->ReadOrdinalValue(u"C\\Known", ColorRef, 0), 0xFF);
    EXPECT_EQ(Store->ReadOrdinalValue(u"C\\Other", ColorRef, 0), 17);
    Store->WriteString(u"C\\Bad", u"clNoSuch");
    // An unknown name throws even though a default of 5 is passed.
    EXPECT_THROW(Store->ReadOrdinalValue(u"C\\Bad", ColorRef, 5), EConvertError);
    EXPECT_FALSE(Store->StorageOptions()->DefaultIfReadConvertError()); // restored after the name attempt
    // With TypedIntegerAsString off, 0xFF is written as its decimal number, 255.
    Store->StorageOptions()->SetTypedIntegerAsString(false);
    Store->WriteOrdinalValue(u"C\\Known", ColorRef, 0xFF);
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "Known=255"));
}

TEST_F(AppStorage, CharacterSetsKeepOnlyTheFirst32Elements) {
    // A set over char, taking 32 bytes or 256 bits.
    static const TTypeInfo* const CharSet = TypeInfoDetail::SetTypeInfo(TypeInfo<char>());
    Byte Value[32] = {}, Default[32] = {}, Out[32] = {};
    Value[0] = 0x20; // element 5
    // 'A' is element 65, bit 1 of byte 8.
    Value['A' / 8] |= 1 << ('A' % 8);
    Store->WriteSet(u"S\\Chars", CharSet, Value);
    Store->Flush();
    // Key names use Char# and a number for element 5 but Char_ and the letter for A; keys are
    // written for elements up to 200.
    EXPECT_TRUE(HasLine(File, "Char#5=TRUE"));
    // Element 65 is set in Value but lies beyond the first 32, so the folder form stores it as
    // FALSE.
    EXPECT_TRUE(HasLine(File, "Char_A=FALSE"));
    EXPECT_TRUE(HasLine(File, "Char#200=FALSE"));
    // Char_B lies beyond the first 32 elements, so the read ignores this TRUE.
    Store->WriteBoolean(u"S\\Chars\\Char_B", true); // never read back either
    Store->ReadSet(u"S\\Chars", CharSet, Default, Out);
    // Only bit 5 comes back; bit 65 was never kept.
    Byte Expected[32] = {0x20};
    EXPECT_EQ(std::vector<Byte>(Out, Out + 32), std::vector<Byte>(Expected, Expected + 32));

    Store->StorageOptions()->SetSetAsString(true);
    Store->WriteSet(u"S\\Text", CharSet, Value);
    Store->Flush();
    // The string form keeps element 65 too, so the 32-element limit applies only to the folder of
    // booleans.
    EXPECT_TRUE(HasLine(File, "Text=[5, 65]"));
    // A stored number beyond the set's range is refused, not written out of bounds.
    Store->WriteString(u"S\\Bad", u"[1, 999]");
    EXPECT_THROW(Store->ReadSet(u"S\\Bad", CharSet, Default, Out), EConvertError);
    // An unknown name throws EUtilRTTIError, a different class from the out-of-range number above.
    Store->WriteString(u"S\\Colors", u"[scRed, scPink]");
    EXPECT_THROW(Store->ReadSet(u"S\\Colors", TStoreColors{scGreen}), EUtilRTTIError);
    Store->StorageOptions()->SetDefaultIfReadConvertError(true);
    // DefaultIfReadConvertError covers this case as well and gives back the default set.
    EXPECT_EQ(Store->ReadSet(u"S\\Colors", TStoreColors{scGreen}), TStoreColors{scGreen});
}

TEST_F(AppStorage, EncryptedValuesAreOneLineOfBase64) {
    // Reversing twice gives back the text, so one lambda serves as both encrypt and decrypt.
    auto Reverse = [](String& V) { std::reverse(V.begin(), V.end()); };
    Store->OnEncryptPropertyValue = Reverse;
    Store->OnDecryptPropertyValue = Reverse;
    const String Secret = u"first line\r\nsecond line, long enough for more than one line of MIME output";
    Store->WriteString(u"Crypt\\Plain", Secret); // encryption not enabled yet
    // From here on, string and boolean values pass through OnEncryptPropertyValue before they are
    // written.
    Store->EnablePropertyValueCrypt();
    Store->WriteString(u"Crypt\\Text", Secret);
    Store->WriteWideString(u"Crypt\\Wide", u"wide \u00E4");
    Store->WriteBoolean(u"Crypt\\Flag", true);
    Store->WriteFloat(u"Crypt\\Float", 2.5); // binary floats are not text: not encrypted
    TStorePtr Again = Reopen();
    // The handlers belong to each store, so the reopened one needs them again.
    Again->OnEncryptPropertyValue = Reverse;
    Again->OnDecryptPropertyValue = Reverse;
    // Without encryption a line break is not written: the value ends at it.
    EXPECT_EQ(U8(Again->ReadString(u"Crypt\\Plain")), "first line");
    EXPECT_NE(U8(Again->ReadString(u"Crypt\\Text")), U8(Secret)); // Base64 until enabled
    Again->EnablePropertyValueCrypt();
    EXPECT_EQ(U8(Again->ReadString(u"Crypt\\Text")), U8(Secret));
    EXPECT_EQ(U8(Again->ReadWideString(u"Crypt\\Wide")), "wide \u00E4");
    // The boolean was encrypted too and reads back only with encryption enabled.
    EXPECT_TRUE(Again->ReadBoolean(u"Crypt\\Flag"));
    EXPECT_EQ(Again->ReadFloat(u"Crypt\\Float"), 2.5L);
    // A missing value gives the default without passing through decryption.
    EXPECT_EQ(U8(Again->ReadString(u"Crypt\\Missing", u"dflt")), "dflt");
    Again->DisablePropertyValueCrypt();
    EXPECT_FALSE(Again->IsPropertyValueCryptEnabled());
    // No line holds the text after the break, neither from the plain value nor from the encrypted
    // one.
    for (const std::string& Line : FileLines(File))
        EXPECT_EQ(Line.find("second"), std::string::npos) << Line;
    const auto Lines = FileLines(File);
    const auto Text = std::find_if(Lines.begin(), Lines.end(),
                                   [](const std::string& L) { return L.rfind("Text=", 0) == 0; });
    ASSERT_NE(Text, Lines.end());
    EXPECT_GT(Text->size(), 80u); // longer than one MIME line, and still one line
}

TEST_F(AppStorage, WideStringsHonourReadOnlyLikeStrings) {
    // While read-only, writes and deletes leave the store unchanged.
    Store->SetReadOnly(true);
    Store->WriteWideString(u"W\\A", u"x");
    Store->WriteString(u"W\\B", u"x");
    Store->WriteInteger(u"W\\C", 1);
    // The subtree delete is ignored as well.
    Store->DeleteSubTree(u"W");
    EXPECT_FALSE(Store->ValueStored(u"W\\A"));
    EXPECT_FALSE(Store->ValueStored(u"W\\B"));
    EXPECT_FALSE(Store->ValueStored(u"W\\C"));
    Store->SetReadOnly(false);
    // After read-only ends, relative writes honour the path for wide strings as they do for
    // strings.
    Store->SetPath(u"Sub");
    Store->WriteWideString(u"W\\A", u"relative");
    // The absolute path shows where the write went, and ReadString returns the value written as a
    // wide string.
    EXPECT_EQ(U8(Store->ReadString(u"\\Sub\\W\\A")), "relative");
}

TEST_F(AppStorage, SubStoragesGraftAnotherStoreUnderAPath) {
    const String OtherFile = Temp / "other.ini";
    TStorePtr Other = NewStore(OtherFile);
    Other->SetDefaultSection(u"Top");
    Store->SetDefaultSection(u"Top");
    // The root path is normalised to "Plugins", without its backslashes.
    Store->SubStorages()->Add(u"\\Plugins\\", Other.get());
    EXPECT_EQ(U8(Store->SubStorages()->Items(0)->RootPath()), "Plugins");
    Store->WriteInteger(u"plugins\\Serial\\Rate", 9600); // root paths compare without case
    Store->WriteInteger(u"Plugins", 1);                  // the root itself is not below it
    Store->WriteInteger(u"Plugins\\Value", 2);
    // A value below the root goes to Other, with the root stripped off its path.
    EXPECT_EQ(Other->ReadInteger(u"Serial\\Rate"), 9600);
    EXPECT_EQ(Other->ReadInteger(u"Value"), 2);
    // Reads through the main store follow the same route.
    EXPECT_EQ(Store->ReadInteger(u"Plugins\\Serial\\Rate"), 9600);
    Store->Flush();
    Other->Flush();
    EXPECT_TRUE(HasLine(File, "Plugins=1"));
    // The grafted value is not in the main file at all.
    EXPECT_FALSE(HasLine(File, "Rate=9600"));
    EXPECT_TRUE(HasLine(OtherFile, "[Serial]"));
    EXPECT_TRUE(HasLine(OtherFile, "Rate=9600"));

    // Read-only is the target's.
    Other->SetReadOnly(true);
    // The write is passed to Other, which ignores it while read-only.
    Store->WriteInteger(u"Plugins\\Serial\\Rate", 1);
    EXPECT_EQ(Other->ReadInteger(u"Serial\\Rate"), 9600);
    Other->SetReadOnly(false);

    // A root lying below an existing root is refused, and the message names it.
    EXPECT_EQ(U8(ThrownMessage<EKitAppStorageError>(
                  [&] { Store->SubStorages()->Add(u"Plugins\\Serial", Other.get()); })),
              "'Plugins\\Serial' is not a unique root path");
    EXPECT_EQ(Store->SubStorages()->Count(), 1); // the refused item went again
    // Grafting Store back under Other would make a cycle.
    EXPECT_EQ(
        U8(ThrownMessage<EKitAppStorageError>([&] { Other->SubStorages()->Add(u"Back", Store.get()); })),
        "Circular reference of storages");
    EXPECT_EQ(
        U8(ThrownMessage<EKitAppStorageError>([&] { Store->SubStorages()->Add(u"Self", Store.get()); })),
        "Circular reference of storages");
    EXPECT_EQ(U8(Store->SubStorages()->Items(0)->DisplayName()), "\\Plugins=");

    // Freeing the grafted store removes its item.
    Other.reset();
    EXPECT_EQ(Store->SubStorages()->Count(), 0);
    // With the item gone, the same path is stored in Store itself.
    Store->WriteInteger(u"Plugins\\Serial\\Rate", 3);
    EXPECT_EQ(Store->ReadInteger(u"Plugins\\Serial\\Rate"), 3);
}

TEST_F(AppStorage, SubStorageItemsDeletedByPath) {
    TStorePtr A = NewStore(Temp / "a.ini"), B = NewStore(Temp / "b.ini");
    TKitAppSubStorages* Items = Store->SubStorages();
    Items->Add(u"X", A.get());
    Items->Add(u"Y\\One", B.get());
    Items->Add(u"Y\\Two", A.get());
    // Without the second argument only an item whose root is exactly Y goes, and there is none.
    Items->Delete(u"y", false);
    EXPECT_EQ(Items->Count(), 3);
    // With true, the items below Y, Y\One and Y\Two, go too.
    Items->Delete(u"Y", true);
    EXPECT_EQ(Items->Count(), 1);
    // Deleting by target removes the last item, X, which points at A.
    Items->Delete(A.get());
    EXPECT_EQ(Items->Count(), 0);
}

TEST_F(AppStorage, ReadOnlyFileMakesTheStoreReadOnly) {
    Store->WriteInteger(u"R\\Value", 1);
    Store.reset();
    // The bytes before the store opens read-only are kept to compare with those after it goes.
    const std::string Before = ReadBytes(StringToUtf8(File));
    ::chmod(StringToUtf8(File).c_str(), 0444);
    ::chmod(Temp.Path().c_str(), 0755);
    // Root may write anything: the store runs as an unprivileged user in a child.
    const int Code = RunInChild([&] {
        // If the child runs as root it drops to unprivileged ids; each failed check returns its
        // own code so the parent can tell which one failed.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
        TStorePtr S = NewStore(File);
        if (!S->ReadOnly()) return 3;
        S->WriteInteger(u"R\\Value", 2);
        S->WriteInteger(u"R\\Other", 3);
        // The ignored writes leave both the old value and the absence of the new key unchanged.
        if (S->ReadInteger(u"R\\Value") != 1 || S->ValueStored(u"R\\Other")) return 4;
        return 0; // the store goes without writing
    });
    EXPECT_EQ(Code, 0);
    // Neither the writes nor the store's end changed the file.
    EXPECT_EQ(ReadBytes(StringToUtf8(File)), Before);
}

// A file that no one may write stays unwritten also by a user the system would let write it.
TEST_F(AppStorage, AFileWithoutWriteBitsIsReadOnlyEvenToRoot) {
    Store->WriteInteger(u"R\\Value", 1);
    Store.reset();
    const std::string Before = ReadBytes(StringToUtf8(File));
    ::chmod(StringToUtf8(File).c_str(), 0444);
    {
        TStorePtr S = NewStore(File);
        // With no write bit set, the store opens read-only whoever runs it.
        EXPECT_TRUE(S->ReadOnly());
        // The write is ignored and the store goes without touching the file.
        S->WriteInteger(u"R\\Value", 2);
    }
    EXPECT_EQ(ReadBytes(StringToUtf8(File)), Before);
    // A write bit for anyone, the owner's here, makes it a store that writes.
    ::chmod(StringToUtf8(File).c_str(), 0644);
    // One write bit, the owner's in 0644, is enough for a store that writes.
    EXPECT_FALSE(NewStore(File)->ReadOnly());
}

TEST_F(AppStorage, DeletePathByVersion) {
    struct {
        int Stored; // 0: none
        int Version;
        bool DeleteIfNotEqual;
        bool Deleted;
    } const Cases[] = {
        {3, 3, false, false}, {3, 3, true, false}, {2, 3, false, true},
        {4, 3, false, false}, {4, 3, true, true},  {0, 1, false, true},
    };
    for (const auto& Case : Cases) {
        // Each case starts from an empty Form folder.
        Store->DeleteSubTree(u"Form");
        Store->WriteInteger(u"Form\\Data", 1);
        if (Case.Stored) Store->WriteInteger(u"Form\\Version", Case.Stored);
        // The fourth argument asks for the version to be written after the check.
        Store->CheckDeletePathByVersion(u"Form", Case.Version, u"Version", true, Case.DeleteIfNotEqual);
        EXPECT_EQ(Store->ValueStored(u"Form\\Data"), !Case.Deleted) << Case.Stored << "/" << Case.Version;
        // A differing version is written, also where the subtree stayed.
        EXPECT_EQ(Store->ReadInteger(u"Form\\Version"), Case.Version);
    }
    Store->DeleteSubTree(u"Form");
    // With false, nothing is written after the check.
    Store->CheckDeletePathByVersion(u"Form", 5, u"Version", false);
    EXPECT_FALSE(Store->ValueStored(u"Form\\Version"));
    // An empty version key name stores no version.
    Store->CheckDeletePathByVersion(u"Form", 5, u"");
    EXPECT_FALSE(Store->ValueStored(u"Form\\Version"));
}

// An absolute path is checked by the version stored beside it, whatever the store's own path.
TEST_F(AppStorage, AnAbsolutePathIsCheckedByItsOwnVersion) {
    Store->WriteInteger(u"\\Forms\\Version", 2);
    Store->WriteInteger(u"\\Forms\\Left", 10);
    Store->SetPath(u"Main");
    // The versions match, so Left stays, and nothing is created below the store's own path Main.
    Store->CheckDeletePathByVersion(u"\\Forms", 2);
    EXPECT_EQ(Store->ReadInteger(u"\\Forms\\Left", 0), 10);
    EXPECT_FALSE(Store->PathExists(u"\\Main\\Forms"));
    // Version 3 differs from the stored 2, so the subtree goes and 3 is written beside it.
    Store->CheckDeletePathByVersion(u"\\Forms", 3);
    EXPECT_FALSE(Store->ValueStored(u"\\Forms\\Left"));
    EXPECT_EQ(Store->ReadInteger(u"\\Forms\\Version", 0), 3);
}

TEST_F(AppStorage, StoredValuesAndFolders) {
    Store->WriteInteger(u"App\\Width", 1);
    Store->WriteInteger(u"App\\Window\\Left", 2);
    Store->WriteInteger(u"App\\Window\\Deep\\X", 3);
    Store->WriteInteger(u"App\\List\\Count", 1);
    Store->WriteString(u"App\\List\\Item0", u"a");
    Store->WriteInteger(u"App\\Both", 4);
    Store->WriteInteger(u"App\\Both\\Inner", 5);
    // Each listed name carries a tag in its object slot: 1 is a folder, 2 a value, 3 both, as the
    // expected maps show.
    auto Listed = [&](const String& Path, TKitAppStorageEnumOptions Options) {
        TStringList L;
        Store->GetStoredValues(Path, &L, Options);
        std::map<std::string, int> R;
        for (int I = 0; I < L.Count(); ++I)
            R[U8(L.Strings(I))] = static_cast<int>(reinterpret_cast<std::intptr_t>(L.Objects(I)));
        return R;
    };
    // Both holds a value and a subfolder, so it gets 3; with aeoReportListAsValue, List reports as
    // a value.
    EXPECT_EQ(Listed(u"App", {aeoFolders, aeoValues, aeoReportListAsValue}),
              (std::map<std::string, int>{
                  {"App\\Width", 2}, {"App\\Window", 1}, {"App\\List", 2}, {"App\\Both", 3}}));
    // Recursive listing reports every value below App, relative to it, and no folders.
    EXPECT_EQ(Listed(u"App", {aeoValues, aeoReportRelative, aeoRecursive}),
              (std::map<std::string, int>{{"Width", 2},
                                          {"Both", 2},
                                          {"Window\\Left", 2},
                                          {"Window\\Deep\\X", 2},
                                          {"List\\Count", 2},
                                          {"List\\Item0", 2},
                                          {"Both\\Inner", 2}}));
    // Only subfolders are listed, so the value Left is left out.
    EXPECT_EQ(Listed(u"App\\Window", {aeoFolders, aeoReportRelative}),
              (std::map<std::string, int>{{"Deep", 1}}));
    EXPECT_TRUE(Store->IsFolder(u"App\\Window"));
    EXPECT_TRUE(Store->IsFolder(u"App"));
    // With true a stored list does not count as a folder; with false it does.
    EXPECT_FALSE(Store->IsFolder(u"App\\List", true));
    EXPECT_TRUE(Store->IsFolder(u"App\\List", false));
    EXPECT_TRUE(Store->ListStored(u"App\\List"));
    EXPECT_FALSE(Store->IsFolder(u"Nothing"));
}

TEST_F(AppStorage, AutoFlushAndTheUpdateBracket) {
    Store->SetAutoFlush(true);
    Store->WriteInteger(u"A\\V", 1);
    // With AutoFlush each write reaches the file at once.
    EXPECT_TRUE(HasLine(File, "V=1"));
    Store->BeginUpdate();
    Store->WriteInteger(u"A\\V", 2);
    Store->WriteInteger(u"A\\W", 3);
    // Inside BeginUpdate the writes are held back from the file.
    EXPECT_TRUE(HasLine(File, "V=1"));
    Store->EndUpdate();
    // EndUpdate writes both held values.
    EXPECT_TRUE(HasLine(File, "V=2"));
    EXPECT_TRUE(HasLine(File, "W=3"));
    Store->EndUpdate(); // unbalanced: the count stays at 0
    EXPECT_FALSE(Store->IsUpdating());
}

TEST_F(AppStorage, DateTimesInTheEngineFormats) {
    Store->StorageOptions()->SetUseTranslateStringEngineDateTimeFormats(true);
    Store->ActiveTranslateStringEngine()->SetDateFormat(u"yyyy/mm/dd");
    Store->ActiveTranslateStringEngine()->SetTimeFormat(u"hh:nn");
    Store->WriteDateTime(u"D\\When", EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 0, 0));
    Store->Flush();
    // The engine's "yyyy/mm/dd" comes out in the file with dots between the parts.
    EXPECT_TRUE(HasLine(File, "When=2024.03.05 07:08"));
    // Inside an update bracket the same formats hold, for writing and for reading.
    Store->BeginUpdate();
    Store->WriteDateTime(u"D\\Inside", EncodeDate(2024, 3, 6) + EncodeTime(9, 10, 0, 0));
    // The value written before the bracket reads back with the same formats.
    EXPECT_EQ(Store->ReadDateTime(u"D\\When"), EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 0, 0));
    Store->EndUpdate();
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "Inside=2024.03.06 09:10"));

    // Engine lives only until the end of this test, which the next test shows the store handles.
    TKitTranslateString Engine(nullptr);
    // An assigned engine is the one the store uses.
    Store->SetTranslateStringEngine(&Engine);
    EXPECT_EQ(Store->ActiveTranslateStringEngine(), &Engine);
}

TEST_F(AppStorage, AnAssignedEngineIsForgottenWhenItGoes) {
    auto* Engine = new TKitTranslateString(nullptr);
    Store->SetTranslateStringEngine(Engine);
    // Deleting the engine clears the store's pointer to it.
    delete Engine;
    EXPECT_EQ(Store->TranslateStringEngine(), nullptr);
    // The store still has an engine to use after its assigned one is gone.
    EXPECT_NE(Store->ActiveTranslateStringEngine(), nullptr);
}
