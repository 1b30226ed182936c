#pragma once
// The keyboard layout behind key codes and typed characters. A typing key's code follows its place
// on the keyboard and the active layout, never the Shift state: the digit row is '0'..'9' on every
// layout, a key that types a Latin letter A-Z is that letter, a letter key of a layout without
// Latin letters is the Latin letter of its place, and every other key has a code of its own (its
// place's OEM code where that is free, else one no US key has, from VK_OEM_8 on). A key's release
// has its press's code.

#include "platform/base/Strings.h"
#include "platform/gui/ShiftState.h"

#include <optional>

class TWinControl;

// The code of a key the US keyboard does not have: the first of the codes a layout's own keys take.
constexpr Word VK_OEM_8 = 0xDF;

// The character the key of a virtual-key code types on the active keyboard layout with Shift held
// or not (ssShift; Ctrl and Alt aside), 0 when it types none (a dead key, a key without a
// character). A step that decides by "the key's character" asks this at the key-down.
Char KeyChar(Word Key, TShiftState Shift);

// The name a key's code is shown by in shortcuts, and read back by: the letter or digit, the
// fixed name of a key off the typing block ("Enter", "F5", "Num *"), and for every other typing
// key what it types unshifted on the active layout, upper-cased (German "Ö", French ","), a dead
// key by its accent's sign ("^", "\u00B4"). Empty for a code without a key.
String KeyName(Word Key);

// The character a key types with Ctrl held and Alt not (ssShift as held), none for most keys: the
// one table of what Ctrl makes. By the code: a letter key its control character (whatever the
// layout's letter), Enter a line feed, Space a blank, Backspace DEL, Escape ESC, and with Shift
// the 2 NUL and the 6 RS. By the key's character on the layout: [ \ ] ESC, FS and GS, and - with
// Shift US. AltGr is no Ctrl: what it types is no business of this table.
std::optional<Char> CtrlChar(Word Key, TShiftState Shift);

// The answer of a key-down that a step of a control's key handling took (DoKeyDown: the form's
// preview, the key host or the control cleared the key): the key road sends no characters after
// it, whatever control took it.
constexpr int KeyDownTaken = 1;

// The keyboard layout used where the window system tells none (the offscreen platform): a layout
// of the system's keyboard descriptions by name ("de", "fr", "ru", "tr"; "us,ru" for two, the first
// active); "us" until set. False when the descriptions have no such layout.
bool SetSynthKeyboardLayout(const String& Layout);
// A press, or its release, of the key at a place of the keyboard, named as the keyboard
// descriptions name it ("AE01" the digit row's first key, "AD01" the top letter row's first,
// "AC10" the key right of the home row's ninth, "LSGT" the key left of the bottom row), sent as the
// X server sends it on that layout: the keycode, the key symbol and text of the level the modifiers
// pick, and the modifier state with the layout's group. The modifiers count as held for the event.
void SynthPlaceKeyDown(TWinControl* Control, const String& Place, TShiftState Shift = {});
void SynthPlaceKeyUp(TWinControl* Control, const String& Place, TShiftState Shift = {});
void SynthPlaceKey(TWinControl* Control, const String& Place, TShiftState Shift = {});
// The keycode the X server gives the key at a place ("RTRN" 36), 0 for a place the keyboard
// descriptions do not name: what a test presses on an X server to compare its road with these.
int PlaceKeycode(const String& Place);
