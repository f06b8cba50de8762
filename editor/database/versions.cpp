/*
 * Compares float schema versions with a 0.04 tolerance, sorts a database's version into an opening
 * verdict by those comparisons, and formats seconds as progress text.
 */
#include "editor/database/versions.h"

#include <cmath>
#include <cwchar>

bool zVersionEqual(float a, float b) { return std::fabs(a - b) < 0.04f; }
bool zVersionGreater(float a, float b) { return a - b > 0.04f; }
bool zVersionLess(float a, float b) { return b - a > 0.04f; }

std::wstring zFormatDuration(int seconds)
{
    wchar_t buffer[48];
    if (seconds < 60)
        std::swprintf(buffer, 48, L"%ds", seconds);
    else if (seconds < 3600)
        std::swprintf(buffer, 48, L"%02d:%02d", seconds / 60, seconds % 60);
    else
        std::swprintf(buffer, 48, L"%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buffer;
}

zeSchemaJudgement zJudgeSchemaVersion(float v, float ours)
{
    if (zVersionEqual(v, ours))
        return zeSchemaJudgement::Current;
    if (zVersionLess(v, ours)) {
        // The tolerance applies here too, so 1.03 still counts as 1.0.
        if (zVersionEqual(v, 1.0f) || zVersionEqual(v, 0.0f))
            return zeSchemaJudgement::Deprecated;
        if (zVersionEqual(v, 2.0f))
            return zeSchemaJudgement::Old2;
        return zeSchemaJudgement::Older;
    }
    // With ours at 3.1, version 3.2 shares the whole number 3 and is Newer, while 4.0 is TooNew.
    return std::floor(v) == std::floor(ours) ? zeSchemaJudgement::Newer : zeSchemaJudgement::TooNew;
}
