#pragma once
// The alphabet quick links of a section: a "|"-separated list of label=target pairs stored on the
// section's language node, shown as a bar of links in the preview header; a click selects the
// entry that best matches the target.
#include <string>
#include <vector>

struct zsQuickLinks
{
    std::vector<std::wstring> aLabels;
    std::vector<std::wstring> aTargets;  ///< same length and order as the labels
};

/// Parses the stored text. A pair is split at its last "="; both sides are trimmed; a pair with an
/// empty side is logged ("Invalid quicklink pair: (label,target)") and skipped; the first empty
/// segment ends the list (so "A=a||B=b" gives one pair and a leading "|" none).
zsQuickLinks zParseAlphabetQuicklinks(const std::wstring& text);

/// Appends the bar (UTF-8) for a view `width` pixels wide; nothing when there are no links. The
/// spacer around labels: a space above 800, none in a two-section view or below 390, a
/// six-per-em space below 460, else a space; "|" between links when wider than 340.
void zAppendAlphabetQuicklinksHTML(std::string& out, const zsQuickLinks& links, int width, bool twoSectionView);
