/*
 * The About box builds its pictures and labels in code, draws both pictures, shrinks each label's
 * font until its caption fits, and closes on Escape or on a click on the form, the logo or some
 * labels. Double-clicking the web or maker label opens a document from the program's folder. The
 * file also gives helpers used elsewhere: opening such a document with a warning box on failure, a
 * folder picker that hands back the choice with one trailing delimiter, a fixed platform version
 * code, and the product version read from a file's version record as dotted text or an error
 * message.
 */
#include "ide/HelpAbout.h"

#include "settings/UtilVersionInfo.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/VersionRecord.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Questions.h"
#include "platform/os/ShellOpen.h"

#include <cerrno>
#include <cstring>

namespace {

TLabel* MakeLabel(TfrmHelpAbout* Form, const String& Name, const String& Caption, int Top, int Size,
                  TFontStyles Style, TColor Color) {
    TLabel* L = new TLabel(Form);
    L->SetName(Name);
    L->SetParent(Form);
    L->SetAutoSize(false);
    // The label spans the 438 pixels from left 8, leaving 8 on the right of the 454-wide client;
    // its height is twice the font size plus 4, so size 14 gives 32 pixels.
    L->SetBounds(8, Top, 438, Size * 2 + 4);
    L->SetAlignment(taCenter);
    L->SetTransparent(true);
    L->SetCaption(Caption);
    L->Font()->SetName(u"Comic Sans MS");
    L->Font()->SetSize(Size);
    L->Font()->SetStyle(Style);
    L->Font()->SetColor(Color);
    return L;
}

// The product logo: the name on a light band with a row of pin marks, drawn here.
void DrawLogo(TImage* Image) {
    TBitmap* B = Image->Picture()->Bitmap();
    B->SetSize(Image->Width(), Image->Height());
    TCanvas* C = B->Canvas();
    C->Brush()->SetColor(clTeal);
    C->FillRect(TRect(0, 0, B->Width(), B->Height()));
    C->Brush()->SetColor(RGB(224, 248, 246));
    C->Pen()->SetColor(RGB(28, 189, 185));
    C->RoundRect(2, 2, B->Width() - 2, B->Height() - 2, 24, 24);
    C->Brush()->SetColor(RGB(28, 120, 118));
    // A mark 10 pixels wide starts every 24 pixels from X = 20 and stops 20 pixels short of the
    // right edge; at the logo's 405-pixel width that is 16 marks, from 20 to 380.
    for (int X = 20; X < B->Width() - 20; X += 24)
        C->FillRect(TRect(X, B->Height() - 14, X + 10, B->Height() - 6));
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName(u"Comic Sans MS");
    C->Font()->SetSize(28);
    C->Font()->SetStyle(TFontStyles{fsBold});
    C->Font()->SetColor(RGB(0, 96, 96));
    const String Name = u"Morvane";
    const TSize Extent = C->TextExtent(Name);
    // The name is centred in the band above the pin row, since the bottom 14 pixels are left out
    // of the vertical centring.
    C->TextOut((B->Width() - Extent.cx) / 2, (B->Height() - 14 - Extent.cy) / 2, Name);
}

// The second picture: a board's round mark.
void DrawMark(TImage* Image) {
    TBitmap* B = Image->Picture()->Bitmap();
    B->SetSize(Image->Width(), Image->Height());
    TCanvas* C = B->Canvas();
    C->Brush()->SetColor(clTeal);
    C->FillRect(TRect(0, 0, B->Width(), B->Height()));
    C->Brush()->SetColor(RGB(33, 222, 218));
    C->Pen()->SetColor(clWhite);
    C->Ellipse(2, 2, B->Width() - 2, B->Height() - 2);
    C->Brush()->SetColor(clTeal);
    // The inner teal ellipse is inset 12 pixels more than the outer one, leaving a ring 12 pixels
    // wide.
    C->Ellipse(14, 14, B->Width() - 14, B->Height() - 14);
}

} // namespace

TfrmHelpAbout::TfrmHelpAbout(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([this] {
        SetName(u"frmHelpAbout");
        SetBorderStyle(Forms::bsNone);
        SetBorderIcons(TBorderIcons{});
        SetCaption(u"Morvane - Editor for Arduino projects");
        SetClientWidth(454);
        SetClientHeight(285);
        SetColor(clTeal);
        SetPosition(poMainFormCenter);
        SetKeyPreview(true);
        SetHint(u"Click or ESC to close");
        SetShowHint(true);

        img1 = new TImage(this);
        img1->SetName(u"img1");
        img1->SetParent(this);
        img1->SetBounds(24, 8, 405, 81);
        lbl1 = MakeLabel(this, u"lbl1", u"Free editor and IDE for Arduino / Genuino", 96, 14,
                         TFontStyles{fsBold}, RGB(33, 222, 218));
        lblVersion = MakeLabel(this, u"lblVersion", u"", 130, 14, TFontStyles{fsBold}, RGB(28, 189, 185));
        lblWeb = MakeLabel(this, u"lblWeb", u"Morvane help: " + String(WebPage), 166, 12,
                           TFontStyles{fsBold, fsUnderline}, clWhite);
        lblWeb->SetCursor(crHandPoint);
        lblWeb->SetHint(u"Double click to open web page");
        lbl2 = MakeLabel(this, u"lbl2", u"(c) the Morvane developers", 198, 12,
                         TFontStyles{fsBold, fsUnderline}, clWhite);
        lbl2->SetCursor(crHandPoint);
        lbl3 =
            MakeLabel(this, u"lbl3", u"used components: CodeEdit, LeanTree", 232, 10, TFontStyles{}, clWhite);
        img2 = new TImage(this);
        img2->SetName(u"img2");
        img2->SetParent(this);
        img2->SetBounds(405, 236, 41, 41);

        // One handler is shared by every part that closes the box on a single click; the web and
        // maker labels are left out, so their double click never closes the box.
        const TNotifyEvent Close = [this](TObject* Sender) { CloseClick(Sender); };
        OnClick = Close;
        img1->OnClick = Close;
        lbl1->OnClick = Close;
        lbl3->OnClick = Close;
        lblWeb->OnDblClick = [](TObject*) { OpenBesideProgram(WebPage); };
        lbl2->OnDblClick = [](TObject*) { OpenBesideProgram(MakerPage); };
        OnKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) {
            FormKeyDown(Sender, Key, Shift);
        };
        OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    });
}

void TfrmHelpAbout::FormCreate(TObject*) {
    lblVersion->SetCaption(u"ver. " + ProductVersionText(ProgramFile()));
    // The window is clipped to a rounded rectangle with 60-pixel corners.
    SetWindowRgn(Handle(), CreateRoundRectRgn(0, 0, ClientWidth(), ClientHeight(), 60, 60), true);
    // Where the named face is missing its stand-in may be wider: such a line gets a smaller size
    // rather than losing its ends.
    TBitmap Measure;
    // Each label's font is copied to a scratch bitmap's canvas for measuring, then lowered one
    // point at a time until the caption fits the label's width or the size reaches 6, which is the
    // floor even if the text still overflows.
    for (TLabel* L : {lbl1, lblVersion, lblWeb, lbl2, lbl3}) {
        Measure.Canvas()->Font()->Assign(L->Font());
        while (Measure.Canvas()->Font()->Size() > 6 && Measure.Canvas()->TextWidth(L->Caption()) > L->Width())
            Measure.Canvas()->Font()->SetSize(Measure.Canvas()->Font()->Size() - 1);
        L->Font()->SetSize(Measure.Canvas()->Font()->Size());
    }
    DrawLogo(img1);
    DrawMark(img2);
}

void TfrmHelpAbout::CloseClick(TObject*) {
    Close();
}

void TfrmHelpAbout::FormKeyDown(TObject*, Word& Key, TShiftState) {
    if (Key == VK_ESCAPE) {
        // Zeroing the key marks Escape as handled before the box closes.
        Key = 0;
        Close();
    }
}

void OpenBesideProgram(const String& Document) {
    const String Path = IncludeTrailingPathDelimiter(ProgramFolder()) + Document;
    if (ShellOpen(Path)) return;
    // The text shown is whatever errno holds once the open has failed.
    const String Reason = Utf8ToString(std::strerror(errno));
    ApplicationMessageBox(u"Cannot open \"" + Path + u"\" with its program.\rxdg-open: " + Reason, u"Morvane",
                          MB_ICONWARNING | MB_OK);
}

bool SelectFolder(String& Folder) {
    String Directory = Folder;
    // Trailing delimiters are stripped for the picker, but a one-character path stays, so "/"
    // survives and "/home/x//" becomes "/home/x".
    while (Directory.size() > 1 && Directory.back() == PathDelim)
        Directory.pop_back();
    // On cancel, Folder keeps its old value.
    if (!SelectDirectory(u"Chose a folder", String(), Directory)) return false;
    Folder = IncludeTrailingPathDelimiter(Directory);
    return true;
}

// The programs run where a current system of their home platform would report 10.0; the
// options dialog only asks whether the code is above 599, and here both answers lead to the
// same Arduino folder.
int WindowsVersionCode() {
    return 1000;
}

String ProductVersionText(const String& FileName) {
    std::optional<AnsiString> Record;
    try {
        // An OS error's message becomes the shown text, and an empty result means the file has no
        // version record.
        Record = ReadVersionRecord(FileName);
    } catch (const EOSError& E) {
        return E.Message();
    }
    if (!Record) return u"The specified resource type cannot be found in the image file.";
    try {
        const auto Info = TUtilFileVersionInfo::Attach(Record->data(), static_cast<int>(Record->size()));
        const TVSFixedFileInfo& Fixed = Info->FixedInfo();
        // Zero padding needs the precision form: a width only pads with blanks.
        return Format(u"%d.%.2d.%.2d.%.2d",
                      {int(Fixed.dwProductVersionMS >> 16), int(Fixed.dwProductVersionMS & 0xFFFF),
                       int(Fixed.dwProductVersionLS >> 16), int(Fixed.dwProductVersionLS & 0xFFFF)});
    } catch (const Exception&) {
        return u"???";
    }
}
