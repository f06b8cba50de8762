#pragma once
// The rules behind the options dialog's pages, apart from its windows: the backup interval as the
// user types it, the interface-language list and its selection, and the rows and entries of the
// interface-fonts page.
#include "Shared/fonts/uiconfig.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// ---- Automatic backups

/// The shortest and longest backup interval the user may type, in whole minutes.
constexpr int kMinBackupIntervalMinutes = 1;
constexpr int kMaxBackupIntervalMinutes = 1440;

/// Reads the interval text as whole minutes (surrounding white space allowed) and gives it in
/// seconds. False, leaving `seconds` as it was, for anything else: an empty text, other
/// characters, or a number outside kMinBackupIntervalMinutes..kMaxBackupIntervalMinutes.
bool zParseBackupIntervalMinutes(const std::wstring& text, uint32_t& seconds);
/// The interval as the field shows it: whole minutes ("%d" of seconds / 60).
std::wstring zBackupIntervalText(uint32_t seconds);

// ---- Interface language

/// The items of the language choice: the program catalogues by name, in the order given, then
/// the user catalogues by full path, in the set's sorted order.
struct zsCatalogueChoice
{
    std::vector<std::wstring> asItems;
    size_t nProgramCatalogues = 0;  ///< items before this index are program catalogues
    int nSelected = -1;             ///< the item naming the current catalogue, -1 for none
};

/// Builds the choice. The item whose text equals `current` exactly (case counts) is selected;
/// when several do, the last; when none does, nothing. An empty `current` (the built-in English)
/// selects the program catalogue "English" (compared without regard to case).
zsCatalogueChoice zBuildCatalogueChoice(const std::vector<std::wstring>& programCatalogues,
                                        const std::set<std::wstring>& userCatalogues,
                                        const std::wstring& current);
/// The catalogue name an item stands for (a program catalogue's name or a user catalogue's full
/// path); "" for -1 or an index outside the items.
std::wstring zCatalogueOfChoice(const zsCatalogueChoice& choice, int item);
/// Whether two catalogue names give the same interface language: equal (case counts), or both
/// English ("" or "English" without regard to case).
bool zSameCatalogue(const std::wstring& a, const std::wstring& b);

// ---- Interface fonts

/// One row of the font item list: the text shown and the index of its item in the list of items,
/// -1 for a group heading.
struct zsFontListRow
{
    std::wstring sText;
    int nItem = -1;
};

/// The rows: the items without a group in list order, then for each group (in order of first
/// appearance, compared exactly) its heading and its items indented by four spaces.
std::vector<zsFontListRow> zBuildFontListRows(const std::vector<SUIConfigItem>& items);

/// The entries of the size choice: "" (the default size), then "6" to "24".
const std::vector<std::wstring>& zFontSizeEntries();
/// The size entry showing an item's size: 0 (the empty entry) for a size below 1, which means the
/// default size; the entry of the size truncated to whole points from 6 to 24; -1 (no entry
/// selected) for any other size, so that no wrong size is shown.
int zFontSizeEntryIndex(float size);
/// The size a chosen entry stores: its number, 0 for the empty entry.
float zFontSizeOfEntry(const std::wstring& entry);

/// The face entry showing an item's face in a choice of "" followed by `faces`: 0 for an empty
/// face (the default item's), 1 + its position for an installed face (compared exactly), -1 (no
/// entry selected) for a face that is not among them.
int zFontFaceEntryIndex(const std::wstring& face, const std::vector<std::wstring>& faces);
