// The stress tester's actions on entries, nodes and their fields: selecting, creating and
// deleting entries, the quick search, the tree's nodes and context menus, typing into the F1
// panel, loading everything, the recent-entries and linked-view lists, deleting several
// entries, cross-references with and without senses, deleting a referenced sense, random field
// values, F2 list ticks, shortening long headwords, typing into the F1 panel's XML rows, text
// added to a node and a style colour. Every change goes through the same guarded writes a user's
// edit uses (the user's right, the entry's check-out, the entry marked changed, the document
// dirty, the node announced) and the window then follows as it does after a panel's edit.
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/textentry.h>

#include <algorithm>
#include <functional>
#include <set>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/fields.h"
#include "Shared/stresstest/actions.h"
#include "Shared/stresstest/stressrandom.h"
#include "Shared/stresstest/stresstests.h"
#include "Shared/stresstest/threadexercises.h"
#include "Shared/stresstest/wxactions_ui.h"
#include "Shared/testdata/testdata.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/entry/attributeedits.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/listpanel_ui.h"
#include "editor/entry/nodemenu.h"
#include "editor/entry/nodeedit.h"
#include "editor/entry/xrefedit.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/registration.h"
#include "editor/stresstest/actionbodies.h"
#include "editor/stresstest/monkeyrun_ui.h"
#include "editor/structure/styleedit.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"

namespace
{

zcStressRandom& Random()
{
    return zStressTests().Random;
}

template <typename T>
T* Pick(const std::vector<T*>& items)
{
    return items.empty() ? nullptr : items[static_cast<size_t>(Random().Below(static_cast<int>(items.size())))];
}

zcLanguage* WindowSection(CSection* w)
{
    return w && w->IsLanguageSection() ? static_cast<zcLanguage*>(w->GetSectionNode()) : nullptr;
}

std::vector<zcEntry*> EntriesOf(zcLanguage* section)
{
    std::vector<zcEntry*> entries;
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
        entries.push_back(section->GetEntry(i));
    return entries;
}

bool IsEntryOf(zcLanguage* section, const zcEntry* entry)
{
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
        if (section->GetEntry(i) == entry)
            return true;
    return false;
}

// A click on a random row of one of the window's side lists.
void ListSelect(wxListCtrl* list, CSection* w, const char* name)
{
    if (!list || list->GetItemCount() == 0)
        return;
    moLog("MONKEY:%s (%d rows)", name, list->GetItemCount());
    zcAction_wxListCtrlRandomSelect(w, list->GetId()).Do();
}

// One to four random entries (the same one may come twice), each deleted unless an earlier
// deletion took it already.
void DeleteMulti(CSection* w)
{
    zcLanguage* section = WindowSection(w);
    if (!section || section->GetNumEntries() == 0)
        return;
    moLog("zcMonkeySection::DeleteMulti");
    const int n = std::min(Random().Below(4) + 1, section->GetNumEntries());
    std::vector<moID> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(section->GetEntry(Random().Below(section->GetNumEntries()))->GetID());
    for (moID id : ids) {
        zcEntry* entry = nullptr;
        for (zcEntry* e : EntriesOf(section))
            if (e->GetID() == id)
                entry = e;
        if (!entry)
            continue;
        moLog("DeleteMulti:Calling EntryDelete %u", static_cast<unsigned>(id));
        w->EntryDelete(entry, true);
        moLog("DeleteMulti:Calling EntryDelete:Done");
    }
}

// A cross-reference type of the document at random, or 0 ("-") one time in ten or without types.
void RandomRefType(zcRefEditModel& model, int row)
{
    const std::vector<moID>& types = model.GetTypeIDs();
    if (row < 0 || types.size() < 2 || Random().Below(100) <= 10)
        return;
    model.SetRowType(row, types[1 + static_cast<size_t>(Random().Below(static_cast<int>(types.size()) - 1))]);
}

// A new references node in the selected entry, as the tree's "add" command makes it, filled as
// the cross-reference editor fills it: one to three random target entries (85 in 100), with
// `senses` also one to three senses of each.
void AddReferences(CSection* w, bool senses)
{
    zcLanguage* section = WindowSection(w);
    zcEntry* entry = w ? w->GetSelectedEntry() : nullptr;
    if (!section || !entry || section->GetNumEntries() == 0)
        return;
    moLog("Test_AddRef");
    CLemmaTree* tree = w->GetTree();
    const int field = zFindField(zNodeAddFieldsList(g_pDoc, entry), ELEMID_REFERENCES, 0);
    if (!tree || field < 0 || !tree->SelectNodeItem(entry))
        return;
    std::vector<zcNode*> before, after;
    entry->FindDescendantsOfClassKind(NODE_REFERENCES, before);
    // The tree's add command (its cross-reference editor is answered Cancel by the dialog hook).
    tree->DoTreeCommand(entry, Node_AddElement + field);
    if (w->GetSelectedEntry() != entry)
        return;
    entry->FindDescendantsOfClassKind(NODE_REFERENCES, after);
    zcReferences* refs = nullptr;
    for (zcNode* n : after)
        if (std::find(before.begin(), before.end(), n) == before.end())
            refs = dynamic_cast<zcReferences*>(n);
    if (!refs) {
        moLog("!ReqModify:ADDREF:MAINENTRY");
        return;
    }
    moLog("MONKEY:ADD_XREF_FROM_ENTRY:%u", static_cast<unsigned>(refs->GetID()));
    zcRefEditModel model(refs, section);
    if (Random().Below(100) > 14) {
        for (int k = Random().Below(3) + 1; k > 0; --k) {
            zcEntry* target = section->GetEntry(Random().Below(section->GetNumEntries()));
            if (!zRequestLoadSafe(target)) {
                moLog("ADDREF:Failed to load potential target entry - skipping");
                continue;
            }
            moLog(L"MONKEY: XREFTO: %u [%ls]", static_cast<unsigned>(target->GetID()), target->GetLemmaSignL().c_str());
            if (model.AddEntry(target))
                RandomRefType(model, model.FindRow(target));
            if (!senses)
                continue;
            moLog("REFSENSE");
            std::vector<zcNode*> targets;
            for (const zcRefEditModel::SenseRow& row : model.SensesOf(target))
                if (row.m_pNode)
                    targets.push_back(row.m_pNode);
            for (int s = targets.empty() ? 0 : Random().Below(3) + 1; s > 0; --s) {
                zcNode* sense = Pick(targets);
                moLog("AddRefSense/Node:%u", static_cast<unsigned>(sense->GetID()));
                if (model.AddSense(sense))
                    RandomRefType(model, model.FindRow(sense));
                moLog("AddRefSense/Node_Done");
            }
        }
    }
    w->OnAttributeEdited(refs, 0);
}

// A sense some references node points to, deleted in its entry's tree as the user deletes a node
// (the question about the references into it answered by the run's dialog hook).
void DeleteReferencedSense()
{
    zcDocument* doc = g_pDoc;
    CFrameWindow* frame = zGetFrame();
    zcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
    if (!root || !frame)
        return;
    moLog("DeleteReferenced:NODE");
    std::vector<zcNode*> all;
    root->FindDescendantsOfClassKind(NODE_REFERENCES, all);
    std::vector<moID> senseIDs;
    for (zcNode* n : all)
        if (auto* refs = dynamic_cast<zcReferences*>(n))
            for (int i = 0; i < refs->GetNumRefEntries(); ++i)
                for (int s = 0; s < refs->GetNumRefSenses(refs->GetRefEntryID(i)); ++s)
                    senseIDs.push_back(refs->GetRefSenseID(refs->GetRefEntryID(i), s));
    if (senseIDs.empty())
        return;
    zcNode* sense = root->FindDescendantByID(senseIDs[static_cast<size_t>(Random().Below(static_cast<int>(senseIDs.size())))]);
    zcEntry* entry = sense ? zGetNodeEntry(sense) : nullptr;
    if (!entry || sense == entry)
        return;
    if (ZASSERT(entry->GetParent() != nullptr))
        return;
    auto* w = dynamic_cast<CSection*>(frame->FindSectionWindowForNode(zGetNodeSection(entry)));
    CLemmaTree* tree = w ? w->GetTree() : nullptr;
    if (!tree)
        return;
    moLog("DelEntry:DeleteNode %u in entry %u", static_cast<unsigned>(sense->GetID()),
          static_cast<unsigned>(entry->GetID()));
    w->SetSelectedEntry(entry, true);
    if (w->GetSelectedEntry() != entry || !tree->SelectNodeItem(sense))
        return;
    tree->DoTreeCommand(sense, Node_Delete);
    moLog("DelEntry:DeleteNode:Done");
}

// A random text field of the selected entry's subtree set as the F1 panel sets it: empty or
// (40 in 100) its current value, with random text appended, at most MaxAttrLen characters.
void SetAttribute(CSection* w)
{
    zcEntry* entry = w ? w->GetSelectedEntry() : nullptr;
    if (!entry)
        return;
    moLog("zcMonkey::DoSetAttr");
    std::vector<std::pair<zcNode*, zcAttribute*>> fields;
    std::vector<zcNode*> nodes;
    entry->GetAllDescendants(nodes);
    for (zcNode* node : nodes)
        if (zcElement* element = node->GetElement())
            for (unsigned a = 0; a < element->GetNumAttributes(); ++a)
                if (zcAttribute* attr = element->GetAttribute(a);
                    attr && attr->GetType() == ATTR_CDATA && zMayEditNodeField(node, attr->GetID()))
                    fields.emplace_back(node, attr);
    if (fields.empty())
        return;
    const auto [node, attr] = fields[static_cast<size_t>(Random().Below(static_cast<int>(fields.size())))];
    moLog(L"Set:%ls::%ls", node->GetElement()->GetName(), attr->GetName());
    std::wstring value = Random().Below(100) < 40 ? node->GetAttributeDisplayAsString(attr) : std::wstring();
    zStressTestRandomText(Random(), value, static_cast<uint32_t>(zStressTests().nMaxAttrLen));
    if (zEditAttributeText(node, attr->GetID(), value))
        w->OnAttributeEdited(node, attr->GetID());
    moLog("Set:Done");
}

// One random item ticked or unticked in every column of the F2 panel, as a click does.
void ToggleListItems(CSection* w)
{
    auto* panel = w && w->GetSelectedEntry() ? dynamic_cast<CAttributes2*>(w->GetTabPage(1)) : nullptr;
    if (!panel)
        return;
    for (size_t c = 0; c < panel->GetNumColumns(); ++c) {
        wxCheckListBox* list = panel->GetCheckList(c);
        if (!list || list->GetCount() == 0 || !list->IsEnabled())
            continue;
        const unsigned item = static_cast<unsigned>(Random().Below(static_cast<int>(list->GetCount())));
        list->Check(item, !list->IsChecked(item));
        moLog("MONKEY:F2 column %u item %u %s", static_cast<unsigned>(c), item, list->IsChecked(item) ? "on" : "off");
        wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(static_cast<int>(item));
        list->GetEventHandler()->ProcessEvent(event);
        if (!panel->GetCheckList(c))
            break;  // the panel was rebuilt by the edit
    }
}

// Up to 40 random entries of the section whose headword is at least r + 10 characters long
// (r drawn per entry, 0..29) get it cut to r + 10 characters, never ending in half a surrogate
// pair, as typing it into the headword's field would.
void TrimLongLemmaSigns(CSection* w)
{
    zcLanguage* section = WindowSection(w);
    if (!section || !zUserCanEditEntries(g_pDoc))
        return;
    moLog("zcMonkey::TrimLongLemmaSigns");
    std::vector<moID> ids;
    for (int n = std::min(section->GetNumEntries() / 4, 40); n > 0; --n)
        ids.push_back(section->GetEntry(Random().Below(section->GetNumEntries()))->GetID());
    for (moID id : ids) {
        zcEntry* entry = nullptr;
        for (zcEntry* e : EntriesOf(section))
            if (e->GetID() == id)
                entry = e;
        const size_t keep = static_cast<size_t>(Random().Below(30)) + 10;
        if (!entry)
            continue;
        const std::wstring lemma = entry->GetLemmaSign() ? entry->GetLemmaSign() : L"";
        if (lemma.size() < keep)
            continue;
        std::wstring cut = lemma.substr(0, keep);
        if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF)
            cut.pop_back();
        if (cut.empty())
            continue;
        moLog(L"TRIM_LEMMA_SIGN[id=%u]%ls=>%ls", static_cast<unsigned>(id), lemma.c_str(), cut.c_str());
        if (zEditAttributeText(entry, ATTRID_ENTRY_LEMMASIGN, cut) && IsEntryOf(section, entry))
            w->OnAttributeEdited(entry, ATTRID_ENTRY_LEMMASIGN);
    }
}

// Random characters of XML typed at the end of an XML row of the F1 panel.
void TypeIntoXMLRow(CSection* w)
{
    auto* panel = w ? dynamic_cast<CAttributes1*>(w->GetTabPage(0)) : nullptr;
    if (!panel)
        return;
    std::vector<ZDXMLEditor*> rows;
    for (size_t i = 0; i < panel->GetNumRows(); ++i)
        if (auto* xml = dynamic_cast<ZDXMLEditor*>(panel->GetRowControl(i));
            xml && !xml->GetOptionFlag() && xml->GetNode() && xml->IsControlEnabled())
            rows.push_back(xml);
    ZDXMLEditor* control = Pick(rows);
    if (!control)
        return;
    moLog("zcMonkey::XMLStressTestTick");
    const int n = Random().Below(300);
    std::wstring typed;
    for (int i = 0; i < n; ++i) {
        const int g = Random().Below(100);
        typed += g < 2 ? L"~" : g < 11 ? L"<" : g < 20 ? L">" : g < 25 ? L"</" : g < 30 ? L"/"
                                                                                            : std::wstring(1, static_cast<wchar_t>(L'A' + Random().Below(26)));
    }
    moLog(L"F1XML:[%ls]", typed.c_str());
    control->SetInsertionPointEnd();
    control->AddText(typed);
}

// A sentence of zero to five random words added as text to a node of the selected entry that
// allows text, as the F1 panel's new box for the node's content adds it.
void AddTextNode(CSection* w)
{
    zcEntry* entry = w ? w->GetSelectedEntry() : nullptr;
    if (!entry)
        return;
    std::vector<zcNode*> nodes, withText;
    entry->GetAllDescendants(nodes);
    for (zcNode* node : nodes)
        if (node->GetElement() && node->GetElement()->AllowsPCDATA())
            withText.push_back(node);
    zcNode* node = Pick(withText);
    if (!node)
        return;
    std::wstring text = zGenFakeSentence(1, 5, Random().Below(100) > 80, std::wstring());
    for (wchar_t& c : text)
        if (c == L'<' || c == L'&')
            c = L' ';
    moLog(L"ADD_TEXT_NODE %u [%ls]", static_cast<unsigned>(node->GetID()), text.c_str());
    if (zCreateFromNewBox(node, 0, 0, text))
        w->OnAttributeEdited(node, 0);
}

// A new background colour for element style 4 of the current style set.
void StyleColour()
{
    zcDocument* doc = g_pDoc;
    zcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
    zcStyle* style = styles ? styles->FindElementStyleByID(4) : nullptr;
    if (!style)
        return;
    static const wchar_t* const kColours[] = {L"FFFFFF", L"FFE0E0", L"E0FFE0", L"E0E0FF"};
    const int k = Random().Below(5);
    wchar_t colour[8];
    if (k < 4)
        std::swprintf(colour, 8, L"%ls", kColours[k]);
    else
        std::swprintf(colour, 8, L"%02x%02x%02x", 255 - Random().Below(20), 255 - Random().Below(20),
                      255 - Random().Below(20));
    moLog(L"Call zStyleChanged [%ls]", colour);
    zEditStyle(doc, style, [&colour](zcStyle& s) { s.SetColourB(colour); });
    moLog("Call zStyleChanged: Done");
}

// A random element node of the selected entry (the entry itself included) loses its ID, as an
// edit that forgot to give a node one would leave it; the checks after the action must name it.
// Weight 0: only as a programmed action.
void SetZeroID(CSection* w)
{
    zcEntry* entry = w ? w->GetSelectedEntry() : nullptr;
    if (!entry)
        return;
    std::vector<zcNode*> nodes;
    entry->GetAllDescendants(nodes);
    zcNode* node = Pick(nodes);
    if (!node || !node->GetElement())
        return;
    moLog(L"MONKEY:SET_ZERO_ID node %u (%ls) of entry %u", static_cast<unsigned>(node->GetID()),
          node->GetElement()->GetName(), static_cast<unsigned>(entry->GetID()));
    node->SetID(0);
}

zcEntry* RandomEntry(CSection* window)
{
    zcNode* node = window ? window->GetSectionNode() : nullptr;
    if (!node || !node->IsKindOfClass(NODE_SECTION))
        return nullptr;
    auto* section = static_cast<zcLanguage*>(node);
    if (section->GetNumEntries() == 0)
        return nullptr;
    return section->GetEntry(zStressTests().Random.Below(section->GetNumEntries()));
}

std::wstring RandomLemma(zcMonkeyRun& run)
{
    zsStressTestState& s = zStressTests();
    // One new headword in four repeats an existing one, to make homonyms.
    if (CSection* w = run.Window(); w && s.Random.Below(4) == 0)
        if (zcEntry* e = RandomEntry(w))
            return e->GetLemmaSignL();
    std::wstring lemma;
    const int letters = 1 + s.Random.Below(10);
    for (int i = 0; i < letters; ++i)
        lemma += static_cast<wchar_t>(L'a' + s.Random.Below(26));
    if (s.Random.Below(5) == 0) {
        std::wstring extra;
        zStressTestRandomText(s.Random, extra, 12);
        lemma += L" " + extra;
    }
    return lemma;
}

void SelectEntry(CSection* window, zcEntry* entry)
{
    if (!window || !entry)
        return;
    moLog(L"MONKEY:SELECT entry %u [%ls]", static_cast<unsigned>(entry->GetID()), entry->GetLemmaSignL().c_str());
    window->SetSelectedEntry(entry, true);
}

void ActionSelectEntry(zcMonkeyRun& run)
{
    CSection* w = run.Window();
    SelectEntry(w, RandomEntry(w));
}

// A click on a random row of the entry list.
void ActionListSelect(zcMonkeyRun& run)
{
    CSection* w = run.Window();
    CZDListCtrl* list = w ? w->GetEntryList() : nullptr;
    if (!list || list->GetItemCount() == 0)
        return;
    const long row = zStressTests().Random.Below(static_cast<int>(list->GetItemCount()));
    moLog("MONKEY:LIST row %ld", row);
    for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(row);
}

// Up to five random characters typed into the quick-search box.
void ActionQuickSearch(zcMonkeyRun& run)
{
    CSection* w = run.Window();
    wxTextEntry* box = w ? dynamic_cast<wxTextEntry*>(w->GetQuickSearch()) : nullptr;
    if (!box)
        return;
    zsStressTestState& s = zStressTests();
    std::wstring text;
    const int n = s.Random.Below(6);
    for (int i = 0; i < n; ++i)
        text += kStressTestChars[s.Random.Below(63)];
    moLog(L"MONKEY:QUICKSEARCH [%ls]", text.c_str());
    box->SetValue(text);
}

void ActionSelectFirstLast(zcMonkeyRun& run, bool last)
{
    for (CSection* w : run.Windows()) {
        zcNode* node = w->GetSectionNode();
        if (!node || !node->IsKindOfClass(NODE_SECTION)) {
            last ? w->EntryLast() : w->EntryFirst();
            continue;
        }
        auto* section = static_cast<zcLanguage*>(node);
        if (section->GetNumEntries() > 0)
            SelectEntry(w, section->GetEntry(last ? section->GetNumEntries() - 1 : 0));
    }
}

// Entry > New as the user would fill its box: one headword, or (complex) several lines at once.
void ActionNewEntry(zcMonkeyRun& run, bool complex)
{
    CSection* w = run.Window();
    if (!w)
        return;
    zcNode* node = w->GetSectionNode();
    if (node && node->IsKindOfClass(NODE_SECTION) &&
        static_cast<zcLanguage*>(node)->GetNumEntries() >= zStressTests().nMaxEntries) {
        moLog("MONKEY:NEWENTRY skipped: the section holds MaxEntries (%d) entries", zStressTests().nMaxEntries);
        return;
    }
    std::wstring text = RandomLemma(run);
    if (complex) {
        const int more = 1 + zStressTests().Random.Below(3);
        for (int i = 0; i < more; ++i)
            text += L"\n" + RandomLemma(run);
    }
    moLog(L"MONKEY:NEWENTRY [%ls]", text.c_str());
    w->EntryNew(text);
}

void ActionDeleteEntry(zcMonkeyRun& run, bool referencedOnly)
{
    CSection* w = run.Window();
    zcEntry* entry = nullptr;
    if (!referencedOnly) {
        entry = RandomEntry(w);
    } else if (zcNode* node = w ? w->GetSectionNode() : nullptr; node && node->IsKindOfClass(NODE_SECTION)) {
        auto* section = static_cast<zcLanguage*>(node);
        std::vector<zcEntry*> referenced;
        for (int i = 0; i < section->GetNumEntries(); ++i) {
            std::vector<zcReferences*> referrers;
            LemmaFindReferrers(section->GetEntry(i), referrers);
            if (!referrers.empty())
                referenced.push_back(section->GetEntry(i));
        }
        if (!referenced.empty())
            entry = referenced[static_cast<size_t>(zStressTests().Random.Below(static_cast<int>(referenced.size())))];
    }
    if (!entry)
        return;
    SelectEntry(w, entry);
    zPostMenuCommand(ID_ENTRY_DELETE);
}

// A click on a random node of the selected entry's tree; then, with `thenDelete`, the Delete key.
void ActionSelectSubElement(zcMonkeyRun& run, bool thenDelete)
{
    CSection* w = run.Window();
    zcEntry* entry = w ? w->GetSelectedEntry() : nullptr;
    CLemmaTree* tree = w ? w->GetTree() : nullptr;
    if (!entry || !tree)
        return;
    std::vector<zcNode*> nodes;
    entry->GetAllDescendants(nodes);
    if (thenDelete)
        nodes.erase(nodes.begin());  // not the entry itself
    if (nodes.size() < (thenDelete ? 1u : 2u))
        return;
    zcNode* node = nodes[static_cast<size_t>(zStressTests().Random.Below(static_cast<int>(nodes.size())))];
    moLog("MONKEY:TREESELECT node %u", static_cast<unsigned>(node->GetID()));
    if (!tree->SelectNodeItem(node) || !thenDelete)
        return;
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = WXK_DELETE;
    key.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(key);
}

// Typing random text into a random text row of the F1 panel.
void ActionF1Attr(zcMonkeyRun& run)
{
    CSection* w = run.Window();
    auto* panel = w ? dynamic_cast<CAttributes1*>(w->GetTabPage(0)) : nullptr;
    if (!panel || panel->GetNumRows() == 0)
        return;
    zsStressTestState& s = zStressTests();
    std::vector<size_t> rows;
    for (size_t i = 0; i < panel->GetNumRows(); ++i) {
        auto* text = dynamic_cast<wxTextEntry*>(panel->GetRowControl(i));
        if (text && text->IsEditable())
            rows.push_back(i);
    }
    if (rows.empty())
        return;
    const size_t row = rows[static_cast<size_t>(s.Random.Below(static_cast<int>(rows.size())))];
    auto* text = dynamic_cast<wxTextEntry*>(panel->GetRowControl(row));
    std::wstring value = s.Random.Below(3) == 0 ? std::wstring() : text->GetValue().ToStdWstring();
    zStressTestRandomText(s.Random, value, s.nMaxAttrLen);
    moLog(L"MONKEY:F1 row %d [%ls]", static_cast<int>(row), value.c_str());
    text->SetValue(value);
}

// A random command of the context menu of the tree's selected node (or of a random node of the
// selected entry), as choosing it in the menu does.
void ActionNodeMenu(zcMonkeyRun& run, bool randomNode)
{
    CSection* w = run.Window();
    zcEntry* entry = w ? w->GetSelectedEntry() : nullptr;
    CLemmaTree* tree = w ? w->GetTree() : nullptr;
    if (!entry || !tree || !w->GetDocument())
        return;
    zsStressTestState& s = zStressTests();
    zcNode* node = w->GetSelectedNode();
    if (randomNode || !node) {
        std::vector<zcNode*> nodes;
        entry->GetAllDescendants(nodes);
        node = nodes[static_cast<size_t>(s.Random.Below(static_cast<int>(nodes.size())))];
        if (!tree->SelectNodeItem(node))
            return;
    }
    zsNodeMenuSettings settings;
    std::vector<int> ids;
    std::function<void(const std::vector<zsNodeMenuItem>&)> collect = [&](const std::vector<zsNodeMenuItem>& items) {
        for (const zsNodeMenuItem& item : items) {
            if (item.eKind == zsNodeMenuItem::ITEM && item.bEnabled && item.nID)
                ids.push_back(item.nID);
            collect(item.aChildren);
        }
    };
    collect(zBuildNodeContextMenu(w->GetDocument(), node, settings));
    if (ids.empty())
        return;
    const int id = ids[static_cast<size_t>(s.Random.Below(static_cast<int>(ids.size())))];
    moLog("MONKEY:NODEMENU node %u command %d", static_cast<unsigned>(node->GetID()), id);
    tree->DoTreeCommand(node, id);
}

/// The drag in the tree: a random item dropped on another random item, as a mouse drop does.
void ActionTreeDragAndDrop(zcMonkeyRun& run)
{
    CSection* w = run.Window();
    CLemmaTree* tree = w ? w->GetTree() : nullptr;
    if (!tree || !tree->GetRootItem().IsOk())
        return;
    std::vector<wxTreeItemId> items;
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) {
        items.push_back(item);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
            walk(c);
    };
    walk(tree->GetRootItem());
    if (items.size() < 2)
        return;
    zsStressTestState& s = zStressTests();
    const int n = static_cast<int>(items.size());
    const int from = s.Random.Below(n);
    int to = s.Random.Below(n);
    while (to == from)
        to = s.Random.Below(n);
    zcNode* source = tree->GetItemNode(items[static_cast<size_t>(from)]);
    zcNode* target = tree->GetItemNode(items[static_cast<size_t>(to)]);
    if (!source || !target)
        return;
    moLog("DoDragDropHelper(%u->%u)", static_cast<unsigned>(source->GetID()), static_cast<unsigned>(target->GetID()));
    tree->DoDragDropHelper(source, target);
    moLog("DoDragDropHelper:DONE");
}

}  // namespace

bool zMonkeyEntryAction(zcMonkeyRun& run, int id)
{
    CSection* w = nullptr;
    switch (id) {
    case SA_SELECTENTRY:
        ActionSelectEntry(run);
        return true;
    case SA_SECTION_SELECTENTRY:
        ActionListSelect(run);
        return true;
    case SA_SECTION_QUICKSEARCH:
        ActionQuickSearch(run);
        return true;
    case SA_SELECT_FIRST_ENTRY:
        ActionSelectFirstLast(run, false);
        return true;
    case SA_SELECT_LAST_ENTRY:
        ActionSelectFirstLast(run, true);
        return true;
    case SA_NEWENTRY:
        ActionNewEntry(run, false);
        return true;
    case SA_NEWENTRY_COMPLEX:
        ActionNewEntry(run, true);
        return true;
    case SA_DELETEENTRY:
        ActionDeleteEntry(run, false);
        return true;
    case SA_DELETE_REFERENCED_ENTRY:
        ActionDeleteEntry(run, true);
        return true;
    case SA_TOGGLEINCOMPLETE:
        zPostMenuCommand(ID_ENTRY_TOGGLE_INCOMPLETE);
        return true;
    case SA_NEWTE:
    case SA_NEWDEF:
        w = run.Window();
        if (w && w->GetSelectedEntry())
            moLog(L"[DO:%ls:Section=%d,EntryID=%u[%ls],NodeID=%u]", id == SA_NEWTE ? L"NEWTE" : L"NEWDEF",
                  w->GetSectionIndex(), static_cast<unsigned>(w->GetSelectedEntry()->GetID()),
                  w->GetSelectedEntry()->GetLemmaSignL().c_str(),
                  w->GetSelectedNode() ? static_cast<unsigned>(w->GetSelectedNode()->GetID()) : 0u);
        zPostMenuCommand(id == SA_NEWTE ? ID_ENTRY_NEW_TE : ID_ENTRY_NEW_DEFINITION);
        return true;
    case SA_F1ATTR:
        ActionF1Attr(run);
        return true;
    case SA_SELECTSUBELEMENT:
        ActionSelectSubElement(run, false);
        return true;
    case SA_DELETESUBELEMENT:
        ActionSelectSubElement(run, true);
        return true;
    case SA_TREEVIEW_RIGHTCLICK:
        ActionNodeMenu(run, false);
        return true;
    case SA_NODE_EDITMENU:
        ActionNodeMenu(run, true);
        return true;
    case SA_TREEVIEW_DRAGANDDROP:
        ActionTreeDragAndDrop(run);
        return true;
    case SA_LOADALL:
        moLog("MONKEY:LOADALL %d", zRequestLoadAll(nullptr, true, nullptr, nullptr));
        return true;
    case SA_SECTION_MRU:
        w = run.Window();
        ListSelect(w ? w->GetRecentList() : nullptr, w, "MRU");
        return true;
    case SA_SECTION_BILINGUALREFS:
        w = run.Window();
        ListSelect(w ? w->GetLinkedList() : nullptr, w, "BILINGUALREFS");
        return true;
    case SA_SECTION_DELETE_MULTI:
        DeleteMulti(run.Window());
        return true;
    case SA_CREATEXREF:
    case SA_ADDREFSENSE:
        AddReferences(run.Window(), id == SA_ADDREFSENSE);
        return true;
    case SA_DELETE_REFERENCED_NODE:
        DeleteReferencedSense();
        return true;
    case SA_SETATTR:
        SetAttribute(run.Window());
        return true;
    case SA_F2ATTR:
        ToggleListItems(run.Window());
        return true;
    case SA_TRIM_LONG_LEMMASIGNS:
        TrimLongLemmaSigns(run.Window());
        return true;
    case SA_F1_XML: {
        const std::vector<CSection*> all = run.Windows();
        if (!all.empty())
            TypeIntoXMLRow(all[static_cast<size_t>(Random().Below(static_cast<int>(all.size())))]);
        return true;
    }
    case SA_ADD_TEXT_NODE:
        AddTextNode(run.Window());
        return true;
    case SA_STYLES:
        StyleColour();
        return true;
    case SA_SET_ZERO_ID:
        SetZeroID(run.Window());
        return true;
    default:
        return false;
    }
}
