// The rich text control's named operations: a bitmap put in as a picture (read back from the saved
// file by pandoc), the highlight and paragraph records, what the selection holds, a right click
// on an object, and printing through a word processor, which this platform does not have.
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/StdRegex.h"

#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/base/Streams.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/SynthInput.h"

#include <gtest/gtest.h>

namespace {

// Each test builds a form holding one rich edit and shows it, then pumps messages so the control
// has its window before the test reads character positions or sends clicks to it.
struct RichForm {
    TForm Form{nullptr};
    TdaDBRichEdit* R = new TdaDBRichEdit(&Form);
    RichForm() {
        Form.SetBounds(0, 0, 420, 220);
        R->SetParent(&Form);
        R->SetBounds(10, 10, 380, 160);
        Form.Show();
        ProcessMessages();
    }
};

// A 2 x 1 bitmap: red, then blue.
std::unique_ptr<TBitmap> TwoPixels() {
    auto B = std::make_unique<TBitmap>(2, 1);
    B->SetPixelFormat(pf24bit);
    B->Canvas()->SetPixels(0, 0, clRed);
    B->Canvas()->SetPixels(1, 0, clBlue);
    return B;
}

// The control holds a 40 x 30 picture, then "x"; the answer is a point on the picture's left half.
TPoint PictureThenX(TdaDBRichEdit* R) {
    R->SetText(u"x");
    TBitmap Bitmap(40, 30);
    Bitmap.SetPixelFormat(pf24bit);
    R->SetSelStart(0);
    R->InsertBitmap(&Bitmap);
    R->SetFocus();
    ProcessMessages();
    // Scans from (4,4) for the first point whose character index is 0, which is the picture. It
    // returns a point 4 pixels further in so the click lands inside the picture rather than on its
    // edge. (-1,-1) means none was found, and callers assert against it.
    for (int Y = 4; Y < 60; ++Y)
        for (int X = 4; X < 30; ++X)
            if (R->CharFromPos(X, Y) == 0) return TPoint(X + 4, Y + 4);
    return TPoint(-1, -1);
}

// Messages are processed after the synthetic click so the control's popup handling has run before
// the test looks at the selection or the menu.
void RightClick(TdaDBRichEdit* R, TPoint At) {
    SynthClick(R, At, mbRight);
    ProcessMessages();
}

} // namespace

TEST(RichEditNamedOps, ABitmapGoesInAsAPictureThatPandocReadsBackFromTheSavedFile) {
    TTempFolder Folder;
    RichForm F;
    const std::unique_ptr<TBitmap> Bitmap = TwoPixels();

    // The picture's data: the header, colour table and pixels of the bitmap, in hexadecimal.
    TBytesStream Bmp;
    Bitmap->SaveToStream(&Bmp);
    // The regex only matches an RTF group holding \pict\dibitmap followed by lowercase hex. A full
    // match gives two entries, the whole text and the hex group, and any other shape leaves M
    // empty.
    const std::string Rtf = U8(TdaCustomRichEdit::BitmapRtf(Bitmap.get()));
    const std::smatch M = [&] {
        std::smatch R;
        std::regex_match(Rtf, R, std::regex(R"(\{\\rtf1 \{\\pict\\dibitmap ([0-9a-f]*) \}\})"));
        return R;
    }();
    ASSERT_EQ(M.size(), 2u) << Rtf;
    // Each byte takes two hex digits, and the 14-byte file header that SaveToStream writes is left
    // out. For this bitmap the stream is 14 + 40 + 8 = 62 bytes, so the expected length is 2 * 48
    // = 96.
    EXPECT_EQ(M[1].length(), 2 * (long(Bmp.Size()) - 14));
    EXPECT_EQ(M[1].length(), 2 * (40 + 8)) << "a 40-byte header and two rows' worth of 8 bytes";

    F.R->SetText(u"AB");
    F.R->SetSelStart(1);
    F.R->InsertBitmap(Bitmap.get());
    // The inserted picture takes one character's place between A and B in the control's text.
    EXPECT_EQ(U8(F.R->Text()), "A\xef\xbf\xbc"
                               "B");
    F.R->SetSelStart(1);
    F.R->SetSelLength(1);
    EXPECT_EQ(F.R->SelectionType(), TdaRichSelectionType{dastObject});
    ASSERT_NE(F.R->SelectedObject(), nullptr);
    EXPECT_EQ(F.R->SelectedObject()->FullUserType(), u"Picture");

    const String File = Folder / "picture.rtf";
    F.R->Lines()->SaveToFile(File);
    // pandoc turns the saved RTF into HTML and writes the picture out as a file under the media
    // folder. The img tag's src gives the path of the PNG to load back.
    const TChildRun Run =
        RunProgram({"pandoc", "-f", "rtf", "-t", "html", "--extract-media=" + Folder.Sys("media"), U8(File)});
    ASSERT_TRUE(Run.Succeeded) << Run.Output;
    std::smatch Img;
    ASSERT_TRUE(std::regex_search(Run.Output, Img, std::regex(R"re(src="([^"]+\.png)")re"))) << Run.Output;
    EXPECT_NE(Run.Output.find("A"), std::string::npos);
    TBitmap Back;
    Back.LoadFromFile(Utf8ToString(Img[1].str()));
    ASSERT_EQ(Back.Width(), 2);
    ASSERT_EQ(Back.Height(), 1);
    // Both sides go through ColorToRGB, so the pixels are compared as plain RGB values.
    EXPECT_EQ(ColorToRGB(Back.Canvas()->Pixels(0, 0)), ColorToRGB(clRed));
    EXPECT_EQ(ColorToRGB(Back.Canvas()->Pixels(1, 0)), ColorToRGB(clBlue));
}

TEST(RichEditNamedOps, TheSelectionsKindHighlightAndParagraphRecord) {
    RichForm F;
    F.R->SetColor(clWindow);
    F.R->SetText(u"one two\r\nthree");
    const std::unique_ptr<TBitmap> Bitmap = TwoPixels();
    F.R->SetSelStart(3);
    F.R->InsertBitmap(Bitmap.get());
    F.R->SetSelStart(2);
    // Inserting at 3 and then at 2 puts the pictures at indexes 2 and 4, with "e" at 3 between
    // them. So 2+3 covers picture, text, picture, and 6+5 holds no picture.
    F.R->InsertBitmap(Bitmap.get()); // "on<pic>e<pic> two"
    struct TCase {
        int Start, Length;
        TdaRichSelectionType Type;
    };
    for (const TCase& C : std::vector<TCase>{{0, 0, {}},
                                             {0, 1, {dastText}},
                                             {0, 2, {dastText, dastMultiChar}},
                                             {2, 1, {dastObject}},
                                             {2, 3, {dastText, dastObject, dastMultiObject}},
                                             {6, 5, {dastText, dastMultiChar}}}) {
        F.R->SetSelStart(C.Start);
        F.R->SetSelLength(C.Length);
        EXPECT_EQ(F.R->SelectionType(), C.Type) << C.Start << "+" << C.Length;
    }
    // A control without a window reports an empty selection type, even with all of its text
    // selected.
    TdaDBRichEdit Windowless(nullptr);
    Windowless.SetText(u"text");
    Windowless.SelectAll();
    EXPECT_EQ(Windowless.SelectionType(), TdaRichSelectionType{});

    // The highlight: the control's colour where the text has none.
    F.R->SetSelStart(0);
    F.R->SetSelLength(3);
    // GetTextBackgroundColor returns an RGB value, so the control's colour is passed through
    // ColorToRGB before comparing.
    EXPECT_EQ(F.R->GetTextBackgroundColor(), TColor(ColorToRGB(clWindow)));
    F.R->SetTextBackgroundColor(clYellow);
    F.R->SetSelStart(0);
    F.R->SetSelLength(1);
    EXPECT_EQ(F.R->GetTextBackgroundColor(), TColor(ColorToRGB(clYellow)));
    // With the version set to 1, the same highlighted character reads back as the control's
    // colour, not yellow.
    F.R->SetRichEditVersion(1);
    EXPECT_EQ(F.R->GetTextBackgroundColor(), TColor(ColorToRGB(clWindow)));

    // The paragraph record, by the control's version.
    TdaParaFormat2 P;
    F.R->GetParaFormat(P);
    // The record's size field follows the version: 156 before SetRichEditVersion(2), and 188 after
    // it.
    EXPECT_EQ(P.cbSize, 156u);
    F.R->SetRichEditVersion(2);
    const int Tabs[] = {720};
    // The option set picks the fields that apply. The left indent of -360 arrives as dxOffset, the
    // first-line indent of 720 as dxStartIndent, and the space after of 240 as dySpaceAfter.
    F.R->SetParaFormat({rpoAlignment, rpoLeftIndent, rpoFirstLineIndent, rpoTabs, rpoSpaceAfter}, u"Center",
                       false, -360, 0, 720, 1, Tabs, 0, 240, 0, 0);
    F.R->GetParaFormat(P);
    EXPECT_EQ(P.cbSize, 188u);
    EXPECT_EQ(P.wAlignment, PFA_CENTER);
    EXPECT_EQ(P.dxOffset, -360);
    EXPECT_EQ(P.dxStartIndent, 720);
    EXPECT_EQ(P.cTabCount, 1);
    EXPECT_EQ(P.rgxTabs[0], 720);
    EXPECT_EQ(P.dySpaceAfter, 240);
    EXPECT_TRUE(P.dwMask & PFM_ALIGNMENT);
    Windowless.GetParaFormat(P);
    EXPECT_EQ(P.cbSize, 188u);
    EXPECT_EQ(P.wAlignment, 0) << "without a window the record stays zeroed";
}

TEST(RichEditNamedOps, ARightClickOnAnObjectSelectsItAndElsewhereKeepsTheSelection) {
    RichForm F;
    const TPoint OnPicture = PictureThenX(F.R);
    ASSERT_GE(OnPicture.X, 0);
    F.R->SetSelStart(1);
    F.R->SetSelLength(1);
    TPopupMenu* Menu = F.R->DefaultPopupMenu;
    // The menu's item count is taken before the click, so the items the object adds can be
    // counted: the separator and the two object items make 3.
    const int Plain = Menu->Items()->Count();
    SynthClick(F.R, OnPicture, mbRight);
    ProcessMessages();
    EXPECT_EQ(F.R->SelStart(), 0);
    EXPECT_EQ(F.R->SelLength(), 1);
    EXPECT_EQ(Menu->Items()->Count(), Plain + 3) << "the object's items are in the menu";
    // Right of the text: the selection made before stays.
    F.R->SetSelStart(1);
    F.R->SetSelLength(1);
    // The point (300,120) lies right of the text and away from the picture, so the right click
    // finds no object there.
    SynthClick(F.R, TPoint(300, 120), mbRight);
    ProcessMessages();
    EXPECT_EQ(F.R->SelStart(), 1);
    EXPECT_EQ(F.R->SelLength(), 1);
}

TEST(RichEditNamedOps, TheObjectItemsGoIntoTheProgramsOwnMenuOncePerPressAndOutAgain) {
    RichForm F;
    const TPoint OnPicture = PictureThenX(F.R);
    ASSERT_GE(OnPicture.X, 0);
    auto* Own = new TPopupMenu(&F.Form);
    auto* Mine = new TMenuItem(Own);
    Mine->SetCaption(u"Mine");
    Own->Items()->Add(Mine);
    F.R->SetPopupMenu(Own);
    // Returns the program menu's captions in order, so its whole contents can be compared at once.
    auto Captions = [&] {
        std::vector<std::string> C;
        for (int I = 0; I < Own->Items()->Count(); ++I)
            C.push_back(U8(Own->Items()->Items(I)->Caption()));
        return C;
    };

    RightClick(F.R, OnPicture);
    EXPECT_EQ(Own->PopupComponent(), F.R);
    EXPECT_EQ(Own->PopupPoint(), F.R->ClientToScreen(OnPicture));
    EXPECT_FALSE(F.R->BeforePopup);
    // The program's own item stays first, then a separator and the two object items. The last of
    // these holds one sub-item per object verb.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Mine", "-", "Object P&roperties", "Picture &Object"}));
    TMenuItem* ObjectItem = Own->Items()->Items(3);
    EXPECT_TRUE(ObjectItem->Enabled());
    ASSERT_EQ(ObjectItem->Count(), static_cast<int>(F.R->ObjectVerbs().size()));

    // A request with no button down on the control since that menu shows none.
    Own->Popup(0, 0);
    F.R->Perform(WM_CONTEXTMENU, 0, PointToLParam(F.R->ClientToScreen(OnPicture)));
    EXPECT_EQ(Own->PopupPoint(), TPoint(0, 0));
    // The keyboard's request shows it.
    F.R->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1));
    EXPECT_EQ(Own->PopupPoint(), F.R->ClientToScreen(TPoint(0, 0)));

    // Read-only: the object's item is there, disabled.
    F.R->SetReadOnly(true);
    RightClick(F.R, OnPicture);
    ASSERT_EQ(Own->Items()->Count(), 4);
    EXPECT_FALSE(Own->Items()->Items(3)->Enabled());
    F.R->SetReadOnly(false);

    // A click with no object selected takes the items out again, and so does one after the
    // object items were switched off.
    F.R->SetSelStart(1);
    F.R->SetSelLength(1);
    RightClick(F.R, TPoint(300, 120));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Mine"}));
    RightClick(F.R, OnPicture);
    ASSERT_EQ(Own->Items()->Count(), 4);
    F.R->SetOleOptions({});
    RightClick(F.R, OnPicture);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Mine"}));
    F.R->SetOleOptions({reoAdjustPopupMenu});

    // The program's menu freed with the items in it: the control goes on with its own.
    RightClick(F.R, OnPicture);
    ASSERT_EQ(Own->Items()->Count(), 4);
    // Freeing the program's menu clears the control's PopupMenu reference, which then reads as
    // null. After that, the default menu takes the object items as before.
    delete Own;
    EXPECT_EQ(F.R->PopupMenu(), nullptr);
    F.R->SetPopupMenu(F.R->DefaultPopupMenu);
    const int Plain = F.R->DefaultPopupMenu->Items()->Count();
    RightClick(F.R, OnPicture);
    EXPECT_EQ(F.R->DefaultPopupMenu->Items()->Count(), Plain + 3);
}

TEST(RichEditNamedOps, PrintingThroughAWordProcessorSaysItIsNotFound) {
    TTempFolder Folder;
    RichForm F;
    F.R->SetText(u"to print");
    // Monitoring is started and stopped with a _DA-prefixed file name. Printing then fails, with
    // one information message carrying only an OK button.
    F.R->StartMSWordMonitoring(Folder / "_DA1.rtf");
    F.R->StopMSWordMonitoring();
    TQuestionScript Script;
    Script.Answer(mrOk);
    EXPECT_FALSE(F.R->MSWordPrintDocument(String()));
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Script.Asked()[0].Text, daGlobalIntl->UserMessages()->RichEditMSWordNotFound);
    EXPECT_EQ(Script.Asked()[0].DlgType, mtInformation);
    EXPECT_EQ(Script.Asked()[0].DlgButtons, TMsgDlgButtons{mbOK});
    // rfind(Name, 0) == 0 tests for a prefix. No file starting with "_DA" may remain in the system
    // temp folder.
    for (const std::string& Name : ListFolder(StringToUtf8(GetTempDir())))
        EXPECT_NE(Name.rfind("_DA", 0), 0u) << "no temporary file is left: " << Name;
}
