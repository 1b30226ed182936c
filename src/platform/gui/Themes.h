#pragma once
// Visual-style drawing: the themed look of a few common elements (check boxes, radio buttons, the tree's
// expand glyph, header items, edit text colours), with the Windows calls and their semantics. A control asks
// for a theme by window class; while visual styles are off (IsThemeActive false) there is none,
// and the control draws its classic look instead. The themed elements are flat: a one-pixel
// frame round a light face, a frame and face that change with the state, and a dark mark.

#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"

using HTHEME = std::uintptr_t;

// Window classes that have themed parts: "BUTTON", "TREEVIEW", "EDIT", "MENU", "HEADER", "COMBOBOX",
// "TOOLBAR", "TOOLTIP".
// BUTTON: the check box part and its states.
constexpr int BP_CHECKBOX = 3;
enum : int {
    CBS_UNCHECKEDNORMAL = 1,
    CBS_UNCHECKEDHOT = 2,
    CBS_UNCHECKEDPRESSED = 3,
    CBS_UNCHECKEDDISABLED = 4,
    CBS_CHECKEDNORMAL = 5,
    CBS_CHECKEDHOT = 6,
    CBS_CHECKEDPRESSED = 7,
    CBS_CHECKEDDISABLED = 8,
    CBS_MIXEDNORMAL = 9,
    CBS_MIXEDHOT = 10,
    CBS_MIXEDPRESSED = 11,
    CBS_MIXEDDISABLED = 12,
};
// BUTTON: the push button part and its states.
constexpr int BP_PUSHBUTTON = 1;
enum : int { PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3, PBS_DISABLED = 4 };
// BUTTON: the radio button part and its states.
constexpr int BP_RADIOBUTTON = 2;
enum : int {
    RBS_UNCHECKEDNORMAL = 1,
    RBS_UNCHECKEDHOT = 2,
    RBS_UNCHECKEDPRESSED = 3,
    RBS_UNCHECKEDDISABLED = 4,
    RBS_CHECKEDNORMAL = 5,
    RBS_CHECKEDHOT = 6,
    RBS_CHECKEDPRESSED = 7,
    RBS_CHECKEDDISABLED = 8,
};
// TREEVIEW: the expand glyph of an item with children, and the same glyph under the mouse.
constexpr int TVP_GLYPH = 2;
enum : int { GLPS_CLOSED = 1, GLPS_OPENED = 2 };
constexpr int TVP_HOTGLYPH = 4;
enum : int { HGLPS_CLOSED = 1, HGLPS_OPENED = 2 };
// EDIT: the text of an edit; as a background, the box round it (a frame and a face that change
// with the state), which a control with a sunken client edge shows as its border.
constexpr int EP_EDITTEXT = 1;
enum : int { ETS_NORMAL = 1, ETS_HOT = 2, ETS_SELECTED = 3, ETS_DISABLED = 4, ETS_READONLY = 6 };
// MENU: menu bars and pop-up menus (parts without states take state 0).
enum : int {
    MENU_BARBACKGROUND = 7,
    MENU_BARITEM = 8,
    MENU_POPUPBACKGROUND = 9,
    MENU_POPUPCHECK = 11,
    MENU_POPUPCHECKBACKGROUND = 12,
    MENU_POPUPGUTTER = 13,
    MENU_POPUPITEM = 14,
    MENU_POPUPSEPARATOR = 15,
};
enum : int { MBI_NORMAL = 1, MBI_HOT = 2, MBI_PUSHED = 3, MBI_DISABLED = 4 };
enum : int { MC_CHECKMARKNORMAL = 1, MC_CHECKMARKDISABLED = 2 };
enum : int { MCB_DISABLED = 1, MCB_NORMAL = 2, MCB_BITMAP = 3 };
enum : int { MPI_NORMAL = 1, MPI_HOT = 2, MPI_DISABLED = 3, MPI_DISABLEDHOT = 4 };
// HEADER: a column header item, as the mouse leaves it, hovers over it or presses it.
constexpr int HP_HEADERITEM = 1;
enum : int { HIS_NORMAL = 1, HIS_HOT = 2, HIS_PRESSED = 3 };
// COMBOBOX: the drop-down button of a combo box, drawn as a box of its own, and the right-hand
// drop-down part that sits inside the combo's frame (no frame but a divider on its left).
enum : int { CP_DROPDOWNBUTTON = 1, CP_DROPDOWNBUTTONRIGHT = 6 };
enum : int { CBXS_NORMAL = 1, CBXS_HOT = 2, CBXS_PRESSED = 3, CBXS_DISABLED = 4 };
// TOOLBAR: a tool button, flat until the mouse is over it or presses it.
constexpr int TP_BUTTON = 1;
enum : int { TS_NORMAL = 1, TS_HOT = 2, TS_PRESSED = 3, TS_DISABLED = 4 };
// TOOLTIP: the frame and face of a tooltip.
constexpr int TTP_STANDARD = 1;
enum : int { TTSS_NORMAL = 1 };
// Colour properties.
constexpr int TMT_TEXTCOLOR = 3803;
// Which size of a part GetThemePartSize answers: the smallest, the natural one, the one to draw.
enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

// The theme of the first class of ClassList (names separated by ";") that has one; 0 while
// visual styles are off or when no class is known. Wnd may be 0.
HTHEME OpenThemeData(HWND Wnd, const String& ClassList);
// Frees a theme from OpenThemeData; false for 0.
bool CloseThemeData(HTHEME Theme);
// Draws the part in the state into Rect of Canvas (only inside ClipRect when given); false,
// with nothing drawn, for no theme or a part or state the theme does not have.
bool DrawThemeBackground(HTHEME Theme, TCanvas* Canvas, int PartId, int StateId, const TRect& Rect,
                         const TRect* ClipRect = nullptr);
// The colour property of a part in a state; false when the theme has none.
bool GetThemeColor(HTHEME Theme, int PartId, int StateId, int PropId, TColor& Color);
// The size of a part in a state (Canvas and Rect may be null; the flat style's parts have one
// size); false when the theme does not have the part or gives it no fixed size.
bool GetThemePartSize(HTHEME Theme, TCanvas* Canvas, int PartId, int StateId, const TRect* Rect,
                      THEMESIZE Size, TSize& Result);
// Gives the window the named sub-application's look (an empty name: the ordinary one) and tells
// it with WM_THEMECHANGED, so that it draws anew. The flat style has one look for every
// sub-application, so the name changes no part. False for no window.
bool SetWindowTheme(HWND Wnd, const String& SubAppName, const String& SubIdList = String());
