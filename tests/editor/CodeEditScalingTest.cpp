// The editor on a form designed at 96 DPI, shown at 96, 144 and 192: the gutter's offsets, the
// bookmarks' places and the room left of the line numbers grow in proportion with the screen.

#include "CodeEditSupport.h"

#include "platform/base/Math.h"
#include "support/GraphicsTestSupport.h"

namespace {

class TEditorPane : public TForm {
public:
    TEditorPane() : TForm(nullptr) {
        BuildForm([this] {
            SetClientWidth(400);
            SetClientHeight(300);
            Edit = new TCodeEdit(this);
            Edit->SetParent(this);
            Edit->SetAlign(alClient);
            Edit->SetBorderStyle(Controls::bsNone);
            Edit->SetScrollBars(StdCtrls::ssNone);
            Edit->SetColor(clWhite);
            Edit->Font()->SetName(u"Courier New");
            Edit->Font()->SetHeight(-13);
            Edit->Gutter()->SetShowLineNumbers(true);
            Edit->Gutter()->SetColor(clBtnFace);
            Edit->Gutter()->Font()->SetColor(clBlack);
            Edit->Gutter()->SetLeftOffset(32);
        });
    }
    TCodeEdit* Edit = nullptr;
};

} // namespace

TEST(CodeEditScaling, TheGutterGrowsInProportion) {
    TTempFolder Folder;
    int Room96 = 0, Width96 = 0;
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        TEditorPane F;
        TCodeEdit* E = F.Edit;
        E->SetText(u"void setup() {}\r\nvoid loop() {}");
        F.Show();
        ProcessMessages();
        EXPECT_EQ(E->Font()->Height(), S(-13));
        EXPECT_EQ(E->Gutter()->LeftOffset(), S(32));
        EXPECT_EQ(E->Gutter()->RightOffset(), S(2));
        EXPECT_EQ(E->BookMarkOptions()->LeftMargin(), S(2));
        EXPECT_EQ(E->BookMarkOptions()->Xoffset(), S(12));
        if (Dpi == 96) Width96 = E->GutterWidth();
        EXPECT_NEAR(E->GutterWidth(), MulDiv(Width96, Dpi, 96), Dpi / 24);
        // The ink of line 1's number: the room left of it follows the screen.
        auto B = GrabControl(E);
        GrabToPng(B.get(), Folder, "gutter-" + std::to_string(Dpi) + ".png");
        const TRect Ink = InkBox(B->Canvas(), TRect{0, 0, E->GutterWidth() - 2, E->LineHeight()}, clBtnFace);
        ASSERT_FALSE(Ink.IsEmpty());
        if (Dpi == 96) Room96 = Ink.Left;
        EXPECT_NEAR(Ink.Left, MulDiv(Room96, Dpi, 96), Dpi / 48);
        EXPECT_NEAR(E->GutterWidth() - Ink.Right, S(2) + 2, Dpi / 48 + 1);
    }
}
