#pragma once
// Printing the editor's text: the printer's page geometry and the margins, the page header and
// footer, and the print engine that lays the text out on pages and draws them on the printer
// or on any canvas (the preview).

#include "editor/CodeEditTypes.h"
#include "editor/EditStringList.h"
#include "platform/base/Component.h"
#include "platform/base/Lists.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"

#include <functional>
#include <memory>
#include <vector>

class TCustomCodeEdit;
class TCodeCustomHighlighter;
class TStream;

// ---- Printer information and margins -----------------------------------------------------------

// The current printer's sheet, printable area, unprintable strips and resolution in device
// pixels, read on first use; without a printer (and no file to print into) an A4 sheet at 300
// dots per inch.
class TCodeEditPrinterInfo {
public:
    void UpdatePrinter();
    // A distance in millimetres from the named sheet edge, in pixels from the printable area's edge.
    int PixFromLeft(double mmValue);
    int PixFromRight(double mmValue);
    int PixFromTop(double mmValue);
    int PixFromBottom(double mmValue);

    int PhysicalWidth() { return Updated(FPhysicalWidth); }
    int PhysicalHeight() { return Updated(FPhysicalHeight); }
    int PrintableWidth() { return Updated(FPrintableWidth); }
    int PrintableHeight() { return Updated(FPrintableHeight); }
    int LeftGutter() { return Updated(FLeftGutter); }
    int RightGutter() { return Updated(FRightGutter); }
    int TopGutter() { return Updated(FTopGutter); }
    int BottomGutter() { return Updated(FBottomGutter); }
    int XPixPrInch() { return Updated(FXPixPrInch); }
    int YPixPrInch() { return Updated(FYPixPrInch); }
    float XPixPrmm() { return Updated(FXPixPrmm); }
    float YPixPrmm() { return Updated(FYPixPrmm); }

private:
    int FPhysicalWidth = 0, FPhysicalHeight = 0;
    int FPrintableWidth = 0, FPrintableHeight = 0;
    int FLeftGutter = 0, FRightGutter = 0, FTopGutter = 0, FBottomGutter = 0;
    int FXPixPrInch = 0, FYPixPrInch = 0;
    float FXPixPrmm = 0, FYPixPrmm = 0;
    bool FIsUpdated = false;

    template <class T> T Updated(T& Field) {
        if (!FIsUpdated) UpdatePrinter();
        return Field;
    }
};

DECLARE_ENUM(TUnitSystem, Byte, usMM, usCM, usInch, muThousandthsOfInches)

// Page margins, kept in millimetres, shown and taken in a unit system, laid out per page.
class TCodeEditPrintMargins : public TPersistent {
    DECLARE_CLASS(TCodeEditPrintMargins, TPersistent)
public:
    TCodeEditPrintMargins();
    void Assign(TPersistent* Source) override;

    // Computes the P fields for page PageNum (1-based).
    void InitPage(TCanvas* ACanvas, int PageNum, TCodeEditPrinterInfo* PrinterInfo, bool LineNumbers,
                  bool LineNumbersInMargin, int MaxLineNum);
    // 82 bytes: unit, ten doubles in millimetres, the mirror flag.
    void SaveToStream(TStream* AStream) const;
    void LoadFromStream(TStream* AStream);

    TUnitSystem UnitSystem() const { return FUnitSystem; }
    void SetUnitSystem(TUnitSystem Value) { FUnitSystem = Value; }
    bool MirrorMargins() const { return FMirrorMargins; }
    void SetMirrorMargins(bool Value) { FMirrorMargins = Value; }
    // Lengths in the current unit system.
    double Left() const { return FromMM(FLeft); }
    void SetLeft(double V) { FLeft = ToMM(V); }
    double Right() const { return FromMM(FRight); }
    void SetRight(double V) { FRight = ToMM(V); }
    double Top() const { return FromMM(FTop); }
    void SetTop(double V) { FTop = ToMM(V); }
    double Bottom() const { return FromMM(FBottom); }
    void SetBottom(double V) { FBottom = ToMM(V); }
    double Header() const { return FromMM(FHeader); }
    void SetHeader(double V) { FHeader = ToMM(V); }
    double Footer() const { return FromMM(FFooter); }
    void SetFooter(double V) { FFooter = ToMM(V); }
    double LeftHFTextIndent() const { return FromMM(FLeftHFTextIndent); }
    void SetLeftHFTextIndent(double V) { FLeftHFTextIndent = ToMM(V); }
    double RightHFTextIndent() const { return FromMM(FRightHFTextIndent); }
    void SetRightHFTextIndent(double V) { FRightHFTextIndent = ToMM(V); }
    double HFInternalMargin() const { return FromMM(FHFInternalMargin); }
    void SetHFInternalMargin(double V) { FHFInternalMargin = ToMM(V); }
    double Gutter() const { return FromMM(FGutter); }
    void SetGutter(double V) { FGutter = ToMM(V); }

    // The layout of the page last passed to InitPage, in device pixels inside the printable area.
    int PLeft = 0, PRight = 0, PTop = 0, PBottom = 0, PHeader = 0, PFooter = 0;
    int PLeftHFTextIndent = 0, PRightHFTextIndent = 0, PHFInternalMargin = 0, PGutter = 0;

private:
    static void Published(TPublisher<TCodeEditPrintMargins>& P);

    double FLeft = 25, FRight = 15, FTop = 25, FBottom = 25, FHeader = 15, FFooter = 15;
    double FLeftHFTextIndent = 2, FRightHFTextIndent = 2, FHFInternalMargin = 0.5, FGutter = 0;
    bool FMirrorMargins = false;
    TUnitSystem FUnitSystem = usMM;

    double ToMM(double Value) const;
    double FromMM(double Value) const;
};

// ---- Page header and footer --------------------------------------------------------------------

DECLARE_ENUM(THeaderFooterType, Byte, hftHeader, hftFooter)
DECLARE_ENUM(TFrameType, Byte, ftLine, ftBox, ftShaded)
using TFrameTypes = TSet<TFrameType>;

class THeaderFooterItem {
public:
    THeaderFooterItem();
    // The text with its macros expanded.
    String GetText(int NumPages, int PageNum, bool Roman, const String& Title, const String& ATime,
                   const String& ADate) const;

    const String& Text() const { return FText; }
    void SetText(const String& Value) { FText = Value; }
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    int LineNumber() const { return FLineNumber; }
    void SetLineNumber(int Value) { FLineNumber = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; }
    // Text, font and line as one text, "/" between the fields.
    String AsString() const;
    void SetAsString(const String& Value);
    // The item's fixed binary layout; LoadFromStream changes nothing when the record is
    // truncated or damaged (EReadError).
    void SaveToStream(TStream* AStream) const;
    void LoadFromStream(TStream* AStream);

private:
    friend class THeaderFooter;
    String FText;
    std::unique_ptr<TFont> FFont;
    int FLineNumber = 1;
    TAlignment FAlignment = taLeftJustify;
    int FIndex = 0;
    int FOrder = 0; // the order items were added in: ties of a line keep it
};

// Uppercase Roman numerals; empty for zero and below.
String IntToRoman(int Value);
// The text with the header and footer macros ("$PAGENUM$", ...) expanded.
String ExpandHeaderFooterMacros(const String& Text, int NumPages, int PageNum, bool Roman,
                                const String& Title, const String& ATime, const String& ADate);

class THeaderFooter : public TPersistent {
    DECLARE_CLASS(THeaderFooter, TPersistent)
public:
    THeaderFooter();
    ~THeaderFooter() override;
    void Assign(TPersistent* Source) override;

    int Add(const String& Text, TFont* Font, int LineNumber, TAlignment Alignment);
    void Delete(int Index);
    void Clear();
    int Count() const { return int(FItems.size()); }
    THeaderFooterItem* Get(int Index) const { return FItems.at(std::size_t(Index)).get(); }
    void FixLines();
    // Orders the items by line; items of one line keep the order they were added in.
    void SortItems();
    void SetPixPrInch(int Value);
    void InitPrint(TCanvas* ACanvas, int NumPages, const String& Title, TCodeEditPrintMargins* Margins);
    void Print(TCanvas* ACanvas, int PageNum);

    THeaderFooterType Type() const { return FType; }
    TFrameTypes FrameTypes() const { return FFrameTypes; }
    void SetFrameTypes(const TFrameTypes& Value) { FFrameTypes = Value; }
    TColor ShadedColor() const { return FShadedColor; }
    void SetShadedColor(TColor Value) { FShadedColor = Value; }
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value) { FLineColor = Value; }
    TFont* DefaultFont() const { return FDefaultFont.get(); }
    void SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }
    bool RomanNumbers() const { return FRomanNumbers; }
    void SetRomanNumbers(bool Value) { FRomanNumbers = Value; }
    bool MirrorPosition() const { return FMirrorPosition; }
    void SetMirrorPosition(bool Value) { FMirrorPosition = Value; }
    // The block's height in device pixels after InitPrint; -1 without items.
    int FrameHeight() const { return FFrameHeight; }
    String AsString();
    void SetAsString(const String& Value);
    // Frame, colours, flags, default font and items. Loading appends the stream's items to those
    // present; a truncated or damaged stream raises EReadError and changes nothing.
    void SaveToStream(TStream* AStream) const;
    void LoadFromStream(TStream* AStream);

protected:
    THeaderFooterType FType = hftHeader;
    void DefineProperties(TFiler* Filer) override;

private:
    static void Published(TPublisher<THeaderFooter>& P);

    struct TLineInfo {
        int LineHeight = 0;
        int MaxBaseDist = 0;
    };
    TFrameTypes FFrameTypes{ftLine};
    TColor FShadedColor = clSilver;
    TColor FLineColor = clBlack;
    std::vector<std::unique_ptr<THeaderFooterItem>> FItems;
    std::unique_ptr<TFont> FDefaultFont;
    String FDate, FTime;
    int FNumPages = 0;
    String FTitle;
    TCodeEditPrintMargins* FMargins = nullptr;
    int FFrameHeight = -1;
    std::unique_ptr<TFont> FOldFont;
    std::unique_ptr<TPen> FOldPen;
    std::unique_ptr<TBrush> FOldBrush;
    bool FRomanNumbers = false;
    std::vector<TLineInfo> FLineInfo;
    int FLineCount = 0;
    bool FMirrorPosition = false;
    int FNextOrder = 0;

    void SaveFontPenBrush(TCanvas* ACanvas);
    void RestoreFontPenBrush(TCanvas* ACanvas);
    void DrawFrame(TCanvas* ACanvas);
};

class THeader : public THeaderFooter {
    DECLARE_CLASS(THeader, THeaderFooter)
public:
    THeader() { FType = hftHeader; }
};

class TFooter : public THeaderFooter {
    DECLARE_CLASS(TFooter, THeaderFooter)
public:
    TFooter() { FType = hftFooter; }
};

// ---- Print engine ------------------------------------------------------------------------------

DECLARE_ENUM(TCodePrintStatus, Byte, psBegin, psNewPage, psEnd)
using TPrintStatusEvent =
    std::function<void(TObject* Sender, TCodePrintStatus Status, int PageNumber, bool& Abort)>;
using TPrintLineEvent = std::function<void(TObject* Sender, int LineNumber, int PageNumber)>;

// The wrap positions of a line: the 1-based positions after which its rows end. True when the
// line needs no wrap or positions were found; false (and no positions) otherwise.
bool FindWrapPositions(const String& Line, const String& BreakChars, int MaxCol, std::vector<int>& Positions);

class TCodeEditPrint : public TComponent {
    DECLARE_CLASS(TCodeEditPrint, TComponent)
public:
    explicit TCodeEditPrint(TComponent* AOwner);
    ~TCodeEditPrint() override;

    // Lays the document out on ACanvas (the printer is read again first).
    void UpdatePages(TCanvas* ACanvas);
    // Draws one page (1-based, within the page count) of the current layout on ACanvas.
    void PrintToCanvas(TCanvas* ACanvas, int PageNumber);
    void Print() { PrintRange(1, -1); }
    // Pages StartPage to EndPage (negative: the last) on the current printer.
    void PrintRange(int StartPage, int EndPage);
    int PageCount();
    // Header, footer, margins, titles and the printing switches. Loading appends the header's and
    // footer's items to those present; a truncated or damaged stream raises EReadError and
    // leaves the object as it was.
    void SaveToStream(TStream* AStream) const;
    void LoadFromStream(TStream* AStream);

    void SetCodeEdit(TCustomCodeEdit* Value);
    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* Value);
    TCodeEditPrinterInfo* PrinterInfo() const { return FPrinterInfo.get(); }

    int Copies() const { return FCopies; }
    void SetCopies(int Value) { FCopies = Value; }
    THeader* Header() const { return FHeader.get(); }
    void SetHeader(THeader* Value) { FHeader->Assign(Value); }
    TFooter* Footer() const { return FFooter.get(); }
    void SetFooter(TFooter* Value) { FFooter->Assign(Value); }
    TCodeEditPrintMargins* Margins() const { return FMargins.get(); }
    void SetMargins(TCodeEditPrintMargins* Value) { FMargins->Assign(Value); }
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);
    const String& Title() const { return FTitle; }
    void SetTitle(const String& Value) { FTitle = Value; }
    const String& DocTitle() const { return FDocTitle; }
    void SetDocTitle(const String& Value) { FDocTitle = Value; }
    // The printer job's name: DocTitle, or Title when that is empty.
    const String& JobTitle() const { return FDocTitle.empty() ? FTitle : FDocTitle; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    bool Highlight() const { return FHighlight; }
    void SetHighlight(bool Value) { FHighlight = Value; }
    bool SelectedOnly() const { return FSelectedOnly; }
    void SetSelectedOnly(bool Value) { FSelectedOnly = Value; }
    bool Colors() const { return FColors; }
    void SetColors(bool Value) { FColors = Value; }
    bool LineNumbers() const { return FLineNumbers; }
    void SetLineNumbers(bool Value) { FLineNumbers = Value; }
    int LineOffset() const { return FLineOffset; }
    void SetLineOffset(int Value) { FLineOffset = Value; }
    int PageOffset() const { return FPageOffset; }
    void SetPageOffset(int Value) { FPageOffset = Value; }
    TCodeCustomHighlighter* Highlighter() const { return FHighlighter; }
    void SetHighlighter(TCodeCustomHighlighter* Value);
    bool LineNumbersInMargin() const { return FLineNumbersInMargin; }
    void SetLineNumbersInMargin(bool Value) { FLineNumbersInMargin = Value; }
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value) { FTabWidth = Value; }
    TColor Color() const { return FDefaultBG; }
    void SetColor(TColor Value) { FDefaultBG = Value; }
    // The layout's cell width, row height, row width and columns (device pixels).
    int CharWidth() const { return FCharWidth; }
    int LineHeight() const { return FLineHeight; }
    int MaxCol() const { return FMaxCol; }

    TPrintLineEvent OnPrintLine;
    TPrintStatusEvent OnPrintStatus;

protected:
    virtual void NotifyPrintStatus(TCodePrintStatus Status, int PageNumber, bool& Abort);
    virtual void NotifyPrintLine(int LineNumber, int PageNumber);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    static void Published(TPublisher<TCodeEditPrint>& P);

    int FCopies = 1;
    std::unique_ptr<TFooter> FFooter;
    std::unique_ptr<THeader> FHeader;
    std::unique_ptr<TStringList> FLines;
    std::vector<TCodeEditRange> FRanges; // the highlighter's state at the start of each line
    std::unique_ptr<TCodeEditPrintMargins> FMargins;
    int FPageCount = 1;
    std::unique_ptr<TFont> FFont;
    String FTitle, FDocTitle;
    std::unique_ptr<TCodeEditPrinterInfo> FPrinterInfo;
    std::vector<int> FPages; // first source line (0-based) of each page
    TCanvas* FCanvas = nullptr;
    int FCharWidth = 1;
    bool FWrap = true;
    int FYPos = 0;
    int FLineHeight = 1;
    bool FHighlight = true;
    bool FColors = false;
    TCodeCustomHighlighter* FHighlighter = nullptr;
    bool FCodeOK = false;
    bool FLineNumbers = false;
    int FLineNumber = 0;
    int FLineOffset = 0;
    bool FAbort = false;
    bool FPrinting = false;
    TColor FDefaultBG = clWhite;
    int FPageOffset = 0;
    bool FRangesOK = false;
    int FMaxWidth = 0;
    int FMaxCol = 0;
    bool FPagesCounted = false;
    bool FLineNumbersInMargin = false;
    int FTabWidth = 8;
    TColor FFontColor = clBlack;
    bool FSelectedOnly = false;
    bool FSelAvail = false;
    TCodeSelectionMode FSelMode = smNormal;
    TBufferCoord FBlockBegin, FBlockEnd;
    std::vector<int> FETODist;
    // The line being drawn as the page shows it, for the highlighter; kept to be reused.
    String FExpandedLine;
    // Cell counts of the characters below U+0100 per font style (bits of the style set), -1 unknown.
    std::vector<std::vector<int>> FCellCache;

    void PrepareLayout();
    void RefreshRanges();
    void Paginate();
    String LineSlice(int Index) const;
    int Cells(Char C);
    void WrapPositions(const String& Text, std::vector<int>& Positions);
    void DrawPage(int PageNumber);
    void DrawLine(const String& Text, int Index);
    void DrawPiece(int X, int Y, const String& Text);
    void DrawHighlighted(const String& Text, int Index, const std::vector<int>& Positions);
    void DrawPlain(const String& Text, const std::vector<int>& Positions);
};
