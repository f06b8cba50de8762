// The section window's preview: its HTML view and preview area controller, the page built for
// the current selection, in-place redraws of changed entries, the preview command interface and
// the preview's own links.
#include "editor/section/section_ui.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/sashwin.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/preview/pageids.h"
#include "editor/section/sectionentries.h"
#include "Shared/menus/menuhelper_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/preview/analyzerview.h"
#include "editor/preview/dupidcheck.h"
#include "editor/control/parsersearch.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/htmlview/browserkind.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/checkout.h"
#include <wx/display.h>
#include "editor/preview/previewareactrl_ui.h"
#include "editor/preview/previewinterface.h"
#include "editor/preview/previewpage.h"
#include "editor/preview/previewprint_ui.h"
#include "editor/preview/previewtoolbar_ui.h"
#include "editor/preview/spellcheck.h"
#include "editor/preview/toolbarsanitiser.h"
#include "editor/control/controller.h"
#include "editor/formats/rawxmlexport.h"
#include "editor/control/doccontroller.h"
#include "editor/control/programevents.h"
#include "Shared/spelling/checkermanager.h"
#include "quendle/export/entrylinks.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/highlight.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/doctrust.h"
#include "editor/shell/frameinterface.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "editor/filtering/filterconditions.h"
#include "editor/section/sectionfilters.h"
#include "editor/section/sectiontagging.h"
#include "editor/statistics/statscensus.h"
#include "Shared/editing/editgate.h"
#include "quendle/base/globals.h"
#include "quendle/model/privilege.h"
#include "quendle/model/border.h"
#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/snapshots.h"
#include "quendle/io/io.h"
#include "quendle/lua/luastate.h"
#include "quendle/runtime/properties.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"

/// The section window's preview state beyond the view and the controller: what the entry
/// widgets ask of the window, the display settings of the preview, the preview command interface
/// and the preview toolbar.
class CSectionPreviewHost : public IPreviewRowHost
{
public:
    explicit CSectionPreviewHost(CSection* section)
        : m_pSection(section), m_Interface([section](const std::string& method, const std::vector<std::string>& args) {
              return section->ICallMethod_Preview(method, args);
          })
    {
    }
    ~CSectionPreviewHost() override { zDeletePreviewToolbar(m_pToolbar, m_ToolbarCommands); }

    std::string GetEntryContentHTML(zcEntry* entry, const zcStyles* styles) override
    {
        std::vector<zsHighlight> highlights;
        if (entry)
            AddHighlights(entry, highlights);
        // An entry holding a Find mark shows its hidden fields too while the Find dialog asks so
        // (a mark may lie in one of them).
        const bool marked = entry && std::any_of(g_SearchHighlights.begin(), g_SearchHighlights.end(),
                                                 [entry](const zsHighlight& h) { return LiesIn(h, entry); });
        return zGenerateEntryContentHTML(entry, ShownFormat(m_Format), styles, m_bShowMasked,
                                         g_Options.m_bShowAll || (marked && g_bShowAllFieldsDuringFind),
                                         highlights.empty() ? nullptr : &highlights);
    }
    /// The format the preview draws with: the window's settings, as marks need them, with spaces
    /// and tabs shown as marks while Show whitespace is on (a setting of all previews).
    static zsFormatSettings ShownFormat(const zsFormatSettings& format)
    {
        zsFormatSettings shown = zFormatForMarks(format, Marking());
        shown.bShowWhitespace = zGetOptions()->GetBool(L"/Preview", L"ShowWhitespace", false);
        return shown;
    }
    /// Marks are drawn over the texts: the Find dialog's, or those of a highlight mode.
    static bool Marking()
    {
        return !g_SearchHighlights.empty() || g_Options.m_bHighlightDuplicates || g_Options.m_bHighlightUndefinedTES ||
               g_Options.m_bHighlightUndefinedEX;
    }
    static bool LiesIn(const zsHighlight& h, const zcEntry* entry)
    {
        return h.node && (h.node == entry || h.node->IsDescendantOf(entry));
    }
    /// The highlights of an entry about to be written into the preview.
    void AddHighlights(zcEntry* entry, std::vector<zsHighlight>& highlights)
    {
#ifndef ZD_READER
        // Misspelt words while spell checking is on (the reader has no spell checking). An entry
        // of another section (a linked entry shown below) is checked in its own language.
        if (g_bSpellcheckOn)
            AddHighlights_Spellcheck(m_pSection->GetDocument(),
                                     m_pSection->IsLanguageSection() ? entry->GetLanguage() : nullptr, entry,
                                     highlights, g_CheckerManager);
#endif
        // Matches of the section's current filter, drawn as the filter styles them; a match the
        // filter leaves unstyled gets the filter-match border.
        if (zcFilter* filter = m_pSection->GetCurrentFilter()) {
            std::vector<zsHighlight> matches;
            filter->Pass(entry, &matches);
            for (zsHighlight& h : matches) {
                if (h.HasStyle()) {
                    highlights.push_back(h);
                    continue;
                }
                h.SetBorder(1, kFilterMatchColour, BORDER_SOLID);
                MarkOnText(h, highlights);
            }
        }
        // The places Find has marked.
        for (const zsHighlight& h : g_SearchHighlights)
            if (entry && LiesIn(h, entry))
                highlights.push_back(h);
        if (!entry || entry != m_pSection->GetSelectedEntry())
            return;
        // The selected node, unless the page is an edit page (which marks it itself).
        zcNode* selected = m_pSection->GetSelectedNode();
        if (HighlightsSelectedNode() && selected && selected != entry && selected->IsDescendantOf(entry) &&
            !m_pSection->WantsPreviewEditPage())
            highlights.push_back(zMakeSelectedNodeHighlight(selected, m_pSection->GetDocument()->GetCurrentStyles(),
                                                            zSelectedBrowserComponent == zHTMLVIEW_SIMPLE));
        // Adjacent text nodes of the selected entry: dashed lines above and below.
        std::unique_ptr<zcFilter> adjacent(zNewFilterAdjacentTextNodes());
        std::vector<zsHighlight> found;
        adjacent->Pass(entry, &found);
        for (zsHighlight& h : found) {
            if (!h.node)
                continue;
            h.style.BorderB.SetColour(L"B03030");
            h.style.BorderB.SetBorderStyle(BORDER_DASHED);
            h.style.BorderB.SetWidth(1);
            h.style.BorderT = h.style.BorderB;
            highlights.push_back(h);
        }
    }
    /// Format > Highlight selected is on and the preview's highlights are not switched off.
    static bool HighlightsSelectedNode()
    {
        const zcOptions* options = zGetOptions();
        return g_Options.m_bHighlightSelected && !(options && options->GetBool(L"/Preview", L"NoPreviewHighlights", false));
    }
    /// Adds the highlight, and as the preview draws marks on text, a highlight on a whole element
    /// is repeated with the same style on its attribute values and on the texts below it.
    static void MarkOnText(const zsHighlight& h, std::vector<zsHighlight>& highlights)
    {
        highlights.push_back(h);
        zcElement* element = h.node && !h.attr ? h.node->GetElement() : nullptr;
        if (!element)
            return;
        auto copy = [&](zcNode* node, zcAttribute* attr) {
            zsHighlight on(node, attr);
            on.style = h.style;
            on.kind = h.kind;
            highlights.push_back(on);
        };
        for (unsigned a = 0; a < element->GetNumAttributes(); ++a)
            copy(h.node, element->GetAttribute(a));
        std::vector<zcNode*> below;
        h.node->GetAllDescendants(below);
        for (zcNode* n : below)
            if (n->IsKindOfClass(NODE_TEXTNODE))
                copy(n, nullptr);
    }
    /// The border colour of the current filter's matches that the filter leaves unstyled.
    static constexpr const wchar_t* kFilterMatchColour = L"2F6FD0";
    std::string GetEntryStatusIconsHTML(zcNode* entry, bool checkout) override
    {
        const zcNode* hit = g_SearchHighlights.empty() ? nullptr : g_SearchHighlights.front().node;
        zcEntry* e = entry && entry->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(entry) : nullptr;
        return zGetEntryStatusIconsHTML(entry, entry && m_pSection->IsTagged(entry), g_sDataPath,
                                        checkout && e ? m_pSection->PreviewCheckoutStatus(e) : zPREVIEW_CHECKOUT_NONE,
                                        hit && entry && (hit == entry || hit->IsDescendantOf(entry)));
    }
    void CheckEntryDuplicateIDs(zcEntry* entry, const char* context) override
    {
        zDoEntryRealTimeDuplicateIDCheck(m_pSection->GetDocument(), entry, context);
    }
    /// The toggle buttons show the current settings.
    void UpdateToolbarStatus()
    {
        zcOptions* options = zGetOptions();
        zUpdatePreviewToolbarStatus(
            m_pToolbar, m_Tools,
            {{"preview_area/toggle_multiple_style_sets_columns_view",
              options->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false)},
             {"preview_area/ToggleSelectedEntryOnly", g_Options.m_bPreviewSelectedOnly},
             {"preview_area/ToggleNotes", m_Format.exportOptions.bNotes},
             {"preview_area/toggle_show_usernames", m_Format.bUsernames},
             {"preview_area/toggle_show_timestamps", m_Format.bTimestamps},
             {"preview_area/toggle_spellchecking", g_bSpellcheckOn}});
    }

    /// Shows a short message in the frame's status bar for two seconds.
    void ShowStatus(const wxString& text)
    {
        CFrameWindow* frame = zGetFrame();
        if (!frame)
            return;
        frame->SetStatusText(text);
        m_StatusTimer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            if (CFrameWindow* f = zGetFrame())
                f->SetStatusText(wxString());
        });
        m_StatusTimer.StartOnce(2000);
    }

    CSection* m_pSection;
    zsFormatSettings m_Format;
    bool m_bShowMasked = true;
    wxTimer m_StatusTimer;
    /// The saved originals of the window's entries (filled by snapshot creation on first edit).
    zcSnapshots m_Snapshots;
    zcInterfaceSectionPreview m_Interface;
    zcMenuHelper m_ToolbarCommands;
    zPreviewToolMap m_Tools;
    wxToolBar* m_pToolbar = nullptr;
};

/// The preview's tree-XML view of the selected entry (the section command "TogglePreviewXMLTree"),
/// one switch for every section window.
static bool s_bPreviewXMLTree = false;

namespace
{
const wchar_t* const kPreview = L"/Preview";

zcEvent* const kEntryEvents[] = {&Evt_EntryChanged, &Evt_NodeModified, &Evt_AttributeModified, &Evt_NodeInserted,
                                 &Evt_NodeRemoved};

bool PreviewLinkCallback(void* owner, const wchar_t* url)
{
    auto* section = static_cast<CSection*>(owner);
    return section && url && section->SectionLinkClick(url);
}
} // namespace

void CSection::CreatePreviewArea()
{
    auto* panel = new wxPanel(m_pSashPreview, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    // Making the web view runs the toolkit's event loop for a moment; events queued for later (a
    // close request, say) must not run while this window is half built.
    if (wxTheApp)
        wxTheApp->SuspendProcessingOfPendingEvents();
    m_pPreview = CreateHTMLWindow(panel, this, &PreviewLinkCallback, this);
    if (wxTheApp)
        wxTheApp->ResumeProcessingOfPendingEvents();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPreview->GetWindow(), 1, wxEXPAND);
    panel->SetSizer(sizer);
    m_pPreviewHost = new CSectionPreviewHost(this);
    m_pPreviewArea = new CPreviewAreaController;
    m_pPreviewArea->Init(m_pDoc, m_pLanguage, m_pPreview);
    EnablePreviewEditing();
#ifndef ZD_READER
    m_pStatistics = std::make_unique<CStatisticsView>(m_pDoc, m_pPreview);
    m_pPreviewHost->m_pToolbar =
        zCreatePreviewToolbar(panel, &m_pPreviewHost->m_Interface, m_pPreviewHost->m_ToolbarCommands, m_pPreviewHost->m_Tools);
    m_pPreviewHost->UpdateToolbarStatus();
#endif
    zConnectWebViewPrinting(m_pPreview, [] { return zNoUserInteraction(); }, [] { return zDefaultUnattendedPrintFile(); });
    for (zcEvent* evt : kEntryEvents)
        evt->AddHandler(m_pPreviewArea, [this](zcEvent* e, void* a, void* b) { OnPreviewEvent(e, a, b); });
    // A preview option changed (Format menu, toolbar, another window): the page is built again.
    Evt_PreviewOptionChanged.AddHandler(m_pPreviewArea, [this](zcEvent*, void*, void*) { RefreshOwnPreview(); });
    // The styles or the output order changed (the node menu's visibility toggle): the same.
    Evt_StylesChanged.AddHandler(m_pPreviewArea, [this](zcEvent*, void*, void*) { RefreshOwnPreview(); });
    // A style set's masks changed (the masks page): what is hidden changed, so the same.
    Evt_MasksChanged.AddHandler(m_pPreviewArea, [this](zcEvent*, void*, void*) { RefreshOwnPreview(); });
    Bind(wxEVT_IDLE, &CSection::PreviewOnIdle, this);
}

void CSection::DestroyPreviewArea()
{
    if (m_pPreviewArea) {
        for (zcEvent* evt : kEntryEvents)
            evt->RemoveHandler(m_pPreviewArea);
        Evt_PreviewOptionChanged.RemoveHandler(m_pPreviewArea);
        Evt_StylesChanged.RemoveHandler(m_pPreviewArea);
        Evt_MasksChanged.RemoveHandler(m_pPreviewArea);
    }
    delete m_pPreviewArea;
    m_pPreviewArea = nullptr;
    delete m_pPreviewHost;
    m_pPreviewHost = nullptr;
#ifndef ZD_READER
    m_pStatistics.reset();
#endif
    DeleteHTMLWindow(&m_pPreview);
}

void CSection::OnPreviewEvent(zcEvent* evt, void* a, void* b)
{
    // Every entry event names the changed node second; the entry it belongs to is redrawn.
    (void)evt;
    (void)a;
    auto* node = static_cast<zcNode*>(b);
    zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
    if (!entry || zGetNodeDoc(entry) != m_pDoc)
        return;
    if (entry == m_pSelectedEntry) {
        // The selected entry's header and title may change too: the whole page is built again.
        m_bRefreshPreview = true;
    } else if (m_pPreviewArea && m_pPreviewArea->MarkEntryForRedraw(entry->GetID())) {
        m_bRedrawPreviewWidgets = true;
    }
}

void CSection::PreviewOnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_bRedrawPreviewWidgets || !m_pPreviewArea)
        return;
    m_bRedrawPreviewWidgets = false;
    m_pPreviewArea->RedrawWidgets();
}

std::string CSection::CreatePreviewHtml(bool statistics)
{
    zsPreviewPageState state;
    state.pDoc = m_pDoc;
    state.pLanguage = m_pLanguage;
    state.bLanguageSection = m_bLanguageSection;
    state.bRTL = m_bLanguageSection && m_pLanguage &&
                 (static_cast<zcLanguage*>(m_pLanguage)->GetOptions() & LANG_RTL) != 0;
    state.pSelectedEntry = m_pSelectedEntry;
    state.pSelectedNode = m_pSelectedNode;
    zcOptions* options = zGetOptions();
    zsPreviewOptions& o = state.options;
    o.nMaxRefreshTime = options->GetInt(kPreview, L"MaxRefreshTime", 1000);
    o.nMaxPreviewEntries =
        std::clamp(options->GetInt(kPreview, L"MaxPreviewEntries", 100), 0, zMAX_PREVIEW_ENTRIES);
    o.bWideToolsWindow = options->GetBool(L"/UserInterface", L"WideToolsWindow", false);
    o.bShowFanouts = g_Options.m_bShowFanouts;
    o.bShowTagged = g_Options.m_bShowTagged;
    o.bMultipleStyleSetsColumnView = options->GetBool(kPreview, L"MultipleStyleSetsColumnView", false);
    o.bShowOriginalSnapshot = options->GetBool(kPreview, L"ShowOriginalSnapshot", true);
    o.bRealTimeErrorChecks = options->GetBool(kPreview, L"RealTimeErrorChecks", true);
    o.bPreviewSelectedOnly = g_Options.m_bPreviewSelectedOnly;
    o.bPreviewSelectedSubtree = g_Options.m_bPreviewSelectedSubtree;
    o.bShowAll = g_Options.m_bShowAll;
    o.bPreviewAllStyleSets = g_Options.m_bPreviewAllStyleSets;
    o.nSnapshots = options->GetInt(L"/UserInterface", L"Snapshots", 0);
    o.nAdvancedSearch = options->GetInt(L"/UserInterface", L"AdvancedSearch", 1);
    o.sBackupFolder = options->GetString(L"/Backups", L"BackupFolder", L"");
    o.bShowReferences = m_bShowReferences;
    o.bShowMaskedEntries = SExportOptions::bShowMaskedEntries;
    CFrameWindow* frame = zGetFrame();
    state.bTwoSectionView = zGetNumWindows() == 2 && !(frame && frame->HasTabs());
    o.bStandAlone = !state.bTwoSectionView;
    zcIO* io = m_pDoc ? zApp()->GetDocIO(m_pDoc) : nullptr;
    state.bNetworkSource = io && g_pIORegistry && (g_pIORegistry->GetIOFlags(io) & IOFLAG_NETWORK);
    state.bDatabaseLockSet = io && io->CheckDocLock();
    state.bNoUpdateTimestamps = g_bAdminNoUpdateTimestamps;
    state.bEditEventsSuspended = zsSuperuserSettings::EditEventsSuspended();
    if (m_pPreview) {
        const int display = wxDisplay::GetFromWindow(m_pPreview->GetWindow());
        state.nScreenHeight = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetGeometry().GetHeight();
    }
    // The entries after the selected one as the entry list shows them (its filter and sort): as
    // many as the screen can show, and in a list indexed by an attribute its rows.
    zsFollowingCountRule rule;
    rule.nScreenHeight = state.nScreenHeight;
    rule.bStandAlone = o.bStandAlone;
    rule.bWideToolsWindow = o.bWideToolsWindow;
    rule.nMaxPreviewEntries = o.nMaxPreviewEntries;
    const size_t wanted = static_cast<size_t>(zPreviewFollowingCount(rule));
    if (m_pSelectedEntry && m_pEntries && !o.bPreviewSelectedOnly) {
        state.pIndexBy = m_bLanguageSection ? m_pEntries->GetSortByAttr() : nullptr;
        if (state.pIndexBy) {
            const zcEntryListModel& model = m_pEntries->GetModel();
            const int current = m_pEntries->GetCurrentEntryListIndex();
            state.pCurrentRow = current >= 0 ? model.GetRow(current) : nullptr;
            // At most 10 entries follow in an indexed list; an entry's further rows do not count.
            std::set<zcEntry*> entries;
            for (long row = current + 1;
                 current >= 0 && row < static_cast<long>(model.GetCount()) && entries.size() < 10; ++row)
                if (zcSortedEntry* r = model.GetRow(row)) {
                    state.aFollowingRows.push_back({r->GetEntry(), r});
                    entries.insert(r->GetEntry());
                }
        } else {
            state.aFollowing = m_pEntries->GetFollowingEntries(wanted);
        }
    }
    // A unit document's list selects a unit row, never an entry: the page shows that row.
    if (!m_pSelectedEntry && m_pEntries && zIsUnitDocument(m_pDoc)) {
        const int current = m_pEntries->GetCurrentEntryListIndex();
        state.pCurrentRow = current >= 0 ? m_pEntries->GetModel().GetRow(current) : nullptr;
    }
    state.fnIsTagged = [this](const zcEntry* entry) { return IsTagged(entry); };
    if (!g_SearchHighlights.empty())
        state.pFindHit = g_SearchHighlights.front().node;
    if (state.bNetworkSource)
        state.fnCheckout = [this](zcEntry* entry) { return PreviewCheckoutStatus(entry); };
    if (o.bShowFanouts && m_bLanguageSection)
        state.fnFanouts = [this, io, network = state.bNetworkSource](zcEntry* entry, std::vector<zcEntry*>& out) {
            // A network source is asked again on every page: another user's change reaches the
            // document only through those loads.
            if (!network)
                return m_FanoutCache.Find(m_pDoc, nullptr, entry, out);
            if (FindFanouts(m_pDoc, io, entry, out))
                return true;
            // Loading the section for the fan-outs made the selected entry stale: the selection
            // goes (after this page) and nothing is written.
            moLog("NodeInvalidatedInFanoutsUpdate");
            CallAfter([this] { SetSelectedEntry(nullptr, true); });
            return false;
        };
    if (o.bShowTagged && m_bLanguageSection) {
        std::vector<zcEntry*> tagged;
        GetTaggedEntries(tagged);
        std::sort(tagged.begin(), tagged.end(), [](zcEntry* a, zcEntry* b) { return a->GetID() < b->GetID(); });
        for (zcEntry* entry : tagged) {
            bool invalidated = false;
            if (state.bNetworkSource && io && (!io->LoadEntry(entry, invalidated) || invalidated))
                continue;
            state.aTaggedEntries.push_back(entry);
        }
    }
#ifndef ZD_READER
    // The parser analyzer's view, while the controller holds an analyzer (not in the reader).
    if (zcFilterParser* analyzer = zGetParserAnalyzer())
        state.fnParserAnalyzerView = [analyzer](zcEntry* entry) { return zParserAnalyzerViewHTML(analyzer, entry); };
#endif
    state.format = CSectionPreviewHost::ShownFormat(m_pPreviewHost ? m_pPreviewHost->m_Format : zsFormatSettings());
    state.format.bEditMode = !statistics && WantsPreviewEditPage();
    if (m_pPreviewArea)
        m_pPreviewArea->SetEditPage(state.format.bEditMode);
    state.sDataFolder = g_sDataPath;
    if (io)
        state.sDataSourceName = io->GetDatasource();
    state.nViewWidth = m_pPreview ? m_pPreview->GetWindow()->GetClientSize().GetWidth() : 800;
    if (m_pPreviewHost) {
        o.bXMLView = g_bPreviewXML;
        o.bXMLTreeView = s_bPreviewXMLTree;
        state.fnXMLTreeView = [doc = m_pDoc](zcEntry* entry, std::string& html) {
            zGenerateEntryXMLViewTree(doc, entry, html);
        };
        state.pSnapshots = &m_pPreviewHost->m_Snapshots;
        CSectionPreviewHost* host = m_pPreviewHost;
        state.fnAddHighlights = [host](zcEntry* entry, std::vector<zsHighlight>& out) { host->AddHighlights(entry, out); };
        state.fnAddRealtimeCheckErrors = [this](zcEntry* entry, std::vector<zcError>& errors) {
            if (m_pFilters)
                m_pFilters->AddRealtimeCheckErrors(entry, errors);
        };
    }
#ifndef ZD_READER
    if (m_pStatistics)
        state.fnStatistics = [this](std::string& page, bool stats, const std::string& token) {
            AppendStatistics(page, stats, token);
        };
#endif
    zsPreviewHeaderState& h = state.header;
#ifdef ZD_READER
    h.bReader = true;
#else
    h.bCanEdit = zUserCanEditEntries(m_pDoc);
#endif
    h.bAdministration = zIsAdvancedAdministrationOn() && zUserHasPrivilege(PRIVILEGE_ADMIN, m_pDoc);
    h.bTermbase = m_bTermDocument;
    h.bColumnsMode = g_idCurrentFormattedExporter == 1;
    if (m_pEntries) {
        h.pSortBy = m_pEntries->GetSortByAttr();
        h.bFilterActive = GetCurrentFilter() != nullptr;
        h.nFilterMatches = m_pEntries->GetFilterMatches();
        h.nListed = static_cast<int>(m_pEntries->GetModel().GetCount());
        h.nOverrides = m_pEntries->GetAddedSinceFilter();
    }
    h.nTagged = m_pTagging ? static_cast<int>(m_pTagging->GetNumTagged()) : 0;
    h.nEntries = m_bLanguageSection && m_pLanguage ? static_cast<zcLanguage*>(m_pLanguage)->GetNumEntries()
                                                   : (m_pEntries ? static_cast<int>(m_pEntries->GetModel().GetCount()) : 0);
    h.bFullScreen = frame && frame->IsFullScreenOn();
    h.menu.nNextFilterMatch = ID_EDIT_NEXT_FILTER_MATCH;
    h.menu.nFullScreen = ID_VIEW_FULLSCREEN;
    h.menu.nShowAll = ID_FORMAT_SHOWALL;
    h.menu.nNextStyleSet = ID_FORMAT_STYLESET;
    h.menu.nSorting = ID_DICT_SORTING;
#ifndef ZD_READER
    h.menu.nErrorCheck = ID_DICT_ERRORCHECK;
#endif
    if (m_pPreviewArea)
        state.quickLinks = m_pPreviewArea->GetQuickLinks();
    // The document's own toolbar row: its script runs only for a trusted document, restricted
    // and limited, and only simple formatting of its output reaches the page.
    if (zcProperties* props = m_pDoc ? m_pDoc->GetProperties() : nullptr) {
        const std::wstring script = props->GetString(L"Preview", L"CustomPreviewToolbar", L"");
        std::wstring output;
        if (!script.empty() && zLuaRunDocumentScriptFromString(m_pDoc, script, output, "main") == zLUA_OK)
            state.sCustomToolbarHTML = zSanitiseToolbarHTML(output);
    }
    if (m_pSelectedEntry && !statistics)
        zDoEntryRealTimeDuplicateIDCheck(m_pDoc, m_pSelectedEntry, "FullPreviewRefresh");

    zsPreviewPageTools tools;
    zcPreviewElementIDs ids;
    zcPageCallLinks links;
    if (m_pPreviewArea) {
        m_pPreviewArea->ClearAllObjects();
        tools.pIDs = &m_pPreviewArea->GetElementIDs();
        tools.pLinks = &m_pPreviewArea->GetCallLinks();
        if (m_pPreview && m_pPreview->SupportsScripts()) {
            tools.pWidgets = m_pPreviewArea->GetWidgetManager();
            tools.pEntryWidgets = &m_pPreviewArea->GetEntryWidgets();
        }
    } else {
        tools.pIDs = &ids;
        tools.pLinks = &links;
    }
    tools.pHost = m_pPreviewHost;
    return zCreatePreviewHtml(state, tools, statistics);
}

void CSection::DisplayHTML(const std::string& page)
{
    ShowPreviewPage(page);
    m_bShowingAskedPage = true;
    m_bRefreshPreview = false;
}

void CSection::ShowPreviewPage(const std::string& page)
{
    m_bShowingAskedPage = false;
    m_sPreviewPage = page;
    if (m_pPreviewArea)
        m_pPreviewArea->SetPageIDs(zCollectPageIDs(page));
    if (m_pPreview)
        m_pPreview->SetPage8(page);
}

void CSection::BuildPreviewPage()
{
    ++m_nPreviewBuilds;
    ShowPreviewPage(CreatePreviewHtml(false));
    if (m_pPreviewHost)
        m_pPreviewHost->UpdateToolbarStatus();
}

void CSection::ShowDocumentInfo()
{
    zcDebugInfo scope("CSection::ShowDocumentInfo");
    if (!m_pPreview)
        return;
    DisplayHTML(CreatePreviewHtml(true));
}

void CSection::Preview_Print()
{
    zcLog::LogStr("CSection::Preview_Print");
    zLogUsage("cmd,PREVIEW_PRINT");
    if (m_pPreview && m_pPreview->SupportsScripts())
        m_pPreview->RunScript("window.print();", "Print");
    else
        moLogVisibleWarning("The Preview Area print command requires the web view: please select it in the "
                            "'View/Select HTML provider' menu");
}

bool CSection::PreviewViewCommand(const std::string& command)
{
    if (!m_pPreview)
        return false;
    if (command == "print") {
        if (!m_pPreview->SupportsScripts())
            return false;
        Preview_Print();
        return true;
    }
    if (command == "copy") {
        if (!m_pPreview->SupportsScripts())
            return false;
        if (!m_pPreview->CopySelection())
            if (CFrameWindow* frame = zGetFrame())
                frame->SetStatusNotice("Preview Area copy: nothing is selected in the preview", 3000);
        return true;
    }
    if (command == "source")
        return m_pPreview->ShowPageSource();
    if (command == "devtools") {
        // The inspector reaches everything the page can; only a trusted document's page gets it,
        // and never in an unattended run.
        if (zNoUserInteraction()) {
            moLog("Preview Area dev tools: not opened in an unattended run");
            return true;
        }
        if (!zIsDocumentTrustedByUser(m_pDoc)) {
            moLogVisibleWarning("Preview Area dev tools: the developer tools open only for the pages of a document "
                                "whose scripts you have trusted, and this document is not trusted.");
            return true;
        }
        return m_pPreview->ShowDevTools();
    }
    return false;
}

bool CSection::ICallMethod_Preview(const std::string& method, const std::vector<std::string>& args)
{
    (void)args;
    zcOptions* options = zGetOptions();
    if (method == "print") {
        Preview_Print();
    } else if (method == "ShowDocumentInfo") {
        ShowDocumentInfo();
    } else if (method == "toggle_multiple_style_sets_columns_view") {
        options->SetBool(kPreview, L"MultipleStyleSetsColumnView",
                         !options->GetBool(kPreview, L"MultipleStyleSetsColumnView", false));
        RefreshOwnPreview();
    } else if (method == "ToggleSelectedEntryOnly") {
        // The same setting as Format > Preview selected only, through the frame's command so that
        // its menu item follows.
        if (CFrameWindow* frame = zGetFrame()) {
            wxCommandEvent toggle(wxEVT_MENU, ID_FORMAT_PREVIEWSELECTEDONLY);
            frame->OnFormatPreviewSelectedOnly(toggle);
        }
    } else if (method == "ToggleNotes" || method == "toggle_show_timestamps" || method == "toggle_show_usernames") {
        // The preview's display settings; the format panel shows them once it is built.
        if (m_pPreviewHost) {
            zsFormatSettings& f = m_pPreviewHost->m_Format;
            bool& flag = method == "ToggleNotes" ? f.exportOptions.bNotes
                         : method == "toggle_show_timestamps" ? f.bTimestamps
                                                              : f.bUsernames;
            flag = !flag;
        }
        RefreshOwnPreview();
    } else if (method == "toggle_spellchecking") {
        // The frame's switch, which rebuilds every section window's preview.
        if (CFrameWindow* frame = zGetFrame()) {
            wxCommandEvent toggle(wxEVT_MENU, ID_TOOLS_SPELLCHECK_TOGGLE);
            frame->GetEventHandler()->ProcessEvent(toggle);
        }
    } else if (method == "config_menu") {
        Preview_ConfigMenu();
    } else if (method == "ToggleDuplicateFinder") {
        // The document's duplicate finder, for a language section (not in the reader).
#ifndef ZD_READER
        CController* controller = zGetController();
        if (CDocController* dc = controller && m_bLanguageSection ? controller->GetDocController(m_pDoc) : nullptr)
            dc->ToggleDuplicateFinder();
#endif
    } else {
        return false;
    }
    if (m_pPreviewHost)
        m_pPreviewHost->UpdateToolbarStatus();
    return true;
}

bool CSection::OnPreviewLinkClicked(const std::wstring& url)
{
    zcDebugInfo scope("CSection::OnPreviewLinkClicked");
    if (url.rfind(L"zedra://", 0) != 0)
        return false;
    const zsEntryLink target = zReadEntryLink(url);
    if (target.eKind == zENTRYLINK_ID) {
        zcEntry* entry = m_bLanguageSection ? static_cast<zcLanguage*>(m_pLanguage)->FindEntryByID(target.nID) : nullptr;
        if (entry)
            SetSelectedEntry(entry, true);
        return true;
    }
    if (target.eKind == zENTRYLINK_SEARCH) {
        std::vector<zcEntry*> found;
        if (m_bLanguageSection)
            static_cast<zcLanguage*>(m_pLanguage)->FindEntriesInexact(target.sSearch.c_str(), found);
        if (!found.empty())
            SetSelectedEntry(found.front(), true);
        return true;
    }
    std::vector<zsPageCallLink> calls;
    const zeCallLinkCheck check =
        m_pPreviewArea ? m_pPreviewArea->GetCallLinks().Check(url, calls) : zCALLLINK_BAD_TOKEN;
    if (check == zCALLLINK_NOT_A_CALL)
        return false;
    if (check != zCALLLINK_OK) {
        moLog("Preview: command link refused (%s): %s", zCallLinkCheckName(check), zToUTF8(url).c_str());
        return true;
    }
    for (const zsPageCallLink& call : calls) {
        if (call.sInterface == "preview_area" && ICallMethod_Preview(call.sMethod, call.aArgs))
            continue;
        if (call.sInterface == "layout" && call.sMethod == "toggle_columns_mode") {
            Preview_TerminologyToggleColumnsMode();
            continue;
        }
        if (call.sInterface == "section" || call.sInterface == "controller") {
            std::vector<std::wstring> args;
            for (const std::string& a : call.aArgs)
                args.push_back(zFromUTF8(a));
            if (call.sInterface == "section" && SectionCommand(call.sMethod, args))
                continue;
            // The page's allow-list holds exactly the controller calls it wrote.
            zcInterface* controller =
                call.sInterface == "controller" ? zcInterfaceRegistry::FindNamedInterface("controller") : nullptr;
            if (controller && controller->ICallMethod(call.sMethod.c_str(), args))
                continue;
        }
        // A command of the page the program has no handler for: the user is told, not just the log.
        if (CFrameWindow* frame = zGetFrame())
            frame->SayNotAvailable(wxString::FromUTF8(call.sInterface + "." + call.sMethod));
    }
    return true;
}

zePreviewCheckout CSection::PreviewCheckoutStatus(zcEntry* entry) const
{
    zcIO* io = entry && m_pDoc ? zApp()->GetDocIO(m_pDoc) : nullptr;
    if (!io || !g_pIORegistry || !(g_pIORegistry->GetIOFlags(io) & IOFLAG_NETWORK))
        return zPREVIEW_CHECKOUT_NONE;
    if (entry->IsNew())
        return zPREVIEW_CHECKOUT_SELF;
    zcCheckout checkout;
    checkout.state = CHECKOUT_CHECKEDOUTSELF;
    io->GetCheckoutStatus(entry, &checkout);
    return checkout.state == CHECKOUT_CHECKEDOUTSELF ? zPREVIEW_CHECKOUT_SELF
           : checkout.state == CHECKOUT_CHECKEDOUT   ? zPREVIEW_CHECKOUT_OTHER
                                                     : zPREVIEW_CHECKOUT_IN;
}

const zcSnapshots* CSection::GetSnapshots() const
{
    return m_pPreviewHost ? &m_pPreviewHost->m_Snapshots : nullptr;
}

std::string CSection::GenerateNodeHTML(zcNode* node)
{
    zcEntry* entry = !node ? nullptr : node->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(node) : zGetNodeEntry(node);
    if (!entry || !m_pPreviewHost)
        return std::string();
    return m_pPreviewHost->GetEntryContentHTML(entry, m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr);
}

void CSection::CreateSnapshotOfEntry(zcNode* node)
{
    if (!node || !m_pPreviewHost || m_pPreviewHost->m_Snapshots.Paused())
        return;
    zcEntry* entry = node->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(node) : zGetNodeEntry(node);
    if (!entry)
        return;
    const std::string html = m_pPreviewHost->GetEntryContentHTML(entry, m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr);
    m_pPreviewHost->m_Snapshots.CreateSnapshot(node->GetID(), html, "html", "Original");
    // The page is built again rather than patched: the entry's HTML never travels into a script.
    // Not for text typed in the page, which the page shows already.
    const bool typedInPage = m_pPreviewArea && m_pPreviewArea->BlockUpdates();
    if (node == m_pSelectedEntry && m_pPreview && !typedInPage)
        RefreshPreview();
    m_bRefreshListRows = true;
}

bool CSection::PreviewSectionCommand(const std::string& method)
{
    if (!m_pPreviewHost)
        return false;
    zcOptions* options = zGetOptions();
    if (method == "TogglePreviewXML") {
        // The switch is the program's (View > Toggle XML view flips the same); this window refreshes.
        g_bPreviewXML = !g_bPreviewXML;
    } else if (method == "TogglePreviewXMLTree") {
        s_bPreviewXMLTree = !s_bPreviewXMLTree;
    } else if (method == "RefreshPreview") {
    } else if (method == "ToggleNoPreviewHighlights") {
        options->SetBool(kPreview, L"NoPreviewHighlights", !options->GetBool(kPreview, L"NoPreviewHighlights", false));
        SoftHighlightNode(nullptr);
    } else if (method == "ToggleShowSnapshots") {
        options->SetBool(kPreview, L"ShowOriginalSnapshot", !options->GetBool(kPreview, L"ShowOriginalSnapshot", true));
    } else if (method == "TogglePauseSnapshots") {
        zcSnapshots& snapshots = m_pPreviewHost->m_Snapshots;
        if (snapshots.Paused())
            snapshots.Unpause();
        else
            snapshots.Pause();
        m_pPreviewHost->ShowStatus(snapshots.Paused() ? "Paused" : "Unpaused");
        return true;
    } else if (method == "FirstSnapshot" || method == "NextSnapshot") {
        // The first entry of the list (after the selected one, for "Next") that has a snapshot.
        const zcSnapshots& snapshots = m_pPreviewHost->m_Snapshots;
        const zcEntryListModel& rows = m_pEntries->GetModel();
        const long from = method == "FirstSnapshot" ? 0 : m_pEntries->GetCurrentEntryListIndex() + 1;
        for (long row = std::max(from, 0L); row < static_cast<long>(rows.GetCount()); ++row)
            if (zcEntry* entry = rows.GetEntry(row); entry && snapshots.HaveSnapshot(entry->GetID())) {
                SetSelectedEntry(entry, true);
                return true;
            }
        m_pPreviewHost->ShowStatus("No further entry with a snapshot");
        return true;
    } else {
        return false;
    }
    RefreshPreview();
    return true;
}

const zsFormatSettings& CSection::PreviewFormat() const
{
    static const zsFormatSettings none;
    return m_pPreviewHost ? m_pPreviewHost->m_Format : none;
}

bool CSection::PreviewXMLViewShown() const
{
    return m_pPreviewHost && g_bPreviewXML;
}

zsFormatSettings* CSection::EditFormatSettings()
{
    return m_pPreviewHost ? &m_pPreviewHost->m_Format : nullptr;
}

void CSection::OnFormatSettingsChanged(bool tildes)
{
    if (m_pPreviewHost)
        m_pPreviewHost->UpdateToolbarStatus();
    if (tildes)
        RefreshControls(false, false, false, true);
    else
        RefreshControls(true, true, false, true);
}
