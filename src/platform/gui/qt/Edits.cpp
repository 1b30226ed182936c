// Edits and memos: the native text widgets inside their windows, the editing core, and the
// memo's lines.
#include "platform/gui/qt/StdCtrlsQt.h"

#include "platform/base/Strings.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/qt/ClipboardQt.h"
#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/MessagesPrivate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_map>

using enum StdCtrls::TEditCharCase;

// ---- Routing --------------------------------------------------------------------------------------

namespace {

// The range of UTF-16 high (leading) surrogates. With IsLowSurrogate below, CharTyped uses it to
// join two WM_CHAR halves into one character, and InsertText uses it so that cutting text to
// MaxLength never leaves half a pair behind.
bool IsHighSurrogate(Char C) {
    return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLowSurrogate(Char C) {
    return C >= 0xDC00 && C <= 0xDFFF;
}

// The input-method event is split in two. The composition part (preedit text and attributes) is
// rebuilt as a new event without the commit string and handed straight to the widget, which draws
// it. The committed text instead takes the control's key path as one VK_PROCESSKEY press, so the
// widget itself never inserts it.
void RouteInputMethod(TNativeLink* Link, QInputMethodEvent* Event) {
    const String Commit = FromQt(Event->commitString());
    // What is being composed stays with the widget; the committed text comes as characters.
    if (!Event->preeditString().isEmpty() || !Event->attributes().isEmpty() || Commit.empty()) {
        QInputMethodEvent Compose(Event->preeditString(), Event->attributes());
        Link->Pass(&Compose);
    }
    // The result is typed by one press of its own (the key road's rule).
    if (!Commit.empty()) SendPressRoad(Link->Control, VK_PROCESSKEY, 1, false, Commit);
    // Accepted so that Qt does not pass the original event on to the parent widget.
    Event->accept();
}

} // namespace

// Returns true when the event is consumed here and the widget's own handling must not run;
// TNativeMemo::viewportEvent depends on that. When the control has no window (WindowOf gives
// null), the widget handles every event itself.
bool RouteNativeEvent(TNativeLink* Link, QWidget*, QEvent* Event) {
    TQtWindow* Win = WindowOf(Link->Control);
    if (!Win) return false;
    // A failed handler counts as handled: the widget does not act on the event as well.
    return GuiBarrier(
        Link->Control,
        [&] {
            // Keyboard, mouse and wheel input go to the window rather than the widget. Anything
            // else, such as paint and focus, falls to the default case and stays with the widget.
            switch (Event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
                // The window turns it into messages for the control (by the pointer's screen
                // position); what the control lets through comes back with Pass.
                static_cast<QObject*>(Win)->event(Event);
                Event->accept();
                return true;
            // Accepting ShortcutOverride tells Qt that the widget wants the key itself, so no Qt
            // shortcut fires on it and the key is then delivered as an ordinary KeyPress, which
            // the case above routes.
            case QEvent::ShortcutOverride:
                // Shortcuts are the layer's (IsShortCut): the key comes as a key press.
                Event->accept();
                return true;
            case QEvent::InputMethod:
                RouteInputMethod(Link, static_cast<QInputMethodEvent*>(Event));
                return true;
            case QEvent::ContextMenu:
                // The right button's release asks for the context menu (WM_CONTEXTMENU).
                return true;
            default:
                return false;
            }
        },
        true);
}

// Unlike RouteNativeEvent, the barrier is given a lookup of the control by the window handle,
// taken by value when the call is made, in place of the control pointer; the echo then acts on
// that same handle.
void NativeFocusChanged(TNativeLink* Link, QEvent* Event) {
    GuiBarrier([Wnd = Link->Control->WindowHandle()] { return FindControl(Wnd); },
               [&] { EchoToolkitFocus(Link->Control->WindowHandle(), Event); });
}

namespace {

// A memo's mouse comes to its viewport.
class TNativeMemo : public TNative<QPlainTextEdit> {
public:
    using TNative<QPlainTextEdit>::TNative;
    // Hands an event to QPlainTextEdit's own viewport handling with Passing set for the duration,
    // so viewportEvent below does not route it back to the window. Without it, an event sent on by
    // TEditCore::Mouse or Wheel would go window, control, PassViewport, window again without end.
    // TValueScope restores Passing afterwards.
    bool PassViewport(QEvent* Event) {
        TValueScope Keep(Passing, true);
        return QPlainTextEdit::viewportEvent(Event);
    }
    // Told as the memo comes into sight: Showing before its view is set to the text, Shown after.
    std::function<void()> Showing, Shown;
    // Out of sight, the layout's news (a new size for the scroll bars, parts to repaint) go to
    // nobody: text added to a hidden memo costs no work for its view. Its scroll bars are set
    // again as it shows, and here before they are used while it is hidden.
    void CatchUp() {
        // Acts only while the layout's signals are blocked, that is while the memo is hidden.
        // Unblocking them briefly and emitting documentSizeChanged with the current size lets
        // QPlainTextEdit set its scroll-bar ranges to the text, and blocking them again keeps
        // later hidden edits free of that work. TMemoStore::Flush calls it.
        QAbstractTextDocumentLayout* L = document()->documentLayout();
        if (!L->signalsBlocked()) return;
        L->blockSignals(false);
        emit L->documentSizeChanged(L->documentSize());
        L->blockSignals(true);
    }

protected:
    // Mouse and wheel events arrive at the viewport and not at the QPlainTextEdit, so they are
    // routed here. Routing is skipped while Passing is set (the event is already on its way back
    // from the control) and while no Control is linked.
    bool viewportEvent(QEvent* Event) override {
        if (!Passing && Control && RouteNativeEvent(this, viewport(), Event)) return true;
        return QPlainTextEdit::viewportEvent(Event);
    }
    void hideEvent(QHideEvent* Event) override {
        // From here until showEvent, changes to the document send no size or repaint news to the
        // view.
        document()->documentLayout()->blockSignals(true);
        QPlainTextEdit::hideEvent(Event);
    }
    void showEvent(QShowEvent* Event) override {
        // Showing (TMemoStore::Settle) runs while the signals are still blocked, so text kept
        // aside goes into the document without costing view updates. Shown (Flush) runs after the
        // base has set the scroll bars, so the cursor handed over can be scrolled into view
        // correctly.
        if (Showing) Showing();
        // The base sets the scroll bars to the text, before the caret is scrolled into view.
        document()->documentLayout()->blockSignals(false);
        QPlainTextEdit::showEvent(Event);
        if (Shown) Shown();
    }
};

using TNativeLine = TNative<QLineEdit>;

// Shows the edit's own password character, and no caret while the edit hides it.
class TLineStyle : public QProxyStyle {
public:
    // A QProxyStyle built without a base style wraps the application's style, so every hint and
    // metric not overridden here stays as the platform draws it. A zero Ch means the style's own
    // password character is kept.
    TLineStyle(Char Ch, bool NoCaret) : FChar(Ch), FNoCaret(NoCaret) {}
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override {
        // With the mask delay at zero, each typed character is masked at once instead of being
        // shown briefly first.
        if (FChar != 0 && Hint == SH_LineEdit_PasswordCharacter) return FChar;
        if (FChar != 0 && Hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
    int pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const override {
        // QLineEdit has no cursor-width setting of its own, so a hidden caret is given a width of
        // zero through the style.
        if (FNoCaret && Metric == PM_TextCursorWidth) return 0;
        return QProxyStyle::pixelMetric(Metric, Option, Widget);
    }

private:
    Char FChar;
    bool FNoCaret;
};

// The cores by their controls, for the caret calls that name a window.
std::unordered_map<const TWinControl*, TEditCore*>& Cores() {
    // Filled by the TEditCore constructor and cleared by its destructor; TextWidgetCaret finds a
    // window's core here. The map keeps one core per control, so a second core made for the same
    // owner would replace the first entry. As a function-local static it is built on first use.
    static std::unordered_map<const TWinControl*, TEditCore*> Map;
    return Map;
}

// ---- Stores ---------------------------------------------------------------------------------------

const String CRLF = u"\r\n";

// Text and selection kept by the edit itself (no window).
class TPlainStore : public TEditStore {
public:
    // Holds the text whenever no native widget exists: before the window is made and after it is
    // destroyed, as CreateNative and DestroyNative copy text and selection across. Positions count
    // a line break as its two characters CR and LF, as the edit messages do.
    explicit TPlainStore(bool AMultiLine) : FMultiLine(AMultiLine) {}

    String Text() const override { return FText; }
    int Length() const override { return static_cast<int>(FText.size()); }
    // New text puts the caret at 0 and leaves nothing to undo.
    void SetText(const String& S) override {
        FText = S;
        FStart = FEnd = 0;
        FCanUndo = false;
        if (Changed) Changed();
    }
    void GetSel(int& Start, int& End) const override {
        // FStart is where the selection began and FEnd where it ended; callers get them ordered.
        Start = std::min(FStart, FEnd);
        End = std::max(FStart, FEnd);
    }
    // Start below 0 collapses the selection onto FEnd, keeping the caret where it was. End below 0
    // or past the text means the end, so SetSel(0, -1) selects everything. Example: text
    // "ab\r\ncd" and SetSel(3, 3); Fit moves both ends from 3 (between CR and LF) to 2.
    void SetSel(int Start, int End) override {
        const int N = Length();
        if (Start < 0) {
            FStart = FEnd;
            return;
        }
        if (End < 0 || End > N) End = N;
        FStart = Fit(std::min(Start, N));
        FEnd = Fit(End);
    }
    // One level of undo: the whole previous text is kept in FUndo. Only a replacement made for the
    // user can be undone; a code-made one leaves nothing to undo. The caret lands after the
    // inserted text, and Changed fires once.
    void ReplaceSel(const String& S, bool User) override {
        int A, B;
        GetSel(A, B);
        FUndo = FText;
        FCanUndo = User;
        FText.replace(static_cast<std::size_t>(A), static_cast<std::size_t>(B - A), S);
        FStart = FEnd = A + static_cast<int>(S.size());
        if (Changed) Changed();
    }
    // One line more than there are CRLF pairs, so empty text has one line; a single-line store
    // always has exactly one.
    int LineCount() const override { return static_cast<int>(Starts().size()); }
    // A negative Line means the line holding the selection start. Example: "ab\r\ncd" has starts
    // {0, 4}, so LineIndex(1) is 4 and LineIndex(2) is -1.
    int LineIndex(int Line) const override {
        const std::vector<int> S = Starts();
        if (Line < 0) Line = LineFromChar(-1);
        return Line < static_cast<int>(S.size()) ? S[static_cast<std::size_t>(Line)] : -1;
    }
    int LineFromChar(int Pos) const override {
        if (Pos < 0) Pos = std::min(FStart, FEnd);
        const std::vector<int> S = Starts();
        return static_cast<int>(std::upper_bound(S.begin(), S.end(), Pos) - S.begin()) - 1;
    }
    // Takes a character position, not a line number, as EM_LINELENGTH does; a negative Pos means
    // the line of the selection start. The length leaves out the line break.
    int LineLength(int Pos) const override {
        const int L = LineFromChar(Pos < 0 ? -1 : std::min(Pos, Length()));
        return static_cast<int>(Line(L).size());
    }
    String Line(int L) const override {
        const std::vector<int> S = Starts();
        if (L < 0 || L >= static_cast<int>(S.size())) return {};
        const int From = S[static_cast<std::size_t>(L)];
        const int To = L + 1 < static_cast<int>(S.size()) ? S[static_cast<std::size_t>(L) + 1] - 2 : Length();
        return FText.substr(static_cast<std::size_t>(From), static_cast<std::size_t>(To - From));
    }
    bool CanUndo() const override { return FCanUndo; }
    void Undo() override {
        if (!FCanUndo) return;
        // Swapping rather than copying means a second Undo brings back the undone text; FCanUndo
        // stays true, and the caret goes to the end.
        std::swap(FText, FUndo);
        FStart = FEnd = Length();
        if (Changed) Changed();
    }
    void EmptyUndo() override { FCanUndo = false; }

private:
    bool FMultiLine;
    String FText;
    String FUndo;
    bool FCanUndo = false;
    int FStart = 0;
    int FEnd = 0;

    std::vector<int> Starts() const {
        std::vector<int> S{0};
        if (!FMultiLine) return S;
        for (std::size_t P = FText.find(CRLF); P != String::npos; P = FText.find(CRLF, P + 2))
            S.push_back(static_cast<int>(P) + 2);
        return S;
    }
    // Never between the CR and LF of a line break.
    int Fit(int P) const {
        // Clamped into the text, then stepped back one place if that would split a CR from its LF.
        P = std::clamp(P, 0, Length());
        if (P > 0 && P < Length() && FText[static_cast<std::size_t>(P) - 1] == u'\r' &&
            FText[static_cast<std::size_t>(P)] == u'\n')
            --P;
        return P;
    }
};

// A single-line edit's native widget.
class TLineStore : public TEditStore {
public:
    // The QLineEdit holds text, selection and undo. Its textChanged is passed on to Changed unless
    // FQuiet is set (EmptyUndo's text reset). With E as the connection's context, the lambda goes
    // if the widget is deleted first; the destructor disconnects in case the store goes first.
    explicit TLineStore(QLineEdit* E) : FEdit(E) {
        FConnection = QObject::connect(E, &QLineEdit::textChanged, E, [this] {
            if (!FQuiet && Changed) GuiBarrier(nullptr, Changed);
        });
    }
    ~TLineStore() override { QObject::disconnect(FConnection); }

    String Text() const override { return FromQt(FEdit->text()); }
    int Length() const override { return static_cast<int>(FEdit->text().size()); }
    void SetText(const String& S) override {
        // QLineEdit::setText also clears the widget's undo history and selection; the caret is
        // then put at 0 to match TPlainStore::SetText.
        FEdit->setText(ToQt(S));
        FEdit->setCursorPosition(0);
    }
    void GetSel(int& Start, int& End) const override {
        if (FEdit->hasSelectedText()) {
            Start = FEdit->selectionStart();
            // The end is the selection start plus the selected text's length; with no selection,
            // both ends are the caret.
            End = Start + static_cast<int>(FEdit->selectedText().size());
        } else {
            Start = End = FEdit->cursorPosition();
        }
    }
    // Follows TPlainStore's rules: Start below 0 deselects and End below 0 or past the text means
    // the end. A reversed pair gives a negative length, which QLineEdit selects backwards from
    // Start, leaving the caret at End; EmptyUndo depends on that.
    void SetSel(int Start, int End) override {
        const int N = Length();
        if (Start < 0) {
            FEdit->deselect();
            return;
        }
        if (End < 0 || End > N) End = N;
        Start = std::min(Start, N);
        if (Start == End)
            FEdit->setCursorPosition(Start);
        else
            FEdit->setSelection(Start, End - Start);
    }
    // The User flag plays no part here; the widget's insert replaces the selection.
    void ReplaceSel(const String& S, bool) override { FEdit->insert(ToQt(S)); }
    int LineCount() const override { return 1; }
    int LineIndex(int Line) const override { return Line <= 0 ? 0 : -1; }
    int LineFromChar(int) const override { return 0; }
    int LineLength(int) const override { return Length(); }
    String Line(int L) const override { return L == 0 ? Text() : String(); }
    bool CanUndo() const override { return FEdit->isUndoAvailable(); }
    void Undo() override { FEdit->undo(); }
    void EmptyUndo() override {
        // Setting the text empties Qt's undo; the selection stays as it was.
        int A, B;
        GetSel(A, B);
        // A caret sitting at the lower end of a real selection means the selection was made
        // backwards; it is restored in the same direction below with SetSel(B, A).
        const bool CaretAtStart = FEdit->cursorPosition() == A && A != B;
        {
            TFlagScope Quiet(FQuiet);
            // Setting the same text again empties the widget's undo history; FQuiet keeps this
            // from being reported as a change of text.
            FEdit->setText(FEdit->text());
        }
        if (CaretAtStart)
            SetSel(B, A);
        else
            SetSel(A, B);
    }

private:
    QLineEdit* FEdit;
    QMetaObject::Connection FConnection;
    bool FQuiet = false;
};

// A memo's native widget: the lines are the document's blocks; a Windows position counts two
// characters for each line break before it, Qt's one. The selection set in code is kept here and
// handed to the widget once the event loop runs (or before the user's input reaches it), so that
// a line filled character by character is laid out for the caret once, not at every step.
// Text that code adds at the end of a hidden memo is kept aside (FAside) and goes into the
// document in one insert when anything needs the document itself: a terminal's receive pane on
// a page not shown costs no document edit for each block it takes.
class TMemoStore : public TEditStore {
public:
    // FCursor starts as a copy of the widget's cursor. Changes are not reported while FSettling is
    // set, because text put in by Settle was already reported when ReplaceSel kept it aside.
    explicit TMemoStore(TNativeMemo* E) : FEdit(E), FCursor(E->textCursor()) {
        FConnection = QObject::connect(E, &QPlainTextEdit::textChanged, E, [this] {
            if (!FSettling && Changed) GuiBarrier(nullptr, Changed);
        });
        // A selection made in code while the memo was out of sight is handed over as it shows.
        E->Showing = [this] { Settle(); };
        E->Shown = [this] { Flush(); };
    }
    ~TMemoStore() override {
        *FAlive = false;
        QObject::disconnect(FConnection);
        // The widget may have gone with its parent first.
        if (FShowing) {
            FShowing->Showing = nullptr;
            FShowing->Shown = nullptr;
        }
    }

    QTextDocument* Doc() const { return FEdit->document(); }

    String Text() const override {
        // Settle first, so text kept aside is part of the result. toRawText keeps Qt's separators;
        // each paragraph or line separator becomes CRLF, and the reserve allows one extra
        // character per block for that.
        Settle();
        const QString Raw = Doc()->toRawText();
        String S;
        S.reserve(static_cast<std::size_t>(Raw.size() + Doc()->blockCount()));
        for (QChar C : Raw) {
            if (C == QChar::ParagraphSeparator || C == QChar::LineSeparator)
                S += CRLF;
            else
                S += static_cast<Char>(C.unicode());
        }
        return S;
    }
    int Length() const override {
        // Each line break counts two, one in the text kept aside.
        return Doc()->characterCount() - 1 + Doc()->blockCount() - 1 + int(FAside.size()) + FAsideBreaks;
    }
    void SetText(const String& S) override {
        // Text kept aside and any pending selection are dropped, as the new text replaces both.
        // The document's textChanged is not suppressed here, so Changed is reported; the caret
        // then goes to the start.
        DropAside();
        FPending = false;
        Quietly([&] { FEdit->setPlainText(ToQt(Flat(S))); });
        FEdit->moveCursor(QTextCursor::Start);
    }
    void GetSel(int& Start, int& End) const override {
        // With text kept aside the caret lies after it, so both ends are the end of the text and
        // nothing has to be settled to answer.
        if (!FAside.isEmpty()) {
            Start = End = Length();
            return;
        }
        const QTextCursor C = Cursor();
        Start = WinPos(C.selectionStart());
        End = WinPos(C.selectionEnd());
    }
    void SetSel(int Start, int End) override {
        // The caret stays at the end, after the text kept aside.
        if (!FAside.isEmpty() && (Start < 0 || (Start == End && End == Length()))) return;
        Settle();
        QTextCursor C = Cursor();
        // A negative Start keeps the caret where it is and only drops the selection.
        if (Start < 0) {
            C.clearSelection();
            SetCursor(C, false);
            return;
        }
        const int N = Length();
        if (End < 0 || End > N) End = N;
        // The caret that code left is already there (text put in at the end, then the end
        // selected again): moving it would only lay out its line once more.
        if (FPending && Start == End && !C.hasSelection() && C.position() == QtPos(Start)) return;
        // The anchor goes to Start and the caret to End, so a reversed pair selects backwards with
        // the caret at the lower end.
        C.setPosition(QtPos(Start));
        C.setPosition(QtPos(End), QTextCursor::KeepAnchor);
        SetCursor(C, false);
    }
    void ReplaceSel(const String& S, bool User) override {
        const QString T = ToQt(Flat(S));
        // The fast path: code-made, non-empty text while the memo is hidden and the caret is at
        // the end with nothing selected. The text is only appended to FAside, FScroll asks for the
        // caret to be scrolled into view when shown, and Changed is reported now, since the
        // document hears nothing until Settle, which stays quiet.
        if (!User && !T.isEmpty() && !FEdit->isVisible() && CaretAtEnd()) {
            FAside += T;
            FAsideBreaks += int(T.count(QLatin1Char('\n')));
            FScroll = true;
            // A long run goes in now: the insert waiting for the memo to show stays small.
            if (FAside.size() >= MaxAside) Settle();
            if (Changed) GuiBarrier(nullptr, Changed);
            return;
        }
        // Settle first so that positions include earlier text kept aside. Cursor() is the pending
        // selection when there is one. Text typed for the user goes in as an undoable edit;
        // code-made text goes in with undo turned off. SetCursor then asks for the caret to be
        // scrolled into view.
        Settle();
        QTextCursor C = Cursor();
        if (User)
            C.insertText(T);
        else
            Quietly([&] {
                // In an edit block the cursor's place on screen is not worked out at once, which
                // would lay out its line: only moving up or down needs it, and finds it then.
                C.beginEditBlock();
                C.insertText(T);
                C.endEditBlock();
            });
        SetCursor(C, true);
    }
    // Blocks plus line breaks still aside, without settling. An empty memo has one block, so one
    // line.
    int LineCount() const override { return Doc()->blockCount() + FAsideBreaks; }
    int LineIndex(int Line) const override {
        // A negative Line means the caret's block; a line past the last block gives -1.
        Settle();
        if (Line < 0) Line = Cursor().block().blockNumber();
        if (Line >= Doc()->blockCount()) return -1;
        return WinStart(Doc()->findBlockByNumber(Line));
    }
    int LineFromChar(int Pos) const override {
        Settle();
        // A negative Pos means the block of the selection start; otherwise the Windows position is
        // turned into Qt's by QtPos first.
        if (Pos < 0) return Doc()->findBlock(Cursor().selectionStart()).blockNumber();
        return Doc()->findBlock(QtPos(Pos)).blockNumber();
    }
    int LineLength(int Pos) const override {
        Settle();
        const QTextBlock B = Pos < 0 ? Cursor().block() : Doc()->findBlock(QtPos(Pos));
        // A Qt block's length includes its separator, so one is taken off; a position with no
        // block gives 0.
        return B.isValid() ? B.length() - 1 : 0;
    }
    String Line(int L) const override {
        Settle();
        // The text of line L without its break; a negative or missing line gives an empty string.
        if (L < 0) return {};
        const QTextBlock B = Doc()->findBlockByNumber(L);
        return B.isValid() ? FromQt(B.text()) : String();
    }
    bool CanUndo() const override { return Doc()->isUndoAvailable(); }
    void Undo() override {
        Settle();
        // Flush first so the widget's own cursor is the one code last set; QPlainTextEdit::undo
        // acts on the widget's cursor. Code-made changes are made with undo turned off, so this
        // undoes what the user did.
        Flush();
        FEdit->undo();
    }
    void EmptyUndo() override { Doc()->clearUndoRedoStacks(); }
    void Flush() override {
        // Settles and brings the scroll bars up to date even while hidden, then hands a pending
        // selection to the widget. Reached as the memo shows, from SetCursor's queued call, and
        // before keys, mouse, wheel, scrolling or EM_GETFIRSTVISIBLELINE use the widget.
        Settle();
        FEdit->CatchUp();
        if (!FPending) return;
        FPending = false;
        FEdit->setTextCursor(FCursor);
        if (FScroll) FEdit->ensureCursorVisible();
        FScroll = false;
    }
    void ScrollCaret() override {
        // Asks for the caret to be scrolled into view and runs the hand-over now instead of
        // waiting for the event loop.
        FScroll = true;
        FPending = true;
        Flush();
    }

private:
    TNativeMemo* FEdit;
    QPointer<TNativeMemo> FShowing{FEdit}; // told as it shows
    QMetaObject::Connection FConnection;
    QTextCursor FCursor; // the selection made in code, while FPending
    bool FPending = false;
    bool FScroll = false; // the caret is to be scrolled into view
    // At most one hand-over is queued at a time; SetCursor queues another only once this is false
    // again.
    bool FQueued = false;
    // Shared with each queued hand-over, so it outlives the store and tells the lambda whether the
    // store is still there.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    // Text added at the end while hidden and not yet in the document, and its line breaks; the
    // caret lies after it.
    mutable QString FAside;
    mutable int FAsideBreaks = 0;
    bool FSettling = false;
    // Counted in UTF-16 units of text kept aside.
    static constexpr qsizetype MaxAside = 65536;

    bool CaretAtEnd() const {
        if (!FAside.isEmpty()) return true;
        const QTextCursor C = Cursor();
        // characterCount - 1 is the position after the last character, because of Qt's final
        // separator.
        return !C.hasSelection() && C.position() == Doc()->characterCount() - 1;
    }
    // Puts the text kept aside into the document, the caret after it.
    void Settle() const {
        // Called from const queries, hence the const_cast. FAside is emptied before the insert.
        // The cursor left after the insert becomes the pending selection with a scroll request, so
        // whatever the widget showed is replaced by a caret at the end, where text is only kept
        // aside with the caret at the end.
        if (FAside.isEmpty()) return;
        auto* Self = const_cast<TMemoStore*>(this);
        QTextCursor C(Doc());
        C.movePosition(QTextCursor::End);
        const QString T = std::exchange(FAside, QString());
        FAsideBreaks = 0;
        // The change was told as the text was kept aside.
        TValueScope Quiet(Self->FSettling, true);
        Self->Quietly([&] {
            C.beginEditBlock();
            C.insertText(T);
            C.endEditBlock();
        });
        // Hidden until now: handed to the widget as it shows (SetCursor).
        Self->FCursor = C;
        Self->FPending = true;
        Self->FScroll = true;
    }
    void DropAside() {
        FAside.clear();
        FAsideBreaks = 0;
    }

    // A selection set in code and not yet handed over wins over the widget's own cursor.
    QTextCursor Cursor() const { return FPending ? FCursor : FEdit->textCursor(); }
    void SetCursor(const QTextCursor& C, bool Scroll) {
        FCursor = C;
        FPending = true;
        // Ored in so that an earlier request to scroll is not lost by a later call without one.
        FScroll = FScroll || Scroll;
        // Out of sight, the widget would lay out the caret's line and scroll to it for nobody:
        // that waits until it shows (Shown).
        if (FQueued || !FEdit->isVisible()) return;
        FQueued = true;
        // The hand-over runs once from the event loop, so many selections set in a row cost one
        // layout. If the memo is hidden by then, nothing happens and Shown does the hand-over.
        QMetaObject::invokeMethod(
            FEdit,
            [this, Alive = FAlive] {
                if (!*Alive) return;
                FQueued = false;
                if (!FEdit->isVisible()) return;
                GuiBarrier(nullptr, [this] { Flush(); });
            },
            Qt::QueuedConnection);
    }
    // CRLF and a lone CR both become '\n', and a lone LF stays; QPlainTextEdit turns each '\n'
    // into a block break. Example: "a\rb\r\nc" becomes "a\nb\nc".
    static String Flat(const String& S) {
        String R;
        R.reserve(S.size());
        for (std::size_t I = 0; I < S.size(); ++I) {
            if (S[I] == u'\r') {
                R += u'\n';
                if (I + 1 < S.size() && S[I + 1] == u'\n') ++I;
            } else {
                R += S[I];
            }
        }
        return R;
    }
    // Changes made in code are not undoable (and keep Qt's undo stack from growing without end).
    template <class F> void Quietly(F Fn) {
        Doc()->setUndoRedoEnabled(false);
        // TScopeExit turns undo back on even if Fn throws.
        TScopeExit Undoable([this] { Doc()->setUndoRedoEnabled(true); });
        Fn();
    }
    // A block's Windows start is its Qt position plus one extra character for each earlier break,
    // which is its block number. Example: block 2 at Qt position 7 starts at Windows position 9.
    static int WinStart(const QTextBlock& B) { return B.position() + B.blockNumber(); }
    int WinPos(int Qt) const { return Qt + Doc()->findBlock(Qt).blockNumber(); }
    // Clamped into the text first. The cached block answers for Windows positions from its start
    // up to its length plus one, which covers both characters of its break. Example: block "ab"
    // has length 3 and start 0, so 0 to 3 map to it; 3 (between CR and LF) maps to min(3, 2) = 2,
    // the end of the line.
    int QtPos(int Win) const {
        Win = std::clamp(Win, 0, Length());
        // The last block found answers again while the text is unchanged (a line's start, length
        // and selection are asked for one after the other).
        if (FCacheRevision == Doc()->revision() && FCacheBlock.isValid()) {
            const int Start = WinStart(FCacheBlock);
            if (Win >= Start && Win < Start + FCacheBlock.length() + 1)
                return FCacheBlock.position() + std::min(Win - Start, FCacheBlock.length() - 1);
        }
        // Binary search for the last block whose Windows start is at or before Win. Example:
        // "ab\r\ncd", Win 5: block starts 0 and 4 give block 1, so 3 + min(1, 2) = 4, the place
        // between c and d in Qt's "ab\ncd".
        int Lo = 0, Hi = Doc()->blockCount() - 1;
        while (Lo < Hi) {
            const int Mid = (Lo + Hi + 1) / 2;
            if (WinStart(Doc()->findBlockByNumber(Mid)) <= Win)
                Lo = Mid;
            else
                Hi = Mid - 1;
        }
        const QTextBlock B = Doc()->findBlockByNumber(Lo);
        FCacheBlock = B;
        FCacheRevision = Doc()->revision();
        return B.position() + std::min(Win - WinStart(B), B.length() - 1);
    }
    // Mutable so QtPos can stay const; reused only while the document's revision is unchanged.
    mutable QTextBlock FCacheBlock;
    mutable int FCacheRevision = -1;
};

} // namespace

// ---- Keys -----------------------------------------------------------------------------------------

int QtKeyOfVirtualKey(Word Key) {
    // Letters and digits have the same codes as Qt's keys, and F1 to F24 run on in the same order
    // in both. Any other key gives 0, which KeyDown treats as nothing to pass on.
    if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return Key;
    if (Key >= VK_F1 && Key <= VK_F24) return Qt::Key_F1 + (Key - VK_F1);
    switch (Key) {
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_END:
        return Qt::Key_End;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_DELETE:
        return Qt::Key_Delete;
    default:
        return 0;
    }
}

Qt::KeyboardModifiers ModifiersNow() {
    Qt::KeyboardModifiers M;
    // A negative GetKeyState means the key is down now; the modifiers are read at this moment, not
    // taken from an event.
    if (GetKeyState(VK_SHIFT) < 0) M |= Qt::ShiftModifier;
    if (GetKeyState(VK_CONTROL) < 0) M |= Qt::ControlModifier;
    if (GetKeyState(VK_MENU) < 0) M |= Qt::AltModifier;
    return M;
}

// ---- The editing core -----------------------------------------------------------------------------

TEditCore::TEditCore(TWinControl* AOwner, bool AMultiLine)
    : Owner(AOwner), MultiLine(AMultiLine), Store(std::make_unique<TPlainStore>(AMultiLine)) {
    // The core starts with a plain store and hears its changes, and registers itself so
    // TextWidgetCaret can find it by its control.
    Store->Changed = [this] { TextChanged(); };
    Cores()[Owner] = this;
}

TEditCore::~TEditCore() {
    // The store is reset before the widget is deleted, because the native stores disconnect from
    // the widget in their destructors.
    Cores().erase(Owner);
    if (Widget) {
        Store.reset();
        delete Widget.data();
    }
}

QPlainTextEdit* TEditCore::Memo() const {
    // CreateNative makes a QPlainTextEdit subclass for a multi-line core and a QLineEdit
    // otherwise, so MultiLine tells which cast is right; only one of Memo and Line is non-null.
    return MultiLine ? static_cast<QPlainTextEdit*>(Widget.data()) : nullptr;
}

QLineEdit* TEditCore::Line() const {
    return MultiLine ? nullptr : static_cast<QLineEdit*>(Widget.data());
}

void TEditCore::ResetStore() {
    // A new empty store; any text held before is gone. TCustomMemo's constructor uses it after
    // setting MultiLine.
    Store = std::make_unique<TPlainStore>(MultiLine);
    Store->Changed = [this] { TextChanged(); };
}

void TEditCore::SetMultiLine(bool Value) {
    // Only before a widget exists, since the widget's kind is fixed at creation. Text and
    // selection go into the new store; Normalize makes lone CR and LF into CRLF when going
    // multi-line.
    if (MultiLine == Value || Widget) return;
    const String T = Store->Text();
    int A, B;
    Store->GetSel(A, B);
    MultiLine = Value;
    ResetStore();
    Store->SetText(Normalize(T));
    Store->SetSel(A, B);
}

void TEditCore::TextChanged() {
    // Modified is set only by changes made while FUserAction is above zero; code-made changes
    // still fire OnChange.
    if (FUserAction > 0) Modified = true;
    if (OnChange) OnChange();
}

void TEditCore::CreateNative(QWidget* Parent) {
    if (Widget) return;
    // Text and selection are read from the store before the widget replaces it.
    const String Text = Store->Text();
    int A, B;
    Store->GetSel(A, B);
    std::unique_ptr<TEditStore> NewStore;
    if (MultiLine) {
        auto* M = new TNativeMemo(Owner, Parent);
        M->setFrameStyle(QFrame::NoFrame);
        // The widget's own scroll bars stay off; the window's scroll bars show its scrolling
        // through OnScrollChange, and the user's use of them comes back through Scroll.
        M->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        M->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        M->setContextMenuPolicy(Qt::NoContextMenu);
        M->setAcceptDrops(false);
        M->viewport()->setAcceptDrops(false);
        M->document()->setDocumentMargin(1);
        M->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        M->setAutoFillBackground(true);
        Widget = M;
        NewStore = std::make_unique<TMemoStore>(M);
        // Qt moves its scroll bars without telling at times (the caret scrolled into view): the
        // viewport's scrolling tells too.
        QObject::connect(M, &QPlainTextEdit::updateRequest, M, [this](const QRect&, int DY) {
            if (DY != 0 && OnScrollChange) GuiBarrier(Owner, OnScrollChange);
        });
        // A change of either bar's range or value updates the window's scroll bars.
        for (QScrollBar* Bar : {M->verticalScrollBar(), M->horizontalScrollBar()}) {
            QObject::connect(Bar, &QScrollBar::rangeChanged, M, [this] {
                if (OnScrollChange) GuiBarrier(Owner, OnScrollChange);
            });
            QObject::connect(Bar, &QScrollBar::valueChanged, M, [this] {
                if (OnScrollChange) GuiBarrier(Owner, OnScrollChange);
            });
        }
    } else {
        auto* L = new TNativeLine(Owner, Parent);
        L->setFrame(false);
        L->setDragEnabled(false);
        L->setAcceptDrops(false);
        L->setContextMenuPolicy(Qt::NoContextMenu);
        L->setMaxLength(INT32_MAX); // MaxLength is ours: text already there stays
        L->setAutoFillBackground(true);
        Widget = L;
        NewStore = std::make_unique<TLineStore>(L);
    }
    Store = std::move(NewStore);
    Store->SetText(Text);
    Store->SetSel(A, B);
    // Changed is hooked only after the text and selection are put in, so creating the widget
    // reports no change.
    Store->Changed = [this] { TextChanged(); };
    ApplyOptions();
    // A hidden widget is no proxy: the window keeps the focus for itself.
    Parent->setFocusProxy(Hidden ? nullptr : Widget);
    Widget->setVisible(!Hidden);
}

void TEditCore::DestroyNative() {
    // The reverse of CreateNative: text and selection go into a plain store before the widget is
    // deleted. The store is replaced before the delete, so the native store disconnects while its
    // widget still exists; the parent's focus proxy is cleared first.
    if (!Widget) return;
    const String Text = Store->Text();
    int A, B;
    Store->GetSel(A, B);
    auto Plain = std::make_unique<TPlainStore>(MultiLine);
    Plain->SetText(Text);
    Plain->SetSel(A, B);
    Plain->Changed = [this] { TextChanged(); };
    Store = std::move(Plain);
    QWidget* W = Widget;
    Widget = nullptr;
    if (QWidget* P = W->parentWidget()) P->setFocusProxy(nullptr);
    FLineStyle = nullptr; // a child of the widget
    delete W;
}

void TEditCore::SetArea(const TRect& R) {
    // Area is kept even without a widget, for use when one is made. It is in client coordinates,
    // so the client area's offset within the window's widget is added.
    Area = R;
    if (!Widget) return;
    TWindowPrivate* W = Owner->WindowPrivate();
    const QPoint Origin = W ? W->ClientArea().topLeft() : QPoint();
    Widget->setGeometry(ToQt(R).translated(Origin));
}

namespace {
// Mirrored, a right-aligned line ends as far from the right edge as a left-aligned one starts
// from the left: the line widget ends such a line two pixels early (the caret's pixel and one
// more), which are given back.
void MirrorLineMargins(QLineEdit* L, bool MirroredRight) {
    L->setTextMargins(0, 0, MirroredRight ? -2 : 0, 0);
}
} // namespace

void TEditCore::ApplyOptions() {
    // WS_EX_RIGHT from the styles always means right-aligned; in a mirrored layout, right
    // alignment becomes left. Example: mirrored with taLeftJustify, CreateParams adds WS_EX_RIGHT,
    // so the text shows on the right; mirrored with taRightJustify and no WS_EX_RIGHT, it shows on
    // the left.
    const TAlignment Align = RightByStyle                              ? taRightJustify
                             : Mirrored && Alignment == taRightJustify ? taLeftJustify
                                                                       : Alignment;
    if (QLineEdit* L = Line()) {
        L->setReadOnly(ReadOnly);
        Qt::Alignment A = Align == taRightJustify ? Qt::AlignRight
                          : Align == taCenter     ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
        L->setAlignment(A | Qt::AlignVCenter);
        MirrorLineMargins(L, Mirrored && Align == taRightJustify);
        ApplyLineStyle(L);
        // The echo mode only switches masking on; the character used comes from TLineStyle.
        L->setEchoMode(PasswordChar != 0 ? QLineEdit::Password : QLineEdit::Normal);
    } else if (QPlainTextEdit* M = Memo()) {
        M->setReadOnly(ReadOnly);
        // A memo hides its caret with a cursor width of zero.
        M->setCursorWidth(FCaretHideLevel > 0 ? 0 : 1);
        // A read-only memo still moves its caret and selects by keyboard.
        if (ReadOnly) M->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The widget's wrap mode and the document's default option are both set so that they
        // agree.
        M->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        QTextOption O = M->document()->defaultTextOption();
        O.setAlignment(Align == taRightJustify ? Qt::AlignRight
                       : Align == taCenter     ? Qt::AlignHCenter
                                               : Qt::AlignLeft);
        O.setWrapMode(WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        M->document()->setDefaultTextOption(O);
    }
}

// Font and colour are kept even without a widget, so FocusChanged can apply the look again.
void TEditCore::ApplyLook(const TFont* Font, TColor Color, bool Enabled) {
    FFont = Font;
    FColor = Color;
    if (!Widget) return;
    Widget->setFont(QtFont(Font));
    if (QLineEdit* L = Line()) MirrorLineMargins(L, Mirrored && L->alignment().testFlag(Qt::AlignRight));
    QPalette P = Widget->palette();
    const QColor Back = QtColor(Color), Text = QtColor(Font->Color());
    for (QPalette::ColorGroup G : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        P.setColor(G, QPalette::Base, Back);
        P.setColor(G, QPalette::Window, Back);
        P.setColor(G, QPalette::Text, G == QPalette::Disabled ? QtColor(clGrayText) : Text);
        // Three cases: focused, the system highlight colours; unfocused with HideSelection, the
        // background and text colours, so the selection does not show; unfocused without it,
        // button-face colours.
        if (!FFocused && HideSelection) {
            // The selection hides while the focus is elsewhere.
            P.setColor(G, QPalette::Highlight, Back);
            P.setColor(G, QPalette::HighlightedText, Text);
        } else {
            P.setColor(G, QPalette::Highlight, QtColor(FFocused ? clHighlight : clBtnFace));
            P.setColor(G, QPalette::HighlightedText, QtColor(FFocused ? clHighlightText : clWindowText));
        }
    }
    Widget->setPalette(P);
    if (QPlainTextEdit* M = Memo()) {
        M->viewport()->setPalette(P);
        // Tab stops fall every eight widths of 'x' in the edit's font.
        const int Tab = QFontMetrics(QtFont(Font)).horizontalAdvance(u'x') * 8;
        M->setTabStopDistance(Tab);
    }
    (void)Enabled;
}

void TEditCore::ApplyLineStyle(QLineEdit* L) {
    // A style once set stays (as a new one): the line reads it again only when it changes.
    if (PasswordChar == 0 && FCaretHideLevel == 0 && !FLineStyle) return;
    // A new style each time, because the line reads the style's hints only when its style changes.
    // It is parented to the line so it goes with it, and the old one is deleted only after
    // setStyle has replaced it.
    auto* Style = new TLineStyle(PasswordChar, FCaretHideLevel > 0);
    Style->setParent(L);
    L->setStyle(Style);
    delete FLineStyle;
    FLineStyle = Style;
}

void TEditCore::ApplyCaret() {
    // A line edit shows the caret change through a new style and a repaint; a memo through its
    // cursor width.
    if (QLineEdit* L = Line()) {
        ApplyLineStyle(L);
        L->update();
    } else if (QPlainTextEdit* M = Memo()) {
        M->setCursorWidth(FCaretHideLevel > 0 ? 0 : 1);
    }
}

bool TEditCore::ChangeCaret(bool Show) {
    // Hides and shows are counted. Without focus, or a show with nothing hidden, nothing is done
    // and false is returned, so the count never goes below zero. Example: hide, hide, show leaves
    // the level at 1 and the caret hidden; a second show brings it to 0 and draws it.
    if (!FFocused || (Show && FCaretHideLevel == 0)) return false;
    FCaretHideLevel += Show ? -1 : 1;
    // Only the first hide and the last show change what is drawn.
    if (FCaretHideLevel == (Show ? 0 : 1)) ApplyCaret();
    return true;
}

void TEditCore::FocusChanged(bool Focused) {
    if (FFocused == Focused) return;
    FFocused = Focused;
    // The caret goes with the focus and comes back shown with it.
    if (FCaretHideLevel > 0) {
        // Any caret hides end with a change of focus.
        FCaretHideLevel = 0;
        ApplyCaret();
    }
    if (Widget) {
        // The selection colours follow the focus.
        if (FFont) ApplyLook(FFont, FColor, Widget->isEnabled());
        // A hidden widget leaves the keys to the window (an edit that draws its text itself).
        // Within a focus change the change's end gives the toolkit's focus, once.
        if (Focused && !Hidden && !Widget->hasFocus() && !FocusChangeRunning())
            Widget->setFocus(Qt::OtherFocusReason);
    }
}

// Returns the text unchanged for ecNormal and any other value.
String TEditCore::ConvertCase(const String& S) const {
    switch (CharCase) {
    case ecUpperCase:
        return AnsiUpperCase(S);
    case ecLowerCase:
        return AnsiLowerCase(S);
    default:
        return S;
    }
}

// Only a multi-line edit is touched. CRLF, a lone CR and a lone LF each become one CRLF. Example:
// "a\nb\rc\r\nd" gives "a\r\nb\r\nc\r\nd"; "\n\r" gives two breaks.
String TEditCore::Normalize(const String& S) const {
    if (!MultiLine) return S;
    String R;
    R.reserve(S.size());
    for (std::size_t I = 0; I < S.size(); ++I) {
        const Char C = S[I];
        if (C == u'\r' || C == u'\n') {
            R += CRLF;
            if (C == u'\r' && I + 1 < S.size() && S[I + 1] == u'\n') ++I;
        } else {
            R += C;
        }
    }
    return R;
}

void TEditCore::SetText(const String& S) {
    // The store's change fires OnChange on the way; Modified is cleared afterwards, so text set
    // this way never counts as modified.
    Store->SetText(Normalize(ConvertCase(S)));
    Modified = false;
}

void TEditCore::SetUpdating(bool Updating) {
    // Repainting is held back while TMemoStrings makes a batch of changes.
    if (Widget) Widget->setUpdatesEnabled(!Updating);
}

void TEditCore::ScrollCaret() {
    Store->ScrollCaret();
}

bool TEditCore::InsertText(const String& Typed) {
    // Input goes through read-only, case conversion and line-break normalising. NumbersOnly
    // rejects the whole text if any character is not a digit; nothing is kept in part.
    if (ReadOnly) return false;
    String S = Normalize(ConvertCase(Typed));
    if (NumbersOnly)
        for (Char C : S)
            if (C < u'0' || C > u'9') return false;
    if (MaxLength > 0) {
        int A, B;
        Store->GetSel(A, B);
        // Room is the limit minus the length the text will keep once the selection is replaced.
        // Example: MaxLength 10, length 8, 3 selected, room 5. At no room, EN_MAXTEXT is sent and
        // nothing goes in; text that is only cut sends no EN_MAXTEXT.
        const int Room = MaxLength - (Store->Length() - (B - A));
        if (Room <= 0) {
            Owner->Perform(CN_COMMAND, MAKEWPARAM(0, EN_MAXTEXT), static_cast<LPARAM>(Owner->WindowHandle()));
            return false;
        }
        if (static_cast<int>(S.size()) > Room) {
            // Not half a line break or half a surrogate pair.
            int Cut = Room;
            // Example: "ab\r\ncd" with room 3 has a CR at index 2, so the cut moves to 2 and "ab"
            // goes in. With room 1 and a CRLF, the cut reaches 0, and the empty text below returns
            // false.
            if (Cut > 0 && S[static_cast<std::size_t>(Cut) - 1] == u'\r') --Cut;
            if (Cut > 0 && IsHighSurrogate(S[static_cast<std::size_t>(Cut) - 1])) --Cut;
            S.resize(static_cast<std::size_t>(Cut));
        }
    }
    if (S.empty()) return false;
    AsUser([&] {
        // One character, or one surrogate pair, with no CR goes to the widget as a key press; line
        // breaks and longer text replace the selection directly, as an undoable user edit.
        if (Widget && S.size() <= 2 && S.find(u'\r') == String::npos) {
            // Typed characters go to the widget as keys (overwrite mode, undo grouping).
            PassKey(Qt::Key_unknown, Qt::NoModifier, ToQt(S));
        } else {
            Store->ReplaceSel(S, true);
        }
    });
    return true;
}

void TEditCore::PassKey(int QtKey, Qt::KeyboardModifiers Modifiers, const QString& Text) {
    // Only widgets that are native links take keys; otherwise nothing happens. The store is
    // flushed first, so the key acts on the selection code last set, and the key is a user action,
    // so a change it makes counts as modified.
    auto* L = dynamic_cast<TNativeLink*>(Widget.data());
    if (!L) return;
    Store->Flush();
    QKeyEvent E(QEvent::KeyPress, QtKey, Modifiers, Text);
    AsUser([&] { L->Pass(&E); });
}

void TEditCore::Copy() {
    // A password edit never copies, and an empty selection copies nothing. The positions are
    // Windows positions, so line breaks copy as CRLF.
    if (PasswordChar != 0) return;
    int A, B;
    Store->GetSel(A, B);
    if (A == B) return;
    Clipboard()->SetAsText(
        Store->Text().substr(static_cast<std::size_t>(A), static_cast<std::size_t>(B - A)));
}

void TEditCore::Cut() {
    // The cut text is copied first and then deleted as a user edit, which is undoable and marks
    // the edit modified.
    if (PasswordChar != 0 || ReadOnly) return;
    int A, B;
    Store->GetSel(A, B);
    if (A == B) return;
    Copy();
    AsUser([&] { Store->ReplaceSel(String(), true); });
}

void TEditCore::Paste() {
    if (ReadOnly) return;
    String S = Clipboard()->AsText();
    // A single-line edit takes the clipboard text up to its first CR or LF only.
    if (!MultiLine) {
        // One line: what follows the first line break stays out.
        const std::size_t Break = S.find_first_of(u"\r\n");
        if (Break != String::npos) S.resize(Break);
    }
    if (S.empty()) return;
    const String T = Normalize(ConvertCase(S));
    if (NumbersOnly)
        for (Char C : T)
            if (C < u'0' || C > u'9') return;
    // With a limit, InsertText cuts the text to the room left; converting the case and normalising
    // again there changes nothing.
    if (MaxLength > 0)
        InsertText(T); // input of its own, cut to the room left
    else
        AsUser([&] { Store->ReplaceSel(T, true); });
}

bool TEditCore::HandleMessage(TMessage& M) {
    switch (M.Msg) {
    case EM_GETSEL: {
        int A, B;
        Store->GetSel(A, B);
        // The pointers get the exact positions. The result packs both into 16-bit halves and is -1
        // if either does not fit. Example: 3 and 70000 give -1.
        if (M.WParam) *reinterpret_cast<int*>(M.WParam) = A;
        if (M.LParam) *reinterpret_cast<int*>(M.LParam) = B;
        M.Result = (A > 0xFFFF || B > 0xFFFF) ? -1 : MAKELPARAM(A, B);
        return true;
    }
    case EM_SETSEL:
        // Going through LPARAM makes a WParam of (WPARAM)-1 arrive as -1, the deselect case.
        Store->SetSel(static_cast<int>(static_cast<LPARAM>(M.WParam)), static_cast<int>(M.LParam));
        M.Result = 0;
        return true;
    case EM_REPLACESEL:
        // Here LParam carries a String, not a character buffer. The change counts as the user's
        // when WParam, the undo flag, is set or a user action is running.
        if (auto* S = reinterpret_cast<const String*>(M.LParam))
            Store->ReplaceSel(Normalize(ConvertCase(*S)), M.WParam != 0 || FUserAction > 0);
        M.Result = 0;
        return true;
    case EM_SCROLLCARET:
        ScrollCaret();
        M.Result = 1;
        return true;
    case EM_GETMODIFY:
        M.Result = Modified ? 1 : 0;
        return true;
    case EM_SETMODIFY:
        Modified = M.WParam != 0;
        return true;
    case EM_GETLINECOUNT:
        M.Result = Store->LineCount();
        return true;
    case EM_LINEINDEX:
        // The cast through LPARAM lets -1 through as a negative line, meaning the caret's line.
        M.Result = Store->LineIndex(static_cast<int>(static_cast<LPARAM>(M.WParam)));
        return true;
    case EM_LINELENGTH:
        M.Result = Store->LineLength(static_cast<int>(static_cast<LPARAM>(M.WParam)));
        return true;
    case EM_LINEFROMCHAR:
        M.Result = Store->LineFromChar(static_cast<int>(static_cast<LPARAM>(M.WParam)));
        return true;
    case EM_GETLINE: {
        const String S = Store->Line(static_cast<int>(M.WParam));
        // The line goes into the String that LParam names; the result is its length.
        if (auto* Out = reinterpret_cast<String*>(M.LParam)) *Out = S;
        M.Result = static_cast<LRESULT>(S.size());
        return true;
    }
    case EM_LIMITTEXT:
        // 0 means no limit. The limit only stops new input; text already there stays.
        MaxLength = static_cast<int>(M.WParam);
        return true;
    case EM_GETLIMITTEXT:
        M.Result = MaxLength > 0 ? MaxLength : 0x7FFFFFFE;
        return true;
    case EM_CANUNDO:
        M.Result = Store->CanUndo() ? 1 : 0;
        return true;
    case EM_UNDO:
    case WM_UNDO:
        // The result tells whether there was something to undo, even when read-only stops the undo
        // itself.
        M.Result = Store->CanUndo() ? 1 : 0;
        if (!ReadOnly && Store->CanUndo()) AsUser([&] { Store->Undo(); });
        return true;
    case EM_EMPTYUNDOBUFFER:
        Store->EmptyUndo();
        return true;
    case EM_SETREADONLY:
        ReadOnly = M.WParam != 0;
        ApplyOptions();
        M.Result = 1;
        return true;
    case EM_SETPASSWORDCHAR:
        PasswordChar = static_cast<Char>(M.WParam);
        ApplyOptions();
        return true;
    case EM_GETFIRSTVISIBLELINE:
        // Flushed first so the scroll position is current; the answer is the block at the
        // viewport's top-left, and 0 for a single-line edit.
        Store->Flush();
        M.Result = Memo() ? Memo()->cursorForPosition(QPoint(0, 0)).blockNumber() : 0;
        return true;
    case WM_CUT:
        Cut();
        return true;
    case WM_COPY:
        Copy();
        return true;
    case WM_PASTE:
        Paste();
        return true;
    case WM_CLEAR:
        // Deletes the selection as a user edit, unless read-only.
        if (!ReadOnly) AsUser([&] { Store->ReplaceSel(String(), true); });
        return true;
    case WM_GETTEXTLENGTH:
        M.Result = Store->Length();
        return true;
    default:
        return false;
    }
}

// Only keys that make no character reach the widget as Qt keys: arrows, Home, End, page keys,
// Delete and function keys. Anything with Alt is left alone.
void TEditCore::KeyDown(const TMessage& M) {
    if (!Widget) return;
    const Word Key = static_cast<Word>(M.WParam);
    const Qt::KeyboardModifiers Mods = ModifiersNow();
    const bool Ctrl = Mods & Qt::ControlModifier, Shift = Mods & Qt::ShiftModifier;
    if (Mods & Qt::AltModifier) return;
    switch (Key) {
    case VK_BACK:
    case VK_RETURN:
    case VK_TAB:
    case VK_ESCAPE:
        // Backspace, Return, Tab and Escape are left to WM_CHAR and CharTyped.
        return; // these act as characters (WM_CHAR)
    case VK_INSERT:
        // These go through Perform as WM_COPY, WM_PASTE and WM_CUT, so the control's handling of
        // those messages applies to them.
        if (Ctrl && !Shift) Owner->Perform(WM_COPY);
        if (Shift && !Ctrl) Owner->Perform(WM_PASTE);
        return;
    case VK_DELETE:
        if (Shift && !Ctrl) {
            Owner->Perform(WM_CUT);
            return;
        }
        // Delete stops here when read-only; moving keys still reach a read-only widget.
        if (ReadOnly) return;
        break;
    default:
        // Ctrl with a letter comes as its control character.
        if (Ctrl && Key >= 'A' && Key <= 'Z') return;
        break;
    }
    const int QtKey = QtKeyOfVirtualKey(Key);
    // Letters, digits and Space come back as WM_CHAR and are typed there, so they are not passed
    // here as well.
    if (QtKey == 0 || (Key >= '0' && Key <= 'Z') || Key == VK_SPACE) return;
    PassKey(QtKey, Mods, QString());
}

void TEditCore::CharTyped(const TMessage& M) {
    const Char Ch = static_cast<Char>(M.WParam);
    switch (Ch) {
    case 0:
        return;
    case 1: // Ctrl+A
        // Select-all goes straight to the store; the other shortcuts go through Perform as
        // messages.
        Store->SetSel(0, -1);
        return;
    case 3: // Ctrl+C
        Owner->Perform(WM_COPY);
        return;
    case 0x16: // Ctrl+V
        Owner->Perform(WM_PASTE);
        return;
    case 0x18: // Ctrl+X
        Owner->Perform(WM_CUT);
        return;
    case 0x1A: // Ctrl+Z
        Owner->Perform(WM_UNDO);
        return;
    case 8:
        // Backspace goes to the widget as a key, so the widget itself decides what it deletes.
        if (!ReadOnly && Widget) PassKey(Qt::Key_Backspace, Qt::NoModifier, QString());
        return;
    case 127: // Ctrl+Backspace: the word before the caret
        if (!ReadOnly && Widget) PassKey(Qt::Key_Backspace, Qt::ControlModifier, QString());
        return;
    case 13:
    case 10:
        // A memo takes Return as CRLF and Tab as a tab through InsertText, so read-only,
        // NumbersOnly and MaxLength apply; a single-line edit drops both.
        if (MultiLine) InsertText(CRLF);
        return;
    case 9:
        if (MultiLine) InsertText(u"\t");
        return;
    default:
        break;
    }
    if (Ch < 32 || Ch == 127) return;
    // A character outside the basic plane comes in two halves.
    if (IsHighSurrogate(Ch)) {
        FPendingHigh = Ch;
        return;
    }
    String S;
    if (IsLowSurrogate(Ch)) {
        if (!FPendingHigh) return;
        S = {FPendingHigh, Ch};
    } else {
        S = String(1, Ch);
    }
    FPendingHigh = 0;
    InsertText(S);
}

// Called by TCustomEdit::Dispatch before the control's own handling. With no native link or a
// hidden widget, it returns false and the widget gets nothing.
bool TEditCore::Mouse(const TMessage& M) {
    auto* L = dynamic_cast<TNativeLink*>(Widget.data());
    if (!L || Hidden) return false;
    const TWMMouse Mouse(M);
    QEvent::Type Type;
    Qt::MouseButton Button = Qt::NoButton;
    switch (M.Msg) {
    case WM_LBUTTONDOWN:
        Type = QEvent::MouseButtonPress;
        Button = Qt::LeftButton;
        break;
    case WM_LBUTTONUP:
        Type = QEvent::MouseButtonRelease;
        Button = Qt::LeftButton;
        break;
    case WM_LBUTTONDBLCLK:
        Type = QEvent::MouseButtonDblClick;
        Button = Qt::LeftButton;
        break;
    case WM_MBUTTONDOWN:
        Type = QEvent::MouseButtonPress;
        Button = Qt::MiddleButton;
        break;
    case WM_MBUTTONUP:
        Type = QEvent::MouseButtonRelease;
        Button = Qt::MiddleButton;
        break;
    case WM_MOUSEMOVE:
        Type = QEvent::MouseMove;
        break;
    default:
        return false;
    }
    const TPoint P = Mouse.Pos();
    // Presses and double-clicks outside Area are ignored; moves and releases go on even outside,
    // so a drag that leaves the text area still follows the mouse and ends.
    if (Type != QEvent::MouseMove && Type != QEvent::MouseButtonRelease && !PtInRect(Area, P)) return false;
    const int Keys = Mouse.Keys();
    Qt::MouseButtons Buttons;
    if (Keys & MK_LBUTTON) Buttons |= Qt::LeftButton;
    if (Keys & MK_RBUTTON) Buttons |= Qt::RightButton;
    if (Keys & MK_MBUTTON) Buttons |= Qt::MiddleButton;
    Qt::KeyboardModifiers Mods;
    if (Keys & MK_SHIFT) Mods |= Qt::ShiftModifier;
    if (Keys & MK_CONTROL) Mods |= Qt::ControlModifier;
    // The MK_ flags have no Alt, so Alt is read from the key state.
    if (GetKeyState(VK_MENU) < 0) Mods |= Qt::AltModifier;
    // The event's position is relative to Area, which is where the widget sits.
    const QPointF Local(P.X - Area.Left, P.Y - Area.Top);
    Store->Flush();
    if (M.Msg == WM_MBUTTONUP) {
        // The toolkit would put the primary selection in itself: the paste takes the edit's one
        // road instead, at the click, so that read-only and the program's WM_PASTE rule it too.
        if (PtInRect(Area, P) && SelectionPasteSupported()) {
            if (auto* N = dynamic_cast<TNativeMemo*>(Widget.data()))
                N->setTextCursor(N->cursorForPosition(Local.toPoint()));
            else if (auto* E = qobject_cast<QLineEdit*>(Widget.data()))
                E->setCursorPosition(E->cursorPositionAt(Local.toPoint()));
            PasteFromSelection([&] { Owner->Perform(WM_PASTE); });
        }
        // The middle button's release is always consumed here, pasted or not.
        return true;
    }
    const TPoint Screen = Owner->ClientToScreen(P);
    QMouseEvent E(Type, Local, QPointF(Screen.X, Screen.Y), Button, Buttons, Mods);
    // A memo's mouse goes to its viewport through PassViewport, so the widget handles it without
    // routing it back; a line edit takes it through Pass.
    AsUser([&] {
        if (auto* N = dynamic_cast<TNativeMemo*>(Widget.data()))
            N->PassViewport(&E);
        else
            L->Pass(&E);
    });
    return true;
}

// Only memos scroll by wheel. The result tells whether the vertical bar moved; when it did not,
// the caller hands the wheel to the parent. Only Shift is carried into the event.
bool TEditCore::Wheel(int Delta, const TPoint& Screen, int Keys) {
    auto* N = dynamic_cast<TNativeMemo*>(Widget.data());
    if (!N) return false;
    QScrollBar* Bar = N->verticalScrollBar();
    const int Before = Bar->value();
    const QPoint Global(Screen.X, Screen.Y);
    // Without Ctrl: Ctrl+wheel would zoom the widget's font.
    Store->Flush();
    QWheelEvent E(QPointF(N->viewport()->mapFromGlobal(Global)), QPointF(Global), QPoint(), QPoint(0, Delta),
                  Qt::NoButton, (Keys & MK_SHIFT) ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    N->PassViewport(&E);
    return Bar->value() != Before;
}

// Each SB_ code becomes a step or page action on the bar, or a set value; codes not listed do
// nothing. The bars' valueChanged connections then update the window's scroll bars.
void TEditCore::Scroll(bool Vertical, int Code, int TrackPos) {
    QPlainTextEdit* M = Memo();
    if (!M) return;
    Store->Flush();
    QScrollBar* Bar = Vertical ? M->verticalScrollBar() : M->horizontalScrollBar();
    switch (Code) {
    case SB_LINEUP:
        Bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case SB_LINEDOWN:
        Bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case SB_PAGEUP:
        Bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case SB_PAGEDOWN:
        Bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        Bar->setValue(TrackPos);
        break;
    case SB_TOP:
        Bar->setValue(Bar->minimum());
        break;
    case SB_BOTTOM:
        Bar->setValue(Bar->maximum());
        break;
    default:
        break;
    }
}

bool TEditCore::ScrollValues(bool Vertical, TScrollInfo& Info) const {
    QPlainTextEdit* M = Memo();
    if (!M) return false;
    const QScrollBar* Bar = Vertical ? M->verticalScrollBar() : M->horizontalScrollBar();
    Info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    Info.nMin = Bar->minimum();
    // A page of 0 is taken as 1. The Windows range includes the page, so nMax is the bar's maximum
    // plus the page less one. Example: minimum 0, maximum 40, page 10 gives nMax 49, so the
    // thumb's position can reach 40.
    Info.nPage = static_cast<UINT>(std::max(Bar->pageStep(), 1));
    Info.nMax = Bar->maximum() + static_cast<int>(Info.nPage) - 1;
    Info.nPos = Bar->value();
    return true;
}

// ---- TCustomEdit ----------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner)
    : TWinControl(AOwner), FCore(std::make_unique<TEditCore>(this, false)) {
    // No EN_CHANGE while the window is being made or the component is loading or being destroyed.
    // It is sent as CN_COMMAND to the edit itself, where CNCommand turns it into Change().
    FCore->OnChange = [this] {
        if (FCreating || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
            return;
        Perform(CN_COMMAND, MAKEWPARAM(0, EN_CHANGE), static_cast<LPARAM>(WindowHandle()));
    };
    // The window's scroll bars (WS_VSCROLL, WS_HSCROLL) follow the scrolling of a multi-line text.
    FCore->OnScrollChange = [this] {
        if (!HandleAllocated()) return;
        const LONG_PTR Style = GetWindowLong(WindowHandle(), GWL_STYLE);
        for (int Bar : {SB_HORZ, SB_VERT}) {
            TScrollInfo Info;
            // Only scroll bars that the window's style has are updated.
            if ((Style & (Bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) &&
                FCore->ScrollValues(Bar == SB_VERT, Info))
                SetScrollInfo(WindowHandle(), Bar, Info, true);
        }
    };
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
}

TCustomEdit::~TCustomEdit() {
    // The window goes first (its widget's text goes back into the core).
    DestroyHandle();
}

void TCustomEdit::Published(TPublisher<TCustomEdit>& P) {
    P.Property(u"TabStop", &TCustomEdit::TabStop, &TCustomEdit::SetTabStop)
        .Default(true); // a new one takes the focus by Tab
    P.Property(u"Text", &TCustomEdit::Text, &TCustomEdit::SetText);
    P.Property(u"MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
    P.Property(u"ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false);
    P.Property(u"PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default(0);
    P.Property(u"CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(ecNormal);
    P.Property(u"NumbersOnly", &TCustomEdit::NumbersOnly, &TCustomEdit::SetNumbersOnly).Default(false);
    P.Property(u"Alignment", &TCustomEdit::Alignment, &TCustomEdit::SetAlignment).Default(taLeftJustify);
    P.Property(u"AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(true);
    P.Property(u"HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection).Default(true);
    P.Property(u"BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle)
        .Default(Controls::bsSingle);
    P.Property(u"OnChange", &TCustomEdit::OnChange);
}

int TCustomEdit::MaxLength() const {
    return FCore->MaxLength;
}

void TCustomEdit::SetMaxLength(int Value) {
    // A negative value is taken as 0, no limit.
    Perform(EM_LIMITTEXT, static_cast<WPARAM>(std::max(0, Value)));
}

bool TCustomEdit::ReadOnly() const {
    return FCore->ReadOnly;
}

void TCustomEdit::SetReadOnly(bool Value) {
    if (FCore->ReadOnly == Value) return;
    // Set through messages so that a message handler of the control sees each change.
    Perform(EM_SETREADONLY, Value ? 1 : 0);
}

Char TCustomEdit::PasswordChar() const {
    return FCore->PasswordChar;
}

void TCustomEdit::SetPasswordChar(Char Value) {
    if (FCore->PasswordChar == Value) return;
    Perform(EM_SETPASSWORDCHAR, Value);
}

TEditCharCase TCustomEdit::CharCase() const {
    return FCore->CharCase;
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
    if (FCore->CharCase == Value) return;
    // Text already there is converted at once and the selection is put back by its start and
    // length. The store's text is set directly, so Modified is left as it was, though OnChange
    // still fires.
    FCore->CharCase = Value;
    const String T = Text();
    const String C = FCore->ConvertCase(T);
    if (C != T) {
        int A = SelStart(), L = SelLength();
        FCore->Store->SetText(C);
        Perform(EM_SETSEL, static_cast<WPARAM>(A), A + L);
    }
}

bool TCustomEdit::NumbersOnly() const {
    return FCore->NumbersOnly;
}

void TCustomEdit::SetNumbersOnly(bool Value) {
    // Applies only to later input; text already there is not checked.
    FCore->NumbersOnly = Value;
}

TAlignment TCustomEdit::Alignment() const {
    return FCore->Alignment;
}

void TCustomEdit::SetAlignment(TAlignment Value) {
    if (FCore->Alignment == Value) return;
    FCore->Alignment = Value;
    FCore->ApplyOptions();
}

bool TCustomEdit::HideSelection() const {
    return FCore->HideSelection;
}

void TCustomEdit::SetHideSelection(bool Value) {
    if (FCore->HideSelection == Value) return;
    FCore->HideSelection = Value;
    // UpdateNative applies the look again, which sets the selection colours.
    UpdateNative();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border changes the non-client area, so the text area, the look and then the height are
    // worked out again.
    NonClientChanged();
    UpdateNative();
    AdjustHeight();
}

int EditHeightForFont(TFont* Font, bool Border, bool Ctl3D) {
    TBitmap Measure(1, 1);
    Measure.Canvas()->SetFont(Font);
    const int Room = Border ? GetSystemMetrics(SM_CYBORDER) * (Ctl3D ? 8 : 6) : 6;
    // "Wg" measures both ascent and descent. With a border the room is the system border height
    // times 8 with Ctl3D or 6 without; without a border it is 6 pixels. Example: a 1-pixel border,
    // Ctl3D and a text height of 13 give 21.
    return Measure.Canvas()->TextHeight(u"Wg") + Room;
}

void TCustomEdit::SetAutoSize(bool Value) {
    TWinControl::SetAutoSize(Value);
    AdjustHeight();
}

void TCustomEdit::AdjustHeight() {
    if (!AutoSize() || ComponentState().Contains(csLoading)) return;
    // Not while loading; a height of 0 (no border) leaves the height as it is.
    if (const int H = AutoSizeHeight()) SetHeight(H);
}

int TCustomEdit::AutoSizeHeight() {
    return FBorderStyle == Controls::bsNone ? 0 : EditHeightForFont(Font(), true, Ctl3D());
}

bool TCustomEdit::CanAutoSize(int&, int&) {
    // Height follows AdjustHeight alone, not the generic auto-size.
    return false;
}

bool TCustomEdit::Modified() const {
    // Perform is not const, hence the const_cast; the read goes through the message so a handler
    // of the control sees it.
    return const_cast<TCustomEdit*>(this)->Perform(EM_GETMODIFY) != 0;
}

void TCustomEdit::SetModified(bool Value) {
    Perform(EM_SETMODIFY, Value ? 1 : 0);
}

bool TCustomEdit::CanUndo() const {
    return const_cast<TCustomEdit*>(this)->Perform(EM_CANUNDO) != 0;
}

int TCustomEdit::SelStart() const {
    int A = 0, B = 0;
    // The pointer form of EM_GETSEL gives positions with no 16-bit limit.
    const_cast<TCustomEdit*>(this)->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&A),
                                            reinterpret_cast<LPARAM>(&B));
    return A;
}

void TCustomEdit::SetSelStart(int Value) {
    // A caret with nothing selected.
    Perform(EM_SETSEL, static_cast<WPARAM>(Value), Value);
}

int TCustomEdit::SelLength() const {
    int A = 0, B = 0;
    const_cast<TCustomEdit*>(this)->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&A),
                                            reinterpret_cast<LPARAM>(&B));
    return B - A;
}

void TCustomEdit::SetSelLength(int Value) {
    const int A = SelStart();
    // A negative length is taken as 0.
    Perform(EM_SETSEL, static_cast<WPARAM>(A), A + std::max(0, Value));
}

String TCustomEdit::SelText() const {
    int A = 0, B = 0;
    const_cast<TCustomEdit*>(this)->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&A),
                                            reinterpret_cast<LPARAM>(&B));
    // The positions are Windows positions into Text(), so a line break in the selection comes back
    // as CRLF.
    return FCore->Text().substr(static_cast<std::size_t>(A), static_cast<std::size_t>(B - A));
}

void TCustomEdit::SetSelText(const String& Value) {
    // WParam 0: the change counts as the user's only if a user action is running.
    Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(&Value));
}

void TCustomEdit::SelectAll() {
    Perform(EM_SETSEL, 0, -1);
}

void TCustomEdit::ClearSelection() {
    Perform(WM_CLEAR);
}

void TCustomEdit::Clear() {
    SetText(String());
}

void TCustomEdit::CopyToClipboard() {
    Perform(WM_COPY);
}

void TCustomEdit::CutToClipboard() {
    Perform(WM_CUT);
}

void TCustomEdit::PasteFromClipboard() {
    Perform(WM_PASTE);
}

void TCustomEdit::Undo() {
    Perform(WM_UNDO);
}

void TCustomEdit::ClearUndo() {
    Perform(EM_EMPTYUNDOBUFFER);
}

int TCustomEdit::GetTextLen() const {
    return static_cast<int>(const_cast<TCustomEdit*>(this)->Perform(WM_GETTEXTLENGTH));
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

String TCustomEdit::GetText() const {
    return FCore->Text();
}

void TCustomEdit::SetTextValue(const String& Value) {
    // Through the core, so the text's case is converted, its line breaks normalised and Modified
    // cleared.
    FCore->SetText(Value);
}

void TCustomEdit::Loaded() {
    TWinControl::Loaded();
    // Text set while loading does not count as modified.
    FCore->Modified = false;
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
    // An edit's window has no title: the whole text of a long memo is not built for it.
    {
        TFlagScope Untitled(FUntitledParams);
        TWinControl::CreateParams(Params);
    }
    // A single border is drawn as the client edge.
    if (FBorderStyle == Controls::bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
    // A mirrored layout shows a left-aligned text on the right.
    if (UseRightToLeftAlignment() && FCore->Alignment == taLeftJustify) Params.ExStyle |= WS_EX_RIGHT;
    // Both auto-scroll styles are set for every edit; TCustomMemo::CreateParams takes
    // ES_AUTOHSCROLL away again when it wraps.
    Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    if (FCore->Alignment == taRightJustify)
        Params.Style |= ES_RIGHT;
    else if (FCore->Alignment == taCenter)
        Params.Style |= ES_CENTER;
}

// The styles decide the text widget: one line or several (wrapped without ES_AUTOHSCROLL), and
// right-aligned text with WS_EX_RIGHT.
void TCustomEdit::CreateWindowHandle(const TCreateParams& Params) {
    TWinControl::CreateWindowHandle(Params);
    TFlagScope Creating(FCreating);
    // A memo is multi-line already; for other edits ES_MULTILINE decides, and wrapping follows
    // from ES_AUTOHSCROLL being absent. TCustomMemo sets its WordWrap before calling here for that
    // reason.
    if (!MultiLine()) {
        FCore->SetMultiLine((Params.Style & ES_MULTILINE) != 0);
        FCore->WordWrap = FCore->MultiLine && !(Params.Style & ES_AUTOHSCROLL);
    }
    FCore->RightByStyle = (Params.ExStyle & WS_EX_RIGHT) != 0;
    FCore->Mirrored = UseRightToLeftAlignment();
    // Any EM_SETRECT area is dropped with the old window; the widget is made in the window, then
    // placed and styled, and a memo's scroll bars are brought up to date once.
    FEditRect = TRect();
    FCore->CreateNative(WindowOf(this));
    UpdateNative();
    if (FCore->MultiLine && FCore->OnScrollChange) FCore->OnScrollChange();
}

// Shows or hides the text widget and so decides whether the widget or the window shows the text
// and takes the keys.
void TCustomEdit::SetTextWidgetShown(bool Value) {
    if (FTextWidgetShown == Value) return;
    FTextWidgetShown = Value;
    FCore->Hidden = !Value;
    if (FCore->Widget) {
        // Hidden while the window has the focus: the window keeps it (and the keys), where the
        // toolkit would pass it on to the next widget.
        if (QWidget* W = FCore->Widget->parentWidget()) {
            W->setFocusProxy(Value ? FCore->Widget : nullptr);
            QWidget* Focus = QApplication::focusWidget();
            if (!Value && Focus && (Focus == FCore->Widget || FCore->Widget->isAncestorOf(Focus)))
                W->setFocus(Qt::OtherFocusReason);
        }
        FCore->Widget->setVisible(Value);
        // Shown while the window has the focus: the caret comes back into the widget.
        if (Value && HandleAllocated() && GetFocus() == WindowHandle())
            FCore->Widget->setFocus(Qt::OtherFocusReason);
    }
    // The window repaints, since the widget's text appears or disappears.
    Invalidate();
}

void TCustomEdit::DestroyWnd() {
    // The text goes back into the core before the window itself is destroyed.
    FCore->DestroyNative();
    TWinControl::DestroyWnd();
}

void TCustomEdit::UpdateNative() {
    // The widget covers the area set by EM_SETRECT, or the whole client area when none is set.
    FCore->SetArea(FEditRect.IsEmpty() ? ClientRect() : FEditRect);
    FCore->ApplyLook(Font(), Color(), Enabled());
}

void TCustomEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        // The text widget first (the caret moves), then the control's own handling and events.
        FCore->Mouse(Message);
        TWinControl::Dispatch(Message);
        return;
    case CN_COMMAND:
        return Crack(Message, this, &TCustomEdit::CNCommand);
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (FCore->MultiLine && HandleAllocated()) {
            // The user's work on the window's scroll bars scrolls the text.
            const bool Vertical = Message.Msg == WM_VSCROLL;
            TScrollInfo Info;
            Info.fMask = SIF_TRACKPOS;
            // The track position is read from the scroll bar, since the message carries only a
            // 16-bit position; the low word of WParam holds the scroll code.
            GetScrollInfo(WindowHandle(), Vertical ? SB_VERT : SB_HORZ, Info);
            FCore->Scroll(Vertical, LOWORD(Message.WParam), Info.nTrackPos);
            Message.Result = 0;
            return;
        }
        TWinControl::Dispatch(Message);
        return;
    default:
        TWinControl::Dispatch(Message);
    }
}

void TCustomEdit::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case EM_SETRECT:
    case EM_SETRECTNP: {
        // A null or empty rectangle means the whole client area; otherwise it is clipped to the
        // client area. Example: client (0,0,100,20) and (-5,2,120,18) give (0,2,100,18).
        const auto* R = reinterpret_cast<const TRect*>(Message.LParam);
        FEditRect = R ? *R : TRect();
        if (!FEditRect.IsEmpty()) {
            // Inside the client area.
            const TRect C = ClientRect();
            FEditRect = TRect(std::max(FEditRect.Left, C.Left), std::max(FEditRect.Top, C.Top),
                              std::min(FEditRect.Right, C.Right), std::min(FEditRect.Bottom, C.Bottom));
        }
        FCore->SetArea(FEditRect.IsEmpty() ? ClientRect() : FEditRect);
        Invalidate();
        return;
    }
    case EM_GETRECT:
        // Gives the area in use now, the client area when no rectangle is set.
        if (Message.LParam) *reinterpret_cast<TRect*>(Message.LParam) = FCore->Area;
        return;
    case EM_SETMARGINS:
        // The text widget keeps no margins of its own.
        return;
    // Keys and characters reach the core only here at the end of the chain, so a handler that
    // consumes WM_KEYDOWN or WM_CHAR earlier keeps the edit from acting on it.
    case WM_KEYDOWN:
        FCore->KeyDown(Message);
        return;
    case WM_CHAR:
        FCore->CharTyped(Message);
        return;
    default:
        if (FCore->HandleMessage(Message)) return;
        TWinControl::DefaultHandler(Message);
    }
}

void TCustomEdit::CNCommand(TWMCommand& Message) {
    if (Message.NotifyCode() == EN_CHANGE && !FCreating) Change();
}

void TCustomEdit::WMGetDlgCode(TWMGetDlgCode& Message) {
    Message.Result = EditDialogCode(false, false);
}

void TCustomEdit::WMSize(TWMSize& Message) {
    TWinControl::WMSize(Message);
    // Resizing drops any area set by EM_SETRECT.
    FEditRect = TRect();
    FCore->SetArea(ClientRect());
}

void TCustomEdit::WMSetFocus(TWMSetFocus& Message) {
    TWinControl::WMSetFocus(Message);
    // The core hears of focus after the control's own handling: caret, selection colours and the
    // widget's focus follow.
    FCore->FocusChanged(true);
}

void TCustomEdit::WMKillFocus(TWMKillFocus& Message) {
    TWinControl::WMKillFocus(Message);
    FCore->FocusChanged(false);
}

void TCustomEdit::CMEnter(TMessage& Message) {
    // Entered by keyboard: the whole text is selected (a click places the caret afterwards).
    if (FAutoSelect && !MultiLine()) SelectAll();
    TWinControl::CMEnter(Message);
}

void TCustomEdit::CMFontChanged(TMessage& Message) {
    TWinControl::CMFontChanged(Message);
    FCore->ApplyLook(Font(), Color(), Enabled());
    AdjustHeight();
}

void TCustomEdit::CMCtl3DChanged(TMessage& Message) {
    TWinControl::CMCtl3DChanged(Message);
    AdjustHeight();
}

void TCustomEdit::CMColorChanged(TMessage& Message) {
    TWinControl::CMColorChanged(Message);
    FCore->ApplyLook(Font(), Color(), Enabled());
}

void TCustomEdit::CMEnabledChanged(TMessage& Message) {
    TWinControl::CMEnabledChanged(Message);
    FCore->ApplyLook(Font(), Color(), Enabled());
}

void TCustomEdit::WMMouseWheel(TWMMouseWheel& Message) {
    // A single-line edit takes the default handling. A memo tries the OnMouseWheel handlers first,
    // then its own scrolling, and the parent last.
    if (!MultiLine()) return TWinControl::WMMouseWheel(Message);
    Message.Result = 1;
    if (DoMouseWheel(KeysToShiftState(Message.Keys()), Message.WheelDelta(), Message.Pos())) return;
    if (FCore->Wheel(Message.WheelDelta(), Message.Pos(), Message.Keys())) return;
    // Nothing to scroll here: the parent gets the wheel.
    Message.Result = Parent() ? Parent()->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam) : 0;
}

// ---- TMemoStrings ---------------------------------------------------------------------------------

int TMemoStrings::GetCount() const {
    // Line count and lengths come by messages, so they use Windows positions.
    int N = static_cast<int>(FMemo->Perform(EM_GETLINECOUNT));
    // The empty line after a final line break is no line of its own.
    if (N > 0 && FMemo->Perform(EM_LINELENGTH, static_cast<WPARAM>(FMemo->Perform(EM_LINEINDEX, N - 1))) == 0)
        --N;
    return N;
}

String TMemoStrings::Get(int Index) const {
    String S;
    // A missing line gives an empty string.
    FMemo->Perform(EM_GETLINE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&S));
    return S;
}

void TMemoStrings::Put(int Index, const String& S) {
    // The line is selected without its break and replaced; a line that does not exist leaves the
    // text alone.
    const LRESULT Start = FMemo->Perform(EM_LINEINDEX, static_cast<WPARAM>(Index));
    if (Start < 0) return;
    FMemo->Perform(EM_SETSEL, static_cast<WPARAM>(Start),
                   Start + FMemo->Perform(EM_LINELENGTH, static_cast<WPARAM>(Start)));
    FMemo->Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(&S));
}

void TMemoStrings::Insert(int Index, const String& S) {
    // Where line Index exists, "S" and a break go in at its start.
    if (Index < 0) return;
    LRESULT Start = FMemo->Perform(EM_LINEINDEX, static_cast<WPARAM>(Index));
    String Line;
    if (Start >= 0) {
        Line = S + CRLF;
    } else {
        // After the last line: a line break first.
        Start = FMemo->Perform(EM_LINEINDEX, static_cast<WPARAM>(Index - 1));
        if (Start < 0) return;
        const LRESULT Length = FMemo->Perform(EM_LINELENGTH, static_cast<WPARAM>(Start));
        if (Length == 0) return;
        Start += Length;
        Line = CRLF + S;
    }
    FMemo->Perform(EM_SETSEL, static_cast<WPARAM>(Start), Start);
    FMemo->Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(&Line));
}

void TMemoStrings::Delete(int Index) {
    const LRESULT Start = FMemo->Perform(EM_LINEINDEX, static_cast<WPARAM>(Index));
    if (Start < 0) return;
    // The line and its break are removed up to the next line's start; for the last line, only its
    // text goes and the break before it stays. Example: "a\r\nb", Delete(1) leaves "a\r\n".
    LRESULT End = FMemo->Perform(EM_LINEINDEX, static_cast<WPARAM>(Index + 1));
    if (End < 0) End = Start + FMemo->Perform(EM_LINELENGTH, static_cast<WPARAM>(Start));
    FMemo->Perform(EM_SETSEL, static_cast<WPARAM>(Start), End);
    const String Empty;
    FMemo->Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(&Empty));
}

void TMemoStrings::Clear() {
    FMemo->Clear();
}

String TMemoStrings::GetTextStr() const {
    return FMemo->Text();
}

void TMemoStrings::SetTextStr(const String& Value) {
    FMemo->SetText(Value);
}

void TMemoStrings::SetUpdateState(bool Updating) {
    TStrings::SetUpdateState(Updating);
    // The widget's repainting is held back while lines are updated.
    FMemo->Core().SetUpdating(Updating);
}

// ---- TCustomMemo ----------------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
    TEditCore& C = Core();
    // The core is made multi-line and given a new multi-line plain store, so lines are counted by
    // CRLF before any window exists.
    C.MultiLine = true;
    C.ResetStore();
    SetBounds(0, 0, 185, 89);
    SetAutoSelect(false);
}

TCustomMemo::~TCustomMemo() {
    DestroyHandle();
}

void TCustomMemo::Published(TPublisher<TCustomMemo>& P) {
    P.Property(u"AutoSelect", &TCustomMemo::AutoSelect, &TCustomMemo::SetAutoSelect).Default(false);
    P.Property(u"Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
    P.Property(u"ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars)
        .Default(StdCtrls::ssNone);
    P.Property(u"WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true);
    P.Property(u"WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns).Default(true);
    P.Property(u"WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs).Default(false);
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    // Scroll bars come from window styles, so the window is made again; with no window, only the
    // non-client area changes.
    RecreateWnd();
    if (!HandleAllocated()) NonClientChanged();
}

void TCustomMemo::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    // Applied to a live widget at once; ES_AUTOHSCROLL follows only with the next window.
    Core().WordWrap = Value;
    Core().ApplyOptions();
}

TPoint TCustomMemo::CaretPos() const {
    auto* Self = const_cast<TCustomMemo*>(this);
    int A = 0, B = 0;
    Self->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&A), reinterpret_cast<LPARAM>(&B));
    // The caret is at the end the selection was made towards; EM_GETSEL gives the range.
    const int Caret = B;
    const int Line = static_cast<int>(Self->Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(Caret)));
    const int Start = static_cast<int>(Self->Perform(EM_LINEINDEX, static_cast<WPARAM>(Line)));
    // The column is the caret's place less its line's start, both in Windows positions.
    return {Caret - Start, Line};
}

void TCustomMemo::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    if (FScrollBars == StdCtrls::ssVertical || FScrollBars == StdCtrls::ssBoth) Params.Style |= WS_VSCROLL;
    if (FScrollBars == StdCtrls::ssHorizontal || FScrollBars == StdCtrls::ssBoth) Params.Style |= WS_HSCROLL;
    Params.Style |= ES_MULTILINE;
    // A wrapping memo is made without ES_AUTOHSCROLL, which is what makes CreateWindowHandle turn
    // wrapping on.
    if (FWordWrap) Params.Style &= ~Cardinal(ES_AUTOHSCROLL);
}

void TCustomMemo::CreateWindowHandle(const TCreateParams& Params) {
    // Set before the base, which leaves WordWrap alone for an edit that is already multi-line.
    Core().WordWrap = FWordWrap;
    TCustomEdit::CreateWindowHandle(Params);
}

void TCustomMemo::WMGetDlgCode(TWMGetDlgCode& Message) {
    Message.Result = EditDialogCode(FWantReturns, FWantTabs);
}

void TCustomMemo::KeyPress(Char& Key) {
    TCustomEdit::KeyPress(Key);
    // Return and Tab are dropped unless the memo wants them.
    if ((Key == u'\r' && !FWantReturns) || (Key == u'\t' && !FWantTabs)) Key = 0;
}

bool TextWidgetCaret(HWND Wnd, bool Show) {
    // No window, or a window with no core, gives false; otherwise the result is ChangeCaret's,
    // which is true only if the request was taken.
    const auto Found = Cores().find(FindControl(Wnd));
    return Wnd && Found != Cores().end() && Found->second->ChangeCaret(Show);
}
