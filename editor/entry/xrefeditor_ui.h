#pragma once
// The cross-reference editor: a modal dialog on one references node of an entry. Left, the
// entries of a section (a virtual list with a type-to-find box) and the senses of the chosen
// entry; right, the preview area, the list of current references, the type choice and the move
// buttons. Every change goes straight into the references node (see zcRefEditModel); the caller
// reads ChangesMade after the dialog closed. GUI thread.
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <memory>

#include "editor/entry/xrefedit.h"

class CHtmlProvider;
class CTextCtrl;
class wxButton;
class wxChoice;
class wxStaticText;

/// The entries of the listed section, answered on demand.
class CEntryList : public wxListCtrl
{
public:
    CEntryList(wxWindow* parent, wxWindowID id, const zcRefEditModel* model);

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    const zcRefEditModel* m_pModel;
};

class CDlgRefEdit : public wxDialog
{
public:
    enum
    {
        ID_SEARCH = 6099,
        ID_LEMMAS = 6100,
        ID_SENSES = 6101,
        ID_REFS = 6102,
        ID_SECTIONS = 6103,
        ID_TYPES = 6104,
        ID_MOVE_UP = 6105,
        ID_MOVE_DOWN = 6106,
        ID_ADD = 6107,
        ID_ADD_SENSE = 6108,
        ID_REMOVE = 6109,
        ID_CLOSE = 5100,
    };

    CDlgRefEdit(wxWindow* parent, const wxSize& size, zcLanguage* section, zcReferences* refs);
    ~CDlgRefEdit() override;

    bool ChangesMade() const { return m_Model.ChangesMade(); }
    const zcRefEditModel& GetModel() const { return m_Model; }

    CTextCtrl* GetSearchBox() const { return m_pSearch; }
    CEntryList* GetEntryList() const { return m_pLemmas; }
    wxListCtrl* GetSenseList() const { return m_pSenses; }
    wxListCtrl* GetRefList() const { return m_pRefs; }
    wxChoice* GetTypeChoice() const { return m_pTypes; }
    CHtmlProvider* GetPreview() const { return m_pPreview; }
    int GetSelectedLemma() const { return m_nSelectedLemma; }

private:
    void InitEntryList();
    void UpdateSenses();
    void FillRefList(int select);
    void OnRefSelectionChange();
    void LayoutControls();
    /// The entry holding the references, the entries they point to and those pointing back, as
    /// one page in the preview.
    void UpdatePreview();

    void OnSize(wxSizeEvent& event);
    void OnChoiceSections(wxCommandEvent& event);
    void OnSearchChange(wxCommandEvent& event);
    void OnLemmasItemSelected(wxListEvent& event);
    void OnLemmasItemActivated(wxListEvent& event);
    void OnSenseSelected(wxListEvent& event);
    void OnSensesDClick(wxListEvent& event);
    void OnRefSelected(wxListEvent& event);
    void OnRefsDClick(wxListEvent& event);
    void OnChoiceTypes(wxCommandEvent& event);
    void OnLemmaAdd(wxCommandEvent& event);
    void OnSenseAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnMoveU(wxCommandEvent& event);
    void OnMoveD(wxCommandEvent& event);

    zcRefEditModel m_Model;
    std::vector<zcRefEditModel::SenseRow> m_aSenseRows;
    int m_nSelectedLemma = -1;
    int m_nSelectedSense = -1;
    int m_nSelectedRef = -1;

    wxChoice* m_pSections = nullptr;
    CTextCtrl* m_pSearch = nullptr;
    CEntryList* m_pLemmas = nullptr;
    wxListCtrl* m_pSenses = nullptr;
    wxListCtrl* m_pRefs = nullptr;
    wxChoice* m_pTypes = nullptr;
    wxStaticText* m_pTypeNote = nullptr;
    CHtmlProvider* m_pPreview = nullptr;
    wxButton* m_pMoveUp = nullptr;
    wxButton* m_pMoveDown = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pRemove = nullptr;
    wxButton* m_pAddSense = nullptr;
    wxButton* m_pClose = nullptr;
};

/// The dialogs' initial size: seven eighths of the screen in each direction, at least 640 x 440.
wxSize zGetRefEditDialogSize();

/// Opens the editor on `refs` (listing `section`) and waits for it; when anything changed the
/// section's reference cache is marked for rebuilding. True when the references changed.
bool zEditCrossReferences(wxWindow* parent, zcLanguage* section, zcReferences* refs);
