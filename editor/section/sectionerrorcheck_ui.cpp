// The section window's side of the error check: loading, the progress dialog, the search tab that
// shows the report, and the report's whitespace repairs.
#include <wx/notebook.h>
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "editor/filtering/markupcheck.h"
#include "editor/section/dtdfix.h"
#include "editor/section/searchpanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/whitespacerepair.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/coreevents.h"

// The check itself runs outside the class and is handed the window to work with.
void CSection::DoErrorCheck()
{
    zDoErrorCheck(*this);
}

// A result above 0 counts as loaded. With 0 or less the user is warned and false is returned, so
// that no check runs on part of a section. Outside a language section null is passed on.
bool CSection::LoadAllForErrorCheck()
{
    zcLanguage* section = m_bLanguageSection ? static_cast<zcLanguage*>(m_pLanguage) : nullptr;
    if (zRequestLoadAll(section, true, nullptr, nullptr) > 0)
        return true;
    moLog("CSection::DoErrorCheck: not every entry could be loaded; the check was not run");
    zMessageBox(wxT("Not every entry of the section could be loaded, so the error check was not run."),
                wxString(zTranslate("MESSAGETITLE_WARNING")), wxOK | wxICON_WARNING, this);
    return false;
}

// The window owns the dialog and the caller only borrows the pointer, which is dead after
// EndErrorCheck. Each call needs one EndErrorCheck, because busy cursor calls are counted and must
// balance.
zcProgress* CSection::BeginErrorCheck()
{
    if (m_pNotebook && m_pSearchPanel)
        SetSelectedTab(m_pSearchPanel, false);
    wxBeginBusyCursor();
    m_pErrorCheckProgress = std::make_unique<zcProgressDialog>(this, std::wstring(), std::wstring(), 239);
    return m_pErrorCheckProgress.get();
}

// Copes with a missing dialog, but must not run without a BeginErrorCheck before it, since the
// busy cursor is ended in either case.
void CSection::EndErrorCheck()
{
    if (m_pErrorCheckProgress)
        m_pErrorCheckProgress->Done();
    m_pErrorCheckProgress.reset();
    wxEndBusyCursor();
}

bool CSection::GetErrorReportClickToSelect() const
{
    return g_Options.m_bClickToSelect;
}

bool CSection::MayFixStructureFromReport() const
{
    return zMayFixStructureFromLinks(m_pDoc);
}

// False means that there was neither a results view nor a preview, so the report was shown
// nowhere.
bool CSection::ShowErrorReport(const std::string& page)
{
    if (m_pSearchPanel && m_pSearchPanel->GetResultsView()) {
        m_pSearchPanel->GetResultsView()->SetPage8(page);
        return true;
    }
    // The reader has no search tab: its preview shows the report until the next refresh.
    if (m_pPreview) {
        m_pPreview->SetPage8(page);
        return true;
    }
    return false;
}

// Repairs one entry, given as a decimal id, or the whole section for ALL. The repair is done by
// zRepairRedundantWhitespace; this method then brings the list, the listeners and the panels in
// line with its result and tells the user how many entries were refused.
void CSection::FixRedundantWhitespace(const std::wstring& which)
{
    zcDebugInfo scope("FixRedundantWhitespace");
    if (!m_bLanguageSection || !m_pLanguage || !m_pDoc)
        return;
    // The links are only written for users who may change entries; a forged or stale one is
    // refused here as well (always in the reader).
    if (!zUserCanEditEntries(m_pDoc)) {
        moLog("FixRedundantWhitespace: refused, the user may not edit entries");
        zMessageBox(wxString(zTranslate("ERRORCHECK_NOT_ALLOWED")), wxString(zTranslate("MESSAGETITLE_INFO")),
                    wxOK | wxICON_INFORMATION, this);
        return;
    }
    auto* section = static_cast<zcLanguage*>(m_pLanguage);
    const bool all = which == L"ALL";
    std::vector<zcEntry*> entries;
    if (all) {
        zcDebugInfo allScope("All");
        // The entries are gathered first, so the repair works from its own list and not from
        // section indices.
        for (int i = 0; i < section->GetNumEntries(); ++i)
            entries.push_back(section->GetEntry(i));
    } else {
        wchar_t* end = nullptr;
        const unsigned long id = std::wcstoul(which.c_str(), &end, 10);
        // The whole string must be a number other than 0. 57 passes; 57x stops at the x and is
        // dropped, where without the test of end it would repair entry 57.
        if (which.empty() || !end || *end || id == 0)
            return;
        zcEntry* entry = section->FindEntryByID(static_cast<moID>(id));
        if (!entry)
            return;
        entries.push_back(entry);
    }
    wxBusyCursor busy;
    const zsWhitespaceRepair repair = zRepairRedundantWhitespace(m_pDoc, entries, all);
    const int fixed = repair.nFixed;
    const int refused = repair.nRefused;
    for (const auto& [entry, status] : repair.aRefused)
        UpdateSectionUIIfEntryChanged(entry, static_cast<int>(status));
    for (const zsWhitespaceRepair::zsRepaired& r : repair.aRepaired) {
        // A changed headword moves its row and renumbers its groups as a rename in F1 does.
        if (r.bLemmaChanged)
            m_pEntries->OnLemmaSignHasChanged(r.pEntry, r.aRenumbered, false);
        else
            m_pEntries->UpdateLemmaListOnEntryChange(r.pEntry);
        // Listeners hear of a change only after the list has followed it. The repaired entry comes
        // first and is skipped in the loop: if 5 was repaired and 5, 6 and 7 were renumbered, the
        // events are for 5, 6 and 7, once each.
        Evt_EntryChanged.Trigger(this, r.pEntry);
        for (zcEntry* other : r.aRenumbered)
            if (other != r.pEntry)
                Evt_EntryChanged.Trigger(this, other);
    }
    moLog("FixRedundantWhitespace: %d repaired, %d refused", fixed, refused);
    if (fixed)
        RefreshControls(true, false, true, true);
    if (refused)
        zMessageBox(wxString(zTranslateWith("ERRORCHECK_FIX_REFUSED", std::to_wstring(refused))),
                    wxString(zTranslate("MESSAGETITLE_INFO")), wxOK | wxICON_INFORMATION, this);
}
