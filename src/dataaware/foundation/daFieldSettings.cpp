/*
 * Reads and writes the per-field setting lines in the string lists returned by daGetPictureMasks,
 * daGetRegexMasks, daGetControlType, daGetLookupFields and daGetLookupLinks. Getters find a
 * field's line with FindLine or LookupLine, split it with Split and read parts by position through
 * Part, so short lines yield empty parts. Setters build a whole line, then replace it, delete it
 * (on an empty mask or type) or append it. LookupFields and LookupLinks are matched by line index,
 * so removing from one must remove the same index from the other.
 */
#include "dataaware/foundation/daFieldSettings.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/data/DB.h"
#include "platform/gui/Controls.h"

#include <vector>

namespace {

const Char TAB = u'\t';

// Copies the daSplitToList result into a vector, so the parts can be indexed through Part without
// keeping the list alive.
std::vector<String> Split(const String& Line, Char Delimiter) {
    TStringList L;
    daSplitToList(Line, Delimiter, &L);
    std::vector<String> Parts;
    for (int I = 0; I < L.Count(); ++I)
        Parts.push_back(L.Strings(I));
    return Parts;
}

// A missing part reads as empty. For "Name<TAB>Mask", part 2 is empty, so daGetPictureMask sets
// AutoFill false even though its default is true.
String Part(const std::vector<String>& Parts, std::size_t Index) {
    return Index < Parts.size() ? Parts[Index] : String();
}

// Setters write only "T" or "F". Getters compare only against "T", so any other stored text reads
// as false.
String Flag(bool Value) {
    return Value ? u"T" : u"F";
}

// The first line whose first part equals Name without regard to case; -1 when none.
int FindLine(TStrings* List, const String& Name, Char Delimiter) {
    // A component without the list behaves like one with no matching line, so the getters keep
    // their defaults.
    if (!List) return -1;
    for (int I = 0; I < List->Count(); ++I)
        if (daSameText(Part(Split(List->Strings(I), Delimiter), 0), Name)) return I;
    return -1;
}

TDataSet* DataSetOfComponent(TObject* Component) {
    // Only a TDataSource yields a dataset; any other source, or none, gives null.
    auto* Source = dynamic_cast<TDataSource*>(daGetDataSource(Component));
    return Source ? Source->DataSet() : nullptr;
}

// List is called on the dataset only to test whether the list is present. The component is
// returned even when it has no list itself, so callers must still handle a null list.
TObject* SettingSource(TObject* Component, TDataSet* DataSet, bool FromDataSet, TStrings* (*List)(TObject*)) {
    if (!DataSet) DataSet = DataSetOfComponent(Component);
    if (DataSet && FromDataSet && List(DataSet)) return DataSet;
    return Component;
}

// With a null dataset no name counts as a field, so daRemoveStaleFieldEntries then deletes every
// entry.
bool IsAField(TDataSet* DataSet, const String& Name) {
    return DataSet && DataSet->FindField(Name) != nullptr;
}

} // namespace

TObject* daGetPictureMaskSource(TObject* Component, TDataSet* DataSet) {
    return SettingSource(Component, DataSet, daGetPictureMaskFromDataSet(Component), daGetPictureMasks);
}

TObject* daGetControlTypeSource(TObject* Component, TDataSet* DataSet) {
    return SettingSource(Component, DataSet, daGetControlInfoInDataSet(Component), daGetControlType);
}

// ---- PictureMasks ----------------------------------------------------------------------------

void daGetPictureMask(TObject* Component, const String& FieldName, bool UseDataSetPicture, bool& UseMask,
                      bool& AutoFill, String& Mask) {
    // Defaults when the field has no line: use the mask, auto-fill, and an empty mask.
    UseMask = true;
    AutoFill = true;
    Mask.clear();
    TStrings* List = daGetPictureMasks(Component);
    const int Line = FindLine(List, FieldName, TAB);
    if (Line >= 0) {
        const std::vector<String> Parts = Split(List->Strings(Line), TAB);
        Mask = Part(Parts, 1);
        AutoFill = Part(Parts, 2) == u"T";
        UseMask = Part(Parts, 3) == u"T";
    }
    // The database picture is used only for a component of kind TdaTable that is also a TDataSet;
    // a non-empty picture replaces the mask read from the list.
    if (UseDataSetPicture && daIsKindOf(Component, u"TdaTable")) {
        String Picture;
        if (auto* DS = dynamic_cast<TDataSet*>(Component)) daGetDBPicture(DS, FieldName, Picture);
        if (!Picture.empty()) {
            // Rewrites the stored line with only its mask replaced; both flags are re-read from
            // the line. Without a line nothing is added, and the picture applies to this call
            // only.
            if (Line >= 0)
                daSetPictureMask(Component, FieldName, Picture, false, false, true, UseMask, AutoFill);
            Mask = Picture;
        }
    }
}

// Mask is taken by value because a TdaTable's picture may replace it.
void daSetPictureMask(TObject* Component, const String& FieldName, String Mask, bool SetUseFlag,
                      bool SetAutoFillFlag, bool SetMaskFlag, bool UseMask, bool AutoFill) {
    TStrings* List = daGetPictureMasks(Component);
    if (!List) return;
    if (daIsKindOf(Component, u"TdaTable")) {
        String Picture;
        if (auto* DS = dynamic_cast<TDataSet*>(Component)) daGetDBPicture(DS, FieldName, Picture);
        // A non-empty database picture wins over the Mask argument, whatever SetMaskFlag says.
        if (!Picture.empty()) Mask = Picture;
    }
    const int Line = FindLine(List, FieldName, TAB);
    if (Line >= 0) {
        const std::vector<String> Parts = Split(List->Strings(Line), TAB);
        // A Set flag that is false keeps the stored value. With no stored line, the passed-in
        // values are written as given.
        if (!SetMaskFlag) Mask = Part(Parts, 1);
        if (!SetAutoFillFlag) AutoFill = Part(Parts, 2) == u"T";
        if (!SetUseFlag) UseMask = Part(Parts, 3) == u"T";
    }
    const String Entry = FieldName + TAB + Mask + TAB + Flag(AutoFill) + TAB + Flag(UseMask);
    // An empty mask deletes the field's line; with no line, an empty mask adds nothing.
    if (Line >= 0) {
        if (Mask.empty())
            List->Delete(Line);
        else
            List->SetString(Line, Entry);
    } else if (!Mask.empty()) {
        List->Add(Entry);
    }
}

// ---- RegexMasks ------------------------------------------------------------------------------

void daGetRegexMask(TObject* Grid, const String& FieldName, String& Mask, String& Description,
                    bool& CaseSensitive) {
    // Defaults when the field has no line: empty mask and description, case-sensitive.
    Mask.clear();
    Description.clear();
    CaseSensitive = true;
    TStrings* List = daGetRegexMasks(Grid);
    const int Line = FindLine(List, FieldName, TAB);
    if (Line < 0) return;
    const std::vector<String> Parts = Split(List->Strings(Line), TAB);
    Mask = Part(Parts, 1);
    CaseSensitive = Part(Parts, 2) == u"T";
    Description = Part(Parts, 3);
}

void daSetRegexMask(TObject* Grid, const String& FieldName, const String& Mask, const String& Description,
                    bool CaseSensitive) {
    TStrings* List = daGetRegexMasks(Grid);
    if (!List) return;
    // The entry is built before the lookup; the field name comes from the argument, not from the
    // stored line.
    const String Entry = FieldName + TAB + Mask + TAB + Flag(CaseSensitive) + TAB + Description;
    const int Line = FindLine(List, FieldName, TAB);
    if (Line >= 0) {
        if (Mask.empty())
            List->Delete(Line);
        else
            List->SetString(Line, Entry);
    } else if (!Mask.empty()) {
        List->Add(Entry);
    }
}

// ---- ControlType -----------------------------------------------------------------------------

void daGetFieldControlType(TObject* Component, const String& FieldName, String& Type, String& Parameters) {
    // Unlike FindLine, the name is compared with case. The loop does not stop, so the last
    // matching line wins.
    Type.clear();
    Parameters.clear();
    TStrings* List = daGetControlType(Component);
    if (!List) return;
    for (int I = 0; I < List->Count(); ++I) {
        const String Line = List->Strings(I);
        const std::vector<String> Parts = Split(Line, u';');
        if (Part(Parts, 0) != FieldName) continue;
        Type = Part(Parts, 1);
        // Everything after the second ';', at most 255 characters.
        const std::size_t First = Line.find(u';');
        const std::size_t Second = First == String::npos ? String::npos : Line.find(u';', First + 1);
        // For "Price;Combo;a;b", Type is "Combo" and Parameters is "a;b". A line without a second
        // ';' gives empty parameters.
        Parameters = Second == String::npos ? String() : Line.substr(Second + 1, 255);
    }
}

void daSetFieldControlType(TObject* Component, const String& FieldName, const String& Type,
                           const String& Parameters) {
    TStrings* List = daGetControlType(Component);
    if (!List) return;
    const int Line = FindLine(List, FieldName, u';');
    // A missing line is always appended, even when Type is empty or "field".
    if (Line < 0) {
        List->Add(FieldName + u";" + Type + u";" + Parameters);
        return;
    }
    if (Type.empty() || daSameText(Type, u"field")) {
        List->Delete(Line);
        return;
    }
    // Keeps the name as stored, since FindLine matched it without regard to case.
    const String Written = Part(Split(List->Strings(Line), u';'), 0);
    List->SetString(Line, Written + u";" + Type + u";" + Parameters);
}

bool daIsEmbeddedEditType(const String& Type) {
    // Compared without regard to case.
    for (const char16_t* T : {u"CustomEdit", u"LookupCombo", u"Combo", u"RichEdit"})
        if (daSameText(Type, T)) return true;
    return false;
}

bool daIsMemoTextField(const TField* Field) {
    if (!Field) return false;
    const TFieldType Type = Field->DataType();
    return Type == ftMemo || Type == ftWideMemo || Type == ftOraBlob || Type == ftOraClob;
}

// The control type list comes only from the field's dataset. A line counts when it starts with
// "FieldName;RichEdit", compared with case.
bool daIsRichTextField(TField* Field, bool CheckContent) {
    if (!Field || !Field->IsBlob()) return false;
    if (TStrings* List = daGetControlType(Field->DataSet())) {
        const String Prefix = Field->FieldName() + u";RichEdit";
        for (int I = 0; I < List->Count(); ++I)
            if (List->Strings(I).compare(0, Prefix.size(), Prefix) == 0) return true;
    }
    if (!CheckContent) return false;
    if (Field->DataType() == ftWideMemo) return Field->AsString().compare(0, 5, u"{\\rtf") == 0;
    auto Stream = Field->DataSet()->CreateBlobStream(Field, bmRead);
    // Spaces pre-fill the buffer, so a blob shorter than five bytes never matches "{\rtf".
    char Head[5] = {' ', ' ', ' ', ' ', ' '};
    Stream->Read(Head, 5);
    return std::string(Head, 5) == "{\\rtf";
}

String daFieldPlainText(TField* Field, bool CheckContent) {
    if (!Field) return {};
    if (!daIsRichTextField(Field, CheckContent)) return Field->AsString();
    AnsiString Bytes;
    // A wide memo is converted to UTF-8; other blobs are read as raw bytes, and an empty blob
    // passes empty bytes to daRtfToPlainText.
    if (Field->DataType() == ftWideMemo) {
        Bytes = StringToUtf8(Field->AsString());
    } else if (auto Stream = Field->DataSet()->CreateBlobStream(Field, bmRead)) {
        Bytes.resize(std::size_t(Stream->Size()));
        if (!Bytes.empty()) Stream->ReadBuffer(Bytes.data(), int(Bytes.size()));
    }
    return daRtfToPlainText(Bytes);
}

bool daFindFieldCustomControl(TObject* Dialog, TComponent* Form, TField* Field, TWinControl*& Control) {
    Control = nullptr;
    if (!Field || !Form) return false;
    TStrings* List = nullptr;
    // The Dialog's switch selects the dataset's list; the dialog's own list is the fallback when
    // that is absent.
    if (daGetControlInfoInDataSet(Dialog)) List = daGetControlType(Field->DataSet());
    if (!List) List = daGetControlType(Dialog);
    if (!List) return false;
    for (int I = 0; I < List->Count(); ++I) {
        const std::vector<String> Parts = Split(List->Strings(I), u';');
        if (Parts.size() < 2 || !daSameText(Parts[0], Field->FieldName()) || !daIsEmbeddedEditType(Parts[1]))
            continue;
        // Only the first line with this field and an embedded type is tried. If its third part
        // names no windowed control on Form, the result is false without checking later lines.
        if (auto* W = dynamic_cast<TWinControl*>(Form->FindComponent(Part(Parts, 2)))) {
            Control = W;
            return true;
        }
        return false;
    }
    return false;
}

void daDetachFieldControls(TComponent* Component) {
    TObject* Source = daGetControlTypeSource(Component);
    TStrings* List = daGetControlType(Source);
    if (!List) return;
    TComponent* Owner = daGetOwnerFormOrFrame(Component);
    // With no owner form or frame, the loop is skipped but the list is still cleared.
    for (int I = 0; Owner && I < List->Count(); ++I) {
        const std::vector<String> Parts = Split(List->Strings(I), u';');
        if (Parts.size() < 2 || !daIsEmbeddedEditType(Parts[1])) continue;
        if (auto* W = dynamic_cast<TWinControl*>(Owner->FindComponent(Part(Parts, 2)))) {
            daSetDataSource(W, nullptr);
            daSetDataField(W, u"");
        }
    }
    // Lines of every type are removed, not only the embedded ones that were detached.
    List->Clear();
}

// ---- LookupFields and LookupLinks ------------------------------------------------------------

namespace {

// The index of the first "LookupFields" line whose CalcField is exactly Name; -1 when none.
int LookupLine(TStrings* Fields, const String& Name, std::size_t MinParts = 0) {
    // The name is compared with case. MinParts skips lines too short to be indexed directly, as
    // daParseLookupFieldsEntry does with 5.
    if (!Fields) return -1;
    for (int I = 0; I < Fields->Count(); ++I) {
        const std::vector<String> Parts = Split(Fields->Strings(I), u';');
        if (Part(Parts, 0) == Name && Parts.size() >= MinParts) return I;
    }
    return -1;
}

} // namespace

void daGetLookupLinkOfField(TObject* DataSet, const String& FieldName, String& Links) {
    Links.clear();
    TStrings* LinkList = daGetLookupLinks(DataSet);
    const int Line = LookupLine(daGetLookupFields(DataSet), FieldName);
    // A LookupLinks list shorter than the matched index leaves Links empty.
    if (LinkList && Line >= 0 && Line < LinkList->Count()) Links = LinkList->Strings(Line);
}

void daGetLookupResultFieldName(TObject* DataSet, const String& FieldName, String& Name) {
    Name.clear();
    TStrings* Fields = daGetLookupFields(DataSet);
    const int Line = LookupLine(Fields, FieldName);
    // Part 3 of a LookupFields line is the result field.
    if (Line >= 0) Name = Part(Split(Fields->Strings(Line), u';'), 3);
}

void daParseLookupFieldsEntry(TField* Field, String& DatabaseName, String& TableName, String& Links,
                              String& ResultField) {
    DatabaseName.clear();
    TableName.clear();
    Links.clear();
    ResultField.clear();
    if (!Field) return;
    TDataSet* DS = Field->DataSet();
    TStrings* Fields = daGetLookupFields(DS);
    const int Line = LookupLine(Fields, Field->FieldName(), 5);
    // With no usable line, only DatabaseName is filled, taken from the dataset itself.
    if (Line < 0) {
        daGetDatabaseName(DS, DatabaseName);
        return;
    }
    const std::vector<String> Parts = Split(Fields->Strings(Line), u';');
    DatabaseName = Parts[1];
    TableName = Parts[2];
    ResultField = Parts[3];
    TStrings* LinkList = daGetLookupLinks(DS);
    if (LinkList && Line < LinkList->Count()) Links = LinkList->Strings(Line);
}

bool daTableMatchesLookupEntry(TObject* Table, TStrings* Parts) {
    if (!Table || !Parts || Parts->Count() < 3) return false;
    String Database, Name;
    daGetDatabaseName(Table, Database);
    daGetTableName(Table, Name);
    // Part 1 must equal the table's database name exactly, with case.
    if (Database != Parts->Strings(1)) return false;
    String Wanted = Parts->Strings(2);
    // With six or more parts and a last part of "N", only the text before '.' (as daTextBeforeChar
    // gives it) is compared.
    if (Parts->Count() >= 6 && Parts->Strings(Parts->Count() - 1) == u"N") {
        String Head;
        daTextBeforeChar(Wanted, u'.', Head);
        // Wanted keeps its whole text only when Head is empty and it has no '.'.
        if (!Head.empty() || Wanted.find(u'.') != String::npos) Wanted = Head;
    }
    return Name == Wanted;
}

void daRemoveStaleFieldEntries(TDataSet* DataSet, TStrings* LookupFields, TStrings* Parallel,
                               TStrings* Keyed) {
    // Goes backwards, so deleting a line does not shift the lines still to be visited.
    if (LookupFields)
        for (int I = LookupFields->Count() - 1; I >= 0; --I) {
            if (IsAField(DataSet, Part(Split(LookupFields->Strings(I), u';'), 0))) continue;
            LookupFields->Delete(I);
            // Deleting the same index from Parallel keeps its lines aligned with LookupFields.
            if (Parallel && I < Parallel->Count()) Parallel->Delete(I);
        }
    if (Keyed)
        for (int I = Keyed->Count() - 1; I >= 0; --I)
            if (!IsAField(DataSet, Part(Split(Keyed->Strings(I), u';'), 0))) Keyed->Delete(I);
}

// ---- Selected --------------------------------------------------------------------------------

void daFieldsToSelectedList(TDataSet* DataSet, TStrings* Strings) {
    // Only visible fields are listed, in field order.
    Strings->Clear();
    for (int I = 0; I < DataSet->FieldCount(); ++I) {
        TField* F = DataSet->Fields()[I];
        if (F->Visible())
            Strings->Add(F->FieldName() + TAB + IntToStr(F->DisplayWidth()) + TAB + F->DisplayLabel());
    }
}

void daApplySelectedToFields(TDataSet* DataSet, TStrings* Strings) {
    DataSet->DisableControls();
    TScopeExit Enable([&] { DataSet->EnableControls(); });
    // Every field is hidden first, so a field absent from the list, or on a line whose name
    // matches no field, stays hidden.
    for (int I = 0; I < DataSet->FieldCount(); ++I)
        DataSet->Fields()[I]->SetVisible(false);
    for (int I = 0; I < Strings->Count(); ++I) {
        const std::vector<String> Parts = Split(Strings->Strings(I), TAB);
        TField* F = DataSet->FindField(Part(Parts, 0));
        if (!F) continue;
        F->SetDisplayWidth(StrToInt(Part(Parts, 1)));
        F->SetDisplayLabel(Part(Parts, 2));
        // Moves each listed field to its line's position, capped at the last index. Skipped lines
        // still advance I, so positions can have gaps.
        F->SetIndex(std::min(I, DataSet->FieldCount() - 1));
        F->SetVisible(true);
    }
}

bool daFindSelectedField(TStrings* Strings, const String& FieldName, int& Index) {
    // The first tab-separated part is matched without regard to case; Index is -1 when the field
    // is absent.
    Index = FindLine(Strings, FieldName, TAB);
    return Index >= 0;
}
