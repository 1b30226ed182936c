#pragma once
// The ruler above a rich text control: inches or centimetres with their ticks, and three markers
// (left indent, right indent, first-line indent) whose positions become the current paragraph's
// indents when they are dragged.

#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"

class TdaCustomRichEdit;

// A draggable marker; Up points up (the indent markers under the ruler), else down.
class TdaTrackIcon : public TGraphicControl {
    DECLARE_CLASS(TdaTrackIcon, TGraphicControl)
public:
    explicit TdaTrackIcon(TComponent* AOwner);
    bool PointsUp() const { return FUp; }
    void SetPointsUp(bool Value);
    // The limits of the marker's left edge; 0: no limit on that side.
    int MinValue = 0;
    int MaxValue = 0;
    // The marker was dragged to a new place.
    TNotifyEvent OnEndDrag;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    bool FUp = true;
    bool FDragging = false;
    bool FMoved = false;
    int FDownX = 0;
};

class TdaRulerPanel : public TPanel {
    DECLARE_CLASS(TdaRulerPanel, TPanel)
public:
    explicit TdaRulerPanel(TComponent* AOwner);
    // Sets the ruler up for a control: its width, the strip and the markers.
    void Setup(TdaCustomRichEdit* ARichEdit);
    // Editing at the printer's width: the ruler is as wide as the printed line (and its strip's
    // margins); otherwise nothing changes.
    void UpdateSize(TdaCustomRichEdit* ARichEdit);
    // Moves the markers to the paragraph at the caret.
    void UpdateDragIcons();
    // A marker was dragged: snaps it and sets the paragraph's indents from the markers.
    void UpdateRulerProp(TObject* Sender);
    // Pixels per unit of the control's measurement.
    double PixelsPerUnit() const;

    TRect RulerRect;
    TdaTrackIcon* LeftDragButton = nullptr;
    TdaTrackIcon* RightDragButton = nullptr;
    TdaTrackIcon* FirstLineDragButton = nullptr;
    TdaCustomRichEdit* RichEdit = nullptr;

protected:
    void Paint() override;
    void Resize() override;

private:
    void PlaceStrip();
};
