/*
 * Formats a calendar time; tm_year 126 and tm_mon 11 give "2026-12".
 */
#include "corpus/base/dateadded.h"

#include <cwchar>

std::wstring zCorpusDateAdded(const std::tm& local)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%04d-%02d-%02d %02dh%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}
