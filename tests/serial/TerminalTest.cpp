// The terminal window on a real pseudo-terminal pair: received text and its line rules, channel
// commands into boxes, bars, log and errors, what typing sends, opening a busy port, closing; the
// received text's batches against a plain reading of the bytes.

#include "serial/ComPortSetup.h"
#include "serial/ComScan.h"
#include "serial/TermQz.h"

#include "support/GraphicsTestSupport.h"
#include "support/PictureCompare.h"
#include "support/ProcessMemory.h"
#include "support/PtyPair.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/ThreadTestSupport.h"

#include "platform/gui/Clipboard.h"
#include "platform/gui/Questions.h"
#include "platform/gui/SynthInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

std::string Utf8(const String& S) {
    return StringToUtf8(S);
}

std::vector<std::string> LinesOf(TStrings* Lines) {
    std::vector<std::string> R;
    for (int I = 0; I < Lines->Count(); ++I)
        R.push_back(Utf8(Lines->Strings(I)));
    return R;
}

// A click on a label, through the panel that holds it.
void ClickLabel(TLabel* Label) {
    ClickMessages(Label->Parent(),
                  TPoint{Label->Left() + Label->Width() / 2, Label->Top() + Label->Height() / 2});
}

// A terminal on COM3 of a pair whose far end is COM4, open at 115200 baud.
class TerminalOnALine : public ::testing::Test {
protected:
    TTempFolder Temp;
    // What the window keeps beside the program (the line limit a test sets) stays in the test's
    // own folder, out of the tests that run after it in this process.
    TTestProgramFolder Program{Temp.Path()};
    TPtyPair Pair{Temp.Sys("ports"), 3, 4};
    std::unique_ptr<TfrmTerm> Term;

    void SetUp() override {
        Term = std::make_unique<TfrmTerm>(nullptr);
        Term->SetTermCaption(u"Term Blink [0]");
        Term->SetTermParams(3, 115200);
        Term->Show();
        Term->OpenTermPort();
        ASSERT_TRUE(Term->TermPortActive());
    }
    void TearDown() override { Term.reset(); }

    String Received() const { return Term->Memo2->Text(); }
    std::string Device(int Com) const { return std::filesystem::canonical(Pair.Link(Com)).string(); }
    // Sends Bytes and waits until the pane shows Shown.
    void Expect(const std::string& Bytes, const String& Shown) {
        Pair.Send(Bytes);
        EXPECT_TRUE(WaitUntil([&] { return Received() == Shown; })) << Utf8(Received());
    }
};

} // namespace

TEST_F(TerminalOnALine, ReceivedTextFollowsTheLineToggles) {
    // The device the number stands for follows the port's own text.
    EXPECT_EQ(Utf8(Term->Caption()), "Term Blink [0] <COM3, br115200> on " + Device(3));
    EXPECT_TRUE(Term->ledConnected->Active());
    EXPECT_EQ(Utf8(Term->ledConnected->Hint()), "COM3, Baudrate=br115200 on " + Device(3));
    EXPECT_FALSE(Term->actOpenComPort->Enabled());
    EXPECT_TRUE(Term->actCloseComPort->Enabled());
    // CR makes the new line, LF is dropped; text goes on at the end of the current line.
    Expect("Hi\r\n", u"Hi\r\n");
    EXPECT_EQ(Term->LastUsedLine, 1);
    Expect("there", u"Hi\r\nthere");
    struct TCase {
        bool OnCR, OnLF, Show;
        std::string Bytes;
        const char16_t* Shown;
    } Cases[] = {
        {true, false, true, "a\r\nb", u"a<CR>\r\n<LF>b"}, {false, true, false, "a\r\nb", u"a\r\nb"},
        {false, false, false, "a\r\nb\x02", u"ab<STX>"},  {true, true, false, "a\r\n", u"a\r\n\r\n"},
        {false, false, true, "\x02x\r", u"<STX>x<CR>"},
    };
    for (const TCase& C : Cases) {
        Term->actClearRx->Execute();
        Term->actNewlineOnCR->SetChecked(C.OnCR);
        Term->actNewLineOnLF->SetChecked(C.OnLF);
        Term->actShow_CR_LF->SetChecked(C.Show);
        Expect(C.Bytes, C.Shown);
    }
    // The pane does not wrap: a long line stays one line, up to its longest length; more
    // continues on the next line, a marker whole.
    Term->actClearRx->Execute();
    Expect(std::string(MaxRxLineLength, 'w'), String(MaxRxLineLength, u'w'));
    EXPECT_EQ(Term->Memo2->Lines()->Count(), 1);
    EXPECT_FALSE(Term->Memo2->WordWrap());
    Expect("xy", String(MaxRxLineLength, u'w') + u"\r\nxy");
    Term->actClearRx->Execute();
    ASSERT_TRUE(Term->actShow_CR_LF->Checked());
    ASSERT_FALSE(Term->actNewlineOnCR->Checked());
    Expect(std::string(MaxRxLineLength - 2, 'w') + "\rz", String(MaxRxLineLength - 2, u'w') + u"\r\n<CR>z");
}

TEST_F(TerminalOnALine, ChannelCommandsDriveBoxesBarsAndErrors) {
    Term->actInterpretChannelCommands->Execute();
    EXPECT_TRUE(Term->actInterpretChannelCommands->Checked());
    EXPECT_FALSE(Term->actNewlineOnCR->Checked());
    Expect("x[*B17]y", u"xy");
    TStaticText* B = Term->txt[1];
    EXPECT_EQ(Utf8(B->Caption()), "17");
    EXPECT_EQ(B->Color(), TColor(0x800000));
    EXPECT_EQ(B->Font()->Color(), clYellow);
    EXPECT_TRUE(B->Font()->Style().Contains(fsBold));
    EXPECT_EQ(Term->bar[1]->Position(), 17);
    // A maximum clamps the bar; the box shows the value as received.
    Expect("[!A100][*A150]|", u"xy|");
    EXPECT_EQ(Term->bar[0]->Max(), 100);
    EXPECT_EQ(Term->bar[0]->Position(), 100);
    EXPECT_EQ(Utf8(Term->bar[0]->Hint()), "100");
    EXPECT_EQ(Utf8(Term->txt[0]->Caption()), "150");
    Expect("[*A]|", u"xy||");
    EXPECT_EQ(Utf8(Term->txt[0]->Caption()), "");
    EXPECT_EQ(Term->bar[0]->Position(), 0);
    // The conversion table: X is channel A, A channel D, F (not in it) itself, Q none.
    Term->edtChannelConversionTable->SetText(u"XYZABCDE");
    Expect("[*X5][*A6][*F7][*Q8][#5][]|", u"xy|||");
    EXPECT_EQ(Utf8(Term->txt[0]->Caption()), "5");
    EXPECT_EQ(Utf8(Term->txt[3]->Caption()), "6");
    EXPECT_EQ(Utf8(Term->txt[5]->Caption()), "7");
    EXPECT_EQ(LinesOf(Term->mmoErrors->Lines()),
              (std::vector<std::string>{"Invalid channel: Q<converted:?> Value:8",
                                        "Unknown command: # Message:#5"}));
    EXPECT_GE(Term->mmoErrors->Height(), 10); // the error pane opened itself
    // A "[" inside a command starts it afresh; interpretation off shows commands as they come.
    Term->edtChannelConversionTable->SetText(u"ABCDEFGH");
    Expect("[*B1[*C9]|", u"xy||||");
    EXPECT_EQ(Utf8(Term->txt[2]->Caption()), "9");
    Term->actInterpretChannelCommands->Execute();
    EXPECT_TRUE(Term->actNewlineOnCR->Checked());
    Expect("[*A5]", u"xy||||[*A5]");
}

TEST_F(TerminalOnALine, ACommandThatNeverClosesIsDroppedAndDisplayGoesOn) {
    Term->actInterpretChannelCommands->Execute();
    const std::string Noise(MaxChannelCommandLength + 76, 'z');
    Pair.Send("a[" + Noise + "b[*A7]c");
    EXPECT_TRUE(WaitUntil([&] { return Received() == u"a" + String(76, u'z') + u"bc"; })) << Utf8(Received());
    EXPECT_EQ(LinesOf(Term->mmoErrors->Lines()),
              std::vector<std::string>{"Unknown command: " + std::string(32, 'z')});
    EXPECT_EQ(Utf8(Term->txt[0]->Caption()), "7");
    EXPECT_LE(Term->sMessage.size(), std::size_t(MaxChannelCommandLength));
}

TEST_F(TerminalOnALine, TypingSendsAndAClosedPortRefuses) {
    TExceptionCatcher Catcher;
    CharMessages(Term->memo1, u"ab");
    EXPECT_EQ(Pair.Receive(2), "ab");
    EXPECT_NE(Utf8(Term->memo1->Text()).find("ab"), std::string::npos);
    // A key in the receive pane is sent and noted in the transmit pane.
    CharMessages(Term->Memo2, u"q");
    EXPECT_EQ(Pair.Receive(1), "q");
    EXPECT_EQ(Utf8(Term->memo1->Lines()->Strings(Term->memo1->Lines()->Count() - 1)), "<q>");
    EXPECT_EQ(Utf8(Received()), "");
    Term->btnCR->Click();
    Term->btnLF->Click();
    EXPECT_EQ(Pair.Receive(2), "\r\n");
    // Text goes out in the system's code page, UTF-8.
    Term->SendText(u"\u00e9\u20ac");
    EXPECT_EQ(Pair.Receive(5), "\xc3\xa9\xe2\x82\xac");
    // Closed: the key is refused with the message and not entered.
    Term->CloseTermPort();
    EXPECT_FALSE(Term->ledConnected->Active());
    EXPECT_TRUE(Term->actOpenComPort->Enabled());
    const String Before = Term->memo1->Text();
    CharMessages(Term->memo1, u"z");
    EXPECT_EQ(Catcher.Messages, std::vector<String>{u"COM port is not open"});
    EXPECT_EQ(Term->memo1->Text(), Before);
    EXPECT_EQ(Pair.Receive(1, 100), "");
}

// What a paste enters into the transmit pane goes out as typing does, each line break as the
// carriage return of Enter, and Ctrl+V sends no character of its own; with the port closed every
// road of the paste is refused as a key is, and the pane keeps its text.
TEST_F(TerminalOnALine, APasteIntoTheTransmitPaneIsSentOrRefusedAsTyping) {
    TExceptionCatcher Catcher;
    const struct {
        const char* Road;
        std::function<void()> Paste;
    } Roads[] = {
        {"Ctrl+V", [&] { SynthKey(Term->memo1, 'V', {ssCtrl}); }},
        {"Shift+Insert", [&] { SynthKey(Term->memo1, VK_INSERT, {ssShift}); }},
        {"a program's paste", [&] { Term->memo1->PasteFromClipboard(); }},
    };
    Clipboard()->SetAsText(u"go 1\nstop\u00e9");
    Term->memo1->SetFocus();
    for (const auto& R : Roads) {
        SCOPED_TRACE(R.Road);
        Term->OpenTermPort();
        Term->memo1->Clear();
        R.Paste();
        ProcessMessages();
        EXPECT_EQ(Pair.Receive(10, 2000), "go 1\rstop\xc3\xa9");
        EXPECT_EQ(Pair.Receive(1, 100), "");
        EXPECT_EQ(Utf8(Term->memo1->Text()), "go 1\r\nstop\u00e9");

        Term->CloseTermPort();
        Catcher.Messages.clear();
        try {
            R.Paste();
        } catch (const Exception& E) { // a program's own call is refused to it
            Catcher.Messages.push_back(E.Message());
        }
        ProcessMessages();
        EXPECT_EQ(Catcher.Messages, std::vector<String>{u"COM port is not open"});
        EXPECT_EQ(Utf8(Term->memo1->Text()), "go 1\r\nstop\u00e9");
    }
}

// The wire carries the system's code page (UTF-8) both ways: every letter typed goes out, a
// character whose bytes come in two reads shows whole, and a byte that is no UTF-8 shows as the
// replacement character, never as another letter.
TEST_F(TerminalOnALine, TextOnTheWireIsTheSystemsUtf8) {
    const String Typed = u"\u00e4\u00f6\u00fc\u00df \u0416\u015f\u011f\u0131 \U0001F600";
    CharMessages(Term->memo1, Typed);
    const std::string Wire = StringToUtf8(Typed);
    EXPECT_EQ(Pair.Receive(Wire.size()), Wire);
    EXPECT_NE(Utf8(Term->memo1->Text()).find(Wire), std::string::npos);
    // Each character cut after each of its bytes, the two parts read apart.
    for (const std::string Char : {"\xc3\xa4", "\xe2\x82\xac", "\xf0\x9f\x98\x80"})
        for (std::size_t Cut = 1; Cut < Char.size(); ++Cut) {
            SCOPED_TRACE(Cut);
            Term->actClearRx->Execute();
            Pair.Send("<" + Char.substr(0, Cut));
            EXPECT_TRUE(WaitUntil([&] { return Received() == u"<"; })) << Utf8(Received());
            ProcessMessagesFor(50);
            Expect(Char.substr(Cut) + ">", u"<" + Utf8ToString(Char) + u">");
        }
    // Windows-1252 bytes, a stray continuation byte and a character cut short by another.
    Term->actClearRx->Execute();
    Expect("\xe4x\x80y\xe2\x82z", u"\ufffdx\ufffdy\ufffd\ufffdz");
}

// A channel command's kind and letter are each one whole character of the wire's UTF-8, of one to
// four bytes, looked up in the conversion table by characters; a cut of a command's text (its
// value, the quote of one that never closed) never splits a character.
TEST_F(TerminalOnALine, AChannelLetterIsOneWholeCharacterOfTheWire) {
    Term->actInterpretChannelCommands->Execute();
    Term->chkLogChannels->SetChecked(true);
    Term->chkLogChangeOnly->SetChecked(false);
    Term->edtChannelConversionTable->SetText(u"\u00c4\u20acC\U0001F600EFGH");
    const std::string E = "\xc3\xa9"; // é
    std::string LongValue;
    for (int I = 0; I < 200; ++I)
        LongValue += E;
    const struct {
        std::string Command;
        int Channel; // -1: none
        std::string Caption, Error, Log;
    } Cases[] = {
        {"[*\xc3\x84"
         "57]",
         0, "57", "", "\xc3\x84/A: 57"},
        {"[*\xe2\x82\xac"
         "6]",
         1, "6", "", "\xe2\x82\xac/B: 6"},
        {"[*C9]", 2, "9", "", "C/C: 9"},
        {"[*\xf0\x9f\x98\x80"
         "8]",
         3, "8", "", "\xf0\x9f\x98\x80/D: 8"},
        {"[*F" + E + "]", 5, E, "", "F/F: 0"},
        {"[*\xc3\x96"
         "1]",
         -1, "", "Invalid channel: \xc3\x96<converted:?> Value:1", ""},
        // A letter cut short is the byte that does not decode.
        {"[*\xc3"
         "5]",
         -1, "", "Invalid channel: \xef\xbf\xbd<converted:?> Value:5", ""},
        {"[" + E + "5]", -1, "", "Unknown command: " + E + " Message:" + E + "5", ""},
        // The value is cut at 253 bytes, to whole characters: 126 of two bytes.
        {"[*G" + LongValue + "]", 6, LongValue.substr(0, 252), "", "G/G: 0"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Command);
        Term->mmoErrors->Clear();
        Term->lstLogChannels->Clear();
        for (TStaticText* Box : Term->txt)
            Box->SetCaption(u"-");
        Pair.Send(C.Command + "|");
        ASSERT_TRUE(WaitUntil([&] { return !Received().empty() && Received().back() == u'|'; }));
        Term->actClearRx->Execute();
        for (std::size_t I = 0; I < TermChannelCount; ++I)
            EXPECT_EQ(Utf8(Term->txt[I]->Caption()), int(I) == C.Channel ? C.Caption : "-") << I;
        EXPECT_EQ(LinesOf(Term->mmoErrors->Lines()),
                  C.Error.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Error});
        EXPECT_EQ(LinesOf(Term->lstLogChannels->Items()),
                  C.Log.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Log});
    }
    // A maximum command takes the letter the same way.
    Pair.Send("[!\xe2\x82\xac"
              "100]|");
    EXPECT_TRUE(WaitUntil([&] { return Term->bar[1]->Max() == 100; }));
    // The quote of a command that never closes ends with a whole character.
    Term->mmoErrors->Clear();
    std::string Noise = "z";
    while (Noise.size() < std::size_t(MaxChannelCommandLength) + 10)
        Noise += E;
    Pair.Send("[" + Noise + "]|");
    ASSERT_TRUE(WaitUntil([&] { return Term->mmoErrors->Lines()->Count() > 0; }));
    EXPECT_EQ(Utf8(Term->mmoErrors->Lines()->Strings(0)), "Unknown command: " + Noise.substr(0, 31));
}

// The bytes of one character never span a channel command or a closing of the port: a character
// begun before either is cut short, its bytes and those after it each showing as what does not
// decode; nothing held survives into the next opening.
TEST_F(TerminalOnALine, ACharacterNeverSpansACommandOrAClose) {
    Term->actInterpretChannelCommands->Execute();
    Expect("\xc3[*A5]\xa4", u"\ufffd\ufffd");
    EXPECT_EQ(Utf8(Term->txt[0]->Caption()), "5");
    // Whole characters on both sides of a command stay whole.
    Expect("\xc3\xa4[*A6]\xc3\xb6", u"\ufffd\ufffd\u00e4\u00f6");
    EXPECT_EQ(Utf8(Term->txt[0]->Caption()), "6");

    Term->actClearRx->Execute();
    Pair.Send("x\xc3");
    ASSERT_TRUE(WaitUntil([&] { return Received() == u"x"; })) << Utf8(Received());
    ProcessMessagesFor(50);
    Term->CloseTermPort();
    EXPECT_EQ(Received(), u"x\ufffd");
    Term->OpenTermPort();
    ASSERT_TRUE(Term->TermPortActive());
    Expect("\xa4y", u"x\ufffd\ufffdy");
}

// A channel command cut short by a closing of the port is given up, on each road that closes and
// reopens it: the next opening's first bytes are shown, not taken as the command's rest.
TEST_F(TerminalOnALine, AChannelCommandNeverSpansAClose) {
    Term->actInterpretChannelCommands->Execute();
    const struct {
        const char* Road;
        std::function<void()> Reopen;
    } Roads[] = {
        {"Close and Open Com Port",
         [&] {
             Term->actCloseComPort->Execute();
             Term->actOpenComPort->Execute();
         }},
        {"the set-up dialog applied to the open port",
         [&] {
             TQuestionScript Script;
             Script.Answer([](const TQuestion& Q, TAnswer& A) {
                 auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
                 ASSERT_NE(Dialog, nullptr);
                 Dialog->lstComs->SetItemIndex(IndexOfComPort(Dialog->lstComs->Items(), 3));
                 A.Result = mrOk;
             });
             Term->SetSerPort();
         }},
    };
    for (const auto& R : Roads) {
        SCOPED_TRACE(R.Road);
        Term->actClearRx->Execute();
        Term->txt[0]->SetCaption(u"-");
        Pair.Send("a[*A");
        ASSERT_TRUE(WaitUntil([&] { return Received() == u"a" && Term->InsideMessage; })) << Utf8(Received());
        R.Reopen();
        ASSERT_TRUE(Term->TermPortActive());
        Expect("5]b[*A6]", u"a5]b");
        EXPECT_EQ(Utf8(Term->txt[0]->Caption()), "6");
    }
}

// The error pane's lines come from what the board sends: of an endless run of bad commands it
// keeps the newest, the oldest going first.
TEST_F(TerminalOnALine, TheErrorPaneKeepsTheNewestReportsOfAnEndlessRunOfBadCommands) {
    Term->actInterpretChannelCommands->Execute();
    const int Count = MaxErrorLines * 3 + 7;
    std::string Bytes;
    for (int I = 0; I < Count; ++I)
        Bytes += "[#" + std::to_string(I) + "]";
    Pair.Send(Bytes + "[*A9]");
    ASSERT_TRUE(WaitUntil([&] { return Utf8(Term->txt[0]->Caption()) == "9"; }));
    TStrings* Lines = Term->mmoErrors->Lines();
    ASSERT_EQ(Lines->Count(), MaxErrorLines);
    for (const int I : {0, MaxErrorLines - 1})
        EXPECT_EQ(Utf8(Lines->Strings(I)),
                  "Unknown command: # Message:#" + std::to_string(Count - MaxErrorLines + I));
    // A line added by the window itself goes the same way.
    Term->AddErrorLine(u"last");
    EXPECT_EQ(Lines->Count(), MaxErrorLines);
    EXPECT_EQ(Utf8(Lines->Strings(MaxErrorLines - 1)), "last");
}

// "Set serial port" shows its dialog over the terminal that asks, wherever the terminal is.
TEST_F(TerminalOnALine, ThePortDialogShowsOverTheTerminalThatAsks) {
    for (const TPoint At : {TPoint{0, 0}, TPoint{300, 200}}) {
        Term->SetBounds(At.X, At.Y, Term->Width(), Term->Height());
        ProcessMessages();
        TRect Shown, Terminal = Term->BoundsRect();
        TQuestionScript Script;
        Script.Answer([&](const TQuestion& Q, TAnswer& A) {
            auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
            ASSERT_NE(Dialog, nullptr);
            Dialog->Show();
            ProcessMessages();
            Shown = Dialog->BoundsRect();
            Dialog->Hide();
            A.Result = mrCancel;
        });
        Term->actSetSerPort->Execute();
        EXPECT_NEAR((Shown.Left + Shown.Right) / 2, (Terminal.Left + Terminal.Right) / 2, 1);
        EXPECT_NEAR((Shown.Top + Shown.Bottom) / 2, (Terminal.Top + Terminal.Bottom) / 2, 1);
    }
}

// A board's stream of small blocks, read at each frame's end: every line shows, in order, and once
// the stream has stopped a lone block shows at once again.
TEST_F(TerminalOnALine, AStreamOfSmallBlocksShowsWholeAndABlockAfterItShowsToo) {
    constexpr int Lines = 300;
    std::thread Board([this] {
        for (int I = 0; I < Lines; ++I) {
            Pair.Send("v" + std::to_string(I) + "\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const String Last = u"v" + IntToStr(Lines - 1);
    auto LastShown = [&] {
        TStrings* Shown = Term->Memo2->Lines();
        for (int I = Shown->Count() - 1; I >= 0; --I)
            if (!Shown->Strings(I).empty()) return Shown->Strings(I) == Last;
        return false;
    };
    const bool Arrived = WaitUntil(LastShown, 20000);
    Board.join();
    ASSERT_TRUE(Arrived);
    std::vector<std::string> Expected;
    for (int I = 0; I < Lines; ++I)
        Expected.push_back("v" + std::to_string(I));
    std::vector<std::string> Shown = LinesOf(Term->Memo2->Lines());
    while (!Shown.empty() && Shown.back().empty())
        Shown.pop_back();
    EXPECT_EQ(Shown, Expected);
    // Quiet for several frames, then one block.
    ProcessMessagesFor(200);
    Term->actClearRx->Execute();
    Expect("end", u"end");
}

TEST_F(TerminalOnALine, ALateNotificationReadsOnlyWhatWaits) {
    TExceptionCatcher Catcher;
    // A count that is old by now: no "Read data error", nothing shown.
    Term->ComPort->OnDataRecived(Term->ComPort, 100);
    EXPECT_TRUE(Catcher.Messages.empty());
    Expect("ok", u"ok");
}

TEST_F(TerminalOnALine, ClosingHidesClosesAndTellsTheOwner) {
    TForm Owner(nullptr);
    std::vector<TMessage> Got;
    const TWndMethod Old = Owner.WindowProc();
    Owner.SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_TERMINAL_CLOSED) Got.push_back(M);
        Old(M);
    });
    Term->SetMainFormHandle(Owner.Handle());
    Term->SetTerminalNr(7);
    Term->Close();
    EXPECT_FALSE(Term->Visible());
    EXPECT_FALSE(Term->TermPortActive());
    EXPECT_TRUE(Got.empty()); // posted, not sent
    EXPECT_TRUE(WaitUntil([&] { return !Got.empty(); }));
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0].WParam, 7u);
    EXPECT_EQ(Got[0].LParam, LPARAM(-1));
    // Shown again, it keeps its panes; without an owner's handle nothing is posted.
    Term->SetMainFormHandle(0);
    Term->Show();
    Term->SetTermPortActive(true);
    Expect("again", u"again");
    Term->Close();
    ProcessMessagesFor(50);
    EXPECT_EQ(Got.size(), 1u);
    EXPECT_EQ(Received(), u"again");
    Owner.SetWindowProc(Old);
}

TEST_F(TerminalOnALine, ABusyPortIsReportedAndStaysClosed) {
    Term->CloseTermPort();
    TPortHolder Holder(Pair.Link(3));
    TQuestionScript Script;
    Script.Answer(mrOk);
    Term->OpenTermPort();
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Utf8(Script.Last().Text),
              "Problem opening COM 3\rCan't open device COM3: " + Device(3) + " (Device or resource busy)");
    EXPECT_EQ(Script.Last().DlgType, mtError);
    EXPECT_FALSE(Term->TermPortActive());
    EXPECT_TRUE(Term->actOpenComPort->Enabled());
    EXPECT_FALSE(Term->actCloseComPort->Enabled());
}

TEST_F(TerminalOnALine, ApplyingTheDialogToAClosedPortShowsItsNewSettings) {
    // The dialog picks COM4 at 9600 baud and leaves "Active" unticked.
    auto Apply = [](TfrmTerm& T) {
        TQuestionScript Script;
        Script.Answer([](const TQuestion& Q, TAnswer& A) {
            auto* Dialog = dynamic_cast<TfrmComPortSetup*>(Q.Form);
            ASSERT_NE(Dialog, nullptr);
            Dialog->lstComs->SetItemIndex(IndexOfComPort(Dialog->lstComs->Items(), 4));
            Dialog->cbbBaudRate->SetItemIndex(br9600);
            Dialog->chkComActive->SetChecked(false);
            A.Result = mrOk;
        });
        T.SetSerPort();
    };
    // The count of closes follows the window's own handler, which keeps its work.
    int Closes = 0;
    const TNotifyEvent Own = Term->ComPort->OnPortClose;
    Term->ComPort->OnPortClose = [&](TObject* Sender) {
        ++Closes;
        Own(Sender);
    };
    Term->CloseTermPort();
    ASSERT_EQ(Closes, 1);
    Apply(*Term);
    EXPECT_EQ(Closes, 2);
    EXPECT_FALSE(Term->TermPortActive());
    EXPECT_EQ(Utf8(Term->Caption()), "Term Blink [0] <COM4, br9600> on " + Device(4));
    EXPECT_EQ(Utf8(Term->ledConnected->Hint()), "COM4, Baudrate=br9600 on " + Device(4));
    // A terminal whose port never opened shows it too.
    TfrmTerm Fresh(nullptr);
    Fresh.SetTermCaption(u"Sketch");
    Apply(Fresh);
    EXPECT_EQ(Utf8(Fresh.Caption()), "Sketch <COM4, br9600> on " + Device(4));
    EXPECT_EQ(Utf8(Fresh.ledConnected->Hint()), "COM4, Baudrate=br9600 on " + Device(4));
}

TEST_F(TerminalOnALine, AnUnpluggedDeviceClosesThePortOnceAndItOpensWhenBack) {
    TExceptionCatcher Catcher;
    TQuestionScript Script;
    Script.Answer(mrOk);
    Expect("before\r", u"before\r\n");
    const std::string Gone = Device(3);
    // The far end goes away with bytes still on their way.
    std::atomic<bool> Sent{false};
    std::thread Sender([&] {
        Pair.Send(std::string(30000, 'x'));
        Sent = true;
    });
    const bool Flowing = WaitUntil([&] { return Sent.load(); }, 20000);
    Sender.join();
    ASSERT_TRUE(Flowing);
    Pair.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !Term->TermPortActive(); }, 20000));
    ProcessMessagesFor(300);
    ASSERT_EQ(Script.Asked().size(), 1u); // told once
    EXPECT_EQ(Utf8(Script.Last().Text), "COM3 (" + Gone +
                                            "): the device is gone (unplugged or switched off).\rThe port is "
                                            "closed; open it again once the device is back.");
    EXPECT_EQ(Script.Last().DlgType, mtError);
    EXPECT_TRUE(Catcher.Messages.empty()); // no read or write error besides
    EXPECT_FALSE(Term->ledConnected->Active());
    EXPECT_TRUE(Term->actOpenComPort->Enabled());
    EXPECT_FALSE(Term->actCloseComPort->Enabled());
    // What is typed now is refused, not taken as sent.
    const String Before = Term->memo1->Text();
    CharMessages(Term->memo1, u"z");
    EXPECT_EQ(Catcher.Messages, std::vector<String>{u"COM port is not open"});
    EXPECT_EQ(Term->memo1->Text(), Before);
    // The device is back (a new pair under the same numbers): "Open Com Port" works again.
    Pair.Start();
    Term->actOpenComPort->Execute();
    ASSERT_TRUE(Term->TermPortActive());
    EXPECT_TRUE(Term->ledConnected->Active());
    Term->actClearRx->Execute();
    Expect("back", u"back");
    CharMessages(Term->memo1, u"k");
    EXPECT_EQ(Pair.Receive(1), "k");
    EXPECT_EQ(Script.Asked().size(), 1u);
}

// What stty, run on the terminal's open device, says about its speed.
std::string SttyOf(int Handle) {
    int Out[2];
    if (pipe(Out) != 0) return "no pipe";
    const pid_t Pid = fork();
    if (Pid == 0) {
        dup2(Handle, 0);
        dup2(Out[1], 1);
        dup2(Out[1], 2);
        execlp("stty", "stty", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(Out[1]);
    std::string Text;
    char Buf[512];
    ssize_t N;
    while ((N = read(Out[0], Buf, sizeof Buf)) > 0)
        Text.append(Buf, static_cast<std::size_t>(N));
    close(Out[0]);
    waitpid(Pid, nullptr, 0);
    return Text;
}

TEST_F(TerminalOnALine, OtherToolsSeeTheStandardRateOfTheOpenPort) {
    struct TCase {
        TSerBaudrate Rate;
        const char* Speed;
    } Cases[] = {{br115200, "speed 115200 baud"}, {br9600, "speed 9600 baud"}, {br57600, "speed 57600 baud"}};
    for (const TCase& C : Cases) {
        Term->ComPort->SetBaudRate(C.Rate); // applied to the open device at once
        EXPECT_NE(SttyOf(Term->ComPort->Handle()).find(C.Speed), std::string::npos)
            << SttyOf(Term->ComPort->Handle());
    }
    // A rate of no standard is still set, and the port still carries bytes.
    Term->ComPort->SetUserBaudRate(250000);
    Expect("odd", u"odd");
}

// The IDE gives a terminal it shows again its sketch's rate and then asks for the port open: an
// open port takes the rate at once, and its title and lamp name the rate it runs at.
TEST_F(TerminalOnALine, ANewRateForTheOpenPortShowsInTheTitleAndTheLamp) {
    const struct {
        int Rate;
        const char* Name;
        const char* Speed; // nullptr: a rate of no standard
    } Cases[] = {{9600, "br9600", "speed 9600 baud"},
                 {250000, "brUser", nullptr},
                 {115200, "br115200", "speed 115200 baud"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Term->SetTermParams(3, C.Rate);
        Term->SetTermPortActive(true);
        ASSERT_TRUE(Term->TermPortActive());
        if (C.Speed) {
            EXPECT_NE(SttyOf(Term->ComPort->Handle()).find(C.Speed), std::string::npos)
                << SttyOf(Term->ComPort->Handle());
        }
        EXPECT_EQ(Utf8(Term->Caption()),
                  "Term Blink [0] <COM3, " + std::string(C.Name) + "> on " + Device(3));
        EXPECT_EQ(Utf8(Term->ledConnected->Hint()),
                  "COM3, Baudrate=" + std::string(C.Name) + " on " + Device(3));
    }
}

namespace {

// Block K of channel traffic: a value to each of A, B and C, the last one different from block
// K - 1's, so that its box tells when the block was taken.
std::string ChannelBlock(int K) {
    return "[*A" + std::to_string((K * 53) % 1024) + "][*B" + std::to_string(1000 - (K * 29) % 900) + "][*C" +
           std::to_string(100 + (K * 37) % 900) + "]";
}

} // namespace

// The Graph page out of sight, never shown yet or shown and then covered by another page, holds
// no pictures; channel values reach its scope only while it is shown. Shown again, its scope and
// info panes look as those of a terminal that had the page in sight all along and took the
// blocks that came while this one's page was shown.
TEST_F(TerminalOnALine, ACoveredGraphHoldsNoPicturesAndShowsItsScopeAgainWhenShown) {
    struct TCase {
        const char* Name;
        int ShownFirst; // blocks taken with the page in sight before it is covered
        int Hidden;     // then blocks taken while it is out of sight
    } Cases[] = {{"never shown before", 0, 30}, {"shown, then covered", 60, 30}};
    Term->actInterpretChannelCommands->Execute();
    TfrmTerm Reference(nullptr);
    Reference.SetBounds(Term->Left(), Term->Top(), Term->Width(), Term->Height());
    Reference.Show();
    Reference.actInterpretChannelCommands->Execute();
    Reference.pgc1->SetActivePage(Reference.tsGraph);
    int K = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Term->actClearGraph->Execute();
        Reference.actClearGraph->Execute();
        ProcessMessages();
        // Each block goes through the line once the one before it was taken; the reference
        // takes it as one received block when this terminal's scope does.
        auto Feed = [&](int Count, bool ToReference) {
            for (int End = K + Count; K < End; ++K) {
                const std::string Block = ChannelBlock(K);
                const String Last = Utf8ToString(std::to_string(100 + (K * 37) % 900));
                Pair.Send(Block);
                ASSERT_TRUE(WaitUntil([&] { return Term->txt[2]->Caption() == Last; })) << K;
                if (ToReference) Reference.ReceiveBytes(AnsiString(Block.begin(), Block.end()));
                ProcessMessages();
            }
        };
        if (C.ShownFirst > 0) {
            Term->pgc1->SetActivePage(Term->tsGraph);
            Feed(C.ShownFirst, true);
        }
        Term->pgc1->SetActivePage(Term->tsTerminal);
        ProcessMessages();
        Feed(C.Hidden, false);
        // Out of sight, the page and its panes held no pictures meanwhile.
        EXPECT_EQ(WindowPictureBytes(Term->tsGraph->Handle()), 0u);
        EXPECT_EQ(WindowPictureBytes(Term->Scope->Channel(0)->InfoPane->Handle()), 0u);

        Term->pgc1->SetActivePage(Term->tsGraph);
        ProcessMessages();
        for (int I = 0; I < 3; ++I) {
            tChannel* Ch = Term->Scope->Channel(I);
            EXPECT_EQ(Ch->FLastYValue, Reference.Scope->Channel(I)->FLastYValue) << I;
            EXPECT_EQ(Utf8(Ch->InfoPane->Caption()), Utf8(Reference.Scope->Channel(I)->InfoPane->Caption()))
                << I;
        }
        EXPECT_EQ(Term->Scope->X(), Reference.Scope->X());
        auto Shown = GrabControl(Term->tsGraph);
        auto Expected = GrabControl(Reference.tsGraph);
        EXPECT_TRUE(SamePicture(*Shown, *Expected, std::string("graph-") + C.Name));
    }
}

// The flood with the Graph page in sight, and out of it.
class TerminalFlood : public TerminalOnALine, public ::testing::WithParamInterface<bool> {};

TEST_P(TerminalFlood, AFloodKeepsTheWindowAndTheProcessWithinBounds) {
    // Channel traffic at full speed with everything on: commands, log, scope.
    Term->actInterpretChannelCommands->Execute();
    Term->actNewLineOnLF->SetChecked(true);
    Term->chkLogChannels->SetChecked(true);
    Term->chkLogChangeOnly->SetChecked(false);
    if (GetParam()) Term->pgc1->SetActivePage(Term->tsGraph);
    EXPECT_EQ(Term->RxLineLimit(), DefaultRxLineLimit);
    EXPECT_EQ(Term->edtRxLineLimit->Value(), DefaultRxLineLimit);
    constexpr int Lines = 300000;
    auto LineOf = [](int K) {
        return "t=" + std::to_string(K) + " [*A" + std::to_string(K % 1024) + "][*B" +
               std::to_string(K % 777) + "]\n";
    };
    std::atomic<bool> Failed{false};
    std::thread Sender([&] {
        try {
            for (int K = 0; K < Lines;) {
                std::string Block;
                for (int I = 0; I < 64 && K < Lines; ++I)
                    Block += LineOf(K++);
                Pair.Send(Block);
            }
        } catch (...) {
            Failed = true;
        }
    });
    // The size after the first lines, and the most the process takes after that.
    const String LastLine = Utf8ToString("t=" + std::to_string(Lines - 1) + " ");
    long Warm = -1, Most = 0;
    auto LastShown = [&] {
        TStrings* L = Term->Memo2->Lines();
        return L->Count() > 0 ? L->Strings(L->Count() - 1) : String();
    };
    const bool Done = WaitUntil(
        [&] {
            const long Now = ResidentKiB();
            if (Warm < 0 && Term->Memo2->Lines()->Count() >= DefaultRxLineLimit - 1) Warm = Now;
            if (Warm >= 0) Most = std::max(Most, Now);
            return LastShown() == LastLine;
        },
        600000);
    Sender.join();
    ASSERT_FALSE(Failed);
    ASSERT_TRUE(Done) << Utf8(LastShown());
    // The pane keeps its newest lines, in order and whole; the log its bound.
    TStrings* L = Term->Memo2->Lines();
    EXPECT_LE(L->Count(), DefaultRxLineLimit);
    EXPECT_GE(L->Count(), DefaultRxLineLimit - 1);
    for (int I = 1; I <= 500; ++I)
        ASSERT_EQ(Utf8(L->Strings(L->Count() - I)), "t=" + std::to_string(Lines - I) + " ") << I;
    EXPECT_LE(Term->lstLogChannels->Items()->Count(), 1001);
    EXPECT_EQ(Utf8(Term->lstLogChannels->Items()->Strings(0)), "B/B: " + std::to_string((Lines - 1) % 777));
    EXPECT_EQ(Utf8(Term->txt[0]->Caption()), std::to_string((Lines - 1) % 1024));
    // Unbounded, 290,000 more lines would take the process 80 MB and more (300 bytes a line
    // and up); bounded, it stays where it was after its first 10,000 lines, give or take.
    std::printf("[ measured ] resident memory at 10,000 lines %ld KiB, grown by %ld KiB over the next %d "
                "lines (allowed: %d KiB)\n",
                Warm, Most - Warm, Lines - DefaultRxLineLimit, 32 * 1024);
    // The address sanitizer holds every freed block in its quarantine (256 MB) before it reuses
    // it, so resident memory says nothing there about what the terminal keeps; the ordinary build
    // checks it, and the sanitized one the pane's and the log's bounds above.
    if (!AddressSanitizerRuns()) {
        EXPECT_LT(Most - Warm, 32 * 1024) << "KiB grown: " << Most - Warm;
    }
    // A smaller limit cuts at once.
    Term->edtRxLineLimit->SetValue(100);
    EXPECT_EQ(Term->RxLineLimit(), 100);
    EXPECT_LE(Term->Memo2->Lines()->Count(), 100);
    EXPECT_EQ(LastShown(), LastLine);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalFlood, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "GraphShown" : "GraphHidden"; });

TEST_F(TerminalOnALine, AnEndlessLineContinuesOnNewLinesAndThePaneStaysBounded) {
    // With command interpretation on, neither CR nor LF begins a line: a sketch's printed values
    // and channel commands run on in one received line, 4 MB of them here.
    Term->actInterpretChannelCommands->Execute();
    ASSERT_FALSE(Term->actNewlineOnCR->Checked());
    ASSERT_FALSE(Term->actNewLineOnLF->Checked());
    constexpr int Kept = 100;
    Term->SetRxLineLimit(Kept);
    std::string Stream, Shown;
    int Last = 0;
    for (int K = 0; Stream.size() < 4000000; Last = K++) {
        Stream += "v=" + std::to_string(K) + " [*A" + std::to_string(K % 1024) + "][*B" +
                  std::to_string(K % 777) + "]\r\n";
        Shown += "v=" + std::to_string(K) + " ";
    }
    std::atomic<bool> Failed{false};
    std::thread Sender([&] {
        try {
            for (std::size_t At = 0; At < Stream.size(); At += 64 * 1024)
                Pair.Send(Stream.substr(At, 64 * 1024));
        } catch (...) {
            Failed = true;
        }
    });
    // The size once the pane holds its lines, and the most the process takes after that.
    const String LastLine =
        Utf8ToString(Shown.substr((Shown.size() - 1) / MaxRxLineLength * MaxRxLineLength));
    long Full = -1, Most = 0;
    const bool Done = WaitUntil(
        [&] {
            const long Now = ResidentKiB();
            TStrings* L = Term->Memo2->Lines();
            const int Count = L->Count();
            if (Full < 0 && Count >= Kept) Full = Now;
            if (Full >= 0) Most = std::max(Most, Now);
            return Count > 0 && L->Strings(Count - 1) == LastLine &&
                   Term->txt[1]->Caption() == IntToStr(Last % 777);
        },
        600000);
    Sender.join();
    ASSERT_FALSE(Failed);
    ASSERT_TRUE(Done);
    EXPECT_EQ(Utf8(Term->txt[0]->Caption()), std::to_string(Last % 1024));
    // Whole lines of the longest length, the newest text in the last: the pane holds the shown
    // text's newest lines, cut where the line grew too long, with nothing lost between them.
    const std::vector<std::string> Lines = LinesOf(Term->Memo2->Lines());
    ASSERT_EQ(int(Lines.size()), Kept);
    std::string Joined;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        if (I + 1 < Lines.size()) {
            ASSERT_EQ(Lines[I].size(), std::size_t(MaxRxLineLength)) << I;
        }
        Joined += Lines[I];
    }
    ASSERT_GE(Lines.back().size(), 1u);
    ASSERT_LE(Lines.back().size(), std::size_t(MaxRxLineLength));
    const std::size_t FirstKept = ((Shown.size() - 1) / MaxRxLineLength - (Kept - 1)) * MaxRxLineLength;
    EXPECT_TRUE(Joined == Shown.substr(FirstKept)) << Joined.substr(0, 64) << " ... " << Joined.size();
    EXPECT_EQ(Term->Memo2->GetTextLen(), int(Joined.size()) + 2 * (Kept - 1));
    std::printf("[ measured ] resident memory with the pane full %ld KiB, grown by %ld KiB over the rest of "
                "the flood\n",
                Full, Most - Full);
    // Held in one line, 3.8 MB of text more would take the process tens of megabytes.
    if (!AddressSanitizerRuns()) {
        EXPECT_LT(Most - Full, 16 * 1024) << "KiB grown: " << Most - Full;
    }
}

TEST(Terminal, BaudRatesWithoutAPortValueAreUserRates) {
    TTempFolder Temp;
    TfrmTerm Term(nullptr);
    EXPECT_EQ(Utf8(Term.Caption()), "Arduino terminal QZ");
    EXPECT_EQ(Term.ClientWidth(), 512);
    EXPECT_EQ(Term.ComPort->ComNumber(), 1); // the saved settings' defaults
    struct TCase {
        int Rate;
        TSerBaudrate Value;
        int User;
    } Cases[] = {{9600, br9600, 0},       {250000, brUser, 250000}, {921600, brUser, 921600},
                 {115200, br115200, 0},   {56000, br56000, 0},      {28800, brUser, 28800},
                 {9601, brUser, 9601},    {110, br110, 0},          {256000, br256000, 0},
                 {230400, brUser, 230400}};
    for (const TCase& C : Cases) {
        Term.SetTermParams(12, C.Rate);
        EXPECT_EQ(Term.ComPort->ComNumber(), 12);
        EXPECT_EQ(Term.ComPort->BaudRate(), C.Value) << C.Rate;
        EXPECT_EQ(Term.ComPort->UserBaudRate(), C.User) << C.Rate;
    }
}

TEST(Terminal, TheRxLineLimitSetByTheUserIsKeptForTheNextWindowAndStart) {
    TTempFolder Temp;
    TTestProgramFolder Program(Temp.Path());
    {
        TfrmTerm Term(nullptr);
        EXPECT_EQ(Term.RxLineLimit(), DefaultRxLineLimit);
        // Opening a window writes nothing.
        EXPECT_FALSE(FileExists(ComPortSettingsFile()));
        Term.edtRxLineLimit->SetValue(2500);
        EXPECT_EQ(Term.RxLineLimit(), 2500);
    }
    {
        TfrmTerm Term(nullptr);
        EXPECT_EQ(Term.RxLineLimit(), 2500);
        EXPECT_EQ(Term.edtRxLineLimit->Value(), 2500);
    }
    // The ports' sections beside it stay as they were; a value out of range or not a number
    // gives the nearest allowed one or the default.
    const std::string File = StringToUtf8(ComPortSettingsFile());
    const std::string PortSection = "[ComPort]\nComNr=7\nBaudRate=br115200\n";
    struct TCase {
        const char* Saved;
        int Expected;
    } Cases[] = {{"5", 100}, {"99999999", 1000000}, {"lots", DefaultRxLineLimit}, {"12345", 12345}};
    for (const TCase& C : Cases) {
        WriteBytes(File, PortSection + "[Terminal]\nRxLineLimit=" + C.Saved + "\n");
        TfrmTerm Term(nullptr);
        EXPECT_EQ(Term.RxLineLimit(), C.Expected) << C.Saved;
        EXPECT_EQ(Term.ComPort->ComNumber(), 7);
    }
    TfrmTerm Term(nullptr);
    Term.edtRxLineLimit->SetValue(300);
    const std::string Saved = ReadBytes(File);
    EXPECT_NE(Saved.find(PortSection), std::string::npos) << Saved;
    EXPECT_NE(Saved.find("RxLineLimit=300"), std::string::npos) << Saved;

    // Typed, a number passes through smaller ones on its way: nothing is cut before the field
    // is left, and then the number typed holds.
    Term.Show();
    Term.pgc1->SetActivePage(Term.tsOptions);
    std::string Received;
    for (int I = 0; I < 400; ++I)
        Received += std::to_string(I) + "\r\n";
    Term.ReceiveBytes(Received);
    Term.edtRxLineLimit->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Term.edtRxLineLimit->Focused(); }));
    Term.edtRxLineLimit->SelectAll();
    CharMessages(Term.edtRxLineLimit, u"2");
    EXPECT_EQ(Term.RxLineLimit(), 300);
    CharMessages(Term.edtRxLineLimit, u"5000");
    EXPECT_EQ(Term.RxLineLimit(), 25000);
    EXPECT_GE(Term.Memo2->Lines()->Count(), 299); // the newest 300, the last one still open
    Term.edtRxLineLimit->SelectAll();
    CharMessages(Term.edtRxLineLimit, u"150");
    EXPECT_EQ(Term.RxLineLimit(), 25000);
    Term.edt1->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return !Term.edtRxLineLimit->Focused(); }));
    EXPECT_EQ(Term.RxLineLimit(), 150);
    EXPECT_LE(Term.Memo2->Lines()->Count(), 151);
}

TEST(Terminal, TheLineLimitHoldsHoweverTheBytesWereCutIntoReads) {
    TTempFolder Temp;
    TTestProgramFolder Program{Temp.Path()};
    TfrmTerm Term(nullptr);
    Term.actNewlineOnCR->SetChecked(false);
    Term.actNewLineOnLF->SetChecked(true);
    // Below the Options field's range, set by code: the limit is what was set.
    Term.SetRxLineLimit(3);
    EXPECT_EQ(Term.RxLineLimit(), 3);
    Term.Show();
    const std::string Bytes = "a\nb\nc\nd\ne\nf";
    // Each case: the lengths of the reads, the last one repeated to the end.
    const std::vector<std::vector<std::size_t>> Cuts = {{Bytes.size()}, {1},    {2},   {3}, {5},
                                                        {16},           {2, 9}, {7, 1}};
    for (const auto& Cut : Cuts) {
        SCOPED_TRACE("reads of " + std::to_string(Cut.front()) +
                     (Cut.size() > 1 ? ", then " + std::to_string(Cut.back()) : ""));
        Term.actClearRx->Execute();
        std::size_t At = 0;
        for (std::size_t K = 0; At < Bytes.size(); ++K) {
            const std::size_t N = Cut[std::min(K, Cut.size() - 1)];
            Term.ReceiveBytes(Bytes.substr(At, N));
            At += N;
        }
        EXPECT_EQ(LinesOf(Term.Memo2->Lines()), (std::vector<std::string>{"d", "e", "f"}));
        // The next byte goes on at the end of the last line.
        Term.ReceiveBytes("g");
        EXPECT_EQ(LinesOf(Term.Memo2->Lines()), (std::vector<std::string>{"d", "e", "fg"}));
    }
}

TEST(Terminal, TheLogKeepsChangesNewestFirstAndTrims) {
    TTempFolder Temp;
    TfrmTerm Term(nullptr);
    Term.actInterpretChannelCommands->Execute();
    Term.chkLogChannels->SetChecked(true);
    Term.ReceiveBytes("[*A0][*A5][*A5][*A6]");
    TStrings* Log = Term.lstLogChannels->Items();
    ASSERT_EQ(Log->Count(), 2);
    EXPECT_EQ(Utf8(Log->Strings(0)), "A/A: 6");
    EXPECT_EQ(Utf8(Log->Strings(1)), "A/A: 5");
    // Every value: after 1,001 lines the next one leaves 201, the newest on top.
    Term.chkLogChangeOnly->SetChecked(false);
    Log->Clear();
    std::string Many;
    for (int I = 1; I <= 1001; ++I)
        Many += "[*B" + std::to_string(I) + "]";
    Term.ReceiveBytes(Many);
    EXPECT_EQ(Log->Count(), 1001);
    Term.ReceiveBytes("[*B7]");
    EXPECT_EQ(Log->Count(), 201);
    EXPECT_EQ(Utf8(Log->Strings(0)), "B/B: 7");
    EXPECT_EQ(Utf8(Log->Strings(1)), "B/B: 1001");
    EXPECT_EQ(Utf8(Log->Strings(200)), "B/B: 802");
    // A few new lines leave the rest of the log as it was, its selection with it.
    Term.lstLogChannels->SetItemIndex(1);
    Term.ReceiveBytes("[*B8][*B9]");
    EXPECT_EQ(Log->Count(), 203);
    EXPECT_EQ(Utf8(Log->Strings(0)), "B/B: 9");
    EXPECT_EQ(Utf8(Log->Strings(1)), "B/B: 8");
    EXPECT_EQ(Term.lstLogChannels->ItemIndex(), 3);
}

// A value that is not logged (unchanged, with "Log Change Only") still cuts a long log.
TEST(Terminal, AnUnchangedValueStillCutsALongLog) {
    TTempFolder Temp;
    TfrmTerm Term(nullptr);
    Term.actInterpretChannelCommands->Execute();
    Term.chkLogChannels->SetChecked(true);
    Term.chkLogChangeOnly->SetChecked(false);
    std::string Many;
    for (int I = 1; I <= 1001; ++I)
        Many += "[*B" + std::to_string(I) + "]";
    Term.ReceiveBytes(Many);
    TStrings* Log = Term.lstLogChannels->Items();
    ASSERT_EQ(Log->Count(), 1001);
    Term.chkLogChangeOnly->SetChecked(true);
    Term.ReceiveBytes("[*A0]");
    EXPECT_EQ(Log->Count(), 200);
    EXPECT_EQ(Utf8(Log->Strings(0)), "B/B: 1001");
    // Within one block too: the cut comes where the unchanged value does.
    Term.chkLogChangeOnly->SetChecked(false);
    Many.clear();
    for (int I = 1; I <= 801; ++I)
        Many += "[*C" + std::to_string(I) + "]";
    Term.ReceiveBytes(Many);
    ASSERT_EQ(Log->Count(), 1001);
    Term.chkLogChangeOnly->SetChecked(true);
    Term.ReceiveBytes("[*A0][*A3]");
    EXPECT_EQ(Log->Count(), 201);
    EXPECT_EQ(Utf8(Log->Strings(0)), "A/A: 3");
    EXPECT_EQ(Utf8(Log->Strings(1)), "C/C: 801");
}

// A channel's value is read as a decimal number; anything else counts 0, while its box shows
// the text as received.
TEST(Terminal, AValueThatIsNoDecimalNumberCountsZero) {
    TTempFolder Temp;
    TfrmTerm Term(nullptr);
    Term.actInterpretChannelCommands->Execute();
    const struct {
        const char* Text;
        int Value;
    } Cases[] = {{"42", 42},         {"-7", -7},
                 {"+9", 9},          {"0x10", 0},
                 {"$10", 0},         {"x1F", 0},
                 {"5 ", 0},          {" 5", 0},
                 {"8\r\n", 0},       {"", 0},
                 {"-", 0},           {"12a", 0},
                 {"99999999999", 0}, {"2147483647", 2147483647}};
    Term.bar[0]->SetMin(-100);
    for (const auto& C : Cases) {
        Term.bar[0]->SetMax(2147483647);
        Term.bar[0]->SetPosition(1);
        Term.ReceiveBytes(std::string("[*A") + C.Text + "]");
        EXPECT_EQ(Term.bar[0]->Position(), C.Value) << C.Text;
        EXPECT_EQ(Utf8(Term.txt[0]->Caption()), C.Text) << C.Text;
    }
    // The maximum is read alike.
    Term.ReceiveBytes("[!A0x10]");
    EXPECT_EQ(Term.bar[0]->Max(), 0);
}

TEST(Terminal, ValuesReachTheScopeOnlyWhileTheGraphIsShown) {
    TTempFolder Temp;
    TfrmTerm Term(nullptr);
    Term.Show();
    Term.actInterpretChannelCommands->Execute();
    tChannel* A = Term.Scope->FindChannelByName(u"A");
    Term.ReceiveBytes("[*A300]");
    EXPECT_EQ(A->FLastYValue, 0);
    Term.pgc1->SetActivePage(Term.tsGraph);
    Term.ReceiveBytes("[*A300][*B20][*D50]");
    EXPECT_EQ(A->FLastYValue, 300);
    EXPECT_EQ(Term.Scope->FindChannelByName(u"B")->FLastYValue, 20);
    EXPECT_EQ(Term.Scope->X(), 6); // D has no trace
    EXPECT_EQ(Term.bar[3]->Position(), 50);
}

TEST(Terminal, AtItsDesignedSizeEveryButtonAndChannelIsInSight) {
    TTempFolder Temp;
    TfrmTerm Term(nullptr);
    Term.Show();
    ProcessMessagesFor(50);
    EXPECT_EQ(Term.ClientWidth(), 512);
    EXPECT_EQ(Term.ClientHeight(), 325);
    // The eight buttons each as wide as their caption: two rows at most, all within the window.
    EXPECT_LE(Term.ToolBar1->RowCount(), 2);
    for (int I = 0; I < Term.ToolBar1->ButtonCount(); ++I) {
        TToolButton* B = Term.ToolBar1->Buttons(I);
        EXPECT_LE(B->Left() + B->Width(), Term.ToolBar1->ClientWidth()) << Utf8(B->Caption());
        EXPECT_LE(B->Top() + B->Height(), Term.ToolBar1->ClientHeight()) << Utf8(B->Caption());
    }
    EXPECT_LT(Term.ToolBar1->Buttons(0)->Width(), Term.ToolBar1->Buttons(3)->Width()); // Open < Interpret…
    // Channels A to H, each box over its bar, all within the panel; the collapse label at its
    // right edge from the start.
    for (int I = 0; I < 8; ++I) {
        EXPECT_GE(Term.txt[I]->Height(), 15);
        EXPECT_LT(Term.txt[I]->Top() + Term.txt[I]->Height(), Term.bar[I]->Top() + 1);
        EXPECT_LE(Term.bar[I]->Top() + Term.bar[I]->Height(), Term.pnlChannels->ClientHeight()) << I;
    }
    EXPECT_EQ(Term.lblResizeChannelPanel->Left(),
              Term.pnlChannels->Width() - Term.lblResizeChannelPanel->Width() - 4);
}

TEST(Terminal, TheChannelPanelCollapsesAndComesBack) {
    TTempFolder Temp;
    TfrmTerm Term(nullptr);
    Term.Show();
    const int Width = Term.pnlChannels->Width();
    EXPECT_EQ(Width, 97);
    ClickLabel(Term.lblResizeChannelPanel);
    EXPECT_TRUE(Term.ChannelPanelContracted);
    EXPECT_LT(Term.pnlChannels->Width(), 20);
    EXPECT_EQ(Utf8(Term.lblResizeChannelPanel->Caption()), ">");
    ClickLabel(Term.lblResizeChannelPanel);
    EXPECT_EQ(Term.pnlChannels->Width(), Width);
    EXPECT_EQ(Utf8(Term.lblResizeChannelPanel->Caption()), "<");
    EXPECT_EQ(Term.lblResizeChannelPanel->Left(), Width - Term.lblResizeChannelPanel->Width() - 4);
    // Boxes lie above their bars, within the panel.
    for (int I = 0; I < 8; ++I) {
        EXPECT_LT(Term.txt[I]->Top(), Term.bar[I]->Top());
        EXPECT_LE(Term.bar[I]->Left() + Term.bar[I]->Width(), Width);
    }
}

TEST(Terminal, TheHelpPaneShowsTheStoredHelpAndHidesOnEscapeOrDoubleClick) {
    TTempFolder Temp;
    TfrmTerm Term(nullptr);
    Term.Show();
    const TRtfDocument& Help = Term.rtfHelp->Document();
    ASSERT_GE(Help.Paragraphs.size(), 12u);
    const TRtfParagraph& Title = Help.Paragraphs[0];
    ASSERT_FALSE(Title.Runs.empty());
    EXPECT_EQ(Utf8(Title.Text()), "Brenvik");
    EXPECT_TRUE(Title.Runs[0].Format.Bold);
    EXPECT_EQ(Title.Runs[0].Format.Size, 12);
    EXPECT_EQ(Title.Runs[0].Format.Name, u"Arial");
    const char* Lines[] = {"(Double-click here  to hide Help window)",
                           "",
                           "is a general-purpose terminal with enhanced features",
                           "for displaying data coming via RS232 port.",
                           "The left part of the window contains 8 channels",
                           "with progress bar indicator, marked A to H.",
                           "Syntax:",
                           " [*Xvalue] .. display a value in a channel box",
                           "  X='A'..'H'",
                           " [!Xvalue] .. set a maximum range for a channel progress bar"};
    for (std::size_t I = 0; I < std::size(Lines); ++I) {
        const TRtfParagraph& P = Help.Paragraphs[I + 1];
        EXPECT_EQ(Utf8(P.Text()), Lines[I]);
        EXPECT_GT(P.Format.LeftIndent, 0) << Lines[I];
        for (const TRtfRun& R : P.Runs)
            EXPECT_FALSE(R.Format.Bold) << Lines[I];
    }
    EXPECT_FALSE(Term.rtfHelp->Visible());
    const TPoint Screen = Term.txt[0]->ClientToScreen(TPoint{2, 2});
    const TPoint Form = Term.ClientToScreen(TPoint{0, 0});
    const TPoint BoxA{Screen.X - Form.X, Screen.Y - Form.Y};
    EXPECT_EQ(PixelOf(*GrabControl(&Term), BoxA.X, BoxA.Y), clBlack);
    for (int Round = 0; Round < 2; ++Round) {
        Term.actHelp->Execute();
        ProcessMessages();
        ASSERT_TRUE(Term.rtfHelp->Visible());
        EXPECT_EQ(Term.rtfHelp->BoundsRect(), Rect(0, 0, Term.ClientWidth(), Term.ClientHeight()));
        // The pane lies over everything: where channel box A was, the window shows the pane.
        EXPECT_EQ(PixelOf(*GrabControl(&Term), BoxA.X, BoxA.Y), TColor(ColorToRGB(Term.rtfHelp->Color())));
        if (Round == 0) {
            KeyMessages(Term.rtfHelp, VK_ESCAPE);
        } else {
            DoubleClickMessages(Term.rtfHelp, {40, 40});
        }
        EXPECT_FALSE(Term.rtfHelp->Visible()) << Round;
    }
}

// Hidden again by Escape or a double click, the help pane gives the focus back to the pane the
// user typed in before, so that the next key goes out as before the help was shown.
TEST_F(TerminalOnALine, TheHelpPaneGivesTheFocusBackToTheTransmitPane) {
    TToolButton* HelpButton = nullptr;
    for (int I = 0; I < Term->ToolBar1->ButtonCount(); ++I)
        if (Term->ToolBar1->Buttons(I)->Action() == Term->actHelp) HelpButton = Term->ToolBar1->Buttons(I);
    ASSERT_NE(HelpButton, nullptr);
    const std::function<void()> Hides[] = {[&] { SynthKey(Term->rtfHelp, VK_ESCAPE); },
                                           [&] {
                                               SynthDoubleClick(Term->rtfHelp, {40, 40});
                                               SetKeyState(VK_LBUTTON, false);
                                           }};
    Term->memo1->SetFocus();
    for (const auto& Hide : Hides) {
        SynthClick(Term->ToolBar1, {HelpButton->Left() + HelpButton->Width() / 2,
                                    HelpButton->Top() + HelpButton->Height() / 2});
        ProcessMessages();
        ASSERT_TRUE(Term->rtfHelp->Visible());
        EXPECT_TRUE(Term->rtfHelp->Focused());
        Hide();
        ProcessMessages();
        EXPECT_FALSE(Term->rtfHelp->Visible());
        EXPECT_TRUE(Term->memo1->Focused());
        SynthKey(FindControl(GetFocus()), 'K');
        ProcessMessages();
        EXPECT_EQ(Pair.Receive(1, 2000), "k");
    }
}

TEST(Terminal, TheTestSignalDrawsRandomPointsUntilStopped) {
    TTempFolder Temp;
    TfrmTerm Term(nullptr);
    Term.Show();
    TTimer Stop(nullptr);
    Stop.SetInterval(200);
    Stop.OnTimer = [&](TObject*) {
        Stop.SetEnabled(false);
        Term.actTest->Execute(); // a second start while running is refused
        Term.actTeststop->Execute();
    };
    Stop.SetEnabled(true);
    Term.actTest->Execute(); // returns once stopped
    EXPECT_TRUE(Term.StopRequest);
    EXPECT_GE(Term.Scope->X(), 3);
    for (int I = 0; I < 3; ++I) {
        tChannel* C = Term.Scope->Channel(I);
        EXPECT_GE(C->FMinYValue, 0);
        EXPECT_LE(C->FMaxYValue, I < 2 ? 1023 : 511);
    }
}

TEST(Terminal, TheReceivePaneDrawsItsTextAsACanvasDoes) {
    TTempFolder Temp;
    TfrmTerm Term(nullptr);
    Term.Show();
    TMemo* Pane = Term.Memo2;
    // Inside its frame, beside its scroll bars.
    const int Frame = Pane->ClientOrigin().X - Pane->Parent()->ClientToScreen(TPoint(Pane->Left(), 0)).X;
    const TRect Text(Frame, Frame, Pane->Width() - Frame - 24, Pane->Height() - Frame - 24);
    for (const char* Line : {"ABCDEFGH", "/usr/share/ arduino", "/usr/share/arduino", "fifth first sixth"}) {
        SCOPED_TRACE(Line);
        Term.actClearRx->Execute();
        Term.ReceiveBytes(Line);
        ASSERT_TRUE(WaitUntil([&] { return Utf8(Pane->Text()) == Line; })) << Utf8(Pane->Text());
        auto Canvas = NewCanvasBitmap(400, 60, clBlack);
        Canvas->Canvas()->Font()->Assign(Pane->Font());
        Canvas->Canvas()->Brush()->SetStyle(bsClear);
        Canvas->Canvas()->TextOut(4, 4, Utf8ToString(Line));
        auto Shown = GrabControl(Pane);
        EXPECT_EQ(InkPicture(Shown->Canvas(), Text, clBlack),
                  InkPicture(Canvas->Canvas(), Rect(0, 0, 400, 60), clBlack));
        if (std::string(Line) == "fifth first sixth") GrabToPng(Shown.get(), Temp, "receive-pane.png");
    }
}

TEST(Terminal, AtEveryDpiTheChannelBarsStartEmptyAndTheOptionsLabelKeepsItsGap) {
    TTempFolder Temp;
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        TfrmTerm Term(nullptr);
        Term.Show();
        ProcessMessagesFor(50);
        // The bars start at 60 of 4096: nothing of a bar shows inside their edges, at 96 DPI as
        // on larger screens; a real value does.
        auto Inside = [&](int I) {
            const TKitGradientProgressBar* Bar = Term.bar[size_t(I)];
            return Rect(Bar->Left() + 1, Bar->Top() + 1, Bar->Left() + Bar->Width() - 1,
                        Bar->Top() + Bar->Height() - 1);
        };
        auto Picture = GrabControl(Term.pnlChannels);
        for (int I = 0; I < 8; ++I) {
            EXPECT_EQ(Term.bar[size_t(I)]->Position(), 60);
            EXPECT_EQ(InkBox(Picture->Canvas(), Inside(I), TColor(ColorToRGB(Term.bar[size_t(I)]->Color()))),
                      TRect{})
                << I;
        }
        Term.bar[0]->SetPosition(2048);
        Picture = GrabControl(Term.pnlChannels);
        const TRect Half = InkBox(Picture->Canvas(), Inside(0), TColor(ColorToRGB(Term.bar[0]->Color())));
        EXPECT_EQ(Half.Left, Inside(0).Left);
        EXPECT_NEAR(Half.Width(), Inside(0).Width() / 2, 2);
        // "are converted to:" and the table it names keep a gap.
        auto* Converted = dynamic_cast<TLabel*>(Term.FindComponent(u"lblConverted"));
        ASSERT_NE(Converted, nullptr);
        EXPECT_GE(Term.edt1->Left() - (Converted->Left() + Converted->Width()), S(4));
        if (Dpi == 96) {
            EXPECT_EQ(Term.edt1->Left(), 200);
        }
    }
}

// The received text goes to the pane in batches (a read's text and line breaks gathered, put in
// at the end of their line, the oldest lines cut once a read is shown): random bytes cut into
// random reads, with the line toggles and the line limit changed between reads, show what a plain
// reading of the bytes one by one into a list of lines shows.
TEST(Terminal, BatchedReadsShowWhatAPlainReadingOfTheBytesShows) {
    TTempFolder Temp;
    TTestProgramFolder Program{Temp.Path()};
    TfrmTerm Term(nullptr);
    Term.Show();
    ASSERT_FALSE(Term.actInterpretChannelCommands->Checked());
    const std::vector<std::string> Pieces = {
        "a", "b", " ", "\r", "\n", "\r\n", "\x02", "[x]", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (unsigned Seed = 1; Seed <= 40; ++Seed) {
        std::mt19937 Random(Seed);
        auto Pick = [&](int N) { return int(Random() % unsigned(N)); };
        Term.actClearRx->Execute();
        // The plain reading: the lines, the length of the last one in units, a character whose
        // bytes have not all come.
        std::vector<String> Lines{String()};
        int Length = 0;
        std::string Wire;
        int Limit = 1000;
        Term.SetRxLineLimit(Limit);
        auto NewLine = [&] {
            Lines.emplace_back();
            Length = 0;
        };
        auto Show = [&](const String& Text) {
            if (Length > 0 && Length + int(Text.size()) > MaxRxLineLength) NewLine();
            Length += int(Text.size());
            Lines.back() += Text;
        };
        // What a read feeds the model and the terminal, compared after each read.
        auto Feed = [&](const std::string& Bytes, int Read) {
            for (const char Byte : Bytes) {
                const auto C = static_cast<unsigned char>(Byte);
                if (!Wire.empty() || C >= 0xC0) {
                    Wire += Byte;
                    const auto Lead = static_cast<unsigned char>(Wire[0]);
                    if (Wire.size() == (Lead >= 0xF0 ? 4u : Lead >= 0xE0 ? 3u : 2u)) {
                        Show(Utf8ToString(Wire));
                        Wire.clear();
                    }
                    continue;
                }
                const bool Marks = Term.actShow_CR_LF->Checked();
                if (C == 2) Show(u"<STX>");
                if (C == '\n' && Marks) Show(u"<LF>");
                if (C == '\r' && Marks) Show(u"<CR>");
                if ((C == '\r' && Term.actNewlineOnCR->Checked()) ||
                    (C == '\n' && Term.actNewLineOnLF->Checked()))
                    NewLine();
                if (C != 2 && C != '\r' && C != '\n') Show(String(1, Char(C)));
            }
            Term.ReceiveBytes(Bytes);
            if (int(Lines.size()) > Limit) Lines.erase(Lines.begin(), Lines.end() - Limit);
            String Expected;
            for (size_t I = 0; I < Lines.size(); ++I)
                Expected += (I ? u"\r\n" : u"") + Lines[I];
            ASSERT_EQ(Utf8(Term.Memo2->Text()), Utf8(Expected)) << "seed " << Seed << ", read " << Read;
        };
        // A read may end inside a character, whose last byte begins the next read.
        std::string Carry;
        for (int Read = 0; Read < 60; ++Read) {
            switch (Pick(8)) {
            case 0:
                Term.actNewlineOnCR->SetChecked(Pick(2));
                break;
            case 1:
                Term.actNewLineOnLF->SetChecked(Pick(2));
                break;
            case 2:
                Term.actShow_CR_LF->SetChecked(Pick(2));
                break;
            case 3:
                Limit = Pick(3) ? 2 + Pick(10) : 1000;
                Term.SetRxLineLimit(Limit);
                if (int(Lines.size()) > Limit) Lines.erase(Lines.begin(), Lines.end() - Limit);
                break;
            default:
                break;
            }
            std::string Bytes = std::exchange(Carry, std::string());
            for (int K = Pick(4) == 0 ? Pick(3000) : Pick(30); K > 0; --K)
                Bytes += Pick(40) == 0 ? std::string(size_t(Pick(1100)), 'w')
                                       : Pieces[size_t(Pick(int(Pieces.size())))];
            if (Pick(4) == 0) {
                Bytes += "\xE2\x82";
                Carry = "\xAC";
            }
            Feed(Bytes, Read);
            if (HasFatalFailure()) return;
        }
        Feed(Carry, 60);
        if (HasFatalFailure()) return;
    }
}
