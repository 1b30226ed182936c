/*
 * Holds a full set of editor settings in a component that can be copied to and from an editor
 * control and streamed, and edits such a set in a modal options dialog.
 * TfmEditorOptionsDialog::Execute loads the container into the dialog's pages (GetData), shows
 * itself, and writes the pages back only on OK (PutData). Key bindings are edited in the dialog's
 * own collection, FKeystrokes, whose entries the list rows point at; they reach the container only
 * through PutData. TCodeEditOptionsDialog is the component that users place: it makes the form on
 * first use and passes on the user-command callbacks and the display-name switch.
 */
#include "editor/CodeEditOptionsDialog.h"

#include "editor/CodeEditKeyCmdEditor.h"

#include "platform/base/Filer.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Placing.h"

#include <algorithm>
#include <cstdint>

// ---- TCodeEditorOptionsContainer ----------------------------------------------------------------

namespace {

// eoAltSetsColumnMode, eoAutoIndent, eoDragDropEditing, eoDropFiles, eoKeepCaretX,
// eoScrollPastEol, eoShowScrollHint, eoSmartTabs, eoTabsToSpaces, eoTrimTrailingSpaces.
constexpr Cardinal ContainerDefaultOptionBits = 0x064C0833;

} // namespace

// Options start from the default bit set, the font is 8 pt Courier New, and the bindings are the
// standard ones.
TCodeEditorOptionsContainer::TCodeEditorOptionsContainer(TComponent* AOwner)
    : TComponent(AOwner), FOptions(TCodeEditorOptions::FromInt(ContainerDefaultOptionBits)),
      FBookMarkOptions(std::make_unique<TCodeBookMarkOpt>(this)), FFont(std::make_unique<TFont>()),
      FGutter(std::make_unique<TCodeGutter>()), FSelectedColor(std::make_unique<TCodeSelectedColor>()),
      FKeystrokes(std::make_unique<TCodeEditKeyStrokes>(this)) {
    FFont->SetName(u"Courier New");
    FFont->SetSize(8);
    FKeystrokes->ResetDefaults();
}

TCodeEditorOptionsContainer::~TCodeEditorOptionsContainer() = default;

// Only an editor control is read field by field; any other source goes to the base class.
void TCodeEditorOptionsContainer::Assign(TPersistent* Source) {
    auto* Edit = dynamic_cast<TCustomCodeEdit*>(Source);
    if (!Edit) {
        TComponent::Assign(Source);
        return;
    }
    SetFont(Edit->Font());
    SetBookMarkOptions(Edit->BookMarkOptions());
    SetGutter(Edit->Gutter());
    SetKeystrokes(Edit->Keystrokes());
    SetSelectedColor(Edit->SelectedColor());
    FColor = Edit->Color();
    FOptions = Edit->Options();
    FExtraLineSpacing = Edit->ExtraLineSpacing();
    FHideSelection = Edit->HideSelection();
    FInsertCaret = Edit->InsertCaret();
    FOverwriteCaret = Edit->OverwriteCaret();
    FMaxScrollWidth = Edit->MaxScrollWidth();
    FMaxUndo = Edit->MaxUndo();
    FRightEdge = Edit->RightEdge();
    FRightEdgeColor = Edit->RightEdgeColor();
    FTabWidth = Edit->TabWidth();
    FWantTabs = Edit->WantTabs();
}

// The same settings as Assign, in the other direction. Any destination other than an editor
// control goes to the base class.
void TCodeEditorOptionsContainer::AssignTo(TPersistent* Dest) {
    auto* Edit = dynamic_cast<TCustomCodeEdit*>(Dest);
    if (!Edit) {
        TComponent::AssignTo(Dest);
        return;
    }
    Edit->SetFont(FFont.get());
    Edit->SetBookMarkOptions(FBookMarkOptions.get());
    Edit->SetGutter(FGutter.get());
    Edit->SetKeystrokes(FKeystrokes.get());
    Edit->SetSelectedColor(FSelectedColor.get());
    Edit->SetColor(FColor);
    Edit->SetOptions(FOptions);
    Edit->SetExtraLineSpacing(FExtraLineSpacing);
    Edit->SetHideSelection(FHideSelection);
    Edit->SetInsertCaret(FInsertCaret);
    Edit->SetOverwriteCaret(FOverwriteCaret);
    Edit->SetMaxScrollWidth(FMaxScrollWidth);
    Edit->SetMaxUndo(FMaxUndo);
    Edit->SetRightEdge(FRightEdge);
    Edit->SetRightEdgeColor(FRightEdgeColor);
    Edit->SetTabWidth(FTabWidth);
    Edit->SetWantTabs(FWantTabs);
}

// A new container holds the standard bindings: one whose bindings were all removed says so, or
// it would read back with the standard ones.
void TCodeEditorOptionsContainer::DefineProperties(TFiler* Filer) {
    TComponent::DefineProperties(Filer);
    // No reader is given. The last argument writes the empty collection only when Count() is 0.
    Filer->DefineProperty(
        u"Keystrokes", nullptr, [](TWriter* Writer) { Writer->WriteCollection(nullptr); },
        Keystrokes()->Count() == 0);
}

void TCodeEditorOptionsContainer::Published(TPublisher<TCodeEditorOptionsContainer>& P) {
    using C = TCodeEditorOptionsContainer;
    // The default matches the constructor's bit set, so an unchanged container stores no Options
    // value.
    P.Property(u"Options", &C::Options, &C::SetOptions)
        .Default(TCodeEditorOptions::FromInt(ContainerDefaultOptionBits));
    P.Property(u"BookMarkOptions", &C::BookMarkOptions, &C::SetBookMarkOptions);
    P.Property(u"Color", &C::Color, &C::SetColor).Default(clWindow);
    P.Property(u"Font", &C::Font, &C::SetFont);
    P.Property(u"ExtraLineSpacing", &C::ExtraLineSpacing, &C::SetExtraLineSpacing).Default(0);
    P.Property(u"Gutter", &C::Gutter, &C::SetGutter);
    P.Property(u"RightEdge", &C::RightEdge, &C::SetRightEdge).Default(80);
    P.Property(u"RightEdgeColor", &C::RightEdgeColor, &C::SetRightEdgeColor).Default(clSilver);
    P.Property(u"WantTabs", &C::WantTabs, &C::SetWantTabs).Default(true);
    P.Property(u"InsertCaret", &C::InsertCaret, &C::SetInsertCaret).Default(ctVerticalLine);
    P.Property(u"OverwriteCaret", &C::OverwriteCaret, &C::SetOverwriteCaret).Default(ctBlock);
    P.Property(u"HideSelection", &C::HideSelection, &C::SetHideSelection).Default(false);
    P.Property(u"MaxScrollWidth", &C::MaxScrollWidth, &C::SetMaxScrollWidth).Default(1024);
    P.Property(u"MaxUndo", &C::MaxUndo, &C::SetMaxUndo).Default(1024);
    P.Property(u"SelectedColor", &C::SelectedColor, &C::SetSelectedColor);
    P.Property(u"TabWidth", &C::TabWidth, &C::SetTabWidth).Default(8);
    P.Property(u"Keystrokes", &C::Keystrokes, &C::SetKeystrokes);
}

// ---- TfmEditorOptionsDialog ---------------------------------------------------------------------

namespace {

struct TOptionBox {
    const char16_t* Caption;
    // Negative entries get a box that is not in OptionBoxes.
    int Option; // -1: the WantTabs property
    const char16_t* Hint;
};

// The table order is the box order: 12 rows per column, so its 23 entries fill rows 0 to 11 of the
// first column and 0 to 10 of the second. "Want tabs" is row 12, the top of the second column.
const TOptionBox OptionTable[] = {
    {u"Auto indent", eoAutoIndent,
     u"Will indent the caret on new lines with the same amount of leading white space as the preceding line"},
    {u"Drag and drop editing", eoDragDropEditing,
     u"Allows you to select a block of text and drag it within the document to another location"},
    {u"Auto size scroll width", eoAutoSizeMaxScrollWidth, u""},
    {u"Half page scroll", eoHalfPageScroll,
     u"When scrolling with page-up and page-down commands, only scroll a half page at a time"},
    {u"Enhance End Key", eoEnhanceEndKey, u""},
    {u"Scroll by one less", eoScrollByOneLess, u"Forces scrolling to be one less"},
    {u"Scroll past end of file", eoScrollPastEof, u"Allows the cursor to go past the end of file marker"},
    {u"Scroll past end of line", eoScrollPastEol,
     u"Allows the cursor to go past the last character into the white space at the end of a line"},
    {u"Show scroll hint", eoShowScrollHint,
     u"Shows a hint of the visible line numbers when scrolling vertically"},
    {u"Smart tabs", eoSmartTabs,
     u"When tabbing, the cursor will go to the next non-white space character of the previous line"},
    {u"Tabs to spaces", eoTabsToSpaces, u"Converts a tab character to the number of spaces in Tab Width"},
    {u"Trim trailing spaces", eoTrimTrailingSpaces,
     u"Spaces at the end of lines will be trimmed and not saved"},
    {u"Want tabs", -1, u"Let the editor accept tab characters instead of going to the next control"},
    {u"Alt sets column mode", eoAltSetsColumnMode,
     u"Holding down the Alt Key will put the selection mode into columnar format"},
    {u"Maintain caret column", eoKeepCaretX,
     u"When moving through lines the X position will always stay the same"},
    {u"Scroll hint follows mouse", eoScrollHintFollows,
     u"The scroll hint follows the mouse when scrolling vertically"},
    {u"Group undo", eoGroupUndo,
     u"When undoing/redoing actions, handle all continous changes of the same kind in one call instead "
     u"undoing/redoing each command separately"},
    {u"Smart tab delete", eoSmartTabDelete, u"similar to Smart Tabs, but when you delete characters"},
    {u"Right mouse moves cursor", eoRightMouseMovesCursor,
     u"When clicking with the right mouse for a popup menu, move the cursor to that location"},
    {u"Enhance Home Key", eoEnhanceHomeKey, u"enhances home key positioning, similar to visual studio"},
    {u"Hide scrollbars as necessary", eoHideShowScrollbars,
     u"if enabled, then the scrollbars will only show when necessary.  If you have ScrollPastEOL, then it "
     u"the "
     u"horizontal bar will always be there (it uses MaxLength instead)"},
    {u"Disable scroll arrows", eoDisableScrollArrows,
     u"Disables the scroll bar arrow buttons when you can't scroll in that direction any more"},
    {u"Show special chars", eoShowSpecialChars, u"Shows linebreaks, spaces and tabs using special symbols"},
};

// An entry's position is its menu tag and its system colour index in PopupItemColor: 25 entries,
// tags 0 to 24.
const char16_t* const ColorItems[] = {u"Scrollbar",
                                      u"Background",
                                      u"Active Caption",
                                      u"Inactive Caption",
                                      u"Menu",
                                      u"Window",
                                      u"Window Frame",
                                      u"Menu Text",
                                      u"Window Text",
                                      u"Caption Text",
                                      u"Active Border",
                                      u"Inactive Border",
                                      u"Application Workspace",
                                      u"Highlight",
                                      u"Highlight Text",
                                      u"Button Face",
                                      u"Button Shadow",
                                      u"Gray Text",
                                      u"Button Text",
                                      u"Inactive Caption Text",
                                      u"Highlight",
                                      u"3D Dark Shadow",
                                      u"3D Light",
                                      u"Info Tip Text",
                                      u"Info Tip Background"};

// A combo index is cast straight to a caret type, so this order has to follow TCodeEditCaretType.
const char16_t* const CaretTypes[] = {u"Vertical Line", u"Horizontal Line", u"Half Block", u"Block"};

int NumberOr(const String& Text, int Default) {
    // Surrounding blanks are trimmed first: " 12 " gives 12, while "abc" or an empty field gives
    // Default.
    return StrToIntDef(Trim(Text), Default);
}

TCodeEditKeyStroke* StrokeOf(const TListItem* Item) {
    // A null row gives a null binding.
    return Item ? static_cast<TCodeEditKeyStroke*>(Item->Data()) : nullptr;
}

TLabel* MakeLabel(TComponent* Owner, TWinControl* Parent, const String& Name, const String& Caption, int Left,
                  int Top) {
    // Every label made here is 80 by 13 pixels.
    TLabel* L = MakeControl<TLabel>(Owner, Parent, Name, Left, Top, 80, 13);
    L->SetCaption(Caption);
    return L;
}

} // namespace

TfmEditorOptionsDialog::TfmEditorOptionsDialog(TComponent* AOwner)
    : TForm(AOwner), FKeystrokes(std::make_unique<TCodeEditKeyStrokes>(this)) {
    BuildForm([this] {
        SetName(u"fmEditorOptionsDialog");
        SetCaption(u"Editor Options");
        SetBorderStyle(Forms::bsDialog);
        SetPosition(poScreenCenter);
        SetClientWidth(420);
        SetClientHeight(442);
        PageControl1 = MakeControl<TPageControl>(this, this, u"PageControl1", 8, 8, 404, 394);
        // The name is also the caption, and the sheet is stored into the member passed in.
        auto Page = [this](TTabSheet*& Sheet, const char16_t* Name) {
            Sheet = new TTabSheet(this);
            Sheet->SetName(Name);
            Sheet->SetCaption(Name);
            Sheet->SetPageControl(PageControl1);
        };
        Page(Display, u"Display");
        Page(Options, u"Options");
        Page(Keystrokes, u"Keystrokes");
        btnOk = MakeControl<TButton>(this, this, u"btnOk", 256, 410, 75, 25);
        btnOk->SetCaption(u"&OK");
        // Neither button takes Enter or Escape for itself: Enter released in the command combo
        // presses "&Update" and leaves the dialog open.
        btnOk->OnClick = [this](TObject*) { OkClick(); };
        btnCancel = MakeControl<TButton>(this, this, u"btnCancel", 337, 410, 75, 25);
        btnCancel->SetCaption(u"&Cancel");
        // OK has no modal result of its own: OkClick sets it after storing pending keystroke
        // edits.
        btnCancel->SetModalResult(mrCancel);
        ColorDialog = new TColorDialog(this);
        ColorDialog->SetName(u"ColorDialog");
        FontDialog = new TFontDialog(this);
        FontDialog->SetName(u"FontDialog");
        // Only fixed-pitch fonts are offered.
        FontDialog->SetOptions({fdEffects, fdFixedPitchOnly});
        BuildDisplayPage();
        BuildOptionsPage();
        BuildKeystrokesPage();
        BuildColorMenu();
    });
}

void TfmEditorOptionsDialog::BuildDisplayPage() {
    gbRightEdge = MakeControl<TGroupBox>(this, Display, u"gbRightEdge", 8, 4, 180, 76);
    gbRightEdge->SetCaption(u"Right Edge");
    MakeLabel(this, gbRightEdge, u"Label1", u"Edge Column:", 8, 22);
    eRightEdge = MakeControl<TEdit>(this, gbRightEdge, u"eRightEdge", 96, 18, 64, 21);
    MakeLabel(this, gbRightEdge, u"Label3", u"Edge color:", 8, 50);
    pRightEdgeColor = MakeControl<TPanel>(this, gbRightEdge, u"pRightEdgeColor", 96, 46, 48, 21);
    btnRightEdge = MakeControl<TButton>(this, gbRightEdge, u"btnRightEdge", 144, 46, 16, 21);

    gbBookmarks = MakeControl<TGroupBox>(this, Display, u"gbBookmarks", 8, 84, 180, 66);
    gbBookmarks->SetCaption(u"Bookmarks");
    ckBookmarkKeys = MakeControl<TCheckBox>(this, gbBookmarks, u"ckBookmarkKeys", 8, 20, 160, 17);
    ckBookmarkKeys->SetCaption(u"Bookmark keys");
    ckBookmarkVisible = MakeControl<TCheckBox>(this, gbBookmarks, u"ckBookmarkVisible", 8, 42, 160, 17);
    ckBookmarkVisible->SetCaption(u"Bookmarks visible");

    gbEditorFont = MakeControl<TGroupBox>(this, Display, u"gbEditorFont", 8, 154, 180, 84);
    gbEditorFont->SetCaption(u"Editor Font");
    btnFont = MakeControl<TButton>(this, gbEditorFont, u"btnFont", 8, 20, 75, 25);
    btnFont->SetCaption(u"Font");
    labFont = MakeControl<TLabel>(this, gbEditorFont, u"labFont", 8, 52, 164, 22);
    labFont->SetAutoSize(false);

    gbGutter = MakeControl<TGroupBox>(this, Display, u"gbGutter", 196, 4, 196, 234);
    gbGutter->SetCaption(u"Gutter");
    int Top = 20;
    // Six boxes 21 pixels apart starting at 20, so the last one sits at 125, above the font button
    // at 150.
    for (auto [Field, Name, Caption] :
         {std::tuple{&ckGutterAutosize, u"ckGutterAutosize", u"Autosize"},
          std::tuple{&ckGutterShowLineNumbers, u"ckGutterShowLineNumbers", u"Show line numbers"},
          std::tuple{&ckGutterShowLeaderZeros, u"ckGutterShowLeaderZeros", u"Show leading zeros"},
          std::tuple{&ckGutterStartAtZero, u"ckGutterStartAtZero", u"Start at zero"},
          std::tuple{&ckGutterVisible, u"ckGutterVisible", u"Visible"},
          std::tuple{&cbGutterFont, u"cbGutterFont", u"Use Gutter Font"}}) {
        *Field = MakeControl<TCheckBox>(this, gbGutter, Name, 8, Top, 176, 17);
        (*Field)->SetCaption(Caption);
        Top += 21;
    }
    // The gutter font button and label are usable only while the box is checked.
    cbGutterFont->OnClick = [this](TObject*) {
        btnGutterFont->SetEnabled(cbGutterFont->Checked());
        lblGutterFont->SetEnabled(cbGutterFont->Checked());
    };
    btnGutterFont = MakeControl<TButton>(this, gbGutter, u"btnGutterFont", 8, 150, 75, 25);
    btnGutterFont->SetCaption(u"Font");
    MakeLabel(this, gbGutter, u"Label2", u"Gutter color:", 8, 186);
    pGutterColor = MakeControl<TPanel>(this, gbGutter, u"pGutterColor", 96, 182, 48, 21);
    btnGutterColor = MakeControl<TButton>(this, gbGutter, u"btnGutterColor", 144, 182, 16, 21);
    lblGutterFont = MakeControl<TLabel>(this, gbGutter, u"lblGutterFont", 8, 210, 180, 18);
    lblGutterFont->SetAutoSize(false);

    gbLineSpacing = MakeControl<TGroupBox>(this, Display, u"gbLineSpacing", 8, 242, 384, 54);
    gbLineSpacing->SetCaption(u"Line spacing / Tab spacing");
    MakeLabel(this, gbLineSpacing, u"Label8", u"Extra Lines:", 8, 24);
    eLineSpacing = MakeControl<TEdit>(this, gbLineSpacing, u"eLineSpacing", 96, 20, 52, 21);
    MakeLabel(this, gbLineSpacing, u"Label9", u"Tab Width:", 196, 24);
    eTabWidth = MakeControl<TEdit>(this, gbLineSpacing, u"eTabWidth", 284, 20, 52, 21);

    // Each colour has a panel, clicked for the colour dialog, and a narrow button that drops the
    // colour menu, tagged with which panel it belongs to.
    for (auto [Panel, Button, From] : {std::tuple{pRightEdgeColor, btnRightEdge, cpRightEdge},
                                       std::tuple{pGutterColor, btnGutterColor, cpGutter}}) {
        Panel->SetCaption(u"");
        Panel->SetBevelOuter(bvRaised);
        Panel->SetParentBackground(false);
        // The panel is captured by value because the loop variable does not outlive the loop.
        Panel->OnClick = [this, P = Panel](TObject*) { ColorPanelClick(P); };
        Button->SetCaption(u"\u25BE");
        Button->OnClick = [this, F = From](TObject*) { PopupColors(F); };
    }
    // Each font label keeps the chosen font itself. PutData reads the fonts back from these
    // labels.
    btnFont->OnClick = [this](TObject*) { FontClick(labFont); };
    btnGutterFont->OnClick = [this](TObject*) { FontClick(lblGutterFont); };
}

void TfmEditorOptionsDialog::BuildOptionsPage() {
    gbOptions = MakeControl<TGroupBox>(this, Options, u"gbOptions", 8, 4, 384, 262);
    gbOptions->SetCaption(u"Options");
    int Row = 0;
    for (const TOptionBox& O : OptionTable) {
        const int Column = Row / 12;
        // Row 13 is column 1 at left 8+186 = 194 and top 20+1*20 = 40. Boxes are named from their
        // row.
        auto* Box = MakeControl<TCheckBox>(this, gbOptions, u"ckOption" + IntToStr(Row), 8 + Column * 186,
                                           20 + (Row % 12) * 20, 180, 17);
        Box->SetCaption(O.Caption);
        Box->SetHint(O.Hint);
        // A hint is shown only when its text is not empty.
        Box->SetShowHint(*O.Hint != 0);
        // Boxes for real options go into OptionBoxes in table order. GetData and PutData walk the
        // table in the same order, skipping the WantTabs entry, to pair each box with its option.
        if (O.Option < 0)
            ckWantTabs = Box;
        else
            OptionBoxes.push_back(Box);
        ++Row;
    }
    gbCaret = MakeControl<TGroupBox>(this, Options, u"gbCaret", 8, 270, 384, 80);
    gbCaret->SetCaption(u"Caret");
    MakeLabel(this, gbCaret, u"Label77", u"Insert caret:", 8, 24);
    cInsertCaret = MakeControl<TComboBox>(this, gbCaret, u"cInsertCaret", 110, 20, 160, 21);
    MakeLabel(this, gbCaret, u"Label78", u"Overwrite caret:", 8, 52);
    cOverwriteCaret = MakeControl<TComboBox>(this, gbCaret, u"cOverwriteCaret", 110, 48, 160, 21);
    for (TComboBox* Combo : {cInsertCaret, cOverwriteCaret}) {
        // Drop-down lists allow only the listed caret types.
        Combo->SetStyle(csDropDownList);
        for (const char16_t* Caret : CaretTypes)
            Combo->Items()->Add(Caret);
    }
}

void TfmEditorOptionsDialog::BuildKeystrokesPage() {
    KeyList = MakeControl<TListView>(this, Keystrokes, u"KeyList", 8, 4, 384, 196);
    KeyList->SetRowSelect(true);
    KeyList->SetHideSelection(false);
    for (auto [Caption, Width] : {std::pair{u"Command", 200}, std::pair{u"Keystroke", 160}}) {
        TListColumn* C = KeyList->Columns()->Add();
        C->SetCaption(Caption);
        C->SetWidth(Width);
    }
    // Called both when a row loses the selection and when a row gains it.
    KeyList->OnSelectItem = [this](TObject*, TListItem* Item, bool Selected) {
        KeyListSelectItem(Item, Selected);
    };

    gbKeystrokes = MakeControl<TGroupBox>(this, Keystrokes, u"gbKeystrokes", 8, 204, 384, 146);
    gbKeystrokes->SetCaption(u"Keystroke Options");
    MakeLabel(this, gbKeystrokes, u"Label5", u"Command:", 16, 28);
    cKeyCommand = MakeControl<TComboBox>(this, gbKeystrokes, u"cKeyCommand", 120, 24, 185, 21);
    // Typing completes command names, Enter applies the fields to the list, and leaving the combo
    // snaps its text to an entry.
    cKeyCommand->OnKeyPress = [this](TObject*, Char& Key) { CompleteCommandKey(cKeyCommand, Key); };
    cKeyCommand->OnKeyUp = [this](TObject*, Word& Key, TShiftState) {
        if (Key == VK_RETURN) UpdateKeyClick();
    };
    cKeyCommand->OnExit = [this](TObject*) { SelectTypedCommand(cKeyCommand, FExtended); };
    MakeLabel(this, gbKeystrokes, u"Label6", u"Keystroke:", 16, 59);
    MakeLabel(this, gbKeystrokes, u"Label7", u"Keystroke:", 16, 91);
    int Order = 1;
    for (auto [Field, Name, Top] :
         {std::tuple{&eKeyShort1, u"eKeyShort1", 55}, std::tuple{&eKeyShort2, u"eKeyShort2", 87}}) {
        *Field = MakeControl<TCodeHotKey>(this, gbKeystrokes, Name, 120, Top, 185, 21);
        (*Field)->SetInvalidKeys({});
        (*Field)->SetModifiers({});
        (*Field)->SetHotKey(0);
        (*Field)->SetTabOrder(Order++);
    }
    // The buttons sit at 22, 54 and 86.
    int Top = 22;
    for (auto [Field, Name, Caption] :
         {std::tuple{&btnAddKey, u"btnAddKey", u"&Add"}, std::tuple{&btnRemKey, u"btnRemKey", u"&Remove"},
          std::tuple{&btnUpdateKey, u"btnUpdateKey", u"&Update"}}) {
        *Field = MakeControl<TButton>(this, gbKeystrokes, Name, 314, Top, 62, 25);
        (*Field)->SetCaption(Caption);
        Top += 32;
    }
    btnAddKey->OnClick = [this](TObject*) { AddKeyClick(); };
    btnRemKey->OnClick = [this](TObject*) { RemKeyClick(); };
    btnUpdateKey->OnClick = [this](TObject*) { UpdateKeyClick(); };
}

TColor TfmEditorOptionsDialog::PopupItemColor(int Tag) {
    // Tags 0 to 24 become the system colour with that index. Tag 5 ("Window") gives clSystemColor
    // | 5. The "None" tag -1, or any other tag, gives clNone.
    return Tag >= 0 && Tag <= 24 ? static_cast<TColor>(clSystemColor | Tag) : clNone;
}

void TfmEditorOptionsDialog::BuildColorMenu() {
    ImageList1 = new TImageList(this);
    ImageList1->SetName(u"ImageList1");
    mnuColors = new TPopupMenu(this);
    mnuColors->SetName(u"mnuColors");
    mnuColors->SetImages(ImageList1);
    auto Add = [this](const String& Caption, int Tag) {
        auto* Item = new TMenuItem(this);
        Item->SetCaption(Caption);
        Item->SetTag(Tag);
        Item->OnClick = [this, Item](TObject*) { ColorItemClick(Item); };
        mnuColors->Items()->Add(Item);
        return Item;
    };
    // "None" comes first, with tag -1 and no image.
    Add(u"None", -1);
    for (int Tag = 0; Tag < static_cast<int>(std::size(ColorItems)); ++Tag) {
        // Each swatch is a 16 by 16 square filled with its colour and framed in black.
        TBitmap Swatch(16, 16);
        TCanvas* C = Swatch.Canvas();
        C->Brush()->SetColor(PopupItemColor(Tag));
        C->Pen()->SetColor(clBlack);
        C->Rectangle(0, 0, 16, 16);
        // The image index equals the tag.
        Add(ColorItems[Tag], Tag)->SetImageIndex(ImageList1->Add(&Swatch, nullptr));
    }
}

// ---- Loading and storing ------------------------------------------------------------------------

void TfmEditorOptionsDialog::ShowFont(TLabel* FontLabel, TFont* Font) {
    FontLabel->Font()->Assign(Font);
    // The label takes the font itself and a caption such as "Courier New 8pt".
    FontLabel->SetCaption(Font->Name() + u" " + IntToStr(Font->Size()) + u"pt");
}

void TfmEditorOptionsDialog::GetData() {
    TCodeGutter* Gutter = FCodeEdit->Gutter();
    ckGutterVisible->SetChecked(Gutter->Visible());
    ckGutterAutosize->SetChecked(Gutter->AutoSize());
    ckGutterShowLineNumbers->SetChecked(Gutter->ShowLineNumbers());
    ckGutterShowLeaderZeros->SetChecked(Gutter->LeadingZeros());
    ckGutterStartAtZero->SetChecked(Gutter->ZeroStart());
    cbGutterFont->SetChecked(Gutter->UseFontStyle());
    // The font button and label follow the gutter's setting here too.
    btnGutterFont->SetEnabled(Gutter->UseFontStyle());
    lblGutterFont->SetEnabled(Gutter->UseFontStyle());
    pGutterColor->SetColor(Gutter->Color());
    ShowFont(lblGutterFont, Gutter->Font());

    eRightEdge->SetText(IntToStr(FCodeEdit->RightEdge()));
    eLineSpacing->SetText(IntToStr(FCodeEdit->ExtraLineSpacing()));
    eTabWidth->SetText(IntToStr(FCodeEdit->TabWidth()));
    pRightEdgeColor->SetColor(FCodeEdit->RightEdgeColor());
    ckBookmarkKeys->SetChecked(FCodeEdit->BookMarkOptions()->EnableKeys());
    ckBookmarkVisible->SetChecked(FCodeEdit->BookMarkOptions()->GlyphsVisible());
    ShowFont(labFont, FCodeEdit->Font());

    // Box advances only for entries with a real option, as in BuildOptionsPage.
    size_t Box = 0;
    for (const TOptionBox& O : OptionTable)
        if (O.Option >= 0)
            OptionBoxes[Box++]->SetChecked(
                FCodeEdit->Options().Contains(static_cast<TCodeEditorOption>(O.Option)));
    ckWantTabs->SetChecked(FCodeEdit->WantTabs());
    // The caret type's value is the combo index.
    cInsertCaret->SetItemIndex(FCodeEdit->InsertCaret());
    cOverwriteCaret->SetItemIndex(FCodeEdit->OverwriteCaret());

    // The bindings are edited in the dialog's own collection; the rows point at its entries.
    FKeystrokes->Assign(FCodeEdit->Keystrokes());
    FillKeyList();
}

void TfmEditorOptionsDialog::PutData() {
    TCodeGutter* Gutter = FCodeEdit->Gutter();
    Gutter->SetVisible(ckGutterVisible->Checked());
    Gutter->SetAutoSize(ckGutterAutosize->Checked());
    Gutter->SetShowLineNumbers(ckGutterShowLineNumbers->Checked());
    Gutter->SetLeadingZeros(ckGutterShowLeaderZeros->Checked());
    Gutter->SetZeroStart(ckGutterStartAtZero->Checked());
    Gutter->SetUseFontStyle(cbGutterFont->Checked());
    Gutter->SetColor(pGutterColor->Color());
    Gutter->SetFont(lblGutterFont->Font());

    // A field that is not a number falls back: edge column 80, extra spacing 0, tab width 8.
    FCodeEdit->SetRightEdge(NumberOr(eRightEdge->Text(), 80));
    FCodeEdit->SetRightEdgeColor(pRightEdgeColor->Color());
    FCodeEdit->SetExtraLineSpacing(NumberOr(eLineSpacing->Text(), 0));
    FCodeEdit->SetTabWidth(NumberOr(eTabWidth->Text(), 8));
    FCodeEdit->BookMarkOptions()->SetEnableKeys(ckBookmarkKeys->Checked());
    FCodeEdit->BookMarkOptions()->SetGlyphsVisible(ckBookmarkVisible->Checked());
    // The fonts come from the labels, which FontClick updated.
    FCodeEdit->SetFont(labFont->Font());
    FCodeEdit->SetWantTabs(ckWantTabs->Checked());

    // Options without a box keep their values.
    TCodeEditorOptions Options = FCodeEdit->Options();
    size_t Box = 0;
    for (const TOptionBox& O : OptionTable) {
        if (O.Option < 0) continue;
        const auto Option = static_cast<TCodeEditorOption>(O.Option);
        if (OptionBoxes[Box++]->Checked())
            Options.Include(Option);
        else
            Options.Exclude(Option);
    }
    FCodeEdit->SetOptions(Options);
    // A caret combo with nothing chosen (-1) leaves the caret type as it is.
    if (cInsertCaret->ItemIndex() >= 0)
        FCodeEdit->SetInsertCaret(static_cast<TCodeEditCaretType>(cInsertCaret->ItemIndex()));
    if (cOverwriteCaret->ItemIndex() >= 0)
        FCodeEdit->SetOverwriteCaret(static_cast<TCodeEditCaretType>(cOverwriteCaret->ItemIndex()));
    // Only now do the edited bindings reach the container.
    FCodeEdit->SetKeystrokes(FKeystrokes.get());
}

bool TfmEditorOptionsDialog::Execute(TCodeEditorOptionsContainer* Container) {
    // A null container returns false without showing the dialog.
    if (!Container) return false;
    FCodeEdit = Container;
    // On every way out, the container pointer, the remembered row and the rows pointing into
    // FKeystrokes are dropped.
    TScopeExit Forget([this] {
        FCodeEdit = nullptr;
        OldSelected = nullptr;
        KeyList->Items()->Clear();
    });
    GetData();
    // PutData runs only on OK, so Cancel changes nothing in the container.
    if (ShowModal() != mrOk) return false;
    PutData();
    return true;
}

void TfmEditorOptionsDialog::DoShow() {
    TStrings* Items = cKeyCommand->Items();
    FillCommandList(Items, FExtended);
    // User commands come from the callback. Only entries carrying an object, the command value,
    // are added to the combo.
    if (GetAllUserCommands) {
        TStringList User;
        GetAllUserCommands(&User);
        for (int I = 0; I < User.Count(); ++I)
            if (User.Objects(I)) Items->AddObject(User.Strings(I), User.Objects(I));
    }
    // Each showing starts on the Display page.
    PageControl1->SetActivePageIndex(0);
    // The first row's command shows once the combo has its entries.
    if (TListItem* Item = KeyList->Selected()) KeyListSelectItem(Item, true);
    TForm::DoShow();
}

// ---- Keystrokes page ----------------------------------------------------------------------------

String TfmEditorOptionsDialog::CommandText(TCodeEditorCommand Command) const {
    // Commands from ecUserFirst up are named by the callback, or "User Command" when there is
    // none.
    if (Command >= ecUserFirst) {
        String Description = u"User Command";
        if (GetUserCommand) GetUserCommand(Command, Description);
        return Description;
    }
    const String Ident = CommandToText(Command);
    return FExtended ? CommandIdentToDisplayName(Ident) : Ident;
}

String TfmEditorOptionsDialog::KeysText(const TCodeEditKeyStroke* Stroke) {
    // Empty when there is no first key. The second key shows only when both are set, after a
    // space.
    String Text = Stroke->ShortCut() ? ShortCutToText(Stroke->ShortCut()) : String();
    if (Stroke->ShortCut() && Stroke->ShortCut2()) Text += u" " + ShortCutToText(Stroke->ShortCut2());
    return Text;
}

void TfmEditorOptionsDialog::ShowRow(TListItem* Item) {
    const TCodeEditKeyStroke* Stroke = StrokeOf(Item);
    Item->SetCaption(CommandText(Stroke->Command()));
    Item->SubItems()->Clear();
    Item->SubItems()->Add(KeysText(Stroke));
}

void TfmEditorOptionsDialog::FillKeyList() {
    TListItems* Items = KeyList->Items();
    Items->BeginUpdate();
    {
        TScopeExit End([Items] { Items->EndUpdate(); });
        // The row it could point at is about to be cleared.
        OldSelected = nullptr;
        Items->Clear();
        for (int I = 0; I < FKeystrokes->Count(); ++I) {
            TListItem* Item = Items->Add();
            Item->SetData(FKeystrokes->Items(I));
            ShowRow(Item);
        }
    }
    // Selecting the first row after EndUpdate fires KeyListSelectItem, which fills the command
    // combo and key fields for it.
    if (Items->Count() > 0) KeyList->SetSelected(Items->Item(0));
}

void TfmEditorOptionsDialog::KeyListSelectItem(TListItem* Item, bool Selected) {
    if (Selected) {
        const TCodeEditKeyStroke* Stroke = StrokeOf(Item);
        const String Text = Item->Caption();
        // The combo takes the entry whose text equals the row's caption, or just the caption as
        // its text when no entry matches.
        const int I = cKeyCommand->Items()->IndexOf(Text);
        if (I >= 0)
            cKeyCommand->SetItemIndex(I);
        else
            cKeyCommand->SetText(Text);
        eKeyShort1->SetHotKey(Stroke->ShortCut());
        eKeyShort2->SetHotKey(Stroke->ShortCut2());
        // Remembers which row the fields now show. UpdateStroke writes to this row, not to
        // whichever row is selected.
        OldSelected = Item;
        return;
    }
    // The selection moves away from the row being edited: what was typed for it is kept.
    if (InChanging || !Visible() || Item != OldSelected) return;
    InChanging = true;
    TScopeExit Done([this] { InChanging = false; });
    const TCodeEditKeyStroke* Stroke = StrokeOf(Item);
    // When the fields still match the row there is nothing to store.
    if (cKeyCommand->Text() == Item->Caption() && eKeyShort1->HotKey() == Stroke->ShortCut() &&
        eKeyShort2->HotKey() == Stroke->ShortCut2())
        return;
    UpdateStroke();
}

// OnBehalfOfAdd keeps a call from AddKeyClick from adding yet another binding.
void TfmEditorOptionsDialog::UpdateKeyClick(bool OnBehalfOfAdd) {
    TListItem* Item = KeyList->Selected();
    if (!Item) {
        // Nothing to update: a chosen command becomes a new binding.
        if (!OnBehalfOfAdd && ComboCommand(cKeyCommand) != ecNone) AddKeyClick();
        return;
    }
    UpdateStroke();
}

void TfmEditorOptionsDialog::UpdateStroke() {
    const TCodeEditorCommand Command = ComboCommand(cKeyCommand);
    // An ecNone command, or no remembered row, stores nothing.
    if (Command == ecNone || !OldSelected) return;
    TCodeEditKeyStroke* Stroke = StrokeOf(OldSelected);
    Stroke->SetCommand(Command);
    // A zero key field leaves that key of the binding as it was. A key already in use throws out
    // of here to the caller.
    if (eKeyShort1->HotKey()) Stroke->SetShortCut(eKeyShort1->HotKey());
    if (eKeyShort2->HotKey()) Stroke->SetShortCut2(eKeyShort2->HotKey());
    ShowRow(OldSelected);
}

void TfmEditorOptionsDialog::AddKeyClick() {
    // Starts an empty binding and its row. The fields' current values are meant for it.
    TCodeEditKeyStroke* Stroke = FKeystrokes->Add();
    TListItem* Item = KeyList->Items()->Add();
    Item->SetData(Stroke);
    // The fields hold the new binding's values: selecting the row must not show the empty one.
    const String Text = cKeyCommand->Text();
    const TShortCut Key1 = eKeyShort1->HotKey(), Key2 = eKeyShort2->HotKey();
    ShowRow(Item);
    {
        // The old row loses the selection here. InChanging keeps the fields, which belong to the
        // new binding, from being written into that old row.
        InChanging = true;
        TScopeExit Done([this] { InChanging = false; });
        KeyList->SetSelected(Item);
    }
    // Selecting the new row loaded its empty values into the fields, so the saved values are put
    // back.
    cKeyCommand->SetText(Text);
    eKeyShort1->SetHotKey(Key1);
    eKeyShort2->SetHotKey(Key2);
    // Runs only if UpdateKeyClick throws: the row and its binding are removed again. Release()
    // cancels it on success.
    TScopeExit Undo([&] {
        // A key in use leaves no half-made binding behind.
        OldSelected = nullptr;
        Item->Delete();
        delete Stroke;
    });
    // The new row is selected and remembered, so UpdateStroke writes the fields into the new
    // binding.
    UpdateKeyClick(true);
    Undo.Release();
    Item->MakeVisible();
}

void TfmEditorOptionsDialog::RemKeyClick() {
    TListItem* Item = KeyList->Selected();
    if (!Item) return;
    TCodeEditKeyStroke* Stroke = StrokeOf(Item);
    // The index is taken before the row goes, to pick its neighbour afterwards.
    const int Index = Item->Index();
    if (Item == OldSelected) OldSelected = nullptr;
    {
        // InChanging keeps the deselection caused by the delete from writing the fields into the
        // row.
        InChanging = true;
        TScopeExit Done([this] { InChanging = false; });
        Item->Delete();
    }
    // The binding is freed only after its row is gone.
    delete Stroke;
    // The fields show the row that took its place, so that OK does not bring the binding back.
    TListItems* Items = KeyList->Items();
    if (Items->Count() > 0) {
        KeyList->SetSelected(nullptr);
        // Selects the row now at the same index, or the last row. Removing index 4 of 5 rows
        // leaves 4, so min(4, 3) selects index 3.
        KeyList->SetSelected(Items->Item(std::min(Index, Items->Count() - 1)));
    } else {
        cKeyCommand->SetText(u"");
        eKeyShort1->SetHotKey(0);
        eKeyShort2->SetHotKey(0);
    }
}

void TfmEditorOptionsDialog::OkClick() {
    // Pending field edits are stored first. If a key clash throws, the modal result is never set
    // and the dialog stays open.
    UpdateKeyClick();
    SetModalResult(mrOk);
}

// ---- Colours and fonts --------------------------------------------------------------------------

void TfmEditorOptionsDialog::ColorPanelClick(TPanel* Panel) {
    ColorDialog->SetColor(Panel->Color());
    // The dialog opens at the panel's colour, and the panel changes only when the user confirms.
    if (ColorDialog->Execute()) Panel->SetColor(ColorDialog->Color());
}

void TfmEditorOptionsDialog::PopupColors(TColorPopup From) {
    // Remembers which panel the menu is for, so ColorItemClick can colour it.
    FPoppedFrom = From;
    TPanel* Panel = From == cpGutter ? pGutterColor : pRightEdgeColor;
    Panel->SetBevelOuter(bvLowered);
    // The panel looks pressed until this method returns.
    TScopeExit Restore([Panel] { Panel->SetBevelOuter(bvRaised); });
    // The menu opens at the panel's bottom-left corner, in screen coordinates.
    const TPoint At = Panel->ClientToScreen(TPoint{0, Panel->Height()});
    mnuColors->Popup(At.X, At.Y);
}

void TfmEditorOptionsDialog::ColorItemClick(TMenuItem* Item) {
    TPanel* Panel = FPoppedFrom == cpGutter ? pGutterColor : pRightEdgeColor;
    // The item's tag picks the colour; "None" gives clNone.
    Panel->SetColor(PopupItemColor(static_cast<int>(Item->Tag())));
}

void TfmEditorOptionsDialog::FontClick(TLabel* FontLabel) {
    FontDialog->SetFont(FontLabel->Font());
    // The label takes the font only when the user confirms.
    if (FontDialog->Execute()) ShowFont(FontLabel, FontDialog->Font());
}

// ---- TCodeEditOptionsDialog ---------------------------------------------------------------------

TCodeEditOptionsDialog::TCodeEditOptionsDialog(TComponent* AOwner) : TComponent(AOwner) {}

TCodeEditOptionsDialog::~TCodeEditOptionsDialog() = default;

TfmEditorOptionsDialog* TCodeEditOptionsDialog::Form() {
    // Made on first use with no owner; this component owns it through the unique_ptr. It takes the
    // settings stored so far.
    if (!FForm) {
        FForm = std::make_unique<TfmEditorOptionsDialog>(nullptr);
        FForm->GetUserCommand = FGetUserCommand;
        FForm->GetAllUserCommands = FGetAllUserCommands;
        FForm->SetExtendedString(FUseExtendedStrings);
    }
    return FForm.get();
}

void TCodeEditOptionsDialog::SetUserCommand(const TCodeEditorOptionsUserCommand& Value) {
    FGetUserCommand = Value;
    // A form that already exists gets the new value too, so the setting holds whether it is set
    // before or after the first Execute. The same holds for the next two setters.
    if (FForm) FForm->GetUserCommand = Value;
}

void TCodeEditOptionsDialog::SetAllUserCommands(const TCodeEditorOptionsAllUserCommands& Value) {
    FGetAllUserCommands = Value;
    if (FForm) FForm->GetAllUserCommands = Value;
}

void TCodeEditOptionsDialog::SetUseExtendedStrings(bool Value) {
    FUseExtendedStrings = Value;
    if (FForm) FForm->SetExtendedString(Value);
}

bool TCodeEditOptionsDialog::Execute(TCodeEditorOptionsContainer* EditOptions) {
    return Form()->Execute(EditOptions);
}

void TCodeEditOptionsDialog::Published(TPublisher<TCodeEditOptionsDialog>& P) {
    using C = TCodeEditOptionsDialog;
    P.Property(u"GetUserCommand", &C::GetUserCommand, &C::SetUserCommand);
    P.Property(u"GetAllUserCommands", &C::GetAllUserCommands, &C::SetAllUserCommands);
    // UseExtendedStrings defaults to false, matching its initial setting.
    P.Property(u"UseExtendedStrings", &C::UseExtendedStrings, &C::SetUseExtendedStrings).Default(false);
}
