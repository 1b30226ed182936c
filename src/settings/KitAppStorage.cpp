/*
 * Implements the base settings store that the INI store builds on: its options, the sub-storage
 * items that route a path prefix to another store, the registry of property engines, path
 * arithmetic, the update bracket with automatic reload and flush, and a typed layer over raw
 * primitives that descendants implement. A public Read or Write joins the path to the current
 * path, lets ResolveStore pick this store or a linked one, and calls the matching XAt method on
 * that target with the path left over. The XAt methods turn booleans, floats, date-times,
 * enumerations and sets into raw integers, strings, floats or binaries, after applying the options
 * and, for text, the encryption handlers. Writes are dropped when the target is read-only, and
 * BeginUpdate and EndUpdate nest and reach every linked store.
 */
#include "settings/KitAppStorage.h"

#include "settings/UtilBase64.h"
#include "settings/UtilConvert.h"
#include "settings/UtilTypeInfo.h"

#include "platform/base/DateTime.h"
#include "platform/base/IntConsts.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Barrier.h"

#include <algorithm>

namespace {

// The marker default that tells an enumeration stored by number from one stored by name.
const String NotKnown = u" #!@not known@!# ";

// A segment made only of dots, such as "." or "...". ConcatPaths reads it as steps up, where n
// dots drop n-1 segments.
bool IsDots(const String& S) {
    return !S.empty() && S.find_first_not_of(u'.') == String::npos;
}

// The words of a comma-separated list, trimmed and upper-cased.
std::vector<String> Words(const String& List) {
    // An empty list, or one without commas, yields a single word. "a,,b" yields "A", "", "B":
    // empty words are kept here, but InWords never matches them.
    std::vector<String> Result;
    size_t Start = 0;
    for (;;) {
        const size_t Comma = List.find(u',', Start);
        Result.push_back(
            UpperCase(Trim(List.substr(Start, Comma == String::npos ? String::npos : Comma - Start))));
        if (Comma == String::npos) break;
        Start = Comma + 1;
    }
    return Result;
}

bool InWords(const String& Value, const String& List) {
    // The match ignores case and surrounding blanks, so "  yes " is in "Yes, On". Because empty
    // words are skipped, an empty or all-blank value is in no list.
    const String V = UpperCase(Trim(Value));
    for (const String& W : Words(List))
        if (!W.empty() && W == V) return true;
    return false;
}

String FirstWord(const String& List) {
    // The text up to the first comma, trimmed, with its case kept: "True, Yes" gives "True". A
    // list that begins with a comma gives "", which SetBooleanAsString refuses.
    return Trim(List.substr(0, List.find(u',')));
}

TObject* FlagObject(int Flags) {
    // Packs flag bits into the object slot of a TStrings entry, so that CollectStoredValues can
    // keep svValue and svFolder per name without allocating. ObjectFlags reads them back.
    return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Flags));
}

int ObjectFlags(TObject* O) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(O));
}

} // namespace

// ---- Options ----------------------------------------------------------------------------------

void TKitCustomAppStorageOptions::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TKitCustomAppStorageOptions*>(Source);
    // A source of another class goes to the base class.
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    if (S == this) return;
    // The word lists are copied before BooleanAsString. SetBooleanAsString keeps the flag only
    // when both first words are non-empty, so in the other order the old lists would decide.
    SetBooleanStringTrueValues(S->BooleanStringTrueValues());
    SetBooleanStringFalseValues(S->BooleanStringFalseValues());
    SetBooleanAsString(S->BooleanAsString());
    SetEnumerationAsString(S->EnumerationAsString());
    SetTypedIntegerAsString(S->TypedIntegerAsString());
    SetSetAsString(S->SetAsString());
    SetDateTimeAsString(S->DateTimeAsString());
    SetFloatAsString(S->FloatAsString());
    SetDefaultIfReadConvertError(S->DefaultIfReadConvertError());
    SetDefaultIfValueNotExists(S->DefaultIfValueNotExists());
    SetStoreDefaultValues(S->StoreDefaultValues());
    SetStoreStringListAsSingleString(S->StoreStringListAsSingleString());
    SetUseOldItemNameFormat(S->UseOldItemNameFormat());
    SetUseTranslateStringEngineDateTimeFormats(S->UseTranslateStringEngineDateTimeFormats());
}

void TKitCustomAppStorageOptions::SetBooleanAsString(bool Value) {
    // The flag stays false unless both first words are non-empty. For example, true values of
    // ",yes" leave it false whatever Value is.
    FBooleanAsString = Value && !DefaultTrueString().empty() && !DefaultFalseString().empty();
}

void TKitCustomAppStorageOptions::SetBooleanStringTrueValues(const String& Value) {
    FBooleanStringTrueValues = Value;
    // A new list whose first word is empty turns string booleans off. A good list set later does
    // not turn them back on.
    if (DefaultTrueString().empty()) FBooleanAsString = false;
}

void TKitCustomAppStorageOptions::SetBooleanStringFalseValues(const String& Value) {
    FBooleanStringFalseValues = Value;
    if (DefaultFalseString().empty()) FBooleanAsString = false;
}

String TKitCustomAppStorageOptions::DefaultTrueString() const {
    return FirstWord(FBooleanStringTrueValues);
}

String TKitCustomAppStorageOptions::DefaultFalseString() const {
    return FirstWord(FBooleanStringFalseValues);
}

bool TKitCustomAppStorageOptions::IsValueTrueString(const String& Value) const {
    return InWords(Value, FBooleanStringTrueValues);
}

bool TKitCustomAppStorageOptions::IsValueFalseString(const String& Value) const {
    return InWords(Value, FBooleanStringFalseValues);
}

// ---- Sub-storages -----------------------------------------------------------------------------

void TKitAppSubStorage::Published(TPublisher<TKitAppSubStorage>& P) {
    P.Property(u"RootPath", &TKitAppSubStorage::RootPath, &TKitAppSubStorage::SetRootPath);
    P.Property(u"AppStorage", &TKitAppSubStorage::AppStorage, &TKitAppSubStorage::SetAppStorage);
}

TKitAppSubStorage::TKitAppSubStorage(TCollection* ACollection) : TCollectionItem(ACollection) {}

TKitAppSubStorage::~TKitAppSubStorage() {
    // The owner no longer needs to hear of the store's end, unless another item links it too.
    SetAppStorageLink(nullptr);
}

TKitCustomAppStorage* TKitAppSubStorage::OwnerStore() const {
    auto* Items = dynamic_cast<TKitAppSubStorages*>(Collection());
    return Items ? Items->OwnerStore() : nullptr;
}

void TKitAppSubStorage::SetRootPath(const String& Value) {
    // The root is normalised first: "\A\\B\" and "A\B" both become "A\B", so the comparison and
    // the uniqueness test see one form.
    const String Path = TKitCustomAppStorage::ConcatPaths({Value});
    if (Path == FRootPath) return;
    // With the trailing "\*", MatchFor finds another item whose root equals this path or lies
    // above it, ignoring case. Items without a store or with an empty root are not counted, and
    // neither is this item.
    if (auto* Items = dynamic_cast<TKitAppSubStorages*>(Collection()))
        if (Items->MatchFor(u"\\" + Path + u"\\*", Index()))
            throw EKitAppStorageError(Format(u"'%s' is not a unique root path", {Path}));
    FRootPath = Path;
}

void TKitAppSubStorage::SetAppStorage(TKitCustomAppStorage* Value) {
    if (Value == FAppStorage) return;
    TKitCustomAppStorage* Owner = OwnerStore();
    // The check runs only when the item belongs to a store. It rejects the owner itself and any
    // store that holds the owner through its own items, at any depth.
    if (Value && Owner && (Value == Owner || Value->HoldsStorage(Owner)))
        throw EKitAppStorageError(u"Circular reference of storages");
    SetAppStorageLink(Value);
}

void TKitAppSubStorage::SetAppStorageLink(TKitCustomAppStorage* Value) {
    // Swaps the link and keeps the owner's free notifications matched. The owner hears when a
    // linked store is destroyed, so that Notification can drop the items that point at it.
    TKitCustomAppStorage* Old = FAppStorage;
    TKitCustomAppStorage* Owner = OwnerStore();
    FAppStorage = Value;
    if (!Owner) return;
    if (Old) {
        // FAppStorage already holds the new value, so this loop finds only other items that still
        // link the old store.
        bool StillLinked = false;
        auto* Items = static_cast<TKitAppSubStorages*>(Collection());
        for (int I = 0; I < Items->Count(); ++I)
            if (Items->Items(I)->FAppStorage == Old) StillLinked = true;
        if (!StillLinked) Old->RemoveFreeNotification(Owner);
    }
    if (Value) Value->FreeNotification(Owner);
}

void TKitAppSubStorage::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TKitAppSubStorage*>(Source)) {
        // Both values go through the setters, so copies are also checked for unique roots and for
        // cycles.
        SetRootPath(S->RootPath());
        SetAppStorage(S->AppStorage());
        return;
    }
    TCollectionItem::Assign(Source);
}

String TKitAppSubStorage::GetDisplayName() const {
    // Shown as "\Root=StoreName" once both are set.
    if (!FRootPath.empty() && FAppStorage) return u"\\" + FRootPath + u"=" + FAppStorage->Name();
    return TCollectionItem::GetDisplayName();
}

TKitAppSubStorages::TKitAppSubStorages(TKitCustomAppStorage* AOwner)
    : TOwnedCollection(AOwner, TCollectionItemClass::Of<TKitAppSubStorage>()), FOwnerStore(AOwner) {}

TKitAppSubStorage* TKitAppSubStorages::Add(const String& RootPath, TKitCustomAppStorage* AppStorage) {
    // The new item is already in the collection when its setters run. If either setter raises, the
    // guard deletes the item and the exception goes on.
    auto* Item = static_cast<TKitAppSubStorage*>(TCollection::Add());
    TScopeExit Discard([Item] { delete Item; }); // an item that cannot take its values goes again
    Item->SetRootPath(RootPath);
    Item->SetAppStorage(AppStorage);
    Discard.Release();
    return Item;
}

void TKitAppSubStorages::Delete(const String& RootPath, bool IncludeSubPaths) {
    const String Path = TKitCustomAppStorage::ConcatPaths({RootPath});
    // An empty root, or one made only of separators, deletes nothing.
    if (Path.empty()) return;
    // Runs backwards so that deleting an item does not shift the items not yet visited.
    for (int I = Count() - 1; I >= 0; --I) {
        const String& Root = Items(I)->RootPath();
        // Case-insensitive. With IncludeSubPaths, "A" also removes "A\B" but not "AB", because the
        // test appends a backslash.
        if (SameText(Root, Path) || (IncludeSubPaths && StartsText(Path + u"\\", Root))) Delete(I);
    }
}

void TKitAppSubStorages::Delete(TKitCustomAppStorage* AppStorage) {
    for (int I = Count() - 1; I >= 0; --I)
        if (Items(I)->AppStorage() == AppStorage) Delete(I);
}

TKitAppSubStorage* TKitAppSubStorages::MatchFor(const String& Path, int IgnoreIndex) const {
    // The longest matching root wins: with roots "A" and "A\B", the path "\A\B\C" goes to "A\B".
    // The path must reach past the root, so "\A" alone matches nothing. IgnoreIndex lets an item
    // leave itself out.
    TKitAppSubStorage* Best = nullptr;
    for (int I = 0; I < Count(); ++I) {
        TKitAppSubStorage* Item = Items(I);
        if (I == IgnoreIndex || !Item->AppStorage() || Item->RootPath().empty()) continue;
        const String Prefix = u"\\" + Item->RootPath() + u"\\";
        if (StartsText(Prefix, Path) && (!Best || Item->RootPath().size() > Best->RootPath().size()))
            Best = Item;
    }
    return Best;
}

// ---- Property engines -------------------------------------------------------------------------

bool TKitAppStoragePropertyBaseEngine::Supports(TObject*, TObject*) {
    // The base engine supports nothing, so GetEngine never picks it.
    return false;
}

void TKitAppStoragePropertyBaseEngine::ReadProperty(TKitCustomAppStorage*, const String&, TObject*, TObject*,
                                                    bool, bool) {}

void TKitAppStoragePropertyBaseEngine::WriteProperty(TKitCustomAppStorage*, const String&, TObject*, TObject*,
                                                     bool) {}

void TKitAppStoragePropertyEngineList::RegisterEngine(const std::type_info&, const TFactory& Factory) {
    // The type given is not used. Every call adds a new engine made by Factory, so registering one
    // class twice adds two engines.
    FEngines.push_back(Factory());
}

void TKitAppStoragePropertyEngineList::UnregisterEngine(const std::type_info& Class) {
    // Removes only the first engine whose dynamic class is exactly Class; descendants do not
    // match.
    for (auto It = FEngines.begin(); It != FEngines.end(); ++It)
        if (typeid(**It) == Class) {
            FEngines.erase(It);
            return;
        }
}

TKitAppStoragePropertyBaseEngine* TKitAppStoragePropertyEngineList::GetEngine(TObject* AObject,
                                                                              TObject* AProperty) const {
    // Registration order decides: the first engine that supports the object and property answers.
    for (const auto& E : FEngines)
        if (E->Supports(AObject, AProperty)) return E.get();
    return nullptr;
}

bool TKitAppStoragePropertyEngineList::ReadProperty(TKitCustomAppStorage* AStorage, const String& APath,
                                                    TObject* AObject, TObject* AProperty, bool Recursive,
                                                    bool ClearFirst) const {
    // Returns whether an engine was found, so that a caller can handle the property itself when
    // none is.
    TKitAppStoragePropertyBaseEngine* E = GetEngine(AObject, AProperty);
    if (E) E->ReadProperty(AStorage, APath, AObject, AProperty, Recursive, ClearFirst);
    return E != nullptr;
}

bool TKitAppStoragePropertyEngineList::WriteProperty(TKitCustomAppStorage* AStorage, const String& APath,
                                                     TObject* AObject, TObject* AProperty,
                                                     bool Recursive) const {
    TKitAppStoragePropertyBaseEngine* E = GetEngine(AObject, AProperty);
    if (E) E->WriteProperty(AStorage, APath, AObject, AProperty, Recursive);
    return E != nullptr;
}

namespace {

// Holds the registry until static destruction. ShuttingDown is set before the list goes, so that a
// call made during teardown gets null instead of a new list.
struct TEngineListHolder {
    std::unique_ptr<TKitAppStoragePropertyEngineList> List;
    bool ShuttingDown = false;
    ~TEngineListHolder() {
        ShuttingDown = true;
        List.reset();
    }
};

TEngineListHolder& EngineListHolder() {
    static TEngineListHolder Holder;
    return Holder;
}

} // namespace

TKitAppStoragePropertyEngineList* RegisteredAppStoragePropertyEngineList() {
    TEngineListHolder& H = EngineListHolder();
    // The list is made on first use.
    if (!H.List && !H.ShuttingDown) H.List = std::make_unique<TKitAppStoragePropertyEngineList>();
    return H.List.get();
}

// ---- The store: life, paths, options ----------------------------------------------------------

TKitCustomAppStorage::TKitCustomAppStorage(TComponent* AOwner)
    : TKitComponent(AOwner), FSubStorages(std::make_unique<TKitAppSubStorages>(this)) {
    // Owned by the store so that its form macros find the store's form.
    FInternalTranslateStringEngine = new TKitTranslateString(this);
}

TKitCustomAppStorage::~TKitCustomAppStorage() {
    // The store's own engine is deleted first, then the sub-storage items, then the options
    // object.
    delete FInternalTranslateStringEngine;
    FSubStorages.reset();
    FStorageOptions.reset();
}

void TKitCustomAppStorage::FlushOnDestruction() {
    if (!FFlushOnDestroy) return;
    // A destructor cannot raise: what Flush raises where no OnError hears it (settings not kept)
    // is told as any failure is.
    try {
        Flush();
    } catch (...) {
        HandleGuiException(nullptr);
    }
}

void TKitCustomAppStorage::Loaded() {
    // Once the component is loaded from its definition, the store reads its data a single time,
    // unless an update bracket is open.
    TKitComponent::Loaded();
    if (!IsUpdating()) Reload();
}

void TKitCustomAppStorage::Notification(TComponent* AComponent, TOperation Operation) {
    TKitComponent::Notification(AComponent, Operation);
    // Only removals matter. A removed engine is forgotten, and every item that links a removed
    // store is deleted.
    if (Operation != opRemove) return;
    if (AComponent == FTranslateStringEngine) FTranslateStringEngine = nullptr;
    if (FSubStorages)
        if (auto* Store = dynamic_cast<TKitCustomAppStorage*>(AComponent)) FSubStorages->Delete(Store);
}

TClass TKitCustomAppStorage::StorageOptionsClass() const {
    return TKitAppStorageOptions::StaticClass();
}

TKitCustomAppStorageOptions* TKitCustomAppStorage::StorageOptions() const {
    // Made on first use: a constructor cannot ask a descendant for its options class.
    if (!FStorageOptions) {
        // The static_cast assumes that the class returned by StorageOptionsClass descends from
        // TKitCustomAppStorageOptions.
        TObject* Options = StorageOptionsClass()->Create();
        FStorageOptions.reset(static_cast<TKitCustomAppStorageOptions*>(Options));
    }
    return FStorageOptions.get();
}

void TKitCustomAppStorage::SetStorageOptions(TKitCustomAppStorageOptions* Value) {
    // Copies the values into the options object the store keeps for itself. Null, or the store's
    // own object, is ignored.
    if (Value && Value != StorageOptions()) StorageOptions()->Assign(Value);
}

void TKitCustomAppStorage::SetTranslateStringEngine(TKitTranslateString* Value) {
    SwapComponentReference(this, Value, FTranslateStringEngine);
}

TKitTranslateString* TKitCustomAppStorage::ActiveTranslateStringEngine() const {
    // Falls back to the store's own engine when none is set.
    return FTranslateStringEngine ? FTranslateStringEngine : FInternalTranslateStringEngine;
}

bool TKitCustomAppStorage::ReadOnly() const {
    // At design time only the flag counts, so a read-only file does not block editing. At run
    // time, a physically read-only store is read-only as well.
    if (ComponentState().Contains(csDesigning)) return FReadOnly;
    return FReadOnly || IsPhysicalReadOnly();
}

String TKitCustomAppStorage::ConcatPaths(std::initializer_list<String> Paths) {
    return ConcatPaths(std::vector<String>(Paths));
}

String TKitCustomAppStorage::ConcatPaths(const std::vector<String>& Paths) {
    if (Paths.empty()) return String();
    // Only the last element from the second on that begins with a backslash counts, together with
    // what follows it: {"A", "\B", "C"} gives "B\C".
    size_t First = 0;
    for (size_t I = Paths.size() - 1; I >= 1; --I)
        if (StartsStr(u"\\", Paths[I])) {
            First = I;
            break;
        }
    std::vector<String> Segments;
    for (size_t I = First; I < Paths.size(); ++I) {
        const String& P = Paths[I];
        size_t Start = 0;
        // "<=" lets the segment after the last backslash be taken. Empty segments from doubled,
        // leading or trailing backslashes are dropped.
        while (Start <= P.size()) {
            size_t End = P.find(u'\\', Start);
            if (End == String::npos) End = P.size();
            const String Segment = P.substr(Start, End - Start);
            Start = End + 1;
            if (Segment.empty()) continue;
            if (IsDots(Segment)) {
                // n dots remove n-1 earlier segments and stop at the top: {"A\B", "..\C"} gives
                // "A\C", and "..." under "A" gives "".
                for (size_t K = 1; K < Segment.size() && !Segments.empty(); ++K)
                    Segments.pop_back();
                continue;
            }
            Segments.push_back(Segment);
        }
    }
    String Result;
    // Segments are joined with single backslashes, with none at either end.
    for (const String& S : Segments)
        Result += (Result.empty() ? u"" : u"\\") + S;
    return Result;
}

String TKitCustomAppStorage::AbsolutePath(const String& Path) const {
    // FRoot is not normalised here; only leading backslashes are removed. Root "", current "X" and
    // path "Y" give "\X\Y" and then "X\Y". A result made only of backslashes becomes "".
    String Result = FRoot + u"\\" + ConcatPaths({FCurPath, Path});
    const size_t First = Result.find_first_not_of(u'\\');
    return First == String::npos ? String() : Result.substr(First);
}

String TKitCustomAppStorage::SubPath(const String& Path, const String& Name) {
    // Keeps whether Path was absolute: SubPath("\A", "Count") gives "\A\Count", and SubPath("A",
    // "Count") gives "A\Count".
    return (StartsStr(u"\\", Path) ? u"\\" : u"") + ConcatPaths({Path, Name});
}

void TKitCustomAppStorage::SplitPath(const String& Path, String& AKey, String& ValueName) {
    const String Abs = AbsolutePath(Path);
    // Everything before the last backslash is the key and the rest is the value name. A path of
    // one segment has an empty key.
    const size_t Last = Abs.rfind(u'\\');
    if (Last == String::npos) {
        AKey.clear();
        ValueName = Abs;
    } else {
        AKey = Abs.substr(0, Last);
        ValueName = Abs.substr(Last + 1);
    }
}

void TKitCustomAppStorage::ResolvePath(const String& InPath, TKitCustomAppStorage*& TargetStore,
                                       String& TargetPath) {
    // Relative input is joined to the current path first. The target path always begins with a
    // backslash.
    TargetPath = u"\\" + ConcatPaths({FCurPath, InPath});
    TargetStore = this;
    // Only this store's own items are consulted here.
    TKitAppSubStorage* Sub = FSubStorages->MatchFor(TargetPath);
    if (!Sub) return;
    TargetStore = Sub->AppStorage();
    // Cuts the leading backslash and the root. With root "A\B", "\A\B\C\D" becomes "\C\D" for the
    // linked store. The root may differ in case, since the match ignores case, but its length is
    // the same.
    TargetPath = u"\\" + ConcatPaths({TargetPath.substr(Sub->RootPath().size() + 1)});
    if (TargetPath == u"\\") throw EKitAppStorageError(u"Invalid path");
}

TKitCustomAppStorage* TKitCustomAppStorage::ResolveStore(const String& Path, String& TargetPath) {
    TKitCustomAppStorage* Target = nullptr;
    ResolvePath(Path, Target, TargetPath);
    return Target;
}

bool TKitCustomAppStorage::HoldsStorage(const TKitCustomAppStorage* Store) const {
    // The recursion ends because SetAppStorage refuses any link that would close a cycle.
    for (int I = 0; I < FSubStorages->Count(); ++I) {
        const TKitCustomAppStorage* S = FSubStorages->Items(I)->AppStorage();
        if (S && (S == Store || S->HoldsStorage(Store))) return true;
    }
    return false;
}

bool TKitCustomAppStorage::IsFolder(const String& Path, bool ListIsValue) {
    String P;
    // Each query resolves the path and asks the target store, using the target's own path.
    return ResolveStore(Path, P)->IsFolderAt(P, ListIsValue);
}

bool TKitCustomAppStorage::PathExists(const String& Path) {
    String P;
    return ResolveStore(Path, P)->PathExistsAt(P);
}

bool TKitCustomAppStorage::ValueStored(const String& Path) {
    String P;
    return ResolveStore(Path, P)->ValueStoredAt(P);
}

bool TKitCustomAppStorage::ListStored(const String& Path, const String& ItemName) {
    String P;
    return ResolveStore(Path, P)->ListStoredAt(P, ItemName);
}

bool TKitCustomAppStorage::ListStoredAt(const String& Path, const String& /*ItemName*/) {
    // A list counts as stored when its Count value is; ItemName plays no part here.
    return ValueStoredAt(SubPath(Path, u"Count"));
}

void TKitCustomAppStorage::DeleteValue(const String& Path) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    // A read-only target is skipped silently, with no error.
    if (!T->ReadOnly()) T->DeleteValueAt(P);
}

void TKitCustomAppStorage::DeleteSubTree(const String& Path) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    if (!T->ReadOnly()) T->DeleteSubTreeAt(P);
}

void TKitCustomAppStorage::GetStoredValues(const String& Path, TStrings* Strings,
                                           TKitAppStorageEnumOptions Options) {
    TUpdateBracket Update(*Strings);
    // The list is emptied first, and the update bracket on Strings holds its notifications until
    // the end.
    Strings->Clear();
    const String Folder = ConcatPaths({Path});
    const bool Relative = Options.Contains(aeoReportRelative);
    // Without aeoReportRelative, names come back as paths from the store's top, such as
    // "Cur\Folder\Name". With it, they are relative to the folder.
    const String Prefix = Relative ? String() : ConcatPaths({FCurPath, Folder}) + u"\\";
    CollectStoredValues(u"\\" + ConcatPaths({FCurPath, Folder}), Prefix, Strings, Options);
    if (!Relative) {
        // A value with an empty name is listed under the folder's own path. In absolute mode that
        // entry is removed, so the folder is not reported as its own value.
        const int I = Strings->IndexOf(Prefix.substr(0, Prefix.size() - 1));
        if (I >= 0) Strings->Delete(I);
    }
}

void TKitCustomAppStorage::CollectStoredValues(const String& FolderPath, const String& Prefix,
                                               TStrings* Strings, TKitAppStorageEnumOptions Options) {
    // A prefix of a single backslash, which is the top folder in absolute mode, means no prefix.
    const String P = Prefix == u"\\" ? String() : Prefix;
    const bool ListAsValue = Options.Contains(aeoReportListAsValue);
    auto AddFlag = [Strings](const String& Name, int Flag) {
        // A name reported twice, for example as a value and as a folder, keeps one entry with both
        // flags or'ed together.
        const int I = Strings->IndexOf(Name);
        if (I >= 0)
            Strings->SetObject(I, FlagObject(ObjectFlags(Strings->Objects(I)) | Flag));
        else
            Strings->AddObject(Name, FlagObject(Flag));
    };
    if (Options.Contains(aeoValues)) {
        TStringList Names;
        ListValueNames(FolderPath, &Names, ListAsValue);
        for (int I = 0; I < Names.Count(); ++I) {
            const String& N = Names.Strings(I);
            // An empty value name stands for the folder itself and is reported under P without its
            // trailing backslash.
            AddFlag(N.empty() ? P.substr(0, P.empty() ? 0 : P.size() - 1) : P + N, svValue);
        }
    }
    // Folders are listed for aeoRecursive even without aeoFolders, so that deeper values are
    // reached.
    if (Options.Contains(aeoFolders) || Options.Contains(aeoRecursive)) {
        TStringList Folders;
        ListFolders(FolderPath, &Folders, ListAsValue);
        for (int I = 0; I < Folders.Count(); ++I) {
            const String& N = Folders.Strings(I);
            const String Sub = SubPath(FolderPath, N);
            // With aeoReportListAsValue, a list's folder can count as a value rather than a
            // folder, so IsFolderAt decides.
            if (Options.Contains(aeoFolders) && IsFolderAt(Sub, ListAsValue)) AddFlag(P + N, svFolder);
            if (Options.Contains(aeoRecursive))
                CollectStoredValues(Sub, ConcatPaths({P, N}) + u"\\", Strings, Options);
        }
    }
}

void TKitCustomAppStorage::CheckDeletePathByVersion(const String& Path, int VersionNumber,
                                                    const String& VersionName, bool WriteVersionNumber,
                                                    bool DeleteIfNotEqual) {
    String P;
    TKitCustomAppStorage* Target = ResolveStore(Path, P);
    // Nothing happens on a read-only target or when no version name is given.
    if (Target->ReadOnly() || VersionName.empty()) return;
    // Beside what it guards, wherever Path is (an absolute path stays absolute).
    const String VersionPath = SubPath(Path, VersionName);
    // The bracket on the target makes the delete and the write flush only once.
    TUpdateBracket Update(*Target);
    // A missing version reads as 0, so any positive version clears the tree the first time.
    const int Stored = ReadInteger(VersionPath, 0);
    // Stored 2 with version 3 deletes the tree and writes 3. Stored 4 with version 3 deletes only
    // with DeleteIfNotEqual, but still writes 3 when WriteVersionNumber is set. The version value
    // lies inside Path, so deleting the tree removes it too.
    if ((DeleteIfNotEqual && Stored != VersionNumber) || Stored < VersionNumber) DeleteSubTree(Path);
    if (Stored != VersionNumber && WriteVersionNumber) WriteInteger(VersionPath, VersionNumber);
}

// ---- Update bracket, format settings, names, encryption ---------------------------------------

void TKitCustomAppStorage::BeginUpdate() {
    // Formats are fixed and any reload happens before the count rises, because ReloadNeeded is
    // false once updating.
    RefreshFormatSettings();
    ReloadIfNeeded();
    ++FUpdateCount;
    // Linked stores enter the bracket too, so their flushes also wait.
    for (int I = 0; I < FSubStorages->Count(); ++I)
        if (TKitCustomAppStorage* S = FSubStorages->Items(I)->AppStorage()) S->BeginUpdate();
}

void TKitCustomAppStorage::EndUpdate() {
    // Linked stores leave first, so each one flushes on its own closing before this store does.
    for (int I = 0; I < FSubStorages->Count(); ++I)
        if (TKitCustomAppStorage* S = FSubStorages->Items(I)->AppStorage()) S->EndUpdate();
    --FUpdateCount;
    // Flushes when the outermost bracket closes with AutoFlush on. A surplus EndUpdate is clamped
    // back to zero afterwards.
    FlushIfNeeded();
    if (FUpdateCount < 0) FUpdateCount = 0;
}

bool TKitCustomAppStorage::ReloadNeeded() const {
    return FAutoReload && !IsUpdating();
}

bool TKitCustomAppStorage::FlushNeeded() const {
    return FAutoFlush && !IsUpdating();
}

void TKitCustomAppStorage::FlushIfNeeded() {
    if (FlushNeeded()) Flush();
}

void TKitCustomAppStorage::ReloadIfNeeded() {
    if (ReloadNeeded()) Reload();
}

// The bracket keeps what this makes, the engine's formats included: text written or read inside
// it must be the text written or read outside.
void TKitCustomAppStorage::RefreshFormatSettings() {
    CachedFormatSettings = FormatSettings;
    if (TKitTranslateString* Engine = ActiveTranslateStringEngine()) {
        if (!Engine->DateFormat().empty())
            CachedFormatSettings.ShortDateFormat = CachedFormatSettings.LongDateFormat = Engine->DateFormat();
        if (!Engine->TimeFormat().empty())
            CachedFormatSettings.ShortTimeFormat = CachedFormatSettings.LongTimeFormat = Engine->TimeFormat();
    }
}

const TFormatSettings& TKitCustomAppStorage::CurrentFormatSettings() {
    // Outside a bracket the formats are rebuilt on every call, so a changed engine format takes
    // effect at once.
    if (!IsUpdating()) RefreshFormatSettings();
    return CachedFormatSettings;
}

String TKitCustomAppStorage::DateTimeToText(TDateTime Value) {
    // Without the option, the global date-time formats are used, not the engine's.
    if (StorageOptions()->UseTranslateStringEngineDateTimeFormats())
        return DateTimeToStr(Value, CurrentFormatSettings());
    return DateTimeToStr(Value);
}

TDateTime TKitCustomAppStorage::TextToDateTime(const String& Text) {
    if (StorageOptions()->UseTranslateStringEngineDateTimeFormats())
        return StrToDateTime(Text, CurrentFormatSettings());
    return StrToDateTime(Text);
}

String TKitCustomAppStorage::FloatToText(long double Value) {
    // Narrowed to double, so any precision beyond double is lost in the text form.
    return FloatToStr(static_cast<double>(Value));
}

long double TKitCustomAppStorage::TextToFloat(const String& Text) {
    return StrToFloat(Text);
}

String TKitCustomAppStorage::TranslatePropertyName(TPersistent* Instance, const String& AName, bool Reading) {
    String Name = AName;
    // The handler may rename the property; Reading tells it whether the value is being read or
    // written.
    if (OnTranslatePropertyName) OnTranslatePropertyName(this, Instance, Name, Reading);
    return Name;
}

String TKitCustomAppStorage::GetCharName(Char Ch) {
    // Codes 33 to 122 appear as the character itself: 'A' gives "Char_A". A space (32) gives
    // "Char#32" and '{' (123) gives "Char#123".
    if (Ch >= 33 && Ch <= 122) return u"Char_" + String(1, Ch);
    return u"Char#" + IntToStr(Ch);
}

String TKitCustomAppStorage::GetIntName(Int64 Value) {
    return u"Int_" + IntToStr(Value);
}

String TKitCustomAppStorage::ItemNameIndexPath(const String& ItemName, int Index) {
    // The old format gives "Item3"; otherwise the name is "Item[3]".
    if (StorageOptions()->UseOldItemNameFormat()) return ItemName + IntToStr(Index);
    return ItemName + u"[" + IntToStr(Index) + u"]";
}

String TKitCustomAppStorage::EncryptPropertyValue(const String& Value) {
    // The value is returned unchanged unless a handler exists and encryption is enabled.
    // DecryptPropertyValue applies the same test.
    if (!OnEncryptPropertyValue || !IsPropertyValueCryptEnabled()) return Value;
    String Text = Value;
    OnEncryptPropertyValue(Text);
    // One line: a line break in a stored value would not survive the file.
    return Utf8ToString(EncodeBase64Unbroken(StringToUtf8(Text)));
}

String TKitCustomAppStorage::DecryptPropertyValue(const String& Value) {
    if (!OnDecryptPropertyValue || !IsPropertyValueCryptEnabled()) return Value;
    // The reverse of EncryptPropertyValue: the base64 text is decoded from UTF-8, then handed to
    // the handler.
    String Text = Utf8ToString(DecodeBase64Text(StringToUtf8(Value)));
    OnDecryptPropertyValue(Text);
    return Text;
}

// ---- Raw primitives with a default behaviour --------------------------------------------------

String TKitCustomAppStorage::RawReadWideString(const String& Path, const String& Default) {
    // By default, wide strings go as strings, date-times through floats and booleans as 1 or 0. A
    // descendant can override each of these.
    return RawReadString(Path, Default);
}

void TKitCustomAppStorage::RawWriteWideString(const String& Path, const String& Value) {
    RawWriteString(Path, Value);
}

TDateTime TKitCustomAppStorage::RawReadDateTime(const String& Path, TDateTime Default) {
    return static_cast<TDateTime>(RawReadFloat(Path, Default));
}

void TKitCustomAppStorage::RawWriteDateTime(const String& Path, TDateTime Value) {
    RawWriteFloat(Path, Value);
}

bool TKitCustomAppStorage::RawReadBoolean(const String& Path, bool Default) {
    // Any nonzero integer reads as true.
    return RawReadInteger(Path, Default ? 1 : 0) != 0;
}

void TKitCustomAppStorage::RawWriteBoolean(const String& Path, bool Value) {
    RawWriteInteger(Path, Value ? 1 : 0);
}

// ---- The typed layer --------------------------------------------------------------------------

template <class T, class F> T TKitCustomAppStorage::ReadOrDefault(T Default, F Read) {
    // Only conversion errors are caught. With DefaultIfReadConvertError they give Default;
    // otherwise they go on, as all other errors do.
    try {
        return Read();
    } catch (const EConvertError&) {
        if (StorageOptions()->DefaultIfReadConvertError()) return Default;
        throw;
    }
}

int TKitCustomAppStorage::ReadIntegerAt(const String& Path, int Default) {
    // With DefaultIfValueNotExists, a missing value never reaches the raw read. Without it, the
    // raw read still receives Default.
    if (!ValueStoredAt(Path) && StorageOptions()->DefaultIfValueNotExists()) return Default;
    return ReadOrDefault(Default, [&] { return RawReadInteger(Path, Default); });
}

void TKitCustomAppStorage::WriteIntegerAt(const String& Path, int Value) {
    RawWriteInteger(Path, Value);
}

long double TKitCustomAppStorage::ReadFloatAt(const String& Path, long double Default) {
    if (!ValueStoredAt(Path) && StorageOptions()->DefaultIfValueNotExists()) return Default;
    auto AsText = [&] {
        // Default passes through the same conversions as a stored value, text and encryption
        // included, so a missing value decodes back to Default.
        return TextToFloat(
            DecryptPropertyValue(RawReadString(Path, EncryptPropertyValue(FloatToText(Default)))));
    };
    return ReadOrDefault(Default, [&]() -> long double {
        // The configured form is tried first and the other form on a conversion error, so a value
        // written under the other setting still reads. An error from the second try reaches
        // ReadOrDefault.
        if (StorageOptions()->FloatAsString()) {
            try {
                return AsText();
            } catch (const EConvertError&) {
                return RawReadFloat(Path, Default);
            }
        }
        try {
            return RawReadFloat(Path, Default);
        } catch (const EConvertError&) {
            return AsText();
        }
    });
}

void TKitCustomAppStorage::WriteFloatAt(const String& Path, long double Value) {
    // Only the text form is encrypted.
    if (StorageOptions()->FloatAsString())
        RawWriteString(Path, EncryptPropertyValue(FloatToText(Value)));
    else
        RawWriteFloat(Path, Value);
}

String TKitCustomAppStorage::ReadStringAt(const String& Path, const String& Default) {
    if (!ValueStoredAt(Path) && StorageOptions()->DefaultIfValueNotExists()) return Default;
    // The default is encrypted before the raw read and decrypted after it, so a missing value
    // comes back as Default.
    return ReadOrDefault(
        Default, [&] { return DecryptPropertyValue(RawReadString(Path, EncryptPropertyValue(Default))); });
}

void TKitCustomAppStorage::WriteStringAt(const String& Path, const String& Value) {
    RawWriteString(Path, EncryptPropertyValue(Value));
}

int TKitCustomAppStorage::ReadBinaryAt(const String& Path, void* Buffer, int Size) {
    // A non-positive size reads nothing and returns 0.
    if (Size <= 0) return 0;
    // Read aside, so that a value that does not convert leaves the caller's bytes as they were;
    // with DefaultIfReadConvertError it reads as nothing, a binary's default.
    std::vector<Byte> Bytes(static_cast<size_t>(Size));
    const int Count = ReadOrDefault(0, [&] { return RawReadBinary(Path, Bytes.data(), Size); });
    // Copies only the byte count that the raw read reported.
    std::copy_n(Bytes.begin(), Count, static_cast<Byte*>(Buffer));
    return Count;
}

void TKitCustomAppStorage::WriteBinaryAt(const String& Path, const void* Buffer, int Size) {
    RawWriteBinary(Path, Buffer, Size);
}

TDateTime TKitCustomAppStorage::ReadDateTimeAt(const String& Path, TDateTime Default) {
    if (!ValueStoredAt(Path) && StorageOptions()->DefaultIfValueNotExists()) return Default;
    auto AsText = [&] {
        return TextToDateTime(
            DecryptPropertyValue(RawReadString(Path, EncryptPropertyValue(DateTimeToText(Default)))));
    };
    return ReadOrDefault(Default, [&]() -> TDateTime {
        // Follows the same order as ReadFloatAt: the configured form first, then the other form on
        // a conversion error.
        if (StorageOptions()->DateTimeAsString()) {
            try {
                return AsText();
            } catch (const EConvertError&) {
                return RawReadDateTime(Path, Default);
            }
        }
        try {
            return RawReadDateTime(Path, Default);
        } catch (const EConvertError&) {
            return AsText();
        }
    });
}

void TKitCustomAppStorage::WriteDateTimeAt(const String& Path, TDateTime Value) {
    if (StorageOptions()->DateTimeAsString())
        RawWriteString(Path, EncryptPropertyValue(DateTimeToText(Value)));
    else
        RawWriteDateTime(Path, Value);
}

bool TKitCustomAppStorage::ReadBooleanAt(const String& Path, bool Default) {
    if (!ValueStoredAt(Path) && StorageOptions()->DefaultIfValueNotExists()) return Default;
    TKitCustomAppStorageOptions* O = StorageOptions();
    return ReadOrDefault(Default, [&] {
        // With BooleanAsString, a value that is one of the words decides. Any other text, such as
        // "1", or a read that raised a conversion error, falls back to the integer form.
        if (O->BooleanAsString()) {
            String Text;
            bool HaveText = true;
            try {
                // The default word keeps a missing value at Default.
                const String Word = Default ? O->DefaultTrueString() : O->DefaultFalseString();
                Text = DecryptPropertyValue(RawReadString(Path, EncryptPropertyValue(Word)));
            } catch (const EConvertError&) {
                HaveText = false;
            }
            if (HaveText && O->IsValueTrueString(Text)) return true;
            if (HaveText && O->IsValueFalseString(Text)) return false;
        }
        return RawReadBoolean(Path, Default);
    });
}

void TKitCustomAppStorage::WriteBooleanAt(const String& Path, bool Value) {
    TKitCustomAppStorageOptions* O = StorageOptions();
    if (O->BooleanAsString())
        RawWriteString(Path, EncryptPropertyValue(Value ? O->DefaultTrueString() : O->DefaultFalseString()));
    else
        RawWriteBoolean(Path, Value);
}

bool TKitCustomAppStorage::IsBooleanType(const TTypeInfo* ATypeInfo) const {
    // bool itself, or an enumeration whose base type starts below zero. For such types
    // ReadEnumerationAt gives -1 for true.
    if (ATypeInfo == TypeInfo<bool>()) return true;
    if (ATypeInfo->Kind != tkEnumeration) return false;
    const TTypeInfo* Base = ATypeInfo->BaseType ? ATypeInfo->BaseType : ATypeInfo;
    return Base->MinValue < 0;
}

Int64 TKitCustomAppStorage::ReadEnumerationAt(const String& Path, const TTypeInfo* ATypeInfo, Int64 Default) {
    if (!ValueStoredAt(Path) && StorageOptions()->DefaultIfValueNotExists()) return Default;
    // A number from the file must lie within the type, or it would not fit its storage.
    auto InRange = [ATypeInfo](Int64 V) {
        // For an unsigned 32-bit type the value is taken modulo 2^32, so -1 becomes 4294967295. A
        // value outside MinValue to MaxValue raises EConvertError, which ReadOrDefault may turn
        // into Default.
        if (ATypeInfo->OrdType == otULong) V = static_cast<Cardinal>(V);
        if (V < ATypeInfo->MinValue || V > ATypeInfo->MaxValue)
            throw EConvertError(Format(u"%d is not a valid value of %s (%d .. %d)",
                                       {V, ATypeInfo->Name, ATypeInfo->MinValue, ATypeInfo->MaxValue}));
        return V;
    };
    if (IsBooleanType(ATypeInfo)) {
        const bool V = ReadBooleanAt(Path, Default != 0);
        return V ? (ATypeInfo->MinValue < 0 ? -1 : 1) : 0;
    }
    return ReadOrDefault(Default, [&]() -> Int64 {
        switch (ATypeInfo->Kind) {
        case tkInteger: {
            // For a typed integer with an identifier map, the text is read first with conversion
            // errors forced to the default, so a plain number does not raise. The guard restores
            // the option even if the read raises.
            if (TIdentToInt IdentToInt = FindIdentToInt(ATypeInfo)) {
                TKitCustomAppStorageOptions* O = StorageOptions();
                const bool Saved = O->DefaultIfReadConvertError();
                O->SetDefaultIfReadConvertError(true);
                String Text;
                {
                    TScopeExit Restore([&] { O->SetDefaultIfReadConvertError(Saved); });
                    Text = ReadStringAt(Path, String());
                }
                int V = 0;
                // An identifier gives its value. Empty or unknown text falls through to the
                // integer read.
                if (!Text.empty() && IdentToInt(Trim(Text), V)) return InRange(V);
            }
            return InRange(ReadIntegerAt(Path, static_cast<int>(Default)));
        }
        case tkChar:
        case tkWChar:
            return InRange(ReadIntegerAt(Path, static_cast<int>(Default)));
        case tkEnumeration: {
            // The marker default makes a missing value fail the name lookup. A name of the type
            // gives its value, and any other text a negative result.
            const int ByName = GetEnumValue(ATypeInfo, Trim(ReadStringAt(Path, NotKnown)));
            if (ByName >= 0) return ByName;
            // -1 as the default marks a missing number, so a stored -1 also reads as Default.
            const int V = ReadIntegerAt(Path, -1);
            if (V == -1) return Default;
            return InRange(V);
        }
        default:
            // Other kinds raise EKitAppStorageError, which ReadOrDefault does not catch.
            throw EKitAppStorageError(u"Invalid type");
        }
    });
}

void TKitCustomAppStorage::WriteEnumerationAt(const String& Path, const TTypeInfo* ATypeInfo, Int64 Value) {
    if (IsBooleanType(ATypeInfo)) {
        WriteBooleanAt(Path, Value != 0);
        return;
    }
    switch (ATypeInfo->Kind) {
    case tkInteger: {
        String Ident;
        TIntToIdent IntToIdent = FindIntToIdent(ATypeInfo);
        // The identifier is written only when TypedIntegerAsString is on and the map knows the
        // value; otherwise the number is written.
        if (StorageOptions()->TypedIntegerAsString() && IntToIdent &&
            IntToIdent(static_cast<int>(Value), Ident))
            WriteStringAt(Path, Ident);
        else
            WriteIntegerAt(Path, static_cast<int>(Value));
        break;
    }
    case tkChar:
    case tkWChar:
        WriteIntegerAt(Path, static_cast<int>(Value));
        break;
    case tkEnumeration: {
        // A value without a name is written as its number, which reads back.
        const String Name = GetEnumName(ATypeInfo, Value);
        if (StorageOptions()->EnumerationAsString() && !Name.empty())
            WriteStringAt(Path, Name);
        else
            WriteIntegerAt(Path, static_cast<int>(Value));
        break;
    }
    default:
        throw EKitAppStorageError(u"Invalid type");
    }
}

namespace {

// The value name of each element of a set's folder form: the element's name, "Int_n", or the
// character name; empty for a base type that has none.
template <class F> void ForEachSetElement(const TTypeInfo* SetType, F Visit) {
    // Visits every value of the component type from MinValue to MaxValue. Other kinds raise before
    // any value is visited.
    const TTypeInfo* Comp = SetType->CompType;
    switch (Comp->Kind) {
    case tkEnumeration:
    case tkInteger:
    case tkChar:
    case tkWChar:
        break;
    default:
        throw EKitAppStorageError(u"Unknown base type for given set");
    }
    for (Int64 V = Comp->MinValue; V <= Comp->MaxValue; ++V)
        Visit(V, Comp->Kind);
}

} // namespace

TSetBits TKitCustomAppStorage::ReadSetAt(const String& Path, const TTypeInfo* ATypeInfo,
                                         const TSetBits& Default) {
    // A folder, with lists counted as values, holds one boolean per element. Otherwise the set is
    // stored as one text.
    if (IsFolderAt(Path, true)) {
        // Starts empty: in folder form Default plays no part, and a missing element reads as
        // false.
        TSetBits Value;
        ForEachSetElement(ATypeInfo, [&](Int64 V, TTypeKind Kind) {
            const bool IsChar = Kind == tkChar || Kind == tkWChar;
            // Character elements above 31 are not read, so they stay clear.
            if (IsChar && V > 31) return;
            const String Name = Kind == tkEnumeration ? GetEnumName(ATypeInfo->CompType, V)
                                : IsChar              ? GetCharName(static_cast<Char>(V))
                                                      : GetIntName(V);
            if (ReadBooleanAt(SubPath(Path, Name), false)) Value.set(static_cast<size_t>(V));
        });
        return Value;
    }
    // 32 bytes hold 256 bits, the most a set can have.
    Byte Storage[32] = {};
    SetBitsToStorage(ATypeInfo, Default, Storage);
    // Default's own text is the default, so a missing value parses back to Default.
    const String Text = ReadStringAt(Path, SetToText(ATypeInfo, Storage, true, false));
    try {
        // Conversion errors and type-information errors both fall back to Default under
        // DefaultIfReadConvertError.
        TextToSet(ATypeInfo, Storage, Text);
    } catch (const EConvertError&) {
        if (StorageOptions()->DefaultIfReadConvertError()) return Default;
        throw;
    } catch (const EUtilRTTIError&) {
        if (StorageOptions()->DefaultIfReadConvertError()) return Default;
        throw;
    }
    return StorageToSetBits(ATypeInfo, Storage);
}

void TKitCustomAppStorage::WriteSetAt(const String& Path, const TTypeInfo* ATypeInfo, const TSetBits& Value) {
    if (StorageOptions()->SetAsString()) {
        Byte Storage[32] = {};
        SetBitsToStorage(ATypeInfo, Value, Storage);
        WriteStringAt(Path, SetToText(ATypeInfo, Storage, true, false));
        return;
    }
    ForEachSetElement(ATypeInfo, [&](Int64 V, TTypeKind Kind) {
        const bool IsChar = Kind == tkChar || Kind == tkWChar;
        const String Name = Kind == tkEnumeration ? GetEnumName(ATypeInfo->CompType, V)
                            : IsChar              ? GetCharName(static_cast<Char>(V))
                                                  : GetIntName(V);
        // Every element gets a value, false ones included, so a later read finds no stale true.
        // Character elements above 31 are always written as false.
        WriteBooleanAt(SubPath(Path, Name), !(IsChar && V > 31) && Value[static_cast<size_t>(V)]);
    });
}

// ---- Public typed operations ------------------------------------------------------------------

int TKitCustomAppStorage::ReadInteger(const String& Path, int Default) {
    String P;
    // Public reads resolve the path and read from the target store; they do not check ReadOnly.
    return ResolveStore(Path, P)->ReadIntegerAt(P, Default);
}

void TKitCustomAppStorage::WriteInteger(const String& Path, int Value) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    // Writes are dropped silently when the target is read-only.
    if (!T->ReadOnly()) T->WriteIntegerAt(P, Value);
}

long double TKitCustomAppStorage::ReadFloat(const String& Path, long double Default) {
    String P;
    return ResolveStore(Path, P)->ReadFloatAt(P, Default);
}

void TKitCustomAppStorage::WriteFloat(const String& Path, long double Value) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    if (!T->ReadOnly()) T->WriteFloatAt(P, Value);
}

String TKitCustomAppStorage::ReadString(const String& Path, const String& Default) {
    String P;
    return ResolveStore(Path, P)->ReadStringAt(P, Default);
}

void TKitCustomAppStorage::WriteString(const String& Path, const String& Value) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    if (!T->ReadOnly()) T->WriteStringAt(P, Value);
}

String TKitCustomAppStorage::ReadWideString(const String& Path, const String& Default) {
    String P;
    // There is no ReadWideStringAt, so the steps run here on the target, with the target's options
    // and handlers.
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    if (!T->ValueStoredAt(P) && T->StorageOptions()->DefaultIfValueNotExists()) return Default;
    return T->ReadOrDefault(Default, [&] {
        return T->DecryptPropertyValue(T->RawReadWideString(P, T->EncryptPropertyValue(Default)));
    });
}

void TKitCustomAppStorage::WriteWideString(const String& Path, const String& Value) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    if (!T->ReadOnly()) T->RawWriteWideString(P, T->EncryptPropertyValue(Value));
}

int TKitCustomAppStorage::ReadBinary(const String& Path, void* Buffer, int Size) {
    String P;
    return ResolveStore(Path, P)->ReadBinaryAt(P, Buffer, Size);
}

void TKitCustomAppStorage::WriteBinary(const String& Path, const void* Buffer, int Size) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    if (!T->ReadOnly()) T->WriteBinaryAt(P, Buffer, Size);
}

TDateTime TKitCustomAppStorage::ReadDateTime(const String& Path, TDateTime Default) {
    String P;
    return ResolveStore(Path, P)->ReadDateTimeAt(P, Default);
}

void TKitCustomAppStorage::WriteDateTime(const String& Path, TDateTime Value) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    if (!T->ReadOnly()) T->WriteDateTimeAt(P, Value);
}

bool TKitCustomAppStorage::ReadBoolean(const String& Path, bool Default) {
    String P;
    return ResolveStore(Path, P)->ReadBooleanAt(P, Default);
}

void TKitCustomAppStorage::WriteBoolean(const String& Path, bool Value) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    if (!T->ReadOnly()) T->WriteBooleanAt(P, Value);
}

Int64 TKitCustomAppStorage::ReadOrdinalValue(const String& Path, const TTypeInfo* ATypeInfo, Int64 Default) {
    String P;
    return ResolveStore(Path, P)->ReadEnumerationAt(P, ATypeInfo, Default);
}

void TKitCustomAppStorage::WriteOrdinalValue(const String& Path, const TTypeInfo* ATypeInfo, Int64 Value) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    if (!T->ReadOnly()) T->WriteEnumerationAt(P, ATypeInfo, Value);
}

void TKitCustomAppStorage::ReadEnumeration(const String& Path, const TTypeInfo* ATypeInfo,
                                           const void* Default, void* Value) {
    // Default and Value point at ordinal storage of the width that OrdType gives.
    const Int64 V = ReadOrdinalValue(Path, ATypeInfo, ReadOrdinal(ATypeInfo->OrdType, Default));
    WriteOrdinal(ATypeInfo->OrdType, V, Value);
}

void TKitCustomAppStorage::WriteEnumeration(const String& Path, const TTypeInfo* ATypeInfo,
                                            const void* Value) {
    WriteOrdinalValue(Path, ATypeInfo, ReadOrdinal(ATypeInfo->OrdType, Value));
}

TSetBits TKitCustomAppStorage::ReadSetBits(const String& Path, const TTypeInfo* SetType,
                                           const TSetBits& Default) {
    String P;
    return ResolveStore(Path, P)->ReadSetAt(P, SetType, Default);
}

void TKitCustomAppStorage::WriteSetBits(const String& Path, const TTypeInfo* SetType, const TSetBits& Value) {
    String P;
    TKitCustomAppStorage* T = ResolveStore(Path, P);
    if (!T->ReadOnly()) T->WriteSetAt(P, SetType, Value);
}

void TKitCustomAppStorage::ReadSet(const String& Path, const TTypeInfo* ATypeInfo, const void* Default,
                                   void* Value) {
    // Converts raw set memory to bits for the read, then writes the result back into Value's
    // memory.
    const TSetBits Bits = ReadSetBits(Path, ATypeInfo, StorageToSetBits(ATypeInfo, Default));
    SetBitsToStorage(ATypeInfo, Bits, Value);
}

void TKitCustomAppStorage::WriteSet(const String& Path, const TTypeInfo* ATypeInfo, const void* Value) {
    WriteSetBits(Path, ATypeInfo, StorageToSetBits(ATypeInfo, Value));
}
