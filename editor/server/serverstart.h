#pragma once
// The life of the program's two servers: the main server that serves the open dictionary to
// other editors, scripts and browsers, and the local linked-mode server that waits for the
// corpus program. GUI thread only.
//
// Contract:
// - Main server: settings under "/Server" in the options store (port default 8080; 0 takes any
//   free port, see zServerPort); listens on every address. Starting twice does nothing. A listener that cannot start gives the visible
//   warning "Failed to start server" and leaves the server stopped. The server log file
//   ("<ServerLogBaseFilename>.log" in the user's logs folder "Server", see zGetLogsFolder) is
//   open while it runs.
// - Linked-mode server: 127.0.0.1 port 31230 (see zSetCorpusInterfacePort) only, and every call must carry the launch's random
//   token (zGetCorpusInterfaceToken), which the launcher hands to the corpus program. A listener
//   that cannot start is reported and the server stays stopped.
// - A port outside 0-65535 (in the options or on the command line) is refused with a visible
//   message; the server is not started on it.
// - Each running server owns its logic object and method table; its stop frees them.
#include <functional>
#include <string>

#include "editor/server/zedraserver.h"

/// The linked-mode server's port.
constexpr int ZD_CORPUS_INTERFACE_PORT = 31230;

void zZDServersInit();
/// Stops both servers (exit).
void zZDServersDone();

/// Declares the server settings in the options store.
void zRegisterServerSettings();
/// Starts the main server: with the settings dialog first when `showDialog` (its answer does not
/// matter: closing it starts the server with the settings as they are).
void zStartZedraServer(bool showDialog);
void zStopZedraServer();
bool zServerRunning();
/// The main listener's port (0 when stopped).
int zServerPort();

bool zServerStart_zdCorpusInterface();
void zServerStop_zdCorpusInterface();
bool zzdCorpusInterfaceServerRunning();
/// The port the next linked-mode start listens on: ZD_CORPUS_INTERFACE_PORT unless set (0: any
/// free one, for checks that run side by side).
void zSetCorpusInterfacePort(int port);
/// The running linked-mode listener's port (0 when stopped).
int zCorpusInterfacePort();
/// The token of the running linked-mode server ("" when stopped).
std::wstring zGetCorpusInterfaceToken();

/// One "--serversetting" value: "port", "serverlogbasefilename", "guestallowentrylist",
/// "guestallowsearchbyid" or "guestallowsearch" (any case, spaces around key and value ignored)
/// "=" a value. Anything else is ignored; a port that is not a whole number from 0 to 65535 is
/// refused with a visible message.
void zParseCommandLineServerSetting(const std::wstring& setting);

/// "Server[<n>]/..." counts and user names of each running server's logic object.
void zGetServerStatusInfo(zStringMap& info);
/// "Server Running (Port <port>)" while the main server listens, "Server Running" while only
/// another server runs, else "".
std::wstring GetZDServerStatus();

/// Saves the open document as File > Save does (GUI thread); true when saved. Set by the window
/// layer; without it a client's change stays in memory and counts as not saved.
void zSetServerDocumentSaver(bool (*save)());
/// Runs `job` on the GUI thread and waits for it; false when it did not run because the server
/// stops meanwhile (a job that has begun is always waited for). Request threads only.
bool zRunServerJobOnGUI(const std::function<void()>& job);

/// Hook for the settings dialog (set by the window layer); without one no dialog is shown.
void zSetServerSettingsDialog(void (*showDialog)());
