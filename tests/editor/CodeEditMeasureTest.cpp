// When the editor measures its fonts: a control without a window opens none until something asks
// for a measure, and then answers as a control that measured each change at once does, whatever
// its font, highlighter, gutter and text went through in between.

#include "editor/TextDrawer.h"

#include "CodeEditSupport.h"
#include "TestHighlighter.h"

#include <functional>
#include <random>
#include <vector>

namespace {

// A control that measures each change as it comes, window or not: the model the others follow.
class TAtOnceCodeEdit : public TCodeEdit {
public:
    explicit TAtOnceCodeEdit(TComponent* AOwner) : TCodeEdit(AOwner) {
        FMeasureAtOnce = true;
        Measured();
    }
};

// What the control answers about its measures, and a position that depends on them.
struct TMeasures {
    int CharWidth, LineHeight, GutterWidth, TextOffset;
    TPoint WidePosition;
    bool operator==(const TMeasures& O) const {
        return CharWidth == O.CharWidth && LineHeight == O.LineHeight && GutterWidth == O.GutterWidth &&
               TextOffset == O.TextOffset && WidePosition == O.WidePosition;
    }
};

TMeasures MeasuresOf(TCodeEdit* Edit) {
    // The first line may hold a wide glyph before column 4: the position counts the glyph's cells.
    const TDisplayCoord End = Edit->BufferToDisplayPos(TBufferCoord{4, 1});
    return {Edit->CharWidth(), Edit->LineHeight(), Edit->GutterWidth(), Edit->TextOffset(),
            Edit->RowColumnToPixels(TDisplayCoord{End.Column, 1})};
}

void PrintTo(const TMeasures& M, std::ostream* Out) {
    *Out << "cell " << M.CharWidth << "x" << M.LineHeight << ", gutter " << M.GutterWidth << ", offset "
         << M.TextOffset << ", column 4 at " << M.WidePosition.X << "," << M.WidePosition.Y;
}

// An editor whose form has never had a window.
template <class TEdit = TCodeEdit> struct TUnshownEditor {
    TTestHighlighter Highlighter;
    TForm Form{nullptr};
    TEdit* Edit = nullptr;
    TUnshownEditor() {
        Form.SetBounds(0, 0, 640, 480);
        Edit = new TEdit(&Form);
        Edit->SetParent(&Form);
        Edit->SetAlign(alClient);
    }
};

} // namespace

TEST(CodeEditMeasure, AnEditorNeverShownOpensNoFontUntilAMeasureIsAskedFor) {
    const int Before = GetFontsInfoManager().Count();
    TUnshownEditor U;
    U.Edit->Font()->SetName(u"Courier New");
    U.Edit->Font()->SetHeight(-19);
    U.Edit->SetHighlighter(&U.Highlighter);
    U.Edit->Gutter()->SetShowLineNumbers(true);
    U.Edit->SetText(u"int alpha;\r\n// beta");
    EXPECT_FALSE(U.Edit->HandleAllocated());
    EXPECT_EQ(GetFontsInfoManager().Count(), Before);

    // Asked, it measures the font in force, bold and italic of the highlighter included.
    const int Width = U.Edit->CharWidth();
    EXPECT_GT(GetFontsInfoManager().Count(), Before);
    TCanvas Probe;
    Probe.SetFont(U.Edit->Font());
    EXPECT_GE(Width, Probe.TextWidth(u"M"));
    EXPECT_GE(U.Edit->LineHeight(), Probe.TextHeight(u"Mg"));
    EXPECT_GT(U.Edit->GutterWidth(), 0);
}

TEST(CodeEditMeasure, ItsWindowIsMadeWithTheMeasuresOfItsSettings) {
    TUnshownEditor U;
    U.Edit->Font()->SetHeight(-21);
    U.Edit->Gutter()->SetShowLineNumbers(true);
    U.Edit->SetText(u"one\r\ntwo\r\nthree");
    U.Form.Show();
    ASSERT_TRUE(U.Edit->HandleAllocated());
    EXPECT_GT(U.Edit->CharWidth(), 0);
    EXPECT_EQ(U.Edit->LinesInWindow(), U.Edit->ClientHeight() / U.Edit->LineHeight());
    EXPECT_EQ(U.Edit->CharsInWindow(),
              (U.Edit->ClientWidth() - U.Edit->GutterWidth() - 2) / U.Edit->CharWidth());
}

// With a window, a change of the highlighter's styles takes the gutter's width again: its numbers
// are counted in the new cell.
TEST(CodeEditMeasure, WithAWindowTheGutterFollowsACellThatTheHighlighterWidens) {
    TUnshownEditor U;
    U.Form.Show();
    ASSERT_TRUE(U.Edit->HandleAllocated());
    U.Edit->Font()->SetName(u"DejaVu Sans");
    U.Edit->Font()->SetHeight(-24);
    TCodeGutter* Gutter = U.Edit->Gutter();
    Gutter->SetUseFontStyle(false);
    Gutter->SetShowLineNumbers(true);
    const int Plain = U.Edit->CharWidth();
    U.Highlighter.Attribute(1)->SetStyle({fsBold});
    U.Edit->SetHighlighter(&U.Highlighter);
    ASSERT_GT(U.Edit->CharWidth(), Plain) << "the bold cell of this font is wider";
    EXPECT_EQ(U.Edit->GutterWidth(), Gutter->LeftOffset() + Gutter->RightOffset() +
                                         U.Edit->CharWidth() * Gutter->AutoSizeDigitCountValue() + 2);
    U.Edit->SetHighlighter(nullptr);
    EXPECT_EQ(U.Edit->GutterWidth(),
              Gutter->LeftOffset() + Gutter->RightOffset() + Plain * Gutter->AutoSizeDigitCountValue() + 2);
}

// The same random changes to a control that measures each at once and to one that measures
// when asked: at random points between the changes and at the end.
TEST(CodeEditMeasure, AnEditorWithoutAWindowMeasuresAsOneThatMeasuredEachChange) {
    const char16_t* Names[] = {u"Courier New", u"DejaVu Sans", u"Liberation Serif"};
    const int Heights[] = {-11, -13, -17, -24};
    const TFontStyles Styles[] = {{}, {fsBold}, {fsItalic}, {fsBold, fsItalic}};
    for (unsigned Seed = 1; Seed <= 200; ++Seed) {
        SCOPED_TRACE(testing::Message() << "seed " << Seed);
        std::mt19937 Random(Seed);
        auto Pick = [&Random](int N) { return int(Random() % unsigned(N)); };
        TUnshownEditor Lazy;
        TUnshownEditor<TAtOnceCodeEdit> Model;

        using TChange = std::function<void(TCodeEdit*, TTestHighlighter*)>;
        const std::vector<TChange> Changes{
            [&](TCodeEdit* E, TTestHighlighter*) { E->Font()->SetName(Names[Pick(3)]); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Font()->SetHeight(Heights[Pick(4)]); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Font()->SetStyle(Styles[Pick(4)]); },
            [&](TCodeEdit* E, TTestHighlighter* H) { E->SetHighlighter(Pick(2) ? H : nullptr); },
            [&](TCodeEdit*, TTestHighlighter* H) { H->Attribute(Pick(3))->SetStyle(Styles[Pick(4)]); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Gutter()->SetShowLineNumbers(Pick(2)); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Gutter()->SetUseFontStyle(Pick(2)); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Gutter()->SetVisible(Pick(4) != 0); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Gutter()->SetAutoSize(Pick(2)); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Gutter()->SetDigitCount(2 + Pick(4)); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Gutter()->SetLeftOffset(Pick(30)); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Gutter()->SetWidth(10 + Pick(40)); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Gutter()->Font()->SetHeight(Heights[Pick(4)]); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->Gutter()->Font()->SetName(Names[Pick(3)]); },
            [&](TCodeEdit* E, TTestHighlighter*) { E->SetExtraLineSpacing(Pick(4)); },
            [&](TCodeEdit* E, TTestHighlighter*) {
                // A wide glyph on the first line; lines by the tens or thousands for the gutter's digits.
                String Text = u"ab\u4E2Dc";
                for (int I = 0, N = Pick(2) ? 5 : 1200; I < N; ++I)
                    Text += u"\r\nline " + IntToStr(I);
                E->SetText(Text);
            },
        };
        for (int Step = 0; Step < 80; ++Step) {
            const TChange& Change = Changes[size_t(Pick(int(Changes.size())))];
            // The two draw the same random numbers for the change.
            const std::mt19937 Saved = Random;
            Change(Model.Edit, &Model.Highlighter);
            Random = Saved;
            Change(Lazy.Edit, &Lazy.Highlighter);
            if (Pick(5) == 0) {
                ASSERT_EQ(MeasuresOf(Lazy.Edit), MeasuresOf(Model.Edit)) << "after step " << Step;
            }
        }
        EXPECT_FALSE(Lazy.Edit->HandleAllocated());
        EXPECT_EQ(MeasuresOf(Lazy.Edit), MeasuresOf(Model.Edit));
        // Its window is then made with those measures.
        Lazy.Form.Show();
        Model.Form.Show();
        EXPECT_EQ(MeasuresOf(Lazy.Edit), MeasuresOf(Model.Edit));
    }
}

// A font given whole is taken as it is when its characters are all as wide, else as its name,
// size, style and colour asked for with the fixed pitch.
TEST(CodeEditMeasure, AProportionalFontIsAskedForWithTheFixedPitch) {
    const struct {
        const char16_t* Name;
        bool Proportional;
    } Cases[] = {{u"Courier New", false}, {u"DejaVu Sans", true}, {u"Liberation Serif", true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(StringToUtf8(Case.Name));
        TUnshownEditor U;
        U.Form.Show();
        U.Edit->Gutter()->SetShowLineNumbers(true);
        TFont Chosen;
        Chosen.SetName(Case.Name);
        Chosen.SetHeight(-17);
        Chosen.SetStyle({fsItalic});
        Chosen.SetColor(clMaroon);
        U.Edit->SetFont(&Chosen);
        TFont* Taken = U.Edit->Font();
        EXPECT_EQ(Taken->Name(), Case.Name);
        EXPECT_EQ(Taken->Size(), Chosen.Size());
        EXPECT_EQ(Taken->Style(), TFontStyles{fsItalic});
        EXPECT_EQ(Taken->Color(), clMaroon);
        EXPECT_EQ(Taken->Pitch(), Case.Proportional ? fpFixed : fpDefault);
        if (!Case.Proportional) {
            EXPECT_EQ(Taken->Height(), -17);
        }
        // The cell and the gutter are those of the font taken.
        TCanvas Probe;
        Probe.SetFont(Taken);
        EXPECT_GE(U.Edit->LineHeight(), Probe.TextHeight(u"Mg"));
        EXPECT_EQ(U.Edit->GutterWidth(), U.Edit->Gutter()->RealGutterWidth([&] {
            TheTextDrawer Drawer({fsBold}, U.Edit->Gutter()->Font());
            return Drawer.CharWidth();
        }()));
    }
}
