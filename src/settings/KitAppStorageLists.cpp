// Lists, collections and whole objects in the settings store.

#include "settings/KitAppStorage.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <limits>

namespace {

// The built-in handlers run on the store that runs the list (the event's Sender).
template <auto Handler> TKitAppStorageListItemEvent ItemHandler() {
    // The lambda captures nothing, and the member it calls is fixed at compile time by Handler, so
    // each built-in handler gets its own instantiation. Path, List, Index and ItemName are passed
    // on unchanged.
    return [](TKitCustomAppStorage* Sender, const String& Path, TObject* List, int Index,
              const String& ItemName) { (Sender->*Handler)(Path, List, Index, ItemName); };
}

// The delete members take no list, so the List argument is dropped here. The inclusive range
// First..Last is passed on as it stands.
template <auto Handler> TKitAppStorageListDeleteEvent DeleteHandler() {
    return [](TKitCustomAppStorage* Sender, const String& Path, TObject*, int First, int Last,
              const String& ItemName) { (Sender->*Handler)(Path, First, Last, ItemName); };
}

// The path of a list's items ("\X\List\*") without its last two characters.
String ListPath(const String& ResolvedItemsPath) {
    // For example, "\X\List\*" becomes "\X\List". The callers pass a path resolved from Path +
    // "\*", so the two characters cut are always that suffix.
    return ResolvedItemsPath.substr(0, ResolvedItemsPath.size() - 2);
}

} // namespace

// ---- The list protocol ------------------------------------------------------------------------

int TKitCustomAppStorage::ReadListCount(const String& Path, const String& /*ItemName*/) {
    // Only a count a writer could have written limits the list: one that is negative, beyond the
    // integers, empty or no number at all leaves the list the items the store holds, so that they
    // are kept at the next save.
    const String CountPath = SubPath(Path, u"Count");
    // A list that never had a Count value is empty, so this returns 0 and not the unlimited marker
    // below.
    if (!ValueStored(CountPath)) return 0;
    // Read as it was written, an integer never encrypted: its text as it stands.
    String P;
    // The count is read on the store the path resolves to, using P, which is the path within that
    // store.
    TKitCustomAppStorage* Target = ResolveStore(CountPath, P);
    int Count = 0;
    // For example, " 5 " trims to "5" and gives 5. "-1", "abc", an empty text and a number too big
    // for int all fall through to the marker.
    if (TryStrToInt(Trim(Target->RawReadString(P, String())), Count) && Count >= 0) return Count;
    // The largest int marks an unusable count. ReadStoredList then reads every stored item, and
    // WrittenListCount turns the marker into 0.
    return std::numeric_limits<int>::max();
}

// The count goes to the "Count" value under the list path, the same value ReadListCount reads back
// raw.
void TKitCustomAppStorage::WriteListCount(const String& Path, int Count, const String& /*ItemName*/) {
    WriteInteger(SubPath(Path, u"Count"), Count);
}

// Each index found among the stored names maps to whether a value, a folder or both carry it.
// std::map keeps the indices in ascending order for the callers that walk them.
std::map<int, TKitCustomAppStorage::TStoredListItem>
TKitCustomAppStorage::StoredListItems(const String& Path, const String& ItemName) {
    String P;
    // The items' wildcard path is resolved, so Folder is the list's own folder inside Target.
    TKitCustomAppStorage* Target = ResolveStore(Path + u"\\*", P);
    const String Folder = ListPath(P);
    std::map<int, TStoredListItem> Items;
    auto Collect = [&](TStrings& Names, bool Folders) {
        for (int I = 0; I < Names.Count(); ++I) {
            // Names that are not item names are skipped. An index found both as a value and as a
            // folder merges into one entry with both flags set.
            const int Index = ItemIndexOf(Names.Strings(I), ItemName);
            if (Index < 0) continue;
            TStoredListItem& Item = Items[Index];
            (Folders ? Item.Folder : Item.Value) = true;
        }
    };
    TStringList Names;
    // Values are collected first, then folders. Names is cleared in between so the folder pass
    // does not see the value names again.
    Target->ListValueNames(Folder, &Names, false);
    Collect(Names, false);
    Names.Clear();
    Target->ListFolders(Folder, &Names, false);
    Collect(Names, true);
    return Items;
}

// Turns a stored name back into its index. With ItemName "Item", "Item3" gives 3. "Item03" parses
// to 3 but matches neither spelling written for 3, so it gives -1. The prefix is compared
// case-insensitively.
int TKitCustomAppStorage::ItemIndexOf(const String& Name, const String& ItemName) {
    // The name must be longer than ItemName, so "Item" on its own is no item.
    if (Name.size() <= ItemName.size() || !StartsText(ItemName, Name)) return -1;
    String Digits = Name.substr(ItemName.size());
    // Brackets are stripped only around at least one character. "[]" stays as it is and then fails
    // the digit check.
    if (Digits.size() > 2 && Digits.front() == u'[' && Digits.back() == u']')
        Digits = Digits.substr(1, Digits.size() - 2);
    int Index;
    // Only plain decimal digits are accepted, so a sign such as "+5" or "-5" is refused before
    // TryStrToInt sees it. Ten digits that still exceed int, such as "9999999999", fail in
    // TryStrToInt.
    if (Digits.empty() || Digits.size() > 10 ||
        !std::all_of(Digits.begin(), Digits.end(), [](Char C) { return C >= u'0' && C <= u'9'; }) ||
        !TryStrToInt(Digits, Index))
        return -1;
    // Only the names the list's own items get ("Item03" is no item).
    return SameText(Name, ItemNameIndexPath(ItemName, Index)) || SameText(Name, ItemName + IntToStr(Index))
               ? Index
               : -1;
}

// A caller's own events know where their items are, not the store: each index below the count
// is theirs to read. A count no writer wrote (no number, negative) is no count.
int TKitCustomAppStorage::WrittenListCount(const String& Path, const String& ItemName) {
    // The unlimited marker becomes 0, so a caller's events read nothing from a damaged count.
    const int Count = ReadListCount(Path, ItemName);
    return Count == std::numeric_limits<int>::max() ? 0 : Count;
}

// OnReadItem is called once for each index from 0 to Count-1, whatever the store holds at those
// indices. The return value is Count even when no event is given.
int TKitCustomAppStorage::ReadList(const String& Path, TObject* List,
                                   const TKitAppStorageListItemEvent& OnReadItem, const String& ItemName) {
    const int Count = WrittenListCount(Path, ItemName);
    if (OnReadItem)
        for (int I = 0; I < Count; ++I)
            OnReadItem(this, Path, List, I, ItemName);
    return Count;
}

void TKitCustomAppStorage::WriteList(const String& Path, TObject* List, int ItemCount,
                                     const TKitAppStorageListItemEvent& OnWriteItem,
                                     const TKitAppStorageListDeleteEvent& OnDeleteItems,
                                     const String& ItemName) {
    String P;
    // On a read-only target store nothing is written, not even the count.
    if (ResolveStore(Path + u"\\*", P)->ReadOnly()) return;
    // The old count is read before any item is written. Example: an old count of 5 and an
    // ItemCount of 3 give one OnDeleteItems call with First 3 and Last 4.
    const int OldCount = WrittenListCount(Path, ItemName);
    if (OnWriteItem)
        for (int I = 0; I < ItemCount; ++I)
            OnWriteItem(this, Path, List, I, ItemName);
    if (ItemCount < OldCount && OnDeleteItems)
        OnDeleteItems(this, Path, List, ItemCount, OldCount - 1, ItemName);
    // The count is written last, after the items and the deletions.
    WriteListCount(Path, ItemCount, ItemName);
}

// A list of the built-in handlers is as long as what the store holds: its items below the stored
// count, whatever the count claims, so that a damaged count costs nothing beyond the items there are.
int TKitCustomAppStorage::ReadStoredList(const String& Path, TObject* List,
                                         const TKitAppStorageListItemEvent& OnReadItem,
                                         const String& ItemName) {
    // Count may be the unlimited marker, and then every stored index is read.
    const int Count = ReadListCount(Path, ItemName);
    int Read = 0;
    // Indices come in ascending order, and the loop stops at the first one at or above Count. Gaps
    // are skipped. Example: stored 0, 1 and 3 with a count of 5 read those three indices and
    // return 3.
    for (const auto& [Index, Item] : StoredListItems(Path, ItemName)) {
        if (Index >= Count) break;
        // OnReadItem is not checked for emptiness here. Every caller in this file passes a
        // built-in handler.
        OnReadItem(this, Path, List, Index, ItemName);
        ++Read;
    }
    return Read;
}

void TKitCustomAppStorage::WriteStoredList(const String& Path, TObject* List, int ItemCount,
                                           const TKitAppStorageListItemEvent& OnWriteItem,
                                           const TKitAppStorageListDeleteEvent& OnDeleteItems,
                                           const String& ItemName) {
    String P;
    // On a read-only target store nothing is written.
    if (ResolveStore(Path + u"\\*", P)->ReadOnly()) return;
    // All items are written before the store is scanned, so the scan sees what each one left
    // behind.
    for (int I = 0; I < ItemCount; ++I)
        OnWriteItem(this, Path, List, I, ItemName);
    const std::map<int, TStoredListItem> Stored = StoredListItems(Path, ItemName);
    // An item that left nothing (an empty object, a missing one) is marked, so that it is read
    // back in its place.
    for (int I = 0; I < ItemCount; ++I)
        if (!Stored.count(I)) WriteString(SubPath(Path, ItemNameIndexPath(ItemName, I)), String());
    if (OnDeleteItems) {
        // Every item beyond the new end goes, however many the old count claimed; an index
        // with both a mark and a folder needs a second pass.
        bool Deleted = false;
        // Pass 0 works from the snapshot taken above. Pass 1 rescans the store and runs only if
        // pass 0 deleted something.
        for (int Pass = 0; Pass < 2 && (Pass == 0 || Deleted); ++Pass) {
            const std::map<int, TStoredListItem> Left = Pass == 0 ? Stored : StoredListItems(Path, ItemName);
            // Runs of consecutive indices become one call each. With ItemCount 2 and stored
            // indices 0, 1, 2, 3 and 5, the calls are (2, 3) and (5, 5).
            for (auto It = Left.lower_bound(ItemCount); It != Left.end();) {
                Deleted = true;
                const int First = It->first;
                int Last = First;
                while (++It != Left.end() && It->first == Last + 1)
                    ++Last;
                OnDeleteItems(this, Path, List, First, Last, ItemName);
            }
        }
    }
    // The count is written after the items and the deletions, as in WriteList.
    WriteListCount(Path, ItemCount, ItemName);
}

// ---- Item handlers ----------------------------------------------------------------------------

void TKitCustomAppStorage::ReadStringListItem(const String& Path, TObject* List, int Index,
                                              const String& ItemName) {
    // If List is not a TStrings, the handler does nothing. The same holds for the other handlers
    // with their expected types.
    if (auto* SL = dynamic_cast<TStrings*>(List))
        SL->Add(ReadString(SubPath(Path, ItemNameIndexPath(ItemName, Index)), String()));
}

void TKitCustomAppStorage::WriteStringListItem(const String& Path, TObject* List, int Index,
                                               const String& ItemName) {
    // Index is used both for the position in SL and for the stored name.
    if (auto* SL = dynamic_cast<TStrings*>(List))
        WriteString(SubPath(Path, ItemNameIndexPath(ItemName, Index)), SL->Strings(Index));
}

// For every index from First to Last inclusive, deletes the value named by ItemNameIndexPath.
void TKitCustomAppStorage::DeleteListItems(const String& Path, int First, int Last, const String& ItemName) {
    for (int I = First; I <= Last; ++I)
        DeleteValue(SubPath(Path, ItemNameIndexPath(ItemName, I)));
}

// The wide handlers name items ItemName followed by the decimal index. ItemIndexOf accepts that
// spelling, so StoredListItems finds these items too.
void TKitCustomAppStorage::ReadWideStringListItem(const String& Path, TObject* List, int Index,
                                                  const String& ItemName) {
    if (auto* SL = dynamic_cast<TStrings*>(List))
        SL->Add(ReadWideString(SubPath(Path, ItemName + IntToStr(Index)), String()));
}

void TKitCustomAppStorage::WriteWideStringListItem(const String& Path, TObject* List, int Index,
                                                   const String& ItemName) {
    // This must use the same name as the read and delete members beside it, or items would be
    // written where they are never read back.
    if (auto* SL = dynamic_cast<TStrings*>(List))
        WriteWideString(SubPath(Path, ItemName + IntToStr(Index)), SL->Strings(Index));
}

void TKitCustomAppStorage::DeleteWideListItems(const String& Path, int First, int Last,
                                               const String& ItemName) {
    // Uses the same ItemName + index naming as the wide read and write handlers.
    for (int I = First; I <= Last; ++I)
        DeleteValue(SubPath(Path, ItemName + IntToStr(I)));
}

// Builds an item from the registered class named by its "Classname" value. It throws on an empty
// name, on an unregistered class and on a class that is not TPersistent. In the last case the
// created object is deleted before the throw. The caller receives the new object.
TPersistent* TKitCustomAppStorage::DefaultItemCreator(const String& Path) {
    const String ClassName = ReadString(SubPath(Path, u"Classname"), String());
    if (ClassName.empty())
        throw EKitAppStorageError(Format(u"No class name is stored for the list item %s", {Path}));
    TClass Class = GetClass(ClassName);
    if (!Class)
        throw EKitAppStorageError(
            Format(u"Class %s of the list item %s is not registered", {ClassName, Path}));
    TObject* Object = Class->Create();
    auto* Result = dynamic_cast<TPersistent*>(Object);
    if (!Result) {
        delete Object;
        throw EKitAppStorageError(
            Format(u"Class %s of the list item %s is no persistent class", {ClassName, Path}));
    }
    return Result;
}

// The creator event is looked up on Target, the store the item path resolves to. That is where
// ReadObjectList and ReadStringObjectList install it. The event gets this store as Sender.
TPersistent* TKitCustomAppStorage::CreateListItem(const String& ItemPath, int Index) {
    String P;
    TKitCustomAppStorage* Target = ResolveStore(ItemPath, P);
    // If no creator event is installed, DefaultItemCreator builds the item.
    if (Target->FCurrentInstanceCreateEvent)
        return Target->FCurrentInstanceCreateEvent(this, ItemPath, Index);
    return DefaultItemCreator(ItemPath);
}

void TKitCustomAppStorage::ReadObjectListItem(const String& Path, TObject* List, int Index,
                                              const String& ItemName) {
    auto* OL = dynamic_cast<TObjectList*>(List);
    if (!OL) return;
    const String ItemPath = SubPath(Path, ItemNameIndexPath(ItemName, Index));
    TPersistent* Object = CreateListItem(ItemPath, Index);
    // The object is added before its properties are read, so the list already holds it if that
    // read throws.
    OL->Add(Object);
    // The object's properties are read from the item's own folder, recursively and clearing
    // contained lists first.
    ReadPersistent(ItemPath, Object, true, true);
}

void TKitCustomAppStorage::WriteObjectListItem(const String& Path, TObject* List, int Index,
                                               const String& ItemName) {
    auto* OL = dynamic_cast<TObjectList*>(List);
    // Nil entries are skipped here. WriteStoredList then marks their index with an empty string. A
    // non-persistent object casts to null, and WritePersistent returns at once for null.
    if (!OL || !OL->Items(Index)) return;
    WritePersistent(SubPath(Path, ItemNameIndexPath(ItemName, Index)),
                    dynamic_cast<TPersistent*>(OL->Items(Index)), true);
}

// Each item keeps its string in "Itemname" and its object under the "Object" sub-path. That is why
// the creator gets ObjectPath, where DefaultItemCreator finds "Classname".
void TKitCustomAppStorage::ReadStringObjectListItem(const String& Path, TObject* List, int Index,
                                                    const String& ItemName) {
    auto* SL = dynamic_cast<TStrings*>(List);
    if (!SL) return;
    const String ItemPath = SubPath(Path, ItemNameIndexPath(ItemName, Index));
    const String ObjectPath = SubPath(ItemPath, u"Object");
    TPersistent* Object = CreateListItem(ObjectPath, Index);
    // The object is attached to SL before its properties are read.
    SL->AddObject(ReadString(SubPath(ItemPath, u"Itemname"), String()), Object);
    ReadPersistent(ObjectPath, Object, true, true);
}

void TKitCustomAppStorage::WriteStringObjectListItem(const String& Path, TObject* List, int Index,
                                                     const String& ItemName) {
    auto* SL = dynamic_cast<TStrings*>(List);
    if (!SL) return;
    const String ItemPath = SubPath(Path, ItemNameIndexPath(ItemName, Index));
    WriteString(SubPath(ItemPath, u"Itemname"), SL->Strings(Index));
    // A string with no persistent object gets only its Itemname value.
    if (auto* Object = dynamic_cast<TPersistent*>(SL->Objects(Index)))
        WritePersistent(SubPath(ItemPath, u"Object"), Object, true);
}

// C->Add() creates a new item of the collection's item class, and ReadPersistent then fills it.
void TKitCustomAppStorage::ReadCollectionItem(const String& Path, TObject* List, int Index,
                                              const String& ItemName) {
    if (auto* C = dynamic_cast<TCollection*>(List))
        ReadPersistent(SubPath(Path, ItemNameIndexPath(ItemName, Index)), C->Add(), true, true);
}

void TKitCustomAppStorage::WriteCollectionItem(const String& Path, TObject* List, int Index,
                                               const String& ItemName) {
    // Nil collection items are skipped, leaving their index to be marked by WriteStoredList.
    if (auto* C = dynamic_cast<TCollection*>(List))
        if (TCollectionItem* Item = C->Items(Index))
            WritePersistent(SubPath(Path, ItemNameIndexPath(ItemName, Index)), Item, true);
}

// ---- String lists -----------------------------------------------------------------------------

bool TKitCustomAppStorage::SingleValueStored(const String& Path) {
    // An EKitAppStorageError raised by ValueStored is treated as no value being stored.
    try {
        return ValueStored(Path);
    } catch (const EKitAppStorageError&) {
        return false;
    }
}

// A string list is stored in one of two forms: a folder with items and published properties, or
// one multi-line string. ClearFirst is applied before either form is checked. If neither is found,
// the current count is returned.
int TKitCustomAppStorage::ReadStringList(const String& Path, TStrings* SL, bool ClearFirst,
                                         const String& ItemName) {
    if (ClearFirst) SL->Clear();
    if (ListStored(Path, ItemName)) {
        TUpdateBracket Bracket(*SL);
        // The list's published properties are read from the same folder before its items.
        ReadPersistent(Path, SL, true, false);
        // The result is the number of items read from the store, not SL->Count().
        return ReadStoredList(Path, SL, ItemHandler<&TKitCustomAppStorage::ReadStringListItem>(), ItemName);
    }
    // The single stored value is handed to SetText as the whole text.
    if (SingleValueStored(Path)) SL->SetText(ReadString(Path, String()));
    return SL->Count();
}

void TKitCustomAppStorage::WriteStringList(const String& Path, TStrings* SL, const String& ItemName) {
    // With the single-string option set, any folder form is deleted first, so the two forms never
    // exist side by side.
    if (StorageOptions()->StoreStringListAsSingleString()) {
        if (ListStored(Path, ItemName)) DeleteSubTree(Path);
        WriteString(Path, SL->Text());
        return;
    }
    // A single-value list written before would be left behind the folder form.
    if (SingleValueStored(Path)) DeleteValue(Path);
    WriteStoredList(Path, SL, SL->Count(), ItemHandler<&TKitCustomAppStorage::WriteStringListItem>(),
                    DeleteHandler<&TKitCustomAppStorage::DeleteListItems>(), ItemName);
    // SL's published properties are written into the same folder after its items.
    WritePersistent(Path, SL, true);
}

int TKitCustomAppStorage::ReadWideStringList(const String& Path, TStrings* SL, bool ClearFirst,
                                             const String& ItemName) {
    // Here ClearFirst is applied only after this early return. When nothing is stored and
    // DefaultIfValueNotExists is set, SL keeps its content. Without that option, the list is
    // cleared and nothing is read.
    if (!ListStored(Path, ItemName) && StorageOptions()->DefaultIfValueNotExists()) return SL->Count();
    TUpdateBracket Bracket(*SL);
    if (ClearFirst) SL->Clear();
    ReadPersistent(Path, SL, true, false);
    return ReadStoredList(Path, SL, ItemHandler<&TKitCustomAppStorage::ReadWideStringListItem>(), ItemName);
}

void TKitCustomAppStorage::WriteWideStringList(const String& Path, TStrings* SL, const String& ItemName) {
    WriteStoredList(Path, SL, SL->Count(), ItemHandler<&TKitCustomAppStorage::WriteWideStringListItem>(),
                    DeleteHandler<&TKitCustomAppStorage::DeleteWideListItems>(), ItemName);
    WritePersistent(Path, SL, true);
}

// ---- Object lists and string lists with objects -----------------------------------------------

int TKitCustomAppStorage::ReadObjectList(const String& Path, TObjectList* List, bool ClearFirst,
                                         const String& ItemName) {
    // Delegates to the overload with a creator that calls DefaultItemCreator on the store running
    // the read.
    return ReadObjectList(
        Path, List,
        [](TKitCustomAppStorage* Sender, const String& P, int) { return Sender->DefaultItemCreator(P); },
        ClearFirst, ItemName);
}

int TKitCustomAppStorage::ReadObjectList(const String& Path, TObjectList* List,
                                         const TKitAppStorageObjectListItemCreateEvent& ItemCreator,
                                         bool ClearFirst, const String& ItemName) {
    // With nothing stored and DefaultIfValueNotExists set, the list is left as it is and its
    // current count is returned.
    if (!ListStored(Path, ItemName) && StorageOptions()->DefaultIfValueNotExists()) return List->Count();
    if (ClearFirst) List->Clear();
    String P;
    TKitCustomAppStorage* Target = ResolveStore(Path + u"\\*", P);
    // ItemCreator is installed on Target for this scope. CreateListItem looks it up there.
    TValueScope Scope(Target->FCurrentInstanceCreateEvent, ItemCreator);
    return ReadStoredList(Path, List, ItemHandler<&TKitCustomAppStorage::ReadObjectListItem>(), ItemName);
}

void TKitCustomAppStorage::WriteObjectList(const String& Path, TObjectList* List, const String& ItemName) {
    // Unlike the other writers, this one writes no published properties of the list itself.
    WriteStoredList(Path, List, List->Count(), ItemHandler<&TKitCustomAppStorage::WriteObjectListItem>(),
                    DeleteHandler<&TKitCustomAppStorage::DeleteListItems>(), ItemName);
}

int TKitCustomAppStorage::ReadStringObjectList(const String& Path, TStrings* SL, bool ClearFirst,
                                               const String& ItemName) {
    // Delegates to the overload below with the default item creator.
    return ReadStringObjectList(
        Path, SL,
        [](TKitCustomAppStorage* Sender, const String& P, int) { return Sender->DefaultItemCreator(P); },
        ClearFirst, ItemName);
}

int TKitCustomAppStorage::ReadStringObjectList(const String& Path, TStrings* SL,
                                               const TKitAppStorageObjectListItemCreateEvent& ItemCreator,
                                               bool ClearFirst, const String& ItemName) {
    String P;
    TKitCustomAppStorage* Target = ResolveStore(Path + u"\\*", P);
    // The creator is installed before the ListStored check. When nothing is stored, SL is neither
    // cleared nor changed, whatever DefaultIfValueNotExists says.
    TValueScope Scope(Target->FCurrentInstanceCreateEvent, ItemCreator);
    if (!ListStored(Path, ItemName)) return SL->Count();
    TUpdateBracket Bracket(*SL);
    if (ClearFirst) SL->Clear();
    ReadPersistent(Path, SL, true, false);
    // The read runs on Target with the path relative to it, so the item paths resolve inside that
    // store.
    return Target->ReadStoredList(ListPath(P), SL,
                                  ItemHandler<&TKitCustomAppStorage::ReadStringObjectListItem>(), ItemName);
}

void TKitCustomAppStorage::WriteStringObjectList(const String& Path, TStrings* SL, const String& ItemName) {
    String P;
    TKitCustomAppStorage* Target = ResolveStore(Path + u"\\*", P);
    // The write runs on Target with the path relative to it, mirroring ReadStringObjectList.
    Target->WriteStoredList(ListPath(P), SL, SL->Count(),
                            ItemHandler<&TKitCustomAppStorage::WriteStringObjectListItem>(),
                            DeleteHandler<&TKitCustomAppStorage::DeleteListItems>(), ItemName);
    WritePersistent(Path, SL, true);
}

// ---- Collections ------------------------------------------------------------------------------

int TKitCustomAppStorage::ReadCollection(const String& Path, TCollection* Collection, bool ClearFirst,
                                         const String& ItemName) {
    // With nothing stored and DefaultIfValueNotExists set, the collection keeps its items.
    if (!ListStored(Path, ItemName) && StorageOptions()->DefaultIfValueNotExists())
        return Collection->Count();
    TUpdateBracket Bracket(*Collection);
    if (ClearFirst) Collection->Clear();
    // The collection's published properties are read before its items, from the same folder.
    ReadPersistent(Path, Collection, true, false);
    return ReadStoredList(Path, Collection, ItemHandler<&TKitCustomAppStorage::ReadCollectionItem>(),
                          ItemName);
}

void TKitCustomAppStorage::WriteCollection(const String& Path, TCollection* Collection,
                                           const String& ItemName) {
    WriteStoredList(Path, Collection, Collection->Count(),
                    ItemHandler<&TKitCustomAppStorage::WriteCollectionItem>(),
                    DeleteHandler<&TKitCustomAppStorage::DeleteListItems>(), ItemName);
    // Published properties are written after the items, as in WriteStringList.
    WritePersistent(Path, Collection, true);
}

// ---- Objects and their published properties ---------------------------------------------------

void TKitCustomAppStorage::ReadPersistent(const String& Path, TPersistent* Object, bool Recursive,
                                          bool ClearFirst, const TStrings* IgnoreProperties) {
    if (!Object) return;
    // An IAppStorageHandler object reads itself. Its published properties are read as well only if
    // it also implements IAppStoragePublishedProps.
    if (auto* Handler = dynamic_cast<IAppStorageHandler*>(Object)) {
        Handler->ReadFromStorage(this, Path);
        if (!dynamic_cast<IAppStoragePublishedProps*>(Object)) return;
    }
    for (const TPropInfo* P : GetPropList(Object)) {
        // Properties whose names appear in IgnoreProperties are skipped.
        if (IgnoreProperties && IgnoreProperties->IndexOf(P->Name) >= 0) continue;
        // The same name in both directions, so that what is written is found again.
        const String Stored = TranslatePropertyName(Object, P->Name, false);
        ReadProperty(SubPath(Path, Stored), Object, P->Name, Recursive, ClearFirst);
    }
}

void TKitCustomAppStorage::WritePersistent(const String& Path, TPersistent* Object, bool Recursive,
                                           const TStrings* IgnoreProperties) {
    if (!Object) return;
    // An IAppStorageHandler object writes itself. Its published properties follow only if it also
    // implements IAppStoragePublishedProps.
    if (auto* Handler = dynamic_cast<IAppStorageHandler*>(Object)) {
        Handler->WriteToStorage(this, Path);
        if (!dynamic_cast<IAppStoragePublishedProps*>(Object)) return;
    }
    for (const TPropInfo* P : GetPropList(Object)) {
        if (IgnoreProperties && IgnoreProperties->IndexOf(P->Name) >= 0) continue;
        // This is the same translation call as in ReadPersistent, so each property is written
        // under the name it is later read from.
        const String Stored = TranslatePropertyName(Object, P->Name, false);
        WriteProperty(SubPath(Path, Stored), Object, P->Name, Recursive);
    }
}

void TKitCustomAppStorage::WriteProperty(const String& Path, TPersistent* Object, const String& PropName,
                                         bool Recursive) {
    if (!Object) return;
    const TPropInfo* P = GetPropInfo(Object, PropName);
    // A property without a reader cannot supply a value and is skipped.
    if (!P || !P->Reader) return;
    const bool StoreDefaults = StorageOptions()->StoreDefaultValues();
    // Unless defaults are stored, a property is skipped when it has no writer or IsStoredProp says
    // it is not stored.
    if (!StoreDefaults && !(P->Writer && IsStoredProp(Object, P))) return;
    const TTypeInfo* Type = P->PropType;
    switch (Type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration: {
        const Int64 V = GetOrdProp(Object, P);
        // Example: an integer property with default 5 and value 5 writes nothing unless
        // StoreDefaultValues is set.
        if (!StoreDefaults && P->HasDefault() && V == P->Default) return;
        // Enumerations always go through WriteOrdinalValue. Plain integers and characters do so
        // only with TypedIntegerAsString.
        if (Type->Kind == tkEnumeration || StorageOptions()->TypedIntegerAsString())
            WriteOrdinalValue(Path, Type, V);
        else
            WriteInteger(Path, static_cast<int>(V));
        break;
    }
    case tkFloat: {
        const double V = GetFloatProp(Object, P);
        // Floats have no declared default here. Zero counts as the default.
        if (!StoreDefaults && V == 0) return;
        // A date-time property is recognised by the identity of its type info.
        if (Type == DateTimeTypeInfo())
            WriteDateTime(Path, V);
        else
            WriteFloat(Path, V);
        break;
    }
    case tkString:
    case tkLString:
    case tkUString: {
        const String V = GetStrProp(Object, P);
        // An empty string counts as the default for strings.
        if (!StoreDefaults && V.empty()) return;
        WriteString(Path, V);
        break;
    }
    case tkWString: {
        const String V = GetStrProp(Object, P);
        if (!StoreDefaults && V.empty()) return;
        WriteWideString(Path, V);
        break;
    }
    case tkSet: {
        const TSetBits V = std::get<TSetBits>(P->Reader(Object));
        // The declared default is converted to set bits for the comparison.
        if (!StoreDefaults && P->HasDefault() && V == TSetBits(static_cast<UInt64>(P->Default))) return;
        WriteSetBits(Path, Type, V);
        break;
    }
    case tkInt64: {
        const Int64 V = GetInt64Prop(Object, P);
        if (!StoreDefaults && V == 0) return;
        // Int64 values are stored as decimal text, which ReadProperty parses back with StrToInt64.
        WriteString(Path, IntToStr(V));
        break;
    }
    case tkClass: {
        TObject* Value = GetObjectProp(Object, P);
        // A nil object property writes nothing.
        if (!Value) return;
        // Registered property engines get the first chance, and only when Recursive is set. A true
        // result means the property has been written.
        if (Recursive)
            if (TKitAppStoragePropertyEngineList* Engines = RegisteredAppStoragePropertyEngineList())
                if (Engines->WriteProperty(this, Path, Object, Value, Recursive)) return;
        // String lists are written even without Recursive. Collections and other persistent
        // objects are written only with it. Items are named "Item".
        if (auto* SL = dynamic_cast<TStrings*>(Value))
            WriteStringList(Path, SL, u"Item");
        else if (!Recursive)
            return;
        else if (auto* C = dynamic_cast<TCollection*>(Value))
            WriteCollection(Path, C, u"Item");
        else if (auto* Pers = dynamic_cast<TPersistent*>(Value))
            WritePersistent(Path, Pers, true);
        break;
    }
    default:
        break; // events, interfaces, arrays and records are not stored
    }
}

void TKitCustomAppStorage::ReadProperty(const String& Path, TPersistent* Object, const String& PropName,
                                        bool Recursive, bool ClearFirst) {
    if (!Object) return;
    const TPropInfo* P = GetPropInfo(Object, PropName);
    if (!P || !P->Reader) return;
    const TTypeInfo* Type = P->PropType;
    // A value property that cannot be set is left alone; objects are filled in place.
    if (Type->Kind != tkClass && !P->Writer) return;
    switch (Type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
        // The current value is passed as the default, so a missing stored value leaves the
        // property unchanged.
        SetOrdProp(Object, P, ReadOrdinalValue(Path, Type, GetOrdProp(Object, P)));
        break;
    case tkFloat:
        // Date-time properties are again recognised by their type info and read with ReadDateTime.
        if (Type == DateTimeTypeInfo())
            SetFloatProp(Object, P, ReadDateTime(Path, GetFloatProp(Object, P)));
        else
            SetFloatProp(Object, P, static_cast<double>(ReadFloat(Path, GetFloatProp(Object, P))));
        break;
    case tkString:
    case tkLString:
    case tkUString:
        SetStrProp(Object, P, ReadString(Path, GetStrProp(Object, P)));
        break;
    case tkWString:
        SetStrProp(Object, P, ReadWideString(Path, GetStrProp(Object, P)));
        break;
    case tkSet:
        // Sets are read and written through the raw reader and writer, with the current bits as
        // the default.
        P->Writer(Object, ReadSetBits(Path, Type, std::get<TSetBits>(P->Reader(Object))));
        break;
    case tkInt64:
        // The current Int64 value is rendered as text to serve as the default, and the result is
        // parsed back.
        SetInt64Prop(Object, P, StrToInt64(ReadString(Path, IntToStr(GetInt64Prop(Object, P)))));
        break;
    case tkClass: {
        TObject* Value = GetObjectProp(Object, P);
        // A nil object property is left as nil. Objects are filled in place, never created.
        if (!Value) return;
        // Registered property engines are tried first and only when Recursive is set, mirroring
        // WriteProperty.
        if (Recursive)
            if (TKitAppStoragePropertyEngineList* Engines = RegisteredAppStoragePropertyEngineList())
                if (Engines->ReadProperty(this, Path, Object, Value, Recursive, ClearFirst)) return;
        // As in WriteProperty, string lists are read even without Recursive. Collections and
        // persistent objects are read only with it, using the item name "Item".
        if (auto* SL = dynamic_cast<TStrings*>(Value))
            ReadStringList(Path, SL, ClearFirst, u"Item");
        else if (!Recursive)
            return;
        else if (auto* C = dynamic_cast<TCollection*>(Value))
            ReadCollection(Path, C, ClearFirst, u"Item");
        else if (auto* Pers = dynamic_cast<TPersistent*>(Value))
            ReadPersistent(Path, Pers, true, ClearFirst);
        break;
    }
    default:
        break;
    }
}
