#pragma once
// Tests that connect an application's TdaIntl change the process-wide texts; this scope puts them
// back as they were when the test started.
#include "dataaware/foundation/daIntl.h"

#include <memory>

class TGlobalIntlScope {
public:
    TGlobalIntlScope() : FSaved(std::make_unique<TdaIntl>(nullptr)) { Copy(daGlobalIntl, FSaved.get()); }
    ~TGlobalIntlScope() { Copy(FSaved.get(), daGlobalIntl); }
    TGlobalIntlScope(const TGlobalIntlScope&) = delete;
    TGlobalIntlScope& operator=(const TGlobalIntlScope&) = delete;

private:
    static void Copy(TdaIntl* From, TdaIntl* To) {
        const bool WasConnected = To->Connected();
        From->SetConnected(false);
        TdaIntl* Global = daGlobalIntl;
        daGlobalIntl = To;
        From->SetConnected(true);
        daGlobalIntl = Global;
        To->SetConnected(WasConnected);
        From->SetConnected(false);
    }
    std::unique_ptr<TdaIntl> FSaved;
};
