// The structure dialog in the real editor (or, built with ZD_READER, the reader) under the virtual
// display, opened through the frame's commands and driven by real clicks, keys and answers to the
// real questions. ZD_STRUCTURE_SCENARIO names the run (the document comes from the command line):
// - "edit": a fixture element X occurs three times between texts (the second "a<b"); through
//   Dictionary > Customise DTD (its warning answered Yes) the run adds "us age" (warned, repaired
//   to "us_age"), makes it a child of Sense, changes its constraint to one accepting the offer to
//   add it everywhere, moves it up past TE with "Move in document" ticked and down again unticked,
//   removes X answering the real warning, closes, saves and writes the native XML export to
//   ZD_STRUCTURE_EXPORT; then Format > Styles opens the styles mode on the entry element;
// - "saved": the saved document has us_age under Sense and no X;
// - "tester": a tester ticks the dialog with rand seeded by ZD_STRUCTURE_SEED until it ends it;
// - "reader": the commands posted to the reader's frame open both modes, which change nothing.
// Screenshots go to ZD_STRUCTURE_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/section_ui.h"
#include "editor/structure/dtddialog_ui.h"
#include "editor/structure/structuretab_ui.h"
#ifndef ZD_READER
#include "editor/structure/dtdtester_ui.h"
#endif
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace {
using namespace zdgui;

const wxString kShots = wxString(Env("ZD_STRUCTURE_SHOTS"));

zcElement* Elem(const wchar_t* name)
{
    return g_pDoc->GetDTD()->FindElementByName(name);
}

bool Logged(const std::string& text)
{
    return zcLog::GetRecentLines(400).find(text) != std::string::npos;
}

/// Answers the modal dialogs other than the structure dialog with `act`, at most `limit` of them.
class CAnswerer : public DialogDriver
{
public:
    explicit CAnswerer(std::function<void(wxDialog*)> act, size_t limit = SIZE_MAX)
        : DialogDriver(std::move(act), [](wxDialog* d) { return dynamic_cast<CDlgDTD*>(d) != nullptr; }, limit)
    {
    }
};

/// Yes (or OK) on whatever asks.
void AnswerYes(wxDialog* d)
{
    wxWindow* yes = d->FindWindow(wxID_YES);
    ClickWindow(yes ? yes : d->FindWindow(wxID_OK));
}

/// Waits until the answerer saw `count` dialogs and none of them is open any more.
void WaitAnswered(CAnswerer& answerer, int count)
{
    SettleUntil([&] { return answerer.Seen() >= count; }, 600);
    SettleUntil(
        [] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = wxDynamicCast(w, wxDialog); d && d->IsModal() && !dynamic_cast<CDlgDTD*>(d))
                    return false;
            return true;
        },
        600);
    Settle(5);
}

/// A screenshot of the dialog as the display shows it (read from the root window: the toolkit's
/// own copy of the screen can lag behind inside nested modal loops).
void Shot(wxWindow* dlg, const wxString& name)
{
    dlg->Update();
    ShotOfDisplay(dlg, kShots, name);
}

long RowOf(wxListCtrl* list, const wchar_t* text)
{
    for (long i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i) == text)
            return i;
    return -1;
}

void ClickId(wxWindow* parent, int id)
{
    ClickWindow(parent->FindWindow(id));
    Settle(10);
}

/// The relation names of an element, comma-separated.
std::wstring Relations(const zcElement* elem)
{
    std::wstring out;
    for (unsigned i = 0; elem && i < elem->GetNumChildren(); ++i)
        out += std::wstring(out.empty() ? L"" : L",") + elem->GetChildElement(i)->GetName();
    return out;
}

#ifndef ZD_READER
/// The fixture: an element X, permitted under TE, in the first three translations of the
/// document, each time between the translation's own text and a text "a<b".
bool AddX()
{
    zcDocumentWriteLock lock(g_pDoc);
    zcElement* x = zAddElement(g_pDoc, L"X", true);
    zcElement* te = g_pDoc->GetDTD()->GetElementByID(ELEMID_TE);
    if (!x || !te)
        return false;
    te->AddChildElement(x, CHILD_ZEROORMORE, 0);
    std::vector<zcNode*> translations;
    g_pDoc->GetDocumentRoot()->FindDescendantsOfElementType(ELEMID_TE, translations);
    if (translations.size() < 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (translations[i]->GetNumChildren() != 1 || !translations[i]->GetChild(0)->IsKindOfClass(NODE_TEXTNODE))
            return false;
        translations[i]->AddChildLast(g_pDoc->AllocateElement(x));
        translations[i]->AddChildLast(g_pDoc->AllocateTextNodeWithValue(L"a<b"));
    }
    return true;
}

void EditSteps(CDlgDTD* dlg)
{
    CStructure* tab = dlg->GetStructurePanel();
    wxListCtrl* elements = dlg->GetElementList();
    if (!Check(tab && dlg->IsStructureMode() && dlg->MayEdit(), "Customise DTD opens the structure mode, editable"))
        return;
    Check(dlg->GetTitle() == wxString(zTranslate("DTD_TITLE")), "with the structure title");
    Check(dlg->GetNotebook()->GetPageCount() == 7 && dlg->GetNotebook()->GetSelection() == 0,
          "all seven tabs, the Structure tab shown");
    Check(elements->GetItemCount() == static_cast<int>(g_pDoc->GetDTD()->GetNumElements()),
          "one row per element type");
    Check(elements->GetItemText(RowOf(elements, L"Lemma"), 2) == "4 [Entry]", "the ID column names built-in IDs");
    Check(!dlg->FindWindow(CDlgDTD::ID_ELEMENT_RENAME)->IsEnabled() &&
              dlg->FindWindow(CDlgDTD::ID_ELEMENT_ADD)->IsEnabled(),
          "nothing selected: Add enabled, Rename disabled");

    // Rows 0 and 1 never move; row 2 only down.
    ClickRow(elements, 2);
    Check(!dlg->FindWindow(CDlgDTD::ID_ELEMENT_MOVEUP)->IsEnabled() &&
              dlg->FindWindow(CDlgDTD::ID_ELEMENT_MOVEDOWN)->IsEnabled(),
          "on row 2 Move up is disabled and Move down enabled");
    ClickRow(elements, 1);
    Check(!dlg->FindWindow(CDlgDTD::ID_ELEMENT_MOVEUP)->IsEnabled() &&
              !dlg->FindWindow(CDlgDTD::ID_ELEMENT_MOVEDOWN)->IsEnabled() &&
              !dlg->FindWindow(CDlgDTD::ID_ELEMENT_REMOVE)->IsEnabled(),
          "row 1 (no delete) neither moves nor can be removed");

    // Copy (Full) puts the names with their attributes on the clipboard.
    ClickId(dlg, CDlgDTD::ID_ELEMENTS_COPY_FULL);
    {
        wxString copied;
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data))
                copied = data.GetText();
            wxTheClipboard->Close();
        }
        Check(copied.Contains("Lemma\n\tLemmaSign\n") && copied.Contains("\nSense\n"),
              "Copy (Full) puts the element and attribute names on the clipboard");
    }

    // Add "us age": the name is warned about and repaired.
    {
        CAnswerer answerer([](wxDialog* d) {
            if (auto* entry = dynamic_cast<moTextEntryDialog*>(d)) {
                wxTextCtrl* text = entry->GetTextCtrl();
                if (text && text->GetValue() != "us age") {
                    FocusByClick(text, wxPoint(10, 10));
                    XdoType("us age", 20, 20);
                }
                if (text && text->GetValue() == "us age")
                    ClickWindow(d->FindWindow(wxID_OK));
            } else {
                AnswerYes(d);
            }
        });
        ClickId(dlg, CDlgDTD::ID_ELEMENT_ADD);
        // The name, then the warning box about it.
        WaitAnswered(answerer, 2);
        Settle(20);
    }
    zcElement* usage = Elem(L"us_age");
    Check(usage != nullptr && !Elem(L"us age"), "Add makes the repaired element us_age");
    Check(Logged("Invalid XML name (at character 3 of us age)"), "and warns where the name was invalid");
    Check(dlg->GetSelectedElement() == usage && dlg->GetSelectedRow() == elements->GetItemCount() - 1,
          "the new element is the selected last row");
    Check(elements->GetItemText(elements->GetItemCount() - 1, 1) == "User", "of kind User");

    // us_age as a child of Sense: select Sense, then us_age in the all-elements list, then Add.
    ClickRow(elements, RowOf(elements, L"Sense"));
    Check(dlg->GetSelectedElement() == Elem(L"Sense"), "a click on Sense selects it");
    ClickRow(tab->GetAllElementsList(), RowOf(tab->GetAllElementsList(), L"us_age"));
    ClickId(tab, CStructure::ID_CHILD_ADD);
    Check(Relations(Elem(L"Sense")).ends_with(L",us_age"), "the child Add button appends us_age to Sense");
    const long childRow = RowOf(tab->GetChildList(), L"us_age");
    Check(childRow >= 0 && tab->GetChildList()->GetItemText(childRow, 1) == wxString(zTranslate("DTD_CHILD_ZEROORMORE")),
          "as zero or more");
    Shot(dlg, "structure-sense.png");

    // Zero or more to one: the offer to add it everywhere is accepted with a real click.
    {
        CAnswerer answerer(AnswerYes);
        ClickRow(tab->GetChildList(), childRow);
        auto* constraint = wxDynamicCast(tab->FindWindow(CStructure::ID_CONSTRAINT), wxChoice);
        Check(constraint && constraint->IsEnabled(), "the constraint choice is enabled for the row");
        constraint->SetSelection(CHILD_ONE);
        wxCommandEvent choose(wxEVT_CHOICE, CStructure::ID_CONSTRAINT);
        choose.SetEventObject(constraint);
        choose.SetInt(CHILD_ONE);
        constraint->ProcessWindowEvent(choose);
        WaitAnswered(answerer, 1);
        Check(answerer.Seen() == 1, "changing to one offers to add the child");
    }
    std::vector<zcNode*> senses;
    g_pDoc->GetDocumentRoot()->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    int lacking = 0;
    for (zcNode* s : senses)
        lacking += s->HaveChildrenOfElementType(usage->GetID()) ? 0 : 1;
    Check(!senses.empty() && lacking == 0, "accepted, every sense has us_age");

    // Up past TE with "Move in document" ticked, then down unticked.
    for (int i = 0; i < 8 && Relations(Elem(L"Sense")).find(L"us_age") > Relations(Elem(L"Sense")).find(L"TE"); ++i)
        ClickId(tab, CStructure::ID_CHILD_MOVEUP);
    Check(Relations(Elem(L"Sense")).find(L"us_age") < Relations(Elem(L"Sense")).find(L"TE"),
          "Move up puts us_age before TE");
    auto* inDocument = wxDynamicCast(tab->FindWindow(CStructure::ID_MOVE_IN_DOCUMENT), wxCheckBox);
    ClickWindow(inDocument, 8);
    Settle(10);
    Check(inDocument && !inDocument->IsChecked(), "a click unticks Move in document");
    ClickId(tab, CStructure::ID_CHILD_MOVEDOWN);
    Check(Relations(Elem(L"Sense")).find(L"us_age") > Relations(Elem(L"Sense")).find(L"TE"),
          "Move down puts us_age after TE in the structure");
    Shot(dlg, "structure-moved.png");

    // Remove X, which occurs three times, answering the real warning.
    ClickRow(elements, RowOf(elements, L"X"));
    Check(dlg->GetSelectedElement() == Elem(L"X"), "a click selects X");
    {
        CAnswerer answerer(AnswerYes);
        ClickId(dlg, CDlgDTD::ID_ELEMENT_REMOVE);
        WaitAnswered(answerer, 1);
        Check(answerer.Seen() == 1 && answerer.LastTitle() == wxString(zTranslate("MESSAGETITLE_WARNING")),
              "Remove asks under the warning title");
    }
    Check(!Elem(L"X") && RowOf(elements, L"X") < 0, "answered Yes, X is gone from the structure and the list");
    Check(elements->GetItemCount() == static_cast<int>(g_pDoc->GetDTD()->GetNumElements()),
          "the rows still match the element types");

    ClickWindow(dlg->FindWindow(wxID_OK));
}

void Edit(CFrameWindow* frame)
{
    if (!Check(AddX(), "the fixture puts X into three translations"))
        return;
    // The entry shown before the dialog opens is shown again, tree and preview, once it closes.
    CSection* section = Section(0);
    auto* language = section ? static_cast<zcLanguage*>(section->GetSectionNode()) : nullptr;
    zcEntry* shown = language && language->GetNumEntries() > 3 ? language->GetEntry(3) : nullptr;
    if (Check(shown != nullptr, "the sample has an entry to show")) {
        section->SetSelectedEntry(shown, true);
        Settle();
    }
    zApp()->SetNoUserInteraction(false);
    {
        CAnswerer warning(AnswerYes, 1);
        CInsideModal<CDlgDTD> steps(EditSteps);
        MenuCommand(frame, ID_DICT_DTD);
        Check(steps.m_bDone, "Dictionary > Customise DTD opened the dialog after its warning");
        Check(warning.Seen() >= 1, "the opening warning was answered");
    }
    Settle(10);
    Check(ModalOfType<CDlgDTD>() == nullptr, "Close ends the dialog");
    if (shown) {
        const wxString lemma(shown->GetLemmaSign());
        const auto treeShows = [&] {
            CLemmaTree* tree = section->GetTree();
            const wxTreeItemId root = tree ? tree->GetRootItem() : wxTreeItemId();
            auto* data = root.IsOk() ? dynamic_cast<CLemmaTreeItemData*>(tree->GetItemData(root)) : nullptr;
            return data && data->GetNode() == shown;
        };
        Check(section->GetSelectedEntry() == shown && WaitFor(treeShows), "after Close the tree shows the selected entry");
        Check(WaitFor([&] { return Script(section->GetPreviewView(), "document.body ? document.body.innerText : ''").Contains(lemma); }, 400),
              "after Close the preview shows the selected entry \"" + lemma.ToStdString() + "\"");
    }

    // Format > Styles: the styles mode on the entry element.
    {
        CInsideModal<CDlgDTD> steps([](CDlgDTD* dlg) {
            Check(!dlg->IsStructureMode() && dlg->GetTitle() == wxString(zTranslate("STYLES_TITLE")),
                  "Format > Styles opens the styles mode");
            Check(dlg->GetNotebook()->GetPageCount() == 3 && dlg->GetNotebook()->GetSelection() == 1,
                  "three style tabs, the styles tab shown");
            Check(dlg->GetSelectedElement() && dlg->GetSelectedElement()->GetID() == ELEMID_ENTRY,
                  "the entry element is selected");
            Check(!dlg->FindWindow(CDlgDTD::ID_ELEMENT_ADD) && !dlg->GetStructurePanel(), "no element buttons");
            Shot(dlg, "styles-mode.png");
            ClickWindow(dlg->FindWindow(wxID_OK));
        });
        MenuCommand(frame, ID_FORMAT_STYLES);
        Check(steps.m_bDone, "the styles dialog was shown");
    }
    zApp()->SetNoUserInteraction(true);

    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
    std::string xml;
    const bool written = zWriteNativeXML(g_pDoc, xml);
    FILE* out = std::fopen(Env("ZD_STRUCTURE_EXPORT").c_str(), "wb");
    Check(written && out && std::fwrite(xml.data(), 1, xml.size(), out) == xml.size(), "the native XML export is written");
    if (out)
        std::fclose(out);
}

void Saved()
{
    zcElement* usage = Elem(L"us_age");
    Check(usage != nullptr, "the saved structure has us_age");
    zcChildRelation relation;
    Check(usage && Elem(L"Sense")->GetChildByID(usage->GetID(), relation) && relation.eConstraint == CHILD_ONE,
          "as a required child of Sense");
    Check(!Elem(L"X"), "and no X");
}

void Tester(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(false);
    const unsigned seed = static_cast<unsigned>(std::atoi(Env("ZD_STRUCTURE_SEED").c_str()));
    CAnswerer warning(AnswerYes, 1);
    CInsideModal<CDlgDTD> steps([seed](CDlgDTD* dlg) {
        std::srand(seed);
        zcStressTest_DlgDTD tester(dlg, 1);
        zcStressTest_DlgDTD again(dlg, 1);
        again.InitTester();
        Check(tester.Actions().GetNumActions() == 31 && again.Actions().GetNumActions() == 31,
              "the tester registers its two actions once, then the 29 of the style tabs");
        std::set<int> rows, pages;
        int ticks = 0;
        for (; ticks < 3000 && tester.GetDialog(); ++ticks) {
            tester.Tick();
            if (!tester.GetDialog())
                break;
            Settle(1);
            rows.insert(dlg->GetSelectedRow());
            pages.insert(dlg->GetNotebook()->GetSelection());
        }
        std::printf("TICKS %d rows %zu pages %zu\n", ticks, rows.size(), pages.size());
        Check(tester.GetDialog() == nullptr, "within bounded ticks the tester ends the dialog");
        Check(dlg->GetReturnCode() == wxID_OK, "with OK");
        Check(rows.size() >= 3 && pages.size() >= 2, "rows and tabs changed on the way");
        Check(tester.Tick() == 0 && tester.GetDialog() == nullptr, "a tick after the end does nothing");
    });
    MenuCommand(frame, ID_DICT_DTD);
    Check(steps.m_bDone, "the dialog ran under the tester");
    zApp()->SetNoUserInteraction(true);
}
#else
void Reader(CFrameWindow* frame)
{
    Check(zIsEditGateClosed(), "the reader's edit gate is closed");
    zApp()->SetNoUserInteraction(false);
    CAnswerer answerer([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_OK)); });
    CInsideModal<CDlgDTD> steps([&answerer](CDlgDTD* dlg) {
        Check(dlg->IsStructureMode() && !dlg->MayEdit(), "the posted Customise DTD command opens the dialog read-only");
        Check(!dlg->FindWindow(CDlgDTD::ID_ELEMENT_ADD)->IsEnabled(), "Add is disabled");
        // Without a window manager the reader's section window can stay above the dialog's
        // middle; the dialog is moved clear of it so the clicks reach the dialog.
        // The dialog is as large as its pages need: into the bottom right corner, whole.
        const wxSize screen = wxGetDisplaySize();
        dlg->Move(std::max(0, screen.x - dlg->GetSize().x), std::max(0, screen.y - dlg->GetSize().y));
        Settle(20);
        ClickRow(dlg->GetElementList(), 4);
        Shot(dlg, "reader.png");
        Check(dlg->GetSelectedElement() != nullptr, "a row can still be selected");
        Check(!dlg->FindWindow(CDlgDTD::ID_ELEMENT_RENAME)->IsEnabled() &&
                  !dlg->FindWindow(CDlgDTD::ID_ELEMENT_REMOVE)->IsEnabled(),
              "Rename and Remove stay disabled");
        Check(dlg->GetElementList()->GetItemText(RowOf(dlg->GetElementList(), L"Section"), 1) == "Section",
              "kind 2 shows as Section");
        const unsigned before = g_pDoc->GetDTD()->GetNumElements();
        wxCommandEvent forced(wxEVT_BUTTON, CDlgDTD::ID_ELEMENT_REMOVE);
        dlg->ProcessWindowEvent(forced);
        WaitAnswered(answerer, 1);
        wxCommandEvent add(wxEVT_BUTTON, CDlgDTD::ID_ELEMENT_ADD);
        dlg->ProcessWindowEvent(add);
        WaitAnswered(answerer, 2);
        Check(g_pDoc->GetDTD()->GetNumElements() == before && dlg->GetSelectedElement(),
              "forced Add and Remove commands are refused");
        ClickWindow(dlg->FindWindow(wxID_OK));
    });
    wxCommandEvent dtdCommand(wxEVT_MENU, ID_DICT_DTD);
    frame->ProcessWindowEvent(dtdCommand);
    Check(steps.m_bDone, "the dialog was shown");
    CInsideModal<CDlgDTD> styles([](CDlgDTD* dlg) {
        Check(!dlg->IsStructureMode() && dlg->GetSelectedElement() &&
                  dlg->GetSelectedElement()->GetID() == ELEMID_ENTRY,
              "the posted styles command opens the styles mode on the entry element");
        ClickWindow(dlg->FindWindow(wxID_OK));
    });
    wxCommandEvent stylesCommand(wxEVT_MENU, ID_FORMAT_STYLES);
    frame->ProcessWindowEvent(stylesCommand);
    Check(styles.m_bDone, "the styles dialog was shown");
    zApp()->SetNoUserInteraction(true);
    Check(!g_pDoc->IsDirty(), "the reader's document stays clean");
}
#endif

class CStructureApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string scenario = Env("ZD_STRUCTURE_SCENARIO");
        if (!Check(frame && g_pDoc && g_pDoc->GetDTD(), "the document is open"))
            return;
#ifdef ZD_READER
        Reader(frame);
#else
        if (scenario == "edit")
            Edit(frame);
        else if (scenario == "saved")
            Saved();
        else if (scenario == "tester")
            Tester(frame);
#endif
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CStructureApp)
