// A key that a window's key handler takes types nothing: the memo dialog's Ctrl+Enter and F2, the
// rich text window's Ctrl+B, Ctrl+U and Ctrl+I, each pressed as real key events.
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/gui/Forms.h"
#include "platform/gui/SynthInput.h"

#include <gtest/gtest.h>

namespace {

struct TConsumedKey {
    const char* Name;
    Word Key;
    TShiftState Shift;
    bool Changed; // the text was edited before the key
    TModalResult Result;
};

const TConsumedKey MemoKeys[] = {
    {"CtrlEnter", VK_RETURN, {ssCtrl}, true, mrOk},
    {"CtrlEnterUnchanged", VK_RETURN, {ssCtrl}, false, mrNone},
    {"F2", VK_F2, {}, true, mrOk},
    {"F2Unchanged", VK_F2, {}, false, mrNone},
};

class MemoDialogKey : public ::testing::TestWithParam<TConsumedKey> {};

const TConsumedKey RichWindowKeys[] = {
    {"CtrlI", 'I', {ssCtrl}, false, mrNone},
    {"CtrlB", 'B', {ssCtrl}, false, mrNone},
    {"CtrlU", 'U', {ssCtrl}, false, mrNone},
};

class RichWindowKey : public ::testing::TestWithParam<TConsumedKey> {};

std::string RowName(const ::testing::TestParamInfo<TConsumedKey>& Info) {
    return Info.param.Name;
}

} // namespace

// The dialog takes the key (closing with OK once the text changed, as the OK button does) and the
// memo types no line break.
TEST_P(MemoDialogKey, IsTakenAndTypesNothing) {
    const TConsumedKey& K = GetParam();
    TComponent Owner(nullptr);
    auto* Dialog = new TdaMemoDialog(&Owner);
    Dialog->Lines()->Add(u"ab");
    String Typed;
    TModalResult Result = mrNone;
    TQuestionScript Script;
    Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
        Dlg->Memo->SetFocus();
        ASSERT_TRUE(WaitUntil([&] { return Dlg->Memo->Focused(); }));
        Dlg->Memo->SetSelStart(1);
        if (K.Changed) SynthKey(Dlg->Memo, 'X');
        SynthKey(Dlg->Memo, K.Key, K.Shift);
        ProcessMessages();
        Typed = Dlg->Memo->Text();
        Result = Dlg->ModalResult();
        if (Result == mrNone) Dlg->SetModalResult(mrCancel);
    }));
    Script.Answer(mrYes);
    Dialog->Execute();
    EXPECT_EQ(U8(Typed), K.Changed ? "axb\r\n" : "ab\r\n");
    EXPECT_EQ(Result, K.Result);
}

INSTANTIATE_TEST_SUITE_P(ConsumedKeys, MemoDialogKey, ::testing::ValuesIn(MemoKeys), RowName);

// The window formats the selection and its text keeps every character: Ctrl+I types no tab.
TEST_P(RichWindowKey, FormatsTheSelectionAndTypesNothing) {
    const TConsumedKey& K = GetParam();
    TForm Form(nullptr);
    auto* R = new TdaDBRichEdit(&Form);
    R->SetParent(&Form);
    R->SetBounds(10, 10, 300, 200);
    R->SetText(u"Blink");
    R->SetModified(false);
    Form.Show();
    ProcessMessages();
    const TFontStyle Style = K.Key == 'I' ? fsItalic : K.Key == 'B' ? fsBold : fsUnderline;
    String Typed;
    bool Formatted = false;
    TQuestionScript Script;
    Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
        F->RichEdit1->SetFocus();
        ASSERT_TRUE(WaitUntil([&] { return F->RichEdit1->Focused(); }));
        F->RichEdit1->SetSelStart(1);
        F->RichEdit1->SetSelLength(2);
        SynthKey(F->RichEdit1, K.Key, K.Shift);
        ProcessMessages();
        Typed = F->RichEdit1->Text();
        F->RichEdit1->SetSelStart(1);
        F->RichEdit1->SetSelLength(2);
        Formatted = F->RichEdit1->SelAttributes()->Style().Contains(Style);
        F->SetModalResult(mrCancel);
    }));
    Script.Answer(mrNo);
    R->Execute();
    EXPECT_EQ(U8(Typed), "Blink");
    EXPECT_TRUE(Formatted);
}

INSTANTIATE_TEST_SUITE_P(ConsumedKeys, RichWindowKey, ::testing::ValuesIn(RichWindowKeys), RowName);
