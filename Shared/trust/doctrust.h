#pragma once
// Which documents the user trusts to run the scripts they carry: every script stored in the
// document, wherever it is kept (the "Lua" property group with "OnDocumentOpen",
// "OnDocumentClose", "OnMergeImport", "OnReverse"; the preview's own toolbar script; each
// section's click and search scripts; the rule-based importer's post-processing script; the
// style scripts of every style set; Lua sort methods).
// Everything that runs such a script asks zIsDocumentTrusted (zLuaRunDocumentScript does).
//
// A trust is remembered by the document's data source (without password) and a SHA-256 hash of
// all its scripts, so a change to any of them is asked about again. The user is asked once per
// document; a refusal holds for the rest of the run. With nobody to ask (no-user-interaction
// mode) a document is trusted only when the user's option says so. GUI thread only.
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class wxConfigBase;
class zcDocument;

/// One script a document carries: where it is stored (for the question and the log) and its text.
struct zsDocumentScript
{
    std::wstring sWhere;
    std::wstring sScript;
};

/// Every non-blank script the document carries, in a fixed order.
std::vector<zsDocumentScript> zDocumentScripts(zcDocument* doc);
/// The document's scripts as one text ("<where>=<script>\n" each); empty when it carries none.
std::wstring zDocumentScriptsText(zcDocument* doc);
/// Lower-case hex SHA-256 of the UTF-8 scripts text.
std::string zDocumentScriptsHash(zcDocument* doc);

/// The records of trusted documents, kept in the configuration group "/TrustedDocuments".
class zcDocumentTrust
{
public:
    /// The most records kept (the oldest go first).
    static constexpr int kMaxRecords = 200;

    void Load(wxConfigBase* config);
    void Save(wxConfigBase* config) const;

    bool IsTrusted(const std::wstring& datasource, const std::string& hash) const;
    /// Records the trust (replacing an older record of the same data source).
    void Trust(const std::wstring& datasource, const std::string& hash);

    /// The decision for one document: a recorded trust, or the answer of `ask` (true = trust),
    /// asked at most once per document and run. `unattended`: nobody is asked and only
    /// `trustUnattended` decides. An answer of yes is recorded (the caller saves).
    bool Decide(const std::wstring& datasource, const std::string& hash, bool unattended, bool trustUnattended,
                const std::function<bool()>& ask);

    const std::vector<std::pair<std::wstring, std::string>>& GetRecords() const { return m_aRecords; }

private:
    std::vector<std::pair<std::wstring, std::string>> m_aRecords;  ///< oldest first
    std::set<std::pair<std::wstring, std::string>> m_setRefused;
};

/// The decision for one document: true when it carries no script, else `trust.Decide` on the
/// hash of all its scripts (`ask` is shown the scripts' text).
bool zDecideDocumentTrust(zcDocumentTrust& trust, zcDocument* doc, const std::wstring& datasource, bool unattended,
                          bool trustUnattended, const std::function<bool(const std::wstring& scripts)>& ask);

/// The process's records.
zcDocumentTrust& zGetDocumentTrust();

/// Whether the user has said yes to the document's scripts (the current document is known by its
/// data source); nothing is asked. False for a document without scripts (it was never asked
/// about); in no-user-interaction mode the option "/Lua" "TrustDocumentScriptsUnattended" decides.
/// What only a trusted document's pages get (remote media, the developer tools) asks this.
bool zIsDocumentTrustedByUser(zcDocument* doc);

/// While one lives (the structure dialog, where the user edits a document's scripts), the scripts
/// of a document not trusted yet do not run and nothing is asked or remembered: the question comes
/// once, about the finished scripts, after the dialog has closed. GUI thread.
class zcTrustQuestionsDeferred
{
public:
    zcTrustQuestionsDeferred();
    ~zcTrustQuestionsDeferred();
    zcTrustQuestionsDeferred(const zcTrustQuestionsDeferred&) = delete;
    zcTrustQuestionsDeferred& operator=(const zcTrustQuestionsDeferred&) = delete;
};

/// Installs the program's trust callback into the Lua layer: the current document's data source
/// and scripts hash are looked up, the user is asked with a message box when they are unknown,
/// and the records live in the configuration store. Adds the option "/Lua"
/// "TrustDocumentScriptsUnattended" (default off).
void zInstallDocumentTrust();
