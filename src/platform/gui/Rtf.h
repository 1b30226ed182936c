#pragma once
// Rich text as the rich edit keeps it (paragraphs of runs with their attributes), and its reader
// and writer of the published rich text format. No Qt type here: the document is a plain model
// that tests and the data-aware library use without a window.

#include "platform/base/Exceptions.h"
#include "platform/base/Types.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"

#include <memory>
#include <vector>

// A stream that does not start a rich text document, or one whose groups cannot be read.
DECLARE_EXCEPTION(ERtfError, Exception)

// An object embedded in the text, as the object layer stored it: its class and its data (written
// as the object's class and data in rich text), its size in twips, and a text for readers that
// cannot show it. In the document it stands at one position, the character RtfObjectChar, whose
// format carries it.
struct TRtfObject {
    String Class;
    AnsiString Data;
    int Width = 0;
    int Height = 0;
    String Caption;
    bool operator==(const TRtfObject&) const = default;
};
constexpr Char RtfObjectChar = 0xFFFC;
// The class of a picture in the text (written as a picture, not as an object): its Data is the
// picture in PNG or JPEG, its size the size shown in twips. A device-independent bitmap read
// from rich text becomes PNG.
constexpr const Char RtfPictureClass[] = u"Picture";

// A shared, unchanging object; equal when both hold equal objects (or neither holds one).
struct TRtfObjectRef {
    std::shared_ptr<const TRtfObject> Object;
    explicit operator bool() const { return Object != nullptr; }
    const TRtfObject* operator->() const { return Object.get(); }
    bool operator==(const TRtfObjectRef& O) const {
        return Object == O.Object || (Object && O.Object && *Object == *O.Object);
    }
};

// The attributes of a run of characters. Size in points; Color clDefault is the text's default
// colour (written as the automatic colour).
struct TRtfCharFormat {
    String Name = u"Tahoma";
    int Size = 8;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = clDefault;
    // The highlight behind the characters; clNone: none.
    TColor BackColor = clNone;
    // Protected characters change only where the control's protection event allows it.
    bool Protected = false;
    // The object that each RtfObjectChar of the run stands for (other characters ignore it).
    TRtfObjectRef Object;
    bool operator==(const TRtfCharFormat&) const = default;
};

// How a paragraph is numbered (the values are those of the paragraph numbering field).
enum TRtfNumbering {
    rnNone,
    rnBullet,
    rnArabic,
    rnLowerLetter,
    rnUpperLetter,
    rnLowerRoman,
    rnUpperRoman,
    rnSequence
};
// How the number is set off: 0 "1)", 0x100 "(1)", 0x200 "1.", 0x300 "1" alone.
constexpr int rnsParenthesis = 0, rnsParentheses = 0x100, rnsPeriod = 0x200, rnsPlain = 0x300;

// Line spacing rules: single, one and a half, double, at least LineSpacing twips, exactly
// LineSpacing twips, LineSpacing / 20 lines.
enum TRtfLineSpacingRule { rlsSingle, rls15, rlsDouble, rlsAtLeast, rlsExactly, rlsMultiple };

// The attributes of a paragraph; indents, spacing and tab stops in twips (1/1440 inch; 15 twips
// are a pixel at 96 dots per inch). FirstIndent is relative to LeftIndent (negative: a hanging
// first line).
struct TRtfParaFormat {
    TAlignment Alignment = taLeftJustify;
    int LeftIndent = 0;
    int FirstIndent = 0;
    int RightIndent = 0;
    TRtfNumbering Numbering = rnNone;
    int NumberingStyle = rnsPeriod;
    int NumberingStart = 1;
    std::vector<int> Tabs; // ascending, at most MaxTabs
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    TRtfLineSpacingRule LineSpacingRule = rlsSingle;
    int LineSpacing = 0;
    bool Justify = false; // block alignment, shown left aligned
    bool Bullet() const { return Numbering == rnBullet; }
    bool operator==(const TRtfParaFormat&) const = default;
    static constexpr int MaxTabs = 32;
};

struct TRtfRun {
    String Text; // tab as '\t', a line break inside the paragraph as '\v'
    TRtfCharFormat Format;
    bool operator==(const TRtfRun&) const = default;
};

struct TRtfParagraph {
    TRtfParaFormat Format;
    std::vector<TRtfRun> Runs;
    // The format a character typed at the paragraph's end takes when it has no runs.
    TRtfCharFormat EndFormat;
    String Text() const;
    int Length() const;
    // Appends Text in Format, joining it to the last run when that has the same format.
    void Append(const String& Text, const TRtfCharFormat& Format);
    // Drops empty runs and joins neighbours of the same format.
    void Normalize();
};

// The label a numbered paragraph shows: N-th number (from 1) of the list in Format's kind and
// style ("3.", "c)", "(iv)"); a bullet for bullets; empty without numbering.
String NumberingLabel(const TRtfParaFormat& Format, int N);

// A document holds at least one paragraph.
struct TRtfDocument {
    std::vector<TRtfParagraph> Paragraphs{TRtfParagraph{}};
    // The plain text, CR LF between the paragraphs.
    String Text() const;
};

// Reads a rich text document: Bytes must start with "{\rtf". Formatting that the document does
// not set comes from Default. Unknown control words and destinations are passed over; text of a
// missing closing brace at the end is kept; anything after the outermost group is ignored.
// Raises ERtfError for bytes that are not rich text.
TRtfDocument ReadRtf(const AnsiString& Bytes, const TRtfCharFormat& Default = {});
// True when Bytes start (after blanks) as a rich text document does.
bool LooksLikeRtf(const AnsiString& Bytes);
// Plain text as a document: CR LF, CR or LF end a paragraph; every run in Default.
TRtfDocument PlainToDocument(const String& Text, const TRtfCharFormat& Default = {});
// Writes the document as rich text: a font and a colour table, every paragraph followed by \par,
// characters above 127 as \u escapes; 7-bit bytes only.
AnsiString WriteRtf(const TRtfDocument& Doc);
