// The formats a tree offers: its allowed registered ones, then what its handler adds.

#include "TreeTestSupport.h"

#include "support/TestSupport.h"
#include "tree/LeanStringTree.h"

#include <cstdlib>

namespace {

class TOfferingTree : public TLeanStringTree {
public:
    using TBaseLeanTree::TreeClipboardFormats;
    using TLeanStringTree::TLeanStringTree;
};

} // namespace

TEST(TreeClipboardFormats, TheHandlerAddsToTheAllowedFormats) {
    TOfferingTree Tree(nullptr);
    const TClipboardFormat Own = RegisterClipboardFormat(u"Sketch List");
    struct TCase {
        std::vector<String> Allowed;
        bool Handler;
        std::vector<TClipboardFormat> Expected;
    };
    const std::vector<TCase> Cases = {
        {{}, false, {}},
        {{}, true, {Own}},
        {{u"CSV", u"Rich Text Format"}, false, {RtfFormat, CsvFormat}},
        {{u"CSV"}, true, {CsvFormat, Own}},
    };
    for (const TCase& C : Cases) {
        Tree.ClipboardFormats()->Clear();
        for (const String& Name : C.Allowed)
            Tree.ClipboardFormats()->Add(Name);
        Tree.OnGetUserClipboardFormats = nullptr;
        if (C.Handler)
            Tree.OnGetUserClipboardFormats = [Own](TBaseLeanTree*, std::vector<TClipboardFormat>& Formats) {
                Formats.push_back(Own);
            };
        std::vector<TClipboardFormat> Formats;
        Tree.TreeClipboardFormats(Formats);
        EXPECT_EQ(Formats, C.Expected) << C.Allowed.size() << (C.Handler ? " with handler" : "");
    }
}

TEST(TreeClipboardFormats, TheFirstTreeOfAProgramRegistersTheFormatsAlsoWhenItIsNoStringTree) {
    // The formats are process-wide: a new process whose first tree is a plain one.
    if (!std::getenv("MORVANE_FIRST_TREE")) {
        const TChildRun Child = RunThisProgramAgain(
            "MORVANE_FIRST_TREE",
            "TreeClipboardFormats.TheFirstTreeOfAProgramRegistersTheFormatsAlsoWhenItIsNoStringTree");
        EXPECT_TRUE(Child.Succeeded) << Child.Output;
        EXPECT_NE(Child.Output.find("[  PASSED  ] 1 test."), std::string::npos) << Child.Output;
        return;
    }
    TPlainTree Tree;
    // Data of another program's tree is known for what it is, so that it can be pasted or dropped.
    EXPECT_NE(TreeDataFormat, 0u);
    EXPECT_EQ(TreeDataFormat, RegisterClipboardFormat(u"Lean Tree Data"));
    EXPECT_EQ(TreeReferenceFormat, RegisterClipboardFormat(u"Lean Tree Reference"));
}
