#pragma once
// The object dialogs: inserting an object from a file (embedded, or linked to the file), and an
// embedded object's properties (its type, size and location, whether it is shown as its icon,
// and for a linked object its link: source, updates, and the link's commands).

#include "platform/gui/DragDrop.h"
#include "platform/gui/EmbeddedObjects.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <cstdint>

// Asks for a file to insert as an object, whether to link to it instead of holding it, and
// whether to show it as its icon.
class TInsertObjectDialog : public TForm {
    DECLARE_CLASS(TInsertObjectDialog, TForm)
public:
    explicit TInsertObjectDialog(TComponent* AOwner = nullptr);

    TLabel* FileLabel = nullptr;
    TEdit* FileEdit = nullptr;
    // Asks for the file (a file-open question titled "Browse") and puts its name into FileEdit.
    TButton* BrowseBtn = nullptr;
    TCheckBox* LinkCheck = nullptr;
    TCheckBox* IconCheck = nullptr;
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;
};

// The container's side of the one link the properties dialog shows: the link's source, when it
// updates, and its commands. Failures come back as results; the messages are the container's.
class IObjectLinkInfo {
public:
    virtual ~IObjectLinkInfo() = default;
    // The link after Link (0: the first); 0 when there is none.
    virtual std::uintptr_t GetNextLink(std::uintptr_t Link) = 0;
    // OLEUPDATE_ALWAYS or OLEUPDATE_ONCALL.
    virtual int GetLinkUpdateOptions() = 0;
    virtual HRESULT SetLinkUpdateOptions(int UpdateOptions) = 0;
    // A new source; Validate: the name was checked and names a source that exists. Eaten: how
    // much of the name was taken.
    virtual HRESULT SetLinkSource(const String& DisplayName, int& Eaten, bool Validate) = 0;
    // The source's name, the length of its file name part, and the link's types.
    virtual HRESULT GetLinkSource(String& DisplayName, int& FileNameLength, String& FullLinkType,
                                  String& ShortLinkType) = 0;
    virtual HRESULT OpenLinkSource() = 0;
    virtual HRESULT UpdateLink() = 0;
    virtual HRESULT CancelLink() = 0;
    virtual HRESULT GetLastUpdate() = 0;
};

class TObjectPropertiesDialog : public TForm {
    DECLARE_CLASS(TObjectPropertiesDialog, TForm)
public:
    // Size -1: unknown. Location: where the object lives, as the container names it. Link: the
    // object's link (null for an embedded object); DisableCancelLink keeps "Break Link" off.
    TObjectPropertiesDialog(TComponent* AOwner, const TEmbeddedObject& Object, Int64 Size,
                            const String& Location, IObjectLinkInfo* Link = nullptr,
                            bool DisableCancelLink = false);
    explicit TObjectPropertiesDialog(TComponent* AOwner = nullptr) : TForm(AOwner) {}

    TLabel* TypeLabel = nullptr;
    TLabel* SizeLabel = nullptr;
    TLabel* LocationLabel = nullptr;
    TCheckBox* IconCheck = nullptr;
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;
    // The link's part (null for an embedded object). The update choice and the buttons act on
    // the link at once.
    TGroupBox* LinkGroup = nullptr;
    TLabel* SourceLabel = nullptr;
    TRadioButton* AutomaticRadio = nullptr;
    TRadioButton* ManualRadio = nullptr;
    TButton* OpenSourceBtn = nullptr;
    TButton* UpdateNowBtn = nullptr;
    // Asks for a new source (a file-open question titled "Change Source"); a name that names no
    // file is handed on unvalidated.
    TButton* ChangeSourceBtn = nullptr;
    TButton* BreakLinkBtn = nullptr;

private:
    IObjectLinkInfo* FLink = nullptr;
    void ShowSource();
};
