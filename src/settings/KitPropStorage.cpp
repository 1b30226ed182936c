/*
 * Loads and stores the published properties of components through an app storage. A stored list
 * holds "Component.Property" lines, each with its component attached as the line's object.
 * SyncStoredList binds lines to the owner's components by name, or rewrites the names from the
 * attached components. TKitPropInfoList gathers an object's published properties of the chosen
 * kinds, sorted by name. Pass first syncs the list, then for each bound line sets FObject and
 * FPrefix ("Component_") and runs the load or store action on the property found, clearing FOwner,
 * FObject and FPrefix on exit. Loading skips values the store lacks and swallows each property's
 * errors; storing does not catch.
 */
#include "settings/KitPropStorage.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

const String ItemSeparator = u"_";

// Property names are identifiers: ASCII letter case is all that may differ.
bool SamePropName(const String& A, const String& B) {
    // AsciiCompareText ignores the case of ASCII letters only.
    return AsciiCompareText(A, B) == 0;
}

} // namespace

TTypeKinds AllPropertyKinds() {
    TTypeKinds Kinds;
    // Every kind from tkInteger through tkUString, taken in the enumeration's order.
    for (int K = tkInteger; K <= tkUString; ++K)
        Kinds.Include(static_cast<TTypeKind>(K));
    return Kinds;
}

// ---- TKitPropInfoList -------------------------------------------------------------------------

TKitPropInfoList::TKitPropInfoList(TObject* AObject, TTypeKinds Filter) {
    // A null object gives an empty list.
    if (!AObject) return;
    for (const TPropInfo* P : GetPropList(AObject))
        if (P->PropType && Filter.Contains(P->PropType->Kind)) FList.push_back(P);
    // Stable, so names that compare equal ignoring ASCII case keep GetPropList's order.
    std::stable_sort(FList.begin(), FList.end(), [](const TPropInfo* A, const TPropInfo* B) {
        return AsciiCompareText(A->Name, B->Name) < 0;
    });
}

const TPropInfo* TKitPropInfoList::Find(const String& AName) const {
    // The first name matching ignoring ASCII case; null when none, which LoadAnyProperty and
    // StoreAnyProperty treat as nothing to do.
    for (const TPropInfo* P : FList)
        if (SamePropName(P->Name, AName)) return P;
    return nullptr;
}

bool TKitPropInfoList::Contains(const TPropInfo* P) const {
    return std::any_of(FList.begin(), FList.end(), [P](const TPropInfo* Q) {
        // Two entries match only when both their type info and their name agree.
        return Q->PropType == P->PropType && SamePropName(Q->Name, P->Name);
    });
}

void TKitPropInfoList::Delete(int Index) {
    FList.erase(FList.begin() + Index);
}

void TKitPropInfoList::Intersect(const TKitPropInfoList* List) {
    // Walks backwards so each Delete shifts only entries already visited.
    for (int I = Count() - 1; I >= 0; --I)
        if (!List->Contains(FList[static_cast<size_t>(I)])) Delete(I);
}

// ---- Stored lists -----------------------------------------------------------------------------

bool SplitStoredItem(const String& Line, String& ComponentName, String& PropertyName) {
    // Pos is 1-based and 0 when there is no dot. The split is at the first dot: " Edit1 . Text "
    // gives "Edit1" and "Text", and "a.b.c" gives "a" and "b.c".
    const int P = Pos(u".", Line);
    if (P == 0) return false;
    ComponentName = Trim(Copy(Line, 1, P - 1));
    PropertyName = Trim(Copy(Line, P + 1, static_cast<int>(Line.size())));
    return !ComponentName.empty() && !PropertyName.empty();
}

String MakeStoredItem(const String& ComponentName, const String& PropertyName) {
    // Empty when either part is empty.
    if (ComponentName.empty() || PropertyName.empty()) return String();
    return ComponentName + u"." + PropertyName;
}

String RenameStoredItem(const String& Line, const String& NewComponentName) {
    String Component, Property;
    // A line that does not split gives an empty string.
    if (!SplitStoredItem(Line, Component, Property)) return String();
    return MakeStoredItem(NewComponentName, Property);
}

void SyncStoredList(TComponent* AComponent, TStrings* List, bool FromForm) {
    if (!AComponent || !List) return;
    // Backwards because lines are deleted along the way.
    for (int I = List->Count() - 1; I >= 0; --I) {
        String Component, Property;
        // Malformed lines are dropped in both directions.
        if (!SplitStoredItem(List->Strings(I), Component, Property)) {
            List->Delete(I);
            continue;
        }
        if (FromForm) {
            // From the form: the owner's component of that name is attached, and the line is
            // dropped when the owner has none.
            if (TComponent* C = AComponent->FindComponent(Component))
                List->SetObject(I, C);
            else
                List->Delete(I);
        } else if (auto* C = dynamic_cast<TComponent*>(List->Objects(I))) {
            TObject* Keep = C;
            List->SetString(I, RenameStoredItem(List->Strings(I), C->Name()));
            // The object is set again after the text changes, so the line stays bound to its
            // component whatever SetString does to it.
            List->SetObject(I, Keep);
        } else {
            List->Delete(I);
        }
    }
}

// ---- TKitPropertyStorage ----------------------------------------------------------------------

String TKitPropertyStorage::ReadItemString(const String& Path, const String& Item, const String& Default) {
    // Without an app storage the result is Default; the item name is translated with no instance.
    if (!FAppStorage) return Default;
    return FAppStorage->ReadString(
        TKitCustomAppStorage::ConcatPaths({Path, FAppStorage->TranslatePropertyName(nullptr, Item, true)}),
        Default);
}

void TKitPropertyStorage::WriteItemString(const String& Path, const String& Item, const String& Value) {
    if (!FAppStorage) return;
    FAppStorage->WriteString(
        TKitCustomAppStorage::ConcatPaths({Path, FAppStorage->TranslatePropertyName(nullptr, Item, false)}),
        Value);
}

void TKitPropertyStorage::EraseItems(const String& Path) {
    // Removes the whole subtree under Path.
    if (FAppStorage) FAppStorage->DeleteSubTree(Path);
}

std::unique_ptr<TKitPropertyStorage> TKitPropertyStorage::CloneStorage() {
    auto Clone = std::make_unique<TKitPropertyStorage>();
    // Only the app storage is set on the clone.
    Clone->SetAppStorage(FAppStorage);
    return Clone;
}

String TKitPropertyStorage::PropPath(const TPropInfo* PropInfo, bool Reading) {
    // The path of a property of the current object, FObject.
    return NamePath(dynamic_cast<TPersistent*>(FObject), PropInfo->Name, Reading);
}

String TKitPropertyStorage::NamePath(TPersistent* Instance, const String& PropName, bool Reading) {
    return TKitCustomAppStorage::ConcatPaths(
        {FAppStoragePath, FAppStorage->TranslatePropertyName(Instance, ItemName(PropName), Reading)});
}

String TKitPropertyStorage::ReadStoredItem(const String& Line, const String& Default) {
    String Component, Property;
    if (!FAppStorage || !SplitStoredItem(Line, Component, Property)) return Default;
    // Named as a pass over the list names it, without the component.
    const String Outer = std::exchange(FPrefix, Component + ItemSeparator);
    TScopeExit Restore([&] { FPrefix = Outer; });
    return FAppStorage->ReadString(NamePath(nullptr, Property, true), Default);
}

void TKitPropertyStorage::LoadAnyProperty(const TPropInfo* PropInfo) {
    auto* Instance = dynamic_cast<TPersistent*>(FObject);
    if (!PropInfo || !Instance || !FAppStorage) return;
    try {
        const String Path = PropPath(PropInfo, true);
        // Only what the store holds is read: a missing value keeps the property as it is.
        if (FAppStorage->ValueStored(Path) || FAppStorage->IsFolder(Path, false))
            FAppStorage->ReadProperty(Path, Instance, PropInfo->Name, true, true);
    } catch (...) {
        // One unreadable value must not keep the others from loading.
    }
}

void TKitPropertyStorage::StoreAnyProperty(const TPropInfo* PropInfo) {
    auto* Instance = dynamic_cast<TPersistent*>(FObject);
    if (!PropInfo || !Instance || !FAppStorage) return;
    // Unlike loading, errors from writing reach the caller.
    FAppStorage->WriteProperty(PropPath(PropInfo, false), Instance, PropInfo->Name, true);
}

void TKitPropertyStorage::LoadProperties(TStrings* PropList) {
    // Names in PropList are looked up among all kinds; unknown names give null and are skipped.
    TKitPropInfoList Props(FObject, AllPropertyKinds());
    for (int I = 0; I < PropList->Count(); ++I)
        LoadAnyProperty(Props.Find(PropList->Strings(I)));
}

void TKitPropertyStorage::StoreProperties(TStrings* PropList) {
    TKitPropInfoList Props(FObject, AllPropertyKinds());
    for (int I = 0; I < PropList->Count(); ++I)
        StoreAnyProperty(Props.Find(PropList->Strings(I)));
}

template <class F> void TKitPropertyStorage::Pass(TComponent* AComponent, TStrings* StoredList, F Action) {
    if (!AComponent || !StoredList) return;
    // Names are first rewritten from the attached components, and lines without one are dropped.
    SyncStoredList(AComponent, StoredList, false);
    // The published properties of each listed component, found once per component.
    std::map<String, std::unique_ptr<TKitPropInfoList>> InfoLists;
    // Keyed by component name, so components sharing a name share the first one's list.
    for (int I = 0; I < StoredList->Count(); ++I)
        if (auto* C = dynamic_cast<TComponent*>(StoredList->Objects(I)))
            if (!InfoLists.count(C->Name()))
                InfoLists.emplace(C->Name(), std::make_unique<TKitPropInfoList>(C, AllPropertyKinds()));
    // Nothing is done when no line is bound to a component.
    if (InfoLists.empty()) return;
    FOwner = AComponent;
    // Runs on every exit, including exceptions raised by the store.
    TScopeExit Done([&] {
        FOwner = nullptr;
        FObject = nullptr;
        FPrefix.clear();
    });
    for (int I = 0; I < StoredList->Count(); ++I) {
        String Component, Property;
        if (!SplitStoredItem(StoredList->Strings(I), Component, Property)) continue;
        auto* C = dynamic_cast<TComponent*>(StoredList->Objects(I));
        if (!C) continue;
        FObject = C;
        auto It = InfoLists.find(C->Name());
        if (It == InfoLists.end()) continue;
        FPrefix = C->Name() + ItemSeparator;
        // A property the component does not publish gives null, which the action ignores.
        Action(It->second->Find(Property));
    }
}

void TKitPropertyStorage::LoadObjectsProps(TComponent* AComponent, TStrings* StoredList) {
    Pass(AComponent, StoredList, [this](const TPropInfo* P) { LoadAnyProperty(P); });
}

void TKitPropertyStorage::StoreObjectsProps(TComponent* AComponent, TStrings* StoredList) {
    Pass(AComponent, StoredList, [this](const TPropInfo* P) { StoreAnyProperty(P); });
}
