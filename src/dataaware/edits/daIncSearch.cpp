/*
 * An edit that moves a linked dataset to the first record matching what the user types. KeyUp arms
 * FTimer after an editing key changes the text. When the timer fires, OnEditTimerEvent runs
 * FindValue if the text differs from LastValue. FindValue chooses a field and a case rule from
 * SearchField, the active index or the first field, then searches through the
 * OnPerformCustomSearch handler, the table's index, Locate or daLocateUnlessCurrent. It reports
 * through OnAfterSearch and, with ShowMatchText, completes and selects the rest of the found
 * value. Dataset features are reached by class name and by named variables, not by types. With a
 * frame enabled, the unfocused edit paints its own text and frame edges, and transparency is
 * switched on exit and off on entry.
 */
#include "dataaware/edits/daIncSearch.h"

#include "dataaware/edits/daEditsShared.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Questions.h"

namespace {

bool IsMemoKind(TFieldType T) {
    return T == ftMemo || T == ftWideMemo || T == ftFmtMemo;
}

// Splits on ';'. Example: "LAST;FIRST" gives {"LAST", "FIRST"}.
std::vector<String> SplitNames(const String& Names) {
    TStringList Parts;
    daSplitToList(Names, u';', &Parts);
    std::vector<String> R;
    for (int I = 0; I < Parts.Count(); ++I)
        R.push_back(Parts.Strings(I));
    return R;
}

// An extension value that a dataset answers with True; nothing, for a dataset without it.
bool IsTrue(const Variant& V) {
    // A non-boolean value, including an empty one, counts as false.
    return V.VarType() == varBoolean && V.AsBoolean();
}

// An empty list of names is returned as it is, without splitting or indexing; "A;B" gives "A".
String FirstName(const String& Names) {
    return Names.empty() ? Names : SplitNames(Names)[0];
}

// The hourglass for the length of a scope.
class TBusyCursor {
public:
    // The previous cursor is saved and restored in the destructor, so any return or exception from
    // the scope restores it. Without a Screen nothing changes.
    TBusyCursor() : FOld(Screen ? Screen->Cursor() : crDefault) {
        if (Screen) Screen->SetCursor(crHourGlass);
    }
    ~TBusyCursor() {
        if (Screen) Screen->SetCursor(FOld);
    }
    // Copying is disabled so that the cursor is restored exactly once.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TCursor FOld;
};

} // namespace

TdaIncrementalSearch::TdaIncrementalSearch(TComponent* AOwner)
    : TCustomEdit(AOwner), FDataLink(std::make_unique<TDataLink>()),
      FFrame(std::make_unique<TdaEditFrame>(this)) {
    // The timer is owned by the edit and stays disabled until KeyUp arms it.
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(FTimerInterval);
    FTimer->OnTimer = [this](TObject* Sender) { OnEditTimerEvent(Sender); };
    SetText(u"");
    SetAutoSize(true);
}

TdaIncrementalSearch::~TdaIncrementalSearch() {
    FDataLink.reset();
    FCanvas.reset();
    delete FTimer;
    FTimer = nullptr;
}

void TdaIncrementalSearch::Published(TPublisher<TdaIncrementalSearch>& P) {
    // A tab stop from the constructor on, so that a form keeps a cleared one.
    P.Property(u"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(true);
    // The height fits the font from the constructor on.
    P.Property(u"AutoSize", &TdaIncrementalSearch::AutoSize, &TdaIncrementalSearch::SetAutoSize)
        .Default(true);
    P.Property(u"DataSource", &TdaIncrementalSearch::DataSource, &TdaIncrementalSearch::SetDataSource);
    P.Property(u"SearchField", &TdaIncrementalSearch::SearchField, &TdaIncrementalSearch::SetSearchField);
    P.Property(u"OnAfterSearch", &TdaIncrementalSearch::OnAfterSearch);
    P.Property(u"ShowMatchText", &TdaIncrementalSearch::ShowMatchText,
               &TdaIncrementalSearch::SetShowMatchText)
        .Default(false);
    P.Property(u"PictureMask", &TdaIncrementalSearch::PictureMask, &TdaIncrementalSearch::SetPictureMask);
    P.Property(u"PictureMaskAutoFill", &TdaIncrementalSearch::PictureMaskAutoFill,
               &TdaIncrementalSearch::SetPictureMaskAutoFill)
        .Default(true);
    P.Property(u"PictureMaskFromField", &TdaIncrementalSearch::PictureMaskFromField,
               &TdaIncrementalSearch::SetPictureMaskFromField)
        .Default(false);
    // Zero lets KeyUp choose the interval itself.
    P.Property(u"SearchDelay", &TdaIncrementalSearch::SearchDelay, &TdaIncrementalSearch::SetSearchDelay)
        .Default(0);
    P.Property(u"CaseSensitivity", &TdaIncrementalSearch::CaseSensitivity,
               &TdaIncrementalSearch::SetCaseSensitivity)
        .Default(dacsAutoDetect);
    P.Property(u"OnPerformCustomSearch", &TdaIncrementalSearch::OnPerformCustomSearch);
    P.Property(u"Frame", &TdaIncrementalSearch::Frame, &TdaIncrementalSearch::SetFrame);
    P.Property(u"Controller", &TdaIncrementalSearch::Controller, &TdaIncrementalSearch::SetController);
    P.Property(u"DisableThemes", &TdaIncrementalSearch::DisableThemes,
               &TdaIncrementalSearch::SetDisableThemes)
        .Default(false);
    P.Property(u"Touch", &TdaIncrementalSearch::Touch, &TdaIncrementalSearch::SetTouch);
    P.Property(u"OnGesture", &TdaIncrementalSearch::OnGesture);
}

// The shared frame's settings are copied in, and an existing window is recreated so that
// CreateParams applies the new frame style.
void TdaIncrementalSearch::SetController(TComponent* Value) {
    if (Value == FController) return;
    daSetController(FController, Value, this);
    if (TdaEditFrame* Shared = Value ? TdaEditFrame::Get(Value) : nullptr) FFrame->Assign(Shared);
    if (HandleAllocated()) RecreateWnd();
}

// References to a component being removed are dropped, so the edit never uses a freed controller
// or data source.
void TdaIncrementalSearch::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomEdit::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FController) FController = nullptr;
    if (FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

// LastValue is reset too, so the next text typed counts as a change and is searched.
void TdaIncrementalSearch::Clear() {
    SetText(u"");
    LastValue.clear();
}

void TdaIncrementalSearch::SetEditRect() {
    // The frame narrows the formatting rectangle inside the client area; EM_SETRECTNP applies it
    // without a redraw, and it needs a window handle.
    if (!FFrame->Enabled() || !HandleAllocated()) return;
    TRect Loc = ClientRect();
    FFrame->GetEditRectForFrame(Loc);
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Loc));
}

// Borderless, the window is multi-line so that the text keeps to the top of its rectangle, as
// in the library's other borderless edits. Its dialog code still leaves Enter and Esc to the
// form's default and cancel buttons.
void TdaIncrementalSearch::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    if (BorderStyle() == Controls::bsNone) {
        Params.Style |= ES_MULTILINE;
        Params.Style &= ~Cardinal(ES_AUTOVSCROLL | ES_WANTRETURN);
    }
    // The frame draws its own edges, so the window border is dropped.
    if (FFrame->Enabled()) Params.Style &= ~WS_BORDER;
    // CreateTransparent is cleared on entry and set again on exit, so only a window recreated
    // while the edit is unfocused is transparent.
    if (IsTransparentEffective() && FFrame->CreateTransparent) Params.ExStyle |= WS_EX_TRANSPARENT;
}

void TdaIncrementalSearch::CreateWnd() {
    TCustomEdit::CreateWnd();
    // A height set in code before the window was made gives way to the font's and border's.
    if (BorderStyle() != Controls::bsNone) {
        // Inside a grid, the grid decides the height.
        if (!daParentIsGrid(this)) AdjustHeight();
    } else if (AutoSize())
        FFrame->AdjustHeight();
    SetEditRect();
    // The parent must paint under a transparent edit, so its children must not be clipped out.
    if (IsTransparentEffective() && Parent()) daClearClipChildren(Parent());
    UpdateTextPainting();
}

bool TdaIncrementalSearch::IsTransparentEffective() const {
    return FFrame->Transparent() && FFrame->Enabled() &&
           !daIsDesigning(const_cast<TdaIncrementalSearch*>(this));
}

// Unfocused, an edit with a frame paints its text itself, in the frame's colours.
bool TdaIncrementalSearch::PaintsItsOwnText() const {
    return FFrame->Enabled() && !FFocused;
}

void TdaIncrementalSearch::UpdateTextPainting() {
    if (HandleAllocated()) SetTextWidgetShown(!PaintsItsOwnText());
}

// The canvas is made on first use, and the scope guard frees its device context on every exit.
void TdaIncrementalSearch::PaintUnfocused() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TControlCanvas>();
        FCanvas->SetControl(this);
    }
    TCanvas* C = FCanvas.get();
    TScopeExit Release([this] { FCanvas->FreeHandle(); });
    C->SetFont(Font());
    const TRect R = ClientRect();
    // Disabled text is greyed unless the background already has that colour, where the text would
    // vanish.
    if (!Enabled() && Color() != clInactiveCaption) C->Font()->SetColor(clInactiveCaption);
    if (!FFrame->Transparent()) {
        // A transparent edit leaves the background unpainted; otherwise it uses NonFocusColor, or
        // the control's colour when that is clNone.
        C->Brush()->SetColor(FFrame->NonFocusColor != clNone ? FFrame->NonFocusColor : Color());
        C->FillRect(R);
    }
    const TColor FontColor =
        FFrame->Transparent() ? FFrame->NonFocusTransparentFontColor : FFrame->NonFocusFontColor;
    // The frame's font colour applies only while enabled, so disabled text keeps its grey.
    if (FontColor != clNone && Enabled()) C->Font()->SetColor(FontColor);
    int Left = 0, Indent = 0;
    FFrame->GetFrameTextPosition(Left, Indent, false);
    C->Brush()->SetStyle(bsClear);
    // The text rectangle is inset by one pixel on each side inside the client area before the
    // unfocused frame edges are drawn.
    daDrawCellText(C, TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1), Left, dctNoFill, taLeftJustify,
                   Text(), Indent);
    daDrawEditFrameEdges(this, FFrame.get(), C, false);
}

int TdaIncrementalSearch::AutoSizeHeight() {
    // As at the window's creation: without a border the frame sets the height, in a grid too.
    return FFrame->FitHeight();
}

void TdaIncrementalSearch::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_ENTER:
        SetEditRect();
        // FFocused is set before the inherited handling, so PaintsItsOwnText already reports false
        // for any paint during entry.
        FFocused = true;
        // The toolkit selects only in a one-line window; a click places the caret itself.
        if (AutoSelect() && GetKeyState(VK_LBUTTON) >= 0) SelectAll();
        TCustomEdit::WndProc(Message);
        if (IsTransparentEffective()) {
            // While focused, the edit is made opaque, and a window recreated now will not be
            // transparent.
            FFrame->CreateTransparent = false;
            daSetTransparentStyle(this, false);
        }
        UpdateTextPainting();
        if (FFrame->Enabled()) Invalidate();
        return;
    case CM_EXIT:
        TCustomEdit::WndProc(Message);
        FFocused = false;
        if (IsTransparentEffective()) {
            FFrame->CreateTransparent = true;
            // The window is recreated so that CreateParams adds WS_EX_TRANSPARENT again.
            RecreateWnd();
        }
        UpdateTextPainting();
        if (FFrame->Enabled()) {
            Invalidate();
            // Repaints what lies behind the edit, which shows through once more.
            daInvalidateTransparentControl(this, true);
        }
        return;
    case WM_ERASEBKGND:
        if (IsTransparentEffective() && !FFocused) {
            // Reporting the background as erased keeps the parent's paint visible behind the
            // unfocused transparent text.
            Message.Result = 1;
            return;
        }
        break;

    case WM_SETFONT:
        TCustomEdit::WndProc(Message);
        // A new font resets the formatting rectangle, so the frame's one is applied again.
        SetEditRect();
        return;
    case WM_PAINT:
        UpdateTextPainting();
        if (PaintsItsOwnText()) {
            // The inherited paint runs first, and the own text and frame are drawn over it.
            TCustomEdit::WndProc(Message);
            PaintUnfocused();
            return;
        }
        TCustomEdit::WndProc(Message);
        if (FFrame->Enabled()) {
            if (!FCanvas) {
                FCanvas = std::make_unique<TControlCanvas>();
                FCanvas->SetControl(this);
            }
            daDrawEditFrameEdges(this, FFrame.get(), FCanvas.get(), FFocused);
            // The device context is released after each paint instead of being held between
            // paints.
            FCanvas->FreeHandle();
        }
        return;
    default:
        break;
    }
    TCustomEdit::WndProc(Message);
}

void TdaIncrementalSearch::DoPerformCustomSearch(const String& ASearchField, const String& SearchValue,
                                                 bool& Found, bool PerformLookup) {
    // Without a handler or a dataset, Found keeps the value the caller gave it.
    if (OnPerformCustomSearch && DataSource() && DataSource()->DataSet())
        OnPerformCustomSearch(this, DataSource()->DataSet(), ASearchField, SearchValue, PerformLookup, Found);
}

void TdaIncrementalSearch::OnEditTimerEvent(TObject*) {
    // The timer acts once per arming: it is disabled on its first tick. LastValue then takes the
    // text as FindValue left it, including any completion.
    if (!FTimer->Enabled()) return;
    FTimer->SetEnabled(false);
    if (Text() != LastValue) {
        FindValue();
        LastValue = Text();
    }
}

void TdaIncrementalSearch::KeyUp(Word& Key, TShiftState Shift) {
    TCustomEdit::KeyUp(Key, Shift);
    // Nothing happens when the text did not change or the key is not an editing key.
    if (Text() == LastValue || !daIsEditingKey(Key)) return;
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (FShowMatchText && (Key == VK_BACK || Key == VK_DELETE)) {
        // The user is taking the completion away: no search.
        if (DS && daIsKindOf(DS, u"TdaTable") && Text().empty()) {
            Variant Narrow;
            daGetVariable(DS, u"NarrowSearch", Narrow);
            if (!Narrow.IsEmpty() && Narrow.AsBoolean()) daSetVariable(DS, u"FastCancelRange", Variant());
        }
        return;
    }
    // The timer is stopped and started again, so each key restarts the countdown; the search runs
    // only after typing pauses.
    FTimer->SetEnabled(false);
    if (!DataSource()) {
        MessageDlg(u"DataSource not defined - object " + Name(), mtWarning, {mbOK}, 0);
        return;
    }
    if (!DS) {
        MessageDlg(u"Dataset not defined for DataSource", mtWarning, {mbOK}, 0);
        return;
    }
    // A nonzero SearchDelay sets the wait. Otherwise an active TdaTable that is not SQL based (and
    // not a TClientDataSet) gets half of FTimerInterval, for example 200 ms if it were 400. Any
    // other dataset keeps the interval set last.
    if (FSearchDelay != 0) {
        FTimer->SetInterval(Cardinal(FSearchDelay));
    } else if (!daClassInheritsFrom(DS->ClassType(), u"TClientDataSet") && DS->Active() &&
               daIsKindOf(DS, u"TdaTable")) {
        Variant SqlBased;
        daGetVariable(DS, u"IsSQLBased", SqlBased);
        if (SqlBased.IsEmpty() || !SqlBased.AsBoolean()) FTimer->SetInterval(Cardinal(FTimerInterval / 2));
    }
    FTimer->SetEnabled(true);
}

void TdaIncrementalSearch::KeyPress(Char& Key) {
    TCustomEdit::KeyPress(Key);
    // A borderless window is multi-line only for its rectangle: the search text stays one line.
    if (Key == u'\r') Key = 0;
    if (Key == 0) return;
    // An explicit PictureMask takes precedence; the field's own mask is used only when
    // PictureMaskFromField is set.
    if (!FPictureMask.empty()) {
        daPictureMaskKeyPress(this, FPictureMask, FPictureMaskAutoFill, Key);
        return;
    }
    if (!FPictureMaskFromField) return;
    const String Field = EffectiveSearchField();
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (Field.empty() || !DS) return;
    bool UseMask = true, AutoFill = true;
    String Mask;
    daGetPictureMask(DS, Field, false, UseMask, AutoFill, Mask);
    if (!Mask.empty()) daPictureMaskKeyPress(this, Mask, FPictureMaskAutoFill, Key);
}

void TdaIncrementalSearch::RefreshEmptyIndexDefs(TDataSet* DS, TIndexDefs* Defs) {
    // A table used as a query has no index list of its own to read.
    if (Defs && Defs->Count() == 0 && !daIsQueryTable(DS)) Defs->Update();
}

TField* TdaIncrementalSearch::FirstFieldOfExpression(TDataSet* DS, const String& Expression) {
    const String& Text = Expression; // a token is a field's name, which FindField folds
    int Pos = 1;
    while (Pos <= Length(Text)) {
        String Token;
        daReadToken(Text, Pos, rtSkipBlanks, Token, u")(+-*/");
        if (Token.empty()) break;
        if (TField* Field = DS->FindField(Token)) return Field;
    }
    return nullptr;
}

// Chooses the field whose picture mask KeyPress uses. An inactive dataset or none gives an empty
// name. For a TTable with index fields, the first index field wins even over SearchField. Other
// datasets use SearchField, then the first field of the active index, then the dataset's first
// field.
String TdaIncrementalSearch::EffectiveSearchField() {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!DS || !DS->Active()) return String();
    String FromIndex;
    TObject* DefsObj = nullptr;
    daGetIndexDefs(DS, DefsObj);
    auto* Defs = dynamic_cast<TIndexDefs*>(DefsObj);
    // The active index is consulted only for non-BDE datasets, and only when SearchField is empty.
    if (!daIsKindOf(DS, u"TBDEDataset") && Defs && FSearchField.empty())
        if (const TIndexDef* D = Defs->Find(DS->IndexName())) FromIndex = FirstName(D->Fields);
    if (daIsKindOf(DS, u"TTable")) {
        RefreshEmptyIndexDefs(DS, Defs);
        if (daGetIndexFieldCount(DS) == 0)
            return !FSearchField.empty() ? FSearchField
                                         : (DS->FieldCount() ? DS->Fields()[0]->FieldName() : String());
        TField* F = daGetIndexField(DS, 0);
        return F ? F->FieldName() : String();
    }
    if (!FSearchField.empty()) return FSearchField;
    if (!FromIndex.empty()) return FromIndex;
    return DS->FieldCount() ? DS->Fields()[0]->FieldName() : String();
}

void TdaIncrementalSearch::FindValue() {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!DS) return;
    // A custom handler may search a dataset that is not active; the built-in searches may not.
    if (!OnPerformCustomSearch && !DS->Active()) return;
    const String Typed = Text();
    String F = FSearchField;
    bool CaseFlag = false, Found = false, ByField = false;
    bool IndexGaveField = false;
    TObject* DefsObj = nullptr;
    daGetIndexDefs(DS, DefsObj);
    auto* Defs = dynamic_cast<TIndexDefs*>(DefsObj);
    // 1. The case rule and the field from the active index.
    if (!daIsKindOf(DS, u"TBDEDataset")) {
        if (Typed.empty()) {
            // Empty text goes to the first record and returns before OnAfterSearch.
            DS->First();
            return;
        }
        if (Defs)
            if (const TIndexDef* D = Defs->Find(DS->IndexName()); D && !DS->IndexName().empty()) {
                CaseFlag = (D->Options & ixCaseInsensitive) == 0;
                if (F.empty()) {
                    F = FirstName(D->Fields);
                    IndexGaveField = true;
                }
            }
    }
    // 2. The setting has the last word.
    if (FCaseSensitivity == dacsCaseSensitive) CaseFlag = true;
    if (FCaseSensitivity == dacsCaseInsensitive) CaseFlag = false;
    // Partial matching always applies; case folding is added only when CaseFlag is false.
    const TLocateOptions Partial = loPartialKey | (CaseFlag ? 0 : loCaseInsensitive);
    // Under auto-detect, daLocateUnlessCurrent always searches without case.
    const bool CaseForUnless = FCaseSensitivity != dacsAutoDetect ? CaseFlag : false;

    // A string field with a positive size gets the typed text cut to that size; other fields get
    // the text unchanged. Example: a field of size 10 and 12 typed characters gives the first 10.
    auto CutToSize = [&](TField* Field, const String& Value) {
        if (Field && dynamic_cast<TStringField*>(Field) && Field->Size() > 0 &&
            int(Value.size()) > Field->Size())
            return Value.substr(0, size_t(Field->Size()));
        return Value;
    };

    if (OnPerformCustomSearch) {
        // 3. The application searches.
        F = !FSearchField.empty() ? FSearchField
                                  : (DS->FieldCount() ? DS->Fields()[0]->FieldName() : String());
        DoPerformCustomSearch(F, CutToSize(DS->FindField(F), Typed), Found, false);
    } else if (daIsKindOf(DS, u"TTable")) {
        // 4. A table with its index.
        const bool Query = daIsQueryTable(DS);
        RefreshEmptyIndexDefs(DS, Defs);
        const int IndexFields = daGetIndexFieldCount(DS);
        Variant DBase;
        daGetVariable(DS, u"isDBaseTable", DBase);
        TIndexDef Active;
        TField* KeyField = nullptr;
        // Only a dBase table outside TdaTable, whose active index is an expression index, is
        // searched by its key.
        if (IsTrue(DBase) && !daIsKindOf(DS, u"TdaTable") && daGetActiveIndexDef(DS, Active) &&
            (Active.Options & ixExpression))
            KeyField = FSearchField.empty() ? FirstFieldOfExpression(DS, Active.Expression)
                                            : DS->FindField(FSearchField);
        if (KeyField) {
            // An expression index is searched by its key: the table goes to the nearest one.
            if (!daIsValidFieldText(KeyField, Typed)) return;
            F = KeyField->FieldName();
            daSetVariable(DS, u"EditKey", true);
            // A table that took no key stays where it is.
            if (DS->State() != dsSetKey && DS->State() != dsEdit) return;
            KeyField->SetAsString(Typed);
            daSetVariable(DS, u"GotoNearest", true);
            // Folded beyond ASCII too, as the subsystem's other case-blind matches are.
            Found = StartsText(Typed, KeyField->AsString());
        } else if (IndexFields == 0 && Query) {
            ByField = true;
            F = !FSearchField.empty() ? FSearchField
                                      : (DS->FieldCount() ? DS->Fields()[0]->FieldName() : String());
            Found = daLocateUnlessCurrent(DS, Typed, F, CaseForUnless, true);
        } else if (FSearchField.find(u';') != String::npos && Typed.find(u';') != String::npos &&
                   Typed.find(u';') < Typed.size() - 1) {
            const std::vector<String> Names = SplitNames(FSearchField);
            std::vector<String> Values = SplitNames(Typed);
            TVariantArray Keys;
            for (size_t I = 0; I < Names.size(); ++I)
                Keys.emplace_back(
                    CutToSize(DS->FindField(Names[I]), I < Values.size() ? Values[I] : String()));
            Found = DS->Locate(FSearchField, Variant(Keys), Partial);
        } else {
            // P becomes the position of SearchField among the index fields (the last match), or
            // stays 0. Example: with index (LAST, FIRST) and SearchField "FIRST", P is 1 and
            // daFindIncremental searches the second field. With "CITY" outside the index, the
            // field locate below is used.
            int P = 0;
            for (int I = 0; I < IndexFields && !FSearchField.empty(); ++I)
                if (TField* IF = daGetIndexField(DS, I); IF && SameText(IF->FieldName(), FSearchField)) P = I;
            TField* First = daGetIndexField(DS, 0);
            if (IndexFields > 0 && FCaseSensitivity == dacsAutoDetect &&
                (P > 0 || FSearchField.empty() || (First && daSameText(First->FieldName(), FSearchField)))) {
                Found = daFindIncremental(DS, Typed, P);
            } else {
                F = !FSearchField.empty() ? FirstName(FSearchField)
                                          : (DS->FieldCount() ? DS->Fields()[0]->FieldName() : String());
                ByField = true;
                Found = daLocateUnlessCurrent(DS, Typed, F, CaseFlag, true);
            }
        }
    } else {
        // 5. Any other dataset: by the field's values.
        ByField = true;
        // With no field given by SearchField or the index, the first of IndexFieldNames is used,
        // then the first field.
        if (F.empty() && !IndexGaveField) {
            F = FirstName(DS->IndexFieldNames());
            if (F.empty() && DS->FieldCount()) F = DS->Fields()[0]->FieldName();
        }
        TField* Field = DS->FindField(F);
        const auto Engine = [&] { return daLocateUnlessCurrent(DS, Typed, F, false, true); };
        // Text that is not a valid value for the field counts as not found, without a search.
        if (!Field || !daIsValidFieldValue(Field, Typed)) {
            Found = false;
        } else if (daGlobalIntl->UseLocateMethodForSearch && daIsKindOf(DS, u"TdaQuery")) {
            // A live query with parameters is left to the locate engine; otherwise the query's
            // own locate, where its index serves the field.
            Variant Live, Parameterized;
            daGetVariable(DS, u"IsLiveQuery", Live);
            daGetVariable(DS, u"IsParameterizedQuery", Parameterized);
            if (IsTrue(Live) && IsTrue(Parameterized)) {
                Found = Engine();
            } else {
                TBusyCursor Busy;
                // The dataset's IsValidIndexField is looked up by name and is null when the
                // dataset has none. A yes for false gives a case-insensitive Locate, a yes for
                // true gives a case-sensitive one, and otherwise, or on any exception, the locate
                // engine searches.
                const auto IsValidIndexField =
                    MethodCode<bool(TObject*, const String&, bool)>(DS, u"IsValidIndexField");
                try {
                    if (IsValidIndexField && IsValidIndexField(DS, F, false))
                        Found = DS->Locate(F, Variant(Typed), loCaseInsensitive | loPartialKey);
                    else if (IsValidIndexField && IsValidIndexField(DS, F, true))
                        Found = DS->Locate(F, Variant(Typed), loPartialKey);
                    else
                        Found = Engine();
                } catch (const Exception&) {
                    Found = Engine();
                }
            }
        } else if (daGlobalIntl->UseLocateMethodForSearch && !IsMemoKind(Field->DataType())) {
            // A memo goes to the scan below: rich text is searched by its plain text, which the
            // dataset's own locate does not see.
            TBusyCursor Busy;
            // A BDE dataset under auto-detect is always searched without case.
            if (daIsKindOf(DS, u"TBDEDataSet") && FCaseSensitivity == dacsAutoDetect)
                Found = DS->Locate(F, Variant(Typed), loCaseInsensitive | loPartialKey);
            else
                Found = DS->Locate(F, Variant(Typed), Partial);
        } else {
            Found = daLocateUnlessCurrent(DS, Typed, F, CaseForUnless, true);
        }
    }
    // 6.
    if (OnAfterSearch) OnAfterSearch(this, Found);
    // 7. Complete the text from the record found and select what was added.
    if (FShowMatchText && Found) {
        String NewText;
        // With no field named and no field search, the completion comes from the first index
        // field.
        if (F.empty() && !ByField) {
            if (TField* IF = daGetIndexField(DS, 0)) NewText = IF->AsString();
        } else {
            // The named fields' values are joined with ';'. Example: with F "LAST;FIRST", the
            // record Smith, John gives "Smith;John".
            const std::vector<String> Names = SplitNames(F);
            for (size_t I = 0; I < Names.size(); ++I) {
                if (I) NewText += u";";
                if (TField* Part = DS->FindField(Names[I])) NewText += Part->AsString();
            }
        }
        SetText(NewText);
        // The typed part stays unselected and the completion is selected. Example: "Smi" completed
        // to "Smith" gives SelStart 3 and SelLength 2, so the next key typed replaces the
        // completion.
        SetSelStart(int(Typed.size()));
        SetSelLength(int(NewText.size()) - int(Typed.size()));
    }
}

bool TdaIncrementalSearch::ExecuteAction(TBasicAction* Action) {
    // The inherited handling goes first; the data link's source is tried only when it declines.
    return TCustomEdit::ExecuteAction(Action) || daDataLinkExecuteAction(*FDataLink, Action);
}

bool TdaIncrementalSearch::UpdateAction(TBasicAction* Action) {
    return TCustomEdit::UpdateAction(Action) || daDataLinkUpdateAction(*FDataLink, Action);
}
