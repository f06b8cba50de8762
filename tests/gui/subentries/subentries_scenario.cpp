// The editor started for real (attended) with a sub-entry scenario after its start-up, chosen by
// ZD_SUBENTRY_SCENARIO (the document comes from the command line):
// - "demote": clicks the entry "bread" in the entry tree of the first section window, runs the
//   frame's demote command and answers its question with a click on Yes; clicks the new
//   sub-entry in the tree, runs the frame's promote (move) command and answers its question;
//   File > Save after each of the two (the first saved file is copied to ZD_SUBENTRY_DEMOTED;
//   ZD_SUBENTRY_WORK names the document). Writes the content of "bread" before the change to ZD_SUBENTRY_EXPECTED.
// - "checkout": installs a storage source on the document's check-out controller for drivers
//   that, while the check-out of an armed entry is asked, deletes that entry (another user) and
//   answers that it is gone. Demotes "cloud" while "cloud" is armed; demotes "fire", then
//   promotes its sub-entry while "fire" is armed; File > Save.
// - "dupfinder": writes a small termbase, opens it, opens the duplicate finder through the first
//   section window's preview command, checks its list and the filtered entry lists, clicks a
//   row (the entry is selected), switches an option off, clicks "Re-apply" and closes the window.
// - "paste-cancel": on a generated dictionary, 2,000 entries are tagged and the tree's "Cut+Paste
//   (move) tagged entries as subentries here" runs on another entry's root item; the question is
//   answered Yes by a click, Cancel of the progress dialog is clicked part-way, the report is
//   answered OK; File > Save. ZD_SUBENTRY_EXPECTED gets the target's ID and the number moved.
// - "verify-demote", "verify-checkout", "verify-paste-cancel" (unattended): the reopened document
//   against the original file named by ZD_SUBENTRY_ORIGINAL, read fresh.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/progdlg.h>
#include <wx/treectrl.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quendle/text/utf.h"
#include "../messages/dialogdriver.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/control/dupfinder_ui.h"
#include "Shared/options/options.h"
#include "quendle/model/dtd.h"
#include "editor/control/subentries.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/nodeedit.h"
#include "editor/section/sectiontagging.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/styles.h"
#include "quendle/model/document.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/freshread.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace
{
using namespace zdgui;

CSection* Section0()
{
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (auto* s = dynamic_cast<CSection*>(zGetWindow(i)))
            return s;
    return nullptr;
}

zcEntry* Lemma(zcLanguage* section, const wchar_t* lemma, int nth = 0)
{
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
        if (std::wstring(section->GetEntry(i)->GetLemmaSign()) == lemma && nth-- == 0)
            return section->GetEntry(i);
    return nullptr;
}

zcLanguage* Language0()
{
    return g_pDoc ? g_pDoc->GetDictionary()->GetLanguage(0) : nullptr;
}

/// Clicks a node's item in the section window's entry tree, as a person selects it.
bool ClickNode(CSection* section, zcNode* node)
{
    CLemmaTree* tree = section->GetTree();
    if (!tree)
        return false;
    tree->ThawNow();
    Settle(3);
    const wxTreeItemId item = tree->FindItemForNode(node);
    if (!item.IsOk()) {
        std::fprintf(stderr, "NOTE: no tree item for node %u\n", static_cast<unsigned>(node->GetID()));
        return false;
    }
    tree->EnsureVisible(item);
    Settle(3);
    wxRect r;
    if (!tree->GetBoundingRect(item, r, true))
        return false;
    const wxPoint p = tree->ClientToScreen(wxPoint(r.x + std::min(r.width / 2, 30), r.y + r.height / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(p);
    Settle(3);
    sim.MouseClick();
    for (int i = 0; i < 100 && section->GetSelectedNode() != node; ++i)
        Settle(1);
    if (section->GetSelectedNode() != node)
        std::fprintf(stderr, "NOTE: the click selected node %u, not %u\n",
                     section->GetSelectedNode() ? static_cast<unsigned>(section->GetSelectedNode()->GetID()) : 0u,
                     static_cast<unsigned>(node->GetID()));
    return section->GetSelectedNode() == node;
}

/// Selects the entry in the list and clicks its root item in the tree.
bool SelectEntry(CSection* section, zcEntry* entry)
{
    section->SetSelectedEntry(entry, true);
    Settle();
    return ClickNode(section, entry);
}

/// Runs a frame menu command and answers each question it asks with a click on Yes (notices
/// with OK); the texts of the dialogs seen. A warning's box comes after the command's event, so
/// the run waits (bounded) for the `dialogs` expected, then settles so that a further one counts.
std::vector<wxString> RunAnswered(CFrameWindow* frame, int id, size_t dialogs = 1)
{
    DialogDriver driver([](wxDialog* d) {
        wxWindow* yes = ButtonOf(d, wxID_YES);
        ClickWindow(yes ? yes : ButtonOf(d, wxID_OK));
    });
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    SettleUntil([&] { return driver.m_aTexts.size() >= dialogs; });
    Settle();
    return driver.m_aTexts;
}

bool Contains(const std::vector<wxString>& texts, const wxString& part)
{
    for (const wxString& t : texts)
        if (t.Contains(part))
            return true;
    return false;
}

bool Logged(const std::string& part)
{
    return zcLog::GetRecentLines(400).find(part) != std::string::npos;
}

void Save(CFrameWindow* frame)
{
    wxCommandEvent event(wxEVT_MENU, ID_FILE_SAVE);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    Settle();
    Check(g_pDoc && !g_pDoc->IsDirty(), "File > Save leaves the document saved");
}

void Demote(CFrameWindow* frame)
{
    CSection* section = Section0();
    zcLanguage* lang = Language0();
    zcEntry* bread = Lemma(lang, L"bread");
    if (!Check(section && bread && bread->GetNumChildren() == 2, "the sample has \"bread\" with two senses"))
        return;
    const int entries = lang->GetNumEntries();
    const std::wstring content = bread->GenerateXMLChildren(false, true);
    std::ofstream(Env("ZD_SUBENTRY_EXPECTED")) << zToUTF8(content);
    if (!Check(SelectEntry(section, bread), "a click on the tree's root selects \"bread\""))
        return;

    const std::vector<wxString> asked = RunAnswered(frame, SUBENTRYCMD_DEMOTE);
    Check(asked.size() == 1 && Contains(asked, "Are you sure you want to demote this entry to a subentry?"),
          "demote asks its question once");
    zcNode* sub = bread->GetNumChildren() == 1 ? bread->GetChild(0) : nullptr;
    Check(sub && sub->IsKindOfClass(NODE_SUBENTRY) && sub->GenerateXMLChildren(false, true) == content,
          "the entry's content now sits in its one sub-entry");
    Check(sub && std::wstring(sub->GetAttributeSByID(ATTRID_ENTRY_LEMMASIGN)) == L"bread",
          "the sub-entry carries the lemma sign");
    Check(bread->HasChanged() && g_pDoc->IsDirty(), "the entry is changed and the document unsaved");
    // The demoted state is saved on its own, for the second start to read.
    Save(frame);
    std::error_code copied;
    std::filesystem::copy_file(Env("ZD_SUBENTRY_WORK"), Env("ZD_SUBENTRY_DEMOTED"),
                               std::filesystem::copy_options::overwrite_existing, copied);
    Check(!copied, "the file with the demoted entry is kept");
    Settle();
    if (!Check(sub && ClickNode(section, sub), "the tree shows the sub-entry and a click selects it"))
        return;

    const std::vector<wxString> asked2 = RunAnswered(frame, SUBENTRYCMD_PROMOTE_MOVE);
    Check(asked2.size() == 1 && Contains(asked2, "Are you sure you want to promote this node to a main entry?"),
          "promote asks its question once");
    zcEntry* fresh = Lemma(lang, L"bread", 1);
    Check(lang->GetNumEntries() == entries + 1 && fresh && fresh != bread, "promote made a second entry \"bread\"");
    Check(fresh && fresh->GenerateXMLChildren(false, true) == content, "the new entry holds the former content");
    Check(bread->GetNumChildren() == 0, "the sub-entry left the original entry");
    Check(section->GetNumEntries() == entries + 1, "the entry list shows the new entry");
    Save(frame);
}

/// The storage source of a multi-user document as the check-out controller for drivers sees it:
/// the document's own driver, except that asking for the armed entry lets another user's
/// deletion of it in first.
class CDeletingSource : public zcCheckoutSource
{
public:
    CDeletingSource(zcDocument* doc, zcCheckoutSource* driver) : m_pDoc(doc), m_pDriver(driver) {}
    zcNode* m_pArmed = nullptr;
    int m_nDeleted = 0;
    bool RequestCheckout(zcNode* node, zcCheckout* checkout, zeChangedStatus* status) override
    {
        if (node && node == m_pArmed) {
            m_pArmed = nullptr;
            // Announced as a storage back end announces an entry another user deleted.
            Evt_EntryPreDelete.Trigger(nullptr, node);
            {
                zcDocumentWriteLock lock(m_pDoc);
                m_pDoc->DeleteTreeFromDoc(node);
            }
            ++m_nDeleted;
            if (status)
                *status = CHANGEDSTATUS_DELETED;
            return false;
        }
        return m_pDriver ? m_pDriver->RequestCheckout(node, checkout, status) : true;
    }

private:
    zcDocument* m_pDoc;
    zcCheckoutSource* m_pDriver;
};

void CheckoutDeletes(CFrameWindow* frame)
{
    CSection* section = Section0();
    zcLanguage* lang = Language0();
    auto* gate = dynamic_cast<zcCheckoutControllerIO*>(g_CheckoutControllers.Find(g_pDoc));
    zcEntry* cloud = Lemma(lang, L"cloud");
    zcEntry* fire = Lemma(lang, L"fire");
    if (!Check(section && gate && cloud && fire, "the document has its check-out controller, \"cloud\" and \"fire\""))
        return;
    const int entries = lang->GetNumEntries();
    CDeletingSource source(g_pDoc, gate->GetIO());
    zcCheckoutSource* const driver = gate->GetIO();
    gate->SetIO(&source);

    // Demote "cloud" while another user deletes it.
    if (Check(SelectEntry(section, cloud), "a click selects \"cloud\"")) {
        source.m_pArmed = cloud;
        const std::vector<wxString> asked = RunAnswered(frame, SUBENTRYCMD_DEMOTE, 2);
        Check(asked.size() == 2, "demote asked its question, then showed one warning");
        Check(source.m_nDeleted == 1 && !Lemma(lang, L"cloud"), "the other user's deletion of \"cloud\" happened");
        Check(Logged("Destination entry appears to have been remotely deleted by another user. Unable to continue.") &&
                  asked.size() == 2 &&
                  asked[1].Contains("Destination entry appears to have been remotely deleted by another user."),
              "the demote reports in that warning that its entry was deleted elsewhere");
        Check(lang->GetNumEntries() == entries - 1 && section->GetNumEntries() == entries - 1,
              "only that entry is gone, from the section and its list");
    }
    // Demote "fire", then promote its sub-entry while another user deletes "fire".
    if (Check(SelectEntry(section, fire), "a click selects \"fire\"")) {
        RunAnswered(frame, SUBENTRYCMD_DEMOTE);
        zcNode* sub = fire->GetNumChildren() == 1 ? fire->GetChild(0) : nullptr;
        if (Check(sub && sub->IsKindOfClass(NODE_SUBENTRY) && ClickNode(section, sub),
                  "\"fire\" was demoted and its sub-entry selected")) {
            source.m_pArmed = fire;
            const std::vector<wxString> asked = RunAnswered(frame, SUBENTRYCMD_PROMOTE_MOVE, 2);
            Check(asked.size() == 2, "promote asked its question, then showed one warning");
            Check(source.m_nDeleted == 2 && !Lemma(lang, L"fire"), "the other user's deletion of \"fire\" happened");
            Check(Logged("Sorry, cannot continue as the source entry is no longer present.") && asked.size() == 2 &&
                      asked[1].Contains("Sorry, cannot continue as the source entry is no longer present."),
                  "the promote reports in that warning that its entry was deleted elsewhere");
            Check(lang->GetNumEntries() == entries - 2, "no entry was made and nothing else went");
        }
    }
    gate->SetIO(driver);
    Save(frame);
}

/// Clicks Cancel in the conversion's progress dialog once it is on screen and at least `after`
/// entries have moved; slows the moves down so that the dialog appears and the click lands
/// while the run goes on.
class CCancelPartWay
{
public:
    explicit CCancelPartWay(int after) : m_nAfter(after)
    {
        Evt_EntryPreDelete.AddHandler(this, zEventFunction([this](zcEvent*, void*, void*) { OnMove(); }));
    }
    ~CCancelPartWay() { Evt_EntryPreDelete.RemoveHandler(this); }
    int m_nMoved = 0;
    int m_nClickedAt = -1;
    bool m_bDialogSeen = false;

private:
    void OnMove()
    {
        ++m_nMoved;
        wxMilliSleep(2);  // sound sleep: slows the run down, so the dialog appears and the Cancel click lands while it runs
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = wxDynamicCast(w, wxGenericProgressDialog); dialog && dialog->IsShownOnScreen()) {
                m_bDialogSeen = true;
                if (m_nClickedAt < 0 && m_nMoved >= m_nAfter)
                    if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL)) {
                        m_nClickedAt = m_nMoved;
                        ClickWindow(cancel);
                    }
            }
    }
    int m_nAfter;
};

void PasteCancel(CFrameWindow* frame)
{
    CSection* section = Section0();
    zcLanguage* lang = Language0();
    const int total = lang ? lang->GetNumEntries() : 0;
    const int tagged = 2000;
    if (!Check(section && total > tagged, "the generated dictionary has more than 2,000 entries"))
        return;
    zcEntry* target = lang->GetEntry(total - 1);
    for (int i = 0; i < tagged; ++i)
        section->GetTagging()->Tag(lang->GetEntry(i));
    if (!Check(section->GetTagging()->GetNumTagged() == static_cast<size_t>(tagged) && SelectEntry(section, target),
               "2,000 entries tagged and a click on the tree's root selects the target"))
        return;
    g_pDoc->ClearDirty();

    // The question: Yes; the report afterwards: OK (both clicked on screen).
    DialogDriver driver([](wxDialog* d) {
        wxWindow* yes = ButtonOf(d, wxID_YES);
        ClickWindow(yes ? yes : ButtonOf(d, wxID_OK));
    });
    CCancelPartWay cancel(tagged / 2);
    const auto start = std::chrono::steady_clock::now();
    CLemmaTree* tree = section->GetTree();
    tree->SetContextItem(tree->FindItemForNode(target));
    wxCommandEvent event(wxEVT_MENU, Node_PasteEntriesAsSubentriesCut);
    event.SetEventObject(tree);
    tree->ProcessWindowEvent(event);
    SettleUntil([&] { return driver.m_aTexts.size() >= 2; });
    Settle();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const int subs = target->GetNumChildrenOfClassType(NODE_SUBENTRY);
    const int left = lang->GetNumEntries();
    std::fprintf(stderr, "INFO: %.1f s; Cancel clicked after %d moves; %d sub-entries, %d entries left of %d\n",
                 seconds, cancel.m_nClickedAt, subs, left, total);
    Check(!driver.m_aTexts.empty() && driver.m_aTexts[0].Contains("Entries: 2000") &&
              driver.m_aTexts[0].Contains("... and 1995 more") && driver.m_aTexts[0].Freq('\n') < 20,
          "the question names the count and a few headwords, not 2,000 lines");
    Check(cancel.m_bDialogSeen && cancel.m_nClickedAt >= tagged / 2, "the progress dialog came up and Cancel was clicked");
    Check(subs > 0 && subs < tagged && left == total - subs,
          "the run stopped after Cancel: every entry that left the section is a sub-entry of the target (" +
              std::to_string(subs) + ")");
    bool reported = false;
    for (const wxString& text : driver.m_aTexts)
        reported |= text.Contains(wxString::Format("%d of %d entries were converted", subs, tagged));
    Check(reported, "the report names how many were converted");
    Check(section->GetTagging()->GetNumTagged() == static_cast<size_t>(tagged - subs) &&
              section->GetNumEntries() == left,
          "the others are still listed and still tagged");
    Check(target->HasChanged() && g_pDoc->IsDirty(), "the target is marked changed and the document unsaved");
    std::ofstream(Env("ZD_SUBENTRY_EXPECTED")) << target->GetID() << " " << subs << "\n";
    Save(frame);
}

/// The saved file against the original: each entry is either where it was, unchanged, or gone
/// from the section and a sub-entry of the target with its headword and content.
void VerifyPasteCancel()
{
    zsReadFile original(zFromUTF8(Env("ZD_SUBENTRY_ORIGINAL")));
    std::ifstream in(Env("ZD_SUBENTRY_EXPECTED"));
    unsigned targetID = 0;
    int moved = -1;
    in >> targetID >> moved;
    if (!Check(original.ok && moved > 0, "the original file reads and the first run recorded its result"))
        return;
    zcLanguage* before = original.doc->GetDictionary()->GetLanguage(0);
    zcLanguage* lang = Language0();
    zcEntry* target = lang->FindEntryByID(targetID);
    if (!Check(target, "reopened: the target is there"))
        return;
    // What the target holds now, by headword and content.
    std::map<std::wstring, int> inTarget;
    for (int i = 0; i < target->GetNumChildren(); ++i)
        if (zcNode* sub = target->GetChild(i); sub->IsKindOfClass(NODE_SUBENTRY))
            ++inTarget[std::wstring(sub->GetAttributeSByID(ATTRID_ENTRY_LEMMASIGN)) + L"|" +
                       sub->GenerateXMLChildren(false, true)];
    int gone = 0, changed = 0, unmatched = 0;
    for (int i = 0; i < before->GetNumEntries(); ++i) {
        zcEntry* e = before->GetEntry(i);
        if (e->GetID() == targetID)
            continue;
        if (zcEntry* r = lang->FindEntryByID(e->GetID())) {
            // Homonym numbers may change with the group an entry left; the rest stays.
            if (r->GetLemmaSignL() != e->GetLemmaSignL() ||
                r->GenerateXMLChildren(false, true) != e->GenerateXMLChildren(false, true))
                ++changed;
            continue;
        }
        ++gone;
        const std::wstring key = e->GetLemmaSignL() + L"|" + e->GenerateXMLChildren(false, true);
        if (inTarget[key]-- <= 0)
            ++unmatched;
    }
    Check(gone == moved && target->GetNumChildrenOfClassType(NODE_SUBENTRY) == moved,
          "reopened: as many entries left the section as the target has sub-entries (" + std::to_string(gone) + ")");
    Check(unmatched == 0, "reopened: every entry that left is a sub-entry of the target with its headword and content (" +
                              std::to_string(unmatched) + " not found)");
    Check(changed == 0, "reopened: every other entry is where it was, unchanged (" + std::to_string(changed) + " changed)");
    Check(lang->GetNumEntries() == before->GetNumEntries() - moved, "reopened: the section lost exactly those");
}

/// Writes a termbase of two languages whose "Term" nodes carry the term in their attribute "Term"
/// (the name by which opening a termbase finds its term fields): "com" and
/// ".com" (one in each language), "word" and "word:", "alone".
bool WriteTermbase(const std::wstring& path)
{
    zcDocument doc;
    doc.CreateDoc(L"Terminology");
    doc.CreateEmptyTermDTD();
    doc.SetupDefaultSorting();
    zcElement* term = doc.GetDTD()->FindElementByName(L"Term");
    auto* text = new zcAttribute(term);
    text->SetID(doc.GetDTD()->AssignTypeID());
    text->SetName(L"Term");
    text->SetType(ATTR_CDATA);
    text->SetDefaultType(ATTRDEF_IMPLIED);
    term->AddAttribute(text);
    doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(text);
    // Styles for every type, so that opening it finds nothing to repair and warns of nothing.
    auto* styles = new zcStyles(L"Default");
    doc.AddStyleSet(styles);
    zCreateDefaultStyles(&doc, styles);
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->Create(L"Terms", L"English", 0, L"French", 0, L"", L"");
    const std::pair<int, const wchar_t*> terms[] = {
        {0, L"com"}, {1, L".com"}, {0, L"word"}, {0, L"word:"}, {1, L"alone"}};
    for (const auto& [section, value] : terms) {
        auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(value);
        zcNode* n = doc.AllocateElement(term);
        n->SetAttributeS(text, value);
        e->AddChildLast(n);
        doc.GetSection(static_cast<unsigned>(section))->InsertEntry(e);
    }
    zcZedraFile io;
    io.AttachDoc(&doc);
    return io.SaveAs(path) >= 0;
}

CSection* SectionOf(zcNode* node)
{
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (auto* s = dynamic_cast<CSection*>(zGetWindow(i)); s && node->IsDescendantOf(s->GetSectionNode()))
            return s;
    return nullptr;
}

void DupFinder(CFrameWindow* frame)
{
    const std::wstring path = zFromUTF8(Env("ZD_SUBENTRY_TERMBASE"));
    if (!Check(WriteTermbase(path), "the termbase is written"))
        return;
    if (!Check(frame->OpenDocument(path, false, false) && zIsTermDocument(g_pDoc) && Section0(),
               "the termbase opens in its section windows"))
        return;
    Settle();
    CSection* section = Section0();
    section->ICallMethod_Preview("ToggleDuplicateFinder", {});
    Settle();
    CDlgDupFinder* dialog = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CDlgDupFinder*>(w); d && d->IsShown())
            dialog = d;
    if (!Check(dialog && dialog->GetTitle() == "Duplicate Finder [beta]", "the finder's window opens"))
        return;
    wxListCtrl* list = dialog->GetPanel()->GetDuplicateListCtrl();
    Check(list->GetItemCount() == 4 && list->GetItemText(0, 2) == "com" && list->GetItemText(2, 2) == "word" &&
              list->GetItemText(0, 0) == "1" && list->GetItemText(2, 0) == "2" && list->GetItemText(1, 1) == "2/2",
          "it lists the groups \"com\" and \"word\" with two entries each");
    Check(list->GetColumnCount() == 6 && list->GetItemText(0, 5) != "", "it has a column for the term field");
    int shown = 0;
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (auto* s = dynamic_cast<CSection*>(zGetWindow(i)); s && s->GetEntryList())
            shown += s->GetEntryList()->GetItemCount();
    Check(shown == 4, "the section windows' lists show only the four duplicates (" + std::to_string(shown) + ")");

    // A click on a row selects its entry in the window of its section.
    const long row = 1;
    const moID id = static_cast<moID>(std::stoul(list->GetItemText(row, 3).ToStdString()));
    zcNode* entry = g_pDoc->FindNodeByID(id);
    ClickRow(list, row);
    CSection* owner = entry ? SectionOf(entry) : nullptr;
    Check(WaitUntil([&] { return owner && owner->GetSelectedEntry() == entry; }, "the clicked row's entry selected in its section"),
          "a click on a row selects its entry");

    // With the leading punctuation kept, "com" and ".com" part; "Re-apply" runs again.
    zGetOptions()->SetBool(L"/DuplicateFinder", L"IgnorePunctuationFront", false);
    ClickWindow(dialog->GetPanel()->GetApplyButton());
    Settle();
    Check(list->GetItemCount() == 2 && list->GetItemText(0, 2) == "word", "\"Re-apply\" finds only \"word\" now");
    zGetOptions()->SetBool(L"/DuplicateFinder", L"IgnorePunctuationFront", true);
    ClickWindow(dialog->FindWindow(wxID_OK));
    Settle();
    bool open = false;
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<CDlgDupFinder*>(w) && !wxPendingDelete.Member(w))
            open = true;
    Check(!open, "Close closes the finder's window");
    CDocController* dc = zGetController()->GetDocController(g_pDoc);
    Check(dc && dc->GetDupFinder() && !dc->GetDupFinder()->GetView(), "the finder forgot its window");
}

/// Every entry of the original other than `skip` is in the reopened section, unchanged.
void CheckOthersUnchanged(zcLanguage* original, zcLanguage* reopened, const std::vector<std::wstring>& skip)
{
    int differing = 0, missing = 0;
    std::wstring names;
    for (int i = 0; i < original->GetNumEntries(); ++i) {
        zcEntry* e = original->GetEntry(i);
        if (std::find(skip.begin(), skip.end(), e->GetLemmaSignL()) != skip.end())
            continue;
        zcEntry* r = reopened->FindEntryByID(e->GetID());
        if (!r)
            ++missing;
        else if (r->GenerateXML(true, true, true) != e->GenerateXML(true, true, true)) {
            ++differing;
            names += L" " + e->GetLemmaSignL();
        }
    }
    Check(missing == 0 && differing == 0,
          "every other entry is there unchanged (missing " + std::to_string(missing) + ", changed " +
              std::to_string(differing) + zToUTF8(names) + ")");
}

void Verify(bool demote)
{
    zsReadFile original(zFromUTF8(Env("ZD_SUBENTRY_ORIGINAL")));
    if (!Check(original.ok, "the original file reads"))
        return;
    zcLanguage* before = original.doc->GetDictionary()->GetLanguage(0);
    zcLanguage* lang = Language0();
    if (demote) {
        std::ifstream in(Env("ZD_SUBENTRY_EXPECTED"));
        std::stringstream content;
        content << in.rdbuf();
        zcEntry* bread = lang->FindEntryByID(Lemma(before, L"bread")->GetID());
        zcEntry* other = bread == Lemma(lang, L"bread", 0) ? Lemma(lang, L"bread", 1) : Lemma(lang, L"bread", 0);
        Check(bread && bread->GetNumChildren() == 0, "reopened: the original \"bread\" is empty");
        Check(other && other != bread && zToUTF8(other->GenerateXMLChildren(false, true)) == content.str(),
              "reopened: the promoted \"bread\" holds the former content");
        Check(lang->GetNumEntries() == before->GetNumEntries() + 1, "reopened: one entry more");
        zsReadFile demoted(zFromUTF8(Env("ZD_SUBENTRY_DEMOTED")));
        zcLanguage* mid = demoted.ok ? demoted.doc->GetDictionary()->GetLanguage(0) : nullptr;
        zcEntry* midBread = mid ? mid->FindEntryByID(Lemma(before, L"bread")->GetID()) : nullptr;
        zcNode* midSub = midBread && midBread->GetNumChildren() == 1 ? midBread->GetChild(0) : nullptr;
        Check(midSub && midSub->IsKindOfClass(NODE_SUBENTRY) &&
                  zToUTF8(midSub->GenerateXMLChildren(false, true)) == content.str() &&
                  mid->GetNumEntries() == before->GetNumEntries(),
              "the file saved after the demote holds \"bread\" with its content in one sub-entry");
        // "apple" refers to a sense of "bread": the reference follows the sense into the promoted entry.
        zcEntry* apple = Lemma(lang, L"apple");
        const std::string appleXML = apple ? zToUTF8(apple->GenerateXML(true, true, true)) : std::string();
        Check(other && appleXML.find("entry=\"" + std::to_string(other->GetID()) + "\"") != std::string::npos &&
                  appleXML.find("entry=\"" + std::to_string(bread ? bread->GetID() : 0) + "\"") == std::string::npos,
              "reopened: \"apple\"'s reference names the promoted \"bread\" that now holds its sense");
        CheckOthersUnchanged(before, lang, {L"bread", L"apple"});
    } else {
        Check(!Lemma(lang, L"cloud") && !Lemma(lang, L"fire"), "reopened: the entries the other user deleted are gone");
        Check(lang->GetNumEntries() == before->GetNumEntries() - 2, "reopened: two entries fewer");
        CheckOthersUnchanged(before, lang, {L"cloud", L"fire"});
    }
}

class CSubentryScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && Section0() && Language0(), "the sample is open in its section windows"))
            return;
        Settle();
        const std::string scenario = Env("ZD_SUBENTRY_SCENARIO");
        if (scenario == "demote")
            Demote(frame);
        else if (scenario == "checkout")
            CheckoutDeletes(frame);
        else if (scenario == "dupfinder")
            DupFinder(frame);
        else if (scenario == "paste-cancel")
            PasteCancel(frame);
        else if (scenario == "verify-paste-cancel")
            VerifyPasteCancel();
        else if (scenario == "verify-demote" || scenario == "verify-checkout")
            Verify(scenario == "verify-demote");
        else
            Check(false, "a known scenario was named");
        std::fprintf(stderr, "END: %s\n", scenario.c_str());
        // A run that stopped early leaves changes behind: they are discarded, not saved.
        DialogDriver discard([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_NO)); });
        CloseFrame();
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CSubentryScenarioApp)
