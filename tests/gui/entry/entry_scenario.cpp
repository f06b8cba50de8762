// The editor started for real with an attribute-panel scenario after its start-up, chosen by the
// environment variable ZD_ENTRY_SCENARIO (the document comes from the command line):
// - "edit": in the first section window, selects the entry "always", types a new translation
//   into the XML row of its first translation equivalent with real key presses, ticks a usage in
//   the list panel with a real click, adds the entry "always" to the cross-references of
//   "apple" in the cross-reference editor by typing into its search box and clicking Add and
//   Close, types an etymology and makes it bold with the toolbar's command (a key typed while
//   the check-out is refused changes nothing, in the entry's field and in its example's, whose
//   refusal leaves no field showing the example's text), then File > Save through its menu command;
// - "verify": the reopened document shows the edits; and the file named by
//   ZD_ENTRY_ORIGINAL, read fresh, with the same four edits made in the data model, gives the
//   same native XML as a copy of the saved file (ZD_ENTRY_SAVED) read fresh.
// - "browse" (attended): the incomplete check box clicked on and off; text typed into the
//   new-definition box of a sense; a part of speech chosen in the list "new" box of an entry
//   without senses; a sound attribute added
//   to the entries, its browse button clicked, the
//   file chooser and the copy question answered from outside; the file must be in the sound
//   folder ZD_ENTRY_SOUNDS and only its name in the attribute; then clicks from node to node (the
//   panels show after each click what panels built anew show).
// - "subref": "apple" is demoted to a sub-entry of itself (its cross-references go with it) and
//   saved; then "always" is added to those references inside the sub-entry through the
//   cross-reference editor (typed into its search box, Add and Close clicked); File > Save;
// - "verify-subref": the reopened document holds the reference added inside the sub-entry.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/editing/structure.h"
#include "Shared/editqueue/editqueue.h"
#include "Shared/fonts/usefonts.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/control/subentries.h"
#include "editor/entry/attributeedits.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/listpanel_ui.h"
#include "editor/entry/xrefeditor_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/docstorage.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/filter/snapshots.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/io/io.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/freshread.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;

const wchar_t* const kNewTranslation = L"novaro";
const wchar_t* const kBoldEtymology = L"%bancient%b";

/// Clicks into the middle of the window so that keys go to it. Not near its right end: the
/// attribute panel's scroll bar appears over the rows' right ends when the pointer comes near,
/// and a click on it scrolls the panel instead (a page at a time while the button is held).
void FocusByClick(wxWindow* w)
{
    zdgui::FocusByClick(w, wxPoint(w->GetSize().x / 2, w->GetSize().y / 2));
}

/// The first node named `element` in `node`'s subtree; null for none.
zcNode* FindElement(zcNode* node, const wchar_t* element)
{
    if (!node || node->GetElementName() == element)
        return node;
    for (int i = 0; i < node->GetNumChildren(); ++i)
        if (zcNode* found = FindElement(node->GetChild(i), element))
            return found;
    return nullptr;
}

zcEntry* Lemma(zcLanguage* section, const wchar_t* lemma)
{
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
        if (std::wstring(section->GetEntry(i)->GetLemmaSign()) == lemma)
            return section->GetEntry(i);
    return nullptr;
}

moID ElemID(zcDocument* doc, const wchar_t* name)
{
    zcElement* e = doc->GetDTD()->FindElementByName(name);
    return e ? e->GetID() : 0;
}

zcNode* FirstTE(zcDocument* doc, zcEntry* entry)
{
    return entry->GetChild(0)->GetNthChildOfElementType(ElemID(doc, L"TE"), 0);
}

zcReferences* RefsOf(zcEntry* entry)
{
    return entry ? static_cast<zcReferences*>(entry->GetNthChildOfClassType(NODE_REFERENCES, 0)) : nullptr;
}

std::string FullXML(zcDocument* doc)
{
    zsNativeXMLWriteOptions o;
    o.bUsersAndSorting = true;
    std::string xml;
    zWriteNativeXML(doc, xml, o);
    return xml;
}

// The usage item the list panel ticks: the list's second item.
int UsageItem(zcDocument* doc)
{
    zcAttribute* usage = doc->GetDTD()->FindElementByName(L"Sense")->FindAttributeByName(L"Usage");
    return usage->GetList()->GetItemID(1);
}

void EditAttributeRow(CSection* s, zcEntry* always)
{
    zcDocument* doc = s->GetDocument();
    s->SetSelectedEntry(always, true);
    s->SetSelectedTab(s->GetTabPage(0), false);
    Settle();
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    zcNode* te = FirstTE(doc, always);
    const int row = f1 && te ? f1->FindRow(te, zeF1RowKind::Xml) : -1;
    if (!Check(row >= 0, "the attribute panel has an XML row for the first translation equivalent"))
        return;
    auto* xml = dynamic_cast<ZDXMLEditor*>(f1->GetRowControl(static_cast<size_t>(row)));
    if (!Check(xml && xml->GetText() == "torqua", "the row shows the translation \"torqua\""))
        return;
    const int lemmaRow = f1->FindRow(always, zeF1RowKind::Text, ATTRID_ENTRY_LEMMASIGN);
    Check(lemmaRow >= 0 && dynamic_cast<wxTextCtrl*>(f1->GetRowControl(static_cast<size_t>(lemmaRow)))->GetValue() ==
                               "always",
          "the lemma sign has a text row with its value");
    FocusByClick(xml);
    wxUIActionSimulator sim;
    sim.Char('A', wxMOD_CONTROL);
    Settle();
    sim.Text("novaro");
    Settle();
    Check(xml->GetText() == "novaro", "the typed text replaced the row's text");
    const bool written = SettleUntil([&] {
        return g_EditController.GetEvents().empty() && te->GetNumChildren() == 1 &&
               te->GenerateXMLChildren(false) == kNewTranslation;
    });
    Check(written, "the edit-event queue wrote the typed text into the translation equivalent");
    Check(always->HasChanged() && doc->IsDirty(), "the entry is marked changed and the document unsaved");
}

/// A refused check-out: the typed key leaves the attribute and the field as they were.
struct zsRefusingController : zcCheckoutController
{
    int asked = 0;
    bool RequestModify(zcNode*, zeChangedStatus& status, bool, void*, void*) override
    {
        ++asked;
        status = CHANGEDSTATUS_CHANGEDELSEWHERE;
        return false;
    }
};

void EditTextRows(CFrameWindow* frame, CSection* s, zcEntry* always)
{
    zcDocument* doc = s->GetDocument();
    s->SetSelectedTab(s->GetTabPage(0), false);
    Settle();
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    zcElement* lemma = doc->GetDTD()->FindElementByName(L"Lemma");
    const moID pron = lemma->FindAttributeByName(L"Pronunciation")->GetID();
    const moID etym = lemma->FindAttributeByName(L"Etymology")->GetID();
    const int pronRow = f1->FindRow(always, zeF1RowKind::Text, pron);
    const int etymRow = f1->FindRow(always, zeF1RowKind::Text, etym);
    if (!Check(pronRow >= 0 && etymRow >= 0, "Pronunciation and Etymology have text rows"))
        return;
    auto* pronField = dynamic_cast<wxTextCtrl*>(f1->GetRowControl(static_cast<size_t>(pronRow)));
    auto* etymField = dynamic_cast<CTextCtrl*>(f1->GetRowControl(static_cast<size_t>(etymRow)));

    // A "Fonts.txt" rule for this section's etymologies gives that field its face.
    g_aUseFonts = {SUseFont{L"English", L"Lemma|Etymology", L"DejaVu Serif"}};
    s->RebuildAttributes(true);
    Settle();
    Check(etymField == f1->GetRowControl(static_cast<size_t>(etymRow)) && etymField->GetFontFace() == L"DejaVu Serif" &&
              dynamic_cast<CTextCtrl*>(pronField)->GetFontFace().empty(),
          "the etymology field takes the font named for it; the pronunciation keeps the default");
    g_aUseFonts.clear();

    // The panel hands its controls to the rows of each rebuild in order: a control is the
    // pronunciation's field only while the entry itself is selected. A refused check-out
    // rebuilds the rows, so the field is looked up again afterwards.
    auto fieldOf = [&](moID attr) -> wxTextCtrl* {
        const int row = f1->FindRow(always, zeF1RowKind::Text, attr);
        return row >= 0 ? dynamic_cast<wxTextCtrl*>(f1->GetRowControl(static_cast<size_t>(row))) : nullptr;
    };
    // A field to be clicked is brought into the panel's view first (a field scrolled out of it
    // still has its place on the screen, where the click would reach the window shown there).
    auto shownField = [&](moID attr) -> wxTextCtrl* {
        f1->ShowNodeRow(always, false, attr);
        Settle();
        wxTextCtrl* field = fieldOf(attr);
        const wxRect view = f1->GetScreenRect();
        return field && view.Contains(field->GetScreenRect()) ? field : nullptr;
    };
    pronField = shownField(pron);
    if (!Check(pronField && s->GetSelectedNode() == always, "the entry is selected and shows its pronunciation field"))
        return;
    zsRefusingController refusing;
    zcCheckoutController* previous = g_CheckoutControllers.Find(doc);
    g_CheckoutControllers.Set(doc, &refusing);
    // The empty field is clicked in its middle: its right end lies a few pixels from the preview.
    zdgui::FocusByClick(pronField, wxPoint(pronField->GetSize().x / 2, pronField->GetSize().y / 2));
    const bool focused = SettleUntil([&] { return wxWindow::FindFocus() == pronField; }, 200);
    wxUIActionSimulator().Text("x");
    // The key reaches the field when the display delivers it: wait for the refused check-out.
    WaitFor([&] { return refusing.asked > 0; });
    Settle();
    if (previous)
        g_CheckoutControllers.Set(doc, previous);
    else
        g_CheckoutControllers.Remove(doc);
    zcNode* selected = s->GetSelectedNode();
    wxTextCtrl* after = fieldOf(pron);
    if (selected != always || !after || !after->GetValue().empty())
        std::fprintf(stderr, "NOTE: after the refused key the selected node is %ls, the pronunciation field %s\n",
                     selected ? selected->GetElementName().c_str() : L"none",
                     after ? ("holds \"" + after->GetValue().utf8_string() + "\"").c_str() : "is not shown");
    Check(focused && refusing.asked > 0 && !always->AttributeHasValue(lemma->FindAttributeByID(pron)) &&
              selected == always && after && after->GetValue().empty(),
          "a key typed while the check-out is refused changes neither the attribute nor the field");

    // Refused in a field of another node of the entry: the refusal shows the entry again, which
    // hands the panel's controls to the entry's rows; each then shows its own row's value.
    zcNode* example = FindElement(always, L"Example");
    s->TreeHostSetSelectedNode(example);
    Settle();
    wxTextCtrl* exampleField = nullptr;
    for (size_t i = 0; example && !exampleField && i < f1->GetNumRows(); ++i)
        if (f1->GetRowPlan(i).m_pNode == example)
            if (auto* field = dynamic_cast<wxTextCtrl*>(f1->GetRowControl(i)); field && !field->GetValue().empty()) {
                f1->ShowNodeRow(example, false, f1->GetRowPlan(i).m_nAttrID);
                Settle();
                exampleField = field;
            }
    if (Check(s->GetSelectedNode() == example && exampleField, "the example's panel shows its text in a field")) {
        const wxString sentence = exampleField->GetValue();
        g_CheckoutControllers.Set(doc, &refusing);
        const int asked = refusing.asked;
        FocusByClick(exampleField);
        SettleUntil([&] { return wxWindow::FindFocus() == exampleField; }, 200);
        wxUIActionSimulator().Text("x");
        WaitFor([&] { return refusing.asked > asked; });
        Settle(20);
        if (previous)
            g_CheckoutControllers.Set(doc, previous);
        else
            g_CheckoutControllers.Remove(doc);
        wxTextCtrl* pronAfter = fieldOf(pron);
        bool sentenceElsewhere = false;
        for (size_t i = 0; i < f1->GetNumRows(); ++i)
            if (auto* field = dynamic_cast<wxTextCtrl*>(f1->GetRowControl(i)))
                sentenceElsewhere = sentenceElsewhere || (f1->GetRowPlan(i).m_pNode != example && field->GetValue() == sentence);
        if (!pronAfter || !pronAfter->GetValue().empty() || sentenceElsewhere)
            std::fprintf(stderr, "NOTE: after the key refused in the example, the pronunciation field %s\n",
                         pronAfter ? ("holds \"" + pronAfter->GetValue().utf8_string() + "\"").c_str() : "is not shown");
        Check(refusing.asked > asked && s->GetSelectedNode() == always && pronAfter && pronAfter->GetValue().empty() &&
                  !sentenceElsewhere,
              "after a key refused in the example's field, no other field shows the example's text");
    }

    // Held by a client of the program's server: the key typed into the entry's field is refused
    // by the document's own controller with a warning box that names the holder, and the box
    // holds that sentence once although the key asks for the check-out more than once.
    pronField = shownField(pron);
    if (Check(pronField && previous, "the pronunciation field is shown again and the document has its controller")) {
        const uint32_t holder = 4242;
        const wxString sentence = "The entry \"always\" is checked out by user 4242; it cannot be edited until they save.";
        const bool unattended = zApp()->GetNoUserInteraction();
        zApp()->SetNoUserInteraction(false);  // warnings show their box
        g_CheckoutControllers.SetOutsideHolder(&holder, [&](const zcDocument* d, uint32_t id) {
            return d == doc && id == always->GetID() ? holder : 0u;
        });
        DialogDriver answer([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
        FocusByClick(pronField);
        SettleUntil([&] { return wxWindow::FindFocus() == pronField; }, 200);
        wxUIActionSimulator().Text("x");
        const bool shown = WaitFor([&] { return !answer.m_aTexts.empty() && !TopModal(); });
        Settle(20);
        g_CheckoutControllers.ClearOutsideHolder(&holder);
        zApp()->SetNoUserInteraction(unattended);
        wxString said = answer.m_aTexts.empty() ? wxString() : answer.m_aTexts[0];
        said.Replace("\n", " ");  // a long text is wrapped to the box's width
        size_t times = 0;
        for (size_t at = said.find(sentence); at != wxString::npos; at = said.find(sentence, at + 1))
            ++times;
        if (times != 1)
            std::fprintf(stderr, "NOTE: the refusal box said: %s\n", said.utf8_string().c_str());
        Check(shown && answer.m_aTexts.size() == 1 && times == 1,
              "the refusal box of an entry a server client holds says its sentence once");
        Check(!always->AttributeHasValue(lemma->FindAttributeByID(pron)), "the refused key changed nothing");
    }

    // Typed text, selected, made bold with the toolbar's command.
    etymField = dynamic_cast<CTextCtrl*>(shownField(etym));
    if (!Check(etymField != nullptr, "the etymology keeps its field after the refused check-out"))
        return;
    FocusByClick(etymField);
    wxUIActionSimulator sim;
    sim.Text("ancient");
    Settle();
    Check(std::wstring(always->GetAttributeSByID(etym)) == L"ancient", "typing writes the attribute at once");
    // Every key asked for the check-out; the "Original" picture is the one of the first check-out
    // since the document was opened, before anything was typed, not the one of the last key.
    const zcSnapshots* snapshots = s->GetSnapshots();
    const std::string original = snapshots ? snapshots->GetSnapshot(always->GetID()) : std::string();
    Check(snapshots && snapshots->GetSnapshotName(always->GetID()) == "Original" &&
              original.find("torqua") != std::string::npos && original.find("novar") == std::string::npos &&
              original.find("ancien") == std::string::npos,
          "the entry's Original snapshot shows it as it was before typing, not without the last key");
    sim.Char('A', wxMOD_CONTROL);
    Settle();
    wxCommandEvent bold(wxEVT_MENU, ID_EDIT_BOLD);
    frame->ProcessWindowEvent(bold);
    Settle();
    Check(std::wstring(always->GetAttributeSByID(etym)) == kBoldEtymology,
          "the Bold command puts bold markup around the selected text");
}

void EditListColumn(CSection* s, zcEntry* always)
{
    zcDocument* doc = s->GetDocument();
    s->SetSelectedTab(s->GetTabPage(1), false);
    Settle();
    auto* f2 = dynamic_cast<CAttributes2*>(s->GetTabPage(1));
    if (!Check(f2 && f2->GetNumColumns() == 2, "the list panel has a usage column per sense"))
        return;
    Check(f2->GetCaption(0)->GetLabel() == "Sense[1]:Usage", "the column caption names element (with its number) and attribute");
    wxCheckListBox* list = f2->GetCheckList(0);
    bool none = true;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        none = none && !list->IsChecked(i);
    Check(list->GetCount() == 5 && none, "an unset usage shows the five items, none ticked");
    // A click on the check box at the left end of the second item's row.
    int top = -1, bottom = -1;
    for (int y = 0; y < list->GetClientSize().GetHeight(); ++y)
        if (list->HitTest(wxPoint(20, y)) == 1) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    if (!Check(top >= 0, "the second item has a row on screen"))
        return;
    ClickAt(list->ClientToScreen(wxPoint(10, (top + bottom) / 2)));
    zcAttribute* usage = doc->GetDTD()->FindElementByName(L"Sense")->FindAttributeByName(L"Usage");
    const bool ticked = SettleUntil([&] { return always->GetChild(0)->HasAttributeListID(usage, UsageItem(doc)); }, 100);
    Check(ticked && list->IsChecked(1), "a click ticked the second usage and wrote it into the sense");
}

void EditCrossReference(CSection* s)
{
    auto* lang = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* apple = Lemma(lang, L"apple");
    zcEntry* always = Lemma(lang, L"always");
    zcReferences* refs = RefsOf(apple);
    if (!Check(refs && refs->GetNumRefEntries() == 1, "\"apple\" has one cross-reference"))
        return;
    bool drove = false;
    int waits = 0;
    // A timer looks for the editor until it is shown modally (its construction may already let
    // events run), then drives it.
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CDlgRefEdit* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CDlgRefEdit*>(w))
                dialog = d;
        if ((!dialog || !dialog->IsModal()) && ++waits < 600)
            return;
        look.Stop();
        if (!Check(dialog != nullptr && dialog->IsModal(), "the cross-reference editor is open"))
            return;
        drove = true;
        Settle();
        Check(dialog->GetRefList()->GetItemCount() == 2, "it lists the reference and its sense");
        FocusByClick(dialog->GetSearchBox());
        wxUIActionSimulator().Text("always");
        Settle();
        Check(dialog->GetModel().GetListedEntry(dialog->GetSelectedLemma()) == always,
              "typing \"always\" selects that entry");
        ClickCentre(dialog->FindWindow(CDlgRefEdit::ID_ADD));
        Check(dialog->GetRefList()->GetItemCount() == 3 && refs->HasRefEntry(always->GetID()),
              "Add puts \"always\" into the references");
        ClickCentre(dialog->FindWindow(CDlgRefEdit::ID_ADD));
        Check(dialog->GetRefList()->GetItemCount() == 3, "adding it twice leaves one row");
        // The preview shows the referenced entries, "always" among them now.
        bool answered = false;
        wxString text;
        CHtmlProvider* preview = dialog->GetPreview();
        const bool scripts = preview && preview->SupportsScripts();
        if (scripts) {
            const bool loaded = SettleUntil([&] {
                answered = false;
                preview->RunScriptWithResult("document.body ? document.body.innerText : ''",
                                             [&](bool ok, const wxString& result) {
                                                 answered = true;
                                                 text = ok ? result : wxString();
                                             });
                SettleUntil([&] { return answered; }, 100);
                return text.Find("torqua") != wxNOT_FOUND;
            }, 20);
            Check(loaded, "the preview shows the newly referenced entry");
        } else {
            std::fprintf(stderr, "NOTE: the preview runs no scripts here; its page is not read\n");
        }
        Check(dialog->ChangesMade(), "the editor reports a change");
        ClickCentre(dialog->FindWindow(CDlgRefEdit::ID_CLOSE));
        if (dialog->IsModal()) {
            Check(false, "Close ends the dialog");
            dialog->EndModal(CDlgRefEdit::ID_CLOSE);
        }
    });
    look.Start(50);
    s->EditCrossReferences(refs);
    Check(drove, "the section window opened the editor");
    Check(refs->GetNumRefEntries() == 2 && refs->GetRefEntryID(1) == always->GetID() &&
              refs->GetRefTypeByEntry(always->GetID()) == 1,
          "the new reference comes last with the first cross-reference type");
    Check(apple->HasChanged(), "the entry holding the references is marked changed");
}

/// What the attribute and list panels show, a line per row and column: the kind, the control's
/// text, items, selection, font, direction, whether it is enabled and editable, the browse button.
std::vector<std::string> PanelsShow(CAttributes1* f1, CAttributes2* f2)
{
    std::vector<std::string> shown;
    auto u8 = [](const wxString& s) { return std::string(s.utf8_str()); };
    for (size_t i = 0; i < f1->GetNumRows(); ++i) {
        std::string line = std::to_string(static_cast<int>(f1->GetRowPlan(i).m_eKind)) + " ";
        wxWindow* control = f1->GetRowControl(i);
        if (auto* xml = dynamic_cast<ZDXMLEditor*>(control))
            line += "xml[" + u8(xml->GetText()) + "] ro=" + std::to_string(xml->GetReadOnly());
        else if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
            line += "combo[" + u8(combo->GetValue()) + "]";
            for (const wxString& item : combo->GetStrings())
                line += " |" + u8(item);
        } else if (auto* text = dynamic_cast<CTextCtrl*>(control))
            line += "text[" + u8(text->GetValue()) + "] editable=" + std::to_string(text->IsEditable()) + " font=" +
                    zToUTF8(text->GetFontFace()) + " right=" + std::to_string((text->GetWindowStyleFlag() & wxTE_RIGHT) != 0);
        else if (auto* choice = dynamic_cast<wxChoice*>(control)) {
            line += "choice " + std::to_string(choice->GetSelection());
            for (const wxString& item : choice->GetStrings())
                line += " |" + u8(item);
        } else if (auto* label = dynamic_cast<wxStaticText*>(control))
            line += "heading[" + u8(label->GetLabel()) + "] bold=" +
                    std::to_string(label->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
        else
            line += control ? "other" : "none";
        if (control)
            line += " enabled=" + std::to_string(control->IsEnabled());
        line += f1->GetRowBrowseButton(i) ? " browse" : "";
        shown.push_back(line);
    }
    for (size_t i = 0; f2 && i < f2->GetNumColumns(); ++i) {
        wxCheckListBox* list = f2->GetCheckList(i);
        std::string line = "column[" + u8(f2->GetCaption(i)->GetLabel()) + "] enabled=" + std::to_string(list->IsEnabled());
        for (unsigned k = 0; k < list->GetCount(); ++k)
            line += " |" + u8(list->GetString(k)) + (list->IsChecked(k) ? "+" : "-");
        shown.push_back(line);
    }
    return shown;
}

/// The windows of the panels' rows and columns.
std::vector<wxWindow*> PanelWindows(CAttributes1* f1, CAttributes2* f2)
{
    std::vector<wxWindow*> windows;
    for (size_t i = 0; i < f1->GetNumRows(); ++i)
        windows.insert(windows.end(), {f1->GetRowControl(i), f1->GetRowBrowseButton(i)});
    for (size_t i = 0; i < f2->GetNumColumns(); ++i)
        windows.insert(windows.end(), {f2->GetCheckList(i), f2->GetCaption(i)});
    return windows;
}

/// Clicks from node to node of the sample (entries of other shapes, a sense, a translation, the
/// nodes `more`, back):
/// after each click the panels, which took over the previous node's windows, show what panels
/// built with new windows show for that node; a second rebuild of the same node keeps every
/// window.
void RebuildsShowWhatNewWindowsShow(CSection* s, const std::vector<zcNode*>& more)
{
    zcDocument* doc = s->GetDocument();
    auto* lang = static_cast<zcLanguage*>(s->GetSectionNode());
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    auto* f2 = dynamic_cast<CAttributes2*>(s->GetTabPage(1));
    zcEntry* always = Lemma(lang, L"always");
    zcEntry* apple = Lemma(lang, L"apple");
    zcEntry* alone = Lemma(lang, L"alone");
    if (!Check(f1 && f2 && always && apple && alone && s->GetTree(), "the panels and the entries to click are there"))
        return;
    std::vector<zcNode*> nodes = {always, apple, always->GetChild(0), FirstTE(doc, always), alone,
                                  FindElement(apple, L"Sense")};
    nodes.insert(nodes.end(), more.begin(), more.end());
    nodes.push_back(always);
    bool same = true, kept = true;
    std::string differs;
    for (zcNode* node : nodes) {
        if (!node)
            continue;
        zcEntry* entry = zGetNodeEntry(node);
        if (entry != s->GetSelectedEntry()) {
            s->SetSelectedEntry(entry, true);
            Settle();
        }
        s->GetTree()->SelectNodeItem(node);
        SettleUntil([&] { return s->GetSelectedNode() == node && !f1->IsRebuilding(); });
        Settle();
        const std::vector<std::string> handedOn = PanelsShow(f1, f2);
        const std::vector<wxWindow*> windows = PanelWindows(f1, f2);
        s->RebuildAttributes(true);
        kept = kept && PanelWindows(f1, f2) == windows;
        f1->ClearControls();
        f2->DestroyColumns();
        s->RebuildAttributes(true);
        const std::vector<std::string> fresh = PanelsShow(f1, f2);
        if (handedOn != fresh && same) {
            same = false;
            for (size_t i = 0; i < std::max(handedOn.size(), fresh.size()); ++i)
                if (i >= handedOn.size() || i >= fresh.size() || handedOn[i] != fresh[i]) {
                    differs = " (" + zToUTF8(node->GetElementName()) + " row " + std::to_string(i) + ": \"" +
                              (i < handedOn.size() ? handedOn[i] : "") + "\" instead of \"" +
                              (i < fresh.size() ? fresh[i] : "") + "\")";
                    break;
                }
        }
    }
    Check(same, "after each click the panels show what new panels show" + differs);
    Check(kept, "a second rebuild of the same node keeps every window of the panels");
}

/// An attended run: the browse button of a sound attribute, the file chooser answered from
/// outside with a file beside the sound folder, the question whether to copy it answered Yes.
void Browse(CFrameWindow* frame)
{
    CSection* s = Section(0);
    zcDocument* doc = s->GetDocument();
    auto* lang = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* always = Lemma(lang, L"always");
    zcAttribute* sound = zAddAttribute(doc, doc->GetDTD()->FindElementByName(L"Lemma"), L"Sound", ATTR_CDATA,
                                       ATTRDEF_SOUNDFILE, L"");
    const std::wstring folder = zFromUTF8(Env("ZD_ENTRY_SOUNDS"));
    {
        zcDocumentWriteLock lock(doc);
        doc->GetDictionary()->SetSoundPath(folder.c_str());
    }
    if (!Check(sound && always, "a sound attribute was added to the entries"))
        return;
    frame->Raise();
    s->SetSelectedEntry(always, true);
    s->SetSelectedTab(s->GetTabPage(0), false);
    Settle();
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    // The incomplete flag's check box, clicked on and off.
    wxCheckBox* incomplete = f1->GetIncompleteCheckBox();
    if (Check(incomplete && incomplete->GetLabel() == "Incomplete" && incomplete->IsEnabled() &&
                  !incomplete->GetValue(),
              "the incomplete check box is named after the flag, enabled and clear")) {
        const wxRect r = incomplete->GetScreenRect();
        ClickAt(wxPoint(r.x + 8, r.y + r.height / 2));
        const int flagRow = f1->FindRow(always, zeF1RowKind::Text, ATTRID_ENTRY_INCOMPLETE);
        Check(always->IsIncomplete() && incomplete->GetValue() && flagRow >= 0 &&
                  dynamic_cast<wxTextCtrl*>(f1->GetRowControl(static_cast<size_t>(flagRow)))->GetValue() == "1",
              "a click sets the entry's incomplete flag and its row shows it");
        ClickAt(wxPoint(r.x + 8, r.y + r.height / 2));
        Check(!always->IsIncomplete() && !incomplete->GetValue(), "a second click clears it");
    }
    const int row = f1->FindRow(always, zeF1RowKind::Text, sound->GetID());
    wxWindow* button = row >= 0 ? f1->GetRowBrowseButton(static_cast<size_t>(row)) : nullptr;
    if (!Check(button != nullptr, "the sound row has a browse button"))
        return;
    std::fprintf(stderr, "DIALOG: browse\n");
    std::fflush(stderr);
    ClickCentre(button);
    SettleUntil([&] { return always->AttributeHasValue(sound); }, 1000);
    Check(std::wstring(always->GetAttributeS(sound)) == L"bell.wav", "only the chosen file's name is stored");
    Check(wxFileExists(wxString(folder) + "/bell.wav"), "the file was copied into the sound folder");
    Check(dynamic_cast<wxTextCtrl*>(f1->GetRowControl(static_cast<size_t>(row)))->GetValue() == "bell.wav",
          "the row shows the name");
    // The translation-equivalent box of a sense: typing creates the Definition with that text
    // in the same field, which keeps the focus and takes the following keys.
    zcEntry* alone = Lemma(lang, L"alone");
    s->SetSelectedEntry(alone, true);
    Settle();
    zcNode* sense = alone->GetChild(0);
    const moID definition = doc->GetDTD()->FindElementByName(L"Definition")->GetID();
    const int box = f1->FindRow(sense, zeF1RowKind::NewText);
    wxTextCtrl* field = box >= 0 ? dynamic_cast<wxTextCtrl*>(f1->GetRowControl(static_cast<size_t>(box))) : nullptr;
    if (Check(field && f1->GetRowPlan(static_cast<size_t>(box)).m_nElemID == definition,
              "the sense of \"alone\" offers a box for a new definition text")) {
        FocusByClick(field);
        wxUIActionSimulator().Text("lonely");
        Settle();
        zcNode* created = sense->GetNthChildOfElementType(definition, 0);
        Check(created && sense->GetNumChildrenOfElementType(definition) == 1 &&
                  std::wstring(created->GetAttributeSByID(1)) == L"lonely" && wxWindow::FindFocus() == field,
              "typing created one definition holding the whole text, and the field kept the focus");
        CLemmaTree* tree = s->GetTree();
        Check(created && tree && WaitFor([&] { return tree->FindItemForNode(created).IsOk(); }, 400),
              "the created definition has its row in the entry's tree at once");
    }
    // A list "new" box from the document's rules: an entry without senses offers a part-of-speech
    // choice that creates the sense with the chosen item.
    doc->GetProperties()->SetString(L"UserInterface", L"AutoNewEditControls", L"Lemma/Sense:POS");
    s->ApplySettingsChange_AttributesWindow();
    zcEntry* bare = Lemma(lang, L"and");
    {
        zcDocumentWriteLock lock(doc);
        while (zcNode* old = bare->GetNthChildOfElementType(doc->GetDTD()->FindElementByName(L"Sense")->GetID(), 0)) {
            doc->DeleteTreeFromDoc(old);
            doc->DeleteTreeFromMem(old);
        }
    }
    // An item with "&" in its text, shown as it is written (a choice has no mnemonics).
    zcAttrList* posList = doc->GetDTD()->FindElementByName(L"Sense")->FindAttributeByName(L"POS")->GetList();
    posList->AddListItem(static_cast<int>(doc->GetDTD()->AssignListID()), L"slang & jargon");
    s->SetSelectedEntry(bare, true);
    Settle();
    const int listBox = f1->FindRow(bare, zeF1RowKind::NewChoice);
    auto* choice = listBox >= 0 ? dynamic_cast<wxChoice*>(f1->GetRowControl(static_cast<size_t>(listBox))) : nullptr;
    if (Check(choice && choice->GetSelection() == wxNOT_FOUND && choice->GetCount() > 2,
              "an entry without senses offers a part-of-speech box with nothing chosen")) {
        Check(choice->GetString(choice->GetCount() - 1) == "slang & jargon",
              "the item \"slang & jargon\" is shown as written: \"" + choice->GetString(choice->GetCount() - 1).ToStdString() + "\"");
        // The choice as the toolkit reports it: the selection, then its event.
        choice->SetSelection(2);
        wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
        chosen.SetEventObject(choice);
        chosen.SetInt(2);
        choice->GetEventHandler()->ProcessEvent(chosen);
        Settle();
        zcNode* created = bare->GetChild(0);
        zcAttribute* pos = doc->GetDTD()->FindElementByName(L"Sense")->FindAttributeByName(L"POS");
        Check(created && created->GetElement()->GetClass() == NODE_SENSE &&
                  static_cast<int>(created->GetAttributeListID(pos)) == pos->GetList()->GetItemID(1),
              "choosing an item created the sense with that part of speech");
    }
    // With a ticked usage, a chosen part of speech and a browse button among the rows, the panels
    // clicked from node to node.
    zcAttribute* usage = doc->GetDTD()->FindElementByName(L"Sense")->FindAttributeByName(L"Usage");
    Check(zEditMultiListItem(always->GetChild(0), usage->GetID(), UsageItem(doc), true),
          "a usage of \"always\" is ticked");
    RebuildsShowWhatNewWindowsShow(s, {bare, bare->GetChild(0), FindElement(alone, L"Definition")});
    posList->RemoveListItem(posList->GetNumItems() - 1);  // the saved file keeps the sample's list
    // The changes of this check are not kept: the attended close must not ask about them.
    doc->ClearDirty();
}

void Edit(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* lang = s ? static_cast<zcLanguage*>(s->GetSectionNode()) : nullptr;
    zcEntry* always = Lemma(lang, L"always");
    if (!Check(always != nullptr, "the first section holds \"always\""))
        return;
    frame->Raise();
    Settle();
    EditAttributeRow(s, always);
    EditTextRows(frame, s, always);
    EditListColumn(s, always);
    EditCrossReference(s);
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");
}

void SaveFrame(CFrameWindow* frame)
{
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");
}

zcReferences* SubentryRefsOf(zcEntry* entry)
{
    zcNode* sub = entry ? entry->GetNthChildOfClassType(NODE_SUBENTRY, 0) : nullptr;
    return sub ? static_cast<zcReferences*>(sub->GetNthChildOfClassType(NODE_REFERENCES, 0)) : nullptr;
}

void EditReferenceInSubentry(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* lang = s ? static_cast<zcLanguage*>(s->GetSectionNode()) : nullptr;
    zcEntry* apple = Lemma(lang, L"apple");
    zcEntry* always = Lemma(lang, L"always");
    CDocController* dc = zGetController() ? zGetController()->GetDocController(g_pDoc) : nullptr;
    if (!Check(apple && always && dc && dc->DoSubentryCommand(SUBENTRYCMD_DEMOTE, apple),
               "\"apple\" is demoted to a sub-entry of itself"))
        return;
    zcReferences* refs = SubentryRefsOf(apple);
    if (!Check(refs && refs->GetNumRefEntries() == 1 && !refs->HasRefEntry(always->GetID()),
               "its one cross-reference went with its content into the sub-entry"))
        return;
    SaveFrame(frame);
    zcEntry* sub = static_cast<zcEntry*>(apple->GetNthChildOfClassType(NODE_SUBENTRY, 0));
    Check(!apple->HasChanged() && !sub->HasChanged(), "the save left nothing marked changed");
    frame->Raise();
    s->SetSelectedEntry(apple, true);
    Settle();

    bool drove = false;
    int waits = 0;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CDlgRefEdit* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CDlgRefEdit*>(w))
                dialog = d;
        if ((!dialog || !dialog->IsModal()) && ++waits < 600)
            return;
        look.Stop();
        if (!Check(dialog != nullptr && dialog->IsModal(), "the cross-reference editor is open on the sub-entry's references"))
            return;
        drove = true;
        Settle();
        FocusByClick(dialog->GetSearchBox());
        wxUIActionSimulator().Text("always");
        Settle();
        Check(dialog->GetModel().GetListedEntry(dialog->GetSelectedLemma()) == always,
              "typing \"always\" selects that entry");
        ClickCentre(dialog->FindWindow(CDlgRefEdit::ID_ADD));
        Check(refs->HasRefEntry(always->GetID()), "Add puts \"always\" into the sub-entry's references");
        ClickCentre(dialog->FindWindow(CDlgRefEdit::ID_CLOSE));
        if (dialog->IsModal()) {
            Check(false, "Close ends the dialog");
            dialog->EndModal(CDlgRefEdit::ID_CLOSE);
        }
    });
    look.Start(50);
    s->EditCrossReferences(refs);
    Check(drove, "the section window opened the editor");
    Check(apple->HasChanged(), "the top-level entry holding the sub-entry is marked changed");
    SaveFrame(frame);
}

void VerifyReferenceInSubentry()
{
    zcLanguage* lang = g_pDoc->GetDictionary()->GetLanguage(0);
    zcEntry* always = Lemma(lang, L"always");
    zcReferences* refs = SubentryRefsOf(Lemma(lang, L"apple"));
    Check(always && refs && refs->GetNumRefEntries() == 2 && refs->HasRefEntry(always->GetID()),
          "reopened: the reference added inside the sub-entry is there");
}

void Verify()
{
    // The program's reopened document shows the edits.
    {
        zcLanguage* lang = g_pDoc->GetDictionary()->GetLanguage(0);
        zcEntry* always = Lemma(lang, L"always");
        zcAttribute* usage = g_pDoc->GetDTD()->FindElementByName(L"Sense")->FindAttributeByName(L"Usage");
        Check(always && FirstTE(g_pDoc, always)->GenerateXMLChildren(false) == kNewTranslation,
              "reopened: the typed translation is there");
        Check(always && always->GetChild(0)->HasAttributeListID(usage, static_cast<unsigned>(UsageItem(g_pDoc))),
              "reopened: the ticked usage is there");
        zcReferences* refs = RefsOf(Lemma(lang, L"apple"));
        Check(always && refs && refs->HasRefEntry(always->GetID()), "reopened: the added cross-reference is there");
    }
    zsReadFile saved(zFromUTF8(Env("ZD_ENTRY_SAVED")));
    auto original = std::make_unique<zsReadFile>(zFromUTF8(Env("ZD_ENTRY_ORIGINAL")));
    if (!Check(original->ok && saved.ok, "the original and the saved file read"))
        return;
    zcDocument* doc = original->doc.get();
    // Opening a document in the program adds its fixed structure additions, which the save
    // writes too: they are part of the expected file, not of the edits.
    zAddFixedDocumentAdditions(doc);
    const std::string unchanged = FullXML(doc);
    // The four edits, made directly in the data model.
    zcLanguage* lang = doc->GetDictionary()->GetLanguage(0);
    zcEntry* always = Lemma(lang, L"always");
    zcEntry* apple = Lemma(lang, L"apple");
    {
        zcDocumentWriteLock lock(doc);
        zcNode* te = FirstTE(doc, always);
        te->DeleteAllChildren();
        te->AddChildLast(doc->AllocateTextNodeWithValue(kNewTranslation));
        zcAttribute* usage = doc->GetDTD()->FindElementByName(L"Sense")->FindAttributeByName(L"Usage");
        always->GetChild(0)->AddAttributeListID(usage, static_cast<unsigned>(UsageItem(doc)));
        RefsOf(apple)->AddRefEntry(always->GetID(), 1);
        always->SetAttributeS(doc->GetDTD()->FindElementByName(L"Lemma")->FindAttributeByName(L"Etymology"),
                              kBoldEtymology);
    }
    const std::string expected = FullXML(doc);
    const std::string reopened = FullXML(saved.doc.get());
    Check(expected != unchanged, "the expected edits change the native XML");
    if (reopened != expected) {
        // The differing lines, for the log.
        auto lines = [](const std::string& text) {
            std::vector<std::string> out;
            size_t from = 0;
            for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
                out.push_back(text.substr(from, nl - from));
            out.push_back(text.substr(from));
            return out;
        };
        const auto a = lines(reopened), b = lines(expected);
        int shown = 0;
        for (size_t i = 0; i < std::max(a.size(), b.size()) && shown < 6; ++i) {
            const std::string x = i < a.size() ? a[i] : "", y = i < b.size() ? b[i] : "";
            if (x != y) {
                std::fprintf(stderr, "DIFF reopened %zu: %s\nDIFF expected %zu: %s\n", i, x.substr(0, 600).c_str(), i,
                             y.substr(0, 600).c_str());
                ++shown;
            }
        }
    }
    Check(reopened == expected, "the saved file is the original with exactly the four edits");
}

class CEntryScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows"))
            return;
        Settle();
        const std::string scenario = Env("ZD_ENTRY_SCENARIO");
        if (scenario == "edit")
            Edit(frame);
        else if (scenario == "verify")
            Verify();
        else if (scenario == "subref")
            EditReferenceInSubentry(frame);
        else if (scenario == "verify-subref")
            VerifyReferenceInSubentry();
        else if (scenario == "browse")
            Browse(frame);
        else
            Check(false, "a known scenario was named");
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CEntryScenarioApp)
