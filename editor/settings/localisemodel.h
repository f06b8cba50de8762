#pragma once
// The rules of the localisation editor, apart from its window: how a catalogue text shows in a
// list cell, the sort of the entries by a column, the filter (an index of entries, so that a
// virtual list shows it without building rows), the row that shows an entry, the names a
// catalogue may not be saved under, and applying a catalogue's translations to the program.
#include <cstddef>
#include <string>
#include <vector>

class zcLocalisationEngine;

/// The columns of the editor's list.
enum zeLocColumn { LOCCOL_KEY = 0, LOCCOL_ORIGINAL = 1, LOCCOL_TRANSLATION = 2 };

/// A text as a list cell shows it: each tab as the two characters "\t", then each line feed as
/// "\n". The catalogue and the text boxes keep the raw text.
std::wstring zMakeLocListText(const std::wstring& text);

/// Compares two entries of `catalogue` (by index) on a column's text (the key, the original, or
/// for any other column the translation) as UTF-16 code units, unsigned, position by position; a
/// text that is a prefix of the other comes first, so empty translations sort first. -1, 0 or 1.
int zCompareLocEntries(const zcLocalisationEngine& catalogue, size_t a, size_t b, int column);

/// The entries the list shows, in catalogue order: every entry for an empty filter, else those
/// whose key, original or translation contains the filter text (exactly, on the raw texts).
std::vector<size_t> zFilterLocEntries(const zcLocalisationEngine& catalogue, const std::wstring& filter);
/// Sorts the shown entries ascending by a column (zCompareLocEntries; equal texts keep their order).
void zSortLocEntries(const zcLocalisationEngine& catalogue, std::vector<size_t>& shown, int column);
/// The row that shows entry `entry`, -1 when the list does not show it.
long zRowOfLocEntry(const std::vector<size_t>& shown, size_t entry);

/// Whether a catalogue name is the default catalogue's, which is never saved over: "English" in any
/// case, also as the name of a file "English.lang" in any folder.
bool zIsDefaultCatalogueName(const std::wstring& name);

/// "Apply [Partial]": sets in `program` the translation of every key of `catalogue` that has a
/// non-empty translation (in catalogue order); untranslated keys keep the program's text. The
/// number of keys set.
size_t zApplyLocTranslations(const zcLocalisationEngine& catalogue, zcLocalisationEngine& program);
