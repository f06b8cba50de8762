// Entries a user's script inserts, as the editor's windows show them. ZD_DOCBINDINGS_RUN names the
// run (the document, a copy the check owns, comes from the command line):
// - "insert": Tools > Lua runs ZD_DOCBINDINGS_WORK/insert.lua (its file dialog answered from
//   outside by windows.sh), which inserts "ñandú" and a homonym of "alone"; the first section's
//   list then shows each once, in order, the homonyms numbered 1 and 2, and the title bar (read
//   with xdotool) says the document is changed (screenshot "insert.png"). A second script,
//   helper.lua, inserts another "ñandú" and calls Helper_OnInsertNewLemma itself: it reads both
//   numbers at once and the list shows the new entry once. File > Save: the title is clean again.
// - "reopen": the saved file shows the same list and a clean title (screenshot "reopen.png").
// - "click": Tools > Lua runs click.lua, which stores a click script in the first section (it
//   says "the click script ran" in a message box and keeps the link from being followed; document
//   scripts cannot write files); File > Save.
// - "no" and "yes" (each a fresh start on the saved file): a real click on apple's cross-reference
//   in the preview, with the program attended, asks whether to run the document's scripts; the
//   answer is "no" or "yes" as the run's name says. No: the script's message never comes and the
//   link is followed as usual; yes: its message comes and the link stays unfollowed.
// Screenshots go to ZD_DOCBINDINGS_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/control/controller.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/messagehook_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/tools/toolmenu_ui.h"

namespace {
using namespace zdgui;

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

/// The titles of this program's visible windows as the X server holds them (xdotool), one a line.
std::string TitlesByXdotool()
{
    const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(getpid()) +
                                " --name 'Zedra' getwindowname %@ 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[1024];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

/// Whether the X server shows the main window titled with the document's file name, marked
/// changed or not as `dirty` says.
bool TitleShows(const std::string& file, bool dirty)
{
    const std::string titles = TitlesByXdotool();
    size_t start = 0;
    while (start < titles.size()) {
        const size_t end = titles.find('\n', start);
        const std::string line = titles.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.find(file) != std::string::npos)
            return (line.find("(*unsaved changes)") != std::string::npos) == dirty;
        start = end == std::string::npos ? titles.size() : end + 1;
    }
    return false;
}

/// The list rows of section window `s` whose entry's headword is `lemma`.
std::vector<int> RowsOf(CSection* s, const std::wstring& lemma)
{
    std::vector<int> rows;
    for (int r = 0; r < s->GetNumLemmaListEntries(); ++r)
        if (zcEntry* e = s->GetLemmaListEntry(r); e && e->GetLemmaSignL() == lemma)
            rows.push_back(r);
    return rows;
}

/// Whether the list rows of `s` follow the section's order of headwords and homonym numbers.
bool ListInOrder(CSection* s)
{
    auto* section = dynamic_cast<zcLanguage*>(s->GetLanguage());
    if (!section)
        return false;
    for (int r = 1; r < s->GetNumLemmaListEntries(); ++r)
        if (section->CmpLemmaSignsAndHomNum(s->GetLemmaListEntry(r - 1), s->GetLemmaListEntry(r)) > 0)
            return false;
    return true;
}

/// Whether `rows` are `count` neighbouring rows whose entries are numbered 1, 2, ...
bool Numbered(CSection* s, const std::vector<int>& rows, size_t count)
{
    if (rows.size() != count)
        return false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] != rows[0] + static_cast<int>(i) || s->GetLemmaListEntry(rows[i])->GetHomNum() != static_cast<int>(i) + 1)
            return false;
    return true;
}

/// The list as the first run leaves it: "alone" twice (1 and 2), "ñandú" `nandu` times, in order.
void CheckList(CSection* s, int expected, size_t nandu, const std::string& when)
{
    Check(SettleUntil([&] { return s->GetNumLemmaListEntries() == expected; }),
          when + ": the list shows " + std::to_string(expected) + " entries (" +
              std::to_string(s->GetNumLemmaListEntries()) + ")");
    Check(Numbered(s, RowsOf(s, L"alone"), 2), when + ": \"alone\" shows twice, side by side, numbered 1 and 2");
    const std::vector<int> nandus = RowsOf(s, L"ñandú");
    Check(nandu == 1 ? nandus.size() == 1 : Numbered(s, nandus, nandu),
          when + ": \"ñandú\" shows " + std::to_string(nandus.size()) + " time(s), expected " + std::to_string(nandu));
    Check(ListInOrder(s), when + ": the list is in the section's order");
}

/// Runs the user's script `name` from the work folder through Tools > Lua; the message it returned.
std::string RunUserScript(CFrameWindow* frame, const std::string& name)
{
    CMessageHook hook;
    hook.Register();
    RunToolAnswered(frame, "Lua", Env("ZD_DOCBINDINGS_WORK"), Env("ZD_DOCBINDINGS_WORK") + "/" + name);
    SettleUntil([&] { return !hook.m_aMessages.empty(); });
    return hook.m_aMessages.empty() ? std::string("no message")
                                    : std::string(hook.m_aMessages.back().Strip(wxString::both).utf8_str());
}

void Insert(CFrameWindow* frame, const std::string& file)
{
    CSection* s = SectionShowing(0);
    if (!Check(s, "the first section's window"))
        return;
    const int before = s->GetNumLemmaListEntries();
    Check(RowsOf(s, L"alone").size() == 1 && RowsOf(s, L"ñandú").empty(),
          "before the scripts the list shows one \"alone\" and no \"ñandú\"");
    Check(SettleUntil([&] { return TitleShows(file, false); }), "before the scripts the title shows no change");

    const std::string inserted = RunUserScript(frame, "insert.lua");
    Check(inserted == "inserted", "Tools > Lua ran insert.lua: " + inserted);
    CheckList(s, before + 2, 1, "after insert.lua");
    const bool changed = SettleUntil([&] { return TitleShows(file, true); });
    Check(changed, "the title bar says the document has unsaved changes: " + TitlesByXdotool());
    // The new homonym selected: the shot shows both numbered rows and "ñandú" near them.
    if (const std::vector<int> rows = RowsOf(s, L"alone"); rows.size() == 2)
        s->SetSelectedEntry(s->GetLemmaListEntry(rows[1]), true);
    Settle(50);
    std::fprintf(stderr, "INFO: frame %dx%d\n", frame->GetScreenRect().width, frame->GetScreenRect().height);
    Check(ShotOfDisplay(frame, wxString(Env("ZD_DOCBINDINGS_SHOTS")), "insert.png"), "screenshot after the insert");

    // The script settles its own entry: the numbers are there inside the run.
    const std::string helper = RunUserScript(frame, "helper.lua");
    Check(helper == "1 2", "helper.lua read the numbers of both \"ñandú\" at once: " + helper);
    CheckList(s, before + 3, 2, "after helper.lua");

    MenuCommand(frame, ID_FILE_SAVE);
    Check(SettleUntil([] { return !g_pDoc->IsDirty(); }, 1000), "File > Save wrote the document");
    const bool clean = SettleUntil([&] { return TitleShows(file, false); });
    Check(clean, "after File > Save the title bar shows no change: " + TitlesByXdotool());
}

void Reopen(CFrameWindow* frame, const std::string& file)
{
    CSection* s = SectionShowing(0);
    if (!Check(s, "the first section's window"))
        return;
    CheckList(s, std::stoi(Env("ZD_DOCBINDINGS_COUNT")), 2, "reopened");
    Check(SettleUntil([&] { return TitleShows(file, false); }), "reopened, the title shows no change");
    if (const std::vector<int> rows = RowsOf(s, L"alone"); !rows.empty())
        s->SetSelectedEntry(s->GetLemmaListEntry(rows[0]), true);
    Settle(50);
    std::fprintf(stderr, "INFO: frame %dx%d\n", frame->GetScreenRect().width, frame->GetScreenRect().height);
    Check(ShotOfDisplay(frame, wxString(Env("ZD_DOCBINDINGS_SHOTS")), "reopen.png"), "screenshot of the reopened list");
}

void StoreClickScript(CFrameWindow* frame)
{
    CSection* s = SectionShowing(0);
    if (!Check(s, "the first section's window"))
        return;
    const std::string stored = RunUserScript(frame, "click.lua");
    Check(stored == "stored", "Tools > Lua ran click.lua: " + stored);
    auto* section = dynamic_cast<zcLanguage*>(s->GetLanguage());
    Check(section && section->GetClickScript().find(L"the click script ran") != std::wstring::npos,
          "the first section holds the click script");
    MenuCommand(frame, ID_FILE_SAVE);
    Check(SettleUntil([] { return !g_pDoc->IsDirty(); }, 1000), "File > Save wrote the document");
}

/// Shows `entry` in the preview and waits for its page.
void ShowEntry(CSection* s, zcEntry* entry)
{
    CPreviewAreaController* area = s->GetPreviewAreaController();
    const size_t pages = area->GetNumPagesLoaded();
    s->SetSelectedEntry(entry, true);
    WaitFor([&] { return area->GetNumPagesLoaded() > pages && !s->IsPreviewRefreshPending(); });
}

void ClickAsked(CFrameWindow* frame, bool yes)
{
    CSection* s = SectionShowing(0);
    auto* section = s ? dynamic_cast<zcLanguage*>(s->GetLanguage()) : nullptr;
    zcEntry* apple = section ? section->FindEntryByID(4) : nullptr;
    if (!Check(apple && !section->GetClickScript().empty(), "the saved click script and apple are there"))
        return;
    if (g_bEditInPreview)
        zcInterfaceRegistry::FindNamedInterface("controller")->ICallMethod("ToggleEditPreview", {});
    ShowEntry(s, apple);
    CMessageHook hook;
    hook.m_nAnswer = yes ? wxID_YES : wxID_NO;
    hook.Register();
    zApp()->SetNoUserInteraction(false);
    const bool clicked = ClickPagePoint(s->GetPreviewView(), PointOf("td.Entry a[href^=\"zedra://L\"]"));
    SettleUntil([&] { return !hook.m_aMessages.empty(); }, 1000);
    const bool followed = SettleUntil([&] { return s->GetSelectedEntry() && s->GetSelectedEntry() != apple; }, 500);
    zApp()->SetNoUserInteraction(true);
    Check(clicked, "apple's cross-reference was clicked in the preview");
    bool asked = false;
    for (const wxString& m : hook.m_aMessages)
        asked = asked || (m.Contains("carries scripts") && m.Contains("the click script ran"));
    Check(asked, "the click asked whether to run the document's scripts, naming the click script");
    bool ran = false;
    for (const wxString& m : hook.m_aMessages)
        ran = ran || m.StartsWith("the click script ran: zedra://");
    if (yes) {
        Check(ran, "answered yes, the click script ran (its message came)");
        Check(!followed, "answered yes, the click script kept the link from being followed");
    } else {
        Check(!ran, "answered no, the click script did not run (no message of its own)");
        Check(followed, "answered no, the link is followed as usual");
    }
}

class CDocBindingsApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string run = Env("ZD_DOCBINDINGS_RUN");
        const std::string file = Env("ZD_DOCBINDINGS_FILE");
        if (!Check(frame && g_pDoc && g_pDoc->GetDictionary(), "the document is open"))
            return;
        if (run == "insert")
            Insert(frame, file);
        else if (run == "reopen")
            Reopen(frame, file);
        else if (run == "click")
            StoreClickScript(frame);
        else if (run == "no" || run == "yes")
            ClickAsked(frame, run == "yes");
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CDocBindingsApp)
