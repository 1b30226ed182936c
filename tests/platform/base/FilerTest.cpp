/*
 * Checks the binary property stream: TWriter writes an object's published properties as a
 * length-prefixed name followed by a value kind and value, closing the list with vaNull, and
 * TReader reads them back into another object. The sample classes register properties in a static
 * Published function on TPublisher, with defaults that keep a property out of the stream, a part
 * written under dotted names, collections of items, and a value stored through DefineProperties
 * under a name of its own. The tests compare exact bytes, round-trip through memory and a file,
 * expect EReadError with a reason for damaged or overly deep input, and pass over values with
 * SkipValue.
 */
#include "platform/base/Filer.h"

#include "platform/base/Collection.h"
#include "platform/base/IntConsts.h"
#include "platform/base/Lists.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An enumeration stored in a Byte; TShades is a set of its values.
DECLARE_ENUM(TShade, Byte, shLight, shMedium, shDark)
using TShades = TSet<TShade>;

const TTypeInfo* KeyCodeType() {
    // A function-local static, so the type info is built once: an unsigned 16-bit integer from 0
    // to 65535 named TKeyCode.
    static const TTypeInfo* const Info =
        TypeInfoDetail::OrdinalTypeInfo(tkInteger, u"TKeyCode", otUWord, 0, 65535);
    // The lambda is invoked at once, so RegisterIntegerConsts runs a single time, on the first
    // call, before the info is returned.
    static const bool Registered = [] {
        RegisterIntegerConsts(
            Info,
            [](const String& Ident, int& Value) {
                // Only the name kcEnter converts, to 13; any other name is refused by returning
                // false.
                if (Ident != u"kcEnter") return false;
                Value = 13;
                return true;
            },
            [](int Value, String& Ident) {
                // Only 13 converts back, so 13 is written as the ident kcEnter and any other key
                // as a number.
                if (Value != 13) return false;
                Ident = u"kcEnter";
                return true;
            });
        return true;
    }();
    (void)Registered;
    return Info;
}

class TRow : public TCollectionItem {
    DECLARE_CLASS(TRow, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    int Key = 0;
    String Caption;

private:
    static void Published(TPublisher<TRow>& P) {
        // As(KeyCodeType()) makes Key use the registered names when written and read.
        P.Property(u"Key", &TRow::Key).As(KeyCodeType()).Default(0);
        P.Property(u"Caption", &TRow::Caption);
    }
};

class TPen2 : public TPersistent {
    DECLARE_CLASS(TPen2, TPersistent)
public:
    int Width = 1;

private:
    static void Published(TPublisher<TPen2>& P) { P.Property(u"Width", &TPen2::Width).Default(1); }
};

// Every kind the stream carries, a part, a collection and a value of its own form.
class TSample : public TPersistent {
    DECLARE_CLASS(TSample, TPersistent)
public:
    // The collection creates TRow items, which the static_casts to TRow in the tests rely on.
    TSample() : Rows(TCollectionItemClass::Of<TRow>()) {}
    int Count = 0;
    Int64 Big = 0;
    bool Visible = false;
    TShade Shade = shLight;
    TShades Shades;
    String Title;
    double Ratio = 0;
    TPen2 Pen;
    TCollection Rows;
    String Secret; // streamed reversed, under a name of its own
    int Long = 0;

    TPen2* GetPen() { return &Pen; }
    TCollection* GetRows() { return &Rows; }

protected:
    void DefineProperties(TFiler* Filer) override {
        // The last argument tells the filer whether there is anything to write: an empty Secret
        // writes no Reversed entry.
        Filer->DefineProperty(
            u"Reversed", [this](TReader* R) { Secret = String(R->ReadString()); },
            [this](TWriter* W) { W->WriteString(Secret); }, !Secret.empty());
    }

private:
    static void Published(TPublisher<TSample>& P) {
        P.Property(u"Count", &TSample::Count).Default(0);
        P.Property(u"Big", &TSample::Big).Default(0);
        P.Property(u"Visible", &TSample::Visible).Default(false);
        P.Property(u"Shade", &TSample::Shade).Default(shLight);
        P.Property(u"Shades", &TSample::Shades).Default(TShades{});
        P.Property(u"Title", &TSample::Title);
        P.Property(u"Ratio", &TSample::Ratio);
        // Given through a getter, Pen is written as its own properties under dotted names such as
        // Pen.Width, and Rows as a collection.
        P.Property(u"Pen", &TSample::GetPen);
        P.Property(u"Rows", &TSample::GetRows);
        // A 30-character name, so its length byte is 30.
        P.Property(u"ANameLongerThanTheValueKindsGo", &TSample::Long).Default(0);
    }
};

TBytes BytesOf(const TSample& Sample) {
    TBytesStream S;
    TWriter W(&S);
    W.WriteProperties(const_cast<TSample*>(&Sample));
    TBytes B = S.Bytes();
    // The buffer is trimmed to the stream's Size, so only the bytes written are returned.
    B.resize(size_t(S.Size()));
    return B;
}

void ReadInto(const TBytes& Bytes, TSample& Sample) {
    TBytesStream S(Bytes);
    TReader R(&S);
    R.ReadProperties(&Sample);
}

} // namespace

TEST(Filer, DefaultsWriteNothingButTheEndOfTheList) {
    TSample Fresh;
    // Every property is at its default or empty, so only the list's closing vaNull is written.
    EXPECT_EQ(BytesOf(Fresh), (TBytes{vaNull}));
}

TEST(Filer, EveryKindComesBackFromAFile) {
    TTempFolder Folder;
    TSample A;
    A.Count = -300;
    A.Big = Int64(1) << 40;
    A.Visible = true;
    A.Shade = shDark;
    A.Shades = {shLight, shDark};
    A.Title = u"Gr\u00FC\u00DFe \u65E5\u672C";
    A.Ratio = 0.375;
    A.Pen.Width = 3;
    static_cast<TRow*>(A.Rows.Add())->Key = 13;
    auto* Second = static_cast<TRow*>(A.Rows.Add());
    // 70000 % 65536 is 4464, within KeyCodeType's range.
    Second->Key = 70000 % 65536;
    Second->Caption = u"two";
    A.Secret = u"kept";
    {
        TFileStream Out(Folder / "sample.bin", fmCreate);
        TWriter W(&Out);
        W.WriteProperties(&A);
    }
    TSample B;
    // B starts with one row; after reading it must hold exactly the two written ones.
    B.Rows.Add(); // a collection read replaces the items it had
    {
        TFileStream In(Folder / "sample.bin", fmOpenRead);
        TReader R(&In);
        R.ReadProperties(&B);
        EXPECT_EQ(In.Position(), In.Size()) << "the list is read to its end";
    }
    EXPECT_EQ(B.Count, -300);
    EXPECT_EQ(B.Big, Int64(1) << 40);
    EXPECT_TRUE(B.Visible);
    EXPECT_EQ(B.Shade, shDark);
    EXPECT_EQ(B.Shades, (TShades{shLight, shDark}));
    EXPECT_EQ(B.Title, A.Title);
    EXPECT_EQ(B.Ratio, 0.375);
    EXPECT_EQ(B.Pen.Width, 3);
    ASSERT_EQ(B.Rows.Count(), 2);
    EXPECT_EQ(static_cast<TRow*>(B.Rows.Items(0))->Key, 13);
    // 4464 has no registered name, so it travels as a number.
    EXPECT_EQ(static_cast<TRow*>(B.Rows.Items(1))->Key, 4464);
    EXPECT_EQ(static_cast<TRow*>(B.Rows.Items(1))->Caption, u"two");
    EXPECT_EQ(B.Secret, u"kept");
}

TEST(Filer, LongNamesReadBack) {
    // A name's length byte follows the previous value: it is no value kind of its own.
    TSample A;
    A.Count = 1;
    A.Long = 7;
    A.Pen.Width = 3;
    TSample B;
    ReadInto(BytesOf(A), B);
    EXPECT_EQ(B.Count, 1);
    EXPECT_EQ(B.Long, 7);
    EXPECT_EQ(B.Pen.Width, 3);
}

TEST(Filer, ValuesTakeTheirOwnForms) {
    TSample A;
    A.Count = 5;
    A.Pen.Width = 2;
    static_cast<TRow*>(A.Rows.Add())->Key = 13;
    // Count's 5 fits one byte and goes out as vaInt8; the part's Width uses the dotted name; Key
    // 13 goes out as the ident kcEnter. Title, Ratio, Caption and the defaulted properties are
    // left out.
    const TBytes Expected{
        5,      'C', 'o',    'u', 'n', 't',          vaInt8, 5,                        // the smallest integer
        9,      'P', 'e',    'n', '.', 'W',          'i',    'd', 't', 'h', vaInt8, 2, // a part's property
        4,      'R', 'o',    'w', 's', vaCollection, // a collection of one item
        vaList, 3,   'K',    'e', 'y', vaIdent,      7,      'k', 'c', 'E', 'n',    't',
        'e',    'r', vaNull, // a named integer
        vaNull,              // the end of the collection
        vaNull,              // the end of the list
    };
    EXPECT_EQ(BytesOf(A), Expected);
}

TEST(Filer, DamagedStreamsAreRefusedWithAReason) {
    TSample A;
    A.Title = String(300, u'x');
    // A 300-character title makes Good long enough that cutting it at 40 bytes falls inside the
    // text.
    const TBytes Good = BytesOf(A);
    const struct {
        const char* Name;
        TBytes Bytes;
        const char16_t* Message;
    } Cases[] = {
        {"an unknown property", {3, 'F', 'o', 'o', vaInt8, 1, vaNull}, u"Property Foo does not exist"},
        {"an unknown part",
         {5, 'X', '.', 'F', 'o', 'o', vaInt8, 1, vaNull},
         u"Property X.Foo does not exist"},
        {"a text for a number",
         {5, 'C', 'o', 'u', 'n', 't', vaString, 1, 'a', vaNull},
         u"Invalid property value"},
        {"an unknown enumeration value",
         {5, 'S', 'h', 'a', 'd', 'e', vaIdent, 2, 'n', 'o', vaNull},
         u"Invalid property value"},
        {"a value type beyond the known ones",
         {5, 'C', 'o', 'u', 'n', 't', 99, vaNull},
         u"Invalid property value"},
        {"a text cut short", TBytes(Good.begin(), Good.begin() + 40), u"Stream read error"},
        {"a list without its end", TBytes(Good.begin(), Good.end() - 1), u"Stream read error"},
    };
    // Each case starts from a fresh TSample and must end in EReadError with exactly the expected
    // message.
    for (const auto& C : Cases) {
        TSample B;
        try {
            ReadInto(C.Bytes, B);
            ADD_FAILURE() << C.Name << ": read without complaint";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), C.Message) << C.Name;
        }
    }
}

TEST(Filer, AValueCanBePassedOver) {
    TSample A;
    A.Count = 70000;
    A.Shades = {shMedium};
    A.Title = u"\u00E9";
    static_cast<TRow*>(A.Rows.Add())->Caption = u"c";
    const TBytes Bytes = BytesOf(A);
    TBytesStream S(Bytes);
    TReader R(&S);
    int Names = 0;
    // EndOfList tests for the closing vaNull; ReadListEnd afterwards consumes it, leaving the
    // stream at its end.
    while (!R.EndOfList()) {
        // A name, then its value skipped whatever its form.
        Byte N = 0;
        // The name is read by hand: its length byte, then a seek past that many characters.
        S.ReadBuffer(&N, 1);
        S.Seek(N, soFromCurrent);
        R.SkipValue();
        ++Names;
    }
    R.ReadListEnd();
    // Count, Shades, Title and Rows; Pen keeps its default width and Secret is empty, so neither
    // is written.
    EXPECT_EQ(Names, 4);
    EXPECT_EQ(S.Position(), S.Size());
}

namespace {

// An item whose items are of its own kind: a stream may nest them as deep as its size allows.
class TBranch : public TCollectionItem {
    DECLARE_CLASS(TBranch, TCollectionItem)
public:
    // Each item's own collection creates TBranch items, so branches can hold branches at any
    // depth.
    explicit TBranch(TCollection* Owner)
        : TCollectionItem(Owner), Twigs(TCollectionItemClass::Of<TBranch>()) {}
    TCollection Twigs;
    TCollection* GetTwigs() { return &Twigs; }

private:
    static void Published(TPublisher<TBranch>& P) { P.Property(u"Twigs", &TBranch::GetTwigs); }
};

class TShrub : public TPersistent {
    DECLARE_CLASS(TShrub, TPersistent)
public:
    TShrub() : Twigs(TCollectionItemClass::Of<TBranch>()) {}
    TCollection Twigs;
    TCollection* GetTwigs() { return &Twigs; }

private:
    static void Published(TPublisher<TShrub>& P) { P.Property(u"Twigs", &TShrub::GetTwigs); }
};

// Name, then Levels opening bytes, then what the value needs to close them, then the list's end.
TBytes Nested(const char* Name, Byte Open, const TBytes& Close, int Levels) {
    // The name goes first behind its length byte, as in any property list.
    TBytes B{Byte(std::strlen(Name))};
    B.insert(B.end(), Name, Name + std::strlen(Name));
    // For example Levels 2, Open vaList and Close {vaNull} give vaList vaList vaNull vaNull, then
    // the list's vaNull.
    B.insert(B.end(), size_t(Levels), Open);
    for (int I = 0; I < Levels; ++I)
        B.insert(B.end(), Close.begin(), Close.end());
    B.push_back(vaNull);
    return B;
}

} // namespace

TEST(Filer, DeepListsArePassedOverWithoutRecursion) {
    // A value read by the object's own reader may be passed over; 200,000 levels are 400 KB.
    const int Levels = 200000;
    const TBytes Lists = Nested("Reversed", vaList, {vaNull}, Levels);
    TBytesStream S(Lists);
    TReader R(&S);
    // Seeks past the length byte and the eight characters of Reversed, onto the first opening
    // byte.
    S.Seek(1 + 8, soFromBeginning);
    R.SkipValue();
    // SkipValue stops before the final vaNull, which ends the property list and is not part of the
    // value.
    EXPECT_EQ(S.Position(), S.Size() - 1);
    // Collections of items holding lists, as deep.
    TBytes Mixed{vaCollection, vaList, 1, 'x'};
    for (int I = 0; I < Levels; ++I)
        Mixed.push_back(vaList);
    Mixed.insert(Mixed.end(), size_t(Levels), vaNull);
    Mixed.insert(Mixed.end(), {vaNull, vaNull});
    TBytesStream M(Mixed);
    TReader RM(&M);
    // The whole mixed value must be consumed, collections and lists alike.
    RM.SkipValue();
    EXPECT_EQ(M.Position(), M.Size());
}

TEST(Filer, ObjectsNestedBeyondAnyFormAreRefused) {
    TShrub Fine;
    TCollection* Level = &Fine.Twigs;
    for (int I = 0; I < 20; ++I)
        Level = &static_cast<TBranch*>(Level->Add())->Twigs;
    TBytesStream Out;
    TWriter(&Out).WriteProperties(&Fine);
    TShrub Back;
    Out.Seek(0, soFromBeginning);
    TReader(&Out).ReadProperties(&Back);
    int Depth = 0;
    // Descends while a level holds exactly one item; the innermost collection is empty, so the
    // count stops at 20.
    for (TCollection* C = &Back.Twigs; C->Count() == 1; C = &static_cast<TBranch*>(C->Items(0))->Twigs)
        ++Depth;
    EXPECT_EQ(Depth, 20);

    // Each level: the collection, an item, the name of its collection; then each closes.
    TBytes Deep{5, 'T', 'w', 'i', 'g', 's'};
    const int Levels = 200000;
    for (int I = 0; I < Levels; ++I)
        Deep.insert(Deep.end(), {vaCollection, vaList, 5, 'T', 'w', 'i', 'g', 's'});
    // The innermost collection is empty.
    Deep.insert(Deep.end(), {vaCollection, vaNull});
    for (int I = 0; I < Levels; ++I)
        Deep.insert(Deep.end(), {vaNull, vaNull});
    Deep.push_back(vaNull);
    TBytesStream In(Deep);
    TShrub Refused;
    try {
        TReader(&In).ReadProperties(&Refused);
        ADD_FAILURE() << "read without complaint";
    } catch (const EReadError& E) {
        // ReadProperties refuses this depth with a reason, where SkipValue passes over lists as
        // deep.
        EXPECT_EQ(E.Message(), u"Values are nested too deep");
    }
}

namespace {

// An object with a published list of lines.
class TNotes : public TPersistent {
    DECLARE_CLASS(TNotes, TPersistent)
public:
    TStringList Lines;
    TStringList* GetLines() { return &Lines; }
    void SetLines(TStringList* Value) { Lines.Assign(Value); }

private:
    static void Published(TPublisher<TNotes>& P) {
        // With a setter, the list read from the stream is copied into Lines through Assign.
        P.Property(u"Lines", &TNotes::GetLines, &TNotes::SetLines);
    }
};

} // namespace

TEST(Filer, StringListsKeepTheirLinesAndAnEmptyOneWritesNothing) {
    auto Written = [](TNotes& N) {
        TBytesStream S;
        TWriter W(&S);
        W.WriteProperties(&N);
        TBytes B = S.Bytes();
        B.resize(size_t(S.Size()));
        return B;
    };
    TNotes Empty;
    // An empty list is left out, so only the closing vaNull remains.
    EXPECT_EQ(Written(Empty).size(), 1u) << "only the end of the list";

    TNotes Notes;
    // An empty line, tabs, a percent sign and non-ASCII text.
    for (const char16_t* Line : {u"NAME\t###\tT\tT", u"", u"Grüße, 100%"})
        Notes.Lines.Add(Line);
    const TBytes Bytes = Written(Notes);
    TNotes Again;
    // This line must not survive the read: the lines afterwards are exactly the three written.
    Again.Lines.Add(u"replaced");
    TBytesStream S(Bytes);
    TReader R(&S);
    R.ReadProperties(&Again);
    EXPECT_EQ(Again.Lines.Text(), Notes.Lines.Text());
    EXPECT_EQ(Again.Lines.Count(), 3);
}
