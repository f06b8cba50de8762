/*
 * Shows the differences between the current document and another one, and carries entries across.
 * m_Engine owns the compared rows, m_List holds pointers to those the settings let through, and
 * the virtual list control asks the dialog for texts and colours by index. Selection travels from
 * the control to m_List and back, with m_bSyncing keeping the second direction from triggering the
 * first. Merge actions go through m_Actions, after which list, buttons and title are brought up to
 * date, while the preview is only marked dirty and built at idle time. m_List must be emptied
 * before the engine's rows go.
 */
#include "editor/compare/compare_ui.h"

#include <wx/filefn.h>
#include <wx/utils.h>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/menuitem.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include <algorithm>

#include "Shared/controls/windowicon_ui.h"
#include "Shared/dialogs/logon_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/fonts/uiconfig.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/recent/datasourcetext.h"
#include "editor/compare/comparepreview.h"
#include "editor/compare/mergepages_ui.h"
#include "editor/control/programevents.h"
#include "quendle/base/datetime.h"
#include "quendle/text/format.h"
#include "quendle/text/utf.h"
#include "editor/shell/comparehook_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "platform/configstore.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "platform/shellopen.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/path.h"

/// The result list: virtual, its texts and colours asked of the dialog by index.
class CCompareListCtrl : public wxListCtrl
{
public:
    // With wxLC_VIRTUAL the control stores no rows, only the count given to SetItemCount. Whoever
    // changes the number of listed rows must set that count too, or the control draws by the old
    // one.
    CCompareListCtrl(CDlgCompare* owner, wxWindow* parent)
        : wxListCtrl(parent, CDlgCompare::ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL),
          m_pOwner(owner)
    {
        SetName("CompareResultList");
    }
    wxString OnGetItemText(long item, long column) const override { return m_pOwner->ItemText(item, column); }
    // wxListCtrl wants a non-const pointer, hence the cast. The attribute stays owned by the
    // dialog, and null means the default look.
    wxItemAttr* OnGetItemAttr(long item) const override { return const_cast<wxItemAttr*>(m_pOwner->ItemAttr(item)); }

private:
    CDlgCompare* m_pOwner;
};

namespace
{
// Used to enter the debug context in the constructor and to leave it in the destructor, so both
// name the same one.
constexpr const wchar_t* kContext = L"DlgCompare";

wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

// Menu texts can carry "&" marks and a tab with the shortcut. Both are stripped so that the text
// can serve as a plain button label.
wxString NoMenuCodes(const char* key)
{
    return wxStripMenuCodes(T(key), wxStrip_All);
}

// Null for a missing document or dictionary and for an index out of range, so callers test only
// the result.
zcLanguage* SectionOf(zcDocument* doc, int index)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    return dict && index >= 0 && index < dict->GetNumLanguages() ? dict->GetLanguage(index) : nullptr;
}

wxColour Colour(const zsCompareColour& c)
{
    return wxColour(c.r, c.g, c.b);
}

/// The show box of each class, in the order of the settings page.
const std::pair<int, zeCompareClass> kShowBoxes[] = {
    {CDlgCompare::ID_SHOW_ONLYINCURRENT, COMPARE_ONLYINCURRENT},
    {CDlgCompare::ID_SHOW_ONLYINOTHER, COMPARE_ONLYINOTHER},
    {CDlgCompare::ID_SHOW_DIFFERENT, COMPARE_DIFFERENT},
    {CDlgCompare::ID_SHOW_DIFFERENTNEWER, COMPARE_DIFFERENTNEWER},
    {CDlgCompare::ID_SHOW_SAME, COMPARE_SAME},
};
} // namespace

// Builds the pages first, then binds the events, runs the first compare and only after that starts
// to watch entry events. The compare fills lists and switches buttons, so it cannot move ahead of
// the controls.
CDlgCompare::CDlgCompare(const std::wstring& otherPath, wxWindow* parent, zcDocument* current, const wxSize& size,
                         bool outputText)
    : wxDialog(parent, wxID_ANY, T("MERGE_TITLE"), wxDefaultPosition, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_sOtherPath(otherPath), m_bCompareOutputText(outputText), m_Engine(current)
{
    zcDebugInfo scope("CDlgCompare::CDlgCompare");
    zcLog::Log(L"CDlgCompare::CDlgCompare");
    moLog(L"CMP: CDlgCompare(%ls)", m_sOtherPath.c_str());
    zDebugContextEnter(kContext);
    SetName("CompareDialog");
    zSetWindowIcon(this, zPathCombineW(g_sDataPath, L"Images/Menu/Compare.png"));
    m_Engine.SetCompareOutputText(outputText);
    // Lasts until the constructor returns, and so covers loading the other document and the first
    // compare.
    wxBusyCursor busy;

    // The result list, in the interface font, headed by the two data sources.
    m_pList = new CCompareListCtrl(this, this);
    const SUIConfigItem ui = g_Options.GetUIConfig(UI_ID_DEFAULT);
    if (!ui.sFont.empty() && ui.fSize > 0)
        m_pList->SetFont(wxFont(wxFontInfo(static_cast<int>(ui.fSize)).FaceName(ui.sFont).Family(wxFONTFAMILY_DEFAULT)));
    // Without a current IO the left heading is made from an empty name.
    const zcIO* io = zApp()->GetCurrentIO();
    const std::wstring currentName = io ? io->GetDatasource() : std::wstring();
    const int half = GetClientSize().x / 2;
    m_pList->AppendColumn(wxString(zCompareColumnHeading(zStripDatasourcePassword(currentName))), wxLIST_FORMAT_LEFT,
                          half);
    m_pList->AppendColumn(wxString(zCompareColumnHeading(m_sOtherPath)), wxLIST_FORMAT_LEFT, half);
    for (zeCompareClass cls : {COMPARE_ONLYINCURRENT, COMPARE_ONLYINOTHER, COMPARE_SAME, COMPARE_DIFFERENTNEWER,
                               COMPARE_DIFFERENT}) {
        // Made once for each class and kept for the dialog's life, because ItemAttr hands out
        // plain pointers to these objects while the list is drawn.
        m_aAttr[cls] = std::make_unique<wxItemAttr>();
        m_aAttr[cls]->SetTextColour(Colour(zGetCompareItemColour(cls)));
        m_aAttr[cls]->SetBackgroundColour(Colour(zGetCompareItemBackground(cls)));
    }

    // The pages under the list.
    m_pNotebook = new wxNotebook(this, ID_NOTEBOOK);
    m_pPanelAction = new wxPanel(m_pNotebook, wxID_ANY);
    m_pPanelSettings = new wxPanel(m_pNotebook, wxID_ANY);
    m_pNotebook->AddPage(m_pPanelAction, T("MERGE_TAB_ACTION"));
    m_pNotebook->AddPage(m_pPanelSettings, T("MERGE_TAB_SETTINGS"));
    // The page does no merging of its own accord here: it calls back into the dialog, with the
    // chosen options for a batch or without any for the compare script.
    m_pBatch = new CBatchMerge(
        m_pNotebook, current, [this](const zsBatchOptions& options) { DoBatchMerge(options); },
        [this] { OnCustomScript(); });
    m_pNotebook->AddPage(m_pBatch, T("MERGE_TAB_BATCHMERGE"));
    m_pRestrict = new CRestrict(m_pNotebook, current);
    m_pNotebook->AddPage(m_pRestrict, "Merge restrictions");

    // The structure-definition page.
    auto* dtdPage = new wxPanel(m_pNotebook, wxID_ANY);
    auto* dtdSizer = new wxBoxSizer(wxVERTICAL);
    dtdSizer->Add(new wxStaticText(dtdPage, wxID_ANY,
                                   "Compare/Merge DTD [beta]. NB, make sure you have backups of your data before "
                                   "attempting this."),
                  0, wxALL, 4);
    // The names are keys: they tie a button to its tooltip and tell OnCompareMergeDTDCommand which
    // action was asked for. A name changed here has to be changed there as well.
    const struct
    {
        const wchar_t* name;
        const char* label;
        const wchar_t* tooltip;
    } dtdButtons[] = {{L"comparedtd", "Compare DTDs", L"[Advanced] Compare DTDs [beta]"},
                      {L"mergedtd", "Merge DTD", L"[Advanced] Merge DTDs [beta]"},
                      {L"mergeusers", "Merge users", L"[Advanced] Merge users [beta]"}};
    for (const auto& b : dtdButtons) {
        auto* button = new wxButton(dtdPage, wxID_ANY, b.label);
        button->SetName(wxString(b.name));
        m_ControlMap.Add(b.name, button);
        m_mapTooltips[b.name] = b.tooltip;
        button->Bind(wxEVT_BUTTON, &CDlgCompare::OnCompareMergeDTDCommand, this);
        dtdSizer->Add(button, 0, wxALL, 4);
    }
    dtdPage->SetSizer(dtdSizer);
    // Has to follow the loop, which fills both maps.
    zApplyControlTooltipsByName(m_ControlMap, m_mapTooltips);
    m_pNotebook->AddPage(dtdPage, "Compare/Merge DTD [beta]", false);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pList, 1, wxEXPAND);
    top->Add(m_pNotebook, 1, wxEXPAND);

    // The action page: two rows of buttons over the preview.
    const auto addButton = [this](int id, const wxString& label, const char* name) {
        auto* button = new wxButton(m_pPanelAction, id, label);
        button->SetName(name);
        m_mapButtons[id] = button;
        return button;
    };
    // Each half wraps its buttons when they do not fit side by side.
    auto* left = new wxWrapSizer(wxHORIZONTAL);
    auto* right = new wxWrapSizer(wxHORIZONTAL);
    left->Add(addButton(ID_REPORT_FULL, T("MERGE_SAVEREPORT_FULL"), "CompareReportFull"), 0, wxALL, 2);
    left->Add(addButton(ID_REPORT_SHOWN, T("MERGE_SAVEREPORT_SHOWN"), "CompareReportShown"), 0, wxALL, 2);
    left->Add(addButton(ID_DELETE, T("MERGE_DELETE"), "CompareDelete"), 0, wxALL, 2);
    left->Add(addButton(ID_TAG, NoMenuCodes("MENU_EDIT_TAG_ALL"), "CompareTag"), 0, wxALL, 2);
    left->Add(addButton(ID_SELECTALL, NoMenuCodes("GENERIC_SELECTALL"), "CompareSelectAll"), 0, wxALL, 2);
    right->Add(addButton(ID_ADD, T("MERGE_ADD") + " (Ctrl+Ins)", "CompareAdd"), 0, wxALL, 2);
    right->Add(addButton(ID_MERGE, T("MERGE_MERGE"), "CompareMerge"), 0, wxALL, 2);
    right->Add(addButton(ID_REPLACE, T("MERGE_REPLACE"), "CompareReplace"), 0, wxALL, 2);
    // Nothing is compared or selected yet. CompareDatabases enables the two report buttons, and
    // UpdateButtonStates decides on the other four from the selection and the user's rights.
    for (int id : {ID_DELETE, ID_ADD, ID_MERGE, ID_REPLACE, ID_REPORT_FULL, ID_REPORT_SHOWN})
        m_mapButtons[id]->Enable(false);
    m_pHTML = CreateHTMLWindow(m_pPanelAction, this, &CDlgCompare::PreviewLinkCallback, this, -1);
    auto* actionSizer = new wxBoxSizer(wxVERTICAL);
    auto* rows = new wxGridSizer(1, 2, 0, 0);
    rows->Add(left, 1, wxEXPAND);
    rows->Add(right, 1, wxEXPAND);
    actionSizer->Add(rows, 0, wxEXPAND);
    actionSizer->Add(m_pHTML->GetWindow(), 1, wxEXPAND);
    m_pPanelAction->SetSizer(actionSizer);

    // Settings: the "/Compare" flags and the options.
    m_Settings.Load(g_pConfig, zGetOptions(), m_Engine.Merge());
    // The list draws with this copy, which UpdateList renews. Ticking the box therefore changes
    // the shown texts at the next rebuild and not row by row as they happen to be repainted.
    m_bListDiffCounts = m_Settings.m_bDiffCounts;

    // The settings page: colour samples beside the show boxes, the section choice, the other
    // boxes and the properties.
    auto* grid = new wxFlexGridSizer(5, 2, 1, 1);
    const struct
    {
        int id;
        const char* key;
        zeCompareClass cls;
        bool value;
    } shows[] = {{ID_SHOW_ONLYINCURRENT, "MERGE_SHOW_ONLYLEFT", COMPARE_ONLYINCURRENT, m_Settings.m_bShowOnlyInCurrent},
                 {ID_SHOW_ONLYINOTHER, "MERGE_SHOW_ONLYRIGHT", COMPARE_ONLYINOTHER, m_Settings.m_bShowOnlyInOther},
                 {ID_SHOW_DIFFERENT, "MERGE_SHOW_DIFFERENT_OLDER", COMPARE_DIFFERENT, m_Settings.m_bShowDifferent},
                 {ID_SHOW_DIFFERENTNEWER, "MERGE_SHOW_DIFFERENT_NEWER", COMPARE_DIFFERENTNEWER,
                  m_Settings.m_bShowDifferentNewer},
                 {ID_SHOW_SAME, "MERGE_SHOW_SAME", COMPARE_SAME, m_Settings.m_bShowSame}};
    // The sample beside a box uses the same colour functions as the list rows, so the page doubles
    // as the list's legend.
    for (const auto& s : shows) {
        auto* sample = new wxStaticText(m_pPanelSettings, wxID_ANY, "[A]");
        sample->SetForegroundColour(Colour(zGetCompareItemColour(s.cls)));
        sample->SetBackgroundColour(Colour(zGetCompareItemBackground(s.cls)));
        sample->SetName(wxString::Format("CompareSample%d", s.id));
        auto* box = new wxCheckBox(m_pPanelSettings, s.id, T(s.key));
        box->SetName(s.key);
        box->SetValue(s.value);
        box->Bind(wxEVT_CHECKBOX, &CDlgCompare::OnShowBox, this);
        m_mapChecks[s.id] = box;
        grid->Add(sample, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        grid->Add(box, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }
    const struct
    {
        int id;
        wxString label;
        const char* name;
        bool value;
    } others[] = {{ID_SAMEID, T("MERGE_REPLACE_SAMEID"), "MERGE_REPLACE_SAMEID", m_Settings.m_bSameID},
                  {ID_ATTRTYPESSTRICT,
                   "Strict attribute type comparison (if attribute types differ, regard as different)",
                   "CompareAttrTypesStrict", m_Settings.m_Tree.bAttrTypesStrict},
                  {ID_AUTOSELECT, "Automatically jump to selected entry in main window", "CompareAutoSelect",
                   m_Settings.m_bAutoSelect},
                  {ID_DIFFCOUNTS, "Show entry difference counts", "CompareDiffCounts", m_Settings.m_bDiffCounts}};
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    for (const auto& o : others) {
        auto* box = new wxCheckBox(m_pPanelSettings, o.id, o.label);
        box->SetName(o.name);
        box->SetValue(o.value);
        box->Bind(wxEVT_CHECKBOX, &CDlgCompare::OnSettingBox, this);
        m_mapChecks[o.id] = box;
        boxes->Add(box, 0, wxALL, 2);
    }
    m_pProperties = new CPropertiesPanel(m_pPanelSettings, zGetOptions(), L"/CompareMerge", wxDefaultSize, L"");

    // The choice of the compared sections.
    auto* langBox = new wxStaticBox(m_pPanelSettings, wxID_ANY, T("MERGE_SELECTLANGUAGES"));
    auto* langSizer = new wxStaticBoxSizer(langBox, wxVERTICAL);
    auto* leftLabel = new wxStaticText(langBox, wxID_ANY, T("MERGE_LEFTLANGUAGE"));
    auto* rightLabel = new wxStaticText(langBox, wxID_ANY, T("MERGE_RIGHTLANGUAGE"));
    const long langStyle = wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL;
    m_pListLang = new wxListCtrl(langBox, ID_LANG_CURRENT, wxDefaultPosition, wxSize(150, 60), langStyle);
    m_pListLangOther = new wxListCtrl(langBox, ID_LANG_OTHER, wxDefaultPosition, wxSize(150, 60), langStyle);
    m_pListLang->SetName("CompareSectionsCurrent");
    m_pListLangOther->SetName("CompareSectionsOther");
    m_pListLang->AppendColumn(wxString());
    m_pListLangOther->AppendColumn(wxString());
    m_pButtonApply = new wxButton(langBox, ID_APPLY, T("DIALOG_APPLY"));
    m_pButtonApply->SetName("CompareApply");
    auto* langColumns = new wxFlexGridSizer(2, 2, 2, 6);
    langColumns->AddGrowableCol(0, 1);
    langColumns->AddGrowableCol(1, 1);
    langColumns->AddGrowableRow(1, 1);
    langColumns->Add(leftLabel, 0, wxLEFT | wxTOP, 2);
    langColumns->Add(rightLabel, 0, wxLEFT | wxTOP, 2);
    langColumns->Add(m_pListLang, 1, wxEXPAND | wxALL, 2);
    langColumns->Add(m_pListLangOther, 1, wxEXPAND | wxALL, 2);
    langSizer->Add(langColumns, 1, wxEXPAND);
    langSizer->Add(m_pButtonApply, 0, wxALL, 2);
    // Kept together so that UpdateLanguageControls can switch labels, lists and button in one
    // loop.
    m_apLangControls = {leftLabel, rightLabel, langBox, m_pListLang, m_pListLangOther, m_pButtonApply};
    // The other document is not loaded at this point; LoadAndDoCompare calls this again when it
    // has tried to load it.
    UpdateLanguageControls();
    m_pButtonApply->Enable(false);
    FillSectionList(m_pListLang, current);

    auto* settingsSizer = new wxBoxSizer(wxVERTICAL);
    auto* firstRow = new wxBoxSizer(wxHORIZONTAL);
    firstRow->Add(grid, 0, wxALL, 2);
    firstRow->Add(langSizer, 1, wxEXPAND | wxALL, 2);
    settingsSizer->Add(firstRow, 0, wxEXPAND);
    settingsSizer->Add(new wxStaticLine(m_pPanelSettings), 0, wxEXPAND | wxALL, 2);
    settingsSizer->Add(boxes, 0, wxEXPAND);
    settingsSizer->Add(m_pProperties, 3, wxEXPAND | wxALL, 2);
    m_pPanelSettings->SetSizer(settingsSizer);

    m_pNotebook->SetSelection(0);
    SetSizer(top);
    Layout();
    CentreOnParent(wxBOTH);

    // Property edits compare again (after the panel has finished its edit).
    m_pPropertyListener = std::make_shared<zPropertyEditedFunction>([this](const zcVar&) {
        // Puts the work off until the event loop runs again, since a new compare inside the
        // panel's own notification would come before the edit is finished.
        CallAfter([this] {
            // The dialog may have been released between the edit and this call, and then there is
            // nothing left to compare.
            if (m_bReleased)
                return;
            if (m_Settings.OnPropertyEdited(zGetOptions(), m_Engine.Merge()) == zeCompareFollowUp::CompareAgain)
                CompareAgain();
        });
    });
    m_pProperties->m_Listeners.push_back(m_pPropertyListener);

    Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgCompare::OnListSelect, this, ID_LIST);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &CDlgCompare::OnListDeselect, this, ID_LIST);
    Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgCompare::OnListLang, this, ID_LANG_CURRENT);
    Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgCompare::OnListLang, this, ID_LANG_OTHER);
    Bind(wxEVT_BUTTON, &CDlgCompare::OnApply, this, ID_APPLY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, ID_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplace(); }, ID_REPLACE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMerge(); }, ID_MERGE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, ID_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTag(); }, ID_TAG);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        zcLog::LogStr("CDlgCompare::OnSaveHTMLReportFull");
        SaveHTMLReport(L"Compare results.html", true);
    }, ID_REPORT_FULL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        zcLog::LogStr("CDlgCompare::OnSaveHTMLReport");
        SaveHTMLReport(L"Compare results (Filtered).html", false);
    }, ID_REPORT_SHOWN);
    Bind(wxEVT_IDLE, &CDlgCompare::OnIdle, this);
    m_bPreviewDirty = true;
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // The shortcut Ctrl+Ins arrives as a menu event even while the button is disabled, so the
        // button's state is asked here.
        if (m_mapButtons[ID_ADD]->IsEnabled())
            OnAdd();
    }, ID_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SelectAll(); }, ID_SELECTALL);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SelectAll(); }, ID_SELECTALL);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgCompare::OnClose, this);
    Bind(wxEVT_SIZE, &CDlgCompare::OnSize, this);

    // Needs the lists, buttons and section controls made above. If loading fails the dialog stays
    // open with an empty list.
    LoadAndDoCompare();
    m_pRestrict->SetOther(m_Engine.GetOther());

    wxAcceleratorEntry keys[2];
    keys[0].Set(wxACCEL_CTRL, WXK_INSERT, ID_ADD);
    keys[1].Set(wxACCEL_CTRL, 'A', ID_SELECTALL);
    SetAcceleratorTable(wxAcceleratorTable(2, keys));

    // Watching starts after the first compare, when there are rows to follow; Release ends it and
    // removes the handler added below.
    m_Engine.WatchEntryEvents(this, [this](zsCompareItem* row, zsCompareItem* removed) { OnRowUpdate(row, removed); });
    // A preview option (show whitespace ...) changed: the page is made again at the next idle pass.
    Evt_PreviewOptionChanged.AddHandler(this, [this](zcEvent*, void*, void*) { m_bPreviewDirty = true; });
}

// Covers a dialog that is deleted without Destroy. After Destroy the second Release returns at
// once.
CDlgCompare::~CDlgCompare()
{
    zcLog::LogStr("~DlgCompare()");
    Release();
    zDebugContextLeave(kContext);
}

// wxWidgets deletes a top-level window later, not within this call. Releasing here ends the event
// handlers and lets go of the other document without waiting for that.
bool CDlgCompare::Destroy()
{
    Release();
    return wxDialog::Destroy();
}

// Runs its body once, whoever calls first. The order matters: stop the events, drop the row
// pointers and the list count, then let the engine give up the other document those rows refer to.
void CDlgCompare::Release()
{
    if (m_bReleased)
        return;
    // Set before the clean-up, so that a nested call does nothing. OnIdle and the delayed property
    // handler test it too.
    m_bReleased = true;
    moLog("CMP: the compare result and the other document are released");
    m_Engine.StopWatching();
    Evt_PreviewOptionChanged.RemoveHandler(this);
    m_List.Clear();
    if (m_pList)
        m_pList->SetItemCount(0);
    DeleteHTMLWindow(&m_pHTML);
    m_Engine.SetOther(nullptr);
}

wxListCtrl* CDlgCompare::GetListCtrl() const
{
    return m_pList;
}

// ---------------------------------------------------------------- compare

void CDlgCompare::FillSectionList(wxListCtrl* list, zcDocument* doc)
{
    list->DeleteAllItems();
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i) {
        const wchar_t* name = dict->GetLanguage(i)->GetName();
        // Only the label counts from 1; the item index stays the section index that OnListLang
        // reads. A second section without a name reads "2. -".
        list->InsertItem(i, wxString::Format("%d. %s", i + 1, name && *name ? wxString(name) : wxString("-")));
    }
    list->SetColumnWidth(0, wxLIST_AUTOSIZE);
    if (list->GetItemCount() > 0) {
        // Selecting the first line here is not the user's choice, so OnListLang must ignore the
        // event it raises.
        m_bSyncing = true;
        list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        m_bSyncing = false;
    }
}

// Empties the list before loading, as its rows belong to the earlier result. Section list, section
// controls and compare follow only when the load succeeds.
void CDlgCompare::LoadAndDoCompare()
{
    m_List.Clear();
    m_pList->SetItemCount(0);
    std::wstring error;
    // An empty error text means that the load ended without anything to tell, so no box is shown.
    // Title and section controls are brought up to date in both cases.
    if (!m_Engine.LoadOther(m_sOtherPath, g_pIORegistry, *this, error)) {
        if (!error.empty())
            zMessageBox(T("MERGE_LOAD_ERROR") + "\n" + wxString(error), T("MESSAGETITLE_ERROR"), wxOK | wxCENTRE);
        UpdateTitle();
        UpdateLanguageControls();
        return;
    }
    FillSectionList(m_pListLangOther, m_Engine.GetOther());
    UpdateLanguageControls();
    CompareDatabases();
}

// Hands the current settings to the engine, compares under a progress window and fills the list.
// Without another document it only drops the old result, and the list comes out empty.
void CDlgCompare::CompareDatabases()
{
    // Copied before each compare, because the settings page may have changed the options since the
    // last one.
    m_Engine.TreeOptions() = m_Settings.m_Tree;
    m_Engine.SetSections(m_Engine.GetSection(), m_Engine.GetOtherSection());
    if (m_Engine.GetOther()) {
        // The dialog's parent is preferred as owner, since the first compare runs inside the
        // constructor, before the dialog is visible.
        zcProgressDialog progress(GetParent() ? GetParent() : this, zTranslate("MERGE_TITLE"),
                                  zTranslate("MERGE_COMPARING"), zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL);
        progress.Init(std::wstring(), std::wstring(), 100, 0);
        // Points to a local object that OnCompareProgress uses during the compare. It must be null
        // again before the object goes out of scope.
        m_pProgress = &progress;
        m_Engine.CompareDatabases(*this, zZedraApp() ? zZedraApp()->GetIndexByAttribute() : nullptr);
        m_pProgress = nullptr;
        progress.Done();
        m_mapButtons[ID_REPORT_FULL]->Enable(true);
        m_mapButtons[ID_REPORT_SHOWN]->Enable(true);
    } else {
        m_Engine.CleanExistingCompare();
    }
    // The sections just compared are now the engine's, so Apply stays available only if the lists
    // show another choice.
    m_pButtonApply->Enable(m_nLangChosen != m_Engine.GetSection() || m_nLangOtherChosen != m_Engine.GetOtherSection());
    UpdateList();
}

// m_List points into the engine's rows, so it is cleared and the control's count set to 0 before
// CleanExistingCompare removes them. The report buttons stay off until CompareDatabases has a
// result again.
void CDlgCompare::CompareAgain()
{
    wxBusyCursor busy;
    m_List.Clear();
    m_pList->SetItemCount(0);
    m_Engine.CleanExistingCompare();
    m_mapButtons[ID_REPORT_FULL]->Enable(false);
    m_mapButtons[ID_REPORT_SHOWN]->Enable(false);
    CompareDatabases();
}

// True lets the compare go on, false comes from a cancelled progress window. A run without such a
// window, as OnCustomScript starts it, is answered with true.
bool CDlgCompare::OnCompareProgress(int percent)
{
    return !m_pProgress || m_pProgress->Update(percent, std::wstring());
}

std::wstring CDlgCompare::ChooseCompareScript()
{
    return zDlgFileOpen(L"Lua Scripts (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*", {}, {}, {}, true,
                        this);
}

bool CDlgCompare::UserInteractionAllowed()
{
    return !zNoUserInteraction();
}

std::wstring CDlgCompare::LastUserName()
{
    return zLastDatasourceUserName(g_pConfig);
}

// attempt counts from 1. From the second on, the user is first told that the last logon was wrong
// and is then asked again.
bool CDlgCompare::AskLogon(std::wstring& user, std::wstring& password, int attempt)
{
    // The logon can be asked for while the constructor still runs and the dialog is not yet shown,
    // so its parent carries the boxes.
    wxWindow* parent = GetParent() ? GetParent() : this;
    if (attempt > 1)
        zMessageBox(T("MERGE_LOGON_WRONG"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR | wxCENTRE, parent);
    return GetUserNameAndPassword(parent, user, password, T("MERGE_LOGON"));
}

// ---------------------------------------------------------------- list, title, buttons

void CDlgCompare::UpdateList(bool rowsChanged)
{
    // Remembered to find out below whether the rebuild changed the selection, for instance because
    // a show box hid a selected row.
    const std::vector<zsCompareItem*> selectedBefore = m_List.SelectedRows();
    m_List.Rebuild(m_Engine.Items(), m_Settings, rowsChanged);
    m_bListDiffCounts = m_Settings.m_bDiffCounts;
    // The new count comes before the selection: ApplySelectionToList sets states by the new
    // indices, which the control has to know by then.
    m_pList->SetItemCount(m_List.GetCount());
    ApplySelectionToList();
    m_pList->Refresh();
    UpdateTitle();
    UpdateButtonStates();
    // The preview shows the selected rows.
    if (rowsChanged || m_List.SelectedRows() != selectedBefore)
        m_bPreviewDirty = true;
}

// Pushes the selection of m_List into the control. m_bSyncing is set throughout, because the
// control answers these changes with the same events as a user's click.
void CDlgCompare::ApplySelectionToList()
{
    m_bSyncing = true;
    const std::vector<long>& selected = m_List.SelectedIndices();
    // Index -1 addresses all items, so a full selection takes one call instead of one for each
    // row.
    if (!selected.empty() && static_cast<long>(selected.size()) == m_List.GetCount()) {
        m_pList->SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    } else {
        // Old marks are cleared first, or rows that m_List no longer holds as selected would stay
        // marked.
        if (m_pList->GetSelectedItemCount() > 0)
            m_pList->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
        // In index order: the list's store of selected lines then only grows at its end.
        std::vector<long> sorted(selected);
        std::sort(sorted.begin(), sorted.end());
        for (long index : sorted)
            m_pList->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // Taken from the unsorted list: the focus goes to the entry that stands last in m_List's own
    // order, not to the highest index. An empty selection moves nothing.
    const long last = selected.empty() ? -1 : selected.back();
    if (last >= 0) {
        m_pList->SetItemState(last, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        m_pList->EnsureVisible(last);
    }
    m_bSyncing = false;
}

// Column 0 is the current document's side, column 1 the other's. An index without a row gives an
// empty text.
wxString CDlgCompare::ItemText(long index, long column) const
{
    const zsCompareItem* row = m_List.RowAt(index);
    return row ? wxString(m_Engine.GetLemmaSignF(*row, column == 0 ? 0 : 1, m_bListDiffCounts)) : wxString();
}

// A row whose nResult is 0 belongs to no class and keeps the default colours.
const wxItemAttr* CDlgCompare::ItemAttr(long index) const
{
    const zsCompareItem* row = m_List.RowAt(index);
    if (!row || row->nResult == 0)
        return nullptr;
    return m_aAttr[zGetCompareClass(*row)].get();
}

// The title carries the number of selected and added rows besides the compare counts, so it is
// made again after changes of the selection as well as of the rows.
void CDlgCompare::UpdateTitle()
{
    zsCompareTitleParts parts;
    parts.sTitle = zTranslate("MERGE_TITLE");
    parts.sStats = zTranslate("MERGE_STATS");
    parts.nSame = m_Engine.m_nSame;
    parts.nDifferent = m_Engine.m_nDifferent;
    parts.nOnlyInCurrent = m_Engine.m_nOnlyInCurrent;
    parts.nOnlyInOther = m_Engine.m_nOnlyInOther;
    zcDocument* current = m_Engine.GetCurrent();
    zcDocument* other = m_Engine.GetOther();
    parts.bBothDictionaries = current && other && current->GetDictionary() && other->GetDictionary();
    // Entry totals are read only when both sides have a dictionary. A section index that does not
    // exist counts as 0 entries.
    if (parts.bBothDictionaries) {
        zcLanguage* l = SectionOf(current, m_Engine.GetSection());
        zcLanguage* r = SectionOf(other, m_Engine.GetOtherSection());
        parts.nLeft = l ? l->GetNumEntries() : 0;
        parts.nRight = r ? r->GetNumEntries() : 0;
    }
    parts.nAdded = m_Engine.m_nAdded;
    parts.nSelected = static_cast<int>(m_List.SelectedRows().size());
    parts.bCancelled = m_Engine.IsCancelled();
    parts.sCancelled = zTranslate("MERGE_CANCELLED");
    SetTitle(wxString(zCompareTitle(parts)));
}

// Combines the classes of the selected rows with the user's rights in the current document.
// Without a document the rights are all false. The report, tag and select-all buttons are not
// touched here.
void CDlgCompare::UpdateButtonStates()
{
    zcDocument* doc = m_Engine.GetCurrent();
    zsCompareRights rights;
    rights.bAdd = doc && zUserCanAddEntries(doc);
    rights.bEdit = doc && zUserCanEditEntries(doc);
    rights.bDelete = doc && zUserCanDeleteEntries(doc);
    const zsCompareButtonStates states = zCompareButtonStates(m_List.SelectedRows(), rights);
    m_mapButtons[ID_DELETE]->Enable(states.bDelete);
    m_mapButtons[ID_ADD]->Enable(states.bAdd);
    m_mapButtons[ID_MERGE]->Enable(states.bMerge);
    m_mapButtons[ID_REPLACE]->Enable(states.bReplace);
}

void CDlgCompare::UpdateLanguageControls()
{
    zcDocument* current = m_Engine.GetCurrent();
    zcDocument* other = m_Engine.GetOther();
    const auto sections = [](zcDocument* doc) {
        zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
        return dict ? dict->GetNumLanguages() : 0;
    };
    // Choosing makes sense only when one side has more than one section: 1 and 3 switch the
    // controls on, 1 and 1 leave them off.
    const bool on = current && other && (sections(current) > 1 || sections(other) > 1);
    for (wxWindow* window : m_apLangControls)
        window->Enable(on);
    // Comes after the loop, which has just switched this button with the group. Apply also needs a
    // choice that differs from the compared sections.
    if (m_pButtonApply)
        m_pButtonApply->Enable(on && (m_nLangChosen != m_Engine.GetSection() ||
                                      m_nLangOtherChosen != m_Engine.GetOtherSection()));
}

// ---------------------------------------------------------------- selection

void CDlgCompare::OnListSelect(wxListEvent& event)
{
    // During ApplySelectionToList the control shows a half-finished selection. Reading it back
    // would overwrite the right one in m_List.
    if (m_bSyncing)
        return;
    moLog("CMP: ListSel(%ld,%zu)", event.GetIndex(), m_List.SelectedRows().size());
    SyncSelectionFromList(event.GetIndex());
}

void CDlgCompare::OnListDeselect(wxListEvent& event)
{
    if (m_bSyncing)
        return;
    moLog("CMP: Desel:%ld,%zu", event.GetIndex(), m_List.SelectedRows().size());
    // -1 says that no row was newly selected, so the deselected one is not jumped to.
    SyncSelectionFromList(-1);
}

// index is the row just selected, or -1 after a deselection. The whole selection is read from the
// control, and buttons and title follow even when no jump is wanted.
void CDlgCompare::SyncSelectionFromList(long index)
{
    // The list may change many rows for one event (a click without Ctrl drops the others
    // silently): the selection is taken from what it shows.
    std::vector<long> shown;
    shown.reserve(static_cast<size_t>(m_pList->GetSelectedItemCount()));
    for (long i = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = m_pList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        shown.push_back(i);
    // Tells whether the selection really differs; this decides below about the jump to the one row
    // that is left.
    const bool changed = m_List.SyncSelection(std::move(shown));
    UpdateButtonStates();
    UpdateTitle();
    m_bPreviewDirty = true;
    // Nothing is jumped to while SelectAll runs, or the main window would be moved about by a
    // command that means no single row.
    if (!m_Settings.m_bAutoSelect || m_bBulkSelect)
        return;
    // A click on a row that was selected already (among others) selects nothing new: the list
    // only tells of the others going, and the one row left is the one clicked.
    if (index >= 0 && m_List.IsSelected(index))
        JumpToEntry(m_List.RowAt(index));
    else if (changed && m_List.SelectedRows().size() == 1)
        JumpToEntry(m_List.SelectedRows().front());
}

// A row found only in the other document has no entry on the current side, and the cast also turns
// away nodes that are not entries. Both leave the main window alone.
void CDlgCompare::JumpToEntry(const zsCompareItem* row)
{
    auto* entry = row ? dynamic_cast<zcEntry*>(row->pNode) : nullptr;
    if (!entry)
        return;
    zcDocument* doc = m_Engine.GetCurrent();
    // The windows are asked for by number until null comes back. The first one that shows both
    // this document and the compared section gets the entry.
    for (unsigned n = 0; CZDWindow* window = zGetWindowOfKind(n, 0); ++n)
        if (auto* section = dynamic_cast<CSectionWindow*>(window);
            section && section->GetDocument() == doc && section->GetSectionIndex() == m_Engine.GetSection()) {
            section->SetSelectedEntry(entry, true);
            return;
        }
    moLog("CMP: no section window for the compared section");
}

// Selects in m_List first and then pushes the result to the control, so that buttons and title are
// worked out once and not for each row.
void CDlgCompare::SelectAll()
{
    zcDebugInfo scope("CmpCmd:6231");
    if (!m_pList || m_List.GetCount() == 0)
        return;
    m_bBulkSelect = true;
    m_List.SelectAll();
    ApplySelectionToList();
    m_bBulkSelect = false;
    UpdateButtonStates();
    UpdateTitle();
    m_bPreviewDirty = true;
}

// ---------------------------------------------------------------- settings

void CDlgCompare::OnShowBox(wxCommandEvent& event)
{
    // The table turns the box's ID into its class. SetShow takes the new value and tells whether
    // the list has to be filtered again.
    for (const auto& [id, cls] : kShowBoxes)
        if (id == event.GetId()) {
            wxBusyCursor busy;
            // Only which rows are listed changes, not what they hold.
            if (m_Settings.SetShow(cls, event.IsChecked(), g_pConfig) == zeCompareFollowUp::UpdateList)
                UpdateList(false);
            return;
        }
}

// Only the strict attribute types change what counts as different, so only they start a new
// compare. The others work at their next use: same ID when a merge is prepared, auto select at the
// next selection, difference counts at the next UpdateList.
void CDlgCompare::OnSettingBox(wxCommandEvent& event)
{
    const bool on = event.IsChecked();
    switch (event.GetId()) {
    case ID_SAMEID:
        m_Settings.SetSameID(on, g_pConfig);
        break;
    case ID_AUTOSELECT:
        m_Settings.SetAutoSelect(on, g_pConfig);
        break;
    case ID_DIFFCOUNTS:
        m_Settings.SetDiffCounts(on, g_pConfig);
        break;
    case ID_ATTRTYPESSTRICT:
        if (m_Settings.SetAttrTypesStrict(on, zGetOptions()) == zeCompareFollowUp::CompareAgain)
            CompareAgain();
        break;
    default:
        break;
    }
}

// Only remembers the choice; the compare waits for Apply. With sections 0 and 0 compared, choosing
// 1 on one side enables the button and going back to 0 disables it.
void CDlgCompare::OnListLang(wxListEvent& event)
{
    if (m_bSyncing)
        return;
    // An event without an item has index -1 and is taken as the first section.
    const int index = std::max(0L, event.GetIndex());
    (event.GetId() == ID_LANG_CURRENT ? m_nLangChosen : m_nLangOtherChosen) = index;
    m_pButtonApply->Enable(m_nLangChosen != m_Engine.GetSection() || m_nLangOtherChosen != m_Engine.GetOtherSection());
}

// The sections go into the engine before CompareAgain, because CompareDatabases compares whatever
// the engine holds. An unchanged choice returns early and saves the compare.
void CDlgCompare::OnApply(wxCommandEvent&)
{
    if (m_nLangChosen == m_Engine.GetSection() && m_nLangOtherChosen == m_Engine.GetOtherSection())
        return;
    m_Engine.SetSections(m_nLangChosen, m_nLangOtherChosen);
    CompareAgain();
}

// ---------------------------------------------------------------- structure definitions and users

void CDlgCompare::OnCompareMergeDTDCommand(wxCommandEvent& event)
{
    moLog("CDlgCompare::OnCompareMergeDTDCommand");
    std::wstring name;
    // The buttons were made with wxID_ANY, so their IDs are known only at run time; the control
    // map leads from the ID back to the name. A name that matches none of the branches does
    // nothing.
    for (const auto& [controlName, control] : m_ControlMap.GetAll())
        if (control && control->GetId() == event.GetId())
            name = controlName;
    if (name == L"comparedtd") {
        zcDocument* current = m_Engine.GetCurrent();
        zcDocument* other = m_Engine.GetOther();
        if (!current || !other) {
            ShowMessage(L"Need two documents", false);
            return;
        }
        const std::string page = m_MergeDTD.DoCompareDTD(current, other);
        zShowPopupHTML(nullptr, "DTD compare results", moFromUTF8(page.c_str()));
    } else if (name == L"mergedtd") {
        MergeStructure();
    } else if (name == L"mergeusers") {
        MergeAccounts();
    }
}

void CDlgCompare::MergeStructure()
{
    zcDocument* current = m_Engine.GetCurrent();
    zcDocument* other = m_Engine.GetOther();
    // Handed to zMergeDTDRefusal together with the documents. Once that returns no refusal, each
    // way out below has to release it, also when the user says no.
    zsMergeLock lock;
    const std::wstring refusal = zMergeDTDRefusal(current, other, zApp()->GetCurrentIO(), lock);
    if (!refusal.empty()) {
        ShowMessage(refusal, false);
        return;
    }
    // Without user interaction the question is skipped and the merge goes ahead. In the box "No"
    // is the default button.
    if (!zNoUserInteraction() &&
        zMessageBox("NB: Make sure you have a backup of your data before proceeding. Are you sure you wish to proceed?",
                    T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES) {
        lock.Release(current);
        return;
    }
    zsMergeDTDSummary summary;
    {
        // The block ends the busy cursor before the result is shown in a box.
        wxBusyCursor busy;
        m_MergeDTD.DoMergeDTD(current, other, summary);
    }
    std::wstring text = zMergeDTDSummaryText(summary);
    // When Release returns false the lock is still held, and the user is told what ends it.
    if (!lock.Release(current))
        text += L"\nThe dictionary stays locked until it is saved: the changed structure is saved under the lock "
                L"(Dictionary > Lock gives it back afterwards).\n";
    // A merge that stopped early has a text in sStopped and is reported as an error, otherwise as
    // information.
    ShowMessage(text, !summary.sStopped.empty());
}

// Follows the steps of MergeStructure, but works out a plan between the lock and the question. An
// empty plan gives the lock back and ends without asking.
void CDlgCompare::MergeAccounts()
{
    zcDocument* current = m_Engine.GetCurrent();
    zcDocument* other = m_Engine.GetOther();
    zsMergeLock lock;
    const std::wstring refusal = zMergeUsersRefusal(current, other, zApp()->GetCurrentIO(), lock);
    if (!refusal.empty()) {
        ShowMessage(refusal, false);
        return;
    }
    const zsUserMergePlan plan = zPlanUserMerge(current, other);
    if (plan.Empty()) {
        lock.Release(current);
        ShowMessage(L"The accounts of the other dictionary are already here: nothing to merge.", false);
        return;
    }
    if (!zNoUserInteraction() && zMessageBox(wxString(zUserMergeQuestion(plan)), T("MESSAGETITLE_CONFIRM"),
                                             wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES) {
        lock.Release(current);
        return;
    }
    // The plan served only for the empty test and the question. zMergeUsers gets the two documents
    // and returns how many accounts it added or changed.
    const int changed = zMergeUsers(current, other);
    std::wstring text = zStrFormat(L"User accounts merged: %d added or changed.", changed);
    if (!lock.Release(current))
        text += L"\nThe dictionary stays locked until it is saved: the merged accounts are saved under the lock "
                L"(Dictionary > Lock gives it back afterwards).";
    ShowMessage(text, false);
}

// ---------------------------------------------------------------- merge actions

CSectionWindow* CDlgCompare::GetSectionWindow(int section) const
{
    zcDocument* doc = m_Engine.GetCurrent();
    // A negative section stands for the compared one, so a caller with a failed lookup must not
    // pass its -1 on.
    const int index = section < 0 ? m_Engine.GetSection() : section;
    for (unsigned n = 0; CZDWindow* window = zGetWindowOfKind(n, 0); ++n)
        if (auto* sw = dynamic_cast<CSectionWindow*>(window);
            sw && sw->GetDocument() == doc && sw->GetSectionIndex() == index)
            return sw;
    // No window has to be open for a section, so callers must expect null.
    moLog("CMP: no section window for section %d", index);
    return nullptr;
}

// An open section window takes the new entry over and, if select is set, selects it. Without a
// window select has no effect.
void CDlgCompare::EntryInserted(zcEntry* entry, bool select)
{
    if (CSectionWindow* window = GetSectionWindow()) {
        window->TakeUpInsertedEntry(entry, select);
        return;
    }
    // No window shows the section: the document still knows of the change.
    m_Engine.GetCurrent()->SetDirty();
    Evt_EntryChanged.Trigger(this, entry);
}

// Selects once at the end of a batch instead of after each insertion. Null means that nothing was
// inserted, and the main window's selection stays.
void CDlgCompare::BatchEnded(zcEntry* lastInserted)
{
    if (!lastInserted)
        return;
    if (CSectionWindow* window = GetSectionWindow())
        window->SetSelectedEntry(lastInserted, true);
}

// The entry's own section is looked up, as it need not be the compared one. An entry of the third
// section gives index 2 and goes to the window that shows it.
void CDlgCompare::EntryContentChanged(zcEntry* entry)
{
    zcDictionary* dict = m_Engine.GetCurrent()->GetDictionary();
    zcLanguage* section = zGetNodeSection(entry);
    int index = -1;
    for (int i = 0; dict && section && i < dict->GetNumLanguages(); ++i)
        if (dict->GetLanguage(i) == section)
            index = i;
    // The test for index >= 0 keeps a failed lookup from reaching GetSectionWindow, where -1 would
    // pick the window of the compared section.
    if (CSectionWindow* window = index >= 0 ? GetSectionWindow(index) : nullptr) {
        window->EntryContentEdited(entry);
        return;
    }
    // With no window to do it, the entry and the document are marked as changed here and the
    // listeners are told directly.
    entry->SetChanged(true, true);
    m_Engine.GetCurrent()->SetDirty();
    Evt_EntryChanged.Trigger(this, entry);
}

// The text always goes to the log. The box is left out when no user interaction is allowed, so
// unattended runs do not stop at it.
void CDlgCompare::ShowMessage(const std::wstring& text, bool error)
{
    moLog(L"CMP: %ls", text.c_str());
    if (zNoUserInteraction())
        return;
    zMessageBox(wxString(text), T(error ? "MESSAGETITLE_ERROR" : "MESSAGETITLE_INFO"),
                wxOK | (error ? wxICON_ERROR : wxICON_INFORMATION), this);
}

// Copies settings and restrictions into the merge options. OnMerge and DoBatchMerge call it right
// before they start, so the latest state of the pages applies.
void CDlgCompare::PrepareMerge()
{
    zsMergeOptions& options = m_Actions.Options();
    options.bSameID = m_Settings.m_bSameID;
    options.bSkipDuplicates = m_Settings.m_bSkipDuplicateSubtreesDuringMerge;
    options.tree = m_Settings.m_Tree;
    // Without the restrictions page both lists are empty: no field is ignored and nothing is
    // restricted.
    options.aIgnoreFields = m_pRestrict ? m_pRestrict->GetIgnoredFields() : std::vector<zcCloneContext::zcField>();
    options.aRestrictions = m_pRestrict ? m_pRestrict->GetRestrictions() : std::vector<zsMergeRestriction>();
}

// Pass the one row that was changed to have it redrawn, or null when the caller has already
// refreshed the list. A row that is not listed is not redrawn, but buttons, title and preview
// still follow.
void CDlgCompare::AfterRowAction(zsCompareItem* row)
{
    m_List.RowsChanged();
    const long index = row ? m_List.IndexOf(row) : -1;
    if (index >= 0)
        m_pList->RefreshItem(index);
    UpdateButtonStates();
    UpdateTitle();
    m_bPreviewDirty = true;
}

void CDlgCompare::OnAdd()
{
    zcDebugInfo scope("CmpCmd:6213");
    // A copy, since adding entries and rebuilding the list can change the selection while the loop
    // runs.
    const std::vector<zsCompareItem*> rows = m_List.SelectedRows();
    if (rows.size() >= 2) {
        AddSelectedRows(rows);
        return;
    }
    bool newRows = false;
    for (zsCompareItem* row : rows) {
        // A row without a node on the other side has nothing that could be added.
        if (!row->pNodeOther)
            continue;
        moLog("CMP: DoAdd,%ld", m_List.IndexOf(row));
        zsCompareItem* added = nullptr;
        m_Actions.Add(row, &added);
        newRows = newRows || added;
    }
    // An action that made a new row needs the list rebuilt to show it. Otherwise the rows are the
    // same and repainting is enough.
    if (newRows)
        UpdateList();
    else
        m_pList->Refresh();
    AfterRowAction(nullptr);
}

void CDlgCompare::AddSelectedRows(const std::vector<zsCompareItem*>& rows)
{
    // One batch: the section lists each entry and selects the last one once; one report at the end.
    const bool autoSelect = m_Settings.m_bAutoSelect;
    // Switched off for the batch, so that selection changes on the way do not send the main window
    // from entry to entry. The user's value is put back before the list is rebuilt.
    m_Settings.m_bAutoSelect = false;
    std::vector<zsCompareItem*> newRows;
    const zsBatchSummary summary = WithBatchProgress(
        [&](const std::function<bool(int)>& progress) { return m_Actions.AddRows(rows, progress, &newRows); });
    m_Settings.m_bAutoSelect = autoSelect;
    moLog("CMP: add of %zu rows: %d added%s", rows.size(), summary.nAdded, summary.bCancelled ? ", cancelled" : "");
    if (!newRows.empty())
        UpdateList();
    else
        m_pList->Refresh();
    AfterRowAction(nullptr);
    if (summary.bCancelled && !zNoUserInteraction())
        zMessageBox("Cancelled", T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
    // Comes last, when the list already shows the result and a cancel has been told.
    m_Actions.ReportAddedRows(summary);
}

// Runs a batch under a progress window. The function given to run takes a percentage and returns
// false once the user has cancelled; stopping is then up to the batch.
zsBatchSummary CDlgCompare::WithBatchProgress(
    const std::function<zsBatchSummary(const std::function<bool(int)>& progress)>& run)
{
    const std::wstring title = zTranslate("MERGE_BATCH_MERGING");
    zcProgressDialog progress(this, title, title + L"           ", zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL);
    progress.Init(std::wstring(), std::wstring(), 100, 0);
    // -1 is no real percentage, so the first report, even 0, reaches the window.
    int lastPercent = -1;
    const zsBatchSummary summary = run([&](int percent) {
        // The window is redrawn only when the whole number changes. Of 5000 rows reported singly,
        // about 50 share each percent; the other 49 calls merely ask for a cancel.
        if (percent == lastPercent)
            return !progress.WasCancelled();
        lastPercent = percent;
        return progress.Update(percent, title);
    });
    progress.Done();
    return summary;
}

// Works on exactly one selected row; with none or several it does nothing. The row is kept in the
// list and redrawn afterwards.
void CDlgCompare::OnReplace()
{
    zcDebugInfo scope("CmpCmd:6215");
    if (m_List.SelectedRows().size() != 1)
        return;
    zsCompareItem* row = m_List.SelectedRows().front();
    m_Actions.Replace(row);
    AfterRowAction(row);
}

void CDlgCompare::OnMerge()
{
    zcDebugInfo scope("CmpCmd:6214");
    if (m_List.SelectedRows().size() != 1)
        return;
    zsCompareItem* row = m_List.SelectedRows().front();
    // Must come before Merge, which works with the options last put into m_Actions.
    PrepareMerge();
    m_Actions.Merge(row);
    AfterRowAction(row);
}

// Deletes through the section window. A row without an entry on the current side, or a section
// that no window shows, ends the command without a change.
void CDlgCompare::OnDelete()
{
    zcDebugInfo scope("CmpCmd:6211");
    if (m_List.SelectedRows().size() != 1)
        return;
    auto* entry = dynamic_cast<zcEntry*>(m_List.SelectedRows().front()->pNode);
    CSectionWindow* window = entry ? GetSectionWindow() : nullptr;
    if (!window)
        return;
    moLog("DoDeleteLeft: Deleting entry");
    // The rows follow through the delete event.
    window->DeleteEntryAsked(entry);
}

// Takes the listed rows, not the selected ones: what the show boxes hide is left out.
// zCompareTagTargets then picks from them what the section window is to tag.
void CDlgCompare::OnTag()
{
    zcDebugInfo scope("CmpCmd:6212");
    std::vector<zsCompareItem*> listed;
    listed.reserve(static_cast<size_t>(m_List.GetCount()));
    for (long i = 0; i < m_List.GetCount(); ++i)
        listed.push_back(m_List.RowAt(i));
    if (CSectionWindow* window = GetSectionWindow())
        window->TagEntries(zCompareTagTargets(listed));
}

// Works on the selected rows or on all rows of the compare. The second choice includes rows that
// the show boxes keep out of the list.
void CDlgCompare::DoBatchMerge(const zsBatchOptions& options)
{
    std::vector<zsCompareItem*> rows;
    if (options.bSelection) {
        rows = m_List.SelectedRows();
    } else {
        rows.reserve(m_Engine.Items().size());
        for (const auto& item : m_Engine.Items())
            rows.push_back(item.get());
    }
    PrepareMerge();
    zcCheckoutRefusals refusals;  // the entries other users hold, named in the summary, not a box each
    const zsBatchSummary summary = WithBatchProgress(
        [&](const std::function<bool(int)>& progress) { return m_Actions.Batch(options, rows, progress); });
    moLog("CMP: batch merge: %d added, %d replaced, %d merged, %d refused%s", summary.nAdded, summary.nReplaced,
          summary.nMerged, summary.nRefused, summary.bCancelled ? ", cancelled" : "");
    // The list is brought up to date before the boxes below open, because a box lets the dialog
    // behind it repaint.
    UpdateList();
    if (summary.bCancelled && !zNoUserInteraction())
        zMessageBox("Cancelled", T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
    UpdateTitle();
    // References that could not be kept get a message of their own, ahead of the summary.
    if (!m_Actions.LostRefs().empty())
        ShowMessage(m_Actions.LostRefsMessage(), false);
    const std::wstring text = zBatchSummaryText(
        summary, {zTranslate("MERGE_BATCH_SUMMARY"), zTranslate("MERGE_BATCH_ADDED"), zTranslate("MERGE_BATCH_REPLACED"),
                  zTranslate("MERGE_BATCH_MERGED"), zTranslate("MERGE_BATCH_REFUSED")});
    if (!zNoUserInteraction())
        zMessageBox(wxString(refusals.AppendTo(text)), T("MERGE_BATCH_SUMMARY"), wxOK | wxICON_INFORMATION, this);
}

// The list lets go of its row pointers before the script run, which works on the engine's result.
// Options are passed on as for a normal compare, and UpdateList then shows whatever rows the
// engine holds.
void CDlgCompare::OnCustomScript()
{
    m_List.Clear();
    m_pList->SetItemCount(0);
    m_Engine.TreeOptions() = m_Settings.m_Tree;
    m_Engine.RunCompareScript(*this, zZedraApp() ? zZedraApp()->GetIndexByAttribute() : nullptr);
    UpdateList();
}

// Collects many changes into one page: selecting, merging and row events only set the flag, and
// the first idle pass after them builds the preview once.
void CDlgCompare::OnIdle(wxIdleEvent& event)
{
    // Lets other idle handling go on, which would end here otherwise.
    event.Skip();
    if (!m_bPreviewDirty || m_bReleased || !m_pHTML)
        return;
    zcLog::LogStr("OnIdle:UpdatePreview");
    UpdatePreview();
}

void CDlgCompare::UpdatePreview()
{
    // Cleared before the work starts, so that a change arriving during it marks the preview for
    // another pass.
    m_bPreviewDirty = false;
    // Held by pointer because it is wanted only when rows are selected, yet has to last until the
    // end of the method.
    std::unique_ptr<wxBusyCursor> busy;
    if (!m_List.SelectedRows().empty())
        busy = std::make_unique<wxBusyCursor>();
    zcCompareHTMLRenderer renderer(zGetOptions()->GetBool(L"/Preview", L"ShowWhitespace", false));
    std::vector<zsCompareItem*> changed;
    const std::string page = zCompareBuildPreviewPage(m_Engine, m_List.SelectedRows(), renderer, &changed);
    // A row whose class changed since the walk: its list item and the title follow.
    for (zsCompareItem* row : changed) {
        const long index = m_List.IndexOf(row);
        if (index >= 0)
            m_pList->RefreshItem(index);
    }
    // Button states depend on the rows' classes and the title on the counts, so a changed class
    // affects both, even if the row is not listed.
    if (!changed.empty()) {
        m_List.RowsChanged();
        UpdateButtonStates();
        UpdateTitle();
    }
    m_pHTML->SetPage8(page);
}

// The full report takes all rows of the engine, the other one only the listed rows in their shown
// order. An empty path means that no file was chosen, and nothing is written.
void CDlgCompare::SaveHTMLReport(const std::wstring& defaultName, bool full)
{
    // The file dialog can change the working directory, so it is remembered and put back, also
    // after a cancel.
    const wxString folder = wxGetCwd();
    const std::wstring filter = zTranslate("FILETYPE_HTML") + L" (*.html;*.htm)|*.html;*.htm|" +
                                zTranslate("FILETYPE_ALL") + L" (*.*)|*.*";
    const std::wstring path = zDlgFileSave(filter, {}, defaultName, zTranslate("DLG_FILE_SELECTOUTPUTFILE"), this);
    wxSetWorkingDirectory(folder);
    if (path.empty())
        return;

    std::vector<zsCompareItem*> rows;
    if (full) {
        rows.reserve(m_Engine.Items().size());
        for (const auto& item : m_Engine.Items())
            rows.push_back(item.get());
    } else {
        rows.reserve(static_cast<size_t>(m_List.GetCount()));
        for (long i = 0; i < m_List.GetCount(); ++i)
            rows.push_back(m_List.RowAt(i));
    }
    zsCompareReportHead head;
    head.sTitle = zTranslate("MERGE_COMPARE_RESULTS_REPORT_HEADER");
    // A missing document, dictionary or name gives an empty string, since a std::wstring must not
    // be made from a null pointer.
    const auto dictName = [](zcDocument* doc) {
        zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
        const wchar_t* name = dict ? dict->GetDatabaseName() : nullptr;
        return std::wstring(name ? name : L"");
    };
    head.sCurrentName = dictName(m_Engine.GetCurrent());
    const zcIO* io = zApp()->GetCurrentIO();
    // A data source text can contain a password, which must not end up in a report that is passed
    // on.
    head.sCurrentSource = zStripDatasourcePassword(io ? io->GetDatasource() : std::wstring());
    head.sOtherName = dictName(m_Engine.GetOther());
    head.sOtherSource = zStripDatasourcePassword(m_sOtherPath);
    const zcDateTime now = zcDateTime::Now();
    head.sDate = now.FormatISODate() + L" " + now.FormatISOTime();

    zcProgressDialog progress(this, zTranslate("MERGE_TITLE"), zTranslate("MERGE_GENERATING_REPORT"),
                              zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL);
    progress.Init(std::wstring(), std::wstring(), 100, 0);
    int lastPercent = -1;
    zcCompareHTMLRenderer renderer(zGetOptions()->GetBool(L"/Preview", L"ShowWhitespace", false));
    const zeCompareReport result =
        zCompareWriteReport(path, m_Engine, rows, head, renderer, [&](size_t done, size_t total) {
            // Whole percent only: 50 of 400 rows give 12, and 51 still give 12, so the window is
            // not redrawn. Without rows it is 100, which avoids a division by zero.
            const int percent = total ? static_cast<int>(done * 100 / total) : 100;
            if (percent == lastPercent)
                return true;
            lastPercent = percent;
            return progress.Update(percent, std::wstring());
        });
    progress.Done();
    // A cancelled report shows no box and is only logged; just a failed write is told to the user.
    if (result == zeCompareReport::Failed)
        zMessageBox(T("FILE_COULD_NOT_SAVE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
    moLog("CMP: report %s", result == zeCompareReport::Written ? "written"
                            : result == zeCompareReport::Cancelled ? "cancelled" : "failed");
}

// Called by the engine when an entry event touches a row. Either pointer can be null: removed is a
// row about to go, row one whose content or class may have changed.
void CDlgCompare::OnRowUpdate(zsCompareItem* row, zsCompareItem* removed)
{
    m_List.RowsChanged();
    if (removed) {
        // The row is released when this returns: nothing may point at it afterwards.
        m_List.RemoveRow(removed);
        m_pList->SetItemCount(m_List.GetCount());
        // Removing a row moves those behind it: with row 2 gone, a selected row 5 is now row 4.
        // The control's marks are therefore set again.
        ApplySelectionToList();
        m_pList->Refresh();
        m_bPreviewDirty = true;
    }
    if (row) {
        const long index = m_List.IndexOf(row);
        // A row that the show boxes hide has no index, so there is nothing to redraw.
        if (index >= 0) {
            m_pList->RefreshItem(index);
            // The preview shows selected rows only; a change to another row need not build it
            // again.
            if (m_List.IsSelected(index))
                m_bPreviewDirty = true;
        }
    }
    // Done for unlisted rows as well, because the title counts them too.
    UpdateButtonStates();
    UpdateTitle();
}

// Static, as the HTML window takes a plain function. A null url becomes an empty link, and
// zCompareOnPreviewLink decides whether the address is opened through the shell.
bool CDlgCompare::PreviewLinkCallback(void* owner, const wchar_t* url)
{
    (void)owner;
    const std::wstring link = url ? url : L"";
    moLog(L"CMP: %ls", link.c_str());
    return zCompareOnPreviewLink(link, [](const std::wstring& address) { return zShellExecuteW(address); });
}

void CDlgCompare::OnClose(wxCloseEvent&)
{
    zcLog::LogStr("DlgCompare::OnClose()");
    // The frame has to forget its pointer before the dialog goes, or it would be left with the
    // address of a deleted window.
    if (CFrameWindow* frame = zGetFrame())
        frame->ForgetCompareDialog();
    Destroy();
}

// Splits the client width between the two columns: 801 pixels give 400 each. Skip lets the
// dialog's own size handling lay out the sizers.
void CDlgCompare::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_pList && m_pList->GetColumnCount() == 2) {
        const int half = GetClientSize().x / 2;
        m_pList->SetColumnWidth(0, half);
        m_pList->SetColumnWidth(1, half);
    }
}

namespace
{
// Returns null without a current document, so the caller has to test the result. The dialog
// destroys itself when it is closed.
wxWindow* CreateCompareDialog(wxWindow* parent, zcDocument* current, const std::wstring& otherPath, const wxSize& size,
                              bool outputText)
{
    return current ? new CDlgCompare(otherPath, parent, current, size, outputText) : nullptr;
}

// The static object's constructor registers the creating function before main starts, so
// zSetCompareDialogHooks must not depend on objects that other sources initialise.
struct CRegisterCompareDialog
{
    CRegisterCompareDialog()
    {
        zsCompareDialogHooks hooks;
        hooks.pfnCreate = &CreateCompareDialog;
        zSetCompareDialogHooks(hooks);
    }
} s_RegisterCompareDialog;
} // namespace

/// Named by the programs' link so that this file, and with it the registration, is taken in.
extern "C" const bool zd_compare_dialog_registered = true;
