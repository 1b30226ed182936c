#pragma once
// The keys of the layout table: a key at its place on a layout, with a shift state, has a code
// and types what the edit takes. The offscreen driver's keys and an X server's keys are held to
// the same rows.
#include "platform/gui/Keyboard.h"
#include "platform/gui/Messages.h"
#include "platform/gui/ShiftState.h"

#include <string_view>

namespace LayoutTable {

using namespace std::literals;

struct TLayoutKey {
    const char* Layout;
    const char* Place; // as the keyboard descriptions name it
    TShiftState Shift;
    Word Code;
    std::u16string_view Typed; // what the edit takes
};

const TLayoutKey LayoutKeys[] = {
    {"us", "AE01", {}, '1', u"1"},
    {"us", "AE01", {ssShift}, '1', u"!"},
    {"us", "AE12", {ssShift}, VK_OEM_PLUS, u"+"},
    {"us", "AB10", {}, VK_OEM_2, u"/"},
    {"us", "AE12", {ssCtrl}, VK_OEM_PLUS, u""},
    {"us", "AC11", {ssCtrl}, VK_OEM_7, u""},
    {"us", "AD11", {ssCtrl}, VK_OEM_4, u"\x1b"},
    {"us", "BKSL", {ssCtrl}, VK_OEM_5, u"\x1c"},
    {"us", "RTRN", {}, VK_RETURN, u"\r"},
    {"us", "RTRN", {ssCtrl}, VK_RETURN, u"\n"},
    {"us", "RTRN", {ssShift, ssCtrl}, VK_RETURN, u""},
    {"us", "SPCE", {ssCtrl}, VK_SPACE, u" "},
    {"us", "BKSP", {}, VK_BACK, u"\b"},
    {"us", "BKSP", {ssCtrl}, VK_BACK, u"\x7f"},
    {"us", "TAB", {ssCtrl}, VK_TAB, u""},
    {"us", "AE02", {ssShift, ssCtrl}, '2', u"\0"sv},
    {"us", "AE06", {ssShift, ssCtrl}, '6', u"\x1e"},
    {"us", "AE06", {ssCtrl}, '6', u""},
    {"us", "AE11", {ssShift, ssCtrl}, VK_OEM_MINUS, u"\x1f"},
    {"us", "AE11", {ssCtrl}, VK_OEM_MINUS, u""},
    {"de", "AD06", {}, 'Z', u"z"},
    {"de", "AB01", {}, 'Y', u"y"},
    {"de", "AC10", {}, VK_OEM_1, u"\u00F6"},
    {"de", "AC11", {}, VK_OEM_7, u"\u00E4"},
    {"de", "AD12", {}, VK_OEM_6, u"+"},
    {"de", "AD12", {ssShift}, VK_OEM_6, u"*"},
    {"de", "AE07", {ssShift}, '7', u"/"},
    {"de", "AE06", {ssShift}, '6', u"&"},
    {"de", "AE02", {ssShift, ssCtrl}, '2', u"\0"sv},
    {"de", "AE06", {ssShift, ssCtrl}, '6', u"\x1e"},
    {"de", "AB10", {ssShift, ssCtrl}, VK_OEM_2, u"\x1f"},
    {"de", "AE11", {ssShift, ssCtrl}, VK_OEM_MINUS, u""},
    {"de", "AD11", {ssCtrl}, VK_OEM_4, u""},
    {"de", "RTRN", {ssCtrl}, VK_RETURN, u"\n"},
    {"de", "AC11", {ssCtrl}, VK_OEM_7, u""},
    {"de", "BKSL", {}, VK_OEM_5, u"#"},
    {"fr", "AE01", {}, '1', u"&"},
    {"fr", "AE02", {}, '2', u"\u00E9"},
    {"fr", "AE05", {ssShift}, '5', u"5"},
    {"fr", "AE02", {ssCtrl}, '2', u""},
    {"fr", "AE06", {ssShift, ssCtrl}, '6', u"\x1e"},
    {"fr", "AD01", {}, 'A', u"a"},
    {"fr", "AC01", {}, 'Q', u"q"},
    {"fr", "AC10", {}, 'M', u"m"},
    {"fr", "AB07", {}, VK_OEM_8, u","},
    {"fr", "BKSL", {}, VK_OEM_5, u"*"},
    {"fr", "AB10", {}, VK_OEM_2, u"!"},
    {"ru", "AC04", {}, 'F', u"\u0430"},
    {"ru", "AD04", {}, 'R', u"\u043A"},
    {"ru", "AC04", {ssCtrl}, 'F', u"\x06"},
    {"ru", "AC10", {}, VK_OEM_1, u"\u0436"},
    {"ru", "AE01", {ssShift}, '1', u"!"},
    {"tr", "AD08", {}, 'I', u"\u0131"},
    {"tr", "AD08", {ssShift}, 'I', u"I"},
    {"tr", "AC11", {}, VK_OEM_7, u"i"},
    {"tr", "AC10", {}, VK_OEM_1, u"\u015F"},
    {"tr", "AB10", {ssShift}, VK_OEM_2, u":"},
};

} // namespace LayoutTable
