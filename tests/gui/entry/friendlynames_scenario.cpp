// The attribute panels with the document's information, in the real editor under the virtual
// display, on a dictionary the check's script made from the sample's native XML (integer fields
// "Order" and "Rank", with suggestions, of senses numbered with letters, and an Arabic list field
// "Arabic" of examples marked right to left). Chosen by ZD_FN_SCENARIO:
// - "dictionary": friendly names for the sense and the example's Sentence are given as the
//   document properties dialog gives them (native XML keeps no properties); the entry "always"
//   in F1 shows the friendly names and the example's fields on
//   one line (screenshot); "c" typed into the sense's letters row stores 3, "b" into its letters
//   combo 2; an item chosen in the
//   Arabic combo reads right to left there (its items carry the direction marks, screenshot) and
//   is stored without them; View > Tree view from the frame's menu shows and focuses the tree;
//   the document's native XML is written to ZD_FN_EXPORT.
// - "termbase": the termbase open on the command line (made by the TBX importer) gets a
//   multiple-choice list field on its term element through the structure's own functions; F2
//   shows the term in its column's caption (screenshot).
// Screenshots go to ZD_FN_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/listpanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/dtdattributes.h"
#include "editor/structure/lists.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/docinfo.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

#include "Shared/options/options.h"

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

zcNode* FirstOf(zcNode* node, const wchar_t* element)
{
    if (!node || node->GetElementName() == element)
        return node;
    for (int i = 0; i < node->GetNumChildren(); ++i)
        if (zcNode* found = FirstOf(node->GetChild(i), element))
            return found;
    return nullptr;
}

/// The row's label text (the line's fields each keep their own).
std::wstring LabelOf(CAttributes1* f1, size_t row)
{
    return f1->GetRowPlan(row).m_sLabel;
}

void Dictionary(CFrameWindow* frame)
{
    CSection* s = Section(0);
    zcDocument* doc = s ? s->GetDocument() : nullptr;
    zcEntry* always = doc ? Lemma(doc->GetDictionary()->GetLanguage(0), L"always") : nullptr;
    if (!Check(always, "the sample's entry \"always\" is there"))
        return;
    // The friendly names, and what the properties dialog's OK does after it.
    doc->GetProperties()->SetString(kFriendlyNamesGroup, kFriendlyNamesKey, L"Sense:Meaning\nExample:Sentence:Phrase");
    CDocController* dc = zGetController() ? zGetController()->GetDocController(doc) : nullptr;
    if (!Check(dc, "the document has its controller"))
        return;
    dc->RebuildDocInfo();
    for (CSectionWindow* window : frame->GetSectionWindowList())
        window->OnPropertiesEdited();
    // Letters for integer fields with a numbering style: the option the settings dialog sets.
    zGetOptions()->SetBool(L"/AttrWindow", L"EditNumberingAsLetters", true);
    zGetOptions()->SetBool(L"/AttrWindow", L"GroupFields", true);
    s->ApplySettingsChange_AttributesWindow();
    s->SetSelectedEntry(always, true);
    s->SetSelectedTab(s->GetTabPage(0), false);
    Settle();
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    zcNode* sense = always->GetChild(0);
    zcNode* example = FirstOf(sense, L"Example");
    if (!Check(f1 && sense && example, "the panel and the entry's first sense and example are there"))
        return;
    WaitUntil([&] { return f1->FindRow(example, zeF1RowKind::Text) >= 0; }, "the example's rows in F1");

    // Friendly names behind the sense's heading and the example's Sentence.
    bool heading = false;
    for (size_t i = 0; i < f1->GetNumRows(); ++i) {
        const zsF1RowPlan& p = f1->GetRowPlan(i);
        auto* text = dynamic_cast<wxStaticText*>(f1->GetRowControl(i));
        heading = heading || (p.m_eKind == zeF1RowKind::Heading && text &&
                              text->GetLabel().ToStdWstring().find(L"(Meaning)") != std::wstring::npos);
    }
    Check(heading, "the sense's heading shows its friendly name \"(Meaning)\"");
    const int sentence = f1->FindRow(example, zeF1RowKind::Text, example->GetElement()->FindAttributeByName(L"Sentence")->GetID());
    const int translation =
        f1->FindRow(example, zeF1RowKind::Text, example->GetElement()->FindAttributeByName(L"Translation")->GetID());
    Check(sentence >= 0 && LabelOf(f1, static_cast<size_t>(sentence)) == L"Sentence (Phrase)",
          "the example's Sentence row is labelled with its friendly name");
    if (Check(sentence >= 0 && translation >= 0, "the example's Sentence and Translation have rows")) {
        wxWindow* a = f1->GetRowControl(static_cast<size_t>(sentence));
        wxWindow* b = f1->GetRowControl(static_cast<size_t>(translation));
        Check(a && b && a->GetPosition().y == b->GetPosition().y && b->GetPosition().x > a->GetPosition().x + a->GetSize().x,
              "Sentence and Translation stand side by side on one line");
    }
    ShotOfDisplay(f1, wxString(Env("ZD_FN_SHOTS")), "f1-friendly-names-and-line.png");
    // Keyboard order follows the rows (the fields of a line in their order).
    {
        const wxWindowList& children = f1->GetChildren();
        int last = -1;
        bool ordered = true;
        for (size_t i = 0; i < f1->GetNumRows(); ++i) {
            wxWindow* control = f1->GetRowControl(i);
            if (!control || f1->GetRowPlan(i).m_eKind == zeF1RowKind::Heading)
                continue;
            const int at = children.IndexOf(control);
            ordered = ordered && at > last;
            last = at;
        }
        Check(ordered, "the rows' controls take the keyboard focus in row order");
    }

    // "c" typed into the sense's Order row (letters) stores 3.
    zcAttribute* order = sense->GetElement()->FindAttributeByName(L"Order");
    const int orderRow = order ? f1->FindRow(sense, zeF1RowKind::Text, order->GetID()) : -1;
    if (Check(orderRow >= 0 && f1->GetRowPlan(static_cast<size_t>(orderRow)).m_nNumberingStyle != 0,
              "the sense's Order has a letters row")) {
        auto* field = dynamic_cast<wxTextCtrl*>(f1->GetRowControl(static_cast<size_t>(orderRow)));
        Check(field && TypeOver(field, "c"), "\"c\" was typed over the Order row");
        WaitUntil([&] { return sense->GetAttributeI(order) == 3; }, "the sense's Order to become 3");
        Check(sense->GetAttributeI(order) == 3 && field->GetValue() == "c", "the Order row shows c and stores 3");
        // "a" is taken (1); "a1" is refused and leaves 1.
        Check(field && TypeOver(field, "a1"), "\"a1\" was typed over the Order row");
        Settle(20);
        Check(sense->GetAttributeI(order) == 1, "\"a1\" is refused and the number stays the last one taken");
        WaitUntil([&] { return field->GetValue() == "a"; }, "the row to show the last number it took");
        Check(TypeOver(field, "c"), "\"c\" typed again");
        WaitUntil([&] { return sense->GetAttributeI(order) == 3 && field->GetValue() == "c"; }, "c to be shown again");
    }

    // "b" typed into the letters combo of Rank (an integer with suggestions) stores 2.
    zcAttribute* rank = sense->GetElement()->FindAttributeByName(L"Rank");
    const int rankRow = rank ? f1->FindRow(sense, zeF1RowKind::Combo, rank->GetID()) : -1;
    if (Check(rankRow >= 0 && f1->GetRowPlan(static_cast<size_t>(rankRow)).m_nNumberingStyle != 0,
              "the sense's Rank has a letters combo row")) {
        auto* combo = dynamic_cast<wxComboBox*>(f1->GetRowControl(static_cast<size_t>(rankRow)));
        Check(combo && TypeOver(combo, "b"), "\"b\" was typed over the Rank combo");
        WaitUntil([&] { return sense->GetAttributeI(rank) == 2; }, "the sense's Rank to become 2");
        Check(sense->GetAttributeI(rank) == 2, "the Rank combo stores 2 for \"b\"");
    }

    // The Arabic combo: items wrapped in direction marks, the choice stored without them.
    zcAttribute* arabic = example->GetElement()->FindAttributeByName(L"Arabic");
    const int arabicRow = arabic ? f1->FindRow(example, zeF1RowKind::Combo, arabic->GetID()) : -1;
    if (Check(arabicRow >= 0, "the example's Arabic field has a combo row")) {
        auto* combo = dynamic_cast<wxComboBox*>(f1->GetRowControl(static_cast<size_t>(arabicRow)));
        const std::wstring item = arabic->GetList()->GetItemText(1);
        Check(combo && combo->GetCount() == arabic->GetList()->GetNumItems() &&
                  combo->GetString(1).ToStdWstring() == L"\u202E[" + item + L"\u202C",
              "each combo item reads right to left: U+202E, \"[\", the item, U+202C");
        Check(combo && combo->GetLayoutDirection() == wxLayout_RightToLeft, "the combo reads right to left");
        FocusByClick(combo, wxPoint(combo->GetSize().x / 2, combo->GetSize().y / 2));
        combo->SetSelection(1);
        wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
        chosen.SetEventObject(combo);
        chosen.SetInt(1);
        chosen.SetString(combo->GetString(1));
        combo->ProcessWindowEvent(chosen);
        WaitUntil([&] { return example->GetAttributeS(arabic) && std::wstring(example->GetAttributeS(arabic)) == item; },
                  "the chosen Arabic item to be stored");
        const wchar_t* stored = example->GetAttributeS(arabic);
        Check(stored && std::wstring(stored) == item, "the stored value is the item itself, without direction marks");
        ShotOfDisplay(f1, wxString(Env("ZD_FN_SHOTS")), "f1-arabic-combo.png");
    }

    // View > Tree view from the frame's menu: the tree shown again and focused.
    if (s->GetTree())
        s->ToggleTreeView();
    Settle();
    Check(!s->GetTree() || !s->GetTree()->IsShown(), "the tree is hidden first");
    MenuCommand(frame, ID_VIEW_TREEVIEW);
    WaitUntil([&] { return s->GetTree() && wxWindow::FindFocus() == s->GetTree(); }, "the tree to have the focus");
    Check(s->GetTree() && wxWindow::FindFocus() == s->GetTree(), "View > Tree view shows the tree and focuses it");

    // The document as native XML (File > Save of a document read from native XML asks for a
    // new file).
    std::string xml;
    const bool written = zWriteNativeXML(g_pDoc, xml);
    FILE* out = std::fopen(Env("ZD_FN_EXPORT").c_str(), "wb");
    Check(written && out && std::fwrite(xml.data(), 1, xml.size(), out) == xml.size(),
          "the document's native XML is written");
    if (out)
        std::fclose(out);
}

void Termbase()
{
    CSection* s = Section(0);
    zcDocument* doc = s ? s->GetDocument() : nullptr;
    if (!Check(doc && zIsTermDocument(doc), "a termbase is open"))
        return;
    // The term element and the term field special type 101 names.
    const zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
    zcElement* termElem = terms && !terms->aDesc.empty() ? doc->GetDTD()->GetElementByID(terms->aDesc[0].elemID) : nullptr;
    if (!Check(termElem, "the termbase names its term field"))
        return;
    // A multiple-choice list field on the term element, through the structure's functions.
    zcAttribute* status = zDTDAddAttribute(doc, termElem, L"Status");
    Check(status && zDTDChangeAttributeType(doc, termElem, status, ATTR_LISTN, 0), "a list field is added to the term");
    Check(status && status->GetList() && zListAddItems(doc, status->GetList(), 0, L"preferred") >= 0,
          "the list gets an item");
    // The entry whose English term has two words ("house key").
    zcAttribute* termAttr = termElem->FindAttributeByID(terms->aDesc[0].attrID);
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    zcEntry* entry = nullptr;
    zcNode* term = nullptr;
    std::wstring value;
    for (int i = 0; section && termAttr && value.find(L' ') == std::wstring::npos && i < section->GetNumEntries(); ++i) {
        entry = section->GetEntry(i);
        term = entry->GetNthDescendantOfElementType(termElem->GetID(), 0);
        value = term ? term->GetAttributeDisplayAsString(termAttr) : L"";
    }
    if (!Check(term && value == L"house key", "the entry of \"house key\" has its term"))
        return;
    s->SetSelectedEntry(entry, true);
    s->SetSelectedTab(s->GetTabPage(1), false);
    Settle();
    auto* f2 = dynamic_cast<CAttributes2*>(s->GetTabPage(1));
    WaitUntil([&] { return f2 && f2->GetNumColumns() > 0; }, "the term's list column in F2");
    std::wstring caption;
    for (size_t i = 0; f2 && i < f2->GetNumColumns(); ++i)
        if (f2->GetColumnPlan(i).m_pNode == term)
            caption = f2->GetCaption(i)->GetLabel().ToStdWstring();
    std::wstring shown = value;
    for (wchar_t& c : shown)
        if (c == L' ')
            c = L'\u00A0';
    Check(!value.empty() && caption.size() > shown.size() &&
              caption.substr(caption.size() - shown.size() - 2) == shown + L"\u200D]",
          "the column's caption ends with the term in brackets, spaces made no-break");
    Check(caption.find(L"\u00A0\u200D[\u200D") != std::wstring::npos, "the term follows a no-break space and \"[\"");
    ShotOfDisplay(f2, wxString(Env("ZD_FN_SHOTS")), "f2-term-caption.png");
}

class CFriendlyNamesApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc, "the document is open"))
            return;
        Settle();
        const std::string scenario = Env("ZD_FN_SCENARIO");
        if (scenario == "dictionary")
            Dictionary(frame);
        else if (scenario == "termbase")
            Termbase();
        else
            Check(false, "a known scenario was named");
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CFriendlyNamesApp)
