#pragma once
// The settings store's INI document: held in memory and written as a whole, in its own shape.
// Loading trims every line, drops empty lines, ";" comments and whatever precedes the first
// section, and re-forms "key = value" as "key=value"; writing puts each section's lines after
// its "[name]" line (a section without lines is left out), an empty line after each section,
// CR LF after every line. Sections and
// keys compare without regard to case; a section exists while it holds a line. A line break
// never reaches the file inside a name or value: the text is cut there (the store escapes
// values that must keep theirs).

#include "platform/base/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TEncoding;

class TKitIniDocument {
public:
    void Clear();

    // A byte-order mark selects the encoding (kept for writing back, with its mark); without
    // one UTF-8 is read, or Windows-1252 when the bytes are no UTF-8. Read errors raise.
    void LoadFromFile(const String& FileName);
    // The whole document, replacing the file in one step; EFCreateError on failure, the file
    // then as it was.
    void SaveToFile(const String& FileName) const;
    AnsiString SaveToBytes() const;

    // The lines of the document as written, CR LF between them; setting parses lines.
    String Text() const;
    // The same text in UTF-8, built without the UTF-16 text: the copy a store keeps to merge with.
    AnsiString Utf8Text() const;
    void SetText(String Value);
    // The text last set or loaded (empty after Clear): the lines not written since are places in
    // it, so it stays as it was read.
    const String& TextRead() const { return FText; }
    TEncoding* Encoding() const { return FEncoding; }
    void SetEncoding(TEncoding* Value);

    bool SectionExists(const String& Section) const;
    bool ValueExists(const String& Section, const String& Key) const;
    // The text after the first "=" of the key's line; Default when there is none.
    String ReadString(const String& Section, const String& Key, const String& Default) const;
    // Replaces the key's line in place, or appends it to its section, or appends the section.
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
    // A line read is a stretch of the text read (FText), its key and value trimmed when asked
    // for; a line written owns its text ("key=value") in FOwned. A string or two for each line
    // cost a large file several times its size.
    static constexpr uint32_t NoEq = UINT32_MAX;
    static constexpr uint32_t Owned = UINT32_MAX;
    struct TLine {
        uint32_t Start = 0;  // in FText; the index in FOwned when Length is Owned
        uint32_t Length = 0; //   (trimmed)
        uint32_t Eq = NoEq;  // the first '=' in the line's text
        bool HasValue() const { return Eq != NoEq; }
    };
    // Folded keys to places (a section, a line), four bytes a slot: the key itself is not kept but
    // read from the place it names when a probe compares, since a copy of each key cost a large
    // file several times its size. KeyAt(Place) gives the folded key at a place.
    class TPlaceIndex {
    public:
        template <class F> std::optional<size_t> Find(const String& Folded, F KeyAt) const;
        template <class F> void Add(const String& Folded, size_t Place, F KeyAt); // the first one stays
        template <class F> void Reserve(size_t Count, F KeyAt);
        void Clear();

    private:
        template <class F> size_t SlotOf(const String& Folded, F KeyAt) const;
        std::vector<uint32_t> FSlots; // the place plus one; 0 is free. A power of two, at most half used
        size_t FCount = 0;
    };
    struct TSection {
        String Name;
        // Sized from the count of the section's lines when a text is read: a section of one line
        // costs one line, and a long one is placed once.
        std::vector<TLine> Lines;
        // Each key as compared (folded) to its first line, kept with Lines so that finding a
        // key does not walk them; only for a section of more than SmallSection lines, which
        // are walked at less cost than an index takes for each of many small sections.
        std::unique_ptr<TPlaceIndex> Keys;
    };

    static constexpr size_t SmallSection = 8;
    static String Fold(const String& S);
    const TSection* Find(const String& Section) const;
    TSection* Find(const String& Section);
    const TLine* FindLine(const TSection& S, const String& Key) const;
    void AddKey(TSection& S, const String& Folded, size_t Line) const;
    void AddSectionKey(const String& Folded, size_t Section);
    void AddLine(TSection& S, StringView Line);
    void IndexKeys(TSection& S) const;
    StringView TextOf(const TLine& L) const;
    StringView NameOf(const TLine& L) const;
    StringView ValueOf(const TLine& L) const;
    void SetLine(TLine& L, StringView Name, StringView Value); // the line then owns its text
    void FreeLine(const TLine& L);
    TSection& AddSection(const String& Name);
    void Reindex();

    String FText; // the text read
    std::vector<String> FOwned;
    std::vector<uint32_t> FFree; // FOwned's unused places
    std::vector<TSection> FSections;
    TPlaceIndex FIndex;             // folded name -> section
    TEncoding* FEncoding = nullptr; // null: the system code page, no mark
};
