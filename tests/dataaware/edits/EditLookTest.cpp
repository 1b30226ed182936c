// The edits' regular-expression masks, their window styles (right-aligned editing, word wrap,
// the scroll bar), their own painting while unfocused (aligned text, frames), and the buttons of
// the combo and the spin edit.
#include "dataaware/edits/daDBCombo.h"
#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/foundation/daIntl.h"
#include "EditTestSupport.h"

#include "platform/gui/Graphics.h"

namespace {

// Each test gets a 320 by 200 form with a dataset of the given kind behind Source and a plain
// edit, Other, to take the focus. The form is made on the heap and deleted by the destructor.
class EditLook : public testing::TestWithParam<TDataSetKind> {
protected:
    // Declared first, so it is constructed before the form and destroyed after it.
    TEditLocale Locale;
    TForm* Form = new TForm(nullptr);
    TDataSet* DS = MakeEditDataSet(Form, GetParam());
    TDataSource* Source = new TDataSource(Form);
    TEdit* Other = new TEdit(Form);

    EditLook() {
        Source->SetDataSet(DS);
        Form->SetBounds(0, 0, 320, 200);
        Form->SetColor(clBtnFace);
        Other->SetParent(Form);
        Other->SetBounds(10, 150, 120, 21);
    }
    ~EditLook() override { delete Form; }

    // A field name binds the edit to Source; an empty name leaves it unbound and calls Loaded
    // instead. The form is shown on every call, so later calls find it already shown.
    TdaDBEdit* NewEdit(const String& FieldName, int Top = 10) {
        auto* E = new TdaDBEdit(Form);
        E->SetParent(Form);
        E->SetBounds(10, Top, 200, 22);
        E->SetColor(clWhite);
        if (!FieldName.empty()) {
            E->SetDataSource(Source);
            E->SetDataField(FieldName);
        } else {
            E->Loaded();
        }
        Form->Show();
        return E;
    }
};

// Dark pixels of a control's picture, as the leftmost and rightmost columns that hold them.
struct TInk {
    // Left and Right stay at -1 while no dark pixel is found; Count is the number of dark pixels.
    int Left = -1, Right = -1, Count = 0;
};

// Grabs the control's picture and scans Area row by row. A pixel is dark when its three colour
// bytes sum below 200, so black at 0 counts, while a pure red at 255 is skipped.
TInk DarkInk(TWinControl* C, const TRect& Area) {
    auto B = GrabControl(C);
    TInk Ink;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X) {
            const TColor P = PixelOf(*B, X, Y);
            if ((P & 0xFF) + ((P >> 8) & 0xFF) + ((P >> 16) & 0xFF) >= 200) continue;
            ++Ink.Count;
            // Left < 0 takes the first dark pixel found, and after that only a smaller X moves it.
            // Right needs no such test, since any X exceeds its -1 start.
            if (Ink.Left < 0 || X < Ink.Left) Ink.Left = X;
            if (X > Ink.Right) Ink.Right = X;
        }
    return Ink;
}

// The ink of the text alone, clear of the frame (window coordinates).
TInk TextInk(TdaDBCustomEdit* E) {
    // An inset of 3 pixels on each side keeps the frame's lines out of the count.
    return DarkInk(E, TRect(3, 3, E->Width() - 3, E->Height() - 3));
}

// Sets the validation error back colour to yellow for the life of the object and puts clNone back
// afterwards, so other tests do not inherit it.
class TErrorColours {
public:
    TErrorColours() { daGlobalIntl->ValidationFeedback()->ErrorBackColor = clYellow; }
    ~TErrorColours() { daGlobalIntl->ValidationFeedback()->ErrorBackColor = clNone; }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(DataSets, EditLook, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(EditLook, ARegexMaskColoursWhileTypingAndRefusesToPostOrLeave) {
    TErrorColours Colours;
    TdaDBEdit* E = NewEdit(u"NAME");
    E->RegexMask()->SetMask(u"[A-Z]{2}[0-9]+");
    E->RegexMask()->SetErrorMessage(u"Two capitals, then digits.");
    // The unclosed bracket makes the second expression invalid.
    EXPECT_TRUE(E->IsValidRegexMask(u"[A-Z]{2}[0-9]+"));
    EXPECT_FALSE(E->IsValidRegexMask(u"[A-Z"));
    E->SetFocus();
    E->SelectAll();
    TypeChars(E, u"ab");
    EXPECT_EQ(E->Text(), u"ab") << "a text the expression refuses is still typed";
    EXPECT_EQ(E->Color(), clYellow) << "and shown in the error colour";
    E->SelectAll();
    TypeChars(E, u"AB12");
    EXPECT_EQ(E->Color(), clWhite) << "a matching text brings the colour back";
    // With case sensitivity off, the lowercase ab12 matches; sensitivity is turned back on before
    // the next text.
    E->RegexMask()->SetCaseSensitive(false);
    EXPECT_TRUE(E->IsValidRegexValue(u"ab12"));
    E->RegexMask()->SetCaseSensitive(true);
    E->SelectAll();
    // AB has the two capitals but no digits, so leaving is refused with the mask's error message.
    TypeChars(E, u"AB");
    {
        TReportedErrors Errors;
        EXPECT_EQ(FocusRefusedWith(Other), u"Two capitals, then digits.");
        ProcessMessages();
        EXPECT_TRUE(Errors.Messages.empty()) << "the program that moved the focus has the error";
        EXPECT_TRUE(E->Focused()) << "the focus stays";
        EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"one") << "nothing was posted";
        EXPECT_EQ(E->SelLength(), 2) << "the refused text is selected";
    }
    // With the caret after AB, typing 7 makes AB7, which matches, so leaving succeeds and posts
    // it.
    E->SetSelStart(2);
    TypeChars(E, u"7");
    Other->SetFocus();
    EXPECT_TRUE(Other->Focused());
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"AB7");
}

TEST(EditLookUnbound, ARegexMaskMayAllowLeavingAndCopiesWithoutThatFlag) {
    TForm Form(nullptr);
    auto* E = new TdaDBEdit(&Form);
    auto* Other = new TEdit(&Form);
    E->SetParent(&Form);
    Other->SetParent(&Form);
    Other->SetTop(40);
    E->Loaded();
    E->RegexMask()->SetMask(u"[0-9]+");
    Form.Show();
    E->SetFocus();
    // The text 1x does not match [0-9]+, and the mask has no error message of its own.
    TypeChars(E, u"1x");
    EXPECT_EQ(FocusRefusedWith(Other), u"Invalid input value.  Use escape key to abandon changes")
        << "an empty message is the library's text";
    ProcessMessages();
    EXPECT_TRUE(E->Focused());
    EXPECT_TRUE(E->DoExitPictureError);
    // Once invalid exits are allowed, the same text may leave.
    E->RegexMask()->SetAllowInvalidExit(true);
    Other->SetFocus();
    EXPECT_TRUE(Other->Focused());
    TviDovedMask Copy;
    Copy.Assign(E->RegexMask());
    EXPECT_EQ(Copy.Mask(), u"[0-9]+");
    EXPECT_FALSE(Copy.AllowInvalidExit()) << "leaving with an invalid value is not copied";
}

TEST_P(EditLook, WindowStylesTakeEffect) {
    TdaDBEdit* E = NewEdit(u"NAME");
    // An unbound edit at top 40, resized to 80 by 60, holds a text too long for one line.
    auto* Wrapped = NewEdit(String(), 40);
    Wrapped->SetHeight(60);
    Wrapped->SetWidth(80);
    Wrapped->SetText(u"alpha beta gamma delta");
    Form->Show();
    const LONG_PTR Style = GetWindowLong(E->WindowHandle(), GWL_STYLE);
    EXPECT_FALSE(Style & ES_MULTILINE) << "a bordered edit has one line";
    EXPECT_FALSE(GetWindowLong(E->WindowHandle(), GWL_EXSTYLE) & WS_EX_RIGHT);

    // Right-aligned editing: the focused text stands at the right.
    E->SetEditAlignment(eaRightAlignEditing);
    EXPECT_TRUE(GetWindowLong(E->WindowHandle(), GWL_EXSTYLE) & WS_EX_RIGHT);
    E->SetFocus();
    ProcessMessages();
    EXPECT_GT(TextInk(E).Left, E->Width() / 2);
    EXPECT_EQ(E->Text(), u"one");

    // Word wrap: several lines, the words wrapped.
    const int OneLine = DarkInk(Wrapped, TRect(0, 0, Wrapped->ClientWidth(), Wrapped->ClientHeight())).Count;
    Wrapped->SetWordWrap(true);
    EXPECT_TRUE(GetWindowLong(Wrapped->WindowHandle(), GWL_STYLE) & ES_MULTILINE);
    EXPECT_FALSE(GetWindowLong(Wrapped->WindowHandle(), GWL_STYLE) & ES_AUTOHSCROLL);
    EXPECT_EQ(Wrapped->Text(), u"alpha beta gamma delta");
    ProcessMessages();
    EXPECT_GT(DarkInk(Wrapped, TRect(0, 0, Wrapped->ClientWidth(), Wrapped->ClientHeight())).Count, OneLine)
        << "the words that did not fit show on further lines";

    // One line high, a wrapping edit keeps scrolling its line sideways.
    E->SetHeight(18);
    E->SetWordWrap(true);
    EXPECT_TRUE(GetWindowLong(E->WindowHandle(), GWL_STYLE) & ES_MULTILINE);
    EXPECT_TRUE(GetWindowLong(E->WindowHandle(), GWL_STYLE) & ES_AUTOHSCROLL);
    E->SetWordWrap(false);
    E->SetHeight(22);

    // The vertical scroll bar.
    Wrapped->SetShowVertScrollBar(true);
    EXPECT_TRUE(GetWindowLong(Wrapped->WindowHandle(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_LT(Wrapped->ClientWidth(), 76) << "the bar takes room inside the frame";
    Wrapped->SetShowVertScrollBar(false);
    EXPECT_FALSE(GetWindowLong(Wrapped->WindowHandle(), GWL_STYLE) & WS_VSCROLL);
}

TEST_P(EditLook, AnUnfocusedNumberPaintsItselfAtTheRight) {
    // PRICE is set to 12.5 and posted before the edits are bound, so they read the stored value.
    DS->Edit();
    DS->FieldByName(u"PRICE")->SetAsFloat(12.5);
    DS->Post();
    TdaDBEdit* E = NewEdit(u"PRICE");
    TdaDBEdit* Name = NewEdit(u"NAME", 40);
    Other->SetFocus();
    ProcessMessages();
    // When unfocused, the number is aligned right and painted by the edit itself, while the
    // left-aligned NAME text is not.
    EXPECT_EQ(E->PaintAlignment(), taRightJustify);
    EXPECT_TRUE(E->SelfPaints());
    EXPECT_FALSE(Name->SelfPaints()) << "a left-aligned unfocused text keeps its text widget";
    const TInk Shown = TextInk(E);
    ASSERT_GT(Shown.Count, 5);
    // The text ends M + 1 (2) pixels left of the text area's right edge.
    EXPECT_GE(Shown.Right, E->Width() - 10);
    EXPECT_GT(Shown.Left, E->Width() / 2);
    // Focused, the text widget takes over (left-aligned editing).
    E->SetFocus();
    ProcessMessages();
    EXPECT_FALSE(E->SelfPaints());
    EXPECT_LT(TextInk(E).Left, E->Width() / 2);
    Other->SetFocus();
    ProcessMessages();
    EXPECT_GT(TextInk(E).Left, E->Width() / 2) << "and leaves it again";
    // A new value of the field shows at once.
    const int Before = TextInk(E).Left;
    DS->Edit();
    DS->FieldByName(u"PRICE")->SetAsFloat(123456.25);
    DS->Post();
    ProcessMessages();
    EXPECT_EQ(E->Text(), u"123456.25");
    EXPECT_LT(TextInk(E).Left, Before) << "the longer number reaches further left";
    // A password character replaces every character of the painted text.
    E->SetPasswordChar(u'*');
    E->Invalidate();
    ProcessMessages();
    EXPECT_GT(TextInk(E).Count, 0);
}

TEST_P(EditLook, AFrameDrawsItsBordersAndColours) {
    TdaDBEdit* E = NewEdit(u"NAME");
    E->Frame()->SetEnabled(true);
    // The unfocused colour is aqua, and the bottom border is the only unfocused border.
    E->Frame()->NonFocusColor = clAqua;
    E->Frame()->SetNonFocusBorders(TdaEditFrameEnabledSet{efBottomBorder});
    EXPECT_EQ(E->BorderStyle(), Controls::bsNone) << "the frame replaces the border";
    Other->SetFocus();
    E->Invalidate();
    ProcessMessages();
    EXPECT_TRUE(E->SelfPaints());
    auto B = GrabControl(E);
    const int Mid = E->ClientHeight() / 2;
    EXPECT_EQ(PixelOf(*B, E->ClientWidth() - 6, Mid), clAqua) << "the unfocused colour";
    EXPECT_NE(PixelOf(*B, E->ClientWidth() / 2, E->ClientHeight() - 1), clAqua) << "the bottom border";
    EXPECT_EQ(PixelOf(*B, 0, Mid), clAqua) << "no left border while unfocused";
    EXPECT_GT(TextInk(E).Count, 5) << "the text";
    // Focused: all four borders around the text widget.
    E->SetFocus();
    ProcessMessages();
    B = GrabControl(E);
    // When focused, the left column is expected to be neither the white background nor the
    // unfocused aqua, so a left border is drawn there.
    EXPECT_NE(PixelOf(*B, 0, Mid), clWhite);
    EXPECT_NE(PixelOf(*B, 0, Mid), clAqua);
    TRect Loc;
    // EM_GETRECT reads the text widget's formatting rectangle; its left and top of 2 keep the text
    // off the focus frame.
    E->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Loc));
    EXPECT_EQ(Loc.Left, 2) << "the text keeps clear of the focus frame";
    EXPECT_EQ(Loc.Top, 2);
}

TEST(EditLookUnbound, TheComboAndSpinButtonsAreTheLibrarysButtons) {
    TEditLocale Locale;
    TForm Form(nullptr);
    auto* Combo = new TdaDBComboBox(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 10, 150, 22);
    TStringList Items;
    Items.Add(u"one");
    Items.Add(u"two");
    Combo->SetItems(&Items);
    auto* Spin = new TdaDBSpinEdit(&Form);
    Spin->SetParent(&Form);
    Spin->SetBounds(10, 40, 150, 22);
    Combo->Loaded();
    Spin->Loaded();
    Form.Show();
    TdaComboButton* B = Combo->Button();
    EXPECT_TRUE(B->InheritsFrom(TdaComboButton::StaticClass()));
    EXPECT_TRUE(Spin->Button()->UpButton()->InheritsFrom(TdaSpinControlButton::StaticClass()));
    EXPECT_EQ(Spin->Button()->UpButton()->ScrollDirection(), dasdUp);
    EXPECT_EQ(Spin->Button()->DownButton()->ScrollDirection(), dasdDown);
    // TdaButtonEffects::Get finds each edit's effects object by property name, and it is the same
    // object the accessor returns.
    EXPECT_EQ(TdaButtonEffects::Get(Combo), Combo->ButtonEffects()) << "reached by property name";
    EXPECT_EQ(TdaButtonEffects::Get(Spin), Spin->ButtonEffects());

    // The text stops short of the button.
    TRect Loc;
    // Both controls' formatting rectangles end no further right than ReadTextRightEdge, leaving
    // room for the button.
    Combo->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Loc));
    EXPECT_LE(Loc.Right, Combo->ReadTextRightEdge());
    Spin->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Loc));
    EXPECT_LE(Loc.Right, Spin->ReadTextRightEdge());

    // With Patch[2] off the press itself opens and closes the list.
    Combo->SetFocus();
    // The test turns Patch[2] off for this part and back on at its end.
    Combo->Patch[2] = false;
    const TPoint Middle(B->Left() + B->Width() / 2, B->Height() / 2);
    // The messages go to the button's parent, at the button's middle in parent coordinates. The
    // first press opens the list, its release leaves it open, and a second press and release close
    // it.
    MouseDownMessage(B->Parent(), Middle);
    EXPECT_TRUE(Combo->DroppedDown());
    MouseUpMessage(B->Parent(), Middle);
    EXPECT_TRUE(Combo->DroppedDown()) << "the release does not close it again";
    MouseDownMessage(B->Parent(), Middle);
    MouseUpMessage(B->Parent(), Middle);
    EXPECT_FALSE(Combo->DroppedDown());
    Combo->Patch[2] = true;

    // Flat effects: a flat button with the drop-down glyph.
    EXPECT_TRUE(B->Glyph()->Empty());
    Combo->ButtonEffects()->SetFlat(true);
    EXPECT_TRUE(B->Flat());
    EXPECT_FALSE(B->Glyph()->Empty());
    Spin->ButtonEffects()->SetFlat(true);
    EXPECT_TRUE(Spin->Button()->Flat());
}

TEST(EditLookUnbound, AControllerPushesItsFrameOntoTheEdits) {
    TForm Form(nullptr);
    auto* Controller = new TdaController(&Form);
    auto* E = new TdaDBEdit(&Form);
    E->SetParent(&Form);
    E->Loaded();
    auto* Gone = new TdaDBEdit(&Form);
    Gone->SetParent(&Form);
    Form.Show();
    E->SetController(Controller);
    Gone->SetController(Controller);
    // Each edit given the controller is in its list.
    EXPECT_EQ(Controller->ControlList()->Count(), 2);
    // Deleting an edit takes it out of the controller's list, so no freed edit is left there.
    delete Gone;
    EXPECT_EQ(Controller->ControlList()->Count(), 1) << "a freed edit leaves the list";
    Controller->Frame()->SetEnabled(true);
    Controller->Frame()->SetFocusStyle(efsFrameSingle);
    // ApplyFrame pushes the controller's frame settings onto the edits in its list, and the frame
    // replaces the border.
    Controller->ApplyFrame();
    EXPECT_TRUE(E->Frame()->Enabled());
    EXPECT_EQ(E->Frame()->FocusStyle(), efsFrameSingle);
    EXPECT_EQ(E->BorderStyle(), Controls::bsNone);
    // Deleting the controller clears the edit's reference to it.
    delete Controller;
    EXPECT_EQ(E->Controller(), nullptr);
}

// Assigning a controller gives the edit, and every edit built on it, the controller's frame at once.
TEST(EditLookUnbound, AssigningAControllerCopiesItsFrame) {
    TEditLocale Locale;
    TForm Form(nullptr);
    auto* Controller = new TdaController(&Form);
    Controller->Frame()->SetEnabled(true);
    Controller->Frame()->SetFocusStyle(efsFrameSingle);
    auto* E = new TdaDBEdit(&Form);
    // A custom combo is one of the edits built on TdaDBCustomEdit, so it takes the frame the same
    // way.
    auto* Combo = new TdaDBCustomCombo(&Form);
    int Top = 10;
    for (TdaDBCustomEdit* C : std::initializer_list<TdaDBCustomEdit*>{E, Combo}) {
        C->SetParent(&Form);
        C->SetBounds(10, Top, 150, 22);
        C->Loaded();
        Top += 40;
    }
    Form.Show();
    for (TdaDBCustomEdit* C : std::initializer_list<TdaDBCustomEdit*>{E, Combo}) {
        SCOPED_TRACE(StringToUtf8(C->ClassName()));
        // The window exists before the controller is assigned, so taking the frame means remaking
        // it, and a window exists again right afterwards.
        ASSERT_TRUE(C->HandleAllocated());
        C->SetController(Controller);
        EXPECT_TRUE(C->Frame()->Enabled());
        EXPECT_EQ(C->Frame()->FocusStyle(), efsFrameSingle);
        EXPECT_EQ(C->BorderStyle(), Controls::bsNone) << "the window was made again with the frame";
        EXPECT_TRUE(C->HandleAllocated());
    }
}
