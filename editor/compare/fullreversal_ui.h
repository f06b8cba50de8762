#pragma once
// The full-reversal dialog: the word limit, whether new entries are marked incomplete and whether
// only the entries passing the current filter are reversed. OK runs the reversal (with a progress
// dialog whose Cancel stops between source entries) and closes; Cancel changes nothing.
#include <wx/dialog.h>

#include "editor/compare/fullreversal.h"

class wxCheckBox;
class wxRadioBox;
class zcLanguage;

class CDlgReverseAll : public wxDialog
{
public:
    /// `source` is a section of a document with a second section.
    CDlgReverseAll(wxWindow* parent, zcLanguage* source);

    const zsFullReversalOptions& GetOptions() const { return m_Options; }
    /// The counts of the run OK started.
    const zsFullReversalResult& GetResult() const { return m_Result; }

private:
    void OnOptions(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    zcLanguage* m_pLanguage;
    zsFullReversalOptions m_Options;
    zsFullReversalResult m_Result;
    wxRadioBox* m_pLimit = nullptr;
    wxCheckBox* m_pIncomplete = nullptr;
    wxCheckBox* m_pFilters = nullptr;
};
