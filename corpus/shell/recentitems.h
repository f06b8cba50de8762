#pragma once
// The items of the corpus program's recent-files submenu.
#include <string>
#include <vector>

/// Ids of the submenu: item i (from 0) has kCorpusRecentFirstId + i.
constexpr int kCorpusRecentFirstId = 26023;
constexpr int kCorpusRecentItems = 16;

struct zsRecentItem
{
    int nId = 0;
    std::wstring sLabel;
    std::wstring sHelp;
    bool bEnabled = true;
};

/// The items for the list (most recent first): at most 16, labelled "&n. path" with a path
/// longer than 100 characters cut to its first 97 and "...", every "&" doubled; the help is
/// `openText` ": " and the whole path. An empty list gives one disabled item labelled
/// `noItemsText` with the help `listText`.
std::vector<zsRecentItem> zCorpusRecentItems(const std::vector<std::wstring>& paths, const std::wstring& openText,
                                             const std::wstring& noItemsText, const std::wstring& listText);
