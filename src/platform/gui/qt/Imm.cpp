/*
 * Provides Windows-style input method calls on top of Qt's input method events, where an input
 * context handle is simply the window's own handle. Per-window state is kept in three static maps:
 * the composing state with its texts, the composition form, and the composition font.
 * DeliverInputMethodEvent turns each Qt event into the WM_IME_* message sequence and stores the
 * texts first, so ImmGetCompositionStringW can read them while WM_IME_COMPOSITION is handled. The
 * form and font a window sets answer the toolkit's cursor and font queries through
 * InputMethodCursorRect and InputMethodFont, and ForgetInputMethod drops all of a window's state.
 */
#include "platform/gui/Imm.h"

#include "platform/gui/qt/ControlsQt.h"
#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/MessagesPrivate.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// Composing is set between the start and end of a composition; Result holds the committed text
// only while WM_IME_COMPOSITION is handled.
struct TImeState {
    bool Composing = false;
    String Composition;
    String Result;
};

// One context per window that composes now; it goes when the composition ends.
std::unordered_map<HWND, TImeState>& Contexts() {
    static std::unordered_map<HWND, TImeState> Map;
    return Map;
}

// The composition forms windows set; a window without one follows its caret.
std::unordered_map<HWND, TCompositionForm>& CompositionForms() {
    static std::unordered_map<HWND, TCompositionForm> Map;
    return Map;
}

// The composition fonts windows set; a window without one composes in its own font.
std::unordered_map<HWND, std::unique_ptr<TFont>>& Fonts() {
    static std::unordered_map<HWND, std::unique_ptr<TFont>> Map;
    return Map;
}

// A composition placed at a point is as large as the window's caret, or one pixel wide and a
// line of the window's font high without one.
TSize CaretSize(HWND Wnd) {
    TRect Caret;
    if (CaretBounds(Wnd, Caret)) return {Caret.Width(), Caret.Height()};
    TWinControl* Control = FindControl(Wnd);
    // Without a control the height is 0.
    return {1, Control ? QFontMetrics(QtFont(Control->Font())).height() : 0};
}

} // namespace

// The context is the window handle itself, and 0 for a non-window; releasing frees nothing and
// only checks that the two match.
HIMC ImmGetContext(HWND Wnd) {
    return IsWindow(Wnd) ? static_cast<HIMC>(Wnd) : 0;
}

bool ImmReleaseContext(HWND Wnd, HIMC Imc) {
    return Wnd != 0 && static_cast<HWND>(Imc) == Wnd;
}

// Returns byte counts: a null buffer or zero length asks for the size, and copying is cut to whole
// characters, so 3 two-byte characters into 5 bytes copies 4. No terminator is written; another
// index gives IMM_ERROR_NODATA, and a window not composing gives 0.
std::int32_t ImmGetCompositionStringW(HIMC Imc, DWORD Index, void* Buf, DWORD BufLen) {
    if (Imc == 0 || (Index != GCS_COMPSTR && Index != GCS_RESULTSTR)) return IMM_ERROR_NODATA;
    auto It = Contexts().find(static_cast<HWND>(Imc));
    if (It == Contexts().end()) return 0;
    const String& Text = Index == GCS_RESULTSTR ? It->second.Result : It->second.Composition;
    const DWORD Bytes = static_cast<DWORD>(Text.size() * sizeof(Char));
    if (BufLen == 0 || !Buf) return static_cast<std::int32_t>(Bytes);
    const DWORD Copied = std::min<DWORD>(Bytes, BufLen) / sizeof(Char) * sizeof(Char);
    std::memcpy(Buf, Text.data(), Copied);
    return static_cast<std::int32_t>(Copied);
}

bool ImmSetCompositionWindow(HIMC Imc, const TCompositionForm* Form) {
    const HWND Wnd = static_cast<HWND>(Imc);
    if (!Form || Imc == 0 || !IsWindow(Wnd)) return false;
    // CFS_DEFAULT removes the stored form so the window follows its caret again; any unknown style
    // is rejected without changing anything.
    switch (Form->dwStyle) {
    case CFS_DEFAULT:
        CompositionForms().erase(Wnd);
        break;
    case CFS_RECT:
    case CFS_POINT:
    case CFS_FORCE_POSITION:
        CompositionForms()[Wnd] = *Form;
        break;
    default:
        return false;
    }
    InputMethodCursorMoved(Wnd);
    return true;
}

bool ImmGetCompositionWindow(HIMC Imc, TCompositionForm* Form) {
    const HWND Wnd = static_cast<HWND>(Imc);
    if (!Form || Imc == 0 || !IsWindow(Wnd)) return false;
    auto It = CompositionForms().find(Wnd);
    *Form = It == CompositionForms().end() ? TCompositionForm() : It->second;
    return true;
}

bool ImmGetOpenStatus(HIMC Imc) {
    const auto It = Contexts().find(static_cast<HWND>(Imc));
    return Imc != 0 && It != Contexts().end() && It->second.Composing;
}

bool ImmSetCompositionFont(HIMC Imc, const TFont* Font) {
    const HWND Wnd = static_cast<HWND>(Imc);
    if (!Font || Imc == 0 || !IsWindow(Wnd)) return false;
    // The font is copied into one the map owns, so the caller's font may go afterwards.
    auto& Kept = Fonts()[Wnd];
    if (!Kept) Kept = std::make_unique<TFont>();
    Kept->Assign(const_cast<TFont*>(Font));
    if (qGuiApp) {
        QWidget* W = WidgetOfHandle(Wnd);
        if (W && QGuiApplication::focusObject() == W) QGuiApplication::inputMethod()->update(Qt::ImFont);
    }
    return true;
}

bool ImmGetCompositionFont(HIMC Imc, TFont* Font) {
    const auto It = Fonts().find(static_cast<HWND>(Imc));
    if (!Font || Imc == 0 || It == Fonts().end()) return false;
    Font->Assign(It->second.get());
    return true;
}

const TFont* InputMethodFont(HWND Wnd) {
    const auto It = Fonts().find(Wnd);
    return It == Fonts().end() ? nullptr : It->second.get();
}

bool InputMethodCursorRect(HWND Wnd, TRect& Rect) {
    auto It = CompositionForms().find(Wnd);
    if (It == CompositionForms().end()) return CaretBounds(Wnd, Rect);
    const TCompositionForm& F = It->second;
    // A rectangle style gives its area; the point styles give a box of the caret's size at the
    // point.
    if (F.dwStyle == CFS_RECT) {
        Rect = F.rcArea;
    } else {
        const TSize Size = CaretSize(Wnd);
        Rect = Bounds(F.ptCurrentPos.X, F.ptCurrentPos.Y, Size.cx, Size.cy);
    }
    return true;
}

void InputMethodCursorMoved(HWND Wnd) {
    if (!Wnd || !qGuiApp) return;
    QWidget* W = WidgetOfHandle(Wnd);
    if (W && QGuiApplication::focusObject() == W)
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

// Clears all three maps, so a handle reused later starts with no state.
void ForgetInputMethod(HWND Wnd) {
    CompositionForms().erase(Wnd);
    Contexts().erase(Wnd);
    Fonts().erase(Wnd);
}

void DeliverInputMethodEvent(HWND Wnd, QInputMethodEvent* Event) {
    const String Composition = FromQt(Event->preeditString());
    String Result = FromQt(Event->commitString());
    Event->accept();
    // The result is typed by one press of its own (the key road's rule); a press stopped on its
    // road types nothing.
    if (!Result.empty() && !SendPressRoad(FindControl(Wnd), VK_PROCESSKEY, 1, false, {})) {
        // The key handling may have destroyed the window; a stopped press discards only the
        // result, and the composition is still delivered.
        if (!IsWindow(Wnd)) return;
        Result.clear();
    }
    TImeState& State = Contexts()[Wnd];
    if (!State.Composing) {
        // With no composition in progress, an event carrying no text removes the entry just
        // created by operator[] and sends nothing.
        if (Composition.empty() && Result.empty()) {
            Contexts().erase(Wnd);
            return;
        }
        State.Composing = true;
        SendMessage(Wnd, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
        // Each send may destroy the window, so the map is not touched once the window is gone.
        if (!IsWindow(Wnd)) return;
        SendMessage(Wnd, WM_IME_STARTCOMPOSITION, 0, 0);
        if (!IsWindow(Wnd)) return;
    }
    {
        // Looked up again, since a handler may have erased the entry that State referred to.
        TImeState& S = Contexts()[Wnd];
        S.Composition = Composition;
        S.Result = Result;
    }
    const LPARAM Flags = (Result.empty() ? LPARAM(0) : LPARAM(GCS_RESULTSTR)) |
                         (Composition.empty() ? LPARAM(0) : LPARAM(GCS_COMPSTR));
    SendMessage(Wnd, WM_IME_COMPOSITION, Result.empty() ? 0 : Result[0], Flags);
    if (!IsWindow(Wnd)) {
        Contexts().erase(Wnd);
        return;
    }
    // Cleared once the message is handled, so later reads of the result string find none.
    Contexts()[Wnd].Result.clear();
    // An empty composition ends the composition: end message, state removed, and open status
    // announced again.
    if (Composition.empty()) {
        SendMessage(Wnd, WM_IME_ENDCOMPOSITION, 0, 0);
        Contexts().erase(Wnd);
        if (IsWindow(Wnd)) SendMessage(Wnd, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
    }
}

// Asks for the byte count first, then fills a buffer of that size, and sends each UTF-16 unit as
// its own WM_IME_CHAR, stopping if the window goes.
void SendInputMethodResultAsCharacters(HWND Wnd) {
    const HIMC Imc = ImmGetContext(Wnd);
    const std::int32_t Bytes = ImmGetCompositionStringW(Imc, GCS_RESULTSTR, nullptr, 0);
    if (Bytes <= 0) return;
    String Text(static_cast<size_t>(Bytes) / sizeof(Char), Char(0));
    ImmGetCompositionStringW(Imc, GCS_RESULTSTR, Text.data(), static_cast<DWORD>(Bytes));
    ImmReleaseContext(Wnd, Imc);
    for (Char Ch : Text) {
        if (!IsWindow(Wnd)) return;
        SendMessage(Wnd, WM_IME_CHAR, Ch, 1);
    }
}
