// The corpus program's list exports started for real (its own application object): the texts
// are added through the engine, then File > Export word N-grams: 2 and File > Save character list
// run through the menu bar, their save dialogs answered from outside by corpuscounts.sh (the path
// the scenario writes into "<work>/answer"); corpuscounts.sh compares the files with Python's.
// Last an export of word 5-grams over a large corpus is cancelled in its progress dialog (Escape
// pressed by corpuscounts.sh) and must write nothing.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/fakeopener.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

class CCorpusCountsScenarioApp : public CCorpusScenarioApp
{
private:
    void Answer(const fs::path& path)
    {
        const std::string title = zToUTF8(g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"));
        std::ofstream(m_Work / "answer.new") << path.string() << "\n" << title << "\nctrl+a\n";
        fs::rename(m_Work / "answer.new", m_Work / "answer");
    }

    // Adds the manifest's texts whose path starts with one of the prefixes, writing their
    // arguments for recount.py to `args` when given.
    size_t AddTexts(const std::vector<std::string>& prefixes, std::ofstream* args)
    {
        std::ifstream manifest(m_Work / "debian" / "manifest.tsv");
        size_t added = 0;
        for (std::string line; std::getline(manifest, line);) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            const std::string rel = line.substr(0, tab), encoding = line.substr(tab + 1);
            bool wanted = false;
            for (const std::string& p : prefixes)
                wanted = wanted || rel.rfind(p, 0) == 0;
            if (!wanted)
                continue;
            const fs::path path = m_Work / "debian" / rel;
            if (Corpus()->AddText(zFromUTF8(path.string()), zFromUTF8(rel), L"", false, L"", zFromUTF8(encoding))) {
                ++added;
                if (args)
                    *args << path.string() << "\n" << encoding << "\n";
            }
        }
        return added;
    }

    void Run()
    {
        m_Work = Env("ZD_SCENARIO_WORK");
        CFakeOpener opener;
        if (!Check(Frame() && Corpus(), "the main window and its corpus are up")) {
            Frame()->Close(true);
            return;
        }
        {
            std::ofstream args(m_Work / "texts.args");
            Check(AddTexts({"fortunes/de/", "fortunes/ru/", "handbook-text/", "encodings/tang300"}, &args) > 20,
                  "the German, Russian, Arabic, Persian and Chinese texts are in the corpus");
        }
        const fs::path bigrams = m_Work / "out" / "bigrams.txt";
        Answer(bigrams);
        Check(MenuBarCommand(Frame(), ID_CORPUS_OPEN + 16), "File > Export word N-grams: 2 ran");
        Check(fs::exists(bigrams), "the word bigrams were written where the save dialog said");
        WaitUntil([&] { return !opener.Opened().empty(); }, "the written list opened");
        Check(!opener.Opened().empty() && opener.Opened().back() == bigrams.string(),
              "the written list is opened with the desktop's program");

        const fs::path chars = m_Work / "out" / "characters.txt";
        Answer(chars);
        Check(MenuBarCommand(Frame(), ID_CORPUS_OPEN + 14), "File > Save character list ran");
        Check(fs::exists(chars), "the character list was written where the save dialog said");

        // A corpus large enough for its progress dialog to be seen: the dictionary text and every
        // other text after it. The script presses Escape on the dialog.
        AddTexts({"gcide/", "fortunes/en/", "fortunes/zh/", "reference/", "encodings/"}, nullptr);
        const fs::path cancelled = m_Work / "out" / "cancelled.txt";
        std::ofstream(m_Work / "cancel-wanted") << "1\n";
        Answer(cancelled);
        Check(MenuBarCommand(Frame(), ID_CORPUS_OPEN + 19), "File > Export word N-grams: 5 ran");
        Check(fs::exists(m_Work / "cancel-pressed"), "Escape was pressed in the progress dialog");
        Check(!fs::exists(cancelled), "a cancelled export writes no file");

        Check(true, "the checks ran to their end");
        zGetCorpusDocument()->SetDirty(false);
        Frame()->Close(true);
    }

    fs::path m_Work;
};

} // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CCorpusCountsScenarioApp)
