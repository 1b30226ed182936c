// Bytes that become text with no encoding named, on every road that reads or writes them: a
// byte-order mark decides, otherwise UTF-8, and bytes that are not UTF-8 are Windows-1252; a
// byte after a mark that is not of the mark's encoding is its Windows-1252 character; text is
// written as UTF-8 without a mark. One table: a road added later adds a row.

#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/edits/daHistoryList.h"
#include "dataaware/grids/daGridExport.h"
#include "dataaware/grids/daTreeView.h"
#include "dataaware/inspector/daInspector.h"
#include "dataaware/richtext/daMemoDlg.h"
#include "dataaware/richtext/daRichEdit.h"
#include "editor/CodeEditTextHelpers.h"
#include "ide/Main.h"
#include "platform/base/Encoding.h"
#include "platform/base/Filer.h"
#include "platform/base/Ini.h"
#include "platform/base/StreamValues.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/RichEdit.h"
#include "settings/KitIniDocument.h"

#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

struct TCase {
    const char* Name;
    std::string Mark; // a byte-order mark, or none
    std::string Body; // the bytes after it
    std::string Text; // the text they are, as UTF-8
};

const std::string GrussEuro = "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"; // "Grüß €"

const TCase Cases[] = {
    {"ASCII", "", "Blink 13", "Blink 13"},
    {"UTF-8", "", GrussEuro, GrussEuro},
    {"UTF-8 with its mark", "\xEF\xBB\xBF", GrussEuro, GrussEuro},
    {"Windows-1252", "", "Gr\xFC\xDF \x80", GrussEuro},
    {"Cyrillic", "", "\xD0\x96\xD1\x83\xD0\xBA", "\xD0\x96\xD1\x83\xD0\xBA"},
    {"Greek", "", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",
     "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1"},
    {"outside the BMP", "", "\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9E"},
    // 8 bytes: a UTF-8 mark before Windows-1252 text.
    {"UTF-8 mark, then not UTF-8", "\xEF\xBB\xBF",
     "Gr\xFC\xDF"
     "e",
     "Gr\xC3\xBC\xC3\x9F"
     "e"},
    // 5 bytes: a UTF-16 mark before an odd number of bytes.
    {"UTF-16 mark, odd bytes", "\xFF\xFE", std::string("A\0\xFC", 3), "A\xC3\xBC"},
};

// ASCII framing before the body, in the mark's encoding, the mark first.
std::string Framed(const TCase& C, const std::string& Before = "") {
    std::string Frame;
    for (char Ch : Before) {
        if (C.Mark == "\xFE\xFF") Frame += '\0';
        Frame += Ch;
        if (C.Mark == "\xFF\xFE") Frame += '\0';
    }
    return C.Mark + Frame + C.Body;
}

TBytes BytesOf(const std::string& S) {
    return TBytes(S.begin(), S.end());
}

std::string StreamBytes(TMemoryStream& S) {
    return std::string(reinterpret_cast<const char*>(S.Memory()), size_t(S.Size()));
}

// The bytes of a value line "Key=..." up to its line break.
std::string ValueOfLine(const std::string& All, const std::string& Key) {
    const size_t At = All.find(Key);
    if (At == std::string::npos) return "(no " + Key + ")";
    const size_t From = At + Key.size();
    return All.substr(From, All.find_first_of("\r\n", From) - From);
}

std::string WithoutLineBreak(std::string S) {
    while (!S.empty() && (S.back() == '\n' || S.back() == '\r'))
        S.pop_back();
    return S;
}

struct TRoad {
    const char* Name;
    // The text the road reads from the case's bytes (null: the road only writes).
    std::function<String(const TCase&)> Read;
    // The bytes the road writes for the text (null: the road only reads).
    std::function<std::string(const String&)> Write;
    // A case the road refuses by a rule of its own, written down beside the rule.
    const char* Refused = nullptr;
};

} // namespace

TEST(TextBytes, EveryRoadReadsByTheOneRuleAndWritesUtf8) {
    TTempFolder Temp;
    TComponent Owner(nullptr);
    auto* Form = new TForm(&Owner);
    auto* Memo = new TMemDataSet(&Owner);
    Memo->FieldDefs().Add(u"M", ftMemo);
    Memo->FieldDefs().Add(u"B", ftBlob);
    Memo->FieldDefs().Add(u"S", ftString, 100);
    Memo->Open();
    Memo->Append();
    auto* MemoField = dynamic_cast<TBlobField*>(Memo->FieldByName(u"M"));
    auto* BlobField = dynamic_cast<TBlobField*>(Memo->FieldByName(u"B"));
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Memo);
    auto* Dialog = new TdaMemoDialog(&Owner);
    Dialog->SetDataSource(Source);
    Dialog->SetDataField(u"B");
    auto* Rich = new TRichEdit(Form);
    Rich->SetParent(Form);
    auto* DataRich = new TdaDBRichEdit(Form);
    DataRich->SetParent(Form);
    auto* Insp = new TdaDataInspector(Form);
    Insp->SetParent(Form);
    auto* Tree = new TdaTreeView(Form);
    Tree->SetParent(Form);
    const String File = Temp / "text";
    int Files = 0;
    auto FileOf = [&](const std::string& B) {
        const String Name = Temp / ("text" + std::to_string(++Files));
        WriteBytes(StringToUtf8(Name), B);
        return Name;
    };

    const TRoad Roads[] = {
        {"the rule (DecodeText, EncodeText)", [](const TCase& C) { return DecodeText(Framed(C)); },
         [](const String& T) { return EncodeText(T); }},
        {"LoadTextFile, SaveTextFile",
         [&](const TCase& C) {
             TEncoding* Detected = nullptr;
             return LoadTextFile(FileOf(Framed(C)), Detected, TEncoding::ANSI());
         },
         [&](const String& T) {
             SaveTextFile(File, T);
             return ReadBytes(StringToUtf8(File));
         }},
        {"the IDE's text lines (LoadTextLines)",
         [&](const TCase& C) {
             TStringList L;
             TfrmMain::LoadTextLines(FileOf(Framed(C)), &L);
             return L.Count() ? L.Strings(0) : String();
         },
         nullptr},
        {"TStrings::LoadFromStream, SaveToStream",
         [](const TCase& C) {
             TBytesStream S(BytesOf(Framed(C)));
             TStringList L;
             L.LoadFromStream(&S);
             return L.Count() ? L.Strings(0) : String();
         },
         [](const String& T) {
             TStringList L;
             L.Add(T);
             TMemoryStream S;
             L.SaveToStream(&S);
             return WithoutLineBreak(StreamBytes(S));
         }},
        {"TStrings::LoadFromFile",
         [&](const TCase& C) {
             TStringList L;
             L.LoadFromFile(FileOf(Framed(C)));
             return L.Count() ? L.Strings(0) : String();
         },
         nullptr},
        {"the rich edit's plain text (StreamIn, StreamOut)",
         [&](const TCase& C) {
             Rich->StreamIn(Framed(C), false, false);
             return Rich->Text();
         },
         [&](const String& T) {
             Rich->SetText(T);
             return Rich->StreamOut(false, false);
         }},
        {"the data rich edit's retry as plain text (Lines: LoadFromStream)",
         [&](const TCase& C) {
             TBytesStream S(BytesOf(Framed(C)));
             DataRich->Lines()->LoadFromStream(&S);
             return DataRich->Text();
         },
         nullptr},
        {"the memo dialog over a blob that is not a memo",
         [&](const TCase& C) {
             BlobField->SetAsBytes(BytesOf(Framed(C)));
             String Shown;
             TQuestionScript Script;
             Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
                 Shown = Dlg->Memo->Text();
                 Dlg->SetModalResult(mrCancel);
             }));
             Dialog->Execute();
             return Shown;
         },
         [&](const String& T) {
             TQuestionScript Script;
             Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
                 Dlg->Memo->SetText(T);
                 Dlg->SetModalResult(mrOk);
             }));
             Dialog->Execute();
             const TBytes B = BlobField->AsBytes();
             return std::string(B.begin(), B.end());
         }},
        {"a memo field's bytes (SetAsBytes, AsBytes)",
         [&](const TCase& C) {
             MemoField->SetAsBytes(BytesOf(Framed(C)));
             return MemoField->AsString();
         },
         [&](const String& T) {
             MemoField->SetAsString(T);
             const TBytes B = MemoField->AsBytes();
             return std::string(B.begin(), B.end());
         }},
        {"a memo field's stream (LoadFromStream, SaveToStream)",
         [&](const TCase& C) {
             TBytesStream S(BytesOf(Framed(C)));
             MemoField->LoadFromStream(&S);
             return MemoField->AsString();
         },
         [&](const String& T) {
             MemoField->SetAsString(T);
             TMemoryStream S;
             MemoField->SaveToStream(&S);
             return StreamBytes(S);
         }},
        {"a blob's plain text (daRtfToPlainText)", [](const TCase& C) { return daRtfToPlainText(Framed(C)); },
         nullptr},
        {"the inspector's item stream",
         [&](const TCase& C) {
             TBytesStream S(BytesOf(Framed(C, "object TdaCollectionStreamComponent\n  item\n    Caption=")));
             Insp->Items()->LoadFromStream(&S);
             return Insp->Items()->Count() ? (*Insp->Items())[0]->Caption() : String(u"(no item)");
         },
         [&](const String& T) {
             Insp->Items()->Clear();
             Insp->Items()->Add()->SetCaption(T);
             TMemoryStream S;
             Insp->Items()->SaveToStream(&S);
             return ValueOfLine(StreamBytes(S), "Caption=");
         }},
        {"the layer's ini files (TMemIniFile: the recent files, history lists)",
         [&](const TCase& C) {
             TMemIniFile Ini(FileOf(Framed(C, "[S]\r\nk=")));
             return Ini.ReadString(u"S", u"k", u"(none)");
         },
         [&](const String& T) {
             const String Name = Temp / ("ini" + std::to_string(++Files));
             TMemIniFile Ini(Name);
             Ini.WriteString(u"S", u"k", T);
             Ini.UpdateFile();
             return ValueOfLine(ReadBytes(StringToUtf8(Name)), "k=");
         }},
        {"the settings' INI document",
         [&](const TCase& C) {
             TKitIniDocument Doc;
             Doc.LoadFromFile(FileOf(Framed(C, "[S]\r\nk=")));
             return Doc.ReadString(u"S", u"k", u"(none)");
         },
         [&](const String& T) {
             const String Name = Temp / ("kit" + std::to_string(++Files));
             TKitIniDocument Doc;
             Doc.WriteString(u"S", u"k", T);
             Doc.SaveToFile(Name);
             return ValueOfLine(ReadBytes(StringToUtf8(Name)), "k=");
         },
         // Settings cut inside a UTF-16 character are damaged: reported and left as they were.
         "UTF-16 mark, odd bytes"},
        {"the form stream's 8-bit strings (vaString, vaLString; TWriter::WriteString)",
         [](const TCase& C) {
             const std::string B = Framed(C);
             const std::uint32_t N = std::uint32_t(B.size());
             std::string Long(1, char(vaLString));
             for (int I = 0; I < 4; ++I)
                 Long += char((N >> (8 * I)) & 0xFF);
             const std::string Short = std::string(1, char(vaString)) + char(N) + B;
             TBytesStream S(BytesOf(Short));
             const String FromShort = TReader(&S).ReadString();
             TBytesStream L(BytesOf(Long + B));
             const String FromLong = TReader(&L).ReadString();
             EXPECT_EQ(U8(FromShort), U8(FromLong)) << "vaString against vaLString";
             return FromLong;
         },
         [](const String& T) {
             TMemoryStream S;
             TWriter(&S).WriteString(T);
             const std::string B = StreamBytes(S);
             // The value's type, its length (one byte for vaString, four for the others), its bytes.
             return B.substr(Byte(B[0]) == vaString ? 2 : 5);
         }},
        {"a history list's stream",
         [&](const TCase& C) {
             TdaHistoryList History;
             TBytesStream S(BytesOf(Framed(C)));
             History.LoadFromStream(&S);
             return History.List()->Count() ? History.List()->Strings(0) : String();
         },
         [&](const String& T) {
             TdaHistoryList History;
             History.List()->Add(T);
             TMemoryStream S;
             History.SaveToStream(&S);
             return WithoutLineBreak(StreamBytes(S));
         }},
        {"the grid export's daetDefault", nullptr,
         [](const String& T) {
             const TBytes B = daExportEncode(T, daetDefault);
             return std::string(B.begin(), B.end());
         }},
        {"the data tree's node stream",
         [&](const TCase& C) {
             // A stream of one node whose text is a marker, the marker then put in the case's bytes.
             const std::string Marker = "@#@";
             Tree->Items()->Clear();
             Tree->Items()->Add(nullptr, Utf8ToString(Marker));
             TMemoryStream Saved;
             Tree->SaveToStream(&Saved);
             std::string B = StreamBytes(Saved);
             const std::string Text = Framed(C);
             const size_t At = B.find(Marker);
             if (At == std::string::npos || At < 39 + 4) return String(u"(no marker)");
             B.replace(At, Marker.size(), Text);
             B[At - 1] = char(Text.size());
             const std::int32_t Record = std::int32_t(39 + Text.size());
             std::memcpy(&B[At - 39 - 4], &Record, 4);
             TBytesStream S(BytesOf(B));
             Tree->LoadFromStream(&S);
             return Tree->Items()->GetFirstNode() ? Tree->Items()->GetFirstNode()->Text() : String();
         },
         [&](const String& T) {
             Tree->Items()->Clear();
             Tree->Items()->Add(nullptr, T);
             TMemoryStream Saved;
             Tree->SaveToStream(&Saved);
             const std::string B = StreamBytes(Saved);
             // The record's text follows its length byte at the end of the record.
             const std::string Utf8 = StringToUtf8(T);
             return B.find(Utf8) != std::string::npos && Byte(B[B.find(Utf8) - 1]) == Utf8.size()
                        ? Utf8
                        : std::string("(not in the stream)");
         }},
        {"daFieldToParamData's 8-bit text", nullptr,
         [&](const String& T) {
             Memo->FieldByName(u"S")->SetAsString(T);
             char Buffer[256] = {};
             TParam P;
             EXPECT_TRUE(daFieldToParamData(Memo->FieldByName(u"S"), P, Buffer, sizeof Buffer));
             EXPECT_EQ(U8(P.AsString()), U8(T)) << "the parameter's value";
             return std::string(Buffer);
         }},
        {"the print header's font name (ReadAnsiText, WriteAnsiText)",
         [](const TCase& C) {
             const std::string B = Framed(C);
             const std::int32_t N = std::int32_t(B.size());
             std::string All(4, '\0');
             std::memcpy(All.data(), &N, 4);
             All += B;
             TBytesStream S(BytesOf(All));
             return ReadAnsiText(S);
         },
         [](const String& T) {
             TMemoryStream S;
             WriteAnsiText(S, T);
             return StreamBytes(S).substr(4);
         }},
        {"the editor's system code page (AnsiToWideText, 0)",
         [](const TCase& C) { return AnsiToWideText(Framed(C), 0); }, nullptr},
    };

    for (const TRoad& R : Roads)
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(R.Name) + ", " + C.Name);
            if (R.Refused && std::string(R.Refused) == C.Name) {
                EXPECT_THROW(R.Read(C), Exception);
            } else if (R.Read) {
                String Read;
                try {
                    Read = R.Read(C);
                } catch (const Exception& E) {
                    ADD_FAILURE() << "raised: " << U8(E.Message());
                    continue;
                }
                EXPECT_EQ(U8(Read), C.Text) << "read";
            }
            if (R.Write) {
                EXPECT_EQ(R.Write(Utf8ToString(C.Text)), C.Text) << "written";
            }
        }
}
