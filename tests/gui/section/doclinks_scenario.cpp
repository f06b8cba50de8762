// The per-document controller's links reaching a real section window, and the cross-reference
// command's check-out, in the editor under the virtual display. Two runs on one copy of the
// sample, chosen by ZD_DOCLINKS_SCENARIO:
// - "edit": the tree's node menu filters the section by the clicked node's element, the
//   controller's child-parent filter reaches the window; the cross-reference command (node menu
//   and activation) with a refusing check-out opens nothing and changes nothing, with an accepting
//   one the editor opens, a reference is added and the entry is marked changed; File > Save. The
//   entry's ID and its references go to the file named by ZD_DOCLINKS_STATE;
// - "reopen": the saved file holds the added reference.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/editing/fields.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/nodeedit.h"
#include "editor/entry/xrefeditor_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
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

zcEntry* Lemma(zcLanguage* section, const wchar_t* lemma)
{
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
        if (std::wstring(section->GetEntry(i)->GetLemmaSign()) == lemma)
            return section->GetEntry(i);
    return nullptr;
}

zcReferences* RefsOf(zcEntry* entry)
{
    return entry ? static_cast<zcReferences*>(entry->GetNthChildOfClassType(NODE_REFERENCES, 0)) : nullptr;
}

std::string RefIDs(zcReferences* refs)
{
    std::string s;
    for (int i = 0; refs && i < refs->GetNumRefEntries(); ++i)
        s += std::to_string(refs->GetRefEntryID(i)) + ",";
    return s;
}

/// Shows the section's tree with `entry`.
CLemmaTree* ShowEntry(CSection* section, zcEntry* entry)
{
    section->SetSelectedEntry(entry, true);
    Settle();
    if (!section->GetTree())
        section->ToggleTreeView();
    Settle();
    CLemmaTree* tree = section->GetTree();
    return tree && tree->GetItemNode(tree->GetRootItem()) == entry ? tree : nullptr;
}

/// Runs a numbered command of the node's context menu as its item does.
void NodeMenu(CLemmaTree* tree, zcNode* node, int id)
{
    tree->SetContextItem(tree->FindItemForNode(node));
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(tree);
    tree->ProcessWindowEvent(event);
    Settle();
}

/// Activates the node's item, as a double-click or Enter does.
void Activate(CLemmaTree* tree, zcNode* node)
{
    wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, tree, tree->FindItemForNode(node));
    tree->ProcessWindowEvent(event);
    Settle();
}

/// Runs `open` while a timer watches for the cross-reference editor; `drive` answers it once it
/// is shown modally (a forgotten one is closed). True when the editor was shown.
bool WithRefEditor(const std::function<void()>& open, const std::function<void(CDlgRefEdit*)>& drive)
{
    bool seen = false;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CDlgRefEdit* dialog = ModalOfType<CDlgRefEdit>();
        if (!dialog)
            return;
        look.Stop();
        seen = true;
        Settle();
        drive(dialog);
        if (dialog->IsModal())
            dialog->EndModal(CDlgRefEdit::ID_CLOSE);
    });
    look.Start(50);
    open();
    // An editor that opened would have been answered inside `open`; let a late one show.
    Settle(30);
    look.Stop();
    return seen;
}

/// Refuses every check-out and counts the requests.
struct SRefusingCheckout : zcCheckoutController
{
    int asked = 0;
    bool RequestModify(zcNode*, zeChangedStatus& status, bool, void*, void*) override
    {
        ++asked;
        status = CHANGEDSTATUS_CHANGEDELSEWHERE;
        return false;
    }
};

void Signals(CSection* s, zcEntry* apple)
{
    s->RemoveCurrentFilter();
    Settle();
    CLemmaTree* tree = ShowEntry(s, apple);
    if (!Check(tree != nullptr, "\"apple\" is shown in the tree view"))
        return;
    // The entry's cross-references have an item of their own in the tree.
    zcNode* node = RefsOf(apple);
    if (!Check(node && node->GetElement() && tree->FindItemForNode(node).IsOk(), "\"apple\" has a node in the tree"))
        return;
    NodeMenu(tree, node, Node_Element_Filter);
    auto* byElement = dynamic_cast<zcFilterElement*>(s->GetCurrentFilter());
    Check(byElement && byElement->m_pElement == node->GetElement(),
          "the node menu's element filter reached the section window: its filter is the node's element");
    s->RemoveCurrentFilter();
    Settle();

    CController* controller = zGetController();
    CDocController* dc = controller ? controller->GetDocController(s->GetDocument()) : nullptr;
    if (!Check(dc != nullptr, "the document has its controller"))
        return;
    zcDTD* dtd = s->GetDocument()->GetDTD();
    zcElement* entryElem = dtd->GetElementByID(ELEMID_ENTRY);
    dc->FilterChildParent(s->GetDocument()->GetNumSections(), entryElem, node->GetElement());
    Settle();
    auto* childParent = dynamic_cast<zcFilterElementChild*>(s->GetCurrentFilter());
    Check(childParent != nullptr, "the child-parent filter reached the section window");
    s->RemoveCurrentFilter();
    Settle();
}

void CrossReferences(CFrameWindow* frame, CSection* s, zcEntry* apple, zcEntry* always, const std::string& statePath)
{
    zcDocument* doc = s->GetDocument();
    zcReferences* refs = RefsOf(apple);
    CLemmaTree* tree = ShowEntry(s, apple);
    if (!Check(tree && refs && !refs->HasRefEntry(always->GetID()),
               "\"apple\" shows its cross-references, \"always\" not among them"))
        return;
    const std::string before = RefIDs(refs);
    const std::wstring xmlBefore = apple->GenerateXML(true, true, true);

    // Refused: once unattended (the refusal is logged only), once attended (a warning box says
    // so and is answered OK).
    struct Route {
        const char* name;
        bool attended;
        std::function<void()> open;
    };
    const Route routes[] = {
        {"the node menu, unattended", false, [&] { NodeMenu(tree, refs, Ref_Edit); }},
        {"activation, attended", true, [&] { Activate(tree, refs); }},
    };
    SRefusingCheckout refusing;
    zcCheckoutController* previous = g_CheckoutControllers.Find(doc);
    for (const Route& r : routes) {
        const std::string name = std::string(" (") + r.name + ")";
        apple->SetChanged(false, false);
        g_CheckoutControllers.Set(doc, &refusing);
        zApp()->SetNoUserInteraction(!r.attended);
        const int asked = refusing.asked;
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_OK)); });
        const bool opened = WithRefEditor(r.open, [](CDlgRefEdit*) {});
        if (r.attended)
            SettleUntil([&] { return !driver.m_aTexts.empty() && !ModalOfType<wxDialog>(); }, 300);
        else
            Settle(20);
        driver.Stop();
        zApp()->SetNoUserInteraction(true);
        if (previous)
            g_CheckoutControllers.Set(doc, previous);
        else
            g_CheckoutControllers.Remove(doc);
        Check(refusing.asked > asked, "the cross-reference command asks for the check-out" + name);
        Check(!opened && RefIDs(refs) == before && apple->GenerateXML(true, true, true) == xmlBefore &&
                  !apple->HasChanged(),
              "refused, the editor does not open and nothing changes" + name);
        const bool told = driver.m_aTexts.size() == 1 && driver.m_aTexts[0].Find("could not be checked out") != wxNOT_FOUND;
        Check(r.attended ? told : driver.m_aTexts.empty(),
              r.attended ? "the user is told plainly in a box" + name : "no box waits for an answer" + name);
    }

    bool added = false;
    const bool opened = WithRefEditor([&] { Activate(tree, refs); }, [&](CDlgRefEdit* dialog) {
        FocusByClick(dialog->GetSearchBox(), wxPoint(dialog->GetSearchBox()->GetSize().x / 2, 8));
        wxUIActionSimulator().Text("always");
        Settle();
        if (dialog->GetModel().GetListedEntry(dialog->GetSelectedLemma()) == always) {
            ClickCentre(dialog->FindWindow(CDlgRefEdit::ID_ADD));
            added = refs->HasRefEntry(always->GetID());
        }
        ClickCentre(dialog->FindWindow(CDlgRefEdit::ID_CLOSE));
    });
    Check(opened && added, "with the check-out accepted the editor opens and adds \"always\"");
    Check(apple->HasChanged() && doc->IsDirty(), "the entry is marked changed and the document unsaved");

    std::ofstream(statePath) << apple->GetID() << "\n" << RefIDs(refs) << "\n";
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!doc->IsDirty(), "File > Save wrote the document");
}

/// Adding a cross-reference container from the tree's Add menu opens the cross-reference editor
/// on it; a reference to "apple" is added there. The entry's ID and native XML are kept in the
/// files named after `statePath` for the second run.
void AddReferencesFromTheAddMenu(CSection* s, zcEntry* apple, const std::string& statePath)
{
    zcDocument* doc = s->GetDocument();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* entry = nullptr;
    int index = -1;
    for (int i = 0; i < language->GetNumEntries() && !entry; ++i) {
        zcEntry* e = language->GetEntry(i);
        if (e == apple || RefsOf(e))
            continue;
        const std::vector<zcFieldsList> fields = zNodeAddFieldsList(doc, e);
        for (size_t f = 0; f < fields.size(); ++f)
            if (fields[f].aFields.size() == 2 && fields[f].aFields[1].pElement &&
                fields[f].aFields[1].pElement->GetID() == ELEMID_REFERENCES) {
                entry = e;
                index = static_cast<int>(f);
                break;
            }
    }
    if (!Check(entry != nullptr, "an entry without cross-references offers them in its Add menu"))
        return;
    CLemmaTree* tree = ShowEntry(s, entry);
    if (!Check(tree != nullptr, "the entry is shown in the tree view"))
        return;
    entry->SetChanged(false, false);
    bool added = false;
    zcReferences* made = nullptr;
    const bool opened = WithRefEditor([&] { NodeMenu(tree, entry, Node_AddElement + index); }, [&](CDlgRefEdit* dialog) {
        made = RefsOf(entry);
        FocusByClick(dialog->GetSearchBox(), wxPoint(dialog->GetSearchBox()->GetSize().x / 2, 8));
        wxUIActionSimulator().Text("apple");
        Settle();
        if (made && dialog->GetModel().GetListedEntry(dialog->GetSelectedLemma()) == apple) {
            ClickCentre(dialog->FindWindow(CDlgRefEdit::ID_ADD));
            added = made->HasRefEntry(apple->GetID());
        }
        ClickCentre(dialog->FindWindow(CDlgRefEdit::ID_CLOSE));
    });
    Check(opened, "adding References from the tree's Add menu opens the cross-reference editor");
    Check(made && added && RefsOf(entry) == made && made->HasRefEntry(apple->GetID()),
          "the editor works on the new container: \"apple\" was added to it");
    Check(entry->HasChanged() && doc->IsDirty(), "the entry is marked changed and the document unsaved");
    std::ofstream(statePath + ".added") << entry->GetID() << "\n";
    std::ofstream(statePath + ".added.xml") << zToUTF8(entry->GenerateXML(true, true, true));
}

void Reopen(const std::string& statePath)
{
    std::ifstream in(statePath);
    unsigned id = 0;
    std::string refIDs;
    in >> id >> refIDs;
    if (!Check(id != 0 && !refIDs.empty(), "the first run left its expectations"))
        return;
    auto* language = static_cast<zcLanguage*>(Section(0)->GetSectionNode());
    zcEntry* apple = language->FindEntryByID(static_cast<moID>(id));
    Check(apple && RefIDs(RefsOf(apple)) == refIDs, "the reopened entry has the added cross-reference");

    unsigned addedID = 0;
    std::ifstream(statePath + ".added") >> addedID;
    std::ifstream xmlIn(statePath + ".added.xml");
    const std::string xml((std::istreambuf_iterator<char>(xmlIn)), std::istreambuf_iterator<char>());
    zcEntry* added = addedID ? language->FindEntryByID(static_cast<moID>(addedID)) : nullptr;
    Check(added && !xml.empty() && zToUTF8(added->GenerateXML(true, true, true)) == xml,
          "the entry given References from the Add menu reopens with the same native XML");
}

class CDocLinksScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && Section(0), "the document is open in a section window"))
            return;
        frame->Raise();
        Settle(20);
        const std::string scenario = Env("ZD_DOCLINKS_SCENARIO");
        CSection* s = Section(0);
        auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
        if (scenario == "edit") {
            zcEntry* apple = Lemma(language, L"apple");
            zcEntry* always = Lemma(language, L"always");
            if (Check(apple && always, "the sample has \"apple\" and \"always\"")) {
                Signals(s, apple);
                AddReferencesFromTheAddMenu(s, apple, Env("ZD_DOCLINKS_STATE"));
                CrossReferences(frame, s, apple, always, Env("ZD_DOCLINKS_STATE"));
            }
        }
        else if (scenario == "reopen")
            Reopen(Env("ZD_DOCLINKS_STATE"));
        else
            Check(false, "a known scenario was named");
        zApp()->SetNoUserInteraction(true);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CDocLinksScenarioApp)
