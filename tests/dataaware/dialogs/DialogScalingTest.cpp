// The dialogs made in code are designed at 96 DPI and scaled like the designed forms: at 144 and
// 192 DPI their sizes, fonts and the OK and Cancel buttons grow in proportion, the layout they
// make when shown keeps its gaps in proportion, and no caption is clipped.
#include "DialogFixture.h"

#include "support/GraphicsTestSupport.h"
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"

#include "dataaware/dialogs/daInputDlg.h"
#include "dataaware/dialogs/daLocateDlg.h"
#include "dataaware/edits/daDBEdit.h"
#include "platform/base/Math.h"
#include "platform/gui/Buttons.h"

namespace {

const int Dpis[] = {96, 144, 192};

} // namespace

TEST(DialogScaling, TheLocateDialogGrowsWithTheScreen) {
    for (const int Dpi : Dpis) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        TdaLocateDlg Dlg(nullptr);
        EXPECT_EQ(Dlg.PixelsPerInch(), Dpi);
        EXPECT_EQ(Dlg.ClientWidth(), S(212));
        EXPECT_EQ(Dlg.ClientHeight(), S(238));
        EXPECT_EQ(Dlg.Font()->Height(), S(-11));
        EXPECT_EQ(Dlg.SearchTypeGroup->BoundsRect(), Bounds(S(6), S(56), S(200), S(104)));
        EXPECT_EQ(Dlg.SearchValue->BoundsRect(), Bounds(S(9), S(18), S(182), S(21)));
        EXPECT_EQ(Dlg.PartialMatchAnyBtn->BoundsRect(), Bounds(S(9), S(80), S(186), S(17)));
        EXPECT_EQ(Dlg.NextButton->BoundsRect(), Bounds(S(70), S(212), S(60), S(23)));
        // Cancel is sized in the design's pixels, then scaled with the rest: it stays one pixel
        // inside the fields group and level with Next at the bottom.
        EXPECT_EQ(Dlg.CancelBtn->Width(), S(72));
        EXPECT_EQ(Dlg.CancelBtn->Height(), S(27));
        EXPECT_NEAR(Dlg.CancelBtn->Left() + Dlg.CancelBtn->Width(),
                    Dlg.FieldsGroup->Left() + Dlg.FieldsGroup->Width() - S(1), 1);
        EXPECT_NEAR(Dlg.CancelBtn->Top() + Dlg.CancelBtn->Height(),
                    Dlg.NextButton->Top() + Dlg.NextButton->Height(), 1);
        Dlg.Show();
        ProcessMessages();
        EXPECT_EQ(ClippedTexts(&Dlg), "");
        TTempFolder Folder;
        GrabToPng(GrabControl(&Dlg).get(), Folder, "locate-" + std::to_string(Dpi) + ".png");
    }
}

TEST(DialogScaling, TheLocateDialogsCaseBoxBelowKeepsItsPlacesInProportion) {
    for (const int Dpi : Dpis) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        TdaLocateDialog Component(nullptr);
        Component.Options.Include(ldoCaseSensitiveBelow);
        TdaLocateDlg Dlg(nullptr);
        Dlg.DlgComponent = &Component;
        Dlg.Show();
        ProcessMessages();
        EXPECT_EQ(Dlg.ExactMatchBtn->Top(), S(16));
        EXPECT_EQ(Dlg.PartialMatchStartBtn->Top(), S(34));
        EXPECT_EQ(Dlg.PartialMatchAnyBtn->Top(), S(52));
        EXPECT_EQ(Dlg.Panel1->Top(), S(72));
        EXPECT_EQ(Dlg.CaseSensitiveCheckBox->Top(), S(75));
        EXPECT_EQ(ClippedTexts(&Dlg), "");
        Component.Form = nullptr;
    }
}

TEST(DialogScaling, TheInputPromptLaysItselfOutInProportion) {
    TTempFolder Folder;
    TComponent Owner(nullptr);
    TPartsData Data(dkMemoryTable, &Owner, Folder);
    TField* Name = Data.DS->FieldByName(u"NAME");
    for (const int Dpi : Dpis) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        TQuestionScript Script;
        Script.Answer(User<TdaInputStringForm>([&](TdaInputStringForm* F) {
            EXPECT_EQ(F->Font()->Height(), S(-11));
            EXPECT_EQ(F->filtervalue->Width(), S(205));
            // The edit fits its font (AutoSize): the text height and the room of its border.
            auto Measure = NewCanvasBitmap(1, 1);
            Measure->Canvas()->Font()->Assign(F->filtervalue->Font());
            EXPECT_EQ(F->filtervalue->Height(), Measure->Canvas()->TextHeight(u"Wg") + 8);
            EXPECT_EQ(F->OKBtn->Width(), S(77));
            // A button with a glyph is designed 27 high, a plain one 24.
            EXPECT_EQ(F->OKBtn->Height(), S(dynamic_cast<TBitBtn*>(F->OKBtn) ? 27 : 24));
            // Shown: the edit right of the label, the buttons under it, the gaps scaled.
            const TLabel* L = F->FilterLabel;
            EXPECT_NEAR(F->filtervalue->Left(), L->Left() + L->Width() + S(8), 1);
            EXPECT_NEAR(F->ClientWidth(), F->filtervalue->Left() + F->filtervalue->Width() + S(6), 1);
            EXPECT_NEAR(F->OKBtn->Top(), F->filtervalue->Top() + F->filtervalue->Height() + S(12), 1);
            EXPECT_NEAR(F->CancelBtn->Left() + F->CancelBtn->Width(), F->ClientWidth() - S(8), 1);
            EXPECT_GE(F->ClientHeight(), F->OKBtn->Top() + F->OKBtn->Height());
            EXPECT_EQ(ClippedTexts(F), "");
            GrabToPng(GrabControl(F).get(), Folder, "input-" + std::to_string(Dpi) + ".png");
            F->SetModalResult(mrCancel);
        }));
        String Value = u"bravo";
        EXPECT_FALSE(daInputString(&Owner, Name, u"Name begins with", Value));
        EXPECT_EQ(Script.Asked().size(), 1u);
    }
}
