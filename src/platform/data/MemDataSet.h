#pragma once
// The embedded dataset: records in memory, typed by FieldDefs (or by the persistent fields
// when there are no FieldDefs). The records stay while the dataset is closed and reopened.
// Indexes with ixUnique or ixPrimary refuse a post that would repeat their key.

#include "platform/data/DB.h"

#include <map>
#include <utility>
#include <vector>

class TMemDataSet : public TDataSet {
    DECLARE_CLASS(TMemDataSet, TDataSet)
public:
    explicit TMemDataSet(TComponent* AOwner);
    ~TMemDataSet() override;
    // Drops every record; the dataset stays open or closed as it was.
    void EmptyDataSet();

protected:
    void InternalOpen() override;
    void InternalClose() override;
    std::vector<Int64> InternalIds() override;
    void InternalRead(Int64 Id, std::vector<Variant>& Values) override;
    Int64 InternalInsert(const std::vector<Variant>& Values, Int64 BeforeId) override;
    void InternalUpdate(Int64 Id, const std::vector<Variant>& Values) override;
    void InternalRemove(Int64 Id) override;
    bool InternalExists(Int64 Id) override { return FindRecord(Id) != nullptr; }
    bool InternalKeepsOrder() const override { return true; }

private:
    // The records' keys of each unique index, sorted, so that a post checks its key in
    // logarithmic time; made again when the unique indexes change.
    struct TKeyLess {
        bool CaseInsensitive = false;
        bool operator()(const std::vector<Variant>& A, const std::vector<Variant>& B) const;
    };
    struct TUniqueKeys {
        String Name;
        std::vector<size_t> Cols;
        std::multimap<std::vector<Variant>, Int64, TKeyLess> Keys;
        std::vector<Variant> KeyOf(const std::vector<Variant>& Values) const;
        void Remove(Int64 Id, const std::vector<Variant>& Values);
    };
    void PrepareUniqueKeys();
    void CheckUnique(Int64 Id, const std::vector<Variant>& Values);
    std::vector<TUniqueKeys> FUnique;
    String FUniqueSignature; // the unique indexes FUnique was made for
    bool FUniqueMade = false;
    using TRecord = std::pair<Int64, std::vector<Variant>>;
    TRecord* FindRecord(Int64 Id);
    std::vector<Int64> FOrder;
    // By id, ascending: ids are handed out in rising order, so a new record goes at the end
    // (no rehashing of every record as the table grows).
    std::vector<TRecord> FRecords;
    Int64 FNextId = 1;
};
