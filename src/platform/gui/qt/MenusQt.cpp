#include "platform/gui/qt/MenusQt.h"

#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/qt/QuestionsQt.h"
#include "platform/gui/Barrier.h"
#include "platform/gui/MessagesPrivate.h"

#include <QAction>
#include <QIconEngine>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <map>

using namespace Services;

namespace {

// The item an action shows, kept in a property of the action's own: taking it away tells the
// widgets nothing (a change of the action's data makes its menus lay out their other items again).
constexpr const char* ItemProperty = "menuItem";

TMenuItem* ItemOfAction(const QAction* Action) {
    return Action ? static_cast<TMenuItem*>(Action->property(ItemProperty).value<void*>()) : nullptr;
}

TMenuBreak BreakOf(const QAction* Action) {
    const TMenuItem* Item = ItemOfAction(Action);
    return Item ? Item->Break() : mbNone;
}

// A pop-up or sub-menu whose items may paint themselves: its style asks the item of the action
// that QMenu is about to measure or paint, which initStyleOption names just before.
//
// An item with a Break starts a new column. QMenu has no such break, so while any item has one
// this menu lays its items out, paints them, follows the mouse and moves with the keys itself;
// QMenu still measures the items (one column) and places the window.
class TOwnerDrawMenu : public QMenu {
public:
    using QMenu::QMenu;
    const QAction* CurrentAction() const { return FCurrent; }

    struct TCell {
        QAction* Action;
        QRect Rect;
        int Column;
    };
    struct TLayout {
        std::vector<TCell> Cells; // empty: QMenu's own layout
        std::vector<int> Bars;    // x of the line before an mbBarBreak column
        QSize Size;
    };

    TLayout Layout() const {
        TLayout L;
        std::vector<QAction*> Shown;
        bool Breaks = false;
        for (QAction* A : actions())
            if (A->isVisible()) {
                Shown.push_back(A);
                Breaks = Breaks || (BreakOf(A) != mbNone && !Shown.empty() && A != Shown.front());
            }
        if (!Breaks) return L;
        // QMenu measured every item in one column of a common width; the columns take its
        // heights and width, and its margins around them.
        const QRect First = actionGeometry(Shown.front());
        const int Left = First.left(), Top = First.top(), Width = First.width();
        int X = Left, Y = Top, Column = 0, Bottom = Top;
        for (QAction* A : Shown) {
            const TMenuBreak Break = BreakOf(A);
            if (Break != mbNone && A != Shown.front()) {
                X += Width;
                if (Break == mbBarBreak) {
                    L.Bars.push_back(X + BarGap / 2);
                    X += BarGap;
                }
                Y = Top;
                ++Column;
            }
            const int H = actionGeometry(A).height();
            L.Cells.push_back({A, QRect(X, Y, Width, H), Column});
            Y += H;
            Bottom = std::max(Bottom, Y);
        }
        L.Size = QSize(X + Width + Left, Bottom + Top);
        if (isRightToLeft()) {
            for (TCell& C : L.Cells)
                C.Rect.moveLeft(L.Size.width() - C.Rect.right() - 1);
            for (int& B : L.Bars)
                B = L.Size.width() - B - 1;
        }
        return L;
    }

    QRect ItemRect(const QAction* Action) const {
        const TLayout L = Layout();
        if (L.Cells.empty()) return actionGeometry(const_cast<QAction*>(Action));
        for (const TCell& C : L.Cells)
            if (C.Action == Action) return C.Rect;
        return QRect();
    }

    QSize sizeHint() const override {
        const TLayout L = Layout();
        return L.Cells.empty() ? QMenu::sizeHint() : L.Size;
    }

protected:
    void initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const override {
        QMenu::initStyleOption(Option, Action);
        FCurrent = Action;
    }

    void paintEvent(QPaintEvent* Event) override {
        const TLayout L = Layout();
        if (L.Cells.empty()) return QMenu::paintEvent(Event);
        QPainter P(this);
        QStyleOptionMenuItem Panel;
        Panel.initFrom(this);
        Panel.state = QStyle::State_None;
        Panel.checkType = QStyleOptionMenuItem::NotCheckable;
        Panel.maxIconWidth = 0;
        Panel.reservedShortcutWidth = 0;
        Panel.rect = rect();
        style()->drawPrimitive(QStyle::PE_PanelMenu, &Panel, &P, this);
        for (const TCell& C : L.Cells) {
            if (!Event->region().intersects(C.Rect)) continue;
            QStyleOptionMenuItem Option;
            initStyleOption(&Option, C.Action);
            Option.rect = C.Rect;
            Option.state.setFlag(QStyle::State_Selected, C.Action == FActive);
            P.setClipRect(C.Rect);
            style()->drawControl(QStyle::CE_MenuItem, &Option, &P, this);
        }
        P.setClipping(false);
        for (const int X : L.Bars) {
            P.setPen(palette().color(QPalette::Mid));
            P.drawLine(X, L.Cells.front().Rect.top(), X, height() - L.Cells.front().Rect.top() - 1);
            P.setPen(palette().color(QPalette::Light));
            P.drawLine(X + 1, L.Cells.front().Rect.top(), X + 1, height() - L.Cells.front().Rect.top() - 1);
        }
        if (const int Frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this)) {
            QStyleOptionFrame Option;
            Option.initFrom(this);
            Option.rect = rect();
            Option.state = QStyle::State_None;
            Option.lineWidth = Frame;
            Option.midLineWidth = 0;
            style()->drawPrimitive(QStyle::PE_FrameMenu, &Option, &P, this);
        }
    }

    void mouseMoveEvent(QMouseEvent* Event) override {
        const TLayout L = Layout();
        if (L.Cells.empty()) return QMenu::mouseMoveEvent(Event);
        if (rect().contains(Event->position().toPoint())) SetActive(L, Selectable(CellAt(L, Event)));
    }

    void mousePressEvent(QMouseEvent* Event) override {
        const TLayout L = Layout();
        if (L.Cells.empty()) return QMenu::mousePressEvent(Event);
        if (!rect().contains(Event->position().toPoint())) return QWidget::mousePressEvent(Event); // closes
        SetActive(L, Selectable(CellAt(L, Event)));
    }

    void mouseReleaseEvent(QMouseEvent* Event) override {
        const TLayout L = Layout();
        if (L.Cells.empty()) return QMenu::mouseReleaseEvent(Event);
        if (QAction* A = CellAt(L, Event); A && A->isEnabled() && !A->isSeparator()) Activate(L, A);
    }

    void leaveEvent(QEvent* Event) override {
        const TLayout L = Layout();
        if (L.Cells.empty()) return QMenu::leaveEvent(Event);
        SetActive(L, nullptr);
    }

    void keyPressEvent(QKeyEvent* Event) override {
        const TLayout L = Layout();
        if (L.Cells.empty()) return QMenu::keyPressEvent(Event);
        const bool Rtl = isRightToLeft();
        switch (Event->key()) {
        case Qt::Key_Up:
            return SetActive(L, Step(L, -1));
        case Qt::Key_Down:
            return SetActive(L, Step(L, 1));
        case Qt::Key_Home:
            return SetActive(L, StepFrom(L, -1, 1));
        case Qt::Key_End:
            return SetActive(L, StepFrom(L, int(L.Cells.size()), -1));
        case Qt::Key_Left:
            return Across(L, Rtl ? 1 : -1);
        case Qt::Key_Right:
            return Across(L, Rtl ? -1 : 1);
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (FActive && FActive->isEnabled()) Activate(L, FActive);
            return;
        case Qt::Key_Escape:
            hide();
            return;
        default:
            Mnemonic(L, Event->text());
        }
    }

    void hideEvent(QHideEvent* Event) override {
        FActive = nullptr;
        QMenu::hideEvent(Event);
    }

private:
    static constexpr int BarGap = 6;
    mutable const QAction* FCurrent = nullptr;
    QAction* FActive = nullptr; // the highlighted item of the column layout

    static QAction* CellAt(const TLayout& L, const QMouseEvent* Event) {
        for (const TCell& C : L.Cells)
            if (C.Rect.contains(Event->position().toPoint())) return C.Action;
        return nullptr;
    }

    QAction* Selectable(QAction* A) const {
        if (!A || A->isSeparator()) return nullptr;
        return A->isEnabled() || style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, this)
                   ? A
                   : nullptr;
    }

    int IndexOf(const TLayout& L, const QAction* A) const {
        for (size_t I = 0; I < L.Cells.size(); ++I)
            if (L.Cells[I].Action == A) return int(I);
        return -1;
    }

    // The next selectable item from Index in Direction, wrapping round; null when none.
    QAction* StepFrom(const TLayout& L, int Index, int Direction) const {
        const int N = int(L.Cells.size());
        for (int I = 1; I <= N; ++I)
            if (QAction* A = Selectable(L.Cells[((Index + I * Direction) % N + N) % N].Action)) return A;
        return nullptr;
    }

    QAction* Step(const TLayout& L, int Direction) const {
        const int From = FActive ? IndexOf(L, FActive) : (Direction > 0 ? -1 : int(L.Cells.size()));
        return StepFrom(L, From, Direction);
    }

    // Left or right into the nearest column that has a selectable item, to the item nearest the
    // current one's height.
    void Across(const TLayout& L, int Direction) {
        const int From = IndexOf(L, FActive);
        if (From < 0) return SetActive(L, StepFrom(L, -1, 1));
        const TCell& Here = L.Cells[From];
        const int Columns = L.Cells.back().Column + 1;
        for (int Col = Here.Column + Direction; Col >= 0 && Col < Columns; Col += Direction) {
            QAction* Best = nullptr;
            int Distance = 0;
            for (const TCell& C : L.Cells) {
                if (C.Column != Col || !Selectable(C.Action)) continue;
                const int D = std::abs(C.Rect.center().y() - Here.Rect.center().y());
                if (!Best || D < Distance) Best = C.Action, Distance = D;
            }
            if (Best) return SetActive(L, Best);
        }
        if (Direction > 0 && FActive->menu() && FActive->isEnabled()) Activate(L, FActive);
    }

    // A typed letter chooses the item of that mnemonic when it is the only one, or else moves
    // to the next of them.
    void Mnemonic(const TLayout& L, const QString& Typed) {
        if (Typed.isEmpty()) return;
        const QChar Key = Typed.front().toLower();
        std::vector<QAction*> Matches;
        for (const TCell& C : L.Cells) {
            if (C.Action->isSeparator() || !C.Action->isEnabled()) continue;
            const QString T = C.Action->text();
            for (qsizetype I = T.indexOf(u'&'); I >= 0 && I + 1 < T.size(); I = T.indexOf(u'&', I + 2)) {
                if (T[I + 1] == u'&') continue;
                if (T[I + 1].toLower() == Key) Matches.push_back(C.Action);
                break;
            }
        }
        if (Matches.size() == 1) return Activate(L, Matches.front());
        if (Matches.empty()) return;
        const auto It = std::find(Matches.begin(), Matches.end(), FActive);
        SetActive(L, It == Matches.end() || It + 1 == Matches.end() ? Matches.front() : *(It + 1));
    }

    void SetActive(const TLayout& L, QAction* A) {
        if (A == FActive) return;
        for (const TCell& C : L.Cells)
            if (C.Action == FActive || C.Action == A) update(C.Rect);
        FActive = A;
    }

    // Chooses the item: its sub-menu opens beside it; any other item closes the menu and
    // runs, as QMenu does.
    void Activate(const TLayout& L, QAction* A) {
        if (QMenu* Sub = A->menu()) {
            const int I = IndexOf(L, A);
            if (I < 0) return;
            connect(Sub, &QMenu::triggered, this, &QWidget::hide, Qt::UniqueConnection);
            const QRect R = L.Cells[I].Rect;
            Sub->popup(mapToGlobal(isRightToLeft() ? R.topLeft() : R.topRight()));
            return;
        }
        hide();
        A->trigger();
        emit triggered(A);
    }
};

// Measures and paints the items of an owner-drawn menu through TMenuItem::MeasureItem and
// AdvancedDrawItem, on a bitmap's canvas in its default font.
class TOwnerDrawStyle : public QProxyStyle {
public:
    explicit TOwnerDrawStyle(TOwnerDrawMenu* Menu) : QProxyStyle(), FMenu(Menu) {}

    QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                           const QWidget* Widget) const override {
        TMenuItem* Item =
            Type == CT_MenuItem && Widget == FMenu ? ItemOfAction(FMenu->CurrentAction()) : nullptr;
        if (!Item) return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
        TBitmap Bitmap;
        Bitmap.SetSize(1, 1);
        int W = 0, H = 0;
        Measure(Item, Bitmap.Canvas(), W, H);
        return QSize(W, H);
    }

    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
        TMenuItem* Item =
            Element == CE_MenuItem && Widget == FMenu ? ItemOfAction(FMenu->CurrentAction()) : nullptr;
        if (!Item || Option->rect.isEmpty())
            return QProxyStyle::drawControl(Element, Option, Painter, Widget);
        TBitmap Bitmap;
        Bitmap.SetSize(Option->rect.width(), Option->rect.height());
        TOwnerDrawState State;
        if (Option->state & State_Selected) State.Include(odSelected);
        if (!(Option->state & State_Enabled)) State.Include(odDisabled);
        if (Item->Checked()) State.Include(odChecked);
        if (Item->Default()) State.Include(odDefault);
        GuiBarrier(Item, [&] {
            Item->AdvancedDrawItem(Bitmap.Canvas(), TRect(0, 0, Option->rect.width(), Option->rect.height()),
                                   State, false);
        });
        Painter->drawImage(Option->rect.topLeft(), BitmapToQImage(&Bitmap));
    }

private:
    TOwnerDrawMenu* FMenu;

    void Measure(TMenuItem* Item, TCanvas* Canvas, int& W, int& H) const {
        GuiBarrier(Item, [&] { Item->MeasureItem(Canvas, W, H); });
    }
};

// A menu item's image, read from the image list only when a menu first draws or measures it, so
// that the images of menus never opened are never made. It is then the icon the image gives.
class TListIconEngine : public QIconEngine {
public:
    TListIconEngine(TCustomImageList* Images, int Index) : FIndex(Index) {
        if (Images) Images->RegisterChanges(&FLink);
    }
    QIconEngine* clone() const override {
        auto* Copy = new TListIconEngine(FLink.Sender(), FIndex);
        Copy->FMade = FMade;
        Copy->FIcon = FIcon;
        return Copy;
    }
    // Made only for an image in the list: a list that changes makes the menu take its icons again.
    bool isNull() override { return false; }
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
        Icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
    }
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
        return Icon().actualSize(Size, Mode, State);
    }
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
        return Icon().pixmap(Size, Mode, State);
    }
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override {
        return Icon().pixmap(Size / Scale, Scale, Mode, State);
    }
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override {
        return Icon().availableSizes(Mode, State);
    }

private:
    TChangeLink FLink; // the list, or none once it has gone
    int FIndex;
    bool FMade = false;
    QIcon FIcon;

    const QIcon& Icon() {
        if (FMade) return FIcon;
        FMade = true;
        if (TCustomImageList* Images = FLink.Sender()) {
            GuiBarrier(Images, [&] {
                TBitmap Bitmap;
                if (Images->GetImageBitmap(FIndex, &Bitmap))
                    FIcon = QIcon(QPixmap::fromImage(BitmapToQImage(&Bitmap)));
            });
            Images->UnRegisterChanges(&FLink);
        }
        return FIcon;
    }
};

// Makes Menu owner-drawn: the style lives with the widget.
void MakeOwnerDrawn(TOwnerDrawMenu* Widget, const TMenu* Menu) {
    auto* Style = new TOwnerDrawStyle(Widget);
    Style->setParent(Widget);
    Widget->setStyle(Style);
    Widget->setLayoutDirection(Menu->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

// Shows the items of a menu in a QMenuBar or QMenu and keeps the widgets in step with them.
class TQtMenuView : public QObject, public TMenuView {
public:
    TQtMenuView(TMenu* Menu, QWidget* Target) : QObject(Target), FMenu(Menu), FTarget(Target) {
        FMenu->AddView(this);
        Build();
    }
    ~TQtMenuView() override { Detach(); }

    // Stops following the menu. Its widgets may still get events before they go (the pointer
    // leaving a pop-up that was hidden): their actions no longer name the items, which go with the
    // menu.
    void Detach() {
        if (FMenu) FMenu->RemoveView(this);
        FMenu = nullptr;
        ForgetItems();
    }

    void MenuChanged(TMenuItem* Source, bool Rebuild) override {
        if (!Rebuild) {
            if (!Source) {
                for (auto& [Item, Action] : FActions)
                    if (Action) Apply(Item, Action);
                return;
            }
            if (const auto It = FActions.find(Source); It != FActions.end()) {
                if (It->second) Apply(Source, It->second);
                return;
            }
        }
        Build();
    }

    void MenuDestroying() override {
        FMenu = nullptr;
        Clear();
    }

private:
    TMenu* FMenu;
    QPointer<QWidget> FTarget;
    std::map<TMenuItem*, QPointer<QAction>> FActions;
    std::vector<QPointer<QObject>> FWidgets; // what Build made

    void ForgetItems() {
        for (auto& [Item, Action] : FActions)
            if (Action) Action->setProperty(ItemProperty, QVariant());
    }

    void Clear() {
        ForgetItems();
        if (FTarget)
            for (QAction* A : FTarget->actions())
                FTarget->removeAction(A);
        // Later: a click may be running inside one of these.
        for (QPointer<QObject>& W : FWidgets)
            if (W) W->deleteLater();
        FWidgets.clear();
        FActions.clear();
    }

    void Build() {
        Clear();
        if (FMenu && FTarget) Fill(FTarget, FMenu->Items());
    }

    void Fill(QWidget* Widget, TMenuItem* Parent) {
        for (int I = 0; I < Parent->Count(); ++I) {
            TMenuItem* Item = Parent->Items(I);
            QAction* Action;
            if (Item->IsLine()) {
                Action = new QAction(Widget);
                Action->setSeparator(true);
                FWidgets.emplace_back(Action);
            } else if (Item->Count() > 0) {
                auto* Sub = new TOwnerDrawMenu(Widget);
                if (FMenu->OwnerDraw()) MakeOwnerDrawn(Sub, FMenu);
                FWidgets.emplace_back(Sub);
                Fill(Sub, Item);
                QObject::connect(Sub, &QMenu::aboutToShow, this, [this, Item] { Prepare(Item); });
                Action = Sub->menuAction();
            } else {
                Action = new QAction(Widget);
                FWidgets.emplace_back(Action);
                QObject::connect(Action, &QAction::triggered, this, [this, Item] { Choose(Item); });
            }
            Action->setProperty(ItemProperty, QVariant::fromValue(static_cast<void*>(Item)));
            Widget->addAction(Action);
            FActions[Item] = Action;
            Apply(Item, Action);
        }
    }

    // The item's image from the menu's image list, taken when first drawn; Qt draws its disabled
    // look.
    static QIcon ItemIcon(TMenuItem* Item) {
        TMenu* Menu = Item->GetParentMenu();
        TCustomImageList* Images = Menu ? Menu->Images() : nullptr;
        if (!Images || Item->ImageIndex() < 0 || Item->ImageIndex() >= Images->Count()) return QIcon();
        return QIcon(new TListIconEngine(Images, Item->ImageIndex()));
    }

    static void Apply(TMenuItem* Item, QAction* Action) {
        if (!Item->IsLine()) {
            QString Text = ToQString(Item->Caption());
            if (Item->ShortCut()) Text += u'\t' + ToQString(ShortCutToText(Item->ShortCut()));
            Action->setText(Text);
            if (QMenu* Sub = Action->menu()) Sub->setTitle(Text);
            Action->setCheckable(Item->Checked() || Item->RadioItem() || Item->AutoCheck());
            Action->setChecked(Item->Checked());
            Action->setStatusTip(ToQString(Item->Hint()));
            QFont Font = Action->font();
            Font.setBold(Item->Default());
            Action->setFont(Font);
            Action->setIcon(ItemIcon(Item));
        }
        Action->setEnabled(Item->Enabled());
        Action->setVisible(Item->Visible());
    }

    // A sub-menu opens: its parent item is clicked and the sub-items' actions update.
    void Prepare(TMenuItem* Item) {
        QPointer<TQtMenuView> Self(this);
        GuiBarrier(Item, [&] {
            Item->Click();
            if (!Self || FActions.find(Item) == FActions.end()) return;
            for (int I = 0; I < Item->Count(); ++I)
                Item->Items(I)->InitiateAction();
        });
    }

    void Choose(TMenuItem* Item) {
        QPointer<TQtMenuView> Self(this);
        GuiBarrier(Item, [&] { Item->Click(); });
        // Qt toggled a checkable action by itself; the item says what it is.
        if (!Self) return;
        if (const auto It = FActions.find(Item); It != FActions.end() && It->second) Apply(Item, It->second);
    }
};

std::map<const TPopupMenu*, QPointer<QMenu>> ShownPopups;

// The view of a pop-up menu owns its QMenu (a top-level widget).
class TPopupView : public TMenuView {
public:
    TPopupView(TPopupMenu* Menu, QMenu* Widget)
        : FOwner(Menu), FWidget(Widget), FView(new TQtMenuView(Menu, Widget)) {
        ShownPopups[Menu] = Widget;
    }
    ~TPopupView() override {
        if (FView) FView->Detach();
        if (FWidget) {
            FWidget->hide();
            FWidget->deleteLater(); // the view goes with it
        }
        if (const auto It = ShownPopups.find(FOwner); It != ShownPopups.end() && It->second == FWidget)
            ShownPopups.erase(It);
    }
    void MenuChanged(TMenuItem*, bool) override {}
    void MenuDestroying() override {}

private:
    const TPopupMenu* FOwner;
    QPointer<QMenu> FWidget;
    QPointer<TQtMenuView> FView;
};

} // namespace

QMenuBar* CreateMenuBar(TMainMenu* Menu, QWidget* Parent) {
    auto* Bar = new QMenuBar(Parent);
    // The bar lives inside the form's window, above its client area; a desktop's global menu
    // would take it away from there.
    Bar->setNativeMenuBar(false);
    new TQtMenuView(Menu, Bar); // a child of the bar
    return Bar;
}

bool OpenMenuBarItem(QWidget* Widget, TMenuItem* Item) {
    auto* Bar = qobject_cast<QMenuBar*>(Widget);
    if (!Bar || !Item) return false;
    for (QAction* Action : Bar->actions()) {
        if (ItemOfAction(Action) != Item || !Action->isVisible() || !Action->isEnabled()) continue;
        if (!Action->menu()) {
            GuiBarrier(Item, [&] { Item->Click(); });
            return true;
        }
        // The bar's own keyboard road: the menu drops down, and the keys go to it.
        Bar->setActiveAction(Action);
        if (QMenu* Sub = Action->menu(); Sub && Sub->isVisible() && !Sub->actions().isEmpty())
            for (QAction* First : Sub->actions())
                if (!First->isSeparator() && First->isVisible() && First->isEnabled()) {
                    Sub->setActiveAction(First);
                    break;
                }
        return true;
    }
    return false;
}

std::unique_ptr<TMenuView> ShowPopupMenu(TPopupMenu* Menu, int X, int Y) {
    auto* Widget = new TOwnerDrawMenu;
    if (Menu->OwnerDraw()) MakeOwnerDrawn(Widget, Menu);
    auto View = std::make_unique<TPopupView>(Menu, Widget);
    const int Width = Widget->sizeHint().width();
    if (Menu->Alignment() == paRight)
        X -= Width;
    else if (Menu->Alignment() == paCenter)
        X -= Width / 2;
    Widget->popup(QPoint(X, Y));
    return View;
}

QRect MenuItemRect(const QMenu* Widget, const QAction* Action) {
    if (const auto* Own = dynamic_cast<const TOwnerDrawMenu*>(Widget)) return Own->ItemRect(Action);
    return Widget->actionGeometry(const_cast<QAction*>(Action));
}

QMenu* PopupMenuWidget(const TPopupMenu* Menu) {
    const auto It = ShownPopups.find(Menu);
    return It == ShownPopups.end() ? nullptr : It->second.data();
}

// ---- TPopupMenu -------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() {
    FPopupView.reset();
    SetPopupComponent(nullptr);
}

void TPopupMenu::Published(TPublisher<TPopupMenu>& P) {
    P.Property(u"Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment).Default(paLeft);
    P.Property(u"AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
    P.Property(u"OnPopup", &TPopupMenu::OnPopup);
}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
    if (FPopupComponent == Value) return;
    if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (FPopupComponent) FPopupComponent->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender) {
    if (OnPopup) OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
    FPopupPoint = {X, Y};
    DoPopup(this);
    for (int I = 0; I < Items()->Count(); ++I)
        Items()->Items(I)->InitiateAction();
    FPopupView.reset();
    EndModesForModalRun();
    FPopupView = ShowPopupMenu(this, X, Y);
}
