// "Insert into Word (if open)" in the real editor on the sample, against a real headless
// LibreOffice Writer started by this program (its own pipe and profile copy), with the Word
// integration window opened from Tools > Word integration: a real right click on the selected
// entry's node in the tree, the item chosen in its text-command submenu; the Python driver reads
// the headword after the cursor in the Writer document. With the window closed, and then with
// LibreOffice ended, the same click shows its message once (answered with OK) and the document
// is unchanged.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/menu.h>

#include <string>

#include "../messages/dialogdriver.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/wordlink/wordwindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/liveoffice_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/officebridge/insertentry_ui.h"

namespace {
using namespace zdgui;

const wchar_t* const kItem = L"Insert into Word (if open)";

CDlgWord* Word()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* word = dynamic_cast<CDlgWord*>(w); word && !word->IsBeingDeleted())
            return word;
    return nullptr;
}

class CWordInsertApp : public CWithMenuWatch<CScenarioApp>
{
protected:
    // Chooses the item on the entry's node; the texts of the message boxes it brought.
    std::vector<wxString> ChooseInsert(CLemmaTree* tree, zcEntry* entry, const wxString& title, const std::string& when)
    {
        DialogDriver boxes([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
        CMenuChooser chooser(tree, title, kItem);
        RightClickNode(tree, entry);
        SettleUntil([&] { return chooser.m_bDone; });
        Check(chooser.m_nChosen != wxID_NONE, "a right click on the entry's node offers \"" + zToUTF8(kItem) + "\" " + when);
        SettleUntil([&] { return !boxes.m_aSeen.empty() && !TopModalDialog(); }, 100);
        Settle(20);
        Check(!TopModalDialog(), "no box is left open " + when);
        std::vector<wxString> texts = boxes.m_aTexts;
        for (wxString& t : texts)
            t.Replace("\n", " | ");
        return texts;
    }

    void RunSteps(CFrameWindow* frame) override
    {
        CSection* win = SectionShowing(0);
        if (!Check(frame && g_pDoc && win && win->GetTree(), "the sample is open in a section window with its tree"))
            return;
        zdtest::CLiveOffice office;
        if (!StartOfficeForEditor(office))
            return;
        const std::wstring original = L"Hello world";
        Check(office.Writer(original, 5), "the driver made a Writer document, the cursor after \"Hello\"");

        zcEntry* entry = nullptr;
        wxString title;
        if (!SelectInsertEntry(frame, win, entry, title))
            return;
        const std::wstring lemma = entry->GetLemmaSignL();
        CLemmaTree* tree = win->GetTree();
        const bool modifiedBefore = g_pDoc->IsDirty();

        // The window closed: the click says that inserting needs it, the document stays.
        {
            const std::vector<wxString> texts = ChooseInsert(tree, entry, title, "with the window closed");
            Check(texts.size() == 1 && texts[0].Contains("Inserting into a word processor needs Tools > Word integration"),
                  "one message says the window is needed: " + std::string(texts.empty() ? "" : texts[0].utf8_str()));
            Check(office.WriterText() == original, "the Writer document is unchanged");
        }

        // The window open, LibreOffice running: the headword lands after the cursor, nothing is shown.
        Check(MenuBarCommand(frame, ID_TOOLS_WORD_INTEGRATION), "Tools > Word integration is chosen");
        Check(WaitUntil([] { return Word() != nullptr && Word()->IsShownOnScreen(); }, "the Word window"),
              "the Word window opens");
        frame->Raise();
        {
            const std::vector<wxString> texts = ChooseInsert(tree, entry, title, "with the window open");
            const std::wstring expected = L"Hello" + lemma + L" world";
            std::wstring text;
            WaitFor([&] { return (text = office.WriterText()) == expected; }, 200);
            Check(text == expected, "the driver reads the headword after the cursor: \"" + zToUTF8(text) + "\"");
            Check(texts.empty(), "no message is shown");
        }

        // LibreOffice ended: the same click says why, once.
        office.KillOffice();
        {
            const std::vector<wxString> texts = ChooseInsert(tree, entry, title, "with LibreOffice ended");
            Check(texts.size() == 1 &&
                      texts[0].Contains("Inserting into a word processor is not available: no running LibreOffice Writer was found"),
                  "one message gives the reason: " + std::string(texts.empty() ? "" : texts[0].utf8_str()));
        }
        Check(g_pDoc->IsDirty() == modifiedBefore && entry->GetLemmaSignL() == lemma, "the dictionary is unchanged");
        office.Stop();
        Check(true, "the word-processor insert was checked");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CWordInsertApp);
