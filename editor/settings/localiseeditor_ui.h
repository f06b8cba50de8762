#pragma once
// The localisation editor: a modeless window listing every interface text with its English
// original and the translation of one catalogue, with a filter, a sort by column, the translation
// of the selected text edited in place, Save and Save as (never over the default catalogue), and
// "Apply [Partial]" to show the translations in the running program at once.
#include "quendle/loc/locengine.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class CTextCtrl;
class CLocaliseList;
class wxCloseEvent;
class wxCommandEvent;
class wxKeyEvent;
class wxListEvent;

/// The editor window; its rules (cells, sort, filter, apply) are in localisemodel.h.
class CDlgLocalise : public wxDialog
{
public:
    enum
    {
        ID_LIST = 9799,
        ID_ORIGINAL = 9800,
        ID_TRANSLATION = 9801,
        ID_SAVE = 9802,
        ID_SAVEAS = 9803,
        ID_FILTER = 9804,
        ID_APPLY = 9805,
    };

    /// Loads "English.lang" of the program's catalogue folder and, unless `newCatalogue`, the
    /// catalogue in use over it. A negative x or y centres the window.
    CDlgLocalise(wxWindow* parent, bool newCatalogue, int x, int y, int width, int height);

    /// Saves under the catalogue's name (Save as for a new catalogue, for the default catalogue's
    /// name, which is refused, and after a failed save). True when the catalogue was saved.
    bool Save();
    /// Asks for a file name and saves there. False when the user cancelled or the save failed.
    bool SaveAs();
    /// Asks about unsaved changes (Save, Discard, Cancel) until none are left or the user
    /// cancels; true when the editor may close. Nothing is asked without changes.
    bool AskToClose();

    bool IsDirty() const { return m_bDirty; }
    const std::wstring& GetCatalogueName() const { return m_sCatalogue; }
    const zcLocalisationEngine& GetCatalogue() const { return m_Catalogue; }
    /// The entries the list shows, row by row (catalogue indices).
    const std::vector<size_t>& GetShownEntries() const { return m_aShown; }
    /// Text of a list cell, as the list shows it.
    wxString GetCellText(long row, long column) const;

private:
    friend class CLocaliseList;
    void UpdateTitle();
    void Refill();
    void ShowSelected();
    /// Saves to m_sCatalogue (not the default name); a failure is reported. True on success.
    bool SaveToName();
    void OnListItemSelected(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnTranslationText(wxCommandEvent& event);
    void OnFilterText(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    zcLocalisationEngine m_Catalogue;
    std::wstring m_sCatalogue;
    std::vector<size_t> m_aShown;
    bool m_bDirty = false;
    bool m_bUpdating = false;
    long m_nSelectedEntry = -1;
    CLocaliseList* m_pList = nullptr;
    CTextCtrl* m_pFilter = nullptr;
    CTextCtrl* m_pTranslation = nullptr;
    CTextCtrl* m_pOriginal = nullptr;
};

/// For the main window's close: asks an open localisation editor about its unsaved changes. True
/// when the program may go on closing (no editor, no changes, saved or discarded).
bool zLocaliseEditorMayClose(wxWindow* editor);
