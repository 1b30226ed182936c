/*
 * Qt-side probes that let tests look into controls, menus, tool tips and accessibility without
 * touching Qt types. Most functions reach the widget through WidgetOfHandle or the control's
 * WindowPrivate, which holds the back buffer, the Invalid region, the ClientArea and the MenuBar.
 * The scope classes save application-wide state (effect flags, the font) in their constructor and
 * put it back in their destructor. TShownMenu keeps a QPointer to the popup's QMenu, so Exists can
 * tell when the widget is gone; its other members dereference that pointer and need the menu
 * alive.
 */
#include "support/ToolkitProbes.h"

#include "platform/gui/qt/MenusQt.h"
#include "platform/gui/qt/QuestionsQt.h"
#include "platform/gui/qt/StdCtrlsQt.h"
#include "support/GuiTestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyleFactory>
#include <QToolTip>

// False when the control has no widget; otherwise true only when the application's active window
// is this widget's top-level window.
bool ActiveOnTheScreen(TWinControl& Form) {
    const QWidget* W = WidgetOfHandle(Form.Handle());
    return W && QApplication::activeWindow() == W->window();
}

std::unique_ptr<TBitmap> GrabShown(TWinControl* Control) {
    return AsBitmap(Grab(Control));
}

// Copies only the ClientArea part of the back buffer, so whatever lies outside it is left out of
// the picture.
std::unique_ptr<TBitmap> ClientPicture(TWinControl* Control) {
    TWindowPrivate* W = Control->WindowPrivate();
    return AsBitmap(W->Buffer.copy(W->ClientArea()));
}

bool AwaitsNoRepaint(TWinControl* Control) {
    return Control->WindowPrivate()->Invalid.isEmpty();
}

// Area is in client coordinates. It is clipped to the client size, then shifted by ClientArea's
// top-left into buffer coordinates. For example, with the client at (2,2), a 5x5 client and Area
// (0,0,10,10), the part is (2,2,5,5). An Area wholly outside the client leaves an empty part, so
// the result is true.
bool AwaitsRepaint(TWinControl* Control, const TRect& Area) {
    TWindowPrivate* W = Control->WindowPrivate();
    const QRect Part = QRect(Area.Left, Area.Top, Area.Width(), Area.Height())
                           .intersected(QRect(0, 0, Control->ClientWidth(), Control->ClientHeight()))
                           .translated(W->ClientArea().topLeft());
    return (QRegion(Part) - W->Invalid).isEmpty();
}

::testing::AssertionResult RepaintLeavesTheVerticalBar(TWinControl* Control) {
    // The first Update clears pending repaints so they cannot erase the marks. A magenta mark goes
    // 5 pixels inside the client's top-right corner, and another goes mid-height, half a bar width
    // past the client's right edge. After Invalidate and Update, the row mark must be overwritten
    // and the bar mark kept; the bar pixel is restored either way.
    Control->Update();
    QImage& Picture = Control->WindowPrivate()->Buffer;
    const QPoint Client = Control->WindowPrivate()->ClientArea().topLeft();
    const QPoint Row = Client + QPoint(Control->ClientWidth() - 5, 5);
    const QPoint Bar = Client + QPoint(Control->ClientWidth() + GetSystemMetrics(SM_CXVSCROLL) / 2,
                                       Control->ClientHeight() / 2);
    const QRgb Mark = qRgb(255, 0, 255), BarPixel = Picture.pixel(Bar);
    Picture.setPixel(Row, Mark);
    Picture.setPixel(Bar, Mark);
    Control->Invalidate();
    Control->Update();
    const bool RowPainted = Picture.pixel(Row) != Mark, BarKept = Picture.pixel(Bar) == Mark;
    Picture.setPixel(Bar, BarPixel);
    if (RowPainted && BarKept) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (RowPainted ? "" : "the row was not painted; ") << (BarKept ? "" : "the bar was painted again");
}

// The lambda holds a QPointer, so it returns false once the widget is destroyed and can still be
// called after the control is gone.
std::function<bool()> WindowWidgetStays(TWinControl* Control) {
    const QPointer<QWidget> Widget = WidgetOfHandle(Control->Handle());
    return [Widget] { return !Widget.isNull(); };
}

void SetApplicationStyle(const String& Name) {
    QApplication::setStyle(QStyleFactory::create(Services::ToQString(Name)));
}

TToolTipEffectsScope::TToolTipEffectsScope(bool Animate, bool Fade)
    : FGeneral(QApplication::isEffectEnabled(Qt::UI_General)),
      FAnimate(QApplication::isEffectEnabled(Qt::UI_AnimateTooltip)),
      FFade(QApplication::isEffectEnabled(Qt::UI_FadeTooltip)) {
    // General effects stay on if either tooltip effect is requested.
    QApplication::setEffectEnabled(Qt::UI_General, Animate || Fade);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, Animate);
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, Fade);
}

TToolTipEffectsScope::~TToolTipEffectsScope() {
    QApplication::setEffectEnabled(Qt::UI_General, FGeneral);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, FAnimate);
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, FFade);
}

struct TToolkitFontScope::TSaved {
    QFont Font = QApplication::font();
};

TToolkitFontScope::TToolkitFontScope() : FSaved(std::make_unique<TSaved>()) {}

TToolkitFontScope::~TToolkitFontScope() {
    QApplication::setFont(FSaved->Font);
}

// Starts from the saved font every time, so repeated calls do not compound and the destructor
// still restores the original.
void TToolkitFontScope::SetPointSize(int Points) {
    QFont Font = FSaved->Font;
    Font.setPointSize(Points);
    QApplication::setFont(Font);
}

String ToolTipFontFamily() {
    return QToolTip::font().family().toStdU16String();
}

namespace {

QMenuBar* MenuBarOf(TWinControl* Form) {
    TWindowPrivate* W = Form->WindowPrivate();
    // Null when the control has no private window or its menu bar object is not a QMenuBar.
    return W ? qobject_cast<QMenuBar*>(W->MenuBar.data()) : nullptr;
}

// The caption of an action as the item has it (its shortcut's text after a tab left off).
String CaptionOf(const QAction* A) {
    return A->text().section(u'\t', 0, 0).toStdU16String();
}

} // namespace

// Gives the caption of the first top-level item whose drop-down is visible; gives an empty string
// when there is none or there is no bar.
String OpenMainMenu(TWinControl* Form) {
    if (QMenuBar* Bar = MenuBarOf(Form))
        for (QAction* A : Bar->actions())
            if (A->menu() && A->menu()->isVisible()) return CaptionOf(A);
    return String();
}

void CloseMainMenu(TWinControl* Form) {
    if (QMenuBar* Bar = MenuBarOf(Form))
        for (QAction* A : Bar->actions())
            if (A->menu() && A->menu()->isVisible()) A->menu()->hide();
    // Lets the hides take effect before the test goes on.
    QApplication::processEvents();
}

TRect MainMenuItemOnScreen(TWinControl* Form, const String& Caption) {
    QMenuBar* Bar = MenuBarOf(Form);
    if (!Bar) return TRect();
    auto OnScreen = [](QWidget* W, const QRect& R) {
        const QPoint P = W->mapToGlobal(R.topLeft());
        return Bounds(P.x(), P.y(), R.width(), R.height());
    };
    // Looks at the bar's own items first, then at the items of visible drop-downs, in screen
    // coordinates; an empty rect when nothing matches.
    for (QAction* A : Bar->actions())
        if (CaptionOf(A) == Caption) return OnScreen(Bar, Bar->actionGeometry(A));
    for (QAction* A : Bar->actions())
        if (QMenu* Sub = A->menu(); Sub && Sub->isVisible())
            for (QAction* Item : Sub->actions())
                if (CaptionOf(Item) == Caption) return OnScreen(Sub, Sub->actionGeometry(Item));
    return TRect();
}

struct TShownMenu::TWidget {
    QPointer<QMenu> Menu;

    QAction* ActionOf(const String& Caption) const {
        // Compares the whole text, unlike CaptionOf, so a caption must include any tab and
        // shortcut text. On no match it records a non-fatal failure and returns null, which RectOf
        // hands on to MenuItemRect.
        for (QAction* A : Menu->actions())
            if (A->text() == Services::ToQString(Caption)) return A;
        ADD_FAILURE() << "no item " << U8(Caption);
        return nullptr;
    }
    QRect RectOf(const String& Caption) const { return MenuItemRect(Menu, ActionOf(Caption)); }
};

TShownMenu::TShownMenu(const TPopupMenu* Menu) : FWidget(std::make_unique<TWidget>()) {
    FWidget->Menu = PopupMenuWidget(Menu);
}

TShownMenu::~TShownMenu() = default;

// Turns false once the QMenu is destroyed, because the QPointer clears itself.
bool TShownMenu::Exists() const {
    return !FWidget->Menu.isNull();
}

bool TShownMenu::Visible() const {
    return FWidget->Menu && FWidget->Menu->isVisible();
}

int TShownMenu::Left() const {
    return FWidget->Menu->x();
}

TRect TShownMenu::BoundsRect() const {
    const QRect R = FWidget->Menu->geometry();
    return Bounds(R.x(), R.y(), R.width(), R.height());
}

int TShownMenu::ItemCount() const {
    return int(FWidget->Menu->actions().size());
}

TRect TShownMenu::ItemRect(const String& Caption) const {
    const QRect R = FWidget->RectOf(Caption);
    return Bounds(R.x(), R.y(), R.width(), R.height());
}

TPoint TShownMenu::ItemCenter(const String& Caption) const {
    const QPoint P = FWidget->RectOf(Caption).center();
    return {P.x(), P.y()};
}

void TShownMenu::Mouse(TSynthMouseAction Action, const TPoint& At) {
    // Any action other than smMove or smUp is sent as a button press.
    const QEvent::Type Type = Action == smMove ? QEvent::MouseMove
                              : Action == smUp ? QEvent::MouseButtonRelease
                                               : QEvent::MouseButtonPress;
    SendWidgetMouse(FWidget->Menu, Type, QPoint(At.X, At.Y));
}

void TShownMenu::Key(Word Key) {
    SendWidgetKey(FWidget->Menu, QtKeyOfVirtualKey(Key), Qt::NoModifier,
                  Services::ToQString(KeyText(Key, {})));
}

void TShownMenu::SavePicture(const std::string& File) const {
    FWidget->Menu->grab().save(QString::fromStdString(File));
}

// ---- Accessibility ----------------------------------------------------------------------------

String AccessibleNameOfWindow(TWinControl* Control) {
    // Empty when Qt gives no accessible interface for the widget.
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(WidgetOfHandle(Control->Handle()));
    if (!Face) return {};
    const QString Name = Face->text(QAccessible::Name);
    return String(reinterpret_cast<const char16_t*>(Name.utf16()), static_cast<std::size_t>(Name.size()));
}

std::string AccessibleRoleOfWindow(TWinControl* Control) {
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(WidgetOfHandle(Control->Handle()));
    if (!Face) return {};
    // Only the Tree and Client roles are told apart; every other role reads as "other".
    switch (Face->role()) {
    case QAccessible::Tree:
        return "tree";
    case QAccessible::Client:
        return "client";
    default:
        return "other";
    }
}
