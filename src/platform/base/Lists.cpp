/*
 * TList keeps untyped pointers in a vector and reports every non-null item added, deleted or
 * extracted to the virtual Notify, which TObjectList uses to delete owned objects. TStrings gives
 * any string list its text, delimited, name=value and encoded file forms by calling Get, Count,
 * Insert, Delete and the object hooks of the class below it, and wraps multi-step changes in
 * updates. TStringList stores string and object pairs, can keep them sorted for a binary search
 * through CompareStrings, and raises OnChanging before and OnChange after each change made outside
 * an update.
 */
#include "platform/base/Lists.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <numeric>

namespace {

// Appends the number in parentheses: ("List index out of bounds", 5) gives "List index out of
// bounds (5)".
String WithNumber(const String& Text, Int64 N) {
    return Text + u" (" + IntToStr(N) + u")";
}

[[noreturn]] void ListError(const String& Text, Int64 N) {
    throw EListError(WithNumber(Text, N));
}
[[noreturn]] void StringListError(const String& Text) {
    throw EStringListError(Text);
}

// Any code unit up to and including the space is blank, so tabs and other control characters are
// too.
bool IsBlank(Char C) {
    return C <= u' ';
}

} // namespace

// ---- TList ----

TList::~TList() {
    // Clear goes through SetCount(0), so each remaining non-null item is reported as deleted;
    // inside this destructor that call reaches TList::Notify, not an override.
    Clear();
}

void TList::CheckIndex(int Index) const {
    // Valid indexes run from 0 to Count()-1; anything else throws EListError naming the index.
    if (Index < 0 || Index >= Count()) ListError(u"List index out of bounds", Index);
}

int TList::Add(void* Item) {
    // Null items are stored but never reported to Notify, here or when they leave the list.
    FList.push_back(Item);
    if (Item) Notify(Item, lnAdded);
    return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
    // Index may equal Count(), which appends; beyond that it throws.
    if (Index < 0 || Index > Count()) ListError(u"List index out of bounds", Index);
    FList.insert(FList.begin() + Index, Item);
    if (Item) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
    CheckIndex(Index);
    // The item is erased before Notify runs, so an override that deletes it no longer finds it in
    // the list.
    void* Item = FList[Index];
    FList.erase(FList.begin() + Index);
    if (Item) Notify(Item, lnDeleted);
}

int TList::Remove(void* Item) {
    int Index = IndexOf(Item);
    // Returns the index the item had, or -1 when absent; only the first occurrence of a repeated
    // pointer goes.
    if (Index >= 0) Delete(Index);
    return Index;
}

void* TList::Extract(void* Item) {
    int Index = IndexOf(Item);
    if (Index < 0) return nullptr;
    FList.erase(FList.begin() + Index);
    // Reported as lnExtracted rather than lnDeleted, so a TObjectList hands the object back
    // without deleting it.
    if (Item) Notify(Item, lnExtracted);
    return Item;
}

int TList::IndexOf(void* Item) const {
    auto It = std::find(FList.begin(), FList.end(), Item);
    return It == FList.end() ? -1 : int(It - FList.begin());
}

void TList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FList[Index1], FList[Index2]);
}

void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    void* Item = FList[CurIndex];
    // Erasing first and then inserting at NewIndex leaves the item at NewIndex: moving 0 to 2 in
    // A,B,C,D gives B,C,A,D.
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, Item);
}

void TList::Clear() {
    SetCount(0);
    // Swapping with an empty vector gives the storage back, which clear() alone would keep.
    std::vector<void*>().swap(FList);
}

void TList::Pack() {
    // Drops null slots without notifying; the other items keep their order.
    FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end());
}

void TList::Sort(const TListSortCompare& Compare) {
    // Compare returns a three-way int; the stable sort keeps equal items in their current order.
    std::stable_sort(FList.begin(), FList.end(), [&](void* A, void* B) { return Compare(A, B) < 0; });
}

void TList::Assign(const TList* Source) {
    if (Source == this) return;
    Clear();
    // Copies the pointers, not the objects; each non-null one is reported to this list's Notify as
    // added.
    for (void* Item : Source->FList)
        Add(Item);
}

void* TList::Items(int Index) const {
    CheckIndex(Index);
    return FList[Index];
}

void TList::SetItems(int Index, void* Item) {
    CheckIndex(Index);
    void* Old = FList[Index];
    // Storing the same pointer again does nothing, so an owning list does not delete what it
    // keeps; otherwise the old item is reported deleted before the new one is reported added.
    if (Item == Old) return;
    FList[Index] = Item;
    if (Old) Notify(Old, lnDeleted);
    if (Item) Notify(Item, lnAdded);
}

void TList::SetCount(int NewCount) {
    if (NewCount < 0) ListError(u"List count out of bounds", NewCount);
    if (NewCount >= Count()) {
        // Growing pads with null items, which are not reported.
        FList.resize(size_t(NewCount), nullptr);
        return;
    }
    // One by one from the end, so that Notify sees each item leave.
    while (Count() > NewCount)
        Delete(Count() - 1);
}

void TList::SetCapacity(int NewCapacity) {
    if (NewCapacity < Count()) ListError(u"List capacity out of bounds", NewCapacity);
    if (NewCapacity > Capacity()) {
        FList.reserve(size_t(NewCapacity));
    } else if (NewCapacity < Capacity()) {
        // reserve can only grow a vector, so shrinking copies into one reserved at exactly
        // NewCapacity and swaps it in.
        std::vector<void*> Copy;
        Copy.reserve(size_t(NewCapacity));
        Copy.assign(FList.begin(), FList.end());
        FList.swap(Copy);
    }
}

void TList::Notify(void*, TListNotification) {}

// ---- TObjectList ----

TObjectList::~TObjectList() {
    // Cleared here while the object is still a TObjectList, so this class's Notify runs and owned
    // objects are deleted; the base destructor's Clear would reach only TList::Notify.
    Clear();
}

void TObjectList::Notify(void* Ptr, TListNotification Action) {
    // Deletes only on lnDeleted and only when the list owns its objects; added and extracted items
    // are left alone.
    if (FOwnsObjects && Action == lnDeleted) delete static_cast<TObject*>(Ptr);
    TList::Notify(Ptr, Action);
}

// ---- TStrings ----

TStrings::TStrings() : FLineBreak(u"\r\n"), FDefaultEncoding(TEncoding::Default()) {}

// Appends by inserting at Count() and returns that index.
int TStrings::Add(const String& S) {
    int Result = Count();
    Insert(Result, S);
    return Result;
}

int TStrings::AddObject(const String& S, TObject* AObject) {
    // The object is attached after the line is in place; the base PutObject ignores it, so only a
    // derived list that stores objects keeps it.
    int Result = Add(S);
    PutObject(Result, AObject);
    return Result;
}

void TStrings::AddStrings(const TStrings* Strings) {
    TUpdateBracket Update(*this);
    for (int I = 0; I < Strings->Count(); ++I)
        AddObject(Strings->Get(I), Strings->GetObject(I));
}

void TStrings::Assign(TPersistent* ASource) {
    // A source that is not a TStrings goes to TPersistent::Assign; self-assignment returns before
    // Clear, which would otherwise empty the source too.
    auto* Source = dynamic_cast<TStrings*>(ASource);
    if (!Source) {
        TPersistent::Assign(ASource);
        return;
    }
    if (Source == this) return;
    TUpdateBracket Update(*this);
    Clear();
    // Formatting and encoding settings are copied before the lines, so the copy splits, joins and
    // saves text as the source does.
    FLineBreak = Source->FLineBreak;
    FTrailingLineBreak = Source->FTrailingLineBreak;
    FDelimiter = Source->FDelimiter;
    FQuoteChar = Source->FQuoteChar;
    FStrictDelimiter = Source->FStrictDelimiter;
    FNameValueSeparator = Source->FNameValueSeparator;
    FEncoding = Source->FEncoding;
    FDefaultEncoding = Source->FDefaultEncoding;
    FWriteBOM = Source->FWriteBOM;
    AddStrings(Source);
}

void TStrings::InsertObject(int Index, const String& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::Put(int Index, const String& S) {
    // Replaces a line as a delete plus an insert at the same index, carrying the line's object
    // over.
    TObject* Object = GetObject(Index);
    TUpdateBracket Update(*this);
    Delete(Index);
    InsertObject(Index, S, Object);
}

TObject* TStrings::GetObject(int) const {
    return nullptr;
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::Exchange(int Index1, int Index2) {
    // Swaps lines and objects through Put and PutObject, holding the first pair in locals while
    // the second is copied over it.
    TUpdateBracket Update(*this);
    String S = Get(Index1);
    TObject* O = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, S);
    PutObject(Index2, O);
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    TUpdateBracket Update(*this);
    String S = Get(CurIndex);
    TObject* O = GetObject(CurIndex);
    PutObject(CurIndex, nullptr); // so that a list owning its objects does not delete it
    Delete(CurIndex);
    // Inserted after the delete, so NewIndex counts in the list without the moved line.
    InsertObject(NewIndex, S, O);
}

int TStrings::IndexOf(const String& S) const {
    // A linear scan through CompareStrings, case-insensitive in the base; the first match wins.
    for (int I = 0; I < Count(); ++I)
        if (CompareStrings(Get(I), S) == 0) return I;
    return -1;
}

int TStrings::IndexOfName(const String& Name) const {
    for (int I = 0; I < Count(); ++I) {
        String S = Get(I);
        // The name is everything before the first separator; a line without one has no name and
        // never matches, even for an empty Name.
        size_t P = S.find(FNameValueSeparator);
        if (P != String::npos && CompareStrings(S.substr(0, P), Name) == 0) return I;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
    for (int I = 0; I < Count(); ++I)
        if (GetObject(I) == AObject) return I;
    return -1;
}

bool TStrings::Equals(const TStrings* Strings) const {
    // Compares lines exactly with !=, not through CompareStrings, and ignores objects.
    if (Count() != Strings->Count()) return false;
    for (int I = 0; I < Count(); ++I)
        if (Get(I) != Strings->Get(I)) return false;
    return true;
}

void TStrings::BeginUpdate() {
    // SetUpdateState(true) runs before the count rises, and EndUpdate's SetUpdateState(false)
    // after it falls back, so both run with the count at 0, once per outermost pair.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    if (FUpdateCount == 0) return; // unbalanced: nothing to end
    if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const String& S1, const String& S2) const {
    return AnsiCompareText(S1, S2);
}

String TStrings::GetTextStr() const {
    String Result;
    int N = Count();
    for (int I = 0; I < N; ++I) {
        Result += Get(I);
        // Every line but the last is followed by LineBreak, and the last too when
        // TrailingLineBreak is set: A,B with CRLF gives A\r\nB or A\r\nB\r\n.
        if (I < N - 1 || FTrailingLineBreak) Result += FLineBreak;
    }
    return Result;
}

void TStrings::SetTextStr(const String& Value) {
    TUpdateBracket Update(*this);
    Clear();
    const size_t N = Value.size();
    size_t P = 0;
    // With any of the three usual breaks set, CR, LF and CRLF all split lines: "a\rb\nc" gives a,
    // b, c, and a final break adds no empty line.
    if (FLineBreak == u"\r\n" || FLineBreak == u"\n" || FLineBreak == u"\r") {
        while (P < N) {
            size_t Start = P;
            while (P < N && Value[P] != u'\r' && Value[P] != u'\n')
                ++P;
            Add(Value.substr(Start, P - Start));
            if (P < N && Value[P] == u'\r') ++P;
            if (P < N && Value[P] == u'\n') ++P;
        }
    } else if (!FLineBreak.empty()) {
        while (P < N) {
            // Any other break is matched exactly: with ";" the text "a;;" gives a and an empty
            // line, while "a;" gives just a.
            size_t End = Value.find(FLineBreak, P);
            if (End == String::npos) End = N;
            Add(Value.substr(P, End - P));
            P = End == N ? N : End + FLineBreak.size();
        }
    } else if (N > 0) {
        // With no break at all the whole text is one line, and empty text gives none.
        Add(Value);
    }
}

String TStrings::GetDelimited(Char Delim, Char Quote, bool Strict) const {
    int N = Count();
    // A single empty line is written as two quotes, so it reads back as one empty item rather than
    // none.
    if (N == 1 && Get(0).empty()) return String{Quote, Quote};
    String Result;
    for (int I = 0; I < N; ++I) {
        String S = Get(I);
        // A line needs quotes when it holds the quote or the delimiter, or, unless Strict, any
        // blank; a quote inside is doubled, so a"b becomes "a""b".
        bool NeedsQuotes = std::any_of(
            S.begin(), S.end(), [&](Char C) { return C == Quote || C == Delim || (!Strict && IsBlank(C)); });
        if (I > 0) Result += Delim;
        if (!NeedsQuotes) {
            Result += S;
            continue;
        }
        Result += Quote;
        for (Char C : S) {
            Result += C;
            if (C == Quote) Result += C;
        }
        Result += Quote;
    }
    return Result;
}

void TStrings::SetDelimited(const String& Value, Char Delim, Char Quote, bool Strict) {
    TUpdateBracket Update(*this);
    Clear();
    const size_t N = Value.size();
    size_t P = 0;
    auto SkipBlanks = [&] {
        if (!Strict)
            while (P < N && IsBlank(Value[P]))
                ++P;
    };
    SkipBlanks();
    while (P < N) {
        String S;
        if (Value[P] == Quote) {
            // A quoted item runs to the lone closing quote (or the end); doubled quotes are one.
            ++P;
            while (P < N) {
                if (Value[P] == Quote) {
                    ++P;
                    if (P >= N || Value[P] != Quote) break;
                }
                S += Value[P++];
            }
        } else {
            size_t Start = P;
            // Unquoted, an item ends at the delimiter or, unless Strict, at the first blank:
            // non-strict "a b,c" gives a, b, c.
            while (P < N && Value[P] != Delim && (Strict || !IsBlank(Value[P])))
                ++P;
            S = Value.substr(Start, P - Start);
        }
        Add(S);
        SkipBlanks();
        // Consecutive delimiters give empty items: "a,,b" gives a, an empty item, b.
        if (P < N && Value[P] == Delim) {
            if (P + 1 == N) Add(String()); // a delimiter at the end ends an empty item
            ++P;
            SkipBlanks();
        }
    }
}

String TStrings::DelimitedText() const {
    return GetDelimited(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStrings::SetDelimitedText(const String& Value) {
    SetDelimited(Value, FDelimiter, FQuoteChar, FStrictDelimiter);
}

String TStrings::CommaText() const {
    // Always comma, double quote and non-strict blanks, whatever Delimiter, QuoteChar and
    // StrictDelimiter say.
    return GetDelimited(u',', u'"', false);
}

void TStrings::SetCommaText(const String& Value) {
    SetDelimited(Value, u',', u'"', false);
}

String TStrings::Names(int Index) const {
    String S = Get(Index);
    // Splits at the first separator, so the value may hold more; a line without one has an empty
    // name and an empty value.
    size_t P = S.find(FNameValueSeparator);
    return P == String::npos ? String() : S.substr(0, P);
}

String TStrings::ValueFromIndex(int Index) const {
    String S = Get(Index);
    size_t P = S.find(FNameValueSeparator);
    return P == String::npos ? String() : S.substr(P + 1);
}

String TStrings::Values(const String& Name) const {
    int I = IndexOfName(Name);
    return I >= 0 ? ValueFromIndex(I) : String();
}

void TStrings::SetValue(const String& Name, const String& Value) {
    int I = IndexOfName(Name);
    // An empty value deletes the name's line rather than storing "name="; for a missing name it
    // changes nothing.
    if (Value.empty()) {
        if (I >= 0) Delete(I);
    } else if (I < 0) {
        Add(Name + FNameValueSeparator + Value);
    } else {
        Put(I, Name + FNameValueSeparator + Value);
    }
}

void TStrings::LoadFromStream(TStream* Stream, TEncoding* Encoding) {
    TBytes Bytes = ReadAllBytes(*Stream);
    TEncoding* Named = Encoding ? Encoding : FDefaultEncoding;
    TEncoding* Found = nullptr;
    const size_t Skip = TEncoding::GetBufferEncoding(Bytes, Found, Named);
    if (Skip > 0 || Named == TEncoding::Default()) {
        // A mark, or no encoding named: the one rule. Text read as Windows-1252 is written back
        // as UTF-8; a mark read is written back.
        TEncoding* Read = nullptr;
        AdoptLoadedText(DecodeText(Bytes.data(), Bytes.size(), &Read));
        // The encoding is remembered only when a mark chose it, so a save writes that encoding
        // back; text read by the rule is saved with the default encoding.
        FEncoding = Skip > 0 ? Read : TEncoding::Default();
    } else {
        // Skip is 0 here, so the named encoding decodes the whole buffer.
        AdoptLoadedText(Found->GetString(Bytes.data() + Skip, Bytes.size() - Skip));
        FEncoding = Found;
    }
    // Whether a mark is written on save follows whether the loaded bytes had one.
    FWriteBOM = Skip > 0;
}

void TStrings::AdoptLoadedText(String&& Text) {
    TUpdateBracket Update(*this);
    SetTextStr(Text);
}

void TStrings::SaveToStream(TStream* Stream, TEncoding* Encoding) {
    // Falls back from the argument to the encoding loaded, then to the default encoding.
    if (!Encoding) Encoding = FEncoding ? FEncoding : FDefaultEncoding;
    // Encoded in full before the stream is touched, so that an encoding error writes nothing.
    const TBytes Preamble = FWriteBOM ? Encoding->GetPreamble() : TBytes();
    const TBytes Body = Encoding->GetBytes(GetTextStr());
    Stream->WriteBuffer(Preamble.data(), Int64(Preamble.size()));
    Stream->WriteBuffer(Body.data(), Int64(Body.size()));
}

void TStrings::LoadFromFile(const String& FileName, TEncoding* Encoding) {
    // Opened for reading, with writers shut out while the whole file is read.
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream, Encoding);
}

void TStrings::SaveToFile(const String& FileName, TEncoding* Encoding) {
    // Whole, through the one writer: an interrupted or refused save leaves the old file.
    TMemoryStream Bytes;
    SaveToStream(&Bytes, Encoding);
    Bytes.SaveToFile(FileName);
}

void TStrings::SetDefaultEncoding(TEncoding* Value) {
    // Null means the default encoding, as the constructor sets it.
    FDefaultEncoding = Value ? Value : TEncoding::Default();
}

// ---- TStringList ----

TStringList::~TStringList() {
    // The handlers are cleared first so destruction raises no change events; owned objects are
    // deleted directly rather than through Clear, which would raise them.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (FOwnsObjects)
        for (auto& Item : FList)
            delete Item.FObject;
}

void TStringList::CheckIndex(int Index) const {
    // Throws EStringListError, where TList throws EListError.
    if (Index < 0 || Index >= GetCount()) StringListError(WithNumber(u"List index out of bounds", Index));
}

void TStringList::CheckNotSorted() const {
    if (FSorted) StringListError(u"Operation not allowed on sorted list");
}

void TStringList::Changed() {
    // Silent inside an update; SetUpdateState raises each event once for the whole batch.
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const String& S1, const String& S2) const {
    // Find, IndexOf, IndexOfName and Sort all compare through here, so CaseSensitive governs each
    // of them.
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

int TStringList::Add(const String& S) {
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const String& S, TObject* AObject) {
    int Index = GetCount();
    // In a sorted list Find sets Index to the place that keeps the order; dupIgnore returns the
    // existing line's index without adding, dupError throws, and any other setting inserts before
    // the first equal line.
    if (FSorted && Find(S, Index)) {
        if (FDuplicates == dupIgnore) return Index;
        if (FDuplicates == dupError) StringListError(u"String list does not allow duplicates");
    }
    InsertItem(Index, S, AObject);
    return Index;
}

void TStringList::InsertItem(int Index, const String& S, TObject* AObject) {
    // Skips the sorted check, so Add can place lines in a sorted list while Insert refuses.
    Changing();
    FList.insert(FList.begin() + Index, TStringItem{S, AObject});
    Changed();
}

void TStringList::Insert(int Index, const String& S) {
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const String& S, TObject* AObject) {
    // Inserting at a chosen index would break a sorted order, so it throws when Sorted.
    CheckNotSorted();
    if (Index < 0 || Index > GetCount()) StringListError(WithNumber(u"List index out of bounds", Index));
    InsertItem(Index, S, AObject);
}

void TStringList::Assign(TPersistent* Source) {
    if (Source == this) return;
    auto* List = dynamic_cast<const TStringList*>(Source);
    TUpdateBracket Update(*this);
    if (List) {
        // Copied in the source's order, which already follows the source's own sorting rules.
        FSorted = false;
        TStrings::Assign(Source);
        // CaseSensitive, Duplicates and Sorted are taken only after the copy, so no line is
        // searched, filtered or re-sorted by this list's old rules.
        FCaseSensitive = List->FCaseSensitive;
        FDuplicates = List->FDuplicates;
        FSorted = List->FSorted;
    } else {
        TStrings::Assign(Source);
    }
}

void TStringList::Clear() {
    // An empty list returns before Changing, so clearing it raises no events.
    if (FList.empty()) return;
    Changing();
    std::vector<TStringItem> Old;
    Old.swap(FList);
    if (FOwnsObjects)
        for (auto& Item : Old)
            delete Item.FObject;
    Changed();
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changing();
    // The object is read before the erase and deleted after it, only when the list owns objects.
    TObject* Object = FList[Index].FObject;
    FList.erase(FList.begin() + Index);
    if (FOwnsObjects) delete Object;
    Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    // String and object swap as one item, with one pair of change events.
    std::swap(FList[Index1], FList[Index2]);
    Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    // The same erase-then-insert rule as TList::Move; a sorted list refuses it.
    CheckNotSorted();
    Changing();
    TStringItem Item = std::move(FList[CurIndex]);
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, std::move(Item));
    Changed();
}

int TStringList::IndexOf(const String& S) const {
    // Sorted lists use the binary search, others the linear scan; both find the first equal line.
    if (!FSorted) return TStrings::IndexOf(S);
    int Index;
    return Find(S, Index) ? Index : -1;
}

void TStringList::SetValue(const String& Name, const String& Value) {
    int I = IndexOfName(Name);
    // Adding and deleting already go through Add and Delete, which a sorted list allows; only
    // replacing an existing line needs care, since Put refuses on a sorted list.
    if (!FSorted || Value.empty() || I < 0) {
        TStrings::SetValue(Name, Value);
        return;
    }
    // A sorted list cannot change a line in place: the new line takes its own place.
    TUpdateBracket Update(*this);
    Delete(I);
    Add(Name + NameValueSeparator() + Value);
}

bool TStringList::Find(const String& S, int& Index) const {
    // The lower bound: among equal lines the first, whatever Duplicates says.
    int L = 0, H = GetCount() - 1;
    bool Found = false;
    while (L <= H) {
        // The search keeps going left after a match: in a, b, b, c looking for b, Index ends at 1;
        // looking for d it ends at 3, where d would go.
        int I = (L + H) / 2;
        int C = CompareStrings(FList[I].FString, S);
        if (C < 0) {
            L = I + 1;
        } else {
            H = I - 1;
            Found = Found || C == 0;
        }
    }
    Index = L;
    return Found;
}

void TStringList::SortItems(const TStringListSortCompare& Compare) {
    // Fewer than two lines need no order and raise no events.
    if (FList.size() < 2) return;
    Changing();
    // The comparison takes indexes, so the order is worked out on the side and applied at once.
    std::vector<int> Order(FList.size());
    std::iota(Order.begin(), Order.end(), 0);
    // Stable, so lines that compare equal keep their relative order.
    std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) { return Compare(this, A, B) < 0; });
    std::vector<TStringItem> Sorted;
    Sorted.reserve(FList.size());
    for (int I : Order)
        Sorted.push_back(std::move(FList[I]));
    FList.swap(Sorted);
    Changed();
}

void TStringList::Sort() {
    CustomSort([](TStringList* List, int A, int B) {
        return List->CompareStrings(List->FList[A].FString, List->FList[B].FString);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    // Skipped on a sorted list, whose order must stay the CompareStrings order that Find relies
    // on.
    if (!FSorted) SortItems(Compare);
}

void TStringList::SetSorted(bool Value) {
    if (Value == FSorted) return;
    // Sorted before FSorted is set, since CustomSort does nothing on a sorted list.
    if (Value) Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive) return;
    FCaseSensitive = Value;
    if (FSorted) {
        // Sorted is dropped for the call so that Sort runs: the lines follow the old case rule,
        // and Find needs the new one.
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

void TStringList::SetCapacity(int NewCapacity) {
    if (NewCapacity < GetCount()) StringListError(WithNumber(u"List capacity out of bounds", NewCapacity));
    if (NewCapacity > GetCapacity()) {
        FList.reserve(size_t(NewCapacity));
    } else if (NewCapacity < GetCapacity()) {
        // As in TList, shrinking moves the items into a vector reserved at exactly NewCapacity.
        std::vector<TStringItem> Copy;
        Copy.reserve(size_t(NewCapacity));
        for (auto& Item : FList)
            Copy.push_back(std::move(Item));
        FList.swap(Copy);
    }
}

String TStringList::Get(int Index) const {
    CheckIndex(Index);
    return FList[Index].FString;
}

void TStringList::Put(int Index, const String& S) {
    // A new string at a fixed index could break the order, so a sorted list refuses it; the line's
    // object stays.
    CheckNotSorted();
    CheckIndex(Index);
    Changing();
    FList[Index].FString = S;
    Changed();
}

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return FList[Index].FObject;
}

void TStringList::PutObject(int Index, TObject* AObject) {
    // Allowed on a sorted list, since the order depends only on the strings.
    CheckIndex(Index);
    Changing();
    FList[Index].FObject = AObject;
    Changed();
}
