// The line a splitter shows while it is dragged (Binding.h), a window of the toolkit's own.

#include "platform/gui/Binding.h"

#include "platform/gui/qt/ControlsQt.h"
#include "platform/gui/qt/GraphicsQt.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

class TLineWidget : public QWidget {
public:
    TLineWidget(QWidget* Parent, bool ADither) : QWidget(Parent), Dither(ADither) {
        // Clicks and moves pass through to the widgets under the line.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool Dither;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        if (Dither)
            P.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
        else
            P.fillRect(rect(), QtColor(cl3DDkShadow));
    }
};

} // namespace

// The host frees the widget with itself.
struct TOverlayLine {
    // The pointer goes null once the host deletes the widget, and the next show then makes a new
    // one.
    QPointer<TLineWidget> Widget;
};

// Returns Line unchanged, possibly null, when the control has no window. Otherwise it makes the
// record on the first call and reuses it after that.
TOverlayLine* ShowOverlayLine(TOverlayLine* Line, TWinControl* Control, const TRect& Rect, bool Dither) {
    QWidget* Host = WindowOf(Control);
    if (!Host) return Line;
    if (!Line) Line = new TOverlayLine;
    if (!Line->Widget) Line->Widget = new TLineWidget(Host, Dither);
    // Rect is in the control's client coordinates, and this origin moves it into the host's.
    const QPoint Origin = Control->WindowPrivate()->ClientArea().topLeft();
    Line->Widget->setGeometry(ToQt(Rect).translated(Origin));
    Line->Widget->raise();
    Line->Widget->show();
    return Line;
}

void FreeOverlayLine(TOverlayLine* Line) {
    if (!Line) return;
    // Deleting null is harmless when the host has already freed the widget.
    delete Line->Widget.data();
    delete Line;
}
