#pragma once
// The Tools-menu command that resets the database back end's local caches (the window side of
// cachereset.h).

/// "Reset cache(s) (i.e. clear ODBC local-cache entry copies)": with no document open and after
/// a confirmation, removes the local cache folders so the next database opening reloads them.
void Tools_ResetCaches();
