#pragma once
// The library's rich text control: the layer's rich edit with the library's lines object, its
// memory stream for every rich text transfer, stream-in with the plain-text retry, and the two
// stored values ("RichEditVersion", "Data") through which an unbound control keeps its formatted
// text in a stored form definition.

#include "dataaware/foundation/daEditFrame.h"
#include "dataaware/foundation/daFormPosition.h"
#include "dataaware/richtext/daRichEditPrint.h"
#include "platform/base/Streams.h"
#include "platform/base/Variant.h"
#include "platform/data/DB.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FindDialogs.h"
#include "platform/gui/Menus.h"
#include "platform/gui/EmbeddedObjects.h"
#include "platform/gui/ObjectDialogs.h"
#include "platform/gui/RichEdit.h"

#include <cstdint>
#include <memory>
#include <vector>

class TdaCustomRichEdit;
class TdaRichEditForm;
class TSpeedButton;

// The editor window of a control was created, shown, or is closing.
using TdaOnRichEditDlgEvent = std::function<void(TdaRichEditForm* Form)>;
// A command of the editor window's menu; DoDefault False: the handler did it instead.
using TdaRTFNotifyEvent =
    std::function<void(TdaRichEditForm* Form, TdaCustomRichEdit* RichEdit, bool& DoDefault)>;
using TdaURLOpenEvent =
    std::function<void(TdaCustomRichEdit* Sender, const String& URLLink, bool& UseDefault)>;
DECLARE_ENUM(TdaRichEditParaOption, Byte, rpoAlignment, rpoBullet, rpoLeftIndent, rpoRightIndent,
             rpoFirstLineIndent, rpoTabs, rpoSpaceBefore, rpoSpaceAfter, rpoLineSpacing)
using TdaRichEditParaOptions = TSet<TdaRichEditParaOption>;
DECLARE_ENUM(TdaRichEditNumberingLetter, Byte, renNone, renBullet, renArabic, renLowercaseLetter,
             renUppercaseLetter, renLowercaseRoman, renUppercaseRoman, renCharacterSequence)

// An error of the rich text control, with a code.
class EdaRTFError : public Exception {
public:
    EdaRTFError(const String& Msg, int ErrorCode) : Exception(Msg), FErrorCode(ErrorCode) {}
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

DECLARE_ENUM(TdaRichEditWidth, Byte, rewWindowSize, rewPrinterSize)
// What the editor window and the dialogs show.
DECLARE_ENUM(TdaRichEditOption, Byte, reoShowLoad, reoShowSaveAs, reoShowSaveExit, reoShowPrint,
             reoShowPrintPreview, reoShowPageSetup, reoShowFormatBar, reoShowToolBar, reoShowStatusBar,
             reoShowHints, reoShowRuler, reoShowInsertObject, reoShowSpellCheck, reoCloseOnEscape,
             reoFlatButtons, reoShowMainMenuIcons, reoShowJustifyButton, reoUseBackColor, reoNoConfirmation)
using TdaRichEditOptions = TSet<TdaRichEditOption>;
// The commands the default context menu offers.
DECLARE_ENUM(TdaRichEditPopupOption, Byte, rpoPopupEdit, rpoPopupCut, rpoPopupCopy, rpoPopupPaste,
             rpoPopupBold, rpoPopupItalic, rpoPopupUnderline, rpoPopupFont, rpoPopupBullet, rpoPopupParagraph,
             rpoPopupTabs, rpoPopupFind, rpoPopupReplace, rpoPopupInsertObject, rpoPopupMSWordSpellCheck)
using TdaRichEditPopupOptions = TSet<TdaRichEditPopupOption>;
DECLARE_ENUM(TdaRichEditOleOption, Byte, reoAdjustPopupMenu, reoDisableOLE)
using TdaRichEditOleOptions = TSet<TdaRichEditOleOption>;
DECLARE_ENUM(TdaMeasurementUnits, Byte, muInches, muCentimeters)
// How CopyRichEditTo hands the content over: through memory, or through a temporary file.
DECLARE_ENUM(TdaRichEditCopyMethod, Byte, recmByMemory, recmByTempFile)
// What the selection holds: text, one object, several characters, several objects.
DECLARE_ENUM(TdaRichSelectionKind, Byte, dastText, dastObject, dastMultiChar, dastMultiObject)
using TdaRichSelectionType = TSet<TdaRichSelectionKind>;

// A paragraph's format as the paragraph record holds it (twips): the first 156 bytes are the
// record of version 1 controls, the whole 188 that of later ones (cbSize tells which).
struct TdaParaFormat2 {
    std::uint32_t cbSize = 0;
    std::uint32_t dwMask = 0;
    std::uint16_t wNumbering = 0;
    std::uint16_t wEffects = 0;
    std::int32_t dxStartIndent = 0; // the first line's indent
    std::int32_t dxRightIndent = 0;
    std::int32_t dxOffset = 0; // the other lines' indent, relative to the first line's
    std::uint16_t wAlignment = 0;
    std::int16_t cTabCount = 0;
    std::int32_t rgxTabs[32] = {};
    std::int32_t dySpaceBefore = 0;
    std::int32_t dySpaceAfter = 0;
    std::int32_t dyLineSpacing = 0;
    std::int16_t sStyle = 0;
    std::uint8_t bLineSpacingRule = 0;
    std::uint8_t bOutlineLevel = 0;
    std::uint16_t wShadingWeight = 0;
    std::uint16_t wShadingStyle = 0;
    std::uint16_t wNumberingStart = 0;
    std::uint16_t wNumberingStyle = 0;
    std::uint16_t wNumberingTab = 0;
    std::uint16_t wBorderSpace = 0;
    std::uint16_t wBorderWidth = 0;
    std::uint16_t wBorders = 0;
};
static_assert(sizeof(TdaParaFormat2) == 188, "the paragraph record of version 2");
// The record's mask bits and alignments.
enum : std::uint32_t {
    PFM_STARTINDENT = 0x1,
    PFM_RIGHTINDENT = 0x2,
    PFM_OFFSET = 0x4,
    PFM_ALIGNMENT = 0x8,
    PFM_TABSTOPS = 0x10,
    PFM_NUMBERING = 0x20,
    PFM_SPACEBEFORE = 0x40,
    PFM_SPACEAFTER = 0x80,
    PFM_LINESPACING = 0x100,
    PFM_NUMBERINGSTYLE = 0x2000,
    PFM_NUMBERINGSTART = 0x8000,
};
enum : std::uint16_t { PFA_LEFT = 1, PFA_RIGHT = 2, PFA_CENTER = 3, PFA_JUSTIFY = 4 };

// A memory stream that grows in steps of 128 KB.
class TdaRichMemoryStream : public TMemoryStream {
public:
    static constexpr Int64 GrowthStep = 131072;
    Int64 Write(const void* Buffer, Int64 Count) override;
};

// The control's published lines. Lines are the paragraphs; Count leaves out an empty last one;
// Insert past the end appends only after a line that has text; loading goes through the
// control's StreamIn (with the plain-text retry), saving through the base lines.
class TdaRichEditStrings : public TStrings {
    DECLARE_CLASS(TdaRichEditStrings, TStrings)
public:
    explicit TdaRichEditStrings(TdaCustomRichEdit* ARichEdit = nullptr) : RichEdit(ARichEdit) {}
    void Clear() override;
    void Delete(int Index) override;
    void Insert(int Index, const String& S) override;
    void AddStrings(const TStrings* Strings) override;
    void LoadFromFile(const String& FileName, TEncoding* Encoding = nullptr) override;
    void LoadFromStream(TStream* Stream, TEncoding* Encoding = nullptr) override;
    void SaveToFile(const String& FileName, TEncoding* Encoding = nullptr) override;
    void SaveToStream(TStream* Stream, TEncoding* Encoding = nullptr) override;

    TdaCustomRichEdit* RichEdit;

protected:
    String Get(int Index) const override;
    void Put(int Index, const String& S) override;
    int GetCount() const override;
    void SetTextStr(const String& Value) override;
    void SetUpdateState(bool Updating) override;
};

class TdaCustomRichEdit : public TCustomRichEdit {
    DECLARE_CLASS(TdaCustomRichEdit, TCustomRichEdit)
public:
    explicit TdaCustomRichEdit(TComponent* AOwner);
    ~TdaCustomRichEdit() override;

    // The library's lines object; assigning goes through the base lines.
    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* Value) { TCustomRichEdit::Lines()->Assign(Value); }
    // The layer's own lines object.
    TStrings* BaseLines() const { return TCustomRichEdit::Lines(); }

    int RichEditVersion() const { return FRichEditVersion; }
    void SetRichEditVersion(int Value);
    int MSVersion() const { return FMSVersion; }
    void SetMSVersion(int Value) { FMSVersion = Value; }
    const String& EditorCaption() const { return FEditorCaption; }
    void SetEditorCaption(const String& Value) { FEditorCaption = Value; }
    TdaMeasurementUnits MeasurementUnits() const { return FUnits; }
    void SetMeasurementUnits(TdaMeasurementUnits Value) { FUnits = Value; }
    TdaRichEditWidth EditWidth() const { return FEditWidth; }
    void SetEditWidth(TdaRichEditWidth Value);
    int GutterWidth() const { return FGutterWidth; }
    void SetGutterWidth(int Value);
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value) { FHighlightColor = Value; }
    int PrintPageSize() const { return FPrintPageSize; }
    void SetPrintPageSize(int Value);
    // Entering the control selects all its text.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    // Inside a grid, the vertical navigation keys stay with the control.
    bool WantNavigationKeys() const { return FWantNavigationKeys; }
    void SetWantNavigationKeys(bool Value) { FWantNavigationKeys = Value; }
    const String& Title() const { return FTitle; }
    void SetTitle(const String& Value) { FTitle = Value; }
    TdaRichEditOptions EditorOptions() const { return FEditorOptions; }
    void SetEditorOptions(const TdaRichEditOptions& Value) { FEditorOptions = Value; }
    TdaRichEditPopupOptions PopupOptions() const { return FPopupOptions; }
    void SetPopupOptions(const TdaRichEditPopupOptions& Value) { FPopupOptions = Value; }
    // Where the editor window opens (values below 1: its own choice).
    TdaFormPosition* EditorPosition() const { return FEditorPosition.get(); }
    void SetEditorPosition(TdaFormPosition* Value) { FEditorPosition->Assign(Value); }
    // The flat frame drawn instead of the border.
    TdaEditFrame* Frame() const { return FFrame.get(); }
    void SetFrame(TdaEditFrame* Value);
    // The field the control shows; unbound here (a bound control overrides it).
    virtual TField* Field() const { return nullptr; }
    // The field's content is in the control (always so unbound).
    virtual bool IsMemoLoaded() const { return true; }
    // Loads the bound field's content; nothing unbound.
    virtual void LoadMemo() {}

    // Reading a stored definition: ReadProperties reads the stored values (through
    // ReadRichEditVersion, ReadData and the published setters). A definition without "Data" held
    // its text as plain lines: rich text markup in them becomes formatting afterwards.
    void ReadState(const std::function<void()>& ReadProperties);
    void ReadRichEditVersion(int Value);
    // "Data": a signed 32-bit count N and N bytes of rich text. A count larger than the bytes
    // left raises EReadError "Stream read error" and leaves the control empty.
    void ReadData(TStream* Stream);
    // Writing: "RichEditVersion" is always 2; "Data" is written only while StoresData.
    int WriteRichEditVersion();
    bool StoresData() const { return Field() == nullptr; }
    void WriteData(TStream* Stream);

    // Stream-in: rich text unless PlainText; a whole-document rich text load that is refused is
    // tried again as plain text; when that fails too, EOutOfResources "Failed to Load Stream".
    // Packets is carried along and limits nothing.
    virtual void StreamIn(TStream* Stream, bool SelectionOnly, int Packets);
    String GetRTFText() const;
    void SetRtfText(const String& Value);
    void GetRTFSelection(TStream* Stream) const;
    void PutRTFSelection(TStream* Stream);

    // ---- Formatting ----
    // Face (at most 31 characters), size in points, style and, unless clNone, colour of the
    // selection.
    void SetRichEditFontAttributes(const String& FontName, int FontSize, TColor FontColor,
                                   const TFontStyles& FontStyle);
    // The character set of a font face: the control font's when the face is unknown here (or
    // with Patch[4]).
    TFontCharset GetCharSetOfFontName(const String& FontName) const;
    // The edit width follows the printer's page: asked for and a printer (or a file to print
    // into) is there, so that its page size is known.
    bool EffectiveEditWidth() const;
    // The printed line's width in inches: the printer's page less the side margins (negative
    // when the margins are wider than the page).
    double PrintLineInches() const;
    // The formatting rectangle: the printer's page width less the side margins, or the window
    // inside the frame or border; the gutter is kept free at the left.
    void SetEditRect();
    // The screen's vertical resolution, read at construction.
    int ScreenPixelsPerInch = 96;
    bool CanCut() const { return SelLength() > 0; }
    // Something the control takes is on the clipboard: a bitmap alone is not, a metafile is.
    bool CanPaste() const;
    virtual void ExecuteFontDialog();
    TFontDialog* FontDialog1 = nullptr;

    // ---- The default context menu ----
    TPopupMenu* DefaultPopupMenu = nullptr;
    TMenuItem *PopupEdit = nullptr, *PopupCut = nullptr, *PopupCopy = nullptr, *PopupPaste = nullptr,
              *PopupBold = nullptr, *PopupItalic = nullptr, *PopupUnderline = nullptr, *PopupFont = nullptr,
              *PopupBullet = nullptr, *PopupParagraph = nullptr, *PopupTabs = nullptr, *PopupFind = nullptr,
              *PopupReplace = nullptr, *PopupInsertObject = nullptr, *PopupSpellCheck = nullptr;
    TMenuItem *PopupSep1 = nullptr, *PopupSep2 = nullptr, *PopupSep3 = nullptr, *PopupSep4 = nullptr,
              *PopupSep5 = nullptr;
    // Before the default menu shows: which commands it offers now, enabled and checked.
    void DefaultPopupMenuPopup(TObject* Sender);
    // Fires OnSpellCheck; True.
    virtual bool MSWordSpellChecker();
    TNotifyEvent OnSpellCheck;
    // A mouse button went down on the control since the menu last showed (WMContextMenu).
    bool BeforePopup = false;
    TdaRichEditOleOptions OleOptions() const { return FOleOptions; }
    void SetOleOptions(const TdaRichEditOleOptions& Value);

    void SetStyleAttribute(int Attr, bool AttrOn);
    void SetBold(bool Value);
    void SetItalic(bool Value);
    void SetUnderline(bool Value);
    void SetBullet(bool Value);
    TdaRichEditNumberingLetter Numbering() const;
    void SetNumbering(TdaRichEditNumberingLetter Value);
    int BulletIndent() const { return FBulletIndent; }
    void SetBulletIndent(int Value);
    // Indents in twips as the paragraph record holds them: Left the offset of the lines after the
    // first, First the first line's indent, Right the right indent.
    void GetParaIndent(int& Left, int& Right, int& First) const;
    // The alignment text is one of the paragraph dialog's alignment texts; rules 1 and 2 become
    // multiples of 1.5 and 2 lines.
    void SetParaFormat(TdaRichEditParaOptions Options, const String& Alignment, bool Bullet, int LeftIndent,
                       int RightIndent, int FirstIndent, int TabCount, const int* Tabs, int SpaceBefore,
                       int SpaceAfter, int LineSpacing, int LineSpacingRule);
    // -1 removes the highlight.
    void SetTextBackgroundColor(TColor BackColor);
    // The highlight of the selection as RGB (the control's colour where it has none, and always
    // for version 1 controls).
    TColor GetTextBackgroundColor() const;
    // The first paragraph of the selection: a zeroed record of the control's version (cbSize
    // 156 below version 2, else 188), filled while the control has a window.
    void GetParaFormat(TdaParaFormat2& Format) const;
    // What the selection holds; empty without a window.
    TdaRichSelectionType SelectionType() const;
    // The bitmap as a device-independent bitmap picture in place of the selection.
    void InsertBitmap(TBitmap* Bitmap);
    // The rich text InsertBitmap puts in: the bitmap's header, colour table and pixels in
    // hexadecimal as a picture.
    static String BitmapRtf(TBitmap* Bitmap);
    virtual void ClearHighlight();

    // ---- Units (twips: 1/1440 inch; a centimetre is taken as 1/2.537 inch) ----
    String FormatUnitStr(double Value) const;
    String RoundedFormatUnitStr(int Intervals, double Value) const;
    int UnitStrToTwips(const String& Text) const;
    int UnitsToTwips(double Value) const;
    double TwipsToUnits(int Twips) const;

    // ---- Search ----
    // The search operations; a derived control may search in a way of its own.
    virtual int FindTextAfter(const String& Text, int Start, TSearchTypes Types, int Length) const;
    virtual int FindTextBefore(const String& Text, int Start, TSearchTypes Types, int Length);
    virtual bool FindReplaceText(const String& SearchText, const String& ReplaceText, TSearchTypes Types);
    // The paragraph and tab dialogs for the current paragraph; True when closed with OK.
    virtual bool ExecuteParagraphDialog();
    virtual bool ExecuteTabDialog();
    virtual void ExecuteFindDialog();
    virtual void ExecuteReplaceDialog();
    virtual void FindNextMatch(TFindDialog* Dialog);
    virtual void FindReplace(TReplaceDialog* Dialog);
    bool CanFindNext() const { return !LastSearchText.empty(); }
    TFindDialog* FindDialog1 = nullptr;
    TReplaceDialog* ReplaceDialog1 = nullptr;
    String LastSearchText;
    int StartingFindPos = 0;
    bool InResetToStart = false;

    // ---- Embedded objects (daRichEditOle.cpp) ----
    // Asks for a file (the insert-object dialog) and embeds it, or links to it, at the selection,
    // which becomes the object; False when nothing was inserted (cancelled, no file named,
    // objects switched off, a read-only control). A file that cannot be read raises EOleError.
    virtual bool InsertObjectDialog();
    // The object the selection is exactly (null when it is none, or objects are switched off).
    std::unique_ptr<TEmbeddedObject> SelectedObject() const;
    // The selected object's verbs for its menu: up to a negative number or one not meant for
    // the container's menu.
    const std::vector<TObjectVerb>& ObjectVerbs();
    // Runs the selected object's verb at Index of ObjectVerbs (-65536: verb 0); an index past the
    // verbs raises EOleError "Invalid Verb". The object stays open afterwards: each save of it
    // (its program saved its copy, its linked source changed) puts it back into the text and
    // marks the control, and a bound field, modified.
    void DoVerb(int Index);
    // Runs a verb (by its number) of the object at Pos, kept open as DoVerb keeps it.
    void OpenObject(int Pos, int Verb);
    // The properties of the selected object (its type, size, location, whether it shows as its
    // icon, and a linked object's link); True when the dialog ended with OK.
    virtual bool ObjectPropertiesDialog();
    // The object now stored at Pos (its object character) becomes Object, as a change of the
    // user's (the field edit begins, the control is modified); the selection stays.
    void PutObjectAt(int Pos, const TEmbeddedObject& Object);
    // Where the stored object is in the text (-1: nowhere any more).
    int ObjectPosition(const TRtfObjectRef& Object) const;
    // What a drop does (Drag: the control is the drag's source, nothing changes): with Ctrl and
    // Shift held a link, with Ctrl a copy, else a move, each only when Effect (the effects the
    // source allows) offers it.
    void GetDragDropEffect(bool Drag, int KeyState, int& Effect) const;
    // The control can take the data dropped: it is writable, and the data holds text, rich text
    // or (unless objects are switched off) files.
    bool TakesDrop(IDataObject* Data) const;
    // Dropped data at a client point: files become embedded objects (linked ones for a link
    // drop), rich text and text are put in; False when nothing of it could be taken.
    bool DropData(IDataObject* Data, TPoint Client, int Effect);
    // With reoAdjustPopupMenu: the items added last time go; when the selection is an object, a
    // separator, "Object Properties" and the object's item with a sub-item per verb follow. The
    // items belong to the control, so they go with it, and it hears when a menu frees them.
    void AdjustObjectMenu(TPopupMenu* Menu);
    std::vector<TMenuItem*> OleMenuItemList;

    // ---- Text converters (daRtfConverter.h) ----
    // The file converted by the first import (export) converter whose format class is Format;
    // a failed conversion raises EdaRTFError with the converter's message and code. Nothing
    // happens when no converter has that class.
    void Import(const String& Format, const String& FileName);
    void Export(const String& Format, const String& FileName);

    // A click on a detected link: OnURLOpen, then (UseDefault) the shell opens the address.
    TdaURLOpenEvent OnURLOpen;
    virtual void DoURLOpen(const String& URL, bool& UseDefault);

    // ---- The editor window (daRichEditForm.cpp) ----
    // Edits a copy of the text in the editor window; OK puts the changes into the control, or
    // into its field. True when the window closed with OK.
    virtual bool Execute();
    virtual void DoInitDialog();
    virtual void DoCloseDialog();
    virtual void DoCreateDialog(TdaRichEditForm* Form);
    TdaOnRichEditDlgEvent OnInitDialog, OnCloseDialog, OnCreateDialog;
    TdaRTFNotifyEvent OnMenuLoadClick, OnMenuPrintClick, OnMenuSaveAsClick, OnMenuSaveAndExitClick;
    // Extra buttons that the editor window shows on its tool bar; hidden here once assigned.
    TSpeedButton* UserSpeedButton1() const { return FUserSpeedButton1; }
    void SetUserSpeedButton1(TSpeedButton* Value);
    TSpeedButton* UserSpeedButton2() const { return FUserSpeedButton2; }
    void SetUserSpeedButton2(TSpeedButton* Value);
    // The editor window and its copy of the text, while the window is open.
    TdaRichEditForm* RichEditForm = nullptr;
    TdaCustomRichEdit* DialogRichEdit = nullptr;
    // The content into another rich edit. By temporary file: saved to a new file "_DA..." of the
    // temporary folder, which the target's lines load and which goes afterwards; when no such
    // file can be made, "Fail to create temporary file." is shown and the content goes through
    // memory instead, so that the target never starts empty in its place.
    virtual void CopyRichEditTo(TCustomRichEdit* Target);
    TdaRichEditCopyMethod RichEditCopyMethod() const { return FRichEditCopyMethod; }
    void SetRichEditCopyMethod(TdaRichEditCopyMethod Value) { FRichEditCopyMethod = Value; }

    // ---- Printing ----
    TdaPrintMargins* PrintMargins() const { return FPrintMargins.get(); }
    void SetPrintMargins(TdaPrintMargins* Value) { FPrintMargins->Assign(Value); }
    TdaRTFHeaderFooter* PrintHeader() const { return FPrintHeader.get(); }
    void SetPrintHeader(TdaRTFHeaderFooter* Value) { FPrintHeader->Assign(Value); }
    TdaRTFHeaderFooter* PrintFooter() const { return FPrintFooter.get(); }
    void SetPrintFooter(TdaRTFHeaderFooter* Value) { FPrintFooter->Assign(Value); }
    // The print job's title (the application's title at first) and the preview's caption.
    const String& PrintJobName() const { return FPrintJobName; }
    void SetPrintJobName(const String& Value) { FPrintJobName = Value; }
    const String& PrintPreviewCaption() const { return FPrintPreviewCaption; }
    void SetPrintPreviewCaption(const String& Value) { FPrintPreviewCaption = Value; }
    TdaRTFDrawHeaderFooter OnPrintHeader;
    TdaRTFDrawHeaderFooter OnPrintFooter;
    // Where the text goes on a page, in printer pixels; empty: inside the margins.
    TRect PageRect;
    // The pages of the last print or preview.
    int TotalPages = 0;
    // Prints the whole text (pages Patch[8] to Patch[9] when set) on the process's printer,
    // with the header and footer, under Caption.
    virtual void Print(const String& Caption);
    // Shows how the text prints.
    virtual void PrintPreview();
    // Printing through an installed word processor: none can be driven on this platform, so the
    // answer is False after the library's not-found message.
    virtual bool MSWordPrintDocument(const String& TemplateFileName);
    // Watching for the word processor's window while an application drives it (unless Patch[7]):
    // a monitor for the file starts (one that ran before goes), or is asked to stop.
    void StartMSWordMonitoring(const String& TempFileName);
    void StopMSWordMonitoring();
    TMonitorThread* MSWordThread() const { return FMSWordThread.get(); }
    // The text's rectangle on the printer's page in twips, from the printable area's corner:
    // inside the margins and the printable area.
    TRect GetPrinterRect() const;
    // The printer takes the control's paper size.
    void UpdatePrinter();
    virtual void DoPrintHeader(const TRect& DrawRect, int PageNumber, String& LeftText, String& CenterText,
                               String& RightText, bool& DoDefault);
    virtual void DoPrintFooter(const TRect& DrawRect, int PageNumber, String& LeftText, String& CenterText,
                               String& RightText, bool& DoDefault);

    // Behaviour switches read by index (0..12), all off at first.
    std::vector<Variant> Patch;
    // Message time of the last click a grid forwarded to the control.
    int ClickTime = 0;
    // The colour the control had before the frame's non-focus colour replaced it; clNone while
    // none was replaced.
    TColor LastColor = clNone;
    // The frame makes the control see-through: transparent, drawn (not inside a grid), and the
    // control is not painted as a copy into a grid cell.
    virtual bool IsTransparent() const;

protected:
    friend class TdaRichEditForm;
    // The read-only state the control should have: its own flag unbound.
    virtual bool GetReadOnly() const { return ReadOnly(); }
    // Before a change by the user: a bound control puts its record into editing.
    virtual void BeginFieldEdit() {}
    virtual void UpdateFieldData() {}
    void LinkNotify(TLinkAction Action, TMouseButton Button, int Start, int Length) override;
    void CreateDialogs();
    virtual void CreateDefaultPopupMenu();
    // The default context menu's captions from the library's texts.
    void TakePopupMenuCaptions();
    // Read from a definition: a control that is not Visible keeps its window hidden, and the
    // default context menu takes the library's texts, which the definition may have changed.
    void Loaded() override;
    // "RichEditVersion" and, unbound, "Data" in a definition written or read by the filer.
    void DefineProperties(TFiler* Filer) override;
    virtual bool CanInsertObjects() const { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The menu a request shows, whichever is assigned, the program's own as well: with the
    // selection's object items (AdjustObjectMenu), the items of the last time gone.
    TPopupMenu* GetPopupMenu() override;
    // A request the pointer makes shows the menu once for each press on the control
    // (BeforePopup): one with no button down since the last menu shows none.
    void WMContextMenu(TWMContextMenu& Message) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WMSize(TWMSize& Message) override;
    // Scrolling or a new line moves the text beside the gutter: the strip is drawn afresh.
    void SelectionChange() override;
    // The frame's look of the focus state: the colour back (entering) or the non-focus colour
    // (leaving), and a see-through window only while the control is not focused.
    void FrameEnter();
    void FrameExit();
    // Without the focus (and not see-through) the frame's non-focus colour shows.
    void ShowNonFocusColor();
    // The font's attributes that changed become the text's: each one on every character.
    void CMFontChanged(TMessage& Message) override;
    // Shown inside an aligned parent that has no room yet, the control asks for alignment
    // (unless Patch[2]).
    void CMShowingChanged(TMessage& Message) override;
    void Paint() override;
    void WndProc(TMessage& Message) override;
    // A press inside a grid soon after the grid handed on a click becomes a double-click.
    void TranslateGridClick(TMessage& Message);
    // The control's table of keys for the data grid it sits in: Tab (when the grid takes tabs)
    // and Enter (unless returns are wanted and Ctrl is not held). A key of the table leaves the
    // control for the grid, with the focus, past the form's dialog keys. Every other key and
    // every character stays the control's.
    bool HostSeesKey(Word Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    // A double click on an object of a writable control selects it and runs its verb 0 (unless
    // Patch[6] is set); the click's own event has gone already.
    void ObjectDoubleClick(int X, int Y);

    bool NewDataFormat = false;
    // Changes are the control's own (loading): no field edit begins.
    bool SkipChange = false;
    bool InParentChanging = false;
    // A field name is set.
    bool BoundMode = false;

private:
    std::unique_ptr<TdaRichEditStrings> FLines;
    std::unique_ptr<TdaPrintMargins> FPrintMargins = std::make_unique<TdaPrintMargins>();
    std::unique_ptr<TdaRTFHeaderFooter> FPrintHeader = std::make_unique<TdaRTFHeaderFooter>();
    std::unique_ptr<TdaRTFHeaderFooter> FPrintFooter = std::make_unique<TdaRTFHeaderFooter>();
    String FPrintJobName;
    String FPrintPreviewCaption;
    std::unique_ptr<TdaFormPosition> FEditorPosition;
    std::unique_ptr<TdaEditFrame> FFrame;
    // The font's attributes as the text last took them.
    TRtfCharFormat FFontFormat;
    bool InFontChange = false;
    std::vector<TObjectVerb> FObjectVerbs;
    // Objects opened by a verb, kept so that their saves come back: at most MaxOpenedObjects,
    // the oldest let go first.
    struct TOpenedObject {
        std::unique_ptr<TEmbeddedObject> Object;
        TRtfObjectRef Stored; // what the text holds of it now
    };
    std::vector<std::unique_ptr<TOpenedObject>> FOpenedObjects;
    static constexpr std::size_t MaxOpenedObjects = 16;
    TRtfObjectRef ObjectRefAt(int Pos) const;
    friend class TdaOleUILinkInfo;
    // Drops of text, rich text and files on the window (unless objects are switched off).
    void RegisterDropTarget();
    TSpeedButton* FUserSpeedButton1 = nullptr;
    TSpeedButton* FUserSpeedButton2 = nullptr;
    int FRichEditVersion = 2;
    int FMSVersion = 3;
    bool FWantNavigationKeys = false;
    bool FAutoSelect = false;
    int FBulletIndent = 0;
    bool OrigHideSelection = true;
    bool URLDetectButtonPressed = false;
    bool InRightClick = false;
    // What the gutter strip was last drawn beside.
    int OldLineCount = 0;
    int OldCharPos = 0;

    void SetTransparentStyle(bool On);

protected:
    int FNumberingStyle = 0;

private:
    String FEditorCaption = u"Edit Rich Text";
    TdaMeasurementUnits FUnits = muInches;
    TdaRichEditWidth FEditWidth = rewWindowSize;
    int FGutterWidth = 3;
    TColor FHighlightColor = clYellow;
    int FPrintPageSize = 1;
    String FTitle;
    TdaRichEditOleOptions FOleOptions{reoAdjustPopupMenu};
    TdaRichEditCopyMethod FRichEditCopyMethod = recmByMemory;
    std::unique_ptr<TMonitorThread> FMSWordThread;
    TdaRichEditOptions FEditorOptions{
        reoShowSaveExit,   reoShowPrint,     reoShowPrintPreview, reoShowPageSetup,    reoShowFormatBar,
        reoShowToolBar,    reoShowStatusBar, reoShowHints,        reoShowRuler,        reoShowInsertObject,
        reoShowSpellCheck, reoCloseOnEscape, reoFlatButtons,      reoShowMainMenuIcons};
    TdaRichEditPopupOptions FPopupOptions{rpoPopupEdit,      rpoPopupCut,          rpoPopupCopy,
                                          rpoPopupPaste,     rpoPopupFont,         rpoPopupBullet,
                                          rpoPopupParagraph, rpoPopupTabs,         rpoPopupFind,
                                          rpoPopupReplace,   rpoPopupInsertObject, rpoPopupMSWordSpellCheck};

    static void Published(TPublisher<TdaCustomRichEdit>& P);
};

// The link part of the object-properties dialog for the linked object at one position of a
// rich edit; made for an object that is no link it raises EOleError.
class TdaOleUILinkInfo : public IObjectLinkInfo {
public:
    TdaOleUILinkInfo(TdaCustomRichEdit* RichEdit, int Position);
    std::uintptr_t GetNextLink(std::uintptr_t Link) override;
    int GetLinkUpdateOptions() override;
    // A successful change marks the control modified.
    HRESULT SetLinkUpdateOptions(int UpdateOptions) override;
    // Unvalidated: "Cannot link to an invalid source." (error box, "Link Properties") and E_FAIL;
    // else the new source and an update from it.
    HRESULT SetLinkSource(const String& DisplayName, int& Eaten, bool Validate) override;
    HRESULT GetLinkSource(String& DisplayName, int& FileNameLength, String& FullLinkType,
                          String& ShortLinkType) override;
    HRESULT OpenLinkSource() override;
    // The object takes its source's content; a failure goes to the application's handler.
    HRESULT UpdateLink() override;
    // "Break link operation is not supported." (error box, "Link Properties") and E_NOTIMPL.
    HRESULT CancelLink() override;
    HRESULT GetLastUpdate() override { return S_OK; }

private:
    TdaCustomRichEdit* FRichEdit;
    int FPosition;
    std::unique_ptr<TLinkedFile> FOleLink;
    void Store();
};

// The concrete control: unbound (the terminal's help pane), or showing and editing one field of
// a dataset: a memo or blob field as rich text (plain text when it holds no rich text), any other
// field as its text.
class TdaDBRichEdit : public TdaCustomRichEdit {
    DECLARE_CLASS(TdaDBRichEdit, TdaCustomRichEdit)
public:
    explicit TdaDBRichEdit(TComponent* AOwner);
    ~TdaDBRichEdit() override;

    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    const String& DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const String& Value);
    // Unbound: the control's own flag; bound: the link's.
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    // A blob field's content is loaded as soon as the record changes.
    bool AutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool Value);
    TComponent* Controller() const { return FController; }
    void SetController(TComponent* Value);
    TFieldDataLink* DataLink() const { return FDataLink.get(); }

    TField* Field() const override { return FDataLink->Field(); }
    bool IsMemoLoaded() const override { return FMemoLoaded; }
    void LoadMemo() override;
    // The field's content for display: rich text held in the field becomes formatting, anything
    // else shows as plain text. NumPackets limits nothing: the whole blob is read.
    void LoadBlobStart(TField* AField, int NumPackets);
    // The whole blob into the control (rich text, else plain text).
    void CopyRichEditFromBlob(TField* AField);
    // The control's content as rich text into the blob.
    void CopyRichEdittoBlob(TField* AField);
    // The content into another rich edit; a bound control not yet loaded loads the field there.
    void CopyRichEditTo(TCustomRichEdit* Target) override;
    // Another control's content appended at the end.
    void AppendRichEditFrom(TCustomRichEdit* Source);
    // Hands the edited content to the field (the link's update).
    void UpdateData() { UpdateFieldData(); }
    // A new parent shows the field's content afresh.
    void SetParent(TWinControl* AParent) override;

protected:
    bool GetReadOnly() const override;
    void BeginFieldEdit() override;
    void UpdateFieldData() override;
    void Change() override;
    // The control's own actions first, then those on its data source.
    bool ExecuteAction(TBasicAction* Action) override;
    bool UpdateAction(TBasicAction* Action) override;
    void Paint() override;
    // Adds Escape while unmodified, the vertical navigation keys unless they are wanted (and
    // Alt is not held), and Ctrl with Home or End.
    bool HostSeesKey(Word Key, TShiftState Shift) override;
    // The handlers have a key the grid did not take first: what they take, the field never sees.
    // What they let through comes here before the control edits with it.
    void KeyBeforeEditing(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DataChange();
    void EditingChange();

private:
    std::unique_ptr<TFieldDataLink> FDataLink;
    TComponent* FController = nullptr;
    bool FAutoDisplay = true;
    bool FMemoLoaded = false;
    bool FLoadRefused = false; // the field's content could not be shown
    bool FFocused = false;
    // The field's bytes captured while editing begins (DataChange keeps the content when equal).
    TBytes FDataSave;
    bool FHaveDataSave = false;

    bool InGrid() const;
    TBytes FieldBytes() const;
    void LoadFromBytes(const TBytes& Bytes);
    static void Published(TPublisher<TdaDBRichEdit>& P);
};
