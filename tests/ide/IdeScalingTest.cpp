// Morvane at 96, 144 and 192 DPI: the editor tab's gutter keeps its room for the marks left of
// the line numbers in proportion, and the sketch pane's inspector scales its caption column.

#include "EditorFixture.h"

#include "dataaware/inspector/daInspector.h"
#include "ide/Editor.h"
#include "ide/EditConfiguration.h"
#include "platform/base/Math.h"
#include "support/GraphicsTestSupport.h"

namespace {

struct IdeScaling : TEditorFixture {};

} // namespace

TEST_F(IdeScaling, TheGutterAndTheInspectorGrowInProportion) {
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        Start();
        TfrmEditor* Editor = Open(Sketch("scale.ino", "void setup() {}\nvoid loop() {}\n"));
        ASSERT_NE(Editor, nullptr);
        TCodeEdit* E = Editor->codeedt;
        TCodeBookMarkOpt* Marks = E->BookMarkOptions();
        const int Image = Marks->BookmarkImages()->Width();
        EXPECT_EQ(Image, S(16));
        EXPECT_EQ(Marks->LeftMargin(), S(2));
        EXPECT_EQ(Marks->Xoffset(), S(12));
        // Designed as margin, step, image and a gap: 32 pixels at 96 DPI.
        EXPECT_NEAR(E->Gutter()->LeftOffset(), S(32), 1);
        // The second mark of a line ends left of the numbers.
        EXPECT_LE(Marks->LeftMargin() + Marks->Xoffset() + Image, E->Gutter()->LeftOffset());

        TdaDataInspector* I = Main->inspProject;
        EXPECT_EQ(I->CaptionFont()->Height(), S(-11));
        EXPECT_EQ(I->CaptionWidth(), S(136));
        EXPECT_EQ(I->CaptionIndent(), S(12));

        // Pictures to look at: the main window, the options and a sketch's configuration.
        const std::string At = "-" + std::to_string(Dpi) + ".png";
        I->SetVisible(true);
        Main->Show();
        ProcessMessages();
        GrabToPng(GrabControl(Main.get()).get(), Temp, "main" + At);
        auto Config = std::make_unique<TfrmEditConfiguration>(nullptr);
        for (TForm* F : {static_cast<TForm*>(Options.get()), static_cast<TForm*>(Config.get())}) {
            F->Show();
            ProcessMessages();
            GrabToPng(GrabControl(F).get(), Temp, U8(F->ClassName()) + At);
            F->Hide();
        }
        Stop();
    }
}

// The main window, designed 1111 x 708 at 96 DPI, first placed on a screen of 1280 x 1024: at 96
// DPI it keeps its designed size; at 144 and 192 DPI, where it would be larger than the screen, it
// fits the work area, the window manager's frame included, and its parts keep their order.
TEST_F(IdeScaling, TheFirstPlacementFitsTheWorkArea) {
    const TRect Work = Screen->WorkAreaRect();
    ASSERT_EQ(Work.Width(), 1280);
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        Start();
        Main->Show();
        ProcessMessages();
        const int FrameWidth = 2 * GetSystemMetrics(SM_CXFRAME);
        const int FrameHeight = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
        if (Dpi == 96) {
            EXPECT_EQ(Main->ClientWidth(), 1111);
            EXPECT_EQ(Main->ClientHeight(), 708);
        } else {
            EXPECT_EQ(Main->Width(), Work.Width() - FrameWidth);
            EXPECT_EQ(Main->Height(), Work.Height() - FrameHeight);
        }
        // This platform reports where the window lies inside the frame it adds.
        EXPECT_GE(Main->Left(), Work.Left);
        EXPECT_GE(Main->Top(), Work.Top);
        EXPECT_LE(Main->Left() + Main->Width(), Work.Right);
        EXPECT_LE(Main->Top() + Main->Height(), Work.Bottom);
        EXPECT_GT(Main->pgEdit->Width(), 0);
        EXPECT_EQ(Main->pnl2->Left() + Main->pnl2->Width(), Main->ClientWidth());
        Stop();
    }
}
