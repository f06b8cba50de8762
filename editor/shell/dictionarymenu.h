#pragma once
// Decisions of the Dictionary menu that need no window: dialog sizes that follow the frame (the
// gate before structure editing is Shared/editing/structuregate.h), and the alphabet ruler data (key letters, counts, the CSV text
// and its default file name).
//
// Contract: window-free, exception-free.
#include <map>
#include <string>

#include "Shared/editing/structuregate.h"

class zcLanguage;
class zcFilter;

/// A dialog size that follows the frame: max(minWidth, num * width / den) by
/// max(minHeight, num * height / den), integer divisions.
struct zsDialogSize
{
    int nWidth = 0;
    int nHeight = 0;
};
zsDialogSize zDialogSizeFromFrame(int frameWidth, int frameHeight, int num, int den,
                                  int minWidth = 620, int minHeight = 440);

/// The ruler key of a lemma sign: its first character that is an ASCII letter (upper-cased) or
/// one of the accented letters the ruler folds to its base letter; '-' when there is none.
wchar_t zRulerKeyLetter(const std::wstring& lemma);
/// Entries per key letter of a section, in letter order ('-' first); with a filter, only the
/// entries it passes. `counted` receives the number of entries counted.
std::map<wchar_t, int> zRulerCounts(zcLanguage* section, zcFilter* filter, int& counted);
/// One line "%c,%f,%d\n" per letter: the letter, its share of `counted` in percent (0 when
/// nothing was counted) and its count.
std::string zRulerCSV(const std::map<wchar_t, int>& counts, int counted);
/// `base` + " (<language>)" for a one-section dictionary, else " <n> (<language>)" with the
/// section number from 1; + " (Filter applied)" with a filter; + ".csv"; a valid file name.
std::wstring zRulerDefaultFileName(const std::wstring& base, const std::wstring& language,
                                   int sectionNumber, int numSections, bool filtered);
