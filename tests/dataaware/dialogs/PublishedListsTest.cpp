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
#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/edits/daKeyCombo.h"
#include "dataaware/edits/daMonthCal.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "dataaware/grids/daTreeView.h"
#include "dataaware/richtext/daMemoDlg.h"
#include "platform/base/DateTime.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Mask.h"

#include <gtest/gtest.h>

namespace {

// Names of the control classes' lists that this platform has no place for.
const TUnpublishedName NoTouch{u"Touch", "the layer has no touch gesture manager"};
const TUnpublishedName NoGesture{u"OnGesture", "the layer has no touch gesture manager"};
const TUnpublishedName NoDragKind{u"DragKind", "the layer's controls do not dock"};
const TUnpublishedName NoAutoSize{u"AutoSize",
                                  "the layer's edits do not fit their height to their font; its auto-size "
                                  "fits a window to its children (a combo to its button)"};

// The names of a published masked edit of the library, in their order (without EditAlignment
// where the class keeps it public).
std::vector<TPublishedName> EditNames(bool WithEditAlignment) {
    std::vector<TPublishedName> N{{u"Anchors"},
                                  {u"AutoSelect", u"True"},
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
                                  {u"Visible"},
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
                                  {u"OnMouseDown"},
                                  {u"OnMouseMove"},
                                  {u"OnMouseUp"},
                                  {u"Controller"},
                                  {u"DisableThemes", u"False"},
                                  {u"AutoFillDate", u"True"},
                                  {u"DataField", u""},
                                  {u"DataSource"}};
    if (WithEditAlignment) N.push_back({u"EditAlignment", u"eaLeftAlignEditing"});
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
    return N;
}

std::vector<TPublishedName> Joined(std::vector<TPublishedName> A, std::initializer_list<TPublishedName> B) {
    A.insert(A.end(), B);
    return A;
}

std::vector<TPublishedName> Joined(std::vector<TPublishedName> A, const std::vector<TPublishedName>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// The settings the search and lookup dialogs share, after their caption.
std::vector<TPublishedName> DialogSettings() {
    return {
        {u"MaxWidth", u"0"},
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

std::vector<TPublishedList> Lists() {
    const std::vector<TUnpublishedName> NoTouchGesture{NoTouch, NoGesture};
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
          {u"OnDitto"}},
         NoTouchGesture},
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
          {u"Visible"},
          {u"OnDragDrop"},
          {u"OnDragOver"},
          {u"OnEndDrag"},
          {u"OnStartDrag"},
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
         {NoDragKind,
          NoTouch,
          {u"OnStartDock", "the layer's controls do not dock"},
          {u"OnEndDock", "the layer's controls do not dock"},
          {u"OnItemChange", "public only"}}},
        {TdaDBEdit::StaticClass(),
         TCustomMaskEdit::StaticClass(),
         EditNames(true),
         {NoTouch, NoGesture, NoAutoSize}},
        {TdaDBSpinEdit::StaticClass(),
         TCustomMaskEdit::StaticClass(),
         {{u"BiDiMode"},
          {u"ParentBiDiMode"},
          {u"PopupMenu"},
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
         {NoTouch, NoGesture, NoAutoSize}},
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
         {NoTouch,
          NoGesture,
          NoAutoSize,
          {u"EditAlignment", "public only"},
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
         {{u"DataSource"},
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
          {u"OnKeyDown"}},
         {NoGesture}},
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
         Joined(Joined(std::vector<TPublishedName>{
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
    };
}

class PublishedLists : public ::testing::Test {
protected:
    TForm Form{nullptr};
};

} // namespace

TEST_F(PublishedLists, EveryClassPublishesItsListInOrderWithItsDefaults) {
    for (const TPublishedList& L : Lists())
        ExpectPublishedList(L, &Form);
}

TEST_F(PublishedLists, StoredValuesComeBackFromAFormDefinition) {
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
    ExpectStoredAndReadBack(TdaDBEdit::StaticClass(), &Form, {std::begin(Edit), std::end(Edit)});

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

    ExpectStoredAndReadBack(TdaDBSpinEdit::StaticClass(), &Form,
                            {{u"MinValue", u"1"},
                             {u"MaxValue", u"50"},
                             {u"Increment", u"2.5"},
                             {u"Value", u"7.5"},
                             {u"EditorEnabled", u"False"},
                             {u"LimitEditRect", u"True"},
                             {u"EditAlignment", u"eaRightAlignEditing"},
                             {u"UsePictureMask", u"False"}});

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

    ExpectStoredAndReadBack(TdaKeyCombo::StaticClass(), &Form,
                            {{u"ShowAllIndexes", u"True"},
                             {u"PrimaryKeyName", u"Main"},
                             {u"DropDownCount", u"5"},
                             {u"ItemHeight", u"20"},
                             {u"Sorted", u"True"},
                             {u"ButtonStyle", u"cbsEllipsis"},
                             {u"ButtonWidth", u"18"}});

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

    ExpectStoredAndReadBack(TdaDBLookupList::StaticClass(), &Form,
                            {{u"Selected", u"NAME\t10\tName"},
                             {u"DataField", u"PART"},
                             {u"LookupField", u"ID"},
                             {u"Options", u"[loRowLines,loTitles]"},
                             {u"ReadOnly", u"True"},
                             {u"BorderStyle", u"bsNone"}});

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
    ExpectStoredAndReadBack(TdaSearchDialog::StaticClass(), &Form, {{u"CharCase", u"ecUpperCase"}});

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
}

// ---- The dialogs' own lists reach their form's grid ------------------------------------------------

class DialogLists : public ::testing::TestWithParam<TDlgDataSetKind> {
protected:
    TTempFolder Folder;
    TForm Form{nullptr};
    std::unique_ptr<TPartsData> Data;
    void SetUp() override { Data = std::make_unique<TPartsData>(GetParam(), &Form, Folder); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, DialogLists, ::testing::Values(dkMemoryTable, dkSQLiteTable),
                         [](const auto& Info) { return DlgKindName(Info.param); });

TEST_P(DialogLists, APictureMaskLineOfTheSearchDialogReachesItsGrid) {
    auto* Dlg = new TdaSearchDialog(&Form);
    Dlg->SetSearchTable(Data->DS);
    SetPublishedText(Dlg, u"PictureMasks", u"NAME\t*!\tT\tT");
    SetPublishedText(Dlg, u"ControlType", u"QTY\tCheckBox\t1\t0");
    String Masks, Types;
    TQuestionScript Script;
    Script.Answer(User<TdaLookupDlg>([&](TdaLookupDlg* L) {
        Masks = PublishedText(L->daDBGrid1, u"PictureMasks");
        Types = PublishedText(L->daDBGrid1, u"ControlType");
        L->CancelBtn->Click();
    }));
    EXPECT_FALSE(Dlg->Execute());
    EXPECT_EQ(Masks, u"NAME\t*!\tT\tT");
    EXPECT_EQ(Types, u"QTY\tCheckBox\t1\t0");
}

// ---- Controls declared in a form definition ------------------------------------------------------

namespace {

// A form definition: for each component its class name and name, then its stored properties;
// an empty class name ends it.
std::string FormDefinition(std::initializer_list<TComponent*> Components) {
    TBytesStream Out;
    {
        TWriter Writer(&Out);
        for (TComponent* C : Components) {
            Writer.WriteString(C->ClassName());
            Writer.WriteString(C->Name());
            Writer.WriteProperties(C);
        }
        Writer.WriteString(u"");
    }
    return std::string(Out.Bytes().begin(), Out.Bytes().begin() + Out.Size());
}

// Makes each component by its class name on the form, as a form is loaded: its stored properties
// are read while it is loading, then every one is told that it is loaded.
void LoadFormDefinition(const std::string& Definition, TForm* Form) {
    TBytesStream In(TBytes(Definition.begin(), Definition.end()));
    TReader Reader(&In);
    std::vector<TComponent*> Made;
    for (String ClassName = Reader.ReadString(); !ClassName.empty(); ClassName = Reader.ReadString()) {
        TComponent* C = FindClass(ClassName)->Create(Form);
        C->SetName(Reader.ReadString());
        if (auto* Control = dynamic_cast<TControl*>(C)) Control->SetParent(Form);
        C->SetComponentState(C->ComponentState() + TComponentState{csLoading});
        Reader.ReadProperties(C);
        Made.push_back(C);
    }
    for (TComponent* C : Made)
        C->Loaded();
}

} // namespace

TEST_P(DialogLists, ATreeViewCalendarAndLookupListDeclaredInAFormDefinitionLoadAndShow) {
    std::string Definition;
    {
        TForm Designer(nullptr);
        auto* Tree = new TdaTreeView(&Designer);
        Tree->SetName(u"PartsTree");
        Tree->SetBounds(8, 8, 200, 180);
        Tree->SetBorderStyle(Controls::bsNone);
        Tree->SetLineColor(clRed);
        Tree->SetOptions(Tree->Options() + TdaTreeViewOptions{datvoRowSelect});
        auto* Calendar = new TdaMonthCalendar(&Designer);
        Calendar->SetName(u"MadeCalendar");
        Calendar->SetBounds(216, 8, 200, 180);
        Calendar->SetBorderStyle(Controls::bsSingle);
        Calendar->SetDate(EncodeDate(2024, 2, 29));
        Calendar->SetFirstDayOfWeek(dadowMonday);
        auto* List = new TdaDBLookupList(&Designer);
        List->SetName(u"PartsList");
        List->SetBounds(424, 8, 220, 180);
        List->SetLookupField(u"ID");
        TStringList Columns;
        Columns.Add(u"NAME\t16\tPart");
        List->SetSelected(&Columns);
        List->SetListOptions({loTitles, loRowLines, loColLines});
        Definition = FormDefinition({Tree, Calendar, List});
    }

    Form.SetBounds(0, 0, 660, 200);
    LoadFormDefinition(Definition, &Form);
    auto* Tree = dynamic_cast<TdaTreeView*>(Form.FindComponent(u"PartsTree"));
    auto* Calendar = dynamic_cast<TdaMonthCalendar*>(Form.FindComponent(u"MadeCalendar"));
    auto* List = dynamic_cast<TdaDBLookupList*>(Form.FindComponent(u"PartsList"));
    ASSERT_TRUE(Tree && Calendar && List);
    EXPECT_EQ(Tree->BorderStyle(), Controls::bsNone);
    EXPECT_EQ(Tree->LineColor(), clRed);
    EXPECT_TRUE(Tree->Options().Contains(datvoRowSelect));
    EXPECT_EQ(Calendar->Date(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(Calendar->FirstDayOfWeek(), dadowMonday);
    EXPECT_EQ(Calendar->BorderStyle(), Controls::bsSingle);
    EXPECT_EQ(List->LookupField(), u"ID");
    EXPECT_EQ(List->ListOptions(), (TdaDBLookupListOptions{loTitles, loRowLines, loColLines}));

    // What a form's code does after loading: the nodes, and the dataset the list shows.
    TdaTreeNode* Parts = Tree->Items()->Add(nullptr, u"Parts");
    Tree->Items()->AddChild(Parts, u"Motors");
    Tree->Items()->AddChild(Parts, u"Sensors");
    Parts->Expand(false);
    List->SetLookupTable(Data->DS);
    Form.Show();
    ProcessMessages();
    EXPECT_TRUE(Tree->Showing() && Calendar->Showing() && List->Showing());
    EXPECT_TRUE(Tree->HandleAllocated() && Calendar->HandleAllocated() && List->HandleAllocated());
    EXPECT_EQ(List->DisplayFld()->FieldName(), u"NAME");

    auto Grab = GrabControl(&Form);
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR")) {
        TPicture P;
        P.SetGraphic(Grab.get());
        P.SaveToFile(Utf8ToString(std::string(Dir) + "/form-definition-" + DlgKindName(GetParam()) + ".png"));
    }
    // The tree has no border: its outer column of pixels is its own background; the calendar's
    // single border is not.
    auto TreeGrab = GrabControl(Tree);
    EXPECT_EQ(RgbOf(*TreeGrab, 0, 150), ColorToRGB(Tree->Color()));
    auto CalendarGrab = GrabControl(Calendar);
    EXPECT_NE(RgbOf(*CalendarGrab, 0, 150), ColorToRGB(Calendar->Color()));
}
