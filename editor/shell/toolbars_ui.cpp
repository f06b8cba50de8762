/*
 * Turns the tool lists from toolbarlayout.cpp into wxWidgets toolbars and keeps them in step with
 * the program state. CZDToolbar does the shared work: its InitToolbar settles icon size, image
 * folder and the handler for generated tools, and AddTools relies on all three. CZDMainToolbar
 * adds the index-by choice, publishes the selection in two globals and follows core events.
 * CZDHTMLToolbar passes searches and formatting commands for the preview to registered callbacks.
 * CFrameWindow replaces the main toolbar as a whole, which is how its list of tools gets renewed.
 */
#include "editor/shell/toolbars_ui.h"

#include <map>

#include <wx/artprov.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/srchctrl.h>

#include "Shared/editing/entryanalysis.h"
#include "Shared/menus/menuhelper_ui.h"
#include "Shared/menus/menuimage.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/options/options.h"
#include "editor/shell/commandids.h"
#include "editor/shell/frameevents.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/mainmenu_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/path.h"

// Written by each CZDToolbar::InitToolbar, so the toolbar initialised last decides the value.
int g_nLargeToolbarIcons = 0;
// The term field to index by, or null for "-" and for languages. It is borrowed from the
// document's DTD, so it must be reset before another document's toolbar is used.
zcAttribute* g_pIndexByAttribute = nullptr;
// The selected language of a translation memory. OnIndexBy empties it when the choice holds term
// fields.
std::wstring g_sIndexByLanguage;

namespace
{
/// Image numbers in the application bitmap table by image path (the icon size's folder and the
/// image name), so that rebuilding a toolbar reuses the images loaded before instead of appending
/// them again.
std::map<std::wstring, int>& ImageNumbers()
{
    // Only ToolBitmap adds entries. A path for which it finds neither an image source nor a file
    // is not entered, so it is looked up again next time.
    static std::map<std::wstring, int> numbers;
    return numbers;
}

// InitAlpha starts with opaque pixels, so each one is set to 0 here; without the loop the result
// would be a black square instead of an empty one.
wxBitmap BlankBitmap(int size)
{
    wxImage image(size, size);
    image.InitAlpha();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.SetAlpha(x, y, 0);
    return wxBitmap(image);
}
}  // namespace

// ---- CZDToolbar

CZDToolbar::CZDToolbar(wxWindow* parent)
    : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                wxTB_HORIZONTAL | wxTB_FLAT | wxTB_DOCKABLE | wxNO_BORDER, wxString())
{
}

// The handler has to leave the window's chain before it is deleted, or later events would go to
// freed memory.
CZDToolbar::~CZDToolbar()
{
    if (m_pDispatch)
    {
        RemoveEventHandler(m_pDispatch);
        delete m_pDispatch;
        m_pDispatch = nullptr;
    }
}

// Sets m_nIconSize and m_sImageFolder, which AddTools and AddItem need, so it has to run before
// them. The derived versions call it first.
void CZDToolbar::InitToolbar(int width, int height, const wxString& settingKey)
{
    SetMargins(0, 0);
    SetToolPacking(0);
    SetToolSeparation(0);
    // Pushed once even if InitToolbar runs again, because the destructor removes a single handler.
    if (!m_pDispatch)
    {
        m_pDispatch = new zcMenuHelper();
        PushEventHandler(m_pDispatch);
    }
    const double scale = GetContentScaleFactor();
    moLog("InitToolbar ContainerSize=%d,%d ScaleFactor=%.3lf", width, height, scale);
    // 0 means automatic, which also applies when there are no options to read.
    int stored = 0;
    if (const zcOptions* options = zGetOptions())
        stored = options->GetInt(L"/UserInterface", settingKey.ToStdWstring(), 0);
    const zsToolbarSizing sizing = zChooseToolbarSizing(width, height, scale, stored);
    m_nIconSize = sizing.nIconSize;
    g_nLargeToolbarIcons = sizing.nLargeIcons;
    // The slot can be larger than the icon: 16 pixel icons get 20 by 20. It is set before any tool
    // is added.
    SetToolBitmapSize(wxSize(sizing.nBitmapSize, sizing.nBitmapSize));
    m_sImageFolder = zPathCombine(g_sAppDataPath, sizing.sImageFolder);
}

void CZDToolbar::UpdateState(int /*toolID*/)
{
}

// Empty here; the main and the preview toolbar have their own versions, which run once their tools
// exist.
void CZDToolbar::UpdateEnabledStates()
{
}

// Called by both InitToolbar versions below before they add their tools.
void CZDToolbar::PrepareTools()
{
}

// Records the item in m_aItems and does not put a tool on the toolbar.
void CZDToolbar::AddItem(int kind, int commandID, const std::string& text1,
                         const std::string& text2, const std::wstring& imageFile)
{
    SItem item;
    item.nKind = kind;
    item.nCommandID = commandID;
    item.sText1 = text1;
    item.sText2 = text2;
    const std::wstring path = zPathCombine(m_sImageFolder, imageFile);
    // Called for its side effect: it loads the image and enters its number in the table; the
    // returned bitmap is not needed.
    ToolBitmap(path);
    // Tests with count first, because operator[] on a missing path would insert 0 and ToolBitmap
    // would then take image 0 as already loaded. An image that was not found gives 0.
    item.nImage = ImageNumbers().count(path) ? ImageNumbers()[path] : 0;
    m_aItems.push_back(item);
}

void CZDToolbar::AddSeparatorItem()
{
    SItem item;
    // Kind 1 marks a separator; the other fields keep their defaults.
    item.nKind = 1;
    m_aItems.push_back(item);
}

void CZDToolbar::OnEvent(zcEvent* /*evt*/, void* /*a*/, void* /*b*/)
{
    UpdateEnabledStates();
}

// Looks the path up, loads it on the first request and falls back to a transparent bitmap, so a
// missing image still leaves a tool of the right size. The key contains the size folder, so the 16
// and 32 pixel versions have separate entries.
wxBitmap CZDToolbar::ToolBitmap(const std::wstring& path)
{
    auto& numbers = ImageNumbers();
    auto it = numbers.find(path);
    if (it == numbers.end())
    {
        // The image names of the tools resolve through the image table; a file outside it loads
        // as it stands.
        if (zFindImageSource(path))
            it = numbers.emplace(path, zAddNamedBitmap(path, m_nIconSize, wxART_TOOLBAR)).first;
        else if (zFileExists(path))
            it = numbers.emplace(path, zAddBitmapFromPath(path)).first;
        else
            return BlankBitmap(m_nIconSize);
    }
    // A number can be in the table although its bitmap is not valid, so the result is checked on
    // each call.
    const wxBitmap bitmap = zGetBitmapByIndex(it->second);
    return bitmap.IsOk() ? bitmap : BlankBitmap(m_nIconSize);
}

// Adds the tools behind those already present and does not call Realize; the caller does that once
// after the last one.
void CZDToolbar::AddTools(const std::vector<zsToolSpec>& tools)
{
    const std::wstring commonIcons =
        zPathCombine(zPathCombine(g_sDataPath, L"Common/Icons"), m_nIconSize == 32 ? L"32" : L"16");
    for (const zsToolSpec& spec : tools)
    {
        if (spec.bSeparator)
        {
            AddSeparator();
            continue;
        }
        // Negative IDs are placeholders for controls that the caller creates itself.
        if (spec.nID < 0)
            continue;
        const wxBitmap bitmap =
            ToolBitmap(zPathCombine(spec.bCommonIcon ? commonIcons : m_sImageFolder, spec.sImage));
        // A generated tool gets a new ID on each build, so it cannot be found by a fixed command
        // ID; its action is linked to this ID below.
        int id = spec.nID;
        if (spec.eGenerated != GENTOOL_NONE)
            id = wxWindow::NewControlId();
        if (spec.bCheck)
            AddCheckTool(id, spec.sLabel, bitmap, wxNullBitmap, spec.sTooltip, wxString());
        else
            AddTool(id, spec.sLabel, bitmap, spec.sTooltip);

        if (spec.eGenerated == GENTOOL_QUICK_SETTINGS && m_pDispatch)
        {
            // The event is queued, so the menu command runs after the tool's own event has
            // finished. wxQueueEvent takes ownership of the new event. The captured parent
            // outlives this child window and its handler.
            wxWindow* target = GetParent();
            m_pDispatch->LinkIDToCallback(nullptr, id, [target] {
                if (target)
                    wxQueueEvent(target, new wxCommandEvent(wxEVT_MENU, ID_QUICK_SETTINGS_MENU));
            });
        }
        else if (spec.eGenerated == GENTOOL_MULTIDOC && m_pDispatch)
        {
            // The interface is looked up once, while the tool is being added. If it is registered
            // later, the tool works only after the toolbar is built again.
            if (zcInterface* target = zcInterfaceRegistry::FindNamedInterface("TmpWasFrm"))
                m_pDispatch->LinkIDToInterfaceCall(target, nullptr, id, "mdm/open", {});
            else
                moLog("Toolbar: the interface \"TmpWasFrm\" is not registered; Multi-Doc Search "
                      "does nothing");
        }
    }
}

// The states can name commands that have no tool here, so each ID is looked up first. Check states
// also require a tool that can be toggled, as wxWidgets does not accept ToggleTool for a plain
// one.
void CZDToolbar::ApplyStates(const zcMenuStates& states)
{
    for (const zsMenuState& state : states.m_aEnable)
        if (FindById(state.nID))
            EnableTool(state.nID, state.bOn);
    for (const zsMenuState& state : states.m_aCheck)
        if (const wxToolBarToolBase* tool = FindById(state.nID); tool && tool->CanBeToggled())
            ToggleTool(state.nID, state.bOn);
}

// ---- CZDMainToolbar

CZDMainToolbar::CZDMainToolbar(wxFrame* parent) : CZDToolbar(parent)
{
    // The handlers are registered under `this`, which is the key the destructor removes them by.
    for (zcEvent* evt : {&Evt_ChangeIndexBy, &Evt_UserLogon, &Evt_PrivilegesChanged,
                         &Evt_UserManagementStatusChanged})
        evt->AddHandler(this, [this](zcEvent* e, void* a, void* b) { OnEvent(e, a, b); });
    // The ID 1 must match the one given to the wxChoice in InitToolbar, or selections would not
    // arrive.
    Bind(wxEVT_CHOICE, &CZDMainToolbar::OnIndexBy, this, 1);
}

CZDMainToolbar::~CZDMainToolbar()
{
    moLog("CZDMainToolbar::~CZDMainToolbar");
    // The handlers capture `this`, so an event triggered after destruction would call into a dead
    // toolbar.
    for (zcEvent* evt : {&Evt_UserManagementStatusChanged, &Evt_PrivilegesChanged, &Evt_UserLogon,
                         &Evt_ChangeIndexBy})
        evt->RemoveHandler(this);
}

// Runs once per toolbar, since TBCreate makes a new one each time. The choice is added before the
// tools and so stands in front of them. Enabled states come after the tools because they look them
// up, and Realize comes last to lay everything out.
void CZDMainToolbar::InitToolbar(int width, int height, const wxString& settingKey)
{
    CZDToolbar::InitToolbar(width, height, settingKey);
    // The old pointer may belong to the DTD of a document that has been closed.
    g_pIndexByAttribute = nullptr;
    zcDocument* doc = zApp()->GetDoc();
    m_IndexBy = zIndexByChoiceFor(doc);
    if (m_IndexBy.bShown)
    {
        m_pIndexByChoice = new wxChoice(this, 1);
        if (m_IndexBy.bLanguages)
        {
            m_pIndexByChoice->SetToolTip("Select the language/field to sort entries by");
            g_sIndexByLanguage.clear();
        }
        for (const std::wstring& item : m_IndexBy.aItems)
            m_pIndexByChoice->Append(item);
        // SetSelection sends no wxEVT_CHOICE, so OnIndexBy does not run and the globals have to be
        // set here. With -1, a translation memory without languages, nothing is selected.
        if (m_IndexBy.nSelected >= 0)
        {
            m_pIndexByChoice->SetSelection(m_IndexBy.nSelected);
            // The list shows the segments of the language the choice shows.
            if (m_IndexBy.bLanguages)
                g_sIndexByLanguage = m_IndexBy.aItems[size_t(m_IndexBy.nSelected)];
            else
                g_pIndexByAttribute = m_IndexBy.aAttributes[size_t(m_IndexBy.nSelected)];
        }
        AddControl(m_pIndexByChoice, wxString());
    }
    PrepareTools();
    // Without a document the rights are false and the sections 0, which gives the find tool in
    // place of replace and no reverse tool.
    zsMainToolbarInputs in;
    in.bOpen = doc != nullptr;
    in.bCanEdit = doc && zReadMenuStateInputs(doc, nullptr, 0, false, false).bEdit;
    in.nSections = doc ? doc->GetNumSections() : 0;
    AddTools(zMainToolbarTools(in, zThisMenuBuild()));
    UpdateEnabledStates();
    Realize();
}

// Refreshes just the two check tools that do not depend on a document, which is why it reads the
// inputs with null pointers. If the states hold no check value for the ID, the tool is left as it
// is.
void CZDMainToolbar::UpdateState(int toolID)
{
    if (toolID != ID_FORMAT_SHOWWHITESPACE && toolID != ID_TOOLS_WORD_INTEGRATION)
        return;
    const zsMenuStateInputs in = zReadMenuStateInputs(nullptr, nullptr, 0, false, false);
    const zcMenuStates states = zMainToolbarStates(in, zThisMenuBuild());
    if (const auto checked = states.IsChecked(PLACE_TOOLBAR, toolID); checked && FindById(toolID))
        ToggleTool(toolID, *checked);
}

// Reads the current document and IO afresh each time and keeps no copy. ApplyStates sets check
// marks as well as enabled states.
void CZDMainToolbar::UpdateEnabledStates()
{
    zcLogIndentHelper indent;
    moLog("CZDMainToolbar::UpdateEnabledStates");
    const zsMenuStateInputs in =
        zReadMenuStateInputs(zApp()->GetDoc(), zApp()->GetCurrentIO(), 0, false, false);
    ApplyStates(zMainToolbarStates(in, zThisMenuBuild()));
}

// Logon, privilege and user management events only refresh the states. A change of index-by from
// elsewhere moves the selection, and as SetSelection sends no event, this does not trigger
// Evt_IndexBy in return.
void CZDMainToolbar::OnEvent(zcEvent* evt, void* a, void* b)
{
    if (evt != &Evt_ChangeIndexBy)
    {
        UpdateEnabledStates();
        return;
    }
    if (!m_pIndexByChoice)
        return;
    const zcAttribute* attr = static_cast<const zcAttribute*>(b);
    for (size_t i = 0; i < m_IndexBy.aAttributes.size(); ++i)
    {
        // For languages all attributes are null, so a null `attr` would wrongly match the first
        // language; the second test prevents that. In a termbase null selects "-". An attribute
        // that is not in the list leaves the selection alone.
        if (m_IndexBy.aAttributes[i] == attr && !(attr == nullptr && m_IndexBy.bLanguages))
        {
            m_pIndexByChoice->SetSelection(int(i));
            return;
        }
    }
    (void)a;
}

void CZDMainToolbar::OnIndexBy(wxCommandEvent& /*event*/)
{
    zcLogIndentHelper indent;
    moLog("CZDMainToolbar::OnIndexBy");
    if (!zApp()->GetDoc() || !m_pIndexByChoice)
        return;
    // Both are cleared first, so at most one of them is set when listeners are told.
    g_pIndexByAttribute = nullptr;
    g_sIndexByLanguage.clear();
    const int n = m_pIndexByChoice->GetSelection();
    if (m_IndexBy.bLanguages)
    {
        if (n >= 0)
            g_sIndexByLanguage = m_pIndexByChoice->GetString(unsigned(n)).ToStdWstring();
    }
    else if (n > 0 && size_t(n) < m_IndexBy.aAttributes.size())
    {
        // Item 0 is "-", so only higher numbers stand for a field; "-" leaves the pointer null.
        g_pIndexByAttribute = m_IndexBy.aAttributes[size_t(n)];
    }
    // An attribute can only be set when n is above 0, so GetString gets a valid index here. The
    // other message counts without "-", so "-" itself is logged as -1.
    if (g_pIndexByAttribute)
        moLog(L"IndexBy: %ls::%ls", m_pIndexByChoice->GetString(unsigned(n)).wc_str(),
              g_pIndexByAttribute->GetName());
    else if (!m_IndexBy.bLanguages)
        moLog("IndexBy: NOT FOUND (Index %d)", n - 1);
    // Triggered after the globals are final. For a language the attribute passed is null, so
    // listeners have to read g_sIndexByLanguage.
    Evt_IndexBy.Trigger(this, g_pIndexByAttribute);
}

// ---- CZDHTMLToolbar

CZDHTMLToolbar::CZDHTMLToolbar(wxWindow* parent, wxWindow* previewWindow)
    : CZDToolbar(parent), m_pPreviewWindow(previewWindow)
{
    zcLogIndentHelper indent;
    moLog("CZDHTMLToolbar::CZDHTMLToolbar");
    // The flags are read once, at construction; switching preview editing on later does not
    // install the shortcuts.
    if (m_pPreviewWindow && g_bEditInPreview && g_bSmartPreview)
    {
        wxAcceleratorEntry entries[6];
        entries[0].Set(wxACCEL_CTRL, 'B', ID_PREVIEW_BOLD);
        entries[1].Set(wxACCEL_CTRL, 'I', ID_PREVIEW_ITALIC);
        entries[2].Set(wxACCEL_CTRL, 'U', ID_PREVIEW_UNDERLINE);
        entries[3].Set(wxACCEL_CTRL, 'K', ID_PREVIEW_STRIKETHROUGH);
        entries[4].Set(wxACCEL_CTRL, 'R', ID_PREVIEW_SUPERSCRIPT);
        entries[5].Set(wxACCEL_CTRL, 'L', ID_PREVIEW_SUBSCRIPT);
        m_pPreviewWindow->SetAcceleratorTable(wxAcceleratorTable(6, entries));
    }
    if (m_pPreviewWindow)
    {
        // The shortcuts arrive at the preview window as menu events, not at this toolbar. The
        // pushed handler catches them there and passes them to OnFormat.
        m_pShortcutHandler = new wxEvtHandler();
        m_pPreviewWindow->PushEventHandler(m_pShortcutHandler);
        m_pShortcutHandler->Bind(wxEVT_MENU, &CZDHTMLToolbar::OnFormat, this, ID_PREVIEW_BOLD,
                                 ID_PREVIEW_SUBSCRIPT);
    }
    Bind(wxEVT_TOOL, &CZDHTMLToolbar::OnSearchNext, this, ID_PREVIEW_FIND_NEXT);
    Bind(wxEVT_TOOL, &CZDHTMLToolbar::OnSearchPrevious, this, ID_PREVIEW_FIND_PREVIOUS);
    // Binds a range, so the six formatting IDs from bold to subscript have to stay consecutive.
    Bind(wxEVT_TOOL, &CZDHTMLToolbar::OnFormat, this, ID_PREVIEW_BOLD, ID_PREVIEW_SUBSCRIPT);
    Bind(wxEVT_TOOL, &CZDHTMLToolbar::OnShowTags, this, ID_PREVIEW_SHOW_TAGS);
}

CZDHTMLToolbar::~CZDHTMLToolbar()
{
    // The handler is removed before it is deleted, as the preview window would otherwise go on
    // sending events to it.
    if (m_pPreviewWindow && m_pShortcutHandler)
    {
        m_pPreviewWindow->RemoveEventHandler(m_pShortcutHandler);
        delete m_pShortcutHandler;
    }
}

// A repeated call recalculates the sizes but adds no tools, so tools already present keep their
// bitmaps.
void CZDHTMLToolbar::InitToolbar(int width, int height, const wxString& settingKey)
{
    CZDToolbar::InitToolbar(width, height, settingKey);
    if (m_bToolsAdded)
        return;
    m_bToolsAdded = true;
    PrepareTools();
    for (const zsToolSpec& spec : zPreviewToolbarTools())
    {
        // AddTools would skip this entry. The specs are added one at a time so that the search
        // field lands at its place between them.
        if (spec.nID == -1)
        {
            m_pSearch = new wxSearchCtrl(this, wxID_ANY, wxString());
            m_pSearch->SetDescriptiveText("Preview-Search");
            m_pSearch->SetToolTip("Search within the Preview Area");
            // Typing, Enter and the search button all start a forward search, so each change of
            // the text searches again.
            m_pSearch->Bind(wxEVT_TEXT, &CZDHTMLToolbar::OnSearchNext, this);
            m_pSearch->Bind(wxEVT_TEXT_ENTER, &CZDHTMLToolbar::OnSearchNext, this);
            m_pSearch->Bind(wxEVT_SEARCH, &CZDHTMLToolbar::OnSearchNext, this);
            AddControl(m_pSearch, wxString());
            continue;
        }
        AddTools({spec});
    }
    // The default of true has to agree with the one in OnShowTags, or the first click would not
    // change the option that the tool displays.
    bool showTags = true;
    if (const zcOptions* options = zGetOptions())
        showTags = options->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true);
    ToggleTool(ID_PREVIEW_SHOW_TAGS, showTags);
    UpdateEnabledStates();
    Realize();
}

void CZDHTMLToolbar::UpdateEnabledStates()
{
    zcLogIndentHelper indent;
    moLog("CZDHTMLToolbar::UpdateEnabledStates");
    const bool on = g_bEditInPreview && g_bSmartPreview;
    // Runs from 20002 to 20008 and relies on these IDs being consecutive. The two find tools,
    // 20000 and 20001, lie outside and stay usable when preview editing is off.
    for (int id = ID_PREVIEW_BOLD; id <= ID_PREVIEW_SHOW_TAGS; ++id)
        if (FindById(id))
            EnableTool(id, on);
}

void CZDHTMLToolbar::RunSearch(bool forward)
{
    // Callbacks also run for an empty text, for instance after the field has been cleared.
    const std::wstring text = m_pSearch ? m_pSearch->GetValue().ToStdWstring() : std::wstring();
    const auto callbacks = m_aSearch;  // a callback may register another
    for (const SearchCallback& callback : callbacks)
        if (callback && *callback)
            (*callback)(text, forward);
}

void CZDHTMLToolbar::OnSearchNext(wxCommandEvent& /*event*/)
{
    RunSearch(true);
}

void CZDHTMLToolbar::OnSearchPrevious(wxCommandEvent& /*event*/)
{
    RunSearch(false);
}

void CZDHTMLToolbar::OnFormat(wxCommandEvent& event)
{
    // Disabled tools do not cover the keyboard shortcuts, which come in through the preview
    // window, so the flags are tested again here.
    if (!(g_bEditInPreview && g_bSmartPreview))
        return;
    const std::vector<Callback>* list = nullptr;
    switch (event.GetId())
    {
    case ID_PREVIEW_BOLD: list = &m_aBold; break;
    case ID_PREVIEW_ITALIC: list = &m_aItalic; break;
    case ID_PREVIEW_UNDERLINE: list = &m_aUnderline; break;
    case ID_PREVIEW_STRIKETHROUGH: list = &m_aStrikethrough; break;
    case ID_PREVIEW_SUPERSCRIPT: list = &m_aSuperscript; break;
    case ID_PREVIEW_SUBSCRIPT: list = &m_aSubscript; break;
    default: return;
    }
    // Copied for the same reason as in RunSearch: the loop must not walk a list that a callback
    // changes.
    const auto callbacks = *list;
    for (const Callback& callback : callbacks)
        if (callback && *callback)
            (*callback)();
}

void CZDHTMLToolbar::OnShowTags(wxCommandEvent& /*event*/)
{
    zcLogIndentHelper indent;
    moLog("CZDHTMLToolbar::OnShowTags");
    // Flips the stored option and does not read the tool's own state. It is saved before the
    // callbacks run, so one that reads the option gets the new value.
    if (zcOptions* options = zGetOptions())
        options->SetBool(L"/Preview", L"EditInPreviewShowEditTags",
                         !options->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true));
    // The option has been changed by now even if preview editing is off; only the callbacks are
    // skipped.
    if (!g_bEditInPreview)
        return;
    const auto callbacks = m_aShowTags;
    for (const Callback& callback : callbacks)
        if (callback && *callback)
            (*callback)();
}

// ---- the frame's main toolbar

void CFrameWindow::TBCreate()
{
    // Removing the old toolbar first lets the same call serve for creating and for rebuilding.
    TBDestroy();
    int width = 1;
    int height = 1;
    GetClientSize(&width, &height);
    m_pMainToolbar = new CZDMainToolbar(this);
    SetToolBar(m_pMainToolbar);
    m_pMainToolbar->InitToolbar(width, height, "MainToolbarIconSize");
    // Makes the frame lay out its content again around the new toolbar.
    SendSizeEvent();
}

void CFrameWindow::TBDestroy()
{
    if (!m_pMainToolbar)
        return;
    // The frame has to let go of the toolbar before it is destroyed, or it would keep a pointer to
    // a dead window. The member is then cleared, which makes a second call harmless.
    SetToolBar(nullptr);
    m_pMainToolbar->Destroy();
    m_pMainToolbar = nullptr;
}
