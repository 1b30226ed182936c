// The grid's exports read back by other programs: gnumeric's converter turns the SYLK, XML
// spreadsheet and HTML files into CSV whose cells must equal the dataset's; Python's XML and HTML
// parsers read the structure, and its codecs the six text encodings.
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridExport.h"

#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/grids/GridTestSupport.h"
#include "platform/base/DateTime.h"
#include "platform/base/Encoding.h"
#include "platform/base/Format.h"
#include "platform/base/Streams.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/Clipboard.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Kinds of cells the checker compares: text, a number, a date, a truth value.
struct TRowSpec {
    const char16_t* Name; // null: a null field
    int Qty;
    bool QtyNull;
    double Price;
    int Y, M, D; // Y 0: null
    double Cost;
    int Ok; // -1 null
    const char16_t* Note;
};

const TRowSpec Rows[] = {
    {u"Ann", 3, false, 2.5, 2024, 3, 5, 1234.5, 1, u"say \"hi\"; then go"},
    {u"Bj\u00f6rn \u00c5se", -7, false, 0.125, 1999, 12, 31, 0.99, 0, u"line one\r\nline two"},
    {nullptr, 0, true, 0, 0, 0, 0, 0, -1, nullptr},
    {u"Zo\u00eb;semi", 42, false, 1000000, 2000, 2, 29, -15.25, 1,
     u"\u00dcn\u00efc\u00f6d\u00e9 \u20ac <b>&amp;</b>"},
    {u"", 0, false, -0.5, 1900, 3, 1, 0, 0, u""},
};

// Dates written the way spreadsheets read them whatever their own locale.
struct TIsoDates {
    TFormatSettings Old = FormatSettings;
    TIsoDates() {
        FormatSettings.ShortDateFormat = u"yyyy-mm-dd";
        FormatSettings.DateSeparator = u'-';
    }
    ~TIsoDates() { FormatSettings = Old; }
};

struct TExportForm {
    TIsoDates Dates;
    TTempFolder Temp;
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    TExportForm() {
        DS->FieldDefs().Add(u"NAME", ftString, 40);
        DS->FieldDefs().Add(u"QTY", ftInteger);
        DS->FieldDefs().Add(u"PRICE", ftFloat);
        DS->FieldDefs().Add(u"DAY", ftDate);
        DS->FieldDefs().Add(u"COST", ftCurrency);
        DS->FieldDefs().Add(u"OK", ftBoolean);
        DS->FieldDefs().Add(u"NOTE", ftString, 80);
        DS->Open();
        for (const TRowSpec& R : Rows) {
            DS->Append();
            if (R.Name) DS->FieldByName(u"NAME")->SetAsString(R.Name);
            if (!R.QtyNull) {
                DS->FieldByName(u"QTY")->SetAsInteger(R.Qty);
                DS->FieldByName(u"PRICE")->SetAsFloat(R.Price);
                DS->FieldByName(u"COST")->SetAsFloat(R.Cost);
            }
            if (R.Y) DS->FieldByName(u"DAY")->SetAsDateTime(EncodeDate(Word(R.Y), Word(R.M), Word(R.D)));
            if (R.Ok >= 0) DS->FieldByName(u"OK")->SetAsBoolean(R.Ok == 1);
            if (R.Note) DS->FieldByName(u"NOTE")->SetAsString(R.Note);
            DS->Post();
        }
        DS->First();
        Form.SetBounds(0, 0, 700, 300);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 680, 260);
        Source->SetDataSet(DS);
        Grid->SetDataSource(Source);
        Form.Show();
        ProcessMessages();
    }

    std::string Export(TdaGridExportType Type, const std::string& Name,
                       TdaGridExportEnocodingType Enc = daetUTF8) {
        TdaExportOptions* E = Grid->ExportOptions();
        E->SetExportType(Type);
        E->SetEncoding(Enc);
        E->SetFileName(Temp / Name);
        E->Save();
        return Temp.Sys(Name);
    }

    // The dataset's cells as the checker wants them: kind and value, one JSON row per record.
    std::string ExpectedJson() const {
        std::string J = "[";
        bool FirstRow = true;
        for (const TRowSpec& R : Rows) {
            auto Str = [](const char16_t* S) {
                if (!S) return std::string("null");
                std::string Out = "\"";
                for (char C : U8(S)) {
                    if (C == '"' || C == '\\') Out += '\\';
                    if (C == '\r')
                        Out += "\\r";
                    else if (C == '\n')
                        Out += "\\n";
                    else
                        Out += C;
                }
                return Out + "\"";
            };
            char Buf[512];
            std::snprintf(Buf, sizeof Buf, "%s[%s, %s, %s, %s, %s, %s, %s]", FirstRow ? "" : ",",
                          Str(R.Name).c_str(), R.QtyNull ? "null" : std::to_string(R.Qty).c_str(),
                          R.QtyNull ? "null" : std::to_string(R.Price).c_str(),
                          R.Y ? ("\"" + std::to_string(R.Y) + "-" + std::to_string(R.M) + "-" +
                                 std::to_string(R.D) + "\"")
                                    .c_str()
                              : "null",
                          R.QtyNull ? "null" : std::to_string(R.Cost).c_str(),
                          R.Ok < 0 ? "null"
                          : R.Ok   ? "true"
                                   : "false",
                          Str(R.Note).c_str());
            J += Buf;
            FirstRow = false;
        }
        return J + "]";
    }
};

std::string Checker() {
    return std::string(MORVANE_SOURCE_DIR) + "/tests/dataaware/grids/data/check_export.py";
}

// Runs the checker: prints "OK" or what differs.
std::string Check(TExportForm& F, const std::string& Mode, const std::string& File) {
    const std::string Expected = F.Temp.Sys("expected.json");
    WriteBytes(Expected, F.ExpectedJson());
    TChildRun Run = RunProgram({"python3", Checker(), Mode, File, Expected, F.Temp.Path()});
    return Run.Output;
}

} // namespace

TEST(GridExport, SpreadsheetProgramReadsSylkXmlAndHtmlBackAsTheDataset) {
    TExportForm F;
    F.Grid->ExportOptions()->SetOptions(F.Grid->ExportOptions()->Options() +
                                        TdaExportSaveOptions{esoShowRecordNo});
    for (auto [Type, Name, Mode] :
         {std::tuple{dagetSYLK, "t.slk", "sylk"}, std::tuple{dagetXML, "t.xml", "xml"},
          std::tuple{dagetHTML, "t.html", "html"}}) {
        const std::string File = F.Export(Type, Name);
        EXPECT_EQ(Check(F, Mode, File), "OK\n") << Name;
    }
    EXPECT_EQ(F.DS->RecNo(), 1) << "the grid is back on its record";
}

TEST(GridExport, TextInEachEncodingReadsBackThroughPythonsCodecs) {
    TExportForm F;
    const std::pair<TdaGridExportEnocodingType, const char*> Encodings[] = {
        {daetDefault, "utf-8"}, {daetASCII, "ascii"},    {daetBigEndianUnicode, "utf-16-be-bom"},
        {daetUTF7, "utf-7"},    {daetUTF8, "utf-8-sig"}, {daetUnicode, "utf-16-le-bom"}};
    for (auto [Enc, Codec] : Encodings) {
        const std::string File = F.Export(dagetTxt, std::string("t-") + Codec + ".txt", Enc);
        EXPECT_EQ(Check(F, std::string("text:") + Codec, File), "OK\n") << Codec;
    }
}

TEST(GridExport, TextDefaultsQuoteLabelsAndValuesAndEndWithAnExtraLine) {
    TExportForm F;
    F.Grid->OnExportField = [](TdaDBGrid*, TField* Field, bool& Accept) {
        Accept = Field->FieldName() == u"NAME" || Field->FieldName() == u"NOTE";
    };
    F.Grid->ExportOptions()->SetFileName(F.Temp / "plain.txt");
    F.Grid->ExportOptions()->Save();
    const std::string Bytes = ReadBytes(F.Temp.Sys("plain.txt"));
    ASSERT_GE(Bytes.size(), 2u);
    EXPECT_EQ(Bytes.substr(0, 2), "\xFF\xFE") << "UTF-16 little-endian with its mark by default";
    const String Text =
        TEncoding::Unicode()->GetString(reinterpret_cast<const Byte*>(Bytes.data()) + 2, Bytes.size() - 2);
    EXPECT_EQ(Text.substr(0, 15), u"\"NAME\",\"NOTE\"\r\n");
    EXPECT_NE(Text.find(u"\"Ann\",\"say \"\"hi\"\"; then go\"\r\n"), String::npos);
    EXPECT_EQ(Text.substr(Text.size() - 4), u"\r\n\r\n");

    // Fixed width: no delimiter, an empty value is two quotes padded to the column's width
    F.Grid->ExportOptions()->SetDelimiter(u"");
    F.Grid->ExportOptions()->SetFileName(F.Temp / "fixed.txt");
    F.Grid->ExportOptions()->SetEncoding(daetUTF8);
    F.Grid->ExportOptions()->Save();
    const std::string Fixed = ReadBytes(F.Temp.Sys("fixed.txt"));
    EXPECT_NE(Fixed.find("\"\"        "), std::string::npos) << Fixed;

    // Numbered: the fixed-width header marks the number column with a bare "#", the delimited
    // one quotes it like every label.
    F.Grid->ExportOptions()->SetOptions(
        F.Grid->ExportOptions()->Options() +
        TdaExportSaveOptions{esoShowHeader, esoDblQuoteFields, esoShowRecordNo});
    F.Grid->ExportOptions()->Save();
    // (after the UTF-8 mark)
    EXPECT_EQ(ReadBytes(F.Temp.Sys("fixed.txt")).substr(3, 11), "       # \"N");
    F.Grid->ExportOptions()->SetDelimiter(u",");
    F.Grid->ExportOptions()->Save();
    EXPECT_EQ(ReadBytes(F.Temp.Sys("fixed.txt")).substr(3, 11), "\"#\",\"NAME\",");
}

// An export replaces its file only with what it exported: one that fails part of the way, or one
// of a grid whose dataset is closed, leaves the file as it was. Replacing it with the empty file of
// a closed grid would lose the earlier export for nothing; where no file was, one still comes.
TEST(GridExport, AFailedOrEmptyExportLeavesTheFileItWouldReplace) {
    TExportForm F;
    const std::string Kept = F.Temp.Sys("kept.txt");
    WriteBytes(Kept, "earlier");
    TdaExportOptions* E = F.Grid->ExportOptions();
    E->SetFileName(F.Temp / "kept.txt");
    F.DS->FieldByName(u"NOTE")->OnGetText = [](TField* Field, String& Text, bool) {
        if (Field->DataSet()->RecNo() == 2) throw EDatabaseError(u"unreadable");
        Text = u"note";
    };
    EXPECT_THROW(E->Save(), EDatabaseError);
    EXPECT_EQ(ReadBytes(Kept), "earlier");
    F.DS->FieldByName(u"NOTE")->OnGetText = nullptr;

    F.DS->Close();
    E->Save();
    EXPECT_EQ(ReadBytes(Kept), "earlier");
    E->SetFileName(F.Temp / "new.txt");
    E->Save();
    EXPECT_EQ(ReadBytes(F.Temp.Sys("new.txt")), "");
}

// A short export handles no message while it runs: looking at the queue for every record cost
// more than the writing, so an export looks every 64 records (and at most every 50 ms), and a
// message posted before it waits for its end.
TEST(GridExport, AShortExportLeavesPostedMessagesForAfterIt) {
    struct TListener : TForm {
        using TForm::TForm;
        int Seen = 0;
        void WndProc(TMessage& Message) override {
            if (Message.Msg == WM_USER + 77) ++Seen;
            TForm::WndProc(Message);
        }
    };
    TExportForm F;
    TListener Listener(nullptr);
    int SeenDuring = -1;
    F.DS->FieldByName(u"NOTE")->OnGetText = [&](TField* Field, String& Text, bool) {
        if (Field->DataSet()->RecNo() == 5) SeenDuring = Listener.Seen;
        Text = u"note";
    };
    F.Grid->ExportOptions()->SetFileName(F.Temp / "short.txt");
    PostMessage(Listener.Handle(), WM_USER + 77, 0, 0);
    F.Grid->ExportOptions()->Save();
    EXPECT_EQ(SeenDuring, 0);
    ProcessMessages();
    EXPECT_EQ(Listener.Seen, 1);
}

// A grid whose form has not been shown yet exports its columns as a shown one does.
TEST(GridExport, AGridNotShownYetExportsItsColumns) {
    TTempFolder Temp;
    TForm Form(nullptr);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->FieldDefs().Add(u"QTY", ftInteger);
    DS->Open();
    for (int I = 1; I <= 2; ++I) {
        DS->Append();
        DS->FieldByName(u"NAME")->SetAsString(u"n" + IntToStr(I));
        DS->FieldByName(u"QTY")->SetAsInteger(I);
        DS->Post();
    }
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetDataSource(Source);
    TdaExportOptions* E = Grid->ExportOptions();
    E->SetEncoding(daetUTF8);
    E->SetFileName(Temp / "early.txt");
    E->Save();
    EXPECT_EQ(ReadBytes(Temp.Sys("early.txt")),
              "\xEF\xBB\xBF\"NAME\",\"QTY\"\r\n\"n1\",\"1\"\r\n\"n2\",\"2\"\r\n\r\n");
}

TEST(GridExport, ClipboardTakesTheTextAndTheSelectedRecordsOnly) {
    TExportForm F;
    F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgMultiSelect});
    F.DS->RecNo();
    F.DS->Last();
    F.Grid->SelectRecord();
    F.DS->First();
    F.Grid->SelectRecord();
    TdaExportOptions* E = F.Grid->ExportOptions();
    E->SetOptions(TdaExportSaveOptions{esoShowHeader, esoClipboard, esoSaveSelectedOnly, esoShowRecordNo});
    E->SetDelimiter(u";");
    E->Save();
    EXPECT_EQ(
        Clipboard()->AsText(),
        u"#;NAME;QTY;PRICE;DAY;COST;OK;NOTE\r\n1;Ann;3;2.5;2024-03-05;$1,234.50;True;say \"hi\"; then go\r\n"
        u"2;;0;-0.5;1900-03-01;$0.00;False;\r\n");
}

// The XML spreadsheet has no clipboard form: an export of it to the clipboard leaves what the
// clipboard held, rather than emptying it for nothing.
TEST(GridExport, AnXmlExportToTheClipboardLeavesItAsItWas) {
    TExportForm F;
    Clipboard()->SetAsText(u"kept");
    TdaExportOptions* E = F.Grid->ExportOptions();
    E->SetExportType(dagetXML);
    E->SetOptions(E->Options() + TdaExportSaveOptions{esoClipboard});
    E->Save();
    EXPECT_EQ(Clipboard()->AsText(), u"kept");
}

TEST(GridExport, ClipboardHtmlFormatHeaderPointsAtItsFragment) {
    TExportForm F;
    TdaExportOptions* E = F.Grid->ExportOptions();
    E->SetExportType(dagetHTML);
    E->SetOptions(TdaExportSaveOptions{esoShowHeader, esoClipboard});
    E->Save();
    // Other programs get the document the block's header names (StartHTML to EndHTML), so what
    // comes back is exactly the fragment with its markers: the header's offsets were right.
    TBytes Block = Clipboard()->GetData(RegisterClipboardFormat(u"HTML Format"));
    ASSERT_FALSE(Block.empty());
    std::string Text(Block.begin(), Block.end());
    if (!Text.empty() && Text.back() == '\0') Text.pop_back();
    EXPECT_EQ(Text.substr(0, 20), "<!--StartFragment-->");
    ASSERT_GE(Text.size(), 18u);
    EXPECT_EQ(Text.substr(Text.size() - 18), "<!--EndFragment-->");
    EXPECT_NE(Text.find("<TABLE"), std::string::npos);
    EXPECT_EQ(Text.find("Version:"), std::string::npos) << "no header reaches the reader";

    // SYLK goes under its own format and as text
    E->SetExportType(dagetSYLK);
    E->Save();
    TBytes Sylk = Clipboard()->GetData(RegisterClipboardFormat(u"SYLK"));
    ASSERT_GT(Sylk.size(), 20u);
    EXPECT_EQ(std::string(Sylk.begin(), Sylk.begin() + 17), "ID;PHesk 3000;N;E");
    EXPECT_EQ(Sylk[Sylk.size() - 2], 'E');
}

// The SYLK export reaches the clipboard whole from a buffer of its own, however many records:
// the same bytes as its text, the last record and the row count included.
TEST(GridExport, ALongSylkExportReachesTheClipboardWhole) {
    TForm Form{nullptr};
    auto* DS = new TMemDataSet(&Form);
    FillMem(DS, 3000);
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Form.SetBounds(0, 0, 500, 240);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 480, 200);
    Grid->SetDataSource(Source);
    Form.Show();
    ProcessMessages();
    TdaExportOptions* E = Grid->ExportOptions();
    E->SetExportType(dagetSYLK);
    E->SetOptions(TdaExportSaveOptions{esoShowHeader, esoClipboard});
    E->Save();
    const TBytes Sylk = Clipboard()->GetData(RegisterClipboardFormat(u"SYLK"));
    ASSERT_GT(Sylk.size(), 3000u * 30);
    EXPECT_EQ(Sylk.back(), 0);
    const std::string Text(Sylk.begin(), Sylk.end() - 1);
    EXPECT_EQ(Text, U8(Clipboard()->AsText()));
    EXPECT_NE(Text.find("B;Y3001;"), std::string::npos);
    EXPECT_NE(Text.find("\"name3000\""), std::string::npos);
    EXPECT_EQ(Text.substr(Text.size() - 1), "E");
}

// A link whose address holds an "@" with a "." anywhere after it is written as a mail address.
TEST(GridExport, AnHtmlExportWritesMailToForAddressesThatLookLikeMail) {
    struct TCase {
        const char16_t* Value;
        const char* Href;
    } Cases[] = {{u"j.doe@example.org", "href=\"MailTo:j.doe@example.org\""},
                 {u"joe@nowhere", "href=\"joe@nowhere\""},
                 {u"mailto:ann@example.org", "href=\"mailto:ann@example.org\""},
                 {u"http://example.org/a", "href=\"http://example.org/a\""}};
    TExportForm F;
    for (const TCase& C : Cases) {
        F.DS->Edit();
        F.DS->FieldByName(u"NOTE")->SetAsString(C.Value);
        F.DS->Post();
        F.DS->Next();
    }
    F.DS->First();
    F.Grid->ControlType()->Add(u"NOTE;URL-Link");
    F.Grid->LayoutChanged();
    TdaExportOptions* E = F.Grid->ExportOptions();
    E->SetOptions(E->Options() + TdaExportSaveOptions{esoEmbedURL});
    const std::string Html = ReadBytes(F.Export(dagetHTML, "links.html"));
    for (const TCase& C : Cases)
        EXPECT_NE(Html.find(C.Href), std::string::npos) << C.Href << "\n" << Html;
    EXPECT_EQ(Html.find("MailTo:mailto:"), std::string::npos);
}

TEST(GridExport, ControlCharactersAndLoneLineBreaksKeepTheFilesReadable) {
    // Found by fuzzing: each file's bytes are the characters of one note.
    auto Chars = [](const std::string& Name) {
        String S;
        for (unsigned char C : ReadBytes(MORVANE_SOURCE_DIR "/tests/dataaware/grids/data/" + Name))
            S += Char(C);
        return S;
    };
    struct Case {
        const char* Name;
        TdaGridExportType Type;
        String Note;
        std::string Shown; // the note's cell as the spreadsheet program reads it back
    };
    const Case Cases[] = {
        {"control characters in XML", dagetXML, Chars("export-xml-control-chars.bin") + u"end",
         "\t\x7f\xc2\x80\xc2\x9f"
         "end"},
        {"every C0 character in XML", dagetXML,
         [] {
             String S;
             for (Char C = 0; C < 0x20; ++C)
                 S += C;
             return S + u"<&>";
         }(),
         "\"\t\n\n<&>\""}, // tab and line breaks stay (a CR is read as a line feed)
        {"a lone CR and a lone LF in SYLK", dagetSYLK, Chars("export-sylk-lone-cr.bin"), "line1 line2 line3"},
        {"CR LF and a lone CR in SYLK", dagetSYLK, u"a\r\nb\rc;d", "a b c;d"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TExportForm F;
        F.DS->Edit();
        F.DS->FieldByName(u"NOTE")->SetAsString(C.Note);
        F.DS->Post();
        const std::string File = F.Export(C.Type, C.Type == dagetXML ? "c.xml" : "c.slk");
        if (C.Type == dagetXML) {
            const TChildRun Lint = RunProgram({"xmllint", "--noout", File});
            EXPECT_TRUE(Lint.Succeeded) << Lint.Output;
        } else {
            // Every line is a record of its own: none starts inside a cell.
            std::istringstream Lines(ReadBytes(File));
            for (std::string Line; std::getline(Lines, Line);) {
                if (!Line.empty() && Line.back() == '\r') Line.pop_back();
                EXPECT_NE(std::string("IDPFCBOE").find(Line.substr(0, 1)), std::string::npos) << Line;
                EXPECT_EQ(Line.find('\r'), std::string::npos) << Line;
            }
        }
        const std::string Csv = F.Temp.Sys("c.csv");
        const TChildRun Convert = RunProgram({"ssconvert", File, Csv});
        ASSERT_TRUE(Convert.Succeeded) << Convert.Output;
        const std::string Read = ReadBytes(Csv);
        EXPECT_NE(Read.find(C.Shown), std::string::npos) << Read;
    }
}

// Every integer column of an SQLite table is a large integer: each export writes a value beyond
// 32 bits as the number it is, and the spreadsheet program reads it back.
TEST(GridExport, ALargeIntegerIsExportedAsItsNumberInEveryFormat) {
    TTempFolder Temp;
    const std::string Db = Temp.Sys("big.sqlite");
    const TChildRun Made = RunProgram({"sqlite3", Db,
                                       "CREATE TABLE t (ID INTEGER, BIG BIGINT, NAME VARCHAR(10)); INSERT "
                                       "INTO t VALUES (5000000000, 6000000000, 'far');"
                                       "INSERT INTO t VALUES (7, 8, 'near');"});
    ASSERT_TRUE(Made.Succeeded) << Made.Output;
    TForm Form(nullptr);
    auto* DS = new TSQLiteDataSet(&Form);
    DS->SetDatabaseName(Utf8ToString(Db));
    DS->SetTableName(u"t");
    DS->Open();
    ASSERT_EQ(DS->FieldByName(u"BIG")->DataType(), ftLargeint);
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 400, 200);
    Grid->SetDataSource(Source);
    Form.Show();
    ProcessMessages();
    TdaExportOptions* E = Grid->ExportOptions();
    E->SetEncoding(daetUTF8);
    for (auto [Type, Name] :
         {std::pair{dagetSYLK, "big.slk"}, {dagetXML, "big.xml"}, {dagetHTML, "big.html"}}) {
        SCOPED_TRACE(Name);
        E->SetExportType(Type);
        E->SetFileName(Temp / Name);
        TReportedErrors Errors;
        E->Save();
        EXPECT_TRUE(Errors.Messages.empty());
        const std::string File = Temp.Sys(Name), Csv = Temp.Sys(std::string(Name) + ".csv");
        if (Type == dagetXML) {
            EXPECT_NE(ReadBytes(File).find("<Data ss:Type=\"Number\">6000000000</Data>"), std::string::npos);
        }
        const TChildRun Convert = RunProgram({"ssconvert", File, Csv});
        ASSERT_TRUE(Convert.Succeeded) << Convert.Output;
        const std::string Read = ReadBytes(Csv);
        EXPECT_NE(Read.find("5000000000,6000000000,far"), std::string::npos) << Read;
        EXPECT_NE(Read.find("7,8,near"), std::string::npos) << Read;
    }
}
