// The editor window of the rich text control, and the control's Execute that runs it.
#include "dataaware/richtext/daRichEditForm.h"

#include "dataaware/edits/daDBCombo.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichEdit.h"
#include "dataaware/richtext/daRichPageSetup.h"
#include "dataaware/richtext/daRichRuler.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Placing.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Questions.h"

#include <algorithm>

namespace {

// Design-pixel sizes for the bars and their dividers. FormResize puts each bar directly under a
// LineHeight-high bevel. The toolbar at top 2 sits under its line at 0, and the format bar at top
// 32 sits under its line at 30.
constexpr int ButtonWidth = 23, ButtonHeight = 22, BarHeight = 28, LineHeight = 2;
// Side length of every glyph bitmap. Theme icons are requested at this size, and all painted
// glyphs assume a 16 by 16 canvas.
constexpr int GlyphSize = 16;
// The colour behind drawn glyphs: transparent on the buttons and in the menu.
constexpr TColor GlyphBack = clOlive;

// A glyph: the desktop's icon of that name where the theme has one, else Paint's own picture.
void MakeGlyph(TBitmap* B, const char16_t* ThemeName, const std::function<void(TCanvas*)>& Paint) {
    // The whole square is filled with GlyphBack first. So a missing theme icon combined with a
    // null Paint still gives a uniform blank glyph rather than unset pixels.
    B->SetSize(GlyphSize, GlyphSize);
    TCanvas* C = B->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(GlyphBack);
    C->FillRect(TRect(0, 0, GlyphSize, GlyphSize));
    if (ThemeName) {
        TBitmap Icon;
        const String Name = ThemeName;
        // The plain theme name is tried first, then its "-symbolic" variant; "edit-find" falls
        // back to "edit-find-symbolic". Only when both lookups fail does the painter run.
        if (LoadThemeIcon(&Icon, Name, GlyphSize) || LoadThemeIcon(&Icon, Name + u"-symbolic", GlyphSize)) {
            // Flattened onto the button face: the edges blend with what they are shown on.
            C->Brush()->SetColor(clBtnFace);
            C->FillRect(TRect(0, 0, GlyphSize, GlyphSize));
            C->Draw(0, 0, &Icon);
            C->SetPixels(0, GlyphSize - 1, clBtnFace);
            // A loaded theme icon ends the function, so Paint is never drawn over an icon.
            return;
        }
    }
    // Reached when ThemeName is null (the colour and highlight buttons) or no icon was found. A
    // null Paint leaves the GlyphBack square blank.
    if (Paint) Paint(C);
}

// A letter glyph for the style buttons where the theme has no icon.
std::function<void(TCanvas*)> Letter(const char16_t* Text, TFontStyles Style) {
    // Text and Style are captured by value. Text is a raw pointer, so it must outlive the returned
    // function; the string literals passed in this file do.
    return [Text, Style](TCanvas* C) {
        C->Font()->SetName(u"Arial");
        C->Font()->SetHeight(-13);
        C->Font()->SetStyle(Style);
        C->Font()->SetColor(clBlack);
        C->Brush()->SetStyle(bsClear);
        const String T = Text;
        // Centres the letter horizontally. A letter 9 pixels wide starts at x = (16 - 9) / 2 = 3.
        C->TextOut((GlyphSize - C->TextWidth(T)) / 2, 0, T);
        // The solid brush is put back so later fills on the same canvas are drawn.
        // PaintColorGlyph's colour bar relies on this, since it fills right after calling the
        // letter painter.
        C->Brush()->SetStyle(bsSolid);
    };
}

// The colour glyph: a letter over a bar of colour. The highlight glyph: text on a marker.
void PaintColorGlyph(TCanvas* C) {
    // The bold "A" is drawn first, then a red bar fills rows 12 to 14 under it. That order keeps
    // the bar from being covered by the letter's drawing.
    Letter(u"A", {fsBold})(C);
    C->Brush()->SetColor(clRed);
    C->FillRect(TRect(2, 12, 14, 15));
}

void PaintHighlightGlyph(TCanvas* C) {
    // The yellow marker is filled before the text. The text is then drawn with a clear brush so
    // the yellow stays visible behind "ab".
    C->Brush()->SetColor(clYellow);
    C->FillRect(TRect(1, 3, 15, 14));
    C->Font()->SetName(u"Arial");
    C->Font()->SetHeight(-10);
    C->Font()->SetColor(clBlack);
    C->Brush()->SetStyle(bsClear);
    C->TextOut(2, 3, u"ab");
    C->Brush()->SetStyle(bsSolid);
}

// Draws three rows at Y = 3, 7 and 11, with a line from x 5 to 15 one pixel below each. Numbers
// picks a thin vertical stroke as the row marker; otherwise each marker is a filled 2 by 2 square.
void PaintLines(TCanvas* C, bool Numbers) {
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(clBlack);
    for (int Row = 0; Row < 3; ++Row) {
        const int Y = 3 + Row * 4;
        if (Numbers) {
            C->MoveTo(2, Y - 1);
            C->LineTo(2, Y + 2);
        } else {
            C->FillRect(TRect(1, Y, 3, Y + 2));
        }
        C->MoveTo(5, Y + 1);
        C->LineTo(15, Y + 1);
    }
}

// One entry of the colour popup. Color is stored in the menu item's Tag and read back both when an
// item is picked and when it is drawn.
struct TColorEntry {
    const char16_t* Name;
    TColor Color;
};
// The popup lists these sixteen entries in this order, and the constructor appends the Automatic
// item after them.
constexpr TColorEntry Colors[] = {
    {u"Black", 0},         {u"Maroon", 128},       {u"Green", 32768},   {u"Olive", 32896},
    {u"Navy", 8388608},    {u"Purple", 8388736},   {u"Teal", 8421376},  {u"Gray", 8421504},
    {u"Silver", 12632256}, {u"Red", 255},          {u"Lime", 65280},    {u"Yellow", 65535},
    {u"Blue", 16711680},   {u"Fuchsia", 16711935}, {u"Aqua", 16776960}, {u"White", 16777215},
};

// Preset sizes for the size combo. UpdateButtons matches the selection's size against these
// strings as text; a size not listed, such as 13, is typed into the edit part instead.
constexpr const char16_t* FontSizes[] = {u"8",  u"9",  u"10", u"11", u"12", u"14", u"16", u"18",
                                         u"20", u"22", u"24", u"26", u"28", u"36", u"48", u"72"};

} // namespace

// ---- The window's stored layout ----------------------------------------------------------------

TdaRichEditForm::TdaRichEditForm(TComponent* AOwner) : TForm(AOwner) {
    // Builds the entire window in code: bars, buttons, menus, colour popup and dialogs, then the
    // handlers. The copy of the control and the ruler are not made here; Execute assigns
    // RichEdit1, OrigRichEdit and RulerPanel after construction, and FormShow finishes the setup.
    SetName(u"daRichEditForm");
    SetCaption(u"Edit Rich Text");
    Font()->SetName(u"Tahoma");
    Font()->SetHeight(-11);
    SetKeyPreview(true);
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName(u"MainMenu1");
    SetMenu(MainMenu1);
    // poDesigned keeps the bounds that Execute sets, instead of letting the window place itself.
    SetPosition(poDesigned);

    // Collects every button glyph in creation order. Each button's Tag records its index, and the
    // menu items reuse that index for their icons.
    ImageList1 = new TImageList(this);
    ImageList1->SetName(u"ImageList1");

    // Buttons get their glyph; the menu item of the same command shows it too.
    auto Button = [this](TPanel* Bar, const char16_t* Name, int Left, const char16_t* Theme,
                         std::function<void(TCanvas*)> Paint = nullptr) {
        // Every button sits 3 pixels below its bar's top. The Left given here is provisional for
        // toolbar buttons, because LayoutToolbar re-places them.
        auto* B = MakeControl<TSpeedButton>(this, Bar, Name, Left, 3, ButtonWidth, ButtonHeight);
        B->SetFlat(true);
        TBitmap Glyph;
        MakeGlyph(&Glyph, Theme, Paint);
        B->SetGlyph(&Glyph);
        ImageList1->AddMasked(&Glyph, clDefault);
        // The new glyph is the last image, so Count() - 1 is its index; the first button made gets
        // Tag 0. The Item lambda reads this Tag, so a button must exist before any menu item that
        // borrows its glyph.
        B->SetTag(ImageList1->Count() - 1);
        return B;
    };
    auto Separator = [this](TPanel* Bar, const char16_t* Name, int Left) {
        auto* V = MakeControl<TBevel>(this, Bar, Name, Left, 3, 2, ButtonHeight);
        V->SetShape(bsLeftLine);
        return V;
    };
    auto Line = [this](const char16_t* Name, int Top) {
        // Lines are made at the design width of 594. FormResize later stretches them to the client
        // width and re-places them.
        auto* L = MakeControl<TBevel>(this, this, Name, 0, Top, 594, LineHeight);
        L->SetShape(bsTopLine);
        return L;
    };

    ToolBarBevel = Line(u"ToolBarBevel", 0);
    Toolbar = MakeControl<TPanel>(this, this, u"Toolbar", 0, 2, 594, BarHeight);
    Toolbar->SetBevelOuter(bvNone);
    Toolbar->SetCaption(u"");
    NewButton = Button(Toolbar, u"NewButton", 4, u"document-new");
    LoadButton1 = Button(Toolbar, u"LoadButton1", 27, u"document-open");
    // Load and Save As start hidden. ApplyOptions shows them only when their options are set.
    LoadButton1->SetVisible(false);
    SaveAsButton = Button(Toolbar, u"SaveAsButton", 50, u"document-save-as");
    SaveAsButton->SetVisible(false);
    // These toolbar positions are only design values. LayoutToolbar re-places each toolbar button
    // and bevel from left to right, skipping hidden ones.
    Bevel5 = Separator(Toolbar, u"Bevel5", 30);
    PrintButton = Button(Toolbar, u"PrintButton", 35, u"document-print");
    PrintPreviewButton = Button(Toolbar, u"PrintPreviewButton", 58, u"document-print-preview");
    Bevel1 = Separator(Toolbar, u"Bevel1", 84);
    FindButton = Button(Toolbar, u"FindButton", 89, u"edit-find");
    SpellButton = Button(Toolbar, u"SpellButton", 112, u"tools-check-spelling");
    ToolbarBevel1 = Separator(Toolbar, u"ToolbarBevel1", 138);
    CutButton = Button(Toolbar, u"CutButton", 143, u"edit-cut");
    CopyButton = Button(Toolbar, u"CopyButton", 166, u"edit-copy");
    PasteButton = Button(Toolbar, u"PasteButton", 189, u"edit-paste");
    Bevel2 = Separator(Toolbar, u"Bevel2", 215);
    UndoButton = Button(Toolbar, u"UndoButton", 220, u"edit-undo");
    RedoButton = Button(Toolbar, u"RedoButton", 243, u"edit-redo");
    UserButtonBevel = Separator(Toolbar, u"UserButtonBevel", 269);
    // Hidden until PlaceUserButtons brings at least one of the caller's buttons onto the toolbar.
    UserButtonBevel->SetVisible(false);

    FormatBarBevel = Line(u"FormatBarBevel", 30);
    FormatBar = MakeControl<TPanel>(this, this, u"FormatBar", 0, 32, 594, BarHeight);
    FormatBar->SetBevelOuter(bvNone);
    FormatBar->SetCaption(u"");
    FontNameCombo = MakeControl<TdaDBComboBox>(this, FormatBar, u"FontNameCombo", 4, 4, 180, 21);
    FontNameCombo->SetStyle(csDropDown);
    FontNameCombo->SetDropDownCount(20);
    // The face list is sorted when Items is a TStringList. FormShow later fills it from
    // Screen->Fonts(), so the faces then appear in alphabetical order.
    if (auto* L = dynamic_cast<TStringList*>(FontNameCombo->Items())) L->SetSorted(true);
    FontSizeCombo = MakeControl<TdaDBComboBox>(this, FormatBar, u"FontSizeCombo", 188, 4, 48, 21);
    FontSizeCombo->SetStyle(csDropDown);
    FontSizeCombo->SetDropDownCount(8);
    for (const char16_t* S : FontSizes)
        FontSizeCombo->Items()->Add(S);
    Bevel3 = Separator(FormatBar, u"Bevel3", 242);
    BoldButton = Button(FormatBar, u"BoldButton", 248, u"format-text-bold", Letter(u"B", {fsBold}));
    ItalicButton = Button(FormatBar, u"ItalicButton", 271, u"format-text-italic", Letter(u"I", {fsItalic}));
    UnderlineButton =
        Button(FormatBar, u"UnderlineButton", 294, u"format-text-underline", Letter(u"U", {fsUnderline}));
    // The colour button has no theme name, so its glyph is always the painted letter-and-bar
    // picture.
    ColorButton = Button(FormatBar, u"ColorButton", 322, nullptr, PaintColorGlyph);
    LeftButton = Button(FormatBar, u"LeftButton", 370, u"format-justify-left");
    CenterButton = Button(FormatBar, u"CenterButton", 393, u"format-justify-center");
    RightButton = Button(FormatBar, u"RightButton", 416, u"format-justify-right");
    JustifyButton = Button(FormatBar, u"JustifyButton", 439, u"format-justify-fill");
    Bevel4 = Separator(FormatBar, u"Bevel4", 467);
    BulletButton = Button(FormatBar, u"BulletButton", 472, u"view-list-bullet",
                          [](TCanvas* C) { PaintLines(C, false); });
    NumberingButton = Button(FormatBar, u"NumberingButton", 496, u"view-list-ordered",
                             [](TCanvas* C) { PaintLines(C, true); });
    HighlightButton = Button(FormatBar, u"HighlightButton", 520, nullptr, PaintHighlightGlyph);
    // Buttons that share a group index behave as radio buttons. Only the four alignment buttons
    // share an index (4); every other style button is alone in its group and works as a toggle.
    const std::pair<TSpeedButton*, int> Groups[] = {
        {BoldButton, 1},      {ItalicButton, 3},   {UnderlineButton, 2}, {LeftButton, 4},
        {CenterButton, 4},    {RightButton, 4},    {JustifyButton, 4},   {BulletButton, 5},
        {NumberingButton, 6}, {HighlightButton, 7}};
    for (const auto& [B, Group] : Groups) {
        B->SetGroupIndex(Group);
        // Only group 4 forbids all-up, so exactly one alignment stays down. A lone toggle such as
        // Bold can be released.
        B->SetAllowAllUp(Group != 4);
    }

    RulerBevel = Line(u"RulerBevel", 62);
    StatusBar = MakeControl<TStatusBar>(this, this, u"StatusBar", 0, 420, 594, 19);
    // Four panels: the hint text, Caps Lock (index 1), Num Lock (index 2) and a narrow last one.
    // UpdateLockPanels writes indexes 1 and 2, and FormResize sizes panel 0.
    const std::pair<int, bool> Panels[] = {{300, false}, {32, true}, {32, true}, {18, false}};
    for (const auto& [Width, Bevel] : Panels) {
        TStatusPanel* P = StatusBar->Panels()->Add();
        P->SetWidth(Width);
        P->SetBevel(Bevel ? pbLowered : pbNone);
    }

    // Menus; captions and hints come from the library's texts when the window shows.
    auto Item = [this](TMenuItem* Parent, const char16_t* Name, const char16_t* Caption, TShortCut Key = 0,
                       TSpeedButton* Glyph = nullptr) {
        // A null Parent puts the item on the menu bar itself. A Glyph button lends its image-list
        // index from its Tag.
        auto* I = new TMenuItem(this);
        I->SetName(Name);
        I->SetCaption(Caption);
        I->SetShortCut(Key);
        if (Glyph) I->SetImageIndex(static_cast<int>(Glyph->Tag()));
        (Parent ? Parent : MainMenu1->Items())->Add(I);
        return I;
    };
    // Shortcuts are scCtrl combined with the upper-case letter's key code. For example, Ctrl | 'S'
    // is the shortcut for Save and Exit.
    const TShortCut Ctrl = scCtrl;
    File1 = Item(nullptr, u"File1", u"&File");
    Load1 = Item(File1, u"Load1", u"&Load", 0, LoadButton1);
    SaveAs1 = Item(File1, u"SaveAs1", u"Save &As", 0, SaveAsButton);
    SaveExit1 = Item(File1, u"SaveExit1", u"&Save and Exit", Ctrl | 'S');
    FileSep1 = Item(File1, u"FileSep1", u"-");
    PrintPreview1 = Item(File1, u"PrintPreview1", u"Print Pre&view", 0, PrintPreviewButton);
    Print1 = Item(File1, u"Print1", u"&Print", Ctrl | 'P', PrintButton);
    PageSetup1 = Item(File1, u"PageSetup1", u"Page Set&up");
    FileSep2 = Item(File1, u"FileSep2", u"-");
    Exit1 = Item(File1, u"Exit1", u"E&xit");
    Edit1 = Item(nullptr, u"Edit1", u"&Edit");
    Undo1 = Item(Edit1, u"Undo1", u"&Undo", Ctrl | 'Z', UndoButton);
    Redo1 = Item(Edit1, u"Redo1", u"&Redo", Ctrl | 'Y', RedoButton);
    EditSep1 = Item(Edit1, u"EditSep1", u"-");
    Cut1 = Item(Edit1, u"Cut1", u"Cu&t", Ctrl | 'X', CutButton);
    Copy1 = Item(Edit1, u"Copy1", u"&Copy", Ctrl | 'C', CopyButton);
    Paste1 = Item(Edit1, u"Paste1", u"&Paste", Ctrl | 'V', PasteButton);
    Clear1 = Item(Edit1, u"Clear1", u"Cle&ar");
    SelectAll1 = Item(Edit1, u"SelectAll1", u"Select A&ll", Ctrl | 'A');
    EditSep2 = Item(Edit1, u"EditSep2", u"-");
    Find1 = Item(Edit1, u"Find1", u"&Find", Ctrl | 'F', FindButton);
    FindNext1 = Item(Edit1, u"FindNext1", u"Find &Next", VK_F3);
    Replace1 = Item(Edit1, u"Replace1", u"R&eplace", Ctrl | 'H');
    View1 = Item(nullptr, u"View1", u"&View");
    Toolbar1 = Item(View1, u"Toolbar1", u"&Toolbar");
    FormatBar1 = Item(View1, u"FormatBar1", u"&Format Bar");
    StatusBar1 = Item(View1, u"StatusBar1", u"&Status Bar");
    Ruler1 = Item(View1, u"Ruler1", u"&Ruler");
    // The four View items start checked. ApplyOptions then sets each one to match whether its bar
    // is actually visible.
    for (TMenuItem* I : {Toolbar1, FormatBar1, StatusBar1, Ruler1})
        I->SetChecked(true);
    OptionsSep = Item(View1, u"OptionsSep", u"-");
    // Options, Date and Time, and Help are hidden here, and nothing in this file makes them
    // visible.
    OptionsSep->SetVisible(false);
    Options1 = Item(View1, u"Options1", u"&Options");
    Options1->SetVisible(false);
    Insert1 = Item(nullptr, u"Insert1", u"&Insert");
    DateandTime1 = Item(Insert1, u"DateandTime1", u"&Date and Time");
    DateandTime1->SetVisible(false);
    InsertObject1 = Item(Insert1, u"InsertObject1", u"&Object...");
    Format1 = Item(nullptr, u"Format1", u"F&ormat");
    Font1 = Item(Format1, u"Font1", u"&Font");
    BulletStyle1 = Item(Format1, u"BulletStyle1", u"&Bullet Style", 0, BulletButton);
    Paragraph1 = Item(Format1, u"Paragraph1", u"&Paragraph");
    Tabs1 = Item(Format1, u"Tabs1", u"&Tabs");
    Help1 = Item(nullptr, u"Help1", u"Help");
    Help1->SetVisible(false);
    Tools1 = Item(nullptr, u"Tools1", u"&Tools");
    Spelling1 = Item(Tools1, u"Spelling1", u"Check &Spelling", 0, SpellButton);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(u"PopupMenu1");
    // Each colour becomes an item whose Tag carries its colour value. Click, measure and draw
    // handlers are attached later, in FormShow.
    for (const TColorEntry& E : Colors) {
        auto* I = new TMenuItem(this);
        I->SetCaption(E.Name);
        I->SetTag(static_cast<std::intptr_t>(E.Color));
        PopupMenu1->Items()->Add(I);
    }
    // The Tag is set in FormShow to the copy's font colour. Picking Automatic therefore applies
    // that colour to the selection.
    AutomaticColor = new TMenuItem(this);
    AutomaticColor->SetName(u"Automatic1");
    AutomaticColor->SetCaption(u"Automatic");
    PopupMenu1->Items()->Add(AutomaticColor);

    // Filter index 1 is RTF and index 2 is plain text. SaveAsClick saves as plain text only when
    // index 2 is chosen.
    const String Filter = u"Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT";
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName(u"OpenDialog1");
    OpenDialog1->SetFilter(Filter);
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName(u"SaveDialog1");
    SaveDialog1->SetFilter(Filter);
    // The "rtf" extension is added when a name is typed without one.
    SaveDialog1->SetDefaultExt(u"rtf");
    PrintDialog1 = new TPrintDialog(this);
    PrintDialog1->SetName(u"PrintDialog1");

    // The handlers the stored definition binds; a button calls its menu item's handler.
    auto Bind = [](TMenuItem* I, TSpeedButton* B, std::function<void(TObject*)> H) {
        if (I) I->OnClick = H;
        if (B) B->OnClick = H;
    };
    Bind(File1, nullptr, nullptr);
    // New is bound only to its button; it has no menu item.
    NewButton->OnClick = [this](TObject* S) { NewClick(S); };
    Bind(Load1, LoadButton1, [this](TObject* S) { LoadClick(S); });
    Bind(SaveAs1, SaveAsButton, [this](TObject* S) { SaveAsClick(S); });
    Bind(SaveExit1, nullptr, [this](TObject* S) { SaveExitClick(S); });
    Bind(Print1, PrintButton, [this](TObject* S) { PrintClick(S); });
    Bind(PrintPreview1, PrintPreviewButton, [this](TObject* S) { PrintPreviewClick(S); });
    Bind(PageSetup1, nullptr, [this](TObject* S) { PageSetupClick(S); });
    Bind(Exit1, nullptr, [this](TObject* S) { ExitClick(S); });
    // An edit command of the control, then the buttons that follow its state.
    auto OnCopy = [this](auto Op) {
        return [this, Op](TObject*) {
            Op(*RichEdit1);
            UpdateButtons();
        };
    };
    Bind(Undo1, UndoButton, OnCopy([](TdaCustomRichEdit& E) { E.Undo(); }));
    Bind(Redo1, RedoButton, OnCopy([](TdaCustomRichEdit& E) { E.Redo(); }));
    Bind(Cut1, CutButton, OnCopy([](TdaCustomRichEdit& E) { E.CutToClipboard(); }));
    Bind(Copy1, CopyButton, [this](TObject*) {
        RichEdit1->CopyToClipboard();
        UpdateButtons();
    });
    Bind(Paste1, PasteButton, OnCopy([](TdaCustomRichEdit& E) { E.PasteFromClipboard(); }));
    Bind(Clear1, nullptr, OnCopy([](TdaCustomRichEdit& E) { E.ClearSelection(); }));
    Bind(SelectAll1, nullptr, OnCopy([](TdaCustomRichEdit& E) { E.SelectAll(); }));
    Bind(Find1, FindButton, [this](TObject*) { RichEdit1->ExecuteFindDialog(); });
    // Repeats the last search from the current position. It does nothing until a search has been
    // made and CanFindNext allows it, in which case the stored text is put back into the find
    // dialog first.
    Bind(FindNext1, nullptr, [this](TObject*) {
        if (!RichEdit1->CanFindNext()) return;
        RichEdit1->FindDialog1->SetFindText(RichEdit1->LastSearchText);
        RichEdit1->FindNextMatch(RichEdit1->FindDialog1);
    });
    Bind(Replace1, nullptr, [this](TObject*) { RichEdit1->ExecuteReplaceDialog(); });
    for (TMenuItem* I : {Toolbar1, FormatBar1, StatusBar1, Ruler1})
        I->OnClick = [this](TObject* S) { BarClick(S); };
    Bind(InsertObject1, nullptr, [this](TObject*) {
        RichEdit1->InsertObjectDialog();
        UpdateButtons();
    });
    Bind(Font1, nullptr, [this](TObject*) {
        RichEdit1->ExecuteFontDialog();
        UpdateButtons();
    });
    // A menu click has no mouse-down to record the button state. So the state is captured here,
    // before BulletClick applies its opposite.
    Bind(BulletStyle1, nullptr, [this](TObject* S) {
        tempDown = BulletButton->Down();
        BulletClick(S);
    });
    Bind(Paragraph1, nullptr, [this](TObject*) {
        RichEdit1->ExecuteParagraphDialog();
        UpdateButtons();
    });
    Bind(Tabs1, nullptr, [this](TObject*) {
        RichEdit1->ExecuteTabDialog();
        UpdateButtons();
    });
    Bind(Spelling1, SpellButton, [this](TObject*) { RichEdit1->MSWordSpellChecker(); });
    // The style buttons act on their state before the click.
    for (TSpeedButton* B :
         {BoldButton, ItalicButton, UnderlineButton, BulletButton, NumberingButton, HighlightButton})
        B->OnMouseDown = [this, B](TObject*, TMouseButton, TShiftState, int, int) { tempDown = B->Down(); };
    // Bold, italic and underline all go to StyleClick. StyleClick picks the style from the sender
    // and applies the opposite of the tempDown value saved on mouse-down.
    for (TSpeedButton* B : {BoldButton, ItalicButton, UnderlineButton})
        B->OnClick = [this](TObject* S) { StyleClick(S); };
    for (TSpeedButton* B : {LeftButton, CenterButton, RightButton, JustifyButton})
        B->OnClick = [this](TObject* S) { AlignClick(S); };
    BulletButton->OnClick = [this](TObject* S) { BulletClick(S); };
    NumberingButton->OnClick = [this](TObject* S) { NumberingClick(S); };
    HighlightButton->OnClick = [this](TObject* S) { HighlightClick(S); };
    ColorButton->OnClick = [this](TObject* S) { ColorButtonClick(S); };
    // Select is true only when a list entry was actually picked. Closing the drop-down without a
    // choice leaves the selection's font unchanged.
    FontNameCombo->OnCloseUp = [this](TObject*, bool Select) {
        if (Select) FontNameChosen();
    };
    FontSizeCombo->OnCloseUp = [this](TObject*, bool Select) {
        if (Select) FontSizeChosen();
    };
    // Enter in a closed combo applies the typed text, and Key is zeroed so nothing else acts on
    // that Enter. While the list is dropped, Enter is left to the list.
    FontNameCombo->OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
        if (Key == VK_RETURN && !FontNameCombo->DroppedDown()) {
            Key = 0;
            FontNameChosen();
        }
    };
    FontSizeCombo->OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
        if (Key == VK_RETURN && !FontSizeCombo->DroppedDown()) {
            Key = 0;
            FontSizeChosen();
        }
    };

    // The client area is the area below the menu bar, which takes its room with the window.
    HandleNeeded();
    // A client height of 439 matches the status bar's design place: top 420 plus height 19.
    SetClientWidth(594);
    SetClientHeight(439);

    // FormShow returns at once until Execute has set RichEdit1 and OrigRichEdit, so showing before
    // that does no setup.
    OnShow = [this](TObject* S) { FormShow(S); };
    OnResize = [this](TObject* S) { FormResize(S); };
    OnCloseQuery = [this](TObject* S, bool& CanClose) { FormCloseQuery(S, CanClose); };
    OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
}

// The resize handler and the copy's change handlers are cleared first, so tearing down child
// controls cannot call back into this form. FormClose can safely run again here: after one run
// FShown is false, and the borrowed buttons no longer have Toolbar as their parent, so a second
// call does nothing.
TdaRichEditForm::~TdaRichEditForm() {
    OnResize = nullptr;
    if (RichEdit1) {
        RichEdit1->OnSelectionChange = nullptr;
        RichEdit1->OnChange = nullptr;
    }
    // However the window ends, the hint handler and the caller's buttons go back.
    TCloseAction Action = caHide;
    FormClose(this, Action);
}

// ---- Showing -----------------------------------------------------------------------------------

void TdaRichEditForm::FormShow(TObject*) {
    // FShown makes the setup run once per showing. The early return also covers a show before
    // Execute has set the copy and the caller.
    if (FShown || !RichEdit1 || !OrigRichEdit) return;
    FShown = true;
    // 1. The colour list, and the hints into the status bar.
    PopupMenu1->SetOwnerDraw(true);
    for (int I = 0; I < PopupMenu1->Items()->Count(); ++I) {
        TMenuItem* Item = PopupMenu1->Items()->Items(I);
        Item->OnClick = [this](TObject* S) { ColorItemClick(S); };
        Item->OnMeasureItem = [this](TObject* S, TCanvas* C, int& W, int& H) { ColorMeasure(S, C, W, H); };
        Item->OnAdvancedDrawItem = [this](TObject* S, TCanvas* C, const TRect& R, TOwnerDrawState St) {
            ColorDraw(S, C, R, St);
        };
    }
    // Taken from the copy's font, which Execute assigned from the caller's font.
    AutomaticColor->SetTag(static_cast<std::intptr_t>(RichEdit1->Font()->Color()));
    if (Application) {
        // The application's hint handler is saved only here, while FShown is set. FormClose puts
        // it back exactly once.
        OrigOnHint = Application->OnHint;
        Application->OnHint = [this](TObject*) {
            // Hints are written to panel 0, the wide leftmost panel, when the status bar has any
            // panels.
            if (StatusBar->Panels()->Count() > 0) StatusBar->Panels()->Items(0)->SetText(Application->Hint());
        };
    }
    // 2. The caller's text, its Modified flag kept.
    {
        // Copying the text can change the caller's Modified flag. The scope guard restores the
        // recorded value, even if the copy throws.
        const bool WasModified = OrigRichEdit->Modified();
        TScopeExit Keep([&] { OrigRichEdit->SetModified(WasModified); });
        OrigRichEdit->CopyRichEditTo(RichEdit1);
    }
    if (Screen) Screen->SetCursor(crDefault);
    RichEdit1->SetGutterWidth(6);
    // 3. The faces to choose from (the printer here knows the screen's).
    if (Screen) FontNameCombo->Items()->Assign(Screen->Fonts());
    // 4., 5.
    UpdateLockPanels();
    UpdateButtons();
    // The copy's OnChange sets Modified on every change, including the load just done. Clearing
    // the flag here means Execute writes back only changes the user makes.
    RichEdit1->SetModified(false);
    // 6. - 10.
    ApplyOptions();
    // 11. The design is for 96 pixels per inch.
    for (int I = 1; I < StatusBar->Panels()->Count(); ++I) {
        TStatusPanel* P = StatusBar->Panels()->Items(I);
        // Panels 1 and up are scaled from their 96-pixel design widths. Panel 0's width is set in
        // FormResize from the client width.
        P->SetWidth(ScaleFromDesign(P->Width()));
    }
    // 12.
    SetTexts();
    // 13.
    OrigRichEdit->DoInitDialog();
    FormResize(this);
    // Menu icons from ImageList1 appear only when reoShowMainMenuIcons is set.
    if (OrigRichEdit->EditorOptions().Contains(reoShowMainMenuIcons)) MainMenu1->SetImages(ImageList1);
    if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

// Works out the effective options first, then shows or hides each command's menu item and button
// together. It then lays out the toolbar, shows the bars and the ruler, syncs the View checks,
// places the user buttons, and finally switches to the raised button look when reoFlatButtons is
// absent.
void TdaRichEditForm::ApplyOptions() {
    TdaRichEditOptions O = RichEdit1->EditorOptions();
    const bool RO = RichEdit1->GetReadOnly();
    // A read-only copy loses loading, saving, the format bar, toolbar, status bar, ruler and spell
    // check, whatever the caller set.
    if (RO)
        for (TdaRichEditOption X : {reoShowLoad, reoShowSaveAs, reoShowSaveExit, reoShowFormatBar,
                                    reoShowToolBar, reoShowStatusBar, reoShowRuler, reoShowSpellCheck})
            O.Exclude(X);
    // Spell check also requires the TdaDBRichEditMSWord class or an OnSpellCheck handler;
    // otherwise it is dropped.
    if (RichEdit1->ClassName() != u"TdaDBRichEditMSWord" && !RichEdit1->OnSpellCheck)
        O.Exclude(reoShowSpellCheck);
    const bool Load = O.Contains(reoShowLoad), SaveAs = O.Contains(reoShowSaveAs);
    const bool Print = O.Contains(reoShowPrint), Preview = O.Contains(reoShowPrintPreview);
    const bool Setup = O.Contains(reoShowPageSetup), SaveExit = O.Contains(reoShowSaveExit);
    const bool Spell = O.Contains(reoShowSpellCheck);
    // Inserting objects needs the option, OLE not disabled, and an editable copy. When it is off,
    // both the item and the whole Insert menu are hidden.
    const bool Objects =
        O.Contains(reoShowInsertObject) && !RichEdit1->OleOptions().Contains(reoDisableOLE) && !RO;
    Load1->SetVisible(Load);
    LoadButton1->SetVisible(Load);
    SaveAs1->SetVisible(SaveAs);
    SaveAsButton->SetVisible(SaveAs);
    Print1->SetVisible(Print);
    PrintButton->SetVisible(Print);
    PrintPreview1->SetVisible(Preview);
    PrintPreviewButton->SetVisible(Preview);
    Tools1->SetVisible(Spell);
    Spelling1->SetVisible(Spell);
    SpellButton->SetVisible(Spell);
    JustifyButton->SetVisible(O.Contains(reoShowJustifyButton) && !RO);
    InsertObject1->SetVisible(Objects);
    Insert1->SetVisible(Objects);
    // A separator shows when any command in its group is visible. With only Page Setup enabled,
    // FileSep2 still shows.
    FileSep2->SetVisible(Print || Preview || Setup);
    PageSetup1->SetVisible(Setup);
    SaveExit1->SetVisible(SaveExit);
    FileSep1->SetVisible(Load || SaveExit);

    // Must run after the visibilities above are set, because LayoutToolbar skips hidden buttons
    // when closing up gaps.
    LayoutToolbar();

    const bool Flat = O.Contains(reoFlatButtons);
    StatusBar->SetVisible(O.Contains(reoShowStatusBar));
    FormatBar->SetVisible(O.Contains(reoShowFormatBar));
    FormatBarBevel->SetVisible(FormatBar->Visible());
    Toolbar->SetVisible(O.Contains(reoShowToolBar));
    ToolBarBevel->SetVisible(Toolbar->Visible());
    // RulerPanel is dereferenced without a check here; Execute creates and assigns it before the
    // window shows.
    RulerPanel->SetVisible(O.Contains(reoShowRuler));
    RulerBevel->SetVisible(RulerPanel->Visible());
    // With the View menu hidden, a read-only window gives no way to turn bars back on.
    if (RO) {
        Format1->SetVisible(false);
        View1->SetVisible(false);
        NewButton->SetVisible(false);
    }
    Toolbar1->SetChecked(Toolbar->Visible());
    FormatBar1->SetChecked(FormatBar->Visible());
    StatusBar1->SetChecked(StatusBar->Visible());
    Ruler1->SetChecked(RulerPanel->Visible());

    // Runs after LayoutToolbar, because it places the user buttons relative to the Undo and Redo
    // positions that layout just set.
    PlaceUserButtons();

    // The raised look makes the toolbar 4 pixels taller and the format bar 2 taller. Buttons move
    // down 2 and 1 pixels, and every bevel on both bars is hidden, including UserButtonBevel.
    if (!Flat) {
        Toolbar->SetHeight(Toolbar->Height() + 4);
        FormatBar->SetHeight(FormatBar->Height() + 2);
        for (TPanel* Bar : {Toolbar, FormatBar})
            for (int I = 0; I < Bar->ControlCount(); ++I) {
                TControl* C = Bar->Controls(I);
                if (auto* B = dynamic_cast<TSpeedButton*>(C)) {
                    B->SetTop(B->Top() + (Bar == Toolbar ? 2 : 1));
                    B->SetFlat(false);
                } else if (auto* V = dynamic_cast<TBevel*>(C)) {
                    V->SetVisible(false);
                }
            }
    }
}

// Places the toolbar items left to right. Starting at x 4, New sits at 4 and ends at 27; with Load
// and Save As hidden, Bevel5 goes to 30 and ends at 32, and Print goes to 37. A bevel seen while
// AfterBevel is still true is hidden, which covers a leading bevel and a bevel after an empty
// group.
void TdaRichEditForm::LayoutToolbar() {
    // Left to right, hidden buttons leaving no gap: a bevel 3 after a button, a button 5 after
    // a bevel; a bevel between two empty groups goes.
    int X = ScaleFromDesign(4);
    bool AfterBevel = true;
    auto Place = [&](TControl* C) {
        if (auto* V = dynamic_cast<TBevel*>(C)) {
            if (AfterBevel) {
                V->SetVisible(false);
                return;
            }
            V->SetVisible(true);
            V->SetLeft(X + 3);
            X = V->Left() + V->Width();
            AfterBevel = true;
            return;
        }
        if (!C->Visible()) return;
        // The 5-pixel gap after a bevel is skipped for the first visible control, which stays at
        // the start position.
        C->SetLeft(AfterBevel && X > ScaleFromDesign(4) ? X + 5 : X);
        X = C->Left() + C->Width();
        AfterBevel = false;
    };
    for (TControl* C :
         std::initializer_list<TControl*>{NewButton, LoadButton1, SaveAsButton, Bevel5, PrintButton,
                                          PrintPreviewButton, Bevel1, FindButton, SpellButton, ToolbarBevel1,
                                          CutButton, CopyButton, PasteButton, Bevel2, UndoButton, RedoButton})
        Place(C);
    // Put 3 pixels after the last placed control. Its visibility is decided in PlaceUserButtons.
    UserButtonBevel->SetLeft(X + 3);
    // The format bar: the bullet group closes up on the alignment buttons.
    const TSpeedButton* LastAlign = JustifyButton->Visible() ? JustifyButton : RightButton;
    Bevel4->SetLeft(LastAlign->Left() + LastAlign->Width() + 5);
    BulletButton->SetLeft(Bevel4->Left() + 5);
    NumberingButton->SetLeft(BulletButton->Left() + ScaleFromDesign(24));
    HighlightButton->SetLeft(NumberingButton->Left() + ScaleFromDesign(24));
}

// Borrows up to two of the caller's buttons. Each button's old parent is saved in OldParent1 or
// OldParent2, the button is moved onto the toolbar and given Undo's top and height, and each one
// starts where the previous ended. With the design places, Left is the larger of 220 + 23 + 32 =
// 275 and 243 + 23 + 8 = 274, so 275.
void TdaRichEditForm::PlaceUserButtons() {
    TSpeedButton* Users[] = {OrigRichEdit->UserSpeedButton1(), OrigRichEdit->UserSpeedButton2()};
    TWinControl** Parents[] = {&OldParent1, &OldParent2};
    int Left = UndoButton->Left() + UndoButton->Width() + 32;
    if (RedoButton->Visible()) Left = std::max(Left, RedoButton->Left() + RedoButton->Width() + 8);
    bool Any = false;
    for (int I = 0; I < 2; ++I) {
        TSpeedButton* B = Users[I];
        if (!B) continue;
        *Parents[I] = B->Parent();
        B->SetParent(Toolbar);
        B->SetVisible(true);
        B->SetFlat(OrigRichEdit->EditorOptions().Contains(reoFlatButtons));
        B->SetBounds(Left, UndoButton->Top(), B->Width(), UndoButton->Height());
        Left += B->Width();
        Any = true;
    }
    // The divider shows only when a button was placed and the toolbar itself is visible.
    if (Any) UserButtonBevel->SetVisible(Toolbar->Visible());
}

// Applies hints and captions from the library's texts. Without reoShowHints, control hints are
// emptied and switched off and the status-bar hint handler is removed. Only the Redo hint and the
// Redo, Ruler and Insert captions have built-in fallbacks; other empty texts are applied as they
// are.
void TdaRichEditForm::SetTexts() {
    const TdaDBRichEditIntl* T = daGlobalIntl->RichEdit();
    const TdaRichEditMenuLabels* M = T->MenuLabels();
    const bool Hints = RichEdit1->EditorOptions().Contains(reoShowHints);
    const String Redo =
        T->RedoButtonHint.empty() ? String(u"Redo | Reverses the last undo action") : T->RedoButtonHint;
    const std::pair<TControl*, String> Controls[] = {{FontNameCombo, T->FontNameComboHint},
                                                     {FontSizeCombo, T->FontSizeComboHint},
                                                     {NewButton, T->NewButtonHint},
                                                     {LoadButton1, T->LoadButtonHint},
                                                     {SaveAsButton, T->SaveAsButtonHint},
                                                     {PrintButton, T->PrintButtonHint},
                                                     {PrintPreviewButton, T->PrintPreviewButtonHint},
                                                     {FindButton, T->FindButtonHint},
                                                     {SpellButton, T->SpellCheckHint},
                                                     {CutButton, T->CutButtonHint},
                                                     {CopyButton, T->CopyButtonHint},
                                                     {PasteButton, T->PasteButtonHint},
                                                     {UndoButton, T->UndoButtonHint},
                                                     {RedoButton, Redo},
                                                     {BoldButton, T->BoldButtonHint},
                                                     {ItalicButton, T->ItalicButtonHint},
                                                     {UnderlineButton, T->UnderlineButtonHint},
                                                     {ColorButton, T->ColorButtonHint},
                                                     {LeftButton, T->LeftButtonHint},
                                                     {CenterButton, T->CenterButtonHint},
                                                     {RightButton, T->RightButtonHint},
                                                     {JustifyButton, T->JustifyButtonHint},
                                                     {BulletButton, T->BulletButtonHint},
                                                     {NumberingButton, T->NumberingButtonHint},
                                                     {HighlightButton, T->HighlightButtonHint}};
    for (const auto& [C, Hint] : Controls) {
        C->SetHint(Hints ? Hint : String());
        C->SetShowHint(Hints);
    }
    // Returns Fallback when the library text is empty, and the text otherwise.
    auto Or = [](const String& S, const char16_t* Fallback) { return S.empty() ? String(Fallback) : S; };
    struct TItemText {
        TMenuItem* Item;
        String Caption, Hint;
    };
    const TItemText Items[] = {{File1, M->FileCaption, {}},
                               {Load1, M->LoadCaption, T->LoadButtonHint},
                               {SaveAs1, M->SaveAsCaption, T->SaveAsButtonHint},
                               {SaveExit1, M->SaveExitCaption, T->SaveExitHint},
                               {PrintPreview1, M->PrintPreviewCaption, T->PrintPreviewButtonHint},
                               {Print1, M->PrintCaption, T->PrintButtonHint},
                               {PageSetup1, M->PageSetupCaption, T->PageSetupHint},
                               {Exit1, M->ExitCaption, T->ExitHint},
                               {Edit1, M->EditCaption, {}},
                               {Undo1, M->UndoCaption, T->UndoButtonHint},
                               {Redo1, Or(M->RedoCaption, u"&Redo"), Redo},
                               {Cut1, M->CutCaption, T->CutButtonHint},
                               {Copy1, M->CopyCaption, T->CopyButtonHint},
                               {Paste1, M->PasteCaption, T->PasteButtonHint},
                               {Clear1, M->ClearCaption, T->ClearHint},
                               {SelectAll1, M->SelectallCaption, T->SelectAllHint},
                               {Find1, M->FindCaption, T->FindButtonHint},
                               {FindNext1, M->FindNextCaption, T->FindNextHint},
                               {Replace1, M->ReplaceCaption, T->ReplaceHint},
                               {View1, M->ViewCaption, {}},
                               {Toolbar1, M->ToolbarCaption, T->ToolbarHint},
                               {FormatBar1, M->FormatBarCaption, T->FormatBarHint},
                               {StatusBar1, M->ViewStatusBarCaption, T->ViewStatusBarHint},
                               {Ruler1, Or(M->RulerCaption, u"&Ruler"), {}},
                               {Options1, M->OptionsCaption, T->OptionsHint},
                               {Insert1, Or(M->InsertCaption, u"&Insert"), {}},
                               {InsertObject1, M->InsertObjectCaption, T->InsertObjectHint},
                               {Format1, M->FormatCaption, T->FormatCaptionHint},
                               {Font1, M->FontCaption, T->FontHint},
                               {BulletStyle1, M->BulletStyleCaption, T->BulletButtonHint},
                               {Paragraph1, M->ParagraphCaption, T->ParagraphHint},
                               {Tabs1, M->TabsCaption, T->TabsHint},
                               {Tools1, M->ToolCaption, {}},
                               {Spelling1, M->SpellCheckCaption, T->SpellCheckHint},
                               {Help1, M->HelpCaption, {}}};
    for (const TItemText& I : Items) {
        I.Item->SetCaption(I.Caption);
        // Menu hints are set only when hints are on. Otherwise the items keep their constructor
        // state, which sets no hints.
        if (Hints) I.Item->SetHint(I.Hint);
    }
    // This replaces FormShow's handler, but the saved OrigOnHint is still restored by FormClose.
    if (!Hints && Application) Application->OnHint = nullptr;
}

// ---- State -------------------------------------------------------------------------------------

void TdaRichEditForm::UpdateLockPanels() {
    // Requires at least three panels, because it writes to indexes 1 and 2.
    if (StatusBar->Panels()->Count() < 3) return;
    const TdaDBRichEditIntl* T = daGlobalIntl->RichEdit();
    // The low bit of GetKeyState is the key's toggle state. A lit lock shows its caption, and an
    // off lock clears the panel.
    StatusBar->Panels()->Items(2)->SetText(GetKeyState(VK_NUMLOCK) & 1 ? T->NUMLockCaption : String());
    StatusBar->Panels()->Items(1)->SetText(GetKeyState(VK_CAPITAL) & 1 ? T->CAPLockCaption : String());
}

void TdaRichEditForm::UpdateButtons() {
    // FUpdating blocks re-entry while the controls are set below. FontNameChosen and
    // FontSizeChosen also return while it is set, so combo events raised here do not reapply the
    // font.
    if (!RichEdit1 || FUpdating) return;
    FUpdating = true;
    TScopeExit Done([this] { FUpdating = false; });
    const TRtfCharFormat F = RichEdit1->SelAttributes()->Format();
    BoldButton->SetDown(F.Bold);
    UnderlineButton->SetDown(F.Underline);
    ItalicButton->SetDown(F.Italic);
    // The face is found by exact name in the face list. A face that is not in the list leaves the
    // combo with no selected entry.
    const int Face = FontNameCombo->Items()->IndexOf(F.Name);
    if (Face >= 0) {
        FontNameCombo->SetItemIndex(Face);
        FontNameCombo->Font()->SetColor(clWindowText);
    } else {
        // A face this machine lacks: its name shows, in red.
        FontNameCombo->SetItemIndex(-1);
        FontNameCombo->SetText(F.Name);
        FontNameCombo->Font()->SetColor(clRed);
    }
    // Sizes are matched as text. A size of 13 is not in the list, so "13" is typed into the edit
    // part.
    const int Size = FontSizeCombo->Items()->IndexOf(IntToStr(F.Size));
    if (Size >= 0)
        FontSizeCombo->SetItemIndex(Size);
    else
        FontSizeCombo->SetText(IntToStr(F.Size));
    const TdaRichEditNumberingLetter N = RichEdit1->Numbering();
    BulletButton->SetDown(N == renBullet);
    // Values above renBullet count as numbered. renNone, or anything not above renBullet, leaves
    // the numbering button up.
    NumberingButton->SetDown(N > renBullet);
    // clNone is tested first, so text with no background never shows as highlighted. Otherwise
    // both colours are compared after ColorToRGB.
    HighlightButton->SetDown(F.BackColor != clNone &&
                             ColorToRGB(F.BackColor) == ColorToRGB(RichEdit1->HighlightColor()));
    BulletStyle1->SetChecked(BulletButton->Down());
    const TRtfParaFormat P = RichEdit1->Paragraph()->Format();
    // Justify is checked first, so a justified paragraph shows the justify button whatever its
    // Alignment says.
    TSpeedButton* Align = P.Justify                       ? JustifyButton
                          : P.Alignment == taCenter       ? CenterButton
                          : P.Alignment == taRightJustify ? RightButton
                                                          : LeftButton;
    // Pressing one button of group 4 raises the other alignment buttons.
    Align->SetDown(true);
    const bool RO = RichEdit1->GetReadOnly();
    const bool HasSel = RichEdit1->SelLength() > 0;
    const auto& Paras = RichEdit1->Document().Paragraphs;
    // The text counts as present when there are several paragraphs, or one paragraph with at least
    // one run. An empty document, which is one paragraph with no runs, disables Select All, Find
    // and Replace.
    const bool HasText = Paras.size() > 1 || (Paras.size() == 1 && !Paras[0].Runs.empty());
    auto Enable = [](TSpeedButton* B, TMenuItem* I, bool On) {
        if (B) B->SetEnabled(On);
        if (I) I->SetEnabled(On);
    };
    Enable(PasteButton, Paste1, RichEdit1->CanPaste() && !RO);
    Enable(UndoButton, Undo1, RichEdit1->CanUndo());
    Enable(RedoButton, Redo1, RichEdit1->CanRedo());
    Enable(CutButton, Cut1, HasSel && !RO);
    Enable(nullptr, Clear1, HasSel && !RO);
    Enable(CopyButton, Copy1, HasSel);
    Enable(nullptr, SelectAll1, HasText);
    Enable(FindButton, Find1, HasText);
    Enable(nullptr, FindNext1, RichEdit1->CanFindNext());
    Enable(nullptr, Replace1, HasText && !RO);
    // RulerPanel is null until Execute assigns it, hence the check.
    if (RulerPanel) RulerPanel->UpdateDragIcons();
}

// ---- Layout ------------------------------------------------------------------------------------

void TdaRichEditForm::FormResize(TObject*) {
    // Lays out from the top down: each visible bar below its line, then the ruler, then the editor
    // filling what is left above the status bar. With both flat bars and the ruler visible, the
    // ruler line is at 60 and the ruler at 62.
    if (!RichEdit1 || !RulerPanel) return;
    try {
        const int W = ClientWidth();
        // A nonzero effective edit width lets the ruler size itself to the copy. Otherwise the
        // ruler spans the client width.
        if (RichEdit1->EffectiveEditWidth())
            RulerPanel->UpdateSize(RichEdit1);
        else
            RulerPanel->SetWidth(W);
        if (StatusBar->Panels()->Count() > 0)
            StatusBar->Panels()->Items(0)->SetWidth(std::max(0, W - ScaleFromDesign(90)));
        int Top = 0;
        for (auto [Line, Bar] :
             {std::pair<TBevel*, TPanel*>{ToolBarBevel, Toolbar}, {FormatBarBevel, FormatBar}}) {
            if (!Bar->Visible()) continue;
            Line->SetBounds(0, Top, W, LineHeight);
            Bar->SetBounds(0, Top + LineHeight, W, Bar->Height());
            Top += Bar->Height() + LineHeight;
        }
        if (RulerPanel->Visible()) {
            RulerBevel->SetBounds(0, Top, W, LineHeight);
            RulerPanel->SetTop(Top + LineHeight);
            Top = RulerPanel->Top() + RulerPanel->Height();
        }
        const int Status = StatusBar->Visible() ? StatusBar->Height() : 0;
        // Clamped at zero, so a window shorter than the bars gives the editor no height rather
        // than a negative one.
        RichEdit1->SetBounds(0, Top, W, std::max(0, ClientHeight() - Top - Status));
        if (StatusBar->Visible()) StatusBar->SetBounds(0, RichEdit1->Top() + RichEdit1->Height(), W, Status);
        RulerPanel->UpdateDragIcons();
        RichEdit1->SetEditRect();
        RichEdit1->Invalidate();
    } catch (const Exception&) {
        ShowMessage(u"Error in resize");
    }
}

// Sender must be one of the four View items; any other item maps to the ruler. The status bar has
// no bevel, so only the other three bars toggle a line with them.
void TdaRichEditForm::BarClick(TObject* Sender) {
    auto* Item = static_cast<TMenuItem*>(Sender);
    TControl* Bar = Item == Toolbar1     ? static_cast<TControl*>(Toolbar)
                    : Item == FormatBar1 ? static_cast<TControl*>(FormatBar)
                    : Item == StatusBar1 ? static_cast<TControl*>(StatusBar)
                                         : static_cast<TControl*>(RulerPanel);
    Bar->SetVisible(!Bar->Visible());
    Item->SetChecked(Bar->Visible());
    if (Bar == Toolbar) ToolBarBevel->SetVisible(Bar->Visible());
    if (Bar == FormatBar) FormatBarBevel->SetVisible(Bar->Visible());
    if (Bar == RulerPanel) RulerBevel->SetVisible(Bar->Visible());
    FormResize(this);
}

// ---- Keys and closing --------------------------------------------------------------------------

void TdaRichEditForm::KeyDown(Word& Key, TShiftState Shift) {
    // The base call comes first, so OnKeyDown handlers see the key before the handling below.
    TForm::KeyDown(Key, Shift);
    if (!RichEdit1) return;
    // Escape in an open list of the format bar belongs to the list: it closes it.
    if (auto* E = dynamic_cast<TdaDBCustomEdit*>(ActiveControl());
        Key == VK_ESCAPE && E && E->ReadDroppedDown())
        return;
    // A read-only copy handles only Escape, which closes the window. Every other key is left
    // alone.
    if (RichEdit1->GetReadOnly()) {
        if (Key == VK_ESCAPE) {
            Key = 0;
            Close();
        }
        return;
    }
    // Without reoCloseOnEscape, Escape undoes the last edit instead of closing. Key is zeroed in
    // both cases, so the copy does not also receive it.
    if (Key == VK_ESCAPE) {
        Key = 0;
        if (RichEdit1->EditorOptions().Contains(reoCloseOnEscape))
            Close();
        else {
            RichEdit1->Undo();
            UpdateButtons();
        }
        return;
    }
    // Ctrl alone is required; Ctrl+Shift+B is not handled here. tempDown takes the button's
    // current state, so StyleClick applies the opposite, as a click would, and zeroing Key keeps
    // the copy from acting on the key too.
    if (Shift == TShiftState{ssCtrl} && (Key == 'B' || Key == 'U' || Key == 'I')) {
        TSpeedButton* B = Key == 'B' ? BoldButton : Key == 'U' ? UnderlineButton : ItalicButton;
        Key = 0;
        tempDown = B->Down();
        StyleClick(B);
    }
}

void TdaRichEditForm::KeyUp(Word& Key, TShiftState Shift) {
    TForm::KeyUp(Key, Shift);
    // Refreshing after every key release makes a Caps Lock or Num Lock toggle show at once.
    UpdateLockPanels();
}

void TdaRichEditForm::FormCloseQuery(TObject*, bool& CanClose) {
    CanClose = true;
    // mrOk (from Save and Exit) closes without a question.
    if (ModalResult() == mrOk || !RichEdit1 || !OrigRichEdit) return;
    // With reoNoConfirmation, every close becomes OK, including Exit and Escape, so any changes
    // are written back.
    if (OrigRichEdit->EditorOptions().Contains(reoNoConfirmation)) {
        SetModalResult(mrOk);
        return;
    }
    if (RichEdit1->Modified() && !RichEdit1->GetReadOnly()) {
        // Yes closes with mrOk and No closes with mrCancel. Cancel, or any other answer, clears
        // the result and keeps the window open.
        switch (
            MessageDlg(daGlobalIntl->UserMessages()->RichEditExitWarning, mtConfirmation, mbYesNoCancel, 0)) {
        case mrYes:
            SetModalResult(mrOk);
            return;
        case mrNo:
            SetModalResult(mrCancel);
            return;
        default:
            SetModalResult(mrNone);
            CanClose = false;
            return;
        }
    }
    // An unmodified or read-only copy closes as cancelled, so Execute writes nothing back.
    SetModalResult(mrCancel);
}

void TdaRichEditForm::FormClose(TObject*, TCloseAction&) {
    // FShown ensures the saved hint handler is put back only once.
    if (FShown && Application) {
        Application->OnHint = OrigOnHint;
        FShown = false;
    }
    TSpeedButton* Users[] = {OrigRichEdit ? OrigRichEdit->UserSpeedButton1() : nullptr,
                             OrigRichEdit ? OrigRichEdit->UserSpeedButton2() : nullptr};
    TWinControl** Parents[] = {&OldParent1, &OldParent2};
    for (int I = 0; I < 2; ++I) {
        // Only buttons still on Toolbar are returned. Each is hidden, given back its saved parent,
        // and its saved pointer is cleared, so a second call does nothing.
        if (!Users[I] || Users[I]->Parent() != Toolbar) continue;
        Users[I]->SetVisible(false);
        Users[I]->SetParent(*Parents[I]);
        *Parents[I] = nullptr;
    }
}

// ---- Commands ----------------------------------------------------------------------------------

bool TdaRichEditForm::DoDefault(
    const std::function<void(TdaRichEditForm*, TdaCustomRichEdit*, bool&)>& Hook) {
    // The caller's hook may set Default to false to suppress the built-in action. With no hook,
    // the default always runs.
    bool Default = true;
    if (Hook) Hook(this, RichEdit1, Default);
    return Default;
}

void TdaRichEditForm::NewClick(TObject*) {
    if (MessageDlg(daGlobalIntl->UserMessages()->RichEditClearWarning, mtConfirmation, mbOKCancel, 0) != mrOk)
        return;
    // Marked modified after clearing, so an emptied text is still written back on OK.
    RichEdit1->Clear();
    RichEdit1->SetModified(true);
    UpdateButtons();
}

void TdaRichEditForm::LoadClick(TObject*) {
    if (!DoDefault(OrigRichEdit->OnMenuLoadClick)) return;
    // A cancelled dialog returns before anything is loaded.
    if (!OpenDialog1->Execute()) return;
    RichEdit1->Lines()->LoadFromFile(OpenDialog1->FileName());
    // A load counts as an edit, so OK writes the loaded text back to the caller.
    RichEdit1->SetModified(true);
    if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
    UpdateButtons();
}

void TdaRichEditForm::SaveAsClick(TObject*) {
    if (!DoDefault(OrigRichEdit->OnMenuSaveAsClick)) return;
    if (!SaveDialog1->Execute()) return;
    const String Name = SaveDialog1->FileName();
    // The question is asked only for an existing file. Any answer but Yes abandons the save.
    if (FileExists(Name) &&
        MessageDlg(Format(u"OK to overwrite %s", {Name}), mtConfirmation, mbYesNoCancel, 0) != mrYes)
        return;
    // Filter index 2 saves as plain text. The scope guard puts the copy's PlainText back, even if
    // saving throws.
    const bool Plain = SaveDialog1->FilterIndex() == 2;
    const bool WasPlain = RichEdit1->PlainText();
    RichEdit1->SetPlainText(Plain);
    TScopeExit Restore([&] { RichEdit1->SetPlainText(WasPlain); });
    // Written whole through the one writer: a refusal leaves the file as it was.
    RichEdit1->Lines()->SaveToFile(Name);
}

void TdaRichEditForm::SaveExitClick(TObject*) {
    // mrOk ends the modal loop, and FormCloseQuery then closes without asking.
    if (DoDefault(OrigRichEdit->OnMenuSaveAndExitClick)) SetModalResult(mrOk);
}

void TdaRichEditForm::PrintClick(TObject*) {
    if (!DoDefault(OrigRichEdit->OnMenuPrintClick)) return;
    // Collate is switched on before every print dialog. The job uses the caller's print job name.
    PrintDialog1->SetCollate(true);
    if (PrintDialog1->Execute()) RichEdit1->Print(OrigRichEdit->PrintJobName());
}

void TdaRichEditForm::PrintPreviewClick(TObject*) {
    // Print preview has no caller hook, unlike the other file commands.
    RichEdit1->PrintPreview();
}

void TdaRichEditForm::PageSetupClick(TObject*) {
    // The dialog works on the copy directly. After OK, the edit rectangle and layout are redone
    // because page settings can change the edit width and the ruler.
    TdaPageSetupDialog D(this);
    D.RichEdit1 = RichEdit1;
    if (!D.Execute()) return;
    RichEdit1->SetEditRect();
    FormResize(this);
}

void TdaRichEditForm::ExitClick(TObject*) {
    // Cancelling still goes through FormCloseQuery, which asks about saving when the copy is
    // modified.
    SetModalResult(mrCancel);
}

void TdaRichEditForm::StyleClick(TObject* Sender) {
    // Applies the opposite of tempDown, which the mouse-down or KeyDown set beforehand. Any sender
    // other than the bold and italic buttons is treated as underline.
    if (Sender == BoldButton)
        RichEdit1->SetBold(!tempDown);
    else if (Sender == ItalicButton)
        RichEdit1->SetItalic(!tempDown);
    else
        RichEdit1->SetUnderline(!tempDown);
    UpdateButtons();
}

void TdaRichEditForm::AlignClick(TObject* Sender) {
    const TdaRichEditParagraphDlg* T = daGlobalIntl->RichEdit()->ParagraphDialog();
    // Any sender other than the center, right and justify buttons gives left alignment. The
    // alignment is passed as the paragraph dialog's text for it.
    const String& Align = Sender == CenterButton    ? T->AlignCenter
                          : Sender == RightButton   ? T->AlignRight
                          : Sender == JustifyButton ? T->AlignJustify
                                                    : T->AlignLeft;
    // Only rpoAlignment is named as changing; the other arguments are zeros and null.
    RichEdit1->SetParaFormat({rpoAlignment}, Align, false, 0, 0, 0, 0, nullptr, 0, 0, 0, 0);
    UpdateButtons();
}

void TdaRichEditForm::BulletClick(TObject*) {
    // Turns bullets on when the button was up before the click, and off when it was down.
    RichEdit1->SetBullet(!tempDown);
    UpdateButtons();
}

void TdaRichEditForm::NumberingClick(TObject*) {
    // Decided from the copy's current numbering, not from tempDown. A numbered list goes back to
    // none, and none or bullets become Arabic numbering.
    RichEdit1->SetNumbering(RichEdit1->Numbering() > renBullet ? renNone : renArabic);
    UpdateButtons();
}

void TdaRichEditForm::HighlightClick(TObject*) {
    // Up before the click applies the copy's highlight colour; down removes the highlight.
    if (!tempDown)
        RichEdit1->SetTextBackgroundColor(RichEdit1->HighlightColor());
    else
        RichEdit1->ClearHighlight();
    UpdateButtons();
}

void TdaRichEditForm::ColorButtonClick(TObject*) {
    // The popup opens at the colour button's bottom-left corner. The point is converted from
    // format-bar coordinates to screen coordinates.
    const TPoint At =
        FormatBar->ClientToScreen(TPoint(ColorButton->Left(), ColorButton->Top() + ColorButton->Height()));
    PopupMenu1->Popup(At.X, At.Y);
}

void TdaRichEditForm::ColorItemClick(TObject* Sender) {
    // The Tag is the colour stored when the item was made. For Automatic, it is the font colour
    // recorded in FormShow.
    RichEdit1->SelAttributes()->SetColor(static_cast<TColor>(static_cast<TMenuItem*>(Sender)->Tag()));
    UpdateButtons();
}

void TdaRichEditForm::FontNameChosen() {
    // Ignored while UpdateButtons is setting the combos. An empty name, or the name already in
    // effect, changes nothing; focus then goes back to the editor either way.
    if (FUpdating) return;
    const String Name = Trim(FontNameCombo->Text());
    if (!Name.empty() && Name != RichEdit1->SelAttributes()->Name()) {
        RichEdit1->SelAttributes()->SetName(Name);
        UpdateButtons();
    }
    if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

void TdaRichEditForm::FontSizeChosen() {
    if (FUpdating) return;
    int Size = 0;
    // Only whole numbers from 1 to 1638 are applied. Other text is ignored and focus stays in the
    // combo; " 12 " is trimmed and applies 12.
    if (!TryStrToInt(Trim(FontSizeCombo->Text()), Size) || Size <= 0 || Size > 1638) return;
    if (Size != RichEdit1->SelAttributes()->Size()) RichEdit1->SelAttributes()->SetSize(Size);
    UpdateButtons();
    if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

void TdaRichEditForm::ColorMeasure(TObject* Sender, TCanvas* C, int& Width, int& Height) {
    const String Text = StripHotkey(static_cast<TMenuItem*>(Sender)->Caption());
    Height = C->TextHeight(Text) + 2;
    // The extra 45 pixels hold the swatch, which is drawn from x 3 to 43, plus a gap before the
    // caption.
    Width = C->TextWidth(Text) + 45;
}

void TdaRichEditForm::ColorDraw(TObject* Sender, TCanvas* C, const TRect& R, TOwnerDrawState State) {
    auto* Item = static_cast<TMenuItem*>(Sender);
    const bool Selected = State.Contains(odSelected);
    C->Brush()->SetStyle(bsSolid);
    // The whole row is filled first, with the highlight colour when selected. The swatch and the
    // text are drawn on top of it.
    C->Brush()->SetColor(Selected ? clHighlight : clMenu);
    C->FillRect(R);
    C->Brush()->SetColor(static_cast<TColor>(Item->Tag()));
    C->Pen()->SetColor(clBlack);
    C->Rectangle(R.Left + 3, R.Top + 2, R.Left + 43, R.Bottom - 2);
    const String Text = StripHotkey(Item->Caption());
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(Selected ? clHighlightText : clMenuText);
    // The caption starts just right of the swatch and is centred vertically in the row.
    C->TextOut(R.Left + 45, R.Top + (R.Height() - C->TextHeight(Text)) / 2, Text);
    C->Brush()->SetStyle(bsSolid);
}

// ---- The control's side -----------------------------------------------------------------------

void TdaCustomRichEdit::DoInitDialog() {
    // RichEditForm is set only while Execute runs, so the caller's handler receives the window
    // currently open.
    if (OnInitDialog) OnInitDialog(RichEditForm);
}

void TdaCustomRichEdit::DoCloseDialog() {
    if (OnCloseDialog) OnCloseDialog(RichEditForm);
}

void TdaCustomRichEdit::DoCreateDialog(TdaRichEditForm* Form) {
    // Gets the window explicitly, because it runs just before ShowModal.
    if (OnCreateDialog) OnCreateDialog(Form);
}

// Builds the window, the ruler and a copy of this control, copies this control's settings onto the
// copy, places the window and runs it modally. On OK, changes go back to the bound field or to
// this control. Returns true only for OK.
bool TdaCustomRichEdit::Execute() {
    // 1. The window, with the hourglass while it is built.
    std::unique_ptr<TdaRichEditForm> Form(new TdaRichEditForm(Application));
    RichEditForm = Form.get();
    const TCursor OldCursor = Screen ? Screen->Cursor() : crDefault;
    TdaCustomRichEdit* Copy = nullptr;
    // Declared after Form, so this guard runs before the window is destroyed. It clears the two
    // back pointers, restores the cursor and empties the copy's lines.
    TScopeExit Finally([&] {
        RichEditForm = nullptr;
        DialogRichEdit = nullptr;
        if (Screen) Screen->SetCursor(OldCursor);
        if (Copy) Copy->Lines()->Clear();
    });
    if (Screen) Screen->SetCursor(crHourGlass);
    LoadMemo();

    // 2. The ruler under the format bar.
    auto* Ruler = new TdaRulerPanel(Form.get());
    Ruler->SetName(u"RulerPanel");
    Ruler->SetParent(Form.get());
    // The ruler's top here is only a starting value, since FormResize re-places it. Its height is
    // 27 above 96 pixels per inch and 25 otherwise.
    Ruler->SetBounds(0, Form->FormatBar->Top() + Form->FormatBar->Height() + 10, Form->ClientWidth(),
                     ScreenPixelsPerInch > 96 ? 27 : 25);
    Form->RulerPanel = Ruler;

    // 3. The copy: a control of the caller's own class.
    Copy = static_cast<TdaCustomRichEdit*>(ClassType()->Create(Form.get()));
    Form->RichEdit1 = Copy;
    Form->OrigRichEdit = this;
    DialogRichEdit = Copy;
    Copy->SetMSVersion(MSVersion());
    Copy->SetOleOptions(OleOptions());
    Copy->SetWordWrap(WordWrap());
    Copy->SetPrintPreviewCaption(PrintPreviewCaption());
    Copy->Font()->Assign(Font());
    Copy->DefAttributes()->Assign(Font());
    Copy->SetPrintHeader(PrintHeader());
    Copy->SetPrintFooter(PrintFooter());
    Copy->OnPrintHeader = OnPrintHeader;
    Copy->OnPrintFooter = OnPrintFooter;
    Copy->SetMeasurementUnits(MeasurementUnits());
    Copy->OnInitDialog = OnInitDialog;
    Copy->OnSpellCheck = OnSpellCheck;
    Copy->SetPrintMargins(PrintMargins());
    Copy->SetEditWidth(EditWidth());
    Copy->SetPrintPageSize(PrintPageSize());
    Copy->SetHighlightColor(HighlightColor());
    if (EditorOptions().Contains(reoUseBackColor)) Copy->SetColor(Color());
    Copy->SetMaxLength(MaxLength());
    Copy->SetAutoURLDetect(AutoURLDetect());
    Copy->OnURLOpen = OnURLOpen;
    Copy->SetScrollBars(StdCtrls::ssVertical);
    Copy->SetBounds(0, Ruler->Height() + 62, 595, 330);
    Copy->SetHideSelection(false);
    Copy->SetTabOrder(3);
    Copy->SetWantTabs(true);
    Copy->SetWantReturns(true);
    // Only refreshes while the window is visible, so selection changes during setup skip
    // UpdateButtons.
    Copy->OnSelectionChange = [F = Form.get()](TObject*) {
        if (F->Visible()) F->UpdateButtons();
    };
    // Format changes are edits too: the window writes back whatever changed.
    Copy->OnChange = [Copy](TObject*) { Copy->SetModified(true); };
    Copy->SetPopupOptions(TdaRichEditPopupOptions::FromInt(910));
    Copy->SetName(u"RichEdit1");
    Copy->SetParent(Form.get());
    if (EffectiveEditWidth())
        Copy->FontDialog1->SetOptions(Copy->FontDialog1->Options() + TFontDialogOptions{fdWysiwyg});
    // At design time the editor opens with option bits 0 to 16 all set and editable, whatever the
    // component's own settings are.
    if (ComponentState().Contains(csDesigning)) {
        Copy->SetEditorOptions(TdaRichEditOptions::FromInt((1 << 17) - 1));
        // The qualified call sets the base class's read-only state directly.
        Copy->TCustomRichEdit::SetReadOnly(false);
    } else {
        Copy->SetEditorOptions(EditorOptions());
        Copy->TCustomRichEdit::SetReadOnly(GetReadOnly());
    }
    // The caret starts where it was in this control.
    Copy->SetSelStart(SelStart());
    Ruler->Setup(Copy);

    // 4. Caption, size and place.
    Form->SetCaption(EditorCaption());
    const TdaFormPosition* P = EditorPosition();
    // Stored width and height apply only when positive. A positive Left or Top is used as is;
    // otherwise the window is centred on the work area, so a 610 by 500 window on a 1024 by 768
    // area starting at 0 gets left 207 and top 134.
    int W = Form->Width(), H = Form->Height();
    if (P->Width > 0) W = P->Width;
    if (P->Height > 0) H = P->Height;
    const TRect Work = Screen ? Screen->WorkAreaRect() : TRect(0, 0, 1024, 768);
    const int L = P->Left > 0 ? P->Left : Work.Left + (Work.Width() - W) / 2;
    const int T = P->Top > 0 ? P->Top : Work.Top + (Work.Height() - H) / 2;
    Form->SetBounds(L, T, W, H);

    // 5. Run it.
    DoCreateDialog(Form.get());
    const int Result = Form->ShowModal();

    // 6. OK: the changes go back.
    if (Result == mrOk) {
        // Nothing is written back unless the copy was modified. A modified copy also marks this
        // control modified, after DoCloseDialog.
        if (Copy->Modified()) {
            BeginFieldEdit();
            if (TField* F = Field()) {
                if (auto* B = dynamic_cast<TBlobField*>(F)) {
                    // The dataset is put into edit mode unless it is already editing or inserting.
                    if (TDataSet* DS = F->DataSet(); DS && DS->State() != dsEdit && DS->State() != dsInsert)
                        DS->Edit();
                    // A wide memo field gets the RTF text as a string. Any other blob field gets
                    // the stream written by BaseLines.
                    if (B->BlobType() == ftWideMemo) {
                        F->SetAsString(Copy->GetRTFText());
                    } else {
                        TdaRichMemoryStream Stream;
                        Copy->BaseLines()->SaveToStream(&Stream);
                        // The stream is rewound, or LoadFromStream would start reading at its end.
                        Stream.SetPosition(0);
                        B->LoadFromStream(&Stream);
                    }
                }
            } else {
                // With no bound field, the copy's content goes straight back into this control.
                Copy->CopyRichEditTo(this);
            }
            DoCloseDialog();
            SetModified(true);
        } else {
            DoCloseDialog();
        }
        // Margins and page size are copied back on every OK, whether or not the text was modified.
        PrintMargins()->Assign(Copy->PrintMargins());
        SetPrintPageSize(Copy->PrintPageSize());
    } else {
        // Cancelling copies nothing back, but the caller's OnCloseDialog still runs.
        DoCloseDialog();
    }
    return Result == mrOk;
}
