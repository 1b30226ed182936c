// The terminal window as the standalone program's window, on real pseudo-terminal ports: what
// it restores from the saved settings at creation, the saved port that is not there (another
// device is never opened in its place), "Set serial port" opening and closing the port, and
// closing the window. The program itself, as a process of its own, has its own test program.

#include "serial/ComScan.h"
#include "serial/TermQz.h"

#include "support/PtyPair.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/ThreadTestSupport.h"

#include "platform/base/Files.h"
#include "platform/gui/Questions.h"
#include "platform/os/SerialDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

void WriteSettings(const std::string& Lines) {
    WriteBytes(StringToUtf8(ComPortSettingsFile()), "[ComPort]\n" + Lines);
}

// Whether this process could take the port now (it is present and nobody holds it).
bool PortFree(int ComNumber) {
    TSerialDevice Device;
    return Device.Open(ComNumber) == sorOpened;
}

struct StandaloneTerminal : ::testing::Test {
    TTempFolder Temp;
    TPtyPair Pair{Temp.Sys("ports"), 3, 4};
    std::unique_ptr<TfrmTerm> Term;

    void SetUp() override { std::filesystem::remove(StringToUtf8(ComPortSettingsFile())); }
    void TearDown() override {
        Term.reset();
        std::filesystem::remove(StringToUtf8(ComPortSettingsFile()));
    }
    void Make() { Term = std::make_unique<TfrmTerm>(nullptr, smhStandalone); }
};

} // namespace

TEST_F(StandaloneTerminal, WithoutSettingsItComesUpClosedWithTheFormsCaptionAndNoMessage) {
    ASSERT_FALSE(FileExists(ComPortSettingsFile()));
    TQuestionScript Script; // any question would fail the test
    Make();
    EXPECT_EQ(U8(Term->Caption()), "Arduino terminal QZ");
    EXPECT_FALSE(Term->TermPortActive());
    EXPECT_TRUE(Term->actOpenComPort->Enabled());
    EXPECT_FALSE(Term->actCloseComPort->Enabled());
    EXPECT_TRUE(Script.Asked().empty());
    EXPECT_FALSE(FileExists(ComPortSettingsFile())); // nothing writes it but Save
    EXPECT_TRUE(PortFree(3));
}

TEST(StandaloneTerminalPorts, WithoutSettingsAListedFirstPortIsTakenClosedAndShown) {
    // The saved settings' default port is COM1: when it is listed, the window takes it, closed,
    // and names it in the caption.
    std::filesystem::remove(StringToUtf8(ComPortSettingsFile()));
    TTempFolder Temp;
    TPtyPair One{Temp.Sys("ports"), 1, 0};
    TQuestionScript Script; // any question would fail the test
    TfrmTerm Term(nullptr, smhStandalone);
    EXPECT_EQ(U8(Term.Caption()), " <COM1, br9600> on " + std::filesystem::canonical(One.Link(1)).string());
    EXPECT_FALSE(Term.TermPortActive());
    EXPECT_TRUE(PortFree(1));
    EXPECT_FALSE(FileExists(ComPortSettingsFile()));
}

TEST_F(StandaloneTerminal, SavedSettingsAreRestoredAndAnActivePortOpensAtOnce) {
    struct TCase {
        const char* Lines;
        bool Open;
        TSerBaudrate Rate;
        int UserRate;
        const char* Caption;
    } Cases[] = {
        {"Active=1\nComNr=3\nBaudRate=br9600\nParity=paEven\nDataBits=db7\nStopBits=sbOne\n", true, br9600, 0,
         " <COM3, br9600>"},
        // A port restored closed is closed with its settings, which the caption then shows.
        {"Active=0\nComNr=3\nBaudRate=br19200\n", false, br19200, 0, " <COM3, br19200>"},
        {"Active=1\nComNr=3\nBaudRate=brUser\nUserBaudRate=2000000\n", true, brUser, 1000000,
         " <COM3, brUser>"},
        {"Active=1\nComNr=3\nBaudRate=brUser\nUserBaudRate=10\n", true, brUser, 30, " <COM3, brUser>"},
        // A word where a number belongs reads as 0: not active.
        {"Active=yes\nComNr=3\n", false, br9600, 0, " <COM3, br9600>"},
    };
    for (const TCase& C : Cases) {
        WriteSettings(C.Lines);
        Make();
        EXPECT_EQ(Term->TermPortActive(), C.Open) << C.Lines;
        EXPECT_EQ(Term->ComPort->ComNumber(), 3) << C.Lines;
        EXPECT_EQ(Term->ComPort->BaudRate(), C.Rate) << C.Lines;
        if (C.Rate == brUser) {
            EXPECT_EQ(Term->ComPort->UserBaudRate(), C.UserRate) << C.Lines;
        }
        // A caption of the port ends with the device the number stands for.
        const std::string Device = std::filesystem::canonical(Pair.Link(3)).string();
        EXPECT_EQ(U8(Term->Caption()), C.Caption[0] == ' ' ? C.Caption + (" on " + Device) : C.Caption)
            << C.Lines;
        EXPECT_EQ(Term->actCloseComPort->Enabled(), C.Open) << C.Lines;
        EXPECT_EQ(Term->actOpenComPort->Enabled(), !C.Open) << C.Lines;
        Term.reset();
    }
    WriteSettings("Active=1\nComNr=3\nBaudRate=br9600\nParity=paEven\nDataBits=db7\nStopBits=sbOne\n");
    Make();
    EXPECT_EQ(Term->ComPort->Parity(), paEven);
    EXPECT_EQ(Term->ComPort->Databits(), db7);
    EXPECT_EQ(Term->ComPort->Stopbits(), sbOne);
    // What the peer writes shows at once.
    Term->Show();
    Pair.Send("Hello\r\n");
    EXPECT_TRUE(WaitUntil([&] { return Term->Memo2->Text() == u"Hello\r\n"; })) << U8(Term->Memo2->Text());
}

TEST_F(StandaloneTerminal, AMisspeltBaudRateIsReportedOnceAndTheRestLoads) {
    WriteSettings("Active=1\nComNr=3\nBaudRate=br9601\nDataBits=db7\n");
    TQuestionScript Script;
    Script.Answer(IDOK);
    Make();
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(U8(Script.Last().Text), "COM3: Invalid baud rate: br9601.\rDefault value used");
    EXPECT_TRUE(Term->TermPortActive());
    EXPECT_EQ(Term->ComPort->BaudRate(), br9600);
    EXPECT_EQ(Term->ComPort->Databits(), db7);
}

TEST(StandaloneTerminalPorts, ASavedPortThatIsNotThereOpensNothingInItsPlace) {
    // COM2 and COM4 are held by another program, COM3 is free: the probe meets COM4 after one
    // free port and so selects the second entry, which is COM3, a port the user never chose.
    std::filesystem::remove(StringToUtf8(ComPortSettingsFile()));
    TTempFolder Temp;
    TPtyPair Two{Temp.Sys("ports"), 2, 0}, Three{Temp.Sys("ports"), 3, 0}, Four{Temp.Sys("ports"), 4, 0};
    TPortHolder HoldTwo(Two.Link(2)), HoldFour(Four.Link(4));
    {
        TfrmComPortSetup Probe(nullptr, smhStandalone);
        ASSERT_EQ(Probe.lstComs->Items()->Count(), 3);
        ASSERT_EQ(ComNumberOfEntry(Probe.lstComs->Items()->Strings(Probe.lstComs->ItemIndex())), 3);
    }
    WriteSettings("Active=1\nComNr=9\nBaudRate=br9600\n");
    TfrmComPortSetup Dialog(nullptr, smhStandalone);
    Dialog.LoadSettings(u"ComPort");
    EXPECT_EQ(Dialog.lstComs->ItemIndex(), -1);
    EXPECT_FALSE(Dialog.bbtnOK->Enabled());
    EXPECT_FALSE(Dialog.bbtnSave->Enabled());
    EXPECT_TRUE(Dialog.chkComActive->Checked());

    TSerComPort Port(nullptr);
    Port.SetName(u"ComPort");
    Port.SetComNumber(6);
    bool SavedButAbsent = false;
    EXPECT_FALSE(RestoreComPortSettings(&Port, &SavedButAbsent));
    EXPECT_EQ(Port.ComNumber(), 9); // the saved port stays the port, to open once it is there
    EXPECT_TRUE(SavedButAbsent);
    EXPECT_FALSE(Port.Active());
    auto Term = std::make_unique<TfrmTerm>(nullptr, smhStandalone);
    EXPECT_FALSE(Term->TermPortActive());
    EXPECT_NE(Term->ComPort->ComNumber(), 3);
    EXPECT_TRUE(PortFree(3));
    Term.reset();
    std::filesystem::remove(StringToUtf8(ComPortSettingsFile()));
}

// The saved device unplugged when the program starts: the terminal keeps the saved port and its
// settings, says so in one line, and opens the port once the device is back; the set-up dialog
// shows what was saved; nothing is written.
TEST_F(StandaloneTerminal, AnAbsentSavedDeviceIsWaitedForAndOpensWhenItIsBack) {
    WriteSettings("Active=1\nComNr=3\nBaudRate=br19200\nParity=paEven\nStopBits=sbOne\n");
    const std::string Saved = ReadBytes(StringToUtf8(ComPortSettingsFile()));
    for (const bool ByHand : {false, true}) {
        Pair.Kill();
        TQuestionScript Script;
        Make();
        Term->Show();
        EXPECT_TRUE(Script.Asked().empty());
        EXPECT_FALSE(Term->TermPortActive());
        EXPECT_TRUE(Term->WaitingForDevice());
        EXPECT_EQ(Term->ComPort->ComNumber(), 3);
        EXPECT_EQ(Term->ComPort->BaudRate(), br19200);
        EXPECT_EQ(Term->ComPort->Parity(), paEven);
        EXPECT_EQ(Term->ComPort->Stopbits(), sbOne);
        ASSERT_EQ(Term->mmoErrors->Lines()->Count(), 1);
        const String Line = Term->mmoErrors->Lines()->Strings(0);
        EXPECT_EQ(Line.rfind(u"COM3", 0), 0u) << U8(Line);
        EXPECT_NE(Line.find(u"absent"), String::npos) << U8(Line);
        EXPECT_NE(Line.find(u"opens when it is back"), String::npos) << U8(Line);
        if (ByHand) {
            // "Open Com Port" while the device is away names the saved port, and opens it once
            // the device is back.
            Script.Answer(IDOK);
            Term->actOpenComPort->Execute();
            ASSERT_EQ(Script.Asked().size(), 1u);
            EXPECT_EQ(U8(Script.Last().Text).rfind("Problem opening COM 3\r", 0), 0u)
                << U8(Script.Last().Text);
            // A line that came after it stays.
            Term->AddErrorLine(u"Unknown command: # Message:#5");
            Pair.Start();
            Term->actOpenComPort->Execute();
            EXPECT_EQ(Script.Asked().size(), 1u);
            EXPECT_TRUE(Term->TermPortActive());
        } else {
            Pair.Start();
            EXPECT_TRUE(WaitUntil([&] { return Term->TermPortActive(); }, 10000));
            EXPECT_TRUE(Script.Asked().empty());
            EXPECT_FALSE(Term->WaitingForDevice());
        }
        EXPECT_TRUE(Term->actCloseComPort->Enabled());
        EXPECT_FALSE(Term->actOpenComPort->Enabled());
        EXPECT_EQ(Term->ComPort->BaudRate(), br19200);
        // The device is there: the line that said it is absent is gone, and with nothing else
        // to show, so is the pane it opened.
        if (ByHand) {
            ASSERT_EQ(Term->mmoErrors->Lines()->Count(), 1);
            EXPECT_EQ(U8(Term->mmoErrors->Lines()->Strings(0)), "Unknown command: # Message:#5");
            EXPECT_GE(Term->mmoErrors->Height(), 10);
        } else {
            EXPECT_EQ(Term->mmoErrors->Lines()->Count(), 0) << U8(Term->mmoErrors->Text());
            EXPECT_LT(Term->mmoErrors->Height(), 10);
        }
        Pair.Send("back\r\n");
        EXPECT_TRUE(WaitUntil([&] { return Term->Memo2->Text() == u"back\r\n"; })) << U8(Term->Memo2->Text());
        Term.reset();
    }

    // The set-up dialog shows the saved settings and says why the port is not listed; its
    // Cancel leaves the port closed, and the device coming back then opens nothing.
    Pair.Kill();
    TQuestionScript Script;
    Script.Answer([](const TQuestion& Q, TAnswer& A) {
        auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
        ASSERT_NE(Dialog, nullptr);
        EXPECT_EQ(Dialog->cbbBaudRate->ItemIndex(), br19200);
        EXPECT_EQ(Dialog->cbParity->ItemIndex(), paEven);
        EXPECT_EQ(Dialog->cbStopBits->ItemIndex(), sbOne);
        EXPECT_EQ(Dialog->lstComs->ItemIndex(), -1);
        EXPECT_NE(Dialog->pnlHint->Caption().find(u"COM3"), String::npos) << U8(Dialog->pnlHint->Caption());
        A.Result = mrCancel;
    });
    Make();
    Term->actSetSerPort->Execute();
    EXPECT_EQ(Script.Asked().size(), 1u);
    Pair.Start();
    ProcessMessagesFor(1500);
    EXPECT_FALSE(Term->TermPortActive());
    EXPECT_EQ(ReadBytes(StringToUtf8(ComPortSettingsFile())), Saved);
}

TEST_F(StandaloneTerminal, SetSerialPortOpensOrClosesByTheDialogsAnswer) {
    Make();
    Term->Show();
    // Answers the dialog: picks COM3 with "Active" as asked, and OK or Cancel.
    auto Answer = [](bool Active, TModalResult Result) {
        return [Active, Result](const TQuestion& Q, TAnswer& A) {
            auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
            ASSERT_NE(Dialog, nullptr);
            Dialog->lstComs->SetItemIndex(IndexOfComPort(Dialog->lstComs->Items(), 3));
            Dialog->chkComActive->SetChecked(Active);
            Dialog->cbbBaudRate->SetItemIndex(br57600);
            A.Result = Result;
        };
    };
    struct TCase {
        bool Active;
        TModalResult Result;
        bool Open;
    } Cases[] = {{true, mrOk, true}, {true, mrCancel, false}, {true, mrOk, true}, {false, mrOk, false}};
    for (const TCase& C : Cases) {
        TQuestionScript Script;
        Script.Answer(Answer(C.Active, C.Result));
        Term->actSetSerPort->Execute();
        EXPECT_EQ(Term->TermPortActive(), C.Open) << C.Active << " " << C.Result;
        EXPECT_EQ(Term->actCloseComPort->Enabled(), C.Open);
        EXPECT_EQ(Term->actOpenComPort->Enabled(), !C.Open);
    }
    EXPECT_EQ(Term->ComPort->ComNumber(), 3);
    EXPECT_EQ(Term->ComPort->BaudRate(), br57600);
    EXPECT_FALSE(FileExists(ComPortSettingsFile())); // OK never saves
}

TEST_F(StandaloneTerminal, SaveKeepsTheSavedUserRateWhenAStandardRateIsChosen) {
    struct TCase {
        const char* Saved;
        TSerBaudrate Rate;
        int UserRate; // typed into the dialog with brUser chosen
        const char* Written;
    } Cases[] = {
        {"BaudRate=br57600\nUserBaudRate=300\n", br57600, 0, "UserBaudRate=300"},
        {"BaudRate=br57600\nUserBaudRate=1200\n", br9600, 0, "UserBaudRate=1200"},
        {"BaudRate=brUser\nUserBaudRate=300\n", br115200, 0, "UserBaudRate=300"},
        {"BaudRate=br57600\nUserBaudRate=300\n", brUser, 250000, "UserBaudRate=250000"},
        // Every key is written: without a saved user rate, the one the dialog shows.
        {"BaudRate=br57600\n", br19200, 0, "UserBaudRate=300"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Saved) + " chosen " + std::to_string(C.Rate));
        WriteSettings(std::string("Active=1\nComNr=3\n") + C.Saved);
        Make();
        // "Set serial port", a rate chosen, "Save", then Cancel: only Save writes.
        TQuestionScript Script;
        Script.Answer([&C](const TQuestion& Q, TAnswer& A) {
            auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
            ASSERT_NE(Dialog, nullptr);
            Dialog->cbbBaudRate->SetItemIndex(C.Rate);
            if (C.Rate == brUser) Dialog->edtUserBaudRate->SetValue(C.UserRate);
            Dialog->bbtnSave->Click();
            A.Result = mrCancel;
        });
        Term->actSetSerPort->Execute();
        ASSERT_EQ(Script.Asked().size(), 1u);
        const std::string Text = ReadBytes(StringToUtf8(ComPortSettingsFile()));
        EXPECT_NE(Text.find("BaudRate=" + U8(GetEnumName(TypeInfo<TSerBaudrate>(), C.Rate)) + "\n"),
                  std::string::npos)
            << Text;
        EXPECT_NE(Text.find(std::string(C.Written) + "\n"), std::string::npos) << Text;
        Term.reset();
    }
}

TEST_F(StandaloneTerminal, ClosingPostsNothingAndLeavesThePortToTheProgramsEnd) {
    WriteSettings("Active=1\nComNr=3\nBaudRate=br9600\n");
    Make();
    Term->Show();
    ASSERT_TRUE(Term->TermPortActive());
    const std::string Saved = ReadBytes(StringToUtf8(ComPortSettingsFile()));
    Term->Close();
    // Not the main window here, so it only hides; the port goes with the window.
    EXPECT_TRUE(Term->TermPortActive());
    Term.reset();
    EXPECT_TRUE(PortFree(3));
    EXPECT_EQ(ReadBytes(StringToUtf8(ComPortSettingsFile())), Saved);
}

TEST(StandaloneTerminalFiles, EachProgramFileKeepsItsOwnSettings) {
    TTempFolder Temp;
    TPtyPair Pair{Temp.Sys("ports"), 3, 0};
    const String Old = ProgramFile();
    SetProgramFileOverride(Temp.File("Brenvik"));
    WriteSettings("Active=1\nComNr=3\n");
    SetProgramFileOverride(Temp.File("Other"));
    EXPECT_EQ(U8(ComPortSettingsFile()), Temp.Sys("Other.ConfSer"));
    TSerComPort Port(nullptr);
    Port.SetName(u"ComPort");
    EXPECT_FALSE(RestoreComPortSettings(&Port));
    SetProgramFileOverride(Temp.File("Brenvik"));
    EXPECT_TRUE(RestoreComPortSettings(&Port));
    SetProgramFileOverride(Old);
    EXPECT_FALSE(Port.Active());
}

TEST_F(StandaloneTerminal, AReopenThatFailsLeavesThePortActionsMatchingTheClosedPort) {
    // The open port is moved in the dialog to a port that another program holds: applying the
    // dialog closes the old one and cannot open the new one.
    for (const TSerMonitorHost Host : {smhIde, smhStandalone}) {
        Term = std::make_unique<TfrmTerm>(nullptr, Host);
        Term->SetTermParams(3, 9600);
        Term->OpenTermPort();
        ASSERT_TRUE(Term->TermPortActive());
        TPortHolder Holder(Pair.Link(4));
        TQuestionScript Script;
        Script.Answer([](const TQuestion& Q, TAnswer& A) {
            auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
            ASSERT_NE(Dialog, nullptr);
            Dialog->lstComs->SetItemIndex(IndexOfComPort(Dialog->lstComs->Items(), 4));
            Dialog->chkComActive->SetChecked(true);
            A.Result = mrOk;
        });
        EXPECT_NE(ThrownMessage<Exception>([&] { Term->actSetSerPort->Execute(); }).find(u"COM4"),
                  String::npos);
        EXPECT_FALSE(Term->TermPortActive()) << Host;
        EXPECT_TRUE(Term->actOpenComPort->Enabled()) << Host;
        EXPECT_FALSE(Term->actCloseComPort->Enabled()) << Host;
        Term.reset();
    }
}
