#pragma once
// The structure dialog's Special types tab: a section, a special type, and the check list of the
// elements and attributes that may play it, ticked where they do. A tick changes the document at
// once (editor/structure/specialtypes.h); without the structure right, and in the reader, the
// ticks are disabled.
#include <wx/panel.h>

#include <vector>

#include "editor/structure/specialtypes.h"

class wxCheckListBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class zcDocument;
class zcDTD;
class zcEvent;
class zcLanguage;

class CSpecial : public wxPanel
{
public:
    enum
    {
        ID_LANGUAGE = 7138,
        ID_TYPES = 7139,
        ID_FIELDS = 7140,
    };

    /// A page of the notebook `parent`.
    explicit CSpecial(wxWindow* parent);
    ~CSpecial() override;
    /// Takes the document the dialog edits and builds the controls.
    void Init(zcDocument* doc);

    void RebuildFieldList();
    wxCheckListBox* GetFieldList() const { return m_pFields; }
    wxListCtrl* GetTypeList() const { return m_pTypes; }
    wxChoice* GetLanguageChoice() const { return m_pLanguage; }

private:
    int SelectedType() const;
    void OnLanguage(wxCommandEvent& event);
    void OnListTypes(wxListEvent& event);
    void OnFields(wxCommandEvent& event);
    static void OnDTDEvent(zcEvent* evt, void* owner, void* sender, void* data);

    zcDocument* m_pDoc = nullptr;
    zcDTD* m_pDTD = nullptr;
    int m_nLanguage = -1;
    int m_nType = -1;
    bool m_bMayEdit = false;
    std::vector<zsSpecialTypeRow> m_vTypes;
    std::vector<zsSpecialField> m_vFields;
    wxChoice* m_pLanguage = nullptr;
    wxListCtrl* m_pTypes = nullptr;
    wxCheckListBox* m_pFields = nullptr;

    wxDECLARE_EVENT_TABLE();
};
