// The section window's tagging commands: the window's end of zcSectionTagging (refreshes, the
// status bar, the progress dialog).
#include <wx/utils.h>

#include "Shared/htmlview/entryhtml.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/appoptions.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectionfilters.h"
#include "editor/section/sectiontagging.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/filter.h"

// m_pEntries has to be set before this runs: its raw pointer is handed to the tagging object,
// which keeps using it for rows, selection and the current filter. CreateFilters is called once
// m_pTagging exists.
void CSection::CreateTagging()
{
    m_pTagging = std::make_unique<zcSectionTagging>(m_pDoc, m_pLanguage, m_pEntries.get());
    CreateFilters();
}

bool CSection::Tag(zcNode* node)
{
    return m_pTagging->Tag(node);
}

bool CSection::Untag(zcNode* node)
{
    return m_pTagging->Untag(node);
}

// Answers false while there is no tagging object, so it can be asked before CreateTagging. The
// other forwarding methods here use m_pTagging without a test and need CreateTagging to have run.
bool CSection::IsTagged(const zcNode* node) const
{
    return m_pTagging && m_pTagging->IsTagged(node);
}

void CSection::ClearAllTags()
{
    m_pTagging->ClearAllTags();
}

void CSection::InvertTagged()
{
    m_pTagging->InvertTagged();
}

void CSection::TagAllRows()
{
    m_pTagging->TagAllRows();
}

bool CSection::TagRangeToSelectedEntry()
{
    return m_pTagging->TagRangeToSelectedEntry();
}

// The filter is a member of the tagging object, so the pointer handed over is valid only as long
// as m_pTagging is.
void CSection::FilterTagged()
{
    ApplySpecialFilter(m_pTagging->GetTaggedFilter());
}

void CSection::ToggleTagSelectedEntry()
{
    zLogUsage("cmd,zCMD_TAG");
    if (!m_pSelectedEntry)
        return;
    // Untag returns true only when the entry was tagged, so its result doubles as the test: a
    // tagged entry loses its tag and Tag is skipped, an untagged one falls through to Tag.
    if (!m_pTagging->Untag(m_pSelectedEntry))
        m_pTagging->Tag(m_pSelectedEntry);
    RequestTagRefresh(true);
}

void CSection::GetTaggedEntries(std::vector<zcEntry*>& out) const
{
    m_pTagging->GetTaggedEntries(out);
}

std::vector<zcEntry*> CSection::GetTaggedEntries() const
{
    std::vector<zcEntry*> out;
    m_pTagging->GetTaggedEntries(out);
    return out;
}

void CSection::ViewTagged()
{
    zLogUsage("cmd,zCMD_VIEW_TAGGED");
    if (m_pTagging->GetNumTagged() == 0)
        return;
    zcProgressDialog progress(this, zTranslate("GENERIC_PLEASEWAIT"), std::wstring(), 0);
    const std::string page = m_pTagging->BuildTaggedPage(PreviewFormat(), g_Options.m_bShowAll, &progress);
    progress.Done();
    // An empty page leaves the present preview alone. After a cancel the page still holds the
    // entries done so far and is shown.
    if (!page.empty())
        DisplayHTML(page);
}

// Rows without a node are left out, so a position in the result need not be the row number: with
// nodes in rows 0 and 2 only, the node of row 2 comes back at index 1.
std::vector<zcNode*> CSection::GetTagRowNodes() const
{
    std::vector<zcNode*> nodes;
    const zcEntryListModel& model = m_pEntries->GetModel();
    nodes.reserve(model.GetCount());
    for (size_t row = 0; row < model.GetCount(); ++row)
        if (zcNode* node = model.GetNode(static_cast<long>(row)))
            nodes.push_back(node);
    return nodes;
}

// The refresh is requested once after the loop, not per entry. Entries that are tagged already
// stay tagged.
void CSection::TagEntries(const std::vector<zcEntry*>& entries)
{
    for (zcEntry* entry : entries)
        Tag(entry);
    RequestTagRefresh(true);
}

// The list rows are only flagged for a later refresh, while the preview is refreshed at once when
// asked for.
void CSection::RequestTagRefresh(bool preview)
{
    m_bRefreshListRows = true;
    if (preview)
        RefreshPreview();
}

bool CSection::DeleteEntryInBatch(zcEntry* entry)
{
    // The batch asked once already; each entry goes through the section's own deletion.
    return EntryDeleteInternal(entry, true);
}

void CSection::BeginDeletionRun()
{
    m_pEntries->BeginRemovalRun();
}

void CSection::EndDeletionRun()
{
    m_pEntries->EndRemovalRun();
}

