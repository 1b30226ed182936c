// Where a window's input method shows the text being composed: the toolkit asks the window's
// widget, which answers with the composition form or, by default, the system caret's place.
#include "support/GuiTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/qt/ControlsQt.h"
#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/Imm.h"
#include "platform/gui/SynthInput.h"

#include <QFont>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>

namespace {

struct InputMethodPlace : TFormFixture {
    TTestEdit* Edit = nullptr;
    void SetUp() override {
        TFormFixture::SetUp();
        Edit = new TTestEdit(Form, Form);
        Edit->SetBounds(10, 10, 200, 60);
        Form->Show();
        Edit->SetFocus();
        ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusObject() == WindowOf(Edit); }));
    }
    void TearDown() override {
        DestroyCaret();
        TFormFixture::TearDown();
    }
    QVariant Ask(Qt::InputMethodQuery Query) {
        QInputMethodQueryEvent Event(Query);
        QApplication::sendEvent(WindowOf(Edit), &Event);
        return Event.value(Query);
    }
};

} // namespace

TEST_F(InputMethodPlace, FollowsTheCaretAndTellsTheToolkitWhenItMoves) {
    int Told = 0;
    auto Connection = QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged,
                                       [&] { ++Told; });
    TScopeExit Disconnect([&] { QObject::disconnect(Connection); });
    ASSERT_TRUE(CreateCaret(Edit->Handle(), 2, 14));
    EXPECT_EQ(Told, 1);
    // Hidden or shown, the caret's place is where composed text goes.
    SetCaretPos(30, 5);
    EXPECT_EQ(Told, 2);
    EXPECT_EQ(QueryInputMethodCursor(Edit), Bounds(30, 5, 2, 14));
    ShowCaret(Edit->Handle());
    SetCaretPos(40, 20);
    EXPECT_EQ(QueryInputMethodCursor(Edit), Bounds(40, 20, 2, 14));
    // The toolkit's own question reaches the widget through the focus (and the toolkit maps the
    // widget's answer into its window).
    QInputMethod* Method = QGuiApplication::inputMethod();
    const QPoint Client = Edit->WindowPrivate()->ClientArea().topLeft();
    EXPECT_EQ(Method->cursorRectangle().toRect(),
              Method->inputItemTransform().mapRect(QRect(Client + QPoint(40, 20), QSize(2, 14))));
}

TEST_F(InputMethodPlace, ACompositionFormPlacesItUntilTheDefaultIsAsked) {
    CreateCaret(Edit->Handle(), 2, 14);
    SetCaretPos(30, 5);
    const HIMC Imc = ImmGetContext(Edit->Handle());
    struct TCase {
        DWORD Style;
        TPoint Pos;
        TRect Area;
        TRect Expected;
    };
    const TCase Cases[] = {
        {CFS_POINT, {50, 7}, {}, Bounds(50, 7, 2, 14)},
        {CFS_FORCE_POSITION, {60, 8}, {}, Bounds(60, 8, 2, 14)},
        {CFS_RECT, {1, 1}, Rect(10, 20, 110, 40), Rect(10, 20, 110, 40)},
    };
    int Told = 0;
    auto Connection = QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged,
                                       [&] { ++Told; });
    TScopeExit Disconnect([&] { QObject::disconnect(Connection); });
    for (const TCase& C : Cases) {
        TCompositionForm Form;
        Form.dwStyle = C.Style;
        Form.ptCurrentPos = C.Pos;
        Form.rcArea = C.Area;
        const int Before = Told;
        ASSERT_TRUE(ImmSetCompositionWindow(Imc, &Form)) << C.Style;
        EXPECT_EQ(Told, Before + 1) << C.Style;
        EXPECT_EQ(QueryInputMethodCursor(Edit), C.Expected) << C.Style;
        TCompositionForm Read;
        ASSERT_TRUE(ImmGetCompositionWindow(Imc, &Read));
        EXPECT_EQ(Read.dwStyle, C.Style);
        // The caret moving does not move a placed composition.
        SetCaretPos(0, 0);
        EXPECT_EQ(QueryInputMethodCursor(Edit), C.Expected) << C.Style;
    }
    // An unknown style is refused and changes nothing; so is no form or no context.
    TCompositionForm Bad;
    Bad.dwStyle = 0x0004;
    EXPECT_FALSE(ImmSetCompositionWindow(Imc, &Bad));
    EXPECT_FALSE(ImmSetCompositionWindow(Imc, nullptr));
    EXPECT_FALSE(ImmSetCompositionWindow(0, &Bad));
    EXPECT_EQ(QueryInputMethodCursor(Edit), Rect(10, 20, 110, 40));
    // Back to the default: the caret again.
    TCompositionForm Default;
    ASSERT_TRUE(ImmSetCompositionWindow(Imc, &Default));
    SetCaretPos(33, 9);
    EXPECT_EQ(QueryInputMethodCursor(Edit), Bounds(33, 9, 2, 14));
    TCompositionForm Read;
    ASSERT_TRUE(ImmGetCompositionWindow(Imc, &Read));
    EXPECT_EQ(Read.dwStyle, DWORD(CFS_DEFAULT));
    ImmReleaseContext(Edit->Handle(), Imc);
}

TEST_F(InputMethodPlace, WithoutACaretAPointIsALineOfTheWindowsFontHigh) {
    Edit->Font()->SetSize(20);
    const HIMC Imc = ImmGetContext(Edit->Handle());
    TCompositionForm Form;
    Form.dwStyle = CFS_POINT;
    Form.ptCurrentPos = {12, 3};
    ASSERT_TRUE(ImmSetCompositionWindow(Imc, &Form));
    const int Line = QFontMetrics(QtFont(Edit->Font())).height();
    ASSERT_GT(Line, 0);
    EXPECT_EQ(QueryInputMethodCursor(Edit), Bounds(12, 3, 1, Line));
    // The window takes composed text, in its own font.
    EXPECT_TRUE(Ask(Qt::ImEnabled).toBool());
    EXPECT_EQ(Ask(Qt::ImFont).value<QFont>(), QtFont(Edit->Font()));
    // A window made again has no form left over from the one that went.
    Edit->RecreateWnd();
    ProcessMessages();
    TCompositionForm Read;
    ASSERT_TRUE(ImmGetCompositionWindow(ImmGetContext(Edit->Handle()), &Read));
    EXPECT_EQ(Read.dwStyle, DWORD(CFS_DEFAULT));
}

TEST_F(InputMethodPlace, OpeningAndClosingAreToldAndTheCompositionFontIsAnswered) {
    std::vector<bool> Open;
    const TWndMethod Old = Edit->WindowProc();
    Edit->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_IME_NOTIFY && M.WParam == IMN_SETOPENSTATUS)
            Open.push_back(ImmGetOpenStatus(ImmGetContext(Edit->Handle())));
        Old(M);
    });
    TScopeExit Restore([&] { Edit->SetWindowProc(Old); });
    // The pre-edit text becoming non-empty opens it, its becoming empty closes it.
    SynthInputMethod(Edit, u"ni");
    SynthInputMethod(Edit, u"nih");
    EXPECT_EQ(Open, (std::vector<bool>{true}));
    SynthInputMethod(Edit, u"", u"\u4F60");
    EXPECT_EQ(Open, (std::vector<bool>{true, false}));

    // Without a composition font the window's own is the answer; with one, that one.
    Edit->Font()->SetName(u"Liberation Sans");
    EXPECT_EQ(Ask(Qt::ImFont).value<QFont>().family(), QString("Liberation Sans"));
    TFont Composing;
    Composing.SetName(u"Liberation Mono");
    Composing.SetSize(15);
    const HIMC Imc = ImmGetContext(Edit->Handle());
    ASSERT_TRUE(ImmSetCompositionFont(Imc, &Composing));
    const QFont Answer = Ask(Qt::ImFont).value<QFont>();
    EXPECT_EQ(Answer.family(), QString("Liberation Mono"));
    EXPECT_EQ(Answer.pixelSize(), QtFont(&Composing).pixelSize());
    TFont Back;
    ASSERT_TRUE(ImmGetCompositionFont(Imc, &Back));
    EXPECT_EQ(Back.Name(), u"Liberation Mono");
    ImmReleaseContext(Edit->Handle(), Imc);
    EXPECT_FALSE(ImmSetCompositionFont(0, &Composing));
}

TEST_F(InputMethodPlace, ADisabledInputMethodIsOffForTheWindow) {
    EXPECT_EQ(GetEnumProp(Edit, u"ImeMode"), u"imDontCare");
    EXPECT_TRUE(Ask(Qt::ImEnabled).toBool());
    SetEnumProp(Edit, u"ImeMode", u"imDisable");
    EXPECT_FALSE(Ask(Qt::ImEnabled).toBool());
    EXPECT_FALSE(WindowOf(Edit)->testAttribute(Qt::WA_InputMethodEnabled));
    Edit->SetImeMode(imOpen);
    EXPECT_TRUE(Ask(Qt::ImEnabled).toBool());
    SetStrProp(Edit, u"ImeName", u"Chinese (Simplified) - US Keyboard");
    EXPECT_EQ(Edit->ImeName(), u"Chinese (Simplified) - US Keyboard");
    // A window made after the mode was set starts with it.
    TTestEdit Later(Form, Form);
    Later.SetImeMode(imDisable);
    Later.HandleNeeded();
    EXPECT_FALSE(WindowOf(&Later)->testAttribute(Qt::WA_InputMethodEnabled));
}

namespace {

// The key-downs and the characters a control hears, in order.
std::vector<std::pair<UINT, WPARAM>> KeysAndCharacters(const TMessageLog& Log) {
    std::vector<std::pair<UINT, WPARAM>> R;
    for (const TMessage& M : Log.Messages)
        if (M.Msg == WM_KEYDOWN || M.Msg == WM_CHAR) R.push_back({M.Msg, M.WParam});
    return R;
}

} // namespace

TEST_F(InputMethodPlace, AResultFollowsOneProcessKeyInOwnAndToolkitEditors) {
    auto* Native = new TEdit(Form);
    Native->SetParent(Form);
    Native->SetBounds(10, 100, 200, 24);
    const std::vector<std::pair<UINT, WPARAM>> Expected{
        {WM_KEYDOWN, VK_PROCESSKEY}, {WM_CHAR, 0x4F60}, {WM_CHAR, 0x597D}};
    for (TWinControl* C : {static_cast<TWinControl*>(Edit), static_cast<TWinControl*>(Native)}) {
        SCOPED_TRACE(StringToUtf8(C->ClassName()));
        C->SetFocus();
        Pump();
        TMessageLog Log(C);
        // What is still being composed is no press; the result is one.
        SynthInputMethod(C, u"ni");
        EXPECT_TRUE(KeysAndCharacters(Log).empty());
        SynthInputMethod(C, u"", u"\u4F60\u597D");
        EXPECT_EQ(KeysAndCharacters(Log), Expected);
    }
    EXPECT_EQ(Native->Text(), u"\u4F60\u597D");
}
