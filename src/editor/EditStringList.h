#pragma once
// The line buffer of an editor: UTF-16 lines with, per line, the highlighter's state at its end
// and cached display facts (expanded length, tab flags, character offset), and the line-break
// format of its file. Every structural change is reported through six events.

#include "editor/CodeEditTypes.h"
#include "editor/CodeEditTextHelpers.h"

#include "platform/base/Lists.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

DECLARE_EXCEPTION(ECodeEditStringList, ECodeError)

// How lines end in the file: CR LF, LF, CR, or U+2028 LINE SEPARATOR.
DECLARE_ENUM(TCodeEditFileFormat, Byte, sffDos, sffUnix, sffMac, sffUnicode)

DECLARE_ENUM(TCodeEditStringFlag, Byte, sfHasTabs, sfHasNoTabs, sfExpandedLengthUnknown)
using TCodeEditStringFlags = TSet<TCodeEditStringFlag>;

// The highlighter's state at the end of a line, opaque to the buffer.
using TCodeEditRange = std::intptr_t;
// What a new line holds: no highlighter state equals it, so the first scan treats the line as changed.
constexpr TCodeEditRange CodeEditRangeUnknown = -1;

using TStringListChangeEvent = std::function<void(TObject* Sender, int Index, int Count)>;
// Takes a tab-expanded line and returns it with filler characters after each double-width glyph.
using TExpandAtWideGlyphsFunc = std::function<String(const String& S)>;

// A unit as LoadedRunBytes gives it: ASCII as itself, any other unit as a byte from 0x80 up, so
// that units that are equal give equal bytes, and an ASCII byte stands for that unit only.
constexpr char LoadedByteOf(Char C) {
    return char(C < 0x80 ? C : 0x80 | (C & 0x7F));
}

// A stamp no list of the process had before.
std::uint64_t NextChangeStamp();

// The text separating lines in a file of that format.
const String& LineSeparatorOf(TCodeEditFileFormat Format);

class TCodeEditStringList : public TStrings {
    DECLARE_CLASS(TCodeEditStringList, TStrings)

public:
    // Without a wide-glyph function every character takes one column.
    explicit TCodeEditStringList(TExpandAtWideGlyphsFunc AExpandAtWideGlyphsFunc = nullptr);
    ~TCodeEditStringList() override;
    TCodeEditStringList(const TCodeEditStringList&) = delete;
    TCodeEditStringList& operator=(const TCodeEditStringList&) = delete;

    // Line indexes are 0-based. Bad indexes raise ECodeEditStringList "Invalid stringlist index %d".
    int Add(const String& S) override;
    void AddStrings(const TStrings* Strings) override;
    void Clear() override;
    void Delete(int Index) override;
    // Deletes up to NumLines lines from Index on; NumLines <= 0 does nothing.
    void DeleteLines(int Index, int NumLines);
    void Exchange(int Index1, int Index2) override;
    void Insert(int Index, const String& S) override;
    // NumLines empty lines before Index (0..Count); NumLines <= 0 does nothing.
    void InsertLines(int Index, int NumLines);
    void InsertStrings(int Index, const TStrings* NewStrings);
    // NewText split at CR LF, CR or LF.
    void InsertText(int Index, const String& NewText);
    // Below Count raises EListError "Stringlist capacity cannot be smaller than count".
    void SetCapacity(int Value) override;

    // Loading splits at CR, LF, CR LF and U+2028 and detects the file format; saving joins the
    // lines with the file format's separator.
    void LoadFromStream(TStream* Stream, TEncoding* Encoding = nullptr) override;
    void SaveToStream(TStream* Stream, TEncoding* Encoding = nullptr) override;

    // Line Index where it lies, valid until the list changes; empty outside the list. Not
    // NUL-terminated.
    std::u16string_view LineView(int Index) const {
        return size_t(Index) < FList.size() ? TextOf(FList[size_t(Index)]) : std::u16string_view();
    }

    // Whether lines Line..Last (0-based, in the list) lie in order in one piece of memory with
    // their breaks between them: lines of a loaded file none of which has been changed, inserted
    // or swapped, nor lies among lines that were. Text is then the piece from the first of them with text to
    // the end of the last one with text (empty when all are empty); it may also hold text of lines deleted
    // since. Where it does not hold, a reader takes the lines one by one.
    bool LoadedRun(int Line, int Last, std::u16string_view& Text) const;
    // The last line K up to Last for which LoadedRun(Line, K) holds, Line - 1 when line Line is
    // itself among the changed ones: an edit leaves the loaded lines before and after it whole.
    int LoadedRunLast(int Line, int Last) const;
    // The line among Line..Last whose text holds P, a position in LoadedRun(Line, Last); -1 when
    // P lies between lines.
    int LineOfLoadedRun(int Line, int Last, const Char* P) const;
    // Run, a piece LoadedRun handed over, one byte a unit (LoadedByteOf), at the same offsets, for
    // the byte routines that scan half as much memory; made with the loaded text and kept as long
    // as a line lies in it. False when Run is no such piece.
    bool LoadedRunBytes(std::u16string_view Run, std::string_view& Bytes) const;
    // The byte (LoadedByteOf) that every line break of the file's format ends with: counted in
    // LoadedRunBytes from one line's text on, they tell how many lines further on a place lies,
    // while no line was taken out or put in since the file was loaded.
    char LoadedBreakByte() const {
        return FFileFormat == sffMac ? '\r' : FFileFormat == sffUnicode ? LoadedByteOf(u'\u2028') : '\n';
    }
    // Whether the breaks in a loaded piece tell its lines exactly: every line break of the loaded
    // text holds the byte Break (LoadedByteOf), no other unit gives that byte, and no line was put
    // in or taken out since. Counted in LoadedRunBytes from the first line with text of a piece
    // LoadedRun handed over, they then give the line of any place in its lines.
    bool LoadedBreaksCountLines(char& Break) const {
        Break = FLoadedBreak;
        return FLoadedBreaksCount;
    }
    // Starts bringing what LineView(Index) reads into the cache, for a reader that gets there soon.
    void PrefetchLine(int Index) const {
        if (size_t(Index) < FList.size()) __builtin_prefetch(&FList[size_t(Index)]);
    }
    // Whether the text of line Index holds the Len units from P.
    bool LoadedLineHolds(int Index, const Char* P, size_t Len) const {
        if (size_t(Index) >= FList.size()) return false;
        const TCodeEditStringRec& Rec = FList[size_t(Index)];
        return Rec.FText && Rec.FText <= P && P + Len <= Rec.FText + Rec.FLength;
    }
    // Different after every change of the lines, and never the same for two lists of the process:
    // a reader that keeps positions in the text knows from it that they still hold.
    std::uint64_t ChangeStamp() const { return FChangeStamp; }

    // All lines joined by Separators, nothing after the last one.
    String GetSeparatedText(const String& Separators) const;

    TCodeEditFileFormat FileFormat() const { return FFileFormat; }
    // Also sets LineBreak to the format's separator.
    void SetFileFormat(TCodeEditFileFormat Value);
    // Saving puts one more separator after the last line; loading then takes a final line
    // break as the end of the last line rather than the start of an empty one.
    bool AppendNewLineAtEOF() const { return FAppendNewLineAtEOF; }
    void SetAppendNewLineAtEOF(bool Value) { FAppendNewLineAtEOF = Value; }
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    // The display lengths depend on the font (wide glyphs): they are worked out again.
    void FontChanged();

    // Outside 0..Count-1: 0. A line past those whose state is known is worked out first, with
    // every line before it, by the scanner if there is one.
    TCodeEditRange LineRange(int Index) const;
    void SetLineRange(int Index, TCodeEditRange ARange);
    // Works out the state at the end of line Index from the state at the end of the line before
    // (ignored for the first line); false when it cannot (no highlighter).
    using TRangeScanner = std::function<bool(int Index, TCodeEditRange Before, TCodeEditRange& After)>;
    void SetRangeScanner(TRangeScanner Scanner) { FRangeScanner = std::move(Scanner); }
    // Lines 0..RangesKnown()-1 hold their end states; a text loaded anew holds none, so that
    // opening a file scans only the lines that are shown. Lines put in or taken out within the
    // known ones move the mark with them.
    int RangesKnown() const { return FRangesKnown; }
    void ForgetRanges() { FRangesKnown = 0; }
    // Outside 0..Count-1: empty / 0.
    String ExpandedLine(int Index) const;
    int ExpandedLineLength(int Index) const;
    int LengthOfLongestLine() const;
    int LineCharLength(int Index) const;
    // Characters in all lines before Index, line breaks not counted.
    int LineCharIndex(int Index) const;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    TNotifyEvent OnCleared;
    TStringListChangeEvent OnDeleted;
    TStringListChangeEvent OnInserted;
    TStringListChangeEvent OnPutted;

protected:
    String Get(int Index) const override;
    void Put(int Index, const String& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    int GetCount() const override { return static_cast<int>(FList.size()); }
    int GetCapacity() const override { return FCapacity; }
    String GetTextStr() const override;
    void SetTextStr(const String& Value) override;
    void SetUpdateState(bool Updating) override;
    void AdoptLoadedText(String&& Text) override;

    virtual void DoDeleted(int Index, int NumLines);
    virtual void DoInserted(int Index, int NumLines);
    virtual void DoPutted(int Index, int NumLines);
    virtual void DoCleared();

private:
    // Kept small: a loaded file has one per line. A loaded line's text stays in the shared block
    // of the whole text until the line is changed; then the line gets an array of its own.
    struct TCodeEditStringRec {
        const Char* FText = nullptr; // nullptr for an empty line
        int FLength = 0;
        // The caches, filled while the buffer is read.
        mutable int FExpandedLength = -1;
        mutable int FCharIndex = 0;
        // A set's mask rather than the set, which takes eight bytes.
        mutable Byte FFlagBits = Byte(TCodeEditStringFlags{sfExpandedLengthUnknown}.ToInt());
        bool FOwnsText = false;

        TCodeEditStringFlags Flags() const { return TCodeEditStringFlags::FromInt(FFlagBits); }
        void SetFlags(TCodeEditStringFlags Value) const { FFlagBits = Byte(Value.ToInt()); }
    };
    static_assert(sizeof(TCodeEditStringRec) <= 3 * sizeof(void*), "one record a line, kept small");

    static std::u16string_view TextOf(const TCodeEditStringRec& Rec) {
        return {Rec.FText, size_t(Rec.FLength)};
    }
    // A record holding a copy of S; the copy is freed with ReleaseText.
    static TCodeEditStringRec MakeRec(const String& S);
    // Frees the line's own text, or lets go of its share of the block.
    void ReleaseText(TCodeEditStringRec& Rec);
    void ReleaseLines(int Index, int Count);
    // Takes Text as the shared block and makes its lines the list's lines.
    void AdoptText(String&& Text);
    [[noreturn]] static void IndexError(int Index);
    void CheckIndex(int Index) const;
    // Room for one more line, grown by the buffer's own steps.
    void Grow();
    void Reallocate(int NewCapacity);
    // Tab-expanded text of a line, filling its display caches.
    String ExpandString(int Index) const;
    // The same caches where unknown, without making the text where it needs no expanding.
    void MeasureExpanded(int Index) const;
    void InvalidateDisplayCaches();
    void InvalidateIndexes() const;
    // The file format that the kinds of line break met in a text stand for.
    void SetFileFormatFromBreaks(bool HasCR, bool HasLF, bool HasLineSeparator);
    // Takes lines First..Last into the range of changed lines.
    void MarkEdited(int First, int Last);
    // Moves the range of changed lines over Count lines put in or taken out at Index.
    void EditedLinesInserted(int Index, int Count);
    void EditedLinesDeleted(int Index, int Count);

    std::vector<TCodeEditStringRec> FList;
    // The lines' objects and end states, beside the records for the lines from the first on that
    // has one set: most lists have no object, and a file loaded anew has its states worked out
    // only as far as it is shown. A line past their end has none (nullptr, CodeEditRangeUnknown).
    std::vector<TObject*> FObjects;
    mutable std::vector<TCodeEditRange> FRanges;
    // The side vectors follow lines put in, taken out and swapped.
    void SideLinesInserted(int Index, int Count);
    void SideLinesDeleted(int Index, int Count);
    void SideLinesExchanged(int Index1, int Index2);
    void SetRangeOf(int Index, TCodeEditRange Range) const;
    TCodeEditRange RangeOf(int Index) const {
        return size_t(Index) < FRanges.size() ? FRanges[size_t(Index)] : CodeEditRangeUnknown;
    }
    String FBlock;
    // Lines whose text is still in FBlock; the block is freed when none is left.
    int FBlockLines = 0;
    // Every line changed, inserted with text or swapped since the load lies in FEditedFirst..
    // FEditedLast (none when First > Last); the lines before and after lie in the block in order,
    // so that LoadedRun hands over the pieces either side of an edit.
    int FEditedFirst = 0;
    int FEditedLast = -1;
    // What LoadedBreaksCountLines tells.
    bool FLoadedBreaksCount = false;
    char FLoadedBreak = '\n';
    // FBlock one byte a unit (LoadedRunBytes), made with it.
    std::unique_ptr<char[]> FBlockBytes;
    int FCapacity = 0;
    TCodeEditFileFormat FFileFormat = sffDos;
    bool FAppendNewLineAtEOF = false;
    TExpandTabsWithFlagFunc FConvertTabsProc;
    mutable int FIndexOfLongestLine = -1;
    int FTabWidth = 8;
    TExpandAtWideGlyphsFunc FExpandAtWideGlyphsFunc;
    mutable bool FCharIndexesAreValid = false;
    mutable std::uint64_t FChangeStamp = NextChangeStamp();
    bool FStreaming = false;
    TRangeScanner FRangeScanner;
    mutable int FRangesKnown = 0;
};
