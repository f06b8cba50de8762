/*
 * Moves the export dialog's choices between the options store and an export record, and turns the
 * rows of the field list into exclusions. Reading and saving use the same paths and keys, so a key
 * changed in one function must be changed in the other.
 */
#include "editor/formats/exportdialogsettings.h"

#include "quendle/io/exportoptions.h"
#include "quendle/runtime/properties.h"

namespace {
const wchar_t* const kData = L"/Exporters/DataOptions";
const wchar_t* const kFormat = L"/Exporters/FormatOptions";
}  // namespace

void zReadExportDialogSettings(SExportOptions& options, const zcProperties& settings)
{
    options.bUseFilter = settings.GetBool(kData, L"UseFilters", false);
    options.bIncludeIncomplete = settings.GetBool(kData, L"IncludeIncomplete", false);
    // From here on the fallback is the record's current value, so the caller must fill the record
    // first. With bNotes true and no stored "Notes", it stays true; the two data options above
    // become false when unset.
    options.bIncompleteMarker = settings.GetBool(kFormat, L"IncompleteMarker", options.bIncompleteMarker);
    options.bExpandTildes = settings.GetBool(kFormat, L"ExpandTildes", options.bExpandTildes);
    options.bTimestamps = settings.GetBool(kFormat, L"Timestamps", options.bTimestamps);
    options.bUsernames = settings.GetBool(kFormat, L"UserNames", options.bUsernames);
    options.bNotes = settings.GetBool(kFormat, L"Notes", options.bNotes);
}

void zSaveExportDialogSettings(SExportOptions& options, zcProperties& settings)
{
    settings.SetBool(kData, L"UseFilters", options.bUseFilter);
    settings.SetBool(kData, L"IncludeIncomplete", options.bIncludeIncomplete);
    settings.SetBool(kFormat, L"IncompleteMarker", options.bIncompleteMarker);
    settings.SetBool(kFormat, L"ExpandTildes", options.bExpandTildes);
    settings.SetBool(kFormat, L"Timestamps", options.bTimestamps);
    settings.SetBool(kFormat, L"UserNames", options.bUsernames);
    settings.SetBool(kFormat, L"Notes", options.bNotes);
    // This goes from store to record, unlike the lines above: writing the record's copy would
    // overwrite what was set on the Advanced panel.
    options.bOutputEntryID = settings.GetBool(L"/Exporters/Options", L"OutputEntryID", false);
}

void zExcludesFromFieldRows(const std::vector<zsFieldListItem>& rows, SExportOptions& options)
{
    // Only the attribute list starts afresh. Excluded elements already in the record stay, and the
    // unticked ones are added after them.
    options.apExclude.clear();
    for (const zsFieldListItem& row : rows) {
        if (row.m_nType == zsFieldListItem::ATTRIBUTE && !row.m_bChecked && row.m_pAttribute)
            options.apExclude.push_back(row.m_pAttribute);
        else if (row.m_nType == zsFieldListItem::ELEMENT && !row.m_bChecked && row.m_pElement)
            options.apExcludeElem.push_back(row.m_pElement);
        else if (row.m_nType == zsFieldListItem::TEXT && !row.m_pElement)
            options.bIncludeTextNodes = row.m_bChecked;
    }
}
