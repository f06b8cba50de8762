/*
 * Shows and edits how the document's sections are sorted. CSortingConfig::Init builds two lists,
 * sections above and sort methods below; the selection events store the picked rows in
 * m_nSelectedLanguage and m_nSelectedMethod, which the button handlers and the Update methods work
 * from. The handlers ask the user through CDlgSelectSortMethod, file dialogs or message boxes,
 * leave adding, assigning and deleting methods to the functions of sortmethods.h, and then correct
 * the rows affected. Row numbers double as document indexes, so both lists must stay in document
 * order. CDlgConfigureSorting wraps the panel in a window.
 */
#include "editor/structure/sortingconfig_ui.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <filesystem>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/structure/sortmethods.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/text/stream.h"
#include "platform/filedialogs_ui.h"

namespace {

constexpr int ID_CHOOSER_LIST = 9199;
constexpr int ID_METHODS = 9200;
constexpr int ID_LANGUAGES = 9201;

wxString T(const char* key)
{
    return zTranslate(key);
}

// Tells whether the program runs with no user to answer. Callers react differently: OnNoSort and
// OnResort skip their question and go ahead, while OnLoadSortMethod and OnSaveSortMethod give up,
// as they need a path from a file dialog.
bool NobodyToAsk()
{
    return zApp()->GetNoUserInteraction();
}

// Looks up the plug-in behind a method by the method's ID. A null method, a missing registry or an
// unknown ID gives a default SSortPlugin, so callers can read its fields without a check of their
// own.
SSortPlugin PluginOf(const zcSortMethod* method)
{
    SSortPlugin plugin;
    // The reset on failure drops whatever the lookup may have written into plugin before it gave
    // up.
    if (!method || !g_pSortRegistry || !g_pSortRegistry->FindSortPlugin(method->GetID(), plugin))
        plugin = SSortPlugin();
    return plugin;
}

// Takes the allocate function as the sign of a real plug-in; AddMethodRow shows "?" as the
// plug-in's name when it is null.
bool Found(const SSortPlugin& plugin)
{
    return plugin.pfnAllocate != nullptr;
}

}  // namespace

// ---- the chooser -------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CDlgSelectSortMethod, wxDialog)
    EVT_LIST_ITEM_SELECTED(ID_CHOOSER_LIST, CDlgSelectSortMethod::OnSelected)
wxEND_EVENT_TABLE()

CDlgSelectSortMethod::CDlgSelectSortMethod(zcDocument* doc, wxWindow* parent, int mode, int preselect,
                                           const wchar_t* help)
    : wxDialog(parent, wxID_ANY, T(mode == kModePlugins ? "SORTPLUGINS_TITLE" : "SORTMETHODS_TITLE"),
               wxDefaultPosition, wxSize(600, 460), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // A mode other than kModePlugins is treated as the list of methods.
    const bool plugins = mode == kModePlugins;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxString helpText = help ? wxString(help) : T(plugins ? "SORTPLUGIN_HELP" : "SORTMETHOD_HELP");
    auto* helpCtrl = new wxTextCtrl(this, wxID_ANY, helpText, wxDefaultPosition, wxSize(-1, 60),
                                    wxTE_READONLY | wxTE_MULTILINE | wxBORDER_STATIC);
    helpCtrl->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    sizer->Add(helpCtrl, 0, wxEXPAND | wxALL, 5);
    m_pList = new wxListCtrl(this, ID_CHOOSER_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    if (plugins) {
        m_pList->AppendColumn(T("SORT_PLUGIN"), wxLIST_FORMAT_LEFT, 180);
        m_pList->AppendColumn(T("SORTPLUGIN_DESCRIPTION"), wxLIST_FORMAT_LEFT, 400);
        // Rows follow the registry's index order, because OnAddSortMethod passes the chosen row
        // straight back to GetSortPlugin. Without a registry the list is empty and GetChoice stays
        // -1.
        const int n = g_pSortRegistry ? g_pSortRegistry->GetNumSortPlugins() : 0;
        for (int i = 0; i < n; ++i) {
            const SSortPlugin p = g_pSortRegistry->GetSortPlugin(i);
            const long row = m_pList->InsertItem(i, p.sName);
            m_pList->SetItem(row, 1, p.sDescription);
        }
    } else {
        m_pList->AppendColumn(T("SORTMETHOD_SORTMETHOD"), wxLIST_FORMAT_LEFT, 180);
        m_pList->AppendColumn(T("SORT_PLUGIN"), wxLIST_FORMAT_LEFT, 150);
        m_pList->AppendColumn(T("SORTMETHOD_DESCRIPTION"), wxLIST_FORMAT_LEFT, 400);
        // Row i is the document's method i, which OnChange relies on when it fetches the chosen
        // method by its row. A null document gives an empty list.
        for (unsigned i = 0; doc && i < doc->GetNumSortMethods(); ++i) {
            const zcSortMethod* m = doc->GetSortMethod(i);
            const SSortPlugin p = PluginOf(m);
            const long row = m_pList->InsertItem(i, zSortMethodDisplayForm(doc, m));
            m_pList->SetItem(row, 1, p.sName);
            m_pList->SetItem(row, 2, p.sDescription);
        }
    }
    sizer->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, T("DIALOG_OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, T("DIALOG_CANCEL")), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(sizer);
    Layout();
    // A section without a sort method arrives here as -1, from zFindSortMethodIndex, and falls
    // back to row 0. The count check covers an empty list and a preselect past the end: with 3
    // rows, 2 selects the last one and 3 selects nothing.
    const long row = preselect < 0 ? 0 : preselect;
    if (row < m_pList->GetItemCount())
        m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    Centre();
}

// Runs for the row the constructor selects as well, so pressing OK at once returns the preselected
// row and not -1.
void CDlgSelectSortMethod::OnSelected(wxListEvent& event)
{
    m_nChoice = (int)event.GetIndex();
}

// ---- the panel ---------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CSortingConfig, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_METHODS, CSortingConfig::OnSortMethodSelected)
    EVT_LIST_ITEM_SELECTED(ID_LANGUAGES, CSortingConfig::OnLanguageSelected)
    EVT_BUTTON(CSortingConfig::ID_SELECT, CSortingConfig::OnChange)
    EVT_BUTTON(CSortingConfig::ID_NOSORT, CSortingConfig::OnNoSort)
    EVT_BUTTON(CSortingConfig::ID_RESORT, CSortingConfig::OnResort)
    EVT_BUTTON(CSortingConfig::ID_ADD, CSortingConfig::OnAddSortMethod)
    EVT_BUTTON(CSortingConfig::ID_RENAME, CSortingConfig::OnRenSortMethod)
    EVT_BUTTON(CSortingConfig::ID_DELETE, CSortingConfig::OnDelSortMethod)
    EVT_BUTTON(CSortingConfig::ID_CONFIGURE, CSortingConfig::OnConfigureSortMethod)
    EVT_BUTTON(CSortingConfig::ID_LOAD, CSortingConfig::OnLoadSortMethod)
    EVT_BUTTON(CSortingConfig::ID_SAVE, CSortingConfig::OnSaveSortMethod)
wxEND_EVENT_TABLE()

CSortingConfig::CSortingConfig(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}

CSortingConfig::~CSortingConfig()
{
    zcLog::LogStr("~CSortingConfig()");
}

// Searches the panel's child windows for the ID. The result is null before Init has created the
// buttons, and also when the ID belongs to a window that is no button, such as one of the lists.
wxButton* CSortingConfig::GetButton(int id) const
{
    return dynamic_cast<wxButton*>(FindWindow(id));
}

// Creates the controls and fills both lists. The constructor leaves the panel empty, and the
// refresh and update methods use the lists and buttons without a null check, so this has to run
// once before them.
void CSortingConfig::Init(zcDocument* doc)
{
    m_pDoc = doc;
    m_pLanguages = new wxListCtrl(this, ID_LANGUAGES, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pLanguages->AppendColumn(T("SORT_LANGUAGE"), wxLIST_FORMAT_LEFT, 130);
    m_pLanguages->AppendColumn(T("SORT_LANGUAGE_USING_SORT_METHOD"), wxLIST_FORMAT_LEFT, 600);
    m_pMethods = new wxListCtrl(this, ID_METHODS, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pMethods->AppendColumn(T("SORTMETHOD_NAME"), wxLIST_FORMAT_LEFT, 150);
    m_pMethods->AppendColumn(T("SORT_PLUGIN"), wxLIST_FORMAT_LEFT, 150);
    m_pMethods->AppendColumn(T("SORTMETHOD_DESCRIPTION"), wxLIST_FORMAT_LEFT, 600);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, T("SORT_LANGUAGE_HEADING")), 0, wxALL, 5);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_pLanguages, 1, wxEXPAND | wxALL, 5);
    auto* topButtons = new wxBoxSizer(wxVERTICAL);
    topButtons->Add(new wxButton(this, ID_SELECT, T("SORT_SELECT")), 0, wxEXPAND | wxALL, 2);
    topButtons->Add(new wxButton(this, ID_NOSORT, "No auto-sorting"), 0, wxEXPAND | wxALL, 2);
    topButtons->Add(new wxButton(this, ID_RESORT, T("SORT_RESORT")), 0, wxEXPAND | wxALL, 2);
    top->Add(topButtons, 0, wxALL, 3);
    sizer->Add(top, 1, wxEXPAND);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    sizer->Add(new wxStaticText(this, wxID_ANY, T("SORTMETHODS_CONFIGURED")), 0, wxALL, 5);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_pMethods, 1, wxEXPAND | wxALL, 5);
    auto* bottomButtons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> methodButtons[] = {{ID_ADD, "SORTMETHOD_ADD"},
                                                         {ID_RENAME, "SORTMETHOD_RENAME"},
                                                         {ID_DELETE, "SORTMETHOD_DELETE"},
                                                         {ID_CONFIGURE, "SORTMETHOD_CONFIGURE"}};
    for (const auto& [id, key] : methodButtons)
        bottomButtons->Add(new wxButton(this, id, T(key)), 0, wxEXPAND | wxALL, 2);
    bottomButtons->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 3);
    bottomButtons->Add(new wxButton(this, ID_LOAD, T("SORTMETHOD_LOAD")), 0, wxEXPAND | wxALL, 2);
    bottomButtons->Add(new wxButton(this, ID_SAVE, T("SORTMETHOD_SAVE")), 0, wxEXPAND | wxALL, 2);
    bottom->Add(bottomButtons, 0, wxALL, 3);
    sizer->Add(bottom, 1, wxEXPAND);
    SetSizer(sizer);

    for (unsigned i = 0; m_pDoc && i < m_pDoc->GetNumSortMethods(); ++i)
        AddMethodRow((int)i);
    // Called directly for the case of a document without methods: no row gets selected there, so
    // no event would set the buttons.
    UpdateMethodButtons();
    if (m_pMethods->GetItemCount() > 0)
        m_pMethods->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // RefreshLanguageList restores the row it finds here, so 0 makes it select the first section.
    // With no sections it leaves the index at -1.
    m_nSelectedLanguage = 0;
    RefreshLanguageList();
}

// Inserts the row at the method's own document index, which keeps row and index equal. m_pDoc must
// be set. A method whose plug-in isn't registered still gets a row, so it can be seen, renamed or
// deleted.
void CSortingConfig::AddMethodRow(int index)
{
    const zcSortMethod* m = m_pDoc->GetSortMethod((unsigned)index);
    const SSortPlugin p = PluginOf(m);
    const long row = m_pMethods->InsertItem(index, zSortMethodDisplayForm(m_pDoc, m));
    m_pMethods->SetItem(row, 1, Found(p) ? wxString(p.sName) : wxString("?"));
    m_pMethods->SetItem(row, 2, p.sDescription);
}

// Rebuilds the section rows and puts the selection back. This is needed whenever a method's name
// or number may have changed, since the second column holds them as plain text such as "(2) Name".
void CSortingConfig::RefreshLanguageList()
{
    const int remembered = m_nSelectedLanguage;
    // Cleared until a row is selected again: SetItemState below raises the selection event, and
    // OnLanguageSelected stores the index anew. If the remembered row no longer exists, -1 remains
    // and the section buttons go off.
    m_nSelectedLanguage = -1;
    m_pLanguages->DeleteAllItems();
    const int sections = m_pDoc ? m_pDoc->GetNumSections() : 0;
    for (int s = 0; s < sections; ++s) {
        zcLanguage* lang = m_pDoc->GetSection((unsigned)s);
        const wchar_t* name = lang ? lang->GetName() : nullptr;
        const long row = m_pLanguages->InsertItem(s, name && *name ? wxString(name) : wxString("-"));
        m_pLanguages->SetItem(row, 1, zSortMethodDisplayForm(m_pDoc, lang ? lang->GetSectionSortMethod() : nullptr));
    }
    if (remembered >= 0 && remembered < m_pLanguages->GetItemCount())
        m_pLanguages->SetItemState(remembered, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Comes after the filling because autosizing measures the items present in the list.
    m_pLanguages->SetColumnWidth(0, wxLIST_AUTOSIZE);
    UpdateLanguageButtons();
}

// Covers both the -1 of no selection and an index past the sections. A true result also means that
// m_pDoc is set, so callers use it without a further check.
bool CSortingConfig::SelectedSection() const
{
    return m_pDoc && m_nSelectedLanguage >= 0 && m_nSelectedLanguage < m_pDoc->GetNumSections();
}

void CSortingConfig::UpdateLanguageButtons()
{
    const bool section = SelectedSection();
    const zcSortMethod* method = section ? m_pDoc->GetSection((unsigned)m_nSelectedLanguage)->GetSectionSortMethod()
                                         : nullptr;
    const unsigned methods = m_pDoc ? m_pDoc->GetNumSortMethods() : 0;
    // Choosing is offered when it could change something. With two methods it always can; with one
    // it can while the section has none. If the section already uses the sole method, the button
    // is disabled.
    GetButton(ID_SELECT)->Enable(section && (methods > 1 || (methods == 1 && !method)));
    GetButton(ID_NOSORT)->Enable(section && method);
    GetButton(ID_RESORT)->Enable(section);
}

// True when the selected method has a sort object and that object can be configured. Saving
// depends on the same test, so a method that can't be configured can't be saved from this panel
// either.
bool CSortingConfig::SelectedMethodUsable() const
{
    zcSortMethod* m = m_pDoc && m_nSelectedMethod >= 0 ? m_pDoc->GetSortMethod((unsigned)m_nSelectedMethod) : nullptr;
    return m && m->GetSort() && m->GetSort()->CanConfigure();
}

void CSortingConfig::UpdateMethodButtons()
{
    const bool exists = m_pDoc && m_nSelectedMethod >= 0 && m_pDoc->GetSortMethod((unsigned)m_nSelectedMethod);
    GetButton(ID_RENAME)->Enable(exists);
    // Deleting needs a second method in the document. Whether that other method is usable isn't
    // looked at here; OnDelSortMethod tests it on the click.
    GetButton(ID_DELETE)->Enable(exists && m_pDoc->GetNumSortMethods() >= 2);
    GetButton(ID_CONFIGURE)->Enable(SelectedMethodUsable());
    GetButton(ID_LOAD)->Enable(true);
    GetButton(ID_SAVE)->Enable(SelectedMethodUsable());
}

void CSortingConfig::OnSortMethodSelected(wxListEvent& event)
{
    m_nSelectedMethod = (int)event.GetIndex();
    UpdateMethodButtons();
}

void CSortingConfig::OnLanguageSelected(wxListEvent& event)
{
    m_nSelectedLanguage = (int)event.GetIndex();
    UpdateLanguageButtons();
}

// Gives the selected section another sort method. zSetSectionSortMethod re-sorts the section's
// entries, which is why a busy cursor spans that call. Other sections keep their methods, so a
// single row is rewritten instead of the whole list.
void CSortingConfig::OnChange(wxCommandEvent&)
{
    zcLog::Log(L"CSortingConfig::OnChange");
    zLogUsage("func,CSortingConfig::OnChange");
    if (!SelectedSection())
        return;
    zcLanguage* lang = m_pDoc->GetSection((unsigned)m_nSelectedLanguage);
    CDlgSelectSortMethod chooser(m_pDoc, this, CDlgSelectSortMethod::kModeMethods,
                                 zFindSortMethodIndex(m_pDoc, lang->GetSectionSortMethod()), nullptr);
    if (chooser.ShowModal() == wxID_CANCEL || chooser.GetChoice() < 0)
        return;
    zcSortMethod* method = m_pDoc->GetSortMethod((unsigned)chooser.GetChoice());
    if (!method)
        return;
    {
        wxBusyCursor busy;
        zSetSectionSortMethod(m_pDoc, m_nSelectedLanguage, method);
    }
    m_pLanguages->SetItem(m_nSelectedLanguage, 1, zSortMethodDisplayForm(m_pDoc, method));
    UpdateLanguageButtons();
}

// Switches auto-sorting off by giving the section a null method, and does nothing if it has none
// already. The entries aren't re-sorted. The row then shows "-", the text zSortMethodDisplayForm
// returns for null.
void CSortingConfig::OnNoSort(wxCommandEvent&)
{
    zcLog::Log(L"CSortingConfig::OnNoSort");
    zLogUsage("func,CSortingConfig::OnNoSort");
    if (!SelectedSection() || !m_pDoc->GetSection((unsigned)m_nSelectedLanguage)->GetSectionSortMethod())
        return;
    if (!NobodyToAsk() &&
        zMessageBox("Are you sure you want to disable auto-sorting of entries for this section?",
                    T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT, this) != wxYES)
        return;
    zSetSectionSortMethod(m_pDoc, m_nSelectedLanguage, nullptr);
    m_pLanguages->SetItem(m_nSelectedLanguage, 1, "-");
    UpdateLanguageButtons();
}

void CSortingConfig::OnResort(wxCommandEvent&)
{
    zcLog::Log(L"CSortingConfig::OnResort");
    zLogUsage("func,CSortingConfig::OnResort");
    if (!SelectedSection())
        return;
    if (!NobodyToAsk() &&
        zMessageBox("Re-sort entries?", T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT, this) != wxYES)
        return;
    // Started after the question, so the logged milliseconds cover the sorting and not the time
    // the user took to answer.
    zcStopWatch watch;
    {
        wxBusyCursor busy;
        zResortSection(m_pDoc, m_nSelectedLanguage);
    }
    moLogVisibleWarning("INFO: Resort took %dmilliseconds", (int)watch.GetTime());
}

// Lets the user pick a plug-in, asks for a name and creates the method from both. Leaving at
// either step, or a failure in zAddSortMethod, leaves the lists as they are.
void CSortingConfig::OnAddSortMethod(wxCommandEvent&)
{
    CDlgSelectSortMethod chooser(m_pDoc, this, CDlgSelectSortMethod::kModePlugins, 0, nullptr);
    if (chooser.ShowModal() == wxID_CANCEL || chooser.GetChoice() < 0 || !g_pSortRegistry)
        return;
    const SSortPlugin plugin = g_pSortRegistry->GetSortPlugin(chooser.GetChoice());
    std::wstring name;
    if (!moGetTextFromUser(name, T("SORTMETHOD_ADD_GETNAME"), T("SORTMETHOD_CHOOSE_NAME_TITLE"), plugin.sName, this))
        return;
    if (!zAddSortMethod(m_pDoc, plugin.guid, name))
        return;
    // Takes the new method to be the document's last: if there were 2 before, the count is now 3
    // and the index 2. Selecting its row raises the event that stores the index and updates the
    // method buttons.
    const int index = (int)m_pDoc->GetNumSortMethods() - 1;
    AddMethodRow(index);
    m_pMethods->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The number of methods decides whether a section can choose another, so the section buttons
    // are set again as well.
    UpdateLanguageButtons();
}

void CSortingConfig::OnRenSortMethod(wxCommandEvent&)
{
    zcSortMethod* m = m_pDoc && m_nSelectedMethod >= 0 ? m_pDoc->GetSortMethod((unsigned)m_nSelectedMethod) : nullptr;
    if (!m)
        return;
    moLog(L"CSortingConfig::OnRenSortMethod(%ls)", m->GetName());
    std::wstring name;
    if (!moGetTextFromUser(name, T("SORTMETHOD_RENAME_GETNAME"), T("SORTMETHOD_CHOOSE_NAME_TITLE"), m->GetName(), this))
        return;
    {
        // Renaming goes straight to the method, so the lock, the sorting flag and the dirty mark
        // that sortmethods.cpp otherwise handles are needed here. The block releases the lock
        // before the lists are redrawn.
        zcDocumentWriteLock lock(m_pDoc);
        m->RenameSortMethod(name.c_str());
        m_pDoc->m_bSortingChanged = true;
        m_pDoc->SetDirty();
    }
    RefreshLanguageList();
    m_pMethods->SetItem(m_nSelectedMethod, 0, zSortMethodDisplayForm(m_pDoc, m));
}

void CSortingConfig::OnDelSortMethod(wxCommandEvent&)
{
    zcSortMethod* m = m_pDoc && m_nSelectedMethod >= 0 ? m_pDoc->GetSortMethod((unsigned)m_nSelectedMethod) : nullptr;
    if (!m)
        return;
    // Counts the methods that have a sort object, since the last such method must stay. With A
    // usable and B not, the count is 1: A is refused, while B may go. zDeleteSortMethod applies
    // the same rule; testing it here tells the user the reason before asking for confirmation.
    int usable = 0;
    for (unsigned i = 0; i < m_pDoc->GetNumSortMethods(); ++i)
        if (m_pDoc->GetSortMethod(i)->GetSort())
            ++usable;
    if (usable <= 1 && m->GetSort()) {
        zMessageBox(T("SORTMETHOD_NEED_ONE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (zMessageBox(T("SORTMETHOD_DELETE_ARE_YOU_SURE"), T("MESSAGETITLE_CONFIRM"),
                    wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    {
        wxBusyCursor busy;
        if (zDeleteSortMethod(m_pDoc, m_nSelectedMethod) != zeSortMethodDeletion::Deleted)
            return;
    }
    // Reached after the document has dropped the method, so removing the row brings rows and
    // indexes into step again. The stored index is cleared because the old number may now mean the
    // next method or none.
    m_pMethods->DeleteItem(m_nSelectedMethod);
    m_nSelectedMethod = -1;
    // Sections that used the deleted method now have its replacement, and the numbers of later
    // methods have moved down.
    RefreshLanguageList();
    // The name column carries each method's position. After deleting the first of three, "(2) B"
    // has to become "(1) B", so the remaining rows are rewritten.
    for (int i = 0; i < m_pMethods->GetItemCount(); ++i)
        m_pMethods->SetItem(i, 0, zSortMethodDisplayForm(m_pDoc, m_pDoc->GetSortMethod((unsigned)i)));
}

// Opens the plug-in's own settings dialog for the selected method. The settings are first saved to
// memory, because ConfigureSortMethod is called on the sort object the document itself uses. When
// it returns false, the saved block is read back, which undoes changes made before the user
// cancelled.
void CSortingConfig::OnConfigureSortMethod(wxCommandEvent&)
{
    if (!SelectedMethodUsable())
        return;
    zcSortMethod* m = m_pDoc->GetSortMethod((unsigned)m_nSelectedMethod);
    zcSort* sort = m->GetSort();
    zcMemoryOutStream saved;
    sort->SaveCfgBlock(&saved);
    if (sort->ConfigureSortMethod(this)) {
        wxBusyCursor busy;
        // Stores the new settings and re-sorts the sections using this method; until then their
        // entries stand in the order of the old settings.
        zSortMethodReconfigured(m_pDoc, m);
        RefreshLanguageList();
    } else {
        zcMemoryInStream in(saved.GetString());
        sort->ReadCfgBlock(&in);
    }
}

void CSortingConfig::OnLoadSortMethod(wxCommandEvent&)
{
    if (NobodyToAsk())
        return;
    const std::wstring path =
        zDlgFileOpen((T("FILETYPE_SORT") + " (*.zdsort)|*.zdsort").ToStdWstring(), {}, {}, {}, true, this);
    if (path.empty())
        return;
    std::wstring error;
    zcSortMethod* m = zLoadSortPlugin(path, m_pDoc, &error);
    if (!m) {
        zMessageBox(zTranslateWith("SORTMETHOD_LOAD_FAILED", error), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR,
                    this);
        return;
    }
    // The position is asked of the document, as zLoadSortPlugin returns the method and not its
    // index. Selecting the new row then updates the method buttons through the event.
    const int index = zFindSortMethodIndex(m_pDoc, m);
    AddMethodRow(index);
    m_pMethods->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    UpdateLanguageButtons();
}

void CSortingConfig::OnSaveSortMethod(wxCommandEvent&)
{
    if (!SelectedMethodUsable() || NobodyToAsk())
        return;
    // A file dialog can change the process's working directory. It is put back before the path is
    // tested, so that cancelling restores it too.
    const wxString cwd = wxGetCwd();
    const std::wstring path = zDlgFileSave((T("FILETYPE_SORT") + " (*.zdsort)|*.zdsort").ToStdWstring(), {}, {},
                                           T("DLG_FILE_SELECTOUTPUTFILE").ToStdWstring(), this);
    wxSetWorkingDirectory(cwd);
    if (path.empty())
        return;
    std::wstring error;
    if (!zSaveSortPlugin(path, m_pDoc->GetSortMethod((unsigned)m_nSelectedMethod), &error))
        zMessageBox(zTranslateWith("SORTMETHOD_SAVE_FAILED", error), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR,
                    this);
}

// ---- the dialog --------------------------------------------------------------------------------

CDlgConfigureSorting::CDlgConfigureSorting(wxWindow* parent, zcDocument* doc, const wxSize& size)
    : wxDialog(parent, wxID_ANY, T("SORTING_TITLE"), wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX)
{
    // If the image can't be loaded, the dialog simply keeps its default icon.
    if (const wxBitmap icon = zLoadNamedImage(L"Sort.png", 16); icon.IsOk()) {
        wxIcon i;
        i.CopyFromBitmap(icon);
        SetIcon(i);
    }
    zDebugContextEnter(L"DlgConfigureSorting");
    zcLog::LogStr("CDlgConfigureSorting::CDlgConfigureSorting");
    m_pPanel = new CSortingConfig(this);
    // Has to come before the minimum size is measured below, because the sizer can count just the
    // controls that exist by then.
    m_pPanel->Init(doc);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPanel, 1, wxEXPAND);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    sizer->Add(new wxButton(this, wxID_OK, T("DIALOG_CLOSE")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizer(sizer);
    // The size asked for may be smaller than the buttons need (a small main window): never less.
    const wxSize least = sizer->GetMinSize() + (GetSize() - GetClientSize());
    // The difference between window and client size, the frame and title bar, is part of this
    // minimum because a sizer measures the client area alone. IncTo raises each side separately:
    // 500 by 400 with a minimum of 640 by 300 becomes 640 by 400.
    SetMinSize(least);
    wxSize grown = GetSize();
    grown.IncTo(least);
    SetSize(grown);
    Layout();
    Centre();
}

// Leaves the debug context the constructor entered, under the same name. The panel is a child
// window and is destroyed later, with the base class, so its own log line follows this one.
CDlgConfigureSorting::~CDlgConfigureSorting()
{
    zcLog::LogStr("~CDlgConfigureSorting()");
    zDebugContextLeave(L"DlgConfigureSorting");
}
