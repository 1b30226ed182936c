#include "ide/SndKey32.h"

#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Questions.h"
#include "platform/gui/SynthInput.h"
#include "platform/os/ForeignWindows.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

struct TKeyName {
    const char16_t* Name;
    Word Vk;
};

// Sorted by name, for the binary search.
constexpr TKeyName KeyNames[] = {
    {u"BACKSPACE", 8}, {u"BKSP", 8},   {u"BREAK", 3},   {u"BS", 8},           {u"CAPSLOCK", 20},
    {u"CLEAR", 12},    {u"DEL", 46},   {u"DELETE", 46}, {u"DOWN", 40},        {u"END", 35},
    {u"ENTER", 13},    {u"ESC", 27},   {u"ESCAPE", 27}, {u"F1", 112},         {u"F10", 121},
    {u"F11", 122},     {u"F12", 123},  {u"F13", 124},   {u"F14", 125},        {u"F15", 126},
    {u"F16", 127},     {u"F2", 113},   {u"F3", 114},    {u"F4", 115},         {u"F5", 116},
    {u"F6", 117},      {u"F7", 118},   {u"F8", 119},    {u"F9", 120},         {u"HELP", 47},
    {u"HOME", 36},     {u"INS", 45},   {u"LEFT", 37},   {u"NUMLOCK", 144},    {u"PGDN", 34},
    {u"PGUP", 33},     {u"PRTSC", 42}, {u"RIGHT", 39},  {u"SCROLLLOCK", 145}, {u"TAB", 9},
    {u"UP", 38},
};

// One call's state: the modifiers its "+", "^" and "%" hold, whether a group is open, and the
// display's keys it holds down.
//
// The rule of the key sender: keys go to the target window alone, and none stays pressed through a
// modal loop. Each press first asks the display whether the keyboard focus is in the target; when
// it is not, every key held is released and nothing more is sent (a key meant for another
// program's window must never reach one of ours: Ctrl+R would be Morvane's own Replace). Our own
// windows handle the keys that reached them only while no key is held (a handler may run a dialog,
// whose loop would keep the key-up from coming while the display repeats the key), and a message
// about the string lets go of the held keys first and presses them again after it.
class TKeySender {
public:
    TKeySender(bool Wait, TForeignWindow Target) : FWait(Wait), FTarget(Target) {}
    ~TKeySender() {
        Release(true);
        LetGoOfAll();
    }

    bool Send(const String& Keys);

private:
    bool FWait;
    TForeignWindow FTarget;
    bool FShift = false;
    bool FCtrl = false;
    bool FAlt = false;
    bool FGroup = false;
    // The focus was not in the target: nothing more goes.
    bool FStopped = false;
    // The display's key codes pressed and not yet released, in the order of their presses.
    std::vector<Byte> FDown;

    bool Press(Byte Code) {
        if (FStopped || !Code) return false;
        if (!ForeignFocusWithin(FTarget)) {
            FStopped = true;
            LetGoOfAll();
            return false;
        }
        if (!SendForeignKeyCode(Code, true)) return false;
        FDown.push_back(Code);
        Waited();
        return true;
    }
    void Lift(Byte Code) {
        const auto It = std::find(FDown.begin(), FDown.end(), Code);
        if (It == FDown.end()) return;
        FDown.erase(It);
        SendForeignKeyCode(Code, false);
        Waited();
    }
    void LetGoOfAll() {
        while (!FDown.empty())
            Lift(FDown.back());
    }
    void Waited() {
        if (!FWait) return;
        SyncForeignDisplay();
        // Keys that reached our own windows are handled before the next one goes, once every key
        // is up again.
        if (FDown.empty()) Application->ProcessMessages();
    }
    // A message box runs a modal loop: the keys held are let go around it.
    void Complain(const String& Text) {
        const std::vector<Byte> Held = FDown;
        LetGoOfAll();
        MessageBox(0, Text, u"SendKeys", MB_OK);
        for (Byte Code : Held)
            if (!Press(Code)) break;
    }
    void SendKey(Word Vk, int Count, bool Up) {
        if (Vk == VK_NUMLOCK) {
            // The lock's state in our own keyboard table, as the key would switch it.
            Byte State[256];
            GetKeyboardState(State);
            State[VK_NUMLOCK] ^= 1;
            SetKeyboardState(State);
            return;
        }
        const Byte Code = ForeignKeyCode(Vk);
        for (int I = 0; I < Count; ++I) {
            if (!Press(Code)) return;
            if (Up) Lift(Code);
        }
    }
    // The key that types C on the display's layout, with the modifiers its level needs held
    // around it.
    bool SendChar(Char C, int Count) {
        TForeignCharKeys Keys;
        if (!ForeignCharKeys(C, Keys)) return false;
        size_t Held = 0;
        for (Byte M : Keys.Modifiers) {
            if (!Press(M)) break;
            ++Held;
        }
        for (int I = 0; I < Count && Held == Keys.Modifiers.size(); ++I) {
            if (!Press(Keys.Key)) break;
            Lift(Keys.Key);
        }
        for (size_t M = Held; M-- > 0;)
            Lift(Keys.Modifiers[M]);
        return true;
    }
    void Hold(bool& Flag, Word Vk) {
        if (Flag) return;
        Flag = Press(ForeignKeyCode(Vk));
    }
    // The modifiers are let go after every key, unless a group keeps them.
    void Release(bool Always = false) {
        if (FGroup && !Always) return;
        if (FShift) Lift(ForeignKeyCode(VK_SHIFT));
        if (FCtrl) Lift(ForeignKeyCode(VK_CONTROL));
        if (FAlt) Lift(ForeignKeyCode(VK_MENU));
        FShift = FCtrl = FAlt = false;
    }
};

bool TKeySender::Send(const String& Keys) {
    // The layout's keymap is read once for the string's characters.
    TForeignKeymapHold Keymap;
    const int L = Length(Keys);
    int I = 1;
    while (I <= L && !FStopped) {
        const Char C = Keys[size_t(I - 1)];
        switch (C) {
        case u'+':
            Hold(FShift, VK_SHIFT);
            ++I;
            break;
        case u'^':
            Hold(FCtrl, VK_CONTROL);
            ++I;
            break;
        case u'%':
            Hold(FAlt, VK_MENU);
            ++I;
            break;
        case u'(':
            FGroup = true;
            ++I;
            break;
        case u')':
            FGroup = false;
            Release();
            ++I;
            break;
        case u'~':
            SendKey(VK_RETURN, 1, true);
            Release();
            ++I;
            break;
        case u'{': {
            if (Copy(Keys, I, 3) == u"{{}" || Copy(Keys, I, 3) == u"{}}") {
                // The braces themselves, by the keys that type them on the layout.
                if (!SendChar(Keys[size_t(I)], 1)) Complain(u"Invalid KeyName");
                I += 3;
                Release();
                break;
            }
            const int Close = PosEx(u"}", Keys, I + 1);
            if (Close == 0) {
                Complain(u"No Close");
                return false;
            }
            const String Item = Copy(Keys, I + 1, Close - I - 1);
            I = Close + 1;
            String Name = Item;
            int Count = 1;
            bool Valid = !Item.empty();
            if (const int Blank = Pos(u" ", Item); Blank > 0) {
                Name = Copy(Item, 1, Blank - 1);
                const String Number = Trim(Copy(Item, Blank + 1, Length(Item)));
                Valid = !Number.empty() && std::all_of(Number.begin(), Number.end(), [](Char D) {
                    return D >= u'0' && D <= u'9';
                }) && Length(Number) <= 6;
                if (Valid) Count = StrToInt(Number);
            }
            if (Valid && Length(Name) == 1) {
                Valid = SendChar(Name[0], Count);
            } else if (Valid) {
                const Word Vk = KeyNameToVirtualKey(Name);
                Valid = Vk != 0;
                if (Valid) SendKey(Vk, Count, true);
            }
            if (!Valid) Complain(u"Invalid Key Name");
            Release();
            break;
        }
        default:
            if (!SendChar(C, 1)) Complain(u"Invalid KeyName");
            Release();
            ++I;
            break;
        }
    }
    Release(true);
    return !FStopped;
}

} // namespace

Word KeyNameToVirtualKey(const String& Name) {
    const String Upper = UpperCase(Name);
    const auto* It =
        std::lower_bound(std::begin(KeyNames), std::end(KeyNames), Upper,
                         [](const TKeyName& K, const String& N) { return CompareStr(K.Name, N) < 0; });
    return It != std::end(KeyNames) && Upper == It->Name ? It->Vk : 0;
}

bool SendKeyString(const String& Keys, bool Wait, TForeignWindow Target) {
    if (Keys.empty()) return false;
    TKeySender Sender(Wait, Target);
    return Sender.Send(Keys);
}

bool ActivateWindow(TForeignWindow Window) {
    try {
        // Restored first: a window that is not on show cannot take the focus.
        if (!ShowForeignWindow(Window, true)) return false;
        SyncForeignDisplay();
        return ActivateForeignWindow(Window);
    } catch (...) {
        return false;
    }
}
