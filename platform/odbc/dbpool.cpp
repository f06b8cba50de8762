/*
 * Keeps opened ODBC connections in a process-wide list and lends them out by raw pointer, while
 * the list stays the owner. A request takes a free slot whose connect info is equal in all four
 * texts, or opens a new connection and adds it as used. Giving one back either resets it for the
 * next borrower or destroys it when its link is gone. One mutex guards the list and the flags.
 */
#include "platform/odbc/dbpool.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <memory>
#include <mutex>
#include <vector>

#include "quendle/text/utf.h"

namespace {

struct Slot
{
    std::unique_ptr<zcDbConnection> connection;
    bool inUse = false;
};

std::mutex g_mutex;
// Callers hold g_mutex for as long as they use the returned reference.
std::vector<Slot>& Pool()
{
    static std::vector<Slot> pool;
    return pool;
}

bool SameInfo(const zsDbConnectInfo& a, const zsDbConnectInfo& b)
{
    return a.sDsn == b.sDsn && a.sUser == b.sUser && a.sPassword == b.sPassword &&
           a.sConnectionText == b.sConnectionText;
}

}  // namespace

zcDbConnection* zDbGetConnection(const zsDbConnectInfo& info, std::wstring* error)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (Slot& slot : Pool())
            if (!slot.inUse && SameInfo(slot.connection->GetConnectInfo(), info)) {
                slot.inUse = true;
                return slot.connection.get();
            }
    }
    // Opened without the lock, so a slow connect does not hold up other threads. Two threads that
    // both find no free slot each open a connection of their own.
    auto connection = std::make_unique<zcDbConnection>();
    if (!connection->Open(info)) {
        if (error)
            *error = connection->GetLastError();
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    Pool().push_back({std::move(connection), true});
    // The pointer outlives a regrowth of the vector, because the slot owns the connection on the
    // heap.
    return Pool().back().connection.get();
}

void zDbFreeConnection(zcDbConnection* connection)
{
    if (!connection)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Slot>& pool = Pool();
    for (size_t i = 0; i < pool.size(); ++i)
        if (pool[i].connection.get() == connection) {
            // Erasing the slot destroys the connection, so the caller's pointer is dead
            // afterwards.
            if (connection->IsConnectionLost()) {
                pool.erase(pool.begin() + static_cast<long>(i));
                return;
            }
            connection->RollbackTrans();
            connection->SetSqlLog(L"");
            pool[i].inUse = false;
            return;
        }
}

int zDbConnectionsInUse()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    int n = 0;
    for (const Slot& slot : Pool())
        n += slot.inUse ? 1 : 0;
    return n;
}

void zDbCloseConnections()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Slot>& pool = Pool();
    // Runs from the back, since erasing shifts only slots that were already visited.
    for (size_t i = pool.size(); i-- > 0;)
        if (!pool[i].inUse)
            pool.erase(pool.begin() + static_cast<long>(i));
}

std::vector<std::wstring> zDbListDataSources()
{
    std::vector<std::wstring> names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The ODBC version has to be set before the environment can be used for the listing.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLWCHAR name[256];
    SQLWCHAR description[512];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSourcesW(env, direction, name, 256, &nameLength, description, 512, &descriptionLength))) {
        names.push_back(moUTF16ToWString(std::u16string_view(reinterpret_cast<char16_t*>(name))));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}
