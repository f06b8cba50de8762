#pragma once
// The window side of the server client: the source dialog (server name and port), the log-on
// dialog and the progress display it uses.
#include <string>

/// Asks for the server and port ("/zdClient" "Server" and "Port", default this machine and 8080)
/// and gives the data-source URL; false when cancelled or when the values are not acceptable (the
/// user is told).
bool zSelectDatasource_ZDClient(std::wstring& datasource);
/// Hands the client its log-on dialog and progress display.
void zInstallClientWindows();
