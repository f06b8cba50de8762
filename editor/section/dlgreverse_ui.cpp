/*
 * Shows the reversal candidates as an HTML page on which links switch them in and out. A click
 * travels from the view through the static callback to OnLinkClicked; the candidate list takes the
 * change, and the page is then rebuilt from that list. The list holds the state, and the page is
 * only its latest rendering.
 */
#include "editor/section/dlgreverse_ui.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"

namespace
{
bool ReverseLinkCallback(void* owner, const wchar_t* url)
{
    auto* dialog = dynamic_cast<CDlgReverse*>(static_cast<wxWindow*>(owner));
    return dialog && url && dialog->OnLinkClicked(url);
}
} // namespace

CDlgReverse::CDlgReverse(wxWindow* parent, zcDocument* doc, zcEntry* source)
    : wxDialog(parent, wxID_ANY, wxString(zTranslate("REVERSE_TITLE")), wxDefaultPosition, wxSize(600, 440),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX)
{
    zcDebugContext context(L"DlgReverse");
    moLog("CDlgReverse::CDlgReverse");
    // The candidates and the view must both exist before UpdateCandidateList runs at the end of
    // the constructor, since it builds the page from one and shows it in the other.
    m_pCandidates = std::make_unique<zcReverseCandidates>(doc, source);
    m_pView = CreateHTMLWindow(this, this, &ReverseLinkCallback, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pView->GetWindow(), 1, wxEXPAND | wxALL, 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, wxString(zTranslate("REVERSE_OK"))), 0, wxALL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxString(zTranslate("DIALOG_CANCEL"))), 0, wxALL, 2);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(sizer);
    Centre();
    UpdateCandidateList();
}

CDlgReverse::~CDlgReverse()
{
    // This body runs before the wxDialog base is destroyed, so the view is released while its
    // parent window still exists.
    DeleteHTMLWindow(&m_pView);
}

void CDlgReverse::UpdateCandidateList()
{
    m_sPage = m_pCandidates->BuildPage(zsFormatSettings());
    if (m_pView)
        m_pView->SetPage8(m_sPage);
}

bool CDlgReverse::OnLinkClicked(const std::wstring& url)
{
    if (!m_pCandidates->OnLink(url))
        return false;
    // Rebuilt after the view has finished with the click that brought the link.
    CallAfter([this] { UpdateCandidateList(); });
    return true;
}
