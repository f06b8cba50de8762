#include "platform/odbc/dbpool.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Slot
{
    std::unique_ptr<zcDbConnection> connection;
    bool inUse = false;
};

std::mutex g_mutex;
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
    auto connection = std::make_unique<zcDbConnection>();
    if (!connection->Open(info)) {
        if (error)
            *error = connection->GetLastError();
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    Pool().push_back({std::move(connection), true});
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
    for (size_t i = pool.size(); i-- > 0;)
        if (!pool[i].inUse)
            pool.erase(pool.begin() + static_cast<long>(i));
}
