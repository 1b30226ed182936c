// The desktop's single-file copy: the replace question, a whole file or none, and the reason of a
// failure told to the user.
#include "platform/gui/ShellApi.h"

#include "platform/base/Files.h"
#include "platform/base/SafeFileStream.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Questions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char16_t* const CopyErrorCaption = u"Error Copying File";

String ErrnoText(int Error) {
    return Utf8ToString(std::strerror(Error));
}

bool Fail(HWND Owner, const String& Source, const String& Reason) {
    MessageBox(Owner, u"Cannot copy " + ExtractFileName(Source) + u": " + Reason, CopyErrorCaption,
               MB_ICONERROR | MB_OK);
    return false;
}

} // namespace

bool ShellCopyFile(const String& Source, const String& Dest, HWND Owner) {
    const std::string From = StringToUtf8(Source);
    const std::string To = StringToUtf8(Dest);
    struct stat SourceStat {};
    if (::stat(From.c_str(), &SourceStat) != 0) return Fail(Owner, Source, ErrnoText(errno));
    if (S_ISDIR(SourceStat.st_mode)) return Fail(Owner, Source, u"It is a folder.");
    struct stat DestStat {};
    // A destination that cannot be written is told in the one form of a failed write.
    try {
        if (::stat(To.c_str(), &DestStat) == 0) {
            if (DestStat.st_dev == SourceStat.st_dev && DestStat.st_ino == SourceStat.st_ino)
                return Fail(Owner, Source, u"The source and destination file names are the same.");
            if (S_ISDIR(DestStat.st_mode)) return Fail(Owner, Source, u"The destination is a folder.");
            // Refused before the question, as the write itself would refuse it.
            if (!FileMayBeWritten(Dest)) RaiseCreateError(Dest);
            const String Question = u"This folder already contains a file named '" + ExtractFileName(Dest) +
                                    u"'.\r\rWould you like to replace the existing file\r\r    " + Dest +
                                    u"\r\rwith this one?\r\r    " + Source;
            if (MessageBox(Owner, Question, u"Confirm File Replace", MB_ICONQUESTION | MB_YESNO) != IDYES)
                return false;
        }

        const int In = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
        if (In < 0) return Fail(Owner, Source, ErrnoText(errno));
        TScopeExit CloseIn([In] { ::close(In); });
        // The atomic writer: a whole file or none, and a file its user may not write is refused.
        TSafeFileStream Out(Dest);
        char Buffer[65536];
        for (;;) {
            const ssize_t N = ::read(In, Buffer, sizeof Buffer);
            if (N < 0 && errno == EINTR) continue;
            if (N < 0) return Fail(Owner, Source, ErrnoText(errno));
            if (N == 0) break;
            Out.WriteBuffer(Buffer, N);
        }
        if (::fchmod(Out.Handle(), SourceStat.st_mode & 07777) != 0) RaiseCreateError(Dest);
        Out.Commit();
    } catch (const EFCreateError& E) {
        MessageBox(Owner, E.Message(), CopyErrorCaption, MB_ICONERROR | MB_OK);
        return false;
    }
    return true;
}
