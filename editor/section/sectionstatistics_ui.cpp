// The section window's statistics: the element and full statistics pages in its preview and the
// statistics text file. The reader has no statistics and shows the document information page.
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cwctype>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionlinks.h"
#include "editor/shell/frameinterface.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/format.h"
#include "quendle/text/utf.h"
#ifndef ZD_READER
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/statistics/statschildvalues.h"
#include "editor/statistics/statscensus.h"
#include "editor/statistics/statsdetails.h"
#include "editor/statistics/statslinks.h"
#include "editor/statistics/statslinks_ui.h"
#include "editor/statistics/statspages.h"
#include "platform/filedialogs_ui.h"
#include "quendle/text/escape.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/path.h"
#endif

#ifndef ZD_READER
namespace
{
constexpr auto kStatsProgressAfter = std::chrono::milliseconds(1000);
constexpr int kStatsProgressFlags = zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE |
                                    zPROGRESS_ELAPSED_TIME;

// A census with the progress dialog that appears after a second (none without user interaction);
// false when the user cancelled.
bool CountWithProgress(wxWindow* parent, CStatisticsView& view, zcNode* root, zcNode* section, bool extended)
{
    if (zNoUserInteraction())
        return view.Recount(root, section, extended);
    zcProgressDialog dialog(parent, L"Statistics", L"Counting the dictionary...", kStatsProgressFlags);
    zcProgressAfter after(&dialog, kStatsProgressAfter);
    after.Init(L"", L"", 100, kStatsProgressFlags);
    return view.Recount(root, section, extended, &after);
}
}  // namespace
#endif

// Loads the entries, counts them afresh and then builds the preview page with a statistics page
// switched on. A refused load or a cancelled count returns before DisplayHTML, so the page on
// screen is replaced only by a finished one.
void CSection::ShowStatistics(bool full)
{
    zcDebugInfo scope("CSection::ShowStatistics");
    moLog("CSection::ShowStatistics(%d)", full ? 1 : 0);
    if (!m_pPreview)
        return;
    // The cast is valid only for a language section; for another node the load request gets null
    // instead of a section.
    zcLanguage* section = m_bLanguageSection ? static_cast<zcLanguage*>(m_pLanguage) : nullptr;
    if (zRequestLoadAll(section, true, nullptr, nullptr) <= 0)
        return;
#ifdef ZD_READER
    (void)full;
    wxBusyCursor busy;
    DisplayHTML(CreatePreviewHtml(true));
#else
    if (!m_pStatistics)
        return;
    // Started after the load, so the logged time covers the count, the building of the page and
    // its display, but not the loading.
    wxStopWatch watch;
    // The window's node, and it again as the own set when it is a language section.
    if (!CountWithProgress(this, *m_pStatistics, m_pLanguage, m_bLanguageSection ? m_pLanguage : nullptr, full)) {
        moLog("STATS: cancelled; the page shown before stays");
        return;
    }
    wxBusyCursor busy;
    // AppendStatistics chooses by this member: 1 gives the full page, 0 the element page, a
    // negative value only the command bar. It is set just for this one build and put back to -1,
    // or later previews would carry the statistics too.
    m_nStatisticsPage = full ? 1 : 0;
    const std::string page = CreatePreviewHtml(true);
    m_nStatisticsPage = -1;
    DisplayHTML(page);
    moLog("STATS: took %.3f s", watch.Time() / 1000.0);
#endif
}

#ifndef ZD_READER
namespace
{
// The friendly element names of the document's controller, or null.
const zcDocDTDInfo* FriendlyNames(zcDocument* doc)
{
    CController* controller = zGetController();
    CDocController* dc = controller ? controller->GetDocController(doc) : nullptr;
    return dc ? dc->GetDocInfo().GetDocDTDInfo() : nullptr;
}
}  // namespace

// Only 1 sorts by count; another value, such as 0 or 2, switches it off. Nothing is recounted or
// redrawn here, so the change shows when a statistics page is next built.
void CSection::SetStatisticsSortByCount(int sort)
{
    if (m_pStatistics)
        m_pStatistics->m_bSortByCount = sort == 1 ? 1 : 0;
}

// Adds either the bare command bar or the statistics with a help line to a page under
// construction. It takes the numbers as they stand in m_pStatistics and does not count, which is
// why ShowStatistics recounts before it builds the page.
void CSection::AppendStatistics(std::string& page, bool statistics, const std::string& token) const
{
    if (!m_pStatistics)
        return;
    zsStatsPageOptions options;
    options.look = zStatsBarLookNow();
    options.look.sToken = token;
    if (!statistics || m_nStatisticsPage < 0) {
        zStatsAppendCommandBar(page, options.look);
        return;
    }
    options.bExtended = m_nStatisticsPage == 1;
    options.bMultiSection = m_pDoc && m_pDoc->GetNumSections() > 1;
    options.pNames = FriendlyNames(m_pDoc);
    zStatsAppendMain(page, *m_pStatistics, options);
    page += "<p><font size=\"-1\"><i>" + zToUTF8(zEscapeHTMLChars(zTranslate("STATISTICS_HELPMESSAGE"))) +
            "</i></font></p>";
}


// The result says whether the link belonged to the statistics, not whether something was done: an
// unreadable link, an unknown element or a page that cannot be shown still returns true. False is
// returned only when the parser finds no statistics command in it.
bool CSection::HandleStatisticsLink(const std::wstring& url)
{
    const zsStatsLink link = zParseStatsLink(url);
    if (link.eCommand == zSTATSLINK_NONE)
        return false;
    zcDebugInfo scope("StatsViewClick");
    if (!link.bValid) {
        moLog(L"StatsViewClick: unreadable arguments, nothing done: %ls", link.sText.c_str());
        return true;
    }
    zsStatsLinkHost host;
    host.pWindow = this;
    host.pDoc = m_pDoc;
    host.look = zStatsBarLookNow();
    if (m_pPreviewArea)
        host.look.sToken = m_pPreviewArea->GetCallLinks().GetToken();
    // Set only with a preview, so the shared handler gets no function for showing a page when this
    // window has nowhere to put it.
    if (m_pPreview)
        host.fnShowInView = [this](const std::string& page) { DisplayHTML(page); };
    // What the shared handler takes ends here; the switch below sees only the commands it
    // declines.
    if (zStatsHandleLink(host, link))
        return true;
    switch (link.eCommand) {
    case zSTATSLINK_DETAILS:
        ShowElementDetailsPage(link.nID);
        return true;
    // Both commands pass the whole link text on, because ShowChildValuesOrSiblingsPage tells them
    // apart again by the prefix.
    case zSTATSLINK_SIBLING_PATTERNS:
    case zSTATSLINK_CHILD_VALUES:
        ShowChildValuesOrSiblingsPage(link.sText);
        return true;
    case zSTATSLINK_FILTER_CHILD_SECTION: {
        moLog("StatsViewClick: FILTER_CHILD_SECTION:%d,%d,%d", link.nSection, link.nID, link.nID2);
        zcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
        zcElement* parent = dtd ? dtd->GetElementByID((moID)link.nID) : nullptr;
        zcElement* child = dtd ? dtd->GetElementByID((moID)link.nID2) : nullptr;
        CController* controller = zGetController();
        CDocController* dc = controller ? controller->GetDocController(m_pDoc) : nullptr;
        // A parent found means that m_pDoc is set, since the DTD came from it, so the section
        // count can be read without another check. The count itself is a valid number: with 3
        // sections, 3 is accepted and 4 does nothing.
        if (parent && child && dc && link.nSection <= m_pDoc->GetNumSections())
            dc->FilterChildParent(link.nSection, parent, child);
        return true;
    }
    default:
        // The memory page belongs to a later version.
        moLog(L"StatsViewClick: %ls", link.sText.c_str());
        NotInThisVersion("This statistics page");
        return true;
    }
}

// Needs no count beforehand: the page is built from the document and the element's ID, not from
// m_pStatistics. The load request names no section, unlike the one in ShowStatistics.
void CSection::ShowElementDetailsPage(int elemID)
{
    zcDebugInfo scope("CSection::ShowElementDetailsPage");
    if (!m_pPreview || zRequestLoadAll(nullptr, true, nullptr, nullptr) <= 0)
        return;
    wxBusyCursor busy;
    zsStatsBarLook look = zStatsBarLookNow();
    if (m_pPreviewArea)
        look.sToken = m_pPreviewArea->GetCallLinks().GetToken();
    DisplayHTML(zStatsElementDetailsPage(m_pDoc, elemID, look, FriendlyNames(m_pDoc)));
}

// Builds the sibling page or the child values page, chosen by how the link text starts. False
// means that the link is neither of them; a refused load and a cancelled build return true,
// because the link was still recognised.
bool CSection::ShowChildValuesOrSiblingsPage(const std::wstring& link)
{
    zcDebugInfo scope("CSection::ShowChildValuesOrSiblingsPage");
    // rfind with position 0 can match only at the start, so it serves as a prefix test. The
    // sibling prefix includes its colon; the two child value prefixes do not, so text may follow
    // them directly.
    const bool siblings = link.rfind(L"SHOW_SIBLING_PATTERNS:", 0) == 0;
    if (!siblings && link.rfind(L"SHOW_CHILD_VALUES", 0) != 0 && link.rfind(L"FILTERED_SHOW_CHILD_VALUES", 0) != 0)
        return false;
    // Goes on only when the answer is exactly 1, while ShowStatistics and ShowElementDetailsPage
    // accept any positive one.
    if (!m_pPreview || zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
        return true;
    zsStatsBarLook look = zStatsBarLookNow();
    if (m_pPreviewArea)
        look.sToken = m_pPreviewArea->GetCallLinks().GetToken();
    zcProgressDialog dialog(this, zTranslate("GENERIC_PLEASEWAIT"), L"-", kStatsProgressFlags);
    zcProgressAfter after(&dialog, kStatsProgressAfter);
    if (siblings) {
        // The prefix test above ensures that there is a colon: "SHOW_SIBLING_PATTERNS:12" leaves
        // "12".
        const std::wstring id = link.substr(link.find(L':') + 1);
        DisplayHTML(zStatsSiblingPatternsPage(m_pDoc, zLinkDec(id), look, &after));
        return true;
    }
    // A copy link names its definition by its place in this page's table, never by an address.
    std::vector<std::wstring> definitions;
    zfStatsCopyLink copyLink;
    // Without a preview area or a clipboard interface the function stays empty. It captures local
    // variables by reference, so it may be called only while this method runs.
    if (m_pPreviewArea && zcInterfaceRegistry::FindNamedInterface("Clipboard"))
        copyLink = [&](const std::wstring& definition) {
            // Stored first and numbered after, so the first definition gets index 0 and the second
            // 1, the positions that CopyPatternDefinition looks up.
            definitions.push_back(definition);
            return m_pPreviewArea->GetCallLinks().MakeLink("section", "CopyPatternDefinition",
                                                            {std::to_string(definitions.size() - 1)});
        };
    const std::string page = zStatsChildValuesPage(m_pDoc, link, look, &after, copyLink);
    if (page.empty())
        return true;  // cancelled: the page shown stays
    // Replaced only once the new page is certain to be shown. Done earlier, a cancelled build
    // would leave the old page's copy links pointing into a table that is not theirs.
    m_aPatternDefinitions = std::move(definitions);
    DisplayHTML(page);
    return true;
}

void CSection::CopyPatternDefinition(const std::wstring& index)
{
    // At most nine digits are accepted, so the largest value, 999999999, fits a 32-bit int. Empty
    // text or "12x" becomes -1 and is turned away below with a log line.
    const int i = index.empty() || index.size() > 9 || !std::all_of(index.begin(), index.end(), iswdigit)
                      ? -1
                      : zLinkDec(index);
    if (i < 0 || (size_t)i >= m_aPatternDefinitions.size()) {
        moLog(L"CopyPatternDefinition: no definition %ls", index.c_str());
        return;
    }
    // Looked up at each click rather than kept from the building of the page, so an interface that
    // has gone since then ends in the same logged error as a failed copy.
    zcInterface* clipboard = zcInterfaceRegistry::FindNamedInterface("Clipboard");
    if (!clipboard || !clipboard->ICallMethod("Copy", {m_aPatternDefinitions[(size_t)i]}))
        moLogError("CopyPatternDefinition: the clipboard did not take the definition");
}

// The counterpart of ShowElementDetailsPage for a given list of entries: it takes the element
// itself instead of an ID and hands the list on to the page builder.
void CSection::ShowElemDetails(zcElement* elem, const std::vector<zcEntry*>& entries)
{
    zcLog::LogStr("CStatisticsView::ShowElemDetails");
    if (!elem || !m_pPreview || zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
        return;
    wxBusyCursor busy;
    zsStatsBarLook look = zStatsBarLookNow();
    if (m_pPreviewArea)
        look.sToken = m_pPreviewArea->GetCallLinks().GetToken();
    DisplayHTML(zStatsElementDetailsOfEntries(m_pDoc, elem, entries, look, FriendlyNames(m_pDoc)));
}

// Counts into a view of its own, so the numbers behind the page on screen stay as they are. The
// file name is asked for only after the count, so a cancelled count never brings up the file
// dialog.
void CSection::SaveStatistics()
{
    zcLog::LogStr("Statistics: save (STATS_SAVE link)");
    if (!m_pDoc || !m_pDoc->GetDictionary())
        return;
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) <= 0)
        return;
    // Every section counted as one set: each element's and attribute's count over the document.
    CStatisticsView all(m_pDoc, nullptr);
    {
        // The inner block ends the busy cursor before the file dialog opens.
        wxBusyCursor busy;
        if (!CountWithProgress(this, all, nullptr, nullptr, true)) {
            moLog("STATS_SAVE: cancelled, nothing written");
            return;
        }
    }
    const std::wstring path = zDlgFileSave(L"Text files (*.txt)|*.txt", {}, L"Statistics.txt", L"Save statistics", this);
    if (path.empty())
        return;
    if (!zWriteFileAtomic(path, zStatsSaveText(all.m_vElements))) {
        const std::wstring text = zTranslateWith("STATISTICS_SAVE_FAILED", path);
        moLog(L"STATS_SAVE: %ls", text.c_str());
        zMessageBox(text, wxString(zTranslate("MESSAGETITLE_ERROR")), wxOK | wxICON_ERROR, this);
        return;
    }
    moLog(L"STATS_SAVE: written to %ls", path.c_str());
}
#endif
