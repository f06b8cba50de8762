// Tools > "Auto-link sound/image/video files" on a PostgreSQL database while a second editor holds
// two of the entries the files name; ZD_MEDIADB_ROLE says which run this is, and the files in
// ZD_MEDIADB_WORK pass the turns between them (medialinksdb.sh starts the runs).
// - "setup": the sample opened from the command line gets a sound and an image attribute on its
//   entry element and the media folder ZD_MEDIADB_MEDIA as its sound path (the set-up, not the
//   subject), the accounts Admin and Bob, and is written to the data source ZD_MEDIADB_SOURCE.
// - "bob": opened as Bob; checks "apple" and the first "bank" out, as an edit does ("bob: holds"),
//   and keeps them until the file "done" is there.
// - "admin": opened as Admin; the command answered Yes and its dialog OK links "bank_2.wav" to the
//   second bank and "sub/bird.wav" to bird, and leaves the held entries without their files. One
//   summary box counts their files among the skipped and names both with their holder; no box of
//   the edit gate per held entry comes before or after it. The sound report handed to the desktop
//   lists the held entries' files among the files skipped with the reason, and File > Save writes
//   the links.
// With ZD_MEDIADB_TOOL=hex the same two editors meet another batch tool, Tools > "Automatically
// substitute hex entities with their Unicode characters": the set-up gives the pronunciations of
// apple, both banks and bird a character reference ("&#x3B1;..."); Admin's run, its question
// answered Yes, decodes the free entries' and shows one report box naming the two held entries
// with their holder, no box of the edit gate; File > Save writes the changes.
#include <wx/menu.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "editor/database/odbc.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/fakeopener.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

const fs::path kWork = Env("ZD_MEDIADB_WORK");

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

/// Lets events run until the file `name` of the work folder is there (four minutes at most: the
/// other editor runs meanwhile, slowly on a loaded machine).
bool WaitForFile(const char* name)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!fs::exists(kWork / name) && std::chrono::steady_clock::now() < until)
        Settle(10);
    return fs::exists(kWork / name);
}

zcLanguage* FirstSection()
{
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    return dict && dict->GetNumSections() > 0 ? dict->GetLanguage(0) : nullptr;
}

zcEntry* Only(const wchar_t* headword, size_t nth = 0, size_t count = 1)
{
    zcLanguage* section = FirstSection();
    const std::vector<zcEntry*> found = section ? section->FindEntries(headword) : std::vector<zcEntry*>();
    return found.size() == count ? found[nth] : nullptr;
}

bool OpenedAs(const wchar_t* name)
{
    auto* odbc = dynamic_cast<zcODBC*>(zApp()->GetCurrentIO());
    const zcUser* user = g_pDoc ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
    return Check(odbc && zIsDatabaseDocument(g_pDoc, odbc) && user && user->GetName() == name,
                 "the database document is open as " + zToUTF8(name));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Setup()
{
    zcUserManager* users = g_pDoc ? g_pDoc->GetUserManager() : nullptr;
    zcElement* lemma = g_pDoc ? g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
    if (!Check(users && lemma, "the sample is open"))
        return;
    Check(zAddAttribute(g_pDoc, lemma, L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE, L"") != nullptr &&
              zAddAttribute(g_pDoc, lemma, L"Picture", ATTR_CDATA, ATTRDEF_IMAGEFILE, L"") != nullptr,
          "the entry element gets a sound and an image attribute");
    g_pDoc->GetDictionary()->SetSoundPath(zFromUTF8(Env("ZD_MEDIADB_MEDIA")).c_str());
    if (Env("ZD_MEDIADB_TOOL") == "hex") {
        zcAttribute* pron = lemma->FindAttributeByName(L"Pronunciation");
        zcEntry* entries[] = {Only(L"apple"), Only(L"bank", 0, 2), Only(L"bank", 1, 2), Only(L"bird")};
        bool all = pron != nullptr;
        for (zcEntry* e : entries)
            if (all && (all = e != nullptr))
                e->SetAttributeS(pron, (L"&#x3B1;" + e->GetLemmaSignL()).c_str());
        Check(all, "apple, both banks and bird get a character reference in their pronunciation");
    }
    Check(users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin") != nullptr, "the account Admin is added");
    Check(users->AddUser(L"Bob", L"secret", L"Bob", L"An editor") != nullptr, "the account Bob is added");
    Check(users->Logon(L"Admin", L"Vortu"), "Admin is logged on");
    zcODBC writer;
    writer.SetDoc(g_pDoc);
    Check(writer.SaveAs(zFromUTF8(Env("ZD_MEDIADB_SOURCE"))) == 1, "the dictionary is written to the database");
    g_pDoc->ClearDirty();
    Check(true, "the database is set up");
}

void Bob()
{
    if (!OpenedAs(L"Bob"))
        return;
    zcEntry* apple = Only(L"apple");
    zcEntry* bank1 = Only(L"bank", 0, 2);
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (!Check(apple && bank1 && zRequestModify(apple, status, true) && zRequestModify(bank1, status, true),
               "Bob checks apple and the first bank out, as an edit does"))
        return;
    Say("bob: holds");
    Check(WaitForFile("done"), "the other editor's run ended");
    Check(true, "the scenario ran to its end");
}

/// Runs the Tools row `label` with every box answered as a person does (a question Yes, the media
/// dialog as offered, others OK); the texts of the boxes shown, one per box with its lines joined,
/// the last one the check's own marker posted after the command. Empty when the row is missing or
/// the marker never came.
std::vector<wxString> RunToolAnswered(CFrameWindow* frame, const char* label, std::string& all)
{
    int id = wxNOT_FOUND;
    wxMenuBar* bar = frame->GetMenuBar();
    const int menu = bar ? bar->FindMenu("Tools") : wxNOT_FOUND;
    if (menu != wxNOT_FOUND)
        for (wxMenuItem* item : bar->GetMenu(menu)->GetMenuItems())
            if (item->GetItemLabelText().EndsWith(label))
                id = item->GetId();
    if (!Check(id != wxNOT_FOUND, std::string("Tools holds \"") + label + "\""))
        return {};
    DialogDriver answer([](wxDialog* d) {
        if (dynamic_cast<CDlgTextInput*>(d))
            ClickWindow(ButtonOf(d, wxID_OK));
        else
            ClickWindow(ButtonOf(d, ButtonOf(d, wxID_YES) ? wxID_YES : wxID_OK));
    });
    MenuCommand(frame, id);
    // Warnings are shown in arrival order and never over another box: once this one has been up,
    // any the tool left behind were shown before it.
    const char* const marker = "The window check's own marker, after the tool.";
    moLogVisibleWarning("%s", marker);
    SettleUntil([&] { return !answer.m_aTexts.empty() && answer.LastText().Contains(marker) && !TopModal(); }, 3000);
    std::vector<wxString> boxes;
    for (wxString text : answer.m_aTexts) {
        text.Replace("\n", " ");  // a long text is wrapped to the box's width
        boxes.push_back(text);
        all += "\n[" + text.utf8_string() + "]";
    }
    if (!Check(boxes.size() >= 2 && boxes.back().Contains(marker), "the marker's box came up after the tool:" + all))
        return {};
    return boxes;
}

void Admin(CFrameWindow* frame)
{
    if (!OpenedAs(L"Admin"))
        return;
    zcEntry* apple = Only(L"apple");
    zcEntry* bank1 = Only(L"bank", 0, 2);
    zcEntry* bank2 = Only(L"bank", 1, 2);
    zcEntry* bird = Only(L"bird");
    zcElement* lemma = g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* sound = lemma->FindAttributeByName(L"Sound");
    zcAttribute* picture = lemma->FindAttributeByName(L"Picture");
    if (!Check(apple && bank1 && bank2 && bird && sound && picture,
               "the database holds apple, two banks, bird and the two attributes"))
        return;
    zZedraApp()->SetSelectedSection(0);
    CFakeOpener opener;
    std::string all;
    const std::vector<wxString> boxes = RunToolAnswered(frame, "Auto-link sound/image/video files", all);
    if (boxes.empty())
        return;
    int summaries = 0, gate = 0;
    for (const wxString& text : boxes) {
        summaries += text.Contains("Sound files:");
        gate += text.Contains("is checked out by");
    }
    const std::string summary = boxes[boxes.size() - 2].utf8_string();
    Check(summaries == 1 && summary.find("Sound files:") != std::string::npos && gate == 0,
          "one summary box, the last before the marker, and no box of the edit gate per held entry:" + all);
    Check(summary.find("Sound files: 2 linked, 1 not linked to entries, 2 skipped") != std::string::npos &&
              summary.find("Image files: 0 linked, 0 not linked to entries, 1 skipped") != std::string::npos,
          "the summary box counts the files of the held entries as skipped: " + summary);
    Check(summary.find("\"apple\" (Bob)") != std::string::npos && summary.find("\"bank\" (Bob)") != std::string::npos,
          "the summary names both held entries and their holder: " + summary);
    Check(bank2->GetAttributeDisplayAsString(sound) == L"bank_2.wav", "bank_2.wav went to the second bank");
    Check(bird->GetAttributeDisplayAsString(sound) == L"sub/bird.wav",
          "sub/bird.wav went to bird with its path inside the media folder");
    Check(apple->GetAttributeDisplayAsString(sound).empty() && apple->GetAttributeDisplayAsString(picture).empty() &&
              !apple->HasChanged() && bank1->GetAttributeDisplayAsString(sound).empty() && !bank1->HasChanged(),
          "apple and the first bank, held by Bob, keep no file and are not changed");
    std::vector<std::string> opened;
    SettleUntil([&] { return (opened = opener.Opened()).size() >= 2; }, 400);
    std::string report;
    for (const std::string& path : opened)
        if (path.find("(SOUND)") != std::string::npos)
            report = ReadFile(path);
    const size_t skipped = report.find("FILES SKIPPED:\napple.wav: ");
    Check(skipped != std::string::npos && report.find("could not be checked out", skipped) != std::string::npos &&
              report.find("\nbank_1.wav: the entry \"bank", skipped) != std::string::npos,
          "the sound report lists apple.wav and bank_1.wav among the files skipped, as not checked out:\n" + report);
    Check(report.rfind("SUCCESSFULLY LINKED ENTRIES:\nbank [2]\nbird\n\n", 0) == 0, "the report's links:\n" + report);
    // The links go to the database; the held entries, never checked out, are not written.
    MenuCommand(frame, ID_FILE_SAVE);
    Check(SettleUntil([&] { return !g_pDoc->IsDirty(); }, 400), "File > Save saved the links");
    std::ofstream(kWork / "done").put('\n');
    Check(true, "the scenario ran to its end");
}

void AdminHex(CFrameWindow* frame)
{
    if (!OpenedAs(L"Admin"))
        return;
    zcEntry* entries[] = {Only(L"apple"), Only(L"bank", 0, 2), Only(L"bank", 1, 2), Only(L"bird")};
    zcAttribute* pron = g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"Pronunciation");
    if (!Check(entries[0] && entries[1] && entries[2] && entries[3] && pron,
               "the database holds apple, two banks, bird and the pronunciation"))
        return;
    zZedraApp()->SetSelectedSection(0);
    std::string all;
    const std::vector<wxString> boxes =
        RunToolAnswered(frame, "Automatically substitute hex entities with their Unicode characters", all);
    if (boxes.empty())
        return;
    int reports = 0, gate = 0;
    for (const wxString& text : boxes) {
        reports += text.Contains("Substitute hex entities:");
        gate += text.Contains("is checked out by");
    }
    const std::string report = boxes[boxes.size() - 2].utf8_string();
    Check(reports == 1 && report.find("Substitute hex entities:") != std::string::npos && gate == 0,
          "one report box, the last before the marker, and no box of the edit gate per held entry:" + all);
    Check(report.find("2 entries were left unchanged because they could not be checked out") != std::string::npos &&
              report.find("\"apple\" (Bob)") != std::string::npos && report.find("\"bank\" (Bob)") != std::string::npos,
          "the report counts the held entries and names both with their holder: " + report);
    Check(report.find("they are named below.") != std::string::npos && report.find("see the log") == std::string::npos,
          "the report sends the reader to the names below it, not to the log: " + report);
    for (int i : {2, 3})
        Check(entries[i]->GetAttributeDisplayAsString(pron) == L"\u03B1" + entries[i]->GetLemmaSignL(),
              "the free entry's reference is decoded: " + zToUTF8(entries[i]->GetAttributeDisplayAsString(pron)));
    for (int i : {0, 1})
        Check(entries[i]->GetAttributeDisplayAsString(pron) == L"&#x3B1;" + entries[i]->GetLemmaSignL() &&
                  !entries[i]->HasChanged(),
              "the entry Bob holds keeps its reference and is not changed");
    MenuCommand(frame, ID_FILE_SAVE);
    Check(SettleUntil([&] { return !g_pDoc->IsDirty(); }, 400), "File > Save saved the changes");
    std::ofstream(kWork / "done").put('\n');
    Check(true, "the scenario ran to its end");
}

class CMediaDBScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string role = Env("ZD_MEDIADB_ROLE");
        if (role == "setup")
            return Setup();
        if (!Check(frame != nullptr, "the editor started"))
            return;
        zApp()->SetNoUserInteraction(false);
        if (role == "bob")
            Bob();
        else if (role == "admin" && Env("ZD_MEDIADB_TOOL") == "hex")
            AdminHex(frame);
        else if (role == "admin")
            Admin(frame);
        else
            Check(false, "ZD_MEDIADB_ROLE is setup, bob or admin");
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CMediaDBScenarioApp);
