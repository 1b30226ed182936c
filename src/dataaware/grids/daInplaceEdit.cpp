// The grid's in-place editor: every typed key is checked against the column's picture mask and
// regular expression, literals are filled in, and an invalid value shows the error colours.

#include "dataaware/grids/daDBGrid.h"

#include "dataaware/edits/daEditsShared.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daPictureValidator.h"
#include "dataaware/foundation/daRegex.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daStrUtils.h"

#include "platform/base/Strings.h"

#include <algorithm>

TdaMaskServices& TdaMaskServices::Instance() {
    // The program's own expression engine answers unless something else was put in its place.
    static TdaMaskServices S{viDovedMatch};
    return S;
}

TdaInplaceEdit::TdaInplaceEdit(TComponent* AOwner) : TInplaceEdit(AOwner) {
    ParentGrid = dynamic_cast<TdaCustomDBGrid*>(AOwner);
    if (!ParentGrid) return;
    FWordWrap = ParentGrid->Options().Contains(dgWordWrap);
    // Typing in a cell uses the input method the grid is set to.
    SetImeMode(ParentGrid->ImeMode());
    SetImeName(ParentGrid->ImeName());
}

TdaInplaceEdit::~TdaInplaceEdit() = default;

void TdaInplaceEdit::SetWordWrap(bool Value) {
    // The window wraps by its style: a window made the other way is made anew.
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TdaInplaceEdit::CreateParams(TCreateParams& Params) {
    TInplaceEdit::CreateParams(Params);
    Params.Style &= ~(ES_WANTRETURN | ES_AUTOVSCROLL);
    if (BorderStyle() == Controls::bsNone || FWordWrap) Params.Style |= ES_MULTILINE;
    if (FWordWrap) {
        Params.Style |= ES_AUTOVSCROLL;
        Params.Style &= ~ES_AUTOHSCROLL;
    }
}

bool TdaInplaceEdit::HavePictureMask() const {
    return FUsePictureMask && !FdaPicture.PictureMask().empty();
}

bool TdaInplaceEdit::IsValidPictureValue(const String& S) {
    bool Result = true;
    if (!S.empty() && HavePictureMask()) {
        String Text = S;
        TdaPictureValidator V(FdaPicture.PictureMask(), FdaPicture.AutoFill());
        Result = V.Picture(Text, false) == prComplete;
    }
    if (ParentGrid && ParentGrid->OnCheckValue) ParentGrid->OnCheckValue(this, Result);
    return Result;
}

void TdaInplaceEdit::ApplyValidationColors(bool Valid) {
    daApplyValidationColors(this, Valid, OrigForeColor, OrigBackColor);
}

void TdaInplaceEdit::ResetValidationColors(TColor ForeColor, TColor BackColor) {
    if (ForeColor == clNone) {
        if (OrigForeColor != clNone) Font()->SetColor(OrigForeColor);
    } else {
        Font()->SetColor(ForeColor);
    }
    if (BackColor == clNone) {
        if (OrigBackColor != clNone) SetColor(OrigBackColor);
    } else {
        SetColor(BackColor);
    }
    OrigForeColor = OrigBackColor = clNone;
}

void TdaInplaceEdit::DoRefreshValidationDisplay(bool Valid) {
    ApplyValidationColors(Valid);
    if (ParentGrid && ParentGrid->OnCheckValue) ParentGrid->OnCheckValue(this, Valid);
}

void TdaInplaceEdit::DoRefreshValidationDisplayText(const String& AText) {
    const String T = AText.empty() ? Text() : AText;
    bool Valid = T.empty();
    if (!Valid) {
        auto& Match = TdaMaskServices::Instance().RegexMatch;
        Valid = IsValidPictureValue(T) &&
                (FRegexMask.Mask.empty() || (Match && Match(FRegexMask.Mask, !FRegexMask.CaseSensitive, T)));
    }
    DoRefreshValidationDisplay(Valid);
}

void TdaInplaceEdit::LoadMasks() {
    FUsePictureMask = false;
    FdaPicture.SetPictureMask(u"");
    FdaPicture.SetAutoFill(true);
    FdaPicture.SetAllowInvalidExit(false);
    FRegexMask = TdaRegexMask();
    if (!ParentGrid) return;
    TField* F = ParentGrid->SelectedField();
    if (!F) return;
    TObject* Source = ParentGrid->PictureMaskSource();
    if (Source != ParentGrid) {
        // The dataset's own list, with a picture it defines for the field itself.
        bool UseMask = true, AutoFill = true;
        String Mask;
        daGetPictureMask(Source, F->FieldName(), true, UseMask, AutoFill, Mask);
        FUsePictureMask = UseMask;
        FdaPicture.SetPictureMask(Mask);
        FdaPicture.SetAutoFill(AutoFill);
    } else {
        TStrings* Masks = ParentGrid->PictureMasks();
        for (int I = 0; I < Masks->Count(); ++I) {
            const std::vector<String> P = daSplitTabs(Masks->Strings(I));
            if (!daSameText(P[0], F->FieldName())) continue;
            FdaPicture.SetPictureMask(P.size() > 1 ? P[1] : String());
            FdaPicture.SetAutoFill(P.size() > 2 ? P[2] == u"T" : true);
            FUsePictureMask = P.size() > 3 ? P[3] == u"T" : true;
        }
    }
    FdaPicture.SetAllowInvalidExit(false);
    for (int I = 0; I < ParentGrid->RegexMasks()->Count(); ++I) {
        const std::vector<String> P = daSplitTabs(ParentGrid->RegexMasks()->Strings(I));
        if (!daSameText(P[0], F->FieldName())) continue;
        FRegexMask.Mask = P.size() > 1 ? P[1] : String();
        FRegexMask.CaseSensitive = P.size() > 2 && P[2] == u"T";
        FRegexMask.ErrorMessage = P.size() > 3 ? P[3] : String();
        FRegexMask.AllowInvalidExit = false;
    }
}

void TdaInplaceEdit::UpdateContents() {
    if (!ParentGrid) return TInplaceEdit::UpdateContents();
    // Showing the editor must not start editing the record: the grid's modify check puts the
    // dataset in edit mode, so it is asked only when a key changes the text.
    const int C = ParentGrid->Col(), R = ParentGrid->Row();
    SetEditMask(u"");
    SetEditMask(ParentGrid->GetEditMask(C, R));
    if (!IsMasked()) SetMaxLength(ParentGrid->GetEditLimit());
    SetReadOnly(!ParentGrid->CanEditGrid());
    SetText(ParentGrid->GetEditText(C, R));
    SetModified(false);
    SelectAll();
    LoadMasks();
    if (ParentGrid) {
        const int C = ParentGrid->Col();
        SetWordWrap(ParentGrid->Options().Contains(dgWordWrap) &&
                    !(C < int(ParentGrid->FCacheColInfo.size()) &&
                      ParentGrid->FCacheColInfo[size_t(C)].ControlType == u"URL-Link"));
    }
}

void TdaInplaceEdit::BoundsChanged() {
    if (ParentGrid) {
        const TdaDBGridOptions O = ParentGrid->Options();
        const int C = ParentGrid->Col();
        if (C >= ParentGrid->IndicatorOffset() && C < ParentGrid->FixedCols() &&
            !O.Contains(dgColLinesDisableFixed)) {
            // Laid out as the cells are: one pixel on, and one (two with the line inside the
            // cell) narrower; mirrored back where the grid shows it.
            TRect R = ParentGrid->ClientMirrored(BoundsRect());
            R.Left += 1;
            if (!O.Contains(dgColLines)) R.Right -= 1;
            R = ParentGrid->ClientMirrored(R);
            SetBounds(R.Left, R.Top, R.Width(), R.Height());
        }
    }
    if (!HandleAllocated() && Parent() && Parent()->HandleAllocated()) HandleNeeded();
    if (!HandleAllocated()) return;
    const bool RowLines = !ParentGrid || !ParentGrid->Options().Contains(dgRowLinesDisableFixed);
    const TRect Loc(1, RowLines ? 2 : 1, Width() - 2, Height());
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Loc));
    Perform(EM_SCROLLCARET, 0, 0);
}

void TdaInplaceEdit::CMFontChanged(TMessage& Message) {
    TInplaceEdit::CMFontChanged(Message);
    FitTextAreaToFont();
}

void TdaInplaceEdit::WMSetFocus(TWMSetFocus& Message) {
    ResetValidationColors(clNone, clNone);
    TInplaceEdit::WMSetFocus(Message);
    if (ParentGrid && ParentGrid->SelectedField()) {
        LoadMasks();
        IsValidPictureValue(ParentGrid->SelectedField()->Text());
    }
}

String TdaInplaceEdit::TextWithKey(Char Key) const {
    const String T = Text();
    const int S = SelStart();
    if (Key == 8) {
        if (T.empty() || S == 0) return T;
        return T.substr(0, size_t(S - 1)) + T.substr(size_t(S));
    }
    const size_t End = std::min(T.size(), size_t(S + SelLength()));
    return T.substr(0, size_t(S)) + Key + T.substr(End, 32767);
}

void TdaInplaceEdit::KeyPress(Char& Key) {
    if (ParentGrid && ParentGrid->KeyOptions().Contains(dgEnterToTab) && Key == u'\r') Key = u'\t';
    TField* F = ParentGrid ? ParentGrid->SelectedField() : nullptr;
    // No number reads a line break: currency and BCD fields are floating-point fields too.
    if (Key == 10 && dynamic_cast<TFloatField*>(F)) Key = 0;
    // The grid is asked before a mask puts the text in: asking starts the record's edit, and
    // text put in without it would never be written.
    if (!KeyMayEdit(Key)) Key = 0;
    if (Key == 0) return;
    bool Invalid = false, Beeped = false, RegexOK = true;
    const bool HaveRegex = !FRegexMask.Mask.empty();
    const int MaxLen = MaxLength();
    auto TooLong = [&](const String& NewText) {
        return MaxLen > 0 && Length(NewText) > MaxLen && Length(NewText) > Length(Text());
    };
    // Backspace changes the text as much as a typed character does, so its result is checked too.
    if (HaveRegex && (Key >= u' ' || Key == 8)) {
        const String NewText = TextWithKey(Key);
        if (TooLong(NewText)) return;
        auto& Match = TdaMaskServices::Instance().RegexMatch;
        RegexOK = Match && Match(FRegexMask.Mask, !FRegexMask.CaseSensitive, NewText);
        Invalid = !RegexOK;
    }
    if (RegexOK && HavePictureMask()) {
        String NewText = TextWithKey(Key);
        if (Key == 8) {
            if (NewText.empty())
                DoRefreshValidationDisplay(true);
            else
                DoRefreshValidationDisplayText(NewText);
            TInplaceEdit::KeyPress(Key);
            return;
        }
        if (Key < u' ') {
            TInplaceEdit::KeyPress(Key);
            return;
        }
        if (TooLong(NewText)) return;
        const int S0 = SelStart(), L = Length(Text());
        const bool AllSelected = SelLength() > 0 && SelLength() == L;
        // The published grid's flag 3 turns off the second try after a blank.
        const TdaTypedPicture Typed =
            daPictureTyped(FdaPicture.PictureMask(), FdaPicture.AutoFill(), Text(), S0, SelLength(), Key,
                           !(ParentGrid && ParentGrid->PatchFlag(3)));
        const auto R = TdaPicResult(Typed.Result);
        NewText = Typed.Text;
        if (R == prComplete || R == prIncomplete) {
            SetText(NewText);
            if (ParentGrid) ParentGrid->SetEditText(ParentGrid->Col(), ParentGrid->Row(), NewText);
            const int NewLen = Length(NewText);
            int Caret = AllSelected ? NewLen : S0 + (NewLen - L);
            if (R == prComplete && !AllSelected && NewLen <= L) Caret = S0 + 1;
            SetSelStart(std::clamp(Caret, 0, NewLen));
            SetSelLength(0);
            Key = 0;
            if (R == prIncomplete) Invalid = true;
        } else if (R == prError) {
            if (SelStart() + SelLength() < Length(Text())) {
                Invalid = true;
            } else {
                Key = 0;
                MessageBeep();
                Beeped = true;
            }
        }
    }
    if ((HavePictureMask() || HaveRegex) && !Beeped) DoRefreshValidationDisplay(!Invalid);
    if (Key != 0) TInplaceEdit::KeyPress(Key);
}

bool TdaInplaceEdit::HostSeesKey(Word Key, TShiftState Shift) {
    if (!ParentGrid) return TInplaceEdit::HostSeesKey(Key, Shift);
    // The grid undoes the edit (its data link's reset) and hides the editor.
    if (Key == VK_ESCAPE) return true;
    if (ParentGrid->UseRightToLeftAlignment() && ParentGrid->Options().Contains(dgAlwaysShowEditor) &&
        (Key == VK_LEFT || Key == VK_RIGHT)) {
        // The grid takes the arrow across the cell's edge (it exchanges the two for its mirrored
        // columns); inside the text the arrow moves the caret.
        const int Len = GetTextLen(), Start = SelStart(), End = Start + SelLength();
        const bool AtLeft = Start == 0 && (End == 0 || End == Len);
        const bool AtRight = (Start == 0 || SelLength() == 0) && End == Len;
        return Shift.Contains(ssCtrl) || (Key == VK_LEFT ? AtLeft : AtRight);
    }
    if (LeavesForGrid(Key, Shift)) return true;
    return TInplaceEdit::HostSeesKey(Key, Shift);
}

bool TdaInplaceEdit::LeavesForGrid(Word Key, TShiftState Shift) const {
    return ParentGrid && ((Key == VK_RETURN && ParentGrid->KeyOptions().Contains(dgEnterToTab)) ||
                          (Key == VK_DELETE && Shift.Contains(ssCtrl)));
}

bool TdaInplaceEdit::HandKeyDownToHost(Word& Key, TShiftState Shift) {
    // Enter as Tab and Ctrl+Delete (deleting the record) act from the grid itself.
    if (LeavesForGrid(Key, Shift) && ParentGrid->CanFocus()) ParentGrid->SetFocus();
    return TInplaceEdit::HandKeyDownToHost(Key, Shift);
}

void TdaInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
    if (ParentGrid && Key == VK_RETURN && ParentGrid->KeyOptions().Contains(dgEnterToTab)) Key = VK_TAB;
    const Word Was = Key;
    TInplaceEdit::KeyUp(Key, Shift);
    if (Was == VK_DELETE) DoRefreshValidationDisplayText(String());
}

void TdaInplaceEdit::Dispatch(TMessage& Message) {
    const UINT Msg = Message.Msg;
    TInplaceEdit::Dispatch(Message);
    if ((Msg == WM_PASTE || Msg == WM_CUT) && ParentGrid && ParentGrid->CanEditModify())
        DoRefreshValidationDisplayText(String());
}
