// What scripts ask of a section window beyond its commands: focus moves, the entry's HTML and
// the rows of the entry list.
#include "editor/section/section_ui.h"

#include "editor/preview/previewpage.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectionlist_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

// Sends 0 in place of an attribute ID, where SetFocusToAttribute sends a real one; a null node is
// ignored.
void CSection::SetFocusToAttributesWindow(zcNode* node, bool scrollOnly)
{
    if (node)
        m_pEntriesView->FocusNode(node, 0, false, scrollOnly);
}

void CSection::SetFocusToAttribute(zcNode* node, zcAttribute* attribute)
{
    if (node && attribute)
        m_pEntriesView->FocusNode(node, attribute->GetID(), true, false);
}

// Requests for an entry other than the selected one do nothing.
void CSection::PreviewRefreshEntry(zcEntry* entry)
{
    if (entry && entry == m_pSelectedEntry)
        RefreshOwnPreview();
}

// The full form comes from GenerateNodeHTML; the bare form renders only the content, without
// hyperlinks or incomplete marker, and trims line breaks at both ends.
std::string CSection::GetEntryHTML(zcEntry* entry, bool bare)
{
    if (!entry)
        return std::string();
    if (!bare)
        return GenerateNodeHTML(entry);
    // A local copy, so the window's own preview settings stay unchanged.
    zsFormatSettings format = PreviewFormat();
    format.bHyperlink = false;
    format.bIncompleteMarker = false;
    std::string html = zGenerateEntryContentHTML(entry, format, m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr, false);
    const size_t first = html.find_first_not_of("\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = html.find_last_not_of("\r\n");
    // For "\r\n<b>a</b>\r\n" first is 2 and last is 9, which keeps the 8 characters between the
    // line breaks.
    return html.substr(first, last - first + 1);
}

int CSection::GetNumLemmaListEntries() const
{
    // Counts the list model's rows, so valid row numbers run from 0 to one less than this.
    return static_cast<int>(m_pEntries->GetModel().GetRows().size());
}

zcEntry* CSection::GetLemmaListEntry(int row) const
{
    zcSortedEntry* sorted = row < 0 ? nullptr : GetSortedEntry(static_cast<unsigned>(row));
    return sorted ? sorted->GetEntry() : nullptr;
}

// A row past the end gives null, which GetLemmaListEntry and GetEntryVal turn into null and an
// empty string.
zcSortedEntry* CSection::GetSortedEntry(unsigned row) const
{
    const std::vector<zcSortedEntry*>& rows = m_pEntries->GetModel().GetRows();
    return row < rows.size() ? rows[row] : nullptr;
}

std::wstring CSection::GetEntryVal(int row) const
{
    std::wstring value;
    if (zcSortedEntry* sorted = row < 0 ? nullptr : GetSortedEntry(static_cast<unsigned>(row)))
        sorted->GetVal(value);
    return value;
}
