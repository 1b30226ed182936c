#pragma once
// A panel that counts its alignment passes: tests of controls that ask their parent to align.

#include "platform/gui/ExtCtrls.h"

class TCountingPanel : public TPanel {
public:
    using TPanel::TPanel;
    int Passes = 0;

protected:
    void AlignControls(TControl* AControl, TRect& Rect) override {
        ++Passes;
        TPanel::AlignControls(AControl, Rect);
    }
};
