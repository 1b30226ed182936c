#pragma once
// A dataset of the library's own kind for the masked edits' and the grid's tests: it keeps
// picture masks in a list of its own, and defines CODE's picture itself.
#include "platform/base/Lists.h"
#include "platform/base/TypeInfo.h"
#include "platform/data/MemDataSet.h"

namespace masked {

class TdaTable : public TMemDataSet {
    DECLARE_CLASS(TdaTable, TMemDataSet)
public:
    explicit TdaTable(TComponent* AOwner) : TMemDataSet(AOwner) {}
    TStringList Masks;
    TStringList* PictureMasks() { return &Masks; }
    void GetVariableWithParams(const String& Name, const Variant& Field, Variant& Value) {
        if (Name == u"GetDBPicture" && Field.AsString() == u"CODE") Value = u"##-##";
    }

private:
    static void Published(TPublisher<TdaTable>& P) {
        P.Property(u"PictureMasks", &TdaTable::PictureMasks);
        P.Method(u"GetVariableWithParams", &TdaTable::GetVariableWithParams);
    }
};

} // namespace masked
