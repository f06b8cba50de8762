/*
 * Turns a list of paths into menu entries with consecutive ids, or into one disabled entry when
 * there are none.
 */
#include "corpus/shell/recentitems.h"

#include "quendle/text/escape.h"

std::vector<zsRecentItem> zCorpusRecentItems(const std::vector<std::wstring>& paths, const std::wstring& openText,
                                             const std::wstring& noItemsText, const std::wstring& listText)
{
    std::vector<zsRecentItem> items;
    if (paths.empty()) {
        items.push_back({kCorpusRecentFirstId, noItemsText, listText, false});
        return items;
    }
    for (size_t i = 0; i < paths.size() && i < size_t(kCorpusRecentItems); ++i) {
        const std::wstring& path = paths[i];
        // The cut comes before the ampersands are doubled, so the limit counts real path
        // characters and no doubled pair is split.
        const std::wstring shown = path.size() > 100 ? path.substr(0, 97) + L"..." : path;
        items.push_back({kCorpusRecentFirstId + int(i),
                         L"&" + std::to_wstring(i + 1) + L". " + zEscapeMenuAmpersands(shown),
                         openText + L": " + path, true});
    }
    return items;
}
