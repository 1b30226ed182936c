/*
 * Shows the framework's menus as Qt widgets and keeps them in step with their items. A TQtMenuView
 * registers with a menu and builds one QAction per item into a QMenuBar or QMenu, with sub-menus
 * as nested QMenus. On MenuChanged it refreshes one action or all of them, or rebuilds from
 * scratch. For owner-drawn menus, a proxy style hands measuring and painting to the TMenuItem. It
 * finds the item through the action that initStyleOption recorded just before. TPopupMenu::Popup
 * raises OnPopup, updates the items' actions, and swaps any earlier pop-up view for a new one,
 * which ShownPopups records for its menu.
 */
#include "platform/gui/MenusQt.h"

#include "platform/gui/GraphicsQt.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/QuestionsQt.h"
#include "platform/gui/Barrier.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <map>

using namespace Services;

namespace {

// A pop-up or sub-menu whose items may paint themselves: its style asks the item of the action
// that QMenu is about to measure or paint, which initStyleOption names just before.
class TOwnerDrawMenu : public QMenu {
public:
    using QMenu::QMenu;
    // The action last passed to initStyleOption. It is only meaningful for the measure or paint
    // that immediately follows, and is null before any.
    const QAction* CurrentAction() const { return FCurrent; }

protected:
    void initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const override {
        QMenu::initStyleOption(Option, Action);
        // Recorded after the base fill so that the style's next sizeFromContents or drawControl
        // call can find the item; the field is mutable because initStyleOption is const.
        FCurrent = Action;
    }

private:
    mutable const QAction* FCurrent = nullptr;
};

TMenuItem* ItemOfAction(const QAction* Action) {
    // Reads the TMenuItem pointer that Fill stored in the action's data. An action without one
    // yields null, and the style then falls back to its default look.
    return Action ? static_cast<TMenuItem*>(Action->data().value<void*>()) : nullptr;
}

// Measures and paints the items of an owner-drawn menu through TMenuItem::MeasureItem and
// AdvancedDrawItem, on a bitmap's canvas in its default font.
class TOwnerDrawStyle : public QProxyStyle {
public:
    explicit TOwnerDrawStyle(TOwnerDrawMenu* Menu) : QProxyStyle(), FMenu(Menu) {}

    QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                           const QWidget* Widget) const override {
        // Only menu-item contents of this one menu are measured by the item; other widgets, other
        // contents and actions without an item get the base style's answer.
        TMenuItem* Item = Type == CT_MenuItem && Widget == FMenu ? ItemOfAction(FMenu->CurrentAction()) : nullptr;
        if (!Item) return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
        // The 1×1 bitmap only supplies a canvas with a default font; MeasureItem overwrites W and
        // H, which start at 0.
        TBitmap Bitmap;
        Bitmap.SetSize(1, 1);
        int W = 0, H = 0;
        Measure(Item, Bitmap.Canvas(), W, H);
        return QSize(W, H);
    }

    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
        TMenuItem* Item = Element == CE_MenuItem && Widget == FMenu ? ItemOfAction(FMenu->CurrentAction()) : nullptr;
        // An empty rectangle has nothing to paint, so it goes to the base style rather than making
        // a zero-sized bitmap.
        if (!Item || Option->rect.isEmpty()) return QProxyStyle::drawControl(Element, Option, Painter, Widget);
        TBitmap Bitmap;
        // The item paints in local coordinates from (0,0) on a bitmap the size of its rectangle,
        // which is then copied to the rectangle's top-left corner.
        Bitmap.SetSize(Option->rect.width(), Option->rect.height());
        TOwnerDrawState State;
        if (Option->state & State_Selected) State.Include(odSelected);
        if (!(Option->state & State_Enabled)) State.Include(odDisabled);
        if (Item->Checked()) State.Include(odChecked);
        if (Item->Default()) State.Include(odDefault);
        // As with MeasureItem and Click elsewhere in this file, the item's own code runs inside
        // GuiBarrier.
        GuiBarrier(Item, [&] {
            Item->AdvancedDrawItem(Bitmap.Canvas(), TRect(0, 0, Option->rect.width(), Option->rect.height()), State,
                                   false);
        });
        Painter->drawImage(Option->rect.topLeft(), BitmapToQImage(&Bitmap));
    }

private:
    TOwnerDrawMenu* FMenu;

    void Measure(TMenuItem* Item, TCanvas* Canvas, int& W, int& H) const {
        GuiBarrier(Item, [&] {
            Item->MeasureItem(Canvas, W, H);
        });
    }
};

// Makes Menu owner-drawn: the style lives with the widget.
void MakeOwnerDrawn(TOwnerDrawMenu* Widget, const TMenu* Menu) {
    // Parented to the widget, so the style is deleted along with it.
    auto* Style = new TOwnerDrawStyle(Widget);
    Style->setParent(Widget);
    Widget->setStyle(Style);
    Widget->setLayoutDirection(Menu->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

// Shows the items of a menu in a QMenuBar or QMenu and keeps the widgets in step with them.
class TQtMenuView : public QObject, public TMenuView {
public:
    // The QObject parent is the target, so the view dies with its bar or menu widget; it registers
    // before building so that no change is missed.
    TQtMenuView(TMenu* Menu, QWidget* Target) : QObject(Target), FMenu(Menu), FTarget(Target) {
        FMenu->AddView(this);
        Build();
    }
    // Unregisters so the menu never notifies a destroyed view.
    ~TQtMenuView() override { Detach(); }

    // Stops following the menu.
    void Detach() {
        if (FMenu) FMenu->RemoveView(this);
        FMenu = nullptr;
    }

    // Without Rebuild, a null Source refreshes every action and a known Source refreshes only its
    // own; an unknown Source, or Rebuild, rebuilds everything.
    void MenuChanged(TMenuItem* Source, bool Rebuild) override {
        if (!Rebuild) {
            if (!Source) {
                for (auto& [Item, Action] : FActions)
                    Apply(Item, Action);
                return;
            }
            if (const auto It = FActions.find(Source); It != FActions.end()) {
                Apply(Source, It->second);
                return;
            }
        }
        Build();
    }

    // The menu is going away, so it is dropped without RemoveView, and the widgets built from it
    // are cleared.
    void MenuDestroying() override {
        FMenu = nullptr;
        Clear();
    }

private:
    TMenu* FMenu;
    QPointer<QWidget> FTarget;
    // One action per item, filled by Fill and emptied by Clear; Apply and Prepare look items up
    // here.
    std::map<TMenuItem*, QAction*> FActions;
    // QPointer because Qt may already have deleted a widget together with its parent.
    std::vector<QPointer<QObject>> FWidgets; // what Build made

    void Clear() {
        // Taking the actions off the target empties it at once, while the widgets themselves go
        // later through deleteLater.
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
        // Without a menu or a live target, Build leaves the target empty.
        if (FMenu && FTarget) Fill(FTarget, FMenu->Items());
    }

    void Fill(QWidget* Widget, TMenuItem* Parent) {
        // Line items become separators, items with children become sub-menus filled recursively,
        // and all others become plain actions that click their item.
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
                // Connected on every build, so Prepare runs each time the sub-menu opens.
                QObject::connect(Sub, &QMenu::aboutToShow, this, [this, Item] { Prepare(Item); });
                // The sub-menu's own action, owned by Sub, stands for the parent item.
                Action = Sub->menuAction();
            } else {
                Action = new QAction(Widget);
                FWidgets.emplace_back(Action);
                QObject::connect(Action, &QAction::triggered, this, [this, Item] { Choose(Item); });
            }
            Action->setData(QVariant::fromValue(static_cast<void*>(Item)));
            Widget->addAction(Action);
            // An item met twice keeps only its last action in the map.
            FActions[Item] = Action;
            Apply(Item, Action);
        }
    }

    // The item's image from the menu's image list; Qt draws its disabled look.
    static QIcon ItemIcon(TMenuItem* Item) {
        TMenu* Menu = Item->GetParentMenu();
        TCustomImageList* Images = Menu ? Menu->Images() : nullptr;
        // There is no icon without an image list or when ImageIndex lies outside 0..Count-1.
        if (!Images || Item->ImageIndex() < 0 || Item->ImageIndex() >= Images->Count()) return QIcon();
        TBitmap Bitmap;
        if (!Images->GetImageBitmap(Item->ImageIndex(), &Bitmap)) return QIcon();
        return QIcon(QPixmap::fromImage(BitmapToQImage(&Bitmap)));
    }

    static void Apply(TMenuItem* Item, QAction* Action) {
        if (!Item->IsLine()) {
            QString Text = ToQString(Item->Caption());
            // Text after a tab is shown by QMenu in its shortcut column.
            if (Item->ShortCut()) Text += u'\t' + ToQString(ShortCutToText(Item->ShortCut()));
            Action->setText(Text);
            if (QMenu* Sub = Action->menu()) Sub->setTitle(Text);
            // Plain items stay uncheckable, so Qt draws no check box for them.
            Action->setCheckable(Item->Checked() || Item->RadioItem() || Item->AutoCheck());
            Action->setChecked(Item->Checked());
            Action->setStatusTip(ToQString(Item->Hint()));
            QFont Font = Action->font();
            Font.setBold(Item->Default());
            Action->setFont(Font);
            Action->setIcon(ItemIcon(Item));
        }
        // Separators only take the enabled and visible states.
        Action->setEnabled(Item->Enabled());
        Action->setVisible(Item->Visible());
    }

    // A sub-menu opens: its parent item is clicked and the sub-items' actions update.
    void Prepare(TMenuItem* Item) {
        // Click may destroy this view or rebuild it without this item. Self and the FActions
        // lookup guard the child updates against both.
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
        if (const auto It = FActions.find(Item); It != FActions.end()) Apply(Item, It->second);
    }
};

// The QMenu shown for each pop-up menu; a QPointer entry turns null once its widget is deleted.
std::map<const TPopupMenu*, QPointer<QMenu>> ShownPopups;

// The view of a pop-up menu owns its QMenu (a top-level widget).
class TPopupView : public TMenuView {
public:
    // The inner view is a child of the widget and follows it; the new entry replaces any earlier
    // one for this menu.
    TPopupView(TPopupMenu* Menu, QMenu* Widget)
        : FOwner(Menu), FWidget(Widget), FView(new TQtMenuView(Menu, Widget)) {
        ShownPopups[Menu] = Widget;
    }
    ~TPopupView() override {
        // Detaching first stops notifications at once, even though the widget and its view are
        // only deleted later.
        if (FView) FView->Detach();
        if (FWidget) {
            FWidget->hide();
            FWidget->deleteLater(); // the view goes with it
        }
        // Only this view's own entry is erased. If the widget is already gone, both pointers are
        // null and still match.
        if (const auto It = ShownPopups.find(FOwner); It != ShownPopups.end() && It->second == FWidget)
            ShownPopups.erase(It);
    }
    // Changes reach the inner TQtMenuView, which registered itself with the menu.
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
    // The view is not kept; it is deleted along with the bar.
    new TQtMenuView(Menu, Bar); // a child of the bar
    return Bar;
}

std::unique_ptr<TMenuView> ShowPopupMenu(TPopupMenu* Menu, int X, int Y) {
    // A top-level menu with no parent; its lifetime is the returned view's.
    auto* Widget = new TOwnerDrawMenu;
    if (Menu->OwnerDraw()) MakeOwnerDrawn(Widget, Menu);
    auto View = std::make_unique<TPopupView>(Menu, Widget);
    // popup returns at once, so the caller must keep the view alive for as long as the menu shows.
    Widget->popup(QPoint(X, Y));
    return View;
}

QMenu* PopupMenuWidget(const TPopupMenu* Menu) {
    const auto It = ShownPopups.find(Menu);
    // Null when the menu has no entry or its widget is already deleted.
    return It == ShownPopups.end() ? nullptr : It->second.data();
}

// ---- TPopupMenu -------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() {
    // The shown pop-up goes first, while the menu is still whole, and then the free notification
    // is released.
    FPopupView.reset();
    SetPopupComponent(nullptr);
}

void TPopupMenu::Published(TPublisher<TPopupMenu>& P) {
    P.Property(u"AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
    P.Property(u"OnPopup", &TPopupMenu::OnPopup);
}

// Assigning the same component does nothing; otherwise the old component's free notification is
// dropped and the new one's requested, so Notification can clear the pointer.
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

// The order matters: OnPopup may change the items before their actions update, and the old pop-up
// is removed before the new one registers in ShownPopups.
void TPopupMenu::Popup(int X, int Y) {
    FPopupPoint = {X, Y};
    DoPopup(this);
    for (int I = 0; I < Items()->Count(); ++I)
        Items()->Items(I)->InitiateAction();
    FPopupView.reset();
    FPopupView = ShowPopupMenu(this, X, Y);
}
