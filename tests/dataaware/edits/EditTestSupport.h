#pragma once
// A shown form with field-bound edits over a dataset in memory or in an SQLite file, with the
// locale settings, the clock and the exception reports of a test.

#include "dataaware/edits/daDBCombo.h"
#include "dataaware/foundation/daByName.h"
#include "platform/base/DateTime.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

// A dataset that handles refused picture values itself.
class TCheckedTable : public TMemDataSet {
    DECLARE_CLASS(TCheckedTable, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    TdaInvalidValueEvent OnInvalidValue;

private:
    static void Published(TPublisher<TCheckedTable>& P) {
        P.Property(u"OnInvalidValue", &TCheckedTable::OnInvalidValue);
    }
};

enum TDataSetKind { dkMemory, dkSQLite };

inline std::string KindName(TDataSetKind K) {
    return K == dkMemory ? "Memory" : "SQLite";
}

// Every table of the tests: ID, NAME (text), BORN (date), STAMP (date-time), AT (time),
// PRICE (float), COUNT (integer), BIG (large integer).
inline TDataSet* MakeEditDataSet(TComponent* Owner, TDataSetKind Kind) {
    if (Kind == dkMemory) {
        auto* DS = new TMemDataSet(Owner);
        DS->FieldDefs().Add(u"ID", ftInteger);
        DS->FieldDefs().Add(u"NAME", ftString, 20);
        DS->FieldDefs().Add(u"BORN", ftDate);
        DS->FieldDefs().Add(u"STAMP", ftDateTime);
        DS->FieldDefs().Add(u"AT", ftTime);
        DS->FieldDefs().Add(u"PRICE", ftFloat);
        DS->FieldDefs().Add(u"COUNT", ftInteger);
        DS->FieldDefs().Add(u"BIG", ftLargeint);
        DS->Open();
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(1);
        DS->FieldByName(u"NAME")->SetAsString(u"one");
        DS->Post();
        DS->First();
        return DS;
    }
    static int Count = 0;
    const std::string File =
        (std::filesystem::current_path() / ("edits" + std::to_string(++Count) + ".sqlite")).string();
    const std::string Command =
        "sqlite3 '" + File +
        "' \"CREATE TABLE t (ID INTEGER, NAME VARCHAR(20), BORN DATE, STAMP DATETIME, AT TIME, "
        "PRICE REAL, COUNT INTEGER, BIG BIGINT); INSERT INTO t (ID, NAME) VALUES (1, 'one');\"";
    EXPECT_EQ(std::system(Command.c_str()), 0);
    auto* DS = new TSQLiteDataSet(Owner);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(u"t");
    DS->Open();
    return DS;
}

// Month-day-year with slashes for the length of a test, and a clock the test sets.
class TEditLocale {
public:
    TEditLocale() : FOld(FormatSettings) {
        FormatSettings.ShortDateFormat = u"M/d/yyyy";
        FormatSettings.DateSeparator = u'/';
        FormatSettings.TimeSeparator = u':';
        FormatSettings.LongTimeFormat = u"h:nn:ss AMPM";
        FormatSettings.TimeAMString = u"AM";
        FormatSettings.TimePMString = u"PM";
    }
    ~TEditLocale() {
        FormatSettings = FOld;
        SetNowOverride(nullptr);
    }
    void SetClock(TDateTime Value) {
        SetNowOverride([Value] { return Value; });
    }
    TEditLocale(const TEditLocale&) = delete;
    TEditLocale& operator=(const TEditLocale&) = delete;

private:
    TFormatSettings FOld;
};

// Exceptions that reach the application while messages are handled, by message.
class TReportedErrors {
public:
    TReportedErrors() {
        Application->OnException = [this](TObject*, Exception* E) { Messages.push_back(E->Message()); };
    }
    ~TReportedErrors() { Application->OnException = nullptr; }
    TReportedErrors(const TReportedErrors&) = delete;
    TReportedErrors& operator=(const TReportedErrors&) = delete;
    std::vector<String> Messages;
};

// Moves the focus to To by program. An exit that refuses the move with an error hands that error
// to the program that moved the focus: answers its message, empty when nothing refused.
inline String FocusRefusedWith(TWinControl* To) {
    try {
        To->SetFocus();
    } catch (const Exception& E) {
        return E.Message();
    }
    return String();
}

// A shown form's dataset of the given kind with its data source, and a plain edit that takes the
// focus away from the control under test.
class TBoundEditForm : public testing::TestWithParam<TDataSetKind> {
protected:
    TEditLocale Locale;
    TForm* Form = new TForm(nullptr);
    TDataSet* DS = MakeEditDataSet(Form, GetParam());
    TDataSource* Source = new TDataSource(Form);
    TEdit* Other = new TEdit(Form);

    TBoundEditForm() {
        Source->SetDataSet(DS);
        Form->SetBounds(0, 0, 320, 200);
        Other->SetParent(Form);
        Other->SetBounds(10, 100, 120, 21);
    }
    ~TBoundEditForm() override { delete Form; }
};

// Presses the right, middle and left buttons on a closed combo's button, then again with its list
// open: only the left one's press opens the list and closes it.
inline void ExpectOnlyTheLeftButtonOpensOrClosesTheList(TdaDBCustomCombo* Combo) {
    TdaComboDlgButton* B = Combo->Button();
    const TPoint Middle(B->Left() + B->Width() / 2, B->Top() + B->Height() / 2);
    const struct {
        TMouseButton Button;
        bool OpenAfter;
    } Presses[] = {{mbRight, false}, {mbMiddle, false}, {mbLeft, true},
                   {mbRight, true},  {mbMiddle, true},  {mbLeft, false}};
    ASSERT_FALSE(Combo->ReadDroppedDown());
    for (const auto& P : Presses) {
        ClickMessages(B->Parent(), Middle, P.Button);
        ProcessMessages();
        EXPECT_EQ(Combo->ReadDroppedDown(), P.OpenAfter) << int(P.Button);
    }
}

// Masked fields typed into on a browsed record: the field, its edit mask, the keys typed and the
// value the record must store.
struct TMaskedCase {
    const char16_t* FieldName;
    const char16_t* Mask;
    const char16_t* Typed;
    const char16_t* Stored;
};
inline constexpr TMaskedCase MaskedCases[] = {{u"NAME", u"000;0;_", u"123", u"123"},
                                              {u"NAME", u">LL-00;1;_", u"ab12", u"AB-12"},
                                              {u"COUNT", u"00;0;_", u"42", u"42"}};

// The mouse leaves the flat button of a see-through edit whose own window is made see-through or
// not: the button's place in the edit's parent (two pixels further in past a border) waits for a
// paint, and with a see-through window its place in the edit does too.
inline void ExpectTheButtonsPlaceRepaintedOnLeaving(TWinControl* Edit, TWinControl* Button, bool Bordered,
                                                    bool SeeThroughWindow) {
    const HWND Wnd = Edit->Handle();
    if (!SeeThroughWindow)
        SetWindowLong(Wnd, GWL_EXSTYLE, GetWindowLong(Wnd, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_TRANSPARENT));
    ASSERT_EQ((GetWindowLong(Wnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0, SeeThroughWindow);
    auto Pending = [](TWinControl* W) {
        HRGN R = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(W->Handle(), R);
        return R;
    };
    auto Settled = [](TWinControl* W) {
        HRGN R = CreateRectRgn(0, 0, 0, 0);
        const int Kind = GetUpdateRgn(W->Handle(), R);
        DeleteRgn(R);
        return Kind == NULLREGION;
    };
    TWinControl* Parent = Edit->Parent();
    ASSERT_TRUE(WaitUntil([&] { return Settled(Parent) && Settled(Edit); }));
    Button->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(Button));
    TRect InParent = Button->BoundsRect();
    OffsetRect(InParent, Edit->Left(), Edit->Top());
    if (Bordered) OffsetRect(InParent, 2, 2);
    HRGN P = Pending(Parent), E = Pending(Edit);
    EXPECT_TRUE(PtInRegion(P, InParent.Left, InParent.Top));
    EXPECT_TRUE(PtInRegion(P, InParent.Right - 1, InParent.Bottom - 1));
    if (SeeThroughWindow) {
        const TRect B = Button->BoundsRect();
        EXPECT_TRUE(PtInRegion(E, B.Left, B.Top));
        EXPECT_TRUE(PtInRegion(E, B.Right - 1, B.Bottom - 1));
    }
    DeleteRgn(P);
    DeleteRgn(E);
}

inline void TypeChars(TWinControl* Control, const String& Text) {
    CharMessages(Control, Text);
}

// A table of people in either kind, open on its first record: ID (1..), LAST and FIRST (text),
// AMOUNT (float). Rows are (last, first, amount) in their natural order.
struct TPersonRow {
    const char16_t* Last;
    const char16_t* First;
    double Amount;
};

inline TDataSet* MakePeopleDataSet(TComponent* Owner, TDataSetKind Kind,
                                   const std::vector<TPersonRow>& Rows) {
    TDataSet* Result;
    if (Kind == dkMemory) {
        auto* DS = new TMemDataSet(Owner);
        DS->FieldDefs().Add(u"ID", ftInteger);
        DS->FieldDefs().Add(u"LAST", ftString, 20);
        DS->FieldDefs().Add(u"FIRST", ftString, 20);
        DS->FieldDefs().Add(u"AMOUNT", ftFloat);
        DS->Open();
        int Id = 0;
        for (const TPersonRow& R : Rows) {
            DS->Append();
            DS->FieldByName(u"ID")->SetAsInteger(++Id);
            DS->FieldByName(u"LAST")->SetAsString(R.Last);
            DS->FieldByName(u"FIRST")->SetAsString(R.First);
            DS->FieldByName(u"AMOUNT")->SetAsFloat(R.Amount);
            DS->Post();
        }
        Result = DS;
    } else {
        static int Count = 0;
        const std::string File =
            (std::filesystem::current_path() / ("people" + std::to_string(++Count) + ".sqlite")).string();
        std::string Sql = "CREATE TABLE p (ID INTEGER, LAST VARCHAR(20), FIRST VARCHAR(20), AMOUNT REAL);";
        int Id = 0;
        for (const TPersonRow& R : Rows)
            Sql += "INSERT INTO p VALUES (" + std::to_string(++Id) + ", '" + StringToUtf8(R.Last) + "', '" +
                   StringToUtf8(R.First) + "', " + std::to_string(R.Amount) + ");";
        const std::string Command = "sqlite3 '" + File + "' \"" + Sql + "\"";
        EXPECT_EQ(std::system(Command.c_str()), 0);
        auto* DS = new TSQLiteDataSet(Owner);
        DS->SetDatabaseName(Utf8ToString(File));
        DS->SetTableName(u"p");
        DS->Open();
        Result = DS;
    }
    Result->First();
    return Result;
}

// Numbered people: Person1 .. PersonN, amounts 1 .. N.
inline std::vector<TPersonRow> NumberedPeople(int N) {
    static std::deque<std::u16string> Names; // stable addresses as it grows
    while (int(Names.size()) < N)
        Names.push_back(u"Person" + IntToStr(int(Names.size()) + 1));
    std::vector<TPersonRow> Rows;
    for (int I = 0; I < N; ++I)
        Rows.push_back({Names[size_t(I)].c_str(), u"X", double(I + 1)});
    return Rows;
}
