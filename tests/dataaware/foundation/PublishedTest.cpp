// What the library's small controls and the parts they own publish: every name of each class's
// list in order with a new instance's value, the stored values written as a form definition and
// read back, and the action the graphic buttons show and run.
#include "dataaware/foundation/daComboButton.h"
#include "dataaware/foundation/daEditFrame.h"
#include "dataaware/foundation/daGridPaintOptions.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daSpeedButton.h"

#include "platform/base/Streams.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Menus.h"
#include "support/ControlEventsRoot.h"
#include "support/PublishedTestSupport.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

namespace {

// The same values of a part, written as a form definition and read into another one.
void ExpectPartReadBack(TPersistent* Written, TPersistent* Fresh, const std::vector<TStoredValue>& Values) {
    // Each value is first checked to differ from the fresh part's value. A value equal to the
    // default would pass the read-back even if it were never written or read.
    SCOPED_TRACE(U8(Written->ClassName()));
    for (const TStoredValue& V : Values) {
        EXPECT_NE(PublishedText(Fresh, V.Path), V.Value) << U8(V.Path) << " is a default already";
        // Values are set by their published path in text form, the same form the definition
        // stores.
        SetPublishedText(Written, V.Path, V.Value);
    }
    // The written part's properties are written out as a definition and read straight into Fresh,
    // which has not been touched until now.
    ReadProperties(WrittenProperties(Written), Fresh);
    for (const TStoredValue& V : Values)
        EXPECT_EQ(PublishedText(Fresh, V.Path), V.Value) << U8(V.Path);
}

// An action of a list, with a caption, a hint and a click counter.
struct TActionFixture {
    // Members are built in declaration order, so Form exists before List and Run, which need it as
    // their owner.
    TForm Form{nullptr};
    TActionList* List = new TActionList(&Form);
    TAction* Run = new TAction(&Form);
    int Runs = 0;
    TActionFixture() {
        Form.SetBounds(0, 0, 200, 80);
        Run->SetActionList(List);
        Run->SetCaption(u"Run");
        Run->SetHint(u"Runs the sketch");
        // Runs counts executions so the tests can tell a click that ran the action from one the
        // button handled itself.
        Run->OnExecute = [this](TObject*) { ++Runs; };
    }
    // TButton here is the template parameter, so each test picks the button class. Every button is
    // owned by the form and placed on it, 25 by 25 at the given Left and a Top of 10.
    template <class TButton> TButton* Add(int Left) {
        auto* B = new TButton(&Form);
        B->SetParent(&Form);
        B->SetBounds(Left, 10, 25, 25);
        return B;
    }
};

// The form code that binds the events of the library's small controls.
class TFoundationRoot : public TControlEventsRoot {
    DECLARE_CLASS(TFoundationRoot, TControlEventsRoot)
public:
    using TControlEventsRoot::TControlEventsRoot;

private:
    // Publishes a form method of the TdaPictureValidationError event type under the name
    // ValidationError, so round trips can bind events of that type to the form.
    static void Published(TPublisher<TFoundationRoot>& P) {
        PublishHandler<TdaPictureValidationError>(P, u"ValidationError");
    }
};

// A form built in code as the program's forms are, with both buttons, an action and a menu.
class TButtonsForm : public TFoundationRoot {
    DECLARE_CLASS(TButtonsForm, TFoundationRoot)
public:
    // Every component is named, so the writer refers to them by name and the reader can find the
    // same names in another TButtonsForm.
    explicit TButtonsForm(TComponent* AOwner) : TFoundationRoot(AOwner) {
        auto Named = [this](TComponent* C, const char16_t* Name) {
            C->SetName(Name);
            return C;
        };
        // Named returns a TComponent*, so each result is cast back to the class that was just
        // created.
        Combo = static_cast<TdaComboButton*>(Named(new TdaComboButton(this), u"Combo"));
        Speed = static_cast<TdaSpeedButton*>(Named(new TdaSpeedButton(this), u"Speed"));
        Actions = static_cast<TActionList*>(Named(new TActionList(this), u"Actions"));
        Upload = static_cast<TAction*>(Named(new TAction(this), u"Upload"));
        Menu = static_cast<TPopupMenu*>(Named(new TPopupMenu(this), u"Menu"));
        // Upload belongs to the Actions list, so both the action and its list are written with the
        // form.
        Upload->SetActionList(Actions);
    }
    TdaComboButton* Combo;
    TdaSpeedButton* Speed;
    TActionList* Actions;
    TAction* Upload;
    TPopupMenu* Menu;
};

// A control's switches to follow its parent: a value of its own (a colour, a font) turns them
// off, so the round trip keeps the value it was given instead of flipping them after it.
TPassedOver FollowsItsParent() {
    // One reason covers all four switches. They are passed over because giving the control its own
    // colour, font, hint setting or BiDi mode turns them off.
    const char* Why = "turned off by a value of the control's own, which the round trip gives it";
    return {{u"ParentColor", Why}, {u"ParentFont", Why}, {u"ParentShowHint", Why}, {u"ParentBiDiMode", Why}};
}

} // namespace

// Each list gives the published names in order. Where an entry has a second item, it is the new
// instance's value in text form.
TEST(PublishedFoundation, EveryClassPublishesItsListInOrderWithItsDefaults) {
    RegisterDataAwareFoundationClasses();
    TForm Form(nullptr);
    ExpectPublishedList({TdaComboButton::StaticClass(),
                         TGraphicControl::StaticClass(),
                         {{u"Action", u"nil"},
                          {u"AllowAllUp", u"False"},
                          {u"Anchors"},
                          {u"BiDiMode", u"bdLeftToRight"},
                          {u"Constraints"},
                          {u"GroupIndex", u"0"},
                          {u"Down", u"False"},
                          {u"Caption", u""},
                          {u"Enabled", u"True"},
                          {u"Flat", u"False"},
                          {u"Font"},
                          {u"Glyph"},
                          {u"Layout", u"blGlyphLeft"},
                          {u"Margin", u"-1"},
                          {u"NumGlyphs", u"1"},
                          {u"ParentFont", u"True"},
                          {u"ParentShowHint", u"True"},
                          {u"ParentBiDiMode", u"True"},
                          {u"PopupMenu", u"nil"},
                          {u"ShowHint"},
                          {u"Spacing", u"4"},
                          {u"Transparent", u"True"},
                          {u"Visible", u"True"},
                          {u"OnClick", u""},
                          {u"OnDblClick", u""},
                          {u"OnMouseDown", u""},
                          {u"OnMouseMove", u""},
                          {u"OnMouseUp", u""}},
                         {}},
                        &Form);
    // An owned part is listed by its class name, as DisabledTextColors is here.
    ExpectPublishedList({TdaSpeedButton::StaticClass(),
                         TGraphicControl::StaticClass(),
                         {{u"Action", u"nil"},
                          {u"ImageIndex", u"-1"},
                          {u"Margin", u"-1"},
                          {u"NumGlyphs", u"1"},
                          {u"ShowText", u"False"},
                          {u"Spacing", u"4"},
                          {u"Transparent", u"True"},
                          {u"Caption", u""},
                          {u"Enabled", u"True"},
                          {u"DisabledTextColors", u"TdaDisabledTextColors"},
                          {u"Font"},
                          {u"ParentFont", u"True"},
                          {u"ParentShowHint", u"True"},
                          {u"ShowHint"},
                          {u"OnClick", u""},
                          {u"OnMouseDown", u""},
                          {u"OnMouseUp", u""},
                          {u"OnMouseMove", u""}},
                         {}},
                        &Form);
    // Each group is an owned part listed by its class name; Connected comes last in the list.
    ExpectPublishedList({TdaIntl::StaticClass(),
                         TComponent::StaticClass(),
                         {{u"ADO", u"TdaADOIntl"},
                          {u"Navigator", u"TdaDBNavigatorIntl"},
                          {u"SearchDialog", u"TdaSearchDialogIntl"},
                          {u"LocateDialog", u"TdaLocateDialogIntl"},
                          {u"MonthCalendar", u"TdaMonthCalendarIntl"},
                          {u"GridTitleMenu", u"TdaGridTitleMenuIntl"},
                          {u"FilterDialog", u"TdaFilterDialogIntl"},
                          {u"ValidationFeedback", u"TdaValidationFeedback"},
                          {u"RichEdit", u"TdaDBRichEditIntl"},
                          {u"UserMessages", u"TdaUserMessagesIntl"},
                          {u"OKCancelBitmapped", u"True"},
                          {u"BtnOKCaption", u"&OK"},
                          {u"BtnCancelCaption", u"Cancel"},
                          {u"CheckBoxInGridStyle", u"cbStyleAuto"},
                          {u"GridPaintStyle", u"gpsDynamicDeviceContext"},
                          {u"FilterMemoSize", u"65536"},
                          {u"IniFileName", u""},
                          {u"UseLocateMethodForSearch", u"True"},
                          {u"DialogFontStyle", u"[]"},
                          {u"DefaultEpochYear", u"1950"},
                          {u"OnValidationErrorUsingMask", u""},
                          {u"Connected", u"False"}},
                         {}},
                        &Form);

    // The parts, walked on the part their owner made.
    TdaSpeedButton Button(&Form);
    // Each part is made on the control its owner would have made it for. The button effects get
    // both the edit and the speed button.
    TEdit Edit(&Form);
    TdaEditFrame Frame(&Edit);
    TdaButtonEffects Effects(&Edit, &Button);
    TDrawGrid Grid(&Form);
    TBitmap PaintBitmap;
    TdaGridPaintOptions PaintOptions(&Grid, &PaintBitmap);
    TdaIntl Intl(&Form);
    const TClass Part = TPersistent::StaticClass();
    const std::vector<std::pair<TPublishedList, TPersistent*>> Parts{
        {{TdaDisabledTextColors::StaticClass(), Part, {{u"ShadeColor"}, {u"HighlightColor"}}, {}},
         Button.DisabledTextColors()},
        {{TdaEditFrame::StaticClass(),
          Part,
          {{u"Enabled", u"False"},
           {u"Transparent", u"False"},
           {u"AutoSizeHeightAdjust", u"0"},
           {u"FocusBorders", u"[efLeftBorder,efTopBorder,efRightBorder,efBottomBorder]"},
           {u"NonFocusBorders", u"[efBottomBorder]"},
           {u"FocusStyle", u"efsFrameBox"},
           {u"NonFocusStyle", u"efsFrameBox"},
           {u"NonFocusTextOffsetX", u"0"},
           {u"NonFocusTextOffsetY", u"0"},
           {u"NonFocusTransparentFontColor"},
           {u"NonFocusColor"},
           {u"NonFocusFontColor"},
           {u"MouseEnterSameAsFocus", u"False"}},
          {}},
         &Frame},
        {{TdaButtonEffects::StaticClass(), Part, {{u"Transparent", u"False"}, {u"Flat", u"False"}}, {}},
         &Effects},
        {{TdaGridPaintOptions::StaticClass(),
          Part,
          {{u"BackgroundBitmap"},
           {u"BackgroundDrawStyle", u"bdsTile"},
           {u"AlternatingRowRegions", u"[arrFixedColumns,arrDataColumns,arrActiveDataColumn]"},
           {u"FastRecordScrolling", u"True"},
           {u"AlternatingRowColor"},
           {u"ActiveRecordColor"},
           {u"BackgroundOptions", u"[]"}},
          {}},
         &PaintOptions},
        {{TdaADOIntl::StaticClass(), Part, {{u"UseLocateWhenFindingValue", u"True"}}, {}}, Intl.ADO()},
        {{TdaValidationFeedback::StaticClass(), Part, {{u"ErrorForeColor"}, {u"ErrorBackColor"}}, {}},
         Intl.ValidationFeedback()}};
    // The class check comes first, so the names are walked on exactly the class the list
    // describes.
    for (const auto& [List, Instance] : Parts) {
        SCOPED_TRACE(U8(List.Class->ClassName()));
        ASSERT_EQ(Instance->ClassType(), List.Class);
        ExpectPublishedNames(List, Instance);
    }
    // These colours appear in the lists above by name only, so their starting values are checked
    // here.
    EXPECT_EQ(GetOrdProp(Button.DisabledTextColors(), u"ShadeColor"), clGray);
    EXPECT_EQ(GetOrdProp(Button.DisabledTextColors(), u"HighlightColor"), clBtnHighlight);
    EXPECT_EQ(GetOrdProp(&PaintOptions, u"ActiveRecordColor"), clNone);
    EXPECT_EQ(GetOrdProp(Intl.ValidationFeedback(), u"ErrorBackColor"), clNone);
}

TEST(PublishedFoundation, StoredValuesComeBackFromAFormDefinition) {
    TForm Form(nullptr);
    // Every value differs from the class's default, so each must be written and read back to be
    // seen again.
    ExpectStoredAndReadBack(TdaComboButton::StaticClass(), &Form,
                            {{u"AllowAllUp", u"True"},
                             {u"BiDiMode", u"bdRightToLeft"},
                             {u"GroupIndex", u"2"},
                             {u"Down", u"True"},
                             {u"Caption", u"..."},
                             {u"Enabled", u"False"},
                             {u"Flat", u"True"},
                             {u"Layout", u"blGlyphTop"},
                             {u"Margin", u"2"},
                             {u"NumGlyphs", u"3"},
                             {u"ParentBiDiMode", u"False"},
                             {u"Spacing", u"1"},
                             {u"Transparent", u"False"},
                             {u"Visible", u"False"}});
    ExpectStoredAndReadBack(TdaSpeedButton::StaticClass(), &Form,
                            {{u"ImageIndex", u"5"},
                             {u"Margin", u"3"},
                             {u"NumGlyphs", u"4"},
                             {u"ShowText", u"True"},
                             {u"Spacing", u"8"},
                             {u"Transparent", u"False"},
                             {u"Caption", u"First"},
                             {u"DisabledTextColors.ShadeColor", u"255"},
                             {u"DisabledTextColors.HighlightColor", u"65280"}});
    ExpectStoredAndReadBack(TdaIntl::StaticClass(), &Form,
                            {{u"OKCancelBitmapped", u"False"},
                             {u"BtnOKCaption", u"&Yes"},
                             {u"CheckBoxInGridStyle", u"cbStyleXmark"},
                             {u"FilterMemoSize", u"1024"},
                             {u"UseLocateMethodForSearch", u"False"},
                             {u"DialogFontStyle", u"[fsBold]"},
                             {u"DefaultEpochYear", u"1970"},
                             {u"ADO.UseLocateWhenFindingValue", u"False"},
                             {u"ValidationFeedback.ErrorForeColor", u"255"},
                             {u"MonthCalendar.PopupYearLabel", u"Year"}});

    TEdit Edit(&Form);
    // Both frames hang on the same edit; FreshFrame keeps its defaults until the read.
    TdaEditFrame Frame(&Edit), FreshFrame(&Edit);
    ExpectPartReadBack(&Frame, &FreshFrame,
                       {{u"Transparent", u"True"},
                        {u"AutoSizeHeightAdjust", u"2"},
                        {u"FocusBorders", u"[efTopBorder]"},
                        {u"NonFocusBorders", u"[efLeftBorder,efRightBorder]"},
                        {u"FocusStyle", u"efsFrameEtched"},
                        {u"NonFocusStyle", u"efsFrameSingle"},
                        {u"NonFocusTextOffsetX", u"1"},
                        {u"NonFocusTextOffsetY", u"2"},
                        {u"NonFocusTransparentFontColor", u"255"},
                        {u"NonFocusColor", u"65280"},
                        {u"NonFocusFontColor", u"16711680"},
                        {u"MouseEnterSameAsFocus", u"True"}});
    // No button is given to either part here.
    TdaButtonEffects Effects(&Edit, nullptr), FreshEffects(&Edit, nullptr);
    ExpectPartReadBack(&Effects, &FreshEffects, {{u"Transparent", u"True"}, {u"Flat", u"True"}});
    TDrawGrid Grid(&Form);
    TBitmap PaintBitmap;
    // Both grid paint options share the grid and the bitmap; only the written one is changed.
    TdaGridPaintOptions PaintOptions(&Grid, &PaintBitmap), FreshPaintOptions(&Grid, &PaintBitmap);
    ExpectPartReadBack(&PaintOptions, &FreshPaintOptions,
                       {{u"BackgroundDrawStyle", u"bdsCenter"},
                        {u"AlternatingRowRegions", u"[arrDataColumns]"},
                        {u"FastRecordScrolling", u"False"},
                        {u"AlternatingRowColor", u"255"},
                        {u"ActiveRecordColor", u"65280"},
                        {u"BackgroundOptions", u"[coFillDataCells,coBlendActiveRecord]"}});
}

// Each class starts at the values a definition leaves out, and every value of it (events bound to
// the form's methods, references to the form's components) comes back from a definition.
TEST(PublishedFoundation, EveryClassKeepsItsDefaultsAndEveryValueInAWholeRoundTrip) {
    // The library's classes are registered before the walks that make their instances.
    RegisterDataAwareFoundationClasses();
    TFoundationRoot Root(nullptr);
    // A grouped button set to its action outside a form's loading takes the action's group.
    TPassedOver Combo = FollowsItsParent();
    Combo.push_back({u"GroupIndex", "taken from the action, which a definition binds after it"});
    Combo.push_back({u"Down", "a button is down only in a group, which the walk leaves alone"});
    // Checks that a new instance starts at each declared default before the round trip of every
    // value.
    ExpectDeclaredDefaults(TdaComboButton::StaticClass(), &Root);
    ExpectRoundTrip(TdaComboButton::StaticClass(), &Root, Combo);
    ExpectDeclaredDefaults(TdaSpeedButton::StaticClass(), &Root);
    ExpectRoundTrip(TdaSpeedButton::StaticClass(), &Root, FollowsItsParent());
    // The texts of the library start at their own words, which a definition never leaves out
    // unless they are cleared; the walk of what comes back covers them.
    ExpectRoundTrip(TdaIntl::StaticClass(), &Root);
}

// A form whose buttons name their action, menu and click handler, written and read into a
// form made anew: the references find its components, the click runs its method, and the grouped
// button keeps the group its definition holds.
TEST(PublishedFoundation, ButtonsOfAFormDefinitionKeepTheirActionMenuAndHandler) {
    // Application owns both forms and frees them, so the test never deletes them itself.
    TComponent Application(nullptr);
    auto* Form = new TButtonsForm(&Application);
    Form->Upload->SetCaption(u"Upload");
    // With the action's group at 0, the group of 2 set on the combo is the button's own, and it
    // must come back as 2.
    Form->Upload->SetGroupIndex(0);
    // The action is set first, so the group, AllowAllUp and Down set afterwards are the button's
    // own values and are not replaced by the action's.
    Form->Combo->SetAction(Form->Upload);
    Form->Combo->SetAllowAllUp(true);
    Form->Combo->SetGroupIndex(2);
    Form->Combo->SetDown(true);
    Form->Combo->SetPopupMenu(Form->Menu);
    // The handler is bound to the form's method named Notify, which is written by name. Reading
    // binds the same name to the method of the form read into.
    Form->Speed->OnClick = BindMethod(Form, u"Notify", TypeInfo<TNotifyEvent>()).As<TNotifyEvent>();
    Form->Speed->SetCaption(u"Verify");
    TBytesStream Out;
    {
        TWriter Writer(&Out);
        Writer.WriteComponent(Form);
    }
    Out.SetPosition(0);
    auto* Again = new TButtonsForm(&Application);
    {
        TReader Reader(&Out);
        Reader.ReadComponent(Again);
    }
    // The references point at Again's own components, not at the ones of the form that was
    // written.
    EXPECT_EQ(Again->Combo->Action(), Again->Upload);
    EXPECT_EQ(Again->Combo->Caption(), u"Upload");
    EXPECT_EQ(Again->Combo->PopupMenu(), Again->Menu);
    EXPECT_EQ(Again->Combo->GroupIndex(), 2);
    EXPECT_TRUE(Again->Combo->Down());
    EXPECT_EQ(Again->Speed->Caption(), u"Verify");
    ASSERT_TRUE(Again->Speed->OnClick);
    // The click runs Notify on Again, so only Again's Calls goes up.
    Again->Speed->OnClick(Again->Speed);
    EXPECT_EQ(Again->Calls, 1);
    EXPECT_EQ(Form->Calls, 0) << "the handler calls the form it was read into";
}

// The graphic buttons show their action's caption, enabled state, hint and visibility, follow
// its changes, run it when clicked without a handler of their own, and let it go when it is freed.
TEST(PublishedFoundation, GraphicButtonsShowAndRunTheirAction) {
    TActionFixture F;
    auto* Combo = F.Add<TdaComboButton>(10);
    auto* Speed = F.Add<TdaSpeedButton>(60);
    // The form is shown so that the mouse messages sent to it reach the buttons.
    F.Form.Show();
    for (TGraphicControl* B : std::initializer_list<TGraphicControl*>{Combo, Speed}) {
        SCOPED_TRACE(U8(B->ClassName()));
        // The action is set through the published Action property by name, the same way a reader
        // sets it.
        SetObjectProp(B, u"Action", F.Run);
        EXPECT_EQ(GetObjectProp(B, u"Action"), F.Run);
        EXPECT_EQ(B->Caption(), u"Run");
        EXPECT_EQ(B->Hint(), u"Runs the sketch");
        // Changing the action's caption and Enabled flag reaches the button without any call on
        // the button.
        F.Run->SetCaption(u"Upload");
        F.Run->SetEnabled(false);
        EXPECT_EQ(B->Caption(), u"Upload");
        EXPECT_FALSE(B->Enabled());
        // Enabled, Visible and the caption are put back before clicking. The button must be
        // enabled and visible to take the click, and the next button starts from the same action.
        F.Run->SetEnabled(true);
        F.Run->SetVisible(false);
        EXPECT_FALSE(B->Visible());
        F.Run->SetVisible(true);
        F.Run->SetCaption(u"Run");
        // A click runs the action.
        const int Before = F.Runs;
        // The point is 5 pixels inside the button's top-left corner, so the click lands on the
        // button.
        ClickMessages(&F.Form, TPoint{B->Left() + 5, B->Top() + 5});
        EXPECT_EQ(F.Runs, Before + 1);
        // A handler of the button's own takes the click instead.
        int Own = 0;
        // With an OnClick of its own, the button runs that handler instead of executing the
        // action.
        B->OnClick = [&](TObject*) { ++Own; };
        ClickMessages(&F.Form, TPoint{B->Left() + 5, B->Top() + 5});
        EXPECT_EQ(Own, 1);
        EXPECT_EQ(F.Runs, Before + 1);
        // Clearing the handler leaves the button tied to the action again.
        B->OnClick = nullptr;
    }
    // A caption of the button's own is no longer the action's.
    Combo->SetCaption(u"Mine");
    F.Run->SetCaption(u"Verify");
    EXPECT_EQ(Combo->Caption(), u"Mine");
    EXPECT_EQ(Speed->Caption(), u"Verify");
    // Freeing the action clears both buttons' Action references.
    delete F.Run;
    EXPECT_EQ(GetObjectProp(Combo, u"Action"), nullptr);
    EXPECT_EQ(GetObjectProp(Speed, u"Action"), nullptr);
}

// A grouped combo button follows its action's group and checked state; a speed button takes the
// action's image when the action's list draws from the button's image list.
TEST(PublishedFoundation, ButtonsTakeTheGroupAndImageOfTheirAction) {
    TActionFixture F;
    auto* Combo = F.Add<TdaComboButton>(10);
    // The action is grouped and checked before it is set, so the combo takes group 3 and comes out
    // down.
    Combo->SetAllowAllUp(true);
    F.Run->SetGroupIndex(3);
    F.Run->SetChecked(true);
    Combo->SetAction(F.Run);
    EXPECT_EQ(Combo->GroupIndex(), 3);
    EXPECT_TRUE(Combo->Down());
    // Unchecking the action raises the combo button.
    F.Run->SetChecked(false);
    EXPECT_FALSE(Combo->Down());

    TImageList Images(&F.Form);
    Images.SetSize(8, 8);
    TBitmap Picture(8, 8);
    // Three images, so index 2 is a valid image.
    for (int I = 0; I < 3; ++I)
        Images.Add(&Picture, nullptr);
    auto* Speed = F.Add<TdaSpeedButton>(60);
    // The action has image 2, but its list has no images yet, so the speed button keeps -1.
    F.Run->SetImageIndex(2);
    Speed->SetAction(F.Run);
    EXPECT_EQ(Speed->ImageIndex(), -1) << "the action's list draws from no list of the button's";
    // After the action's list and the button share one image list, the action is set again
    // (cleared, then reset) so the button takes its image.
    F.List->SetImages(&Images);
    Speed->SetImageList(&Images);
    Speed->SetAction(nullptr);
    Speed->SetAction(F.Run);
    EXPECT_EQ(Speed->ImageIndex(), 2);
    // Later changes to the action's image index reach the button directly.
    F.Run->SetImageIndex(1);
    EXPECT_EQ(Speed->ImageIndex(), 1);
}

// The combo button's own menu comes up on a right click over it.
TEST(PublishedFoundation, ARightClickOnTheComboButtonShowsItsMenu) {
    TActionFixture F;
    auto* Combo = F.Add<TdaComboButton>(10);
    F.Form.Show();
    TPopupMenu Menu(&F.Form);
    int Shown = 0;
    Menu.OnPopup = [&](TObject*) { ++Shown; };
    SetObjectProp(Combo, u"PopupMenu", &Menu);
    // The point (15, 15) lies inside the combo button, which sits at Left 10, Top 10 and is 25 by
    // 25.
    ClickMessages(&F.Form, TPoint{15, 15}, mbRight);
    EXPECT_EQ(Shown, 1);
    // The menu records the combo button as the component it was shown for.
    EXPECT_EQ(Menu.PopupComponent(), Combo);
}
