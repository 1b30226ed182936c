/*
 * Implements a data-aware navigator panel whose child controls are all navigation buttons, each
 * with a style that picks one dataset action (moves, edits, bookmarks or a dialog). TdaNavButtons
 * stores no list of its own: its count and indexes are the navigator's child controls, which it
 * flows into lines and sizes either to fill the navigator or to fit the navigator around them. A
 * TdaNavDataLink forwards dataset events to the navigator, which asks every button to work out its
 * enabled state again through UpdateState. Held move buttons click again and again from a timer.
 * Built-in glyphs are drawn at run time into one shared image list, an enabled and a disabled
 * bitmap per style. A shared update counter (FUpdateLock) stops nested layout passes while buttons
 * are being added or moved.
 */
#include "dataaware/edits/daDBNavigator.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daEditFrame.h"
#include "dataaware/foundation/daIntl.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Barrier.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/PressEnd.h"
#include "platform/gui/Questions.h"
#include "platform/gui/StdCtrls.h"

namespace {

// Reads the enumeration identifier of Style through run-time type information; the helpers below
// depend on every style name starting with a three-letter prefix.
String StyleName(TdaNavButtonStyle Style) {
    return GetEnumName(EnumTypeInfoOf(static_cast<TdaNavButtonStyle*>(nullptr)), Style);
}

// The style's name without its "nbs".
String StyleWord(TdaNavButtonStyle Style) {
    // For example, nbsInsert gives "Insert". The result builds hint property names, default button
    // names and dialog class names.
    return StyleName(Style).substr(3);
}

bool IsDialogStyle(TdaNavButtonStyle Style) {
    // A style is a dialog style when its value lies between nbsFilterDialog and nbsSearchDialog
    // inclusive, so this check depends on the order of the enumeration.
    return Style >= nbsFilterDialog && Style <= nbsSearchDialog;
}

// ---- The built-in glyphs: 18 by 18, black on the transparent olive, and their disabled look ----

void DrawGlyphShape(TCanvas* C, TdaNavButtonStyle Style, TColor Ink, int D) {
    C->Pen()->SetColor(Ink);
    C->Brush()->SetColor(Ink);
    C->Brush()->SetStyle(bsSolid);
    // Box fills a rectangle shifted by D. FillRect leaves out the right and bottom edges, so
    // Box(4, 4, 6, 14) is 2 pixels wide and 10 high.
    auto Box = [&](int L, int T, int R, int B) { C->FillRect(Rect(L + D, T + D, R + D, B + D)); };
    // Tri puts the apex at (X, Y) and a vertical base Size pixels away, 2 * Size high. With Left
    // true it points left; for example, Tri(7, 9, 5, true) has its base at x 12, from y 4 to 14.
    auto Tri = [&](int X, int Y, int Size, bool Left) {
        if (Left)
            C->Polygon({TPoint(X + D, Y + D), TPoint(X + Size + D, Y - Size + D),
                        TPoint(X + Size + D, Y + Size + D)});
        else
            C->Polygon({TPoint(X + D, Y + D), TPoint(X - Size + D, Y - Size + D),
                        TPoint(X - Size + D, Y + Size + D)});
    };
    // Uses the pen, which was set to Ink above. D moves both ends, so the shadow copy of a line
    // shifts with the rest of the shape.
    auto Line = [&](int X1, int Y1, int X2, int Y2) {
        C->MoveTo(X1 + D, Y1 + D);
        C->LineTo(X2 + D, Y2 + D);
    };
    switch (Style) {
    case nbsFirst:
        Box(4, 4, 6, 14);
        // A bar at the left with a triangle pointing at it; the triangle's base ends at x 12.
        Tri(7, 9, 5, true);
        break;
    case nbsPrior:
        Tri(6, 9, 5, true);
        break;
    case nbsNext:
        // The apex at x 12 points right; the base is at x 7.
        Tri(12, 9, 5, false);
        break;
    case nbsLast:
        Tri(11, 9, 5, false);
        Box(12, 4, 14, 14);
        break;
    case nbsInsert:
        Box(8, 4, 10, 14);
        Box(4, 8, 14, 10);
        break;
    case nbsDelete:
        Box(4, 8, 14, 10);
        break;
    case nbsEdit:
        // A pencil lying from the lower left to the upper right.
        C->Polygon({TPoint(4 + D, 14 + D), TPoint(5 + D, 11 + D), TPoint(12 + D, 4 + D),
                    TPoint(14 + D, 6 + D), TPoint(7 + D, 13 + D)});
        break;
    case nbsPost:
        // A check mark two pixels thick: each stroke is drawn twice, the second one a pixel lower.
        for (int K = 0; K < 2; ++K) {
            Line(4, 9 + K, 7, 12 + K);
            Line(7, 12 + K, 14, 5 + K);
        }
        break;
    case nbsCancel:
        for (int K = 0; K < 2; ++K) {
            // Two crossing diagonals, each doubled one pixel to the right.
            Line(5 + K, 5, 13 + K, 13);
            Line(13 + K, 5, 5 + K, 13);
        }
        break;
    case nbsRefresh: {
        // A ring open at the upper right, with an arrow head at its upper end.
        C->Ellipse(3 + D, 3 + D, 15 + D, 15 + D);
        // The inner ellipse and the rectangle at the upper right are painted olive, the masked
        // colour, to hollow the ring and cut its gap. The ink colour is then restored for the
        // arrow head.
        C->Pen()->SetColor(clOlive);
        C->Brush()->SetColor(clOlive);
        C->Ellipse(5 + D, 5 + D, 13 + D, 13 + D);
        C->FillRect(Rect(9 + D, 2 + D, 16 + D, 8 + D));
        C->Pen()->SetColor(Ink);
        C->Brush()->SetColor(Ink);
        C->Polygon({TPoint(9 + D, 1 + D), TPoint(12 + D, 4 + D), TPoint(9 + D, 7 + D)});
        break;
    }
    case nbsPriorPage:
        // Two small triangles side by side stand for a move of a whole page.
        Tri(3, 9, 4, true);
        Tri(9, 9, 4, true);
        break;
    case nbsNextPage:
        Tri(9, 9, 4, false);
        Tri(15, 9, 4, false);
        break;
    case nbsSaveBookmark:
        C->Polygon({TPoint(5 + D, 3 + D), TPoint(12 + D, 3 + D), TPoint(12 + D, 15 + D),
                    TPoint(9 + D, 12 + D), TPoint(5 + D, 15 + D)});
        break;
    case nbsRestoreBookmark:
        C->Polygon({TPoint(8 + D, 3 + D), TPoint(14 + D, 3 + D), TPoint(14 + D, 14 + D),
                    TPoint(11 + D, 11 + D), TPoint(8 + D, 14 + D)});
        // The bookmark shape sits further right, with a left-pointing arrow (triangle plus shaft)
        // before it.
        Tri(2, 9, 3, true);
        Box(5, 8, 8, 10);
        break;
    case nbsFilterDialog:
        // A funnel: a wide top that narrows to a short stem.
        C->Polygon({TPoint(3 + D, 4 + D), TPoint(15 + D, 4 + D), TPoint(10 + D, 9 + D),
                    TPoint(10 + D, 14 + D), TPoint(8 + D, 15 + D), TPoint(8 + D, 9 + D)});
        break;
    case nbsRecordViewDialog:
        // The outline is drawn with a clear brush so its inside stays olive; then a solid brush
        // fills three bars at y 6, 9 and 12.
        C->Brush()->SetStyle(bsClear);
        C->Rectangle(3 + D, 3 + D, 15 + D, 15 + D);
        C->Brush()->SetStyle(bsSolid);
        for (int Y = 6; Y <= 12; Y += 3)
            Box(5, Y, 13, Y + 1);
        break;
    case nbsLocateDialog:
    case nbsSearchDialog:
        C->Brush()->SetStyle(bsClear);
        // Two nested outlines give a lens ring two pixels thick. The handle is doubled, and the
        // search style adds a bar inside the lens.
        C->Ellipse(3 + D, 3 + D, 12 + D, 12 + D);
        C->Ellipse(4 + D, 4 + D, 11 + D, 11 + D);
        C->Brush()->SetStyle(bsSolid);
        for (int K = 0; K < 2; ++K)
            Line(10 + K, 11, 15 + K, 16);
        if (Style == nbsSearchDialog) Box(6, 7, 10, 8);
        break;
    // A custom button has no built-in shape; GlyphList also stops before this style.
    case nbsCustom:
        break;
    }
}

// The whole 18 by 18 cell is filled with olive first. GlyphList passes olive to AddMasked, so
// every pixel not drawn becomes transparent.
void MakeGlyph(TBitmap* B, TdaNavButtonStyle Style, bool Enabled) {
    B->SetSize(18, 18);
    TCanvas* C = B->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clOlive);
    C->FillRect(Rect(0, 0, 18, 18));
    if (Enabled) {
        DrawGlyphShape(C, Style, clBlack, 0);
    } else {
        // The classic engraved look: a light shadow below and right of a grey shape.
        DrawGlyphShape(C, Style, clWhite, 1);
        DrawGlyphShape(C, Style, clGray, 0);
    }
}

// One image list shared by every button, created on first use by GlyphList. ReadImageIndex
// compares a button's list with it to tell a built-in glyph from a user image.
std::unique_ptr<TCustomImageList>& GlyphListHolder() {
    static std::unique_ptr<TCustomImageList> List;
    return List;
}

} // namespace

// ---- TdaNavButton --------------------------------------------------------------------------------

TdaNavButton::TdaNavButton(TComponent* AOwner) : TdaSpeedButton(AOwner) {
    // Style nbsFirst, without any further effect yet.
}

// Frees the running repeat timer and any timer parked by StopRepeat during a tick.
TdaNavButton::~TdaNavButton() {
    delete FTimer;
    delete FSpentTimer;
    FTimer = FSpentTimer = nullptr;
}

// Registers the published properties with their getters and setters; LineBreak is given false as
// its default.
void TdaNavButton::Published(TPublisher<TdaNavButton>& P) {
    P.Property(u"Dialog", &TdaNavButton::Dialog, &TdaNavButton::SetDialog);
    P.Property(u"Index", &TdaNavButton::Index, &TdaNavButton::SetIndex);
    P.Property(u"LineBreak", &TdaNavButton::LineBreak, &TdaNavButton::SetLineBreak).Default(false);
    P.Property(u"Style", &TdaNavButton::Style, &TdaNavButton::SetStyle);
    P.Property(u"OnAfterCreateDialog", &TdaNavButton::OnAfterCreateDialog);
    P.Property(u"OnRowChanged", &TdaNavButton::OnRowChanged);
    P.Property(u"OnUpdateState", &TdaNavButton::OnUpdateState);
}

// The set comes from FNavButtons, which Add fills in, or else from the parent navigator. With
// neither, an error is raised through GuiBarrier, and the method ends in Abort instead of
// returning.
TdaNavButtons* TdaNavButton::ReadNavButtons() {
    if (FNavButtons) return FNavButtons;
    if (auto* Nav = dynamic_cast<TdaDBNavigator*>(Parent())) return Nav->Buttons();
    GuiBarrier(this, [] { throw Exception(u"Parent propety of TdaNavButton not defined"); });
    Abort();
}

TdaDBNavigator* TdaNavButton::ReadNavigator() {
    return ReadNavButtons()->Navigator();
}

// Answers IdaCollectionItem with the button itself; every other interface is left to the base
// class.
HRESULT TdaNavButton::QueryInterface(const TGUID& IID, void*& Obj) {
    if (IID == IID_IdaCollectionItem) {
        Obj = static_cast<IdaCollectionItem*>(this);
        return S_OK;
    }
    return TdaSpeedButton::QueryInterface(IID, Obj);
}

IdaCollection* TdaNavButton::GetCollection() {
    return ReadNavButtons();
}

// The index is the button's place among the navigator's child controls, found by a linear scan. A
// button not in the list throws.
int TdaNavButton::ReadIndex() {
    TdaNavButtons* Set = ReadNavButtons();
    for (int I = 0; I < Set->Count(); ++I)
        if (Set->Buttons(I) == this) return I;
    throw EInvalidOperation(u"Button parameter of RetrieveIndex not in Buttons list");
}

// Does nothing while the button or its navigator is loading, or when the index is already right.
// Otherwise it changes the child order, which is the set's order, and lays the buttons out again.
void TdaNavButton::WriteIndex(int Value) {
    if (ComponentState().Contains(csLoading)) return;
    TdaDBNavigator* Nav = ReadNavigator();
    if (Nav->ComponentState().Contains(csLoading) || Value == ReadIndex()) return;
    Nav->SetChildOrder(this, Value);
    ReadNavButtons()->UpdateButtonsRect();
}

// Lays out again only when a navigator can be reached; without one, ReadNavButtons would raise.
void TdaNavButton::WriteLineBreak(bool Value) {
    if (Value == FLineBreak) return;
    FLineBreak = Value;
    if (!ComponentState().Contains(csLoading) && (FNavButtons || dynamic_cast<TdaDBNavigator*>(Parent())))
        ReadNavButtons()->UpdateButtonsRect();
}

// Takes the built-in glyph only when ReadImageIndex is -1 (built-in glyph or no image), so a user
// image stays. The hint and enabled state are worked out again because both depend on the style.
void TdaNavButton::WriteNavStyle(TdaNavButtonStyle Value) {
    FStyle = Value;
    if (ReadImageIndex() == -1) SetDefaultGlyph();
    String Hint;
    GetDefaultHint(Hint);
    SetHint(Hint);
    UpdateState(usOther);
}

// Freeing an old dialog happens only when this button owns it. FDialog is cleared before the
// delete, so the removal notification that comes from the delete finds no match in Notification
// and doesn't handle it a second time.
void TdaNavButton::WriteDialog(TdaCustomDialog* Value) {
    if (Value == FDialog) return;
    if (FDialog) {
        FDialog->RemoveFreeNotification(this);
        if (FDialog->Owner() == this) {
            TdaCustomDialog* Old = FDialog;
            FDialog = nullptr;
            delete Old;
        }
    }
    FDialog = Value;
    if (FDialog) {
        FDialog->FreeNotification(this);
        // A dialog of a class that names no style leaves the style as it is.
        const int S = DialogStyleOf(FDialog->ClassName());
        if (S >= 0) WriteNavStyle(static_cast<TdaNavButtonStyle>(S));
    }
    UpdateState(usOther);
}

// Reports -1 while the button shows a glyph from the shared built-in list, so callers see a
// built-in glyph the same as no image.
int TdaNavButton::ReadImageIndex() const {
    if (ImageList() && ImageList() == GlyphListHolder().get()) return -1;
    return TdaSpeedButton::ReadImageIndex();
}

// -1 asks for the built-in glyph again. Any other value indexes the navigator's ImageList, found
// through the parent or through the set; without a navigator the list becomes null.
void TdaNavButton::WriteImageIndex(int Value) {
    if (Value == -1) {
        SetDefaultGlyph();
        return;
    }
    TdaDBNavigator* Nav = dynamic_cast<TdaDBNavigator*>(Parent());
    if (!Nav && FNavButtons) Nav = FNavButtons->Navigator();
    SetImageList(Nav ? Nav->ImageList() : nullptr);
    TdaSpeedButton::WriteImageIndex(Value);
}

// Does nothing for custom buttons and during loading; Loaded applies the glyph afterwards.
// GlyphList stores two bitmaps per style, enabled then disabled, and NumGlyphs 2 makes the button
// use both. So a style of value 3 shows images 6 and 7.
void TdaNavButton::SetDefaultGlyph() {
    if (FStyle == nbsCustom || ComponentState().Contains(csLoading)) return;
    TdaSpeedButton::WriteImageIndex(2 * FStyle);
    SetNumGlyphs(2);
    SetImageList(TdaDBNavigator::GlyphList());
}

// A hint the user set is kept unless the navigator has noUseInternationalText. Otherwise the text
// comes from the published string property named after the style, such as "InsertHint", on the
// international hints object; if there is no such property, the result is empty.
void TdaNavButton::GetDefaultHint(String& Result) {
    TdaDBNavigator* Nav = nullptr;
    if (FNavButtons || dynamic_cast<TdaDBNavigator*>(Parent())) Nav = ReadNavigator();
    const bool International = Nav && Nav->Options().Contains(noUseInternationalText);
    if (!Hint().empty() && !International) {
        Result = Hint();
        return;
    }
    if (FStyle == nbsCustom) {
        Result = Hint();
        return;
    }
    TObject* Hints = daGlobalIntl->Navigator()->Hints();
    Result = IsPublishedProp(Hints, StyleWord(FStyle) + u"Hint")
                 ? GetStrProp(Hints, StyleWord(FStyle) + u"Hint")
                 : String();
    // The page hints are format strings that get the navigator's MoveBy. For example, with MoveBy
    // 10 the placeholder becomes 10.
    if ((FStyle == nbsPriorPage || FStyle == nbsNextPage) && Nav) Result = Format(Result, {Nav->MoveBy()});
}

// Once streaming is done, the image index is applied again, because SetDefaultGlyph does nothing
// while loading. Then the international hint replaces the streamed one if the navigator asks for
// it.
void TdaNavButton::Loaded() {
    TdaSpeedButton::Loaded();
    WriteImageIndex(ReadImageIndex());
    if (dynamic_cast<TdaDBNavigator*>(Parent()) || FNavButtons) {
        if (ReadNavigator()->Options().Contains(noUseInternationalText)) {
            String H;
            GetDefaultHint(H);
            SetHint(H);
        }
    }
}

// After the rename, FOnUpdateName, if set, is told which button changed.
void TdaNavButton::SetName(const String& Value) {
    TdaSpeedButton::SetName(Value);
    if (FOnUpdateName) FOnUpdateName(this);
}

// The base class sets the parent before the check. A parent that isn't a navigator then gets an
// error message, and Abort ends the call.
void TdaNavButton::SetParent(TWinControl* AParent) {
    TdaSpeedButton::SetParent(AParent);
    if (AParent && !dynamic_cast<TdaDBNavigator*>(AParent)) {
        MessageDlg(u"Parent of TdaNavButton must be TdaDBNavigator " + AParent->Name(), mtError, {mbOK}, 0);
        Abort();
    }
}

void TdaNavButton::Notification(TComponent* AComponent, TOperation Operation) {
    TdaSpeedButton::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDialog) {
        // The dialog is going already: forget it without freeing it again.
        FDialog = nullptr;
        UpdateState(usOther);
    }
}

// Builds a name from the navigator's name and the style word, or "Button" for custom buttons. For
// example, navigator "Nav1" with nbsInsert tries "Nav1Insert", then "Nav1Insert1", "Nav1Insert2"
// and so on, until SetName stops throwing EComponentError. Nothing happens for a button that
// already has a name, or when the navigator has no owner or no name.
void TdaNavButton::SetDefaultName() {
    if (!Name().empty()) return;
    TdaDBNavigator* Nav = ReadNavigator();
    if (!Nav->Owner() || Nav->Name().empty()) return;
    const String Base = Nav->Name() + (FStyle == nbsCustom ? String(u"Button") : StyleWord(FStyle));
    for (int N = 0;; ++N) {
        try {
            SetName(N == 0 ? Base : Base + IntToStr(N));
            return;
        } catch (const EComponentError&) {
        }
    }
}

// Strict comparisons: a button whose right or bottom edge lies exactly on the navigator's edge
// counts as not visible. Add relies on this to grow the navigator.
bool TdaNavButton::IsVisible() {
    TdaDBNavigator* Nav = ReadNavigator();
    return Top() + Height() < Nav->Height() && Left() + Width() < Nav->Width();
}

bool TdaNavButton::NavigatorPaintsTransparently() {
    auto* Nav = dynamic_cast<TdaDBNavigator*>(Parent());
    return Nav && Nav->IsTransparent();
}

// Asks the parents to repaint the area behind the button, only when the navigator is transparent
// and already has a window handle.
void TdaNavButton::PaintTransparentBackground() {
    auto* Nav = dynamic_cast<TdaDBNavigator*>(Parent());
    if (Nav && Nav->IsTransparent() && Nav->HandleAllocated())
        daInvalidateInParents(this, 0, Nav->TransparentClearsBackground());
}

// Only the six moving styles repeat while held; StartRepeat checks this.
bool TdaNavButton::StyleRepeats(TdaNavButtonStyle Style) {
    return Style == nbsFirst || Style == nbsPrior || Style == nbsNext || Style == nbsLast ||
           Style == nbsPriorPage || Style == nbsNextPage;
}

// Looks up the class registered as "Tda" plus the style word, so nbsLocateDialog gives
// "TdaLocateDialog". Non-dialog styles and classes that aren't registered give null.
TClass TdaNavButton::DialogClassOf(TdaNavButtonStyle Style) {
    if (!IsDialogStyle(Style)) return nullptr;
    return GetClass(u"Tda" + StyleWord(Style));
}

// The reverse of DialogClassOf: it drops the first three characters of the class name and adds
// "nbs", so "TdaSearchDialog" gives "nbsSearchDialog". Names of three characters or fewer, unknown
// names and non-dialog styles give -1.
int TdaNavButton::DialogStyleOf(const String& ClassName) {
    if (ClassName.size() <= 3) return -1;
    const int S = GetEnumValue(EnumTypeInfoOf(static_cast<TdaNavButtonDlgStyle*>(nullptr)),
                               u"nbs" + ClassName.substr(3));
    return S >= 0 && IsDialogStyle(static_cast<TdaNavButtonStyle>(S)) ? S : -1;
}

// Tries, in order: no dialog for other styles, the dialog already linked, nothing at design time,
// an existing matching dialog, and last a newly created one.
TdaCustomDialog* TdaNavButton::GetDialog(TDataSet* DataSet) {
    if (!IsDialogStyle(FStyle)) return nullptr;
    if (FDialog) return FDialog;
    if (ComponentState().Contains(csDesigning)) return nullptr;
    TdaDBNavigator* Nav = ReadNavigator();
    TComponent* SearchOwner = nullptr;
    // Filter dialogs are looked for under the dataset, and created there; every other dialog kind
    // goes under the navigator.
    if (FStyle == nbsFilterDialog)
        SearchOwner = Nav->DataSource() ? Nav->DataSource()->DataSet() : nullptr;
    else
        SearchOwner = Nav;
    TClass DialogClass = DialogClassOf(FStyle);
    // No dialog of this kind is part of the program: the button has nothing to run.
    if (!DialogClass || !SearchOwner) return nullptr;
    // Reuses a dialog owned by SearchOwner that is bound to the same dataset and is of the wanted
    // class or a subclass of it.
    for (int I = 0; I < SearchOwner->ComponentCount(); ++I) {
        auto* D = dynamic_cast<TdaCustomDialog*>(SearchOwner->Components(I));
        if (D && D->GetPrimaryDataSet() == DataSet && D->InheritsFrom(DialogClass)) {
            WriteDialog(D);
            return FDialog;
        }
    }
    // The new dialog is owned by SearchOwner, not by the button, so WriteDialog never frees it
    // when the dialog is replaced.
    auto* D = dynamic_cast<TdaCustomDialog*>(DialogClass->Create(SearchOwner));
    if (!D) return nullptr;
    WriteDialog(D);
    // Sets a property only when the dialog publishes it and it holds an object; dialogs without it
    // are left alone.
    auto SetByName = [&](const String& Prop, TObject* Value) {
        const TPropInfo* Info = GetPropInfo(D, Prop);
        if (Info && PropType(D, Prop) == tkClass) SetObjectProp(D, Info, Value);
    };
    if (daIsKindOf(D, u"TdaSearchDialog"))
        SetByName(u"SearchTable", Nav->DataSource() ? Nav->DataSource()->DataSet() : nullptr);
    else
        SetByName(u"DataSource", Nav->DataSource());
    // Bound now: the dialog names its dataset, so the button's state is brought up to date.
    UpdateState(usOther);
    if (OnAfterCreateDialog) OnAfterCreateDialog(D);
    return FDialog;
}

// The base click runs first. Any exception from the action stops the repeat timer through the
// guard. A click that succeeds releases the guard, so a held button keeps repeating.
// GetDataSet(true) throws when there is no data source or no dataset.
void TdaNavButton::Click() {
    TdaSpeedButton::Click();
    TScopeExit StopOnFailure([&] { StopRepeat(); });
    TdaDBNavigator* Nav = ReadNavigator();
    TDataSet* DS = Nav->GetDataSet(true);
    switch (FStyle) {
    case nbsFirst:
        DS->First();
        break;
    case nbsPrior:
        DS->Prior();
        break;
    case nbsNext:
        DS->Next();
        break;
    case nbsLast:
        DS->Last();
        break;
    case nbsInsert:
        DS->Insert();
        break;
    case nbsDelete:
        // The user is asked only when noConfirmDelete is in the options; any answer but OK leaves
        // the record in place.
        if (Nav->Options().Contains(noConfirmDelete)) {
            if (MessageDlg(daGlobalIntl->Navigator()->ConfirmDeleteMessage, mtConfirmation, {mbOK, mbCancel},
                           0) != mrOk)
                break;
        }
        DS->Delete();
        break;
    case nbsEdit:
        DS->Edit();
        break;
    case nbsPost:
        DS->Post();
        break;
    case nbsCancel:
        DS->Cancel();
        break;
    case nbsRefresh:
        DS->Refresh();
        break;
    case nbsPriorPage:
        // std::abs makes the direction depend only on the button. With MoveBy -10, PriorPage still
        // moves back 10 rows.
        DS->MoveBy(-std::abs(Nav->MoveBy()));
        break;
    case nbsNextPage:
        DS->MoveBy(std::abs(Nav->MoveBy()));
        break;
    case nbsSaveBookmark: {
        // Save true stores the current position for this dataset; the bookmark returned is not
        // needed here.
        TBookmark B;
        Nav->FindBookmark(DS, true, B);
        break;
    }
    case nbsRestoreBookmark: {
        // An empty bookmark and an exception from GotoBookmark both count as failure. Then every
        // bookmark of the navigator's dataset is dropped, so a later state update disables the
        // restore button.
        bool Failed = false;
        try {
            TBookmark B;
            Nav->FindBookmark(DS, false, B);
            if (B.IsEmpty())
                Failed = true;
            else
                DS->GotoBookmark(B);
        } catch (const Exception&) {
            Failed = true;
        }
        if (Failed && Nav->DataSource()) Nav->DropBookmarks(Nav->DataSource()->DataSet());
        break;
    }
    case nbsFilterDialog:
    case nbsRecordViewDialog:
    case nbsLocateDialog:
    case nbsSearchDialog:
        // Finds or creates the dialog for this dataset and runs it; when no dialog class is
        // registered, nothing happens.
        if (TdaCustomDialog* D = GetDialog(DS)) D->Execute();
        break;
    case nbsCustom:
        break;
    }
    StopOnFailure.Release();
}

// The user's OnUpdateState runs first; if it throws, the update ends silently. If the handler
// changed Enabled, or the button is custom, the built-in rules are skipped and the handler's
// choice stays.
void TdaNavButton::UpdateState(TdaUpdateCause Cause) {
    const bool WasEnabled = Enabled();
    TdaDBNavigator* Nav = dynamic_cast<TdaDBNavigator*>(Parent());
    if (!Nav && FNavButtons) Nav = FNavButtons->Navigator();
    if (OnUpdateState) {
        try {
            OnUpdateState(Nav, this, Cause);
        } catch (...) {
            return;
        }
    }
    if (Cause == usDataChanged && OnRowChanged) OnRowChanged(this);
    if (Enabled() != WasEnabled || FStyle == nbsCustom) return;
    // Without a navigator, a data source or a dataset, the button is disabled.
    if (!Nav || !Nav->DataSource() || !Nav->DataSource()->DataSet()) {
        SetEnabled(false);
        return;
    }
    TDataSet* DS = Nav->DataSource()->DataSet();
    TDataLink* Link = Nav->DataLink();
    // Active requires both an open data link and an enabled navigator.
    const bool Active = Link->Active() && Nav->Enabled();
    const bool Editing = Link->Editing();
    bool E = false;
    switch (FStyle) {
    case nbsFirst:
    case nbsPrior:
    case nbsPriorPage:
        E = Active && !DS->Bof();
        break;
    case nbsNext:
    case nbsLast:
    case nbsNextPage:
        E = Active && !DS->Eof();
        break;
    case nbsInsert:
    case nbsRefresh:
        E = Active && DS->CanModify();
        break;
    case nbsDelete:
        // Bof and Eof both true means the dataset has no row to delete.
        E = Active && DS->CanModify() && !(DS->Bof() && DS->Eof());
        break;
    case nbsEdit:
        E = Active && DS->CanModify() && !Editing;
        break;
    case nbsPost:
    case nbsCancel:
        E = Active && DS->CanModify() && Editing;
        break;
    case nbsSaveBookmark:
        E = Active;
        break;
    case nbsRestoreBookmark: {
        // Editing changes leave the restore button's state as it is.
        if (Cause == usEditingChanged) return;
        TBookmark B;
        // Looks up the bookmark without saving one. The button is enabled only when a bookmark
        // exists and the dataset still accepts it as valid.
        Nav->FindBookmark(Nav->GetDataSet(true), false, B);
        E = !B.IsEmpty() && Active && DS->BookmarkValid(B);
        break;
    }
    case nbsFilterDialog:
    case nbsRecordViewDialog:
    case nbsLocateDialog:
    case nbsSearchDialog:
        // Enabled before any dialog is linked, and afterwards only while the dialog names a
        // primary dataset.
        E = Active && (!FDialog || FDialog->GetPrimaryDataSet());
        break;
    case nbsCustom:
        return;
    }
    SetEnabled(E);
}

// Does nothing during a tick, because the parked timer may be the one whose event is running.
void TdaNavButton::FreeSpentTimer() {
    if (FInTick || !FSpentTimer) return;
    delete FSpentTimer;
    FSpentTimer = nullptr;
}

// Any earlier timer is stopped and freed first. The first tick comes after InitialDelay, or 500 ms
// without a navigator; RepeatTimerTick then switches to the shorter Interval.
void TdaNavButton::StartRepeat() {
    FreeSpentTimer();
    if (!StyleRepeats(FStyle)) return;
    StopRepeat();
    FreeSpentTimer();
    auto* Nav = dynamic_cast<TdaDBNavigator*>(Parent());
    FTimer = new TTimer(this);
    FTimer->SetInterval(Nav ? Nav->RepeatInterval()->InitialDelay : 500);
    FTimer->OnTimer = [this](TObject* Sender) { RepeatTimerTick(Sender); };
    FTimer->SetEnabled(true);
    // Ended otherwise than by its release, the held button moves no more records.
    ArmPressEnd(this, [this] {
        StopRepeat();
        FreeSpentTimer();
    });
}

// FTimer is cleared before the timer is disabled and freed, so a call that re-enters finds nothing
// to stop.
void TdaNavButton::StopRepeat() {
    if (!FTimer) return;
    TTimer* T = FTimer;
    FTimer = nullptr;
    T->SetEnabled(false);
    // A timer may not go while its own tick runs: it goes at the next chance.
    if (FInTick) {
        delete FSpentTimer;
        FSpentTimer = T;
    } else {
        delete T;
    }
}

// Outer shows whether this is the outermost tick, so only that tick clears FInTick and the flag
// stays set through nested ticks. Once the left button is no longer down, the timer is stopped and
// the tick ends; otherwise the interval shortens and Click runs again.
void TdaNavButton::RepeatTimerTick(TObject*) {
    const bool Outer = !FInTick;
    FInTick = true;
    TScopeExit Done([&] {
        if (Outer) FInTick = false;
    });
    if (!ControlState().Contains(csLButtonDown)) StopRepeat();
    if (!FTimer) return;
    auto* Nav = dynamic_cast<TdaDBNavigator*>(Parent());
    FTimer->SetInterval(Nav ? Nav->RepeatInterval()->Interval : 100);
    Click();
}

// Starts the repeat after the base handling of the press, then repaints behind the button if the
// navigator is transparent.
void TdaNavButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TdaSpeedButton::MouseDown(Button, Shift, X, Y);
    StartRepeat();
    if (NavigatorPaintsTransparently()) PaintTransparentBackground();
}

// Both timers are stopped and freed before the base handler runs.
void TdaNavButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    StopRepeat();
    FreeSpentTimer();
    TdaSpeedButton::MouseUp(Button, Shift, X, Y);
    if (NavigatorPaintsTransparently()) PaintTransparentBackground();
}

// Coming back in while the left mouse button is still physically down (high bit of GetKeyState)
// starts repeating again. Otherwise a leftover csLButtonDown is cleared, so the button doesn't
// stay pressed.
void TdaNavButton::CMMouseEnter(TMessage& Message) {
    TdaSpeedButton::CMMouseEnter(Message);
    if (ControlState().Contains(csLButtonDown) && GetKeyState(VK_LBUTTON) < 0) {
        StartRepeat();
    } else {
        TControlState S = ControlState();
        S.Exclude(csLButtonDown);
        SetControlState(S);
    }
}

void TdaNavButton::CMMouseLeave(TMessage& Message) {
    TdaSpeedButton::CMMouseLeave(Message);
    // The pressed state is kept, so coming back in can start the repeat again.
    if (ControlState().Contains(csLButtonDown)) StopRepeat();
    if (Enabled() && NavigatorPaintsTransparently()) PaintTransparentBackground();
}

void TdaNavButton::CMEnabledChanged(TMessage& Message) {
    TdaSpeedButton::CMEnabledChanged(Message);
    if (NavigatorPaintsTransparently()) PaintTransparentBackground();
}

void TdaNavButton::WndProc(TMessage& Message) {
    auto* Nav = dynamic_cast<TdaDBNavigator*>(Parent());
    if (!Nav || !ComponentState().Contains(csDesigning)) {
        TdaSpeedButton::WndProc(Message);
        return;
    }
    // At design time the form designer acts on the navigator: presses go there, at the
    // navigator's coordinates. With Space held, left presses reach the button.
    const bool SpaceUp = GetKeyState(VK_SPACE) >= 0;
    auto AtNavigator = [&](UINT Msg) {
        // LParam holds the client position as two signed 16-bit halves. Adding the button's Left
        // and Top turns it into navigator coordinates; for example, (5, 3) on a button at Left 46,
        // Top 0 becomes (51, 3).
        const int X = short(Message.LParam & 0xFFFF) + Left(),
                  Y = short((Message.LParam >> 16) & 0xFFFF) + Top();
        Nav->Perform(Msg, Message.WParam, LPARAM((Y << 16) | (X & 0xFFFF)));
    };
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        // SpaceUp false means Space is held: the break passes the message to the button's base
        // handler.
        if (!SpaceUp) break;
        // The navigator gets the press as it came and then at its own coordinates. Mouse capture
        // is released if the navigator took it.
        Nav->Perform(Message.Msg, Message.WParam, Message.LParam);
        AtNavigator(WM_LBUTTONDOWN);
        if (GetCapture() == Nav->Handle()) ReleaseCapture();
        return;
    case WM_LBUTTONDBLCLK:
        if (!SpaceUp) break;
        AtNavigator(WM_LBUTTONDOWN);
        Nav->Perform(Message.Msg, Message.WParam, Message.LParam);
        Nav->Perform(Message.Msg, Message.WParam, Message.LParam);
        return;
    // Right presses always go to the navigator, whether or not Space is held.
    case WM_RBUTTONDOWN:
        AtNavigator(WM_LBUTTONDOWN);
        Nav->Perform(Message.Msg, Message.WParam, Message.LParam);
        return;
    default:
        break;
    }
    TdaSpeedButton::WndProc(Message);
}

// ---- TdaNavButtons ---------------------------------------------------------------------------------

TdaNavButtons::TdaNavButtons(TdaDBNavigator* ANavigator) : FNavigator(ANavigator) {}

TdaNavButtons::~TdaNavButtons() = default;

HRESULT TdaNavButtons::QueryInterface(const TGUID& IID, void*& Obj) {
    // IInterface and IdaCollection share the IdaCollection pointer. Unknown interfaces set Obj to
    // null, which gives E_NOINTERFACE.
    if (IID == IID_IInterface || IID == IID_IdaCollection)
        Obj = static_cast<IdaCollection*>(this);
    else if (IID == IID_IdaOrvelleDialogs)
        Obj = static_cast<IdaOrvelleDialogs*>(this);
    else
        Obj = nullptr;
    return Obj ? S_OK : E_NOINTERFACE;
}

void TdaNavButtons::SetDesigner(TControl* Designer) {
    // The set takes ownership of Designer; any designer held before is freed.
    FDesigner.reset(Designer);
}

// The count and the buttons are the navigator's child controls. ControlListChanged lets only nav
// buttons in, which the static_cast below relies on.
int TdaNavButtons::ReadCount() {
    return FNavigator->ControlCount();
}

TdaNavButton* TdaNavButtons::ReadButton(int Index) {
    if (Index < 0 || Index >= ReadCount()) throw EInvalidOperation(u"Index of Buttons[] out of range");
    return static_cast<TdaNavButton*>(FNavigator->Controls(Index));
}

// Invisible buttons are hidden only at run time; at design time every button counts.
bool TdaNavButtons::IsHidden(TdaNavButton* Button) {
    return !Button->Visible() && !FNavigator->ComponentState().Contains(csDesigning);
}

int TdaNavButtons::ReadVisibleCount() {
    int N = 0;
    for (int I = 0; I < ReadCount(); ++I)
        if (!IsHidden(ReadButton(I))) ++N;
    return N;
}

// Index counts only buttons that aren't hidden. For example, with A visible, B hidden and C
// visible, index 1 gives C.
TdaNavButton* TdaNavButtons::ReadVisibleButton(int Index) {
    int N = 0;
    for (int I = 0; I < ReadCount(); ++I) {
        TdaNavButton* B = ReadButton(I);
        if (IsHidden(B)) continue;
        if (N++ == Index) return B;
    }
    throw EInvalidOperation(u"Index of VisibleButtons[] out of range");
}

// Nested lock: while it is above zero, UpdateButtonsPos and AlignControls return at once, and Add
// doesn't resize the navigator.
void TdaNavButtons::BeginUpdate() {
    ++FUpdateLock;
}

void TdaNavButtons::EndUpdate() {
    --FUpdateLock;
}

// Picks the visible button with the largest right edge; on a tie the earlier one stays. With no
// visible button the result is null.
TdaNavButton* TdaNavButtons::RightmostButton() {
    TdaNavButton* Result = nullptr;
    for (int I = 0; I < ReadVisibleCount(); ++I) {
        TdaNavButton* B = ReadVisibleButton(I);
        if (!Result || B->Left() + B->Width() > Result->Left() + Result->Width()) Result = B;
    }
    return Result;
}

TdaNavButton* TdaNavButtons::LowestButton() {
    TdaNavButton* Result = nullptr;
    for (int I = 0; I < ReadVisibleCount(); ++I) {
        TdaNavButton* B = ReadVisibleButton(I);
        if (!Result || B->Top() + B->Height() > Result->Top() + Result->Height()) Result = B;
    }
    return Result;
}

// Negative coordinates are clamped to 0. The result is the first other shown button under the
// point, or null when the point lies past the last shown button, or else Excluded.
TdaNavButton* TdaNavButtons::ButtonAt(TdaNavButton* Excluded, int X, int Y) {
    const TPoint P(std::max(X, 0), std::max(Y, 0));
    TdaNavButton* Last = nullptr;
    for (int I = 0; I < ReadCount(); ++I) {
        TdaNavButton* B = ReadButton(I);
        if (B == Excluded || IsHidden(B)) continue;
        Last = B;
        if (PtInRect(B->BoundsRect(), P)) return B;
    }
    // Past the last button (right of it on its line, or below it): no button.
    if (Last &&
        ((P.X >= Last->Left() + Last->Width() && P.Y >= Last->Top()) || P.Y >= Last->Top() + Last->Height()))
        return nullptr;
    return Excluded;
}

// The button is owned by the navigator's owner, so it belongs to the form. It is built under the
// lock so that SetParent, SetIndex and SetStyle don't each lay the buttons out.
TdaNavButton* TdaNavButtons::Add(TdaNavButtonStyle AStyle, TComponent* AComponent) {
    TdaNavButton* B = nullptr;
    {
        BeginUpdate();
        TScopeExit Done([this] { EndUpdate(); });
        B = new TdaNavButton(FNavigator->Owner());
        B->SetNavButtons(this);
        B->SetParent(FNavigator);
        // Once SetParent has inserted it, the button is already last; this index keeps it there.
        B->SetIndex(ReadCount() - 1);
        B->SetStyle(AStyle);
        B->SetFlat(FNavigator->Flat());
        if (IsDialogStyle(AStyle)) B->SetDialog(dynamic_cast<TdaCustomDialog*>(AComponent));
        String Hint;
        B->GetDefaultHint(Hint);
        B->SetHint(Hint);
        if (FNavigator->ComponentState().Contains(csDesigning)) B->SetDefaultName();
        B->UpdateState(usOther);
    }
    // Lays the buttons out after the lock is released; while a caller still holds its own lock,
    // this returns at once.
    UpdateButtonsPos();
    // A new button that falls outside the navigator grows it, unless a caller still holds the
    // lock. asSizeNavigator stretches the navigator across the layout to the button's far edge;
    // every other mode calls SizeToButtons.
    if (!B->IsVisible() && FUpdateLock == 0) {
        if (FNavigator->AutosizeStyle() == asSizeNavigator) {
            if (FNavigator->Layout() == nlHorizontal)
                FNavigator->SetHeight(B->Top() + B->Height());
            else
                FNavigator->SetWidth(B->Left() + B->Width());
        } else {
            FNavigator->SizeToButtons();
        }
    }
    return B;
}

void TdaNavButtons::AddOrvelleDialogs() {
    {
        BeginUpdate();
        TScopeExit Done([this] { EndUpdate(); });
        for (TdaNavButtonStyle S : {nbsFilterDialog, nbsRecordViewDialog, nbsLocateDialog, nbsSearchDialog})
            Add(S);
    }
    UpdateButtonsRect();
}

// Deletes from the end. Each deletion takes the control out of the navigator, so the count falls
// until it reaches 0.
void TdaNavButtons::Clear() {
    while (ReadCount() > 0)
        delete ReadButton(ReadCount() - 1);
}

// Builds the default set in this order; dialog buttons are not part of it.
void TdaNavButtons::CreateDefaultButtons() {
    BeginUpdate();
    TScopeExit Done([this] { EndUpdate(); });
    for (TdaNavButtonStyle S :
         {nbsFirst, nbsPriorPage, nbsPrior, nbsNext, nbsNextPage, nbsLast, nbsInsert, nbsDelete, nbsEdit,
          nbsPost, nbsCancel, nbsRefresh, nbsSaveBookmark, nbsRestoreBookmark})
        Add(S);
}

// Shows the first button of the style. With no such button, a new one goes at the position given
// by the style's numeric value.
void TdaNavButtons::ShowStyle(TdaNavButtonStyle Style) {
    for (int I = 0; I < ReadCount(); ++I)
        if (ReadButton(I)->Style() == Style) {
            ReadButton(I)->SetVisible(true);
            return;
        }
    Add(Style)->SetIndex(Style);
}

// Hides every button of the style, not only the first one.
void TdaNavButtons::HideStyle(TdaNavButtonStyle Style) {
    for (int I = 0; I < ReadCount(); ++I)
        if (ReadButton(I)->Style() == Style) ReadButton(I)->SetVisible(false);
}

// When the buttons fill the navigator, their sizes are set before their positions. Otherwise the
// positions come first, and the navigator is then sized around them.
void TdaNavButtons::UpdateButtonsRect() {
    if (FNavigator->AutosizeStyle() == asSizeNavButtons) {
        FNavigator->SizeToButtons();
        UpdateButtonsPos();
    } else {
        UpdateButtonsPos();
        FNavigator->SizeToButtons();
    }
}

// Flows the buttons from the border inward along the layout and wraps when the next button would
// pass the navigator's edge or has LineBreak set. For example, with border 0, width 100 and
// 25-pixel buttons, the fourth button sits at x 75 and the fifth wraps to x 0, y 25. The lock
// makes the AlignControls calls caused by SetBounds return early.
void TdaNavButtons::UpdateButtonsPos() {
    if (FNavigator->ComponentState().Contains(csDestroying) || FUpdateLock > 0) return;
    BeginUpdate();
    TScopeExit Done([this] { EndUpdate(); });
    const bool Designing = FNavigator->ComponentState().Contains(csDesigning);
    const int B = FNavigator->BorderSize();
    int X = B, Y = B;
    TdaNavButton* Previous = nullptr;
    for (int I = 0; I < ReadCount(); ++I) {
        TdaNavButton* Btn = ReadButton(I);
        if (!Designing && !Btn->Visible()) continue;
        // A line steps by the previous button's thickness; before the first button, the button's
        // own thickness is used.
        const TdaNavButton* Ref = Previous ? Previous : Btn;
        if (FNavigator->Layout() == nlHorizontal) {
            if (X + Btn->Width() > FNavigator->Width() || Btn->LineBreak()) {
                X = B;
                Y += Ref->Height();
            }
        } else if (Y + Btn->Height() > FNavigator->Height() || Btn->LineBreak()) {
            Y = B;
            X += Ref->Width();
        }
        Btn->SetBounds(X, Y, Btn->Width(), Btn->Height());
        if (FNavigator->Layout() == nlHorizontal)
            X += Btn->Width();
        else
            Y += Btn->Height();
        Previous = Btn;
    }
}

void TdaNavButtons::UpdateButtonsState(TdaUpdateCause Cause) {
    for (int I = 0; I < ReadCount(); ++I)
        ReadButton(I)->UpdateState(Cause);
}

// ---- TdaNavDataLink ------------------------------------------------------------------------------

void TdaNavDataLink::EditingChanged() {
    // Each data-link event is forwarded only while a navigator is attached.
    if (FNavigator) FNavigator->EditingChanged();
}

void TdaNavDataLink::DataSetChanged() {
    if (FNavigator) FNavigator->DataChanged();
}

void TdaNavDataLink::ActiveChanged() {
    if (FNavigator) FNavigator->ActiveChanged();
}

// ---- TdaNavRepeatInterval -------------------------------------------------------------------------

void TdaNavRepeatInterval::Published(TPublisher<TdaNavRepeatInterval>& P) {
    P.Property(u"InitialDelay", &TdaNavRepeatInterval::InitialDelay);
    P.Property(u"Interval", &TdaNavRepeatInterval::Interval);
}

void TdaNavRepeatInterval::Assign(TPersistent* Source) {
    // Copies both timings from another repeat interval; any other source goes to the base Assign.
    if (auto* S = dynamic_cast<TdaNavRepeatInterval*>(Source)) {
        InitialDelay = S->InitialDelay;
        Interval = S->Interval;
    } else {
        TPersistent::Assign(Source);
    }
}

// ---- TdaDBNavigator --------------------------------------------------------------------------------

TdaDBNavigator::TdaDBNavigator(TComponent* AOwner)
    : TdaCustomTransparentPanel(AOwner), FButtons(std::make_unique<TdaNavButtons>(this)),
      FDataLink(std::make_unique<TdaNavDataLink>(this)),
      FRepeatInterval(std::make_unique<TdaNavRepeatInterval>()) {
    // The panel takes no dropped controls and no caption; buttons are added only through the set.
    TControlStyle S = ControlStyle();
    S.Exclude(csAcceptsControls);
    S.Exclude(csSetCaption);
    SetControlStyle(S);
    // Width 1 marks a navigator whose buttons were never laid out.
    SetBounds(Left(), Top(), 1, Height());
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
    // These match the defaults given in Published.
    FMoveBy = 10;
    FOptions = {noConfirmDelete};
    FFlat = true;
}

TdaDBNavigator::~TdaDBNavigator() {
    // The buttons still ask their set while they go.
    while (ControlCount() > 0)
        delete Controls(ControlCount() - 1);
    FDataLink.reset();
    FButtons.reset();
    FRepeatInterval.reset();
    // Frees each saved bookmark record before the list entry is removed.
    while (FBookmarks.Count() > 0) {
        delete BookmarkAt(FBookmarks.Count() - 1);
        FBookmarks.Delete(FBookmarks.Count() - 1);
    }
}

void TdaDBNavigator::Published(TPublisher<TdaDBNavigator>& P) {
    P.Property(u"AutosizeStyle", &TdaDBNavigator::AutosizeStyle, &TdaDBNavigator::SetAutosizeStyle)
        .Default(asSizeNavigator);
    // The buttons are the form's own components in a form definition.
    P.Property(u"Buttons", &TdaDBNavigator::Buttons).Stored(false);
    P.Property(u"DataSource", &TdaDBNavigator::DataSource, &TdaDBNavigator::SetDataSource);
    P.Property(u"Flat", &TdaDBNavigator::Flat, &TdaDBNavigator::SetFlat).Default(true);
    P.Property(u"ImageList", &TdaDBNavigator::ImageList, &TdaDBNavigator::SetImageList);
    P.Property(u"Layout", &TdaDBNavigator::Layout, &TdaDBNavigator::SetLayout).Default(nlHorizontal);
    P.Property(u"MoveBy", &TdaDBNavigator::MoveBy, &TdaDBNavigator::SetMoveBy).Default(10);
    P.Property(u"Options", &TdaDBNavigator::Options, &TdaDBNavigator::SetOptions)
        .Default(TdaNavOptions{noConfirmDelete});
    P.Property(u"RepeatInterval", &TdaDBNavigator::RepeatInterval, &TdaDBNavigator::SetRepeatInterval);
    P.Property(u"TransparentClearsBackground", &TdaDBNavigator::TransparentClearsBackground,
               &TdaDBNavigator::SetTransparentClearsBackground)
        .Default(false);
    P.Property(u"DisableThemes", &TdaDBNavigator::DisableThemes, &TdaDBNavigator::SetDisableThemes)
        .Default(false);
    // The panel's bevels, which the navigator starts without.
    P.Property(u"BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner).Default(bvNone);
    P.Property(u"BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter).Default(bvNone);
    P.Property(u"Transparent", &TdaDBNavigator::Transparent, &TdaDBNavigator::SetTransparent).Default(false);
}

// Built once. For each style from nbsFirst up to but not including nbsCustom, it adds the enabled
// bitmap and then the disabled one, the pairs SetDefaultGlyph indexes by twice the style. Olive is
// masked out as transparent.
TCustomImageList* TdaDBNavigator::GlyphList() {
    auto& List = GlyphListHolder();
    if (!List) {
        List = std::make_unique<TCustomImageList>(18, 18);
        for (int S = nbsFirst; S < nbsCustom; ++S)
            for (bool Enabled : {true, false}) {
                TBitmap B;
                MakeGlyph(&B, static_cast<TdaNavButtonStyle>(S), Enabled);
                List->AddMasked(&B, clOlive);
            }
    }
    return List.get();
}

void TdaDBNavigator::SetDisableThemes(bool Value) {
    if (Value == FDisableThemes) return;
    FDisableThemes = Value;
    Invalidate();
}

// With Raise false, a missing data source or dataset gives null instead of an exception.
TDataSet* TdaDBNavigator::GetDataSet(bool Raise) {
    if (!FDataSource) {
        if (Raise) throw EInvalidOperation(u"Error, DataSource not assigned");
        return nullptr;
    }
    if (!FDataSource->DataSet()) {
        if (Raise) throw EInvalidOperation(u"Field '%s' has no dataset");
        return nullptr;
    }
    return FDataSource->DataSet();
}

// The free notification lets Notification clear a data source that is destroyed. The data link
// follows the new source, and every button works out its state again.
void TdaDBNavigator::WriteDataSource(TDataSource* Value) {
    if (FDataSource && FDataSource != Value) FDataSource->RemoveFreeNotification(this);
    if (Value) Value->FreeNotification(this);
    FDataSource = Value;
    FDataLink->SetDataSource(Value);
    FButtons->UpdateButtonsState(usOther);
}

// A null component is ignored. A component without a data source changes the navigator only when
// AllowNil is true, and then clears its data source.
void TdaDBNavigator::SetDataSourceFromComponent(TComponent* Component, bool AllowNil) {
    if (!Component) return;
    auto* DS = dynamic_cast<TDataSource*>(daGetDataSource(Component));
    if (DS || AllowNil) WriteDataSource(DS);
}

void TdaDBNavigator::WriteFlat(bool Value) {
    FFlat = Value;
    for (int I = 0; I < FButtons->Count(); ++I)
        FButtons->Buttons(I)->SetFlat(Value);
}

bool TdaDBNavigator::ReadShowHint() {
    return TdaCustomTransparentPanel::ShowHint();
}

void TdaDBNavigator::WriteShowHint(bool Value) {
    TdaCustomTransparentPanel::SetShowHint(Value);
    for (int I = 0; I < FButtons->Count(); ++I)
        FButtons->Buttons(I)->SetShowHint(Value);
}

// Only buttons with a user image (ImageIndex 0 or more) switch to the new list; buttons with a
// built-in glyph report -1 and keep the glyph list.
void TdaDBNavigator::WriteImageList(TCustomImageList* Value) {
    if (FImageList && FImageList != Value) FImageList->RemoveFreeNotification(this);
    FImageList = Value;
    if (Value) Value->FreeNotification(this);
    for (int I = 0; I < FButtons->Count(); ++I) {
        TdaNavButton* B = FButtons->Buttons(I);
        if (B->ImageIndex() >= 0) B->SetImageList(Value);
    }
}

void TdaDBNavigator::WriteLayout(TdaNavLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    FButtons->UpdateButtonsRect();
}

void TdaDBNavigator::WriteAutosizeStyle(TdaNavAutoSizeStyle Value) {
    if (Value == FAutosizeStyle) return;
    FAutosizeStyle = Value;
    FButtons->UpdateButtonsRect();
}

void TdaDBNavigator::WriteOptions(TdaNavOptions Value) {
    FOptions = Value;
}

void TdaDBNavigator::WriteMoveBy(int Value) {
    if (Value == FMoveBy) return;
    FMoveBy = Value;
    for (int I = 0; I < FButtons->Count(); ++I) {
        TdaNavButton* B = FButtons->Buttons(I);
        // Each page button's current hint is used as the format string for the new value.
        if (B->Style() == nbsPriorPage || B->Style() == nbsNextPage) B->SetHint(Format(B->Hint(), {Value}));
    }
}

// Collects the styles of visible, non-custom buttons; duplicates collapse into one member of the
// set.
TdaNavButtonNavStylesEx TdaDBNavigator::ReadVisibleButtons() {
    TdaNavButtonNavStylesEx Result;
    for (int I = 0; I < FButtons->Count(); ++I) {
        TdaNavButton* B = FButtons->Buttons(I);
        if (B->Style() != nbsCustom && B->Visible()) Result.Include(B->Style());
    }
    return Result;
}

// Ignored while loading. An empty navigator first gets the default buttons; then each built-in
// style is shown or hidden, and ShowStyle creates a button for a style that has none.
void TdaDBNavigator::WriteVisibleButtons(TdaNavButtonNavStylesEx Value) {
    if (ComponentState().Contains(csLoading)) return;
    if (FButtons->Count() == 0) FButtons->CreateDefaultButtons();
    for (int S = nbsFirst; S < nbsCustom; ++S) {
        const auto Style = static_cast<TdaNavButtonStyle>(S);
        if (Value.Contains(Style))
            FButtons->ShowStyle(Style);
        else
            FButtons->HideStyle(Style);
    }
    FButtons->UpdateButtonsRect();
}

// One pixel per bevel that is switched on, so 0, 1 or 2.
int TdaDBNavigator::BorderSize() {
    return (BevelInner() != bvNone ? 1 : 0) + (BevelOuter() != bvNone ? 1 : 0);
}

// Sum of the widths of the buttons that aren't hidden; the first paint uses it to size a navigator
// that was never laid out.
int TdaDBNavigator::ButtonsWidth() {
    int W = 0;
    for (int I = 0; I < FButtons->Count(); ++I)
        if (!FButtons->IsHidden(FButtons->Buttons(I))) W += FButtons->Buttons(I)->Width();
    return W;
}

void TdaDBNavigator::SizeToButtons() {
    // With no visible button, the navigator keeps its size.
    if (FButtons->VisibleCount() == 0) return;
    const int B = BorderSize();
    if (FAutosizeStyle == asSizeNavigator) {
        TdaNavButton* R = FButtons->RightmostButton();
        TdaNavButton* L = FButtons->LowestButton();
        // The navigator reaches to the rightmost button's right edge and the lowest button's
        // bottom edge, plus the border.
        SetBounds(Left(), Top(), B + R->Left() + R->Width(), B + L->Top() + L->Height());
        return;
    }
    if (FAutosizeStyle != asSizeNavButtons) return;
    // Lines end before each button with a line break; along a line its extent is shared by its
    // buttons, across the lines the other extent is shared by the lines; the first parts get
    // the pixels left over.
    std::vector<std::vector<TdaNavButton*>> Lines(1);
    for (int I = 0; I < FButtons->VisibleCount(); ++I) {
        TdaNavButton* Btn = FButtons->VisibleButtons(I);
        // A line break on the very first button starts no empty line.
        if (Btn->LineBreak() && !Lines.back().empty()) Lines.emplace_back();
        Lines.back().push_back(Btn);
    }
    const bool Horizontal = FLayout == nlHorizontal;
    const int Along = (Horizontal ? Width() : Height()) - 2 * B;
    const int Across = (Horizontal ? Height() : Width()) - 2 * B;
    const int LineCount = int(Lines.size());
    // The lock makes the AlignControls calls caused by SetBounds skip their layout pass.
    FButtons->BeginUpdate();
    TScopeExit Done([this] { FButtons->EndUpdate(); });
    int Cross = B;
    for (int L = 0; L < LineCount; ++L) {
        // For example, 25 pixels across 2 lines give 13 and 12, and 100 pixels along a line of 3
        // buttons give 34, 33 and 33.
        const int Thick = Across / LineCount + (L < Across % LineCount ? 1 : 0);
        const int N = int(Lines[L].size());
        int Pos = B;
        for (int K = 0; K < N; ++K) {
            const int Len = Along / N + (K < Along % N ? 1 : 0);
            if (Horizontal)
                Lines[L][K]->SetBounds(Pos, Cross, Len, Thick);
            else
                Lines[L][K]->SetBounds(Cross, Pos, Thick, Len);
            Pos += Len;
        }
        Cross += Thick;
    }
}

// Searches the newest entries first, for the first entry of this dataset with a bookmark the
// dataset still accepts. With Save, a matching entry's bookmark is freed and replaced by the
// current position.
void TdaDBNavigator::FindBookmark(TDataSet* DataSet, bool Save, TBookmark& Bookmark) {
    Bookmark = TBookmark();
    if (!DataSet) return;
    for (int I = FBookmarks.Count() - 1; I >= 0; --I) {
        TdaNavBookmark* E = BookmarkAt(I);
        if (E->DataSet != DataSet) continue;
        if (Save) {
            DataSet->FreeBookmark(E->Bookmark);
            E->Bookmark = DataSet->GetBookmark();
            FButtons->UpdateButtonsState(usOther);
        }
        Bookmark = E->Bookmark;
        // An empty or invalid bookmark is dropped from the result, and the search goes on with
        // older entries.
        if (!Bookmark.IsEmpty() && DataSet->BookmarkValid(Bookmark)) return;
        Bookmark = TBookmark();
    }
    // When no valid entry exists, saving adds a new one. A free notification on the dataset lets
    // Notification drop its bookmarks once it is destroyed.
    if (Save) {
        Bookmark = DataSet->GetBookmark();
        DataSet->FreeNotification(this);
        FBookmarks.Add(new TdaNavBookmark(DataSet, Bookmark));
        FButtons->UpdateButtonsState(usOther);
    }
}

void TdaDBNavigator::DropBookmarks(TDataSet* DataSet) {
    // Walks backwards so that deleting an entry doesn't skip the next one.
    for (int I = FBookmarks.Count() - 1; I >= 0; --I) {
        TdaNavBookmark* E = BookmarkAt(I);
        if (E->DataSet != DataSet) continue;
        FBookmarks.Delete(I);
        delete E;
    }
}

void TdaDBNavigator::DataChanged() {
    FButtons->UpdateButtonsState(usDataChanged);
}

void TdaDBNavigator::EditingChanged() {
    FButtons->UpdateButtonsState(usEditingChanged);
}

void TdaDBNavigator::ActiveChanged() {
    // When the linked dataset is no longer active, its saved bookmarks are dropped before the
    // buttons work out their state.
    if (FDataSource && FDataSource->DataSet() && !FDataSource->DataSet()->Active())
        DropBookmarks(FDataSource->DataSet());
    FButtons->UpdateButtonsState(usActiveChanged);
}

void TdaDBNavigator::ControlListChanged(TControl* Control, bool Inserting) {
    auto* B = dynamic_cast<TdaNavButton*>(Control);
    // The base handler has already updated the control list when this runs; inserting anything but
    // a nav button throws.
    if (Inserting && !B)
        throw EInvalidOperation(u"TdaDBNavigator only accepts controls derived from TdaNavButton");
    if (!B) return;
    if (Inserting)
        FButtons->ButtonInserted(B);
    else
        FButtons->ButtonRemoved(B);
}

void TdaDBNavigator::Loaded() {
    TdaCustomTransparentPanel::Loaded();
    // Pushes the streamed Flat and ImageList values to the buttons now that they are all loaded.
    WriteFlat(FFlat);
    WriteImageList(FImageList);
}

void TdaDBNavigator::SetName(const String& Value) {
    const String Old = Name();
    TdaCustomTransparentPanel::SetName(Value);
    // The buttons are renamed only when there was an old name and it really changes.
    if (Old.empty() || Old == Value) return;
    for (int I = 0; I < FButtons->Count(); ++I) {
        TdaNavButton* B = FButtons->Buttons(I);
        // Buttons whose names start with the old name take the new one. For example, renaming Nav1
        // to NavMain turns "Nav1Insert" into "NavMainInsert".
        if (B->Name().compare(0, Old.size(), Old) == 0) B->SetName(Value + B->Name().substr(Old.size()));
    }
}

void TdaDBNavigator::Notification(TComponent* AComponent, TOperation Operation) {
    TdaCustomTransparentPanel::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FDataSource) WriteDataSource(nullptr);
    // A dataset that is going loses its bookmarks. The image list is only forgotten; the buttons
    // are left as they are.
    if (auto* DS = dynamic_cast<TDataSet*>(AComponent)) DropBookmarks(DS);
    if (AComponent == FImageList) FImageList = nullptr;
}

void TdaDBNavigator::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        // InPaint stops a paint that arrives while the default buttons are being created from
        // going through again.
        if (InPaint) return;
        if (FButtons->Count() == 0) {
            {
                TValueScope<bool> Painting(InPaint, true);
                FButtons->CreateDefaultButtons();
            }
            // A width of 1 is the constructor's mark: the navigator then takes the total button
            // width and the first button's height. Otherwise the buttons are laid out normally.
            if (Width() == 1 && FButtons->Count() > 0)
                SetBounds(Left(), Top(), ButtonsWidth(), FButtons->Buttons(0)->Height());
            else
                FButtons->UpdateButtonsRect();
        }
        break;
    case CM_ENABLEDCHANGED:
        TdaCustomTransparentPanel::WndProc(Message);
        // Every button follows the navigator's Enabled. When enabled, the data rules then disable
        // the buttons that can't act.
        for (int I = 0; I < FButtons->Count(); ++I)
            FButtons->Buttons(I)->SetEnabled(Enabled());
        if (Enabled()) FButtons->UpdateButtonsState(usOther);
        return;
    case CM_DIALOGCHAR:
        if (Parent() && Parent()->Showing()) {
            for (int I = 0; I < FButtons->Count(); ++I) {
                TdaNavButton* B = FButtons->Buttons(I);
                // Clicks the first enabled, visible button whose caption has the pressed
                // accelerator, and marks the message as handled.
                if (B->Enabled() && B->Visible() && IsAccel(Word(Message.WParam), B->Caption())) {
                    B->Click();
                    Message.Result = 1;
                    return;
                }
            }
        }
        break;
    case CM_CONTROLLISTCHANGE: {
        // The base class updates the control list first; ControlListChanged then checks the
        // control and updates the set.
        TdaCustomTransparentPanel::WndProc(Message);
        auto& M = reinterpret_cast<TCMControlListChange&>(Message);
        ControlListChanged(M.Control(), M.Inserting());
        return;
    }
    default:
        break;
    }
    TdaCustomTransparentPanel::WndProc(Message);
}

void TdaDBNavigator::AlignControls(TControl* AControl, TRect& Rect) {
    if (FButtons->UpdateLock() > 0) return;
    if (ComponentState().Contains(csDesigning)) {
        // At design time, when a button is moved or resized, every button takes its thickness
        // across the layout. The moved button then takes the index of the button under its
        // top-left corner, or the last index when nothing is there.
        if (auto* Moved = dynamic_cast<TdaNavButton*>(AControl)) {
            FButtons->BeginUpdate();
            {
                TScopeExit Done([this] { FButtons->EndUpdate(); });
                for (int I = 0; I < FButtons->Count(); ++I) {
                    TdaNavButton* B = FButtons->Buttons(I);
                    if (FLayout == nlHorizontal)
                        B->SetHeight(Moved->Height());
                    else
                        B->SetWidth(Moved->Width());
                }
            }
            TdaNavButton* Under = FButtons->ButtonAt(Moved, Moved->Left(), Moved->Top());
            Moved->SetIndex(Under && Under != Moved ? Under->Index() : FButtons->Count() - 1);
        }
    }
    FButtons->UpdateButtonsRect();
    TdaCustomTransparentPanel::AlignControls(AControl, Rect);
}

void TdaDBNavigator::CreateWnd() {
    // At design time, unnamed buttons get default names before the window exists.
    if (ComponentState().Contains(csDesigning))
        for (int I = 0; I < FButtons->Count(); ++I)
            FButtons->Buttons(I)->SetDefaultName();
    // Sets the data source again, so the link and the button states match it once the window is
    // created; the buttons are then placed and the navigator sized before the base creates the
    // window.
    WriteDataSource(FDataSource);
    FButtons->UpdateButtonsPos();
    SizeToButtons();
    TdaCustomTransparentPanel::CreateWnd();
}
