// The rich text's dialogs made in code, designed at 96 DPI, at 96, 144 and 192: sizes, fonts and
// the layout the memo window makes when it is sized grow in proportion; no caption is cut off.
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daMemoDlg.h"
#include "dataaware/richtext/daRichParaDlg.h"
#include "platform/base/Math.h"

#include <gtest/gtest.h>

TEST(RichDialogScaling, TheParagraphDialogGrowsWithTheScreen) {
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        TdaRichParagraphDialog D(nullptr);
        EXPECT_EQ(D.ClientWidth(), S(331));
        EXPECT_EQ(D.ClientHeight(), S(229));
        EXPECT_EQ(D.Font()->Height(), S(-11));
        EXPECT_EQ(D.LeftEdit->BoundsRect(), Bounds(S(80), S(20), S(64), S(21)));
        D.Show();
        ProcessMessages();
        EXPECT_EQ(ClippedTexts(&D), "");
        TTempFolder Folder;
        GrabToPng(GrabControl(&D).get(), Folder, "paragraph-" + std::to_string(Dpi) + ".png");
    }
}

TEST(RichDialogScaling, TheMemoWindowLaysItselfOutInProportion) {
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        TdaMemoDlg D(nullptr);
        EXPECT_EQ(D.ClientWidth(), S(553));
        EXPECT_EQ(D.ClientHeight(), S(361));
        // The library's dialog buttons, with or without their glyphs.
        EXPECT_EQ(D.OKBtn->Width(), S(77));
        EXPECT_EQ(D.OKBtn->Height(), S(daGlobalIntl->OKCancelBitmapped ? 27 : 24));
        D.Show();
        ProcessMessages();
        // Sized by the user: the memo keeps its scaled margins, the buttons their gaps under it.
        D.SetWidth(D.Width() + S(40));
        ProcessMessages();
        EXPECT_EQ(D.Memo->Left(), S(6));
        EXPECT_EQ(D.Memo->Top(), S(6));
        EXPECT_EQ(D.Memo->Width(), D.Width() - GetSystemMetrics(SM_CXFRAME) - S(20));
        EXPECT_EQ(D.OKBtn->Top(), D.Memo->Height() + S(17));
        EXPECT_EQ(D.CancelBtn->Left(), D.Memo->Width() - D.OKBtn->Width() - S(20));
    }
}
