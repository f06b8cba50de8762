/*
 * Lays out a language panel above an optional encoding list and lets the caller read both after
 * the dialog closes. The getters ask the controls at the time of the call, so they need the dialog
 * to be still alive. An encoding is known only by its position, which links the entries of the
 * choice to the table in Encodings().
 */
#include "corpus/views/selectfileinfo_ui.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "Shared/language/langpanel_ui.h"
#include "Shared/localisation/translate.h"

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const std::vector<std::pair<std::wstring, std::wstring>>& CSelectFileInfo::Encodings()
{
    // The UTF-16 names follow the core's mapping: "unicode" is little-endian, "unicodeFFFE" big.
    static const std::vector<std::pair<std::wstring, std::wstring>> list = {
        {L"utf-8", L"Unicode 8-bit variable-length encoding"},
        {L"us-ascii", L""},
        {L"unicode", L"Unicode UTF-16 little-endian (FF FE)"},
        {L"unicodeFFFE", L"Unicode UTF-16 big-endian (FE FF)"},
        {L"windows-1252", L"Western European (Windows)"},
        {L"windows-1255", L"Hebrew (Windows / Legacy)"},
    };
    return list;
}

CSelectFileInfo::CSelectFileInfo(wxWindow* parent, bool withEncoding)
    : wxDialog(parent, wxID_ANY, "Select Language/Encoding", wxDefaultPosition, wxSize(590, 450),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, zTranslate("GENERIC_LANGUAGE")), 0, wxALL | wxEXPAND, 1);
    m_pLangPanel = new CPanelLangSelector(this);
    // Only the panel has a proportion above 0, so it takes the extra height when the dialog is
    // enlarged.
    sizer->Add(m_pLangPanel, 1, wxALL | wxEXPAND, 3);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND, 0);
    if (withEncoding) {
        sizer->Add(new wxStaticText(this, wxID_ANY, zTranslate("GENERIC_ENCODING")), 0, wxALL | wxEXPAND, 1);
        m_pEncodingChoice = new wxChoice(this, wxID_ANY);
        // Entries must be appended in table order, as GetEncoding uses the selected position as an
        // index. An entry without a description, such as "us-ascii", shows its name alone.
        for (const auto& [name, description] : Encodings())
            m_pEncodingChoice->Append(description.empty() ? name : name + L" --- " + description);
        sizer->Add(m_pEncodingChoice, 0, wxALL | wxEXPAND, 1);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The standard ids let wxDialog close itself with the matching result, so no handlers are
    // bound here.
    buttons->Add(new wxButton(this, wxID_OK, zTranslate("DIALOG_OK")), 0, wxALL, 3);
    buttons->Add(new wxButton(this, wxID_CANCEL, zTranslate("DIALOG_CANCEL")), 0, wxALL, 3);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    SetSizer(sizer);
    Layout();
}

std::wstring CSelectFileInfo::GetLanguage() const
{
    return m_pLangPanel ? m_pLangPanel->m_strCode.ToStdWstring() : std::wstring();
}

std::wstring CSelectFileInfo::GetEncoding() const
{
    if (!m_pEncodingChoice)
        return L"";
    // With nothing selected this is wxNOT_FOUND (-1), hence the test for a negative before the
    // cast. Selection 3 gives "unicodeFFFE", the bare name and not the label shown.
    const int chosen = m_pEncodingChoice->GetSelection();
    if (chosen < 0 || size_t(chosen) >= Encodings().size())
        return L"";
    return Encodings()[size_t(chosen)].first;
}
