// The editor started for real with File > Save As > Database (ODBC) sent through its menu command
// after start-up; the prompt is answered from outside (the script types into it). The environment
// says what must come of it:
// - ZD_DATABASE_EXPECT=saved: the SQLite file ZD_DATABASE_FILE holds the document under the
//   prefix ZD_DATABASE_PREFIX and the database driver is current;
// - ZD_DATABASE_EXPECT=refused: nothing was written and the native file stays current;
// - ZD_DATABASE_EXPECT=cancelled: ZD_DATABASE_FILE is a data source whose database asks for its
//   user name and password; Cancel is clicked there: no other dialog follows, the native file
//   stays current, no account was added and the document is not marked changed;
// - ZD_DATABASE_EXPECT=opened: File > Open > Database (ODBC) instead; the prompt and the log-on
//   dialog are answered from outside, then the database document is current with the logged-on
//   account, and every section window lists the entries of its section (ZD_DATABASE_ENTRIES in
//   all), shot into ZD_DATABASE_SHOTS; a click on an entry's row brings its tree from the database
//   into the entry and the preview (shot too); Dictionary > User statistics is stopped by a click
//   on the load's Cancel, then a second load makes every entry equal to the native file
//   ZD_DATABASE_NATIVE's.
// With ZD_DATABASE_PROPERTY the opened and cached runs also find that text as the document
// property "Format" "Note", which the native file held when it was saved as a database.
// - ZD_DATABASE_EXPECT=cached: File > Open > Database (ODBC) with local cache, answered the same
//   way; with ZD_DATABASE_FROMCACHE=1 the document and every entry must come from the cache file
//   the run before wrote.
// In the saved run the filter panel's Advanced menu is opened by a click before and after the
// Save As: the node actions marked as not safe on a database are enabled for the file and greyed
// for the database, and such an action sent anyway is refused with a message, changing nothing.
// Each check prints one "PASS:" or "FAIL:" line, and "NOTE: entries <n>" tells the script how many
// entries the document holds.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "editor/database/cached.h"
#include "editor/database/odbc.h"
#include "editor/filtering/filterpanel_ui.h"
#include "editor/filtering/nodeactions.h"
#include "editor/database/odbcprompt_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/text/utf.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/storage/zedrafile.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

/// The File menu's Save As (or Open) item of the database driver (or of the one named by
/// `guid`); 0 when the menu has none.
int DatabaseItem(CFrameWindow* frame, int first, int last, const wchar_t* guid = ODBC_GUID_TEXT)
{
    wxMenuBar* bar = frame->GetMenuBar();
    if (!bar || !g_pIORegistry)
        return 0;
    for (int id = first; id <= last; ++id)
        if (bar->FindItem(id) && g_pIORegistry->GetIOType(id - first) == zStringToGUID(guid))
            return id;
    return 0;
}

long Entries()
{
    long n = 0;
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    for (int s = 0; dict && s < dict->GetNumSections(); ++s)
        n += dict->GetLanguage(s)->GetNumEntries();
    return n;
}

CSection* FirstSection(CFrameWindow* frame)
{
    const std::vector<CSectionWindow*> windows = frame->GetSectionWindowList();
    return windows.empty() ? nullptr : dynamic_cast<CSection*>(windows.front());
}

/// The filter panel shown with F5 and its Advanced menu opened by a click: whether each node
/// action's item is enabled, in the actions' order; empty when the menu did not open.
std::vector<bool> NodeActionItems(CFrameWindow* frame)
{
    CSection* s = FirstSection(frame);
    if (!s)
        return {};
    // At the frame's first size the panel's "Auto-check" box lies over the middle of Advanced: the
    // frame is made larger first, as a user would.
    frame->SetSize(wxSize(1240, 980));
    frame->Raise();
    Settle(20);
    s->OnZDSetFocus();
    FocusByClick(s->GetEntryList(), wxPoint(20, 10));
    Key(WXK_F5);
    CFilter* panel = s->GetFilterPanel();
    if (!Check(panel && WaitFor([&] { return s->GetNotebook()->GetCurrentPage() == panel; }, 400),
               "F5 pressed on the keyboard shows the filter panel"))
        return {};
    Settle(20);
    std::vector<bool> enabled;
    WithMenu([&] { ClickCentre(panel->GetButton(CFilter::ID_ADVANCED)); },
             [&](wxMenu* menu) {
                 for (size_t i = 0; i < zGetFilterNodeActions().size(); ++i)
                     if (wxMenuItem* item = menu->FindItem(CFilter::ID_FILTER_ACTION + static_cast<int>(i)))
                         enabled.push_back(item->IsEnabled());
             });
    return enabled;
}

/// Checks the node actions' items against their "not safe on a database" marks: on a database
/// each marked one is greyed and every other enabled; on a file all are enabled.
bool CheckNodeActionItems(CFrameWindow* frame, bool database)
{
    const auto& actions = zGetFilterNodeActions();
    const std::vector<bool> enabled = NodeActionItems(frame);
    bool ok = Check(!actions.empty() && enabled.size() == actions.size(),
                    "a click on the filter panel's Advanced opens its menu with every node action: " +
                        std::to_string(enabled.size()) + " of " + std::to_string(actions.size()));
    int marked = 0, wrong = 0;
    for (size_t i = 0; i < enabled.size(); ++i) {
        marked += actions[i].bNotNetworkReady;
        wrong += enabled[i] != !(database && actions[i].bNotNetworkReady);
    }
    ok &= Check(marked > 0 && wrong == 0, std::string(database ? "on the database document the " : "on the file the ") +
                                              std::to_string(marked) + " actions not safe on a database are " +
                                              (database ? "greyed, the others enabled" : "enabled, as all others") +
                                              " (" + std::to_string(wrong) + " items otherwise)");
    return ok;
}

/// A greyed node action sent to the filter panel anyway (as a stale menu or a script could) is
/// refused with a message and leaves the document unchanged.
bool CheckNodeActionRefused(CFrameWindow* frame)
{
    CSection* s = FirstSection(frame);
    const auto& actions = zGetFilterNodeActions();
    size_t index = 0;
    while (index < actions.size() && !actions[index].bNotNetworkReady)
        ++index;
    if (!Check(s && s->GetFilterPanel() && index < actions.size(), "a node action not safe on a database exists"))
        return false;
    // The message's OK; were the action to run, its question is answered No.
    DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, ButtonOf(d, wxID_OK) ? wxID_OK : wxID_NO)); });
    wxCommandEvent event(wxEVT_MENU, CFilter::ID_FILTER_ACTION + static_cast<int>(index));
    event.SetEventObject(s->GetFilterPanel());
    s->GetFilterPanel()->GetEventHandler()->ProcessEvent(event);
    Settle(5);
    bool said = false;
    for (const wxString& text : driver.m_aTexts)
        said = said || text.Contains("not available for documents kept on a database or server");
    wxString seen = driver.m_aTexts.empty() ? wxString("none") : driver.m_aTexts.front();
    seen.Replace("\n", " | ");
    bool ok = Check(said, "the greyed action sent anyway is refused with a message (" + seen.utf8_string() + ")");
    ok &= Check(g_pDoc && !g_pDoc->IsDirty(), "and the document is unchanged");
    return ok;
}

bool SaveAsDatabase(CFrameWindow* frame)
{
    const fs::path file = Env("ZD_DATABASE_FILE");
    const std::string expect = Env("ZD_DATABASE_EXPECT");
    bool ok = Check(!zNoUserInteraction(), "a user is there");
    const int id = DatabaseItem(frame, ID_IO_SAVEAS_FIRST, ID_IO_SAVEAS_LAST);
    ok &= Check(id != 0, "File > Save As lists Database (ODBC)");
    ok &= Check(g_pDoc && g_pDoc->GetUserManager()->GetNumUsers() == 0, "the document has no users");
    if (!ok)
        return false;
    if (expect == "saved")
        ok &= CheckNodeActionItems(frame, false);
    std::printf("NOTE: entries %ld\n", Entries());
    std::fprintf(stderr, "DIALOG: the database prompt opens\n");
    std::fflush(stdout);
    std::fflush(stderr);
    // With "cancelled" the database asks for its user name and password: a click on that dialog's
    // Cancel answers it. Any other dialog but the data-source prompt is recorded and closed.
    const wxString credentials = zTranslate("ODBC_ENTER_USERNAME");
    int others = 0;
    bool asked = false;
    std::unique_ptr<DialogDriver> driver;
    if (expect == "cancelled")
        driver = std::make_unique<DialogDriver>([&](wxDialog* d) {
            if (d->GetTitle() == credentials) {
                asked = true;
                ClickWindow(ButtonOf(d, wxID_CANCEL));
            } else if (!d->GetTitle().Contains("ODBC data source")) {
                ++others;
                ClickWindow(ButtonOf(d, ButtonOf(d, wxID_OK) ? wxID_OK : wxID_CANCEL));
            }
        });
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    driver.reset();
    zcIO* io = zApp()->GetCurrentIO();
    if (expect == "cancelled") {
        ok &= Check(asked, "the database asked for its user name and password, and Cancel was clicked");
        ok &= Check(others == 0, "the Save As ended quietly (" + std::to_string(others) + " other dialogs)");
        ok &= Check(io && io->GetDatasourceType() == zZedraFileGUID(), "the native file stays current");
        zcUserManager* users = g_pDoc ? g_pDoc->GetUserManager() : nullptr;
        ok &= Check(users && users->GetNumUsers() == 0 && !users->GetCurrentUser() && !users->IsEnabled(),
                    "no account was added and user management stays off");
        ok &= Check(g_pDoc && !g_pDoc->IsDirty(), "the document is not marked changed");
        return ok;
    }
    if (expect == "saved") {
        const std::wstring datasource = file.wstring() + L"|" + fs::path(Env("ZD_DATABASE_PREFIX")).wstring();
        ok &= Check(fs::is_regular_file(file), "the SQLite file named in the prompt was written");
        ok &= Check(io && io->GetDatasourceType() == zStringToGUID(ODBC_GUID_TEXT), "the database driver is current");
        ok &= Check(io && zIsDatabaseDocument(g_pDoc, io), "the document counts as a database document");
        ok &= Check(frame->GetDatasourceName() == datasource, "the data source is the file and the prefix");
        ok &= Check(g_pDoc && !g_pDoc->IsDirty(), "the document is marked saved");
        zcUser* user = g_pDoc ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
        ok &= CheckNodeActionItems(frame, true);
        ok &= CheckNodeActionRefused(frame);
        ok &= Check(user && user->GetName() == L"Admin", "the first account is logged on");
    } else {
        ok &= Check(!fs::exists(file), "no SQLite file was written");
        ok &= Check(io && io->GetDatasourceType() == zZedraFileGUID(), "the native file stays current");
    }
    return ok;
}

bool CancelTheLoadAndLoadTheRest(CFrameWindow* frame);

/// Whether the open document holds the document property "Format" "Note" that the native file
/// held before its Save As (ZD_DATABASE_PROPERTY, UTF-8; nothing to check without it); a failed
/// check when it does not.
bool PropertyKept(const std::string& how)
{
    const std::wstring expected = zFromUTF8(Env("ZD_DATABASE_PROPERTY"));
    if (expected.empty())
        return true;
    const std::wstring value = g_pDoc && g_pDoc->GetProperties()
                                   ? g_pDoc->GetProperties()->GetString(L"Format", L"Note", L"lost")
                                   : L"no document";
    return Check(value == expected,
                 how + " the document property the native file held: " + zToUTF8(value));
}

bool OpenDatabase(CFrameWindow* frame)
{
    const fs::path file = Env("ZD_DATABASE_FILE");
    const long expected = std::stol("0" + Env("ZD_DATABASE_ENTRIES"));
    const int id = DatabaseItem(frame, ID_IO_OPEN_FIRST, ID_IO_OPEN_LAST);
    bool ok = Check(id != 0, "File > Open lists Database (ODBC)");
    if (!ok)
        return false;
    std::fprintf(stderr, "DIALOG: the database prompt opens\n");
    std::fflush(stderr);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    zcIO* io = zApp()->GetCurrentIO();
    const std::wstring datasource = file.wstring() + L"|" + fs::path(Env("ZD_DATABASE_PREFIX")).wstring();
    ok &= Check(io && zIsDatabaseDocument(g_pDoc, io), "the database document is current");
    ok &= Check(frame->GetDatasourceName() == datasource, "the data source is the file and the prefix");
    zcUser* user = g_pDoc ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
    ok &= Check(user && user->GetName() == L"Admin", "Admin is logged on through the log-on dialog");
    std::printf("NOTE: entries %ld\n", Entries());
    ok &= Check(expected > 0 && Entries() == expected, "the entry list holds every entry written by Save As");
    const std::vector<CSectionWindow*> windows = frame->GetSectionWindowList();
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    ok &= Check(dict && dict->GetNumSections() == 2 && windows.size() == 2, "both sections have their window");
    for (size_t i = 0; dict && i < windows.size(); ++i) {
        auto* section = dynamic_cast<CSection*>(windows[i]);
        const int s = section ? section->GetSectionIndex() : -1;
        const zcLanguage* language = s >= 0 ? dict->GetLanguage(s) : nullptr;
        const long rows = section && section->GetEntryList() ? section->GetEntryList()->GetItemCount() : -1;
        ok &= Check(language && language->GetNumEntries() > 0 && rows == language->GetNumEntries(),
                    "section window " + std::to_string(i + 1) + " lists the entries of its section");
    }
    ok &= PropertyKept("opened, the database gives back");
    ok &= Check(ShotOfDisplay(frame, wxString(Env("ZD_DATABASE_SHOTS")), "database-opened.png"), "the screenshot was taken");
    if (!ok)
        return false;

    // A click on the row of an entry that is still a shell reads its tree from the database.
    auto* section = dynamic_cast<CSection*>(windows[0]);
    zcLanguage* language = dict->GetLanguage(section->GetSectionIndex());
    // The entry the window selected on opening may have been read already: the first one that was not.
    zcEntry* entry = nullptr;
    for (int i = 0; i < language->GetNumEntries() && !entry; ++i)
        if (!io->IsNodeLoaded(language->GetEntry(i)->GetID()) && language->GetEntry(i)->GetNumChildren() == 0)
            entry = language->GetEntry(i);
    ok &= Check(entry != nullptr, "an entry is still a shell before it is opened");
    wxListCtrl* list = section->GetEntryList();
    const long row = entry && section->GetEntries() ? section->GetEntries()->GetModel().FindFirstRow(entry) : -1;
    ok &= Check(row >= 0 && row < list->GetItemCount(), "the entry list shows that entry");
    if (!ok)
        return false;
    ClickRow(list, row);
    ok &= Check(SettleUntil([&] { return section->GetSelectedEntry() == entry && !section->IsPreviewRefreshPending(); }, 2000),
                "the clicked entry is selected");
    ok &= Check(io->IsNodeLoaded(entry->GetID()) && entry->GetNumChildren() > 0, "the clicked entry's tree was read");
    std::vector<zcNode*> texts;
    entry->FindDescendantsOfClassKind(NODE_TEXTNODE, texts);
    const std::string text = texts.empty() ? std::string() : zToUTF8(static_cast<zcText*>(texts[0])->GetText());
    ok &= Check(!text.empty() && SettleUntil([&] { return section->GetPreviewPage().find(text) != std::string::npos; }),
                "the preview shows the entry's content");
    ok &= Check(ShotOfDisplay(frame, wxString(Env("ZD_DATABASE_SHOTS")), "database-entry.png"), "the entry's screenshot was taken");
    return ok && CancelTheLoadAndLoadTheRest(frame);
}

long LoadedEntries()
{
    zcIO* io = zApp()->GetCurrentIO();
    long n = 0;
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    for (int s = 0; io && dict && s < dict->GetNumSections(); ++s)
        for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i)
            n += io->IsNodeLoaded(dict->GetLanguage(s)->GetEntry(i)->GetID()) ? 1 : 0;
    return n;
}

/// File > Open > "Database (ODBC) with local cache": the prompt and the log-on dialog answered
/// from outside. The first open (ZD_DATABASE_FROMCACHE=0) reads the database, writes the cache file
/// and then every entry; the second (=1) reads the document and every entry from that file.
bool OpenCached(CFrameWindow* frame)
{
    const bool fromCache = Env("ZD_DATABASE_FROMCACHE") == "1";
    const long expected = std::stol("0" + Env("ZD_DATABASE_ENTRIES"));
    const int id = DatabaseItem(frame, ID_IO_OPEN_FIRST, ID_IO_OPEN_LAST, ODBC_CACHED_GUID_TEXT);
    bool ok = Check(id != 0, "File > Open lists Database (ODBC) with local cache");
    if (!ok)
        return false;
    std::fprintf(stderr, "DIALOG: the database prompt opens\n");
    std::fflush(stderr);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    auto* cached = dynamic_cast<zcCached*>(zApp()->GetCurrentIO());
    ok &= Check(cached && zIsDatabaseDocument(g_pDoc, cached), "the cached database driver is current");
    if (!ok)
        return false;
    ok &= Check(expected > 0 && Entries() == expected, "the entry list holds every entry");
    ok &= Check(fs::is_regular_file(cached->GetCacheFilePath()), "the local cache file is there");
    if (fromCache) {
        ok &= Check(cached->WasLoadedFromCache() && cached->GetCacheFound() == zeCacheOpen::Valid,
                    "the second open read the document from the local cache");
        ok &= Check(LoadedEntries() == expected, "every entry came into memory from the cache, none from the database");
    } else {
        ok &= Check(!cached->WasLoadedFromCache(), "the first open read the database");
        ok &= Check(zRequestLoadAll(nullptr, false, nullptr, nullptr) == 1 && LoadedEntries() == expected,
                    "every entry is read from the database (and kept in the cache)");
    }
    ok &= PropertyKept(fromCache ? "read from the cache, the document has" : "read through the cache driver, the document has");
    ok &= Check(ShotOfDisplay(frame, wxString(Env("ZD_DATABASE_SHOTS")),
                              fromCache ? "database-cached-second.png" : "database-cached-first.png"),
                "the cached open's screenshot was taken");
    return ok;
}

/// The load's own progress dialog, with a hand on it: once a batch has been applied, its Cancel
/// button is clicked with the pointer; the entries in memory then and the dialog's text are noted.
class CCancellingProgress : public zcProgress
{
public:
    static zcProgress* Make() { return new CCancellingProgress; }
    void Init(const std::wstring& title, const std::wstring& text, int max, int flags) override
    {
        m_pReal->Init(title, text, max, flags);
        s_nLoadedAtStart = LoadedEntries();
    }
    bool Update(int pos, const std::wstring& text) override
    {
        const bool go = m_pReal->Update(pos, text);
        if (!go || s_bClicked || LoadedEntries() <= s_nLoadedAtStart)
            return go;
        wxProgressDialog* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxProgressDialog*>(w); d && d->IsShown())
                dialog = d;
        wxWindow* cancel = dialog ? dialog->FindWindow(wxID_CANCEL) : nullptr;
        if (!cancel)
            return go;
        s_sText = dialog->GetMessage().ToStdWstring();
        s_bShot = ShotOfDisplay(dialog, wxString(Env("ZD_DATABASE_SHOTS")), "database-progress.png");
        s_nLoadedAtClick = LoadedEntries();
        s_bClicked = true;
        ClickCentre(cancel);
        return m_pReal->Update(pos, text);
    }
    bool ShouldUpdate() override { return true; }

    static inline long s_nLoadedAtStart = 0, s_nLoadedAtClick = -1;
    static inline bool s_bClicked = false, s_bShot = false;
    static inline std::wstring s_sText;

private:
    std::unique_ptr<zcProgress> m_pReal{zNewODBCLoadProgress()};
};

/// The entry's XML; an attribute value 0 is the same as none (the tree table stores neither).
std::string Xml(zcNode* node)
{
    static const std::regex zero("=\"0\"");
    return std::regex_replace(zToUTF8(node->GenerateXML(true, true, true)), zero, "=\"\"");
}

/// Dictionary > User statistics loads every entry in batches: a click on the progress dialog's
/// Cancel stops it with the batches after the click not applied; a second load brings the rest,
/// and every entry is then what the native file holds.
bool CancelTheLoadAndLoadTheRest(CFrameWindow* frame)
{
    auto* odbc = dynamic_cast<zcODBC*>(zApp()->GetCurrentIO());
    bool ok = Check(odbc != nullptr, "the database driver is current");
    if (!ok)
        return false;
    const long total = Entries();
    odbc->SetBatchSize(2);
    zSetODBCLoadProgress(&CCancellingProgress::Make);
    MenuCommand(frame, ID_DICT_USERSTATISTICS);
    Settle();
    zSetODBCLoadProgress(&zNewODBCLoadProgress);
    ok &= Check(CCancellingProgress::s_bClicked, "the load's progress dialog showed and its Cancel was clicked");
    ok &= Check(CCancellingProgress::s_sText.find(L" entries/second.") != std::wstring::npos,
                "the progress dialog showed the rate");
    ok &= Check(CCancellingProgress::s_bShot, "the progress dialog's screenshot was taken");
    ok &= Check(odbc->GetLastLoadBatches() > 2, "the load ran in more than two batches");
    ok &= Check(LoadedEntries() == CCancellingProgress::s_nLoadedAtClick && LoadedEntries() < total,
                "no batch was applied after the click on Cancel");
    bool gone = true;
    for (wxWindow* w : wxTopLevelWindows)
        gone = gone && !(dynamic_cast<wxProgressDialog*>(w) && w->IsShown());
    ok &= Check(gone, "the progress dialog went with the Cancel");
    ok &= Check(ShotOfDisplay(frame, wxString(Env("ZD_DATABASE_SHOTS")), "database-cancelled.png"),
                "the screenshot after Cancel was taken");
    if (!ok)
        return false;

    ok &= Check(zRequestLoadAll(nullptr, false, nullptr, nullptr) == 1 && LoadedEntries() == total,
                "a second load brings every entry");
    auto original = std::make_unique<zcDocument>();
    zcZedraFile file;
    file.AttachDoc(original.get());
    int progress = 0, rc = -1;
    std::wstring status;
    if (file.OpenDatasource(zFromUTF8(Env("ZD_DATABASE_NATIVE"))) >= 0)
        while ((rc = file.LoadDictionary(progress, status)) > 0) {
        }
    file.DetachDoc();
    ok &= Check(rc == 0, "the native file was read");
    long same = 0;
    zcDictionary* dict = g_pDoc->GetDictionary();
    for (int s = 0; rc == 0 && s < dict->GetNumSections(); ++s)
        for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i) {
            zcEntry* entry = dict->GetLanguage(s)->GetEntry(i);
            auto* theirs = dynamic_cast<zcEntry*>(original->FindNodeByID(entry->GetID()));
            if (theirs && Xml(entry) == Xml(theirs))
                ++same;
            else
                std::printf("DIFF: entry %u\n", static_cast<unsigned>(entry->GetID()));
        }
    ok &= Check(same == total, "every entry read from the database equals the native file's");
    return ok;
}

class CDatabaseScenarioApp : public CScenarioApp
{
    void Started() override
    {
        m_pMenuWatch = std::make_unique<CMenuWatch>();
        CallAfter([this] {
            CFrameWindow* f = GetFrame();
            if (Env("ZD_DATABASE_EXPECT") == "opened")
                m_nStatus = f && OpenDatabase(f) ? 0 : 1;
            else if (Env("ZD_DATABASE_EXPECT") == "cached")
                m_nStatus = f && OpenCached(f) ? 0 : 1;
            else
                m_nStatus = f && SaveAsDatabase(f) ? 0 : 1;
            m_pMenuWatch.reset();
            CloseFrame();
        });
    }
    int ExitStatus(int loopStatus) override { return m_nStatus; }

    int m_nStatus = 1;
    std::unique_ptr<CMenuWatch> m_pMenuWatch;
};
}  // namespace

ZD_SCENARIO_PROGRAM(CDatabaseScenarioApp)
