// Fonts on Qt: name mapping, shared font engines with cached glyphs, glyph-run drawing.
#include "platform/gui/qt/GraphicsQt.h"

#include "platform/base/Strings.h"
#include "platform/gui/Binding.h"

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTextLayout>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <string_view>

namespace {

std::mutex FontsLock;

bool HaveGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void CheckGuiApplication() {
    if (!HaveGuiApplication()) throw EInvalidOperation(u"Fonts need the GUI application");
}

// The cell of a raw font as Windows measures it: the Windows ascent and descent of its OS/2
// table (Debian's Tahoma and Comic Neue give the toolkit smaller ones), else the toolkit's.
void CellOf(const QRawFont& Raw, double& Ascent, double& Descent) {
    Ascent = Raw.ascent();
    Descent = Raw.descent();
    const QByteArray Os2 = Raw.fontTable("OS/2"), Head = Raw.fontTable("head");
    auto Word16 = [](const QByteArray& Table, int At) {
        return (uchar(Table[At]) << 8) | uchar(Table[At + 1]);
    };
    if (Os2.size() < 78 || Head.size() < 20 || Word16(Head, 18) == 0) return;
    const double Scale = Raw.pixelSize() / Word16(Head, 18);
    Ascent = Word16(Os2, 74) * Scale;
    Descent = Word16(Os2, 76) * Scale;
}

// The em size in pixels: a negative height is the em size itself, a positive one the cell
// (ascent + descent), 0 the default.
int PixelSizeOf(const TFont* Font, const QString& Family) {
    int H = Font->Height();
    if (H < 0) return -H;
    if (H == 0) return 13;
    QFont Probe(Family);
    Probe.setPixelSize(100);
    QRawFont Raw = QRawFont::fromFont(Probe);
    double Ascent = 0, Descent = 0;
    if (Raw.isValid()) CellOf(Raw, Ascent, Descent);
    const double Cell = Raw.isValid() ? Ascent + Descent : 115;
    return std::max(1, int(std::lround(H * 100.0 / Cell)));
}

bool IsControl(char32_t C) {
    return C < 0x20 || (C >= 0x7F && C < 0xA0);
}

// Font files that Debian ships outside fontconfig's folders: Tahoma comes with the fonts of the
// Windows emulator's package.
const std::pair<const char*, const char*> PrivateFontFiles[] = {
    {"Tahoma", "/usr/share/wine/fonts/tahoma.ttf"},
    {"Tahoma", "/usr/share/wine/fonts/tahomabd.ttf"},
};

// Whether the font database knows a family, after the private files of the families that
// fontconfig does not list were added to it once. Needs the GUI application; FontsLock held.
bool FamilyInstalled(const QString& Family, QString* Spelling = nullptr) {
    static bool Loaded = false;
    if (!Loaded) {
        Loaded = true;
        const QStringList Listed = QFontDatabase::families();
        for (const auto& [Name, File] : PrivateFontFiles)
            if (!Listed.contains(QString::fromLatin1(Name), Qt::CaseInsensitive) &&
                QFile::exists(QString::fromLatin1(File)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(File));
    }
    for (const QString& F : QFontDatabase::families())
        if (F.compare(Family, Qt::CaseInsensitive) == 0) {
            if (Spelling) *Spelling = F;
            return true;
        }
    return false;
}

} // namespace

void PrepareFontConfiguration() {
    FcInit();
    // Each family is looked up once, before any of its files is added: the first would list it.
    auto FontConfigLists = [](const char* Family) {
        FcPattern* Pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, Family, nullptr);
        FcObjectSet* Objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* Found = FcFontList(nullptr, Pattern, Objects);
        const bool Any = Found && Found->nfont > 0;
        if (Found) FcFontSetDestroy(Found);
        FcObjectSetDestroy(Objects);
        FcPatternDestroy(Pattern);
        return Any;
    };
    std::map<std::string_view, bool> Listed;
    for (const auto& [Family, File] : PrivateFontFiles)
        if (!Listed.contains(Family)) Listed[Family] = FontConfigLists(Family);
    for (const auto& [Family, File] : PrivateFontFiles)
        if (!Listed[Family] && access(File, R_OK) == 0)
            FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(File));
}

QString QtFontFamily(const String& Name) {
    // The fonts that the forms name, by the metric-compatible families that Debian ships, so
    // that the designed layouts fit their texts.
    static const std::pair<const char16_t*, const char*> StandIns[] = {
        {u"Courier New", "Liberation Mono"},   {u"Arial", "Liberation Sans"},
        {u"MS Sans Serif", "Liberation Sans"}, {u"Tahoma", "Tahoma"},
        {u"Comic Sans MS", "Comic Neue"},
    };
    QString Wanted = QString::fromStdU16String(Name);
    for (const auto& [From, To] : StandIns)
        if (SameText(Name, From)) Wanted = QString::fromLatin1(To);
    if (!HaveGuiApplication()) return Wanted;
    static std::map<String, QString> Installed;
    std::lock_guard<std::mutex> Guard(FontsLock);
    auto It = Installed.find(Name);
    if (It != Installed.end()) return It->second;
    QString Result;
    if (!FamilyInstalled(Wanted, &Result)) Result = QStringLiteral("DejaVu Sans");
    Installed.emplace(Name, Result);
    return Result;
}

QFont QtFont(const TFont* Font) {
    CheckGuiApplication();
    const QString Family = QtFontFamily(Font->Name());
    QFont F(Family);
    F.setPixelSize(PixelSizeOf(Font, Family));
    F.setWeight(Font->Style().Contains(fsBold) ? QFont::Bold : QFont::Normal);
    F.setItalic(Font->Style().Contains(fsItalic));
    F.setUnderline(Font->Style().Contains(fsUnderline));
    F.setStrikeOut(Font->Style().Contains(fsStrikeOut));
    // Windows text output neither kerns nor forms ligatures: a text is as wide as its characters,
    // and the toolkit's own widgets (edits, memos) draw a string glyph by glyph, as canvases do.
    F.setKerning(false);
    // Whole-pixel advances: the toolkit places each glyph where a canvas places it. Crisp glyphs
    // are hinted fully by the rasteriser, so lighter hinting's narrower advances would let them
    // overlap ("CD"). Tahoma up to 16 pixels, where its table of sizes asks for no grey, is drawn
    // crisp, as Windows draws it.
    F.setHintingPreference(QFont::PreferFullHinting);
    const bool Crisp = Family == QLatin1String("Tahoma") && F.pixelSize() <= 16;
    const bool Antialiased = Font->Quality() != fqNonAntialiased && !Crisp;
    F.setStyleStrategy(QFont::StyleStrategy((Antialiased ? QFont::PreferAntialias : QFont::NoAntialias) |
                                            QFont::PreferNoShaping));
    return F;
}

void AssignQtFont(TFont* Font, const QFont& From) {
    TFontStyles Style;
    if (From.bold()) Style.Include(fsBold);
    if (From.italic()) Style.Include(fsItalic);
    if (From.underline()) Style.Include(fsUnderline);
    if (From.strikeOut()) Style.Include(fsStrikeOut);
    Font->SetName(From.family().toStdU16String());
    // A font given in pixels has no point size (-1).
    if (From.pointSizeF() > 0)
        Font->SetSize(qRound(From.pointSizeF()));
    else if (From.pixelSize() > 0)
        Font->SetHeight(-From.pixelSize());
    Font->SetStyle(Style);
}

String TFont::FamilyName() const {
    return QtFontFamily(FName).toStdU16String();
}

TFontEngine* TFont::Engine() const {
    if (!FEngine) FEngine = FontEngineOf(this);
    return FEngine.get();
}

TSize FontTextSize(const TFont* Font, const String& Text) {
    TFontEngine* E = Font->Engine();
    std::lock_guard<std::recursive_mutex> Guard(E->Lock);
    return {E->TextWidth(Text.data(), int(Text.size())), E->Metric.tmHeight};
}

const TTextMetric& FontEngineMetric(const TFontEngine* Engine) {
    return Engine->Metric;
}

int FontEngineTextWidth(TFontEngine* Engine, const Char* Text, int Count) {
    return Engine->TextWidth(Text, Count);
}

std::shared_ptr<TFontEngine> FontEngineOf(const TFont* Font) {
    // First by what the toolkit's font is made of (QtFont): a canvas whose font changes style
    // token by token asks again at every change, and making the toolkit's font and its key
    // each time cost more than drawing the token.
    struct TMadeOf {
        String Name;
        int Height;
        bool Bold, Italic, Antialiased;
        auto operator<=>(const TMadeOf&) const = default;
    };
    const TFontStyles Style = Font->Style();
    TMadeOf MadeOf{Font->Name(), Font->Height(), Style.Contains(fsBold), Style.Contains(fsItalic),
                   Font->Quality() != fqNonAntialiased};
    static std::map<TMadeOf, std::shared_ptr<TFontEngine>> ByMadeOf;
    CheckGuiApplication();
    {
        std::lock_guard<std::mutex> Guard(FontsLock);
        if (auto It = ByMadeOf.find(MadeOf); It != ByMadeOf.end()) return It->second;
    }
    QFont F = QtFont(Font);
    F.setUnderline(false);
    F.setStrikeOut(false);
    const QString Key = F.key();
    static std::map<QString, std::shared_ptr<TFontEngine>> Engines;
    std::lock_guard<std::mutex> Guard(FontsLock);
    auto& Slot = Engines[Key];
    if (Slot) {
        ByMadeOf.emplace(std::move(MadeOf), Slot);
        return Slot;
    }

    auto E = std::make_shared<TFontEngine>();
    E->Font = F;
    QRawFont Raw = QRawFont::fromFont(F);
    E->Fonts.push_back(Raw);
    const int Px = F.pixelSize();
    double Ascent, Descent;
    CellOf(Raw, Ascent, Descent);
    E->Ascent = int(std::ceil(Ascent - 0.05));
    E->Descent = int(std::ceil(Descent - 0.05));
    E->LineWidth = std::max(1, int(std::lround(Raw.lineThickness())));
    E->UnderlinePos = std::max(1, int(std::lround(Raw.underlinePosition())));
    if (E->UnderlinePos + E->LineWidth > E->Descent) E->UnderlinePos = std::max(0, E->Descent - E->LineWidth);
    E->StrikeOutPos = std::max(1, int(std::lround(Raw.xHeight() / 2)));
    const int AdvI = E->Glyph(U'i').Advance;
    const int AdvW = E->Glyph(U'W').Advance;
    E->FixedPitch = AdvI == AdvW && AdvI == E->Glyph(U'.').Advance;

    TTextMetric& M = E->Metric;
    M.tmAscent = E->Ascent;
    M.tmDescent = E->Descent;
    M.tmHeight = E->Ascent + E->Descent;
    M.tmInternalLeading = std::max(0, M.tmHeight - Px);
    M.tmExternalLeading = std::max(0, int(std::lround(Raw.leading())));
    M.tmAveCharWidth = E->FixedPitch ? AdvI : std::max(1, int(std::lround(Raw.averageCharWidth())));
    M.tmMaxCharWidth = std::max(M.tmAveCharWidth, int(std::lround(Raw.maxCharWidth())));
    M.tmWeight = F.weight() >= QFont::Bold ? 700 : 400;
    M.tmItalic = F.italic() ? 1 : 0;
    M.tmDigitizedAspectX = ScreenPixelsPerInch;
    M.tmDigitizedAspectY = ScreenPixelsPerInch;
    M.tmFirstChar = 0x20;
    M.tmLastChar = 0xFFFC;
    M.tmDefaultChar = 0x1F;
    M.tmBreakChar = 0x20;
    M.tmPitchAndFamily = TMPF_VECTOR | TMPF_TRUETYPE | (E->FixedPitch ? 0 : TMPF_FIXED_PITCH);
    Slot = E;
    ByMadeOf.emplace(std::move(MadeOf), E);
    return E;
}

TGlyphInfo TFontEngine::Lookup(char32_t C) {
    TGlyphInfo Info;
    QChar Buf[2];
    int N = 1;
    if (C > 0xFFFF) {
        Buf[0] = QChar::highSurrogate(C);
        Buf[1] = QChar::lowSurrogate(C);
        N = 2;
    } else {
        Buf[0] = QChar(char16_t(C));
    }
    int Glyphs = 1;
    Fonts[0].glyphIndexesForChars(Buf, N, &Info.Glyph, &Glyphs);
    if (Info.Glyph == 0 && !IsControl(C)) {
        // Ask Qt's own font fallback which font has the character.
        QTextLayout Layout(QString(Buf, N), Font);
        Layout.beginLayout();
        Layout.createLine();
        Layout.endLayout();
        const QList<QGlyphRun> Runs = Layout.glyphRuns();
        if (!Runs.isEmpty() && !Runs[0].glyphIndexes().isEmpty() && Runs[0].glyphIndexes()[0] != 0) {
            const QRawFont Found = Runs[0].rawFont();
            auto It = std::find(Fonts.begin(), Fonts.end(), Found);
            Info.Slot = int(It - Fonts.begin());
            if (It == Fonts.end()) Fonts.push_back(Found);
            Info.Glyph = Runs[0].glyphIndexes()[0];
        }
    }
    QPointF Advance;
    Fonts[Info.Slot].advancesForGlyphIndexes(&Info.Glyph, &Advance, 1, QRawFont::SeparateAdvances);
    Info.Advance = int(std::lround(Advance.x()));
    // Whole pixels round the outline, and one more each way for the edges antialiasing adds.
    const QRectF Box = Fonts[Info.Slot].boundingRect(Info.Glyph);
    if (!Box.isEmpty()) Info.Ink = Box.toAlignedRect().adjusted(-1, -1, 1, 1);
    return Info;
}

int TFontEngine::TextWidth(const Char* Text, int Count) {
    std::lock_guard<std::recursive_mutex> Guard(Lock);
    int Width = 0;
    for (int I = 0; I < Count; ++I) {
        char32_t C = Text[I];
        if (QChar::isHighSurrogate(C) && I + 1 < Count && QChar::isLowSurrogate(Text[I + 1])) {
            C = QChar::surrogateToUcs4(Text[I], Text[I + 1]);
            ++I;
        }
        Width += Glyph(C).Advance;
    }
    return Width;
}

TABC TFontEngine::ABCWidths(char32_t C) {
    std::lock_guard<std::recursive_mutex> Guard(Lock);
    const TGlyphInfo& G = Glyph(C);
    TABC Result;
    const QRectF Box = Fonts[G.Slot].boundingRect(G.Glyph);
    if (Box.width() <= 0) {
        Result.abcC = G.Advance;
        return Result;
    }
    Result.abcA = int(std::floor(Box.left()));
    Result.abcB = unsigned(int(std::ceil(Box.right())) - Result.abcA);
    Result.abcC = G.Advance - Result.abcA - int(Result.abcB);
    return Result;
}

int TGlyphLayout::OnlySlot() const {
    int Slot = -1;
    for (size_t S = 0; S < Glyphs.size(); ++S) {
        if (Glyphs[S].isEmpty()) continue;
        if (Slot >= 0) return -1;
        Slot = int(S);
    }
    return Slot;
}

TGlyphLayout& LayOutGlyphs(TFontEngine& Engine, int X, int Y, const Char* Text, int Count, const int* Dx,
                           QPoint Shift) {
    // The lists are reused from run to run.
    thread_local TGlyphLayout Layout;
    for (size_t S = 0; S < Layout.Glyphs.size(); ++S)
        if (!Layout.Glyphs[S].isEmpty()) {
            Layout.Glyphs[S].resize(0);
            Layout.Positions[S].resize(0);
        }
    // The ink's edges, kept as numbers while the glyphs are added.
    int InkLeft = INT_MAX, InkTop = INT_MAX, InkRight = INT_MIN, InkBottom = INT_MIN;
    const int Baseline = Y + Engine.Ascent;
    int PenX = X;
    for (int I = 0; I < Count; ++I) {
        const int First = I;
        char32_t C = Text[I];
        if (QChar::isHighSurrogate(C) && I + 1 < Count && QChar::isLowSurrogate(Text[I + 1])) {
            C = QChar::surrogateToUcs4(Text[I], Text[I + 1]);
            ++I;
        }
        const TGlyphInfo& G = Engine.Glyph(C);
        if (size_t(G.Slot) >= Layout.Glyphs.size()) {
            Layout.Glyphs.resize(G.Slot + 4);
            Layout.Positions.resize(G.Slot + 4);
        }
        if (C != U' ') {
            Layout.Glyphs[G.Slot].append(G.Glyph);
            Layout.Positions[G.Slot].append(QPointF(PenX + Shift.x(), Baseline + Shift.y()));
            if (!G.Ink.isEmpty()) {
                InkLeft = std::min(InkLeft, PenX + G.Ink.left());
                InkRight = std::max(InkRight, PenX + G.Ink.right());
                InkTop = std::min(InkTop, G.Ink.top());
                InkBottom = std::max(InkBottom, G.Ink.bottom());
            }
        }
        if (Dx) {
            PenX += Dx[First];
            if (I != First) PenX += Dx[I];
        } else {
            PenX += G.Advance;
        }
    }
    Layout.Width = PenX - X;
    Layout.Ink = InkLeft > InkRight
                     ? QRect()
                     : QRect(QPoint(InkLeft, Baseline + InkTop), QPoint(InkRight, Baseline + InkBottom))
                           .translated(Shift);
    return Layout;
}

void DrawGlyphList(QPainter& Painter, const QRawFont& Font, const QList<quint32>& Glyphs,
                   const QList<QPointF>& Positions, const QColor& Color, QPointF Offset) {
    // Glyphs take the pen's colour alone: a plain pen of that colour is not made again for
    // every run (texts of one colour follow each other row after row).
    const QPen& Pen = Painter.pen();
    if (Pen.style() != Qt::SolidLine || Pen.brush().style() != Qt::SolidPattern || Pen.color() != Color)
        Painter.setPen(Color);
    QGlyphRun Run;
    Run.setRawFont(Font);
    Run.setGlyphIndexes(Glyphs);
    Run.setPositions(Positions);
    Painter.drawGlyphRun(Offset, Run);
}

namespace {

// x * a / 255 on each byte of a pixel, rounded as the toolkit's blending does.
inline quint32 ByteMul(quint32 X, quint32 A) {
    quint32 T = (X & 0xff00ffu) * A;
    T = ((T + ((T >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    X = ((X >> 8) & 0xff00ffu) * A;
    X = (X + ((X >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return X | T;
}

// The coverage of one glyph, taken from the toolkit: drawn in white on a clear picture, the
// alpha of each pixel is the coverage the toolkit blends a colour with.
TFontEngine::TGlyphMask MakeMask(TFontEngine& Engine, int Slot, quint32 Glyph) {
    TFontEngine::TGlyphMask Mask;
    const QRawFont& Font = Engine.Fonts[size_t(Slot)];
    const QRect Box = Font.boundingRect(Glyph).toAlignedRect().adjusted(-3, -3, 3, 3);
    if (Box.width() > 0 && Box.height() > 0) {
        QImage Picture(Box.size(), QImage::Format_ARGB32_Premultiplied);
        Picture.fill(Qt::transparent);
        {
            QPainter P(&Picture);
            P.setRenderHint(QPainter::TextAntialiasing, true);
            QGlyphRun Run;
            Run.setRawFont(Font);
            Run.setGlyphIndexes({Glyph});
            Run.setPositions({QPointF(-Box.left(), -Box.top())});
            P.setPen(QColor(255, 255, 255));
            P.drawGlyphRun(QPointF(0, 0), Run);
        }
        int L = INT_MAX, T = INT_MAX, R = INT_MIN, B = INT_MIN;
        for (int Y = 0; Y < Picture.height(); ++Y) {
            const auto* Line = reinterpret_cast<const QRgb*>(Picture.constScanLine(Y));
            for (int X = 0; X < Picture.width(); ++X)
                if (qAlpha(Line[X]) != 0) {
                    L = std::min(L, X);
                    R = std::max(R, X);
                    T = std::min(T, Y);
                    B = std::max(B, Y);
                }
        }
        if (L <= R) {
            Mask.Left = Box.left() + L;
            Mask.Top = Box.top() + T;
            Mask.Width = R - L + 1;
            Mask.Height = B - T + 1;
            Mask.Cover.resize(size_t(Mask.Width) * size_t(Mask.Height));
            for (int Y = 0; Y < Mask.Height; ++Y) {
                const auto* Line = reinterpret_cast<const QRgb*>(Picture.constScanLine(T + Y)) + L;
                for (int X = 0; X < Mask.Width; ++X)
                    Mask.Cover[size_t(Y) * size_t(Mask.Width) + size_t(X)] = uchar(qAlpha(Line[X]));
            }
        }
    }
    return Mask;
}

// A glyph's mask, made at its first use.
const TFontEngine::TGlyphMask& MaskOf(TFontEngine& Engine, int Slot, quint32 Glyph) {
    constexpr quint32 OwnMaskCount = 1024;
    const bool Own = Slot == 0 && Glyph < OwnMaskCount;
    if (Own && Glyph < Engine.OwnMasks.size() && Engine.OwnMasks[Glyph]) return *Engine.OwnMasks[Glyph];
    const quint64 Key = (quint64(quint32(Slot)) << 32) | Glyph;
    auto It = Engine.Masks.find(Key);
    if (It == Engine.Masks.end()) It = Engine.Masks.emplace(Key, MakeMask(Engine, Slot, Glyph)).first;
    if (Own) {
        if (Glyph >= Engine.OwnMasks.size()) Engine.OwnMasks.resize(OwnMaskCount, nullptr);
        Engine.OwnMasks[Glyph] = &It->second;
    }
    return It->second;
}

// The colour times each coverage, for the last few colours drawn (a screen of code takes turns
// between a handful): the blend then multiplies the ground alone.
const std::array<quint32, 256>& CoveredColour(quint32 Pixel) {
    struct TEntry {
        quint32 Pixel = 0;
        bool Known = false;
        std::array<quint32, 256> Times{};
    };
    thread_local std::array<TEntry, 8> Entries;
    thread_local size_t Next = 0;
    for (TEntry& E : Entries)
        if (E.Known && E.Pixel == Pixel) return E.Times;
    TEntry& E = Entries[Next];
    Next = (Next + 1) % Entries.size();
    E.Pixel = Pixel;
    E.Known = true;
    for (quint32 A = 0; A < 256; ++A)
        E.Times[A] = ByteMul(Pixel, A);
    return E.Times;
}

} // namespace

bool BlitGlyphs(QImage& Picture, TFontEngine& Engine, int Slot, const QList<quint32>& Glyphs,
                const QList<QPointF>& Positions, QPoint Offset, const QColor& Color, const QRect& Clip) {
    const QImage::Format Format = Picture.format();
    if ((Format != QImage::Format_RGB32 && Format != QImage::Format_ARGB32_Premultiplied) ||
        Color.alpha() != 255 || Slot < 0 || size_t(Slot) >= Engine.Fonts.size() ||
        Glyphs.size() != Positions.size())
        return false;
    for (const QPointF& At : Positions)
        if (At.x() != std::floor(At.x()) || At.y() != std::floor(At.y())) return false;
    const QRect Area = Clip & Picture.rect();
    if (Area.isEmpty()) return true;
    std::lock_guard<std::recursive_mutex> Guard(Engine.Lock);
    const quint32 Pixel = Color.rgba();
    const std::array<quint32, 256>& Times = CoveredColour(Pixel);
    uchar* const Bits = Picture.bits();
    const qsizetype Stride = Picture.bytesPerLine();
    for (qsizetype I = 0; I < Glyphs.size(); ++I) {
        const TFontEngine::TGlyphMask& M = MaskOf(Engine, Slot, Glyphs[I]);
        if (M.Width == 0) continue;
        const int X0 = int(Positions[I].x()) + Offset.x() + M.Left;
        const int Y0 = int(Positions[I].y()) + Offset.y() + M.Top;
        const QRect Cut = QRect(X0, Y0, M.Width, M.Height) & Area;
        if (Cut.isEmpty()) continue;
        for (int Y = Cut.top(); Y <= Cut.bottom(); ++Y) {
            auto* Line = reinterpret_cast<quint32*>(Bits + Y * Stride);
            const uchar* Cover = M.Cover.data() + size_t(Y - Y0) * size_t(M.Width);
            for (int X = Cut.left(); X <= Cut.right(); ++X) {
                const quint32 A = Cover[X - X0];
                if (A == 255) {
                    Line[X] = Pixel;
                } else if (A != 0) {
                    const quint32 S = Times[A];
                    Line[X] = S + ByteMul(Line[X], 255 - qAlpha(S));
                }
            }
        }
    }
    return true;
}

int DrawGlyphs(QPainter& Painter, TFontEngine& Engine, int X, int Y, const Char* Text, int Count,
               const int* Dx, const QColor& Color, bool Underline, bool StrikeOut) {
    std::lock_guard<std::recursive_mutex> Guard(Engine.Lock);
    const TGlyphLayout& Layout = LayOutGlyphs(Engine, X, Y, Text, Count, Dx, QPoint(0, 0));
    for (size_t S = 0; S < Engine.Fonts.size() && S < Layout.Glyphs.size(); ++S)
        if (!Layout.Glyphs[S].isEmpty())
            DrawGlyphList(Painter, Engine.Fonts[S], Layout.Glyphs[S], Layout.Positions[S], Color);
    const int Baseline = Y + Engine.Ascent;
    const int Width = Layout.Width;
    if (Underline && Width > 0)
        Painter.fillRect(QRect(X, Baseline + Engine.UnderlinePos, Width, Engine.LineWidth), Color);
    if (StrikeOut && Width > 0)
        Painter.fillRect(QRect(X, Baseline - Engine.StrikeOutPos, Width, Engine.LineWidth), Color);
    return Width;
}
