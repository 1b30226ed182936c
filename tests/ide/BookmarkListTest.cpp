// The bookmark list dialog: its entries, the preview and the jump back in the editor.

#include "EditorFixture.h"

#include "ide/BookmarkList.h"
#include "support/GraphicsTestSupport.h"

// Adds nothing to the editor fixture; each test calls Start itself before opening its sketch.
struct BookmarkListTest : TEditorFixture {};

TEST_F(BookmarkListTest, ListsTheBookmarksAndJumpsToTheChosenOne) {
    Start();
    std::string Text;
    for (int I = 1; I <= 130; ++I)
        Text += I == 120 ? "  digitalWrite(13, HIGH);\n" : "line" + std::to_string(I) + "\n";
    TfrmEditor* Editor = Open(Sketch("bm.ino", Text));
    Editor->codeedt->SetBookMark(1, 1, 7);
    Editor->codeedt->SetBookMark(4, 1, 120);

    TQuestionScript Script;
    // Runs when ShowBookmarkList shows the dialog modally; the result set here is what
    // ShowBookmarkList gets back.
    Script.Answer([this](const TQuestion& Q, TAnswer& A) {
        auto* D = dynamic_cast<TfrmBookmarkList*>(Q.Form);
        ASSERT_NE(D, nullptr);
        ASSERT_EQ(D->lstBookmarks->Items()->Count(), 2);
        // An entry is the bookmark's number, "-> [", its line right-aligned in four places, "] "
        // and the line's text.
        EXPECT_EQ(U8(D->lstBookmarks->Items()->Strings(0)), "1-> [   7] line7");
        EXPECT_EQ(U8(D->lstBookmarks->Items()->Strings(1)), "4-> [ 120]   digitalWrite(13, HIGH);");
        // The first entry starts selected, and the preview's caret sits on its line.
        EXPECT_EQ(D->SelectedBmLineNr(), 7);
        EXPECT_TRUE(D->codeedtBM->Visible());
        EXPECT_EQ(D->codeedtBM->CaretY(), 7);
        EXPECT_TRUE(D->codeedtBM->IsBookmark(4));
        // The source in the editor tabs' colours, in a fixed-pitch 8-point Courier New.
        EXPECT_EQ(D->codeedtBM->Highlighter(), DM->codeArduino);
        EXPECT_EQ(D->codeedtBM->Font()->Pitch(), fpFixed);
        EXPECT_EQ(D->codeedtBM->Font()->Size(), 8);
        // A double click on the second entry.
        D->lstBookmarks->SetItemIndex(1);
        D->lstBookmarks->OnDblClick(D->lstBookmarks);
        A.Result = D->ModalResult();
    });
    Editor->ShowBookmarkList();
    EXPECT_EQ(Editor->codeedt->CaretY(), 120);
}

TEST_F(BookmarkListTest, WithoutBookmarksTheListIsEmptyAndEscapeChangesNothing) {
    Start();
    TfrmEditor* Editor = Open(Sketch("none.ino", "a\nb\n"));
    Editor->codeedt->SetCaretXY({1, 2});
    TQuestionScript Script;
    Script.Answer([](const TQuestion& Q, TAnswer& A) {
        auto* D = dynamic_cast<TfrmBookmarkList*>(Q.Form);
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(D->lstBookmarks->Items()->Count(), 0);
        EXPECT_FALSE(D->codeedtBM->Enabled());
        EXPECT_FALSE(D->codeedtBM->Visible());
        // With no entries nothing is selected, and the selected line reads -1.
        EXPECT_EQ(D->SelectedBmLineNr(), -1);
        A.Result = mrCancel;
    });
    Editor->ShowBookmarkList();
    EXPECT_EQ(Editor->codeedt->CaretY(), 2);
}

TEST(BookmarkList, EntriesWithoutNumbersOrLines) {
    TfrmBookmarkList D(nullptr);
    TCodeEdit Source(nullptr);
    Source.SetText(u"a\nb\n");
    TStringList Entries;
    Entries.Add(u"no slash");
    // The second entry has no number before the slash and no line inside the brackets, and both
    // come out as 0, while an entry without a slash is listed as it is.
    Entries.Add(u"x/[y]:text");
    D.UpdateData(&Entries, &Source);
    ASSERT_EQ(D.lstBookmarks->Items()->Count(), 2);
    EXPECT_EQ(U8(D.lstBookmarks->Items()->Strings(0)), "no slash");
    EXPECT_EQ(U8(D.lstBookmarks->Items()->Strings(1)), "0-> [   0] text");
    EXPECT_EQ(D.SelectedBmLineNr(), 0);
}

// The preview wraps a line longer than its window into rows, the bookmarked line shown.
TEST_F(BookmarkListTest, ThePreviewWrapsLongLines) {
    Start();
    std::string Long = "  Serial.println(\"";
    for (int I = 0; I < 30; ++I)
        Long += "word" + std::to_string(I) + " ";
    Long += "\");";
    TfrmEditor* Editor = Open(Sketch("long.ino", "void setup() {\n" + Long + "\n}\n"));
    Editor->codeedt->SetBookMark(2, 1, 2);
    TTempFolder Folder;
    TQuestionScript Script;
    Script.Answer([&](const TQuestion& Q, TAnswer& A) {
        auto* D = dynamic_cast<TfrmBookmarkList*>(Q.Form);
        ASSERT_NE(D, nullptr);
        TCodeEdit* Preview = D->codeedtBM;
        EXPECT_TRUE(Preview->WordWrap());
        ASSERT_GT(Preview->CharsInWindow(), 0);
        // At 221 characters the line is longer than the window, so it has to wrap.
        ASSERT_GT(static_cast<int>(Long.size()), Preview->CharsInWindow());
        EXPECT_EQ(Preview->CaretY(), 2);
        // The long line's rows: as many as its length needs at the window's width, or more.
        const int Rows = Preview->LineToRow(3) - Preview->LineToRow(2);
        // Rounded-up division: at 80 characters to the window, (221 + 79) / 80 gives 3 rows.
        EXPECT_GE(Rows,
                  (static_cast<int>(Long.size()) + Preview->CharsInWindow() - 1) / Preview->CharsInWindow());
        // Each other line takes one row, so the long line adds its rows beyond the first.
        EXPECT_EQ(Preview->DisplayLineCount(), Preview->Lines()->Count() + Rows - 1);
        auto Picture = GrabControl(D);
        GrabToPng(Picture.get(), Folder, "bookmarks-preview.png");
        A.Result = mrCancel;
    });
    Editor->ShowBookmarkList();
}
