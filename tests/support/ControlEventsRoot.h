#pragma once
// A form's code as a definition binds it: published methods that fit the events the layer's
// controls publish, so that a round trip can bind every such event by name. A test program
// derives its own root and publishes a handler for each kind of event its own classes add
// (PublishHandler<decltype(TFoo::OnBar)>(P, u"Bar")).

#include "platform/base/Component.h"
#include "platform/base/TypeInfo.h"
#include "platform/gui/Controls.h"

#include <functional>
#include <type_traits>

template <class Event> struct THandlerOf;
template <class R, class... A> struct THandlerOf<std::function<R(A...)>> {
    template <class Root> static void Publish(TPublisher<Root>& P, const String& Name) {
        P.Method(Name, &Root::template Handle<R, A...>);
    }
};

// Publishes Root's handler of events of type Event under Name.
template <class Event, class Root> void PublishHandler(TPublisher<Root>& P, const String& Name) {
    THandlerOf<Event>::Publish(P, Name);
}

class TControlEventsRoot : public TComponent {
    DECLARE_CLASS(TControlEventsRoot, TComponent)
public:
    using TComponent::TComponent;
    int Calls = 0;

    // A handler of any event: counts the call and answers the result type's empty value.
    template <class R, class... A> R Handle(A...) {
        ++Calls;
        if constexpr (!std::is_void_v<R>) return R();
    }

private:
    static void Published(TPublisher<TControlEventsRoot>& P) {
        PublishHandler<TNotifyEvent>(P, u"Notify");
        PublishHandler<TMouseEvent>(P, u"Mouse");
        PublishHandler<TMouseMoveEvent>(P, u"MouseMove");
        PublishHandler<TMouseWheelEvent>(P, u"MouseWheel");
        PublishHandler<TMouseWheelUpDownEvent>(P, u"MouseWheelUpDown");
        PublishHandler<TKeyEvent>(P, u"Key");
        PublishHandler<TKeyPressEvent>(P, u"KeyPress");
        PublishHandler<TCanResizeEvent>(P, u"CanResize");
        PublishHandler<TContextPopupEvent>(P, u"ContextPopup");
        PublishHandler<TDragOverEvent>(P, u"DragOver");
        PublishHandler<TDragDropEvent>(P, u"DragDrop");
        PublishHandler<TStartDragEvent>(P, u"StartDrag");
        PublishHandler<TEndDragEvent>(P, u"EndDrag");
        PublishHandler<TStartDockEvent>(P, u"StartDock");
        PublishHandler<TGestureEvent>(P, u"Gesture");
    }
};
