#pragma once
// Texts with the caret marked: "ab|c" is the text "abc" with the caret before the c. Lines are
// separated by "\n"; a caret in the space after a line end is shown after "~" fillers.

#include "CodeEditSupport.h"

#include <algorithm>
#include <string>
#include <vector>

inline std::string Narrow(const String& S) {
    std::string Result;
    for (Char C : S)
        Result += C == u'\t' ? '>' : C < 128 ? static_cast<char>(C) : '?';
    return Result;
}

// Puts Marked into the control: the text without "|", the caret at the "|".
inline void PutMarked(TCustomCodeEdit* Edit, const String& Marked) {
    String Text;
    TBufferCoord Caret{1, 1};
    int Line = 1;
    int Column = 1;
    for (Char C : Marked) {
        if (C == u'|') {
            Caret = {Column, Line};
            continue;
        }
        if (C == u'~') {
            ++Column;
            continue;
        }
        Text += C;
        if (C == u'\n') {
            ++Line;
            Column = 1;
        } else {
            ++Column;
        }
    }
    Edit->SetText(Text);
    Edit->ClearUndo();
    Edit->SetCaretXY(Caret);
}

// The control's text with "|" at the caret ("~" for each column past the line end).
inline std::string ShowMarked(const TCustomCodeEdit* Edit) {
    String Result;
    const int Count = std::max(Edit->Lines()->Count(), 1);
    for (int Y = 1; Y <= Count; ++Y) {
        const String S = Y <= Edit->Lines()->Count() ? Edit->Lines()->Strings(Y - 1) : String();
        if (Y > 1) Result += u'\n';
        if (Y == Edit->CaretY()) {
            const int X = Edit->CaretX();
            if (X - 1 <= static_cast<int>(S.size())) {
                Result +=
                    S.substr(0, static_cast<size_t>(X - 1)) + u'|' + S.substr(static_cast<size_t>(X - 1));
            } else {
                Result += S + String(static_cast<size_t>(X - 1) - S.size(), u'~') + u'|';
            }
        } else {
            Result += S;
        }
    }
    return Narrow(Result);
}

inline std::string TextOf(const TCustomCodeEdit* Edit) {
    String Result;
    for (int Y = 0; Y < Edit->Lines()->Count(); ++Y)
        Result += (Y > 0 ? u"\n" : u"") + Edit->Lines()->Strings(Y);
    return Narrow(Result);
}

inline void UndoAll(TCustomCodeEdit* Edit) {
    for (int I = 0; I < 10000 && Edit->CanUndo(); ++I)
        Edit->Undo();
}

inline void RedoAll(TCustomCodeEdit* Edit) {
    for (int I = 0; I < 10000 && Edit->CanRedo(); ++I)
        Edit->Redo();
}

// Switches on each of Varied that Pick(2) chooses, and off every other option; returns their
// numbers for a walk's log.
template <class TPick, std::size_t N>
std::string SetSomeOptions(TCustomCodeEdit* Edit, const TCodeEditorOption (&Varied)[N], TPick& Pick) {
    TCodeEditorOptions Options;
    std::string Chosen;
    for (TCodeEditorOption O : Varied)
        if (Pick(2)) {
            Options.Include(O);
            Chosen += " " + std::to_string(static_cast<int>(O));
        }
    Edit->SetOptions(Options);
    return Chosen;
}

// Undo all, redo all and undo all again after a walk of edits from Start: what went wrong, after
// the walk's Log, or "" when each gave back exactly the start text or the text the walk ended with.
inline std::string UndoRedoRoundTrip(TCustomCodeEdit* Edit, const String& Start, const std::string& Log) {
    const String Final = Edit->Text();
    UndoAll(Edit);
    if (Edit->Text() != Start)
        return Log + ": undo all gave \"" + U8(Edit->Text()) + "\" for \"" + U8(Start) + "\"";
    RedoAll(Edit);
    if (Edit->Text() != Final)
        return Log + ": redo all gave \"" + U8(Edit->Text()) + "\" for \"" + U8(Final) + "\"";
    UndoAll(Edit);
    if (Edit->Text() != Start)
        return Log + ": undo all again gave \"" + U8(Edit->Text()) + "\" for \"" + U8(Start) + "\"";
    return "";
}

// One Undo and one Redo in the middle of a walk, as a user steps back and forth: Undo gives back
// a text the walk had before (with eoGroupUndo, maybe several steps back), Redo the text before
// the Undo. What went wrong, after the walk's Log, or "".
inline std::string UndoRedoOneStep(TCustomCodeEdit* Edit, const std::vector<String>& History,
                                   const std::string& Log) {
    if (!Edit->CanUndo()) return "";
    const String Now = Edit->Text();
    Edit->Undo();
    if (std::find(History.begin(), History.end(), Edit->Text()) == History.end())
        return Log + ": one undo gave \"" + U8(Edit->Text()) + "\", a text the walk never had, from \"" +
               U8(Now) + "\"";
    Edit->Redo();
    if (Edit->Text() != Now)
        return Log + ": one redo gave \"" + U8(Edit->Text()) + "\" for \"" + U8(Now) + "\"";
    return "";
}

// Walk (Edit, Seed, 40 steps) for the seeds 1 to 300: each fault found is a failure, the first
// five with what went wrong.
template <class TWalk> void ExpectEveryWalkHolds(TCustomCodeEdit* Edit, TWalk Walk) {
    int Failures = 0;
    for (unsigned Seed = 1; Seed <= 300; ++Seed) {
        const std::string Fault = Walk(Edit, Seed, 40);
        if (!Fault.empty() && ++Failures <= 5) ADD_FAILURE() << Fault;
    }
    EXPECT_EQ(Failures, 0);
}
