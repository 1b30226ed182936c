// Embedded objects as the rich text shows them: icon and name, or a picture's content.
#include "platform/gui/ObjectViews.h"

#include "platform/gui/EmbeddedObjects.h"
#include "platform/gui/qt/GraphicsQt.h"

#include <QGuiApplication>
#include <QImage>
#include <QMimeDatabase>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Measures at 96 dots per inch, scaled to the device.
constexpr int IconPx = 32;
constexpr int PadPx = 2;
constexpr int GapPx = 2;
constexpr int MaxCaptionPx = 120; // longer names are cut short with an ellipsis
// A picture shown as its content is at most this big on the screen.
constexpr int MaxPictureW = 320, MaxPictureH = 240;
constexpr std::size_t KeptViews = 32;

int Scaled(int Px, int Dpi) {
    return Px * Dpi / ScreenPixelsPerInch;
}

bool HaveGui() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The caption's font: the one the desktop shows names under icons in.
void CaptionFont(TFont& F, int Dpi) {
    F.SetPixelsPerInch(Dpi);
    F.SetName(u"Tahoma");
    F.SetSize(8);
}

// Text width and height in a font; without the GUI application (models laid out with no
// window) a fixed cell stands in, as the rich edit's own measuring does.
int TextWidthIn(const TFont& F, const String& S) {
    if (S.empty()) return 0;
    if (HaveGui()) return F.Engine()->TextWidth(S.data(), static_cast<int>(S.size()));
    return static_cast<int>(S.size()) * std::max(4, F.Size() * F.PixelsPerInch() / 72 / 2);
}
int TextHeightIn(const TFont& F) {
    if (HaveGui()) return F.Engine()->Metric.tmHeight;
    return F.Size() * F.PixelsPerInch() / 72 + 4;
}
int TextDescentIn(const TFont& F) {
    if (HaveGui()) return F.Engine()->Metric.tmDescent;
    return TextHeightIn(F) / 5;
}

// The name cut short with an ellipsis to fit Max pixels.
String Elided(const TFont& F, const String& S, int Max) {
    if (TextWidthIn(F, S) <= Max) return S;
    String T = S;
    while (!T.empty() && TextWidthIn(F, T + u"\u2026") > Max)
        T.pop_back();
    return T + u"\u2026";
}

// An icon with its name under it. The icon comes from the desktop's theme (the first of Icons
// that it has); without one a plain sheet of paper stands in.
class TIconView : public TObjectView {
public:
    TIconView(String Caption, std::vector<String> Icons)
        : FCaption(std::move(Caption)), FIcons(std::move(Icons)) {}

    TSize Size(int Dpi) const override {
        // Asked for on every layout: measured once per resolution.
        auto It = FSizes.find(Dpi);
        if (It != FSizes.end()) return It->second;
        TFont F;
        CaptionFont(F, Dpi);
        const int TextW = TextWidthIn(F, Elided(F, FCaption, Scaled(MaxCaptionPx, Dpi)));
        const int Pad = Scaled(PadPx, Dpi);
        const TSize S{std::max(Scaled(IconPx, Dpi), TextW) + 2 * Pad,
                      Pad + Scaled(IconPx, Dpi) + Scaled(GapPx, Dpi) + TextHeightIn(F) + Pad};
        return FSizes.emplace(Dpi, S).first->second;
    }

    int Descent(int Dpi) const override {
        TFont F;
        CaptionFont(F, Dpi);
        return TextDescentIn(F) + Scaled(PadPx, Dpi);
    }

    void Draw(TCanvas* C, const TRect& R, int Dpi, bool Selected) const override {
        const int Pad = Scaled(PadPx, Dpi), Icon = Scaled(IconPx, Dpi);
        if (Selected) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(clHighlight);
            C->FillRect(R);
        }
        const int IX = R.Left + (R.Width() - Icon) / 2, IY = R.Top + Pad;
        if (TBitmap* B = IconAt(Icon))
            C->Draw(IX, IY, B);
        else
            DrawSheet(C, TRect(IX, IY, IX + Icon, IY + Icon), Dpi);
        TFont F;
        CaptionFont(F, Dpi);
        F.SetColor(Selected ? clHighlightText : clWindowText);
        C->Font()->Assign(&F);
        C->Brush()->SetStyle(bsClear);
        const String Text = Elided(F, FCaption, Scaled(MaxCaptionPx, Dpi));
        C->TextOut(R.Left + (R.Width() - TextWidthIn(F, Text)) / 2, IY + Icon + Scaled(GapPx, Dpi), Text);
    }

private:
    String FCaption;
    std::vector<String> FIcons;
    mutable std::map<int, std::unique_ptr<TBitmap>> FBitmaps; // by size; null: the theme has none
    mutable std::map<int, TSize> FSizes;                      // by resolution

    TBitmap* IconAt(int Size) const {
        auto It = FBitmaps.find(Size);
        if (It == FBitmaps.end()) {
            auto B = std::make_unique<TBitmap>();
            bool Found = false;
            for (const String& Name : FIcons)
                if ((Found = LoadThemeIcon(B.get(), Name, Size))) break;
            It = FBitmaps.emplace(Size, Found ? std::move(B) : nullptr).first;
        }
        return It->second.get();
    }

    // A sheet with its top right corner folded down.
    static void DrawSheet(TCanvas* C, const TRect& R, int Dpi) {
        const int W = R.Width(), Fold = W / 4, Margin = W / 6;
        const TPoint Outline[] = {{R.Left + Margin, R.Top},
                                  {R.Right - Margin - Fold, R.Top},
                                  {R.Right - Margin, R.Top + Fold},
                                  {R.Right - Margin, R.Bottom - 1},
                                  {R.Left + Margin, R.Bottom - 1}};
        C->Pen()->SetColor(clGray);
        C->Pen()->SetWidth(std::max(1, Dpi / ScreenPixelsPerInch));
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clWhite);
        C->Polygon(Outline, 5);
        C->MoveTo(R.Right - Margin - Fold, R.Top);
        C->LineTo(R.Right - Margin - Fold, R.Top + Fold);
        C->LineTo(R.Right - Margin, R.Top + Fold);
        // Lines of text on the sheet.
        for (int Y = R.Top + Fold + W / 8; Y < R.Bottom - W / 8; Y += W / 8) {
            C->MoveTo(R.Left + Margin + W / 10, Y);
            C->LineTo(R.Right - Margin - W / 10, Y);
        }
        C->Pen()->SetWidth(1);
    }
};

// A picture shown as itself, no larger than a part of the screen.
class TPictureView : public TObjectView {
public:
    // Null when the bytes are no picture.
    static std::shared_ptr<TPictureView> FromBytes(const AnsiString& Bytes) {
        if (!HaveGui()) return nullptr;
        QImage Image =
            QImage::fromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size()));
        if (Image.isNull() || Image.width() <= 0 || Image.height() <= 0) return nullptr;
        auto View = std::make_shared<TPictureView>();
        const QSize Shown = Image.size().boundedTo(QSize(MaxPictureW, MaxPictureH));
        const QSize Fit = Image.size().scaled(Shown, Qt::KeepAspectRatio);
        View->FWidth = std::max(1, Fit.width());
        View->FHeight = std::max(1, Fit.height());
        // Kept at twice the screen size, enough for printing, whatever the picture's own size.
        if (Image.width() > 2 * View->FWidth)
            Image = Image.scaled(2 * View->FWidth, 2 * View->FHeight, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        BitmapFromQImage(&View->FBitmap, Image);
        return View;
    }

    TSize Size(int Dpi) const override { return TSize{Scaled(FWidth, Dpi), Scaled(FHeight, Dpi)}; }

    void Draw(TCanvas* C, const TRect& R, int Dpi, bool Selected) const override {
        C->StretchDraw(R, &FBitmap);
        if (!Selected) return;
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clHighlight);
        const int W = Scaled(2, Dpi);
        for (int I = 0; I < W; ++I)
            C->FrameRect(TRect(R.Left + I, R.Top + I, R.Right - I, R.Bottom - I));
    }

private:
    int FWidth = 1, FHeight = 1;
    mutable TBitmap FBitmap;
};

// The theme's icons for a file's kind, the most particular first.
std::vector<String> FileIcons(const String& Name, const AnsiString& Data) {
    const QMimeDatabase Db;
    const QMimeType Type = Db.mimeTypeForFileNameAndData(
        QString::fromUtf16(Name.data(), qsizetype(Name.size())),
        QByteArray(Data.data(), qsizetype(std::min<std::size_t>(Data.size(), 4096))));
    std::vector<String> Icons;
    for (const QString& Icon : {Type.iconName(), Type.genericIconName()})
        if (!Icon.isEmpty())
            Icons.push_back(String(reinterpret_cast<const Char*>(Icon.utf16()), std::size_t(Icon.size())));
    Icons.push_back(u"application-x-generic");
    return Icons;
}

std::shared_ptr<const TObjectView> MakeView(const TRtfObject& Object) {
    if (Object.Class == RtfPictureClass)
        if (auto Picture = TPictureView::FromBytes(Object.Data)) return Picture;
    try {
        const std::unique_ptr<TEmbeddedObject> Loaded = LoadObject(Object);
        if (const auto* File = dynamic_cast<const TEmbeddedFile*>(Loaded.get())) {
            if (File->Aspect() == DVASPECT_CONTENT)
                if (auto Picture = TPictureView::FromBytes(File->Data())) return Picture;
            return std::make_shared<TIconView>(File->Caption(), FileIcons(File->Name(), File->Data()));
        }
        if (const auto* Link = dynamic_cast<const TLinkedFile*>(Loaded.get())) {
            if (Link->Aspect() == DVASPECT_CONTENT)
                if (auto Picture = TPictureView::FromBytes(Link->Data())) return Picture;
            return std::make_shared<TIconView>(Link->Caption(), FileIcons(Link->Caption(), Link->Data()));
        }
        return std::make_shared<TIconView>(Loaded->Caption(), std::vector<String>{u"application-x-generic"});
    } catch (const Exception&) {
        // Another program's object: kept as it is, shown by its name.
    }
    return std::make_shared<TIconView>(Object.Caption.empty() ? Object.Class : Object.Caption,
                                       std::vector<String>{u"application-x-generic"});
}

} // namespace

std::shared_ptr<const TObjectView> ObjectViewOf(const TRtfObjectRef& Object) {
    if (!Object) return nullptr;
    struct TKept {
        const TRtfObject* Key;
        std::weak_ptr<const TRtfObject> Alive; // an object gone may leave its address to another
        std::shared_ptr<const TObjectView> View;
    };
    static std::mutex Lock;
    static std::vector<TKept> Kept;
    const std::lock_guard<std::mutex> Guard(Lock);
    std::erase_if(Kept, [](const TKept& K) { return K.Alive.expired(); });
    const TRtfObject* Key = Object.Object.get();
    auto It = std::find_if(Kept.begin(), Kept.end(), [Key](const TKept& K) { return K.Key == Key; });
    if (It != Kept.end()) {
        // The last used goes to the back: the front is dropped first.
        std::rotate(It, It + 1, Kept.end());
        return Kept.back().View;
    }
    Kept.push_back(TKept{Key, Object.Object, MakeView(*Object.Object)});
    if (Kept.size() > KeptViews) Kept.erase(Kept.begin());
    return Kept.back().View;
}
