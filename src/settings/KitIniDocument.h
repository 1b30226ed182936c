#pragma once
// The settings store's INI document: held in memory and written as a whole, in its own shape.
// Loading trims every line, drops empty lines, ";" comments and whatever precedes the first
// section, and re-forms "key = value" as "key=value"; writing puts each section's lines after
// its "[name]" line (a section without lines is left out), an empty line after each section,
// CR LF after every line. Sections and
// keys compare without regard to case; a section exists while it holds a line. A line break
// never reaches the file inside a name or value: the text is cut there (the store escapes
// values that must keep theirs).

#include "platform/base/KeyIndex.h"
#include "platform/base/Streams.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

class TEncoding;

class TKitIniDocument {
public:
    void Clear();

    // A byte-order mark selects the encoding (kept for writing back, with its mark); without
    // one UTF-8 is read, or Windows-1252 when the bytes are no UTF-8, kept for writing back
    // while it holds every character and its bytes are no UTF-8 (else UTF-8: the file reads
    // back as the text written). Read errors raise.
    void LoadFromFile(const String& FileName);
    // The whole document, replacing the file in one step; EFCreateError on failure, the file
    // then as it was. The text written becomes the text read: what the document holds is then
    // places in it rather than a copy beside it.
    void SaveToFile(const String& FileName);
    AnsiString SaveToBytes() const;

    // The lines of the document as written, CR LF between them; setting parses lines.
    String Text() const;
    AnsiString Utf8Text() const;
    void SetText(const String& Value);
    void SetUtf8Text(AnsiString Value);
    // The text, in UTF-8, last set, loaded or saved (empty after Clear): the lines not written
    // since are places in it, so it stays as it was read.
    std::string_view TextRead() const { return FTextBlock.Size() > 0 ? FTextBlock.View() : FTextSet; }
    TEncoding* Encoding() const { return FEncoding; }
    void SetEncoding(TEncoding* Value);

    bool SectionExists(const String& Section) const;
    bool ValueExists(const String& Section, const String& Key) const;
    // The text after the first "=" of the key's line; Default when there is none.
    String ReadString(const String& Section, const String& Key, const String& Default) const;
    // Replaces the key's line in place, or appends it to its section, or appends the section.
    // A name or value holding U+0000 is refused (EKitException), as SetText refuses such text.
    void WriteString(const String& Section, const String& Key, const String& Value);
    bool DeleteKey(const String& Section, const String& Key);
    bool EraseSection(const String& Section);
    // Erases every section whose name the predicate accepts; the number erased.
    int EraseSections(const std::function<bool(const String& Name)>& Predicate);
    // Section names in document order.
    std::vector<String> SectionNames() const;
    // The keys of the section's "key=value" lines, in order.
    std::vector<String> SectionKeys(const String& Section) const;

    // This document (another writer's) with what Mine changed since Base taken in: keys Mine
    // added, changed or removed; everything else stays as it is here. A section that holds a
    // list (it has a "Count" key) is taken whole when Mine changed it, so that its items stay
    // one list.
    void MergeChanges(const TKitIniDocument& Base, const TKitIniDocument& Mine);

private:
    // The document costs little more than its text: a line read, or a section's name read, is
    // the place where it starts in the text (UTF-8, trimmed start), its end and its "=" found
    // again when asked for; one written owns its text in FOwned and its place has OwnedBit set.
    // A string, or a list, for each line or section cost a large file several times its size.
    using TPlace = uint32_t;
    static constexpr TPlace OwnedBit = 0x80000000u;
    static constexpr uint32_t NoEq = UINT32_MAX;
    // A slot of FLines no section uses: room a section that was moved may grow into.
    static constexpr TPlace FreeSlot = UINT32_MAX;
    struct TOwned {
        AnsiString Text; // "key=value", or a section's name
        uint32_t Eq = NoEq;
    };
    // A section's lines are the stretch [First, First + Count) of FLines; one that grows where
    // another follows moves to the end, with room to grow.
    struct TSection {
        TPlace Name = 0;
        uint32_t First = 0;
        uint32_t Count = 0;
    };

    // Sections of more lines than this get an index of their keys; fewer are walked at less cost
    // than an index takes for each of many small sections.
    static constexpr size_t SmallSection = 8;
    static AnsiString FoldKey(const String& Key);
    static void RefuseNul(StringView Text);
    // The file's bytes for the composed text, and the encoding they are in.
    AnsiString Encode(const AnsiString& Composed, TEncoding*& Used) const;
    std::string_view LineAt(size_t Start) const;
    std::string_view NameOf(TPlace L) const;
    std::string_view ValueOf(TPlace L) const;
    bool HasValue(TPlace L) const;
    std::string_view SectionName(const TSection& S) const;
    std::optional<size_t> Find(const String& Section) const;
    std::optional<size_t> FindLine(size_t Section, const String& Key) const; // within the section
    const TPlace* LinesOf(const TSection& S) const { return FLines.data() + S.First; }
    TPlace* LinesOf(const TSection& S) { return FLines.data() + S.First; }
    size_t AddSection(TPlace Name, std::string_view Text);
    void AppendLine(size_t Section, TPlace Line);
    void IndexKeys(size_t Section);
    void Reindex();
    void Compact();
    TPlace Own(std::string_view Text, uint32_t Eq);
    void SetLine(TPlace& L, std::string_view Name, std::string_view Value); // the line then owns its text
    void Free(TPlace L);
    // The text of the document, and with Adopt the places of what reads back as it stands moved
    // into it (after it was written).
    AnsiString Compose() const;
    void Adopt(AnsiString Written);
    // Places the sections and lines of the text read.
    void Parse();

    // The text read, UTF-8: as a file held it (from past its byte-order mark), in the block it was
    // read into, or the text set or written. One of them is empty.
    TReadBlock FTextBlock;
    AnsiString FTextSet;
    std::vector<TOwned> FOwned;
    std::vector<uint32_t> FFree; // FOwned's unused places
    std::vector<TSection> FSections;
    std::vector<TPlace> FLines;
    // Slots of FLines freed since they were last compacted (a free slot taken again is still
    // counted): each was freed by work at least as large, so compacting when they are half of
    // them costs that work again at most.
    size_t FDead = 0;
    TKeyIndex FIndex;                              // folded name -> section
    std::unordered_map<uint32_t, TKeyIndex> FKeys; // section -> folded key -> line in it
    TEncoding* FEncoding = nullptr;                // null: the system code page, no mark
};
