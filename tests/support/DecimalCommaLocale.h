// The C library's numbers in a locale that writes a decimal comma, for the length of a scope, as
// the toolkit sets them from LANG=de_DE.UTF-8 at a program's start. The locale is made once per
// test program from the system's locale sources (Debian's "locales") into a temporary folder of
// its own, so that no installed locale is needed; the C library's numbers follow the old locale
// again after the scope.
#pragma once

#include "support/TestSupport.h"

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

class TDecimalCommaLocale {
public:
    TDecimalCommaLocale() {
        if (const char* Path = std::getenv("LOCPATH")) FOldPath = Path;
        FOld = std::setlocale(LC_NUMERIC, nullptr);
        setenv("LOCPATH", Made().Path().c_str(), 1);
        FReady =
            std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && std::localeconv()->decimal_point == std::string(",");
    }
    ~TDecimalCommaLocale() {
        std::setlocale(LC_NUMERIC, FOld.c_str());
        FOldPath ? (void)setenv("LOCPATH", FOldPath->c_str(), 1) : (void)unsetenv("LOCPATH");
    }
    TDecimalCommaLocale(const TDecimalCommaLocale&) = delete;
    TDecimalCommaLocale& operator=(const TDecimalCommaLocale&) = delete;

    // The C library writes a decimal comma now.
    bool Ready() const { return FReady; }

private:
    static const TTempFolder& Made() {
        static const TTempFolder Folder;
        static const bool Once = [] {
            // localedef answers 1 for a mere warning about the sources, with the locale made.
            const std::string Command =
                "localedef -i de_DE -f UTF-8 '" + Folder.Sys("de_DE.UTF-8") + "' >/dev/null 2>&1";
            return std::system(Command.c_str()) >= 0;
        }();
        (void)Once;
        return Folder;
    }
    std::string FOld;
    std::optional<std::string> FOldPath;
    bool FReady = false;
};
