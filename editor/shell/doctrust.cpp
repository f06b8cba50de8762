/*
 * Decides whether the scripts a document carries may run, from a remembered pair of datasource and
 * script hash. The scripts are gathered into one text, the text is hashed with SHA-256, and the
 * pair is looked up among the stored records; failing that, the unattended setting or the user's
 * answer decides. zInstallDocumentTrust has to run first: it registers the setting, loads the
 * records from the configuration and hooks TrustCallback in. The callback then does the gathering,
 * asking and saving through the single zcDocumentTrust object that zGetDocumentTrust hands out.
 */
#include "editor/shell/doctrust.h"

#include <openssl/evp.h>
#include <wx/config.h>

#include <algorithm>
#include <map>

#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "editor/shell/datasourcetext.h"
#include "platform/configstore.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/loc/locengine.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"

namespace {

const wchar_t* const kGroup = L"/TrustedDocuments";

std::wstring Key(const std::wstring& datasource)
{
    return zStripDatasourcePassword(datasource);
}

}  // namespace

// Builds one "name=value" line for each non-empty property under the Lua path. The map sorts by
// name, so the text, and the hash made from it, does not depend on the order in which the
// properties are stored. When a name occurs twice, the later value wins.
std::wstring zDocumentScriptsText(zcDocument* doc)
{
    if (!doc || !doc->GetProperties())
        return std::wstring();
    const zcProperties* props = doc->GetProperties();
    const std::wstring lua = zcProperties::NormalisePath(L"Lua");
    std::map<std::wstring, std::wstring> scripts;
    for (unsigned i = 0; i < props->GetNumProperties(); ++i) {
        const zcVar var = props->GetPropertyVar(i);
        if (zcProperties::NormalisePath(var.GetPath()) != lua)
            continue;
        const std::wstring value = props->GetPropertyValue(i);
        if (!value.empty())
            scripts[var.GetName()] = value;
    }
    std::wstring text;
    for (const auto& [key, value] : scripts)
        text += key + L"=" + value + L"\n";
    return text;
}

// Returns 64 lower-case digits for the 32 digest bytes, high half first: byte 0xA7 becomes "a7".
// An empty string means that the digest could not be computed.
std::string zSHA256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1)
        return std::string();
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string zDocumentScriptsHash(zcDocument* doc)
{
    return zSHA256Hex(zToUTF8(zDocumentScriptsText(doc)));
}

void zcDocumentTrust::Load(wxConfigBase* config)
{
    m_aRecords.clear();
    if (!config)
        return;
    const wxString old = config->GetPath();
    config->SetPath(kGroup);
    // The stored count is clamped, so a negative or huge number in the configuration cannot drive
    // the loop. Entries lacking a path, or whose hash is not 64 characters long, are skipped.
    const long count = std::clamp(config->ReadLong("Entries", 0), 0L, static_cast<long>(kMaxRecords));
    for (long i = 0; i < count; ++i) {
        wxString path;
        wxString hash;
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
    // The whole group goes first. If the list shrank from five records to three, the entries
    // numbered 3 and 4 would otherwise stay behind.
    config->DeleteGroup(kGroup);
    const wxString old = config->GetPath();
    config->SetPath(kGroup);
    config->Write("Entries", static_cast<long>(m_aRecords.size()));
    for (size_t i = 0; i < m_aRecords.size(); ++i) {
        config->Write(wxString::Format("Entry%zuPath", i), wxString(m_aRecords[i].first));
        config->Write(wxString::Format("Entry%zuHash", i), wxString::FromUTF8(m_aRecords[i].second));
    }
    config->SetPath(old);
    config->Flush();
}

bool zcDocumentTrust::IsTrusted(const std::wstring& datasource, const std::string& hash) const
{
    const std::wstring key = Key(datasource);
    return std::find(m_aRecords.begin(), m_aRecords.end(), std::make_pair(key, hash)) != m_aRecords.end();
}

// Keeps one record per datasource: the old one is erased and the new one goes to the back. The
// front therefore holds the oldest records, and those are dropped when the list exceeds
// kMaxRecords.
void zcDocumentTrust::Trust(const std::wstring& datasource, const std::string& hash)
{
    const std::wstring key = Key(datasource);
    m_aRecords.erase(std::remove_if(m_aRecords.begin(), m_aRecords.end(),
                                    [&](const auto& r) { return r.first == key; }),
                     m_aRecords.end());
    m_aRecords.emplace_back(key, hash);
    if (m_aRecords.size() > static_cast<size_t>(kMaxRecords))
        m_aRecords.erase(m_aRecords.begin(), m_aRecords.end() - kMaxRecords);
}

bool zcDocumentTrust::Decide(const std::wstring& datasource, const std::string& hash, bool unattended,
                             bool trustUnattended, const std::function<bool()>& ask)
{
    if (IsTrusted(datasource, hash))
        return true;
    if (unattended)
        return trustUnattended;
    // A refusal is remembered for this exact pair, so the same scripts are not asked about again.
    // Save does not write refusals, so they end with the program.
    const auto key = std::make_pair(Key(datasource), hash);
    if (m_setRefused.count(key) || !ask)
        return false;
    if (!ask()) {
        m_setRefused.insert(key);
        return false;
    }
    // Without a datasource there is nothing to file the answer under, so a yes counts for this
    // call alone.
    if (!key.first.empty())
        Trust(datasource, hash);
    else
        m_setRefused.erase(key);
    return true;
}

zcDocumentTrust& zGetDocumentTrust()
{
    static zcDocumentTrust trust;
    return trust;
}

namespace {

bool TrustCallback(zcDocument* doc)
{
    if (!doc)
        return false;
    const std::wstring scripts = zDocumentScriptsText(doc);
    if (scripts.empty())
        return true;
    std::wstring source;
    if (zApp()->GetDoc() == doc && zApp()->GetCurrentIO())
        source = zApp()->GetCurrentIO()->GetDatasource();
    const std::string hash = zSHA256Hex(zToUTF8(scripts));
    const bool unattended = zApp()->GetNoUserInteraction();
    const bool trustUnattended = zGetOptions()->GetBool(L"/Lua", L"TrustDocumentScriptsUnattended", false);
    zcDocumentTrust& trust = zGetDocumentTrust();
    // Read before Decide, which may add a record, so that the configuration is written only when a
    // new record appeared.
    const bool wasTrusted = trust.IsTrusted(source, hash);
    const bool ok = trust.Decide(source, hash, unattended, trustUnattended, [&] {
        std::wstring text = L"This document carries scripts that run inside the editor:\n\n";
        // Only the display is cut at 1500 characters; the hash covers the full text.
        text += scripts.size() > 1500 ? scripts.substr(0, 1500) + L"\n..." : scripts;
        text += L"\nRun the scripts of this document? Answer Yes only when you trust where the document comes from.";
        return zMessageBox(text, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), wxYES_NO | wxICON_QUESTION) ==
               wxYES;
    });
    if (ok && !wasTrusted && trust.IsTrusted(source, hash))
        trust.Save(g_pConfig);
    if (!ok)
        moLog(L"Document scripts not run: the document is not trusted (%ls)", zStripDatasourcePassword(source).c_str());
    return ok;
}

}  // namespace

void zInstallDocumentTrust()
{
    zGetOptions()->AddProperty(zTYPE_BOOL, L"/Lua", L"TrustDocumentScriptsUnattended", L"0",
                               L"Run the scripts carried by documents in unattended runs (no-user-interaction mode)");
    zGetDocumentTrust().Load(g_pConfig);
    zSetDocumentTrustCallback(TrustCallback);
}
