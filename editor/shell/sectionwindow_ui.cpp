#include "editor/shell/sectionwindow_ui.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

CSection::CSection(wxWindow* parent, wxWindowID id, zcDocument* doc, zcNode* section)
    : CZDWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_THEME),
      m_pDoc(doc),
      m_pSection(section)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pTitle = new wxStaticText(this, wxID_ANY, wxString());
    wxFont bold = m_pTitle->GetFont();
    bold.MakeBold().MakeLarger();
    m_pTitle->SetFont(bold);
    m_pCount = new wxStaticText(this, wxID_ANY, wxString());
    sizer->Add(m_pTitle, 0, wxALL, 12);
    sizer->Add(m_pCount, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizer(sizer);
    RefreshControls();
}

int CSection::GetSectionIndex() const
{
    if (!m_pDoc || !m_pSection)
        return -1;
    const int n = m_pDoc->GetNumSections();
    for (int i = 0; i < n; ++i)
        if (m_pDoc->GetSection(static_cast<unsigned>(i)) == m_pSection)
            return i;
    return m_pSection->FindOurIndex();
}

std::wstring CSection::GetSectionTitle() const
{
    if (!m_pSection)
        return {};
    if (m_pSection->GetClassType() == NODE_SECTION) {
        const auto* language = static_cast<const zcLanguage*>(m_pSection);
        const wchar_t* name = language->GetName();
        std::wstring title = name ? name : L"";
        const std::wstring code = language->GetLanguageCode();
        if (!code.empty())
            title += L" [" + code + L"]";
        return title;
    }
    return m_pDoc ? m_pDoc->GetDocumentType() : std::wstring();
}

int CSection::GetNumEntries() const
{
    if (!m_pSection)
        return 0;
    if (m_pSection->GetClassType() == NODE_SECTION)
        return static_cast<const zcLanguage*>(m_pSection)->GetNumEntries();
    return m_pSection->GetNumChildren();
}

void CSection::RefreshControls()
{
    m_pTitle->SetLabel(GetSectionTitle());
    m_pCount->SetLabel(wxString::Format("%d entries", GetNumEntries()));
    Layout();
}

void CSection::SetSelectedEntry(zcEntry* entry, bool refresh)
{
    m_pSelectedEntry = entry;
    m_nSelectedEntryWords = -1;
    if (refresh)
        RefreshPreview();
}

void CSection::OnDocumentSaved()
{
    zcLog::LogStr("EntriesSaved");
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bEntriesSaved = true;
}

bool CSection::TakeEntriesSaved()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const bool saved = m_bEntriesSaved;
    m_bEntriesSaved = false;
    return saved;
}
