// Field types by their names, as lists of fields written as text name them.
#include "platform/data/DB.h"

#include <gtest/gtest.h>

TEST(FieldTypeNames, EveryTypeReadsBackFromItsName) {
    // Every integer from ftUnknown to ftWideMemo is cast to a type, and its name must read back to
    // that type.
    for (int I = ftUnknown; I <= ftWideMemo; ++I) {
        const auto Type = static_cast<TFieldType>(I);
        TFieldType Back = ftUnknown;
        ASSERT_TRUE(FieldTypeFromName(FieldTypeName(Type), Back)) << I;
        EXPECT_EQ(Back, Type);
    }
    struct TCase {
        const char16_t* Name;
        bool Known;
        TFieldType Type;
    } Cases[] = {
        {u"ftString", true, ftString}, {u"FTWIDEMEMO", true, ftWideMemo}, {u"ftTimeStamp", true, ftTimeStamp},
        {u"String", false, ftUnknown}, {u"", false, ftUnknown},           {u"ftString ", false, ftUnknown}};
    // Names match regardless of case but need the ft prefix and no trailing space. A failed lookup
    // returns false and leaves Type as it was.
    for (const TCase& C : Cases) {
        TFieldType Type = ftUnknown;
        EXPECT_EQ(FieldTypeFromName(C.Name, Type), C.Known);
        EXPECT_EQ(Type, C.Type);
    }
    EXPECT_EQ(FieldTypeName(ftFixedWideChar), u"ftFixedWideChar");
}
