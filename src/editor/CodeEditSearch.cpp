// Search and replace in the editor control: an exchangeable engine finds the hits of one line at a
// time; the control walks the lines in the asked direction and range, selects each hit and, when
// asked, replaces it, with a question per hit through OnReplaceText.

#include "editor/CodeEdit.h"
#include "editor/EditSearch.h"

#include "platform/base/ScopeGuard.h"

void TCustomCodeEdit::SetSearchEngine(TCodeEditSearchCustom* Value) {
    if (Value == FSearchEngine) return;
    if (FSearchEngine) FSearchEngine->RemoveFreeNotification(this);
    FSearchEngine = Value;
    if (FSearchEngine) FSearchEngine->FreeNotification(this);
}

void TCustomCodeEdit::Published(TPublisher<TCustomCodeEdit>& P) {
    // Published again with the values a new editor starts with.
    P.Property(u"Cursor", &TCustomCodeEdit::Cursor, &TCustomCodeEdit::SetCursor).Default(crIBeam);
    P.Property(u"ParentFont", &TCustomCodeEdit::ParentFont, &TCustomCodeEdit::SetParentFont).Default(false);
    P.Property(u"Font", &TCustomCodeEdit::Font, &TCustomCodeEdit::SetFont).Stored([](TCustomCodeEdit* C) {
        return !C->ParentFont();
    });
    P.Property(u"TabStop", &TCustomCodeEdit::TabStop, &TCustomCodeEdit::SetTabStop).Default(true);
    P.Property(u"OnSearchNotFound", &TCustomCodeEdit::OnSearchNotFound);
}

TCodeReplaceAction TCustomCodeEdit::FireReplaceText(const String& ASearch, const String& AReplace, int Line,
                                                    int Column) {
    TCodeReplaceAction Action = raCancel;
    if (OnReplaceText) OnReplaceText(this, ASearch, AReplace, Line, Column, Action);
    return Action;
}

int TCustomCodeEdit::SearchReplace(const String& ASearch, const String& AReplace,
                                   TCodeSearchOptions AOptions) {
    if (!FSearchEngine) throw ECodeEditError(u"No search engine has been assigned");
    if (ASearch.empty()) return 0;

    const bool Backward = AOptions.Contains(ssoBackwards);
    bool Prompt = AOptions.Contains(ssoPrompt);
    const bool Replace = AOptions.Contains(ssoReplace);
    bool ReplaceAll = AOptions.Contains(ssoReplaceAll);
    const bool FromCaret = !AOptions.Contains(ssoEntireScope);
    if (!SelAvail()) AOptions.Exclude(ssoSelectedOnly);
    const bool SelectedOnly = AOptions.Contains(ssoSelectedOnly);

    TBufferCoord Start, End;
    if (SelectedOnly) {
        Start = BlockBegin();
        End = BlockEnd();
        if (FActiveSelectionMode == smLine) {
            Start.Char = 1;
            End.Char = FLines->LineCharLength(End.Line - 1) + 1;
        } else if (FActiveSelectionMode == smColumn && End.Char < Start.Char) {
            std::swap(Start.Char, End.Char);
        }
    } else {
        const int Count = FLines->Count();
        Start = {1, 1};
        End = {Count > 0 ? FLines->LineCharLength(Count - 1) + 1 : 1, std::max(Count, 1)};
        if (FromCaret) {
            if (Backward)
                End = CaretXY();
            else
                Start = CaretXY();
        }
    }
    TBufferCoord Cur = Backward ? End : Start;

    FSearchEngine->SetOptions(AOptions);
    FSearchEngine->SetPattern(ASearch);
    FirePaintTransient(ttBefore);

    int Result = 0;
    bool PaintLocked = false;
    bool UndoBlockOpen = false;
    auto LockPaint = [&] {
        IncPaintLock();
        PaintLocked = true;
    };
    // A silent replace-all is one change of the buffer too, from its first replacement on: its
    // listeners hear of it once, and of nothing when nothing was replaced.
    bool LinesBracket = false;
    // While a silent replace-all holds the paint lock the view follows the hits only once, at the
    // end: scrolling to every hit would repaint the window a hundred thousand times.
    bool ViewPending = false;
    TScopeExit Finish([&] {
        if (ViewPending) EnsureCursorPosVisibleEx(true);
        if (LinesBracket) {
            // The change's end would leave the selection empty on the caret: the selection the
            // replacements left stays.
            const TBufferCoord Begin = FBlockBegin;
            const TBufferCoord EndOfBlock = FBlockEnd;
            const TCodeSelectionMode Mode = FActiveSelectionMode;
            FLines->EndUpdate();
            FBlockBegin = Begin;
            FBlockEnd = EndOfBlock;
            FActiveSelectionMode = Mode;
        }
        if (PaintLocked) DecPaintLock();
        if (UndoBlockOpen) FUndoList->EndBlock();
        FirePaintTransient(ttAfter);
    });
    if (ReplaceAll && !Prompt) {
        LockPaint();
        FUndoList->BeginBlock();
        UndoBlockOpen = true;
    }

    const bool ColumnRange = SelectedOnly && FActiveSelectionMode == smColumn;
    const bool LineRange = SelectedOnly && FActiveSelectionMode == smLine;
    int ReplaceLen = 0;
    // A silent replace-all forward visits every hit: the engine finds them all in one pass where
    // it can. Replacements within their lines leave the other hits where they were found.
    std::vector<TCodeEditHit> Hits;
    const bool OnePass = !Backward && ReplaceAll && !Prompt &&
                         AReplace.find_first_of(u"\r\n\u2028") == String::npos &&
                         FSearchEngine->FindInLines(*FLines, Cur.Line - 1, End.Line - 1, Hits);
    size_t LineHits = 0;
    while (Cur.Line >= Start.Line && Cur.Line <= End.Line) {
        int N = 0;
        if (OnePass) {
            if (LineHits == Hits.size()) break;
            Cur.Line = Hits[LineHits].Line + 1;
            while (LineHits + size_t(N) < Hits.size() && Hits[LineHits + size_t(N)].Line == Cur.Line - 1)
                ++N;
        } else {
            // Forward, the engine passes over the lines that cannot hold a hit in one scan.
            if (!Backward) {
                Cur.Line = FSearchEngine->NextLineWithHit(*FLines, Cur.Line - 1, End.Line - 1) + 1;
                if (Cur.Line > End.Line) break;
            }
            N = FSearchEngine->FindAll(FLines->LineView(Cur.Line - 1));
        }
        const TCodeEditHit* const LineHit = OnePass ? &Hits[LineHits] : nullptr;
        if (OnePass) LineHits += size_t(N);
        int Offset = 0;
        int I = Backward ? FSearchEngine->ResultCount() - 1 : 0;
        for (int Hit = 0; Hit < N; ++Hit) {
            const int Index = I;
            const int Found = (LineHit ? LineHit[Hit].Char : FSearchEngine->ResultPosition(Index)) + Offset;
            const int SearchLen = LineHit ? LineHit[Hit].Length : FSearchEngine->ResultLength(Index);
            I += Backward ? -1 : 1;

            bool InRange;
            if (ColumnRange)
                InRange = (Start.Char <= Found && Found + SearchLen <= End.Char) || End.Char - Start.Char < 1;
            else if (LineRange)
                InRange = true;
            else
                InRange = !((Cur.Line == Start.Line && Found < Start.Char) ||
                            (Cur.Line == End.Line && Found + SearchLen > End.Char));
            if (!InRange) continue;

            ++Result;
            // Select the hit: its line comes into the middle of the window when it was out of view.
            SetBlockBegin({Found, Cur.Line});
            PlaceCaret({1, Cur.Line}, false);
            if (PaintLocked)
                ViewPending = true;
            else
                EnsureCursorPosVisibleEx(true);
            SetBlockEnd({Found + SearchLen, Cur.Line});
            // A hit is part of one line: in line mode selecting it would take (and a replacement
            // would overwrite) the whole line.
            if (FActiveSelectionMode == smLine) FActiveSelectionMode = smNormal;
            PlaceCaret(Backward ? TBufferCoord{Found, Cur.Line} : TBufferCoord{Found + SearchLen, Cur.Line},
                       !PaintLocked);

            if (!Replace && !ReplaceAll) return Result;

            TCodeReplaceAction Action = raReplace;
            if (Prompt && OnReplaceText) {
                Action = FireReplaceText(ASearch, AReplace, Cur.Line, Found);
                if (Action == raCancel) return Result;
            }
            if (Action == raSkip) {
                --Result;
            } else {
                if (Action == raReplaceAll) {
                    if (!ReplaceAll || Prompt) {
                        ReplaceAll = true;
                        LockPaint();
                    }
                    Prompt = false;
                }
                if (!UndoBlockOpen) {
                    FUndoList->BeginBlock();
                    UndoBlockOpen = true;
                }
                if (PaintLocked && !LinesBracket) {
                    FLines->BeginUpdate();
                    LinesBracket = true;
                }
                // The engine builds the replacement from the hit as it was found in its line.
                SetSelText(LineHit ? FSearchEngine->Replace(SelText(), AReplace)
                                   : FSearchEngine->ReplaceResult(Index, SelText(), AReplace));
                // As the change's end does when each replacement is a change of its own.
                if (LinesBracket && HandleAllocated()) FBlockBegin = FBlockEnd = CaretXY();
                ReplaceLen = CaretX() - Found;
            }
            if (!Backward) {
                PlaceCaret({Found + ReplaceLen, CaretY()}, !PaintLocked);
                if (SearchLen != ReplaceLen && Action != raSkip) {
                    Offset += ReplaceLen - SearchLen;
                    // The range's end moves with the text unless it is a block's columns, which
                    // stay for every row: the block's mode, not the mode the replacements leave.
                    if (!ColumnRange && CaretY() == End.Line) {
                        End.Char += ReplaceLen - SearchLen;
                        SetBlockEnd(End);
                    }
                }
            }
            if (!ReplaceAll) return Result;
        }
        Cur.Line += Backward ? -1 : 1;
    }
    return Result;
}
