#pragma once
// The program links a page uses to select an entry: one writer and one reader per form, so the
// pages, the HTML generator and the section window's dispatcher agree on the text.
//   "zedra://L:<id>/"    selects the entry with that ID;
//   "zedra://A:<text>/"  selects the first entry found for the text (alphabet quick links); the
//                        text is percent-encoded (UTF-8), so "/", "?" and "#" travel unharmed.
// The reader also takes "zedra://L<id>" (no colon), which pages and exports of earlier versions
// carry, and an optional trailing "/" on every form.
#include <string>
#include <string_view>

/// The link that selects the entry with `id`.
std::string zEntryLinkURL(unsigned id);

/// The link that selects the first entry found for `text`.
std::string zEntrySearchLinkURL(std::wstring_view text);

enum zeEntryLinkKind
{
    zENTRYLINK_NONE = 0,    ///< not an entry link (or a malformed one)
    zENTRYLINK_ID = 1,      ///< nID names the entry
    zENTRYLINK_SEARCH = 2,  ///< sSearch is the text to look the entry up by
};

struct zsEntryLink
{
    zeEntryLinkKind eKind = zENTRYLINK_NONE;
    unsigned nID = 0;
    std::wstring sSearch;
};

/// Reads an entry link. An "L" link needs an ID of one or more digits (nothing but "/" after
/// them) that fits an ID and is not 0; an "A" link needs text. Anything else reads as
/// zENTRYLINK_NONE.
zsEntryLink zReadEntryLink(std::wstring_view url);
