#pragma once
// tScope: a strip chart. Each new value of a channel is drawn as a line from the channel's
// previous point; the pen moves right by a fixed step and wraps to the left edge, erasing a band
// ahead of itself. Each channel (tChannel) has an info pane with an enable box and its last,
// smallest and largest value.

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"

#include <memory>
#include <vector>

class tScope;

class tChannel : public TObject {
    DECLARE_CLASS(tChannel, TObject)
public:
    // ChannelCount, aYMin and aYMax are taken for the call's shape and not used.
    tChannel(const String& aChannelName, const String& aLabel, TColor AColor, int aLineWidth,
             TWinControl* aInfoPanel, int ChannelCount, int aYMin, int aYMax, bool aChannelEnabled);
    ~tChannel() override;

    // The last value, the smallest and largest so far, shown in the info pane.
    void SetData(int NewValue);
    // The info pane's text for the values as they are now.
    void ShowData();

    String FChannelName;
    String FLabel;
    bool ChannelEnabled = false;
    TColor FColor = clBlack;
    int FLineWidth = 1;
    int FLastX = 0;
    int FLastYValue = 0;
    int FMinYValue = 2147483647;
    int FMaxYValue = -2147483647 - 1;
    TPanel* InfoPane = nullptr;
    TCheckBox* EnableBox = nullptr;
    // The info pane waits for the scope's EndUpdate.
    bool Deferred = false;

private:
    // Cleared when the channel goes, for the enable box's handler.
    std::shared_ptr<tChannel*> FSelf = std::make_shared<tChannel*>(this);
    void UpdateInfoColor();
};

class tScope : public TImage {
    DECLARE_CLASS(tScope, TImage)
public:
    tScope(TComponent* aOwner, TWinControl* aParent, TAlign aAlignment, int aLeft, int aTop, int aRight,
           int aBottom, TColor aBackground, int aEraseWindowWidth, int aXZoom, int aYMin, int aYMax,
           double aYAxisMin, double aYAxisMax, int aDelayBetweenSamplesMs, TWinControl* aInfoPanel);
    ~tScope() override;

    tChannel* AddChannel(const String& aChannelName, const String& ALabel, TColor AColor, int aLineWidth,
                         int aYMin, int aYMax, bool aChannelEnabled);
    // The first channel named ChannelName (case-sensitive); null when there is none.
    tChannel* FindChannelByName(const String& ChannelName) const;
    void NewChannelPoint(tChannel* Channel, int Data, bool DrawContinously);
    // One value to each of the first channels, in order.
    void NewPoint(const std::vector<int>& Values);
    void ClearScope();
    // Between these, points are taken as they come, for a block of received values at once:
    // the band ahead of the pen is erased once for all of them, the info panes change once at
    // EndUpdate, and the lines go on the picture when it is next painted (at once past a width's
    // worth of them waiting, as no paint comes while the scope is out of sight).
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

    int ChannelCount() const { return static_cast<int>(arChannels.size()); }
    tChannel* Channel(int Index) const { return arChannels[static_cast<std::size_t>(Index)].get(); }
    // The pen's x.
    int X() const { return FX; }
    // The image row of a value.
    int Row(int Value) const;
    unsigned RealTime() const { return FRealTime; }
    // The lines taken in updates that wait for the next paint to go on the picture.
    std::size_t WaitingLines() const;

    TColor FBackground = clBlack;
    int FEraseWindowWidth = 0;
    int FXZoom = 1;
    int FYMin = 0, FYMax = 0;
    double FYAxisMin = 0, FYAxisMax = 0;
    int FDelayBetweenSamplesMs = 0;
    int ZeroYPosition = 0;

protected:
    void Paint() override;
    void Resize() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void PictureChanged(TObject* Sender) override;

private:
    std::vector<std::unique_ptr<tChannel>> arChannels;
    int FX = 0;
    TWinControl* FInfoPanel = nullptr;
    bool Initialized = false;
    unsigned FRealTime = 0;

    // Line segments of points taken during an update, not drawn yet; they all lie between
    // FPendingFrom and the pen, within one pass over the width.
    struct TSegment {
        int X1, Y1, X2, Y2;
        TColor Color;
        int Width;
    };
    // A pass over the width that ended during an update: its erase band (cut to what later
    // passes do not erase again), its lines and zero line (those that stay in sight).
    struct TPass {
        std::vector<std::pair<int, int>> Erase; // columns [first, last)
        std::vector<TSegment> Segments;
        int From = 0, To = 0;
        bool ZeroLine = true;
    };
    int FUpdateCount = 0;
    std::vector<TSegment> FPending;
    int FPendingFrom = -1;
    std::vector<TPass> FPasses;
    bool FPassEnded = false; // during the update: the picture is to be painted at its end
    // The picture's columns [first, last) that the passes ended in this update change: only
    // they are painted again at its end.
    std::vector<std::pair<int, int>> FChanged;
    // The pass ended last, while the next one goes on from where it stopped with nothing drawn
    // in between (To -1 otherwise): the columns from its lines' reach to the end of its erase
    // band are background, which the next pass's band only erases again.
    struct TLastPass {
        int To = -1, LinesEnd = 0, EraseEnd = 0;
    } FLastPass;
    bool FQuiet = false;
    bool FQuietChanged = false;

    // The passes not drawn yet go on the picture.
    void DrawPending();
    // The pending lines become a pass; what it erases again of earlier passes is dropped from
    // them, so that an update draws no more than the width's worth, however many points came.
    void EndPass();
    void DrawPass(TCanvas* C, const TPass& P);
    void LayoutInfoPanes();
    void EraseAhead(TCanvas* C);
    void DrawZeroSegment(TCanvas* C);
    void Advance(bool ResetChannels);
    // Marks for painting the part of the control that shows the changed columns.
    void InvalidateChanged();
};
