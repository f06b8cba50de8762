/*
 * Shows the entities as rows and writes each edit into the document as it is typed. A row's number
 * is the entity's index in the definition, and m_nEntity holds the selected one or -1, so rows and
 * entities must be added and removed together. Text events lead to the setters of entities.h, and
 * EntityEdited then copies the stored result back into the row. m_bUpdating marks changes made by
 * the code itself, which the text handlers must not write back. Init must run before anything else
 * is used, because it creates the controls.
 */
#include "editor/structure/entities_ui.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/entities.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/path.h"
#include "platform/filedialogs_ui.h"

namespace {

wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

// The usage log receives the buttons only. Selecting and typing pass false, as they would add an
// entry for each row or keystroke.
void LogHandler(const char* name, bool usage)
{
    if (usage)
        zLogUsage((std::string("func,") + name).c_str());
    zcLog::LogStr(name);
}

}  // namespace

wxBEGIN_EVENT_TABLE(CEntities, wxPanel)
    EVT_LIST_ITEM_SELECTED(CEntities::ID_LIST, CEntities::OnListEntities)
    EVT_TEXT(CEntities::ID_NAME, CEntities::OnTextEntity)
    EVT_TEXT(CEntities::ID_VALUE, CEntities::OnTextValue)
    EVT_BUTTON(CEntities::ID_ADD, CEntities::OnAdd)
    EVT_BUTTON(CEntities::ID_REMOVE, CEntities::OnRem)
    EVT_BUTTON(CEntities::ID_LOAD, CEntities::OnLoad)
    EVT_BUTTON(CEntities::ID_SAVE, CEntities::OnSave)
wxEND_EVENT_TABLE()

CEntities::CEntities(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

void CEntities::Init(zcDocument* doc)
{
    m_pDoc = doc;
    m_pDTD = doc ? doc->GetDTD() : nullptr;
    // Taken once, for enabling the controls. The handlers ask zMayEditStructure again, so a right
    // lost while the dialog is open still counts.
    m_bMayEdit = zMayEditStructure(doc);
    // Single selection matches m_nEntity, which can hold one index only.
    m_pList = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxSize(240, -1), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, T("ENTITIES_ENTITY"), wxLIST_FORMAT_LEFT, 140);
    m_pList->InsertColumn(1, T("ENTITIES_VALUE"), wxLIST_FORMAT_LEFT, 140);
    m_pName = new wxTextCtrl(this, ID_NAME);
    m_pValue = new wxTextCtrl(this, ID_VALUE);
    auto* add = new wxButton(this, ID_ADD, T("ENTITIES_ADD"));
    auto* remove = new wxButton(this, ID_REMOVE, T("ENTITIES_REMOVE"));
    auto* load = new wxButton(this, ID_LOAD, T("GENERIC_LOAD"));
    auto* save = new wxButton(this, ID_SAVE, T("GENERIC_SAVE"));
    m_Controls.Add(L"entity/new", add);
    m_Controls.Add(L"entity/delete", remove);
    m_Controls.Add(L"entity/load", load);
    m_Controls.Add(L"entity/save", save);
    zApplyButtonImages({{ID_ADD, L"Add.png"}, {ID_REMOVE, L"Dustbin.png"}, {ID_LOAD, L"OpenDocument.png"},
                        {ID_SAVE, L"Save.png"}},
                       {{ID_ADD, add}, {ID_REMOVE, remove}, {ID_LOAD, load}, {ID_SAVE, save}});
    // Nothing that changes the document where nothing may change.
    add->Enable(m_bMayEdit);
    // Save stays enabled in any case, since it only reads the document. Remove also depends on the
    // selection and is left to UpdateEntityControls.
    load->Enable(m_bMayEdit);

    auto* fields = new wxFlexGridSizer(2, 2, 4, 4);
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, T("ENTITIES_ENTITY")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_pName, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, T("ENTITIES_VALUE")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_pValue, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : {add, remove, load, save})
        buttons->Add(b, 0, wxRIGHT, 4);
    m_pNameProblem = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_pNameProblem->SetForegroundColour(*wxRED);
    m_pNameProblem->Hide();
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(fields, 0, wxEXPAND | wxBOTTOM, 8);
    right->Add(m_pNameProblem, 0, wxEXPAND | wxBOTTOM, 8);
    right->Add(buttons);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_pList, 0, wxEXPAND | wxALL, 4);
    top->Add(right, 1, wxEXPAND | wxALL, 4);
    SetSizer(top);
    // Must follow the creation of all controls: besides filling the list it sets the first enabled
    // state of the two fields and the Remove button.
    RefillRows();
}

void CEntities::InsertEntityRow(int index)
{
    const zcEntity* entity = m_pDTD ? m_pDTD->GetEntity(static_cast<unsigned>(index)) : nullptr;
    if (!entity)
        return;
    // Inserting at the entity's own index keeps row and index equal. The second column is set on
    // the row number InsertItem returns.
    const long row = m_pList->InsertItem(index, wxString(entity->GetEntity()));
    m_pList->SetItem(row, 1, wxString(entity->GetValue()));
}

void CEntities::RefillRows()
{
    // The old index may mean another entity after a reload, so the selection is dropped before the
    // rows go.
    m_nEntity = -1;
    m_pList->DeleteAllItems();
    for (unsigned i = 0; m_pDTD && i < m_pDTD->GetNumEntities(); ++i)
        InsertEntityRow(static_cast<int>(i));
    UpdateEntityControls();
}

void CEntities::UpdateEntityControls()
{
    const bool selected = m_nEntity >= 0;
    m_pName->Enable(selected && m_bMayEdit);
    m_pValue->Enable(selected && m_bMayEdit);
    FindWindow(ID_REMOVE)->Enable(selected && m_bMayEdit);
}

// Tells the user why nothing happens, which the functions of entities.h do not; they only return a
// refusal.
bool CEntities::MayChange()
{
    if (zMayEditStructure(m_pDoc))
        return true;
    moLog("CEntities: change refused");
    zMessageBox(T("STRUCTURE_NO_PRIVILEGE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
    return false;
}

void CEntities::OnListEntities(wxListEvent& event)
{
    LogHandler("CEntities::OnListEntities", false);
    m_nEntity = static_cast<int>(event.GetIndex());
    UpdateEntityControls();
    const zcEntity* entity = m_pDTD && m_nEntity >= 0 ? m_pDTD->GetEntity(static_cast<unsigned>(m_nEntity)) : nullptr;
    if (!entity)
        return;
    // The message belongs to a name typed for the row selected before.
    ShowNameProblem(wxString());
    // ChangeValue sends no text event of its own. The flag additionally makes both text handlers
    // return, so showing an entity never counts as editing it.
    m_bUpdating = true;
    m_pName->ChangeValue(wxString(entity->GetEntity()));
    m_pValue->ChangeValue(wxString(entity->GetValue()));
    m_bUpdating = false;
}

// Runs at each change of the field, so half-typed names are tried too. Typing "a b" stores "a",
// then refuses "a " and "a b": the entity keeps "a" while the field shows what was typed.
void CEntities::OnTextEntity(wxCommandEvent&)
{
    if (m_bUpdating || m_nEntity < 0)
        return;
    LogHandler("CEntities::OnTextEntity", false);
    const std::wstring name = m_pName->GetValue().ToStdWstring();
    const bool set = zDTDSetEntityName(m_pDoc, m_nEntity, name, this);
    if (set)
        EntityEdited();
    // The setter also fails when editing is not permitted. The name is not to blame then, so no
    // message about it appears.
    ShowNameProblem(set || !zMayEditStructure(m_pDoc) ? wxString() : wxString(zTranslateWith("ENTITIES_BAD_NAME", name)));
}

void CEntities::ShowNameProblem(const wxString& text)
{
    // Without this return each keystroke would lay the page out again although nothing visible has
    // changed.
    if (m_pNameProblem->GetLabel() == text && m_pNameProblem->IsShown() == !text.empty())
        return;
    m_pNameProblem->SetLabel(text);
    m_pNameProblem->Show(!text.empty());
    Layout();
}

void CEntities::OnTextValue(wxCommandEvent&)
{
    if (m_bUpdating || m_nEntity < 0)
        return;
    LogHandler("CEntities::OnTextValue", false);
    // Unlike the name, the value is not checked, and an empty one is accepted.
    if (zDTDSetEntityValue(m_pDoc, m_nEntity, m_pValue->GetValue().ToStdWstring(), this))
        EntityEdited();
}

// Reads the entity again instead of copying the fields, so the row shows what the definition
// really holds.
void CEntities::EntityEdited()
{
    const zcEntity* entity = m_pDTD && m_nEntity >= 0 ? m_pDTD->GetEntity(static_cast<unsigned>(m_nEntity)) : nullptr;
    if (!entity)
        return;
    m_bUpdating = true;
    m_pList->SetItemText(m_nEntity, wxString(entity->GetEntity()));
    m_pList->SetItem(m_nEntity, 1, wxString(entity->GetValue()));
    m_bUpdating = false;
}

void CEntities::OnAdd(wxCommandEvent&)
{
    LogHandler("CEntities::OnAdd", true);
    if (!MayChange())
        return;
    const int index = zDTDAddEntity(m_pDoc);
    if (index < 0)
        return;
    InsertEntityRow(index);
    // Selecting the row sends the list event, and OnListEntities then sets m_nEntity and fills and
    // enables the fields. The focus can go to the name field only after that.
    m_pList->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(index);
    m_pName->SetFocus();
}

void CEntities::OnRem(wxCommandEvent&)
{
    LogHandler("CEntities::OnRem", true);
    if (m_nEntity < 0 || !MayChange())
        return;
    // No is the default button, so a hasty Enter deletes nothing.
    if (zMessageBox(T("ENTITIES_DELETE_ARE_YOU_SURE"), T("MESSAGETITLE_CONFIRM"),
                    wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    // The copy makes sure that the row deleted below is the one whose entity went, even if the
    // list's events change m_nEntity in between.
    const int index = m_nEntity;
    if (!zDTDRemoveEntity(m_pDoc, index))
        return;
    m_bUpdating = true;
    // The rows behind it move up by one, just as the entities do in the definition.
    m_pList->DeleteItem(index);
    m_pName->ChangeValue(wxString());
    m_pValue->ChangeValue(wxString());
    m_bUpdating = false;
    m_nEntity = -1;
    UpdateEntityControls();
}

void CEntities::OnLoad(wxCommandEvent&)
{
    LogHandler("CEntities::OnLoad", true);
    if (!MayChange())
        return;
    const std::wstring path = zDlgFileOpen(
        (T(".ent") + " (*.ent;*.dtd)|*.ent;*.dtd|" + T("FILETYPE_ALL") + " (*.*)|*.*").ToStdWstring(), {}, {}, {}, true, this);
    if (path.empty())
        return;
    zsEntityFileResult result;
    {
        wxBusyCursor busy;
        result = zLoadEntityFile(m_pDoc, path);
    }
    // Editing may have been barred while the file dialog was open. MayChange is called for its
    // message.
    if (!result.bAllowed) {
        MayChange();
        return;
    }
    if (!result.bOpened) {
        zMessageBox(T("DTD_LISTS_FILE_NOT_OPENED"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        return;
    }
    if (result.nDeclarations == 0) {
        zMessageBox(T("ENTITIES_NONE_READ"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // A file may add many entities, so the rows are built anew, which also clears the selection.
    RefillRows();
}

void CEntities::OnSave(wxCommandEvent&)
{
    LogHandler("CEntities::OnSave", true);
    if (!m_pDTD)
        return;
    wxString path;
    {
        // A file dialog can change the working directory. It is restored before the test for a
        // cancelled dialog, so both ways out leave it as it was.
        const wxString cwd = wxGetCwd();
        std::wstring name = L"Entities.ent";
        path = zDlgFileSave((".ent (*.ent)|*.ent|.dtd (*.dtd)|*.dtd|" + T("FILETYPE_ALL") + " (*.*)|*.*").ToStdWstring(),
                            {}, zMakeValidFilename(name), T("DLG_FILE_SELECTOUTPUTFILE").ToStdWstring(), this);
        wxSetWorkingDirectory(cwd);
        if (path.empty())
            return;
    }
    const zsEntityFileResult result = zSaveEntityFile(m_pDTD, path.ToStdWstring());
    if (!result.bOpened) {
        zMessageBox(T("FILE_COULD_NOT_SAVE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        return;
    }
    // The file has been written by now, without these names. They are joined in quotes: "-" and
    // "-2" give "-", "-2".
    if (!result.aSkipped.empty()) {
        std::wstring names;
        for (const std::wstring& name : result.aSkipped)
            names += (names.empty() ? L"\"" : L", \"") + name + L"\"";
        zMessageBox(wxString(zTranslateWith("ENTITIES_SKIPPED", names)), T("MESSAGETITLE_WARNING"),
                    wxOK | wxICON_WARNING, this);
    }
}
