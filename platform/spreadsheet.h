#pragma once
// Reading spreadsheet workbooks into CSV text: .xlsx (Office Open XML: its zip container through
// libzip, the workbook, relationships, shared strings, styles and sheets through a hardened
// Xerces-C SAX reader) and .xls (BIFF8, through FreeXL).
//
// Contract: a workbook is untrusted input. It is read whole or not at all: a file that is not a
// workbook, a truncated container, malformed XML, a shared string index that does not exist, a
// part larger than kMaxPartBytes uncompressed or a used range of more than kMaxCells cells gives
// false with the reason, and the output then holds nothing of it. No external entity, DTD or
// network resource is ever loaded. Nothing here throws or shows a window.
//
// Output: every sheet in workbook order, each row of its used range (from its first used row
// and column to its last) one CSV record, the sheets one after the other with nothing between;
// every cell of the range written, empty ones as empty values, each through zEscapeCSVString
// with ",". Numbers in shortest round-trip form (7 → "7", 3.5 → "3.5"); cells with a date style
// as "YYYY-MM-DD HH:MM:SS" (.xls: as FreeXL gives them); booleans as "TRUE"/"FALSE"; formulas
// by their cached value.
#include <cstdint>
#include <string>

class zcControlExcel
{
public:
    static constexpr uint64_t kMaxPartBytes = 256ull << 20;
    static constexpr uint64_t kMaxCells = 20ull << 20;

    /// Converts the workbook into CSV text (UTF-8, records ended by "\n"). False with `error` set
    /// when the workbook cannot be read in full; `csv` is then empty.
    static bool ConvertToCSV(const std::wstring& workbook, std::string& csv, std::wstring& error);
    /// The same from the bytes of an .xlsx file (for callers that hold it, and the fuzz target).
    static bool ConvertXLSXBytesToCSV(const std::string& bytes, std::string& csv, std::wstring& error);
};

/// Shortest text that reads back as the same double ("7", "3.5", "1e-07").
std::string zFormatSpreadsheetNumber(double value);
/// A spreadsheet date serial (days since 1899-12-30 in the 1900 system, whose day 60 is the
/// non-existent 1900-02-29; since 1904-01-01 with `date1904`) as "YYYY-MM-DD HH:MM:SS", rounded
/// to the second; empty for serials outside years 1900..9999.
std::string zFormatSpreadsheetDate(double serial, bool date1904);
