/*
 * The panel runs searches from its toolbar, writes the results as an HTML page and acts on the
 * links clicked in it. A click comes back through a callback, is parsed, and is either answered
 * from the stored results or, for a command link, checked and passed to the search interface.
 * Results, arrow values and command links belong to the page shown and are renewed together.
 * Matches hold plain pointers into documents, so everything stored is dropped when the searched
 * document is deleted, and tagging works only on entries still known to be alive.
 */
#include "editor/search/panelmultidocsearch_ui.h"

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/messages/messagebox.h"
#include "Shared/textcommands/textcommands.h"
#include "Shared/textcommands/textcommands_ui.h"
#include "editor/control/programevents.h"
#include "editor/search/multidocentries.h"
#include "editor/search/multidocmanager.h"
#include "editor/search/multidoclinks.h"
#include "editor/search/multidocsearch.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/hex.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{
// Bridges the HTML window's plain function callback to the panel. False, also given for a missing
// owner or address, means the link was not handled.
bool LinkCallback(void* owner, const wchar_t* url)
{
    return owner && url && static_cast<CPanelMultiDocumentManagerSearch*>(owner)->OnLinkClicked(url);
}

/// Tags or untags the entries in their section windows.
void TagEntries(const std::vector<zcNode*>& entries, bool tag)
{
    CFrameWindow* frame = zGetFrame();
    if (!frame)
        return;
    wxBusyCursor busy;
    // An entry without a section window gives null in the cast and is skipped, so part of the
    // entries can be tagged while others are left alone.
    for (zcNode* entry : entries)
        if (auto* section = dynamic_cast<CSection*>(frame->FindSectionWindowForNode(entry))) {
            tag ? section->Tag(entry) : section->Untag(entry);
            section->RefreshPreview();
            section->Refresh();
        }
}

/// One user filter per section window holding some of the entries; other windows keep theirs.
void QuickFilter(const std::vector<zcNode*>& entries)
{
    wxBusyCursor busy;
    // The window list is walked by number until the lookup gives null. Windows that are not
    // sections, or whose language is not a zcLanguage, are passed over.
    for (unsigned n = 0; CZDWindow* window = zGetWindowOfKind(n, 0); ++n) {
        auto* section = dynamic_cast<CSection*>(window);
        auto* language = section ? dynamic_cast<zcLanguage*>(section->GetLanguage()) : nullptr;
        if (!language)
            continue;
        std::set<moID> ids;
        // The filter works on IDs, but an ID alone does not show that the entry belongs to this
        // language. Comparing the pointer found with the entry itself settles that, so an equal ID
        // in another language adds nothing.
        for (zcNode* entry : entries)
            if (language->FindEntryByID(entry->GetID()) == entry)
                ids.insert(entry->GetID());
        if (!ids.empty())
            section->AddTemporaryUserFilter(std::make_unique<zcFilterEntrySetID>(std::move(ids)));
    }
}
} // namespace

// ---- the search interface ------------------------------------------------------------------------

std::vector<zcNode*> zcSearchInterface::LiveMainEntries() const
{
    std::vector<zcNode*> out;
    // The matches are of use only while the document they came from is still the open one; after a
    // switch to another document the list comes out empty.
    if (!pMainDoc || pMainDoc != g_pDoc)
        return out;
    // The pointers in aMatches are not followed here, only compared, and an entry is returned only
    // if the watched set still holds it. Callers do follow the pointers, so they must take entries
    // from here and not from aMatches.
    for (const zsMatchInfo& m : aMatches)
        if (m.pDoc == pMainDoc && m.pEntry && mainEntries.NodeInSet(m.pEntry))
            out.push_back(m.pEntry);
    return out;
}

bool zcSearchInterface::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    // The string form only converts its arguments and relies on ICallMethodNew for the work.
    std::vector<zcVariant> variants(args.begin(), args.end());
    return ICallMethodNew(method, variants).GetBool();
}

zcVariant zcSearchInterface::ICallMethodNew(const char* method, const std::vector<zcVariant>&)
{
    // A null name becomes an empty one. Unknown names do nothing but still give true, so the
    // result does not tell whether a method was found.
    const std::string name = method ? method : "";
    moLog("zcSearchInterface:%s", name.c_str());
    if (name == "TagAllMatches" || name == "UntagAllMatches")
        TagEntries(LiveMainEntries(), name == "TagAllMatches");
    else if (name == "QuickFilterMatches")
        QuickFilter(LiveMainEntries());
    return zcVariant(true);
}

// ---- the panel -----------------------------------------------------------------------------------

CPanelMultiDocumentManagerSearch::CPanelMultiDocumentManagerSearch(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER)
{
    moLog("CPanelMultiDocumentManagerSearch::CPanelMultiDocumentManagerSearch");
    Init();
    // Registered after Init, once the controls exist. The destructor takes the handler off again
    // before it destroys the HTML window; otherwise a later deletion of a document would call into
    // a dead panel.
    Evt_DeleteDoc.AddHandler(this, &CPanelMultiDocumentManagerSearch::OnDocumentDeleted);
}

CPanelMultiDocumentManagerSearch::~CPanelMultiDocumentManagerSearch()
{
    moLog("CPanelMultiDocumentManagerSearch::~CPanelMultiDocumentManagerSearch");
    Evt_DeleteDoc.RemoveHandler(this);
    DeleteHTMLWindow(&m_pHtml);
    moLog("CPanelMultiDocumentManagerSearch::Done");
}

void CPanelMultiDocumentManagerSearch::Init()
{
    auto* toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_TEXT);
    m_pSearch = new wxSearchCtrl(toolbar, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                                 wxTE_PROCESS_ENTER | wxTE_NOHIDESEL);
    m_pSearch->ShowCancelButton(true);
    m_pSearch->SetName("search_text");
    toolbar->AddControl(m_pSearch, wxEmptyString);
    m_Controls.Add(L"search_text", m_pSearch);
    // Enter and the search button send different events; both lead to the same handler.
    m_pSearch->Bind(wxEVT_TEXT_ENTER, &CPanelMultiDocumentManagerSearch::OnSearch, this);
    m_pSearch->Bind(wxEVT_SEARCH, &CPanelMultiDocumentManagerSearch::OnSearch, this);

    auto* menu = new wxMenu;
    m_nPartialItemID = wxWindow::NewControlId();
    menu->AppendCheckItem(m_nPartialItemID, "Partial term matches (zdTerm;XLIFF;TBX)", wxEmptyString);
    // The starting state comes from the manager, whose options outlive the panel, so a panel
    // opened later shows the setting last chosen.
    menu->Check(m_nPartialItemID, zGetMultiDocumentManager().GetSearchOptions().bPartialTermMatches);
    m_pSearch->SetMenu(menu);
    menu->Bind(wxEVT_MENU, &CPanelMultiDocumentManagerSearch::OnSearchMenu, this);

    toolbar->AddSeparator();
    m_nShowAllID = wxWindow::NewControlId();
    const std::wstring icon = g_sAppDataPath + L"/Images/Toolbar/32/Search.png";
    wxBitmap bitmap;
    // Two fallbacks in one: a missing file leaves the bitmap empty and an unreadable one leaves it
    // invalid, and either way the stock search picture is used.
    if (zFileExists(icon))
        bitmap.LoadFile(icon, wxBITMAP_TYPE_PNG);
    if (!bitmap.IsOk())
        bitmap = wxArtProvider::GetBitmap(wxART_FIND, wxART_TOOLBAR);
    toolbar->AddTool(m_nShowAllID, "dds", bitmap, "Show all entries in selected document(s)");
    toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { ShowAll(); }, m_nShowAllID);
    toolbar->Realize();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(toolbar, 0, wxLEFT | wxRIGHT | wxEXPAND, 0);
    // The panel pointer given as owner is what LinkCallback casts back, so it has to be a pointer
    // to this class.
    m_pHtml = CreateHTMLWindow(this, this, &LinkCallback, this, -1);
    // Without an HTML window the panel is laid out with its toolbar alone; ShowPage makes the same
    // test before it sends a page.
    if (m_pHtml && m_pHtml->GetWindow())
        sizer->Add(m_pHtml->GetWindow(), 1, wxEXPAND);
    SetSizer(sizer);
}

void CPanelMultiDocumentManagerSearch::OnSearch(wxCommandEvent& event)
{
    moLog("CPanelMultiDocumentManagerSearch::OnSearch");
    DoSearch(event.GetString().ToStdWstring());
}

void CPanelMultiDocumentManagerSearch::OnSearchMenu(wxCommandEvent& event)
{
    moLog("CPanelMultiDocumentManagerSearch::OnSearchMenu");
    if (event.GetId() != m_nPartialItemID)
        return;
    CSearchOptions& options = zGetMultiDocumentManager().GetSearchOptions();
    // The stored option is flipped and the check mark is then set from it, so the two agree
    // whatever the menu did to the mark by itself.
    options.bPartialTermMatches = !options.bPartialTermMatches;
    if (wxMenu* menu = m_pSearch->GetMenu())
        menu->Check(m_nPartialItemID, options.bPartialTermMatches);
    // The page shown was made with the old setting, so the last search is run again. With no
    // search yet, there is nothing to renew.
    if (!m_sLastSearch.empty())
        DoSearch(m_sLastSearch);
}

void CPanelMultiDocumentManagerSearch::DoSearch(const std::wstring& text)
{
    moLog("CPanelMultiDocumentManagerSearch::DoSearch");
    wxBusyCursor busy;
    // The menu handler passes m_sLastSearch itself as the text; assigning it to itself leaves it
    // unchanged.
    m_sLastSearch = text;
    CMultiDocumentManager& manager = zGetMultiDocumentManager();
    zRunMultiDocSearch(g_pDoc, manager, text, m_Results, manager.GetSearchOptions());
    m_pResultsMainDoc = g_pDoc;
    // The interface's copy, with the open document's entries watched.
    m_SearchInterface.aMatches = m_Results.aMatches;
    m_SearchInterface.pMainDoc = g_pDoc;
    // Emptied first, so entries of the previous search do not count as live matches of this one.
    m_SearchInterface.mainEntries.Clear();
    for (const zsMatchInfo& m : m_Results.aMatches)
        if (m.pDoc && m.pDoc == g_pDoc && m.pEntry)
            m_SearchInterface.mainEntries.AddNode(m.pEntry);
    ShowPage(text, &manager.GetSearchOptions(), true);
}

void CPanelMultiDocumentManagerSearch::ShowAll()
{
    moLog("CPanelMultiDocumentManagerSearch::ShowAll");
    wxBusyCursor busy;
    zShowAllSideDocuments(zGetMultiDocumentManager(), m_Results);
    // The list now comes from side documents alone, so it does not depend on the open document.
    m_pResultsMainDoc = nullptr;
    ShowPage(L"", nullptr, true);
}

void CPanelMultiDocumentManagerSearch::ShowPage(const std::wstring& text, const CSearchOptions* options, bool links)
{
    CMultiDocumentManager& manager = zGetMultiDocumentManager();
    // Has to come before any MakeLink call, as it voids the links made so far. The arrow values
    // are cleared with it, so the indexes of the new page start at 0 again.
    m_Links.NewPage();
    m_aArrowValues.clear();
    const std::string self = zToUTF8(zHandleToString(m_SearchInterface.GetHandle()));
    zsResultsPageParts parts;
    if (links) {
        parts.sTagAllHref = m_Links.MakeLink(self, "TagAllMatches");
        parts.sUntagAllHref = m_Links.MakeLink(self, "UntagAllMatches");
        parts.sQuickFilterHref = m_Links.MakeLink(self, "QuickFilterMatches");
    }
    parts.fnRenderEntry = [this, self](std::string& page, zcEntry* entry) {
        // The renderer runs while the page is being written below, so the references it captures
        // are still valid. An entry without a document is left out.
        zcDocument* doc = zGetNodeDoc(entry);
        if (!doc)
            return;
        zsFormatSettings settings;
        settings.bIncompleteMarker = true;
        settings.bExpandTildes = true;
        settings.bEntities = true;
        settings.bFrequency = settings.bTimestamps = settings.bUsernames = false;
        settings.bHyperlink = settings.bNoTransforms = false;
        // The arrows' links carry an index into the page's values, so a value reaches the menu
        // whole (commas and semicolons included) and a link can name no other text.
        zcCustomTest walk([this, &self](zcNode* node, const std::wstring& value) {
            // The value is stored first and its link then carries the last index: the first arrow
            // of a page gets "0", the second "1". The language code is kept beside the value
            // because the menu needs both.
            m_aArrowValues.emplace_back(value, zGetInheritedXMLLang(node));
            return m_Links.MakeLink(self, "ShowTextCommandsMenu", {std::to_string(m_aArrowValues.size() - 1)});
        });
        // Taken for each entry and held just while that entry is written.
        zcDocumentReadLock lock(doc);
        Entry2HTML(page, entry, settings, nullptr, false, false, false, &walk);
    };
    m_sPage.clear();
    zGenerateHTMLHeader(m_sPage, "-", false, "style=\"font-family:Arial;margin:6px;font-size:1em;margin-top:2px\"",
                        nullptr, nullptr, nullptr, nullptr);
    // The open document counts as one when there is one: three side documents and an open one give
    // 4.
    const int documents = static_cast<int>(manager.GetCount()) + (g_pDoc ? 1 : 0);
    zGenerateResultsHTMLHelper(m_sPage, m_Results, text, options, documents, &parts, manager);
    m_sPage += "</body></html>";
    if (m_pHtml)
        m_pHtml->SetPage8(m_sPage);
}

void CPanelMultiDocumentManagerSearch::ForgetDocument(zcDocument* doc)
{
    // Both pointers are compared because they can differ: after ShowAll the results belong to no
    // main document, while the interface may still hold the last search's.
    if (!doc || (doc != m_pResultsMainDoc && doc != m_SearchInterface.pMainDoc))
        return;
    moLog("CPanelMultiDocumentManagerSearch: the searched document was closed; its results are dropped");
    // Hits from side documents go too, since one list holds them all. The page stays on screen,
    // but its text links now find no match and open no menu.
    m_Results = zsResultsTest();
    m_pResultsMainDoc = nullptr;
    m_SearchInterface.aMatches.clear();
    m_SearchInterface.mainEntries.Clear();
    m_SearchInterface.pMainDoc = nullptr;
    m_Links.NewPage();  // the shown page's command links are void from now on
    m_aArrowValues.clear();
}

void CPanelMultiDocumentManagerSearch::OnDocumentDeleted(zcEvent*, void* owner, void*, void* doc)
{
    static_cast<CPanelMultiDocumentManagerSearch*>(owner)->ForgetDocument(static_cast<zcDocument*>(doc));
}

bool CPanelMultiDocumentManagerSearch::CreateEntryFromResult(int result)
{
    // The page may be older than the results, so the index is checked against the current list.
    // This is the only case that gives false; with no open document or a declined question the
    // link still counts as handled.
    if (result < 0 || static_cast<size_t>(result) >= m_Results.aMatches.size()) {
        moLog("WARNING: Resultindex out of range");
        return false;
    }
    zcDocument* doc = g_pDoc;
    if (!doc)
        return true;
    // When user interaction is off, the question is skipped and the entry is created as if
    // confirmed.
    if (!zNoUserInteraction() &&
        zMessageBox("This will create a new entry, and automatically set up new DTD elements as required for "
                    "additional languages - are you sure?",
                    "Confirm", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, this) != wxYES)
        return true;
    // A copy, so the match stays valid even if m_Results is replaced while the entry is being
    // added.
    const zsMatchInfo match = m_Results.aMatches[static_cast<size_t>(result)];
    if (zcEntry* entry = zAddAllLines(doc, match, zZedraApp()->nSelectedSection))
        Evt_SelectEntry.Trigger(nullptr, entry);
    return true;
}

void CPanelMultiDocumentManagerSearch::ShowArrowMenu(const std::vector<std::string>& args)
{
    // The caller must pass at least one argument; front() on an empty vector is undefined.
    const std::string& arg = args.front();
    // Digits only, and nine at most, so stoul below can neither throw nor run out of range.
    if (arg.empty() || arg.size() > 9 || arg.find_first_not_of("0123456789") != std::string::npos)
        return;
    const size_t index = static_cast<size_t>(std::stoul(arg));
    if (index >= m_aArrowValues.size())
        return;
    // A copy: the menu's command may rebuild the page.
    const auto [value, code] = m_aArrowValues[index];
    DoGeneralTextCommandMenuHelper(this, value, code);
}

bool CPanelMultiDocumentManagerSearch::OnLinkClicked(const std::wstring& target)
{
    moLog("CPanelMultiDocumentManagerSearch::OnLinkClicked");
    const zsMultiDocLink link = zParseMultiDocLink(target);
    switch (link.eKind) {
    case zsMultiDocLink::TEXT_MENU: {
        moLog("DoMultiDocTextCommandMenuHelper");
        // The text is a copy of its own, so it does not depend on m_Results while the menu is
        // open.
        const std::wstring text = zMultiDocLinkText(link, m_Results.aMatches);
        if (!text.empty())
            DoGeneralTextCommandMenuHelper(this, text, L"");
        return true;
    }
    case zsMultiDocLink::CREATE_ENTRY:
        moLog(L"MultiDoc:AddAllLines:%ls", target.c_str());
        return CreateEntryFromResult(link.nResult);
    case zsMultiDocLink::SEARCH_TEXT:
        if (!m_sLastSearch.empty())
            DoGeneralTextCommandMenuHelper(this, m_sLastSearch, L"");
        return true;
    case zsMultiDocLink::COMMAND: {
        std::vector<zsPageCallLink> calls;
        const zeCallLinkCheck check = m_Links.Check(target, calls);
        // A refused link is logged and still reported as handled; nothing in it is run.
        if (check != zCALLLINK_OK) {
            moLog(L"MultiDoc: refused the command link %ls (%hs)", target.c_str(), zCallLinkCheckName(check));
            return true;
        }
        const std::string self = zToUTF8(zHandleToString(m_SearchInterface.GetHandle()));
        // The arrow call is only noted in the loop and its menu opened afterwards, once the link's
        // other calls have run. If a link held several arrow calls, the last would count.
        std::vector<std::string> arrow;
        for (const zsPageCallLink& call : calls) {
            // Calls must name this panel's own interface. One that does not is skipped alone, and
            // the remaining calls still run.
            if (call.sInterface != self) {
                moLog("MultiDoc: refused a call of another object (%s)", call.sInterface.c_str());
                continue;
            }
            if (call.sMethod == "ShowTextCommandsMenu")
                arrow = call.aArgs;
            else
                m_SearchInterface.ICallMethodNew(call.sMethod.c_str(), {});
        }
        if (!arrow.empty())
            ShowArrowMenu(arrow);
        return true;
    }
    // Not one of the page's own links, so false leaves it to the HTML window.
    case zsMultiDocLink::NONE:
        break;
    }
    return false;
}
