/*
 * Checks the extra data that type records carry beyond their kind and name. DescribeEvent builds a
 * method signature from a C++ function type plus parameter names, and the interface and
 * dynamic-array constructors attach their own details. Each record is written once and read back
 * through a kind-specific reader that returns null for records of any other kind. The tests pair
 * every writer with its reader and probe the refusals: a second, conflicting description, a name
 * count that does not match, and signature data on a non-method record.
 */
#include "platform/base/TypeDetails.h"

#include "platform/base/Object.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One table row: the record under test and the method data it should hold, with Label shown in
// failure output through SCOPED_TRACE.
struct TSignatureCase {
    const char* Label;
    const TTypeInfo* Info;
    TMethodData Expected;
};

} // namespace

// The expected rows show the mapping: a const reference gets pfConst, a non-const reference pfVar,
// and a by-value parameter no flag. A void result gives mkProcedure with an empty result name; any
// other result gives mkFunction with a type name such as Boolean or Int64.
TEST(TypeDetails, EventsTakeTheirSignatureFromCppAndTheNamesGiven) {
    const TSignatureCase Cases[] = {
        {"notify",
         DescribeEvent<void(TObject*)>({u"Sender"}),
         {mkProcedure, {{TParamFlags{}, u"Sender", u"TObject"}}, u""}},
        {"by reference and constant",
         DescribeEvent<bool(const String&, int&, double)>({u"Text", u"Count", u"Ratio"}),
         {mkFunction,
          {{TParamFlags{pfConst}, u"Text", u"string"},
           {TParamFlags{pfVar}, u"Count", u"Integer"},
           {TParamFlags{}, u"Ratio", u"Double"}},
          u"Boolean"}},
        {"no parameters", DescribeEvent<Int64()>({}), {mkFunction, {}, u"Int64"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        ASSERT_EQ(C.Info->Kind, tkMethod);
        const TMethodData* Data = GetMethodData(C.Info);
        ASSERT_NE(Data, nullptr);
        EXPECT_EQ(Data->MethodKind, C.Expected.MethodKind);
        EXPECT_EQ(Data->ResultTypeName, C.Expected.ResultTypeName);
        // The sizes are asserted first so that the index loop below never reads past the shorter
        // list.
        ASSERT_EQ(Data->Params.size(), C.Expected.Params.size());
        for (size_t I = 0; I < Data->Params.size(); ++I) {
            EXPECT_EQ(Data->Params[I].Name, C.Expected.Params[I].Name);
            EXPECT_EQ(Data->Params[I].TypeName, C.Expected.Params[I].TypeName);
            EXPECT_EQ(Data->Params[I].Flags, C.Expected.Params[I].Flags);
        }
    }
}

TEST(TypeDetails, DataIsGivenOnceAndNeverChanges) {
    const TTypeInfo* Info = DescribeEvent<void(TObject*, char16_t&)>({u"Sender", u"Key"});
    // The pointer is kept so that identity, not mere equality, can show the data was not replaced
    // by the refused call.
    const TMethodData* Before = GetMethodData(Info);
    // The same data again is fine (two places describing one event); other data is refused.
    EXPECT_EQ(DescribeEvent<void(TObject*, char16_t&)>({u"Sender", u"Key"}), Info);
    // Same C++ signature but a different second name, so it conflicts with the record already
    // described and the call throws.
    EXPECT_THROW(DescribeEvent<void(TObject*, char16_t&)>({u"Sender", u"Ch"}), EAssertionFailed);
    EXPECT_EQ(GetMethodData(Info), Before);
    EXPECT_EQ(Before->Params[1].Name, u"Key");
    // One name per parameter, and only method records take a signature.
    EXPECT_THROW(DescribeEvent<void(int, int)>({u"A"}), EAssertionFailed);
    // The record for int is not tkMethod, so attaching a signature to it is refused.
    EXPECT_THROW(SetMethodData(TypeInfo<int>(), TMethodData{}), EAssertionFailed);
    // A method record nobody described has no data.
    EXPECT_EQ(GetMethodData(TypeInfo<std::function<void(int, char)>>()), nullptr);
}

TEST(TypeDetails, InterfaceAndDynamicArrayRecordsKeepTheirData) {
    const TGUID Guid{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // A parentless root with default flags and GUID, used only as the parent of the next record.
    const TTypeInfo* Root = NewInterfaceTypeInfo(u"IUnknown", {nullptr, TIntfFlags(), TGUID(), u"System", 0});
    const TTypeInfo* Child = NewInterfaceTypeInfo(u"IPort", {Root, TIntfFlags{ifHasGuid}, Guid, u"Ports", 2});
    ASSERT_EQ(Child->Kind, tkInterface);
    EXPECT_EQ(Child->Name, u"IPort");
    const TInterfaceData* I = GetInterfaceData(Child);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Parent, Root);
    EXPECT_TRUE(I->Flags.Contains(ifHasGuid));
    EXPECT_EQ(I->Guid, Guid);
    EXPECT_EQ(I->UnitName, u"Ports");
    EXPECT_EQ(I->PropertyCount, 2);
    // An interface's parent must itself be an interface record, so the record for int is refused.
    EXPECT_THROW(NewInterfaceTypeInfo(u"IBad", {TypeInfo<int>(), {}, {}, u"", 0}), EAssertionFailed);

    const TTypeInfo* Array = NewDynArrayTypeInfo(u"TIntegers", {4, TypeInfo<int>(), false, 3, u"Lists"});
    ASSERT_EQ(Array->Kind, tkDynArray);
    const TDynArrayData* A = GetDynArrayData(Array);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->ElementSize, 4);
    EXPECT_EQ(A->ElementType, TypeInfo<int>());
    EXPECT_FALSE(A->ElementsNeedCleanup);
    EXPECT_EQ(A->VarType, 3);
    EXPECT_EQ(A->UnitName, u"Lists");

    // Each reader answers for its own kind only.
    EXPECT_EQ(GetDynArrayData(Child), nullptr);
    EXPECT_EQ(GetInterfaceData(Array), nullptr);
    EXPECT_EQ(GetMethodData(Array), nullptr);
    // Null input yields null rather than throwing.
    EXPECT_EQ(GetInterfaceData(nullptr), nullptr);
}
