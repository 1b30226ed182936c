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
    if (!InChildWithoutFileOverride()) return;
    const std::string Old = "old text\n";
    const std::vector<TSaveRoad> Roads = {
        {"a window's picture", InFolder("window.png"), Old, "PNG",
         [](const String& File, TQuestionScript&) {
             TForm Form(nullptr);
             Form.SetBounds(10, 10, 120, 80);
             Form.Show();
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
