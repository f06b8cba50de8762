/*
 * Builds and runs one section window: side panel with entry lists, lemma tree, tool notebook and
 * preview, each in panes the user can drag. The constructor creates the entry side first and then
 * the controls that show it, and ends by restoring the saved selection. Selection goes through
 * m_pEntries, which reports back to the window. Changes refresh the tree, linked list and
 * attribute panels at once, while the preview, list rows, filters and word count are flagged and
 * brought up to date in SectOnIdle. Sizes live in the options and are applied by UpdateLayout.
 */
#include "editor/section/section_ui.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/config.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>
#include <wx/sizer.h>
#include <wx/splash.h>
#include <wx/stattext.h>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/fonts/fontevents.h"
#include "Shared/fonts/uiconfig.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/control/parsersearch.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/entry/xrefeditor_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectionfilters.h"
#include "editor/section/sectiontagging.h"
#include "editor/section/sectionlayout.h"
#include "editor/section/sectionlist_ui.h"
#include "editor/section/sectionpanes_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/corpusmanager.h"
#include "Shared/corpus/searchpanel_ui.h"
#include "editor/section/sectionsettings.h"
#include "editor/section/sectionwindowctrl.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameevents.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/toolbars_ui.h"
#include "editor/statistics/statscensus.h"
#include "platform/configstore.h"
#include "platform/knownfolders.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/objectlife.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/base/stopwatch.h"
#include "quendle/model/dictionary.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/strings.h"

namespace
{
// Options group of the pane sizes, the delete button switch and the term list's column widths.
// OnOptionChanged compares a changed property's path with it, so a setting stored elsewhere does
// not reach this window's layout.
const wchar_t* const kLayoutPath = L"/UserInterface/Section";

// Whether another of the program's windows than `frame` (the splash screen aside) is shown: a
// child of the frame taking the focus brings the frame in front of it (the toolkit presents the
// frame), so a window opened before the first idle pass would go behind it.
bool AnotherWindowIsShown(const wxWindow* frame)
{
    // wxTopLevelWindows holds hidden windows too, so each one is asked whether it is shown. The
    // splash screen is left out because it may still be up during the first idle pass and would
    // otherwise keep the section from taking the focus.
    for (const wxWindow* window : wxTopLevelWindows)
        if (window != frame && window->IsShown() && !wxDynamicCast(window, wxSplashScreen))
            return true;
    return false;
}

// The event table and OnNotebookPage do arithmetic and ranges on these numbers, so their order
// matters. The seven tab ids must stay contiguous: ID_TAB_F1 plus the page index gives the
// command, for example 11809 + 6 = 11815 for F7. The entry moves 12400 to 12403 and the sashes
// 20999 to 21002 are likewise matched as ranges.
enum
{
    ID_LINKED_LIST = 6999,
    ID_ENTRY_LIST = 7000,
    ID_RECENT_LIST = 7002,
    ID_QUICK_SEARCH = 7004,
    ID_NOTEBOOK = 7005,
    ID_BUTTON_NEW = 11806,
    ID_BUTTON_DELETE = 11807,
    ID_BUTTON_REVERSE = 11808,
    ID_TAB_F1 = 11809,  // to 11815 (F7)
    ID_TAB_F7 = 11815,
    ID_GOTO_QUICKSEARCH = 11816,
    ID_GOTO_ENTRYLIST = 11817,
    ID_INSERT_TE = 12396,
    ID_INSERT_DEFINITION = 12397,
    ID_LISTWIDTH_DEC = 12398,
    ID_LISTWIDTH_INC = 12399,
    ID_ENTRY_FIRST = 12400,
    ID_ENTRY_PREVIOUS = 12401,
    ID_ENTRY_NEXT = 12402,
    ID_ENTRY_LAST = 12403,
    ID_ENTRY_LUA = 12404,
    ID_READER_ENTRY_FIRST = 12395,  // the reader's frame numbers its entry moves from here
    ID_READER_ENTRY_LAST = 12398,
    ID_SASH_PREVIEW = 20999,
    ID_SASH_SIDE = 21001,
    ID_SASH_EDIT = 21002,
    ID_TIMER_SELECT = 26996,
    ID_TIMER_FOCUS = 26997,
};

/// The commands of the window's ids whose handlers belong to parts not built yet.
const char* PendingCommandName(int id)
{
    switch (id) {
    case ID_GOTO_QUICKSEARCH: return "CSection::OnGotoQuickSearch";
    case ID_GOTO_ENTRYLIST: return "CSection::OnGotoLemmaList";
    case ID_INSERT_TE: return "CSection::OnInsertTE";
    case ID_INSERT_DEFINITION: return "CSection::OnInsertDefinition";
    case ID_LISTWIDTH_DEC: return "CSection::OnEntryListWidthDec";
    case ID_LISTWIDTH_INC: return "CSection::OnEntryListWidthInc";
    case ID_ENTRY_FIRST: return "CSection::OnEntryFirst";
    case ID_ENTRY_PREVIOUS: return "CSection::OnEntryPrevious";
    case ID_ENTRY_NEXT: return "CSection::OnEntryNext";
    case ID_ENTRY_LAST: return "CSection::OnEntryLast";
    case ID_ENTRY_LUA: return "CSection::OnEntryLua";
    case ID_BUTTON_NEW: return "CSection::OnNewEntry";
    case ID_BUTTON_DELETE: return "CSection::OnDeleteEntry";
    case ID_BUTTON_REVERSE: return "CSection::OnReverseLemma";
    default: return "CSection::OnCommand";
    }
}

/// The tab captions: F1 to F6 by catalogue key, F7 as a fixed text.
wxString TabCaption(int tab)
{
    static const char* const keys[] = {"F1_ATTRIBUTES", "F2_ATTRIBUTES", "F3_SEARCH", "F4_FORMAT", "F5_FILTER", "F6_CORPUS"};
    if (tab >= 0 && tab < 6)
        return wxString(zTranslate(keys[tab]));
    return "XML editor (F7)";
}

// Looks up the caption and cuts it at the first tab character, so a text such as "New", tab,
// "Ctrl+N" gives "New". A caption without a tab is returned whole.
wxString ButtonCaption(const char* key)
{
    wxString text(zTranslate(key));
    // A caption may carry a suffix meant for another platform's menus; buttons show none.
    const int tab = text.Find('\t');
    if (tab != wxNOT_FOUND)
        text.Truncate(static_cast<size_t>(tab));
    return text;
}

// Makes a sash window with one draggable edge and a border two pixels wider than the default,
// which gives the mouse more to grab. The caller puts the content in as a child; the sash itself
// is placed by UpdateLayout.
wxSashWindow* NewSash(wxWindow* parent, wxWindowID id, wxSashEdgePosition edge, long extraStyle = 0)
{
    auto* sash = new wxSashWindow(parent, id, wxDefaultPosition, wxDefaultSize,
                                  wxSW_3D | wxCLIP_CHILDREN | extraStyle, "sashWindow");
    sash->SetDefaultBorderSize(sash->GetDefaultBorderSize() + 2);
    sash->SetSashVisible(edge, true);
    return sash;
}

} // namespace

// Rows are tried from top to bottom, so order decides where ranges overlap. The range from
// ID_INSERT_TE to ID_ENTRY_LUA (12396 to 12404) also covers the entry moves 12400 to 12403, which
// reach OnEntryMove because its row comes first. In the reader, 12395 to 12398 are entry moves
// too, and that row must likewise stay above the wider one.
wxBEGIN_EVENT_TABLE(CSection, CSectionWindow)
    EVT_SIZE(CSection::OnSize)
    EVT_IDLE(CSection::SectOnIdle)
    EVT_BUTTON(ID_BUTTON_NEW, CSection::OnEntryButton)
    EVT_BUTTON(ID_BUTTON_DELETE, CSection::OnEntryButton)
    EVT_BUTTON(ID_BUTTON_REVERSE, CSection::OnReverseLemma)
    EVT_MENU_RANGE(ID_TAB_F1, ID_TAB_F7, CSection::OnNotebookPage)
    EVT_MENU(ID_GOTO_QUICKSEARCH, CSection::OnGotoQuickSearch)
    EVT_MENU(ID_GOTO_ENTRYLIST, CSection::OnGotoLemmaList)
    EVT_MENU_RANGE(ID_ENTRY_FIRST, ID_ENTRY_LAST, CSection::OnEntryMove)
#ifdef ZD_READER
    EVT_MENU_RANGE(ID_READER_ENTRY_FIRST, ID_READER_ENTRY_LAST, CSection::OnEntryMove)
#endif
    EVT_LIST_ITEM_SELECTED(ID_ENTRY_LIST, CSection::OnListEntry)
    EVT_LIST_COL_END_DRAG(ID_ENTRY_LIST, CSection::OnEntryListColumnUserResized)
    EVT_LIST_ITEM_SELECTED(ID_RECENT_LIST, CSection::OnMRU)
    EVT_LIST_ITEM_SELECTED(ID_LINKED_LIST, CSection::OnBilingualRefs)
    EVT_LIST_ITEM_ACTIVATED(ID_RECENT_LIST, CSection::OnMRU)
    EVT_TEXT(ID_QUICK_SEARCH, CSection::OnQuickSearchChange)
    EVT_TIMER(ID_TIMER_SELECT, CSection::OnSelectBySearchStringTimer)
    EVT_CHAR_HOOK(CSection::OnCharHook)
    EVT_MENU_RANGE(ID_INSERT_TE, ID_ENTRY_LUA, CSection::OnNotAvailableCommand)
    EVT_SASH_DRAGGED_RANGE(ID_SASH_PREVIEW, ID_SASH_EDIT, CSection::OnSashEvent)
wxEND_EVENT_TABLE()

CSection* CSection::Create(wxWindow* parent, wxWindowID id, zcDocument* doc, zcNode* section)
{
    // A document is required, since the constructor and the layout code ask it for its sections
    // without a check. A null section is accepted: the methods that use m_pLanguage test it first.
    if (!doc) {
        moLogError("CSection: no section window without a document");
        return nullptr;
    }
    return new CSection(parent, id, doc, section);
}

// The order of steps matters. The term document flag, the language flag and m_pEntries must be set
// before CreateSidePanel, which reads the flag and hands the entries to the list. The panes come
// before the first fonts, refresh and selection, and events are subscribed to after the window is
// complete, so no handler meets a half-built one.
CSection::CSection(wxWindow* parent, wxWindowID id, zcDocument* doc, zcNode* section)
    : CSectionWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0),
      m_pDoc(doc),
      m_pLanguage(section)
{
    zcStopWatch watch;
    BindCommands();
    m_bTermDocument = zIsTermDocument(doc);
    g_idCurrentFormattedExporter = m_bTermDocument ? 2 : 0;
    zcOptions* options = zGetOptions();
    g_bTermSynonymsAsXRefs = options->GetBool(L"/TermDisplay", L"SynonymsAsXRefs", g_bTermSynonymsAsXRefs);

#ifndef ZD_READER
    // Stored sizes pass through a repair step before use, so an unusable value in the settings
    // does not decide the layout. The fallbacks are fractions: 0.55 for the preview's width and
    // 0.6 for the height of the tool panels.
    m_dPreviewWidth = zRepairStoredPreviewWidth(options->GetDouble(kLayoutPath, L"PreviewWidth", 0.55));
    m_dEditPanelsHeight = zRepairStoredEditPanelsHeight(options->GetDouble(kLayoutPath, L"EditPanelsHeight", 0.6));
#endif

    m_bLanguageSection = m_pLanguage && m_pLanguage->GetClassType() == NODE_SECTION;
    auto& sections = zZedraApp()->aSections;
    const int index = GetSectionIndex();
    // The index is kept for the destructor, which looks for the section's record when the value is
    // not negative. It is not used there as an index, because sections can move while the window
    // is open.
    m_nSectionRecord = index;
    m_pEntriesView = std::make_unique<CSectionEntriesView>(this);
    m_pEntries = std::make_unique<zcSectionEntries>(doc, section, this, m_pEntriesView.get(), index);
    m_pEntries->SetSortByAttr(g_pIndexByAttribute);
    m_pEntries->SetIndexByLanguageSource([] { return g_sIndexByLanguage; });
    // The parser analyzer the entry list's parser tools load analyses every selected entry.
    m_pEntries->SetParserSource([] { return zGetParserAnalyzer(); });
    CreateTagging();
    zFollowLemmaSignChanges();
    // The index may be -1 or lie beyond the application's records, as GetSectionIndex can fall
    // back to a node's position, so both bounds are tested. Clearing the record keeps an entry
    // chosen in an earlier window from counting as selected here.
    if (index >= 0 && static_cast<size_t>(index) < sections.size())
        sections[static_cast<size_t>(index)].pSelectedEntry = nullptr;
    m_FocusTimer.SetOwner(this, ID_TIMER_FOCUS);

    m_pSashPreview = NewSash(this, ID_SASH_PREVIEW, wxSASH_LEFT);
    m_nSidePanelWidth = zRepairStoredSidePanelWidth(options->GetInt(kLayoutPath, L"SidePanelWidth", 140));
    CreateSidePanel();
    if (index >= 0 && static_cast<size_t>(index) < sections.size())
        sections[static_cast<size_t>(index)].pSelectedNode = nullptr;
#ifndef ZD_READER
    TreeCreate();
    CreateEditNotebook();
#endif
    RebuildAllFilters();
    zcLog::LogStr("<CreatePreviewWindow>");
    CreatePreviewArea();
#ifndef ZD_READER
    zcLog::LogStr("<SetupAccelerators>");
    SetupAccelerators();
#endif
    zcLog::LogStr("<AdjustWindowStyles>");
    // Asks the toolkit to deliver keys such as Tab and Enter to the window instead of using them
    // for dialog navigation.
    SetWindowStyleFlag(GetWindowStyleFlag() | wxWANTS_CHARS);
    zcLog::LogStr("<OnFontsChanged>");
    OnFontsChanged();

    zcLog::LogStr("Section::Section:<RefreshEverything>");
    RefreshEverything();
    zcLog::LogStr("Section::Section:</RefreshEverything>");
    OnPrivilegesChanged();
    // OnPrivilegesChanged, just called for its button states, also asks for an attribute rebuild
    // on the next idle pass. That request is withdrawn here, as the panels need no extra rebuild
    // during loading.
    m_bAsyncRebuildAttributes = false;
    Subscribe();
    SubscribeLinkedView();
    m_pEntries->RegisterEventHandlers();
    // The callback captures this window, so it must be taken out of the options before the window
    // goes. The shared pointer is kept as a member because the destructor removes the callback by
    // its address.
    m_hOptionsHook = std::make_shared<zOptionsChangeFunction>(
        [this](const zcProperty& property, const std::wstring& value) { OnOptionChanged(property, value); });
    options->AddChangeCallback(m_hOptionsHook);

    zcLog::LogStr("<LoadSelection>");
    // Comes after RefreshEverything, which clears the selection and rebuilds the list. Restored
    // any earlier, the saved selection would be lost again.
    LoadSelection();
    zcLog::LogStr("</LoadSelection>");
    m_SelectTimer.SetOwner(this, ID_TIMER_SELECT);
    moLog("[Load time] General: %d ms", static_cast<int>(watch.GetTime()));
}

// Members are destroyed before the base class deletes the child windows, so controls that outlive
// the entries and the corpus are told to let go of them here. Event handlers and the options
// callback hold this window and are removed for the same reason. Timers are stopped last, before
// the corpus goes.
CSection::~CSection()
{
    zNotifyObjectDestroyed(this);  // a script's value of the window dies with it
    ZSOFTASSERT(m_nDebugInOnIdle == 0, "a section window destroyed during its idle pass");
    zReleaseParserAnalyzer();
    DestroyPreviewArea();
    if (m_hOptionsHook)
        zGetOptions()->RemoveChangeCallback(m_hOptionsHook.get());
    Unsubscribe();
    UnsubscribeLinkedView();
    m_pEntries->UnregisterEventHandlers();
    // The list control is a child window and is deleted after m_pEntries, which it reads for its
    // rows. Without this it would be left with a dangling pointer.
    if (m_pEntryList)
        m_pEntryList->SetEntries(nullptr);
    m_pSelectedEntry = nullptr;
    m_pSelectedNode = nullptr;
    // The section record of the application context, found by the section (sections move; the
    // document may be on its way out, so nothing of it is read).
    if (zcSection* record = m_nSectionRecord >= 0 ? zZedraApp()->FindSection(m_pLanguage) : nullptr) {
        record->pSelectedEntry = nullptr;
        record->pSelectedNode = nullptr;
    }
    m_FocusTimer.Stop();
    m_SelectTimer.Stop();
#ifndef ZD_READER
    // The panel (a page, deleted after this) lets go of the corpus before it goes.
    if (m_pCorpusSearch)
        m_pCorpusSearch->Detach();
    // The manager was initialised with a pointer to the corpus, so it finishes its work and is
    // deleted first, and the corpus after it.
    if (m_pCorpusManager)
        m_pCorpusManager->Done();
    m_pCorpusManager.reset();
    m_pCorpus.reset();
#endif
}

// Creates the controls from top to bottom and collects them in one vertical sizer. Buttons and the
// linked list exist only under conditions (build, option, exactly two sections), so their pointers
// can be null and the rest of the window tests them before use.
void CSection::CreateSidePanel()
{
    m_pSashSidePanel = NewSash(this, ID_SASH_SIDE, wxSASH_RIGHT);
    m_pSidePanel = new wxPanel(m_pSashSidePanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxBORDER_NONE);
    wxWindow* panel = m_pSidePanel;
    const int sections = m_pDoc->GetNumSections();
#ifndef ZD_READER
    auto button = [panel](int id, const char* key, const wchar_t* image) {
        auto* b = new wxButton(panel, id, ButtonCaption(key));
        // A missing image is no error: the button then shows its caption alone.
        const wxBitmap bitmap = zLoadNamedImage(image, 16, wxART_BUTTON);
        if (bitmap.IsOk())
            b->SetBitmap(bitmap);
        return b;
    };
    m_pNewButton = button(ID_BUTTON_NEW, "SECTION_ENTRY_NEW", L"NewEntry.png");
    // The list of dictionary titles without a delete button ships empty: the option alone decides.
    if (zGetOptions()->GetBool(kLayoutPath, L"ShowDeleteEntryButton", true))
        m_pDeleteButton = button(ID_BUTTON_DELETE, "SECTION_ENTRY_DELETE", L"Dustbin.png");
    // Reversing an entry and listing references to the other language need a counterpart section,
    // so both the button here and the linked list below are made for exactly two sections.
    if (sections == 2)
        m_pReverseButton = button(ID_BUTTON_REVERSE, "SECTION_ENTRY_REVERSE", L"Reverse.png");
#endif
    m_pQuickSearch = new CTextCtrl(panel, ID_QUICK_SEARCH, false, wxString(), nullptr);

    m_pEntryList = new CZDListCtrl(this, panel, ID_ENTRY_LIST, m_bTermDocument);
    m_pEntryList->SetEntries(m_pEntries.get());
    if (m_bTermDocument) {
        wxConfigBase* config = g_pConfig;
        // These defaults hold when there is no configuration object at all, and are repeated in
        // the reads for keys not stored. The first column starts at 0 and gets its real width from
        // zTermListColumn0Width, which also takes the side panel's width.
        long col0 = 0;
        long col1 = 320;
        if (config) {
            config->Read(wxString(kLayoutPath) + "/EntryListWidthCol0", &col0, 0L);
            config->Read(wxString(kLayoutPath) + "/EntryListWidthCol1", &col1, 320L);
        }
        m_pEntryList->AppendColumn("Terms", wxLIST_FORMAT_LEFT, zTermListColumn0Width(col0, m_nSidePanelWidth));
        m_pEntryList->AppendColumn("-", wxLIST_FORMAT_LEFT, zTermListColumn1Width(col1));
    } else {
        m_pEntryList->AppendColumn("Entries", wxLIST_FORMAT_LEFT, 320);
    }
    if (sections == 2) {
        m_pLinkedList = new wxListCtrl(panel, ID_LINKED_LIST, wxDefaultPosition, wxSize(-1, 100),
                                       wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "List");
        m_pLinkedList->AppendColumn(wxString(zTranslate("SECTION_BILINGUAL_REFERENCES")), wxLIST_FORMAT_LEFT, 320);
    }
    m_pRecentList = new wxListCtrl(panel, ID_RECENT_LIST, wxDefaultPosition, wxSize(-1, 100),
                                   wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL, wxDefaultValidator, "List");
    m_pRecentList->AppendColumn("MRU:", wxLIST_FORMAT_LEFT, 320);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The reader makes no buttons, and the editor may lack the delete or the reverse button, so
    // null entries are skipped.
    for (wxWindow* b : {static_cast<wxWindow*>(m_pNewButton), static_cast<wxWindow*>(m_pDeleteButton),
                        static_cast<wxWindow*>(m_pReverseButton)})
        if (b)
            sizer->Add(b, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    if (m_pLinkedList)
        sizer->Add(m_pLinkedList, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    sizer->Add(new wxStaticText(panel, wxID_ANY, "Quick-search (Esc):"), 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    sizer->Add(m_pQuickSearch, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    sizer->Add(new wxStaticText(panel, wxID_ANY, "Entry List: (Esc, Tab)"), 0, wxLEFT | wxRIGHT, 1);
    // The one item with a proportion, so the entry list takes all the height the others leave. The
    // recent and linked lists keep the height of 100 they were created with.
    sizer->Add(m_pEntryList, 8, wxEXPAND | wxALL, 1);
    sizer->Add(new wxStaticText(panel, wxID_ANY, "Recent Entries:"), 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    sizer->Add(m_pRecentList, 0, wxEXPAND | wxALL, 1);
    panel->SetSizer(sizer);
}

// Builds the tool pane: the notebook, its images and the pages F1 to F6, with F7 added when the
// XML editor is enabled. The page index equals the function key's number minus one, in the images,
// in m_apTabPages and in the notebook alike. The other tab code counts on that.
void CSection::CreateEditNotebook()
{
    m_pSashEditPanels = NewSash(this, ID_SASH_EDIT, wxSASH_TOP, wxTAB_TRAVERSAL);
    auto* holder = new wxPanel(m_pSashEditPanels, wxID_ANY);
    m_pNotebook = new wxNotebook(holder, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pNotebook, 1, wxEXPAND);
    holder->SetSizer(sizer);

    auto* images = new wxImageList(16, 16);
    for (int i = 1; i <= 7; ++i) {
        wxBitmap bitmap = zLoadNamedImage(L"F" + std::to_wstring(i) + L".png", 16);
        // A blank bitmap stands in for an image that did not load. Leaving it out would shift the
        // later images, and each following tab would show its neighbour's.
        if (!bitmap.IsOk())
            bitmap = wxBitmap(16, 16);
        images->Add(bitmap);
    }
    // The notebook takes ownership of the image list, so it must not be deleted here.
    m_pNotebook->AssignImageList(images);

    m_pAttributes1 = new CAttributes1(m_pNotebook, wxID_ANY);
    m_pAttributes2 = new CAttributes2(m_pNotebook, wxID_ANY);
    m_pAttributes1->LoadF1Settings(m_pDoc);
    m_pAttributes1->CreateIncompleteCheckBox(m_pDoc);
    m_pAttributes1->SetEditedCallback([this](zcNode* node, moID attrID) { OnAttributeEdited(node, attrID); });
    m_pAttributes2->SetEditedCallback([this](zcNode* node, moID attrID) { OnAttributeEdited(node, attrID); });
    // The panels' edits are this window's own: the entry side keeps the panels as they are.
    m_pAttributes1->SetEditSender(this);
    m_pAttributes2->SetEditSender(this);
    m_pAttributes1->SetRefusedCallback(
        [this](zcEntry* entry, int status) { UpdateSectionUIIfEntryChanged(entry, status); });
    m_pSearchPanel = new CSearch(this, m_pNotebook);
    m_pFormatPanel = new CFormat(this, m_pNotebook);
    // The F4 and F5 pages get their controls when first shown or asked for (BuildTabPage).
    m_pFilterPanel = new CFilter(this, &m_pFilters->GetFilterTool(), m_pNotebook);
#ifndef ZD_READER
    // The section's corpus, with the texts its document block lists.
    const int position = m_pLanguage ? m_pLanguage->FindOurIndex() : 0;
    const wchar_t* name = m_bLanguageSection ? m_pLanguage->GetAttributeSByID(1) : nullptr;
    // The position is clamped to 0 because a section that is not found among its siblings could
    // give a negative number, which would become a huge unsigned one. The name stays empty for
    // anything but a language section.
    m_pCorpus = std::make_unique<CCorpus>(m_pDoc, unsigned(std::max(position, 0)), name ? name : L"");
    m_pCorpus->LoadFromDocument();
    // Documents the block lists get their cached copies or conversion jobs now, added ones as
    // they come.
    m_pCorpusManager = std::make_unique<zcCorpusManager>();
    m_pCorpusManager->Init(m_pCorpus.get(), true, zFromFsPath(zGetLocalAppDataFolder()));
    // Just raises a flag. SectOnIdle reacts to it after processing the finished conversions, so
    // one pass clears the earlier searches once, however many copies have arrived.
    m_pCorpusManager->m_SigCacheFileCreated.Connect([this](CText*) { m_bCorpusCopiesArrived = true; });
    m_pCorpusSearch = new CDlgCorpSearch(m_pCorpus.get(), m_pNotebook, m_pDoc, this);
#endif
    // The slots follow the tab order. The seventh is empty until SetupXMLEditControl fills it, and
    // GetTabPage returns null for it until then.
    m_apTabPages = {m_pAttributes1, m_pAttributes2, m_pSearchPanel, m_pFormatPanel,
                    m_pFilterPanel, m_pCorpusSearch, nullptr};
    // Only the first page is selected as it comes: selecting each page in turn shows, lays out
    // and hides every one of them before the window is first shown.
    for (int i = 0; i < 6; ++i)
        m_pNotebook->AddPage(m_apTabPages[static_cast<size_t>(i)], TabCaption(i), i == 0, i);
    if (ShouldEnableXML_F7())
        SetupXMLEditControl(false);
    m_pNotebook->SetSelection(0);
    // Bound after the pages are added and the first is selected, so building the notebook does not
    // run OnNotebookPageChanged. The F3, F4 and F5 pages therefore keep their late construction
    // until the user goes there.
    m_pNotebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CSection::OnNotebookPageChanged, this);
    m_pNotebook->Bind(wxEVT_RIGHT_UP, &CSection::OnNotebookRightClick, this);
    m_pEntryList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CSection::OnEntryListRightClick, this);
}

void CSection::SetupAccelerators()
{
    // Each key sends the menu command handled in the event table. The tab keys use ID_TAB_F1 plus
    // the page index, so F6 is ID_TAB_F1 + 5. The table's size is taken from the array, so a row
    // can be added without changing a count.
    const wxAcceleratorEntry entries[] = {
        {wxACCEL_NORMAL, WXK_F1, ID_TAB_F1},
        {wxACCEL_NORMAL, WXK_F2, ID_TAB_F1 + 1},
        {wxACCEL_NORMAL, WXK_F3, ID_TAB_F1 + 2},
        {wxACCEL_NORMAL, WXK_F4, ID_TAB_F1 + 3},
        {wxACCEL_NORMAL, WXK_F5, ID_TAB_F1 + 4},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_INSERT, ID_INSERT_DEFINITION},
        {wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT, WXK_LEFT, ID_LISTWIDTH_DEC},
        {wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT, WXK_RIGHT, ID_LISTWIDTH_INC},
        {wxACCEL_ALT, WXK_LEFT, ID_ENTRY_PREVIOUS},
        {wxACCEL_ALT, WXK_RIGHT, ID_ENTRY_NEXT},
        {wxACCEL_ALT, WXK_END, ID_ENTRY_LAST},
        {wxACCEL_NORMAL, WXK_F6, ID_TAB_F1 + 5},
        {wxACCEL_NORMAL, WXK_F7, ID_TAB_F7},
        {wxACCEL_CTRL | wxACCEL_ALT, WXK_F8, ID_ENTRY_LUA},
        {wxACCEL_ALT, WXK_HOME, ID_ENTRY_FIRST},
    };
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(entries)), entries));
}

// One handler serves all the events and tells them apart by the event's address in OnEvent. The
// window is the key under which it is registered, and Unsubscribe removes it by that key. An event
// added here must be added there too, or it would call into a deleted window.
void CSection::Subscribe()
{
    auto handler = [this](zcEvent* evt, void*, void* b) { OnEvent(evt, b); };
    for (zcEvent* evt : {&Evt_DeleteIO, &Evt_OptionsLayoutChanged, &Evt_OptionsFontsChanged, &Evt_InterfaceLanguageChanged,
                         &Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged, &Evt_UserManagementStatusChanged,
                         &Evt_DTDStructureHasChanged, &Evt_UserAdded})
        evt->AddHandler(this, zEventFunction(handler));
}

void CSection::Unsubscribe()
{
    for (zcEvent* evt : {&Evt_DeleteIO, &Evt_OptionsLayoutChanged, &Evt_OptionsFontsChanged,
                         &Evt_InterfaceLanguageChanged, &Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged,
                         &Evt_UserManagementStatusChanged, &Evt_DTDStructureHasChanged, &Evt_UserAdded})
        evt->RemoveHandler(this);
}

// The events are sent to every open section window, so those about one document are compared with
// this window's own first. What b points to depends on the event: the IO object for Evt_DeleteIO,
// the DTD for Evt_DTDStructureHasChanged. Events without a branch of their own (logon, logoff,
// privileges, user management) end in OnPrivilegesChanged, and so would a newly subscribed one.
void CSection::OnEvent(zcEvent* evt, void* b)
{
    if (evt == &Evt_DeleteIO) {
        const auto* io = static_cast<const zcIO*>(b);
        if (io && io->GetDoc() == m_pDoc)
            OnIODelete();
    } else if (evt == &Evt_OptionsLayoutChanged)
        UpdateLayout();
    else if (evt == &Evt_OptionsFontsChanged)
        OnFontsChanged();
    else if (evt == &Evt_InterfaceLanguageChanged)
        OnInterfaceLanguageChanged();
    else if (evt == &Evt_DTDStructureHasChanged) {
        if (m_pDoc && b == m_pDoc->GetDTD())
            OnDTDChanged();
    } else if (evt == &Evt_UserAdded) {
        // The per-user conditions follow on the next idle pass.
        m_bRecreateFilterPending = true;
    } else
        OnPrivilegesChanged();
}

// ---- identity and selection

int CSection::GetSectionIndex() const
{
    // Returns -1 without a document or section. Otherwise the section is sought by identity among
    // the document's sections, and a node that is not one of them gives its position among its
    // siblings instead. Callers that index with the result must check its range.
    if (!m_pDoc || !m_pLanguage)
        return -1;
    const int n = m_pDoc->GetNumSections();
    for (int i = 0; i < n; ++i)
        if (m_pDoc->GetSection(static_cast<unsigned>(i)) == m_pLanguage)
            return i;
    return m_pLanguage->FindOurIndex();
}

// A language section gives its name followed by the code in brackets, for example "English [en]",
// or the name alone when the code is empty. Any other section is titled with the document type.
std::wstring CSection::GetSectionTitle() const
{
    if (!m_pLanguage)
        return {};
    if (m_bLanguageSection) {
        const auto* language = static_cast<const zcLanguage*>(m_pLanguage);
        const wchar_t* name = language->GetName();
        std::wstring title = name ? name : L"";
        const std::wstring code = language->GetLanguageCode();
        if (!code.empty())
            title += L" [" + code + L"]";
        return title;
    }
    return m_pDoc ? m_pDoc->GetDocumentType() : std::wstring();
}

int CSection::GetNumEntries() const
{
    if (!m_pLanguage)
        return 0;
    if (m_bLanguageSection)
        return static_cast<const zcLanguage*>(m_pLanguage)->GetNumEntries();
    return m_pLanguage->GetNumChildren();
}

// A null entry is passed on as ID 0, which stands for no selection. SaveSelection and
// LoadSelection use 0 in the same sense.
void CSection::SetSelectedEntry(zcEntry* entry, bool refresh)
{
    // Through the entry side: the entry's row is selected and the window follows
    // (OnEntriesSelectionChanged).
    m_pEntries->SetSelectedEntry(entry ? static_cast<unsigned>(entry->GetID()) : 0u, refresh);
    if (refresh)
        RefreshPreview();
}

// Does nothing until both panels exist, as in the reader, which has no notebook. The second panel
// is filled through the first, which is why it is passed along.
void CSection::RebuildAttributes(bool keepScrollPosition)
{
    if (!m_pAttributes1 || !m_pAttributes2)
        return;
    // XLIFF, TMX and XML documents have no entries: the selected node stands for its entry.
    zcNode* entryNode = m_pSelectedEntry;
    if (zIsTMXOrXLIFFOrXMLDocument(m_pDoc) && m_pSelectedNode)
        entryNode = m_pSelectedNode;
    m_pAttributes1->Rebuild(m_pDoc, m_pSelectedNode, entryNode, keepScrollPosition, m_pAttributes2);
}

namespace
{
// Hands the focused window the character Ctrl+<letter> produces (2, 9 or 21); the text fields
// and the XML edit control turn it into their markup around the selection.
void SendStylingKey(int controlCode)
{
    // Without a focused window there is no text to style, so the command has no effect.
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus)
        return;
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = controlCode;
    key.m_uniChar = static_cast<wxChar>(controlCode);
    key.m_controlDown = true;
    key.SetEventObject(focus);
    key.SetId(focus->GetId());
    focus->GetEventHandler()->ProcessEvent(key);
}
} // namespace

// Runs the reference editor and then tidies up in one of three ways: the node was removed because
// it ended up empty, nothing changed, or the references were edited. The before marks let
// zRefEditorClosed put an entry back as it was when a newly made node goes unused.
void CSection::EditCrossReferences(zcReferences* refs, const zcEntryMarks* before)
{
    if (!refs)
        return;
    zcLanguage* listed = m_bLanguageSection ? static_cast<zcLanguage*>(m_pLanguage) : zGetNodeSection(refs);
    const bool changed = zEditCrossReferences(this, listed, refs);
    // Entry and section are looked up now because the node may be deleted when the editor closes.
    // After that refs can no longer be asked where it belongs.
    zcEntry* holder = zGetNodeEntry(refs);
    zcLanguage* holderSection = zGetNodeSection(refs);
    // Left without a reference, the node goes again (a bare arrow otherwise): the tree lets go of
    // its item during the delete; the entry's row and the preview follow without marking the
    // entry again (an unused new node leaves it as it was).
    CLemmaTreeViews views(m_pTree);
    if (zRefEditorClosed(refs, changed, before, &views).bChanged) {
        if (holderSection)
            holderSection->RebuildRefCache(false);
        if (holder)
            m_pEntries->UpdateLemmaListOnEntryChange(holder);
        RefreshControls(true, true, true, true);
        return;
    }
    if (!changed)
        return;
    // The editor marked the entry changed and announced each change; the section's reference
    // cache, the entry's rows, its tree label and the preview follow the edited references now.
    if (zcLanguage* own = zGetNodeSection(refs))
        own->RebuildRefCache(false);
    // The selected entry goes through SelectedEntryHasChanged, while another entry needs only its
    // list rows updated. Both can happen, since the references edited need not belong to the entry
    // shown.
    zcEntry* entry = zGetNodeEntry(refs);
    if (entry && entry == m_pSelectedEntry)
        m_pEntries->SelectedEntryHasChanged(true);
    else if (entry)
        m_pEntries->UpdateLemmaListOnEntryChange(entry);
    if (m_pTree)
        m_pTree->RefreshNodeLabel(refs);
    RefreshControls(true, true, true, true);
}

// The preview gets the first chance to style its own text. When PreviewEditStyling declines, the
// focused field receives the matching control character instead. Italics and underline work the
// same way.
void CSection::DoBold()
{
    if (!PreviewEditStyling("bold"))
        SendStylingKey(2);
}

void CSection::DoItalics()
{
    if (!PreviewEditStyling("italic"))
        SendStylingKey(9);
}

void CSection::DoUnderline()
{
    if (!PreviewEditStyling("underline"))
        SendStylingKey(21);
}

void CSection::OnAttributeEdited(zcNode* node, moID attrID)
{
    // The panel's write marked and announced the entry (as its own, so the panels keep their
    // rows); the rest of the post-edit sequence follows here: rows, preview, the lemma-sign and
    // translation-equivalent rules.
    zcEntry* entry = node ? zGetNodeEntry(node) : nullptr;
    zcElement* elem = node ? node->GetElement() : nullptr;
    // A null node has no entry, so nothing is reported for it. The attribute definition is passed
    // as null when the node has no element or the ID is 0, which tells the entry side that no
    // particular attribute is known.
    if (entry)
        m_pEntries->OnAttributeWritten(entry, node, elem && attrID ? elem->FindAttributeByID(attrID) : nullptr);
    // A node a "(new)" box created gets its row in the shown entry's tree at once.
    if (m_pTree && node && entry && entry == m_pSelectedEntry && !m_pTree->FindItemForNode(node).IsOk())
        RecreateLemmaTree();
    m_bRefreshListRows = true;
    RefreshPreview();
}

void CSection::OnZDSetFocus()
{
    // The section's place among the sections: the index the frame's window lookups use.
    const int index = std::max(GetSectionIndex(), 0);
    zZedraApp()->SetSelectedSection(index);
    moLog("Lang::OnZDSetFocus: %d", zZedraApp()->nSelectedSection);
}

// The selection is saved while the entries still exist, as SaveSelection reads their IDs. The
// destructor cannot do it, since the document may already be going away.
void CSection::OnWindowClosing()
{
    CZDWindow::OnWindowClosing();
    SaveSelection();
}

void CSection::OnDocumentSaved()
{
    m_pEntries->OnDocumentSaved();
}

bool CSection::TakeEntriesSaved()
{
    return m_pEntries->TakeDocumentSaved();
}

void CSection::NotAvailable(const char* method) const
{
    moLog("%s: not available yet", method);
}

// ---- refresh

void CSection::RefreshWindow()
{
    RefreshControls(true, true, false, true);
}

// Each argument asks for one part. Tree, linked list and attributes are rebuilt before the call
// returns, while the preview and the list rows are flagged for SectOnIdle. Several calls within
// one event therefore cost one preview. Parts the window does not have are passed over.
void CSection::RefreshControls(bool recreateTree, bool recreateLinkedView, bool rebuildAttributes, bool refreshPreview)
{
    if (recreateTree && m_pTree)
        RecreateLemmaTree();
    if (recreateLinkedView && m_pLinkedList)
        RecreateBilingualRefs();
    if (rebuildAttributes && m_pAttributes1)
        RebuildAttributes(true);
    if (refreshPreview)
        m_bRefreshPreview = true;
    m_bRefreshListRows = true;
}

// Brings the window to its starting state for the current document. The selection is cleared
// before the list is rebuilt, so no old entry stays selected across the rebuild. Callers that want
// a selection must set it afterwards, as the constructor does with LoadSelection.
void CSection::RefreshEverything()
{
    zcDebugInfo scope("CSection::RefreshEverything");
    zcLog::Log(L"CSection::RefreshEverything");
    zcLog::LogStr("RefreshEverything:SetSelectedEntry");
    moLog("CSection::SetSelectedEntry(%d)", 0);
    SetSelectedEntry(nullptr, false);
    zcLog::LogStr("RefreshEverything:SetSelectedEntry:Done");
    zcLog::LogStr("RefreshEverything:RebuildLemmaList");
    m_pEntries->RebuildLemmaList();
    zcLog::LogStr("RefreshEverything:RebuildLemmaList:Done");
    // Nothing in the window shows the reference cache: it is only marked for a rebuild from the
    // tree, which its next user (RebuildRefCache(false)) makes.
    if (m_bLanguageSection)
        static_cast<zcLanguage*>(m_pLanguage)->m_bRebuildRefCache = true;
    m_bRefreshPreview = true;
    m_bRefreshListRows = true;
    // BuiltFilterPanel is used instead of GetFilterPanel so that a refresh does not create the F5
    // page's controls before someone needs them.
    if (CFilter* panel = BuiltFilterPanel())
        panel->UpdateFilterControls();
}

// Carries out the work other methods put off by setting flags. The order matters: saves and filter
// changes come before the attributes, and the preview and word count come last, when the selection
// and list are settled. The nesting counter is raised after the early return and lowered at the
// end, so a return added in between would leave it raised and trip the destructor's assertion.
void CSection::SectOnIdle(wxIdleEvent& event)
{
    event.Skip();
    // A progress dialog of a filter being applied lets events through: the list is half built
    // and the conditions are in use until the work ends.
    if (m_bFilterWorkRunning)
        return;
    zcDebugInfo scope("SectOnIdle");
    ++m_nDebugInOnIdle;
    // The entry is selected anew only if it is still the selected one. The remembered pointer is
    // compared but not read, so an entry that went away in the meantime does no damage here.
    if (m_pEntryToReselect) {
        if (m_pEntryToReselect == m_pSelectedEntry)
            SetSelectedEntry(m_pSelectedEntry, true);
        m_pEntryToReselect = nullptr;
    }
    m_pEntries->HandlePendingSave();
    // The flag is cleared before the work, so a request raised while RecreateFilter runs is kept
    // for the next pass. The attribute rebuild below does the same.
    if (m_bRecreateFilterPending) {
        m_bRecreateFilterPending = false;
        RecreateFilter();
    }
    if (m_bAsyncRebuildAttributes) {
        zcLog::LogStr("DoAsyncRebuildAttributes");
        m_bAsyncRebuildAttributes = false;
        RebuildAttributes(true);
        zcLog::LogStr("DoAsyncRebuildAttributes:Done");
    }
    if (m_pLanguage) {
        const zsFirstIdleStep first = zTakeSectionFirstIdleStep(m_pDoc->GetNumSections());
        if (first.bTakeFocus && !AnotherWindowIsShown(wxGetTopLevelParent(this)))
            SetFocus();
        if (first.bActive && m_pEntryList->GetItemCount() > 0)
            m_pEntryList->RefreshItems(0, m_pEntryList->GetItemCount() - 1);
        // The count is tested because the last row is given as count minus one, which would be -1
        // for an empty list.
        if (m_bRefreshListRows) {
            if (m_pEntryList->GetItemCount() > 0)
                m_pEntryList->RefreshItems(0, m_pEntryList->GetItemCount() - 1);
            m_bRefreshListRows = false;
        }
#ifndef ZD_READER
        if (m_pCorpusManager) {
            m_pCorpusManager->ProcessFinishedConversions();
            // Searches made before a document became readable lack its matches: the same query
            // searches again.
            if (m_bCorpusCopiesArrived && m_pCorpus)
                m_pCorpus->ClearSearches();
            m_bCorpusCopiesArrived = false;
        }
        if (m_pCorpusSearch) {
            // UpdateLayout sets this flag on each layout, so while a window is being resized the
            // columns are fitted here and not for every size event.
            if (m_bResizeCorpusGrid)
                m_pCorpusSearch->ResizeColumns();
            // The automatic search follows the entry list's selection.
            if (m_pSelectedEntry != m_pCorpusReportedEntry) {
                // The selection is remembered even when it is empty. Going from entry A to none
                // and back to A therefore sets the query for A again, while idle passes with an
                // unchanged selection do nothing.
                m_pCorpusReportedEntry = m_pSelectedEntry;
                if (m_pSelectedEntry) {
                    const wchar_t* lemma = m_pSelectedEntry->GetLemmaSign();
                    m_pCorpusSearch->SetSearchQuery(lemma ? lemma : L"", m_pSelectedEntry);
                }
            }
        }
#endif
        m_bResizeCorpusGrid = false;
        if (m_bRefreshPreview) {
            // A page the user asked for stays until the selection changes.
            if (m_pPreview && !m_bShowingAskedPage)
                BuildPreviewPage();
            m_bRefreshPreview = false;
        }
        // -1 means there is no count to show. m_bRecountWords is left alone in that case, so a
        // pending recount is made once an entry is selected and the option is on.
        if (!g_Options.m_bShowWordCount || !m_pSelectedEntry) {
            m_nWordCount = -1;
        } else if (m_bRecountWords) {
            zcDebugInfo count("SecWordCount");
            m_nWordCount = static_cast<int>(zCountWords(GetEntryAsText(m_pSelectedEntry)));
            m_bRecountWords = false;
        }
    }
    --m_nDebugInOnIdle;
}

// ---- layout

void CSection::OnSize(wxSizeEvent& event)
{
    UpdateLayout();
    event.Skip();
}

// Gathers the window's measures, lets zLayoutSection work out the rectangles and places the panes.
// It is called for size changes, drags and option changes alike, so it must work with any pane
// missing.
void CSection::UpdateLayout()
{
    CFrameWindow* frame = zGetFrame();
    zsSectionLayoutInput in;
    const wxSize client = GetClientSize();
    in.nClientWidth = client.GetWidth();
    in.nClientHeight = client.GetHeight();
    // Without a frame the window's own width stands in for the frame's.
    in.nFrameWidth = frame ? frame->GetSize().GetWidth() : GetSize().GetWidth();
    in.nSidePanelWidth = m_nSidePanelWidth;
    in.dPreviewWidth = m_dPreviewWidth;
    in.dEditPanelsHeight = m_dEditPanelsHeight;
    in.bPreviewBeside = zSectionPreviewBeside(zGetNumWindows(), frame && frame->HasTabs());
    in.bTree = m_pTree != nullptr;
    in.bTitleBar = m_pTreeTitlePanel != nullptr;
    in.nTitleHeight = m_pTreeTitlePanel ? m_pTreeTitlePanel->GetBestSize().GetHeight() : 0;
    in.bWideToolsWindow = g_Options.m_bWideToolsWindow;
    // The preview page is rebuilt when the preview moves between beside and below. The first
    // layout is excluded by m_bLayoutDone, because there is no earlier arrangement to compare
    // with.
    if (m_bLayoutDone && in.bPreviewBeside != m_bPreviewBeside)
        m_bRefreshPreview = true;
    m_bPreviewBeside = in.bPreviewBeside;
    m_bLayoutDone = true;

    const zsSectionLayout out = zLayoutSection(in);
    // The list panel's columns are narrower when the tools span the window's width.
    if (m_pAttributes2)
        m_pAttributes2->SetWideToolsLayout(in.bPreviewBeside && in.bWideToolsWindow && m_pSashEditPanels);
    // The calculated sizes are taken back into the fields, so later drags and layouts start from
    // what is on screen. The options are not written here; that happens in the drag code.
    m_nSidePanelWidth = out.nSidePanelWidth;
    m_dPreviewWidth = out.dPreviewWidth;
    m_dEditPanelsHeight = out.dEditPanelsHeight;
    auto place = [](wxWindow* w, const zsWindowRect& r) {
        if (w)
            w->SetSize(r.x, r.y, r.width, r.height, wxSIZE_USE_EXISTING);
    };
    place(m_pSashSidePanel, out.side);
    if (m_pSashEditPanels) {
        place(m_pTree, out.tree);
        place(m_pTreeTitlePanel, out.title);
        place(m_pSashEditPanels, out.tools);
        place(m_pSashPreview, out.preview);
    } else {
        // The reader: the preview takes all the width right of the side panel.
        const int width = std::max(in.nClientWidth, 320) - out.side.width;
        place(m_pSashPreview, zsWindowRect{out.side.width, 0, width, out.side.height});
    }
    m_bResizeCorpusGrid = true;
}

void CSection::SetSidePanelWidth(unsigned width)
{
    // The cap at 2 to the power of 30 keeps the conversion to int from turning a very large
    // unsigned value negative. zSidePanelWidthFromDrag then makes it a permitted width, which is
    // the one stored.
    m_nSidePanelWidth = zSidePanelWidthFromDrag(static_cast<int>(std::min(width, 1u << 30)));
    zGetOptions()->SetInt(kLayoutPath, L"SidePanelWidth", static_cast<int>(m_nSidePanelWidth));
}

void CSection::OnSashEvent(wxSashEvent& event)
{
    // A drag that ended outside the permitted range leaves sizes and options unchanged.
    if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE)
        return;
    const wxRect dragged = event.GetDragRect();
    const wxSize client = GetClientSize();
    switch (event.GetId()) {
    case ID_SASH_PREVIEW:
        // The preview's width is stored only while it stands beside the tools. The drag functions
        // can also return no value, and then the earlier size stays. The closing UpdateLayout puts
        // the sash back in place in either case.
        if (m_bPreviewBeside) {
            if (auto f = zPreviewWidthFromDrag(dragged.GetWidth(), client.GetWidth(), m_nSidePanelWidth)) {
                m_dPreviewWidth = *f;
                zGetOptions()->SetDouble(kLayoutPath, L"PreviewWidth", *f);
            }
        }
        break;
    case ID_SASH_SIDE:
        // The width is raised to at least 0 before the conversion to unsigned; a negative one
        // would otherwise become enormous.
        SetSidePanelWidth(static_cast<unsigned>(std::max(dragged.GetWidth(), 0)));
        break;
    case ID_SASH_EDIT:
        // Only the option is written here. m_dEditPanelsHeight takes the new value in
        // OnOptionChanged, which reads it back when the options announce the change.
        if (auto f = zEditPanelsHeightFromDrag(dragged.GetHeight(), client.GetHeight(), m_bPreviewBeside, m_pTree != nullptr))
            zGetOptions()->SetDouble(kLayoutPath, L"EditPanelsHeight", *f);
        break;
    default: break;
    }
    UpdateLayout();
}

// ---- reactions to settings

void CSection::ApplySettingsChange_AttributesWindow()
{
    if (m_pAttributes1)
        m_pAttributes1->LoadF1Settings(m_pDoc);
    // The F1 settings must be loaded before this, since the attribute panels are rebuilt from
    // them. The preview does not depend on them and is left as it is.
    RefreshControls(true, true, true, false);
}

void CSection::ApplySettingsChange_Preview()
{
    ReinitializePreviewArea();
}

void CSection::ApplySettingsChange_TreeView()
{
    if (m_pTree)
        m_pTree->ReinitTreeView();
    RefreshControls(true, true, true, true);
}

void CSection::OnFontsChanged()
{
    const SUIConfigItem item = g_Options.GetUIConfig(UI_ID_SECTIONWINDOW_ENTRYLIST);
    // The configured size is rounded to whole points: 9.6 becomes 10 and 9.4 becomes 9. A size of
    // 0 or less means none is set, and the system's normal font size is used.
    const int points = item.fSize > 0 ? static_cast<int>(item.fSize + 0.5f) : wxNORMAL_FONT->GetPointSize();
    const wxFont font(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, item.sFont);
    for (wxWindow* list : {static_cast<wxWindow*>(m_pEntryList), static_cast<wxWindow*>(m_pLinkedList),
                           static_cast<wxWindow*>(m_pRecentList)})
        if (list)
            list->SetFont(font);
}

void CSection::OnInterfaceLanguageChanged()
{
    if (m_pNotebook)
        for (int i = 0; i < 5 && static_cast<size_t>(i) < m_pNotebook->GetPageCount(); ++i)
            m_pNotebook->SetPageText(static_cast<size_t>(i), TabCaption(i));
    if (m_pDeleteButton)
        m_pDeleteButton->SetLabel(ButtonCaption("SECTION_ENTRY_DELETE"));
    if (m_pNewButton)
        m_pNewButton->SetLabel(ButtonCaption("SECTION_ENTRY_NEW"));
    if (m_pReverseButton)
        m_pReverseButton->SetLabel(ButtonCaption("SECTION_ENTRY_REVERSE"));
    if (m_pSidePanel)
        m_pSidePanel->Layout();
}

void CSection::OnOptionChanged(const zcProperty& property, const std::wstring& value)
{
    // Both paths are normalised, so differences in how a path is written do not hide a change to
    // this group. Changes to other groups are ignored.
    if (zcProperties::NormalisePath(property.GetPath()) != zcProperties::NormalisePath(kLayoutPath))
        return;
    const std::wstring& key = property.GetName();
    if (key == L"SidePanelWidth") {
        // A text that gives no usable width yields no value, and the panel keeps its present one.
        if (auto width = zSidePanelWidthFromOption(value)) {
            m_nSidePanelWidth = *width;
            UpdateLayout();
        }
    } else if (key == L"PreviewWidth") {
        // The fraction is read back from the options as a number, not parsed from the text passed
        // in, and is clamped before the layout uses it.
        m_dPreviewWidth = zClampSectionFraction(zGetOptions()->GetDouble(kLayoutPath, L"PreviewWidth", 0.55));
        UpdateLayout();
    } else if (key == L"EditPanelsHeight") {
        m_dEditPanelsHeight = zClampSectionFraction(zGetOptions()->GetDouble(kLayoutPath, L"EditPanelsHeight", 0.6));
        UpdateLayout();
    }
}

void CSection::OnPrivilegesChanged()
{
    UpdateEntryButtons();
    m_bAsyncRebuildAttributes = true;
}

// Combines the selection with the user's rights. Deleting and reversing act on the selected entry,
// so they need one; reversing also needs the right to edit and to add, while a new entry needs the
// right to add alone.
void CSection::UpdateEntryButtons()
{
    const bool selected = m_pSelectedEntry != nullptr;
    if (m_pNewButton)
        m_pNewButton->Enable(zUserCanAddEntries(m_pDoc));
    if (m_pDeleteButton)
        m_pDeleteButton->Enable(selected && zUserCanDeleteEntries(m_pDoc));
    if (m_pReverseButton)
        m_pReverseButton->Enable(selected && zUserCanEditEntries(m_pDoc) && zUserCanAddEntries(m_pDoc));
    if (m_pAttributes1)
        m_pAttributes1->EnableIncompleteCheckBox(selected && zUserCanEditEntries(m_pDoc));
}

void CSection::OnDTDChanged()
{
    zcLog::LogStr("CSection::OnDTDChanged");
    // Some structure fields announce a change per keystroke: one rebuild on the next idle pass.
    m_bRecreateFilterPending = true;
}

void CSection::OnPropertiesEdited()
{
    if (m_pPreviewArea)
        m_pPreviewArea->OnDocumentPropertiesChanged();
    RefreshControls(true, true, false, true);
    ShowDefaultPreviewPage();
}

// ---- notebook and commands

wxWindow* CSection::GetTabPage(int index) const
{
    // Null for an index out of range, including the -1 a notebook gives for no selection, and for
    // F7 while there is no XML editor. Callers take null as nothing to do.
    return index >= 0 && index < 7 ? m_apTabPages[static_cast<size_t>(index)] : nullptr;
}

// Makes the controls of the F4 or F5 page once; for other pages, and for one already built, it
// returns without doing anything. The filter page needs Init first, because the list and control
// updates after it fill what Init creates.
void CSection::BuildTabPage(int index)
{
    wxWindow* page = GetTabPage(index);
    if (!page)
        return;
    if (page == m_pFormatPanel && !m_pFormatPanel->IsBuilt()) {
        m_pFormatPanel->Build();
    } else if (page == m_pFilterPanel && !m_pFilterPanel->HasControls()) {
        m_pFilterPanel->Init();
        m_pFilterPanel->RebuildFilterConditionsListUI();
        m_pFilterPanel->UpdateFilterControls();
    } else {
        return;
    }
    // A page shown already has its size: its new controls are laid out in it now.
    page->SendSizeEvent();
}

// Index 4 is the F5 page. The caller gets a panel whose controls exist, even if the user has not
// opened the tab. Use BuiltFilterPanel where a panel not yet built can be left alone.
CFilter* CSection::GetFilterPanel()
{
    if (m_pFilterPanel)
        BuildTabPage(4);
    return m_pFilterPanel;
}

CFilter* CSection::BuiltFilterPanel() const
{
    return m_pFilterPanel && m_pFilterPanel->HasControls() ? m_pFilterPanel : nullptr;
}

CFormat* CSection::GetFormatPanel()
{
    if (m_pFormatPanel)
        BuildTabPage(3);
    return m_pFormatPanel;
}

// With focus set, the page is selected and the keyboard goes to the notebook. Otherwise the page
// changes and the focus stays where the user was typing. A page that is not in the notebook is
// ignored.
void CSection::SetSelectedTab(wxWindow* page, bool focus)
{
    if (!m_pNotebook || !page)
        return;
    const int index = m_pNotebook->FindPage(page);
    if (index == wxNOT_FOUND)
        return;
    if (focus) {
        m_pNotebook->SetSelection(static_cast<size_t>(index));
        m_pNotebook->SetFocus();
        return;
    }
    if (m_pNotebook->GetSelection() == index)
        return;
    // Changing the page can move the focus into the new one, so the window that had it is
    // remembered and gets it back if it lost it.
    wxWindow* had = wxWindow::FindFocus();
    m_pNotebook->SetSelection(static_cast<size_t>(index));
    if (had && wxWindow::FindFocus() != had)
        had->SetFocus();
}

namespace
{
/// The F7 control asks before a key changes its text: the selected entry must be modifiable.
bool XMLF7_OnAttemptEditCallback(wxWindow*, void* data)
{
    zcDebugInfo scope("XMLF7_OnAttemptEditCallback");
    auto* section = static_cast<CSection*>(data);
    zcEntry* entry = section->GetSelectedEntry();
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    // Returning true lets the key change the text. On a refusal the status says what became of the
    // entry, and the window is brought up to date with it before the key is turned down.
    if (zRequestModify(entry, status, false, nullptr))
        return true;
    section->UpdateSectionUIIfEntryChanged(entry, status);
    return false;
}
} // namespace

// Makes the F7 tab match ShouldEnableXML_F7: it is added when wanted and missing, and removed when
// present and no longer wanted. A repeated call with nothing changed does nothing, so it can
// follow any change of settings.
void CSection::SetupXMLEditControl(bool bringToFront)
{
    zcDebugInfo scope("CSection::SetupXMLEditControl");
    if (!m_pNotebook)
        return;
    if (ShouldEnableXML_F7() && !m_pXMLEditor) {
        zcLog::LogStr("SetupXMLEditControl: Creating tab");
        m_pXMLEditor = new ZDXMLEditor(m_pNotebook, wxID_ANY, m_pDoc, false, false, true, &UI_ID_DEFAULT,
                                       wxDefaultPosition, wxSize(400, 400), wxBORDER_NONE);
        // The toolkit keeps a size given at creation as the smallest size it asks for, and a
        // notebook lays out every page at least as large as its largest page asks: with 400 x 400
        // kept, every page of a lower notebook would run past its bottom edge, out of sight and
        // out of the mouse's reach. The notebook sizes the page; it asks only for its best size.
        m_pXMLEditor->SetInitialSize(wxDefaultSize);
        m_apTabPages[6] = m_pXMLEditor;
        m_pXMLEditor->SetRequestModifyCallback(&XMLF7_OnAttemptEditCallback, this);
        // The six fixed pages are already in the notebook, so this one gets index 6, the index
        // used for its image, its slot and its later removal.
        m_pNotebook->AddPage(m_pXMLEditor, TabCaption(6), bringToFront, 6);
    } else if (!ShouldEnableXML_F7() && m_pXMLEditor) {
        zcLog::LogStr("SetupXMLEditControl: Deleting tab");
        // DeletePage destroys the editor window as well, so both pointers to it are cleared right
        // after.
        m_pNotebook->DeletePage(6);
        m_pXMLEditor = nullptr;
        m_apTabPages[6] = nullptr;
    }
    zcLog::LogStr("SetupXMLEditControl: Done");
}

void CSection::UpdateSectionUIIfEntryChanged(zcEntry* entry, int status)
{
    m_pEntries->UpdateSectionUIIfEntryChanged(entry, status);
}

// The page index is the command's distance from ID_TAB_F1, for example 11811 - 11809 = 2 for F3.
// F1 moves the focus to the notebook; the other keys leave it, and the search and corpus pages are
// then told they were selected so that they can arrange their own input.
void CSection::OnNotebookPage(wxCommandEvent& event)
{
    if (!m_pNotebook)
        return;
    const int tab = event.GetId() - ID_TAB_F1;
    wxWindow* page = GetTabPage(tab);
    if (!page)
        return;  // F7 without an XML editor does nothing
    SetSelectedTab(page, tab == 0);
    if (tab == 2)
        m_pSearchPanel->OnSelected();
#ifndef ZD_READER
    else if (tab == 5 && m_pCorpusSearch)
        m_pCorpusSearch->OnSelected();
#endif
}

void CSection::OnNotebookPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Page events travel up from child windows, so a notebook inside one of the pages would arrive
    // here too. Its page numbers have nothing to do with the function keys.
    if (event.GetEventObject() != m_pNotebook)
        return;
    moLog("Section %d: tab F%d selected", GetSectionIndex(), event.GetSelection() + 1);
    BuildTabPage(event.GetSelection());
    if (m_pSearchPanel && event.GetSelection() >= 0 &&
        m_pNotebook->GetPage(static_cast<size_t>(event.GetSelection())) == m_pSearchPanel)
        m_pSearchPanel->GetResultsView();  // the search tab shows its results view from now on
}

// OnEntryCommandButton returns false for a command it does not carry out, and the user then gets
// the notice in the status bar.
void CSection::OnEntryButton(wxCommandEvent& event)
{
    if (!OnEntryCommandButton(event.GetId()))
        OnNotAvailableCommand(event);
}

void CSection::OnNotAvailableCommand(wxCommandEvent& event)
{
    const char* name = PendingCommandName(event.GetId());
    NotAvailable(name);
    if (CFrameWindow* frame = zGetFrame())
        frame->SetStatusNotice(wxString::Format("%s: not available yet", name), 3000);
}

// Finds a side panel button by name. Null is returned for an unknown name and also for a button
// this window was made without, such as "entry/reverse" when the document does not have two
// sections.
wxWindow* CSection::GetSideControl(const char* name) const
{
    const std::string n(name);
    if (n == "entry/new")
        return m_pNewButton;
    if (n == "entry/delete")
        return m_pDeleteButton;
    if (n == "entry/reverse")
        return m_pReverseButton;
    return nullptr;
}

// ---- per-section settings

void CSection::OnIODelete()
{
    zcLog::LogStr("CSection::OnIODelete");
    SaveSelection();
}

// Writes the selected entry's ID and the IDs of the recent list in row order to the section's
// settings group. It reads the entries themselves, so it must run while they are alive: on closing
// the window and on Evt_DeleteIO. Without a settings path nothing is written.
void CSection::SaveSelection()
{
    zcLog::LogStr("CSection::SaveSelection");
    std::wstring path;
    if (!zGetSectionSettingsPath(path, m_pLanguage))
        return;
    zcSectionSettingsGroup group(g_pConfig, path);
    std::vector<uint32_t> recent;
    if (m_pRecentList)
        for (long row = 0; row < m_pRecentList->GetItemCount(); ++row) {
            // Each row carries its entry's pointer as item data. A row without one is saved as 0,
            // which keeps the other rows in order.
            auto* entry = reinterpret_cast<zcEntry*>(m_pRecentList->GetItemData(row));
            recent.push_back(entry ? static_cast<uint32_t>(entry->GetID()) : 0u);
        }
    group.WriteString(L"Selected", zFormatSelectedEntryID(m_pSelectedEntry ? static_cast<uint32_t>(m_pSelectedEntry->GetID()) : 0u));
    group.WriteString(L"MRU", zJoinRecentEntryIDs(recent));
}

void CSection::LoadSelection()
{
    zcLog::LogStr("CSection::LoadSelection");
    zcStopWatch watch;
    std::wstring path;
    if (!zGetSectionSettingsPath(path, m_pLanguage))
        return;
    const zcSectionSettingsGroup group(g_pConfig, path);
    const uint32_t selected = zParseSelectedEntryID(group.ReadString(L"Selected"));
    const std::wstring recent = group.ReadString(L"MRU");
    // Entries are looked up by ID in a language, so other kinds of section have no selection to
    // restore.
    if (!m_bLanguageSection)
        return;
    auto* language = static_cast<zcLanguage*>(m_pLanguage);
    std::vector<zcEntry*> entries;
    // IDs whose entries no longer exist are dropped. The rest keep their saved order in the recent
    // list.
    for (uint32_t id : zSplitRecentEntryIDs(recent))
        if (zcEntry* entry = language->FindEntryByID(id))
            entries.push_back(entry);
    m_pEntries->SetRecentEntries(entries);
    // 0 means nothing was selected. An ID that is no longer found leaves the window without a
    // selection.
    if (selected)
        if (zcEntry* entry = language->FindEntryByID(selected))
            SetSelectedEntry(entry, true);
    moLog("LoadSelection: %d ms [Load time]", static_cast<int>(watch.GetTime()));
}

#ifndef ZD_READER
// Shows the corpus tab and searches for the text. Returns false when the window has no corpus
// panel, so the caller can tell that no search was started.
bool CSection::CorpusSearchFor(const std::wstring& text)
{
    if (!m_pCorpusSearch)
        return false;
    SetSelectedTab(m_pCorpusSearch, true);
    m_pCorpusSearch->StartSearch(text);
    return true;
}

// Searches the corpus for the selected entry's lemma sign and leaves the current tab as it is,
// unlike CorpusSearchFor. An entry without a lemma sign gives an empty search text.
void CSection::DoCorpusSearch()
{
    if (!m_pSelectedEntry || !m_pCorpusSearch)
        return;
    const wchar_t* lemma = m_pSelectedEntry->GetLemmaSign();
    m_pCorpusSearch->StartSearch(lemma ? lemma : L"");
}

void CSection::SelectCorpusExample(zcNode* node)
{
    if (node)
        TreeHostSetSelectedNode(node);
}
#endif
