// Edits that must neither misplace nor lose data, made in the real editor under the virtual
// display, chosen by ZD_EDITSAFETY_SCENARIO (the sample comes from the command line):
// - "edit": the headword "cloud" renamed to "bank" in its F1 text row with real key presses (it
//   becomes the third "bank", numbered 3, in its sorted place, and quick search finds the
//   entries); the entry "and" deleted with Entry > Delete, then "between", which referred to it,
//   restored with Edit > Restore (its stored reference to the deleted entry goes, with the
//   references node it was the only one of, and it stays changed); text that is not valid markup typed into the XML row of a translation of "always";
//   then File > Save through its menu command;
// - "verify": the reopened document shows the three outcomes; and the file named by
//   ZD_EDITSAFETY_ORIGINAL, read fresh, with the same edits made in the data model, gives the
//   same native XML as a copy of the saved file (ZD_EDITSAFETY_SAVED) read fresh.
// - "overlay": the F12 overlay opened from the quick-search box follows a click into the
//   translation row of "brave" in F1; a click on "apple" in the entry list gives that row to apple's
//   translation, and a key typed into the overlay then extends apple's text, not brave's; a
//   Backspace typed into the row itself, then a key in the overlay, keeps the deletion; File > Save;
// - "overlay-verify": as "verify", with the one edit the overlay made to apple's translation.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Shared/controls/overlay_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/editqueue/editqueue.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/docstorage.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/freshread.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

const wchar_t* const kUnparsable = L"tor<qua";

void FocusByClick(wxWindow* w)
{
    zdgui::FocusByClick(w, wxPoint(w->GetSize().x - 8, w->GetSize().y / 2));
}

std::vector<zcEntry*> Entries(zcLanguage* section, const wchar_t* lemma)
{
    std::vector<zcEntry*> out;
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
        if (section->GetEntry(i)->GetLemmaSignL() == lemma)
            out.push_back(section->GetEntry(i));
    return out;
}

zcEntry* Lemma(zcLanguage* section, const wchar_t* lemma)
{
    const std::vector<zcEntry*> found = Entries(section, lemma);
    return found.empty() ? nullptr : found.front();
}

zcNode* FirstTE(zcDocument* doc, zcEntry* entry)
{
    return entry->GetChild(0)->GetNthChildOfElementType(doc->GetDTD()->FindElementByName(L"TE")->GetID(), 0);
}

bool RefersTo(zcEntry* holder, moID id)
{
    std::vector<zcNode*> containers;
    if (holder)
        holder->FindDescendantsOfClassType(NODE_REFERENCES, containers);
    for (zcNode* refs : containers)
        if (static_cast<zcReferences*>(refs)->HasRefEntry(id))
            return true;
    return false;
}

/// Every entry in section order, with its homonym number: "bank#3".
std::vector<std::wstring> Order(zcLanguage* section)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* e = section->GetEntry(i);
        out.push_back(e->GetLemmaSignL() + (e->GetHomNum() ? L"#" + std::to_wstring(e->GetHomNum()) : L""));
    }
    return out;
}

bool InOrder(zcLanguage* section)
{
    for (int i = 1; i < section->GetNumEntries(); ++i)
        if (section->CmpLemmaSignsAndHomNum(section->GetEntry(i - 1), section->GetEntry(i)) > 0)
            return false;
    return true;
}

std::string FullXML(zcDocument* doc)
{
    zsNativeXMLWriteOptions o;
    o.bUsersAndSorting = true;
    std::string xml;
    zWriteNativeXML(doc, xml, o);
    return xml;
}

void Menu(CFrameWindow* frame, int id)
{
    MenuCommand(frame, id);
    Settle(5);
}

/// "cloud" becomes the third "bank", typed into its headword row.
void RenameHeadword(CSection* s)
{
    auto* lang = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* cloud = Lemma(lang, L"cloud");
    if (!Check(cloud && Entries(lang, L"bank").size() == 2, "the sample has \"cloud\" and two entries \"bank\""))
        return;
    s->SetSelectedEntry(cloud, true);
    s->SetSelectedTab(s->GetTabPage(0), false);
    Settle();
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    const int row = f1 ? f1->FindRow(cloud, zeF1RowKind::Text, ATTRID_ENTRY_LEMMASIGN) : -1;
    auto* field = row >= 0 ? dynamic_cast<wxTextCtrl*>(f1->GetRowControl(static_cast<size_t>(row))) : nullptr;
    if (!Check(field && field->GetValue() == "cloud", "the headword has its F1 text row"))
        return;
    FocusByClick(field);
    wxUIActionSimulator sim;
    sim.Char('A', wxMOD_CONTROL);
    Settle();
    sim.Text("bank");
    Settle();
    Check(cloud->GetLemmaSignL() == L"bank", "typing renamed the entry to \"bank\"");
    const std::vector<zcEntry*> banks = Entries(lang, L"bank");
    Check(banks.size() == 3 && banks[0]->GetHomNum() == 1 && banks[1]->GetHomNum() == 2 && banks[2] == cloud &&
              cloud->GetHomNum() == 3,
          "the renamed entry is the third \"bank\", numbered 3, after the other two");
    Check(InOrder(lang) && lang->IsSorted(), "the section is in order");
    // The tree shows the entry's new number at once, without another entry chosen first.
    CLemmaTree* tree = s->GetTree();
    const wxString rootLabel = tree && tree->GetRootItem().IsOk() ? tree->GetItemText(tree->GetRootItem()) : wxString();
    Check(rootLabel.Contains("HomNum=3"), "the tree's entry row shows the new number (" + rootLabel.utf8_string() + ")");
    zcSectionEntries* entries = s->GetEntries();
    const int banksRow = entries->GetModel().FindFirstRow(banks[1]);
    Check(banksRow >= 0 && entries->GetModel().GetEntry(banksRow + 1) == cloud,
          "its list row moved after \"bank\" [2]");
    for (const wchar_t* wanted : {L"cold", L"close", L"bank", L"dark"}) {
        entries->SelectBySearchString(wanted);
        Settle();
        Check(s->GetSelectedEntry() && s->GetSelectedEntry()->GetLemmaSignL() == wanted,
              "quick search for \"" + zToUTF8(wanted) + "\" selects it");
    }
    Check(cloud->HasChanged() && s->GetDocument()->IsDirty(), "the entry is marked changed and the document unsaved");
}

/// "and" deleted; "between", which referred to it, restored from the file.
void DeleteThenRestore(CFrameWindow* frame, CSection* s)
{
    auto* lang = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* gone = Lemma(lang, L"and");
    zcEntry* between = Lemma(lang, L"between");
    if (!Check(gone && between && RefersTo(between, gone->GetID()), "\"between\" refers to \"and\""))
        return;
    const moID goneID = gone->GetID();
    const moID betweenID = between->GetID();
    s->SetSelectedEntry(gone, true);
    Settle();
    Menu(frame, ID_ENTRY_DELETE);
    Check(lang->FindEntryByID(goneID) == nullptr, "Entry > Delete deleted \"and\"");
    between = lang->FindEntryByID(betweenID);
    Check(between && !RefersTo(between, goneID) && between->HasChanged(),
          "the reference of \"between\" to it went, and \"between\" is changed");
    s->SetSelectedEntry(between, true);
    Settle();
    Menu(frame, ID_EDIT_RESTORE);
    between = lang->FindEntryByID(betweenID);
    Check(between && !RefersTo(between, goneID), "restored, \"between\" does not refer to the deleted entry");
    Check(between && between->HasChanged(), "and stays changed: its stored row still refers to it");
}

/// Text that is not valid markup, typed into the XML row of a translation.
void TypeUnparsable(CSection* s)
{
    zcDocument* doc = s->GetDocument();
    zcEntry* always = Lemma(static_cast<zcLanguage*>(s->GetSectionNode()), L"always");
    if (!Check(always != nullptr, "the sample has \"always\""))
        return;
    s->SetSelectedEntry(always, true);
    s->SetSelectedTab(s->GetTabPage(0), false);
    Settle();
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    zcNode* te = FirstTE(doc, always);
    const int row = f1 && te ? f1->FindRow(te, zeF1RowKind::Xml) : -1;
    auto* xml = row >= 0 ? dynamic_cast<ZDXMLEditor*>(f1->GetRowControl(static_cast<size_t>(row))) : nullptr;
    if (!Check(xml && xml->GetText() == "torqua", "the translation \"torqua\" has its XML row"))
        return;
    FocusByClick(xml);
    wxUIActionSimulator sim;
    sim.Char('A', wxMOD_CONTROL);
    Settle();
    sim.Text("tor<qua");
    Settle();
    const bool written = SettleUntil([&] {
        return g_EditController.GetEvents().empty() && te->GetNumChildren() == 1 &&
               te->GetChild(0)->IsClass(NODE_ERROR);
    });
    Check(written && static_cast<zcErrorNode*>(te->GetChild(0))->GetErrorText() == kUnparsable,
          "the typed text that does not parse is held as typed");
}

/// The text children of a node, joined.
std::wstring TextOf(zcNode* node)
{
    std::wstring out;
    for (int i = 0; node && i < node->GetNumChildren(); ++i)
        if (node->GetChild(i)->IsClass(NODE_TEXTNODE))
            out += static_cast<zcText*>(node->GetChild(i))->GetText();
    return out;
}

/// Left-clicks the entry's row in the entry list.
void ClickEntry(CSection* s, zcEntry* entry)
{
    const int row = s->GetEntries()->GetModel().FindFirstRow(entry);
    wxListCtrl* list = s->GetEntryList();
    if (row < 0)
        return;
    list->EnsureVisible(row);
    Settle();
    wxRect r;
    list->GetItemRect(row, r);
    ClickAt(list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
    Settle();
}

/// The XML row of the entry's first translation in F1, or null.
ZDXMLEditor* TERow(CSection* s, zcEntry* entry)
{
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    zcNode* te = FirstTE(s->GetDocument(), entry);
    const int row = f1 && te ? f1->FindRow(te, zeF1RowKind::Xml) : -1;
    return row >= 0 ? dynamic_cast<ZDXMLEditor*>(f1->GetRowControl(static_cast<size_t>(row))) : nullptr;
}

/// Types keys at the end of the overlay's text.
void TypeInOverlay(CDlgOverlay* overlay, const char* text)
{
    CTextCtrl* box = overlay->GetTextCtrl();
    overlay->Raise();
    Settle();
    zdgui::FocusByClick(box, wxPoint(8, 8));
    SettleUntil([&] { return wxWindow::FindFocus() == box; }, 200);
    Key(WXK_END, wxMOD_CONTROL);
    XdoType(text, 12, 20);
    SettleUntil([] { return g_EditController.GetEvents().empty(); });
    std::fprintf(stderr, "NOTE: the overlay shows \"%s\" (focus %s)\n", box->GetValue().utf8_str().data(),
                 wxWindow::FindFocus() == box ? "in it" : "elsewhere");
}

void Overlay(CFrameWindow* frame)
{
    CSection* s = Section(0);
    if (!Check(s != nullptr, "the first section window is open"))
        return;
    frame->Raise();
    Settle();
    auto* lang = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* brave = Lemma(lang, L"brave");
    zcEntry* apple = Lemma(lang, L"apple");
    if (!Check(brave && apple, "the sample has \"brave\" and \"apple\""))
        return;
    zcNode* braveTE = FirstTE(g_pDoc, brave);
    zcNode* appleTE = FirstTE(g_pDoc, apple);
    s->SetSelectedEntry(brave, true);
    s->SetSelectedTab(s->GetTabPage(0), false);
    Settle();
    FocusByClick(s->GetQuickSearch());
    Key(WXK_F12);
    CDlgOverlay* overlay = nullptr;
    if (!Check(SettleUntil([&] { return (overlay = zGetOverlay()) && overlay->IsShown(); }, 300),
               "F12 in the quick-search box opens the overlay"))
        return;
    ZDXMLEditor* row = TERow(s, brave);
    if (!Check(row && row->GetText() == "equa", "brave's translation \"equa\" has its XML row"))
        return;
    FocusByClick(row);
    Check(SettleUntil([&] { return overlay->GetTextCtrl()->GetValue() == "equa"; }, 200),
          "the overlay follows the click into the row and shows \"equa\"");
    ClickEntry(s, apple);
    Check(SettleUntil([&] { return s->GetSelectedEntry() == apple && TERow(s, apple) != nullptr; }),
          "a click on \"apple\" in the entry list shows apple in F1");
    Check(zGetOverlay() == nullptr || overlay->GetTextCtrl()->GetValue() != "equa",
          "the overlay no longer shows brave's \"equa\"");
    if (zGetOverlay()) {
        TypeInOverlay(overlay, "Y");
        Check(TextOf(appleTE) == L"lavenY" || TextOf(appleTE) == L"laven",
              "a key typed into the overlay extends apple's translation or nothing");
    }
    const std::wstring afterFirst = TextOf(appleTE);
    Check(TextOf(braveTE) == L"equa", "brave's translation is untouched");
    // The row's own edit: a Backspace in the row, then a key in the overlay.
    row = TERow(s, apple);
    if (!Check(row != nullptr, "apple's translation has its XML row"))
        return;
    FocusByClick(row);
    if (!zGetOverlay()) {
        Key(WXK_F12);
        SettleUntil([&] { return (overlay = zGetOverlay()) && overlay->IsShown(); }, 300);
    }
    if (!Check(zGetOverlay() != nullptr, "the overlay is open on apple's translation"))
        return;
    overlay = zGetOverlay();
    Key(WXK_END);
    Key(WXK_BACK);
    const std::wstring shortened = afterFirst.substr(0, afterFirst.size() - 1);
    Check(SettleUntil([&] { return g_EditController.GetEvents().empty() && TextOf(appleTE) == shortened; }),
          "a Backspace in the row shortens apple's translation");
    TypeInOverlay(overlay, "Z");
    Check(TextOf(appleTE) == shortened + L"Z",
          "a key typed into the overlay then keeps the deletion (" + zToUTF8(TextOf(appleTE)) + ")");
    zDestroyOverlay();
    Settle();
    Menu(frame, ID_FILE_SAVE);
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");
    std::printf("APPLE-TE: %s\n", zToUTF8(TextOf(appleTE)).c_str());
}

void Edit(CFrameWindow* frame)
{
    CSection* s = Section(0);
    if (!Check(s != nullptr, "the first section window is open"))
        return;
    frame->Raise();
    Settle();
    RenameHeadword(s);
    DeleteThenRestore(frame, s);
    TypeUnparsable(s);
    Menu(frame, ID_FILE_SAVE);
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");
}

void Verify(bool overlay)
{
    if (overlay) {
        zcLanguage* lang = g_pDoc->GetDictionary()->GetLanguage(0);
        Check(TextOf(FirstTE(g_pDoc, Lemma(lang, L"brave"))) == L"equa" &&
                  TextOf(FirstTE(g_pDoc, Lemma(lang, L"apple"))) == L"lavenZ",
              "reopened: brave's translation is \"equa\", apple's \"lavenZ\"");
    } else {
        zcLanguage* lang = g_pDoc->GetDictionary()->GetLanguage(0);
        const std::vector<zcEntry*> banks = Entries(lang, L"bank");
        Check(banks.size() == 3 && banks[2]->GetHomNum() == 3 && InOrder(lang),
              "reopened: three entries \"bank\" numbered 1 to 3, in order");
        Check(Lemma(lang, L"and") == nullptr && Lemma(lang, L"between") &&
                  !RefersTo(Lemma(lang, L"between"), 871),
              "reopened: \"and\" is gone and nothing refers to it");
        zcNode* te = FirstTE(g_pDoc, Lemma(lang, L"always"));
        Check(te->GetNumChildren() == 1 && te->GetChild(0)->IsClass(NODE_ERROR) &&
                  static_cast<zcErrorNode*>(te->GetChild(0))->GetErrorText() == kUnparsable,
              "reopened: the text that did not parse is there as typed");
    }
    zsReadFile saved(zFromUTF8(Env("ZD_EDITSAFETY_SAVED")));
    auto original = std::make_unique<zsReadFile>(zFromUTF8(Env("ZD_EDITSAFETY_ORIGINAL")));
    if (!Check(original->ok && saved.ok, "the original and the saved file read"))
        return;
    zcDocument* doc = original->doc.get();
    zAddFixedDocumentAdditions(doc);
    const std::string unchanged = FullXML(doc);
    zcLanguage* lang = doc->GetDictionary()->GetLanguage(0);
    if (overlay) {
        zcDocumentWriteLock lock(doc);
        auto* text = static_cast<zcText*>(FirstTE(doc, Lemma(lang, L"apple"))->GetChild(0));
        text->SetText(L"lavenZ");
    } else {
        zcDocumentWriteLock lock(doc);
        zcEntry* cloud = Lemma(lang, L"cloud");
        cloud->SetLemmaSign(L"bank");
        std::vector<zcEntry*> affected;
        lang->OnLemmaSignChanged(cloud, affected);
        zcEntry* gone = Lemma(lang, L"and");
        std::vector<zcNode*> containers;
        Lemma(lang, L"between")->FindDescendantsOfClassType(NODE_REFERENCES, containers);
        for (zcNode* refs : containers) {
            static_cast<zcReferences*>(refs)->RemoveRefEntry(gone->GetID());
            // A references node left without a reference goes with its last one.
            if (static_cast<zcReferences*>(refs)->GetNumRefEntries() == 0) {
                doc->DeleteTreeFromDoc(refs);
                doc->DeleteTreeFromMem(refs);
            }
        }
        doc->DeleteTreeFromDoc(gone);
        doc->DeleteTreeFromMem(gone);
        zcNode* te = FirstTE(doc, Lemma(lang, L"always"));
        te->DeleteAllChildren();
        zcErrorNode* broken = doc->AllocateErrorNode();
        broken->SetErrorText(kUnparsable);
        te->AddChildLast(broken);
    }
    const std::string expected = FullXML(doc);
    const std::string reopened = FullXML(saved.doc.get());
    Check(expected != unchanged, "the expected edits change the native XML");
    if (reopened != expected) {
        size_t at = 0;
        while (at < reopened.size() && at < expected.size() && reopened[at] == expected[at])
            ++at;
        const size_t from = at > 200 ? at - 200 : 0;
        std::fprintf(stderr, "DIFF reopened: %s\nDIFF expected: %s\n", reopened.substr(from, 500).c_str(),
                     expected.substr(from, 500).c_str());
    }
    Check(reopened == expected, "the saved file is the original with exactly these edits");
}

class CEditSafetyScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc, "the sample is open"))
            return;
        Settle();
        const std::string scenario = Env("ZD_EDITSAFETY_SCENARIO");
        if (scenario == "edit")
            Edit(frame);
        else if (scenario == "verify" || scenario == "overlay-verify")
            Verify(scenario == "overlay-verify");
        else if (scenario == "overlay")
            Overlay(frame);
        else
            Check(false, "a known scenario was named");
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CEditSafetyScenarioApp)
