/*
 * Keeps a mutex-guarded list of server pointers behind one global manager. zServerManagerInit
 * makes that manager and zGetServerManager lends it out. zServerManagerDone stops the listed
 * servers before destroying it, so a pointer obtained earlier must not be used afterwards.
 */
#include "quendle/server/servermanager.h"

#include <algorithm>
#include <memory>

#include "quendle/server/server.h"

namespace {
std::unique_ptr<zcServerManager> g_pServerManager;
}

void zcServerManager::AddServer(zcServer* server)
{
    std::lock_guard lock(m_Mutex);
    if (server && std::find(m_apServers.begin(), m_apServers.end(), server) == m_apServers.end())
        m_apServers.push_back(server);
}

void zcServerManager::RemoveServer(zcServer* server)
{
    std::lock_guard lock(m_Mutex);
    m_apServers.erase(std::remove(m_apServers.begin(), m_apServers.end(), server), m_apServers.end());
}

void zcServerManager::StopAll()
{
    std::vector<zcServer*> servers;
    {
        // The lock covers just the copy: m_Mutex is not recursive, so a StopServer that led to
        // RemoveServer on this thread would deadlock if it were still held.
        std::lock_guard lock(m_Mutex);
        servers = m_apServers;
    }
    for (zcServer* server : servers)
        server->StopServer();
}

size_t zcServerManager::GetNumServers() const
{
    std::lock_guard lock(m_Mutex);
    return m_apServers.size();
}

zcServerManager* zGetServerManager()
{
    return g_pServerManager.get();
}

void zServerManagerInit()
{
    if (!g_pServerManager)
        g_pServerManager = std::make_unique<zcServerManager>();
}

void zServerManagerDone()
{
    if (g_pServerManager)
        g_pServerManager->StopAll();
    g_pServerManager.reset();
}
