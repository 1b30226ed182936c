#include "platform/base/Modules.h"

#include "platform/base/Strings.h"

#include <dlfcn.h>

namespace {
thread_local String LastError;

void TakeLoaderError() {
    const char* Text = dlerror();
    LastError = Text ? Utf8ToString(Text) : String();
}
} // namespace

HMODULE LoadLibrary(const String& FileName) {
    LastError.clear();
    if (FileName.empty()) {
        LastError = u"No library name";
        return 0;
    }
    void* Handle = dlopen(StringToUtf8(FileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) TakeLoaderError();
    return reinterpret_cast<HMODULE>(Handle);
}

void* GetProcAddress(HMODULE Module, const char* Name) {
    if (!Module || !Name) return nullptr;
    dlerror();
    void* Address = dlsym(reinterpret_cast<void*>(Module), Name);
    if (!Address) TakeLoaderError();
    return Address;
}

bool FreeLibrary(HMODULE Module) {
    if (!Module) return false;
    if (dlclose(reinterpret_cast<void*>(Module)) == 0) return true;
    TakeLoaderError();
    return false;
}

String LastLibraryError() {
    return LastError;
}
