#include "platform/base/Modules.h"

#include "platform/base/Files.h"
#include "platform/base/Strings.h"

#include <dlfcn.h>
#include <link.h>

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

String GetModuleFileName(HMODULE Module) {
    if (!Module) return ProgramFile();
    // The loader's handle is its entry in the list of loaded objects: a handle is only followed
    // when it is found in that list, so that one of no library is never read.
    void* Self = dlopen(nullptr, RTLD_NOW);
    link_map* Map = nullptr;
    if (!Self || dlinfo(Self, RTLD_DI_LINKMAP, &Map) != 0) Map = nullptr;
    while (Map && Map->l_prev)
        Map = Map->l_prev;
    String Name;
    for (; Map; Map = Map->l_next)
        if (reinterpret_cast<HMODULE>(Map) == Module) {
            // The program itself has no name in the list; a library loaded by a relative path keeps
            // that path there, and the kernel's own object a bare name.
            const String Listed = Map->l_name ? Utf8ToString(Map->l_name) : String();
            Name = Listed.empty()                           ? ProgramFile()
                   : Listed.find(PathDelim) != String::npos ? ExpandFileName(Listed)
                                                            : Listed;
            break;
        }
    if (Self) dlclose(Self);
    return Name;
}

String LastLibraryError() {
    return LastError;
}
