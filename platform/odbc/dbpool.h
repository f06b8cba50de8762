#pragma once
// The process's pool of connections: a freed connection is kept open and handed out again to the
// next request with the same connect info, so a reconnect or a second document reuses it.
#include <string>
#include <vector>

#include "platform/odbc/dbconnection.h"

/// An open connection for `info` (a free one from the pool, else a new one); null when the
/// connection fails, with the reason in `error`.
zcDbConnection* zDbGetConnection(const zsDbConnectInfo& info, std::wstring* error = nullptr);
/// Gives a connection back: its open transaction is rolled back and it waits in the pool. A
/// connection whose link was lost is closed instead.
void zDbFreeConnection(zcDbConnection* connection);
/// Connections handed out and not given back.
int zDbConnectionsInUse();
/// Closes every free connection of the pool.
void zDbCloseConnections();
/// The names of the data sources the driver manager knows (the user's and the system's).
std::vector<std::wstring> zDbListDataSources();
