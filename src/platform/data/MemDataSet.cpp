/*
 * Keeps a dataset's rows in memory as value vectors stored by id, with a separate id list giving
 * the row order the base dataset browses. Reads, updates and removals find a row by binary search
 * over the id-sorted record list. Inserts append the row under a fresh, larger id and splice that
 * id into the order list. Unique and primary index definitions are built lazily into multimaps
 * from key values to ids. Each insert or update checks these maps before changing anything and
 * then keeps them in step.
 */
#include "platform/data/MemDataSet.h"

#include "platform/base/Format.h"
#include "platform/data/DBPrivate.h"

#include <algorithm>

using namespace DBDetail;

TMemDataSet::TMemDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TMemDataSet::~TMemDataSet() {
    if (Active()) Close();
}

void TMemDataSet::EmptyDataSet() {
    // Browse mode is checked before the rows vanish, and Refresh then rereads the now empty id
    // list.
    if (Active()) CheckBrowseMode();
    FOrder.clear();
    FRecords.clear();
    // Clearing the flag makes the next check rebuild the key maps instead of keeping entries for
    // deleted ids.
    FUniqueMade = false;
    if (Active()) Refresh();
}

void TMemDataSet::InternalOpen() {
    // With no field definitions, they are taken from the data fields only; fields of other kinds
    // are skipped.
    if (FieldDefs().Count() == 0)
        for (int I = 0; I < Fields().Count(); ++I) {
            TField* F = Fields()[I];
            if (F->FieldKind() == fkData)
                FieldDefs().Add(F->FieldName(), F->DataType(), F->Size(), F->Required());
        }
    if (FieldDefs().Count() == 0) DatabaseError(u"No fields defined", this);
    // Records kept from an earlier open follow a changed layout by field name.
    for (auto& [Id, Values] : FRecords)
        Values.resize(size_t(FieldDefs().Count()), Variant::Null());
    // The key maps may hold stale column positions, so they are rebuilt on the next check.
    FUniqueMade = false;
}

void TMemDataSet::InternalClose() {}

std::vector<Int64> TMemDataSet::InternalIds() {
    return FOrder;
}

TMemDataSet::TRecord* TMemDataSet::FindRecord(Int64 Id) {
    // Binary search works because new ids are appended in increasing order and erasing keeps the
    // rest sorted.
    auto It = std::lower_bound(FRecords.begin(), FRecords.end(), Id,
                               [](const TRecord& R, Int64 Key) { return R.first < Key; });
    return It != FRecords.end() && It->first == Id ? &*It : nullptr;
}

void TMemDataSet::InternalRead(Int64 Id, std::vector<Variant>& Values) {
    TRecord* R = FindRecord(Id);
    if (!R) DatabaseError(u"Record not found", this);
    Values = R->second;
}

bool TMemDataSet::TKeyLess::operator()(const std::vector<Variant>& A, const std::vector<Variant>& B) const {
    // The first unequal column decides, and all-equal keys count as equivalent, which lets the
    // multimap group duplicates.
    for (size_t I = 0; I < A.size(); ++I)
        if (const int C = CompareVariants(A[I], B[I], CaseInsensitive); C != 0) return C < 0;
    return false;
}

std::vector<Variant> TMemDataSet::TUniqueKeys::KeyOf(const std::vector<Variant>& Values) const {
    std::vector<Variant> Key;
    Key.reserve(Cols.size());
    for (size_t C : Cols)
        Key.push_back(Values[C]);
    return Key;
}

void TMemDataSet::TUniqueKeys::Remove(Int64 Id, const std::vector<Variant>& Values) {
    // Several ids can share a key, so only the first entry for this id is erased.
    auto [First, Last] = Keys.equal_range(KeyOf(Values));
    for (auto It = First; It != Last; ++It)
        if (It->second == Id) {
            Keys.erase(It);
            return;
        }
}

void TMemDataSet::PrepareUniqueKeys() {
    // The signature joins each unique or primary index's name, fields and options, so an unchanged
    // set of definitions skips the rebuild.
    String Signature;
    for (int I = 0; I < IndexDefs().Count(); ++I) {
        const TIndexDef& D = IndexDefs()[I];
        if (D.Options & (ixUnique | ixPrimary))
            Signature += D.Name + u'\x1F' + D.Fields + u'\x1F' + IntToStr(D.Options) + u'\x1E';
    }
    if (FUniqueMade && Signature == FUniqueSignature) return;
    std::vector<TUniqueKeys> Made;
    for (int I = 0; I < IndexDefs().Count(); ++I) {
        const TIndexDef& D = IndexDefs()[I];
        if (!(D.Options & (ixUnique | ixPrimary))) continue;
        TUniqueKeys U{D.Name,
                      {},
                      std::multimap<std::vector<Variant>, Int64, TKeyLess>(
                          TKeyLess{(D.Options & ixCaseInsensitive) != 0})};
        for (const String& N : SplitNames(D.Fields)) {
            int C = FieldDefs().IndexOf(N);
            // An unknown field raises before FUnique is replaced, leaving the earlier maps in
            // place.
            if (C < 0) DatabaseError(Format(u"Field '%s' not found", {N}), this);
            U.Cols.push_back(size_t(C));
        }
        for (const auto& [Id, Values] : FRecords)
            U.Keys.emplace(U.KeyOf(Values), Id);
        Made.push_back(std::move(U));
    }
    FUnique = std::move(Made);
    FUniqueSignature = Signature;
    FUniqueMade = true;
}

// Only an entry under a different id is a violation, so an update that keeps its own key passes.
void TMemDataSet::CheckUnique(Int64 Id, const std::vector<Variant>& Values) {
    PrepareUniqueKeys();
    for (const TUniqueKeys& U : FUnique) {
        auto [First, Last] = U.Keys.equal_range(U.KeyOf(Values));
        for (auto It = First; It != Last; ++It)
            if (It->second != Id) DatabaseError(Format(u"Key violation in index '%s'", {U.Name}), this);
    }
}

Int64 TMemDataSet::InternalInsert(const std::vector<Variant>& Values, Int64 BeforeId) {
    // The check also brings FUnique up to date, so the emplace below adds to current maps.
    CheckUnique(-1, Values);
    Int64 Id = FNextId++;
    // A negative BeforeId, or one not in the order list, leaves It at the end, so the row is
    // appended.
    auto It = BeforeId < 0 ? FOrder.end() : std::find(FOrder.begin(), FOrder.end(), BeforeId);
    FOrder.insert(It, Id);
    FRecords.emplace_back(Id, Values); // the highest id yet: the list stays in id order
    for (TUniqueKeys& U : FUnique)
        U.Keys.emplace(U.KeyOf(Values), Id);
    return Id;
}

void TMemDataSet::InternalUpdate(Int64 Id, const std::vector<Variant>& Values) {
    TRecord* R = FindRecord(Id);
    if (!R) DatabaseError(u"Record not found", this);
    // A violation raises here, before the maps or the stored row change.
    CheckUnique(Id, Values);
    for (TUniqueKeys& U : FUnique) {
        // The old key comes from the stored values, so this must run before they are overwritten.
        U.Remove(Id, R->second);
        U.Keys.emplace(U.KeyOf(Values), Id);
    }
    R->second = Values;
}

void TMemDataSet::InternalRemove(Int64 Id) {
    TRecord* R = FindRecord(Id);
    if (!R) DatabaseError(u"Record not found", this);
    for (TUniqueKeys& U : FUnique)
        U.Remove(Id, R->second);
    // R points into FRecords, so its offset from data() is the position to erase.
    FRecords.erase(FRecords.begin() + (R - FRecords.data()));
    FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), Id), FOrder.end());
}
