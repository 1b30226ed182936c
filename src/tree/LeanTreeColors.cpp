/*
 * Keeps three per-tree settings objects and a process-wide registry of clipboard formats. Changes
 * to scroll-bar options or colours are pushed to the owning tree, either by recreating its window
 * or by repainting, and only once the tree has finished loading and has a window. Formats are
 * registered with a tree class and a priority, and the list is kept sorted by priority. Lookups
 * match a tree's own class or any ancestor. TClipboardFormats asks the registry before it stores a
 * name, so a tree's list can only hold formats its class can render.
 */
#include "tree/LeanTreeColors.h"

#include "platform/base/Strings.h"
#include "tree/BaseLeanTree.h"

#include <algorithm>

// ---- Scroll-bar options ---------------------------------------------------------------------------

void TScrollBarOptions::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TScrollBarOptions*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    // Only the setters for AlwaysVisible and ScrollBars recreate the window, and only when their
    // value changes, so one Assign can recreate it twice. The increments are copied as raw fields
    // and are not clamped again.
    SetAlwaysVisible(Other->FAlwaysVisible);
    FIncrementX = Other->FIncrementX;
    SetScrollBars(Other->FScrollBars);
    SetScrollBarStyle(Other->FScrollBarStyle);
    FIncrementY = Other->FIncrementY;
}

// Recreation is skipped while the tree is loading or has no handle; the new value is picked up
// when the window is created.
void TScrollBarOptions::RecreateTreeWindow() {
    // The window's style carries the scroll bars.
    if (FOwner && !FOwner->ComponentState().Contains(csLoading) && FOwner->HandleAllocated())
        FOwner->RecreateWnd();
}

void TScrollBarOptions::SetAlwaysVisible(bool Value) {
    if (FAlwaysVisible == Value) return;
    FAlwaysVisible = Value;
    RecreateTreeWindow();
}

void TScrollBarOptions::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    RecreateTreeWindow();
}

// ---- Colours --------------------------------------------------------------------------------------

TLTColors::TLTColors(TBaseLeanTree* AOwner)
    : FOwner(AOwner), FColors{clBtnShadow, clHighlight, clHighlight,  clHighlight,    clBtnFace, clBtnShadow,
                              clBtnFace,   clBtnFace,   clWindowText, clHighlight,    clBtnFace, clHighlight,
                              clHighlight, clHighlight, clBtnShadow,  clHighlightText} {}

void TLTColors::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TLTColors*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    std::copy(std::begin(Other->FColors), std::end(Other->FColors), std::begin(FColors));
    // Inside a BeginUpdate bracket (UpdateCount above zero) no repaint is requested here.
    if (FOwner && FOwner->UpdateCount() == 0) FOwner->Invalidate();
}

void TLTColors::SetColor(TLTColorIndex Index, TColor Value) {
    if (FColors[Index] == Value) return;
    FColors[Index] = Value;
    // Without an owner, while loading, or without a window, the value is only stored.
    if (!FOwner || FOwner->ComponentState().Contains(csLoading) || !FOwner->HandleAllocated()) return;
    // The tree line colour is drawn into the prebuilt button and line images, so those are rebuilt
    // before the repaint.
    if (Index == ciTreeLineColor) FOwner->BuildButtonAndLineImages(true, true);
    FOwner->Invalidate();
}

TColor TLTColors::BackGroundColor() const {
    return FOwner ? FOwner->Color() : clWindow;
}

TColor TLTColors::HeaderFontColor() const {
    return FOwner ? FOwner->Header()->Font()->Color() : clWindowText;
}

TColor TLTColors::NodeFontColor() const {
    return FOwner ? FOwner->Font()->Color() : clWindowText;
}

// ---- The format registry --------------------------------------------------------------------------

namespace {

// Indexed by format number minus one, for standard formats 1 to 16.
const char16_t* const StandardFormatTable[16] = {u"Plain text",
                                                 u"Windows bitmap",
                                                 u"Windows metafile",
                                                 u"Symbolic link",
                                                 u"Data interchange format",
                                                 u"Tiff image",
                                                 u"OEM text",
                                                 u"DIB image",
                                                 u"Palette data",
                                                 u"Pen data",
                                                 u"Riff audio data",
                                                 u"Wav audio data",
                                                 u"Unicode text",
                                                 u"Enhanced metafile image",
                                                 u"File name(s)",
                                                 u"Locale descriptor"};

// Walks from TreeClass up through its parents, so an entry registered for a base class applies to
// every derived tree.
bool AppliesTo(TClass EntryClass, TClass TreeClass) {
    for (TClass C = TreeClass; C; C = C->ClassParent())
        if (C == EntryClass) return true;
    return false;
}

} // namespace

String StandardFormatDescription(TClipboardFormat Format) {
    // For example, Format 1 reads slot 0 and Format 16 reads slot 15. Formats 0 and 17 both give
    // an empty String.
    return Format >= 1 && Format <= 16 ? String(StandardFormatTable[Format - 1]) : String();
}

void TClipboardFormatList::Add(const String& FormatString, TClass AClass, TClipboardFormat Format,
                               Cardinal Priority) {
    FList.push_back({FormatString, AClass, Priority, Format});
    // The stable sort keeps registration order among equal priorities. Entries A(10), B(5), C(10)
    // added in that order end up as B, A, C.
    std::stable_sort(FList.begin(), FList.end(),
                     [](const auto& A, const auto& B) { return A.Priority < B.Priority; });
}

std::vector<TClipboardFormat> TClipboardFormatList::EnumerateFormats(TClass TreeClass,
                                                                     const TStrings* AllowedFormats) const {
    std::vector<TClipboardFormat> Result;
    // Results keep the registry's priority order, so the first format returned is the preferred
    // one.
    for (const auto& E : FList)
        if (AppliesTo(E.TreeClass, TreeClass) &&
            (!AllowedFormats || AllowedFormats->IndexOf(E.Description) >= 0))
            Result.push_back(E.Format);
    return Result;
}

void TClipboardFormatList::EnumerateFormatNames(TClass TreeClass, TStrings* Formats) const {
    for (const auto& E : FList)
        if (AppliesTo(E.TreeClass, TreeClass)) Formats->Add(E.Description);
}

const TClipboardFormatListEntry* TClipboardFormatList::FindFormat(const String& FormatString) const {
    // The search runs from the back, so when a name appears more than once the entry sorted last
    // wins. That is the one with the largest priority number, or the one registered later at equal
    // priority.
    for (auto It = FList.rbegin(); It != FList.rend(); ++It)
        if (AnsiSameText(It->Description, FormatString)) return &*It;
    return nullptr;
}

const TClipboardFormatListEntry* TClipboardFormatList::FindFormat(TClipboardFormat Format) const {
    for (auto It = FList.rbegin(); It != FList.rend(); ++It)
        if (It->Format == Format) return &*It;
    return nullptr;
}

TClipboardFormatList& GlobalFormatList() {
    // Function-local static, built on the first call.
    static TClipboardFormatList List;
    // The tree code's own formats are there from the first look-up on, whichever tree asks.
    SetUpTreeModule();
    return List;
}

TClipboardFormat RegisterTreeFormat(const String& Description, TClass TreeClass, Cardinal Priority) {
    const TClipboardFormat Format = RegisterClipboardFormat(Description);
    GlobalFormatList().Add(Description, TreeClass, Format, Priority);
    return Format;
}

void RegisterStandardTreeFormat(TClipboardFormat Format, TClass TreeClass, Cardinal Priority) {
    // Numbers below 17, including 0, go through the standard table; an empty description means
    // nothing is added.
    if (Format < 17) {
        const String Description = StandardFormatDescription(Format);
        if (!Description.empty()) GlobalFormatList().Add(Description, TreeClass, Format, Priority);
        return;
    }
    // Other numbers are listed under the name the clipboard reports for them.
    GlobalFormatList().Add(GetClipboardFormatName(Format), TreeClass, Format, Priority);
}

// ---- The tree's format names ----------------------------------------------------------------------

TClipboardFormats::TClipboardFormats(TBaseLeanTree* AOwner) : FOwner(AOwner) {
    SetSorted(true);
    // Being sorted with dupIgnore, adding a name already present stores nothing new.
    SetDuplicates(dupIgnore);
}

bool TClipboardFormats::Accepts(const String& S) const {
    const TClipboardFormatListEntry* E = GlobalFormatList().FindFormat(S);
    // Only the entry FindFormat returns is checked, and the tree's class must be that entry's
    // class or derive from it.
    return E && FOwner && AppliesTo(E->TreeClass, FOwner->ClassType());
}

int TClipboardFormats::Add(const String& S) {
    // A rejected name gives -1 and leaves the list unchanged.
    return Accepts(S) ? TStringList::Add(S) : -1;
}

void TClipboardFormats::Insert(int Index, const String& S) {
    if (Accepts(S)) TStringList::Insert(Index, S);
}

void TClipboardFormats::Assign(TPersistent* Source) {
    auto* Lines = dynamic_cast<TStrings*>(Source);
    // Sources that are not string lists, and assignment from this list itself, go to the base
    // class.
    if (!Lines || Lines == this) return TStringList::Assign(Source);
    // The bracket groups the Clear and every Add into one change.
    TUpdateBracket Update(*this);
    Clear();
    for (int I = 0; I < Lines->Count(); ++I)
        Add(Lines->Strings(I));
}
