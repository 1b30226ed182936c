// Marks and the ten bookmarks of the editor control.

#include "CodeEditSupport.h"

#include "platform/gui/ImgList.h"

#include <string>
#include <vector>

using CodeEditMarks = TCodeEditFixture;

TEST_F(CodeEditMarks, ABookmarkIsSetAndJumpedTo) {
    NumberedLines(20);
    Edit->SetBookMark(3, 5, 10);
    ASSERT_EQ(Edit->Marks()->Count(), 1);
    const TCodeEditMark* Mark = Edit->Marks()->First();
    EXPECT_EQ(Mark->Line(), 10);
    EXPECT_EQ(Mark->Char(), 5);
    EXPECT_EQ(Mark->ImageIndex(), 3);
    EXPECT_EQ(Mark->BookmarkNumber(), 3);
    EXPECT_TRUE(Mark->IsBookmark());
    EXPECT_TRUE(Mark->Visible());
    int X = 0;
    int Y = 0;
    ASSERT_TRUE(Edit->GetBookMark(3, X, Y));
    EXPECT_EQ(X, 5);
    EXPECT_EQ(Y, 10);
    // A selection stands before the jump, so the last check shows that GotoBookMark drops it as
    // well as moving the caret.
    Edit->SetBlockBegin({1, 1});
    Edit->SetBlockEnd({1, 4});
    Edit->GotoBookMark(3);
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(5, 10));
    EXPECT_FALSE(Edit->SelAvail());
}

TEST_F(CodeEditMarks, JumpingScrollsTheLineToTheMiddle) {
    SizeTo(20, 10);
    NumberedLines(100);
    Edit->SetBookMark(0, 1, 60);
    Edit->GotoBookMark(0);
    EXPECT_EQ(Edit->TopLine(), 60 - 10 + 1 + 5);
}

TEST_F(CodeEditMarks, SettingABookmarkAgainReplacesIt) {
    NumberedLines(20);
    std::vector<std::string> Events;
    Edit->OnClearBookmark = [&](TObject*, TCodeEditMark*& M) {
        Events.push_back("clear " + std::to_string(M->Line()));
    };
    Edit->OnPlaceBookmark = [&](TObject*, TCodeEditMark*& M) {
        Events.push_back("place " + std::to_string(M->Line()));
    };
    // Each handler records the line of the mark it is given. This shows the order of events when
    // the same number is set twice.
    Edit->SetBookMark(3, 1, 10);
    Edit->SetBookMark(3, 1, 12);
    // The new mark is placed before the old one is cleared, and only the new one stays in the
    // list.
    EXPECT_EQ(Events, (std::vector<std::string>{"place 10", "place 12", "clear 10"}));
    ASSERT_EQ(Edit->Marks()->Count(), 1);
    EXPECT_EQ(Edit->Marks()->First()->Line(), 12);
}

TEST_F(CodeEditMarks, APlaceHandlerThatDropsTheMarkPreventsTheBookmark) {
    NumberedLines(20);
    Edit->SetBookMark(3, 1, 10);
    Edit->OnPlaceBookmark = [](TObject*, TCodeEditMark*& M) { M = nullptr; };
    Edit->SetBookMark(3, 1, 12);
    int X = 0;
    int Y = 0;
    ASSERT_TRUE(Edit->GetBookMark(3, X, Y));
    EXPECT_EQ(Y, 10);
    EXPECT_EQ(Edit->Marks()->Count(), 1);
}

TEST_F(CodeEditMarks, BadNumbersAndLinesAreIgnored) {
    NumberedLines(20);
    const struct { int Number, X, Y; } Cases[] = {{10, 1, 1}, {-1, 1, 1}, {0, 1, 0}, {0, 1, 21}};
    for (const auto& C : Cases)
        Edit->SetBookMark(C.Number, C.X, C.Y);
    EXPECT_EQ(Edit->Marks()->Count(), 0);
    // Clearing or jumping to a number out of range must leave the caret where it was.
    Edit->ClearBookMark(10);
    Edit->GotoBookMark(-1);
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(1, 1));
}

TEST_F(CodeEditMarks, AnEmptyTextTakesABookmarkOnLineOne) {
    Edit->SetBookMark(0, 1, 1);
    EXPECT_TRUE(Edit->IsBookmark(0));
    EXPECT_FALSE(Edit->IsBookmark(1));
}

TEST_F(CodeEditMarks, AllTenBookmarksAreSetAndCleared) {
    NumberedLines(20);
    for (int N = 0; N <= 9; ++N)
        Edit->SetBookMark(N, 1, N + 1);
    EXPECT_EQ(Edit->Marks()->Count(), 10);
    for (int N = 0; N <= 9; ++N) {
        int X = 0;
        int Y = 0;
        ASSERT_TRUE(Edit->GetBookMark(N, X, Y));
        EXPECT_EQ(Y, N + 1);
    }
    int Cleared = 0;
    // The handler is set after all ten are placed, so Cleared counts clears only.
    Edit->OnClearBookmark = [&](TObject*, TCodeEditMark*&) { ++Cleared; };
    for (int N = 0; N <= 9; ++N)
        Edit->ClearBookMark(N);
    EXPECT_EQ(Cleared, 10);
    EXPECT_EQ(Edit->Marks()->Count(), 0);
    EXPECT_FALSE(Edit->IsBookmark(4));
}

TEST_F(CodeEditMarks, AJumpToALineBeyondTheTextDoesNothing) {
    NumberedLines(20);
    Edit->SetBookMark(2, 3, 15);
    Edit->SetText(u"one\r\ntwo");
    Edit->GotoBookMark(2);
    EXPECT_EQ(Edit->CaretY(), 1);
}

TEST_F(CodeEditMarks, TheMarkListGivesTheMarksOfALine) {
    NumberedLines(20);
    TCodeEditMarkList* List = Edit->Marks();
    std::vector<TCodeEditMark*> Added;
    for (int I = 0; I < 20; ++I) {
        auto* M = new TCodeEditMark(Edit);
        M->SetLine(5);
        M->SetImageIndex(I);
        List->Add(M);
        Added.push_back(M);
    }
    Edit->SetBookMark(1, 1, 5);
    TCodeEditMarks Found;
    List->GetMarksForLine(5, Found);
    for (size_t I = 0; I < Found.size(); ++I)
        EXPECT_EQ(Found[I], Added[I]);
    List->GetMarksForLine(6, Found);
    EXPECT_EQ(Found[0], nullptr);
    // ClearLine takes away the plain marks of the line but leaves its bookmark.
    List->ClearLine(5);
    ASSERT_EQ(List->Count(), 1);
    EXPECT_TRUE(List->First()->IsBookmark());
}

TEST_F(CodeEditMarks, TheMarkListTellsOfEveryChangeAndOwnsItsMarks) {
    TCodeEditMarkList* List = Edit->Marks();
    int Changes = 0;
    List->OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, List);
        ++Changes;
    };
    // Four changes follow: two Adds, one Extract and one Remove.
    auto* A = new TCodeEditMark(Edit);
    auto* B = new TCodeEditMark(Edit);
    List->Add(A);
    List->Add(B);
    EXPECT_EQ(A->Edit(), Edit);
    // Extract hands the mark back out of the list without freeing it. The test therefore deletes A
    // itself.
    EXPECT_EQ(List->Extract(A), A);
    EXPECT_EQ(A->Edit(), nullptr) << "a mark out of the list has no control";
    delete A;
    // B is removed from the list and not deleted by the test.
    List->Remove(B);
    EXPECT_EQ(Changes, 4);
    // An empty list throws on First and Last instead of returning null.
    EXPECT_THROW(List->First(), EListError);
    EXPECT_THROW(List->Last(), EListError);
}

// A bookmark is drawn from the control's bookmark image list when it has one, from the
// built-in images otherwise.
TEST_F(CodeEditMarks, ABookmarkTakesItsImageFromTheControlsList) {
    NumberedLines(4);
    Edit->SetBookMark(1, 1, 1);
    // No bookmark image list is set yet, so this mark uses the built-in images.
    EXPECT_TRUE(Edit->Marks()->First()->InternalImage());
    TImageList Images(nullptr);
    Edit->BookMarkOptions()->SetBookmarkImages(&Images);
    Edit->SetBookMark(2, 1, 2);
    ASSERT_EQ(Edit->Marks()->Count(), 2);
    EXPECT_FALSE(Edit->Marks()->Items(1)->InternalImage());
    // The image list is a local of this test, so the control lets go of it before the list is
    // destroyed.
    Edit->BookMarkOptions()->SetBookmarkImages(nullptr);
}

TEST_F(CodeEditMarks, AFreedBookmarkImageListIsLetGo) {
    auto Images = std::make_unique<TImageList>(nullptr);
    Edit->BookMarkOptions()->SetBookmarkImages(Images.get());
    Edit->SetBookMark(2, 1, 1);
    // Freeing the list makes the options drop their pointer to it.
    Images.reset();
    EXPECT_EQ(Edit->BookMarkOptions()->BookmarkImages(), nullptr);
    // The gutter paints the built-in images from now on.
    Edit->Repaint();
    EXPECT_TRUE(Edit->IsBookmark(2));
}
