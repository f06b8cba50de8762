#pragma once
// Web and image searches for the selected entry's headword, without windows: the search text is
// the entry-list row's display text with the document's entities expanded and inline markup
// removed, percent-encoded into an address template from the settings ("/WebSearch" "Entry" and
// "EntryImage", "%s" standing for the term). Only http and https addresses come out.
#include <string>

class zcDocument;

enum class zeEntryWebSearch
{
    Web,
    Image,
};

/// Registers the two address templates in the options store (kept when already there).
void zAddEntryWebSearchOptions();

/// The search text of a row's display text: the document's entities expanded, markup removed.
std::wstring zEntryWebSearchText(zcDocument* doc, const std::wstring& rowText);

/// The address for `text`: the template's first "%s" replaced by the percent-encoded UTF-8 text.
/// Empty for an empty text, a template without "%s", or a result that is not an http or https
/// address.
std::wstring zEntryWebSearchURL(const std::wstring& urlTemplate, const std::wstring& text);

/// The template of the settings for the kind (the defaults when the store has none).
std::wstring zEntryWebSearchTemplate(zeEntryWebSearch kind);
