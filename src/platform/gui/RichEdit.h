#pragma once
// The rich edit: formatted text (paragraphs of runs with font name, size, style and colour;
// paragraph alignment, indents and bullets) that the control keeps in its own document, lays out
// and paints through its canvas, and reads and writes as rich text or plain text.
//
// Positions (SelStart, SelLength) count one character for each paragraph break, as the rich edit
// has always done; Text and Lines use CR LF between the paragraphs.

#include "platform/base/Lists.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Rtf.h"
#include "platform/gui/StdCtrls.h"

#include <functional>
#include <memory>
#include <vector>

class TCustomRichEdit;

DECLARE_ENUM(TAttributeType, Byte, atSelected, atDefaultText)
DECLARE_ENUM(TNumberingStyle, Byte, nsNone, nsBullet)
DECLARE_ENUM(TSearchType, Byte, stWholeWord, stMatchCase)
using TSearchTypes = TSet<TSearchType>;
// What happened on a detected link: the mouse went down, up, or moved over it.
DECLARE_ENUM(TLinkAction, Byte, laMouseDown, laMouseUp, laMouseMove)

// A user or program change touches protected characters in [StartPos, EndPos); the change
// happens only when the handler sets AllowChange (it starts False).
using TRichEditProtectChange =
    std::function<void(TObject* Sender, int StartPos, int EndPos, bool& AllowChange)>;
// The mouse acted on a detected link at [Start, Start + Length).
using TRichEditLinkEvent =
    std::function<void(TObject* Sender, TLinkAction Action, TMouseButton Button, int Start, int Length)>;

// The character attributes of the selection (atSelected: those of its first character; set:
// applied to the whole selection, or to what is typed next at the caret) or of the whole text
// (atDefaultText: the format of new text; set: applied to every character).
class TTextAttributes : public TPersistent {
    DECLARE_CLASS(TTextAttributes, TPersistent)
public:
    TTextAttributes(TCustomRichEdit* AOwner = nullptr, TAttributeType AType = atSelected)
        : FRichEdit(AOwner), FType(AType) {}
    String Name() const;
    void SetName(const String& Value);
    int Size() const; // points
    void SetSize(int Value);
    TFontStyles Style() const;
    void SetStyle(const TFontStyles& Value);
    TColor Color() const;
    void SetColor(TColor Value);
    // The highlight behind the text; clNone: none.
    TColor BackColor() const;
    void SetBackColor(TColor Value);
    bool Protected() const;
    void SetProtected(bool Value);
    // All attributes at once, and a change of some of them.
    TRtfCharFormat Format() const { return Get(); }
    void ChangeFormat(const std::function<void(TRtfCharFormat&)>& Change);
    // From a TFont or another TTextAttributes.
    void Assign(TPersistent* Source) override;

private:
    TCustomRichEdit* FRichEdit;
    TAttributeType FType;
    TRtfCharFormat Get() const;
    template <class F> void Set(F Change);
};

// The paragraph attributes of the paragraphs the selection touches (read: the first one's).
// Indents in pixels at 96 dots per inch.
class TParaAttributes : public TPersistent {
    DECLARE_CLASS(TParaAttributes, TPersistent)
public:
    explicit TParaAttributes(TCustomRichEdit* AOwner = nullptr) : FRichEdit(AOwner) {}
    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    int FirstIndent() const;
    void SetFirstIndent(int Value);
    int LeftIndent() const;
    void SetLeftIndent(int Value);
    int RightIndent() const;
    void SetRightIndent(int Value);
    TNumberingStyle Numbering() const;
    void SetNumbering(TNumberingStyle Value);
    // Tab stops in pixels at 96 dots per inch.
    int TabCount() const { return static_cast<int>(Get().Tabs.size()); }
    int Tab(int Index) const;
    // All attributes at once (twips), and a change of some of them.
    TRtfParaFormat Format() const { return Get(); }
    void ChangeFormat(const std::function<void(TRtfParaFormat&)>& Change);
    void Assign(TPersistent* Source) override;

private:
    TCustomRichEdit* FRichEdit;
    TRtfParaFormat Get() const;
    template <class F> void Set(F Change);
};

// The paragraphs of a rich edit as lines. Count leaves out an empty last paragraph; Put replaces
// a paragraph's text (in the format of its first character); Insert past the end appends; a
// stream or file is read as rich text when it starts as one (and PlainText is off), otherwise
// as plain text; saving writes rich text unless PlainText is set.
class TRichEditStrings : public TStrings {
    DECLARE_CLASS(TRichEditStrings, TStrings)
public:
    explicit TRichEditStrings(TCustomRichEdit* AOwner = nullptr) : FRichEdit(AOwner) {}
    void Clear() override;
    void Delete(int Index) override;
    void Insert(int Index, const String& S) override;
    void LoadFromStream(TStream* Stream, TEncoding* Encoding = nullptr) override;
    void SaveToStream(TStream* Stream, TEncoding* Encoding = nullptr) override;

protected:
    String Get(int Index) const override;
    void Put(int Index, const String& S) override;
    int GetCount() const override;
    String GetTextStr() const override;
    void SetTextStr(const String& Value) override;
    void SetUpdateState(bool Updating) override;

private:
    TCustomRichEdit* FRichEdit;
};

// A page's share of the text (what printing and print previews lay out): the text from From
// (up to To; -1: the end) is laid out for a device of the given resolution into Rect, and, when
// rendered, drawn on Canvas in that device's pixels. Rect and PageRect are in twips (1/1440
// inch) from the canvas's corner; PageRect is the whole sheet.
struct TRichFormatRange {
    TCanvas* Canvas = nullptr;
    int PixelsPerInchX = 96;
    int PixelsPerInchY = 96;
    TRect Rect;
    TRect PageRect;
    int From = 0;
    int To = -1;
};

class TCustomRichEdit : public TCustomControl {
    DECLARE_CLASS(TCustomRichEdit, TCustomControl)
public:
    explicit TCustomRichEdit(TComponent* AOwner);
    ~TCustomRichEdit() override;

    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* Value) { FLines->Assign(Value); }
    // Lines are read and written without formatting.
    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool Value) { FPlainText = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // 0: no limit; typing and pasting stop there, text set in code is kept whole.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value) { FMaxLength = Value; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    int SelStart() const { return std::min(FAnchor, FCaret); }
    void SetSelStart(int Value);
    int SelLength() const { return std::abs(FCaret - FAnchor); }
    void SetSelLength(int Value);
    String SelText() const;
    // Replaces the selection by Value (line breaks start paragraphs) in the selection's format.
    void SetSelText(const String& Value);
    void SelectAll();
    void ClearSelection() { SetSelText(String()); }
    void Clear();
    // The number of positions (paragraph breaks count one).
    int GetTextLen() const;

    TTextAttributes* SelAttributes() const { return FSelAttributes.get(); }
    void SetSelAttributes(TTextAttributes* Value) { FSelAttributes->Assign(Value); }
    TTextAttributes* DefAttributes() const { return FDefAttributes.get(); }
    void SetDefAttributes(TTextAttributes* Value) { FDefAttributes->Assign(Value); }
    TParaAttributes* Paragraph() const { return FParagraph.get(); }

    // The whole document, and replacing it (the selection goes to the start; not undoable).
    const TRtfDocument& Document() const { return FDoc; }
    void SetDocument(const TRtfDocument& Doc);
    // Bytes in: rich text when Rtf (ERtfError when they are not), else plain text in Encoding
    // (null: the one rule of bytes with no encoding named, DecodeText, which refuses no bytes);
    // Selection replaces the selection instead of everything.
    void StreamIn(const AnsiString& Bytes, bool Rtf, bool Selection, TEncoding* Encoding = nullptr);
    // Bytes out: rich text or plain text (CR LF between paragraphs, in Encoding; null: UTF-8
    // without a mark), of the whole text or only the selection.
    AnsiString StreamOut(bool Rtf, bool Selection, TEncoding* Encoding = nullptr) const;
    // The position where a paragraph starts (-1 for none).
    int PositionOfLine(int Para) const {
        return Para >= 0 && Para < static_cast<int>(FDoc.Paragraphs.size()) ? PositionOf(Para, 0) : -1;
    }
    // The format of text that has no format of its own: the control's font.
    TRtfCharFormat DefaultFormat() const;

    // The first match of Text in [StartPos, StartPos + Length) (Length -1: to the end) or, not
    // Down, the last one that starts there; -1 when there is none.
    int FindText(const String& Text, int StartPos, int Length, TSearchTypes Options, bool Down = true) const;
    // The text of the positions [From, To), one CR for each paragraph break.
    String TextRange(int From, int To) const;

    // Addresses in the text (a scheme such as "https:" or "mailto:", or "www.") are shown as
    // links and report the mouse through OnLink.
    bool AutoURLDetect() const { return FAutoURLDetect; }
    void SetAutoURLDetect(bool Value);
    // The detected link that holds the character at Pos.
    bool LinkAt(int Pos, int& Start, int& Length) const;
    // The character under a client point (-1: none).
    int CharFromPos(int X, int Y);

    void CutToClipboard();
    void CopyToClipboard() const;
    // Rich text when the clipboard holds it, else plain text.
    void PasteFromClipboard();
    // Something the control can paste is on the clipboard.
    bool CanPasteFromClipboard() const;

    // Undo and redo of text and format changes, one step for each change (consecutive typing is
    // one step). Replacing the whole document forgets them; a read-only control keeps its text.
    bool CanUndo() const { return !FUndo.empty() && !FReadOnly; }
    bool CanRedo() const { return !FRedo.empty() && !FReadOnly; }
    void Undo();
    void Redo();

    // Lays out (and, Render, draws) the lines of Range that fit into its rectangle, always at
    // least one, wrapped to its width; answers the position of the first character left over
    // (the range's end when all fitted). Laid-out paragraphs are kept for the next call until
    // FreeFormatRange or a change of the text.
    int FormatRange(const TRichFormatRange& Range, bool Render);
    void FreeFormatRange() const;

    TNotifyEvent OnChange;
    TNotifyEvent OnSelectionChange;
    TRichEditProtectChange OnProtectChange;
    TRichEditLinkEvent OnLink;

protected:
    friend class TTextAttributes;
    friend class TParaAttributes;
    friend class TRichEditStrings;

    virtual void Change();
    virtual void SelectionChange();
    // Asks OnProtectChange (a protected range changes only when it allows).
    virtual bool ProtectChange(int StartPos, int EndPos);
    virtual void LinkNotify(TLinkAction Action, TMouseButton Button, int Start, int Length);
    void Paint() override;
    void CreateParams(TCreateParams& Params) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    // A key the handlers let through, before the control edits with it: a subclass that must
    // make itself editable first, or take the key, does it here.
    virtual void KeyBeforeEditing(Word&, TShiftState) {}
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void WMGetDlgCode(TWMGetDlgCode& Message) override;
    void WMSize(TWMSize& Message) override;
    void CMFontChanged(TMessage& Message) override;
    // EM_SETRECT and EM_SETRECTNP (LParam const TRect*, client coordinates, null: the default
    // area) set the formatting rectangle, which may reach past the client area (the text then
    // wraps at its width); EM_GETRECT (LParam TRect*) answers it. A resize keeps it.
    void DefaultHandler(TMessage& Message) override;
    void DoEnter() override;
    void DoExit() override;
    String GetText() const override;
    void SetTextValue(const String& Value) override;

    // Edits the document: replaces positions [From, To) by Doc's paragraphs (the first joins the
    // paragraph at From, the last the one at To); the caret goes after them. User: the change
    // is the user's (Modified, MaxLength apply).
    // A change that touches protected characters happens only when ProtectChange allows it.
    void ReplaceRange(int From, int To, const TRtfDocument& Doc, bool User);
    // The change of [From, To) needs no leave, or has it.
    bool MayChange(int From, int To);
    // The paragraph and offset of a position.
    void Locate(int Pos, int& Para, int& Offset) const;
    int PositionOf(int Para, int Offset) const;
    // The document part [From, To) as a document of its own.
    TRtfDocument Slice(int From, int To) const;
    // Applies Change to the character formats of [From, To).
    template <class F> void FormatRange(int From, int To, F Change);
    // The text layout was changed: lines are laid out afresh before the next paint.
    void InvalidateLayout();
    // Keeps the document as it is for Undo, before a change.
    void SaveUndo();

private:
    // One line of the laid-out text: its pieces in one format each.
    struct TPiece {
        int Start; // position in the paragraph
        String Text;
        int X, Width;
        TRtfCharFormat Format;
    };
    struct TLine {
        int Para;
        int Start, End; // offsets in the paragraph
        int Top, Height, Ascent;
        int Left;   // where the line's text starts (indent, bullet, alignment)
        bool First; // the paragraph's first line (draws the bullet)
        std::vector<TPiece> Pieces;
        String Label; // the number or bullet of a first line
    };

    TRtfDocument FDoc;
    std::unique_ptr<TRichEditStrings> FLines;
    std::unique_ptr<TTextAttributes> FSelAttributes;
    std::unique_ptr<TTextAttributes> FDefAttributes;
    std::unique_ptr<TParaAttributes> FParagraph;
    TRtfCharFormat FInsertFormat; // what typing at an empty selection inserts
    bool FHasInsertFormat = false;
    int FAnchor = 0;
    int FCaret = 0;
    bool FPlainText = false;
    bool FReadOnly = false;
    bool FWordWrap = true;
    bool FHideSelection = true;
    bool FWantTabs = false;
    bool FWantReturns = true;
    TScrollStyle FScrollBars = StdCtrls::ssNone;
    TBorderStyle FBorderStyle = Controls::bsSingle;
    int FMaxLength = 0;
    bool FModified = false;
    bool FSelecting = false; // the left button is held down
    bool FAutoURLDetect = false;
    int FLinkDown = -1; // where the left button went down on a link
    int FTopY = 0;      // pixels scrolled away at the top
    TRect FFormatRect;  // set with EM_SETRECT; empty: the client area less a small margin
    int FUpdating = 0;
    struct TUndoStep {
        TRtfDocument Doc;
        int Anchor, Caret;
    };
    std::vector<TUndoStep> FUndo, FRedo;
    // What WM_CUT and WM_PASTE do.
    void WMCut();
    void WMPaste();
    int FTypedEnd = -1;      // where the last typed text ended: typing on there adds to its step
    bool FMergeUndo = false; // the change joins the last step
    void RestoreUndo(std::vector<TUndoStep>& From, std::vector<TUndoStep>& To);
    std::vector<TLine> FLayout;
    bool FLayoutValid = false;
    // The paragraph that FormatRange laid out last.
    struct TPageCache {
        int Para = -1, Number = 0, Left = 0, Width = 0, Dpi = 0;
        int After = 0; // the height of the paragraph with its spacing
        std::vector<TLine> Lines;
    };
    mutable TPageCache FPageCache;
    // Lays out paragraph Para (numbered Number) for a text area Width pixels wide at AreaLeft on
    // a device of Dpi dots per inch, its lines from Y down into Out; answers the Y below it.
    int LayoutParagraph(int Para, int Number, int AreaLeft, int Width, int Y, int Dpi, bool Wrap,
                        std::vector<TLine>& Out) const;
    // The number of paragraph Para when the one before it had Previous.
    int NextNumber(int Para, int Previous) const;
    const std::vector<TLine>& PageLines(int Para, int Left, int Width, int Dpi) const;
    // Draws a laid-out line (not the selection) moved DX to the right with its top at Top.
    void DrawLine(TCanvas* C, const TLine& L, int DX, int Top, int Dpi) const;

    void SetSelection(int Anchor, int Caret);
    TRtfCharFormat FormatAt(int Pos) const;
    void EnsureLayout();
    TRect TextArea() const;
    int LineOfPos(int Pos) const;
    int PosFromPoint(int X, int Y);
    // The position of the embedded object under a client point (-1: none).
    int ObjectFromPos(int X, int Y);
    TPoint CaretPoint();
    void ScrollCaretIntoView();
    void InsertTyped(const String& S);
    void DeleteTyped(bool Forward, bool Word);
    // What a character that reached the window does to the text.
    void TypeChar(Char Key);

    static void Published(TPublisher<TCustomRichEdit>& P);
};

class TRichEdit : public TCustomRichEdit {
    DECLARE_CLASS(TRichEdit, TCustomRichEdit)
public:
    using TCustomRichEdit::TCustomRichEdit;
};

void RegisterRichEditClasses();
