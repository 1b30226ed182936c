/*
 * Keeps the kind-specific data of type records in one table per data type, keyed by the record's
 * address and guarded by a mutex. The New* functions make a record through NewTypeRecord and then
 * hand it its data. The Set* functions give data to a record that already exists, after checking
 * its kind. The Get* functions look data up only when the record's kind matches, so a null record,
 * a record of another kind or one never described yields null. A record's data may be given a
 * second time only when it equals the first.
 */
#include "platform/base/TypeDetails.h"

#include <mutex>
#include <unordered_map>

namespace {

// The data of every described record, by record. Nodes of the map never move, so a pointer a
// reader got stays good; the data in them never changes once given.
template <class D> class TDetails {
public:
    const D* Find(const TTypeInfo* Info) const {
        std::lock_guard Guard(FLock);
        const auto It = FData.find(Info);
        return It == FData.end() ? nullptr : &It->second;
    }
    void Give(const TTypeInfo* Info, D Data) {
        std::lock_guard Guard(FLock);
        const auto [It, Added] = FData.try_emplace(Info, std::move(Data));
        // try_emplace moves from Data only when it adds the entry, and then Added short-circuits
        // the comparison, so the comparison always sees the caller's data. With an existing entry
        // the first data stays: equal data changes nothing, and other data fails the assertion.
        ASSERT_MSG(Added || It->second == Data, u"Type data of " + Info->Name + u" given twice, differently");
    }

private:
    mutable std::mutex FLock;
    std::unordered_map<const TTypeInfo*, D> FData;
};

// Never freed, like the records themselves.
template <class D> TDetails<D>& Details() {
    // One table per data type D, made on the first call; the function-local static makes that
    // creation happen once even when threads race.
    static auto* const Table = new TDetails<D>;
    return *Table;
}

template <class D> const TTypeInfo* NewDescribed(TTypeKind Kind, const String& Name, D Data) {
    const TTypeInfo* Info = TypeInfoDetail::NewTypeRecord(Kind, Name);
    Details<D>().Give(Info, std::move(Data));
    return Info;
}

template <class D> const D* DataOf(const TTypeInfo* Info, TTypeKind Kind) {
    return Info && Info->Kind == Kind ? Details<D>().Find(Info) : nullptr;
}

} // namespace

const TTypeInfo* NewMethodTypeInfo(const String& Name, TMethodData Data) {
    return NewDescribed(tkMethod, Name, std::move(Data));
}

const TTypeInfo* NewInterfaceTypeInfo(const String& Name, TInterfaceData Data) {
    ASSERT_MSG(!Data.Parent || Data.Parent->Kind == tkInterface,
               u"The parent of an interface is an interface");
    return NewDescribed(tkInterface, Name, std::move(Data));
}

const TTypeInfo* NewDynArrayTypeInfo(const String& Name, TDynArrayData Data) {
    return NewDescribed(tkDynArray, Name, std::move(Data));
}

void SetMethodData(const TTypeInfo* Method, TMethodData Data) {
    ASSERT_MSG(Method && Method->Kind == tkMethod, u"Not a method type");
    Details<TMethodData>().Give(Method, std::move(Data));
}

const TMethodData* GetMethodData(const TTypeInfo* Info) {
    return DataOf<TMethodData>(Info, tkMethod);
}

const TInterfaceData* GetInterfaceData(const TTypeInfo* Info) {
    return DataOf<TInterfaceData>(Info, tkInterface);
}

const TDynArrayData* GetDynArrayData(const TTypeInfo* Info) {
    return DataOf<TDynArrayData>(Info, tkDynArray);
}

void SetClassInterfaces(const TTypeInfo* Class, TClassInterfaces Data) {
    ASSERT_MSG(Class && Class->Kind == tkClass, u"Not a class type");
    for (const TTypeInfo* I : Data.Interfaces)
        ASSERT_MSG(I && I->Kind == tkInterface, u"A class implements interfaces");
    Details<TClassInterfaces>().Give(Class, std::move(Data));
}

const TClassInterfaces* GetClassInterfaces(const TTypeInfo* Info) {
    return DataOf<TClassInterfaces>(Info, tkClass);
}
