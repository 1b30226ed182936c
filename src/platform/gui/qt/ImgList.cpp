// Image lists: images with alpha (premultiplied) of one size, drawn in the looks of the class
// library: normal, on a background colour, blended for focus and selection, embossed when
// disabled.
#include "platform/gui/ImgList.h"

#include "platform/gui/DragDrop.h"
#include "platform/gui/qt/GraphicsQt.h"

#include <QPainter>

namespace {

// Returns the source itself when it already has the list's size; otherwise it stretches smoothly,
// ignoring aspect ratio, so a 32x24 icon in a 16x16 list becomes 16x16 with its proportions
// changed.
QImage Sized(const QImage& Source, int W, int H) {
    if (Source.width() == W && Source.height() == H) return Source;
    return Source.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The round trip through RGB32 gives every pixel full alpha, so nothing in the result stays
// see-through.
QImage Opaque(const QImage& Image) {
    return Image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Pixels of Key become transparent.
void ClearColor(QImage& Image, TColor Key) {
    // Only RGB is compared, and only fully opaque pixels match, so a half-transparent pixel of the
    // key colour is kept; zero is transparent in both straight and premultiplied form.
    const QRgb K = QtRgb(Key) & 0xFFFFFF;
    for (int Y = 0; Y < Image.height(); ++Y) {
        QRgb* Row = reinterpret_cast<QRgb*>(Image.scanLine(Y));
        for (int X = 0; X < Image.width(); ++X)
            if (qAlpha(Row[X]) == 255 && (Row[X] & 0xFFFFFF) == K) Row[X] = 0;
    }
}

// Mixes every visible pixel with Color by Percent.
QImage Blend(const QImage& Source, TColor Color, int Percent) {
    // Works on a copy so the list's stored image is never tinted by drawing.
    QImage Out = Source.copy();
    const QRgb C = QtRgb(Color);
    for (int Y = 0; Y < Out.height(); ++Y) {
        QRgb* Row = reinterpret_cast<QRgb*>(Out.scanLine(Y));
        for (int X = 0; X < Out.width(); ++X) {
            const int A = qAlpha(Row[X]);
            // Transparent pixels are skipped so the blend never colours the area around the
            // picture.
            if (A == 0) continue;
            // The blend colour is scaled by the pixel's alpha to stay premultiplied; e.g. Percent
            // 50, A 255, S 200, B 0 gives (200*50 + 0*50)/100 = 100.
            auto Mix = [&](int S, int B) { return (S * (100 - Percent) + (B * A / 255) * Percent) / 100; };
            Row[X] = qRgba(Mix(qRed(Row[X]), qRed(C)), Mix(qGreen(Row[X]), qGreen(C)),
                           Mix(qBlue(Row[X]), qBlue(C)), A);
        }
    }
    return Out;
}

// The silhouette of the image's dark, visible pixels in one colour.
QImage Silhouette(const QImage& Source, TColor Color) {
    // Starts fully transparent; only the chosen pixels get the colour.
    QImage Out(Source.size(), QImage::Format_ARGB32_Premultiplied);
    Out.fill(0);
    const QRgb C = QtRgb(Color);
    for (int Y = 0; Y < Source.height(); ++Y) {
        const QRgb* Src = reinterpret_cast<const QRgb*>(Source.constScanLine(Y));
        QRgb* Dst = reinterpret_cast<QRgb*>(Out.scanLine(Y));
        for (int X = 0; X < Source.width(); ++X) {
            const int A = qAlpha(Src[X]);
            // Pixels under half alpha count as invisible and add nothing to the silhouette.
            if (A < 128) continue;
            // Unpremultiplied so brightness is judged on the true colour, not on one darkened by
            // partial alpha.
            const QRgb P = qUnpremultiply(Src[X]);
            // Weighted brightness from 0 to 255: white gives 255 and is left out, while mid grey
            // (128,128,128) gives 128 and is painted.
            const int Luma = (qRed(P) * 30 + qGreen(P) * 59 + qBlue(P) * 11) / 100;
            if (Luma < 192) Dst[X] = C;
        }
    }
    return Out;
}

// Builds an opaque black-on-white mask with the same half-alpha cut as the silhouette, so alpha
// 128 is black and alpha 127 is white.
QImage MaskImage(const QImage& Source) {
    QImage Out(Source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int Y = 0; Y < Source.height(); ++Y) {
        const QRgb* Src = reinterpret_cast<const QRgb*>(Source.constScanLine(Y));
        QRgb* Dst = reinterpret_cast<QRgb*>(Out.scanLine(Y));
        for (int X = 0; X < Source.width(); ++X)
            Dst[X] = qAlpha(Src[X]) >= 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return Out;
}

} // namespace

namespace {

// The images of a bitmap cut into pieces of the list's size.
std::vector<QImage> Pieces(QImage Source, int W, int H, bool Masked) {
    // Source is taken by value so dropping its alpha does not touch the caller's image.
    std::vector<QImage> Out;
    // A null source gives no pieces; the Add functions then see no growth and return -1.
    if (Source.isNull()) return Out;
    if (!Masked) Source = Opaque(Source);
    // Pieces are cut left to right from the top rows: a 40-wide strip with W 16 gives 2 pieces and
    // drops the last 8 columns, and a 10-wide source still gives 1 piece, with Qt filling the area
    // outside the source with 0.
    const int N = std::max(1, Source.width() / W);
    for (int I = 0; I < N; ++I)
        Out.push_back(Source.copy(I * W, 0, W, H));
    return Out;
}

// Every pixel where the mask bitmap is pure white becomes transparent; only the area both images
// share is looked at, and any other mask colour keeps the pixel.
QImage SourceImage(TBitmap* Image, TBitmap* Mask) {
    QImage Source = BitmapToQImage(Image);
    if (Mask && !Mask->Empty()) {
        const QImage M = BitmapToQImage(Mask);
        for (int Y = 0; Y < Source.height() && Y < M.height(); ++Y) {
            QRgb* Row = reinterpret_cast<QRgb*>(Source.scanLine(Y));
            const QRgb* MRow = reinterpret_cast<const QRgb*>(M.constScanLine(Y));
            for (int X = 0; X < Source.width() && X < M.width(); ++X)
                if ((MRow[X] & 0xFFFFFF) == 0xFFFFFF) Row[X] = 0;
        }
    }
    return Source;
}

// clDefault takes the bottom-left pixel's colour as the key, so a strip whose bottom-left pixel is
// magenta loses every opaque magenta pixel; clNone clears nothing.
QImage MaskedSource(TBitmap* Image, TColor MaskColor) {
    QImage Source = BitmapToQImage(Image);
    // The Empty check keeps pixel() from being read on an image with no rows.
    if (MaskColor == clDefault && !Image->Empty())
        MaskColor = ColorFromQt(Source.pixel(0, Source.height() - 1));
    if (MaskColor != clNone) ClearColor(Source, MaskColor);
    return Source;
}

} // namespace

// An image of the list, or what makes it when it is first drawn or read.
struct TImageEntry {
    QImage Image; // Width x Height, ARGB32 premultiplied
    // Set only for images added through AddDeferred; At calls it once and clears it.
    TCustomImageList::TImageMaker Make;
    bool Opaque = false; // made without its alpha: added or turned unmasked
};

// The vector's order is the list's order, so a vector index is an image index.
struct TImageListData {
    std::vector<TImageEntry> Images;

    // Image Index, made first if it was added for later.
    const QImage& At(int Index, int W, int H) {
        // Index is not checked here; every caller checks it against Count() first.
        TImageEntry& E = Images[std::size_t(Index)];
        if (E.Make) {
            // Taken out first: a maker that reads the list finds this image made. The entry is
            // not touched again until the maker is done, since a maker may grow the list.
            const TCustomImageList::TImageMaker Make = std::move(E.Make);
            E.Make = nullptr;
            // Read before the call because E may refer to freed storage once the maker adds
            // images.
            const bool WithoutAlpha = E.Opaque;
            TBitmap Bitmap;
            // The maker fills the bitmap and returns how to read it: clNone keeps the bitmap's own
            // alpha, and any other value, clDefault included, is a colour key.
            const TColor MaskColor = Make(&Bitmap);
            QImage Made;
            if (!Bitmap.Empty()) {
                const QImage Source =
                    MaskColor == clNone ? SourceImage(&Bitmap, nullptr) : MaskedSource(&Bitmap, MaskColor);
                // Only the first piece is kept, so a maker that returns a strip gives one image;
                // an unmasked list drops its alpha here.
                if (auto P = Pieces(Source, W, H, !WithoutAlpha); !P.empty()) Made = P.front();
            }
            // A maker that gives nothing leaves a transparent image of the list's size, made
            // opaque when the list is unmasked, so At always returns a W x H image.
            if (Made.isNull()) {
                Made = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
                Made.fill(0);
                if (WithoutAlpha) Made = Opaque(Made);
            }
            // Indexed again rather than through E, since the maker may have reallocated the
            // vector.
            Images[std::size_t(Index)].Image = std::move(Made);
        }
        // The reference stays valid only until the list's images next change.
        return Images[std::size_t(Index)].Image;
    }

    // The new entries carry no maker and have Opaque false, since callers pass images already cut
    // to size and converted; Index equal to the size appends.
    void InsertImages(int Index, const std::vector<QImage>& New) {
        std::vector<TImageEntry> Entries;
        Entries.reserve(New.size());
        for (const QImage& I : New)
            Entries.push_back(TImageEntry{I, nullptr, false});
        Images.insert(Images.begin() + Index, std::make_move_iterator(Entries.begin()),
                      std::make_move_iterator(Entries.end()));
    }
};

// ---- TChangeLink -------------------------------------------------------------------------------

TChangeLink::~TChangeLink() {
    // Unregisters so the list never calls a destroyed link; FSender is cleared by the list's
    // destructor, so this never reaches a destroyed list.
    if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    if (OnChange) OnChange(FSender);
}

// ---- TCustomImageList --------------------------------------------------------------------------

TCustomImageList::TCustomImageList(TComponent* AOwner)
    : TComponent(AOwner), FData(std::make_unique<TImageListData>()) {}

// Sizes are clamped to at least 1, so Pieces never divides by zero.
TCustomImageList::TCustomImageList(int AWidth, int AHeight)
    : TCustomImageList(static_cast<TComponent*>(nullptr)) {
    FWidth = std::max(1, AWidth);
    FHeight = std::max(1, AHeight);
}

// Clearing each link's sender keeps links that outlive the list from calling UnRegisterChanges on
// it.
TCustomImageList::~TCustomImageList() {
    for (TChangeLink* Link : FChangeLinks)
        Link->SetSender(nullptr);
}

// Binds each property to its getter and setter with its default; the two colour properties carry
// colour type info.
void TImageList::Published(TPublisher<TImageList>& P) {
    P.Property(u"AllocBy", &TImageList::AllocBy, &TImageList::SetAllocBy).Default(4);
    P.Property(u"BlendColor", &TImageList::BlendColor, &TImageList::SetBlendColor)
        .As(ColorTypeInfo())
        .Default(clNone);
    P.Property(u"BkColor", &TImageList::BkColor, &TImageList::SetBkColor).As(ColorTypeInfo()).Default(clNone);
    P.Property(u"DrawingStyle", &TImageList::DrawingStyle, &TImageList::SetDrawingStyle).Default(dsNormal);
    P.Property(u"Height", &TImageList::Height, &TImageList::SetHeight).Default(16);
    P.Property(u"ImageType", &TImageList::ImageType, &TImageList::SetImageType).Default(itImage);
    P.Property(u"Masked", &TImageList::Masked, &TImageList::SetMasked).Default(true);
    P.Property(u"Width", &TImageList::Width, &TImageList::SetWidth).Default(16);
    P.Property(u"OnChange", &TImageList::OnChange);
}

// Fields are copied directly rather than through the setters, so only one Change fires; change
// links and OnChange are not copied, and assigning a list to itself does nothing.
void TCustomImageList::Assign(TPersistent* Source) {
    if (auto* Other = dynamic_cast<TCustomImageList*>(Source)) {
        if (Other == this) return;
        FWidth = Other->FWidth;
        FHeight = Other->FHeight;
        FAllocBy = Other->FAllocBy;
        FBkColor = Other->FBkColor;
        FBlendColor = Other->FBlendColor;
        FDrawingStyle = Other->FDrawingStyle;
        FImageType = Other->FImageType;
        FMasked = Other->FMasked;
        // Deferred entries copy their makers, so each list runs its own copy when that image is
        // first read.
        FData->Images = Other->FData->Images;
        FOverlays = Other->FOverlays;
        Change();
        return;
    }
    TComponent::Assign(Source);
}

void TCustomImageList::SetWidth(int Value) {
    SetSize(Value, FHeight);
}
void TCustomImageList::SetHeight(int Value) {
    SetSize(FWidth, Value);
}

// Clamps both sizes to at least 1, e.g. SetWidth(0) gives width 1; a real size change drops every
// image, since images were cut at the old size.
void TCustomImageList::SetSize(int AWidth, int AHeight) {
    AWidth = std::max(1, AWidth);
    AHeight = std::max(1, AHeight);
    if (AWidth == FWidth && AHeight == FHeight) return;
    FWidth = AWidth;
    FHeight = AHeight;
    FData->Images.clear();
    Change();
}

int TCustomImageList::Count() const {
    return int(FData->Images.size());
}

void TCustomImageList::SetBkColor(TColor Value) {
    if (Value == FBkColor) return;
    FBkColor = Value;
    Change();
}

void TCustomImageList::SetBlendColor(TColor Value) {
    if (Value == FBlendColor) return;
    FBlendColor = Value;
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
    if (Value == FDrawingStyle) return;
    FDrawingStyle = Value;
    Change();
}

void TCustomImageList::SetImageType(TImageType Value) {
    if (Value == FImageType) return;
    FImageType = Value;
    Change();
}

// Turning masking off drops alpha now from images already made, and marks deferred ones so At
// drops it when they are made; turning masking back on does not restore alpha already dropped.
void TCustomImageList::SetMasked(bool Value) {
    if (Value == FMasked) return;
    FMasked = Value;
    if (!FMasked)
        for (TImageEntry& E : FData->Images) {
            if (E.Make)
                E.Opaque = true;
            else
                E.Image = Opaque(E.Image);
        }
    Change();
}

// With Count 3, indexes 0 to 2 pass, and 3 passes only with AllowEnd, for inserting at the end;
// anything else throws EInvalidOperation.
void TCustomImageList::CheckIndex(int Index, bool AllowEnd) const {
    if (Index < 0 || Index > Count() || (Index == Count() && !AllowEnd))
        throw EInvalidOperation(u"Invalid ImageList Index");
}

// Returns the index of the first piece added (a strip may add several), or -1 when nothing was
// added.
int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
    if (!Image || Image->Empty()) return -1;
    const int First = Count();
    Insert(First, Image, Mask);
    return Count() > First ? First : -1;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (!Image || Image->Empty()) return -1;
    const int First = Count();
    InsertMasked(First, Image, MaskColor);
    return Count() > First ? First : -1;
}

// For a non-empty icon InsertIcon adds exactly one image, so First is returned without checking
// the count.
int TCustomImageList::AddIcon(TIcon* Image) {
    if (!Image || Image->Empty()) return -1;
    const int First = Count();
    InsertIcon(First, Image);
    return First;
}

// Reading through At makes the other list's deferred images; each is then scaled to this list's
// size and loses its alpha if this list is unmasked.
void TCustomImageList::AddImages(TCustomImageList* Value) {
    if (!Value || Value == this) return;
    std::vector<QImage> New;
    for (int I = 0; I < Value->Count(); ++I) {
        const QImage S = Sized(Value->FData->At(I, Value->FWidth, Value->FHeight), FWidth, FHeight);
        New.push_back(FMasked ? S : Opaque(S));
    }
    FData->InsertImages(Count(), New);
    Change();
}

// The count grows at once, but the image is made only when it is first drawn or read; Opaque
// records the current Masked setting for At.
int TCustomImageList::AddDeferred(TImageMaker Make) {
    if (!Make) return -1;
    FData->Images.push_back(TImageEntry{QImage(), std::move(Make), !FMasked});
    Change();
    return Count() - 1;
}

// clNone adds the strip with its own alpha; any other colour, clDefault included, is used as a
// key.
int TCustomImageList::AddStrip(TGraphic* Strip, TColor MaskColor) {
    if (!Strip || Strip->Empty()) return -1;
    TBitmap Bitmap;
    Bitmap.Assign(Strip);
    return MaskColor == clNone ? Add(&Bitmap, nullptr) : AddMasked(&Bitmap, MaskColor);
}

// Only bitmaps are loaded; a failed load leaves the list untouched and returns false. On success
// the list is cleared and refilled inside one update, so listeners hear one change, and true is
// returned even when the strip adds no image.
bool TCustomImageList::FileLoad(TResType ResType, const String& Name, TColor MaskColor) {
    if (ResType != rtBitmap) return false;
    TPicture Picture;
    try {
        Picture.LoadFromFile(Name);
    } catch (const Exception&) {
        return false;
    }
    BeginUpdate();
    Clear();
    AddStrip(Picture.Graphic(), MaskColor);
    EndUpdate();
    return true;
}

// The index is checked before the image, so a bad index throws even for an empty image; the mask
// is used only on a masked list.
void TCustomImageList::Insert(int Index, TBitmap* Image, TBitmap* Mask) {
    CheckIndex(Index, true);
    if (!Image || Image->Empty()) return;
    FData->InsertImages(Index,
                        Pieces(SourceImage(Image, FMasked ? Mask : nullptr), FWidth, FHeight, FMasked));
    Change();
}

void TCustomImageList::InsertMasked(int Index, TBitmap* Image, TColor MaskColor) {
    CheckIndex(Index, true);
    if (!Image || Image->Empty()) return;
    FData->InsertImages(Index, Pieces(MaskedSource(Image, MaskColor), FWidth, FHeight, FMasked));
    Change();
}

void TCustomImageList::InsertIcon(int Index, TIcon* Image) {
    CheckIndex(Index, true);
    if (!Image || Image->Empty()) return;
    QImage I = Sized(IconToQImage(Image), FWidth, FHeight);
    FData->InsertImages(Index, {FMasked ? I : Opaque(I)});
    Change();
}

// Only the first piece is used, and the whole entry is replaced, so any pending maker is dropped.
void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
    CheckIndex(Index);
    if (!Image || Image->Empty()) return;
    const auto New = Pieces(SourceImage(Image, FMasked ? Mask : nullptr), FWidth, FHeight, FMasked);
    FData->Images[Index] = TImageEntry{New.front(), nullptr, false};
    Change();
}

void TCustomImageList::ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor) {
    CheckIndex(Index);
    if (!NewImage || NewImage->Empty()) return;
    FData->Images[Index] = TImageEntry{
        Pieces(MaskedSource(NewImage, MaskColor), FWidth, FHeight, FMasked).front(), nullptr, false};
    Change();
}

void TCustomImageList::ReplaceIcon(int Index, TIcon* Image) {
    CheckIndex(Index);
    if (!Image || Image->Empty()) return;
    QImage I = Sized(IconToQImage(Image), FWidth, FHeight);
    FData->Images[Index] = TImageEntry{FMasked ? I : Opaque(I), nullptr, false};
    Change();
}

// -1 clears the list; e.g. overlays [2, 5] become [-1, 4] when image 2 is deleted.
void TCustomImageList::Delete(int Index) {
    if (Index == -1) {
        Clear();
        return;
    }
    CheckIndex(Index);
    FData->Images.erase(FData->Images.begin() + Index);
    // Overlays follow their images; one whose image went is no longer set.
    for (int& O : FOverlays)
        O = O == Index ? -1 : O > Index ? O - 1 : O;
    Change();
}

// Both indexes must name existing images; e.g. moving 1 to 3 shifts images 2 and 3 down to 1 and
// 2, so overlay 1 becomes 3 and overlay 3 becomes 2.
void TCustomImageList::Move(int CurIndex, int NewIndex) {
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    if (CurIndex == NewIndex) return;
    TImageEntry E = std::move(FData->Images[CurIndex]);
    FData->Images.erase(FData->Images.begin() + CurIndex);
    FData->Images.insert(FData->Images.begin() + NewIndex, std::move(E));
    for (int& O : FOverlays) {
        if (O < 0) continue;
        if (O == CurIndex)
            O = NewIndex;
        else if (CurIndex < NewIndex && O > CurIndex && O <= NewIndex)
            --O;
        else if (NewIndex < CurIndex && O >= NewIndex && O < CurIndex)
            ++O;
    }
    Change();
}

// Every overlay slot is reset to unset along with the images.
void TCustomImageList::Clear() {
    FData->Images.clear();
    FOverlays.fill(-1);
    Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
    Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
    // A null canvas or an index out of range draws nothing, without the exception CheckIndex would
    // raise.
    if (!Canvas || Index < 0 || Index >= Count()) return;
    DoDraw(Index, Canvas, X, Y, ADrawingStyle, AImageType, Enabled);
}

void TCustomImageList::DoDraw(int Index, TCanvas* Canvas, int X, int Y, TDrawingStyle Style, TImageType Type,
                              bool Enabled) {
    // The image is made, running any deferred maker, before canvas drawing begins.
    const QImage& Image = FData->At(Index, FWidth, FHeight);
    QPainter& P = BeginCanvasDrawing(Canvas);
    {
        // The inner block ends this guard before EndCanvasDrawing runs.
        const TUnmirroredInside Upright(P, KeepsPicturesUpright(Canvas), X, FWidth);
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // clNone and clDefault both blend with the highlight colour.
        const TColor Blending =
            (FBlendColor == clNone || FBlendColor == clDefault) ? clHighlight : FBlendColor;
        // The mask type ignores both Enabled and the drawing style.
        if (Type == itMask) {
            P.drawImage(QPoint(X, Y), MaskImage(Image));
        } else if (!Enabled) {
            // The class library's disabled look: the dark parts embossed, a highlight one pixel
            // down and right of the shadow.
            P.drawImage(QPoint(X + 1, Y + 1), Silhouette(Image, clBtnHighlight));
            // The highlight is drawn first so the shadow lies on top, leaving the highlight as a
            // one-pixel edge below and to the right.
            P.drawImage(QPoint(X, Y), Silhouette(Image, clBtnShadow));
        } else {
            switch (Style) {
            case dsFocus:
                // Focus mixes in 25% of the blend colour and selection 50%.
                P.drawImage(QPoint(X, Y), Blend(Image, Blending, 25));
                break;
            case dsSelected:
                P.drawImage(QPoint(X, Y), Blend(Image, Blending, 50));
                break;
            case dsNormal:
                // The background fill is drawn only in the normal style and covers the list's full
                // image size.
                if (FBkColor != clNone) P.fillRect(QRect(X, Y, FWidth, FHeight), QtColor(FBkColor));
                P.drawImage(QPoint(X, Y), Image);
                break;
            default:
                P.drawImage(QPoint(X, Y), Image);
                break;
            }
        }
    }
    EndCanvasDrawing(Canvas);
}

// Always mixes in 50%, and ignores Enabled, the background colour and the image type.
void TCustomImageList::DrawBlended(TCanvas* Canvas, int X, int Y, int Index, TColor ABlendColor) {
    if (!Canvas || Index < 0 || Index >= Count()) return;
    const TColor Blending = (ABlendColor == clNone || ABlendColor == clDefault) ? clHighlight : ABlendColor;
    QPainter& P = BeginCanvasDrawing(Canvas);
    {
        const TUnmirroredInside Upright(P, KeepsPicturesUpright(Canvas), X, FWidth);
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        P.drawImage(QPoint(X, Y), Blend(FData->At(Index, FWidth, FHeight), Blending, 50));
    }
    EndCanvasDrawing(Canvas);
}

// Stores which image an overlay slot shows; the slot count is the size of FOverlays, and either
// index out of range returns false.
bool TCustomImageList::Overlay(int ImageIndex, int OverlayIndex) {
    if (ImageIndex < 0 || ImageIndex >= Count() || OverlayIndex < 0 ||
        OverlayIndex >= static_cast<int>(FOverlays.size()))
        return false;
    FOverlays[static_cast<std::size_t>(OverlayIndex)] = ImageIndex;
    return true;
}

int TCustomImageList::OverlayImage(int OverlayIndex) const {
    if (OverlayIndex < 0 || OverlayIndex >= static_cast<int>(FOverlays.size())) return -1;
    return FOverlays[static_cast<std::size_t>(OverlayIndex)];
}

// The overlay is drawn over the base image at the same point and style; an unset slot or one out
// of range draws the base alone.
void TCustomImageList::DrawOverlay(TCanvas* Canvas, int X, int Y, int Index, int OverlayIndex,
                                   TDrawingStyle ADrawingStyle, TImageType AImageType, bool Enabled) {
    if (!Canvas || Index < 0 || Index >= Count()) return;
    DoDraw(Index, Canvas, X, Y, ADrawingStyle, AImageType, Enabled);
    const int Over = OverlayImage(OverlayIndex);
    if (Over >= 0 && Over < Count()) DoDraw(Over, Canvas, X, Y, ADrawingStyle, AImageType, Enabled);
}

// Flattens the image onto the background colour, or white when none is set, giving an opaque
// bitmap.
bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
    if (!Image || Index < 0 || Index >= Count()) return false;
    QImage Out(FWidth, FHeight, QImage::Format_RGB32);
    Out.fill(QtColor(FBkColor == clNone ? clWhite : FBkColor));
    {
        QPainter P(&Out);
        P.drawImage(0, 0, FData->At(Index, FWidth, FHeight));
    }
    BitmapFromQImage(Image, Out);
    return true;
}

// Keeps the alpha, converted from premultiplied to straight ARGB.
bool TCustomImageList::GetImageBitmap(int Index, TBitmap* Image) {
    if (!Image || Index < 0 || Index >= Count()) return false;
    BitmapFromQImage(Image, FData->At(Index, FWidth, FHeight).convertToFormat(QImage::Format_ARGB32));
    return true;
}

bool TCustomImageList::GetIcon(int Index, TIcon* Image) {
    if (!Image || Index < 0 || Index >= Count()) return false;
    IconFromQImage(Image, FData->At(Index, FWidth, FHeight));
    return true;
}

// The sender is set even when the link is already registered, and a link is never added twice.
void TCustomImageList::RegisterChanges(TChangeLink* Value) {
    if (!Value) return;
    Value->SetSender(this);
    if (std::find(FChangeLinks.begin(), FChangeLinks.end(), Value) == FChangeLinks.end())
        FChangeLinks.push_back(Value);
}

// The sender is cleared only when it is this list, so a link now registered elsewhere keeps its
// sender.
void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
    std::erase(FChangeLinks, Value);
    if (Value && Value->Sender() == this) Value->SetSender(nullptr);
}

void TCustomImageList::BeginUpdate() {
    ++FUpdateCount;
}

// Updates nest: after two BeginUpdate calls, the first EndUpdate does nothing and the second fires
// one Change, and only if something changed; an extra EndUpdate is ignored.
void TCustomImageList::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
        FChanged = false;
        Change();
    }
}

void TCustomImageList::Change() {
    if (FUpdateCount > 0) {
        FChanged = true;
        return;
    }
    // Works on a copy, and each link is checked to still be registered before it is called, so a
    // handler that unregisters links does not break the loop.
    const std::vector<TChangeLink*> Links = FChangeLinks;
    for (TChangeLink* Link : Links)
        if (std::find(FChangeLinks.begin(), FChangeLinks.end(), Link) != FChangeLinks.end()) Link->Change();
    if (OnChange) OnChange(this);
}

// ---- TDragImageList ----------------------------------------------------------------------------

namespace {

// The one list dragging at a time; set by BeginDrag and cleared by EndDrag.
TDragImageList* GActiveDragImage = nullptr;

} // namespace

TDragImageList::TDragImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}

TDragImageList::TDragImageList(int AWidth, int AHeight) : TCustomImageList(AWidth, AHeight) {}

// Ending the drag here keeps the global from pointing at a destroyed list.
TDragImageList::~TDragImageList() {
    EndDrag();
}

TDragImageList* TDragImageList::ActiveDragImageList() {
    return GActiveDragImage;
}

bool TDragImageList::SetDragImage(int Index, int HotSpotX, int HotSpotY) {
    if (Index < 0 || Index >= Count()) return false;
    FDragIndex = Index;
    FDragHotSpot = {HotSpotX, HotSpotY};
    return true;
}

// Any drag in progress, this list's included, ends first; e.g. hot spot (8, 8) at screen point
// (100, 100) places the picture's top-left corner at (92, 92).
bool TDragImageList::BeginDrag(TPoint Screen) {
    if (FDragIndex < 0 || FDragIndex >= Count()) return false;
    if (GActiveDragImage) GActiveDragImage->EndDrag();
    // A copy: the list may change while the picture shows.
    TBitmap Picture;
    if (!GetImageBitmap(FDragIndex, &Picture)) return false;
    if (!FWindow) FWindow = std::make_unique<TDragPictureWindow>();
    FDragging = true;
    GActiveDragImage = this;
    FWindow->Show(&Picture, {Screen.X - FDragHotSpot.X, Screen.Y - FDragHotSpot.Y}, true);
    return true;
}

bool TDragImageList::DragMove(TPoint Screen) {
    if (!FDragging) return false;
    FWindow->MoveTo({Screen.X - FDragHotSpot.X, Screen.Y - FDragHotSpot.Y});
    return true;
}

bool TDragImageList::HideDragImage() {
    if (!FDragging) return false;
    FWindow->Hide();
    return true;
}

bool TDragImageList::ShowDragImage() {
    if (!FDragging) return false;
    FWindow->ShowAgain();
    return true;
}

// Destroying the window removes the picture; returns false when no drag was in progress.
bool TDragImageList::EndDrag() {
    if (!FDragging) return false;
    FDragging = false;
    FWindow.reset();
    if (GActiveDragImage == this) GActiveDragImage = nullptr;
    return true;
}

TRect TDragImageList::DragImageRect() const {
    return FDragging ? FWindow->BoundsRect() : TRect();
}
