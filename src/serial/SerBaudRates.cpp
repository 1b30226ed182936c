/*
 * Builds one list's baud rates as decimal texts, in the table's ascending order; rows without that
 * list's bit, such as 56000, are skipped.
 */
#include "serial/SerBaudRates.h"

std::vector<String> SerBaudRateTexts(TSerBaudRateList List) {
    std::vector<String> Result;
    for (const TSerBaudRateRow& Row : SerBaudRateTable)
        if (Row.Lists & List) Result.push_back(UIntToStr(Row.Rate));
    return Result;
}
