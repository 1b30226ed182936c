#include "platform/base/LocaleMeasure.h"

#include <QLocale>

#include <cstdlib>
#include <string>

bool LocaleMeasuresInMetric() {
    // Read from the environment each time: Qt's system locale is fixed at its first use.
    std::string Name;
    for (const char* Variable : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
        const char* Value = std::getenv(Variable);
        if (Value && *Value) {
            Name = Value;
            break;
        }
    }
    Name = Name.substr(0, Name.find_first_of(".@"));
    if (Name.empty() || Name == "C" || Name == "POSIX") return true;
    return QLocale(QString::fromStdString(Name)).measurementSystem() != QLocale::ImperialUSSystem;
}
