/*
 * Builds the options page around a caller's export record and writes the user's choices back to it
 * along two paths. The field list raises a change event, and its handler recomputes the field
 * choice at once. The remaining settings go from the properties panel into the options store and
 * reach the record only in OnOK.
 */
#include "editor/publishing/onlineoptions_ui.h"

#include <wx/checklst.h>
#include <wx/sizer.h>

#include "Shared/fieldlist/fieldlist_ui.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/publishing/onlinerecord.h"
#include "editor/publishing/onlinesettings.h"
#include "quendle/base/assert.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

COnlineExportOptions::COnlineExportOptions(wxWindow* parent, SOnlineExportOptions* record, zcDocument* doc)
    : CExportPanel(parent), m_pOptions(record), m_pDocument(doc)
{
    if (ZASSERT(m_pOptions != nullptr))
        return;
    CreateControls();
}

COnlineExportOptions::~COnlineExportOptions()
{
    // The handler's lambda holds this page. The list is a child window that wxWidgets destroys
    // after this body has run, so the handler must go first.
    if (m_pFieldList)
        m_pFieldList->m_EventSelectionChanged.RemoveHandler(this);
}

void COnlineExportOptions::CreateControls()
{
    constexpr int kBorder = 2;
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pFieldList = new CFieldList(m_pDocument, false, false, this, ID_FIELDLIST);
    m_pFieldList->m_EventSelectionChanged.AddHandler(
        this, [this](zcEvent* event, void*, void*) { OnFieldListChanged(event); });
    row->Add(m_pFieldList, 1, wxEXPAND | wxALL, kBorder);
    m_pProperties = new CPropertiesPanel(this, zGetOptions(), kOnlinePublishingGroup, wxDefaultSize, L"");
    row->Add(m_pProperties, 3, wxEXPAND | wxALL, kBorder);
    column->Add(row, 1, wxEXPAND | wxALL, kBorder);
    SetSizer(column);
    if (wxCheckListBox* list = m_pFieldList->GetCheckList()) {
        list->SetName(L"checklist_fields");
        m_Controls.Add(L"checklist_fields", list);
    }
    // Without a document there are no fields to untick, and the tooltip step below is left out
    // too.
    if (!m_pDocument)
        return;
    if (zcDTD* dtd = m_pDocument->GetDTD())
        for (unsigned e = 0; e < dtd->GetNumElements(); ++e) {
            zcElement* elem = dtd->GetElement(e);
            for (unsigned a = 0; elem && a < elem->GetNumAttributes(); ++a)
                if (zOnlineUntickedByDefault(m_pDocument, elem, elem->GetAttribute(a)))
                    m_pFieldList->UncheckField(elem, elem->GetAttribute(a));
        }
    m_Tooltips[L"checklist_fields"] =
        L"Use this list to exclude certain fields from the search index (in most cases, the default selection here "
        L"should be fine)";
    zApplyControlTooltipsByName(m_Controls, m_Tooltips);
}

void COnlineExportOptions::OnFieldListChanged(zcEvent* event)
{
    // Only the selection event of this page's own list may rewrite the record.
    if (!m_pFieldList || event != &m_pFieldList->m_EventSelectionChanged)
        return;
    zOnlineFieldChoice(m_pDocument, m_pFieldList->m_Items, *m_pOptions);
}

void COnlineExportOptions::OnOK()
{
    // The field choice survives this call, which assigns neither IncludedFields nor
    // ExcludedAttributes.
    if (m_pOptions)
        zOnlineRecordFromSettings(*zGetOptions(), *m_pOptions);
}
