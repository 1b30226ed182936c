// Form placement and form storage on real forms and real INI files: quitting and starting again
// keeps stored properties, values and placements; the version check, the never-shown form, the
// refused close, the tracking limits; damaged and read-only settings files.

#include "settings/KitFormStorage.h"
#include "settings/KitPropStorage.h"
#include "settings/UtilConvert.h"

#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/gui/Questions.h"
#include "platform/gui/StdCtrls.h"

#include "StoreSupport.h"

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

// A form as the options dialog is made: an INI store, a form storage and a few controls whose
// properties it keeps. Its creation handler names the storage path and the file.
class TStoredForm : public TForm {
public:
    // The store and the form storage are made in the form's build. The three controls are the ones
    // the valid stored property lines name.
    TKitAppIniFileStorage* appIniStor = nullptr;
    TKitFormStorage* fs1 = nullptr;
    TCheckBox* chkConst = nullptr;
    TEdit* edPathToArduino = nullptr;
    TListBox* lstSelectedBoards = nullptr;

    // Extra runs inside the build after the property lines are added, so a test can set the
    // storage's version, options, values or handlers before anything is loaded.
    TStoredForm(const String& File, const String& Section, TPlacementOptions Options,
                const std::function<void(TStoredForm*)>& Extra = {})
        : TForm(nullptr) {
        BuildForm([&] {
            SetName(u"frmOptions");
            SetBounds(100, 120, 400, 300);
            appIniStor = new TKitAppIniFileStorage(this);
            appIniStor->SetName(u"appIniStor");
            appIniStor->SetLocation(flCustom);
            fs1 = new TKitFormStorage(this);
            fs1->SetName(u"fs1");
            fs1->SetAppStorage(appIniStor);
            fs1->SetOptions(Options);
            chkConst = new TCheckBox(this);
            chkConst->SetName(u"chkConst");
            chkConst->SetParent(this);
            edPathToArduino = new TEdit(this);
            edPathToArduino->SetName(u"edPathToArduino");
            edPathToArduino->SetParent(this);
            lstSelectedBoards = new TListBox(this);
            lstSelectedBoards->SetName(u"lstSelectedBoards");
            lstSelectedBoards->SetParent(this);
            // Of the five lines, only three stay valid: "gone.Text" names no component on the form
            // and "no point" has no dot to split at. The blanks around " edPathToArduino . Text "
            // are later expected to be gone.
            for (const char16_t* Line : {u"chkConst.Checked", u" edPathToArduino . Text ",
                                         u"lstSelectedBoards.Items", u"gone.Text", u"no point"})
                fs1->StoredProps()->Add(Line);
            if (Extra) Extra(this);
            // File and Section are captured by value because the handler runs after the
            // constructor's parameters are gone. The storage path and file are set only at
            // creation; the values themselves are first read when the form is shown.
            OnCreate = [this, File, Section](TObject*) {
                fs1->SetAppStoragePath(Section);
                appIniStor->SetFileName(File);
            };
        });
    }
};

struct TFormStorageTest : ::testing::Test {
    TTempFolder Temp;
    // The settings file lies in the temporary folder, while the section is that folder's path
    // itself, so the INI section header is the path in brackets.
    String File = Temp / "Morvane.opt";
    String Section = Temp.Dir(); // the program folder, as the programs use it

    // Builds a line as the INI file holds it, for example Key("Flags", "0") gives "Flags=0".
    std::string Key(const std::string& Name, const std::string& Value) { return Name + "=" + Value; }
    std::string SectionLine() { return "[" + U8(Section) + "]"; }
};

} // namespace

TEST_F(TFormStorageTest, QuittingAndStartingAgainKeepsPropertiesAndPlacement) {
    {
        auto Form = std::make_unique<TStoredForm>(File, Section, TPlacementOptions{fpLocation});
        // Lines naming no component, or not splitting, are gone once the form is loaded.
        EXPECT_EQ(Form->fs1->StoredProps()->Count(), 3);
        Form->SetBounds(140, 160, 400, 300);
        Form->Show();
        Form->chkConst->SetChecked(true);
        Form->edPathToArduino->SetText(u"/usr/share/arduino");
        Form->lstSelectedBoards->Items()->Add(u"uno");
        Form->lstSelectedBoards->Items()->Add(u"mega");
        // CloseQuery must allow the close, since that is when the storage saves the values and
        // placement.
        ASSERT_TRUE(Form->CloseQuery());
    } // the store writes its file when it goes

    const String S = Section;
    EXPECT_TRUE(HasLine(File, SectionLine()));
    // Property keys join component and property with an underscore. NormPos is left, top, right,
    // bottom: bounds 140, 160 with size 400 by 300 give 140,160,540,460. It is written once plain
    // and once with the screen-size suffix.
    for (const std::string& Line :
         {Key("FormVersion", "0"), Key("chkConst_Checked", "TRUE"),
          Key("edPathToArduino_Text", "/usr/share/arduino"), Key("Flags", "0"), Key("PixelsPerInch", "96"),
          Key("NormPos", "140,160,540,460"), Key("NormPos" + U8(ScreenSizeSuffix()), "140,160,540,460")})
        EXPECT_TRUE(HasLine(File, Line)) << Line;
    // A string list gets a subsection of its own, named section, backslash, key, rather than a
    // single line.
    EXPECT_TRUE(HasLine(File, "[" + U8(S) + "\\lstSelectedBoards_Items]"));
    for (const auto& Line : FileLines(File))
        EXPECT_NE(Line.rfind("ShowCmd", 0), 0u) << "fpLocation alone writes no show state";

    auto Again = std::make_unique<TStoredForm>(File, Section, TPlacementOptions{fpLocation});
    EXPECT_FALSE(Again->chkConst->Checked()); // nothing read before the first show
    // A size different from the stored one shows that fpLocation restores only left and top.
    Again->SetBounds(0, 0, 380, 280);
    Again->Show();
    EXPECT_TRUE(Again->chkConst->Checked());
    EXPECT_EQ(U8(Again->edPathToArduino->Text()), "/usr/share/arduino");
    EXPECT_EQ(Again->lstSelectedBoards->Items()->Count(), 2);
    // Location only: the stored left and top with the form's own size. (The offscreen platform
    // may add its 2-pixel frame to a shown window's position.)
    EXPECT_NEAR(Again->Left(), 140, 2);
    EXPECT_NEAR(Again->Top(), 160, 2);
    EXPECT_EQ(Again->Width(), 380);
    EXPECT_EQ(Again->Height(), 280);
}

TEST_F(TFormStorageTest, MainWindowStorageKeepsPropertiesAndNoPlacementKey) {
    {
        // With no placement options, the stored properties are still written, but no placement key
        // of any kind is.
        TStoredForm Form(File, Section, TPlacementOptions{});
        Form.Show();
        Form.chkConst->SetChecked(true);
        Form.Close();
    }
    EXPECT_TRUE(HasLine(File, "FormVersion=0"));
    EXPECT_TRUE(HasLine(File, "chkConst_Checked=TRUE"));
    for (const auto& Line : FileLines(File))
        for (const char* Placement : {"ShowCmd", "Flags", "NormPos", "MinMaxPos", "PixelsPerInch"})
            EXPECT_NE(Line.rfind(Placement, 0), 0u) << Line;
}

// fpvcCheckEqual restores only when the stored version equals the form's, fpvcCheckGreaterEqual
// when it is at least the form's, and fpvcNocheck always.
TEST_F(TFormStorageTest, VersionCheckDecidesWhetherStoredContentIsRead) {
    struct {
        TKitFormPlacementVersionCheck Check;
        int Stored, Version;
        bool Restored;
    } const Cases[] = {
        {fpvcCheckEqual, 1, 2, false},       {fpvcCheckEqual, 2, 2, true},
        {fpvcCheckGreaterEqual, 3, 2, true}, {fpvcCheckGreaterEqual, 1, 2, false},
        {fpvcNocheck, 1, 2, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "check " << int(C.Check) << " stored " << C.Stored);
        {
            TStorePtr Store = NewStore(File);
            // The leading backslash makes the key absolute in the store. The store goes at the end
            // of the block, so the file exists before the form opens it.
            Store->WriteInteger(u"\\" + Section + u"\\FormVersion", C.Stored);
            Store->WriteBoolean(u"\\" + Section + u"\\chkConst_Checked", true);
        }
        {
            TStoredForm Form(File, Section, {}, [&](TStoredForm* F) {
                F->fs1->SetVersion(C.Version);
                F->fs1->SetVersionCheck(C.Check);
            });
            Form.Show();
            EXPECT_EQ(Form.chkConst->Checked(), C.Restored);
            Form.Close();
        }
        // A rejected version is overwritten by the next save with the current state.
        EXPECT_TRUE(HasLine(File, C.Check == fpvcNocheck ? "FormVersion=" + std::to_string(C.Stored)
                                                         : "FormVersion=" + std::to_string(C.Version)));
        // An unrestored checkbox keeps its unchecked start and is saved as FALSE, overwriting the
        // seeded TRUE.
        EXPECT_TRUE(HasLine(File, C.Restored ? "chkConst_Checked=TRUE" : "chkConst_Checked=FALSE"));
        // Removing the file lets each case start from its own seeded values alone.
        std::remove(U8(File).c_str());
    }
}

TEST_F(TFormStorageTest, AFormNeverShownWritesOnlyItsVersion) {
    // Forms are freed with delete, which runs their destroy handler.
    std::make_unique<TStoredForm>(File, Section, TPlacementOptions{fpState, fpSize, fpLocation}).reset();
    // The file holds only the section header, FormVersion=0 and the empty piece after the final
    // line end: no placement and no property values.
    EXPECT_EQ(FileLines(File), (std::vector<std::string>{SectionLine(), "FormVersion=0", ""}));
}

TEST_F(TFormStorageTest, AWindowPlacedAtItsFirstShowingWritesWhatARestoreAtOnceWrites) {
    // Restored while hidden, once with the window placed at once and once at the first showing,
    // from the same file: saved unseen, or shown and closed, the files written are the same.
    auto Run = [&](bool Seeded, bool Later, bool Shown) -> std::string {
        // Each run starts with no settings file, so the four runs compared never see each other's
        // output.
        std::remove(U8(File).c_str());
        if (Seeded) {
            TStorePtr Store = NewStore(File);
            Store->WriteString(u"\\" + Section + u"\\NormPos", u"140,160,540,460");
            Store->WriteInteger(u"\\" + Section + u"\\PixelsPerInch", 96);
            Store->WriteBoolean(u"\\" + Section + u"\\chkConst_Checked", true);
        }
        {
            TStoredForm Form(File, Section, TPlacementOptions{fpLocation},
                             [&](TStoredForm* F) { F->fs1->SetPlaceWindowOnShow(Later); });
            // Restores while the form is still hidden, before any Show.
            Form.fs1->RestoreFormPlacement();
            EXPECT_EQ(Form.chkConst->Checked(), Seeded); // the values at once either way
            // Placing at once allocates the window handle. Placing later leaves no handle and
            // marks the placement pending until the first Show.
            EXPECT_EQ(Form.HandleAllocated(), !Later);
            EXPECT_EQ(Form.fs1->WindowPlacePending(), Later);
            if (Shown) {
                Form.Show();
                EXPECT_FALSE(Form.fs1->WindowPlacePending());
                // Unseeded, the form keeps the 100, 120 position set in its build.
                EXPECT_NEAR(Form.Left(), Seeded ? 140 : 100, 2);
                EXPECT_NEAR(Form.Top(), Seeded ? 160 : 120, 2);
                EXPECT_TRUE(Form.CloseQuery());
                Form.Close();
            } else {
                // An unshown form is never closed, so the placement is saved and flushed directly.
                Form.fs1->SaveFormPlacement();
                Form.appIniStor->Flush();
            }
        }
        return ReadBytes(StringToUtf8(File));
    };
    for (const bool Seeded : {false, true})
        for (const bool Shown : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stored place " << Seeded << ", shown " << Shown);
            const std::string AtOnce = Run(Seeded, false, Shown);
            // The deferred run must write exactly the bytes of the run that placed at once, for
            // each combination of seeded and shown.
            EXPECT_EQ(Run(Seeded, true, Shown), AtOnce);
            EXPECT_NE(AtOnce.find("NormPos="), std::string::npos) << AtOnce;
        }
}

TEST_F(TFormStorageTest, ARefusedCloseSavesNothing) {
    // The handler refuses every close, so CloseQuery returns false and the storage must not save.
    TStoredForm Form(File, Section, {}, [](TStoredForm* F) {
        F->OnCloseQuery = [](TObject*, bool& CanClose) { CanClose = false; };
    });
    Form.Show();
    Form.chkConst->SetChecked(true);
    EXPECT_FALSE(Form.CloseQuery());
    // Flushing writes whatever the store holds, so a missing TRUE line shows that nothing was
    // saved rather than merely not yet written.
    Form.appIniStor->Flush();
    EXPECT_FALSE(HasLine(File, "chkConst_Checked=TRUE"));
}

// A stored value goes through a store's collections as its text and comes back as a string value
// of that text, whatever kind it had.
TEST_F(TFormStorageTest, StoredValuesComeBackThroughAStoresCollectionAsText) {
    // Each value is paired with the text it is stored as: Int64 42 as "42" and true as "True".
    const std::pair<TKitStoredValueData, String> Cases[] = {
        {String(u"text"), u"text"},
        {Int64(42), u"42"},
        {true, u"True"},
        {String(u"\u00e4 = \u00df"), u"\u00e4 = \u00df"},
    };
    // A value that is not empty is stored, also where the store leaves out what is at its default.
    for (const bool StoreDefaults : {true, false}) {
        SCOPED_TRACE(StoreDefaults ? "defaults stored" : "defaults left out");
        TKitStoredValues Written(nullptr);
        for (const auto& [Value, Text] : Cases) {
            TKitStoredValue* V = Written.Add();
            // Names the items V0 to V3 by their index, which the read check compares against.
            V->SetName(u"V" + IntToStr(V->Index()));
            V->SetValue(Value);
        }
        DeleteFile(File);
        TStorePtr Store = NewStore(File);
        // Runs once storing defaults and once leaving them out; every value here is non-empty, so
        // the written lines must not differ.
        Store->StorageOptions()->SetStoreDefaultValues(StoreDefaults);
        Store->WriteCollection(u"Values", &Written);
        Store->Flush();
        EXPECT_TRUE(HasLine(File, "Value=42"));
        TKitStoredValues Read(nullptr);
        // ReadCollection returns the number of items it read, four here.
        EXPECT_EQ(NewStore(File)->ReadCollection(u"Values", &Read), int(std::size(Cases)));
        ASSERT_EQ(Read.Count(), int(std::size(Cases)));
        for (int I = 0; I < Read.Count(); ++I) {
            EXPECT_EQ(U8(Read.Items(I)->Name()), "V" + std::to_string(I));
            // Each value reads back as a string of its text, so 42 returns as String "42" and not
            // as Int64.
            EXPECT_TRUE(Read.Items(I)->Value() == TKitStoredValueData(Cases[I].second)) << I;
        }
    }
}

TEST_F(TFormStorageTest, StoredValuesRoundTripByKindAndScrambled) {
    // Declares five values holding zero, false or empty of each kind. The key string given to the
    // fifth makes it stored as XorToHex of key and value rather than as plain text.
    auto Values = [](TStoredForm* F) {
        TKitStoredValues* V = F->fs1->StoredValues();
        V->SetPath(u"Values");
        const std::pair<const char16_t*, TKitStoredValueData> Items[] = {{u"Count", Int64(0)},
                                                                         {u"Ratio", 0.0},
                                                                         {u"Flag", false},
                                                                         {u"Name", String()},
                                                                         {u"Secret", String()}};
        for (const auto& [Name, Value] : Items) {
            TKitStoredValue* I = V->Add();
            I->SetName(Name);
            I->SetValue(Value);
        }
        V->Items(4)->SetKeyString(u"key");
    };
    {
        TStoredForm Form(File, Section, {}, Values);
        Form.Show();
        TKitStoredValues* V = Form.fs1->StoredValues();
        V->Items(0)->SetValue(Int64(7));
        V->Items(1)->SetValue(2.5);
        V->Items(2)->SetValue(true);
        V->Items(3)->SetValue(String(u"uno"));
        V->Items(4)->SetValue(String(u"pw"));
        // "NAME" collides with "Name" despite the letter case. The refused rename raises and
        // leaves the old name in place.
        EXPECT_EQ(U8(ThrownMessage<EKitException>([&] { V->Items(0)->SetName(u"NAME"); })),
                  "String list does not allow duplicates");
        EXPECT_EQ(U8(V->Items(0)->Name()), "Count"); // the refused name is not taken
        Form.Close();
    }
    EXPECT_TRUE(HasLine(File, "Count=7"));
    EXPECT_TRUE(HasLine(File, "Name=uno"));
    // The scrambled line must equal XorToHex applied to the same key and text.
    EXPECT_TRUE(HasLine(File, "Secret=" + U8(XorToHex(u"key", u"pw"))));
    // The second form declares the same kinds, so the stored text converts back to Int64, double,
    // bool and String.
    TStoredForm Again(File, Section, {}, Values);
    Again.Show();
    TKitStoredValues* V = Again.fs1->StoredValues();
    EXPECT_EQ(V->Items(0)->Value(), TKitStoredValueData(Int64(7)));
    EXPECT_EQ(V->Items(1)->Value(), TKitStoredValueData(2.5));
    EXPECT_EQ(V->Items(2)->Value(), TKitStoredValueData(true));
    EXPECT_EQ(V->Items(3)->Value(), TKitStoredValueData(String(u"uno")));
    EXPECT_EQ(V->Items(4)->Value(), TKitStoredValueData(String(u"pw")));
}

// A number wider than 32 bits is kept whole, as its text, whatever the value holds when read and
// whether a value that does not convert reads as the default.
TEST_F(TFormStorageTest, AWideNumberIsStoredWhole) {
    // Runs both with and without falling back to the default when a read does not convert; a wide
    // number must read back whole in both.
    for (const bool DefaultIfError : {false, true}) {
        SCOPED_TRACE(DefaultIfError ? "default if a read does not convert" : "raising");
        auto Values = [DefaultIfError](TStoredForm* F) {
            F->appIniStor->StorageOptions()->SetDefaultIfReadConvertError(DefaultIfError);
            TKitStoredValues* V = F->fs1->StoredValues();
            V->SetPath(u"Values");
            for (const char16_t* Name : {u"Big", u"Small", u"Low"}) {
                TKitStoredValue* I = V->Add();
                I->SetName(Name);
                I->SetValue(Int64(0));
            }
        };
        {
            TStoredForm Form(File, Section, {}, Values);
            Form.Show();
            TKitStoredValues* V = Form.fs1->StoredValues();
            // 5000000000 and -5000000000 lie outside the 32-bit range of -2147483648 to
            // 2147483647, while -12 fits inside it.
            V->Items(0)->SetValue(Int64(5000000000));
            V->Items(1)->SetValue(Int64(-12));
            V->Items(2)->SetValue(Int64(-5000000000));
            Form.Close();
        }
        EXPECT_TRUE(HasLine(File, "Big=5000000000"));
        EXPECT_TRUE(HasLine(File, "Small=-12"));
        TStoredForm Again(File, Section, {}, Values);
        Again.Show();
        TKitStoredValues* V = Again.fs1->StoredValues();
        EXPECT_EQ(V->Items(0)->Value(), TKitStoredValueData(Int64(5000000000)));
        EXPECT_EQ(V->Items(1)->Value(), TKitStoredValueData(Int64(-12)));
        EXPECT_EQ(V->Items(2)->Value(), TKitStoredValueData(Int64(-5000000000)));
    }
}

TEST_F(TFormStorageTest, ActiveControlAloneRestoresOnlyTheFocus) {
    {
        TStorePtr Store = NewStore(File);
        // Seeds both a focus and a placement, so the test can show that only the focus is used.
        Store->WriteString(u"\\" + Section + u"\\ActiveControl", u"edPathToArduino");
        Store->WriteString(u"\\" + Section + u"\\NormPos", u"1,2,300,400");
    }
    TStoredForm Form(File, Section, TPlacementOptions{fpActiveControl});
    Form.Show();
    EXPECT_EQ(Form.ActiveControl(), Form.edPathToArduino);
    // 100 is the Left set in the build, so the seeded NormPos of 1,2,300,400 was ignored.
    EXPECT_EQ(Form.Left(), 100); // no placement read
    Form.Close();
    Form.appIniStor->Flush();
    // With fpActiveControl alone, closing writes no placement lines, so no Flags line appears.
    EXPECT_FALSE(HasLine(File, "Flags=0"));
}

TEST_F(TFormStorageTest, PreventResizePinsTheSizeAndBlocksBorderDrags) {
    TStoredForm Form(File, Section, {});
    Form.Show();
    // The window's own answer to a hit test, as a frame would give it.
    LRESULT Hit = HTCLIENT;
    // The form's own window procedure is kept so the wrapper can call it and it can be put back at
    // the end.
    TWndMethod Own = Form.WindowProc();
    // Calling Own first and then overriding the result lets the test choose what the frame answers
    // to a hit test.
    Form.SetWindowProc([&](TMessage& M) {
        Own(M);
        if (M.Msg == WM_NCHITTEST) M.Result = Hit;
    });
    // The window is hooked only while resizing is prevented; before that, it is not.
    EXPECT_FALSE(Form.fs1->WindowHooked());
    Form.fs1->SetPreventResize(true);
    struct {
        LRESULT Own, Seen;
    } const Hits[] = {
        {HTLEFT, HTNOWHERE}, {HTBOTTOMRIGHT, HTNOWHERE}, {HTCAPTION, HTCAPTION}, {HTCLIENT, HTCLIENT}};
    for (const auto& H : Hits) {
        Hit = H.Own;
        EXPECT_EQ(Form.Perform(WM_NCHITTEST), H.Seen) << H.Own;
    }
    EXPECT_TRUE(Form.fs1->WindowHooked());
    EXPECT_FALSE(Form.BorderIcons().Contains(biMaximize));
    Form.SetBounds(Form.Left(), Form.Top(), 600, 500);
    // The size stays at the build's 400 by 300 although 600 by 500 was asked for.
    EXPECT_EQ(Form.Width(), 400);
    EXPECT_EQ(Form.Height(), 300);
    Form.fs1->SetPreventResize(false);
    EXPECT_FALSE(Form.fs1->WindowHooked());
    // Allowing resizing again unhooks the window and gives back the maximize icon.
    EXPECT_TRUE(Form.BorderIcons().Contains(biMaximize));
    Form.SetWidth(600);
    EXPECT_EQ(Form.Width(), 600);
    // Puts the original window procedure back before the form is destroyed.
    Form.SetWindowProc(Own);
}

TEST_F(TFormStorageTest, MinimumTrackWidthHoldsTheFormAtLeastThatWide) {
    TStoredForm Form(File, Section, {});
    Form.Show();
    // Setting a minimum track width hooks the window; setting it back to 0 unhooks it.
    Form.fs1->MinMaxInfo()->SetMinTrackWidth(300);
    EXPECT_TRUE(Form.fs1->WindowHooked());
    Form.SetWidth(200);
    // The 200 asked for is raised to the minimum of 300.
    EXPECT_EQ(Form.Width(), 300);
    Form.SetHeight(100); // the other limits stay the system's
    EXPECT_EQ(Form.Height(), 100);
    Form.fs1->MinMaxInfo()->SetMinTrackWidth(0);
    EXPECT_FALSE(Form.fs1->WindowHooked());
    Form.SetWidth(200);
    EXPECT_EQ(Form.Width(), 200);
}

TEST_F(TFormStorageTest, ADamagedSettingsFileIsReportedAndLeftAsItWas) {
    // A UTF-16 file cut in the middle of a character cannot be read as settings.
    std::string Damaged = "\xFF\xFE";
    // Iterating the literal's array includes its closing NUL, which is skipped. Every other
    // character becomes a byte followed by a zero byte, as UTF-16 little-endian.
    for (char C : "[Other]\r\nKeep=1\r\n")
        if (C) Damaged += std::string{C, '\0'};
    // One extra lone byte leaves an odd length, cutting the last character in half.
    Damaged += 'x';
    WriteBytes(U8(File), Damaged);
    TQuestionScript Script;
    // The scripted answer confirms the one message box, so the test runs without a person.
    Script.Answer(IDOK);
    {
        auto Form = std::make_unique<TStoredForm>(File, Section, TPlacementOptions{});
        Form->Show();
        Form->chkConst->SetChecked(true);
        Form->Close();
    }
    // Exactly one question is expected, naming the file and saying it cannot be read.
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_NE(U8(Script.Last().Text).find("cannot be read"), std::string::npos) << U8(Script.Last().Text);
    EXPECT_NE(U8(Script.Last().Text).find(U8(File)), std::string::npos);
    EXPECT_EQ(ReadBytes(U8(File)), Damaged); // not written over
}

TEST_F(TFormStorageTest, AReadOnlySettingsFileIsReportedAndLeftAsItWas) {
    {
        TStorePtr Store = NewStore(File);
        // A different section is written so the file has content whose bytes must stay unchanged.
        Store->WriteInteger(u"\\Other\\Keep", 1);
    }
    const std::string Before = ReadBytes(U8(File));
    ::chmod(U8(File).c_str(), 0444);
    ::chmod(Temp.Path().c_str(), 0755);
    // Root may write anything: the form and its store run as an unprivileged user in a child,
    // without showing a window.
    const int Code = RunInChild([&] {
        ::alarm(30);
        // A root child drops to group and user 65534 first. Exit codes 2 and 3 tell a failed drop
        // and a wrong message apart from success, which is 0.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
        auto Form = std::make_unique<TStoredForm>(File, Section, TPlacementOptions{});
        // Saving directly must raise EKitAppStorageError, whose message is checked to start as
        // shown.
        const String Message = ThrownMessage<EKitAppStorageError>([&] { Form->fs1->SaveFormPlacement(); });
        // The one form of a refused write.
        if (U8(Message).rfind("Cannot create file \"" + U8(File) + "\". Permission denied", 0) != 0) return 3;
        Form.reset(); // tries no second time, writes nothing
        return 0;
    });
    EXPECT_EQ(Code, 0);
    // The parent's file bytes must equal those read before the child ran.
    EXPECT_EQ(ReadBytes(U8(File)), Before);
}

// ---- Stored property lists ----------------------------------------------------------------------

TEST(StoredItems, SplitMakeAndRename) {
    struct {
        const char16_t* Line;
        bool Splits;
        const char* Component;
        const char* Property;
    } const Cases[] = {
        {u"chkConst.Checked", true, "chkConst", "Checked"},
        {u"  ed . Text ", true, "ed", "Text"},
        {u"a.b.c", true, "a", "b.c"},
        {u"nopoint", false, "", ""},
        {u".Text", false, "", ""},
        {u"ed.", false, "", ""},
    };
    for (const auto& C : Cases) {
        String Component, Property;
        // Splitting happens at the first dot and trims blanks, so "a.b.c" gives "a" and "b.c". An
        // empty component or property does not split.
        EXPECT_EQ(SplitStoredItem(C.Line, Component, Property), C.Splits) << U8(C.Line);
        if (!C.Splits) continue;
        EXPECT_EQ(U8(Component), C.Component);
        EXPECT_EQ(U8(Property), C.Property);
    }
    // An empty property gives an empty line instead of "a.".
    EXPECT_EQ(U8(MakeStoredItem(u"a", u"")), "");
    // Renaming keeps the property and drops the blanks. A line that does not split gives an empty
    // string.
    EXPECT_EQ(U8(RenameStoredItem(u" old . Text", u"new")), "new.Text");
    EXPECT_EQ(U8(RenameStoredItem(u"bad", u"new")), "");
}

TEST_F(TFormStorageTest, PropertyLinesFollowRenamesLetterCaseAndRemovals) {
    TStoredForm Form(File, Section, {}, [](TStoredForm* F) {
        F->fs1->StoredProps()->Add(u"CHKCONST.checked"); // other letter case, the same property twice
    });
    Form.Show();
    // The rename comes after loading, and the key written must use the new name.
    Form.chkConst->SetName(u"chkRenamed");
    Form.chkConst->SetChecked(true);
    Form.Close();
    Form.appIniStor->Flush();
    // The key uses the component's current name and the property's declared spelling.
    EXPECT_TRUE(HasLine(File, "chkRenamed_Checked=TRUE"));
    // Index 1 is the second of the valid lines, since "gone.Text" and "no point" were dropped
    // during loading.
    EXPECT_EQ(U8(Form.fs1->StoredProps()->Strings(1)), "edPathToArduino.Text"); // blanks gone
    // Deleting a component must remove every stored line that names it.
    delete Form.lstSelectedBoards;
    for (int I = 0; I < Form.fs1->StoredProps()->Count(); ++I)
        EXPECT_EQ(U8(Form.fs1->StoredProps()->Strings(I)).find("lstSelectedBoards"), std::string::npos);
}

// The active control is written only beside a placement: alone, it is only restored.
TEST_F(TFormStorageTest, ActiveControlIsWrittenOnlyBesideAPlacement) {
    for (const TPlacementOptions& Options :
         {TPlacementOptions{fpActiveControl}, TPlacementOptions{fpLocation, fpActiveControl}}) {
        // Each option set starts without a file, so the check sees only that run's output.
        std::remove(StringToUtf8(File).c_str());
        {
            TStoredForm Form(File, Section, Options);
            Form.Show();
            Form.edPathToArduino->SetFocus();
            ASSERT_EQ(Form.ActiveControl(), Form.edPathToArduino);
            Form.Close();
            Form.appIniStor->Flush();
        }
        // The ActiveControl line is present exactly when fpLocation is among the options.
        EXPECT_EQ(HasLine(File, "ActiveControl=edPathToArduino"), Options.Contains(fpLocation))
            << Options.Contains(fpLocation);
    }
}

// A form definition names each stored property's component by the name it has now.
TEST_F(TFormStorageTest, AFormDefinitionNamesRenamedComponentsAsTheyAreNow) {
    TStoredForm Form(File, Section, {});
    // The rename happens before writing, so the definition must carry the new name.
    Form.chkConst->SetName(u"chkRenamed");
    TMemoryStream Stream;
    TWriter Writer(&Stream);
    Writer.WriteComponent(&Form);
    EXPECT_EQ(U8(Form.fs1->StoredProps()->Strings(0)), "chkRenamed.Checked");
    const std::string Bytes(reinterpret_cast<const char*>(Stream.Memory()), size_t(Stream.Size()));
    const std::u16string Wide = u"chkRenamed.Checked";
    const std::string Narrow = "chkRenamed.Checked";
    const std::string WideBytes(reinterpret_cast<const char*>(Wide.data()), Wide.size() * 2);
    // The line is accepted whether the definition holds it as 8-bit text or as UTF-16
    // little-endian bytes.
    EXPECT_TRUE(Bytes.find(Narrow) != std::string::npos || Bytes.find(WideBytes) != std::string::npos);
    // The old component name must not remain anywhere in the definition.
    EXPECT_EQ(Bytes.find("chkConst.Checked"), std::string::npos);
}
