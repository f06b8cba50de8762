#pragma once
// Entry trees as rows of the tree table, and the statement that fetches one entry together with
// the entries it refers to and those that refer to it.
//
// A row's sort order tells what it is: below 0 a child node (node_id is the parent, type_id the
// element ID or 13 text, 14 error, 15 CDATA; data the new node's ID, the text or the error type),
// 0 an attribute value (node_id the owner, type_id the attribute ID, data the raw value), above 0
// a cross-reference (node_id the references node, type_id the reference type or -1 for a sense,
// data the target's ID). Rows come ordered by entry_id, node_id, sortorder.
#include <cstdint>
#include <string>
#include <vector>

#include "Shared/database/sqlvariant.h"
#include "platform/odbc/dbvalue.h"

/// One fetched row of the tree table. The entry ID and the numbers in `sData` stay text until the
/// row is applied, which parses them strictly.
struct zsTreeRow
{
    int32_t nNodeID = 0;
    std::wstring sEntryID;
    int32_t nTypeID = 0;
    std::wstring sData;
    int32_t nSortOrder = 0;
};

/// Type IDs of the child rows that are not elements.
enum : int { zTREE_TEXT = 13, zTREE_ERROR = 14, zTREE_CDATA = 15, zTREE_SENSE_REFERENCE = -1 };

/// A node, entry or target ID of a row: the whole text one decimal number from 1 to 2^32-1.
bool zParseTreeID(const std::wstring& text, uint32_t& id);

/// The most related entries a single-entry read leaves out in its statement.
constexpr size_t kMaxExcludedEntries = 500;

/// A statement with its bound values.
struct zsBoundStatement
{
    std::wstring sSql;
    std::vector<zcDbValue> aValues;
};

/// The single-entry read: the tree rows of the entries that `entryID`'s references point to, and
/// of the entries whose references point to it, and of the entry itself unless `excludeSelf`. The
/// IDs of `excluded` (and the entry's own with `excludeSelf`) are left out of the second part,
/// which yields the referrers and the entry. `tree` is the table's full name; on SQL Server before
/// version 9 there is no DISTINCT and IDs are compared with LIKE. Every ID is a bound value.
/// More than kMaxExcludedEntries IDs in `excluded` are not bound (some systems bind no more than
/// 999 values, SQL Server 2,100): the statement then leaves none of them out and the caller skips
/// their rows.
zsBoundStatement zRelatedEntriesStatement(const zsSqlVariant& variant, int serverMajor, const std::wstring& tree,
                                          uint32_t entryID, const std::vector<uint32_t>& excluded, bool excludeSelf);

/// The LIKE pattern (escape character '\\') that every stored text holding `text` as zSearch finds
/// it matches, compared with the fold of zEntriesHoldingStatement: the text between '%'s, with
/// '%', '_' and '\\' escaped. Without `caseSensitive` it is lowered as zSearch lowers it, and a
/// character that other characters lower to beyond ASCII (whose lowering the database may not
/// share) stands as '_'.
std::wstring zSearchLikePattern(const std::wstring& text, bool caseSensitive);

/// The tree rows of every entry one of whose text or CDATA children or attribute values (list
/// values included, as their stored item IDs) may hold `text`, ordered as the loaders read them;
/// the pattern of zSearchLikePattern is the one bound value.
zsBoundStatement zEntriesHoldingStatement(const zsSqlVariant& variant, const std::wstring& tree,
                                          const std::wstring& text, bool caseSensitive);
