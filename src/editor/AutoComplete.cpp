/*
 * Turns a keyword typed before an editor's caret into its template text. The raw template lines in
 * fAutoCompleteList are parsed lazily into three parallel lists of keywords, comments and bodies,
 * and any change to the raw lines marks those lists stale. Each attached editor gets a command
 * handler that routes ecAutoCompletion to Execute. Execute cuts out the token before the caret and
 * passes it to ExecuteCompletion. A removal notice for an editor drops it from fEditors, and the
 * destructor detaches the rest.
 */
#include "editor/AutoComplete.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <algorithm>

TCustomCodeAutoComplete::TCustomCodeAutoComplete(TComponent* AOwner)
    : TComponent(AOwner), fAutoCompleteList(std::make_unique<TStringList>()),
      fCompletions(std::make_unique<TStringList>()), fCompletionComments(std::make_unique<TStringList>()),
      fCompletionValues(std::make_unique<TStringList>()) {
    // Any change to the raw lines, through Add as well as Assign, makes the next read of the
    // parsed lists parse again.
    fAutoCompleteList->OnChange = [this](TObject*) { fParsed = false; };
}

TCustomCodeAutoComplete::~TCustomCodeAutoComplete() {
    // RemoveEditor erases the editor it is given, so this loop empties fEditors while unhooking
    // each editor from this component.
    while (!fEditors.empty())
        RemoveEditor(fEditors.back());
}

void TCodeAutoComplete::Published(TPublisher<TCodeAutoComplete>& P) {
    using C = TCodeAutoComplete;
    P.Property(u"AutoCompleteList", &C::AutoCompleteList, &C::SetAutoCompleteList);
    P.Property(u"Editor", &C::Editor, &C::SetEditor);
    P.Property(u"EndOfTokenChr", &C::EndOfTokenChr, &C::SetEndOfTokenChr).Stored([](C* A) {
        return A->EndOfTokenChr() != DefaultEndOfTokenChars;
    });
    P.Property(u"CaseSensitive", &C::CaseSensitive, &C::SetCaseSensitive).Default(false);
}

void TCustomCodeAutoComplete::SetAutoCompleteList(TStrings* Value) {
    fAutoCompleteList->Assign(Value);
    fParsed = false;
}

void TCustomCodeAutoComplete::ParseIfNeeded() {
    if (!fParsed) ParseCompletionList();
}

TStrings* TCustomCodeAutoComplete::Completions() {
    ParseIfNeeded();
    return fCompletions.get();
}

TStrings* TCustomCodeAutoComplete::CompletionComments() {
    ParseIfNeeded();
    return fCompletionComments.get();
}

TStrings* TCustomCodeAutoComplete::CompletionValues() {
    ParseIfNeeded();
    return fCompletionValues.get();
}

void TCustomCodeAutoComplete::ParseCompletionList() {
    // Entries added with AddCompletion are cleared with the rest whenever the raw lines are parsed
    // again.
    fCompletions->Clear();
    fCompletionComments->Clear();
    fCompletionValues->Clear();
    fParsed = true;
    TStrings* Src = fAutoCompleteList.get();
    if (Src->Count() == 0) return;
    String Keyword, Comment, Body;
    auto AddBodyLine = [&Body](const String& Line) {
        if (!Body.empty()) Body += u"\r\n";
        Body += Line;
    };
    // A template with an empty keyword is not kept; its body stays for the next one.
    auto Store = [&] {
        if (Keyword.empty()) return;
        fCompletions->Add(Keyword);
        fCompletionComments->Add(Comment);
        fCompletionValues->Add(Body);
        Body.clear();
    };
    // The first line alone picks the form for the whole list: a leading '[' means heads with
    // bodies, and anything else means keyword lines with '=' body lines.
    const bool Brackets = !Src->Strings(0).empty() && Src->Strings(0)[0] == u'[';
    for (int I = 0; I < Src->Count(); ++I) {
        const String S = Src->Strings(I);
        if (Brackets) {
            if (!S.empty() && S[0] == u'[') {
                Store();
                size_t P = 1;
                // The keyword runs to the first blank or control character. For "[for | loop]" the
                // keyword is "for", the blanks and the '|' are skipped, and the comment is "loop"
                // once the closing ']' is dropped.
                while (P < S.size() && S[P] > u' ')
                    ++P;
                Keyword = S.substr(1, P - 1);
                while (P < S.size() && S[P] == u' ')
                    ++P;
                if (P < S.size() && S[P] == u'|') ++P;
                while (P < S.size() && S[P] == u' ')
                    ++P;
                Comment = S.substr(P);
                if (!Comment.empty() && Comment.back() == u']') Comment.pop_back();
            } else {
                // In this form every other line, an empty one too, is a body line.
                AddBodyLine(S);
            }
        } else if (S.empty()) {
            // Empty lines are skipped here, so an empty body line must be written as a lone "=".
            continue;
        } else if (S[0] == u'=') {
            AddBodyLine(S.substr(1));
        } else {
            Store();
            Keyword = S;
            Comment.clear();
        }
    }
    // The last template has no following head to store it.
    Store();
}

void TCustomCodeAutoComplete::AddCompletion(const String& AToken, const String& AValue,
                                            const String& AComment) {
    if (AToken.empty()) return;
    // With nothing parsed or added yet, this keeps a later read from parsing the empty raw list
    // and clearing the entry just added.
    if (fAutoCompleteList->Count() == 0 && fCompletions->Count() == 0) fParsed = true;
    fCompletions->Add(AToken);
    fCompletionValues->Add(AValue);
    fCompletionComments->Add(AComment);
}

void TCustomCodeAutoComplete::SetEditor(TCustomCodeEdit* Value) {
    if (Value == fEditor) return;
    if (fEditor) RemoveEditor(fEditor);
    if (Value) AddEditor(Value);
    // Set last, because RemoveEditor above clears fEditor when it removes the old editor.
    fEditor = Value;
}

bool TCustomCodeAutoComplete::AddEditor(TCustomCodeEdit* AEditor) {
    if (!AEditor) return false;
    if (std::find(fEditors.begin(), fEditors.end(), AEditor) == fEditors.end()) {
        AEditor->FreeNotification(this);
        fEditors.push_back(AEditor);
        AEditor->RegisterCommandHandler(
            THookedCommandEvent(this, &TCustomCodeAutoComplete::EditorCommandHandler), nullptr);
    }
    return true;
}

bool TCustomCodeAutoComplete::RemoveEditor(TCustomCodeEdit* AEditor) {
    auto It = std::find(fEditors.begin(), fEditors.end(), AEditor);
    if (It == fEditors.end()) return false;
    fEditors.erase(It);
    if (fEditor == AEditor) fEditor = nullptr;
    AEditor->UnregisterCommandHandler(
        THookedCommandEvent(this, &TCustomCodeAutoComplete::EditorCommandHandler));
    AEditor->RemoveFreeNotification(this);
    return true;
}

void TCustomCodeAutoComplete::EditorCommandHandler(TObject* Sender, bool AfterProcessing, bool& Handled,
                                                   TCodeEditorCommand& Command, Char&, void*, void*) {
    if (AfterProcessing || Handled || Command != ecAutoCompletion) return;
    Handled = true;
    Execute(dynamic_cast<TCustomCodeEdit*>(Sender));
}

void TCustomCodeAutoComplete::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    auto It = std::find(fEditors.begin(), fEditors.end(), AComponent);
    if (It == fEditors.end()) return;
    fEditors.erase(It);
    if (fEditor == AComponent) fEditor = nullptr;
}

void TCustomCodeAutoComplete::Execute(TCustomCodeEdit* AEditor) {
    if (!AEditor) return;
    const int CaretX = AEditor->CaretX();
    const String Line = AEditor->LineText();
    if (Length(Line) < CaretX - 1) return;
    int I = CaretX - 1;
    while (I > 0) {
        const Char C = Line[I - 1];
        if (C <= u' ' || fEOTokenChars.find(C) != String::npos) break;
        --I;
    }
    ExecuteCompletion(Line.substr(I, CaretX - 1 - I), AEditor);
}

void TCustomCodeAutoComplete::ExecuteCompletion(const String& AToken, TCustomCodeEdit* AEditor) {
    ParseIfNeeded();
    if (AToken.empty() || !AEditor || AEditor->ReadOnly() || fCompletions->Count() == 0) return;
    auto Same = [this](const String& A, const String& B) { return fCaseSensitive ? A == B : SameText(A, B); };
    int Chosen = -1, PrefixCount = 0, Prefix = -1;
    // The search starts from the last entry, so among equal keywords the last one wins, and an
    // exact match stops the search.
    for (int I = fCompletions->Count() - 1; I >= 0; --I) {
        const String K = fCompletions->Strings(I);
        if (Same(K, AToken)) {
            Chosen = I;
            break;
        }
        if (K.size() >= AToken.size() && Same(K.substr(0, AToken.size()), AToken)) {
            ++PrefixCount;
            Prefix = I;
        }
    }
    // Without an exact match, a token that starts exactly one keyword takes that keyword. With
    // "for" and "foreach", "fore" completes to "foreach" and "fo" does nothing.
    if (Chosen < 0 && PrefixCount == 1) Chosen = Prefix;
    if (Chosen < 0) return;

    AEditor->BeginUpdate();
    TScopeExit EndUpdate([AEditor] { AEditor->EndUpdate(); });
    const int CaretX = AEditor->CaretX(), CaretY = AEditor->CaretY();
    const TBufferCoord P{CaretX - int(AToken.size()), CaretY};
    // The token's start column less one: every body line after the first is pushed right by that
    // many spaces, so it lines up under the keyword.
    const int Indent = P.Char - 1;
    TStringList Body;
    Body.SetText(fCompletionValues->Strings(Chosen));
    if (Body.Count() == 0) Body.Add(String());
    if (Indent > 0 && Body.Count() > 1)
        for (int I = 1; I < Body.Count(); ++I)
            Body.SetString(I, String(size_t(Indent), u' ') + Body.Strings(I));
    TBufferCoord Target{0, 0};
    for (int I = 0; I < Body.Count(); ++I) {
        String S = Body.Strings(I);
        // The first '|' marks the caret and is removed. With the token starting at character 7,
        // the body "x|y" puts the caret at 2 + 6 = 8, right after "x".
        const int Bar = Pos(u"|", S);
        if (Bar == 0) continue;
        Delete(S, Bar, 1);
        Body.SetString(I, S);
        Target = {Bar + (I == 0 ? P.Char - 1 : 0), P.Line + I};
        break;
    }
    // The token is selected and the body replaces it as typed text does: one undo step, the
    // editor's change notification, the caret behind the text.
    String Joined;
    for (int I = 0; I < Body.Count(); ++I)
        Joined += (I ? u"\r\n" : u"") + Body.Strings(I);
    // Selects from the token's start to the caret, so SetSelText below replaces the token.
    AEditor->SetCaretAndSelection({CaretX, CaretY}, P, {CaretX, CaretY});
    AEditor->SetSelText(Joined);
    if (Target.Line > 0) AEditor->SetCaretXY(Target);
}
