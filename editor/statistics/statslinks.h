#pragma once
// The link commands of the statistics pages: which page or tool a clicked "zedra://" link asks
// for, and its arguments, read from text that a page (or anything that can write a page) made.
//
// Contract:
// - A link is normalised by removing a leading "zedra://" and then one trailing "/"; commands
//   are recognised by prefix in a fixed order, the first match winning, so "SHOW_CHILD_VALUES_R"
//   is a child-value command and "STATS" alone is none (the section window handles it).
// - Arguments are untrusted: an ID is digits only, at most nine of them; a pair is two such IDs
//   joined by ","; "FILTER_CHILD_SECTION:" needs a section index and two IDs. One "/" may end
//   the arguments (a link written with a doubled end slash). Anything else leaves bValid false:
//   the command still counts as handled and does nothing.
// - Window-free; nothing here throws.
#include <string>
#include <string_view>

enum zeStatsLinkCommand
{
    zSTATSLINK_NONE = 0,
    zSTATSLINK_LUA,
    zSTATSLINK_FONTS,
    zSTATSLINK_MEMORY,
    zSTATSLINK_CHILDPARENT,
    zSTATSLINK_FIELD_DISTRIBUTION,
    zSTATSLINK_ENTITIES,
    zSTATSLINK_RULER_TOOL,
    zSTATSLINK_FILTER_CHILD_SECTION,
    zSTATSLINK_DETAILS,
    zSTATSLINK_SIBLING_PATTERNS,
    zSTATSLINK_CHARACTERS,
    zSTATSLINK_VALUES,
    zSTATSLINK_CHILD_VALUES,
};

/// A recognised statistics link.
struct zsStatsLink
{
    zeStatsLinkCommand eCommand = zSTATSLINK_NONE;
    std::wstring sText;    ///< the normalised text
    bool bValid = true;    ///< the arguments the command needs were read
    bool bFullLoad = false;  ///< the command counts over the document: every entry is loaded first
    int nID = 0;           ///< element ID (details, patterns, characters, values, child values), parent ID
    int nID2 = 0;          ///< attribute ID (characters, values), child ID (child-under-parent filter)
    int nSection = 0;      ///< section index of the child-under-parent filter
    int nSide = 0;         ///< child values: -1 left siblings, 0 own content, 1 right siblings
    bool bBetween = false; ///< child values between two instances
    bool bFiltered = false;  ///< child values of the filtered entries only
};

/// The link without "zedra://" and one trailing "/".
std::wstring zNormaliseStatsLink(std::wstring_view link);

/// The statistics command of a link; eCommand zSTATSLINK_NONE for any other text.
zsStatsLink zParseStatsLink(std::wstring_view link);

/// A strictly read ID: digits only, one to nine of them; -1 otherwise.
int zStatsLinkID(std::wstring_view text);
