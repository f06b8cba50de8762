#pragma once
// The program's running servers, for the status display and for stopping them all at exit.
//
// Contract: the manager does not own the servers; AddServer and RemoveServer pair up with the
// owner's start and stop. StopAll asks every listed server to stop (its owner still deletes it).
// Thread-safe.
#include <mutex>
#include <vector>

class zcServer;

class zcServerManager
{
public:
    void AddServer(zcServer* server);
    void RemoveServer(zcServer* server);
    void StopAll();
    size_t GetNumServers() const;

private:
    mutable std::mutex m_Mutex;
    std::vector<zcServer*> m_apServers;
};

/// The program's manager; null before zServerManagerInit and after zServerManagerDone.
zcServerManager* zGetServerManager();
void zServerManagerInit();
void zServerManagerDone();
