// The structure dialog's attribute half, the list chooser and the Special types tab in the real
// editor under the virtual display, opened through Dictionary > Customise DTD and driven by real
// clicks, typed names and answers to the real questions. ZD_ATTR_SCENARIO names the run (the
// document comes from the command line):
// - "edit": on Sense, adds "register", makes it a list through the chooser's create-new row and
//   the confirmation, back to text (the list stays), AUTONUMBER answered Yes; on Example adds
//   "gloss" (two fixture examples get the same gloss); a real right click on the attribute list
//   and "Copy attribute list" chosen by keys (read back with xclip into ZD_ATTR_CLIPBOARD), after
//   which clicks still reach the dialog; the Special types tab numbers the two sections, gloss
//   ticked as a translation equivalent by a real click makes the error check report the entry,
//   frequency keeps one tick; saves and writes the native XML export to ZD_ATTR_EXPORT;
// - "saved": the saved document keeps all of it;
// - built with ZD_READER: the dialog opened by the command posted to the reader's frame shows
//   the attributes read-only and forced commands, the controller's flag methods included, and a
//   forced special-type tick change nothing.
// Screenshots go to ZD_ATTR_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stream.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/txtstrm.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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
#include "editor/structure/specialtypes.h"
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
#include "tests/gui/common/clipboard_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace {
using namespace zdgui;

const wxString kShots = wxString(Env("ZD_ATTR_SHOTS"));

zcElement* Elem(const wchar_t* name)
{
    return g_pDoc->GetDTD()->FindElementByName(name);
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

void Shot(wxWindow* dlg, const wxString& name)
{
    dlg->Update();
    ShotOfDisplay(dlg, kShots, name);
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

/// Serves the next popup menu while it is on screen: `act` runs on it from the event loop (the
/// menu's own), once.
class CPopupWatch : public wxEventFilter
{
public:
    explicit CPopupWatch(std::function<void(wxMenu*)> act) : m_fnAct(std::move(act)) { wxEvtHandler::AddFilter(this); }
    ~CPopupWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_MENU_OPEN || m_bOpened)
            return Event_Skip;
        wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
        if (!menu || menu->GetParent())
            return Event_Skip;
        m_bOpened = true;
        wxTheApp->CallAfter([this, menu] {
            m_fnAct(menu);
            m_bActed = true;
        });
        return Event_Skip;
    }
    bool m_bOpened = false;
    bool m_bActed = false;

private:
    std::function<void(wxMenu*)> m_fnAct;
};

/// A real right click in the middle of a report row.
void RightClickRow(wxListCtrl* list, long row)
{
    WaitMenusClosed();
    list->EnsureVisible(row);
    Settle(3);
    wxRect r;
    list->GetItemRect(row, r);
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(r.x + std::min(r.width / 2, 40), r.y + r.height / 2)));
    Settle(3);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
}


/// A real click on the tick box of a check list's row (Space on the selected row when the click
/// landed on the text); whether the row's tick changed.
bool ClickTick(wxCheckListBox* rows, int row)
{
    const bool before = rows->IsChecked(static_cast<unsigned>(row));
    rows->EnsureVisible(row);
    Settle(5);
    int top = -1, bottom = -1;
    for (int y = 0; y < rows->GetClientSize().y; ++y)
        if (rows->HitTest(wxPoint(30, y)) == row) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    if (top < 0)
        return false;
    ClickAt(rows->ClientToScreen(wxPoint(12, (top + bottom) / 2)));
    Settle(10);
    if (rows->IsChecked(static_cast<unsigned>(row)) == before && rows->GetSelection() == row) {
        Key(WXK_SPACE);
        Settle(10);
    }
    return rows->IsChecked(static_cast<unsigned>(row)) != before;
}

int FieldRow(const std::vector<zsSpecialField>& fields, const zcAttribute* attr)
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].pAttribute == attr)
            return static_cast<int>(i);
    return -1;
}

/// Selects the special type's row of the tab's type list by a real click.
bool ShowSpecialType(CSpecial* special, int type)
{
    wxListCtrl* types = special->GetTypeList();
    for (long i = 0; i < types->GetItemCount(); ++i)
        if (static_cast<int>(types->GetItemData(i)) == type) {
            ClickRow(types, i);
            return types->GetItemState(i, wxLIST_STATE_SELECTED) != 0;
        }
    return false;
}

bool ReportsDuplicateTranslations(zcEntry* entry)
{
    zsErrorCheckResult result;
    zRunErrorCheck(g_pDoc->GetSection(0), nullptr, result);
    for (zcEntry* e : result.aDuplicateTranslations)
        if (e == entry)
            return true;
    return false;
}

#ifndef ZD_READER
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
    const wxRect placed = dlg->GetScreenRect();
    std::fprintf(stderr, "INFO: dialog at %d,%d size %dx%d\n", placed.x, placed.y, placed.width, placed.height);
    Shot(dlg, "attribute-opened.png");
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
        std::fprintf(stderr, "INFO: chooser %d seen %d\n", chooserSeen, answerer.Seen());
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
        Check(answerer.Seen() == 1, "AUTONUMBER asks first");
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

    // The attribute menu by a real right click, "Copy attribute list" chosen by keys.
    {
        wxString first;
        CPopupWatch watch([&first](wxMenu* menu) {
            if (menu->GetMenuItemCount() > 0)
                first = menu->FindItemByPosition(0)->GetItemLabelText();
            wxUIActionSimulator sim;
            sim.Char(WXK_DOWN);
            sim.Char(WXK_RETURN);
        });
        RightClickRow(attrs, RowOf(attrs, "gloss"));
        SettleUntil([&] { return watch.m_bActed; }, 600);
        Settle(20);
        Check(watch.m_bOpened && first == "Copy attribute list", "a right click opens the attribute menu");
    }
    const std::string copied = ClipboardByXclip(Env("ZD_ATTR_CLIPBOARD"));
    std::fprintf(stderr, "INFO: clipboard [%s]\n", copied.c_str());
    Check(copied.find("Translation") != std::string::npos && copied.find("gloss") != std::string::npos,
          "Copy attribute list puts Example's attribute names on the clipboard (xclip)");
    // After the menu, real clicks reach the dialog again.
    const long translationRow = RowOf(attrs, "Translation");
    ClickRow(attrs, translationRow);
    Check(tab->GetSelectedAttribute() == translation, "after the menu a click selects another attribute");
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

    // A translation-equivalent tick by a real click: the error check finds the equal glosses.
    zcEntry* first = g_pDoc->GetSection(0)->GetEntry(0);
    const bool before = ReportsDuplicateTranslations(first);
    Check(!before, "before the tick the error check finds no equal translations in the first entry");
    wxCheckListBox* fields = special->GetFieldList();
    if (Check(ShowSpecialType(special, SPECIAL_TE), "a click shows the translation equivalents")) {
        const int row = FieldRow(zSpecialTypeFields(g_pDoc->GetDTD(), SPECIAL_TE), gloss);
        Check(row >= 0 && fields->GetString(static_cast<unsigned>(row)) == "Example::gloss",
              "Example::gloss is offered");
        Check(row >= 0 && ClickTick(fields, row) && zIsSpecialFieldSelected(g_pDoc, 0, SPECIAL_TE, example, gloss),
              "a real click ticks it as a translation equivalent");
        Check(ReportsDuplicateTranslations(first), "the error check reports the entry with two equal translations");
        Shot(dlg, "special-te.png");
    }
    // Frequency keeps one tick: a second field's tick moves it.
    if (Check(ShowSpecialType(special, SPECIAL_FREQ), "a click shows frequency")) {
        const std::vector<zsSpecialField> offered = zSpecialTypeFields(g_pDoc->GetDTD(), SPECIAL_FREQ);
        const int a = FieldRow(offered, gloss), b = FieldRow(offered, translation);
        Check(a >= 0 && b >= 0 && ClickTick(fields, a) && fields->IsChecked(static_cast<unsigned>(a)),
              "gloss ticked as frequency");
        Check(b >= 0 && ClickTick(fields, b) && fields->IsChecked(static_cast<unsigned>(b)),
              "then Translation ticked");
        int ticks = 0;
        for (unsigned i = 0; i < fields->GetCount(); ++i)
            ticks += fields->IsChecked(i) ? 1 : 0;
        Check(ticks == 1 && zIsFreqDesc(g_pDoc->GetSection(0), example->GetID(), translation->GetID()),
              "frequency keeps one tick, on Translation");
    }
    ClickWindow(dlg->FindWindow(wxID_OK));
}

void Edit(CFrameWindow* frame)
{
    if (!Check(AddExamples(), "the fixture puts two examples into the first entry"))
        return;
    zApp()->SetNoUserInteraction(false);
    {
        CAnswerer warning(AnswerYes, 1);
        CInsideModal<CDlgDTD> steps(AttributeSteps);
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
#else
/// The reader: the dialog opened by the posted command shows the attributes read-only; forced
/// commands, the controller's two flag methods included, change nothing.
void Reader(CFrameWindow* frame)
{
    Check(zIsEditGateClosed(), "the reader's edit gate is closed");
    zApp()->SetNoUserInteraction(false);
    // The refusals are answered OK by a click; a box that a window without a manager keeps
    // covered is closed after two tries, as its OK would.
    int tries = 0;
    CAnswerer answerer([&tries](wxDialog* d) {
        if (++tries % 3 != 0)
            ClickWindow(d->FindWindow(wxID_OK));
        else
            d->EndModal(wxID_OK);
    });
    CInsideModal<CDlgDTD> steps([](CDlgDTD* dlg) {
        CStructure* tab = dlg->GetStructurePanel();
        if (!Check(tab && !dlg->MayEdit(), "the posted Customise DTD command opens the dialog read-only"))
            return;
        // Without a window manager the reader's section window can stay above the dialog's
        // middle; the dialog is moved clear of it so the clicks reach the dialog.
        dlg->Move(0, 0);
        Settle(20);
        wxListCtrl* elements = dlg->GetElementList();
        wxListCtrl* attrs = tab->GetAttributeList();
        ClickRow(elements, RowOf(elements, "Example"));
        zcElement* example = Elem(L"Example");
        Check(dlg->GetSelectedElement() == example && attrs->GetItemCount() == static_cast<int>(example->GetNumAttributes()),
              "a click shows Example's attributes");
        ClickRow(attrs, RowOf(attrs, "Translation"));
        zcAttribute* translation = example->FindAttributeByName(L"Translation");
        Check(translation && tab->GetSelectedAttribute() == translation, "a click selects Translation");
        bool disabled = true;
        for (int id : {CStructure::ID_ATTR_ADD, CStructure::ID_ATTR_DELETE, CStructure::ID_ATTR_RENAME,
                       CStructure::ID_ATTR_MOVEUP, CStructure::ID_ATTR_MOVEDOWN, CStructure::ID_ATTR_TYPE,
                       CStructure::ID_ATTR_DEFAULT_TYPE, CStructure::ID_ATTR_DIRECTION})
            disabled = disabled && tab->FindWindow(id) && !tab->FindWindow(id)->IsEnabled();
        Check(disabled, "the attribute controls are disabled");
        Check(!tab->FindWindow(CStructure::ID_ATTR_LIST_ATTACH) && !tab->FindWindow(CStructure::ID_ATTR_LIST_DETACH) &&
                  !tab->FindWindow(CStructure::ID_XREF_TARGET) && !tab->FindWindow(CStructure::ID_XREF_DISPLAY),
              "the reader has no List ..., Unattach list or XRef boxes");
        Shot(dlg, "reader-attributes.png");

        const unsigned attributes = example->GetNumAttributes();
        const unsigned flags = translation->GetFlags();
        const int type = translation->GetType();
        const auto force = [&](wxEventType kind, int id, int selection) {
            wxCommandEvent event(kind, id);
            event.SetEventObject(tab->FindWindow(id) ? tab->FindWindow(id) : tab);
            event.SetInt(selection);
            // A refusal is told in a message the answerer closes before this returns.
            tab->GetEventHandler()->ProcessEvent(event);
            Settle(10);
        };
        force(wxEVT_BUTTON, CStructure::ID_ATTR_ADD, 0);
        force(wxEVT_BUTTON, CStructure::ID_ATTR_DELETE, 0);
        force(wxEVT_CHOICE, CStructure::ID_ATTR_TYPE, ATTR_NDATA);
        force(wxEVT_MENU, CStructure::ID_MENU_TOGGLE_READONLY, 0);
        force(wxEVT_MENU, CStructure::ID_MENU_ATTR_NEW_ID, 0);
        zcInterface* controller = zcInterfaceRegistry::FindNamedInterface("controller");
        const std::wstring ref = zAttributeToReference(g_pDoc, translation);
        const std::wstring doc = zDocumentToHandleText(g_pDoc);
        const bool set = controller && controller->ICallMethodNew("AttributeSetFlags", {zcVariant(ref), zcVariant(0x800), zcVariant(doc)}).GetBool();
        const bool toggled = controller && controller->ICallMethodNew("AttributeToggleFlag", {zcVariant(ref), zcVariant(4), zcVariant(doc)}).GetBool();
        Check(controller && !set && !toggled, "the controller's AttributeSetFlags and AttributeToggleFlag refuse");
        Check(example->GetNumAttributes() == attributes && translation->GetFlags() == flags &&
                  translation->GetType() == type && example->FindAttributeByName(L"Translation") == translation,
              "forced commands change no attribute");

        // The Special types tab: the ticks are disabled, a forced tick changes nothing.
        wxNotebook* book = dlg->GetNotebook();
        CSpecial* special = nullptr;
        for (size_t i = 0; i < book->GetPageCount(); ++i)
            if (auto* page = dynamic_cast<CSpecial*>(book->GetPage(i))) {
                special = page;
                book->SetSelection(i);
            }
        if (Check(special != nullptr, "the reader shows the Special types tab")) {
            Settle(10);
            wxCheckListBox* fields = special->GetFieldList();
            Check(!fields->IsEnabled(), "the special-type ticks are disabled");
            const std::vector<zsSpecialField> offered = zSpecialTypeFields(g_pDoc->GetDTD(), SPECIAL_TE);
            int row = -1;
            for (size_t i = 0; i < offered.size(); ++i)
                if (offered[i].pAttribute == translation)
                    row = static_cast<int>(i);
            const bool was = row >= 0 && zIsSpecialFieldSelected(g_pDoc, 0, SPECIAL_TE, example, translation);
            if (row >= 0 && static_cast<unsigned>(row) < fields->GetCount()) {
                fields->Check(static_cast<unsigned>(row), !was);
                wxCommandEvent tick(wxEVT_CHECKLISTBOX, CSpecial::ID_FIELDS);
                tick.SetEventObject(fields);
                tick.SetInt(row);
                fields->GetEventHandler()->ProcessEvent(tick);
                Settle(10);
            }
            Check(row >= 0 && zIsSpecialFieldSelected(g_pDoc, 0, SPECIAL_TE, example, translation) == was &&
                      fields->IsChecked(static_cast<unsigned>(row)) == was,
                  "a forced tick is refused and taken back");
        }
        ClickWindow(dlg->FindWindow(wxID_OK));
    });
    wxCommandEvent dtdCommand(wxEVT_MENU, ID_DICT_DTD);
    frame->ProcessWindowEvent(dtdCommand);
    Check(steps.m_bDone, "the dialog was shown");
    zApp()->SetNoUserInteraction(true);
    Check(answerer.Seen() >= 1, "the refusals are told");
    Check(!g_pDoc->IsDirty(), "the reader's document stays clean");
}
#endif

class CAttributesApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string scenario = Env("ZD_ATTR_SCENARIO");
        if (!Check(frame && g_pDoc && g_pDoc->GetDTD(), "the document is open"))
            return;
#ifdef ZD_READER
        Reader(frame);
#else
        if (scenario == "edit")
            Edit(frame);
        else if (scenario == "saved")
            Saved();
#endif
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CAttributesApp)
