#pragma once
// The baud rates the program offers, in one table: each rate's value, the port's TSerBaudrate
// value for it (brUser when it has none) and the lists that show it. The port, the terminal and
// every rate list take their rates from here, so that a rate and its value never part.

#include "platform/base/Strings.h"
#include "platform/base/TypeInfo.h"

#include <vector>

DECLARE_ENUM(TSerBaudrate, Byte, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200,
             br38400, br56000, br57600, br115200, br128000, br256000, brUser)

// The lists a rate is shown in, besides the port's own values (shown by their names).
enum TSerBaudRateList : Byte {
    // A sketch's project configuration.
    blProject = 1,
    // The port dialog's "Bits per second", which also takes rates typed in.
    blPortDialog = 2,
};

struct TSerBaudRateRow {
    Cardinal Rate;
    TSerBaudrate Value;
    Byte Lists;
};

// Ascending by rate; every TSerBaudrate value but brUser stands once.
inline constexpr TSerBaudRateRow SerBaudRateTable[] = {
    {110, br110, blPortDialog},
    {300, br300, blPortDialog},
    {600, br600, blPortDialog},
    {1200, br1200, blPortDialog},
    {2400, br2400, blProject | blPortDialog},
    {4800, br4800, blProject | blPortDialog},
    {9600, br9600, blProject | blPortDialog},
    {14400, br14400, blProject | blPortDialog},
    {19200, br19200, blProject | blPortDialog},
    {28800, brUser, blProject},
    {38400, br38400, blProject | blPortDialog},
    {56000, br56000, 0},
    {57600, br57600, blProject | blPortDialog},
    {115200, br115200, blProject | blPortDialog},
    {128000, br128000, blPortDialog},
    {230400, brUser, blPortDialog},
    {256000, br256000, blPortDialog},
    {460800, brUser, blPortDialog},
    {921600, brUser, blPortDialog},
};

namespace SerBaudRateDetail {

constexpr bool TableIsSound() {
    for (std::size_t I = 1; I < std::size(SerBaudRateTable); ++I)
        if (SerBaudRateTable[I - 1].Rate >= SerBaudRateTable[I].Rate) return false;
    for (int V = 0; V < brUser; ++V) {
        int Rows = 0;
        for (const TSerBaudRateRow& Row : SerBaudRateTable)
            if (Row.Value == V) ++Rows;
        if (Rows != 1) return false;
    }
    return true;
}
static_assert(TableIsSound(), "each baud rate once, ascending, and each TSerBaudrate value but brUser once");

} // namespace SerBaudRateDetail

// The rate of a TSerBaudrate value; 0 for brUser, whose rate is the port's own.
constexpr Cardinal SerBaudRateValue(TSerBaudrate Value) {
    for (const TSerBaudRateRow& Row : SerBaudRateTable)
        if (Row.Value == Value && Value != brUser) return Row.Rate;
    return 0;
}

// The TSerBaudrate value that stands for a rate; brUser when none does.
constexpr TSerBaudrate SerBaudrateOf(Cardinal Rate) {
    for (const TSerBaudRateRow& Row : SerBaudRateTable)
        if (Row.Rate == Rate) return Row.Value;
    return brUser;
}

// The rates of one list as it shows them, ascending.
std::vector<String> SerBaudRateTexts(TSerBaudRateList List);
