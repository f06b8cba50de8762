// The section window's link dispatcher: the links of its preview, its search results page and
// the program's own calls (controllers, scripts) run here. Reading and the safety policy live in
// sectionlinks.cpp; this file carries each command out on the window, the document or the
// application. Filters built from links go to the window as temporary user filters; tags are the
// window's own tagging.
#include <algorithm>
#include <cwctype>
#include <memory>

#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/applink.h"
#include "Shared/messages/messagebox.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/control/subtreeforms.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/nodemoves.h"
#include "editor/filtering/markupcheck.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/dtdfix.h"
#include "editor/section/sectionlinks.h"
#include "editor/section/searchpanel_ui.h"
#include "editor/statistics/statsfilters.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "platform/shellopen.h"
#include "quendle/export/entrylinks.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/filter/dtdvalidate.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/filter/patternfilters.h"
#include "quendle/filter/reffilters.h"
#include "quendle/filter/searchfilter.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/variant.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{
/// A refused link: logged, and shown with its full target unless nobody is there to answer.
void ReportRefusedLink(wxWindow* parent, const std::wstring& url, zeLinkVerdict verdict)
{
    // The log line is written before the interaction check, so an unattended run still leaves a
    // trace of the refusal even though it shows no box.
    moLog(L"Link refused (%hs): %ls", zLinkVerdictName(verdict), url.c_str());
    // With nobody at the screen, a modal box would wait for an answer that never comes.
    if (zApp()->GetNoUserInteraction())
        return;
    zMessageBox(wxString::Format("This link was not opened (%s):\n\n%s", zLinkVerdictName(verdict), wxString(url)),
                "Link", wxOK | wxICON_WARNING, parent);
}

/// The windows a filter command acts on.
std::vector<CSection*> TargetWindows(CSection* self)
{
    // The command's windows come as the general window type. The cast keeps only those that are
    // sections, because the filter calls made on the result belong to CSection.
    std::vector<CSectionWindow*> windows;
    zGetSectionWindowsForCommand(windows, self);
    std::vector<CSection*> out;
    for (CSectionWindow* w : windows)
        if (auto* s = dynamic_cast<CSection*>(w))
            out.push_back(s);
    // Falling back to the clicked window means the result is never empty. The filter commands rely
    // on this: they loop over the list without checking it, and a filter link always has at least
    // one window to act on.
    if (out.empty())
        out.push_back(self);
    return out;
}

// A missing document, a document without a DTD and an id of 0 all give null, so callers need a
// single null test to cover a bad link and an unknown element alike.
zcElement* ElementByID(zcDocument* doc, unsigned id)
{
    return doc && doc->GetDTD() && id ? doc->GetDTD()->GetElementByID(id) : nullptr;
}
} // namespace

// Puts the section's own click script in front of the normal dispatch. Without a script the link
// goes straight to OnLinkClicked. With one, the link goes on only if the script answers "true".
// Both ways lead to the policy check in DispatchLink, so a script can hold a link back but cannot
// get one past the policy.
bool CSection::SectionLinkClick(const std::wstring& url)
{
    zcDebugInfo scope("SectionLinkClick");
    // m_pLanguage may be cast to zcLanguage only when m_bLanguageSection is set. The same test
    // stands before each such cast in this code and must stay with it.
    std::wstring script = m_bLanguageSection && m_pLanguage ? static_cast<zcLanguage*>(m_pLanguage)->GetClickScript() : L"";
    if (script.empty())
        return OnLinkClicked(url);
    if (!zIsDocumentTrusted(m_pDoc)) {
        // A document's own script runs only when the user trusts the document.
        if (!m_bClickScriptSkipLogged)
            moLog("SectionLinkClick: the section's click script was not run (document not trusted)");
        // The flag keeps further clicks in this window from repeating the same log line. The link
        // itself is still dispatched; only the script is left out.
        m_bClickScriptSkipLogged = true;
        return OnLinkClicked(url);
    }
    // The stored script writes its line breaks as the two characters %n, so "a%nb" becomes two
    // lines before Lua sees it. This matters for Lua, where a line comment ends only at a real
    // line break.
    script = zStrReplace(script, L"%n", L"\n");
    zsScriptRun run;
    run.eKind = zeScriptRunKind::DocumentHook;
    run.sName = L"Click script";
    run.bFromWindow = true;
    run.bInteractive = !zApp()->GetNoUserInteraction();
    std::wstring result;
    // The script gets this window and the clicked address as its two arguments. The return value
    // of zRunScript is not used here: the decision rests on the result text alone.
    zRunScript(run, [&](std::wstring& e) {
        return zLuaRunDocumentScript(m_pDoc, script, e, "main",
                                     {zsLuaArg::Object("CSection", this), zsLuaArg::String(url)});
    }, result);
    // The comparison is exact. "True", "1" or an empty result, which is also what stays if the
    // script sets nothing, stops the link here and returns false.
    if (result != L"true")
        return false;
    return OnLinkClicked(url);
}

// For links clicked in a page. It differs from RunProgramLink only in the flag that tells the
// policy who made the link.
bool CSection::OnLinkClicked(const std::wstring& url)
{
    return DispatchLink(url, false);
}

// For links the program makes itself. They take the same path and the same policy check as clicked
// ones; the flag is one of the inputs to the verdict and also marks the log line.
bool CSection::RunProgramLink(const std::wstring& url)
{
    return DispatchLink(url, true);
}

// Works in three stages: the policy gives a verdict, the statistics view may take the link, and
// then the command switch runs it. True means the link is settled here, which includes refused
// links and commands that found nothing to do. False is returned only for a verdict of FOLLOW and
// for anchor, file and external links, and leaves the link to the caller.
bool CSection::DispatchLink(const std::wstring& url, bool programMade)
{
    zcDebugInfo scope("CSection::OnLinkClicked");
    moLog(L"CSection::OnLinkClicked%ls: %ls", programMade ? L" (program)" : L"", url.c_str());
    // The policy decides every link first, the program's own "openlink" links included.
    const zsSectionLink link = zParseSectionLink(url);
    // The list holds the preview's current token, or stays empty when the window has no preview
    // area. It is read afresh for each link, so the check works with the token valid at this
    // moment.
    std::vector<std::string> tokens;
    if (m_pPreviewArea)
        tokens.push_back(m_pPreviewArea->GetCallLinks().GetToken());
    const zeLinkVerdict verdict = zCheckSectionLink(link, tokens, zIsDocumentTrusted(m_pDoc), programMade);
    // Only LINKVERDICT_RUN leaves this switch by break. Every other verdict returns, so all code
    // below may assume that the policy allowed the link to run.
    switch (verdict) {
    case LINKVERDICT_RUN: break;
    case LINKVERDICT_FOLLOW: return false;
    // An "openlink" link wraps a web address, which has to be taken out first; other links are
    // passed to the desktop as they were received.
    case LINKVERDICT_OPEN_EXTERNAL: {
        const std::wstring target =
            link.eCommand == SLINK_OPENLINK ? zAppLinkWebAddress(link.sReceived) : link.sReceived;
        moLog(L"Opening link with the desktop: %ls", target.c_str());
        if (!zShellExecuteW(target))
            moLogError("The desktop's link opener could not be started");
        // True is returned even if the opener failed to start, so the caller does not try to open
        // the same address a second time.
        return true;
    }
    case LINKVERDICT_FORGED:
    case LINKVERDICT_UNTRUSTED:
        // Forged command links are logged only: a page cannot make the user answer boxes.
        moLog(L"Link refused (%hs): %ls", zLinkVerdictName(verdict), url.c_str());
        return true;
    // Unlike the two verdicts above, this one tells the user, through a box that shows the whole
    // target.
    case LINKVERDICT_REFUSED:
        ReportRefusedLink(this, url, verdict);
        return true;
    }

#ifndef ZD_READER
    // The statistics view sees the link before the command switch does, but after the verdict, so
    // it is only offered links that may run. If it takes the link, no command below is run.
    if (m_pStatistics && HandleStatisticsLink(link.sReceived))
        return true;
#endif
    // Most commands cut their arguments out of this text. Entry links, the statistics handler and
    // the preview's link handler are given link.sReceived instead, so the two must not be swapped
    // without looking at what the reader expects.
    const std::wstring& copy = link.sCopy;
    // Null in a window that does not show a language section. Commands that search the section's
    // entries test it first.
    zcLanguage* language = m_bLanguageSection ? static_cast<zcLanguage*>(m_pLanguage) : nullptr;
    // The selected entry is tried first, which needs no search and also works in a window without
    // a language. Otherwise the section's language is searched, except for id 0, which gives null.
    auto findEntry = [&](unsigned id) -> zcEntry* {
        if (m_pSelectedEntry && m_pSelectedEntry->GetID() == id)
            return m_pSelectedEntry;
        return language && id ? language->FindEntryByID(id) : nullptr;
    };
    // The filter is moved into the window, which leaves nothing to share. Commands that act on
    // several windows therefore build a new filter inside their loop, one for each window.
    auto applyBuilt = [](CSection* window, std::unique_ptr<zcFilter> filter) {
        window->AddTemporaryUserFilter(std::move(filter));
    };
    // Null when there is no document. ElementByID makes its own test, but commands that use dtd
    // directly have to check it.
    zcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;

    switch (link.eCommand) {
    case SLINK_FILTERED:
        // Page index 4 is the fifth page and exists only from five pages on. In a smaller notebook
        // the selection stays where it is.
        if (m_pNotebook && m_pNotebook->GetPageCount() > 4)
            m_pNotebook->SetSelection(4);
        return true;
    case SLINK_FILTER_UNAPPLY:
        for (CSection* w : TargetWindows(this))
            w->RemoveCurrentFilter();
        return true;
    case SLINK_LUA_CMD: {
        zcDebugContext context(zSectionLinkWord(SLINK_LUA_CMD));
        zcLog::LogStr("LUA_CMD:");
        zsScriptRun run;
        run.eKind = zeScriptRunKind::DocumentHook;
        run.sName = L"Link script";
        run.bFromWindow = true;
        run.bInteractive = !zApp()->GetNoUserInteraction();
        std::wstring result;
        // Only the first colon separates the command from the script, so Lua method calls keep
        // theirs: after the command word and its colon, "a:b()" arrives whole.
        const std::wstring script = zLinkAfterFirst(copy, L':');
        zRunScript(run, [&](std::wstring& e) { return zLuaRunDocumentScriptFromString(m_pDoc, script, e, "main"); },
                   result);
        // The result is only logged. Unlike the click script's answer, it has no influence on what
        // happens to the link.
        moLog(L"RET[%ls]", result.c_str());
        return true;
    }
    case SLINK_UI_CMD: {
        const int id = zLinkInt(zLinkAfterFirst(copy, L':'));
        moLog("UI_CMD:%d", id);
        zPostMenuCommand(id);
        return true;
    }
    case SLINK_DOC_CMD: {
        zcLog::Log(zSectionLinkWord(SLINK_DOC_CMD));
        // The first token is the command number and the rest are its integer arguments. Tokens 12,
        // 3 and 4 run command 12 with the arguments 3 and 4; the loop below starts at 1 for that
        // reason.
        const std::vector<std::wstring> tokensArg = zLinkTokens(zLinkAfterFirst(copy, L'/'));
        if (tokensArg.empty())
            return true;
        std::vector<zcVariant> args;
        for (size_t i = 1; i < tokensArg.size(); ++i)
            args.emplace_back(zLinkInt(tokensArg[i]));
        const int command = zLinkInt(tokensArg[0]);
        moLog("DOC_CMD:%d", command);
        // A document without a controller has nothing to run the command on. The link still counts
        // as handled.
        if (CController* controller = zGetController())
            if (CDocController* dc = controller->GetDocController(m_pDoc))
                dc->DoDocCommand(command, args);
        return true;
    }
    case SLINK_ELEMENT_COLLAPSED: {
        const unsigned id = zLinkID(zLinkAfterFirst(copy, L':'));
        // Looks only inside the selected entry and never changes to another one, unlike
        // SLINK_ELEMENT below.
        if (id && m_pSelectedEntry)
            if (zcNode* node = m_pSelectedEntry->FindDescendantByID(id))
                m_pEntries->SetSelectedNode(node, true);
        return true;
    }
    case SLINK_ELEMENT: {
        const unsigned id = zLinkID(zLinkAfterFirst(copy, L':'));
        if (!id)
            return true;
        // The selected entry is searched first, and the whole document only if that finds nothing
        // and the window shows a language.
        zcEntry* entry = m_pSelectedEntry;
        zcNode* node = entry ? entry->FindDescendantByID(id) : nullptr;
        if (!node && language) {
            node = m_pDoc->FindNodeByID(id);
            entry = node ? zGetNodeEntry(node) : nullptr;
            // The wider search can find a node in another section. Such a node is dropped, because
            // m_pEntries lists this window's entries and the selection would name an entry that is
            // not among them.
            if (entry && entry->GetParent() != language)
                node = nullptr;
        }
        if (node && entry)
            m_pEntries->SetNodeSelection(entry, node, 0, true, true);
        return true;
    }
    case SLINK_ATTR:
    case SLINK_PCATTR: {
        // The two commands differ in form and effect. SLINK_ATTR separates its arguments from the
        // word with a slash and passes its third number on as the attribute. SLINK_PCATTR uses a
        // colon and selects the node alone, with 0 and false in place of the attribute arguments.
        const zsEntryNodeArg arg =
            zLinkEntryNodeArg(zLinkAfterFirst(copy, link.eCommand == SLINK_ATTR ? L'/' : L':'));
        zcEntry* entry = findEntry(arg.nEntry);
        if (!entry || !arg.nNode)
            return true;
        // A link may name the entry itself as its node, so the entry's own id is compared before
        // its descendants are searched.
        zcNode* node = entry->GetID() == arg.nNode ? entry : entry->FindDescendantByID(arg.nNode);
        if (node)
            m_pEntries->SetNodeSelection(entry, node, link.eCommand == SLINK_ATTR ? arg.nThird : 0,
                                         link.eCommand == SLINK_ATTR, true);
        return true;
    }
    case SLINK_SELECTTEXT: {
        const zsEntryNodeArg arg = zLinkEntryNodeArg(zLinkAfterFirst(copy, L'/'));
        zcEntry* entry = findEntry(arg.nEntry);
        if (entry) {
            zcNode* node = arg.nNode ? entry->FindDescendantByID(arg.nNode) : nullptr;
            // The third number chooses among the node's text children. If the node or that text
            // child is gone, the next line selects the entry instead, so the click still leads to
            // the right entry.
            zcNode* text = node ? node->GetNthChildOfClassType(NODE_TEXTNODE, static_cast<int>(arg.nThird)) : nullptr;
            m_pEntries->SetNodeSelection(entry, text ? text : entry, 0, true, true);
            return true;
        }
        zcDictionary* dict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
        CFrameWindow* frame = zGetFrame();
        if (dict && frame) {
            // Reached only if this window does not have the entry. The window's own language is
            // skipped because findEntry has already searched it.
            for (int i = 0; i < dict->GetNumLanguages(); ++i) {
                zcLanguage* other = dict->GetLanguage(i);
                if (!other || other == language)
                    continue;
                if (zcEntry* found = other->FindEntryByID(arg.nEntry)) {
                    if (auto* w = dynamic_cast<CSection*>(frame->FindSectionWindowForNode(found))) {
                        w->GetEntries()->SetSelectedEntry(arg.nEntry, true);
                        frame->SetSelectedTabBySectionWindow(w);
                    }
                    // The search ends at the first language that has the id, even if no window
                    // shows that entry; in that case nothing is selected.
                    return true;
                }
            }
        }
        zcLog::LogStr("Failed to find entry");
        return true;
    }
#ifndef ZD_READER
    case SLINK_SEARCH_SHOW_FIELDS:
        // The search is repeated with the text now in the panel, which may differ from the text
        // the shown results came from.
        if (m_pSearchPanel)
            DoSearch(m_pSearchPanel->GetSearchText().ToStdWstring(), true);
        return true;
    case SLINK_SEARCH_TAG_ENTRY: {
        zcEntry* entry = language ? language->FindEntryByID(zLinkID(zLinkAfterFirst(copy, L':'))) : nullptr;
        if (!entry)
            return true;
        // Holds the state before the toggle, so everything below reads it the other way round: an
        // entry that was tagged is now untagged and gets an empty class name.
        const bool tagged = IsTagged(entry);
        if (tagged)
            Untag(entry);
        else
            Tag(entry);
        // Changes the one row in the page by script instead of building the page again. Rows carry
        // the id "srs" plus the entry id, so entry 57 is found as srs57; whatever writes the
        // results page must keep to that form.
        if (m_pSearchPanel && m_pSearchPanel->GetResultsView() && m_pSearchPanel->GetResultsView()->SupportsScripts())
            m_pSearchPanel->GetResultsView()->RunScript(
                wxString::Format("document.getElementById('srs%u').className='%s';",
                                 static_cast<unsigned>(entry->GetID()), tagged ? "" : "tagged"),
                "UpdateSearchResultsStatus");
        // The flags only ask for a refresh of the preview and the list rows. Nothing is redrawn at
        // this point.
        m_bRefreshPreview = true;
        m_bRefreshListRows = true;
        return true;
    }
    case SLINK_SEARCH_RESULTS_PAGE:
        // RefreshSearchResultsHTML takes no argument and so has no other way to learn the page
        // from here. The new start must be stored before the call, and it is worked out together
        // with the number of matches.
        nMatchesStart = zResultsStartFromLink(static_cast<int>(zLinkID(zLinkAfterFirst(copy, L':'))),
                                                m_SearchResults.nMatchedEntries);
        RefreshSearchResultsHTML();
        return true;
    case SLINK_SEARCH_TAG_ALL:
        DoSearchTag(true);
        return true;
    case SLINK_SEARCH_UNTAG_ALL:
        DoSearchTag(false);
        return true;
    case SLINK_SEARCH_AS_FILTER:
    case SLINK_SEARCH_AS_FILTER_HIDE: {
        if (!m_pSearchPanel || !language)
            return true;
        // The panel's own field choice is the starting point. It stays in force for the hide
        // command and for a plain SEARCH_AS_FILTER without arguments.
        zsSearchFields fields = m_pSearchPanel->GetFields();
        if (link.eCommand == SLINK_SEARCH_AS_FILTER && copy.rfind(L"SEARCH_AS_FILTER:", 0) == 0) {
            const std::vector<std::wstring> t = zLinkTokens(zLinkAfterFirst(copy, L':'));
            // Arguments in the link replace the panel's choice completely; they do not narrow it.
            fields = zsSearchFields();
            if (t.size() == 2 && dtd) {
                // Negative numbers are raised to 0 before the cast, since -3 would otherwise turn
                // into a huge unsigned id. ElementByID then gives null for 0.
                zcElement* element = ElementByID(m_pDoc, static_cast<unsigned>(std::max(0, zLinkDec(t[0]))));
                const int attributeID = zLinkDec(t[1]);
                zcAttribute* only = element && attributeID > 0 ? element->FindAttributeByID(static_cast<moID>(attributeID)) : nullptr;
                // The two numbers are element and attribute. 0 and 0 exclude every attribute and
                // search text nodes. 5 and 0 exclude every attribute and search the text of
                // element 5. 5 and 12 exclude every attribute but 12 and search no text. If
                // element 5 has no attribute 99, then 5 and 99 fail this test and the fresh fields
                // stay as they were created.
                if (!element || attributeID == 0 || only) {
                    for (unsigned e = 0; e < dtd->GetNumElements(); ++e)
                        if (zcElement* el = dtd->GetElement(e))
                            for (unsigned a = 0; a < el->GetNumAttributes(); ++a)
                                if (el->GetAttribute(a) != only)
                                    fields.excludedAttributes.insert(el->GetAttribute(a));
                    fields.bTextNodes = !element;
                    if (element && !only)
                        fields.textElements.insert(element);
                }
            }
        }
        // Both commands use the same text, options and fields; only the last argument tells
        // showing from hiding.
        ApplySearchFilter(m_pSearchPanel->GetSearchText().ToStdWstring(), m_SearchOptions, fields,
                          link.eCommand == SLINK_SEARCH_AS_FILTER);
        return true;
    }
#else
    // The reader is built without the search commands. The cases are kept so that such a link
    // still counts as handled and is not left to the caller.
    case SLINK_SEARCH_SHOW_FIELDS:
    case SLINK_SEARCH_TAG_ENTRY:
    case SLINK_SEARCH_RESULTS_PAGE:
    case SLINK_SEARCH_AS_FILTER:
    case SLINK_SEARCH_AS_FILTER_HIDE:
    case SLINK_SEARCH_TAG_ALL:
    case SLINK_SEARCH_UNTAG_ALL:
        return true;
#endif
    case SLINK_FILTER_CHILD: {
        const std::vector<std::wstring> t = zLinkTokens(zLinkAfterFirst(copy, L':'));
        if (t.size() < 2)
            return true;
        zcElement* parent = ElementByID(m_pDoc, zLinkID(t[0]));
        zcElement* child = ElementByID(m_pDoc, zLinkID(t[1]));
        // The number counts only when no child element is given, as the filter call below shows.
        // Tokens 4, 0, 7 build a filter on parent 4 with the number 7; if the second token names
        // an element, the 7 is replaced by 0.
        const int n = t.size() > 2 ? zLinkInt(t[2]) : 0;
        if (!parent) {
            // A report link naming an element that no longer exists builds nothing.
            moLog("FILTER_CHILD: no parent element %u", zLinkID(t[0]));
            return true;
        }
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, std::make_unique<zcFilterElementChild>(parent, child, -1, 0, child ? 0 : n));
        return true;
    }
    case SLINK_FILTER_CHILD_NUM: {
        // The count and the comparison code are passed on as the link writes them.
        const std::wstring args = zLinkAfterFirst(copy, L':');
        // A first filter is built only to see whether the link is usable, and is discarded at
        // once. A bad link is thus logged once and touches no window. The loop then builds again,
        // because each window takes ownership of its own filter.
        if (!zChildCountFilterFromLink(m_pDoc, args)) {
            moLog(L"FILTER_CHILD_NUM: nothing built from %ls", copy.c_str());
            return true;
        }
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, zChildCountFilterFromLink(m_pDoc, args));
        return true;
    }
    case SLINK_FILTER_ELEMENT: {
        zcElement* element = ElementByID(m_pDoc, zLinkID(zLinkAfterFirst(copy, L':')));
        // ZSOFTASSERT is true when its condition fails, so this branch is the way out and the code
        // after it may use the pointer. The other uses in this function read the same way.
        if (ZSOFTASSERT(element != nullptr, "pElem"))
            return true;
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, std::make_unique<zcFilterElement>(element));
        return true;
    }
    case SLINK_FILTER_NUM_LIST_ITEMS_COUNT: {
        const std::vector<std::wstring> t = zLinkTokens(zLinkAfterFirst(copy, L':'));
        // Exactly three tokens are needed: the element, the attribute and the number of items.
        if (t.size() != 3)
            return true;
        zcElement* element = ElementByID(m_pDoc, static_cast<unsigned>(std::max(0, zLinkDec(t[0]))));
        if (ZSOFTASSERT(element != nullptr, "pElem"))
            return true;
        zcAttribute* attribute = element->FindAttributeByID(static_cast<moID>(std::max(0, zLinkDec(t[1]))));
        if (ZSOFTASSERT(attribute != nullptr, "pAttr"))
            return true;
        // Only ATTR_LISTN and ATTR_LISTNS pass. A plain ATTR_LIST attribute is turned away here,
        // although SLINK_FILTER_LIST_ITEM below accepts it.
        if (ZSOFTASSERT(attribute->GetType() == ATTR_LISTN || attribute->GetType() == ATTR_LISTNS,
                        "pAttr->GetType()==ATTR_LISTN || pAttr->GetType()==ATTR_LISTNS"))
            return true;
        if (ZSOFTASSERT(attribute->GetList() != nullptr, "pList"))
            return true;
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, std::make_unique<zcFilterNItemsCount>(element, attribute, attribute->GetList(), zLinkDec(t[2])));
        return true;
    }
    case SLINK_FILTER_LIST_ITEM: {
        const std::vector<std::wstring> t = zLinkTokens(zLinkAfterFirst(copy, L':'));
        if (t.size() != 3)
            return true;
        zcElement* element = ElementByID(m_pDoc, static_cast<unsigned>(std::max(0, zLinkDec(t[0]))));
        zcAttribute* attribute = element ? element->FindAttributeByID(static_cast<moID>(std::max(0, zLinkDec(t[1])))) : nullptr;
        // The same kind of lookup as in the case above, but a link that does not fit is dropped
        // without an assertion.
        if (!attribute || !attribute->GetList() ||
            (attribute->GetType() != ATTR_LIST && attribute->GetType() != ATTR_LISTN && attribute->GetType() != ATTR_LISTNS))
            return true;
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, std::make_unique<zcFilterAttrListItem>(element, attribute, zLinkDec(t[2])));
        return true;
    }
    case SLINK_FILTER_NUMREFSCOUNT: {
        const std::vector<std::wstring> t = zLinkTokens(zLinkAfterFirst(copy, L'/'));
        if (t.size() != 2)
            return true;
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, std::make_unique<zcFilterNumRefsCount>(zLinkInt(t[0]), zLinkInt(t[1])));
        return true;
    }
    case SLINK_FILTER_REFTYPE: {
        const unsigned type = zLinkID(zLinkAfterFirst(copy, L'/'));
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, std::make_unique<zcFilterRefType>(type, L""));
        return true;
    }
    case SLINK_FILTER_LIST: {
        const std::wstring args = zLinkAfterFirst(copy, L':');
        // The argument is the list id, a comma and the item id: "12,3" filters on item 3 of list
        // 12. Without a DTD there is no list and the assertion below ends the command.
        zcAttrList* list = dtd ? dtd->FindListByID(zLinkID(zLinkBeforeFirst(args, L','))) : nullptr;
        if (ZSOFTASSERT(list != nullptr, "pList"))
            return true;
        const unsigned item = zLinkID(zLinkAfterFirst(args, L','));
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, std::make_unique<zcFilterList>(list, static_cast<int>(item)));
        return true;
    }
    case SLINK_FILTER_CHILD_PATTERN_MULTI:
    case SLINK_FILTER_CHILD_PATTERN: {
        const std::vector<std::wstring> t = zLinkTokens(zLinkAfterFirst(copy, L':'));
        if (t.empty())
            return true;
        zcElement* parent = ElementByID(m_pDoc, zLinkID(t[0]));
        if (!parent)
            return true;  // a stale report link: nothing is built
        // The multi form keeps the children in a vector, the plain form in a set. Ids 3, 5, 3
        // therefore stay three children in that order for the first, but become the two children 3
        // and 5 for the second. Changing the container would change which entries match.
        if (link.eCommand == SLINK_FILTER_CHILD_PATTERN_MULTI) {
            std::vector<zcElement*> children;
            for (size_t i = 1; i < t.size(); ++i)
                children.push_back(ElementByID(m_pDoc, zLinkID(t[i])));
            for (CSection* w : TargetWindows(this))
                applyBuilt(w, std::make_unique<zcFilterChildPatternMulti>(parent, children));
        } else {
            std::set<zcElement*> children;
            for (size_t i = 1; i < t.size(); ++i)
                children.insert(ElementByID(m_pDoc, zLinkID(t[i])));
            // The plain and the "_SUB" spelling arrive as the same command, so only the text of
            // the link can tell them apart.
            const bool sub = copy.rfind(std::wstring(zSectionLinkWord(SLINK_FILTER_CHILD_PATTERN)) + L"_SUB", 0) == 0;
            for (CSection* w : TargetWindows(this))
                applyBuilt(w, std::make_unique<zcFilterChildPattern>(parent, children, sub));
        }
        return true;
    }
    case SLINK_FILTER_ATTRIBUTE_PATTERN: {
        const std::vector<std::wstring> t = zLinkTokens(zLinkAfterFirst(copy, L':'));
        zcElement* element = t.empty() ? nullptr : ElementByID(m_pDoc, zLinkID(t[0]));
        if (!element)
            return true;
        std::set<zcAttribute*> attributes;
        // Ids that name no attribute of this element are left out, and repeated ids count once. An
        // empty set is still passed to the filter.
        for (size_t i = 1; i < t.size(); ++i)
            if (zcAttribute* a = element->FindAttributeByID(zLinkID(t[i])))
                attributes.insert(a);
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, std::make_unique<zcFilterAttrPattern>(element, attributes));
        return true;
    }
    case SLINK_FILTER_ATTRIBUTE: {
        const std::wstring args = zLinkAfterFirst(copy, L':');
        zcElement* element = ElementByID(m_pDoc, zLinkID(zLinkBeforeFirst(args, L',')));
        if (ZSOFTASSERT(element != nullptr, "pElem"))
            return true;
        zcAttribute* attribute = element->FindAttributeByID(zLinkID(zLinkAfterFirst(args, L',')));
        if (ZSOFTASSERT(attribute != nullptr, "pAttr"))
            return true;
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, std::make_unique<zcFilterAttribute>(element, attribute));
        return true;
    }
    case SLINK_FILTER_PARSEERRORTYPE: {
        const unsigned type = zLinkID(zLinkAfterFirst(copy, L':'));
        for (CSection* w : TargetWindows(this))
            applyBuilt(w, std::make_unique<zcFilterDTDValidate>(DTDVALIDATE_PARSEERRORS, type));
        return true;
    }
    case SLINK_FILTER_CLASS: {
        zcDebugInfo filterScope("FILTER");
        // The name stands between the first and the second slash; whatever follows the second is
        // ignored. "X/abc/y" gives "abc".
        const std::wstring name = zLinkBeforeFirst(zLinkAfterFirst(copy, L'/'), L'/');
        for (CSection* w : TargetWindows(this)) {
            // A name that yields no filter ends the whole command instead of moving on to the next
            // window, since every window would ask for the same name.
            std::unique_ptr<zcFilter> filter(zCreateErrorCheckFilter(name));
            if (!filter)
                return true;
            moLog("Apply filter");
            applyBuilt(w, std::move(filter));
        }
        return true;
    }
    case SLINK_FIX_REDUNDANTWHITESPACE:
        // The argument runs from the first colon to the next slash: "X:abc/y" passes "abc".
        FixRedundantWhitespace(zLinkBeforeFirst(zLinkAfterFirst(copy, L':'), L'/'));
        return true;
    case SLINK_FILTER_SIBLING_PATTERN_ADJACENT:
    case SLINK_FILTER_SIBLING_PATTERN: {
        // The statistics interface builds one filter for each target window.
        const bool adjacent = link.eCommand == SLINK_FILTER_SIBLING_PATTERN_ADJACENT;
        const char* method = adjacent ? "FilterSiblingPatternAdjacent" : "FilterSiblingPattern";
        // The arguments are made anew for each window because the window itself is one of the
        // inputs.
        for (CSection* w : TargetWindows(this))
            zStatsController().ICallMethodNew(
                method, zSiblingPatternLinkArgs(m_pDoc, w, zLinkAfterFirst(copy, L':'), adjacent));
        return true;
    }
    case SLINK_FIX_MISSINGCHILDRELATIONINDTD:
    case SLINK_FIX_ELEMENTORDERINDTD: {
        // The gate of the structure editor: privilege 100, no network source, no unsaved
        // deletions, the lock held where the driver needs it (a stale or forged link is refused).
        if (!dtd || !zMayFixStructureFromLinks(m_pDoc)) {
            moLog(L"CSection::OnLinkClicked: structure change refused (%ls)", copy.c_str());
            return true;
        }
        const std::wstring args = zLinkAfterFirst(copy, L':');
        const bool order = link.eCommand == SLINK_FIX_ELEMENTORDERINDTD;
        if (!order) {
            zcElement* parent = ElementByID(m_pDoc, zLinkID(zLinkBeforeFirst(args, L',')));
            zcElement* child = ElementByID(m_pDoc, zLinkID(zLinkAfterFirst(args, L',')));
            if (ZSOFTASSERT(parent != nullptr, "pParent!=NULL") || ZSOFTASSERT(child != nullptr, "pChild!=NULL"))
                return true;
            // The box defaults to No, so a stray Enter key changes nothing. When nobody is there
            // to answer, the question is skipped and the relation is added.
            if (!zApp()->GetNoUserInteraction() &&
                zMessageBox("Are you sure you want to change this child relation in the DTD?",
                            wxString(zTranslate("MESSAGETITLE_CONFIRM")), wxYES_NO | wxNO_DEFAULT, this) != wxYES)
                return true;
            moLog("FixMissingChildRelation: %d %d", static_cast<int>(parent->GetID()), static_cast<int>(child->GetID()));
            // If the relation was not added, the command ends before the event, the structure
            // notice and the dirty mark, so views are not refreshed and the document is not marked
            // for an unchanged DTD.
            if (!zDTDFixAddChildRelation(m_pDoc, parent, child))
                return true;
            Evt_ElementChildRelationsChanged.Trigger(nullptr, nullptr);
            zDTDStructureHasChanged(m_pDoc, true, nullptr);
            m_pDoc->SetDirty();
            return true;
        }
        // The change asked for puts nAfter before nMove among the children of nParent. Say the DTD
        // lists A before B, but an entry has B followed by A. The link then names A as nMove and B
        // as nAfter. The DTD can be changed to B, A, or B can be moved behind A in that entry.
        const zsElementOrderArg arg = zLinkElementOrderArg(args);
        zcElement* parent = ElementByID(m_pDoc, arg.nParent);
        zcElement* move = ElementByID(m_pDoc, arg.nMove);
        zcElement* after = ElementByID(m_pDoc, arg.nAfter);
        if (ZSOFTASSERT(parent != nullptr, "pParent!=NULL") || ZSOFTASSERT(move != nullptr, "pMoveThis!=NULL") ||
            ZSOFTASSERT(after != nullptr, "pAfterThis!=NULL"))
            return true;
        const int current = parent->GetChildIndexByID(move->GetID());
        const int other = parent->GetChildIndexByID(after->GetID());
        // An index of -1 means that the element is no longer a child of this parent. Both indexes
        // are used below for counting and for the move, so the command has to stop here.
        if (ZSOFTASSERT(current != -1, "nCurIndex!=-1") || ZSOFTASSERT(other != -1, "nOtherIndex!=-1"))
            return true;
        // The node the error was found at, while it is still out of order as the link says: the
        // question offers to move it in the data instead of changing the order for every entry.
        zcNode* at = nullptr;
        zcEntry* atEntry = nullptr;
        zsDTDOrderFixCount count;
        {
            // The read lock covers the lookups and the count, and its block ends before any
            // question is shown. Holding it while the user thinks would keep others from changing
            // the document for that long.
            zcDocumentReadLock lock(m_pDoc);
            atEntry = arg.nEntry && m_bLanguageSection ? static_cast<zcLanguage*>(m_pLanguage)->FindEntryByID(arg.nEntry)
                                                       : nullptr;
            at = atEntry && arg.nNode ? (atEntry->GetID() == arg.nNode ? atEntry : atEntry->FindDescendantByID(arg.nNode))
                                      : nullptr;
            // The link may be older than the data. The offer to move the node is kept only if it
            // still has element nAfter, the sibling that breaks the order has element nMove and
            // the parent matches too. Otherwise "at" is cleared and the question offers the DTD
            // change alone. The test of next comes first because it also guarantees that "at" is
            // not null.
            zcNode* next = at ? zDTDOrderBreakingSibling(at) : nullptr;
            if (!next || at->GetElement() != after || next->GetElement() != move || at->GetParent()->GetElement() != parent)
                at = nullptr;
            // Counts the misplaced nodes for both orders, so the question can show the user what
            // the DTD change would cost in the rest of the dictionary.
            count = zCountDTDOrderFix(m_pDoc, parent, current, other);
        }
        const wxString change = wxString::Format(
            "Changing the child order of %s in the DTD (%s before %s) would put %d nodes of this dictionary out "
            "of order (now %d).",
            wxString(parent->GetName()), wxString(after->GetName()), wxString(move->GetName()), count.nAfter, count.nNow);
        moLog(L"Order fix asked: %d out of order now, %d after the DTD change", count.nNow, count.nAfter);
        // Unattended, the question takes its default answer (Cancel, or No): the change would
        // put other nodes out of order, so it is never made without someone saying so.
        if (zApp()->GetNoUserInteraction()) {
            moLog("Order fix not made: no one to ask, and the question's default changes nothing");
            return true;
        }
        bool inData = false;
        {
            if (at) {
                const int answer = zMessageBox(
                    change + wxString::Format("\n\nYes: move this %s after the %s that follows it in the entry "
                                              "\"%s\" instead (the DTD stays as it is).\nNo: change the order in "
                                              "the DTD.\nCancel: change nothing.",
                                              wxString(after->GetName()), wxString(move->GetName()),
                                              wxString(atEntry->GetLemmaSign())),
                    wxString(zTranslate("MESSAGETITLE_CONFIRM")), wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT, this);
                // Cancel leaves everything unchanged and is the default. Yes moves the node in the
                // data, and the remaining answer, No, goes on to the DTD change.
                if (answer == wxCANCEL)
                    return true;
                inData = answer == wxYES;
            } else if (zMessageBox(change + "\n\nChange the order in the DTD?", wxString(zTranslate("MESSAGETITLE_CONFIRM")),
                                   wxYES_NO | wxNO_DEFAULT, this) != wxYES) {
                return true;
            }
        }
        if (inData) {
            // As the tree's own move: the entry shown, the move, the tree's outcome.
            SetSelectedEntry(atEntry, true);
            // The clipboard is read before the move, because the tree is given its earlier value
            // along with the outcome.
            zcNode* clip = m_pDoc->GetClipboard();
            const zsNodeEditOutcome out = zNodeMoveIntoOrder(at);
            moLog("Order fix in the data: %s", out.bChanged ? "moved" : "not moved");
            if (m_pTree)
                m_pTree->ApplyEditOutcome(out, clip);
            return true;
        }
        moLog("%d %d (%d)", current, other, static_cast<int>(parent->GetNumChildren()));
        // The event, the structure notice and the dirty mark follow only a successful move. They
        // must stay together: without SetDirty, for example, the views would show an order that
        // the document does not know it has to save.
        if (zDTDFixMoveChildRelation(m_pDoc, parent, current, other)) {
            // Views and the saved document must hear about the new order.
            Evt_ElementChildOrderChanged.Trigger(parent, nullptr);
            zDTDStructureHasChanged(m_pDoc, true, nullptr);
            m_pDoc->SetDirty();
        }
        return true;
    }
    case SLINK_L: {
        const zsEntryLink target = zReadEntryLink(link.sReceived);
        // Only links that name an entry by id are handled here. A search link belongs to SLINK_A
        // below.
        if (target.eKind != zENTRYLINK_ID) {
            moLog(L"CSection::OnLinkClicked: not an entry link (%ls)", copy.c_str());
            return true;
        }
        const unsigned id = target.nID;
        zcDictionary* dict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
        zcProperties* properties = m_pDoc ? m_pDoc->GetProperties() : nullptr;
        // Only the document's own setting opens references into other sections.
        const bool allSections = properties && properties->GetBool(L"References", L"AllowRefsToAllSections", false);
        CFrameWindow* frame = zGetFrame();
        if (allSections && dict && frame) {
            // This window's own language is included in the walk. An entry whose section has no
            // open window does not end the search, so a later language can still match, unlike in
            // SLINK_SELECTTEXT, which stops at the first find.
            for (int i = 0; i < dict->GetNumLanguages(); ++i) {
                zcLanguage* l = dict->GetLanguage(i);
                zcEntry* found = l ? l->FindEntryByID(id) : nullptr;
                if (!found)
                    continue;
                if (auto* w = dynamic_cast<CSection*>(frame->FindSectionWindowForNode(found))) {
                    w->GetEntries()->SetSelectedEntry(id, true);
                    frame->SetSelectedTabBySectionWindow(w);
                    return true;
                }
            }
        }
        // Reached when references into other sections are not allowed, or when no open window
        // shows the entry. The id is then looked for in this window's list.
        m_pEntries->SetSelectedEntry(id, true);
        return true;
    }
    case SLINK_A: {
        const zsEntryLink target = zReadEntryLink(link.sReceived);
        // Links of other kinds are dropped here and count as handled.
        if (target.eKind == zENTRYLINK_SEARCH)
            SelectBySearchString(target.sSearch);
        return true;
    }
    case SLINK_STATS_FILTER_SUBTREE_EXCEPT:
    case SLINK_STATS_FILTER_SUBTREE: {
        // The node statistics report's "Filter" and "Filter-" links: form <i> of the last run.
        const std::wstring arg = zLinkAfterFirst(copy, L'/');
        // The first character must be a digit, so that a link without a number is turned away
        // before zLinkID reads it as a form.
        if (arg.empty() || !std::iswdigit(arg[0])) {
            moLog(L"CSection::OnLinkClicked: no form number (%ls)", copy.c_str());
            return true;
        }
        CFrameWindow* frame = zGetFrame();
        // The return value counts the windows that were filtered. 0 means that the form number
        // matched nothing, which is only logged.
        const int windows = zDoFilterTest(frame, zLinkID(arg), link.eCommand == SLINK_STATS_FILTER_SUBTREE_EXCEPT);
        if (windows == 0)
            moLog(L"CSection::OnLinkClicked: no statistics form for %ls", copy.c_str());
        return true;
    }
#ifndef ZD_READER
    case SLINK_STATS_SAVE:
        SaveStatistics();
        return true;
    case SLINK_STATS_EXTENDED:
    case SLINK_STATS: {
        // "STATS:n" and "STATS_EXTENDED:n" set the sort flag (1: by total count); without a
        // number the flag stays as it is.
        const size_t colon = copy.find(L':');
        if (colon != std::wstring::npos)
            SetStatisticsSortByCount(zLinkInt(copy.substr(colon + 1)));
        // The sort flag has to be set before this call, which is itself told only whether to show
        // the extended form.
        ShowStatistics(link.eCommand == SLINK_STATS_EXTENDED);
        return true;
    }
    case SLINK_STATS_PAGE:
        // The statistics handler, asked first, takes its commands; what reaches here names none
        // of them (or the window has no statistics view) and is dropped.
        moLog(L"CSection::OnLinkClicked: no statistics page for %ls", copy.c_str());
        return true;
#else
    case SLINK_STATS_SAVE:
    case SLINK_STATS_EXTENDED:
    case SLINK_STATS:
    case SLINK_STATS_PAGE:
        return true;  // the reader has no statistics
#endif
    case SLINK_COMMANDS_HEX:
    case SLINK_COMMAND_LAYOUT:
    case SLINK_COMMAND_PREVIEW_AREA:
        // The preview's call links carry their own page token and allow-list; the preview checks
        // them and refuses every other command link.
        if (link.eCommand == SLINK_COMMAND_PREVIEW_AREA) {
            // The two nested cuts drop the command word and the part up to the second slash, so
            // "X/y/Name" calls the method "Name".
            ICallMethod_Preview(zToUTF8(zLinkAfterFirst(zLinkAfterFirst(copy, L'/'), L'/')), {});
            return true;
        }
        if (link.eCommand == SLINK_COMMAND_LAYOUT) {
            const std::wstring method = zLinkAfterFirst(zLinkAfterFirst(copy, L'/'), L'/');
            // A layout command that is not known gets a message to the user instead of being
            // dropped.
            if (!GenericCommandExperimentDo_Layout(method))
                NotInThisVersion(L"The layout command \"" + method + L"\"");
            return true;
        }
        // Only SLINK_COMMANDS_HEX is left at this point. It goes on as received, since the preview
        // does its own reading and checking.
        OnPreviewLinkClicked(link.sReceived);
        return true;
    case SLINK_MEDIA: {
        zcDictionary* dict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
        // A dictionary without a sound path gives an empty folder. The null test is needed because
        // a std::wstring must not be built from a null pointer.
        const std::wstring folder = dict && dict->GetSoundPath() ? dict->GetSoundPath() : L"";
        const std::wstring path = zResolveMediaLink(copy, folder);
        // An empty path means that the link could not be resolved to a media file. This shows only
        // once the folder is known, so the refusal is reported here a second time, in the same
        // form as one from the policy.
        if (path.empty()) {
            ReportRefusedLink(this, url, LINKVERDICT_REFUSED);
            return true;
        }
        moLog(L"Opening media file: %ls", path.c_str());
        if (!zShellExecuteW(path))
            moLogError("The desktop's media opener could not be started");
        return true;
    }
    // There is nothing left to do for these. Returning true keeps the caller from following them
    // as ordinary addresses.
    case SLINK_OPENLINK:
    case SLINK_SWALLOW:
        return true;
    // These are ordinary page links and not commands, so false hands them back to the caller.
    case SLINK_ANCHOR:
    case SLINK_FILE:
    case SLINK_EXTERNAL:
        return false;
    }
    // Reached only by a command that has no case above. It counts as handled, so an unknown
    // command is never followed as an address.
    return true;
}
