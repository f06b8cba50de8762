#include "editor/server/zedraserver.h"

#include <thread>

#include "Shared/options/options.h"
#include "editor/server/serverlog.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/documentwork.h"
#include "quendle/model/mask.h"
#include "quendle/model/user.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/guid.h"
#include "quendle/text/hex.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

std::wstring Hex(const zcMemoryOutStream& out)
{
    return zBinToHexUW(out.GetData(), out.GetSize());
}

/// The top-level entry with this ID, found by the document's ID index.
zcEntry* FindTopEntry(zcDocument* doc, moID id)
{
    zcNode* node = doc->FindNodeByID(id);
    if (!node || !node->IsClass(NODE_ENTRY) || zGetNodeEntry(node, true) != node)
        return nullptr;
    return static_cast<zcEntry*>(node);
}

}  // namespace

zsServerSettings zReadServerSettings()
{
    zsServerSettings s;
    if (zcOptions* options = zGetOptions()) {
        s.bGuestAllowEntryList = options->GetBool(L"/Server/Permissions", L"GuestAllowEntryList", false);
        s.bGuestAllowSearchByID = options->GetBool(L"/Server/Permissions", L"GuestAllowSearchByID", false);
        s.bGuestAllowSearch = options->GetBool(L"/Server/Permissions", L"GuestAllowSearch", false);
    }
    moLog("SERVER_SETTING:GuestAllowEntryList=%s", s.bGuestAllowEntryList ? "T" : "F");
    moLog("SERVER_SETTING:GuestAllowSearchByID=%s", s.bGuestAllowSearchByID ? "T" : "F");
    moLog("SERVER_SETTING:GuestAllowSearch=%s", s.bGuestAllowSearch ? "T" : "F");
    return s;
}

bool zServerLogonRequired(const zcDocument* doc)
{
    const zcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    return users && users->IsEnabled() && users->GetNumActiveUsers() > 0;
}

zcZedraServer::zcZedraServer(const zsServerSettings& settings)
    : m_Settings(settings), m_Clock([] { return Clock::now(); }),
      m_Sleeper([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); })
{
}

void zcZedraServer::DropStaleSessions(const zcDocument* doc, Clock::time_point now)
{
    const uint64_t stamp = doc ? doc->GetStamp() : 0;
    for (auto it = m_AuthSessions.begin(); it != m_AuthSessions.end();)
        if (!doc || it->second.nDocStamp != stamp || now - it->second.lastUsed > kSessionLifetime)
            it = m_AuthSessions.erase(it);
        else
            ++it;
}

zsAuthSession zcZedraServer::Auth(const std::wstring& name, const std::wstring& password)
{
    zsAuthSession session;
    zcUser* user = nullptr;
    std::wstring account;  // the account's name when one has this name
    {
        const zcCurrentDocumentReadLock current;
        zcDocument* doc = current.Get();
        if (!doc)
            return session;
        const zcUserManager* users = doc->GetUserManager();
        if (!users)
            return session;
        user = users->Authenticate(name, password);
        if (user) {
            zGUID guid;
            if (!zCreateGUID(guid)) {
                moLogError("Server: no random source for a session ID");
                return session;
            }
            session.pDoc = doc;
            session.nDocStamp = doc->GetStamp();
            session.pUser = user;
            session.sSessionID = zGUIDToString(guid);
            session.lastUsed = m_Clock();
            std::lock_guard guard(m_Mutex);
            DropStaleSessions(doc, session.lastUsed);
            m_AuthSessions[session.sSessionID] = session;
            m_mapFailedAuth.erase(name);
            moLog(L"Server: new session for user %ls", user->GetName().c_str());
            return session;
        }
        if (const zcUser* known = users->FindUserByName(name))
            account = known->GetName();
    }
    // Only accounts' failures are counted (any other name would grow the map); others wait as a
    // first failure does.
    unsigned failures = 1;
    if (!account.empty()) {
        std::lock_guard guard(m_Mutex);
        if (m_mapFailedAuth.size() >= kMaxFailedAuthNames && !m_mapFailedAuth.count(account))
            m_mapFailedAuth.erase(m_mapFailedAuth.begin());
        failures = ++m_mapFailedAuth[account];
    }
    if (m_nWaitingLogOns.fetch_add(1) >= kMaxWaitingLogOns) {
        m_nWaitingLogOns.fetch_sub(1);
        moLog("Server: %u failed log-ons are waiting already; this one is answered at once", kMaxWaitingLogOns);
        return session;
    }
    const long wait = failures >= 9 ? 2000 : std::min<long>(2000, 10L << (failures - 1));
    m_Sleeper(std::chrono::milliseconds(wait));
    m_nWaitingLogOns.fetch_sub(1);
    return session;
}

zcUser* zcZedraServer::CheckAuthSessionID(const std::wstring& sessionID)
{
    if (sessionID.empty())
        return nullptr;
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return nullptr;
    std::lock_guard guard(m_Mutex);
    const Clock::time_point now = m_Clock();
    DropStaleSessions(doc, now);
    auto it = m_AuthSessions.find(sessionID);
    if (it == m_AuthSessions.end())
        return nullptr;
    zsAuthSession& s = it->second;
    const zcUserManager* users = doc->GetUserManager();
    if (!s.pUser || s.pDoc != doc || !users || !users->UserExists(s.pUser) || s.pUser->IsDeleted())
        return nullptr;
    s.lastUsed = now;
    return s.pUser;
}

size_t zcZedraServer::GetNumSessions() const
{
    std::lock_guard guard(m_Mutex);
    return m_AuthSessions.size();
}

void zcZedraServer::GetServerStatusInfo(const std::wstring& prefix, zStringMap& info)
{
    std::lock_guard guard(m_Mutex);
    info[prefix + L"Server/AuthSessions"] = std::to_wstring(m_AuthSessions.size());
    int n = 0;
    for (const auto& [id, s] : m_AuthSessions) {
        ++n;
        info[prefix + L"AuthSessions[" + std::to_wstring(n) + L"]/Username"] = s.pUser ? s.pUser->GetName() : L"";
    }
}

zStringMap zcZedraServer::APITest(const zStringMap& args) const
{
    zStringMap out;
    out[L"ok"] = L"true";
    for (const auto& [key, value] : args)
        out[L"args." + zStrTrimmed(key)] = value;
    return out;
}

zStringMap zcZedraServer::ServerStatus() const
{
    zStringMap out;
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc) {
        out[L"databases"] = L"0";
        return out;
    }
    out[L"databases"] = L"1";
    out[L"istermdocument"] = zIsTermDocument(doc) ? L"true" : L"false";
    out[L"doctype"] = doc->GetDocumentType();
    const zcUserManager* users = doc->GetUserManager();
    std::wstring auth = L"none";
    if (users && users->GetNumActiveUsers() > 0)
        auth = users->IsEnabled() ? L"required" : L"optional";
    out[L"authrequired"] = auth;
    return out;
}

bool zcZedraServer::GetDocumentConstructionData(zStringMap& out) const
{
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return false;
    {
        zcMemoryOutStream s;
        Save_DTDAndStylesHeader(doc, s);
        Save_DTDAndStyles(s, doc);
        out[L"DTD"] = Hex(s);
    }
    {
        zcMemoryOutStream s;
        WriteSortOrdersToStream(doc, &s);
        out[L"SortMethods"] = Hex(s);
    }
    zcDictionary* root = doc->GetDictionary();
    if (root) {
        out[L"RootNodeID"] = std::to_wstring(root->GetID());
        zcMemoryOutStream s;
        TestCached_WriteNodeToStream(doc, &s, root, false);
        out[L"RootNodeData"] = Hex(s);
    }
    const int sections = doc->GetNumSections();
    out[L"NumSections"] = std::to_wstring(sections);
    for (int i = 0; i < sections; ++i) {
        zcLanguage* section = doc->GetSection(static_cast<unsigned>(i));
        if (!section)
            continue;
        const std::wstring key = L"Section" + std::to_wstring(i);
        out[key + L"ID"] = std::to_wstring(section->GetID());
        zcMemoryOutStream s;
        TestCached_WriteNodeToStream(doc, &s, section, false);
        out[key + L"Data"] = Hex(s);
        out[key + L"SortMethodIndex"] = std::to_wstring(doc->GetSortMethodIndex(section->GetSectionSortMethod()));
    }
    if (const zcUserManager* users = doc->GetUserManager()) {
        zcMemoryOutStream s;
        users->SaveBlock_Users(s, false);
        out[L"Users"] = Hex(s);
    }
    {
        zcMemoryOutStream s;
        SaveBlock_Masks(s, doc);
        out[L"Masks"] = Hex(s);
    }
    return true;
}

std::vector<zsEntryListItem> zcZedraServer::EntryList(unsigned sectionIndex) const
{
    std::vector<zsEntryListItem> list;
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return list;
    if (sectionIndex >= static_cast<unsigned>(std::max(0, doc->GetNumSections())))
        return list;
    zcLanguage* section = doc->GetSection(sectionIndex);
    if (!section)
        return list;
    const int n = section->GetNumEntries();
    list.reserve(static_cast<size_t>(std::max(0, n)));
    for (int i = 0; i < n; ++i)
        if (zcEntry* entry = section->GetEntry(i)) {
            const wchar_t* lemma = entry->GetLemmaSign();
            list.push_back({entry->GetID(), lemma ? lemma : L""});
        }
    return list;
}

bool zcZedraServer::LoadEntry(moID id, zStringMap& out) const
{
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return false;
    zcEntry* entry = FindTopEntry(doc, id);
    if (!entry) {
        moLogError("LoadEntry: Failed to find entry %u", static_cast<unsigned>(id));
        return false;
    }
    zcMemoryOutStream s;
    if (!TestCached_WriteNodeToStream(doc, &s, entry, true)) {
        zServerLog("LoadEntry:WriteNode failed");
        moLogError("TestCached_WriteNodeToStream failed");
        return false;
    }
    out[L"entry"] = Hex(s);
    return true;
}

bool zcZedraServer::LoadEntries(const std::vector<moID>& ids, zStringMap& out) const
{
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return false;
    zServerLog("LoadEntries");
    zStringMap gathered;
    for (moID id : ids) {
        zcEntry* entry = FindTopEntry(doc, id);
        if (!entry)
            continue;
        zcMemoryOutStream s;
        if (!TestCached_WriteNodeToStream(doc, &s, entry, true)) {
            moLogError("TestCached_WriteNodeToStream failed");
            return false;
        }
        gathered[std::to_wstring(id)] = Hex(s);
    }
    out = std::move(gathered);
    return true;
}
