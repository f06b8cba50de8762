// The schema of a database-held dictionary: the table objects zcODBC defines on its connection,
// the layouts that depend on the schema version, creating the tables and judging the version.
#include "editor/database/odbc.h"

#include "Shared/database/dbtable.h"
#include "Shared/messages/messagebox.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/database/versions.h"
#include "platform/odbc/dbconnection.h"
#include "quendle/base/log.h"

namespace {

// The name is a borrowed pointer, so the text behind it must outlive every use of the definition:
// string literals do, and composed names need storage of their own, as in BaseStyleColumns. The
// kind and role go unchanged to zcDbTable::AddColumn.
struct ColumnDef
{
    const wchar_t* name;
    int kind;
    int role;
};

// The order of the columns is part of the layout, because rows are read by position. LoadSchema
// takes schema_version as column 6 of document, counting from 0, and the search copies read the
// five tree columns as 0 to 4. Inserting a column before one of these shifts those reads.
struct TableDef
{
    const wchar_t* name;
    std::vector<ColumnDef> columns;
};

// One list serves both blocks and sortorders. BaseSchema copies it into each definition, so a
// change here changes both tables.
const std::vector<ColumnDef>& ChunkColumns()
{
    static const std::vector<ColumnDef> columns = {{L"sortorder", 2, 3}, {L"guid", 1, 0}, {L"number", 2, 3},
                                                   {L"name", 1, 0},      {L"size", 2, 0}, {L"data", 5, 0}};
    return columns;
}

// Builds the wide styles layout with one column per property, 45 in all: 5 leading ones, 7 flags,
// 9 texts, 2 single ones, 6 measures and 16 for the borders. CurrentLayouts holds the four-column
// form that replaces it for the versions HasExtendedTables accepts.
std::vector<ColumnDef> BaseStyleColumns()
{
    std::vector<ColumnDef> c = {{L"element_id", 2, 0}, {L"attr_id", 2, 0}, {L"styleset_index", 2, 0},
                                {L"font", 1, 0},       {L"fontsize", 3, 0}};
    for (const wchar_t* n : {L"bold", L"italics", L"underline", L"superscript", L"subscript", L"smallcaps", L"allcaps"})
        c.push_back({n, 2, 0});
    for (const wchar_t* n : {L"colourfore", L"colourback", L"beforei", L"afteri", L"beforeo", L"aftero", L"beforem",
                             L"afterm", L"betweenm"})
        c.push_back({n, 1, 0});
    c.push_back({L"bparagraph", 2, 0});
    c.push_back({L"alignment", 2, 0});
    for (const wchar_t* n : {L"indentnested", L"indent", L"indentl", L"indentr", L"spacea", L"spaceb"})
        c.push_back({n, 3, 0});
    static const wchar_t* const sides[] = {L"top", L"bottom", L"left", L"right"};
    // Keeps the composed names alive after the return, since the column definitions hold bare
    // pointers into these strings. The list is filled completely before any c_str() is taken,
    // because growing the vector could move the strings and leave the pointers dangling. The one
    // call comes from the static in BaseSchema, whose initialisation the language runs once even
    // with several threads.
    static std::vector<std::wstring> names;
    if (names.empty())
        for (const wchar_t* side : sides)
            for (const wchar_t* part : {L"_border_width", L"_border_colour", L"_border_style", L"_border_padding"})
                names.push_back(std::wstring(side) + part);
    // The names run side by side in groups of four parts, so the index modulo 4 picks the kind of
    // the part. Index 5 is bottom_border_colour: 5 % 4 is 1, which gives kind 1. The order of the
    // kinds must therefore follow the order of the parts above.
    for (size_t i = 0; i < names.size(); ++i) {
        static const int kinds[] = {3, 1, 2, 3};
        c.push_back({names[i].c_str(), kinds[i % 4], 0});
    }
    return c;
}

/// The base layout, in the order the tables are defined.
const std::vector<TableDef>& BaseSchema()
{
    // Every table starts from this layout, because the version that decides on another one is
    // itself stored in document and can be read only after that table is defined. A new table
    // needs an entry here and in both order lists below.
    static const std::vector<TableDef> schema = {
        {L"blocks", ChunkColumns()},
        {L"sortorders", ChunkColumns()},
        {L"specialtypes", {{L"section_id", 2, 3}, {L"page", 2, 0}, {L"attr_id", 2, 0}, {L"element_id", 2, 0}}},
        {L"elements", {{L"id", 2, 0}, {L"classid", 2, 0}, {L"name", 1, 0}, {L"flags", 2, 0}, {L"sortorder", 2, 1}}},
        {L"attributes",
         {{L"id", 2, 0}, {L"element_id", 2, 0}, {L"name", 1, 0}, {L"datatype", 2, 0}, {L"attrtype", 2, 0},
          {L"defvalue", 1, 0}, {L"list", 2, 0}, {L"flags", 2, 0}, {L"sortorder", 2, 3}}},
        {L"relations",
         {{L"element_id", 2, 0}, {L"child_id", 2, 0}, {L"type_id", 2, 0}, {L"flags", 2, 0}, {L"sortorder", 2, 3}}},
        {L"entities", {{L"sortorder", 2, 1}, {L"entity", 1, 0}, {L"value", 1, 0}}},
        {L"lists", {{L"list_id", 2, 0}, {L"name", 1, 0}, {L"sortorder", 2, 1}}},
        {L"listitems", {{L"item_id", 2, 0}, {L"list_id", 2, 0}, {L"name", 1, 0}, {L"sortorder", 2, 3}}},
        {L"reference_types", {{L"id", 2, 0}, {L"name", 1, 0}, {L"sortorder", 2, 3}}},
        {L"reference_labelsets", {{L"id", 2, 1}, {L"name", 1, 0}}},
        {L"reference_labels", {{L"labelset", 2, 0}, {L"id", 2, 0}, {L"name", 1, 0}, {L"plural", 1, 0}}},
        {L"stylesets", {{L"id", 2, 1}, {L"name", 1, 0}}},
        {L"styles", BaseStyleColumns()},
        {L"styles_order",
         {{L"styleset_index", 2, 0}, {L"element_id", 2, 0}, {L"type_id", 2, 0}, {L"item_id", 2, 0}, {L"visible", 2, 0},
          {L"sortorder", 2, 3}}},
        {L"styles_autonumber",
         {{L"styleset_index", 2, 0}, {L"attribute", 2, 0}, {L"element", 2, 0}, {L"always", 2, 0}, {L"breadth", 2, 0},
          {L"depth", 2, 0}, {L"style", 2, 0}}},
        {L"styles_masks", {{L"styleset_index", 2, 0}, {L"attr_list_id", 2, 0}, {L"included", 2, 0}, {L"items", 1, 0}}},
        {L"labelsets", {{L"ls_index", 2, 0}, {L"list_id", 2, 0}, {L"name", 1, 0}}},
        {L"labels", {{L"ls_index", 2, 0}, {L"list_id", 2, 0}, {L"item_id", 2, 0}, {L"name", 1, 0}}},
        {L"document",
         {{L"node_id", 2, 0}, {L"name", 1, 0}, {L"description", 1, 0}, {L"createdby", 1, 0}, {L"copyright", 1, 0},
          {L"url", 1, 0}, {L"schema_version", 3, 0}, {L"mediapath", 1, 0}}},
        {L"sections",
         {{L"node_id", 2, 1}, {L"name", 1, 0}, {L"options", 2, 0}, {L"alphabetql", 1, 0}, {L"sortmethod_index", 2, 0}}},
        {L"entries",
         {{L"node_id", 2, 1}, {L"section_id", 2, 3}, {L"name", 1, 3}, {L"number", 2, 0}, {L"deleted", 2, 3},
          {L"modified", 4, 3}}},
        {L"nextid", {{L"nextnodeid", 2, 0}}},
        {L"users",
         {{L"user_id", 2, 1}, {L"name", 1, 0}, {L"pass", 1, 0}, {L"fullname", 1, 0}, {L"description", 1, 0},
          {L"loggedin", 2, 0}, {L"permissions", 1, 0}, {L"deleted", 2, 0}}},
        {L"checkouts", {{L"node_id", 2, 1}, {L"user_id", 2, 0}, {L"modified", 4, 0}}},
        {L"info",
         {{L"document_modified", 4, 0}, {L"styles_modified", 4, 0}, {L"users_modified", 4, 0},
          {L"blocks_modified", 4, 0}, {L"database_lock_user_id", 2, 0}}},
        {L"tree", {{L"node_id", 2, 3}, {L"entry_id", 1, 3}, {L"type_id", 2, 3}, {L"data", 6, 3}, {L"sortorder", 2, 3}}},
    };
    return schema;
}

/// The layouts that the table-opening step puts in place of the base layout.
const std::vector<TableDef>& CurrentLayouts()
{
    // Compared with the base layout, info gains dtd_modified before its last column, users gains
    // fieldpermissions before deleted, labels gains sortorder at the end, and styles shrinks to
    // three keys and one style column. Columns after an inserted one have another position here
    // than in the base layout, so code that reads by position has to know which layout is in
    // force.
    static const std::vector<TableDef> layouts = {
        {L"info",
         {{L"document_modified", 4, 0}, {L"styles_modified", 4, 0}, {L"users_modified", 4, 0},
          {L"blocks_modified", 4, 0}, {L"dtd_modified", 4, 0}, {L"database_lock_user_id", 2, 0}}},
        {L"styles", {{L"element_id", 2, 0}, {L"attr_id", 2, 0}, {L"styleset_index", 2, 0}, {L"style", 6, 0}}},
        {L"users",
         {{L"user_id", 2, 1}, {L"name", 1, 0}, {L"pass", 1, 0}, {L"fullname", 1, 0}, {L"description", 1, 0},
          {L"loggedin", 2, 0}, {L"permissions", 1, 0}, {L"fieldpermissions", 1, 0}, {L"deleted", 2, 0}}},
        {L"labels", {{L"ls_index", 2, 0}, {L"list_id", 2, 0}, {L"item_id", 2, 0}, {L"name", 1, 0}, {L"sortorder", 2, 0}}},
    };
    return layouts;
}

/// The driver's table order (destruction, statistics).
const wchar_t* const kDriverOrder[] = {
    L"blocks",       L"sortorders",   L"elements",          L"attributes", L"relations",       L"entities",
    L"lists",        L"listitems",    L"reference_types",   L"reference_labelsets",            L"reference_labels",
    L"labelsets",    L"labels",       L"specialtypes",      L"stylesets",  L"styles",          L"styles_order",
    L"styles_masks", L"styles_autonumber",                  L"document",   L"sections",        L"entries",
    L"tree",         L"nextid",       L"users",             L"info",       L"checkouts"};

/// The order in which tables are created.
const wchar_t* const kCreateOrder[] = {
    L"blocks",    L"sortorders", L"specialtypes",     L"styles_masks", L"styles_autonumber", L"elements",
    L"attributes", L"relations", L"entities",         L"lists",        L"listitems",         L"reference_types",
    L"reference_labelsets",      L"reference_labels", L"stylesets",    L"styles",            L"styles_order",
    L"labelsets", L"labels",     L"document",         L"sections",     L"entries",           L"tree",
    L"nextid",    L"users",      L"info",             L"checkouts"};

}  // namespace

// Returns a raw pointer that the caller must own; SetupTables and RedefineTables both put it
// straight into a unique_ptr. The table has no columns yet, and the count passed here must equal
// the number of AddColumn calls that follow. Prefix and connection are taken from the members, so
// both must be set before.
zcDbTable* zcODBC::NewTable(const std::wstring& baseName, int columns)
{
    return new zcDbTable(m_strTablePrefix + baseName, columns, m_pConnection);
}

// Makes a table object on a connection other than the driver's own, leaving m_aTables alone. It
// knows the base layout only, so it suits tables such as tree that CurrentLayouts does not change;
// for styles or users it would give the base columns whatever the version. An unknown name gives
// null.
std::unique_ptr<zcDbTable> zcODBC::NewSchemaTable(zcDbConnection* connection, const std::wstring& baseName)
{
    for (const TableDef& def : BaseSchema())
        if (def.name == baseName) {
            auto table = std::make_unique<zcDbTable>(m_strTablePrefix + def.name, static_cast<int>(def.columns.size()),
                                                     connection);
            for (const ColumnDef& c : def.columns)
                table->AddColumn(c.name, c.kind, c.role);
            return table;
        }
    return nullptr;
}

// Defines the table objects in memory and runs no CREATE statement itself: OpenTables or
// CreateTables work on them afterwards. It fails without a connection and for Access, and in both
// cases returns before the existing table objects are touched.
bool zcODBC::SetupTables()
{
    moLog("Setting up tables for creation");
    if (!m_pConnection)
        return false;
    const zeDbms dbms = m_pConnection->Dbms();
    moLog(L"Database name: %ls", zDbmsDisplayName(dbms));
    moLog(L"Database version: %ls", m_pConnection->GetServerVersion().c_str());
    moLog(L"ODBC Driver version: %ls", m_pConnection->GetDriverVersion().c_str());
    if (dbms == zeDbms::Access) {
        AddSaveErrorText(L"Unfortunately we do not support Microsoft Access as a database backend. We recommend "
                         L"PostgreSQL as a good free database backend, or SQLite for a dictionary on this computer.");
        return false;
    }
    // Destroys the earlier table objects, so pointers taken from GetTable before this call are no
    // longer valid. m_pNextIDTable is such a pointer and is reset with them.
    m_aTables.clear();
    m_pNextIDTable = nullptr;
    // Stress runs log every statement; the users table's values (password hashes) stay out.
    if (zStressTestsRunning())
        m_pConnection->SetSqlLog(L"sqllog.txt", {m_strTablePrefix + L"users"});
    std::vector<std::pair<std::wstring, std::unique_ptr<zcDbTable>>> made;
    for (const TableDef& def : BaseSchema()) {
        std::unique_ptr<zcDbTable> table(NewTable(def.name, static_cast<int>(def.columns.size())));
        for (const ColumnDef& c : def.columns)
            table->AddColumn(c.name, c.kind, c.role);
        made.emplace_back(def.name, std::move(table));
    }
    // Moves the tables from definition order into driver order. The scan is quadratic, but over 27
    // tables. A table missing from kDriverOrder would stay in the local list and be destroyed on
    // return, so the order list must name every table of BaseSchema.
    for (const wchar_t* name : kDriverOrder)
        for (auto& entry : made)
            if (entry.first == name && entry.second)
                m_aTables.emplace_back(entry.first, std::move(entry.second));
    // Borrowed from m_aTables, which keeps the ownership. RedefineTables does not replace nextid,
    // so the pointer survives the change of layouts.
    m_pNextIDTable = GetTable(L"nextid");
    moLog("Done Setting up tables");
    return true;
}

// True for versions strictly between 2 and 3 and for those above 3, with 0.04 as the margin for
// float rounding. 2.1 passes, being 0.1 above 2 and 0.9 below 3; 2.0 and 3.0 do not, as their
// distance to the whole number is 0; 3.1 passes by the second test.
bool zcODBC::HasExtendedTables() const
{
    const float v = m_fSchemaVersion;
    return (v - 2 > 0.04f && 3 - v > 0.04f) || v - 3 > 0.04f;
}

// Needs m_fSchemaVersion to be set first, since the version decides which layouts apply. The info
// layout is replaced at any version, the ones of styles, users and labels only when
// HasExtendedTables says so. Each new object takes the place of the old one in m_aTables, which
// keeps the order but ends the life of the old object, so pointers to these four tables must be
// fetched again.
void zcODBC::RedefineTables()
{
    for (const TableDef& def : CurrentLayouts()) {
        if (std::wstring(def.name) != L"info" && !HasExtendedTables())
            continue;
        for (auto& [name, table] : m_aTables)
            if (name == def.name) {
                table.reset(NewTable(def.name, static_cast<int>(def.columns.size())));
                for (const ColumnDef& c : def.columns)
                    table->AddColumn(c.name, c.kind, c.role);
            }
    }
}

// Reads the version from the first row of document and decides whether loading may go on. Older
// and newer versions within reach warn the user and still return true; deprecated and too new ones
// return false. A missing table, a failed read or an empty table also returns false, without
// adding an error text here.
bool zcODBC::LoadSchema()
{
    moLog("=== Load schema");
    moLog("Highest supported schema version[%f]", static_cast<double>(kODBCSchemaVersion));
    zcDbTable* document = GetTable(L"document");
    if (!document || !document->StartRead())
        return false;
    const bool row = document->SelectNext();
    if (row)
        m_fSchemaVersion = document->GetFloat(6);
    // Ends the read before the result is judged, so that it is closed on the path without a row
    // too and is not left open while a message box waits.
    document->EndRead();
    if (!row)
        return false;
    moLog("Database schema version[%f]", static_cast<double>(m_fSchemaVersion));
    switch (zJudgeSchemaVersion(m_fSchemaVersion, kODBCSchemaVersion)) {
    case zeSchemaJudgement::Current:
    case zeSchemaJudgement::Old2:
        return true;
    case zeSchemaJudgement::Deprecated:
        zMessageBox("The database you are loading uses an old deprecated Schema [Schema 1.0] that is no longer "
                    "supported. Please contact Brenlow support for assistance with upgrading.",
                    "Warning", wxOK | wxICON_INFORMATION);
        return false;
    case zeSchemaJudgement::Older:
        zMessageBox("The database you are loading uses an older schema.\nIt is recommended that you should update to "
                    "the latest schema as soon as possible.\nYou can do this by saving this database to a new ODBC "
                    "database with a different prefix, or by saving to file, erasing this database and then creating "
                    "a new ODBC database in its place with the same prefix.\nContact the administrator or Brenlow "
                    "support team for further information if necessary.",
                    "Warning", wxOK | wxICON_INFORMATION);
        return true;
    case zeSchemaJudgement::Newer:
        zMessageBox("The database is using a newer schema version than the schema this version of the software "
                    "uses.\nYou will be able to load the database, but some features may be unavailable.\nYou should "
                    "update to the most recent release of this application as soon as possible in order to make "
                    "proper use of the new schema (use 'Help/Check for updates').",
                    "Warning", wxOK | wxICON_INFORMATION);
        return true;
    case zeSchemaJudgement::TooNew:
        AddLoadError("The schema of this database is newer than the schema this version of the software is capable "
                     "of loading, you should update to the latest version (use 'Help/Check for updates').");
        return false;
    }
    // Reached only when the judgement matches none of the cases above; such a version is refused.
    return false;
}

namespace {
zODBCTableOpened g_pTableOpened = nullptr;
}  // namespace

// Stores one hook for the whole program, replacing the one before; null switches it off.
// OpenTables calls it with the name without prefix, after a table has been opened and its columns
// checked, and for document after the version was accepted as well. With check set it is not
// called.
void zSetODBCTableOpenedHook(zODBCTableOpened hook) { g_pTableOpened = hook; }

// With check set this only asks whether the document table exists: false then means that it is
// absent, and no load error is added. Without check it opens all tables, and false means that
// loading must stop, with the tables opened so far still open.
bool zcODBC::OpenTables(bool check)
{
    moLog("<%s>", "OPENTABLES");
    zcDbTable* document = GetTable(L"document");
    if (!document)
        return false;
    // Opening checks that the table is there first, so that no failed statement is needed.
    bool exists = false;
    if (document->Open(true)) {
        if (!check && !document->HasDeclaredColumns()) {
            AddLoadErrorW((L"The table " + document->GetName() + L" is not a dictionary table of this program.").c_str());
            return false;
        }
        exists = true;
        // An existing document is never written over, whatever its version.
        if (!check && !LoadSchema())
            return false;
        if (!check && g_pTableOpened)
            g_pTableOpened(L"document");
    } else if (!check) {
        moLog("Failed to open Dictionary table");
        AddLoadErrorW((L"The database holds no table " + document->GetName() + L".").c_str());
        return false;
    } else {
        // There is no stored version to read, so the tables are laid out for the version this
        // program supports, and tables created afterwards get those layouts.
        m_fSchemaVersion = kODBCSchemaVersion;
    }
    // Has to follow the reading of the version and come before the other tables are opened, as
    // their columns are checked against the layout. The document pointer stays valid across the
    // call because document is not among the replaced layouts.
    RedefineTables();
    if (check)
        return exists;
    moLog("Attempting to Open Tables");
    // A table of another program under the same name lacks our columns: the open stops there,
    // before anything is read or written.
    for (auto& [name, table] : m_aTables) {
        // Already opened and checked above, and reported to the hook.
        if (table.get() == document)
            continue;
        if (!table->Open(true) || !table->HasDeclaredColumns()) {
            moLog(L"Failed to open %ls table", name.c_str());
            AddLoadErrorW((L"The table " + table->GetName() + L" is missing or is not a dictionary table of this program.").c_str());
            return false;
        }
        if (g_pTableOpened)
            g_pTableOpened(name);
    }
    moLog("<~%s>", "OPENTABLES");
    return true;
}

// Creates all tables or, on the first failure, drops those made so far and returns false. The two
// lists it fills hold borrowed pointers into m_aTables, so they are valid only as long as those
// table objects are not replaced.
bool zcODBC::CreateTables()
{
    moLog("<%s>", "CREATETABLES");
    moLog("Attempting to create tables");
    m_aCreatedTables.clear();
    m_aUnindexedTables.clear();
    for (const wchar_t* name : kCreateOrder) {
        zcDbTable* table = GetTable(name);
        // The two tables that take a row per entry and per node get their indexes after the rows.
        const bool later = std::wstring(name) == L"entries" || std::wstring(name) == L"tree";
        // Passes false for entries and tree, so that filling them does not update an index on each
        // row. These two go into m_aUnindexedTables, from which the indexes still to be made can
        // be found.
        const bool created = table && table->Create(!later);
        if (created && later)
            m_aUnindexedTables.push_back(table);
        // A table whose indexes failed is there all the same.
        if (table && table->IsOpen())
            m_aCreatedTables.push_back(table);
        // The table's error text is saved before the cleanup, so the cause stands ahead of any
        // errors from dropping. A name without a table object fails as well, but adds no text.
        if (!created) {
            if (table)
                AddSaveErrorText(table->GetLastError());
            DropCreatedTables();
            return false;
        }
    }
    moLog("<~%s>", "CREATETABLES");
    return true;
}

// Drops in the reverse of the creation order. A failed drop is reported and the loop goes on, so
// one stubborn table does not keep the others in the database. The list is emptied at the end, and
// a second call does nothing.
void zcODBC::DropCreatedTables()
{
    for (auto it = m_aCreatedTables.rbegin(); it != m_aCreatedTables.rend(); ++it)
        if (!(*it)->Drop())
            AddSaveErrorText(L"The table " + (*it)->GetName() + L" could not be removed: " + (*it)->GetLastError());
    m_aCreatedTables.clear();
}
