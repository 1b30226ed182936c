// The printing settings in binary streams (header and footer blocks, their items, the print
// object) and through the published properties of the printing classes.
#include "editor/CodeEditPrint.h"
#include "editor/CodeEditPrintPreview.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/base/TypeInfo.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TBytes Saved(const THeaderFooter& Block) {
    TBytesStream S;
    Block.SaveToStream(&S);
    return TBytes(S.Bytes().begin(), S.Bytes().begin() + S.Size());
}

TBytes Saved(const TCodeEditPrint& Print) {
    TBytesStream S;
    Print.SaveToStream(&S);
    return TBytes(S.Bytes().begin(), S.Bytes().begin() + S.Size());
}

std::int32_t Int32At(const TBytes& B, std::size_t At) {
    return std::int32_t(std::uint32_t(B[At]) | std::uint32_t(B[At + 1]) << 8 |
                        std::uint32_t(B[At + 2]) << 16 | std::uint32_t(B[At + 3]) << 24);
}

void PutInt32(TBytes& B, std::size_t At, std::int32_t V) {
    for (int I = 0; I < 4; ++I)
        B[At + std::size_t(I)] = Byte(std::uint32_t(V) >> (8 * I));
}

// A print object with something other than the defaults in every streamed setting.
void FillSettings(TCodeEditPrint& P) {
    TFont Bold;
    Bold.SetName(u"Courier New");
    Bold.SetSize(14);
    Bold.SetStyle({fsBold, fsUnderline});
    Bold.SetColor(0x123456);
    P.Header()->Add(u"$TITLE$ \u00e9t\u00e9 \U0001F600", &Bold, 1, taLeftJustify);
    P.Header()->Add(u"Page $PAGENUM$", nullptr, 1, taRightJustify);
    P.Header()->SetFrameTypes({ftBox, ftShaded});
    P.Header()->SetShadedColor(0x00AABBCC);
    P.Header()->SetRomanNumbers(true);
    P.Footer()->Add(u"$DATE$", nullptr, 3, taCenter);
    P.Footer()->SetMirrorPosition(true);
    P.Footer()->SetLineColor(clRed);
    P.Margins()->SetUnitSystem(usInch);
    P.Margins()->SetLeft(1.5);
    P.Margins()->SetMirrorMargins(true);
    P.SetTitle(u"Blink.ino \u00fc");
    P.SetDocTitle(u"Job");
    P.SetWrap(false);
    P.SetHighlight(false);
    P.SetColors(true);
    P.SetLineNumbers(true);
    P.SetLineOffset(-7);
    P.SetPageOffset(12);
}

} // namespace

// The item's record, field by field, and a block that comes back whole and appends its items.
TEST(HeaderFooterStream, ItemLayoutAndBlockRoundTrip) {
    TFont F;
    F.SetName(u"Arial");
    F.SetCharset(1);
    F.SetColor(0x0000FF);
    F.SetSize(11);
    F.SetStyle({fsItalic});
    THeaderFooterItem Item;
    Item.SetText(u"Ab");
    Item.SetFont(&F);
    Item.SetLineNumber(2);
    Item.SetAlignment(taCenter);
    TBytesStream S;
    Item.SaveToStream(&S);
    const TBytes B(S.Bytes().begin(), S.Bytes().begin() + S.Size());
    ASSERT_EQ(B.size(), 4u + 4 + 4 + 1 + 4 + 4 + 4 + 5 + 1 + 4 + 1 + 1);
    EXPECT_EQ(Int32At(B, 0), 2);
    EXPECT_EQ(B[4], 'A');
    EXPECT_EQ(B[6], 'b');
    EXPECT_EQ(Int32At(B, 8), 2);           // line
    EXPECT_EQ(B[12], 1);                   // character set
    EXPECT_EQ(Int32At(B, 13), 0x0000FF);   // colour
    EXPECT_EQ(Int32At(B, 17), F.Height()); // height
    EXPECT_EQ(Int32At(B, 21), 5);          // name length
    EXPECT_EQ(std::string(B.begin() + 25, B.begin() + 30), "Arial");
    EXPECT_EQ(Int32At(B, 31), 11); // size after the pitch byte
    EXPECT_EQ(B[35], 2);           // italic
    EXPECT_EQ(B[36], Byte(taCenter));
    S.SetPosition(0);
    THeaderFooterItem Back;
    Back.LoadFromStream(&S);
    EXPECT_EQ(U8(Back.Text()), "Ab");
    EXPECT_EQ(Back.LineNumber(), 2);
    EXPECT_EQ(Back.Alignment(), taCenter);
    EXPECT_EQ(U8(Back.Font()->Name()), "Arial");
    EXPECT_EQ(Back.Font()->Size(), 11);
    EXPECT_EQ(Back.Font()->Color(), 0x0000FF);
    EXPECT_TRUE(Back.Font()->Style() == TFontStyles{fsItalic});

    TCodeEditPrint P(nullptr);
    FillSettings(P);
    const TBytes Block = Saved(*P.Header());
    TFooter Into;
    Into.Add(u"kept", nullptr, 1, taLeftJustify);
    TBytesStream In(Block);
    Into.LoadFromStream(&In);
    EXPECT_EQ(In.Position(), In.Size());
    ASSERT_EQ(Into.Count(), 3); // appended to the item that was there
    EXPECT_EQ(U8(Into.Get(0)->Text()), "kept");
    EXPECT_EQ(Into.Get(1)->Text(), P.Header()->Get(0)->Text());
    EXPECT_EQ(Into.Get(1)->Font()->Size(), 14);
    EXPECT_TRUE(Into.Get(1)->Font()->Style() == (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(Into.Get(2)->Alignment(), taRightJustify);
    EXPECT_TRUE(Into.FrameTypes() == (TFrameTypes{ftBox, ftShaded}));
    EXPECT_EQ(Into.ShadedColor(), 0x00AABBCC);
    EXPECT_TRUE(Into.RomanNumbers());
    EXPECT_FALSE(Into.MirrorPosition());
    EXPECT_EQ(Into.Type(), hftFooter); // the type is the block's own, not the stream's
}

// The print object's settings come back into a fresh one, byte for byte.
TEST(CodeEditPrintStream, SettingsRoundTrip) {
    TCodeEditPrint P(nullptr);
    FillSettings(P);
    const TBytes B = Saved(P);
    TCodeEditPrint Back(nullptr);
    TBytesStream S(B);
    Back.LoadFromStream(&S);
    EXPECT_EQ(Saved(Back), B);
    EXPECT_EQ(U8(Back.Title()), U8(P.Title()));
    EXPECT_EQ(U8(Back.DocTitle()), "Job");
    EXPECT_FALSE(Back.Wrap());
    EXPECT_FALSE(Back.Highlight());
    EXPECT_TRUE(Back.Colors());
    EXPECT_TRUE(Back.LineNumbers());
    EXPECT_EQ(Back.LineOffset(), -7);
    EXPECT_EQ(Back.PageOffset(), 12);
    EXPECT_EQ(Back.Margins()->UnitSystem(), usInch);
    EXPECT_DOUBLE_EQ(Back.Margins()->Left(), 1.5);
    EXPECT_TRUE(Back.Margins()->MirrorMargins());
    EXPECT_EQ(Back.Header()->Count(), 2);
    EXPECT_EQ(Back.Footer()->Count(), 1);
    EXPECT_TRUE(Back.Footer()->MirrorPosition());
    EXPECT_EQ(Back.Footer()->LineColor(), clRed);
    // Loading again appends the header's and footer's items.
    TBytesStream Again(B);
    Back.LoadFromStream(&Again);
    EXPECT_EQ(Back.Header()->Count(), 4);
    EXPECT_EQ(Back.Footer()->Count(), 2);
}

// Every cut of the stream, and damaged counts, ordinals and flags, are refused with a read error
// that leaves the object as it was.
TEST(CodeEditPrintStream, TruncatedOrDamagedStreamsChangeNothing) {
    TCodeEditPrint Source(nullptr);
    FillSettings(Source);
    const TBytes Good = Saved(Source);
    TCodeEditPrint P(nullptr);
    P.Header()->Add(u"before", nullptr, 1, taLeftJustify);
    P.SetTitle(u"before");
    const TBytes Before = Saved(P);
    for (std::size_t Cut = 0; Cut < Good.size(); ++Cut) {
        TBytesStream S(TBytes(Good.begin(), Good.begin() + std::ptrdiff_t(Cut)));
        EXPECT_THROW(P.LoadFromStream(&S), EReadError) << "cut at " << Cut;
        ASSERT_EQ(Saved(P), Before) << "cut at " << Cut;
    }

    // The header block of one item "Ab" in the default font "Arial": frame types at 0, flags at 9
    // and 10, the item count at 35, the item's text length at 39, its pitch at 69 and its
    // alignment last, at 75.
    THeader One;
    One.Add(u"Ab", nullptr, 1, taLeftJustify);
    const TBytes Block = Saved(One);
    ASSERT_EQ(Int32At(Block, 20), 5);
    ASSERT_EQ(Int32At(Block, 35), 1);
    ASSERT_EQ(Int32At(Block, 39), 2);
    struct {
        const char* What;
        std::size_t At;
        int Size; // 1 a byte, 4 an Int32
        std::int32_t Value;
    } const Damage[] = {
        {"frame types", 0, 1, 0x10},
        {"Roman numbers flag", 9, 1, 2},
        {"item count below 0", 35, 4, -1},
        {"item count beyond the data", 35, 4, 1000000},
        {"text length below 0", 39, 4, -2},
        {"text length beyond the data", 39, 4, 0x40000000},
        {"pitch", 69, 1, 9},
        {"alignment", 75, 1, 3},
    };
    ASSERT_EQ(Block.size(), 76u);
    for (const auto& D : Damage) {
        TBytes Bad = Block;
        if (D.Size == 1)
            Bad[D.At] = Byte(D.Value);
        else
            PutInt32(Bad, D.At, D.Value);
        TBytesStream S(Bad);
        EXPECT_THROW(P.Header()->LoadFromStream(&S), EReadError) << D.What;
        EXPECT_EQ(Saved(P), Before) << D.What;
    }
    // A damaged footer after a good header: the header keeps its items too.
    TBytes Both = Saved(One);
    TBytes BadFooter = Block;
    BadFooter.back() = 7;
    Both.insert(Both.end(), BadFooter.begin(), BadFooter.end());
    TBytesStream S(Both);
    EXPECT_THROW(P.LoadFromStream(&S), EReadError);
    EXPECT_EQ(Saved(P), Before);
}

// The printing classes read and write their settings by name, as stores and forms do.
TEST(CodeEditPrintPublished, PropertiesThroughTypeInformation) {
    ASSERT_NE(GetClass(u"TCodeEditPrint"), nullptr);
    ASSERT_NE(GetClass(u"TCodeEditPrintPreview"), nullptr);
    TCodeEditPrint P(nullptr);
    SetOrdProp(&P, u"Wrap", 0);
    EXPECT_FALSE(P.Wrap());
    SetStrProp(&P, u"Title", u"Sketch");
    EXPECT_EQ(U8(P.Title()), "Sketch");
    EXPECT_EQ(GetOrdProp(&P, u"TabWidth"), 8);
    EXPECT_EQ(U8(GetPropInfo(&P, u"Color")->PropType->Name), U8(ColorTypeInfo()->Name));
    EXPECT_EQ(GetPropInfo(&P, u"Highlight")->Default, 1); // a store leaves the default out

    auto* M = dynamic_cast<TCodeEditPrintMargins*>(GetObjectProp(&P, u"Margins"));
    ASSERT_EQ(M, P.Margins());
    SetEnumProp(M, u"UnitSystem", u"usCM");
    SetFloatProp(M, u"Left", 3);
    M->SetUnitSystem(usMM);
    EXPECT_DOUBLE_EQ(M->Left(), 30);
    EXPECT_EQ(U8(GetPropList(M).front()->Name), "UnitSystem"); // lengths are read in its unit

    auto* H = dynamic_cast<THeaderFooter*>(GetObjectProp(&P, u"Footer"));
    ASSERT_EQ(H, P.Footer());
    SetSetProp(H, u"FrameTypes", u"[ftBox,ftShaded]");
    EXPECT_TRUE(H->FrameTypes() == (TFrameTypes{ftBox, ftShaded}));
    EXPECT_EQ(U8(GetSetProp(P.Header(), u"FrameTypes")), "[ftLine]");
    SetOrdProp(H, u"RomanNumbers", 1);
    EXPECT_TRUE(H->RomanNumbers());
    EXPECT_EQ(GetObjectProp(H, u"DefaultFont"), H->DefaultFont());

    TCodeEditPrintPreview Preview(nullptr);
    SetObjectProp(&Preview, u"CodeEditPrint", &P);
    EXPECT_EQ(Preview.CodeEditPrint(), &P);
    SetEnumProp(&Preview, u"ScaleMode", u"pscWholePage");
    EXPECT_EQ(Preview.ScaleMode(), pscWholePage);
    EXPECT_EQ(U8(GetEnumProp(&Preview, u"BorderStyle")), "bsSingle");
    SetOrdProp(&Preview, u"ShowScrollHint", 0);
    EXPECT_FALSE(Preview.ShowScrollHint());
    EXPECT_EQ(GetOrdProp(&Preview, u"PageBGColor"), clWhite);
}
