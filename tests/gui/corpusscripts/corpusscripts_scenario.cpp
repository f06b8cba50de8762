// Tools > Lua of the corpus program through the real menu and the desktop's file chooser
// (corpusscripts.sh answers it): a script's answer built from the controller and the corpus
// document, a script's change of the corpus reaching the program, and a failing wrapper call shown
// with the script's line; and the scripts a document carries waiting for the user's trust, asked
// with the editor's question. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "quendle/loc/locengine.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/document.h"
#include "quendle/runtime/properties.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace fs = std::filesystem;

namespace
{
using namespace zdgui;

class CCorpusScriptsScenarioApp : public CWithMenuWatch<CCorpusScenarioApp>
{
private:
    using Step = CStepDriver::Step;

    std::string Tr(const char* key) { return wxString(g_LocEngine.FindTranslation(key)).utf8_string(); }

    // The next file chooser is answered with `path` by the shell driver.
    void Answer(const fs::path& path)
    {
        std::ofstream(m_Work / "answer.new") << path.string() << "\n\nctrl+l\n";
        fs::rename(m_Work / "answer.new", m_Work / "answer");
    }

    // A step that clicks OK on the message box titled `title` and keeps its text.
    Step Box(const std::string& title, std::string& text)
    {
        return [title, &text] {
            wxDialog* d = TopModal();
            if (!d || !d->IsShownOnScreen() || d->GetTitle().utf8_string() != title)
                return false;
            text.clear();
            for (wxWindow* child : d->GetChildren())
                if (!wxDynamicCast(child, wxButton))
                    text += child->GetLabel().utf8_string() + "\n";
            ClickCentreNoWait(ButtonOf(d, wxID_OK));
            return true;
        };
    }

    // Tools > Lua (the first Tools row) with the script, answering the box it shows.
    std::string RunScript(const std::string& name, const std::string& script, const std::string& title)
    {
        const fs::path path = m_Work / name;
        std::ofstream(path) << script;
        Answer(path);
        std::string text;
        CStepDriver driver({Box(title, text)});
        Check(MenuBarCommand(Frame(), ID_CORPUS_PLUGIN_FIRST + 0), name + ": Tools > Lua ran");
        SettleUntil([&] { return driver.Finished(); }, 400);
        Check(driver.Finished(), name + ": its box was shown and answered");
        return text;
    }

    // A step that answers the trust question with the button `id` and keeps its text.
    Step Trust(wxWindowID id, std::string& text)
    {
        return [this, id, &text] {
            wxDialog* d = TopModal();
            if (!d || !d->IsShownOnScreen() || d->GetTitle().utf8_string() != Tr("MESSAGETITLE_CONFIRM"))
                return false;
            text.clear();
            for (wxWindow* child : d->GetChildren())
                if (!wxDynamicCast(child, wxButton))
                    text += child->GetLabel().utf8_string() + "\n";
            ClickCentreNoWait(ButtonOf(d, id));
            return true;
        };
    }

    // Runs a script of `doc` as every runner of document scripts does, answering the question
    // that may come with `id` (0: a question fails the check).
    int RunDocumentScript(zcDocument& doc, wxWindowID id, std::string& asked, std::wstring& result)
    {
        asked.clear();
        bool unexpected = false;
        Step step = id ? Trust(id, asked) : Step([&unexpected] {
            if (wxDialog* d = TopModal(); d && d->IsShownOnScreen()) {
                unexpected = true;
                ClickCentreNoWait(ButtonOf(d, wxID_NO));
            }
            return true;
        });
        CStepDriver driver({step});
        const int rc = zLuaRunDocumentScriptFromString(&doc, L"function main() return 'ran' end", result);
        SettleUntil([&] { return driver.Finished(); }, 400);
        Check(!unexpected, "no question came where none was due");
        return rc;
    }

    void TrustQuestion()
    {
        zcDocument refused;
        refused.CreateDoc(L"Zedra");
        refused.GetProperties()->SetString(L"Lua", L"OnDocumentOpen", L"function main() return 'opened' end");
        std::string asked;
        std::wstring result;
        int rc = RunDocumentScript(refused, wxID_NO, asked, result);
        Check(asked.find("This document carries scripts") != std::string::npos &&
                  asked.find("OnDocumentOpen") != std::string::npos,
              "the document's scripts were shown in the trust question: " + asked);
        Check(rc == zLUA_ERROR_NOTTRUSTED && result != L"ran", "answered No, the document's script did not run");
        // The refusal holds for the rest of the run: nothing is asked again, nothing runs.
        rc = RunDocumentScript(refused, 0, asked, result);
        Check(rc == zLUA_ERROR_NOTTRUSTED && result != L"ran", "the refused document's script did not run later");

        zcDocument trusted;
        trusted.CreateDoc(L"Zedra");
        trusted.GetProperties()->SetString(L"Lua", L"OnDocumentClose", L"function main() return 'closed' end");
        rc = RunDocumentScript(trusted, wxID_YES, asked, result);
        Check(asked.find("OnDocumentClose") != std::string::npos, "a second document was asked about: " + asked);
        Check(rc == zLUA_OK && result == L"ran", "answered Yes, its script ran");
    }

    void Run()
    {
        m_Work = Env("ZD_SCENARIO_WORK");
        SetSettleRunsQueuedCalls(true);
        Check(Frame() && Corpus() && Corpus()->GetNumTexts() == 3, "the corpus file of three texts opened");
        if (Frame() && Corpus()) {
            std::string text = RunScript("count.lua",
                                         "function main()\n"
                                         "  local c = zController():GetCurrentCorpus()\n"
                                         "  return string.format('Texts: %d, one document: %s', c:GetNumTexts(),\n"
                                         "    tostring(zController():GetModel() == zGetCorpusDocument()))\n"
                                         "end\n",
                                         Tr("MESSAGETITLE_INFO"));
            Check(text.find("Texts: 3, one document: true") != std::string::npos,
                  "the script's answer came from the controller and the document: " + text);

            text = RunScript("remove.lua",
                             "function main()\n"
                             "  local c = zGetCorpusDocument():GetCorpus()\n"
                             "  c:RemoveTextByIndex(0)\n"
                             "  return string.format('Left: %d', c:GetNumTexts())\n"
                             "end\n",
                             Tr("MESSAGETITLE_INFO"));
            Check(text.find("Left: 2") != std::string::npos, "the script removed a text: " + text);
            Check(Corpus()->GetNumTexts() == 2, "the program's corpus holds two texts");
            Check(zGetCorpusDocument()->IsDirty(), "the corpus document is marked changed");

            text = RunScript("bad.lua",
                             "function main()\n"
                             "  zGetCorpusDocument():SetDirty(1)\n"
                             "end\n",
                             Tr("MESSAGETITLE_WARNING"));
            Check(text.find("bad.lua:2:") != std::string::npos &&
                      text.find("error in function 'SetDirty'.") != std::string::npos,
                  "the wrapper's error is shown with the script's line: " + text);
            Check(zGetCorpusDocument()->IsDirty(), "the failed call changed nothing");
            TrustQuestion();
        }
        Check(true, "the checks ran to their end");
        if (Frame())
            Frame()->Close(true);
    }

    fs::path m_Work;
};
}  // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CCorpusScriptsScenarioApp);
