// The rich text control's formatting operations, units, find and replace through its dialogs,
// and the link event.
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

TEST(RichEditFormat, UnitsFollowTheControlsMeasurement) {
    TdaDBRichEdit R(nullptr);
    EXPECT_EQ(U8(R.FormatUnitStr(1.5)), "1.5''");
    EXPECT_EQ(R.UnitStrToTwips(u"1''"), 1440);
    EXPECT_EQ(R.TwipsToUnits(720), 0.5);
    EXPECT_EQ(U8(R.RoundedFormatUnitStr(0, R.TwipsToUnits(360))), "0.25''");
    R.SetMeasurementUnits(muCentimeters);
    EXPECT_EQ(R.UnitStrToTwips(u"1 cm"), 567); // 1440 / 2.537, truncated
    EXPECT_EQ(U8(R.FormatUnitStr(0.42)), "0.42 cm");
    EXPECT_EQ(R.UnitsToTwips(2.537), 1440);
}

TEST(RichEditFormat, StylesBulletsNumberingAndParagraphFormats) {
    // No window yet: styles, numbering and paragraph formats still go into the text and read back,
    // so that what a program sets before the control shows is not lost.
    TdaDBRichEdit R(nullptr);
    ASSERT_FALSE(R.HandleAllocated());
    R.SetText(u"one\r\ntwo");
    R.SelectAll();
    R.SetBold(true);
    R.SetBold(true); // already bold stays bold
    EXPECT_TRUE(R.SelAttributes()->Style().Contains(fsBold));
    R.SetUnderline(true);
    R.SetUnderline(false);
    EXPECT_FALSE(R.SelAttributes()->Style().Contains(fsUnderline));

    R.SetSelStart(0);
    R.SetBullet(true);
    EXPECT_EQ(R.Numbering(), renBullet);
    R.SetNumbering(renArabic);
    EXPECT_EQ(R.Numbering(), renArabic);
    EXPECT_EQ(R.Document().Paragraphs[0].Format.NumberingStart, 1);
    int Left, Right, First;
    R.GetParaIndent(Left, Right, First);
    EXPECT_EQ(Left, 360);              // the offset when no bullet indent was set
    R.SetNumbering(renUppercaseRoman); // over arabic: stays arabic
    EXPECT_EQ(R.Numbering(), renArabic);
    R.SetNumbering(renNone);
    EXPECT_EQ(R.Numbering(), renNone);

    const int Tabs[] = {1440, 720};
    R.SetParaFormat(
        {rpoAlignment, rpoLeftIndent, rpoFirstLineIndent, rpoTabs, rpoSpaceBefore, rpoLineSpacing}, u"Right",
        false, -360, 0, 720, 2, Tabs, 120, 0, 0, 1);
    const TRtfParaFormat& F = R.Document().Paragraphs[0].Format;
    EXPECT_EQ(F.Alignment, taRightJustify);
    R.GetParaIndent(Left, Right, First);
    EXPECT_EQ(Left, -360);
    EXPECT_EQ(First, 720);
    EXPECT_EQ(F.Tabs, (std::vector<int>{720, 1440}));
    EXPECT_EQ(F.SpaceBefore, 120);
    EXPECT_EQ(F.LineSpacingRule, rlsMultiple);
    EXPECT_EQ(F.LineSpacing, 30);
    // The second paragraph was not selected.
    EXPECT_EQ(R.Document().Paragraphs[1].Format.Alignment, taLeftJustify);

    R.SelectAll();
    R.SetTextBackgroundColor(clYellow);
    R.SelectAll();
    EXPECT_EQ(R.SelAttributes()->BackColor(), clYellow);
    R.SetTextBackgroundColor(static_cast<TColor>(-1));
    EXPECT_EQ(R.SelAttributes()->BackColor(), clNone);
}

// Giving the selection a background colour, or taking it away, leaves the caret at the
// selection's start with nothing selected.
TEST(RichEditFormat, SettingOrClearingTheBackgroundColourEndsTheSelection) {
    for (TColor Colour : {clYellow, static_cast<TColor>(-1)}) {
        TdaDBRichEdit R(nullptr);
        R.SetText(u"one two");
        R.SetSelStart(0);
        R.SetSelLength(3);
        R.SetTextBackgroundColor(Colour);
        EXPECT_EQ(R.SelStart(), 0) << int(Colour);
        EXPECT_EQ(R.SelLength(), 0) << int(Colour);
        R.SetSelLength(3);
        EXPECT_EQ(R.SelAttributes()->BackColor(), Colour == clYellow ? clYellow : clNone) << int(Colour);
    }
}

// A derived control's own search and highlight removal are the ones the control's operations use.
namespace {
class TCountingRichEdit : public TdaDBRichEdit {
public:
    using TdaDBRichEdit::TdaDBRichEdit;
    mutable int Searches = 0;
    int Clears = 0;
    int FindTextAfter(const String& Text, int Start, TSearchTypes Types, int Length) const override {
        ++Searches;
        return TdaDBRichEdit::FindTextAfter(Text, Start, Types, Length);
    }
    void ClearHighlight() override {
        ++Clears;
        TdaDBRichEdit::ClearHighlight();
    }
};
} // namespace

TEST(RichEditFormat, ADerivedControlsSearchAndHighlightRemovalAreUsed) {
    TCountingRichEdit R(nullptr);
    R.SetText(u"cat dog cat");
    R.SetSelStart(4);
    TdaCustomRichEdit* Base = &R;
    EXPECT_TRUE(Base->FindReplaceText(u"cat", u"cow", {}));
    EXPECT_EQ(U8(R.Text()), "cat dog cow");
    EXPECT_GT(R.Searches, 0);
    Base->SetTextBackgroundColor(static_cast<TColor>(-1));
    EXPECT_EQ(R.Clears, 1);
}

TEST(RichEditFind, FindAndReplaceThroughTheDialogs) {
    TQuestionScript Script;
    Script.Answer(mrOk).Answer(mrOk);
    TForm Form(nullptr);
    auto* R = new TdaDBRichEdit(&Form);
    R->SetParent(&Form);
    R->SetText(u"cat Cat concat cat");
    R->SetSelStart(0);
    R->ExecuteFindDialog();
    ASSERT_TRUE(R->FindDialog1->Form()->Visible()); // shown, and the call came back at once
    EXPECT_FALSE(R->HideSelection());
    R->FindDialog1->SetFindText(u"cat");
    R->FindDialog1->SetOptions({frMatchCase, frWholeWord});
    R->FindDialog1->Find();
    EXPECT_EQ(R->SelStart(), 15); // whole word, matching case, after the start
    EXPECT_EQ(R->LastSearchText, u"cat");
    R->FindDialog1->Find(); // wraps to the first one
    EXPECT_EQ(R->SelStart(), 0);
    R->FindDialog1->Find(); // back where it began: no more matches
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(U8(Script.Asked()[0].Text), "No more matches found");
    R->FindDialog1->CloseDialog();
    EXPECT_TRUE(R->HideSelection());

    // Replace All with a longer text, starting mid-way: wraps and stops where it began.
    R->SetSelStart(4);
    R->ExecuteReplaceDialog();
    R->ReplaceDialog1->SetFindText(u"cat");
    R->ReplaceDialog1->SetReplaceText(u"tiger");
    R->ReplaceDialog1->SetOptions({});
    R->ReplaceDialog1->Find();
    EXPECT_EQ(R->SelStart(), 11); // searching starts after the caret: the one in "concat"
    R->ReplaceDialog1->Replace(true);
    EXPECT_EQ(U8(R->Text()), "tiger tiger contiger tiger");
    EXPECT_EQ(Script.Asked().size(), 2u);
}

TEST(RichEditLinks, AClickOnALinkFiresTheLinkEvent) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 400, 200);
    auto* R = new TdaDBRichEdit(&Form);
    R->SetParent(&Form);
    R->SetBounds(0, 0, 400, 100);
    R->SetAutoURLDetect(true);
    R->SetText(u"mailto:dev@example.org here");
    Form.Show();
    ProcessMessages();
    std::vector<std::string> Opened;
    R->OnURLOpen = [&](TdaCustomRichEdit*, const String& URL, bool& UseDefault) {
        Opened.push_back(U8(URL));
        UseDefault = false; // no desktop program in a test
    };
    int X = -1;
    for (int Px = 0; Px < 400 && X < 0; ++Px)
        if (R->CharFromPos(Px, 8) == 3) X = Px;
    ASSERT_GE(X, 0);
    ClickMessages(R, TPoint(X, 8));
    EXPECT_EQ(Opened, std::vector<std::string>{"mailto:dev@example.org"});
}
