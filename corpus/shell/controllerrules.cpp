/*
 * Maps menu numbers to corpus-wide commands, sizes the character tool and turns a count map into
 * the text of a list file. The functions hold no shared state. The list path is a chain: saving
 * formats the text, and formatting takes its rows from the ordering step, so the order is decided
 * in one place.
 */
#include "corpus/shell/controllerrules.h"

#include <algorithm>

#include "quendle/text/path.h"
#include "quendle/text/utf.h"

zeCorpusCommand zCorpusFileCommand(unsigned number, int& n)
{
    n = 0;
    switch (number) {
    case 14:
        return zeCorpusCommand::SaveCharList;
    case 15:
        n = 2;
        return zeCorpusCommand::ExportCharBigrams;
    case 16:
    case 17:
    case 18:
    case 19:
        // 16 gives n = 2 and 19 gives n = 5.
        n = static_cast<int>(number) - 14;
        return zeCorpusCommand::ExportWordNGrams;
    default:
        return zeCorpusCommand::None;
    }
}

zeCorpusCommand zCorpusTextsCommand(unsigned number)
{
    return number == 20 ? zeCorpusCommand::CharsOfTexts : zeCorpusCommand::None;
}

std::pair<int, int> zCharacterToolSize(int frameWidth)
{
    const int base = frameWidth * 7 / 10;
    const int w = std::clamp(base, 200, 1200);
    // The height comes from the unclamped base, not from w. A frame 2000 wide has base 1400, so w
    // is 1200, h is 1050 cut to 900, and the result is 1260 by 920.
    const int h = std::clamp(base * 3 / 4, 200, 900);
    return {w + 60, h + 20};
}

std::vector<std::pair<std::wstring, int64_t>> zCountOrdered(const std::map<std::wstring, int64_t>& counts)
{
    struct Row
    {
        std::u16string key16;
        // Points into the caller's map, which must stay unchanged until the rows are copied out.
        const std::pair<const std::wstring, int64_t>* entry;
    };
    std::vector<Row> rows;
    rows.reserve(counts.size());
    for (const auto& e : counts)
        rows.push_back({moWStringToUTF16(e.first), &e});
    // Keys are converted once, before sorting, so that comparisons need no conversion.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.entry->second != b.entry->second)
            return a.entry->second > b.entry->second;
        return a.key16 < b.key16;
    });
    std::vector<std::pair<std::wstring, int64_t>> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.emplace_back(r.entry->first, r.entry->second);
    return out;
}

std::string zFormatCountList(const std::map<std::wstring, int64_t>& counts)
{
    std::string text;
    for (const auto& [entry, count] : zCountOrdered(counts)) {
        text += zToUTF8(entry);
        text += ',';
        text += std::to_string(count);
        text += '\n';
    }
    return text;
}

bool zSaveCountList(const std::wstring& path, const std::map<std::wstring, int64_t>& counts)
{
    return zWriteFileAtomic(path, zFormatCountList(counts));
}
