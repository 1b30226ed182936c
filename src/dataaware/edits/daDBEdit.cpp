#include "dataaware/edits/daDBEdit.h"

#include "dataaware/edits/DBImage.h"
#include "dataaware/edits/daDBNavigator.h"
#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/edits/daHistoryList.h"
#include "dataaware/edits/daMonthCal.h"
#include "dataaware/edits/daIncSearch.h"
#include "dataaware/edits/daKeyCombo.h"

#include "dataaware/edits/daEditsShared.h"
#include "dataaware/foundation/daDateUtils.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daRegex.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/DateTime.h"
#include "platform/base/Format.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Messages.h"

#include <utility>

namespace {

bool IsNumericField(const TField* F);

// Numbers line up on the right, everything else on the left.
TAlignment FieldAlignment(const TField* F) {
    return IsNumericField(F) ? taRightJustify : taLeftJustify;
}

// Integer, large-integer and float fields count as numeric. A null pointer matches none of the
// casts, so an unbound edit gets false and left alignment.
bool IsNumericField(const TField* F) {
    return dynamic_cast<const TIntegerField*>(F) || dynamic_cast<const TLargeintField*>(F) ||
           dynamic_cast<const TFloatField*>(F);
}

// The empty check comes first so that back() is only read when the string has a last character.
bool EndsWithChar(const String& S, Char C) {
    return !S.empty() && S.back() == C;
}

// Pads a single digit with a leading zero for date and time parts: 7 gives "07" and 12 stays "12".
String TwoDigits(int N) {
    return N < 10 ? u"0" + IntToStr(N) : IntToStr(N);
}

} // namespace

// ---- TdaDBPicture ------------------------------------------------------------------------------

TdaDBPicture::TdaDBPicture(TComponent* AOwner) : RelatedComponent(AOwner) {}

// Returns the bound dataset, and writes the edit's DataField into FieldName, only when every link
// holds: the flag is on, the related component is a TdaDBCustomEdit with a data source, a dataset
// and a non-empty field name, and daGetPictureMasks reports masks for that dataset. In every other
// case it returns null and leaves FieldName untouched, and the callers then fall back to the
// stored FPictureMask and FAutoFill.
TDataSet* TdaDBPicture::MaskDataSet(String& FieldName) const {
    if (!FPictureMaskFromDataSet) return nullptr;
    auto* Edit = dynamic_cast<TdaDBCustomEdit*>(RelatedComponent);
    if (!Edit || !Edit->DataSource() || !Edit->DataSource()->DataSet() || Edit->DataField().empty())
        return nullptr;
    TDataSet* DS = Edit->DataSource()->DataSet();
    if (!daGetPictureMasks(DS)) return nullptr;
    FieldName = Edit->DataField();
    return DS;
}

// True exactly when MaskDataSet finds a dataset. The field name it reports is thrown away.
bool TdaDBPicture::IsDatasetMask() const {
    String FieldName;
    return MaskDataSet(FieldName) != nullptr;
}

namespace {

// The field's line in the dataset's list (the dataset's own picture first): its mask and flag.
String DatasetEntry(TDataSet* DataSet, const String& FieldName, bool& AutoFill) {
    bool UseMask;
    String Mask;
    daGetPictureMask(DataSet, FieldName, true, UseMask, AutoFill, Mask);
    return Mask;
}

} // namespace

// With a dataset mask the mask is read from the dataset each time, so the getter always reflects
// the dataset's current entry. Without one it returns the stored FPictureMask.
String TdaDBPicture::PictureMask() const {
    String FieldName;
    TDataSet* DS = MaskDataSet(FieldName);
    bool Fill;
    return DS ? DatasetEntry(DS, FieldName, Fill) : FPictureMask;
}

// Fill starts as the stored flag, so a dataset with no entry for the field (an empty mask) still
// gives FAutoFill. Only a non-empty dataset mask lets the dataset's own flag through.
bool TdaDBPicture::AutoFill() const {
    String FieldName;
    TDataSet* DS = MaskDataSet(FieldName);
    bool Fill = FAutoFill;
    return DS && !DatasetEntry(DS, FieldName, Fill).empty() ? Fill : FAutoFill;
}

// Without a dataset mask the value is simply stored. With one, a picture the dataset itself
// defines for the field comes first: the user is warned and the value is dropped. Otherwise the
// value is stored and written through with only the mask part set.
void TdaDBPicture::SetPictureMask(const String& Value) {
    String FieldName;
    TDataSet* DS = MaskDataSet(FieldName);
    if (!DS) {
        FPictureMask = Value;
        return;
    }
    String Own;
    daGetDBPicture(DS, FieldName, Own);
    if (!Own.empty()) {
        MessageDlg(u"Picture mask already defined in Paradox table. ", mtWarning, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    FPictureMask = Value;
    WriteThrough(false, true);
}

// The flag is always stored. It is written through to the dataset, with only the auto-fill part
// set, only when a dataset mask is in effect.
void TdaDBPicture::SetAutoFill(bool Value) {
    FAutoFill = Value;
    if (IsDatasetMask()) WriteThrough(true, false);
}

// Hands the stored mask and flag to daSetPictureMask, with SetAutoFill and SetMask choosing which
// of the two the dataset takes. At design time, and not while the form is being streamed out, the
// designer is told that the owner changed.
void TdaDBPicture::WriteThrough(bool SetAutoFill, bool SetMask) {
    String FieldName;
    TDataSet* DS = MaskDataSet(FieldName);
    if (!DS) return;
    daSetPictureMask(DS, FieldName, FPictureMask, false, SetAutoFill, SetMask, false, FAutoFill);
    auto* Owner = dynamic_cast<TComponent*>(RelatedComponent);
    if (Owner && Owner->ComponentState().Contains(csDesigning) &&
        !Owner->ComponentState().Contains(csWriting))
        daNotifyDesignerModified(Owner);
}

// Copies what the dataset currently supplies into the stored fields, so the stored mask and flag
// match the dataset's. AllowInvalidExit is reset to false.
void TdaDBPicture::CopyDatasetMask() {
    if (!IsDatasetMask()) return;
    FPictureMask = PictureMask();
    FAutoFill = AutoFill();
    FAllowInvalidExit = false;
}

// Copies through the getters, so a source that reads from a dataset hands over the dataset's mask
// and flag rather than its stored ones. PictureMaskFromDataSet and AllowInvalidExit are not
// copied, and any other source goes to the base Assign.
void TdaDBPicture::Assign(TPersistent* Source) {
    if (auto* Other = dynamic_cast<TdaDBPicture*>(Source)) {
        FPictureMask = Other->PictureMask();
        FAutoFill = Other->AutoFill();
        return;
    }
    TPersistent::Assign(Source);
}

// Registers the four properties with their getters, setters and defaults. PictureMask is the only
// one without a default.
void TdaDBPicture::Published(TPublisher<TdaDBPicture>& P) {
    P.Property(u"PictureMaskFromDataSet", &TdaDBPicture::PictureMaskFromDataSet,
               &TdaDBPicture::SetPictureMaskFromDataSet)
        .Default(true);
    P.Property(u"PictureMask", &TdaDBPicture::PictureMask, &TdaDBPicture::SetPictureMask);
    P.Property(u"AutoFill", &TdaDBPicture::AutoFill, &TdaDBPicture::SetAutoFill).Default(true);
    P.Property(u"AllowInvalidExit", &TdaDBPicture::AllowInvalidExit, &TdaDBPicture::SetAllowInvalidExit)
        .Default(false);
}

// ---- TviDovedMask ----------------------------------------------------------------------------------

void TviDovedMask::Assign(TPersistent* Source) {
    // Copies Mask, CaseSensitive and ErrorMessage from another TviDovedMask and leaves
    // AllowInvalidExit as it was. Any other source goes to the base Assign.
    if (auto* S = dynamic_cast<TviDovedMask*>(Source)) {
        FMask = S->Mask();
        FCaseSensitive = S->CaseSensitive();
        FErrorMessage = S->ErrorMessage();
        return;
    }
    TPersistent::Assign(Source);
}

void TviDovedMask::Published(TPublisher<TviDovedMask>& P) {
    P.Property(u"Mask", &TviDovedMask::Mask, &TviDovedMask::SetMask);
    P.Property(u"CaseSensitive", &TviDovedMask::CaseSensitive, &TviDovedMask::SetCaseSensitive).Default(true);
    P.Property(u"AllowInvalidExit", &TviDovedMask::AllowInvalidExit, &TviDovedMask::SetAllowInvalidExit)
        .Default(false);
    P.Property(u"ErrorMessage", &TviDovedMask::ErrorMessage, &TviDovedMask::SetErrorMessage);
}

// ---- TdaCustomMaskEdit ---------------------------------------------------------------------------

TdaCustomMaskEdit::TdaCustomMaskEdit(TComponent* AOwner)
    : TCustomMaskEdit(AOwner), FdaPicture(std::make_unique<TdaDBPicture>(this)),
      FRegexMask(std::make_unique<TviDovedMask>(this)), FFrame(std::make_unique<TdaEditFrame>(this)) {}

TdaCustomMaskEdit::~TdaCustomMaskEdit() {
    // Out of the controller's list: it would style a control that is gone.
    daSetController(FController, nullptr, this);
}

// The controller's frame becomes the edit's, and the window is made again with it.
void TdaCustomMaskEdit::SetController(TComponent* Value) {
    if (Value == FController) return;
    daSetController(FController, Value, this);
    // The frame is copied only when the new controller has one, so after removing the controller
    // (null) the edit keeps the frame it last had.
    if (TdaEditFrame* Shared = FController ? TdaEditFrame::Get(FController) : nullptr) FFrame->Assign(Shared);
    // The frame affects the window styles, so a live window is rebuilt. Before a handle exists,
    // the next window creation picks the styles up.
    if (HandleAllocated()) RecreateWnd();
}

void TdaCustomMaskEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomMaskEdit::Notification(AComponent, Operation);
    // The controller reference is dropped when that component is being destroyed, so the
    // destructor and SetController never reach a freed controller.
    if (Operation == opRemove && AComponent == FController) FController = nullptr;
}

// Copies the new settings and then picks the edit mask. An active picture mask, or an edit that is
// not a bound TdaDBCustomEdit, gets no edit mask, because the picture mask does the checking.
// Otherwise the field's own EditMask applies. Finally, a non-empty mask in a dataset-sourced
// picture is stored back into the dataset.
void TdaCustomMaskEdit::SetPicture(TdaDBPicture* Value) {
    FdaPicture->Assign(Value);
    auto* Self = dynamic_cast<TdaDBCustomEdit*>(this);
    if (IsPictureMaskActive() || !Self || !Self->Field())
        SetEditMask(u"");
    else
        SetEditMask(Self->Field()->EditMask());
    if (Value && !Value->PictureMask().empty() && FdaPicture->IsDatasetMask()) FdaPicture->StoreInDataSet();
}

bool TdaCustomMaskEdit::IsPictureMaskActive() const {
    // Both the UsePictureMask switch and a non-empty mask (from the dataset or the stored one) are
    // needed.
    return FUsePictureMask && !FdaPicture->PictureMask().empty();
}

bool TdaCustomMaskEdit::IsValidPictureMask() const {
    // The validator is built only to check the mask's syntax; no text is looked at.
    TdaPictureValidator V(FdaPicture->PictureMask(), FdaPicture->AutoFill());
    return !V.isSyntaxError();
}

bool TdaCustomMaskEdit::IsValidRegexMask(const String& Mask) const {
    return viDovedSyntaxValid(Mask);
}

bool TdaCustomMaskEdit::IsValidRegexValue(const String& Text) const {
    // The match ignores case when CaseSensitive is off, which is why the flag is negated.
    return viDovedMatch(FRegexMask->Mask(), !FRegexMask->CaseSensitive(), Text);
}

void TdaCustomMaskEdit::CreateParams(TCreateParams& Params) {
    TCustomMaskEdit::CreateParams(Params);
    // Auto-vertical-scroll and want-return are taken off the base styles first, and each is added
    // back only when a property asks for it.
    Params.Style &= ~Cardinal(ES_AUTOVSCROLL | ES_WANTRETURN);
    // A borderless edit and a wrapping edit are made multi-line windows.
    if (BorderStyle() == Controls::bsNone || FWordWrap) Params.Style |= ES_MULTILINE;
    if (FWordWrap) {
        // A wrapping edit trades horizontal for vertical auto-scroll, so long lines break instead
        // of sliding sideways.
        Params.Style &= ~Cardinal(ES_AUTOHSCROLL);
        Params.Style |= ES_AUTOVSCROLL;
    }
    if (FWantReturns) Params.Style |= ES_WANTRETURN;
    if (FShowVertScrollBar) Params.Style |= WS_VSCROLL;
}

void TdaCustomMaskEdit::CreateWindowHandle(const TCreateParams& Params) {
    TCustomMaskEdit::CreateWindowHandle(Params);
    // A height set in code before the window was made gives way to the font's, border's and
    // Ctl3D's, as it does when any of them changes later; a wrapping edit keeps the lines it
    // was given, and a grid places its cell controls itself.
    if (BorderStyle() != Controls::bsNone) {
        if (!FWordWrap && !daParentIsGrid(this)) AdjustHeight();
    } else if (AutoSize() && !daParentIsGrid(this))
        FFrame->AdjustHeight();
    // Runs after any height adjustment, so the text rectangle matches the final client size.
    SetEditRect();
}

int TdaCustomMaskEdit::AutoSizeHeight() {
    return FFrame->AutoSizeHeight();
}

void TdaCustomMaskEdit::WMSize(TWMSize& Message) {
    TCustomMaskEdit::WMSize(Message);
    // The text rectangle is set in client coordinates, so it is recomputed after every resize.
    SetEditRect();
}

void TdaCustomMaskEdit::CMFontChanged(TMessage& Message) {
    TCustomMaskEdit::CMFontChanged(Message);
    // Skipped while the owner loads; CreateWindowHandle sets the rectangle once the window exists.
    if (Owner() && !Owner()->ComponentState().Contains(csLoading)) SetEditRect();
}

// The text's rectangle inside the window: from the frame, or by the border and the parent.
void TdaCustomMaskEdit::SetEditRect() {
    if (!HandleAllocated()) return;
    // The rectangle starts one pixel narrower and one pixel taller than the client area, and the
    // branches below only move its left and top. For example, a 100x20 client area gives (0, 0,
    // 99, 21).
    TRect Loc(0, 0, ClientWidth() - 1, ClientHeight() + 1);
    const bool Borderless = BorderStyle() == Controls::bsNone;
    // The inspector and grid cases are tested before the frame, so a borderless cell editor is
    // placed for its host even when a frame is enabled.
    if (Borderless && daParentIsInspector(this)) {
        Loc.Left = 1;
        Loc.Top = 1;
    } else if (Borderless && daParentIsGrid(this)) {
        Loc.Left = 2;
        // Inside a TdaDBGrid the text sits one pixel from the top; in other grids it sits two.
        Loc.Top = daIsKindOf(HostGridOf(this), u"TdaDBGrid") ? 1 : 2;
    } else if (FFrame->Enabled()) {
        // An enabled frame moves the rectangle in by its own borders.
        FFrame->GetEditRectForFrame(Loc);
    } else if (!Borderless) {
        Loc.Left = 0;
        Loc.Top = 0;
    } else {
        Loc.Left = 1;
        Loc.Top = 1;
    }
    // EM_SETRECTNP sets the formatting rectangle without redrawing the window.
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Loc));
}

void TdaCustomMaskEdit::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    // Word wrap is read only in CreateParams, so changing it rebuilds the window.
    RecreateWnd();
}

void TdaCustomMaskEdit::SetShowVertScrollBar(bool Value) {
    if (FShowVertScrollBar == Value) return;
    FShowVertScrollBar = Value;
    // The scroll bar style is read only in CreateParams, so changing it rebuilds the window.
    RecreateWnd();
}

bool TdaCustomMaskEdit::IsValidPictureValue(const String& Text) const {
    const String Mask = FdaPicture->PictureMask();
    // An empty text or an empty mask always passes.
    if (Text.empty() || Mask.empty()) return true;
    TdaPictureValidator V(Mask, false);
    String S = Text;
    // The check runs on a copy with auto-fill off, so no literals are added for the text. Only
    // prComplete passes; prIncomplete and prError both fail.
    return V.Picture(S, false) == prComplete;
}

void TdaCustomMaskEdit::ApplyMask() {
    const String Mask = FdaPicture->PictureMask();
    if (Mask.empty()) return;
    TdaPictureValidator V(Mask, FdaPicture->AutoFill());
    String S = Text();
    // Runs the current text through the picture with the auto-fill setting, which may add literals
    // to the copy S.
    const TdaPicResult R = V.Picture(S, FdaPicture->AutoFill());
    // The result replaces the text only when it matched (complete or incomplete) and actually
    // differs. It goes in through SetTextModified so that the change marks the edit modified. An
    // error result leaves the text as it is.
    if ((R == prComplete || R == prIncomplete) && S != Text()) SetTextModified(S);
}

bool TdaCustomMaskEdit::JustHaveLiteralTemplate() const {
    // Answers whether an edit-masked text holds nothing but the mask's template. It is false when
    // literals are stored with the text, when a picture mask is active, or when there is no edit
    // mask.
    if (FMaskStoreLiteralTemplate) return false;
    if (IsPictureMaskActive() || !IsMasked()) return false;
    // What is left once the mask's literals and blanks are gone.
    const String Shown = EditText();
    String Typed;
    // A throwaway, unparented mask edit given the same mask shows the empty template, which is
    // compared with the shown text position by position.
    TCustomMaskEdit Probe(nullptr);
    Probe.SetEditMask(EditMask());
    const String Template = Probe.EditText();
    for (size_t K = 0; K < Shown.size(); ++K) {
        // A position counts as literal only where the template has a non-blank character and the
        // shown text has that same character; blanks are skipped too. For example, template
        // "(___)" and shown "(12_)": the brackets match, "_" is blank, and "12" remains, so the
        // result is false.
        const bool Literal = K < Template.size() && Template[K] != MaskBlank() && Shown[K] == Template[K];
        if (Literal || Shown[K] == MaskBlank()) continue;
        Typed += Shown[K];
    }
    // Trailing spaces are padding, not input.
    daTrimTrailingChars(Typed, u" ");
    return Typed.empty();
}

void TdaCustomMaskEdit::SetTextModified(const String& Value) {
    // Change reads SetModifiedInChangeEvent and marks the edit modified when it is set; the scope
    // object holds the flag around SetText.
    TFlagScope Marking(SetModifiedInChangeEvent);
    SetText(Value);
}

void TdaCustomMaskEdit::DoCheckValue(bool Valid) {
    if (OnCheckValue) OnCheckValue(this, Valid);
}

void TdaCustomMaskEdit::ShowValidationError(const String& Message) {
    daEditValidationError(this, nullptr, Message);
}

void TdaCustomMaskEdit::ApplyValidationColors(bool Valid) {
    daApplyValidationColors(this, Valid, OrigForeColor, OrigBackColor);
}

void TdaCustomMaskEdit::ResetValidationColors(TColor ForeColor, TColor BackColor) {
    // clNone as ForeColor means the colours saved before validation colouring come back; any other
    // pair is applied as given. In both cases the saved colours are set to clNone afterwards.
    if (ForeColor == clNone) {
        Font()->SetColor(OrigForeColor);
        SetColor(OrigBackColor);
    } else {
        Font()->SetColor(ForeColor);
        SetColor(BackColor);
    }
    OrigForeColor = clNone;
    OrigBackColor = clNone;
}

void TdaCustomMaskEdit::DoRefreshValidationDisplay(bool Valid) {
    DoCheckValue(Valid);
    ApplyValidationColors(Valid);
}

void TdaCustomMaskEdit::DoRefreshValidationDisplayText(const String& AText) {
    // An empty argument checks the current text instead.
    const String S = AText.empty() ? Text() : AText;
    // An empty text counts as valid. Otherwise the text must satisfy the picture mask (which
    // passes when there is none) and, if a regex mask is set, the expression.
    DoRefreshValidationDisplay(
        S.empty() || (IsValidPictureValue(S) && (FRegexMask->Mask().empty() || IsValidRegexValue(S))));
}

// Checks every typed character against the picture mask: a character that cannot continue the
// text at its end is refused with the bell; the mask's literals are filled in as the user goes.
void TdaCustomMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
    // Backspace and Delete change a masked text on their key.
    if (IsMasked() && (Key == VK_BACK || Key == VK_DELETE) && !EditCanModify()) {
        // When the field cannot be modified the key is swallowed before the base mask edit can
        // clear mask positions.
        Key = 0;
        return;
    }
    TCustomMaskEdit::KeyDown(Key, Shift);
}

void TdaCustomMaskEdit::KeyPress(Char& Key) {
    // In a masked edit that cannot be modified, printable characters are dropped before anything
    // else runs.
    if (IsMasked() && Key >= u' ' && !EditCanModify()) {
        ModifiedInKeyPress = false;
        Key = 0;
        return;
    }
    // The base mask edit sees the key first; it may zero it, and then no further checks run.
    TCustomMaskEdit::KeyPress(Key);
    ModifiedInKeyPress = false;
    if (Key == 0) return;
    bool Beeped = false, Invalid = false;
    const String Old = Text();
    // NewText predicts the text the key would leave. Backspace removes the selection, or else the
    // character before the caret; any other key replaces the selection. For example, Old "abcd"
    // with S=1, N=2 and key 'x' gives "axd"; backspace with S=2, N=0 gives "acd".
    const int S = SelStart(), N = SelLength(), L = static_cast<int>(Old.size());
    String NewText;
    if (Key == u'\b') {
        if (N > 0)
            NewText = Old.substr(0, S) + Old.substr(S + N);
        else if (S > 0)
            NewText = Old.substr(0, S - 1) + Old.substr(S);
        else
            NewText = Old;
    } else {
        NewText = Old.substr(0, S) + String(1, Key) + Old.substr(std::min(L, S + N));
    }

    bool Valid = true;
    if (!FRegexMask->Mask().empty()) {
        // A key that would grow the text past MaxLength returns here unchanged, before any
        // checking or colouring, and is left to the window.
        if (MaxLength() > 0 && static_cast<int>(NewText.size()) > MaxLength() &&
            static_cast<int>(NewText.size()) > L)
            return;
        // A text the expression does not match is only shown in the error colours.
        Valid = IsValidRegexValue(NewText);
        // In the data-aware edit this puts the record into edit mode before the text changes.
        // Invalid only drives the colours at the end.
        StartEditing();
        Invalid = !Valid;
    }

    // Picture checking runs only when the regex did not reject the text.
    if (Valid && IsPictureMaskActive()) {
        // Backspace is left to the window to delete. Only the colours are refreshed, from the
        // predicted text, and an empty result counts as valid.
        if (Key == u'\b') {
            StartEditing();
            if (!TCustomEdit::ReadOnly()) {
                if (NewText.empty())
                    DoRefreshValidationDisplay(true);
                else
                    DoRefreshValidationDisplayText(NewText);
            }
            return;
        }
        if (Key > 31) {
            if (MaxLength() > 0 && static_cast<int>(NewText.size()) > MaxLength() &&
                static_cast<int>(NewText.size()) > L)
                return;
            // A rejected character may still fit after a blank that auto-fill turns into the
            // literal in between ("555" then "1" with the mask ###-####).
            const TdaTypedPicture Typed =
                daPictureTyped(FdaPicture->PictureMask(), FdaPicture->AutoFill(), Old, S, N, Key, !Patch[0]);
            // The typed result carries the new text and a picture result.
            const String& Validated = Typed.Text;
            const auto R = TdaPicResult(Typed.Result);
            const int NewLen = static_cast<int>(Validated.size());
            switch (R) {
            case prComplete:
            case prIncomplete: {
                StartEditing();
                if (!TCustomEdit::ReadOnly()) SetTextModified(Validated);
                // With the whole text selected the caret goes to the end. A complete text that
                // grew puts the caret after the added characters, and an incomplete one does the
                // same when nothing was selected; otherwise the caret moves one past the old
                // position. For example, "555" (L=3), caret at 3, key '1' with ###-####: auto-fill
                // gives "555-1", NewLen 5, incomplete, so the caret goes to 3+2=5.
                int Caret;
                if (N == L)
                    Caret = NewLen;
                else if (R == prComplete)
                    Caret = NewLen > L ? S + (NewLen - L) : S + 1;
                else
                    Caret = N == 0 ? S + (NewLen - L) : S + 1;
                SetSelStart(Caret);
                SetSelLength(0);
                // The edit has set the text itself, so the key is consumed. ModifiedInKeyPress
                // tells the data-aware KeyPress to mark the field modified.
                Key = 0;
                ModifiedInKeyPress = true;
                if (R == prIncomplete) {
                    Invalid = true;
                    // An incomplete text keeps the error colours and is scrolled so the caret
                    // stays in view.
                    Perform(EM_SCROLLCARET);
                }
                break;
            }
            case prError:
                // A character refused in the middle of the text still goes in, only marked
                // invalid. At the end of the text it is refused with the bell, and the colours are
                // then left as they were.
                if (S + N < L) {
                    Invalid = true;
                } else {
                    Key = 0;
                    MessageBeep();
                    Beeped = true;
                }
                break;
            default:
                break;
            }
        } else {
            // Other control characters go to the window; a carriage return is dropped unless
            // returns are wanted.
            if (!FWantReturns && Key == u'\r') Key = 0;
            return;
        }
    }
    // Colours are refreshed after every checked key except one refused with the bell, and only on
    // a window that is not read-only.
    if ((IsPictureMaskActive() || !FRegexMask->Mask().empty()) && !Beeped && !TCustomEdit::ReadOnly())
        DoRefreshValidationDisplay(!Invalid);
    if (!FWantReturns && Key == u'\r') Key = 0;
}

void TdaCustomMaskEdit::KeyUp(Word& Key, TShiftState Shift) {
    TCustomMaskEdit::KeyUp(Key, Shift);
    // Delete is carried out by the window, so the colours are refreshed from the text once the key
    // is released.
    if (Key == VK_DELETE) DoRefreshValidationDisplayText(String());
}

// Leaving with a text that does not fill the picture mask is refused: the focus comes back with
// the text selected and the bell rings.
void TdaCustomMaskEdit::DoExit() {
    TCustomMaskEdit::DoExit();
    // Cleared on every exit. The data-aware CMExit reads it after the base exit to decide whether
    // the focused state stays.
    DoExitPictureError = false;
    // An unmodified text is not checked, even when it would fail.
    if (!Modified()) return;
    // The regex check comes first and also shows ErrorMessage; the picture check after it only
    // beeps. Either way SetModified(true) keeps the text marked, so the next exit checks it again.
    if (!FRegexMask->Mask().empty() && !IsValidRegexValue(Text()) && !FRegexMask->AllowInvalidExit()) {
        SelectAll();
        if (CanFocus()) SetFocus();
        SetModified(true);
        DoExitPictureError = true;
        MessageBeep();
        ShowValidationError(FRegexMask->ErrorMessage());
        return;
    }
    if (IsPictureMaskActive() && !IsValidPictureValue(Text()) && !FdaPicture->AllowInvalidExit()) {
        SelectAll();
        DoExitPictureError = true;
        SetModified(true);
        MessageBeep();
        if (CanFocus()) SetFocus();
    }
}

// ---- TdaDBCustomEdit ---------------------------------------------------------------------------

TdaDBCustomEdit::TdaDBCustomEdit(TComponent* AOwner)
    : TdaCustomMaskEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    // Read-only until bound and editing, or loaded without a binding.
    TCustomEdit::SetReadOnly(true);
    SetAutoSize(true);
    SetControlStyle(ControlStyle().Include(csReplicatable));
    // A data change reloads the text, a change of edit state sets the window's read-only state,
    // and a post writes the text into the field.
    FDataLink->OnDataChange = [this] { LoadFieldText(); };
    FDataLink->OnEditingChange = [this] { EditingChange(); };
    FDataLink->OnUpdateData = [this] { UpdateFieldData(); };
    // Patch starts with only its third flag set.
    Patch = {false, false, true, false, false, false, false};
}

TdaDBCustomEdit::~TdaDBCustomEdit() {
    // The callbacks capture this. Clearing them here stops the link from calling into the edit
    // while the link itself is destroyed after this body.
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
}

// ---- Window styles and painting -------------------------------------------------------------------

void TdaDBCustomEdit::CreateParams(TCreateParams& Params) {
    TdaCustomMaskEdit::CreateParams(Params);
    // An enabled frame draws its own border, so the window border is dropped.
    if (Frame()->Enabled()) Params.Style &= ~Cardinal(WS_BORDER);
    // A control only one line high keeps that line scrolling sideways, and a password needs
    // the one-line edit. (Measured only when it matters: the parameters are asked for at every
    // paint of the frame.)
    const bool PasswordOnSeveral =
        (BorderStyle() == Controls::bsNone || Frame()->Enabled()) && PasswordChar() != 0;
    if (WordWrap() || PasswordOnSeveral) {
        TBitmap Measure(1, 1);
        Measure.Canvas()->SetFont(Font());
        // The button area comes off the width, so only the text part is measured.
        const TRect Area(0, 0, Width() - ReadButtonAreaWidth(), Height());
        if (daTextFillsRect(Measure.Canvas(), Area, DT_SINGLELINE | DT_NOPREFIX)) {
            if (WordWrap()) Params.Style |= ES_AUTOHSCROLL;
            if (PasswordOnSeveral) Params.Style &= ~Cardinal(ES_MULTILINE);
        }
    }
    // Right to left the typed text keeps to the right edge, as the painted one does.
    if (FEditAlignment == eaRightAlignEditing || UseRightToLeftAlignment())
        Params.ExStyle |= WS_EX_RIGHT;
    else
        Params.ExStyle &= ~Cardinal(WS_EX_RIGHT);
    // WS_EX_TRANSPARENT is added only while the frame asks for it: CMEnter clears
    // CreateTransparent and CMExit sets it again.
    if (isTransparentEffective() && Frame()->CreateTransparent) Params.ExStyle |= WS_EX_TRANSPARENT;
}

void TdaDBCustomEdit::CreateWindowHandle(const TCreateParams& Params) {
    TdaCustomMaskEdit::CreateWindowHandle(Params);
    // A see-through window shows what its parent paints beneath it, which is why the parent's
    // clip-children style is removed.
    if (isTransparentEffective() && Parent()) daClearClipChildren(Parent());
    // Now that a window exists, decides whether the text widget or the edit's own painting shows.
    UpdateTextWidget();
}

void TdaDBCustomEdit::SetEditAlignment(TdaEditAlignment Value) {
    if (FEditAlignment == Value) return;
    FEditAlignment = Value;
    // The alignment lives in the WS_EX_RIGHT extended style set in CreateParams, so the window is
    // rebuilt.
    RecreateWnd();
}

void TdaDBCustomEdit::SetUnboundAlignment(TAlignment Value) {
    if (FUnboundAlignment == Value) return;
    FUnboundAlignment = Value;
    // The unbound alignment is used only by the self-painting, so no new window is needed; only
    // the painting choice and a repaint.
    UpdateTextWidget();
    Invalidate();
}

void TdaDBCustomEdit::SetDisableThemes(bool Value) {
    if (FDisableThemes == Value) return;
    FDisableThemes = Value;
    Invalidate();
}

bool TdaDBCustomEdit::isTransparentEffective() const {
    // Needs the frame's Transparent flag and an effective frame, and is always off at design time.
    return Frame()->Transparent() && Frame()->IsFrameEffective() &&
           !daIsDesigning(const_cast<TdaDBCustomEdit*>(this));
}

TAlignment TdaDBCustomEdit::PaintAlignment() const {
    // Inspector cells always paint left-aligned. A bound edit uses the field's alignment (right
    // for numbers); an unbound one uses UnboundAlignment.
    if (daParentIsInspector(this)) return taLeftJustify;
    return Field() ? FAlignment : FUnboundAlignment;
}

bool TdaDBCustomEdit::SelfPaints() const {
    // A grid's picture of a row, and a cell in a focused data grid, are always painted by the
    // edit.
    if (ControlState().Contains(csPaintCopy) || ParentIsFocusedDBGrid()) return true;
    // A text that cannot be typed into shows no caret, focused or not: the edit draws it (and
    // its highlight while focused).
    if (!IsTextEditable()) return true;
    // Otherwise the text widget shows whenever the edit has the focus: the caret and the typing
    // are its.
    if (FFocused || Focused()) return false;
    // Unfocused and editable, the edit paints itself only when the text is not left-aligned or a
    // frame is drawn. A plain left-aligned edit shows the widget.
    return PaintAlignment() != taLeftJustify || Frame()->IsFrameEffective();
}

void TdaDBCustomEdit::UpdateTextWidget() {
    SetTextWidgetShown(!SelfPaints());
}

int TdaDBCustomEdit::PaintTextTop(bool InGrid, bool InDBGrid) const {
    // Text top in pixels: 2 for a grid hosted by a TdaDBGrid, otherwise 1, and always 1 in an
    // inspector.
    if (daParentIsInspector(this)) return 1;
    return InGrid && InDBGrid ? 2 : 1;
}

bool TdaDBCustomEdit::IsThemedListLook() const {
    auto* Self = const_cast<TdaDBCustomEdit*>(this);
    // The button look is used only by a TdaDBCustomCombo descendant whose text cannot be typed
    // into and which has no frame, with themes active.
    return daThemesActive(Self) && daIsVistaOrLater() &&
           daClassInheritsFrom(ClassType(), u"TdaDBCustomCombo") && !IsTextEditable() && !Frame()->Enabled();
}

void TdaDBCustomEdit::GetTextRect(TRect& Rect) const {
    Rect = ClientRect();
    const int Button = ReadButtonAreaWidth();
    // Without a shown button of positive width the text area is the whole client area.
    if (Button <= 0 || !ReadShowButton()) return;
    // The button stands at the left edge right to left.
    if (UseRightToLeftAlignment())
        Rect.Left += Button + (Frame()->Enabled() ? 1 : 0);
    else
        Rect.Right -= Button + (Frame()->Enabled() ? 1 : 0);
}

TRect TdaDBCustomEdit::ShownTextRect() const {
    TRect R;
    GetTextRect(R);
    // GetTextRect gives the logical layout; ClientMirrored maps it for the mirrored canvas that
    // PaintSelf uses right to left.
    return ClientMirrored(R);
}

void TdaDBCustomEdit::DrawDisplayText(TCanvas* Canvas, const TRect& Rect, int X, int Y, const String& Text,
                                      bool) {
    // The default drawing clips to Rect at the given point and takes no notice of the no-fill
    // argument.
    Canvas->TextRect(Rect, X, Y, Text);
}

void TdaDBCustomEdit::PaintFrame(TCanvas* Canvas) {
    daDrawEditFrameEdges(this, Frame(), Canvas, HasFocus());
}

void TdaDBCustomEdit::PaintFocusRect(TCanvas* Canvas, const TRect& Rect) {
    Canvas->DrawFocusRect(Rect);
}

void TdaDBCustomEdit::WriteTextAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    // The alignment changes whether the edit paints itself, so the widget choice is renewed.
    UpdateTextWidget();
    Invalidate();
}

void TdaDBCustomEdit::DoMouseEnter() {
    // An exception from the user's handler ends the hover handling here instead of reaching the
    // message loop.
    try {
        if (OnMouseEnter) OnMouseEnter(this);
    } catch (const Exception&) {
        return;
    }
    // With a frame that treats hovering like focus, the focused edges are drawn at once on a
    // canvas created on first use and released straight after.
    if (Frame()->IsFrameEffective() && !HasFocus() && Frame()->MouseEnterSameAsFocus) {
        FMouseInControl = true;
        if (!FCanvas) {
            FCanvas = std::make_unique<TControlCanvas>();
            FCanvas->SetControl(this);
        }
        daDrawEditFrameEdges(this, Frame(), FCanvas.get(), true);
        FCanvas->FreeHandle();
        return;
    }
    FMouseInControl = true;
    // Only the themed button look changes on hover, so only it is repainted.
    if (IsThemedListLook()) Invalidate();
}

void TdaDBCustomEdit::DoMouseLeave() {
    try {
        if (OnMouseLeave) OnMouseLeave(this);
    } catch (const Exception&) {
        return;
    }
    // The flag is cleared before the frame branch, so the repaint shows the look without hover.
    FMouseInControl = false;
    if (Frame()->IsFrameEffective() && !HasFocus() && Frame()->MouseEnterSameAsFocus) {
        // The unfocused borders come back with the next painting.
        if (isTransparentEffective()) {
            Frame()->CreateTransparent = true;
            // The window's style follows the restored CreateTransparent flag at once.
            UpdateTransparentStyle();
        }
        Invalidate();
        return;
    }
    if (IsThemedListLook()) Invalidate();
}

// The edit's own look: unfocused, as a list, in a focused grid, or as a grid's picture of a row.
void TdaDBCustomEdit::PaintSelf() {
    // The canvas is made on first use and kept for later paints.
    if (!FCanvas) {
        FCanvas = std::make_unique<TControlCanvas>();
        FCanvas->SetControl(this);
    }
    TCanvas* C = FCanvas.get();
    // The handle is released on every path out of the method.
    TScopeExit Release([C] { static_cast<TControlCanvas*>(C)->FreeHandle(); });
    // Right to left the edit paints as left to right on a canvas mirrored across it (releasing
    // the canvas ends the mirror): its text rectangles are taken as laid out, ClientMirrored.
    if (UseRightToLeftAlignment()) C->SetMirrorWidth(ClientWidth());
    const bool Copy = ControlState().Contains(csPaintCopy);
    const bool GridCopy = daIsGridPaintCopy(this);
    TCustomGrid* Grid = HostGridOf(this);
    const bool DBGridParent = daIsKindOf(Grid, u"TdaDBGrid");
    const bool InFocusedGrid = ParentIsFocusedDBGrid();
    const bool Transparent = isTransparentEffective();
    const bool FrameOn = Frame()->IsFrameEffective();
    const bool Bordered = BorderStyle() == Controls::bsSingle;
    TField* F = Field();
    const TRect Client = ClientRect();

    // The font colour: a grid's picture takes the cell's colours from the grid's canvas.
    C->Font()->Assign(Font());
    // Grey text for a disabled edit comes first, then the colour of a grid copy's canvas, then the
    // host grid's font colour.
    if (!Enabled() && Color() != clGrayText)
        C->Font()->SetColor(clGrayText);
    else if (GridCopy && Grid)
        C->Font()->SetColor(Grid->Canvas()->Font()->Color());
    else if (Grid)
        C->Font()->SetColor(Grid->Font()->Color());

    TRect R = Client;
    C->Brush()->SetStyle(bsSolid);
    // A flat border (no Ctl3D, or a live edit inside a TdaDBGrid) is drawn as a one-pixel frame,
    // and the fill below then stays inside it.
    if (Bordered && (!Ctl3D() || (!Copy && DBGridParent))) {
        C->Brush()->SetColor(clWindowFrame);
        C->FrameRect(R);
    }
    InflateRect(R, -1, -1);
    bool ThemedButton = false;
    // Reads the live window style: a transparent edit whose window lacks WS_EX_TRANSPARENT just
    // now must fill with the parent's colour itself.
    const bool SeeThrough =
        HandleAllocated() && (GetWindowLong(WindowHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    if (GridCopy && Grid) {
        // The picture lands on the cell as a whole: the cell's background stands behind the text.
        C->Brush()->SetColor(Grid->Canvas()->Brush()->Color());
        C->FillRect(Client);
    } else if (Transparent && !SeeThrough && Parent()) {
        // A transparent edit whose window covers its place for now (while it has the focus).
        C->Brush()->SetColor(Parent()->Color());
        C->FillRect(Client);
    } else if (!Transparent) {
        if (Frame()->Enabled() && !HasFocus() && Frame()->NonFocusColor != clNone) {
            C->Brush()->SetColor(Frame()->NonFocusColor);
            C->FillRect(Client);
        } else if (daThemesActive(this) && IsThemedListLook()) {
            daDrawThemedButton(ReadDroppedDown(), FMouseInControl, Client, C);
            ThemedButton = true;
        } else {
            C->Brush()->SetColor(Color());
            C->FillRect(Bordered && (!Ctl3D() || (!Copy && DBGridParent)) ? R : Client);
        }
    }

    TRect TextRect;
    // A shown button's area is kept out of the text, except in a grid's picture of a row.
    if (ReadShowButton() && !GridCopy)
        TextRect = ShownTextRect();
    else
        TextRect = Client;
    InflateRect(TextRect, -1, -1);

    // Copies show the row's record, which the grid made the active one.
    String Shown;
    // A value from GetFieldMapText comes first. Memo fields show their raw text and other fields
    // their DisplayText. The base GetFieldMapText maps nothing.
    if (Copy && F) {
        String Mapped;
        if (GetFieldMapText(F->AsString(), Mapped))
            Shown = Mapped;
        else
            Shown = IsMemoField() ? F->AsString() : F->DisplayText();
    } else if (F && IsMemoField()) {
        Shown = F->AsString();
    } else {
        Shown = Text();
    }

    // Painted as selected when inside a focused data grid, or when an uneditable text has the
    // focus and no list is open; never in a copy.
    const bool Highlight = !Copy && (InFocusedGrid || (!IsTextEditable() && Focused() && !ReadDroppedDown()));
    if (Highlight) {
        if (!IsThemedListLook()) {
            C->Brush()->SetColor(clHighlight);
            C->Font()->SetColor(clHighlightText);
        }
        // The grid's cell-colour event may then change the font and brush; true is passed for the
        // selected state.
        if (InFocusedGrid) {
            TMethod Event;
            daGetOnCalcCellColors(Grid, Event);
            using TCalc = std::function<void(TObject*, TField*, TGridDrawState, bool, TFont*, TBrush*)>;
            if (const TCalc Calc = Event.As<TCalc>())
                Calc(Grid, F, TGridDrawState(), true, C->Font(), C->Brush());
        }
    }
    // Each character is replaced one for one, so the measured width is that of the masked text.
    if (PasswordChar() != 0) Shown = String(Shown.size(), PasswordChar());

    const int W = C->TextWidth(Shown);
    int M = PaintTextTop(Grid != nullptr, DBGridParent);
    int X;
    // Grid cells start at 2 pixels, a frame chooses its own position and may change the top M, and
    // otherwise the text starts one pixel right of the top margin.
    if (Grid)
        X = 2;
    else if (FrameOn)
        Frame()->GetFrameTextPosition(X, M, HasFocus());
    else
        X = M + 1;
    // On the mirrored canvas a left-aligned text shows at the right edge; a right-aligned one
    // stays there too, as the edit's own text does right to left.
    const TAlignment Align =
        C->Mirrored() && PaintAlignment() == taRightJustify ? taLeftJustify : PaintAlignment();
    if (Align == taRightJustify) {
        // Right alignment measures from the cell's right in a grid copy, from the button's text
        // edge when a button shows, and otherwise from the text rectangle. For example, Right 98,
        // text width 40 and M 1 give X = 98 - 40 - 1 - 1 = 56.
        const int Right = GridCopy           ? Client.Right
                          : ReadShowButton() ? ReadTextRightEdge() - (Frame()->Transparent() ? 1 : 0)
                                             : TextRect.Right;
        X = Right - W - M - 1;
        if (FrameOn) X -= Frame()->NonFocusTextOffsetX;
    } else if (Align == taCenter) {
        // Centred text: for Left 1, Right 99 and width 40, X = (1 + 99 - 40) / 2 = 30.
        X = (TextRect.Left + TextRect.Right - W) / 2;
    }
    const int Y = M;
    // A copy outside a grid sits one pixel further left.
    const int X2 = Copy && !(Grid && !daParentIsInspector(this)) ? X - 1 : X;
    int Flags = 0;
    if (WordWrap()) Flags |= dctWordBreak;
    // dctNoFill keeps the background already there: the themed button, the grid cell's colour, or
    // what shows through an unfocused transparent edit.
    if (ThemedButton || GridCopy || (Transparent && !HasFocus())) Flags |= dctNoFill;
    if (Grid) TextRect.Bottom = Client.Bottom;
    // Unfocused, a transparent edit's own font colour comes before the frame's non-focus font
    // colour.
    if (!HasFocus()) {
        if (Transparent && Frame()->NonFocusTransparentFontColor != clNone)
            C->Font()->SetColor(Frame()->NonFocusTransparentFontColor);
        else if (Frame()->Enabled() && Frame()->NonFocusFontColor != clNone)
            C->Font()->SetColor(Frame()->NonFocusFontColor);
    }
    if (!Highlight) {
        if (Frame()->Enabled() && !HasFocus() && Frame()->NonFocusColor != clNone && !Transparent)
            C->Brush()->SetColor(Frame()->NonFocusColor);
        else if (!GridCopy)
            C->Brush()->SetColor(Color());
    }
    const bool OwnerDrawn = IsOwnerDrawn() || HasCustomPaint();
    // With a focused frame the text rectangle shrinks by the border: one pixel for single border
    // styles, two otherwise.
    if (FrameOn && HasFocus()) {
        InflateRect(TextRect, TdaEditFrame::IsSingleBorderStyle(Frame()->FocusStyle()) ? -1 : -2,
                    TdaEditFrame::IsSingleBorderStyle(Frame()->FocusStyle()) ? -1 : -2);
        if (OwnerDrawn)
            DrawDisplayText(C, TextRect, X2 - 1, Y - 1, Shown, Flags & dctNoFill);
        else
            daDrawCellText(C, TextRect, 1, Flags, Align, Shown, 0);
    } else if (OwnerDrawn) {
        DrawDisplayText(C, TextRect, X2 - 1, Y - 1, Shown, Flags & dctNoFill);
    } else {
        // The cell routine measures its margins from the rectangle's left.
        daDrawCellText(C, TextRect, Align == taLeftJustify ? X2 - 1 : X2 - 1 - TextRect.Left, Flags, Align,
                       Shown, Y - 1);
    }
    // The frame is drawn after the text, so its edges lie over any text fill.
    if (FrameOn) PaintFrame(C);

    if (Highlight) {
        // The focus rectangle follows the text rectangle, moved inside a single border and widened
        // to the text area in a grid.
        TRect Focus = TextRect;
        if (Bordered) {
            Focus = ShownTextRect();
            ++Focus.Top;
            --Focus.Bottom;
            ++Focus.Left;
        }
        if (!(FrameOn && HasFocus())) {
            if (Grid)
                Focus = ShownTextRect();
            else
                --Focus.Right;
        }
        C->Pen()->SetColor(clHighlight);
        if (!IsThemedListLook()) C->FrameRect(Focus);
        C->Font()->SetColor(clBlack);
        C->Brush()->SetColor(clWhite);
        PaintFocusRect(C, Focus);
    }
}

bool TdaDBCustomEdit::ParentIsFocusedDBGrid() const {
    return daIsKindOf(FocusedHostGridOf(this), u"TdaDBGrid");
}

void TdaDBCustomEdit::SetDataSource(TDataSource* Value) {
    // Binding to a new source makes the window read-only until the link reports editing.
    if (Value && Value != FDataLink->DataSource()) TCustomEdit::SetReadOnly(true);
    // Free notification moves from the old source to the new one, so Notification can drop a
    // source that is being destroyed.
    if (TDataSource* Old = FDataLink->DataSource()) Old->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TdaDBCustomEdit::SetDataField(const String& Value) {
    // At run time a MaxLength equal to the current field's size is reset to zero before the field
    // changes, so LoadFieldText takes the new field's size.
    if (!ComponentState().Contains(csDesigning)) SyncMaxLength();
    FDataLink->SetFieldName(Value);
}

void TdaDBCustomEdit::SyncMaxLength() {
    // Only a MaxLength that matches a string field's size is cleared: a 30-character field with
    // MaxLength 30 gives 0, while a MaxLength of 10 stays.
    if (MaxLength() <= 0 || !DataSource() || !DataSource()->DataSet()) return;
    TField* F = DataSource()->DataSet()->FindField(DataField());
    if (F && F->DataType() == ftString && F->Size() == MaxLength()) SetMaxLength(0);
}

void TdaDBCustomEdit::SetReadOnly(bool Value) {
    // The link always takes the flag. The window follows when read-only is turned off or no
    // dataset is bound; a bound edit being made read-only is left to EditingChange. Nothing
    // reaches the window while loading.
    FDataLink->SetReadOnly(Value);
    if (!ComponentState().Contains(csLoading) && (!Value || !DataSource() || !DataSource()->DataSet()))
        TCustomEdit::SetReadOnly(Value);
}

void TdaDBCustomEdit::Loaded() {
    TdaCustomMaskEdit::Loaded();
    SyncMaxLength();
    // The constructor left the window read-only; an edit loaded with no data source and not marked
    // read-only is opened for typing.
    if (!DataSource() && !ReadOnly()) TCustomEdit::SetReadOnly(false);
}

void TdaDBCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TdaCustomMaskEdit::Notification(AComponent, Operation);
    // A data source being destroyed is dropped from the link.
    if (Operation == opRemove && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

void TdaDBCustomEdit::ShowValidationError(const String& Message) {
    daEditValidationError(this, Field(), Message);
}

void TdaDBCustomEdit::EditingChange() {
    // The window is typeable exactly while the link is editing.
    TCustomEdit::SetReadOnly(!FDataLink->Editing());
}

// The field's class or UnboundDataType: a text field that holds dates is a date edit too.
bool TdaDBCustomEdit::IsDateEdit() const {
    return dynamic_cast<TDateField*>(Field()) != nullptr || FDataType == daEdtDate;
}

bool TdaDBCustomEdit::IsTimeEdit() const {
    return dynamic_cast<TTimeField*>(Field()) != nullptr || FDataType == daEdtTime;
}

// A date or time field is a date-time field too.
bool TdaDBCustomEdit::IsDateTimeEdit() const {
    return dynamic_cast<TDateTimeField*>(Field()) != nullptr || FDataType == daEdtDateTime;
}

String TdaDBCustomEdit::ReadDisplayFormat() const {
    // The edit's own DisplayFormat comes first and a bound numeric field lends its own. Anything
    // else has none, which turns off the formatted number reading in UpdateFieldData, CMExit and
    // UnboundValue.
    if (!FDisplayFormat.empty()) return FDisplayFormat;
    if (Field() && IsNumericField(Field())) return Field()->DisplayFormat();
    return {};
}

bool TdaDBCustomEdit::IsEditBlocked() const {
    TDataSource* DS = DataSource();
    // E is true when a source exists that neither edits automatically nor is already editing or
    // inserting. With a bound field the edit's ReadOnly blocks too. For example, AutoEdit off in
    // browse state blocks; with AutoEdit on, E is always false.
    const bool E = DS && !DS->AutoEdit && DS->State() != dsEdit && DS->State() != dsInsert;
    if (DS && Field()) return ReadOnly() || E;
    return E;
}

bool TdaDBCustomEdit::IsMemoField() const {
    const TField* F = Field();
    // A blob field counts as a memo only when daIsMemoTextField says it holds text.
    return dynamic_cast<const TBlobField*>(F) && daIsMemoTextField(F);
}

bool TdaDBCustomEdit::GetFieldMapText(const String&, String&) {
    // The base maps no values, so painting and key checks use the field's own text and rules.
    return false;
}

void TdaDBCustomEdit::StartEditing() {
    if (!IsEditBlocked()) FDataLink->Edit();
}

void TdaDBCustomEdit::InitText(const String& Value) {
    SetText(Value);
    SetModified(true);
}

void TdaDBCustomEdit::WriteModified(bool Value) {
    // Marking a bound edit modified is refused when the link or the field is read-only.
    if (Value && Field() && (FDataLink->ReadOnly() || Field()->ReadOnly())) return;
    // Outside browse state the link is told the record changed and Patch[6] is set. The control's
    // own flag follows in every case not refused above.
    if (Value && DataSource() && DataSource()->State() != dsBrowse) {
        FDataLink->Modified();
        Patch[6] = true;
    }
    SetModified(Value);
}

bool TdaDBCustomEdit::ExecuteAction(TBasicAction* Action) {
    // The edit's own handling is tried first, then the data link's dataset actions.
    return TdaCustomMaskEdit::ExecuteAction(Action) || daDataLinkExecuteAction(*FDataLink, Action);
}

bool TdaDBCustomEdit::UpdateAction(TBasicAction* Action) {
    return TdaCustomMaskEdit::UpdateAction(Action) || daDataLinkUpdateAction(*FDataLink, Action);
}

bool TdaDBCustomEdit::EditCanModify() {
    // An unbound edit can always change. Otherwise the link is asked to start editing.
    if (!Field()) return true;
    const bool R = FDataLink->Edit();
    TField* F = Field();
    // A calculated or lookup field the link refused can still change when neither the field nor
    // the link is read-only and its dataset can modify.
    if (!R && (F->Calculated() || F->Lookup()) && !F->ReadOnly() && !FDataLink->ReadOnly())
        return F->DataSet() && F->DataSet()->CanModify();
    return R;
}

void TdaDBCustomEdit::LoadFieldText() {
    TField* F = Field();
    if (!F) {
        WriteTextAlignment(taLeftJustify);
        if (!IsPictureMaskActive()) SetEditMask(u"");
        // With no field the text is cleared, or shows the component's name at design time.
        SetText(ComponentState().Contains(csDesigning) ? Name() : String());
        return;
    }
    if (const TAlignment A = FieldAlignment(F); A != FAlignment) {
        SetText(String());
        WriteTextAlignment(A);
    }
    if (!IsPictureMaskActive()) SetEditMask(F->EditMask());
    // At run time a string field supplies MaxLength when none is set.
    if (!ComponentState().Contains(csDesigning) &&
        (F->DataType() == ftString || F->DataType() == ftWideString) && MaxLength() == 0)
        SetMaxLength(F->Size());
    const bool Memo = IsMemoField();
    // Focused and modifiable, the editable Text form is shown; otherwise the DisplayText. Memo
    // fields always show AsString.
    if ((FFocused || Memo) && FDataLink->CanModify())
        SetText(Memo ? F->AsString() : F->Text());
    else
        SetText(Memo ? F->AsString() : F->DisplayText());
}

// Hands the text to the field. A text that the library's own reading cannot take (a date
// outside the calendar, a number that does not fit the display format) goes to the field's own
// conversion, so that its error reaches the user instead of the edit being dropped.
void TdaDBCustomEdit::UpdateFieldData() {
    // A window that is still read-only has nothing typed to hand over.
    if (TCustomEdit::ReadOnly()) return;
    TField* F = Field();
    if (!F) return;
    const String Current = Text();
    // The text is validated first: a regex failure shows ErrorMessage, and a picture failure goes
    // to the field's invalid-value handler or shows an empty error. Without either mask, the edit
    // mask's ValidateEdit runs unless only its template is there. The write below follows each of
    // these checks once the call returns.
    if (!RegexMask()->Mask().empty() && !IsValidRegexValue(Current)) {
        ShowValidationError(RegexMask()->ErrorMessage());
    } else if (!Picture()->PictureMask().empty()) {
        if (IsValidPictureValue(Current)) {
            DoRefreshValidationDisplay(true);
        } else {
            DoRefreshValidationDisplay(false);
            if (!daCallOnInvalidValue(F)) ShowValidationError(u"");
        }
    } else if (!JustHaveLiteralTemplate()) {
        ValidateEdit();
    }

    // Nothing is written unless the text was modified.
    if (!Modified()) return;
    // Memo text goes in straight away, even when the link is not editing.
    if (IsMemoField()) {
        String T;
        ReadStoredText(T);
        F->SetAsString(T);
        return;
    }
    // Other fields need the link editing, except calculated and lookup fields.
    if (!FDataLink->Editing() && !F->Calculated() && !F->Lookup()) return;

    String T;
    ReadStoredText(T);
    // An empty text clears the field through SetText.
    if (T.empty()) {
        F->SetText(u"");
        return;
    }
    if (dynamic_cast<TDateTimeField*>(F) && daIsValidDate(T)) {
        TDateTime D;
        // Two-digit years are read with FEpochYear, or 1950 when it is zero. A date that fails to
        // convert falls through to the field's own SetText.
        if (daTypedDateValue(T, FEpochYear ? FEpochYear : 1950, D)) {
            F->SetAsDateTime(D);
            return;
        }
    } else if (JustHaveLiteralTemplate()) {
        // Only the mask's template is left, so the field is cleared.
        F->Clear();
        return;
    } else if (IsNumericField(F) && !ReadDisplayFormat().empty()) {
        double V;
        // The number is read from the visible text with the display format. An integer field takes
        // the rounded value (12.6 gives 13); a large-integer field takes it as a rounded float.
        // Text the format cannot read falls through to SetText.
        if (daStrToFloatDisplay(Current, V, ReadDisplayFormat())) {
            if (dynamic_cast<TFloatField*>(F))
                F->SetAsFloat(V);
            else if (dynamic_cast<TLargeintField*>(F))
                F->SetAsFloat(static_cast<double>(Round(V)));
            else
                F->SetAsInteger(static_cast<int>(Round(V)));
            return;
        }
    }
    F->SetText(T);
}

void TdaDBCustomEdit::UpdateRecord() {
    const bool WasModified = Modified();
    // If the link's UpdateRecord throws for a refused value, the guard selects the text, takes the
    // focus back and restores the modified flag before the exception leaves; on success it is
    // released and does nothing.
    TScopeExit Refused([&] {
        SelectAll();
        if (CanFocus()) SetFocus();
        SetModified(WasModified);
    });
    FDataLink->UpdateRecord();
    Refused.Release();
}

void TdaDBCustomEdit::Reset() {
    // A bound edit reloads the field through the link; an unbound one gets back the text saved on
    // entry. The modified flag is then cleared and the colours re-evaluated.
    if (Field())
        FDataLink->Reset();
    else
        SetText(StartValue);
    TCustomMaskEdit::Reset();
    SelectAll();
    WriteModified(false);
    DoRefreshValidationDisplayText(Text());
}

void TdaDBCustomEdit::WriteFocused(bool Value) {
    if (FFocused == Value) return;
    FFocused = Value;
    // The focus changes which form of the value shows (Text or DisplayText), so a bound edit
    // reloads through the link; an unbound one saves its text on entry for Escape.
    if (Field())
        FDataLink->Reset();
    else if (Value)
        StartValue = Text();
    UpdateTextWidget();
    Invalidate();
}

void TdaDBCustomEdit::CMEnter(TMessage& Message) {
    SetEditRect();
    // Focused, a transparent edit is edited on its own colour.
    if (isTransparentEffective()) {
        Frame()->CreateTransparent = false;
        // The window's style is changed at once, with no new window needed.
        UpdateTransparentStyle();
    }
    WriteFocused(true);
    TdaCustomMaskEdit::CMEnter(Message);
    // An uneditable text is painted by the edit itself, which now draws the selected look.
    if (!IsTextEditable()) Invalidate();
}

void TdaDBCustomEdit::DoEnter() {
    TdaCustomMaskEdit::DoEnter();
    // The cell control of a grid that always shows its editor is entered to be typed over.
    if (daParentGridHasOption(this, u"dgAlwaysShowEditor")) SelectAll();
    // An unbound edit starts each visit unmodified.
    if (!Field()) SetModified(false);
}

// Leaving posts the text into the field first; a refused text (mask or field) keeps the focus.
void TdaDBCustomEdit::CMExit(TMessage& Message) {
    UpdateRecord();
    TdaCustomMaskEdit::CMExit(Message);
    // After a refused exit the focused state and the selection stay as they are.
    if (!DoExitPictureError) {
        WriteFocused(false);
        SetSelStart(0);
        SetSelLength(0);
    }
    if (!Field() && !ReadDisplayFormat().empty()) {
        double V;
        // An unbound number is written again in its display format on leaving: for example, format
        // #,##0.00 and text 1234.5 give 1,234.50 with a dot decimal separator.
        if (daStrToFloatDisplay(Text(), V, ReadDisplayFormat())) SetText(FormatFloat(ReadDisplayFormat(), V));
    }
    if (!IsTextEditable()) Invalidate();
    // Unfocused, a transparent edit shows what lies under it again.
    if (isTransparentEffective()) {
        Frame()->CreateTransparent = true;
        UpdateTransparentStyle();
    }
}

// The window's see-through style follows the frame at once; it needs no new window.
void TdaDBCustomEdit::UpdateTransparentStyle() {
    if (!HandleAllocated()) return;
    const HWND Wnd = WindowHandle();
    const LONG_PTR Ex = GetWindowLong(Wnd, GWL_EXSTYLE);
    const bool Want = isTransparentEffective() && Frame()->CreateTransparent;
    const LONG_PTR New = Want ? Ex | WS_EX_TRANSPARENT : Ex & ~LONG_PTR(WS_EX_TRANSPARENT);
    // An unchanged style means no write and no repaint.
    if (New == Ex) return;
    SetWindowLong(Wnd, GWL_EXSTYLE, New);
    Invalidate();
}

void TdaDBCustomEdit::Change() {
    // The text painted while unfocused follows the text (a record moved, a value set).
    if (!TextWidgetShown()) Invalidate();
    // Nothing is marked while loading. An unbound edit is always marked modified; a bound one is
    // marked while its source edits or inserts, or when SetTextModified asks for it.
    if (!ComponentState().Contains(csLoading)) {
        if (!Field()) WriteModified(true);
        if (SetModifiedInChangeEvent) SetModified(true);
        if (Field() && DataSource() && (DataSource()->State() == dsEdit || DataSource()->State() == dsInsert))
            WriteModified(true);
    }
    TdaCustomMaskEdit::Change();
}

double TdaDBCustomEdit::UnboundValue() const {
    double V = 0;
    // Zero when bound, without a format, or when the text cannot be read as a number.
    if (!Field() && !ReadDisplayFormat().empty() && daStrToFloatDisplay(Text(), V, ReadDisplayFormat()))
        return V;
    return 0;
}

void TdaDBCustomEdit::SetUnboundValue(double Value) {
    if (!Field() && !ReadDisplayFormat().empty()) SetText(FormatFloat(ReadDisplayFormat(), Value));
}

bool TdaDBCustomEdit::HostSeesKey(Word Key, TShiftState Shift) {
    // An open list keeps every key.
    if (!daGridHostsKeys(this) || ReadDroppedDown()) return false;
    if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
    // Alt is also read from the keyboard, in case Shift lacks it. Enter goes to the grid unless
    // the edit wants returns and Ctrl is up; Tab goes whenever the edit is focused and the grid
    // moves on it.
    const bool Ctrl = Shift.Contains(ssCtrl);
    // The keys the grid moves on with; a control that gave the grid the focus itself (the lookup
    // combo's own road) hands nothing.
    if (Key == VK_RETURN || Key == VK_TAB)
        return Focused() && HostMovesWithKey(Key) && (Key == VK_TAB || !(WantReturns() && !Ctrl));
    const int Len = GetTextLen(), Start = SelStart(), End = Start + SelLength();
    if (!GridSeesKeys(Start, End, Len)) return false;
    // For a text of length 5: caret 0 with nothing selected is at the start, caret 5 is at the
    // end, and the whole text selected counts as both. With an edit mask, selecting just the first
    // character still counts as at the start.
    const bool AtStart = Start == 0 && (End == 0 || End == Len || (!EditMask().empty() && End == 1));
    const bool AtEnd = (Start == 0 || Start == End) && End == Len;
    const bool Always = daParentGridHasOption(this, u"dgAlwaysShowEditor");
    // A text that cannot be typed into has no caret to move.
    const bool NoCaret = !IsTextEditable();
    switch (Key) {
    case VK_ESCAPE:
        // Escape goes to the grid only when there is nothing to undo here.
        return !Modified();
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        // An inspector's keyboard hook hands these to it already, and lets them through only in
        // its custom-control key mode (F2), where they belong to the editor.
        return !Shift.Contains(ssAlt) && !daParentIsInspector(this);
    case VK_HOME:
    case VK_END:
        // Home and End go to the grid when there is no caret, or with dgAlwaysShowEditor when Ctrl
        // is held or the caret is already at that end.
        return NoCaret || (Always && (Ctrl || (Key == VK_HOME ? AtStart : AtEnd)));
    case VK_LEFT:
    case VK_RIGHT:
        // The inspector's editor keeps them: there they move the caret only.
        return NoCaret ||
               (!daParentIsInspector(this) && Always && (Ctrl || (Key == VK_LEFT ? AtStart : AtEnd)));
    case VK_INSERT:
        // Shift+Insert stays with the edit for pasting; other Insert presses go to the grid.
        return !Shift.Contains(ssShift);
    case VK_DELETE:
        // Only Ctrl+Delete goes to the grid; plain Delete edits the text.
        return Ctrl;
    default:
        return false;
    }
}

bool TdaDBCustomEdit::GridSeesKeys(int Start, int End, int Len) const {
    // A memo keeps its keys while only part of its text is selected.
    return daGridHostsKeys(this) && !(IsMemoField() && !(Start == 0 && End == Len));
}

bool TdaDBCustomEdit::TellGridOfKey(Word& Key, TShiftState Shift) {
    const int Start = SelStart(), End = Start + SelLength();
    if (Key == 0 || !GridSeesKeys(Start, End, GetTextLen())) return false;
    // F2 is noted before the grid sees the key, because the grid may change Key.
    const bool F2 = Key == VK_F2;
    daTellGridKeyDown(this, Key, Shift);
    // F2 leaves the whole-text selection for the caret, where it is, and does nothing more here.
    if (F2 && Key == VK_F2 && IsTextEditable()) SetSelStart(End);
    // True for F2, so KeyDown does nothing more with it.
    return F2;
}

void TdaDBCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
    if (TellGridOfKey(Key, Shift)) return;
    EditKeyDown(Key, Shift);
}

void TdaDBCustomEdit::EditKeyDown(Word& Key, TShiftState Shift) {
    // Delete and Shift+Insert change the text.
    TdaCustomMaskEdit::KeyDown(Key, Shift);
    if ((Key == VK_DELETE) || (Key == VK_INSERT && Shift.Contains(ssShift))) {
        // A bound edit swallows them when blocked, or else starts editing and marks the field
        // modified. An unbound edit not marked read-only opens its window for typing.
        if (DataSource()) {
            if (IsEditBlocked()) {
                Key = 0;
            } else {
                FDataLink->Edit();
                WriteModified(true);
            }
        } else if (!ReadOnly()) {
            TCustomEdit::SetReadOnly(false);
        }
    }
}

void TdaDBCustomEdit::KeyPress(Char& Key) {
    // Tab is never typed into the text.
    if (Key == u'\t') {
        Key = 0;
        return;
    }
    TDataSource* DS = DataSource();
    // Keys that change the text: printable characters, backspace, and Enter when returns are
    // wanted.
    if (Key >= 32 || Key == u'\b' || (Key == u'\r' && WantReturns())) {
        // A source that neither edits automatically nor is editing or inserting takes no typing.
        if (DS && !DS->AutoEdit && DS->State() != dsEdit && DS->State() != dsInsert) {
            Key = 0;
            return;
        }
        if (DS) {
            if (IsEditBlocked()) Key = 0;
        } else {
            if (ReadOnly()) return;
            TCustomEdit::SetReadOnly(false);
        }
        // A calculated or lookup field puts its dataset into edit mode directly and opens the
        // window, when the field and dataset allow it. Otherwise the method returns with the key
        // left to the read-only window.
        if (DS && !FDataLink->ReadOnly() && Field() && (Field()->Calculated() || Field()->Lookup())) {
            TDataSet* Set = Field()->DataSet();
            if (Field()->ReadOnly() || !Set || !Set->CanModify()) return;
            Set->Edit();
            TCustomEdit::SetReadOnly(false);
        }
    }
    if (Key == 0) return;

    // Space in a date or time edit fills the next part from the clock, unless an auto-filling
    // picture mask owns the keys or Ctrl is down.
    if (FAutoFillDate && !(IsPictureMaskActive() && Picture()->AutoFill()) && Key == u' ') {
        StartEditing();
        if (GetKeyState(VK_CONTROL) >= 0 && FillDateTimePart(Key)) {
            DoRefreshValidationDisplayText(Text());
            return;
        }
    }

    // Kept because the mask edit may zero the key.
    const Char Typed = Key;
    TdaCustomMaskEdit::KeyPress(Key);
    // A key the edit mask took still marks the field modified below; it is consumed at the end.
    bool TakenByMask = false;
    // ModifiedInKeyPress marks the field when the picture mask set the text. Without an edit mask
    // a zeroed key is final. With one, the key is restored for the checks below and zeroed again
    // on the way out.
    if (Key == 0) {
        if (ModifiedInKeyPress) WriteModified(true);
        if (EditMask().empty()) return;
        Key = Typed;
        TakenByMask = true;
    }
    const TScopeExit ConsumeTaken([&] {
        if (TakenByMask) Key = 0;
    });

    String Ignored;
    // Characters are checked for bound edits with no value map and with Patch[4] off.
    if (!GetFieldMapText(u"", Ignored) && !Patch[4] && Field()) {
        TField* F = Field();
        const bool Formatted = !ReadDisplayFormat().empty() &&
                               (dynamic_cast<TIntegerField*>(F) || dynamic_cast<TFloatField*>(F));
        bool Valid = true;
        if (!Formatted) {
            Valid = Key <= 31 || F->IsValidChar(Key);
        } else if (Key >= 32) {
            // With a display format on an integer or float field only signs and digits are
            // allowed, plus the exponent letters and the decimal separator for floats: 'a' beeps
            // and '5' passes. Without a format, the field's IsValidChar decides.
            const String Allowed = dynamic_cast<TIntegerField*>(F)
                                       ? String(u"+-0123456789")
                                       : String(u"+-0123456789Ee") + FormatSettings.DecimalSeparator;
            Valid = Allowed.find(Key) != String::npos;
        }
        if (!Valid) {
            MessageBeep();
            Key = 0;
            return;
        }
    }

    // Control codes do nothing here. Codes 8, 22 and 24 (backspace, Ctrl+V and Ctrl+X) are not in
    // this list and reach the default case, which marks the field modified. Codes 13 and 27 have
    // their own cases, and 9 was consumed at the start.
    switch (Key) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11:
    case 12:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 23:
    case 25:
    case 26:
    case 28:
    case 29:
    case 30:
    case 31:
        break;
    case u'\r':
        if (WantReturns() && !IsEditBlocked()) {
            FDataLink->Edit();
            WriteModified(true);
        }
        break;
    case 27:
        // Escape undoes the edit and repaints.
        Reset();
        Invalidate();
        Key = 0;
        // A data grid's cell control gives the focus back to its grid.
        if (TCustomGrid* Grid = HostGridOf(this); daIsKindOf(Grid, u"TdaCustomDBGrid") && Grid->CanFocus())
            Grid->SetFocus();
        break;
    default:
        FDataLink->Edit();
        WriteModified(true);
        // An uneditable text is marked modified, but the key does not change it.
        if (!IsTextEditable()) Key = 0;
        break;
    }
}

bool TdaDBCustomEdit::IsMultiLineWindow() const {
    return HandleAllocated() && (GetWindowLong(WindowHandle(), GWL_STYLE) & ES_MULTILINE) != 0;
}

void TdaDBCustomEdit::CNKeyDown(TWMKeyDown& Message) {
    if (ComponentState().Contains(csDesigning)) return TdaCustomMaskEdit::CNKeyDown(Message);
    const Word Key = Message.CharCode();
    // Enter without Ctrl in an edit that wants returns is a new line, never a dialog key.
    if (WantReturns() && Key == VK_RETURN && !KeyDataToShiftState(Message.KeyData()).Contains(ssCtrl)) {
        // Result 0 lets Enter go on to the edit as a new line.
        Message.Result = 0;
        return;
    }
    const bool MultiLine = IsMultiLineWindow();
    // A multi-line window would keep Enter and Esc; its parent (a dialog's default or cancel
    // button) gets them first unless Patch[3] says otherwise.
    if (!Patch[3] && (Key == VK_RETURN || Key == VK_ESCAPE) &&
        (!Modified() || (!WantReturns() && Key == VK_RETURN)) && Parent() && MultiLine &&
        Parent()->Perform(Message.Msg, Message.WParam, Message.LParam) != 0) {
        // Result 1 marks the key handled once the parent has taken it.
        Message.Result = 1;
        return;
    }
    // An unmodified single-line edit has nothing for Escape to reset: the form's cancel button
    // takes it, with or without WantReturns.
    TValueScope<bool> Escape(FEscapeForTheForm, Key == VK_ESCAPE && !MultiLine && !Modified());
    // FEscapeForTheForm is set only while the base key-down runs, and WMGetDlgCode reads it to
    // leave Escape to the form.
    TdaCustomMaskEdit::CNKeyDown(Message);
}

void TdaDBCustomEdit::WMGetDlgCode(TWMGetDlgCode& Message) {
    // A multi-line window keeps Enter and Esc, as the system's multi-line edit does; the key-down
    // step above decides which of them its parent sees first.
    Message.Result = EditDialogCode((WantReturns() && !FEscapeForTheForm) || IsMultiLineWindow(), false);
}

void TdaDBCustomEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    // Paste, cut and undo have their own handlers, which start editing and mark the field
    // modified.
    case WM_PASTE:
        return WMPaste(Message);
    case WM_CUT:
        return WMCut(Message);
    case WM_UNDO:
        return WMUndo(Message);
    case CM_GETDATALINK:
        // The data link is handed to whoever asks for this control's link.
        Message.Result = reinterpret_cast<LRESULT>(FDataLink.get());
        return;
    case WM_PAINT:
        if (ControlState().Contains(csPaintCopy)) {
            // A grid's picture of another row: the text widget shows this edit's own record.
            PaintSelf();
            return;
        }
        // The choice between the widget and the edit's own painting is renewed at each paint.
        UpdateTextWidget();
        if (!TextWidgetShown()) {
            // The window's own paint: the children (a button) are painted by their windows.
            PaintSelf();
            return;
        }
        TdaCustomMaskEdit::WndProc(Message);
        // After the widget's own paint, the overlay and the frame are drawn over it on the shared
        // canvas.
        if (Frame()->IsFrameEffective() || daClassInheritsFrom(ClassType(), u"TdaImageCombo")) {
            if (!FCanvas) {
                FCanvas = std::make_unique<TControlCanvas>();
                FCanvas->SetControl(this);
            }
            PaintOverlay();
            if (Frame()->IsFrameEffective()) PaintFrame(FCanvas.get());
            FCanvas->FreeHandle();
        }
        return;
    case WM_NCPAINT:
        if (IsThemedListLook()) {
            // A list that cannot be typed into looks like a push button, border included; the
            // client area keeps its own painting.
            TWindowCanvas Canvas;
            Canvas.SetControl(this);
            const int W = Width(), H = Height();
            // The client area, minus a margin, is excluded, so only the border ring is painted;
            // the button is drawn one pixel past the window on every side.
            Canvas.ExcludeClipRect(TRect(3, 3, W - 2, H - 2));
            daDrawThemedButton(ReadDroppedDown(), FMouseInControl, TRect(-1, -1, W + 1, H + 1), &Canvas);
            Canvas.FreeHandle();
            Message.Result = 1;
            return;
        }
        TdaCustomMaskEdit::WndProc(Message);
        return;
    case WM_ERASEBKGND:
        // Erasing is skipped where the edit paints everything itself.
        if (daIsInspectorPaintCopy(this) || IsThemedListLook()) {
            Message.Result = 1;
            return;
        }
        // An unfocused transparent edit must leave what lies beneath it, so nothing is erased.
        if (isTransparentEffective() && !HasFocus()) {
            Message.Result = 1;
            return;
        }
        TdaCustomMaskEdit::WndProc(Message);
        return;
    case WM_VSCROLL:
        // A see-through edit scrolls the text it shows focused: the unfocused one is a picture;
        // a data grid's cell control is scrolled as the cell being edited.
        if (!HasFocus() && (isTransparentEffective() || daIsKindOf(HostGridOf(this), u"TdaCustomDBGrid")) &&
            CanFocus())
            SetFocus();
        TdaCustomMaskEdit::WndProc(Message);
        return;
    case CM_MOUSEENTER:
        TdaCustomMaskEdit::WndProc(Message);
        DoMouseEnter();
        return;
    case CM_MOUSELEAVE: {
        // Still inside the client area: the mouse went over a child (the button).
        TPoint P;
        GetCursorPos(P);
        // LParam equal to this means the edit itself is being left, which is handled even inside
        // the client area.
        if (HandleAllocated() && PtInRect(ClientRect(), ScreenToClient(P)) && Message.LParam != LPARAM(this))
            return;
        TdaCustomMaskEdit::WndProc(Message);
        DoMouseLeave();
        return;
    }
    default:
        TdaCustomMaskEdit::WndProc(Message);
    }
}

// A single-line edit without border (a grid's cell editor) takes the clipboard text only up to
// its first line break. The clipboard itself is left alone: the user keeps all of it.
void TdaDBCustomEdit::WMPaste(TMessage& Message) {
    const int OldLength = static_cast<int>(Text().size());
    const int OldCaret = SelStart();
    // An unbound edit opens its window unless it is marked read-only, in which case the paste is
    // refused.
    if (!DataSource()) {
        if (ReadOnly()) return;
        TCustomEdit::SetReadOnly(false);
    }
    if (IsEditBlocked()) return;
    StartEditing();
    if (BorderStyle() == Controls::bsNone && !WordWrap() && PasswordChar() == 0) {
        String S = Clipboard()->AsText();
        const size_t Break = S.find_first_of(u"\r\n");
        if (Break != String::npos) S.erase(Break);
        if (MaxLength() > 0) {
            // Room is what MaxLength leaves once the selection is replaced: MaxLength 10, an
            // 8-character text and 2 selected give 4, so a 6-character paste keeps 4.
            const int Room = MaxLength() - (OldLength - SelLength());
            if (Room < static_cast<int>(S.size())) S.erase(static_cast<size_t>(std::max(0, Room)));
        }
        // A window that stays read-only takes no paste, as the window's own paste refuses it.
        if (!TCustomEdit::ReadOnly()) Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(&S));
    } else {
        TdaCustomMaskEdit::WndProc(Message);
    }
    WriteModified(true);
    // The pasted text is run through the picture mask, which may rewrite the text.
    ApplyMask();
    // A caret left at 0 (after the text was set whole) moves to after the pasted part: new length
    // plus old caret minus old length. For example, going from 5 to 9 characters with the caret at
    // 2 gives 6.
    if (SelStart() == 0) SetSelStart(static_cast<int>(Text().size()) + OldCaret - OldLength);
    DoRefreshValidationDisplayText(String());
}

void TdaDBCustomEdit::WMCut(TMessage& Message) {
    // A blocked edit refuses the cut; otherwise editing starts first, as for a paste.
    if (IsEditBlocked()) return;
    StartEditing();
    TdaCustomMaskEdit::WndProc(Message);
    WriteModified(true);
    DoRefreshValidationDisplayText(String());
}

void TdaDBCustomEdit::WMUndo(TMessage& Message) {
    // A blocked edit refuses the undo; otherwise editing starts first, as for a paste.
    if (IsEditBlocked()) return;
    StartEditing();
    TdaCustomMaskEdit::WndProc(Message);
    WriteModified(true);
}

// ---- Date and time quick entry -------------------------------------------------------------------

bool TdaDBCustomEdit::FillDateTimePart(Char& Key) {
    // A false result lets the space be typed as usual.
    if (TCustomEdit::ReadOnly() || !(IsDateEdit() || IsTimeEdit() || IsDateTimeEdit())) return false;
    const String Current = Text();
    const int Len = static_cast<int>(Current.size());
    // Fills only with the caret at the end or the whole text selected; with the whole text
    // selected it starts afresh.
    const bool Whole = SelStart() == 0 && SelLength() == Len;
    if (SelStart() < Len && !Whole) return false;
    // A read-only link beeps and lets the space through.
    if (FDataLink->ReadOnly()) {
        MessageBeep();
        return false;
    }
    Key = 0;
    String T = Whole ? String() : Current;
    Word Year, Month, Day, Hour, Min, Sec, MSec;
    const TDateTime Clock = Now();
    DecodeDate(Clock, Year, Month, Day);
    DecodeTime(Clock, Hour, Min, Sec, MSec);
    // When blocked, the space is eaten (Key is already zero) and nothing is filled.
    if (IsEditBlocked()) return true;
    FDataLink->Edit();

    const TFormatSettings& FS = FormatSettings;
    const Char DateSep = FS.DateSeparator, TimeSep = FS.TimeSeparator;
    auto ShowText = [&](const String& S) {
        SetText(S);
        SetSelStart(static_cast<int>(S.size()));
        SetSelLength(0);
    };
    // A part counts as complete after two separators, provided one is not last: with '/' as
    // separator, "1/2/" is not complete and "1/2/3" is.
    const bool DateComplete = daCountChar(T, DateSep) >= 2 && !EndsWithChar(T, DateSep);
    const bool TimeComplete = daCountChar(T, TimeSep) >= 2 && !EndsWithChar(T, TimeSep);
    bool HasMarker;
    // Without an AM string a complete time counts as having its marker; otherwise the first letter
    // of the AM or PM string in the text counts.
    if (FS.TimeAMString.empty()) {
        HasMarker = TimeComplete;
    } else {
        HasMarker = ContainsText(T, FS.TimeAMString.substr(0, 1)) ||
                    (!FS.TimePMString.empty() && ContainsText(T, FS.TimePMString.substr(0, 1)));
    }

    int P;
    // A time edit picks its part by the caret's position in the text.
    if (IsTimeEdit()) {
        P = daGetTimePartAt(SelStart(), T);
    } else if (Whole) {
        // Starting afresh, the first part is the one the short date format names first.
        switch (daGetDateOrder(FS.ShortDateFormat)) {
        case doDMY:
            P = dtpDay;
            break;
        case doYMD:
            P = dtpYear;
            break;
        default:
            P = dtpMonth;
            break;
        }
    } else if (!DateComplete && !EndsWithChar(T, DateSep)) {
        // An unfinished date that does not end in a separator gets one, and this space does
        // nothing more: "12" becomes "12/".
        ShowText(T + DateSep);
        return true;
    } else {
        P = daGetDateTimePartAt(SelStart(), T, false);
    }
    // After a complete date, or in a time edit, filling moves on to the parts from the hour
    // onward.
    if ((DateComplete || IsTimeEdit()) && P < dtpHour) P = dtpHour;

    const String LowerFormat = LowerCase(FS.ShortDateFormat);
    // Date parts get two digits when the format doubles the letter, and a four- or two-digit year
    // as the format has it. A separator follows until there are two: day 7 with dd gives "07/".
    if (P <= dtpYear) {
        if (P == dtpDay)
            T += LowerFormat.find(u"dd") != String::npos ? TwoDigits(Day) : IntToStr(Day);
        else if (P == dtpMonth)
            T += LowerFormat.find(u"mm") != String::npos ? TwoDigits(Month) : IntToStr(Month);
        else
            T += FS.ShortDateFormat.find(u"yyyy") != String::npos ? IntToStr(Year) : TwoDigits(Year % 100);
        if (!T.empty() && !EndsWithChar(T, DateSep) && daCountChar(T, DateSep) < 2) T += DateSep;
    } else if (!IsDateEdit() && !HasMarker) {
        // After a complete time with no marker, the next space adds the AM or PM marker.
        if (P == dtpSecond && TimeComplete) P = dtpAmPm;
        // A date-time edit gets the space between date and time before the hour, and a time
        // separator is added before the minutes, each with its own press.
        if (P == dtpHour && IsDateTimeEdit() && !IsTimeEdit() && !EndsWithChar(T, u' ')) {
            ShowText(T + u" ");
            return true;
        }
        if (P == dtpMinute && !EndsWithChar(T, TimeSep)) {
            ShowText(T + TimeSep);
            return true;
        }
        switch (P) {
        case dtpHour: {
            int H = Hour;
            // A 12-hour clock is used when an AM string exists: hour 0 gives 12 and hour 13 gives
            // 1.
            if (!FS.TimeAMString.empty()) {
                H %= 12;
                if (H == 0) H = 12;
            }
            T += IntToStr(H) + TimeSep;
            break;
        }
        case dtpMinute:
            T += TwoDigits(Min) + TimeSep;
            break;
        case dtpSecond:
            T += TwoDigits(Sec);
            break;
        case dtpAmPm:
            if (!EndsWithChar(T, u' ')) T += u' ';
            // The marker follows the 24-hour clock value: before noon it is AM, from noon on it is
            // PM.
            T += Hour < 12 ? u"AM" : u"PM";
            break;
        default:
            break;
        }
    }
    ShowText(T);
    // The filled text counts as typed, so the field is marked modified.
    WriteModified(true);
    return true;
}

void RegisterDataAwareEditClasses() {
    // Registration makes each class creatable by its name when forms are read.
    RegisterClass(TdaDBEdit::StaticClass());
    RegisterClass(TdaNavButton::StaticClass());
    RegisterClass(TdaDBNavigator::StaticClass());
    RegisterClass(TdaKeyCombo::StaticClass());
    RegisterClass(TdaIncrementalSearch::StaticClass());
    RegisterClass(TdaDBSpinEdit::StaticClass());
    RegisterClass(TdaDBComboBox::StaticClass());
    RegisterClass(TdaMonthCalendar::StaticClass());
    RegisterClass(TDBImage::StaticClass());
    // A picker declared in a form definition is made by its class name like the other edits.
    RegisterClass(TdaDBDateTimePicker::StaticClass());
    // The edits' settings objects, named by the type information.
    for (TClass C : {TdaDBPicture::StaticClass(), TviDovedMask::StaticClass(), TdaHistoryList::StaticClass(),
                     TdaNavRepeatInterval::StaticClass(), TdaDTInterval::StaticClass(),
                     TdaCalendarOptions::StaticClass(), TdaDateTimeColors::StaticClass(),
                     TdaPopupYearOptions::StaticClass()})
        RegisterClass(C);
}

void TdaDBEdit::Published(TPublisher<TdaDBEdit>& P) {
    // Publishes, by name, the inherited settings that this edit exposes.
    daPublishEditSettings(P, {u"AutoSize",          u"BiDiMode",        u"ParentBiDiMode",
                              u"PopupMenu",         u"TabStop",         u"Touch",
                              u"OnGesture",         u"Controller",      u"DisableThemes",
                              u"AutoFillDate",      u"DataField",       u"DataSource",
                              u"EditAlignment",     u"Frame",           u"Picture",
                              u"RegexMask",         u"ReadOnly",        u"MaskStoreLiteralTemplate",
                              u"ShowVertScrollBar", u"UnboundDataType", u"UnboundAlignment",
                              u"UsePictureMask",    u"WantReturns",     u"WordWrap",
                              u"OnMouseEnter",      u"OnMouseLeave",    u"OnCheckValue"});
}
