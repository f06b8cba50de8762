// What the main frame's Edit, View and Tools commands ask of a section window: its display
// settings, the next tagged entry, the tagged IDs and the statistics page.
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "editor/section/entrylistmodel.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectiontagging.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"

zsFormatSettings CSection::GetFormatSettings() const
{
    return PreviewFormat();
}

zcAttribute* CSection::GetSortByAttribute() const
{
    return m_pEntries ? m_pEntries->GetSortByAttr() : nullptr;
}

bool CSection::SelectNextTagged()
{
    zcDebugInfo scope("CSection::SelectNextTagged");
    if (!m_pTagging || m_pTagging->GetNumTagged() == 0)
        return false;
    const zcEntryListModel& model = m_pEntries->GetModel();
    const long count = static_cast<long>(model.GetCount());
    long row = m_pSelectedEntry ? model.FindFirstRow(m_pSelectedEntry) + 1 : 0;
    // Rows of an indexed list may repeat the selected entry; those are not "next".
    for (; row < count; ++row)
    {
        zcEntry* entry = model.GetEntry(row);
        if (entry && entry != m_pSelectedEntry && m_pTagging->IsTagged(entry))
        {
            SetSelectedEntry(entry, true);
            return true;
        }
    }
    return false;
}

void CSection::AddTaggedIDsToSet(std::set<uint32_t>& ids) const
{
    if (m_pTagging)
        m_pTagging->AddTaggedIDsToSet(ids);
}

