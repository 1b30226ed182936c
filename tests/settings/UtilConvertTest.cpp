/*
 * Tests the small conversion helpers: rectangle extents, hex text to and from bytes, delimited
 * words, a keyed XOR written as hex, bit access in a buffer and the swapping of a component
 * reference. Each test calls the helpers directly and checks the returned values or the buffers
 * they fill.
 */
#include "settings/UtilConvert.h"

#include "platform/base/Component.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(UtilConvert, RectangleExtents) {
    // Extents are absolute, so a rectangle given right to left or bottom to top measures the same:
    // from 10 to 4 is 6.
    EXPECT_EQ(AbsRectWidth(Rect(10, 0, 4, 0)), 6);
    EXPECT_EQ(AbsRectHeight(Rect(0, 3, 0, 10)), 7);
    EXPECT_EQ(AbsRectHeight(Rect(0, 10, 0, 3)), 7);
}

TEST(UtilConvert, HexTextOfBytes) {
    const Byte Bytes[] = {0x0A, 0xFF, 0x00};
    EXPECT_EQ(U8(BinToHexText(Bytes, 3)), "0AFF00");
    EXPECT_EQ(U8(BinToHexText(Bytes, 0)), "");

    struct {
        const char16_t* Text;
        int Max;
        std::vector<Byte> Expected;
    } const Cases[] = {
        {u"abc", 4, {0x0A, 0xBC}}, {u"0AFF", 4, {0x0A, 0xFF}}, {u"0AFF", 1, {0x0A}}, {u"", 4, {}},
        {u"7", 4, {0x07}},
    };
    // An odd number of digits reads as if a zero came first, so "abc" gives 0A BC; Max caps the
    // bytes written, and the returned count bounds the slice that is compared.
    for (const auto& Case : Cases) {
        Byte Out[8] = {};
        const int N = HexTextToBin(Case.Text, Out, Case.Max);
        EXPECT_EQ(std::vector<Byte>(Out, Out + N), Case.Expected) << U8(Case.Text);
    }
    Byte Out[4] = {};
    EXPECT_THROW(HexTextToBin(u"12xz34", Out, 4), EConvertError);
    EXPECT_EQ(Out[0], 0x12); // the bytes before the bad pair are written
}

TEST(UtilConvert, Words) {
    // A run of delimiters counts as one, so the third word of "10, 20,,30" is "30", which starts
    // at the 1-based position 9; asking for a word past the last one, or finding no word at all,
    // gives empty text or 0.
    EXPECT_EQ(U8(WordAt(3, u"10, 20,,30", u" ,")), "30");
    EXPECT_EQ(WordStart(3, u"10, 20,,30", u" ,"), 9);
    EXPECT_EQ(U8(WordAt(1, u"  a b", u" ")), "a");
    EXPECT_EQ(U8(WordAt(4, u"10, 20,,30", u" ,")), "");
    EXPECT_EQ(WordStart(1, u",,,", u","), 0);
}

TEST(UtilConvert, KeyedXorAsHex) {
    EXPECT_EQ(U8(XorToHex(u"", u"abc")), "616263");
    // Each unit is XORed with the key before it is turned into hex: 0x61 ^ 0x01 = 0x60, giving
    // "606362"; an empty key leaves the text as it is.
    EXPECT_EQ(U8(XorToHex(u"\x01", u"abc")), "606362");
    struct {
        const char16_t* Key;
        const char16_t* Text;
    } const Cases[] = {{u"", u"abc"}, {u"key", u"some text longer than the key"}, {u"K", u"\u00E9t\u00E9"}};
    for (const auto& Case : Cases)
        EXPECT_EQ(U8(XorFromHex(Case.Key, XorToHex(Case.Key, Case.Text))), U8(Case.Text));
    EXPECT_EQ(U8(XorFromHex(u"", u"6162zz6")), "ab "); // a bad pair is a blank, a last odd digit ignored
}

TEST(UtilConvert, BitsOnlyTouchTheirByte) {
    Byte Buffer[3] = {0, 0, 0xEE};
    // Bit N goes to byte N div 8 at bit N mod 8: bit 9 sets 0x02 in byte 1, and byte 2 keeps 0xEE.
    SetBitInBuffer(Buffer, 0);
    SetBitInBuffer(Buffer, 9);
    EXPECT_EQ(Buffer[0], 0x01);
    EXPECT_EQ(Buffer[1], 0x02);
    EXPECT_EQ(Buffer[2], 0xEE);
    EXPECT_TRUE(BitInBuffer(Buffer, 9));
    EXPECT_FALSE(BitInBuffer(Buffer, 8));
    // The same bits as in 32-bit words on this machine.
    Cardinal Words[2] = {};
    SetBitInBuffer(Words, 37);
    EXPECT_EQ(Words[1], 1u << 5);
}

TEST(UtilConvert, ComponentReferenceFollowsFreeNotification) {
    TComponent Referrer(nullptr);
    TComponent* Reference = nullptr;
    auto* A = new TComponent(nullptr);
    // The return tells whether the reference changed: it is true when a new component was taken,
    // and false when the reference already held it or when the referrer is null, which leaves the
    // reference on A.
    EXPECT_TRUE(SwapComponentReference(&Referrer, A, Reference));
    EXPECT_EQ(Reference, A);
    EXPECT_FALSE(SwapComponentReference(&Referrer, A, Reference));
    EXPECT_FALSE(SwapComponentReference<TComponent>(nullptr, nullptr, Reference));
    EXPECT_TRUE(SwapComponentReference<TComponent>(&Referrer, nullptr, Reference));
    EXPECT_EQ(Reference, nullptr);
    delete A;
}
