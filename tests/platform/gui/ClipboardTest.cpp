/*
 * Tests the clipboard wrapper against the toolkit's system clipboard. Text put in one form reads
 * back in all three text formats, and registered format numbers are matched by name regardless of
 * case. Puts made between Open and the last matching Close reach the system clipboard together.
 * Named blocks travel as MIME types, and the text-like ones lose their ending zero. A data object
 * reads the clipboard each time it is asked.
 */
#include "platform/gui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

TEST(Clipboard, TextRoundTripsInEveryTextFormat) {
    TClipboard* C = Clipboard();
    C->SetAsText(u"caf\u00e9 \u20ac");
    EXPECT_EQ(C->AsText(), u"caf\u00e9 \u20ac");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("caf\u00e9 \u20ac"));
    // One SetAsText makes every text format present, but not the file-drop format.
    for (TClipboardFormat F : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT})
        EXPECT_TRUE(C->HasFormat(F)) << F;
    EXPECT_FALSE(C->HasFormat(CF_HDROP));
    // The system's 8-bit text is UTF-8 here.
    EXPECT_EQ(C->GetData(CF_TEXT), (TBytes{'c', 'a', 'f', 0xC3, 0xA9, ' ', 0xE2, 0x82, 0xAC, 0}));
    // The 16-bit form is little-endian with a two-byte zero at its end; the euro sign's code unit
    // 0x20AC appears as 0xAC, 0x20.
    EXPECT_EQ(C->GetData(CF_UNICODETEXT),
              (TBytes{'c', 0, 'a', 0, 'f', 0, 0xE9, 0, ' ', 0, 0xAC, 0x20, 0, 0}));
    // Bytes put directly in the 16-bit form are read by AsText up to their zero terminator.
    C->SetData(CF_UNICODETEXT, TBytes{'h', 0, 'i', 0, 0, 0});
    EXPECT_EQ(C->AsText(), u"hi");
    C->Clear();
    EXPECT_FALSE(C->HasFormat(CF_TEXT));
    EXPECT_EQ(C->AsText(), u"");
    EXPECT_EQ(C->FormatCount(), 0);
}

TEST(Clipboard, RegisteredFormatsAreStablePerName) {
    const TClipboardFormat F = RegisterClipboardFormat(u"CodeEdit Control Block Type");
    // Registered numbers lie at or above 0xC000, away from fixed formats such as CF_TEXT.
    EXPECT_GE(F, 0xC000);
    EXPECT_EQ(RegisterClipboardFormat(u"CODEEDIT control block type"), F);
    EXPECT_NE(RegisterClipboardFormat(u"Virtual Tree Data"), F);
    EXPECT_EQ(GetClipboardFormatName(F), u"CodeEdit Control Block Type");
    // An empty name registers nothing and gives 0; fixed or never-registered numbers have no name.
    EXPECT_EQ(RegisterClipboardFormat(u""), 0);
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT), u"");
    EXPECT_EQ(GetClipboardFormatName(0xFFFF), u"");
    // CF_BITMAP cannot be put as raw bytes, so SetData throws.
    EXPECT_THROW(Clipboard()->SetData(CF_BITMAP, {1}), EClipboardException);
}

TEST(Clipboard, NamedFormatsBesideTextInOneOpenClose) {
    TClipboard* C = Clipboard();
    const TClipboardFormat Block = RegisterClipboardFormat(u"CodeEdit Control Block Type");
    const TBytes Data{2, 'a', 'b', 0};

    // Outside Open each put replaces the contents.
    C->SetAsText(u"text");
    // Outside Open, this put replaces the text, so CF_TEXT is gone afterwards.
    C->SetData(Block, Data);
    EXPECT_FALSE(C->HasFormat(CF_TEXT));
    EXPECT_EQ(C->GetData(Block), Data);

    C->SetAsText(u"before");
    C->Open();
    C->SetAsText(u"column\r\nblock");
    C->SetData(Block, Data);
    // The system clipboard changes at the last Close; this clipboard reads what was put.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(C->AsText(), u"column\r\nblock");
    // Opens nest: this inner pair publishes nothing; only the Close matching the first Open does.
    C->Open();
    C->Close();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    C->Close();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("column\r\nblock"));
    EXPECT_TRUE(C->HasFormat(Block));
    EXPECT_EQ(C->GetData(Block), Data);
    EXPECT_EQ(C->AsText(), u"column\r\nblock");
    // The text gives three formats, 16-bit first, and the block comes fourth; an index past the
    // end gives 0.
    EXPECT_EQ(C->FormatCount(), 4);
    EXPECT_EQ(C->Formats(0), CF_UNICODETEXT);
    EXPECT_EQ(C->Formats(3), Block);
    EXPECT_EQ(C->Formats(4), 0);
    // A registered format that was never put reads as empty bytes rather than failing.
    EXPECT_TRUE(C->GetData(RegisterClipboardFormat(u"Not there")).empty());
}

TEST(Clipboard, BlocksOfTextReachOtherProgramsWithoutTheirEndingZero) {
    TClipboard* C = Clipboard();
    const std::pair<const char16_t*, const char*> Cases[] = {
        {u"CSV", "text/csv"},
        {u"Rich Text Format", "text/rtf"},
        {u"Rich Text Format Without Objects",
         "application/x-morvane-format.Rich%20Text%20Format%20Without%20Objects"},
    };
    for (const auto& [Name, Mime] : Cases) {
        // These text-like formats drop the trailing zero on the system clipboard.
        C->SetData(RegisterClipboardFormat(Name), TBytes{'G', 'r', 0xC3, 0xBC, 0});
        // CSV and RTF map to standard MIME types; other names become the prefix plus the
        // percent-encoded name.
        EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(Mime)),
                  QByteArray("Gr\xC3\xBC"))
            << Mime;
    }
    // A block of bytes of another kind keeps every byte.
    const TClipboardFormat Block = RegisterClipboardFormat(u"CodeEdit Control Block Type");
    // A block of any other format keeps its trailing zero.
    C->SetData(Block, TBytes{1, 0});
    EXPECT_EQ(C->GetData(Block), (TBytes{1, 0}));
}

TEST(Clipboard, FormatsPutByAnotherInstanceAreReadByName) {
    // Another program instance knows the format under the same name, whatever its number.
    auto* Foreign = new QMimeData;
    Foreign->setData(QStringLiteral("application/x-morvane-format.Shared%20Block%20%C3%A9"),
                     QByteArray("\x01\x02", 2));
    Foreign->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.ino"))});
    QGuiApplication::clipboard()->setMimeData(Foreign);
    // The foreign MIME name differs only in case, yet it still matches, so the block reads back.
    const TClipboardFormat F = RegisterClipboardFormat(u"shared block \u00c9");
    EXPECT_TRUE(Clipboard()->HasFormat(F));
    EXPECT_EQ(Clipboard()->GetData(F), (TBytes{1, 2}));
    // File URLs on the system clipboard count as CF_HDROP.
    EXPECT_TRUE(Clipboard()->HasFormat(CF_HDROP));

    // And what we put carries the name as registered.
    Clipboard()->SetData(F, {9});
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(
        QStringLiteral("application/x-morvane-format.shared%20block%20%C3%89")));
}

TEST(Clipboard, DataObjectReadsWhatTheClipboardHoldsWhenAsked) {
    const TClipboardFormat Block = RegisterClipboardFormat(u"Data Object Block");
    // Taken before the clipboard is cleared and refilled.
    TDataObjectRef Data = OleGetClipboard();
    Clipboard()->Clear();
    EXPECT_FALSE(Data->HasFormat(Block));
    EXPECT_TRUE(Data->Formats().empty());
    Clipboard()->Open();
    Clipboard()->SetAsText(u"x");
    Clipboard()->SetData(Block, {7, 8, 9});
    Clipboard()->Close();
    // The same object sees the later puts, so it reads the clipboard at each call.
    EXPECT_TRUE(Data->HasFormat(Block));
    EXPECT_EQ(Data->GetData(Block), (TBytes{7, 8, 9}));
    EXPECT_EQ(Data->Formats(), (std::vector<TClipboardFormat>{CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT, Block}));
    EXPECT_TRUE(Data->GetData(RegisterClipboardFormat(u"Absent Block")).empty());
}
