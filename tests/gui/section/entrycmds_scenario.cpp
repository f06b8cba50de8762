// Creating, deleting, restoring and editing entries in the real editor under the virtual display,
// through the frame's menu commands, with every dialog answered by simulated clicks and keys. Two
// runs on one copy of the sample, chosen by ZD_ENTRY_SCENARIO:
// - "edit": Entry > New (the dialog answered: a headword typed, OK), Entry > Delete (the question
//   answered No, then Yes), an entry edited and brought back with Edit > Restore, an entry edited
//   by key presses in the F7 XML editor tab, File > Save; the expected state goes to the file
//   named by ZD_ENTRY_STATE;
// - "reopen": the saved file opened again shows exactly those changes.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Shared/dialogs/textinput.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/entry/attributeedits.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/toolbars_ui.h"
#include "Shared/options/options.h"
#include "quendle/model/dtd.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;

// A null entry gives "(none)", so a lookup that found nothing shows up in a check's message
// instead of being dereferenced.
std::string Lemma(const zcEntry* e)
{
    return e ? zToUTF8(e->GetLemmaSignL()) : "(none)";
}

// Clicks halfway across and 8 pixels below the top edge: (100, 8) for a control 200 wide. The call
// needs its zdgui:: qualifier, because this overload hides the two-argument one from an
// unqualified call.
void FocusByClick(wxWindow* w)
{
    zdgui::FocusByClick(w, wxPoint(w->GetSize().x / 2, 8));
}

/// Sends a menu command to the frame, as choosing the item does, and lets it be handled.
void Menu(CFrameWindow* frame, int id)
{
    MenuCommand(frame, id);
    Settle(5);
}

/// The entry counts the status bar shows for a section: "<title>: <n> entries".
wxString CountText(CSection* s, int entries)
{
    // Callers look for this text inside the status field. The title and colon before the number
    // and the word after it keep a count of 2 from matching 12, and 1 from matching 12.
    return wxString::Format("%s: %d entries", wxString(s->GetSectionTitle()), entries);
}
wxString StatusField0(CFrameWindow* frame)
{
    wxStatusBar* bar = frame->GetStatusBar();
    return bar && bar->GetFieldsCount() > 0 ? bar->GetStatusText(0) : wxString("<none>");
}

/// The XML text of an entry's subtree with node IDs, attributes and references, the form the
/// checks compare.
std::string TreeXML(zcEntry* e)
{
    // Being a string, the result outlives the entry: a value taken before an edit, a restore or a
    // save can be compared with the entry found again afterwards.
    return e ? zToUTF8(e->GenerateXML(true, true, true)) : "(none)";
}

/// The distinct entry IDs an entry refers to, sorted, as text.
std::string Referred(zcEntry* e)
{
    // The IDs are sorted as numbers, so the text does not depend on the order in which references
    // are found: 12 and 5 give "5,12,". An entry without references, or a null one, gives "",
    // which callers test with empty().
    std::vector<zcEntry*> out;
    if (e)
        zEntryFindReferred(e, out);
    std::vector<unsigned> ids;
    for (zcEntry* r : out)
        ids.push_back(static_cast<unsigned>(r->GetID()));
    std::sort(ids.begin(), ids.end());
    std::string s;
    for (unsigned id : ids)
        s += std::to_string(id) + ",";
    return s;
}

/// The IDs of the entries that refer to an entry, sorted, as text.
std::string Referrers(zcEntry* e)
{
    // Each reference container found is traced to the entry that holds it, and one without such an
    // entry is left out. Nothing removes duplicates here, so an entry found through two containers
    // is written twice.
    std::vector<zcReferences*> refs;
    if (e)
        LemmaFindReferrers(e, refs);
    std::vector<unsigned> ids;
    for (zcReferences* r : refs)
        if (zcEntry* owner = zGetNodeEntry(r, true))
            ids.push_back(static_cast<unsigned>(owner->GetID()));
    std::sort(ids.begin(), ids.end());
    std::string s;
    for (unsigned id : ids)
        s += std::to_string(id) + ",";
    return s;
}

/// The first entry with cross-references to other entries, not among `not`.
zcEntry* EntryWithReferences(zcLanguage* l, const std::vector<zcEntry*>& skip)
{
    // Entries in `skip` are passed over so that an earlier step's entry is not picked again. Null
    // means that no entry qualifies.
    for (int i = 0; i < l->GetNumEntries(); ++i) {
        zcEntry* e = l->GetEntry(i);
        if (std::find(skip.begin(), skip.end(), e) == skip.end() && !Referred(e).empty())
            return e;
    }
    return nullptr;
}

/// The first entry without references whose XML shows some text, not among `skip`.
zcEntry* EntryWithText(zcLanguage* l, const std::vector<zcEntry*>& skip)
{
    // The search runs from the last entry to the first. Entries that refer to others or carry a
    // homonym number are passed over at once; ones that others refer to are ruled out further
    // down.
    for (int i = l->GetNumEntries() - 1; i >= 0; --i) {
        zcEntry* e = l->GetEntry(i);
        if (std::find(skip.begin(), skip.end(), e) != skip.end() || !Referred(e).empty() || e->GetHomNum() != 0)
            continue;
        std::vector<zcReferences*> refs;
        LemmaFindReferrers(e, refs);
        const std::string xml = TreeXML(e);
        // Text is recognised by a '>' directly followed by a lowercase letter, as in "<x>cat".
        // RunEdit searches the XML editor for the same pattern, so the chosen entry should offer a
        // place to type. With referrers present the loop does not start, and the k + 1 bound also
        // covers an empty string.
        for (size_t k = 0; refs.empty() && k + 1 < xml.size(); ++k)
            if (xml[k] == '>' && xml[k + 1] >= 'a' && xml[k + 1] <= 'z')
                return e;
    }
    return nullptr;
}

// The steps build on each other: the entry made in step 1 must survive step 2, and `used` keeps
// later steps off entries already taken. The state file is written at the very end, so a return on
// a failed check leaves no expectations from this run.
void RunEdit(CFrameWindow* frame, const std::string& statePath)
{
    CSection* s = Section(0);
    s->OnZDSetFocus();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    const int before = language->GetNumEntries();
    std::map<std::string, std::string> state;
    // The dialogs have to appear for the DialogDriver objects below to answer them. RunSteps
    // switches interaction off again after this function returns, whichever return was taken.
    zApp()->SetNoUserInteraction(false);

    // 1. Entry > New: the dialog shows, a headword is typed into its first field, OK.
    {
        // The handler tolerates being called again for the same dialog: it types into an empty
        // field only, and presses OK only once the field holds the whole headword.
        DialogDriver driver([](wxDialog* d) {
            auto* field = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId), wxTextCtrl);
            if (!field)
                return;
            if (field->GetValue().empty()) {
                FocusByClick(field);
                wxUIActionSimulator().Text("zzyzx");
                Settle();
            }
            if (field->GetValue() == "zzyzx")
                ClickWindow(d->FindWindow(wxID_OK));
        });
        Menu(frame, ID_ENTRY_NEW);
        Check(driver.m_aSeen.size() == 1 && !driver.m_aTexts.empty() &&
                  driver.m_aTexts[0].Contains("New entry"),
              "Entry > New shows the new-entry dialog: " +
                  (driver.m_aTexts.empty() ? std::string("none") : driver.m_aTexts[0].ToStdString(wxConvUTF8)));
    }
    const auto made = language->FindEntries(L"zzyzx");
    Check(made.size() == 1 && language->GetNumEntries() == before + 1, "the typed headword became one new entry");
    Check(!made.empty() && s->GetSelectedEntry() == made[0], "and it is selected");
    Check(!made.empty() && made[0]->IsNew(), "and marked new");
    // The wait just gives the status bar time to follow. Its result is not used; the check after
    // it tests the same condition and decides.
    SettleUntil([&] { return StatusField0(frame).Contains(CountText(s, before + 1)); }, 200);
    Check(StatusField0(frame).Contains(CountText(s, before + 1)),
          "the status bar counts the new entry: " + StatusField0(frame).ToStdString(wxConvUTF8));
    {
        // The count stays at before + 1 rather than before, since the entry from the first dialog
        // is still there.
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_CANCEL)); });
        Menu(frame, ID_ENTRY_NEW);
        Check(driver.m_aSeen.size() == 1 && language->GetNumEntries() == before + 1, "a cancelled dialog makes nothing");
    }

    // 2. Entry > Delete: No keeps the entry, Yes deletes it.
    std::vector<zcEntry*> used(made.begin(), made.end());
    // The entry to delete must stand alone: nothing refers to it, it refers to nothing and it has
    // no homonym number. That keeps the deletion apart from the cross-references compared in step
    // 3 and in the second run. The new entry is excluded because the second run expects to find
    // it.
    zcEntry* victim = nullptr;
    for (int i = 0; i < language->GetNumEntries() && !victim; ++i) {
        zcEntry* e = language->GetEntry(i);
        std::vector<zcReferences*> refs;
        LemmaFindReferrers(e, refs);
        if (refs.empty() && e->GetHomNum() == 0 && Referred(e).empty() && e != made.front())
            victim = e;
    }
    if (!Check(victim != nullptr, "an entry to delete"))
        return;
    // Headword and ID are copied while the entry exists. After the Yes below, `victim` must not be
    // used, so the checks there work with these copies.
    const std::string victimLemma = Lemma(victim);
    const unsigned victimID = static_cast<unsigned>(victim->GetID());
    s->SetSelectedEntry(victim, true);
    Settle();
    {
        // The driver's record of the box is expected to hold "No*", the asterisk marking the
        // default button.
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_NO)); });
        Menu(frame, ID_ENTRY_DELETE);
        Check(driver.m_aSeen.size() == 1 && driver.m_aSeen[0].Contains("No*"),
              "Entry > Delete asks, with No as the default: " +
                  (driver.m_aSeen.empty() ? std::string("none") : driver.m_aSeen[0].ToStdString(wxConvUTF8)));
        Check(!driver.m_aTexts.empty() && driver.m_aTexts[0].Contains(wxString::FromUTF8(victimLemma)),
              "the question names the entry");
        Check(language->FindEntryByID(victimID) == victim, "No keeps the entry");
    }
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_YES)); });
        Menu(frame, ID_ENTRY_DELETE);
        Check(driver.m_aSeen.size() == 1, "asked again");
        Check(language->FindEntryByID(victimID) == nullptr, "Yes deletes " + victimLemma);
        // One entry added and one deleted bring the count back to its start: 100, then 101, then
        // 100 again.
        SettleUntil([&] { return StatusField0(frame).Contains(CountText(s, before)); }, 200);
        Check(StatusField0(frame).Contains(CountText(s, before)),
              "the status bar counts the deletion: " + StatusField0(frame).ToStdString(wxConvUTF8));
        Check(s->GetSelectedEntry() != nullptr, "and the entry that took its row is selected");
    }

    // 3. An entry with cross-references is edited (its headword, and its references removed),
    // then Edit > Restore (answered Yes) brings back the stored entry.
    zcEntry* restored = EntryWithReferences(language, used);
    if (!Check(restored != nullptr, "an entry with cross-references to edit and restore"))
        return;
    // Step 4 must not type into this entry, otherwise its stored XML would no longer be what the
    // second run finds.
    used.push_back(restored);
    // Everything the restore has to bring back is recorded before the first edit, as strings and
    // an ID that do not depend on the entry object.
    const std::string storedXML = TreeXML(restored);
    const std::string storedLemma = Lemma(restored);
    const std::string storedRefs = Referred(restored);
    const std::string storedReferrers = Referrers(restored);
    const unsigned restoredID = static_cast<unsigned>(restored->GetID());
    s->SetSelectedEntry(restored, true);
    Settle();
    // Two different kinds of change are made, an attribute and the references, so the checks after
    // the restore cover both.
    Check(zEditAttributeText(restored, ATTRID_ENTRY_LEMMASIGN, L"edited headword"), "the headword is edited");
    std::vector<zcNode*> containers;
    restored->FindDescendantsOfClassType(NODE_REFERENCES, containers);
    for (zcNode* c : containers)
        static_cast<zcReferences*>(c)->RemoveAll();
    Check(Referred(restored).empty() && restored->HasChanged(), "its references are removed and it is changed");
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_YES)); });
        Menu(frame, ID_EDIT_RESTORE);
        Check(driver.m_aSeen.size() == 1, "Edit > Restore asks first");
    }
    // The entry is looked up by ID instead of through the old pointer, so the checks hold whether
    // the restore refills the object or puts another in its place.
    restored = language->FindEntryByID(restoredID);
    Check(Lemma(restored) == storedLemma, "the restored entry has its stored headword: " + Lemma(restored));
    Check(restored && TreeXML(restored) == storedXML, "the restored entry is the stored one again");
    Check(restored && Referred(restored) == storedRefs, "with every cross-reference: " + Referred(restored));
    // References into the entry are held by other entries, so the comparison of its own XML would
    // not show their loss.
    Check(Referrers(restored) == storedReferrers, "and every reference into it: " + Referrers(restored));
    Check(restored && !restored->HasChanged(), "and no longer changed");

    // 4. The F7 tab: key presses in the XML editor change the entry.
    zcEntry* typed = EntryWithText(language, used);
    if (!Check(typed != nullptr, "an entry with text to edit in the XML editor"))
        return;
    const unsigned typedID = static_cast<unsigned>(typed->GetID());
    s->SetSelectedEntry(typed, true);
    Settle();
    // Tab pages count from 0, so the F7 page has index 6 and the F1 page index 0. The cast yields
    // null if another kind of window sits there, and the check then fails.
    auto* xml = dynamic_cast<ZDXMLEditor*>(s->GetTabPage(6));
    if (!Check(xml != nullptr, "the section window has its F7 tab"))
        return;
    // A simulated key goes to whatever window has the keyboard, so the section takes the focus
    // before F7 is pressed.
    s->SetFocus();
    wxUIActionSimulator().Char(WXK_F7);
    Settle();
    Check(s->GetNotebook()->GetCurrentPage() == xml, "F7 shows the XML editor");
    FocusByClick(xml);
    // The match begins at the '>' itself, so at + 1 is the gap before the first letter. In
    // "<x>cat" the match is at 2, the caret goes to 3 and typing "qj" gives "<x>qjcat", which the
    // check for ">qj" below accepts. A result of -1 means no match.
    const int at = xml->FindText(0, xml->GetLength(), ">[a-z]", wxSTC_FIND_REGEXP);
    if (!Check(at >= 0, "the XML editor shows the entry's text: " + xml->GetText().ToStdString(wxConvUTF8)))
        return;
    xml->GotoPos(at + 1);
    Settle(3);
    wxUIActionSimulator().Text("qj");
    // The edit may reach the entry some time after the keys, so this polls for up to 300 rounds
    // and stops as soon as the entry is marked changed.
    for (int i = 0; i < 300 && !typed->HasChanged(); ++i)
        Settle(1);
    Check(typed->HasChanged(), "the typed keys changed the entry");
    const std::string typedXML = TreeXML(typed);
    Check(typedXML.find(">qj") != std::string::npos, "the typed text is in the entry: " + typedXML);

    // 5. File > Save.
    Menu(frame, ID_FILE_SAVE);
    Settle(20);
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document clean");

    // RunReopen requires exactly these nine keys, so adding or removing one means changing its
    // count too. It reads them all by name except "new", whose headword it spells out itself.
    state["new"] = "zzyzx";
    state["deleted"] = std::to_string(victimID);
    state["count"] = std::to_string(language->GetNumEntries());
    state["restored"] = std::to_string(restoredID);
    state["restoredXML"] = storedXML;
    state["restoredRefs"] = storedRefs;
    state["restoredReferrers"] = storedReferrers;
    state["typed"] = std::to_string(typedID);
    state["typedXML"] = typedXML;
    // One line per key, with a tab before the value. The reader takes a value up to the end of its
    // line, so no value may contain a line break.
    std::ofstream out(statePath);
    for (auto& [k, v] : state)
        out << k << "\t" << v << "\n";
}

/// The label of the first item under `item` (itself included) that begins with `prefix`, or "".
wxString FindTreeLabel(wxTreeCtrl* tree, const wxTreeItemId& item, const wxString& prefix)
{
    // Depth first, an item before its children. An invalid item, such as the root of an empty
    // tree, ends the search with "". That is also the answer for no match, so `prefix` should not
    // be empty.
    if (!item.IsOk())
        return wxString();
    if (tree->GetItemText(item).StartsWith(prefix))
        return tree->GetItemText(item);
    // The cookie holds the position among this item's children. It is local, so the recursive
    // calls do not disturb the walk on this level.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        if (const wxString found = FindTreeLabel(tree, child, prefix); !found.empty())
            return found;
    return wxString();
}

/// The smaller entry commands on their own copy of the sample: the F7 item of the tree menu, Entry
/// > Duplicate, Toggle incomplete, New definition, Edit > Copy entry text.
void RunMore(CFrameWindow* frame)
{
    CSection* s = Section(0);
    s->OnZDSetFocus();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());

    // Two toggles return to the starting state. The pages are then counted by type, because a
    // total of seven alone would not show a second editor in place of another tab.
    zToggleXMLEditControl();
    zToggleXMLEditControl();
    int editors = 0;
    for (size_t i = 0; i < s->GetNotebook()->GetPageCount(); ++i)
        editors += dynamic_cast<ZDXMLEditor*>(s->GetNotebook()->GetPage(i)) ? 1 : 0;
    Check(s->GetNotebook()->GetPageCount() == 7 && editors == 1,
          "the F7 item twice leaves exactly one XML editor tab");

    // The source must have no homonym number, so that afterwards exactly two entries are expected
    // under its headword, numbered 1 and 2. It must have children, or comparing the copy's number
    // of children would prove little.
    zcEntry* source = nullptr;
    for (int i = 0; i < language->GetNumEntries() && !source; ++i)
        if (language->GetEntry(i)->GetHomNum() == 0 && language->GetEntry(i)->GetNumChildren() > 0)
            source = language->GetEntry(i);
    if (!Check(source != nullptr, "an entry to duplicate"))
        return;
    const std::wstring lemma = source->GetLemmaSignL();
    const int before = language->GetNumEntries();
    s->SetSelectedEntry(source, true);
    Settle();
    Menu(frame, ID_ENTRY_DUPLICATE);
    const auto twins = language->FindEntries(lemma.c_str());
    Check(language->GetNumEntries() == before + 1 && twins.size() == 2, "Entry > Duplicate adds a copy");
    Check(twins.size() == 2 && twins[0]->GetHomNum() == 1 && twins[1]->GetHomNum() == 2,
          "and the two are numbered as homonyms");
    // The copy is reached through the selection. The steps below test it for null, so a failed
    // duplication shows as failed checks.
    zcEntry* copy = s->GetSelectedEntry();
    Check(copy && copy != source && copy->IsNew() && copy->GetNumChildren() == source->GetNumChildren(),
          "the copy, with the source's children, is selected");

    const bool incomplete = copy ? copy->IsIncomplete() : false;
    Menu(frame, ID_ENTRY_TOGGLE_INCOMPLETE);
    Check(copy && copy->IsIncomplete() != incomplete, "Entry > Toggle incomplete flips the flag");

    s->TreeHostSetSelectedNode(copy);
    Settle();
    std::vector<zcNode*> definitions;
    if (copy)
        copy->FindDescendantsOfElementType(ELEMID_DEFINITION, definitions);
    // The number is kept because the copied entry may already hold definitions; the command must
    // add exactly one to them.
    const size_t had = definitions.size();
    // Another tab shown and the keyboard in the tree: showing that tab keeps the keyboard there,
    // the new field then brings the attributes window forward with the keyboard in it.
    if (s->GetTree())
        s->GetTree()->SetFocus();
    Settle();
    // Page 3 is shown so that the later move to page 0 is a visible effect of the command. Passing
    // false leaves the keyboard where it was, which the next check confirms.
    s->SetSelectedTab(s->GetTabPage(3), false);
    Settle();
    Check(s->GetNotebook()->GetSelection() == 3 && s->GetTree() && wxWindow::FindFocus() == s->GetTree(),
          "a tab shown without the focus leaves the keyboard in the tree");
    Menu(frame, ID_ENTRY_NEW_DEFINITION);
    // The vector is emptied first, so the count covers this search alone and does not depend on
    // whether the call clears it.
    definitions.clear();
    if (copy)
        copy->FindDescendantsOfElementType(ELEMID_DEFINITION, definitions);
    Check(definitions.size() == had + 1, "Entry > New definition adds a definition to the entry");
    Settle();
    // The keyboard may be in a control nested deep inside the page, so the parents are followed
    // upwards until the F1 page is met or there are none left.
    wxWindow* focused = wxWindow::FindFocus();
    bool inF1 = false;
    for (wxWindow* w = focused; w && !inF1; w = w->GetParent())
        inF1 = w == s->GetTabPage(0);
    Check(s->GetNotebook()->GetSelection() == 0 && inF1,
          "the new definition shows the attributes window (F1) and puts the keyboard in it (tab " +
              std::to_string(s->GetNotebook()->GetSelection()) + ", focus " +
              (focused ? wxString(focused->GetClassInfo()->GetClassName()).ToStdString() : std::string("none")) + ")");

    // Text that does not parse, typed into the F7 tab, becomes an error node that keeps it.
    if (copy) {
        s->SetSelectedEntry(copy, true);
        Settle();
        auto* xml = dynamic_cast<ZDXMLEditor*>(s->GetTabPage(6));
        s->SetSelectedTab(xml, false);
        Settle();
        if (xml) {
            FocusByClick(xml);
            // The text goes after everything already in the editor, leaving the existing XML as it
            // is.
            xml->DocumentEnd();
            Settle(3);
            // An opened tag that is never closed cannot be parsed. It is four characters long,
            // which is why four backspaces take it out again further down.
            wxUIActionSimulator().Text("<b q");
            std::vector<zcNode*> errors;
            // Parsing may follow the typing after a delay, so the entry is searched again after
            // each short wait until an error node appears or 300 rounds have passed.
            for (int i = 0; i < 300 && errors.empty(); ++i) {
                Settle(1);
                copy->FindDescendantsOfClassType(NODE_ERROR, errors);
            }
            Check(!errors.empty(), "unparsable text typed into the XML editor becomes an error node");
            // The generated XML may write the typed '<' as "&lt;" or leave it as it is; the check
            // accepts both forms.
            const std::string kept = errors.empty() ? std::string() : zToUTF8(errors[0]->GenerateXML(true, false, false));
            Check(kept.find("&lt;b q") != std::string::npos || kept.find("<b q") != std::string::npos,
                  "which keeps the typed text: " + kept);
            Check(xml->GetText().Contains("<b q"), "and the XML editor still shows it");
            // The entry tree shows the error node, labelled with the parser's message.
            const std::wstring message =
                errors.empty() ? std::wstring() : static_cast<zcErrorNode*>(errors[0])->GetErrorSuggestion();
            CLemmaTree* tree = s->GetTree();
            wxString shown;
            // Without a tree or a message there is nothing to wait for: `shown` stays empty and
            // the check below fails. The search uses the bare "error: " prefix, then the check
            // compares the whole label.
            for (int i = 0; i < 300 && shown.empty() && tree && !message.empty(); ++i) {
                Settle(1);
                shown = FindTreeLabel(tree, tree->GetRootItem(), "error: ");
            }
            Check(!message.empty() && shown == wxString(L"error: " + message),
                  "the entry tree shows it with the parser's message: " + shown.ToStdString(wxConvUTF8));
            // Taking the text back out leaves nothing that does not parse, and the tree follows.
            for (int i = 0; i < 4; ++i)
                wxUIActionSimulator().Char(WXK_BACK);
            // `errors` still holds the earlier hits, which gets the loop started. It is cleared
            // before each new search, so the loop ends once a search finds no error node.
            for (int i = 0; i < 300 && !errors.empty(); ++i) {
                Settle(1);
                errors.clear();
                copy->FindDescendantsOfClassType(NODE_ERROR, errors);
            }
            Check(errors.empty(), "deleting the typed text leaves no error node");
            Settle(3);
            // The "Sense" label must still be found, so that a tree which merely lost its items
            // does not pass for one without errors.
            Check(tree && FindTreeLabel(tree, tree->GetRootItem(), "error: ").empty() &&
                      FindTreeLabel(tree, tree->GetRootItem(), "Sense").size() > 0,
                  "and the entry tree shows the entry's nodes without it");
        }
    }

    // Old clipboard contents could satisfy the check below, so they are removed first. The
    // clipboard is closed again before the menu command, which has to open it itself.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    Menu(frame, ID_EDIT_COPY_ENTRY_TEXT);
    wxString copied;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            copied = data.GetText();
        wxTheClipboard->Close();
    }
    Check(copied.Contains(wxString(lemma)), "Edit > Copy entry text puts the entry's text on the clipboard: " +
                                                copied.ToStdString(wxConvUTF8).substr(0, 80));
}

/// A termbase of three languages (an element with a "Term" attribute each), made in memory.
std::unique_ptr<zcDocument> MakeTermbase(std::vector<zcAttribute*>& terms)
{
    // `terms` should arrive empty, since callers use its positions: 0 is English, 1 French, 2
    // German. The pointers refer to attributes of the returned document's DTD and are usable only
    // while that document lives.
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Terminology");
    doc->CreateEmptyTermDTD();
    doc->SetupDefaultSorting();
    zcDTD* dtd = doc->GetDTD();
    zcSpecialType special;
    special.eID = SPECIAL_TERM_TERM;
    for (const wchar_t* name : {L"English", L"French", L"German"}) {
        // The element and its attribute get their IDs from the DTD before the two are paired in
        // `special` below, which identifies the term by those IDs.
        auto* e = new zcElement(dtd);
        e->SetName(name);
        e->SetID(dtd->AssignTypeID());
        dtd->AddElement(e);
        auto* a = new zcAttribute(e);
        a->SetName(L"Term");
        a->SetID(dtd->AssignTypeID());
        e->AddAttribute(a);
        // Zero or more lets an entry lack a language altogether, which is how a term left out of
        // the new-entry dialog can be told from an empty one.
        dtd->GetElementByID(ELEMID_ENTRY)->AddChildElement(e, CHILD_ZEROORMORE, 0);
        special.aDesc.push_back(zcAttributeDesc(e->GetID(), a->GetID()));
        terms.push_back(a);
    }
    // The special type is registered once, after the loop, when it lists the term attribute of all
    // three languages.
    doc->AddSpecialType(special);
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->CreateMonolingual(L"Terms", L"Terms", 0, L"", L"");
    return doc;
}

// Reads the first element of the attribute's language. "(none)" means that the entry has no such
// element, whereas an element with an empty term gives an empty string.
std::wstring TermOf(zcEntry* e, zcAttribute* attr)
{
    std::vector<zcNode*> found;
    e->FindDescendantsOfElementType(attr->GetOwnerElement()->GetID(), found);
    return found.empty() ? L"(none)" : std::wstring(found[0]->GetAttributeS(attr));
}

/// A termbase's new-entry dialog: the selected language in its title, the keep-empty-columns
/// box, columns as terms.
void RunTermbase(CFrameWindow* frame)
{
    std::vector<zcAttribute*> terms;
    std::unique_ptr<zcDocument> doc = MakeTermbase(terms);
    CSection* s = CSection::Create(frame, wxID_ANY, doc.get(), doc->GetSection(0));
    if (!Check(s != nullptr, "a section window of a termbase"))
        return;
    zApp()->SetNoUserInteraction(false);
    // The chosen language is a global that the rest of the program shares. It is saved here and
    // put back at the end; left alone, it would point into a document that is freed on return.
    zcAttribute* before = g_pIndexByAttribute;
    g_pIndexByAttribute = nullptr;
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_OK)); });
        s->EntryNew();
        Check(doc->GetSection(0)->GetNumEntries() == 0 && driver.m_aTexts.size() == 1 &&
                  driver.m_aTexts[0].Contains("Please select a language"),
              "without a language chosen in the toolbar, New says to choose one");
    }
    g_pIndexByAttribute = terms[1];  // French
    // The option is set so that the box starts ticked and a single click in the dialog unticks it.
    zGetOptions()->SetBool(L"/UserInterface/NewEntry", L"PreserveEmptyColumns", true);
    {
        DialogDriver driver([](wxDialog* d) {
            auto* field = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId), wxTextCtrl);
            wxCheckBox* box = nullptr;
            for (wxWindow* w : d->GetChildren())
                if (auto* c = wxDynamicCast(w, wxCheckBox))
                    box = c;
            if (!field || !box)
                return;
            // Text and click share this guard, so a further call neither types twice nor ticks the
            // box again. OK waits until the text is complete and the box is off.
            if (field->GetValue().empty()) {
                FocusByClick(field);
                // The two # signs enclose an empty column between "chat" and "Katze". With the box
                // unticked that column is dropped: French, the chosen language, gets "chat", the
                // next column "Katze" goes to English, and German gets no element.
                wxUIActionSimulator().Text("chat##Katze");
                Settle();
                ClickWindow(box, 8);
                Settle();
            }
            if (field->GetValue() == "chat##Katze" && !box->GetValue())
                ClickWindow(d->FindWindow(wxID_OK));
        });
        s->EntryNew();
        Check(driver.m_aTexts.size() == 1 && driver.m_aTexts[0].StartsWith("[French] "),
              "the dialog's title names the language: " +
                  (driver.m_aTexts.empty() ? std::string("none") : driver.m_aTexts[0].ToStdString(wxConvUTF8)));
    }
    zcLanguage* section = doc->GetSection(0);
    // `made` is set only if the section holds exactly one entry, so a surplus entry fails the
    // check just as a missing one does.
    zcEntry* made = section->GetNumEntries() == 1 ? section->GetEntry(0) : nullptr;
    Check(made && TermOf(made, terms[1]) == L"chat" && TermOf(made, terms[0]) == L"Katze" &&
              TermOf(made, terms[2]) == L"(none)",
          "with the box unticked the empty column goes: French chat, English Katze");
    // The fallback passed here is true, so a false answer can only come from the value stored by
    // the dialog.
    Check(!zGetOptions()->GetBool(L"/UserInterface/NewEntry", L"PreserveEmptyColumns", true),
          "and the box's state is kept for the next time");
    g_pIndexByAttribute = before;
    // The window shows `doc`, which this function owns, so it is destroyed and its events are
    // handled before the document is freed on return.
    s->Destroy();
    Settle();
}

void RunReopen(CFrameWindow* frame, const std::string& statePath)
{
    std::map<std::string, std::string> state;
    std::ifstream in(statePath);
    std::string line;
    // A line is split at its first tab, so a value may itself contain tabs. Lines without one are
    // ignored.
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            state[line.substr(0, tab)] = line.substr(tab + 1);
    }
    // With all nine keys present the look-ups below find real values. A missing key would read as
    // "", and std::stoul throws on that.
    if (!Check(state.size() == 9, "the first run left its expectations"))
        return;
    auto* language = static_cast<zcLanguage*>(Section(0)->GetSectionNode());
    Check(std::to_string(language->GetNumEntries()) == state["count"], "the reopened section has as many entries");
    Check(language->FindEntries(L"zzyzx").size() == 1, "the new entry was saved");
    // Entries are found by the IDs recorded in the first run, so the checks also rely on the IDs
    // surviving the save and reopening.
    Check(language->FindEntryByID(static_cast<moID>(std::stoul(state["deleted"]))) == nullptr,
          "the deleted entry stays deleted");
    zcEntry* restored = language->FindEntryByID(static_cast<moID>(std::stoul(state["restored"])));
    Check(restored && TreeXML(restored) == state["restoredXML"], "the restored entry is as stored before");
    Check(restored && Referred(restored) == state["restoredRefs"], "with every cross-reference");
    Check(restored && Referrers(restored) == state["restoredReferrers"], "and every reference into it");
    zcEntry* typed = language->FindEntryByID(static_cast<moID>(std::stoul(state["typed"])));
    Check(typed && TreeXML(typed) == state["typedXML"], "the XML editor's edit was saved");

    // File > Close takes the closed document's entry counts off the status bar.
    Check(StatusField0(frame).Contains(CountText(Section(0), language->GetNumEntries())),
          "the status bar shows the reopened document's counts: " + StatusField0(frame).ToStdString(wxConvUTF8));
    // Closing comes last because `language` and the entries above belong to the document being
    // closed and must not be used afterwards.
    Menu(frame, ID_FILE_CLOSE);
    Check(g_pDoc == nullptr && !StatusField0(frame).Contains("entries"),
          "File > Close leaves no entry counts in the status bar: " + StatusField0(frame).ToStdString(wxConvUTF8));
}

// Chooses the run by ZD_ENTRY_SCENARIO. "edit" must run before "reopen", on the same copy and with
// the same ZD_ENTRY_STATE file; "more" needs no state file. An unset or unknown name counts as a
// failed check, so a misspelt run cannot pass without having tested anything.
class CEntryScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && zGetNumWindows() >= 1 && Section(0), "the document is open in a section window"))
            return;
        // Simulated clicks and keys act on what is in front on the display, so the frame is raised
        // and given time to settle before the first one.
        frame->Raise();
        Settle(20);
        const std::string scenario = Env("ZD_ENTRY_SCENARIO");
        if (scenario == "edit")
            RunEdit(frame, Env("ZD_ENTRY_STATE"));
        else if (scenario == "more") {
            RunMore(frame);
            RunTermbase(frame);
        }
        else if (scenario == "reopen")
            RunReopen(frame, Env("ZD_ENTRY_STATE"));
        else
            Check(false, "a known scenario was named");
        // RunEdit and RunTermbase switch interaction on and may return early, so it is switched
        // off here, where all the scenario branches meet.
        zApp()->SetNoUserInteraction(true);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CEntryScenarioApp)
