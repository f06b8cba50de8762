#pragma once
// The results page's own links read back: the search text's and each hit's text-command link,
// the create-entry link of a hit, and the page's command links (checked elsewhere against the
// page's token). Indexes are decimal digits only; anything else reads as no index, so a link can
// never name a hit outside the list. Window-free.
#include <string>
#include <vector>

#include "quendle/filter/multisearch.h"

/// A followed link of the results page, read.
struct zsMultiDocLink
{
    enum Kind
    {
        NONE,           ///< not one of the page's own links
        SEARCH_TEXT,    ///< "TEXT_COMMAND_MENU_SEARCHSTRING/"
        TEXT_MENU,      ///< "TEXT_COMMAND_MENU/<i>[/<j>]"
        CREATE_ENTRY,   ///< "MULTIDOC_CREATE_ENTRY_ALL_LINES/<i>"
        COMMAND         ///< "COMMANDS_HEX/...": the page's checked call links
    } eKind = NONE;
    int nResult = -1;
    int nLine = -1;
};
/// Reads a link ("zedra://" optional). Indexes are decimal digits only; anything else gives -1.
zsMultiDocLink zParseMultiDocLink(const std::wstring& link);
/// The text a text-command link stands for: the line's text when the line exists, else the
/// match text; "" when the result does not exist (no menu).
std::wstring zMultiDocLinkText(const zsMultiDocLink& link, const std::vector<zsMatchInfo>& matches);
