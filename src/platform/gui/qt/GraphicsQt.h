#pragma once
// Internal to the GUI layer (included by its .cpp files only): how canvases, fonts, colours
// and bitmaps meet Qt.
//
// A window's canvas. The window keeps a back buffer (a QImage; QImage::Format_RGB32 is the
// fastest) that its canvas draws into at any time and that its paint event shows:
//
//   class TControlCanvas : public TCanvas {
//   protected:
//       void CreateHandle() override {
//           // Called by the first drawing call that finds no device. Origin: where canvas
//           // point (0, 0) lies in the buffer (a graphic control drawing on its parent's
//           // buffer passes its own position there); Clip: the area the canvas may draw on,
//           // in canvas coordinates (the client rectangle).
//           BindCanvas(this, &Buffer, Origin, &ClientRect);
//       }
//       void Changed() override {
//           TCanvas::Changed();      // fires OnChange
//           // schedule a repaint of the window
//       }
//   };
//
// ReleaseCanvas(Canvas) ends the canvas's painter and forgets the device: call it before the
// buffer is shown (paint event), resized, replaced or freed. The next drawing call binds
// again through CreateHandle. A clip set with IntersectClipRect & co. lasts while the device
// stays bound. Binding another device first releases the old one.

#include "platform/gui/Graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QRegion>

#include <array>
#include <bitset>
#include <cwchar>
#include <mutex>
#include <unordered_map>
#include <vector>

// ---- Canvas and device -----------------------------------------------------------------------

// Binds Canvas to Device (any QPaintDevice; a QImage also lets Pixels read and write it
// directly). Origin: device position of canvas point (0, 0). Clip: canvas coordinates; null is
// the whole device. Within, if given, narrows the clip to a region of device coordinates (a window
// sharing the shown picture draws round the windows inside it).
void BindCanvas(TCanvas* Canvas, QPaintDevice* Device, TPoint Origin = {}, const TRect* Clip = nullptr,
                const QRegion* Within = nullptr);
// Ends the painter and forgets the device; nothing happens when none is bound.
void ReleaseCanvas(TCanvas* Canvas);
// Lets the bound canvas hold its text back until something else draws where the text lies, a
// pixel is read, the painter is handed out or the canvas is released: all the text of a
// window's paint cycle is then drawn in a few calls. For a window's own picture while it
// paints; whoever paints its device other than through a canvas calls FlushHeldText first.
void HoldCanvasText(TCanvas* Canvas);
// Draws the text a canvas holds back, if any.
void FlushHeldText();
// Begins the painter of a canvas bound to Device without one yet, before another painter does.
void BeginCanvasPainters(QPaintDevice* Device);
// The bound device (null when none).
QPaintDevice* CanvasDevice(TCanvas* Canvas);
// The image behind the canvas when its device is a QImage (null otherwise), and its origin.
QImage* CanvasImage(TCanvas* Canvas);
TPoint CanvasOrigin(TCanvas* Canvas);
// Image in the file format Kind ("PNG", "BMP"...), at Quality (-1: the format's own); raises
// EInvalidGraphic when it cannot be written so.
QByteArray EncodeImage(const QImage& Image, const char* Kind, int Quality);
// The bounding box of the area the canvas may draw on, in device coordinates (empty when no
// device is bound).
QRect CanvasDeviceClip(TCanvas* Canvas);
// The active painter of the canvas (binding a device first, or raising "Canvas does not allow
// drawing"), set to canvas coordinates and the canvas's clip, for drawing with Qt directly.
// Restore whatever state you change (QPainter::save / restore).
QPainter* CanvasPainter(TCanvas* Canvas);
// The same for a call that draws inside Area alone (canvas coordinates): text the canvas holds
// back elsewhere stays held.
QPainter* CanvasPainterFor(TCanvas* Canvas, const QRect& Area);

// A drawing call of the layer's own made with Qt: Begin binds a device (or raises), fires
// OnChanging and answers the painter (canvas coordinates, canvas clip); End fires OnChange.
QPainter& BeginCanvasDrawing(TCanvas* Canvas);
void EndCanvasDrawing(TCanvas* Canvas);

// On a mirrored canvas, for its scope: what is drawn in the columns X .. X + Width is mirrored once
// more inside them, so it takes its mirrored place but keeps its orientation (text's glyphs, and
// pictures where the canvas keeps them upright). Nothing when On is false.
struct TUnmirroredInside {
    TUnmirroredInside(QPainter& P, bool On, int X, int Width);
    ~TUnmirroredInside();
    TUnmirroredInside(const TUnmirroredInside&) = delete;
    TUnmirroredInside& operator=(const TUnmirroredInside&) = delete;
    QPainter& Painter;
    bool Active;
};
// Whether the canvas is mirrored and keeps its pictures upright (TCanvas::SetPicturesUpright).
bool KeepsPicturesUpright(const TCanvas* Canvas);

// Draws Source into Dest (stretched when the sizes differ) with a copy mode (cmSrcCopy...);
// the modes without a source fill Dest with black, white, the brush, or invert it.
void BlitImage(TCanvas* Canvas, QPainter& Painter, const QRect& Dest, const QImage& Source, TCopyMode Mode);

// ---- Colours and fonts -----------------------------------------------------------------------

// A TColor (system colours resolved) as an opaque QColor / QRgb; clNone gives a transparent
// QColor.
QColor QtColor(TColor Color);
QRgb QtRgb(TColor Color);
// Pixels as one-pixel points in the painter's pen: a point is drawn at the pixel right of and
// below it, so on a mirrored canvas (TCanvas::SetMirrorWidth) the point of pixel X is X + 1.
void DrawPixelPoints(QPainter& Painter, const QPoint* Points, int Count);
// Whether a picture's pixels are 32-bit words, which FillPixels writes directly.
bool Has32BitPixels(const QImage& Picture);
// Fills Piece (inside the picture) with Pixel, written straight into a picture of 32-bit pixels:
// what a painter's opaque fill writes there, without the painter.
void FillPixels(QImage& Picture, const QRect& Piece, QRgb Pixel);
// Count pixels of one row of 32-bit pixels from Line on: the one row writer of FillPixels and of
// the callers that go down the rows themselves. Inline: a line's few pixels are stored where
// they lie, without a call per row.
inline void FillRow(QRgb* Line, int Count, QRgb Pixel) {
    if (Count <= 4) {
        for (int X = 0; X < Count; ++X)
            Line[X] = Pixel;
        return;
    }
    // The C library's wide-character fill is a vector fill of 32-bit words here.
    static_assert(sizeof(wchar_t) == sizeof(QRgb));
    wmemset(reinterpret_cast<wchar_t*>(Line), wchar_t(Pixel), size_t(Count));
}
// 0x00BBGGRR of a Qt colour (alpha dropped).
TColor ColorFromQt(QRgb Rgb);

// The QFont for a font (mapped family, pixel size, weight, italic, underline, strike-out,
// antialiasing as the quality asks); needs the GUI application.
QFont QtFont(const TFont* Font);
// The other way: Font takes a toolkit font's family, size and styles (its colour stays).
void AssignQtFont(TFont* Font, const QFont& From);
// The family a font name maps to.
QString QtFontFamily(const String& Name);
// Reads the font configuration and lists in it the font files that Debian keeps outside its
// folders, for the families it doesn't list itself. Needs no application: called on a second
// thread while the toolkit starts, before the toolkit's font database is filled, so that the
// database takes those files as installed fonts.
void PrepareFontConfiguration();

// One glyph of a font engine: the index in Fonts[Slot] and its advance in whole pixels.
// Ink: the pixels the glyph may touch, from its pen position on the baseline (empty for none).
struct TGlyphInfo {
    quint32 Glyph = 0;
    int Advance = 0;
    int Slot = 0;
    QRect Ink;
};

// What text drawing needs of one font description, shared by all fonts that describe it the
// same way: the fonts (the mapped family and the fallbacks found for characters it lacks),
// metrics, and the glyphs of the characters met so far.
struct TFontEngine {
    QFont Font;                  // the description without underline and strike-out
    std::vector<QRawFont> Fonts; // [0] the font itself, then fallbacks
    TTextMetric Metric;
    int Ascent = 0;
    int Descent = 0;
    int UnderlinePos = 0; // below the baseline
    int StrikeOutPos = 0; // above the baseline
    int LineWidth = 1;
    bool FixedPitch = false;
    // Held while glyphs are looked up or drawn: engines are shared by every canvas.
    std::recursive_mutex Lock;

    // The glyph of a code point (found in a fallback font when the font lacks it).
    const TGlyphInfo& Glyph(char32_t C) {
        if (C < 256) {
            if (!FLatinKnown[C]) {
                FLatin[C] = Lookup(C);
                FLatinKnown[C] = true;
            }
            return FLatin[C];
        }
        auto It = FOthers.find(C);
        if (It == FOthers.end()) It = FOthers.emplace(C, Lookup(C)).first;
        return It->second;
    }
    // The sum of the advances of a text (surrogate pairs as one character).
    int TextWidth(const Char* Text, int Count);
    // A-B-C widths of one character.
    TABC ABCWidths(char32_t C);
    // A glyph's coverage as the toolkit draws it at a whole-pixel pen position, from the pen on
    // the baseline (kept per font slot and glyph; see BlitGlyphs).
    struct TGlyphMask {
        int Left = 0, Top = 0, Width = 0, Height = 0;
        std::vector<uchar> Cover;
    };
    std::unordered_map<quint64, TGlyphMask> Masks;
    // The masks of the font's own glyphs by glyph index, for the first few thousand glyphs
    // (entries of Masks stay where they are as it grows): a screen of text looks each glyph up.
    std::vector<const TGlyphMask*> OwnMasks;

private:
    std::array<TGlyphInfo, 256> FLatin{};
    std::bitset<256> FLatinKnown;
    std::unordered_map<char32_t, TGlyphInfo> FOthers;
    TGlyphInfo Lookup(char32_t C);
};

// The shared engine of a font description; raises EInvalidOperation without the GUI
// application.
std::shared_ptr<TFontEngine> FontEngineOf(const TFont* Font);

// Draws a run of text with its cell's top-left at (X, Y): one glyph-run call per font slot
// used, positions from Dx when given (one per UTF-16 unit) or the engine's advances, in the
// painter's current pen colour; underline and strike-out as the style asks. Answers the run's
// width.
int DrawGlyphs(QPainter& Painter, TFontEngine& Engine, int X, int Y, const Char* Text, int Count,
               const int* Dx, const QColor& Color, bool Underline, bool StrikeOut);

// A run laid out as DrawGlyphs lays it out, kept for drawing later: the glyphs of each font
// slot and their positions (moved by the Shift given to LayOutGlyphs), and the pixels the run
// may touch. One per thread, overwritten by the next layout.
struct TGlyphLayout {
    std::vector<QList<quint32>> Glyphs;
    std::vector<QList<QPointF>> Positions;
    QRect Ink;
    int Width = 0;
    // The one font slot the run uses; -1 for none (spaces only) or several.
    int OnlySlot() const;
};
// Lays out a run (the engine's lock held by the caller).
TGlyphLayout& LayOutGlyphs(TFontEngine& Engine, int X, int Y, const Char* Text, int Count, const int* Dx,
                           QPoint Shift);
// Draws glyphs of one font in one call, in the painter's coordinates moved by Offset.
// Writes glyphs of one of the engine's fonts in an opaque colour straight into a picture of 32-bit
// pixels at whole-pixel device positions (Positions moved by Offset), within Clip: the pixels
// the toolkit's antialiased glyph run writes there, without its per-glyph work. False, drawing
// nothing, where that does not hold (another pixel format, a translucent colour, a position
// between pixels).
bool BlitGlyphs(QImage& Picture, TFontEngine& Engine, int Slot, const QList<quint32>& Glyphs,
                const QList<QPointF>& Positions, QPoint Offset, const QColor& Color, const QRect& Clip);
void DrawGlyphList(QPainter& Painter, const QRawFont& Font, const QList<quint32>& Glyphs,
                   const QList<QPointF>& Positions, const QColor& Color, QPointF Offset = {});

// TCanvas::ExtTextOut of a run whose width (the sum of the engine's advances) the caller has
// already measured: the same drawing without measuring again.
void ExtTextOutOfWidth(TCanvas* Canvas, int X, int Y, int Options, const TRect* Rect, const Char* Text,
                       int Count, int Width);

// ---- Bitmaps ---------------------------------------------------------------------------------

// The pixels of a bitmap. Store holds them in the pixel format's own layout; while the canvas
// draws on an indexed bitmap (pf1bit, pf4bit, pf8bit), Work holds a 32-bit copy that goes back
// into Store when the bitmap is next read. pf4bit rows handed out by ScanLine live in Packed
// until then.
struct TBitmapPrivate {
    TBitmap* Owner = nullptr;
    QImage Store;
    QImage Work;
    bool WorkActive = false;
    std::vector<uchar> Packed;
    bool PackedActive = false;
    TPixelFormat Format = pfDevice;
    TAlphaFormat Alpha = afIgnored;
    unsigned Version = 0; // grows with every change (keys the transparency cache)
    QImage MaskedCache;
    unsigned MaskedVersion = ~0u;

    static TBitmapPrivate& Of(TBitmap* Bitmap) { return *Bitmap->FData; }

    // Something changed the pixels: caches go, the bitmap fires OnChange.
    void Touch();
    bool Indexed() const { return Format == pf1bit || Format == pf4bit || Format == pf8bit; }

    // The pixels as they are now, for reading (no copy).
    const QImage& Current() const { return WorkActive ? Work : Store; }
    // Ends the canvas's painter and brings Work and Packed back into Store.
    void Settle();
    // The image a canvas draws on (Store, or Work for indexed formats).
    QImage* Surface();
    // The picture as it is drawn: alpha as the alpha format says, the transparent colour
    // cleared when the bitmap is transparent.
    // By reference: a copy of a picture that a painter is open on would be a copy of its pixels.
    const QImage& DrawImage();
    // Replaces the pixels by Image, converted to Format.
    void SetImage(const QImage& Image, TPixelFormat AFormat);
    static QImage::Format QtFormat(TPixelFormat Format, TAlphaFormat Alpha);
    static QList<QRgb> Palette(TPixelFormat Format);
    static QImage Convert(const QImage& Image, TPixelFormat Format, TAlphaFormat Alpha);
};

// A bitmap's pixels as a 32-bit image with alpha (ARGB32 premultiplied) as it is drawn, and a
// bitmap filled from a Qt image (pf32bit with afDefined when the image has alpha, else pf24bit).
QImage BitmapToQImage(TBitmap* Bitmap);
void BitmapFromQImage(TBitmap* Bitmap, const QImage& Image);
// An icon's pixels (ARGB32 premultiplied) and back.
QImage IconToQImage(TIcon* Icon);
void IconFromQImage(TIcon* Icon, const QImage& Image);
// The icon theme the toolkit looks up (the desktop's, else the one every desktop installs), set up
// once: themed pictures and the styles' standard icons then come from it.
void UseDesktopIconTheme();
// The names of the icons that a read ahead (LoadThemeIconsAhead) holds for Size under the
// toolkit's icon settings as they are now, once it has ended: waits for it.
std::vector<String> ThemeIconsReadAhead(int Size);
