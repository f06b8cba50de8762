/*
 * Parses node IDs and builds two parameterised SELECTs over a tree table: one for the entries
 * linked with a given entry in either direction, one for the entries whose text holds a search
 * string. Both return the SQL together with its values, which must stand in the order of the
 * question marks. The variant's cast and the PostgreSQL prefix expression are worked into the
 * text, so one builder serves several databases.
 */
#include "editor/database/treerows.h"

#include <limits>
#include <mutex>

#include "quendle/text/strings.h"

bool zParseTreeID(const std::wstring& text, uint32_t& id)
{
    // Ten digits are enough for 4294967295, the largest ID, and fit int64_t; 9999999999 gets past
    // this check and fails the range check below. Leading zeros pass, zero does not, and `id` is
    // untouched on failure.
    if (text.empty() || text.size() > 10)
        return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    int64_t value = 0;
    if (!zParseInt64(text, value) || value < 1 || value > std::numeric_limits<uint32_t>::max())
        return false;
    id = static_cast<uint32_t>(value);
    return true;
}

zsBoundStatement zRelatedEntriesStatement(const zsSqlVariant& variant, int serverMajor, const std::wstring& tree,
                                          uint32_t entryID, const std::vector<uint32_t>& excluded, bool excludeSelf)
{
    const auto q = [&](const wchar_t* name) { return zSqlName(variant, name); };
    const bool sqlServer = variant.eDbms == zeDbms::MSSQLServer;
    const std::wstring& p = variant.sTextCastPrefix;
    const std::wstring& x = variant.sTextCastSuffix;
    const std::wstring t = zSqlName(variant, tree);
    const std::wstring n = std::to_wstring(entryID);
    // PostgreSQL indexes text columns on their first 500 characters; an ID is shorter, so the
    // prefix compares equal exactly when the whole text does, and the index serves it.
    const bool prefixIndex = variant.eDbms == zeDbms::PostgreSQL;
    const auto indexed = [&](const std::wstring& column) {
        return prefixIndex ? L"substr(" + column + L",1,500)" : column;
    };

    zsBoundStatement out;
    std::wstring orSelf, exclusion;
    std::vector<zcDbValue> exclusionValues;
    // A list over the limit is dropped whole, not cut, so the result may then include entries
    // named in `excluded`.
    if (excluded.size() <= kMaxExcludedEntries)
        for (uint32_t id : excluded)
            exclusionValues.emplace_back(std::to_wstring(id));
    if (excludeSelf)
        exclusionValues.emplace_back(n);
    else
        orSelf = L" or (" + indexed(q(L"entry_id")) + L" = ?)";
    if (!exclusionValues.empty()) {
        exclusion = L" AND " + q(L"entry_id") + L" NOT IN(";
        for (size_t i = 0; i < exclusionValues.size(); ++i)
            exclusion += i ? L",?" : L"?";
        exclusion += L")";
    }

    std::wstring columns = t + L".*";
    // With `.*` the data column would come back without its cast, so the columns are spelled out.
    if (!sqlServer && !p.empty())
        columns = t + L"." + q(L"node_id") + L"," + t + L"." + q(L"entry_id") + L"," + t + L"." + q(L"type_id") + L"," +
                  p + t + L"." + q(L"data") + x + L"," + t + L"." + q(L"sortorder");
    const std::wstring references =
        q(L"sortorder") + L" > 0 and " + q(L"type_id") + L" != " + std::to_wstring(zTREE_SENSE_REFERENCE);
    const std::wstring referrerData = sqlServer ? q(L"data") : p + q(L"data") + x;
    // The first half yields the IDs this entry points to, the second the entries pointing at it.
    // The brackets around the second half's OR make the exclusion apply to both of its
    // alternatives; the first half is not filtered by it.
    const std::wstring sub = L"(SELECT " + p + q(L"data") + x + L" AS " + q(L"entry_id") + L" FROM " + t + L" WHERE (" +
                             indexed(q(L"entry_id")) + L" = ? and " + references + L") union SELECT " + p +
                             q(L"entry_id") + x + L" FROM " + t + L" WHERE ((" + references + L" and " +
                             indexed(referrerData) + L" = ?)" + orSelf + L")" + exclusion + L")";
    out.sSql = L"SELECT DISTINCT " + columns + L" from " + t + L", " + sub + L" temp WHERE " +
               indexed(t + L"." + q(L"entry_id")) + L" = temp." + q(L"entry_id") + L" ORDER BY " + t + L"." +
               q(L"entry_id") + L"," + t + L"." + q(L"node_id") + L"," + t + L"." + q(L"sortorder");
    // SQL Server refuses DISTINCT and = on text and ntext columns but accepts LIKE. The bound IDs
    // are plain digits, so LIKE finds no wildcards in them. " != " does not contain " = " and
    // stays as it is.
    if (sqlServer && serverMajor < 9) {
        for (size_t at; (at = out.sSql.find(L" DISTINCT")) != std::wstring::npos;)
            out.sSql.erase(at, 9);
        for (size_t at = 0; (at = out.sSql.find(L" = ", at)) != std::wstring::npos; at += 6)
            out.sSql.replace(at, 3, L" LIKE ");
    }
    // For entry 7 with 3 and 4 excluded the values are 7, 7, 7, 3, 4, the third serving orSelf;
    // with excludeSelf they are 7, 7, 3, 4, 7.
    out.aValues = {zcDbValue(n), zcDbValue(n)};
    if (!excludeSelf)
        out.aValues.emplace_back(n);
    out.aValues.insert(out.aValues.end(), exclusionValues.begin(), exclusionValues.end());
    return out;
}

namespace {

/// Whether characters other than `c` lower to it and `c` lies beyond ASCII.
bool OthersLowerTo(wchar_t c)
{
    static std::vector<bool> targets;
    static std::once_flag once;
    // Filled on the first call, and only once even if several threads arrive together; later calls
    // are a plain lookup.
    std::call_once(once, [] {
        targets.assign(0x110000, false);
        for (uint32_t code = 0x80; code < 0x110000; ++code)
            if (code < 0xD800 || code > 0xDFFF)
                if (const uint32_t lower = static_cast<uint32_t>(zToLower(static_cast<wchar_t>(code)));
                    lower != code && lower >= 0x80 && lower < 0x110000)
                    targets[lower] = true;
    });
    const uint32_t code = static_cast<uint32_t>(c);
    return code >= 0x80 && code < 0x110000 && targets[code];
}

}  // namespace

std::wstring zSearchLikePattern(const std::wstring& text, bool caseSensitive)
{
    std::wstring out = L"%";
    for (wchar_t c : text) {
        if (!caseSensitive) {
            c = zToLower(c);
            // The database may not lower such a letter, so any single character is accepted in its
            // place. Where Ä lowers to ä, "Käse" becomes "%k_se%", which also matches "kuse": the
            // pattern can find more than the text asked for.
            if (OthersLowerTo(c)) {
                out += L'_';
                continue;
            }
        }
        // Wildcards in the text must match literally: "50%" becomes "%50\%%". The backslash has to
        // agree with the ESCAPE clause in zEntriesHoldingStatement.
        if (c == L'%' || c == L'_' || c == L'\\')
            out += L'\\';
        out += c;
    }
    return out + L"%";
}

zsBoundStatement zEntriesHoldingStatement(const zsSqlVariant& variant, const std::wstring& tree,
                                          const std::wstring& text, bool caseSensitive)
{
    const auto q = [&](const wchar_t* name) { return zSqlName(variant, name); };
    const std::wstring& p = variant.sTextCastPrefix;
    const std::wstring& x = variant.sTextCastSuffix;
    const std::wstring t = zSqlName(variant, tree);
    const bool prefixIndex = variant.eDbms == zeDbms::PostgreSQL;
    const auto indexed = [&](const std::wstring& column) {
        return prefixIndex ? L"substr(" + column + L",1,500)" : column;
    };
    // The two characters beyond ASCII that lower to ASCII letters are lowered here, where the
    // database's own lowering may leave them.
    const std::wstring data = p + q(L"data") + x;
    const std::wstring folded =
        caseSensitive ? data : L"replace(replace(lower(" + data + L"), '\u0130', 'i'), '\u212A', 'k')";
    std::wstring columns = q(L"node_id") + L"," + q(L"entry_id") + L"," + q(L"type_id") + L"," + data + L"," +
                           q(L"sortorder");
    zsBoundStatement out;
    // The inner SELECT finds entries with a matching row, the outer one returns all rows of those
    // entries, kept together by the ordering. Rows with a positive sortorder are not searched:
    // their data can be another entry's ID, so a search for "12" would hit mere references.
    out.sSql = L"SELECT " + columns + L" FROM " + t + L" WHERE " + indexed(q(L"entry_id")) + L" IN (SELECT " +
               indexed(q(L"entry_id")) + L" FROM " + t + L" WHERE (" + q(L"sortorder") + L" = 0 OR (" +
               q(L"sortorder") + L" < 0 AND " + q(L"type_id") + L" IN (" + std::to_wstring(zTREE_TEXT) + L"," +
               std::to_wstring(zTREE_CDATA) + L"))) AND " + folded + L" LIKE ? ESCAPE '\\') ORDER BY " +
               q(L"entry_id") + L"," + q(L"node_id") + L"," + q(L"sortorder");
    out.aValues = {zcDbValue(zSearchLikePattern(text, caseSensitive))};
    return out;
}
