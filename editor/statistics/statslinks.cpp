/*
 * Reads a link's text into a zsStatsLink without running anything. The normalised text is matched
 * against a prefix table, which also gives the full-load flag, and the part after the first colon
 * is then read by the rules of the matched command. Numeric arguments go through one strict ID
 * reader, so a single bad token marks the link invalid while its command stays set.
 */
#include "editor/statistics/statslinks.h"

namespace
{

// A prefix without a colon also matches longer names: the _L, _R and _BETWEEN forms of
// SHOW_CHILD_VALUES share one row and are told apart in the parser.
struct zsCommandRow
{
    const wchar_t* prefix;
    zeStatsLinkCommand command;
    bool fullLoad;
};

// The order matters: the first prefix that matches wins.
const zsCommandRow kCommands[] = {
    {L"STATS_LUA", zSTATSLINK_LUA, false},
    {L"STATS_DOC_FONTS", zSTATSLINK_FONTS, false},
    {L"STATS_DOC_MEMORY_USAGE", zSTATSLINK_MEMORY, true},
    {L"STATS_CHILDPARENT", zSTATSLINK_CHILDPARENT, true},
    {L"STATS_FIELD_DISTRIBUTION", zSTATSLINK_FIELD_DISTRIBUTION, true},
    {L"STATS_ENTITIES", zSTATSLINK_ENTITIES, true},
    {L"STATS_RULER_TOOL", zSTATSLINK_RULER_TOOL, false},
    {L"FILTER_CHILD_SECTION:", zSTATSLINK_FILTER_CHILD_SECTION, false},
    {L"SHOW_DETAILS", zSTATSLINK_DETAILS, true},
    {L"SHOW_SIBLING_PATTERNS", zSTATSLINK_SIBLING_PATTERNS, true},
    {L"SHOW_CHARACTERS", zSTATSLINK_CHARACTERS, true},
    {L"SHOW_VALUES", zSTATSLINK_VALUES, true},
    {L"SHOW_CHILD_VALUES", zSTATSLINK_CHILD_VALUES, true},
    {L"FILTERED_SHOW_CHILD_VALUES", zSTATSLINK_CHILD_VALUES, true},
};

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of being read past its end.
bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Two IDs joined by ",".
bool ReadPair(std::wstring_view text, int& first, int& second)
{
    const size_t comma = text.find(L',');
    if (comma == std::wstring_view::npos)
        return false;
    // Only the first comma splits: in "7,9,1" the second part is "9,1", which the ID reader
    // refuses.
    first = zStatsLinkID(text.substr(0, comma));
    second = zStatsLinkID(text.substr(comma + 1));
    return first >= 0 && second >= 0;
}

}  // namespace

std::wstring zNormaliseStatsLink(std::wstring_view link)
{
    if (StartsWith(link, L"zedra://"))
        link.remove_prefix(8);
    if (!link.empty() && link.back() == L'/')
        link.remove_suffix(1);
    return std::wstring(link);
}

int zStatsLinkID(std::wstring_view text)
{
    // Nine digits reach 999,999,999 at most, which fits a 32-bit int, so the sum below can't
    // overflow.
    if (text.empty() || text.size() > 9)
        return -1;
    int n = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return -1;
        n = n * 10 + (c - L'0');
    }
    return n;
}

zsStatsLink zParseStatsLink(std::wstring_view link)
{
    zsStatsLink out;
    out.sText = zNormaliseStatsLink(link);
    const std::wstring& text = out.sText;
    for (const zsCommandRow& row : kCommands) {
        if (!StartsWith(text, row.prefix))
            continue;
        out.eCommand = row.command;
        out.bFullLoad = row.fullLoad;
        break;
    }
    const size_t colon = text.find(L':');
    std::wstring_view args = colon == std::wstring::npos ? std::wstring_view() : std::wstring_view(text).substr(colon + 1);
    // A link written with a doubled end slash keeps one after normalising: it ends the arguments.
    if (!args.empty() && args.back() == L'/')
        args.remove_suffix(1);
    switch (out.eCommand) {
    case zSTATSLINK_FILTER_CHILD_SECTION: {
        // "2,13,7" reads as section 2, then the pair 13 and 7.
        const size_t comma = args.find(L',');
        out.nSection = zStatsLinkID(args.substr(0, comma));
        out.bValid = comma != std::wstring_view::npos && out.nSection >= 0 && ReadPair(args.substr(comma + 1), out.nID, out.nID2);
        break;
    }
    case zSTATSLINK_DETAILS:
    case zSTATSLINK_SIBLING_PATTERNS:
    case zSTATSLINK_CHILD_VALUES:
        out.nID = zStatsLinkID(args);
        out.bValid = colon != std::wstring::npos && out.nID >= 0;
        if (out.eCommand == zSTATSLINK_CHILD_VALUES) {
            out.bFiltered = StartsWith(text, L"FILTERED_");
            // The table matched just the prefix, so the whole name is compared here:
            // "SHOW_CHILD_VALUES_X:7" gets this command but ends up invalid.
            const std::wstring_view name = std::wstring_view(text).substr(0, colon);
            out.bBetween = name == L"SHOW_CHILD_VALUES_BETWEEN";
            out.nSide = name == L"SHOW_CHILD_VALUES_L" ? -1 : name == L"SHOW_CHILD_VALUES_R" ? 1 : 0;
            out.bValid = out.bValid && (out.bFiltered ? name == L"FILTERED_SHOW_CHILD_VALUES"
                                                      : name == L"SHOW_CHILD_VALUES" || out.bBetween || out.nSide != 0);
        }
        break;
    case zSTATSLINK_CHARACTERS:
    case zSTATSLINK_VALUES:
        out.bValid = colon != std::wstring::npos && ReadPair(args, out.nID, out.nID2);
        break;
    default:
        break;
    }
    // IDs read before the failure are dropped: "7,x" leaves 0 and 0, not 7 and -1.
    if (!out.bValid)
        out.nID = out.nID2 = out.nSection = 0;
    return out;
}
