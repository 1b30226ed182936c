// The flat visual style: check boxes, radio buttons, the tree's expand glyph, header items and edit text
// colours, drawn with
// Qt into the canvas, pixel for pixel the same on every platform.
#include "platform/gui/Themes.h"

#include "platform/base/Strings.h"
#include "platform/gui/qt/GraphicsQt.h"

#include <algorithm>
#include <utility>

namespace {

enum TThemeClass : HTHEME {
    tcNone = 0,
    tcButton = 1,
    tcTreeView = 2,
    tcEdit = 3,
    tcMenu = 4,
    tcHeader = 5,
    tcComboBox = 6,
    tcToolBar = 7,
    tcToolTip = 8
};

// Returns the class whose name matches Name once Name is trimmed, compared with SameText. It
// returns tcNone (0) for any other text, including an empty one, and OpenThemeData treats that as
// no match.
TThemeClass ClassOf(const String& Name) {
    static const std::pair<const char16_t*, TThemeClass> Classes[] = {
        {u"BUTTON", tcButton}, {u"TREEVIEW", tcTreeView}, {u"EDIT", tcEdit},       {u"MENU", tcMenu},
        {u"HEADER", tcHeader}, {u"COMBOBOX", tcComboBox}, {u"TOOLBAR", tcToolBar}, {u"TOOLTIP", tcToolTip}};
    const String N = Trim(Name);
    for (const auto& [Text, Class] : Classes)
        if (SameText(N, Text)) return Class;
    return tcNone;
}

// Colours of the flat style, 0x00BBGGRR.
constexpr TColor FrameNormal = static_cast<TColor>(0x707070);
// The hot, pressed and disabled frames and faces are shared by the check box, radio button, push
// button, drop-down button, tool button, header item and edit box. The per-state arrays list them
// in the order normal, hot, pressed, disabled.
constexpr TColor FrameHot = static_cast<TColor>(0xFF9933);
constexpr TColor FramePressed = static_cast<TColor>(0xCC6600);
constexpr TColor FrameDisabled = static_cast<TColor>(0xBCBCBC);
constexpr TColor FaceNormal = static_cast<TColor>(0xFFFFFF);
constexpr TColor FaceHot = static_cast<TColor>(0xFFF3E5);
constexpr TColor FacePressed = static_cast<TColor>(0xF7E4CC);
constexpr TColor FaceDisabled = static_cast<TColor>(0xF4F4F4);
constexpr TColor MarkNormal = static_cast<TColor>(0x202020);
constexpr TColor MarkDisabled = static_cast<TColor>(0xA0A0A0);
constexpr TColor GlyphClosed = static_cast<TColor>(0x8C8C8C);
constexpr TColor GlyphOpened = static_cast<TColor>(0x404040);
constexpr TColor TextDisabled = static_cast<TColor>(0x6D6D6D);
// The menu style: a white pop-up with a pale gutter, a blue-framed hot item.
constexpr TColor MenuBack = static_cast<TColor>(0xFCFCFC);
constexpr TColor MenuGutter = static_cast<TColor>(0xF0F0F0);
constexpr TColor MenuLine = static_cast<TColor>(0xD7D7D7);
constexpr TColor MenuHotFrame = static_cast<TColor>(0xE8B87A);
constexpr TColor MenuHotFace = static_cast<TColor>(0xFBEAD5);
constexpr TColor MenuDisabledHotFace = static_cast<TColor>(0xEDEDED);
constexpr TColor MenuCheckFrame = static_cast<TColor>(0xDCA056);
constexpr TColor MenuCheckFace = static_cast<TColor>(0xF9E2C4);
constexpr TColor MenuBarBack = static_cast<TColor>(0xF5F5F5);
// Header items: a pale face with a divider on the right and a line at the bottom; hot and pressed
// take the check box's hot and pressed faces and frame colours.
constexpr TColor HeaderFace = static_cast<TColor>(0xFAFAFA);
// The tool tip's frame and face sit among the header colours but are only used by the tool tip
// branch in DrawThemeBackground.
constexpr TColor ToolTipFrame = static_cast<TColor>(0x767676);
constexpr TColor ToolTipFace = static_cast<TColor>(0xFFFFFF);
constexpr TColor HeaderDivider = static_cast<TColor>(0xE0E0E0);
constexpr TColor HeaderBottom = static_cast<TColor>(0xD5D5D5);

void CheckBox(QPainter& P, const TRect& R, int State) {
    // A square of at most 13 pixels, centred.
    const int S = std::min({R.Width(), R.Height(), 13});
    // Below 5 pixels there is no room for a frame, a face and a mark, so nothing is drawn.
    if (S < 5) return;
    const int L = R.Left + (R.Width() - S) / 2, T = R.Top + (R.Height() - S) / 2;
    // The states run in groups of four, so (State - 1) % 4 gives the column of the Frames and
    // Faces arrays. For example, state 6 gives 1, the hot colours.
    const int Kind = (State - 1) % 4; // normal, hot, pressed, disabled
    const bool Checked = State >= CBS_CHECKEDNORMAL && State <= CBS_CHECKEDDISABLED;
    static const TColor Frames[] = {FrameNormal, FrameHot, FramePressed, FrameDisabled};
    static const TColor Faces[] = {FaceNormal, FaceHot, FacePressed, FaceDisabled};
    P.fillRect(QRect(L, T, S, S), QtColor(Frames[Kind]));
    P.fillRect(QRect(L + 1, T + 1, S - 2, S - 2), QtColor(Faces[Kind]));
    // The mixed states come after the checked ones, so this test must precede the Checked test.
    // For S = 13 the mark is a 7 by 7 square starting 3 pixels in.
    if (State >= CBS_MIXEDNORMAL) {
        // Mixed: a filled square in the middle of the box.
        P.fillRect(QRect(L + 3, T + 3, S - 6, S - 6), QtColor(Kind == 3 ? MarkDisabled : MarkNormal));
        return;
    }
    if (!Checked) return;
    // The tick: a short stroke down to the lowest point, a long one up to the right; two
    // pixels thick.
    const QColor Mark = QtColor(Kind == 3 ? MarkDisabled : MarkNormal);
    const int N = S - 2, X0 = L + 1, Y0 = T + 1;
    // For S = 13: N = 11, A = (L+3, T+6), B = (L+5, T+9) and C = (L+9, T+3). The loop draws both
    // strokes a second time one pixel lower to make them two pixels thick.
    const QPoint A(X0 + 2, Y0 + N / 2), B(X0 + N * 2 / 5, Y0 + N - 3), C(X0 + N - 3, Y0 + 2);
    for (int D = 0; D < 2; ++D) {
        P.setPen(QPen(Mark, 1));
        P.drawLine(A + QPoint(0, D), B + QPoint(0, D));
        P.drawLine(B + QPoint(0, D), C + QPoint(0, D));
    }
}

void RadioButton(QPainter& P, const TRect& R, int State) {
    // A round frame of at most 13 pixels, centred, with a dot when checked.
    const int S = std::min({R.Width(), R.Height(), 13});
    if (S < 5) return;
    const int L = R.Left + (R.Width() - S) / 2, T = R.Top + (R.Height() - S) / 2;
    const int Kind = (State - 1) % 4;
    static const TColor Frames[] = {FrameNormal, FrameHot, FramePressed, FrameDisabled};
    static const TColor Faces[] = {FaceNormal, FaceHot, FacePressed, FaceDisabled};
    P.setPen(QPen(QtColor(Frames[Kind]), 1));
    P.setBrush(QtColor(Faces[Kind]));
    // The rectangle is one pixel short of S because Qt's stroked outline reaches one pixel past
    // the right and bottom edges of its rectangle.
    P.drawEllipse(QRect(L, T, S - 1, S - 1));
    if (State < RBS_CHECKEDNORMAL) return;
    const QColor Mark = QtColor(Kind == 3 ? MarkDisabled : MarkNormal);
    P.setPen(Qt::NoPen);
    P.setBrush(Mark);
    // The dot is a third of the box but never under 3 pixels. S = 13 gives a 4-pixel dot 4 pixels
    // in, and S = 5 gives 3 pixels 1 pixel in.
    const int D = std::max(S / 3, 3);
    P.drawEllipse(QRect(L + (S - D) / 2, T + (S - D) / 2, D, D));
}

// A filled triangle: pointing right when closed, down when opened, centred in R; under the
// mouse in the hot frame colour.
void Glyph(QPainter& P, const TRect& R, int Part, int State) {
    const int CX = (R.Left + R.Right) / 2, CY = (R.Top + R.Bottom) / 2;
    const QColor C = QtColor(Part == TVP_HOTGLYPH   ? FrameHot
                             : State == GLPS_OPENED ? GlyphOpened
                                                    : GlyphClosed);
    // Each step is one pixel closer to the tip. Opened draws rows from CY-2 (x from CX-4 to CX+4)
    // down to a single pixel at (CX, CY+2). Closed draws the same lengths as columns from CX-2 to
    // CX+2, pointing right. The triangle is always 9 by 5 pixels, whatever the size of R.
    for (int I = 0; I <= 4; ++I) {
        // Row (or column) I from the base, 9 - 2 * I pixels long.
        if (State == GLPS_OPENED)
            P.fillRect(QRect(CX - 4 + I, CY - 2 + I, 9 - 2 * I, 1), C);
        else
            P.fillRect(QRect(CX - 2 + I, CY - 4 + I, 1, 9 - 2 * I), C);
    }
}

// Tells DrawThemeBackground and GetThemeColor which menu part and state pairs MenuPart handles.
// The parts that look the same in every state accept only state 0.
bool MenuPartKnown(int PartId, int StateId) {
    switch (PartId) {
    case MENU_BARBACKGROUND:
    case MENU_POPUPBACKGROUND:
    case MENU_POPUPGUTTER:
    case MENU_POPUPSEPARATOR:
        return StateId == 0;
    case MENU_BARITEM:
        return StateId >= MBI_NORMAL && StateId <= MBI_DISABLED;
    case MENU_POPUPCHECK:
        return StateId == MC_CHECKMARKNORMAL || StateId == MC_CHECKMARKDISABLED;
    case MENU_POPUPCHECKBACKGROUND:
        return StateId >= MCB_DISABLED && StateId <= MCB_BITMAP;
    case MENU_POPUPITEM:
        return StateId >= MPI_NORMAL && StateId <= MPI_DISABLEDHOT;
    default:
        return false;
    }
}

// A one-pixel frame: R is filled with Frame, then the inside, shrunk by one on each side, with
// Face. A rectangle 2 pixels wide or less shows only the frame.
void FramedFace(QPainter& P, const QRect& R, TColor Frame, TColor Face) {
    P.fillRect(R, QtColor(Frame));
    P.fillRect(R.adjusted(1, 1, -1, -1), QtColor(Face));
}

void MenuPart(QPainter& P, const TRect& Rect, int PartId, int StateId) {
    const QRect R(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    switch (PartId) {
    case MENU_BARBACKGROUND:
        P.fillRect(R, QtColor(MenuBarBack));
        break;
    case MENU_BARITEM:
        // A pushed bar item keeps the hot frame but takes the check background's face. Normal and
        // disabled items just repaint the bar's background.
        if (StateId == MBI_HOT || StateId == MBI_PUSHED)
            FramedFace(P, R, MenuHotFrame, StateId == MBI_PUSHED ? MenuCheckFace : MenuHotFace);
        else
            P.fillRect(R, QtColor(MenuBarBack));
        break;
    case MENU_POPUPBACKGROUND:
        P.fillRect(R, QtColor(MenuBack));
        break;
    case MENU_POPUPGUTTER: // a line down the right edge of the image column
        // QRect::right() is the last column inside R, so the line is drawn on R's own right edge.
        P.fillRect(QRect(R.right(), R.top(), 1, R.height()), QtColor(MenuLine));
        break;
    case MENU_POPUPSEPARATOR: {
        // The middle row: a rectangle 9 pixels high at top 10 gives Y = 14.
        const int Y = R.top() + R.height() / 2;
        P.fillRect(QRect(R.left(), Y, R.width(), 1), QtColor(MenuLine));
        break;
    }
    case MENU_POPUPITEM:
        // Normal and disabled items draw nothing here, so the popup background already painted
        // shows through.
        if (StateId == MPI_HOT) FramedFace(P, R, MenuHotFrame, MenuHotFace);
        if (StateId == MPI_DISABLEDHOT) FramedFace(P, R, MenuLine, MenuDisabledHotFace);
        break;
    case MENU_POPUPCHECKBACKGROUND:
        FramedFace(P, R, StateId == MCB_DISABLED ? MenuLine : MenuCheckFrame, MenuCheckFace);
        break;
    case MENU_POPUPCHECK: {
        // The check box's tick, without its box.
        const QColor Mark = QtColor(StateId == MC_CHECKMARKDISABLED ? MarkDisabled : MarkNormal);
        const int S = std::min({R.width(), R.height(), 12}), L = R.left() + (R.width() - S) / 2,
                  T = R.top() + (R.height() - S) / 2;
        // For S = 12: A = (L+1, T+6), B = (L+4, T+9) and C = (L+10, T+1). This is the check box's
        // tick with its 1-pixel frame inset dropped, drawn two pixels thick the same way.
        const QPoint A(L + 1, T + S / 2), B(L + S * 2 / 5, T + S - 3), C(L + S - 2, T + 1);
        for (int D = 0; D < 2; ++D) {
            P.setPen(QPen(Mark, 1));
            P.drawLine(A + QPoint(0, D), B + QPoint(0, D));
            P.drawLine(B + QPoint(0, D), C + QPoint(0, D));
        }
        break;
    }
    default:
        break;
    }
}

void HeaderItem(QPainter& P, const TRect& Rect, int State) {
    const QRect R(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    const TColor Face = State == HIS_PRESSED ? FacePressed : State == HIS_HOT ? FaceHot : HeaderFace;
    const TColor Bottom = State == HIS_PRESSED ? FramePressed : State == HIS_HOT ? FrameHot : HeaderBottom;
    P.fillRect(R, QtColor(Face));
    // The divider takes the rightmost column. The bottom line is drawn afterwards, so the corner
    // pixel gets the bottom colour.
    P.fillRect(QRect(R.right(), R.top(), 1, R.height()), QtColor(HeaderDivider));
    P.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), QtColor(Bottom));
}

// The drop-down button: a framed face (the right-hand part only a divider on its left) in the
// state's colours, with a down arrow of 7, 5, 3 and 1 pixels centred in it.
void DropDownButton(QPainter& P, const TRect& Rect, int PartId, int State) {
    const QRect R(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    static const TColor Frames[] = {FrameNormal, FrameHot, FramePressed, FrameDisabled};
    static const TColor Faces[] = {FaceNormal, FaceHot, FacePressed, FaceDisabled};
    // Frames and Faces are indexed by State - 1. DrawThemeBackground's range check keeps the state
    // between CBXS_NORMAL and CBXS_DISABLED before this runs.
    if (PartId == CP_DROPDOWNBUTTON) {
        FramedFace(P, R, Frames[State - 1], Faces[State - 1]);
    } else {
        P.fillRect(R, QtColor(Faces[State - 1]));
        P.fillRect(QRect(R.left(), R.top(), 1, R.height()), QtColor(Frames[State - 1]));
    }
    const QColor Mark = QtColor(State == CBXS_DISABLED ? MarkDisabled : MarkNormal);
    // The centre comes from Rect's edges. With Left = 0 and Right = 17, CX = 8, and the four rows
    // at CY-2 to CY+1 span x 5 to 11, then 6 to 10, 7 to 9, and 8.
    const int CX = (Rect.Left + Rect.Right) / 2, CY = (Rect.Top + Rect.Bottom) / 2;
    for (int I = 0; I < 4; ++I)
        P.fillRect(QRect(CX - 3 + I, CY - 2 + I, 7 - 2 * I, 1), Mark);
}

// A push button: a framed face in the colours of its state.
void PushButton(QPainter& P, const TRect& Rect, int State) {
    static const TColor Frames[] = {FrameNormal, FrameHot, FramePressed, FrameDisabled};
    static const TColor Faces[] = {FaceNormal, FaceHot, FacePressed, FaceDisabled};
    FramedFace(P, QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), Frames[State - 1],
               Faces[State - 1]);
}

// A tool button: nothing at rest or disabled (the background shows), a framed face when hot or
// pressed.
void ToolButton(QPainter& P, const TRect& Rect, int State) {
    const QRect R(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    // TS_NORMAL and TS_DISABLED fall through both tests and leave the rectangle untouched.
    if (State == TS_HOT) FramedFace(P, R, FrameHot, FaceHot);
    if (State == TS_PRESSED) FramedFace(P, R, FramePressed, FacePressed);
}

// The box of an edit: a framed face, the frame in the colour of its state, the face white but
// while disabled.
void EditBox(QPainter& P, const TRect& Rect, int State) {
    // Any state other than hot, selected or disabled, such as read-only, gets the normal frame and
    // the white face.
    const TColor Frame = State == ETS_HOT        ? FrameHot
                         : State == ETS_SELECTED ? FramePressed
                         : State == ETS_DISABLED ? FrameDisabled
                                                 : FrameNormal;
    FramedFace(P, QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), Frame,
               State == ETS_DISABLED ? FaceDisabled : FaceNormal);
}

} // namespace

// The handle is the class number itself. No data is allocated, and 0 means unthemed or no listed
// class known.
HTHEME OpenThemeData(HWND, const String& ClassList) {
    if (!IsThemeActive()) return 0;
    // Positions in ClassList count from 1, so character End is ClassList[End - 1]. For
    // "Foo;TreeView" (N = 12): "Foo" (Start 1, length 3) matches nothing, then Start = 5, End runs
    // to 13 and "TreeView" (length 8) is tried. The first known class wins.
    int Start = 1;
    const int N = static_cast<int>(ClassList.size());
    // N + 1 lets the text after the last ';' be tried even when it is empty.
    while (Start <= N + 1) {
        int End = Start;
        while (End <= N && ClassList[End - 1] != u';')
            ++End;
        if (const TThemeClass C = ClassOf(Copy(ClassList, Start, End - Start)); C != tcNone) return C;
        Start = End + 1;
    }
    return 0;
}

bool CloseThemeData(HTHEME Theme) {
    // There is nothing to release, so any non-zero handle reports success.
    return Theme != 0;
}

bool DrawThemeBackground(HTHEME Theme, TCanvas* Canvas, int PartId, int StateId, const TRect& Rect,
                         const TRect* ClipRect) {
    // Returns false and draws nothing without a canvas or for an empty rectangle.
    if (!Canvas || Rect.IsEmpty()) return false;
    // Known admits exactly the part and state pairs the drawing helpers below handle. It keeps
    // their State - 1 and (State - 1) % 4 indexes inside the four-entry colour arrays, and an
    // unknown pair returns false before the canvas is touched.
    const bool Known =
        (Theme == tcButton && PartId == BP_CHECKBOX && StateId >= CBS_UNCHECKEDNORMAL &&
         StateId <= CBS_MIXEDDISABLED) ||
        (Theme == tcButton && PartId == BP_RADIOBUTTON && StateId >= RBS_UNCHECKEDNORMAL &&
         StateId <= RBS_CHECKEDDISABLED) ||
        (Theme == tcButton && PartId == BP_PUSHBUTTON && StateId >= PBS_NORMAL && StateId <= PBS_DISABLED) ||
        (Theme == tcTreeView && (PartId == TVP_GLYPH || PartId == TVP_HOTGLYPH) &&
         (StateId == GLPS_CLOSED || StateId == GLPS_OPENED)) ||
        (Theme == tcMenu && MenuPartKnown(PartId, StateId)) ||
        (Theme == tcHeader && PartId == HP_HEADERITEM && StateId >= HIS_NORMAL && StateId <= HIS_PRESSED) ||
        (Theme == tcComboBox && (PartId == CP_DROPDOWNBUTTON || PartId == CP_DROPDOWNBUTTONRIGHT) &&
         StateId >= CBXS_NORMAL && StateId <= CBXS_DISABLED) ||
        (Theme == tcToolBar && PartId == TP_BUTTON && StateId >= TS_NORMAL && StateId <= TS_DISABLED) ||
        (Theme == tcToolTip && PartId == TTP_STANDARD && StateId == TTSS_NORMAL) ||
        (Theme == tcEdit && PartId == EP_EDITTEXT && StateId >= ETS_NORMAL && StateId <= ETS_READONLY &&
         StateId != 5);
    if (!Known) return false;
    // BeginCanvasDrawing is paired with the EndCanvasDrawing below. The inner block ends Upright's
    // life, and with it its hold on P, before the canvas drawing is ended.
    QPainter& P = BeginCanvasDrawing(Canvas);
    {
        const TUnmirroredInside Upright(P, KeepsPicturesUpright(Canvas), Rect.Left, Rect.Width());
        // save and restore keep the pen, brush, clip and antialiasing set here from leaking into
        // the canvas's later drawing.
        P.save();
        // Without antialiasing, fillRect and the one-pixel lines land on whole pixels, giving the
        // same pixels on every platform.
        P.setRenderHint(QPainter::Antialiasing, false);
        // The clip is intersected with any clip the painter already has, so it can only narrow the
        // area painted.
        if (ClipRect)
            P.setClipRect(QRect(ClipRect->Left, ClipRect->Top, ClipRect->Width(), ClipRect->Height()),
                          Qt::IntersectClip);
        // The order matters for tcButton: radio and push buttons are taken first, so the check box
        // is the remaining button part. The final else is reached only by tcTreeView glyphs, since
        // Known admits nothing else.
        if (Theme == tcButton && PartId == BP_RADIOBUTTON)
            RadioButton(P, Rect, StateId);
        else if (Theme == tcButton && PartId == BP_PUSHBUTTON)
            PushButton(P, Rect, StateId);
        else if (Theme == tcButton)
            CheckBox(P, Rect, StateId);
        else if (Theme == tcMenu)
            MenuPart(P, Rect, PartId, StateId);
        else if (Theme == tcHeader)
            HeaderItem(P, Rect, StateId);
        else if (Theme == tcComboBox)
            DropDownButton(P, Rect, PartId, StateId);
        else if (Theme == tcToolBar)
            ToolButton(P, Rect, StateId);
        else if (Theme == tcToolTip)
            FramedFace(P, QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), ToolTipFrame, ToolTipFace);
        else if (Theme == tcEdit)
            EditBox(P, Rect, StateId);
        else
            Glyph(P, Rect, PartId, StateId);
        P.restore();
    }
    EndCanvasDrawing(Canvas);
    return true;
}

bool GetThemeColor(HTHEME Theme, int PartId, int StateId, int PropId, TColor& Color) {
    // Menu text applies only to popup and bar items in a state MenuPartKnown accepts.
    if (Theme == tcMenu && PropId == TMT_TEXTCOLOR && (PartId == MENU_POPUPITEM || PartId == MENU_BARITEM) &&
        MenuPartKnown(PartId, StateId)) {
        // For popup items every state from MPI_DISABLED up counts as disabled, which includes
        // MPI_DISABLEDHOT.
        const bool Disabled = PartId == MENU_POPUPITEM ? StateId >= MPI_DISABLED : StateId == MBI_DISABLED;
        // Enabled menu text follows the system's menu text colour, resolved to RGB by ColorToRGB.
        Color = Disabled ? TextDisabled : static_cast<TColor>(ColorToRGB(clMenuText));
        return true;
    }
    if (Theme != tcEdit || PartId != EP_EDITTEXT || PropId != TMT_TEXTCOLOR) return false;
    // Any edit state without a case here returns false and leaves Color unchanged.
    switch (StateId) {
    case ETS_DISABLED:
        Color = TextDisabled;
        return true;
    case ETS_NORMAL:
    case ETS_HOT:
    case ETS_SELECTED:
    case ETS_READONLY:
        Color = static_cast<TColor>(ColorToRGB(clWindowText));
        return true;
    default:
        return false;
    }
}

bool GetThemePartSize(HTHEME Theme, TCanvas*, int PartId, int StateId, const TRect*, THEMESIZE,
                      TSize& Result) {
    // The glyph's triangle is 9 pixels along its base, whichever way it points.
    if (Theme == tcTreeView && (PartId == TVP_GLYPH || PartId == TVP_HOTGLYPH) &&
        (StateId == GLPS_CLOSED || StateId == GLPS_OPENED)) {
        // The rectangle and the size kind are ignored. The glyph is drawn 9 pixels along its base
        // whatever the rectangle.
        Result = TSize{9, 9};
        return true;
    }
    return false;
}

// The two names are ignored. The window is only sent WM_THEMECHANGED, and a null window gets
// false.
bool SetWindowTheme(HWND Wnd, const String&, const String&) {
    if (!Wnd) return false;
    SendMessage(Wnd, WM_THEMECHANGED);
    return true;
}
