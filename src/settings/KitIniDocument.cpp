#include "settings/KitIniDocument.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "settings/UtilErrors.h"

#include <cstring>

using std::string_view;

namespace {

bool IsBreak(char C) {
    return C == '\r' || C == '\n';
}

// The text up to its first line break.
string_view FirstLine(string_view S) {
    return S.substr(0, S.find_first_of("\r\n"));
}

// Blanks and control characters are single bytes in UTF-8, as in the text read.
string_view TrimRight8(string_view S) {
    while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ')
        S.remove_suffix(1);
    return S;
}

string_view Trim8(string_view S) {
    while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ')
        S.remove_prefix(1);
    return TrimRight8(S);
}

bool IsAscii(string_view S) {
    for (char C : S)
        if (static_cast<unsigned char>(C) >= 0x80) return false;
    return true;
}

// The one fold of an ASCII byte: its A-Z upper case, as FoldedText has it.
char FoldAscii(char C) {
    return C >= 'a' && C <= 'z' ? char(C - ('a' - 'A')) : C;
}

// A key as compared: folded as FoldedText folds it, in UTF-8. An ASCII key is folded a byte at a
// time, without a copy.
AnsiString Fold8(string_view S) {
    return StringToUtf8(FoldedText(Utf8ToString(S)));
}

uint64_t Mix(uint64_t H) {
    H ^= H >> 33;
    H *= 0xff51afd7ed558ccdull;
    H ^= H >> 33;
    H *= 0xc4ceb9fe1a85ec53ull;
    return H ^ (H >> 33);
}

uint64_t HashFolded(string_view Folded) {
    uint64_t H = 14695981039346656037ull;
    for (char C : Folded)
        H = (H ^ static_cast<unsigned char>(C)) * 1099511628211ull;
    return Mix(H);
}

uint64_t HashOfName(string_view Name) {
    if (!IsAscii(Name)) return HashFolded(Fold8(Name));
    uint64_t H = 14695981039346656037ull;
    for (char C : Name)
        H = (H ^ static_cast<unsigned char>(FoldAscii(C))) * 1099511628211ull;
    return Mix(H);
}

bool NameIs(string_view Name, const AnsiString& Folded) {
    if (!IsAscii(Name)) return Fold8(Name) == Folded;
    if (Name.size() != Folded.size()) return false;
    for (size_t I = 0; I < Name.size(); ++I)
        if (FoldAscii(Name[I]) != Folded[I]) return false;
    return true;
}

// The two names fold to one key.
bool SameFolded(string_view A, string_view B) {
    if (IsAscii(A) && IsAscii(B)) {
        if (A.size() != B.size()) return false;
        for (size_t I = 0; I < A.size(); ++I)
            if (FoldAscii(A[I]) != FoldAscii(B[I])) return false;
        return true;
    }
    return Fold8(A) == Fold8(B);
}

bool IsHeader(string_view Line) {
    return Line.size() >= 2 && Line.front() == '[' && Line.back() == ']';
}

// Calls Visit with the start of each line of Text, trimmed, that is neither empty nor a comment,
// and the line.
template <typename F> void ForEachLine(string_view Text, F Visit) {
    const char* const Begin = Text.data();
    const char* const End = Begin + Text.size();
    const char* P = Begin;
    while (P < End) {
        const char* E = P;
        while (E < End && !IsBreak(*E))
            ++E;
        const string_view Line = Trim8(string_view(P, size_t(E - P)));
        if (!Line.empty() && Line[0] != ';') Visit(size_t(Line.data() - Begin), Line);
        P = E + (E + 1 < End && E[0] == '\r' && E[1] == '\n' ? 2 : 1);
    }
}

} // namespace

// ---- Places -----------------------------------------------------------------------------------

AnsiString TKitIniDocument::FoldKey(const String& Key) {
    return StringToUtf8(FoldedText(Key));
}

string_view TKitIniDocument::LineAt(size_t Start) const {
    const string_view Text = TextRead();
    const char* const Begin = Text.data() + Start;
    const char* const End = Text.data() + Text.size();
    const char* E = Begin;
    while (E < End && !IsBreak(*E))
        ++E;
    return TrimRight8(string_view(Begin, size_t(E - Begin)));
}

string_view TKitIniDocument::NameOf(TPlace L) const {
    if (L & OwnedBit) {
        const TOwned& O = FOwned[L & ~OwnedBit];
        return string_view(O.Text).substr(0, O.Eq);
    }
    // Up to the "=" or the line's end, whichever comes first: a long value is not walked.
    const string_view Text = TextRead();
    const char* const Begin = Text.data() + L;
    const char* const End = Text.data() + Text.size();
    const char* E = Begin;
    while (E < End && *E != '=' && !IsBreak(*E))
        ++E;
    return TrimRight8(string_view(Begin, size_t(E - Begin)));
}

bool TKitIniDocument::HasValue(TPlace L) const {
    if (L & OwnedBit) return FOwned[L & ~OwnedBit].Eq != NoEq;
    const string_view Text = TextRead();
    const string_view Name = NameOf(L);
    const size_t After = size_t(Name.data() - Text.data()) + Name.size();
    const size_t Eq = Text.find_first_of("=\r\n", After);
    return Eq != string_view::npos && Text[Eq] == '=';
}

string_view TKitIniDocument::ValueOf(TPlace L) const {
    if (L & OwnedBit) {
        const TOwned& O = FOwned[L & ~OwnedBit];
        return O.Eq == NoEq ? string_view() : string_view(O.Text).substr(O.Eq + 1);
    }
    const string_view Line = LineAt(L);
    const size_t Eq = Line.find('=');
    return Eq == string_view::npos ? string_view() : Trim8(Line.substr(Eq + 1));
}

string_view TKitIniDocument::SectionName(const TSection& S) const {
    if (S.Name & OwnedBit) return FOwned[S.Name & ~OwnedBit].Text;
    const string_view Header = LineAt(S.Name);
    return Trim8(Header.substr(1, Header.size() - 2));
}

TKitIniDocument::TPlace TKitIniDocument::Own(string_view Text, uint32_t Eq) {
    uint32_t I;
    if (FFree.empty()) {
        I = static_cast<uint32_t>(FOwned.size());
        FOwned.emplace_back();
    } else {
        I = FFree.back();
        FFree.pop_back();
    }
    FOwned[I].Text.assign(Text);
    FOwned[I].Eq = Eq;
    return I | OwnedBit;
}

void TKitIniDocument::Free(TPlace L) {
    if (!(L & OwnedBit)) return;
    AnsiString().swap(FOwned[L & ~OwnedBit].Text);
    FFree.push_back(L & ~OwnedBit);
}

void TKitIniDocument::SetLine(TPlace& L, string_view Name, string_view Value) {
    AnsiString T;
    T.reserve(Name.size() + 1 + Value.size());
    T.append(Name).append("=").append(Value);
    const TPlace Old = L;
    L = Own(T, static_cast<uint32_t>(Name.size()));
    Free(Old);
}

// ---- Sections and lines -----------------------------------------------------------------------

std::optional<size_t> TKitIniDocument::Find(const String& Section) const {
    const AnsiString Folded = FoldKey(Section);
    return FIndex.Find(HashFolded(Folded),
                       [&](size_t I) { return NameIs(SectionName(FSections[I]), Folded); });
}

std::optional<size_t> TKitIniDocument::FindLine(size_t Section, const String& Key) const {
    const AnsiString Folded = FoldKey(Key);
    const TSection& S = FSections[Section];
    const TPlace* Lines = LinesOf(S);
    const auto Keys = FKeys.find(static_cast<uint32_t>(Section));
    if (Keys == FKeys.end()) {
        for (size_t I = 0; I < S.Count; ++I)
            if (NameIs(NameOf(Lines[I]), Folded) && HasValue(Lines[I])) return I;
        return std::nullopt;
    }
    return Keys->second.Find(HashFolded(Folded), [&](size_t I) { return NameIs(NameOf(Lines[I]), Folded); });
}

size_t TKitIniDocument::AddSection(TPlace Name, string_view Text) {
    const size_t I = FSections.size();
    FSections.push_back({Name, static_cast<uint32_t>(FLines.size()), 0});
    FIndex.Add(
        HashOfName(Text), I, [&](size_t J) { return SameFolded(SectionName(FSections[J]), Text); },
        [this](size_t J) { return HashOfName(SectionName(FSections[J])); });
    return I;
}

void TKitIniDocument::AppendLine(size_t Section, TPlace Line) {
    TSection& S = FSections[Section];
    const size_t End = size_t(S.First) + S.Count;
    if (End < FLines.size() && FLines[End] == FreeSlot) {
        FLines[End] = Line;
    } else if (End == FLines.size()) {
        FLines.push_back(Line);
    } else {
        // Moved to the end with as much room again, so that a section that keeps growing while
        // others follow it is moved a few times, not once for each line.
        const size_t At = FLines.size();
        FLines.resize(At + 2 * size_t(S.Count) + 1, FreeSlot);
        std::copy(FLines.begin() + S.First, FLines.begin() + End, FLines.begin() + At);
        std::fill(FLines.begin() + S.First, FLines.begin() + End, FreeSlot);
        FDead += S.Count;
        S.First = static_cast<uint32_t>(At);
        FLines[At + S.Count] = Line;
    }
    ++S.Count;
    if (FDead > 4096 && 2 * FDead > FLines.size()) Compact();
}

void TKitIniDocument::Compact() {
    std::vector<TPlace> Lines;
    Lines.reserve(FLines.size() - FDead);
    for (TSection& S : FSections) {
        const uint32_t First = static_cast<uint32_t>(Lines.size());
        Lines.insert(Lines.end(), FLines.begin() + S.First, FLines.begin() + S.First + S.Count);
        S.First = First;
    }
    FLines.swap(Lines);
    FDead = 0;
}

void TKitIniDocument::IndexKeys(size_t Section) {
    const TSection& S = FSections[Section];
    if (S.Count <= SmallSection) {
        FKeys.erase(static_cast<uint32_t>(Section));
        return;
    }
    const TPlace* Lines = LinesOf(S);
    size_t Count = 0;
    for (size_t I = 0; I < S.Count; ++I)
        Count += HasValue(Lines[I]);
    TKeyIndex& Keys = FKeys[static_cast<uint32_t>(Section)];
    Keys.Clear();
    Keys.Reserve(Count, [](size_t) { return uint64_t(0); });
    auto HashAt = [&](size_t J) { return HashOfName(NameOf(Lines[J])); };
    for (size_t I = 0; I < S.Count; ++I) {
        if (!HasValue(Lines[I])) continue;
        const string_view Name = NameOf(Lines[I]);
        Keys.Add(
            HashOfName(Name), I, [&](size_t J) { return SameFolded(NameOf(Lines[J]), Name); },
            HashAt); // the first one counts
    }
}

void TKitIniDocument::Reindex() {
    FIndex.Clear();
    FIndex.Reserve(FSections.size(), [](size_t) { return uint64_t(0); });
    for (size_t I = 0; I < FSections.size(); ++I) {
        const string_view Name = SectionName(FSections[I]);
        const AnsiString Folded = Fold8(Name);
        FIndex.Add(
            HashFolded(Folded), I, [&](size_t J) { return NameIs(SectionName(FSections[J]), Folded); },
            [this](size_t J) { return HashOfName(SectionName(FSections[J])); });
    }
}

void TKitIniDocument::Clear() {
    FTextBlock = TReadBlock();
    FTextSet = AnsiString();
    FOwned = {};
    FFree = {};
    FSections = {};
    FLines = {};
    FDead = 0;
    FIndex.Clear();
    FKeys.clear();
}

// ---- Text -------------------------------------------------------------------------------------

void TKitIniDocument::SetText(const String& Value) {
    RefuseNul(Value);
    SetUtf8Text(StringToUtf8(Value));
}

void TKitIniDocument::RefuseNul(StringView Text) {
    // Written out, a NUL would make the file one that no later start reads as settings.
    if (Text.find(u'\0') != StringView::npos)
        throw EKitException(u"Settings cannot hold the character U+0000");
}

void TKitIniDocument::SetUtf8Text(AnsiString Value) {
    // Places are counted in 31 bits.
    if (Value.size() >= OwnedBit) throw EFOpenError(u"The text is too large to hold settings");
    Clear();
    FTextSet = std::move(Value);
    Parse();
}

void TKitIniDocument::Parse() {
    const string_view Text = TextRead();
    // Three walks: the headers counted, so that the sections and their index are sized once;
    // the sections made and their lines counted; the lines placed, each section's together. A
    // section that comes again continues the first one.
    size_t Headers = 0;
    ForEachLine(Text, [&](size_t, string_view Line) { Headers += IsHeader(Line); });
    FSections.reserve(Headers);
    FIndex.Reserve(Headers, [](size_t) { return uint64_t(0); });
    auto SectionOf = [&](size_t Start, string_view Line, bool Make) -> size_t {
        const string_view Name = Trim8(Line.substr(1, Line.size() - 2));
        auto Match = [&](size_t J) { return SameFolded(SectionName(FSections[J]), Name); };
        const uint64_t Hash = HashOfName(Name);
        if (const std::optional<size_t> I = FIndex.Find(Hash, Match)) return *I;
        if (!Make) return SIZE_MAX;
        const size_t I = FSections.size();
        FSections.push_back({static_cast<TPlace>(Start), 0, 0});
        FIndex.Add(Hash, I, Match, [this](size_t J) { return HashOfName(SectionName(FSections[J])); });
        return I;
    };
    size_t Current = SIZE_MAX;
    ForEachLine(Text, [&](size_t Start, string_view Line) {
        if (IsHeader(Line))
            Current = SectionOf(Start, Line, true);
        else if (Current != SIZE_MAX)
            ++FSections[Current].Count;
    });
    size_t Total = 0, Next = 0;
    for (TSection& S : FSections) {
        S.First = static_cast<uint32_t>(Total);
        Total += S.Count;
        S.Count = 0;
    }
    FLines.resize(Total);
    Current = SIZE_MAX;
    ForEachLine(Text, [&](size_t Start, string_view Line) {
        if (IsHeader(Line)) {
            // The sections were made in the order of their first headers: no search for those.
            Current = Next < FSections.size() && FSections[Next].Name == Start
                          ? Next++
                          : SectionOf(Start, Line, false);
        } else if (Current != SIZE_MAX) {
            TSection& S = FSections[Current];
            FLines[S.First + S.Count++] = static_cast<TPlace>(Start);
        }
    });
    for (size_t I = 0; I < FSections.size(); ++I)
        if (FSections[I].Count > SmallSection) IndexKeys(I);
}

AnsiString TKitIniDocument::Compose() const {
    // Measured first and written into one buffer: a document of many thousand lines would
    // otherwise be copied each time the text outgrew its room.
    size_t Length = 0;
    for (const TSection& S : FSections) {
        if (S.Count == 0) continue; // a section without lines does not exist
        Length += FirstLine(SectionName(S)).size() + 6;
        const TPlace* Lines = LinesOf(S);
        for (size_t I = 0; I < S.Count; ++I)
            Length += FirstLine(NameOf(Lines[I])).size() + 2 +
                      (HasValue(Lines[I]) ? FirstLine(ValueOf(Lines[I])).size() + 1 : 0);
    }
    AnsiString Out;
    Out.reserve(Length);
    for (const TSection& S : FSections) {
        if (S.Count == 0) continue;
        Out.append("[").append(FirstLine(SectionName(S))).append("]\r\n");
        const TPlace* Lines = LinesOf(S);
        for (size_t I = 0; I < S.Count; ++I) {
            Out.append(FirstLine(NameOf(Lines[I])));
            if (HasValue(Lines[I])) Out.append("=").append(FirstLine(ValueOf(Lines[I])));
            Out.append("\r\n");
        }
        Out.append("\r\n");
    }
    return Out;
}

void TKitIniDocument::Adopt(AnsiString Written) {
    // The same walk as Compose. A name or line read back from the text written as it stands
    // becomes its place there; one that would not (a key with "=" or blanks at its ends, a line
    // break cut off, a section without lines, which is not written) keeps its own text.
    size_t At = 0;
    for (TSection& S : FSections) {
        const string_view Name = SectionName(S);
        if (S.Count == 0) {
            if (!(S.Name & OwnedBit)) S.Name = Own(Name, NoEq);
            continue;
        }
        const size_t Header = FirstLine(Name).size() + 4; // "[", "]", CR LF; measured before Name may go
        const bool Same = FirstLine(Name).size() == Name.size() && Trim8(Name).size() == Name.size();
        if (Same && (S.Name & OwnedBit)) {
            Free(S.Name);
            S.Name = static_cast<TPlace>(At);
        } else if (!(S.Name & OwnedBit)) {
            S.Name = static_cast<TPlace>(At);
        }
        At += Header;
        TPlace* Lines = LinesOf(S);
        for (size_t I = 0; I < S.Count; ++I) {
            TPlace& L = Lines[I];
            const string_view Key = NameOf(L), Value = ValueOf(L);
            const bool Valued = HasValue(L);
            const size_t Length = FirstLine(Key).size() + (Valued ? FirstLine(Value).size() + 1 : 0);
            if (!(L & OwnedBit)) {
                L = static_cast<TPlace>(At); // read from a line: reads back the same
            } else {
                const bool Whole =
                    FirstLine(Key).size() == Key.size() && FirstLine(Value).size() == Value.size();
                const bool Trimmed = Trim8(Key).size() == Key.size() && Trim8(Value).size() == Value.size();
                const bool Plain =
                    Key.find('=') == string_view::npos && (Key.empty() || Key[0] != ';') &&
                    !(Key.size() >= 1 && Key[0] == '[' && (Value.empty() ? false : Value.back() == ']'));
                if (Whole && Trimmed && Plain) {
                    Free(L);
                    L = static_cast<TPlace>(At);
                }
            }
            At += Length + 2;
        }
        At += 2;
    }
    FTextBlock = TReadBlock();
    FTextSet = std::move(Written);
}

String TKitIniDocument::Text() const {
    return Utf8ToString(Compose());
}

AnsiString TKitIniDocument::Utf8Text() const {
    return Compose();
}

void TKitIniDocument::SetEncoding(TEncoding* Value) {
    FEncoding = Value;
}

void TKitIniDocument::LoadFromFile(const String& FileName) {
    // Read into a block that nothing fills first; UTF-8 is then kept where it was read: a copy
    // in another form would cost more than the file.
    TReadBlock Bytes;
    {
        TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
        Bytes = ReadAllBlock(Stream);
    }
    const string_view Read = Bytes.View();
    TEncoding* Detected = nullptr;
    const TBytes Head(Read.begin(), Read.begin() + std::ptrdiff_t(std::min<size_t>(Read.size(), 4)));
    const size_t Mark = TEncoding::GetBufferEncoding(Head, Detected, TEncoding::Default());
    const bool Wide = Detected == TEncoding::Unicode() || Detected == TEncoding::BigEndianUnicode();
    // A NUL outside UTF-16 is binary data: read as text it would look like an empty store that
    // the next flush writes over.
    if (!Wide && Read.find('\0') != string_view::npos)
        throw EFOpenError(u"The file holds binary data, not settings");
    // A UTF-16 file cut inside a character is damaged settings: refused, so that it is reported
    // and left as it was rather than written over without its lost half.
    if (Wide && (Read.size() - Mark) % 2)
        Detected->GetString(reinterpret_cast<const Byte*>(Read.data()) + Mark, Read.size() - Mark); // raises
    // Bytes that are not UTF-8, behind a UTF-8 mark or none, are read by the one rule of bytes
    // with no encoding named.
    const bool Stray = Detected == TEncoding::UTF8() && !IsValidUtf8(Read.substr(Mark));
    if (Detected == TEncoding::Default() && !IsValidUtf8(Read)) Detected = TEncoding::ANSI();
    if ((Detected == TEncoding::UTF8() && !Stray) || Detected == TEncoding::Default()) {
        Bytes.DropFront(Mark);
        // Places are counted in 31 bits.
        if (Bytes.Size() >= OwnedBit) throw EFOpenError(u"The text is too large to hold settings");
        Clear();
        FTextBlock = std::move(Bytes);
        Parse();
    } else {
        SetUtf8Text(EncodeText(DecodeText(Read)));
    }
    FEncoding = Detected == TEncoding::Default() ? nullptr : Detected;
}

AnsiString TKitIniDocument::Encode(const AnsiString& Composed, TEncoding*& Used) const {
    TEncoding* E = FEncoding ? FEncoding : TEncoding::Default();
    const TBytes Mark = E->GetPreamble();
    AnsiString Bytes(Mark.begin(), Mark.end());
    if (E == TEncoding::Default() || E == TEncoding::UTF8()) {
        Used = E;
        return Bytes + Composed;
    }
    // An 8-bit encoding read from a file is kept while it holds every character written and its
    // bytes read back in it: one it cannot hold would come back as "?", and bytes beyond ASCII that
    // are all UTF-8 would be read as UTF-8, as other text. The file then becomes UTF-8, which holds
    // them all.
    const String Text = Utf8ToString(Composed);
    TBytes Body;
    bool Holds = true;
    try {
        Body = E->GetBytes(Text);
        const string_view Bytes8(reinterpret_cast<const char*>(Body.data()), Body.size());
        Holds = E == TEncoding::Unicode() || E == TEncoding::BigEndianUnicode() ||
                (E->GetString(Body) == Text && (IsAscii(Bytes8) || !IsValidUtf8(Bytes8)));
    } catch (const Exception&) {
        Holds = false;
    }
    if (!Holds) {
        Used = TEncoding::Default();
        return Composed;
    }
    Used = E;
    Bytes.append(Body.begin(), Body.end());
    return Bytes;
}

AnsiString TKitIniDocument::SaveToBytes() const {
    TEncoding* Used = nullptr;
    return Encode(Compose(), Used);
}

void TKitIniDocument::SaveToFile(const String& FileName) {
    AnsiString Written = Compose();
    TEncoding* Used = nullptr;
    SaveFileSafe(FileName, Encode(Written, Used));
    if (Used == TEncoding::Default()) FEncoding = nullptr;
    Adopt(std::move(Written));
}

bool TKitIniDocument::SectionExists(const String& Section) const {
    const std::optional<size_t> S = Find(Section);
    return S && FSections[*S].Count > 0;
}

bool TKitIniDocument::ValueExists(const String& Section, const String& Key) const {
    const std::optional<size_t> S = Find(Section);
    return S && FindLine(*S, Key);
}

String TKitIniDocument::ReadString(const String& Section, const String& Key, const String& Default) const {
    const std::optional<size_t> S = Find(Section);
    const std::optional<size_t> L = S ? FindLine(*S, Key) : std::nullopt;
    return L ? Utf8ToString(ValueOf(LinesOf(FSections[*S])[*L])) : Default;
}

void TKitIniDocument::WriteString(const String& Section, const String& Key, const String& Value) {
    RefuseNul(Section);
    RefuseNul(Key);
    RefuseNul(Value);
    std::optional<size_t> S = Find(Section);
    if (!S) {
        const AnsiString Name = StringToUtf8(Section);
        S = AddSection(Own(Name, NoEq), Name);
    }
    if (const std::optional<size_t> L = FindLine(*S, Key)) {
        TPlace& Line = LinesOf(FSections[*S])[*L];
        SetLine(Line, AnsiString(NameOf(Line)),
                StringToUtf8(Value)); // the name copied: SetLine replaces its text
        return;
    }
    TPlace Line = 0;
    const AnsiString Name = StringToUtf8(Key);
    SetLine(Line, Name, StringToUtf8(Value));
    AppendLine(*S, Line);
    const TSection& Sec = FSections[*S];
    const auto Keys = FKeys.find(static_cast<uint32_t>(*S));
    if (Keys != FKeys.end()) {
        const TPlace* Lines = LinesOf(Sec);
        const AnsiString Folded = FoldKey(Key);
        Keys->second.Add(
            HashFolded(Folded), Sec.Count - 1, [&](size_t J) { return NameIs(NameOf(Lines[J]), Folded); },
            [&](size_t J) { return HashOfName(NameOf(Lines[J])); });
    } else if (Sec.Count > SmallSection) {
        IndexKeys(*S);
    }
}

bool TKitIniDocument::DeleteKey(const String& Section, const String& Key) {
    const std::optional<size_t> I = Find(Section);
    if (!I) return false;
    TSection& S = FSections[*I];
    const AnsiString Folded = FoldKey(Key);
    TPlace* Lines = LinesOf(S);
    size_t Kept = 0;
    for (size_t J = 0; J < S.Count; ++J) {
        if (NameIs(NameOf(Lines[J]), Folded) && HasValue(Lines[J]))
            Free(Lines[J]);
        else
            Lines[Kept++] = Lines[J];
    }
    if (Kept == S.Count) return false;
    std::fill(Lines + Kept, Lines + S.Count, FreeSlot);
    FDead += S.Count - Kept;
    S.Count = static_cast<uint32_t>(Kept);
    IndexKeys(*I);
    return true;
}

bool TKitIniDocument::EraseSection(const String& Section) {
    const AnsiString Folded = FoldKey(Section);
    return EraseSections([&](const String& Name) { return FoldKey(Name) == Folded; }) > 0;
}

int TKitIniDocument::EraseSections(const std::function<bool(const String& Name)>& Predicate) {
    std::unordered_map<uint32_t, TKeyIndex> Keys;
    size_t Kept = 0;
    for (size_t I = 0; I < FSections.size(); ++I) {
        TSection& S = FSections[I];
        if (Predicate(Utf8ToString(SectionName(S)))) {
            TPlace* Lines = LinesOf(S);
            for (size_t J = 0; J < S.Count; ++J) {
                Free(Lines[J]);
                Lines[J] = FreeSlot;
            }
            FDead += S.Count;
            Free(S.Name);
            continue;
        }
        if (const auto K = FKeys.find(static_cast<uint32_t>(I)); K != FKeys.end())
            Keys.emplace(static_cast<uint32_t>(Kept), std::move(K->second));
        FSections[Kept++] = S;
    }
    // The key indexes were moved out of FKeys above: they go back even when nothing was erased.
    FKeys.swap(Keys);
    const size_t Erased = FSections.size() - Kept;
    if (Erased == 0) return 0;
    FSections.resize(Kept);
    Reindex();
    if (FDead > 4096 && 2 * FDead > FLines.size()) Compact();
    return static_cast<int>(Erased);
}

std::vector<String> TKitIniDocument::SectionNames() const {
    std::vector<String> Names;
    Names.reserve(FSections.size());
    for (const TSection& S : FSections)
        Names.push_back(Utf8ToString(SectionName(S)));
    return Names;
}

std::vector<String> TKitIniDocument::SectionKeys(const String& Section) const {
    std::vector<String> Keys;
    if (const std::optional<size_t> S = Find(Section)) {
        const TPlace* Lines = LinesOf(FSections[*S]);
        for (size_t I = 0; I < FSections[*S].Count; ++I)
            if (HasValue(Lines[I])) Keys.push_back(Utf8ToString(NameOf(Lines[I])));
    }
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
    // Base is text as written, so Mine counts as written too: a value that does not read back
    // whole (cut at a line break, blanks at its ends) is no change of Mine's at every flush.
    TKitIniDocument Written;
    Written.SetUtf8Text(Mine.Compose());
    // Mine's own value where it has the key, kept whole in memory.
    auto Value = [&](const String& S, const String& K) {
        return Mine.ReadString(S, K, Written.ReadString(S, K, String()));
    };
    std::vector<String> Sections = Written.SectionNames();
    for (const String& S : Base.SectionNames())
        if (!Written.SectionExists(S)) Sections.push_back(S);
    for (const String& S : Sections) {
        const std::vector<String> Changed = [&] {
            std::vector<String> C;
            for (const String& K : Keys(Written, Base, S))
                if (!Same(Written, Base, S, K)) C.push_back(K);
            return C;
        }();
        if (Changed.empty()) continue;
        if (Written.ValueExists(S, u"Count") || Base.ValueExists(S, u"Count")) {
            EraseSection(S);
            for (const String& K : Written.SectionKeys(S))
                WriteString(S, K, Value(S, K));
            continue;
        }
        for (const String& K : Changed)
            if (Written.ValueExists(S, K))
                WriteString(S, K, Value(S, K));
            else
                DeleteKey(S, K);
    }
}
