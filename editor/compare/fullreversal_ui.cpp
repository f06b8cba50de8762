/*
 * Shows the choices for reversing one section, runs the reversal with its progress display and
 * hands the counts to the editor's hook. The controls write into m_Options as they change, so OnOK
 * reads that structure and not the controls. OnOK runs the reversal while the dialog is still
 * open, keeps the counts in m_Result and then closes; RunFullReversal copies them out afterwards.
 * A static object registers RunFullReversal with the hook when the program starts.
 */
#include "editor/compare/fullreversal_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include "Shared/localisation/translate.h"
#include "editor/shell/fullreversalhook_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

CDlgReverseAll::CDlgReverseAll(wxWindow* parent, zcLanguage* source)
    : wxDialog(parent, wxID_ANY, wxString(zTranslate("FULLREVERSAL_TITLE")), wxDefaultPosition, wxSize(420, 190),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_pLanguage(source)
{
    zcDocument* doc = source ? zGetNodeDoc(source) : nullptr;
    ZASSERT(source && doc && doc->GetNumSections() > 1);
    const wxString choices[] = {wxString(zTranslate("FULLREVERSAL_SINGLE")), wxString(zTranslate("FULLREVERSAL_TWO")),
                                wxString(zTranslate("FULLREVERSAL_THREE")), wxString(zTranslate("FULLREVERSAL_ALL"))};
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pLimit = new wxRadioBox(this, wxID_ANY, wxString(zTranslate("FULLREVERSAL_OPTIONS")), wxPoint(10, 10),
                              wxSize(400, -1), 4, choices, 1, wxRA_SPECIFY_COLS);
    m_pLimit->SetName("FullReversalLimit");
    // Row 3 is the choice without a limit, which agrees with the default nWordLimit of -1.
    // SetSelection sends no event, so OnOptions does not run here and the two have to be kept
    // equal by hand.
    m_pLimit->SetSelection(3);
    sizer->Add(m_pLimit, 0, wxEXPAND | wxALL, 4);
    m_pIncomplete = new wxCheckBox(this, wxID_ANY, wxString(zTranslate("FULLREVERSAL_MARK_INCOMPLETE")));
    m_pIncomplete->SetName("FullReversalIncomplete");
    m_pIncomplete->SetValue(m_Options.bMarkIncomplete);
    sizer->Add(m_pIncomplete, 0, wxEXPAND | wxALL, 4);
    m_pFilters = new wxCheckBox(this, wxID_ANY,
                                wxString(zTranslate("FULLREVERSAL_USE_FILTERS")));
    m_pFilters->SetName("FullReversalFilters");
    m_pFilters->SetValue(m_Options.bUseFilters);
    sizer->Add(m_pFilters, 0, wxEXPAND | wxALL, 4);
    sizer->AddStretchSpacer(1);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, wxString(zTranslate("FULLREVERSAL_OK")), wxDefaultPosition, wxSize(100, 25));
    auto* cancel =
        new wxButton(this, wxID_CANCEL, wxString(zTranslate("DIALOG_CANCEL")), wxDefaultPosition, wxSize(100, 25));
    buttons->Add(ok, 0, wxALL, 2);
    buttons->Add(cancel, 0, wxALL, 2);
    // Cancel is the default button, so pressing Enter does not start a run that can change the
    // whole other section.
    cancel->SetDefault();
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 2);
    SetSizerAndFit(sizer);
    Centre();
    m_pLimit->Bind(wxEVT_RADIOBOX, &CDlgReverseAll::OnOptions, this);
    m_pIncomplete->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_Options.bMarkIncomplete = m_pIncomplete->GetValue(); });
    m_pFilters->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_Options.bUseFilters = m_pFilters->GetValue(); });
    ok->Bind(wxEVT_BUTTON, &CDlgReverseAll::OnOK, this);
}

void CDlgReverseAll::OnOptions(wxCommandEvent&)
{
    // Indexed by radio row: row 1 gives 2 words, row 3 gives -1. The order has to follow `choices`
    // in the constructor.
    static const int kLimits[] = {1, 2, 3, -1};
    const int selection = m_pLimit->GetSelection();
    if (ZASSERT(selection >= 0 && selection < 4))
        return;
    m_Options.nWordLimit = kLimits[selection];
}

void CDlgReverseAll::OnOK(wxCommandEvent&)
{
    zcDebugInfo scope("CDlgReverseAll::OnOK");
    zcDocument* doc = m_pLanguage ? zGetNodeDoc(m_pLanguage) : nullptr;
    if (ZASSERT(doc))
        return;
    zcProgressDialog progress(this, zTranslate("FULLREVERSAL_TITLE"), zTranslate("FULLREVERSAL_REVERSING"), 0);
    zsFullReversalHost host;
    host.pProgress = &progress;
    zcFullReversal reversal(doc, m_pLanguage, m_Options, host);
    // Not usable when the document has no other section to reverse into; the dialog then stays
    // open.
    if (ZASSERT(reversal.IsUsable()))
        return;
    m_Result = reversal.Run();
    progress.Done();
    // A cancelled run also ends with wxID_OK, as the entries made before the stop are kept; the
    // caller learns of it from bCancelled.
    EndModal(wxID_OK);
}

namespace
{
bool RunFullReversal(wxWindow* parent, zcLanguage* source, zsFullReversalCounts& counts)
{
    CDlgReverseAll dlg(parent, source);
    // Closing the dialog in another way leaves `counts` as the caller passed it.
    if (dlg.ShowModal() != wxID_OK)
        return false;
    const zsFullReversalResult& r = dlg.GetResult();
    counts.nCreated = r.nCreated;
    counts.nAdded = r.nAdded;
    // Skipped() leaves out nTooLong, so TEs over the word limit are not in this number.
    counts.nSkipped = r.Skipped();
    counts.bCancelled = r.bCancelled;
    return true;
}

struct CRegisterFullReversal
{
    CRegisterFullReversal()
    {
        zsFullReversalHooks hooks;
        hooks.pfnRun = &RunFullReversal;
        zSetFullReversalHooks(hooks);
    }
} s_RegisterFullReversal;
} // namespace

/// Named by the programs' link so that this file, and with it the registration, is taken in.
extern "C" const bool zd_full_reversal_registered = true;
