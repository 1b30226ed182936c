// The rich edit's embedded objects: inserting one from a file, the selected object and its verbs.
#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichEdit.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ObjectDialogs.h"

namespace {
// The object the one character of Doc stands for.
const TRtfObject* ObjectOf(const TRtfDocument& Doc) {
    if (Doc.Paragraphs.size() != 1 || Doc.Paragraphs.front().Runs.size() != 1) return nullptr;
    const TRtfRun& R = Doc.Paragraphs.front().Runs.front();
    if (R.Text != String(1, RtfObjectChar) || !R.Format.Object) return nullptr;
    return R.Format.Object.Object.get();
}
} // namespace

bool TdaCustomRichEdit::InsertObjectDialog() {
    if (FOleOptions.Contains(reoDisableOLE) || GetReadOnly()) return false;
    // The one kind of object here is a file embedded whole.
    TOpenDialog Dialog(nullptr);
    Dialog.SetTitle(u"Insert Object");
    Dialog.SetFilter(u"All files (*)|*");
    if (!Dialog.Execute()) return false;
    const std::unique_ptr<TEmbeddedFile> Object = TEmbeddedFile::FromFile(Dialog.FileName());
    if (GetTextLen() == 0) BeginFieldEdit();
    const int Start = SelStart();
    TRtfCharFormat Format = SelAttributes()->Format();
    Format.Object.Object = std::make_shared<const TRtfObject>(StoreObject(*Object));
    TRtfDocument Insert;
    Insert.Paragraphs.front().Append(String(1, RtfObjectChar), Format);
    ReplaceRange(Start, Start + SelLength(), Insert, true);
    SetSelStart(Start);
    SetSelLength(1);
    return true;
}

std::unique_ptr<TEmbeddedObject> TdaCustomRichEdit::SelectedObject() const {
    if (FOleOptions.Contains(reoDisableOLE) || SelLength() != 1) return nullptr;
    const TRtfObject* Object = ObjectOf(Slice(SelStart(), SelStart() + 1));
    return Object ? LoadObject(*Object) : nullptr;
}

const std::vector<TObjectVerb>& TdaCustomRichEdit::ObjectVerbs() {
    FObjectVerbs.clear();
    if (const auto Object = SelectedObject())
        for (const TObjectVerb& V : Object->Verbs()) {
            if (V.Number < 0 || !(V.Attributes & OLEVERBATTRIB_ONCONTAINERMENU)) break;
            FObjectVerbs.push_back(V);
        }
    return FObjectVerbs;
}

void TdaCustomRichEdit::DoVerb(int Index) {
    const std::unique_ptr<TEmbeddedObject> Object = SelectedObject();
    if (!Object) return;
    int Verb = 0;
    if (Index > 0) {
        if (FObjectVerbs.empty()) ObjectVerbs();
        if (Index >= static_cast<int>(FObjectVerbs.size())) throw EOleError(u"Invalid Verb");
        Verb = FObjectVerbs[static_cast<std::size_t>(Index)].Number;
    }
    const int At = SelStart();
    const int Connection = Object->Advise([this, At, &Object](TObjectAdvice Advice) {
        if (Advice != oaSave) return;
        BeginFieldEdit();
        TRtfDocument Saved = Slice(At, At + 1);
        if (!ObjectOf(Saved)) return;
        Saved.Paragraphs.front().Runs.front().Format.Object.Object =
            std::make_shared<const TRtfObject>(StoreObject(*Object));
        ReplaceRange(At, At + 1, Saved, true);
        SetSelStart(At);
        SetSelLength(1);
        SetModified(true);
    });
    TScopeExit Unadvise([&] { Object->Unadvise(Connection); });
    Object->DoVerb(Verb, Handle());
}

bool TdaCustomRichEdit::ObjectPropertiesDialog() {
    const std::unique_ptr<TEmbeddedObject> Object = SelectedObject();
    if (!Object) return false;
    const String AppTitle = Application->Title();
    const String Location = Title().empty() ? AppTitle : Title() + u" - " + AppTitle;
    // The size of an object is not known to its container.
    TObjectPropertiesDialog Dialog(nullptr, *Object, -1, Location);
    if (Dialog.ShowModal() != mrOk) return false;
    const int Aspect = Dialog.IconCheck->Checked() ? DVASPECT_ICON : DVASPECT_CONTENT;
    if (Aspect != Object->Aspect() && !GetReadOnly()) {
        Object->SetAspect(Aspect);
        const int At = SelStart();
        TRtfDocument Changed = Slice(At, At + 1);
        Changed.Paragraphs.front().Runs.front().Format.Object.Object =
            std::make_shared<const TRtfObject>(StoreObject(*Object));
        BeginFieldEdit();
        ReplaceRange(At, At + 1, Changed, true);
        SetSelStart(At);
        SetSelLength(1);
    }
    return true;
}

void TdaCustomRichEdit::AdjustObjectMenu(TPopupMenu* Menu) {
    if (!Menu || !FOleOptions.Contains(reoAdjustPopupMenu) || FOleOptions.Contains(reoDisableOLE)) return;
    for (TMenuItem* Item : OleMenuItemList)
        delete Item;
    OleMenuItemList.clear();
    const std::unique_ptr<TEmbeddedObject> Object = SelectedObject();
    if (!Object) {
        FObjectVerbs.clear();
        return;
    }
    auto Add = [&](TMenuItem* Parent, const String& Caption, std::function<void()> Act) {
        auto* Item = new TMenuItem(Menu);
        Item->SetCaption(Caption);
        if (Act) Item->OnClick = [Act](TObject*) { Act(); };
        Parent->Add(Item);
        return Item;
    };
    OleMenuItemList.push_back(Add(Menu->Items(), u"-", nullptr));
    OleMenuItemList.push_back(Add(Menu->Items(), daGlobalIntl->RichEdit()->PopupMenuLabels()->ObjectPropertiesCaption,
                                  [this] { ObjectPropertiesDialog(); }));
    TMenuItem* ObjectItem = Add(Menu->Items(), Object->FullUserType() + u" &Object", nullptr);
    OleMenuItemList.push_back(ObjectItem);
    if (GetReadOnly()) {
        ObjectItem->SetEnabled(false);
        return;
    }
    const std::vector<TObjectVerb> Verbs = ObjectVerbs();
    for (std::size_t I = 0; I < Verbs.size(); ++I) {
        TMenuItem* Verb = Add(ObjectItem, Verbs[I].Name, [this, I] { DoVerb(static_cast<int>(I)); });
        Verb->SetDefault(Verbs[I].Number == 0);
    }
}

void TdaCustomRichEdit::ObjectDoubleClick(int X, int Y) {
    if (FOleOptions.Contains(reoDisableOLE) || GetReadOnly()) return;
    if (Patch.size() > 6 && Patch[6].AsBoolean()) return;
    const int Pos = CharFromPos(X, Y);
    // The object, or the one just left of the point (a click on its right half).
    for (int At : {Pos, Pos - 1}) {
        if (At < 0 || At >= GetTextLen() || !ObjectOf(Slice(At, At + 1))) continue;
        SetSelStart(At);
        SetSelLength(1);
        DoVerb(0);
        return;
    }
}
