/*
 * Keeps an ordered list of compiled routes and passes each request to the first match, with
 * lookups sharing a lock that changes to the list take exclusively.
 */
#include "quendle/server/server.h"

#include <mutex>

#include "quendle/base/log.h"

zcServer::~zcServer()
{
    DeleteAllRequestHandlers();
}

bool zcServer::handleRequest(const std::string& uri, zcServerResponse* response)
{
    return TryHandleRequest(uri, response);
}

bool zcServer::AddRequestHandler(const std::string& routeRegex, zcServerRequestHandler* handler)
{
    // Owns the handler from the start, so each early return deletes it.
    std::unique_ptr<zcServerRequestHandler> owned(handler);
    if (!handler)
        return false;
    Route route;
    route.pattern = routeRegex;
    try {
        route.regex = std::regex(routeRegex, std::regex::ECMAScript | std::regex::optimize);
    } catch (const std::regex_error&) {
        moLogError("Server: invalid route \"%s\"", routeRegex.c_str());
        return false;
    }
    route.handler = std::move(owned);
    std::unique_lock lock(m_Mutex);
    m_aRoutes.push_back(std::move(route));
    return true;
}

void zcServer::DeleteAllRequestHandlers()
{
    // Declared outside the lock's scope, so the handlers are destroyed after the mutex is
    // released.
    std::vector<Route> routes;
    {
        std::unique_lock lock(m_Mutex);
        routes.swap(m_aRoutes);
    }
}

size_t zcServer::GetNumRequestHandlers() const
{
    std::shared_lock lock(m_Mutex);
    return m_aRoutes.size();
}

bool zcServer::TryHandleRequest(const std::string& uri, zcServerResponse* response)
{
    if (!response)
        return false;
    // Held while the handler runs, so a handler must not add or delete routes here: the exclusive
    // lock would deadlock.
    std::shared_lock lock(m_Mutex);
    // The search is unanchored: "/a" also matches "/b/a?x=1". A matching handler that returns
    // false ends the lookup.
    for (Route& route : m_aRoutes)
        if (route.pattern.empty() || std::regex_search(uri, route.regex))
            return route.handler->handleRequest(uri, response);
    return false;
}
