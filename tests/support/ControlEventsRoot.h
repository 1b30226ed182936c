#pragma once
// A form's code as a definition binds it: one published method for each kind of event that the
// layer's controls publish, so that a round trip can bind every such event by name. A test
// program derives its own root from it and adds the methods of its own classes' events.

#include "platform/base/Component.h"
#include "platform/base/TypeInfo.h"
#include "platform/gui/Controls.h"

class TControlEventsRoot : public TComponent {
    DECLARE_CLASS(TControlEventsRoot, TComponent)
public:
    using TComponent::TComponent;
    int Calls = 0;

    void Notify(TObject*) { ++Calls; }
    void Mouse(TObject*, TMouseButton, TShiftState, int, int) { ++Calls; }
    void MouseMove(TObject*, TShiftState, int, int) { ++Calls; }
    void MouseWheel(TObject*, TShiftState, int, TPoint, bool&) { ++Calls; }
    void MouseWheelUpDown(TObject*, TShiftState, TPoint, bool&) { ++Calls; }
    void Key(TObject*, Word&, TShiftState) { ++Calls; }
    void KeyPress(TObject*, Char&) { ++Calls; }
    void CanResize(TObject*, int&, int&, bool&) { ++Calls; }
    void ContextPopup(TObject*, TPoint, bool&) { ++Calls; }
    void DragOver(TObject*, TObject*, int, int, TDragState, bool&) { ++Calls; }
    void DragDrop(TObject*, TObject*, int, int) { ++Calls; }
    void StartDrag(TObject*, TDragObject*&) { ++Calls; }
    void EndDrag(TObject*, TObject*, int, int) { ++Calls; }

private:
    static void Published(TPublisher<TControlEventsRoot>& P) {
        using C = TControlEventsRoot;
        P.Method(u"Notify", &C::Notify);
        P.Method(u"Mouse", &C::Mouse);
        P.Method(u"MouseMove", &C::MouseMove);
        P.Method(u"MouseWheel", &C::MouseWheel);
        P.Method(u"MouseWheelUpDown", &C::MouseWheelUpDown);
        P.Method(u"Key", &C::Key);
        P.Method(u"KeyPress", &C::KeyPress);
        P.Method(u"CanResize", &C::CanResize);
        P.Method(u"ContextPopup", &C::ContextPopup);
        P.Method(u"DragOver", &C::DragOver);
        P.Method(u"DragDrop", &C::DragDrop);
        P.Method(u"StartDrag", &C::StartDrag);
        P.Method(u"EndDrag", &C::EndDrag);
    }
};
