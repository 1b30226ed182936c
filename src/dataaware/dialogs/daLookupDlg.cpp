// The lookup form, the search dialog and the lookup combo that opens the form.
#include "dataaware/dialogs/daLookupDlg.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Questions.h"

#include <algorithm>

namespace {

// Shows Text in a warning box with an OK button only. The search dialog and the combo use it to
// report setup errors before any form is built.
void Warn(const String& Text) {
    MessageDlg(Text, mtWarning, TMsgDlgButtons{mbOK}, 0);
}

// Splits Text at each ';', trims every piece and drops empty ones, so " A ; ;B" gives {"A", "B"}
// and empty text gives an empty vector. The loop test allows Start == size, so text after a
// trailing ';' yields an empty piece that is dropped.
std::vector<String> SplitNames(const String& Text) {
    std::vector<String> R;
    size_t Start = 0;
    while (Start <= Text.size()) {
        const size_t Semi = Text.find(u';', Start);
        const String Part = Trim(Text.substr(Start, Semi == String::npos ? String::npos : Semi - Start));
        if (!Part.empty()) R.push_back(Part);
        if (Semi == String::npos) break;
        Start = Semi + 1;
    }
    return R;
}

// Removes trailing spaces only, not tabs or leading blanks: "CUST  " becomes "CUST" and an
// all-space string becomes empty.
String TrimRightBlanks(const String& S) {
    size_t N = S.size();
    while (N > 0 && S[N - 1] == u' ')
        --N;
    return S.substr(0, N);
}

} // namespace

// Rebuilds Strings from scratch as one line per visible field, in field order, as
// "name<TAB>display width<TAB>display label<TAB>F"; a field CustNo of width 10 labelled Customer
// gives "CustNo\t10\tCustomer\tF". A missing or inactive dataset shows a message and leaves the
// list empty, because it was cleared first.
void daDefaultLookupSelected(TStrings* Strings, TDataSet* DataSet) {
    Strings->Clear();
    if (!DataSet || !DataSet->Active()) {
        MessageDlg(u"DataSet for this component must be active.", mtInformation, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    for (int I = 0; I < DataSet->FieldCount(); ++I) {
        TField* F = DataSet->Fields()[I];
        if (!F->Visible()) continue;
        Strings->Add(F->FieldName() + u"\t" + IntToStr(F->DisplayWidth()) + u"\t" + F->DisplayLabel() +
                     u"\tF");
    }
}

// ---- The form -----------------------------------------------------------------------------------

TdaLookupDlg::TdaLookupDlg(TComponent* AOwner) : TForm(AOwner) {
    // Every control gets a provisional size and place here. LayoutForm recomputes sizes and
    // positions from the options and the grid's columns when the form is shown.
    BuildForm([&] {
        SetName(u"daLookupDlg");
        SetCaption(u"Lookup");
        SetBorderStyle(Forms::bsDialog);
        SetKeyPreview(true);
        Font()->SetName(u"MS Sans Serif");
        Font()->SetHeight(-11);
        SetClientWidth(320);
        SetClientHeight(300);
        DataSource1 = new TDataSource(this);
        DataSource1->SetName(u"DataSource1");
        SearchCharacterLabel = new TLabel(this);
        SearchCharacterLabel->SetName(u"SearchCharacterLabel");
        SearchCharacterLabel->SetParent(this);
        SearchCharacterLabel->SetCaption(u"&Search Characters");
        SearchCharacterLabel->SetBounds(10, 8, 100, 13);
        SortByLabel = new TLabel(this);
        SortByLabel->SetName(u"SortByLabel");
        SortByLabel->SetParent(this);
        SortByLabel->SetCaption(u"Search &By");
        // Sits on the same spot as the search label and stays hidden until LayoutForm finds
        // opShowSearchBy set.
        SortByLabel->SetBounds(10, 8, 60, 13);
        SortByLabel->SetVisible(false);
        daIncrementalSearch1 = new TdaIncrementalSearch(this);
        daIncrementalSearch1->SetName(u"daIncrementalSearch1");
        daIncrementalSearch1->SetParent(this);
        daIncrementalSearch1->SetText(String());
        daIncrementalSearch1->SetBounds(10, 24, 200, 21);
        // The search edit and the grid share DataSource1, so a match found from typed text becomes
        // the grid's current record.
        daIncrementalSearch1->SetDataSource(DataSource1);
        daIncrementalSearch1->SetTabOrder(0);
        SearchCharacterLabel->SetFocusControl(daIncrementalSearch1);
        daDBGrid1 = new TdaDBGrid(this);
        daDBGrid1->SetName(u"daDBGrid1");
        daDBGrid1->SetParent(this);
        daDBGrid1->SetBounds(10, 53, 200, 150);
        daDBGrid1->SetDataSource(DataSource1);
        daDBGrid1->SetTabOrder(1);
        // Two panels, for the table name and the record position. UpdateStatus fills them, and
        // LayoutForm sizes the first to half the grid.
        StatusHeader = new TStatusBar(this);
        StatusHeader->SetName(u"StatusHeader");
        StatusHeader->SetParent(this);
        StatusHeader->SetAlign(alNone);
        StatusHeader->SetSizeGrip(false);
        StatusHeader->Panels()->Add()->SetWidth(100);
        StatusHeader->Panels()->Add()->SetWidth(100);
        StatusHeader->SetBounds(10, 203, 200, 19);
        StatusHeader->SetVisible(false);
        UserButtonPanel = new TPanel(this);
        UserButtonPanel->SetName(u"UserButtonPanel");
        UserButtonPanel->SetParent(this);
        UserButtonPanel->SetCaption(String());
        UserButtonPanel->SetBevelOuter(bvNone);
        UserButtonPanel->SetBounds(10, 230, 200, 30);
        UserButtonPanel->SetTabOrder(3);
        // User buttons start hidden on the panel. LayoutForm shows and places only those whose
        // caption is non-empty.
        auto UserButton = [&](const char16_t* Name) {
            auto* B = new TButton(this);
            B->SetName(Name);
            B->SetParent(UserButtonPanel);
            B->SetBounds(0, 0, 75, 25);
            B->SetVisible(false);
            return B;
        };
        UserButton1 = UserButton(u"UserButton1");
        UserButton2 = UserButton(u"UserButton2");
        OKBtn = daCreateDialogButton(this, 1);
        OKBtn->SetTabOrder(4);
        OKBtn->SetDefault(true);
        OKBtn->SetModalResult(mrOk);
        CancelBtn = daCreateDialogButton(this, 2);
        CancelBtn->SetTabOrder(5);
        CancelBtn->SetModalResult(mrCancel);
        CancelBtn->SetCancel(true);
        // Hidden until LayoutForm shows it for opShowSearchBy. Tab order 2 puts it between the
        // grid and the buttons.
        daKeyCombo1 = new TdaTempKeyCombo(this);
        daKeyCombo1->SetName(u"daKeyCombo1");
        daKeyCombo1->SetParent(this);
        daKeyCombo1->SetBounds(10, 230, 200, 21);
        daKeyCombo1->SetVisible(false);
        daKeyCombo1->SetShowHint(true);
        daKeyCombo1->SetTabOrder(2);
        SortByLabel->SetFocusControl(daKeyCombo1);

        OnActivate = [this](TObject*) { FormActivate(); };
        OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
        OnKeyUp = [this](TObject*, Word& Key, TShiftState Shift) { FormKeyUp(Key, Shift); };
        daKeyCombo1->OnChange = [this](TObject*) { SortChanged(); };
        // Records whether the pressed cell holds a memo field, for the double-click handler that
        // follows. With the indicator column shown, grid column 1 is data column 0. A press on the
        // title row (Cell.Y < 0) or outside the columns clears the flag.
        daDBGrid1->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int X, int Y) {
            FClickedMemoField = false;
            const TGridCoord Cell = daDBGrid1->MouseCoord(X, Y);
            const int DataCol = Cell.X - (daDBGrid1->Options().Contains(dgIndicator) ? 1 : 0);
            if (Cell.Y >= 0 && DataCol >= 0 && DataCol < daDBGrid1->FieldCount())
                if (TField* F = daDBGrid1->Fields(DataCol))
                    FClickedMemoField = F->DataType() == ftMemo || F->DataType() == ftWideMemo;
        };
        // A double click accepts the current record unless the grid is in edit mode, or the click
        // hit a memo field whose memo dialog is not disabled; in those cases the grid keeps the
        // click.
        daDBGrid1->OnDblClick = [this](TObject*) {
            if (daDBGrid1->CanEditGrid()) return;
            if (FClickedMemoField && !daDBGrid1->MemoAttributes().Contains(mDisableDialog)) return;
            SetModalResult(mrOk);
        };
        // Moving a column by hand undoes the index-first order, so the order and the search field
        // are applied again.
        daDBGrid1->OnColumnMoved = [this](TObject*, int, int) { ArrangeIndexFields(); };
        // User buttons hand the caller the form and the dataset being browsed, so the handler can
        // act on the current record.
        UserButton1->OnClick = [this](TObject*) {
            if (OnUserButton1Click) OnUserButton1Click(this, DataSource1->DataSet());
        };
        UserButton2->OnClick = [this](TObject*) {
            if (OnUserButton2Click) OnUserButton2Click(this, DataSource1->DataSet());
        };
        // The "record n of m" text follows every record move while the status bar is shown.
        DataSource1->OnDataChange = [this](TObject*) {
            if (StatusHeader->Visible()) UpdateStatus();
        };
    });
}

TdaLookupDlg::~TdaLookupDlg() {
    // The dataset outlives the form: nothing of the form may stay linked to it.
    daKeyCombo1->SetDataSource(nullptr);
    // Clearing the dataset here unlinks the search edit and the grid as well, because both read it
    // through DataSource1.
    DataSource1->SetDataSet(nullptr);
}

// Decides whether there is an order to search by. A missing dataset gives false. TTable and
// anything inheriting TClientDataSet always qualify, as does a dataset for which the key combo
// allows all fields. Any other dataset needs a non-empty index list.
bool TdaLookupDlg::UsesIndexes() {
    TDataSet* DS = ThisDataSet;
    if (!DS) return false;
    if (daIsKindOf(DS, u"TTable") || daClassInheritsFrom(DS->ClassType(), u"TClientDataSet")) return true;
    if (daKeyCombo1->UseAllFields(DS)) return true;
    // A dataset whose index list is empty offers no order to search by.
    TObject* Defs = nullptr;
    daGetIndexDefs(DS, Defs);
    auto* List = dynamic_cast<TIndexDefs*>(Defs);
    return List && List->Count() > 0;
}

// Replaces a non-positive or too-large limit with the screen size minus a margin, assuming
// 1024x768 without a Screen. On a 1280x1024 screen, MaxHeight 0 becomes 824 and MaxWidth 2000
// becomes 1240.
void TdaLookupDlg::ClampMax() {
    const int SW = Screen ? Screen->Width() : 1024, SH = Screen ? Screen->Height() : 768;
    if (MaxWidth <= 0 || MaxWidth > SW - 40) MaxWidth = SW - 40;
    if (MaxHeight <= 0 || MaxHeight > SH - 200) MaxHeight = SH - 200;
}

void TdaLookupDlg::DoShow() {
    // FInShow reads true for the rest of DoShow and returns to its previous value on any exit,
    // including an exception.
    TValueScope<bool> Showing(FInShow, true);
    // Without indexes the search-by combo has nothing to offer, so the option is dropped for this
    // showing.
    if (!UsesIndexes()) Options.Exclude(opShowSearchBy);
    ClampMax();
    const TRect Work = Screen ? Screen->WorkAreaRect() : Rect(0, 0, 1024, 768);
    // The form's height is estimated as MaxHeight plus the same 200-pixel margin ClampMax leaves,
    // and the top is clamped at 0. With a work area of 0..768 and MaxHeight 568, the top is (768 -
    // 568 - 200) / 2 = 0.
    auto CentreTop = [&] { return std::max(0, (Work.Top + Work.Bottom - MaxHeight - 200) / 2); };
    auto CentreLeft = [&] { return (Work.Left + Work.Right - MaxWidth - 40) / 2; };
    SetTop(CentreTop());
    SetLeft(CentreLeft());
    OrigLeft = Left();
    // Settings that belong to the calling component pass on to the search edit: the typing delay
    // from a lookup combo with a form, and the custom search handler from either kind of caller.
    if (auto* Combo = dynamic_cast<TdaDBLookupComboDlg*>(CallingComponent))
        daIncrementalSearch1->SetSearchDelay(Combo->SearchDelay());
    if (auto* Combo = dynamic_cast<TdaDBCustomLookupCombo*>(CallingComponent))
        daIncrementalSearch1->OnPerformCustomSearch = Combo->OnPerformCustomSearch;
    else if (auto* Dlg = dynamic_cast<TdaCustomLookupDialog*>(CallingComponent))
        daIncrementalSearch1->OnPerformCustomSearch = Dlg->OnPerformCustomSearch;
    // -1 tells LayoutForm to centre the form on its final width. Only a move made by OnInitDialog,
    // set below, fixes the left edge.
    OrigLeft = -1;
    // The init handler runs on the first showing only and may change MaxWidth, MaxHeight or the
    // position. When it changes a size but leaves the matching coordinate alone, the form is
    // re-centred on the new size. When it moves the form horizontally, that left edge is kept
    // through LayoutForm.
    if (OnInitDialog && !FInitialized) {
        const int W = MaxWidth, H = MaxHeight, L = Left(), T = Top();
        OnInitDialog(this);
        ClampMax();
        if (Left() == L && W != MaxWidth) SetLeft(CentreLeft());
        if (Top() == T && H != MaxHeight) SetTop(CentreTop());
        if (Left() != L) OrigLeft = Left();
    }
    FInitialized = true;
    // The key combo is tied to the data only while the search-by choice is shown; the destructor
    // unties it in any case.
    if (!Options.Contains(opShowSearchBy))
        daKeyCombo1->SetDataSource(nullptr);
    else
        daKeyCombo1->SetDataSource(DataSource1);
    // Captions and hints come from the global texts on every showing, so a change of texts between
    // showings takes effect.
    TdaSearchDialogIntl* T = daGlobalIntl->SearchDialog();
    SearchCharacterLabel->SetCaption(T->SearchCharLabel);
    SortByLabel->SetCaption(T->SearchByLabel);
    daIncrementalSearch1->SetHint(T->SearchCharHint);
    daKeyCombo1->SetHint(T->SearchByHint);
    Font()->SetStyle(daGlobalIntl->DialogFontStyle);
    // Columns are ordered before the layout because LayoutForm measures the grid's columns as they
    // then stand.
    ArrangeIndexFields();
    daIncrementalSearch1->SetPictureMaskFromField(PictureMaskFromField);
    LayoutForm(true);
    if (Options.Contains(opShowSearchBy)) daKeyCombo1->InitComboWithGrid(daDBGrid1);
    TForm::DoShow();
}

// Puts the fields of the dataset's current order first in the grid, unless opDisableReorderColumns
// is set, and makes the first of them that is shown the search field. With no usable order, the
// grid's first column is searched.
void TdaLookupDlg::ArrangeIndexFields() {
    TDataSet* DS = ThisDataSet;
    // Without an order to follow, the first column shown is searched.
    auto FirstColumn = [&] {
        // The grid needs a window handle and fresh layout before Fields(0) reflects the current
        // columns.
        daDBGrid1->HandleNeeded();
        daDBGrid1->LayoutChanged();
        if (daDBGrid1->FieldCount() > 0)
            if (TField* F = daDBGrid1->Fields(0)) daIncrementalSearch1->SetSearchField(F->FieldName());
    };
    if (!DS || !DS->Active() || !UsesIndexes()) {
        FirstColumn();
        return;
    }
    std::vector<String> Ordered;
    const bool IsTable = daIsKindOf(DS, u"TTable");
    TObject* DefsObj = nullptr;
    daGetIndexDefs(DS, DefsObj);
    auto* Defs = dynamic_cast<TIndexDefs*>(DefsObj);
    auto AddNames = [&](const String& Names) {
        for (const String& N : SplitNames(Names))
            if (DS->FindField(N)) Ordered.push_back(N);
    };
    // The order's fields come from one of four places. A TTable gives its index fields. A client
    // dataset, a dataset without index definitions, or one where all fields may be chosen gives
    // the single field whose label the key combo shows. Otherwise IndexFieldNames is used, else
    // the fields of the index definition named by IndexName. Names the dataset lacks are skipped.
    if (IsTable) {
        for (int I = 0; I < daGetIndexFieldCount(DS); ++I)
            if (TField* F = daGetIndexField(DS, I)) Ordered.push_back(F->FieldName());
    } else if (daClassInheritsFrom(DS->ClassType(), u"TClientDataSet") || !Defs || Defs->Count() == 0 ||
               daKeyCombo1->UseAllFields(DS)) {
        String Name;
        // The combo shows display labels, so its text is mapped back to a field name; an empty
        // combo leaves the order empty.
        if (!daKeyCombo1->Text().empty()) daFieldNameOfLabel(DS, daKeyCombo1->Text(), Name);
        if (!Name.empty()) Ordered.push_back(Name);
    } else if (!DS->IndexFieldNames().empty()) {
        AddNames(DS->IndexFieldNames());
    } else if (const TIndexDef* D = Defs->Find(DS->IndexName()); D && !DS->IndexName().empty()) {
        AddNames(D->Fields);
    }
    bool Set = false;
    // Controls stay disabled while fields move, so the grid is not redrawn at each step. The scope
    // guard re-enables them even if a move throws.
    DS->DisableControls();
    auto Enable = TScopeExit([&] { DS->EnableControls(); });
    const bool Reorder = !Options.Contains(opDisableReorderColumns);
    // With UseTFields the grid follows the fields' own Index, so the fields themselves are moved.
    // Otherwise the grid's Selected list is reordered and applied to the grid.
    if (daDBGrid1->UseTFields()) {
        int Pos = 0;
        for (const String& N : Ordered) {
            TField* F = DS->FindField(N);
            if (!F || !F->Visible()) continue;
            // Pos counts only fields found and shown. For an order {B, X, A} where X is hidden, B
            // goes to 0 and A to 1, and B becomes the search field.
            if (Reorder) F->SetIndex(Pos++);
            if (!Set) daIncrementalSearch1->SetSearchField(N);
            Set = true;
        }
    } else {
        TStrings* Sel = daDBGrid1->Selected();
        int Pos = 0;
        for (const String& N : Ordered) {
            int Index;
            if (!daFindSelectedField(Sel, N, Index)) continue;
            if (Reorder) Sel->Move(Index, Pos++);
            if (!Set) daIncrementalSearch1->SetSearchField(N);
            Set = true;
        }
        daDBGrid1->ApplySelected();
    }
    // A table whose index names fields keeps its previous search field even when none of them is
    // shown. Any other case with no field set searches the first column.
    if (!Set && !(IsTable && !Ordered.empty())) FirstColumn();
}

// Choosing a new order in the key combo rearranges the columns. A partial layout then only
// re-widens the last column, leaving the form's size and the placement of its controls as they
// are.
void TdaLookupDlg::SortChanged() {
    ArrangeIndexFields();
    LayoutForm(false);
    if (OnSortChange) OnSortChange(this);
}

// Width the grid must reach so the controls below it fit, at scaled design sizes. With OK/Cancel
// the button row alone decides, replacing the label-based value: two 75-pixel buttons give 75 + 75
// + 18 = 168, and one user button adds 75 + 30 for 273. A shown status bar can only raise the
// result.
int TdaLookupDlg::MinimumWidth() {
    const auto S = [](int V) { return ScaleFromDesign(V); };
    int M = SortByLabel->Left() + SortByLabel->Width() + S(3);
    const bool B1 = !UserButton1->Caption().empty(), B2 = !UserButton2->Caption().empty();
    if (Options.Contains(opShowOKCancel)) {
        M = OKBtn->Width() + CancelBtn->Width() + S(18);
        if (B1) M += UserButton1->Width() + S(30);
        if (B2) M += UserButton2->Width() + S(30);
    } else if (B1 && B2) {
        M = std::max(M, UserButton1->Width() + UserButton2->Width() + S(35));
    } else if (B1 || B2) {
        M = std::max(M, UserButton1->Width() + S(35));
    }
    if (Options.Contains(opShowStatusBar)) M = std::max(M, StatusHeader->Width());
    return M;
}

// With Full false this only widens the last column up to MinimumWidth. With Full true it also
// sizes the grid within MaxWidth and MaxHeight, then stacks the search row, grid, status bar, key
// combo and buttons from the top, and sizes the form to fit.
void TdaLookupDlg::LayoutForm(bool Full) {
    // The layout's gaps are designed at 96 DPI.
    const auto S = [](int V) { return ScaleFromDesign(V); };
    // FFrameHeight is recomputed on every call from the dialog frame and caption metrics plus a
    // scaled margin.
    FFrameHeight = 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + S(9);
    const int M = MinimumWidth();
    daDBGrid1->HandleNeeded();
    daDBGrid1->LayoutChanged();
    // W starts with a scroll-bar thumb and a small border, then adds each column and its grid
    // line. Columns of 64 and 100 with 1-pixel lines and a 17-pixel thumb give 17 + 4 + 65 + 101 =
    // 187. Below a minimum of 273, the last column grows by 86 and W becomes 273.
    int W = GetSystemMetrics(SM_CXHTHUMB) + S(4);
    for (int I = 0; I < daDBGrid1->ColCount(); ++I)
        W += daDBGrid1->ColWidths(I) + daDBGrid1->GridLineWidth();
    if (W < M && daDBGrid1->ColCount() > 0) {
        const int Last = daDBGrid1->ColCount() - 1;
        daDBGrid1->SetColWidths(Last, daDBGrid1->ColWidths(Last) + M - W);
        W = M;
    }
    if (!Full) return;

    ClampMax();
    // W is limited to MaxWidth but never drops below M, which wins when MaxWidth is smaller.
    // Columns wider than the grid get a horizontal scroll bar.
    const int GridWidth = std::max(std::min(W, MaxWidth), M);
    daDBGrid1->SetShowHorzScrollBar(W > GridWidth);
    daDBGrid1->SetHeight(MaxHeight);
    daDBGrid1->SetWidth(GridWidth);
    // Whole rows only.
    const int RowH = daDBGrid1->DefaultRowHeight() + daDBGrid1->GridLineWidth();
    // Extra is the part-row left below the last whole row. For a 400-pixel grid, 396 usable pixels
    // and 19-pixel rows give 396 % 19 = 16, so the grid shrinks to 384. It does not shrink if that
    // would leave two rows or fewer.
    const int Extra =
        (daDBGrid1->Height() - S(4) - (W > GridWidth ? GetSystemMetrics(SM_CYHSCROLL) : 0)) % RowH;
    if (Extra > 0 && daDBGrid1->Height() - Extra > RowH * 2)
        daDBGrid1->SetHeight(daDBGrid1->Height() - Extra);
    // The form's width follows the grid's now: the buttons below are placed from it.
    SetClientWidth(daDBGrid1->Left() + daDBGrid1->Width() + S(10));
    const TRect Work = Screen ? Screen->WorkAreaRect() : Rect(0, 0, 1024, 768);
    // A left edge fixed by OnInitDialog is kept; otherwise the form is centred on its new width.
    SetLeft(OrigLeft >= 0 ? OrigLeft : (Work.Left + Work.Right - Width()) / 2);

    const int Scaled13 = S(13);
    SearchCharacterLabel->SetTop(S(8));
    SearchCharacterLabel->SetLeft(daDBGrid1->Left());
    daIncrementalSearch1->SetTop(SearchCharacterLabel->Top() + Scaled13 + S(3));
    daIncrementalSearch1->SetLeft(daDBGrid1->Left());
    daDBGrid1->SetTop(daIncrementalSearch1->Top() + daIncrementalSearch1->Height() + S(8));
    int Bottom = daDBGrid1->Top() + daDBGrid1->Height();

    const bool B1 = !UserButton1->Caption().empty(), B2 = !UserButton2->Caption().empty();
    const bool ButtonsFollow = Options.Contains(opShowOKCancel) || B1 || B2;
    bool ShowStatus = Options.Contains(opShowStatusBar);
    // A TTable shows the status bar only if it has a published Database property and is sequenced,
    // since UpdateStatus needs record numbers.
    if (ShowStatus && daIsKindOf(ThisDataSet, u"TTable"))
        ShowStatus = IsPublishedProp(ThisDataSet, u"Database") && ThisDataSet->IsSequenced();
    StatusHeader->SetVisible(ShowStatus);
    if (ShowStatus) {
        // The status bar overlaps the grid's bottom edge by one pixel when buttons follow it, and
        // otherwise sits 10 scaled pixels below the grid.
        StatusHeader->SetBounds(daDBGrid1->Left(), ButtonsFollow ? Bottom - 1 : Bottom + S(10),
                                daDBGrid1->Width(), StatusHeader->Height());
        StatusHeader->Panels()->Items(0)->SetWidth(daDBGrid1->Width() / 2);
        Bottom = StatusHeader->Top() + StatusHeader->Height();
        UpdateStatus();
    }

    const bool SearchBy = Options.Contains(opShowSearchBy);
    SortByLabel->SetVisible(SearchBy);
    daKeyCombo1->SetVisible(SearchBy);
    if (!SearchBy) {
        daIncrementalSearch1->SetWidth(daDBGrid1->Width());
    } else if (Options.Contains(opGroupControls)) {
        const int Half = (daDBGrid1->Width() - S(20)) / 2;
        daIncrementalSearch1->SetWidth(Half);
        daKeyCombo1->SetBounds(daDBGrid1->Left() + Half + S(20), daIncrementalSearch1->Top(), Half,
                               daKeyCombo1->Height());
        SortByLabel->SetBounds(daKeyCombo1->Left(), SearchCharacterLabel->Top(), SortByLabel->Width(),
                               SortByLabel->Height());
        daKeyCombo1->SetTabOrder(1);
    } else {
        daIncrementalSearch1->SetWidth(daDBGrid1->Width());
        SortByLabel->SetBounds(daDBGrid1->Left(), Bottom + S(8), SortByLabel->Width(), SortByLabel->Height());
        daKeyCombo1->SetBounds(daDBGrid1->Left(), SortByLabel->Top() + SortByLabel->Height() + S(3),
                               daDBGrid1->Width(), daKeyCombo1->Height());
        Bottom = daKeyCombo1->Top() + daKeyCombo1->Height();
    }

    UserButton1->SetCaption(UserButton1->Caption());
    // Visible buttons are placed left to right from 10, each 15 pixels after the one before. One
    // 75-pixel button leaves X at 100, so beside OK/Cancel the panel is 100 - 15 + 10 = 95 wide,
    // the button plus 10 on each side.
    int X = S(10);
    for (TButton* B : {UserButton1, UserButton2}) {
        B->SetVisible(!B->Caption().empty());
        if (!B->Visible()) continue;
        B->SetLeft(X);
        B->SetTop(0);
        X = B->Left() + B->Width() + S(15);
    }
    UserButtonPanel->SetVisible(B1 || B2);
    if (B1 || B2) {
        // The panel starts 10 left of the grid, so a button at X = 10 lines up with the grid's
        // left edge.
        UserButtonPanel->SetBounds(daDBGrid1->Left() - S(10), Bottom + S(5),
                                   Options.Contains(opShowOKCancel) ? X - S(15) + S(10) : daDBGrid1->Width(),
                                   UserButton1->Height() + 2);
    }

    OKBtn->SetVisible(Options.Contains(opShowOKCancel));
    CancelBtn->SetVisible(Options.Contains(opShowOKCancel));
    int FormBottom;
    // OK and Cancel are right-aligned to the client width, 5 pixels further right when the grid is
    // at its minimum width. A visible user-button panel moves up to the same row.
    if (Options.Contains(opShowOKCancel)) {
        OKBtn->SetTabStop(true);
        CancelBtn->SetTabStop(true);
        const int Top = Bottom + S(13);
        const int Nudge = daDBGrid1->Width() <= M ? S(5) : 0;
        const int CW = ClientWidth();
        OKBtn->SetBounds(CW - 2 * OKBtn->Width() - S(36) + S(10) + Nudge, Top, OKBtn->Width(),
                         OKBtn->Height());
        CancelBtn->SetBounds(CW - CancelBtn->Width() - S(23) + S(10) + Nudge, Top, CancelBtn->Width(),
                             CancelBtn->Height());
        if (UserButtonPanel->Visible()) UserButtonPanel->SetTop(Top - 1);
        FormBottom = Top + OKBtn->Height() + S(10);
    } else if (UserButtonPanel->Visible()) {
        FormBottom = UserButtonPanel->Top() + UserButtonPanel->Height() + S(5);
    } else {
        FormBottom = Bottom + S(5);
    }
    // The client height ends 10 below the button row, or 5 below the user buttons or the last
    // control when no OK/Cancel is shown.
    SetClientHeight(FormBottom);
    SetClientWidth(daDBGrid1->Left() + daDBGrid1->Width() + S(10));

    // When grouped and the half-width search edit is narrower than the full label text (hotkey
    // marker removed), the short label is used instead.
    if (SearchBy && Options.Contains(opGroupControls) &&
        daIncrementalSearch1->Width() < SearchCharacterLabel->Canvas()->TextWidth(
                                            StripHotkey(daGlobalIntl->SearchDialog()->SearchCharLabel)))
        SearchCharacterLabel->SetCaption(daGlobalIntl->SearchDialog()->SearchCharShortLabel);
}

// Shows the table name and "record n of m". It returns without touching the panels for a missing,
// inactive or unsequenced dataset, or when RecNo or RecordCount is negative. The name comes from a
// published TableName property, with trailing spaces removed.
void TdaLookupDlg::UpdateStatus() {
    TDataSet* DS = DataSource1->DataSet();
    if (!DS || !DS->Active() || !DS->IsSequenced()) return;
    const int No = DS->RecNo(), Count = DS->RecordCount();
    if (No < 0 || Count < 0) return;
    TdaSearchDialogIntl* T = daGlobalIntl->SearchDialog();
    String Table;
    if (IsPublishedProp(DS, u"TableName")) Table = TrimRightBlanks(GetStrProp(DS, u"TableName"));
    StatusHeader->Panels()->Items(0)->SetText(Table);
    StatusHeader->Panels()->Items(1)->SetText(T->StatusRecLabel + u" " + IntToStr(No) + u" " +
                                              T->StatusOfLabel + u" " + IntToStr(Count));
}

// Runs once per form, since FActivated guards it. The caller's SearchText goes into the search
// edit. When it is non-empty and matches are shown, the first match is sought at once; otherwise
// the caret is put after the text.
void TdaLookupDlg::FormActivate() {
    if (FActivated) return;
    FActivated = true;
    if (StatusHeader->Visible()) UpdateStatus();
    if (daIncrementalSearch1->CanFocus()) daIncrementalSearch1->SetFocus();
    daIncrementalSearch1->SetText(SearchText);
    if (!SearchText.empty() && daIncrementalSearch1->ShowMatchText())
        daIncrementalSearch1->FindValue();
    else
        daIncrementalSearch1->SetSelStart(int(SearchText.size()));
}

// The form previews every key. In the key combo, Down without Alt opens the list and all other
// keys are left to the combo. Elsewhere Enter accepts the dialog, and paging and arrow keys are
// sent to the grid, so the record can be moved while typing in the search edit.
void TdaLookupDlg::FormKeyDown(Word& Key, TShiftState Shift) {
    TWinControl* Active = ActiveControl();
    if (Active == daKeyCombo1) {
        if (Key == VK_DOWN && !Shift.Contains(ssAlt) && !daKeyCombo1->DroppedDown()) {
            daKeyCombo1->DropDown();
            Key = 0;
        }
        return;
    }
    switch (Key) {
    case VK_RETURN:
        // OK takes the focus before closing, so a control being left can finish its own work.
        if (OKBtn->CanFocus()) OKBtn->SetFocus();
        SetModalResult(mrOk);
        Key = 0;
        break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        // The grid's own key handling, as handed on: this preview has seen the key already.
        if (Active != daDBGrid1) {
            SendKeyTo(daDBGrid1, WM_KEYDOWN, Key);
            Key = 0;
        }
        break;
    default:
        break;
    }
}

void TdaLookupDlg::FormKeyUp(Word& Key, TShiftState) {
    // Enter or Escape in the search-by combo ends the choice of order: typing goes on in the
    // search edit.
    if (ActiveControl() != daKeyCombo1 || (Key != VK_RETURN && Key != VK_ESCAPE)) return;
    if (daKeyCombo1->DroppedDown()) daKeyCombo1->SetDroppedDown(false);
    if (daIncrementalSearch1->CanFocus()) daIncrementalSearch1->SetFocus();
}

bool TdaLookupDlg::CloseQuery() {
    // The search-by list is open: Enter or Escape belongs to it.
    if (daKeyCombo1->DroppedDown()) return false;
    // FormClose runs only once the close is actually allowed.
    if (!TForm::CloseQuery()) return false;
    FormClose();
    return true;
}

// A delayed search still waiting on its timer is run now, unless the text is the one last
// searched. This makes the record matching the final typed text current before the dialog returns.
// The close handler runs last.
void TdaLookupDlg::FormClose() {
    TTimer* Timer = daIncrementalSearch1->DelayTimer();
    if (Timer && Timer->Enabled()) {
        Timer->SetEnabled(false);
        if (daIncrementalSearch1->Text() != daIncrementalSearch1->LastValue) {
            daIncrementalSearch1->FindValue();
            daIncrementalSearch1->LastValue = daIncrementalSearch1->Text();
        }
    }
    if (OnCloseDialog) OnCloseDialog(this);
}

// Builds a fresh form for each call, owned by the unique_ptr, and returns true only when it closes
// with mrOk. An empty or missing Selected list falls back to one column per visible field. The
// form stays on top when the active form does.
bool daExecuteLookupDlg(TComponent* CallingComponent, TStrings* Selected, const TdaLookupDlgSettings& S,
                        const String& SearchText, TDataSet* DataSet) {
    std::unique_ptr<TdaLookupDlg> Dlg(new TdaLookupDlg(Application));
    Dlg->SetCaption(S.Caption);
    if (Screen && Screen->ActiveCustomForm() && Screen->ActiveCustomForm()->FormStyle() == fsStayOnTop)
        Dlg->SetFormStyle(fsStayOnTop);
    Dlg->ThisDataSet = DataSet;
    Dlg->CallingComponent = CallingComponent;
    TdaDBGrid* Grid = Dlg->daDBGrid1;
    if (Selected && Selected->Count() > 0) {
        Grid->SetSelected(Selected);
    } else {
        TStringList Defaults;
        daDefaultLookupSelected(&Defaults, DataSet);
        Grid->SetSelected(&Defaults);
    }
    // The lists are those of the component, or of the dataset when it keeps its own and the
    // component lets it.
    if (TStrings* P = daGetPictureMasks(daGetPictureMaskSource(CallingComponent, DataSet)))
        Grid->SetPictureMasks(P);
    if (TStrings* C = daGetControlType(daGetControlTypeSource(CallingComponent, DataSet)))
        Grid->SetControlType(C);
    Grid->SetUseTFields(S.UseTFields);
    Grid->SetOptions(S.GridOptions);
    if (S.GridOptions.Contains(dgMultiSelect))
        Grid->SetMultiSelectOptions(Grid->MultiSelectOptions() +
                                    TdaMultiSelectOptions{msoAutoUnselect, msoShiftSelect});
    Grid->SetColor(S.GridColor);
    Grid->SetTitleAlignment(S.GridTitleAlignment);
    // With UseTFields the chosen columns are also applied to the dataset's fields, which the grid
    // then follows.
    if (Selected && Selected->Count() > 0 && S.UseTFields && DataSet && DataSet->Active())
        daApplySelectedToFields(DataSet, Selected);
    Dlg->Options = S.Options;
    Dlg->MaxWidth = S.MaxWidth;
    Dlg->MaxHeight = S.MaxHeight;
    Dlg->daIncrementalSearch1->SetCharCase(S.CharCase);
    Dlg->SearchText = SearchText;
    // opFixFirstColumn keeps the first grid column fixed while the others scroll.
    Grid->SetFixedCols(S.Options.Contains(opFixFirstColumn) ? 1 : 0);
    Dlg->OnSortChange = S.OnSortChange;
    Dlg->OnCloseDialog = S.OnCloseDialog;
    Dlg->OnInitDialog = S.OnInitDialog;
    Dlg->OnUserButton1Click = S.OnUserButton1Click;
    Dlg->OnUserButton2Click = S.OnUserButton2Click;
    Dlg->UserButton1->SetCaption(S.UserButton1Caption);
    Dlg->UserButton2->SetCaption(S.UserButton2Caption);
    Dlg->PictureMaskFromField = S.PictureMaskFromField;
    // The dataset is attached last, after every setting is in place. The guard is declared after
    // Dlg, so it detaches the dataset before the form is destroyed, even if ShowModal throws.
    Dlg->DataSource1->SetDataSet(DataSet);
    auto Detach = TScopeExit([&] { Dlg->DataSource1->SetDataSet(nullptr); });
    return Dlg->ShowModal() == mrOk;
}

// ---- The search dialog ----------------------------------------------------------------------------

TdaCustomLookupDialog::TdaCustomLookupDialog(TComponent* AOwner)
    : TdaCustomDialog(AOwner), FSelected(std::make_unique<TStringList>()),
      FControlType(std::make_unique<TStringList>()), FPictureMasks(std::make_unique<TStringList>()) {
    // Settings points into lists this object owns, which live as long as the dialog does.
    Settings.ControlType = FControlType.get();
    Settings.PictureMasks = FPictureMasks.get();
}

TdaCustomLookupDialog::~TdaCustomLookupDialog() = default;

// The base class offers no dataset; a derived class must supply one or the call throws.
TDataSet* TdaCustomLookupDialog::GetPrimaryDataSet() {
    throw EInvalidOperation(
        u"Derived classes of \"TdaCustomLookupDialog\" must implement function \"GetPrimaryDataSet\"");
}

void TdaCustomLookupDialog::DoSyncDataSets(TDataSet* MoveDataSet, TDataSet* BaseDataSet) {
    if (OnSyncDataSets) OnSyncDataSets(this, MoveDataSet, BaseDataSet);
}

// Moves MoveDataSet to the record current in BaseDataSet. Two of the library's tables try their
// own repositioning first. When that is not possible or reports failure, the OnSyncDataSets
// handler, if any, does the work.
void TdaCustomLookupDialog::SyncDataSets(TDataSet* MoveDataSet, TDataSet* BaseDataSet) {
    // Two of the library's tables move by their own means; any other pair is the application's.
    if (daIsKindOf(MoveDataSet, u"TdaTable") && daIsKindOf(BaseDataSet, u"TdaTable") &&
        daCallGotoCurrent(MoveDataSet, BaseDataSet))
        return;
    DoSyncDataSets(MoveDataSet, BaseDataSet);
}

// The free notification lets Notification clear the pointer if the table is destroyed first; the
// old table's notification is removed before the change.
void TdaCustomLookupDialog::SetSearchTable(TDataSet* Value) {
    if (FSearchTable) FSearchTable->RemoveFreeNotification(this);
    FSearchTable = Value;
    if (Value) Value->FreeNotification(this);
}

void TdaCustomLookupDialog::SetShadowSearchTable(TDataSet* Value) {
    if (FShadowSearchTable) FShadowSearchTable->RemoveFreeNotification(this);
    FShadowSearchTable = Value;
    if (Value) Value->FreeNotification(this);
}

void TdaCustomLookupDialog::Notification(TComponent* AComponent, TOperation Operation) {
    TdaCustomDialog::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FSearchTable) FSearchTable = nullptr;
    if (AComponent == FShadowSearchTable) FShadowSearchTable = nullptr;
}

// With a shadow table, both must be distinct objects with the same DatabaseName and TableName,
// compared without case and with an unpublished property read as empty, and both must be active.
// The shadow is moved to the search table's record, then browsed. On OK with a non-empty shadow,
// the search table follows the shadow's record. Without a shadow, the search table is browsed
// directly. The result is true only on OK.
bool TdaCustomLookupDialog::Execute() {
    if (FShadowSearchTable) {
        if (FShadowSearchTable == FSearchTable) {
            Warn(u"Your SearchTable and ShadowSearchTable must reference two distinct TDataSet objects, but "
                 u"each "
                 u"must reference the same physical table.");
            return false;
        }
        if (FSearchTable) {
            auto Prop = [](TDataSet* D, const String& Name) {
                return IsPublishedProp(D, Name) ? GetStrProp(D, Name) : String();
            };
            if (!SameText(Prop(FSearchTable, u"DatabaseName"), Prop(FShadowSearchTable, u"DatabaseName")) ||
                !SameText(Prop(FSearchTable, u"TableName"), Prop(FShadowSearchTable, u"TableName"))) {
                Warn(u"Your SearchTable and ShadowSearchTable must reference two distinct TDataSet objects, "
                     u"and "
                     u"each must reference the same physical table.");
                return false;
            }
        }
        if (!FShadowSearchTable->Active() || (FSearchTable && !FSearchTable->Active())) {
            Warn(u"Search Table is not active.");
            return false;
        }
        if (FSearchTable) {
            try {
                // A failed sync is ignored: the dialog still opens, only starting from another
                // record.
                SyncDataSets(FShadowSearchTable, FSearchTable);
            } catch (const Exception&) {
                // The shadow merely starts elsewhere.
            }
        }
        const bool Ok = daExecuteLookupDlg(this, FSelected.get(), Settings, String(), FShadowSearchTable);
        // Bof and Eof together mean an empty shadow, which has no record to follow.
        if (Ok && FSearchTable && !(FShadowSearchTable->Bof() && FShadowSearchTable->Eof()))
            SyncDataSets(FSearchTable, FShadowSearchTable);
        return Ok;
    }
    if (!FSearchTable) {
        Warn(u"You must define a searchTable.");
        return false;
    }
    if (!FSearchTable->Active()) {
        Warn(u"Search Table is not active.");
        return false;
    }
    return daExecuteLookupDlg(this, FSelected.get(), Settings, String(), FSearchTable);
}

TdaSearchDialog::TdaSearchDialog(TComponent* AOwner) : TdaCustomLookupDialog(AOwner) {
    Settings.Caption = u"Search";
}

void TdaSearchDialog::Published(TPublisher<TdaSearchDialog>& P) {
    using T = TdaSearchDialog;
    // Registers the shared form settings, then the search dialog's own properties. CharCase and
    // UseTFields read and write Settings directly, with their defaults declared.
    daPublishLookupDlgSettings(P, u"Search");
    P.Property(u"Selected", &T::Selected, &T::SetSelected);
    P.Property(
         u"CharCase", [](T* Self) { return Self->Settings.CharCase; },
         [](T* Self, TEditCharCase Value) { Self->Settings.CharCase = Value; })
        .Default(StdCtrls::ecNormal);
    P.Property(
         u"UseTFields", [](T* Self) { return Self->Settings.UseTFields; },
         [](T* Self, bool Value) { Self->Settings.UseTFields = Value; })
        .Default(true);
    P.Property(u"OnSyncDataSets", &T::OnSyncDataSets);
    P.Property(u"OnPerformCustomSearch", &T::OnPerformCustomSearch);
    P.Property(u"SearchTable", &T::SearchTable, &T::SetSearchTable);
    P.Property(u"ShadowSearchTable", &T::ShadowSearchTable, &T::SetShadowSearchTable);
}

// ---- The lookup combo with the form ---------------------------------------------------------------

TdaDBLookupComboDlg::TdaDBLookupComboDlg(TComponent* AOwner)
    : TdaDBCustomLookupCombo(AOwner), FControlType(std::make_unique<TStringList>()),
      FPictureMasks(std::make_unique<TStringList>()) {
    // The ellipsis button opens the lookup form instead of a list, with its own column-type and
    // picture-mask lists.
    SetButtonStyle(cbsEllipsis);
    Settings.Caption = u"Lookup";
    Settings.ControlType = FControlType.get();
    Settings.PictureMasks = FPictureMasks.get();
}

void TdaDBLookupComboDlg::Published(TPublisher<TdaDBLookupComboDlg>& P) {
    using T = TdaDBLookupComboDlg;
    // What it looks up and where the key goes ...
    daPublishComboSettings(P, {u"TabStop", u"DataSource", u"DataField"});
    P.Property(u"LookupTable", &T::LookupTable, &T::SetLookupTable);
    P.Property(u"LookupField", &T::LookupField, &T::SetLookupField);
    P.Property(u"ReadOnly", &T::ReadOnly, &T::SetReadOnly).Default(false);
    // ... and the form's settings.
    daPublishLookupDlgSettings(P, u"Lookup");
    P.Property(u"Selected", &T::Selected, &T::SetSelected);
    // The form's grid and the combo's own columns follow the fields alike.
    P.Property(
         u"UseTFields", [](T* Self) { return Self->Settings.UseTFields; },
         [](T* Self, bool Value) {
             // The same flag drives both the form's grid and the combo's own columns.
             Self->Settings.UseTFields = Value;
             Self->SetUseTFields(Value);
         })
        .Default(true);
    P.Property(u"OnPerformCustomSearch", &T::OnPerformCustomSearch);
}

// Opens the lookup form in place of a drop-down list, unless the combo is read-only. It checks the
// lookup table, prepares columns and start text, and puts the table on the current key. After the
// modal form, an accepted record is copied into the combo and the bound field, and OnCloseUp
// reports the result either way.
void TdaDBLookupComboDlg::DropDown() {
    if (ReadOnly()) return;
    if (OnDropDown) OnDropDown(this);
    TDataSet* LT = LookupTable();
    if (!LT || !LT->Active()) {
        Warn(daLookupTexts::NoLookupTable);
        return;
    }
    // With no columns chosen, the form shows only the display field.
    if (Selected()->Count() == 0 && Grid()->DisplayFld()) {
        TField* D = Grid()->DisplayFld();
        TStringList One;
        One.Add(D->FieldName() + u"\t" + IntToStr(D->DisplayWidth()) + u"\t" + D->DisplayLabel());
        SetSelected(&One);
    }
    if (!Grid()->DisplayFld()) Grid()->BuildValueFields(false);
    String Start;
    // When opened by typing, the form starts from the typed part before the caret if matches are
    // shown, with a negative caret treated as 0; otherwise it starts from the whole text.
    // "Smithson" with the caret at 5 starts from "Smith".
    if (InAutoDropDown) Start = ShowMatchText() ? Text().substr(0, size_t(std::max(0, SelStart()))) : Text();
    // When the table is not already on the key, it is first ordered by the display field (library
    // tables only, when OrderByDisplay is set) and then moved to the current value.
    if (!Grid()->IsKeyCurrent()) {
        if (OrderByDisplay() && daIsKindOf(LT, u"TdaTable") && Grid()->DisplayFld())
            daSetIndexFieldNames(LT, Grid()->DisplayFld()->FieldName());
        Grid()->FindCurrentValue();
    }
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    bool Ok = false;
    {
        if (DS) DS->DisableControls();
        auto Enable = TScopeExit([&] {
            if (!DS) return;
            // Enabling announces a change of the bound record, which would put the lookup table
            // back on the field's old value: the chosen record is taken first and kept.
            if (Ok) {
                TFlagScope Skip(SkipDataChange);
                DS->EnableControls();
            } else {
                DS->EnableControls();
            }
        });
        Ok = daExecuteLookupDlg(this, Selected(), Settings, Start, LT);
        // The chosen record's values are read while controls are still disabled, before enabling
        // can announce the old record.
        if (Ok) UpdateLookupValues();
    }
    if (Ok) {
        {
            // Setting the text must not be treated as a change of the bound record.
            TFlagScope Skip(SkipDataChange);
            SetText(Grid()->DisplayValue());
        }
        // The new text is the chosen record's: nothing for the typed-text checks to take back.
        OldDisplayValue = Text();
        InList = true;
        bool Editing = false;
        if (Field() && !ReadOnly()) {
            // Going into edit announces the record again; the chosen value must not be reset.
            TFlagScope Skip(SkipDataChange);
            Editing = DataLink()->Edit();
        }
        // Only when editing began is the record marked modified and the new value written to the
        // field.
        if (Editing) {
            DataLink()->Modified();
            HandleUpdateData();
        }
        OldLookupValue = LookupValue();
    } else if (InAutoDropDown && Style() == daDBCombo::csDropDownList) {
        Perform(WM_CHAR, VK_ESCAPE, 0);
    }
    // The close-up handler hears whether a record was chosen. The text is then selected, the typed
    // search key is cleared and the button is redrawn.
    if (OnCloseUp) OnCloseUp(this, LT, DS, Ok);
    SelectAll();
    FLastSearchKey.clear();
    RefreshButton();
}
