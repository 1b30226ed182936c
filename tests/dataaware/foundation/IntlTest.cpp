// The library's texts, the copy of a connected settings object into the global one, the
// controller's list of styled controls, the standard dialog buttons and the mask-failure
// reaction.
#include "dataaware/foundation/daIntl.h"

#include "dataaware/foundation/IntlTestSupport.h"
#include "dataaware/foundation/daByName.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// An edit that shows a frame and button effects of its own, as the library's edits do.
class TFramedEdit : public TCustomEdit {
    DECLARE_CLASS(TFramedEdit, TCustomEdit)
public:
    // Both parts are created with the edit and live as long as it does, so Frame() and
    // ButtonEffects() never return null when a controller pushes its settings into them.
    explicit TFramedEdit(TComponent* AOwner)
        : TCustomEdit(AOwner), FFrame(std::make_unique<TdaEditFrame>(this)),
          FEffects(std::make_unique<TdaButtonEffects>(this, nullptr)) {}
    TdaEditFrame* Frame() const { return FFrame.get(); }
    TdaButtonEffects* ButtonEffects() const { return FEffects.get(); }
    // Counts CMRecreateWnd calls so the controller test can tell which edits were asked to rebuild
    // their window.
    int Recreated = 0;

protected:
    // Counts the request, then passes it on so the window is still rebuilt as usual.
    void CMRecreateWnd(TMessage& M) override {
        ++Recreated;
        TCustomEdit::CMRecreateWnd(M);
    }

private:
    std::unique_ptr<TdaEditFrame> FFrame;
    std::unique_ptr<TdaButtonEffects> FEffects;
    // Publishes the two parts under the names Frame and ButtonEffects. The controller test expects
    // its frame and button-effect settings to arrive in these parts.
    static void Published(TPublisher<TFramedEdit>& P) {
        P.Property(u"Frame", &TFramedEdit::Frame);
        P.Property(u"ButtonEffects", &TFramedEdit::ButtonEffects);
    }
};

} // namespace

// A new object that is never connected leaves the global one alone, so these are the object's own
// starting values.
TEST(Intl, DefaultsOfTheTexts) {
    TdaIntl I(nullptr);
    EXPECT_EQ(I.FilterDialog()->BtnViewSummary, u"View Su&mmary");
    EXPECT_EQ(I.FilterDialog()->SummaryCaption, u"");
    EXPECT_EQ(I.RichEdit()->FontNameComboHint, u"Font | Changes the font of the selection");
    EXPECT_EQ(I.RichEdit()->MenuLabels()->PrintPreviewCaption, u"&Print Pre&view");
    EXPECT_EQ(I.RichEdit()->PopupMenuLabels()->ObjectPropertiesCaption, u"Object P&roperties");
    EXPECT_EQ(I.RichEdit()->ParagraphDialog()->FirstLineEditHint, u"First Line of Paragraph Indentation");
    EXPECT_EQ(I.RichEdit()->TabDialog()->TabGroupBoxCaption, u"&Tab Stop Position");
    EXPECT_EQ(I.Navigator()->ConfirmDeleteMessage, u"Delete record?");
    EXPECT_EQ(I.Navigator()->Hints()->NextPageHint, u"Move forward %d records");
    EXPECT_EQ(I.MonthCalendar()->PopupYearStart, 2000);
    EXPECT_EQ(I.UserMessages()->MemoChangesWarning,
              u"Changes have been made!  Are you sure you wish to cancel?");
    EXPECT_EQ(I.LocateDialog()->MatchAnyLabel, u"Partial Match &Anywhere");
    EXPECT_EQ(I.SearchDialog()->StatusRecLabel, u"Rec #");
    EXPECT_EQ(I.GridTitleMenu()->DateFiltersCaptionToday, u"");
    // clNone means no error back colour is set until one is given.
    EXPECT_EQ(I.ValidationFeedback()->ErrorBackColor, clNone);
    EXPECT_TRUE(I.ADO()->UseLocateWhenFindingValue);
    EXPECT_TRUE(I.OKCancelBitmapped);
    EXPECT_EQ(I.BtnOKCaption, u"&OK");
    EXPECT_EQ(I.CheckBoxInGridStyle(), cbStyleAuto);
    EXPECT_EQ(I.GridPaintStyle(), gpsDynamicDeviceContext);
    EXPECT_EQ(I.FilterMemoSize, 65536);
    EXPECT_EQ(I.DefaultEpochYear, 1950);
    // Connected starts false, so creating the object copies nothing into daGlobalIntl.
    EXPECT_FALSE(I.Connected());
    // The texts are reachable by name, as a store or the copy reads them.
    EXPECT_EQ(GetStrProp(I.GridTitleMenu(), u"SelectColumnsDialogCaption"), u"");
    EXPECT_EQ(GetStrProp(I.RichEdit()->MenuLabels(), u"FileCaption"), u"&File");
    // The global object exists apart from any object a test makes; the other tests read and write
    // through it.
    ASSERT_NE(daGlobalIntl, nullptr);
}

// Values are set in every kind of group, including groups nested two deep (RichEdit, then
// ParagraphDialog), along with top-level fields, a set and an event handler. This shows that one
// SetConnected(true) copies all of them, not just the top level.
TEST(Intl, ConnectingCopiesEveryGroupIntoTheGlobalTexts) {
    // Connecting overwrites the process-wide texts; Keep puts them back when the test ends.
    TGlobalIntlScope Keep;
    TdaIntl Local(nullptr);
    Local.GridTitleMenu()->DateFiltersCaptionToday = u"Heute";
    Local.GridTitleMenu()->SelectColumnsDialogCaption = u"Spalten";
    Local.RichEdit()->ParagraphDialog()->HelpContext = 77;
    Local.RichEdit()->MenuLabels()->FileCaption = u"&Datei";
    Local.Navigator()->Hints()->FirstHint = u"Erster";
    Local.MonthCalendar()->PopupYearStart = 1990;
    Local.ValidationFeedback()->ErrorBackColor = clYellow;
    Local.ADO()->UseLocateWhenFindingValue = false;
    Local.BtnCancelCaption = u"Abbrechen";
    Local.FilterMemoSize = 100;
    Local.DialogFontStyle = TFontStyles{fsBold};
    int Called = 0;
    Local.OnValidationErrorUsingMask = [&](TObject*, TField*, String&, bool&) { ++Called; };
    Local.SetConnected(true);
    EXPECT_TRUE(daGlobalIntl->Connected());
    EXPECT_EQ(daGlobalIntl->GridTitleMenu()->DateFiltersCaptionToday, u"Heute");
    EXPECT_EQ(daGlobalIntl->GridTitleMenu()->SelectColumnsDialogCaption, u"Spalten");
    EXPECT_EQ(daGlobalIntl->RichEdit()->ParagraphDialog()->HelpContext, 77);
    EXPECT_EQ(daGlobalIntl->RichEdit()->MenuLabels()->FileCaption, u"&Datei");
    EXPECT_EQ(daGlobalIntl->Navigator()->Hints()->FirstHint, u"Erster");
    EXPECT_EQ(daGlobalIntl->MonthCalendar()->PopupYearStart, 1990);
    EXPECT_EQ(daGlobalIntl->ValidationFeedback()->ErrorBackColor, clYellow);
    EXPECT_FALSE(daGlobalIntl->ADO()->UseLocateWhenFindingValue);
    EXPECT_EQ(daGlobalIntl->BtnCancelCaption, u"Abbrechen");
    EXPECT_EQ(daGlobalIntl->FilterMemoSize, 100);
    // daGetFilterMemoSize reads the global object's FilterMemoSize, so it now gives 100 instead of
    // the default 65536.
    EXPECT_EQ(daGetFilterMemoSize(), 100);
    EXPECT_TRUE(daGlobalIntl->DialogFontStyle.Contains(fsBold));
    bool DoDefault = true;
    String Msg;
    // Calling the handler through the global object runs the lambda set on Local, so the handler
    // itself was copied, not just the data values.
    daGlobalIntl->OnValidationErrorUsingMask(nullptr, nullptr, Msg, DoDefault);
    EXPECT_EQ(Called, 1);
    // Later changes are not copied again; disconnecting copies nothing.
    Local.BtnCancelCaption = u"Later";
    Local.SetConnected(false);
    EXPECT_EQ(daGlobalIntl->BtnCancelCaption, u"Abbrechen");
    EXPECT_TRUE(daGlobalIntl->Connected());
}

// A name already ending in ".ini" is kept as it is rather than given a second ".ini": a file
// named "grid.ini.ini" is a plainly wrong result for a name the user wrote whole.
TEST(Intl, IniFileNameGetsOneExtension) {
    // Each case starts from a fresh Local. "a.cfg" gets ".ini" added because only an existing
    // ".ini" ending is kept as it is. A bare ".ini" and an empty name both end up empty.
    TGlobalIntlScope Keep;
    struct TCase {
        const char16_t* Given;
        const char16_t* Global;
    };
    for (const TCase& C : {TCase{u"layouts", u"layouts.ini"}, TCase{u"", u""}, TCase{u".ini", u""},
                           TCase{u"grid.ini", u"grid.ini"}, TCase{u"a.cfg", u"a.cfg.ini"}}) {
        // Resetting to "before" on each pass means an empty result proves the copy wrote an empty
        // name, rather than leaving the old one in place.
        daGlobalIntl->IniFileName = u"before";
        TdaIntl Local(nullptr);
        Local.IniFileName = C.Given;
        Local.SetConnected(true);
        EXPECT_EQ(daGlobalIntl->IniFileName, C.Global) << U8(C.Given);
    }
}

// First pass: the object loads while not connected, so Loaded copies nothing. Second pass:
// Connected is set while csLoading is on, and the caption changes afterwards. The global object
// then shows "Jawohl", so the copy happens in Loaded, not when Connected is set.
TEST(Intl, LoadedCopiesOnlyAConnectedObject) {
    TGlobalIntlScope Keep;
    TdaIntl Local(nullptr);
    Local.BtnOKCaption = u"Ja";
    Local.SetComponentState(TComponentState{csLoading});
    Local.Loaded();
    EXPECT_EQ(daGlobalIntl->BtnOKCaption, u"&OK");
    Local.SetComponentState(TComponentState{csLoading});
    SetOrdProp(&Local, u"Connected", 1);
    Local.BtnOKCaption = u"Jawohl";
    Local.Loaded();
    EXPECT_EQ(daGlobalIntl->BtnOKCaption, u"Jawohl");
}

// The grid styles act differently from the captions. Before connecting, a local setter leaves the
// global value alone. Once connected, each later SetCheckBoxInGridStyle or SetGridPaintStyle call
// reaches the global object right away.
TEST(Intl, GridStylesFollowOnlyWhileConnected) {
    TGlobalIntlScope Keep;
    TdaIntl Local(nullptr);
    Local.SetCheckBoxInGridStyle(cbStyleXmark);
    EXPECT_EQ(daGlobalIntl->CheckBoxInGridStyle(), cbStyleAuto);
    Local.SetConnected(true);
    EXPECT_EQ(daGlobalIntl->CheckBoxInGridStyle(), cbStyleXmark);
    Local.SetCheckBoxInGridStyle(cbStyleCheckmarkFlat);
    Local.SetGridPaintStyle(gpsBitmapCanvas);
    EXPECT_EQ(daGlobalIntl->CheckBoxInGridStyle(), cbStyleCheckmarkFlat);
    EXPECT_EQ(daGlobalIntl->GridPaintStyle(), gpsBitmapCanvas);
}

// The saved global object is put back by TScopeExit, so later tests see it again. Only the object
// made here is deleted.
TEST(Intl, DestroyingTheGlobalObjectClearsTheReference) {
    TdaIntl* Saved = daGlobalIntl;
    TScopeExit Restore([&] { daGlobalIntl = Saved; });
    daGlobalIntl = new TdaIntl(nullptr);
    delete daGlobalIntl;
    EXPECT_EQ(daGlobalIntl, nullptr);
    // With no global object, daGetFilterMemoSize falls back to the default of 65536.
    EXPECT_EQ(daGetFilterMemoSize(), 65536);
}

// Without a handler, an empty message raises EInvalidOperation with the standard text, and any
// other message is raised as it is.
TEST(Intl, MaskFailureBeepsAndRaisesUnlessTheHandlerTakesOver) {
    TdaIntl I(nullptr);
    EXPECT_EQ(ThrownMessage<EInvalidOperation>([&] { I.ValidationErrorUsingMask(nullptr, nullptr, u""); }),
              u"Invalid input value.  Use escape key to abandon changes");
    EXPECT_EQ(ThrownMessage<EInvalidOperation>([&] { I.ValidationErrorUsingMask(nullptr, nullptr, u"Bad"); }),
              u"Bad");
    String Seen;
    // The handler records the message it gets. It allows the default reaction only for "raise",
    // and it writes back a new message.
    I.OnValidationErrorUsingMask = [&](TObject*, TField*, String& Msg, bool& DoDefault) {
        Seen = Msg;
        DoDefault = Msg == u"raise";
        Msg = u"changed";
    };
    // The handler cleared DoDefault, so nothing is raised.
    EXPECT_NO_THROW(I.ValidationErrorUsingMask(nullptr, nullptr, u""));
    // An empty message is replaced with daInvalidInputValueText before the handler sees it.
    EXPECT_EQ(Seen, daInvalidInputValueText);
    // With DoDefault left true, the exception carries the message the handler wrote back,
    // "changed", not the one passed in.
    EXPECT_EQ(
        ThrownMessage<EInvalidOperation>([&] { I.ValidationErrorUsingMask(nullptr, nullptr, u"raise"); }),
        u"changed");
}

// A has the form as its parent and B has none, so only A can get a window. FreeNotification lets
// the controller hear when either edit is freed.
TEST(Intl, ControllerListsItsControlsAndForgetsFreedOnes) {
    TForm Form(nullptr);
    TdaController Controller(nullptr);
    auto* A = new TFramedEdit(&Form);
    auto* B = new TFramedEdit(&Form);
    A->SetParent(&Form);
    Controller.AddControl(A);
    Controller.AddControl(B);
    A->FreeNotification(&Controller);
    B->FreeNotification(&Controller);
    // daGetControllerList returns the controller's own list, not a copy of it.
    EXPECT_EQ(daGetControllerList(&Controller), Controller.ControlList());
    Controller.Frame()->SetEnabled(true);
    Controller.Frame()->SetNonFocusStyle(efsFrameEtched);
    Controller.ButtonEffects()->SetFlat(true);
    // Gives A its window before ApplyFrame so that A is asked to rebuild it.
    A->HandleNeeded();
    // ApplyFrame copies the controller's frame and button-effect settings into the parts of every
    // listed control, whether or not the control has a window.
    Controller.ApplyFrame();
    EXPECT_TRUE(A->Frame()->Enabled());
    EXPECT_EQ(B->Frame()->NonFocusStyle(), efsFrameEtched);
    EXPECT_TRUE(B->ButtonEffects()->Flat());
    // Only a control with a window (B has no parent, so none) is told to rebuild it.
    EXPECT_EQ(A->Recreated, 1);
    EXPECT_EQ(B->Recreated, 0);
    // Freeing A sends the free notification, and the controller drops A from its list; B stays at
    // index 0.
    delete A;
    ASSERT_EQ(Controller.ControlList()->Count(), 1);
    EXPECT_EQ(Controller.ControlList()->Items(0), B);
    // RemoveControl takes B off the list without freeing it.
    Controller.RemoveControl(B);
    EXPECT_EQ(Controller.ControlList()->Count(), 0);
}

// The button codes used here are 1 for OK, 2 for Cancel and 3 for Help.
TEST(Intl, DialogButtonsPlainAndWithGlyphs) {
    TGlobalIntlScope Keep;
    TForm Form(nullptr);
    daGlobalIntl->OKCancelBitmapped = false;
    // With OKCancelBitmapped false the result is a plain TButton. It is owned by the form, placed
    // on the form and hidden, so the caller positions and shows it.
    TButton* Cancel = daCreateDialogButton(&Form, 2);
    EXPECT_EQ(Cancel->ClassType(), TButton::StaticClass());
    EXPECT_EQ(Cancel->Owner(), &Form);
    EXPECT_EQ(Cancel->Parent(), &Form);
    EXPECT_FALSE(Cancel->Visible());
    EXPECT_EQ(Cancel->Width(), 77);
    EXPECT_EQ(Cancel->Height(), 24);
    // The caption comes from the global object's BtnCancelCaption, whose default is "Cancel".
    EXPECT_EQ(Cancel->Caption(), u"Cancel");
    EXPECT_TRUE(Cancel->Cancel());
    EXPECT_EQ(Cancel->ModalResult(), mrCancel);

    daGlobalIntl->OKCancelBitmapped = true;
    daGlobalIntl->BtnOKCaption = u"&Fine";
    daGlobalIntl->DialogFontStyle = TFontStyles{fsItalic};
    // With OKCancelBitmapped true the OK button is a TBitBtn. Its caption comes from BtnOKCaption
    // and its font style from DialogFontStyle. A null here would mean a plain button was made.
    auto* OK = dynamic_cast<TBitBtn*>(daCreateDialogButton(&Form, 1));
    ASSERT_NE(OK, nullptr);
    EXPECT_EQ(OK->Caption(), u"&Fine");
    EXPECT_EQ(OK->ModalResult(), mrOk);
    // The glyph button is 27 high, 3 more than the plain button's 24.
    EXPECT_EQ(OK->Height(), 27);
    EXPECT_EQ(OK->Margin(), 2);
    EXPECT_EQ(OK->Spacing(), -1);
    EXPECT_EQ(OK->NumGlyphs(), 2);
    EXPECT_EQ(OK->Font()->Name(), u"MS Sans Serif");
    EXPECT_TRUE(OK->Font()->Style().Contains(fsItalic));
    TButton* Help = daCreateDialogButton(&Form, 3);
    EXPECT_EQ(Help->Caption(), u"Help");
    // The Help button closes nothing: its ModalResult is mrNone.
    EXPECT_EQ(Help->ModalResult(), mrNone);
}
