#pragma once
// The kind-specific data of type records that TypeInfo.h leaves out: the signature of a method
// type (procedure or function, each parameter's flags, name and type name, the result type),
// the parent, flags, GUID and unit of an interface type, and the element of a dynamic-array
// type. C++ keeps no parameter names and knows no interface or dynamic-array records of this
// kind, so the data is registered explicitly, once per record; a record nobody described has
// none, and readers then get null.

#include "platform/base/Guid.h"
#include "platform/base/TypeInfo.h"

#include <initializer_list>

DECLARE_ENUM(TMethodKind, Byte, mkProcedure, mkFunction)
// Bit 0 by reference, 1 constant, 2 open array, 5 output; bits 3 and 4 only keep the numbering.
DECLARE_ENUM(TParamFlag, Byte, pfVar, pfConst, pfArray, pfAddress, pfReference, pfOut)
using TParamFlags = TSet<TParamFlag>;
// Bit 0 the interface has a GUID, bit 1 it is a dispatch interface.
DECLARE_ENUM(TIntfFlag, Byte, ifHasGuid, ifDispInterface)
using TIntfFlags = TSet<TIntfFlag>;

struct TParamData {
    TParamFlags Flags;
    String Name;
    String TypeName;
    friend bool operator==(const TParamData&, const TParamData&) = default;
};

struct TMethodData {
    TMethodKind MethodKind = mkProcedure;
    std::vector<TParamData> Params;
    String ResultTypeName; // empty for a procedure
    friend bool operator==(const TMethodData&, const TMethodData&) = default;
};

struct TInterfaceData {
    const TTypeInfo* Parent = nullptr; // an interface record; null for the root
    TIntfFlags Flags;
    TGUID Guid;
    String UnitName;
    int PropertyCount = 0;
    friend bool operator==(const TInterfaceData&, const TInterfaceData&) = default;
};

struct TDynArrayData {
    int ElementSize = 0;
    const TTypeInfo* ElementType = nullptr;
    bool ElementsNeedCleanup = false;
    int VarType = -1; // the variant type of the elements; -1 when they have none
    String UnitName;
    friend bool operator==(const TDynArrayData&, const TDynArrayData&) = default;
};

// The interfaces a class implements, in the order it names them (records of kind tkInterface).
struct TClassInterfaces {
    std::vector<const TTypeInfo*> Interfaces;
    friend bool operator==(const TClassInterfaces&, const TClassInterfaces&) = default;
};

// New records of their kind with their data, kept for the whole run like every type record.
const TTypeInfo* NewMethodTypeInfo(const String& Name, TMethodData Data);
const TTypeInfo* NewInterfaceTypeInfo(const String& Name, TInterfaceData Data);
const TTypeInfo* NewDynArrayTypeInfo(const String& Name, TDynArrayData Data);

// Gives an existing method record (TypeInfo<std::function<...>>()) its signature. The data of a
// record is given once: the same data again is accepted, other data raises EAssertionFailed, so
// that no reader ever sees it change. A record of another kind raises it too.
void SetMethodData(const TTypeInfo* Method, TMethodData Data);

// Names the interfaces of a class record, once, as SetMethodData gives a signature.
void SetClassInterfaces(const TTypeInfo* Class, TClassInterfaces Data);

// The data of a record; null when the record is of another kind or was not described.
const TMethodData* GetMethodData(const TTypeInfo* Info);
const TInterfaceData* GetInterfaceData(const TTypeInfo* Info);
const TDynArrayData* GetDynArrayData(const TTypeInfo* Info);
const TClassInterfaces* GetClassInterfaces(const TTypeInfo* Info);

namespace TypeInfoDetail {

// A new, empty record of Kind, owned by the layer for the whole run.
TTypeInfo* NewTypeRecord(TTypeKind Kind, String Name);

template <class A> TParamData ParamOf(const String& Name) {
    using V = std::remove_cvref_t<A>;
    TParamFlags Flags;
    if constexpr (std::is_lvalue_reference_v<A>) {
        if constexpr (std::is_const_v<std::remove_reference_t<A>>)
            Flags.Include(pfConst);
        else
            Flags.Include(pfVar);
    }
    return {Flags, Name, ::TypeInfo<V>()->Name};
}

template <class Sig> struct TSignature;
template <class R, class... A> struct TSignature<R(A...)> {
    static TMethodData Make(std::initializer_list<String> Names) {
        ASSERT_MSG(Names.size() == sizeof...(A), u"One name for each parameter");
        TMethodData Data;
        auto Name = Names.begin();
        (Data.Params.push_back(ParamOf<A>(*Name++)), ...);
        if constexpr (!std::is_void_v<R>) {
            Data.MethodKind = mkFunction;
            Data.ResultTypeName = ::TypeInfo<std::remove_cvref_t<R>>()->Name;
        }
        return Data;
    }
};

} // namespace TypeInfoDetail

// Describes the event type std::function<Sig> from its signature and the parameter names, in
// order: a non-const reference is passed by reference, a const one is constant, the type names
// are those of the parameters' type records. Returns the event's record.
//   DescribeEvent<void(TObject*, int&)>({u"Sender", u"Key"});
template <class Sig> const TTypeInfo* DescribeEvent(std::initializer_list<String> ParamNames) {
    const TTypeInfo* Info = TypeInfo<std::function<Sig>>();
    SetMethodData(Info, TypeInfoDetail::TSignature<Sig>::Make(ParamNames));
    return Info;
}
