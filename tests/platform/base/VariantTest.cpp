/*
 * Tests the Variant value type: its kinds (empty, null, integers, floats, booleans, strings,
 * dates, arrays), the conversions between them, how it holds string text, and comparison. Empty
 * and null differ: empty reads as false, while null raises when read as a boolean, yet both count
 * as clear. Strings passed as rvalues are taken over without copying and can be refilled in place
 * through ResetString. Failed conversions raise EVariantError with a message containing the
 * value's text.
 */
#include "platform/base/DateTime.h"
#include "platform/base/Strings.h"
#include "platform/base/Variant.h"

#include <functional>

#include <gtest/gtest.h>

TEST(Variant, KindsAndConversions) {
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_FALSE(Variant().AsBoolean());
    EXPECT_THROW(Variant::Null().AsBoolean(), EVariantError);
    EXPECT_TRUE(Variant::Null().IsNull());
    EXPECT_TRUE(Variant::Null().IsClear());
    EXPECT_EQ(Variant(u"42").AsInteger(), 42);
    // True converts to -1 as an integer.
    EXPECT_EQ(Variant(true).AsInt64(), -1);
    EXPECT_DOUBLE_EQ(Variant(u" 2.5 ").AsFloat(), 2.5);
    EXPECT_EQ(Variant(Int64(7)).AsString(), u"7");
    EXPECT_EQ(Variant::Null().AsString(), u"");
    EXPECT_TRUE(Variant(u"true").AsBoolean());
    EXPECT_EQ(Variant::FromDateTime(EncodeDate(2024, 2, 29)).VarType(), varDate);
    Variant A(TVariantArray{1, u"x"});
    ASSERT_TRUE(A.IsArray());
    EXPECT_EQ(A.AsArray()[1].AsString(), u"x");
}

TEST(Variant, TakesOverAStringAndLendsItsText) {
    String Long(1000, u'x');
    const Char* Characters = Long.data();
    // Moving a 1000-character string in keeps its buffer, so the held data pointer matches the one
    // taken before the move.
    const Variant V(std::move(Long));
    ASSERT_NE(V.HeldString(), nullptr);
    EXPECT_EQ(V.HeldString()->data(), Characters); // the very characters: taken over, not copied
    EXPECT_EQ(V.AsString(), String(1000, u'x'));
    Variant W = Variant::Null();
    W = String(u"moved in");
    EXPECT_EQ(W.VarType(), varString);
    EXPECT_EQ(*W.HeldString(), u"moved in");
    const String Kept = u"kept";
    EXPECT_EQ(*Variant(Kept).HeldString(), u"kept");
    EXPECT_EQ(Kept, u"kept"); // a string still needed is copied
    ASSERT_NE(Variant(String()).HeldString(), nullptr);
    EXPECT_TRUE(Variant(String()).HeldString()->empty());
    // Only string variants lend text; each other kind listed returns null from HeldString.
    for (const Variant& Other : {Variant(), Variant::Null(), Variant(Int64(7)), Variant(2.5), Variant(true),
                                 Variant::FromDateTime(1), Variant(TVariantArray{u"x"})})
        EXPECT_EQ(Other.HeldString(), nullptr) << int(Other.VarType());
}

TEST(Variant, RefillsItsTextInPlace) {
    Variant V = Variant::Null();
    // ResetString turns any variant into a string and returns the held text cleared but with its
    // buffer kept, so refilling a long text reuses the same allocation.
    V.ResetString() = u"a first text, long enough to have room of its own";
    const Char* Room = V.HeldString()->data();
    String& Again = V.ResetString();
    EXPECT_TRUE(Again.empty());
    Again += u"second";
    EXPECT_EQ(V.AsString(), u"second");
    EXPECT_EQ(V.HeldString()->data(), Room); // the same room: no new allocation
    for (Variant Other : {Variant(Int64(5)), Variant::Null(), Variant(TVariantArray{1})}) {
        Other.ResetString() += u"x";
        EXPECT_EQ(Other.VarType(), varString);
        EXPECT_EQ(Other.AsString(), u"x");
    }
}

TEST(Variant, ImpossibleConversionsRaiseWithTheValue) {
    struct {
        Variant V;
        std::function<void(const Variant&)> Convert;
    } Cases[] = {
        {Variant(u"abc"), [](const Variant& V) { V.AsInteger(); }},
        {Variant(u"abc"), [](const Variant& V) { V.AsFloat(); }},
        {Variant(u"maybe"), [](const Variant& V) { V.AsBoolean(); }},
        {Variant(Int64(1) << 40), [](const Variant& V) { V.AsInteger(); }},
        {Variant(u"x"), [](const Variant& V) { V.AsArray(); }},
        {Variant(u"32/13/2020"), [](const Variant& V) { V.AsDateTime(); }},
    };
    // Each conversion must throw, and the error text must include the value as a string; 1 << 40
    // does not fit in an Integer.
    for (auto& C : Cases) {
        try {
            C.Convert(C.V);
            ADD_FAILURE() << "no error for " << StringToUtf8(C.V.AsString());
        } catch (const EVariantError& E) {
            EXPECT_NE(E.Message().find(C.V.AsString()), String::npos) << E.what();
        }
    }
}

// Clear values (null or empty) sort first and compare equal to each other. Numbers compare
// numerically, and a numeric string against a number also compares as a number ("10" > 9). Strings
// compare case-sensitively unless CaseInsensitive is set.
TEST(Variant, CompareOrdersClearFirstThenByKind) {
    struct {
        Variant A, B;
        bool CaseInsensitive;
        int Expected;
    } Cases[] = {
        {Variant::Null(), Variant(1), false, -1}, {Variant(2), Variant(10), false, -1},
        {Variant(2.5), Variant(2), false, 1},     {Variant(u"b"), Variant(u"B"), false, 1},
        {Variant(u"b"), Variant(u"B"), true, 0},  {Variant(u"10"), Variant(9), false, 1},
        {Variant::Null(), Variant(), false, 0},
    };
    for (auto& C : Cases)
        EXPECT_EQ(CompareVariants(C.A, C.B, C.CaseInsensitive), C.Expected);
}
