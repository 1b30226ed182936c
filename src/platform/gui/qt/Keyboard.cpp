// The keyboard layout behind key codes and characters. A typing key's code follows its place and
// the active layout, never the Shift state: the digit row is '0'..'9', a key that types a Latin
// letter is that letter, a letter key of a layout without Latin letters is the Latin letter of its
// place, and every other key has a code of its own, the code of its place where that is free. What
// a key types comes from the same layout. The layout is the X server's on an X display, and one of
// the system's keyboard descriptions by name where the window system tells none (the offscreen
// platform of the tests); elsewhere the toolkit's key alone decides, as a US keyboard would.

#include "platform/gui/Keyboard.h"
#include "platform/gui/SynthInput.h"

#include "platform/base/CharTypes.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Strings.h"
#include "platform/gui/Controls.h"
#include "platform/gui/qt/ControlsQt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QtGui/qguiapplication_platform.h>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The typing keys by their place on the keyboard, with the code each place has on a US keyboard.
struct TPlace {
    const char* Name;
    Word Code;
};

constexpr TPlace Places[] = {
    {"TLDE", VK_OEM_3},     {"AE01", '1'},           {"AE02", '2'},      {"AE03", '3'},
    {"AE04", '4'},          {"AE05", '5'},           {"AE06", '6'},      {"AE07", '7'},
    {"AE08", '8'},          {"AE09", '9'},           {"AE10", '0'},      {"AE11", VK_OEM_MINUS},
    {"AE12", VK_OEM_PLUS},  {"AD01", 'Q'},           {"AD02", 'W'},      {"AD03", 'E'},
    {"AD04", 'R'},          {"AD05", 'T'},           {"AD06", 'Y'},      {"AD07", 'U'},
    {"AD08", 'I'},          {"AD09", 'O'},           {"AD10", 'P'},      {"AD11", VK_OEM_4},
    {"AD12", VK_OEM_6},     {"AC01", 'A'},           {"AC02", 'S'},      {"AC03", 'D'},
    {"AC04", 'F'},          {"AC05", 'G'},           {"AC06", 'H'},      {"AC07", 'J'},
    {"AC08", 'K'},          {"AC09", 'L'},           {"AC10", VK_OEM_1}, {"AC11", VK_OEM_7},
    {"BKSL", VK_OEM_5},     {"AB01", 'Z'},           {"AB02", 'X'},      {"AB03", 'C'},
    {"AB04", 'V'},          {"AB05", 'B'},           {"AB06", 'N'},      {"AB07", 'M'},
    {"AB08", VK_OEM_COMMA}, {"AB09", VK_OEM_PERIOD}, {"AB10", VK_OEM_2}, {"LSGT", VK_OEM_102},
};

// Codes no US key has, for keys whose place's code another key of the layout took.
constexpr Word SpareCodes[] = {VK_OEM_8, 0x92, 0x93, 0x94, 0x95, 0x96, 0xE1, 0xE3, 0xE4, 0xE6,
                               0xE9,     0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2};

bool IsDigitCode(Word Code) {
    return Code >= '0' && Code <= '9';
}
bool IsLetterCode(Word Code) {
    return Code >= 'A' && Code <= 'Z';
}

// The Latin letter A-Z a key symbol stands for, 0 for none.
Word LatinLetterOf(xkb_keysym_t Sym) {
    if (Sym >= XKB_KEY_a && Sym <= XKB_KEY_z) return Word('A' + (Sym - XKB_KEY_a));
    if (Sym >= XKB_KEY_A && Sym <= XKB_KEY_Z) return Word('A' + (Sym - XKB_KEY_A));
    return 0;
}

// The accent a dead key puts on the next letter, as the sign shown for the key; 0 for none.
Char DeadKeySign(xkb_keysym_t Sym) {
    struct TDead {
        xkb_keysym_t Sym;
        Char Sign;
    };
    static constexpr TDead Signs[] = {
        {XKB_KEY_dead_grave, u'`'},          {XKB_KEY_dead_acute, u'\u00B4'},
        {XKB_KEY_dead_circumflex, u'^'},     {XKB_KEY_dead_tilde, u'~'},
        {XKB_KEY_dead_macron, u'\u00AF'},    {XKB_KEY_dead_breve, u'\u02D8'},
        {XKB_KEY_dead_abovedot, u'\u02D9'},  {XKB_KEY_dead_diaeresis, u'\u00A8'},
        {XKB_KEY_dead_abovering, u'\u02DA'}, {XKB_KEY_dead_doubleacute, u'\u02DD'},
        {XKB_KEY_dead_caron, u'\u02C7'},     {XKB_KEY_dead_cedilla, u'\u00B8'},
        {XKB_KEY_dead_ogonek, u'\u02DB'},
    };
    for (const TDead& D : Signs)
        if (D.Sym == Sym) return D.Sign;
    return 0;
}

struct TKeymapDeleter {
    void operator()(xkb_keymap* M) const { xkb_keymap_unref(M); }
};
struct TStateDeleter {
    void operator()(xkb_state* S) const { xkb_state_unref(S); }
};
struct TContextDeleter {
    void operator()(xkb_context* C) const { xkb_context_unref(C); }
};

// One layout's codes by keycode, and the keycode of each code.
struct TGroupCodes {
    std::array<Word, 256> Code{};
    std::array<xkb_keycode_t, 256> KeyOf{};
};

class TKeyboard {
public:
    // The keyboard of the running application (read at first use).
    static TKeyboard& Active() {
        static TKeyboard K;
        return K;
    }

    bool Known() {
        if (!FLoaded) Load();
        return FMap != nullptr;
    }

    // Where the window system tells no layout, the one of this name is used.
    bool UseNamedLayout(const std::string& Layout) {
        FLayoutName = Layout;
        FLoaded = false;
        FMap.reset();
        Load();
        return FMap != nullptr;
    }
    bool FromWindowSystem() const { return FFromWindowSystem; }

    // A press's key code on the layout of its group; 0 for a key that is not a typing key. Tells
    // the X server's layout anew when the event's symbol is not the layout's (a layout loaded
    // since).
    Word CodeOf(xkb_keycode_t Key, xkb_layout_index_t Group, xkb_keysym_t Sym) {
        if (!Known() || Key > 255) return 0;
        if (FFromWindowSystem && Sym && Codes(Group).Code[Key] && !HasSymbol(Key, Group, Sym)) {
            FLoaded = false;
            if (!Known()) return 0;
        }
        FGroup = Group;
        return Codes(Group).Code[Key];
    }

    // The character a code's key types with Shift or without, on the layout last pressed; 0 for
    // none or when the code has no key there.
    Char CharOf(Word Code, bool Shift) {
        if (!Known() || Code > 255) return 0;
        const xkb_keycode_t Key = Codes(FGroup).KeyOf[Code];
        if (!Key) return 0;
        return CharAt(Key, FGroup, Shift, false);
    }

    // What a code's key shows as its name on the layout last pressed: the character it types
    // unshifted, or the sign of a dead key's accent; 0 when the code has no key there.
    Char SignOf(Word Code) {
        if (!Known() || Code > 255) return 0;
        const xkb_keycode_t Key = Codes(FGroup).KeyOf[Code];
        if (!Key) return 0;
        if (const Char C = CharAt(Key, FGroup, false, false)) return C;
        std::unique_ptr<xkb_state, TStateDeleter> S(xkb_state_new(FMap.get()));
        xkb_state_update_mask(S.get(), 0, 0, 0, 0, 0, FGroup);
        return DeadKeySign(xkb_state_key_get_one_sym(S.get(), Key));
    }

    // What the key at a place sends as the X server sends it: the keycode, the symbol and text of
    // the level the modifiers pick, and the modifier state with the group.
    struct TSent {
        xkb_keycode_t Key = 0;
        xkb_keysym_t Sym = 0;
        String Text;
    };
    bool Send(const char* Place, bool Shift, bool Ctrl, bool Alt, TSent& Out) {
        if (!Known()) return false;
        Out.Key = xkb_keymap_key_by_name(FMap.get(), Place);
        if (Out.Key == XKB_KEYCODE_INVALID) return false;
        std::unique_ptr<xkb_state, TStateDeleter> S(xkb_state_new(FMap.get()));
        xkb_state_update_mask(S.get(), ModMask(Shift, Ctrl, Alt), 0, 0, 0, 0, FGroup);
        Out.Sym = xkb_state_key_get_one_sym(S.get(), Out.Key);
        char Utf8[64] = {};
        xkb_state_key_get_utf8(S.get(), Out.Key, Utf8, sizeof Utf8);
        Out.Text = FromQt(QString::fromUtf8(Utf8));
        return true;
    }
    xkb_layout_index_t Group() const { return FGroup; }

private:
    void Load() {
        FLoaded = true;
        FMap.reset();
        FGroups.clear();
        FGroup = 0;
        FFromWindowSystem = false;
        if (!FContext) FContext.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        if (!FContext) return;
        const QString Platform = QGuiApplication::platformName();
        auto* X = qGuiApp && Platform == u"xcb"
                      ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                      : nullptr;
        if (X) {
            xcb_connection_t* Connection = X->connection();
            if (Connection && xkb_x11_setup_xkb_extension(
                                  Connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
                const int32_t Device = xkb_x11_get_core_keyboard_device_id(Connection);
                if (Device >= 0)
                    FMap.reset(xkb_x11_keymap_new_from_device(FContext.get(), Connection, Device,
                                                              XKB_KEYMAP_COMPILE_NO_FLAGS));
            }
            FFromWindowSystem = FMap != nullptr;
            return;
        }
        if (Platform != u"offscreen" && Platform != u"minimal" && FLayoutName.empty()) return;
        const std::string Layout = FLayoutName.empty() ? "us" : FLayoutName;
        xkb_rule_names Names{"evdev", "pc105", Layout.c_str(), "", ""};
        FMap.reset(xkb_keymap_new_from_names(FContext.get(), &Names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }

    xkb_mod_mask_t ModMask(bool Shift, bool Ctrl, bool Alt) const {
        xkb_mod_mask_t M = 0;
        auto Add = [&](const char* Name) {
            const xkb_mod_index_t I = xkb_keymap_mod_get_index(FMap.get(), Name);
            if (I != XKB_MOD_INVALID) M |= xkb_mod_mask_t(1) << I;
        };
        if (Shift) Add(XKB_MOD_NAME_SHIFT);
        if (Ctrl) Add(XKB_MOD_NAME_CTRL);
        if (Alt) Add(XKB_MOD_NAME_ALT);
        return M;
    }

    Char CharAt(xkb_keycode_t Key, xkb_layout_index_t Group, bool Shift, bool Ctrl) const {
        std::unique_ptr<xkb_state, TStateDeleter> S(xkb_state_new(FMap.get()));
        xkb_state_update_mask(S.get(), ModMask(Shift, Ctrl, false), 0, 0, 0, 0, Group);
        const uint32_t C = xkb_state_key_get_utf32(S.get(), Key);
        return C >= 0x20 && C < 0x10000 && C != 0x7F ? Char(C) : Char(0);
    }

    bool HasSymbol(xkb_keycode_t Key, xkb_layout_index_t Group, xkb_keysym_t Sym) const {
        const xkb_layout_index_t Layouts = xkb_keymap_num_layouts_for_key(FMap.get(), Key);
        if (Layouts == 0) return false;
        const xkb_layout_index_t G = Group % Layouts;
        const xkb_level_index_t Levels = xkb_keymap_num_levels_for_key(FMap.get(), Key, G);
        for (xkb_level_index_t L = 0; L < Levels; ++L) {
            const xkb_keysym_t* Syms = nullptr;
            const int N = xkb_keymap_key_get_syms_by_level(FMap.get(), Key, G, L, &Syms);
            for (int I = 0; I < N; ++I)
                if (Syms[I] == Sym) return true;
        }
        return false;
    }

    // The Latin letter a key types on its first two levels (the first level's first), 0 for none.
    Word LatinLetterOfKey(xkb_keycode_t Key, xkb_layout_index_t Group, bool& FirstLevel) const {
        const xkb_layout_index_t Layouts = xkb_keymap_num_layouts_for_key(FMap.get(), Key);
        if (Layouts == 0) return 0;
        const xkb_layout_index_t G = Group % Layouts;
        for (xkb_level_index_t L = 0; L < 2; ++L) {
            const xkb_keysym_t* Syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(FMap.get(), Key, G, L, &Syms) == 1)
                if (const Word Letter = LatinLetterOf(Syms[0])) {
                    FirstLevel = L == 0;
                    return Letter;
                }
        }
        return 0;
    }

    const TGroupCodes& Codes(xkb_layout_index_t Group) {
        if (Group >= FGroups.size()) FGroups.resize(Group + 1);
        if (!FGroups[Group]) FGroups[Group] = std::make_unique<TGroupCodes>(Assign(Group));
        return *FGroups[Group];
    }

    TGroupCodes Assign(xkb_layout_index_t Group) const {
        struct TKey {
            xkb_keycode_t Key;
            Word Place;  // the place's code
            Word Letter; // the Latin letter it types, 0 for none
            bool FirstLevel;
            Word Code = 0;
        };
        std::vector<TKey> Keys;
        for (const TPlace& P : Places) {
            const xkb_keycode_t K = xkb_keymap_key_by_name(FMap.get(), P.Name);
            if (K == XKB_KEYCODE_INVALID || K > 255) continue;
            bool First = false;
            const Word Letter = IsDigitCode(P.Code) ? Word(0) : LatinLetterOfKey(K, Group, First);
            Keys.push_back({K, P.Code, Letter, First});
        }
        std::array<bool, 256> Taken{};
        auto Give = [&](TKey& K, Word Code) {
            K.Code = Code;
            Taken[Code] = true;
        };
        // The digit row keeps its digits; a letter goes to the key at its own place first, then
        // to a key that types it unshifted, then to one that types it shifted.
        for (TKey& K : Keys)
            if (IsDigitCode(K.Place)) Give(K, K.Place);
        for (int Round = 0; Round < 3; ++Round)
            for (TKey& K : Keys) {
                if (K.Code || !K.Letter || Taken[K.Letter]) continue;
                const bool Fits = Round == 0 ? K.Letter == K.Place : Round == 1 ? K.FirstLevel : true;
                if (Fits) Give(K, K.Letter);
            }
        // Every other key: its place's code (a letter key of a layout without Latin letters
        // included) where that is free, else a spare one.
        size_t Spare = 0;
        for (TKey& K : Keys)
            if (!K.Code && !K.Letter && !Taken[K.Place]) Give(K, K.Place);
        for (TKey& K : Keys)
            if (!K.Code && !Taken[K.Place] && !IsLetterCode(K.Place)) Give(K, K.Place);
        for (TKey& K : Keys)
            if (!K.Code && Spare < std::size(SpareCodes)) Give(K, SpareCodes[Spare++]);
        TGroupCodes Result;
        for (const TKey& K : Keys) {
            Result.Code[K.Key] = K.Code;
            if (K.Code && !Result.KeyOf[K.Code]) Result.KeyOf[K.Code] = K.Key;
        }
        return Result;
    }

    std::unique_ptr<xkb_context, TContextDeleter> FContext;
    std::unique_ptr<xkb_keymap, TKeymapDeleter> FMap;
    std::vector<std::unique_ptr<TGroupCodes>> FGroups;
    xkb_layout_index_t FGroup = 0;
    std::string FLayoutName;
    bool FLoaded = false;
    bool FFromWindowSystem = false;
};

// The X state's group bits of a key event's native modifiers.
xkb_layout_index_t GroupOfState(quint32 NativeModifiers) {
    return (NativeModifiers >> 13) & 3;
}

// The code each held key was pressed with, by its keycode: the release has its press's code
// whatever the Shift state or layout by then.
std::map<quint32, Word>& PressedCodes() {
    static std::map<quint32, Word> Codes;
    return Codes;
}

} // namespace

Word KeyCodeOfEvent(const QKeyEvent* Event) {
    const quint32 Key = Event->nativeScanCode();
    const bool Press = Event->type() == QEvent::KeyPress;
    if (!Press && Key) {
        auto It = PressedCodes().find(Key);
        if (It != PressedCodes().end()) {
            const Word Code = It->second;
            PressedCodes().erase(It);
            return Code;
        }
    }
    Word Code = 0;
    if (Key && !(Event->modifiers() & Qt::KeypadModifier))
        Code = TKeyboard::Active().CodeOf(Key, GroupOfState(Event->nativeModifiers()),
                                          Event->nativeVirtualKey());
    if (!Code) Code = VirtualKeyOf(Event->key(), Event->modifiers());
    if (!Code) Code = VK_PACKET;
    if (Press && Key) PressedCodes()[Key] = Code;
    return Code;
}

Char KeyChar(Word Key, TShiftState Shift) {
    if (const Char C = TKeyboard::Active().CharOf(Key, Shift.Contains(ssShift))) return C;
    // Keys off the typing block (the number pad, space) and a keyboard whose layout is unknown.
    const String Text = KeyText(Key, Shift - TShiftState{ssCtrl, ssAlt});
    return Text.size() == 1 && Text[0] >= 0x20 ? Text[0] : Char(0);
}

namespace {

// The keys off the typing block, by the names the programs show.
struct TFixedName {
    Byte Key;
    const char16_t* Name;
};

constexpr TFixedName FixedNames[] = {
    {0x08, u"BkSp"},      {0x09, u"Tab"},     {0x0D, u"Enter"}, {0x13, u"Pause"},    {0x14, u"Caps Lock"},
    {0x1B, u"Esc"},       {0x20, u"Space"},   {0x21, u"PgUp"},  {0x22, u"PgDn"},     {0x23, u"End"},
    {0x24, u"Home"},      {0x25, u"Left"},    {0x26, u"Up"},    {0x27, u"Right"},    {0x28, u"Down"},
    {0x2C, u"Prnt Scrn"}, {0x2D, u"Ins"},     {0x2E, u"Del"},   {0x6A, u"Num *"},    {0x6B, u"Num +"},
    {0x6D, u"Num -"},     {0x6E, u"Num Del"}, {0x6F, u"Num /"}, {0x90, u"Num Lock"}, {0x91, u"Scroll Lock"},
};

} // namespace

String KeyName(Word Key) {
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return String(1, Char(Key));
    if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) return String(1, Char(u'0' + Key - VK_NUMPAD0));
    if (Key >= VK_F1 && Key <= VK_F24) return u"F" + IntToStr(Key - VK_F1 + 1);
    for (const TFixedName& N : FixedNames)
        if (N.Key == Key) return N.Name;
    // Every other typing key is named by what it types on the layout, as its code follows it.
    TKeyboard& K = TKeyboard::Active();
    const Char Sign = K.Known() ? K.SignOf(Key) : KeyChar(Key, {});
    return Sign ? String(1, CharUpper(Sign)) : String();
}

std::optional<Char> CtrlChar(Word Key, TShiftState Shift) {
    if (Key >= 'A' && Key <= 'Z') return Char(Key - 'A' + 1);
    if (Key == VK_ESCAPE) return Char(0x1B);
    const bool Shifted = Shift.Contains(ssShift);
    struct TRow {
        Word Key;
        bool Shifted;
        Char Typed;
    };
    static constexpr TRow ByCode[] = {
        {VK_RETURN, false, 0x0A}, {VK_SPACE, false, u' '}, {VK_BACK, false, 0x7F},
        {'2', true, 0x00},        {'6', true, 0x1E},
    };
    for (const TRow& R : ByCode)
        if (R.Key == Key && R.Shifted == Shifted) return R.Typed;
    static constexpr TRow ByChar[] = {
        {u'[', false, 0x1B}, {u'\\', false, 0x1C}, {u']', false, 0x1D}, {u'-', true, 0x1F}};
    // The digits go by their code, the number pad's keys make nothing with Ctrl.
    if ((Key >= '0' && Key <= '9') || (Key >= VK_NUMPAD0 && Key <= VK_DIVIDE)) return std::nullopt;
    const Char Plain = KeyChar(Key, {});
    for (const TRow& R : ByChar)
        if (Plain && R.Key == Plain && R.Shifted == Shifted) return R.Typed;
    return std::nullopt;
}

bool SetSynthKeyboardLayout(const String& Layout) {
    PressedCodes().clear();
    const std::string Name = ToQt(Layout).toStdString();
    return TKeyboard::Active().UseNamedLayout(Name.empty() ? "us" : Name);
}

namespace {

int QtKeyOfControlSym(xkb_keysym_t Sym) {
    struct TSymKey {
        xkb_keysym_t Sym;
        int Key;
    };
    static constexpr TSymKey Keys[] = {
        {XKB_KEY_Return, Qt::Key_Return},
        {XKB_KEY_KP_Enter, Qt::Key_Enter},
        {XKB_KEY_Tab, Qt::Key_Tab},
        {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab},
        {XKB_KEY_BackSpace, Qt::Key_Backspace},
        {XKB_KEY_Escape, Qt::Key_Escape},
        {XKB_KEY_Delete, Qt::Key_Delete},
    };
    for (const TSymKey& K : Keys)
        if (K.Sym == Sym) return K.Key;
    return Qt::Key_unknown;
}

void SendPlaceKey(TWinControl* Control, QEvent::Type Type, const String& Place, TShiftState Shift) {
    TKeyboard& K = TKeyboard::Active();
    TKeyboard::TSent Sent;
    const bool S = Shift.Contains(ssShift), C = Shift.Contains(ssCtrl), A = Shift.Contains(ssAlt);
    if (!K.Send(ToQt(Place).toLatin1().constData(), S, C, A, Sent))
        throw EInvalidOperation(u"No key at place " + Place + u" on the keyboard layout");
    Control->HandleNeeded();
    QWidget* W = WindowOf(Control);
    if (!W) throw EInvalidOperation(u"The control has no window for input");
    Qt::KeyboardModifiers Modifiers;
    quint32 State = K.Group() << 13;
    if (S) Modifiers |= Qt::ShiftModifier, State |= 0x01;
    if (C) Modifiers |= Qt::ControlModifier, State |= 0x04;
    if (A) Modifiers |= Qt::AltModifier, State |= 0x08;
    // The toolkit's key of a character is its capital; the keys that type a control character
    // (Enter, Tab, Backspace, Escape, Delete) have keys of their own, as the X server's events
    // bring them; a key without either has none.
    const uint32_t Ch = xkb_keysym_to_utf32(Sent.Sym);
    const int QtKey = Ch >= 0x20 && Ch < 0x10000 && Ch != 0x7F ? QChar(char16_t(Ch)).toUpper().unicode()
                                                               : QtKeyOfControlSym(Sent.Sym);
    const QString Text = Type == QEvent::KeyPress ? ToQt(Sent.Text) : QString();
    QKeyEvent E(Type, QtKey, Modifiers, Sent.Key, Sent.Sym, State, Text);
    QApplication::sendEvent(W, &E);
}

} // namespace

void SynthPlaceKeyDown(TWinControl* Control, const String& Place, TShiftState Shift) {
    SendPlaceKey(Control, QEvent::KeyPress, Place, Shift);
}

void SynthPlaceKeyUp(TWinControl* Control, const String& Place, TShiftState Shift) {
    SendPlaceKey(Control, QEvent::KeyRelease, Place, Shift);
    // The modifiers held for the key are let go with it.
    if (Shift.Contains(ssShift)) SetKeyDown(VK_SHIFT, false);
    if (Shift.Contains(ssCtrl)) SetKeyDown(VK_CONTROL, false);
    if (Shift.Contains(ssAlt)) SetKeyDown(VK_MENU, false);
}

int PlaceKeycode(const String& Place) {
    TKeyboard::TSent Sent;
    if (!TKeyboard::Active().Send(ToQt(Place).toLatin1().constData(), false, false, false, Sent)) return 0;
    return int(Sent.Key);
}

void SynthPlaceKey(TWinControl* Control, const String& Place, TShiftState Shift) {
    SynthPlaceKeyDown(Control, Place, Shift);
    SynthPlaceKeyUp(Control, Place, Shift);
}
