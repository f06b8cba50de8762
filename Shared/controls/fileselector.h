#pragma once
// The rules of the file selector control without its window: where a selector remembers its
// last folder and filter, and the paths of its field (one path, or several separated by ";").
#include <optional>
#include <string>

/// The settings group of a selector named `name`: "/UserInterface/FileSelectors/" and the name
/// with every "/" and "\" made "_". Empty for an empty name (nothing is remembered).
std::wstring zFileSelectorSettingsGroup(const std::wstring& name);

/// The number of paths in the field: its ";" plus one (an empty field counts one).
size_t zFileSelectorNumFiles(const std::wstring& field);

/// Path `index` (from 0) of the field: the whole text when it holds one path. None for an index
/// not below zFileSelectorNumFiles (a caller error).
std::optional<std::wstring> zFileSelectorFileName(const std::wstring& field, size_t index);
