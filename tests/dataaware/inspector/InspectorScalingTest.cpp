// The inspector on a form designed at 96 DPI, shown at 96, 144 and 192: its caption column (font,
// width, indent) and its rows grow with the rest of the form, and every caption fits its cell.
#include "InspectorTestSupport.h"

#include "platform/base/Math.h"
#include "support/GraphicsTestSupport.h"

namespace {

// The IDE's sketch pane as a designer lays it out at 96 DPI.
class TInspectorPane : public TForm {
public:
    TInspectorPane() : TForm(nullptr) {
        BuildForm([this] {
            SetClientWidth(320);
            SetClientHeight(200);
            Insp = new TdaDataInspector(this);
            Insp->SetName(u"insp");
            Insp->SetParent(this);
            Insp->SetBounds(0, 0, 284, 160);
            Insp->SetCaptionWidth(136);
            Insp->CaptionFont()->SetName(u"Tahoma");
            AddIdeItems(Insp);
            // One item with a height of its own, one level down.
            Tall = Insp->Items()->Add();
            Tall->SetCaption(u"Upload speed");
            Tall->SetCellHeight(30);
            Child = Tall->Items()->Add();
            Child->SetCaption(u"Verify");
        });
    }
    TdaDataInspector* Insp = nullptr;
    TdaInspectorItem *Tall = nullptr, *Child = nullptr;
};

int TextWidthIn(TFont* Font, const String& Text) {
    TBitmap B(1, 1);
    B.Canvas()->Font()->Assign(Font);
    return B.Canvas()->TextWidth(Text);
}

int TextHeightIn(TFont* Font) {
    TBitmap B(1, 1);
    B.Canvas()->Font()->Assign(Font);
    return B.Canvas()->TextHeight(u"Ag");
}

} // namespace

TEST(InspectorScaling, TheCaptionColumnGrowsWithTheScreen) {
    int Height96 = 0;
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        TScreenDpi Screen(Dpi);
        TInspectorPane F;
        F.Show();
        F.Insp->HandleNeeded();
        ProcessMessages();
        const auto S = [Dpi](int V) { return MulDiv(V, Dpi, 96); };
        TdaDataInspector* I = F.Insp;
        EXPECT_EQ(I->Width(), S(284));
        // The caption font: its design pixels scaled, like the form's.
        EXPECT_EQ(I->CaptionFont()->Height(), S(-11));
        EXPECT_EQ(I->CaptionFont()->Height(), F.Font()->Height());
        EXPECT_EQ(I->CaptionFont()->PixelsPerInch(), Dpi);
        EXPECT_EQ(I->CaptionWidth(), S(136));
        EXPECT_EQ(I->ColWidths(0), S(136));
        EXPECT_EQ(I->CaptionIndent(), S(12));
        EXPECT_EQ(F.Tall->CellHeight(), S(30));
        if (Dpi == 96) Height96 = TextHeightIn(I->CaptionFont());
        EXPECT_GT(TextHeightIn(I->CaptionFont()), Height96 * (Dpi - 24) / 96);
        // Every shown caption fits beside its indent, in a row as high as its text.
        int Shown = 0;
        for (int Row = 0; Row < I->RowCount(); ++Row) {
            TdaInspectorItem* It = I->GetItemByRow(Row, false);
            if (!It) continue; // the indicator row
            ++Shown;
            const int Room = I->ColWidths(0) - (It->Level() + 1) * I->CaptionIndent();
            EXPECT_LE(TextWidthIn(I->CaptionFont(), It->Caption()), Room) << U8(It->Caption());
            EXPECT_GE(I->RowHeights(Row), TextHeightIn(I->CaptionFont())) << U8(It->Caption());
        }
        TTempFolder Folder;
        GrabToPng(GrabControl(&F).get(), Folder, "inspector-" + std::to_string(Dpi) + ".png");
        EXPECT_EQ(Shown, 6); // five of the pane's items and the tall one; its child is folded
        EXPECT_EQ(I->RowHeights(I->GetRowByItem(F.Tall)), S(30));
    }
}
