/*
 * Answers HTTP requests that name a server method with JSON replies. A request handler takes the
 * method name from the URI, gathers the parameters from the URI and then from the POST body under
 * shared member caps, and hands them to a method table. The table checks access, runs the
 * registered function and turns what it throws into an error text. The functions convert between
 * parameter trees and the server's own types, leaving the result empty or throwing when there is
 * nothing to return. The two handlers differ in how the URI carries parameters and in how the
 * reply is wrapped. Linked mode works through a global set of actions, which is empty until
 * zSetLinkedModeActions fills it.
 */
#include "editor/server/serverrpc.h"

#include <algorithm>
#include <cassert>

#include "editor/server/entrystream.h"
#include "editor/server/serverlog.h"
#include "editor/server/zedraserver.h"
#include "quendle/base/log.h"
#include <chrono>
#include "quendle/model/document.h"
#include "quendle/model/documentwork.h"
#include "quendle/model/user.h"
#include "quendle/runtime/event.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

const wchar_t* const kNotLoggedOn = L"Not logged on";
const wchar_t* const kNotAvailable = L"not available in this version";

/// Thrown by the methods that come with a later version.
struct NotAvailable
{
};

// Throws instead of returning a text, so Call clears the result and answers with kNotAvailable. It
// runs after the access check, so where log-on is required the caller needs a session to get this
// answer.
void NotAvailableMethod(zcZedraServer&, const zcRPCTree&, zcRPCTree&)
{
    throw NotAvailable();
}

void PutMap(zcRPCTree& result, const zStringMap& map)
{
    for (const auto& [key, value] : map)
        result.Put(key, value);
}

// The entry ID becomes the member name and the label its value, so a client can look a label up by
// ID.
void PutEntryList(zcRPCTree& into, const std::vector<zsEntryListItem>& list)
{
    for (const zsEntryListItem& item : list)
        into.Add(std::to_wstring(item.id), item.label);
}

// ---- the multi-user methods

void APITest(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    // Only members without children are passed on, because the map holds plain text; nested
    // objects and lists are left out. Of two members with the same name the later one wins.
    zStringMap args;
    for (const auto& [name, child] : params.Children())
        if (child.Empty())
            args[name] = child.Value();
    PutMap(result, server.APITest(args));
}

void Auth(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    const std::wstring name = zRPCRequired(params, L"username");
    const std::wstring password = zRPCRequired(params, L"password");
    const zsAuthSession session = server.Auth(name, password);
    // A wrong name or password is not an error of the call: the reply is an ordinary result with
    // "authresult" set to "fail", so clients must look at that member and not at the error text.
    if (!session.pUser) {
        result.Put(L"authresult", L"fail");
        return;
    }
    result.Put(L"authresult", L"success");
    result.Put(L"username", session.pUser->GetName());
    result.Put(L"authsessionid", session.sSessionID);
    result.Put(L"AuthUserID", std::to_wstring(session.pUser->GetID()));
}

void CheckAuthSessionID(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    // Set before the session is looked at: it says that the call ran, while "SessionIDValid"
    // carries the outcome.
    result.Put(L"callsucceeded", L"y");
    zcUser* user = server.CheckAuthSessionID(params.Get(L"authsessionid"));
    result.Put(L"SessionIDValid", user ? L"true" : L"false");
    if (user)
        result.Put(L"username", user->GetName());
}

void ServerStatus(zcZedraServer& server, const zcRPCTree&, zcRPCTree& result)
{
    PutMap(result, server.ServerStatus());
}

void EntryList(zcZedraServer& server, const zcRPCTree&, zcRPCTree& result)
{
    // Section 0 only; EntryLists returns every section. The count is taken from the same list that
    // is sent, so the two agree.
    const auto list = server.EntryList(0);
    result.Put(L"succeeded", L"y");
    result.Put(L"numentries", std::to_wstring(list.size()));
    zcRPCTree entries;
    PutEntryList(entries, list);
    result.PutTree(L"entries", std::move(entries));
}

void EntryLists(zcZedraServer& server, const zcRPCTree&, zcRPCTree& result)
{
    // Held until the function returns, so the section count and the lists are taken while the
    // document is locked for reading. With no document the result stays empty.
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return;
    const int sections = doc->GetNumSections();
    for (int i = 0; i < sections; ++i) {
        const std::vector<zsEntryListItem> list = server.EntryList(static_cast<unsigned>(i));
        zcRPCTree entries, homonyms;
        PutEntryList(entries, list);
        // Beside the labels: the homonym numbers a client's entry list shows before it reads the entries.
        for (const zsEntryListItem& item : list)
            if (item.homonym != 0)
                homonyms.Add(std::to_wstring(item.id), std::to_wstring(item.homonym));
        // The first section has the bare names and later ones get their index: section 0 gives
        // "entries" and "homonyms", section 2 gives "entries2" and "homonyms2". Clients depend on
        // these names.
        const std::wstring suffix = i == 0 ? std::wstring() : std::to_wstring(i);
        result.PutMember(L"entries" + suffix, std::move(entries));
        result.PutMember(L"homonyms" + suffix, std::move(homonyms));
    }
}

void GetDocumentConstructionData(zcZedraServer& server, const zcRPCTree&, zcRPCTree& result)
{
    zStringMap data;
    if (server.GetDocumentConstructionData(data))
        for (const auto& [key, value] : data) {
            // Wrapped in a leaf so that PutMember can add it under the key as one member; Put is
            // used elsewhere with dotted paths such as "error.ErrorInfo".
            zcRPCTree leaf;
            leaf.SetValue(value);
            result.PutMember(key, std::move(leaf));
        }
}

void LoadEntry(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    zStringMap out;
    // A failed load leaves the result empty and reports no error, so the client recognises it by
    // the missing members.
    if (server.LoadEntry(zStringToID(params.Get(L"entryid")), out))
        PutMap(result, out);
}

void LoadEntries(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    const zcRPCTree* list = params.Find(L"entries");
    if (!list)
        throw zcMissingParameter(L"entries");
    std::vector<moID> ids;
    // The IDs may come as one plain value, as the query form "entries=12" gives, or as a list
    // whose items are read below whatever their names. An empty value adds no ID.
    if (list->Empty() && !list->Value().empty())
        ids.push_back(static_cast<moID>(zStringToInt(list->Value())));
    for (const auto& [name, child] : list->Children())
        ids.push_back(static_cast<moID>(zStringToInt(child.Value())));
    zStringMap out;
    if (!server.LoadEntries(ids, out))
        return;
    zcRPCTree entries;
    for (const auto& [id, hex] : out)
        entries.Add(id, hex);
    result.PutTree(L"entries", std::move(entries));
}

// The fallback counts only when the parameter is absent. One that is present with any other text
// is false, even if the fallback is true: "Show3=True" is true, while "Show3=Yes" and "Show3=" are
// false.
bool BoolParam(const zcRPCTree& params, const std::wstring& key, bool fallback)
{
    const zcRPCTree* node = params.Find(key);
    if (!node)
        return fallback;
    const std::wstring& v = node->Value();
    return v == L"true" || v == L"1" || v == L"y" || v == L"yes" || v == L"TRUE" || v == L"True";
}

void PutMatches(zcRPCTree& result, const std::wstring& name, const std::vector<zsServerSearchMatch>& matches)
{
    zcRPCTree list;
    for (const zsServerSearchMatch& m : matches) {
        zcRPCTree item;
        item.Put(L"HTML", m.sHTML);
        item.Put(L"idEntry", std::to_wstring(m.id));
        // Add returns the new unnamed member, which is then replaced as a whole by the item.
        // Unnamed members may repeat, which makes this a list in the order of the matches.
        list.Add(L"", L"") = std::move(item);
    }
    result.PutMember(name, std::move(list));
}

void Search(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    zsServerSearchRequest request;
    request.sQuery = params.Get(L"SearchQuery");
    request.bCaseSensitive = BoolParam(params, L"CaseSensitive", false);
    request.bWholeWord = BoolParam(params, L"WholeWordOnly", false);
    request.bShowUnapproved = BoolParam(params, L"ShowUnapproved", false);
    request.sFilter = params.Get(L"Filter");
    // Reads 22 switches, "Include0" to "Include10" and "Show0" to "Show10". An absent one counts
    // as true, so a client has to send only those it wants off.
    for (int i = 0; i <= 10; ++i)
        for (const wchar_t* kind : {L"Include", L"Show"}) {
            const std::wstring key = kind + std::to_wstring(i);
            request.mapIncludeShow[key] = BoolParam(params, key, true);
        }
    zsServerSearchResults found;
    // A search that could not run leaves the result without "num_matches", which tells it apart
    // from a search that found nothing and reports 0.
    if (!server.Search(request, found))
        return;
    // The sizes are taken once and the total is their sum: 3 exact and 2 inexact matches give
    // "num_matches" 5.
    const size_t exact = found.aExact.size(), inexact = found.aInexact.size();
    result.Put(L"num_matches", std::to_wstring(exact + inexact));
    result.Put(L"num_matches_exact", std::to_wstring(exact));
    result.Put(L"num_matches_inexact", std::to_wstring(inexact));
    PutMatches(result, L"matches_exact", found.aExact);
    PutMatches(result, L"matches_inexact", found.aInexact);
}

void SearchByID(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    const moID id = zStringToID(zRPCRequired(params, L"id"));
    const std::wstring html = server.SearchByID(params.Get(L"authsessionid"), id);
    // An entry that yields no HTML gives an empty result, not an error.
    if (!html.empty())
        result.Put(L"entryhtml", html);
}

// Shared by both checkout methods, so their replies have the same shape. A refused checkout is a
// normal result with "Succeeded" false, and "ErrorInfo" is present only when there is a text for
// it.
void PutCheckout(zcRPCTree& result, const zsServerCheckout& c)
{
    result.Put(L"Succeeded", c.bSucceeded ? L"true" : L"false");
    result.Put(L"Status", std::to_wstring(c.nStatus));
    result.Put(L"UserID", std::to_wstring(c.nUserID));
    if (!c.sError.empty())
        result.Put(L"ErrorInfo", c.sError);
}

void RequestCheckout(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    PutCheckout(result, server.RequestCheckout(params.Get(L"authsessionid"), zStringToID(zRPCRequired(params, L"ID"))));
}

void GetCheckoutStatus(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    PutCheckout(result, server.GetCheckoutStatus(params.Get(L"authsessionid"), zStringToID(zRPCRequired(params, L"ID"))));
}

void AssignIDs(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    const zcRPCTree* num = params.Find(L"Num");
    std::vector<moID> ids;
    std::wstring error;
    // Without "Num" 50 IDs are requested; a given number is passed on without a range check here,
    // so the server has to judge it. A failure with a text becomes a refusal, one without leaves
    // the result empty.
    if (!server.AssignIDs(params.Get(L"authsessionid"), num ? zStringToInt(num->Value()) : 50, ids, error)) {
        if (!error.empty())
            throw zcRPCRefused(error);
        return;
    }
    zcRPCTree list;
    for (moID id : ids)
        list.Add(L"", std::to_wstring(id));
    // The "IDs" member is present even when no ID was assigned, then as an empty text.
    if (ids.empty())
        result.Put(L"IDs", L"");
    else
        result.PutMember(L"IDs", std::move(list));
}

void RetrieveNextID(zcZedraServer& server, const zcRPCTree&, zcRPCTree& result)
{
    result.Put(L"NextID", std::to_wstring(server.RetrieveNextID()));
}

void SaveEntries(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    // Both lists must be named even if one has no items. The check comes before any parsing, so an
    // incomplete request saves nothing.
    const zcRPCTree* added = params.Find(L"New");
    const zcRPCTree* changed = params.Find(L"Changed");
    if (!added)
        throw zcMissingParameter(L"New");
    if (!changed)
        throw zcMissingParameter(L"Changed");
    std::vector<zsServerSaveItem> items;
    bool all = zParseServerSaveItems(*added, true, items);
    // The cap holds for both lists together. If it were 100, 60 new and 50 changed items would
    // each parse, but 60 + 50 = 110 is refused. SaveEntries has not been called by then, so
    // nothing of an oversized request is saved.
    const size_t room = items.size();
    std::vector<zsServerSaveItem> rest;
    all = zParseServerSaveItems(*changed, false, rest) && all && room + rest.size() <= kMaxSaveItems;
    if (!all)
        throw zcRPCRefused(L"Too many items (at most " + std::to_wstring(kMaxSaveItems) + L")");
    // New items stay ahead of the changed ones. The server gets them in this order and the reply
    // lists them in it.
    for (auto& item : rest)
        items.push_back(std::move(item));
    bool saved = false;
    // Items that failed to parse go along with their error text set, so they keep their place in
    // the list. The loop below pairs items and results by index, so SaveEntries must return a
    // result for each item, in the same order.
    const auto results = server.SaveEntries(params.Get(L"authsessionid"), items, saved);
    zcRPCTree list;
    for (size_t i = 0; i < items.size(); ++i) {
        zcRPCTree one;
        one.Put(L"NodeID", std::to_wstring(items[i].id));
        one.Put(L"New", items[i].bNew ? L"true" : L"false");
        one.Put(L"Saved", results[i].bSaved ? L"true" : L"false");
        one.Put(L"ErrorInfo", results[i].sError);
        list.Add(L"", L"") = std::move(one);
    }
    if (items.empty())
        result.Put(L"Items", L"");
    else
        result.PutMember(L"Items", std::move(list));
    // Reported apart from the items: "Saved" is the outcome of one entry, "DocumentSaved" that of
    // the document.
    result.Put(L"DocumentSaved", saved ? L"true" : L"false");
}

void SaveDeleted(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    bool saved = false;
    // A refused deletion is a normal result with "Saved" false and a reason; only a missing
    // "DeletedNodeID" ends the call with an error.
    const zsServerSaveResult r =
        server.SaveDeleted(params.Get(L"authsessionid"), zStringToID(zRPCRequired(params, L"DeletedNodeID")), saved);
    result.Put(L"Saved", r.bSaved ? L"true" : L"false");
    result.Put(L"ErrorInfo", r.sError);
    result.Put(L"DocumentSaved", saved ? L"true" : L"false");
}

void PollForUpdates(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    const std::vector<std::string> updates = server.PollForUpdates(params.Get(L"authsessionid"));
    // With nothing new the "Updates" member is left out altogether, so clients must not expect an
    // empty list.
    if (updates.empty())
        return;
    // Every update is a member named "0" (the stamp), side by side.
    zcRPCTree list;
    for (const std::string& u : updates)
        list.Add(L"0", zFromUTF8(u));
    result.PutMember(L"Updates", std::move(list));
}

// ---- editing field by field

constexpr size_t kMaxFields = 1000;

// Returns the fields as a list and not as a map, so repeated names are kept. A missing list is
// logged and counts as empty, leaving the decision to the server method. 1000 fields are accepted;
// 1001 throw and end the whole call.
zcZedraServer::FieldList ReadFields(const zcRPCTree& params, const std::wstring& key)
{
    zcZedraServer::FieldList fields;
    const zcRPCTree* list = params.Find(key);
    if (!list) {
        moLog("A request named no field list");
        return fields;
    }
    if (list->Children().size() > kMaxFields)
        throw zcRPCRefused(L"Too many fields");
    for (const auto& [name, value] : list->Children())
        fields.emplace_back(name, value.Value());
    return fields;
}

void NewEntryMethod(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    zcZedraServer::FieldList fields = ReadFields(params, L"fieldlist");
    // Appended after the client's fields, so the status comes last even if the client sent one of
    // its own. It is added after the limit check and does not count towards it.
    fields.emplace_back(L"Entry/Status", L"NewSuggestedEntry");
    std::wstring error;
    const moID id = server.NewEntry(params.Get(L"authsessionid"), params.Get(L"entry"), fields, error);
    // An ID of 0 means that the entry was not created, and the reply then carries the reason
    // instead of "entryid".
    result.Put(L"succeeded", id ? L"y" : L"n");
    if (id)
        result.Put(L"entryid", std::to_wstring(id));
    else
        result.Put(L"ErrorInfo", error);
}

void EditEntryMethod(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    const moID entryID = zStringToID(zRPCRequired(params, L"entryid"));
    std::vector<zcZedraServer::NodeEdit> edits;
    // An absent list is no error here: EditEntry is still called, with no edits. The limit is
    // checked before any edit is read.
    if (const zcRPCTree* list = params.Find(L"fieldlist")) {
        if (list->Children().size() > kMaxFields)
            throw zcRPCRefused(L"Too many fields");
        for (const auto& [name, item] : list->Children()) {
            zcZedraServer::NodeEdit edit;
            edit.idNode = zStringToID(item.Get(L"idNode"));
            edit.sAttr = item.Get(L"AttrName");
            edit.sValue = item.Get(L"AttrValue");
            // An edit with node ID 0 names no node and is dropped, while the others go on. The
            // reply does not mention dropped edits.
            if (edit.idNode)
                edits.push_back(std::move(edit));
        }
    }
    std::wstring error;
    const bool ok = server.EditEntry(params.Get(L"authsessionid"), entryID, edits, error);
    result.Put(L"succeeded", ok ? L"y" : L"n");
    if (!ok)
        result.Put(L"ErrorInfo", error);
}

void AddTermsMethod(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    const moID entryID = zStringToID(zRPCRequired(params, L"entryid"));
    std::wstring error;
    // The fields are read before AddTerms is entered, so a list beyond the limit is refused
    // without touching the entry.
    const bool ok = server.AddTerms(params.Get(L"authsessionid"), entryID, ReadFields(params, L"fields"), error);
    result.Put(L"succeeded", ok ? L"y" : L"n");
    if (!ok)
        result.Put(L"ErrorInfo", error);
}

void GetEntryStructuredJSONMethod(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)
{
    const moID id = zStringToID(zRPCRequired(params, L"id"));
    // The JSON is sent as the text of one member, so the client has to parse that text a second
    // time.
    result.Put(L"entryjson", server.GetEntryStructuredJSON(params.Get(L"authsessionid"), id));
}

// ---- linked mode

zsLinkedModeActions g_LinkedModeActions;

// Bounds the text before it is copied into a call for the editor. A text of exactly
// kMaxLinkedModeText characters is still accepted; an absent parameter is reported as missing.
std::wstring LinkedText(const zcRPCTree& params, const std::wstring& key)
{
    std::wstring text = zRPCRequired(params, key);
    if (text.size() > kMaxLinkedModeText)
        throw zcRPCRefused(key + L" is too long");
    return text;
}

void AddExampleFromXML(zcZedraServer&, const zcRPCTree& params, zcRPCTree&)
{
    const std::wstring xml = LinkedText(params, L"CorpusLineXML");
    moLog("MethodMap:AddExampleFromXML (%u characters)", static_cast<unsigned>(xml.size()));
    // The action and the text are captured by value, because the closure may run after this
    // function has returned and its locals are gone. The reply therefore says only that the call
    // was handed over, not that the action worked.
    const auto action = g_LinkedModeActions.addExample;
    if (!action)
        throw NotAvailable();
    if (!zPostToGUI([action, xml] { action(xml); }))
        throw zcRPCRefused(L"The editor cannot take the call now");
}

void LinkedModeNewEntry(zcZedraServer&, const zcRPCTree& params, zcRPCTree&)
{
    const std::wstring value = LinkedText(params, L"Value");
    const bool noDialog = BoolParam(params, L"NoDialog", false);
    moLog("MethodMap:LinkedModeNewEntry");
    // Handed to the GUI in the same way as in AddExampleFromXML, with copies of all the closure
    // uses. Without an action the method answers as not available.
    const auto action = g_LinkedModeActions.newEntry;
    if (!action)
        throw NotAvailable();
    if (!zPostToGUI([action, value, noDialog] { action(value, noDialog); }))
        throw zcRPCRefused(L"The editor cannot take the call now");
}

void FetchClientCommand(zcZedraServer&, const zcRPCTree&, zcRPCTree& result)
{
    std::wstring command, parameter;
    // Called directly and not posted to the GUI, since the reply needs the command it fills in.
    // Without an action both members are still sent, as empty texts, so a polling client sees no
    // command rather than an error.
    if (g_LinkedModeActions.fetchCommand)
        g_LinkedModeActions.fetchCommand(command, parameter);
    result.Put(L"Command", command);
    result.Put(L"Parameter", parameter);
}

}  // namespace

void zSetLinkedModeActions(const zsLinkedModeActions& actions)
{
    // Replaces the whole set, so an action left empty in `actions` is switched off even if it was
    // set before.
    g_LinkedModeActions = actions;
}

bool zParseServerSaveItems(const zcRPCTree& list, bool isNew, std::vector<zsServerSaveItem>& items)
{
    // Returns false on meeting an item beyond kMaxSaveItems; the items read before it stay in
    // `items`, so the caller must discard them. The count starts at 0 for each call, which is why
    // SaveEntries checks the sum of its two lists itself.
    size_t taken = 0;
    for (const auto& [name, child] : list.Children()) {
        if (taken >= kMaxSaveItems)
            return false;
        ++taken;
        // A faulty item is kept with its error text instead of being skipped, so the client gets
        // an answer for each item it sent. The first failing test below decides the text, and the
        // hexadecimal data is decoded only when the ID is valid.
        zsServerSaveItem item;
        item.bNew = isNew;
        item.id = zStringToID(child.Get(L"NodeID"));
        item.nSection = zStringToInt(child.Get(L"NodeSection", L"0"));
        if (child.Empty())
            item.sError = L"The item is not an object";
        else if (item.id == 0)
            item.sError = L"The item has no valid NodeID";
        else if (!zEntryBytesFromHex(child.Get(L"NodeData"), item.data) || item.data.empty())
            item.sError = L"The item's NodeData is not hexadecimal entry data";
        items.push_back(std::move(item));
    }
    return true;
}

// ---- parameters

zcMissingParameter::zcMissingParameter(const std::wstring& name)
    : std::runtime_error("missing parameter"), m_sName(name)
{
}

std::wstring zRPCRequired(const zcRPCTree& params, const std::wstring& key)
{
    // Checks presence only: "username=" passes and returns an empty text, so callers must handle
    // that. The exception is caught in Call, which answers "Missing parameter username" for a
    // missing name.
    const zcRPCTree* node = params.Find(key);
    if (!node)
        throw zcMissingParameter(key);
    return node->Value();
}

// ---- tables

zcRPCMethodTable::zcRPCMethodTable(zcZedraServer* server) : m_pZedraServer(server)
{
    // The table calls the server on each request, so the server has to outlive it.
    assert(server != nullptr);
}

std::vector<std::wstring> zcRPCMethodTable::GetMethodNames() const
{
    std::vector<std::wstring> names;
    for (const auto& [name, m] : m_Methods)
        names.push_back(name);
    return names;
}

// The names are aliases that share one function and one access level. Adding a name again replaces
// its earlier entry. Spellings are listed one by one, as in "auth" and "Auth".
void zcRPCMethodTable::Add(std::initializer_list<const wchar_t*> names, zeRPCAccess access, zRPCFunction fn)
{
    for (const wchar_t* name : names)
        m_Methods[name] = Method{fn, access};
}

void zcRPCMethodTable::AddNotAvailable(std::initializer_list<const wchar_t*> names)
{
    Add(names, zeRPCAccess::Session, NotAvailableMethod);
}

// Returns an empty text when the call may go on, else the reason for the refusal. The tests go
// from the widest permission to the narrowest: open methods, a document without log-on, guest
// rights, and last a valid session.
std::wstring zcRPCMethodTable::CheckAccess(zeRPCAccess access, const zcRPCTree& params)
{
    if (access == zeRPCAccess::Open)
        return {};
    {
        // The lock lasts for this block only and is released before the session is checked. With
        // no current document access is granted, so the methods themselves must cope with having
        // none, as EntryLists does.
        const zcCurrentDocumentReadLock current;
        if (!current.Get() || !zServerLogonRequired(current.Get()))
            return {};
    }
    // Each guest setting opens only its own access level: allowing guests to search opens "Search"
    // but not "searchbyid". Methods with Session access match none of them and go on to the
    // session check.
    const zsServerSettings& settings = m_pZedraServer->GetSettings();
    if ((access == zeRPCAccess::GuestEntryList && settings.bGuestAllowEntryList) ||
        (access == zeRPCAccess::GuestSearchByID && settings.bGuestAllowSearchByID) ||
        (access == zeRPCAccess::GuestSearch && settings.bGuestAllowSearch))
        return {};
    return m_pZedraServer->CheckAuthSessionID(params.Get(L"authsessionid")) ? std::wstring() : kNotLoggedOn;
}

// Returns an empty text on success, else the error for the client. Access is checked before the
// function sees the parameters. Every handler clears the result, so a method that throws halfway
// leaves no partial answer. zcMissingParameter is a std::runtime_error and must be caught before
// std::exception, or the client would get "Internal error" instead of the parameter's name.
std::wstring zcRPCMethodTable::Call(const std::wstring& name, const zcRPCTree& params, zcRPCTree& result)
{
    auto it = m_Methods.find(name);
    if (it == m_Methods.end())
        return L"Unknown method";
    try {
        std::wstring refused = CheckAccess(it->second.access, params);
        if (!refused.empty())
            return refused;
        it->second.fn(*m_pZedraServer, params, result);
        return {};
    } catch (const zcMissingParameter& e) {
        result.Clear();
        return L"Missing parameter " + e.m_sName;
    } catch (const zcRPCRefused& e) {
        result.Clear();
        return e.m_sText;
    } catch (const NotAvailable&) {
        result.Clear();
        return kNotAvailable;
    } catch (const std::exception& e) {
        result.Clear();
        // The exception's own text goes to the log only; the client gets a fixed text.
        moLogError("Server: method failed: %s", e.what());
        return L"Internal error";
    } catch (...) {
        result.Clear();
        return L"Internal error";
    }
}

// Log-on, session check, status and test are open, because a client needs them before it has a
// session. A new method that reads or changes entries belongs under Session or one of the guest
// levels; the level takes effect only when the document requires log-on.
zcZedraServerRPCInterface::zcZedraServerRPCInterface(zcZedraServer* server) : zcRPCMethodTable(server)
{
    Add({L"APITest"}, zeRPCAccess::Open, APITest);
    Add({L"auth", L"Auth"}, zeRPCAccess::Open, Auth);
    Add({L"entrylist", L"EntryList"}, zeRPCAccess::GuestEntryList, EntryList);
    Add({L"EntryLists", L"io.EntryLists"}, zeRPCAccess::GuestEntryList, EntryLists);
    Add({L"CheckAuthSessionID"}, zeRPCAccess::Open, CheckAuthSessionID);
    Add({L"newentry"}, zeRPCAccess::Session, NewEntryMethod);
    Add({L"EditEntry"}, zeRPCAccess::Session, EditEntryMethod);
    Add({L"AddTerms"}, zeRPCAccess::Session, AddTermsMethod);
    Add({L"serverstatus", L"ServerStatus"}, zeRPCAccess::Open, ServerStatus);
    Add({L"searchbyid"}, zeRPCAccess::GuestSearchByID, SearchByID);
    Add({L"Search"}, zeRPCAccess::GuestSearch, Search);
    Add({L"GetEntryStructuredJSON"}, zeRPCAccess::Session, GetEntryStructuredJSONMethod);
    Add({L"io.GetDocumentConstructionData"}, zeRPCAccess::Session, GetDocumentConstructionData);
    Add({L"io.LoadEntry"}, zeRPCAccess::Session, LoadEntry);
    Add({L"io.LoadEntries"}, zeRPCAccess::Session, LoadEntries);
    Add({L"io.RequestCheckout"}, zeRPCAccess::Session, RequestCheckout);
    Add({L"io.GetCheckoutStatus"}, zeRPCAccess::Session, GetCheckoutStatus);
    Add({L"io.AssignIDs"}, zeRPCAccess::Session, AssignIDs);
    Add({L"io.RetrieveNextID"}, zeRPCAccess::Session, RetrieveNextID);
    Add({L"io.SaveEntries"}, zeRPCAccess::Session, SaveEntries);
    Add({L"io.SaveDeleted"}, zeRPCAccess::Session, SaveDeleted);
    Add({L"io.PollForUpdates"}, zeRPCAccess::Session, PollForUpdates);
}

zcZedraServerCorpusJSONRPCInterface::zcZedraServerCorpusJSONRPCInterface(zcZedraServer* server, std::wstring token)
    : zcRPCMethodTable(server), m_sToken(std::move(token))
{
    // The access level given here has no effect, since this table's CheckAccess ignores it and
    // goes by the token alone.
    Add({L"AddExampleFromXML"}, zeRPCAccess::Session, AddExampleFromXML);
    Add({L"LinkedModeNewEntry"}, zeRPCAccess::Session, LinkedModeNewEntry);
    Add({L"FetchClientCommand"}, zeRPCAccess::Session, FetchClientCommand);
    // Answers without using the server object, so a client can test the connection and its token
    // even with no document open.
    Add({L"ServerStatus"}, zeRPCAccess::Session,
        [](zcZedraServer&, const zcRPCTree&, zcRPCTree& result) { result.Put(L"ok", L"true"); });
}

std::wstring zcZedraServerCorpusJSONRPCInterface::CheckAccess(zeRPCAccess, const zcRPCTree& params)
{
    const std::wstring token = params.Get(L"token");
    // Compared in full whatever the first difference, so the time taken tells nothing.
    bool same = !m_sToken.empty() && token.size() == m_sToken.size();
    // Gathers the differing bits of all positions: "abc" against "abd" gives 0x63 ^ 0x64 = 7, so
    // the token is refused. The loop runs only for equal lengths, which keeps the index within
    // both texts. A table with an empty token refuses every call.
    unsigned diff = 0;
    for (size_t i = 0; same && i < token.size(); ++i)
        diff |= static_cast<unsigned>(token[i] ^ m_sToken[i]);
    return same && diff == 0 ? std::wstring() : L"Invalid token";
}

// ---- framing

std::wstring zRPCMethodNameFromURI(const std::string& uri)
{
    // The name is what stands between the last two slashes. In "/jsonrpc/Search/{}" they are at 8
    // and 15, which gives "Search". "/api/Search" has no slash after the name and gives an empty
    // text. A slash within the JSON parameters would shift both positions, so it has to be sent as
    // %2F.
    const size_t last = uri.rfind('/');
    if (last == std::string::npos || last == 0)
        return {};
    // The test for 0 above keeps `last - 1` from wrapping around. A slash found at 0 means that
    // only the route prefix precedes the last slash, so there is no method name.
    const size_t before = uri.rfind('/', last - 1);
    if (before == std::string::npos || before == 0)
        return {};
    return zFromUTF8(uri.substr(before + 1, last - before - 1));
}

namespace {

zsRPCTreeCaps RequestCaps(size_t alreadyRead)
{
    zsRPCTreeCaps caps;
    caps.nMaxPerObject = kMaxParamMembersPerObject;
    // What the URI has used is taken off the total for the body. The comparison comes first
    // because the unsigned subtraction would wrap to a huge allowance.
    caps.nMaxTotal = alreadyRead < kMaxParamMembers ? kMaxParamMembers - alreadyRead : 0;
    return caps;
}

std::wstring TooManyText(zeRPCRead read)
{
    if (read == zeRPCRead::TooManyInObject)
        return L"Too many members in one object of the request (at most " +
               std::to_wstring(kMaxParamMembersPerObject) + L")";
    return L"Too many members in the request (at most " + std::to_wstring(kMaxParamMembers) + L")";
}

/// Members and items of a tree, itself not counted.
size_t CountMembers(const zcRPCTree& tree)
{
    // Counts at all depths: {"a":1,"b":{"c":2}} has 2 members at the top and 1 inside "b", so 3.
    size_t n = tree.Children().size();
    for (const auto& [name, child] : tree.Children())
        n += CountMembers(child);
    return n;
}

}  // namespace

// Returns false only for a malformed percent escape. JSON that does not parse still returns true,
// and so does going beyond a cap, which is reported through `tooMany` alone; a caller passing null
// does not learn of it.
bool zParseParamsJSONRPC(const std::string& uri, zcRPCTree& params, std::wstring* tooMany)
{
    if (tooMany)
        tooMany->clear();
    const size_t last = uri.rfind('/');
    if (last == std::string::npos)
        return true;
    std::string json;
    if (!zURLUnescapeStrict(std::string_view(uri).substr(last + 1), json))
        return false;
    if (json.empty())
        return true;
    // The URI is read first and may use the whole allowance; MergeBody later gives the body what
    // is left.
    const zeRPCRead read = params.ReadJSON(json, RequestCaps(0));
    if ((read == zeRPCRead::TooManyInObject || read == zeRPCRead::TooManyInAll) && tooMany)
        *tooMany = TooManyText(read);
    return true;
}

std::wstring zParseParamsURI(const std::string& uri, zcRPCTree& params)
{
    const size_t last = uri.rfind('/');
    if (last == std::string::npos)
        return {};
    std::string rest = uri.substr(last + 1);
    // The fragment is cut off before the question mark is looked for, so a '?' behind a '#' does
    // not start a query.
    const size_t hash = rest.find('#');
    if (hash != std::string::npos)
        rest.resize(hash);
    const size_t q = rest.find('?');
    if (q == std::string::npos)
        return {};
    // The test below uses >= because n ampersands separate n + 1 pieces: with a cap of 3, "a&b&c"
    // has 2 and passes, while "a&b&c&d" has 3 and is refused.
    const std::wstring query = zFromUTF8(rest.substr(q + 1));
    // Counted first: a pair looks its name up among those before it (the URI limit keeps that
    // small once the count is within the cap).
    if (static_cast<size_t>(std::count(query.begin(), query.end(), L'&')) >= kMaxParamMembersPerObject)
        return TooManyText(zeRPCRead::TooManyInObject);
    // For "a=1&b=x=y&=3&c" this puts a = "1", b = "x" (cut at its second '='), skips "=3" for want
    // of a name, and puts c with an empty value.
    size_t start = 0;
    while (start <= query.size()) {
        size_t amp = query.find(L'&', start);
        if (amp == std::wstring::npos)
            amp = query.size();
        const std::wstring piece = query.substr(start, amp - start);
        // Moves on before any `continue`, so a skipped piece cannot stall the loop. After the last
        // piece `start` is one beyond the query's size, which ends it.
        start = amp + 1;
        const size_t eq = piece.find(L'=');
        const std::wstring key = piece.substr(0, eq);
        if (key.empty())
            continue;
        std::wstring value;
        if (eq != std::wstring::npos) {
            value = piece.substr(eq + 1);
            const size_t eq2 = value.find(L'=');
            if (eq2 != std::wstring::npos)
                value.resize(eq2);
        }
        params.Put(key, value);
    }
    return {};
}

namespace {

/// The parameters of a POST body holding a JSON object, added to `params`; "" or why the two
/// together are beyond the caps.
std::wstring MergeBody(const zcServerResponse& response, zcRPCTree& params)
{
    // Must run after the URI's parameters are in `params`, because their number reduces what the
    // body may hold.
    if (response.GetRequestBody().empty())
        return {};
    zcRPCTree body;
    const zeRPCRead read = body.ReadJSON(response.GetRequestBody(), RequestCaps(CountMembers(params)));
    if (read == zeRPCRead::TooManyInObject || read == zeRPCRead::TooManyInAll)
        return TooManyText(read);
    // A body that is not readable JSON is passed over, and the method runs with the URI's
    // parameters alone. If the size check after the merge fails, `params` already holds both
    // parts, so the caller must not run the method with them.
    if (read == zeRPCRead::Read)
        params.Merge(std::move(body));
    // The merged top level may hold the URI's members and the body's side by side.
    if (params.Children().size() > kMaxParamMembersPerObject)
        return TooManyText(zeRPCRead::TooManyInObject);
    return {};
}

/// A request refused before its method runs: HTTP 413 with the reason.
void LogTooMany(const std::wstring& method, const std::wstring& reason)
{
    zServerLog("METHOD:%s refused: %s", zToUTF8(method).c_str(), zToUTF8(reason).c_str());
}

void Send(zcServerResponse* response, const std::string& text)
{
    // Sets no status itself: the handlers set 413 beforehand, and other errors are told only in
    // the JSON.
    response->SetChunkedTransferEncoding(false);
    response->SetContentType("application/json");
    response->GetBodyStream().Write(text);
}

/// Logs the reply, with the session ID of an Auth masked.
void LogReturn(const std::wstring& method, zcRPCTree reply)
{
    // Works on its own copy of the reply, so the mask does not reach the client. The session ID is
    // at the top level in the "/api/" reply and under "result" in the JSON-RPC one, hence two
    // paths. Any further name for Auth must be added to this test.
    if (method == L"Auth" || method == L"auth") {
        for (const wchar_t* path : {L"authsessionid", L"result.authsessionid"})
            if (reply.Find(path))
                reply.Put(path, L"********");
    }
    const std::string text = reply.ToJSON();
    // Cut to 2000 bytes to keep long entry lists out of the log; the client still gets the full
    // text.
    zServerLog("RETURN:%s", text.substr(0, 2000).c_str());
}

/// Runs the call; the error text or "" on success.
std::wstring RunMethod(zcRPCMethodTable& table, const std::wstring& method, const zcRPCTree& params,
                       zcRPCTree& result)
{
    // Logged before the call, so a method that does not return can still be found in the log.
    zServerLog("METHOD:%s", zToUTF8(method).c_str());
    // A steady clock, so that setting the system time during the call cannot distort the duration.
    const auto start = std::chrono::steady_clock::now();
    std::wstring error = table.Call(method, params, result);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    zServerLog("TIME:%lldus", static_cast<long long>(us.count()));
    return error;
}

}  // namespace

zcServerRequestHandlerMethodMap::zcServerRequestHandlerMethodMap(zcRPCMethodTable* table) : m_pTable(table)
{
    // The handler keeps the pointer for each later request, so the table must outlive it.
    assert(table != nullptr);
}

// Sends the method's result itself as the top level of the reply; an error becomes
// {"ok":"false","error":{"ErrorInfo":...}}. The name is checked before the parameters are parsed,
// so an unknown method costs no parsing. The request is always reported as handled.
bool zcServerRequestHandlerMethodMap::handleRequest(const std::string& uri, zcServerResponse* response)
{
    const std::wstring method = zRPCMethodNameFromURI(uri);
    zcRPCTree reply;
    std::wstring error;
    if (method.empty())
        error = L"No method specified";
    else if (!m_pTable->HasMethod(method))
        error = L"Unknown method";
    else {
        zcRPCTree params;
        std::wstring tooMany = zParseParamsURI(uri, params);
        // The body is read only if the URI stayed within the caps, and the method runs only if
        // both did.
        if (tooMany.empty())
            tooMany = MergeBody(*response, params);
        if (tooMany.empty()) {
            error = RunMethod(*m_pTable, method, params, reply);
        } else {
            LogTooMany(method, tooMany);
            response->SetStatus(413);
            error = tooMany;
        }
    }
    if (!error.empty()) {
        reply.Clear();
        reply.Put(L"ok", L"false");
        reply.Put(L"error.ErrorInfo", error);
    }
    LogReturn(method, reply);
    Send(response, reply.ToJSON());
    return true;
}

zcServerRequestHandlerJSONRPCMethodMap::zcServerRequestHandlerJSONRPCMethodMap(zcRPCMethodTable* table)
    : m_pTable(table)
{
    assert(table != nullptr);
}

// Wraps the method's result in a "result" member and puts an error beside it, so clients find both
// at fixed places. Parameters come as percent-escaped JSON after the last slash, joined by those
// of a POST body.
bool zcServerRequestHandlerJSONRPCMethodMap::handleRequest(const std::string& uri, zcServerResponse* response)
{
    const std::wstring method = zRPCMethodNameFromURI(uri);
    zcRPCTree result;
    std::wstring error;
    if (method.empty())
        error = L"No method specified";
    else if (!m_pTable->HasMethod(method))
        error = L"Unknown method";
    else {
        zcRPCTree params;
        std::wstring tooMany;
        // A malformed escape is answered with an empty object and neither runs the method nor
        // reads the body.
        if (!zParseParamsJSONRPC(uri, params, &tooMany)) {
            zServerLog("METHOD:%s (malformed escape)", zToUTF8(method).c_str());
            Send(response, "{}");
            return true;
        }
        if (tooMany.empty())
            tooMany = MergeBody(*response, params);
        if (tooMany.empty()) {
            error = RunMethod(*m_pTable, method, params, result);
        } else {
            LogTooMany(method, tooMany);
            response->SetStatus(413);
            error = tooMany;
        }
    }
    zcRPCTree reply;
    // "result" is always present: a method that set nothing and a failed call both give an empty
    // text, and only the "error" member tells them apart.
    if (error.empty() && !result.Empty())
        reply.PutMember(L"result", std::move(result));
    else
        reply.Put(L"result", L"");
    if (!error.empty())
        reply.Put(L"error.ErrorInfo", error);
    // A constant, so clients cannot match replies to requests by it.
    reply.Put(L"id", L"unused");
    LogReturn(method, reply);
    Send(response, reply.ToJSON());
    return true;
}

void zAddRPCRoutes(zcServer& server, zcRPCMethodTable* table)
{
    // All four handlers share one table. The patterns ending in '$' catch the bare prefix, which
    // is answered with "No method specified". Call this before zAddPageRoutes, whose empty pattern
    // matches every URI.
    server.AddRequestHandler("^/jsonrpc/", new zcServerRequestHandlerJSONRPCMethodMap(table));
    server.AddRequestHandler("^/jsonrpc$", new zcServerRequestHandlerJSONRPCMethodMap(table));
    server.AddRequestHandler("^/api/", new zcServerRequestHandlerMethodMap(table));
    server.AddRequestHandler("^/api$", new zcServerRequestHandlerMethodMap(table));
}
