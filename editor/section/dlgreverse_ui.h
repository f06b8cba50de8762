#pragma once
// The reversal dialog: the candidates of reversing one entry into the other section as an HTML
// page, where each candidate's link includes or excludes it, with OK and Cancel. The dialog changes
// no document; the section window's reverse command fetches the accepted candidates afterwards.
#include <wx/dialog.h>

#include <memory>

#include "editor/section/reversal.h"

class CHtmlProvider;
class zcDocument;
class zcEntry;

class CDlgReverse : public wxDialog
{
public:
    CDlgReverse(wxWindow* parent, zcDocument* doc, zcEntry* source);
    ~CDlgReverse() override;

    zcReverseCandidates& GetCandidates() { return *m_pCandidates; }
    int GetNumToReverse() const { return m_pCandidates->GetNumToReverse(); }
    /// Rebuilds and shows the candidate page.
    void UpdateCandidateList();
    /// A link followed in the page; true when it was one of the dialog's.
    bool OnLinkClicked(const std::wstring& url);
    CHtmlProvider* GetView() const { return m_pView; }
    const std::string& GetPage() const { return m_sPage; }

private:
    std::unique_ptr<zcReverseCandidates> m_pCandidates;
    CHtmlProvider* m_pView = nullptr;
    std::string m_sPage;
};
