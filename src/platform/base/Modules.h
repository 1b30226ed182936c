#pragma once
// Libraries loaded at run time: shared objects opened with the dynamic loader, their exports
// looked up by name. A handle is the loader's; 0 stands for none.

#include "platform/base/Types.h"

#include <cstdint>

using HMODULE = std::uintptr_t;

// Opens the library (a path, or a bare name that the loader searches for) and binds all its
// references at once, so that a library whose references cannot be met fails here rather than
// in the middle of a call. 0 when it cannot be loaded; LastLibraryError tells why.
HMODULE LoadLibrary(const String& FileName);
// The export Name of Module; null when it has none.
void* GetProcAddress(HMODULE Module, const char* Name);
// Releases the handle; the library goes when its last handle does.
bool FreeLibrary(HMODULE Module);
// The file of the loaded library Module (the program's own file for 0 and for the program
// itself); "" when Module is no library that is loaded.
String GetModuleFileName(HMODULE Module);
// The loader's text for the last failure of this thread's calls above ("" when none).
String LastLibraryError();

// Looks up Module's export Name into Call, a function pointer of the export's own type; false
// (and Call null) when Module has no such export.
template <class F> bool BindProcAddress(HMODULE Module, const char* Name, F*& Call) {
    Call = reinterpret_cast<F*>(GetProcAddress(Module, Name));
    return Call != nullptr;
}
