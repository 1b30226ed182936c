#pragma once
// Objects embedded in rich text: the container's view of them (class, user types, verbs, the
// aspect they are shown in, their storage and notifications), on an object layer of our own. Its
// one kind is the embedded file: a file's name and bytes, shown as an icon with the name, whose
// verb "Open" hands a copy of the bytes to the desktop's program for that kind of file.

#include "platform/base/Exceptions.h"
#include "platform/base/Types.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Rtf.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

DECLARE_EXCEPTION(EOleError, Exception)

// How an object is drawn: its content, or its icon.
constexpr int DVASPECT_CONTENT = 1;
constexpr int DVASPECT_ICON = 4;
// Verb numbers with a meaning of their own.
constexpr int OLEIVERB_PRIMARY = 0;
constexpr int OLEIVERB_SHOW = -1;
constexpr int OLEIVERB_OPEN = -2;
constexpr int OLEVERBATTRIB_ONCONTAINERMENU = 2;

struct TObjectVerb {
    String Name; // with its '&' mnemonic
    int Number = 0;
    int Attributes = OLEVERBATTRIB_ONCONTAINERMENU;
};

// When a linked object takes its source's content: whenever the source changes while the
// object is open, or only when asked.
constexpr int OLEUPDATE_ALWAYS = 1;
constexpr int OLEUPDATE_ONCALL = 3;

// What an object tells the container: its data or view changed, it was renamed, saved or closed.
enum TObjectAdvice { oaDataChange, oaViewChange, oaRename, oaSave, oaClose };
using TObjectAdviseSink = std::function<void(TObjectAdvice Advice)>;

// Storage in memory: the bytes an object saves itself into and loads itself from.
struct TObjectStorage {
    AnsiString Bytes;
};

class TEmbeddedObject {
public:
    TEmbeddedObject();
    virtual ~TEmbeddedObject();
    TEmbeddedObject(const TEmbeddedObject&) = delete;
    TEmbeddedObject& operator=(const TEmbeddedObject&) = delete;
    // The class name that picks the kind when the object is read back.
    virtual String ClassName() const = 0;
    virtual String FullUserType() const = 0;
    virtual String ShortUserType() const = 0;
    // The text shown with the icon.
    virtual String Caption() const = 0;
    // The verbs in order; verb 0 is the default.
    virtual std::vector<TObjectVerb> Verbs() const = 0;
    // Runs a verb for the container's window; a number the object lacks raises EOleError.
    virtual void DoVerb(int Verb, HWND Wnd) = 0;
    virtual void Save(TObjectStorage& Storage) const = 0;
    // Size in twips as shown.
    virtual TSize Extent() const;

    int Aspect() const { return FAspect; }
    // DVASPECT_CONTENT or DVASPECT_ICON; other values raise EOleError.
    void SetAspect(int Value);

    // Registers a sink for the object's notifications; answers the connection number.
    int Advise(TObjectAdviseSink Sink);
    void Unadvise(int Connection);

protected:
    void SendAdvice(TObjectAdvice Advice);
    // Watches the file (replacing an earlier watch) while the object lives: Changed runs on the
    // GUI thread with the file's bytes each time they differ from the last seen, also after the
    // file was written anew under its name. Nothing is watched without a GUI application.
    // Start the watch before the program that may change the file: a quick one could otherwise
    // save before the watch has seen the file as it was.
    void WatchFile(const String& FileName, std::function<void(const AnsiString& Bytes)> Changed);
    void StopWatching();

private:
    int FAspect = DVASPECT_ICON;
    std::map<int, TObjectAdviseSink> FSinks;
    int FNextConnection = 1;
    struct TWatch;
    std::unique_ptr<TWatch> FWatch;
};

// A file embedded whole: its name (without folder) and its bytes.
class TEmbeddedFile : public TEmbeddedObject {
public:
    TEmbeddedFile(const String& Name, const AnsiString& Data);
    // The file's bytes now; EOleError when it cannot be read.
    static std::unique_ptr<TEmbeddedFile> FromFile(const String& FileName);

    const String& Name() const { return FName; }
    const AnsiString& Data() const { return FData; }
    // New bytes for the file: the object tells its sinks that it was saved.
    void SetData(const AnsiString& Data);
    // Where the last "Open" put its copy ("" before any).
    const String& OpenedCopy() const { return FOpenedCopy; }

    String ClassName() const override { return u"EmbeddedFile"; }
    String FullUserType() const override { return u"Embedded File"; }
    String ShortUserType() const override { return u"File"; }
    String Caption() const override { return FName; }
    std::vector<TObjectVerb> Verbs() const override;
    // "Open" (0, and the show and open verbs): a copy of the bytes in a new folder under the
    // temporary folder goes to the desktop's program; EOleError when it cannot be written or the
    // program cannot be started. While the object lives the copy is watched: a save there makes
    // its bytes the object's (SetData).
    void DoVerb(int Verb, HWND Wnd) override;
    void Save(TObjectStorage& Storage) const override;
    // Reads what Save wrote; EOleError for bytes that are no embedded file.
    static std::unique_ptr<TEmbeddedFile> Load(const TObjectStorage& Storage);

private:
    String FName;
    AnsiString FData;
    String FOpenedCopy;
};

// A file linked, not held: its name (the link's source) and its bytes at the last update,
// shown as an embedded file is. Its verb "Open" hands the source itself to the desktop's program.
class TLinkedFile : public TEmbeddedObject {
public:
    TLinkedFile(const String& Source, const AnsiString& Data, int UpdateOptions = OLEUPDATE_ALWAYS);
    // A link to the file, with its bytes now; EOleError when it cannot be read.
    static std::unique_ptr<TLinkedFile> FromFile(const String& FileName);

    const String& Source() const { return FSource; }
    // A new source, taken as it is (the caller checks it); the bytes stay until Update.
    void SetSource(const String& Value) { FSource = Value; }
    const AnsiString& Data() const { return FData; }
    int UpdateOptions() const { return FUpdateOptions; }
    // OLEUPDATE_ALWAYS or OLEUPDATE_ONCALL; other values raise EOleError.
    void SetUpdateOptions(int Value);
    // Takes the source's bytes now and tells the sinks that the object was saved; EOleError when
    // the source cannot be read.
    void Update();

    String ClassName() const override { return u"LinkedFile"; }
    String FullUserType() const override { return u"Linked File"; }
    String ShortUserType() const override { return u"Link"; }
    String Caption() const override;
    std::vector<TObjectVerb> Verbs() const override;
    // "Open" (0, and the show and open verbs): the source goes to the desktop's program; with
    // automatic updates the source is then watched and a change there updates the object.
    // EOleError when the program cannot be started.
    void DoVerb(int Verb, HWND Wnd) override;
    void Save(TObjectStorage& Storage) const override;
    // Reads what Save wrote; EOleError for bytes that are no linked file.
    static std::unique_ptr<TLinkedFile> Load(const TObjectStorage& Storage);

private:
    String FSource;
    AnsiString FData;
    int FUpdateOptions;
};

// A picture in the text (PNG or JPEG): shown as its content, without verbs.
class TEmbeddedPicture : public TEmbeddedObject {
public:
    TEmbeddedPicture(const AnsiString& Data, TSize Extent);
    const AnsiString& Data() const { return FData; }
    String ClassName() const override { return RtfPictureClass; }
    String FullUserType() const override { return u"Picture"; }
    String ShortUserType() const override { return u"Picture"; }
    String Caption() const override { return u"Picture"; }
    std::vector<TObjectVerb> Verbs() const override { return {}; }
    // A picture has no verb: every number raises EOleError.
    void DoVerb(int Verb, HWND Wnd) override;
    void Save(TObjectStorage& Storage) const override { Storage.Bytes = FData; }
    TSize Extent() const override { return FExtent; }

private:
    AnsiString FData;
    TSize FExtent;
};

// The object as rich text keeps it, and back: a class this layer does not know raises EOleError.
TRtfObject StoreObject(const TEmbeddedObject& Object);
std::unique_ptr<TEmbeddedObject> LoadObject(const TRtfObject& Object);
