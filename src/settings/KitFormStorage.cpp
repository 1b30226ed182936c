/*
 * Saves and restores a form's window state, size, location, active control and a version number
 * through a TKitCustomAppStorage, under a path in which %FORM_NAME% becomes the form's name.
 * TKitFormPlacement swaps in its own OnShow, OnCloseQuery and OnDestroy handlers, which chain to
 * the saved ones: the first show restores, and an allowed close or the form's destruction saves. A
 * window hook answers WM_GETMINMAXINFO from the eight TKitWinMinMaxInfo values, or pins the
 * current size when PreventResize is on. TKitFormStorage adds the owner's component properties
 * named in StoredProps and a collection of named TKitStoredValue items, and it writes them only
 * after they have been read.
 */
#include "settings/KitFormStorage.h"

#include "settings/KitAppIniStorage.h"
#include "settings/KitPropStorage.h"
#include "settings/UtilConvert.h"

#include "platform/base/DateTime.h"
#include "platform/base/Filer.h"
#include "platform/base/Files.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Barrier.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

// Matched case-insensitively and replaced by the form's Name; only its first occurrence in the
// path is expanded.
const String FormNameMacro = u"%FORM_NAME%";
// Integer key that is written on save unless VersionCheck is fpvcNocheck, and compared with
// Version on restore.
const String FormVersionKey = u"FormVersion";
// Key that holds the Name of the form's active control, kept beside the placement values.
const String ActiveControlKey = u"ActiveControl";

} // namespace

// ---- TKitWinMinMaxInfo ------------------------------------------------------------------------

int& TKitWinMinMaxInfo::Member(int Index) {
    // Maps the published order of the eight values to fields. Within each size pair the height (Y)
    // comes before the width (X), so index 2 is ptMaxSize.Y and index 3 is ptMaxSize.X. Any index
    // other than 0 to 6 reaches ptMinTrackSize.X.
    TMinMaxInfo& I = FMinMaxInfo;
    switch (Index) {
    case 0:
        return I.ptMaxPosition.X;
    case 1:
        return I.ptMaxPosition.Y;
    case 2:
        return I.ptMaxSize.Y;
    case 3:
        return I.ptMaxSize.X;
    case 4:
        return I.ptMaxTrackSize.Y;
    case 5:
        return I.ptMaxTrackSize.X;
    case 6:
        return I.ptMinTrackSize.Y;
    default:
        return I.ptMinTrackSize.X;
    }
}

int TKitWinMinMaxInfo::GetMinMaxInfo(int Index) const {
    // Reuses the non-const mapping; the reference is only read here.
    return const_cast<TKitWinMinMaxInfo*>(this)->Member(Index);
}

void TKitWinMinMaxInfo::SetMinMaxInfo(int Index, int Value) {
    // An unchanged value returns before the owner is told, so repeated sets do not rerun
    // AdjustMaximizedPosition and UpdateWindowHook.
    if (Member(Index) == Value) return;
    Member(Index) = Value;
    if (FOwner) FOwner->MinMaxInfoChanged();
}

// All eight at zero is the "not set" state. AdjustMaximizedPosition then moves the maximised
// position itself, and PlacementMessage only zeroes ptMaxPosition.
bool TKitWinMinMaxInfo::DefaultMinMaxInfo() const {
    for (int I = 0; I < 8; ++I)
        if (GetMinMaxInfo(I) != 0) return false;
    return true;
}

void TKitWinMinMaxInfo::Assign(TPersistent* Source) {
    // The whole structure is copied and the owner is told once, not once per value.
    if (auto* S = dynamic_cast<TKitWinMinMaxInfo*>(Source)) {
        FMinMaxInfo = S->FMinMaxInfo;
        if (FOwner) FOwner->MinMaxInfoChanged();
        return;
    }
    TPersistent::Assign(Source);
}

void TKitWinMinMaxInfo::Published(TPublisher<TKitWinMinMaxInfo>& P) {
    using M = TKitWinMinMaxInfo;
    // Default(0) matches the "not set" state, so zero values are not written to the form
    // definition.
    P.Property(u"MaxPosLeft", &M::MaxPosLeft, &M::SetMaxPosLeft).Default(0);
    P.Property(u"MaxPosTop", &M::MaxPosTop, &M::SetMaxPosTop).Default(0);
    P.Property(u"MaxSizeHeight", &M::MaxSizeHeight, &M::SetMaxSizeHeight).Default(0);
    P.Property(u"MaxSizeWidth", &M::MaxSizeWidth, &M::SetMaxSizeWidth).Default(0);
    P.Property(u"MaxTrackHeight", &M::MaxTrackHeight, &M::SetMaxTrackHeight).Default(0);
    P.Property(u"MaxTrackWidth", &M::MaxTrackWidth, &M::SetMaxTrackWidth).Default(0);
    P.Property(u"MinTrackHeight", &M::MinTrackHeight, &M::SetMinTrackHeight).Default(0);
    P.Property(u"MinTrackWidth", &M::MinTrackWidth, &M::SetMinTrackWidth).Default(0);
}

// ---- TKitFormPlacement ------------------------------------------------------------------------

TKitFormPlacement::TKitFormPlacement(TComponent* AOwner)
    : TKitComponent(AOwner), FWinMinMaxInfo(std::make_unique<TKitWinMinMaxInfo>(this)),
      FWinHook(new TKitWindowHook(this)) {
    // Only a form owner starts with state, size and location; any other owner starts with no
    // options.
    if (dynamic_cast<TCustomForm*>(AOwner)) FOptions = {fpState, fpSize, fpLocation};
    // PlacementMessage sees messages only while the hook has a control. UpdateWindowHook sets one
    // only when resizing is prevented or limits are given.
    FWinHook->SetAfterMessage(
        [this](TObject* Sender, TMessage& Msg, bool& Handled) { PlacementMessage(Sender, Msg, Handled); });
}

TKitFormPlacement::~TKitFormPlacement() {
    // Hooks are installed only outside design mode, because Loaded returns early there, so only
    // then are they taken down. The form gets back the handlers saved in HookFormEvents.
    if (!Designing()) {
        FWinHook->SetControl(nullptr);
        UnhookFormEvents();
    }
}

void TKitFormPlacement::SetAppStorage(TKitCustomAppStorage* Value) {
    SwapComponentReference(this, Value, FAppStorage);
}

void TKitFormPlacement::Notification(TComponent* AComponent, TOperation Operation) {
    TKitComponent::Notification(AComponent, Operation);
    // Once the storage goes away, every Read answers its default, writes are dropped and
    // SaveFormPlacement returns at once.
    if (Operation == opRemove && AComponent == FAppStorage) FAppStorage = nullptr;
}

void TKitFormPlacement::SetAppStoragePath(const String& Value) {
    // The text as set is kept for publishing, while the working path gets a trailing backslash and
    // its macro expanded. For example, "Forms\%FORM_NAME%" becomes "Forms\%FORM_NAME%\" and then
    // "Forms\Main\" for a form named Main. While loading, expansion waits for Loaded, when the
    // form's name is known.
    FAppStoragePathAsSet = Value;
    String Path = Value;
    if (!Path.empty() && Path.back() != u'\\') Path += u'\\';
    FAppStoragePath = Path;
    if (!Designing() && !Loading()) ExpandFormNameMacro();
}

void TKitFormPlacement::ExpandFormNameMacro() {
    TCustomForm* F = Form();
    if (!F) return;
    // Pos is 1-based and answers 0 when the macro is absent. For "App\%form_name%\" P is 5:
    // characters 1 to 4 ("App\") are kept, the name follows, and copying resumes at 5 + 11 = 16,
    // the final backslash. After one expansion the macro is gone, so later calls change nothing
    // until the path is set again.
    const int P = Pos(FoldedText(FormNameMacro), FoldedText(FAppStoragePath));
    if (P == 0) return;
    FAppStoragePath = Copy(FAppStoragePath, 1, P - 1) + F->Name() +
                      Copy(FAppStoragePath, P + static_cast<int>(FormNameMacro.size()),
                           static_cast<int>(FAppStoragePath.size()));
}

void TKitFormPlacement::Loaded() {
    // Read before the base call, which ends the loading state. Events are hooked only for a
    // placement streamed in with a form, not for one made in code.
    const bool WasLoading = Loading();
    TKitComponent::Loaded();
    if (Designing()) return;
    ExpandFormNameMacro();
    if (WasLoading && Form()) {
        HookFormEvents();
        UpdateWindowHook();
    }
}

void TKitFormPlacement::HookFormEvents() {
    TCustomForm* F = Form();
    // Hooking twice would save this component's own handlers as the previous ones, so the flag
    // guards against it.
    if (!F || FFormEventsHooked) return;
    FSaveFormShow = F->OnShow;
    FSaveFormCloseQuery = F->OnCloseQuery;
    FSaveFormDestroy = F->OnDestroy;
    F->OnShow = [this](TObject* Sender) { FormShow(Sender); };
    F->OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    F->OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    FFormEventsHooked = true;
    // Remembers whether the form was designed with a maximise button, so UpdatePreventResize can
    // put it back.
    FDefMaximize = F->BorderIcons().Contains(biMaximize);
    if (FPreventResize) UpdatePreventResize();
}

void TKitFormPlacement::UnhookFormEvents() {
    TCustomForm* F = Form();
    if (!F || !FFormEventsHooked) return;
    F->OnShow = FSaveFormShow;
    F->OnCloseQuery = FSaveFormCloseQuery;
    F->OnDestroy = FSaveFormDestroy;
    FFormEventsHooked = false;
}

void TKitFormPlacement::FormShow(TObject* Sender) {
    // The first show restores; a later show applies window values held back by ReadPlacement. The
    // form's own handler runs after either.
    if (IsActive() && !FRestored)
        GuiBarrier(this, [this] { RestoreFormPlacement(); });
    else if (FWindowPlacePending)
        GuiBarrier(this, [this] { PlacePendingWindow(); });
    if (FSaveFormShow) FSaveFormShow(Sender);
}

void TKitFormPlacement::FormCloseQuery(TObject* Sender, bool& CanClose) {
    // The previous handler runs first so that it can refuse. Saving happens only if closing is
    // still allowed and the window exists.
    if (FSaveFormCloseQuery) FSaveFormCloseQuery(Sender, CanClose);
    if (CanClose && IsActive() && Form() && Form()->HandleAllocated())
        GuiBarrier(this, [this] { SaveFormPlacement(); });
}

void TKitFormPlacement::FormDestroy(TObject* Sender) {
    // FSaved is set by an earlier save and cleared by a restore, so destruction saves only when
    // nothing has been saved since. The scope holds FDestroying during this save.
    if (IsActive() && !FSaved) {
        TFlagScope Destroying(FDestroying);
        GuiBarrier(this, [this] { SaveFormPlacement(); });
    }
    if (FSaveFormDestroy) FSaveFormDestroy(Sender);
}

String TKitFormPlacement::IdentPath(const String& Ident, bool Reading) {
    // Callers check FAppStorage first, because this dereferences it. Reading is passed on to
    // TranslatePropertyName.
    return TKitCustomAppStorage::ConcatPaths(
        {FAppStoragePath, FAppStorage->TranslatePropertyName(this, Ident, Reading)});
}

String TKitFormPlacement::ReadString(const String& Ident, const String& Default) {
    // Without a storage, or with an empty key, the default is answered; the matching writes do
    // nothing in these cases.
    if (!FAppStorage || Ident.empty()) return Default;
    return FAppStorage->ReadString(IdentPath(Ident, true), Default);
}

void TKitFormPlacement::WriteString(const String& Ident, const String& Value) {
    if (FAppStorage && !Ident.empty()) FAppStorage->WriteString(IdentPath(Ident, false), Value);
}

bool TKitFormPlacement::ReadBoolean(const String& Ident, bool Default) {
    if (!FAppStorage || Ident.empty()) return Default;
    return FAppStorage->ReadBoolean(IdentPath(Ident, true), Default);
}

void TKitFormPlacement::WriteBoolean(const String& Ident, bool Value) {
    if (FAppStorage && !Ident.empty()) FAppStorage->WriteBoolean(IdentPath(Ident, false), Value);
}

long double TKitFormPlacement::ReadFloat(const String& Ident, long double Default) {
    if (!FAppStorage || Ident.empty()) return Default;
    return FAppStorage->ReadFloat(IdentPath(Ident, true), Default);
}

void TKitFormPlacement::WriteFloat(const String& Ident, long double Value) {
    if (FAppStorage && !Ident.empty()) FAppStorage->WriteFloat(IdentPath(Ident, false), Value);
}

int TKitFormPlacement::ReadInteger(const String& Ident, int Default) {
    if (!FAppStorage || Ident.empty()) return Default;
    return FAppStorage->ReadInteger(IdentPath(Ident, true), Default);
}

void TKitFormPlacement::WriteInteger(const String& Ident, int Value) {
    if (FAppStorage && !Ident.empty()) FAppStorage->WriteInteger(IdentPath(Ident, false), Value);
}

TDateTime TKitFormPlacement::ReadDateTime(const String& Ident, TDateTime Default) {
    if (!FAppStorage || Ident.empty()) return Default;
    return FAppStorage->ReadDateTime(IdentPath(Ident, true), Default);
}

void TKitFormPlacement::WriteDateTime(const String& Ident, TDateTime Value) {
    if (FAppStorage && !Ident.empty()) FAppStorage->WriteDateTime(IdentPath(Ident, false), Value);
}

void TKitFormPlacement::EraseSections() {
    // Removes everything under this placement's path, including stored properties, whose path is
    // built under it.
    if (FAppStorage) FAppStorage->DeleteSubTree(FAppStoragePath);
}

void TKitFormPlacement::FireSavePlacement() {
    if (OnSavePlacement) OnSavePlacement(this);
}

void TKitFormPlacement::FireRestorePlacement() {
    if (OnRestorePlacement) OnRestorePlacement(this);
}

void TKitFormPlacement::SaveFormPlacement() {
    if (!FAppStorage) return;
    // A read-only memory file storage refuses the save with an EKitAppStorageError that carries
    // RaiseCreateError's message for its file, and nothing is written.
    if (auto* F = dynamic_cast<TKitCustomAppMemoryFileStorage*>(FAppStorage); F && F->FileReadOnly()) {
        // Said once, in the form of every refused write (the file, the right missing): the
        // destroy handler does not try again. A file no one may write is refused to root too.
        FSaved = true;
        if (FileMayBeWritten(F->FullFileName())) errno = EACCES;
        try {
            RaiseCreateError(F->FullFileName());
        } catch (const Exception& E) {
            throw EKitAppStorageError(E.Message());
        }
    }
    // Expanded here as well, for a path that was set while no form was found.
    ExpandFormNameMacro();
    // Events run in the order Before, On, placement values, After. FSaved is set only once all
    // have returned, so an exception leaves the destroy handler free to save again.
    if (BeforeSavePlacement) BeforeSavePlacement(this);
    // With fpvcNocheck no version key is written, and restore ignores any stored one.
    if (FVersionCheck != fpvcNocheck) WriteInteger(FormVersionKey, FVersion);
    FireSavePlacement();
    WritePlacement();
    if (AfterSavePlacement) AfterSavePlacement(this);
    FSaved = true;
}

void TKitFormPlacement::RestoreFormPlacement() {
    if (FAppStorage) {
        ExpandFormNameMacro();
        // A restore clears FSaved, so the next close or destruction saves again.
        FSaved = false;
        // An absent key reads as 0. With Version 3, fpvcCheckGreaterEqual accepts a stored 3 or 5
        // and rejects 2 or 0, while fpvcCheckEqual accepts only 3. Version 0 with the default
        // check accepts a store that has never been written.
        const int Stored = ReadInteger(FormVersionKey, 0);
        const bool Accepted = FVersionCheck == fpvcNocheck ||
                              (FVersionCheck == fpvcCheckGreaterEqual && Stored >= FVersion) ||
                              (FVersionCheck == fpvcCheckEqual && Stored == FVersion);
        if (Accepted) {
            if (BeforeRestorePlacement) BeforeRestorePlacement(this);
            ReadPlacement();
            // Set before OnRestorePlacement, so its handlers already see a restored placement.
            FRestored = true;
            FireRestorePlacement();
            if (TCustomForm* F = Form(); F && FOptions.Contains(fpActiveControl)) {
                const String Name = FAppStorage->ReadString(
                    TKitCustomAppStorage::ConcatPaths({FAppStoragePath, ActiveControlKey}), String());
                // A name that matches no focusable windowed control is ignored.
                if (auto* C = dynamic_cast<TWinControl*>(Name.empty() ? nullptr : F->FindComponent(Name));
                    C && C->CanFocus())
                    F->SetActiveControl(C);
            }
            if (AfterRestorePlacement) AfterRestorePlacement(this);
        }
        // Set even when the version is rejected, so the next show does not retry. TKitFormStorage
        // may then write, putting the current values and version over the rejected ones.
        FRestored = true;
    }
    // Runs with or without a storage.
    AdjustMaximizedPosition();
}

void TKitFormPlacement::WritePlacement() {
    TCustomForm* F = Form();
    if (!F) return;
    // Stored window values that are still pending are applied first. Otherwise a form that was
    // never shown would write its designed placement over the stored one.
    PlacePendingWindow();
    // The active control alone is restored from a key written under other options, never
    // written itself.
    if (FOptions == TPlacementOptions{fpActiveControl}) return;
    WriteFormPlacementValues(F, FAppStorage, FAppStoragePath, FOptions);
    // Written only when a control has focus; otherwise the stored name stays as it was.
    if (FOptions.Contains(fpActiveControl) && F->ActiveControl())
        FAppStorage->WriteString(TKitCustomAppStorage::ConcatPaths({FAppStoragePath, ActiveControlKey}),
                                 F->ActiveControl()->Name());
}

void TKitFormPlacement::ReadPlacement() {
    TCustomForm* F = Form();
    if (!F) return;
    // With FPlaceWindowOnShow and no window yet, the values are held back for FormShow, which
    // applies them through PlacePendingWindow.
    if (FPlaceWindowOnShow && !F->HandleAllocated()) {
        FWindowPlacePending = true;
        return;
    }
    FWindowPlacePending = false;
    ReadFormPlacementValues(F, FAppStorage, FAppStoragePath, FOptions);
}

void TKitFormPlacement::PlacePendingWindow() {
    if (!FWindowPlacePending) return;
    // Cleared before reading, so the held-back values are applied at most once per restore.
    FWindowPlacePending = false;
    TCustomForm* F = Form();
    if (!F || !FAppStorage) return;
    ReadFormPlacementValues(F, FAppStorage, FAppStoragePath, FOptions);
    AdjustMaximizedPosition();
}

void TKitFormPlacement::AdjustMaximizedPosition() {
    TCustomForm* F = Form();
    // Acts only when the placement sets no limits and does not prevent resizing; in those cases
    // PlacementMessage answers WM_GETMINMAXINFO itself.
    if (!F || !F->HandleAllocated() || Loading() || FPreventResize || !FWinMinMaxInfo->DefaultMinMaxInfo())
        return;
    TWindowPlacement Placement;
    GetWindowPlacement(F->WindowHandle(), &Placement);
    // SetWindowPlacement applies showCmd, so a hidden window is kept hidden instead of being shown
    // by this call.
    if (!IsWindowVisible(F->WindowHandle())) Placement.showCmd = SW_HIDE;
    using enum Forms::TFormBorderStyle;
    // Stays zero for a border style not listed, which leaves the maximised position at the screen
    // corner.
    int CX = 0, CY = 0;
    switch (F->BorderStyle()) {
    case bsSingle:
    case bsToolWindow:
        CX = GetSystemMetrics(SM_CXBORDER);
        CY = GetSystemMetrics(SM_CYBORDER);
        break;
    case bsSizeable:
    case bsSizeToolWin:
        CX = GetSystemMetrics(SM_CXFRAME);
        CY = GetSystemMetrics(SM_CYFRAME);
        break;
    case bsDialog:
        CX = GetSystemMetrics(SM_CXDLGFRAME);
        CY = GetSystemMetrics(SM_CYDLGFRAME);
        break;
    default:
        break;
    }
    // The maximised window starts one frame thickness beyond the top-left corner, so its border
    // lies off screen. A frame of 4 by 4 pixels, for example, gives (-4, -4).
    Placement.ptMaxPosition = {-CX, -CY};
    SetWindowPlacement(F->WindowHandle(), &Placement);
}

void TKitFormPlacement::MinMaxInfoChanged() {
    // Called by the TKitWinMinMaxInfo setters and Assign. The hook is left alone while loading,
    // since Loaded calls UpdateWindowHook once loading ends.
    AdjustMaximizedPosition();
    if (!Loading()) UpdateWindowHook();
}

void TKitFormPlacement::UpdateWindowHook() {
    TCustomForm* F = Form();
    if (Designing() || !F) return;
    // The hook is attached only while something must be answered, and detached otherwise.
    const bool Needed = FPreventResize || !FWinMinMaxInfo->DefaultMinMaxInfo();
    FWinHook->SetControl(Needed ? F : nullptr);
    // The window asks for its limits when it is sized; tell it now that they changed.
    F->UpdateTrackingSize();
}

void TKitFormPlacement::SetPreventResize(bool Value) {
    // Without a form the value is not stored at all.
    if (!Form() || FPreventResize == Value) return;
    FPreventResize = Value;
    AdjustMaximizedPosition();
    UpdatePreventResize();
}

void TKitFormPlacement::UpdatePreventResize() {
    TCustomForm* F = Form();
    if (Designing() || !F) return;
    // Taken only when prevention starts, so turning it off gives back the button the form had at
    // that moment.
    if (FPreventResize) FDefMaximize = F->BorderIcons().Contains(biMaximize);
    {
        // The scope keeps FActive false while the border icons change.
        TValueScope Inactive(FActive, false);
        TBorderIcons Icons = F->BorderIcons();
        // A dialog border never gets the button; any other style follows prevention and the
        // remembered state.
        if (FPreventResize || !FDefMaximize || F->BorderStyle() == Forms::bsDialog)
            Icons.Exclude(biMaximize);
        else
            Icons.Include(biMaximize);
        F->SetBorderIcons(Icons);
    }
    // As in MinMaxInfoChanged, the hook waits for Loaded while loading.
    if (!Loading()) UpdateWindowHook();
}

void TKitFormPlacement::PlacementMessage(TObject*, TMessage& Msg, bool&) {
    TCustomForm* F = Form();
    if (FPreventResize && F) {
        switch (Msg.Msg) {
        case WM_GETMINMAXINFO:
            // Only a visible window is pinned, to its present width and height. A window of 400 by
            // 300, for example, gets 400 by 300 as both its minimum and maximum tracking size.
            if (F->HandleAllocated() && IsWindowVisible(F->WindowHandle())) {
                auto* Info = reinterpret_cast<TMinMaxInfo*>(Msg.LParam);
                Info->ptMinTrackSize = {F->Width(), F->Height()};
                Info->ptMaxTrackSize = {F->Width(), F->Height()};
                Msg.Result = 1;
            }
            break;
        case WM_NCHITTEST:
            // Border hits from HTLEFT to HTBOTTOMRIGHT become HTNOWHERE, so no edge or corner
            // offers a sizing drag.
            if (Msg.Result >= HTLEFT && Msg.Result <= HTBOTTOMRIGHT) Msg.Result = HTNOWHERE;
            break;
        case WM_INITMENUPOPUP:
            // The windows here have no system menu of their own: the maximise button is gone
            // and the sizes are pinned, which is what greying Size and Maximize stands for.
            if (HIWORD(static_cast<std::uintptr_t>(Msg.LParam)) != 0) Msg.Result = 1;
            break;
        default:
            break;
        }
        return;
    }
    // Without prevention only WM_GETMINMAXINFO is touched, and each one is answered with Result 1.
    if (Msg.Msg != WM_GETMINMAXINFO) return;
    auto* Info = reinterpret_cast<TMinMaxInfo*>(Msg.LParam);
    const TKitWinMinMaxInfo& M = *FWinMinMaxInfo;
    if (!M.DefaultMinMaxInfo()) {
        // A zero value leaves the system's proposed value, so only the limits actually given
        // replace it. MinTrackWidth 200 with all else zero, for example, changes only
        // ptMinTrackSize.X.
        auto Take = [](int Value, int& Target) {
            if (Value != 0) Target = Value;
        };
        Take(M.MinTrackWidth(), Info->ptMinTrackSize.X);
        Take(M.MinTrackHeight(), Info->ptMinTrackSize.Y);
        Take(M.MaxTrackWidth(), Info->ptMaxTrackSize.X);
        Take(M.MaxTrackHeight(), Info->ptMaxTrackSize.Y);
        Take(M.MaxSizeWidth(), Info->ptMaxSize.X);
        Take(M.MaxSizeHeight(), Info->ptMaxSize.Y);
        Take(M.MaxPosLeft(), Info->ptMaxPosition.X);
        Take(M.MaxPosTop(), Info->ptMaxPosition.Y);
    } else {
        // With no limits at all, the maximised position is the screen corner.
        Info->ptMaxPosition = {0, 0};
    }
    Msg.Result = 1;
}

void TKitFormPlacement::Published(TPublisher<TKitFormPlacement>& P) {
    using C = TKitFormPlacement;
    P.Property(u"Active", &C::Active, &C::SetActive).Default(true);
    P.Property(u"AppStorage", &C::AppStorage, &C::SetAppStorage);
    // The text as set is published, not the expanded path, so the form's name is not written into
    // the form definition.
    P.Property(u"AppStoragePath", &C::AppStoragePathAsSet, &C::SetAppStoragePath)
        .Default(String(u"%FORM_NAME%"));
    // What a form's placement starts with; one owned by anything else starts with none.
    P.Property(u"Options", &C::Options, &C::SetOptions)
        .Default(TPlacementOptions{fpState, fpSize, fpLocation});
    P.Property(u"Version", &C::Version, &C::SetVersion).Default(0);
    P.Property(u"VersionCheck", &C::VersionCheck, &C::SetVersionCheck).Default(fpvcCheckGreaterEqual);
    P.Property(u"PreventResize", &C::PreventResize, &C::SetPreventResize).Default(false);
    P.Property(u"MinMaxInfo", &C::MinMaxInfo, &C::SetMinMaxInfo);
    P.Property(u"BeforeSavePlacement", &C::BeforeSavePlacement);
    P.Property(u"OnSavePlacement", &C::OnSavePlacement);
    P.Property(u"AfterSavePlacement", &C::AfterSavePlacement);
    P.Property(u"BeforeRestorePlacement", &C::BeforeRestorePlacement);
    P.Property(u"OnRestorePlacement", &C::OnRestorePlacement);
    P.Property(u"AfterRestorePlacement", &C::AfterRestorePlacement);
}

// ---- Stored values ----------------------------------------------------------------------------

String StoredValueText(const TKitStoredValueData& Value) {
    // A value with no kind gives empty text, booleans give "True" or "False", and the string
    // alternative is returned as it is. This text also serves keyed storage and the text default
    // on restore.
    return std::visit(
        [](const auto& V) -> String {
            using T = std::decay_t<decltype(V)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return String();
            else if constexpr (std::is_same_v<T, Int64>)
                return IntToStr(V);
            else if constexpr (std::is_same_v<T, double>)
                return FloatToStr(V);
            else if constexpr (std::is_same_v<T, TKitDateValue>)
                return DateTimeToStr(V.Value);
            else if constexpr (std::is_same_v<T, bool>)
                return V ? u"True" : u"False";
            else
                return V;
        },
        Value);
}

TKitStoredValue::TKitStoredValue(TCollection* ACollection) : TCollectionItem(ACollection) {}

void TKitStoredValue::Published(TPublisher<TKitStoredValue>& P) {
    using C = TKitStoredValue;
    P.Property(u"Name", &C::Name, &C::SetName);
    // Text through the type information, which a store's collections and objects read back as a
    // string value; a form definition keeps the value with its kind (DefineProperties, which the
    // form writer and reader take for it). Stored only when not empty.
    P.Property(
         u"Value", [](C* V) { return StoredValueText(V->Value()); },
         [](C* V, const String& Text) { V->SetValue(Text); })
        .Stored([](C* V) { return !std::holds_alternative<std::monostate>(V->Value()); });
    P.Property(u"KeyString", &C::KeyString, &C::SetKeyString);
    P.Property(u"OnSave", &C::OnSave);
    P.Property(u"OnRestore", &C::OnRestore);
}

void TKitStoredValue::DefineProperties(TFiler* Filer) {
    TCollectionItem::DefineProperties(Filer);
    Filer->DefineProperty(
        u"Value",
        [this](TReader* Reader) {
            // The kind is taken from the next token, so a value written with its kind comes back
            // with the same kind; any other token is read as a string.
            switch (Reader->NextValue()) {
            case vaFalse:
            case vaTrue:
                FValue = Reader->ReadBoolean();
                break;
            case vaInt8:
            case vaInt16:
            case vaInt32:
            case vaInt64:
                FValue = Reader->ReadInteger();
                break;
            case vaList:
                // A date: its number in a list of its own, so that it is not read as a float.
                Reader->ReadListBegin();
                FValue = TKitDateValue{Reader->ReadFloat()};
                Reader->ReadListEnd();
                break;
            case vaDouble:
            case vaSingle:
                FValue = Reader->ReadFloat();
                break;
            default:
                FValue = Reader->ReadString();
                break;
            }
        },
        [this](TWriter* Writer) {
            // A value with no kind writes nothing, and in that case the property is not stored at
            // all (the last argument).
            std::visit(
                [Writer](const auto& V) {
                    using T = std::decay_t<decltype(V)>;
                    if constexpr (std::is_same_v<T, bool>)
                        Writer->WriteBoolean(V);
                    else if constexpr (std::is_same_v<T, Int64>)
                        Writer->WriteInteger(V);
                    else if constexpr (std::is_same_v<T, double>)
                        Writer->WriteFloat(V);
                    else if constexpr (std::is_same_v<T, TKitDateValue>) {
                        Writer->WriteListBegin();
                        Writer->WriteFloat(V.Value);
                        Writer->WriteListEnd();
                    } else if constexpr (std::is_same_v<T, String>)
                        Writer->WriteString(V);
                },
                FValue);
        },
        !std::holds_alternative<std::monostate>(FValue));
}

TKitStoredValues* TKitStoredValue::Values() const {
    // Null when the item is not in a TKitStoredValues; name checks, saving and restoring are then
    // skipped.
    return dynamic_cast<TKitStoredValues*>(Collection());
}

void TKitStoredValue::SetName(const String& Value) {
    if (Value == FName) return;
    if (TKitStoredValues* V = Values()) {
        // Names are compared case-insensitively by IndexOf. Renaming an item to another case of
        // its own name is allowed, since the match is the item itself.
        const int I = V->IndexOf(Value);
        if (I >= 0 && V->Items(I) != this) throw EKitException(u"String list does not allow duplicates");
    }
    FName = Value;
}

void TKitStoredValue::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TKitStoredValue*>(Source)) {
        // SetName may throw when the source name is already taken by another item of this
        // collection.
        FValue = S->FValue;
        SetName(S->FName);
        FKeyString = S->FKeyString;
        return;
    }
    TCollectionItem::Assign(Source);
}

String TKitStoredValue::ItemPath() const {
    TKitStoredValues* V = Values();
    TKitFormPlacement* Storage = V ? V->Storage() : nullptr;
    // Empty when the item has no placement or that placement has no storage; otherwise the path
    // joins the collection's Path with the item name.
    if (!Storage || !Storage->AppStorage()) return String();
    return TKitCustomAppStorage::ConcatPaths({V->Path(), FName});
}

namespace {

// An integer stored by Save: as an integer where it fits one, else as its text. The text is read
// first: the integer read would answer the default for a wide one under DefaultIfReadConvertError.
Int64 ReadWideInteger(TKitFormPlacement* S, const String& Path, Int64 Default) {
    // Outside the 32-bit int range, the store's integer calls cannot carry the number.
    auto Wide = [](Int64 X) { return X < INT_MIN || X > INT_MAX; };
    Int64 Value = Default;
    // Traced: stored text "5000000000" with default 7 returns 5000000000 here, and stored "12"
    // with default 7 falls through to ReadInteger. With a default of 5000000000, stored "12"
    // returns 12, while unreadable text gives back the default.
    const bool Read = TryStrToInt64(S->ReadString(Path, IntToStr(Default)), Value);
    if (Read && (Wide(Value) || Wide(Default))) return Value;
    if (Wide(Default)) return Default;
    try {
        // On a conversion error the text is tried once more with an empty default, and the error
        // is passed on only if that also fails.
        return S->ReadInteger(Path, static_cast<int>(Default));
    } catch (const EConvertError&) {
        if (TryStrToInt64(S->ReadString(Path, String()), Value)) return Value;
        throw;
    }
}

} // namespace

void TKitStoredValue::Save() {
    TKitStoredValues* V = Values();
    TKitFormPlacement* S = V ? V->Storage() : nullptr;
    // Items outside a storage-owned collection do nothing.
    if (!S) return;
    const String Path = ItemPath();
    TKitStoredValueData Data = FValue;
    // OnSave may change what is written, while FValue itself stays as it is.
    if (OnSave) OnSave(this, Data);
    if (!FKeyString.empty()) {
        // With a key, the value is stored as the XorToHex text of its StoredValueText, whatever
        // its kind.
        S->WriteString(Path, XorToHex(FKeyString, StoredValueText(Data)));
        return;
    }
    std::visit(
        [&](const auto& X) {
            using T = std::decay_t<decltype(X)>;
            // For example, 2147483647 goes as an integer and 2147483648 as text.
            if constexpr (std::is_same_v<T, Int64>) {
                // A number wider than the store's integers goes as its text, whole.
                if (X >= INT_MIN && X <= INT_MAX)
                    S->WriteInteger(Path, static_cast<int>(X));
                else
                    S->WriteString(Path, IntToStr(X));
            } else if constexpr (std::is_same_v<T, double>)
                S->WriteFloat(Path, X);
            else if constexpr (std::is_same_v<T, TKitDateValue>)
                S->WriteDateTime(Path, X.Value);
            else if constexpr (std::is_same_v<T, bool>)
                S->WriteBoolean(Path, X);
            else
                S->WriteString(Path, StoredValueText(Data));
        },
        Data);
}

void TKitStoredValue::Restore() {
    TKitStoredValues* V = Values();
    TKitFormPlacement* S = V ? V->Storage() : nullptr;
    if (!S) return;
    const String Path = ItemPath();
    TKitStoredValueData Data;
    // The default is the current value in the same encoded form, so an absent key gives back the
    // current value's text.
    if (!FKeyString.empty()) {
        const String Default = XorToHex(FKeyString, StoredValueText(FValue));
        Data = XorFromHex(FKeyString, S->ReadString(Path, Default));
    } else {
        // The kind read is the current value's kind. A value with no kind is read as a string, so
        // it leaves Restore as one.
        Data = std::visit(
            [&](const auto& X) -> TKitStoredValueData {
                using T = std::decay_t<decltype(X)>;
                if constexpr (std::is_same_v<T, Int64>)
                    return ReadWideInteger(S, Path, X);
                else if constexpr (std::is_same_v<T, double>)
                    return static_cast<double>(S->ReadFloat(Path, X));
                else if constexpr (std::is_same_v<T, TKitDateValue>)
                    return TKitDateValue{S->ReadDateTime(Path, X.Value)};
                else if constexpr (std::is_same_v<T, bool>)
                    return S->ReadBoolean(Path, X);
                else
                    return S->ReadString(Path, StoredValueText(FValue));
            },
            FValue);
    }
    // OnRestore may change Data before it replaces FValue.
    if (OnRestore) OnRestore(this, Data);
    FValue = Data;
}

TKitStoredValues::TKitStoredValues(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TCollectionItemClass::Of<TKitStoredValue>()) {}

// A linear, case-insensitive search by AnsiSameText that answers -1 when the name is absent.
int TKitStoredValues::IndexOf(const String& Name) const {
    for (int I = 0; I < Count(); ++I)
        if (AnsiSameText(Items(I)->Name(), Name)) return I;
    return -1;
}

void TKitStoredValues::SaveValues() {
    // Items are saved in collection order, and an exception from one item stops the items after
    // it.
    for (int I = 0; I < Count(); ++I)
        Items(I)->Save();
}

void TKitStoredValues::RestoreValues() {
    for (int I = 0; I < Count(); ++I)
        Items(I)->Restore();
}

// ---- TKitFormStorage --------------------------------------------------------------------------

void TKitFormStorageStringList::Resolve() {
    // Skipped while the storage is loading; TKitFormStorage::Loaded does the sync then.
    if (FFormStorage && !FFormStorage->ComponentState().Contains(csLoading))
        SyncStoredList(FFormStorage->Owner(), this, true);
}

void TKitFormStorageStringList::Assign(TPersistent* Source) {
    TStringList::Assign(Source);
    Resolve();
}

void TKitFormStorageStringList::LoadFromStream(TStream* Stream, TEncoding* Encoding) {
    TStringList::LoadFromStream(Stream, Encoding);
    Resolve();
}

TKitFormStorage::TKitFormStorage(TComponent* AOwner)
    : TKitFormPlacement(AOwner), FStoredProps(std::make_unique<TKitFormStorageStringList>(this)),
      FStoredValues(std::make_unique<TKitStoredValues>(this)) {
    // Lets each item find this component through Values()->Storage().
    FStoredValues->SetStorage(this);
}

TKitFormStorage::~TKitFormStorage() = default;

void TKitFormStorage::SetStoredProps(TStrings* Value) {
    // SetNotification follows, so the components on the new lines report their removal.
    FStoredProps->Assign(Value);
    SetNotification();
}

void TKitFormStorage::SetNotification() {
    // Each line's attached component is asked for a free notification, so Notification below can
    // drop its lines.
    for (int I = 0; I < FStoredProps->Count(); ++I)
        if (auto* C = dynamic_cast<TComponent*>(FStoredProps->Objects(I))) C->FreeNotification(this);
}

void TKitFormStorage::Loaded() {
    TKitFormPlacement::Loaded();
    // The sync that Resolve skips during loading happens here, before the notifications are set.
    SyncStoredList(Owner(), FStoredProps.get(), true);
    SetNotification();
}

void TKitFormStorage::WriteState(TWriter* Writer) {
    // A component renamed since its line was made is written under its current name.
    SyncStoredList(Owner(), FStoredProps.get(), false);
    TKitFormPlacement::WriteState(Writer);
}

void TKitFormStorage::Notification(TComponent* AComponent, TOperation Operation) {
    TKitFormPlacement::Notification(AComponent, Operation);
    if (Operation != opRemove || ComponentState().Contains(csDestroying) || !FStoredProps) return;
    // Walks backwards so that Delete does not shift lines not yet visited. This is skipped while
    // this component is itself being destroyed.
    for (int I = FStoredProps->Count() - 1; I >= 0; --I)
        if (FStoredProps->Objects(I) == AComponent) FStoredProps->Delete(I);
}

void TKitFormStorage::SetUpPropertyPass(TKitPropertyStorage& Worker) {
    Worker.SetAppStorage(AppStorage());
    // Properties live under AppStoragePath joined with StoredPropsPath; without a storage the path
    // is empty.
    Worker.SetAppStoragePath(
        AppStorage() ? TKitCustomAppStorage::ConcatPaths({AppStoragePath(), FStoredPropsPath}) : String());
}

String TKitFormStorage::ReadStoredProp(const String& Line, const String& Default) {
    // A fresh worker per call carries the storage and path.
    TKitPropertyStorage Worker;
    SetUpPropertyPass(Worker);
    return Worker.ReadStoredItem(Line, Default);
}

void TKitFormStorage::RunPropertyPass(bool Reading) {
    TKitPropertyStorage Worker;
    SetUpPropertyPass(Worker);
    if (Reading)
        Worker.LoadObjectsProps(Owner(), FStoredProps.get());
    else
        Worker.StoreObjectsProps(Owner(), FStoredProps.get());
}

void TKitFormStorage::WriteStoredProps() {
    RunPropertyPass(false);
}

void TKitFormStorage::ReadStoredProps() {
    // Errors are swallowed only when reading; a failing write propagates to the caller of the
    // save.
    try {
        RunPropertyPass(true);
    } catch (...) {
        // The form still opens with its designed values.
    }
}

void TKitFormStorage::WritePlacement() {
    // Never write before the stored content has been read.
    if (!FRestored) return;
    // After the base values come the owner's own values, then stored properties, then stored
    // values.
    TKitFormPlacement::WritePlacement();
    if (auto* H = dynamic_cast<IAppStorageHandler*>(Owner()))
        H->WriteToStorage(AppStorage(), AppStoragePath());
    WriteStoredProps();
    FStoredValues->SaveValues();
}

void TKitFormStorage::ReadPlacement() {
    TKitFormPlacement::ReadPlacement();
    // Set right after the base read, even when window values are held back for FormShow. The
    // stored properties and values below are therefore read now, and a later save may write them.
    FRestored = true;
    if (auto* H = dynamic_cast<IAppStorageHandler*>(Owner()))
        H->ReadFromStorage(AppStorage(), AppStoragePath());
    ReadStoredProps();
    FStoredValues->RestoreValues();
}

void TKitFormStorage::Published(TPublisher<TKitFormStorage>& P) {
    using C = TKitFormStorage;
    P.Property(u"StoredProps", &C::StoredProps, &C::SetStoredProps);
    P.Property(u"StoredValues", &C::StoredValues, &C::SetStoredValues);
    P.Property(u"StoredPropsPath", &C::StoredPropsPath, &C::SetStoredPropsPath);
    P.Property(u"StoredValuesPath", &C::StoredValuesPath, &C::SetStoredValuesPath);
}
