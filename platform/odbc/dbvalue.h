#pragma once
// A value bound to a statement parameter or read from a result column.
#include <cstdint>
#include <string>
#include <variant>

/// The ODBC timestamp record: month and day 1-based, fraction in nanoseconds.
struct zsDbTimestamp
{
    int16_t year = 0;
    uint16_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint32_t fraction = 0;
    bool operator==(const zsDbTimestamp&) const = default;
};

/// SQL NULL, a 32-bit integer, a floating-point number, text or a timestamp.
using zcDbValue = std::variant<std::monostate, int32_t, double, std::wstring, zsDbTimestamp>;
