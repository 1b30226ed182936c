// Data objects on the clipboard and in drags: formats travel under MIME types that other
// programs know, a format is rendered only when a reader asks for it, and a window's drop target
// hears of the drags over it.
#include "CommonControlsTestSupport.h"

#include "platform/gui/Clipboard.h"
#include "platform/gui/qt/ClipboardQt.h"
#include "platform/gui/DragDrop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Renders each format on request and counts the renderings.
struct TCountingData : TDataObject {
    // Maps each format to the bytes it renders as. `at` throws on a format the object never
    // listed, so a request for an unannounced format cannot pass quietly.
    std::map<TClipboardFormat, TBytes> Bytes;
    // Counts every RenderFormat call, repeats for the same format included. The tests use it to
    // tell whether anyone asked for the data yet.
    int Renders = 0;
    // The formats are announced from the map's keys, in key order, before anything is rendered.
    explicit TCountingData(std::map<TClipboardFormat, TBytes> B) : Bytes(std::move(B)) {
        std::vector<TClipboardFormat> F;
        for (const auto& [Format, Data] : Bytes)
            F.push_back(Format);
        SetFormats(F);
    }
    TBytes RenderFormat(TClipboardFormat Format) override {
        ++Renders;
        return Bytes.at(Format);
    }
};

// Copies the characters as they are, without a terminating zero.
TBytes Ascii(const std::string& S) {
    return TBytes(S.begin(), S.end());
}

// Each code unit goes low byte first, and two zero bytes end the text; u"x" becomes 78 00 00 00.
TBytes Utf16(const String& S) {
    TBytes B;
    for (Char C : S) {
        B.push_back(Byte(C & 0xFF));
        B.push_back(Byte(C >> 8));
    }
    B.push_back(0);
    B.push_back(0);
    return B;
}

} // namespace

// Checks the mapping both ways, from format to MIME type and back.
TEST(DragDrop, FormatsTravelUnderTheMimeTypesOfTheirKind) {
    const TClipboardFormat Html = RegisterClipboardFormat(u"HTML Format");
    const TClipboardFormat Rtf = RegisterClipboardFormat(u"Rich Text Format");
    const TClipboardFormat Csv = RegisterClipboardFormat(u"CSV");
    const TClipboardFormat Own = RegisterClipboardFormat(u"Lean Tree Data");
    const std::pair<TClipboardFormat, String> Cases[] = {
        {CF_UNICODETEXT, u"text/plain"},
        {CF_TEXT, u"text/plain"},
        {Html, u"text/html"},
        {Rtf, u"text/rtf"},
        {Csv, u"text/csv"},
        {Own, u"application/x-morvane-format.Lean%20Tree%20Data"},
        {CF_BITMAP, u""},
    };
    for (const auto& [Format, Mime] : Cases) {
        EXPECT_EQ(MimeTypeOfFormat(Format), Mime) << Format;
        // CF_TEXT also maps to text/plain, but text/plain reads back as CF_UNICODETEXT only, so
        // CF_TEXT is not checked backwards. An empty type has no way back at all.
        if (!Mime.empty() && Format != CF_TEXT) {
            EXPECT_EQ(FormatOfMimeType(Mime), Format);
        }
    }
    // A charset parameter on the type still gives CF_UNICODETEXT.
    EXPECT_EQ(FormatOfMimeType(u"text/plain;charset=utf-8"), CF_UNICODETEXT);
    // A MIME type with no format behind it gives 0.
    EXPECT_EQ(FormatOfMimeType(u"image/png"), 0);
}

TEST_F(TFormFixture, ClipboardRendersAFormatWhenAReaderAsks) {
    const TClipboardFormat Html = RegisterClipboardFormat(u"HTML Format");
    const TClipboardFormat Own = RegisterClipboardFormat(u"Drag Test Own");
    const std::string Document = "<html><body><table><tr><td>a</td></tr></table></body></html>";
    // The block's header names where the document lies (offsets of ten digits: 105 bytes).
    const std::string End = std::to_string(105 + Document.size());
    const std::string Header = "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000" + End +
                               "\r\nStartFragment:0000000105\r\nEndFragment:0000000" + End + "\r\n";
    // The header's own length must equal its StartHTML value of 105, or the offsets would point
    // into the wrong bytes.
    ASSERT_EQ(Header.size(), 105u);
    auto Data = std::make_shared<TCountingData>(std::map<TClipboardFormat, TBytes>{
        {CF_UNICODETEXT, Utf16(u"Zeile \u00e4")}, {Html, Ascii(Header + Document)}, {Own, TBytes{1, 2}}});
    // Placing the object only lists its formats; nothing is rendered until a reader asks.
    OleSetClipboard(Data);
    EXPECT_TRUE(OleIsCurrentClipboard(Data.get()));
    EXPECT_EQ(Data->Renders, 0);
    // Listing the MIME types through Qt still renders nothing.
    const QMimeData* Mime = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(Mime->formats().contains("text/html"));
    EXPECT_TRUE(Mime->formats().contains("text/plain"));
    EXPECT_EQ(Data->Renders, 0);
    // Reading text/html renders the HTML format once and gives back the document without its
    // header.
    EXPECT_EQ(Mime->data("text/html").toStdString(), Document);
    EXPECT_EQ(Data->Renders, 1);
    EXPECT_EQ(Mime->text(), QString::fromUtf16(u"Zeile \u00e4"));
    // This program reads its own object back, and the old clipboard's text through it.
    EXPECT_EQ(OleGetClipboard(), Data);
    EXPECT_EQ(Clipboard()->GetData(Own), (TBytes{1, 2}));

    // Flushed, the bytes stay without the object.
    OleFlushClipboard();
    EXPECT_FALSE(OleIsCurrentClipboard(Data.get()));
    // Taken before the reset, because Data is empty afterwards.
    const int Renders = Data->Renders;
    Data.reset();
    EXPECT_EQ(Clipboard()->GetData(Own), (TBytes{1, 2}));
    EXPECT_EQ(Clipboard()->AsText(), u"Zeile \u00e4");
    EXPECT_GE(Renders, 3);
}

namespace {

// Logs each call, keeps the data object handed to DragEnter, and answers every call with Answer as
// the effect.
struct TRecordingTarget : IDropTarget {
    std::vector<std::string> Calls;
    TDataObjectRef Data;
    int Answer = DROPEFFECT_COPY;
    HRESULT DragEnter(const TDataObjectRef& D, int Keys, TPoint Pt, int& Effect) override {
        Data = D;
        // The logged key state, point and offered effect are compared against the Qt event's
        // button, modifiers and actions.
        Calls.push_back("enter " + std::to_string(Keys) + " " + std::to_string(Pt.X) + "," +
                        std::to_string(Pt.Y) + " " + std::to_string(Effect));
        Effect = Answer;
        return S_OK;
    }
    HRESULT DragOver(int, TPoint Pt, int& Effect) override {
        Calls.push_back("over " + std::to_string(Pt.X) + "," + std::to_string(Pt.Y));
        Effect = Answer;
        return S_OK;
    }
    HRESULT DragLeave() override {
        Calls.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(const TDataObjectRef& D, int, TPoint, int& Effect) override {
        Calls.push_back("drop " + std::string(D->HasFormat(CF_UNICODETEXT) ? "text" : "none"));
        Effect = Answer;
        return S_OK;
    }
};

} // namespace

TEST_F(TFormFixture, DropTargetHearsOfDragsOverItsWindow) {
    auto* Panel = new TTestPanel(Form, Form);
    Panel->SetBounds(20, 20, 200, 100);
    auto Target = std::make_shared<TRecordingTarget>();
    RegisterDragDrop(Panel->Handle(), Target);
    EXPECT_EQ(RegisteredDropTarget(Panel->Handle()), Target);
    Form->Show();
    Pump();
    // Checked again after the form is shown and events are pumped: the registration still holds.
    ASSERT_EQ(RegisteredDropTarget(Panel->Handle()), Target);

    auto Ours =
        std::make_shared<TCountingData>(std::map<TClipboardFormat, TBytes>{{CF_UNICODETEXT, Utf16(u"x")}});
    QWidget* W = WindowOf(Panel);
    const QPoint At = WidgetPoint(Panel, {10, 5});
    // The target is given screen coordinates, so the expected text is built from ClientToScreen
    // rather than the widget point.
    const TPoint Screen = Panel->ClientToScreen({10, 5});
    const std::string Where = std::to_string(Screen.X) + "," + std::to_string(Screen.Y);
    {
        // Another program's drag: a text, copy or move, Shift held.
        QMimeData Mime;
        Mime.setText("x");
        // The event goes to the form's window; the point inside the panel decides which registered
        // target hears of it.
        QDragEnterEvent Enter(At, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(W, &Enter);
        EXPECT_TRUE(Enter.isAccepted());
        // The answer DROPEFFECT_COPY comes back as Qt::CopyAction.
        EXPECT_EQ(Enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent Move(At, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::ShiftModifier);
        // A DROPEFFECT_NONE answer leaves the move event unaccepted.
        Target->Answer = DROPEFFECT_NONE;
        QApplication::sendEvent(W, &Move);
        EXPECT_FALSE(Move.isAccepted());
        QDragLeaveEvent Leave;
        QApplication::sendEvent(W, &Leave);
    }
    ASSERT_GE(Target->Calls.size(), 3u);
    // Keys are MK_LBUTTON | MK_SHIFT, and the offered effect 3 is copy (1) plus move (2).
    EXPECT_EQ(Target->Calls[0], "enter " + std::to_string(MK_LBUTTON | MK_SHIFT) + " " + Where + " 3");
    EXPECT_EQ(Target->Calls[1], "over " + Where);
    EXPECT_EQ(Target->Calls.back(), "leave");

    // A drag of this program hands the target the very data object; the drop's answer goes back.
    Target->Calls.clear();
    Target->Answer = DROPEFFECT_MOVE;
    // Wraps this program's own object, so the target receives that very object (Target->Data ==
    // Ours).
    auto* Mime = new TDataObjectMime(Ours);
    QDragEnterEvent Enter(At, Qt::MoveAction, Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &Enter);
    EXPECT_EQ(Target->Data, Ours);
    QDropEvent Drop(QPointF(At), Qt::MoveAction, Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &Drop);
    EXPECT_TRUE(Drop.isAccepted());
    EXPECT_EQ(Drop.dropAction(), Qt::MoveAction);
    EXPECT_EQ(Target->Calls.back(), "drop text");
    // The target's HasFormat check only looks at the listed formats, so nothing is rendered.
    EXPECT_EQ(Ours->Renders, 0) << "nothing was read";
    delete Mime;

    // After revoking, the window has no target registered.
    RevokeDragDrop(Panel->Handle());
    EXPECT_EQ(RegisteredDropTarget(Panel->Handle()), nullptr);
}
