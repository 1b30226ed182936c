// One dialog code for every control that edits text: on a form with a default and a cancel
// button, Enter and Escape stay with a control that wants returns and go to the buttons otherwise,
// and Tab types a tab into a control that wants tabs and moves on otherwise. Real key events.
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "editor/CodeEdit.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/SynthInput.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TDialogCase {
    const char* Name;
    // Makes the control on the form, with its switches set where it has them.
    std::function<TWinControl*(TForm*, bool WantReturns, bool WantTabs)> Make;
    bool WantReturns, WantTabs;
};

template <class T> TWinControl* WithSwitches(TForm* Form, bool WantReturns, bool WantTabs) {
    auto* C = new T(Form);
    C->SetWantReturns(WantReturns);
    C->SetWantTabs(WantTabs);
    return C;
}

std::vector<TDialogCase> DialogCases() {
    const auto Edit = [](TForm* F, bool, bool) -> TWinControl* { return new TEdit(F); };
    const auto Picker = [](TForm* F, bool, bool) -> TWinControl* { return new TdaDBDateTimePicker(F); };
    const auto Bound = [](TForm* F, bool Returns, bool) -> TWinControl* {
        auto* E = new TdaDBEdit(F);
        E->SetWantReturns(Returns);
        return E;
    };
    std::vector<TDialogCase> Cases{{"edit", Edit, false, false},
                                   {"picker", Picker, false, false},
                                   {"bound edit", Bound, false, false},
                                   {"bound edit wanting returns", Bound, true, false}};
    for (bool Returns : {false, true})
        for (bool Tabs : {false, true}) {
            Cases.push_back({"memo", WithSwitches<TMemo>, Returns, Tabs});
            Cases.push_back({"rich edit", WithSwitches<TRichEdit>, Returns, Tabs});
            Cases.push_back({"code editor", WithSwitches<TCodeEdit>, Returns, Tabs});
        }
    return Cases;
}

// A form's default and cancel buttons, counting their clicks.
struct TDialogButtons {
    int Oks = 0, Cancels = 0;
    explicit TDialogButtons(TForm* Form) {
        auto* Ok = new TButton(Form);
        Ok->SetParent(Form);
        Ok->SetBounds(10, 130, 75, 25);
        Ok->SetDefault(true);
        Ok->OnClick = [this](TObject*) { ++Oks; };
        auto* Cancel = new TButton(Form);
        Cancel->SetParent(Form);
        Cancel->SetBounds(100, 130, 75, 25);
        Cancel->SetCancel(true);
        Cancel->OnClick = [this](TObject*) { ++Cancels; };
    }
};

} // namespace

TEST(DialogCode, EnterEscapeAndTabFollowTheControlsSwitchesOnAFormWithDefaultAndCancelButtons) {
    for (const TDialogCase& C : DialogCases()) {
        SCOPED_TRACE(testing::Message()
                     << C.Name << (C.WantReturns ? " returns" : "") << (C.WantTabs ? " tabs" : ""));
        TForm Form(nullptr);
        Form.SetBounds(0, 0, 400, 300);
        TWinControl* Control = C.Make(&Form, C.WantReturns, C.WantTabs);
        Control->SetParent(&Form);
        Control->SetBounds(10, 10, 200, 80);
        auto* Next = new TEdit(&Form);
        Next->SetParent(&Form);
        Next->SetBounds(10, 100, 100, 21);
        TDialogButtons Buttons(&Form);
        const int &Oks = Buttons.Oks, &Cancels = Buttons.Cancels;
        Form.Show();
        auto Type = [&](Word Key) {
            Control->SetFocus();
            ASSERT_TRUE(WaitUntil([&] { return Control->Focused(); }));
            SynthKey(Control, Key);
            ProcessMessages();
        };
        Type(VK_RETURN);
        EXPECT_EQ(Oks, C.WantReturns ? 0 : 1);
        Type(VK_ESCAPE);
        EXPECT_EQ(Cancels, C.WantReturns ? 0 : 1);
        Type(VK_TAB);
        EXPECT_EQ(Next->Focused(), !C.WantTabs);
        EXPECT_EQ(Control->Focused(), C.WantTabs);
    }
}

// A bound edit and the form's buttons, real keys: Enter is a new line wherever WantReturns is
// on; Escape stays to reset a modified edit that wants returns or has several lines, and is the
// cancel button's wherever there is nothing to reset.
TEST(DialogCode, ABoundEditKeepsEnterByWantReturnsAndEscapeOnlyWhileItHasSomethingToReset) {
    for (bool MultiLine : {false, true})
        for (bool WantReturns : {false, true})
            for (bool Modified : {false, true})
                for (Word Key : {Word(VK_RETURN), Word(VK_ESCAPE)}) {
                    SCOPED_TRACE(testing::Message()
                                 << (MultiLine ? "several lines" : "one line")
                                 << (WantReturns ? ", returns" : "") << (Modified ? ", modified" : "")
                                 << (Key == VK_RETURN ? ", Enter" : ", Escape"));
                    TForm Form(nullptr);
                    Form.SetBounds(0, 0, 400, 300);
                    auto* Edit = new TdaDBEdit(&Form);
                    Edit->SetParent(&Form);
                    Edit->SetBounds(10, 10, 200, 80);
                    Edit->SetWordWrap(MultiLine);
                    Edit->SetWantReturns(WantReturns);
                    TDialogButtons Buttons(&Form);
                    const int &Oks = Buttons.Oks, &Cancels = Buttons.Cancels;
                    Form.Show();
                    Edit->SetFocus();
                    ASSERT_TRUE(WaitUntil([&] { return Edit->Focused(); }));
                    if (Modified) {
                        SynthKey(Edit, 'A');
                        ASSERT_TRUE(WaitUntil([&] { return Edit->Modified(); }));
                    }
                    ASSERT_EQ(Edit->Modified(), Modified);
                    SynthKey(Edit, Key);
                    ProcessMessages();
                    if (Key == VK_RETURN) {
                        EXPECT_EQ(Oks, WantReturns ? 0 : 1);
                    } else {
                        const bool Kept = Modified && (WantReturns || MultiLine);
                        EXPECT_EQ(Cancels, Kept ? 0 : 1);
                        // Kept, it reset the edit.
                        if (Kept) {
                            EXPECT_EQ(U8(Edit->Text()), "");
                        }
                    }
                }
}
