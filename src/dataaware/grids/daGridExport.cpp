// The export driver shared by every format, and the four formats: text (delimited or fixed
// width), HTML table, XML spreadsheet workbook and SYLK. Texts are built in memory, one string
// per export, and written once.

#include "dataaware/grids/daGridExport.h"

#include "dataaware/edits/daDBCombo.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daStrUtils.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridIniAttributes.h"

#include "platform/base/DateTime.h"
#include "platform/base/Encoding.h"
#include "platform/base/Files.h"
#include "platform/base/SafeFileStream.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "platform/base/Threads.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <typeinfo>

namespace {

const String CRLF = u"\r\n";

String Hex6(TColor C) {
    const TColorRef RGB = ColorToRGB(C);
    char Buf[8];
    std::snprintf(Buf, sizeof Buf, "%02x%02x%02x", unsigned(RGB & 0xFF), unsigned((RGB >> 8) & 0xFF),
                  unsigned((RGB >> 16) & 0xFF));
    return Utf8ToString(Buf);
}

String BgColor(TColor C) {
    return u"BGCOLOR=#" + Hex6(C);
}

String Style(TFont* F) {
    return u"STYLE=\"font-family: " + F->Name() + u";font-size: " + IntToStr(F->Size()) + u" pt;color:#" +
           Hex6(F->Color()) + u";\"";
}

String Mark(String Text, TFont* F) {
    const TFontStyles S = F->Style();
    if (S.Contains(fsItalic)) Text = u"<I>" + Text + u"</I>";
    if (S.Contains(fsBold)) Text = u"<B>" + Text + u"</B>";
    if (S.Contains(fsUnderline)) Text = u"<U>" + Text + u"</U>";
    if (S.Contains(fsStrikeOut)) Text = u"<STRIKE>" + Text + u"</STRIKE>";
    return Text;
}

String AlignName(TAlignment A) {
    return A == taRightJustify ? u"right" : A == taCenter ? u"center" : u"left";
}

bool FontDiffers(TFont* A, TFont* B) {
    return A->Name() != B->Name() || A->Size() != B->Size() || A->Color() != B->Color();
}

// A value set into markup: entities for the markup characters, no control characters.
void AppendEscaped(String& Out, StringView S) {
    AppendMarkupText(Out, S);
}

String Escape(const String& S) {
    return MarkupText(S);
}

// A combo cell as a form's list: one option per item (display and stored parts of a mapped
// list), the cell's value selected.
String HtmlCombo(TdaDBComboBox& Combo, const String& Value, int RecNo) {
    String Out = u"<Select Name=\"daCombo" + IntToStr(RecNo) + u"\">" + CRLF;
    TStrings* Items = Combo.Items();
    for (int I = 0; I < Items->Count(); ++I) {
        const String Item = Items->Strings(I);
        String Display = Item, Stored = Item;
        if (Combo.MapList()) {
            const size_t Tab = Item.find(u'\t');
            Display = Item.substr(0, Tab);
            Stored = Tab == String::npos ? String() : Item.substr(Tab + 1);
        }
        Out += u"<Option Value=\"" + Escape(Stored) + u"\"" +
               (daSameText(Value, Display) ? u" selected" : u"") + u">" + Escape(Display) + CRLF;
    }
    return Out + u"</Select>" + CRLF;
}

String ReplaceAll(const String& S, const String& From, const String& To) {
    if (From.empty()) return S;
    String Out;
    size_t P = 0, Q;
    while ((Q = S.find(From, P)) != String::npos) {
        Out.append(S, P, Q - P);
        Out += To;
        P = Q + From.size();
    }
    Out.append(S, P, String::npos);
    return Out;
}

// Up to 15 significant digits, always with a point (printf's "%.15g", without its locale
// lookups: a spreadsheet export writes one per number cell).
void AppendDecimalText(String& Out, double V) {
    char Buf[40];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::general, 15);
    for (const char* P = Buf; P != R.ptr; ++P)
        Out += Char(*P);
}

String DecimalText(double V) {
    String Out;
    AppendDecimalText(Out, V);
    return Out;
}

String Pad(const String& S, int Width, bool Right) {
    if (int(S.size()) >= Width) return S;
    const String Fill(size_t(Width) - S.size(), u' ');
    return Right ? Fill + S : S + Fill;
}

// A large integer is a number like the others: every integer column of an SQLite table is one.
bool IsNumericType(TFieldType T) {
    return T == ftSmallint || T == ftInteger || T == ftWord || T == ftLargeint || T == ftFloat ||
           T == ftCurrency || T == ftBCD || T == ftFMTBcd;
}

bool IsDateType(TFieldType T) {
    return T == ftDate || T == ftTime || T == ftDateTime || T == ftTimeStamp;
}

// The date-time text of an XML spreadsheet cell: the full form that spreadsheets read, with a
// time of day alone counted on the day the day numbers start from.
String XmlDateTime(TField* F) {
    TDateTime D = F->AsDateTime();
    Word Y, M, Dd, H, N, S, Ms;
    if (F->DataType() == ftTime) D = 1 + (D - std::floor(D)); // 1899-12-31
    if (F->DataType() == ftDate) D = std::floor(D);
    DecodeDate(D, Y, M, Dd);
    DecodeTime(D, H, N, S, Ms);
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", unsigned(Y), unsigned(M),
                  unsigned(Dd), unsigned(H), unsigned(N), unsigned(S), unsigned(Ms));
    return Utf8ToString(Buf);
}

} // namespace

namespace {

TEncoding* ExportEncoding(TdaGridExportEnocodingType Encoding) {
    switch (Encoding) {
    case daetDefault:
        return TEncoding::Default(); // the system code page: UTF-8 without a mark
    case daetASCII:
        return TEncoding::ASCII();
    case daetBigEndianUnicode:
        return TEncoding::BigEndianUnicode();
    case daetUTF7:
        return TEncoding::UTF7();
    case daetUTF8:
        return TEncoding::UTF8();
    case daetUnicode:
        break;
    }
    return TEncoding::Unicode();
}

} // namespace

TBytes daExportEncode(const String& Text, TdaGridExportEnocodingType Encoding) {
    TEncoding* E = ExportEncoding(Encoding);
    TBytes Out = E->GetPreamble();
    TBytes Body = E->GetBytes(Text);
    Out.insert(Out.end(), Body.begin(), Body.end());
    return Out;
}

TdaExportOptions::TdaExportOptions(TdaDBGrid* AOwner) : Owner(AOwner) {}

void TdaExportOptions::Published(TPublisher<TdaExportOptions>& P) {
    P.Property(u"Delimiter", &TdaExportOptions::Delimiter, &TdaExportOptions::SetDelimiter)
        .Default(String(u","));
    P.Property(u"ExportType", &TdaExportOptions::ExportType, &TdaExportOptions::SetExportType)
        .Default(dagetTxt);
    P.Property(u"FileName", &TdaExportOptions::FileName, &TdaExportOptions::SetFileName);
    P.Property(u"HTMLBorderWidth", &TdaExportOptions::HTMLBorderWidth, &TdaExportOptions::SetHTMLBorderWidth)
        .Default(1);
    P.Property(u"Options", &TdaExportOptions::Options, &TdaExportOptions::SetOptions)
        .Default(TdaExportSaveOptions{esoShowHeader, esoShowTitle, esoDblQuoteFields, esoShowAlternating});
    P.Property(u"OutputWidthinTwips", &TdaExportOptions::OutputWidthinTwips,
               &TdaExportOptions::SetOutputWidthinTwips)
        .Default(0);
    P.Property(u"TitleName", &TdaExportOptions::TitleName, &TdaExportOptions::SetTitleName);
    P.Property(u"Encoding", &TdaExportOptions::Encoding, &TdaExportOptions::SetEncoding).Default(daetUnicode);
}

void TdaExportOptions::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TdaExportOptions*>(Source);
    if (!S) return TPersistent::Assign(Source);
    FFileName = S->FFileName;
    FExportType = S->FExportType;
    FDelimiter = S->FDelimiter;
    FOptions = S->FOptions;
    FTitleName = S->FTitleName;
    FOutputWidthinTwips = S->FOutputWidthinTwips;
    FHTMLBorderWidth = S->FHTMLBorderWidth;
    FEncoding = S->FEncoding;
    UseOldClipboardSaving = S->UseOldClipboardSaving;
    UseA1SYLKReference = S->UseA1SYLKReference;
}

String TdaExportOptions::EffectiveFileName() const {
    if (!FFileName.empty()) return FFileName;
    if (Owner && Owner->ComponentState().Contains(csDesigning)) return {};
    return daProgramNameNoExt() + u".txt";
}

namespace {

// Value as QuoteValue gives it, appended to Out: the writer's own path for every cell.
void AppendQuoted(String& Out, StringView Value, bool Quote, bool FixedText) {
    if (!Quote) {
        Out.append(Value);
        return;
    }
    if (Value.empty()) {
        if (FixedText) Out += u"\"\"";
        return;
    }
    Out += u'"';
    size_t P = 0, Q;
    while ((Q = Value.find(u'"', P)) != StringView::npos) {
        Out.append(Value.substr(P, Q - P + 1));
        Out += u'"';
        P = Q + 1;
    }
    Out.append(Value.substr(P));
    Out += u'"';
}

} // namespace

String TdaExportOptions::QuoteValue(const String& Value) const {
    if (!FOptions.Contains(esoDblQuoteFields)) return Value;
    String Out;
    Out.reserve(Value.size() + 2);
    AppendQuoted(Out, Value, true, FDelimiter.empty() && FExportType == dagetTxt);
    return Out;
}

void TdaExportOptions::Save() {
    const bool ToClipboard = FOptions.Contains(esoClipboard);
    // Straight into a temporary file beside the target, which replaces the file only when the
    // export went through: a failed one leaves it, and no export is held whole in memory.
    std::unique_ptr<TSafeFileStream> File;
    if (!ToClipboard) File = std::make_unique<TSafeFileStream>(EffectiveFileName());
    TDataSet* DS = Owner && Owner->DataSource() ? Owner->DataSource()->DataSet() : nullptr;
    if (DS) {
        DS->DisableControls();
        TScopeExit Enable([&] { DS->EnableControls(); });
        const TBookmark Mark = DS->GetBookmark();
        const int ActiveRow = Owner->GetActiveRow();
        TScopeExit Back([&] {
            if (Mark.IsEmpty() || !DS->BookmarkValid(Mark)) return;
            DS->GotoBookmark(Mark);
            Owner->ScrollCurrentToTop(ActiveRow);
            // The row's place is a nicety; the record is what the user was on.
            if (DS->CompareBookmarks(DS->GetBookmark(), Mark) != 0) DS->GotoBookmark(Mark);
        });
        ExportToStream(File.get());
    }
    // A closed grid exports nothing: a file already there is kept rather than emptied.
    const bool Exported = DS && Owner->DataLink()->Active();
    if (File && (Exported || !FileExists(EffectiveFileName()))) File->Commit();
}

// ---- The driver --------------------------------------------------------------------------------

namespace {

struct TExportColumn {
    int DataCol;
    TField* Field;
    // What stays the same for every row of an HTML export, made once.
    String Type, Params, CellHead, WidthAttr;
    // Fixed-width text: the column's width and alignment.
    int TextWidth = 0;
    bool TextRight = false;
    // The cells show the field's display text as it stands: read from the field.
    bool FieldText = false;
};

} // namespace

// The driver of an export: the columns, the records in their order and the bytes out. Each format
// is a writer of its own below (text, HTML, XML spreadsheet, SYLK) behind one interface: its head,
// a record's row, its end, the bytes a file starts with and what it puts on the clipboard.
class TdaExportWriter {
public:
    TdaExportWriter(TdaExportOptions& AOpts, TdaDBGrid& AGrid) : O(AOpts), G(AGrid), Opt(AOpts.Options()) {}
    virtual ~TdaExportWriter() = default;

    void Run(TStream* Stream);

protected:
    // Whether the records are counted (from the first) before the head is written.
    virtual bool CountsRecords() const { return false; }
    // Whether the export goes to the stream in pieces as they are made, so that its memory does
    // not grow with the records; otherwise it is kept whole and written at its end.
    virtual bool Streamed() const { return true; }
    virtual void Head() = 0;
    virtual void Row(int RecNo) = 0;
    virtual void End() = 0;
    // The encoding of the bytes written, and the bytes a file starts with.
    virtual TdaGridExportEnocodingType Encoding() const { return O.Encoding(); }
    virtual TEncoding* ByteEncoding() const { return ExportEncoding(Encoding()); }
    virtual TBytes Preamble() const { return daExportEncode(String(), Encoding()); }
    // What a file gets after the end (the clipboard does not).
    virtual String FileTail() const { return CRLF; }
    // Puts the export (Out) on the opened and emptied clipboard.
    virtual void ToClipboard(TClipboard* Clip) = 0;

    TdaExportOptions& O;
    TdaDBGrid& G;
    TdaExportSaveOptions Opt;
    std::vector<TExportColumn> Cols;
    int MappedCount = 0;
    int TotalWidth = 0;
    int RecordCount = 0;
    int SelectedCount = 0;
    int Written = 0;
    String Out;
    TFont WorkFont;
    TBrush WorkBrush;
    String FCell;

    bool Has(TdaExportSaveOption O2) const { return Opt.Contains(O2); }
    TdaColumn* ColumnOf(const TExportColumn& C) const { return G.ColumnByName(C.Field->FieldName()); }
    int DisplayWidthOf(const TExportColumn& C) const {
        TdaColumn* Col = ColumnOf(C);
        const int W = Col ? Col->DisplayWidth() : 0;
        return W > 0 ? W : C.Field->DisplayWidth();
    }
    int PixelWidthOf(const TExportColumn& C) const { return G.ColWidths(C.DataCol + G.IndicatorOffset()); }
    String Label(const TExportColumn& C) const { return C.Field->DisplayLabel(); }
    String ControlType(const TExportColumn& C, String& Params) const {
        String Type;
        G.GetControlInfo(C.Field->FieldName(), Type, Params);
        return Type;
    }
    bool LastMapped(const TExportColumn& C) const { return C.DataCol == MappedCount - 1; }
    // The combo box a "CustomEdit" line names (its first parameter), or null.
    TdaDBComboBox* ComboNamed(const String& Type, const String& Params) const {
        if (Type != u"CustomEdit") return nullptr;
        return dynamic_cast<TdaDBComboBox*>(G.GetComponent(Params.substr(0, Params.find(u';'))));
    }
    TdaDBComboBox* ComboOf(const TExportColumn& C) const { return ComboNamed(C.Type, C.Params); }
    // How many exported columns, from Cols[I] on, stand under the group header of Cols[I]: the
    // header spans the run of adjacent grid columns with its group name, so a refused column of
    // another group between two runs of one name keeps them two headers.
    size_t GroupSpan(size_t I) const {
        TRect R;
        int EndCol = 0, StartCol = 0;
        G.GroupNameCellRect(Cols[I].DataCol + G.IndicatorOffset(), 0, R, false, EndCol, StartCol);
        size_t K = 1;
        while (I + K < Cols.size() && Cols[I + K].DataCol + G.IndicatorOffset() <= EndCol)
            ++K;
        return K;
    }
    void TitleAttributes(const TExportColumn& C, TAlignment& A) {
        WorkFont.Assign(G.TitleFont());
        WorkBrush.SetColor(G.TitleColor());
        A = G.TitleAlignment();
        if (Has(esoDynamicColors)) G.DoCalcTitleAttributes(C.Field->FieldName(), &WorkFont, A, &WorkBrush);
    }
    void CellAttributes(const TExportColumn& C, int RecNo) {
        WorkFont.Assign(G.Font());
        WorkBrush.SetColor(G.Color());
        if (Has(esoShowAlternating) && RecNo % 2 == 0 && G.PaintOptions()->AlternatingRowColor() != clNone)
            WorkBrush.SetColor(G.PaintOptions()->AlternatingRowColor());
        if (Has(esoDynamicColors))
            G.DoCalcCellColors(C.Field, TGridDrawState{}, &WorkBrush, &WorkFont, false);
    }
    // The cell's display text, as the grid shows it.
    String CellText(const TExportColumn& C) const {
        return C.FieldText ? C.Field->DisplayText() : G.GetFieldValue(C.DataCol);
    }

private:
    void Record(int RecNo);
    UInt64 FLastPoll = GetTickCount64();
    TStream* FStream = nullptr;
    bool FPreambleDone = false;
    TBytes FBytes;
    void Flush(bool Final);
};

void TdaExportWriter::Flush(bool Final) {
    if (!FStream || (!Final && Out.size() < 32768)) return;
    if (!FPreambleDone) {
        const TBytes Mark = Preamble();
        if (!Mark.empty()) FStream->WriteBuffer(Mark.data(), Int64(Mark.size()));
    }
    FPreambleDone = true;
    const TdaGridExportEnocodingType Enc = Encoding();
    if (Enc == daetUnicode && std::endian::native == std::endian::little) {
        // The units in memory are the file's bytes already.
        FStream->WriteBuffer(Out.data(), Int64(Out.size() * sizeof(Char)));
    } else if (Enc == daetUnicode || Enc == daetBigEndianUnicode) {
        // UTF-16 units pass through as they are: straight into one reused buffer.
        FBytes.resize(Out.size() * 2);
        const int Low = Enc == daetUnicode ? 0 : 1;
        Byte* B = FBytes.data();
        for (const Char C : Out) {
            B[Low] = Byte(C & 0xFF);
            B[1 - Low] = Byte(C >> 8);
            B += 2;
        }
        FStream->WriteBuffer(FBytes.data(), Int64(FBytes.size()));
    } else {
        const TBytes Bytes = ByteEncoding()->GetBytes(Out);
        FStream->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    }
    Out.clear();
}

void TdaExportWriter::Run(TStream* Stream) {
    TdaGridDataLink* Link = G.DataLink();
    if (!Link->Active()) return;
    TDataSet* DS = Link->DataSet();
    // Only records still there are exported, each the one that was selected.
    if (Has(esoSaveSelectedOnly)) G.Bookmarks()->Refresh();
    if (CountsRecords()) {
        DS->First(); // in browse mode: a pending insert is posted or gone before it is counted
        RecordCount = DS->RecordCount();
    }
    if (Stream && !Has(esoClipboard) && Streamed()) FStream = Stream;
    MappedCount = Link->FieldCount();
    for (int I = 0; I < MappedCount; ++I) {
        TField* F = Link->Fields(I);
        if (!F) continue;
        bool Accept = true;
        G.DoExportField(F, Accept);
        if (!Accept) continue;
        Cols.push_back({I, F, {}, {}, {}, {}, 0, false, G.CellShowsDisplayText(I)});
        TotalWidth += G.ColWidths(I + G.IndicatorOffset()) + 5;
    }
    for (TExportColumn& C : Cols) {
        C.TextWidth = std::max(DisplayWidthOf(C), int(Label(C).size())) + (Has(esoDblQuoteFields) ? 2 : 0);
        C.TextRight = FieldAlignment(C.Field) != taLeftJustify;
    }
    Head();
    if (Has(esoSaveSelectedOnly)) {
        TdaBookmarkList* B = G.Bookmarks();
        SelectedCount = B->Count();
        for (int I = 0; I < B->Count(); ++I) {
            DS->GotoBookmark((*B)[I]);
            Record(I + 1);
        }
    } else {
        int RecNo = 0;
        DS->First();
        while (!DS->Eof()) {
            Record(++RecNo);
            DS->Next();
        }
    }
    End();

    if (Has(esoClipboard)) {
        // The workbook has no clipboard form: what the clipboard holds is not emptied for nothing.
        if (O.ExportType() == dagetXML) return;
        TClipboard* Clip = Clipboard();
        Clip->Open();
        TScopeExit Close([&] { Clip->Close(); });
        Clip->Clear();
        ToClipboard(Clip);
        return;
    }
    if (!Stream) return;
    // An export kept whole goes now.
    FStream = Stream;
    Out += FileTail();
    Flush(true);
}

void TdaExportWriter::Record(int RecNo) {
    Row(RecNo);
    // The user interface keeps answering during a long export; every record would cost more in
    // polling than the writing itself.
    if (++Written % 64 == 0 && Application && GetTickCount64() - FLastPoll >= 50) {
        Application->ProcessMessages();
        FLastPoll = GetTickCount64();
    }
    Flush(false);
}

namespace {

// Delimited or fixed-width text in the options' encoding.
class TTextExport : public TdaExportWriter {
public:
    using TdaExportWriter::TdaExportWriter;

private:
    // The options object's own quoting, unless a descendant quotes its own way.
    const bool FOwnQuoting = typeid(O) == typeid(TdaExportOptions);
    void TextRow(int RecNo, bool Header);
    void Head() override {
        if (Has(esoShowHeader)) TextRow(0, true);
    }
    void Row(int RecNo) override { TextRow(RecNo, false); }
    void End() override {}
    void ToClipboard(TClipboard* Clip) override { Clip->SetAsText(Out); }
};

// An HTML page with the grid as a table.
class THtmlExport : public TdaExportWriter {
public:
    using TdaExportWriter::TdaExportWriter;

private:
    String FHtmlRowOpen, FHtmlRecNoOpen, FHtmlCell;
    void RowParts();
    void Head() override;
    void Row(int RecNo) override;
    void End() override;
    void ToClipboard(TClipboard* Clip) override;
};

// An XML spreadsheet workbook of one worksheet.
class TXmlExport : public TdaExportWriter {
public:
    using TdaExportWriter::TdaExportWriter;

private:
    bool CountsRecords() const override { return true; }
    void Head() override;
    void Row(int RecNo) override;
    void End() override { Out += u"  </Table>" + CRLF + u" </Worksheet>" + CRLF + u"</Workbook>" + CRLF; }
    // Never called: the workbook has no clipboard form.
    void ToClipboard(TClipboard*) override {}
};

// A SYLK file: always ANSI, without a byte-order mark, which its readers would take for text.
class TSylkExport : public TdaExportWriter {
public:
    using TdaExportWriter::TdaExportWriter;

private:
    std::vector<String> Formats{u"General"};
    std::vector<int> FieldFormat;
    std::vector<String> Fonts;
    int TitleFontNo = 0, GridFontNo = 0;

    bool CountsRecords() const override { return true; }
    // SYLK names its fonts and row count ahead of the rows; they are known from the start unless
    // the cells' own colour events may bring fonts of their own.
    bool Streamed() const override { return !Has(esoDynamicColors); }
    TdaGridExportEnocodingType Encoding() const override { return daetDefault; }
    // Windows-1252, as on the clipboard: the spreadsheet reader here reads SYLK so.
    TEncoding* ByteEncoding() const override { return TEncoding::ANSI(); }
    TBytes Preamble() const override { return {}; }
    String FileTail() const override { return {}; }
    void Head() override;
    void Row(int RecNo) override;
    void End() override;
    void ToClipboard(TClipboard* Clip) override;
    int FontNo(TFont* F);
    void FontsAndSize(int Records);
};

} // namespace

// ---- Text ----

void TTextExport::TextRow(int RecNo, bool Header) {
    const String& D = O.Delimiter();
    const bool Fixed = D.empty();
    // Delimited text quoted by the options' own rule reads a text field's value where it lies.
    const bool Lend = !Fixed && FOwnQuoting && !Header;
    if (Has(esoShowRecordNo)) {
        // A fixed-width header's "#" is only a column mark; the delimited header quotes it like
        // any field.
        const String N = Header && Fixed ? String(u"#") : O.QuoteValue(Header ? u"#" : IntToStr(RecNo));
        Out += Fixed ? Pad(N, 8, true) + u" " : N + D;
    }
    for (const TExportColumn& C : Cols) {
        StringView Cell;
        if (Header) {
            FCell = daShownLabel(Label(C));
            Cell = FCell;
        } else if (!(Lend && C.FieldText && C.Field->DisplayTextView(Cell))) {
            FCell = CellText(C);
            Cell = FCell;
        }
        if (Fixed) {
            Out += Pad(O.QuoteValue(FCell), C.TextWidth, C.TextRight);
        } else if (FOwnQuoting) {
            AppendQuoted(Out, Cell, Has(esoDblQuoteFields), false);
        } else {
            Out += O.QuoteValue(FCell);
        }
        if (LastMapped(C)) continue;
        if (Fixed)
            Out += u' ';
        else
            Out += D;
    }
    Out += CRLF;
}

// ---- HTML ----

void THtmlExport::Head() {
    Out += u"<HTML>" + CRLF + u"<HEAD>" + CRLF + u"<TITLE>" + Escape(O.EffectiveFileName()) + u"</TITLE>" +
           CRLF + u"</HEAD>" + CRLF + u"<BODY>" + CRLF;
    Out += u"<TABLE ALIGN=Center BORDER=\"" + IntToStr(O.HTMLBorderWidth()) +
           u"\" CELLPADDING=\"1\" CELLSPACING=\"0\"" +
           (G.BiDiMode() != bdLeftToRight ? u" dir=\"RTL\"" : u" dir=\"LTR\"") +
           (Has(esoTransparentGrid) ? u">" : u" " + BgColor(G.Color()) + u">") + CRLF + u"<THEAD>" + CRLF;
    TFont* TF = G.TitleFont();
    if (Has(esoShowHeader) && Has(esoShowTitle))
        Out += u"<TR " + Style(TF) + u" " + BgColor(G.TitleColor()) + u">" + CRLF + u"<TH colspan=\"" +
               IntToStr(MappedCount + (Has(esoShowRecordNo) ? 1 : 0)) + u"\" scope=\"colgroup\">" +
               Escape(O.TitleName()) + u"</TH>" + CRLF + u"</TR>" + CRLF;
    if (Has(esoShowHeader)) {
        bool GroupWritten = false;
        for (int Line = 0; Line < 2; ++Line) {
            if (Line == 1 && !GroupWritten) break;
            Out += u"<TR " + Style(TF) + u" ALIGN=" + AlignName(G.TitleAlignment()) + u">" + CRLF;
            if (Line == 0 && Has(esoShowRecordNo))
                Out += u"<TD ALIGN=\"CENTER\" " + Style(TF) + u" SCOPE=\"col\" bgcolor=#" +
                       Hex6(G.TitleColor()) + u" RowSpan=\"2\">" + Mark(u"#", TF) + u"</TD>" + CRLF;
            for (size_t I = 0; I < Cols.size(); ++I) {
                const TExportColumn& C = Cols[I];
                TAlignment A;
                TitleAttributes(C, A);
                const String Extra = FontDiffers(&WorkFont, TF) ? u" " + Style(&WorkFont) : String();
                TdaColumn* Col = ColumnOf(C);
                const String Group = Col ? Col->GroupName() : String();
                const String LabelHtml = ReplaceAll(Escape(Label(C)), u"~", u"<BR>");
                if (Line == 0 && !Group.empty()) {
                    // The group's cell spans its exported columns; the rest of the range is passed.
                    const size_t K = GroupSpan(I);
                    Out += u"<TD" + Extra + u" SCOPE=\"col\" bgcolor=#" + Hex6(WorkBrush.Color()) +
                           u" ALIGN=CENTER ColSpan=\"" + IntToStr(int(K)) + u"\">" +
                           Mark(Escape(Group), &WorkFont) + u"</TD>" + CRLF;
                    GroupWritten = true;
                    I += K - 1;
                } else if (Line == 0) {
                    Out += u"<TD" + Extra + u" ALIGN=\"" + AlignName(A) + u"\" SCOPE=\"col\" bgcolor=#" +
                           Hex6(WorkBrush.Color()) + u" RowSpan=\"2\">" + Mark(LabelHtml, &WorkFont) +
                           u"</TD>" + CRLF;
                } else if (!Group.empty()) {
                    Out += u"<TD" + Extra + u" ALIGN=\"" + AlignName(A) + u"\" SCOPE=\"col\" bgcolor=#" +
                           Hex6(WorkBrush.Color()) + u" >" + Mark(LabelHtml, &WorkFont) + u"</TD>" + CRLF;
                }
            }
            Out += u"</TR>" + CRLF;
        }
        if (!GroupWritten) Out += u"<TR></TR>" + CRLF;
    }
    Out += u"</THEAD>" + CRLF;
    if (Has(esoShowFooter) && G.Options().Contains(dgShowFooter)) {
        Out += u"<TFOOT " + Style(TF) + u" " + BgColor(G.FooterColor()) + u">" + CRLF;
        if (Has(esoShowRecordNo)) Out += u"<TD>&nbsp;</TD>" + CRLF;
        for (const TExportColumn& C : Cols) {
            TdaColumn* Col = ColumnOf(C);
            const String F = Col ? Col->FooterValue() : String();
            if (F.empty())
                Out += u"<TD>&nbsp;</TD>" + CRLF;
            else
                Out += u"<TD ALIGN=" + AlignName(FieldAlignment(C.Field)) + u" " + Style(G.Font()) + u" " +
                       BgColor(G.FooterCellColor()) + u">" + Escape(F) + u"</TD>" + CRLF;
        }
        Out += u"</TFOOT>" + CRLF;
    }
    Out += u"<TBODY>" + CRLF;
}

void THtmlExport::RowParts() {
    FHtmlRowOpen = u"<TR VALIGN=\"TOP\" " + Style(G.Font()) + u">" + CRLF;
    FHtmlRecNoOpen = u"<TD WIDTH=\"0*\" NOWRAP ALIGN=\"right\" scope=\"row\" " + Style(G.TitleFont()) + u" " +
                     BgColor(G.TitleColor()) + u">";
    const double Scale = O.OutputWidthinTwips() == 0 || TotalWidth == 0
                             ? 1.0
                             : O.OutputWidthinTwips() / (double(TotalWidth) / Screen->PixelsPerInch() * 1440);
    for (TExportColumn& C : Cols) {
        C.Type = ControlType(C, C.Params);
        C.CellHead = u"<TD NOWRAP";
        if (C.Type != u"CheckBox") C.CellHead += u" ALIGN=\"" + AlignName(FieldAlignment(C.Field)) + u"\"";
        if (!Has(esoBestColFit))
            C.WidthAttr =
                u" WIDTH=\"" + IntToStr(int(std::trunc(PixelWidthOf(C) * Scale))) + u"\" SCOPE=\"row\">";
        else if (C.Type == u"RichEdit" ||
                 (dynamic_cast<TMemoField*>(C.Field) && G.MemoAttributes().Contains(mGridShow)))
            C.WidthAttr = u" WIDTH=\"" + IntToStr(PixelWidthOf(C)) + u"\" SCOPE=\"row\">";
        else
            C.WidthAttr = u" WIDTH=\"0*\" SCOPE=\"row\">";
    }
}

void THtmlExport::Row(int RecNo) {
    if (FHtmlRowOpen.empty()) RowParts();
    Out += FHtmlRowOpen;
    if (Has(esoShowRecordNo)) {
        Out += FHtmlRecNoOpen;
        Out += IntToStr(RecNo);
        Out += u"</TD>";
        Out += CRLF;
    }
    for (const TExportColumn& C : Cols) {
        const String& Type = C.Type;
        StringView Raw;
        if (!(C.FieldText && C.Field->DisplayTextView(Raw))) {
            FCell = CellText(C);
            Raw = FCell;
        }
        while (!Raw.empty() && Raw.back() == u' ')
            Raw.remove_suffix(1);
        // One buffer for every cell's markup: its room stays from cell to cell.
        String& V = FHtmlCell;
        V.clear();
        AppendEscaped(V, Raw);
        bool Control = false;
        if (Has(esoAddControls) && Type == u"CheckBox") {
            String On, Off;
            G.IsCheckBox(C.DataCol + G.IndicatorOffset(), G.TitleOffset(), On, Off);
            V = daSameText(String(Raw), On) ? u"<input align=\"middle\" type=\"checkbox\" checked >"
                                            : u"<INPUT ALIGN=\"middle\" TYPE=\"checkbox\" >";
        } else if (Has(esoAddControls) && Type == u"CustomEdit" && ComboOf(C)) {
            V = HtmlCombo(*ComboOf(C), String(Raw), RecNo);
            Control = true;
        } else if (V.empty()) {
            V = u"&nbsp;";
        }
        if (Type == u"URL-Link" && Has(esoEmbedURL)) {
            String Display, Address;
            G.GetURLLink(C.Field->AsString(), Display, Address);
            const size_t At = Address.find(u'@');
            if (daSameText(Display, Address) && At != String::npos && At > 0 &&
                Address.find(u'.', At) != String::npos && UpperCase(Address).find(u"MAILTO:") == String::npos)
                Address = u"MailTo:" + Address;
            V = u"<A href=\"" + Escape(Address) + u"\">" + V + u"</A>";
        }
        // The lines of a text become lines of the cell; a list's markup keeps its own.
        if (!Control && V.find(u'\n') != String::npos) {
            V = ReplaceAll(V, CRLF, u"<BR>");
            V = ReplaceAll(V, u"\n", u"<BR>");
        }
        // Without colour events a cell has the grid's font and, on alternate rows, its colour.
        TFont* CellFont = G.Font();
        TColor CellColor = G.Color();
        if (Has(esoDynamicColors)) {
            CellAttributes(C, RecNo);
            CellFont = &WorkFont;
            CellColor = WorkBrush.Color();
        } else if (Has(esoShowAlternating) && RecNo % 2 == 0 &&
                   G.PaintOptions()->AlternatingRowColor() != clNone) {
            CellColor = G.PaintOptions()->AlternatingRowColor();
        }
        Out += C.CellHead;
        if (CellFont != G.Font() && FontDiffers(CellFont, G.Font())) {
            Out += u' ';
            Out += Style(CellFont);
        }
        if (CellColor != G.Color()) {
            Out += u' ';
            Out += BgColor(CellColor);
        }
        Out += C.WidthAttr;
        if (CellFont->Style().Empty())
            Out += V;
        else
            Out += Mark(V, CellFont);
        Out += u"</TD>";
        Out += CRLF;
    }
    Out += u"</TR>";
    Out += CRLF;
}

void THtmlExport::End() {
    if (Has(esoSaveSelectedOnly) && SelectedCount == 0) {
        const int N = MappedCount + (Has(esoShowRecordNo) ? 1 : 0);
        Out += u"<TR " + BgColor(G.TitleColor()) + u"><TH colspan=" + IntToStr(N) + u" scope=colgroup>" +
               daGridTexts::NoRecordsSelected + u"</TH></TR>" + CRLF;
    }
    // The table closes inside the body, so that the page's elements nest.
    Out += u"</TBODY>" + CRLF + u"</TABLE>" + CRLF + u"</BODY>" + CRLF + u"</HTML>" + CRLF;
}

// The clipboard's HTML form: the page with a header of the offsets of its parts.
void THtmlExport::ToClipboard(TClipboard* Clip) {
    String Text;
    if (O.UseOldClipboardSaving) {
        Text = u"Version:0.9" + CRLF + u"StartHTML:0" + CRLF + u"EndHTML:" + IntToStr(int(Out.size())) +
               CRLF + u"StartFragment:0" + CRLF + u"EndFragment:0" + CRLF + u"StartSelection:0" + CRLF +
               u"EndSelection:0" + CRLF + Out;
    } else {
        const String Enclosed = u"<!--StartFragment-->" + CRLF + Out + u"<!--EndFragment-->";
        auto Ten = [](size_t V) {
            String S = IntToStr(int(V));
            return String(10 - std::min<size_t>(10, S.size()), u'0') + S;
        };
        const String Zero = u"0000000000";
        String Header = u"Version:0.9" + CRLF + u"StartHTML:" + Zero + CRLF + u"EndHTML:" + Zero + CRLF +
                        u"StartFragment:" + Zero + CRLF + u"EndFragment:" + Zero + CRLF + u"StartSelection:" +
                        Zero + CRLF + u"EndSelection:" + Zero + CRLF;
        const size_t HL = Header.size();
        auto Fill = [&](String& S, const String& Key, size_t V) {
            const size_t P = S.find(Key + Zero);
            S.replace(P + Key.size(), 10, Ten(V));
        };
        Fill(Header, u"StartHTML:", HL);
        Fill(Header, u"EndHTML:", HL + Enclosed.size());
        Text = Header + Enclosed;
        const size_t SF = Text.find(u"<!--StartFragment-->") + 1, EF = Text.find(u"<!--EndFragment-->") + 1;
        Fill(Text, u"StartFragment:", SF);
        Fill(Text, u"StartSelection:", SF);
        Fill(Text, u"EndFragment:", EF);
        Fill(Text, u"EndSelection:", EF);
    }
    Clip->SetAsText(Text);
    // Kept in Windows-1252 beside the rule of text written as UTF-8: the spreadsheet readers of
    // this block read it so (BEHAVIOURS.md).
    TBytes Bytes = TEncoding::ANSI()->GetBytes(Text);
    Bytes.push_back(0);
    Clip->SetData(RegisterClipboardFormat(u"HTML Format"), Bytes);
}

// ---- XML spreadsheet ----

void TXmlExport::Head() {
    Out += u"<?xml version=\"1.0\"?>" + CRLF +
           u"<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"" + CRLF +
           u" xmlns:o=\"urn:schemas-microsoft-com:office:office\"" + CRLF +
           u" xmlns:x=\"urn:schemas-microsoft-com:office:excel\"" + CRLF +
           u" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"" + CRLF +
           u" xmlns:html=\"http://www.w3.org/TR/REC-html40\">" + CRLF;
    Out += u" <Styles>" + CRLF;
    auto Normal = [&](const String& Head, const String& Align) {
        Out += u"  " + Head + CRLF + u"   " + Align + CRLF + u"   <Borders/>" + CRLF +
               u"   <Font ss:FontName=\"Times New Roman\" ss:Size=\"8\"/>" + CRLF + u"   <Interior/>" + CRLF +
               u"   <NumberFormat/>" + CRLF + u"   <Protection/>" + CRLF + u"  </Style>" + CRLF;
    };
    Normal(u"<Style ss:ID=\"sDefault\" ss:Name=\"Normal\">", u"<Alignment ss:Vertical=\"Bottom\"/>");
    Normal(u"<Style ss:ID=\"sDefaultCenter\" ss:Name=\"NormalCenter\">",
           u"<Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Bottom\"/>");
    Normal(u"<Style ss:ID=\"sDefaultRight\" ss:Name=\"NormalRight\">",
           u"<Alignment ss:Horizontal=\"Right\" ss:Vertical=\"Bottom\"/>");
    auto Typed = [&](const String& Id, const String& Horizontal, const String& Format) {
        Out += u"  <Style ss:ID=\"" + Id + u"\">" + CRLF + u"      <Alignment ss:Horizontal=\"" + Horizontal +
               u"\" ss:Vertical=\"Bottom\"/>" + CRLF + u"   <Borders>" + CRLF + u" </Borders>" + CRLF +
               u"   <Font ss:FontName=\"MS Sans Serif\" ss:Size=\"8\"/>" + CRLF +
               u"   <NumberFormat ss:Format=\"" + Format + u"\"/>" + CRLF + u"  </Style>" + CRLF;
    };
    Typed(u"DateTimeLeft", u"Left", u"Short Date");
    Typed(u"TimeLeft", u"Left", u"Short Time");
    Typed(u"CurrencyRight", u"Right", u"Currency");
    Typed(u"FloatRight", u"Right", u"General");
    Out += u"  </Styles>" + CRLF;
    Out += u" <Worksheet ss:Name=\"daexport\">" + CRLF + u"  <Table ss:ExpandedColumnCount=\"" +
           IntToStr(int(Cols.size())) + u"\" ss:ExpandedRowCount=\"" + IntToStr(RecordCount + 2) +
           u"\" x:FullColumns=\"1\"" + CRLF + u"   x:FullRows=\"1\" ss:DefaultColumnWidth=\"42\">" + CRLF;
    const int W0 = G.Canvas()->TextWidth(u"0");
    for (const TExportColumn& C : Cols)
        Out += u"   <Column ss:AutoFitWidth=\"0\" ss:Width=\"" + IntToStr(DisplayWidthOf(C) * W0) + u"\"/>" +
               CRLF;
    Out += u"   <Row ss:AutoFitHeight=\"0\">" + CRLF;
    for (const TExportColumn& C : Cols) {
        TAlignment A;
        TitleAttributes(C, A);
        const String S = A == taCenter         ? u"sDefaultCenter"
                         : A == taRightJustify ? u"sDefaultRight"
                                               : u"sDefault";
        Out += u"    <Cell ss:StyleID=\"" + S + u"\"><Data ss:Type=\"String\">" +
               Escape(C.Field->FieldName()) + u"</Data></Cell>" + CRLF;
    }
    Out += u"   </Row>" + CRLF;
}

void TXmlExport::Row(int) {
    static const String SDefault = u"sDefault", STime = u"TimeLeft", SDate = u"DateTimeLeft",
                        SCurrency = u"CurrencyRight", SFloat = u"FloatRight", TString = u"\"String\"",
                        TDate = u"\"DateTime\"", TNumber = u"\"Number\"";
    Out += u"<Row ss:AutoFitHeight=\"0\">";
    Out += CRLF;
    for (const TExportColumn& C : Cols) {
        // The title colour event is told of every cell too, as of the title's.
        if (Has(esoDynamicColors)) {
            TAlignment A;
            TitleAttributes(C, A);
        }
        TField* F = C.Field;
        const TFieldType T = F->DataType();
        const String* StyleId = &SDefault;
        const String* DataType = &TString;
        if (IsDateType(T)) {
            StyleId = T == ftTime ? &STime : &SDate;
            DataType = &TDate;
        } else if (IsNumericType(T)) {
            StyleId = dynamic_cast<TCurrencyField*>(F) ? &SCurrency : &SFloat;
            DataType = &TNumber;
        }
        Out += u"   <Cell ss:StyleID=\"";
        Out += *StyleId;
        // A null value has no data: an empty number or date is not one.
        if (F->IsNull()) {
            Out += u"\"/>";
            Out += CRLF;
            continue;
        }
        Out += u"\"><Data ss:Type=";
        Out += *DataType;
        Out += u'>';
        if (IsDateType(T))
            Out += XmlDateTime(F);
        else if (T == ftFloat || T == ftCurrency || T == ftBCD || T == ftFMTBcd)
            AppendDecimalText(Out, F->AsFloat());
        else if (IsNumericType(T))
            Out += F->AsString();
        else if (StringView Text; F->DisplayTextView(Text)) // a text field's text, where it lies
            AppendEscaped(Out, Text);
        else
            AppendEscaped(Out, F->AsString());
        Out += u"</Data></Cell>";
        Out += CRLF;
    }
    Out += u"   </Row>";
    Out += CRLF;
}

// ---- SYLK ----

int TSylkExport::FontNo(TFont* F) {
    String Rec = u"P;F" + F->Name() + u";M" + IntToStr(F->Size() * 20);
    const TFontStyles S = F->Style();
    String Styles;
    if (S.Contains(fsBold)) Styles += u"B";
    if (S.Contains(fsItalic)) Styles += u"I";
    if (S.Contains(fsUnderline)) Styles += u"U";
    if (S.Contains(fsStrikeOut)) Styles += u"S";
    if (!Styles.empty()) Rec += u";S" + Styles;
    for (size_t I = 0; I < Fonts.size(); ++I)
        if (Fonts[I] == Rec) return int(I);
    Fonts.push_back(Rec);
    return int(Fonts.size()) - 1;
}

namespace {

String AlignCh(TAlignment A) {
    return A == taRightJustify ? u"R" : A == taCenter ? u"C" : u"L";
}

// The k-th "~"-separated line (from 1); empty after an empty one.
String LineOf(const String& Text, int K) {
    std::vector<String> Parts;
    size_t P = 0, Q;
    while ((Q = Text.find(u'~', P)) != String::npos) {
        Parts.push_back(Text.substr(P, Q - P));
        P = Q + 1;
    }
    Parts.push_back(Text.substr(P));
    for (int I = 0; I < K; ++I)
        if (I >= int(Parts.size()) || Parts[size_t(I)].empty()) return {};
    return Parts[size_t(K - 1)];
}

// A SYLK string: double quotes around it; a quote inside stands as it is (readers take the text
// up to the record's last quote).
String SylkString(const String& V) {
    return u"\"" + V + u"\"";
}

} // namespace

void TSylkExport::Head() {
    FieldFormat.assign(size_t(MappedCount), 0);
    Out += u"ID;PHesk 3000;N;E" + CRLF;
    for (int I = 0; I < MappedCount; ++I) {
        TField* F = G.DataLink()->Fields(I);
        if (!F) continue;
        String Format;
        switch (F->DataType()) {
        case ftCurrency:
            Format = u"\"$\"#,##0.00_);;[Red]\\(\"$\"#,##0.00\\)";
            break;
        case ftDate:
            Format = u"m/d/yyyy";
            break;
        case ftTime:
            Format = u"h:mm\\ AM/PM";
            break;
        case ftDateTime:
        case ftTimeStamp:
            Format = u"m/d/yyyy\\ h:mm\\ AM/PM";
            break;
        default:
            Format = u"General";
        }
        G.DoExportSYLKFormat(F, Format);
        auto It = std::find(Formats.begin(), Formats.end(), Format);
        if (It == Formats.end()) It = Formats.insert(Formats.end(), Format);
        FieldFormat[size_t(I)] = int(It - Formats.begin());
    }
    for (const String& F : Formats)
        Out += u"P;P" + F + CRLF;
    TitleFontNo = FontNo(G.TitleFont());
    GridFontNo = FontNo(G.Font());
    const int Shift = Has(esoShowRecordNo) ? 1 : 0;
    Out += u"B;Y;X" + IntToStr(MappedCount + Shift) + CRLF;
    if (O.UseA1SYLKReference) Out += u"O;L" + CRLF;
    Out += u"F;G;M255" + CRLF;
    if (Shift) Out += u"F;W1 1 10" + CRLF;
    for (size_t I = 0; I < Cols.size(); ++I) {
        const int Pos = int(I) + 1 + Shift;
        const int W = Has(esoBestColFit) ? Cols[I].Field->DisplayWidth() : DisplayWidthOf(Cols[I]);
        Out += u"F;W" + IntToStr(Pos) + u" " + IntToStr(Pos) + u" " + IntToStr(W) + CRLF;
    }
    if (Has(esoShowHeader)) {
        const int TL = G.TitleLines();
        const int GL = TL / 2;
        for (int T = 1; T <= TL; ++T) {
            if (Shift) {
                if (T == 1)
                    Out += u"F;SLRTM0;FG0C;Y1;X1" + CRLF + u"C;K\"#\"" + CRLF;
                else
                    Out += u"F;SLRBM0;FG0C;Y" + IntToStr(T) + u";X1" + CRLF;
            }
            for (size_t I = 0; I < Cols.size(); ++I) {
                const int Pos = int(I) + 1 + Shift;
                const TExportColumn& C = Cols[I];
                TAlignment A;
                TitleAttributes(C, A);
                const int F = FontNo(&WorkFont);
                TdaColumn* Col = ColumnOf(C);
                const String Group = Col ? ReplaceAll(Col->GroupName(), u";", u";;") : String();
                const String Lbl = ReplaceAll(Label(C), u";", u";;");
                const size_t K = Group.empty() ? 1 : GroupSpan(I);
                auto Cell = [&](const String& Text) {
                    if (!Text.empty()) Out += u"C;K" + SylkString(Text) + CRLF;
                };
                if (!Group.empty() && T <= std::max(GL, 1)) {
                    const String B = T >= GL && T > 1 ? u"B" : u"";
                    Out += (T == 1 ? u"F;SLT" : u"F;SL" + B) + u"M0;FG0C;Y" + IntToStr(T) + u";X" +
                           IntToStr(Pos) + CRLF;
                    Out += u"C;K" + SylkString(LineOf(Group, T)) + CRLF;
                    for (size_t J = 1; J < K; ++J)
                        Out += (T == 1 ? u"F;ST" : u"F;S" + B) + u"M0;FG0C;X" + IntToStr(Pos + int(J)) +
                               CRLF + u"C;K\"\"" + CRLF;
                    I += K - 1;
                } else if (!Group.empty()) {
                    Out += u"F;SLR" + String(T == GL + 1 ? u"T" : u"") + (T == TL ? u"B" : u"") + u"M" +
                           IntToStr(F) + u";FG0" + AlignCh(A) + u";Y" + IntToStr(T) + u";X" + IntToStr(Pos) +
                           CRLF;
                    Cell(LineOf(Lbl, T - GL));
                } else {
                    Out += u"F;SLR" + String(T == 1 ? u"T" : u"") + (T == TL ? u"B" : u"") + u"M" +
                           IntToStr(F) + u";FG0" + AlignCh(A) + u";Y" + IntToStr(T) + u";X" + IntToStr(Pos) +
                           CRLF;
                    Cell(LineOf(Lbl, T));
                }
            }
        }
    }
    Out += CRLF;
    if (Streamed()) FontsAndSize(Has(esoSaveSelectedOnly) ? G.Bookmarks()->Count() : RecordCount);
}

void TSylkExport::Row(int RecNo) {
    const int TL = Has(esoShowHeader) ? G.TitleLines() : 0;
    const String Y = IntToStr(RecNo + TL);
    const int Shift = Has(esoShowRecordNo) ? 1 : 0;
    if (Shift)
        Out += u"F;SLRTBM" + String(TitleFontNo == GridFontNo ? u"0" : u"1") + u";FG0L;Y" + Y + u";X1" +
               CRLF + u"C;K" + IntToStr(RecNo) + CRLF;
    for (size_t I = 0; I < Cols.size(); ++I) {
        const TExportColumn& C = Cols[I];
        TField* F = C.Field;
        // Without colour events every cell has the grid's font, whose number is known.
        int FN = GridFontNo;
        if (Has(esoDynamicColors)) {
            CellAttributes(C, RecNo);
            FN = FontNo(&WorkFont);
        }
        const TFieldType T = F->DataType();
        const bool Formatted =
            T == ftFloat || T == ftCurrency || T == ftBCD || IsDateType(T) || T == ftFMTBcd;
        if (Formatted) {
            Out += u"F;P";
            Out += IntToStr(FieldFormat[size_t(C.DataCol)]);
        } else {
            Out += u"F";
        }
        Out += u";SLTRBM";
        Out += IntToStr(FN);
        Out += u";FG0";
        Out += AlignCh(FieldAlignment(F));
        Out += u";Y";
        Out += Y;
        Out += u";X";
        Out += IntToStr(int(I) + 1 + Shift);
        Out += CRLF;
        if (F->IsNull()) {
            Out += u"C;K\"\"" + CRLF;
            continue;
        }
        const String V = ReplaceAll(CellText(C), u";", u";;");
        switch (T) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftLargeint: {
            String Params;
            const String Type = ControlType(C, Params);
            TdaDBComboBox* Combo = ComboNamed(Type, Params);
            if (Combo && Combo->MapList() && Has(esoAddControls))
                Out += u"C;K" + SylkString(V) + CRLF;
            else
                // Read whole: a large integer (every integer an SQLite table holds may be one)
                // does not fit 32 bits.
                Out += u"C;K" + IntToStr(F->AsLargeInt()) + CRLF;
            break;
        }
        case ftBoolean:
            // Bare, a truth value; quoted (esoDblQuoteFields), the text.
            Out += u"C;K" + O.QuoteValue(F->AsBoolean() ? u"TRUE" : u"FALSE") + CRLF;
            break;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
        case ftDateTime:
        case ftTimeStamp:
            Out += u"C;K";
            AppendDecimalText(Out, F->AsFloat());
            Out += CRLF;
            break;
        case ftDate:
            Out += u"C;K" + IntToStr(int(std::trunc(F->AsDateTime()))) + CRLF;
            break;
        case ftTime: {
            const double D = F->AsDateTime();
            Out += u"C;K" + DecimalText(D - std::floor(D)) + CRLF;
            break;
        }
        default: {
            // A record ends at any line break: CR LF, a lone LF or a lone CR each become a blank.
            String S = ReplaceAll(ReplaceAll(ReplaceAll(V, CRLF, u" "), u"\n", u" "), u"\r", u" ");
            if (S.size() > 255) S.resize(255);
            // Text is always a quoted string: unquoted it would be read as a formula.
            Out += u"C;K" + SylkString(S) + CRLF;
        }
        }
    }
}

void TSylkExport::End() {
    Out += u"E";
    if (!Streamed()) FontsAndSize(Written);
}

void TSylkExport::ToClipboard(TClipboard* Clip) {
    Clip->SetAsText(Out);
    // Kept in Windows-1252 beside the rule of text written as UTF-8: a spreadsheet reader here
    // reads SYLK so (BEHAVIOURS.md).
    TBytes Bytes = TEncoding::ANSI()->GetBytes(Out);
    Bytes.push_back(0);
    Clip->SetData(RegisterClipboardFormat(u"SYLK"), Bytes);
}

// The font records go before the size record, whose row count is filled in.
void TSylkExport::FontsAndSize(int Records) {
    const int TL = Has(esoShowHeader) ? G.TitleLines() : 0;
    const size_t B = Out.find(u"B;Y;");
    if (B == String::npos) return;
    Out.replace(B, 4, u"B;Y" + IntToStr(Records + TL) + u";");
    String FontRecs;
    for (const String& F : Fonts)
        FontRecs += F + CRLF;
    Out.insert(B, FontRecs);
}

void TdaExportOptions::ExportToStream(TStream* Stream) {
    if (!Owner) return;
    // The grid maps its fields to columns when it lays itself out, which it does once it has a
    // window: one not shown yet would export rows without a cell.
    if (!Owner->HandleAllocated() && Owner->Parent()) Owner->HandleNeeded();
    std::unique_ptr<TdaExportWriter> Writer;
    switch (FExportType) {
    case dagetTxt:
        Writer = std::make_unique<TTextExport>(*this, *Owner);
        break;
    case dagetHTML:
        Writer = std::make_unique<THtmlExport>(*this, *Owner);
        break;
    case dagetSYLK:
        Writer = std::make_unique<TSylkExport>(*this, *Owner);
        break;
    case dagetXML:
        Writer = std::make_unique<TXmlExport>(*this, *Owner);
        break;
    }
    if (Writer) Writer->Run(Stream);
}
