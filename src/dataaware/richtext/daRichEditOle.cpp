// The rich edit's embedded objects: inserting one from a file (embedded or linked), the selected
// object, its verbs and properties, objects opened and saved in their own program, and drops.
#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichEdit.h"

#include "platform/base/Encoding.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Barrier.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ObjectDialogs.h"
#include "platform/gui/Questions.h"

#include <utility>

namespace {
// The object the one character of Doc stands for.
const TRtfObject* ObjectOf(const TRtfDocument& Doc) {
    // Matches only a slice of exactly one paragraph with one run whose text is the single object
    // character and whose format carries an object reference; anything else, such as plain text or
    // two characters, yields null.
    if (Doc.Paragraphs.size() != 1 || Doc.Paragraphs.front().Runs.size() != 1) return nullptr;
    const TRtfRun& R = Doc.Paragraphs.front().Runs.front();
    if (R.Text != String(1, RtfObjectChar) || !R.Format.Object) return nullptr;
    return R.Format.Object.Object.get();
}

// Title of every message box the link dialog's helpers show below.
const String LinkPropertiesCaption = u"Link Properties";
} // namespace

TRtfObjectRef TdaCustomRichEdit::ObjectRefAt(int Pos) const {
    // Positions outside 0..GetTextLen()-1 give an empty reference, so callers can probe Pos-1 or
    // out-of-range points freely.
    if (Pos < 0 || Pos >= GetTextLen()) return {};
    // A one-character slice is taken so ObjectOf can tell whether that character is an embedded
    // object.
    const TRtfDocument Doc = Slice(Pos, Pos + 1);
    if (!ObjectOf(Doc)) return {};
    return Doc.Paragraphs.front().Runs.front().Format.Object;
}

int TdaCustomRichEdit::ObjectPosition(const TRtfObjectRef& Object) const {
    if (!Object) return -1;
    const TRtfDocument& Doc = Document();
    for (std::size_t P = 0; P < Doc.Paragraphs.size(); ++P) {
        int Offset = 0;
        for (const TRtfRun& R : Doc.Paragraphs[P].Runs) {
            // Runs are matched by the identity of the shared stored object, not by its content, so
            // a reference goes stale once PutObjectAt installs a new stored object.
            if (R.Format.Object.Object == Object.Object)
                for (std::size_t I = 0; I < R.Text.size(); ++I)
                    if (R.Text[I] == RtfObjectChar) return PositionOf(int(P), Offset + int(I));
            Offset += int(R.Text.size());
        }
    }
    return -1;
}

void TdaCustomRichEdit::PutObjectAt(int Pos, const TEmbeddedObject& Object) {
    // Rebuilds the one-character slice with a fresh stored object, keeping the character's other
    // formatting; a position that is not an object is left alone.
    TRtfDocument Changed = Slice(Pos, Pos + 1);
    if (!ObjectOf(Changed)) return;
    Changed.Paragraphs.front().Runs.front().Format.Object.Object =
        std::make_shared<const TRtfObject>(StoreObject(Object));
    // ReplaceRange can move the selection, so it is saved here and restored after the swap, and
    // the change then marks the control modified.
    const int Start = SelStart(), Length = SelLength();
    BeginFieldEdit();
    ReplaceRange(Pos, Pos + 1, Changed, true);
    SetSelStart(Start);
    SetSelLength(Length);
    SetModified(true);
}

namespace {
// The object at the selection start, as one character in the selection's format.
TRtfDocument ObjectDocument(const TEmbeddedObject& Object, TRtfCharFormat Format) {
    // The object is serialised with StoreObject and shared, so the returned document and the text
    // hold the same stored object, which ObjectPosition later finds by pointer.
    Format.Object.Object = std::make_shared<const TRtfObject>(StoreObject(Object));
    TRtfDocument Insert;
    Insert.Paragraphs.front().Append(String(1, RtfObjectChar), Format);
    return Insert;
}
} // namespace

bool TdaCustomRichEdit::InsertObjectDialog() {
    // Both disabled OLE and a read-only control refuse the dialog before it is shown.
    if (FOleOptions.Contains(reoDisableOLE) || GetReadOnly()) return false;
    // The objects here are files, held whole or linked to.
    TInsertObjectDialog Dialog(nullptr);
    if (Dialog.ShowModal() != mrOk) return false;
    const String FileName = Trim(Dialog.FileEdit->Text());
    if (FileName.empty()) return false;
    std::unique_ptr<TEmbeddedObject> Object;
    // The dialog's link box decides between a linked and an embedded file object.
    if (Dialog.LinkCheck->Checked())
        Object = TLinkedFile::FromFile(FileName);
    else
        Object = TEmbeddedFile::FromFile(FileName);
    Object->SetAspect(Dialog.IconCheck->Checked() ? DVASPECT_ICON : DVASPECT_CONTENT);
    if (GetTextLen() == 0) BeginFieldEdit();
    const int Start = SelStart();
    // The selection is replaced by one object character in the selection's format; selecting that
    // character afterwards lets SelectedObject and DoVerb find it at once.
    ReplaceRange(Start, Start + SelLength(), ObjectDocument(*Object, SelAttributes()->Format()), true);
    SetSelStart(Start);
    SetSelLength(1);
    return true;
}

std::unique_ptr<TEmbeddedObject> TdaCustomRichEdit::SelectedObject() const {
    // An object counts as selected only when exactly one character is selected and that character
    // is an object.
    if (FOleOptions.Contains(reoDisableOLE) || SelLength() != 1) return nullptr;
    const TRtfObjectRef Ref = ObjectRefAt(SelStart());
    return Ref ? LoadObject(*Ref.Object) : nullptr;
}

const std::vector<TObjectVerb>& TdaCustomRichEdit::ObjectVerbs() {
    FObjectVerbs.clear();
    if (const auto Object = SelectedObject())
        for (const TObjectVerb& V : Object->Verbs()) {
            // Collection stops at the first verb with a negative number or one not meant for the
            // container menu; later verbs are not listed even if they would qualify.
            if (V.Number < 0 || !(V.Attributes & OLEVERBATTRIB_ONCONTAINERMENU)) break;
            FObjectVerbs.push_back(V);
        }
    return FObjectVerbs;
}

void TdaCustomRichEdit::DoVerb(int Index) {
    if (FOleOptions.Contains(reoDisableOLE) || SelLength() != 1 || !ObjectRefAt(SelStart())) return;
    int Verb = 0;
    // Index 0, or a negative one, runs verb 0 without consulting the list; higher indexes are
    // looked up in FObjectVerbs, filled on demand.
    if (Index > 0) {
        if (FObjectVerbs.empty()) ObjectVerbs();
        // An index past the listed verbs throws instead of running an arbitrary verb.
        if (Index >= static_cast<int>(FObjectVerbs.size())) throw EOleError(u"Invalid Verb");
        Verb = FObjectVerbs[static_cast<std::size_t>(Index)].Number;
    }
    OpenObject(SelStart(), Verb);
}

void TdaCustomRichEdit::OpenObject(int Pos, int Verb) {
    const TRtfObjectRef Ref = ObjectRefAt(Pos);
    if (!Ref) return;
    // The opened object is kept in FOpenedObjects so its save callback has a live TOpenedObject to
    // work on.
    auto Opened = std::make_unique<TOpenedObject>();
    Opened->Object = LoadObject(*Ref.Object);
    Opened->Stored = Ref;
    TOpenedObject* O = Opened.get();
    // A save in the object's own program: the object goes back into the text, where it is now.
    O->Object->Advise([this, O](TObjectAdvice Advice) {
        if (Advice != oaSave) return;
        // The object is searched for again on each save, because edits may have moved it since it
        // was opened.
        const int At = ObjectPosition(O->Stored);
        if (At < 0) return; // the text no longer holds it
        PutObjectAt(At, *O->Object);
        // PutObjectAt installs a new stored object, so Stored must be refreshed or the next save
        // would not find it.
        O->Stored = ObjectRefAt(At);
    });
    O->Object->DoVerb(Verb, Handle());
    FOpenedObjects.push_back(std::move(Opened));
    // Only the newest MaxOpenedObjects entries are kept; when one more is added, the oldest is
    // dropped.
    if (FOpenedObjects.size() > MaxOpenedObjects) FOpenedObjects.erase(FOpenedObjects.begin());
}

bool TdaCustomRichEdit::ObjectPropertiesDialog() {
    const std::unique_ptr<TEmbeddedObject> Object = SelectedObject();
    if (!Object) return false;
    const int At = SelStart();
    const String AppTitle = Application->Title();
    const String Location = Title().empty() ? AppTitle : Title() + u" - " + AppTitle;
    std::unique_ptr<TdaOleUILinkInfo> Link;
    // Link details go to the dialog only for linked files; the TdaOleUILinkInfo constructor throws
    // for any other object.
    if (dynamic_cast<TLinkedFile*>(Object.get())) Link = std::make_unique<TdaOleUILinkInfo>(this, At);
    // The size of an object is not known to its container.
    TObjectPropertiesDialog Dialog(nullptr, *Object, -1, Location, Link.get(), true);
    if (Dialog.ShowModal() != mrOk) return false;
    const int Aspect = Dialog.IconCheck->Checked() ? DVASPECT_ICON : DVASPECT_CONTENT;
    // The link's commands may have changed the object meanwhile: its stored form counts.
    const TRtfObjectRef Now = ObjectRefAt(At);
    // The dialog's OK still returns true when the object has gone or the control is read-only, but
    // nothing is written back.
    if (!Now || GetReadOnly()) return true;
    const std::unique_ptr<TEmbeddedObject> Current = LoadObject(*Now.Object);
    // Only a changed display aspect rewrites the object, so an unchanged OK leaves the text
    // unmodified.
    if (Aspect == Current->Aspect()) return true;
    Current->SetAspect(Aspect);
    PutObjectAt(At, *Current);
    return true;
}

void TdaCustomRichEdit::AdjustObjectMenu(TPopupMenu* Menu) {
    // Each item freed leaves the list by itself (Notification): free them from a copy. They go
    // also when the options have been switched off since.
    for (TMenuItem* Item : std::exchange(OleMenuItemList, {}))
        delete Item;
    // Old items are removed even when the menu is absent or the options are off, so stale object
    // items never stay on a menu.
    if (!Menu || !FOleOptions.Contains(reoAdjustPopupMenu) || FOleOptions.Contains(reoDisableOLE)) return;
    const std::unique_ptr<TEmbeddedObject> Object = SelectedObject();
    if (!Object) {
        FObjectVerbs.clear();
        return;
    }
    // Each item is owned by the control, and its click runs Act when one is given; a null Act
    // gives an inert item such as the separator or the submenu head.
    auto Add = [&](TMenuItem* Parent, const String& Caption, std::function<void()> Act) {
        auto* Item = new TMenuItem(this);
        Item->SetCaption(Caption);
        if (Act) Item->OnClick = [Act](TObject*) { Act(); };
        Parent->Add(Item);
        return Item;
    };
    // Only the three top-level items are recorded; the verb items hang under ObjectItem.
    OleMenuItemList.push_back(Add(Menu->Items(), u"-", nullptr));
    OleMenuItemList.push_back(Add(Menu->Items(),
                                  daGlobalIntl->RichEdit()->PopupMenuLabels()->ObjectPropertiesCaption,
                                  [this] { ObjectPropertiesDialog(); }));
    // In a read-only control the object submenu stays but is disabled and gets no verbs.
    TMenuItem* ObjectItem = Add(Menu->Items(), Object->FullUserType() + u" &Object", nullptr);
    OleMenuItemList.push_back(ObjectItem);
    if (GetReadOnly()) {
        ObjectItem->SetEnabled(false);
        return;
    }
    const std::vector<TObjectVerb> Verbs = ObjectVerbs();
    for (std::size_t I = 0; I < Verbs.size(); ++I) {
        TMenuItem* Verb = Add(ObjectItem, Verbs[I].Name, [this, I] { DoVerb(static_cast<int>(I)); });
        // Verb number 0 is shown as the default item.
        Verb->SetDefault(Verbs[I].Number == 0);
    }
}

TPopupMenu* TdaCustomRichEdit::GetPopupMenu() {
    TPopupMenu* Menu = TCustomRichEdit::GetPopupMenu();
    if (!Menu) return nullptr;
    Menu->SetPopupComponent(this);
    // The default menu prepares itself as it pops up (its OnPopup), also when the program pops it.
    if (Menu != DefaultPopupMenu) AdjustObjectMenu(Menu);
    return Menu;
}

void TdaCustomRichEdit::WMContextMenu(TWMContextMenu& Message) {
    // A position of -1,-1 marks a menu asked for from the keyboard; only pointer menus are
    // filtered.
    const bool FromPointer = !(Message.Pos().X == -1 && Message.Pos().Y == -1);
    // A pointer menu passes on only while BeforePopup is set, and clears it, so a further request
    // within the same press is answered as handled.
    if (FromPointer && Message.Result == 0 && PopupMenu()) {
        if (!BeforePopup) {
            // This press's menu has shown already.
            Message.Result = 1;
            return;
        }
        BeforePopup = false;
    }
    TCustomRichEdit::WMContextMenu(Message);
}

void TdaCustomRichEdit::ObjectDoubleClick(int X, int Y) {
    if (FOleOptions.Contains(reoDisableOLE) || GetReadOnly()) return;
    // A true entry at index 6 of Patch turns off opening objects by double click.
    if (Patch.size() > 6 && Patch[6].AsBoolean()) return;
    const int Pos = CharFromPos(X, Y);
    // The object, or the one just left of the point (a click on its right half).
    for (int At : {Pos, Pos - 1}) {
        if (!ObjectRefAt(At)) continue;
        SetSelStart(At);
        SetSelLength(1);
        DoVerb(0);
        return;
    }
}

// ---- Drops -------------------------------------------------------------------------------------------

void TdaCustomRichEdit::GetDragDropEffect(bool Drag, int KeyState, int& Effect) const {
    // Only the drop side is adjusted; for drags Effect is returned unchanged.
    if (Drag) return;
    const bool Ctrl = KeyState & MK_CONTROL, Shift = KeyState & MK_SHIFT;
    // Ctrl+Shift asks for a link, Ctrl alone for a copy, anything else for a move; for example,
    // Effect COPY|MOVE with Ctrl+Shift lacks LINK and so stays COPY|MOVE.
    const int Wanted = Ctrl && Shift ? DROPEFFECT_LINK : Ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    if (Effect & Wanted) Effect = Wanted;
}

bool TdaCustomRichEdit::TakesDrop(IDataObject* Data) const {
    if (!Data || GetReadOnly()) return false;
    // Files are accepted only while OLE is enabled; Unicode text and RTF are accepted either way.
    return (Data->HasFormat(CF_HDROP) && !FOleOptions.Contains(reoDisableOLE)) ||
           Data->HasFormat(CF_UNICODETEXT) || Data->HasFormat(RegisterClipboardFormat(u"Rich Text Format"));
}

bool TdaCustomRichEdit::DropData(IDataObject* Data, TPoint Client, int Effect) {
    if (!Data || GetReadOnly()) return false;
    int Pos = CharFromPos(Client.X, Client.Y);
    // A point with no character under it drops at the end of the text.
    if (Pos < 0) Pos = GetTextLen();
    const std::vector<String> Files =
        Data->HasFormat(CF_HDROP) ? DroppedFiles(Data->GetData(CF_HDROP)) : std::vector<String>();
    const TClipboardFormat RtfFormat = RegisterClipboardFormat(u"Rich Text Format");
    TRtfDocument Insert;
    // Formats are tried in order files, RTF, plain text; with OLE disabled a file-only drop falls
    // through to the later checks and returns false.
    if (!Files.empty() && !FOleOptions.Contains(reoDisableOLE)) {
        // Each file becomes an object, one after another.
        const TRtfCharFormat Format = SelAttributes()->Format();
        // The fresh document's first paragraph is emptied so it holds only the object runs
        // appended below, all in one paragraph.
        Insert.Paragraphs.front().Runs.clear();
        for (const String& File : Files) {
            std::unique_ptr<TEmbeddedObject> Object;
            // Only an effect of exactly DROPEFFECT_LINK links the files; copy, move or any other
            // value embeds them.
            if (Effect == DROPEFFECT_LINK)
                Object = TLinkedFile::FromFile(File);
            else
                Object = TEmbeddedFile::FromFile(File);
            const TRtfDocument One = ObjectDocument(*Object, Format);
            Insert.Paragraphs.front().Runs.push_back(One.Paragraphs.front().Runs.front());
        }
    } else if (Data->HasFormat(RtfFormat)) {
        const TBytes B = Data->GetData(RtfFormat);
        // The RTF bytes are read as ANSI text and parsed with the selection's format as the base.
        Insert = ReadRtf(AnsiString(B.begin(), B.end()), SelAttributes()->Format());
    } else if (Data->HasFormat(CF_UNICODETEXT)) {
        String Text = TEncoding::Unicode()->GetString(Data->GetData(CF_UNICODETEXT));
        // Clipboard text may carry a terminating NUL and padding; everything from the first NUL on
        // is cut off.
        if (const std::size_t End = Text.find(u'\0'); End != String::npos) Text.resize(End);
        if (Text.empty()) return false;
        Insert = PlainToDocument(Text, SelAttributes()->Format());
    } else {
        return false;
    }
    BeginFieldEdit();
    // The drop is inserted at Pos without replacing anything, whatever the effect.
    ReplaceRange(Pos, Pos, Insert, true);
    return true;
}

namespace {

// The container's side of drops on the control's window: what a drop would do, and the drop.
class TRichEditOleCallback : public IDropTarget {
public:
    explicit TRichEditOleCallback(TdaCustomRichEdit* AOwner) : FOwner(AOwner) {}

    HRESULT DragEnter(const TDataObjectRef& DataObject, int KeyState, TPoint, int& Effect) override {
        // Acceptance is decided once on entry, because DragOver gets no data object to check
        // again.
        FTakes = Takes(DataObject.get());
        Answer(KeyState, Effect);
        return S_OK;
    }
    HRESULT DragOver(int KeyState, TPoint, int& Effect) override {
        Answer(KeyState, Effect);
        return S_OK;
    }
    HRESULT DragLeave() override {
        FTakes = false;
        return S_OK;
    }
    HRESULT Drop(const TDataObjectRef& DataObject, int KeyState, TPoint Pt, int& Effect) override {
        // The data is checked again at the drop, since the drop carries the data object itself.
        FTakes = Takes(DataObject.get());
        Answer(KeyState, Effect);
        if (Effect == DROPEFFECT_NONE) return S_OK;
        // The drop point arrives in screen coordinates; a drop that DropData refuses reports no
        // effect to the source.
        if (!FOwner->DropData(DataObject.get(), FOwner->ScreenToClient(Pt), Effect)) Effect = DROPEFFECT_NONE;
        return S_OK;
    }

private:
    TdaCustomRichEdit* FOwner;
    bool FTakes = false;

    bool Takes(IDataObject* Data) const { return FOwner->TakesDrop(Data); }
    void Answer(int KeyState, int& Effect) const {
        if (!FTakes) {
            Effect = DROPEFFECT_NONE;
            return;
        }
        FOwner->GetDragDropEffect(false, KeyState, Effect);
    }
};

} // namespace

void TdaCustomRichEdit::RegisterDropTarget() {
    // Each call registers a new callback that keeps a raw pointer to this control.
    RegisterDragDrop(WindowHandle(), std::make_shared<TRichEditOleCallback>(this));
}

// ---- The link of a linked object ----------------------------------------------------------------------

TdaOleUILinkInfo::TdaOleUILinkInfo(TdaCustomRichEdit* RichEdit, int Position)
    : FRichEdit(RichEdit), FPosition(Position) {
    const TRtfObjectRef Ref = RichEdit->ObjectRefAt(Position);
    std::unique_ptr<TEmbeddedObject> Object = Ref ? LoadObject(*Ref.Object) : nullptr;
    if (!dynamic_cast<TLinkedFile*>(Object.get())) throw EOleError(u"The object is no link");
    // Ownership of the loaded object passes to FOleLink only once it is known to be a linked file.
    FOleLink.reset(static_cast<TLinkedFile*>(Object.release()));
}

void TdaOleUILinkInfo::Store() {
    // Writes the link back at the position given at construction, so the text keeps whatever the
    // dialog changed.
    FRichEdit->PutObjectAt(FPosition, *FOleLink);
}

std::uintptr_t TdaOleUILinkInfo::GetNextLink(std::uintptr_t Link) {
    // One link is enumerated: 0 starts the walk and yields link 1, and asking after link 1 yields
    // 0, ending it.
    return Link == 0 ? 1 : 0;
}

int TdaOleUILinkInfo::GetLinkUpdateOptions() {
    return FOleLink->UpdateOptions();
}

HRESULT TdaOleUILinkInfo::SetLinkUpdateOptions(int UpdateOptions) {
    try {
        // If the options are refused, E_FAIL is returned and the text is left unchanged.
        FOleLink->SetUpdateOptions(UpdateOptions);
    } catch (const EOleError&) {
        return E_FAIL;
    }
    Store();
    return S_OK;
}

HRESULT TdaOleUILinkInfo::SetLinkSource(const String& DisplayName, int& Eaten, bool Validate) {
    Eaten = 0;
    // A source that is not to be validated is refused with a message instead of being set.
    if (!Validate) {
        MessageBox(0, u"Cannot link to an invalid source.", LinkPropertiesCaption, MB_OK | MB_ICONERROR);
        return E_FAIL;
    }
    if (DisplayName.empty()) return E_FAIL;
    FOleLink->SetSource(DisplayName.substr(0, 256));
    // At most 256 characters are used and reported as eaten; a 300-character name sets the first
    // 256 and returns Eaten 256.
    Eaten = static_cast<int>(std::min<std::size_t>(DisplayName.size(), 256));
    // The link is refreshed from its new source within GuiBarrier for the control, and only then
    // stored.
    GuiBarrier(FRichEdit, [this] { FOleLink->Update(); });
    Store();
    return S_OK;
}

HRESULT TdaOleUILinkInfo::GetLinkSource(String& DisplayName, int& FileNameLength, String& FullLinkType,
                                        String& ShortLinkType) {
    DisplayName = FOleLink->Source();
    FileNameLength = static_cast<int>(DisplayName.size()); // the source is a file
    FullLinkType = FOleLink->FullUserType();
    ShortLinkType = FOleLink->ShortUserType();
    return S_OK;
}

HRESULT TdaOleUILinkInfo::OpenLinkSource() {
    // The link's source is opened through the control's own OpenObject, so a save there flows back
    // into the text.
    GuiBarrier(FRichEdit, [this] { FRichEdit->OpenObject(FPosition, OLEIVERB_SHOW); });
    return S_OK;
}

HRESULT TdaOleUILinkInfo::UpdateLink() {
    GuiBarrier(FRichEdit, [this] {
        FOleLink->Update();
        Store();
    });
    return S_OK;
}

HRESULT TdaOleUILinkInfo::CancelLink() {
    MessageBox(0, u"Break link operation is not supported.", LinkPropertiesCaption, MB_OK | MB_ICONERROR);
    // Breaking a link is refused with a message and reported as not implemented.
    return E_NOTIMPL;
}
