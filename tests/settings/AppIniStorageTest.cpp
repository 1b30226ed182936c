// The INI backend and its file: value encodings, escaping and quoting, file names and
// locations, flushing and reloading, encodings, and what other INI readers make of our files.

#include "StoreSupport.h"
#include "support/FileRights.h"
#include "support/ProcessMemory.h"
#include "support/QuestionTestSupport.h"
#include "support/SaveRoads.h"
#include "support/TestSupport.h"

#include "settings/KitIniDocument.h"
#include "settings/UtilSync.h"

#include "platform/base/Encoding.h"
#include "platform/base/Files.h"
#include "platform/base/Ini.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <unistd.h>

namespace {

using AppIniStorage = TStoreTest;

using TTriples = std::set<std::tuple<std::string, std::string, std::string>>;

// What Python's configparser reads from File: (section, key, value) as hexadecimal UTF-8.
TTriples ReadWithConfigParser(const TTempFolder& Temp, const String& File) {
    const std::string Script =
        "import configparser, sys\n"
        "p = configparser.RawConfigParser(strict=False, delimiters=('=',), interpolation=None)\n"
        "p.optionxform = str\n"
        "with open(sys.argv[1], encoding='utf-8-sig') as f:\n"
        "    p.read_file(f)\n"
        "for s in p.sections():\n"
        "    for k, v in p.items(s):\n"
        "        print(s.encode().hex(), k.encode().hex(), v.encode().hex())\n";
    WriteBytes(Temp.Sys("read.py"), Script);
    const std::string Command = "python3 '" + Temp.Sys("read.py") + "' '" + StringToUtf8(File) + "'";
    FILE* Pipe = ::popen(Command.c_str(), "r");
    if (!Pipe) throw std::runtime_error("cannot run python3");
    TTriples Result;
    char S[4096], K[4096], V[8192];
    while (std::fscanf(Pipe, "%4095s %4095s %8191s", S, K, V) == 3)
        Result.emplace(S, K, V);
    if (::pclose(Pipe) != 0) throw std::runtime_error("configparser refused the file");
    return Result;
}

std::string Hex(const std::string& S) {
    static const char Digits[] = "0123456789abcdef";
    std::string R;
    for (unsigned char C : S) {
        R += Digits[C >> 4];
        R += Digits[C & 15];
    }
    return R;
}

} // namespace

TEST_F(AppIniStorage, BlanksSurviveOnlyInQuotes) {
    TKitAppIniStorageOptions* O = Store->IniStorageOptions();
    O->SetPreserveLeadingTrailingBlanks(true);
    Store->WriteString(u"Q\\Spaced", u" x ");
    Store->WriteString(u"Q\\Quoted", u"\"q\"");
    Store->WriteString(u"Q\\Plain", u"a b");
    Store->WriteString(u"Q\\Empty", u"");
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "Spaced=\" x \""));
    EXPECT_TRUE(HasLine(File, "Quoted=\"\"q\"\""));
    EXPECT_TRUE(HasLine(File, "Plain=a b"));
    EXPECT_TRUE(HasLine(File, "Empty="));
    TStorePtr Again = NewStore(File);
    Again->IniStorageOptions()->SetPreserveLeadingTrailingBlanks(true);
    EXPECT_EQ(U8(Again->ReadString(u"Q\\Spaced")), " x ");
    EXPECT_EQ(U8(Again->ReadString(u"Q\\Quoted")), "\"q\"");
    EXPECT_EQ(U8(Again->ReadString(u"Q\\Empty", u"dflt")), "");

    O->SetPreserveLeadingTrailingBlanks(false);
    Store->WriteString(u"Q\\Spaced", u" x ");
    EXPECT_EQ(U8(Store->ReadString(u"Q\\Spaced")), " x ");  // in memory
    EXPECT_EQ(U8(Reopen()->ReadString(u"Q\\Spaced")), "x"); // after the file
}

TEST_F(AppIniStorage, EscapedValuesReadBackAsWritten) {
    Store->IniStorageOptions()->SetReplaceCRLF(true);
    struct {
        const char16_t* Value;
        const char* Line;
        const char16_t* Read; // null: the value itself
    } const Cases[] = {
        {u"two\r\nlines", "V0=two\\nlines", nullptr},
        {u"C:\\new\\n", "V1=C:\\\\new\\\\n", nullptr}, // no line break, still escaped
        {u"end\\", "V2=end\\\\", nullptr},
        {u"a\r\n\r\nb", "V3=a\\n\\nb", nullptr},
        {u"lone\nfeed", "V4=lone\\nfeed", u"lone\r\nfeed"}, // line breaks read back as CR LF
        {u"lone\rreturn", "V5=lone\\nreturn", u"lone\r\nreturn"},
        {u"plain", "V6=plain", nullptr},
    };
    int I = 0;
    for (const auto& Case : Cases)
        Store->WriteString(u"E\\V" + IntToStr(I++), Case.Value);
    TStorePtr Again = Reopen();
    Again->IniStorageOptions()->SetReplaceCRLF(true);
    I = 0;
    for (const auto& Case : Cases) {
        EXPECT_TRUE(HasLine(File, Case.Line)) << Case.Line;
        EXPECT_EQ(U8(Again->ReadString(u"E\\V" + IntToStr(I++))), U8(Case.Read ? Case.Read : Case.Value))
            << Case.Line;
    }
    EXPECT_EQ(U8(EscapeLineBreaks(u"a\\b\r\nc")), "a\\\\b\\nc");
    EXPECT_EQ(U8(UnescapeLineBreaks(u"a\\\\b\\nc\\x\\")), "a\\b\r\nc\\x\\");
}

TEST_F(AppIniStorage, ALineBreakNeverReachesTheFileRaw) {
    Store->SetDefaultSection(u"General");
    Store->WriteString(u"Note", u"first\r\n[Evil]\r\nInjected=1\nmore");
    Store->Flush();
    EXPECT_EQ(FileLines(File), (std::vector<std::string>{"[General]", "Note=first", ""}));
    TStorePtr Again = NewStore(File);
    Again->SetDefaultSection(u"General");
    EXPECT_EQ(U8(Again->ReadString(u"Note")), "first");
    EXPECT_FALSE(Again->PathExists(u"Evil"));
}

TEST_F(AppIniStorage, FloatsAndBinaries) {
    Store->WriteFloat(u"N\\Float", 2.5);
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "Float=00000000000000A00040")); // 10 bytes, memory order
    Store->WriteString(u"N\\Short", u"000000000000000000");   // 18 digits: not 10 bytes
    EXPECT_EQ(Store->ReadFloat(u"N\\Short", 7), 7.0L);
    Store->WriteString(u"N\\Text", u"1.5"); // not hexadecimal: read as text
    EXPECT_EQ(Store->ReadFloat(u"N\\Text", 7), 1.5L);
    Store->WriteString(u"N\\Bad", u"1.5x");
    EXPECT_THROW(Store->ReadFloat(u"N\\Bad", 7), EConvertError);

    const Byte Bytes[] = {0x0A, 0xFF};
    Store->WriteBinary(u"N\\Bin", Bytes, 2);
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "Bin=0AFF"));
    Store->WriteString(u"N\\Odd", u"ABC");
    Byte Out[4] = {};
    EXPECT_EQ(Store->ReadBinary(u"N\\Odd", Out, 4), 2);
    EXPECT_EQ(Out[0], 0x0A);
    EXPECT_EQ(Out[1], 0xBC);
    EXPECT_EQ(Store->ReadBinary(u"N\\Odd", Out, 1), 1);
    Store->WriteString(u"N\\Empty", u"");
    EXPECT_EQ(Store->ReadInteger(u"N\\Empty", 9), 0); // an empty integer is 0
}

TEST_F(AppIniStorage, UnconvertibleValuesFollowTheConvertErrorOption) {
    Store->WriteString(u"N\\Int", u"12x");
    Store->WriteString(u"N\\Float", u"1.5x");
    Store->WriteString(u"N\\Bin", u"0AZZ");
    Byte Out[2] = {7, 7};
    EXPECT_THROW(Store->ReadInteger(u"N\\Int", 3), EConvertError);
    EXPECT_THROW(Store->ReadFloat(u"N\\Float", 3), EConvertError);
    EXPECT_THROW(Store->ReadBinary(u"N\\Bin", Out, 2), EConvertError);
    Store->StorageOptions()->SetDefaultIfReadConvertError(true);
    EXPECT_EQ(Store->ReadInteger(u"N\\Int", 3), 3);
    EXPECT_EQ(Store->ReadFloat(u"N\\Float", 3), 3.0L);
    // A binary's default is nothing read; the buffer keeps what it held, also after a failure.
    EXPECT_EQ(Store->ReadBinary(u"N\\Bin", Out, 2), 0);
    EXPECT_EQ(Out[0], 7);
    EXPECT_EQ(Out[1], 7);
}

TEST_F(AppIniStorage, DeletingSubtreesAndValues) {
    for (const char16_t* P :
         {u"Main\\A", u"Main\\Sub\\B", u"Main\\Sub\\Deep\\C", u"MainWindow\\D", u"Other\\E"})
        Store->WriteInteger(P, 1);
    Store->DeleteSubTree(u"main");
    EXPECT_FALSE(Store->ValueStored(u"Main\\A"));
    EXPECT_FALSE(Store->ValueStored(u"Main\\Sub\\B"));
    EXPECT_FALSE(Store->ValueStored(u"Main\\Sub\\Deep\\C"));
    EXPECT_TRUE(Store->ValueStored(u"MainWindow\\D"));
    // DeleteValue takes a value, or else the folder of that name with what is below it.
    Store->WriteInteger(u"Other\\F", 2);
    Store->WriteInteger(u"Other\\G\\H", 3);
    Store->WriteInteger(u"Other\\G\\I\\J", 4);
    Store->DeleteValue(u"Other\\F");
    Store->DeleteValue(u"Other\\G");
    EXPECT_FALSE(Store->ValueStored(u"Other\\F"));
    EXPECT_TRUE(Store->ValueStored(u"Other\\E"));
    EXPECT_FALSE(Store->PathExists(u"Other\\G"));
    EXPECT_FALSE(Store->PathExists(u"Other\\G\\I"));
    Store->DeleteSubTree(u"");
    Store->Flush();
    EXPECT_EQ(FileLines(File), std::vector<std::string>());
}

TEST_F(AppIniStorage, KeysAreFoundAfterDeletesAndRewrites) {
    for (const char16_t* P : {u"S\\a", u"S\\b", u"S\\c"})
        Store->WriteString(P, u"1");
    Store->DeleteValue(u"S\\B");
    Store->WriteString(u"S\\d", u"4");
    Store->WriteString(u"S\\C", u"3"); // the line there, in its own spelling
    Store->WriteString(u"S\\b", u"2"); // new again, so at the end
    EXPECT_EQ(U8(Store->ReadString(u"s\\c")), "3");
    EXPECT_EQ(U8(Store->ReadString(u"S\\B")), "2");
    Store->Flush();
    EXPECT_EQ(FileLines(File), (std::vector<std::string>{"[S]", "a=1", "c=3", "d=4", "b=2", ""}));
}

TEST_F(AppIniStorage, TopLevelValuesNeedADefaultSection) {
    const std::string Undefined = "TKitAppIniFileStorage.ReadValue: Section undefined";
    EXPECT_EQ(U8(ThrownMessage<EKitAppStorageError>([&] { Store->ReadInteger(u"Top"); })), Undefined);
    EXPECT_EQ(U8(ThrownMessage<EKitAppStorageError>([&] { Store->WriteInteger(u"Top", 1); })), Undefined);
    Store->SetDefaultSection(u"Defaults");
    Store->WriteInteger(u"Top", 1);
    Store->WriteInteger(u"In\\Folder", 2);
    EXPECT_EQ(Store->ReadInteger(u"Top"), 1);
    TStringList Folders;
    Store->GetStoredValues(u"", &Folders, {aeoFolders, aeoReportRelative});
    EXPECT_EQ(Folders.Count(), 1); // the default section is not a folder of its own
    EXPECT_EQ(U8(Folders.Strings(0)), "In");
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "[Defaults]"));
}

TEST_F(AppIniStorage, TheFileIsWrittenInTheStoresOwnShape) {
    Store.reset();
    WriteBytes(StringToUtf8(File),
               "before any section=1\n; a comment\n  [ First ]  \n  Key  =  some value  \n"
               "NoEquals\n\n[Second]\nA=1\n[first]\nMore=2\nKey=second one loses\n");
    Store = NewStore(File);
    EXPECT_EQ(U8(Store->ReadString(u"First\\Key")), "some value");
    EXPECT_EQ(U8(Store->ReadString(u"first\\more")), "2");
    Store->WriteInteger(u"Second\\B", 2);
    Store->Flush();
    EXPECT_EQ(FileLines(File),
              (std::vector<std::string>{"[First]", "Key=some value", "NoEquals", "More=2",
                                        "Key=second one loses", "", "[Second]", "A=1", "B=2", ""}));
    EXPECT_EQ(U8(Store->AsText()),
              "[First]\r\nKey=some value\r\nNoEquals\r\nMore=2\r\nKey=second one loses\r\n\r\n"
              "[Second]\r\nA=1\r\nB=2\r\n\r\n");
    Store->SetAsText(u"[Only]\nX=1");
    EXPECT_EQ(Store->ReadInteger(u"Only\\X"), 1);
    EXPECT_FALSE(Store->PathExists(u"First"));
}

TEST_F(AppIniStorage, FileNamesGetTheirExtension) {
    Store->SetFileName(Temp / "app");
    EXPECT_EQ(U8(Store->FileName()), U8(Temp / "app.ini"));
    EXPECT_EQ(U8(Store->FullFileName()), U8(Temp / "app.ini"));
    Store->SetFileName(Temp / "dotted.");
    EXPECT_EQ(U8(Store->FileName()), U8(Temp / "dotted."));

    // Setting the name it has does nothing: no flush, no reload.
    Store->SetFileName(Temp / "app");
    Store->WriteInteger(u"K\\V", 1);
    WriteBytes(Temp.Sys("app.ini"), "[K]\r\nOther=2\r\n");
    Store->SetFileName(Temp / "app");
    Store->SetFileName(Temp / "app.ini");
    EXPECT_EQ(Store->ReadInteger(u"K\\V"), 1);
    EXPECT_FALSE(Store->ValueStored(u"K\\Other"));
}

TEST_F(AppIniStorage, LocationsPlaceTheFile) {
    const TTestProgramFolder Program(Temp.Path());
    Store->SetFlushOnDestroy(false);
    Store->SetLocation(flExeFile);
    Store->SetFileName(u"/some/other/folder/app.sto");
    EXPECT_EQ(U8(Store->FullFileName()), U8(Program / "app.sto"));
    Store->SetLocation(flTemp);
    EXPECT_EQ(U8(Store->FullFileName()), U8(GetTempDir() + u"app.sto"));
    Store->SetLocation(flUserFolder);
    EXPECT_EQ(U8(Store->FullFileName()), U8(GetAppDataDir() + u"/app.sto"));
    Store->SetFileName(u"Morvane-test-sub/app.sto");
    EXPECT_EQ(U8(Store->FullFileName()), U8(GetAppDataDir() + u"/Morvane-test-sub/app.sto"));
    Store->SetLocation(flWindows);
    EXPECT_EQ(U8(Store->FullFileName()), ""); // no Windows folder here
    Store->SetLocation(flCustom);
    Store->SetOnGetFileName([&](TKitCustomAppStorage*, String& Name) { Name = Temp / "chosen.ini"; });
    EXPECT_EQ(U8(Store->FullFileName()), U8(Temp / "chosen.ini"));
}

TEST_F(AppIniStorage, MacrosInFileNames) {
    TQuestionScript Script; // the test program has no version record: one note about APPL_NAME
    Script.Answer(mrOk);
    Store->SetFileName(Temp.Dir() + u"/%FILENAME%-%APPL_NAME%.cfg");
    const String Expected =
        Temp.Dir() + u"/" + ChangeFileExt(ExtractFileName(ProgramFile()), u"") + u"-MyKitApplication.cfg";
    EXPECT_EQ(U8(Store->FullFileName()), U8(Expected));
    Store->WriteInteger(u"M\\V", 1);
    Store.reset();
    EXPECT_TRUE(HasLine(Expected, "V=1"));
}

TEST_F(AppIniStorage, FlushedWhenTheFileNameChangesAndWhenDestroyed) {
    WriteBytes(Temp.Sys("second.ini"), "[Second]\r\nThere=1\r\n");
    Store->WriteInteger(u"First\\Here", 1);
    EXPECT_FALSE(FileExists(File));
    Store->SetFileName(Temp / "second.ini");
    EXPECT_TRUE(HasLine(File, "Here=1")); // the old file got the document
    EXPECT_FALSE(Store->ValueStored(u"First\\Here"));
    EXPECT_TRUE(Store->ValueStored(u"Second\\There"));
    Store->WriteInteger(u"Second\\Added", 2);
    Store.reset();
    EXPECT_TRUE(HasLine(Temp / "second.ini", "Added=2"));

    TStorePtr Quiet = NewStore(Temp / "third.ini");
    Quiet->SetFlushOnDestroy(false);
    Quiet->WriteInteger(u"T\\V", 1);
    Quiet.reset();
    EXPECT_FALSE(FileExists(Temp / "third.ini"));
}

TEST_F(AppIniStorage, FoldersAreMadeAndFailuresReported) {
    Store->SetFileName(Temp / "deep/er/settings.ini");
    Store->WriteInteger(u"D\\V", 1);
    Store->Flush();
    EXPECT_TRUE(HasLine(Temp / "deep/er/settings.ini", "V=1"));

    WriteBytes(Temp.Sys("plainfile"), "x");
    std::vector<std::string> Errors;
    TStorePtr Failing = NewStore(Temp / "plainfile/settings.ini");
    Failing->OnError = [&](TObject* Sender, const String& Message) {
        EXPECT_EQ(Sender, Failing.get());
        Errors.push_back(U8(Message));
    };
    Failing->WriteInteger(u"D\\V", 7);
    EXPECT_NO_THROW(Failing->Flush());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("plainfile"), std::string::npos) << Errors[0];
    EXPECT_EQ(Failing->ReadInteger(u"D\\V"), 7); // the document stays
}

// A write that the file refuses is said on every road that flushes the store: raised where no
// OnError handler hears it, handed to the handler where one does, and told as any failure is as
// the store is freed. The file stays as it was, and the store keeps its values.
TEST(AppIniStorageRefusal, EveryFlushSaysARefusedWrite) {
    if (!InChildWithoutFileOverride()) return;
    using TFlush = std::function<void(TKitAppIniFileStorage & Store, const String& Elsewhere)>;
    const struct {
        const char* Name;
        TFlush Flush;
    } Roads[] = {
        {"Flush", [](TKitAppIniFileStorage& Store, const String&) { Store.Flush(); }},
        {"a write with AutoFlush",
         [](TKitAppIniFileStorage& Store, const String&) {
             Store.SetAutoFlush(true);
             Store.WriteString(u"Sketches\\Next", u"Fade");
         }},
        {"another file name",
         [](TKitAppIniFileStorage& Store, const String& Elsewhere) { Store.SetFileName(Elsewhere); }},
        {"the store freed", nullptr},
    };
    // The file's refusal: a file made read-only after the store read it, or a new file in a
    // folder that takes none.
    const struct {
        const char* Name;
        bool OldFile;
        std::function<std::string(const std::string& File)> Refusal;
    } Refusals[] = {
        {"read-only file", true, RefusedFile},
        {"closed folder", false,
         [](const std::string& File) {
             return CannotCreate(File, ": no right to add a file to its folder");
         }},
    };
    const std::string Old = "[Old]\r\nKeep=1\r\n";
    for (const auto& Refusal : Refusals)
        for (const auto& Road : Roads)
            for (const bool Handled : {false, true}) {
                if (!Road.Flush && Handled) continue; // a handler hears it as for Flush
                SCOPED_TRACE(std::string(Road.Name) + ", " + Refusal.Name + (Handled ? ", handled" : ""));
                TTempFolder Temp;
                const std::string Path = Temp.Sys("settings.ini");
                if (Refusal.OldFile) WriteBytes(Path, Old);
                auto Store = NewStore(Utf8ToString(Path));
                std::vector<std::string> Heard, Said;
                if (Handled)
                    Store->OnError = [&](TObject*, const String& Message) { Heard.push_back(U8(Message)); };
                Store->WriteString(u"Sketches\\Last", u"Blink");
                ASSERT_EQ(::chmod(Refusal.OldFile ? Path.c_str() : Temp.Path().c_str(),
                                  Refusal.OldFile ? 0444 : 0555),
                          0);
                {
                    TQuestionScript Script;
                    Script.SetHandler([&](const TQuestion& Q, TAnswer&) { Said.push_back(U8(Q.Text)); });
                    try {
                        if (Road.Flush)
                            Road.Flush(*Store, Temp / "elsewhere.ini");
                        else
                            Store.reset();
                    } catch (const Exception& E) {
                        Said.push_back(U8(E.Message()) + " (raised)");
                    }
                }
                ::chmod(Temp.Path().c_str(), 0700);
                const std::string Words = Refusal.Refusal(Path);
                if (Handled) {
                    EXPECT_EQ(Heard, std::vector<std::string>{Words});
                    EXPECT_EQ(Said, std::vector<std::string>{});
                } else {
                    EXPECT_EQ(Said, std::vector<std::string>{Road.Flush ? Words + " (raised)" : Words + "."});
                }
                EXPECT_EQ(Refusal.OldFile ? ReadBytes(Path) : std::string(), Refusal.OldFile ? Old : "");
                EXPECT_EQ(FileExists(Utf8ToString(Path)), Refusal.OldFile);
                // A new file name the store took reads that file; else the values are still there.
                if (Store && U8(Store->FullFileName()) == Path) {
                    EXPECT_EQ(U8(Store->ReadString(u"Sketches\\Last", u"")), "Blink");
                }
                if (Store) Store->SetFlushOnDestroy(false);
            }
}

TEST_F(AppIniStorage, EncodingsAreKept) {
    Store.reset();
    // A byte-order mark is kept; so are bytes that are no UTF-8 (read as Windows-1252).
    WriteBytes(Temp.Sys("bom.ini"), "\xEF\xBB\xBF[S]\r\nName=\xC3\xA4\r\n");
    WriteBytes(Temp.Sys("ansi.ini"), "[S]\r\nName=\xE4\r\n");
    for (const char* Name : {"bom.ini", "ansi.ini"}) {
        TStorePtr S = NewStore(Temp / Name);
        EXPECT_EQ(U8(S->ReadString(u"S\\Name")), "\u00E4") << Name;
        S->WriteString(u"S\\New", u"\u00F6");
    }
    EXPECT_EQ(ReadBytes(Temp.Sys("bom.ini")), "\xEF\xBB\xBF[S]\r\nName=\xC3\xA4\r\nNew=\xC3\xB6\r\n\r\n");
    EXPECT_EQ(ReadBytes(Temp.Sys("ansi.ini")), "[S]\r\nName=\xE4\r\nNew=\xF6\r\n\r\n");

    TStorePtr Wide = NewStore(Temp / "wide.ini");
    Wide->SetEncoding(TEncoding::Unicode());
    Wide->WriteString(u"W\\V", u"x");
    Wide.reset();
    EXPECT_EQ(ReadBytes(Temp.Sys("wide.ini")).substr(0, 6), std::string("\xFF\xFE[\0W\0", 6));
    TStorePtr Again = NewStore(Temp / "wide.ini");
    EXPECT_EQ(U8(Again->ReadString(u"W\\V")), "x");
    // A new file gets the system code page again.
    Again->SetFileName(Temp / "new.ini");
    Again->WriteString(u"N\\V", u"\u00E4");
    Again.reset();
    EXPECT_EQ(ReadBytes(Temp.Sys("new.ini")), "[N]\r\nV=\xC3\xA4\r\n\r\n");
}

TEST_F(AppIniStorage, ReloadOnLoadedAndAutoReload) {
    WriteBytes(StringToUtf8(File), "[A]\r\nV=1\r\n");
    auto Loading = std::make_unique<TKitAppIniFileStorage>(nullptr);
    Loading->SetComponentState({csLoading});
    Loading->SetLocation(flCustom);
    Loading->SetFileName(File);
    Loading->SetAutoReload(true);
    Loading->Loaded(); // reads the file now
    EXPECT_EQ(Loading->ReadInteger(u"A\\V"), 1);
    WriteBytes(StringToUtf8(File), "[A]\r\nV=2\r\n");
    EXPECT_EQ(Loading->ReadInteger(u"A\\V"), 2); // AutoReload: read again before each access
    Loading->SetAutoReload(false);
    WriteBytes(StringToUtf8(File), "[A]\r\nV=3\r\n");
    EXPECT_EQ(Loading->ReadInteger(u"A\\V"), 2);
    Loading->Reload();
    EXPECT_EQ(Loading->ReadInteger(u"A\\V"), 3);
    Loading->SetFlushOnDestroy(false);
}

TEST_F(AppIniStorage, NoFileWorkAtDesignTime) {
    Store->WriteInteger(u"D\\V", 1);
    Store->SetComponentState({csDesigning});
    Store->Flush();
    EXPECT_FALSE(FileExists(File));
    WriteBytes(StringToUtf8(File), "[D]\r\nV=2\r\n");
    Store->Reload();
    EXPECT_EQ(Store->ReadInteger(u"D\\V"), 1);
    Store->SetComponentState({});
    Store->Reload();
    EXPECT_EQ(Store->ReadInteger(u"D\\V"), 2);
}

TEST_F(AppIniStorage, SynchronisedReloadWaitsForTheOtherWriter) {
    Store->SetSynchronizeFlushReload(true);
    Store->WriteInteger(u"S\\Before", 1);
    Store->Flush();
    EXPECT_TRUE(HasLine(File, "Before=1"));
    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    const pid_t Child = ForkAlone();
    if (Child == 0) {
        TUtilMutex Mutex(TKitAppIniFileStorage::SynchronizeMutexName(File), true);
        (void)!::write(Ready[1], "x", 1);
        ::usleep(200 * 1000); // the reader must wait for this writer
        WriteBytes(StringToUtf8(File), "[S]\r\nWritten=1\r\n");
        Mutex.Release();
        ::_exit(0);
    }
    char C;
    ASSERT_EQ(::read(Ready[0], &C, 1), 1);
    Store->Reload();
    EXPECT_EQ(Store->ReadInteger(u"S\\Written"), 1);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    ::close(Ready[0]);
    ::close(Ready[1]);
    EXPECT_EQ(U8(TKitAppIniFileStorage::SynchronizeMutexName(u"/a")),
              "TKitCustomAppStorage.Synchronize:L2E=");
}

TEST_F(AppIniStorage, ConfigParserReadsTheSameKeysAndValues) {
    const String ProgramPath = u"/home/me/build/bin"; // a native path as a section name
    Store->SetDefaultSection(u"General");
    Store->WriteString(u"Name", u"Morvane = IDE");
    Store->WriteString(u"Percent", u"100% sure; a:b # c");
    Store->WriteInteger(u"Forms\\Main\\Left", 100);
    Store->WriteBoolean(u"Forms\\Main\\Maximized", false);
    Store->WriteFloat(u"Forms\\Main\\Scale", 2.5);
    Store->WriteString(ProgramPath + u"\\edPathToArduino_Text", u"/usr/share/arduino");
    TStringList Boards;
    for (const char16_t* B : {u"uno", u"mega 2560", u"\u00FC-board"})
        Boards.Add(B);
    Store->WriteStringList(ProgramPath + u"\\lstSelectedBoards_Items", &Boards);
    Store->WriteString(u"Text\\Two lines", u"first\r\nsecond");
    Store.reset();

    const TTriples Expected = {
        {Hex("General"), Hex("Name"), Hex("Morvane = IDE")},
        {Hex("General"), Hex("Percent"), Hex("100% sure; a:b # c")},
        {Hex("Forms\\Main"), Hex("Left"), Hex("100")},
        {Hex("Forms\\Main"), Hex("Maximized"), Hex("FALSE")},
        {Hex("Forms\\Main"), Hex("Scale"), Hex("00000000000000A00040")},
        {Hex("/home/me/build/bin"), Hex("edPathToArduino_Text"), Hex("/usr/share/arduino")},
        {Hex("/home/me/build/bin\\lstSelectedBoards_Items"), Hex("Item0"), Hex("uno")},
        {Hex("/home/me/build/bin\\lstSelectedBoards_Items"), Hex("Item1"), Hex("mega 2560")},
        {Hex("/home/me/build/bin\\lstSelectedBoards_Items"), Hex("Item2"), Hex("\u00FC-board")},
        {Hex("/home/me/build/bin\\lstSelectedBoards_Items"), Hex("Count"), Hex("3")},
        {Hex("Text"), Hex("Two lines"), Hex("first")},
    };
    EXPECT_EQ(ReadWithConfigParser(Temp, File), Expected);

    // With escaped line breaks and quoted blanks.
    TStorePtr Escaped = NewStore(Temp / "escaped.ini");
    Escaped->IniStorageOptions()->SetReplaceCRLF(true);
    Escaped->IniStorageOptions()->SetPreserveLeadingTrailingBlanks(true);
    Escaped->WriteString(u"E\\Lines", u"first\r\n[second]\r\nthird=3");
    Escaped->WriteString(u"E\\Blanks", u"  padded  ");
    Escaped->WriteString(u"E\\Path", u"C:\\Temp");
    Escaped.reset();
    EXPECT_EQ(ReadWithConfigParser(Temp, Temp / "escaped.ini"),
              (TTriples{{Hex("E"), Hex("Lines"), Hex("first\\n[second]\\nthird=3")},
                        {Hex("E"), Hex("Blanks"), Hex("\"  padded  \"")},
                        {Hex("E"), Hex("Path"), Hex("C:\\\\Temp")}}));
}

// Two stores on one file, as two instances of a program on one program folder: each keeps what
// the other wrote where it changed nothing itself, a list stays whole, and where both changed
// one key the later writer's value stands.
TEST_F(AppIniStorage, TwoStoresOnOneFileKeepEachOthersChanges) {
    Store->WriteString(u"Main\\Path", u"/start");
    Store->WriteString(u"Main\\Left", u"10");
    Store->WriteString(u"Main\\Gone", u"x");
    TStringList Start;
    Start.Add(u"Blank");
    Start.Add(u"Serial");
    Store->WriteStringList(u"Main\\Templates", &Start);
    Store->Flush();

    TStorePtr A = NewStore(File), B = NewStore(File);
    // B changes a key, removes one, adds one, shortens a list and leaves.
    B->WriteString(u"Main\\Path", u"/by B");
    B->DeleteValue(u"Main\\Gone");
    B->WriteString(u"Other\\New", u"from B");
    TStringList Shorter;
    Shorter.Add(u"Serial");
    B->WriteStringList(u"Main\\Templates", &Shorter);
    B->WriteString(u"Main\\Left", u"20");
    B.reset();
    // A writes back everything it holds, changed or not, and changes one key B changed too.
    A->WriteString(u"Main\\Path", u"/start");
    A->WriteStringList(u"Main\\Templates", &Start);
    A->WriteString(u"Main\\Left", u"30");
    A->WriteString(u"Main\\OnlyA", u"a");
    A.reset();

    TStorePtr Read = NewStore(File);
    EXPECT_EQ(U8(Read->ReadString(u"Main\\Path")), "/by B");
    EXPECT_FALSE(Read->ValueStored(u"Main\\Gone"));
    EXPECT_EQ(U8(Read->ReadString(u"Other\\New")), "from B");
    EXPECT_EQ(U8(Read->ReadString(u"Main\\Left")), "30");
    EXPECT_EQ(U8(Read->ReadString(u"Main\\OnlyA")), "a");
    TStringList Templates;
    Read->ReadStringList(u"Main\\Templates", &Templates);
    EXPECT_EQ(U8(Templates.Text()), "Serial\r\n");
    EXPECT_FALSE(HasLine(File, "Item1=Serial"));

    // A list both changed is the later writer's, whole.
    TStorePtr C = NewStore(File), D = NewStore(File);
    TStringList Three;
    for (const char16_t* T : {u"x", u"y", u"z"})
        Three.Add(T);
    C->WriteStringList(u"Main\\Templates", &Three);
    C.reset();
    D->WriteStringList(u"Main\\Templates", &Start);
    D.reset();
    Read = NewStore(File);
    Read->ReadStringList(u"Main\\Templates", &Templates);
    EXPECT_EQ(U8(Templates.Text()), "Blank\r\nSerial\r\n");
    EXPECT_FALSE(HasLine(File, "Item2=z"));
}

// After a flush the store reads what it wrote as its own text: what would not read back from the
// file as it stands (a key with "=", blanks at a value's ends, a line break) still reads as
// written, and the text written is what the next flush sets another writer's changes against.
TEST_F(AppIniStorage, WhatAFlushWroteIsTheTextTheNextOneStartsFrom) {
    Store->WriteString(u"Main\\a=b", u"eq");
    Store->WriteString(u"Main\\Spaced", u" x ");
    Store->WriteString(u"Main\\Note", u"first\r\nsecond");
    Store->WriteString(u"Main\\Plain", u"1");
    Store->WriteString(u"\u00C4rger\\\u00D6l", u"\u00FC");
    Store->Flush();
    const std::string Written = ReadBytes(StringToUtf8(File));
    EXPECT_EQ(U8(Store->ReadString(u"Main\\a=b")), "eq");
    EXPECT_EQ(U8(Store->ReadString(u"Main\\Spaced")), " x ");
    EXPECT_EQ(U8(Store->ReadString(u"main\\PLAIN")), "1");
    EXPECT_EQ(U8(Store->ReadString(u"\u00E4rger\\\u00F6L")), "\u00FC"); // case beyond ASCII
    Store->Flush();
    EXPECT_EQ(ReadBytes(StringToUtf8(File)), Written);

    EXPECT_EQ(U8(Store->ReadString(u"Main\\Note")), "first\r\nsecond");

    // Another writer's newer values of those keys are kept at every later flush.
    TStorePtr Other = NewStore(File);
    Other->WriteString(u"Main\\Theirs", u"t");
    Other->WriteString(u"Main\\Note", u"theirs");
    Other->WriteString(u"Main\\Spaced", u"y");
    Other.reset();
    Store->WriteString(u"Main\\Plain", u"2");
    Store->Flush();
    Store->WriteString(u"Main\\Plain", u"3");
    Store->Flush();
    TStorePtr Read = NewStore(File);
    EXPECT_EQ(U8(Read->ReadString(u"Main\\Note")), "theirs");
    EXPECT_EQ(U8(Read->ReadString(u"Main\\Spaced")), "y");
    EXPECT_EQ(U8(Read->ReadString(u"Main\\Theirs")), "t");
    EXPECT_EQ(U8(Read->ReadString(u"Main\\Plain")), "3");
    EXPECT_EQ(U8(Read->ReadString(u"\u00C4rger\\\u00D6l")), "\u00FC");
}

// Keys added to sections in turn, so that a section grows where another follows it, each after
// its section's lines read from the file; deleted and written again, they stay in their sections,
// in order.
TEST_F(AppIniStorage, LinesAddedToSectionsInTurnStayInTheirSections) {
    Store.reset();
    WriteBytes(StringToUtf8(File), "[A]\r\nFirst=a\r\n[B]\r\nFirst=b\r\n[C]\r\nFirst=c\r\n");
    Store = NewStore(File);
    const int N = 3000;
    for (int I = 0; I < N; ++I)
        for (const char16_t* S : {u"A", u"B", u"C"})
            Store->WriteInteger(String(S) + u"\\K" + IntToStr(I), I);
    for (int I = 0; I < N; I += 2)
        Store->DeleteValue(u"B\\K" + IntToStr(I));
    Store->WriteInteger(u"B\\K0", -1);
    EXPECT_EQ(Store->ReadInteger(u"A\\K2999"), 2999);
    EXPECT_FALSE(Store->ValueStored(u"B\\K2"));
    Store->Flush();
    const std::vector<std::string> Lines = FileLines(File);
    std::vector<std::string> Expected;
    for (const char* S : {"A", "B", "C"}) {
        Expected.push_back(std::string("[") + S + "]");
        Expected.push_back(std::string("First=") + char(std::tolower(S[0])));
        for (int I = 0; I < N; ++I)
            if (S[0] != 'B' || I % 2) Expected.push_back("K" + std::to_string(I) + "=" + std::to_string(I));
        if (S[0] == 'B') Expected.push_back("K0=-1");
        Expected.push_back("");
    }
    EXPECT_EQ(Lines, Expected);
}

// A large settings file costs memory in proportion to its size, whatever its shape: many keys, many
// small sections (each section once cost an empty list's room of many lines and a second copy of
// the whole document was kept for merging), one long value. Measured in the test's own process as
// the growth of the resident high-water mark while the store reads the file, and again with the
// flush at its close, which composes the text it writes beside the text it read.
TEST(LargeSettingsFile, CostsMemoryInProportionToItsSize) {
    TTempFolder Folder;
    const std::size_t Size = 4 << 20;
    const struct {
        const char* Name;
        std::function<std::string(int)> Line;
        const char16_t* Probe;
    } Shapes[] = {
        {"many keys",
         [](int I) { return std::string(I ? "" : "[Main]\r\n") + "Key" + std::to_string(I) + "=value\r\n"; },
         u"Main\\Key0"},
        {"many sections", [](int I) { return "[S" + std::to_string(I) + "]\r\nKey=v\r\n"; }, u"S0\\Key"},
        {"one long value", [](int I) { return I ? std::string(1 << 16, 'x') : "[Main]\r\nKey="; },
         u"Main\\Key"},
    };
    for (const auto& S : Shapes) {
        std::string Bytes;
        for (int I = 0; Bytes.size() < Size; ++I)
            Bytes += S.Line(I);
        const String File = Folder / "Morvane.sto";
        WriteBytes(StringToUtf8(File), Bytes);
        HeapInUse(); // what the shape before freed goes back first
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const long Before = ProcessStatusKiB("VmRSS:");
        long Read = 0;
        {
            TStorePtr Store = NewStore(File);
            EXPECT_TRUE(Store->ValueStored(S.Probe)) << S.Name;
            Read = ProcessStatusKiB("VmHWM:") - Before;
        }
        const long Closed = ProcessStatusKiB("VmHWM:") - Before;
        // Under the address sanitizer resident memory says nothing about what the store keeps;
        // the ordinary build checks it.
        if (AddressSanitizerRuns()) continue;
        const long KiB = long(Size / 1024);
        EXPECT_LT(Read, KiB * 3) << S.Name << ": " << Read << " KiB for " << KiB << " KiB read";
        EXPECT_LT(Closed, KiB * 5) << S.Name << ": " << Closed << " KiB for " << KiB
                                   << " KiB read and written";
    }
}

// A deletion that finds nothing leaves every section as it was, a large one included.
TEST_F(AppIniStorage, ADeletionThatFindsNothingKeepsEverySection) {
    const std::vector<std::function<void(TKitAppIniFileStorage&)>> Deletions = {
        [](TKitAppIniFileStorage& S) { S.DeleteValue(u"Prog\\Missing"); },
        [](TKitAppIniFileStorage& S) { S.DeleteSubTree(u"Absent\\Folder"); },
        [](TKitAppIniFileStorage& S) { S.DeleteValue(u"Absent\\Folder\\Value"); },
    };
    for (size_t I = 0; I < Deletions.size(); ++I) {
        std::string Text = "[Prog]\r\n";
        for (int V = 0; V < 12; ++V)
            Text += "V" + std::to_string(V) + "=1\r\n";
        WriteBytes(Temp.Sys("large.ini"), Text);
        TStorePtr S = NewStore(Temp / "large.ini");
        Deletions[I](*S);
        EXPECT_EQ(U8(S->ReadString(u"Prog\\V0", u"absent")), "1") << I;
        S->WriteString(u"Prog\\V11", u"2");
        S.reset();
        EXPECT_EQ(FileLines(Temp / "large.ini").size(), 14u) << I << ": one line per key";
        EXPECT_EQ(U8(NewStore(Temp / "large.ini")->ReadString(u"Prog\\V11")), "2") << I;
    }
}

// A NUL is refused with the store's error; the file stays one the next start reads.
TEST_F(AppIniStorage, AValueWithANulIsRefusedAndTheFileStaysReadable) {
    Store->WriteString(u"S\\Before", u"kept");
    EXPECT_THROW(Store->WriteString(u"S\\Nul", String(u"a\0b", 3)), EKitAppStorageError);
    Store.reset();
    TStorePtr Again = NewStore(File);
    EXPECT_EQ(U8(Again->ReadString(u"S\\Before")), "kept");
    EXPECT_EQ(U8(Again->ReadString(u"S\\Nul", u"absent")), "absent");
}

// A file read in Windows-1252 stays so while it holds what is written; a character it cannot
// hold makes it UTF-8 rather than "?".
TEST_F(AppIniStorage, AnEightBitFileTakesEveryCharacterWritten) {
    Store.reset();
    WriteBytes(Temp.Sys("ansi.ini"), "[S]\r\nName=\xE4\r\n");
    {
        TStorePtr S = NewStore(Temp / "ansi.ini");
        S->WriteString(u"S\\Projects", u"/home/u/Проекты");
    }
    EXPECT_EQ(ReadBytes(Temp.Sys("ansi.ini")),
              "[S]\r\nName=\xC3\xA4\r\nProjects=/home/u/\xD0\x9F\xD1\x80\xD0\xBE"
              "\xD0\xB5\xD0\xBA\xD1\x82\xD1\x8B\r\n\r\n");
    TStorePtr Again = NewStore(Temp / "ansi.ini");
    EXPECT_EQ(U8(Again->ReadString(u"S\\Projects")), "/home/u/Проекты");
    EXPECT_EQ(U8(Again->ReadString(u"S\\Name")), "\u00E4");
}

namespace {

enum TWriteRoad { wrStore, wrStoreAfterAnother, wrMemIniFile, wrProfile };

struct TRoundTripCase {
    const char* Name;
    TWriteRoad Road;
    std::string Start;   // the file the writer reads
    std::string Another; // what another program writes over it once the store has read it
    String Section;      // where the writer adds a key of its own at each write
    std::vector<std::pair<String, String>> Values; // as the file reads after every write
    TEncoding* Read; // as the settings document reads the file after every write
};

std::string EncodingName(const TEncoding* E) {
    return E == nullptr             ? "UTF-8 without a mark"
           : E == TEncoding::UTF8() ? "UTF-8 with a mark"
           : E == TEncoding::ANSI() ? "Windows-1252"
                                    : "another";
}

// A section whose name holds U+FEFF (EF BB BF in the middle of the file), with a value beyond ASCII.
const String Marked = u"\uFEFFS";
const std::string MarkedFile = "[\xEF\xBB\xBFS]\r\nk=\xC3\xA4\r\n";
const std::vector<std::pair<String, String>> MarkedValues = {{Marked + u"\\k", u"\u00E4"}};

const TRoundTripCase RoundTripCases[] = {
    {"the store's flush", wrStore, MarkedFile, "", Marked, MarkedValues, nullptr},
    {"the store's flush, from a file with a byte-order mark", wrStore, "\xEF\xBB\xBF" + MarkedFile, "",
     Marked, MarkedValues, TEncoding::UTF8()},
    {"the store's flush over another program's UTF-8",
     wrStoreAfterAnother,
     "[S]\r\nk=\xE4\r\n",
     "[S]\r\nk=\xC3\xA4\r\n[T]\r\nv=\xC3\xA9\r\n",
     u"S",
     {{u"S\\k", u"\u00E4"}, {u"T\\v", u"\u00E9"}},
     nullptr},
    {"the store's flush over another program's UTF-8 with a byte-order mark",
     wrStoreAfterAnother,
     "[S]\r\nk=\xE4\r\n",
     "\xEF\xBB\xBF[S]\r\nk=\xC3\xA4\r\n[T]\r\nv=\xC3\xA9\r\n",
     u"S",
     {{u"S\\k", u"\u00E4"}, {u"T\\v", u"\u00E9"}},
     TEncoding::UTF8()},
    // Read as Windows-1252 for the comment's byte; in that code page without the comment its bytes
    // would be UTF-8, and read back as other text.
    {"the store's flush, from Windows-1252 that would read as UTF-8",
     wrStore,
     "; caf\xE9\r\n[\xEF\xBB\xBFS]\r\nk=\xC3\xA4\r\n",
     "",
     u"\u00EF\u00BB\u00BFS",
     {{u"\u00EF\u00BB\u00BFS\\k", u"\u00C3\u00A4"}},
     nullptr},
    {"the layer's UpdateFile", wrMemIniFile, MarkedFile, "", Marked, MarkedValues, nullptr},
    {"WritePrivateProfileString", wrProfile, MarkedFile, "", Marked, MarkedValues, nullptr},
};

} // namespace

// A settings file written back on each road reads as the text that was read and written, in the
// encoding it was read in where that encoding holds it: read back twice, each time after a write.
TEST_F(AppIniStorage, AFileWrittenBackReadsAsItWasReadOnEveryRoad) {
    Store.reset();
    const std::string Sys = StringToUtf8(File);
    for (const TRoundTripCase& C : RoundTripCases) {
        SCOPED_TRACE(C.Name);
        WriteBytes(Sys, C.Start);
        std::vector<std::pair<String, String>> Expected = C.Values;
        for (const String New : {u"first", u"second"}) {
            if (C.Road == wrMemIniFile) {
                TMemIniFile Ini(File);
                Ini.WriteString(C.Section, New, New);
                Ini.UpdateFile();
            } else if (C.Road == wrProfile) {
                ASSERT_TRUE(WritePrivateProfileString(C.Section, New, New, File));
            } else {
                TStorePtr S = NewStore(File);
                S->WriteString(C.Section + u"\\" + New, New);
                if (C.Road == wrStoreAfterAnother && New == u"first") {
                    // Saved as editors save: a new file in its place.
                    WriteBytes(Sys + ".new", C.Another);
                    ASSERT_EQ(std::rename((Sys + ".new").c_str(), Sys.c_str()), 0);
                }
            }
            Expected.emplace_back(C.Section + u"\\" + New, New);
            TKitIniDocument Read;
            Read.LoadFromFile(File);
            EXPECT_EQ(EncodingName(Read.Encoding()), EncodingName(C.Read)) << Hex(ReadBytes(Sys));
            for (const auto& [Path, Value] : Expected) {
                const size_t Cut = Path.rfind(u'\\');
                EXPECT_EQ(U8(Read.ReadString(Path.substr(0, Cut), Path.substr(Cut + 1), u"(none)")),
                          U8(Value))
                    << U8(Path) << " in " << Hex(ReadBytes(Sys));
            }
        }
    }
}

// With blanks kept, whatever the reader trims at a value's ends survives the file.
TEST_F(AppIniStorage, KeptBlanksIncludeTabsAndControlCharacters) {
    Store->IniStorageOptions()->SetPreserveLeadingTrailingBlanks(true);
    const std::vector<String> Values = {u"x\t", u"\tx", u"x\x01", u"\x1fx", u" x\t", u"\t"};
    for (size_t I = 0; I < Values.size(); ++I)
        Store->WriteString(u"Q\\V" + IntToStr(int(I)), Values[I]);
    TStorePtr Again = Reopen();
    Again->IniStorageOptions()->SetPreserveLeadingTrailingBlanks(true);
    for (size_t I = 0; I < Values.size(); ++I)
        EXPECT_EQ(Again->ReadString(u"Q\\V" + IntToStr(int(I))), Values[I]) << I;
}
