// The corpus program's main window started for real (its own application object), driven
// through its menu bar commands with the questions answered by real clicks and the file chooser
// answered from outside by corpusframe.sh (the path the scenario writes into "<work>/answer").
// Started under the converter's name it checks the converter's menus only.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/about/about_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/options/options.h"
#include "corpus/base/convertermode.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/base/tool_ui.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusfile.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/shell/toolbar_ui.h"
#include "platform/configstore.h"
#include "quendle/base/globals.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/toolkitwindows_ui.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

// The ids of the corpus toolbar's tools and controls in order, separators left out.
std::vector<int> ToolIds(wxToolBar* bar)
{
    std::vector<int> ids;
    for (size_t i = 0; bar && i < bar->GetToolsCount(); ++i)
        if (const wxToolBarToolBase* tool = bar->GetToolByPos(int(i)); tool && !tool->IsSeparator())
            ids.push_back(tool->GetId());
    return ids;
}

// The ids of a menu's items in order, 0 for a separator.
std::vector<int> Ids(wxMenu* menu)
{
    std::vector<int> ids;
    for (wxMenuItem* item : menu->GetMenuItems())
        ids.push_back(item->IsSeparator() ? 0 : item->GetId());
    return ids;
}

std::string Text(const std::wstring& s)
{
    return zToUTF8(s);
}

class CCorpusFrameScenarioApp : public CCorpusScenarioApp
{
private:
    bool Dirty() { return zGetCorpusDocument()->IsDirty(); }
    std::string Title() { return Frame()->GetTitle().ToStdString(); }
    bool Command(int id) { return MenuBarCommand(Frame(), id); }
    static bool Modal() { return ModalOfType<wxDialog>() != nullptr; }

    // Runs the command with the next question (or message) answered by a click on `button`;
    // returns the texts of the boxes that came up.
    std::vector<wxString> Answered(int id, wxWindowID button)
    {
        bool clicked = false;
        DialogDriver driver([&](wxDialog* d) {
            clicked = true;
            ClickWindow(ButtonOf(d, button));
        });
        Check(Command(id), "command " + std::to_string(id) + " is on the menu bar and ran");
        SettleUntil([&] { return !Modal(); }, 300);
        Check(clicked, "the box of command " + std::to_string(id) + " was answered");
        return driver.m_aTexts;
    }
    void Answer(const fs::path& path, const std::wstring& title, const char* key)
    {
        std::ofstream(m_Work / "answer.new") << path.string() << "\n" << Text(title) << "\n" << key << "\n";
        fs::rename(m_Work / "answer.new", m_Work / "answer");
    }
    // The texts list measures every text in the background; a file saved before all figures are in
    // is measured again, and so changed, when it is opened. Waits until every text has them.
    bool WaitForFigures()
    {
        return WaitUntil(
            [&] {
                for (size_t i = 0; i < Corpus()->GetNumTexts(); ++i)
                    if (!zGetCorpusDocument()->GetCachedStats(Corpus()->GetText(i)->GetFilename()).HasStats())
                        return false;
                return true;
            },
            "every text's figures measured", 6000);
    }
    std::vector<std::wstring> Filenames()
    {
        std::vector<std::wstring> names;
        for (size_t i = 0; i < Corpus()->GetNumTexts(); ++i)
            names.push_back(Corpus()->GetText(i)->GetFilename());
        return names;
    }

    void Run()
    {
        m_Work = Env("ZD_SCENARIO_WORK");
        m_sShots = Env("ZD_SCENARIO_SHOTS");
        Check(Frame() && Corpus(), "the main window and its corpus are up");
        if (g_bConverterMode)
            ConverterMenus();
        else {
            Menus();
            Files();
            CancelledSave();
            CancelledLoad();
            Window();
        }
        Check(true, "the checks ran to their end");
        if (Frame() && !g_bConverterMode) {
            // A close that cannot be refused, with a change open: kept in the autosave file,
            // which the converter run reads.
            Frame()->DoOpen((m_Work / "first.zdcorpus").wstring());
            Corpus()->AddText((m_Work / "forced.txt").wstring(), L"forced", L"", false);
            Frame()->CloseApplication();
        } else if (Frame()) {
            Frame()->Close(true);
        }
    }

    void Menus()
    {
        wxMenuBar* bar = Frame()->GetMenuBar();
        Check(bar && bar->GetMenuCount() == 5, "five menus: File, View, Tools, Window, Help");
        const std::vector<int> file = {26002, 26022, 0,     26003, 26004, 26005, 0,     26006, 26007, 26008,
                                       26009, 26010, 0,     26011, 26012, 26013, 26014, 0,     26015, 26016,
                                       26017, 26018, 26019, 26020, 26021, 0,     wxID_EXIT};
        Check(Ids(bar->GetMenu(0)) == file, "File holds its items in order");
        Check(Ids(bar->GetMenu(1)) == std::vector<int>({26039, 26040, 26041}), "View holds the three zoom items");
        Check(Ids(bar->GetMenu(2)) == std::vector<int>({26042, 0, 26043, 0, 26044, 26045, 26046, 26047, 26048, 26049, 26050, 0, 26084,
                                                        26085, 0, wxID_PREFERENCES}),
              "Tools: Sorting, Character, the program's seven tools, Wordlist, Web Crawler, Options (no stress items "
              "without stress tests)");
        Check(bar->IsEnabled(26042), "Sorting is enabled outside converter mode");
        Check(Ids(bar->GetMenu(3)) == std::vector<int>({26076, 26077, 0, 26078}), "Window holds its items");
        Check(bar->FindItem(26078)->IsCheckable(), "Always on top is a check item");
        Check(Ids(bar->GetMenu(4)) == std::vector<int>({26079, 0, 26080, 26082, 0, 26083, 0, wxID_ABOUT}),
              "Help starts with the user guide");
        Check(ToolIds(Frame()->GetCorpusToolbar()) ==
                  std::vector<int>({6199, 26042, wxID_PREFERENCES, 26043, 26079, 26039, 26040, 26041, 6200, 26084,
                                    26085, 26089, 26090}),
              "the toolbar: search box, Sorting, Options, Character info, User Guide, zoom, Sample, Wordlist, "
              "Web Crawler, Auto Word search and its box");
        ShotOfWindow(Frame(), m_sShots, "corpus-frame.png");
    }

    void ConverterMenus()
    {
        wxMenuBar* bar = Frame()->GetMenuBar();
        Check(Ids(bar->GetMenu(2)) ==
                  std::vector<int>({26042, 0, 26043, 0, 26044, 26045, 26046, 26047, 26048, 26049, 26050, 0, wxID_PREFERENCES}),
              "converter: Tools has no Wordlist, Web Crawler or stress items");
        Check(!bar->IsEnabled(26042), "converter: Sorting is disabled");
        Check(Ids(bar->GetMenu(4)).front() == 26080, "converter: Help starts with the web site");
        Check(Title().rfind("zdConvert", 0) == 0, "converter: the title names the converter");
        // Started with a corpus file made by make_corpus_file on its command line.
        const std::string made = Env("ZD_SCENARIO_MADE");
        const std::string count = Env("ZD_SCENARIO_MADE_TEXTS");
        Check(!made.empty() && Frame()->GetDocumentFilename() == zFromUTF8(made) &&
                  std::to_string(Corpus()->GetNumTexts()) == count,
              "the corpus file on the command line opened with its " + count + " texts");
        // The file carries no figures for its texts: measuring them is an unsaved change.
        Check(Dirty() && Title() == "zdConvert - " + made + " *", "its name is in the title, marked unsaved");
        // The first run ended with a change open and a close that could not be refused.
        std::vector<zsCorpusFileText> back;
        std::wstring err;
        Check(zReadCorpusFile((m_Work / "first.autosave.zdcorpus").wstring(), back, err) == zeCorpusRead::Ok &&
                  !back.empty() && back.back().sName == L"forced",
              "a forced close kept the unsaved corpus in its autosave file");
        Check(ToolIds(Frame()->GetCorpusToolbar()) ==
                  std::vector<int>({6199, wxID_PREFERENCES, 26043, 26039, 26040, 26041}) &&
                  !Frame()->GetCorpusToolbar()->GetSampleControl(),
              "converter: the toolbar holds only the search box, Options, Character info and the zoom tools");
        ShotOfWindow(Frame(), m_sShots, "converter-frame.png");
    }

    void Files()
    {
        Check(!Dirty() && Title() == Text(g_sAppName), "untitled and clean: the title is the name alone");
        // The Debian texts, added through the engine.
        std::ifstream manifest(m_Work / "debian" / "manifest.tsv");
        std::vector<std::wstring> added;
        for (std::string line; std::getline(manifest, line);) {
            const std::string rel = line.substr(0, line.find('\t'));
            const std::wstring path = (m_Work / "debian" / rel).wstring();
            if (Corpus()->AddText(path, fs::path(rel).filename().wstring(), L"", false, L"",
                                  zFromUTF8(line.substr(line.find('\t') + 1))))
                added.push_back(path);
        }
        Check(added.size() >= 5, "the Debian fixture's texts were added (" + std::to_string(added.size()) + ")");
        Check(Dirty() && Title() == Text(g_sAppName) + " *", "added texts mark the title with \" *\"");

        // File > Save As, the chooser answered from outside.
        WaitForFigures();
        const fs::path a = m_Work / "first.zdcorpus";
        Answer(a, g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"), "ctrl+a");
        Check(Command(ID_CORPUS_SAVEAS), "File > Save As ran");
        SettleUntil([&] { return !Modal() && fs::exists(a); }, 300);
        Check(fs::exists(a), "the corpus file was written");
        Check(!Dirty() && Frame()->GetDocumentFilename() == a.wstring(), "saved: clean, named by its file");
        Check(Title() == Text(g_sAppName) + " - " + a.string(), "the title names the file");
        std::vector<zsCorpusFileText> back;
        std::wstring err;
        Check(zReadCorpusFile(a.wstring(), back, err) == zeCorpusRead::Ok && back.size() == added.size(),
              "the saved file holds every text");

        // A change, then File > Close: Cancel keeps everything.
        const std::wstring extra = (m_Work / "extra.txt").wstring();
        std::ofstream(m_Work / "extra.txt") << "An extra text.\n";
        Corpus()->AddText(extra, L"extra", L"", false);
        Check(Dirty() && Title() == Text(g_sAppName) + " - " + a.string() + " *", "a change marks \" *\"");
        Answered(ID_CORPUS_CLOSE, wxID_CANCEL);
        Check(Dirty() && Corpus()->GetNumTexts() == added.size() + 1 && Frame()->GetDocumentFilename() == a.wstring(),
              "Close, Cancel: texts, file name and mark stay");
        // No discards.
        Answered(ID_CORPUS_CLOSE, wxID_NO);
        Check(!Dirty() && Corpus()->GetNumTexts() == 0 && Frame()->GetDocumentFilename().empty(),
              "Close, No: an empty untitled clean corpus");
        Check(Frame()->GetNotebook()->GetPageCount() == 1, "a new configuration tab after closing");
        Check(Title() == Text(g_sAppName), "the title is the name alone again");
        Check(zReadCorpusFile(a.wstring(), back = {}, err) == zeCorpusRead::Ok && back.size() == added.size(),
              "No left the saved file as it was");

        // Reopened from File's recent list, texts in order.
        wxMenu* recent = Frame()->GetMenuBar()->FindItem(ID_CORPUS_RECENT)->GetSubMenu();
        Check(recent->FindItemByPosition(0)->GetHelp().EndsWith(wxString(a.wstring())),
              "the saved file heads the recent list");
        Check(Command(26023), "File > recent file 1 ran");
        Check(Filenames() == added && Frame()->GetDocumentFilename() == a.wstring() && !Dirty(),
              "reopened from the recent list with its texts in order");

        // Yes saves.
        Corpus()->AddText(extra, L"extra", L"", false);
        WaitForFigures();
        Answered(ID_CORPUS_CLOSE, wxID_YES);
        Check(!Dirty() && Corpus()->GetNumTexts() == 0, "Close, Yes: saved, then closed");
        Check(zReadCorpusFile(a.wstring(), back = {}, err) == zeCorpusRead::Ok && back.size() == added.size() + 1 &&
                  back.back().sFilename == extra,
              "Yes saved the change into the file");

        // A second file in the list, deleted meanwhile: choosing it says why and drops it.
        const fs::path b = m_Work / "second.zdcorpus";
        Check(zWriteCorpusFile(b.wstring(), zCorpusTemplatePath(), {back.front()}, err), "a second corpus file");
        Check(Frame()->DoOpen(b.wstring()), "the second file opened");
        Check(Frame()->GetMRU().GetCount() == 2 && Frame()->GetMRU().GetFile(0) == b.wstring(), "it heads the list");
        Check(Command(ID_CORPUS_CLOSE) && !Modal() && Corpus()->GetNumTexts() == 0, "a clean corpus closes unasked");
        fs::remove(b);
        const std::vector<wxString> texts = Answered(26023, wxID_OK);
        Check(!texts.empty() && texts.front().Contains(wxString(b.wstring())), "the message names the missing file");
        Check(Frame()->GetMRU().GetCount() == 1 && Frame()->GetMRU().GetFile(0) == a.wstring(),
              "the deleted file left the list; the next moved up");
        Check(recent->GetMenuItemCount() >= 1 && recent->FindItemByPosition(0)->GetId() == 26023 &&
                  recent->FindItemByPosition(0)->GetHelp().EndsWith(wxString(a.wstring())),
              "the submenu shows the remaining file first");

        // A corpus file dropped on the window while changes are open: asked, then opened.
        Corpus()->AddText(extra, L"extra", L"", false);
        {
            bool clicked = false;
            DialogDriver driver([&](wxDialog* d) {
                clicked = true;
                ClickWindow(ButtonOf(d, wxID_NO));
            });
            auto* files = new wxString[1];
            files[0] = wxString(a.wstring());
            wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
            Frame()->GetEventHandler()->ProcessEvent(drop);
            SettleUntil([&] { return !Modal(); }, 300);
            Check(clicked, "the dropped file asked about the unsaved change");
        }
        Check(Frame()->GetDocumentFilename() == a.wstring() && Corpus()->GetNumTexts() == added.size() + 1 && !Dirty(),
              "the dropped file replaced the open corpus");

        // A dropped text file is not a corpus: said, and the open corpus stays.
        {
            bool clicked = false;
            std::vector<wxString> texts;
            {
                DialogDriver driver([&](wxDialog* d) {
                    clicked = true;
                    ClickWindow(ButtonOf(d, wxID_OK));
                });
                auto* files = new wxString[1];
                files[0] = wxString(extra);
                wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
                Frame()->GetEventHandler()->ProcessEvent(drop);
                SettleUntil([&] { return !Modal(); }, 300);
                texts = driver.m_aTexts;
            }
            Check(clicked && !texts.empty() && texts.front().Contains("not available in this version"),
                  "a dropped text file is told not to open");
            Check(Frame()->GetDocumentFilename() == a.wstring() && Corpus()->GetNumTexts() == added.size() + 1,
                  "the open corpus stays");
        }

        // Unattended, nobody is asked: a dirty corpus goes to its autosave file, then closes.
        Corpus()->AddText((m_Work / "unattended.txt").wstring(), L"unattended", L"", false);
        const fs::path autosave = m_Work / "first.autosave.zdcorpus";
        zApp()->SetNoUserInteraction(true);
        Check(Command(ID_CORPUS_CLOSE) && !Modal() && Corpus()->GetNumTexts() == 0, "unattended: closed unasked");
        zApp()->SetNoUserInteraction(false);
        Check(zReadCorpusFile(autosave.wstring(), back = {}, err) == zeCorpusRead::Ok &&
                  back.size() == added.size() + 2 && back.back().sName == L"unattended",
              "unattended: the unsaved corpus is whole in " + autosave.filename().string());
        fs::remove(autosave);
        Check(Frame()->DoOpen(a.wstring()) && Corpus()->GetNumTexts() == added.size() + 1, "the file opened again");
    }

    static std::string Bytes(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Asks corpusframe.sh to press Escape on the window titled `title` once it shows (again while
    // it stays up); the request goes when the window is gone.
    void EscapeOn(const std::wstring& title)
    {
        std::ofstream(m_Work / "escape.new") << Text(title) << "\n";
        fs::rename(m_Work / "escape.new", m_Work / "escape");
    }
    bool EscapePressed()
    {
        return WaitUntil([&] { return !fs::exists(m_Work / "escape"); }, "Escape pressed on the window and the window gone");
    }

    // File > Save As with its chooser cancelled, by Escape on the chooser and by the chooser's
    // Cancel response: nothing is written and nothing lost; the corpus keeps its texts, its file
    // name and its unsaved mark.
    void CancelledSave()
    {
        const fs::path a = m_Work / "first.zdcorpus";
        Check(Frame()->GetDocumentFilename() == a.wstring(), "the saved corpus is open");
        const std::string before = Bytes(a);
        std::ofstream(m_Work / "kept.txt") << "A text kept through a cancelled save.\n";
        Corpus()->AddText((m_Work / "kept.txt").wstring(), L"kept", L"", false);
        const size_t texts = Corpus()->GetNumTexts();
        const std::string title = Title();
        auto files = [&] {
            std::vector<fs::path> out;
            for (const auto& e : fs::directory_iterator(m_Work))
                out.push_back(e.path());
            std::sort(out.begin(), out.end());
            return out;
        };
        const std::wstring chooserTitle = g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE");
        for (const bool escape : {true, false}) {
            const std::string way = escape ? "Escape on the save chooser" : "the save chooser's Cancel";
            // The chooser answered from outside with Escape, or with its own Cancel response as its
            // Cancel button gives it (the toolkit's functions reached by name). Escape is asked for
            // once the chooser is seen here: asked for earlier, on a busy machine the key can close
            // the chooser before its modal loop has run a single timer tick.
            bool chooser = false;
            wxTimer answer;
            answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                if (void* dialog = ShownToolkitWindow(Text(chooserTitle))) {
                    if (escape) {
                        if (!chooser)
                            EscapeOn(chooserTitle);
                        chooser = true;
                        return;
                    }
                    chooser = true;
                    answer.Stop();
                    using fnResponse = void (*)(void*, int);
                    if (auto respond = reinterpret_cast<fnResponse>(dlsym(RTLD_DEFAULT, "gtk_dialog_response")))
                        respond(dialog, -6);  // Cancel
                }
            });
            answer.Start(100);
            const std::vector<fs::path> listed = files();
            Check(Command(ID_CORPUS_SAVEAS), way + ": File > Save As ran");
            answer.Stop();
            Check(chooser && !Modal() && (!escape || EscapePressed()), way + ": the chooser came up and was cancelled");
            Check(Dirty() && Title() == title && Frame()->GetDocumentFilename() == a.wstring(),
                  way + ": the corpus keeps its file name and unsaved mark: " + Title());
            Check(Corpus()->GetNumTexts() == texts && Corpus()->GetText(texts - 1)->GetName() == L"kept",
                  way + ": every text stays, the unsaved one too");
            Check(Bytes(a) == before && files() == listed, way + ": nothing was written: the file is as it was, no other file");
        }
        // Saved at last, the change is in the file (with the new text's figures).
        WaitForFigures();
        Check(Command(ID_CORPUS_SAVE) && !Dirty(), "File > Save then saves it");
        std::vector<zsCorpusFileText> back;
        std::wstring err;
        Check(zReadCorpusFile(a.wstring(), back, err) == zeCorpusRead::Ok && back.size() == texts &&
                  back.back().sName == L"kept",
              "the file holds the kept text");
    }

    // Asks corpusframe.sh for a click on the Cancel button of the progress dialog once it is on
    // screen ("<work>/click" holding the button's middle on the screen). The load runs on the GUI
    // thread and lets only input and drawing events through while it goes on, so the button is
    // looked for from the event filter as the dialog's own events pass.
    class CProgressCancelClick : public wxEventFilter
    {
    public:
        explicit CProgressCancelClick(const fs::path& work) : m_Work(work) { wxEvtHandler::AddFilter(this); }
        ~CProgressCancelClick() override { wxEvtHandler::RemoveFilter(this); }
        bool m_bAsked = false;
        int FilterEvent(wxEvent&) override
        {
            if (m_bAsked)
                return Event_Skip;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* progress = dynamic_cast<wxGenericProgressDialog*>(w); progress && progress->IsShownOnScreen())
                    if (wxWindow* cancel = progress->FindWindow(wxID_CANCEL); cancel && cancel->IsShownOnScreen()) {
                        m_bAsked = true;
                        const wxPoint middle = cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2;
                        std::ofstream(m_Work / "click.new") << middle.x << " " << middle.y << "\n";
                        fs::rename(m_Work / "click.new", m_Work / "click");
                    }
            return Event_Skip;
        }

    private:
        fs::path m_Work;
    };

    // A corpus of many texts opened and its progress dialog cancelled, by Escape (pressed by
    // corpusframe.sh on the dialog) and by a click on its Cancel button: an empty untitled clean
    // corpus, no file changed, the window usable again.
    void CancelledLoad()
    {
        const fs::path a = m_Work / "first.zdcorpus", big = m_Work / "big.zdcorpus";
        std::vector<zsCorpusFileText> many(200000);
        for (size_t i = 0; i < many.size(); ++i) {
            many[i].sFilename = (m_Work / "big" / ("t" + std::to_string(i) + ".txt")).wstring();
            many[i].sName = L"t" + std::to_wstring(i);
        }
        std::wstring err;
        Check(zWriteCorpusFile(big.wstring(), zCorpusTemplatePath(), many, err), "a corpus file of 200,000 texts");
        const std::string first = Bytes(a), written = Bytes(big);
        const std::wstring wait = g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT");
        for (const bool escape : {true, false}) {
            const std::string way = escape ? "Escape on the load's progress" : "the load's progress Cancel button";
            Check(!Dirty(), way + ": the open corpus is saved");
            // As File > Open does: the open corpus closed (it is clean: unasked), then the file read.
            Check(Command(ID_CORPUS_CLOSE) && !Modal() && Corpus()->GetNumTexts() == 0, way + ": the saved corpus closed");
            if (escape) {
                EscapeOn(wait);
                Frame()->DoOpen(big.wstring());
                Check(EscapePressed(), way + ": the progress dialog came up and Escape was pressed on it");
            } else {
                CProgressCancelClick click(m_Work);
                Frame()->DoOpen(big.wstring());
                Check(click.m_bAsked && WaitUntil([&] { return !fs::exists(m_Work / "click"); }, "the click on Cancel"),
                      way + ": the progress dialog came up and its Cancel button was clicked");
            }
            Check(Corpus()->GetNumTexts() == 0 && Frame()->GetDocumentFilename().empty() && !Dirty(),
                  way + ": the cancelled load leaves an empty untitled clean corpus (" +
                      std::to_string(Corpus()->GetNumTexts()) + " texts, file \"" + Text(Frame()->GetDocumentFilename()) +
                      "\", " + (Dirty() ? "dirty" : "clean") + ")");
            Check(Title() == Text(g_sAppName) && Frame()->GetNotebook()->GetPageCount() == 1,
                  way + ": the title is the name alone, the configuration tab alone: " + Title() + ", " +
                      std::to_string(Frame()->GetNotebook()->GetPageCount()) + " tabs");
            Check(Bytes(big) == written && Bytes(a) == first, way + ": no corpus file changed");
            Check(SettleUntil([&] { return Frame()->IsEnabled() && !ShownToolkitWindow(Text(wait)); }),
                  way + ": the progress dialog is gone and the window takes commands");
            Check(Frame()->DoOpen(a.wstring()) && Frame()->GetDocumentFilename() == a.wstring() && !Dirty(),
                  way + ": the saved corpus opens again");
        }
        fs::remove(big);
    }

    void Window()
    {
        const long style = Frame()->GetWindowStyleFlag();
        Check(Command(ID_CORPUS_ALWAYSONTOP), "Window > Always on top ran");
        Check((Frame()->GetWindowStyleFlag() & wxSTAY_ON_TOP) != 0 && Frame()->GetMenuBar()->IsChecked(26078),
              "always on top: the style and the check mark");
        Command(ID_CORPUS_ALWAYSONTOP);
        Check(Frame()->GetWindowStyleFlag() == style && !Frame()->GetMenuBar()->IsChecked(26078),
              "twice: the first style back and no check mark");

        // A posted command runs from the event loop: the simulated idle loop lets it run.
        zPostMenuCommand(ID_CORPUS_ALWAYSONTOP);
        Check(Frame()->GetWindowStyleFlag() == style, "a posted command waits for the event loop");
        zFakeIdleProcessMessageLoop(25);
        Check((Frame()->GetWindowStyleFlag() & wxSTAY_ON_TOP) != 0, "the simulated idle loop ran the posted command");
        zPostMenuCommand(ID_CORPUS_ALWAYSONTOP);
        zPostMenuCommand(ID_CORPUS_STRESS_START);  // no stress tests in this version: nothing
        zFakeIdleProcessMessageLoop(25);
        Check(Frame()->GetWindowStyleFlag() == style, "the second posted command ran too");

        // The tool manager finds the live panels of the notebook by handle.
        auto* first = dynamic_cast<CTool*>(Frame()->GetNotebook()->GetPage(0));
        Check(first && first->GetTypeName() == L"CCorpusConfigure", "the first tab is the configuration panel");
        const int32_t handle = first ? first->GetToolHandle() : 0;
        Check(handle != 0 && CToolManager::FindToolByHandle(handle) == first, "its handle finds it");
        Check(CToolManager::FindToolByHandle(0) == nullptr, "handle 0 finds nothing");
        {
            // The reopened file carried no figures for its texts: their measurement is an unsaved
            // change, and the close asks about it.
            DialogDriver driver([&](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_NO)); });
            Command(ID_CORPUS_CLOSE);
            SettleUntil([&] { return !Modal(); }, 300);
        }
        auto* next = dynamic_cast<CTool*>(Frame()->GetNotebook()->GetPage(0));
        Check(CToolManager::FindToolByHandle(handle) == nullptr && next && next->GetToolHandle() == handle + 1,
              "a closed panel's handle finds nothing; the new panel has the next handle");

        auto size = [] { return zGetOptions()->GetDouble(L"/UserInterface/TableDefault", L"FontSize", -1); };
        Command(ID_CORPUS_ZOOM_DEFAULT);
        Check(size() == 9.0, "View > default zoom: 9");
        Command(ID_CORPUS_ZOOM_IN);
        Check(size() == 10.0, "View > zoom in: 10");
        zGetOptions()->SetDouble(L"/UserInterface/TableDefault", L"FontSize", 3.5);
        Command(ID_CORPUS_ZOOM_OUT);
        Check(size() == 3.0, "zoom out at 3.5: 3");
        Command(ID_CORPUS_ZOOM_OUT);
        Check(size() == 3.0, "zoom out at 3: stays 3");
        Command(ID_CORPUS_ZOOM_DEFAULT);

        Check(Command(wxID_ABOUT), "Help > About ran");
        SettleUntil([&] { return Frame()->GetAboutDialog() && Frame()->GetAboutDialog()->IsShownOnScreen(); }, 300);
        Check(Frame()->GetAboutDialog() && Frame()->GetAboutDialog()->IsShown(), "the About dialog is shown");
        ShotOfWindow(Frame()->GetAboutDialog(), m_sShots, "corpus-about.png");
        if (Frame()->GetAboutDialog())
            Frame()->GetAboutDialog()->Close();

        // Tools > Sorting opens the sorting dialog (through the configuration panel).
        Check(Command(ID_CORPUS_SORTING), "Tools > Sorting ran");
        wxWindow* sorting = nullptr;
        SettleUntil([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (w->IsShown() && w->GetLabel() == "Sorting")
                    sorting = w;
            return sorting != nullptr;
        }, 300);
        Check(sorting != nullptr, "Tools > Sorting opens the sorting dialog");
        if (sorting)
            sorting->Close();
    }

    fs::path m_Work;
    std::string m_sShots;
};

} // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CCorpusFrameScenarioApp)
