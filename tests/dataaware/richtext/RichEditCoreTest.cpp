// The rich text control's window: its formatting rectangle (gutter, frame, border, printer page
// width), the content kept when the window is made again, font changes, the double-click inside
// a grid, and the context menu popped up by a right click with its Paste command.
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Questions.h"

#include <gtest/gtest.h>

// A stand-in for the data grid: the control knows a grid by its class name.
class TdaDBGrid : public TDrawGrid {
    DECLARE_CLASS(TdaDBGrid, TDrawGrid)
public:
    using TDrawGrid::TDrawGrid;
};

namespace {

struct Fixture {
    TForm Form{nullptr};
    TdaDBRichEdit* R;
    Fixture() {
        Form.SetBounds(0, 0, 420, 300);
        R = new TdaDBRichEdit(&Form);
        R->SetParent(&Form);
        R->SetBounds(10, 10, 300, 120);
        R->SetText(u"void setup() {}\r\nvoid loop() {}");
        R->SetSelStart(0);
        Form.Show();
        ProcessMessages();
    }
    TRect EditRect() {
        TRect Rect;
        R->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Rect));
        return Rect;
    }
};

// A form holding a grid, and a rich text control made to go into it.
struct GridFixture {
    TForm Form{nullptr};
    TdaDBGrid* Grid;
    TdaDBRichEdit* R;
    GridFixture() {
        Form.SetBounds(0, 0, 420, 300);
        Grid = new TdaDBGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 400, 200);
        R = new TdaDBRichEdit(&Form);
    }
    // Puts the control into the grid and shows the form.
    void Show() {
        R->SetParent(Grid);
        R->SetBounds(20, 20, 200, 40);
        Form.Show();
        ProcessMessages();
    }
};

std::string Str(const TRect& R) {
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
}

} // namespace

TEST(RichEditCore, TheTextLiesRightOfTheGutterInsideTheBorderOrTheFrame) {
    Fixture F;
    const int W = F.R->ClientWidth(), H = F.R->Height();
    // Bordered: two pixels in at the top and the bottom, the gutter (3) less 2 at the left.
    EXPECT_EQ(Str(F.EditRect()), Str(TRect(1, 2, W - 2, H - 2)));
    F.R->SetGutterWidth(40);
    EXPECT_EQ(Str(F.EditRect()), Str(TRect(38, 2, W - 2, H - 2)));
    // The text is drawn from there; the gutter stays empty.
    const std::unique_ptr<TBitmap> Shot = GrabControl(F.R);
    const TRect Ink = InkBox(Shot->Canvas(), TRect(4, 4, W - 4, F.R->ClientHeight() - 4));
    EXPECT_GE(Ink.Left, 38);
    EXPECT_LT(Ink.Left, 60);
    // A resize keeps it fitted.
    F.R->SetWidth(250);
    EXPECT_EQ(F.EditRect().Right, F.R->ClientWidth() - 2);
    // The frame's text rectangle, moved right by the gutter.
    TdaEditFrame Frame(nullptr);
    Frame.SetEnabled(true);
    F.R->SetGutterWidth(3);
    F.R->SetFrame(&Frame);
    EXPECT_TRUE(F.R->Frame()->Enabled());
    EXPECT_EQ(Str(F.EditRect()), Str(TRect(3, 2, F.R->ClientWidth() - 3, F.R->Height() - 2)));
}

TEST(RichEditCore, BorderlessInsideAGridTheTextStartsOnePixelDown) {
    GridFixture G;
    auto* R = G.R;
    R->SetBorderStyle(Controls::bsNone);
    G.Show();
    TRect Rect;
    R->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Rect));
    EXPECT_EQ(Str(Rect), Str(TRect(2, 1, R->ClientWidth() - 2, R->Height())));
}

TEST(RichEditCore, InsideAGridATransparentFrameLeavesTheWindowOpaque) {
    GridFixture G;
    auto* R = G.R;
    TdaEditFrame Frame(nullptr);
    Frame.SetEnabled(true);
    Frame.SetTransparent(true);
    R->SetFrame(&Frame);
    G.Show();
    EXPECT_FALSE(R->IsTransparent());
    EXPECT_FALSE(GetWindowLong(R->WindowHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
}

TEST(RichEditCore, ThePrinterPageWidthLessTheMarginsIsTheTextWidth) {
    TTempFolder Folder;
    // Pages into a file: A4 at 300 dots per inch.
    TPrinter* Old = SetPrinter(new TPrinter);
    std::unique_ptr<TPrinter> Restore(Old);
    TScopeExit Back([&] { delete SetPrinter(Restore.release()); });
    Printer()->SetFileName(Folder.File("page.pdf"));

    Fixture F;
    EXPECT_FALSE(F.R->EffectiveEditWidth());
    F.R->SetEditWidth(rewPrinterSize);
    ASSERT_TRUE(F.R->EffectiveEditWidth());
    // 8.27 inches less two one-inch margins at 96 pixels per inch, after the gutter (3) and 4
    // more; as tall as the page.
    EXPECT_EQ(Str(F.EditRect()), Str(TRect(3, 0, 608, 1122)));
    // The same margins in centimetres (a centimetre is 1/2.537 inch) give the same width.
    F.R->SetMeasurementUnits(muCentimeters);
    F.R->PrintMargins()->SetLeft(2.537);
    F.R->PrintMargins()->SetRight(2.537);
    F.R->SetEditRect();
    EXPECT_EQ(F.EditRect().Right, 608);
    F.R->PrintMargins()->SetLeft(0);
    F.R->PrintMargins()->SetRight(0);
    F.R->SetEditRect();
    EXPECT_EQ(F.EditRect().Right, 3 + 793 + 4);
    // Margins wider than the page leave a column, not a negative width.
    F.R->PrintMargins()->SetLeft(40);
    F.R->SetEditRect();
    EXPECT_GT(F.EditRect().Right, F.EditRect().Left);
    // The page width wraps the text, wider than the window: a resize does not change it.
    F.R->SetWidth(200);
    EXPECT_GT(F.EditRect().Right, F.EditRect().Left);
    EXPECT_NE(F.EditRect().Right, F.R->ClientWidth() - 2);
    F.R->SetEditWidth(rewWindowSize);
    EXPECT_EQ(F.EditRect().Right, F.R->ClientWidth() - 2);
}

TEST(RichEditCore, ANewWindowKeepsTheTextItsFormatsAndTheSelection) {
    Fixture F;
    F.R->SetSelStart(0);
    F.R->SetSelLength(4);
    F.R->SetBold(true);
    F.R->SelAttributes()->SetColor(clRed);
    F.R->SetSelStart(17);
    F.R->SetBullet(true);
    F.R->SetSelStart(5);
    F.R->SetSelLength(5);
    F.R->SetModified(true);
    const TRtfDocument Before = F.R->Document();
    ASSERT_EQ(Before.Paragraphs[1].Format.Numbering, rnBullet);
    // Each of these makes the window again.
    const std::function<void()> Changes[] = {
        [&] {
            F.R->SetOleOptions({reoAdjustPopupMenu, reoDisableOLE});
        },
        [&] { F.R->SetRichEditVersion(1); },
        [&] { F.R->SetController(&F.Form); },
    };
    for (const auto& Change : Changes) {
        const HWND Old = F.R->WindowHandle();
        ASSERT_NE(Old, HWND(0));
        Change();
        ProcessMessages();
        EXPECT_TRUE(F.R->HandleAllocated());
        EXPECT_EQ(F.R->Document().Text(), Before.Text());
        EXPECT_EQ(WriteRtf(F.R->Document()), WriteRtf(Before));
        EXPECT_EQ(F.R->SelStart(), 5);
        EXPECT_EQ(F.R->SelLength(), 5);
        EXPECT_TRUE(F.R->Modified());
    }
    F.R->SetController(nullptr);
}

TEST(RichEditCore, AFontChangeGivesTheTextWhatChangedAndKeepsTheRest) {
    Fixture F;
    F.R->Font()->SetName(u"Liberation Sans");
    F.R->Font()->SetSize(10);
    F.R->SetSelStart(0);
    F.R->SetSelLength(4);
    F.R->SetRichEditFontAttributes(u"Liberation Mono", 14, clRed, TFontStyles{fsBold});
    auto Run = [&](int Para, int Index) {
        return F.R->Document().Paragraphs[Para].Runs[static_cast<std::size_t>(Index)].Format;
    };
    // The size changed: every character takes it; faces, styles and colours stay.
    F.R->Font()->SetSize(12);
    EXPECT_EQ(Run(0, 0).Size, 12);
    EXPECT_EQ(U8(Run(0, 0).Name), "Liberation Mono");
    EXPECT_TRUE(Run(0, 0).Bold);
    EXPECT_EQ(Run(0, 0).Color, clRed);
    EXPECT_EQ(Run(1, 0).Size, 12);
    EXPECT_EQ(U8(Run(1, 0).Name), "Liberation Sans");
    // Italic switched on in the font: everything italic, still bold where it was.
    F.R->Font()->SetStyle(TFontStyles{fsItalic});
    EXPECT_TRUE(Run(0, 0).Italic && Run(0, 0).Bold);
    EXPECT_TRUE(Run(1, 0).Italic);
    EXPECT_FALSE(Run(1, 0).Bold);
    // A colour: text in the default colour follows it, coloured text keeps its colour.
    F.R->Font()->SetColor(clBlue);
    EXPECT_EQ(Run(0, 0).Color, clRed);
    EXPECT_EQ(Run(1, 0).Color, clDefault);
    // The same font again changes nothing.
    const TRtfDocument Same = F.R->Document();
    TFont Copy;
    Copy.Assign(F.R->Font());
    F.R->SetFont(&Copy);
    EXPECT_EQ(WriteRtf(F.R->Document()), WriteRtf(Same));
}

TEST(RichEditCore, InsideAGridASecondPressSoonAfterTheHandedOnClickIsADoubleClick) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 420, 300);
    auto* Grid = new TdaDBGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 400, 200);
    auto* R = new TdaDBRichEdit(&Form);
    R->SetParent(Grid);
    R->SetBounds(20, 20, 200, 60);
    R->SetText(u"cell text");
    Form.Show();
    ProcessMessages();
    int DoubleClicks = 0;
    R->OnDblClick = [&](TObject*) { ++DoubleClicks; };
    struct TCase {
        const char* Name;
        bool Set;
        Cardinal Ago;
        int Expected;
    };
    for (const TCase& C : {TCase{"just handed on", true, 0, 1}, TCase{"long ago", true, 60000, 0},
                           TCase{"nothing handed on", false, 0, 0}}) {
        SCOPED_TRACE(C.Name);
        DoubleClicks = 0;
        R->ClickTime = C.Set ? static_cast<int>(GetTickCount() - C.Ago) : 0;
        // A double-click in a grid cell opens the editor window.
        TQuestionScript Script;
        if (C.Expected) Script.Answer(mrCancel);
        ClickMessages(R, TPoint(10, 10));
        EXPECT_EQ(DoubleClicks, C.Expected);
        ASSERT_EQ(Script.Asked().size(), static_cast<std::size_t>(C.Expected));
        if (C.Expected) {
            EXPECT_EQ(Script.Asked()[0].Kind, qkShowModal);
            EXPECT_EQ(U8(Script.Asked()[0].Caption), "Edit Rich Text");
        }
        if (C.Expected) {
            EXPECT_EQ(R->ClickTime, 0);
        }
    }
    // Outside a grid a press is a press.
    R->SetParent(&Form);
    R->ClickTime = static_cast<int>(GetTickCount());
    ClickMessages(R, TPoint(10, 10));
    EXPECT_EQ(DoubleClicks, 0);
}

TEST(RichEditCore, ARightClickPopsUpTheMenuWhosePasteInsertsTheClipboardsText) {
    Fixture F;
    TPopupMenu* M = F.R->PopupMenu();
    ASSERT_EQ(M, F.R->DefaultPopupMenu);
    F.R->SetFocus();
    Clipboard()->SetAsText(u"pasted ");
    F.R->SetSelStart(5);
    ClickMessages(F.R, TPoint(40, 30), mbRight);
    EXPECT_EQ(M->PopupComponent(), F.R);
    EXPECT_EQ(M->PopupPoint(), F.R->ClientToScreen(TPoint(40, 30)));
    EXPECT_FALSE(F.R->BeforePopup); // the menu's own preparation ran
    ASSERT_TRUE(F.R->PopupPaste->Visible());
    EXPECT_TRUE(F.R->PopupPaste->Enabled());
    F.R->SetSelStart(5);
    F.R->SetSelLength(0);
    F.R->PopupPaste->Click();
    EXPECT_EQ(U8(F.R->Lines()->Strings(0)), "void pasted setup() {}");

    // Popup called by the program prepares the menu the same way.
    Clipboard()->Clear();
    M->Popup(100, 100);
    EXPECT_FALSE(F.R->PopupPaste->Enabled());
    // Read-only takes Paste away whatever is there.
    Clipboard()->SetAsText(u"x");
    F.R->SetReadOnly(true);
    M->Popup(100, 100);
    EXPECT_FALSE(F.R->PopupPaste->Enabled());
    F.R->SetReadOnly(false);
    M->Popup(100, 100);
    EXPECT_TRUE(F.R->PopupPaste->Enabled());
    Clipboard()->Clear();
}
