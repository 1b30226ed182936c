/*
 * Reads and writes properties of components by name through runtime type information, so that code
 * can work with any data set or control that publishes a property, without linking its class. Each
 * reader falls back to a default (empty, null, zero or a value the caller gives) when the property
 * is missing, of another kind or unreadable. Each writer returns whether the value was written.
 * Class tests compare class names up the inheritance chain. The variable protocol calls methods
 * that data sets publish by name, and reports an empty result when a method is absent.
 */
#include "dataaware/foundation/daByName.h"

#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Lists.h"
#include "platform/data/DB.h"
#include "platform/gui/Grids.h"

namespace {

// A null instance gives no property, so every helper below also accepts a null component and
// answers with its default.
const TPropInfo* Prop(const TObject* Instance, std::u16string_view Name) {
    return Instance ? GetPropInfo(Instance, Name) : nullptr;
}

TTypeKind KindOf(const TPropInfo* P) {
    return P->PropType->Kind;
}

bool IsOrdinalKind(TTypeKind K) {
    return K == tkInteger || K == tkChar || K == tkEnumeration || K == tkSet || K == tkWChar || K == tkInt64;
}
bool IsStringKind(TTypeKind K) {
    return K == tkString || K == tkLString || K == tkWString || K == tkUString;
}

// Absent is returned when the property is missing, is not ordinal, or has no reader, so each
// caller picks its own default. For example, ControlInfoInDataSet passes 1 and so reads true when
// the property is missing.
Int64 OrdOf(TObject* Instance, std::u16string_view Name, Int64 Absent) {
    const TPropInfo* P = Prop(Instance, Name);
    return P && IsOrdinalKind(KindOf(P)) && P->Reader ? GetOrdProp(Instance, P) : Absent;
}

// Gives an empty string when the property is missing, is not a string kind, or has no reader.
String StrOf(TObject* Instance, std::u16string_view Name) {
    const TPropInfo* P = Prop(Instance, Name);
    return P && IsStringKind(KindOf(P)) && P->Reader ? GetStrProp(Instance, P) : String();
}

TObject* ObjOf(TObject* Instance, std::u16string_view Name) {
    const TPropInfo* P = Prop(Instance, Name);
    return P && KindOf(P) == tkClass && P->Reader ? GetObjectProp(Instance, P) : nullptr;
}

// The dynamic_cast gives null when the property holds an object that is not a TStrings, as well as
// when the property is missing.
TStrings* StringsOf(TObject* Instance, std::u16string_view Name) {
    return dynamic_cast<TStrings*>(ObjOf(Instance, Name));
}

// On false, Event is left as the caller passed it. On true, it may still hold an unassigned
// method.
bool EventOf(TObject* Instance, std::u16string_view Name, TMethod& Event) {
    const TPropInfo* P = Prop(Instance, Name);
    if (!P || KindOf(P) != tkMethod || !P->Reader) return false;
    Event = GetMethodProp(Instance, P);
    return true;
}

// A write that the property refuses (another class, a value out of range, no writer) counts
// as not written: the caller probes, it does not fail.
template <class F> bool Written(const TPropInfo* P, F Write) {
    // Without a writer, Write is never run. Only the two property exceptions are turned into
    // false; any other exception passes to the caller.
    if (!P || !P->Writer) return false;
    try {
        Write();
        return true;
    } catch (const EPropertyError&) {
        return false;
    } catch (const EPropertyConvertError&) {
        return false;
    }
}

// Booleans and enumerations count as ordinal here, so ReadOnly and BorderStyle are written through
// this helper as 0 or 1 and as enumeration values.
bool SetOrd(TObject* Instance, std::u16string_view Name, Int64 Value) {
    const TPropInfo* P = Prop(Instance, Name);
    return P && IsOrdinalKind(KindOf(P)) && Written(P, [&] { SetOrdProp(Instance, P, Value); });
}

bool SetObj(TObject* Instance, std::u16string_view Name, TObject* Value) {
    const TPropInfo* P = Prop(Instance, Name);
    return P && KindOf(P) == tkClass && Written(P, [&] { SetObjectProp(Instance, P, Value); });
}

bool SetAnyStr(TObject* Instance, std::u16string_view Name, const String& Value) {
    const TPropInfo* P = Prop(Instance, Name);
    return P && IsStringKind(KindOf(P)) && Written(P, [&] { SetStrProp(Instance, P, Value); });
}

bool IsWindowed(const TObject* Control) {
    return dynamic_cast<const TWinControl*>(Control) != nullptr;
}

// Only the immediate parent is tested, by class name, and that includes its descendants.
bool ParentInherits(const TControl* Control, const String& Name) {
    return Control && Control->Parent() && daIsKindOf(Control->Parent(), Name);
}

} // namespace

// ---- Class tests ---------------------------------------------------------------------------------

bool daClassInheritsFrom(TClass AClass, const String& Name) {
    // Walks from the class itself up to the root, comparing each class name with daSameText. A
    // class therefore matches its own name and the name of any ancestor.
    for (TClass C = AClass; C; C = C->ClassParent())
        if (daSameText(C->ClassName(), Name)) return true;
    return false;
}

bool daIsKindOf(const TObject* Component, const String& Name) {
    return Component && daClassInheritsFrom(Component->ClassType(), Name);
}

// True for any of the four named data set classes or a descendant of one. A null component gives
// false.
bool daIsLibraryDataSet(const TObject* Component) {
    for (const char16_t* Name : {u"TdaTable", u"TdaQuery", u"TdaQBE", u"TdaStoreProc"})
        if (daIsKindOf(Component, Name)) return true;
    return false;
}

bool daParentIsGrid(const TControl* Control) {
    return HostGridOf(Control) != nullptr;
}
bool daParentIsInspector(const TControl* Control) {
    return ParentInherits(Control, u"TdaDataInspector");
}
bool daIsPaintCopyState(const TControlState& State) {
    return State.Contains(csPaintCopy);
}
// Both conditions must hold: the control's parent is a grid, and the control is in the csPaintCopy
// state.
bool daIsGridPaintCopy(const TControl* Control) {
    return daParentIsGrid(Control) && daIsPaintCopyState(Control->ControlState());
}
bool daIsInspectorPaintCopy(const TControl* Edit) {
    return daParentIsInspector(Edit) && daIsPaintCopyState(Edit->ControlState());
}

// ---- Reading -------------------------------------------------------------------------------------

void daGetOnInvalidValue(TObject* DataSet, TMethod& Event) {
    // Event becomes an empty TMethod when the property is missing or holds no handler, so the
    // caller can test it without first clearing it.
    TMethod M;
    Event = EventOf(DataSet, u"OnInvalidValue", M) && M.Assigned() ? M : TMethod();
}
// True only when a handler was actually called. A null field, a field without a data set, or a
// data set without an assigned handler gives false.
bool daCallOnInvalidValue(TField* Field) {
    TDataSet* DataSet = Field ? Field->DataSet() : nullptr;
    if (!DataSet) return false;
    TMethod M;
    daGetOnInvalidValue(DataSet, M);
    const auto Handler = M.As<TdaInvalidValueEvent>();
    if (!Handler) return false;
    Handler(DataSet, Field);
    return true;
}
void daGetOnPerformCustomSearch(TObject* Component, TMethod& Event) {
    TMethod M;
    Event = EventOf(Component, u"OnPerformCustomSearch", M) && M.Assigned() ? M : TMethod();
}
// Unlike the two readers above, this leaves Event as the caller passed it when the property is
// missing or unreadable.
void daGetOnCalcCellColors(TObject* Control, TMethod& Event) {
    EventOf(Control, u"OnCalcCellColors", Event);
}
TStrings* daGetPictureMasks(TObject* Component) {
    return StringsOf(Component, u"PictureMasks");
}
TStrings* daGetRegexMasks(TObject* Grid) {
    return StringsOf(Grid, u"RegexMasks");
}
TStrings* daGetControlType(TObject* Component) {
    return StringsOf(Component, u"ControlType");
}
TStrings* daGetLookupFields(TObject* DataSet) {
    return StringsOf(DataSet, u"LookupFields");
}
TStrings* daGetLookupLinks(TObject* DataSet) {
    return StringsOf(DataSet, u"LookupLinks");
}
int daGetCursorLocation(TObject* DataSet) {
    return static_cast<int>(OrdOf(DataSet, u"CursorLocation", 0));
}
// A missing property reads as true (the default 1).
bool daGetControlInfoInDataSet(TObject* Component) {
    return OrdOf(Component, u"ControlInfoInDataSet", 1) != 0;
}
// A missing property reads as true, as with ControlInfoInDataSet.
bool daGetPictureMaskFromDataSet(TObject* Component) {
    return OrdOf(Component, u"PictureMaskFromDataSet", 1) != 0;
}
void daGetDatabaseName(TObject* DataSet, String& Text) {
    Text = StrOf(DataSet, u"DatabaseName");
}
TObject* daGetConnection(TObject* DataSet) {
    return ObjOf(DataSet, u"Connection");
}
bool daHasDatabaseProperty(TObject* DataSet) {
    return Prop(DataSet, u"Database") != nullptr;
}
void daGetConnectionString(TObject* DataSet, String& Text) {
    Text = StrOf(DataSet, u"ConnectionString");
}
TObject* daGetDataBaseObject(TObject* DataSet) {
    return ObjOf(DataSet, u"DataBase");
}
// When AlwaysTransparent exists, it alone decides, even if it is false. Only when it is missing is
// Transparent consulted. If neither exists, the result is false.
bool daIsTransparent(TObject* Control) {
    if (Prop(Control, u"AlwaysTransparent")) return OrdOf(Control, u"AlwaysTransparent", 0) != 0;
    return OrdOf(Control, u"Transparent", 0) != 0;
}
void daGetTableName(TObject* DataSet, String& Text) {
    Text = StrOf(DataSet, u"TableName");
}
// Only windowed controls are asked; any other object gives an empty name.
void daGetDataField(TObject* Control, String& Text) {
    Text = IsWindowed(Control) ? StrOf(Control, u"DataField") : String();
}
TObject* daGetDataSource(TObject* Component) {
    return ObjOf(Component, u"DataSource");
}
TObject* daGetDataSourceOf(TObject* Component) {
    return ObjOf(Component, u"DataSource");
}
TObject* daGetMasterSource(TObject* DataSet) {
    return ObjOf(DataSet, u"MasterSource");
}
bool daGetReadOnly(TObject* DataSet) {
    return OrdOf(DataSet, u"ReadOnly", 0) != 0;
}
// False when BorderStyle is missing or is bsNone.
bool daHasBorder(TObject* Control) {
    return Prop(Control, u"BorderStyle") &&
           OrdOf(Control, u"BorderStyle", Controls::bsNone) != Controls::bsNone;
}
bool daGetWantReturns(TObject* Control) {
    return OrdOf(Control, u"WantReturns", 0) != 0;
}
void daGetSessionName(TObject* DataSet, String& Text) {
    Text = StrOf(DataSet, u"SessionName");
}
TObject* daGetDataSetProperty(TObject* Component) {
    return ObjOf(Component, u"DataSet");
}
// Unlike the other readers, this does not require a reader. It returns true whenever the property
// is class-typed, even if the object it holds is null.
bool daGetIndexDefs(TObject* Component, TObject*& Defs) {
    Defs = nullptr;
    const TPropInfo* P = Prop(Component, u"IndexDefs");
    if (!P || KindOf(P) != tkClass) return false;
    Defs = GetObjectProp(Component, P);
    return true;
}
TParams* daGetParams(TObject* DataSet) {
    return dynamic_cast<TParams*>(ObjOf(DataSet, u"Params"));
}
Int64 daGetOrdPropByName(TObject* Control, const String& Name) {
    return OrdOf(Control, Name, 0);
}
bool daGetEditCalculated(TObject* Control) {
    return OrdOf(Control, u"EditCalculated", 0) != 0;
}
// With OnFilterOptions present, the result is the low eight bits of its value: for example, 0x103
// gives 3. Without it, a filtered data set gives 1 and any other gives 0, a null data set
// included.
int daGetOnFilterOptions(TDataSet* DataSet) {
    if (Prop(DataSet, u"OnFilterOptions"))
        return static_cast<int>(OrdOf(DataSet, u"OnFilterOptions", 0) & 0xFF);
    return DataSet && DataSet->Filtered() ? 1 : 0;
}
void daGetIndexName(TObject* DataSet, String& Text) {
    Text = StrOf(DataSet, u"IndexName");
}
// Both bracket characters are removed, so "[Last Name];City" becomes "Last Name;City".
void daGetIndexFieldNames(TObject* DataSet, String& Text) {
    String S;
    daRemoveChar(StrOf(DataSet, u"IndexFieldNames"), u'[', S);
    daRemoveChar(S, u']', Text);
}
TObject* daGetControllerList(TObject* Controller) {
    return ObjOf(Controller, u"ControlList");
}

// ---- Writing -------------------------------------------------------------------------------------

bool daSetCursorLocation(TObject* Component, int Value) {
    return SetOrd(Component, u"CursorLocation", Value);
}
bool daSetMaxRecords(TObject* Component, int Value) {
    return SetOrd(Component, u"MaxRecords", Value);
}
bool daSetDatabaseObject(TObject* Component, TObject* Object) {
    return SetObj(Component, u"Database", Object);
}
// Non-windowed controls are refused without touching their properties.
bool daSetDataSource(TObject* Control, TObject* DataSource) {
    return IsWindowed(Control) && SetObj(Control, u"DataSource", DataSource);
}
bool daSetDataField(TObject* Control, const String& Name) {
    return IsWindowed(Control) && daSetStrPropByName(Control, u"DataField", Name);
}
bool daSetOrdPropByName(TObject* Control, const String& Name, Int64 Value) {
    return SetOrd(Control, Name, Value);
}
bool daSetReadOnly(TObject* Component, bool Value) {
    return SetOrd(Component, u"ReadOnly", Value);
}
// True selects bsSingle and false selects bsNone.
bool daSetBorderStyle(TObject* Control, bool Single) {
    return SetOrd(Control, u"BorderStyle", Single ? Controls::bsSingle : Controls::bsNone);
}
bool daSetConnection(TObject* Component, TObject* Object) {
    return SetObj(Component, u"Connection", Object);
}
bool daSetConnectionString(TObject* Component, const String& Text) {
    return SetAnyStr(Component, u"ConnectionString", Text);
}
bool daSetDatabaseName(TObject* Component, const String& Text) {
    return daSetStrPropByName(Component, u"DatabaseName", Text);
}
bool daSetTableName(TObject* Component, const String& Text) {
    return daSetStrPropByName(Component, u"TableName", Text);
}
bool daSetSessionName(TObject* Component, const String& Text) {
    return daSetStrPropByName(Component, u"SessionName", Text);
}
// Accepts long, wide and Unicode string properties but not tkString, which SetAnyStr does accept.
// DataField, DatabaseName, TableName, SessionName and IndexFieldNames are written through this
// function.
bool daSetStrPropByName(TObject* Component, const String& Name, const String& Text) {
    const TPropInfo* P = Prop(Component, Name);
    if (!P) return false;
    const TTypeKind K = KindOf(P);
    if (K != tkLString && K != tkWString && K != tkUString) return false;
    return Written(P, [&] { SetStrProp(Component, P, Text); });
}
bool daSetIndexName(TObject* Component, const String& Text) {
    return SetAnyStr(Component, u"IndexName", Text);
}

// For ADO tables and data sets, the names are first stripped of brackets and then re-bracketed
// only where they contain a space. For example, "Name;[City]" becomes "Name;City", and "Last
// Name;City" becomes "[Last Name];City". Other data sets get Names unchanged.
bool daSetIndexFieldNames(TObject* DataSet, const String& Names) {
    String Value = Names;
    if (DataSet && (daIsKindOf(DataSet, u"TADOTable") || daIsKindOf(DataSet, u"TADODataSet"))) {
        String Plain, S;
        daRemoveChar(Names, u'[', S);
        daRemoveChar(S, u']', Plain);
        TStringList List;
        daSplitToList(Plain, u';', &List);
        Value.clear();
        for (int I = 0; I < List.Count(); ++I) {
            const String Name = List.Strings(I);
            if (I > 0) Value += u';';
            Value += daCharInText(u' ', Name) ? u"[" + Name + u"]" : Name;
        }
    }
    return daSetStrPropByName(DataSet, u"IndexFieldNames", Value);
}

// The parameters are copied into the data set's own Params object through Assign. False when the
// property is missing, is not class-typed, or holds no TPersistent.
bool daAssignParams(TObject* DataSet, TParams* Params) {
    const TPropInfo* P = Prop(DataSet, u"Params");
    if (!P || KindOf(P) != tkClass) return false;
    auto* Target = dynamic_cast<TPersistent*>(GetObjectProp(DataSet, P));
    if (!Target) return false;
    Target->Assign(Params);
    return true;
}

// For a TSimpleDataSet, the property is looked up on its inner DataSet object instead. If that
// object is null, the lookup fails and the result is false.
bool daSetStringsProp(TObject* DataSet, TStrings* Lines, const String& Name) {
    TObject* Target = DataSet;
    if (daIsKindOf(DataSet, u"TSimpleDataSet")) Target = ObjOf(DataSet, u"DataSet");
    const TPropInfo* P = Prop(Target, Name);
    if (!P || !Lines) return false;
    TStringList Copy;
    Copy.Assign(Lines);
    // A string-typed property gets the lines joined with CRLF: "a" and "b" become "a\r\nb", with
    // no trailing break.
    if (IsStringKind(KindOf(P))) {
        String Joined;
        for (int I = 0; I < Copy.Count(); ++I)
            Joined += (I ? u"\r\n" : u"") + Copy.Strings(I);
        Written(P, [&] { SetStrProp(Target, P, Joined); });
        return false;
    }
    if (KindOf(P) != tkClass) return false;
    // The setter copies the lines; the copy here goes when the call returns.
    return Written(P, [&] { SetObjectProp(Target, P, &Copy); });
}

// The std::function is wrapped in a TMethod and stored as the OnFilter event.
bool daSetOnFilter(TObject* DataSet, const std::function<void(TDataSet* DataSet, bool& Accept)>& Handler) {
    const TPropInfo* P = Prop(DataSet, u"OnFilter");
    // A handler of another form is refused by the writer, and so not written.
    return P && KindOf(P) == tkMethod && Written(P, [&] { SetMethodProp(DataSet, P, TMethod(Handler)); });
}

// Only bit 0 of the set is changed, and the other options are kept: 6 enabled gives 7, and 7
// disabled gives 6. Nothing happens when the property is missing or is not a set.
void daSetOnFilterEnabled(TObject* DataSet, bool Enabled) {
    const TPropInfo* P = Prop(DataSet, u"OnFilterOptions");
    if (!P || KindOf(P) != tkSet) return;
    Int64 V = GetOrdProp(DataSet, P);
    V = Enabled ? (V | 1) : (V & ~Int64(1));
    Written(P, [&] { SetOrdProp(DataSet, P, V); });
}

// ---- The variable protocol --------------------------------------------------------------------------

void daGetVariable(TObject* DataSet, const String& Name, Variant& Value) {
    // Value is cleared first, so a data set without a GetVariable method leaves the caller an
    // empty Variant rather than a stale one.
    Value = Variant();
    if (auto F = MethodCode<void(TObject*, const String&, Variant&)>(DataSet, u"GetVariable"))
        F(DataSet, Name, Value);
}

void daGetVariableWithParams(TObject* DataSet, const String& Name, const Variant& Param, Variant& Value) {
    Value = Variant();
    if (auto F = MethodCode<void(TObject*, const String&, const Variant&, Variant&)>(
            DataSet, u"GetVariableWithParams"))
        F(DataSet, Name, Param, Value);
}

// Value is cleared first. Name and both arrays are passed through unchanged to the data set's
// GetVariableWithParams2 method when MethodCode finds it.
void daGetVariableWithParams2(TObject* DataSet, const String& Name, const TVariantArray& Values,
                              Variant& Value, const TVariantArray& Values2) {
    Value = Variant();
    if (auto F =
            MethodCode<void(TObject*, const String&, const TVariantArray&, Variant&, const TVariantArray&)>(
                DataSet, u"GetVariableWithParams2"))
        F(DataSet, Name, Values, Value, Values2);
}

// Null when the data set publishes no GetVariableObject method.
TObject* daGetVariableObject(TObject* DataSet, const String& Name, const Variant& Param) {
    auto F = MethodCode<TObject*(TObject*, const String&, const Variant&)>(DataSet, u"GetVariableObject");
    return F ? F(DataSet, Name, Param) : nullptr;
}

void daSetVariable(TObject* DataSet, const String& Name, const Variant& Value) {
    if (auto F = MethodCode<void(TObject*, const String&, const Variant&)>(DataSet, u"SetVariable"))
        F(DataSet, Name, Value);
}

void daSetVariableObject(TObject* DataSet, const String& Name, TObject* Object) {
    if (auto F = MethodCode<void(TObject*, const String&, TObject*)>(DataSet, u"SetVariableObject"))
        F(DataSet, Name, Object);
}

// False both when the method is missing and when it returns false, so callers cannot tell the two
// apart.
bool daCallFindRecord(TObject* DataSet, const String& Key, const String& Key2, bool Flag1, bool Flag2) {
    auto F = MethodCode<bool(TObject*, const String&, const String&, bool, bool)>(DataSet, u"daFindRecord");
    return F && F(DataSet, Key, Key2, Flag1, Flag2);
}

TParam* daCallFilterField(TObject* DataSet, const String& FieldName) {
    auto F = MethodCode<TParam*(TObject*, const String&)>(DataSet, u"daFilterField");
    return F ? F(DataSet, FieldName) : nullptr;
}

bool daCallIsValidIndexField(TObject* DataSet, const String& FieldName, bool CaseInsensitive) {
    auto F = MethodCode<bool(TObject*, const String&, bool)>(DataSet, u"MethodIsValidIndexField");
    return F && F(DataSet, FieldName, CaseInsensitive);
}

// The key search goes through GetVariableWithParams2 under the name daFindKey, with an empty
// second array. Any result other than a boolean true gives false, including the empty Variant left
// when the method is missing.
bool daCallFindKey(TObject* DataSet, const TVariantArray& KeyValues) {
    Variant Result;
    daGetVariableWithParams2(DataSet, u"daFindKey", KeyValues, Result, {});
    return Result.VarType() == varBoolean && Result.AsBoolean();
}

// True means the method was found and called, not that the cursor moved.
bool daCallGotoCurrent(TObject* DataSet, TDataSet* Other) {
    auto F = MethodCode<void(TObject*, TDataSet*)>(DataSet, u"GotoCurrent");
    if (!F) return false;
    F(DataSet, Other);
    return true;
}

// Only TdaTable and its descendants are asked; any other data set is left alone.
void daSetToIndexContainingField(TObject* DataSet, const String& FieldName) {
    if (!daIsKindOf(DataSet, u"TdaTable")) return;
    if (auto F = MethodCode<void(TObject*, const String&)>(DataSet, u"setToIndexContainingField"))
        F(DataSet, FieldName);
}

// Only the library's own data sets are asked; any other gives null.
TObject* daGetLookupTables(TObject* DataSet) {
    return daIsLibraryDataSet(DataSet) ? daGetVariableObject(DataSet, u"LookupTables", Variant()) : nullptr;
}

// A missing method leaves the Variant clear, which reads as no index fields.
bool daHasIndexFields(TObject* DataSet) {
    if (!daIsKindOf(DataSet, u"TdaTable")) return false;
    Variant V;
    daGetVariable(DataSet, u"IndexFieldCount", V);
    return !V.IsClear() && V.AsInteger() > 0;
}

bool daIsQueryTable(TObject* DataSet) {
    if (!daIsKindOf(DataSet, u"TdaTable")) return false;
    Variant V;
    daGetVariable(DataSet, u"IsQueryTable", V);
    return !V.IsClear() && V.AsBoolean();
}

// Picture is cleared first and stays empty unless the data set is a TdaTable that has the field.
// The null check inside daIsKindOf comes first, so FindField is never called on a null data set.
void daGetDBPicture(TDataSet* DataSet, const String& FieldName, String& Picture) {
    Picture.clear();
    if (!daIsKindOf(DataSet, u"TdaTable") || !DataSet->FindField(FieldName)) return;
    Variant V;
    daGetVariableWithParams(DataSet, u"GetDBPicture", FieldName, V);
    Picture = V.AsString();
}
