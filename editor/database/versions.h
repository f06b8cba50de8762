#pragma once
// Schema versions compared with a tolerance, and the duration text of progress displays.
#include <string>

/// |a - b| < 0.04.
bool zVersionEqual(float a, float b);
/// a - b > 0.04.
bool zVersionGreater(float a, float b);
/// b - a > 0.04.
bool zVersionLess(float a, float b);
/// "45s" below a minute, "01:05" below an hour, "1:01:05" from an hour; a negative value gives
/// "<n>s".
std::wstring zFormatDuration(int seconds);

/// How an open treats a database's schema version against the version this driver writes.
enum class zeSchemaJudgement {
    Current,     ///< within the tolerance of ours: opens
    Old2,        ///< 2.0: opens without a word (the load then needs the upgrade)
    Older,       ///< older, still read: opens after the older-schema warning
    Deprecated,  ///< 0 or 1.0: refused
    Newer,       ///< newer with our whole number: opens after the newer-schema warning
    TooNew,      ///< 4 or more: refused
};
zeSchemaJudgement zJudgeSchemaVersion(float version, float ours);
