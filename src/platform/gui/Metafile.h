#pragma once
// A recorded drawing: drawn on through a metafile canvas in the units of a reference device (a
// printer's pixels, say) and played back, stretched into any rectangle, wherever it is drawn.

#include "platform/gui/Graphics.h"

#include <memory>

struct TMetafilePrivate;

class TMetafile : public TGraphic {
    DECLARE_CLASS(TMetafile, TGraphic)
public:
    TMetafile();
    ~TMetafile() override;

    // The frame of the recording in reference units: what a playback stretches into its
    // rectangle. A recording made without a size set takes the size of what was drawn.
    int Width() const override;
    int Height() const override;
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    bool Empty() const override;
    // Forgets the recording (the size stays).
    void Clear();
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void Assign(TPersistent* Source) override;

protected:
    void Draw(TCanvas* ACanvas, const TRect& Rect, Byte Opacity) override;

private:
    friend class TMetafileCanvas;
    std::unique_ptr<TMetafilePrivate> FPriv;
};

// Records into a metafile while it lives (replacing what it held); fonts given in points take
// the reference device's pixels per inch.
class TMetafileCanvas : public TCanvas {
    DECLARE_CLASS(TMetafileCanvas, TCanvas)
public:
    explicit TMetafileCanvas(TMetafile* AMetafile, int ReferencePixelsPerInch = ScreenPixelsPerInch);
    ~TMetafileCanvas() override;

private:
    TMetafile* FMetafile;
};
