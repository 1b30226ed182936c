/*
 * A combo box, fixed to drop-down-list style, that lists the sort orders a linked dataset offers
 * and switches the dataset to the order the user picks. A data link reports activation, which
 * refills the list through InitCombo, and dataset changes, which reselect the current order
 * through RefreshDisplay while browsing. For datasets where UseAllFields holds, entries are field
 * labels and a pick sets the index field names. Otherwise entries come from the index definitions:
 * either as index names (ShowAllIndexes) or as the first field's label with " - Desc" for
 * descending indexes. FFilling keeps Change from acting on the list's own updates, and Patch[0]
 * keeps DataChanged from answering a sort change that Change made.
 */
#include "dataaware/edits/daKeyCombo.h"

#include "dataaware/edits/daEditsShared.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/TypeInfo.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Questions.h"

#include <utility>

namespace {

// Shown both when filling the list and when applying a pick; in each case the list or order is
// then left as it was.
const char16_t* const QueryTableWarning = u"TdaKeyCombo: DataSet cannot be a TdaTable using a Query.";

void Warn(const String& Text) {
    MessageDlg(Text, mtWarning, {mbOK}, 0);
}

// Returns null when the helper gives no object or one that is not a TIndexDefs.
TIndexDefs* IndexDefsOf(TDataSet* DataSet) {
    TObject* Defs = nullptr;
    daGetIndexDefs(DataSet, Defs);
    return dynamic_cast<TIndexDefs*>(Defs);
}

// The first of a semicolon-separated list of names, or the whole text when there is no semicolon;
// "Last;First" gives "Last".
String FirstName(const String& Names) {
    String Head;
    if (Names.find(u';') == String::npos) return Names;
    daTextBeforeChar(Names, u';', Head);
    return Head;
}

} // namespace

void TdaKeyDataLink::ActiveChanged() {
    FdaKeyCombo->LinkActive(Active());
}

void TdaKeyDataLink::DataSetChanged() {
    FdaKeyCombo->DataChanged();
}

TdaKeyCombo::TdaKeyCombo(TComponent* AOwner)
    : TdaDBCustomComboBox(AOwner), FDataLink(std::make_unique<TdaKeyDataLink>(this)) {
    TdaDBCustomComboBox::SetStyle(csDropDownList);
}

TdaKeyCombo::~TdaKeyCombo() {
    FDataLink->SetDataSource(nullptr);
    FDataLink.reset();
}

void TdaKeyCombo::Published(TPublisher<TdaKeyCombo>& P) {
    using T = TdaKeyCombo;
    using C = TdaDBCustomComboBox;
    P.Property(u"ShowAllIndexes", &T::ShowAllIndexes, &T::SetShowAllIndexes).Default(false);
    P.Property(u"DataSource", &T::DataSource, &T::SetDataSource);
    P.Property(u"PrimaryKeyName", &T::PrimaryKeyName, &T::SetPrimaryKeyName);
    P.Property(u"OnCloseUp", &T::OnCloseUp);
    // Of the combo box: its list's look and the button.
    P.Property(u"DropDownCount", &C::DropDownCount, &C::SetDropDownCount);
    P.Property(u"ItemHeight", &C::ItemHeight, &C::SetItemHeight);
    P.Property(u"Sorted", &C::Sorted, &C::SetSorted);
    P.Property(u"OnDrawItem", &C::OnDrawItem);
    P.Property(u"OnDropDown", &C::OnDropDown);
    P.Property(u"OnMeasureItem", &C::OnMeasureItem);
    daPublishComboSettings(
        P, {u"ButtonStyle", u"ButtonWidth", u"ShowButton", u"ButtonGlyph", u"ButtonEffects", u"TabStop"});
    // The window's read-only flag, inherited from the plain edit, starts set and is cleared on
    // loading, so a definition could not give back what was set: the combo box's own flag stands
    // in its place.
    daPublishComboSetting(P, u"ReadOnly");
}

bool TdaKeyCombo::UseAllFields(TDataSet* Value) {
    if (!Value) return FShowAllFields;
    return daClassInheritsFrom(Value->ClassType(), u"TClientDataSet") || FShowAllFields ||
           (daGetCursorLocation(Value) == 1 && (daClassInheritsFrom(Value->ClassType(), u"TADOTable") ||
                                                daClassInheritsFrom(Value->ClassType(), u"TADODataSet")));
}

// A dataset that is no TTable, is not served by its field list and publishes no IndexDefs is
// refused with a warning, and the old source stays. Otherwise the free notification moves from the
// old source to the new one, so Notification can drop the source when it is freed. The list is
// then filled only if the link is already active.
void TdaKeyCombo::SetDataSource(TDataSource* Value) {
    TDataSet* DS = Value ? Value->DataSet() : nullptr;
    if (DS && !daIsKindOf(DS, u"TTable") && !UseAllFields(DS) && !IsPublishedProp(DS, u"IndexDefs")) {
        Warn(u"DataSource must point to a dataset containing index information.");
        return;
    }
    if (FDataLink->DataSource()) FDataLink->DataSource()->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
    LinkActive(FDataLink->Active());
}

void TdaKeyCombo::SetShowAllIndexes(bool Value) {
    FShowAllIndexes = Value;
    // Refills at once when a source is attached; without one, the flag waits for the next fill.
    if (DataSource()) InitCombo();
}

void TdaKeyCombo::SetShowAllFields(bool Value) {
    FShowAllFields = Value;
    if (DataSource()) InitCombo();
}

void TdaKeyCombo::LinkActive(bool Active) {
    if (Active) InitCombo();
}

void TdaKeyCombo::RefreshDisplay() {
    // With skipReload held, InitComboWithGrid keeps the present entries and only reselects, unless
    // an entry no longer names a field.
    TValueScope<bool> Keep(skipReload, true);
    InitComboWithGrid(nullptr);
}

void TdaKeyCombo::DataChanged() {
    // Without a window the change is only noted; CreateWnd replays it.
    if (!HandleAllocated()) {
        FChangeHeld = true;
        return;
    }
    // Only while browsing, and not while Change is setting the order itself.
    if (!Patch[0] && DataSource() && DataSource()->State() == dsBrowse) RefreshDisplay();
}

// A change of order that came while there was no window was passed over; the selection catches
// up when the window comes.
void TdaKeyCombo::CreateWnd() {
    TdaDBCustomComboBox::CreateWnd();
    // The flag is read and cleared in one step, so the replay happens once.
    if (std::exchange(FChangeHeld, false)) DataChanged();
}

void TdaKeyCombo::Notification(TComponent* AComponent, TOperation Operation) {
    TdaDBCustomComboBox::Notification(AComponent, Operation);
    // FDataLink is checked because the destructor frees it before the component itself is gone.
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

void TdaKeyCombo::DropDown() {
    SetShowMatchText(true);
    TdaDBCustomComboBox::DropDown();
}

void TdaKeyCombo::CloseUp(bool Accept) {
    TdaDBCustomComboBox::CloseUp(Accept);
    SetShowMatchText(false);
    // In drop-down-list style no caret should show once the list closes.
    if (Style() == csDropDownList && HandleAllocated()) HideCaret(WindowHandle());
    if (OnCloseUp) OnCloseUp(this, Accept);
}

String TdaKeyCombo::EntryText(TField* Field) {
    // InitComboWithGrid and Change both build entries this way, so the text of a pick can be
    // matched back to a field.
    return daShownLabel(Field->DisplayLabel());
}

bool TdaKeyCombo::IsFieldVisible(TField* Field, TStrings* Selected) const {
    // With a grid's selection, "visible" means listed there by field name; otherwise it is the
    // field's own Visible flag.
    if (!Selected) return Field->Visible();
    int Index;
    return daFindSelectedField(Selected, Field->FieldName(), Index);
}

void TdaKeyCombo::InitComboWithGrid(TComponent* Grid) {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!DS) return;
    TValueScope<bool> Filling(FFilling, true);
    TStrings* Selected = nullptr;
    // The grid counts only if it publishes a class-typed "Selected" that is a TStrings.
    if (Grid && IsPublishedProp(Grid, u"Selected") && PropType(Grid, u"Selected") == tkClass)
        Selected = dynamic_cast<TStrings*>(GetObjectProp(Grid, u"Selected"));
    TIndexDefs* Defs = nullptr;
    if (daIsKindOf(DS, u"TTable")) {
        Defs = IndexDefsOf(DS);
        if (daIsQueryTable(DS)) {
            Warn(QueryTableWarning);
            return;
        }
    } else if (UseAllFields(DS)) {
        if (!skipReload) {
            Items()->Clear();
            for (int I = 0; I < DS->FieldCount(); ++I) {
                TField* F = DS->Fields()[I];
                // Non-binary fields that are neither calculated nor lookup fields and are visible;
                // ShowAllIndexes admits the hidden ones too.
                if (daIsNonBinaryFieldType(F->DataType()) && !daIsCalcOrLookupField(F) &&
                    (IsFieldVisible(F, Selected) || FShowAllIndexes))
                    Items()->Add(EntryText(F));
            }
        }
        String Label;
        // With IndexFieldNames "Name;City", the entry for Name is selected; with no match, IndexOf
        // gives -1 and nothing is selected.
        if (TField* F = DS->FindField(FirstName(DS->IndexFieldNames()))) Label = F->DisplayLabel();
        SetItemIndex(Items()->IndexOf(Label));
        return;
    } else {
        Defs = IndexDefsOf(DS);
        if (!Defs) return;
    }
    if (!Defs) return;
    // A detail dataset keeps its order.
    if (daGetMasterSource(DS)) return;

    // Even when keeping entries, each is checked: "Name - Desc" is cut to "Name", and a label that
    // maps to no field forces a reload.
    bool Reload = !skipReload;
    if (!Reload && !FShowAllIndexes)
        for (int I = 0; I < Items()->Count(); ++I) {
            String Name;
            String Entry = Items()->Strings(I);
            if (Entry.size() > 7 && Entry.compare(Entry.size() - 7, 7, u" - Desc") == 0)
                Entry.resize(Entry.size() - 7);
            daFieldNameOfLabel(DS, Entry, Name);
            if (Name.empty()) Reload = true;
        }
    if (Reload) {
        skipReload = false;
        Items()->Clear();
        Defs->Update(); // an index made in the store since is offered too
        // Entries are index names here; an unnamed index is shown as FPrimaryKeyName.
        if (FShowAllIndexes)
            for (int I = 0; I < Defs->Count(); ++I)
                Items()->Add((*Defs)[I].Name.empty() ? FPrimaryKeyName : (*Defs)[I].Name);
    }
    if (FShowAllIndexes) {
        const String Name = DS->IndexName().empty() ? FPrimaryKeyName : DS->IndexName();
        SetItemIndex(Items()->IndexOf(Name));
        return;
    }
    String Active;
    bool ActiveDescending = false;
    // One entry per index whose first field is visible and labelled; duplicates are added once.
    // The active index is matched by IndexFieldNames when that is set, otherwise by IndexName, and
    // a later match replaces an earlier one.
    for (int I = 0; I < Defs->Count(); ++I) {
        const TIndexDef& D = (*Defs)[I];
        TField* F = DS->FindField(FirstName(D.Fields));
        if (!F || !IsFieldVisible(F, Selected)) continue;
        const String Text = EntryText(F);
        if (Text.empty()) continue;
        const bool Descending = (D.Options & ixDescending) != 0;
        const String Entry = Descending ? Text + u" - Desc" : Text;
        if (Reload && Items()->IndexOf(Entry) < 0) Items()->Add(Entry);
        const bool IsActive = !DS->IndexFieldNames().empty() ? daSameText(DS->IndexFieldNames(), D.Fields)
                                                             : daSameText(D.Name, DS->IndexName());
        if (IsActive) {
            Active = Text;
            ActiveDescending = Descending;
        }
    }
    const String Wanted = ActiveDescending ? Active + u" - Desc" : Active;
    int Index = -1;
    if (!Active.empty())
        for (int I = 0; I < Items()->Count(); ++I)
            if (daSameText(Items()->Strings(I), Wanted)) Index = I;
    // With no active index, Index stays -1 and the selection is cleared; it is set only when it
    // differs.
    if (Index != ItemIndex()) SetItemIndex(Index);
}

void TdaKeyCombo::Change() {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    // Ignored while the list is being filled or the dataset is closed.
    if (FFilling || !DS || !DS->Active()) return;
    TIndexDefs* Defs = nullptr;
    if (daIsKindOf(DS, u"TTable")) {
        if (daIsQueryTable(DS)) {
            Warn(QueryTableWarning);
            return;
        }
        Defs = IndexDefsOf(DS);
    } else if (UseAllFields(DS)) {
        if (!Text().empty()) {
            // Patch[0] is held so the data change this causes does not run RefreshDisplay; an
            // empty text leaves the order alone.
            TValueScope<bool> Own(Patch[0], true);
            String Name;
            daFieldNameOfLabel(DS, Text(), Name);
            daSetIndexFieldNames(DS, Name);
        }
        TdaDBCustomComboBox::Change();
        return;
    } else {
        Defs = IndexDefsOf(DS);
        if (!Defs) {
            Warn(u"TdaKeyCombo: Virtual DataSet does not have index information available.");
            return;
        }
    }
    if (FShowAllIndexes) {
        // The primary-key entry clears IndexName, returning to the default order.
        daSetIndexName(DS, Text() == FPrimaryKeyName ? String() : Text());
        TdaDBCustomComboBox::Change();
        return;
    }
    if (Defs) {
        Defs->Update();
        // Case-insensitive indexes first, then those on the field alone, then any.
        const TIndexDef* Found = nullptr;
        // With indexes A on "Name;City" and B on "Name", neither case-insensitive, pass 0 finds
        // nothing, pass 1 skips A and takes B.
        for (int Pass = 0; Pass < 3 && !Found; ++Pass)
            for (int I = 0; I < Defs->Count() && !Found; ++I) {
                const TIndexDef& D = (*Defs)[I];
                TField* F = DS->FindField(FirstName(D.Fields));
                if (!F) continue;
                if (Pass == 0 && !(D.Options & ixCaseInsensitive)) continue;
                if (Pass == 1 && D.Fields.find(u';') != String::npos) continue;
                const String Entry = (D.Options & ixDescending) ? EntryText(F) + u" - Desc" : EntryText(F);
                if (Entry == Text()) Found = &D;
            }
        if (Found) {
            // BDE datasets take the definition itself; others are switched by index name.
            if (daIsKindOf(DS, u"TBDEDataSet"))
                daSelectIndexDef(DS, *Found);
            else
                daSetIndexName(DS, Found->Name);
        }
    }
    {
        // If setting the item raises Change again, FFilling makes that call return at once.
        TValueScope<bool> Filling(FFilling, true);
        const int Index = Items()->IndexOf(Text());
        if (Index != ItemIndex()) SetItemIndex(Index);
    }
    TdaDBCustomComboBox::Change();
}

bool TdaKeyCombo::ExecuteAction(TBasicAction* Action) {
    // The combo box's own handling comes first; otherwise the action works on the linked dataset.
    return TdaDBCustomComboBox::ExecuteAction(Action) || daDataLinkExecuteAction(*FDataLink, Action);
}

bool TdaKeyCombo::UpdateAction(TBasicAction* Action) {
    return TdaDBCustomComboBox::UpdateAction(Action) || daDataLinkUpdateAction(*FDataLink, Action);
}
