// The locale's measurement system, as the environment names the locale.

#include "platform/base/LocaleMeasure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets the three locale variables for the scope, and back.
struct TLocaleEnvironment {
    // Had records which variables were set, so the destructor can unset a variable that was absent
    // instead of setting it empty.
    std::string Old[3];
    bool Had[3] = {};
    static constexpr const char* Names[3] = {"LC_ALL", "LC_MEASUREMENT", "LANG"};
    TLocaleEnvironment(const char* All, const char* Measurement, const char* Lang) {
        const char* Values[3] = {All, Measurement, Lang};
        for (int I = 0; I < 3; ++I) {
            // The old value is saved before the change, since setenv and unsetenv replace it.
            if (const char* V = std::getenv(Names[I])) Old[I] = V, Had[I] = true;
            if (Values[I])
                setenv(Names[I], Values[I], 1);
            else
                unsetenv(Names[I]);
        }
    }
    ~TLocaleEnvironment() {
        for (int I = 0; I < 3; ++I)
            Had[I] ? setenv(Names[I], Old[I].c_str(), 1) : unsetenv(Names[I]);
    }
};

} // namespace

TEST(LocaleMeasure, FollowsTheLocaleTheEnvironmentNames) {
    struct Case {
        const char *All, *Measurement, *Lang;
        bool Metric;
    };
    // LC_ALL wins over LC_MEASUREMENT, which wins over LANG: LC_ALL "C" over en_US gives metric,
    // and LC_MEASUREMENT en_US over LANG de_DE gives imperial. Only an en_US that decides the
    // question gives false, and nothing set gives metric.
    for (const Case& C :
         {Case{nullptr, nullptr, nullptr, true}, Case{"C", nullptr, "en_US.UTF-8", true},
          Case{nullptr, nullptr, "en_US.UTF-8", false}, Case{nullptr, nullptr, "de_DE.UTF-8", true},
          Case{nullptr, nullptr, "en_GB.UTF-8", true}, Case{nullptr, "en_US", "de_DE", false},
          Case{"de_DE", "en_US", "en_US", true}, Case{nullptr, nullptr, "POSIX", true}}) {
        // Each case sets the variables itself and restores them when it ends.
        TLocaleEnvironment Environment(C.All, C.Measurement, C.Lang);
        EXPECT_EQ(LocaleMeasuresInMetric(), C.Metric)
            << (C.All ? C.All : "-") << " " << (C.Measurement ? C.Measurement : "-") << " "
            << (C.Lang ? C.Lang : "-");
    }
}
