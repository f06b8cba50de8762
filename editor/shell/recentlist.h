#pragma once
// The texts of the recent-documents submenu: the stored entry of a document ("TAG|datasource")
// and the label an entry shows.
#include <string>

/// Ids of the submenu's items: entry i (from 0) has kRecentFirstId + i.
constexpr int kRecentFirstId = 26014;
/// The entries the submenu shows.
constexpr int kRecentMenuItems = 12;

/// The stored entry: `tag` "|" the data source without its password. For a file-based source
/// (`fileBased`), a data source naming an existing file ("~" expanded) becomes its absolute,
/// normalised path. An empty data source gives an empty entry (nothing is stored).
std::wstring zRecentEntryText(const std::wstring& tag, const std::wstring& datasource, bool fileBased);

/// The menu label of entry `index` (from 0): "&n. text" for n = 1..9, the text alone from the
/// tenth on. A text longer than 68 characters shows as its part before the first "|", "|..." and
/// its last 65 characters; every "&" is doubled.
std::wstring zRecentMenuLabel(int index, const std::wstring& entry);
