/*
 * Implements the library's text groups, the process-wide TdaIntl and how other TdaIntl instances
 * feed it. A static holder creates daGlobalIntl when the program starts. A TdaIntl with Connected
 * set pushes its values into that instance through CopyToGlobal, which uses CopyGroup to walk each
 * group's published properties. TdaController keeps a list of controls and pushes one frame and
 * button look onto them. The dialog-button helpers read daGlobalIntl for captions, glyph style and
 * font style, and fall back to fixed defaults when it is gone.
 */
#include "dataaware/foundation/daIntl.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daComboButton.h"
#include "dataaware/foundation/daFormPosition.h"
#include "dataaware/foundation/daSpeedButton.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"

#include <memory>

const String daInvalidInputValueText = u"Invalid input value.  Use escape key to abandon changes";

namespace {

// Copies every published text and number of a group, and of the groups it owns, into the
// same-named property of another group of its class.
void CopyGroup(TPersistent* From, TPersistent* To) {
    // The same TPropInfo is used on both objects, so To must be of From's class. Only readable
    // properties are visited; kinds other than text, integer, enumeration and class are passed
    // over.
    for (const TPropInfo* P : GetPropList(From)) {
        if (!P->Reader) continue;
        switch (P->PropType->Kind) {
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
            if (P->Writer) SetStrProp(To, P, GetStrProp(From, P));
            break;
        case tkInteger:
        case tkEnumeration:
            if (P->Writer) SetOrdProp(To, P, GetOrdProp(From, P));
            break;
        case tkClass:
            // A nested group is copied into the object To already holds, never replaced; if either
            // side is null, that group is skipped.
            if (auto* Inner = dynamic_cast<TPersistent*>(GetObjectProp(From, P)))
                if (auto* Target = dynamic_cast<TPersistent*>(GetObjectProp(To, P))) CopyGroup(Inner, Target);
            break;
        default:
            break;
        }
    }
}

// The global texts live from start-up to the end of the process; the application may free
// them first (its destructor then clears daGlobalIntl and this holder does nothing).
struct TGlobalIntlHolder {
    // The instance has no owner, so nothing but this holder or the application frees it.
    TGlobalIntlHolder() { daGlobalIntl = new TdaIntl(nullptr); }
    // If the application already freed the instance, its destructor has cleared daGlobalIntl and
    // this delete does nothing.
    ~TGlobalIntlHolder() { delete daGlobalIntl; }
};

} // namespace

TdaIntl* daGlobalIntl = nullptr;

namespace {
// Zero-initialisation of daGlobalIntl happens before any dynamic initialisation, so the holder's
// assignment is not overwritten.
TGlobalIntlHolder GlobalIntlHolder;
}

// ---- Text groups -----------------------------------------------------------------------------

TdaDBRichEditIntl::TdaDBRichEditIntl()
    : FMenuLabels(std::make_unique<TdaRichEditMenuLabels>()),
      FPopupMenuLabels(std::make_unique<TdaRichEditPopupMenuLabels>()),
      FParagraphDialog(std::make_unique<TdaRichEditParagraphDlg>()),
      FTabDialog(std::make_unique<TdaRichEditTabDlg>()) {}

TdaDBRichEditIntl::~TdaDBRichEditIntl() = default;

// The macro publishes each rich-edit text with its default. The four sub-groups have only readers,
// so loading fills the objects that already exist.
void TdaDBRichEditIntl::Published(TPublisher<TdaDBRichEditIntl>& P) {
    DA_RICHEDIT_TEXTS(DA_PUBLISH_TEXT)
    P.Property(u"MenuLabels", &TdaDBRichEditIntl::MenuLabels);
    P.Property(u"PopupMenuLabels", &TdaDBRichEditIntl::PopupMenuLabels);
    P.Property(u"ParagraphDialog", &TdaDBRichEditIntl::ParagraphDialog);
    P.Property(u"TabDialog", &TdaDBRichEditIntl::TabDialog);
}

TdaDBNavigatorIntl::TdaDBNavigatorIntl() : FHints(std::make_unique<TdaDBNavigatorIntlHints>()) {}
TdaDBNavigatorIntl::~TdaDBNavigatorIntl() = default;

void TdaDBNavigatorIntl::Published(TPublisher<TdaDBNavigatorIntl>& P) {
    // The declared default matches the field's initial value in the header.
    P.Property(u"ConfirmDeleteMessage", &TdaDBNavigatorIntl::ConfirmDeleteMessage)
        .Default(String(u"Delete record?"));
    P.Property(u"Hints", &TdaDBNavigatorIntl::Hints);
}

void TdaMonthCalendarIntl::Published(TPublisher<TdaMonthCalendarIntl>& P) {
    P.Property(u"PopupYearLabel", &TdaMonthCalendarIntl::PopupYearLabel).Default(String(u"Edit Year"));
    P.Property(u"EnterYearPrompt", &TdaMonthCalendarIntl::EnterYearPrompt)
        .Default(String(u"Enter Valid Year"));
    P.Property(u"PopupYearStart", &TdaMonthCalendarIntl::PopupYearStart);
}

void TdaADOIntl::Published(TPublisher<TdaADOIntl>& P) {
    P.Property(u"UseLocateWhenFindingValue", &TdaADOIntl::UseLocateWhenFindingValue).Default(true);
}

void TdaValidationFeedback::Published(TPublisher<TdaValidationFeedback>& P) {
    P.Property(u"ErrorForeColor", &TdaValidationFeedback::ErrorForeColor).As(ColorTypeInfo()).Default(clNone);
    P.Property(u"ErrorBackColor", &TdaValidationFeedback::ErrorBackColor).As(ColorTypeInfo()).Default(clNone);
}

// ---- TdaIntl ---------------------------------------------------------------------------------

TdaIntl::TdaIntl(TComponent* AOwner)
    : TComponent(AOwner), FADO(std::make_unique<TdaADOIntl>()),
      FNavigator(std::make_unique<TdaDBNavigatorIntl>()),
      FSearchDialog(std::make_unique<TdaSearchDialogIntl>()),
      FLocateDialog(std::make_unique<TdaLocateDialogIntl>()),
      FMonthCalendar(std::make_unique<TdaMonthCalendarIntl>()),
      FGridTitleMenu(std::make_unique<TdaGridTitleMenuIntl>()),
      FFilterDialog(std::make_unique<TdaFilterDialogIntl>()),
      FValidationFeedback(std::make_unique<TdaValidationFeedback>()),
      FRichEdit(std::make_unique<TdaDBRichEditIntl>()),
      FUserMessages(std::make_unique<TdaUserMessagesIntl>()) {}

// Clearing the global pointer keeps the holder's destructor from deleting this instance a second
// time and makes readers such as daGetFilterMemoSize fall back to defaults.
TdaIntl::~TdaIntl() {
    if (daGlobalIntl == this) daGlobalIntl = nullptr;
}

void TdaIntl::Published(TPublisher<TdaIntl>& P) {
    P.Property(u"ADO", &TdaIntl::ADO);
    P.Property(u"Navigator", &TdaIntl::Navigator);
    P.Property(u"SearchDialog", &TdaIntl::SearchDialog);
    P.Property(u"LocateDialog", &TdaIntl::LocateDialog);
    P.Property(u"MonthCalendar", &TdaIntl::MonthCalendar);
    P.Property(u"GridTitleMenu", &TdaIntl::GridTitleMenu);
    P.Property(u"FilterDialog", &TdaIntl::FilterDialog);
    P.Property(u"ValidationFeedback", &TdaIntl::ValidationFeedback);
    P.Property(u"RichEdit", &TdaIntl::RichEdit);
    P.Property(u"UserMessages", &TdaIntl::UserMessages);
    P.Property(u"OKCancelBitmapped", &TdaIntl::OKCancelBitmapped).Default(true);
    P.Property(u"BtnOKCaption", &TdaIntl::BtnOKCaption).Default(String(u"&OK"));
    P.Property(u"BtnCancelCaption", &TdaIntl::BtnCancelCaption).Default(String(u"Cancel"));
    P.Property(u"CheckBoxInGridStyle", &TdaIntl::CheckBoxInGridStyle, &TdaIntl::SetCheckBoxInGridStyle)
        .Default(cbStyleAuto);
    P.Property(u"GridPaintStyle", &TdaIntl::GridPaintStyle, &TdaIntl::SetGridPaintStyle)
        .Default(gpsDynamicDeviceContext);
    P.Property(u"FilterMemoSize", &TdaIntl::FilterMemoSize).Default(65536);
    P.Property(u"IniFileName", &TdaIntl::IniFileName);
    P.Property(u"UseLocateMethodForSearch", &TdaIntl::UseLocateMethodForSearch).Default(true);
    P.Property(u"DialogFontStyle", &TdaIntl::DialogFontStyle).Default(TFontStyles{});
    P.Property(u"DefaultEpochYear", &TdaIntl::DefaultEpochYear).Default(1950);
    P.Property(u"OnValidationErrorUsingMask", &TdaIntl::OnValidationErrorUsingMask);
    // Setting Connected copies values into the global instance at once, and Loaded repeats the
    // copy.
    P.Property(u"Connected", &TdaIntl::Connected, &TdaIntl::SetConnected).Default(false);
}

// After loading, the copy runs again, so the global instance gets the fully loaded values whatever
// order the properties were read in.
void TdaIntl::Loaded() {
    TComponent::Loaded();
    if (FConnected) CopyToGlobal();
}

// Setting false only clears the flag; values already copied stay in the global instance. Setting
// true again copies them once more.
void TdaIntl::SetConnected(bool Value) {
    FConnected = Value;
    if (Value) CopyToGlobal();
}

// While connected, the change is forwarded straight to the global instance. The daGlobalIntl !=
// this test stops the global instance from forwarding to itself.
void TdaIntl::SetCheckBoxInGridStyle(TdaCheckBoxInGridStyle Value) {
    FCheckBoxInGridStyle = Value;
    if (FConnected && daGlobalIntl && daGlobalIntl != this) daGlobalIntl->SetCheckBoxInGridStyle(Value);
}

void TdaIntl::SetGridPaintStyle(TdaGridPaintStyle Value) {
    FGridPaintStyle = Value;
    if (FConnected && daGlobalIntl && daGlobalIntl != this) daGlobalIntl->SetGridPaintStyle(Value);
}

// Connected is marked on the global instance directly, not through SetConnected, so no copy is
// triggered there. Text groups go through CopyGroup and plain fields are assigned. For the INI
// name, "grids" becomes "grids.ini", "grids.ini" is kept, an empty name or ".ini" gives an empty
// name, and the comparison is case-sensitive, so "x.INI" becomes "x.INI.ini".
void TdaIntl::CopyToGlobal() {
    TdaIntl* G = daGlobalIntl;
    if (!G) return;
    G->FConnected = true;
    if (G == this) return;
    CopyGroup(FValidationFeedback.get(), G->ValidationFeedback());
    CopyGroup(FFilterDialog.get(), G->FilterDialog());
    CopyGroup(FRichEdit.get(), G->RichEdit());
    CopyGroup(FSearchDialog.get(), G->SearchDialog());
    CopyGroup(FMonthCalendar.get(), G->MonthCalendar());
    CopyGroup(FGridTitleMenu.get(), G->GridTitleMenu());
    CopyGroup(FLocateDialog.get(), G->LocateDialog());
    CopyGroup(FADO.get(), G->ADO());
    CopyGroup(FNavigator.get(), G->Navigator());
    G->OKCancelBitmapped = OKCancelBitmapped;
    CopyGroup(FUserMessages.get(), G->UserMessages());
    G->BtnOKCaption = BtnOKCaption;
    G->BtnCancelCaption = BtnCancelCaption;
    // A name that already ends in ".ini" keeps its one extension.
    if (IniFileName.empty() || IniFileName == u".ini")
        G->IniFileName.clear();
    else if (IniFileName.size() > 4 && IniFileName.compare(IniFileName.size() - 4, 4, u".ini") == 0)
        G->IniFileName = IniFileName;
    else
        G->IniFileName = IniFileName + u".ini";
    // These setters run on the global instance itself, so their forwarding test is false and they
    // only store the value.
    G->SetCheckBoxInGridStyle(FCheckBoxInGridStyle);
    G->SetGridPaintStyle(FGridPaintStyle);
    G->OnValidationErrorUsingMask = OnValidationErrorUsingMask;
    G->DialogFontStyle = DialogFontStyle;
    G->UseLocateMethodForSearch = UseLocateMethodForSearch;
    G->DefaultEpochYear = DefaultEpochYear;
    G->FilterMemoSize = FilterMemoSize;
}

// The handler may rewrite Msg through its reference, and it suppresses the beep and exception by
// setting DoDefault to false.
void TdaIntl::ValidationErrorUsingMask(TComponent* Component, TField* Field, String Msg) {
    if (Msg.empty()) Msg = daInvalidInputValueText;
    bool DoDefault = true;
    if (OnValidationErrorUsingMask) OnValidationErrorUsingMask(Component, Field, Msg, DoDefault);
    if (!DoDefault) return;
    MessageBeep();
    throw EInvalidOperation(Msg);
}

// When the global instance has been freed, this falls back to 65536, the property's default.
int daGetFilterMemoSize() {
    return daGlobalIntl ? daGlobalIntl->FilterMemoSize : 65536;
}

// ---- TdaController ---------------------------------------------------------------------------

TdaController::TdaController(TComponent* AOwner)
    : TComponent(AOwner), FFrame(std::make_unique<TdaEditFrame>(this)),
      FButtonEffects(std::make_unique<TdaButtonEffects>(this, nullptr)),
      FControlList(std::make_unique<TList>()) {}

// Each non-null entry drops its free notification to this controller.
TdaController::~TdaController() {
    // The listed controls must not report to a controller that is gone.
    for (int I = 0; I < FControlList->Count(); ++I)
        if (auto* C = static_cast<TControl*>(FControlList->Items(I))) C->RemoveFreeNotification(this);
}

void TdaController::Published(TPublisher<TdaController>& P) {
    P.Property(u"Frame", &TdaController::Frame);
    P.Property(u"ButtonEffects", &TdaController::ButtonEffects);
    // ControlList is published read-only through a reader that returns the list as a TObject.
    P.Property(u"ControlList", [](TdaController* C) { return static_cast<TObject*>(C->ControlList()); });
}

// The list holds its entries as TObject pointers, whatever component they are.
void TdaController::AddControl(TComponent* Control) {
    // Duplicates are not checked, so a control added twice is listed twice.
    FControlList->Add(static_cast<TObject*>(Control));
}

void TdaController::RemoveControl(TComponent* Control) {
    FControlList->Remove(static_cast<TObject*>(Control));
}

// For each entry, the frame and button look are assigned only where the entry has them. A window
// is recreated only if one already exists, so controls without a window are not made to create
// one.
void TdaController::ApplyFrame() {
    for (int I = 0; I < FControlList->Count(); ++I) {
        auto* C = static_cast<TObject*>(FControlList->Items(I));
        if (!C) continue;
        if (TdaEditFrame* F = TdaEditFrame::Get(C)) F->Assign(FFrame.get());
        if (TdaButtonEffects* B = TdaButtonEffects::Get(C)) B->Assign(FButtonEffects.get());
        if (auto* W = dynamic_cast<TWinControl*>(C); W && W->HandleAllocated()) W->Perform(CM_RECREATEWND);
    }
}

void TdaController::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Other operations, and removals while this controller is itself being destroyed, are ignored;
    // the destructor handles the latter.
    if (Operation != opRemove || ComponentState().Contains(csDestroying)) return;
    // The scan runs from the end and deletes only the first match it finds.
    for (int I = FControlList->Count() - 1; I >= 0; --I)
        if (FControlList->Items(I) == static_cast<void*>(static_cast<TObject*>(AComponent))) {
            FControlList->Delete(I);
            break;
        }
}

// ---- Dialog buttons --------------------------------------------------------------------------

void daCreateOKCancelButtons(TCustomForm* Form, int Top, TButton*& OKBtn, TButton*& CancelBtn) {
    OKBtn = daCreateDialogButton(Form, 1);
    OKBtn->SetName(u"OKBtn");
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = daCreateDialogButton(Form, 2);
    CancelBtn->SetName(u"CancelBtn");
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    // The gap scales with the form's DPI: 8 pixels at 96 DPI, 12 at 144.
    const int Gap = MulDiv(8, LengthsPixelsPerInch(), 96);
    CancelBtn->SetLeft(Form->ClientWidth() - CancelBtn->Width() - Gap);
    // With ClientWidth 400, buttons 77 wide and a gap of 8, Cancel is placed at 315 and OK at 230.
    OKBtn->SetLeft(CancelBtn->Left() - OKBtn->Width() - Gap);
    for (TButton* B : {OKBtn, CancelBtn}) {
        B->SetTop(Top);
        B->SetVisible(true);
    }
}

TButton* daCreateDialogButton(TCustomForm* Form, int Kind) {
    // In pixels of the DPI the form is given its lengths in: its design's while it is built.
    const int PPI = LengthsPixelsPerInch();
    // At 120 DPI, the width 77 becomes 96 and the height 24 becomes 30, using integer division.
    auto Scale = [PPI](int V) { return V * PPI / 96; };
    TButton* Button;
    // Glyph buttons are used only while the global instance exists and asks for them; otherwise
    // plain buttons are made.
    if (daGlobalIntl && daGlobalIntl->OKCancelBitmapped) {
        auto* B = new TBitBtn(Form);
        B->SetVisible(false);
        B->SetParent(Form);
        // The first SetBounds is replaced by the later one, so a glyph button ends up Scale(27)
        // high while a plain one is Scale(24).
        B->SetBounds(B->Left(), B->Top(), Scale(77), Scale(24));
        B->SetMargin(2);
        // Any Kind other than 1 or 2 gets the Help glyph.
        B->SetKind(Kind == 1 ? bkOK : Kind == 2 ? bkCancel : bkHelp);
        B->SetLayout(blGlyphLeft);
        B->SetNumGlyphs(2);
        B->SetSpacing(-1);
        B->SetBounds(B->Left(), B->Top(), Scale(77), Scale(27));
        B->Font()->SetColor(clWindowText);
        B->Font()->SetHeight(-11);
        B->Font()->SetName(u"MS Sans Serif");
        B->Font()->SetStyle(daGlobalIntl->DialogFontStyle);
        Button = B;
    } else {
        Button = new TButton(Form);
        Button->SetVisible(false);
        Button->SetParent(Form);
        Button->SetBounds(Button->Left(), Button->Top(), Scale(77), Scale(24));
    }
    // Captions come from the global instance, or from the same defaults TdaIntl starts with when
    // it is gone.
    const String OK = daGlobalIntl ? daGlobalIntl->BtnOKCaption : String(u"&OK");
    const String Cancel = daGlobalIntl ? daGlobalIntl->BtnCancelCaption : String(u"Cancel");
    switch (Kind) {
    case 1:
        daSetStrPropByName(Button, u"Caption", OK);
        Button->SetModalResult(mrOk);
        break;
    case 2:
        daSetStrPropByName(Button, u"Caption", Cancel);
        Button->SetModalResult(mrCancel);
        // A Cancel button also answers the Escape key.
        Button->SetCancel(true);
        break;
    default:
        daSetStrPropByName(Button, u"Caption", u"Help");
        break;
    }
    return Button;
}

// Registers the five classes so they can be found by class name when forms are loaded.
void RegisterDataAwareFoundationClasses() {
    for (TClass C : {TdaIntl::StaticClass(), TdaController::StaticClass(), TdaFormPosition::StaticClass(),
                     TdaComboButton::StaticClass(), TdaSpeedButton::StaticClass()})
        RegisterClass(C);
}
