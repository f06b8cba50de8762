// The preview's marks in the real editor under the virtual display (the sample from the command
// line, no user interaction), in the section window of the entries "bank": with Format >
// Highlight selected on, a click on a sense in the tree marks that sense in the page; bank 1
// refers to a sense of bank 2: bank 1's references-to block frames that sense in dotted green,
// bank 2's referenced-from block frames bank 1's references node in dotted red (the styles read
// from the page's computed style), and the cross-reference editor on bank 1's references frames
// the sense in green in its own preview; two tagged entries show the tagged border in their status
// cells; Edit > Find "sea" gives the entry holding the mark the find border; the superuser switch
// that keeps timestamps shows its notice without anything else asking for a new page; with View >
// Fan-outs on, an entry edited to share bank 1's translation equivalent joins its fan-out block on
// the next page and leaves it when edited back; the toolbar's Show whitespace shows the spaces of
// the page as marks and takes them away again.
// Screenshots are kept in ZD_PREVIEW_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/combobox.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>

#include <string>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/options/appoptions.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/xrefeditor_ui.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/search/dlgsearchandreplace_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/model/announce.h"
#include "Shared/options/options.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/runtime/interface.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

/// Builds and shows the next page after `change` and waits until the view shows a page for which
/// `condition` (a script giving true or false) holds.
bool NextPage(CSection* s, const std::function<void()>& change, const wxString& condition)
{
    CPreviewAreaController* area = s->GetPreviewAreaController();
    const size_t before = area->GetNumPagesLoaded();
    change();
    if (!WaitFor([&] { return area->GetNumPagesLoaded() > before && !s->IsPreviewRefreshPending(); }))
        return false;
    return WaitFor([&] { return Script(s->GetPreviewView(), condition) == "true"; });
}

/// A script giving true when a highlight span's computed top border is `style` in `rgb` and its
/// text holds `inside` but not `outside`.
wxString FramedText(const char* style, const char* rgb, const char* inside, const char* outside)
{
    return wxString::Format(
        "String(Array.from(document.querySelectorAll('span.zdhl')).some(function(e){var c=getComputedStyle(e);"
        "return c.borderTopStyle=='%s'&&c.borderTopColor=='%s'&&c.borderLeftStyle=='%s'&&c.borderTopWidth=='1px'"
        "&&e.innerText.indexOf('%s')>=0&&e.innerText.indexOf('%s')<0;}))",
        style, rgb, style, inside, outside);
}

zcEntry* Homonym(zcLanguage* language, const wchar_t* lemma, int hom)
{
    for (zcEntry* e : language->FindEntries(lemma))
        if (e->GetHomNum() == hom)
            return e;
    return nullptr;
}

CDlgSearchAndReplace* FindDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CDlgSearchAndReplace*>(w); d && d->IsShown())
            return d;
    return nullptr;
}

/// A shot of the display as it shows the window (the web view paints in its own process).
void Shot(wxWindow* window, const char* name)
{
    ShotOfDisplay(window, wxGetenv("ZD_PREVIEW_SHOTS"), name);
}

void RunChecks(CFrameWindow* frame)
{
    CSection* s = nullptr;
    zcEntry* bank1 = nullptr;
    zcEntry* bank2 = nullptr;
    for (unsigned i = 0; i < zGetNumWindows() && !bank1; ++i)
        if (CSection* w = Section(i); w && w->IsLanguageSection()) {
            auto* language = static_cast<zcLanguage*>(w->GetSectionNode());
            bank1 = Homonym(language, L"bank", 1);
            bank2 = Homonym(language, L"bank", 2);
            s = w;
        }
    if (!Check(s && bank1 && bank2 && s->GetPreviewView()->SupportsScripts(),
               "the section window of bank 1 and bank 2 has a web view"))
        return;
    CHtmlProvider* view = s->GetPreviewView();
    s->Raise();

    // Format > Highlight selected, then a click on bank 2's second sense in the tree.
    if (!g_Options.m_bHighlightSelected)
        MenuBarCommand(frame, ID_FORMAT_HIGHLIGHTSELECTED);
    Check(g_Options.m_bHighlightSelected, "Format > Highlight selected is on");
    Check(NextPage(s, [&] { s->SetSelectedEntry(bank2, true); }, "String(document.body.innerText.indexOf('saldaesel')>=0)"),
          "bank 2 is shown");
    zcNode* sense = bank2->FindDescendantByID(774);
    CLemmaTree* tree = s->GetTree();
    const wxTreeItemId row = tree && sense ? tree->FindItemForNode(sense) : wxTreeItemId();
    Check(row.IsOk() && NextPage(s, [&] { ClickTreeRow(tree, row); },
                                 "String(Array.from(document.querySelectorAll('span.zdhl')).some(function(e){"
                                 "return getComputedStyle(e).backgroundColor=='rgb(240, 221, 221)'&&"
                                 "e.innerText.indexOf('saldaesel')>=0&&e.innerText.indexOf('unqua')<0;}))"),
          "a click on the second sense in the tree marks that sense, and only it, in the preview");
    Check(s->GetSelectedNode() == sense, "the sense is the selected node");
    Shot(frame, "preview-marks-highlight-selected.png");

    // bank 1 refers to bank 2's first sense: framed green in bank 1's references-to block.
    Check(NextPage(s, [&] { s->SetSelectedEntry(bank1, true); },
                   FramedText("dotted", "rgb(0, 160, 0)", "unqua", "saldaesel")),
          "bank 1's references-to block frames the referenced sense of bank 2 in dotted green");
    Check(Script(view, "String(Array.from(document.querySelectorAll('span.zdhl')).filter(function(e){"
                       "return e.getAttribute('style').indexOf('dotted #00A000')>=0;}).length)") == "1",
          "one green frame, written as a dotted #00A000 border");
    Shot(frame, "preview-marks-references-to.png");
    // bank 2 is referred to from bank 1: the referring node framed red.
    Check(NextPage(s, [&] { s->SetSelectedEntry(bank2, true); },
                   FramedText("dotted", "rgb(160, 0, 0)", "bank", "norlin")),
          "bank 2's referenced-from block frames bank 1's referring node in dotted red");
    Shot(frame, "preview-marks-referenced-from.png");

    // The cross-reference editor opened on bank 1's references frames the sense in green in its
    // preview (the editor is modal: a timer finds it, reads its page and closes it).
    auto* refs = static_cast<zcReferences*>(bank1->GetNthChildOfClassType(NODE_REFERENCES, 0));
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
        if (!Check(dialog && dialog->IsModal(), "the cross-reference editor is open"))
            return;
        drove = true;
        CHtmlProvider* preview = dialog->GetPreview();
        if (preview && preview->SupportsScripts()) {
            Check(WaitFor([&] {
                      return Script(preview, FramedText("dotted", "rgb(0, 160, 0)", "unqua", "saldaesel")) == "true";
                  }),
                  "the cross-reference editor's preview frames the referenced sense in dotted green");
            Shot(dialog, "preview-marks-xref-editor.png");
        } else {
            std::fprintf(stderr, "NOTE: the editor's preview runs no scripts here; its page is not read\n");
        }
        ClickCentre(dialog->FindWindow(CDlgRefEdit::ID_CLOSE));
        if (dialog->IsModal())
            dialog->EndModal(CDlgRefEdit::ID_CLOSE);
    });
    look.Start(50);
    if (Check(refs != nullptr, "bank 1 has its references node"))
        s->EditCrossReferences(refs);
    Check(drove, "the section window opened the cross-reference editor");

    // Two tagged entries: bank 2 (a row in each style set) and the entry shown after it; the
    // other entries' cells have no border.
    const wxString taggedCells = "(function(){var cells=Array.from(document.querySelectorAll('td.EntryStatus'));"
                                 "var tagged=cells.filter(function(c){var st=getComputedStyle(c);"
                                 "return st.borderLeftColor=='rgb(255, 0, 0)'&&st.borderLeftWidth=='2px'&&"
                                 "st.borderTopStyle=='solid';});"
                                 "return String(tagged.length>=3&&tagged.length<cells.length/2);})()";
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    const int index = language->FindLemmaIndex(bank2);
    zcEntry* next = language->GetEntry(index + 1);
    Check(next && NextPage(s, [&] {
                      s->Tag(bank2);
                      s->Tag(next);
                      s->RefreshPreview();
                  }, taggedCells),
          "the two tagged entries' status cells show the tagged border");
    Shot(frame, "preview-marks-tagged.png");

    // Edit > Find "sea": the entry holding the mark gets the find border.
    MenuCommand(frame, ID_EDIT_FIND);
    CDlgSearchAndReplace* dialog = nullptr;
    if (Check(SettleUntil([&] { return (dialog = FindDialog()) != nullptr; }), "Edit > Find opens the dialog")) {
        auto* findWhat = dynamic_cast<wxComboBox*>(wxWindow::FindWindowByName("FindWhat", dialog));
        if (findWhat) {
            FocusByClick(findWhat, wxPoint(findWhat->GetSize().x / 3, findWhat->GetSize().y / 2));
            Key('A', wxMOD_CONTROL);
            XdoType("sea", 12, 20);
        }
        Check(findWhat && SettleUntil([&] { return findWhat->GetValue() == "sea"; }), "\"sea\" is typed");
        Key(WXK_RETURN);
        Check(SettleUntil([&] { return !g_SearchHighlights.empty(); }), "Find marks a place");
        CSection* found = nullptr;
        for (unsigned i = 0; i < zGetNumWindows() && !found; ++i)
            if (CSection* w = Section(i); w && w->GetSelectedEntry() && !g_SearchHighlights.empty() &&
                                          g_SearchHighlights.front().node &&
                                          zGetNodeEntry(g_SearchHighlights.front().node, true) == w->GetSelectedEntry())
                found = w;
        Check(found && NextPage(found, [&] { found->RefreshPreview(); },
                                "String(Array.from(document.querySelectorAll('td.EntryStatus')).some(function(c){"
                                "var st=getComputedStyle(c);return st.borderRightColor=='rgb(0, 0, 255)'&&"
                                "st.borderBottomStyle=='solid';}))"),
              "the entry holding the find mark shows the find border in its status cell");
        Shot(frame, "preview-marks-find-hit.png");
        dialog->Close();
        SettleUntil([&] { return FindDialog() == nullptr; });
    }

    // The toolbar's Show whitespace: the page of bank 2 shows its spaces as middle dots, and as
    // spaces again when switched back.
    const wxString dots = "String(document.body.innerText.indexOf('saldaesel')>=0&&"
                          "document.body.innerText.indexOf('\\u00b7')>=0)";
    Check(NextPage(s, [&] { s->SetSelectedEntry(bank2, true); s->RefreshPreview(); },
                   "String(document.body.innerText.indexOf('saldaesel')>=0)") &&
              Script(view, dots) == "false",
          "with Show whitespace off, bank 2's page shows no whitespace marks");
    MenuCommand(frame, ID_FORMAT_SHOWWHITESPACE);
    Check(zGetOptions()->GetBool(L"/Preview", L"ShowWhitespace", false), "Show whitespace is switched on");
    Check(WaitFor([&] { return Script(view, dots) == "true"; }),
          "with Show whitespace on, the section preview shows spaces as middle dots");
    Shot(frame, "preview-marks-show-whitespace.png");
    MenuCommand(frame, ID_FORMAT_SHOWWHITESPACE);
    Check(!zGetOptions()->GetBool(L"/Preview", L"ShowWhitespace", false) &&
              WaitFor([&] { return Script(view, dots) == "false"; }),
          "switched off, the marks go");

    // The superuser switch that keeps timestamps: its notice at once, gone when switched back.
    zSetAdvancedAdministration(true);
    zcInterface* controller = zcInterfaceRegistry::FindNamedInterface("controller");
    const wxString notice = "String(document.body.innerText.indexOf('[SUPERUSER NO-UPDATE-TIMESTAMPS IS ON!]')>=0)";
    Check(controller && controller->ICallMethod("ToggleNoUpdateTimestamps", {}) &&
              WaitFor([&] { return Script(view, notice) == "true"; }),
          "ToggleNoUpdateTimestamps shows its notice at once");
    Shot(frame, "preview-marks-no-update-timestamps.png");
    Check(controller && controller->ICallMethod("ToggleNoUpdateTimestamps", {}) &&
              WaitFor([&] { return Script(view, notice) == "false"; }),
          "switched back, the notice goes");
    zSetAdvancedAdministration(false);

    // View > Fan-outs: an entry edited to share bank 1's first translation equivalent shows in
    // bank 1's fan-out block on the next page, and goes from it when edited back; the page between
    // (nothing changed) keeps it.
    if (!g_Options.m_bShowFanouts)
        MenuBarCommand(frame, ID_VIEW_FANOUTS);
    Check(g_Options.m_bShowFanouts, "View > Fan-outs is on");
    std::vector<std::wstring> shared;
    FindAllTEs(g_pDoc, language, bank1, shared);
    std::vector<zcEntry*> before;
    FindFanouts(g_pDoc, nullptr, bank1, before);
    zcEntry* other = nullptr;
    zcText* otherText = nullptr;
    const zcAttributeDesc desc = language->m_aTEDesc.empty() ? zcAttributeDesc() : language->m_aTEDesc.front();
    for (int i = 0; i < language->GetNumEntries() && !other && desc.attrID == 0; ++i) {
        zcEntry* e = language->GetEntry(i);
        zcNode* te = e->GetNthDescendantOfElementType(desc.elemID, 0);
        zcNode* text = te && te->GetNumChildren() == 1 ? te->GetChild(0) : nullptr;
        const std::wstring lemma = e->GetLemmaSign() ? e->GetLemmaSign() : L"";
        if (e != bank1 && e != bank2 && text && text->IsClass(NODE_TEXTNODE) && !lemma.empty() &&
            lemma.find_first_of(L"'\\") == std::wstring::npos && std::find(before.begin(), before.end(), e) == before.end()) {
            other = e;
            otherText = static_cast<zcText*>(text);
        }
    }
    if (Check(!shared.empty() && other, "bank 1 has a translation equivalent and another entry one to edit")) {
        const wxString lemma(other->GetLemmaSign());
        const wxString inBlock = "String(Array.from(document.querySelectorAll('table')).some(function(t){"
                                 "return t.style.borderTopColor=='blue'&&t.innerText.indexOf('" + lemma + "')>=0;}))";
        const std::wstring old = otherText->GetText();
        // Changed as the editor changes an entry: under the write lock, then the post-edit sequence.
        auto setText = [&](const std::wstring& text) {
            {
                zcDocumentWriteLock lock(g_pDoc);
                otherText->SetText(text);
            }
            zEntryHasChanged(other);
        };
        Check(NextPage(s, [&] { s->SetSelectedEntry(bank1, true); }, "String(" + inBlock + "=='false')"),
              "before the edit the entry is no fan-out of bank 1");
        Check(NextPage(s, [&] {
                  setText(shared.front());
                  s->RefreshPreview();
              }, inBlock),
              "edited to share bank 1's translation equivalent, the entry is in bank 1's fan-out block at once");
        Shot(frame, "preview-marks-fanout-after-edit.png");
        Check(NextPage(s, [&] { s->RefreshPreview(); }, inBlock), "the next page with nothing changed keeps it");
        Check(NextPage(s, [&] {
                  setText(old);
                  s->RefreshPreview();
              }, "String(" + inBlock + "=='false')"),
              "edited back, the entry has left bank 1's fan-out block");
    }
    Check(true, "the checks ran to their end");
}

class CMarksScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc, "the sample is open"))
            RunChecks(frame);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CMarksScenarioApp)
