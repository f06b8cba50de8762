/*
 * Runs two independent HTTP servers: the main one, listening on every IPv4 interface at the port
 * from the options, and the linked-mode one, bound to loopback and guarded by a token made at each
 * start. Each lives in a global pair of server and listener: a start function fills the pair,
 * wires logic, method table and routes, and only then listens, while Stop takes it apart in
 * reverse. Requests that need the GUI thread go through zRunServerJobOnGUI, which watches
 * g_bStopping so that a stop and a waiting request cannot block each other. The remaining
 * functions read or store settings, ports, the token and status text.
 */
#include "editor/server/serverstart.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <memory>

#include "Shared/folders/appfolders.h"
#include "Shared/options/options.h"
#include "editor/server/serverlog.h"
#include "editor/server/serverpages.h"
#include "editor/server/serverrpc.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/event.h"
#include "quendle/server/httpserver.h"
#include "quendle/server/servermanager.h"
#include "quendle/text/guid.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

/// A server whose stop also stops its listener (so the manager's StopAll reaches it), with the
/// logic and method table its handlers use: a request abandoned by a stop keeps them all.
class zcZDServer : public zcServer
{
public:
    ~zcZDServer() override { DeleteAllRequestHandlers(); }  // before the table and logic go
    bool StopServer() override { return m_pListener ? m_pListener->StopServer() : true; }
    bool IsStopping() const override { return m_pListener && !m_pListener->IsRunning(); }
    // Not owned. Stop clears it before freeing the listener, because a request still running can
    // keep this server alive longer than the listener.
    zcPocoHTTPServer* m_pListener = nullptr;
    // Declared before the table, so it is destroyed after it: the table holds a raw pointer to
    // this object.
    std::unique_ptr<zcZedraServer> logic;
    std::unique_ptr<zcRPCMethodTable> table;
};

/// A started server and its listener. The listener shares the server with the requests it runs.
struct zsRunningServer
{
    std::shared_ptr<zcZDServer> server;
    std::unique_ptr<zcPocoHTTPServer> listener;
    // Tells whether a server object exists, not whether it listens: it is already true while a
    // start is still wiring the server.
    explicit operator bool() const { return server != nullptr; }
};

zsRunningServer g_Main, g_Linked;
std::wstring g_sLinkedToken;
int g_nLinkedPort = ZD_CORPUS_INTERFACE_PORT;
void (*g_pfnSettingsDialog)() = nullptr;
bool (*g_pfnSaveDocument)() = nullptr;
// Set around the stop of the main server and polled by request threads in zRunServerJobOnGUI.
std::atomic<bool> g_bStopping{false};

/// One job handed to the GUI thread: it runs unless its requester gave up before it began.
struct zsGUIJob
{
    // Guards the three flags. Of started and abandoned at most one ever becomes true, which
    // settles whether the job runs.
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

/// A port the listener can take: 0 (any free one) to 65535. Anything else gets a visible message.
bool CheckPort(int64_t port, const std::wstring& text)
{
    if (port >= 0 && port <= 65535)
        return true;
    moLogVisibleWarning(L"The server port must be a number from 0 to 65535: \"%ls\"", text.c_str());
    return false;
}

// Also works on an empty or half-started pair. The manager forgets the server first, so it keeps
// no pointer to an object about to go.
void Stop(zsRunningServer& s)
{
    if (zcServerManager* manager = zGetServerManager(); manager && s.server)
        manager->RemoveServer(s.server.get());
    // Bounded: requests still running at its end are abandoned, and the server with its logic is
    // freed when the last of them returns (or now, when none runs).
    if (s.listener && !s.listener->StopServer())
        zServerLog("Requests still running at the stop were abandoned");
    // Must come before the listener is reset: an abandoned request may still hold the server and
    // would otherwise follow a dangling pointer.
    if (s.server)
        s.server->m_pListener = nullptr;
    s.listener.reset();
    s.server.reset();
}

}  // namespace

void zZDServersInit()
{
    moLog("zZDServersInit");
}

void zZDServersDone()
{
    zStopZedraServer();
    zServerStop_zdCorpusInterface();
}

void zSetServerDocumentSaver(bool (*save)())
{
    g_pfnSaveDocument = save;
}

// Posts the job and blocks the calling request thread until it has finished. True means the job
// ran to its end; false means it has not run and will not, so the caller may then let go of
// whatever the job refers to.
bool zRunServerJobOnGUI(const std::function<void()>& job)
{
    // Shared with the posted closure, which may run after the requester has given up and returned.
    auto state = std::make_shared<zsGUIJob>();
    const std::function<void()>* fn = &job;  // read only while the requester waits for it
    const bool posted = zPostToGUI([state, fn] {
        {
            // Testing abandoned and setting started under one lock closes the gap in which the
            // requester could leave just as the job begins. The lock is released before the job
            // runs, so the requester can keep checking the flags meanwhile.
            std::lock_guard lock(state->mutex);
            if (state->abandoned)
                return;
            state->started = true;
        }
        (*fn)();
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->cv.notify_all();
    });
    if (!posted)
        return false;
    std::unique_lock lock(state->mutex);
    for (;;) {
        // Setting g_bStopping does not signal cv, hence the timed wait: a stop 250 ms into the
        // wait is noticed at the third wake, at about 300 ms. A job that has started is waited for
        // even during a stop, since it uses the caller's function object.
        if (state->cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return state->done; }))
            return true;
        // A stop waits for this request on the GUI thread: give up unless the job has begun.
        if (g_bStopping && !state->started) {
            state->abandoned = true;
            return false;
        }
    }
}

void zSetServerSettingsDialog(void (*showDialog)())
{
    g_pfnSettingsDialog = showDialog;
}

void zRegisterServerSettings()
{
    zcOptions* options = zGetOptions();
    if (!options)
        return;
    options->AddProperty(zTYPE_INTEGER, L"/Server/Network", L"Port", L"8080");
    options->AddProperty(zTYPE_STRING, L"/Server/Log", L"ServerLogBaseFilename", L"ServerLog");
    options->AddProperty(zTYPE_BOOL, L"/Server/Permissions", L"GuestAllowEntryList", L"OFF");
    options->AddProperty(zTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"OFF");
    options->AddProperty(zTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearch", L"OFF");
}

void zStartZedraServer(bool showDialog)
{
    if (g_Main)
        return;
    zRegisterServerSettings();
    // Runs before the options are read, so a port or log name it stores counts for this start.
    if (showDialog && g_pfnSettingsDialog)
        g_pfnSettingsDialog();
    zcOptions* options = zGetOptions();
    const int port = options ? options->GetInt(L"/Server/Network", L"Port", 8080) : 8080;
    if (!CheckPort(port, std::to_wstring(port)))
        return;
    // Used without folder or extension: "Office" gives Office.log, while "logs/today" contains a
    // separator and falls back to ServerLog.log.
    std::wstring base = options ? options->GetString(L"/Server/Log", L"ServerLogBaseFilename", L"ServerLog") : L"ServerLog";
    // The base name is a file name in the data folder, never a path.
    if (base.empty() || base.find_first_of(L"/\\") != std::wstring::npos || base == L"." || base == L"..")
        base = L"ServerLog";
    // Per user, beside the program's other logs: the program's own folder is not writable once
    // installed.
    const std::wstring folder = zGetLogsFolder(L"Server");
    // A log that cannot be opened is reported but does not prevent the start.
    if (folder.empty() || !zServerLogOpen(folder + L"/" + base + L".log"))
        moLogError(L"Server: cannot open the server log in %ls", folder.c_str());

    // From here on g_Main tests true, so a failure has to go through zStopZedraServer or later
    // starts would return at once.
    g_Main.server = std::make_shared<zcZDServer>();
    moLog("Create zcZedraServer");
    zcZDServer& server = *g_Main.server;
    server.logic = std::make_unique<zcZedraServer>(zReadServerSettings());
    server.logic->GateLocalEdits();
    g_bStopping = false;
    server.logic->SetDocumentRunner(&zRunServerJobOnGUI);
    // Looks up the saver at each call, so one set after the start is used too. Without one it
    // returns false and the change exists only in memory.
    server.logic->SetDocumentSaver([](zcDocument*) {
        if (!g_pfnSaveDocument) {
            zServerLog("No document saver: the change stays in memory");
            return false;
        }
        return g_pfnSaveDocument();
    });
    moLog("Construct methodmap");
    server.table = std::make_unique<zcZedraServerRPCInterface>(server.logic.get());
    zAddRPCRoutes(server, server.table.get());
    zAddPageRoutes(server, server.logic.get());

    // Created after all routes are in place, because requests can arrive as soon as it listens.
    g_Main.listener = std::make_unique<zcPocoHTTPServer>(g_Main.server, port, "0.0.0.0");
    g_Main.server->m_pListener = g_Main.listener.get();
    if (!g_Main.listener->StartServer()) {
        // Logged before the cleanup, which frees the listener holding the error text and closes
        // the log.
        zServerLog("Failed to start server on port %d: %s", port, g_Main.listener->GetStartError().c_str());
        moLogVisibleWarning("Failed to start server");
        zStopZedraServer();
        return;
    }
    if (zcServerManager* manager = zGetServerManager())
        manager->AddServer(g_Main.server.get());
    // Asks the listener for the port, since a configured 0 lets the system choose one.
    zServerLog("Started server on port %d", g_Main.listener->GetPort());
}

void zStopZedraServer()
{
    if (!g_Main)
        return;
    // Raised before Stop so that requests waiting for the GUI thread withdraw their unstarted
    // jobs. The log is closed last, to take the messages of the stop itself.
    g_bStopping = true;
    Stop(g_Main);
    g_bStopping = false;
    zServerLog("Stopped server");
    zServerLogClose();
}

bool zServerRunning()
{
    return static_cast<bool>(g_Main);
}

int zServerPort()
{
    return g_Main.listener && g_Main.listener->IsRunning() ? g_Main.listener->GetPort() : 0;
}

// A second call while running returns true and keeps the port and token already handed out.
bool zServerStart_zdCorpusInterface()
{
    if (g_Linked)
        return true;
    zGUID guid;
    if (!zCreateGUID(guid)) {
        moLogVisibleWarning("Failed to start the zdCorpus linked-mode interface server");
        return false;
    }
    g_sLinkedToken = zGUIDToString(guid);
    g_Linked.server = std::make_shared<zcZDServer>();
    zcZDServer& server = *g_Linked.server;
    server.logic = std::make_unique<zcZedraServer>();
    server.table = std::make_unique<zcZedraServerCorpusJSONRPCInterface>(server.logic.get(), g_sLinkedToken);
    // Only the JSON form is registered here; the plain form and the pages belong to the main
    // server.
    server.AddRequestHandler("^/jsonrpc/", new zcServerRequestHandlerJSONRPCMethodMap(server.table.get()));
    g_Linked.listener = std::make_unique<zcPocoHTTPServer>(g_Linked.server, g_nLinkedPort, "127.0.0.1");
    g_Linked.server->m_pListener = g_Linked.listener.get();
    if (!g_Linked.listener->StartServer()) {
        moLogVisibleWarning("Failed to start the zdCorpus linked-mode interface server (port %d: %s)",
                            g_nLinkedPort, g_Linked.listener->GetStartError().c_str());
        zServerStop_zdCorpusInterface();
        return false;
    }
    if (zcServerManager* manager = zGetServerManager())
        manager->AddServer(g_Linked.server.get());
    return true;
}

void zServerStop_zdCorpusInterface()
{
    Stop(g_Linked);
    g_sLinkedToken.clear();
}

bool zzdCorpusInterfaceServerRunning()
{
    return static_cast<bool>(g_Linked);
}

void zSetCorpusInterfacePort(int port)
{
    // Read at the next start; a listener already running keeps its port.
    g_nLinkedPort = port;
}

int zCorpusInterfacePort()
{
    return g_Linked.listener && g_Linked.listener->IsRunning() ? g_Linked.listener->GetPort() : 0;
}

std::wstring zGetCorpusInterfaceToken()
{
    return g_sLinkedToken;
}

void zParseCommandLineServerSetting(const std::wstring& setting)
{
    const std::wstring text = zStrTrimmed(setting);
    // Splits at the first "=", so a value may contain more of them. " Port = 8090 " becomes key
    // "port" and value "8090"; unknown keys are ignored.
    const size_t eq = text.find(L'=');
    if (eq == std::wstring::npos)
        return;
    const std::wstring key = zStrToLower(zStrTrimmed(text.substr(0, eq)));
    const std::wstring value = zStrTrimmed(text.substr(eq + 1));
    zcOptions* options = zGetOptions();
    if (!options)
        return;
    zRegisterServerSettings();
    int64_t port = -1;
    if (key == L"port") {
        // Text that does not parse becomes -1 and is refused with the same message as a port out
        // of range. The check is made on 64 bits before narrowing: 4294967376 is refused rather
        // than turning into 80.
        if (CheckPort(zParseInt64(value, port) ? port : -1, value))
            options->SetInt(L"/Server/Network", L"Port", static_cast<int>(port));
    }
    else if (key == L"serverlogbasefilename")
        options->SetString(L"/Server/Log", L"ServerLogBaseFilename", value);
    else if (key == L"guestallowentrylist")
        options->SetBool(L"/Server/Permissions", L"GuestAllowEntryList", zStrIsTrueHelper(value));
    else if (key == L"guestallowsearchbyid")
        options->SetBool(L"/Server/Permissions", L"GuestAllowSearchByID", zStrIsTrueHelper(value));
    else if (key == L"guestallowsearch")
        options->SetBool(L"/Server/Permissions", L"GuestAllowSearch", zStrIsTrueHelper(value));
}

void zGetServerStatusInfo(zStringMap& info)
{
    // Counts only servers that exist, so the linked-mode server is Server[2] beside the main one
    // but Server[1] when alone.
    int n = 0;
    for (const zsRunningServer* s : {&g_Main, &g_Linked})
        if (s->server && s->server->logic)
            s->server->logic->GetServerStatusInfo(L"Server[" + std::to_wstring(++n) + L"]/", info);
}

std::wstring GetZDServerStatus()
{
    zcServerManager* manager = zGetServerManager();
    if (!manager || manager->GetNumServers() == 0)
        return {};
    std::wstring text = L"Server Running";
    // Only the main server's port is shown, as in "Server Running (Port 8080)"; with the
    // linked-mode server alone the text has no port.
    if (g_Main.listener)
        text += L" (Port " + std::to_wstring(g_Main.listener->GetPort()) + L")";
    return text;
}
