#pragma once
// The editor's corpus configuration dialog: the texts of a section's corpus (add a file or a
// folder's files, select all, remove, store encrypted, right-to-left flag) and the order of the
// result sort keys. Every command changes the corpus at once; there is no OK or Cancel step.
// The commands are those of configure.h. GUI thread only.
#include <wx/dialog.h>

#include <string>
#include <vector>

class CCheckBoxGrid;
class CCorpus;
class wxButton;
class wxListCtrl;
class wxNotebook;

class CDlgCorpConfigure : public wxDialog
{
public:
    /// corpus is not owned and outlives the dialog.
    CDlgCorpConfigure(wxWindow* parent, CCorpus* corpus);
    /// Re-sorts every cached search once, under a busy message, when a sort key was moved.
    ~CDlgCorpConfigure() override;

    enum
    {
        ID_ADD_SINGLE = 19051,
        ID_ADD_MULTI = 19052,
        ID_SELECT_ALL = 19053,
        ID_REMOVE = 19054,
        ID_MOVE_UP = 19056,
        ID_MOVE_DOWN = 19057,
        ID_ENCRYPT = 19058,
        ID_ENCRYPT_ALL = 19059,
    };

    /// The texts grid's selected rows, ascending.
    std::vector<int> GetSelectedRows() const;

    wxNotebook* m_pNotebook = nullptr;
    CCheckBoxGrid* m_pTextsGrid = nullptr;
    wxListCtrl* m_pSortList = nullptr;

private:
    void InitTextsListCtrl();
    void InitSortListCtrl();
    void OnAddSingle(wxCommandEvent& event);
    void OnAddMulti(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnEncrypt(wxCommandEvent& event);
    void OnEncryptAll(wxCommandEvent& event);
    void OnButtonUp(wxCommandEvent& event);
    void OnButtonDown(wxCommandEvent& event);
    void MoveSelectedKey(bool up);
    void EncryptTexts(const std::vector<int>& rows);
    // The password box; "" when the user gave none.
    std::wstring AskPassword();

    CCorpus* m_pCorpus;
    bool m_bSortChanged = false;
};
