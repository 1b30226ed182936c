// Inspector items: the item tree, its pick lists and mapped values, the walks and lookups over
// it, and the text stream that carries a whole tree.
#include "dataaware/inspector/daInspector.h"

#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"

// ---- Pick list ---------------------------------------------------------------------------------

TdaInspectorPickList::TdaInspectorPickList()
    : FItems(std::make_unique<TStringList>()), FButtonGlyph(std::make_unique<TBitmap>()) {}

// The pick list never keeps the caller's bitmap pointer: the bitmap created in the constructor
// takes the value through Assign, so the caller still owns Value.
void TdaInspectorPickList::SetButtonGlyph(TBitmap* Value) {
    FButtonGlyph->Assign(Value);
}

// Every pick-list setting is taken from another pick list, with the items and glyph going through
// their setters. Any other kind of source is handed to TPersistent::Assign.
void TdaInspectorPickList::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TdaInspectorPickList*>(Source)) {
        SetItems(S->Items());
        MapList = S->MapList;
        Style = S->Style;
        ShowMatchText = S->ShowMatchText;
        AllowClearKey = S->AllowClearKey;
        ButtonStyle = S->ButtonStyle;
        DisplayAsCheckbox = S->DisplayAsCheckbox;
        SetButtonGlyph(S->ButtonGlyph());
        ButtonWidth = S->ButtonWidth;
        return;
    }
    TPersistent::Assign(Source);
}

// A line holds the display text and then, after a tab, the stored value. Display is the first
// tab-delimited token. Value is cleared first, so when the token read leaves Pos at zero or below
// the line yields an empty value.
void TdaInspectorPickList::LineParts(int Index, String& Display, String& Value) const {
    const String Line = FItems->Strings(Index);
    int Pos = 1;
    daNextToken(Line, u"\t", Pos, Display);
    Value.clear();
    if (Pos > 0) daNextToken(Line, u"\t", Pos, Value);
}

// ---- Field link --------------------------------------------------------------------------------

void TdaInspectorFieldDataLink::DataSetChanged() {
    // The base link is notified first. The inspector is then asked to refresh only when this item
    // is the active one and the item is bound to a data source other than the inspector's own
    // link's source.
    TFieldDataLink::DataSetChanged();
    TdaDataInspector* I = InspectorItem ? InspectorItem->Inspector() : nullptr;
    if (I && I->ActiveItem() == InspectorItem && I->DataLink()->DataSource() != DataSource())
        I->DataChanged();
}

// ---- Item --------------------------------------------------------------------------------------

TdaInspectorItem::TdaInspectorItem(TCollection* ACollection) : TCollectionItem(ACollection) {
    // The owning collection supplies the control and the parent item. The item then builds its own
    // child collection with the same control and itself as parent, so Level and GetNamePath can
    // climb FParentItem. The data-link hooks and the ItemsChanged notice are set up only when the
    // control is a TdaDataInspector. For the stream component's collection, the item gets no
    // hooks.
    auto* Owner = dynamic_cast<TdaInspectorCollection*>(ACollection);
    TComponent* C = Owner ? Owner->Control() : nullptr;
    FParentItem = Owner ? Owner->ParentItem() : nullptr;
    FItems = std::make_unique<TdaInspectorCollection>(C, this);
    FPickList = std::make_unique<TdaInspectorPickList>();
    FPicture = std::make_unique<TdaDBPicture>(nullptr);
    FDataLink = std::make_unique<TdaInspectorFieldDataLink>();
    FDataLink->InspectorItem = this;
    if (auto* I = dynamic_cast<TdaDataInspector*>(C)) {
        FDataLink->OnDataChange = [I] { I->Invalidate(); };
        FDataLink->OnUpdateData = [I] { I->DataLink()->DoUpdateData(); };
        I->ItemsChanged();
    }
}

// Children and the data link are released before the inspector is told anything. While the
// inspector is being destroyed, no notice is sent. Otherwise a stale FLastActiveItem pointing at
// this item is cleared, so the inspector does not keep a pointer to a freed item.
TdaInspectorItem::~TdaInspectorItem() {
    FItems.reset();
    FDataLink.reset();
    if (TdaDataInspector* I = Inspector();
        I && !I->ComponentState().Contains(csDestroying) && !I->FDestroying) {
        if (I->FLastActiveItem == this) I->FLastActiveItem = nullptr;
        I->ItemsChanged();
        I->Invalidate();
    }
}

// This is null when the item sits in a collection that is not a TdaInspectorCollection.
TComponent* TdaInspectorItem::Control() const {
    auto* C = dynamic_cast<TdaInspectorCollection*>(Collection());
    return C ? C->Control() : nullptr;
}

TdaDataInspector* TdaInspectorItem::Inspector() const {
    return dynamic_cast<TdaDataInspector*>(Control());
}

// Level counts ancestors through FParentItem. A top-level item is 0, and a grandchild of a
// top-level item is 2.
int TdaInspectorItem::Level() const {
    int L = 0;
    for (auto* P = FParentItem; P; P = P->FParentItem)
        ++L;
    return L;
}

// Only some properties are copied. Alignment, Options, WordWrap, TabStop, Enabled, the Picture,
// both CustomControl flags, DisableDefaultEditor and the item's DataSource are left as they were.
// The pick list is copied last.
void TdaInspectorItem::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TdaInspectorItem*>(Source);
    if (!S) {
        TCollectionItem::Assign(Source);
        return;
    }
    SetEditText(S->EditText());
    SetCaption(S->Caption());
    SetCellHeight(S->CellHeight());
    ReadOnly = S->ReadOnly;
    SetCustomControl(S->CustomControl());
    SetDataField(S->DataField());
    Resizeable = S->Resizeable;
    SetVisible(S->Visible());
    Tag = S->Tag;
    TagString = S->TagString;
    SetExpanded(S->Expanded());
    // The children are replaced only when the source has some, so assigning from a childless item
    // keeps this item's existing children.
    if (S->Items()->Count() > 0) SetItems(S->Items());
    SetPickList(S->PickList());
}

void TdaInspectorItem::SetItems(TdaInspectorCollection* Value) {
    FItems->Assign(Value);
}

// The path is built from this item outward by prepending each level. Take a second child (index 1)
// of top item 0 on a control named Insp1: Path becomes "Items[1]", then "Items[0]Items[1]", and
// the result is "Insp1.Items[0]Items[1]". Without a control, the result starts with the dot.
String TdaInspectorItem::GetNamePath() const {
    String Path;
    for (const TdaInspectorItem* I = this; I; I = I->FParentItem)
        Path = u"Items[" + IntToStr(I->Index()) + u"]" + Path;
    TComponent* C = Control();
    return (C ? C->Name() : String()) + u"." + Path;
}

// For an item at index 3 with no caption, this gives "3 - <InspectorItem>".
String TdaInspectorItem::GetDisplayName() const {
    return IntToStr(Index()) + u" - " + (FCaption.empty() ? String(u"<InspectorItem>") : FCaption);
}

// The item's own link source wins. Otherwise the item follows the inspector's source, and the
// result is null when neither exists.
TDataSource* TdaInspectorItem::DataSource() const {
    if (FDataLink->DataSource()) return FDataLink->DataSource();
    if (TdaDataInspector* I = Inspector()) return I->DataSource();
    return nullptr;
}

void TdaInspectorItem::SetDataSource(TDataSource* Value) {
    TdaDataInspector* I = Inspector();
    // The inspector's own source is kept as none, so the item follows later changes of it.
    if (I && Value == I->DataSource()) Value = nullptr;
    FDataLink->SetDataSource(Value);
}

// When the item has its own data source, the link's field name is reported. Otherwise the stored
// FDataField is reported. SetDataField writes both values.
String TdaInspectorItem::DataField() const {
    return FDataLink->DataSource() ? FDataLink->FieldName() : FDataField;
}

void TdaInspectorItem::SetDataField(const String& Value) {
    FDataField = Value;
    FDataLink->SetFieldName(Value);
}

// This is null when there is no source, the source has no dataset, the field name is empty, or the
// dataset has no such field.
TField* TdaInspectorItem::Field() const {
    TDataSource* S = DataSource();
    if (!S || !S->DataSet()) return nullptr;
    const String F = DataField();
    return F.empty() ? nullptr : S->DataSet()->FindField(F);
}

void TdaInspectorItem::SetCaption(const String& Value) {
    FCaption = Value;
}

// Each of these setters returns early on an unchanged value, so re-applying the same value causes
// no refresh. A new cell height refreshes only this item.
void TdaInspectorItem::SetCellHeight(int Value) {
    if (Value == FCellHeight) return;
    FCellHeight = Value;
    if (TdaDataInspector* I = Inspector()) I->RefreshItem(this);
}

void TdaInspectorItem::SetVisible(bool Value) {
    if (Value == FVisible) return;
    // Visibility changes re-run ApplySettings over the whole inspector, not just this item.
    FVisible = Value;
    if (TdaDataInspector* I = Inspector()) I->ApplySettings();
}

void TdaInspectorItem::SetExpanded(bool Value) {
    if (Value == FExpanded) return;
    FExpanded = Value;
    if (TdaDataInspector* I = Inspector()) I->ApplySettings();
}

// The inspector cannot be its own item's control. Everything below the change test runs only when
// the control really changes. The assignment, FreeNotification and the repaint still run even when
// Value equals the current control.
void TdaInspectorItem::SetCustomControl(TWinControl* Value) {
    TdaDataInspector* I = Inspector();
    if (I && Value == I) return;
    if (Value != FCustomControl) {
        if (Value) {
            // Shown through the inspector's cell only, never on its own in a form being designed.
            Value->SetControlStyle(Value->ControlStyle().Include(csNoDesignVisible));
            Value->SetVisible(false);
            // The new control is bound as an edit control only when the item has an inspector and
            // resolves some data source.
            if (I && DataSource()) I->BindEditControl(Value, this);
        } else if (FCustomControl) {
            FCustomControl->SetControlStyle(FCustomControl->ControlStyle().Exclude(csNoDesignVisible));
        }
        // If the old control is currently shown as the inspector's custom editor, it is hidden
        // before being replaced.
        if (FCustomControl && I && I->FCustomEdit == FCustomControl) I->HideCustomEdit();
        // A control let go goes back to its form: it no longer lives hidden in the inspector.
        if (!Value && FCustomControl && I && FCustomControl->Parent() == I)
            if (TCustomForm* Form = GetParentForm(I)) FCustomControl->SetParent(Form);
    }
    FCustomControl = Value;
    // FreeNotification lets the inspector learn when the control is freed elsewhere.
    if (I && Value) Value->FreeNotification(I);
    // While the collection is inside a BeginUpdate, repainting is skipped. Otherwise pending
    // paints are flushed, the inspector is invalidated, and it is painted again at once.
    if (I && Collection() && Collection()->UpdateCount() == 0) {
        I->Update();
        I->Invalidate();
        I->Update();
    }
}

// A bound item shows its field's text. An unbound item shows the stored edit text.
String TdaInspectorItem::ItemText() const {
    if (TField* F = Field()) return F->Text();
    return FEditText;
}

// With MapList on, the first line whose value part equals RawValue exactly (case counts) gives its
// display part. With lines "Yes\tY" and "No\tN", "N" gives "No", and "X" matches nothing, so the
// result is empty.
String TdaInspectorItem::GetMappedDisplayText(const String& RawValue) const {
    if (!FPickList->MapList) return RawValue;
    for (int L = 0; L < FPickList->Items()->Count(); ++L) {
        String D, V;
        FPickList->LineParts(L, D, V);
        if (V == RawValue) return D;
    }
    return String();
}

// This maps a display text back to its stored value, matching display parts without regard to
// case, and the first match wins. With "Yes\tY", typing "yes" stores "Y". If nothing matches,
// FEditText stays as it was, but the editor below still receives S.
void TdaInspectorItem::WriteDisplayText(const String& S) {
    const String Old = FEditText;
    if (FPickList->MapList) {
        for (int L = 0; L < FPickList->Items()->Count(); ++L) {
            String D, V;
            FPickList->LineParts(L, D, V);
            if (SameText(D, S)) {
                SetEditText(V);
                break;
            }
        }
    } else {
        SetEditText(S);
    }
    TdaDataInspector* I = Inspector();
    // The visible editor receives the display text S, not the mapped value. The custom edit takes
    // precedence over the in-place editor.
    if (I && I->ActiveItem() == this) {
        if (I->FCustomEdit)
            I->FCustomEdit->SetText(S);
        else if (I->UsesDefaultEditor() && I->InplaceEditor())
            I->InplaceEditor()->SetText(S);
    }
    // ItemChanged fires only when the stored text really changed. It also needs an inspector,
    // because ItemChanged asserts that one exists.
    if (I && FEditText != Old) ItemChanged();
}

bool TdaInspectorItem::Checked() const {
    return FPickList->Items()->Count() > 0 && ItemText() == FPickList->Items()->Strings(0);
}

// With fewer than two pick lines there is no unchecked value, so nothing happens.
void TdaInspectorItem::SetChecked(bool Value) {
    TStrings* L = FPickList->Items();
    if (L->Count() < 2) return;
    const String& Line = L->Strings(Value ? 0 : 1);
    if (TField* F = Field()) {
        TdaDataInspector* I = Inspector();
        // This item's value is asked about, whichever row is current: read-only stays so on this
        // road too, and the check puts the dataset into edit state.
        if (!I || !I->CanModifyItem(this)) return;
        // The field's text is read back after setting it, so EditText holds the field's own
        // rendering of the line.
        F->SetText(Line);
        SetEditText(F->Text());
    } else {
        SetEditText(Line);
    }
}

// There is a button when the pick list has lines and is not drawn as a checkbox, or when an
// OnEditButtonClick handler is set.
bool TdaInspectorItem::HasEditButton() const {
    return (!FPickList->DisplayAsCheckbox && FPickList->Items()->Count() > 0) ||
           static_cast<bool>(OnEditButtonClick);
}

// The item's own handler runs before the inspector's DoItemChanged. Both receive the stored text,
// which is the mapped value rather than the display text.
void TdaInspectorItem::ItemChanged() {
    TdaDataInspector* I = Inspector();
    ASSERT(I);
    if (OnItemChanged) OnItemChanged(I, this, FEditText);
    I->DoItemChanged(this, FEditText);
}

// ---- Walks -------------------------------------------------------------------------------------

TdaInspectorItem* TdaInspectorItem::GetFirstChild(bool VisibleItemsOnly, bool ExpandedOnly) const {
    // With ExpandedOnly, a collapsed item reports no children. Hidden children are skipped only
    // when VisibleItemsOnly is set. The child found is not tested for its own expansion.
    if (ExpandedOnly && !FExpanded) return nullptr;
    for (int I = 0; I < FItems->Count(); ++I)
        if (!VisibleItemsOnly || (*FItems)[I]->Visible()) return (*FItems)[I];
    return nullptr;
}

// Only a direct child is returned, never a deeper descendant.
TdaInspectorItem* TdaInspectorItem::GetLastChild(bool VisibleItemsOnly, bool ExpandedOnly) const {
    if (ExpandedOnly && !FExpanded) return nullptr;
    for (int I = FItems->Count() - 1; I >= 0; --I)
        if (!VisibleItemsOnly || (*FItems)[I]->Visible()) return (*FItems)[I];
    return nullptr;
}

// The scan runs forward within the owning collection. An item without a collection has no
// siblings.
TdaInspectorItem* TdaInspectorItem::GetNextSibling(bool VisibleItemsOnly) const {
    TCollection* C = Collection();
    for (int I = Index() + 1; C && I < C->Count(); ++I) {
        auto* Item = static_cast<TdaInspectorItem*>(C->Items(I));
        if (!VisibleItemsOnly || Item->Visible()) return Item;
    }
    return nullptr;
}

TdaInspectorItem* TdaInspectorItem::GetPriorSibling(bool VisibleItemsOnly) const {
    TCollection* C = Collection();
    for (int I = Index() - 1; C && I >= 0; --I) {
        auto* Item = static_cast<TdaInspectorItem*>(C->Items(I));
        if (!VisibleItemsOnly || Item->Visible()) return Item;
    }
    return nullptr;
}

// This is a pre-order step: first child, else the nearest next sibling of this item or of any
// ancestor. In A(A1,A2),B, A2 has no child and no next sibling, so the climb reaches A, whose next
// sibling B is returned. At the last item the result is null.
TdaInspectorItem* TdaInspectorItem::GetNext(bool VisibleItemsOnly, bool ExpandedOnly) const {
    if (auto* C = GetFirstChild(VisibleItemsOnly, ExpandedOnly)) return C;
    for (const TdaInspectorItem* I = this; I; I = I->FParentItem)
        if (auto* S = I->GetNextSibling(VisibleItemsOnly)) return S;
    return nullptr;
}

// Stepping back goes to the prior sibling's last direct child, one level down only, or to the
// sibling itself if it has none. Without a prior sibling, the result is the parent. In
// A(A1(A1a)),B, stepping back from B gives A1, or A when A is collapsed and ExpandedOnly is set.
TdaInspectorItem* TdaInspectorItem::GetPrior(bool VisibleItemsOnly, bool ExpandedOnly) const {
    if (auto* S = GetPriorSibling(VisibleItemsOnly)) {
        if (auto* L = S->GetLastChild(VisibleItemsOnly, ExpandedOnly)) return L;
        return S;
    }
    return FParentItem;
}

// Expansion is ignored here: a collapsed item with a visible child still counts.
bool TdaInspectorItem::HaveVisibleItem() const {
    return GetFirstChild(true, false) != nullptr;
}

// ---- Collection ----------------------------------------------------------------------------------

TdaInspectorCollection::TdaInspectorCollection(TComponent* AControl, TdaInspectorItem* AParentItem)
    : TCollection(TCollectionItemClass::Of<TdaInspectorItem>()), FControl(AControl),
      FParentItem(AParentItem) {}

namespace {

// The stream is lines of text: "item", then "<Property>=<value>" for each property that differs
// from its default (texts escaped), then the children between "items" and "end", then "end".
const char16_t* const StreamHeader = u"object TdaCollectionStreamComponent";

// Backslashes are doubled, and CR, LF and tab become backslash-r, -n and -t. A value therefore
// never spans lines or holds a raw tab, and Unescape can reverse it unambiguously.
String Escape(const String& S) {
    String R;
    for (Char C : S) {
        if (C == u'\\')
            R += u"\\\\";
        else if (C == u'\n')
            R += u"\\n";
        else if (C == u'\r')
            R += u"\\r";
        else if (C == u'\t')
            R += u"\\t";
        else
            R += C;
    }
    return R;
}

// A backslash takes the next character: n, r and t give control characters, and any other
// character, a backslash included, is kept as it is. A lone backslash at the very end is kept.
String Unescape(const String& S) {
    String R;
    for (std::size_t I = 0; I < S.size(); ++I) {
        if (S[I] == u'\\' && I + 1 < S.size()) {
            const Char N = S[++I];
            R += N == u'n' ? u'\n' : N == u'r' ? u'\r' : N == u't' ? u'\t' : N;
        } else {
            R += S[I];
        }
    }
    return R;
}

// A glyph travels as the hexadecimal digits of its bitmap file.
String GlyphToHex(TBitmap* Glyph) {
    // The bitmap is saved into memory, and each byte becomes two upper-case digits, high half
    // first. A 3-byte file gives 6 characters.
    TMemoryStream M;
    Glyph->SaveToStream(&M);
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    String R;
    R.reserve(static_cast<std::size_t>(M.Size()) * 2);
    for (Int64 I = 0; I < M.Size(); ++I) {
        R += Digits[M.Memory()[I] >> 4];
        R += Digits[M.Memory()[I] & 15];
    }
    return R;
}

// Lower-case digits are accepted as well. An odd length or any other character raises EReadError
// during decoding, before the glyph is loaded, so a bad value leaves the glyph unchanged.
void GlyphFromHex(const String& Hex, TBitmap* Glyph) {
    auto Nibble = [&](char16_t C) -> int {
        if (C >= u'0' && C <= u'9') return C - u'0';
        if (C >= u'A' && C <= u'F') return C - u'A' + 10;
        if (C >= u'a' && C <= u'f') return C - u'a' + 10;
        throw EReadError(u"Invalid inspector item stream: PickList.ButtonGlyph");
    };
    if (Hex.size() % 2) throw EReadError(u"Invalid inspector item stream: PickList.ButtonGlyph");
    TMemoryStream M;
    M.SetSize(static_cast<Int64>(Hex.size() / 2));
    for (std::size_t I = 0; I < Hex.size(); I += 2)
        M.Memory()[I / 2] = static_cast<Byte>(Nibble(Hex[I]) << 4 | Nibble(Hex[I + 1]));
    // The stream is rewound so the bitmap loads from its first byte.
    M.Seek(0, soFromBeginning);
    Glyph->LoadFromStream(&M);
}

// Each level is indented by twice Depth spaces and its properties by two more. The top call uses
// Depth 1, so "  item" has properties at four spaces and children at six. Apart from WordWrap,
// only values that differ from the published defaults are written, and strings are escaped.
void WriteItems(TdaInspectorCollection* Items, int Depth, String& Out) {
    const String Pad(static_cast<std::size_t>(Depth) * 2, u' ');
    for (int I = 0; I < Items->Count(); ++I) {
        TdaInspectorItem* It = (*Items)[I];
        Out += Pad + u"item\n";
        auto Put = [&](const String& Name, const String& Value) {
            Out += Pad + u"  " + Name + u"=" + Value + u"\n";
        };
        if (!It->DataField().empty()) Put(u"DataField", Escape(It->DataField()));
        if (!It->Caption().empty()) Put(u"Caption", Escape(It->Caption()));
        if (It->CellHeight()) Put(u"CellHeight", IntToStr(It->CellHeight()));
        if (!It->EditText().empty()) Put(u"EditText", Escape(It->EditText()));
        if (It->Alignment != taLeftJustify) Put(u"Alignment", IntToStr(It->Alignment));
        if (It->ReadOnly) Put(u"ReadOnly", u"1");
        // A control is written by its name, as a form writes a reference to another component.
        if (It->CustomControl() && !It->CustomControl()->Name().empty())
            Put(u"CustomControl", Escape(It->CustomControl()->Name()));
        if (!It->CustomControlAlwaysPaints) Put(u"CustomControlAlwaysPaints", u"0");
        if (It->CustomControlHighlight) Put(u"CustomControlHighlight", u"1");
        if (It->Expanded()) Put(u"Expanded", u"1");
        TdaInspectorPickList* P = It->PickList();
        // Each pick line gets its own repeated "PickList.Items" entry. The reader appends them in
        // turn, so their order survives.
        for (int L = 0; L < P->Items()->Count(); ++L)
            Put(u"PickList.Items", Escape(P->Items()->Strings(L)));
        if (P->MapList) Put(u"PickList.MapList", u"1");
        if (P->Style != csDropDown) Put(u"PickList.Style", IntToStr(P->Style));
        if (!P->ShowMatchText) Put(u"PickList.ShowMatchText", u"0");
        if (P->AllowClearKey) Put(u"PickList.AllowClearKey", u"1");
        if (P->ButtonStyle != cbsDownArrow) Put(u"PickList.ButtonStyle", IntToStr(P->ButtonStyle));
        if (P->DisplayAsCheckbox) Put(u"PickList.DisplayAsCheckbox", u"1");
        if (!P->ButtonGlyph()->Empty()) Put(u"PickList.ButtonGlyph", GlyphToHex(P->ButtonGlyph()));
        if (P->ButtonWidth) Put(u"PickList.ButtonWidth", IntToStr(P->ButtonWidth));
        TdaDBPicture* Pic = It->Picture();
        // The switch goes first: reading it back decides whether the other flags are the item's own.
        if (!Pic->PictureMaskFromDataSet()) Put(u"Picture.PictureMaskFromDataSet", u"0");
        if (!Pic->PictureMask().empty()) Put(u"Picture.PictureMask", Escape(Pic->PictureMask()));
        if (!Pic->AutoFill()) Put(u"Picture.AutoFill", u"0");
        if (Pic->AllowInvalidExit()) Put(u"Picture.AllowInvalidExit", u"1");
        if (It->Resizeable) Put(u"Resizeable", u"1");
        if (!It->Visible()) Put(u"Visible", u"0");
        if (It->Tag) Put(u"Tag", IntToStr(It->Tag));
        if (!It->TagString.empty()) Put(u"TagString", Escape(It->TagString));
        if (!It->TabStop) Put(u"TabStop", u"0");
        if (It->Options != TdaInspectorItemOptions{iioAutoDateTimePicker})
            Put(u"Options", IntToStr(It->Options.ToInt()));
        // WordWrap is written on every item whatever its value, matching its publishing without a
        // default.
        Put(u"WordWrap", It->WordWrap ? u"1" : u"0");
        if (It->DisableDefaultEditor) Put(u"DisableDefaultEditor", u"1");
        if (!It->Enabled) Put(u"Enabled", u"0");
        // A child block is written only for items that have children, and it nests inside the item
        // before its "end".
        if (It->Items()->Count() > 0) {
            Out += Pad + u"  items\n";
            WriteItems(It->Items(), Depth + 2, Out);
            Out += Pad + u"  end\n";
        }
        Out += Pad + u"end\n";
    }
}

// A line without its indentation and a line end's CR: a value keeps its own blanks, so that
// "COM3 " and "  " come back as they were written.
String Unindented(const String& Line) {
    // TrimLeft removes only the indentation. A single trailing CR from a CR-LF line end is then
    // removed.
    String S = TrimLeft(Line);
    if (!S.empty() && S.back() == u'\r') S.pop_back();
    return S;
}

// Reads the items up to the "end" that closes the enclosing level (or the end of the text). A
// control's name is looked up among the components of Root; without a Root, or with no windowed
// control of that name, the item has none.
void ReadStreamItems(TdaInspectorCollection* Items, const std::vector<String>& Lines, std::size_t& L,
                     TComponent* Root) {
    while (L < Lines.size()) {
        // Blank lines between items are skipped. The first non-blank line that is neither "item"
        // nor "end" raises EReadError.
        const String Line = Trim(Lines[L++]);
        if (Line.empty()) continue;
        if (Line == u"end") return;
        if (Line != u"item") throw EReadError(u"Invalid inspector item stream: " + Line);
        TdaInspectorItem* It = Items->Add();
        while (L < Lines.size()) {
            // Property lines are read without trimming their ends, so trailing blanks in a value
            // survive. Trim is used only to recognise the keywords.
            const String P = Unindented(Lines[L]);
            if (Trim(P) == u"items") {
                // The pre-increment steps past the "items" line. The nested call then consumes
                // lines through the "end" that closes the child block and leaves L after it.
                ReadStreamItems(It->Items(), Lines, ++L, Root);
                continue;
            }
            ++L;
            if (Trim(P).empty()) continue;
            if (Trim(P) == u"end") break;
            const int Eq = Pos(u"=", P);
            // The name is the text before the first "=", and the rest is the value, so a value may
            // itself contain "=". A line with no "=" raises EReadError.
            if (Eq == 0) throw EReadError(u"Invalid inspector item stream: " + P);
            const String Name = Copy(P, 1, Eq - 1);
            const String V = Unescape(Copy(P, Eq + 1, static_cast<int>(P.size())));
            // A flag is true only for exactly "1". Any other text reads as false.
            const bool B = V == u"1";
            TdaInspectorPickList* PL = It->PickList();
            if (Name == u"DataField")
                It->SetDataField(V);
            else if (Name == u"Caption")
                It->SetCaption(V);
            else if (Name == u"CellHeight")
                It->SetCellHeight(StrToInt(V));
            else if (Name == u"EditText")
                It->SetEditText(V);
            else if (Name == u"Alignment")
                It->Alignment = static_cast<TAlignment>(StrToInt(V));
            else if (Name == u"ReadOnly")
                It->ReadOnly = B;
            else if (Name == u"CustomControl") {
                // The control is set only when a Root is given and names a windowed component.
                // Otherwise the line is dropped without an error.
                if (auto* C = Root ? dynamic_cast<TWinControl*>(Root->FindComponent(V)) : nullptr)
                    It->SetCustomControl(C);
            } else if (Name == u"CustomControlAlwaysPaints")
                It->CustomControlAlwaysPaints = B;
            else if (Name == u"CustomControlHighlight")
                It->CustomControlHighlight = B;
            else if (Name == u"Expanded")
                It->SetExpanded(B);
            else if (Name == u"PickList.Items")
                PL->Items()->Add(V);
            else if (Name == u"PickList.MapList")
                PL->MapList = B;
            else if (Name == u"PickList.Style")
                PL->Style = static_cast<TComboBoxStyle>(StrToInt(V));
            else if (Name == u"PickList.ShowMatchText")
                PL->ShowMatchText = B;
            else if (Name == u"PickList.AllowClearKey")
                PL->AllowClearKey = B;
            else if (Name == u"PickList.ButtonStyle")
                PL->ButtonStyle = static_cast<TdaComboButtonStyle>(StrToInt(V));
            else if (Name == u"PickList.DisplayAsCheckbox")
                PL->DisplayAsCheckbox = B;
            else if (Name == u"PickList.ButtonWidth")
                PL->ButtonWidth = StrToInt(V);
            else if (Name == u"PickList.ButtonGlyph")
                GlyphFromHex(V, PL->ButtonGlyph());
            else if (Name == u"Picture.PictureMaskFromDataSet")
                It->Picture()->SetPictureMaskFromDataSet(B);
            else if (Name == u"Picture.PictureMask")
                It->Picture()->SetPictureMask(V);
            else if (Name == u"Picture.AutoFill")
                It->Picture()->SetAutoFill(B);
            else if (Name == u"Picture.AllowInvalidExit")
                It->Picture()->SetAllowInvalidExit(B);
            else if (Name == u"Resizeable")
                It->Resizeable = B;
            else if (Name == u"Visible")
                It->SetVisible(B);
            else if (Name == u"Tag")
                It->Tag = StrToInt(V);
            else if (Name == u"TagString")
                It->TagString = V;
            else if (Name == u"TabStop")
                It->TabStop = B;
            else if (Name == u"Options")
                It->Options = TdaInspectorItemOptions::FromInt(StrToInt(V));
            else if (Name == u"WordWrap")
                It->WordWrap = B;
            else if (Name == u"DisableDefaultEditor")
                It->DisableDefaultEditor = B;
            else if (Name == u"Enabled")
                It->Enabled = B;
            // Unknown properties of a later version are skipped.
        }
    }
}

// EInvalidCast is raised when the collection's control is not an inspector, for instance the
// stream component's own collection.
TdaDataInspector* InspectorOf(TComponent* C) {
    auto* I = dynamic_cast<TdaDataInspector*>(C);
    if (!I) throw EInvalidCast(u"Invalid class typecast");
    return I;
}

} // namespace

// The whole tree of the inspector's items is written, whichever collection of that inspector is
// called. The text is a header line, the items at depth 1, and a closing "end", converted with
// StringToUtf8 and written at the stream's current position.
void TdaInspectorCollection::SaveToStream(TStream* Stream) {
    TdaDataInspector* I = InspectorOf(FControl);
    String Text = String(StreamHeader) + u"\n";
    WriteItems(I->Items(), 1, Text);
    Text += u"end\n";
    const AnsiString Bytes = StringToUtf8(Text);
    Stream->WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
}

void TdaInspectorCollection::LoadFromStream(TStream* Stream) {
    auto* I = dynamic_cast<TdaDataInspector*>(FControl);
    // The editor is hidden before the items it may be editing are replaced.
    if (I) I->HideEditor();
    // Only the bytes from the current position to the end are read.
    AnsiString Bytes(static_cast<std::size_t>(Stream->Size() - Stream->Position()), '\0');
    if (!Bytes.empty()) Stream->ReadBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
    std::vector<String> Lines;
    {
        const String Text = DecodeText(Bytes);
        std::size_t Start = 0;
        // Splitting is on LF alone, and the CRs left behind are removed by Trim and Unindented.
        // The loop runs to the text's size, so a last line without LF is kept. An empty stream
        // yields one empty line and fails the header check.
        for (std::size_t P = 0; P <= Text.size(); ++P)
            if (P == Text.size() || Text[P] == u'\n') {
                Lines.push_back(Text.substr(Start, P - Start));
                Start = P + 1;
            }
    }
    // The header is compared after trimming. The closing "end" after the items ends the top-level
    // ReadStreamItems call.
    if (Lines.empty() || Trim(Lines[0]) != StreamHeader) throw EReadError(u"Invalid inspector item stream");
    // Read into a stream component first: a damaged stream leaves the inspector's items alone.
    TdaCollectionStreamComponent Temp(nullptr);
    std::size_t L = 1;
    // The first pass uses no Root, so control names are not resolved here. Any EReadError from a
    // damaged stream is raised before the target is cleared.
    ReadStreamItems(Temp.Items(), Lines, L, nullptr);
    // The text is read again straight into the items: assigning items copies only some of their
    // properties, and a stream must give back everything it holds.
    TdaInspectorCollection* Target = I ? I->Items() : this;
    if (I) I->BeginUpdate();
    // The guard calls EndUpdate on every exit, including an exception during the second pass.
    TScopeExit Done([&] {
        if (I) I->EndUpdate(true);
    });
    // The old items are cleared only now, after the first pass has read the whole text.
    Target->Clear();
    L = 1;
    // Controls are the ones the inspector's owner holds, as the form that made them names them.
    ReadStreamItems(Target, Lines, L, I ? I->Owner() : nullptr);
    if (I) I->ApplySettings();
}

void TdaInspectorCollection::SaveToFile(const String& FileName) {
    TMemoryStream Bytes;
    SaveToStream(&Bytes);
    // The stream is first built in memory and then written to the file as a whole.
    Bytes.SaveToFile(FileName);
}

void TdaInspectorCollection::LoadFromFile(const String& FileName) {
    // The file is opened read-only and shared for reading only, so no writer can change it
    // mid-read.
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&F);
}

void TdaCollectionStreamComponent::Published(TPublisher<TdaCollectionStreamComponent>& P) {
    P.Property(u"Items", &TdaCollectionStreamComponent::Items,
               [](TdaCollectionStreamComponent* Self, TdaInspectorCollection* Value) {
                   // Loading goes through the collection's Assign, so each item takes only the
                   // properties TdaInspectorItem::Assign copies.
                   Self->Items()->Assign(Value);
               });
}

void TdaInspectorPickList::Published(TPublisher<TdaInspectorPickList>& P) {
    using C = TdaInspectorPickList;
    // These defaults are the same values WriteItems leaves out of the text stream.
    P.Property(u"Items", &C::Items, &C::SetItems);
    P.Property(u"MapList", &C::MapList).Default(false);
    P.Property(u"Style", &C::Style).Default(csDropDown);
    P.Property(u"ShowMatchText", &C::ShowMatchText).Default(true);
    P.Property(u"AllowClearKey", &C::AllowClearKey).Default(false);
    P.Property(u"ButtonStyle", &C::ButtonStyle).Default(cbsDownArrow);
    P.Property(u"DisplayAsCheckbox", &C::DisplayAsCheckbox).Default(false);
    P.Property(u"ButtonGlyph", &C::ButtonGlyph, &C::SetButtonGlyph);
    P.Property(u"ButtonWidth", &C::ButtonWidth).Default(0);
}

void TdaInspectorItem::Published(TPublisher<TdaInspectorItem>& P) {
    using C = TdaInspectorItem;
    // The text stream written by WriteItems carries no DataSource entry.
    P.Property(u"DataSource", &C::DataSource, &C::SetDataSource);
    P.Property(u"DataField", &C::DataField, &C::SetDataField);
    P.Property(u"Caption", &C::Caption, &C::SetCaption);
    P.Property(u"CellHeight", &C::CellHeight, &C::SetCellHeight).Default(0);
    P.Property(u"EditText", &C::EditText, &C::SetEditText);
    P.Property(u"Alignment", &C::Alignment).Default(taLeftJustify);
    P.Property(u"ReadOnly", &C::ReadOnly).Default(false);
    P.Property(u"CustomControl", &C::CustomControl, &C::SetCustomControl);
    P.Property(u"CustomControlAlwaysPaints", &C::CustomControlAlwaysPaints).Default(true);
    P.Property(u"CustomControlHighlight", &C::CustomControlHighlight).Default(false);
    P.Property(u"Expanded", &C::Expanded, &C::SetExpanded).Default(false);
    P.Property(u"PickList", &C::PickList, &C::SetPickList);
    // The picture is never replaced: the item's own picture takes the value through Assign.
    P.Property(u"Picture", &C::Picture, [](C* Self, TdaDBPicture* Value) { Self->Picture()->Assign(Value); });
    P.Property(u"Resizeable", &C::Resizeable).Default(false);
    P.Property(u"Items", &C::Items, &C::SetItems);
    P.Property(u"Visible", &C::Visible, &C::SetVisible).Default(true);
    P.Property(u"Tag", &C::Tag).Default(0);
    P.Property(u"TagString", &C::TagString);
    P.Property(u"TabStop", &C::TabStop).Default(true);
    P.Property(u"Options", &C::Options).Default(TdaInspectorItemOptions{iioAutoDateTimePicker});
    // Always stored.
    P.Property(u"WordWrap", &C::WordWrap);
    P.Property(u"DisableDefaultEditor", &C::DisableDefaultEditor).Default(false);
    P.Property(u"Enabled", &C::Enabled).Default(true);
    // Event handlers are published here but are not part of the text stream.
    P.Property(u"OnItemChanged", &C::OnItemChanged);
    P.Property(u"OnEditButtonClick", &C::OnEditButtonClick);
}

// The collection's control is the stream component itself, with no parent item. Items added to it
// therefore get no inspector hooks, and saving it through SaveToStream raises EInvalidCast.
TdaCollectionStreamComponent::TdaCollectionStreamComponent(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TdaInspectorCollection>(this, nullptr)) {}

// ---- Lookups of the inspector ----------------------------------------------------------------------

namespace {
// The search walks every item in pre-order, hidden or collapsed included, comparing without regard
// to case. The first match wins and a miss gives null. GetItemByCaption("name") finds an item
// captioned "Name".
template <class F> TdaInspectorItem* FindItem(const TdaDataInspector* I, const String& Text, F Key) {
    for (TdaInspectorItem* It = I->GetFirstChild(false); It; It = It->GetNext(false, false))
        if (SameText(Key(It), Text)) return It;
    return nullptr;
}
} // namespace

TdaInspectorItem* TdaDataInspector::GetItemByTagString(const String& Text) const {
    return FindItem(this, Text, [](TdaInspectorItem* It) { return It->TagString; });
}

TdaInspectorItem* TdaDataInspector::GetItemByCaption(const String& Text) const {
    return FindItem(this, Text, [](TdaInspectorItem* It) { return It->Caption(); });
}

TdaInspectorItem* TdaDataInspector::GetItemByFieldName(const String& Text) const {
    return FindItem(this, Text, [](TdaInspectorItem* It) { return It->DataField(); });
}

void TdaDataInspector::IterateItems(bool ExpandedOnly, void* UserData,
                                    const TdaInspectorItemCallback& Callback) const {
    // Continue is shared by every level of the walk. Once the callback clears it, each loop's
    // condition stops and the whole walk ends.
    bool Continue = true;
    std::function<void(TdaInspectorCollection*)> Walk = [&](TdaInspectorCollection* C) {
        for (int K = 0; K < C->Count() && Continue; ++K) {
            TdaInspectorItem* It = (*C)[K];
            Callback(It, UserData, Continue);
            if (!Continue) return;
            // With ExpandedOnly, children are visited only under items that are both expanded and
            // visible. The hidden or collapsed item itself is still passed to the callback.
            if (!ExpandedOnly || (It->Expanded() && It->Visible())) Walk(It->Items());
        }
    };
    Walk(FItems.get());
}

// Only top-level items are scanned, in collection order.
TdaInspectorItem* TdaDataInspector::GetFirstChild(bool VisibleItemsOnly) const {
    for (int K = 0; K < FItems->Count(); ++K)
        if (!VisibleItemsOnly || (*FItems)[K]->Visible()) return (*FItems)[K];
    return nullptr;
}

// This is true when any top-level item is visible. Children are not consulted.
bool TdaDataInspector::HaveVisibleItem() const {
    return GetFirstChild(true) != nullptr;
}
