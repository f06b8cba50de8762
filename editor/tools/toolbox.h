#pragma once
// Reading files in Toolbox standard format (one field a line, each opened by a backslash marker,
// records opened by "\ge") into records, and the analysis the Tools menu writes to the log so
// that a conversion of such a file can be planned: a dump of every record and counts of markers
// and values. Read-only: nothing here changes a document.
#include <functional>
#include <string>
#include <vector>

/// One field: the marker without its backslash, the value (continuation lines joined by "%n",
/// never trimmed) and the 1-based file line of the marker.
struct zsToolboxField
{
    std::wstring sMarker;
    std::wstring sValue;
    int nLine = 0;
};
using zToolboxRecord = std::vector<zsToolboxField>;

/// Where the reader's log lines go: `visible` for the warnings the user is to see too.
using zToolboxLogSink = std::function<void(const std::wstring& line, bool visible)>;

/// Reads lines as the file reader does (a header line "\_sh ..." as line 1 skipped; a line that is
/// empty or does not begin with a backslash continues the last field; "ge" alone starts a record;
/// fields before the first "ge" open an implicit first record with a warning; continuation lines
/// with no field to join are dropped) and appends the records to `records`. Every line is logged
/// as "LINE:n:text" when `log` is given.
void zToolboxReadLines(const std::vector<std::wstring>& lines, std::vector<zToolboxRecord>& records,
                       const zToolboxLogSink& log = {});

/// Reads a file (byte-order mark or detection, else the program's default encoding) as
/// zToolboxReadLines, line by line. False (nothing appended) when it cannot be opened.
bool zToolboxReadFile(const std::wstring& path, std::vector<zToolboxRecord>& records, const zToolboxLogSink& log = {});

/// The analysis lines in log order: the dump ("logNumEntries : n", per record "logENTRY! n
/// values:" and its fields "log{line} \marker value"), the dump again with the counts, the
/// per-record and per-file marker statistics, the markers, their last values and the counts of
/// each marker/value pair, closing with "STATS done" and "DONE!".
std::vector<std::wstring> zToolboxReport(const std::vector<zToolboxRecord>& records);

/// Counts for the command's closing message.
struct zsToolboxSummary
{
    int nRecords = 0;
    int nFields = 0;
    int nMarkers = 0;  ///< distinct markers
};
zsToolboxSummary zToolboxSummarise(const std::vector<zToolboxRecord>& records);
