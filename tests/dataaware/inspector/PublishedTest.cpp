// What the inspector and its parts publish: every name of each class's list in order with a new
// instance's value, every stored value written as a form definition and read back, and an
// inspector whose items come from its definition shown with their rows.
#include "InspectorTestSupport.h"

#include "support/ControlEventsRoot.h"
#include "support/GraphicsTestSupport.h"
#include "support/PublishedTestSupport.h"

#include "platform/data/DB.h"

#include <cstdlib>

namespace {

// The form code that binds every event of the inspector and its items by name.
class TInspectorRoot : public TControlEventsRoot {
    DECLARE_CLASS(TInspectorRoot, TControlEventsRoot)
public:
    using TControlEventsRoot::TControlEventsRoot;

private:
    // Each handler is published under the method name a form definition uses for it, which is not
    // always the event's own: OnCreateDateTimePicker binds to CreateControl, OnBeforeSelectCell to
    // CanSelect and OnAfterSelectCell to ItemEvent. The type comes from the event member through
    // decltype, so each published method takes exactly the signature the event declares.
    static void Published(TPublisher<TInspectorRoot>& P) {
        using I = TdaDataInspector;
        PublishHandler<decltype(I::OnDrawDataCell)>(P, u"DrawDataCell");
        PublishHandler<decltype(I::OnDrawCaptionCell)>(P, u"DrawCaptionCell");
        PublishHandler<decltype(I::OnDrawIndicatorCell)>(P, u"DrawIndicatorCell");
        PublishHandler<decltype(I::OnCalcDataPaintText)>(P, u"CalcDataPaintText");
        PublishHandler<decltype(I::OnCalcCustomEdit)>(P, u"CalcCustomEdit");
        PublishHandler<decltype(I::OnCreateDateTimePicker)>(P, u"CreateControl");
        PublishHandler<decltype(I::OnItemChanged)>(P, u"ItemChanged");
        PublishHandler<decltype(I::OnValidationErrorUsingMask)>(P, u"ValidationError");
        PublishHandler<decltype(I::OnBeforeSelectCell)>(P, u"CanSelect");
        PublishHandler<decltype(I::OnAfterSelectCell)>(P, u"ItemEvent");
        PublishHandler<decltype(I::OnCreateHintWindow)>(P, u"CreateHintWindow");
        // The one handler taken from an item rather than the inspector, so item events in a
        // definition resolve on this root too.
        PublishHandler<decltype(TdaInspectorItem::OnEditButtonClick)>(P, u"EditButtonClick");
    }
};

// A control's switches to follow its parent: a value of its own (a colour, a font) turns them
// off, so the round trip keeps the value it was given instead of flipping them after it.
TPassedOver FollowsItsParent() {
    // Reason shown for each of the four switches the round trip passes over rather than checks.
    const char* Why = "turned off by a value of the control's own, which the round trip gives it";
    return {{u"ParentColor", Why}, {u"ParentFont", Why}, {u"ParentShowHint", Why}, {u"ParentBiDiMode", Why}};
}

} // namespace

// Each list is compared name by name and in order against a fresh instance. A name given without a
// value, such as CaptionColor or Color, has its value checked separately at the end of the test.
TEST(PublishedInspector, EveryClassPublishesItsListInOrderWithItsDefaults) {
    // Registration comes before any class is looked at, as in the last test.
    RegisterInspectorClasses();
    TForm Form(nullptr);
    // The grid ancestor bounds the walk, so only names the inspector itself adds are expected.
    // Defaults are shown in published form: CaptionWidth 100, CaptionIndent 12, an empty string
    // for each unbound event.
    ExpectPublishedList({TdaDataInspector::StaticClass(),
                         TCustomGrid::StaticClass(),
                         {{u"BorderStyle", u"bsSingle"},
                          {u"ScrollBars", u"ssVertical"},
                          {u"TabStop", u"True"},
                          {u"DisableThemes", u"False"},
                          {u"CaptionColor"},
                          {u"TreeLineColor"},
                          {u"DataColumns", u"1"},
                          {u"IndicatorRow", u"TdaInspectorIndicatorRow"},
                          {u"PictureMaskFromDataSet", u"False"},
                          {u"DataSource", u"nil"},
                          {u"Items", u"TdaInspectorCollection"},
                          {u"DefaultRowHeight", u"0"},
                          {u"CaptionWidth", u"100"},
                          {u"Options", u"[ovColumnResize,ovRowResize,ovEnterToTab,ovHighlightActiveRow,"
                                       u"ovCenterCaptionVert]"},
                          {u"PaintOptions", u"TdaGridPaintOptions"},
                          {u"CaptionFont", u"TFont"},
                          {u"LineStyleCaption", u"ovDark3DLine"},
                          {u"LineStyleData", u"ovDark3DLine"},
                          {u"DottedLineColor"},
                          {u"ButtonOptions", u"TdaInspectorButtonOptions"},
                          {u"ReadOnly", u"False"},
                          {u"CaptionIndent", u"12"},
                          {u"SetFocusTabStyle", u"itsPreserveActiveItem"},
                          {u"OnDrawDataCell", u""},
                          {u"OnDrawCaptionCell", u""},
                          {u"OnDrawIndicatorCell", u""},
                          {u"OnCalcDataPaintText", u""},
                          {u"OnBeforePaint", u""},
                          {u"OnCalcCustomEdit", u""},
                          {u"OnCreateDateTimePicker", u""},
                          {u"OnCreateDefaultCombo", u""},
                          {u"OnItemChanged", u""},
                          {u"OnValidationErrorUsingMask", u""},
                          {u"OnBeforeSelectCell", u""},
                          {u"OnAfterSelectCell", u""},
                          {u"OnCanExpand", u""},
                          {u"OnCanCollapse", u""},
                          {u"OnExpanded", u""},
                          {u"OnCollapsed", u""},
                          {u"OnCreateHintWindow", u""},
                          {u"OnTopLeftChanged", u""},
                          {u"Color"},
                          {u"ParentColor", u"False"},
                          {u"OnMouseDown", u""},
                          {u"OnMouseUp", u""},
                          {u"OnKeyDown", u""}},
                         {}},
                        &Form);
    // The stream component publishes a single name, the same item collection the inspector has.
    ExpectPublishedList({TdaCollectionStreamComponent::StaticClass(),
                         TComponent::StaticClass(),
                         {{u"Items", u"TdaInspectorCollection"}},
                         {}},
                        &Form);

    // The parts, walked on those a new inspector and its first item made.
    auto* Insp = new TdaDataInspector(&Form);
    // An item is added so that its pick list exists to be walked as a part.
    TdaInspectorItem* Item = Insp->Items()->Add();
    // The three sub-objects all stop the walk at TPersistent, so only their own names count.
    const TClass Part = TPersistent::StaticClass();
    // Each list is paired with the live instance it describes: the new item, its pick list, and
    // the inspector's indicator row and button options.
    const std::vector<std::pair<TPublishedList, TPersistent*>> Parts{
        {{TdaInspectorItem::StaticClass(),
          TCollectionItem::StaticClass(),
          {{u"DataSource", u"nil"},
           {u"DataField", u""},
           {u"Caption", u""},
           {u"CellHeight", u"0"},
           {u"EditText", u""},
           {u"Alignment", u"taLeftJustify"},
           {u"ReadOnly", u"False"},
           {u"CustomControl", u"nil"},
           {u"CustomControlAlwaysPaints", u"True"},
           {u"CustomControlHighlight", u"False"},
           {u"Expanded", u"False"},
           {u"PickList", u"TdaInspectorPickList"},
           {u"Picture", u"TdaDBPicture"},
           {u"Resizeable", u"False"},
           {u"Items", u"TdaInspectorCollection"},
           {u"Visible", u"True"},
           {u"Tag", u"0"},
           {u"TagString", u""},
           {u"TabStop", u"True"},
           {u"Options", u"[iioAutoDateTimePicker]"},
           {u"WordWrap", u"False"},
           {u"DisableDefaultEditor", u"False"},
           {u"Enabled", u"True"},
           {u"OnItemChanged", u""},
           {u"OnEditButtonClick", u""}},
          {}},
         Item},
        {{TdaInspectorPickList::StaticClass(),
          Part,
          {{u"Items", u""},
           {u"MapList", u"False"},
           {u"Style", u"csDropDown"},
           {u"ShowMatchText", u"True"},
           {u"AllowClearKey", u"False"},
           {u"ButtonStyle", u"cbsDownArrow"},
           {u"DisplayAsCheckbox", u"False"},
           {u"ButtonGlyph", u"TBitmap"},
           {u"ButtonWidth", u"0"}},
          {}},
         Item->PickList()},
        {{TdaInspectorIndicatorRow::StaticClass(),
          Part,
          {{u"TextAlignment", u"taLeftJustify"},
           {u"Color"},
           {u"Enabled", u"False"},
           {u"Caption", u""},
           {u"Height", u"0"}},
          {}},
         Insp->IndicatorRow()},
        {{TdaInspectorButtonOptions::StaticClass(),
          Part,
          {{u"ExpandGlyph", u"TBitmap"}, {u"CollapseGlyph", u"TBitmap"}, {u"TransparentGlyphs", u"False"}},
          {}},
         Insp->ButtonOptions()}};
    for (const auto& [List, Instance] : Parts) {
        SCOPED_TRACE(U8(List.Class->ClassName()));
        // An exact class match is required before names are compared, so a descendant cannot pass
        // for the listed class.
        ASSERT_EQ(Instance->ClassType(), List.Class);
        ExpectPublishedNames(List, Instance);
    }
    // These are the colours whose entries above carry no value; they are read here as ordinals
    // against the system colour constants.
    EXPECT_EQ(GetOrdProp(Insp, u"CaptionColor"), clBtnFace);
    EXPECT_EQ(GetOrdProp(Insp, u"TreeLineColor"), clWhite);
    EXPECT_EQ(GetOrdProp(Insp, u"DottedLineColor"), clBtnShadow);
    EXPECT_EQ(GetOrdProp(Insp->IndicatorRow(), u"Color"), clBtnFace);
}

// An inspector whose every published value differs from a new one's, with a tree of items whose
// values differ too, written as a form definition and read into a new inspector.
TEST(PublishedInspector, StoredValuesComeBackFromAFormDefinition) {
    // Every value given differs from a new inspector's default, for example BorderStyle bsNone
    // against bsSingle, CaptionWidth 136 against 100 and CaptionIndent 20 against 12. A value left
    // at its default would not show whether it was stored.
    TForm Form(nullptr);
    // Dotted names reach into sub-objects, and Items[0].Items[0] is a child one level down in the
    // item tree. Items[1] only changes its caption, so a second item must also be written and read
    // back.
    ExpectStoredAndReadBack(TdaDataInspector::StaticClass(), &Form,
                            {{u"BorderStyle", u"bsNone"},
                             {u"ScrollBars", u"ssBoth"},
                             {u"TabStop", u"False"},
                             {u"DisableThemes", u"True"},
                             {u"CaptionColor", u"255"},
                             {u"TreeLineColor", u"65280"},
                             {u"DataColumns", u"2"},
                             {u"IndicatorRow.TextAlignment", u"taCenter"},
                             {u"IndicatorRow.Color", u"16711680"},
                             {u"IndicatorRow.Enabled", u"True"},
                             {u"IndicatorRow.Caption", u"Record"},
                             {u"IndicatorRow.Height", u"24"},
                             {u"PictureMaskFromDataSet", u"True"},
                             {u"DefaultRowHeight", u"21"},
                             {u"CaptionWidth", u"136"},
                             {u"Options", u"[ovColumnResize,ovTabExits,ovShowTreeLines,ovFillNonCellArea]"},
                             {u"PaintOptions.AlternatingRowColor", u"12632256"},
                             {u"CaptionFont.Name", u"Courier New"},
                             {u"LineStyleCaption", u"ovDottedLine"},
                             {u"LineStyleData", u"ovButtonLine"},
                             {u"DottedLineColor", u"128"},
                             {u"ButtonOptions.TransparentGlyphs", u"True"},
                             {u"ReadOnly", u"True"},
                             {u"CaptionIndent", u"20"},
                             {u"SetFocusTabStyle", u"itsResetActiveItem"},
                             {u"Items[0].DataField", u"NAME"},
                             {u"Items[0].Caption", u"Board"},
                             {u"Items[0].CellHeight", u"30"},
                             {u"Items[0].EditText", u"Uno"},
                             {u"Items[0].Alignment", u"taRightJustify"},
                             {u"Items[0].ReadOnly", u"True"},
                             {u"Items[0].CustomControlAlwaysPaints", u"False"},
                             {u"Items[0].CustomControlHighlight", u"True"},
                             {u"Items[0].Expanded", u"True"},
                             {u"Items[0].PickList.Items", u"Uno\tuno|Mega\tmega"},
                             {u"Items[0].PickList.MapList", u"True"},
                             {u"Items[0].PickList.Style", u"csDropDownList"},
                             {u"Items[0].PickList.ShowMatchText", u"False"},
                             {u"Items[0].PickList.AllowClearKey", u"True"},
                             {u"Items[0].PickList.ButtonStyle", u"cbsEllipsis"},
                             {u"Items[0].PickList.DisplayAsCheckbox", u"True"},
                             {u"Items[0].PickList.ButtonWidth", u"18"},
                             {u"Items[0].Picture.PictureMask", u"###"},
                             {u"Items[0].Picture.AutoFill", u"False"},
                             {u"Items[0].Resizeable", u"True"},
                             {u"Items[0].Items[0].Caption", u"Clock"},
                             {u"Items[0].Items[0].Visible", u"False"},
                             {u"Items[0].Tag", u"7"},
                             {u"Items[0].TagString", u"ArduinoType"},
                             {u"Items[0].TabStop", u"False"},
                             {u"Items[0].Options", u"[iioAutoLookupCombo]"},
                             {u"Items[0].WordWrap", u"True"},
                             {u"Items[0].DisableDefaultEditor", u"True"},
                             {u"Items[0].Enabled", u"False"},
                             {u"Items[1].Caption", u"Port"}});
}

// The sketch pane's inspector as its form definition holds it: loaded onto a form, it has its
// seven items, shows the five visible ones as rows, and finds an item by its tag.
TEST(PublishedInspector, AnInspectorLoadedFromItsDefinitionCarriesItsItems) {
    // Declared outside the block so the text outlives the designer form that wrote it.
    std::string Definition;
    {
        // The designer form is destroyed at the end of the block. Nothing of the writer is left
        // when the text is read back.
        TInspectorForm Designer;
        // Item 2 is the CPU item. Giving its pick list an entry makes the definition carry a
        // nested list value.
        Designer.Insp->Items()->ReadItems(2)->PickList()->Items()->Add(u"ATmega328P");
        // The font name differs from the IDE setup's Tahoma, so reading it back shows the
        // definition supplied it.
        Designer.Insp->CaptionFont()->SetName(u"Courier New");
        Definition = WrittenProperties(Designer.Insp);
    }
    // Built without the IDE items, so the seven items checked below can only come from the
    // definition.
    TInspectorForm F(false);
    TdaDataInspector* Insp = F.Insp;
    // The inspector is marked as loading while properties are read, then Loaded is called, then
    // the flag is cleared. This matches a form being streamed in, so settings are applied only
    // after every value has arrived.
    Insp->SetComponentState(Insp->ComponentState() + TComponentState{csLoading});
    ReadProperties(Definition, Insp);
    Insp->Loaded();
    Insp->SetComponentState(Insp->ComponentState() - TComponentState{csLoading});
    ProcessMessages();
    ASSERT_EQ(Insp->Items()->Count(), 7);
    EXPECT_EQ(Insp->CaptionWidth(), 136);
    EXPECT_EQ(Insp->CaptionFont()->Name(), u"Courier New");
    // Seven items minus the two hidden ones, Project created and Project last modified, leave five
    // rows. With the indicator row disabled by default, no extra row is added.
    EXPECT_EQ(Insp->RowCount(), 5) << "two items are hidden";
    for (int I = 0; I < 7; ++I) {
        SCOPED_TRACE(I);
        TdaInspectorItem* It = Insp->Items()->ReadItems(I);
        EXPECT_EQ(It->Caption(), IdeItems[I].Caption);
        EXPECT_EQ(It->Visible(), IdeItems[I].Visible);
        EXPECT_EQ(It->DisableDefaultEditor, IdeItems[I].NoEditor);
        EXPECT_EQ(Insp->GetItemByTagString(IdeItems[I].Tag), It);
    }
    EXPECT_EQ(Insp->Items()->ReadItems(2)->PickList()->Items()->Strings(0), u"ATmega328P");
    // The IDE's road: a value set through an item found by its tag shows in its row.
    F.Tag(u"ComPort")->SetDisplayText(u"COM3");
    // Row 3 is ComNr: the visible items run Project Name, Arduino, CPU, ComNr, and no indicator
    // row is counted.
    EXPECT_EQ(Insp->GetItemByRow(3, false), F.Tag(u"ComPort"));
    EXPECT_EQ(F.Tag(u"ComPort")->DisplayText(), u"COM3");
    // A picture is saved only when the environment names a folder. Otherwise the test writes
    // nothing to disk.
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR")) {
        Insp->Invalidate();
        ProcessMessages();
        TPicture P;
        P.SetGraphic(GrabControl(Insp).get());
        P.SaveToFile(Utf8ToString(std::string(Dir) + "/inspector-from-definition.png"));
    }
}

// A new inspector starts at the values a definition leaves out, and every value of it (events
// bound to the form's methods, its data source found on the form) comes back.
TEST(PublishedInspector, EveryValueComesBackFromAWholeDefinition) {
    // The classes must be registered before a definition naming them can be read.
    RegisterInspectorClasses();
    TInspectorRoot Root(nullptr);
    (new TDataSource(&Root))->SetName(u"Source1");
    TPassedOver Passed = FollowsItsParent();
    // TabOrder is added because this inspector has no parent, so its place among siblings cannot
    // come back.
    Passed.push_back({u"TabOrder", "a place among a parent's controls; this inspector has no parent"});
    // Both classes get the same two checks against the same root and passed-over list.
    for (TClass C : {TdaDataInspector::StaticClass(), TdaCollectionStreamComponent::StaticClass()}) {
        // Declared defaults are checked first, so a round trip starting from a wrong default is
        // caught on its own.
        ExpectDeclaredDefaults(C, &Root);
        ExpectRoundTrip(C, &Root, Passed);
    }
}
