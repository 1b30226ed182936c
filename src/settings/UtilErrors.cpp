/*
 * Builds the text of EUtilWin32Error from a system error code. The text holds the C library's
 * message for the code, the code itself, a CR LF and the caller's text. The one-argument
 * constructor and CreateFmt both take the code from errno. CreateFmt reads errno before
 * formatting, so Format cannot change it.
 */
#include "settings/UtilErrors.h"

#include "platform/base/Format.h"
#include "platform/base/Strings.h"

#include <cerrno>
#include <cstring>

namespace {

String SystemErrorText(Cardinal Code) {
    char Buffer[256] = {};
    // The GNU strerror_r returns its text, which need not be in Buffer.
    const char* Text = strerror_r(static_cast<int>(Code), Buffer, sizeof Buffer);
    // A null result gives an empty text.
    return Utf8ToString(Text ? Text : "");
}

String Win32Message(Cardinal Code, const String& Msg) {
    return Format(u"Win32 error: %s (%u)%s%s", {SystemErrorText(Code), Code, String(u"\r\n"), Msg});
}

} // namespace

EUtilWin32Error::EUtilWin32Error(const String& Msg) : EUtilWin32Error(Msg, static_cast<Cardinal>(errno)) {}

EUtilWin32Error::EUtilWin32Error(const String& Msg, Cardinal ALastError)
    : EUtilError(Win32Message(ALastError, Msg)), FLastError(ALastError),
      FLastErrorMsg(SystemErrorText(ALastError)) {}

EUtilWin32Error EUtilWin32Error::CreateFmt(const String& Fmt, std::initializer_list<TVarRec> Args) {
    const Cardinal Code = static_cast<Cardinal>(errno);
    return EUtilWin32Error(Format(Fmt, Args), Code);
}
