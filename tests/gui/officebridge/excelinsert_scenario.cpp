// "Insert into Excel (if open)" in the real editor on the sample, against a real headless
// LibreOffice Calc started by this program (its own pipe and profile copy): a real right click on
// the selected entry's node in the tree, the item chosen in its text-command submenu; the Python
// driver reads the headword in the Calc document's active cell. Then, with LibreOffice ended, the
// same click shows the reason once in a message box (answered with OK) and changes nothing.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/menu.h>

#include <string>

#include "../messages/dialogdriver.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/liveoffice_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/officebridge/insertentry_ui.h"

namespace {
using namespace zdgui;

const wchar_t* const kItem = L"Insert into Excel (if open)";

class CExcelInsertApp : public CWithMenuWatch<CScenarioApp>
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        CSection* win = SectionShowing(0);
        if (!Check(frame && g_pDoc && win && win->GetTree(), "the sample is open in a section window with its tree"))
            return;
        zdtest::CLiveOffice office;
        if (!StartOfficeForEditor(office))
            return;
        Check(office.Calc({{"B2", L"before"}, {"C3", L"other"}}, "B2"), "the driver made a Calc document, B2 active");

        zcEntry* entry = nullptr;
        wxString title;
        if (!SelectInsertEntry(frame, win, entry, title))
            return;
        const std::wstring lemma = entry->GetLemmaSignL();
        CLemmaTree* tree = win->GetTree();
        const bool modifiedBefore = g_pDoc->IsDirty();

        // LibreOffice running: the headword lands in the active cell, nothing is shown.
        {
            DialogDriver boxes([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
            CMenuChooser chooser(tree, title, kItem);
            RightClickNode(tree, entry);
            SettleUntil([&] { return chooser.m_bDone; });
            Check(chooser.m_nChosen != wxID_NONE, "a right click on the entry's node offers \"" + zToUTF8(kItem) +
                                                      "\" under \"" + std::string(title.utf8_str()) + "\"");
            std::wstring cell;
            WaitFor([&] { return (cell = office.Cell("B2")) == lemma; }, 200);
            Check(cell == lemma, "the driver reads the headword in the active cell B2: \"" + zToUTF8(cell) + "\"");
            Check(office.Cell("C3") == L"other", "the other cells are unchanged");
            Settle(10);
            Check(boxes.m_aSeen.empty(), "no message is shown");
        }

        // LibreOffice ended: the same click says why, once, and changes nothing.
        office.KillOffice();
        {
            DialogDriver boxes([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
            CMenuChooser chooser(tree, title, kItem);
            RightClickNode(tree, entry);
            SettleUntil([&] { return chooser.m_bDone; });
            Check(chooser.m_nChosen != wxID_NONE, "the item is chosen again with LibreOffice ended");
            SettleUntil([&] { return !boxes.m_aSeen.empty() && !TopModalDialog(); });
            Settle(20);
            Check(boxes.m_aSeen.size() == 1, "one message box came (" + std::to_string(boxes.m_aSeen.size()) + ")");
            wxString texts = boxes.m_aTexts.empty() ? wxString() : boxes.m_aTexts[0];
            texts.Replace("\n", " | ");
            Check(texts.Contains("Inserting into a spreadsheet is not available: no running LibreOffice Calc was found"),
                  "it gives the reason: " + std::string(texts.utf8_str()));
            Check(!TopModalDialog(), "the box was answered with OK");
        }
        Check(g_pDoc->IsDirty() == modifiedBefore && entry->GetLemmaSignL() == lemma,
              "the dictionary is unchanged");
        office.Stop();
        Check(true, "the spreadsheet insert was checked");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CExcelInsertApp);
