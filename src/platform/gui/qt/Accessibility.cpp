// The toolkit's accessibility asks the layer's windows what to tell the tools: a window that
// answers WM_GETOBJECT with an accessible object speaks through it.

#include "platform/gui/Accessibility.h"

#include "platform/gui/qt/ControlsQt.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>

#include <map>

namespace {

QString QtText(const String& Text) {
    return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The control a layer window stands for, or null.
TWinControl* ControlOfWidget(QObject* Object) {
    auto* Window = dynamic_cast<TQtWindow*>(Object);
    return Window && Window->Owner() ? Window->Owner()->Control : nullptr;
}

// A layer window as the tools see it: what its accessible object says, asked each time (the
// object may change or go with the window), else what the toolkit tells of any widget.
class TLayerAccessible : public QAccessibleWidget {
public:
    explicit TLayerAccessible(QWidget* Widget) : QAccessibleWidget(Widget, QAccessible::Client) {}

    QString text(QAccessible::Text Kind) const override {
        if (IAccessible* Object = AccessibleObject()) {
            switch (Kind) {
            case QAccessible::Name:
                return QtText(Object->Name());
            case QAccessible::Value:
                return QtText(Object->Value());
            case QAccessible::Description:
                return QtText(Object->Description());
            default:
                break;
            }
        }
        return QAccessibleWidget::text(Kind);
    }

    QAccessible::Role role() const override {
        if (IAccessible* Object = AccessibleObject()) {
            switch (Object->Role()) {
            case ROLE_SYSTEM_OUTLINE:
                return QAccessible::Tree;
            case ROLE_SYSTEM_OUTLINEITEM:
                return QAccessible::TreeItem;
            default:
                return QAccessible::Client;
            }
        }
        return QAccessibleWidget::role();
    }

private:
    IAccessible* AccessibleObject() const {
        TWinControl* Control = ControlOfWidget(widget());
        if (!Control || !Control->HandleAllocated()) return nullptr;
        return ObjectFromLresult(SendMessage(Control->Handle(), WM_GETOBJECT, 0, OBJID_CLIENT));
    }
};

QAccessibleInterface* LayerAccessibleFactory(const QString&, QObject* Object) {
    if (!ControlOfWidget(Object)) return nullptr;
    return new TLayerAccessible(static_cast<QWidget*>(Object));
}

} // namespace

void EnsureAccessibilityFactory() {
    // The toolkit forgets its factories with the application object that saw them installed.
    static QCoreApplication* InstalledFor = nullptr;
    QCoreApplication* App = QCoreApplication::instance();
    if (!App || App == InstalledFor) return;
    QAccessible::removeFactory(&LayerAccessibleFactory);
    QAccessible::installFactory(&LayerAccessibleFactory);
    InstalledFor = App;
}

LRESULT LresultFromObject(IAccessible* Object) {
    return reinterpret_cast<LRESULT>(Object);
}

IAccessible* ObjectFromLresult(LRESULT Result) {
    return reinterpret_cast<IAccessible*>(Result);
}

namespace {

std::map<HWINEVENTHOOK, TWinEventProc>& WinEventHooks() {
    static std::map<HWINEVENTHOOK, TWinEventProc> Hooks;
    return Hooks;
}

} // namespace

HWINEVENTHOOK SetWinEventHook(TWinEventProc Proc) {
    static HWINEVENTHOOK Last = 0;
    if (!Proc) return 0;
    WinEventHooks()[++Last] = std::move(Proc);
    return Last;
}

bool UnhookWinEvent(HWINEVENTHOOK Hook) {
    return WinEventHooks().erase(Hook) > 0;
}

void NotifyWinEvent(DWORD Event, HWND Wnd, LPARAM IdObject, int IdChild) {
    // A copy: a hook may unhook itself.
    const auto Hooks = WinEventHooks();
    for (const auto& [Id, Proc] : Hooks)
        Proc(Event, Wnd, IdObject, IdChild);
    if (!QAccessible::isActive() || IdObject != OBJID_CLIENT) return;
    QWidget* Widget = WidgetOfHandle(Wnd);
    if (!Widget) return;
    QAccessible::Event Kind;
    switch (Event) {
    case EVENT_OBJECT_FOCUS:
        Kind = QAccessible::Focus;
        break;
    case EVENT_OBJECT_SELECTION:
        Kind = QAccessible::Selection;
        break;
    case EVENT_OBJECT_STATECHANGE: {
        QAccessibleStateChangeEvent Changed(Widget, QAccessible::State());
        Changed.setChild(IdChild - 1);
        QAccessible::updateAccessibility(&Changed);
        return;
    }
    case EVENT_OBJECT_LOCATIONCHANGE:
        Kind = QAccessible::LocationChanged;
        break;
    case EVENT_OBJECT_NAMECHANGE:
        Kind = QAccessible::NameChanged;
        break;
    case EVENT_OBJECT_VALUECHANGE: {
        QAccessibleValueChangeEvent Changed(Widget, QVariant());
        Changed.setChild(IdChild - 1);
        QAccessible::updateAccessibility(&Changed);
        return;
    }
    default:
        return;
    }
    QAccessibleEvent Changed(Widget, Kind);
    Changed.setChild(IdChild - 1);
    QAccessible::updateAccessibility(&Changed);
}
