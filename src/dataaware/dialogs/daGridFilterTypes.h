#pragma once
// The grid's title drop-down menu: sorting, number, text and date filters, grouping and the
// column commands for the column whose title glyph was pressed. The form is never shown; each
// filter command replaces the column's criterion in the form's filter dialog and applies them
// all, so filters on several columns combine.

#include "dataaware/dialogs/daFilterDlg.h"
#include "dataaware/grids/daGridTitleMenu.h"
#include "platform/gui/ImgList.h"

class TdaFormGridFilterTypes : public TdaGridTitleMenuForm {
    DECLARE_CLASS(TdaFormGridFilterTypes, TdaGridTitleMenuForm)
public:
    explicit TdaFormGridFilterTypes(TComponent* AOwner);
    ~TdaFormGridFilterTypes() override;

    TImageList* ImageList1;
    TPopupMenu* PopupFilterMenu;
    TMenuItem *SortSmallesttoLargest1, *SortLargesttoSmallest1, *N1, *ClearFilter1;
    TMenuItem *NumberFilters1, *Equals1, *Doesnotequal1, *LessThan1, *GreaterThan1, *Between1;
    TMenuItem *DateFilters1, *Equals3, *N3, *Before1, *After1, *Between2;
    TMenuItem *N4, *Tomorrow1, *Today1, *Yesterday1, *N5, *NextWeek1, *ThisWeek1, *LastWeek1;
    TMenuItem *N6, *NextMonth1, *ThisMonth1, *LastMonth1, *N7, *NextQuarter1, *ThisQuarter1, *LastQuarter1;
    TMenuItem *N8, *NextYear1, *ThisYear1, *LastYear1;
    TMenuItem *TextFilters1, *Equals2, *Doesnotequal2, *Startswith1, *Doesnotstartwith1, *Contains1,
        *Doesnotcontain1, *Endswith1, *Doesnotendwith1;
    TMenuItem *N2, *ClearGroupBy1, *GroupBy1, *N9, *AddRemoveColumns1, *RemoveColumn1, *AddColumnsAfter1,
        *AddColumnsBefore1;
    // A TdaFilterDialog owned by the grid, freed with the form.
    TComponent* FilterDialog = nullptr;

    TPopupMenu* TitleMenu() const override { return PopupFilterMenu; }
    bool IsFieldFiltered(const String& FieldName) const override { return FindItem(FieldName) != nullptr; }
    TdaFilterDialog* Filters() const { return static_cast<TdaFilterDialog*>(FilterDialog); }
    // The first criterion of the field (names compared without case); null when none.
    TdaFieldInfo* FindItem(const String& FieldName) const;
    void SortAscending(const String& FieldName = String());
    void SortDescending(const String& FieldName = String());
    bool IsClientCursor() const;

    void PopupFilterMenuPopup(TObject* Sender);
    void FilterMenuItemClick(TObject* Sender);
    void ClearFilter1Click(TObject* Sender);
    void GroupBy1Click(TObject* Sender);
    void ClearGroupBy1Click(TObject* Sender);
    void RemoveColumn1Click(TObject* Sender);
    void AddColumnsAfter1Click(TObject* Sender);
    void AddColumnsBefore1Click(TObject* Sender);
    void AddRemoveColumns1Click(TObject* Sender);

    // The first and last day of a relative-date command (tags 111 to 125) for the day Today.
    static void RelativeDateRange(int Tag, TDateTime Today, TDateTime& First, TDateTime& Last);

private:
    String ColumnFieldName() const;
    TDataSet* DataSet() const;
    TField* ColumnField() const;
    void RemoveCriterion(const String& FieldName);
    void AddColumns(bool InsertBefore);
};
