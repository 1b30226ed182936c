// A right-to-left drop-down edit is the left-to-right one mirrored: its button holder at the left
// edge, its text at the right; grabbed unfocused beside the left-to-right one, the pictures match
// with one flipped, the text reading as always in its mirrored place.
#include "dataaware/edits/daDBCombo.h"
#include "dataaware/grids/daDBLookupCombo.h"

#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/grids/GridTestSupport.h"
#include "dataaware/grids/MirrorTestSupport.h"
#include "platform/gui/SynthInput.h"
#include "support/PictureCompare.h"

#include <functional>

namespace {

// Customers 1..3 to look up, and one order of customer 2.
struct TLookupTables {
    TMemDataSet* Customers;
    TMemDataSet* Orders;
    explicit TLookupTables(TComponent* Owner)
        : Customers(new TMemDataSet(Owner)), Orders(new TMemDataSet(Owner)) {
        Customers->FieldDefs().Add(u"ID", ftInteger);
        Customers->FieldDefs().Add(u"NAME", ftString, 30);
        Customers->Open();
        for (const auto& [Id, Name] :
             {std::pair{1, u"Alder Mills"}, {2, u"Bergen Bikes"}, {3, u"Oslo Optics"}}) {
            Customers->Append();
            Customers->FieldByName(u"ID")->SetAsInteger(Id);
            Customers->FieldByName(u"NAME")->SetAsString(Name);
            Customers->Post();
        }
        Customers->First();
        Orders->FieldDefs().Add(u"CUST", ftInteger);
        Orders->Open();
        Orders->Append();
        Orders->FieldByName(u"CUST")->SetAsInteger(2);
        Orders->Post();
        Orders->First();
    }
};

// How a placed combo comes to be right to left, or a combo that is so before it is placed.
enum class TArrival { SetOnTheCombo, FromTheForm, BeforePlacement };

// A form with one drop-down edit, made by Make, and an edit that takes the focus.
struct TDropDownForm {
    TEditLocale Locale;
    TForm Form{nullptr};
    TLookupTables Tables{&Form};
    TDataSource* Source = new TDataSource(&Form);
    TdaDBCustomCombo* Combo;
    TEdit* Other = new TEdit(&Form);

    TDropDownForm(const std::function<TdaDBCustomCombo*(TDropDownForm&)>& Make, bool RightToLeft) {
        Form.SetBounds(0, 0, 300, 200);
        Source->SetDataSet(Tables.Orders);
        Combo = Make(*this);
        Combo->SetParent(&Form);
        Combo->SetBounds(10, 10, 180, 22);
        if (RightToLeft) Combo->SetBiDiMode(bdRightToLeft);
        Other->SetParent(&Form);
        Other->SetBounds(10, 150, 100, 21);
        Combo->Loaded();
        Form.Show();
        Other->SetFocus();
        ProcessMessages();
    }

    // Right to left by Arrival, the combo made in code as a program makes it (no loading step).
    TDropDownForm(const std::function<TdaDBCustomCombo*(TDropDownForm&)>& Make, TArrival Arrival) {
        Form.SetBounds(0, 0, 300, 200);
        Source->SetDataSet(Tables.Orders);
        Combo = Make(*this);
        if (Arrival == TArrival::BeforePlacement) Combo->SetBiDiMode(bdRightToLeft);
        Combo->SetParent(&Form);
        Combo->SetBounds(10, 10, 180, 22);
        Other->SetParent(&Form);
        Other->SetBounds(10, 150, 100, 21);
        Form.Show();
        Other->SetFocus();
        ProcessMessages();
        if (Arrival == TArrival::SetOnTheCombo) Combo->SetBiDiMode(bdRightToLeft);
        if (Arrival == TArrival::FromTheForm) Form.SetBiDiMode(bdRightToLeft);
        ProcessMessages();
    }
};

// The visible window inside a drop-down edit: its button's holder.
TWinControl* HolderOf(TdaDBCustomCombo* Combo) {
    for (int I = 0; I < Combo->ControlCount(); ++I)
        if (auto* C = dynamic_cast<TWinControl*>(Combo->Controls(I)); C && C->Visible()) return C;
    return nullptr;
}

// A part of a client area's grab.
std::unique_ptr<TBitmap> PartOf(const TClientShot& Shot, const TRect& R) {
    auto B = std::make_unique<TBitmap>(R.Width(), R.Height());
    for (int Y = 0; Y < R.Height(); ++Y)
        for (int X = 0; X < R.Width(); ++X)
            B->Canvas()->SetPixels(X, Y, Shot.At(R.Left + X, R.Top + Y));
    return B;
}

TdaDBCustomCombo* MakeComboBox(TDropDownForm& F) {
    auto* C = new TdaDBComboBox(&F.Form);
    TStringList Items;
    Items.Add(u"Bergen Bikes");
    C->SetItems(&Items);
    C->SetText(u"Bergen Bikes");
    return C;
}

TdaDBCustomCombo* MakeLookupCombo(TDropDownForm& F) {
    auto* C = new TdaDBLookupCombo(&F.Form);
    C->SetLookupTable(F.Tables.Customers);
    C->SetLookupField(u"ID");
    TStringList S;
    S.Add(u"NAME\t20\tCustomer");
    C->SetSelected(&S);
    C->SetDataSource(F.Source);
    C->SetDataField(u"CUST");
    return C;
}

} // namespace

TEST(DropDownRightToLeft, EachDropDownEditIsItsLeftToRightPictureFlippedWithTheTextReadingAsAlways) {
    const struct {
        const char* Name;
        TdaDBCustomCombo* (*Make)(TDropDownForm&);
    } Kinds[] = {{"combo-box", MakeComboBox}, {"lookup-combo", MakeLookupCombo}};
    for (const auto& K : Kinds) {
        SCOPED_TRACE(K.Name);
        TDropDownForm L(K.Make, false), R(K.Make, true);
        ASSERT_TRUE(R.Combo->UseRightToLeftAlignment());
        ASSERT_EQ(R.Combo->Text(), u"Bergen Bikes");
        const TClientShot A(L.Combo), B(R.Combo);
        Keep(*A.Pic, (std::string(K.Name) + "-left-to-right").c_str());
        Keep(*B.Pic, (std::string(K.Name) + "-right-to-left").c_str());
        const int W = A.Width;
        // The button holder stands at the left edge, as wide and high as at the right one; the
        // button in it looks as it always does (lit from the top left).
        TWinControl *HolderL = HolderOf(L.Combo), *HolderR = HolderOf(R.Combo);
        ASSERT_TRUE(HolderL && HolderR);
        EXPECT_EQ(HolderR->BoundsRect(), Mirrored(HolderL->BoundsRect(), W));
        EXPECT_EQ(HolderR->Left(), 0);
        const TRect ButtonL = HolderL->BoundsRect(), ButtonR = HolderR->BoundsRect();
        int Button = 0;
        for (int Y = ButtonL.Top; Y < ButtonL.Bottom; ++Y)
            for (int X = 0; X < ButtonL.Width(); ++X)
                if (A.At(ButtonL.Left + X, Y) != B.At(ButtonR.Left + X, Y)) ++Button;
        EXPECT_EQ(Button, 0);
        // The text, between the button and the far edge, keeps to the right edge.
        const TRect InkL = InkIn(A, TRect(0, 0, ButtonL.Left, A.Height));
        const TRect InkR = InkIn(B, TRect(ButtonR.Right, 0, W, A.Height));
        ASSERT_FALSE(InkL.IsEmpty());
        EXPECT_GT(InkR.Left, W / 2);
        EXPECT_TRUE(SameFlipped(A, B, {InkL, ButtonL}, {InkR, ButtonR}));
        ExpectTextMirrored(A, B, InkL, InkR, u"Bergen Bikes", R.Combo->Font());
    }
}

TEST(DropDownRightToLeft, TheButtonGoesLeftAndTheTextBesideItWhicheverWayTheDirectionArrives) {
    const struct {
        const char* Name;
        TdaDBCustomCombo* (*Make)(TDropDownForm&);
    } Kinds[] = {{"combo-box", MakeComboBox}, {"lookup-combo", MakeLookupCombo}};
    const struct {
        const char* Name;
        TArrival Arrival;
    } Arrivals[] = {{"before placement", TArrival::BeforePlacement},
                    {"set on the placed combo", TArrival::SetOnTheCombo},
                    {"from its form after placement", TArrival::FromTheForm}};
    for (const auto& K : Kinds) {
        SCOPED_TRACE(K.Name);
        TDropDownForm L(K.Make, false);
        const TClientShot A(L.Combo);
        const TRect ButtonL = HolderOf(L.Combo)->BoundsRect();
        const TRect InkL = InkIn(A, TRect(0, 0, ButtonL.Left, A.Height));
        ASSERT_FALSE(InkL.IsEmpty());
        std::unique_ptr<TBitmap> First;
        for (const auto& Way : Arrivals) {
            SCOPED_TRACE(Way.Name);
            const std::string What = std::string(K.Name) + "-right-to-left-" + Way.Name;
            TDropDownForm R(K.Make, Way.Arrival);
            ASSERT_TRUE(R.Combo->UseRightToLeftAlignment());
            const TClientShot B(R.Combo);
            Keep(*B.Pic, What.c_str());
            // The button stands at the left edge and looks as it does at the right one.
            const TRect ButtonR = HolderOf(R.Combo)->BoundsRect();
            EXPECT_EQ(ButtonR, Mirrored(ButtonL, A.Width));
            EXPECT_TRUE(SamePicture(*PartOf(B, ButtonR), *PartOf(A, ButtonL), What + "-button"));
            // The whole text stands beside it, at the far edge.
            const TRect InkR = InkIn(B, TRect(ButtonR.Right, 0, B.Width, B.Height));
            EXPECT_EQ(InkR.Width(), InkL.Width());
            EXPECT_GT(InkR.Left, B.Width / 2);
            // Whichever way the direction came, the combo looks the same.
            if (!First)
                First = GrabControl(R.Combo);
            else
                EXPECT_TRUE(SamePicture(*B.Pic, *First, What));
            // A click on the button at the left drops the list down.
            SynthSystemClick(R.Combo, TPoint{(ButtonR.Left + ButtonR.Right) / 2, ButtonR.Height() / 2});
            EXPECT_TRUE(WaitUntil([&] { return R.Combo->ReadDroppedDown(); }));
            R.Combo->CloseUp(false);
        }
    }
}

TEST(DropDownRightToLeft, ALookupCombosListDropsDownRightToLeftAsWell) {
    TDropDownForm R(MakeLookupCombo, true);
    auto* Combo = static_cast<TdaDBLookupCombo*>(R.Combo);
    Combo->SetFocus();
    Combo->DropDown();
    ProcessMessages();
    ASSERT_TRUE(Combo->ReadDroppedDown());
    auto* List = dynamic_cast<TWinControl*>(Combo->ListWindow());
    ASSERT_NE(List, nullptr);
    TdaDBLookupList* Grid = nullptr;
    for (int I = 0; I < List->ControlCount(); ++I)
        if (auto* G = dynamic_cast<TdaDBLookupList*>(List->Controls(I))) Grid = G;
    ASSERT_NE(Grid, nullptr);
    EXPECT_TRUE(Grid->UseRightToLeftAlignment());
    Keep(*GrabControl(List), "lookup-combo-dropped-right-to-left");
    Keep(*GrabControl(&R.Form), "lookup-combo-form-right-to-left");
    // The first name stands at the right end of its mirrored cell.
    const TClientShot Shot(Grid);
    TRect Cell = Mirrored(Grid->CellRect(Grid->FixedCols(), Grid->FixedRows()), Shot.Width);
    InflateRect(Cell, -1, -1);
    const TRect Ink = InkIn(Shot, Cell);
    ASSERT_FALSE(Ink.IsEmpty());
    EXPECT_GE(Ink.Right, Cell.Right - 6);
    EXPECT_GT(Ink.Left, Cell.Left + 6);
    Combo->CloseUp(false);
}

TEST(DropDownRightToLeft, ALookupCombosListOpensMirroredAtTheCombosOtherEdge) {
    // A list wider than the combo: left to right it keeps to the combo's left edge and reaches
    // out to the right; right to left it keeps to the right edge and reaches out to the left,
    // and an alignment asked for is mirrored as well.
    const struct {
        bool RightToLeft;
        TLeftRight Alignment;
        bool AtLeftEdge;
    } Cases[] = {{false, taLeftJustify, true},
                 {true, taLeftJustify, false},
                 {false, taRightJustify, false},
                 {true, taRightJustify, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.RightToLeft ? "right to left, " : "left to right, ") +
                     (C.Alignment == taLeftJustify ? "left" : "right"));
        TDropDownForm F(MakeLookupCombo, C.RightToLeft);
        F.Form.SetLeft(300);
        auto* Combo = static_cast<TdaDBLookupCombo*>(F.Combo);
        Combo->SetDropDownWidth(260);
        Combo->SetDropDownAlignment(C.Alignment);
        Combo->SetFocus();
        ProcessMessages();
        SynthKey(Combo, VK_F4);
        ProcessMessages();
        ASSERT_TRUE(Combo->ReadDroppedDown());
        const TRect List = Combo->ListWindow()->BoundsRect();
        const TPoint Origin = Combo->ClientToScreen(TPoint(0, 0));
        EXPECT_EQ(List.Width(), 260);
        if (C.AtLeftEdge)
            EXPECT_EQ(List.Left, Origin.X);
        else
            EXPECT_EQ(List.Right, Origin.X + Combo->Width() + 1);
        EXPECT_EQ(List.Top, Origin.Y + Combo->Height() - 1);
        if (C.RightToLeft && C.Alignment == taLeftJustify)
            Keep(*GrabControl(Combo->ListWindow()), "lookup-combo-list-at-right-edge");
        SynthKey(Combo, VK_F4);
        ProcessMessages();
        EXPECT_FALSE(Combo->ReadDroppedDown());
    }
}
