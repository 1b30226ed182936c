#include "editor/EditStringList.h"

#include "platform/base/Encoding.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr Char CR = u'\r';
constexpr Char LF = u'\n';
constexpr Char LineSeparator = u'\u2028';

bool IsLineBreakChar(Char C) {
    return C == CR || C == LF || C == LineSeparator;
}

// The position of the first line break in [P, End), or End.
const Char* FindLineBreak(const Char* P, const Char* End) {
#ifdef __SSE2__
    // Eight units at a time: source text is mostly long runs without a break.
    const __m128i Cr = _mm_set1_epi16(short(CR)), Lf = _mm_set1_epi16(short(LF));
    const __m128i Ls = _mm_set1_epi16(short(LineSeparator));
    for (; End - P >= 8; P += 8) {
        const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
        const __m128i Hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(Units, Cr), _mm_cmpeq_epi16(Units, Lf)), _mm_cmpeq_epi16(Units, Ls));
        if (const int Mask = _mm_movemask_epi8(Hits)) return P + __builtin_ctz(unsigned(Mask)) / 2;
    }
#endif
    while (P < End && !IsLineBreakChar(*P))
        ++P;
    return P;
}

// Count units as LoadedByteOf gives them, into Bytes.
void NarrowUnits(const Char* Units, size_t Count, char* Bytes) {
    size_t I = 0;
#ifdef __SSE2__
    // Sixteen at a time: ASCII stays, other units keep their low seven bits beside 0x80.
    const __m128i Low7 = _mm_set1_epi16(0x7F), High = _mm_set1_epi16(short(0xFF80));
    const __m128i Mark = _mm_set1_epi16(0x80), Zero = _mm_setzero_si128();
    auto Narrow = [&](__m128i U) {
        const __m128i Ascii = _mm_cmpeq_epi16(_mm_and_si128(U, High), Zero);
        return _mm_or_si128(_mm_and_si128(U, Low7), _mm_andnot_si128(Ascii, Mark));
    };
    for (; Count - I >= 16; I += 16) {
        const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Units + I));
        const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Units + I + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Bytes + I), _mm_packus_epi16(Narrow(A), Narrow(B)));
    }
#endif
    for (; I < Count; ++I)
        Bytes[I] = LoadedByteOf(Units[I]);
}

// The start of the next line after a break at P: U+2028, CR, LF, each taken once in that order,
// so that CR LF is one break.
const Char* SkipLineBreak(const Char* P, const Char* End) {
    if (P < End && *P == LineSeparator) ++P;
    if (P < End && *P == CR) ++P;
    if (P < End && *P == LF) ++P;
    return P;
}

} // namespace

// One count for every list of the process, so that no two states of any list share a stamp.
std::uint64_t NextChangeStamp() {
    static std::atomic<std::uint64_t> Last{0};
    return ++Last;
}

const String& LineSeparatorOf(TCodeEditFileFormat Format) {
    static const String Separators[] = {u"\r\n", u"\n", u"\r", u"\u2028"};
    return Separators[Format];
}

TCodeEditStringList::TCodeEditStringList(TExpandAtWideGlyphsFunc AExpandAtWideGlyphsFunc)
    : FConvertTabsProc(TabExpanderWithFlagFor(8)),
      FExpandAtWideGlyphsFunc(std::move(AExpandAtWideGlyphsFunc)) {
    SetFileFormat(sffDos);
}

TCodeEditStringList::~TCodeEditStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
    for (auto& Rec : FList)
        if (Rec.FOwnsText) delete[] Rec.FText;
}

// ---- Storage ----

[[noreturn]] void TCodeEditStringList::IndexError(int Index) {
    throw ECodeEditStringList(u"Invalid stringlist index " + IntToStr(Index));
}

void TCodeEditStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) IndexError(Index);
}

TCodeEditStringList::TCodeEditStringRec TCodeEditStringList::MakeRec(const String& S) {
    TCodeEditStringRec Rec;
    if (S.empty()) return Rec;
    if (S.size() > size_t(std::numeric_limits<int>::max())) throw ECodeEditStringList(u"Line too long");
    Char* Text = new Char[S.size()];
    std::copy(S.begin(), S.end(), Text);
    Rec.FText = Text;
    Rec.FLength = int(S.size());
    Rec.FOwnsText = true;
    return Rec;
}

void TCodeEditStringList::ReleaseText(TCodeEditStringRec& Rec) {
    if (Rec.FOwnsText) {
        delete[] Rec.FText;
    } else if (Rec.FText && --FBlockLines == 0) {
        String().swap(FBlock);
        FBlockBytes.reset();
    }
    Rec.FText = nullptr;
    Rec.FLength = 0;
    Rec.FOwnsText = false;
}

void TCodeEditStringList::MarkEdited(int First, int Last) {
    if (FEditedFirst > FEditedLast) {
        FEditedFirst = First;
        FEditedLast = Last;
        return;
    }
    FEditedFirst = std::min(FEditedFirst, First);
    FEditedLast = std::max(FEditedLast, Last);
}

void TCodeEditStringList::EditedLinesInserted(int Index, int Count) {
    if (FEditedFirst > FEditedLast) return;
    if (FEditedFirst >= Index) FEditedFirst += Count;
    if (FEditedLast >= Index) FEditedLast += Count;
}

void TCodeEditStringList::EditedLinesDeleted(int Index, int Count) {
    if (FEditedFirst > FEditedLast) return;
    // A changed line deleted takes its place in the range with it.
    if (FEditedFirst >= Index + Count)
        FEditedFirst -= Count;
    else if (FEditedFirst >= Index)
        FEditedFirst = Index;
    if (FEditedLast >= Index + Count)
        FEditedLast -= Count;
    else if (FEditedLast >= Index)
        FEditedLast = Index - 1;
}

void TCodeEditStringList::ReleaseLines(int Index, int Count) {
    for (int I = Index; I < Index + Count; ++I)
        ReleaseText(FList[I]);
}

void TCodeEditStringList::Reallocate(int NewCapacity) {
    // The block itself grows by at least a quarter, so that lines inserted a few at a time move
    // a bounded number of times; the capacity reported is the one asked for.
    if (size_t(NewCapacity) > FList.capacity())
        FList.reserve(std::max(size_t(NewCapacity), FList.capacity() + FList.capacity() / 4));
    FCapacity = NewCapacity;
}

void TCodeEditStringList::Grow() {
    if (GetCount() < FCapacity) return;
    Reallocate(FCapacity + (FCapacity > 64 ? FCapacity / 4 : 16));
}

void TCodeEditStringList::SetCapacity(int Value) {
    if (Value < GetCount()) throw EListError(u"Stringlist capacity cannot be smaller than count");
    if (size_t(Value) < FList.capacity()) {
        // The vector never gives memory back by itself.
        std::vector<TCodeEditStringRec> Records;
        Records.reserve(size_t(Value));
        std::move(FList.begin(), FList.end(), std::back_inserter(Records));
        FList.swap(Records);
    }
    Reallocate(Value);
}

String TCodeEditStringList::Get(int Index) const {
    if (Index < 0 || Index >= GetCount()) return String();
    return String(TextOf(FList[Index]));
}

void TCodeEditStringList::Put(int Index, const String& S) {
    if (Index == GetCount()) {
        Add(S);
        return;
    }
    CheckIndex(Index);
    TUpdateBracket Update(*this);
    InvalidateIndexes();
    // A keystroke must not cost a scan of every line for the longest one: the known longest
    // line stays known unless this line was it and got shorter.
    int Longest = -1;
    if (FIndexOfLongestLine >= 0 && FIndexOfLongestLine < GetCount()) {
        MeasureExpanded(FIndexOfLongestLine);
        Longest = FList[FIndexOfLongestLine].FExpandedLength;
    }
    const int OldLongest = FIndexOfLongestLine;
    const bool WasLongest = Index == OldLongest;
    FIndexOfLongestLine = -1;
    TCodeEditStringRec New = MakeRec(S);
    TCodeEditStringRec& Rec = FList[Index];
    // A loaded line emptied is changed too: its old text stays in the block, where a reader of
    // the loaded pieces would take it for the line's. Past the last line no piece reaches.
    if (New.FOwnsText || (Rec.FText && Index < GetCount() - 1)) MarkEdited(Index, Index);
    ReleaseText(Rec);
    Rec.FText = New.FText;
    Rec.FLength = New.FLength;
    Rec.FOwnsText = New.FOwnsText;
    Rec.SetFlags({sfExpandedLengthUnknown});
    Rec.FExpandedLength = -1;
    if (Longest >= 0) {
        MeasureExpanded(Index);
        const int Length = FList[Index].FExpandedLength;
        if (Length >= Longest)
            FIndexOfLongestLine = Index;
        else if (!WasLongest)
            FIndexOfLongestLine = OldLongest;
    }
    DoPutted(Index, 1);
}

void TCodeEditStringList::SideLinesInserted(int Index, int Count) {
    FLoadedBreaksCount = false;
    if (size_t(Index) < FObjects.size()) FObjects.insert(FObjects.begin() + Index, size_t(Count), nullptr);
    if (size_t(Index) < FRanges.size())
        FRanges.insert(FRanges.begin() + Index, size_t(Count), CodeEditRangeUnknown);
}

void TCodeEditStringList::SideLinesDeleted(int Index, int Count) {
    FLoadedBreaksCount = false;
    auto Erase = [&](auto& Side) {
        if (size_t(Index) < Side.size())
            Side.erase(Side.begin() + Index,
                       Side.begin() + std::min<std::ptrdiff_t>(Index + Count, std::ptrdiff_t(Side.size())));
    };
    Erase(FObjects);
    Erase(FRanges);
}

void TCodeEditStringList::SideLinesExchanged(int Index1, int Index2) {
    auto Swap = [&](auto& Side, auto None) {
        const size_t Need = size_t(std::max(Index1, Index2)) + 1;
        if (size_t(std::min(Index1, Index2)) >= Side.size()) return;
        if (Side.size() < Need) Side.resize(Need, None);
        std::swap(Side[size_t(Index1)], Side[size_t(Index2)]);
    };
    Swap(FObjects, static_cast<TObject*>(nullptr));
    Swap(FRanges, CodeEditRangeUnknown);
}

void TCodeEditStringList::SetRangeOf(int Index, TCodeEditRange Range) const {
    if (size_t(Index) >= FRanges.size()) {
        if (Range == CodeEditRangeUnknown) return;
        FRanges.resize(size_t(Index) + 1, CodeEditRangeUnknown);
    }
    FRanges[size_t(Index)] = Range;
}

TObject* TCodeEditStringList::GetObject(int Index) const {
    if (Index < 0 || size_t(Index) >= FObjects.size() || Index >= GetCount()) return nullptr;
    return FObjects[size_t(Index)];
}

void TCodeEditStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    TUpdateBracket Update(*this);
    if (size_t(Index) >= FObjects.size()) {
        if (!AObject) return;
        FObjects.resize(size_t(Index) + 1, nullptr);
    }
    FObjects[size_t(Index)] = AObject;
}

TCodeEditRange TCodeEditStringList::LineRange(int Index) const {
    if (Index < 0 || Index >= GetCount()) return 0;
    // Stored as they are worked out, without the change events of the text: the lines are as
    // they were.
    while (FRangesKnown <= Index && FRangeScanner) {
        const int I = FRangesKnown;
        TCodeEditRange After = 0;
        if (!FRangeScanner(I, I > 0 ? RangeOf(I - 1) : 0, After)) break;
        SetRangeOf(I, After);
        ++FRangesKnown;
    }
    return RangeOf(Index);
}

void TCodeEditStringList::SetLineRange(int Index, TCodeEditRange ARange) {
    CheckIndex(Index);
    TUpdateBracket Update(*this);
    SetRangeOf(Index, ARange);
    if (Index == FRangesKnown) ++FRangesKnown;
}

int TCodeEditStringList::Add(const String& S) {
    TUpdateBracket Update(*this);
    Grow();
    InvalidateIndexes();
    FIndexOfLongestLine = -1;
    const int Index = GetCount();
    FList.push_back(MakeRec(S));
    if (FList.back().FOwnsText) MarkEdited(Index, Index);
    DoInserted(Index, 1);
    return Index;
}

void TCodeEditStringList::Insert(int Index, const String& S) {
    if (Index < 0 || Index > GetCount()) IndexError(Index);
    TUpdateBracket Update(*this);
    Grow();
    InvalidateIndexes();
    FIndexOfLongestLine = -1;
    const TCodeEditStringRec Rec = MakeRec(S);
    FList.insert(FList.begin() + Index, Rec);
    SideLinesInserted(Index, 1);
    EditedLinesInserted(Index, 1);
    if (Rec.FOwnsText) MarkEdited(Index, Index);
    DoInserted(Index, 1);
}

void TCodeEditStringList::InsertLines(int Index, int NumLines) {
    if (Index < 0 || Index > GetCount()) IndexError(Index);
    if (NumLines <= 0) return;
    TUpdateBracket Update(*this);
    Reallocate(GetCount() + NumLines);
    InvalidateIndexes();
    FList.insert(FList.begin() + Index, size_t(NumLines), TCodeEditStringRec());
    SideLinesInserted(Index, NumLines);
    // Lines without text leave the loaded lines around them in order.
    EditedLinesInserted(Index, NumLines);
    FIndexOfLongestLine = -1;
    DoInserted(Index, NumLines);
}

void TCodeEditStringList::InsertStrings(int Index, const TStrings* NewStrings) {
    const int N = NewStrings->Count();
    if (N <= 0) return;
    TUpdateBracket Update(*this);
    InsertLines(Index, N);
    for (int I = 0; I < N; ++I)
        Put(Index + I, NewStrings->Strings(I));
}

void TCodeEditStringList::InsertText(int Index, const String& NewText) {
    if (NewText.empty()) return;
    TStringList Lines;
    Lines.SetText(NewText);
    InsertStrings(Index, &Lines);
}

void TCodeEditStringList::AddStrings(const TStrings* Strings) {
    const int N = Strings->Count();
    if (N <= 0) return;
    TUpdateBracket Update(*this);
    FIndexOfLongestLine = -1;
    InvalidateIndexes();
    const int OldCount = GetCount();
    if (FCapacity < OldCount + N) Reallocate((OldCount + N + 15) / 16 * 16);
    for (int I = 0; I < N; ++I) {
        FList.push_back(MakeRec(Strings->Strings(I)));
        if (TObject* Object = Strings->Objects(I)) {
            FObjects.resize(FList.size(), nullptr);
            FObjects.back() = Object;
        }
    }
    MarkEdited(OldCount, OldCount + N - 1);
    DoInserted(OldCount, N);
}

void TCodeEditStringList::Delete(int Index) {
    CheckIndex(Index);
    TUpdateBracket Update(*this);
    InvalidateIndexes();
    ReleaseLines(Index, 1);
    FList.erase(FList.begin() + Index);
    SideLinesDeleted(Index, 1);
    EditedLinesDeleted(Index, 1);
    FIndexOfLongestLine = -1;
    DoDeleted(Index, 1);
}

void TCodeEditStringList::DeleteLines(int Index, int NumLines) {
    if (NumLines <= 0) return;
    CheckIndex(Index);
    NumLines = std::min(NumLines, GetCount() - Index);
    // One bracket for the whole deletion, the tail of the text included, so that the owner
    // hears the line event between OnChanging and OnChange like every other one.
    TUpdateBracket Update(*this);
    InvalidateIndexes();
    ReleaseLines(Index, NumLines);
    FList.erase(FList.begin() + Index, FList.begin() + Index + NumLines);
    SideLinesDeleted(Index, NumLines);
    EditedLinesDeleted(Index, NumLines);
    FIndexOfLongestLine = -1;
    DoDeleted(Index, NumLines);
}

void TCodeEditStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    TUpdateBracket Update(*this);
    InvalidateIndexes();
    std::swap(FList[Index1], FList[Index2]);
    SideLinesExchanged(Index1, Index2);
    if (Index1 != Index2) FRangesKnown = std::min({FRangesKnown, Index1, Index2});
    // The lines between keep their order, but not with the two swapped.
    if (Index1 != Index2) MarkEdited(std::min(Index1, Index2), std::max(Index1, Index2));
    if (FIndexOfLongestLine == Index1)
        FIndexOfLongestLine = Index2;
    else if (FIndexOfLongestLine == Index2)
        FIndexOfLongestLine = Index1;
    // Each place holds another line now: the owner shows and scans them as lines put anew.
    if (Index1 != Index2) {
        DoPutted(std::min(Index1, Index2), 1);
        DoPutted(std::max(Index1, Index2), 1);
    }
}

void TCodeEditStringList::Clear() {
    if (!FList.empty()) {
        TUpdateBracket Update(*this);
        InvalidateIndexes();
        ReleaseLines(0, GetCount());
        std::vector<TCodeEditStringRec>().swap(FList);
        std::vector<TObject*>().swap(FObjects);
        std::vector<TCodeEditRange>().swap(FRanges);
        FCapacity = 0;
        DoCleared();
    }
    FEditedFirst = 0;
    FEditedLast = -1;
    FLoadedBreaksCount = false;
    FIndexOfLongestLine = -1;
}

// ---- Whole text ----

bool TCodeEditStringList::LoadedRun(int Line, int Last, std::u16string_view& Text) const {
    Text = {};
    Last = std::min(Last, GetCount() - 1);
    if (Line < 0 || Line > Last || LoadedRunLast(Line, Last) < Last) return false;
    // The first and last lines with text bound the piece; empty lines between hold none.
    while (Line <= Last && !FList[size_t(Line)].FText)
        ++Line;
    while (Last >= Line && !FList[size_t(Last)].FText)
        --Last;
    if (Line > Last) return true;
    const Char* Begin = FList[size_t(Line)].FText;
    const Char* End = FList[size_t(Last)].FText + FList[size_t(Last)].FLength;
    Text = {Begin, size_t(End - Begin)};
    return true;
}

int TCodeEditStringList::LoadedRunLast(int Line, int Last) const {
    Last = std::min(Last, GetCount() - 1);
    if (FEditedFirst > FEditedLast || Line > FEditedLast) return Last;
    if (Line < FEditedFirst) return std::min(Last, FEditedFirst - 1);
    return Line - 1;
}

int TCodeEditStringList::LineOfLoadedRun(int Line, int Last, const Char* P) const {
    Last = std::min(Last, GetCount() - 1);
    Line = std::max(Line, 0);
    // The first line from Index on that has text, or Last + 1.
    auto WithText = [&](int Index) {
        while (Index <= Last && !FList[size_t(Index)].FText)
            ++Index;
        return Index;
    };
    // Whether line Index (with text) starts after P: the lines' texts rise with their indexes.
    auto After = [&](int Index) { return Index > Last || FList[size_t(Index)].FText > P; };
    int Lo = WithText(Line);
    if (After(Lo)) return -1;
    // A search goes forward from a hit to the next one, mostly a few lines on: steps that double
    // from Line, then halves between the last two.
    int Hi = Lo;
    for (int Step = 1;; Step *= 2) {
        const int Next = WithText(Hi + 1 + (Step - 1 < Last - Hi ? Step - 1 : Last - Hi));
        if (After(Next)) {
            Hi = std::min(Next, Last + 1);
            break;
        }
        Lo = Next;
        Hi = Next;
    }
    // Lo starts at or before P; the line sought is Lo or a line with text before Hi.
    while (Hi - Lo > 1) {
        const int Half = Lo + (Hi - Lo) / 2;
        int Mid = Half;
        while (Mid < Hi && !FList[size_t(Mid)].FText)
            ++Mid;
        if (Mid >= Hi || After(Mid))
            Hi = Half;
        else
            Lo = Mid;
    }
    const TCodeEditStringRec& Rec = FList[size_t(Lo)];
    return P < Rec.FText + Rec.FLength ? Lo : -1;
}

bool TCodeEditStringList::LoadedRunBytes(std::u16string_view Run, std::string_view& Bytes) const {
    Bytes = {};
    if (Run.empty()) return true;
    const Char* const Block = FBlock.data();
    // The block never changes while a line lies in it: its bytes hold as long as it does.
    if (!FBlockBytes || Run.data() < Block || Run.data() + Run.size() > Block + FBlock.size()) return false;
    Bytes = {FBlockBytes.get() + (Run.data() - Block), Run.size()};
    return true;
}

String TCodeEditStringList::GetSeparatedText(const String& Separators) const {
    const int N = GetCount();
    if (N == 0) return String();
    const size_t Total =
        size_t(LineCharIndex(N - 1)) + size_t(N - 1) * Separators.size() + size_t(FList[N - 1].FLength);
    String Result;
    Result.reserve(Total);
    for (int I = 0; I < N; ++I) {
        if (I > 0) Result += Separators;
        Result += TextOf(FList[I]);
    }
    return Result;
}

String TCodeEditStringList::GetTextStr() const {
    if (!FStreaming) return GetSeparatedText(u"\r\n");
    const String& Separator = LineSeparatorOf(FFileFormat);
    String Result = GetSeparatedText(Separator);
    if (FAppendNewLineAtEOF) Result += Separator;
    return Result;
}

void TCodeEditStringList::SetTextStr(const String& Value) {
    AdoptText(String(Value));
}

void TCodeEditStringList::AdoptText(String&& Text) {
    // Counted first, so that the lines are made once in a block of the right size.
    int Lines = 0;
    for (const Char *P = Text.data(), *End = P + Text.size(); P < End; ++Lines) {
        const Char* Break = FindLineBreak(P, End);
        if (Break - P > std::numeric_limits<int>::max()) throw ECodeEditStringList(u"Line too long");
        P = SkipLineBreak(Break, End);
    }
    const bool EmptyLastLine = !FAppendNewLineAtEOF && !Text.empty() && IsLineBreakChar(Text.back());
    bool HasCR = false, HasLF = false, HasLineSeparator = false;
    size_t Breaks = 0, BreaksWithCR = 0, BreaksWithLF = 0;
    {
        TUpdateBracket Update(*this);
        Clear();
        Reallocate(Lines + (EmptyLastLine ? 1 : 0));
        // The lines point into the block, so it is taken before they are made: a short text moves
        // its characters.
        FBlock = std::move(Text);
        InvalidateIndexes();
        const Char* const End = FBlock.data() + FBlock.size();
        for (const Char* P = FBlock.data(); P < End;) {
            const Char* Break = FindLineBreak(P, End);
            TCodeEditStringRec& Rec = FList.emplace_back();
            if (Break > P) {
                Rec.FText = P;
                Rec.FLength = int(Break - P);
                ++FBlockLines;
            }
            P = Break;
            Breaks += P < End;
            if (P < End && *P == LineSeparator) ++P, HasLineSeparator = true;
            if (P < End && *P == CR) ++P, HasCR = true, ++BreaksWithCR;
            if (P < End && *P == LF) ++P, HasLF = true, ++BreaksWithLF;
        }
        if (EmptyLastLine) FList.emplace_back();
        FBlockBytes.reset();
        if (FBlockLines == 0)
            String().swap(FBlock);
        else {
            // Made with the text, so that the first search costs what every later one does.
            FBlockBytes = std::make_unique_for_overwrite<char[]>(FBlock.size());
            NarrowUnits(FBlock.data(), FBlock.size(), FBlockBytes.get());
        }
        if (GetCount() > 0) DoInserted(0, GetCount());
    }
    SetFileFormatFromBreaks(HasCR, HasLF, HasLineSeparator);
    // A break byte of U+2028 also stands for other units.
    FLoadedBreak = FFileFormat == sffMac ? '\r' : '\n';
    FLoadedBreaksCount =
        FFileFormat != sffUnicode && (FFileFormat == sffMac ? BreaksWithCR : BreaksWithLF) == Breaks;
}

void TCodeEditStringList::SetFileFormatFromBreaks(bool HasCR, bool HasLF, bool HasLineSeparator) {
    // U+2028 is the file's format only when it is the file's only kind of break: one such
    // character in a CR LF text must not turn every break of the file into U+2028 on saving.
    if (HasLineSeparator && !HasCR && !HasLF)
        SetFileFormat(sffUnicode);
    else if (HasCR && !HasLF)
        SetFileFormat(sffMac);
    else if (HasLF && !HasCR)
        SetFileFormat(sffUnix);
    else
        SetFileFormat(sffDos);
}

void TCodeEditStringList::AdoptLoadedText(String&& Text) {
    TUpdateBracket Update(*this);
    AdoptText(std::move(Text));
}

void TCodeEditStringList::LoadFromStream(TStream* Stream, TEncoding* Encoding) {
    TFlagScope Streaming(FStreaming);
    TStrings::LoadFromStream(Stream, Encoding);
}

void TCodeEditStringList::SaveToStream(TStream* Stream, TEncoding* Encoding) {
    TFlagScope Streaming(FStreaming);
    if (!Encoding) Encoding = TStrings::Encoding() ? TStrings::Encoding() : DefaultEncoding();
    if (!TEncoding::IsStandardEncoding(Encoding)) {
        TStrings::SaveToStream(Stream, Encoding);
        return;
    }
    // Encoded a block of lines at a time into one buffer, with no joined copy of the whole text;
    // all of it before the stream is touched, so that an encoding error writes nothing. A block
    // ends with a line, and no character spans two lines, so the bytes are those of the whole text.
    const String& Separator = LineSeparatorOf(FFileFormat);
    const int N = GetCount();
    TBytes Body;
    if (N > 0)
        Body.reserve(size_t(LineCharIndex(N - 1)) + size_t(FList[N - 1].FLength) +
                     size_t(N) * Separator.size());
    String Block = N == 0 && FAppendNewLineAtEOF ? Separator : String();
    for (int I = 0; I < N; ++I) {
        Block += TextOf(FList[I]);
        if (I < N - 1 || FAppendNewLineAtEOF) Block += Separator;
        if (Block.size() >= 32768 || I == N - 1) {
            const TBytes Bytes = Encoding->GetBytes(Block);
            Body.insert(Body.end(), Bytes.begin(), Bytes.end());
            Block.clear();
        }
    }
    if (!Block.empty()) Body = Encoding->GetBytes(Block);
    const TBytes Preamble = WriteBOM() ? Encoding->GetPreamble() : TBytes();
    Stream->WriteBuffer(Preamble.data(), Int64(Preamble.size()));
    Stream->WriteBuffer(Body.data(), Int64(Body.size()));
}

void TCodeEditStringList::SetFileFormat(TCodeEditFileFormat Value) {
    FFileFormat = Value;
    SetLineBreak(LineSeparatorOf(Value));
}

// ---- Caches ----

void TCodeEditStringList::InvalidateIndexes() const {
    FCharIndexesAreValid = false;
    FChangeStamp = NextChangeStamp();
}

void TCodeEditStringList::InvalidateDisplayCaches() {
    FIndexOfLongestLine = -1;
    for (auto& Rec : FList) {
        Rec.FExpandedLength = -1;
        Rec.SetFlags(Rec.Flags().Exclude(sfHasNoTabs).Include(sfExpandedLengthUnknown));
    }
}

void TCodeEditStringList::SetTabWidth(int Value) {
    if (Value == FTabWidth) return;
    FTabWidth = Value;
    FConvertTabsProc = TabExpanderWithFlagFor(Value);
    InvalidateDisplayCaches();
}

void TCodeEditStringList::FontChanged() {
    InvalidateDisplayCaches();
}

String TCodeEditStringList::ExpandString(int Index) const {
    const TCodeEditStringRec& Rec = FList[Index];
    if (Rec.FLength == 0) {
        Rec.FExpandedLength = 0;
        Rec.SetFlags({sfHasNoTabs});
        return String();
    }
    bool HasTabs = false;
    String Result = FConvertTabsProc(String(TextOf(Rec)), FTabWidth, HasTabs);
    Rec.FExpandedLength = Length(FExpandAtWideGlyphsFunc ? FExpandAtWideGlyphsFunc(Result) : Result);
    Rec.SetFlags({HasTabs ? sfHasTabs : sfHasNoTabs});
    return Result;
}

void TCodeEditStringList::MeasureExpanded(int Index) const {
    const TCodeEditStringRec& Rec = FList[Index];
    if (!Rec.Flags().Contains(sfExpandedLengthUnknown)) return;
    // A line of ASCII without a tab (most lines of a sketch) shows as it stands: a loaded file
    // measures every line for its longest.
    const std::u16string_view Text = TextOf(Rec);
    if (std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C < 0x80 && C != u'\t'; })) {
        Rec.FExpandedLength = int(Text.size());
        Rec.SetFlags({sfHasNoTabs});
        return;
    }
    ExpandString(Index);
}

String TCodeEditStringList::ExpandedLine(int Index) const {
    if (Index < 0 || Index >= GetCount()) return String();
    if (FList[Index].Flags().Contains(sfHasNoTabs)) return String(TextOf(FList[Index]));
    return ExpandString(Index);
}

int TCodeEditStringList::ExpandedLineLength(int Index) const {
    if (Index < 0 || Index >= GetCount()) return 0;
    MeasureExpanded(Index);
    return FList[Index].FExpandedLength;
}

int TCodeEditStringList::LengthOfLongestLine() const {
    if (FIndexOfLongestLine < 0) {
        int MaxLength = 0;
        for (int I = 0; I < GetCount(); ++I) {
            MeasureExpanded(I);
            if (FList[I].FExpandedLength > MaxLength) {
                MaxLength = FList[I].FExpandedLength;
                FIndexOfLongestLine = I;
            }
        }
    }
    if (FIndexOfLongestLine >= 0 && FIndexOfLongestLine < GetCount())
        return FList[FIndexOfLongestLine].FExpandedLength;
    return 0;
}

int TCodeEditStringList::LineCharLength(int Index) const {
    if (Index < 0 || Index >= GetCount()) return 0;
    return FList[Index].FLength;
}

int TCodeEditStringList::LineCharIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) return 0;
    if (!FCharIndexesAreValid) {
        int Sum = 0;
        for (const auto& Rec : FList) {
            Rec.FCharIndex = Sum;
            Sum += Rec.FLength;
        }
        FCharIndexesAreValid = true;
    }
    return FList[Index].FCharIndex;
}

// ---- Events ----

void TCodeEditStringList::SetUpdateState(bool Updating) {
    InvalidateIndexes();
    if (Updating) {
        if (OnChanging) OnChanging(this);
    } else {
        if (OnChange) OnChange(this);
    }
}

void TCodeEditStringList::DoDeleted(int Index, int NumLines) {
    if (Index < FRangesKnown) FRangesKnown -= std::min(NumLines, FRangesKnown - Index);
    if (OnDeleted) OnDeleted(this, Index, NumLines);
}

void TCodeEditStringList::DoInserted(int Index, int NumLines) {
    // Lines put in among the known ones are scanned by the owner as it hears of them.
    if (Index < FRangesKnown) FRangesKnown += NumLines;
    if (OnInserted) OnInserted(this, Index, NumLines);
}

void TCodeEditStringList::DoPutted(int Index, int NumLines) {
    if (OnPutted) OnPutted(this, Index, NumLines);
}

void TCodeEditStringList::DoCleared() {
    FRangesKnown = 0;
    if (OnCleared) OnCleared(this);
}
