// The layer's roads that save a whole file keep the writer's rule (support/SaveRoads.h).

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Printers.h"
#include "support/FileRights.h"
#include "support/PdfTestSupport.h"
#include "support/SaveRoads.h"
#include "support/TestDriver.h"

TEST(SaveRoads, EachWritesWhatItsUserMayWriteAndRefusesTheRestInItsOwnWords) {
    // The checks run only when InChildWithoutFileOverride() answers true; otherwise the test
    // returns at once and passes without checking anything.
    if (!InChildWithoutFileOverride()) return;
    const std::string Old = "old text\n";
    const std::vector<TSaveRoad> Roads = {
        {"a window's picture", InFolder("window.png"), Old, "PNG",
         [](const String& File, TQuestionScript&) {
             TForm Form(nullptr);
             Form.SetBounds(10, 10, 120, 80);
             Form.Show();
             // Lets the shown form's waiting messages be handled before its picture is saved into
             // the file.
             ProcessMessages();
             SaveControlImage(&Form, File);
         },
         RefusedFile},
        {"a bitmap", InFolder("picture.bmp"), Old, "BM",
         [](const String& File, TQuestionScript&) {
             TBitmap B;
             B.SetSize(4, 4);
             B.SaveToFile(File);
         },
         RefusedFile},
        {"a printout into a file", InFolder("out.pdf"), Old, "%PDF",
         [](const String& File, TQuestionScript&) {
             TTestPrinter P;
             P->SetFileName(File);
             P->BeginDoc();
             P->Canvas()->TextOut(100, 100, u"page");
             P->EndDoc();
         },
         [](const std::string& File) {
             return "Cannot print into \"" + File + "\". " + std::strerror(EACCES) +
                    ": no right to write the file";
         }},
    };
    CheckSaveRoads(Roads);
}

// A copy of a file's old text that a save cut short left beside it is told by the next save of the
// file, once, when that save has ended; the copy stays.
TEST(SaveRoads, ACopyOfOldTextLeftBesideAFileIsToldOnceAfterTheSave) {
    TTempFolder T;
    // Blink.ino holds a cut-short write, and the hidden ".old" file beside it holds the text it
    // had before, as a save stopped midway leaves them.
    WriteBytes(T.Sys("Blink.ino"), "new text, old tex");
    WriteBytes(T.Sys(".Blink.ino.AbCd1234.old"), "the old text");
    // The folder is resolved to its real path because the expected message names the file by that
    // path; realpath allocates the buffer, so it is freed once copied.
    char* Real = realpath(T.Path().c_str(), nullptr);
    const std::string Folder = Real;
    std::free(Real);
    std::vector<std::string> Said;
    TQuestionScript Script;
    // Every question the script is asked only has its text recorded; the answer is left as it is.
    Script.SetHandler([&](const TQuestion& Q, TAnswer&) { Said.push_back(StringToUtf8(Q.Text)); });
    ASSERT_TRUE(WriteFileSafe(T / "Blink.ino", "new text"));
    EXPECT_EQ(Said, std::vector<std::string>{}) << "told while the save was running";
    ASSERT_TRUE(WriteFileSafe(T / "Blink.ino", "newer text"));
    // The notice is handled only here, after both saves; one entry in Said shows that the copy is
    // told once, not once per save.
    ProcessMessages();
    EXPECT_EQ(Said,
              std::vector<std::string>{"A save of \"" + Folder +
                                       "/Blink.ino\" was cut short before it ended. The text the file had "
                                       "before that save is kept in \"" +
                                       Folder + "/.Blink.ino.AbCd1234.old\"."});
    // Telling of the copy leaves it in place with its text.
    EXPECT_EQ(ReadBytes(T.Sys(".Blink.ino.AbCd1234.old")), "the old text");
    EXPECT_EQ(ReadBytes(T.Sys("Blink.ino")), "newer text");
}
