#pragma once
// A form whose published methods handle the events of the classes a test walks, so that a form
// definition can bind each event by name. A test derives its form from TEventRootForm and, in its
// Published, names one method per event type with PublishHandler.

#include "platform/base/TypeInfo.h"
#include "platform/gui/Forms.h"

#include <functional>
#include <type_traits>

class TEventRootForm : public TForm {
    DECLARE_CLASS(TEventRootForm, TForm)
public:
    using TForm::TForm;

    // Calls of any of the form's handlers.
    int Handled = 0;

    template <class R, class... A> R Handle(A...) {
        ++Handled;
        if constexpr (!std::is_void_v<R>) return R();
    }
};

template <class Root, class R, class... A>
void PublishHandler(TPublisher<Root>& P, const String& Name, const std::function<R(A...)>*) {
    P.Method(Name, &Root::template Handle<R, A...>);
}

// The method Name of Root handles events of the type Event.
template <class Event, class Root> void PublishHandler(TPublisher<Root>& P, const String& Name) {
    PublishHandler(P, Name, static_cast<const Event*>(nullptr));
}

// The events of the control library's controls.
template <class Root> void PublishControlHandlers(TPublisher<Root>& P) {
    PublishHandler<TNotifyEvent>(P, u"Notified");
    PublishHandler<TMouseEvent>(P, u"MouseButton");
    PublishHandler<TMouseMoveEvent>(P, u"MouseMoved");
    PublishHandler<TMouseWheelEvent>(P, u"MouseWheeled");
    PublishHandler<TMouseWheelUpDownEvent>(P, u"MouseWheeledUpDown");
    PublishHandler<TCanResizeEvent>(P, u"CanResize");
    PublishHandler<TContextPopupEvent>(P, u"ContextPopup");
    PublishHandler<TDragOverEvent>(P, u"DraggedOver");
    PublishHandler<TDragDropEvent>(P, u"Dropped");
    PublishHandler<TStartDragEvent>(P, u"DragStarted");
    PublishHandler<TEndDragEvent>(P, u"DragEnded");
    PublishHandler<TStartDockEvent>(P, u"DockStarted");
    PublishHandler<TGestureEvent>(P, u"Gestured");
    PublishHandler<TKeyEvent>(P, u"KeyPressedDown");
    PublishHandler<TKeyPressEvent>(P, u"KeyTyped");
}
