// The rich text control shown inside an aligned parent that has no room yet asks for an alignment
// pass, unless its Patch[2] is set.
#include "support/CountingPanel.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <map>

TEST(RichEditShowing, ShownInAnAlignedParentWithoutRoomItAsksForAlignmentUnlessPatchTwoIsSet) {
    // The passes of the parent when the control is shown: (parent's height, Patch[2]) -> passes.
    std::map<std::pair<int, bool>, int> Passes;
    for (const int Height : {0, 80})
        for (const bool Leave : {false, true}) {
            TForm Form(nullptr);
            Form.SetBounds(0, 0, 400, 300);
            auto* Panel = new TCountingPanel(&Form);
            Panel->SetParent(&Form);
            Panel->SetAlign(alTop);
            Panel->SetHeight(Height);
            auto* R = new TdaDBRichEdit(&Form);
            R->SetVisible(false);
            R->SetParent(Panel);
            R->SetBounds(0, 0, 200, 60);
            R->Patch[2] = Variant(Leave);
            Form.Show();
            ProcessMessages();
            Panel->Passes = 0;
            R->SetVisible(true);
            ProcessMessages();
            EXPECT_TRUE(R->Showing());
            EXPECT_EQ(Panel->Height(), Height);
            Passes[{Height, Leave}] = Panel->Passes;
        }
    const auto Seen = [&](int Height, bool Leave) { return Passes[std::pair{Height, Leave}]; };
    EXPECT_EQ(Seen(0, false), Seen(0, true) + 1) << "one more pass asked by the control";
    EXPECT_EQ(Seen(80, false), Seen(80, true)) << "a parent with room is left alone";
}
