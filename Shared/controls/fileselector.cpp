/*
 * Treats a selector's field as a list cut at each ";" and turns a selector's name into one level
 * of a settings path, working on plain strings.
 */
#include "Shared/controls/fileselector.h"

#include <algorithm>

std::wstring zFileSelectorSettingsGroup(const std::wstring& name)
{
    if (name.empty())
        return L"";
    std::wstring safe = name;
    std::replace(safe.begin(), safe.end(), L'/', L'_');
    std::replace(safe.begin(), safe.end(), L'\\', L'_');
    return L"/UserInterface/FileSelectors/" + safe;
}

size_t zFileSelectorNumFiles(const std::wstring& field)
{
    // Empty parts count too: "a;" gives 2, the second path being empty.
    return size_t(std::count(field.begin(), field.end(), L';')) + 1;
}

std::optional<std::wstring> zFileSelectorFileName(const std::wstring& field, size_t index)
{
    if (index >= zFileSelectorNumFiles(field))
        return std::nullopt;
    size_t start = 0;
    // The range check above guarantees that each search finds a ";". For "a;b;c" and index 1,
    // start becomes 2 and end 3, giving "b".
    for (size_t i = 0; i < index; ++i)
        start = field.find(L';', start) + 1;
    const size_t end = field.find(L';', start);
    return field.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}
