// Finding ports, the port picker, the port setup dialog and the saved port settings file, with
// real pseudo-terminal ports and one held by another process.

#include "serial/ComPortSetup.h"
#include "serial/ComScan.h"

#include "support/ThreadTestSupport.h"
#include "support/PtyPair.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/StdRegex.h"

#include "platform/base/Ini.h"
#include "platform/gui/Questions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The device a test port's link leads to, as the lists show it.
std::string DeviceOf(const std::string& Link) {
    // std::filesystem::canonical follows every link to the real path, so the expected entry names
    // the pseudo-terminal device and not the link under the test folder; it throws if the link
    // does not exist.
    return std::filesystem::canonical(Link).string();
}

// Copies a list's items as UTF-8 in their order, so a whole list can be compared with one
// EXPECT_EQ.
std::vector<std::string> Entries(TStrings* Items) {
    std::vector<std::string> Result;
    for (int I = 0; I < Items->Count(); ++I)
        Result.push_back(StringToUtf8(Items->Strings(I)));
    return Result;
}

// Ports 3 and 7, the second held by another process.
class PortsThreeAndSeven : public ::testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse: the temporary folder exists
    // before the pairs put their links in it, and it outlives them.
    TTempFolder Temp;
    TTestProgramFolder Program{Temp.Path()}; // the settings file read and written is the test's own
    TPtyPair Three{Temp.Sys("ports"), 3, 0};
    TPtyPair Seven{Temp.Sys("ports"), 7, 0};
    // Keeps port 7 open from another process while each test runs; declared last, it is destroyed
    // first, so the port is let go before its pair is torn down.
    TPortHolder Holder{Seven.Link(7)};
};

// Replaces the whole settings file with one [ComPort] header followed by Lines; each line must end
// in a newline, and an empty Lines leaves the header with no keys, so every key falls back to its
// default.
void WriteSection(const std::string& Lines) {
    WriteBytes(StringToUtf8(ComPortSettingsFile()), "[ComPort]\n" + Lines);
}

} // namespace

TEST_F(PortsThreeAndSeven, ThePickerListsFreeAndHeldPorts) {
    // Building the picker is all it takes to fill its list; nothing else is called before the
    // entries are read.
    TfrmSelectComport Picker(nullptr);
    // Each number with the device it stands for.
    EXPECT_EQ(Entries(Picker.lstComPorts->Items()),
              (std::vector<std::string>{"COM 3  (" + DeviceOf(Three.Link(3)) + ")",
                                        "- COM 7 [open]  (" + DeviceOf(Seven.Link(7)) + ")"}));
    // Index -1 (nothing picked) gives 0, entry 0 gives 3, and entry 1, the held port 7, also gives
    // 0: a port marked as open cannot be chosen.
    struct TCase {
        int Index;
        int Nr;
    } Cases[] = {{-1, 0}, {0, 3}, {1, 0}};
    for (const TCase& C : Cases) {
        Picker.lstComPorts->SetItemIndex(C.Index);
        EXPECT_EQ(Picker.SelectedComPortNr(), C.Nr) << C.Index;
    }
    EXPECT_FALSE(Picker.comTest->Active()); // the probe is closed after the scan
}

TEST_F(PortsThreeAndSeven, TheSetupDialogListsBothAndSelectsTheHeldOne) {
    // Unlike the picker, the setup dialog lists the held port without a mark.
    TfrmComPortSetup Dialog(nullptr);
    EXPECT_EQ(Entries(Dialog.lstComs->Items()),
              (std::vector<std::string>{"COM 3  (" + DeviceOf(Three.Link(3)) + ")",
                                        "COM 7  (" + DeviceOf(Seven.Link(7)) + ")"}));
    // Of the two entries, the held port 7 is the one picked when the dialog opens.
    EXPECT_EQ(Dialog.lstComs->ItemIndex(), 1);
    // Each combo holds one entry per enum value in enum order, so an item index equals the value;
    // brUser is the last of the 16 baud entries, and later tests set ItemIndex straight from a
    // TSerBaudrate.
    EXPECT_EQ(Dialog.cbbBaudRate->Items()->Count(), 16);
    EXPECT_EQ(Dialog.cbParity->Items()->Count(), 5);
    EXPECT_EQ(Dialog.cbDataBits->Items()->Count(), 5);
    EXPECT_EQ(Dialog.cbStopBits->Items()->Count(), 3);
    EXPECT_EQ(Dialog.cbbBaudRate->Items()->Strings(15), u"brUser");
    // Every control can be seen and reached: none lies over another or outside the dialog.
    const TRect Client{0, 0, Dialog.ClientWidth(), Dialog.ClientHeight()};
    // A control lies wholly inside the client area exactly when its intersection with it equals
    // its own bounds.
    for (int I = 0; I < Dialog.ControlCount(); ++I) {
        const TRect A = Dialog.Controls(I)->BoundsRect();
        TRect Common;
        EXPECT_TRUE(IntersectRect(Common, A, Client) && Common == A)
            << StringToUtf8(Dialog.Controls(I)->Name());
        // Starting J at I + 1 checks each pair of controls once.
        for (int J = I + 1; J < Dialog.ControlCount(); ++J)
            EXPECT_FALSE(IntersectRect(Common, A, Dialog.Controls(J)->BoundsRect()))
                << StringToUtf8(Dialog.Controls(I)->Name()) << " "
                << StringToUtf8(Dialog.Controls(J)->Name());
    }
}

TEST(PortScan, NoPortsGiveEmptyLists) {
    TTempFolder Temp;
    // The variable is set only while the two dialogs are built, since they scan when constructed;
    // it points at an empty folder, so both scans find nothing.
    setenv("MORVANE_PORTS", Temp.Path().c_str(), 1);
    TfrmSelectComport Picker(nullptr);
    TfrmComPortSetup Dialog(nullptr);
    unsetenv("MORVANE_PORTS");
    EXPECT_EQ(Picker.lstComPorts->Items()->Count(), 0);
    EXPECT_EQ(Dialog.lstComs->Items()->Count(), 0);
    EXPECT_EQ(Picker.SelectedComPortNr(), 0);
    // Even without entries as wide as its caption needs beside a title bar's buttons.
    EXPECT_GE(Picker.ClientWidth(), Picker.CaptionFitWidth());
}

TEST(PortSettings, LoadingChecksEveryNameAndFallsBackToItsDefault) {
    // Each bad value brings one message naming the port number and the rejected text, and only
    // that field falls back to its default (br9600, paNone, db8, sbTwo); the second case shows
    // names match regardless of case.
    struct TCase {
        const char* Lines;
        TSerBaudrate Rate;
        int UserRate;
        TSerParity Parity;
        TSerDatabits Bits;
        TSerStopbits Stops;
        // Null when loading must ask nothing.
        const char* Message;
    } Cases[] = {
        {"ComNr=5\nBaudRate=br9601\n", br9600, 0, paNone, db8, sbTwo,
         "COM5: Invalid baud rate: br9601.\rDefault value used"},
        {"ComNr=2\nBaudRate=BR19200\nParity=PAEVEN\nDataBits=db7\nStopBits=sbOne\n", br19200, 0, paEven, db7,
         sbOne, nullptr},
        {"ComNr=2\nBaudRate=brUser\nUserBaudRate=921600\n", brUser, 921600, paNone, db8, sbTwo, nullptr},
        {"ComNr=4\nParity=even\n", br9600, 0, paNone, db8, sbTwo,
         "COM4: Invalid parity value: even.\rDefault value used"},
        {"ComNr=4\nDataBits=9\n", br9600, 0, paNone, db8, sbTwo,
         "COM4: Invalid bit number: 9.\rDefault value used"},
        {"ComNr=4\nStopBits=sb3\n", br9600, 0, paNone, db8, sbTwo,
         "COM4: Invalid stopbit number: sb3.\rDefault value used"},
        {"", br9600, 0, paNone, db8, sbTwo, nullptr}, // a missing section: the defaults, no message
    };
    for (const TCase& C : Cases) {
        WriteSection(C.Lines);
        TSerComPort Port(nullptr);
        Port.SetName(u"ComPort");
        TQuestionScript Script;
        // One OK answer is queued only where a message is expected; the exact count is checked
        // after the load.
        if (C.Message) Script.Answer(IDOK);
        LoadComPortSettings(&Port);
        EXPECT_EQ(Port.BaudRate(), C.Rate) << C.Lines;
        EXPECT_EQ(Port.UserBaudRate(), C.UserRate) << C.Lines;
        EXPECT_EQ(Port.Parity(), C.Parity) << C.Lines;
        EXPECT_EQ(Port.Databits(), C.Bits) << C.Lines;
        EXPECT_EQ(Port.Stopbits(), C.Stops) << C.Lines;
        ASSERT_EQ(Script.Asked().size(), C.Message ? 1u : 0u) << C.Lines;
        if (C.Message) {
            EXPECT_EQ(StringToUtf8(Script.Last().Text), C.Message);
        }
        // Loading never opens the port: none of these sections has an Active key.
        EXPECT_FALSE(Port.Active());
    }
    WriteSection("");
    TSerComPort Port(nullptr);
    Port.SetName(u"ComPort");
    LoadComPortSettings(&Port);
    // A section with no ComNr key gives port 1.
    EXPECT_EQ(Port.ComNumber(), 1);
}

// The numbers are read whole: a value that is no number takes its key's default (COM1, 300, not
// active), a number with blanks around it is still the number.
TEST(PortSettings, ANumberKeyThatIsNoNumberTakesItsDefault) {
    TTempFolder Temp;
    TTestProgramFolder Program{Temp.Path()};
    // Port 1 exists so that a COM number falling back to 1 still opens: "abc" and "5x" both give
    // 1, and with Active=1 start-up succeeds on it.
    TPtyPair One{Temp.Sys("ports"), 1, 0};
    TPtyPair Three{Temp.Sys("ports"), 3, 0};
    // Active counts only as a whole number that is not zero: "2" opens, while "1x" and "on" do
    // not; " 3 " still reads as 3.
    struct TCase {
        const char* Lines;
        int ComNr;
        int UserRate;
        // The user rate shows its 300 default only in rows that choose brUser with a bad value;
        // rows without a UserBaudRate key keep it at 0.
        bool Opens; // what start-up makes of it
    } Cases[] = {
        {"ComNr=abc\nActive=1\n", 1, 0, true},
        {"ComNr=5x\nActive=1\n", 1, 0, true},
        {"ComNr=3\nActive=1x\n", 3, 0, false},
        {"ComNr=3\nActive=on\n", 3, 0, false},
        {"ComNr=3\nActive=2\n", 3, 0, true},
        {"ComNr= 3 \nActive=1\n", 3, 0, true},
        {"ComNr=3\nBaudRate=brUser\nUserBaudRate=fast\n", 3, 300, false},
        {"ComNr=3\nBaudRate=brUser\nUserBaudRate=1200x\n", 3, 300, false},
        {"ComNr=3\nBaudRate=brUser\nUserBaudRate=1200\n", 3, 1200, false},
    };
    for (const TCase& C : Cases) {
        WriteSection(C.Lines);
        TSerComPort Port(nullptr);
        Port.SetName(u"ComPort");
        // The restore answers whether the port was opened; a plain load of the same file must give
        // the same numbers, so both readers treat bad numbers alike.
        EXPECT_EQ(RestoreComPortSettings(&Port), C.Opens) << C.Lines;
        EXPECT_EQ(Port.ComNumber(), C.ComNr) << C.Lines;
        EXPECT_EQ(Port.UserBaudRate(), C.UserRate) << C.Lines;
        TSerComPort Loaded(nullptr);
        Loaded.SetName(u"ComPort");
        LoadComPortSettings(&Loaded);
        EXPECT_EQ(Loaded.ComNumber(), C.ComNr) << C.Lines;
        EXPECT_EQ(Loaded.UserBaudRate(), C.UserRate) << C.Lines;
    }
}

// Every key in its order, the user rate too (the one shown when a standard rate is chosen).
TEST_F(PortsThreeAndSeven, SavingWritesTheKeysInTheirOrderAndLoadingShowsThem) {
    // Both rates are saved, so the user rate is written even when a standard rate is chosen.
    for (const TSerBaudrate Rate : {brUser, br9600}) {
        // The file is removed so the save starts from nothing and the key order checked is its
        // own.
        std::remove(StringToUtf8(ComPortSettingsFile()).c_str());
        TfrmComPortSetup Dialog(nullptr);
        Dialog.lstComs->SetItemIndex(0);
        Dialog.chkComActive->SetChecked(true);
        Dialog.cbbBaudRate->SetItemIndex(Rate);
        Dialog.edtUserBaudRate->SetValue(250000);
        Dialog.cbParity->SetItemIndex(paOdd);
        Dialog.cbDataBits->SetItemIndex(db7);
        Dialog.cbStopBits->SetItemIndex(sbOne);
        Dialog.SaveSettings(u"ComPort");
        const std::string Name = Rate == brUser ? "brUser" : "br9600";
        const std::string Text = ReadBytes(StringToUtf8(ComPortSettingsFile()));
        // Each line may end in \r\n or \n; LastChange has two one- or two-digit fields without a
        // leading zero, a four-digit year, then a time with two-digit fields.
        const std::regex Layout(
            "\\[ComPort\\]\r?\nActive=1\r?\nComNr=3\r?\nBaudRate=" + Name +
            "\r?\nUserBaudRate=250000\r?\n"
            "Parity=paOdd\r?\nDataBits=db7\r?\nStopBits=sbOne\r?\n"
            "LastChange=[1-9][0-9]?\\.[1-9][0-9]?\\.[0-9]{4}, [0-9]{2}:[0-9]{2}:[0-9]{2}\r?\n");
        EXPECT_TRUE(std::regex_match(Text, Layout)) << Text;

        // A second dialog reads the file back; the user rate edit holds 250000 either way but is
        // enabled only with brUser.
        TfrmComPortSetup Other(nullptr);
        Other.LoadSettings(u"ComPort");
        EXPECT_EQ(Other.lstComs->ItemIndex(), 0) << Name;
        EXPECT_TRUE(Other.chkComActive->Checked()) << Name;
        EXPECT_EQ(Other.cbbBaudRate->ItemIndex(), Rate) << Name;
        EXPECT_EQ(Other.edtUserBaudRate->Value(), 250000) << Name;
        EXPECT_EQ(Other.edtUserBaudRate->Enabled(), Rate == brUser) << Name;
        EXPECT_EQ(Other.cbParity->ItemIndex(), paOdd) << Name;
        EXPECT_TRUE(Other.bbtnOK->Enabled()) << Name;
        EXPECT_TRUE(Other.bbtnSave->Enabled()) << Name;
    }
}

TEST_F(PortsThreeAndSeven, OkAppliesTheDialogAndCancelLeavesThePortAlone) {
    TSerComPort Port(nullptr);
    Port.SetName(u"ComPort");
    Port.SetComNumber(3);
    // The port starts on 3 at br115200 and db8, the values checked after the cancelled dialog.
    Port.SetActive(true);
    {
        TQuestionScript Script;
        Script.Answer([](const TQuestion& Q, TAnswer& A) {
            auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
            ASSERT_NE(Dialog, nullptr);
            Dialog->cbbBaudRate->SetItemIndex(br9600);
            Dialog->cbDataBits->SetItemIndex(db7);
            A.Result = mrCancel;
        });
        // Cancel returns false and applies none of the choices made in the dialog.
        EXPECT_FALSE(ExecuteComPortSetup(&Port, u""));
    }
    EXPECT_TRUE(Port.Active());
    EXPECT_EQ(Port.BaudRate(), br115200);
    EXPECT_EQ(Port.Databits(), db8);
    {
        TQuestionScript Script;
        Script.Answer([](const TQuestion& Q, TAnswer& A) {
            auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
            ASSERT_NE(Dialog, nullptr);
            EXPECT_EQ(Dialog->lstComs->ItemIndex(), 0); // the port's own entry
            EXPECT_TRUE(Dialog->chkComActive->Checked());
            EXPECT_EQ(Dialog->pnlHint->Caption(), u"Pick the board");
            Dialog->cbbBaudRate->SetItemIndex(br9600);
            A.Result = mrOk;
        });
        EXPECT_TRUE(ExecuteComPortSetup(&Port, u"Pick the board"));
    }
    EXPECT_TRUE(Port.Active()); // closed and opened again with the new settings
    EXPECT_EQ(Port.BaudRate(), br9600);
    // An entry of a high number sets that number.
    TfrmComPortSetup Dialog(nullptr);
    // An entry with no device part still gives its port number, here three digits.
    Dialog.lstComs->Items()->Add(u"COM 123");
    Dialog.lstComs->SetItemIndex(Dialog.lstComs->Items()->Count() - 1);
    TSerComPort Closed(nullptr);
    Dialog.UpdateSetting(&Closed);
    EXPECT_EQ(Closed.ComNumber(), 123);
    EXPECT_FALSE(Closed.Active());
}

TEST_F(PortsThreeAndSeven, ThePickerAnswersADoubleClickWithOkAndEscapeWithCancel) {
    TfrmSelectComport Picker(nullptr);
    // The picker is shown so that the mouse and key messages reach its list.
    Picker.Show();
    // A double click both picks the entry under it and closes the picker with mrOk.
    DoubleClickMessages(Picker.lstComPorts, TPoint{10, 5}); // over the first entry
    EXPECT_EQ(Picker.lstComPorts->ItemIndex(), 0);
    EXPECT_EQ(Picker.ModalResult(), mrOk);
    EXPECT_EQ(Picker.SelectedComPortNr(), 3);
    // Resetting to mrNone makes the cancel from Escape visible.
    Picker.SetModalResult(mrNone);
    KeyMessages(Picker.lstComPorts, VK_ESCAPE);
    EXPECT_EQ(Picker.ModalResult(), mrCancel);
}

TEST_F(PortsThreeAndSeven, TheDialogsListAndBaudComboEnableWhatTheyShould) {
    TfrmComPortSetup Dialog(nullptr);
    Dialog.Show();
    // Buttons are turned off first, so the click on an entry is what turns OK and Save on again.
    Dialog.EnableButtons(false);
    ClickMessages(Dialog.lstComs, TPoint{10, 5});
    EXPECT_TRUE(Dialog.bbtnOK->Enabled());
    EXPECT_TRUE(Dialog.bbtnSave->Enabled());
    // The user rate can be edited exactly while the baud combo shows "brUser".
    Dialog.cbbBaudRate->SetFocus();
    // End and Home jump to the last and first entries, brUser and br110, because the combo follows
    // enum order.
    KeyMessages(Dialog.cbbBaudRate, VK_END);
    EXPECT_EQ(Dialog.cbbBaudRate->ItemIndex(), brUser);
    EXPECT_TRUE(Dialog.edtUserBaudRate->Enabled());
    KeyMessages(Dialog.cbbBaudRate, VK_HOME);
    EXPECT_EQ(Dialog.cbbBaudRate->ItemIndex(), br110);
    EXPECT_FALSE(Dialog.edtUserBaudRate->Enabled());
    DoubleClickMessages(Dialog.lstComs, TPoint{10, 5});
    EXPECT_EQ(Dialog.ModalResult(), mrOk);
}

TEST_F(PortsThreeAndSeven, OkWithoutActiveAppliesTheSettingsButAnswersFalse) {
    TSerComPort Port(nullptr);
    Port.SetName(u"ComPort");
    Port.SetComNumber(3);
    TQuestionScript Script;
    // The port was never opened, so the dialog starts with the active box off and OK keeps it off.
    Script.Answer([](const TQuestion& Q, TAnswer& A) {
        auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
        ASSERT_NE(Dialog, nullptr);
        EXPECT_FALSE(Dialog->chkComActive->Checked()); // the port is closed
        Dialog->cbStopBits->SetItemIndex(sbTwo);
        A.Result = mrOk;
    });
    // The settings are still applied, as the stop bits show, but the answer is false because the
    // port ends up closed.
    EXPECT_FALSE(ExecuteComPortSetup(&Port, u""));
    EXPECT_EQ(Port.Stopbits(), sbTwo);
    EXPECT_FALSE(Port.Active());
}

// The user rate kept in the settings file is what the dialog shows, at the low end of its range as
// at the high end, with the user rate chosen or a standard one (the rate to come back to).
TEST_F(PortsThreeAndSeven, TheDialogShowsTheKeptUserRate) {
    for (const char* Chosen : {"brUser", "br9600"})
        for (const int Rate : {300, 30, 921600}) {
            const std::string Case = std::string(Chosen) + " " + std::to_string(Rate);
            WriteSection("ComNr=3\nBaudRate=" + std::string(Chosen) +
                         "\nUserBaudRate=" + std::to_string(Rate) + "\n");
            TSerComPort Port(nullptr);
            Port.SetName(u"ComPort");
            // Loading first puts the file's rate on the port, so the dialog is shown with the
            // port's values.
            LoadComPortSettings(&Port);
            TQuestionScript Script;
            Script.Answer([&](const TQuestion& Q, TAnswer& A) {
                auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
                ASSERT_NE(Dialog, nullptr);
                EXPECT_EQ(Dialog->edtUserBaudRate->Text(), IntToStr(Rate)) << Case;
                // Choosing the user rate takes the one shown.
                Dialog->cbbBaudRate->SetItemIndex(brUser);
                A.Result = mrOk;
            });
            // Only the port's settings afterwards matter, so the answer is not checked.
            ExecuteComPortSetup(&Port, u"");
            EXPECT_EQ(Port.BaudRate(), brUser) << Case;
            EXPECT_EQ(Port.UserBaudRate(), Rate) << Case;
            TfrmComPortSetup Dialog(nullptr);
            // Loading the file into a fresh dialog shows the same rate text.
            Dialog.LoadSettings(u"ComPort");
            EXPECT_EQ(Dialog.edtUserBaudRate->Text(), IntToStr(Rate)) << Case;
        }
}

// With no port listed the dialog still shows the port's line settings, and OK and Save stay off
// (there is no port to take them); a saved port that is not listed leaves no other one picked.
TEST(PortScan, TheDialogShowsThePortsValuesWithNoPortListed) {
    TTempFolder Temp;
    TTestProgramFolder Program{Temp.Path()};
    // The variable names a folder with no ports; it is created before any dialog scans it.
    setenv("MORVANE_PORTS", Temp.Sys("none").c_str(), 1);
    std::filesystem::create_directories(Temp.Sys("none"));
    TSerComPort Port(nullptr);
    Port.SetName(u"ComPort");
    // The port's values are set directly, with no settings file read.
    Port.SetComNumber(4);
    Port.SetBaudRate(br19200);
    Port.SetParity(paEven);
    Port.SetDatabits(db7);
    Port.SetStopbits(sbOne);
    TQuestionScript Script;
    bool Asked = false;
    Script.Answer([&](const TQuestion& Q, TAnswer& A) {
        auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
        ASSERT_NE(Dialog, nullptr);
        Asked = true;
        EXPECT_EQ(Dialog->lstComs->Items()->Count(), 0);
        EXPECT_EQ(Dialog->cbbBaudRate->ItemIndex(), br19200);
        EXPECT_EQ(Dialog->cbParity->ItemIndex(), paEven);
        EXPECT_EQ(Dialog->cbDataBits->ItemIndex(), db7);
        EXPECT_EQ(Dialog->cbStopBits->ItemIndex(), sbOne);
        EXPECT_FALSE(Dialog->bbtnOK->Enabled());
        EXPECT_FALSE(Dialog->bbtnSave->Enabled());
        A.Result = mrCancel;
    });
    // Cancel leaves the port number at 4 even though no port was listed to match it.
    EXPECT_FALSE(ExecuteComPortSetup(&Port, u""));
    unsetenv("MORVANE_PORTS");
    EXPECT_TRUE(Asked);
    EXPECT_EQ(Port.ComNumber(), 4);
}

TEST_F(PortsThreeAndSeven, LoadingASavedPortThatIsNotListedPicksNone) {
    WriteSection("ComNr=5\nBaudRate=br19200\n");
    TfrmComPortSetup Dialog(nullptr);
    // Port 5 from the file is not among the listed 3 and 7.
    ASSERT_EQ(Dialog.lstComs->ItemIndex(), 1); // the held port 7 is picked at first
    Dialog.LoadSettings(u"ComPort");
    // Loading drops the held port's pick and picks none, while the baud rate from the file still
    // applies and OK and Save turn off.
    EXPECT_EQ(Dialog.lstComs->ItemIndex(), -1);
    EXPECT_EQ(Dialog.cbbBaudRate->ItemIndex(), br19200);
    EXPECT_FALSE(Dialog.bbtnOK->Enabled());
    EXPECT_FALSE(Dialog.bbtnSave->Enabled());
}
