#pragma once
// The Tools menu rows of the text repair tools (the window side of textrepair.h): each asks
// what it must, runs over the entries with progress and Cancel, and tells what it did.

/// "[Advanced] Force re-parse of all 'text' nodes".
void Tool_ReparseTextNodes();
/// "[Experimental] XML bulk regex replace (all)" and "(entry)".
void Tools_XMLRegexReplaceAll();
void Tools_XMLRegexReplaceEntry();
/// "Automatically substitute hex entities with their Unicode characters".
void zHexEntityCollapse();
/// "Tag shared headwords".
void Tools_TagSharedHeadwords();
