#pragma once
// What the main server answers besides its methods: the JSON search ("/?j=", "/search/"), the
// HTML search page (every other URI) and the icon ("/favicon.ico").
//
// Contract:
// - The search reads under the document's read lock and renders every found entry with
//   Entry2HTML as <div class="result">...</div>; "{}" when there is nothing to search, the query
//   does not parse, a percent escape is malformed, or the document requires log-on and guests may
//   not search.
// - The page escapes every text it shows (the URI and the query included); with "?q=" (decoded as
//   a browser's form sends it, fields after it ignored) it lists the headword matches of every
//   section.
#include "quendle/server/server.h"

class zcZedraServer;

/// The search form and headword results for browsers.
class zcServerRequestHandlerSearch : public zcServerRequestHandler
{
public:
    explicit zcServerRequestHandlerSearch(zcZedraServer* server) : m_pServer(server) {}
    bool handleRequest(const std::string& uri, zcServerResponse* response) override;

private:
    zcZedraServer* m_pServer;
};

/// Entries matching {"query": "..."} as HTML fragments.
class zcServerRequestHandlerJSONSearch : public zcServerRequestHandler
{
public:
    explicit zcServerRequestHandlerJSONSearch(zcZedraServer* server) : m_pServer(server) {}
    bool handleRequest(const std::string& uri, zcServerResponse* response) override;

private:
    zcZedraServer* m_pServer;
};

/// "NZedra.ico" from the program's data folder; an empty reply when it is missing.
class zcServerRequestHandlerFavIcon : public zcServerRequestHandler
{
public:
    bool handleRequest(const std::string& uri, zcServerResponse* response) override;
};

/// Registers the three on `server` after its method routes: "^/favicon.ico$", "^/\?j=",
/// "^/search/" and the empty pattern.
void zAddPageRoutes(zcServer& server, zcZedraServer* logic);
