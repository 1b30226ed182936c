#include "settings/KitIniDocument.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Strings.h"

#include <cerrno>
#include <cstring>

namespace {

// The text up to its first line break.
StringView FirstLine(StringView S) {
    return S.substr(0, S.find_first_of(u"\r\n"));
}

} // namespace

namespace {

uint64_t HashOf(StringView S) {
    uint64_t H = 14695981039346656037ull;
    for (Char C : S)
        H = (H ^ uint64_t(C)) * 1099511628211ull;
    return H ^ (H >> 29);
}

} // namespace

template <class F> size_t TKitIniDocument::TPlaceIndex::SlotOf(const String& Folded, F KeyAt) const {
    const size_t Mask = FSlots.size() - 1;
    for (size_t I = size_t(HashOf(Folded)) & Mask;; I = (I + 1) & Mask)
        if (FSlots[I] == 0 || KeyAt(FSlots[I] - 1) == Folded) return I;
}

template <class F>
std::optional<size_t> TKitIniDocument::TPlaceIndex::Find(const String& Folded, F KeyAt) const {
    if (FSlots.empty()) return std::nullopt;
    const uint32_t E = FSlots[SlotOf(Folded, KeyAt)];
    return E ? std::optional<size_t>(E - 1) : std::nullopt;
}

template <class F> void TKitIniDocument::TPlaceIndex::Reserve(size_t Count, F KeyAt) {
    size_t Size = 16;
    while (Size < 2 * Count)
        Size *= 2;
    if (Size <= FSlots.size()) return;
    std::vector<uint32_t> Old(Size, 0);
    Old.swap(FSlots);
    for (uint32_t E : Old)
        if (E) FSlots[SlotOf(KeyAt(E - 1), KeyAt)] = E;
}

template <class F> void TKitIniDocument::TPlaceIndex::Add(const String& Folded, size_t Place, F KeyAt) {
    Reserve(FCount + 1, KeyAt);
    uint32_t& E = FSlots[SlotOf(Folded, KeyAt)];
    if (E) return;
    E = static_cast<uint32_t>(Place + 1);
    ++FCount;
}

void TKitIniDocument::TPlaceIndex::Clear() {
    FSlots = {};
    FCount = 0;
}

void TKitIniDocument::AddKey(TSection& S, const String& Folded, size_t Line) const {
    S.Keys->Add(Folded, Line, [&](size_t I) { return Fold(String(NameOf(S.Lines[I]))); });
}

void TKitIniDocument::AddSectionKey(const String& Folded, size_t Section) {
    FIndex.Add(Folded, Section, [this](size_t I) { return Fold(FSections[I].Name); });
}

String TKitIniDocument::Fold(const String& S) {
    return AnsiLowerCase(S);
}

void TKitIniDocument::Clear() {
    FText = String();
    FOwned.clear();
    FFree.clear();
    FSections.clear();
    FIndex.Clear();
}

void TKitIniDocument::Reindex() {
    FIndex.Clear();
    FIndex.Reserve(FSections.size(), [](size_t) { return String(); });
    for (size_t I = 0; I < FSections.size(); ++I)
        AddSectionKey(Fold(FSections[I].Name), I);
}

const TKitIniDocument::TSection* TKitIniDocument::Find(const String& Section) const {
    const std::optional<size_t> I =
        FIndex.Find(Fold(Section), [this](size_t I) { return Fold(FSections[I].Name); });
    return I ? &FSections[*I] : nullptr;
}

TKitIniDocument::TSection* TKitIniDocument::Find(const String& Section) {
    return const_cast<TSection*>(static_cast<const TKitIniDocument*>(this)->Find(Section));
}

TKitIniDocument::TSection& TKitIniDocument::AddSection(const String& Name) {
    FSections.push_back({Name, {}, nullptr});
    AddSectionKey(Fold(Name), FSections.size() - 1);
    return FSections.back();
}

const TKitIniDocument::TLine* TKitIniDocument::FindLine(const TSection& S, const String& Key) const {
    const String Folded = Fold(Key);
    if (!S.Keys) {
        for (const TLine& L : S.Lines)
            if (L.HasValue() && Fold(String(NameOf(L))) == Folded) return &L;
        return nullptr;
    }
    const std::optional<size_t> I =
        S.Keys->Find(Folded, [&](size_t I) { return Fold(String(NameOf(S.Lines[I]))); });
    return I ? &S.Lines[*I] : nullptr;
}

StringView TKitIniDocument::TextOf(const TLine& L) const {
    return L.Length == Owned ? StringView(FOwned[L.Start]) : StringView(FText).substr(L.Start, L.Length);
}

StringView TKitIniDocument::NameOf(const TLine& L) const {
    const StringView T = TextOf(L);
    if (!L.HasValue()) return T;
    return L.Length == Owned ? T.substr(0, L.Eq) : TrimView(T.substr(0, L.Eq));
}

StringView TKitIniDocument::ValueOf(const TLine& L) const {
    if (!L.HasValue()) return StringView();
    const StringView T = TextOf(L).substr(L.Eq + 1);
    return L.Length == Owned ? T : TrimView(T);
}

void TKitIniDocument::SetLine(TLine& L, StringView Name, StringView Value) {
    String T;
    T.reserve(Name.size() + 1 + Value.size());
    T.append(Name).append(u"=").append(Value);
    if (L.Length != Owned) {
        if (FFree.empty()) {
            L.Start = static_cast<uint32_t>(FOwned.size());
            FOwned.emplace_back();
        } else {
            L.Start = FFree.back();
            FFree.pop_back();
        }
        L.Length = Owned;
    }
    FOwned[L.Start] = std::move(T);
    L.Eq = static_cast<uint32_t>(Name.size());
}

void TKitIniDocument::FreeLine(const TLine& L) {
    if (L.Length != Owned) return;
    String().swap(FOwned[L.Start]);
    FFree.push_back(L.Start);
}

void TKitIniDocument::IndexKeys(TSection& S) const {
    if (S.Lines.size() <= SmallSection) {
        S.Keys.reset();
        return;
    }
    size_t Count = 0;
    for (const TLine& L : S.Lines)
        Count += L.HasValue();
    S.Keys = std::make_unique<TPlaceIndex>();
    S.Keys->Reserve(Count, [](size_t) { return String(); });
    for (size_t I = 0; I < S.Lines.size(); ++I)
        if (S.Lines[I].HasValue()) AddKey(S, Fold(String(NameOf(S.Lines[I]))), I); // the first one counts
}

void TKitIniDocument::AddLine(TSection& S, StringView Line) {
    TLine L;
    L.Start = static_cast<uint32_t>(Line.data() - FText.data());
    L.Length = static_cast<uint32_t>(Line.size());
    const size_t Eq = Line.find(u'=');
    if (Eq != StringView::npos) L.Eq = static_cast<uint32_t>(Eq);
    S.Lines.push_back(L);
}

namespace {

bool IsHeader(StringView Line) {
    return Line.size() >= 2 && Line.front() == u'[' && Line.back() == u']';
}

// Calls Visit with each line of Text, trimmed, that is neither empty nor a comment.
template <typename F> void ForEachLine(const String& Text, F Visit) {
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find_first_of(u"\r\n", Start);
        if (End == String::npos) End = Text.size();
        const StringView Line = TrimView(StringView(Text).substr(Start, End - Start));
        Start = End + (Text.compare(End, 2, u"\r\n") == 0 ? 2 : 1);
        if (!Line.empty() && Line[0] != u';') Visit(Line);
    }
}

} // namespace

void TKitIniDocument::SetText(String Value) {
    // Lines are places in the text, counted in 32 bits; a line's length may not be Owned.
    if (Value.size() >= Owned) throw EFOpenError(u"The text is too large to hold settings");
    Clear();
    FText = std::move(Value);
    // Each section's lines are counted first, so that its lines are placed once: growing them
    // would move the lines read so far again, and again.
    struct TCount {
        size_t Lines = 0;
    };
    std::vector<TCount> Counts;
    ForEachLine(FText, [&](StringView Line) {
        if (IsHeader(Line)) {
            Counts.emplace_back();
        } else if (!Counts.empty()) {
            ++Counts.back().Lines;
        }
    });
    FSections.reserve(Counts.size());
    FIndex.Reserve(Counts.size(), [](size_t) { return String(); });
    size_t Header = 0;
    TSection* Current = nullptr;
    ForEachLine(FText, [&](StringView Line) {
        if (IsHeader(Line)) {
            const String Name(TrimView(Line.substr(1, Line.size() - 2)));
            // A section that comes again continues the first one.
            Current = Find(Name);
            if (!Current) {
                Current = &AddSection(Name);
                Current->Lines.reserve(Counts[Header].Lines);
            }
            ++Header;
        } else if (Current) {
            AddLine(*Current, Line);
        }
    });
    for (TSection& S : FSections)
        IndexKeys(S);
}

String TKitIniDocument::Text() const {
    // Measured first and written into one buffer: a document of many thousand lines would
    // otherwise be copied each time the text outgrew its room, and each line built apart.
    size_t Length = 0;
    for (const TSection& S : FSections) {
        if (S.Lines.empty()) continue; // a section without lines does not exist
        Length += FirstLine(S.Name).size() + 6;
        for (const TLine& L : S.Lines)
            Length += FirstLine(NameOf(L)).size() + 2 + (L.HasValue() ? FirstLine(ValueOf(L)).size() + 1 : 0);
    }
    String Out;
    Out.reserve(Length);
    for (const TSection& S : FSections) {
        if (S.Lines.empty()) continue;
        Out.append(u"[").append(FirstLine(S.Name)).append(u"]\r\n");
        for (const TLine& L : S.Lines) {
            Out.append(FirstLine(NameOf(L)));
            if (L.HasValue()) Out.append(u"=").append(FirstLine(ValueOf(L)));
            Out.append(u"\r\n");
        }
        Out.append(u"\r\n");
    }
    return Out;
}

AnsiString TKitIniDocument::Utf8Text() const {
    AnsiString Out;
    auto Put = [&Out](StringView Part) {
        Out += StringToUtf8(Part); // a line at a time: no copy of the whole text
    };
    for (const TSection& S : FSections) {
        if (S.Lines.empty()) continue;
        Out += '[';
        Put(FirstLine(S.Name));
        Out += "]\r\n";
        for (const TLine& L : S.Lines) {
            Put(FirstLine(NameOf(L)));
            if (L.HasValue()) {
                Out += '=';
                Put(FirstLine(ValueOf(L)));
            }
            Out += "\r\n";
        }
        Out += "\r\n";
    }
    Out.shrink_to_fit();
    return Out;
}

void TKitIniDocument::SetEncoding(TEncoding* Value) {
    FEncoding = Value;
}

void TKitIniDocument::LoadFromFile(const String& FileName) {
    TEncoding* Detected = nullptr;
    String Text = LoadTextFile(FileName, Detected, TEncoding::ANSI());
    // A NUL outside UTF-16 is binary data: read as text it would look like an empty store that
    // the next flush writes over.
    if (Detected != TEncoding::Unicode() && Detected != TEncoding::BigEndianUnicode() &&
        Text.find(u'\0') != String::npos)
        throw EFOpenError(u"The file holds binary data, not settings");
    SetText(std::move(Text)); // kept, not copied: the document's lines are places in it
    FEncoding = Detected == TEncoding::Default() ? nullptr : Detected;
}

AnsiString TKitIniDocument::SaveToBytes() const {
    TEncoding* E = FEncoding ? FEncoding : TEncoding::Default();
    const TBytes Mark = E->GetPreamble();
    const TBytes Body = E->GetBytes(Text());
    AnsiString Bytes;
    Bytes.reserve(Mark.size() + Body.size());
    Bytes.append(Mark.begin(), Mark.end()).append(Body.begin(), Body.end());
    return Bytes;
}

void TKitIniDocument::SaveToFile(const String& FileName) const {
    SaveFileSafe(FileName, SaveToBytes());
}

bool TKitIniDocument::SectionExists(const String& Section) const {
    const TSection* S = Find(Section);
    return S && !S->Lines.empty();
}

bool TKitIniDocument::ValueExists(const String& Section, const String& Key) const {
    const TSection* S = Find(Section);
    return S && FindLine(*S, Key);
}

String TKitIniDocument::ReadString(const String& Section, const String& Key, const String& Default) const {
    const TSection* S = Find(Section);
    const TLine* L = S ? FindLine(*S, Key) : nullptr;
    return L ? String(ValueOf(*L)) : Default;
}

void TKitIniDocument::WriteString(const String& Section, const String& Key, const String& Value) {
    TSection* S = Find(Section);
    if (!S) S = &AddSection(Section);
    if (auto* L = const_cast<TLine*>(FindLine(*S, Key))) {
        SetLine(*L, String(NameOf(*L)), Value); // the name copied: SetLine replaces its text
        return;
    }
    TLine L;
    SetLine(L, Key, Value);
    S->Lines.push_back(std::move(L));
    if (S->Keys) AddKey(*S, Fold(Key), S->Lines.size() - 1);
    if (!S->Keys && S->Lines.size() > SmallSection) IndexKeys(*S);
}

bool TKitIniDocument::DeleteKey(const String& Section, const String& Key) {
    TSection* S = Find(Section);
    if (!S) return false;
    const String Folded = Fold(Key);
    const auto Before = S->Lines.size();
    std::erase_if(S->Lines, [&](const TLine& L) {
        if (!L.HasValue() || Fold(String(NameOf(L))) != Folded) return false;
        FreeLine(L);
        return true;
    });
    if (S->Lines.size() == Before) return false;
    IndexKeys(*S);
    return true;
}

bool TKitIniDocument::EraseSection(const String& Section) {
    const String Folded = Fold(Section);
    return EraseSections([&](const String& Name) { return Fold(Name) == Folded; }) > 0;
}

int TKitIniDocument::EraseSections(const std::function<bool(const String& Name)>& Predicate) {
    const auto Before = FSections.size();
    std::erase_if(FSections, [&](const TSection& S) {
        if (!Predicate(S.Name)) return false;
        for (const TLine& L : S.Lines)
            FreeLine(L);
        return true;
    });
    if (FSections.size() != Before) Reindex();
    return static_cast<int>(Before - FSections.size());
}

std::vector<String> TKitIniDocument::SectionNames() const {
    std::vector<String> Names;
    for (const TSection& S : FSections)
        Names.push_back(S.Name);
    return Names;
}

std::vector<String> TKitIniDocument::SectionKeys(const String& Section) const {
    std::vector<String> Keys;
    if (const TSection* S = Find(Section))
        for (const TLine& L : S->Lines)
            if (L.HasValue()) Keys.push_back(String(NameOf(L)));
    return Keys;
}

void TKitIniDocument::MergeChanges(const TKitIniDocument& Base, const TKitIniDocument& Mine) {
    auto Keys = [](const TKitIniDocument& A, const TKitIniDocument& B, const String& Section) {
        std::vector<String> All = A.SectionKeys(Section);
        for (const String& K : B.SectionKeys(Section))
            if (!A.ValueExists(Section, K)) All.push_back(K);
        return All;
    };
    auto Same = [](const TKitIniDocument& A, const TKitIniDocument& B, const String& Section,
                   const String& Key) {
        return A.ValueExists(Section, Key) == B.ValueExists(Section, Key) &&
               A.ReadString(Section, Key, String()) == B.ReadString(Section, Key, String());
    };
    std::vector<String> Sections = Mine.SectionNames();
    for (const String& S : Base.SectionNames())
        if (!Mine.SectionExists(S)) Sections.push_back(S);
    for (const String& S : Sections) {
        const std::vector<String> Changed = [&] {
            std::vector<String> C;
            for (const String& K : Keys(Mine, Base, S))
                if (!Same(Mine, Base, S, K)) C.push_back(K);
            return C;
        }();
        if (Changed.empty()) continue;
        if (Mine.ValueExists(S, u"Count") || Base.ValueExists(S, u"Count")) {
            EraseSection(S);
            for (const String& K : Mine.SectionKeys(S))
                WriteString(S, K, Mine.ReadString(S, K, String()));
            continue;
        }
        for (const String& K : Changed)
            if (Mine.ValueExists(S, K))
                WriteString(S, K, Mine.ReadString(S, K, String()));
            else
                DeleteKey(S, K);
    }
}
