// The file selector control alone in a window of the corpus program started for real: the field's
// paths and its two events, Browse with the chooser answered from outside by fileselector.sh (one
// file, then every file of a folder), a Browse cancelled, the remembered folder and filter, and
// the source selector's row. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/controls/fileselector_ui.h"
#include "Shared/language/langselector_ui.h"
#include "corpus/shell/corpusframe_ui.h"
#include "platform/configstore.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/toolkitwindows_ui.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

class CFileSelectorScenarioApp : public CCorpusScenarioApp
{
private:
    // The path (and the keys after it) the shell driver types into the next chooser.
    void Answer(const fs::path& path, const char* after)
    {
        std::ofstream(m_Work / "answer.new") << path.string() << "\n" << m_sTitle << "\nctrl+l\n" << after << "\n";
        fs::rename(m_Work / "answer.new", m_Work / "answer");
    }
    std::string Field(CZDFileSelector* s) { return s->GetField()->GetValue().utf8_string(); }
    std::wstring Remembered(const std::wstring& group, const char* key)
    {
        g_pConfig->SetPath(group);
        const wxString v = g_pConfig->Read(key, wxString("(none)"));
        g_pConfig->SetPath("/");
        return v.ToStdWstring();
    }

    void Run() override
    {
        m_Work = Env("ZD_SCENARIO_WORK");
        m_sTitle = zToUTF8(g_LocEngine.FindTranslation("DLG_FILE_CHOOSE_A_FILE"));
        auto* frame = new wxFrame(nullptr, wxID_ANY, "File selector", wxPoint(20, 20), wxSize(700, 160));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* one = new CZDFileSelector(frame, "Text (*.txt)|*.txt|All (*.*)|*.*", "Corpus/Import\\Files", wxID_ANY,
                                        wxFD_OPEN | wxFD_MULTIPLE, "Files", "start.txt");
        auto* source = new CZDSourceSelector(frame, "All (*.*)|*.*", wxID_ANY, wxFD_OPEN, "English", "Source", "");
        sizer->Add(one, 0, wxEXPAND | wxALL, 4);
        sizer->Add(source, 0, wxEXPAND | wxALL, 4);
        frame->SetSizer(sizer);
        frame->Show();
        Settle(10);

        // The events, with the selector as their second argument.
        std::vector<std::string> seen;
        Evt_FileSelector_Changed.AddHandler(this, [&](zcEvent*, void* a, void* b) {
            seen.push_back(std::string("changed") + (a ? "+a" : "") + (b == one ? "" : "?"));
        });
        Evt_FileSelector_Emptied.AddHandler(this, [&](zcEvent*, void*, void* b) {
            seen.push_back(std::string("emptied") + (b == one ? "" : "?"));
        });
        Check(Field(one) == "start.txt" && one->GetNumFiles() == 1 && one->GetFileName(0) == L"start.txt",
              "the initial path is the field's one file");
        one->SetFileName("a.txt;b.txt");
        Check(one->GetNumFiles() == 2 && one->GetFileName(1) == L"b.txt", "\"a.txt;b.txt\": two files, b.txt second");
        one->SetFileName("");
        Check(one->GetNumFiles() == 1 && one->GetFileName(0).empty(), "an empty field: one empty path");
        Check(seen == std::vector<std::string>{"changed", "emptied"}, "a change and an emptying announced: " +
                                                                          std::to_string(seen.size()) + " events");
        Check(one->GetSettingsGroup() == L"/UserInterface/FileSelectors/Corpus_Import_Files",
              "\"Corpus/Import\\Files\" is remembered in Corpus_Import_Files");

        // Browse: one file chosen.
        seen.clear();
        const fs::path texts = m_Work / "texts";
        Answer(texts / "one.txt", "");
        ClickCentre(one->GetBrowseButton());
        Check(SettleUntil([&] { return Field(one) == (texts / "one.txt").string(); }, 3000),
              "Browse: the chosen file is in the field: " + Field(one));
        Check(seen == std::vector<std::string>{"changed"}, "and announced once");
        Check(Remembered(one->GetSettingsGroup(), "LastPath") == (texts.wstring() + L"/") &&
                  Remembered(one->GetSettingsGroup(), "LastExtension") == L"0",
              "its folder and filter are remembered");

        // Browse cancelled: nothing changes, the working folder is as before.
        const wxString cwd = wxGetCwd();
        bool chooser = false;
        wxTimer answer;
        answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (void* dialog = ShownToolkitWindow(m_sTitle)) {
                chooser = true;
                answer.Stop();
                using fnResponse = void (*)(void*, int);
                if (auto respond = reinterpret_cast<fnResponse>(dlsym(RTLD_DEFAULT, "gtk_dialog_response")))
                    respond(dialog, -6);  // Cancel
            }
        });
        answer.Start(100);
        ClickCentre(one->GetBrowseButton());
        SettleUntil([&] { return chooser && !ShownToolkitWindow(m_sTitle); }, 3000);
        answer.Stop();
        Check(chooser && Field(one) == (texts / "one.txt").string() && seen.size() == 1 && wxGetCwd() == cwd,
              "a cancelled Browse changes nothing");

        // Browse with every file of the folder chosen: all of them, joined with ";".
        Answer(texts.string() + "/", "click ctrl+a Return");
        ClickCentre(one->GetBrowseButton());
        Check(SettleUntil([&] { return one->GetNumFiles() == 2; }, 3000), "Browse: both files chosen: " + Field(one));
        std::vector<std::wstring> names{one->GetFileName(0), one->GetFileName(1)};
        std::sort(names.begin(), names.end());
        Check(names == std::vector<std::wstring>{(texts / "one.txt").wstring(), (texts / "two.txt").wstring()},
              "the field holds the two paths");

        // The source selector: its language choice in front of the row, remembered as SourceText.
        Check(source->GetSettingsGroup() == L"/UserInterface/FileSelectors/SourceText" &&
                  source->GetLanguageSelector() &&
                  source->GetLanguageSelector()->GetPosition().x < source->GetField()->GetPosition().x,
              "the source selector: the language first, then the field");

        Evt_FileSelector_Changed.RemoveHandler(this);
        Evt_FileSelector_Emptied.RemoveHandler(this);
        frame->Destroy();
        Check(true, "the checks ran to their end");
        Frame()->Close(true);
    }

    fs::path m_Work;
    std::string m_sTitle;
};

} // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CFileSelectorScenarioApp)
