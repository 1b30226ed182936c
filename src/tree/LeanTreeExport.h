#pragma once
// What the string tree's exporters speak in: the growable text buffers they append to, the
// walks they can take, and the events that let an owner take part in an export.

#include "platform/base/Types.h"
#include "tree/LeanTreeTypes.h"

#include <algorithm>
#include <functional>
#include <memory>

class TLeanTreeColumn;

// The renderings an export event may come from.
DECLARE_ENUM(TLTExportType, Byte, etRTF, etHTML, etText, etExcel, etWord, etCustom)
// The nodes a rendering walks, always in pre-order.
DECLARE_ENUM(TVSTTextSourceType, Byte, tstAll, tstInitialized, tstSelected, tstCutCopySet, tstVisible,
             tstChecked)

using TLTTreeExportEvent = std::function<void(TBaseLeanTree* Sender, TLTExportType aExportType)>;
using TLTColumnExportEvent =
    std::function<void(TBaseLeanTree* Sender, TLTExportType aExportType, TLeanTreeColumn* Column)>;
// OnBeforeNodeExport's answer says whether the node is exported; the others' answers are not used.
using TLTNodeExportEvent =
    std::function<bool(TBaseLeanTree* Sender, TLTExportType aExportType, PLeanNode Node)>;

// One heap block that text is appended to; it grows in steps of 4096 characters so that a
// large export does not copy its text over and over.
template <class C> class TBufferedText {
public:
    using TText = std::basic_string<C>;
    TBufferedText() = default;
    TBufferedText(const TBufferedText&) = delete;
    TBufferedText& operator=(const TBufferedText&) = delete;

    void Add(std::basic_string_view<C> S) {
        const std::size_t Len = S.size();
        if (Len == 0) return;
        if (Room() <= Len) Grow((Len + 4095) / 4096 * 4096);
        std::copy(S.begin(), S.end(), FPosition);
        FPosition += Len;
    }
    // CR LF.
    void AddNewLine() {
        if (Room() <= (sizeof(C) == 1 ? 2u : 4u)) Grow(4096);
        *FPosition++ = C(13);
        *FPosition++ = C(10);
    }
    TText AsString() const { return TText(FStart, FPosition); }
    std::size_t Length() const { return static_cast<std::size_t>(FPosition - FStart); }

private:
    std::unique_ptr<C[]> FBlock;
    C* FStart = nullptr;
    C* FPosition = nullptr;
    C* FEnd = nullptr;

    std::size_t Room() const { return static_cast<std::size_t>(FEnd - FPosition); }
    // At least doubles, so that a long text is copied a bounded number of times in all.
    void Grow(std::size_t By) {
        const std::size_t Capacity = static_cast<std::size_t>(FEnd - FStart);
        const std::size_t Used = Length(), Size = Capacity + std::max(By, Capacity);
        auto Block = std::make_unique<C[]>(Size);
        if (Used) std::copy(FStart, FPosition, Block.get());
        FBlock = std::move(Block);
        FStart = FBlock.get();
        FPosition = FStart + Used;
        FEnd = FStart + Size;
    }
};

// 8-bit text; Add of a UTF-16 text converts it to the ANSI code page first.
class TBufferedAnsiString : public TBufferedText<char> {
public:
    using TBufferedText<char>::Add;
    void Add(const AnsiString& S) { Add(std::string_view(S)); }
    void Add(const char* S) { Add(std::string_view(S)); }
    void Add(const String& S);
};

// UTF-16 text.
class TWideBufferedString : public TBufferedText<Char> {
public:
    using TBufferedText<Char>::Add;
    void Add(const String& S) { Add(StringView(S)); }
    void Add(const Char* S) { Add(StringView(S)); }
};
