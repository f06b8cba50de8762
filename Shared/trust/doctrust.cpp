/*
 * Gathers every script a document stores, turns them into one labelled text, and hashes that text
 * to decide whether the scripts may run. A decision pairs the data source, without its password,
 * with the hash, and looks the pair up in a record list that is loaded from the configuration and
 * written back after a new yes. The Lua layer enters through TrustCallback, which finds the data
 * source, skips the question while it is deferred or already open, and otherwise goes through
 * zDecideDocumentTrust to Decide. zInstallDocumentTrust has to run first, since it loads the
 * records and installs the callbacks. All state is process-wide and unlocked.
 */
#include "Shared/trust/doctrust.h"

#include <wx/config.h>

#include <algorithm>
#include <map>

#include "Shared/htmlview/entryhtml.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/recent/datasourcetext.h"
#include "platform/configstore.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/loc/locengine.h"
#include "quendle/lua/luastate.h"
#include "Shared/sorts/luasort.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/digest.h"
#include "quendle/text/utf.h"

namespace {

const wchar_t* const kGroup = L"/TrustedDocuments";

// Records and refusals are both keyed through here, so opening the same source with another
// password still finds its earlier answer, and no password reaches the configuration.
std::wstring Key(const std::wstring& datasource)
{
    return zStripDatasourcePassword(datasource);
}

}  // namespace

// The order and the labels built here feed the hash. Changing either one makes every stored trust
// stop matching, and users are asked again.
std::vector<zsDocumentScript> zDocumentScripts(zcDocument* doc)
{
    std::vector<zsDocumentScript> out;
    if (!doc)
        return out;
    // A script of only spaces, tabs and line ends counts as none, so it cannot cause a question.
    // Other scripts are kept untrimmed, so even a whitespace edit inside one changes the hash.
    auto add = [&out](std::wstring where, const std::wstring& script) {
        if (script.find_first_not_of(L" \t\r\n") != std::wstring::npos)
            out.push_back({std::move(where), script});
    };
    if (const zcProperties* props = doc->GetProperties()) {
        const std::wstring lua = zcProperties::NormalisePath(L"Lua");
        // The map sorts the hooks by name, which keeps the hash the same when the properties are
        // merely stored in another order.
        std::map<std::wstring, std::wstring> hooks;
        for (unsigned i = 0; i < props->GetNumProperties(); ++i) {
            const zcVar var = props->GetPropertyVar(i);
            if (zcProperties::NormalisePath(var.GetPath()) == lua)
                hooks[var.GetName()] = props->GetPropertyValue(i);
        }
        for (const auto& [key, value] : hooks)
            add(L"Lua/" + key, value);
        add(L"Preview/CustomPreviewToolbar", props->GetString(L"Preview", L"CustomPreviewToolbar", L""));
        add(L"Exporters/RawXML/OutputFolderStructureLua",
            props->GetString(L"/Exporters/RawXML", L"OutputFolderStructureLua", L""));
    }
    if (zcDictionary* dict = doc->GetDictionary()) {
        for (int i = 0; i < dict->GetNumLanguages(); ++i) {
            zcLanguage* language = dict->GetLanguage(i);
            if (!language)
                continue;
            // The index is part of the label, so moving a script from section 0 to section 1
            // changes the hash even though its text is the same.
            const std::wstring name = L"Section " + std::to_wstring(i) + L" ";
            add(name + L"click script", language->GetClickScript());
            add(name + L"search script", language->GetSearchScript());
        }
        if (const zcElement* elem = dict->GetElement())
            if (const zcAttribute* attr = elem->FindAttributeByName(L"PostProcessLua"))
                add(L"Rule-based importer post-processing script", dict->GetAttributeDisplayAsString(attr));
    }
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        const zcStyles* set = doc->GetStyleSet(i);
        for (unsigned j = 0; set && j < set->GetNumStyles(); ++j)
            if (const zcStyle* style = set->GetStyle(j))
                add(L"Style set " + std::to_wstring(i) + L" style " + std::to_wstring(j) + L" script",
                    style->GetLuaModifier());
    }
    for (unsigned i = 0; i < doc->GetNumSortMethods(); ++i) {
        const zcSortMethod* method = doc->GetSortMethod(i);
        // Only Lua sorts carry a script. For another sort type, or a null one, the cast gives null
        // and the method is passed over.
        if (const auto* sort = method ? dynamic_cast<const zcSortLua*>(method->GetSort()) : nullptr)
            add(L"Sort method " + std::to_wstring(i) + L" script", sort->GetScript());
    }
    return out;
}

std::wstring zDocumentScriptsText(zcDocument* doc)
{
    std::wstring text;
    for (const zsDocumentScript& script : zDocumentScripts(doc))
        text += script.sWhere + L"=" + script.sScript + L"\n";
    return text;
}

std::string zDocumentScriptsHash(zcDocument* doc)
{
    // A document without scripts hashes the empty text, so all such documents share one hash.
    // Callers test for missing scripts separately.
    return zSHA256Hex(zToUTF8(zDocumentScriptsText(doc)));
}

void zcDocumentTrust::Load(wxConfigBase* config)
{
    // Cleared before the null test, so loading without a configuration leaves an empty list, not
    // the previous one.
    m_aRecords.clear();
    if (!config)
        return;
    const wxString old = config->GetPath();
    config->SetPath(kGroup);
    // The stored count is bounded before it drives the loop: -5 becomes 0 and 5000 becomes 200.
    const long count = std::clamp(config->ReadLong("Entries", 0), 0L, static_cast<long>(kMaxRecords));
    for (long i = 0; i < count; ++i) {
        wxString path;
        wxString hash;
        // A SHA-256 in hex has 64 characters. An entry with a missing part or another length is
        // dropped, and the rest still load.
        if (config->Read(wxString::Format("Entry%ldPath", i), &path) &&
            config->Read(wxString::Format("Entry%ldHash", i), &hash) && hash.length() == 64)
            m_aRecords.emplace_back(path.ToStdWstring(), std::string(hash.utf8_str()));
    }
    config->SetPath(old);
}

void zcDocumentTrust::Save(wxConfigBase* config) const
{
    if (!config)
        return;
    // Without this, saving 3 records over 5 would leave the old Entry3 and Entry4 keys behind.
    config->DeleteGroup(kGroup);
    const wxString old = config->GetPath();
    config->SetPath(kGroup);
    config->Write("Entries", static_cast<long>(m_aRecords.size()));
    for (size_t i = 0; i < m_aRecords.size(); ++i) {
        config->Write(wxString::Format("Entry%zuPath", i), wxString(m_aRecords[i].first));
        config->Write(wxString::Format("Entry%zuHash", i), wxString::FromUTF8(m_aRecords[i].second));
    }
    // The configuration object is shared, so its current path is put back for other users of
    // relative keys.
    config->SetPath(old);
    config->Flush();
}

bool zcDocumentTrust::IsTrusted(const std::wstring& datasource, const std::string& hash) const
{
    const std::wstring key = Key(datasource);
    return std::find(m_aRecords.begin(), m_aRecords.end(), std::make_pair(key, hash)) != m_aRecords.end();
}

void zcDocumentTrust::Trust(const std::wstring& datasource, const std::string& hash)
{
    const std::wstring key = Key(datasource);
    // Removing the old record first keeps one hash per data source and moves a renewed trust to
    // the newest end, away from trimming.
    m_aRecords.erase(std::remove_if(m_aRecords.begin(), m_aRecords.end(),
                                    [&](const auto& r) { return r.first == key; }),
                     m_aRecords.end());
    m_aRecords.emplace_back(key, hash);
    // With 201 records this erases the first one, the oldest.
    if (m_aRecords.size() > static_cast<size_t>(kMaxRecords))
        m_aRecords.erase(m_aRecords.begin(), m_aRecords.end() - kMaxRecords);
}

bool zcDocumentTrust::Decide(const std::wstring& datasource, const std::string& hash, bool unattended,
                             bool trustUnattended, const std::function<bool()>& ask)
{
    // A recorded trust wins even in unattended mode with trustUnattended off.
    if (IsTrusted(datasource, hash))
        return true;
    // Returned without recording, so an unattended run leaves no trust behind for later attended
    // ones.
    if (unattended)
        return trustUnattended;
    const auto key = std::make_pair(Key(datasource), hash);
    // The refusal is tied to the hash, so edited scripts are asked about again. Without a way to
    // ask, the answer is no, but it is not remembered.
    if (m_setRefused.count(key) || !ask)
        return false;
    if (!ask()) {
        m_setRefused.insert(key);
        return false;
    }
    // An empty key would stand for every document without a data source, so this yes is returned
    // but not recorded.
    if (!key.first.empty())
        Trust(datasource, hash);
    else
        m_setRefused.erase(key);
    return true;
}

bool zDecideDocumentTrust(zcDocumentTrust& trust, zcDocument* doc, const std::wstring& datasource, bool unattended,
                          bool trustUnattended, const std::function<bool(const std::wstring& scripts)>& ask)
{
    if (!doc)
        return false;
    // The text shown to the user is the same one that is hashed, so the answer covers exactly
    // these scripts.
    const std::wstring scripts = zDocumentScriptsText(doc);
    if (scripts.empty())
        return true;
    return trust.Decide(datasource, zSHA256Hex(zToUTF8(scripts)), unattended, trustUnattended,
                        [&] { return ask && ask(scripts); });
}

zcDocumentTrust& zGetDocumentTrust()
{
    static zcDocumentTrust trust;
    return trust;
}

namespace {

// A counter, not a flag, so nested deferrals end only when the last object is gone.
int g_nTrustQuestionsDeferred = 0;
bool g_bAsking = false;  // the question is on screen: its own loop may render pages again

bool TrustCallback(zcDocument* doc)
{
    std::wstring source;
    // Only the current document has a known source. Another one keeps an empty source, so a yes
    // for it is not recorded.
    if (doc && zApp()->GetDoc() == doc && zApp()->GetCurrentIO())
        source = zApp()->GetCurrentIO()->GetDatasource();
    const bool unattended = zApp()->GetNoUserInteraction();
    const bool trustUnattended = zGetOptions()->GetBool(L"/Lua", L"TrustDocumentScriptsUnattended", false);
    zcDocumentTrust& trust = zGetDocumentTrust();
    const std::string hash = zDocumentScriptsHash(doc);
    const bool wasTrusted = trust.IsTrusted(source, hash);
    // Returning before Decide matters: a no given here is not stored as a refusal, so the question
    // can still come later.
    if ((g_nTrustQuestionsDeferred > 0 || g_bAsking) && !wasTrusted && !zDocumentScriptsText(doc).empty())
        return false;  // asked once, when the scripts are finished and no question is open
    g_bAsking = true;
    const bool ok = zDecideDocumentTrust(trust, doc, source, unattended, trustUnattended,
                                         [](const std::wstring& scripts) {
        std::wstring text = L"This document carries scripts that run inside the editor:\n\n";
        text += scripts.size() > 1500 ? scripts.substr(0, 1500) + L"\n..." : scripts;
        text += L"\nRun the scripts of this document? Answer Yes only when you trust where the document comes from.";
        return zMessageBox(text, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), wxYES_NO | wxICON_QUESTION) ==
               wxYES;
    });
    g_bAsking = false;
    // Written only when this call added the record. Documents without scripts and unattended
    // approvals add none.
    if (ok && !wasTrusted && trust.IsTrusted(source, hash))
        trust.Save(g_pConfig);
    if (!ok)
        moLog(L"Document scripts not run: the document is not trusted (%ls)", zStripDatasourcePassword(source).c_str());
    return ok;
}

}  // namespace

zcTrustQuestionsDeferred::zcTrustQuestionsDeferred()
{
    ++g_nTrustQuestionsDeferred;
}

zcTrustQuestionsDeferred::~zcTrustQuestionsDeferred()
{
    --g_nTrustQuestionsDeferred;
}

bool zIsDocumentTrustedByUser(zcDocument* doc)
{
    // A document without scripts gives false here, although zDecideDocumentTrust gives true for
    // it: nothing to run is not the same as a yes from the user.
    if (!doc || zDocumentScripts(doc).empty())
        return false;
    if (zApp()->GetNoUserInteraction())
        return zGetOptions()->GetBool(L"/Lua", L"TrustDocumentScriptsUnattended", false);
    std::wstring source;
    if (zApp()->GetDoc() == doc && zApp()->GetCurrentIO())
        source = zApp()->GetCurrentIO()->GetDatasource();
    return zGetDocumentTrust().IsTrusted(source, zDocumentScriptsHash(doc));
}

void zInstallDocumentTrust()
{
    // The option is registered before the callbacks that read it are installed, and the records
    // are loaded before the first lookup.
    zGetOptions()->AddProperty(zTYPE_BOOL, L"/Lua", L"TrustDocumentScriptsUnattended", L"0",
                               L"Run the scripts carried by documents in unattended runs (no-user-interaction mode)");
    zGetDocumentTrust().Load(g_pConfig);
    zSetDocumentTrustCallback(TrustCallback);
    // Remote media load only for a document the user has trusted.
    zSetRemoteMediaAllowed(zIsDocumentTrustedByUser);
}
