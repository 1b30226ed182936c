// The main window's menus by the keyboard: Alt with a menu's underlined letter opens that menu,
// with the focus in the Sketches tree or in an editor, by the toolkit's own key events.

#include "EditorFixture.h"

#include "platform/gui/Menus.h"
#include "platform/gui/SynthInput.h"

#include "support/ToolkitProbes.h"

namespace {

struct MainMenuKeysTest : TEditorFixture {
    TQuestionScript Script;
    void SetUp() override {
        TEditorFixture::SetUp();
        Start();
    }
};

} // namespace

TEST_F(MainMenuKeysTest, AltWithAMenusUnderlinedLetterOpensThatMenu) {
    Sketch("Blink/Blink.ino", "void setup() {}\nvoid loop() {}\n");
    Main->Show();
    TfrmEditor* Editor = Open(Utf8ToString(Temp.Sys("Blink/Blink.ino")));
    ASSERT_NE(Editor, nullptr);
    const std::vector<std::string> Before = EditorLines(Editor);
    const struct {
        Word Key;
        const char16_t* Menu;
    } Cases[] = {{'F', u"&File"},  {'E', u"&Edit"},    {'G', u"&Goto"}, {'P', u"&Project"},
                 {'T', u"&Tools"}, {'A', u"&Arduino"}, {'H', u"&Help"}};
    Main->pgLeftPane->SetActivePage(Main->tsSketches);
    for (TWinControl* Focus : std::initializer_list<TWinControl*>{Main->vstSketches, Editor->codeedt}) {
        SCOPED_TRACE(U8(Focus->Name()));
        Focus->SetFocus();
        ASSERT_TRUE(Focus->Focused());
        for (const auto& C : Cases) {
            SCOPED_TRACE(char(C.Key));
            SynthKey(Focus, C.Key, {ssAlt});
            ProcessMessages();
            EXPECT_EQ(U8(OpenMainMenu(Main.get())), U8(C.Menu));
            CloseMainMenu(Main.get());
        }
    }
    EXPECT_EQ(EditorLines(Editor), Before);
    EXPECT_TRUE(Script.Asked().empty());
}
