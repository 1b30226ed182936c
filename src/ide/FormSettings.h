#pragma once
// The settings pair that the IDE's forms share: an INI store whose file the form names later
// and a form storage writing the named properties into it.

#include "settings/KitAppIniStorage.h"
#include "settings/KitFormStorage.h"

#include "platform/base/Files.h"
#include "platform/gui/Questions.h"
#include "platform/gui/Barrier.h"
#include "platform/gui/Forms.h"

#include <exception>
#include <initializer_list>

inline void AddFormSettings(TComponent* Form, TKitAppIniFileStorage*& Store, TKitFormStorage*& Storage,
                            TPlacementOptions Options, std::initializer_list<const char16_t*> Properties) {
    Store = new TKitAppIniFileStorage(Form);
    Store->SetName(u"appIniStor");
    Store->SetLocation(flCustom);
    // Another Morvane on the program folder may write the same file: a flush reads, merges and
    // writes it while the other waits.
    Store->SetSynchronizeFlushReload(true);
    // A settings file that cannot be written says so, in the form of every failed write; the
    // file stays as it was.
    Store->OnError = [](TObject*, const String& Message) { ShowExceptionBox(Message, Application->Title()); };
    Storage = new TKitFormStorage(Form);
    Storage->SetName(u"fs1");
    Storage->SetAppStorage(Store);
    Storage->SetOptions(Options);
    for (const char16_t* Property : Properties)
        Storage->StoredProps()->Add(Property);
}

// Names the store's file, which reads it. A file that cannot be read is reported and the form's
// creation goes on with defaults; the store then leaves that file as it was.
inline void OpenSettingsFile(TKitAppIniFileStorage* Store, const String& FileName) {
    GuiBarrier(Store, [&] { Store->SetFileName(FileName); });
}

// The values the form started with, restored from the file or from nothing, are written in and
// stand for the file read: what a run did not change itself is not written, so a value the form
// could not take as stored (a template not in the list stored) stays in the file, and another
// Morvane's file written meanwhile keeps everything this one did not change. Called after the
// restore.
inline void TakeStartingValues(TKitFormStorage* Storage, TKitAppIniFileStorage* Store) {
    // A file that cannot be written keeps what it holds; its end reports it.
    if (!Storage->IsActive() || Store->FullFileName().empty() || Store->FileReadOnly()) return;
    GuiBarrier(Storage, [&] {
        Storage->SaveFormPlacement();
        Store->TakeAsRead();
        // Restored again from what was just written, so that the end writes the form anew.
        Storage->RestoreFormPlacement();
    });
}

// Writes the form's settings (with Storage) and the store's file now, while a failure can still
// be shown: the stores write their files as they go, and once the program ends no box shows.
inline void WriteSettingsNow(TKitFormStorage* Storage, TKitAppIniFileStorage* Store) {
    if (Storage && Storage->IsActive()) GuiBarrier(Storage, [&] { Storage->SaveFormPlacement(); });
    Store->Flush();
}
