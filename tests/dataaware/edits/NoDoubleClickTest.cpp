// A control that takes no double click (no csDoubleClicks) gets a quick second press as a
// press, windowed or not, on a form, a panel and a panel that lets its parent show through: its
// rows are every registered control class without double clicks, and the navigator's buttons.
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDBNavigator.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daSpeedButton.h"
#include "EditTestSupport.h"

#include "platform/gui/SynthInput.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TParentKind {
    const char* Name;
    std::function<TWinControl*(TForm&)> Make;
};

const std::vector<TParentKind>& ParentKinds() {
    static const std::vector<TParentKind> Kinds = {
        {"form", [](TForm& F) -> TWinControl* { return &F; }},
        {"panel",
         [](TForm& F) -> TWinControl* {
             auto* P = new TPanel(&F);
             P->SetBounds(10, 10, 380, 100);
             P->SetParent(&F);
             return P;
         }},
        {"transparent panel",
         [](TForm& F) -> TWinControl* {
             auto* P = new TdaCustomTransparentPanel(&F);
             P->SetTransparent(true);
             P->SetBounds(10, 10, 380, 100);
             P->SetParent(&F);
             return P;
         }},
    };
    return Kinds;
}

// Every registered control class that drops csDoubleClicks (made as the form reader makes it).
std::vector<TClass> ClassesWithoutDoubleClicks() {
    RegisterDataAwareFoundationClasses();
    RegisterDataAwareEditClasses();
    std::vector<TClass> Found;
    for (TClass C : RegisteredClasses()) {
        if (!C->InheritsFrom(TControl::StaticClass()) || C->InheritsFrom(TCustomForm::StaticClass()))
            continue;
        std::unique_ptr<TComponent> Made;
        try {
            Made.reset(C->Create(nullptr));
        } catch (const EInvalidOperation&) {
            continue; // abstract
        }
        if (!static_cast<TControl*>(Made.get())->ControlStyle().Contains(csDoubleClicks)) Found.push_back(C);
    }
    return Found;
}

} // namespace

TEST(NoDoubleClick, EveryControlWithoutDoubleClicksTakesAQuickSecondPressAsAPress) {
    const std::vector<TClass> Classes = ClassesWithoutDoubleClicks();
    // The speed button and the layer's buttons are among them.
    const auto Has = [&](TClass C) { return std::find(Classes.begin(), Classes.end(), C) != Classes.end(); };
    EXPECT_TRUE(Has(TdaSpeedButton::StaticClass()));
    EXPECT_TRUE(Has(TdaNavButton::StaticClass()));
    EXPECT_TRUE(Has(TButton::StaticClass()));
    for (const TParentKind& Kind : ParentKinds())
        for (TClass C : Classes) {
            // A navigator's button lives in its navigator: its row is the test below.
            if (C == TdaNavButton::StaticClass()) continue;
            SCOPED_TRACE(std::string(Kind.Name) + ", " + StringToUtf8(C->ClassName()));
            TForm Form{nullptr};
            Form.SetBounds(0, 0, 400, 140);
            TWinControl* Parent = Kind.Make(Form);
            auto* Control = static_cast<TControl*>(C->Create(&Form));
            Control->SetBounds(20, 20, 60, 24);
            Control->SetParent(Parent);
            int Presses = 0, Doubles = 0, DblClicks = 0, Clicks = 0;
            Control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState Shift, int, int) {
                ++(Shift.Contains(ssDouble) ? Doubles : Presses);
            };
            Control->OnDblClick = [&](TObject*) { ++DblClicks; };
            Control->OnClick = [&](TObject*) { ++Clicks; };
            Form.Show();
            ProcessMessages();
            // The press goes to the control's window, or to its parent's for one without a window.
            auto* Own = dynamic_cast<TWinControl*>(Control);
            TWinControl* Window = Own ? Own : Parent;
            const TPoint At = Own ? TPoint(8, 8) : TPoint(Control->Left() + 8, Control->Top() + 8);
            // What a click does once the control was clicked (a radio button checked stays so).
            SynthClick(Window, At);
            ProcessMessages();
            Clicks = 0;
            SynthClick(Window, At);
            ProcessMessages();
            const int OneClick = Clicks;
            Presses = Clicks = 0;
            SynthDoubleClick(Window, At);
            ProcessMessages();
            EXPECT_EQ(Presses, 2);
            EXPECT_EQ(Doubles, 0);
            EXPECT_EQ(DblClicks, 0);
            EXPECT_EQ(Clicks, 2 * OneClick);
        }
}

// A quick double click on the navigator's Next moves two records, wherever the navigator lies.
TEST(NoDoubleClick, ADoubleClickOnTheNavigatorsNextMovesTwoRecords) {
    for (const TParentKind& Kind : ParentKinds()) {
        SCOPED_TRACE(Kind.Name);
        TForm Form{nullptr};
        Form.SetBounds(0, 0, 400, 140);
        TWinControl* Parent = Kind.Make(Form);
        TDataSet* DS = MakePeopleDataSet(&Form, dkMemory, NumberedPeople(10));
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        auto* Nav = new TdaDBNavigator(&Form);
        Nav->SetParent(Parent);
        Nav->SetBounds(4, 4, 1, 25);
        Nav->SetDataSource(Source);
        Form.Show();
        ProcessMessages();
        TdaNavButton* Next = nullptr;
        for (int I = 0; I < Nav->Buttons()->Count(); ++I)
            if (Nav->Buttons()->Buttons(I)->Style() == nbsNext) Next = Nav->Buttons()->Buttons(I);
        ASSERT_NE(Next, nullptr);
        SynthDoubleClick(Nav, TPoint(Next->Left() + Next->Width() / 2, Next->Top() + Next->Height() / 2));
        ProcessMessages();
        EXPECT_EQ(DS->RecNo(), 3);
    }
}
