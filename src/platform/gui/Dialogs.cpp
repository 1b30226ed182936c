/*
 * Implements the common dialog components on top of the question service. Each Execute copies the
 * dialog's properties into a TQuestion made by NewQuestion, passes it to AskQuestion inside Asked,
 * which runs DoShow before and DoClose after, and on an mrOk answer writes the answer back into
 * the properties. A cancelled answer leaves the properties as they were. Each Published registers
 * a class's properties with their getter, setter and, where given, a default that matches the
 * field's initialiser in the header.
 */
#include "platform/gui/Dialogs.h"

#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "platform/gui/Printers.h"

// ---- TCommonDialog ----------------------------------------------------------------------------

TCommonDialog::TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

void TCommonDialog::Published(TPublisher<TCommonDialog>& P) {
    P.Property(u"HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext).Default(0);
    P.Property(u"OnShow", &TCommonDialog::OnShow);
    P.Property(u"OnClose", &TCommonDialog::OnClose);
}

void TCommonDialog::DoShow() {
    if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
    if (OnClose) OnClose(this);
}

// Every dialog question carries this dialog and its HelpContext, so callers only fill in the
// fields of their own kind.
TQuestion TCommonDialog::NewQuestion(TQuestionKind Kind, const String& Caption) {
    TQuestion Q;
    Q.Kind = Kind;
    Q.Caption = Caption;
    Q.HelpContext = FHelpContext;
    Q.Dialog = this;
    return Q;
}

// ---- TOpenDialog ------------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

void TOpenDialog::Published(TPublisher<TOpenDialog>& P) {
    P.Property(u"DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
    P.Property(u"FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
    P.Property(u"Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
    P.Property(u"FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
    P.Property(u"InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
    // This default has to match FOptions' initialiser, so that an unchanged set counts as the
    // default.
    P.Property(u"Options", &TOpenDialog::Options, &TOpenDialog::SetOptions)
        .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing});
    P.Property(u"Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
    P.Property(u"OnCanClose", &TOpenDialog::OnCanClose);
}

bool TOpenDialog::DoCanClose() {
    bool CanClose = true;
    if (OnCanClose) OnCanClose(this, CanClose);
    return CanClose;
}

bool TOpenDialog::Execute() {
    // A choice that OnCanClose refused does not stay when the user cancels afterwards.
    const String OldFileName = FFileName;
    // FFiles is overwritten on every round the user confirms, so a full copy of it is kept rather
    // than a pointer.
    const int OldFilterIndex = FFilterIndex;
    TStringList OldFiles;
    OldFiles.Assign(FFiles.get());
    return Asked([&] {
        TQuestion Q = NewQuestion(Kind(), FTitle);
        Q.FileName = FFileName;
        Q.Filter = FFilter;
        Q.FilterIndex = FFilterIndex;
        Q.InitialDir = FInitialDir;
        Q.DefaultExt = FDefaultExt;
        Q.Options = FOptions;
        while (true) {
            const TAnswer A = AskQuestion(Q);
            std::vector<String> Files = A.Files;
            // An answer that has only FileName is treated as a one-file list, so the checks below
            // see a single shape.
            if (Files.empty() && !A.FileName.empty()) Files.push_back(A.FileName);
            // Earlier rounds refused by OnCanClose have already written FileName, FilterIndex and
            // Files, so cancelling or choosing nothing restores the snapshot taken before the
            // loop.
            if (A.Result != mrOk || Files.empty()) {
                FFileName = OldFileName;
                FFilterIndex = OldFilterIndex;
                FFiles->Assign(&OldFiles);
                return false;
            }
            // Files is non-empty here, so resize(1) keeps exactly the first file.
            if (!FOptions.Contains(ofAllowMultiSelect)) Files.resize(1);
            FFiles->BeginUpdate();
            FFiles->Clear();
            for (String& F : Files) {
                // A file with no extension gets DefaultExt, for example "notes" with "txt" becomes
                // "notes.txt", while "a.md" stays as it is. With an empty DefaultExt nothing is
                // appended.
                if (!FDefaultExt.empty() && ExtractFileExt(F).empty()) F += u"." + FDefaultExt;
                FFiles->Add(F);
            }
            FFiles->EndUpdate();
            // FileName takes the first file after its extension has been added, so it matches
            // Files[0].
            FFileName = Files.front();
            FFilterIndex = A.FilterIndex;
            // OnCanClose sees the properties already updated. On a refusal the loop asks again,
            // starting from the refused name and filter index.
            if (DoCanClose()) return true;
            Q.FileName = FFileName;
            Q.FilterIndex = FFilterIndex;
        }
    });
}

// ---- Folders ----------------------------------------------------------------------------------

namespace {

// Q is taken by value, so the caller's question is left unchanged. Directory is written only when
// the answer is mrOk and non-empty. A trailing delimiter is removed, for example "/home/u/"
// becomes "/home/u".
bool AskDirectory(TQuestion Q, String& Directory) {
    Q.Directory = Directory;
    const TAnswer A = AskQuestion(Q);
    if (A.Result != mrOk || A.Directory.empty()) return false;
    Directory = ExcludeTrailingPathDelimiter(A.Directory);
    return true;
}

} // namespace

// NewQuestion is not used here, so the question names no dialog and no help context.
bool SelectDirectory(const String& Caption, const String& Root, String& Directory) {
    TQuestion Q;
    Q.Kind = qkSelectDirectory;
    Q.Caption = Caption;
    Q.Root = Root;
    return AskDirectory(Q, Directory);
}

void TSelectDirectoryDialog::Published(TPublisher<TSelectDirectoryDialog>& P) {
    P.Property(u"Title", &TSelectDirectoryDialog::Title, &TSelectDirectoryDialog::SetTitle);
    P.Property(u"Root", &TSelectDirectoryDialog::Root, &TSelectDirectoryDialog::SetRoot);
    P.Property(u"Directory", &TSelectDirectoryDialog::Directory, &TSelectDirectoryDialog::SetDirectory);
}

bool TSelectDirectoryDialog::Execute() {
    return Asked([&] {
        TQuestion Q = NewQuestion(qkSelectDirectory, FTitle);
        Q.Root = FRoot;
        // FDirectory is passed by reference, so it changes only when the user confirms.
        return AskDirectory(Q, FDirectory);
    });
}

// ---- TColorDialog -----------------------------------------------------------------------------

TColorDialog::TColorDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FCustomColors(std::make_unique<TStringList>()) {}

TColorDialog::~TColorDialog() = default;

void TColorDialog::Published(TPublisher<TColorDialog>& P) {
    P.Property(u"Color", &TColorDialog::Color, &TColorDialog::SetColor).As(ColorTypeInfo()).Default(clBlack);
    P.Property(u"CustomColors", &TColorDialog::CustomColors, &TColorDialog::SetCustomColors);
    P.Property(u"Options", &TColorDialog::Options, &TColorDialog::SetOptions).Default(TColorDialogOptions());
}

namespace {

// Custom colours are stored under the names ColorA through ColorP.
constexpr int CustomColorCount = 16;

// The index is turned into a letter: 0 gives "ColorA" and 15 gives "ColorP".
String CustomColorName(int Index) {
    return u"Color" + String(1, Char(u'A' + Index));
}

} // namespace

bool TColorDialog::Execute() {
    return Asked([&] {
        TQuestion Q = NewQuestion(qkColorDialog, String());
        // The colour is converted by ColorToRGB before it is offered.
        Q.Color = static_cast<TColor>(ColorToRGB(FColor));
        Q.ColorOptions = FOptions;
        for (int I = 0; I < CustomColorCount; ++I) {
            int Value = 0;
            const String Text = FCustomColors->Values(CustomColorName(I));
            // Each value is read as hexadecimal through a "$" prefix and masked to 24 bits, for
            // example "808080" gives 0x808080. An entry that is missing, empty or unparseable is
            // offered as clWhite.
            Q.CustomColors.push_back(TryStrToInt(u"$" + Text, Value) && !Text.empty() ? Value & 0xFFFFFF
                                                                                      : clWhite);
        }
        const TAnswer A = AskQuestion(Q);
        // On cancel, Color and CustomColors keep their earlier contents.
        if (A.Result != mrOk) return false;
        FColor = A.Color;
        // The clear and the sixteen adds sit between BeginUpdate and EndUpdate, so the list's
        // change notification is batched.
        FCustomColors->BeginUpdate();
        FCustomColors->Clear();
        for (int I = 0; I < CustomColorCount; ++I) {
            // An answer with fewer than sixteen custom colours is padded with white, so the list
            // always ends up with all sixteen lines.
            const int Value = I < int(A.CustomColors.size()) ? A.CustomColors[I] : clWhite;
            // Each value is written as six hex digits, for example 255 gives "ColorA=0000FF".
            FCustomColors->Add(CustomColorName(I) + u"=" + IntToHex(Value & 0xFFFFFF, 6));
        }
        FCustomColors->EndUpdate();
        return true;
    });
}

// ---- TFontDialog ------------------------------------------------------------------------------

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

void TFontDialog::Published(TPublisher<TFontDialog>& P) {
    P.Property(u"Font", &TFontDialog::Font, &TFontDialog::SetFont);
    P.Property(u"Options", &TFontDialog::Options, &TFontDialog::SetOptions)
        .Default(TFontDialogOptions{fdEffects});
    P.Property(u"MinFontSize", &TFontDialog::MinFontSize, &TFontDialog::SetMinFontSize).Default(0);
    P.Property(u"MaxFontSize", &TFontDialog::MaxFontSize, &TFontDialog::SetMaxFontSize).Default(0);
}

bool TFontDialog::Execute() {
    return Asked([&] {
        TQuestion Q = NewQuestion(qkFontDialog, String());
        Q.Font.Name = FFont->Name();
        Q.Font.Size = FFont->Size();
        Q.Font.Color = FFont->Color();
        Q.Font.Charset = FFont->Charset();
        Q.Font.Pitch = FFont->Pitch();
        Q.Font.Bold = FFont->Style().Contains(fsBold);
        Q.Font.Italic = FFont->Style().Contains(fsItalic);
        Q.Font.Underline = FFont->Style().Contains(fsUnderline);
        Q.Font.StrikeOut = FFont->Style().Contains(fsStrikeOut);
        Q.FontOptions = FOptions;
        // The size limits are sent only with fdLimitSize. Otherwise the question's own values
        // stand.
        if (FOptions.Contains(fdLimitSize)) {
            Q.MinFontSize = FMinFontSize;
            Q.MaxFontSize = FMaxFontSize;
        }
        const TAnswer A = AskQuestion(Q);
        if (A.Result != mrOk) return false;
        // The style is rebuilt from the four flags, so any style the answer leaves out is cleared.
        TFontStyles Style;
        if (A.Font.Bold) Style.Include(fsBold);
        if (A.Font.Italic) Style.Include(fsItalic);
        if (A.Font.Underline) Style.Include(fsUnderline);
        if (A.Font.StrikeOut) Style.Include(fsStrikeOut);
        FFont->SetName(A.Font.Name);
        // A size of zero or less in the answer keeps the font's current size.
        if (A.Font.Size > 0) FFont->SetSize(A.Font.Size);
        FFont->SetStyle(Style);
        FFont->SetCharset(A.Font.Charset);
        FFont->SetPitch(TFontPitch(A.Font.Pitch));
        // The colour is taken back only with fdEffects, matching the default options.
        if (FOptions.Contains(fdEffects)) FFont->SetColor(A.Font.Color);
        return true;
    });
}

// ---- Printing ---------------------------------------------------------------------------------

void TPrintDialog::Published(TPublisher<TPrintDialog>& P) {
    P.Property(u"Collate", &TPrintDialog::Collate, &TPrintDialog::SetCollate).Default(false);
    P.Property(u"Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies).Default(0);
    P.Property(u"FromPage", &TPrintDialog::FromPage, &TPrintDialog::SetFromPage).Default(0);
    P.Property(u"MinPage", &TPrintDialog::MinPage, &TPrintDialog::SetMinPage).Default(0);
    P.Property(u"MaxPage", &TPrintDialog::MaxPage, &TPrintDialog::SetMaxPage).Default(0);
    P.Property(u"Options", &TPrintDialog::Options, &TPrintDialog::SetOptions).Default(TPrintDialogOptions());
    P.Property(u"PrintToFile", &TPrintDialog::PrintToFile, &TPrintDialog::SetPrintToFile).Default(false);
    P.Property(u"PrintRange", &TPrintDialog::PrintRange, &TPrintDialog::SetPrintRange).Default(prAllPages);
    P.Property(u"ToPage", &TPrintDialog::ToPage, &TPrintDialog::SetToPage).Default(0);
}

bool TPrintDialog::Execute() {
    return Asked([&] {
        TQuestion Q = NewQuestion(qkPrintDialog, String());
        // The Copies default of 0 is offered as one copy.
        Q.Print.Copies = FCopies > 0 ? FCopies : 1;
        Q.Print.Collate = FCollate;
        Q.Print.PrintRange = FPrintRange;
        Q.Print.FromPage = FFromPage;
        Q.Print.ToPage = FToPage;
        Q.Print.MinPage = FMinPage;
        Q.Print.MaxPage = FMaxPage;
        // The printer the dialog sets up prints what follows: a file chosen before stays chosen.
        TPrinter* P = Printer();
        // Print-to-file starts checked when the property is set or when the printer already has an
        // output file, so a file chosen earlier is offered again.
        Q.Print.PrintToFile = FPrintToFile || !P->FileName().empty();
        Q.FileName = P->OfferedFileName();
        Q.PrintOptions = FOptions;
        const TAnswer A = AskQuestion(Q);
        if (A.Result != mrOk) return false;
        // MinPage and MaxPage are only offered and are never read back from the answer.
        FCopies = A.Print.Copies;
        FCollate = A.Print.Collate;
        FPrintRange = A.Print.PrintRange;
        FFromPage = A.Print.FromPage;
        FToPage = A.Print.ToPage;
        FPrintToFile = A.Print.PrintToFile;
        // Clearing the printer's file name when print-to-file is off sends the following output to
        // the printer chosen instead of to the file.
        P->SetFileName(FPrintToFile ? A.FileName : String());
        return true;
    });
}

// The dialog stores nothing. The result only reports whether the user confirmed.
bool TPrinterSetupDialog::Execute() {
    return Asked([&] { return AskQuestion(NewQuestion(qkPrinterSetupDialog, String())).Result == mrOk; });
}
