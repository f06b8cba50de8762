#pragma once
// The file selector control: an optional label, a field holding one path or several separated
// by ";", and a Browse button whose file dialog remembers its last folder and file-type filter
// per selector. Every change of the field is announced: Evt_FileSelector_Emptied when it is
// empty, else Evt_FileSelector_Changed, each with the selector as second argument.
#include <wx/panel.h>

#include <string>

#include "quendle/runtime/event.h"

class wxButton;
class wxStaticText;
class wxTextCtrl;
class CZDLangSelector;

extern zcEvent Evt_FileSelector_Changed;
extern zcEvent Evt_FileSelector_Emptied;

class CZDFileSelector : public wxPanel
{
public:
    static constexpr wxWindowID kFieldId = 10000;
    static constexpr wxWindowID kBrowseId = 10001;

    /// `wildcard` and `dialogStyle` go to the file dialog unchanged (wxFD_MULTIPLE in the style:
    /// every chosen path is taken); `settingsName` names where the last folder and filter are
    /// remembered (nothing when empty); the label is shown only when not empty.
    CZDFileSelector(wxWindow* parent, const wxString& wildcard, const wxString& settingsName, wxWindowID id,
                    long dialogStyle, const wxString& label, const wxString& initialPath);
    ~CZDFileSelector() override;

    /// The field's ";" plus one (an empty field gives 1).
    size_t GetNumFiles() const;
    /// Path `index` of the field (the whole text when it holds one path). An index not below
    /// GetNumFiles is a caller error: reported by an assertion, and empty.
    std::wstring GetFileName(size_t index) const;
    /// Sets the field's text (announced as every change).
    void SetFileName(const wxString& path);

    wxTextCtrl* GetField() const { return m_pField; }
    wxButton* GetBrowseButton() const { return m_pBrowse; }
    /// The settings group the last folder and filter are kept in; empty when none.
    const std::wstring& GetSettingsGroup() const { return m_sGroup; }

protected:
    wxBoxSizer* Row() const { return m_pRow; }

private:
    void OnFileChange(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);

    wxStaticText* m_pLabel = nullptr;
    wxTextCtrl* m_pField = nullptr;
    wxButton* m_pBrowse = nullptr;
    wxBoxSizer* m_pRow = nullptr;
    long m_nDialogStyle;
    wxString m_sWildcard;
    std::wstring m_sGroup;
};

/// A file selector for a source text with its language: a language selector in front of the
/// row; its choices are remembered as "SourceText".
class CZDSourceSelector : public CZDFileSelector
{
public:
    CZDSourceSelector(wxWindow* parent, const wxString& wildcard, wxWindowID id, long dialogStyle,
                      const wxString& initialLanguage, const wxString& label, const wxString& initialPath);

    /// The tag of the language chosen; empty when none is.
    wxString GetLanguageCode() const;
    CZDLangSelector* GetLanguageSelector() const { return m_pLanguage; }

private:
    CZDLangSelector* m_pLanguage = nullptr;
};
