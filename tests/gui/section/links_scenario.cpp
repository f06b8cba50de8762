// The section window's links, F3 search, F4 sort-by and entry-list menu in the real editor under
// the virtual display, with the two-section sample given on the command line:
// - F3 opens the search panel with the box focused; the regular-expression box is clicked, an
//   expression typed and Enter pressed: the results page lists exactly the expected entries,
//   their matches marked in the result colours;
// - clicking a result's select link in the web page selects its entry; clicking the tag icons of
//   the results tags their entries; with one more entry tagged, filtering on the tagged entries
//   leaves three rows;
// - forged command links (no page token, an old token, a foreign scheme) change nothing;
// - the F4 panel's sort-by choice re-sorts the entry list by the chosen field, and its clearing
//   item restores the order;
// - a real right click on a row opens the entry-list menu; its batch item "Untag" under the
//   "tagged" scope untags exactly the tagged entries, and under "selected" only the selected one.
// With ZD_LINKS_SCENARIO=errorcheck (an attended run, so the progress dialog shows) the error check
// instead, on the sample with double spaces seeded into three entries:
// - Dictionary > Error check through the frame's menu command: the real progress dialog shows, the
//   report fills the search tab (a screenshot is kept in ZD_ERRORCHECK_SHOTS, the page in
//   ZD_ERRORCHECK_PAGE); a real click on "[FIX ALL]" repairs the entries and marks them changed
//   ("bank " beside bank 1 and bank 2 becomes bank 3, in the entry list and in the file saved as
//   ZD_ERRORCHECK_SAVE), and a second check reports no redundant whitespace;
// - with real-time checks on, an entry given a child its element does not permit shows
//   "CHILD RELATION: parent->child" in the preview's error box (screenshot);
// - an order error's "[FIX IN DTD]" clicked: its question counts the nodes the new order would put
//   out of order and offers to move the one node instead; Yes moves it, No changes the order and
//   the check then finds the count the question named.
// With ZD_LINKS_SCENARIO=errorcheck-cancel, on a large generated dictionary: Cancel clicked in the
// check's progress dialog at its first step leaves the structure categories complete and the
// others empty.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/searchbox_ui.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox_ui.h"
#include "Shared/options/options.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/filtering/errorcheck.h"
#include "editor/filtering/errorreport.h"
#include "editor/section/entrylist_ui.h"
#include "editor/shell/commandids.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/localisation/translate.h"
#include "editor/section/formatpanel_ui.h"
#include "editor/section/searchpanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectiontagging.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

std::string Lemma(const zcEntry* e)
{
    return e ? zToUTF8(e->GetLemmaSignL()) : "(none)";
}

/// Clicks the centre of the first element matching the selector in the view's page with the
/// simulated mouse; false (and a failed check) when the page saw no pointer press there.
bool ClickElement(CHtmlProvider* view, const wxString& selector)
{
    wxPoint where;
    if (!ScreenPointOf(view, PointOf(selector), where))
        return false;
    Script(view, "window.__pressed='';document.addEventListener('mousedown',function(){window.__pressed='yes';},true);'ok'");
    wxUIActionSimulator sim;
    sim.MouseMove(where);
    Settle(3);
    sim.MouseClick();
    Settle(20);
    return Check(Script(view, "String(window.__pressed)") == "yes",
                 "the page saw the pointer press on " + selector.ToStdString());
}

void ClickWindow(wxWindow* w)
{
    const wxRect r = w->GetScreenRect();
    wxUIActionSimulator sim;
    // Check boxes at their box, other controls in their middle.
    const int x = dynamic_cast<wxCheckBox*>(w) ? std::min(8, r.width / 2) : r.width / 2;
    sim.MouseMove(r.x + x, r.y + r.height / 2);
    Settle(5);
    sim.MouseDown();
    Settle(3);
    sim.MouseUp();
    Settle(10);
}

#ifndef ZD_READER
/// The lemma signs of the entry list's rows, in order.
std::vector<std::string> Rows(CSection* s)
{
    std::vector<std::string> out;
    const zcEntryListModel& model = s->GetEntries()->GetModel();
    for (size_t i = 0; i < model.GetCount(); ++i)
        out.push_back(Lemma(model.GetEntry(static_cast<long>(i))));
    return out;
}

void Run(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* bread = language->FindEntries(L"bread").at(0);
    zcEntry* bridge = language->FindEntries(L"bridge").at(0);

    // F3: the search panel, with its box focused.
    ClickWindow(s->GetEntryList());
    wxUIActionSimulator().Char(WXK_F3);
    Settle(20);
    CSearch* search = s->GetSearchPanel();
    Check(s->GetNotebook()->GetCurrentPage() == search, "F3 shows the search panel");
    // The page lies inside the notebook, whatever the size a tab's control was made with: a part
    // beyond the notebook's edge is out of sight and the mouse reaches nothing there.
    const wxRect book = s->GetNotebook()->GetScreenRect();
    Check(book.Contains(search->GetScreenRect()), "the search panel lies inside the notebook");
    Check(wxWindow::FindFocus() == search->GetSearchBox()->m_pText, "with the search box focused");
    wxCheckBox* regex = dynamic_cast<wxCheckBox*>(search->FindWindow(11823));
    Check(regex && !regex->GetValue(), "the regular-expression box is there, off");
    ClickWindow(regex);
    Check(regex->GetValue() && s->GetSearchOptions().bRegEx, "clicking it switches expressions on");

    // A bad expression: reported, nothing searched, the option as the user left it.
    ClickWindow(search->GetSearchBox()->m_pText);
    XdoType("a[", 40, 20);
    wxUIActionSimulator().Char(WXK_RETURN);
    Settle(20);
    Check(s->GetSearchResults().sSearchText.empty() && s->GetSearchOptions().bRegEx && regex->GetValue(),
          "a bad expression searches nothing and leaves the option on");

    search->SetSearchText(wxString());
    ClickWindow(search->GetSearchBox()->m_pText);
    Check(XdoType("^(bread|bridge)$", 40, 20), "xdotool typed the expression");
    wxUIActionSimulator().Char(WXK_RETURN);
    Settle(20);
    const zsSectionSearchResults& hits = s->GetSearchResults();
    Check(hits.sSearchText == L"^(bread|bridge)$", "the search ran with the typed expression");
    bool exactly = hits.nMatchedEntries == 2 && hits.aItems.size() == 2;
    std::set<unsigned> ids;
    for (const auto& hit : hits.aItems)
        ids.insert(hit.first);
    exactly = exactly && ids == std::set<unsigned>{static_cast<unsigned>(bread->GetID()), static_cast<unsigned>(bridge->GetID())};
    Check(exactly, "it matched exactly bread and bridge (" + std::to_string(hits.nMatchedEntries) + ")");
    CHtmlProvider* results = search->GetResultsView();
    const bool web = WebView(results) != nullptr;
    Check(web, "the results view is the web view");
    Check(WaitFor([&] {
              const wxString text = Script(results, "document.body.innerText");
              return text.Contains("bread") && text.Contains("bridge") && text.Contains("Tag all");
          }),
          "the results page lists bread and bridge with the actions");
    // Each match is marked in its entry, in the result colours, where the page draws it.
    Check(Script(results, "Array.from(document.querySelectorAll('span.zdhl')).map(function(s){"
                          "var c=getComputedStyle(s);return s.textContent+'/'+c.backgroundColor+'/'+c.color+'/'+"
                          "c.borderBottomColor+'/'+(s.getBoundingClientRect().width>0);}).sort().join('|')") ==
              "bread/rgb(115, 214, 155)/rgb(60, 51, 28)/rgb(255, 255, 0)/true|"
              "bridge/rgb(115, 214, 155)/rgb(60, 51, 28)/rgb(255, 255, 0)/true",
          "the page marks the matches bread and bridge in the result colours");
    Check(WaitFor([&] {
              return Script(results, "String(Array.from(document.images).every(function(i){return i.complete&&i.naturalWidth>0;})"
                                     "&&document.images.length>0)") == "true";
          }, 500),
          "the page's tag icons load from the data folder");

    // Filter links: an element filter narrows the list; a child filter whose parent element is
    // gone builds nothing; the unapply link brings every row back.
    zcDTD* dtd = g_pDoc->GetDTD();
    const size_t everyRow = Rows(s).size();
    zcElement* sense = dtd->FindElementByName(L"Sense");
    if (Check(sense != nullptr, "the sample has a Sense element")) {
        s->OnLinkClicked(wxString::Format("zedra://FILTER_ELEMENT:%u/", static_cast<unsigned>(sense->GetID())).ToStdWstring());
        Settle();
        const size_t withSense = Rows(s).size();
        Check(s->GetCurrentFilter() && withSense > 0 && withSense <= everyRow, "an element filter link filters the list");
        s->OnLinkClicked(L"zedra://FILTER_UNAPPLY");
        Settle();
        Check(!s->GetCurrentFilter() && Rows(s).size() == everyRow, "the unapply link removes it");
        s->OnLinkClicked(wxString::Format("zedra://FILTER_CHILD:999999,%u/", static_cast<unsigned>(sense->GetID())).ToStdWstring());
        Settle();
        Check(!s->GetCurrentFilter() && Rows(s).size() == everyRow, "a child filter link without its parent element builds nothing");
    }

    // Unattended, the DTD order fix asks no one, so it takes its question's default: nothing
    // changes (the new order would put other nodes out of order). Answered, it is checked in
    // gui.section.errorcheck.
    zcElement* parent = nullptr;
    for (unsigned e = 0; e < dtd->GetNumElements() && !parent; ++e)
        if (zcElement* el = dtd->GetElement(e); el && el->GetNumChildren() >= 2 && el->GetChildElement(0) && el->GetChildElement(1))
            parent = el;
    if (Check(parent != nullptr, "an element with two child elements")) {
        zcElement* first = parent->GetChildElement(0);
        zcElement* second = parent->GetChildElement(1);
        g_pDoc->ClearDirty();
        s->OnLinkClicked(wxString::Format("zedra://FIX_ELEMENTORDERINDTD:%u-%u,%u/", static_cast<unsigned>(parent->GetID()),
                                          static_cast<unsigned>(second->GetID()), static_cast<unsigned>(first->GetID()))
                             .ToStdWstring());
        Check(parent->GetChildElement(0) == first && parent->GetChildElement(1) == second,
              "unattended, the order fix leaves the DTD's order as it is");
        Check(!g_pDoc->IsDirty(), "and the document unchanged");
    }

    // Tagging from the results page, then filtering on the tagged entries. Only bridge's tag icon
    // is clicked: the web engine reads "zedra://WORD:13/" as host and port 13, a port it blocks,
    // and drops that navigation (bread is entry 13 in the sample).
    ClickElement(results, wxString::Format("a[href=\"zedra://SEARCH_TAG_ENTRY:%u/\"]", static_cast<unsigned>(bridge->GetID())));
    Check(WaitFor([&] { return s->IsTagged(bridge); }), "clicking bridge's tag icon tags bridge");
    Check(WaitFor([&] {
              return Script(results, wxString::Format("document.getElementById('srs%u').className",
                                                      static_cast<unsigned>(bridge->GetID()))) == "tagged";
          }),
          "the page marks the tagged result in place");
    // Clicking a result selects its entry.
    s->SetSelectedEntry(nullptr, true);
    Settle();
    Check(ClickElement(results, wxString::Format("a[href=\"zedra://L:%u/\"]", static_cast<unsigned>(bridge->GetID()))),
          "bridge's result link is clicked");
    Check(WaitFor([&] { return s->GetSelectedEntry() == bridge; }), "clicking the result selects bridge");

    // Forged links change nothing.
    const int filtersBefore = s->GetCurrentFilter() ? 1 : 0;
    Check(s->OnLinkClicked(L"zedra://UI_CMD:57665/") && s->OnLinkClicked(L"zedra://UI_CMD:57665/?zt=0123456789abcdef"),
          "untokened and wrongly tokened menu links are taken");
    Check(s->OnLinkClicked(L"zedra://LUA_CMD:function main() os.exit(3) end"), "a Lua link is taken");
    Check(s->OnLinkClicked(L"smb://host/share/x.exe") && s->OnLinkClicked(L"zedra://x.mp3/../../../bin/sh"),
          "a foreign scheme and a traversing media link are taken");
    Settle(20);
    Check(frame->IsShown() && (s->GetCurrentFilter() ? 1 : 0) == filtersBefore, "and none of them did anything");

    zcEntry* third = language->GetEntry(0);
    for (zcEntry* e : {bread, third}) {
        s->SetSelectedEntry(e, true);
        Settle();
        s->ApplyActionToEntries(L"Tag", L"selected");
    }
    Check(s->GetTagging()->GetNumTagged() == 3, "bread and a third entry tagged too: 3 tagged");
    const size_t allRows = Rows(s).size();
    s->FilterTagged();
    Settle();
    const std::vector<std::string> filtered = Rows(s);
    Check(filtered.size() == 3 && s->GetEntryList()->GetItemCount() == 3 &&
              s->GetCurrentFilter() == s->GetTagging()->GetTaggedFilter(),
          "filtering on the tagged entries leaves their three rows");
    s->OnLinkClicked(L"zedra://FILTER_UNAPPLY");
    Settle();
    Check(Rows(s).size() == allRows, "the unapply link restores every row");

    // F4: sort by a field, then clear.
    wxUIActionSimulator().Char(WXK_F4);
    Settle(10);
    // Its controls are asked for only after the key: the tab shown made them.
    Check(s->GetNotebook()->GetCurrentPage() == s->GetTabPage(3) && !s->GetTabPage(3)->GetChildren().empty(),
          "F4 shows the format panel with its controls");
    CFormat* format = s->GetFormatPanel();
    Check(s->GetNotebook()->GetCurrentPage() == format, "F4 shows the format panel");
    wxChoice* sortBy = format->GetSortByChoice();
    const std::vector<std::string> original = Rows(s);
    int chosen = -1;
    for (unsigned i = 1; i < sortBy->GetCount() && chosen < 0; ++i) {
        sortBy->SetSelection(static_cast<int>(i));
        wxCommandEvent choice(wxEVT_CHOICE, sortBy->GetId());
        choice.SetEventObject(sortBy);
        choice.SetInt(static_cast<int>(i));
        choice.SetString(sortBy->GetString(i));
        sortBy->GetEventHandler()->ProcessEvent(choice);
        Settle();
        const std::vector<std::string> now = Rows(s);
        if (!now.empty() && now != original)
            chosen = static_cast<int>(i);
    }
    Check(chosen > 0, "a sort-by field re-sorts the entry list");
    if (chosen > 0) {
        zcAttribute* attribute = s->GetEntries()->GetSortByAttr();
        Check(attribute && sortBy->GetString(static_cast<unsigned>(chosen)).EndsWith("::" + wxString(attribute->GetName())),
              "by the chosen field: " + sortBy->GetString(static_cast<unsigned>(chosen)).ToStdString());
        const zcEntryListModel& model = s->GetEntries()->GetModel();
        bool ordered = true;
        for (size_t i = 1; i < model.GetCount(); ++i)
            ordered = ordered && model.CompareTexts(model.GetText(static_cast<long>(i - 1)), model.GetText(static_cast<long>(i))) <= 0;
        Check(ordered, "the rows follow the field's values");
    }
    sortBy->SetSelection(0);
    wxCommandEvent clear(wxEVT_CHOICE, sortBy->GetId());
    clear.SetEventObject(sortBy);
    clear.SetString(sortBy->GetString(0));
    sortBy->GetEventHandler()->ProcessEvent(clear);
    Settle();
    Check(!s->GetEntries()->GetSortByAttr() && Rows(s) == original, "clearing the sort-by restores the order");

    // F4: the check boxes, clicked. "apple" refers to another entry: its references block stands
    // in the preview until the references box is cleared.
    {
        zcEntry* apple = language->FindEntries(L"apple").at(0);
        s->SetSelectedEntry(apple, true);
        const std::string block = zToUTF8(zTranslate("PREVIEW_REFERENCES_TO"));
        auto shows = [&] { return s->GetPreviewPage().find(block) != std::string::npos; };
        Check(WaitFor(shows), "the preview of apple shows its references block");
        wxCheckBox* refs = format->GetReferencesBox();
        Check(refs && refs->GetValue() && s->GetShowReferences(), "the references box is there, ticked");
        ClickWindow(refs);
        Check(!refs->GetValue() && !s->GetShowReferences(), "a click clears it and the section's switch");
        Check(WaitFor([&] { return !shows(); }), "the preview drops the references block");
        ClickWindow(refs);
        Check(WaitFor(shows) && s->GetShowReferences(), "a second click brings the block back");
        // The other five boxes each flip their own switch of the section's settings, nothing else.
        zsFormatSettings* f = s->EditFormatSettings();
        const std::pair<const char*, bool zsFormatSettings::*> boxes[] = {
            {"FORMAT_SHOW_FREQUENCY", &zsFormatSettings::bFrequency},
            {"FORMAT_EXPAND_ENTITIES", &zsFormatSettings::bEntities},
            {"FORMAT_SHOW_TIMESTAMPS", &zsFormatSettings::bTimestamps},
            {"FORMAT_EXPAND_TILDES", &zsFormatSettings::bExpandTildes},
            {"FORMAT_SHOW_USERNAMES", &zsFormatSettings::bUsernames},
        };
        for (const auto& [key, member] : boxes) {
            wxCheckBox* box = nullptr;
            for (wxWindow* child : format->GetChildren())
                if (auto* c = wxDynamicCast(child, wxCheckBox); c && c->GetLabel() == wxString(zTranslate(key)))
                    box = c;
            if (!Check(box != nullptr && f != nullptr, std::string("the box ") + key + " is there"))
                continue;
            zsFormatSettings before = *f;
            ClickWindow(box);
            const bool flipped = f->*member == box->GetValue() && f->*member != before.*member;
            before.*member = f->*member;
            const bool others = before.bFrequency == f->bFrequency && before.bEntities == f->bEntities &&
                                before.bTimestamps == f->bTimestamps && before.bExpandTildes == f->bExpandTildes &&
                                before.bUsernames == f->bUsernames;
            Check(flipped && others, std::string("a click on ") + key + " flips its switch and no other");
            ClickWindow(box);
        }
    }

    // The entry-list menu: a real right click; "Untag" on the selected entry, then on the tagged ones.
    const long breadRow = s->GetEntries()->GetModel().FindFirstRow(bread);
    {
        CMenuChooser chooser(s, "Apply action to selected entry(ies) (1)", "Untag entry/entries");
        s->SetSelectedEntry(bread, true);
        Settle();
        RightClickRow(s, breadRow);
        Check(chooser.m_bOpened, "a right click on a row opens the entry-list menu");
        Check(chooser.m_nChosen != wxID_NONE, "with the selected-entry batch submenu and its Untag item");
    }
    Check(WaitFor([&] { return !s->IsTagged(bread); }) && s->IsTagged(bridge) && s->IsTagged(third),
          "Untag on the selected scope untags only bread");
    {
        CMenuChooser chooser(s, "Apply action to tagged entries (2)", "Untag entry/entries");
        RightClickRow(s, breadRow);
        Check(chooser.m_nChosen != wxID_NONE, "the tagged scope shows its count (2)");
    }
    Check(WaitFor([&] { return s->GetTagging()->GetNumTagged() == 0; }), "Untag on the tagged scope untags the rest");
    {
        CMenuChooser chooser(s, "Apply action to filtered entries", "Tag entry/entries");
        RightClickRow(s, breadRow);
    }
    Check(WaitFor([&] { return s->GetTagging()->GetNumTagged() == static_cast<size_t>(language->GetNumEntries()); }),
          "Tag on the filtered scope (no filter) tags every row's entry");
    Check(true, "the checks ran to their end");
}

#endif

/// Watches for the error check's progress dialog and keeps its title.
class CProgressWatcher : public wxEventFilter
{
public:
    CProgressWatcher() { wxEvtHandler::AddFilter(this); }
    ~CProgressWatcher() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        auto* dialog = wxDynamicCast(event.GetEventObject(), wxGenericProgressDialog);
        if (!dialog || !dialog->IsShown())
            return Event_Skip;
        if (m_sTitle.empty())
            m_sTitle = dialog->GetTitle().ToStdString();
        return Event_Skip;
    }
    std::string m_sTitle;
};

wxString PageText(CHtmlProvider* view)
{
    return Script(view, "document.body ? document.body.innerText : ''");
}

/// The count a category's summary line shows ("<text>: <n>"), or -1 when the page has no such line.
int SummaryCount(const wxString& text, const wxString& category)
{
    const int at = text.Find(category + ": ");
    if (at == wxNOT_FOUND)
        return -1;
    const wxString rest = text.Mid(at + category.length() + 2);
    size_t digits = 0;
    while (digits < rest.length() && wxIsdigit(rest[digits]))
        ++digits;
    long n = -1;
    return digits && rest.Left(digits).ToLong(&n) ? static_cast<int>(n) : -1;
}

/// Runs Dictionary > Error check as the menu does; the report page's text once it shows.
/// The view the report shows in: the search tab's results, or the preview in the reader.
CHtmlProvider* ReportView(CSection* s)
{
    return s->GetSearchPanel() ? s->GetSearchPanel()->GetResultsView() : s->GetPreviewView();
}

wxString RunErrorCheck(CFrameWindow* frame, CSection* s, CProgressWatcher& watcher)
{
    CHtmlProvider* results = ReportView(s);
    Script(results, "document.body.innerHTML='';'ok'");
    MenuCommand(frame, ID_DICT_ERRORCHECK);
    Settle(20);
    wxString text;
    WaitFor([&] {
        text = PageText(results);
        return SummaryCount(text, "Errors found") >= 0;
    });
    return text;
}

struct zsStray
{
    zcEntry* pEntry = nullptr;
    zcNode* pNode = nullptr;
    wxString sExpected;  ///< the error box's line for it
};

/// Gives a node of an entry in the middle of the section a child of an element type the node's
/// element does not permit (an ordinary one, not an entry or section).
zsStray AddStrayChild(zcLanguage* language)
{
    zsStray out;
    zcEntry* entry = language->GetEntry(language->GetNumEntries() / 2);
    zcDTD* dtd = g_pDoc->GetDTD();
    std::vector<zcNode*> nodes;
    entry->GetAllDescendants(nodes);
    for (zcNode* parent : nodes) {
        zcElement* pe = parent->GetElement();
        if (!pe || parent->IsKindOfClass(NODE_REFERENCES))
            continue;
        for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
            zcElement* e = dtd->GetElement(i);
            const int cls = e->GetClass();
            if (zIsSpecialElement(e->GetID()) || cls == NODE_ENTRY || cls == NODE_SUBENTRY || cls == NODE_REFERENCES ||
                pe->FindChildByID(e->GetID()))
                continue;
            zcDocumentWriteLock lock(g_pDoc);
            out.pNode = g_pDoc->AllocateElementByID(e->GetID());
            parent->AddChildLast(out.pNode);
            out.pEntry = entry;
            out.sExpected = wxString("CHILD RELATION: ") + pe->GetName() + "->" + e->GetName();
            return out;
        }
    }
    return out;
}

#ifdef ZD_READER
/// The reader's check (through the command id posted to its frame, as it has no Dictionary
/// menu): eleven categories, no fix links, and a forged whitespace repair link changes nothing.
void RunErrorCheckSteps(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    std::vector<zcEntry*> seeded;
    std::vector<std::wstring> texts;
    for (int i = 0; i < language->GetNumEntries() && seeded.size() < 3; i += 7) {
        zcEntry* e = language->GetEntry(i);
        std::vector<zcNode*> nodes;
        e->FindDescendantsOfClassType(NODE_TEXTNODE, nodes);
        if (nodes.empty() || zCheckRedundantWhitespace(g_pDoc, e, false))
            continue;
        auto* t = static_cast<zcText*>(nodes.front());
        zcDocumentWriteLock lock(g_pDoc);
        t->SetText(t->GetText() + L"  and  more");
        seeded.push_back(e);
        texts.push_back(t->GetText());
    }
    Check(seeded.size() == 3, "three entries of the sample got double spaces");
    CProgressWatcher watcher;
    const wxString text = RunErrorCheck(frame, s, watcher);
    Check(SummaryCount(text, "Redundant whitespace") == 3, "the reader's report counts the entries with redundant whitespace");
    Check(s->GetSearchPanel() == nullptr, "the reader has no search tab: the report shows in the preview");
    const wxString html = Script(ReportView(s), "document.documentElement.outerHTML");
    int lines = 0;
    for (size_t at = html.find("#B0B0B0"); at != wxString::npos; at = html.find("#B0B0B0", at + 1))
        ++lines;
    Check(lines == 11, "the reader's report has eleven summary lines: " + std::to_string(lines));
    Check(!html.Contains("FIX_") && !html.Contains("[FIX"), "and no fix links");
    s->OnLinkClicked(L"zedra://FIX_REDUNDANTWHITESPACE:ALL/");
    Settle(10);
    bool untouched = true;
    for (size_t i = 0; i < seeded.size(); ++i) {
        std::vector<zcNode*> nodes;
        seeded[i]->FindDescendantsOfClassType(NODE_TEXTNODE, nodes);
        untouched = untouched && !seeded[i]->HasChanged() && static_cast<zcText*>(nodes.front())->GetText() == texts[i];
    }
    Check(untouched, "a forged FIX_REDUNDANTWHITESPACE:ALL link changes nothing in the reader");
    Check(true, "the error checks ran to their end");
}
#else
void CheckOrderFix(CFrameWindow* frame, CSection* s);

/// The homonym numbers of the section's entries "bank", in section order.
std::vector<int> BankNumbers(zcLanguage* section)
{
    std::vector<int> out;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        if (std::wstring(section->GetEntry(i)->GetLemmaSign()) == L"bank")
            out.push_back(section->GetEntry(i)->GetHomNum());
    return out;
}

/// After [FIX ALL], "bank " is "bank" numbered 3 in its group: the entry list shows the three rows
/// of the group together, numbered, and the file saved and read again holds 1, 2 and 3.
void CheckBankRenumbered(CFrameWindow* frame, CSection* s, zcEntry* spaced)
{
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    Check(std::wstring(spaced->GetLemmaSign()) == L"bank" && BankNumbers(language) == std::vector<int>({1, 2, 3}) &&
              spaced->GetHomNum() == 3,
          "[FIX ALL] makes \"bank \" bank 3 beside bank 1 and bank 2");
    const zcEntryListModel& model = s->GetEntries()->GetModel();
    std::vector<long> rows;
    SettleUntil([&] {
        rows.clear();
        for (size_t i = 0; i < model.GetCount(); ++i)
            if (zcEntry* e = model.GetEntry(static_cast<long>(i)); e && std::wstring(e->GetLemmaSign()) == L"bank")
                rows.push_back(static_cast<long>(i));
        return rows.size() == 3 && rows[2] == rows[0] + 2;
    });
    std::vector<int> listed;
    for (long r : rows)
        listed.push_back(model.GetEntry(r)->GetHomNum());
    Check(rows.size() == 3 && rows[2] == rows[0] + 2 && model.GetEntry(rows[2]) == spaced &&
              listed == std::vector<int>({1, 2, 3}),
          "the entry list shows the group together in the order 1, 2, 3, the repaired entry last");
    const wxString path = wxGetenv("ZD_ERRORCHECK_SAVE");
    if (path.empty() || !Check(frame->DoSaveAs(path.ToStdWstring()), "the repaired document is saved"))
        return;
    // A copy is read: the editor keeps the document it saved open and locked.
    const wxString copy = path + ".read.zddict";
    wxCopyFile(path, copy);
    zcDocument back;
    zcZedraFile file;
    file.AttachDoc(&back);
    int progress = 0;
    std::wstring status;
    const int opened = file.OpenDatasource(copy.ToStdWstring());
    const bool read = opened >= 1 && file.LoadDictionary(progress, status) >= 0;
    file.DetachDoc();
    if (!read)
        std::printf("INFO: the saved file was not read (%d): %s\n", opened, zToUTF8(status).c_str());
    Check(read && back.GetDictionary() && BankNumbers(back.GetDictionary()->GetLanguage(0)) == std::vector<int>({1, 2, 3}),
          "the saved file holds bank 1, 2 and 3");
}

void RunErrorCheckSteps(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    const wxString shots = wxGetenv("ZD_ERRORCHECK_SHOTS");
    const wxString pageFile = wxGetenv("ZD_ERRORCHECK_PAGE");

    // Three entries get double spaces in a text, as a user typing them would leave them.
    std::vector<zcEntry*> seeded;
    for (int i = 0; i < language->GetNumEntries() && seeded.size() < 3; i += 7) {
        zcEntry* e = language->GetEntry(i);
        std::vector<zcNode*> texts;
        e->FindDescendantsOfClassType(NODE_TEXTNODE, texts);
        if (texts.empty() || e->HasChanged() || zCheckRedundantWhitespace(g_pDoc, e, false))
            continue;
        auto* t = static_cast<zcText*>(texts.front());
        zcDocumentWriteLock lock(g_pDoc);
        t->SetText(t->GetText() + L"  and  more");
        seeded.push_back(e);
    }
    Check(seeded.size() == 3, "three entries of the sample got double spaces");
    // One entry gets a child its element does not permit, another an unclosed bold run.
    const zsStray stray = AddStrayChild(language);
    Check(stray.pNode != nullptr, "an entry of the sample got a child its element does not permit");
    {
        zcEntry* e = language->GetEntry(language->GetNumEntries() - 1);
        std::vector<zcNode*> texts;
        e->FindDescendantsOfClassType(NODE_TEXTNODE, texts);
        if (Check(!texts.empty(), "the last entry has a text for a markup error")) {
            zcDocumentWriteLock lock(g_pDoc);
            auto* t = static_cast<zcText*>(texts.front());
            t->SetText(L"%b" + t->GetText());
        }
    }
    // "bank " beside bank 1 and bank 2, a headword typed with a trailing space.
    zcEntry* spacedBank = nullptr;
    {
        zcDocumentWriteLock lock(g_pDoc);
        spacedBank = static_cast<zcEntry*>(g_pDoc->AllocateElementByID(ELEMID_ENTRY));
        spacedBank->SetLemmaSign(L"bank ");
        language->InsertEntry(spacedBank);
    }
    Evt_LemmaInserted.Trigger(nullptr, spacedBank);
    Check(BankNumbers(language) == std::vector<int>({1, 2}) && s->GetEntries()->GetModel().CountRowsOfEntry(spacedBank) == 1,
          "\"bank \" stands in the list beside bank 1 and bank 2");
    zsErrorCheckResult before;
    zRunErrorCheck(language, nullptr, before);

    // The check through the menu command: its progress dialog, its report in the search tab.
    wxString text;
    {
        CProgressWatcher watcher;
        text = RunErrorCheck(frame, s, watcher);
        Check(!watcher.m_sTitle.empty(), "the error check showed its progress dialog (\"" + watcher.m_sTitle + "\")");
    }
    Check(s->GetNotebook()->GetCurrentPage() == s->GetSearchPanel(), "the report is in the search tab, which is in front");
    Check(SummaryCount(text, "Errors found") == before.Total(),
          "the report's total is the check's: " + std::to_string(before.Total()));
    const int whitespace = SummaryCount(text, "Redundant whitespace");
    Check(whitespace == before.Count(ERRCAT_WHITESPACE) && whitespace >= 3,
          "the summary counts the entries with redundant whitespace: " + std::to_string(whitespace));
    CHtmlProvider* results = s->GetSearchPanel()->GetResultsView();
    if (!pageFile.empty()) {
        // The page as the program writes it, for the HTML parser of the calling script.
        zsErrorReportOptions options;
        options.format = s->GetErrorReportFormat();
        options.format.bHyperlink = true;
        options.bFixLinks = s->MayFixStructureFromReport();
        options.bWhitespaceFixLinks = true;
        std::ofstream(pageFile.ToStdString()) << zGenerateErrorReport(before, g_pDoc, options);
    }
    ShotOfDisplay(frame, shots, "errorcheck-report.png");

    // A real click on [FIX ALL] in the page.
    const wxString fixAll = "a[href=\"zedra://FIX_REDUNDANTWHITESPACE:ALL/\"]";
    Script(results, "var a=document.querySelector('" + fixAll + "');if(a)a.scrollIntoView();'ok'");
    Settle(10);
    Check(ClickElement(results, fixAll), "[FIX ALL] was clicked in the report");
    Settle(20);
    bool changed = true;
    for (zcEntry* e : seeded)
        changed = changed && e->HasChanged() && !zCheckRedundantWhitespace(g_pDoc, e, false);
    Check(changed, "the seeded entries are repaired and marked changed");
    Check(g_pDoc->IsDirty(), "the document is dirty");
    CheckBankRenumbered(frame, s, spacedBank);
    {
        CProgressWatcher watcher;
        text = RunErrorCheck(frame, s, watcher);
    }
    Check(SummaryCount(text, "Redundant whitespace") == 0, "a second check reports 0 entries with redundant whitespace");

    zsErrorCheckResult full;
    zRunErrorCheck(language, nullptr, full);
    Check(full.Count(ERRCAT_CHILDRELATION) >= 1 && full.Count(ERRCAT_NESTING) >= 1 &&
              SummaryCount(text, "Invalid child relations") == full.Count(ERRCAT_CHILDRELATION) &&
              SummaryCount(text, "Markup or bracket errors") == full.Count(ERRCAT_NESTING),
          "the report counts the seeded child and markup faults");

    // The preview's error box, with real-time checks on (their default).
    if (stray.pNode) {
        s->SetSelectedEntry(stray.pEntry, true);
        Check(WaitFor([&] { return PageText(s->GetPreviewView()).Contains(stray.sExpected); }),
              "the preview's error box shows \"" + stray.sExpected.ToStdString() + "\"");
        ShotOfDisplay(frame, shots, "errorcheck-preview-errorbox.png");
    }
    CheckOrderFix(frame, s);
    Check(true, "the error checks ran to their end");
}

/// A node of the section whose next element sibling the structure's order permits after it: the
/// two are exchanged, so the node that follows now stands first and breaks the order.
struct zsOrderSeed
{
    zcEntry* pEntry = nullptr;
    zcNode* pNode = nullptr;  ///< now first, out of order
    zcNode* pNext = nullptr;
};

zsOrderSeed SeedOneOrderError(zcLanguage* language, zcEntry* in = nullptr)
{
    zsOrderSeed out;
    for (int i = 0; i < language->GetNumEntries() && !out.pNode; ++i) {
        zcEntry* e = in ? in : language->GetEntry((language->GetNumEntries() / 3 + i) % language->GetNumEntries());
        std::vector<zcNode*> nodes;
        e->GetAllDescendants(nodes);
        for (zcNode* parent : nodes) {
            zcElement* pe = parent->GetElement();
            if (!pe || parent->IsKindOfClass(NODE_REFERENCES) || out.pNode)
                continue;
            for (int c = 0; c + 1 < parent->GetNumChildren(); ++c) {
                zcNode* a = parent->GetChild(c);
                zcNode* b = parent->GetChild(c + 1);
                if (!a->GetElement() || !b->GetElement())
                    continue;
                const int ra = pe->GetChildIndexByID(a->GetElementTypeID());
                const int rb = pe->GetChildIndexByID(b->GetElementTypeID());
                if (ra < 0 || rb < 0 || ra >= rb)
                    continue;
                zcDocumentWriteLock lock(g_pDoc);
                parent->MoveChild(c + 1, c);
                out = {e, b, a};
                break;
            }
        }
        if (in)
            break;
    }
    return out;
}

/// The order errors the check finds in every section of the document.
int OrderErrorsInDocument()
{
    int n = 0;
    zcDictionary* dict = g_pDoc->GetDictionary();
    for (int i = 0; i < dict->GetNumLanguages(); ++i) {
        zsErrorCheckResult r;
        zRunErrorCheck(dict->GetLanguage(i), nullptr, r);
        n += r.Count(ERRCAT_ORDER);
    }
    return n;
}

/// Answers the next message box with a real click on the button of `answer` once it is on screen,
/// keeping its text; the timer runs inside the box's modal loop.
class CBoxAnswerer : public wxTimer
{
public:
    explicit CBoxAnswerer(int answer) : m_nAnswer(answer) { Start(50); }
    ~CBoxAnswerer() override { Stop(); }
    void Notify() override
    {
        auto* box = dynamic_cast<zcMessageBox*>(TopModalDialog());
        wxButton* button = box && box->IsShownOnScreen() ? box->GetAnswerButton(m_nAnswer) : nullptr;
        if (!button)
            return;
        if (m_sText.empty())
            for (wxWindow* child : box->GetChildren())
                if (wxDynamicCast(child, wxStaticText))
                    m_sText += child->GetLabel();
        m_sText.Replace("\n", " ");  // the box wraps its text at spaces
        if (m_nTicks++ % 20 == 2)  // settled on screen, and again now and then if a click was lost
            ClickWindow(button);
    }
    wxString m_sText;

private:
    int m_nAnswer;
    int m_nTicks = 0;
};

/// The number in the question's "would put <n> nodes", -1 without one.
int NodesNamed(const wxString& question)
{
    const int at = question.Find("would put ");
    long n = -1;
    return at != wxNOT_FOUND && question.Mid(at + 10).BeforeFirst(' ').ToLong(&n) ? static_cast<int>(n) : -1;
}

/// The order error's "[FIX IN DTD]" link clicked in the report, its question answered `answer`
/// with a real click; the question's text.
wxString FollowOrderFixLink(CFrameWindow* frame, CSection* s, const zsOrderSeed& seed, int answer)
{
    CProgressWatcher watcher;
    RunErrorCheck(frame, s, watcher);
    zcNode* parent = seed.pNode->GetParent();
    const wxString link = wxString::Format("a[href=\"zedra://FIX_ELEMENTORDERINDTD:%u-%u,%u,%u.%u/\"]",
                                           static_cast<unsigned>(parent->GetElementTypeID()),
                                           static_cast<unsigned>(seed.pNode->GetElementTypeID()),
                                           static_cast<unsigned>(seed.pNext->GetElementTypeID()),
                                           static_cast<unsigned>(seed.pEntry->GetID()),
                                           static_cast<unsigned>(seed.pNode->GetID()));
    CHtmlProvider* results = s->GetSearchPanel()->GetResultsView();
    if (!Check(WaitFor([&] { return Script(results, "String(!!document.querySelector('" + link + "'))") == "true"; }, 600),
               "the report has the order error's [FIX IN DTD] link"))
        return wxString();
    Script(results, "document.querySelector('" + link + "').scrollIntoView({block:'center'});'ok'");
    CBoxAnswerer answerer(answer);
    ClickElement(results, link);
    SettleUntil([&] { return !answerer.m_sText.empty() && !TopModalDialog(); }, 1000);
    return answerer.m_sText;
}

/// The order fix's question counts, before anything changes, the nodes the new order would put
/// out of order, and offers to move the one node in the data instead: Yes does that (the
/// structure stays, the error is gone); No changes the order, and the check then finds as many
/// order errors as the question named.
void CheckOrderFix(CFrameWindow* frame, CSection* s)
{
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    const int before = OrderErrorsInDocument();
    zsOrderSeed seed = SeedOneOrderError(language);
    if (!Check(seed.pNode && OrderErrorsInDocument() == before + 1, "one node of an entry was put out of order"))
        return;
    zcElement* parentType = seed.pNode->GetParent()->GetElement();
    const int rankNode = parentType->GetChildIndexByID(seed.pNode->GetElementTypeID());
    const int rankNext = parentType->GetChildIndexByID(seed.pNext->GetElementTypeID());

    wxString question = FollowOrderFixLink(frame, s, seed, wxYES);
    const int named = NodesNamed(question);
    Check(named > 1 && question.Contains(wxString::Format("(now %d)", before + 1)),
          "the question names how many nodes the new order would put out of order: " + question.utf8_string());
    Check(question.Contains("Yes: move this"), "and offers to move the one node in the data instead");
    Check(parentType->GetChildIndexByID(seed.pNode->GetElementTypeID()) == rankNode &&
              parentType->GetChildIndexByID(seed.pNext->GetElementTypeID()) == rankNext,
          "Yes leaves the structure's order as it was");
    Check(seed.pNext->GetNext() == seed.pNode && seed.pEntry->HasChanged(),
          "and moves the node back after its sibling in the entry, marked changed");
    Check(s->GetSelectedEntry() == seed.pEntry && OrderErrorsInDocument() == before,
          "the entry is shown and the check finds no order error of it");

    seed = SeedOneOrderError(language, seed.pEntry);
    if (!Check(seed.pNode != nullptr, "the node was put out of order again"))
        return;
    question = FollowOrderFixLink(frame, s, seed, wxNO);
    const int namedAgain = NodesNamed(question);
    Check(parentType->GetChildIndexByID(seed.pNode->GetElementTypeID()) <
              parentType->GetChildIndexByID(seed.pNext->GetElementTypeID()),
          "No changes the order in the structure");
    const int after = OrderErrorsInDocument();
    Check(namedAgain == named && after == namedAgain,
          "the check then finds as many order errors as the question named: " + std::to_string(after) + " of " +
              std::to_string(namedAgain));
    CProgressWatcher watcher;
    const wxString text = RunErrorCheck(frame, s, watcher);
    zsErrorCheckResult here;
    zRunErrorCheck(language, nullptr, here);
    Check(SummaryCount(text, zTranslate("ERRORCHECK_ORDER")) == here.Count(ERRCAT_ORDER) && here.Count(ERRCAT_ORDER) > 1,
          "and the report of this section shows its share: " + std::to_string(here.Count(ERRCAT_ORDER)));
}

/// Clicks Cancel of the error check's progress dialog once it is on screen where it stays (the
/// same place at two looks in a row): a real click, at the check's first step. Then watches the
/// button: the dialog disables it when it takes the cancel.
class CCancelAtFirstStep : public wxEventFilter
{
public:
    CCancelAtFirstStep() { wxEvtHandler::AddFilter(this); }
    ~CCancelAtFirstStep() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        auto* dialog = wxDynamicCast(event.GetEventObject(), wxGenericProgressDialog);
        wxWindow* cancel = dialog ? dialog->FindWindow(wxID_CANCEL) : nullptr;
        if (!cancel || !dialog->IsShownOnScreen())
            return Event_Skip;
        if (m_bClicked) {
            m_bTaken = m_bTaken || !cancel->IsEnabled();
            return Event_Skip;
        }
        const wxRect where = cancel->GetScreenRect();
        if (where != m_LastSeen) {
            m_LastSeen = where;
            return Event_Skip;
        }
        m_bClicked = true;
        std::printf("INFO: Cancel clicked at %d,%d %dx%d\n", where.x, where.y, where.width, where.height);
        ClickWindow(cancel);
        return Event_Skip;
    }
    bool m_bClicked = false;
    bool m_bTaken = false;
    wxRect m_LastSeen;
};

/// Dictionary > Error check on a large generated section with Cancel clicked in its progress
/// dialog at the first step: the structure categories are complete, every other one is empty
/// although the whole check finds redundant whitespace, and the report says it was cancelled.
void RunErrorCheckCancelSteps(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    Check(language->GetNumEntries() >= 1000, "the generated section is large: " + std::to_string(language->GetNumEntries()));
    for (int i = language->GetNumEntries() - 1, seeded = 0; i >= 0 && seeded < 3; --i) {
        std::vector<zcNode*> texts;
        language->GetEntry(i)->FindDescendantsOfClassType(NODE_TEXTNODE, texts);
        if (texts.empty())
            continue;
        zcDocumentWriteLock lock(g_pDoc);
        auto* t = static_cast<zcText*>(texts.front());
        t->SetText(t->GetText() + L"  and  more");
        ++seeded;
    }
    // And one child its element does not permit, so that the structure checks have something to
    // finish before the Cancel is taken.
    const zsStray stray = AddStrayChild(language);
    zsErrorCheckResult full;
    zRunErrorCheck(language, nullptr, full);
    Check(full.Count(ERRCAT_WHITESPACE) >= 3, "the whole check finds the seeded whitespace");
    Check(stray.pNode && full.Count(ERRCAT_CHILDRELATION) >= 1, "the whole check finds the seeded stray child");

    wxString text;
    bool clicked = false, taken = false;
    {
        CProgressWatcher watcher;
        CCancelAtFirstStep canceller;
        text = RunErrorCheck(frame, s, watcher);
        clicked = canceller.m_bClicked;
        taken = canceller.m_bTaken;
    }
    Check(clicked, "Cancel was clicked in the error check's progress dialog");
    Check(taken, "the dialog took the click (its Cancel button was disabled)");
    Check(text.Contains(zTranslate("ERRORCHECK_CANCELLED")), "the report says the check was cancelled");
    const struct
    {
        const char* key;
        zeErrorCategory category;
    } kStructure[] = {{"ERRORCHECK_CHILDRELATION", ERRCAT_CHILDRELATION},
                      {"ERRORCHECK_ORDER", ERRCAT_ORDER},
                      {"ERRORCHECK_MISSINGREQUIRED", ERRCAT_MISSINGREQUIRED}};
    int structure = 0;
    for (const auto& c : kStructure) {
        const int shown = SummaryCount(text, zTranslate(c.key));
        Check(shown == full.Count(c.category), std::string(c.key) + " is complete: " + std::to_string(shown) + " of " +
                                                    std::to_string(full.Count(c.category)));
        structure += full.Count(c.category);
    }
    Check(SummaryCount(text, zTranslate("ERRORCHECK_WHITESPACE")) == 0 &&
              SummaryCount(text, "Errors found") == structure,
          "every category after the structure checks is empty");
    Check(true, "the cancelled error check ran to its end");
}

#endif

class CLinksScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && zGetNumWindows() >= 1 && Section(0), "the document is open in a section window")) {
            frame->Raise();
            Settle(30);
            const wxString scenario = wxGetenv("ZD_LINKS_SCENARIO");
            if (scenario == "errorcheck" || scenario == "errorcheck-cancel") {
#ifndef ZD_READER
                if (scenario == "errorcheck-cancel")
                    RunErrorCheckCancelSteps(frame);
                else
#endif
                    RunErrorCheckSteps(frame);
                // The edited document is not kept.
                if (g_pDoc)
                    g_pDoc->ClearDirty();
            } else {
#ifdef ZD_READER
                Check(false, "the reader runs the error-check scenario only");
#else
                Run(frame);
#endif
            }
        }
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CLinksScenarioApp)
