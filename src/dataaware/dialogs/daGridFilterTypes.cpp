/*
 * Builds and drives the drop-down menu of a grid's column titles: sorting, grouping, adding and
 * hiding columns, and per-column filters by number, date or text. The constructor creates every
 * item once and gives each filter item a tag; PopupFilterMenuPopup runs each time the menu opens,
 * re-captions the items from the global texts and sets their visibility, enabled state and check
 * marks from the grid's options, the dataset's indexes, the column's field type and the column's
 * current criterion. FilterMenuItemClick turns a clicked tag into one TdaFieldInfo that replaces
 * the column's old criterion in Filters() before the filter is applied again. Grid and Column are
 * read by almost every method and each handler checks them for null first.
 */
#include "dataaware/dialogs/daGridFilterTypes.h"

#include "dataaware/dialogs/daInputDlg.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/DateTime.h"
#include "platform/base/Strings.h"

#include <cmath>

namespace {

// Bounds of the relative-date tags: items tagged 111 to 125 (Tomorrow through Last Year) are
// handled by RelativeDateRange rather than by a prompt.
enum : int {
    tagTomorrow = 111,
    tagLastYear = 125,
};

} // namespace

// The tag of each item decides what FilterMenuItemClick does: 1 to 5 are number filters, and the
// date submenu reuses 1, 3, 4 and 5 so Before, After and Between share the range handling of Less
// Than, Greater Than and Between; 11 to 18 are text filters and 111 to 125 are relative dates.
// Items with tag 0 are separators, submenus or have their own handlers.
TdaFormGridFilterTypes::TdaFormGridFilterTypes(TComponent* AOwner) : TdaGridTitleMenuForm(AOwner) {
    SetCaption(u"daFormGridFilterTypes");
    SetClientWidth(224);
    SetClientHeight(390);
    ImageList1 = new TImageList(this);
    PopupFilterMenu = new TPopupMenu(this);
    PopupFilterMenu->SetImages(ImageList1);
    PopupFilterMenu->SetOwnerDraw(true);
    PopupFilterMenu->OnPopup = [this](TObject* S) { PopupFilterMenuPopup(S); };
    // One handler shared by every filter item; it reads the clicked item's tag to know which
    // filter was chosen.
    auto Filter = [this](TObject* S) { FilterMenuItemClick(S); };
    // Items of the library's look, or plain ones, under a parent with a caption and tag.
    auto Item = [this](TMenuItem* Parent, bool Own, const char16_t* Caption, int Tag, TNotifyEvent Click) {
        // Own picks the library's item class or a plain one; the form owns each item and Parent
        // adds it to its submenu.
        TMenuItem* I = Own ? new TdaMenuItem(this) : new TMenuItem(this);
        I->SetCaption(Caption);
        I->SetTag(Tag);
        I->OnClick = std::move(Click);
        Parent->Add(I);
        return I;
    };
    TMenuItem* Root = PopupFilterMenu->Items();
    SortSmallesttoLargest1 =
        Item(Root, true, u"&Sort Smallest to Largest", 0, [this](TObject*) { SortAscending(); });
    SortLargesttoSmallest1 =
        Item(Root, true, u"S&ort Largest to Smallest", 0, [this](TObject*) { SortDescending(); });
    N1 = Item(Root, true, u"-", 0, nullptr);
    ClearFilter1 = Item(Root, true, u"C&lear Filter", 0, [this](TObject* S) { ClearFilter1Click(S); });
    NumberFilters1 = Item(Root, true, u"Number &Filters", 0, nullptr);
    Equals1 = Item(NumberFilters1, true, u"&Equals...", 1, Filter);
    Doesnotequal1 = Item(NumberFilters1, true, u"Does &Not Equal...", 2, Filter);
    LessThan1 = Item(NumberFilters1, true, u"&Less Than...", 3, Filter);
    GreaterThan1 = Item(NumberFilters1, true, u"&Greater Than...", 4, Filter);
    Between1 = Item(NumberFilters1, true, u"Bet&ween...", 5, Filter);
    // The date submenu starts hidden; the pop-up handler shows it only for date and time fields.
    DateFilters1 = Item(Root, false, u"Date &Filters", 0, nullptr);
    DateFilters1->SetVisible(false);
    Equals3 = Item(DateFilters1, false, u"&Equals...", 1, Filter);
    N3 = Item(DateFilters1, false, u"-", 0, nullptr);
    Before1 = Item(DateFilters1, false, u"&Before", 3, Filter);
    After1 = Item(DateFilters1, false, u"&After", 4, Filter);
    Between2 = Item(DateFilters1, false, u"Bet&ween", 5, Filter);
    N4 = Item(DateFilters1, false, u"-", 0, nullptr);
    Tomorrow1 = Item(DateFilters1, false, u"Tomorrow", 111, Filter);
    Today1 = Item(DateFilters1, false, u"Today", 112, Filter);
    Yesterday1 = Item(DateFilters1, false, u"Yesterday", 113, Filter);
    N5 = Item(DateFilters1, false, u"-", 0, nullptr);
    NextWeek1 = Item(DateFilters1, false, u"Next Week", 114, Filter);
    ThisWeek1 = Item(DateFilters1, false, u"This Week", 115, Filter);
    LastWeek1 = Item(DateFilters1, false, u"Last Week", 116, Filter);
    N6 = Item(DateFilters1, false, u"-", 0, nullptr);
    NextMonth1 = Item(DateFilters1, false, u"Next Month", 117, Filter);
    ThisMonth1 = Item(DateFilters1, false, u"This Month", 118, Filter);
    LastMonth1 = Item(DateFilters1, false, u"Last Month", 119, Filter);
    N7 = Item(DateFilters1, false, u"-", 0, nullptr);
    NextQuarter1 = Item(DateFilters1, false, u"Next Quarter", 120, Filter);
    ThisQuarter1 = Item(DateFilters1, false, u"This Quarter", 121, Filter);
    LastQuarter1 = Item(DateFilters1, false, u"Last Quarter", 122, Filter);
    N8 = Item(DateFilters1, false, u"-", 0, nullptr);
    NextYear1 = Item(DateFilters1, false, u"Next Year", 123, Filter);
    ThisYear1 = Item(DateFilters1, false, u"This Year", 124, Filter);
    LastYear1 = Item(DateFilters1, false, u"Last Year", 125, Filter);
    TextFilters1 = Item(Root, true, u"Text &Filters", 0, nullptr);
    Equals2 = Item(TextFilters1, true, u"&Equals...", 11, Filter);
    Doesnotequal2 = Item(TextFilters1, true, u"Does &not equal...", 12, Filter);
    Startswith1 = Item(TextFilters1, true, u"Starts w&ith...", 13, Filter);
    Doesnotstartwith1 = Item(TextFilters1, true, u"D&oes not start with...", 14, Filter);
    Contains1 = Item(TextFilters1, true, u"Cont&ains...", 15, Filter);
    Doesnotcontain1 = Item(TextFilters1, true, u"&Does not contain...", 16, Filter);
    Endswith1 = Item(TextFilters1, true, u"Ends wi&th...", 17, Filter);
    Doesnotendwith1 = Item(TextFilters1, true, u"Does not end wit&h...", 18, Filter);
    N2 = Item(Root, true, u"-", 0, nullptr);
    // Hidden until the pop-up finds the grid grouped on the clicked column.
    ClearGroupBy1 = Item(Root, false, u"Clear Group By", 0, [this](TObject* S) { ClearGroupBy1Click(S); });
    ClearGroupBy1->SetVisible(false);
    GroupBy1 = Item(Root, true, u"&Group By", 0, [this](TObject* S) { GroupBy1Click(S); });
    N9 = Item(Root, false, u"-", 0, nullptr);
    AddRemoveColumns1 = Item(Root, false, u"&Columns", 0, [this](TObject* S) { AddRemoveColumns1Click(S); });
    RemoveColumn1 =
        Item(AddRemoveColumns1, false, u"Remove Column", 0, [this](TObject* S) { RemoveColumn1Click(S); });
    AddColumnsAfter1 = Item(AddRemoveColumns1, false, u"Add Columns After", 0,
                            [this](TObject* S) { AddColumnsAfter1Click(S); });
    AddColumnsBefore1 = Item(AddRemoveColumns1, false, u"Add Columns Before", 0,
                             [this](TObject* S) { AddColumnsBefore1Click(S); });

    // The filter dialog supplies Filters(); the destructor deletes it.
    auto* Dialog = new TdaFilterDialog(AOwner);
    Dialog->FieldsFetchMethod = fmUseTFields;
    FilterDialog = Dialog;
}

TdaFormGridFilterTypes::~TdaFormGridFilterTypes() {
    // Deletes the filter dialog and leaves the member null.
    delete std::exchange(FilterDialog, nullptr);
}

// ---- Lookups ----------------------------------------------------------------------------------

String TdaFormGridFilterTypes::ColumnFieldName() const {
    // An empty name when no column is set; callers pass it on as it is.
    return Column ? Column->FieldName() : String();
}

TDataSet* TdaFormGridFilterTypes::DataSet() const {
    // Null when the grid or its data source is missing, which disables sorting, grouping and
    // column adding below.
    return Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
}

TField* TdaFormGridFilterTypes::ColumnField() const {
    TDataSet* DS = DataSet();
    return DS ? DS->FindField(ColumnFieldName()) : nullptr;
}

// Linear search of the criteria by field name with daSameText; the first match wins, and
// FilterMenuItemClick keeps at most one criterion per field.
TdaFieldInfo* TdaFormGridFilterTypes::FindItem(const String& FieldName) const {
    for (int I = 0; I < Filters()->FieldInfo->Count(); ++I)
        if (daSameText(Filters()->Criterion(I)->FieldName, FieldName)) return Filters()->Criterion(I);
    return nullptr;
}

void TdaFormGridFilterTypes::RemoveCriterion(const String& FieldName) {
    // Removed from the list before it is deleted so the list never holds a freed pointer; does
    // nothing when the field has no criterion.
    if (TdaFieldInfo* C = FindItem(FieldName)) {
        Filters()->FieldInfo->Remove(C);
        delete C;
    }
}

void TdaFormGridFilterTypes::SortAscending(const String& FieldName) {
    // An empty FieldName means the clicked column; the second argument is false here and true in
    // SortDescending.
    if (Grid) Grid->Sort(FieldName.empty() ? ColumnFieldName() : FieldName, false);
}

void TdaFormGridFilterTypes::SortDescending(const String& FieldName) {
    if (Grid) Grid->Sort(FieldName.empty() ? ColumnFieldName() : FieldName, true);
}

// True when the grid's options force it, for any TClientDataSet, or for an ADO table or dataset
// whose CursorLocation property has the ordinal 1. Decides whether a sort may need no existing
// index.
bool TdaFormGridFilterTypes::IsClientCursor() const {
    if (Grid && Grid->TitleMenuAttributes()->Options().Contains(sfoClientCursor)) return true;
    TDataSet* DS = DataSet();
    if (!DS) return false;
    if (daIsKindOf(DS, u"TClientDataSet")) return true;
    return daGetOrdPropByName(DS, u"CursorLocation") == 1 &&
           (daIsKindOf(DS, u"TADOTable") || daIsKindOf(DS, u"TADODataSet"));
}

// ---- The pop-up -------------------------------------------------------------------------------

namespace {

void SetCaptionFrom(TMenuItem* Item, const String& Text) {
    // An empty localized text keeps the caption given in the constructor.
    if (!Text.empty()) Item->SetCaption(Text);
}

bool IsRange(const TdaFieldInfo* C) {
    return C && C->MatchType == fdMatchRange;
}

bool IsExact(const TdaFieldInfo* C, bool NonMatching) {
    return C && C->MatchType == fdMatchExact && C->NonMatching == NonMatching;
}

// The first field name of an index's ";"-separated list.
String FirstField(const String& Fields) {
    // Pos is 1-based: for "Name;City" P is 5 and Copy takes 4 characters, giving "Name"; with no
    // ";" P is 0 and the whole list is trimmed.
    const int P = Pos(u";", Fields);
    return Trim(P > 0 ? Copy(Fields, 1, P - 1) : Fields);
}

bool HasIndexOn(TDataSet* DS, const String& FieldName, bool Descending) {
    for (int I = 0; I < DS->IndexDefs().Count(); ++I) {
        const TIndexDef& D = DS->IndexDefs()[I];
        // Matches only when the index's descending flag equals Descending and its first field is
        // FieldName, so a later field of a compound index never counts.
        if (bool(D.Options & ixDescending) == Descending && SameText(FirstField(D.Fields), FieldName))
            return true;
    }
    return false;
}

} // namespace

void TdaFormGridFilterTypes::PopupFilterMenuPopup(TObject* /*Sender*/) {
    const TdaGridTitleMenuIntl* T = daGlobalIntl->GridTitleMenu();
    SetCaptionFrom(SortSmallesttoLargest1, T->SortSmallesttoLargestCaption);
    SetCaptionFrom(SortLargesttoSmallest1, T->SortLargesttoSmallestCaption);
    SetCaptionFrom(ClearFilter1, T->ClearFilterCaption);
    SetCaptionFrom(NumberFilters1, T->NumberFiltersCaption);
    SetCaptionFrom(Equals1, T->NumberFiltersCaptionEquals);
    SetCaptionFrom(Doesnotequal1, T->NumberFiltersCaptionDoesNotEqual);
    SetCaptionFrom(LessThan1, T->NumberFiltersCaptionLessThan);
    SetCaptionFrom(GreaterThan1, T->NumberFiltersCaptionGreaterThan);
    SetCaptionFrom(Between1, T->NumberFiltersCaptionBetween);
    SetCaptionFrom(DateFilters1, T->DateFiltersCaption);
    SetCaptionFrom(Equals3, T->DateFiltersCaptionEquals);
    SetCaptionFrom(Before1, T->DateFiltersCaptionBefore);
    SetCaptionFrom(After1, T->DateFiltersCaptionAfter);
    SetCaptionFrom(Between2, T->DateFiltersCaptionBetween);
    const String* RelativeTexts[] = {&T->DateFiltersCaptionTomorrow,    &T->DateFiltersCaptionToday,
                                     &T->DateFiltersCaptionYesterday,   &T->DateFiltersCaptionNextWeek,
                                     &T->DateFiltersCaptionThisWeek,    &T->DateFiltersCaptionLastWeek,
                                     &T->DateFiltersCaptionNextMonth,   &T->DateFiltersCaptionThisMonth,
                                     &T->DateFiltersCaptionLastMonth,   &T->DateFiltersCaptionNextQuarter,
                                     &T->DateFiltersCaptionThisQuarter, &T->DateFiltersCaptionLastQuarter,
                                     &T->DateFiltersCaptionNextYear,    &T->DateFiltersCaptionThisYear,
                                     &T->DateFiltersCaptionLastYear};
    TMenuItem* RelativeItems[] = {Tomorrow1,    Today1,       Yesterday1, NextWeek1,  ThisWeek1,
                                  LastWeek1,    NextMonth1,   ThisMonth1, LastMonth1, NextQuarter1,
                                  ThisQuarter1, LastQuarter1, NextYear1,  ThisYear1,  LastYear1};
    // The two arrays are parallel and both hold 15 entries in tag order 111 to 125.
    for (int I = 0; I < 15; ++I)
        SetCaptionFrom(RelativeItems[I], *RelativeTexts[I]);
    SetCaptionFrom(TextFilters1, T->TextFiltersCaption);
    SetCaptionFrom(Equals2, T->TextFiltersCaptionEquals);
    SetCaptionFrom(Doesnotequal2, T->TextFiltersCaptionDoesNotEqual);
    SetCaptionFrom(Startswith1, T->TextFiltersCaptionStartsWith);
    SetCaptionFrom(Doesnotstartwith1, T->TextFiltersCaptionDoesNotStartWith);
    SetCaptionFrom(Contains1, T->TextFiltersCaptionContains);
    SetCaptionFrom(Doesnotcontain1, T->TextFiltersCaptionDoesNotContain);
    SetCaptionFrom(ClearGroupBy1, T->ClearGroupByCaption);
    SetCaptionFrom(AddRemoveColumns1, T->ColumnsCaption);
    SetCaptionFrom(RemoveColumn1, T->ColumnsCaptionRemove);
    SetCaptionFrom(AddColumnsAfter1, T->ColumnsCaptionAddAfter);
    SetCaptionFrom(AddColumnsBefore1, T->ColumnsCaptionAddBefore);
    // Captions are set even without a grid; everything after depends on it.
    if (!Grid) return;

    const TdaSortFilterOptions O = Grid->TitleMenuAttributes()->Options();
    // Binds the criteria to the grid's data source before the column's criterion is looked up.
    Filters()->SetDataSource(Grid->DataSource());
    bool CanAsc = true, CanDesc = true, CanGroup = true;
    AddRemoveColumns1->SetVisible(O.Contains(sfoSelectColumns));
    N9->SetVisible(O.Contains(sfoSelectColumns));
    const String Name = ColumnFieldName();
    TField* Field = ColumnField();
    TDataSet* DS = DataSet();
    const bool Blob = Field && Field->IsBlob();
    // Blob fields, and columns whose field or dataset is missing, can be neither sorted nor
    // grouped.
    if (Blob || !Field || !DS) {
        CanAsc = CanDesc = CanGroup = false;
    } else {
        // Overridden at the end by the enabled state derived from CanDesc.
        SortLargesttoSmallest1->SetEnabled(O.Contains(sfoSortDescending));
        if (!O.Contains(sfoSortDescending))
            CanDesc = false;
        else
            CanDesc = HasIndexOn(DS, Name, true) || (IsClientCursor() && O.Contains(sfoCreateIndexes));
        String Caption = daGlobalIntl->GridTitleMenu()->GroupByCaption;
        // A localized prefix is joined to the display name as it stands, so it must carry its own
        // trailing space; without one the text becomes "Group By " plus the name, e.g. "Group By
        // Amount".
        Caption = Caption.empty() ? u"Group By " + Field->DisplayName() : Caption + Field->DisplayName();
        GroupBy1->SetCaption(Caption);
        GroupBy1->SetChecked(daSameText(Grid->GroupFieldName(), Name));
        ClearGroupBy1->SetVisible(GroupBy1->Checked());
        if (!O.Contains(sfoSortAscending))
            CanAsc = false;
        else
            CanAsc = IsClientCursor() || HasIndexOn(DS, Name, false);
        CanGroup = O.Contains(sfoGrouping);
        // The grid's handlers get the last word and may clear these flags.
        if (Grid->OnCanGroup) Grid->OnCanGroup(Grid, Name, CanGroup);
        if (Grid->OnCanSort) {
            Grid->OnCanSort(Grid, Name, false, CanAsc);
            Grid->OnCanSort(Grid, Name, true, CanDesc);
        }
        TIndexDef Active;
        SortSmallesttoLargest1->SetChecked(false);
        SortLargesttoSmallest1->SetChecked(false);
        // The check mark follows the active index's first field and direction; failing that, a
        // column leading IndexFieldNames counts as sorted ascending.
        if (daGetActiveIndexDef(DS, Active) && daSameText(FirstField(Active.Fields), Name)) {
            (Active.Options & ixDescending ? SortLargesttoSmallest1 : SortSmallesttoLargest1)
                ->SetChecked(true);
        } else if (daSameText(FirstField(DS->IndexFieldNames()), Name)) {
            SortSmallesttoLargest1->SetChecked(true);
        }
    }
    // Grouping marks are cleared only for blob or missing fields; a missing dataset alone keeps
    // them.
    if (Blob || !Field) {
        ClearGroupBy1->SetVisible(false);
        GroupBy1->SetChecked(false);
    }
    SortSmallesttoLargest1->SetEnabled(CanAsc);
    SortLargesttoSmallest1->SetEnabled(CanDesc);
    // Group By stays visible but disabled while the grid is already grouped on this column.
    GroupBy1->SetEnabled(CanGroup && !GroupBy1->Checked());
    SortSmallesttoLargest1->SetVisible(CanAsc);
    SortLargesttoSmallest1->SetVisible(CanDesc);
    GroupBy1->SetVisible(CanGroup);

    // Filters.
    TdaFieldInfo* C = FindItem(Name);
    // Any criterion on the column enables Clear Filter and checks all three submenus; only the one
    // matching the field type is visible.
    ClearFilter1->SetEnabled(C != nullptr);
    for (TMenuItem* Sub : {NumberFilters1, DateFilters1, TextFilters1})
        Sub->SetChecked(C != nullptr);
    if (O.Contains(sfoFilter) && Field) {
        const TFieldType FT = Field->DataType();
        const bool Text =
            FT == ftString || FT == ftBlob || FT == ftMemo || FT == ftWideString || FT == ftWideMemo;
        // Large integers too: every integer column an SQL query computes is one.
        const bool Number = FT == ftSmallint || FT == ftInteger || FT == ftWord || FT == ftLargeint ||
                            FT == ftFloat || FT == ftCurrency || FT == ftBCD || FT == ftFMTBcd;
        const bool Date = FT == ftDate || FT == ftTime || FT == ftDateTime || FT == ftTimeStamp;
        // The type classes are exclusive, so at most one filter submenu is shown; OnCanFilter may
        // hide all of them.
        bool CanFilter = Text || Number || Date;
        if (Grid->OnCanFilter) Grid->OnCanFilter(Grid, Name, CanFilter);
        TextFilters1->SetVisible(CanFilter && Text);
        NumberFilters1->SetVisible(CanFilter && Number);
        DateFilters1->SetVisible(CanFilter && Date);
        ClearFilter1->SetVisible(CanFilter);
    } else {
        for (TMenuItem* Sub : {NumberFilters1, DateFilters1, TextFilters1, ClearFilter1})
            Sub->SetVisible(false);
    }

    // Check marks from the column's criterion.
    const bool Range = IsRange(C);
    const bool HasMin = Range && !C->MinValue.empty(), HasMax = Range && !C->MaxValue.empty();
    auto RangeMarks = [&](TMenuItem* Less, TMenuItem* Greater, TMenuItem* Between) {
        Less->SetChecked(Range && !HasMin && HasMax);
        Greater->SetChecked(Range && HasMin && !HasMax);
        Between->SetChecked(Range && HasMin && HasMax);
    };
    Equals1->SetChecked(IsExact(C, false));
    Doesnotequal1->SetChecked(IsExact(C, true));
    RangeMarks(LessThan1, GreaterThan1, Between1);
    // Relative criteria carry their item's tag, so exactly the relative item with that tag is
    // checked and the explicit date items are cleared.
    const bool Relative = C && C->Tag >= tagTomorrow && C->Tag <= tagLastYear;
    for (TMenuItem* R : RelativeItems)
        R->SetChecked(Relative && R->Tag() == C->Tag);
    Equals3->SetChecked(!Relative && IsExact(C, false));
    if (Relative) {
        Before1->SetChecked(false);
        After1->SetChecked(false);
        Between2->SetChecked(false);
    } else {
        RangeMarks(Before1, After1, Between2);
    }
    Equals2->SetChecked(IsExact(C, false));
    Doesnotequal2->SetChecked(IsExact(C, true));
    // Text items are checked only when the criterion has a value and both its match type and its
    // non-matching flag agree.
    auto TextMark = [&](TMenuItem* Item, TdaFilterMatchType Type, bool NonMatching) {
        Item->SetChecked(C && !C->FilterValue.empty() && C->MatchType == Type &&
                         C->NonMatching == NonMatching);
    };
    TextMark(Startswith1, fdMatchStart, false);
    TextMark(Doesnotstartwith1, fdMatchStart, true);
    TextMark(Contains1, fdMatchAny, false);
    TextMark(Doesnotcontain1, fdMatchAny, true);
    TextMark(Endswith1, fdMatchEnd, false);
    TextMark(Doesnotendwith1, fdMatchEnd, true);

    // Raised last so the handler sees the items in their final state.
    if (Grid->OnPopupTitleDropDown) Grid->OnPopupTitleDropDown(Grid, PopupFilterMenu);
}

// ---- Commands ---------------------------------------------------------------------------------

void TdaFormGridFilterTypes::RelativeDateRange(int Tag, TDateTime Today, TDateTime& First, TDateTime& Last) {
    // Drops the time part so every result is a whole date.
    const TDateTime D = std::floor(double(Today));
    Word Y, M, Day;
    DecodeDate(D, Y, M, Day);
    // Normalizes a month outside 1 to 12 into the neighbouring year, e.g. month 0 of year Y
    // becomes month 12 of Y-1 and month 13 becomes month 1 of Y+1, then returns that month's first
    // and last day.
    auto Month = [](int Year, int Mon, TDateTime& A, TDateTime& B) {
        while (Mon < 1)
            Mon += 12, --Year;
        while (Mon > 12)
            Mon -= 12, ++Year;
        A = EncodeDate(Year, Mon, 1);
        B = EncodeDate(Year, Mon, DaysInMonth(Year, Mon));
    };
    auto Quarter = [&](int Shift, TDateTime& A, TDateTime& B) {
        // First month of the current quarter moved by Shift quarters: for M 5 it is 4, Shift 1
        // gives 7; for M 2 and Shift -1 it gives -2, which the loop turns into month 10 of the
        // previous year.
        int QMonth = (M - 1) / 3 * 3 + 1 + 3 * Shift, Year = Y; // the quarter's first month
        while (QMonth < 1)
            QMonth += 12, --Year;
        while (QMonth > 12)
            QMonth -= 12, ++Year;
        TDateTime Unused;
        Month(Year, QMonth, A, Unused);
        // The quarter ends on the last day of its third month; the first month is at most 10, so
        // that month stays in the same year.
        Month(Year, QMonth + 2, Unused, B);
    };
    // DayOfWeek returns 1 for Sunday, so weeks here run from Sunday to Saturday.
    const TDateTime Sunday = D - (DayOfWeek(D) - 1);
    switch (Tag) {
    case 111:
        First = Last = D + 1;
        break;
    case 112:
        First = Last = D;
        break;
    case 113:
        First = Last = D - 1;
        break;
    case 114:
        First = Sunday + 7, Last = Sunday + 13;
        break;
    case 115:
        First = Sunday, Last = Sunday + 6;
        break;
    case 116:
        First = Sunday - 7, Last = Sunday - 1;
        break;
    case 117:
        Month(Y, M + 1, First, Last);
        break;
    case 118:
        Month(Y, M, First, Last);
        break;
    case 119:
        Month(Y, M - 1, First, Last);
        break;
    case 120:
        Quarter(1, First, Last);
        break;
    case 121:
        Quarter(0, First, Last);
        break;
    case 122:
        Quarter(-1, First, Last);
        break;
    case 123:
        First = EncodeDate(Y + 1, 1, 1), Last = EncodeDate(Y + 1, 12, 31);
        break;
    case 124:
        First = EncodeDate(Y, 1, 1), Last = EncodeDate(Y, 12, 31);
        break;
    case 125:
        First = EncodeDate(Y - 1, 1, 1), Last = EncodeDate(Y - 1, 12, 31);
        break;
    // An unknown tag yields today as a one-day range.
    default:
        First = Last = D;
        break;
    }
}

// Handles every tagged filter item: relative dates are computed directly, the other tags prompt
// for values prefilled from a matching old criterion, and the result replaces the column's old
// criterion.
void TdaFormGridFilterTypes::FilterMenuItemClick(TObject* Sender) {
    auto* Item = dynamic_cast<TMenuItem*>(Sender);
    if (!Item || !Grid || !Column) return;
    const int T = Item->Tag();
    const String Name = ColumnFieldName();
    TdaFieldInfo* Old = FindItem(Name);
    auto* Made = new TdaFieldInfo;
    // The new criterion is owned here until it is released into the list, so the early return on
    // Cancel frees it.
    std::unique_ptr<TdaFieldInfo> New(Made);
    New->FieldName = Name;
    New->DisplayLabel = Name;
    if (T >= tagTomorrow && T <= tagLastYear) {
        TDateTime First, Last;
        RelativeDateRange(T, Date(), First, Last);
        New->Tag = T;
        // Tomorrow, Today and Yesterday become an exact match on one date string; the others
        // become a range from First to Last.
        if (T <= 113) {
            New->MatchType = fdMatchExact;
            New->FilterValue = DateToStr(First);
        } else {
            New->MatchType = fdMatchRange;
            New->MinValue = DateToStr(First);
            New->MaxValue = DateToStr(Last);
        }
    } else {
        // The prompt comes from the clicked caption: "&Less Than..." becomes "less than" and, with
        // the column label, "Amount less than".
        String Prompt = LowerCase(StripHotkey(Item->Caption()));
        while (!Prompt.empty() && Prompt.back() == u'.')
            Prompt.pop_back();
        Prompt = Column->DisplayLabel() + u" " + Prompt;
        String Value1, Value2;
        // Prefill only from an old criterion of the same kind, so switching from Between to Less
        // Than starts empty.
        const bool Range = IsRange(Old);
        switch (T) {
        case 1:
        case 11:
            if (IsExact(Old, false)) Value1 = Old->FilterValue;
            break;
        case 2:
        case 12:
            if (IsExact(Old, true)) Value1 = Old->FilterValue;
            break;
        case 3:
            if (Range && !Old->MaxValue.empty() && Old->MinValue.empty()) Value1 = Old->MaxValue;
            break;
        case 4:
            if (Range && !Old->MinValue.empty() && Old->MaxValue.empty()) Value1 = Old->MinValue;
            break;
        case 5:
            if (Range) Value1 = Old->MinValue, Value2 = Old->MaxValue;
            break;
        default:
            if (T >= 13 && T <= 18 && Old) {
                const TdaFilterMatchType Want = T <= 14 ? fdMatchStart : T <= 16 ? fdMatchAny : fdMatchEnd;
                // Even text tags (14, 16, 18) are the negated items, so the old value is reused
                // only when its non-matching flag agrees.
                if (Old->MatchType == Want && Old->NonMatching == (T % 2 == 0)) Value1 = Old->FilterValue;
            }
        }
        TField* Field = ColumnField();
        // Between asks for two values; every other tag asks for one.
        const bool Ok = T == 5 ? daInputTwoStrings(this, Field, Prompt, Value1, Value2)
                               : daInputString(this, Field, Prompt, Value1);
        // On Cancel the old criterion stays in place untouched.
        if (!Ok) return;
        switch (T) {
        case 1:
        case 11:
        case 2:
        case 12:
            New->MatchType = fdMatchExact;
            New->FilterValue = Value1;
            New->NonMatching = T == 2 || T == 12;
            break;
        case 3:
            New->MatchType = fdMatchRange, New->MaxValue = Value1;
            break;
        case 4:
            New->MatchType = fdMatchRange, New->MinValue = Value1;
            break;
        case 5:
            New->MatchType = fdMatchRange, New->MinValue = Value1, New->MaxValue = Value2;
            break;
        default:
            // Tags 13 and 14 mean starts with, 15 and 16 contains, 17 and 18 ends with; e.g. 16
            // gives contains with NonMatching set.
            New->MatchType = T <= 14 ? fdMatchStart : T <= 16 ? fdMatchAny : fdMatchEnd;
            New->FilterValue = Value1;
            New->NonMatching = T % 2 == 0;
        }
    }
    // Removing the old criterion before adding keeps one criterion per field, which FindItem
    // relies on.
    RemoveCriterion(Name);
    Filters()->FieldInfo->Add(New.release());
    Filters()->ApplyFilter();
    Grid->InvalidateTitles();
}

void TdaFormGridFilterTypes::ClearFilter1Click(TObject*) {
    // Still re-applies the filter when the column had no criterion.
    RemoveCriterion(ColumnFieldName());
    Filters()->ApplyFilter();
    if (Grid) Grid->InvalidateTitles();
}

void TdaFormGridFilterTypes::GroupBy1Click(TObject*) {
    if (!Grid || !Column) return;
    const String Name = ColumnFieldName();
    bool DoDefault = true;
    // The grid's handler may cancel the grouping by clearing DoDefault.
    if (Grid->OnBeforeMenuGroup) Grid->OnBeforeMenuGroup(Grid, Name, DoDefault);
    if (!DoDefault) return;
    Grid->SetGroupFieldName(Name);
    // The grouped column moves to the first position and the rows are then sorted ascending on it.
    Column->SetIndex(0);
    Grid->ApplySelected();
    SortAscending(Name);
    Grid->Invalidate();
}

void TdaFormGridFilterTypes::ClearGroupBy1Click(TObject*) {
    if (!Grid) return;
    bool DoDefault = true;
    if (Grid->OnBeforeMenuClearGroup) Grid->OnBeforeMenuClearGroup(Grid, DoDefault);
    // An empty group field name ends the grouping.
    if (DoDefault) Grid->SetGroupFieldName(String());
}

void TdaFormGridFilterTypes::RemoveColumn1Click(TObject*) {
    if (!Grid || !Column) return;
    bool DoDefault = true;
    if (Grid->OnBeforeMenuColumnRemove) Grid->OnBeforeMenuColumnRemove(Grid, ColumnFieldName(), DoDefault);
    // The column is hidden, not deleted, so it can be added again later.
    if (DoDefault)
        if (TdaColumn* C = Grid->ColumnByName(ColumnFieldName())) C->SetVisible(false);
}

void TdaFormGridFilterTypes::AddColumns(bool InsertBefore) {
    if (!Grid) return;
    bool DoDefault = true;
    if (Grid->OnBeforeMenuColumnAdd)
        Grid->OnBeforeMenuColumnAdd(Grid, ColumnFieldName(), InsertBefore, DoDefault);
    // Opens the column chooser anchored at the clicked column, inserting before or after it.
    if (DoDefault) Grid->ExecuteSelectGridColumnsDialog(ColumnFieldName(), InsertBefore);
}

void TdaFormGridFilterTypes::AddColumnsAfter1Click(TObject*) {
    AddColumns(false);
}

void TdaFormGridFilterTypes::AddColumnsBefore1Click(TObject*) {
    AddColumns(true);
}

// Enables the two add items only if some dataset field has no visible column and the grid's
// DoOnAddSelectColumn allows it; the loop stops at the first such field.
void TdaFormGridFilterTypes::AddRemoveColumns1Click(TObject*) {
    bool CanAdd = false;
    if (TDataSet* DS = DataSet(); DS && Grid) {
        for (int I = 0; I < DS->FieldCount() && !CanAdd; ++I) {
            TField* F = DS->Fields()[I];
            TdaColumn* C = Grid->ColumnByName(F->FieldName());
            if (C && C->Visible()) continue;
            String Groups;
            bool May = true;
            Grid->DoOnAddSelectColumn(F, Groups, May);
            CanAdd = May;
        }
    }
    AddColumnsAfter1->SetEnabled(CanAdd);
    AddColumnsBefore1->SetEnabled(CanAdd);
}
