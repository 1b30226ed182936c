/*
 * Tests the file, folder, colour, font and print dialogs by scripting the answers of the question
 * service instead of showing a window. Each test sets a dialog's properties, queues answers on a
 * TQuestionScript, calls Execute, and then checks two things: the TQuestion the dialog posed, read
 * back through Script.Last(), and the properties it took from the answer. Chained answers serve
 * successive questions in the order queued. A Cancel answer makes Execute return false and leaves
 * the properties unchanged.
 */
#include "support/QuestionTestSupport.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/qt/QuestionsQt.h"

#include <gtest/gtest.h>

namespace {

// Copies the strings of a TStrings list into a vector so a whole list can be compared in one
// EXPECT_EQ; S must not be null.
std::vector<String> Lines(const TStrings* S) {
    std::vector<String> Result;
    for (int I = 0; I < S->Count(); ++I)
        Result.push_back(S->Strings(I));
    return Result;
}

} // namespace

TEST(Dialogs, FiltersBecomeQtNameFilters) {
    struct Case {
        String Filter;
        QStringList Expected;
    };
    // Filters are description|mask pairs. Traced from the cases: semicolons become spaces and the
    // blank after them is dropped. "*.*" becomes "*", and an empty mask also becomes "*". A
    // description without a mask, like "Dangling", is dropped. A description is kept as given even
    // when it already names its masks.
    const Case Cases[] = {
        {u"", {}},
        {u"Text files (*.txt)|*.txt|All files|*.*",
         {QStringLiteral("Text files (*.txt) (*.txt)"), QStringLiteral("All files (*)")}},
        {u"Sources|*.ino;*.pde; *.cpp", {QStringLiteral("Sources (*.ino *.pde *.cpp)")}},
        {u"Sketch|*.ino|Dangling", {QStringLiteral("Sketch (*.ino)")}},
        {u"Anything|", {QStringLiteral("Anything (*)")}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Services::DialogNameFilters(C.Filter), C.Expected) << StringToUtf8(C.Filter);
}

TEST(Dialogs, OpenDialogAsksWithItsSettingsAndTakesTheChoice) {
    TOpenDialog D(nullptr);
    D.SetTitle(u"Load Morvane project");
    D.SetFilter(u"Morvane project (*.mrv)|*.mrv|All files (*.*)|*.*");
    D.SetFilterIndex(1);
    D.SetInitialDir(u"/tmp");
    D.SetDefaultExt(u"mrv");
    D.SetFileName(u"old.mrv");
    std::vector<String> Events;
    D.OnShow = [&](TObject*) { Events.push_back(u"show"); };
    D.OnClose = [&](TObject*) { Events.push_back(u"close"); };
    TQuestionScript Script;
    Script.Answer([](const TQuestion&, TAnswer& A) {
        A.FileName = u"/tmp/project";
        A.Files = {A.FileName};
        A.FilterIndex = 2;
    });
    // The answer names a file without an extension and picks filter 2; the OK it carries makes
    // Execute true.
    ASSERT_TRUE(D.Execute());
    const TQuestion& Q = Script.Last();
    EXPECT_EQ(Q.Kind, qkOpenDialog);
    EXPECT_EQ(Q.Caption, u"Load Morvane project");
    EXPECT_EQ(Q.Filter, u"Morvane project (*.mrv)|*.mrv|All files (*.*)|*.*");
    // The question carries the settings made before Execute, so this is the index 1 set above, not
    // the answer's 2.
    EXPECT_EQ(Q.FilterIndex, 1);
    EXPECT_EQ(Q.InitialDir, u"/tmp");
    EXPECT_EQ(Q.FileName, u"old.mrv");
    EXPECT_EQ(Q.DefaultExt, u"mrv");
    // Options were never set, so this is the default set, which PublishedPropertiesByName also
    // reads by name.
    EXPECT_EQ(Q.Options, (TOpenOptions{ofHideReadOnly, ofEnableSizing}));
    EXPECT_EQ(Q.Dialog, &D);
    // "/tmp/project" has no extension, so DefaultExt "mrv" completes it, and Files holds the same
    // completed name.
    EXPECT_EQ(D.FileName(), u"/tmp/project.mrv"); // the default extension added
    EXPECT_EQ(Lines(D.Files()), std::vector<String>{u"/tmp/project.mrv"});
    EXPECT_EQ(D.FilterIndex(), 2);
    EXPECT_EQ(Events, (std::vector<String>{u"show", u"close"}));

    // Cancel leaves the properties as they were.
    Script.Answer(mrCancel);
    EXPECT_FALSE(D.Execute());
    EXPECT_EQ(D.FileName(), u"/tmp/project.mrv");
    EXPECT_EQ(D.FilterIndex(), 2);
    // A cancelled run still starts its question from the FilterIndex taken on the last OK, here 2.
    EXPECT_EQ(Script.Last().FilterIndex, 2);
    // A dialog answers OK or Cancel, and OK comes with a name.
    TExpectUnscripted Refusal;
    Script.Answer(mrYes).Answer([](const TQuestion&, TAnswer& A) {
        A.FileName.clear();
        A.Files.clear();
    });
    D.SetFileName(u"");
    EXPECT_THROW(D.Execute(), EUnscriptedQuestion);
    EXPECT_THROW(D.Execute(), EUnscriptedQuestion);
    EXPECT_EQ(Refusal.Count(), 2);
}

TEST(Dialogs, MultiSelectAndCanClose) {
    TOpenDialog D(nullptr);
    TQuestionScript Script;
    // Choose makes an answer selecting Files with the first as FileName; Files must hold at least
    // one name for front().
    const auto Choose = [](std::vector<String> Files) {
        return [Files](const TQuestion&, TAnswer& A) {
            A.Files = Files;
            A.FileName = Files.front();
        };
    };
    Script.Answer(Choose({u"/a/x.ino", u"/a/y.ino"}));
    ASSERT_TRUE(D.Execute());
    // Two files were chosen, but only the first is kept.
    EXPECT_EQ(Lines(D.Files()), std::vector<String>{u"/a/x.ino"}); // one file without ofAllowMultiSelect

    D.SetOptions(D.Options() + TOpenOptions{ofAllowMultiSelect});
    Script.Answer(Choose({u"/a/x.ino", u"/a/y.ino"}));
    ASSERT_TRUE(D.Execute());
    EXPECT_EQ(Lines(D.Files()), (std::vector<String>{u"/a/x.ino", u"/a/y.ino"}));
    EXPECT_EQ(D.FileName(), u"/a/x.ino");

    // A refused choice asks again, starting from the refused name.
    int Asked = 0;
    // The first answer is refused because Asked becomes 1, and every later one is accepted; each
    // refusal poses the question again.
    D.OnCanClose = [&](TObject*, bool& CanClose) { CanClose = ++Asked > 1; };
    Script.Answer(mrOk, u"/a/bad.ino").Answer(mrOk, u"/a/good.ino");
    ASSERT_TRUE(D.Execute());
    EXPECT_EQ(D.FileName(), u"/a/good.ino");
    // The second question started from the refused name, not from the earlier FileName.
    EXPECT_EQ(Script.Last().FileName, u"/a/bad.ino");
    EXPECT_EQ(Asked, 2);
    // Refused, then cancelled: the dialog keeps what it had.
    Asked = 0;
    Script.Answer(mrOk, u"/a/bad.ino").Answer(mrCancel);
    // Asked was reset, so bad.ino is refused again, and the Cancel that follows keeps FileName and
    // Files from the last accepted run.
    EXPECT_FALSE(D.Execute());
    EXPECT_EQ(D.FileName(), u"/a/good.ino");
    EXPECT_EQ(Lines(D.Files()), std::vector<String>{u"/a/good.ino"});
}

TEST(Dialogs, SaveDialogAndFolders) {
    TSaveDialog Save(nullptr);
    Save.SetOptions({ofOverwritePrompt});
    TQuestionScript Script;
    Script.Answer(mrOk, u"/tmp/out.txt");
    ASSERT_TRUE(Save.Execute());
    EXPECT_EQ(Script.Last().Kind, qkSaveDialog);
    EXPECT_EQ(Save.FileName(), u"/tmp/out.txt");

    String Folder = u"/home/user/sketches";
    Script.Answer(mrOk, u"/home/user/other/").Answer(mrCancel, u"/nowhere");
    // The answer's trailing slash is dropped, and the question's Directory is Folder's value
    // before the call.
    EXPECT_TRUE(SelectDirectory(u"Choose a folder", u"/home", Folder));
    EXPECT_EQ(Folder, u"/home/user/other");
    EXPECT_EQ(Script.Last().Kind, qkSelectDirectory);
    EXPECT_EQ(Script.Last().Caption, u"Choose a folder");
    EXPECT_EQ(Script.Last().Root, u"/home");
    EXPECT_EQ(Script.Last().Directory, u"/home/user/sketches");
    // Cancel leaves Folder untouched and ignores the name "/nowhere" that came with it.
    EXPECT_FALSE(SelectDirectory(u"Choose a folder", u"", Folder));
    EXPECT_EQ(Folder, u"/home/user/other");

    TSelectDirectoryDialog Dir(nullptr);
    Dir.SetTitle(u"Projects");
    Dir.SetDirectory(u"/srv");
    Script.Answer(mrOk, u"/");
    ASSERT_TRUE(Dir.Execute());
    // Only the root keeps a trailing slash.
    EXPECT_EQ(Dir.Directory(), u"/"); // the root keeps its slash
    EXPECT_EQ(Script.Last().Dialog, &Dir);
}

TEST(Dialogs, ColorDialogWithCustomColors) {
    TColorDialog D(nullptr);
    D.SetColor(clBtnFace);
    // ColorA to ColorP name the 16 custom slots 0 to 15. Slots with no usable hex value, ColorC's
    // "junk" included, reach the question as clWhite.
    D.CustomColors()->Add(u"ColorA=0000FF");
    D.CustomColors()->Add(u"ColorC=junk");
    TQuestionScript Script;
    Script.Answer([](const TQuestion& Q, TAnswer& A) {
        A.Color = clTeal;
        A.CustomColors[1] = 0x123456;
        EXPECT_EQ(Q.CustomColors.size(), 16u);
    });
    ASSERT_TRUE(D.Execute());
    const TQuestion& Q = Script.Last();
    EXPECT_EQ(Q.Color, TColor(ColorToRGB(clBtnFace))); // the dialog shows real colours
    EXPECT_EQ(Q.CustomColors[0], 0x0000FF);
    EXPECT_EQ(Q.CustomColors[2], clWhite);
    EXPECT_EQ(Q.CustomColors[15], clWhite);
    EXPECT_EQ(D.Color(), clTeal);
    // After OK the list is rewritten with all 16 slots in order, each as six hex digits: slot 1's
    // 0x123456 becomes "ColorB=123456".
    ASSERT_EQ(D.CustomColors()->Count(), 16);
    EXPECT_EQ(D.CustomColors()->Strings(0), u"ColorA=0000FF");
    EXPECT_EQ(D.CustomColors()->Strings(1), u"ColorB=123456");
    EXPECT_EQ(D.CustomColors()->Values(u"ColorP"), u"FFFFFF");
    Script.Answer(mrCancel);
    EXPECT_FALSE(D.Execute());
    EXPECT_EQ(D.Color(), clTeal);
}

TEST(Dialogs, FontDialogFillsTheFont) {
    TFontDialog D(nullptr);
    D.Font()->SetName(u"Courier New");
    D.Font()->SetSize(10);
    D.Font()->SetStyle({fsItalic});
    TQuestionScript Script;
    Script.Answer([](const TQuestion&, TAnswer& A) {
        A.Font.Name = u"Arial";
        A.Font.Size = 14;
        A.Font.Bold = true;
        A.Font.Italic = false;
        A.Font.Color = clRed;
    });
    ASSERT_TRUE(D.Execute());
    // The question's font is a copy of D.Font(). clWindowText is the colour the font had, since it
    // was never set.
    const TQuestionFont& Asked = Script.Last().Font;
    EXPECT_EQ(Asked.Name, u"Courier New");
    EXPECT_EQ(Asked.Size, 10);
    EXPECT_TRUE(Asked.Italic);
    EXPECT_EQ(Asked.Color, clWindowText);
    EXPECT_EQ(D.Font()->Name(), u"Arial");
    EXPECT_EQ(D.Font()->Size(), 14);
    // The answer's Bold true and Italic false replace the earlier fsItalic rather than adding to
    // it.
    EXPECT_EQ(D.Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(D.Font()->Color(), clRed); // fdEffects is on by default
}

TEST(Dialogs, PrintDialogsAskThroughTheService) {
    TPrintDialog D(nullptr);
    D.SetOptions({poPageNums});
    D.SetMinPage(1);
    D.SetMaxPage(9);
    TQuestionScript Script;
    Script.Answer([](const TQuestion&, TAnswer& A) {
        A.Print.Copies = 2;
        A.Print.PrintRange = prPageNums;
        A.Print.FromPage = 3;
        A.Print.ToPage = 5;
    });
    ASSERT_TRUE(D.Execute());
    // Copies was never set, so the question asks with 1. The answer's copies, range and pages are
    // the values taken back.
    EXPECT_EQ(Script.Last().Print.Copies, 1);
    EXPECT_EQ(Script.Last().Print.MaxPage, 9);
    EXPECT_EQ(Script.Last().PrintOptions, TPrintDialogOptions{poPageNums});
    EXPECT_EQ(D.Copies(), 2);
    EXPECT_EQ(D.PrintRange(), prPageNums);
    EXPECT_EQ(D.FromPage(), 3);
    EXPECT_EQ(D.ToPage(), 5);

    TPrinterSetupDialog Setup(nullptr);
    // A printer setup dialog has nothing to take back, so only the modal result decides Execute.
    Script.Answer(mrOk).Answer(mrCancel);
    EXPECT_TRUE(Setup.Execute());
    EXPECT_EQ(Script.Last().Kind, qkPrinterSetupDialog);
    EXPECT_FALSE(Setup.Execute());
}

TEST(Dialogs, PublishedPropertiesByName) {
    // The dialog is created from its registered class name with no owner, which is why the test
    // deletes it. Its published properties are set and read by name, and a set property reads back
    // as bracketed, comma-separated names.
    TComponent* D = FindClass(u"TSaveDialog")->Create(nullptr);
    SetStrProp(D, u"Filter", u"All|*.*");
    SetOrdProp(D, u"FilterIndex", 3);
    EXPECT_EQ(static_cast<TSaveDialog*>(D)->Filter(), u"All|*.*");
    EXPECT_EQ(static_cast<TSaveDialog*>(D)->FilterIndex(), 3);
    EXPECT_EQ(GetSetProp(D, u"Options"), u"[ofHideReadOnly,ofEnableSizing]");
    delete D;
}
