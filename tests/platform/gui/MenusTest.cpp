/*
 * Tests the menu layer over Qt: shortcut text conversion, item trees, click, check and radio
 * behaviour, the QMenuBar and QMenu widgets built from a menu, images from an image list,
 * owner-drawn painting, multi-column pop-ups and the Alt menu key. Items are made through
 * MenuFixture::Item with Form as owner, so freeing items can be counted through Form's
 * ComponentCount. Widget tests build the Qt side with CreateMenuBar or Popup plus PopupMenuWidget.
 * They then read back QAction texts, states and grabbed pixels, so each assertion checks what
 * reaches the toolkit rather than the item's own fields. Tests that change global state, such as
 * the theme or Application->OnException, set it back before they end.
 */
#include "support/GraphicsTestSupport.h"
#include "support/GuiTestSupport.h"

#include "platform/base/Strings.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/qt/MenusQt.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/SynthInput.h"
#include "platform/gui/Themes.h"
#include "support/ToolkitProbes.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A form's worth of components: the owner of the menu and its items.
struct MenuFixture : ::testing::Test {
    // Owner passed to every item made by Item and to most menus the tests create, so its
    // ComponentCount reflects items as they are freed.
    TComponent Form{nullptr};

    // Creates an item owned by Form and appends it when Parent is given. A null Parent leaves the
    // item loose for a later Insert or Add. Key 0 means no shortcut.
    TMenuItem* Item(TMenuItem* Parent, const String& Caption, TShortCut Key = 0) {
        auto* I = new TMenuItem(&Form);
        I->SetCaption(Caption);
        I->SetShortCut(Key);
        if (Parent) Parent->Add(I);
        return I;
    }
};

// Lists a widget's action texts in order, with "-" for each separator, so a menu's shape can be
// compared with one vector.
std::vector<QString> Texts(const QWidget* W) {
    std::vector<QString> Result;
    for (QAction* A : W->actions())
        Result.push_back(A->isSeparator() ? QStringLiteral("-") : A->text());
    return Result;
}

} // namespace

// Every pair must convert both ways: the text ShortCutToText gives is also the text TextToShortCut
// turns back into the same value.
TEST(ShortCuts, TextsRoundTrip) {
    struct Case {
        TShortCut ShortCut;
        String Text;
    };
    // Modifiers are written in the order Shift, Ctrl, Alt. The number pad's plus reads "Num +",
    // while the main-row plus key reads "=".
    const Case Cases[] = {
        {scCtrl | 'S', u"Ctrl+S"},
        {scShift | VK_F3, u"Shift+F3"},
        {scShift | scCtrl | VK_DELETE, u"Shift+Ctrl+Del"},
        {VK_F9, u"F9"},
        {scAlt | VK_LEFT, u"Alt+Left"},
        {scShift | scCtrl | scAlt | 'A', u"Shift+Ctrl+Alt+A"},
        {VK_RETURN, u"Enter"},
        {0x08, u"BkSp"},
        {0x09, u"Tab"},
        {VK_ESCAPE, u"Esc"},
        {scCtrl | VK_SPACE, u"Ctrl+Space"},
        {VK_PRIOR, u"PgUp"},
        {VK_INSERT, u"Ins"},
        {VK_F24, u"F24"},
        {'0', u"0"},
        {scCtrl | VK_ADD, u"Ctrl+Num +"},
        {scCtrl | VK_OEM_PLUS, u"Ctrl+="},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ShortCutToText(C.ShortCut), C.Text);
        // The streamed text names the failing case, since the loop otherwise reports only the two
        // values.
        EXPECT_EQ(TextToShortCut(C.Text), C.ShortCut) << StringToUtf8(C.Text);
    }
}

// Checks the reading direction on its own, where several texts map to one value and unreadable
// texts give 0, and then the packing helpers.
TEST(ShortCuts, ReadingAndPacking) {
    struct Case {
        String Text;
        TShortCut ShortCut;
    };
    // Letter case does not matter and "^" stands for Ctrl. An unknown modifier, a missing key or a
    // key beyond F24 all read as 0.
    const Case Cases[] = {
        {u"Ctrl+Shift+Del", scShift | scCtrl | VK_DELETE}, // modifiers in any order
        {u"ctrl+s", scCtrl | 'S'},
        {u"^S", scCtrl | 'S'},
        {u"SHIFT+f3", scShift | VK_F3},
        {u"Alt+Ctrl+Enter", scAlt | scCtrl | VK_RETURN},
        {u"", 0},
        {u"Ctrl+", 0},
        {u"Hyper+X", 0},
        {u"F25", 0},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(TextToShortCut(C.Text), C.ShortCut) << StringToUtf8(C.Text);

    // The number pad's digits show as digits; the text reads back as the main digit key.
    EXPECT_EQ(ShortCutToText(VK_NUMPAD5), u"5");
    // 0 shows as empty text, and so does a value with no key name, such as 0xFF here.
    EXPECT_EQ(ShortCutToText(0), u"");
    EXPECT_EQ(ShortCutToText(0xFF), u"");

    // ShortCut packs a key and a shift set. States with no shortcut bit, such as ssLeft, are
    // dropped, and a key above 0xFF gives 0.
    EXPECT_EQ(ShortCut('S', {ssCtrl}), scCtrl | 'S');
    EXPECT_EQ(ShortCut(VK_F3, {ssShift, ssAlt, ssLeft}), scShift | scAlt | VK_F3);
    EXPECT_EQ(ShortCut(0x100, {ssCtrl}), 0);
    Word Key = 0;
    TShiftState Shift;
    // ShortCutToKey splits a packed value back into key and shift set through its two out
    // parameters.
    ShortCutToKey(scShift | scCtrl | VK_DELETE, Key, Shift);
    EXPECT_EQ(Key, VK_DELETE);
    EXPECT_EQ(Shift, (TShiftState{ssShift, ssCtrl}));

    // "&&" yields a literal ampersand and a lone "&" is removed. In "&&&", the first pair becomes
    // "&" and the third ampersand, marking the space, is dropped.
    EXPECT_EQ(StripHotkey(u"&Save && Exit"), u"Save & Exit");
    EXPECT_EQ(StripHotkey(u"Boards &&& shields"), u"Boards & shields");
}

// Builds File > Open, -, Exit under a main menu. Save is then inserted at index 1, which pushes
// Exit from index 2 to index 3.
TEST_F(MenuFixture, ItemTrees) {
    TMainMenu Menu(&Form);
    TMenuItem* File = Item(Menu.Items(), u"&File");
    TMenuItem* Open = Item(File, u"&Open...");
    TMenuItem* Line = Item(File, u"-");
    TMenuItem* Exit = Item(File, u"E&xit");
    TMenuItem* Save = Item(nullptr, u"&Save");
    File->Insert(1, Save);
    EXPECT_EQ(File->Count(), 4);
    EXPECT_EQ(File->Items(1), Save);
    EXPECT_EQ(Save->Parent(), File);
    EXPECT_EQ(Save->MenuIndex(), 1);
    EXPECT_EQ(File->IndexOf(Exit), 3);
    EXPECT_TRUE(Line->IsLine());
    // Find compares captions ignoring case and hotkey ampersands: "open..." finds "&Open..." and
    // "&Exit" finds "E&xit".
    EXPECT_EQ(File->Find(u"open..."), Open);
    EXPECT_EQ(File->Find(u"&Exit"), Exit);
    EXPECT_EQ(File->Find(u"Close"), nullptr);
    EXPECT_EQ(Exit->GetParentMenu(), &Menu);
    // Each of these throws EMenuError: adding an item that already has a parent, reading index 4
    // of four items, inserting at 9, and removing an item from a parent that does not hold it.
    EXPECT_THROW(File->Add(Save), EMenuError);
    EXPECT_THROW(File->Items(4), EMenuError);
    EXPECT_THROW(File->Insert(9, Item(nullptr, u"x")), EMenuError);
    EXPECT_THROW(Menu.Items()->Remove(Save), EMenuError);

    // SetMenuIndex moves the item within its parent: Exit goes from index 3 to index 0, and the
    // items before it shift down by one.
    Exit->SetMenuIndex(0);
    EXPECT_EQ(File->Items(0), Exit);
    // Delete takes an item out without freeing it; it can go elsewhere.
    File->Delete(0);
    // Delete(0) detached Exit from both its parent item and the menu, so it can be added at the
    // top level.
    EXPECT_EQ(Exit->Parent(), nullptr);
    EXPECT_EQ(Exit->GetParentMenu(), nullptr);
    Menu.Items()->Add(Exit);
    EXPECT_EQ(Menu.Items()->Count(), 2);

    // Freeing an item takes it out of its parent and frees its sub-items.
    const int Components = Form.ComponentCount();
    // File still holds Open, the separator and Save, so four components go (File and its three
    // sub-items), and the top level drops from 2 items to 1.
    delete File;
    EXPECT_EQ(Menu.Items()->Count(), 1);
    EXPECT_EQ(Form.ComponentCount(), Components - 4);
    Menu.Items()->Clear();
    EXPECT_EQ(Menu.Items()->Count(), 0);
}

// Wrap is a plain item given AutoCheck below. The other three are radio items: Cr and Lf share
// group 1, and Other is alone in group 2.
TEST_F(MenuFixture, ClicksChecksAndRadioGroups) {
    TPopupMenu Menu(&Form);
    TMenuItem* Wrap = Item(Menu.Items(), u"Word wrap");
    TMenuItem* Cr = Item(Menu.Items(), u"New line on CR");
    TMenuItem* Lf = Item(Menu.Items(), u"New line on LF");
    TMenuItem* Other = Item(Menu.Items(), u"Other group");
    for (TMenuItem* I : {Cr, Lf, Other})
        I->SetRadioItem(true);
    Cr->SetGroupIndex(1);
    Lf->SetGroupIndex(1);
    Other->SetGroupIndex(2);
    int Clicks = 0;
    // The handler checks that it receives the item as Sender, and counts its calls.
    Wrap->OnClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Wrap);
        ++Clicks;
    };
    // With AutoCheck on, Click both checks the item and calls OnClick.
    Wrap->SetAutoCheck(true);
    Wrap->Click();
    EXPECT_EQ(Clicks, 1);
    EXPECT_TRUE(Wrap->Checked());
    // A disabled item ignores Click: neither the handler count nor the check state changes.
    Wrap->SetEnabled(false);
    Wrap->Click();
    EXPECT_EQ(Clicks, 1);
    EXPECT_TRUE(Wrap->Checked());

    // Checking a radio item clears the others in its own group only, so Lf's check clears Cr's.
    Other->SetChecked(true);
    Cr->SetChecked(true);
    Lf->SetChecked(true);
    EXPECT_FALSE(Cr->Checked());
    EXPECT_TRUE(Lf->Checked());
    EXPECT_TRUE(Other->Checked()); // another group
    EXPECT_TRUE(Wrap->Checked());  // not a radio item
}

// Next sits one level deeper, under "More", so the shortcut lookup must search nested items, not
// just direct children.
TEST_F(MenuFixture, ShortCutsClickTheirItem) {
    TMainMenu Menu(&Form);
    TMenuItem* Edit = Item(Menu.Items(), u"&Edit");
    TMenuItem* Find = Item(Edit, u"&Find", scCtrl | 'F');
    TMenuItem* Next = Item(Item(Edit, u"More"), u"Find &Next", VK_F3);
    std::vector<TMenuItem*> Clicked;
    for (TMenuItem* I : {Find, Next})
        I->OnClick = [&Clicked](TObject* Sender) { Clicked.push_back(static_cast<TMenuItem*>(Sender)); };
    // IsShortCut returns true when an enabled item matches key and shift exactly, and it clicks
    // that item. An extra Shift or a missing Ctrl does not match.
    EXPECT_TRUE(Menu.IsShortCut('F', {ssCtrl}));
    EXPECT_TRUE(Menu.IsShortCut(VK_F3, {}));
    EXPECT_FALSE(Menu.IsShortCut(VK_F3, {ssShift}));
    EXPECT_FALSE(Menu.IsShortCut('F', {}));
    Find->SetEnabled(false);
    // A disabled item's shortcut is neither taken nor clicked, so Clicked holds only the two
    // earlier matches.
    EXPECT_FALSE(Menu.IsShortCut('F', {ssCtrl}));
    EXPECT_EQ(Clicked, (std::vector<TMenuItem*>{Find, Next}));
    // FindItem looks items up by packed shortcut value; VK_F3 with no modifiers packs to VK_F3
    // itself.
    EXPECT_EQ(Menu.FindItem(VK_F3), Next);
}

// The bar mirrors the top-level items. Each sub-menu is a QMenu on its action, and the action text
// carries the shortcut after a tab.
TEST_F(MenuFixture, TheMenuBarFollowsTheItems) {
    TMainMenu Menu(&Form);
    TMenuItem* File = Item(Menu.Items(), u"&File");
    TMenuItem* Save = Item(File, u"&Save", scCtrl | 'S');
    Item(File, u"-");
    TMenuItem* Exit = Item(File, u"E&xit");
    TMenuItem* Help = Item(Menu.Items(), u"&Help");
    QWidget Window;
    // CreateMenuBar builds the QMenuBar for Menu inside Window and keeps it in step with the
    // items.
    QMenuBar* Bar = CreateMenuBar(&Menu, &Window);
    EXPECT_EQ(Texts(Bar), (std::vector<QString>{QStringLiteral("&File"), QStringLiteral("&Help")}));
    QMenu* FileMenu = Bar->actions()[0]->menu();
    ASSERT_NE(FileMenu, nullptr);
    EXPECT_EQ(Texts(FileMenu), (std::vector<QString>{QStringLiteral("&Save\tCtrl+S"), QStringLiteral("-"),
                                                     QStringLiteral("E&xit")}));

    // Property changes show at once; new items rebuild the bar.
    Save->SetEnabled(false);
    Exit->SetChecked(true);
    Help->SetVisible(false);
    // Action index 2 is Exit, since the separator takes index 1.
    EXPECT_FALSE(FileMenu->actions()[0]->isEnabled());
    EXPECT_TRUE(FileMenu->actions()[2]->isChecked());
    EXPECT_FALSE(Bar->actions()[1]->isVisible());
    // Adding a sub-item and changing a caption rebuild the widgets, so the file menu is fetched
    // again rather than read through the earlier pointer.
    Item(Help, u"&About");
    Save->SetCaption(u"&Save all");
    ASSERT_EQ(Bar->actions().size(), 2);
    FileMenu = Bar->actions()[0]->menu();
    EXPECT_EQ(FileMenu->actions()[0]->text(), QStringLiteral("&Save all\tCtrl+S"));
    // Help had no sub-items when the bar was first built; after About is added, its action carries
    // a menu.
    ASSERT_NE(Bar->actions()[1]->menu(), nullptr);

    // Choosing an item clicks it; opening a menu clicks its parent item first.
    std::vector<String> Events;
    File->OnClick = [&](TObject*) { Events.push_back(u"File"); };
    Exit->OnClick = [&](TObject*) { Events.push_back(u"Exit"); };
    // Emitting aboutToShow has the effect of opening the menu and fires File's OnClick; trigger
    // then clicks Exit.
    emit FileMenu->aboutToShow();
    FileMenu->actions()[2]->trigger();
    EXPECT_EQ(Events, (std::vector<String>{u"File", u"Exit"}));
    EXPECT_TRUE(FileMenu->actions()[2]->isChecked()); // the item's state, not Qt's toggle

    // An exception in a click goes to the application's handler.
    String Handled;
    // The handler gets the item as Sender and the exception that escaped its OnClick, and trigger
    // itself returns normally.
    Application->OnException = [&](TObject* Sender, Exception* E) {
        Handled = E->Message();
        EXPECT_EQ(Sender, Exit);
    };
    Exit->OnClick = [](TObject*) { throw Exception(u"Cannot exit"); };
    FileMenu->actions()[2]->trigger();
    // Cleared so that later code does not call a lambda holding references to this test's locals.
    Application->OnException = nullptr;
    EXPECT_EQ(Handled, u"Cannot exit");

    // Either side may go first.
    QMenuBar* Left = nullptr;
    {
        // A menu with no owner, destroyed at the end of the block, whose second bar lives on in
        // Window.
        TMainMenu Short(nullptr);
        Item(Short.Items(), u"Gone");
        QMenuBar* Other = CreateMenuBar(&Short, &Window);
        EXPECT_EQ(Other->actions().size(), 1);
        // Deleting the bar first must leave the menu usable: adding an item and building a new bar
        // still works.
        delete Other;
        Item(Short.Items(), u"Still fine");
        Left = CreateMenuBar(&Short, &Window);
        EXPECT_EQ(Left->actions().size(), 2);
    }
    // Destroying the menu first leaves the bar widget in Window but with no actions.
    EXPECT_TRUE(Left->actions().isEmpty());
}

// Icons come from the menu's image list by ImageIndex; an index outside the list gives no icon.
TEST_F(MenuFixture, ItemsShowTheMenusImages) {
    TImageList Images(nullptr);
    TBitmap Red(16, 16);
    Red.Canvas()->Brush()->SetColor(clRed);
    Red.Canvas()->FillRect(Rect(0, 0, 16, 16));
    // Add returns the new image's index, which is 0 for the first image.
    ASSERT_EQ(Images.Add(&Red, nullptr), 0);
    TMainMenu Menu(&Form);
    TMenuItem* File = Item(Menu.Items(), u"&File");
    TMenuItem* Save = Item(File, u"&Save");
    TMenuItem* Plain = Item(File, u"Plain");
    Save->SetImageIndex(0);
    Plain->SetImageIndex(5); // beyond the list: no image
    QWidget Window;
    QMenuBar* Bar = CreateMenuBar(&Menu, &Window);
    QMenu* FileMenu = Bar->actions()[0]->menu();
    // Before SetImages the action has no icon, even though ImageIndex is already 0.
    EXPECT_TRUE(FileMenu->actions()[0]->icon().isNull()); // no list yet
    // Assigning the list updates the actions already built, so the same FileMenu now shows the
    // icon.
    Menu.SetImages(&Images);
    const QIcon Icon = FileMenu->actions()[0]->icon();
    ASSERT_FALSE(Icon.isNull());
    // The centre pixel of the 16 x 16 icon shows the red fill.
    EXPECT_EQ(Icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_TRUE(FileMenu->actions()[1]->icon().isNull());
    // A change of the list reaches the items.
    TBitmap Blue(16, 16);
    Blue.Canvas()->Brush()->SetColor(clBlue);
    Blue.Canvas()->FillRect(Rect(0, 0, 16, 16));
    // Replacing image 0 reaches the action already built, whose centre pixel turns blue.
    Images.Replace(0, &Blue, nullptr);
    EXPECT_EQ(FileMenu->actions()[0]->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0, 0, 255));
}

// AddDeferred registers an image whose drawing callback runs only when the image is needed; Made
// counts the runs.
TEST_F(MenuFixture, AnItemsImageIsMadeWhenItsMenuFirstShowsIt) {
    TImageList Images(nullptr);
    int Made = 0;
    Images.AddDeferred([&](TBitmap* Image) {
        ++Made;
        Image->SetSize(16, 16);
        Image->Canvas()->Brush()->SetColor(clRed);
        Image->Canvas()->FillRect(Rect(0, 0, 16, 16));
        return clNone;
    });
    TMainMenu Menu(&Form);
    Menu.SetImages(&Images);
    TMenuItem* File = Item(Menu.Items(), u"&File");
    Item(File, u"&Save")->SetImageIndex(0);
    Item(File, u"&Disabled")->SetImageIndex(0);
    // Items(1) is the Disabled item added on the line above.
    File->Items(1)->SetEnabled(false);
    QWidget Window;
    QMenuBar* Bar = CreateMenuBar(&Menu, &Window);
    QMenu* FileMenu = Bar->actions()[0]->menu();
    // The action already reports an icon, yet the callback has not run, so building the icon does
    // not draw the image.
    EXPECT_FALSE(FileMenu->actions()[0]->icon().isNull());
    EXPECT_EQ(Made, 0);
    // Shown: the image is made once, and shows in the item, greyed where the item is disabled.
    const QImage Picture = FileMenu->grab().toImage();
    EXPECT_EQ(Made, 1);
    const QColor Red(255, 0, 0);
    int SaveRed = 0, DisabledRed = 0;
    const QRect SaveRect = FileMenu->actionGeometry(FileMenu->actions()[0]);
    const QRect DisabledRect = FileMenu->actionGeometry(FileMenu->actions()[1]);
    // Counts pure red pixels inside each item's rectangle. The Save row must have over 100 (its 16
    // x 16 image has 256), and the Disabled row none, since its icon is greyed.
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            if (Picture.pixelColor(X, Y) == Red) {
                SaveRed += SaveRect.contains(X, Y);
                DisabledRed += DisabledRect.contains(X, Y);
            }
    EXPECT_GT(SaveRed, 100);
    EXPECT_EQ(DisabledRed, 0);
    // The icon gives what the image gives at once.
    const QImage Icon = FileMenu->actions()[0]->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(Icon.size(), QSize(16, 16));
    EXPECT_EQ(Icon.pixelColor(8, 8), Red);
    EXPECT_EQ(Made, 1);
}

// Pane is the popup component; the end of the test shows that deleting it clears the menu's
// reference.
TEST_F(MenuFixture, PopupMenus) {
    TPopupMenu Menu(&Form);
    TMenuItem* Clear = Item(Menu.Items(), u"Clear Rx window");
    TComponent* Pane = new TComponent(&Form);
    Menu.SetPopupComponent(Pane);
    int Popups = 0, Clears = 0;
    Menu.OnPopup = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Menu);
        ++Popups;
    };
    Clear->OnClick = [&](TObject*) { ++Clears; };
    EXPECT_TRUE(Menu.AutoPopup());
    // Popup fires OnPopup with the menu as Sender, stores the point, and shows a QMenu, which
    // PopupMenuWidget returns.
    Menu.Popup(100, 50);
    EXPECT_EQ(Popups, 1);
    EXPECT_EQ(Menu.PopupPoint(), Point(100, 50));
    QMenu* Shown = PopupMenuWidget(&Menu);
    ASSERT_NE(Shown, nullptr);
    EXPECT_TRUE(Shown->isVisible());
    EXPECT_EQ(Texts(Shown), std::vector<QString>{QStringLiteral("Clear Rx window")});
    Shown->actions()[0]->trigger();
    EXPECT_EQ(Clears, 1);
    // Deleting the component while the menu still refers to it must reset PopupComponent to null.
    delete Pane;
    EXPECT_EQ(Menu.PopupComponent(), nullptr);
}

// The alignment says which part of the menu stands at the point: its left edge, its right edge
// or its middle.
TEST_F(MenuFixture, APopupMenuStandsAtThePointByItsAlignment) {
    // At x 400, paLeft puts the left edge there, paRight the right edge, and paCenter the middle.
    // For example, a 120-pixel-wide menu centred there starts at 340.
    TPopupMenu Menu(&Form);
    Item(Menu.Items(), u"Clear Rx window");
    for (const TPopupAlignment Alignment : {paLeft, paRight, paCenter}) {
        SCOPED_TRACE(int(Alignment));
        Menu.SetAlignment(Alignment);
        Menu.Popup(400, 50);
        QMenu* Shown = PopupMenuWidget(&Menu);
        ASSERT_NE(Shown, nullptr);
        const QRect R = Shown->geometry();
        const int At = Alignment == paLeft    ? R.left()
                       : Alignment == paRight ? R.left() + R.width()
                                              : R.left() + R.width() / 2;
        EXPECT_EQ(At, 400);
        // Hidden before the next alignment, so that each pass measures a new showing.
        Shown->hide();
    }
}

// ---- Owner-drawn items ------------------------------------------------------------------------

namespace {

// Switches theming on or off for a scope and restores the earlier setting when destroyed, so no
// test leaves its theme to later ones.
struct TStyles {
    explicit TStyles(bool On) : FOld(IsThemeActive()) { SetThemeActive(On); }
    ~TStyles() { SetThemeActive(FOld); }
    bool FOld;
};

// An owner-drawn pop-up menu with one red 16 x 16 image.
struct OwnerDrawFixture : MenuFixture {
    TImageList Images{&Form};
    TPopupMenu Menu{&Form};
    TMenuItem* Open = nullptr;

    // The menu holds Open (Ctrl+O, image 0), a separator, and More with one sub-item, at indexes
    // 0, 1 and 2.
    OwnerDrawFixture() {
        TBitmap Red(16, 16);
        Red.Canvas()->Brush()->SetColor(clRed);
        Red.Canvas()->FillRect(Rect(0, 0, 16, 16));
        Images.Add(&Red, nullptr);
        Menu.SetImages(&Images);
        Menu.SetOwnerDraw(true);
        Open = Item(Menu.Items(), u"&Open", ShortCut(Word('O'), TShiftState{ssCtrl}));
        Open->SetImageIndex(0);
        Item(Menu.Items(), u"-");
        TMenuItem* More = Item(Menu.Items(), u"&More");
        Item(More, u"Inside");
    }

    // The item painted into a bitmap of its measured size (twice as wide, so that mirroring
    // shows).
    std::unique_ptr<TBitmap> Paint(TMenuItem* I, TOwnerDrawState State, TSize* Measured = nullptr) {
        // The 1 x 1 bitmap only supplies a canvas for measuring; it is resized before drawing.
        auto B = std::make_unique<TBitmap>(1, 1);
        int W = 0, H = 0;
        I->MeasureItem(B->Canvas(), W, H);
        if (Measured) *Measured = TSize{W, H};
        // Doubling the width leaves blank room, so a right-to-left layout visibly moves ink to the
        // other half.
        B->SetSize(2 * W, H);
        I->AdvancedDrawItem(B->Canvas(), Rect(0, 0, 2 * W, H), State, false);
        return B;
    }
};

// Scans the area row by row, right and bottom edges excluded, for one pixel of Color. The colour
// goes through ColorToRGB first so that system colours such as clMenu compare as RGB.
bool HasColor(TCanvas* C, const TRect& Area, TColor Color) {
    const TColor Want = TColor(ColorToRGB(Color));
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X)
            if (C->Pixels(X, Y) == Want) return true;
    return false;
}

} // namespace

// With theming off, the width must exceed caption, shortcut and a 24-pixel glyph column together,
// and the height must be at least 22.
TEST_F(OwnerDrawFixture, ClassicItemsInBothReadingDirections) {
    TStyles Off(false);
    TSize Size;
    auto Plain = Paint(Open, {}, &Size);
    TCanvas* C = Plain->Canvas();
    EXPECT_GT(Size.cx, C->TextWidth(u"Open") + C->TextWidth(u"Ctrl+O") + 24);
    EXPECT_GE(Size.cy, 22);
    const int W = Plain->Width(), H = Plain->Height();
    // Row 1 at the centre shows the item's background: clMenu when plain, clHighlight when
    // selected.
    EXPECT_EQ(ColorToRGB(C->Pixels(W / 2, 1)), ColorToRGB(clMenu));
    // The image in the glyph column at the left; nothing red at the right.
    EXPECT_TRUE(HasColor(C, Rect(0, 0, 24, H), clRed));
    EXPECT_FALSE(HasColor(C, Rect(W - 24, 0, W, H), clRed));
    auto Selected = Paint(Open, {odSelected});
    EXPECT_EQ(ColorToRGB(Selected->Canvas()->Pixels(W / 2, 1)), ColorToRGB(clHighlight));

    // Right-to-left moves the glyph column to the right edge of the doubled bitmap, so the red
    // image appears there instead.
    Menu.SetRightToLeft(true);
    auto Mirrored = Paint(Open, {});
    EXPECT_TRUE(HasColor(Mirrored->Canvas(), Rect(W - 24, 0, W, H), clRed));
    EXPECT_FALSE(HasColor(Mirrored->Canvas(), Rect(0, 0, 24, H), clRed));
    // The caption's ink sits right of the middle, the shortcut's left of it.
    const TRect Ink = InkBox(Mirrored->Canvas(), Rect(0, 2, W - 24, H - 2), clMenu);
    EXPECT_LT(Ink.Left, W / 2);
    EXPECT_GT(Ink.Right, W / 2);

    // A separator is thin; a disabled caption is embossed in highlight and shadow.
    TSize Line;
    // Index 1 is the separator; its measured size goes into Line.
    Paint(Menu.Items()->Items(1), {}, &Line);
    EXPECT_LT(Line.cy, 12);
    // Both the item's Enabled flag and the odDisabled state are set. The check reads only the area
    // right of the glyph column, where the caption lies.
    Open->SetEnabled(false);
    Menu.SetRightToLeft(false);
    auto Disabled = Paint(Open, {odDisabled});
    EXPECT_TRUE(HasColor(Disabled->Canvas(), Rect(24, 0, W, H), clBtnShadow));
    EXPECT_TRUE(HasColor(Disabled->Canvas(), Rect(24, 0, W, H), clBtnHighlight));
}

// With theming on, colours come from the style, so the checks compare plain and selected pictures
// instead of named colours.
TEST_F(OwnerDrawFixture, ThemedItemsUseTheMenuStyle) {
    TStyles On(true);
    auto Plain = Paint(Open, {});
    const int W = Plain->Width(), H = Plain->Height();
    auto Hot = Paint(Open, {odSelected});
    // The hot item stands out from the plain one inside the caption area.
    EXPECT_NE(ColorToRGB(Hot->Canvas()->Pixels(W / 2, H / 2 - 6)),
              ColorToRGB(Plain->Canvas()->Pixels(W / 2, H / 2 - 6)));
    // A checked item with an image gets the style's check background round the image.
    Open->SetChecked(true);
    auto Checked = Paint(Open, {odChecked});
    // Glyph bounds the image in the plain picture, taking the pixel at (1, 1) as background. The
    // pixel just above its top-left corner must change once the item is checked.
    const TRect Glyph = InkBox(Plain->Canvas(), Rect(0, 0, 24, H), Plain->Canvas()->Pixels(1, 1));
    EXPECT_NE(ColorToRGB(Checked->Canvas()->Pixels(Glyph.Left + 1, Glyph.Top - 1)),
              ColorToRGB(Plain->Canvas()->Pixels(Glyph.Left + 1, Glyph.Top - 1)));
    // The sub-menu arrow points away from the caption.
    TMenuItem* More = Menu.Items()->Items(2);
    // More has a sub-item, so its picture holds an arrow: the last 20 columns must hold pixels
    // that differ from the background at the right edge.
    auto Arrow = Paint(More, {});
    EXPECT_FALSE(InkBox(Arrow->Canvas(), Rect(Arrow->Width() - 20, 0, Arrow->Width(), Arrow->Height()),
                        Arrow->Canvas()->Pixels(Arrow->Width() - 2, 1))
                     .IsEmpty());
}

// When handlers are set they do the painting. OnDrawItem receives the selected flag (adding 10
// when selected), and OnAdvancedDrawItem fills the whole rectangle lime.
TEST_F(OwnerDrawFixture, AHandlerPaintsAlone) {
    TStyles Off(false);
    int Simple = 0;
    Open->OnDrawItem = [&](TObject*, TCanvas*, const TRect&, bool Selected) { Simple += Selected ? 10 : 1; };
    Open->OnAdvancedDrawItem = [](TObject*, TCanvas* C, const TRect& R, TOwnerDrawState) {
        C->Brush()->SetColor(clLime);
        C->FillRect(R);
    };
    auto B = Paint(Open, {odSelected});
    EXPECT_EQ(Simple, 10);
    // An empty InkBox against lime means every pixel is the handler's fill, so the built-in
    // painting added nothing.
    EXPECT_EQ(InkBox(B->Canvas(), Rect(0, 0, B->Width(), B->Height()), clLime), TRect{});
    // OnMeasureItem sets the size, and the reported size is exactly 77 x 33.
    Open->OnMeasureItem = [](TObject*, TCanvas*, int& W, int& H) { W = 77, H = 33; };
    TSize Size;
    Paint(Open, {}, &Size);
    EXPECT_EQ(Size.cx, 77);
    EXPECT_EQ(Size.cy, 33);
}

// The shown QMenu takes its row height from MeasureItem and its pixels from the owner-drawn
// painting, found as red from the image inside the first row.
TEST_F(OwnerDrawFixture, ThePopupShowsThePaintedItems) {
    TStyles Off(false);
    Menu.Popup(50, 50);
    QMenu* Shown = PopupMenuWidget(&Menu);
    ASSERT_NE(Shown, nullptr);
    auto Probe = std::make_unique<TBitmap>(1, 1);
    int W = 0, H = 0;
    Open->MeasureItem(Probe->Canvas(), W, H);
    const QRect Geometry = Shown->actionGeometry(Shown->actions()[0]);
    EXPECT_EQ(Geometry.height(), H);
    const QImage Picture = Shown->grab().toImage();
    bool Red = false;
    for (int Y = Geometry.top(); Y <= Geometry.bottom() && !Red; ++Y)
        for (int X = Geometry.left(); X <= Geometry.right() && !Red; ++X)
            Red = Picture.pixelColor(X, Y) == QColor(255, 0, 0);
    EXPECT_TRUE(Red);
    // Choosing the item runs the choice path on an item with no OnClick.
    Shown->actions()[0]->trigger();
}

// Pictures of the pop-up, themed and classic, in both reading directions, for a person to look
// at (MORVANE_GRAB_DIR).
TEST_F(OwnerDrawFixture, PopupPictures) {
    // A checked item and a disabled one join the picture; the loops cover all four pairs of theme
    // and direction.
    Open->SetChecked(true);
    Item(Menu.Items(), u"&Disabled")->SetEnabled(false);
    for (const bool Themed : {true, false})
        for (const bool Rtl : {false, true}) {
            TStyles Styles(Themed);
            Menu.SetRightToLeft(Rtl);
            Menu.Popup(10, 10);
            QMenu* Shown = PopupMenuWidget(&Menu);
            ASSERT_NE(Shown, nullptr);
            // Index 2 is More, highlighted so that the pictures show a selected row with a
            // sub-menu arrow.
            Shown->setActiveAction(Shown->actions()[2]);
            const QImage Picture = Shown->grab().toImage();
            EXPECT_GT(Picture.width(), 60);
            // Pictures are written only when the environment variable names a directory, with
            // theme and direction in the file name.
            if (const char* Dir = std::getenv("MORVANE_GRAB_DIR"))
                Picture.save(QString::fromUtf8(Dir) +
                             QStringLiteral("/menu-%1-%2.png")
                                 .arg(Themed ? QStringLiteral("themed") : QStringLiteral("classic"))
                                 .arg(Rtl ? QStringLiteral("rtl") : QStringLiteral("ltr")));
            Shown->hide();
        }
}

// ---- Items in columns -------------------------------------------------------------------------

namespace {

// A pop-up of three columns: A1 A2 A3 | B1 B2 || C1 (a plain break, then one with a bar).
struct ColumnFixture : MenuFixture {
    // Each item records its caption in Clicked when clicked, so tests compare the exact sequence
    // of choices.
    TPopupMenu Menu{&Form};
    std::vector<String> Clicked;
    // Creates a top-level item with the given break and a click handler that records its caption.
    TMenuItem* Add(const String& Caption, TMenuBreak Break = mbNone) {
        TMenuItem* I = Item(Menu.Items(), Caption);
        I->SetBreak(Break);
        I->OnClick = [this, Caption](TObject*) { Clicked.push_back(Caption); };
        return I;
    }
    // The breaks make B1 start the second column and C1 start the third, with a bar before it.
    void SetUp() override {
        for (const char16_t* C : {u"A&1", u"A&2", u"A&3"})
            Add(C);
        Add(u"B&1", mbBreak);
        Add(u"B&2");
        Add(u"&C1", mbBarBreak);
    }
    QMenu* Show() {
        Menu.Popup(40, 40);
        QMenu* W = PopupMenuWidget(&Menu);
        EXPECT_NE(W, nullptr);
        return W;
    }
    // Finds an action by its exact text, ampersand included, and records a test failure when no
    // action has it.
    static QAction* ActionOf(QMenu* W, const char* Text) {
        for (QAction* A : W->actions())
            if (A->text() == QString::fromUtf8(Text)) return A;
        ADD_FAILURE() << "no item " << Text;
        return nullptr;
    }
    // Gives the item's rectangle as the column layout places it.
    static QRect RectOf(QMenu* W, const char* Text) { return MenuItemRect(W, ActionOf(W, Text)); }
    // Whether the item shows highlighted: most of its rectangle in the highlight colour.
    static bool Highlighted(QMenu* W, const char* Text) {
        const QImage Picture = W->grab().toImage();
        const QRect R = RectOf(W, Text);
        const QColor Highlight = W->palette().color(QPalette::Highlight);
        int Hits = 0;
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            for (int X = R.left(); X <= R.right(); ++X)
                Hits += Picture.pixel(X, Y) == Highlight.rgb();
        // Counts as highlighted when more than half the rectangle matches the highlight colour: 60
        // hits in a 100-pixel rectangle pass, because 120 > 100.
        return Hits * 2 > R.width() * R.height();
    }
    static void Key(QMenu* W, Qt::Key K, const QString& Text = QString()) {
        // Keys go to the widget with no modifier; Text carries the typed character for Return and
        // for mnemonic letters.
        SendWidgetKey(W, K, Qt::NoModifier, Text);
    }
    static void Mouse(QMenu* W, QEvent::Type Type, const QPoint& At) { SendWidgetMouse(W, Type, At); }
};

} // namespace

// B1 and C1 share A1's top, and B2 follows directly below B1.
TEST_F(ColumnFixture, BreaksStartColumnsSideBySideAndABarSeparatesThem) {
    QMenu* W = Show();
    const QRect A1 = RectOf(W, "A&1"), A3 = RectOf(W, "A&3"), B1 = RectOf(W, "B&1"), B2 = RectOf(W, "B&2"),
                C1 = RectOf(W, "&C1");
    EXPECT_EQ(B1.top(), A1.top());
    EXPECT_EQ(C1.top(), A1.top());
    EXPECT_EQ(B2.top(), B1.bottom() + 1);
    EXPECT_EQ(B1.left(), A1.right() + 1); // a plain break: the next column right beside
    EXPECT_GT(C1.left(), B1.right() + 2); // room for the bar
    // The window holds the columns: as wide as all three, as high as the longest.
    EXPECT_GE(W->width(), C1.right() + 1);
    EXPECT_LT(W->width(), C1.right() + 1 + A1.left() + 4);
    EXPECT_GE(W->height(), A3.bottom() + 1);
    EXPECT_LT(W->height(), A3.bottom() + 1 + A1.top() + 4);
    // The bar is drawn in the gap; nothing is drawn in the gap of the plain break.
    const QImage Picture = W->grab().toImage();
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR"))
        Picture.save(QString::fromUtf8(Dir) + QStringLiteral("/menu-columns.png"));
    bool Bar = false;
    // On B2's middle row, the gap before C1 must hold a pixel of the palette's Mid colour for the
    // bar. The three pixels round B1's left edge, the plain break, must not.
    for (int X = B1.right() + 1; X < C1.left(); ++X)
        Bar = Bar || Picture.pixel(X, B2.center().y()) == W->palette().color(QPalette::Mid).rgb();
    EXPECT_TRUE(Bar);
    for (int X = B1.left() - 1; X <= B1.left() + 1; ++X)
        EXPECT_NE(Picture.pixel(X, B2.center().y()), W->palette().color(QPalette::Mid).rgb());
    W->hide();
}

// Moving over B2 highlights only it; pressing and releasing then chooses it and closes the pop-up.
TEST_F(ColumnFixture, TheMouseHighlightsAndChoosesInAnyColumn) {
    QMenu* W = Show();
    const QRect B2 = RectOf(W, "B&2");
    Mouse(W, QEvent::MouseMove, B2.center());
    EXPECT_TRUE(Highlighted(W, "B&2"));
    EXPECT_FALSE(Highlighted(W, "A&2")); // the same row of the first column
    Mouse(W, QEvent::MouseButtonPress, B2.center());
    Mouse(W, QEvent::MouseButtonRelease, B2.center());
    EXPECT_EQ(Clicked, std::vector<String>{u"B&2"});
    EXPECT_FALSE(W->isVisible());
    // A disabled item is not chosen and the menu stays.
    ASSERT_EQ(Menu.Items()->Items(5)->Caption(), u"&C1");
    Menu.Items()->Items(5)->SetEnabled(false);
    W = Show();
    const QRect C1 = RectOf(W, "&C1");
    Mouse(W, QEvent::MouseButtonPress, C1.center());
    Mouse(W, QEvent::MouseButtonRelease, C1.center());
    EXPECT_EQ(Clicked.size(), 1u);
    EXPECT_TRUE(W->isVisible());
    // A press outside closes it.
    Mouse(W, QEvent::MouseButtonPress, QPoint(W->width() + 20, W->height() + 20));
    EXPECT_FALSE(W->isVisible());
}

// With A2 disabled, the first Down highlights A1 and the second skips to A3.
TEST_F(ColumnFixture, KeysMoveDownAColumnAndAcrossColumns) {
    Menu.Items()->Items(1)->SetEnabled(false); // A2 is passed over
    QMenu* W = Show();
    Key(W, Qt::Key_Down);
    EXPECT_TRUE(Highlighted(W, "A&1"));
    Key(W, Qt::Key_Down);
    EXPECT_TRUE(Highlighted(W, "A&3"));
    Key(W, Qt::Key_Right); // the third row has nothing in the next column: the nearest, B2
    EXPECT_TRUE(Highlighted(W, "B&2"));
    Key(W, Qt::Key_Right);
    EXPECT_TRUE(Highlighted(W, "&C1"));
    Key(W, Qt::Key_Right); // the last column: it stays
    EXPECT_TRUE(Highlighted(W, "&C1"));
    // From the last column, Down wraps to the first item in menu order, and Up from there wraps
    // back to C1.
    Key(W, Qt::Key_Down); // wraps round to the first item
    EXPECT_TRUE(Highlighted(W, "A&1"));
    Key(W, Qt::Key_Up);
    EXPECT_TRUE(Highlighted(W, "&C1"));
    // Left from C1 goes to the previous column's item in the same row, B1.
    Key(W, Qt::Key_Left);
    EXPECT_TRUE(Highlighted(W, "B&1"));
    EXPECT_FALSE(Highlighted(W, "&C1"));
    Key(W, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(Clicked, std::vector<String>{u"B&1"});
    EXPECT_FALSE(W->isVisible());
    // A mnemonic chooses its item; Escape closes without a choice.
    W = Show();
    // The letter "c" matches C1's underlined C and chooses it at once.
    Key(W, Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(Clicked.back(), u"&C1");
    W = Show();
    Key(W, Qt::Key_Escape);
    EXPECT_FALSE(W->isVisible());
    // Escape added nothing: the only choices are still B1 and C1.
    EXPECT_EQ(Clicked.size(), 2u);
}

// A menu freed while its pop-up is open: the pop-up goes at the next turn of the loop, and what
// reaches it until then (the pointer leaving it as it hides, a paint) asks none of the freed items.
TEST_F(MenuFixture, AMenuFreedWhileItsPopupIsOpenLeavesThePopupNoneOfItsItems) {
    // Items are given the menu as owner, so deleting Popup frees them with it.
    auto* Popup = new TPopupMenu(&Form);
    Popup->SetOwnerDraw(true);
    int Measured = 0;
    for (const char16_t* Caption : {u"A&1", u"B&1"}) {
        auto* I = new TMenuItem(Popup);
        I->SetCaption(Caption);
        I->OnMeasureItem = [&Measured](TObject*, TCanvas*, int& W, int& H) {
            ++Measured;
            W = 40;
            H = 20;
        };
        Popup->Items()->Add(I);
    }
    // The break selects the column layout, whose measuring calls OnMeasureItem.
    Popup->Items()->Items(1)->SetBreak(mbBreak);
    Popup->Popup(40, 40);
    QPointer<QMenu> Shown = PopupMenuWidget(Popup);
    ASSERT_FALSE(Shown.isNull());
    EXPECT_GT(Measured, 0);
    // The QMenu outlives the menu: it is still alive but already hidden.
    delete Popup;
    ASSERT_FALSE(Shown.isNull());
    EXPECT_FALSE(Shown->isVisible());
    const int Before = Measured;
    // A Leave event and a paint through grab must not measure again, since the items are gone.
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(Shown, &Leave);
    EXPECT_FALSE(Shown->grab().isNull());
    EXPECT_EQ(Measured, Before);
    // Once the event loop turns, the deferred deletion has run and the QPointer reads null.
    Pump();
    EXPECT_TRUE(Shown.isNull());
}

// With every break cleared, all items share one left edge, C1 lies below A3, and the layout
// rectangle equals Qt's own action geometry.
TEST_F(ColumnFixture, WithoutBreaksTheMenuKeepsOneColumn) {
    for (int I = 0; I < Menu.Items()->Count(); ++I)
        Menu.Items()->Items(I)->SetBreak(mbNone);
    QMenu* W = Show();
    EXPECT_EQ(RectOf(W, "&C1").left(), RectOf(W, "A&1").left());
    EXPECT_GT(RectOf(W, "&C1").top(), RectOf(W, "A&3").top());
    EXPECT_EQ(RectOf(W, "B&1"), W->actionGeometry(ActionOf(W, "B&1")));
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR"))
        W->grab().save(QString::fromUtf8(Dir) + QStringLiteral("/menu-one-column.png"));
    W->hide();
}

// Right-to-left mirrors the columns: A1 is rightmost and C1 leftmost, with A1's right edge as far
// from the window's right side as C1's left edge is from its left side.
TEST_F(ColumnFixture, RightToLeftColumnsRunFromTheRight) {
    Menu.SetOwnerDraw(true);
    Menu.SetRightToLeft(true);
    QMenu* W = Show();
    EXPECT_GT(RectOf(W, "A&1").left(), RectOf(W, "B&1").left());
    EXPECT_GT(RectOf(W, "B&1").left(), RectOf(W, "&C1").left());
    EXPECT_EQ(RectOf(W, "A&1").right(), W->width() - 1 - RectOf(W, "&C1").left());
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR"))
        W->grab().save(QString::fromUtf8(Dir) + QStringLiteral("/menu-columns-rtl.png"));
    // Left goes on to the next column, which lies to the left.
    Key(W, Qt::Key_Down);
    Key(W, Qt::Key_Left);
    Key(W, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(Clicked, std::vector<String>{u"B&1"});
}

// The menu key (INPUT.md, section 3): Alt with a letter that no control of the form takes opens
// the main menu's top-level item whose caption underlines that letter, from any control of the
// form, by the toolkit's own key events; a button's letter stays the button's; an item hidden or
// disabled, or a letter no item underlines, opens nothing; and nothing is typed.
TEST_F(MenuFixture, AltWithAnUnderlinedLetterOpensTheMainMenusItem) {
    // The window owns the menu and the controls, so destroying it at the end frees them.
    TForm Window(nullptr);
    Window.SetBounds(10, 10, 400, 300);
    auto* Menu = new TMainMenu(&Window);
    TMenuItem* File = Item(Menu->Items(), u"&File");
    Item(File, u"&Open");
    TMenuItem* Tools = Item(Menu->Items(), u"&Tools");
    Item(Tools, u"&Options");
    TMenuItem* Goto = Item(Menu->Items(), u"&Goto");
    Item(Goto, u"&Line");
    TMenuItem* Hidden = Item(Menu->Items(), u"&Hidden");
    Item(Hidden, u"x");
    // Hidden and Disabled have sub-items, so only their state keeps Alt with their letters from
    // opening them.
    Hidden->SetVisible(false);
    TMenuItem* Off = Item(Menu->Items(), u"&Disabled");
    Item(Off, u"y");
    Off->SetEnabled(false);
    int Opened = 0;
    File->OnClick = [&](TObject*) { ++Opened; };
    // SetMenu attaches the main menu to the form, which is what lets Alt with a letter reach it.
    Window.SetMenu(Menu);
    auto* Edit = new TEdit(&Window);
    Edit->SetParent(&Window);
    Edit->SetBounds(10, 10, 100, 21);
    Edit->SetText(u"abc");
    auto* Memo = new TMemo(&Window);
    Memo->SetParent(&Window);
    Memo->SetBounds(10, 40, 100, 60);
    Memo->SetText(u"abc");
    auto* Go = new TButton(&Window);
    Go->SetParent(&Window);
    Go->SetBounds(200, 10, 75, 25);
    // The button underlines G, which Goto also underlines; Alt+G must stay with the button.
    Go->SetCaption(u"&Go");
    int Clicks = 0;
    Go->OnClick = [&](TObject*) { ++Clicks; };
    Window.Show();
    // Every focus repeats all six cases, so the key must reach the menu from a single-line edit, a
    // multi-line memo and a button alike.
    for (TWinControl* Focus : std::initializer_list<TWinControl*>{Edit, Memo, Go}) {
        SCOPED_TRACE(StringToUtf8(Focus->ClassName()));
        Focus->SetFocus();
        ASSERT_TRUE(Focus->Focused());
        const struct {
            Word Key;
            const char16_t* Opens;
        } Cases[] = {{'F', u"&File"}, {'T', u"&Tools"}, {'H', u""}, {'D', u""}, {'X', u""}, {'G', u""}};
        for (const auto& C : Cases) {
            SCOPED_TRACE(char(C.Key));
            // SynthKey sends toolkit key events with Alt held, and processEvents lets them be
            // delivered before the check.
            SynthKey(Focus, C.Key, {ssAlt});
            QApplication::processEvents();
            // OpenMainMenu reports the caption of the open top-level item, and CloseMainMenu
            // closes it before the next case.
            EXPECT_EQ(OpenMainMenu(&Window), String(C.Opens));
            CloseMainMenu(&Window);
        }
        // Both texts stay "abc", so none of the letters was typed into the focused control.
        EXPECT_EQ(Edit->Text(), u"abc");
        EXPECT_EQ(Memo->Text(), u"abc");
    }
    // Opening the menu clicks its item first, as the mouse does; Alt+G is the button's, each time.
    EXPECT_EQ(Opened, 3);
    EXPECT_EQ(Clicks, 3);
    Window.Hide();
}
