/*
 * Answers plain web requests on the current document: a search given as JSON, a start page with a
 * search form, and the site icon. Both search handlers take the document's read lock, ask
 * SearchRefused, collect entries through FindEntries and render them with Entry2HTML under the
 * shared PageSettings. The JSON search also runs zSearch over the entries not yet found.
 * zAddPageRoutes ties the URI patterns to the handlers.
 */
#include "editor/server/serverpages.h"

#include <algorithm>
#include <fstream>
#include <rapidjson/document.h>
#include <set>
#include <vector>

#include "Shared/htmlview/entryhtml.h"
#include "editor/server/zedraserver.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/search.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace {

zsFormatSettings PageSettings()
{
    zsFormatSettings s;
    s.bExpandTildes = true;
    s.bEntities = true;
    s.bFrequency = s.bTimestamps = s.bUsernames = s.bIncompleteMarker = s.bHyperlink = s.bNoTransforms = false;
    return s;
}

/// Whether searching is refused: the document requires log-on and guests may not search.
bool SearchRefused(zcDocument* doc, const zcZedraServer* server)
{
    // Without a server object there are no settings to allow guests, so a document that requires
    // log-on is then refused.
    return zServerLogonRequired(doc) && !(server && server->GetSettings().bGuestAllowSearch);
}

std::string Escape(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

void Write(zcServerResponse* response, const std::string& text)
{
    response->GetBodyStream().Write(text);
}

}  // namespace

bool zcServerRequestHandlerJSONSearch::handleRequest(const std::string& uri, zcServerResponse* response)
{
    response->SetChunkedTransferEncoding(false);
    response->SetContentType("application/json");
    zcDocument* doc = zApp() ? zApp()->GetCurrentDoc() : nullptr;
    if (!doc) {
        Write(response, "{}");
        return true;
    }
    std::string json;
    bool ok = true;
    // The number skipped is the prefix length: 4 for "/?j=", 11 for "/search/?q=". The longer
    // "/search/?q=" must be tested before "/search/", which would match it too and leave "?q=" in
    // front of the JSON. In the plain "/search/" form the rest is taken as it stands, without
    // unescaping.
    if (uri.rfind("/?j=", 0) == 0)
        ok = zURLUnescapeStrict(std::string_view(uri).substr(4), json, true);
    else if (uri.rfind("/search/?q=", 0) == 0)
        ok = zURLUnescapeStrict(std::string_view(uri).substr(11), json, true);
    else if (uri.rfind("/search/", 0) == 0)
        json = uri.substr(8);
    else
        ok = false;
    rapidjson::Document query;
    // The iterative parser keeps its state on the heap, so deeply nested input does not use up the
    // call stack.
    if (ok)
        query.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    // The order of the tests matters: HasMember may be called only on an object, and the member
    // may be read only once it is known to exist. For example, {"query":"cat"} passes and
    // {"query":5} gets the empty reply.
    if (!ok || query.HasParseError() || !query.IsObject() || !query.HasMember("query") || !query["query"].IsString()) {
        Write(response, "{}");
        return true;
    }
    const std::wstring expression = zFromUTF8(std::string(query["query"].GetString(), query["query"].GetStringLength()));
    if (expression.empty()) {
        Write(response, "{}");
        return true;
    }
    // Held until the handler returns, because the entry pointers collected below are still used
    // while the HTML is written.
    zcDocumentReadLock lock(doc);
    if (SearchRefused(doc, m_pServer)) {
        Write(response, "{}");
        return true;
    }
    std::vector<zcEntry*> found;
    // The set drops duplicates while the vector keeps the order in which entries were found.
    std::set<zcEntry*> listed;
    const int sections = doc->GetNumSections();
    for (int s = 0; s < sections; ++s)
        if (zcLanguage* section = doc->GetSection(static_cast<unsigned>(s))) {
            std::vector<zcEntry*> matches;
            section->FindEntries(expression.c_str(), matches);
            for (zcEntry* e : matches)
                if (listed.insert(e).second)
                    found.push_back(e);
        }
    // This second pass starts only when every section has gone through FindEntries, so those
    // matches come first in the reply, whatever their section. Entries already listed are skipped
    // before the search is run on them.
    for (int s = 0; s < sections; ++s)
        if (zcLanguage* section = doc->GetSection(static_cast<unsigned>(s)))
            for (int i = 0; i < section->GetNumEntries(); ++i) {
                zcEntry* e = section->GetEntry(i);
                if (!e || listed.count(e))
                    continue;
                zsSearchContext ctx;
                std::vector<zsSearchResult> results;
                // Only the return value counts here; the context and result list are made anew for
                // each entry, so nothing carries over to the next.
                if (zSearch(expression, e, results, ctx) && listed.insert(e).second)
                    found.push_back(e);
            }
    const zsFormatSettings settings = PageSettings();
    for (zcEntry* e : found) {
        std::string html;
        Entry2HTML(html, e, settings, nullptr, false, true, false, nullptr);
        Write(response, "<div class=\"result\">" + html + "</div>");
    }
    return true;
}

bool zcServerRequestHandlerSearch::handleRequest(const std::string& uri, zcServerResponse* response)
{
    response->SetChunkedTransferEncoding(false);
    response->SetContentType("text/html; charset=utf-8");
    std::string page =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" >\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Zedra/zdTerm/zdDatabase Web Server</title></head><body style=\"font-family:Arial;\">"
        "<p><b>Welcome to Zedra/zdTerm/zdDatabase Server</b></p>"
        "<p><a href=\"/?c=entrylist\">entry list</a></p>"
        "<form action=\"/\" method=\"GET\" name=\"search\">Search:<br>\n"
        "<input maxLength=40 size=20 name=\"q\" type=\"text\" value=\"\" id=\"search\"></form><p>";
    zcDocument* doc = zApp() ? zApp()->GetCurrentDoc() : nullptr;
    if (!doc) {
        Write(response, page + "No document open</p></body></html>");
        return true;
    }
    zcDocumentReadLock lock(doc);
    std::wstring name;
    // The name may be null, and a std::wstring must not be assigned a null pointer; the page then
    // shows an empty name.
    if (zcDictionary* dict = doc->GetDictionary(); dict && dict->GetDatabaseName())
        name = dict->GetDatabaseName();
    // The name and URI are escaped because they are put into markup, where a "<" would otherwise
    // start a tag.
    page += "<br>Document name: " + Escape(name) + "<br>URI: " + Escape(zFromUTF8(uri)) + "</p>";
    // Drops the leading slash, so "/?q=cat" becomes "?q=cat" and "/" alone becomes empty, which
    // shows the page without results.
    const std::string search = uri.size() > 1 ? uri.substr(1) : std::string();
    if (search.rfind("?q=", 0) == 0) {
        // The page's own form sends the query URL-encoded, with "+" for spaces; other fields may follow.
        const size_t end = search.find('&', 3);
        // For "?q=big+cat&x=1" the "&" is at 10, so 7 characters from 3 are taken and "big+cat"
        // becomes "big cat". With no "&", npos as the count takes the rest.
        const std::wstring query = zURLUnescape(search.substr(3, end == std::string::npos ? end : end - 3), true);
        page += "<p>Search:" + Escape(query) + "</p>";
        if (SearchRefused(doc, m_pServer)) {
            page += "<p>Searching this dictionary needs a log-on.</p>";
        } else {
            const zsFormatSettings settings = PageSettings();
            for (int s = 0; s < doc->GetNumSections(); ++s)
                if (zcLanguage* section = doc->GetSection(static_cast<unsigned>(s))) {
                    std::vector<zcEntry*> matches;
                    section->FindEntries(query.c_str(), matches);
                    page += "<p>Results in section: " + std::to_string(matches.size()) + "</p>";
                    for (zcEntry* e : matches)
                        Entry2HTML(page, e, settings, nullptr, false, true, false, nullptr);
                }
        }
    }
    Write(response, page + "</body></html>");
    return true;
}

bool zcServerRequestHandlerFavIcon::handleRequest(const std::string&, zcServerResponse* response)
{
    // A missing icon file leaves the response untouched but still returns true.
    std::ifstream in(zToUTF8(g_sAppDataPath + L"/NZedra.ico"), std::ios::binary);
    if (!in)
        return true;
    // The file is read whole because its size is sent as the content length ahead of the bytes.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    response->SetChunkedTransferEncoding(false);
    response->SetContentType("image/x-icon");
    response->SetContentLength(bytes.size());
    Write(response, bytes);
    return true;
}

void zAddPageRoutes(zcServer& server, zcZedraServer* logic)
{
    // The icon handler takes no server logic; the search handlers need it to look up the guest
    // setting. Both JSON patterns lead to the same class, each with its own object, and the empty
    // pattern matches any URI as a regular expression.
    server.AddRequestHandler("^/favicon.ico$", new zcServerRequestHandlerFavIcon);
    server.AddRequestHandler("^/\\?j=", new zcServerRequestHandlerJSONSearch(logic));
    server.AddRequestHandler("^/search/", new zcServerRequestHandlerJSONSearch(logic));
    server.AddRequestHandler("", new zcServerRequestHandlerSearch(logic));
}
