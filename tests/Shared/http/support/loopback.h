#pragma once
// Test servers on 127.0.0.1: a small HTTP/1.1 server answering through a handler, and a forward
// proxy for http that relays to loopback servers and records what it relayed.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct TestRequest
{
    std::string method;
    std::string target;  // as sent: a path, or an absolute URL through a proxy
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct TestResponse
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool stall = false;  // read the request, then answer nothing until the server stops
    std::string raw;     // when set, sent as it is instead of the fields above
};

class LoopbackServer
{
public:
    using Handler = std::function<TestResponse(const TestRequest&)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_nPort; }
    std::string Url(const std::string& path = "/") const;
    std::vector<TestRequest> Requests() const;
    size_t Count() const;
    /// Number of connections currently stalled.
    int Stalled() const { return m_nStalled.load(); }

private:
    void AcceptLoop();
    void Serve(int fd);

    Handler m_Handler;
    int m_nListen = -1;
    int m_nPort = 0;
    int m_aWake[2] = {-1, -1};
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nStalled{0};
    mutable std::mutex m_Mutex;
    std::condition_variable m_Cond;
    std::vector<TestRequest> m_aRequests;
    std::vector<std::thread> m_aThreads;
    std::thread m_Accept;
};

/// A forward proxy for http: relays "GET http://127.0.0.1:port/..." to that port.
class LoopbackProxy
{
public:
    LoopbackProxy();
    int Port() const { return m_Server.Port(); }
    std::string Address() const;  // "127.0.0.1:port"
    std::vector<TestRequest> Relayed() const { return m_Server.Requests(); }

private:
    LoopbackServer m_Server;
};

/// A port on 127.0.0.1 where nothing listens.
int ClosedLoopbackPort();
