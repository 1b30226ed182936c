#pragma once
// How an embedded object shows in rich text: one box of its own size, holding the object's icon
// with its name under it, as a desktop shows a file, or its content where the object has a
// content view of its own (an embedded picture shown as its content aspect).

#include "platform/gui/Graphics.h"
#include "platform/gui/Rtf.h"

#include <memory>

class TObjectView {
public:
    virtual ~TObjectView() = default;
    // The box in the pixels of a device of Dpi dots per inch.
    virtual TSize Size(int Dpi) const = 0;
    // How far the box reaches below the baseline of the text around it (an icon's name stands
    // on that baseline; a picture stands on it).
    virtual int Descent(int) const { return 0; }
    // Draws the box into R (of Size(Dpi)); Selected: highlighted as the selection.
    virtual void Draw(TCanvas* C, const TRect& R, int Dpi, bool Selected) const = 0;
};

// The view of an object that rich text keeps. Objects of kinds this layer does not know show as
// a generic icon with their caption. Views of the objects met last are kept, so that laying out
// and painting do not read an object's data again.
std::shared_ptr<const TObjectView> ObjectViewOf(const TRtfObjectRef& Object);
