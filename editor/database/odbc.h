#pragma once
// zcODBC: the storage driver of a dictionary kept in an SQL database reached through ODBC (a
// configured DSN, or an SQLite file). This version writes a document into a new database (Save As
// and Export "Database (ODBC)"); opening a database and saving changes into one come later and
// say so.
//
// The data-source text is the DSN (or SQLite file) and the table prefix joined by "|"; every
// table name is the prefix followed by its base name.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quendle/base/datetime.h"
#include "quendle/io/io.h"

class zcDbConnection;
class zcDbTable;
class zcEntry;
class zcNode;
class zcProgress;
struct zsDbConnectInfo;

/// GUID, tag and flags of the driver in the I/O registry.
extern const wchar_t* const ODBC_GUID_TEXT;
/// The cached database driver's GUID (its driver comes later).
extern const wchar_t* const ODBC_CACHED_GUID_TEXT;
extern const wchar_t* const ODBC_TAG;
extern const int ODBC_FLAGS;

/// The schema version this driver writes and the highest it reads.
constexpr float kODBCSchemaVersion = 3.1f;

/// Asks for the database user name and password when the stored ones do not connect; false when
/// cancelled. Set by the window layer; without it no one is asked.
using zODBCCredentialsPrompt = bool (*)(const std::wstring& datasource, std::wstring& user, std::wstring& password);
void zSetODBCCredentialsPrompt(zODBCCredentialsPrompt prompt);
/// Shows the user accounts dialog of a document after Save As into a database created its first
/// account. Set by the window layer; without it the default account stays as it is.
using zODBCAccountsDialog = void (*)(zcDocument* doc);
void zSetODBCAccountsDialog(zODBCAccountsDialog dialog);

class zcODBC : public zcIO
{
public:
    zcODBC();
    ~zcODBC() override;

    // ---- zcIO ------------------------------------------------------------------------------
    /// Not in this version: logs "zcODBC::OpenDatasource: not available yet", adds a load error
    /// telling the user, and fails.
    int OpenDatasource(const std::wstring& datasource) override;
    std::wstring GetDatasource() const override;
    bool CanOptimiseIndexes() override { return true; }
    bool OptimiseIndexes() override;
    bool CanModifyDTDWithoutLocking() override { return false; }
    /// Not in this version: adds a save error telling the user and fails.
    int Save(std::vector<zcEntry*>& entries) override;
    /// Creates the tables in an empty database (or under a new prefix) and writes the whole
    /// document; 1 done, -1 failed (save errors say why).
    int ExportDictionary(const std::wstring& datasource, const SExportOptions& options,
                         zcProgress* progress = nullptr) override;
    /// The default administrator when the document has no users, then ExportDictionary; the
    /// document's entries then count as stored.
    int SaveAs(const std::wstring& datasource, zcProgress* progress = nullptr) override;
    void AttachDoc(zcDocument* doc) override;
    void DetachDoc() override;
    bool IsNodeLoaded(uint32_t nodeID) override;
    /// The document maintenance lock comes later: this driver never holds it.
    bool CheckDocLock() override { return false; }
    /// Not in this version: refused (logged), so the caller tells the user it could not lock.
    bool RequestDocLock() override;

    // ---- connection and tables ----------------------------------------------------------------
    /// Splits the data-source text; false (with a save error) for a prefix that is not an
    /// identifier or an SQLite path that cannot be connected safely.
    bool SetDatasource(const std::wstring& datasource);
    /// Connects the main connection (stored database credentials first; when they fail and
    /// `silent` is false, the credentials prompt). 1 connected, 0 cancelled, -1 failed.
    int Connect(bool silent);
    /// Defines the table objects on the main connection; false for a refused system.
    bool SetupTables();
    /// With `check`: true when a document table exists (nothing else opened). Without: opens
    /// every table.
    bool OpenTables(bool check);
    /// Creates every table; when one fails, the ones created before it are dropped again.
    bool CreateTables();
    /// Drops the tables the last CreateTables created (a failed export leaves the database as it was).
    void DropCreatedTables();
    /// Open (true) or create (false) mode: 1 ready, 0 cancelled, -1 failed.
    int OpenD(bool openMode);
    /// Releases the tables and the connection.
    void ODBC_Destroy();

    // ---- writing ---------------------------------------------------------------------------------
    bool WriteAll(zcProgress* progress);
    bool WritePlugins();
    bool WriteUsers();
    bool WriteDTD();
    bool WriteLists();
    bool WriteLabelSets();
    bool WriteRefLabelSets();
    bool WriteRefDescs();
    virtual bool WriteSortOrders();
    virtual bool WriteStyles();
    bool WriteInfo();
    bool WriteDictionary(zcProgress* progress);
    bool WriteNode(zcNode* node, std::vector<zcNode*>& references, std::vector<uint32_t>& referenceEntries,
                   uint32_t entryID, int sortorder);
    bool WrNodeAttr(zcNode* node, uint32_t entryID);
    virtual bool MarkNodeAsLoaded(zcEntry* entry);

    void SetDocumentModifiedTime(const zcDateTime& t) { m_dtDocumentModified = t; }
    const std::wstring& GetTablePrefix() const { return m_strTablePrefix; }
    const std::wstring& GetDSN() const { return m_strDatasource; }
    zcDbConnection* GetConnection() const { return m_pConnection; }
    float GetSchemaVersion() const { return m_fSchemaVersion; }
    /// The table object of a base name ("entries", "tree", ...); null when not set up.
    zcDbTable* GetTable(const std::wstring& baseName) const;
    /// Export options taken over by ExportDictionary.
    bool m_bExportIncludeIncomplete = false;
    bool m_bExportAllEntries = false;

private:
    bool LoadSchema();
    bool HasExtendedTables() const;
    void RedefineTables();
    bool InsertChunks(zcDbTable* table, int sortorder, const std::wstring& guid, int number, bool blocks,
                      const std::wstring& name, const uint8_t* data, size_t size);
    zcDbTable* NewTable(const std::wstring& baseName, int columns);
    void AddSaveErrorText(const std::wstring& text);

    std::wstring m_strDatasource;
    std::wstring m_strTablePrefix;
    zcDbConnection* m_pConnection = nullptr;
    float m_fSchemaVersion = kODBCSchemaVersion;
    int m_nLoadStep = -1;
    /// The table objects by base name, in the driver's table order.
    std::vector<std::pair<std::wstring, std::unique_ptr<zcDbTable>>> m_aTables;
    std::vector<zcDbTable*> m_aCreatedTables;
    zcDbTable* m_pNextIDTable = nullptr;
    zcDateTime m_dtDocumentModified = zcDateTime::FromUnixMs(0);
    std::map<uint32_t, zcEntry*> m_mapLoaded;
    std::map<uint32_t, zcEntry*> m_mapCheckedOut;
};

/// The registry's factory: a new driver owned by the caller.
zcIO* zcODBC_Create();
/// True when the driver of the document is a database driver (the given document's own driver,
/// `docIO`, not the application's current one).
bool zIsDatabaseDocument(const zcDocument* doc, const zcIO* docIO);
/// The database driver's GUIDs (plain and cached).
bool zIsDatabaseDriverType(const zGUID& type);
