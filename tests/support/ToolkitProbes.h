#pragma once
// What tests above the GUI layer ask of the toolkit itself, with no toolkit header (the toolkit is
// asked in ToolkitProbes.cpp): the window the window system made active, the picture a window
// shows and what in it waits for a repaint, the application's style and font, and a pop-up menu
// as the toolkit shows it.

#include "platform/base/Geometry.h"
#include "platform/base/Strings.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Menus.h"
#include "platform/gui/SynthInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Whether the window system has made the form the active window (the layer's own idea of the
// active window follows the form's calls at once; this waits for the server to have carried
// them out).
bool ActiveOnTheScreen(TWinControl& Form);

// The window as the toolkit shows it now, frame included.
std::unique_ptr<TBitmap> GrabShown(TWinControl* Control);
// The window's client area as its picture holds it, nothing painted again.
std::unique_ptr<TBitmap> ClientPicture(TWinControl* Control);

// Whether nothing of the window waits for its repaint.
bool AwaitsNoRepaint(TWinControl* Control);
// Whether all of Area (client coordinates) that lies in the client area waits for its repaint.
bool AwaitsRepaint(TWinControl* Control, const TRect& Area);

// Whether the control's own repaint (Invalidate) paints its rows but leaves its shown vertical
// scroll bar as it is: marks drawn straight into the window's picture, at the client area's top
// right and in the middle of the bar, are painted over and kept. The bar's pixel is put back.
::testing::AssertionResult RepaintLeavesTheVerticalBar(TWinControl* Control);

// Whether the widget that stands for the control's window now still exists, asked later: a
// window made anew has another one.
std::function<bool()> WindowWidgetStays(TWinControl* Control);

// The whole application's style changes to the one named, as a desktop's theme change does it.
void SetApplicationStyle(const String& Name);

// The toolkit's application font for the length of a scope: its point size changes as a desktop's
// settings change it, and the font it had comes back at the end.
class TToolkitFontScope {
public:
    TToolkitFontScope();
    ~TToolkitFontScope();
    TToolkitFontScope(const TToolkitFontScope&) = delete;
    TToolkitFontScope& operator=(const TToolkitFontScope&) = delete;
    // The application font as it was, in Points.
    void SetPointSize(int Points);

private:
    struct TSaved;
    std::unique_ptr<TSaved> FSaved;
};
// The family of the toolkit's tool-tip font.
String ToolTipFontFamily();

// The desktop's tooltip effects for the length of a scope, as its settings turn them on or off;
// the effects it had come back at the end.
class TToolTipEffectsScope {
public:
    TToolTipEffectsScope(bool Animate, bool Fade);
    ~TToolTipEffectsScope();
    TToolTipEffectsScope(const TToolTipEffectsScope&) = delete;
    TToolTipEffectsScope& operator=(const TToolTipEffectsScope&) = delete;

private:
    bool FGeneral, FAnimate, FFade;
};

// A pop-up menu as the toolkit shows it (nothing while it was never shown): where it stands and
// where its items lie, in the menu's own coordinates, and the mouse and keys at it.
class TShownMenu {
public:
    explicit TShownMenu(const TPopupMenu* Menu);
    ~TShownMenu();
    bool Exists() const;
    bool Visible() const;
    // The left edge on the screen.
    int Left() const;
    // Where it stands on the screen.
    TRect BoundsRect() const;
    int ItemCount() const;
    // The item of a caption (a failure of the test when there is none) and its middle.
    TRect ItemRect(const String& Caption) const;
    TPoint ItemCenter(const String& Caption) const;
    // A mouse event at a point of the menu: a press holds the left button, a move and a release
    // hold none.
    void Mouse(TSynthMouseAction Action, const TPoint& At);
    // A key pressed and released at the menu, typing what it types.
    void Key(Word Key);
    // The menu's picture into a PNG file, to look at.
    void SavePicture(const std::string& File) const;

private:
    struct TWidget;
    std::unique_ptr<TWidget> FWidget;
};

// The form's main menu as the toolkit's menu bar shows it: the caption of the top-level item whose
// menu is dropped down now (empty when none), and that menu closed again.
String OpenMainMenu(TWinControl* Form);
void CloseMainMenu(TWinControl* Form);
// Where a top-level item of the bar, or an item of the menu dropped down now, lies on the screen
// (an empty rectangle when it shows no item of that caption).
TRect MainMenuItemOnScreen(TWinControl* Form, const String& Caption);

// What the toolkit's accessibility tells assistive tools of the control's window: its name, and
// its role ("tree", "client" or "other").
String AccessibleNameOfWindow(TWinControl* Control);
std::string AccessibleRoleOfWindow(TWinControl* Control);
