// The structure dialog's attribute half, the list chooser and the Special types tab in the real
// editor under the virtual display, opened through Dictionary > Customise DTD and driven by real
// clicks, typed names and answers to the real questions. ZD_ATTR_SCENARIO names the run (the
// document comes from the command line):
// - "edit": on Sense, adds "register", makes it a list through the chooser's create-new row and
//   the confirmation, back to text (the list stays), AUTONUMBER answered Yes; on Example adds
//   "gloss" (two fixture examples get the same gloss); the Special types tab numbers the two
//   sections; saves and writes the native XML export to ZD_ATTR_EXPORT;
// - "saved": the saved document keeps all of it.
// Screenshots go to ZD_ATTR_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/process.h>
#include <wx/stream.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/txtstrm.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "editor/filtering/errorcheck.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/dtdattributes.h"
#include "editor/structure/dtddialog_ui.h"
#include "editor/structure/selectlist_ui.h"
#include "editor/structure/specialtypes_ui.h"
#include "editor/structure/structuretab_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/dtdtext.h"
#include "quendle/model/noderef.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace {
using namespace zdgui;

const wxString kShots = wxString(Env("ZD_ATTR_SHOTS"));

zcElement* Elem(const wchar_t* name)
{
    return g_pDoc->GetDTD()->FindElementByName(name);
}

/// Answers the modal dialogs other than the structure dialog with `act`, once each has settled
/// (again now and then while it stays, in case a click was lost).
class CAnswerer : public wxTimer
{
public:
    /// Answers at most `limit` dialogs.
    explicit CAnswerer(std::function<void(wxDialog*)> act, int limit = 1000) : m_fnAct(std::move(act)), m_nLimit(limit)
    {
        Start(50);
    }
    ~CAnswerer() override { Stop(); }
    void Notify() override
    {
        wxDialog* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = wxDynamicCast(w, wxDialog);
                d && d->IsModal() && d->IsShownOnScreen() && !dynamic_cast<CDlgDTD*>(d))
                dialog = d;
        if (!dialog) {
            m_nTicks = 0;
            return;
        }
        if (m_nTicks == 0 && m_nSeen >= m_nLimit)
            return;
        if (m_nTicks++ == 0) {
            ++m_nSeen;
            m_aTitles.push_back(dialog->GetTitle());
        }
        if (m_nTicks % 20 == 3)
            m_fnAct(dialog);
    }
    int m_nSeen = 0;
    std::vector<wxString> m_aTitles;

private:
    std::function<void(wxDialog*)> m_fnAct;
    int m_nLimit;
    int m_nTicks = 0;
};

void AnswerYes(wxDialog* d)
{
    wxWindow* yes = d->FindWindow(wxID_YES);
    ClickWindow(yes ? yes : d->FindWindow(wxID_OK));
}

/// Types `name` into a text prompt and presses OK; anything else is answered Yes.
std::function<void(wxDialog*)> TypeName(const wxString& name)
{
    return [name](wxDialog* d) {
        if (auto* entry = dynamic_cast<moTextEntryDialog*>(d)) {
            auto* text = entry->GetTextCtrl();
            std::fprintf(stderr, "INFO: prompt holds [%s]\n", text ? text->GetValue().utf8_str().data() : "-");
            if (text && text->GetValue() != name) {
                text->Clear();
                FocusByClick(text, wxPoint(10, 10));
                XdoType(name.ToStdString(), 20, 20);
            }
            if (text && text->GetValue() == name)
                ClickWindow(d->FindWindow(wxID_OK));
        } else {
            AnswerYes(d);
        }
    };
}

/// Runs `steps` once the structure dialog is on screen, from inside its modal loop.
class CInsideDialog : public wxTimer
{
public:
    explicit CInsideDialog(std::function<void(CDlgDTD*)> steps) : m_fnSteps(std::move(steps)) { Start(100); }
    void Notify() override
    {
        auto* dlg = ModalOfType<CDlgDTD>();
        if (!dlg || !dlg->IsShownOnScreen() || m_bDone)
            return;
        Stop();
        m_bDone = true;
        dlg->Raise();
        Settle(20);
        m_fnSteps(dlg);
    }
    bool m_bDone = false;

private:
    std::function<void(CDlgDTD*)> m_fnSteps;
};

void WaitAnswered(CAnswerer& answerer, int count)
{
    SettleUntil([&] { return answerer.m_nSeen >= count; }, 600);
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

void Shot(wxWindow* dlg, const wxString& name)
{
    dlg->Update();
    ShotOfDisplay(dlg, kShots, name);
}

/// A real click in the middle of a report row, given again when the display took it only to
/// focus the window.
void ClickRow(wxListCtrl* list, long row)
{
    list->EnsureVisible(row);
    Settle(3);
    for (int attempt = 0; attempt < 3; ++attempt) {
        wxRect r;
        list->GetItemRect(row, r);
        ClickAt(list->ClientToScreen(wxPoint(r.x + std::min(r.width / 2, 40), r.y + r.height / 2)));
        Settle(5);
        if (list->GetItemState(row, wxLIST_STATE_SELECTED))
            return;
    }
}

long RowOf(wxListCtrl* list, const wxString& text)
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

/// Chooses the entry of a choice as its list does (the toolkit's popup list is not driven).
void Choose(wxWindow* parent, int id, int selection)
{
    auto* choice = wxDynamicCast(parent->FindWindow(id), wxChoice);
    if (!choice)
        return;
    choice->SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(choice);
    event.SetInt(selection);
    choice->ProcessWindowEvent(event);
    Settle(5);
}

/// Two examples with the same gloss go into the first entry's first sense (once "gloss" exists).
std::vector<zcNode*> g_aExamples;

bool AddExamples()
{
    zcDocumentWriteLock lock(g_pDoc);
    std::vector<zcNode*> senses;
    zcEntry* entry = g_pDoc->GetSection(0)->GetEntry(0);
    entry->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    zcElement* sense = g_pDoc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcElement* example = g_pDoc->GetDTD()->GetElementByID(ELEMID_EXAMPLE);
    zcChildRelation relation;
    if (senses.empty() || !example || !sense->GetChildByID(ELEMID_EXAMPLE, relation))
        return false;
    for (int i = 0; i < 2; ++i) {
        zcNode* node = g_pDoc->AllocateElement(example);
        senses[0]->AddChildLast(node);
        node->SetAttributeS(example->FindAttributeByID(2), L"translated");
        g_aExamples.push_back(node);
    }
    return true;
}

void AttributeSteps(CDlgDTD* dlg)
{
    CStructure* tab = dlg->GetStructurePanel();
    wxListCtrl* elements = dlg->GetElementList();
    if (!Check(tab && dlg->MayEdit(), "Customise DTD opens the editable structure dialog"))
        return;
    wxListCtrl* attrs = tab->GetAttributeList();
    ClickRow(elements, RowOf(elements, "Sense"));
    zcElement* sense = Elem(L"Sense");
    Check(dlg->GetSelectedElement() == sense, "a click selects Sense");
    Check(attrs->GetColumnCount() == 7 && attrs->GetItemCount() == static_cast<int>(sense->GetNumAttributes()),
          "the attribute list shows Sense's attributes in seven columns");
    Check(tab->FindWindow(CStructure::ID_ATTR_ADD)->IsEnabled() &&
              !tab->FindWindow(CStructure::ID_ATTR_DELETE)->IsEnabled(),
          "without a selected attribute only Add is enabled");

    // Add "register" with a typed name.
    {
        CAnswerer answerer(TypeName("register"));
        ClickId(tab, CStructure::ID_ATTR_ADD);
        WaitAnswered(answerer, 1);
    }
    zcAttribute* reg = sense->FindAttributeByName(L"register");
    if (!Check(reg != nullptr, "Add makes the attribute register"))
        return;
    const long row = RowOf(attrs, "register");
    Check(row == attrs->GetItemCount() - 1 && tab->GetSelectedAttribute() == reg, "its row is last and selected");
    Check(attrs->GetItemText(row, 1) == wxString(zGetAttributeDataTypeName(ATTR_CDATA)), "a text attribute");

    // To a list: the chooser's create-new row, then the confirmation.
    {
        bool chooserSeen = false;
        CAnswerer answerer([&chooserSeen](wxDialog* d) {
            if (auto* chooser = dynamic_cast<CDlgSelectList*>(d)) {
                chooserSeen = true;
                ClickRow(chooser->GetList(), 0);
                ClickWindow(d->FindWindow(wxID_OK));
            } else {
                AnswerYes(d);
            }
        });
        Choose(tab, CStructure::ID_ATTR_TYPE, ATTR_LIST);
        WaitAnswered(answerer, 2);
        std::fprintf(stderr, "INFO: chooser %d seen %d\n", chooserSeen, answerer.m_nSeen);
        Check(chooserSeen && answerer.m_aTitles.size() >= 1, "a list type asks for the list, then confirms");
    }
    Check(reg->GetType() == ATTR_LIST && reg->GetList() && std::wstring(reg->GetList()->GetName()) == L"register",
          "the create-new row attaches a new list register");
    Check(attrs->GetItemText(row, 4) == "register", "the List column names it");
    Shot(dlg, "attribute-list.png");

    // Back to text: the list stays attached and may be detached.
    {
        CAnswerer answerer(AnswerYes);
        Choose(tab, CStructure::ID_ATTR_TYPE, ATTR_CDATA);
        WaitAnswered(answerer, 1);
    }
    Check(reg->GetType() == ATTR_CDATA && reg->GetList(), "back to text, the list stays");
    Check(tab->FindWindow(CStructure::ID_ATTR_LIST_DETACH)->IsEnabled(), "and Unattach list is enabled");

    // AUTONUMBER answered Yes: an integer, numbered.
    {
        CAnswerer answerer(AnswerYes);
        Choose(tab, CStructure::ID_ATTR_DEFAULT_TYPE, zDefaultTypeChoiceIndex(ATTRDEF_AUTONUMBER));
        WaitAnswered(answerer, 1);
        Check(answerer.m_nSeen == 1, "AUTONUMBER asks first");
    }
    Check(reg->GetDefaultType() == ATTRDEF_AUTONUMBER && reg->GetType() == ATTR_NDATA,
          "answered Yes, register is an automatically numbered integer");
    Check(!tab->FindWindow(CStructure::ID_ATTR_TYPE)->IsEnabled(), "whose data type cannot be changed");
    Shot(dlg, "attribute-autonumber.png");

    // Example gets "gloss"; the two fixture examples get the same gloss.
    zcElement* example = Elem(L"Example");
    ClickRow(elements, RowOf(elements, "Example"));
    {
        CAnswerer answerer(TypeName("gloss"));
        ClickId(tab, CStructure::ID_ATTR_ADD);
        WaitAnswered(answerer, 1);
    }
    zcAttribute* gloss = example->FindAttributeByName(L"gloss");
    zcAttribute* translation = example->FindAttributeByID(2);
    std::fprintf(stderr, "INFO: Example has [%s]\n", zToUTF8(zAttributeListText(example)).c_str());
    if (!Check(gloss && translation, "Example has gloss beside its Translation"))
        return;
    for (zcNode* node : g_aExamples)
        node->SetAttributeS(gloss, L"same");
    // Special types: the sections, a translation-equivalent tick, frequency's single tick.
    wxNotebook* book = dlg->GetNotebook();
    CSpecial* special = nullptr;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CSpecial*>(book->GetPage(i))) {
            special = page;
            book->SetSelection(i);
        }
    if (!Check(special != nullptr, "the Special types tab is there"))
        return;
    Settle(20);
    wxChoice* sections = special->GetLanguageChoice();
    Check(sections->GetCount() == 2 && sections->GetString(0).StartsWith("1. ") &&
              sections->GetString(1).StartsWith("2. "),
          "the two sections show as 1. and 2.");
    ClickWindow(dlg->FindWindow(wxID_OK));
}

void Edit(CFrameWindow* frame)
{
    if (!Check(AddExamples(), "the fixture puts two examples into the first entry"))
        return;
    zApp()->SetNoUserInteraction(false);
    {
        CAnswerer warning(AnswerYes, 1);
        CInsideDialog steps(AttributeSteps);
        MenuCommand(frame, ID_DICT_DTD);
        Check(steps.m_bDone, "Dictionary > Customise DTD opened the dialog");
    }
    Settle(10);
    zApp()->SetNoUserInteraction(true);
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
    std::string xml;
    const bool written = zWriteNativeXML(g_pDoc, xml);
    FILE* out = std::fopen(Env("ZD_ATTR_EXPORT").c_str(), "wb");
    Check(written && out && std::fwrite(xml.data(), 1, xml.size(), out) == xml.size(), "the native XML export is written");
    if (out)
        std::fclose(out);
}

void Saved()
{
    zcElement* sense = Elem(L"Sense");
    zcAttribute* reg = sense ? sense->FindAttributeByName(L"register") : nullptr;
    Check(reg && reg->GetType() == ATTR_NDATA && reg->GetDefaultType() == ATTRDEF_AUTONUMBER,
          "reopened, register is an automatically numbered integer");
    Check(reg && reg->GetList() && std::wstring(reg->GetList()->GetName()) == L"register" &&
              g_pDoc->GetDTD()->FindListByName(L"register"),
          "with its list register");
    zcElement* example = Elem(L"Example");
    zcAttribute* gloss = example->FindAttributeByName(L"gloss");
    zcAttribute* translation = example->FindAttributeByName(L"Translation");
    std::vector<zcNode*> examples;
    g_pDoc->GetSection(0)->GetEntry(0)->FindDescendantsOfElementType(ELEMID_EXAMPLE, examples);
    int kept = 0;
    for (zcNode* node : examples)
        kept += gloss && translation && std::wstring(node->GetAttributeS(gloss)) == L"same" &&
                        std::wstring(node->GetAttributeS(translation)) == L"translated"
                    ? 1
                    : 0;
    Check(kept == 2, "both examples keep their gloss and translation values");
}
class CAttributesApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string scenario = Env("ZD_ATTR_SCENARIO");
        if (!Check(frame && g_pDoc && g_pDoc->GetDTD(), "the document is open"))
            return;
        if (scenario == "edit")
            Edit(frame);
        else if (scenario == "saved")
            Saved();
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CAttributesApp)
