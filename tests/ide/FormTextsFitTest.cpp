// Every form at its designed size, in the fonts it names as this system draws them: no caption,
// label, button, check box or status panel text is wider than the room its control gives it.

#include "EditorFixture.h"

#include "editor/CodeEditKeyCmdsEditor.h"
#include "ide/BookmarkList.h"
#include "ide/EditConfiguration.h"
#include "ide/Editor.h"
#include "ide/HelpAbout.h"
#include "ide/HelpArduinos.h"
#include "ide/NewProject.h"
#include "ide/SearchDialogs.h"

#include "platform/gui/ComCtrls.h"
#include "platform/gui/StdCtrls.h"

namespace {

std::vector<std::string> Clipped(TForm* Form) {
    Form->Show();
    ProcessMessages();
    std::vector<std::string> Out;
    CollectClipped(Form, U8(Form->ClassName()), Out);
    Form->Hide();
    return Out;
}

struct FormTextsFit : TEditorFixture {
    // Every form's cut texts, one per line.
    std::string CutTexts() {
        Start();
        std::vector<std::string> Cut;
        auto Add = [&](std::vector<std::string> More) { Cut.insert(Cut.end(), More.begin(), More.end()); };
        Add(Clipped(Main.get()));
        Add(Clipped(Options.get()));
        // The editor tab's tool bar, and its status bar with the widest texts it shows for a sketch
        // of up to 999 lines.
        TfrmEditor* Editor = Open(Sketch("fit.ino", "void setup() {}\nvoid loop() {}\n"));
        EXPECT_NE(Editor, nullptr);
        if (!Editor) return "no editor";
        Editor->StatusBar->Panels()->Items(0)->SetText(u"    999:120 ");
        Editor->StatusBar->Panels()->Items(1)->SetText(u"Modified");
        Editor->StatusBar->Panels()->Items(2)->SetText(u"Overwrite");
        std::vector<std::string> InEditor;
        CollectClipped(Editor->StatusBar, "TfrmEditor", InEditor);
        CollectClipped(Editor->pnlInfo1, "TfrmEditor", InEditor);
        Add(InEditor);
        Add(Clipped(std::make_unique<TfrmEditConfiguration>(nullptr).get()));
        Add(Clipped(std::make_unique<TfrmHelpAbout>(nullptr).get()));
        Add(Clipped(std::make_unique<TfrmNewProject>(nullptr).get()));
        Add(Clipped(std::make_unique<TTextSearchDialog>(nullptr).get()));
        Add(Clipped(std::make_unique<TTextReplaceDialog>(nullptr).get()));
        Add(Clipped(std::make_unique<TfrmBookmarkList>(nullptr).get()));
        Add(Clipped(std::make_unique<TfrmHelpArduinos>(nullptr).get()));
        Add(Clipped(std::make_unique<TCodeEditKeystrokesEditorForm>(nullptr).get()));
        Stop();
        std::string All;
        for (const std::string& C : Cut)
            All += C + "\n";
        return All;
    }
};

} // namespace

TEST_F(FormTextsFit, NoFormCutsOffItsTexts) {
    EXPECT_EQ(CutTexts(), "");
}

// The forms designed at 96 DPI scaled to larger screens: still nothing cut off.
TEST_F(FormTextsFit, NoFormCutsOffItsTextsOnLargerScreens) {
    for (const int Dpi : {144, 192}) {
        TScreenDpi Screen(Dpi);
        EXPECT_EQ(CutTexts(), "") << Dpi;
    }
}
