/*
 * Turns backslash-marked text into records of fields and prints statistics about them. Lines pass
 * in order through one reader, which remembers the last marker and holds back unmarked lines until
 * the next marker line or the end of the input. Both read functions must therefore finish with
 * End, or the lines still waiting would be lost. They add to the caller's vector without clearing
 * it, so fields that come before the first record marker go to a record already there. The report
 * and the summary work on finished records and change nothing in them.
 */
#include "editor/tools/toolbox.h"

#include <map>
#include <set>
#include <utility>

#include "quendle/base/globals.h"
#include "quendle/text/encoding.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

namespace
{
const wchar_t* const kHeaderPrefix = L"\\_sh ";
const wchar_t* const kRecordMarker = L"ge";
// These are two literal characters, a percent sign and an n, which stand for the line break
// between joined lines and so keep a field's value on one line.
const wchar_t* const kJoin = L"%n";

// The reader's state between lines.
class zcToolboxReader
{
public:
    // Keeps references to both arguments, so the vector and the log sink must outlive the reader.
    zcToolboxReader(std::vector<zToolboxRecord>& records, const zToolboxLogSink& log) : m_Records(records), m_Log(log) {}

    void Line(const std::wstring& line)
    {
        // Counted before anything is skipped, so the numbers stay those of the input, header and
        // unmarked lines included.
        ++m_nLine;
        if (m_Log)
            m_Log(L"LINE:" + std::to_wstring(m_nLine) + L":" + line, false);
        if (m_nLine == 1 && zStrStartsWithW(line, kHeaderPrefix))
            return;
        // An empty line counts as a continuation too: "\lx a", an empty line and "\ps n" give lx
        // the value "a%n".
        if (line.empty() || line[0] != L'\\') {
            m_Pending.push_back(line);
            return;
        }
        const std::wstring previous = m_sMarker;
        // For "\ps n" this takes "\ps", then "ps", and the value becomes "n". The first space
        // alone separates, so further spaces stay in the value.
        std::wstring marker = zStrBeforeFirst(line, L" ");
        marker = zStrAfterFirst(marker, L"\\");
        const std::wstring value = zStrAfterFirst(line, L" ");
        if (marker == kRecordMarker)
            m_Records.emplace_back();
        if (!previous.empty())
            for (const std::wstring& pending : m_Pending)
                JoinToLastField(pending);
        m_Pending.clear();
        // A field has come before any record marker. It is logged as an error, and a record is
        // opened for it because back() on an empty vector is undefined.
        if (m_Records.empty()) {
            if (m_Log)
                m_Log(L"ERROR? DEBUG BREAKPOINT : LINE " + std::to_wstring(m_nLine) + L" [" + marker + L" " + value + L"]",
                      true);
            m_Records.emplace_back();
        }
        // The field keeps the number of its marker line, even when later lines are joined to its
        // value.
        m_Records.back().push_back({marker, value, m_nLine});
        m_sMarker = marker;
    }

    void End()
    {
        if (m_Pending.empty())
            return;
        if (m_Records.empty()) {
            if (m_Log)
                m_Log(L"ERROR AT END OF FILE - NO ENTRIES BUT MULTILINE DATA", true);
            m_Records.emplace_back();
        }
        for (const std::wstring& pending : m_Pending)
            JoinToLastField(pending);
        m_Pending.clear();
    }

private:
    void JoinToLastField(const std::wstring& text)
    {
        // Without this test, back() would be called on an empty vector when there is no field to
        // extend.
        if (m_Records.empty() || m_Records.back().empty())
            return;
        std::wstring& value = m_Records.back().back().sValue;
        value += kJoin;
        value += text;
    }

    std::vector<zToolboxRecord>& m_Records;
    const zToolboxLogSink& m_Log;
    std::wstring m_sMarker;
    std::vector<std::wstring> m_Pending;
    int m_nLine = 0;
};

std::wstring FieldLine(const zsToolboxField& field)
{
    return L"log{" + std::to_wstring(field.nLine) + L"} \\" + field.sMarker + L" " + field.sValue;
}

std::wstring RecordLine(const zToolboxRecord& record)
{
    return L"logENTRY! " + std::to_wstring(record.size()) + L" values:";
}

using zTally = std::map<std::wstring, int>;
using zRecordCounts = std::map<std::pair<std::wstring, int>, int>;

// Takes one record's tally and counts how many records hold a marker exactly n times. Records with
// ps 2, 2 and 1 times give (ps, 2) the count 2 and (ps, 1) the count 1.
void AddRecordCounts(const zTally& tally, zRecordCounts& counts)
{
    for (const auto& [marker, n] : tally)
        ++counts[{marker, n}];
}

// The count 2 for (ps, 2) prints as "STAT: [ps => 2] => 2". The map sorts by marker and then by
// number, so equal records give equal output.
void PutRecordCounts(std::vector<std::wstring>& out, const wchar_t* label, const zRecordCounts& counts)
{
    for (const auto& [key, records] : counts)
        out.push_back(std::wstring(label) + L" [" + key.first + L" => " + std::to_wstring(key.second) + L"] => " +
                      std::to_wstring(records));
}

void PutInstances(std::vector<std::wstring>& out, const wchar_t* label, const zTally& tally)
{
    for (const auto& [marker, n] : tally)
        out.push_back(std::wstring(label) + L" " + marker + L" => " + std::to_wstring(n));
}
} // namespace

void zToolboxReadLines(const std::vector<std::wstring>& lines, std::vector<zToolboxRecord>& records,
                       const zToolboxLogSink& log)
{
    if (log)
        log(L"zcToolboxImport::Import", false);
    zcToolboxReader reader(records, log);
    for (const std::wstring& line : lines)
        reader.Line(line);
    reader.End();
}

// False means the file could not be opened, and `records` is then unchanged.
bool zToolboxReadFile(const std::wstring& path, std::vector<zToolboxRecord>& records, const zToolboxLogSink& log)
{
    if (log)
        log(L"zcToolboxImport::Import", false);
    int bom = 0;
    zTEXT_HANDLE file = zOpenTextFile(path, bom, zENCODING_UTF8);
    if (!file)
        return false;
    zcToolboxReader reader(records, log);
    {
        // The inner block destroys the line reader before the handle it reads from is closed.
        zcTextFileLineReader lines(file, bom, g_nEncoding);
        std::wstring line;
        while (lines.ReadLineIntoStr(line))
            reader.Line(line);
    }
    zCloseTextFile(file);
    // End works on lines already held in memory, so it can follow the close.
    reader.End();
    return true;
}

// Lists every record twice, first plainly and then again while the counts are gathered, so the
// statistics follow a full second listing.
std::vector<std::wstring> zToolboxReport(const std::vector<zToolboxRecord>& records)
{
    std::vector<std::wstring> out;
    out.push_back(L"logNumEntries : " + std::to_wstring(records.size()));
    for (const zToolboxRecord& record : records) {
        out.push_back(RecordLine(record));
        for (const zsToolboxField& field : record)
            out.push_back(FieldLine(field));
    }

    // These totals run over all records, while the tallies inside the loop start afresh for each
    // one.
    zRecordCounts nonEmptyRecords, emptyRecords, allRecords;
    zTally nonEmptyInstances, emptyInstances, allInstances;
    for (const zToolboxRecord& record : records) {
        out.push_back(RecordLine(record));
        zTally nonEmpty, empty, all;
        for (const zsToolboxField& field : record) {
            out.push_back(FieldLine(field));
            if (field.sValue.empty()) {
                ++empty[field.sMarker];
                ++emptyInstances[field.sMarker];
            } else {
                ++nonEmpty[field.sMarker];
                ++nonEmptyInstances[field.sMarker];
            }
            // Kept separately because it cannot be had from the other two record counts: a record
            // with one filled and one empty ps counts under 1 in both of them, but under 2 here.
            ++all[field.sMarker];
            ++allInstances[field.sMarker];
        }
        // Must follow the field loop, when the record's tallies are complete.
        AddRecordCounts(nonEmpty, nonEmptyRecords);
        AddRecordCounts(empty, emptyRecords);
        AddRecordCounts(all, allRecords);
    }
    out.push_back(L"STATS");
    PutRecordCounts(out, L"STAT:", nonEmptyRecords);
    PutRecordCounts(out, L"STAT empties:", emptyRecords);
    PutRecordCounts(out, L"STAT empty and non-empty:", allRecords);
    PutInstances(out, L"STATS-INSTANCES:", allInstances);
    PutInstances(out, L"STATS-INSTANCES-empty:", emptyInstances);
    PutInstances(out, L"STATS-INSTANCES-nonempty:", nonEmptyInstances);

    std::set<std::wstring> markers;
    std::map<std::wstring, std::wstring> lastValues;
    std::map<std::pair<std::wstring, std::wstring>, int> pairs;
    for (const zToolboxRecord& record : records)
        for (const zsToolboxField& field : record) {
            markers.insert(field.sMarker);
            // A later value overwrites an earlier one, whereas `pairs` counts each distinct value:
            // ps with n, v, n leaves n here and gives n 2 and v 1 there.
            lastValues[field.sMarker] = field.sValue;
            ++pairs[{field.sMarker, field.sValue}];
        }
    // The parentheses matter: braces would make a string of two characters, the one with code 66
    // and a dash.
    const std::wstring rule(66, L'-');
    out.push_back(rule);
    out.push_back(L"STATS: Keys and key-values:");
    out.push_back(rule + L" keys-occurring:");
    for (const std::wstring& marker : markers)
        out.push_back(L"STATS-KEY: [" + marker + L"]");
    out.push_back(rule + L" key-values occurring:");
    for (const auto& [marker, value] : lastValues)
        out.push_back(L"STATS-KEYVALUES: [" + marker + L"]=>[" + value + L"]");
    out.push_back(rule + L" key-value occurrence counts:");
    for (const auto& [key, n] : pairs)
        out.push_back(L"STATS-KEYVALUES-COUNTS: [" + key.first + L"]=>[" + key.second + L"] " + std::to_wstring(n) +
                      L" occurrences");
    out.push_back(rule);
    out.push_back(L"STATS done");
    out.push_back(L"DONE!");
    return out;
}

// Fields with empty values count as well, and a marker counts once however many records use it.
// Records with ge, ps and with ge alone give 2 records, 3 fields and 2 markers.
zsToolboxSummary zToolboxSummarise(const std::vector<zToolboxRecord>& records)
{
    zsToolboxSummary summary;
    std::set<std::wstring> markers;
    summary.nRecords = static_cast<int>(records.size());
    for (const zToolboxRecord& record : records) {
        summary.nFields += static_cast<int>(record.size());
        for (const zsToolboxField& field : record)
            markers.insert(field.sMarker);
    }
    summary.nMarkers = static_cast<int>(markers.size());
    return summary;
}
