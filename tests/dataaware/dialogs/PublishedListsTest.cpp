// What each published class of the data-aware library offers to form definitions and to the
// by-name routines: every name of its list, in order, with its value in a new instance; the
// stored ones written as a form definition and read back; controls declared in a definition
// loaded onto a form and shown.
#include "DialogFixture.h"

#include "support/GraphicsTestSupport.h"
#include "support/PublishedTestSupport.h"
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"

#include "dataaware/dialogs/daFilterDlg.h"
#include "dataaware/dialogs/daLocateDlg.h"
#include "dataaware/dialogs/daLookupDlg.h"
#include "dataaware/dialogs/daRecordView.h"
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDBNavigator.h"
#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/edits/daHistoryList.h"
#include "dataaware/edits/daIncSearch.h"
#include "dataaware/edits/daKeyCombo.h"
#include "dataaware/edits/daMonthCal.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "dataaware/grids/daGridExport.h"
#include "dataaware/grids/daGridIniAttributes.h"
#include "dataaware/grids/daTreeView.h"
#include "dataaware/richtext/daMemoDlg.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/base/DateTime.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Mask.h"

#include <gtest/gtest.h>

namespace {

// The names of a published masked edit of the library, in their order (without EditAlignment
// where the class keeps it public).
std::vector<TPublishedName> EditNames(bool WithEditAlignment) {
    // Entries follow the order in which the class's list is checked: Anchors through DataSource
    // here, then EditAlignment when the caller asks for it, then the closing block below. An entry
    // with two texts carries a name and the value text a new instance should show. An entry with a
    // single text carries the name alone. This first block holds 52 names, so EditNames(true)
    // yields 52 + 1 + 14 = 67 entries and EditNames(false) yields 66.
    std::vector<TPublishedName> N{{u"Anchors"},
                                  {u"AutoSelect", u"True"},
                                  {u"AutoSize", u"True"},
                                  {u"BevelEdges"},
                                  {u"BevelInner"},
                                  {u"BevelKind"},
                                  {u"BevelOuter"},
                                  {u"BiDiMode"},
                                  {u"BorderStyle", u"bsSingle"},
                                  {u"CharCase", u"ecNormal"},
                                  {u"Color"},
                                  {u"Constraints"},
                                  {u"Ctl3D"},
                                  {u"DragCursor"},
                                  {u"DragMode"},
                                  {u"Enabled"},
                                  {u"Font"},
                                  {u"ImeMode", u"imDontCare"},
                                  {u"ImeName", u""},
                                  {u"MaxLength", u"0"},
                                  {u"ParentBiDiMode"},
                                  {u"ParentColor"},
                                  {u"ParentCtl3D"},
                                  {u"ParentFont"},
                                  {u"ParentShowHint"},
                                  {u"PasswordChar"},
                                  {u"PopupMenu"},
                                  {u"ShowHint"},
                                  {u"TabOrder"},
                                  {u"TabStop"},
                                  {u"Touch", u"TTouchManager"},
                                  {u"Visible"},
                                  {u"OnChange"},
                                  {u"OnClick"},
                                  {u"OnDblClick"},
                                  {u"OnDragDrop"},
                                  {u"OnDragOver"},
                                  {u"OnEndDrag"},
                                  {u"OnEnter"},
                                  {u"OnExit"},
                                  {u"OnGesture"},
                                  {u"OnKeyDown"},
                                  {u"OnKeyPress"},
                                  {u"OnKeyUp"},
                                  {u"OnMouseDown"},
                                  {u"OnMouseMove"},
                                  {u"OnMouseUp"},
                                  {u"Controller"},
                                  {u"DisableThemes", u"False"},
                                  {u"AutoFillDate", u"True"},
                                  {u"DataField", u""},
                                  {u"DataSource"}};
    // EditAlignment sits between DataSource and Frame, so it has to be pushed before the closing
    // block is appended; pushing it last would put it out of order. TdaDBEdit asks for it.
    // TdaDBComboBox passes false and instead names EditAlignment among its public-only names.
    if (WithEditAlignment) N.push_back({u"EditAlignment", u"eaLeftAlignEditing"});
    // The remaining 14 names are appended one at a time after the optional entry and keep their
    // written order. Each element of the initializer list is copied into More and then pushed onto
    // N.
    for (TPublishedName More : std::initializer_list<TPublishedName>{{u"Frame"},
                                                                     {u"Picture"},
                                                                     {u"RegexMask"},
                                                                     {u"ReadOnly", u"False"},
                                                                     {u"MaskStoreLiteralTemplate", u"False"},
                                                                     {u"ShowVertScrollBar", u"False"},
                                                                     {u"UnboundDataType", u"daDefault"},
                                                                     {u"UnboundAlignment", u"taLeftJustify"},
                                                                     {u"UsePictureMask", u"True"},
                                                                     {u"WantReturns", u"False"},
                                                                     {u"WordWrap", u"False"},
                                                                     {u"OnMouseEnter"},
                                                                     {u"OnMouseLeave"},
                                                                     {u"OnCheckValue"}})
        N.push_back(More);
    // Returned by value, so every caller gets its own vector and can extend it with Joined without
    // changing another entry's list.
    return N;
}

// Appends B to a copy of A and keeps both orders. Braced lists of names resolve to this overload.
// For the combo box, Joined(EditNames(false), ...) with its 26 names gives 66 + 26 = 92 entries,
// with the shared edit names first.
std::vector<TPublishedName> Joined(std::vector<TPublishedName> A, std::initializer_list<TPublishedName> B) {
    A.insert(A.end(), B);
    return A;
}

// The same join for a vector built elsewhere, such as the one DialogSettings() returns. The lookup
// combo dialog's 9 names plus the 17 shared ones give 26 entries. The search dialog nests two
// joins, 5 + 17 + 4 = 26, so its own closing names land after the shared block.
std::vector<TPublishedName> Joined(std::vector<TPublishedName> A, const std::vector<TPublishedName>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// The settings the search and lookup dialogs share, after their caption.
std::vector<TPublishedName> DialogSettings() {
    // Both dialogs that use this block splice it directly after their Caption entry, so its 17
    // entries keep a fixed place in both lists. A change here alters the expected lists of the
    // search dialog and of the lookup combo dialog together. MaxHeight is the only entry in the
    // block with a non-zero number as its start text.
    return {{u"MaxWidth", u"0"},
            {u"MaxHeight", u"209"},
            {u"UserButton1Caption", u""},
            {u"UserButton2Caption", u""},
            {u"OnUserButton1Click"},
            {u"OnUserButton2Click"},
            {u"OnInitDialog"},
            {u"OnCloseDialog"},
            {u"OnSortChange"},
            {u"PictureMaskFromField", u"False"},
            {u"ControlType", u""},
            {u"PictureMasks", u""},
            {u"ControlInfoInDataset", u"True"},
            {u"PictureMaskFromDataset", u"True"},
            {u"Selected", u""},
            {u"CharCase", u"ecNormal"},
            {u"UseTFields", u"True"}};
}

// Builds the whole table afresh on each call. Each entry holds four things: a class; a second
// class (TCustomGrid for the grid and the lookup list, TComponent for the dialogs, TPersistent for
// the settings objects, TdaSpeedButton for the navigator button); the published names in order
// with their value texts; and the names kept out of the published list, each with a reason. The 43
// entries are all checked for their lists, and those whose class inherits from TComponent are also
// checked for their start values.
std::vector<TPublishedList> Lists() {
    // Several settings objects that components hold have entries of their own further down.
    // Examples are TdaFormPosition for the record view's FormPosition and the rich edit's
    // EditorPosition, TdaRTFHeaderFooter for PrintHeader and PrintFooter, and TdaCalendarOptions
    // for the picker's CalendarAttributes; in these owners' lists that name carries the class name
    // as its value text. Excluded names can give an explanation instead of public only, as
    // TdaKeyCombo does for DataField, Items, MapList and HistoryList.
    return {
        {TdaDBGrid::StaticClass(),
         TCustomGrid::StaticClass(),
         {{u"DisableThemes", u"False"},
          {u"MemoAttributes", u"[mSizeable,mWordWrap]"},
          {u"IniAttributes"},
          {u"TitleColor"},
          {u"FixedCols", u"0"},
          {u"DataSource"},
          {u"LoadAllRTF", u"False"},
          {u"ExportOptions"},
          {u"OnMemoOpen"},
          {u"OnMemoClose"},
          {u"OnMultiSelectRecord"},
          {u"OnMultiSelectAllRecords"},
          {u"OnCreateDateTimePicker"},
          {u"OnExportField"},
          {u"OnExportSYLKFormat"},
          {u"DittoAttributes"},
          {u"DisableThemesInTitle", u"False"},
          {u"LineStyle", u"glsDynamic"},
          {u"ControlInfoInDataset", u"True"},
          {u"ControlType", u""},
          {u"PictureMaskFromDataSet", u"True"},
          {u"PictureMasks", u""},
          {u"RegexMasks", u""},
          {u"Selected", u""},
          {u"OnLeftColChanged"},
          {u"OnRowChanged"},
          {u"OnCellChanged"},
          {u"ShowHorzScrollBar"},
          {u"ShowVertScrollBar", u"True"},
          {u"EditControlOptions", u"[ecoSearchOwnerForm]"},
          {u"IndicatorButton"},
          {u"Anchors"},
          {u"BiDiMode"},
          {u"ParentBiDiMode"},
          {u"Align"},
          {u"BorderStyle", u"bsSingle"},
          {u"Color"},
          {u"Constraints"},
          {u"Ctl3D"},
          {u"DefaultDrawing", u"True"},
          {u"DragCursor"},
          {u"DragMode"},
          {u"EditCalculated", u"False"},
          {u"Enabled"},
          {u"Font"},
          {u"ImeMode", u"imDontCare"},
          {u"ImeName", u""},
          {u"KeyOptions", u"[dgAllowDelete,dgAllowInsert]"},
          {u"MultiSelectOptions", u"[]"},
          {u"Options", u"[dgEditing,dgTitles,dgIndicator,dgColumnResize,dgColLines,dgRowLines,dgTabs,"
                       u"dgConfirmDelete,dgCancelOnExit,dgWordWrap]"},
          {u"ParentColor"},
          {u"ParentCtl3D"},
          {u"ParentFont"},
          {u"ParentShowHint"},
          {u"PopupMenu"},
          {u"ReadOnly", u"False"},
          {u"RowHeightPercent", u"100"},
          {u"ShowHint"},
          {u"TabOrder"},
          {u"TabStop"},
          {u"TitleAlignment"},
          {u"TitleFont"},
          {u"TitleLines"},
          {u"TitleButtons"},
          {u"UseTFields", u"True"},
          {u"Visible"},
          {u"LineColors"},
          {u"TitleMenuAttributes"},
          {u"OnCalcCellColors"},
          {u"OnCalcTitleAttributes"},
          {u"OnColWidthChanged"},
          {u"OnDrawGroupHeaderCell"},
          {u"OnTitleButtonClick"},
          {u"OnColEnter"},
          {u"OnColExit"},
          {u"OnDrawDataCell"},
          {u"OnDblClick"},
          {u"OnDragDrop"},
          {u"OnDragOver"},
          {u"OnEndDrag"},
          {u"OnStartDrag"},
          {u"OnEnter"},
          {u"OnExit"},
          {u"OnKeyDown"},
          {u"OnKeyPress"},
          {u"OnKeyUp"},
          {u"OnCreateHintWindow"},
          {u"OnBeforeMenuSort"},
          {u"OnAfterMenuSort"},
          {u"OnBeforeMenuGroup"},
          {u"OnBeforeMenuClearGroup"},
          {u"OnBeforeMenuColumnRemove"},
          {u"OnBeforeMenuColumnAdd"},
          {u"OnAddSelectColumn"},
          {u"OnCanSort"},
          {u"OnCanFilter"},
          {u"OnCanGroup"},
          {u"OnQuerySortField"},
          {u"OnCanShowTitleDropDown"},
          {u"OnPopupTitleDropDown"},
          {u"OnInitSelectColumnsDialog"},
          {u"OnMouseDown"},
          {u"OnMouseMove"},
          {u"OnMouseUp"},
          {u"OnGesture"},
          {u"IndicatorColor", u"icBlack"},
          {u"IndicatorIconColor", u"0"},
          {u"OnCheckValue"},
          {u"OnColumnMoved"},
          {u"OnTopRowChanged"},
          {u"OnCalcTitleImage"},
          {u"OnDrawFooterCell"},
          {u"OnDrawTitleCell"},
          {u"OnFieldChanged"},
          {u"OnUpdateFooter"},
          {u"OnBeforePaint"},
          {u"ImageList"},
          {u"TitleImageList"},
          {u"FooterColor", u"-16777201"},
          {u"FooterCellColor", u"-16777201"},
          {u"FooterHeight", u"0"},
          {u"DragVertOffset", u"15"},
          {u"PadColumnStyle", u"pcsPadHeaderAndData"},
          {u"OnURLOpen"},
          {u"HideAllLines", u"False"},
          {u"GroupFieldName", u""},
          {u"PaintOptions"},
          {u"OnBeforeDrawCell"},
          {u"OnAfterDrawCell"},
          {u"OnDitto"},
          {u"Touch", u"TTouchManager"}},
         {}},
        {TdaMemoDialog::StaticClass(),
         TComponent::StaticClass(),
         {{u"DataSource"},
          {u"DataField", u""},
          {u"Font"},
          {u"MemoAttributes", u"[mSizeable,mWordWrap]"},
          {u"Caption", u""},
          {u"Lines", u""},
          {u"DlgLeft", u"0"},
          {u"DlgTop", u"0"},
          {u"DlgWidth", u"561"},
          {u"DlgHeight", u"396"},
          {u"OnInitDialog"},
          {u"OnCloseDialog"},
          {u"OnUserButton1Click"},
          {u"OnUserButton2Click"},
          {u"UserButton1Caption", u""},
          {u"UserButton2Caption", u""}},
         {}},
        {TdaTreeView::StaticClass(),
         TCustomTreeView::StaticClass(),
         {{u"Align"},
          {u"Anchors"},
          {u"BiDiMode"},
          {u"Color", u"-16777211"},
          {u"Ctl3D"},
          {u"Constraints"},
          {u"DragKind", u"dkDrag"},
          {u"DragCursor"},
          {u"DragMode"},
          {u"Enabled"},
          {u"Font"},
          {u"ParentBiDiMode"},
          {u"ParentColor", u"False"},
          {u"ParentCtl3D"},
          {u"ParentFont"},
          {u"ParentShowHint"},
          {u"PopupMenu"},
          {u"ShowHint"},
          {u"TabOrder"},
          {u"TabStop", u"True"},
          {u"Touch", u"TTouchManager"},
          {u"Visible"},
          {u"OnDragDrop"},
          {u"OnDragOver"},
          {u"OnEndDrag"},
          {u"OnStartDrag"},
          {u"OnStartDock"},
          {u"OnEndDock"},
          {u"OnEnter"},
          {u"OnExit"},
          {u"OnKeyDown"},
          {u"OnKeyPress"},
          {u"OnKeyUp"},
          {u"AutoExpand", u"False"},
          {u"BorderStyle", u"bsSingle"},
          {u"ChangeDelay", u"0"},
          {u"DisableThemes", u"False"},
          {u"Images", u"nil"},
          {u"Indent"},
          {u"InactiveFocusColor", u"-16777201"},
          {u"Items"},
          {u"LineColor", u"-16777200"},
          {u"MultiSelectAttributes"},
          {u"Options",
           u"[datvoExpandOnDblClk,datvoHideSelection,datvoShowButtons,datvoShowLines,datvoShowRoot,"
           u"datvoToolTips]"},
          {u"ReadOnly", u"False"},
          {u"RightClickSelects", u"False"},
          {u"SortType", u"datstNone"},
          {u"StateImages", u"nil"},
          {u"StreamExpandedNode", u"False"},
          {u"UsePaintBuffering", u"False"},
          {u"OnChanging"},
          {u"OnChange"},
          {u"OnExpanding"},
          {u"OnExpanded"},
          {u"OnCollapsing"},
          {u"OnCollapsed"},
          {u"OnEditing"},
          {u"OnEdited"},
          {u"OnCompare"},
          {u"OnDeletion"},
          {u"OnGetImageIndex"},
          {u"OnGetSelectedIndex"},
          {u"OnMouseDown"},
          {u"OnMouseUp"},
          {u"OnDblClick"},
          {u"OnMouseMove"},
          {u"OnToggleCheckbox"},
          {u"OnCalcNodeAttributes"},
          {u"OnDrawText"}},
         {{u"OnItemChange", "public only"}}},
        {TdaDBEdit::StaticClass(), TCustomMaskEdit::StaticClass(), EditNames(true), {}},
        {TdaDBSpinEdit::StaticClass(),
         TCustomMaskEdit::StaticClass(),
         {{u"AutoSize", u"True"},
          {u"BiDiMode"},
          {u"ParentBiDiMode"},
          {u"PopupMenu"},
          {u"Touch", u"TTouchManager"},
          {u"OnGesture"},
          {u"Controller"},
          {u"DisableThemes", u"False"},
          {u"AutoFillDate", u"True"},
          {u"DataField", u""},
          {u"DataSource"},
          {u"EditAlignment", u"eaLeftAlignEditing"},
          {u"Frame"},
          {u"Picture"},
          {u"ReadOnly", u"False"},
          {u"UnboundDataType", u"daDefault"},
          {u"UsePictureMask", u"True"},
          {u"OnCheckValue"},
          {u"MinValue", u"0"},
          {u"MaxValue", u"0"},
          {u"Increment", u"1"},
          {u"Value", u"0"},
          {u"EditorEnabled", u"True"},
          {u"ButtonEffects"},
          {u"LimitEditRect", u"False"},
          {u"BeforeUpClick"},
          {u"BeforeDownClick"},
          {u"AfterUpClick"},
          {u"AfterDownClick"}},
         {}},
        {TdaDBComboBox::StaticClass(),
         TCustomMaskEdit::StaticClass(),
         Joined(EditNames(false), {{u"ButtonStyle", u"cbsDownArrow"},
                                   {u"ButtonWidth", u"0"},
                                   {u"ShowButton", u"True"},
                                   {u"ButtonGlyph"},
                                   {u"ButtonEffects"},
                                   {u"LimitEditRect", u"False"},
                                   {u"Style", u"csDropDown"},
                                   {u"MapList", u"False"},
                                   {u"AllowClearKey", u"False"},
                                   {u"AutoDropDown", u"False"},
                                   {u"ShowMatchText", u"False"},
                                   {u"DropDownCount", u"8"},
                                   {u"DropDownWidth", u"0"},
                                   {u"DisableDropDownList", u"False"},
                                   {u"TwoColumnDisplay", u"False"},
                                   {u"Column1Width", u"0"},
                                   {u"HistoryList"},
                                   {u"ItemHeight", u"0"},
                                   {u"Items", u""},
                                   {u"ItemIndex", u"-1"},
                                   {u"Sorted", u"False"},
                                   {u"OnDropDown"},
                                   {u"OnCloseUp"},
                                   {u"OnDrawItem"},
                                   {u"OnMeasureItem"},
                                   {u"OnAddHistoryItem"}}),
         {{u"EditAlignment", "public only"},
          {u"Listbox", "public only"},
          {u"DroppedDown", "public only"},
          {u"Value", "public only"}}},
        {TdaKeyCombo::StaticClass(),
         TCustomMaskEdit::StaticClass(),
         {{u"ShowAllIndexes", u"False"},
          {u"DataSource"},
          {u"PrimaryKeyName", u"PrimaryKey"},
          {u"OnCloseUp"},
          {u"DropDownCount", u"8"},
          {u"ItemHeight", u"0"},
          {u"Sorted", u"False"},
          {u"Text"},
          {u"OnDrawItem"},
          {u"OnDropDown"},
          {u"OnMeasureItem"},
          {u"ButtonStyle", u"cbsDownArrow"},
          {u"ButtonWidth", u"0"},
          {u"ShowButton", u"True"},
          {u"ButtonGlyph"},
          {u"ButtonEffects"}},
         {{u"DataField", "the chooser lists indexes, it edits no field"},
          {u"Items", "filled from the dataset's indexes"},
          {u"MapList", "filled from the dataset's indexes"},
          {u"HistoryList", "filled from the dataset's indexes"}}},
        {TdaDBLookupCombo::StaticClass(),
         TCustomMaskEdit::StaticClass(),
         {{u"AutoSize", u"True"},
          {u"DataSource"},
          {u"DataField", u""},
          {u"LookupTable", u"nil"},
          {u"LookupField", u""},
          {u"Selected", u""},
          {u"Options", u"[]"},
          {u"Style", u"csDropDown"},
          {u"DropDownCount", u"8"},
          {u"DropDownWidth", u"0"},
          {u"DropDownAlignment", u"taLeftJustify"},
          {u"ButtonStyle", u"cbsDownArrow"},
          {u"ButtonWidth", u"0"},
          {u"ButtonGlyph"},
          {u"ButtonEffects"},
          {u"Frame"},
          {u"Controller"},
          {u"ImageList", u"nil"},
          {u"ControlType", u""},
          {u"Picture"},
          {u"ShowButton", u"True"},
          {u"AutoDropDown", u"False"},
          {u"ShowMatchText", u"False"},
          {u"SeqSearchOptions", u"[ssoEnabled]"},
          {u"OrderByDisplay", u"True"},
          {u"SearchDelay", u"0"},
          {u"UseTFields", u"True"},
          {u"PreciseEditRegion", u"False"},
          {u"AllowClearKey", u"False"},
          {u"Navigator", u"False"},
          {u"ReadOnly", u"False"},
          {u"DisableThemes", u"False"},
          {u"ControlInfoInDataset", u"True"},
          {u"OnBeforeDropDown"},
          {u"OnDropDown"},
          {u"OnMouseEnter"},
          {u"OnMouseLeave"},
          {u"OnCloseUp"},
          {u"OnNotInList"},
          {u"OnPerformCustomSearch"},
          {u"AutoSelect", u"True"},
          {u"MaxLength", u"0"},
          {u"CharCase", u"ecNormal"},
          {u"OnChange"},
          {u"OnClick"},
          {u"OnKeyDown"},
          {u"OnGesture"}},
         {}},
        {TdaDBLookupList::StaticClass(),
         TCustomGrid::StaticClass(),
         {{u"Selected", u""},
          {u"LookupTable", u"nil"},
          {u"DataField", u""},
          {u"DataSource", u"nil"},
          {u"LookupField", u""},
          {u"Options", u"[]"},
          {u"OnClick"},
          {u"ReadOnly", u"False"},
          {u"Align"},
          {u"BorderStyle", u"bsSingle"},
          {u"Color"},
          {u"Ctl3D"},
          {u"Font"},
          {u"Anchors"},
          {u"Constraints"},
          {u"PopupMenu"},
          {u"ShowHint"},
          {u"TabStop"},
          {u"Visible"},
          {u"OnDragDrop"},
          {u"OnEnter"},
          {u"OnKeyDown"}},
         {{u"Value", "public only"}, {u"DisplayValue", "public only"}}},
        {TdaMonthCalendar::StaticClass(),
         TCustomControl::StaticClass(),
         {{u"Color", u"-16777211"},
          {u"ParentColor", u"False"},
          {u"TabStop", u"True"},
          {u"BorderStyle", u"bsNone"},
          {u"CalColors"},
          {u"Date"},
          {u"Time"},
          {u"Options", u"[mdoDayState]"},
          {u"PopupYearOptions"},
          {u"FirstDayOfWeek", u"dadowLocaleDefault"},
          {u"Height"},
          {u"Width"},
          {u"MaxSelectCount", u"31"},
          {u"MaxDate", u"0"},
          {u"MinDate", u"0"},
          {u"OnChange"},
          {u"OnCalcBoldDay"},
          {u"OnMouseDown"},
          {u"OnMouseUp"},
          {u"OnMouseMove"}},
         {{u"DateTime", "public only"}, {u"StartDate", "public only"}, {u"EndDate", "public only"}}},
        {TdaSearchDialog::StaticClass(),
         TComponent::StaticClass(),
         Joined(
             Joined(
                 std::vector<TPublishedName>{
                     {u"Options", u"[opShowOKCancel,opShowSearchBy]"},
                     {u"GridOptions", u"[dgTitles,dgIndicator,dgColumnResize,dgColLines,dgRowLines,dgTabs,"
                                      u"dgRowSelect,dgAlwaysShowSelection,dgConfirmDelete,dgPerfectRowFit]"},
                     {u"GridColor", u"16777215"},
                     {u"GridTitleAlignment", u"taLeftJustify"},
                     {u"Caption", u"Search"}},
                 DialogSettings()),
             {{u"OnSyncDataSets"},
              {u"OnPerformCustomSearch"},
              {u"SearchTable", u"nil"},
              {u"ShadowSearchTable", u"nil"}}),
         {}},
        {TdaDBLookupComboDlg::StaticClass(),
         TCustomMaskEdit::StaticClass(),
         Joined(std::vector<TPublishedName>{{u"DataSource"},
                                            {u"DataField", u""},
                                            {u"LookupTable", u"nil"},
                                            {u"LookupField", u""},
                                            {u"Options", u"[opShowOKCancel,opShowSearchBy]"},
                                            {u"GridOptions"},
                                            {u"GridColor", u"16777215"},
                                            {u"GridTitleAlignment", u"taLeftJustify"},
                                            {u"Caption", u"Lookup"}},
                DialogSettings()),
         {}},
        {TdaLocateDialog::StaticClass(),
         TComponent::StaticClass(),
         {{u"Caption", u"Locate Field Value"},
          {u"DataSource", u"nil"},
          {u"SearchField", u""},
          {u"MatchType", u"mtPartialMatchStart"},
          {u"CaseSensitive", u"False"},
          {u"SortFields", u"fsSortByFieldName"},
          {u"DefaultButton", u"dbFindNext"},
          {u"FieldSelection", u"fsAllFields"},
          {u"ShowMessages", u"True"},
          {u"UseLocateMethod", u"False"},
          {u"Options", u"[ldoCloseOnMatch]"},
          {u"OnInitDialog", u""},
          {u"OnSelectField", u""}},
         {{u"FieldValue", "public only"}, {u"Form", "public only"}}},
        {TdaFilterDialog::StaticClass(),
         TComponent::StaticClass(),
         {{u"DataSource", u"nil"},
          {u"Options",
           u"[fdShowCaseSensitive,fdShowOKCancel,fdShowViewSummary,fdShowFieldOrder,fdShowValueRangeTab]"},
          {u"SortBy", u"fdSortByFieldNo"},
          {u"Caption", u""},
          {u"FilterMethod", u"fdByFilter"},
          {u"DefaultMatchType", u"fdDefMatchStart"},
          {u"DefaultFilterBy", u"fdSmartFilter"},
          {u"DefaultField", u""},
          {u"FieldsFetchMethod", u"fmUseTTable"},
          {u"FieldOperators", u"TdaFieldOperators"},
          {u"Rounding", u"TdaFilterDialogRounding"},
          {u"FilterPropertyOptions", u"TdaFilterPropertyOptions"},
          {u"OnFilterPropertyOptions", u"[fdClearWhenNoCriteria,fdClearWhenCloseDataSet]"},
          {u"SelectedFields", u""},
          {u"FilterOptimization", u"fdNone"},
          {u"UpperRangePadChar", u"122"},
          {u"DlgHeight", u"267"},
          {u"QueryFormatDateMode", u"qfdMonthDayYear"},
          {u"SQLTables", u"TdaSQLTablesCollection"},
          {u"SQLUpperString", u""},
          {u"SQLPropertyName", u""},
          {u"OnInitDialog", u""},
          {u"OnExecuteSQL", u""},
          {u"OnEncodeValue", u""},
          {u"OnEncodeDateTime", u""},
          {u"OnSelectField", u""},
          {u"OnInitTempDataSet", u""},
          {u"OnAcceptFilterRecord", u""},
          {u"OnDialogSummary", u""}},
         {{u"FieldInfo", "public only"}, {u"Form", "public only"}, {u"Patch", "public only"}}},
        {TdaFieldOperators::StaticClass(),
         TPersistent::StaticClass(),
         {{u"OrChar", u"or"}, {u"AndChar", u"and"}, {u"NullChar", u"null"}},
         {}},
        {TdaFilterDialogRounding::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Epsilon", u"0.0001"}, {u"RoundingMethod", u"fdrmFixed"}},
         {}},
        {TdaFilterPropertyOptions::StaticClass(),
         TPersistent::StaticClass(),
         {{u"DatasetFilterType", u"fdUseOnFilter"},
          {u"UseLikeOperator", u"False"},
          {u"LikeWildcardChar", u"%"},
          {u"LikeSupportsUpperKeyword", u"False"},
          {u"UseBracketsAroundFields", u"True"}},
         {}},
        {TdaRecordViewDialog::StaticClass(),
         TComponent::StaticClass(),
         {{u"DataSource", u"nil"},
          {u"Style", u"rvsVertical"},
          {u"Options",
           u"[rvoUseCustomControls,rvoShortenEditBox,rvoModalForm,rvoConfirmCancel,rvoCloseIsCancel,"
           u"rvoMaximizeMemoWidth,rvoUseDateTimePicker]"},
          {u"ControlOptions", u"[]"},
          {u"OKCancelOptions", u"[rvokShowOKCancel,rvokAutoPostRec,rvokAutoCancelRec]"},
          {u"Caption", u"Record View"},
          {u"Font", u"TFont"},
          {u"LabelFont", u"TFont"},
          {u"ReadOnlyColor", u"-16777197"},
          {u"BorderStyle", u"bsSizeable"},
          {u"FormPosition", u"TdaFormPosition"},
          {u"EditSpacing", u"TdaEditSpacing"},
          {u"Margin", u"TdaMargin"},
          {u"LinesPerMemoControl", u"2"},
          {u"NavigatorButtons",
           u"[nbsFirst,nbsPrior,nbsNext,nbsLast,nbsInsert,nbsDelete,nbsEdit,nbsPost,nbsCancel,"
           u"nbsRefresh,nbsPriorPage,nbsNextPage,nbsSaveBookmark,nbsRestoreBookmark]"},
          {u"NavigatorFlat", u"True"},
          {u"Navigator", u"nil"},
          {u"Menu", u"nil"},
          {u"Selected", u""},
          {u"ControlType", u""},
          {u"ControlInfoInDataset", u"True"},
          {u"PictureMasks", u""},
          {u"PictureMaskFromDataSet", u"True"},
          {u"EditFrame", u"TdaEditFrame"},
          {u"Controller", u"nil"},
          {u"NavigatorVisibleButtons", u"[]"},
          {u"OnBeforeCreateControl", u""},
          {u"OnAfterCreateControl", u""},
          {u"OnSetControlEffects", u""},
          {u"OnInitDialog", u""},
          {u"OnCloseDialog", u""},
          {u"OnResizeDialog", u""},
          {u"OnCancelWarning", u""}},
         {{u"Patch", "public only"}, {u"RecordViewForm", "public only"}}},
        {TdaFormPosition::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Left", u"0"}, {u"Top", u"0"}, {u"Width", u"0"}, {u"Height", u"0"}},
         {}},
        {TdaEditSpacing::StaticClass(),
         TPersistent::StaticClass(),
         {{u"VerticalView", u"TdaVerticalSpacing"}, {u"HorizontalView", u"TdaHorizontalSpacing"}},
         {}},
        {TdaVerticalSpacing::StaticClass(),
         TPersistent::StaticClass(),
         {{u"BetweenLabelEdit", u"5"}, {u"BetweenRow", u"2"}},
         {}},
        {TdaHorizontalSpacing::StaticClass(),
         TPersistent::StaticClass(),
         {{u"BetweenLabelEdit", u"1"},
          {u"BetweenEditsInRow", u"5"},
          {u"BetweenRow", u"2"},
          {u"LabelIndent", u"1"}},
         {}},
        {TdaMargin::StaticClass(),
         TPersistent::StaticClass(),
         {{u"LeftOffset", u"5"}, {u"RightOffset", u"5"}, {u"TopOffset", u"5"}, {u"BottomOffset", u"5"}},
         {}},
        {TdaGridLineColors::StaticClass(),
         TPersistent::StaticClass(),
         {{u"DataColor", u"12632256"},
          {u"HighlightColor", u"-16777196"},
          {u"ShadowColor", u"-16777200"},
          {u"FixedColor", u"0"},
          {u"GroupingColor", u"0"}},
         {}},
        {TdaTitleMenuAttributes::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Options", u"[sfoSortAscending,sfoFilter,sfoCreateIndexes,sfoAutoTitleButtonSort]"},
          {u"MenuEnabled", u"False"}},
         {}},
        {TdaDittoAttributes::StaticClass(),
         TPersistent::StaticClass(),
         {{u"DittoDirection", u"daDittoPrior"},
          {u"ShortCutDittoField", u"0"},
          {u"ShortCutDittoRecord", u"0"},
          {u"Options", u"[]"}},
         {}},
        {TdaIniAttributes::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Enabled", u"False"},
          {u"SaveToRegistry", u"False"},
          {u"FileName", u""},
          {u"SectionName", u""},
          {u"Delimiter", nullptr},
          {u"CheckNewFields", u"False"}},
         {{u"FormName", "public only"}}},
        {TdaExportOptions::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Delimiter", u","},
          {u"ExportType", u"dagetTxt"},
          {u"FileName", u""},
          {u"HTMLBorderWidth", u"1"},
          {u"Options", u"[esoShowHeader,esoShowTitle,esoDblQuoteFields,esoShowAlternating]"},
          {u"OutputWidthinTwips", u"0"},
          {u"TitleName", u""},
          {u"Encoding", u"daetUnicode"}},
         {{u"UseOldClipboardSaving", "public only"}, {u"UseA1SYLKReference", "public only"}}},
        {TdaDBRichEdit::StaticClass(),
         TCustomRichEdit::StaticClass(),
         {{u"MSVersion", u"3"},
          {u"AutoURLDetect", u"False"},
          {u"AutoSelect", u"False"},
          {u"EditorCaption"},
          {u"EditorOptions"},
          {u"EditorPosition", u"TdaFormPosition"},
          {u"EditWidth", u"rewWindowSize"},
          {u"Frame", u"TdaEditFrame"},
          {u"GutterWidth", u"3"},
          {u"HideSelection", u"True"},
          {u"HighlightColor"},
          {u"MeasurementUnits", u"muInches"},
          {u"OleOptions", u"[reoAdjustPopupMenu]"},
          {u"PopupOptions"},
          {u"PrintFooter", u"TdaRTFHeaderFooter"},
          {u"PrintHeader", u"TdaRTFHeaderFooter"},
          {u"PrintJobName"},
          {u"PrintMargins", u"TdaPrintMargins"},
          {u"PrintPageSize", u"1"},
          {u"PrintPreviewCaption"},
          {u"Title"},
          {u"UserSpeedButton1", u"nil"},
          {u"UserSpeedButton2", u"nil"},
          {u"WantNavigationKeys", u"False"},
          {u"WordWrap", u"True"},
          {u"WantReturns", u"True"},
          {u"WantTabs", u"False"},
          {u"OnURLOpen", u""},
          {u"OnInitDialog", u""},
          {u"OnCloseDialog", u""},
          {u"OnCreateDialog", u""},
          {u"OnMenuLoadClick", u""},
          {u"OnMenuPrintClick", u""},
          {u"OnMenuSaveAsClick", u""},
          {u"OnMenuSaveAndExitClick", u""},
          {u"OnSpellCheck", u""},
          {u"OnPrintHeader", u""},
          {u"OnPrintFooter", u""},
          {u"Lines", u""},
          {u"Controller", u"nil"},
          {u"DataField", u""},
          {u"DataSource", u"nil"},
          {u"AutoDisplay", u"True"},
          {u"ReadOnly", u"False"}},
         {{u"Field", "public only"},
          {u"SelText", "public only"},
          {u"SelectionType", "public only"},
          {u"Numbering", "public only"},
          {u"BulletIndent", "public only"}}},
        {TdaPrintMargins::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Top", u"1"}, {u"Bottom", u"1"}, {u"Left", u"1"}, {u"Right", u"1"}},
         {}},
        {TdaRTFHeaderFooter::StaticClass(),
         TPersistent::StaticClass(),
         {{u"VertMargin", u"0.5"},
          {u"LeftText", u""},
          {u"CenterText", u""},
          {u"RightText", u""},
          {u"Font", u"TFont"},
          {u"LineSeparator", u"False"}},
         {}},
        {TdaDBPicture::StaticClass(),
         TPersistent::StaticClass(),
         {{u"PictureMaskFromDataSet", u"True"},
          {u"PictureMask", u""},
          {u"AutoFill", u"True"},
          {u"AllowInvalidExit", u"False"}},
         {}},
        {TviDovedMask::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Mask", u""},
          {u"CaseSensitive", u"True"},
          {u"AllowInvalidExit", u"False"},
          {u"ErrorMessage", u""}},
         {}},
        {TdaHistoryList::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Section", u""},
          {u"FileName", u""},
          {u"MaxSize", u"-1"},
          {u"StorageType", u"stIniFile"},
          {u"Enabled", u"False"},
          {u"MRUEnabled", u"False"},
          {u"MRUMaxSize", u"2"}},
         {{u"List", "public only"}}},
        {TdaDBNavigator::StaticClass(),
         TCustomPanel::StaticClass(),
         {{u"AutosizeStyle", u"asSizeNavigator"},
          {u"Buttons", u"TdaNavButtons"},
          {u"DataSource", u"nil"},
          {u"Flat", u"True"},
          {u"ImageList", u"nil"},
          {u"Layout", u"nlHorizontal"},
          {u"MoveBy", u"10"},
          {u"Options", u"[noConfirmDelete]"},
          {u"RepeatInterval", u"TdaNavRepeatInterval"},
          {u"TransparentClearsBackground", u"False"},
          {u"DisableThemes", u"False"},
          {u"BevelInner", u"bvNone"},
          {u"BevelOuter", u"bvNone"},
          {u"Transparent", u"False"},
          {u"OnResize", u""}},
         {{u"VisibleButtons", "public only"}}},
        {TdaNavRepeatInterval::StaticClass(),
         TPersistent::StaticClass(),
         {{u"InitialDelay", u"500"}, {u"Interval", u"100"}},
         {}},
        {TdaNavButton::StaticClass(),
         TdaSpeedButton::StaticClass(),
         {{u"Dialog", u"nil"},
          {u"Index"},
          {u"LineBreak", u"False"},
          {u"Style"},
          {u"Visible", u"True"},
          {u"OnAfterCreateDialog", u""},
          {u"OnRowChanged", u""},
          {u"OnUpdateState", u""},
          {u"ImageIndex"},
          {u"NumGlyphs"},
          {u"Caption"},
          {u"Enabled"},
          {u"ShowHint"},
          {u"OnClick"}},
         {{u"Navigator", "public only"}}},
        {TdaIncrementalSearch::StaticClass(),
         TCustomEdit::StaticClass(),
         {{u"AutoSize", u"True"},
          {u"DataSource", u"nil"},
          {u"SearchField", u""},
          {u"OnAfterSearch", u""},
          {u"ShowMatchText", u"False"},
          {u"PictureMask", u""},
          {u"PictureMaskAutoFill", u"True"},
          {u"PictureMaskFromField", u"False"},
          {u"SearchDelay", u"0"},
          {u"CaseSensitivity", u"dacsAutoDetect"},
          {u"OnPerformCustomSearch", u""},
          {u"Frame", u"TdaEditFrame"},
          {u"Controller", u"nil"},
          {u"DisableThemes", u"False"},
          {u"Touch", u"TTouchManager"},
          {u"OnGesture"}},
         {}},
        {TdaDBDateTimePicker::StaticClass(),
         TCustomEdit::StaticClass(),
         {{u"DataSource", u"nil"},
          {u"DataField", u""},
          {u"ReadOnly", u"False"},
          {u"UnboundDataType", u"daDTEdtDateTime"},
          {u"DateFormat", u"dfShort"},
          {u"DisplayFormat", u""},
          {u"Epoch", u"1950"},
          {u"MinDate", u"0"},
          {u"MaxDate", u"0"},
          {u"Date"},
          {u"Time"},
          {u"AutoFillDateAndTime", u"False"},
          {u"ButtonEffects"},
          {u"ButtonStyle", u"cbsDownArrow"},
          {u"ButtonGlyph"},
          {u"ButtonWidth", u"0"},
          {u"CalendarAttributes", u"TdaCalendarOptions"},
          {u"Controller", u"nil"},
          {u"DisableThemes", u"False"},
          {u"Frame", u"TdaEditFrame"},
          {u"Interval", u"TdaDTInterval"},
          {u"ShowButton", u"True"},
          {u"OnCalcBoldDay", u""},
          {u"OnCloseUp", u""},
          {u"OnDropDown", u""},
          {u"OnMouseEnter", u""},
          {u"OnMouseLeave", u""},
          {u"OnChange"},
          {u"OnClick"},
          {u"OnDblClick"},
          {u"OnDragDrop"},
          {u"OnDragOver"},
          {u"OnEndDrag"},
          {u"OnEnter"},
          {u"OnExit"},
          {u"OnKeyDown"},
          {u"OnKeyPress"},
          {u"OnKeyUp"},
          {u"OnStartDrag"},
          {u"OnGesture"},
          {u"Anchors"},
          {u"BiDiMode"},
          {u"BevelEdges"},
          {u"BevelInner"},
          {u"BevelKind"},
          {u"BevelOuter"},
          {u"AutoSize", u"True"},
          {u"BorderStyle", u"bsSingle"},
          {u"Color", u"-16777211"},
          {u"Constraints"},
          {u"DragMode"},
          {u"DragCursor"},
          {u"Enabled"},
          {u"Font"},
          {u"ImeMode"},
          {u"ImeName"},
          {u"ParentBiDiMode"},
          {u"ParentColor", u"False"},
          {u"ParentFont", u"True"},
          {u"ParentShowHint", u"True"},
          {u"PopupMenu"},
          {u"ShowHint"},
          {u"TabOrder"},
          {u"Touch", u"TTouchManager"},
          {u"Visible"}},
         {{u"Calendar", "public only"},
          {u"DroppedDown", "public only"},
          {u"Field", "public only"},
          {u"Button", "public only"},
          {u"DateTime", "public only"},
          {u"Options", "public only"},
          {u"TokenPos", "public only"}}},
        {TdaDTInterval::StaticClass(),
         TPersistent::StaticClass(),
         {{u"MinutesInterval", u"1"}, {u"RoundMinutes", u"False"}},
         {}},
        {TdaCalendarOptions::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Alignment", u"dadtaLeft"},
          {u"Colors", u"TdaDateTimeColors"},
          {u"Font", u"TFont"},
          {u"Options", u"[mdoDayState]"},
          {u"PopupYearOptions", u"TdaPopupYearOptions"},
          {u"FirstDayOfWeek", u"dadowLocaleDefault"}},
         {{u"Width", "public only"}, {u"Height", "public only"}}},
        {TdaDateTimeColors::StaticClass(),
         TPersistent::StaticClass(),
         {{u"TextColor", u"-16777208"},
          {u"TitleBackColor", u"-16777214"},
          {u"TitleTextColor", u"16777215"},
          {u"MonthBackColor", u"16777215"},
          {u"TrailingTextColor", u"-16777197"}},
         {}},
        {TdaPopupYearOptions::StaticClass(),
         TPersistent::StaticClass(),
         {{u"YearsPerColumn", u"10"},
          {u"NumberColumns", u"2"},
          {u"StartYear", u"2000"},
          {u"ShowEditYear", u"False"}},
         {}},
    };
}

// Gives each test its own unowned form, which is passed as owner to every helper call. gtest
// builds a new fixture object for each test, so nothing one test leaves on its form reaches the
// next.
class PublishedLists : public ::testing::Test {
protected:
    // Constructed with nullptr as owner, so the fixture alone ends the form's life when the test
    // finishes.
    TForm Form{nullptr};
};

} // namespace

// Runs the list check over every entry of the table, the settings objects included, with one form
// shared as owner by all of them.
TEST_F(PublishedLists, EveryClassPublishesItsListInOrderWithItsDefaults) {
    // Lists() is called once, and the temporary vector it returns lives until the loop ends.
    for (const TPublishedList& L : Lists())
        ExpectPublishedList(L, &Form);
}

// Every value given below differs from the start text that the class's entry in Lists() declares;
// for example, DisableThemes goes from False to True and FixedCols from 0 to 1. A value that
// matches after reading therefore cannot be just the new instance's start value. A dotted path
// such as Frame.Enabled or EditSpacing.VerticalView.BetweenRow reaches a property of a settings
// object that the component holds.
TEST_F(PublishedLists, StoredValuesComeBackFromAFormDefinition) {
    // Kept as an array and handed over by its bounds, while the other calls pass braced lists
    // directly. Each value flips a start text from EditNames: AutoFillDate goes from True to
    // False, UnboundAlignment from taLeftJustify to taRightJustify, and EditAlignment from
    // eaLeftAlignEditing to eaRightAlignEditing.
    const TStoredValue Edit[] = {{u"DisableThemes", u"True"},
                                 {u"AutoFillDate", u"False"},
                                 {u"DataField", u"NAME"},
                                 {u"EditAlignment", u"eaRightAlignEditing"},
                                 {u"Frame.Enabled", u"True"},
                                 {u"Picture.PictureMask", u"###"},
                                 {u"Picture.AutoFill", u"False"},
                                 {u"RegexMask.Mask", u"[a-z]+"},
                                 {u"MaskStoreLiteralTemplate", u"True"},
                                 {u"ShowVertScrollBar", u"True"},
                                 {u"UnboundDataType", u"daEdtDate"},
                                 {u"UnboundAlignment", u"taRightJustify"},
                                 {u"UsePictureMask", u"False"},
                                 {u"WantReturns", u"True"},
                                 {u"WordWrap", u"True"},
                                 {u"ParentBiDiMode", u"False"}};
    // std::begin and std::end give the pair of pointers that builds the helper's list argument
    // from the array, in the array's order.
    ExpectStoredAndReadBack(TdaDBEdit::StaticClass(), &Form, {std::begin(Edit), std::end(Edit)});

    // PictureMasks and Selected are each stored as one text whose parts are separated by tabs, and
    // the values here have four parts each; a read-back that equals them shows the tabs survive
    // the definition. RowHeightPercent goes from 100 to 120, FooterHeight from 0 to 20 and
    // DragVertOffset from 15 to 9.
    ExpectStoredAndReadBack(TdaDBGrid::StaticClass(), &Form,
                            {{u"DisableThemes", u"True"},
                             {u"MemoAttributes", u"[mViewOnly]"},
                             {u"FixedCols", u"1"},
                             {u"LoadAllRTF", u"True"},
                             {u"DisableThemesInTitle", u"True"},
                             {u"LineStyle", u"gls3D"},
                             {u"ControlInfoInDataset", u"False"},
                             {u"PictureMaskFromDataSet", u"False"},
                             {u"PictureMasks", u"NAME\t###\tT\tT"},
                             {u"Selected", u"NAME\t20\tName\tF"},
                             {u"ShowVertScrollBar", u"False"},
                             {u"BorderStyle", u"bsNone"},
                             {u"KeyOptions", u"[dgAllowInsert]"},
                             {u"MultiSelectOptions", u"[msoShiftSelect]"},
                             {u"ReadOnly", u"True"},
                             {u"RowHeightPercent", u"120"},
                             {u"UseTFields", u"False"},
                             {u"FooterHeight", u"20"},
                             {u"DragVertOffset", u"9"},
                             {u"HideAllLines", u"True"},
                             {u"GroupFieldName", u"CITY"},
                             {u"IndicatorIconColor", u"255"},
                             {u"ParentBiDiMode", u"False"}});

    // DlgWidth and DlgHeight drop from 561 and 396 to 300 and 200, and DlgLeft and DlgTop leave 0
    // for 10 and 20. Each of the four numbers differs from its start and from the other three, so
    // a value read into the wrong property would show.
    ExpectStoredAndReadBack(TdaMemoDialog::StaticClass(), &Form,
                            {{u"DataField", u"NOTES"},
                             {u"MemoAttributes", u"[mViewOnly]"},
                             {u"Caption", u"Notes"},
                             {u"Lines", u"one|two"},
                             {u"DlgLeft", u"10"},
                             {u"DlgTop", u"20"},
                             {u"DlgWidth", u"300"},
                             {u"DlgHeight", u"200"},
                             {u"UserButton1Caption", u"Copy"},
                             {u"UserButton2Caption", u"Paste"}});

    // Options holds three flags in place of the six a new tree starts with. It includes
    // datvoRowSelect and datvo3StateCheckbox, which the start set lacks, so the set that is read
    // back has to lose flags as well as gain them. MultiSelectAttributes is reached by dotted
    // paths, and its MultiSelectLevel is given a negative number.
    ExpectStoredAndReadBack(TdaTreeView::StaticClass(), &Form,
                            {{u"AutoExpand", u"True"},
                             {u"BorderStyle", u"bsNone"},
                             {u"ChangeDelay", u"300"},
                             {u"DisableThemes", u"True"},
                             {u"Indent", u"25"},
                             {u"InactiveFocusColor", u"255"},
                             {u"LineColor", u"65280"},
                             {u"MultiSelectAttributes.Enabled", u"True"},
                             {u"MultiSelectAttributes.MultiSelectLevel", u"-1"},
                             {u"Options", u"[datvoRowSelect,datvoShowButtons,datvo3StateCheckbox]"},
                             {u"ReadOnly", u"True"},
                             {u"RightClickSelects", u"True"},
                             {u"SortType", u"datstText"},
                             {u"StreamExpandedNode", u"True"},
                             {u"UsePaintBuffering", u"True"},
                             {u"Color", u"65535"}});

    // Increment 2.5 and Value 7.5 are fractional, so the definition has to carry numbers that are
    // not whole. Value lies between MinValue 1 and MaxValue 50. EditAlignment is stored here as a
    // published name of the spin edit, in line with its list.
    ExpectStoredAndReadBack(TdaDBSpinEdit::StaticClass(), &Form,
                            {{u"MinValue", u"1"},
                             {u"MaxValue", u"50"},
                             {u"Increment", u"2.5"},
                             {u"Value", u"7.5"},
                             {u"EditorEnabled", u"False"},
                             {u"LimitEditRect", u"True"},
                             {u"EditAlignment", u"eaRightAlignEditing"},
                             {u"UsePictureMask", u"False"}});

    // Items holds two lines separated by a bar, each with a tab inside, and is compared as one
    // text. HistoryList.MaxSize goes from -1 to 7 through the combo box's own settings object. The
    // remaining history settings are given values in a later call.
    ExpectStoredAndReadBack(TdaDBComboBox::StaticClass(), &Form,
                            {{u"Style", u"csDropDownList"},
                             {u"MapList", u"True"},
                             {u"AllowClearKey", u"True"},
                             {u"AutoDropDown", u"True"},
                             {u"ShowMatchText", u"True"},
                             {u"DropDownCount", u"12"},
                             {u"DropDownWidth", u"200"},
                             {u"DisableDropDownList", u"True"},
                             {u"TwoColumnDisplay", u"True"},
                             {u"Column1Width", u"60"},
                             {u"ItemHeight", u"18"},
                             {u"Items", u"Red\tR|Green\tG"},
                             {u"ButtonStyle", u"cbsEllipsis"},
                             {u"ButtonWidth", u"21"},
                             {u"HistoryList.MaxSize", u"7"},
                             {u"WordWrap", u"True"}});
    // Sorted comes after Items, so that the list read is sorted.
    ExpectStoredAndReadBack(TdaDBComboBox::StaticClass(), &Form,
                            {{u"Items", u"Green|Red"}, {u"Sorted", u"True"}});

    // TdaKeyCombo keeps DataField and Items out of its list, so only its own settings and its
    // button are stored. DropDownCount 5, ItemHeight 20 and Sorted True all differ from the 8, 0
    // and False in its entry.
    ExpectStoredAndReadBack(TdaKeyCombo::StaticClass(), &Form,
                            {{u"ShowAllIndexes", u"True"},
                             {u"PrimaryKeyName", u"Main"},
                             {u"DropDownCount", u"5"},
                             {u"ItemHeight", u"20"},
                             {u"Sorted", u"True"},
                             {u"ButtonStyle", u"cbsEllipsis"},
                             {u"ButtonWidth", u"18"}});

    // Selected here has three tab-separated parts where the grid's has four, and ControlType has
    // four; both are compared as whole texts after reading. SeqSearchOptions adds ssoCaseSensitive
    // to the start set [ssoEnabled], and OrderByDisplay goes from True to False.
    ExpectStoredAndReadBack(TdaDBLookupCombo::StaticClass(), &Form,
                            {{u"DataField", u"PART"},
                             {u"LookupField", u"ID"},
                             {u"Selected", u"NAME\t10\tName"},
                             {u"Options", u"[loColLines,loTitles]"},
                             {u"Style", u"csDropDownList"},
                             {u"DropDownCount", u"5"},
                             {u"DropDownWidth", u"300"},
                             {u"DropDownAlignment", u"taRightJustify"},
                             {u"ButtonStyle", u"cbsEllipsis"},
                             {u"ButtonWidth", u"20"},
                             {u"ControlType", u"NAME\tCheckBox\tT\tF"},
                             {u"Picture.PictureMask", u"###"},
                             {u"AutoDropDown", u"True"},
                             {u"ShowMatchText", u"True"},
                             {u"SeqSearchOptions", u"[ssoEnabled,ssoCaseSensitive]"},
                             {u"OrderByDisplay", u"False"},
                             {u"SearchDelay", u"250"},
                             {u"UseTFields", u"False"},
                             {u"PreciseEditRegion", u"True"},
                             {u"AllowClearKey", u"True"},
                             {u"ReadOnly", u"True"},
                             {u"DisableThemes", u"True"},
                             {u"ControlInfoInDataset", u"False"}});

    // The lookup list is checked on names it shares with the lookup combo, including the same
    // three-part Selected line, with BorderStyle bsNone replacing bsSingle.
    ExpectStoredAndReadBack(TdaDBLookupList::StaticClass(), &Form,
                            {{u"Selected", u"NAME\t10\tName"},
                             {u"DataField", u"PART"},
                             {u"LookupField", u"ID"},
                             {u"Options", u"[loRowLines,loTitles]"},
                             {u"ReadOnly", u"True"},
                             {u"BorderStyle", u"bsNone"}});

    // Date 45351 lies between MinDate 40000 and MaxDate 47000, so the stored date and both limits
    // agree with each other. CalColors and PopupYearOptions are reached by dotted paths.
    // NumberColumns goes from the 2 of TdaPopupYearOptions to 3, and MaxSelectCount from 31 to 7.
    ExpectStoredAndReadBack(TdaMonthCalendar::StaticClass(), &Form,
                            {{u"BorderStyle", u"bsSingle"},
                             {u"Date", u"45351"},
                             {u"Time", u"0.5"},
                             {u"Options", u"[mdoWeekNumbers,mdoMultiSelect]"},
                             {u"FirstDayOfWeek", u"dadowMonday"},
                             {u"MaxSelectCount", u"7"},
                             {u"MaxDate", u"47000"},
                             {u"MinDate", u"40000"},
                             {u"CalColors.TextColor", u"255"},
                             {u"PopupYearOptions.NumberColumns", u"3"}});

    // Both dialogs carry the DialogSettings block, so one list of values serves each class in
    // turn. MaxWidth goes from 0 to 500 and MaxHeight from 209 to 300. Options swaps
    // opShowSearchBy for opShowStatusBar.
    for (TClass Dialog : {TdaSearchDialog::StaticClass(), TdaDBLookupComboDlg::StaticClass()})
        ExpectStoredAndReadBack(Dialog, &Form,
                                {{u"Options", u"[opShowOKCancel,opShowStatusBar]"},
                                 {u"GridOptions", u"[dgTitles,dgRowSelect]"},
                                 {u"GridColor", u"255"},
                                 {u"GridTitleAlignment", u"taCenter"},
                                 {u"Caption", u"Find a part"},
                                 {u"MaxWidth", u"500"},
                                 {u"MaxHeight", u"300"},
                                 {u"UserButton1Caption", u"New"},
                                 {u"UserButton2Caption", u"Edit"},
                                 {u"PictureMaskFromField", u"True"},
                                 {u"ControlType", u"QTY\tCheckBox\tT\tF"},
                                 {u"PictureMasks", u"NAME\t&*?\tT\tT"},
                                 {u"ControlInfoInDataset", u"False"},
                                 {u"PictureMaskFromDataset", u"False"},
                                 {u"Selected", u"NAME\t20\tPart"},
                                 {u"UseTFields", u"False"}});
    // CharCase belongs to the shared block, yet it is stored and read back only for the search
    // dialog, in a call of its own.
    ExpectStoredAndReadBack(TdaSearchDialog::StaticClass(), &Form, {{u"CharCase", u"ecUpperCase"}});

    // Each value picks another member than the one in the locate dialog's entry, such as
    // mtPartialMatchAny for mtPartialMatchStart and dbFindFirst for dbFindNext. Options drops
    // ldoCloseOnMatch and takes two other flags.
    ExpectStoredAndReadBack(TdaLocateDialog::StaticClass(), &Form,
                            {{u"Caption", u"Find a value"},
                             {u"SearchField", u"NAME"},
                             {u"MatchType", u"mtPartialMatchAny"},
                             {u"CaseSensitive", u"True"},
                             {u"SortFields", u"fsSortByFieldNo"},
                             {u"DefaultButton", u"dbFindFirst"},
                             {u"FieldSelection", u"fsVisibleFields"},
                             {u"ShowMessages", u"False"},
                             {u"UseLocateMethod", u"True"},
                             {u"Options", u"[ldoCaseSensitiveBelow,ldoPreserveSearchText]"}});

    // The operator words, the rounding and the filter property options are settings objects
    // reached by dotted paths, and each stored word differs from its start: ou for or, et for and,
    // nul for null. UpperRangePadChar goes from 122 to 126 as a number. OnFilterPropertyOptions
    // takes a set value, here a one-flag subset of its two-flag start.
    ExpectStoredAndReadBack(TdaFilterDialog::StaticClass(), &Form,
                            {{u"Options", u"[fdShowOKCancel,fdSizeable]"},
                             {u"SortBy", u"fdSortByFieldName"},
                             {u"Caption", u"Narrow the parts"},
                             {u"DefaultMatchType", u"fdDefMatchExact"},
                             {u"DefaultFilterBy", u"fdFilterByRange"},
                             {u"DefaultField", u"NAME"},
                             {u"FieldsFetchMethod", u"fmUseTFields"},
                             {u"FieldOperators.OrChar", u"ou"},
                             {u"FieldOperators.AndChar", u"et"},
                             {u"FieldOperators.NullChar", u"nul"},
                             {u"Rounding.Epsilon", u"0.5"},
                             {u"Rounding.RoundingMethod", u"fdrmRelative"},
                             {u"FilterPropertyOptions.DatasetFilterType", u"fdUseBothFilterTypes"},
                             {u"FilterPropertyOptions.UseLikeOperator", u"True"},
                             {u"FilterPropertyOptions.LikeWildcardChar", u"*"},
                             {u"FilterPropertyOptions.LikeSupportsUpperKeyword", u"True"},
                             {u"FilterPropertyOptions.UseBracketsAroundFields", u"False"},
                             {u"OnFilterPropertyOptions", u"[fdClearWhenCloseDataSet]"},
                             {u"SelectedFields", u"NAME;Part|QTY"},
                             {u"FilterOptimization", u"fdUseActiveIndex"},
                             {u"UpperRangePadChar", u"126"},
                             {u"DlgHeight", u"400"},
                             {u"QueryFormatDateMode", u"qfdYearMonthDay"},
                             {u"SQLUpperString", u"UCASE"},
                             {u"SQLPropertyName", u"Text"}});

    // EditSpacing goes three names deep, with VerticalView and HorizontalView each a settings
    // object. The four Margin offsets get the distinct values 10 to 13, so a value read into the
    // wrong side would show. ControlType here separates its parts with semicolons, where the
    // dialogs' lines use tabs; it is compared as a whole text.
    ExpectStoredAndReadBack(TdaRecordViewDialog::StaticClass(), &Form,
                            {{u"Style", u"rvsHorizontal"},
                             {u"Options", u"[rvoHideReadOnly,rvoEnterToTab]"},
                             {u"ControlOptions", u"[rvcFlatButtons]"},
                             {u"OKCancelOptions", u"[rvokShowOKCancel]"},
                             {u"Caption", u"One part"},
                             {u"Font.Size", u"12"},
                             {u"LabelFont.Size", u"11"},
                             {u"ReadOnlyColor", u"255"},
                             {u"BorderStyle", u"bsDialog"},
                             {u"FormPosition.Left", u"40"},
                             {u"FormPosition.Top", u"30"},
                             {u"FormPosition.Width", u"500"},
                             {u"FormPosition.Height", u"400"},
                             {u"EditSpacing.VerticalView.BetweenLabelEdit", u"9"},
                             {u"EditSpacing.VerticalView.BetweenRow", u"4"},
                             {u"EditSpacing.HorizontalView.BetweenLabelEdit", u"3"},
                             {u"EditSpacing.HorizontalView.BetweenEditsInRow", u"8"},
                             {u"EditSpacing.HorizontalView.BetweenRow", u"6"},
                             {u"EditSpacing.HorizontalView.LabelIndent", u"2"},
                             {u"Margin.LeftOffset", u"10"},
                             {u"Margin.RightOffset", u"11"},
                             {u"Margin.TopOffset", u"12"},
                             {u"Margin.BottomOffset", u"13"},
                             {u"LinesPerMemoControl", u"4"},
                             {u"NavigatorButtons", u"[nbsFirst,nbsLast]"},
                             {u"NavigatorFlat", u"False"},
                             {u"Selected", u"NAME\t20\tPart\tF"},
                             {u"ControlType", u"QTY;CheckBox;1;0"},
                             {u"ControlInfoInDataset", u"False"},
                             {u"PictureMasks", u"NAME\t###\tT\tT"},
                             {u"PictureMaskFromDataSet", u"False"},
                             {u"EditFrame.Enabled", u"True"}});

    // The grid's settings objects.
    ExpectStoredAndReadBack(
        TdaDBGrid::StaticClass(), &Form,
        {{u"LineColors.DataColor", u"255"},
         {u"LineColors.HighlightColor", u"65280"},
         {u"LineColors.ShadowColor", u"16711680"},
         {u"LineColors.FixedColor", u"8421504"},
         {u"LineColors.GroupingColor", u"65535"},
         {u"TitleMenuAttributes.Options", u"[sfoSortDescending,sfoGrouping,sfoClientCursor]"},
         {u"TitleMenuAttributes.MenuEnabled", u"True"},
         {u"DittoAttributes.DittoDirection", u"daDittoPriorOrNext"},
         {u"DittoAttributes.ShortCutDittoField", u"16452"},
         {u"DittoAttributes.ShortCutDittoRecord", u"16466"},
         {u"DittoAttributes.Options", u"[dadoSkipBlobFields,dadoSkipHiddenFields]"},
         {u"IniAttributes.SaveToRegistry", u"True"},
         {u"IniAttributes.FileName", u"layout.ini"},
         {u"IniAttributes.SectionName", u"Parts"},
         {u"IniAttributes.Delimiter", u"|;"},
         {u"IniAttributes.CheckNewFields", u"True"},
         {u"ExportOptions.Delimiter", u";"},
         {u"ExportOptions.ExportType", u"dagetHTML"},
         {u"ExportOptions.FileName", u"parts.html"},
         {u"ExportOptions.HTMLBorderWidth", u"3"},
         {u"ExportOptions.Options", u"[esoShowFooter,esoBestColFit]"},
         {u"ExportOptions.OutputWidthinTwips", u"9000"},
         {u"ExportOptions.TitleName", u"Parts"},
         {u"ExportOptions.Encoding", u"daetUTF8"}});

    // PrintHeader.Font.Size goes three names deep. PrintMargins take 2, 1.5, 0.5 and 0.25, and
    // PrintHeader.VertMargin goes from 0.5 to 0.75, so the definition must carry non-whole numbers
    // for the margins. Only Left and Width of EditorPosition change; Top and Height keep the start
    // values of TdaFormPosition.
    ExpectStoredAndReadBack(TdaDBRichEdit::StaticClass(), &Form,
                            {{u"MSVersion", u"4"},
                             {u"AutoURLDetect", u"True"},
                             {u"AutoSelect", u"True"},
                             {u"EditorCaption", u"Notes editor"},
                             {u"EditorOptions", u"[reoShowLoad,reoShowPrint]"},
                             {u"EditorPosition.Left", u"20"},
                             {u"EditorPosition.Width", u"600"},
                             {u"EditWidth", u"rewPrinterSize"},
                             {u"Frame.Enabled", u"True"},
                             {u"GutterWidth", u"8"},
                             {u"HideSelection", u"False"},
                             {u"HighlightColor", u"255"},
                             {u"MeasurementUnits", u"muCentimeters"},
                             {u"OleOptions", u"[reoDisableOLE]"},
                             {u"PopupOptions", u"[rpoPopupCut,rpoPopupCopy]"},
                             {u"PrintFooter.RightText", u"Page"},
                             {u"PrintFooter.LineSeparator", u"True"},
                             {u"PrintHeader.VertMargin", u"0.75"},
                             {u"PrintHeader.LeftText", u"Sketch"},
                             {u"PrintHeader.CenterText", u"Notes"},
                             {u"PrintHeader.Font.Size", u"14"},
                             {u"PrintJobName", u"Notes job"},
                             {u"PrintMargins.Top", u"2"},
                             {u"PrintMargins.Bottom", u"1.5"},
                             {u"PrintMargins.Left", u"0.5"},
                             {u"PrintMargins.Right", u"0.25"},
                             {u"PrintPageSize", u"2"},
                             {u"PrintPreviewCaption", u"Preview of the notes"},
                             {u"Title", u"Notes"},
                             {u"WantNavigationKeys", u"True"},
                             {u"WordWrap", u"False"},
                             {u"WantReturns", u"False"},
                             {u"WantTabs", u"True"},
                             {u"DataField", u"NOTES"},
                             {u"AutoDisplay", u"False"},
                             {u"ReadOnly", u"True"}});

    // RepeatInterval's InitialDelay and Interval go from 500 and 100 to 300 and 50. BevelInner and
    // BevelOuter start at bvNone and take two different bevels, so a swap between them would show.
    ExpectStoredAndReadBack(TdaDBNavigator::StaticClass(), &Form,
                            {{u"AutosizeStyle", u"asNone"},
                             {u"Flat", u"False"},
                             {u"Layout", u"nlVertical"},
                             {u"MoveBy", u"25"},
                             {u"Options", u"[noUseInternationalText]"},
                             {u"RepeatInterval.InitialDelay", u"300"},
                             {u"RepeatInterval.Interval", u"50"},
                             {u"TransparentClearsBackground", u"True"},
                             {u"DisableThemes", u"True"},
                             {u"BevelInner", u"bvLowered"},
                             {u"BevelOuter", u"bvRaised"},
                             {u"Transparent", u"True"}});

    // A navigator's button lives on its navigator only.
    {
        // Both ends are built by hand here. One navigator holds the button that is written and a
        // second navigator holds the button that is read into; both are owned by and placed on the
        // fixture's form.
        auto* From = new TdaDBNavigator(&Form);
        // The writing navigator gets the form as parent before its buttons are touched, and the
        // reading navigator gets the same, so the two buttons are made under matching conditions.
        From->SetParent(&Form);
        // Add(nbsCustom) returns the new button. The reading side adds a button of the same kind,
        // so both start alike before any value is set or read.
        TdaNavButton* Written = From->Buttons()->Add(nbsCustom);
        // Each value differs from the button's start: LineBreak is False and Visible is True in
        // the TdaNavButton entry, and Style has no start text there.
        const std::vector<TStoredValue> Values{
            {u"LineBreak", u"True"}, {u"Style", u"nbsLocateDialog"}, {u"Visible", u"False"}};
        // SetPublishedText sets each property through its published name and its value as text.
        for (const TStoredValue& V : Values)
            SetPublishedText(Written, V.Path, V.Value);
        auto* Into = new TdaDBNavigator(&Form);
        Into->SetParent(&Form);
        TdaNavButton* Read = Into->Buttons()->Add(nbsCustom);
        // WrittenProperties(Written) gives Written's stored form, and ReadProperties applies it to
        // Read. Nothing else passes between the two buttons.
        ReadProperties(WrittenProperties(Written), Read);
        // Each comparison carries its path, converted with U8, so a failure names the property
        // that came back wrong.
        for (const TStoredValue& V : Values)
            EXPECT_EQ(PublishedText(Read, V.Path), V.Value) << U8(V.Path);
    }

    // CaseSensitivity goes from dacsAutoDetect to dacsCaseInsensitive and SearchDelay from 0 to
    // 300. Frame is reached by a dotted path, as it is for the edit.
    ExpectStoredAndReadBack(TdaIncrementalSearch::StaticClass(), &Form,
                            {{u"SearchField", u"NAME"},
                             {u"ShowMatchText", u"True"},
                             {u"PictureMask", u"*!"},
                             {u"PictureMaskAutoFill", u"False"},
                             {u"PictureMaskFromField", u"True"},
                             {u"SearchDelay", u"300"},
                             {u"CaseSensitivity", u"dacsCaseInsensitive"},
                             {u"Frame.Enabled", u"True"},
                             {u"DisableThemes", u"True"}});

    // Date 45351 lies between MinDate 40000 and MaxDate 47000, and Epoch goes from 1950 to 1970.
    // CalendarAttributes nests two levels further through Colors and PopupYearOptions; its five
    // colours and four year settings each get a distinct value. ParentBiDiMode False is stored in
    // the same list as BiDiMode bdRightToLeft.
    ExpectStoredAndReadBack(TdaDBDateTimePicker::StaticClass(), &Form,
                            {{u"ReadOnly", u"True"},
                             {u"UnboundDataType", u"daDTEdtDate"},
                             {u"DateFormat", u"dfLong"},
                             {u"DisplayFormat", u"yyyy-mm-dd"},
                             {u"Epoch", u"1970"},
                             {u"MinDate", u"40000"},
                             {u"MaxDate", u"47000"},
                             {u"Date", u"45351"},
                             {u"AutoFillDateAndTime", u"True"},
                             {u"ButtonEffects.Flat", u"True"},
                             {u"ButtonStyle", u"cbsEllipsis"},
                             {u"ButtonWidth", u"20"},
                             {u"CalendarAttributes.Alignment", u"dadtaRight"},
                             {u"CalendarAttributes.Colors.TextColor", u"255"},
                             {u"CalendarAttributes.Colors.TitleBackColor", u"65280"},
                             {u"CalendarAttributes.Colors.TitleTextColor", u"0"},
                             {u"CalendarAttributes.Colors.MonthBackColor", u"65535"},
                             {u"CalendarAttributes.Colors.TrailingTextColor", u"8421504"},
                             {u"CalendarAttributes.Font.Size", u"12"},
                             {u"CalendarAttributes.Options", u"[mdoWeekNumbers]"},
                             {u"CalendarAttributes.PopupYearOptions.YearsPerColumn", u"5"},
                             {u"CalendarAttributes.PopupYearOptions.NumberColumns", u"3"},
                             {u"CalendarAttributes.PopupYearOptions.StartYear", u"1990"},
                             {u"CalendarAttributes.PopupYearOptions.ShowEditYear", u"True"},
                             {u"CalendarAttributes.FirstDayOfWeek", u"dadowMonday"},
                             {u"DisableThemes", u"True"},
                             {u"Frame.Enabled", u"True"},
                             {u"Interval.MinutesInterval", u"15"},
                             {u"Interval.RoundMinutes", u"True"},
                             {u"ShowButton", u"False"},
                             {u"ParentBiDiMode", u"False"},
                             {u"BiDiMode", u"bdRightToLeft"}});

    // The history list is a settings object of the combo box, and TdaHistoryList has its own entry
    // in Lists(). Each of its settings other than MaxSize, which was changed in the first combo
    // call, gets a new value here, so all seven are covered between the two calls.
    ExpectStoredAndReadBack(TdaDBComboBox::StaticClass(), &Form,
                            {{u"HistoryList.Section", u"Parts"},
                             {u"HistoryList.FileName", u"history.ini"},
                             {u"HistoryList.StorageType", u"stRegistry"},
                             {u"HistoryList.Enabled", u"True"},
                             {u"HistoryList.MRUEnabled", u"True"},
                             {u"HistoryList.MRUMaxSize", u"4"}});

    // The edit's Picture and RegexMask objects get their remaining settings here. PictureMask,
    // AutoFill and Mask were set in the first edit call. Both objects have a name
    // AllowInvalidExit, and each is set through its own path.
    ExpectStoredAndReadBack(TdaDBEdit::StaticClass(), &Form,
                            {{u"Picture.PictureMaskFromDataSet", u"False"},
                             {u"Picture.AllowInvalidExit", u"True"},
                             {u"RegexMask.CaseSensitive", u"False"},
                             {u"RegexMask.AllowInvalidExit", u"True"},
                             {u"RegexMask.ErrorMessage", u"Letters only"}});
}

// What a form definition leaves out is what a new instance starts with, except where the writer
// leaves out an empty text or a zero number that the class starts otherwise: such a value is
// written whenever it is not empty, so only an empty one is lost.
TEST_F(PublishedLists, EveryComponentStartsAtWhatAFormDefinitionLeavesOut) {
    // Shared by the four dialogs whose entries start with a caption text: Search, Lookup, Locate
    // Field Value and Record View. The filter dialog's Caption entry carries an empty text, and
    // the filter dialog is not listed with this reason.
    const TUnpublishedName NotEmpty{u"Caption", "starts with its own caption; only an empty one is not kept"};
    // For each class, the names that a new instance does not start at the value a left-out entry
    // would give, each with its reason. The numbers and texts in the reasons match the value texts
    // of the Lists() entries, such as Increment 1 for the spin edit and Epsilon 0.0001 for the
    // filter dialog's rounding.
    const std::vector<std::pair<TClass, TPassedOver>> Passed{
        {TdaDBGrid::StaticClass(),
         {{u"IniAttributes.Delimiter", "starts at \";;\", and an empty separator is refused"},
          {u"ExportOptions.Delimiter", "starts at \",\"; an empty one (fixed-width columns) is not kept"}}},
        {TdaDBSpinEdit::StaticClass(),
         {{u"Caption", "the text of the value 0"},
          {u"Text", "the text of the value 0"},
          {u"Increment", "starts at 1; a step of 0 is not kept"}}},
        {TdaKeyCombo::StaticClass(), {{u"ReadOnly", "a drop-down list is read-only by its style"}}},
        {TdaMonthCalendar::StaticClass(),
         {{u"Date", "starts at the clock's day"}, {u"Time", "starts at the clock's time"}}},
        {TdaSearchDialog::StaticClass(), {NotEmpty}},
        {TdaDBLookupComboDlg::StaticClass(), {NotEmpty}},
        {TdaLocateDialog::StaticClass(), {NotEmpty}},
        {TdaFilterDialog::StaticClass(),
         {{u"FieldOperators.OrChar", "an operator word is never empty"},
          {u"FieldOperators.AndChar", "an operator word is never empty"},
          {u"FieldOperators.NullChar", "an operator word is never empty"},
          {u"Rounding.Epsilon", "starts at 0.0001; no widening at all is not kept"},
          {u"FilterPropertyOptions.LikeWildcardChar", "starts at \"%\"; an empty wildcard is not kept"}}},
        {TdaRecordViewDialog::StaticClass(), {NotEmpty}},
        {TdaDBRichEdit::StaticClass(),
         {{u"EditorCaption", "starts with the editor's caption; only an empty one is not kept"},
          {u"PrintJobName", "starts with the program's name; only an empty one is not kept"},
          {u"PrintFooter.VertMargin", "starts at half an inch; no margin at all is not kept"},
          {u"PrintHeader.VertMargin", "starts at half an inch; no margin at all is not kept"},
          {u"PrintMargins.Top", "starts at an inch; no margin at all is not kept"},
          {u"PrintMargins.Bottom", "starts at an inch; no margin at all is not kept"},
          {u"PrintMargins.Left", "starts at an inch; no margin at all is not kept"},
          {u"PrintMargins.Right", "starts at an inch; no margin at all is not kept"}}}};
    // Entries whose class does not inherit from TComponent are skipped. The dotted names in the
    // reasons above refer to such settings objects held inside the components.
    for (const TPublishedList& L : Lists()) {
        if (!L.Class->InheritsFrom(TComponent::StaticClass())) continue;
        // Starts empty, so for a class not found in Passed no name is passed over.
        TPassedOver Over;
        // A linear search in which a later match would replace an earlier one; each class appears
        // only once in Passed, so at most one list is taken.
        for (const auto& [Class, Names] : Passed)
            if (Class == L.Class) Over = Names;
        // Over carries the names to pass over and their reasons; the form is the owner for
        // whatever the check makes.
        ExpectDeclaredDefaults(L.Class, &Form, Over);
    }
}

namespace {

// A form whose published methods the dialogs' events are bound to by name.
class TDialogsForm : public TForm {
    // The class declaration that pairs with the private Published function below, with TForm as
    // the base.
    DECLARE_CLASS(TDialogsForm, TForm)
public:
    // Passes the owner on to TForm. Both tests that use this form create it with nullptr and name
    // it before making components on it.
    explicit TDialogsForm(TComponent* AOwner) : TForm(AOwner) {}
    // Records, in call order, the handlers that have bodies: LocateShown, LocateFieldPicked,
    // FilterShown and RecordFormEvent each push one entry. In this file, Calls is compared only in
    // the locate dialog's test.
    std::vector<std::string> Calls;

    // Pushes a fixed entry; the locate test expects it first, before the field pick.
    void LocateShown(TdaLocateDlg*) { Calls.push_back("LocateShown"); }
    // Appends the picked field's name after "picked ", converted with U8, so the expected text can
    // be built from the combo box's text the same way.
    void LocateFieldPicked(TdaLocateDlg*, const String& Field) { Calls.push_back("picked " + U8(Field)); }
    // Pushes FilterShown each time it is called.
    void FilterShown(TdaFilterDlg*) { Calls.push_back("FilterShown"); }
    // Has an empty body, as most methods below do. Its parameter list is what lets it be bound to
    // an event of the same shape.
    void FilterQuery(TdaFilterDlg*, TDataSet*) {}
    void EncodeValue(TFieldType, const String&, String&) {}
    void EncodeDateTime(TDateTime, TFieldType, const String&, String&) {}
    void FilterFieldPicked(TObject*, const String&, String&, TStrings*) {}
    void TempDataSet(TObject*, TDataSet*, TDataSet*) {}
    void AcceptRecord(TObject*, TDataSet*, bool&, bool&) {}
    void Summary(TObject*, TList*, bool&) {}
    // Pushes the same entry whenever it is called. It takes only the record view form, so any
    // event of that shape can be bound to it.
    void RecordFormEvent(TdaRecordViewForm*) { Calls.push_back("RecordFormEvent"); }
    void BeforeControl(TdaRecordViewForm*, TField*, bool&) {}
    void AfterControl(TdaRecordViewForm*, TField*, TControl*) {}
    void ControlEffects(TdaRecordViewForm*, TField*, TControl*, TdaEditFrame*, TdaButtonEffects*) {}
    void CancelWarning(TForm*, bool&) {}
    void MemoShown(TdaMemoDlg*) {}
    void MemoButton(TdaMemoDlg*, TMemo*) {}
    void SearchShown(TdaLookupDlg*) {}
    void SearchButton(TObject*, TDataSet*) {}
    void SortChanged(TObject*) {}
    void SyncDataSets(TObject*, TDataSet*, TDataSet*) {}
    void CustomSearch(TObject*, TDataSet*, const String&, const String&, bool, bool&) {}
    // The control events every control publishes.
    void MouseButton(TObject*, TMouseButton, TShiftState, int, int) {}
    void MouseMove(TObject*, TShiftState, int, int) {}
    void MouseWheel(TObject*, TShiftState, int, TPoint, bool&) {}
    void MouseWheelUpDown(TObject*, TShiftState, TPoint, bool&) {}
    void Key(TObject*, Word&, TShiftState) {}
    void KeyPress(TObject*, Char&) {}
    void CanResize(TObject*, int&, int&, bool&) {}
    void ContextPopup(TObject*, TPoint, bool&) {}
    void DragOver(TObject*, TObject*, int, int, TDragState, bool&) {}
    void DragDrop(TObject*, TObject*, int, int) {}
    void StartDrag(TObject*, TDragObject*&) {}
    void EndDrag(TObject*, TObject*, int, int) {}
    void StartDock(TObject*, TDragDockObject*&) {}
    void Gesture(TObject*, const TGestureEventInfo&, bool&) {}
    // The edits' and lists' own events.
    void CheckValue(TObject*, bool) {}
    void LookupClosed(TObject*, TDataSet*, TDataSet*, bool) {}
    void NotInList(TObject*, TDataSet*, const String&, bool&) {}
    void CalcBoldDay(TObject*, TDateTime, int, int, int, bool&) {}
    void ComboClosed(TObject*, bool) {}
    void AddHistoryItem(TObject*, const String&, bool&) {}
    void DrawItem(TWinControl*, int, TRect, TOwnerDrawState) {}
    void MeasureItem(TWinControl*, int, int&) {}
    void KeyComboClosed(TdaKeyCombo*, bool) {}
    void AfterSearch(TdaIncrementalSearch*, bool) {}
    void DayButton(TObject*, TMouseButton, TShiftState, int, int, int, int, int) {}
    void DayMove(TObject*, TShiftState, int, int, int, int, int) {}
    // The rich edit's and the tree's.
    void URLOpen(TdaCustomRichEdit*, const String&, bool&) {}
    void EditorWindow(TdaRichEditForm*) {}
    void EditorCommand(TdaRichEditForm*, TdaCustomRichEdit*, bool&) {}
    void PageText(TObject*, const TRect&, int, String&, String&, String&, bool&) {}
    void NodeChanging(TObject*, TdaTreeNode*, bool&) {}
    void NodeChanged(TObject*, TdaTreeNode*) {}
    void NodeEdited(TObject*, TdaTreeNode*, String&) {}
    void NodeCompare(TObject*, TdaTreeNode*, TdaTreeNode*, LPARAM, int&) {}
    void NodeButton(TObject*, TdaTreeNode*, TMouseButton, TShiftState, int, int) {}
    void NodeMove(TObject*, TdaTreeNode*, TShiftState, int, int) {}
    void NodeAttributes(TObject*, TdaTreeNode*, TdaItemStates) {}
    void NodeText(TObject*, TdaTreeNode*, TRect, TdaItemStates, bool&) {}
    // The grid's.
    void GridMenuSort(TObject*, const String&, bool, bool&) {}
    void GridAfterMenuSort(TObject*, const String&, bool) {}
    void GridAddSelectColumn(TObject*, TField*, String&, bool&) {}
    void GridInitSelectColumnsDialog(TCustomForm*, TdaSelectColumnsTreeView*, bool&) {}
    void GridCanField(TObject*, const String&, bool&) {}
    void GridPopupTitleDropDown(TObject*, TPopupMenu*) {}
    void GridMenuClearGroup(TObject*, bool&) {}
    void GridQuerySortField(TObject*, String&, bool&) {}
    void GridCalcTitleImage(TObject*, TField*, TdaTitleImageAttributes&) {}
    void GridDrawDataCell(TObject*, const TRect&, TField*, TGridDrawState) {}
    void GridCalcCellColors(TObject*, TField*, TGridDrawState, bool, TFont*, TBrush*) {}
    void GridCalcTitleAttributes(TObject*, const String&, TFont*, TBrush*, TAlignment&) {}
    void GridDrawTitleCell(TObject*, TCanvas*, TField*, const TRect&, bool&) {}
    void GridDrawGroupHeaderCell(TObject*, TCanvas*, const String&, const TRect&, bool&) {}
    void GridDrawFooterCell(TObject*, TCanvas*, const TRect&, TField*, const String&, bool&) {}
    void GridTitleButtonClick(TObject*, const String&) {}
    void GridMoved(TObject*, int, int) {}
    void GridColWidthChanged(TObject*, int) {}
    void GridFieldChanged(TObject*, TField*) {}
    void GridCreateGridHintWindow(TObject*, TdaGridHintWindow*, TField*, const TRect&, bool&, int&, int&,
                                  bool&) {}
    void GridGridURLOpen(TObject*, String&, TField*, bool&) {}
    void GridDitto(TObject*, TDataSet*, TField*, String&, bool&) {}
    void GridCustomDrawCell(TdaCustomDBGrid*, TdaCustomDrawGridCellInfo&) {}
    void GridSelectRecord(TdaDBGrid*, bool, bool&) {}
    void GridExportField(TdaDBGrid*, TField*, bool&) {}
    void GridExportSYLKFormat(TdaDBGrid*, TField*, String&) {}
    void GridMemoOpen(TdaDBGrid*, TdaMemoDialog*) {}
    void GridMemoClose(TdaDBGrid*, bool) {}
    void GridCreateDTP(TObject*, TdaDBCustomDateTimePicker*) {}

private:
    // Lists by name the methods the form offers. Each name equals its C++ method name, which the
    // locate test relies on when it binds OnInitDialog to LocateShown and OnSelectField to
    // LocateFieldPicked.
    static void Published(TPublisher<TDialogsForm>& P) {
        using T = TDialogsForm;
        // P.Method pairs a text name with a member pointer of TDialogsForm; the alias T shortens
        // the pointer expressions.
        P.Method(u"LocateShown", &T::LocateShown);
        P.Method(u"LocateFieldPicked", &T::LocateFieldPicked);
        P.Method(u"FilterShown", &T::FilterShown);
        P.Method(u"FilterQuery", &T::FilterQuery);
        P.Method(u"EncodeValue", &T::EncodeValue);
        P.Method(u"EncodeDateTime", &T::EncodeDateTime);
        P.Method(u"FilterFieldPicked", &T::FilterFieldPicked);
        P.Method(u"TempDataSet", &T::TempDataSet);
        P.Method(u"AcceptRecord", &T::AcceptRecord);
        P.Method(u"Summary", &T::Summary);
        P.Method(u"RecordFormEvent", &T::RecordFormEvent);
        P.Method(u"BeforeControl", &T::BeforeControl);
        P.Method(u"AfterControl", &T::AfterControl);
        P.Method(u"ControlEffects", &T::ControlEffects);
        P.Method(u"CancelWarning", &T::CancelWarning);
        P.Method(u"MemoShown", &T::MemoShown);
        P.Method(u"MemoButton", &T::MemoButton);
        P.Method(u"SearchShown", &T::SearchShown);
        P.Method(u"SearchButton", &T::SearchButton);
        P.Method(u"SortChanged", &T::SortChanged);
        P.Method(u"SyncDataSets", &T::SyncDataSets);
        P.Method(u"CustomSearch", &T::CustomSearch);
        P.Method(u"MouseButton", &T::MouseButton);
        P.Method(u"MouseMove", &T::MouseMove);
        P.Method(u"MouseWheel", &T::MouseWheel);
        P.Method(u"MouseWheelUpDown", &T::MouseWheelUpDown);
        P.Method(u"Key", &T::Key);
        P.Method(u"KeyPress", &T::KeyPress);
        P.Method(u"CanResize", &T::CanResize);
        P.Method(u"ContextPopup", &T::ContextPopup);
        P.Method(u"DragOver", &T::DragOver);
        P.Method(u"DragDrop", &T::DragDrop);
        P.Method(u"StartDrag", &T::StartDrag);
        P.Method(u"EndDrag", &T::EndDrag);
        P.Method(u"StartDock", &T::StartDock);
        P.Method(u"Gesture", &T::Gesture);
        P.Method(u"CheckValue", &T::CheckValue);
        P.Method(u"LookupClosed", &T::LookupClosed);
        P.Method(u"NotInList", &T::NotInList);
        P.Method(u"CalcBoldDay", &T::CalcBoldDay);
        P.Method(u"ComboClosed", &T::ComboClosed);
        P.Method(u"AddHistoryItem", &T::AddHistoryItem);
        P.Method(u"DrawItem", &T::DrawItem);
        P.Method(u"MeasureItem", &T::MeasureItem);
        P.Method(u"KeyComboClosed", &T::KeyComboClosed);
        P.Method(u"AfterSearch", &T::AfterSearch);
        P.Method(u"DayButton", &T::DayButton);
        P.Method(u"DayMove", &T::DayMove);
        P.Method(u"URLOpen", &T::URLOpen);
        P.Method(u"EditorWindow", &T::EditorWindow);
        P.Method(u"EditorCommand", &T::EditorCommand);
        P.Method(u"PageText", &T::PageText);
        P.Method(u"NodeChanging", &T::NodeChanging);
        P.Method(u"NodeChanged", &T::NodeChanged);
        P.Method(u"NodeEdited", &T::NodeEdited);
        P.Method(u"NodeCompare", &T::NodeCompare);
        P.Method(u"NodeButton", &T::NodeButton);
        P.Method(u"NodeMove", &T::NodeMove);
        P.Method(u"NodeAttributes", &T::NodeAttributes);
        P.Method(u"NodeText", &T::NodeText);
        P.Method(u"GridMenuSort", &T::GridMenuSort);
        P.Method(u"GridAfterMenuSort", &T::GridAfterMenuSort);
        P.Method(u"GridAddSelectColumn", &T::GridAddSelectColumn);
        P.Method(u"GridInitSelectColumnsDialog", &T::GridInitSelectColumnsDialog);
        P.Method(u"GridCanField", &T::GridCanField);
        P.Method(u"GridPopupTitleDropDown", &T::GridPopupTitleDropDown);
        P.Method(u"GridMenuClearGroup", &T::GridMenuClearGroup);
        P.Method(u"GridQuerySortField", &T::GridQuerySortField);
        P.Method(u"GridCalcTitleImage", &T::GridCalcTitleImage);
        P.Method(u"GridDrawDataCell", &T::GridDrawDataCell);
        P.Method(u"GridCalcCellColors", &T::GridCalcCellColors);
        P.Method(u"GridCalcTitleAttributes", &T::GridCalcTitleAttributes);
        P.Method(u"GridDrawTitleCell", &T::GridDrawTitleCell);
        P.Method(u"GridDrawGroupHeaderCell", &T::GridDrawGroupHeaderCell);
        P.Method(u"GridDrawFooterCell", &T::GridDrawFooterCell);
        P.Method(u"GridTitleButtonClick", &T::GridTitleButtonClick);
        P.Method(u"GridMoved", &T::GridMoved);
        P.Method(u"GridColWidthChanged", &T::GridColWidthChanged);
        P.Method(u"GridFieldChanged", &T::GridFieldChanged);
        P.Method(u"GridCreateGridHintWindow", &T::GridCreateGridHintWindow);
        P.Method(u"GridGridURLOpen", &T::GridGridURLOpen);
        P.Method(u"GridDitto", &T::GridDitto);
        P.Method(u"GridCustomDrawCell", &T::GridCustomDrawCell);
        P.Method(u"GridSelectRecord", &T::GridSelectRecord);
        P.Method(u"GridExportField", &T::GridExportField);
        P.Method(u"GridExportSYLKFormat", &T::GridExportSYLKFormat);
        P.Method(u"GridMemoOpen", &T::GridMemoOpen);
        P.Method(u"GridMemoClose", &T::GridMemoClose);
        P.Method(u"GridCreateDTP", &T::GridCreateDTP);
    }
};

} // namespace

// Every stored setting of the dialog components given another value, their events bound to the
// form's methods and their references to the form's components, written as a definition of the
// form and read into new dialogs.
TEST(PublishedDialogs, ComeBackWithTheirEventsAndReferences) {
    // Every component a dialog may refer to is made on Root and given a name, so a reference can
    // be written and found by name. The form itself is named DialogsForm.
    TDialogsForm Root(nullptr);
    Root.SetName(u"DialogsForm");
    (new TDataSource(&Root))->SetName(u"PartsSource");
    (new TMainMenu(&Root))->SetName(u"MainMenu1");
    (new TdaDBNavigator(&Root))->SetName(u"PartsNavigator");
    (new TdaController(&Root))->SetName(u"Controller1");
    (new TMemDataSet(&Root))->SetName(u"PartsTable");
    // Only NavigatorVisibleButtons is passed over here, with its reason; every other stored
    // setting has to come back.
    const TPassedOver Passed{{u"NavigatorVisibleButtons", "taken and dropped: nothing reads it back"}};
    // Five component dialogs, each taken through ExpectRoundTrip with the same root and the same
    // pass-over list.
    for (TClass C :
         {TdaLocateDialog::StaticClass(), TdaFilterDialog::StaticClass(), TdaRecordViewDialog::StaticClass(),
          TdaMemoDialog::StaticClass(), TdaSearchDialog::StaticClass()})
        ExpectRoundTrip(C, &Root, Passed);
}

// The grid, tree, rich edit, edits, lists, calendar and navigator likewise. A control made apart from any
// window has no tab order to change, and its colour and font follow a parent once the walk sets ParentColor
// and ParentFont after them, so those are passed over.
TEST(PublishedDialogs, TheEditsAndListsComeBackWithTheirEventsAndReferences) {
    // A smaller root than in the dialogs' test: only a data source, a controller and a memory
    // dataset, with the same names as there.
    TDialogsForm Root(nullptr);
    Root.SetName(u"DialogsForm");
    (new TDataSource(&Root))->SetName(u"PartsSource");
    (new TdaController(&Root))->SetName(u"Controller1");
    (new TMemDataSet(&Root))->SetName(u"PartsTable");
    // Not const, because the font parts are added next and ReadOnly is added after the loop.
    TPassedOver Passed{{u"TabOrder", "a control apart from any window has no tab order"},
                       {u"Color", "follows the parent once ParentColor is set"}};
    // Nine parts of Font, each passed over with the reason that ParentFont makes them follow the
    // parent.
    for (const char16_t* Part :
         {u"Font.Charset", u"Font.Color", u"Font.Height", u"Font.Name", u"Font.Orientation", u"Font.Pitch",
          u"Font.Style", u"Font.Quality", u"Font.Size"})
        Passed.push_back({Part, "follows the parent once ParentFont is set"});
    // Thirteen controls share the same pass-over list, and TdaKeyCombo runs after them with
    // ReadOnly added.
    for (TClass C :
         {TdaDBEdit::StaticClass(), TdaDBSpinEdit::StaticClass(), TdaDBComboBox::StaticClass(),
          TdaDBLookupCombo::StaticClass(), TdaDBLookupList::StaticClass(), TdaMonthCalendar::StaticClass(),
          TdaDBLookupComboDlg::StaticClass(), TdaDBNavigator::StaticClass(),
          TdaIncrementalSearch::StaticClass(), TdaDBDateTimePicker::StaticClass(),
          TdaDBRichEdit::StaticClass(), TdaTreeView::StaticClass(), TdaDBGrid::StaticClass()})
        ExpectRoundTrip(C, &Root, Passed);
    // Added only after the loop, so ReadOnly is still compared for the thirteen controls above and
    // is passed over for the key combo alone, with the same reason the defaults test gives.
    Passed.push_back({u"ReadOnly", "a drop-down list is read-only by its style"});
    ExpectRoundTrip(TdaKeyCombo::StaticClass(), &Root, Passed);
}

// ---- The dialogs' own lists reach their form's grid ------------------------------------------------

class DialogLists : public ::testing::TestWithParam<TDlgDataSetKind> {
protected:
    // Members are destroyed in reverse order, so Data goes first, then Form, then Folder. Folder
    // is handed to TPartsData.
    TTempFolder Folder;
    TForm Form{nullptr};
    // Built in SetUp from the kind the test runs with, not here.
    std::unique_ptr<TPartsData> Data;
    // GetParam() gives dkMemoryTable or dkSQLiteTable. Data->DS is the dataset that the dialogs
    // below search and list.
    void SetUp() override { Data = std::make_unique<TPartsData>(GetParam(), &Form, Folder); }
};

// Every TEST_P of DialogLists runs once for each kind. DlgKindName turns the kind into the suffix
// of the test's name, and the same name goes into the saved picture's file name.
INSTANTIATE_TEST_SUITE_P(Kinds, DialogLists, ::testing::Values(dkMemoryTable, dkSQLiteTable),
                         [](const auto& Info) { return DlgKindName(Info.param); });

TEST_P(DialogLists, APictureMaskLineOfTheSearchDialogReachesItsGrid) {
    // Owned by the fixture's form.
    auto* Dlg = new TdaSearchDialog(&Form);
    // Points the dialog at the dataset of the kind under test, so its window has rows to show.
    Dlg->SetSearchTable(Data->DS);
    // Both lines are set as text through their published names, with tab-separated parts.
    SetPublishedText(Dlg, u"PictureMasks", u"NAME\t*!\tT\tT");
    SetPublishedText(Dlg, u"ControlType", u"QTY\tCheckBox\t1\t0");
    // Filled by the answer below and checked after Execute returns.
    String Masks, Types;
    TQuestionScript Script;
    // The answer receives the dialog's window as a TdaLookupDlg, reads the two lines from its grid
    // daDBGrid1, then clicks Cancel.
    Script.Answer(User<TdaLookupDlg>([&](TdaLookupDlg* L) {
        Masks = PublishedText(L->daDBGrid1, u"PictureMasks");
        Types = PublishedText(L->daDBGrid1, u"ControlType");
        L->CancelBtn->Click();
    }));
    // Execute returns false because the answer closed the window with Cancel.
    EXPECT_FALSE(Dlg->Execute());
    // The grid carries the same texts as were set on the dialog, tabs and all.
    EXPECT_EQ(Masks, u"NAME\t*!\tT\tT");
    EXPECT_EQ(Types, u"QTY\tCheckBox\t1\t0");
}

// A locate dialog read from its form's definition finds its data source by name, and its events
// call the form's methods when its window shows and when the user picks a field.
TEST_P(DialogLists, ALocateDialogFromAFormDefinitionCallsItsFormsMethods) {
    // A root form with a named data source whose dataset is the kind under test; the dialog's
    // reference to that source is written by name.
    TDialogsForm Root(nullptr);
    Root.SetName(u"DialogsForm");
    auto* Source = new TDataSource(&Root);
    Source->SetName(u"PartsSource");
    Source->SetDataSet(Data->DS);
    // Holds the written properties between the writing block and the reading block.
    TBytesStream Out;
    {
        // Owned by Root and deleted inside the block once written, so the dialog that is read
        // shares nothing with it except the stream.
        auto* Written = new TdaLocateDialog(&Root);
        Written->SetDataSource(Source);
        Written->SetSearchField(u"NAME");
        // Binds OnInitDialog to LocateShown and OnSelectField to LocateFieldPicked. BindMethod
        // takes Root, the method's name and the event property's type, and SetMethodProp stores
        // the result on the dialog.
        for (const auto& [Event, Method] :
             {std::pair{u"OnInitDialog", u"LocateShown"}, std::pair{u"OnSelectField", u"LocateFieldPicked"}})
            SetMethodProp(Written, Event, BindMethod(&Root, Method, GetPropInfo(Written, Event)->PropType));
        // The writer and the reader get the same root, Root, so the data source and the two
        // methods are written and read against one form.
        TWriter Writer(&Out);
        Writer.SetRoot(&Root);
        Writer.WriteProperties(Written);
        // Deleted before the stream is read. The end of the block then destroys Writer before the
        // stream is rewound.
        delete Written;
    }
    // Rewinds to the start of what was written above.
    Out.SetPosition(0);
    // A fresh dialog on Root, starting from the start values in its entry: DataSource nil and both
    // events empty.
    auto* Read = new TdaLocateDialog(&Root);
    {
        TReader Reader(&Out);
        Reader.SetRoot(&Root);
        // Applies the written properties to the fresh dialog; the reader is destroyed at the end
        // of the block.
        Reader.ReadProperties(Read);
    }
    // The reference comes back as the same object, Source, found on Root.
    EXPECT_EQ(Read->DataSource(), Source);
    String Picked;
    TQuestionScript Script;
    // Selects the first field in the dialog's combo box, records its text, calls the change
    // handler directly as a user's pick would, then cancels.
    Script.Answer(User<TdaLocateDlg>([&](TdaLocateDlg* L) {
        L->FieldNameComboBox->SetItemIndex(0);
        Picked = L->FieldNameComboBox->Text();
        L->FieldNameComboBoxChange(L->FieldNameComboBox);
        L->CancelBtn->Click();
    }));
    // Cancel makes Execute return false; both events have fired by this point.
    EXPECT_FALSE(Read->Execute());
    // Stops here if no field was picked, because the expected Calls entry would otherwise be built
    // from an empty name.
    ASSERT_FALSE(Picked.empty());
    // The order matters: the shown event comes before the pick, and each entry is pushed once.
    EXPECT_EQ(Root.Calls, (std::vector<std::string>{"LocateShown", "picked " + U8(Picked)}));
}

// ---- Controls declared in a form definition ------------------------------------------------------

namespace {

// A form definition: for each component its class name and name, then its stored properties;
// an empty class name ends it.
std::string FormDefinition(std::initializer_list<TComponent*> Components) {
    // Collects the definition in memory.
    TBytesStream Out;
    {
        // No root is set on this writer. Each component's properties follow its class name and
        // name, in the order the components are given.
        TWriter Writer(&Out);
        for (TComponent* C : Components) {
            Writer.WriteString(C->ClassName());
            Writer.WriteString(C->Name());
            Writer.WriteProperties(C);
        }
        // The empty class name ends the definition, and the read loop stops at it.
        Writer.WriteString(u"");
    }
    // Copies only the first Size() bytes of the buffer, the part that was written, into a
    // std::string used as a byte holder.
    return std::string(Out.Bytes().begin(), Out.Bytes().begin() + Out.Size());
}

// Makes each component by its class name on the form, as a form is loaded: its stored properties
// are read while it is loading, then every one is told that it is loaded.
void LoadFormDefinition(const std::string& Definition, TForm* Form) {
    // Wraps a copy of the definition's bytes for reading.
    TBytesStream In(TBytes(Definition.begin(), Definition.end()));
    TReader Reader(&In);
    // Keeps the made components in order, so Loaded can be called on each one after all have been
    // read.
    std::vector<TComponent*> Made;
    // Reads class names until it reaches the empty one that FormDefinition writes last.
    for (String ClassName = Reader.ReadString(); !ClassName.empty(); ClassName = Reader.ReadString()) {
        // FindClass looks the class up by its name, and Create makes an instance owned by Form;
        // the class must be one that FindClass knows.
        TComponent* C = FindClass(ClassName)->Create(Form);
        // The name follows the class name in the definition, in that order.
        C->SetName(Reader.ReadString());
        // Only controls get the form as parent, and they get it before their properties are read;
        // other components stay unparented.
        if (auto* Control = dynamic_cast<TControl*>(C)) Control->SetParent(Form);
        // csLoading is added to the current state rather than replacing it.
        C->SetComponentState(C->ComponentState() + TComponentState{csLoading});
        Reader.ReadProperties(C);
        Made.push_back(C);
    }
    // Loaded runs only after every component has been read, in the order the components were made.
    for (TComponent* C : Made)
        C->Loaded();
}

} // namespace

TEST_P(DialogLists, ATreeViewCalendarAndLookupListDeclaredInAFormDefinitionLoadAndShow) {
    std::string Definition;
    {
        // The designer form and its three controls exist only inside this block. Once Definition
        // is taken they are destroyed, so what is shown later comes from the definition alone.
        TForm Designer(nullptr);
        auto* Tree = new TdaTreeView(&Designer);
        Tree->SetName(u"PartsTree");
        // Tree at x 8, Calendar at 216 and List at 424, each 180 high and 200 or 220 wide, side by
        // side.
        Tree->SetBounds(8, 8, 200, 180);
        // bsNone differs from the tree's bsSingle start, so the loaded border can be checked and
        // the edge pixel compared below.
        Tree->SetBorderStyle(Controls::bsNone);
        Tree->SetLineColor(clRed);
        // Adds datvoRowSelect to the current options and keeps the six start flags.
        Tree->SetOptions(Tree->Options() + TdaTreeViewOptions{datvoRowSelect});
        // One root node and two children, three nodes in all, which is the count expected after
        // loading.
        TdaTreeNode* Parts = Tree->Items()->Add(nullptr, u"Parts");
        Tree->Items()->AddChild(Parts, u"Motors");
        Tree->Items()->AddChild(Parts, u"Sensors");
        auto* Calendar = new TdaMonthCalendar(&Designer);
        Calendar->SetName(u"MadeCalendar");
        Calendar->SetBounds(216, 8, 200, 180);
        Calendar->SetBorderStyle(Controls::bsSingle);
        // 29 February 2024, a leap day; after loading it is compared with the same EncodeDate
        // call.
        Calendar->SetDate(EncodeDate(2024, 2, 29));
        Calendar->SetFirstDayOfWeek(dadowMonday);
        auto* List = new TdaDBLookupList(&Designer);
        List->SetName(u"PartsList");
        List->SetBounds(424, 8, 220, 180);
        List->SetLookupField(u"ID");
        // A one-line column list, NAME, 16 and Part as tab-separated parts; SetSelected takes it
        // by pointer.
        TStringList Columns;
        Columns.Add(u"NAME\t16\tPart");
        List->SetSelected(&Columns);
        List->SetListOptions({loTitles, loRowLines, loColLines});
        // Written in this order, and made in the same order when loaded.
        Definition = FormDefinition({Tree, Calendar, List});
    }

    // 660 by 200 fits all three controls: the list ends at 424 + 220 = 644 and every control at 8
    // + 180 = 188.
    Form.SetBounds(0, 0, 660, 200);
    LoadFormDefinition(Definition, &Form);
    // dynamic_cast gives nullptr if the name is missing or the class differs, and the assertion
    // below then stops the test.
    auto* Tree = dynamic_cast<TdaTreeView*>(Form.FindComponent(u"PartsTree"));
    auto* Calendar = dynamic_cast<TdaMonthCalendar*>(Form.FindComponent(u"MadeCalendar"));
    auto* List = dynamic_cast<TdaDBLookupList*>(Form.FindComponent(u"PartsList"));
    ASSERT_TRUE(Tree && Calendar && List);
    // Each value set in the designer block is compared with the loaded control's value.
    EXPECT_EQ(Tree->BorderStyle(), Controls::bsNone);
    EXPECT_EQ(Tree->LineColor(), clRed);
    EXPECT_TRUE(Tree->Options().Contains(datvoRowSelect));
    EXPECT_EQ(Calendar->Date(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(Calendar->FirstDayOfWeek(), dadowMonday);
    EXPECT_EQ(Calendar->BorderStyle(), Controls::bsSingle);
    EXPECT_EQ(List->LookupField(), u"ID");
    EXPECT_EQ(List->ListOptions(), (TdaDBLookupListOptions{loTitles, loRowLines, loColLines}));

    // The nodes come from the definition.
    EXPECT_EQ(Tree->StreamVersion(), 1);
    // Three nodes: Parts and its two children.
    ASSERT_EQ(Tree->Items()->Count(), 3);
    // The first node is the root that was added first, Parts.
    TdaTreeNode* Parts = Tree->Items()->GetFirstNode();
    EXPECT_EQ(Parts->Text(), u"Parts");
    ASSERT_EQ(Parts->Count(), 2);
    EXPECT_EQ(Parts->Item(0)->Text(), u"Motors");
    EXPECT_EQ(Parts->Item(1)->Text(), u"Sensors");
    // Expands Parts, so its children are part of the tree that is shown and grabbed.
    Parts->Expand(false);
    // What a form's code does after loading: the dataset the list shows.
    List->SetLookupTable(Data->DS);
    // Showing the form makes the controls' windows; ProcessMessages lets pending messages run
    // before the checks.
    Form.Show();
    ProcessMessages();
    EXPECT_TRUE(Tree->Showing() && Calendar->Showing() && List->Showing());
    EXPECT_TRUE(Tree->HandleAllocated() && Calendar->HandleAllocated() && List->HandleAllocated());
    // The list's display field is NAME, the first column given in Selected, once the lookup table
    // is set.
    EXPECT_EQ(List->DisplayFld()->FieldName(), u"NAME");

    // A picture of the whole form, saved only when MORVANE_GRAB_DIR is set, as one file per data
    // kind.
    auto Grab = GrabControl(&Form);
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR")) {
        TPicture P;
        P.SetGraphic(Grab.get());
        P.SaveToFile(Utf8ToString(std::string(Dir) + "/form-definition-" + DlgKindName(GetParam()) + ".png"));
    }
    // The tree has no border: its outer column of pixels is its own background; the calendar's
    // single border is not.
    auto TreeGrab = GrabControl(Tree);
    // Row 150 lies inside the 180-pixel height of both controls, and x 0 is the outermost column.
    // ColorToRGB converts the control's Color for comparison with what RgbOf reads from the grab.
    EXPECT_EQ(RgbOf(*TreeGrab, 0, 150), ColorToRGB(Tree->Color()));
    auto CalendarGrab = GrabControl(Calendar);
    // The same point on the calendar, whose Color is converted the same way, must differ from that
    // colour.
    EXPECT_NE(RgbOf(*CalendarGrab, 0, 150), ColorToRGB(Calendar->Color()));
}
