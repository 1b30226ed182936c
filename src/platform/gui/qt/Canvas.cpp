// The canvas on a Qt paint device: binding, clipping, lines, shapes, text, pictures.
#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/qt/PrintersQt.h"
#include "platform/gui/Binding.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

struct TCanvasPrivate;

namespace {
// The canvas holding text back, if any (see TCanvasPrivate::HoldText).
thread_local TCanvasPrivate* HeldText = nullptr;

// The canvases bound to a picture whose painter is not begun yet (TCanvasPrivate::Unbegun): a
// picture takes one painter at a time, and such a canvas holds its picture as if it had begun.
std::mutex UnbegunLock;
std::vector<TCanvasPrivate*> UnbegunCanvases;
} // namespace

// The device side of a canvas: the painter stays active while a device is bound, so that a
// drawing call costs no painter set-up.
struct TCanvasPrivate {
    QPaintDevice* Device = nullptr;
    QImage* Image = nullptr;
    QPainter Painter;
    // Bound to a picture, the painter is begun when a call first needs it (Sync): much of what a
    // control paints (fills, text) is written into the picture without it. Until then its
    // transform is the plain translation Bind would have given it.
    bool Unbegun = false;
    int UnbegunTextHint = -1; // the text antialiasing held text would have set (-1: none)
    TPoint Origin;
    QRect DeviceArea;  // canvas coordinates
    QRegion OwnerClip; // canvas coordinates
    bool HasUserClip = false;
    QRegion UserClip;
    TPoint WindowOrg;
    // Right-to-left layout (TCanvas::SetMirrorWidth): the painter's transform mirrors across
    // MirrorWidth, and the shortcuts that write the picture where the origin says stay unused.
    int MirrorWidth = 0;
    // TCanvas::SetPicturesUpright: pictures are flipped back inside their own place while mirrored.
    bool PicturesUpright = false;

    // ---- Speed state. Each record below lets a drawing call skip work; the comment on each
    // says what it speeds and who must drop it (src/platform/gui/PAINTING.md has the map).

    // The clip's shape: its bounding box, whether the clip is that box alone, and whether it is
    // the meeting of two rectangles. Pixels, direct fills and held text test against the box
    // without a region made for them. Never stale: ApplyClip works it out again on every clip
    // change (bind, window origin, mirror, the user's clip calls).
    struct TClipShape {
        QRect Box;
        bool IsBox = true;
        bool OfBoxes = true; // no region made for the meeting
    } Shape;

    // The painter's transform is a plain translation to Origin (false for a scaled canvas and
    // while mirrored; Unmirrored keeps the value to come back to). Held text and the
    // applied-clip shortcut rely on it. Set by Bind, cleared by Release and SetMirror.
    struct TPlainTranslation {
        bool Now = false;
        bool Unmirrored = false;
    } Plain;

    // The device rectangle the painter was last clipped to, while it is a box: a clip that comes
    // out the same on the device (a window origin moved together with its clip, a cell as wide
    // as its row) is not given to the painter again. Whoever gives the painter a clip by another
    // road (a region, a narrowed clip for one call, a new transform) calls Drop: SetPainterClip,
    // RestoreClip, SetMirror, Bind, Release.
    struct TAppliedClip {
        bool Known = false;
        QRect Box;
        void Drop() { Known = false; }
    } Applied;

    // The painter follows the canvas's origin and clip lazily: a row of a list moves both and
    // then mostly fills, writes pattern pixels and holds text, which go to the picture without
    // the painter. Shift is the translation not yet given to it, ClipDirty its clip not yet set.
    // Sync hands both over; Bind and Release drop them with the painter (Drop).
    struct TPainterLag {
        TPoint Shift{0, 0};
        bool ClipDirty = false;
        void Drop() {
            Shift = TPoint{0, 0};
            ClipDirty = false;
        }
    } Lag;

    // Text of a window's paint cycle is held back and drawn in one call with the texts after it
    // (a call to the toolkit costs more than the glyphs of a short text), as long as nothing
    // else draws where it lies. Held are only runs of one font whose pixels lie inside the
    // clip they are drawn under, so that a clip round all of them draws them the same. Allowed
    // while the canvas paints a window's picture (HoldCanvasText). The thread's HeldText names
    // the one canvas holding text; FlushText draws and drops it: every drawing call that meets
    // the text (FlushFor), a pixel read, the painter handed out, another canvas bound, the canvas
    // released, and FlushHeldText for whoever else paints the device.
    struct THeldText {
        bool Allowed = false;
        QRawFont Font;
        TFontEngine* Engine = nullptr; // engines live as long as the program
        int Slot = -1;
        QColor Color;
        bool Antialiased = true;
        QList<quint32> Glyphs;
        QList<QPointF> Positions; // on the device
        QRect Ink;                // on the device
        void Drop() {
            Glyphs.resize(0);
            Positions.resize(0);
            Ink = QRect();
        }
    } Held;

    static TCanvasPrivate& Of(TCanvas* C) { return *C->FPriv; }

    // The painter, ready for a drawing call (a device bound, OnChanging fired). Text held back
    // is drawn first, unless it is this canvas's own and the call changes only Area (canvas
    // coordinates), which the text does not touch. Without Synced the painter may still lag
    // behind the canvas's origin and clip (see Sync).
    static QPainter& Begin(TCanvas* C, const QRect* Area = nullptr, bool Synced = true) {
        FlushFor(C, Area);
        C->RequiredState();
        C->Changing();
        if (Synced) C->FPriv->Sync();
        return C->FPriv->Painter;
    }
    static void End(TCanvas* C) { C->Changed(); }
    // Draws the text held back unless it is C's own and Area (canvas coordinates, null for
    // anywhere) does not meet it.
    static void FlushFor(TCanvas* C, const QRect* Area) {
        if (TCanvasPrivate* H = HeldText) {
            TCanvasPrivate& D = *C->FPriv;
            if (H != &D || !Area || Area->translated(D.Origin.X, D.Origin.Y).intersects(D.Held.Ink))
                H->FlushText();
        }
    }

    QRegion Clip() const { return HasUserClip ? OwnerClip.intersected(UserClip) : OwnerClip; }
    bool InClip(const QPoint& P) const {
        return Shape.Box.contains(P) && (Shape.IsBox || Clip().contains(P));
    }
    // One pixel set to the colour, the clip already checked: in place on a picture, else as a
    // one-pixel fill that replaces what was there.
    void PutPixel(int X, int Y, TColor Value) {
        if (Image && MirrorWidth == 0) {
            Image->setPixel(X + Origin.X, Y + Origin.Y, QtRgb(Value));
        } else {
            Sync();
            Painter.setCompositionMode(QPainter::CompositionMode_Source);
            Painter.fillRect(QRect(X, Y, 1, 1), QtColor(Value));
            Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }

    // Begins the painter of a canvas bound without it, as Bind would have.
    void BeginPainter() {
        if (!Unbegun) return;
        Unbegun = false;
        {
            std::lock_guard<std::mutex> Guard(UnbegunLock);
            std::erase(UnbegunCanvases, this);
        }
        // The picture was held for this canvas: nothing else began a painter on it.
        Painter.begin(Device);
        Painter.translate(Origin.X - Lag.Shift.X, Origin.Y - Lag.Shift.Y);
        if (UnbegunTextHint >= 0) {
            Painter.setRenderHint(QPainter::TextAntialiasing, UnbegunTextHint != 0);
            UnbegunTextHint = -1;
        }
        Applied.Drop();
        Lag.ClipDirty = true;
    }
    // Begins the painter of the canvas holding Device unbegun, if any.
    static void BeginOn(QPaintDevice* Device) {
        TCanvasPrivate* Holder = nullptr;
        {
            std::lock_guard<std::mutex> Guard(UnbegunLock);
            for (TCanvasPrivate* C : UnbegunCanvases)
                if (C->Device == Device) Holder = C;
        }
        if (Holder) Holder->BeginPainter();
    }
    // The text hint the painter has from now on, given when it begins if it is not begun yet.
    void SetTextHint(bool Antialiased) {
        if (Unbegun)
            UnbegunTextHint = Antialiased ? 1 : 0;
        else
            Painter.setRenderHint(QPainter::TextAntialiasing, Antialiased);
    }
    // The painter's transform once synced (a plain translation while unbegun).
    QTransform SyncedTransform() {
        if (Unbegun) return QTransform::fromTranslate(Origin.X, Origin.Y);
        Sync();
        return Painter.transform();
    }

    // Hands the painter what it lags behind (Lag).
    void Sync() {
        BeginPainter();
        if (Lag.Shift.X != 0 || Lag.Shift.Y != 0) {
            Painter.translate(Lag.Shift.X, Lag.Shift.Y);
            Lag.Shift = TPoint{0, 0};
        }
        if (Lag.ClipDirty) SetPainterClip();
    }

    // Always a clip (never setClipping(false): Qt's raster engine then ignores a region set
    // later). Two rectangles meet without a region made for their intersection.
    void ApplyClip() {
        Shape.OfBoxes = OwnerClip.rectCount() <= 1 && (!HasUserClip || UserClip.rectCount() <= 1);
        if (Shape.OfBoxes) {
            Shape.Box =
                HasUserClip ? OwnerClip.boundingRect() & UserClip.boundingRect() : OwnerClip.boundingRect();
            Shape.IsBox = true;
        } else {
            const QRegion C = Clip();
            Shape.Box = C.boundingRect();
            Shape.IsBox = C.rectCount() <= 1;
        }
        Lag.ClipDirty = true;
    }
    void SetPainterClip() {
        Lag.ClipDirty = false;
        if (!Shape.OfBoxes) {
            Painter.setClipRegion(Clip());
            Applied.Drop();
            return;
        }
        const QRect OnDevice = Shape.Box.isEmpty() ? QRect() : Shape.Box.translated(Origin.X, Origin.Y);
        if (Plain.Now && Applied.Known && OnDevice == Applied.Box) return;
        if (Shape.Box.isEmpty())
            Painter.setClipRegion(QRegion());
        else
            Painter.setClipRect(Shape.Box);
        Applied.Known = true;
        Applied.Box = OnDevice;
    }

    // Fills Area (canvas coordinates) with a colour straight in a 32-bit picture, what the
    // painter's fill writes there; false when the painter must fill (no colour, say). Called for
    // every cell and line of a grid: the rectangles are cut in plain numbers.
    bool WriteFill(const QRect& Area, TColor Color) {
        if (!Image || MirrorWidth != 0 || Color == clNone || !Area.isValid() || !Has32BitPixels(*Image))
            return false;
        if (Shape.IsBox) {
            WriteFillWithin(Area, Shape.Box, Color);
        } else if (Shape.Box.intersects(Area)) {
            // A clip of several rectangles (a window drawing round the windows inside it): each
            // part filled alone, not span by span through the painter.
            for (const QRect& Part : Clip())
                if (Part.intersects(Area)) WriteFillWithin(Area, Part, Color);
        }
        return true;
    }
    void WriteFillWithin(const QRect& Area, const QRect& Within, TColor Color) {
        // Inclusive edges on the picture: the area within the clip, moved by the origin, within
        // the picture.
        const int Left = std::max(Area.left(), Within.left()) + Origin.X;
        const int Top = std::max(Area.top(), Within.top()) + Origin.Y;
        const int Right = std::min(Area.right(), Within.right()) + Origin.X;
        const int Bottom = std::min(Area.bottom(), Within.bottom()) + Origin.Y;
        const int L = std::max(Left, 0), T = std::max(Top, 0);
        const int R = std::min(Right, Image->width() - 1), B = std::min(Bottom, Image->height() - 1);
        if (L <= R && T <= B) FillPixels(*Image, QRect(QPoint(L, T), QPoint(R, B)), QtRgb(Color));
    }
    // Gives the painter the canvas's clip again after a drawing call narrowed it.
    void RestoreClip() {
        Applied.Drop();
        ApplyClip();
    }

    // Takes a run into the held text; false when it must be drawn now (Cut: the rectangle the
    // run is clipped to besides the canvas's clip, canvas coordinates).
    // The rectangle of the clip (on the device) that holds all of Ink within Cut (on the
    // device, null for none), empty when none does: a clip of several rectangles (a window round
    // the windows inside it) draws a run lying wholly in one of them as that rectangle would.
    QRect ClipPartAround(const QRect& Ink, const QRect* Cut) const {
        const QRect Box = Shape.Box.translated(Origin.X, Origin.Y);
        if (Shape.IsBox) return Box;
        const QRect Drawn = Cut ? Ink & *Cut : Ink;
        if (!Box.contains(Drawn)) return QRect();
        for (const QRect& Part : Clip()) {
            const QRect OnDevice = Part.translated(Origin.X, Origin.Y);
            if (OnDevice.contains(Drawn)) return OnDevice;
        }
        return QRect();
    }

    bool HoldText(TFontEngine& E, int X, int Y, const Char* Text, int Count, const int* Dx,
                  const QColor& Color, bool Antialiased, const QRect* Cut) {
        if (!Held.Allowed || !Plain.Now) return false;
        std::lock_guard<std::recursive_mutex> Guard(E.Lock);
        const TGlyphLayout& L = LayOutGlyphs(E, X, Y, Text, Count, Dx, QPoint(Origin.X, Origin.Y));
        const int Slot = L.OnlySlot();
        if (Slot < 0 || L.Ink.isEmpty()) return false;
        const QRect CutOnDevice = Cut ? Cut->translated(Origin.X, Origin.Y) : QRect();
        QRect Allowed = ClipPartAround(L.Ink, Cut ? &CutOnDevice : nullptr);
        if (Cut) Allowed &= CutOnDevice;
        if (!Allowed.contains(L.Ink)) return false;
        const QRawFont& Font = E.Fonts[size_t(Slot)];
        if (HeldText == this &&
            (Held.Color != Color || Held.Antialiased != Antialiased || !(Held.Font == Font)))
            FlushText();
        if (HeldText != this) {
            Held.Font = Font;
            Held.Engine = &E;
            Held.Slot = Slot;
            Held.Color = Color;
            Held.Antialiased = Antialiased;
            HeldText = this;
        }
        Held.Glyphs.append(L.Glyphs[size_t(Slot)]);
        Held.Positions.append(L.Positions[size_t(Slot)]);
        Held.Ink |= L.Ink;
        return true;
    }

    // Into a plain picture antialiased glyphs are written directly (BlitGlyphs), the same pixels
    // without the toolkit's work for each glyph; false where the painter must draw them.
    // Positions lie on the device as held text's do; Clip is on the device.
    bool WriteGlyphs(TFontEngine& E, int Slot, const QList<quint32>& Glyphs, const QList<QPointF>& Positions,
                     const QColor& Color, const QRect& Clip) {
        const QTransform Moved = SyncedTransform();
        return Image && MirrorWidth == 0 && Moved.type() <= QTransform::TxTranslate &&
               Moved.dx() == std::floor(Moved.dx()) && Moved.dy() == std::floor(Moved.dy()) &&
               BlitGlyphs(*Image, E, Slot, Glyphs, Positions,
                          QPoint(int(Moved.dx()) - Origin.X, int(Moved.dy()) - Origin.Y), Color, Clip);
    }

    // Draws a run now the way WriteGlyphs does, when the canvas is a plain picture clipped to a
    // box or the run lies in one rectangle of its clip (Cut: the rectangle the run is clipped
    // to besides the canvas's clip).
    bool WriteText(TFontEngine& E, int X, int Y, const Char* Text, int Count, const int* Dx,
                   const QColor& Color, const QRect* Cut) {
        if (!Image || !Plain.Now) return false;
        std::lock_guard<std::recursive_mutex> Guard(E.Lock);
        const TGlyphLayout& L = LayOutGlyphs(E, X, Y, Text, Count, Dx, QPoint(Origin.X, Origin.Y));
        const int Slot = L.OnlySlot();
        if (Slot < 0) return false;
        const QRect CutOnDevice = Cut ? Cut->translated(Origin.X, Origin.Y) : QRect();
        QRect Allowed = ClipPartAround(L.Ink, Cut ? &CutOnDevice : nullptr);
        if (Allowed.isEmpty()) return false;
        if (Cut) Allowed &= CutOnDevice;
        return WriteGlyphs(E, Slot, L.Glyphs[size_t(Slot)], L.Positions[size_t(Slot)], Color, Allowed);
    }

    void FlushText() {
        if (HeldText != this) return;
        HeldText = nullptr;
        const auto Ready = [this] {
            Sync();
            Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            Painter.setRenderHint(QPainter::TextAntialiasing, Held.Antialiased);
        };
        const bool WasUnbegun = Unbegun;
        if (!WasUnbegun) Ready();
        // Each run lay inside the clip it came under: a clip round all of them draws them the same.
        const bool Inside = Shape.IsBox && Shape.Box.translated(Origin.X, Origin.Y).contains(Held.Ink);
        const bool Direct = Held.Antialiased && Held.Engine &&
                            WriteGlyphs(*Held.Engine, Held.Slot, Held.Glyphs, Held.Positions, Held.Color,
                                        Inside ? Shape.Box.translated(Origin.X, Origin.Y) : Held.Ink);
        if (Direct && WasUnbegun) SetTextHint(Held.Antialiased);
        if (!Direct) {
            if (WasUnbegun) Ready();
            if (!Inside) Painter.setClipRect(Held.Ink.translated(-Origin.X, -Origin.Y));
            DrawGlyphList(Painter, Held.Font, Held.Glyphs, Held.Positions, Held.Color,
                          QPointF(-Origin.X, -Origin.Y));
            if (!Inside) RestoreClip();
        }
        Held.Drop();
    }

    // Mirrors or unmirrors across Width (0: no mirror). The clips and the device area keep their
    // pixels: in canvas coordinates they mirror with the drawing.
    void SetMirror(int Width) {
        Width = std::max(Width, 0);
        if (Width == MirrorWidth) return;
        FlushText();
        Sync();
        const auto Flip = [](const QRegion& R, int Across) {
            QRegion Out;
            for (const QRect& Box : R)
                Out += QRect(Across - Box.x() - Box.width(), Box.y(), Box.width(), Box.height());
            return Out;
        };
        const auto FlipAll = [&](int Across) {
            OwnerClip = Flip(OwnerClip, Across);
            UserClip = Flip(UserClip, Across);
            DeviceArea = QRect(Across - DeviceArea.x() - DeviceArea.width(), DeviceArea.y(),
                               DeviceArea.width(), DeviceArea.height());
        };
        if (MirrorWidth != 0) {
            Painter.scale(-1, 1);
            Painter.translate(-MirrorWidth, 0);
            FlipAll(MirrorWidth);
            Plain.Now = Plain.Unmirrored;
        }
        if (Width != 0) {
            Painter.translate(Width, 0);
            Painter.scale(-1, 1);
            FlipAll(Width);
            Plain.Unmirrored = Plain.Now;
            Plain.Now = false; // held text and the applied-clip shortcut assume a plain translation
        }
        MirrorWidth = Width;
        Applied.Drop();
        ApplyClip();
    }
    // Where a rectangle of canvas coordinates lies on the device.
    QRect ToDevice(const QRect& R) {
        if (MirrorWidth == 0) return R.translated(Origin.X, Origin.Y);
        Sync();
        return Painter.transform().mapRect(QRectF(R)).toAlignedRect();
    }

    void Bind(QPaintDevice* ADevice, TPoint AOrigin, const TRect* AClip, const QRegion* Within = nullptr) {
        Release();
        FlushHeldText(); // another canvas's text on the device comes before what this one draws
        if (!ADevice || ADevice->width() <= 0 || ADevice->height() <= 0) return;
        // A canvas holding the picture unbegun begins now, as it would have at its own bind, so
        // that this one finds the picture painted as before.
        const bool Picture = ADevice->devType() == QInternal::Image;
        if (Picture) BeginOn(ADevice);
        const bool Later = Picture && !ADevice->paintingActive();
        if (!Later && !Painter.begin(ADevice)) return;
        Device = ADevice;
        Image = ADevice->devType() == QInternal::Image ? static_cast<QImage*>(ADevice) : nullptr;
        Origin = AOrigin;
        WindowOrg = TPoint{0, 0};
        DeviceArea = QRect(-AOrigin.X, -AOrigin.Y, ADevice->width(), ADevice->height());
        OwnerClip = QRegion(DeviceArea);
        if (AClip) OwnerClip &= QRect(AClip->Left, AClip->Top, AClip->Width(), AClip->Height());
        if (Within) OwnerClip &= Within->translated(-AOrigin.X, -AOrigin.Y);
        if (Later) {
            Unbegun = true;
            std::lock_guard<std::mutex> Guard(UnbegunLock);
            UnbegunCanvases.push_back(this);
        } else {
            Painter.translate(AOrigin.X, AOrigin.Y);
        }
        Plain.Now = true;
        Applied.Drop();
        Lag.Drop();
        ApplyClip();
    }

    void Release() {
        FlushText();
        Held.Allowed = false;
        if (Unbegun) {
            Unbegun = false;
            UnbegunTextHint = -1;
            std::lock_guard<std::mutex> Guard(UnbegunLock);
            std::erase(UnbegunCanvases, this);
        }
        if (Painter.isActive()) Painter.end();
        Device = nullptr;
        Image = nullptr;
        MirrorWidth = 0;
        PicturesUpright = false;
        Plain.Now = false;
        Applied.Drop();
        Lag.Drop();
        HasUserClip = false;
        UserClip = QRegion();
    }
};

namespace {

QRect QR(const TRect& R) {
    return QRect(R.Left, R.Top, R.Width(), R.Height());
}

// The same, cut to the reach of any picture (2^29 pixels each way) first: a rectangle reaching
// further may be wider than an int can tell.
QRect QRWithinReach(const TRect& R) {
    const auto Near = [](int V) { return std::clamp(V, -(1 << 29), 1 << 29); };
    return QR(TRect(Near(R.Left), Near(R.Top), Near(R.Right), Near(R.Bottom)));
}

TRect Normalized(int X1, int Y1, int X2, int Y2) {
    return {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
}

// The composition of a pen mode; pmBlack and pmWhite copy their colour, pmNop draws nothing.
QPainter::CompositionMode PenComposition(TPenMode Mode) {
    switch (Mode) {
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmNotCopy:
        return QPainter::RasterOp_NotSource;
    case pmMergePenNot:
        return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot:
        return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen:
        return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen:
        return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge:
        return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask:
        return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

QColor PenColor(const TPen* Pen) {
    if (Pen->Mode() == pmBlack) return QColor(0, 0, 0);
    if (Pen->Mode() == pmWhite) return QColor(255, 255, 255);
    return QtColor(Pen->Color());
}

// Cosmetic pen patterns in pixels (on, off, on, off...).
const std::vector<int>& PenPattern(TPenStyle Style) {
    static const std::vector<int> Solid, Dash{18, 6}, Dot{3, 3}, DashDot{9, 6, 3, 6},
        DashDotDot{9, 3, 3, 3, 3, 3}, Alternate{1, 1};
    switch (Style) {
    case psDash:
        return Dash;
    case psDot:
        return Dot;
    case psDashDot:
        return DashDot;
    case psDashDotDot:
        return DashDotDot;
    case psAlternate:
        return Alternate;
    default:
        return Solid;
    }
}

// The pixels of a one-pixel line from (X1, Y1) towards (X2, Y2), the end point left out.
void AddLinePixels(int X1, int Y1, int X2, int Y2, std::vector<QPoint>& Out) {
    const int DX = std::abs(X2 - X1), DY = std::abs(Y2 - Y1);
    const int SX = X1 < X2 ? 1 : -1, SY = Y1 < Y2 ? 1 : -1;
    int Err = DX - DY;
    int X = X1, Y = Y1;
    while (X != X2 || Y != Y2) {
        Out.push_back(QPoint(X, Y));
        const int E2 = 2 * Err;
        if (E2 > -DY) {
            Err -= DY;
            X += SX;
        }
        if (E2 < DX) {
            Err += DX;
            Y += SY;
        }
    }
}

// Cuts the segment to Box (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(double& X1, double& Y1, double& X2, double& Y2, const QRectF& Box) {
    const double DX = X2 - X1, DY = Y2 - Y1;
    double T0 = 0, T1 = 1;
    const double P[4] = {-DX, DX, -DY, DY};
    const double Q[4] = {X1 - Box.left(), Box.right() - X1, Y1 - Box.top(), Box.bottom() - Y1};
    for (int I = 0; I < 4; ++I) {
        if (P[I] == 0) {
            if (Q[I] < 0) return false;
            continue;
        }
        const double T = Q[I] / P[I];
        if (P[I] < 0)
            T0 = std::max(T0, T);
        else
            T1 = std::min(T1, T);
        if (T0 > T1) return false;
    }
    X2 = X1 + T1 * DX;
    Y2 = Y1 + T1 * DY;
    X1 = X1 + T0 * DX;
    Y1 = Y1 + T0 * DY;
    return true;
}

// The same for any length: a very long line is first cut to the area that can be drawn on
// (Box), so that its pixels cost what the visible part costs.
void AddLinePoints(int X1, int Y1, int X2, int Y2, std::vector<QPoint>& Out, const QRect& Box) {
    const Int64 Length = std::max(std::abs(Int64(X2) - X1), std::abs(Int64(Y2) - Y1));
    if (Length <= 4096) {
        AddLinePixels(X1, Y1, X2, Y2, Out);
        return;
    }
    double A = X1, B = Y1, C = X2, D = Y2;
    if (!ClipSegment(A, B, C, D, QRectF(Box).adjusted(-2, -2, 2, 2))) return;
    const int NX1 = int(std::lround(A)), NY1 = int(std::lround(B)), NX2 = int(std::lround(C)),
              NY2 = int(std::lround(D));
    AddLinePixels(NX1, NY1, NX2, NY2, Out);
    if (NX2 != X2 || NY2 != Y2) Out.push_back(QPoint(NX2, NY2)); // the real end lies beyond
}

QBrush MakeBrush(const TBrush* Brush) {
    if (Brush->Bitmap() && !Brush->Bitmap()->Empty()) return QBrush(BitmapToQImage(Brush->Bitmap()));
    const QColor C = QtColor(Brush->Color());
    switch (Brush->Style()) {
    case bsClear:
        return QBrush(Qt::NoBrush);
    case bsHorizontal:
        return QBrush(C, Qt::HorPattern);
    case bsVertical:
        return QBrush(C, Qt::VerPattern);
    case bsFDiagonal:
        return QBrush(C, Qt::FDiagPattern);
    case bsBDiagonal:
        return QBrush(C, Qt::BDiagPattern);
    case bsCross:
        return QBrush(C, Qt::CrossPattern);
    case bsDiagCross:
        return QBrush(C, Qt::DiagCrossPattern);
    default:
        return QBrush(C);
    }
}

bool BrushVisible(const TBrush* Brush) {
    return Brush->Style() != bsClear || Brush->Bitmap();
}

// A wide or geometric pen for Qt's own outlines.
QPen MakeQPen(const TPen* Pen) {
    if (Pen->Style() == psClear || Pen->Mode() == pmNop) return QPen(Qt::NoPen);
    QPen P(PenColor(Pen), Pen->Width());
    if (Pen->Width() > 1) {
        P.setCapStyle(Qt::RoundCap);
        P.setJoinStyle(Qt::RoundJoin);
    } else {
        P.setCapStyle(Qt::FlatCap);
        P.setJoinStyle(Qt::MiterJoin);
        const std::vector<int>& Pattern = PenPattern(Pen->Style());
        if (!Pattern.empty()) P.setDashPattern(QList<qreal>(Pattern.begin(), Pattern.end()));
    }
    return P;
}

// Composition and colour of a copy mode that takes its source from an image.
QPainter::CompositionMode CopyComposition(TCopyMode Mode) {
    switch (Mode) {
    case cmSrcAnd:
        return QPainter::RasterOp_SourceAndDestination;
    case cmSrcPaint:
        return QPainter::RasterOp_SourceOrDestination;
    case cmSrcInvert:
        return QPainter::RasterOp_SourceXorDestination;
    case cmNotSrcCopy:
        return QPainter::RasterOp_NotSource;
    case cmSrcErase:
        return QPainter::RasterOp_SourceAndNotDestination;
    case cmNotSrcErase:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case cmMergePaint:
        return QPainter::RasterOp_NotSourceOrDestination;
    default:
        return QPainter::CompositionMode_Source;
    }
}

} // namespace

// Draws an image into Dest with a copy mode: the modes without a source fill Dest instead.
void BlitImage(TCanvas* Canvas, QPainter& P, const QRect& Dest, const QImage& Source, TCopyMode Mode) {
    switch (Mode) {
    case cmBlackness:
        P.setCompositionMode(QPainter::CompositionMode_Source);
        P.fillRect(Dest, QColor(0, 0, 0));
        break;
    case cmWhiteness:
        P.setCompositionMode(QPainter::CompositionMode_Source);
        P.fillRect(Dest, QColor(255, 255, 255));
        break;
    case cmDstInvert:
        P.setCompositionMode(QPainter::RasterOp_NotDestination);
        P.fillRect(Dest, QColor(255, 255, 255));
        break;
    case cmPatCopy:
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        P.fillRect(Dest, MakeBrush(Canvas->Brush()));
        break;
    case cmPatInvert:
        P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        P.fillRect(Dest, MakeBrush(Canvas->Brush()));
        break;
    case cmMergeCopy:
        P.setCompositionMode(QPainter::CompositionMode_Source);
        P.drawImage(Dest, Source);
        P.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        P.fillRect(Dest, MakeBrush(Canvas->Brush()));
        break;
    default:
        P.setCompositionMode(CopyComposition(Mode));
        P.drawImage(Dest, Source);
        break;
    }
    P.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- Binding -------------------------------------------------------------------------------------

void BindCanvas(TCanvas* Canvas, QPaintDevice* Device, TPoint Origin, const TRect* Clip,
                const QRegion* Within) {
    TCanvasPrivate::Of(Canvas).Bind(Device, Origin, Clip, Within);
}

void BindScaledCanvas(TCanvas* Canvas, QPaintDevice* Device, QPointF Origin, qreal ScaleX, qreal ScaleY,
                      const QRect& DeviceClip, const TRect& LogicalClip) {
    TCanvasPrivate& D = TCanvasPrivate::Of(Canvas);
    D.Release();
    if (!Device || Device->width() <= 0 || Device->height() <= 0 || ScaleX <= 0 || ScaleY <= 0) return;
    if (!D.Painter.begin(Device)) return;
    D.Device = Device;
    D.Image = nullptr; // logical units are not pixels: nothing to read or set one by one
    D.Origin = TPoint{int(Origin.x()), int(Origin.y())};
    D.WindowOrg = TPoint{0, 0};
    D.Painter.translate(Origin);
    D.Painter.scale(ScaleX, ScaleY);
    // What the device and its owner allow, in logical units (rounded outwards).
    const QRectF Allowed = D.Painter.transform().inverted().mapRect(
        QRectF(DeviceClip & QRect(0, 0, Device->width(), Device->height())));
    D.DeviceArea = Allowed.toAlignedRect();
    D.OwnerClip = QRegion(D.DeviceArea) &
                  QRect(LogicalClip.Left, LogicalClip.Top, LogicalClip.Width(), LogicalClip.Height());
    D.ApplyClip();
}

void ReleaseCanvas(TCanvas* Canvas) {
    TCanvasPrivate::Of(Canvas).Release();
}

void HoldCanvasText(TCanvas* Canvas) {
    TCanvasPrivate& D = TCanvasPrivate::Of(Canvas);
    D.Held.Allowed = D.Device != nullptr;
}

void FlushHeldText() {
    if (HeldText) HeldText->FlushText();
}

void BeginCanvasPainters(QPaintDevice* Device) {
    TCanvasPrivate::BeginOn(Device);
}

QPaintDevice* CanvasDevice(TCanvas* Canvas) {
    return TCanvasPrivate::Of(Canvas).Device;
}

QImage* CanvasImage(TCanvas* Canvas) {
    FlushHeldText();
    return TCanvasPrivate::Of(Canvas).Image;
}

TPoint CanvasOrigin(TCanvas* Canvas) {
    return TCanvasPrivate::Of(Canvas).Origin;
}

QRect CanvasDeviceClip(TCanvas* Canvas) {
    TCanvasPrivate& D = TCanvasPrivate::Of(Canvas);
    if (!D.Device) return QRect();
    return D.ToDevice(D.Shape.Box);
}

namespace {
// The painter once held text is drawn (all of it without Area, else what Area meets).
QPainter* SyncedPainter(TCanvas* Canvas, const QRect* Area) {
    TCanvasPrivate::FlushFor(Canvas, Area);
    TCanvasPrivate& D = TCanvasPrivate::Of(Canvas);
    if (!D.Device) Canvas->ClipRect(); // binds or raises
    D.Sync();
    return &D.Painter;
}
} // namespace

QPainter* CanvasPainter(TCanvas* Canvas) {
    return SyncedPainter(Canvas, nullptr);
}

QPainter* CanvasPainterFor(TCanvas* Canvas, const QRect& Area) {
    return SyncedPainter(Canvas, &Area);
}

QPainter& BeginCanvasDrawing(TCanvas* Canvas) {
    return TCanvasPrivate::Begin(Canvas);
}

void EndCanvasDrawing(TCanvas* Canvas) {
    TCanvasPrivate::End(Canvas);
}

void FillCheckered(TCanvas* Canvas, const TRect& R, TColor Colour) {
    QPainter& P = BeginCanvasDrawing(Canvas);
    P.save();
    P.fillRect(QRect(R.Left, R.Top, R.Width(), R.Height()), QBrush(QtColor(Colour), Qt::Dense4Pattern));
    P.restore();
    EndCanvasDrawing(Canvas);
}

// ---- TCanvas -----------------------------------------------------------------------------------

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()),
      FPriv(std::make_unique<TCanvasPrivate>()) {}

TCanvas::~TCanvas() {
    FPriv->Release();
}

void TCanvas::SetFont(TFont* Value) {
    FFont->Assign(Value);
}
void TCanvas::SetPen(TPen* Value) {
    FPen->Assign(Value);
}
void TCanvas::SetBrush(TBrush* Value) {
    FBrush->Assign(Value);
}

bool TCanvas::HandleAllocated() const {
    return FPriv->Device != nullptr;
}

void TCanvas::RequiredState() {
    if (!FPriv->Device) CreateHandle();
    if (!FPriv->Device) throw EInvalidOperation(u"Canvas does not allow drawing");
}

TRect TCanvas::ClipRect() {
    RequiredState();
    const QRect R = FPriv->Shape.Box;
    return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

void TCanvas::Lock() {
    FLock.lock();
    ++FLockCount;
}

void TCanvas::Unlock() {
    --FLockCount;
    FLock.unlock();
}

bool TCanvas::TryLock() {
    if (!FLock.try_lock()) return false;
    ++FLockCount;
    return true;
}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

void TCanvas::Refresh() {
    // An unbegun painter begins with it.
    if (FPriv->Device && !FPriv->Unbegun)
        FPriv->Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- Clipping ----------------------------------------------------------------------------------

void TCanvas::IntersectClipRect(const TRect& Rect) {
    RequiredState();
    TCanvasPrivate& D = *FPriv;
    D.UserClip = (D.HasUserClip ? D.UserClip : D.OwnerClip).intersected(QR(Rect));
    D.HasUserClip = true;
    D.ApplyClip();
}

void TCanvas::ExcludeClipRect(const TRect& Rect) {
    RequiredState();
    TCanvasPrivate& D = *FPriv;
    D.UserClip = (D.HasUserClip ? D.UserClip : D.OwnerClip).subtracted(QR(Rect));
    D.HasUserClip = true;
    D.ApplyClip();
}

void TCanvas::SelectClipRect(const TRect* Rect) {
    RequiredState();
    TCanvasPrivate& D = *FPriv;
    // The same rectangle again (a row's clip given back after each of its cells) changes nothing.
    if (Rect && D.HasUserClip && D.UserClip.rectCount() == 1 && D.UserClip.boundingRect() == QR(*Rect))
        return;
    D.HasUserClip = Rect != nullptr;
    D.UserClip = Rect ? QRegion(QR(*Rect)) : QRegion();
    D.ApplyClip();
}

TPoint TCanvas::WindowOrg() const {
    return FPriv->WindowOrg;
}

void TCanvas::SetWindowOrg(const TPoint& Value) {
    RequiredState();
    TCanvasPrivate& D = *FPriv;
    const int DX = Value.X - D.WindowOrg.X, DY = Value.Y - D.WindowOrg.Y;
    if (DX == 0 && DY == 0) return;
    D.WindowOrg = Value;
    // Everything kept in canvas coordinates moves with the origin (the other way on the device
    // while mirrored).
    D.Origin = TPoint{D.MirrorWidth != 0 ? D.Origin.X + DX : D.Origin.X - DX, D.Origin.Y - DY};
    D.DeviceArea.translate(DX, DY);
    D.OwnerClip.translate(DX, DY);
    D.UserClip.translate(DX, DY);
    D.Lag.Shift = TPoint{D.Lag.Shift.X - DX, D.Lag.Shift.Y - DY};
    D.ApplyClip();
}

// ---- Lines -------------------------------------------------------------------------------------

namespace {

// Draws a chain of one-pixel segments, each without its end point, in the pen's pattern; the
// gaps of a patterned pen take the brush colour unless the brush is clear.
void DrawThinChain(QPainter& P, const TPen* Pen, const TBrush* Brush, const TPoint* Points, int Count,
                   bool Closed, const QRect& Box) {
    static thread_local std::vector<QPoint> Pixels;
    Pixels.clear();
    for (int I = 0; I + 1 < Count; ++I)
        AddLinePoints(Points[I].X, Points[I].Y, Points[I + 1].X, Points[I + 1].Y, Pixels, Box);
    if (Closed && Count > 1)
        AddLinePoints(Points[Count - 1].X, Points[Count - 1].Y, Points[0].X, Points[0].Y, Pixels, Box);
    if (Pixels.empty()) return;
    P.setCompositionMode(PenComposition(Pen->Mode()));
    const std::vector<int>& Pattern = PenPattern(Pen->Style());
    if (Pattern.empty()) {
        P.setPen(QPen(PenColor(Pen), 1));
        DrawPixelPoints(P, Pixels.data(), int(Pixels.size()));
    } else {
        static thread_local std::vector<QPoint> On, Off;
        On.clear();
        Off.clear();
        size_t Phase = 0;
        int Left = Pattern[0];
        for (const QPoint& Pt : Pixels) {
            (Phase % 2 == 0 ? On : Off).push_back(Pt);
            if (--Left == 0) {
                Phase = (Phase + 1) % Pattern.size();
                Left = Pattern[Phase];
            }
        }
        if (!Off.empty() && Brush->Style() == bsSolid) {
            P.setPen(QPen(QtColor(Brush->Color()), 1));
            DrawPixelPoints(P, Off.data(), int(Off.size()));
        }
        P.setPen(QPen(PenColor(Pen), 1));
        if (!On.empty()) DrawPixelPoints(P, On.data(), int(On.size()));
    }
    P.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool PenVisible(const TPen* Pen) {
    return Pen->Style() != psClear && Pen->Mode() != pmNop;
}

} // namespace

void TCanvas::MoveTo(int X, int Y) {
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y) {
    const TPoint Points[2] = {FPenPos, {X, Y}};
    Polyline(Points, 2);
    FPenPos = {X, Y};
}

void TCanvas::Polyline(const TPoint* Points, int Count) {
    if (Count < 2) return;
    // A plain line along a row or a column (an editor's right edge, a grid's rule) is the fill
    // of its pixels, its end point left out: written straight into the picture when it can.
    if (Count == 2 && FPen->Width() == 1 && FPen->Style() == psSolid && FPen->Mode() == pmCopy &&
        (Points[0].X == Points[1].X) != (Points[0].Y == Points[1].Y) &&
        std::abs(Int64(Points[1].X) - Points[0].X) + std::abs(Int64(Points[1].Y) - Points[0].Y) <= 4096) {
        const int X1 = Points[0].X, Y1 = Points[0].Y, X2 = Points[1].X, Y2 = Points[1].Y;
        const QRect Area(QPoint(X1 < X2   ? X1
                                : X2 < X1 ? X2 + 1
                                          : X1,
                                Y1 < Y2   ? Y1
                                : Y2 < Y1 ? Y2 + 1
                                          : Y1),
                         QPoint(X1 < X2 ? X2 - 1 : X1, Y1 < Y2 ? Y2 - 1 : Y1));
        TCanvasPrivate::Begin(this, &Area, false);
        if (FPriv->WriteFill(Area, FPen->Color())) {
            TCanvasPrivate::End(this);
            return;
        }
        TCanvasPrivate::FlushFor(this, nullptr);
        FPriv->Sync();
        DrawThinChain(FPriv->Painter, FPen.get(), FBrush.get(), Points, Count, false, FPriv->Shape.Box);
        TCanvasPrivate::End(this);
        return;
    }
    QPainter& P = TCanvasPrivate::Begin(this);
    if (PenVisible(FPen.get())) {
        if (FPen->Width() == 1) {
            DrawThinChain(P, FPen.get(), FBrush.get(), Points, Count, false, FPriv->Shape.Box);
        } else {
            std::vector<QPoint> Q;
            for (int I = 0; I < Count; ++I)
                Q.push_back(QPoint(Points[I].X, Points[I].Y));
            P.setCompositionMode(PenComposition(FPen->Mode()));
            P.setPen(MakeQPen(FPen.get()));
            P.drawPolyline(Q.data(), Count);
            P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    TCanvasPrivate::End(this);
}

void TCanvas::Polygon(const TPoint* Points, int Count) {
    if (Count < 2) return;
    QPainter& P = TCanvasPrivate::Begin(this);
    std::vector<QPoint> Q;
    for (int I = 0; I < Count; ++I)
        Q.push_back(QPoint(Points[I].X, Points[I].Y));
    P.setCompositionMode(PenComposition(FPen->Mode()));
    if (BrushVisible(FBrush.get())) {
        P.setPen(Qt::NoPen);
        P.setBrush(MakeBrush(FBrush.get()));
        if (FPriv->MirrorWidth != 0) {
            // The toolkit gives a pixel whose centre lies on an edge to the edge's side on the
            // device: the shape is filled unmirrored in a picture of its own, which the mirror
            // then flips pixel for pixel.
            const QRect Box = QPolygon(QList<QPoint>(Q.begin(), Q.end())).boundingRect().adjusted(0, 0, 1, 1);
            QImage Shape(Box.size(), QImage::Format_ARGB32_Premultiplied);
            Shape.fill(Qt::transparent);
            QPainter Fill(&Shape);
            Fill.translate(-Box.topLeft());
            Fill.setPen(Qt::NoPen);
            Fill.setBrush(MakeBrush(FBrush.get()));
            Fill.drawPolygon(Q.data(), Count, Qt::OddEvenFill);
            Fill.end();
            P.drawImage(Box.topLeft(), Shape);
        } else {
            P.drawPolygon(Q.data(), Count, Qt::OddEvenFill);
        }
        P.setBrush(Qt::NoBrush);
    }
    if (PenVisible(FPen.get())) {
        if (FPen->Width() == 1) {
            DrawThinChain(P, FPen.get(), FBrush.get(), Points, Count, true, FPriv->Shape.Box);
        } else {
            P.setPen(MakeQPen(FPen.get()));
            P.drawPolygon(Q.data(), Count);
        }
    }
    P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    TCanvasPrivate::End(this);
}

// ---- Shapes ------------------------------------------------------------------------------------

namespace {

enum class TShape { Rectangle, RoundRect, Ellipse, Arc, Pie, Chord };

// Start and span in 1/16 degree of an arc from the radial through S to the one through E,
// counter-clockwise.
void ArcAngles(const QRectF& Box, int SX, int SY, int EX, int EY, int& Start, int& Span) {
    const QPointF C = Box.center();
    const double A1 = std::atan2(-(SY - C.y()), SX - C.x()) * 180 / M_PI;
    const double A2 = std::atan2(-(EY - C.y()), EX - C.x()) * 180 / M_PI;
    double S = A2 - A1;
    while (S <= 0)
        S += 360;
    Start = int(std::lround(A1 * 16));
    Span = int(std::lround(S * 16));
}

void DrawShape(TCanvas* Canvas, QPainter& P, TShape Shape, const TRect& R, int RX, int RY, int SX = 0,
               int SY = 0, int EX = 0, int EY = 0) {
    const TPen* Pen = Canvas->Pen();
    const TBrush* Brush = Canvas->Brush();
    const bool Outline = PenVisible(Pen);
    const int W = Pen->Width();
    // Windows fills a shape drawn without pen one pixel smaller; the outline of a one-pixel
    // pen covers the bounding box without its right and bottom edges.
    QRectF Box(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
    if (Outline && W > 1 && Pen->Style() == psInsideFrame)
        Box.adjust(W / 2.0 - 0.5, W / 2.0 - 0.5, -(W / 2.0 - 0.5), -(W / 2.0 - 0.5));
    if (Box.width() < 0 || Box.height() < 0) return;
    P.setCompositionMode(PenComposition(Pen->Mode()));
    P.setPen(Qt::NoPen);
    if (Shape == TShape::Rectangle && Outline && W == 1) {
        const QRect Box = TCanvasPrivate::Of(Canvas).Shape.Box;
        // Filled inside, framed pixel-exact (so that inverting modes touch each pixel once).
        if (BrushVisible(Brush) && R.Width() > 2 && R.Height() > 2)
            P.fillRect(QRect(R.Left + 1, R.Top + 1, R.Width() - 2, R.Height() - 2), MakeBrush(Brush));
        const TPoint Corners[4] = {
            {R.Left, R.Top}, {R.Right - 1, R.Top}, {R.Right - 1, R.Bottom - 1}, {R.Left, R.Bottom - 1}};
        if (R.Width() == 1 || R.Height() == 1) {
            const TPoint Line[2] = {
                Corners[0],
                {Corners[2].X + (R.Width() == 1 ? 0 : 1), Corners[2].Y + (R.Width() == 1 ? 1 : 0)}};
            DrawThinChain(P, Pen, Brush, Line, 2, false, Box);
        } else {
            DrawThinChain(P, Pen, Brush, Corners, 4, true, Box);
        }
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    P.setBrush(Shape == TShape::Arc ? QBrush(Qt::NoBrush) : MakeBrush(Brush));
    if (Outline) P.setPen(MakeQPen(Pen));
    int Start = 0, Span = 0;
    if (Shape >= TShape::Arc) ArcAngles(Box, SX, SY, EX, EY, Start, Span);
    switch (Shape) {
    case TShape::Rectangle:
        if (Outline)
            P.drawRect(Box);
        else
            P.fillRect(QRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1), P.brush());
        break;
    case TShape::RoundRect:
        P.drawRoundedRect(Box, RX / 2.0, RY / 2.0);
        break;
    case TShape::Ellipse:
        P.drawEllipse(Box);
        break;
    case TShape::Arc:
        P.drawArc(Box, Start, Span);
        break;
    case TShape::Pie:
        P.drawPie(Box, Start, Span);
        break;
    case TShape::Chord:
        P.drawChord(Box, Start, Span);
        break;
    }
    P.setBrush(Qt::NoBrush);
    P.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    QPainter& P = TCanvasPrivate::Begin(this);
    DrawShape(this, P, TShape::Rectangle, Normalized(X1, Y1, X2, Y2), 0, 0);
    TCanvasPrivate::End(this);
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
    QPainter& P = TCanvasPrivate::Begin(this);
    DrawShape(this, P, TShape::RoundRect, Normalized(X1, Y1, X2, Y2), X3, Y3);
    TCanvasPrivate::End(this);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    QPainter& P = TCanvasPrivate::Begin(this);
    DrawShape(this, P, TShape::Ellipse, Normalized(X1, Y1, X2, Y2), 0, 0);
    TCanvasPrivate::End(this);
}

void TCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    QPainter& P = TCanvasPrivate::Begin(this);
    DrawShape(this, P, TShape::Arc, Normalized(X1, Y1, X2, Y2), 0, 0, X3, Y3, X4, Y4);
    TCanvasPrivate::End(this);
}

void TCanvas::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    QPainter& P = TCanvasPrivate::Begin(this);
    DrawShape(this, P, TShape::Pie, Normalized(X1, Y1, X2, Y2), 0, 0, X3, Y3, X4, Y4);
    TCanvasPrivate::End(this);
}

void TCanvas::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    QPainter& P = TCanvasPrivate::Begin(this);
    DrawShape(this, P, TShape::Chord, Normalized(X1, Y1, X2, Y2), 0, 0, X3, Y3, X4, Y4);
    TCanvasPrivate::End(this);
}

void TCanvas::FillRect(const TRect& Rect) {
    const QRect Area = QRWithinReach(Rect);
    QPainter& P = TCanvasPrivate::Begin(this, &Area, false);
    if (!FPriv->Unbegun) P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (BrushVisible(FBrush.get()) && !Area.isEmpty()) {
        if (FBrush->Style() == bsSolid && !(FBrush->Bitmap() && !FBrush->Bitmap()->Empty())) {
            // A plain colour fills without a brush made for it (and the engine's brush state
            // left as it is), straight in the picture when it can.
            if (!FPriv->WriteFill(Area, FBrush->Color())) {
                FPriv->Sync();
                P.fillRect(Area, QtColor(FBrush->Color()));
            }
        } else {
            FPriv->Sync();
            const QBrush Brush = MakeBrush(FBrush.get());
            if (Brush.style() == Qt::SolidPattern) {
                P.fillRect(Area, Brush);
            } else {
                // A patterned fill is blended line by line, and the toolkit hands a run of 96
                // lines or more to other threads, which costs more than the fill: bands of
                // fewer lines.
                constexpr int Band = 64;
                for (int Top = Area.top(); Top <= Area.bottom(); Top += Band)
                    P.fillRect(QRect(Area.left(), Top, Area.width(), std::min(Band, Area.bottom() + 1 - Top)),
                               Brush);
            }
        }
    }
    TCanvasPrivate::End(this);
}

void TCanvas::FrameRect(const TRect& Rect) {
    QPainter& P = TCanvasPrivate::Begin(this);
    if (BrushVisible(FBrush.get()) && !Rect.IsEmpty()) {
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QBrush B = MakeBrush(FBrush.get());
        const int W = Rect.Width(), H = Rect.Height();
        P.fillRect(QRect(Rect.Left, Rect.Top, W, 1), B);
        if (H > 1) P.fillRect(QRect(Rect.Left, Rect.Bottom - 1, W, 1), B);
        if (H > 2) {
            P.fillRect(QRect(Rect.Left, Rect.Top + 1, 1, H - 2), B);
            if (W > 1) P.fillRect(QRect(Rect.Right - 1, Rect.Top + 1, 1, H - 2), B);
        }
    }
    TCanvasPrivate::End(this);
}

void TCanvas::DrawFocusRect(const TRect& Rect) {
    QPainter& P = TCanvasPrivate::Begin(this);
    if (!Rect.IsEmpty()) {
        // Every other pixel of the frame, each exactly once, inverted.
        // Only the visible part is walked: a huge rectangle costs what shows of it.
        const QRect Box = FPriv->Shape.Box;
        const int X0 = std::max(Rect.Left, Box.left()), X1 = std::min(Rect.Right, Box.right() + 1);
        const int Y0 = std::max(Rect.Top + 1, Box.top()), Y1 = std::min(Rect.Bottom - 1, Box.bottom() + 1);
        std::vector<QPoint> Dots;
        auto Add = [&](int X, int Y) {
            if ((Int64(X) - Rect.Left + Int64(Y) - Rect.Top) % 2 == 0) Dots.push_back(QPoint(X, Y));
        };
        for (int X = X0; X < X1; ++X)
            Add(X, Rect.Top);
        if (Rect.Height() > 1)
            for (int X = X0; X < X1; ++X)
                Add(X, Rect.Bottom - 1);
        for (int Y = Y0; Y < Y1; ++Y) {
            Add(Rect.Left, Y);
            if (Rect.Width() > 1) Add(Rect.Right - 1, Y);
        }
        P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        P.setPen(QPen(QColor(255, 255, 255), 1));
        DrawPixelPoints(P, Dots.data(), int(Dots.size()));
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    TCanvasPrivate::End(this);
}

// ---- Pixels ------------------------------------------------------------------------------------

TColor TCanvas::Pixels(int X, int Y) {
    FlushHeldText();
    RequiredState();
    TCanvasPrivate& D = *FPriv;
    if (!D.Image || !D.InClip(QPoint(X, Y))) return CLR_INVALID;
    const QPoint At = D.ToDevice(QRect(X, Y, 1, 1)).topLeft();
    return ColorFromQt(D.Image->pixel(At));
}

void TCanvas::SetPixels(int X, int Y, TColor Value) {
    // One pixel, written in place on a picture: held text elsewhere stays held.
    const QRect Area(X, Y, 1, 1);
    TCanvasPrivate::Begin(this, &Area, false);
    TCanvasPrivate& D = *FPriv;
    if (D.InClip(QPoint(X, Y))) D.PutPixel(X, Y, Value);
    TCanvasPrivate::End(this);
}

void TCanvas::SetPatternPixels(const TRect& Rect, const Byte Rows[8], TPoint Origin, TColor Value) {
    if (Rect.IsEmpty()) return;
    const QRect Area = QRWithinReach(Rect);
    TCanvasPrivate::Begin(this, &Area, false); // what goes through the painter syncs it (PutPixel)
    TCanvasPrivate& D = *FPriv;
    // Upright, the pattern is read where the pixel lies unmirrored.
    const bool Upright = D.MirrorWidth != 0 && D.PicturesUpright;
    const auto Clear = [&](int X, int Y) {
        const int Across = Upright ? MirroredX(X, D.MirrorWidth) : X;
        return ((Rows[(Y + Origin.Y) & 7] >> (7 - ((Across + Origin.X) & 7))) & 1) == 0;
    };
    // The run cut to what can be drawn first: a run may be far longer than any picture is wide
    // (a line down a tree of a million rows), longer than a width can even be told.
    const QRect Limit = D.Shape.Box & D.DeviceArea;
    TRect Cut;
    const bool Any = !Limit.isEmpty() &&
                     IntersectRect(Cut, Rect, Bounds(Limit.x(), Limit.y(), Limit.width(), Limit.height()));
    if (!Any) {
        // Nothing of the run lies where the canvas draws.
    } else if (D.Shape.IsBox && D.MirrorWidth == 0 && D.Image && Has32BitPixels(*D.Image)) {
        // Straight into the rows of a 32-bit picture, what setPixel writes for an opaque colour.
        const QRect Area = QR(Cut);
        const QRgb Pixel = QtRgb(Value) | 0xFF000000u;
        uchar* Bits = D.Image->bits(); // detaches once, not once per row
        const qsizetype Stride = D.Image->bytesPerLine();
        if (Area.width() == 1) {
            // A vertical line: one bit of each pattern row.
            const int Shift = 7 - ((Area.left() + Origin.X) & 7);
            uchar* At = Bits + (Area.top() + D.Origin.Y) * Stride + (Area.left() + D.Origin.X) * 4;
            for (int Y = Area.top(); Y <= Area.bottom(); ++Y, At += Stride)
                if (((Rows[(Y + Origin.Y) & 7] >> Shift) & 1) == 0) *reinterpret_cast<QRgb*>(At) = Pixel;
        } else {
            for (int Y = Area.top(); Y <= Area.bottom(); ++Y) {
                auto* Line = reinterpret_cast<QRgb*>(Bits + (Y + D.Origin.Y) * Stride) + D.Origin.X;
                const unsigned Bits8 = Rows[(Y + Origin.Y) & 7];
                for (int X = Area.left(); X <= Area.right(); ++X)
                    if (((Bits8 >> (7 - ((X + Origin.X) & 7))) & 1) == 0) Line[X] = Pixel;
            }
        }
    } else {
        for (int Y = Cut.Top; Y < Cut.Bottom; ++Y)
            for (int X = Cut.Left; X < Cut.Right; ++X)
                if (Clear(X, Y) && D.InClip(QPoint(X, Y))) D.PutPixel(X, Y, Value);
    }
    TCanvasPrivate::End(this);
}

// ---- Text --------------------------------------------------------------------------------------

TSize TCanvas::TextExtent(const String& Text) {
    TFontEngine& E = *FFont->Engine();
    return {E.TextWidth(Text.data(), int(Text.size())), E.Metric.tmHeight};
}

bool TCanvas::GetTextMetrics(TTextMetric& Metric) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    Metric = FFont->Engine()->Metric;
    Metric.tmUnderlined = FFont->Style().Contains(fsUnderline) ? 1 : 0;
    Metric.tmStruckOut = FFont->Style().Contains(fsStrikeOut) ? 1 : 0;
    Metric.tmCharSet = FFont->Charset();
    return true;
}

bool TCanvas::GetCharABCWidths(Char First, Char Last, TABC* ABC) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || Last < First) return false;
    TFontEngine& E = *FFont->Engine();
    for (char32_t C = First; C <= Last; ++C)
        ABC[C - First] = E.ABCWidths(C);
    return true;
}

void TCanvas::ExtTextOut(int X, int Y, int Options, const TRect* Rect, const Char* Text, int Count,
                         const int* Dx) {
    TFontEngine& E = *FFont->Engine();
    int Width = 0;
    if (Dx)
        for (int I = 0; I < Count; ++I)
            Width += Dx[I];
    else
        Width = E.TextWidth(Text, Count);
    TextRun(E, X, Y, Options, Rect, Text, Count, Dx, Width);
}

void ExtTextOutOfWidth(TCanvas* Canvas, int X, int Y, int Options, const TRect* Rect, const Char* Text,
                       int Count, int Width) {
    Canvas->TextRun(*Canvas->Font()->Engine(), X, Y, Options, Rect, Text, Count, nullptr, Width);
}

TUnmirroredInside::TUnmirroredInside(QPainter& P, bool On, int X, int Width) : Painter(P), Active(On) {
    if (!Active) return;
    Painter.save();
    Painter.translate(2 * X + Width, 0);
    Painter.scale(-1, 1);
}

TUnmirroredInside::~TUnmirroredInside() {
    if (Active) Painter.restore();
}

bool KeepsPicturesUpright(const TCanvas* Canvas) {
    return Canvas->Mirrored() && Canvas->PicturesUpright();
}

void TCanvas::SetMirrorWidth(int Width) {
    RequiredState();
    FPriv->SetMirror(Width);
}

int TCanvas::MirrorWidth() const {
    return FPriv->MirrorWidth;
}

void TCanvas::SetPicturesUpright(bool Upright) {
    FPriv->PicturesUpright = Upright;
}

bool TCanvas::PicturesUpright() const {
    return FPriv->PicturesUpright;
}

void TCanvas::TextRun(TFontEngine& E, int X, int Y, int Options, const TRect* Rect, const Char* Text,
                      int Count, const int* Dx, int Width) {
    const bool Rotated = FFont->Orientation() % 3600 != 0;
    const bool Opaque = (Options & ETO_OPAQUE) && Rect && !Rect->IsEmpty();
    // Clipping costs a clip change: upright text whose cells stay inside the rectangle does
    // without (italics lean out of their cells).
    const QRect Cell(X, Y, std::max(Width, 0), E.Metric.tmHeight);
    const bool Clipped = (Options & ETO_CLIPPED) && Rect &&
                         (Rotated || FFont->Style().Contains(fsItalic) || !QR(*Rect).contains(Cell));
    const bool Filled = (Options & ETO_OPAQUE) && Rect && !Rotated && QR(*Rect).contains(Cell);
    const bool CellFill = FBrush->Style() != bsClear && Width != 0 && !Filled;
    // What the run fills before its glyphs (text held back elsewhere stays held).
    QRect Area;
    if (Opaque) Area = QR(*Rect);
    if (CellFill) Area |= Cell;
    QPainter& P = TCanvasPrivate::Begin(this, Rotated ? nullptr : &Area, false);
    if (!FPriv->Unbegun) P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor Back = QtColor(FBrush->Color());
    auto Fill = [&](const QRect& R) {
        if (FPriv->WriteFill(R, FBrush->Color())) return;
        FPriv->Sync();
        P.fillRect(R, Back);
    };
    if (Opaque) Fill(QR(*Rect));
    const bool Underline = FFont->Style().Contains(fsUnderline),
               StrikeOut = FFont->Style().Contains(fsStrikeOut);
    const bool Antialiased = FFont->Quality() != fqNonAntialiased;
    // Only text on what is already there is held: runs that fill behind themselves mostly lie
    // side by side (an editor's tokens), and the next one's fill would draw this one at once.
    if (Count > 0 && !Rotated && !Underline && !StrikeOut && !Opaque && !CellFill) {
        const QRect Cut = Clipped ? QR(*Rect) : QRect();
        if (FPriv->HoldText(E, X, Y, Text, Count, Dx, QtColor(FFont->Color()), Antialiased,
                            Clipped ? &Cut : nullptr)) {
            TCanvasPrivate::End(this);
            return;
        }
        FPriv->FlushText();
        if (!FPriv->Unbegun) FPriv->Sync();
        // Text that cannot wait (cut by its rectangle, say) goes straight into the picture as
        // the runs below do.
        if (Antialiased &&
            FPriv->WriteText(E, X, Y, Text, Count, Dx, QtColor(FFont->Color()), Clipped ? &Cut : nullptr)) {
            TCanvasPrivate::End(this);
            return;
        }
        FPriv->Sync();
        if (Clipped) P.setClipRect(Cut, Qt::IntersectClip);
        P.setRenderHint(QPainter::TextAntialiasing, Antialiased);
        const TUnmirroredInside Upright(P, FPriv->MirrorWidth != 0, X, Width);
        DrawGlyphs(P, E, X, Y, Text, Count, Dx, QtColor(FFont->Color()), false, false);
        if (Clipped) FPriv->RestoreClip();
        TCanvasPrivate::End(this);
        return;
    }
    FPriv->FlushText();
    // The painter is made ready (begun, clipped) only for what it draws: a run whose cell fill
    // and glyphs go straight into the picture (an editor's tokens) leaves it as it was.
    const QRect Cut = Clipped ? QR(*Rect) : QRect();
    bool Ready = false;
    const auto Painter = [&]() -> QPainter& {
        if (!Ready) {
            Ready = true;
            FPriv->Sync();
            if (Clipped) P.setClipRect(Cut, Qt::IntersectClip);
            P.setRenderHint(QPainter::TextAntialiasing, Antialiased);
        }
        return P;
    };
    int TX = X, TY = Y;
    if (Rotated) {
        Painter().save();
        P.translate(X, Y);
        P.rotate(-FFont->Orientation() / 10.0);
        TX = TY = 0;
    }
    if (CellFill && (Clipped || Rotated || !FPriv->WriteFill(Cell, FBrush->Color())))
        Painter().fillRect(QRect(TX, TY, Width, E.Metric.tmHeight), Back);
    if (Count > 0 && !Rotated && !Underline && !StrikeOut && Antialiased &&
        FPriv->WriteText(E, X, Y, Text, Count, Dx, QtColor(FFont->Color()), Clipped ? &Cut : nullptr)) {
        // Written straight into the picture.
    } else if (Count > 0) {
        const TUnmirroredInside Upright(Painter(), FPriv->MirrorWidth != 0 && !Rotated, TX, Width);
        DrawGlyphs(P, E, TX, TY, Text, Count, Dx, QtColor(FFont->Color()), Underline, StrikeOut);
    }
    // A painter left as it was takes the run's hint as it would have.
    if (!Ready) FPriv->SetTextHint(Antialiased);
    if (Rotated) P.restore();
    if (Clipped && Ready) FPriv->RestoreClip();
    TCanvasPrivate::End(this);
}

void TCanvas::TextOut(int X, int Y, const String& Text) {
    ExtTextOut(X, Y, FTextFlags & ~(ETO_OPAQUE | ETO_CLIPPED), nullptr, Text);
    FPenPos = {X + TextWidth(Text), Y};
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const String& Text) {
    int Options = FTextFlags | ETO_CLIPPED;
    if (FBrush->Style() != bsClear) Options |= ETO_OPAQUE;
    ExtTextOut(X, Y, Options, &Rect, Text);
}

void TCanvas::TextRect(TRect& Rect, const String& Text, const TTextFormat& Format) {
    DrawText(this, Text, Rect, TextFormatFlags(Format));
}

bool ExtTextOut(TCanvas* Canvas, int X, int Y, int Options, const TRect* Rect, const String& Text,
                const int* Dx) {
    Canvas->ExtTextOut(X, Y, Options, Rect, Text, Dx);
    return true;
}

// ---- Pictures ----------------------------------------------------------------------------------

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    Draw(X, Y, Graphic, 255);
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic, Byte Opacity) {
    if (!Graphic || Graphic->Empty()) return;
    // A graphic that draws only inside its rectangle asks for the painter with it.
    const TRect Dest = Bounds(X, Y, Graphic->Width(), Graphic->Height());
    const QRect Area = QR(Dest);
    TCanvasPrivate::Begin(this, &Area);
    {
        const TUnmirroredInside Upright(FPriv->Painter, KeepsPicturesUpright(this), Dest.Left, Dest.Width());
        Graphic->Draw(this, Dest, Opacity);
    }
    TCanvasPrivate::End(this);
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    const QRect Area = QR(Rect);
    TCanvasPrivate::Begin(this, &Area);
    {
        const TUnmirroredInside Upright(FPriv->Painter, KeepsPicturesUpright(this), Rect.Left, Rect.Width());
        Graphic->Draw(this, Rect, 255);
    }
    TCanvasPrivate::End(this);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
    if (!Canvas) return;
    Canvas->RequiredState();
    TCanvasPrivate& S = TCanvasPrivate::Of(Canvas);
    if (!S.Image) return; // a device without readable pixels
    const QRect From =
        QRect(Source.Left + S.Origin.X, Source.Top + S.Origin.Y, Source.Width(), Source.Height());
    QPainter& P = TCanvasPrivate::Begin(this);
    const QImage& Image = *S.Image;
    const QRect Inside = From.intersected(Image.rect());
    if (Canvas != this && FPriv->Image != S.Image && Inside == From && !From.isEmpty() &&
        Image.depth() == 32) {
        // Another picture's pixels are read where they lie (a row buffer copied to its window
        // each paint), without a copy of the part first.
        const QImage Part(Image.constScanLine(From.top()) + From.left() * 4, From.width(), From.height(),
                          Image.bytesPerLine(), Image.format());
        BlitImage(this, P, QR(Dest), Part, FCopyMode);
    } else {
        BlitImage(this, P, QR(Dest), Image.copy(From), FCopyMode);
    }
    TCanvasPrivate::End(this);
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
    if (!Bitmap || Bitmap->Empty()) return;
    QImage Part =
        BitmapToQImage(Bitmap).copy(QR(Source)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb Key = QtRgb(Color), Fill = QtRgb(FBrush->Color());
    for (int Y = 0; Y < Part.height(); ++Y) {
        QRgb* Row = reinterpret_cast<QRgb*>(Part.scanLine(Y));
        for (int X = 0; X < Part.width(); ++X)
            if ((Row[X] | 0xFF000000u) == Key && qAlpha(Row[X]) == 255) Row[X] = Fill;
    }
    QPainter& P = TCanvasPrivate::Begin(this);
    BlitImage(this, P, QR(Dest), Part, cmSrcCopy);
    TCanvasPrivate::End(this);
}

// ---- Colours -----------------------------------------------------------------------------------

void DrawPixelPoints(QPainter& Painter, const QPoint* Points, int Count) {
    const bool Mirrored = Painter.transform().m11() < 0;
    if (Mirrored) Painter.translate(1, 0);
    Painter.drawPoints(Points, Count);
    if (Mirrored) Painter.translate(-1, 0);
}

QRgb QtRgb(TColor Color) {
    const TColorRef C = ColorToRGB(Color);
    return qRgb(GetRValue(C), GetGValue(C), GetBValue(C));
}

bool Has32BitPixels(const QImage& Picture) {
    const QImage::Format Format = Picture.format();
    return Format == QImage::Format_RGB32 || Format == QImage::Format_ARGB32 ||
           Format == QImage::Format_ARGB32_Premultiplied;
}

void FillPixels(QImage& Picture, const QRect& Piece, QRgb Pixel) {
    uchar* Bits = Picture.bits();
    const qsizetype Stride = Picture.bytesPerLine();
    for (int Y = Piece.top(); Y <= Piece.bottom(); ++Y)
        FillRow(reinterpret_cast<QRgb*>(Bits + Y * Stride) + Piece.left(), Piece.width(), Pixel);
}

QColor QtColor(TColor Color) {
    if (Color == clNone) return QColor(0, 0, 0, 0);
    return QColor(QtRgb(Color));
}

TColor ColorFromQt(QRgb Rgb) {
    return RGB(Byte(qRed(Rgb)), Byte(qGreen(Rgb)), Byte(qBlue(Rgb)));
}
