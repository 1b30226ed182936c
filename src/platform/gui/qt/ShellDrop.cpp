// Dropped files: Qt's drop events for local file URLs become WM_DROPFILES.
#include "platform/gui/ShellApi.h"

#include "platform/gui/qt/ControlsQt.h"
#include "platform/gui/MessagesPrivate.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <map>
#include <vector>

namespace {

// One drop kept between the WM_DROPFILES post and DragFinish: the local file names, the drop point
// relative to the client area's top-left, and whether that point lay inside the client area.
struct TDrop {
    std::vector<String> Files;
    TPoint Point;
    bool InClient = false;
};

// The drops handed out and not finished yet (the GUI thread's own).
std::map<HDROP, TDrop>& Drops() {
    // A function-local static, so the map exists on first use whatever order the file-scope
    // objects are made in.
    static std::map<HDROP, TDrop> D;
    return D;
}
// The last handle given out. Handles are pre-incremented, so the first is 1 and a live drop never
// has handle 0.
HDROP GNextDrop = 0;

// Only URLs naming local files count. A null payload, or one without URLs, gives an empty list,
// and the filter then refuses the drag.
std::vector<String> LocalFiles(const QMimeData* Data) {
    std::vector<String> Files;
    if (!Data || !Data->hasUrls()) return Files;
    for (const QUrl& Url : Data->urls())
        if (Url.isLocalFile()) Files.push_back(FromQt(Url.toLocalFile()));
    return Files;
}

// Watches the widget of a window that accepts dropped files.
class TDropFilter : public QObject {
public:
    // Parented to the widget, so the filter dies with it. The kept HWND lets DragAcceptFiles pick
    // out this window's filter among the widget's children.
    TDropFilter(HWND AWnd, QWidget* Widget) : QObject(Widget), FWnd(AWnd) {}
    HWND Wnd() const { return FWnd; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // A failed drop counts as handled: the widget does not act on it as well.
        return GuiBarrier(
            nullptr,
            [&] {
                // Enter and move are answered at each position, so the cursor offers a copy only
                // over data that holds local files. All four drag events return true, so the
                // widget's own drag handling never sees them.
                switch (Event->type()) {
                case QEvent::DragEnter:
                case QEvent::DragMove: {
                    auto* D = static_cast<QDropEvent*>(Event);
                    if (LocalFiles(D->mimeData()).empty()) {
                        D->ignore();
                    } else {
                        D->setDropAction(Qt::CopyAction);
                        D->accept();
                    }
                    return true;
                }
                case QEvent::DragLeave:
                    return true;
                case QEvent::Drop: {
                    auto* D = static_cast<QDropEvent*>(Event);
                    TDrop Drop;
                    Drop.Files = LocalFiles(D->mimeData());
                    if (Drop.Files.empty()) {
                        D->ignore();
                        return true;
                    }
                    const QPoint At = D->position().toPoint();
                    TWinControl* Control = FindControl(FWnd);
                    QRect Client = QRect(QPoint(0, 0), static_cast<QWidget*>(Watched)->size());
                    // Without the window's private data, the whole widget serves as the client
                    // area.
                    if (Control && Control->WindowPrivate()) Client = Control->WindowPrivate()->ClientArea();
                    // Client area at (4, 20) and a drop at (10, 30) give Point (6, 10). A drop on
                    // the frame outside the client area keeps its point but has InClient false.
                    Drop.Point = {At.x() - Client.left(), At.y() - Client.top()};
                    Drop.InClient = Client.contains(At);
                    // The drop is stored before the post, because the window may read it as soon
                    // as the message arrives. A failed post erases the entry, so no drop stays
                    // behind.
                    const HDROP Handle = ++GNextDrop;
                    Drops()[Handle] = std::move(Drop);
                    // Posted, as the system does: the drop is over for the other program before the
                    // window reads it.
                    if (!PostMessage(FWnd, WM_DROPFILES, Handle, 0)) Drops().erase(Handle);
                    D->setDropAction(Qt::CopyAction);
                    D->accept();
                    return true;
                }
                default:
                    return false;
                }
            },
            true);
    }

private:
    HWND FWnd;
};

} // namespace

// Calling it twice with Accept true finds the existing filter and adds none. Deleting the filter
// also takes it out of the widget's event filters.
void DragAcceptFiles(HWND Wnd, bool Accept) {
    QWidget* W = WidgetOfHandle(Wnd);
    if (!W) return;
    TDropFilter* Filter = nullptr;
    for (QObject* Child : W->children())
        if (auto* F = dynamic_cast<TDropFilter*>(Child); F && F->Wnd() == Wnd) Filter = F;
    if (Accept && !Filter) {
        W->installEventFilter(new TDropFilter(Wnd, W));
        W->setAcceptDrops(true);
    } else if (!Accept && Filter) {
        delete Filter;
        W->setAcceptDrops(false);
    }
}

// The Windows contract: index 0xFFFFFFFF gives the file count, and a null Buffer gives the name's
// length without the terminator. Otherwise at most Size - 1 characters are copied, a terminator is
// added, and the count copied is returned. For example, a 10-character name with Size 5 copies 4
// and returns 4. An unknown handle, an out-of-range index or Size 0 gives 0.
UINT DragQueryFile(HDROP Drop, UINT File, Char* Buffer, UINT Size) {
    auto It = Drops().find(Drop);
    if (It == Drops().end()) return 0;
    const std::vector<String>& Files = It->second.Files;
    if (File == 0xFFFFFFFFu) return UINT(Files.size());
    if (File >= Files.size()) return 0;
    const String& Name = Files[File];
    if (!Buffer) return UINT(Name.size());
    if (Size == 0) return 0;
    const std::size_t Count = std::min<std::size_t>(Name.size(), Size - 1);
    std::copy_n(Name.data(), Count, Buffer);
    Buffer[Count] = 0;
    return UINT(Count);
}

// The point is filled even for a drop outside the client area; the result says whether it was
// inside. An unknown handle leaves Point as it was and returns false.
bool DragQueryPoint(HDROP Drop, TPoint& Point) {
    auto It = Drops().find(Drop);
    if (It == Drops().end()) return false;
    Point = It->second.Point;
    return It->second.InClient;
}

// Afterwards both queries treat the handle as unknown. Finishing an unknown handle does nothing.
void DragFinish(HDROP Drop) {
    Drops().erase(Drop);
}
