#pragma once
// What the server benchmarks share: a generated dictionary served by this process on a loopback
// port (account "bench", password "bench pw") and the HTTP client set up once.
#include <memory>
#include <string>

#include "Shared/http/http.h"
#include "Shared/testdata/fixture.h"
#include "editor/server/serverrpc.h"
#include "editor/server/zedraserver.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/server/httpserver.h"

/// A generated dictionary of `entries` entries served on 127.0.0.1 (any free port).
struct Served
{
    zcDocument doc;
    std::unique_ptr<zcZedraServer> logic;
    std::unique_ptr<zcZedraServerRPCInterface> table;
    std::shared_ptr<zcServer> server;
    std::unique_ptr<zcPocoHTTPServer> listener;
    explicit Served(int entries)
    {
        doc.CreateDoc(L"Zedra");
        zBuildFixtureDictionary(doc, entries);
        doc.GetUserManager()->SetHashIterations(1000);
        doc.GetUserManager()->SetEnabled(true);
        doc.GetUserManager()->AddUser(L"bench", L"bench pw", L"", L"");
        zApp()->AppSetDoc(&doc);
        logic = std::make_unique<zcZedraServer>();
        table = std::make_unique<zcZedraServerRPCInterface>(logic.get());
        server = std::make_shared<zcServer>();
        zAddRPCRoutes(*server, table.get());
        listener = std::make_unique<zcPocoHTTPServer>(server, 0, "127.0.0.1");
        listener->StartServer();
    }
    ~Served()
    {
        listener->StopServer();
        listener.reset();
        server.reset();
        table.reset();
        logic.reset();
        zApp()->AppSetDoc(nullptr);
    }
    std::wstring URL() const { return L"http://127.0.0.1:" + std::to_wstring(listener->GetPort()) + L"/jsonrpc/"; }
};

/// libcurl and the program's connection settings, once per process.
inline void Setup()
{
    static bool done = false;
    if (!done) {
        CURLInit();
        zSetNetConnections({{0, L""}});
        zSetHTTPTimeout(120);
        done = true;
    }
}
