#pragma once
// A scroll box: a control whose children may reach beyond its client area. Each of its two
// window bars has a Range (the extent of the content in pixels); while the range is larger than
// the client area the bar shows and working it moves the children, so that the part of the
// content at Position shows at the client's edge.

#include "platform/gui/Controls.h"

class TScrollBox;

class TControlScrollBar : public TPersistent {
    DECLARE_CLASS(TControlScrollBar, TPersistent)
public:
    TControlScrollBar(TScrollBox* AControl, int ABar) : FControl(AControl), FBar(ABar) {}

    int Range() const { return FRange; }
    void SetRange(int Value);
    // The step of the bar's arrows (at least 1).
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value < 1 ? 1 : Value; }
    // Room the caller keeps beyond the content; stored only.
    int Margin() const { return FMargin; }
    void SetMargin(int Value) { FMargin = Value; }
    int Position() const { return FPosition; }
    // Kept within 0 .. Range - client extent; moves the children.
    void SetPosition(int Value);
    // Whether the bar shows now.
    bool IsScrollBarVisible() const;

private:
    friend class TScrollBox;
    TScrollBox* FControl;
    int FBar;
    int FRange = 0, FIncrement = 8, FMargin = 0, FPosition = 0;

    int ClientExtent() const;
    void Update();
    void ScrollMessage(int Code);
    static void Published(TPublisher<TControlScrollBar>& P);
};

class TScrollBox : public TCustomControl {
    DECLARE_CLASS(TScrollBox, TCustomControl)
public:
    explicit TScrollBox(TComponent* AOwner);
    ~TScrollBox() override;

    TControlScrollBar* HorzScrollBar() const { return FHorz.get(); }
    TControlScrollBar* VertScrollBar() const { return FVert.get(); }
    // bsSingle (the default) draws a sunken edge.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // Moves every child by DeltaX, DeltaY.
    void ScrollBy(int DeltaX, int DeltaY);
    // Brings Control (a child) into view.
    void ScrollInView(TControl* Control);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Resize() override;
    void Dispatch(TMessage& Message) override;

private:
    friend class TControlScrollBar;
    std::unique_ptr<TControlScrollBar> FHorz, FVert;
    TBorderStyle FBorderStyle = Controls::bsSingle;
    static void Published(TPublisher<TScrollBox>& P);
};
