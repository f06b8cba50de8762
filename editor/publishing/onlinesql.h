#pragma once
// The SQL of the publishing package: string and identifier quoting, the checks on the settings
// that reach the SQL as text, the title's entry-ID range, the set-up and closing scripts and the
// row statements. Window-free; everything is UTF-8 with one statement per line.
//
// Contract: every text value goes through zSQLString and every table name through
// zSQLTableName, so no setting or document text can end a literal or an identifier early.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/publishing/onlineoptions.h"

/// The text as the inside of an SQL string literal: apostrophe and backslash doubled, NUL, Ctrl-Z,
/// line feed and carriage return written as \0, \Z, \n and \r; nothing else changed.
std::wstring zEscapeSQLString(std::wstring_view text);
/// zEscapeSQLString of the text, in UTF-8.
std::string zSQLString(std::wstring_view text);
/// Appends zSQLString(zFromUTF8(utf8)) to `out`, leaving out line feeds and carriage returns when
/// `dropLineBreaks`. Well-formed UTF-8 is escaped byte by byte (every escaped character is ASCII
/// and no byte of a longer sequence is), without going through wide text.
void zAppendSQLStringUTF8(std::string& out, std::string_view utf8, bool dropLineBreaks = false);

/// The table prefix as the run uses it: carriage returns, line feeds, tabs, spaces, apostrophes
/// and double quotes removed.
std::wstring zCleanTablePrefix(const std::wstring& prefix);
/// "`<prefix><suffix>`" with every back quote inside doubled (prefix and suffix in UTF-8).
std::string zSQLTableName(const std::string& prefix, std::string_view suffix);

/// Why the settings cannot be sent as SQL, or "" when they can: Charset, TableCharset and
/// TableCollation must consist of ASCII letters, digits and "_" only; the cleaned TablePrefix must
/// hold no control character and at most 60 characters.
std::wstring zCheckOnlineSQLSettings(const SOnlineExportOptions& options);

/// The title's entry IDs, both ends included: [B, EntryIDMax] when EntryIDMax lies within
/// [B, B + 9999999], else [B, B + 9999999] (B = EntryIDBase); never past 2147483647, the largest ID
/// an entry link carries.
struct zsOnlineIDRange
{
    int64_t nFirst = 0;
    int64_t nLast = 0;
};
zsOnlineIDRange zOnlineIDRange(const SOnlineExportOptions& options);
/// BatchSize held within [10000, 10000000].
int64_t zOnlineDeleteChunk(const SOnlineExportOptions& options);

/// A script: statements in order, each one line without its line end; an empty item stands for
/// "the next statement begins a new batch file".
using zcSQLScript = std::vector<std::string>;

/// What the scripts need to know of the run besides the options.
struct zsOnlineSchema
{
    std::string sPrefix;        ///< the cleaned table prefix, UTF-8
    int nConfigurations = 1;    ///< entries tables; 1 gives "e", more "e0", "e1", ...
    bool bEntryList = false;    ///< the package carries the entry list
};

/// The entries table's suffix of configuration k: "e" for a single configuration, else "e<k>".
std::string zOnlineEntriesSuffix(const zsOnlineSchema& schema, int k);
/// "SET NAMES '<Charset>';" ("utf8" when Charset is empty): the first line of every batch file.
std::string zOnlineSetNames(const SOnlineExportOptions& options);
/// The set-up script: drops, creates and the title's deletes as the settings ask.
zcSQLScript zOnlineFirstScript(const SOnlineExportOptions& options, const zsOnlineSchema& schema);
/// The closing script: index rebuilds (UpdateIndexes) and the OPTIMIZE statements.
zcSQLScript zOnlineLastScript(const SOnlineExportOptions& options, const zsOnlineSchema& schema);

/// Row statements (values already checked; texts given as document text).
std::string zOnlineEntryRow(const zsOnlineSchema& schema, int k, int64_t entryID, std::wstring_view html,
                            std::wstring_view headword);
/// The statement of zOnlineEntryRow from the entry's HTML as UTF-8 with its line feeds and
/// carriage returns left out (the rendered entry as the package holds it).
std::string zOnlineEntryRowUTF8(const zsOnlineSchema& schema, int k, int64_t entryID, std::string_view htmlUTF8,
                                std::wstring_view headword);
std::string zOnlineRefRow(const zsOnlineSchema& schema, int64_t entryID, int64_t refEntryID);
std::string zOnlineListRow(const zsOnlineSchema& schema, int64_t position, int64_t entryID, int list,
                           std::wstring_view text, int64_t titleID);

/// Packs the rows of one index table ("('word',1,2,3,4)") into multi-row statements shorter than
/// 400 bytes: a row joins the pending ones while the statement stays under the limit; a row that
/// is 400 bytes or more on its own becomes a statement of its own.
class zcSQLRowPacker
{
public:
    static constexpr size_t kLimit = 400;
    /// `prefix` is "INSERT INTO `<table>` VALUES".
    explicit zcSQLRowPacker(std::string prefix) : m_sPrefix(std::move(prefix)) {}
    /// The statement to write now (without line end), or "" when the row was kept.
    std::string Add(const std::string& row);
    /// The pending rows as a statement, or "" when none are pending; the packer is then empty.
    std::string Flush();

private:
    std::string m_sPrefix, m_sPending;
};
