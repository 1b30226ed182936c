/*
 * Keeps an ordered list of record ids (FView) over a store reached through virtual Internal*
 * calls, and carries every change on to data sources and the links of controls. Filter text is
 * parsed once by TFilterParser into a TFilterNode tree; MatchesFilter evaluates that tree against
 * a record buffer, and BuildView uses it, with the index order, to fill FView. Navigation moves
 * FPos within FView, and SetCurrent loads that record into FCurrent through LoadBuffer. Editing
 * copies the record into FEditBuffer until Post hands it to the store or Cancel drops it.
 * DataEvent broadcasts each change to every TDataSource and on to its TDataLinks, whose buffer
 * counts size the window of rows (FWindowFirst, FActiveRecord) a control shows.
 */
#include "platform/base/DateTime.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/data/DB.h"
#include "platform/data/DBPrivate.h"

#include <algorithm>

using namespace DBDetail;

// ---- filter expressions -------------------------------------------------------------------

struct TDataSet::TFilterNode {
    // Kind decides which members count: Terms for nkOr and nkAnd, Left alone for nkNot, nkUpper
    // and nkIsNull, Left and Right for nkCompare and nkLike, Name for nkField and Literal for
    // nkLiteral.
    enum TKind { nkOr, nkAnd, nkNot, nkCompare, nkField, nkLiteral, nkUpper, nkLike, nkIsNull } Kind;
    // One of "<>", "<=", ">=", "=", "<" or ">", as ParseNot found it in the text.
    String Op;            // for comparisons
    Char Escape = 0;      // for LIKE: the character that makes the next one plain
    bool Negated = false; // NOT LIKE, IS NOT NULL
    String Name;
    Variant Literal;
    std::shared_ptr<TFilterNode> Left, Right;
    // The terms of an OR or an AND, side by side: a long chain is no deeper than one term.
    std::vector<std::shared_ptr<TFilterNode>> Terms;
};

namespace {

// A Boolean met by a number counts True as 1 and False as 0, as SQL stores it: on either side of
// a filter's comparison and in a located key, so that "[ACTIVE] = 1", "1 = [ACTIVE]" and
// Locate('ACTIVE', 1) keep the True records as a query does (-1 is no Boolean's number).
void BooleanAgainstNumber(Variant& A, Variant& B) {
    // Only Int64 and double count as numbers, so a Boolean met by the text '1' is left as it is;
    // "[ACTIVE] = 1" with ACTIVE True becomes 1 = 1.
    auto Number = [](const Variant& V) { return V.VarType() == varInt64 || V.VarType() == varDouble; };
    if (A.VarType() == varBoolean && Number(B)) A = Int64(A.AsBoolean() ? 1 : 0);
    if (B.VarType() == varBoolean && Number(A)) B = Int64(B.AsBoolean() ? 1 : 0);
}

// Numbers in filter text always use a point, whatever the locale says.
const TFormatSettings& PointSettings() {
    // Built on first use from FormatSettings as it stands then, so a later change to the global
    // settings does not reach filter numbers.
    static const TFormatSettings FS = [] {
        TFormatSettings R = FormatSettings;
        R.DecimalSeparator = u'.';
        return R;
    }();
    return FS;
}

// SQL's LIKE on UTF-16 text: '%' any run, '_' one character, Escape makes the next one plain.
// Letters compare exactly; filters write UPPER(...) on both sides to ignore case.
bool LikeMatches(const String& Text, const String& Pattern, Char Escape) {
    // Matches with backtracking: StarP is the pattern position just after the last '%' seen and
    // StarT the text position it was tried from. On a mismatch the '%' takes one more character
    // and matching resumes. Text "abcd" against "a%d": 'a' matches, '%' sets StarP 2 and StarT 1,
    // 'd' fails on 'b' and on 'c', then matches 'd', and the pattern ends with the text.
    size_t T = 0, P = 0, StarP = String::npos, StarT = 0;
    while (T < Text.size()) {
        if (P < Pattern.size()) {
            Char C = Pattern[P];
            if (C == u'%') {
                StarP = ++P;
                StarT = T;
                continue;
            }
            // An escape character as the pattern's last character has nothing after it to make
            // plain, so it is compared as itself.
            bool Plain = Escape && C == Escape && P + 1 < Pattern.size();
            if (Plain) C = Pattern[P + 1];
            // An escaped character matches only itself, so "50!%" with escape '!' matches the text
            // "50%" and nothing longer. A '%' after the escape never reaches the '%' test above,
            // because that test looks at the escape character.
            if ((!Plain && C == u'_') || C == Text[T]) {
                P += Plain ? 2 : 1;
                ++T;
                continue;
            }
        }
        // With no '%' behind it, a mismatch or a pattern that ran out before the text is final.
        if (StarP == String::npos) return false;
        P = StarP;
        T = ++StarT;
    }
    // Trailing '%'s match the empty rest, so "ab%" matches "ab".
    while (P < Pattern.size() && Pattern[P] == u'%')
        ++P;
    return P == Pattern.size();
}

// Recursive descent with precedence OR below AND below NOT, parentheses and single predicates;
// FPos is the cursor into FText. FText is a reference, so the parser must not outlive the text it
// was given.
class TFilterParser {
public:
    using TNode = TDataSet::TFilterNode;
    explicit TFilterParser(const String& Text) : FText(Text) {}

    // The whole text must be used: anything left after the last term, as in "[A] = 1 [B]", raises.
    std::shared_ptr<TNode> Parse() {
        auto Result = ParseOr();
        SkipBlanks();
        if (FPos < FText.size()) Fail(u"unexpected text");
        return Result;
    }

private:
    const String& FText;
    size_t FPos = 0;
    // Parentheses, NOT and UPPER recurse: nesting beyond any hand-written filter is refused
    // before it exhausts the stack.
    static constexpr int kMaxNesting = 200;
    int FNesting = 0;
    // Counts one level of nesting for as long as it lives; the constructor raises once the count
    // passes kMaxNesting.
    struct TNested {
        TFilterParser& P;
        explicit TNested(TFilterParser& AP) : P(AP) {
            if (++P.FNesting > kMaxNesting) P.Fail(u"nested too deep");
        }
        ~TNested() { --P.FNesting; }
    };

    // The position is FPos + 1, so an error at the first character reports position 1. Every parse
    // error leaves as EDatabaseError.
    [[noreturn]] void Fail(const String& What) {
        throw EDatabaseError(
            Format(u"Filter expression incorrect: %s at position %d in '%s'", {What, int(FPos + 1), FText}));
    }
    // Any character at or below the space, control characters included, is a blank.
    void SkipBlanks() {
        while (FPos < FText.size() && FText[FPos] <= u' ')
            ++FPos;
    }
    // Case-insensitive, and it must end at a word boundary, so "order" is not read as OR followed
    // by "der". On no match FPos has only moved past blanks.
    bool Keyword(const char16_t* Word) {
        SkipBlanks();
        size_t N = std::char_traits<char16_t>::length(Word);
        if (FPos + N > FText.size() || !SameText(FText.substr(FPos, N), Word)) return false;
        if (FPos + N < FText.size() && (IsLetterOrDigit(FText[FPos + N]) || FText[FPos + N] == u'_'))
            return false;
        FPos += N;
        return true;
    }
    // Every character above 127 counts as a letter, so names in other scripts are read as words.
    static bool IsLetterOrDigit(Char C) {
        return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C > 127;
    }
    std::shared_ptr<TNode> Binary(TNode::TKind Kind, std::shared_ptr<TNode> L, std::shared_ptr<TNode> R) {
        auto N = std::make_shared<TNode>();
        N->Kind = Kind;
        N->Left = std::move(L);
        N->Right = std::move(R);
        return N;
    }
    // Builds one flat node for a run of the same keyword: "A or B or C" gives a single nkOr with
    // three Terms. With no keyword after First it returns First itself, so a lone term adds no
    // node.
    std::shared_ptr<TNode> Chain(TNode::TKind Kind, std::shared_ptr<TNode> First,
                                 std::shared_ptr<TNode> (TFilterParser::*Term)(), const char16_t* Word) {
        if (!Keyword(Word)) return First;
        auto N = std::make_shared<TNode>();
        N->Kind = Kind;
        N->Terms.push_back(std::move(First));
        do
            N->Terms.push_back((this->*Term)());
        while (Keyword(Word));
        return N;
    }
    std::shared_ptr<TNode> ParseOr() {
        return Chain(TNode::nkOr, ParseAnd(), &TFilterParser::ParseAnd, u"or");
    }
    std::shared_ptr<TNode> ParseAnd() {
        return Chain(TNode::nkAnd, ParseNot(), &TFilterParser::ParseNot, u"and");
    }
    std::shared_ptr<TNode> ParseNot() {
        // Every NOT and every '(' passes through here, so this one guard counts their nesting.
        TNested Nested(*this);
        if (Keyword(u"not")) return Binary(TNode::nkNot, ParseNot(), nullptr);
        SkipBlanks();
        if (FPos < FText.size() && FText[FPos] == u'(') {
            ++FPos;
            auto Inner = ParseOr();
            SkipBlanks();
            if (FPos >= FText.size() || FText[FPos] != u')') Fail(u"')' expected");
            ++FPos;
            return Inner;
        }
        auto L = ParseOperand();
        // If NOT is not followed by LIKE, FPos returns here, so the error names the position after
        // the operand.
        const size_t Mark = FPos;
        if (Keyword(u"is")) {
            auto N = Binary(TNode::nkIsNull, L, nullptr);
            N->Negated = Keyword(u"not");
            if (!Keyword(u"null")) Fail(u"NULL expected");
            return N;
        }
        bool Negated = Keyword(u"not");
        if (Keyword(u"like")) {
            auto N = Binary(TNode::nkLike, L, ParseOperand());
            N->Negated = Negated;
            if (Keyword(u"escape")) {
                auto E = ParseOperand();
                // The escape must be a literal whose text is one character, as in ESCAPE '!'.
                if (E->Kind != TNode::nkLiteral || E->Literal.AsString().size() != 1)
                    Fail(u"one escape character expected");
                N->Escape = E->Literal.AsString()[0];
            }
            return N;
        }
        if (Negated) {
            FPos = Mark;
            Fail(u"LIKE expected");
        }
        SkipBlanks();
        // Two-character operators are tried first, so "<=" is not read as "<" followed by an
        // operand "=".
        static const char16_t* const Ops[] = {u"<>", u"<=", u">=", u"=", u"<", u">"};
        for (const char16_t* Op : Ops) {
            size_t N = std::char_traits<char16_t>::length(Op);
            if (FText.compare(FPos, N, Op) == 0) {
                FPos += N;
                auto C = Binary(TNode::nkCompare, L, ParseOperand());
                C->Op = Op;
                return C;
            }
        }
        Fail(u"comparison expected");
    }
    std::shared_ptr<TNode> ParseOperand() {
        SkipBlanks();
        if (FPos >= FText.size()) Fail(u"operand expected");
        auto N = std::make_shared<TNode>();
        Char C = FText[FPos];
        // Quoted text becomes a string literal, with no conversion of its content.
        if (C == u'\'') {
            String S;
            for (++FPos;; ++FPos) {
                if (FPos >= FText.size()) Fail(u"unterminated text");
                if (FText[FPos] == u'\'') {
                    // A doubled quote stands for one quote: 'it''s' gives it's.
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == u'\'') {
                        S += u'\'';
                        ++FPos;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                S += FText[FPos];
            }
            N->Kind = TNode::nkLiteral;
            N->Literal = S;
        } else if ((C >= u'0' && C <= u'9') || C == u'-' || C == u'.') {
            // The scan takes any run of digits and points after the first character, so "1.2.3" is
            // scanned whole and then fails conversion as a bad number.
            size_t Start = FPos++;
            auto Digit = [&](size_t P) { return P < FText.size() && FText[P] >= u'0' && FText[P] <= u'9'; };
            while (Digit(FPos) || (FPos < FText.size() && FText[FPos] == u'.'))
                ++FPos;
            // An exponent, as numbers are written shortest ("1e+20").
            if (FPos < FText.size() && (FText[FPos] == u'e' || FText[FPos] == u'E')) {
                // The exponent is taken only when digits follow it; "1e" leaves the 'e' unread.
                size_t P = FPos + 1;
                if (P < FText.size() && (FText[P] == u'+' || FText[P] == u'-')) ++P;
                if (Digit(P)) {
                    while (Digit(P))
                        ++P;
                    FPos = P;
                }
            }
            String S = FText.substr(Start, FPos - Start);
            Int64 I;
            double D;
            N->Kind = TNode::nkLiteral;
            // An integer is tried first, so "12" becomes Int64 while "12.5" and "1e+20" become
            // double. A lone "-" fails both and raises.
            if (TryStrToInt64(S, I))
                N->Literal = I;
            else if (TryStrToFloat(S, D, PointSettings()))
                N->Literal = D;
            else
                Fail(u"bad number");
        } else if (C == u'[') {
            // A bracketed name runs to the first ']', so it may hold blanks and other signs but
            // never a ']'.
            size_t End = FText.find(u']', FPos);
            if (End == String::npos) Fail(u"']' expected");
            N->Kind = TNode::nkField;
            N->Name = FText.substr(FPos + 1, End - FPos - 1);
            FPos = End + 1;
        } else if (IsLetterOrDigit(C) || C == u'_') {
            // A bare word is UPPER( ... ), the literal NULL (in any case) or else a field name.
            size_t Start = FPos;
            while (FPos < FText.size() && (IsLetterOrDigit(FText[FPos]) || FText[FPos] == u'_'))
                ++FPos;
            N->Name = FText.substr(Start, FPos - Start);
            SkipBlanks();
            if (SameText(N->Name, u"upper") && FPos < FText.size() && FText[FPos] == u'(') {
                ++FPos;
                N->Kind = TNode::nkUpper;
                TNested Nested(*this);
                N->Left = ParseOperand();
                SkipBlanks();
                if (FPos >= FText.size() || FText[FPos] != u')') Fail(u"')' expected");
                ++FPos;
            } else if (SameText(N->Name, u"null")) {
                N->Kind = TNode::nkLiteral;
                N->Literal = Variant::Null();
            } else
                N->Kind = TNode::nkField;
        } else
            Fail(u"operand expected");
        return N;
    }
};

} // namespace

// ---- the dataset --------------------------------------------------------------------------

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {
    // The field list points back at its dataset from the start.
    FFields.FDataSet = this;
}

// Sources are cut off first and each of their links is told deUpdateState, so controls see the
// dataset go. FList is then emptied, so FreeDefaultFields below only deletes the fields it made;
// fields made elsewhere stay alive with no dataset.
TDataSet::~TDataSet() {
    // A concrete dataset closes itself in its own destructor, while its store still exists.
    for (TDataSource* S : FDataSources) {
        S->FDataSet = nullptr;
        for (TDataLink* L : S->FLinks)
            L->DataEvent(deUpdateState, nullptr);
    }
    for (TField* F : FFields.FList)
        F->FDataSet = nullptr;
    FFields.FList.clear();
    FreeDefaultFields();
}

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError(u"Cannot perform this operation on a closed dataset", this);
}

// Fetches every id and searches them in turn.
bool TDataSet::InternalExists(Int64 Id) {
    auto Ids = InternalIds();
    return std::find(Ids.begin(), Ids.end(), Id) != Ids.end();
}

void TDataSet::FreeDefaultFields() {
    // Taken out first: a field leaving the dataset takes itself out of these lists.
    std::vector<TField*> Made = std::move(FDefaultFields);
    // The moved-from vector is cleared so it is empty, whatever state the move left it in.
    FDefaultFields.clear();
    for (TField* F : Made) {
        auto& L = FFields.FList;
        L.erase(std::remove(L.begin(), L.end(), F), L.end());
        F->FDataSet = nullptr;
        delete F;
    }
}

// Makes one field per field def, in def order, and records each in FDefaultFields so that closing
// deletes it.
void TDataSet::CreateFields() {
    for (int I = 0; I < FFieldDefs.Count(); ++I) {
        const TFieldDef& D = FFieldDefs[I];
        TField* F = CreateFieldOfType(nullptr, D.DataType);
        F->SetFieldName(D.Name);
        F->SetSize(D.Size);
        F->SetRequired(D.Required);
        F->SetOrigin(D.Origin);
        F->FDataSet = this;
        FFields.FList.push_back(F);
        FDefaultFields.push_back(F);
    }
}

// Opening an open dataset or closing a closed one does nothing, and no events are sent.
void TDataSet::SetActive(bool Value) {
    if (Value == Active()) return;
    if (Value)
        OpenCursor();
    else
        CloseCursor();
}

// Steps in order: open the store, make default fields if needed, give each field its buffer slot,
// build the view, then go to the first record. Undo puts the dataset back to inactive if any step
// before Opened is set raises.
void TDataSet::OpenCursor() {
    Notify(BeforeOpen);
    bool Opened = false;
    auto Undo = TScopeExit([&] {
        if (Opened) return;
        FreeDefaultFields();
        FView.clear();
        FViewIndexed = false;
        FState = dsInactive;
    });
    InternalOpen();
    // Default fields are made only when no data field exists yet; if any data field was made
    // beforehand, only those fields are used.
    bool HasData = std::any_of(FFields.FList.begin(), FFields.FList.end(),
                               [](TField* F) { return F->FieldKind() == fkData; });
    if (!HasData) CreateFields();
    // Data fields take the slot of their def: with three defs, a field named like the second def
    // gets buffer index 1, and the first non-data field gets index 3.
    FDataFieldCount = FFieldDefs.Count();
    int Extra = FDataFieldCount;
    for (TField* F : FFields.FList) {
        if (F->FieldKind() == fkData) {
            int I = FFieldDefs.IndexOf(F->FieldName());
            if (I < 0) {
                // The store is closed before the error leaves; Undo then frees the default fields
                // and resets the state.
                auto CloseStore = TScopeExit([&] { InternalClose(); });
                DatabaseError(Format(u"Field '%s' not found", {F->FieldName()}), this);
            }
            F->FBufferIndex = I;
            F->FFieldNo = I + 1;
        } else {
            F->FBufferIndex = Extra++;
            F->FFieldNo = 0;
        }
    }
    FState = dsBrowse;
    // If BuildView raises, the store is closed and, since Opened is still false, Undo resets the
    // rest.
    TScopeExit Close([&] { InternalClose(); });
    BuildView(-1);
    Close.Release();
    Opened = true;
    // An empty view leaves no current record, with Bof and Eof both true.
    SetCurrent(FView.empty() ? -1 : 0);
    FBof = true;
    FEof = FView.empty();
    DataEvent(deUpdateState);
    Notify(AfterOpen);
}

void TDataSet::CloseCursor() {
    Notify(BeforeClose);
    FState = dsInactive;
    FView.clear();
    FViewIndexed = false;
    FViewIndex.clear();
    FPos = -1;
    // Clears the current, edit and other-row buffers in one statement.
    FCurrent = FEditBuffer = FOther = TBuffer();
    FOtherPos = -1;
    InternalClose();
    FreeDefaultFields();
    FBof = FEof = true;
    DataEvent(deUpdateState);
    Notify(AfterClose);
}

std::vector<TField*> TDataSet::GetFieldList(const String& Names) const {
    std::vector<TField*> Result;
    for (const String& N : SplitNames(Names))
        Result.push_back(FieldByName(N));
    return Result;
}

// IndexFieldNames wins over IndexName. Fields from IndexFieldNames sort ascending and
// case-sensitive (options 0); an empty result means the view keeps the store's order.
std::vector<std::pair<TField*, TIndexOptions>> TDataSet::OrderFields() const {
    std::vector<std::pair<TField*, TIndexOptions>> Result;
    if (!FIndexFieldNames.empty()) {
        for (TField* F : GetFieldList(FIndexFieldNames))
            Result.emplace_back(F, 0);
    } else if (!FIndexName.empty()) {
        const TIndexDef* D = FIndexDefs.Find(FIndexName);
        if (!D) DatabaseError(Format(u"Index '%s' not found", {FIndexName}), this);
        for (TField* F : GetFieldList(D->Fields))
            Result.emplace_back(F, D->Options);
    }
    return Result;
}

void TDataSet::LoadBuffer(TBuffer& B, Int64 Id) {
    B.Id = Id;
    // The old values stay for the store to overwrite: a scan then reuses each text's room.
    B.Values.resize(size_t(FDataFieldCount), Variant::Null());
    // If InternalRead raises, the buffer is left all null, so no value of the previous record
    // shows under the new id.
    TScopeExit Forget([&] {
        B.Values.assign(size_t(FDataFieldCount), Variant::Null()); // nothing of another record
    });
    InternalRead(Id, B.Values);
    Forget.Release();
    // Drops the non-data slots of an earlier record; CalcFields adds them back.
    B.Values.resize(size_t(FDataFieldCount));
    CalcFields(B);
}

// Grows the buffer to hold every non-data field's slot, clears those slots, then fills lookup
// fields and runs OnCalcFields. While it runs, the state is dsCalcFields and FCalcBuffer points at
// B, so field reads and writes go to this buffer.
void TDataSet::CalcFields(TBuffer& B) {
    size_t Total = size_t(FDataFieldCount);
    for (TField* F : FFields.FList)
        if (F->FieldKind() != fkData) Total = std::max(Total, size_t(F->FBufferIndex + 1));
    B.Values.resize(Total, Variant::Null());
    // With no non-data field the method returns here, so OnCalcFields is not called at all.
    if (Total == size_t(FDataFieldCount)) return;
    for (size_t I = size_t(FDataFieldCount); I < Total; ++I)
        B.Values[I] = Variant::Null();
    TValueScope<TDataSetState> StateScope(FState, dsCalcFields);
    TValueScope<TBuffer*> BufferScope(FCalcBuffer, &B);
    for (TField* F : FFields.FList) {
        if (F->FieldKind() != fkLookup || !F->LookupDataSet() || !F->LookupDataSet()->Active()) continue;
        std::vector<TField*> Keys = GetFieldList(F->KeyFields);
        TVariantArray KeyValues;
        for (TField* K : Keys)
            KeyValues.push_back(B.Values[size_t(K->FBufferIndex)]);
        // One key field passes its value itself and several pass an array, which matches what
        // KeyList expects.
        Variant Key = KeyValues.size() == 1 ? KeyValues[0] : Variant(KeyValues);
        B.Values[size_t(F->FBufferIndex)] =
            F->LookupDataSet()->Lookup(F->LookupKeyFields, Key, F->LookupResultField);
    }
    if (OnCalcFields) OnCalcFields(this);
}

// The parsed filter runs first and OnFilterRecord second; a record stays only if both accept it.
bool TDataSet::MatchesFilter(const TBuffer& B) {
    if (FFilterTree) {
        // Only a bare field operand names a field: UPPER([X]) yields null here, so it gets no date
        // or text treatment.
        auto FieldOf = [&](const TFilterNode& N) -> TField* {
            return N.Kind == TFilterNode::nkField ? FieldByName(N.Name) : nullptr;
        };
        // LIKE and UPPER see a field as the user does: a date as its date text, a number as its
        // text (so that "starts with 3" means what the grid shows).
        std::function<Variant(const TFilterNode&)> Eval;
        // Turns an operand into the text a user sees: a field's value through ValueText, a blob's
        // bytes as they are, and UPPER applied to that text. Null stays null.
        std::function<Variant(const TFilterNode&)> TextOf = [&](const TFilterNode& N) -> Variant {
            if (N.Kind == TFilterNode::nkUpper) {
                Variant V = TextOf(*N.Left);
                return V.IsClear() ? V : Variant(AnsiUpperCase(V.AsString()));
            }
            Variant V = Eval(N);
            TField* F = FieldOf(N);
            if (!F || V.IsClear()) return V;
            // The value's text, as AsString has it; a blob's bytes as they are.
            return F->IsBlob() ? V : Variant(F->ValueText(V));
        };
        Eval = [&](const TFilterNode& N) -> Variant {
            switch (N.Kind) {
            case TFilterNode::nkOr:
                // any_of and all_of stop at the first term that decides the result.
                return std::any_of(N.Terms.begin(), N.Terms.end(),
                                   [&](const auto& T) { return Eval(*T).AsBoolean(); });
            case TFilterNode::nkAnd:
                return std::all_of(N.Terms.begin(), N.Terms.end(),
                                   [&](const auto& T) { return Eval(*T).AsBoolean(); });
            case TFilterNode::nkNot:
                return !Eval(*N.Left).AsBoolean();
            case TFilterNode::nkField:
                return B.Values[size_t(FieldByName(N.Name)->FBufferIndex)];
            case TFilterNode::nkLiteral:
                return N.Literal;
            case TFilterNode::nkUpper:
                return TextOf(N);
            case TFilterNode::nkIsNull:
                // IS NULL is true for a clear value; Negated flips it for IS NOT NULL.
                return Eval(*N.Left).IsClear() != N.Negated;
            case TFilterNode::nkLike: {
                // As SQL has it: a null on either side matches nothing, NOT LIKE included.
                Variant L = TextOf(*N.Left), R = Eval(*N.Right);
                if (L.IsClear() || R.IsClear()) return false;
                return LikeMatches(L.AsString(), R.AsString(), N.Escape) != N.Negated;
            }
            case TFilterNode::nkCompare: {
                // A date, time, date-time or time stamp field met by text converts the text to a
                // date value. A time field tries a time first; then date-time, then date. If none
                // parse, the text stays as it was.
                Variant L = Eval(*N.Left), R = Eval(*N.Right);
                // A date field against a text: the text is a date, time or date-time in the
                // locale's form (as the field shows its value).
                if (TField* F = FieldOf(*N.Left);
                    F && !L.IsClear() && R.VarType() == varString &&
                    (F->DataType() == ftDate || F->DataType() == ftTime || F->DataType() == ftDateTime ||
                     F->DataType() == ftTimeStamp)) {
                    TDateTime D;
                    const String T = Trim(R.AsString());
                    if ((F->DataType() == ftTime && TryStrToTime(T, D)) || TryStrToDateTime(T, D) ||
                        TryStrToDate(T, D))
                        R = double(D);
                }
                BooleanAgainstNumber(L, R);
                // Against null, only = and <> can be true, with two nulls counted as equal: "[A] =
                // NULL" keeps records whose A is null, and "[A] < NULL" keeps none.
                if (L.IsClear() || R.IsClear()) {
                    bool Same = L.IsClear() && R.IsClear();
                    return N.Op == u"=" ? Same : N.Op == u"<>" ? !Same : false;
                }
                // A text ending in '*' compared for equality is a partial key: the start matches.
                if ((N.Op == u"=" || N.Op == u"<>") && N.Right->Kind == TFilterNode::nkLiteral &&
                    R.VarType() == varString) {
                    // The star counts only when the right side is a literal text. "[NAME] = 'Sm*'"
                    // keeps Smith, and "[NAME] <> 'Sm*'" keeps every other non-null name; the
                    // start is compared case-sensitive.
                    const String& Key = R.AsString();
                    if (!Key.empty() && Key.back() == u'*') {
                        const String Text = L.AsString();
                        const bool Starts = Text.compare(0, Key.size() - 1, Key, 0, Key.size() - 1) == 0 &&
                                            Text.size() >= Key.size() - 1;
                        return Starts == (N.Op == u"=");
                    }
                }
                // Every other pair is ordered by CompareVariants, whose sign decides the operator.
                int C = CompareVariants(L, R);
                if (N.Op == u"=") return C == 0;
                if (N.Op == u"<>") return C != 0;
                if (N.Op == u"<") return C < 0;
                if (N.Op == u">") return C > 0;
                if (N.Op == u"<=") return C <= 0;
                return C >= 0;
            }
            }
            return false;
        };
        if (!Eval(*FFilterTree).AsBoolean()) return false;
    }
    if (OnFilterRecord) {
        bool Accept = true;
        TValueScope<TBuffer*> BufferScope(FCalcBuffer, const_cast<TBuffer*>(&B));
        OnFilterRecord(this, Accept);
        if (!Accept) return false;
    }
    return true;
}

// Filtered on with an empty filter and no handler does not count as filtering, so BuildView takes
// the plain path.
bool TDataSet::Filtering() const {
    return FFiltered && (FFilterTree || OnFilterRecord);
}

// Returning false tells BuildView that no scan took place, so it loads each record by id.
bool TDataSet::InternalScan(std::vector<Variant>&, const std::function<void(Int64)>&) {
    return false;
}

// Fills FView with the store's ids, or with the ids that pass the filter, sorted by the index
// fields. It then puts the current record at KeepId if that id is still in the view.
void TDataSet::BuildView(Int64 KeepId) {
    std::vector<Int64> Ids;
    auto Order = OrderFields();
    const bool Filter = Filtering();
    std::vector<Int64> View;
    // With no order and no filter the view is the store's ids as they are, and no record is read.
    if (Order.empty() && !Filter) {
        View = InternalIds();
    } else {
        std::vector<std::pair<std::vector<Variant>, Int64>> Keyed;
        TBuffer B;
        auto Consider = [&] {
            if (Filter && !MatchesFilter(B)) return;
            std::vector<Variant> Keys;
            for (auto& [F, Opt] : Order)
                Keys.push_back(B.Values[size_t(F->FBufferIndex)]);
            Keyed.emplace_back(std::move(Keys), B.Id);
        };
        B.Values.assign(size_t(FDataFieldCount), Variant::Null());
        // The store writes each record's values into B.Values and calls back once per record with
        // its id.
        const bool Scanned = InternalScan(B.Values, [&](Int64 Id) {
            // As LoadBuffer leaves a record, and ready for the next one's values after.
            B.Id = Id;
            CalcFields(B);
            Consider();
            // Cuts the non-data slots off again, so the store fills only data slots for the next
            // record.
            B.Values.resize(size_t(FDataFieldCount));
        });
        if (!Scanned) {
            if (Ids.empty()) Ids = InternalIds();
            for (Int64 Id : Ids) {
                LoadBuffer(B, Id);
                Consider();
            }
        }
        // A stable sort keeps store order among equal keys. Each key is compared with its own
        // index options, and ixDescending turns the result round.
        if (!Order.empty())
            std::stable_sort(Keyed.begin(), Keyed.end(), [&](const auto& A, const auto& Bk) {
                for (size_t I = 0; I < Order.size(); ++I) {
                    int C = CompareVariants(A.first[I], Bk.first[I], Order[I].second & ixCaseInsensitive);
                    if (C != 0) return (Order[I].second & ixDescending) ? C > 0 : C < 0;
                }
                return false;
            });
        for (auto& K : Keyed)
            View.push_back(K.second);
    }
    FView = std::move(View);
    FViewIndexed = false;
    FOtherPos = -1;
    // If KeepId is not in the view, the old position is clamped into the new one: FPos 9 in a view
    // shrunk to 5 records becomes 4, and FPos -1 becomes 0 when the view is not empty.
    int Pos = KeepId >= 0 ? ViewPosOf(KeepId) : -1;
    if (Pos < 0) Pos = FView.empty() ? -1 : std::clamp(FPos, 0, int(FView.size()) - 1);
    SetCurrent(Pos);
}

// Up to 64 ids are searched in turn. Above that, a hash from id to position is built on first use
// and kept until FViewIndexed is reset, which each change of FView here does. For a repeated id,
// both paths give its first position.
int TDataSet::ViewPosOf(Int64 Id) const {
    if (FView.size() <= 64) {
        auto It = std::find(FView.begin(), FView.end(), Id);
        return It == FView.end() ? -1 : int(It - FView.begin());
    }
    // Bookmark lists ask for many records in turn: a map built once per view, not a scan each.
    if (!FViewIndexed) {
        FViewIndex.clear();
        FViewIndex.reserve(FView.size());
        for (size_t Pos = 0; Pos < FView.size(); ++Pos)
            FViewIndex.emplace(FView[Pos], int(Pos));
        FViewIndexed = true;
    }
    auto It = FViewIndex.find(Id);
    return It == FViewIndex.end() ? -1 : It->second;
}

// Loads the record at Pos and moves the window just enough to show it. With FBufferCount 10,
// FWindowFirst 0 and 20 records, Pos 15 gives FWindowFirst 6 and FActiveRecord 9. Pos -1 empties
// the current buffer and resets the window.
void TDataSet::SetCurrent(int Pos) {
    FPos = Pos;
    FOtherPos = -1;
    if (Pos < 0) {
        FCurrent = TBuffer();
        FWindowFirst = 0;
        FActiveRecord = 0;
        return;
    }
    LoadBuffer(FCurrent, FView[size_t(Pos)]);
    if (Pos < FWindowFirst) FWindowFirst = Pos;
    if (Pos >= FWindowFirst + FBufferCount) FWindowFirst = Pos - FBufferCount + 1;
    // The window is kept full at the end of the view and never starts after Pos. With 12 records
    // and 10 rows, FWindowFirst stays between 0 and 2.
    FWindowFirst = std::clamp(FWindowFirst, 0, std::max(0, int(FView.size()) - FBufferCount));
    FWindowFirst = std::min(FWindowFirst, Pos);
    FActiveRecord = Pos - FWindowFirst;
}

// The window is as large as the largest link asks for, and at least 1. Setting the current record
// again places the window for the new size.
void TDataSet::UpdateBufferCount() {
    int Count = 1;
    for (TDataSource* S : FDataSources)
        for (TDataLink* L : S->FLinks)
            Count = std::max(Count, L->FBufferCount);
    FBufferCount = Count;
    if (Active() && FPos >= 0) SetCurrent(FPos);
}

void TDataSet::SetActiveRecord(int Value) {
    FActiveRecord = Value;
}

// Gives the values of the row a control is drawing, FWindowFirst + FActiveRecord. The current row
// comes from the edit buffer while editing; any other row is loaded into FOther, and FOtherPos
// keeps it until another row is asked for. Outside the view an empty list is returned.
const std::vector<Variant>& TDataSet::ActiveValues() const {
    static const std::vector<Variant> None;
    int Pos = FWindowFirst + FActiveRecord;
    if (Pos == FPos || FPos < 0) {
        if (FState == dsEdit || FState == dsInsert) return FEditBuffer.Values;
        return FCurrent.Values;
    }
    if (Pos < 0 || Pos >= int(FView.size())) return None;
    // Only the FOther cache changes, which is why a const method may load into it.
    auto* Self = const_cast<TDataSet*>(this);
    if (FOtherPos != Pos) {
        Self->LoadBuffer(Self->FOther, FView[size_t(Pos)]);
        Self->FOtherPos = Pos;
    }
    return FOther.Values;
}

const Variant& TDataSet::FieldValueRef(const TField* Field) const {
    static const Variant Null = Variant::Null();
    CheckActive();
    // During CalcFields, filtering and NextWhere's column scan, FCalcBuffer is set, and fields
    // read that buffer instead of a shown row.
    const std::vector<Variant>& Values = FCalcBuffer ? FCalcBuffer->Values : ActiveValues();
    size_t I = size_t(Field->FBufferIndex);
    // A slot past the end, as in the empty list for a row outside the view, reads as null.
    return I < Values.size() ? Values[I] : Null;
}

// In dsCalcFields only non-data fields may be written. Otherwise the dataset must be editing or
// inserting, and the field must be a data field that is not read-only.
void TDataSet::CheckEditing(const TField* Field) const {
    CheckActive();
    if (FState == dsCalcFields) {
        if (Field->FieldKind() == fkData)
            DatabaseError(Format(u"Field '%s' cannot be modified", {Field->DisplayName()}));
        return;
    }
    if (FState != dsEdit && FState != dsInsert) DatabaseError(u"Dataset not in edit or insert mode", this);
    if (Field->ReadOnly() || Field->FieldKind() != fkData)
        DatabaseError(Format(u"Field '%s' cannot be modified", {Field->DisplayName()}));
}

// The new value is in the slot while OnValidate runs, so the handler sees it. If the handler
// raises, the old value is put back and neither FModified, calculated fields nor OnChange are
// touched.
void TDataSet::SetFieldValue(TField* Field, const Variant& V) {
    CheckEditing(Field);
    if (FState == dsCalcFields) {
        FCalcBuffer->Values[size_t(Field->FBufferIndex)] = V;
        return;
    }
    Variant& Slot = FEditBuffer.Values[size_t(Field->FBufferIndex)];
    Variant Old = Slot;
    Slot = V;
    if (Field->OnValidate) {
        TScopeExit Restore([&] { FEditBuffer.Values[size_t(Field->FBufferIndex)] = Old; });
        Field->OnValidate(Field);
        Restore.Release();
    }
    FModified = true;
    CalcFields(FEditBuffer);
    if (Field->OnChange) Field->OnChange(Field);
    DataEvent(deFieldChange, Field);
}

// CheckBrowseMode first posts or cancels a pending edit, so the move never leaves it open.
void TDataSet::First() {
    CheckBrowseMode();
    Notify(BeforeScroll);
    SetCurrent(FView.empty() ? -1 : 0);
    FBof = true;
    FEof = FView.empty();
    DataEvent(deDataSetChange);
    Notify(AfterScroll);
}

void TDataSet::Last() {
    CheckBrowseMode();
    Notify(BeforeScroll);
    // An empty view gives -1, which leaves no current record.
    SetCurrent(int(FView.size()) - 1);
    FEof = true;
    FBof = FView.empty();
    DataEvent(deDataSetChange);
    Notify(AfterScroll);
}

// Returns how far the position moved, which can be less than asked. With 5 records at FPos 3,
// MoveBy(4) targets 7, stops at 4, returns 1 and sets Eof. Target is Int64 so a huge Distance
// cannot overflow.
int TDataSet::MoveBy(int Distance) {
    CheckBrowseMode();
    // A zero move or an empty view sends no scroll events; only the flag on the side moved toward
    // is set.
    if (Distance == 0 || FView.empty()) {
        if (Distance > 0) FEof = true;
        if (Distance < 0) FBof = true;
        return 0;
    }
    Notify(BeforeScroll);
    Int64 Target = Int64(FPos) + Distance;
    int Last = int(FView.size()) - 1;
    int NewPos = int(std::clamp<Int64>(Target, 0, Last));
    int Moved = NewPos - FPos;
    FEof = Distance > 0 && Target > Last;
    FBof = Distance < 0 && Target < 0;
    if (Moved != 0) {
        const int OldFirst = FWindowFirst;
        SetCurrent(NewPos);
        // FScrollDistance is nonzero only while deDataSetScroll is broadcast, so links read how
        // far the window shifted.
        FScrollDistance = FWindowFirst - OldFirst;
        DataEvent(deDataSetScroll);
        FScrollDistance = 0;
    }
    Notify(AfterScroll);
    return Moved;
}

bool TDataSet::NextWhere(TField* Field, const std::function<bool()>& Test) {
    CheckBrowseMode();
    // A field whose text its OnGetText makes may read other fields there: read whole.
    const bool Quiet = FDisableCount > 0 && !BeforeScroll && !AfterScroll && FState == dsBrowse &&
                       FPos >= 0 && Field->FDataSet == this && !Field->OnGetText &&
                       std::all_of(FFields.FList.begin(), FFields.FList.end(),
                                   [](TField* F) { return F->FieldKind() == fkData; });
    // The quick path needs disabled controls, no scroll handlers, a current record in browse
    // state, a field of this dataset without OnGetText, and only data fields. InternalReadColumn
    // reads the one column from the next record on, calling back until the callback returns false,
    // and returns where it stopped.
    if (Quiet) {
        // Nothing but the last move shows: the records passed over are read a field at a time.
        TBuffer B;
        B.Values.assign(size_t(FDataFieldCount), Variant::Null());
        const size_t Column = size_t(Field->FBufferIndex);
        size_t Hit = FView.size(), Stop;
        {
            TValueScope<TBuffer*> BufferScope(FCalcBuffer, &B);
            // Test reads Field through FCalcBuffer, which points at B, where only this column is
            // filled.
            Stop = InternalReadColumn(FView, size_t(FPos) + 1, Column, B.Values[Column], [&](size_t Index) {
                B.Id = FView[Index];
                if (!Test()) return true;
                Hit = Index;
                return false;
            });
        }
        if (Hit < FView.size()) {
            MoveBy(int(Hit) - FPos);
            return true;
        }
        // Every remaining record was read with no match: move to the last record and one past,
        // which sets Eof as the slow loop would.
        if (Stop >= FView.size()) {
            MoveBy(int(FView.size()) - 1 - FPos);
            MoveBy(1);
            return false;
        }
        // A record that could not be read so is read whole, as the moves below do.
        if (int(Stop) - 1 > FPos) MoveBy(int(Stop) - 1 - FPos);
    }
    // The slow path, and what is left after a quick scan that stopped early: the move above stops
    // one record before Stop, so the first Next lands on it.
    for (Next(); !Eof(); Next())
        if (Test()) return true;
    return false;
}

size_t TDataSet::InternalReadColumn(const std::vector<Int64>&, size_t From, size_t, Variant&,
                                    const std::function<bool(size_t)>&) {
    return From;
}

int TDataSet::RecNo() const {
    // RecNo is 1-based, and -1 while inserting or when there is no current record.
    if (!Active() || FState == dsInsert || FPos < 0) return -1;
    return FPos + 1;
}

void TDataSet::SetRecNo(int Value) {
    CheckBrowseMode();
    // Valid values run from 1 to the record count; anything else raises before moving.
    if (Value < 1 || Value > int(FView.size())) DatabaseError(Format(u"Record %d not found", {Value}), this);
    MoveBy(Value - 1 - FPos);
}

int TDataSet::RecordCount() const {
    CheckActive();
    return int(FView.size());
}

void TDataSet::SetState(TDataSetState Value) {
    // FModified is reset only when the state really changes, and deUpdateState goes out only then.
    if (FState == Value) return;
    FState = Value;
    FModified = false;
    DataEvent(deUpdateState);
}

void TDataSet::Edit() {
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) return;
    // Editing an empty dataset inserts a new record instead.
    if (FView.empty()) {
        Insert();
        return;
    }
    if (!CanModify()) DatabaseError(u"Cannot modify a read-only dataset", this);
    Notify(BeforeEdit);
    // The record is read again, so the edit starts from what the store holds now rather than what
    // was loaded earlier.
    LoadBuffer(FCurrent, FCurrent.Id); // edit what the store holds now
    FEditBuffer = FCurrent;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    Notify(AfterEdit);
}

// A new record starts all null, with calculated fields filled, and is placed in the view only by
// Post.
void TDataSet::Insert() {
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(u"Cannot modify a read-only dataset", this);
    Notify(BeforeInsert);
    FAppending = false;
    FEditBuffer = TBuffer();
    FEditBuffer.Values.assign(size_t(FDataFieldCount), Variant::Null());
    CalcFields(FEditBuffer);
    SetState(dsInsert);
    if (OnNewRecord) OnNewRecord(this);
    // Values set by OnNewRecord do not count as a change, so CheckBrowseMode cancels a new record
    // that holds nothing but those values.
    FModified = false;
    DataEvent(deDataSetChange);
    Notify(AfterInsert);
}

void TDataSet::Append() {
    Insert();
    // Append is Insert with FAppending set, which Post reads to add the record at the end.
    FAppending = true;
}

void TDataSet::Post() {
    CheckActive();
    // deCheckBrowseMode and then deUpdateRecord let links hand pending control input to the fields
    // before the required-field checks.
    DataEvent(deCheckBrowseMode);
    if (FState != dsEdit && FState != dsInsert) return;
    DataEvent(deUpdateRecord);
    for (TField* F : FFields.FList)
        F->CheckRequired();
    Notify(BeforePost);
    // Only data slots go to the store; calculated and lookup values stay behind.
    std::vector<Variant> Values(FEditBuffer.Values.begin(), FEditBuffer.Values.begin() + FDataFieldCount);
    Int64 Id;
    const bool Editing = FState == dsEdit;
    // A view in the store's own order, of a store that puts a record where it is asked to,
    // follows the post without being read again: appending N records costs N, not N squared.
    const bool Follow = InternalKeepsOrder() && OrderFields().empty() && !Filtering();
    // When Follow holds, an insert goes in at the current record's position, or at the end when
    // appending or when there is no current record. Otherwise the view is rebuilt and the posted
    // record becomes current if the filter keeps it.
    int InsertPos = int(FView.size());
    if (Editing) {
        Id = FCurrent.Id;
        InternalUpdate(Id, Values);
    } else {
        // The new record goes before the current one, whose id the store is given; -1 asks for the
        // end.
        Int64 Before = FAppending || FPos < 0 ? -1 : FView[size_t(FPos)];
        if (Before >= 0) InsertPos = FPos;
        Id = InternalInsert(Values, Before);
    }
    FState = dsBrowse;
    FModified = false;
    FEditBuffer = TBuffer();
    if (!Follow)
        BuildView(Id);
    else if (Editing)
        SetCurrent(FPos);
    else {
        FView.insert(FView.begin() + InsertPos, Id);
        FViewIndexed = false;
        SetCurrent(InsertPos);
    }
    FBof = FEof = false;
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    Notify(AfterPost);
}

// Cancel reloads the current record from the store through SetCurrent; with no current record the
// buffer stays empty.
void TDataSet::Cancel() {
    CheckActive();
    if (FState != dsEdit && FState != dsInsert) return;
    Notify(BeforeCancel);
    FState = dsBrowse;
    FModified = false;
    FEditBuffer = TBuffer();
    SetCurrent(FPos);
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    Notify(AfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting a record that is only being inserted just cancels it.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (FView.empty()) DatabaseError(u"Cannot perform this operation on an empty dataset", this);
    if (!CanModify()) DatabaseError(u"Cannot modify a read-only dataset", this);
    DataEvent(deCheckBrowseMode);
    Notify(BeforeDelete);
    InternalRemove(FCurrent.Id);
    FState = dsBrowse;
    FEditBuffer = TBuffer();
    int Pos = FPos;
    BuildView(-1);
    // The cursor keeps its index, which now holds the next record. Deleting the last of 5 records
    // at FPos 4 leaves 4 records and moves to FPos 3.
    SetCurrent(FView.empty() ? -1 : std::min(Pos, int(FView.size()) - 1));
    FBof = FView.empty() || FPos == 0;
    FEof = FView.empty();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    Notify(AfterDelete);
}

// Rebuilds the view from the store, keeping the current record where it still exists.
void TDataSet::Refresh() {
    CheckBrowseMode();
    BuildView(FCurrent.Id);
    DataEvent(deDataSetChange);
}

// A pending edit is posted if a field changed and cancelled otherwise, so callers can go on in
// browse state.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (FState == dsEdit || FState == dsInsert) {
        DataEvent(deUpdateRecord);
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0) return;
    // Disables nest: only the enable that brings the count to 0 broadcasts, and deUpdateState goes
    // out only if the state now differs from FDisabledState.
    if (--FDisableCount > 0) return;
    if (FDisabledState != FState) DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
}

void TDataSet::Resync(bool Center) {
    CheckActive();
    // If the current record left the store, the view is rebuilt from the store; otherwise the
    // record is reloaded.
    if (FPos >= 0 && !InternalExists(FCurrent.Id)) {
        BuildView(-1);
    } else if (FPos >= 0) {
        // Center puts the current row mid-window: with 10 rows and FPos 20, FWindowFirst becomes
        // 16, clamped so the window stays full.
        if (Center)
            FWindowFirst =
                std::clamp(FPos - (FBufferCount - 1) / 2, 0, std::max(0, int(FView.size()) - FBufferCount));
        SetCurrent(FPos);
    }
    DataEvent(deDataSetChange);
}

// A bookmark is the owner and the record id, so it survives re-sorting and refiltering as long as
// the record stays in the view.
TBookmark TDataSet::GetBookmark() const {
    if (!Active() || FPos < 0 || FState == dsInsert) return TBookmark();
    return TBookmark{this, FCurrent.Id};
}

TBookmark TDataSet::ActiveBookmark() const {
    if (!Active()) return TBookmark();
    // The row a control is drawing, as in ActiveValues; the current row gives the usual bookmark.
    const int Pos = FWindowFirst + FActiveRecord;
    if (Pos == FPos || FPos < 0) return GetBookmark();
    if (Pos < 0 || Pos >= int(FView.size())) return TBookmark();
    return TBookmark{this, FView[size_t(Pos)]};
}

bool TDataSet::BookmarkValid(const TBookmark& B) const {
    return Active() && B.Owner == this && ViewPosOf(B.Id) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& B) {
    CheckBrowseMode();
    if (B.IsEmpty()) DatabaseError(u"Bookmark is empty", this);
    if (B.Owner != this) DatabaseError(u"Bookmark belongs to another dataset", this);
    int Pos = ViewPosOf(B.Id);
    if (Pos < 0) DatabaseError(u"Record not found", this);
    Notify(BeforeScroll);
    SetCurrent(Pos);
    FBof = FEof = false;
    DataEvent(deDataSetChange);
    Notify(AfterScroll);
}

int TDataSet::CompareBookmarks(const TBookmark& A, const TBookmark& B) const {
    // An empty bookmark sorts before any other: empty against non-empty gives -1, and two empty
    // ones give 0.
    if (A.IsEmpty() || B.IsEmpty()) return int(!A.IsEmpty()) - int(!B.IsEmpty());
    if (A.Owner != this || B.Owner != this) DatabaseError(u"Bookmark belongs to another dataset", this);
    // A record no longer in the view has position -1, so it sorts before every record that is.
    int PA = ViewPosOf(A.Id), PB = ViewPosOf(B.Id);
    return PA < PB ? -1 : PA > PB ? 1 : 0;
}

// A record matches when each key matches its field in turn; the first difference returns false.
bool TDataSet::Matches(const TBuffer& B, const std::vector<TField*>& Fields, const std::vector<Variant>& Keys,
                       TLocateOptions Options) const {
    for (size_t I = 0; I < Fields.size(); ++I) {
        Variant BooleanValue, BooleanKey;
        const Variant* VP = &B.Values[size_t(Fields[I]->FBufferIndex)];
        const Variant* KP = &Keys[I];
        // Booleans are made numbers in copies, so the record buffer itself stays unchanged.
        if (VP->VarType() == varBoolean || KP->VarType() == varBoolean) {
            BooleanValue = *VP;
            BooleanKey = *KP;
            BooleanAgainstNumber(BooleanValue, BooleanKey);
            VP = &BooleanValue;
            KP = &BooleanKey;
        }
        const Variant& V = *VP;
        const Variant& K = *KP;
        // Null and empty text match each other either way round; null against any other value does
        // not match.
        if (K.IsClear() || V.IsClear()) {
            // A null value is the empty text: an empty key finds it, a null key an empty text.
            auto Empty = [](const Variant& X) {
                return X.IsClear() || (X.VarType() == varString && X.AsString().empty());
            };
            if (!Empty(K) || !Empty(V)) return false;
            continue;
        }
        bool Text = K.VarType() == varString || V.VarType() == varString;
        // A string field with no options compares the stored text with the key directly.
        if (Text && !(Options & (loPartialKey | loCaseInsensitive)) && V.VarType() == varString &&
            K.VarType() == varString && dynamic_cast<const TStringField*>(Fields[I])) {
            // A string field shows its text as it is: compared in place, without copies.
            if (V == K) continue;
            return false;
        }
        if (Text) {
            // The field's shown text is compared with the key. With loPartialKey it is cut to the
            // key's length first, so "Sm" finds "Smith".
            String Value = Fields[I]->ValueText(V), Key = K.AsString();
            if (Options & loPartialKey) Value = Value.substr(0, Key.size());
            // When the text differs, a whole key without surrounding blanks is compared as a
            // value: "1.50" finds 1.5. A partial key or " 1.5" must match as text.
            bool Same = (Options & loCaseInsensitive) ? AnsiSameText(Value, Key) : Value == Key;
            // A number written otherwise ("1.50" for 1.5) is the same value; a key with blanks or
            // control characters around it, or a partial one, is compared as the text it is.
            const bool AsValue = !(Options & loPartialKey) && Trim(Key) == Key;
            if (!Same && (!AsValue || CompareVariants(V, K, Options & loCaseInsensitive) != 0)) return false;
        } else if (CompareVariants(V, K) != 0)
            return false;
    }
    return true;
}

static std::vector<Variant> KeyList(const std::vector<TField*>& Fields, const Variant& KeyValues,
                                    TDataSet* DS) {
    std::vector<Variant> Keys;
    // One key may come as a plain value; several come as an array, one per field.
    if (KeyValues.IsArray())
        Keys = KeyValues.AsArray();
    else
        Keys.push_back(KeyValues);
    if (Keys.size() != Fields.size())
        DatabaseError(
            Format(u"%d key values given for %d key fields", {int(Keys.size()), int(Fields.size())}), DS);
    return Keys;
}

// Fields and key count are checked before CheckBrowseMode, so a bad call raises without posting a
// pending edit. The view is scanned from the start and the first match becomes current; with no
// match nothing moves and no event is sent.
bool TDataSet::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    CheckActive();
    std::vector<TField*> Fields = GetFieldList(KeyFields);
    if (Fields.empty()) DatabaseError(u"No key fields given", this);
    std::vector<Variant> Keys = KeyList(Fields, KeyValues, this);
    CheckBrowseMode();
    TBuffer B;
    for (size_t Pos = 0; Pos < FView.size(); ++Pos) {
        LoadBuffer(B, FView[Pos]);
        if (!Matches(B, Fields, Keys, Options)) continue;
        Notify(BeforeScroll);
        SetCurrent(int(Pos));
        FBof = FEof = false;
        DataEvent(deDataSetChange);
        Notify(AfterScroll);
        return true;
    }
    return false;
}

// Finds the first exact match without moving the cursor. It returns one value for one result
// field, an array for several, and null when nothing matches.
Variant TDataSet::Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) {
    CheckActive();
    std::vector<TField*> Fields = GetFieldList(KeyFields);
    std::vector<Variant> Keys = KeyList(Fields, KeyValues, this);
    std::vector<TField*> Results = GetFieldList(ResultFields);
    TBuffer B;
    for (Int64 Id : FView) {
        LoadBuffer(B, Id);
        if (!Matches(B, Fields, Keys, 0)) continue;
        if (Results.size() == 1) return B.Values[size_t(Results[0]->FBufferIndex)];
        TVariantArray Out;
        for (TField* R : Results)
            Out.push_back(B.Values[size_t(R->FBufferIndex)]);
        return Out;
    }
    return Variant::Null();
}

Variant TDataSet::FieldValues(const String& Name) const {
    return FieldByName(Name)->Value();
}

void TDataSet::SetFilter(const String& Value) {
    // The text is parsed before anything changes, so a bad filter raises and leaves the old one in
    // force.
    std::shared_ptr<TFilterNode> Tree = Trim(Value).empty() ? nullptr : TFilterParser(Value).Parse();
    if (Active() && FFiltered) {
        CheckBrowseMode();
        auto OldTree = FFilterTree;
        FFilterTree = Tree;
        // If rebuilding with the new tree raises, the old tree comes back and the view is rebuilt
        // with it; FFilter changes only after success.
        TScopeExit Restore([&] {
            FFilterTree = OldTree;
            BuildView(FCurrent.Id);
        });
        BuildView(FCurrent.Id);
        Restore.Release();
        FFilter = Value;
        DataEvent(deDataSetChange);
        return;
    }
    // While the filter is not applied, the tree is only stored, for BuildView to use once Filtered
    // is set.
    FFilterTree = Tree;
    FFilter = Value;
}

void TDataSet::SetFiltered(bool Value) {
    if (Value == FFiltered) return;
    if (!Active()) {
        FFiltered = Value;
        return;
    }
    CheckBrowseMode();
    FFiltered = Value;
    // If the rebuild raises, the old Filtered value and its view come back.
    TScopeExit Restore([&] {
        FFiltered = !Value;
        BuildView(FCurrent.Id);
    });
    BuildView(FCurrent.Id);
    Restore.Release();
    DataEvent(deDataSetChange);
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent Value) {
    OnFilterRecord = std::move(Value);
    if (Active() && FFiltered) Refresh();
}

void TDataSet::SetIndexName(const String& Value) {
    // An unknown index name raises before anything changes. Setting IndexName clears
    // IndexFieldNames, since only one of them orders the view.
    if (!Value.empty() && !FIndexDefs.Find(Value))
        DatabaseError(Format(u"Index '%s' not found", {Value}), this);
    String OldName = FIndexName, OldFields = FIndexFieldNames;
    FIndexName = Value;
    FIndexFieldNames.clear();
    if (!Active()) return;
    CheckBrowseMode();
    TScopeExit Restore([&] {
        FIndexName = OldName;
        FIndexFieldNames = OldFields;
        BuildView(FCurrent.Id);
    });
    BuildView(FCurrent.Id);
    Restore.Release();
    DataEvent(deDataSetChange);
}

void TDataSet::SetIndexFieldNames(const String& Value) {
    // Field names are only checked while active; while closed they are stored unchecked.
    if (Active()) GetFieldList(Value); // an unknown name raises before anything changes
    FIndexFieldNames = Value;
    FIndexName.clear();
    if (!Active()) return;
    CheckBrowseMode();
    BuildView(FCurrent.Id);
    DataEvent(deDataSetChange);
}

namespace {
// Bytes of one blob field; every write goes straight into the field, so a failure shows at once.
class TBlobFieldStream : public TMemoryStream {
public:
    // Read and read-write streams start with the field's bytes and the position at 0; a write-only
    // stream first empties the field.
    TBlobFieldStream(TBlobField* Field, TBlobStreamMode Mode) : FField(Field), FMode(Mode) {
        if (Mode != bmWrite) {
            TBytes B = Field->AsBytes();
            if (!B.empty()) TMemoryStream::Write(B.data(), Int64(B.size()));
            Seek(0, soFromBeginning);
        } else
            Field->SetAsBytes({});
    }
    Int64 Write(const void* Buffer, Int64 Count) override {
        if (FMode == bmRead) throw EStreamError(u"Cannot write to a read-only blob stream");
        Int64 N = TMemoryStream::Write(Buffer, Count);
        // The field always receives the stream's whole content, not only the bytes just written.
        FField->SetAsBytes(TBytes(Memory(), Memory() + Size()));
        return N;
    }

private:
    TBlobField* FField;
    TBlobStreamMode FMode;
};
} // namespace

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    CheckActive();
    auto* Blob = dynamic_cast<TBlobField*>(Field);
    // Only a blob field that belongs to this dataset may have a stream; a null field raises with
    // an empty name.
    if (!Blob || Blob->DataSet() != this)
        DatabaseError(Format(u"Field '%s' is not a blob field of this dataset",
                             {Field ? Field->DisplayName() : String()}),
                      this);
    // Writing needs the dataset to be editing and the field writable, as for any other value.
    if (Mode != bmRead) CheckEditing(Field);
    return std::make_unique<TBlobFieldStream>(Blob, Mode);
}

void TDataSet::DataEvent(TDataEvent Event, TField* Field) {
    // While controls are disabled, only deUpdateRecord and deCheckBrowseMode get through, because
    // Post and CheckBrowseMode need the controls' pending input.
    if (FDisableCount > 0 && Event != deUpdateRecord && Event != deCheckBrowseMode) return;
    // One source (the usual case) needs no copy of the list to survive its own removal; this
    // runs on every move.
    if (FDataSources.size() == 1) {
        FDataSources.front()->DataEvent(Event, Field);
        return;
    }
    // Several sources loop over a copy, so a source that detaches during the event does not upset
    // the loop.
    for (TDataSource* S : std::vector<TDataSource*>(FDataSources))
        S->DataEvent(Event, Field);
}

// ---- data sources and links ---------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    SetDataSet(nullptr);
    for (TDataLink* L : FLinks)
        L->FDataSource = nullptr;
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
}

// Moving to another dataset recalculates buffer counts on both the old and the new one, then tells
// the links of the change.
void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDataSet) {
        auto& L = FDataSet->FDataSources;
        L.erase(std::remove(L.begin(), L.end(), this), L.end());
        FDataSet->UpdateBufferCount();
    }
    FDataSet = Value;
    if (FDataSet) {
        FDataSet->FDataSources.push_back(this);
        FDataSet->UpdateBufferCount();
    }
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::Edit() {
    // A control's edit puts the dataset into edit only with AutoEdit on and the dataset browsing.
    if (AutoEdit && FDataSet && FDataSet->State() == dsBrowse) FDataSet->Edit();
}

void TDataSource::DataEvent(TDataEvent Event, TField* Field) {
    // OnStateChange runs before the links hear of the change, and OnDataChange after them, for the
    // four events that change shown data.
    if (Event == deUpdateState && OnStateChange) OnStateChange(this);
    if (FLinks.size() == 1)
        FLinks.front()->DataEvent(Event, Field); // as the copy below would, without making one
    else
        for (TDataLink* L : std::vector<TDataLink*>(FLinks))
            L->DataEvent(Event, Field);
    if ((Event == deDataSetChange || Event == deDataSetScroll || Event == deRecordChange ||
         Event == deFieldChange) &&
        OnDataChange)
        OnDataChange(this);
}

TDataLink::~TDataLink() {
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    if (FDataSource) {
        auto& L = FDataSource->FLinks;
        L.erase(std::remove(L.begin(), L.end(), this), L.end());
        if (TDataSet* DS = FDataSource->DataSet()) DS->UpdateBufferCount();
    }
    FDataSource = Value;
    if (FDataSource) {
        FDataSource->FLinks.push_back(this);
        if (TDataSet* DS = FDataSource->DataSet()) DS->UpdateBufferCount();
    }
    DataEvent(deUpdateState, nullptr);
}

bool TDataLink::Active() const {
    return FDataSource && FDataSource->State() != dsInactive;
}
bool TDataLink::Editing() const {
    TDataSetState S = FDataSource ? FDataSource->State() : dsInactive;
    return S == dsEdit || S == dsInsert;
}

void TDataLink::SetBufferCount(int Value) {
    // A link always asks for at least one row.
    FBufferCount = std::max(1, Value);
    if (TDataSet* DS = DataSet()) DS->UpdateBufferCount();
}

int TDataLink::ActiveRecord() const {
    TDataSet* DS = DataSet();
    return DS && DS->Active() ? DS->FActiveRecord : 0;
}

void TDataLink::SetActiveRecord(int Value) {
    TDataSet* DS = DataSet();
    if (DS && DS->Active()) DS->SetActiveRecord(Value);
}

int TDataLink::RecordCount() const {
    TDataSet* DS = DataSet();
    if (!DS || !DS->Active()) return 0;
    // Rows this link can show from the window's start: with 12 records, FWindowFirst 6 and 10
    // rows, it gets 6.
    return std::min(FBufferCount, int(DS->FView.size()) - DS->FWindowFirst);
}

bool TDataLink::Edit() {
    // A read-only link never starts an edit; it only reports whether the dataset is editing.
    if (!FReadOnly && FDataSource) FDataSource->Edit();
    return Editing();
}

void TDataLink::UpdateEditing() {
    const bool NowEditing = Editing();
    if (NowEditing == FEditing) return;
    FEditing = NowEditing;
    EditingChanged();
}

void TDataLink::UpdateRecord() {
    // FUpdating stays set while UpdateData runs, so the deFieldChange this causes is not sent back
    // to the control as RecordChanged.
    TFlagScope Updating(FUpdating);
    UpdateData();
}

void TDataLink::DataEvent(TDataEvent Event, TField* Field) {
    switch (Event) {
    case deUpdateState: {
        bool NowActive = Active();
        if (NowActive != FActive) {
            FActive = NowActive;
            ActiveChanged();
        }
        UpdateEditing();
        break;
    }
    case deFieldChange:
    case deRecordChange:
        if (!FUpdating) RecordChanged(Field);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(DataSet() ? DataSet()->FScrollDistance : 0);
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    }
}

void TFieldDataLink::SetFieldName(const String& Value) {
    if (FFieldName == Value) return;
    FFieldName = Value;
    UpdateField();
}

void TFieldDataLink::UpdateField() {
    TDataSet* DS = DataSet();
    // A field is found only while the link is active and has a name; otherwise FField is null.
    FField = Active() && !FFieldName.empty() && DS ? DS->FindField(FFieldName) : nullptr;
    // Another field may be modified where the last could not, or the other way round.
    UpdateEditing();
    if (OnDataChange) OnDataChange();
    FModified = false;
}

bool TFieldDataLink::CanModify() const {
    TDataSet* DS = DataSet();
    // A data field can be written directly; a calculated field cannot.
    if (ReadOnly() || !FField || FField->ReadOnly() || !DS || !DS->CanModify()) return false;
    if (FField->FieldKind() == fkData) return true;
    if (FField->FieldKind() != fkLookup) return false;
    // A lookup field is written through its key fields.
    const std::vector<String> Keys = SplitNames(FField->KeyFields);
    if (Keys.empty()) return false;
    for (const String& Name : Keys) {
        TField* K = DS->FindField(Name);
        if (!K || K->ReadOnly() || K->FieldKind() != fkData) return false;
    }
    return true;
}

bool TFieldDataLink::Edit() {
    // Edit is asked of the dataset only when this field can be written.
    if (CanModify()) TDataLink::Edit();
    return Editing();
}

bool TFieldDataLink::Editing() const {
    // A link whose field cannot be written never counts as editing, even while the dataset edits.
    return TDataLink::Editing() && CanModify();
}

void TFieldDataLink::ActiveChanged() {
    UpdateField();
    if (OnActiveChange) OnActiveChange();
}
void TFieldDataLink::LayoutChanged() {
    UpdateField();
}
void TFieldDataLink::RecordChanged(TField* Field) {
    // A change to another field is ignored; a null Field means the whole record changed.
    if (Field && Field != FField) return;
    // The control shows the field's value again; what it reported while doing so is no change.
    if (OnDataChange) OnDataChange();
    FModified = false;
}
void TFieldDataLink::EditingChanged() {
    if (OnEditingChange) OnEditingChange();
}
// Only a change the control reported is handed over; the flag stays until it went through,
// so a handler that refuses the text keeps the change for the next attempt.
void TFieldDataLink::UpdateData() {
    if (!FModified) return;
    if (FField && OnUpdateData) OnUpdateData();
    FModified = false;
}

// ---- parameters ---------------------------------------------------------------------------

void TParams::Assign(TPersistent* Source) {
    // Another TParams is copied param by param, so the two lists share nothing. Assigning a list
    // to itself does nothing, and other sources go to the base class.
    auto* Other = dynamic_cast<TParams*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    if (Other == this) return;
    FItems.clear();
    for (const auto& P : Other->FItems)
        FItems.push_back(std::make_unique<TParam>(*P));
}

TParam& TParams::CreateParam(TFieldType DataType, const String& Name, TParamType ParamType) {
    auto P = std::make_unique<TParam>();
    P->Name = Name;
    P->DataType = DataType;
    P->ParamType = ParamType;
    FItems.push_back(std::move(P));
    return *FItems.back();
}
TParam& TParams::operator[](int Index) {
    // Out-of-range indexes raise EListError and do not return a parameter.
    if (Index < 0 || Index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return *FItems[size_t(Index)];
}
TParam* TParams::FindParam(const String& Name) {
    // Names compare without case, and the first parameter with the name wins.
    for (auto& P : FItems)
        if (AnsiSameText(P->Name, Name)) return P.get();
    return nullptr;
}
TParam& TParams::ParamByName(const String& Name) {
    if (TParam* P = FindParam(Name)) return *P;
    DatabaseError(Format(u"Parameter '%s' not found", {Name}));
}

void TDataSet::Published(TPublisher<TDataSet>& P) {
    // IndexDefs is published as the object itself, with no setter.
    P.Property(u"IndexDefs", [](TDataSet* D) { return &D->IndexDefs(); });
    P.Property(u"IndexName", &TDataSet::IndexName, &TDataSet::SetIndexName);
    P.Property(u"IndexFieldNames", &TDataSet::IndexFieldNames, &TDataSet::SetIndexFieldNames);
    P.Property(u"Filter", &TDataSet::Filter, &TDataSet::SetFilter);
    P.Property(u"Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered).Default(false);
    P.Property(u"ReadOnly", &TDataSet::ReadOnly, &TDataSet::SetReadOnly).Default(false);
}
